// The OpenGL context of one native window on Windows, through WGL. The window gives its handle
// and device context before Initialize; the pixel format is chosen from the requirements (the
// ARB choice when the driver has it, else the classic one), and the context shares its GL objects
// with the first initialised context. Windows only (no windows.h here: the handles are opaque).
#pragma once

#include "glbase/TavrelInternalContextBase.h"

namespace tavrel {

class TGLContextWGL : public TGLContext {
 public:
  TGLContextWGL() = default;
  ~TGLContextWGL() override;

  // HWND and HDC of the window; set before Initialize.
  void* WindowHandle = nullptr;
  void* DeviceContext = nullptr;
  // The HGLRC, null when none.
  void* RenderingContext() const { return FRenderingContext; }

  // wglSwapIntervalEXT of the current context: false when the driver has no WGL_EXT_swap_control
  // or refuses the interval.
  static bool SetSwapInterval(int32_t Interval);

 protected:
  void InitializeCore(const TGLContextRequirements& Requirements) override;
  void FinalizeCore() override;
  void MakeCurrentCore() override;
  void SwapBuffersCore() override;

 private:
  void* FRenderingContext = nullptr;
};

}  // namespace tavrel
