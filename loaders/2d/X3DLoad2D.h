// The 2D model formats: Cocos2d property lists, the engine's own sprite sheets and Starling
// texture atlases, registered at their rows of the formats table.
#pragma once

namespace tavrel {

// Registers the formats (once; after RegisterModelLoaders, whose finalisation frees them with
// the rest of the registry).
void RegisterLoaders2D();

}  // namespace tavrel
