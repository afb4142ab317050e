#include "scene/TavrelSceneModule.h"

#include "scene/TavrelShapes.h"

namespace tavrel {

void RegisterScene() { CreatePlaceholderNames(); }

void FinalizeScene() { FreePlaceholderNames(); }

}  // namespace tavrel
