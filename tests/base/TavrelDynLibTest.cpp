/*
 * Loads the zlib library by its test name, and a name that does not load, to check how TDynLib
 * reports success and failure. A failed load gives null or raises EDynLibError, as the flag passed
 * to Load says; a failed symbol lookup follows the mode set on the library object. The quiet cases
 * also watch stderr and the log ring, because a null result must leave no trace there.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/PlatformTestUtils.h"
#include "base/TavrelDynLib.h"
#include "base/TavrelLog.h"

using namespace tavrel;

namespace {
const char* const MissingLibrary = tavrel::testing::MissingLibraryName;
}

TEST(DynLib, LoadsZlibAndFindsSymbols) {
  std::unique_ptr<TDynLib> Z = TDynLib::Load(tavrel::testing::TestLibraryName, false);
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(Z->Name(), tavrel::testing::TestLibraryName);
  EXPECT_EQ(Z->SymbolError(), SymbolErrorRaise);
  auto Version = Z->SymbolAs<const char* (*)()>("zlibVersion");
  ASSERT_NE(Version, nullptr);
  // Just the major version is compared, so each zlib 1.x release passes.
  EXPECT_EQ(std::string(Version()).substr(0, 2), "1.");
}

TEST(DynLib, LoadFirstTakesTheFirstNameThatLoads) {
  const std::unique_ptr<TDynLib> L = TDynLib::LoadFirst({MissingLibrary, tavrel::testing::TestLibraryName});
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->Name(), tavrel::testing::TestLibraryName);
  EXPECT_EQ(TDynLib::LoadFirst({MissingLibrary}), nullptr);
  EXPECT_EQ(TDynLib::LoadFirst({}), nullptr);
}

TEST(DynLib, MissingLibrary) {
  const int LogLines = LogRingCount();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TDynLib::Load(MissingLibrary, false), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(LogRingCount(), LogLines);
  try {
    TDynLib::Load(MissingLibrary, true);
    // FAIL records the failure and returns from the test without throwing, so the handler below
    // cannot take it for the expected exception.
    FAIL();
  } catch (const EDynLibError& E) {
    EXPECT_EQ(E.Message(), std::string("Cannot load dynamic library \"") + MissingLibrary + "\"");
  }
}

TEST(DynLib, MissingSymbolByMode) {
  std::unique_ptr<TDynLib> Z = TDynLib::Load(tavrel::testing::TestLibraryName, false);
  ASSERT_NE(Z, nullptr);
  const std::string Text = std::string("Symbol \"tavrelNoSuchSymbol\" not found in library \"") + tavrel::testing::TestLibraryName + "\"";
  try {
    Z->Symbol("tavrelNoSuchSymbol");
    FAIL();
  } catch (const EDynLibError& E) {
    EXPECT_EQ(E.Message(), Text);
  }

  Z->SetSymbolError(SymbolErrorNil);
  // The newest line is compared as text, because the ring stops growing once it is full and its
  // count would then show nothing.
  const std::string LastLine = LogRingLine(0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Z->Symbol("tavrelNoSuchSymbol"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(LogRingLine(0), LastLine);
  EXPECT_NE(Z->Symbol("zlibVersion"), nullptr);

  Z->SetSymbolError(SymbolErrorWarning);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Z->Symbol("tavrelNoSuchSymbol"), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(Text), std::string::npos);

  // 7 is none of the modes used above, so the lookup reaches the internal error, which shows the
  // mode as "?".
  Z->SetSymbolError(static_cast<TDynLibSymbolErrorMode>(7));
  try {
    Z->Symbol("tavrelNoSuchSymbol");
    FAIL();
  } catch (const EInternalError& E) {
    EXPECT_NE(E.Message().find("SymbolError=?"), std::string::npos);
  }
}

TEST(DynLib, DisabledAndInvalidHandle) {
  // The switch is global to the process, so it must be off again before the final Load and for the
  // tests that follow.
  DynamicLibrariesDisabled = true;
  EXPECT_EQ(TDynLib::Load(tavrel::testing::TestLibraryName, false), nullptr);
  EXPECT_THROW(TDynLib::Load(tavrel::testing::TestLibraryName, true), EDynLibError);
  DynamicLibrariesDisabled = false;
  EXPECT_NE(TDynLib::Load(tavrel::testing::TestLibraryName, false), nullptr);
  try {
    // A null handle is refused in the constructor, so no library object exists without one.
    TDynLib Bad(tavrel::testing::TestLibraryName, nullptr);
    FAIL();
  } catch (const ECheckFailed& E) {
    EXPECT_EQ(E.Message(), "TDynLib can not be created with invalid DynLibHandle");
  }
}
