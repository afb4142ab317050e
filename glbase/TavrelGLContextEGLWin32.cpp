// The headless context on Windows: none yet. A GL context there comes with the Win32 window
// platform (WGL); until it exists every request for one fails with the reason below.
#include "glbase/TavrelGLContextEGL.h"

#include <string>

#include "glbase/TavrelRenderContext.h"

namespace tavrel {

namespace {
const char* const NoHeadlessContext = "the Windows window platform is built in part 2";
}  // namespace

struct TGLContextEGL::TPlatform {};

bool HeadlessGLAvailable(std::string* Reason) {
  if (Reason) *Reason = NoHeadlessContext;
  return false;
}

TGLContextEGL::TGLContextEGL() : FPlatform(std::make_unique<TPlatform>()) {}

TGLContextEGL::~TGLContextEGL() {
  if (FOpen) Close();
  Finalize();
}

void TGLContextEGL::InitializeCore(const TGLContextRequirements&) { throw EGLContextNotPossible(NoHeadlessContext); }

void TGLContextEGL::FinalizeCore() {}

void TGLContextEGL::MakeCurrentCore() { throw EGLContextNotPossible(NoHeadlessContext); }

void TGLContextEGL::SwapBuffersCore() {}

}  // namespace tavrel
