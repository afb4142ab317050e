// The 2D model formats: Cocos2d property lists, the engine's own sprite sheets, Starling
// texture atlases and Tiled maps, registered at their rows of the formats table; and the Tiled
// map components for design files.
#pragma once

namespace tavrel {

// Registers the formats (once; after RegisterModelLoaders, whose finalisation frees them with
// the rest of the registry).
void RegisterLoaders2D();

}  // namespace tavrel
