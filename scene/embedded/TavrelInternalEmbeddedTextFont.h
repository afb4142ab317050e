// What the tests of the embedded text font reach inside it.
#pragma once

#include <cstdint>

namespace tavrel {

// The run-length stream that the next restorations of the atlas decode: Size bytes at Data, which
// the caller keeps alive; nullptr goes back to the compiled-in stream.
void SetEmbeddedTextFontStream(const uint8_t* Data, uint32_t Size);
// How many times the atlas has been restored (failed attempts included) since the program began.
uint32_t EmbeddedTextFontAtlasRestores();
// Whether a font is held, without building one.
bool EmbeddedTextFontHeld();

}  // namespace tavrel
