#include "render/TavrelRenderModule.h"

#include "render/TavrelRendererInternalShader.h"

namespace tavrel {

void RegisterRender() {
  // The shader assembly keeps no registrations: its templates are compiled in and its state
  // lives in the objects that use it.
}

void FinalizeRender() { SetToneMapping(tmNone); }

}  // namespace tavrel
