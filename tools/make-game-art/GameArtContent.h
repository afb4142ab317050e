// What the game's pictures show: HUD and panel icons, the equipment dolls, the silhouette, the demo
// pointer, portraits by race and gender, item and spell pictures, and the loading and result
// pictures of each era.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavrel {
class TTavrelImage;
class TTextureFontData;
}  // namespace tavrel

namespace gameart {

// One picture: its path below the data folder (".png" with alpha, ".jpg" without) and its pixels.
struct TArtPicture {
  std::string Path;
  std::unique_ptr<tavrel::TTavrelImage> Image;
};

// Every icon name the views show ("images/ui/<name>.png").
const std::vector<std::string>& IconNames();

// All pictures, the item and spell pictures for the ids of DataFolder's dorvek/items.json and
// dorvek/spells.json, the portraits for the races of dorvek/races.json. Font draws the glyphs.
std::vector<TArtPicture> ArtPictures(const std::string& DataFolder, tavrel::TTextureFontData& Font);

// The characters the icons and pictures write, for the font to render.
std::string ArtCharacters();

}  // namespace gameart
