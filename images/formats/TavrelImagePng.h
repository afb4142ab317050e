// PNG through libpng, loaded at run time as libpng16.so.16; without it, through stb_image.
#pragma once

#include <string>

#include "images/TavrelImageFormats.h"

namespace tavrel {


// "major.minor.release" of the loaded libpng; empty until detected or without libpng.
const std::string& LibPngVersion();
void DetectLibPngVersion();
// True when libpng is loaded and in use.
bool LibPngAvailable();
// Turns the use of the loaded libpng off (false) or back on; for tests and diagnostics of the
// fallback reader.
void SetLibPngEnabled(bool Value);

// The routines of the PNG format row: libpng when available, else the fallback.
std::unique_ptr<TEncodedImage> LoadPng(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SavePng(const TEncodedImage& Image, TStream& Stream);

// The libpng routines themselves; ELibPngNotAvailable without libpng.
std::unique_ptr<TTavrelImage> LoadPngWithLibPng(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SavePngWithLibPng(const TEncodedImage& Image, TStream& Stream, bool Interlaced);

}  // namespace tavrel
