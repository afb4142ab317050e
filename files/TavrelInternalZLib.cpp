/*
 * Loads zlib on the first call of ZLib and fills a table of its functions, which callers share
 * from then on.
 */
#include "files/TavrelInternalZLib.h"

#include <memory>
#include <type_traits>

#include "base/TavrelDynLib.h"
#include "base/TavrelLibraryNames.h"

namespace tavrel {

namespace {

struct TZLibLoader {
  std::unique_ptr<TDynLib> Lib;
  TZLibApi Api;
  bool Ok = false;
  TZLibLoader() {
    Lib = TDynLib::LoadFirst(ZLibLibraryNames);
    if (!Lib) return;
    // A missing symbol must come back as null, because Get detects it that way and clears All.
    Lib->SetSymbolError(SymbolErrorNil);
    bool All = true;
    auto Get = [&](auto& Field, const char* Name) {
      Field = Lib->SymbolAs<std::remove_reference_t<decltype(Field)>>(Name);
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
};

}  // namespace

const TZLibApi* ZLib() {
  // Constructed once, so a failed load is remembered too; one missing function makes the whole
  // table unavailable.
  static TZLibLoader Loader;
  return Loader.Ok ? &Loader.Api : nullptr;
}

}  // namespace tavrel
