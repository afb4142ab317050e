#include <gtest/gtest.h>

#include <string>

#include "base/TavrelDynLib.h"
#include "base/TavrelLog.h"

using namespace tavrel;

namespace {
const char* const MissingLibrary = "libtavrel-does-not-exist.so.9";
}

TEST(DynLib, LoadsZlibAndFindsSymbols) {
  std::unique_ptr<TDynLib> Z = TDynLib::Load("libz.so.1", false);
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(Z->Name(), "libz.so.1");
  EXPECT_EQ(Z->SymbolError(), SymbolErrorRaise);
  auto Version = Z->SymbolAs<const char* (*)()>("zlibVersion");
  ASSERT_NE(Version, nullptr);
  EXPECT_EQ(std::string(Version()).substr(0, 2), "1.");
}

TEST(DynLib, MissingLibrary) {
  const int LogLines = LogRingCount();
  testing::internal::CaptureStderr();
  EXPECT_EQ(TDynLib::Load(MissingLibrary, false), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(LogRingCount(), LogLines);
  try {
    TDynLib::Load(MissingLibrary, true);
    FAIL();
  } catch (const EDynLibError& E) {
    EXPECT_EQ(E.Message(), "Cannot load dynamic library \"libtavrel-does-not-exist.so.9\"");
  }
}

TEST(DynLib, MissingSymbolByMode) {
  std::unique_ptr<TDynLib> Z = TDynLib::Load("libz.so.1", false);
  ASSERT_NE(Z, nullptr);
  const std::string Text = "Symbol \"tavrelNoSuchSymbol\" not found in library \"libz.so.1\"";
  try {
    Z->Symbol("tavrelNoSuchSymbol");
    FAIL();
  } catch (const EDynLibError& E) {
    EXPECT_EQ(E.Message(), Text);
  }

  Z->SetSymbolError(SymbolErrorNil);
  const std::string LastLine = LogRingLine(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Z->Symbol("tavrelNoSuchSymbol"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(LogRingLine(0), LastLine);
  EXPECT_NE(Z->Symbol("zlibVersion"), nullptr);

  Z->SetSymbolError(SymbolErrorWarning);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Z->Symbol("tavrelNoSuchSymbol"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(Text), std::string::npos);

  Z->SetSymbolError(static_cast<TDynLibSymbolErrorMode>(7));
  try {
    Z->Symbol("tavrelNoSuchSymbol");
    FAIL();
  } catch (const EInternalError& E) {
    EXPECT_NE(E.Message().find("SymbolError=?"), std::string::npos);
  }
}

TEST(DynLib, DisabledAndInvalidHandle) {
  DynamicLibrariesDisabled = true;
  EXPECT_EQ(TDynLib::Load("libz.so.1", false), nullptr);
  EXPECT_THROW(TDynLib::Load("libz.so.1", true), EDynLibError);
  DynamicLibrariesDisabled = false;
  EXPECT_NE(TDynLib::Load("libz.so.1", false), nullptr);
  try {
    TDynLib Bad("libz.so.1", nullptr);
    FAIL();
  } catch (const ECheckFailed& E) {
    EXPECT_EQ(E.Message(), "TDynLib can not be created with invalid DynLibHandle");
  }
}
