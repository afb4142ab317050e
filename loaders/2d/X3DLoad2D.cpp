/*
 * Registers the 2D model formats one loader after another, then the Tiled map components, for use
 * in design files.
 */
#include "loaders/2d/X3DLoad2D.h"

#include "loaders/2d/X3DLoadInternalCocos2d.h"
#include "loaders/2d/X3DLoadInternalSpriteSheet.h"
#include "loaders/2d/TavrelTiledMap.h"
#include "loaders/2d/X3DLoadInternalTiledMap.h"

namespace tavrel {

void RegisterLoaders2D() {
  RegisterCocos2dModelFormat();
  RegisterSpriteSheetModelFormats();
  RegisterTiledMapModelFormat();
  RegisterTiledMapComponents();
}

}  // namespace tavrel
