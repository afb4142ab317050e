// The libpng binding: the entry points it requires, the major version it takes, and the notes
// when libpng or zlib cannot be loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ImagesTestUtils.h"
#include "base/LogTestUtils.h"
#include "base/PlatformTestUtils.h"
#include "base/ProcessTestUtils.h"
#include "base/TavrelDynLib.h"
#include "base/TavrelLibraryNames.h"
#include "base/TavrelStreams.h"
#include "files/TavrelInternalZLib.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "images/formats/TavrelImagePng.h"

using namespace tavrel;
using imagestest::DataDir;

namespace {

const std::string PngLibraryAdvice =
    "\r\n  Make sure you have copied the required DLL files alongside the EXE file, with the correct CPU architecture "
    "(32-bit vs 64-bit).\r\n  We advise to build your applications using Tavrel Game Engine editor or (command-line) "
    "build tool, that will automatically place the required DLL files.";

}  // namespace

TEST(PngLibrary, OnlyMajorVersionOne) {
  const struct {
    uint32_t Version;
    const char* Refused;  // the version in the warning; null when taken
  } Cases[] = {{10639, nullptr}, {10000, nullptr}, {19999, nullptr},
               {20000, "2.0.0"}, {9999, "0.99.99"},  {31203, "3.12.3"}};
  for (const auto& C : Cases) {
    tavrel::testing::TLogLines Log;
    EXPECT_EQ(LibPngVersionSupported(C.Version), C.Refused == nullptr) << C.Version;
    const std::vector<std::string> Lines = Log.LinesContaining("incompatible version");
    if (C.Refused) {
      ASSERT_EQ(Lines.size(), 1u) << C.Version;
      EXPECT_EQ(Lines[0], std::string("LibPng dynamic library exists, but has incompatible version: ") + C.Refused);
    } else {
      EXPECT_TRUE(Lines.empty()) << C.Version;
    }
  }
}

// A library without one of the entry points (here zlib, which has none of them) fails the binding
// with EDynLibError, and PNG reading and writing raise it rather than falling back.
TEST(PngLibrary, MissingEntryPointFailsTheBinding) {
  if (!LibPngAvailable()) GTEST_SKIP() << "libpng not loadable";
  struct TRebind {
    ~TRebind() { BindLibPng(PngLibraryNames); }
  } Rebind;
  const std::string Missing = std::string("Symbol \"png_access_version_number\" not found in library \"") +
                              tavrel::testing::TestLibraryName + "\"";
  try {
    BindLibPng({tavrel::testing::TestLibraryName});
    ADD_FAILURE() << "no exception";
  } catch (const EDynLibError& E) {
    EXPECT_EQ(E.Message(), Missing);
  }
  EXPECT_FALSE(LibPngAvailable());
  EXPECT_TRUE(LibPngVersion().empty());
  try {
    LoadImage(DataDir + "rgb-bkgd.png");
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& E) {
    EXPECT_NE(std::string(E.what()).find(Missing), std::string::npos) << E.what();
  }
  TMemoryStream Out;
  auto Image = std::make_unique<TRGBImage>(2, 2);
  EXPECT_THROW(SavePng(*Image, Out), EDynLibError);
  // Bound again, it reads.
  BindLibPng(PngLibraryNames);
  ASSERT_TRUE(LibPngAvailable());
  EXPECT_EQ(LoadImage(DataDir + "rgb-bkgd.png")->Width(), 3u);
  EXPECT_FALSE(LibPngVersion().empty());
}

// Once per process, without zlib and libpng: the zlib note, then the libpng one (in a child
// process whose zlib could not load).
TEST(PngLibrary, NotesWhenTheLibrariesAreMissing) {
  if (std::getenv("TAVREL_PNG_NOTES_CHILD")) {
    DynamicLibrariesDisabled = true;
    const bool ZLibLoaded = ZLib() != nullptr;
    DynamicLibrariesDisabled = false;
    ASSERT_FALSE(ZLibLoaded) << "zlib was loaded before the test";
    SetLibPngEnabled(false);
    tavrel::testing::TLogLines Log;
    LoadImage(DataDir + "rgb-bkgd.png");
    LoadImage(DataDir + "palette.png");
    const std::vector<std::string> Notes = Log.LinesContaining("Initializing dynamic");
    ASSERT_EQ(Notes.size(), 2u);
    EXPECT_EQ(Notes[0],
              "Initializing dynamic Zlib library failed.\r\n  Note that it may also cause failures to initialize "
              "libraries that require Zlib, like LibPng." +
                  PngLibraryAdvice);
    EXPECT_EQ(Notes[1], "Initializing dynamic LibPng library failed.\r\n  Loading PNG will use a slower approach." +
                            PngLibraryAdvice);
    return;
  }
  EXPECT_EQ(tavrel::testing::RunSelf("PngLibrary.NotesWhenTheLibrariesAreMissing", {{"TAVREL_PNG_NOTES_CHILD", "1"}}),
            0);
}
