#include "scene/TavrelSceneModule.h"

namespace tavrel {

void RegisterScene() {}

void FinalizeScene() {}

}  // namespace tavrel
