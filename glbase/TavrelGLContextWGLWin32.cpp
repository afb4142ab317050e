// WGL: the window's context and what the headless context shares with it.
#include "glbase/TavrelGLContextWGL.h"

#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "base/TavrelWin32.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelInternalWGL.h"

namespace tavrel {

namespace wgl {

// Sets up, shares and destroys WGL rendering contexts, and turns failed Win32 calls into EOSError.
// InitializeCore first makes a temporary window with a plain context of its own, because extension
// functions can be looked up only while some context is current. What that window finds out, kept
// in TExtensions, decides whether the real window is set up by the ARB functions or by the classic
// ones. The order is fixed: pixel format, then rendering context, then MakeCurrentCore.
// WinApiCheck reads GetLastError, so it must directly follow the call it judges, with no other
// Win32 call between.
void WinApiCheck(bool Success, const char* Name) {
  if (Success) return;
  const DWORD Code = GetLastError();
  throw EOSError(Format("%s: System error, (OS Code %d):\r\n%s", Name, static_cast<int64_t>(Code),
                        WindowsErrorText(Code)),
                 static_cast<int>(Code));
}

// Matches whole space-separated words, since one extension name can begin another. With the text
// "WGL_ARB_pixel_format_float WGL_ARB_pixel_format", a search for the second name hits at 0 first,
// but position 20 holds "_", so the search goes on from there; the hit at 27 follows a space and
// ends the text, which gives true.
bool TExtensions::Has(const char* Name) const {
  const std::string N(Name);
  size_t Pos = 0;
  while ((Pos = Text.find(N, Pos)) != std::string::npos) {
    const size_t End = Pos + N.size();
    if ((Pos == 0 || Text[Pos - 1] == ' ') && (End == Text.size() || Text[End] == ' ')) return true;
    Pos = End;
  }
  return false;
}

namespace {

// Needs a context current on this thread, as wglGetProcAddress does. T has to be the exact
// function pointer type of Name, because the cast through void* lets any type pass.
template <typename T>
T Entry(const char* Name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(wglGetProcAddress(Name)));
}

const wchar_t* const TemporaryClassName = L"TGLContextWGL";

// Windows refuses a second registration of the same class name, so the flag lets later temporary
// windows reuse the first one. It is set only after success: a failed registration throws and is
// tried again next time.
void RegisterTemporaryClass() {
  static bool Registered = false;
  if (Registered) return;
  WNDCLASSW C{};
  C.style = CS_OWNDC;
  C.lpfnWndProc = DefWindowProcW;
  C.hInstance = GetModuleHandleW(nullptr);
  C.lpszClassName = TemporaryClassName;
  WinApiCheck(RegisterClassW(&C) != 0, "RegisterClassW");
  Registered = true;
}

// Asks for no particular depths or double buffering: the temporary window only has to carry some
// OpenGL context, and nothing is drawn in it.
PIXELFORMATDESCRIPTOR PlainDescriptor() {
  PIXELFORMATDESCRIPTOR D{};
  D.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  D.nVersion = 1;
  D.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
  D.iPixelType = PFD_TYPE_RGBA;
  D.iLayerType = PFD_MAIN_PLANE;
  return D;
}

}  // namespace

// Gives an empty text when no context is current, when the driver has no wglGetExtensionsStringARB
// or when that returns null. TExtensions::Has then finds no name in it, so callers need no
// separate failure case.
std::string CurrentExtensionsText() {
  HDC DC = wglGetCurrentDC();
  if (!DC) return std::string();
  auto GetExtensions = Entry<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
  const char* Text = GetExtensions ? GetExtensions(DC) : nullptr;
  return Text ? Text : std::string();
}

// A window of its own is needed because Windows lets the pixel format of a window be set only
// once; trying a plain format on the real window would use up that one choice.
TTemporaryWindow::TTemporaryWindow() {
  try {
    RegisterTemporaryClass();
    FWindow = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, TemporaryClassName,
                              L"Temporary window to query WGL extensions",
                              WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 100, 100, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    CheckCondition(FWindow != nullptr, "Creating temporary window (CreateWindowExW) to query WGL extensions failed");
    FDC = GetDC(FWindow);
    CheckCondition(FDC != nullptr, "GetDC failed");
    const PIXELFORMATDESCRIPTOR D = PlainDescriptor();
    const int Chosen = ChoosePixelFormat(FDC, &D);
    WinApiCheck(Chosen != 0, "ChoosePixelFormat");
    WinApiCheck(SetPixelFormat(FDC, Chosen, &D), "SetPixelFormat");
    FContext = wglCreateContext(FDC);
    WinApiCheck(FContext != nullptr, "wglCreateContext");
    WinApiCheck(wglMakeCurrent(FDC, FContext), "wglMakeCurrent");
  } catch (...) {
    // A constructor that throws gets no destructor call, so whatever was made up to the failing
    // step is released here before the exception goes on.
    Release();
    throw;
  }
  TExtensions& E = Extensions;
  // Kept apart from the text, so that SetWindowPixelFormat can tell a driver that cannot list its
  // extensions from one that lacks WGL_ARB_pixel_format.
  E.ExtensionsString = Entry<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB") != nullptr;
  E.Text = CurrentExtensionsText();
  E.PixelFormat = E.Has("WGL_ARB_pixel_format");
  E.Multisample = E.Has("WGL_ARB_multisample");
  E.CreateContext = E.Has("WGL_ARB_create_context");
  E.CreateContextProfile = E.Has("WGL_ARB_create_context_profile");
  E.Pbuffer = E.Has("WGL_ARB_pbuffer");
  E.SwapControl = E.Has("WGL_EXT_swap_control");
  if (E.PixelFormat) {
    E.ChoosePixelFormatARB = Entry<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
    E.GetPixelFormatAttribivARB = Entry<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>("wglGetPixelFormatAttribivARB");
    // A driver may name an extension and still not deliver its functions. The flag stays true only
    // when every pointer was found, so code that has tested the flag can call the pointers without
    // testing them again; the blocks below keep the same rule.
    E.PixelFormat = E.ChoosePixelFormatARB && E.GetPixelFormatAttribivARB;
  }
  if (E.CreateContext) {
    E.CreateContextAttribsARB = Entry<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
    E.CreateContext = E.CreateContextAttribsARB != nullptr;
  }
  if (E.Pbuffer) {
    E.CreatePbufferARB = Entry<PFNWGLCREATEPBUFFERARBPROC>("wglCreatePbufferARB");
    E.GetPbufferDCARB = Entry<PFNWGLGETPBUFFERDCARBPROC>("wglGetPbufferDCARB");
    E.ReleasePbufferDCARB = Entry<PFNWGLRELEASEPBUFFERDCARBPROC>("wglReleasePbufferDCARB");
    E.DestroyPbufferARB = Entry<PFNWGLDESTROYPBUFFERARBPROC>("wglDestroyPbufferARB");
    E.Pbuffer = E.CreatePbufferARB && E.GetPbufferDCARB && E.ReleasePbufferDCARB && E.DestroyPbufferARB;
  }
  if (E.SwapControl) {
    E.SwapIntervalEXT = Entry<PFNWGLSWAPINTERVALEXTPROC>("wglSwapIntervalEXT");
    E.SwapControl = E.SwapIntervalEXT != nullptr;
  }
}

TTemporaryWindow::~TTemporaryWindow() { Release(); }

// Undoes the constructor backwards: the context is deactivated and deleted while its device
// context still exists, and the device context goes back before its window is destroyed. Each
// handle is tested and then cleared, so a half-built window and a second call are both fine.
void TTemporaryWindow::Release() {
  if (FContext) {
    wglMakeCurrent(FDC, nullptr);
    wglDeleteContext(FContext);
    FContext = nullptr;
  }
  if (FDC) {
    ReleaseDC(FWindow, FDC);
    FDC = nullptr;
  }
  if (FWindow) {
    DestroyWindow(FWindow);
    FWindow = nullptr;
  }
}

namespace {

void SetClassicPixelFormat(HDC DC, const TGLContextRequirements& R) {
  PIXELFORMATDESCRIPTOR D{};
  D.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  D.nVersion = 1;
  D.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (R.DoubleBuffer ? PFD_DOUBLEBUFFER : 0);
  D.iPixelType = PFD_TYPE_RGBA;
  D.cColorBits = static_cast<BYTE>(R.ColorBits());
  D.cAlphaBits = static_cast<BYTE>(R.AlphaBits);
  D.cDepthBits = static_cast<BYTE>(R.DepthBits);
  D.cStencilBits = static_cast<BYTE>(R.StencilBits);
  D.iLayerType = PFD_MAIN_PLANE;
  const int Chosen = ChoosePixelFormat(DC, &D);
  WinApiCheck(Chosen != 0, "ChoosePixelFormat");
  // ChoosePixelFormat returns the nearest format, not necessarily one that meets the request. The
  // descriptor is therefore overwritten with what the chosen format really has, and that is
  // checked before SetPixelFormat makes the choice final.
  DescribePixelFormat(DC, Chosen, sizeof(D), &D);
  R.CheckRequestedBufferAttributes("ChoosePixelFormat", D.cStencilBits, D.cDepthBits, D.cAlphaBits, 0);
  WinApiCheck(SetPixelFormat(DC, Chosen, &D), "SetPixelFormat");
}

}  // namespace

// Must run while a context is current when the ARB way is taken, because it calls the driver
// through E. InitializeCore therefore calls it inside the lifetime of the temporary window.
void SetWindowPixelFormat(HDC DC, const TGLContextRequirements& R, const TExtensions& E) {
  if (!E.ExtensionsString) {
    LogWrite("wgl", "wglGetExtensionsStringARB not available, using classic ChoosePixelFormat");
    SetClassicPixelFormat(DC, R);
    return;
  }
  if (!E.PixelFormat) {
    LogWrite("wgl", "WGL_ARB_pixel_format not available, using classic ChoosePixelFormat");
    SetClassicPixelFormat(DC, R);
    return;
  }
  std::vector<int> A = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                        WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB};
  // Added only when wanted; without the pair the driver is free to return either kind of format.
  if (R.DoubleBuffer) A.insert(A.end(), {WGL_DOUBLE_BUFFER_ARB, 1});
  A.insert(A.end(), {WGL_RED_BITS_ARB, static_cast<int>(R.RedBits), WGL_GREEN_BITS_ARB, static_cast<int>(R.GreenBits),
                     WGL_BLUE_BITS_ARB, static_cast<int>(R.BlueBits), WGL_DEPTH_BITS_ARB,
                     static_cast<int>(R.DepthBits), WGL_STENCIL_BITS_ARB, static_cast<int>(R.StencilBits),
                     WGL_ALPHA_BITS_ARB, static_cast<int>(R.AlphaBits)});
  // Values 0 and 1 both mean no multisampling and add nothing. A value of 4 adds one sample buffer
  // with 4 samples, and a driver without the extension is refused here, not silently given a plain
  // format.
  if (R.MultiSampling > 1) {
    if (!E.Multisample)
      throw EGLContextNotPossible(Format("Multisampling (%d samples) requested, but WGL_ARB_multisample not supported",
                                         static_cast<int64_t>(R.MultiSampling)));
    A.insert(A.end(), {WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, static_cast<int>(R.MultiSampling)});
    LogWrite("MultiSampling", "WGL_ARB_multisample supported, using multisampling");
  }
  // The driver reads name and value pairs until a zero name; without this end mark it would read
  // past the vector.
  A.insert(A.end(), {0, 0});
  const float NoFloats[] = {0, 0};
  int Chosen = 0;
  UINT Count = 0;
  // The call also succeeds when no format matches and then reports a count of 0, so both results
  // are tested.
  if (E.ChoosePixelFormatARB(DC, A.data(), NoFloats, 1, &Chosen, &Count) && Count > 0) {
    WinApiCheck(SetPixelFormat(DC, Chosen, nullptr), "SetPixelFormat");
    return;
  }
  throw EGLContextNotPossible(Format("wglChoosePixelFormatARB: pixel format with requested attributes (%s) not found",
                                     R.RequestedBufferAttributes()));
}

HGLRC CreateRenderingContext(HDC DC, const TExtensions& E, HGLRC Share) {
  if (E.CreateContext && E.CreateContextProfile) {
    // The list may hold nothing but its closing zero, when neither the modern profile nor
    // debugging is asked for; the driver then applies its default version.
    std::vector<int> A;
    if (TGLFeatures::RequestCapabilities() == rcForceModern)
      A = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3, WGL_CONTEXT_PROFILE_MASK_ARB,
           WGL_CONTEXT_CORE_PROFILE_BIT_ARB};
    if (GLDebugContext()) A.insert(A.end(), {WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_DEBUG_BIT_ARB});
    A.push_back(0);
    HGLRC Context = E.CreateContextAttribsARB(DC, Share, A.data());
    WinApiCheck(Context != nullptr, "wglCreateContextAttribsARB");
    return Context;
  }
  HGLRC Context = wglCreateContext(DC);
  WinApiCheck(Context != nullptr, "wglCreateContext");
  if (Share && !wglShareLists(Share, Context)) {
    // wglDeleteContext may change the last error, so the code of the failed sharing is saved and
    // put back for WinApiCheck, which reads it to build its message and then throws.
    const DWORD Code = GetLastError();
    wglDeleteContext(Context);
    SetLastError(Code);
    WinApiCheck(false, "wglShareLists");
  }
  return Context;
}

// Failures are only logged, so that closing goes on. The handle is cleared in either case, and a
// null handle returns at once, which makes a repeated call harmless.
void DestroyRenderingContext(HDC DC, HGLRC& Context) {
  if (!Context) return;
  if (wglGetCurrentContext() == Context && !wglMakeCurrent(DC, nullptr))
    LogWarning("WinAPI", "Deactivating current OpenGL rendering context (wglMakeCurrent(..., NULL)) failed.");
  if (!wglDeleteContext(Context))
    LogWarning("WinAPI", "Releasing current OpenGL rendering context (wglDeleteContext) failed.");
  Context = nullptr;
}

// A null Context fails both casts and gives null, which CreateRenderingContext takes as no
// sharing; a context of any other class ends the same way.
HGLRC RenderingContextOf(const TGLContext* Context) {
  if (const auto* W = dynamic_cast<const TGLContextWGL*>(Context)) return static_cast<HGLRC>(W->RenderingContext());
  if (const auto* H = dynamic_cast<const TGLContextEGL*>(Context)) return static_cast<HGLRC>(H->NativeContext());
  return nullptr;
}

}  // namespace wgl

std::string PlatformGLExtensions() { return wgl::CurrentExtensionsText(); }

// ---------------------------------------------------------------------------------------------
// The window's context

TGLContextWGL::~TGLContextWGL() = default;

void TGLContextWGL::InitializeCore(const TGLContextRequirements& Requirements) {
  HDC DC = static_cast<HDC>(DeviceContext);
  CheckCondition(DC != nullptr, "TGLContextWGL needs the window's device context before Initialize");
  wgl::TExtensions Extensions;
  {
    // Released once the window's pixel format is set (or its choice failed).
    wgl::TTemporaryWindow Temporary;
    // Copied out because CreateRenderingContext still needs it after the temporary window is gone.
    Extensions = Temporary.Extensions;
    wgl::SetWindowPixelFormat(DC, Requirements, Extensions);
  }
  if (GetDeviceCaps(DC, RASTERCAPS) & RC_PALETTE)
    throw EGLContextNotPossible("This device is paletted, bad display settings");
  FRenderingContext = wgl::CreateRenderingContext(DC, Extensions, wgl::RenderingContextOf(SharedContext()));
}

void TGLContextWGL::FinalizeCore() {
  HGLRC Context = static_cast<HGLRC>(FRenderingContext);
  wgl::DestroyRenderingContext(static_cast<HDC>(DeviceContext), Context);
  FRenderingContext = nullptr;
}

void TGLContextWGL::MakeCurrentCore() {
  // Through libepoxy's wglMakeCurrent, which renews its entry points for the new context.
  wgl::WinApiCheck(wglMakeCurrent(static_cast<HDC>(DeviceContext), static_cast<HGLRC>(FRenderingContext)),
                   "wglMakeCurrent");
}

void TGLContextWGL::SwapBuffersCore() { ::SwapBuffers(static_cast<HDC>(DeviceContext)); }

// The function is looked up at each call, as an entry point belongs to the context that is
// current. With none found the result is false and nothing is called.
bool TGLContextWGL::SetSwapInterval(int32_t Interval) {
  auto SwapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
  return SwapInterval && SwapInterval(Interval);
}

}  // namespace tavrel
