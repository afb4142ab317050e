// zlib, loaded at run time as libz.so.1. Internal to the engine; zlib's header stays in sources.
#pragma once

#include <zlib.h>

namespace tavrel {

struct TZLibApi {
  decltype(&::deflateInit2_) deflateInit2_ = nullptr;
  decltype(&::deflate) deflate = nullptr;
  decltype(&::deflateEnd) deflateEnd = nullptr;
  decltype(&::inflateInit2_) inflateInit2_ = nullptr;
  decltype(&::inflate) inflate = nullptr;
  decltype(&::inflateEnd) inflateEnd = nullptr;
  decltype(&::inflateReset) inflateReset = nullptr;
  decltype(&::crc32) crc32 = nullptr;
  decltype(&::zError) zError = nullptr;
  decltype(&::zlibVersion) zlibVersion = nullptr;
};

// The loaded library's entry points, or nullptr when libz.so.1 cannot be loaded (the first call
// tries once).
const TZLibApi* ZLib();

}  // namespace tavrel
