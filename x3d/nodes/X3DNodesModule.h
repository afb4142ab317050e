// Start and end of the node module: the node classes of every generated group join the
// registry in registration order, the shared nodes cache and the default VRML 1.0 state are
// made; finalisation frees them once the shared cache is empty (at once, or when the last cached
// model or font texture is given back).
#pragma once

#include "x3d/nodes/X3DFontTexturesCache.h"

namespace tavrel {

// Loaders make the engine's extension fields (flipped texture images, viewpoints centred
// automatically, quaternion key values ...) while it is true, and only standard X3D without it.
// Nothing in the engine sets it false.
extern bool EngineX3DExtensions;
// The step between the distinct key times at which an animation of a skinned model is sampled
// to compute the bounding box it reaches (the glTF import); 0 turns the sampling off. The first
// RegisterX3DNodes sets 30; a program may set its own after that.
extern int32_t SkinnedBoundingBoxFrameStep;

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
