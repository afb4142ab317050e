// Start and end of the scene runtime: what it registers (after the X3D node module) and frees
// (before it).
#pragma once

namespace tavrel {

void RegisterScene();
void FinalizeScene();

}  // namespace tavrel
