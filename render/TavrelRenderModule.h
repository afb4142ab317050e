// Start and end of the scene renderer: what it registers (after the scene runtime) and frees
// (before it).
#pragma once

namespace tavrel {

void RegisterRender();
void FinalizeRender();

}  // namespace tavrel
