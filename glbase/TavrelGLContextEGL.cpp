/*
 * Runs the platform-independent part of a headless context's life. Open initializes, makes the
 * context's own render context global and notifies the application once all that has succeeded.
 * Close notifies first, with the context current, so listeners can still free GL objects, and then
 * takes things down. FOpen makes a repeated call of either do nothing.
 */
#include "glbase/TavrelGLContextEGL.h"

#include "base/TavrelApplicationProperties.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {

void TGLContextEGL::AskedVersion(int32_t& Major, int32_t& Minor, bool& Core) const {
  Core = Profile == cpCore || TGLFeatures::RequestCapabilities() == rcForceModern;
  Major = MajorVersion;
  Minor = MinorVersion;
  // A core request for 2.1, or the default 0.0, becomes 3.3; 4.1 passes unchanged.
  if (Core && (Major < 3 || (Major == 3 && Minor < 3))) {
    Major = 3;
    Minor = 3;
  }
}

void TGLContextEGL::Open(const TGLContextRequirements* Requirements) {
  if (FOpen) return;
  if (Requirements) {
    Initialize(*Requirements);
  } else {
    TGLContextRequirements Defaults(nullptr);
    Defaults.DoubleBuffer = false;
    Initialize(Defaults);
  }
  try {
    FRenderContext = std::make_unique<TRenderContext>(nullptr);
    MakeCurrent();
    GLInitialize();
    FRenderContext->SetViewport(Rectangle(0, 0, static_cast<uint32_t>(Width), static_cast<uint32_t>(Height)));
  } catch (...) {
    if (RenderContext() == FRenderContext.get()) SetRenderContext(nullptr);
    FRenderContext.reset();
    Finalize();
    throw;
  }
  FOpen = true;
  ApplicationProperties()->NotifyGLContextOpen();
}

void TGLContextEGL::Close() {
  if (!FOpen) return;
  FOpen = false;
  MakeCurrent();
  ApplicationProperties()->NotifyGLContextClose();
  if (RenderContext() == FRenderContext.get()) SetRenderContext(nullptr);
  FRenderContext.reset();
  Finalize();
}

}  // namespace tavrel
