// WGL for the Windows sources of the GL base and the window (...Win32.cpp only: this includes
// windows.h through libepoxy): the extensions learnt from a hidden temporary window, the pixel
// format choice, the context creation with shared lists, and the checks of WinAPI results.
#pragma once

#include <epoxy/gl.h>
#include <epoxy/wgl.h>

#include <cstdint>
#include <string>

#include "base/TavrelExceptions.h"
#include "glbase/TavrelInternalContextBase.h"

namespace tavrel::wgl {

// When Success is false: the system error of GetLastError, its message prefixed by Name and ": ".
void WinApiCheck(bool Success, const char* Name);

// The WGL extensions of the driver and their entry points, fetched while a plain context is
// current (wglGetProcAddress answers only then): kept as plain pointers, valid for every context.
struct TExtensions {
  bool ExtensionsString = false;  // wglGetExtensionsStringARB
  bool PixelFormat = false;       // WGL_ARB_pixel_format
  bool Multisample = false;       // WGL_ARB_multisample
  bool CreateContext = false;     // WGL_ARB_create_context
  bool CreateContextProfile = false;
  bool Pbuffer = false;           // WGL_ARB_pbuffer
  bool SwapControl = false;       // WGL_EXT_swap_control
  std::string Text;               // the extension list, space-separated

  PFNWGLCHOOSEPIXELFORMATARBPROC ChoosePixelFormatARB = nullptr;
  PFNWGLGETPIXELFORMATATTRIBIVARBPROC GetPixelFormatAttribivARB = nullptr;
  PFNWGLCREATECONTEXTATTRIBSARBPROC CreateContextAttribsARB = nullptr;
  PFNWGLCREATEPBUFFERARBPROC CreatePbufferARB = nullptr;
  PFNWGLGETPBUFFERDCARBPROC GetPbufferDCARB = nullptr;
  PFNWGLRELEASEPBUFFERDCARBPROC ReleasePbufferDCARB = nullptr;
  PFNWGLDESTROYPBUFFERARBPROC DestroyPbufferARB = nullptr;
  PFNWGLSWAPINTERVALEXTPROC SwapIntervalEXT = nullptr;

  // Whether Name is a whole word of Text.
  bool Has(const char* Name) const;
};

// The extension list of the current context's device context ("" without
// wglGetExtensionsStringARB or without a current context).
std::string CurrentExtensionsText();

// A hidden window of the class "TGLContextWGL" with a plain context, current while the object
// lives; its constructor fills Extensions. On failure what was made is released and the error
// raised. The destructor releases the context, the device context and the window.
class TTemporaryWindow {
 public:
  TTemporaryWindow();
  ~TTemporaryWindow();
  TTemporaryWindow(const TTemporaryWindow&) = delete;
  TTemporaryWindow& operator=(const TTemporaryWindow&) = delete;

  TExtensions Extensions;
  // Its device context, with a plain pixel format.
  HDC DC() const { return FDC; }

 private:
  void Release();
  HWND FWindow = nullptr;
  HDC FDC = nullptr;
  HGLRC FContext = nullptr;
};

// Chooses the pixel format of a window's device context from the requirements and sets it: with
// wglChoosePixelFormatARB when the driver has it, else the classic ChoosePixelFormat (whose bits
// are checked against the request). Raises EGLContextNotPossible when no format fits.
void SetWindowPixelFormat(HDC DC, const TGLContextRequirements& Requirements, const TExtensions& Extensions);

// Makes the rendering context of a device context whose pixel format is set: with
// wglCreateContextAttribsARB (3.3 core when modern GL is forced) when the driver has
// WGL_ARB_create_context and its profiles, else wglCreateContext and wglShareLists. Share is the
// rendering context to share objects with (null: none).
HGLRC CreateRenderingContext(HDC DC, const TExtensions& Extensions, HGLRC Share);

// Releases a rendering context (made current nowhere first); failures are warnings.
void DestroyRenderingContext(HDC DC, HGLRC& Context);

// The rendering context of an initialised context of this platform (the window's or the
// headless one), null for another kind or none.
HGLRC RenderingContextOf(const TGLContext* Context);

}  // namespace tavrel::wgl
