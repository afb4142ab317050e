// The GL library on Linux: libOpenGL (GLVND) or libGL, global for the drivers.
#include "glbase/TavrelInternalGLUtils.h"

#include <dlfcn.h>
#include <malloc.h>

namespace tavrel {

bool LoadGLLibraryForLife() {
  void* Library = dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_GLOBAL);
  if (!Library) Library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_GLOBAL);
  return Library && dlsym(Library, "glGetString");
}

void KeepHeapTop(size_t Bytes) { mallopt(M_TRIM_THRESHOLD, static_cast<int>(Bytes)); }

// EGL's extensions are the display's, not the context's: none listed with GL's.
std::string PlatformGLExtensions() { return std::string(); }

}  // namespace tavrel
