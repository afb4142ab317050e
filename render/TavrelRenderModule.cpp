#include "render/TavrelRenderModule.h"

#include "render/TavrelPrimitives.h"
#include "render/TavrelRenderer.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelScene.h"

namespace tavrel {

void RegisterRender() {
  // The shader assembly keeps no registrations: its templates are compiled in and its state
  // lives in the objects that use it. The renderer cache is made on first use.
  RegisterSceneComponents();
  RegisterWorldComponents();
}

void FinalizeRender() {
  FinalizeWorldComponents();
  FinalizeSceneComponents();
  SetToneMapping(tmNone);
  // Resources still referenced keep the cache until their release.
  TRendererCache::FreeWhenEmpty(RendererCacheVariable());
}

}  // namespace tavrel
