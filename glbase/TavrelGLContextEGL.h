// A headless OpenGL context for rendering without a window (tests, benchmarks, screenshots of a
// headless game): on Linux EGL on Mesa's surfaceless platform with a pbuffer surface (the EGL
// display is made once per process and never terminated), on Windows a WGL pbuffer.
#pragma once

#include <cstdint>
#include <memory>

#include "glbase/TavrelInternalContextBase.h"

namespace tavrel {

class TRenderContext;

enum TGLContextProfile : uint8_t { cpCompatibility, cpCore };

class TGLContextEGL : public TGLContext {
 public:
  TGLContextEGL();
  ~TGLContextEGL() override;

  // The pbuffer size; set before Initialize.
  int32_t Width = 256;
  int32_t Height = 256;
  TGLContextProfile Profile = cpCompatibility;
  // The GL version asked for; 0 leaves it to the driver (its highest version). A core context
  // asks for at least 3.3.
  int32_t MajorVersion = 0;
  int32_t MinorVersion = 0;

  // The parts of a window's context life: Initialize, MakeCurrent (which makes the context's
  // own TRenderContext the global RenderContext, its viewport the whole pbuffer), GLInitialize
  // and the application's context-open notifications; and the close notifications, then the
  // render context freed and Finalize. Requirements null means the defaults (24-bit depth,
  // 8-bit stencil; never double buffered: a pbuffer has one buffer).
  void Open(const TGLContextRequirements* Requirements = nullptr);
  void Close();
  bool IsOpen() const { return FOpen; }
  TRenderContext* OwnRenderContext() const { return FRenderContext.get(); }

  // The chosen configuration's sizes.
  int32_t ProvidedDepthBits() const { return FDepthBits; }
  int32_t ProvidedStencilBits() const { return FStencilBits; }
  int32_t ProvidedAlphaBits() const { return FAlphaBits; }
  int32_t ProvidedSamples() const { return FSamples; }
  // The platform's context (EGLContext, HGLRC), null when none.
  void* NativeContext() const;
  // The swap interval of the context, made current (eglSwapInterval, wglSwapIntervalEXT); false
  // when the driver refuses it.
  bool SetSwapInterval(int32_t Interval);

 protected:
  // The version the platform's context is asked for, and whether its profile is the core one
  // (asked for, or modern GL forced).
  void AskedVersion(int32_t& Major, int32_t& Minor, bool& Core) const;
  void InitializeCore(const TGLContextRequirements& Requirements) override;
  void FinalizeCore() override;
  void MakeCurrentCore() override;
  void SwapBuffersCore() override;

 private:
  struct TPlatform;
  std::unique_ptr<TPlatform> FPlatform;
  std::unique_ptr<TRenderContext> FRenderContext;
  bool FOpen = false;
  int32_t FDepthBits = 0, FStencilBits = 0, FAlphaBits = 0, FSamples = 0;
};

// Whether a headless context can be had here (on Linux an EGL display, on Windows WGL with
// pbuffers; learnt on the first call); when not, Reason says why.
bool HeadlessGLAvailable(std::string* Reason = nullptr);

}  // namespace tavrel
