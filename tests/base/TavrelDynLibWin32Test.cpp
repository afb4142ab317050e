// The libraries the engine binds at run time, under the names it loads them by on Windows: each
// loads (the DLLs of the library prefix are on the search path of the test run).
#include <gtest/gtest.h>

#include <cfenv>

#include "base/TavrelDynLib.h"
#include "base/TavrelLibraryNames.h"

using namespace tavrel;

TEST(DynLibWin32, EveryBoundLibraryLoadsByItsNames) {
  const struct {
    std::initializer_list<const char*> Names;
    const char* Symbol;
  } Cases[] = {{ZLibLibraryNames, "inflate"},
               {PngLibraryNames, "png_access_version_number"},
               {FreeTypeLibraryNames, "FT_Init_FreeType"},
               {VorbisFileLibraryNames, "ov_open_callbacks"},
               {OpenALLibraryNames, "alcOpenDevice"}};
  for (const auto& C : Cases) {
    const std::unique_ptr<TDynLib> L = TDynLib::LoadFirst(C.Names);
    ASSERT_NE(L, nullptr) << *C.Names.begin();
    L->SetSymbolError(SymbolErrorNil);
    EXPECT_NE(L->Symbol(C.Symbol), nullptr) << L->Name();
  }
}
