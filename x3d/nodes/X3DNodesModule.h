// Start and end of the node module: the node classes of every generated group join the
// registry in registration order, the shared nodes cache and the default VRML 1.0 state are
// made; finalisation frees them once the shared cache is empty (at once, or when the last cached
// model or font texture is given back).
#pragma once

#include "x3d/nodes/X3DFontTexturesCache.h"

namespace tavrel {

void RegisterX3DNodes();
// The four VRML and X3D formats (Inventor, VRML, X3D classic, X3D XML; the last rows of the
// formats table), once. The model loaders register them after their own; a program or test
// without the model loaders calls it itself.
void RegisterX3DModelFormats();
void FinalizeX3DNodes();
// The shared nodes and font-textures cache (nullptr before RegisterX3DNodes and after its
// cleanup).
TX3DFontTexturesCache* SharedNodesCache();

}  // namespace tavrel
