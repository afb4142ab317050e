// Writes the C++ tables of a font compiled into the program: DejaVu Sans rasterised through
// FreeType, anti-aliased, for a fixed set of code points, in a 2048 x 2048 atlas whose pixels are
// stored run-length coded (the code DecompressRunLength reads).
//   ui:   the default UI font, 20 pixels, glyphs where the font data placed them;
//   text: the default X3D text font, 25 pixels, one glyph per 44 x 35 cell.
//
// The build runs it (ui/fontdata/CMakeLists.txt, scene/CMakeLists.txt):
//   tavrel_embed_font ui|text /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf <output .cpp>
// On any failure it names the cause, writes nothing and exits with 1; an existing output stays.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/embed-font/TavrelEmbedFontGenerator.h"
#include "ui/fontdata/TavrelInternalFreeType.h"

using namespace tavrel;
using namespace tavrel::embed_font;

namespace {

// Writes Text to a temporary file beside Path and renames it over Path.
bool WriteReplacing(const std::string& Path, const std::string& Text) {
  const std::string Temp = Path + ".tmp";
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    Out.close();
    if (!Out) {
      std::remove(Temp.c_str());
      return false;
    }
  }
  // (std::rename of the C runtime does not replace a file on Windows: a rebuild there would fail.)
  std::error_code Error;
  std::filesystem::rename(Temp, Path, Error);
  if (Error) {
    std::remove(Temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int ArgC, char** ArgV) {
  const std::string Kind = ArgC == 4 ? ArgV[1] : "";
  if (Kind != "ui" && Kind != "text") {
    std::fprintf(stderr, "Usage: %s ui|text <DejaVuSans.ttf> <output.cpp>\n", ArgV[0]);
    return 2;
  }
  int Result = 0;
  try {
    const std::string Source = EmbeddedFontSource(ArgV[2], Kind == "ui" ? UIFontSpec() : TextFontSpec());
    if (!WriteReplacing(ArgV[3], Source)) {
      std::fprintf(stderr, "Cannot write %s\n", ArgV[3]);
      Result = 1;
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    Result = 1;
  }
  FinalizeFreeType();
  return Result;
}
