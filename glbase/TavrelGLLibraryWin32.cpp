// The GL library on Windows: OpenGL32.dll.
#include "glbase/TavrelInternalGLUtils.h"

#include <windows.h>

namespace tavrel {

bool LoadGLLibraryForLife() {
  HMODULE Library = LoadLibraryW(L"OpenGL32.dll");
  return Library && GetProcAddress(Library, "glGetString");
}

// The Windows heap has no such setting.
void KeepHeapTop(size_t) {}

}  // namespace tavrel
