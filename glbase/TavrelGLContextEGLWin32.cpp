// The headless context on Windows: a WGL pbuffer of the requested size. Its pixel format and the
// ARB entry points come from the hidden temporary window of the window's context, so it needs
// what a window needs (under wine an X display: there the tests run on Xvfb).
#include "glbase/TavrelGLContextEGL.h"

#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelUtils.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalWGL.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {

namespace {

struct TAvailability {
  bool Tried = false;
  bool Available = false;
  std::string Reason;
  wgl::TExtensions Extensions;
};

// Learnt once per process from a temporary window.
TAvailability& Availability() {
  static TAvailability S;
  if (S.Tried) return S;
  S.Tried = true;
  try {
    wgl::TTemporaryWindow Temporary;
    S.Extensions = Temporary.Extensions;
  } catch (const std::exception& E) {
    S.Reason = "no WGL context could be made (" + ExceptionMessageText(E) + ")";
    return S;
  }
  const wgl::TExtensions& E = S.Extensions;
  if (!E.PixelFormat) {
    S.Reason = "the WGL driver has no WGL_ARB_pixel_format";
  } else if (!E.Pbuffer) {
    S.Reason = "the WGL driver has no WGL_ARB_pbuffer";
  } else if (!E.CreateContext || !E.CreateContextProfile) {
    S.Reason = "the WGL driver has no WGL_ARB_create_context_profile";
  } else {
    S.Available = true;
  }
  return S;
}

}  // namespace

struct TGLContextEGL::TPlatform {
  HPBUFFERARB Pbuffer = nullptr;
  HDC DC = nullptr;
  HGLRC Context = nullptr;
};

bool HeadlessGLAvailable(std::string* Reason) {
  const TAvailability& S = Availability();
  if (!S.Available && Reason) *Reason = S.Reason;
  return S.Available;
}

TGLContextEGL::TGLContextEGL() : FPlatform(std::make_unique<TPlatform>()) {}

TGLContextEGL::~TGLContextEGL() {
  if (FOpen) Close();
  Finalize();
}

void* TGLContextEGL::NativeContext() const { return FPlatform->Context; }

bool TGLContextEGL::SetSwapInterval(int32_t Interval) {
  if (!FPlatform->Context) return false;
  MakeCurrent();
  const wgl::TExtensions& E = Availability().Extensions;
  return E.SwapIntervalEXT && E.SwapIntervalEXT(Interval);
}

void TGLContextEGL::InitializeCore(const TGLContextRequirements& Requirements) {
  const TAvailability& S = Availability();
  if (!S.Available) throw EGLContextNotPossible("No headless WGL context: " + S.Reason);
  TPlatform& P = *FPlatform;
  // Current while the pbuffer's format is chosen and the pbuffer made.
  wgl::TTemporaryWindow Temporary;
  const wgl::TExtensions& E = S.Extensions;

  const bool MultiSampled = Requirements.MultiSampling > 1;
  if (MultiSampled && !E.Multisample)
    throw EGLContextNotPossible(Format("Multisampling (%d samples) requested, but WGL_ARB_multisample not supported",
                                       static_cast<int64_t>(Requirements.MultiSampling)));
  // Double buffered, though it is never swapped: the drawing stays in the back buffer, which is
  // read back. (A single buffer is put to the X server at every flush by Mesa's software driver
  // under wine, and that fails for a format with alpha on a 24-bit screen.)
  std::vector<int> A = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                        WGL_DOUBLE_BUFFER_ARB, 1,
                        WGL_RED_BITS_ARB, static_cast<int>(Requirements.RedBits),
                        WGL_GREEN_BITS_ARB, static_cast<int>(Requirements.GreenBits),
                        WGL_BLUE_BITS_ARB, static_cast<int>(Requirements.BlueBits),
                        WGL_ALPHA_BITS_ARB, static_cast<int>(Requirements.AlphaBits),
                        WGL_DEPTH_BITS_ARB, static_cast<int>(Requirements.DepthBits),
                        WGL_STENCIL_BITS_ARB, static_cast<int>(Requirements.StencilBits)};
  if (MultiSampled)
    A.insert(A.end(), {WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, static_cast<int>(Requirements.MultiSampling)});
  A.insert(A.end(), {0, 0});
  const float NoFloats[] = {0, 0};
  int Formats[64];
  UINT Count = 0;
  bool Found = E.ChoosePixelFormatARB(Temporary.DC(), A.data(), NoFloats, 64, Formats, &Count) && Count > 0;
  if (!Found) {
    // A driver without double-buffered pbuffers: a single buffer, then.
    A[7] = 0;
    Found = E.ChoosePixelFormatARB(Temporary.DC(), A.data(), NoFloats, 64, Formats, &Count) && Count > 0;
  }
  if (!Found) throw EGLContextNotPossible("No WGL pbuffer pixel format is " + Requirements.RequestedBufferAttributes());
  if (Count > 64) Count = 64;

  // Red, green, blue, alpha, depth, stencil, samples of a format.
  const int Names[] = {WGL_RED_BITS_ARB,   WGL_GREEN_BITS_ARB,   WGL_BLUE_BITS_ARB, WGL_ALPHA_BITS_ARB,
                       WGL_DEPTH_BITS_ARB, WGL_STENCIL_BITS_ARB, WGL_SAMPLES_ARB};
  const UINT NameCount = E.Multisample ? 7 : 6;
  struct TValues {
    int V[7] = {0, 0, 0, 0, 0, 0, 0};
  };
  auto Values = [&](int PixelFormat) {
    TValues R;
    E.GetPixelFormatAttribivARB(Temporary.DC(), PixelFormat, 0, NameCount, Names, R.V);
    return R;
  };
  // As the EGL choice: 8 bits per colour channel with 8 alpha bits (what images read back hold),
  // then the fewest samples that satisfy the request.
  auto Score = [&](const TValues& R) {
    int Sc = 0;
    if (R.V[0] == 8 && R.V[1] == 8 && R.V[2] == 8) Sc += 4;
    if (R.V[3] == 8) Sc += 2;
    if (!MultiSampled && R.V[6] <= 1) Sc += 1;
    return Sc;
  };
  int Chosen = Formats[0];
  TValues ChosenValues = Values(Chosen);
  int Best = Score(ChosenValues);
  for (UINT I = 1; I < Count; ++I) {
    const TValues R = Values(Formats[I]);
    const int Sc = Score(R);
    if (Sc > Best) {
      Best = Sc;
      Chosen = Formats[I];
      ChosenValues = R;
    }
  }
  FAlphaBits = ChosenValues.V[3];
  FDepthBits = ChosenValues.V[4];
  FStencilBits = ChosenValues.V[5];
  FSamples = ChosenValues.V[6];
  Requirements.CheckRequestedBufferAttributes("wglChoosePixelFormatARB", static_cast<uint32_t>(FStencilBits),
                                              static_cast<uint32_t>(FDepthBits), static_cast<uint32_t>(FAlphaBits),
                                              static_cast<uint32_t>(FSamples));

  const int PbufferAttributes[] = {0};
  P.Pbuffer = E.CreatePbufferARB(Temporary.DC(), Chosen, Width, Height, PbufferAttributes);
  wgl::WinApiCheck(P.Pbuffer != nullptr, "wglCreatePbufferARB");
  P.DC = E.GetPbufferDCARB(P.Pbuffer);
  wgl::WinApiCheck(P.DC != nullptr, "wglGetPbufferDCARB");

  bool Core = false;
  int32_t AskMajor = 0, AskMinor = 0;
  AskedVersion(AskMajor, AskMinor, Core);
  std::vector<int> C;
  if (AskMajor > 0) C.insert(C.end(), {WGL_CONTEXT_MAJOR_VERSION_ARB, AskMajor, WGL_CONTEXT_MINOR_VERSION_ARB, AskMinor});
  C.insert(C.end(), {WGL_CONTEXT_PROFILE_MASK_ARB,
                     Core ? WGL_CONTEXT_CORE_PROFILE_BIT_ARB : WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB});
  if (GLDebugContext()) C.insert(C.end(), {WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_DEBUG_BIT_ARB});
  C.push_back(0);
  P.Context = E.CreateContextAttribsARB(P.DC, wgl::RenderingContextOf(SharedContext()), C.data());
  wgl::WinApiCheck(P.Context != nullptr, "wglCreateContextAttribsARB");
}

void TGLContextEGL::FinalizeCore() {
  TPlatform& P = *FPlatform;
  const wgl::TExtensions& E = Availability().Extensions;
  if (P.Context) {
    if (wglGetCurrentContext() == P.Context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(P.Context);
    P.Context = nullptr;
  }
  if (P.DC) {
    E.ReleasePbufferDCARB(P.Pbuffer, P.DC);
    P.DC = nullptr;
  }
  if (P.Pbuffer) {
    E.DestroyPbufferARB(P.Pbuffer);
    P.Pbuffer = nullptr;
  }
}

void TGLContextEGL::MakeCurrentCore() {
  TPlatform& P = *FPlatform;
  // Through libepoxy's wglMakeCurrent, which renews its entry points for the new context.
  if (!P.Context || !wglMakeCurrent(P.DC, P.Context))
    throw EGLContextNotPossible("wglMakeCurrent of the headless context failed");
  if (FRenderContext) SetRenderContext(FRenderContext.get());
}

void TGLContextEGL::SwapBuffersCore() {
  // A pbuffer has no second buffer; the frame is finished.
  if (FPlatform->Context) glFlush();
}

}  // namespace tavrel
