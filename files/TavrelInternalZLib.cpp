#include "files/TavrelInternalZLib.h"

#include <dlfcn.h>

#include <type_traits>

namespace tavrel {

namespace {

struct TZLibLoader {
  void* Handle = nullptr;
  TZLibApi Api;
  bool Ok = false;
  TZLibLoader() {
    Handle = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!Handle) return;
    bool All = true;
    auto Get = [&](auto& Field, const char* Name) {
      Field = reinterpret_cast<std::remove_reference_t<decltype(Field)>>(::dlsym(Handle, Name));
      if (!Field) All = false;
    };
    Get(Api.deflateInit2_, "deflateInit2_");
    Get(Api.deflate, "deflate");
    Get(Api.deflateEnd, "deflateEnd");
    Get(Api.inflateInit2_, "inflateInit2_");
    Get(Api.inflate, "inflate");
    Get(Api.inflateEnd, "inflateEnd");
    Get(Api.inflateReset, "inflateReset");
    Get(Api.crc32, "crc32");
    Get(Api.zError, "zError");
    Get(Api.zlibVersion, "zlibVersion");
    Ok = All;
  }
  ~TZLibLoader() {
    if (Handle) ::dlclose(Handle);
  }
};

}  // namespace

const TZLibApi* ZLib() {
  static TZLibLoader Loader;
  return Loader.Ok ? &Loader.Api : nullptr;
}

}  // namespace tavrel
