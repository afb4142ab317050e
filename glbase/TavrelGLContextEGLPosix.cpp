// The headless context on Linux: EGL on Mesa's surfaceless platform.
#include "glbase/TavrelGLContextEGL.h"

#include <epoxy/egl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {

namespace {

// The remembered outcome of the one attempt to get a display: with Tried set, Display is either
// initialized and usable, or EGL_NO_DISPLAY with Error telling why.
struct TDisplayState {
  bool Tried = false;
  EGLDisplay Display = EGL_NO_DISPLAY;
  std::string Error;
};

// eglGetError also resets the error it returns, so this has to run straight after the failing
// call, before another EGL call replaces the code. The code is printed as at least four hex
// digits, such as 0x3003.
std::string EGLErrorText(const char* Call) {
  return Format("%s failed (EGL error 0x%.4x)", Call, static_cast<int64_t>(eglGetError()));
}

// The process's one EGL display. Never terminated: Mesa's leftovers after eglTerminate are
// reported as leaks, and a display can serve any number of contexts.
TDisplayState& Display() {
  static TDisplayState S;
  if (S.Tried) return S;
  // Set before the attempt, so that a failure is remembered too: later callers get the same Error
  // without a second try.
  S.Tried = true;
  // Software rendering, asked for before the first eglInitialize reads it (a setting of the
  // caller's own stays).
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  EGLDisplay D = EGL_NO_DISPLAY;
  // Asking with EGL_NO_DISPLAY queries the client extensions, the ones known before a display
  // exists. Where the platform is missing or gives no display, the default display below is tried.
  if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    D = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (D == EGL_NO_DISPLAY) D = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (D == EGL_NO_DISPLAY) {
    S.Error = EGLErrorText("eglGetDisplay");
    return S;
  }
  EGLint Major = 0, Minor = 0;
  if (!eglInitialize(D, &Major, &Minor)) {
    S.Error = EGLErrorText("eglInitialize");
    return S;
  }
  // Stored only after eglInitialize has succeeded, so callers need no check beyond comparing with
  // EGL_NO_DISPLAY.
  S.Display = D;
  return S;
}

// V starts at 0, so an attribute that cannot be queried counts as 0 in the scoring and in the
// sizes reported.
EGLint ConfigValue(EGLDisplay D, EGLConfig C, EGLint Attribute) {
  EGLint V = 0;
  eglGetConfigAttrib(D, C, Attribute, &V);
  return V;
}

}  // namespace

// The EGL handles of one context. Display is borrowed from the process-wide state and not released
// here; the surface and the context are owned, and their null values tell FinalizeCore that there
// is nothing to destroy.
struct TGLContextEGL::TPlatform {
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLConfig Config = nullptr;
  EGLSurface Surface = EGL_NO_SURFACE;
  EGLContext Context = EGL_NO_CONTEXT;
};

// The first call does the whole display set-up. Reason is written only on failure.
bool HeadlessGLAvailable(std::string* Reason) {
  const TDisplayState& S = Display();
  if (S.Display != EGL_NO_DISPLAY) return true;
  if (Reason) *Reason = S.Error;
  return false;
}

TGLContextEGL::TGLContextEGL() : FPlatform(std::make_unique<TPlatform>()) {}

void* TGLContextEGL::NativeContext() const { return FPlatform->Context; }

bool TGLContextEGL::SetSwapInterval(int32_t Interval) {
  TPlatform& P = *FPlatform;
  if (P.Context == EGL_NO_CONTEXT) return false;
  // eglSwapInterval acts on the context current in the calling thread, so this one is bound first
  // and stays bound afterwards.
  MakeCurrent();
  return eglSwapInterval(P.Display, Interval) == EGL_TRUE;
}

TGLContextEGL::~TGLContextEGL() {
  if (FOpen) Close();
  // Covers a context that was initialized but not opened. It has to happen in this destructor:
  // once the base class's runs, virtual calls no longer reach this class's FinalizeCore.
  Finalize();
}

// Builds in the order of dependence: display, configuration, pbuffer, context. Handles go into
// FPlatform as soon as they are made, so after a throw halfway FinalizeCore can tell what exists.
void TGLContextEGL::InitializeCore(const TGLContextRequirements& Requirements) {
  const TDisplayState& DS = Display();
  if (DS.Display == EGL_NO_DISPLAY) throw EGLContextNotPossible("No headless EGL display: " + DS.Error);
  TPlatform& P = *FPlatform;
  P.Display = DS.Display;
  // The bound API is per thread and starts as OpenGL ES; without this eglCreateContext would not
  // make a desktop GL context.
  if (!eglBindAPI(EGL_OPENGL_API)) throw EGLContextNotPossible(EGLErrorText("eglBindAPI"));

  const bool MultiSampled = Requirements.MultiSampling > 1;
  // The choice for the same request is remembered: contexts are made and freed often (tests,
  // benchmarks, windows reopened).
  struct TChoice {
    uint32_t Red, Green, Blue, Alpha, Depth, Stencil, Samples;
    EGLConfig Config;
  };
  // Remembered configurations stay valid because the display they belong to is never terminated.
  static std::vector<TChoice> Choices;
  // Sample counts of 0 and 1 both mean no multisampling and are keyed as 0, so the two requests
  // share one entry.
  const TChoice Key{Requirements.RedBits,   Requirements.GreenBits,   Requirements.BlueBits,
                    Requirements.AlphaBits, Requirements.DepthBits,   Requirements.StencilBits,
                    MultiSampled ? Requirements.MultiSampling : 0, nullptr};
  P.Config = nullptr;
  for (const TChoice& C : Choices)
    if (C.Red == Key.Red && C.Green == Key.Green && C.Blue == Key.Blue && C.Alpha == Key.Alpha &&
        C.Depth == Key.Depth && C.Stencil == Key.Stencil && C.Samples == Key.Samples)
      P.Config = C.Config;
  if (!P.Config) {
    // EGL takes the colour, depth, stencil and sample sizes as minimums: asking for 16 depth bits
    // may well give 24.
    const EGLint Attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, static_cast<EGLint>(Requirements.RedBits),
                                 EGL_GREEN_SIZE, static_cast<EGLint>(Requirements.GreenBits),
                                 EGL_BLUE_SIZE, static_cast<EGLint>(Requirements.BlueBits),
                                 EGL_ALPHA_SIZE, static_cast<EGLint>(Requirements.AlphaBits),
                                 EGL_DEPTH_SIZE, static_cast<EGLint>(Requirements.DepthBits),
                                 EGL_STENCIL_SIZE, static_cast<EGLint>(Requirements.StencilBits),
                                 EGL_SAMPLE_BUFFERS, MultiSampled ? 1 : 0,
                                 EGL_SAMPLES, MultiSampled ? static_cast<EGLint>(Requirements.MultiSampling) : 0,
                                 EGL_NONE};
    EGLint Count = 0;
    // With no array to fill, this call only counts the matches; the second one fetches them.
    if (!eglChooseConfig(P.Display, Attributes, nullptr, 0, &Count) || Count <= 0)
      throw EGLContextNotPossible("No EGL configuration is " + Requirements.RequestedBufferAttributes());
    std::vector<EGLConfig> Configs(static_cast<size_t>(Count));
    eglChooseConfig(P.Display, Attributes, Configs.data(), Count, &Count);
    // Prefer 8 bits per colour channel with 8 alpha bits (what images read back hold), then the
    // fewest samples that satisfy the request: the driver lists deeper colours and more samples
    // first.
    auto Score = [&](EGLConfig C) {
      // The weights 4, 2 and 1 make each preference outrank the later ones together: 8-bit colour
      // without alpha, single sampled, scores 5 and beats deeper colour with 8 alpha bits, which
      // gets 3 at most. For a multisampled request the last point is not given, and the best score
      // is 6.
      int S = 0;
      if (ConfigValue(P.Display, C, EGL_RED_SIZE) == 8 && ConfigValue(P.Display, C, EGL_GREEN_SIZE) == 8 &&
          ConfigValue(P.Display, C, EGL_BLUE_SIZE) == 8)
        S += 4;
      if (ConfigValue(P.Display, C, EGL_ALPHA_SIZE) == 8) S += 2;
      if (!MultiSampled && ConfigValue(P.Display, C, EGL_SAMPLES) <= 1) S += 1;
      return S;
    };
    P.Config = Configs[0];
    int Best = Score(P.Config);
    for (EGLint I = 1; I < Count; ++I) {
      const int S = Score(Configs[static_cast<size_t>(I)]);
      // Strictly greater, so among equals the driver's earliest wins; for multisampled requests
      // that order is what favours fewer samples.
      if (S > Best) {
        Best = S;
        P.Config = Configs[static_cast<size_t>(I)];
      }
    }
    TChoice Chosen = Key;
    Chosen.Config = P.Config;
    Choices.push_back(Chosen);
  }
  // Read back from the configuration, remembered or new, since it may hold more than was asked
  // for; the check that follows compares these real sizes with the request.
  FDepthBits = ConfigValue(P.Display, P.Config, EGL_DEPTH_SIZE);
  FStencilBits = ConfigValue(P.Display, P.Config, EGL_STENCIL_SIZE);
  FAlphaBits = ConfigValue(P.Display, P.Config, EGL_ALPHA_SIZE);
  FSamples = ConfigValue(P.Display, P.Config, EGL_SAMPLES);
  Requirements.CheckRequestedBufferAttributes("eglChooseConfig", static_cast<uint32_t>(FStencilBits),
                                              static_cast<uint32_t>(FDepthBits), static_cast<uint32_t>(FAlphaBits),
                                              static_cast<uint32_t>(FSamples));

  // Width and Height are read here only; changing them later does not resize the pbuffer.
  const EGLint SurfaceAttributes[] = {EGL_WIDTH, Width, EGL_HEIGHT, Height, EGL_NONE};
  P.Surface = eglCreatePbufferSurface(P.Display, P.Config, SurfaceAttributes);
  if (P.Surface == EGL_NO_SURFACE) throw EGLContextNotPossible(EGLErrorText("eglCreatePbufferSurface"));

  bool Core = false;
  int32_t AskMajor = 0, AskMinor = 0;
  AskedVersion(AskMajor, AskMinor, Core);
  std::vector<EGLint> ContextAttributes;
  // A major version of 0 leaves both version attributes out, even if a minor was set. It cannot
  // occur with a core profile, which AskedVersion raises to 3.3 or more.
  if (AskMajor > 0) {
    ContextAttributes.insert(ContextAttributes.end(),
                             {EGL_CONTEXT_MAJOR_VERSION, AskMajor, EGL_CONTEXT_MINOR_VERSION, AskMinor});
  }
  ContextAttributes.insert(ContextAttributes.end(),
                           {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            Core ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
  if (GLDebugContext()) ContextAttributes.insert(ContextAttributes.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
  ContextAttributes.push_back(EGL_NONE);

  EGLContext Share = EGL_NO_CONTEXT;
  // Objects are shared only with another context of this class; for a null or different kind of
  // context the cast gives null and the new context stands alone.
  if (auto* First = dynamic_cast<TGLContextEGL*>(SharedContext())) Share = First->FPlatform->Context;
  P.Context = eglCreateContext(P.Display, P.Config, Share, ContextAttributes.data());
  if (P.Context == EGL_NO_CONTEXT) throw EGLContextNotPossible(EGLErrorText("eglCreateContext"));
}

void TGLContextEGL::FinalizeCore() {
  TPlatform& P = *FPlatform;
  if (P.Display == EGL_NO_DISPLAY) return;
  // EGL puts off destroying a context that is still current, so it is released from this thread
  // first. Resetting the handles afterwards makes a second call harmless.
  if (P.Context != EGL_NO_CONTEXT && eglGetCurrentContext() == P.Context)
    eglMakeCurrent(P.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (P.Context != EGL_NO_CONTEXT) eglDestroyContext(P.Display, P.Context);
  if (P.Surface != EGL_NO_SURFACE) eglDestroySurface(P.Display, P.Surface);
  P.Context = EGL_NO_CONTEXT;
  P.Surface = EGL_NO_SURFACE;
  P.Config = nullptr;
}

void TGLContextEGL::MakeCurrentCore() {
  TPlatform& P = *FPlatform;
  if (!eglMakeCurrent(P.Display, P.Surface, P.Surface, P.Context))
    throw EGLContextNotPossible(EGLErrorText("eglMakeCurrent"));
  // Null until Open has made it; a context used through Initialize alone leaves the global render
  // context as it was.
  if (FRenderContext) SetRenderContext(FRenderContext.get());
}

void TGLContextEGL::SwapBuffersCore() {
  // A pbuffer has no second buffer; finish the frame.
  TPlatform& P = *FPlatform;
  eglSwapBuffers(P.Display, P.Surface);
}

}  // namespace tavrel
