#include "scene/TavrelSceneModule.h"

#include "base/TavrelApplicationProperties.h"
#include "scene/TavrelMaterialProperties.h"
#include "scene/TavrelShapes.h"

namespace tavrel {

void RegisterScene() {
  CreatePlaceholderNames();
  // The material properties are read before the textures of a new context load; a repeated
  // registration adds the loader once.
  TGLContextEventList& EarlyOpen = ApplicationProperties()->OnGLContextEarlyOpen();
  if (EarlyOpen.IndexOf(&MaterialPropertiesContextEarlyOpen) < 0) EarlyOpen.Add(&MaterialPropertiesContextEarlyOpen);
}

void FinalizeScene() {
  ApplicationProperties()->OnGLContextEarlyOpen().Remove(&MaterialPropertiesContextEarlyOpen);
  FreeMaterialProperties();
  FreePlaceholderNames();
}

}  // namespace tavrel
