// The names under which the engine loads the libraries it binds at run time (TDynLib::LoadFirst
// tries them in order). On Windows the names the design documents give come first, then the names
// of the DLLs that tools/windows-libraries builds; on Linux the sonames.
#pragma once

#include <initializer_list>

namespace tavrel {

#if defined(_WIN32)
inline constexpr std::initializer_list<const char*> ZLibLibraryNames = {"zlib1.dll"};
inline constexpr std::initializer_list<const char*> PngLibraryNames = {"libpng14-14.dll", "libpng13.dll",
                                                                        "libpng12.dll", "libpng16.dll"};
inline constexpr std::initializer_list<const char*> FreeTypeLibraryNames = {"freetype.dll", "freetype-6.dll",
                                                                             "libfreetype.dll"};
inline constexpr std::initializer_list<const char*> VorbisFileLibraryNames = {"vorbisfile.dll", "libvorbisfile.dll"};
inline constexpr std::initializer_list<const char*> OpenALLibraryNames = {"OpenAL32.dll"};
#else
inline constexpr std::initializer_list<const char*> ZLibLibraryNames = {"libz.so.1"};
inline constexpr std::initializer_list<const char*> PngLibraryNames = {"libpng16.so.16"};
inline constexpr std::initializer_list<const char*> FreeTypeLibraryNames = {"libfreetype.so.6"};
inline constexpr std::initializer_list<const char*> VorbisFileLibraryNames = {"libvorbisfile.so.3"};
inline constexpr std::initializer_list<const char*> OpenALLibraryNames = {"libopenal.so.1"};
#endif

}  // namespace tavrel
