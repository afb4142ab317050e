#include "ui/fontdata/TavrelInternalFreeType.h"

#include <gtest/gtest.h>

#include "base/TavrelDynLib.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "files/TavrelUriUtils.h"
#include "ui/fontdata/FontDataTestUtils.h"

using namespace tavrel;
using namespace tavrel::testing;

namespace {

// A fresh manager for each test; FreeType's state does not leak between tests.
class FreeType : public ::testing::Test {
 protected:
  void SetUp() override {
    FinalizeFreeType();
    if (!FreeTypeLibraryAvailable()) GTEST_SKIP() << "libfreetype.so.6 cannot be loaded";
    InitFontManager();
    M = FontManager();
  }
  void TearDown() override { FinalizeFreeType(); }
  TFontManager* M = nullptr;
};

// A BDF face with one fixed size of 16 pixels (ascent + descent 16, average width 16) and the
// glyph "A" (8 x 4, three rows set).
std::string FixedSizeBdf() {
  return "STARTFONT 2.1\n"
         "FONT -Test-Fixed-Medium-R-Normal--16-160-75-75-C-160-ISO10646-1\n"
         "SIZE 16 75 75\n"
         "FONTBOUNDINGBOX 8 16 0 -4\n"
         "STARTPROPERTIES 6\n"
         "FAMILY_NAME \"Fixed\"\n"
         "WEIGHT_NAME \"Medium\"\n"
         "PIXEL_SIZE 16\n"
         "AVERAGE_WIDTH 160\n"
         "FONT_ASCENT 12\n"
         "FONT_DESCENT 4\n"
         "ENDPROPERTIES\n"
         "CHARS 1\n"
         "STARTCHAR A\n"
         "ENCODING 65\n"
         "SWIDTH 500 0\n"
         "DWIDTH 8 0\n"
         "BBX 8 4 0 0\n"
         "BITMAP\n"
         "FF\n"
         "81\n"
         "00\n"
         "FF\n"
         "ENDCHAR\n"
         "ENDFONT\n";
}

}  // namespace

TEST_F(FreeType, RequestFontOpensEachFileOnce) {
  TAVREL_REQUIRE_DEJAVU();
  EXPECT_EQ(M->RequestFont(""), -1);
  EXPECT_EQ(M->FontsCount(), 0);
  const std::string Sans = DejaVuFile("DejaVuSans.ttf");
  const int32_t A = M->RequestFont(Sans);
  EXPECT_EQ(A, 0);
  EXPECT_EQ(M->RequestFont(Sans), A);
  EXPECT_EQ(M->RequestFont(FilenameToFileUrl(Sans)), 1);  // another URL: another face
  EXPECT_EQ(M->FontsCount(), 2);
  // File names are case-sensitive on Linux: the same name in other case is another file (here
  // none). On Windows it is the same file under another URL: another face.
  TTempDir D;
  WriteFile(D / "Face.ttf", ReadFile(Sans));
  const int32_t Lower = M->RequestFont(D / "Face.ttf");
  if (platform::FileNamesIgnoreCase)
    EXPECT_EQ(M->RequestFont(D / "FACE.TTF"), Lower + 1);
  else
    EXPECT_THROW(M->RequestFont(D / "FACE.TTF"), EDownloadError);
  EXPECT_EQ(M->RequestFont(D / "Face.ttf"), Lower);
  const int32_t Kept = platform::FileNamesIgnoreCase ? 4 : 3;
  EXPECT_EQ(M->FontsCount(), Kept);
  // The file has one face: face 1 does not open and is not kept.
  EXPECT_EQ(Message([&] { M->RequestFont(Sans, 1); }), "Error 6 while loading font 1 from file " + Sans);
  EXPECT_EQ(M->FontsCount(), Kept);
  EXPECT_EQ(M->GetFont(Kept), nullptr);
  EXPECT_EQ(M->GetFont(-1), nullptr);
  ASSERT_NE(M->GetFont(0), nullptr);
  EXPECT_EQ(M->GetFont(0)->FileUrl(), Sans);
  const TFontFaceNames N = M->FaceNames(0);
  EXPECT_EQ(N.FamilyName, "DejaVu Sans");
  EXPECT_EQ(N.StyleName, "Book");
  EXPECT_EQ(N.StyleFlags, 0);
  EXPECT_EQ(M->FaceNames(M->RequestFont(DejaVuFile("DejaVuSerif-Bold.ttf"))).StyleFlags, 2);
}

TEST_F(FreeType, BadFiles) {
  TTempDir D;
  WriteFile(D / "not-a-font.ttf", "This is a text file, not a font.\n");
  const std::string E = Message([&] { M->RequestFont(D / "not-a-font.ttf"); });
  EXPECT_EQ(E.rfind("Error ", 0), 0u) << E;
  EXPECT_NE(E.find(" while loading font 0 from file " + (D / "not-a-font.ttf")), std::string::npos) << E;
  EXPECT_THROW(M->RequestFont(D / "not-a-font.ttf"), FreeTypeException);
  EXPECT_THROW(M->RequestFont(D / "missing.ttf"), EDownloadError);
  WriteFile(D / "empty.ttf", "");
  EXPECT_THROW(M->RequestFont(D / "empty.ttf"), FreeTypeException);
  EXPECT_EQ(M->FontsCount(), 0);
}

TEST_F(FreeType, RendersGrayAndMonoBitmaps) {
  TAVREL_REQUIRE_DEJAVU();
  const int32_t F = M->RequestFont(DejaVuFile("DejaVuSans.ttf"));
  EXPECT_EQ(M->RenderGrayBitmaps(F, "", 20)->Count(), 0);
  auto G = M->RenderGrayBitmaps(F, "Hy", 20);
  ASSERT_EQ(G->Count(), 2);
  const TGlyphBitmap& H = G->Bitmaps(0);
  EXPECT_GT(H.Width, 8);
  EXPECT_EQ(H.Height, 15);  // cap height at 20 pixels
  EXPECT_EQ(H.Y, -H.Height);  // sits on the baseline: its top is H.Height above the pen
  EXPECT_GE(H.Pitch, H.Width);
  EXPECT_EQ(H.Data.size(), size_t(H.Pitch) * H.Height);
  EXPECT_EQ(H.AdvanceX >> 10, 15);
  EXPECT_EQ(H.AdvanceY, 0);
  EXPECT_GT(G->Bitmaps(1).Height + G->Bitmaps(1).Y, 0);  // the descender of y reaches below the baseline
  // The vertical stems of H are fully covered.
  EXPECT_EQ(H.Data[size_t(H.Height / 2) * H.Pitch + 1], 255);

  auto Mono = M->RenderMonoBitmaps(F, "H", 20);
  ASSERT_EQ(Mono->Count(), 1);
  const TGlyphBitmap& MH = Mono->Bitmaps(0);
  EXPECT_GT(MH.Width, 8);
  EXPECT_EQ(MH.Height, H.Height);
  EXPECT_GE(MH.Pitch, (MH.Width + 7) / 8);
  EXPECT_EQ(MH.Data.size(), size_t(MH.Pitch) * MH.Height);
  EXPECT_TRUE(MH.Data[size_t(MH.Height / 2) * MH.Pitch] & 0x80);  // the left stem

  // A code point the face lacks renders its glyph 0 (the missing-character box).
  auto Missing = M->RenderGrayBitmaps(F, "\xE4\xB8\x80", 20);  // U+4E00
  ASSERT_EQ(Missing->Count(), 1);
  EXPECT_GT(Missing->Bitmaps(0).Width, 0);
  EXPECT_GT(Missing->Bitmaps(0).AdvanceX, 0);
}

TEST_F(FreeType, SizesAreKeptPerFace) {
  TAVREL_REQUIRE_DEJAVU();
  const int32_t F = M->RequestFont(DejaVuFile("DejaVuSans.ttf"));
  const int32_t H20 = M->RenderGrayBitmaps(F, "H", 20)->Bitmaps(0).Height;
  const int32_t H30 = M->RenderGrayBitmaps(F, "H", 30)->Bitmaps(0).Height;
  EXPECT_GT(H30, H20);
  // Back at 20: a code point not loaded before renders at 20 pixels.
  EXPECT_EQ(M->RenderGrayBitmaps(F, "E", 20)->Bitmaps(0).Height, H20);
  EXPECT_EQ(M->RenderGrayBitmaps(F, "E", 30)->Bitmaps(0).Height, H30);
  EXPECT_EQ(M->GetFont(F)->SizesCount(), 2);
  // Switching faces keeps each face at its own size.
  const int32_t S = M->RequestFont(DejaVuFile("DejaVuSerif.ttf"));
  const int32_t Serif30 = M->RenderGrayBitmaps(S, "H", 30)->Bitmaps(0).Height;
  EXPECT_EQ(M->RenderGrayBitmaps(F, "T", 20)->Bitmaps(0).Height, H20);
  EXPECT_EQ(M->RenderGrayBitmaps(S, "T", 30)->Bitmaps(0).Height, Serif30);
}

TEST_F(FreeType, FixedSizeFace) {
  TTempDir D;
  WriteFile(D / "fixed.bdf", FixedSizeBdf());
  const int32_t F = M->RequestFont(D / "fixed.bdf");
  auto B = M->RenderGrayBitmaps(F, "A", 16);
  ASSERT_EQ(B->Count(), 1);
  EXPECT_EQ(B->Bitmaps(0).Width, 8);
  EXPECT_EQ(B->Bitmaps(0).Height, 4);
  EXPECT_EQ(B->Bitmaps(0).AdvanceX >> 10, 8);
  EXPECT_EQ(Message([&] { M->RenderGrayBitmaps(F, "A", 20); }), "Size 20 not available for Regular Fixed");
  // The failed size changed nothing.
  EXPECT_EQ(M->GetFont(F)->SizesCount(), 1);
  EXPECT_EQ(M->RenderGrayBitmaps(F, "A", 16)->Bitmaps(0).Height, 4);
}

TEST(FreeTypeBitmaps, NegativePitchArrivesTopRowFirst) {
  const uint8_t Up[] = {1, 2, 3, 4, 5, 6};  // bottom row (1 2) first in memory
  std::vector<uint8_t> Data;
  EXPECT_EQ(CopyBitmapRowsTopFirst(Up, -2, 3, Data), 2);
  EXPECT_EQ(Data, (std::vector<uint8_t>{5, 6, 3, 4, 1, 2}));
  EXPECT_EQ(CopyBitmapRowsTopFirst(Up, 2, 3, Data), 2);
  EXPECT_EQ(Data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(CopyBitmapRowsTopFirst(nullptr, 0, 0, Data), 0);
  EXPECT_TRUE(Data.empty());
}

TEST(FreeTypeLibrary, MissingLibrary) {
  FinalizeFreeType();
  DynamicLibrariesDisabled = true;
  struct TRestore {
    ~TRestore() {
      DynamicLibrariesDisabled = false;
      FinalizeFreeType();
    }
  } Restore;
  EXPECT_FALSE(FreeTypeLibraryAvailable());
  for (int I = 0; I < 2; ++I) {
    EXPECT_EQ(Message([] { InitFontManager(); }), "Cannot load FreeType library, loading font files not possible");
    EXPECT_THROW(InitFontManager(), EFreeTypeLibraryNotFound);
    EXPECT_EQ(FontManager(), nullptr);
  }
  DynamicLibrariesDisabled = false;
  EXPECT_NO_THROW(InitFontManager());
  EXPECT_NE(FontManager(), nullptr);
}

TEST(FreeTypeLibrary, CheckFormatsErrors) {
  EXPECT_NO_THROW(FreeTypeCheck(0, "doing nothing"));
  EXPECT_EQ(Message([] { FreeTypeCheck(36, "setting char size 20"); }), "Error 36 while setting char size 20");
}
