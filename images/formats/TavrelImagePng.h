// PNG through libpng, loaded at run time as libpng16.so.16; without it, through stb_image.
#pragma once

#include <cstdint>
#include <initializer_list>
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
// Binds libpng again from the first of Names that loads, as the module does with its library
// names when it starts. Every entry point the module uses but png_set_expand_gray_1_2_4_to_8 is
// required: without one, EDynLibError naming it and the library, and from then on (until the
// next binding) LoadPng, SavePng and the libpng routines raise that error; the module's own start
// keeps it that way. A library that LibPngVersionSupported refuses is unloaded, and so is, with the
// same warning, a libpng older than 1.5 (without png_set_longjmp_fn, the way out of its frames on
// an error): PNG then goes through the fallback reader.
void BindLibPng(std::initializer_list<const char*> Names);
// Whether the libpng whose png_access_version_number() is Version can be used: its major version
// (Version div 10000) is 1. Otherwise logs "LibPng dynamic library exists, but has incompatible
// version: major.minor.release".
bool LibPngVersionSupported(uint32_t Version);

// The routines of the PNG format row: libpng when available, else the fallback.
std::unique_ptr<TEncodedImage> LoadPng(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SavePng(const TEncodedImage& Image, TStream& Stream);

// The libpng routines themselves; ELibPngNotAvailable without libpng.
std::unique_ptr<TTavrelImage> LoadPngWithLibPng(TStream& Stream, const TImageClasses& AllowedImageClasses);
void SavePngWithLibPng(const TEncodedImage& Image, TStream& Stream, bool Interlaced);

}  // namespace tavrel
