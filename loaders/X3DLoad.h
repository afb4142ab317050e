// The model loaders' module: it registers their formats in the registry of x3d/nodes/X3DNodesCache.h
// (in the order of the formats table, the four X3D and VRML formats last) and loads numbered
// sequences of models ("@counter(4)" URLs) as one baked animation.
#pragma once

#include <memory>
#include <string>

#include "loaders/TavrelInternalNodeInterpolator.h"

namespace tavrel {

class TX3DRootNode;

// The frames of a numbered sequence: Url with its counter patterns replaced by 0 or 1 (the first
// that exists) and on while the next exists, each frame loaded with LoadNode, 1/30 s apart, as
// one animation "animation" (30 frames per second, not looping). Over a protocol that cannot tell
// whether a file exists, a frame after the first that turns out to be missing ends the sequence.
// Exception "First model in a sequence ..." when neither the URL for 0 nor for 1 exists; on any
// error the frames loaded so far are freed.
std::unique_ptr<TAnimationList> LoadNodeSequence(const std::string& Url);
// LoadNodeSequence baked into one graph (TNodeInterpolator::AnimationsToX3D).
TX3DRootNode* LoadNodeSequenceAsX3D(const std::string& Url);

// Registers the model formats of the loaders, each at its row, then the X3D formats
// (RegisterX3DModelFormats), and the sequence loader; once.
void RegisterModelLoaders();
// Frees the registry of model formats and forgets the sequence loader.
void FinalizeModelLoaders();

}  // namespace tavrel
