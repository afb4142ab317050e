// The raster readers of the format table on crafted files: every BMP, TGA, RGBE, PSD, PCX, PNM,
// GIF and JPEG layout they read, their refusals of cut and hostile files, and a loop of cuts and
// byte flips of every fixture.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "base/TavrelStreams.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"

using namespace tavrel;
using tavrel::testing::ReadFile;
using tavrel::testing::WriteFile;
using tavrel::testing::TTempDir;

namespace {

// Appends the low 16 bits of V, low byte first; the casts to char drop the higher bits. 20000,
// which is 0x4E20, becomes the bytes 20 4E. BMP, TGA and the 16-bit pixels use this order.
void Le16(std::string& S, uint32_t V) { S += char(V), S += char(V >> 8); }
// K goes up, so the lowest byte is written first; a negative number cast to uint32_t comes out as
// two's complement, which the top-down BMP height relies on.
void Le32(std::string& S, uint32_t V) {
  for (int K = 0; K < 4; ++K) S += char(V >> (8 * K));
}
// The PSD fields are big-endian, so the high byte goes first: 3 becomes 00 03.
void Be16(std::string& S, uint32_t V) { S += char(V >> 8), S += char(V); }
void Be32(std::string& S, uint32_t V) {
  for (int K = 3; K >= 0; --K) S += char(V >> (8 * K));
}

std::unique_ptr<TTavrelImage> LoadFrom(const std::string& Bytes, const std::string& Mime,
                                       const TImageClasses& Allowed = {}) {
  // Loads from memory with the format given by Mime, so no file name takes part. An empty Allowed,
  // the default, is passed on as it is.
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  // The load starts at the stream's position, so it has to go back to the first byte after
  // writing.
  M.SetPosition(0);
  return LoadImage(M, Mime, Allowed);
}

// Loading the file through its URL fails with the URL prefix and Needle in the message.
void ExpectUrlError(const std::string& Name, const std::string& Bytes, const std::string& Needle) {
  // The bytes go through a real file because the prefix checked below belongs to loading by URL.
  // No MIME type is passed here, so Name must carry an extension that fits the format under test.
  TTempDir T;
  WriteFile(T / Name, Bytes);
  try {
    LoadImage(T / Name);
    // Records a failure without leaving the function, so the other files of the calling test are
    // still tried.
    ADD_FAILURE() << Name << " loaded";
  } catch (const Exception& E) {
    const std::string M = E.what();
    // rfind with position 0 can match only at the start, so this requires the message to begin
    // with the prefix; Needle may stand anywhere in it.
    EXPECT_EQ(M.rfind("Error loading image from URL \"", 0), 0u) << Name << ": " << M;
    EXPECT_NE(M.find(Needle), std::string::npos) << Name << ": " << M;
  }
}

// RGBA of pixel (X, Y) counted from the top row, for the byte classes.
TVector4Byte TopPixel(const TTavrelImage& I, uint32_t X, uint32_t Y) {
  // PixelPtr counts rows from the bottom, so the row is turned round: in a picture of height 3, Y
  // = 0 reads row 2.
  const uint8_t* P = I.PixelPtr(X, I.Height() - 1 - Y);
  // The pixel size stands for the class: 1 is gray, 2 gray with alpha, 3 RGB, and the rest is read
  // as RGBA bytes. A float image must not be passed, as its raw float bytes would be taken for
  // channels; ExpectHdr compares those.
  switch (I.PixelSize()) {
    case 1: return {P[0], P[0], P[0], 255};
    case 2: return {P[0], P[0], P[0], P[1]};
    case 3: return {P[0], P[1], P[2], 255};
    default: return {P[0], P[1], P[2], P[3]};
  }
}

// Colours are compared as text, so a failed check prints all four channels as numbers.
std::string Show(const TVector4Byte& C) {
  return "(" + std::to_string(C.X) + "," + std::to_string(C.Y) + "," + std::to_string(C.Z) + "," +
         std::to_string(C.W) + ")";
}

// The test picture: 5 x 3 indices (top row first) into six colours that every bit depth holds.
const int Picture[3][5] = {{1, 2, 3, 4, 0}, {0, 5, 1, 2, 3}, {4, 4, 0, 1, 5}};
// Each channel is 0 or 255, so the colours survive any channel width without rounding: 31 of 31
// and 63 of 63 both widen to 255. Comparisons can therefore be exact.
const TVector4Byte Colors[6] = {{0, 0, 0, 255},     {255, 0, 0, 255},     {0, 255, 0, 255},
                                {0, 0, 255, 255},   {255, 255, 255, 255}, {255, 255, 0, 255}};

// Modulo folds the indices for formats that hold fewer colours: with 2, index 4 is expected as
// colour 0 and index 5 as colour 1. It has to match the folding in MakeBmp.
void ExpectPicture(const TTavrelImage& I, const std::string& What, int Modulo = 6, bool CheckAlpha = true) {
  // A wrong size ends only this helper, before pixels outside the image are read; the calling test
  // goes on.
  ASSERT_EQ(I.Width(), 5u) << What;
  ASSERT_EQ(I.Height(), 3u) << What;
  for (uint32_t Y = 0; Y < 3; ++Y)
    for (uint32_t X = 0; X < 5; ++X) {
      TVector4Byte E = Colors[Picture[Y][X] % Modulo], G = TopPixel(I, X, Y);
      if (!CheckAlpha) G.W = E.W;
      EXPECT_EQ(Show(G), Show(E)) << What << " at " << X << "," << Y;
    }
}

// ---------------------------------------------------------------------------------------------
// BMP

struct TBmpCase {
  const char* Name;
  // The cases fill these fields by position, so a new field belongs at the end. HeaderSize is also
  // written into the file, where it tells the reader which header layout follows. Compression
  // holds the BMP values: 0 plain, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha.
  uint32_t HeaderSize = 40, Bpp = 8, Compression = 0;
  // Stores the rows from the top and writes the height as -3.
  bool TopDown = false;
  uint32_t R = 0, G = 0, B = 0, A = 0;  // masks for 16 and 32 bits
  bool MasksAfterHeader = false;        // BI_BITFIELDS after a 40-byte header
  uint32_t TableBeside = 0;             // a colour table of this many entries beside 16 to 32 bits
  bool JunkFourthByte = false;          // 32-bit BI_RGB with a non-zero unused byte
  bool ThreeByteTable = false;          // colour entries of three bytes after a long header
};

// Puts an 8-bit colour into a pixel laid out by four channel masks; the inverse of what the reader
// does with the same masks.
uint32_t Pack(const TVector4Byte& C, uint32_t R, uint32_t G, uint32_t B, uint32_t A) {
  auto Channel = [](uint8_t V, uint32_t Mask) -> uint32_t {
    // An absent channel adds no bits. The return also keeps a zero mask away from __builtin_ctz,
    // whose result is undefined for 0.
    if (!Mask) return 0;
    const uint32_t Shift = uint32_t(__builtin_ctz(Mask)), Max = Mask >> Shift;
    // Scales 0..255 to 0..Max with rounding; the product is 64 bits wide because a mask may span
    // many bits. For mask 0x7E0 the shift is 5 and Max is 63, so 255 gives 16192 / 255 = 63,
    // stored as 0x7E0.
    return (uint32_t((uint64_t(V) * Max + 127) / 255) << Shift) & Mask;
  };
  return Channel(C.X, R) | Channel(C.Y, G) | Channel(C.Z, B) | Channel(C.W, A);
}

// Encodes one row of five pixels without its end-of-line mark, which MakeBmp adds. Absolute
// chooses the literal form, otherwise the row becomes pairs of count and value: 4 4 0 1 5 in 8
// bits is 02 04, 01 00, 01 01, 01 05.
std::string RleRow(const int* Row, bool Four, bool Absolute) {
  std::string S;
  if (Absolute) {
    // All five pixels as one absolute run, padded to 16 bits.
    S += char(0), S += char(5);
    std::string Body;
    if (Four) {
      // Two pixels share a byte, the left one in the high half. The fifth pixel has no partner and
      // gets a zero: 0 5 1 2 3 becomes 05 12 30.
      for (int X = 0; X < 5; X += 2) Body += char(Row[X] << 4 | (X + 1 < 5 ? Row[X + 1] : 0));
    } else {
      for (int X = 0; X < 5; ++X) Body += char(Row[X]);
    }
    // An absolute run must end on a 16-bit boundary: the 3 bytes of RLE4 grow to 4 and the 5 bytes
    // of RLE8 to 6. The count before them still says five pixels.
    if (Body.size() % 2) Body += char(0);
    return S + Body;
  }
  for (int X = 0; X < 5;) {
    int N = 1;
    while (X + N < 5 && Row[X + N] == Row[X]) ++N;
    // In RLE4 the two halves of the value byte alternate over the run, so a run of one colour
    // needs the index in both: index 4 is written as 0x44.
    S += char(N), S += char(Four ? Row[X] << 4 | Row[X] : Row[X]);
    X += N;
  }
  return S;
}

// Builds a whole BMP of the test picture. The colour table, masks and pixel data come first,
// because the headers hold the data size and an offset that depends on the lengths of the other
// parts.
std::string MakeBmp(const TBmpCase& C) {
  // Core means colour entries of three bytes without the unused fourth. The 12-byte header implies
  // it, and ThreeByteTable asks for it after a longer one.
  const bool Core = C.HeaderSize == 12 || C.ThreeByteTable;
  const bool Rle = C.Compression == 1 || C.Compression == 2;
  std::string Table;
  // Palette pictures get the full table, 256 entries at 8 bits, while the header's colour count
  // stays 0, which stands for just that. Deeper pictures get a table only when TableBeside asks
  // for one, and the reader has to skip it.
  const uint32_t Entries = C.Bpp <= 8 ? (1u << C.Bpp) : C.TableBeside;
  for (uint32_t K = 0; K < Entries; ++K) {
    // Entries past the six colours are a dark gray that the picture never uses, so a wrong index
    // shows up in the comparison.
    const TVector4Byte Col = K < 6 ? Colors[K] : TVector4Byte{9, 9, 9, 255};
    // BMP stores blue first, then green and red.
    Table += char(Col.Z), Table += char(Col.Y), Table += char(Col.X);
    if (!Core) Table += char(0);
  }
  std::string Masks;
  if (C.MasksAfterHeader) {
    // With a 40-byte header the masks lie between header and colour table, so they are counted in
    // the data offset. Compression 6 adds the alpha mask as a fourth.
    Le32(Masks, C.R), Le32(Masks, C.G), Le32(Masks, C.B);
    if (C.Compression == 6) Le32(Masks, C.A);
  }
  std::string Bits;
  const int Modulo = C.Bpp == 1 ? 2 : 6;
  for (int FileRow = 0; FileRow < 3; ++FileRow) {
    // BMP rows normally run from the bottom, so file row 0 is picture row 2 unless the case is
    // top-down.
    const int Y = C.TopDown ? FileRow : 2 - FileRow;
    if (Rle) {
      // Only the middle file row uses the absolute form, so a single picture takes the reader
      // through both forms and the change between them.
      Bits += RleRow(Picture[Y], C.Compression == 2, FileRow == 1);
      // The pair 00 00 ends a line. The length is passed because the literal consists of zero
      // bytes, at which a plain string conversion would stop.
      Bits += std::string("\0\0", 2);
      continue;
    }
    std::string Row;
    if (C.Bpp <= 8) {
      // Collects indices from the high bits down. The depths used, 1, 4 and 8, divide 8, so a
      // pixel never straddles two bytes and N reaches exactly 8.
      uint32_t Acc = 0, N = 0;
      for (int X = 0; X < 5; ++X) {
        Acc = Acc << C.Bpp | uint32_t(Picture[Y][X] % Modulo);
        N += C.Bpp;
        if (N == 8) Row += char(Acc), Acc = 0, N = 0;
      }
      // Moves the leftover pixels of the last byte up to its high bits. The top row at 1 bit is 1
      // 0 1 0 0, which shifted by 3 is 0xA0.
      if (N) Row += char(Acc << (8 - N));
    } else {
      for (int X = 0; X < 5; ++X) {
        const TVector4Byte Col = Colors[Picture[Y][X]];
        if (C.Bpp == 24) {
          Row += char(Col.Z), Row += char(Col.Y), Row += char(Col.X);
        } else {
          const bool Default = C.Compression == 0;
          // Without bit fields the layout is fixed: 5-5-5 for 16 bits, and 8-8-8 with an unused
          // top byte for 32. JunkFourthByte fills that byte with 0x5A, which the reader must not
          // take for alpha.
          const uint32_t V = Default ? (C.Bpp == 16 ? Pack(Col, 0x7C00, 0x3E0, 0x1F, 0)
                                                    : Pack(Col, 0xFF0000, 0xFF00, 0xFF, 0) |
                                                          (C.JunkFourthByte ? 0x5A000000u : 0))
                                     : Pack(Col, C.R, C.G, C.B, C.A);
          if (C.Bpp == 16) Le16(Row, V);
          else Le32(Row, V);
        }
      }
    }
    while (Row.size() % 4) Row += char(0);
    // Row is padded to a multiple of four by now: 15 bytes of 24-bit pixels take 16, and 10 bytes
    // of 16-bit pixels take 12. Tests that find the pixel data from the end of the file count on
    // these lengths.
    Bits += Row;
  }
  // The pair 00 01 ends the whole run-length picture, after the end of its last line.
  if (Rle) Bits += std::string("\0\1", 2);
  std::string Info;
  Le32(Info, C.HeaderSize);
  if (C.HeaderSize == 12) {
    // The 12-byte header has 16-bit width and height and stops after the bit depth, so it can
    // state neither a compression nor a colour count.
    Le16(Info, 5), Le16(Info, 3), Le16(Info, 1), Le16(Info, C.Bpp);
  } else {
    Le32(Info, 5), Le32(Info, C.TopDown ? uint32_t(-3) : 3u), Le16(Info, 1), Le16(Info, C.Bpp);
    Le32(Info, C.Compression), Le32(Info, uint32_t(Bits.size())), Le32(Info, 2835), Le32(Info, 2835);
    // The colour count, which tells the reader how long a table beside 16 to 32 bits is, then the
    // count of important colours.
    Le32(Info, C.TableBeside), Le32(Info, 0);
    // Headers of 52 bytes and more hold the masks themselves. The 64-byte OS/2 header is left out
    // because its bytes at this place have another meaning.
    if (C.HeaderSize >= 52 && C.HeaderSize != 64) Le32(Info, C.R), Le32(Info, C.G), Le32(Info, C.B);
    if (C.HeaderSize >= 56 && C.HeaderSize != 64) Le32(Info, C.A);
    // Works both ways: it pads the 64, 108 and 124-byte headers with zeros and cuts the short OS/2
    // ones. A 16-byte header keeps the fields up to the bit depth, a 24-byte one also compression
    // and data size.
    Info.resize(C.HeaderSize, '\0');
  }
  std::string File = "BM";
  // Where the pixels start: 14 + 40 + 1024 = 1078 for an 8-bit picture with a 40-byte header, and
  // 14 + 40 + 12 = 66 for 16 bits with three masks behind the header.
  const uint32_t Offset = uint32_t(14 + Info.size() + Masks.size() + Table.size());
  Le32(File, Offset + uint32_t(Bits.size())), Le32(File, 0), Le32(File, Offset);
  return File + Info + Masks + Table + Bits;
}

}  // namespace

TEST(BmpReader, Layouts) {
  const TBmpCase Cases[] = {
      {"pal1", 40, 1},
      {"pal4", 40, 4},
      {"pal8", 40, 8},
      {"pal8 top-down", 40, 8, 0, true},
      {"rle8", 40, 8, 1},
      {"rle4", 40, 4, 2},
      {"os2 1.x pal8", 12, 8},
      {"os2 1.x pal4", 12, 4},
      {"os2 2.x pal8", 64, 8},
      {"os2 2.x short header", 16, 8},
      {"os2 2.x header without colour count", 24, 8},
      {"os2 2.x header cut in its own fields", 46, 8},
      {"os2 2.x pal8, three-byte entries", 64, 8, 0, false, 0, 0, 0, 0, false, 0, false, true},
      {"os2 2.x pal4, three-byte entries", 64, 4, 0, false, 0, 0, 0, 0, false, 0, false, true},
      {"v4 pal8", 108, 8},
      {"v5 pal8", 124, 8},
      {"rgb16 555", 40, 16},
      {"rgb16 565", 40, 16, 3, false, 0xF800, 0x7E0, 0x1F, 0, true},
      {"rgb16 565 v3 header", 56, 16, 3, false, 0xF800, 0x7E0, 0x1F, 0},
      {"rgb16 with table", 40, 16, 0, false, 0, 0, 0, 0, false, 6},
      {"rgb24", 40, 24},
      {"rgb24 top-down", 40, 24, 0, true},
      {"rgb24 with table", 40, 24, 0, false, 0, 0, 0, 0, false, 6},
      {"rgb32", 40, 32},
      {"rgb32 fake alpha", 40, 32, 0, false, 0, 0, 0, 0, false, 0, true},
      {"rgb32 11-11-10", 40, 32, 3, false, 0xFFE00000u, 0x1FFC00, 0x3FF, 0, true},
      {"rgb32 bit fields in v4", 108, 32, 3, false, 0xFF, 0xFF00, 0xFF0000, 0},
  };
  for (const TBmpCase& C : Cases) {
    auto I = LoadFrom(MakeBmp(C), "image/bmp");
    // None of these cases has an alpha mask, so each must come out as plain RGB, including the
    // 32-bit one whose fourth byte is not zero.
    EXPECT_TRUE(I->ClassType() == TRGBImage::StaticClass()) << C.Name << " " << I->ClassName();
    ExpectPicture(*I, C.Name, C.Bpp == 1 ? 2 : 6);
  }
}

TEST(BmpReader, AlphaChannels) {
  // 32 bits with an alpha mask, in a V4 header and as BI_ALPHABITFIELDS after a 40-byte one.
  for (const TBmpCase& C : {TBmpCase{"rgba32 v4", 108, 32, 3, false, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
                            TBmpCase{"rgba32 alphabitfields", 40, 32, 6, false, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u,
                                     true},
                            TBmpCase{"rgba16 4444", 108, 16, 3, false, 0xF00, 0xF0, 0xF, 0xF000}}) {
    auto I = LoadFrom(MakeBmp(C), "image/bmp");
    EXPECT_TRUE(I->ClassType() == TRGBAlphaImage::StaticClass()) << C.Name;
    ExpectPicture(*I, C.Name);
  }
  // Half-transparent pixels keep their alpha.
  std::string File = MakeBmp({"rgba32", 108, 32, 3, false, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u});
  // The pixel data end the file: three rows of five 4-byte pixels, so 20 bytes a row without
  // padding.
  const size_t Bits = File.size() - 3 * 20;
  File[Bits + 3] = char(0x80);  // bottom-left pixel
  auto I = LoadFrom(File, "image/bmp");
  // The first stored pixel is the bottom-left one, index 4, which is white. The alpha mask covers
  // the top byte, the fourth in little-endian order, so only the alpha has changed.
  EXPECT_EQ(Show(TopPixel(*I, 0, 2)), Show({255, 255, 255, 0x80}));
}

TEST(BmpReader, ChannelScaling) {
  // Narrow channels repeat their bits: 5-bit 16 is 132, 6-bit 11 is 44, 5-bit 1 is 8; wide ones
  // round their top 16 bits: 11-bit 1024 is 128, 10-bit 1 is 0.
  std::string File = MakeBmp({"rgb16", 40, 16, 3, false, 0xF800, 0x7E0, 0x1F, 0, true});
  // Each 16-bit row takes 12 bytes, two of them padding; the first two bytes hold the bottom-left
  // pixel.
  const size_t Bits = File.size() - 3 * 12;
  // In bits, 10000 becomes 10000100 (132), 001011 becomes 00101100 (44) and 00001 becomes 00001000
  // (8): the top bits of the field fill the gap below it.
  const uint32_t V = 16u << 11 | 11u << 5 | 1u;
  File[Bits] = char(V), File[Bits + 1] = char(V >> 8);
  EXPECT_EQ(Show(TopPixel(*LoadFrom(File, "image/bmp"), 0, 2)), Show({132, 44, 8, 255}));
  File = MakeBmp({"rgb32", 40, 32, 3, false, 0xFFE00000u, 0x1FFC00, 0x3FF, 0, true});
  const size_t Bits32 = File.size() - 3 * 20;
  // The full 11-bit green, 2047, must reach 255 exactly, while the red and blue beside it test the
  // rounding.
  const uint32_t W = 1024u << 21 | 2047u << 10 | 1u;
  for (int K = 0; K < 4; ++K) File[Bits32 + K] = char(W >> (8 * K));
  EXPECT_EQ(Show(TopPixel(*LoadFrom(File, "image/bmp"), 0, 2)), Show({128, 255, 0, 255}));
}

TEST(BmpReader, RunLengthDeltaAndEarlyEnd) {
  // 4 x 3 RLE8: bottom row 1 1 then a delta of (1, 1), one pixel 2, then the end of the picture.
  std::string Bits = std::string("\2\1", 2) + std::string("\0\2\1\1", 4) + std::string("\1\2", 2) + std::string("\0\1", 2);
  TBmpCase C{"rle8", 40, 8, 1};
  std::string File = MakeBmp(C);
  // Rebuild with the hand-made stream and width 4.
  const uint32_t Offset = uint32_t(14 + 40 + 256 * 4);
  // Header and colour table are kept and only the stream is replaced, so the size fields still
  // state the length of the old one.
  std::string Out = File.substr(0, Offset) + Bits;
  // Byte 18 is the low byte of the width: 14 bytes of file header and 4 of header size come before
  // it.
  Out[18] = 4;
  auto I = LoadFrom(Out, "image/bmp");
  ASSERT_EQ(I->Width(), 4u);
  // Takes rows from the bottom, unlike TopPixel, to match the way the delta counts them. The alpha
  // is filled in because the pixels have three bytes.
  auto At = [&](uint32_t X, uint32_t YFromBottom) {
    const uint8_t* P = I->PixelPtr(X, YFromBottom);
    return Show({P[0], P[1], P[2], 255});
  };
  EXPECT_EQ(At(0, 0), Show(Colors[1]));
  EXPECT_EQ(At(1, 0), Show(Colors[1]));
  EXPECT_EQ(At(2, 0), Show(Colors[0]));
  EXPECT_EQ(At(3, 1), Show(Colors[2]));
  EXPECT_EQ(At(2, 1), Show(Colors[0]));  // left out: colour 0
  EXPECT_EQ(At(0, 2), Show(Colors[0]));
}

TEST(BmpReader, CutAndHostileFiles) {
  const std::string Pal8 = MakeBmp({"pal8", 40, 8});
  const std::string Rle = MakeBmp({"rle8", 40, 8, 1});
  const std::string Rgb24 = MakeBmp({"rgb24", 40, 24});
  // A row here is five pixels and three bytes of padding, so this cut removes only the padding of
  // the last row, and that already counts as truncated. The same holds for the single byte cut
  // from the 24-bit file.
  ExpectUrlError("cut.bmp", Pal8.substr(0, Pal8.size() - 3), "truncated");
  ExpectUrlError("cut24.bmp", Rgb24.substr(0, Rgb24.size() - 1), "truncated");
  // Removes the end of the last line and the end of the picture; the pixels themselves are still
  // complete.
  ExpectUrlError("cutrle.bmp", Rle.substr(0, Rle.size() - 4), "truncated");
  // Leaves the file header and 16 of the 40 bytes of the info header.
  ExpectUrlError("cutheader.bmp", Pal8.substr(0, 30), "truncated");
  ExpectUrlError("cutpalette.bmp", Pal8.substr(0, 14 + 40 + 100), "truncated");
  // A header of 20000 x 20000 24-bit pixels with no data behind it.
  std::string Big = Rgb24;
  // Writes 0x4E20, which is 20000, over the low halves of width and height; their high halves are
  // zero already.
  Big[18] = 0x20, Big[19] = 0x4E, Big[22] = 0x20, Big[23] = 0x4E;
  const auto Start = std::chrono::steady_clock::now();
  ExpectUrlError("big.bmp", Big, "truncated");
  // Such a picture would take 1.2 billion bytes of pixels, so the limit catches a reader that
  // works through the declared size before noticing that the data are missing.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
  std::string Planes = Pal8;
  // Bytes 26 and 27 hold the number of planes, which has to be 1.
  Planes[26] = 2;
  ExpectUrlError("planes.bmp", Planes, "planes");
  std::string TopRle = Rle;
  // Byte 22 starts the height. A negative one means rows from the top, which is not allowed
  // together with run-length data.
  for (int K = 0; K < 4; ++K) TopRle[22 + K] = char(uint32_t(-3) >> (8 * K));
  ExpectUrlError("toprle.bmp", TopRle, "top-down");
  // Run-length pictures whose stream ends at once: a small one is all colour 0, one of 20000 x
  // 20000 pixels is more than such a stream can stand for.
  const uint32_t RleOffset = uint32_t(14 + 40 + 256 * 4);
  for (const uint32_t Side : {1000u, 20000u}) {
    std::string Sparse = Rle.substr(0, RleOffset) + std::string("\0\1", 2);
    // Puts the same side into the width at 18 and the height at 22.
    for (int K = 0; K < 4; ++K) Sparse[18 + K] = Sparse[22 + K] = char(Side >> (8 * K));
    if (Side == 20000) {
      ExpectUrlError("sparse.bmp", Sparse, "run-length data of 2 bytes for a picture of 20000 x 20000");
      continue;
    }
    auto I = LoadFrom(Sparse, "image/bmp");
    ASSERT_EQ(I->Width(), Side);
    // The top right corner is the last pixel in file order and the stream never reaches it, so it
    // has to hold the fill colour.
    EXPECT_EQ(Show(TopPixel(*I, Side - 1, 0)), Show(Colors[0]));
  }
}

TEST(BmpReader, EmbeddedPng) {
  TRGBImage Source(5, 3);
  // The picture is given from the top and PixelPtr counts from the bottom, hence row 2 - Y.
  for (uint32_t Y = 0; Y < 3; ++Y)
    for (uint32_t X = 0; X < 5; ++X) {
      const TVector4Byte C = Colors[Picture[Y][X]];
      *Source.PixelPtr(X, 2 - Y) = TVector3Byte{C.X, C.Y, C.Z};
    }
  TMemoryStream Png;
  SaveImage(Source, ifPNG, Png);
  std::string Info;
  // Bit depth 0 and compression 5 announce a PNG file in place of pixel data. There is no colour
  // table, so the PNG begins at 14 + 40 = 54, the offset written below.
  Le32(Info, 40), Le32(Info, 5), Le32(Info, 3), Le16(Info, 1), Le16(Info, 0), Le32(Info, 5);
  Info.resize(40, '\0');
  std::string File = "BM";
  Le32(File, uint32_t(54 + Png.Size())), Le32(File, 0), Le32(File, 54);
  File += Info;
  File.append(reinterpret_cast<const char*>(Png.Memory()), size_t(Png.Size()));
  // The list of allowed classes must hold for the embedded picture as well, so the result is asked
  // for as RGB.
  ExpectPicture(*LoadFrom(File, "image/bmp", {&TRGBImage::StaticClass()}), "embedded PNG");
}

TEST(BmpReader, GrayWithAlphaSavedWithAlpha) {
  TTempDir T;
  TGrayscaleAlphaImage G(3, 2);
  // The largest values are 5 * 40 = 200 and 5 * 50 = 250, so neither wraps in a byte and the six
  // pixels stay distinct.
  for (uint32_t K = 0; K < 6; ++K) G.Pixels()[K] = TVector2Byte{uint8_t(K * 40), uint8_t(K * 50)};
  SaveImage(G, T / "ga.bmp");
  auto Back = LoadImage(T / "ga.bmp");
  // The casts below are valid only for this class, so a mismatch must end the test here.
  ASSERT_TRUE(Back->ClassType() == TRGBAlphaImage::StaticClass()) << Back->ClassName();
  for (uint32_t K = 0; K < 6; ++K) {
    const TVector4Byte P = static_cast<TRGBAlphaImage&>(*Back).Pixels()[K];
    EXPECT_EQ(Show(P), Show({uint8_t(K * 40), uint8_t(K * 40), uint8_t(K * 40), uint8_t(K * 50)}));
  }
  // Without alpha the file stays 24-bit.
  TRGBImage Rgb(3, 2);
  Rgb.Clear(TVector4Byte{1, 2, 3, 255});
  SaveImage(Rgb, T / "rgb.bmp");
  // Byte 28 is the low byte of the bit depth, read straight from the file so the check does not
  // depend on the reader.
  EXPECT_EQ(ReadFile(T / "rgb.bmp")[28], 24);
  EXPECT_TRUE(LoadImage(T / "rgb.bmp")->ClassType() == TRGBImage::StaticClass());
}

// ---------------------------------------------------------------------------------------------
// TGA

namespace {

struct TTgaCase {
  const char* Name;
  // Type is 1 for colour-mapped, 2 for true colour and 3 for gray, plus 8 when run-length coded.
  // In Descriptor the low four bits count the alpha bits, 0x10 means columns from the right and
  // 0x20 rows from the top.
  uint32_t Type, Bits, Descriptor;
  // Bits per colour map entry; only the mapped types use it, and Bits is then the size of an
  // index.
  uint32_t MapBits = 0;
};

// Writes one pixel or colour map entry. At 8 bits the colour is ignored and Index is written, so
// gray pixels have to be made by the caller.
std::string TgaPixel(const TVector4Byte& C, uint32_t Bits, int Index) {
  std::string S;
  switch (Bits) {
    case 8: S += char(Index); break;
    case 15:
    case 16:
      // Keeps the top five bits of each channel and puts alpha into bit 15: opaque red is 0xFC00,
      // stored as 00 FC. At 15 bits the top bit is set as well, and the reader must ignore it.
      Le16(S, uint32_t(C.X >> 3) << 10 | uint32_t(C.Y >> 3) << 5 | uint32_t(C.Z >> 3) | (C.W >= 128 ? 0x8000 : 0));
      break;
    case 24: S += char(C.Z), S += char(C.Y), S += char(C.X); break;
    default: S += char(C.Z), S += char(C.Y), S += char(C.X), S += char(C.W); break;
  }
  return S;
}

// Alpha of the test picture for formats with alpha: pixel (1, 0) is transparent.
TVector4Byte TgaColor(uint32_t X, uint32_t Y) {
  TVector4Byte C = Colors[Picture[Y][X]];
  if (X == 1 && Y == 0) C.W = 0;
  return C;
}

// Builds a whole TGA of the test picture: header, image ID, colour map if there is one, then the
// pixels, gathered in file order so that packets can be cut from one flat list.
std::string MakeTga(const TTgaCase& C) {
  const bool Rle = C.Type >= 9;
  const uint32_t Kind = Rle ? C.Type - 8 : C.Type;
  std::string S;
  S += char(3);  // image ID length
  S += char(Kind == 1 ? 1 : 0);
  S += char(C.Type);
  // The map starts at entry 0 and has six entries, so the indices of the picture can be stored
  // unchanged. Without a map all three fields are 0.
  Le16(S, 0), Le16(S, Kind == 1 ? 6 : 0), S += char(Kind == 1 ? C.MapBits : 0);
  Le16(S, 0), Le16(S, 0), Le16(S, 5), Le16(S, 3);
  S += char(C.Bits), S += char(C.Descriptor);
  // The three bytes of image ID announced in the first header byte. A reader that does not skip
  // them takes every later byte from the wrong place.
  S += "abc";
  if (Kind == 1)
    for (int K = 0; K < 6; ++K) S += TgaPixel(Colors[K], C.MapBits, K);
  // Pixels in file order.
  std::vector<std::string> Pixels;
  for (int FileRow = 0; FileRow < 3; ++FileRow) {
    // Without bit 0x20 the bottom row comes first; with bit 0x10 each row is mirrored as well. The
    // reader has to undo both to give the same picture.
    const int Y = C.Descriptor & 0x20 ? FileRow : 2 - FileRow;
    for (int FileX = 0; FileX < 5; ++FileX) {
      const int X = C.Descriptor & 0x10 ? 4 - FileX : FileX;
      const int Index = Picture[Y][X];
      if (Kind == 3) {
        const TVector4Byte Col = Colors[Index];
        // The weights add up to 256, so white stays 255 after the shift: 255 * 256 >> 8. Red gives
        // 54 * 255 >> 8 = 53.
        const uint8_t Gray = uint8_t((54u * Col.X + 183u * Col.Y + 19u * Col.Z) >> 8);
        std::string P(1, char(Gray));
        if (C.Bits == 16) P += char(TgaColor(uint32_t(X), uint32_t(Y)).W);
        Pixels.push_back(P);
      } else {
        Pixels.push_back(TgaPixel(TgaColor(uint32_t(X), uint32_t(Y)), C.Bits, Index));
      }
    }
  }
  if (!Rle) {
    for (const std::string& P : Pixels) S += P;
    return S;
  }
  // Runs of equal pixels and raw packets, crossing rows.
  for (size_t K = 0; K < Pixels.size();) {
    size_t N = 1;
    while (K + N < Pixels.size() && Pixels[K + N] == Pixels[K] && N < 128) ++N;
    if (N > 1) {
      S += char(0x80 | (N - 1)), S += Pixels[K];
      K += N;
      continue;
    }
    // A raw packet stops before a pixel equal to its predecessor, so it may take the first pixel
    // of a pair. Rows stored from the top begin 1 2 3 4 0 0 5: the first packet has five pixels
    // and the next starts at the second 0.
    size_t R = 1;
    while (K + R < Pixels.size() && R < 128 && Pixels[K + R] != Pixels[K + R - 1]) ++R;
    S += char(R - 1);
    for (size_t J = 0; J < R; ++J) S += Pixels[K + J];
    K += R;
  }
  return S;
}

}  // namespace

TEST(TgaReader, Layouts) {
  std::vector<TTgaCase> Cases;
  // The four corners a picture can start from, each with and without run-length coding; the low
  // bits added below give the number of alpha bits.
  for (uint32_t Origin : {0x00u, 0x10u, 0x20u, 0x30u}) {
    for (uint32_t Rle : {0u, 8u}) {
      Cases.push_back({"rgb24", 2 + Rle, 24, Origin});
      Cases.push_back({"rgba32", 2 + Rle, 32, Origin | 8});
      Cases.push_back({"rgb16 alpha bit", 2 + Rle, 16, Origin | 1});
      Cases.push_back({"rgb15", 2 + Rle, 15, Origin});
      Cases.push_back({"mapped24", 1 + Rle, 8, Origin, 24});
      Cases.push_back({"mapped32", 1 + Rle, 8, Origin, 32});
      Cases.push_back({"mapped15", 1 + Rle, 8, Origin, 15});
      Cases.push_back({"gray8", 3 + Rle, 8, Origin});
      Cases.push_back({"gray16", 3 + Rle, 16, Origin | 8});
    }
  }
  for (const TTgaCase& C : Cases) {
    const std::string What = std::string(C.Name) + " type " + std::to_string(C.Type) + " descriptor " +
                             std::to_string(C.Descriptor);
    auto I = LoadFrom(MakeTga(C), "image/x-tga");
    ASSERT_EQ(I->Width(), 5u) << What;
    const uint32_t Kind = C.Type >= 9 ? C.Type - 8 : C.Type;
    // Which layouts must yield alpha: gray with a second byte, a map of 32-bit entries, and direct
    // pixels of 16 or 32 bits. The 16-bit cases all announce an alpha bit in their descriptor.
    const bool Alpha = Kind == 3 ? C.Bits == 16 : (Kind == 1 ? C.MapBits == 32 : C.Bits == 32 || C.Bits == 16);
    EXPECT_EQ(I->HasAlpha(), Alpha) << What;
    for (uint32_t Y = 0; Y < 3; ++Y)
      for (uint32_t X = 0; X < 5; ++X) {
        // Colour map entries are written from the opaque colours, so the transparent pixel exists
        // only in the direct and gray layouts.
        TVector4Byte E = Kind == 1 ? Colors[Picture[Y][X]] : TgaColor(X, Y);
        if (Kind == 3) {
          const uint8_t Gray = uint8_t((54u * E.X + 183u * E.Y + 19u * E.Z) >> 8);
          E = {Gray, Gray, Gray, E.W};
        }
        if (!Alpha) E.W = 255;
        EXPECT_EQ(Show(TopPixel(*I, X, Y)), Show(E)) << What << " at " << X << "," << Y;
      }
  }
  // Without an alpha bit in the descriptor, bit 15 of a 16-bit pixel is not alpha.
  auto NoAlpha = LoadFrom(MakeTga({"rgb16", 2, 16, 0}), "image/x-tga");
  EXPECT_FALSE(NoAlpha->HasAlpha());
  // Pixel (1, 0) is written with bit 15 clear, which read as alpha would make it transparent; it
  // must come out opaque.
  EXPECT_EQ(Show(TopPixel(*NoAlpha, 1, 0)), Show({0, 255, 0, 255}));
}

TEST(TgaReader, SixteenBitFieldsAndAlphaBit) {
  // 16-bit pixels are A RRRRR GGGGG BBBBB, little-endian, with green split across the two bytes;
  // the descriptor's attribute-bit count says whether A is alpha. The expected values are
  // ImageMagick's: each 5-bit field rounded to 8 bits, A ignored with a count of 0 and taken as
  // alpha (set: opaque) with a count of 1.
  const struct {
    uint32_t Value;
    TVector4Byte Color;
  } Pixels[] = {
      {0x8000 | 3 << 10 | 17 << 5 | 30, {25, 140, 247, 255}},
      {16 << 10 | 1 << 5 | 17, {132, 8, 140, 0}},
      {0x8000 | 9 << 10 | 24 << 5 | 5, {74, 197, 41, 255}},
      {30 << 10 | 14 << 5 | 3, {247, 115, 25, 0}},
  };
  for (const uint32_t AlphaBits : {0u, 1u}) {
    std::string File(18, '\0');
    // Sets type 2, width 4, height 1, 16 bits and the descriptor in an otherwise zero header. With
    // a single row the vertical order cannot affect the result.
    File[2] = 2, File[12] = 4, File[14] = 1, File[16] = 16, File[17] = char(AlphaBits);
    // The first value is 0x8E3E, stored as 3E 8E. Its red field 3 tells rounding from repeated
    // bits: 3 * 255 / 31 rounds to 25, while repeating the bits would give 24.
    for (const auto& P : Pixels) Le16(File, P.Value);
    auto I = LoadFrom(File, "image/x-tga");
    EXPECT_EQ(I->HasAlpha(), AlphaBits == 1);
    for (uint32_t X = 0; X < 4; ++X) {
      TVector4Byte E = Pixels[X].Color;
      if (!AlphaBits) E.W = 255;
      EXPECT_EQ(Show(TopPixel(*I, X, 0)), Show(E)) << "attribute bits " << AlphaBits << " at " << X;
    }
  }
}

TEST(TgaReader, CutAndHostileFiles) {
  const std::string Raw = MakeTga({"rgb24", 2, 24, 0});
  const std::string Rle = MakeTga({"rgb24", 10, 24, 0});
  ExpectUrlError("cut.tga", Raw.substr(0, Raw.size() - 1), "truncated");
  // The stream ends with a raw packet of 3-byte pixels, so the cut leaves a single byte of its
  // last pixel.
  ExpectUrlError("cutrle.tga", Rle.substr(0, Rle.size() - 2), "truncated");
  ExpectUrlError("header.tga", Raw.substr(0, 10), "truncated");
  // 60000 x 10000 RLE pixels declared with a few bytes of data.
  std::string Big = Rle;
  // Width 0xEA60 is 60000 and height 0x2710 is 10000, low bytes first.
  Big[12] = char(0x60), Big[13] = char(0xEA), Big[14] = char(0x10), Big[15] = char(0x27);
  ExpectUrlError("big.tga", Big, "truncated");
  std::string Type = Raw;
  Type[2] = 32;
  ExpectUrlError("type.tga", Type, "unsupported image type");
}

// ---------------------------------------------------------------------------------------------
// RGBE

namespace {

// 8 x 2 pixels (r, g, b, 136): the float value of each component is the byte.
uint8_t HdrByte(uint32_t X, uint32_t Y, uint32_t C) { return uint8_t(C == 3 ? 136 : (X < 4 ? 10 : 20) + Y * 3 + C); }

// The empty line ends the header fields, and the resolution line after it ends the text. Pixel
// data start right behind, so tests use the length of this string as an offset.
std::string HdrHeader(const std::string& Resolution = "-Y 2 +X 8") {
  return "#?RADIANCE\n# made by a test\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n" + Resolution + "\n";
}

std::string HdrNewRle() {
  std::string S = HdrHeader();
  for (uint32_t Y = 0; Y < 2; ++Y) {
    // The mark of a new-form scanline: 2 2, then the width 8 in two bytes, high byte first. After
    // it the four components follow one another, each for the whole row.
    S += std::string("\2\2\0\x8", 4);
    for (uint32_t C = 0; C < 4; ++C) {
      if (C == 3) {
        // A run of eight equal exponents. Both bytes happen to be 136: the first is a count, 128 +
        // 8, the second the value.
        S += char(128 + 8), S += char(136);
        continue;
      }
      // A run of four, then four literal bytes.
      S += char(128 + 4), S += char(HdrByte(0, Y, C));
      // A count of up to 128 announces that many literal bytes; above 128 it is a run of the count
      // less 128.
      S += char(4);
      for (uint32_t X = 4; X < 8; ++X) S += char(HdrByte(X, Y, C));
    }
  }
  return S;
}

std::string HdrOldRle() {
  std::string S = HdrHeader();
  for (uint32_t Y = 0; Y < 2; ++Y) {
    // One pixel and a run of 3 repeating it; the same for the right half.
    for (uint32_t Half = 0; Half < 2; ++Half) {
      for (uint32_t C = 0; C < 4; ++C) S += char(HdrByte(Half * 4, Y, C));
      // The pixel 1 1 1 n is no colour in the old form but repeats the pixel before it n times: 3
      // here, which with the first makes the four pixels of a half.
      S += std::string("\1\1\1\3", 4);
    }
  }
  return S;
}

void ExpectHdr(const TTavrelImage& I, const std::string& What, bool FirstRowTop = true) {
  ASSERT_TRUE(I.ClassType() == TRGBFloatImage::StaticClass()) << What;
  ASSERT_EQ(I.Width(), 8u) << What;
  ASSERT_EQ(I.Height(), 2u) << What;
  const auto& F = static_cast<const TRGBFloatImage&>(I);
  for (uint32_t Y = 0; Y < 2; ++Y)
    for (uint32_t X = 0; X < 8; ++X) {
      // PixelPtr counts from the bottom, so a file stored from the top has its row Y at 1 - Y; one
      // stored from the bottom needs no change.
      const TVector3 P = *F.PixelPtr(X, FirstRowTop ? 1 - Y : Y);
      EXPECT_EQ(P.X, float(HdrByte(X, Y, 0))) << What << " " << X << "," << Y;
      EXPECT_EQ(P.Y, float(HdrByte(X, Y, 1))) << What << " " << X << "," << Y;
      EXPECT_EQ(P.Z, float(HdrByte(X, Y, 2))) << What << " " << X << "," << Y;
    }
}

}  // namespace

TEST(RgbeReader, RunLengthForms) {
  ExpectHdr(*LoadFrom(HdrNewRle(), "image/vnd.radiance"), "new run-length form");
  ExpectHdr(*LoadFrom(HdrOldRle(), "image/vnd.radiance"), "old run-length form");
  // Flat pixels, rows from the bottom.
  std::string Flat = HdrHeader("+Y 2 +X 8");
  for (uint32_t Y = 0; Y < 2; ++Y)
    for (uint32_t X = 0; X < 8; ++X)
      for (uint32_t C = 0; C < 4; ++C) Flat += char(HdrByte(X, Y, C));
  ExpectHdr(*LoadFrom(Flat, "image/vnd.radiance"), "flat, bottom-up", false);
  // An exponent of 0 is black; 2^(e - 136) scales the others.
  std::string Scaled = HdrHeader("-Y 1 +X 2") + std::string("\x80\x40\x20\x89\x7F\x7F\x7F\0", 8);
  auto S = LoadFrom(Scaled, "image/vnd.radiance");
  const auto& F = static_cast<const TRGBFloatImage&>(*S);
  // Exponent 0x89 is 137, so the scale is 2: 0x80 gives 256 and 0x20 gives 64. The second pixel
  // has mantissas of 0x7F but exponent 0, and must still be black.
  EXPECT_EQ(F.Pixels()[0].X, 256.0f);
  EXPECT_EQ(F.Pixels()[0].Z, 64.0f);
  EXPECT_EQ(F.Pixels()[1].X, 0.0f);
}

TEST(RgbeReader, CutAndHostileFiles) {
  const std::string Rle = HdrNewRle();
  // A zero count used to loop for ever.
  std::string Zero = Rle;
  // The first count byte, right after the four-byte mark of the first scanline. A count of 0
  // consumes no pixels, so a loop that waits for the row to fill would make no progress.
  Zero[HdrHeader().size() + 4] = 0;
  const auto Start = std::chrono::steady_clock::now();
  ExpectUrlError("zero.hdr", Zero, "run of length 0");
  // The cuts fall in the last exponent run, among the green bytes of the second row, inside the
  // first scanline mark and in the header text.
  for (size_t Cut : {Rle.size() - 1, Rle.size() - 10, HdrHeader().size() + 2, size_t(12)})
    ExpectUrlError("cut.hdr", Rle.substr(0, Cut), "truncated");
  const std::string Old = HdrOldRle();
  // Takes away the last repeat pixel, leaving the second row half filled.
  ExpectUrlError("cutold.hdr", Old.substr(0, Old.size() - 4), "truncated");
  std::string Long = Rle;
  // A run of nine in a scanline of eight pixels, which would write one value beyond the row.
  Long[HdrHeader().size() + 4] = char(128 + 9);
  ExpectUrlError("long.hdr", Long, "past the end");
  ExpectUrlError("noheader.hdr", "P6 1 1 255\n", "signature");
  ExpectUrlError("big.hdr", HdrHeader("-Y 10000 +X 10000") + std::string("\2\2", 2), "truncated");
  // Four bytes for each of 1000 scanlines of 60000 pixels: the first scanline already runs out.
  ExpectUrlError("wide.hdr", HdrHeader("-Y 1000 +X 60000") + std::string(4000, '\x10'), "truncated");
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
}

// ---------------------------------------------------------------------------------------------
// PSD

namespace {

// Each packet starts with its length less one, so a row of 300 bytes gives packets of 128, 128 and
// 44 with first bytes 127, 127 and 43. Runs are never written.
std::string PackBits(const std::string& Row) {
  // Literal packets of up to 128 bytes.
  std::string S;
  for (size_t K = 0; K < Row.size(); K += 128) {
    const size_t N = std::min<size_t>(128, Row.size() - K);
    S += char(N - 1);
    S += Row.substr(K, N);
  }
  return S;
}

// Channels: each a list of rows of bytes (top row first).
std::string MakePsd(uint32_t Mode, uint32_t Depth, uint32_t W, uint32_t H,
                    const std::vector<std::vector<std::string>>& Channels, bool Rle, const std::string& ModeData = "") {
  std::string S = "8BPS";
  Be16(S, 1);
  S += std::string(6, '\0');
  // These fields fix the offsets patched in the tests: height at 14, width at 18, depth at 22 and
  // mode at 24, all big-endian.
  Be16(S, uint32_t(Channels.size())), Be32(S, H), Be32(S, W), Be16(S, Depth), Be16(S, Mode);
  Be32(S, uint32_t(ModeData.size()));
  S += ModeData;
  // Four bytes of content that mean nothing to the picture; the reader gets past them only by
  // using the length before them.
  Be32(S, 4), S += "xyzw";  // image resources
  Be32(S, 0);               // layers
  Be16(S, Rle ? 1 : 0);
  if (!Rle) {
    for (const auto& Ch : Channels)
      for (const std::string& R : Ch) S += R;
    return S;
  }
  // The packed lengths of all rows of all channels come before the first packed byte, so the data
  // are gathered apart and appended last.
  std::string Data;
  for (const auto& Ch : Channels)
    for (const std::string& R : Ch) {
      const std::string P = PackBits(R);
      Be16(S, uint32_t(P.size()));
      Data += P;
    }
  return S + Data;
}

}  // namespace

TEST(PsdReader, ModesAndCompression) {
  // RGB with alpha, 3 x 2.
  const std::vector<std::vector<std::string>> Rgba = {
      {"\x10\x20\x30", "\x40\x50\x60"}, {"\x01\x02\x03", "\x04\x05\x06"}, {"\xA0\xB0\xC0", "\xD0\xE0\xF0"},
      {"\xFF\x80\x01", "\x11\x22\x33"}};
  for (bool Rle : {false, true}) {
    auto I = LoadFrom(MakePsd(3, 8, 3, 2, Rgba, Rle), "image/psd");
    ASSERT_TRUE(I->ClassType() == TRGBAlphaImage::StaticClass()) << Rle;
    EXPECT_EQ(Show(TopPixel(*I, 0, 0)), Show({0x10, 0x01, 0xA0, 0xFF}));
    EXPECT_EQ(Show(TopPixel(*I, 2, 1)), Show({0x60, 0x06, 0xF0, 0x33}));
    // Without the alpha channel, RGB.
    auto R = LoadFrom(MakePsd(3, 8, 3, 2, {Rgba[0], Rgba[1], Rgba[2]}, Rle), "image/psd");
    EXPECT_TRUE(R->ClassType() == TRGBImage::StaticClass());
    EXPECT_EQ(Show(TopPixel(*R, 1, 1)), Show({0x50, 0x05, 0xE0, 255}));
  }
  // Grayscale with alpha.
  auto G = LoadFrom(MakePsd(1, 8, 3, 2, {Rgba[0], Rgba[3]}, true), "image/psd");
  ASSERT_TRUE(G->ClassType() == TGrayscaleAlphaImage::StaticClass());
  EXPECT_EQ(Show(TopPixel(*G, 1, 0)), Show({0x20, 0x20, 0x20, 0x80}));
  // CMYK as stored (255 is no ink): R = C' K' / 255.
  auto C = LoadFrom(MakePsd(4, 8, 3, 2, {Rgba[0], Rgba[1], Rgba[2], {"\xFF\xFF\x80", std::string(3, '\0')}}, false),
                    "image/psd");
  ASSERT_TRUE(C->ClassType() == TRGBImage::StaticClass());
  EXPECT_EQ(Show(TopPixel(*C, 0, 0)), Show({0x10, 0x01, 0xA0, 255}));
  // The third black sample is 0x80, so 0x30 gives 48 * 128 / 255 = 24, or 0x18; 3 gives 1.5,
  // rounded up to 2; 0xC0 gives 96, or 0x60.
  EXPECT_EQ(Show(TopPixel(*C, 2, 0)), Show({0x18, 0x02, 0x60, 255}));
  // The second row has black 0, which is full ink, so the result is black whatever the other
  // channels hold.
  EXPECT_EQ(Show(TopPixel(*C, 0, 1)), Show({0, 0, 0, 255}));
  // Indexed colour through the 768-byte table.
  std::string Table(768, '\0');
  // The table is stored by component: 256 reds, then 256 greens, then 256 blues. Index 0x10
  // therefore has its parts 256 bytes apart.
  Table[0x10] = char(200), Table[256 + 0x10] = char(100), Table[512 + 0x10] = char(50);
  auto X = LoadFrom(MakePsd(2, 8, 3, 2, {Rgba[0]}, true, Table), "image/psd");
  EXPECT_EQ(Show(TopPixel(*X, 0, 0)), Show({200, 100, 50, 255}));
  // 16-bit samples become floats.
  auto F = LoadFrom(MakePsd(1, 16, 2, 1, {{std::string("\xFF\xFF\x80\x00", 4)}}, false), "image/psd");
  ASSERT_TRUE(F->ClassType() == TGrayscaleFloatImage::StaticClass());
  EXPECT_EQ(*static_cast<TGrayscaleFloatImage&>(*F).PixelPtr(0, 0), 1.0f);
  // The two bytes 80 00 are the big-endian sample 32768, scaled by the largest 16-bit value and
  // not by 65536.
  EXPECT_EQ(*static_cast<TGrayscaleFloatImage&>(*F).PixelPtr(1, 0), float(32768 / 65535.0));
  // A bitmap: 1 is black.
  auto B = LoadFrom(MakePsd(0, 1, 3, 1, {{"\x40"}}, false), "image/psd");
  // The byte 0x40 is 01000000 and the leftmost pixel is the highest bit, so only the second pixel
  // is set.
  EXPECT_EQ(Show(TopPixel(*B, 0, 0)), Show({255, 255, 255, 255}));
  EXPECT_EQ(Show(TopPixel(*B, 1, 0)), Show({0, 0, 0, 255}));
}

TEST(PsdReader, CutAndHostileFiles) {
  const std::vector<std::vector<std::string>> Rgb = {{"\1\2\3", "\4\5\6"}, {"\1\2\3", "\4\5\6"}, {"\1\2\3", "\4\5\6"}};
  const std::string Raw = MakePsd(3, 8, 3, 2, Rgb, false), Rle = MakePsd(3, 8, 3, 2, Rgb, true);
  ExpectUrlError("cut.psd", Raw.substr(0, Raw.size() - 1), "truncated");
  ExpectUrlError("cutrle.psd", Rle.substr(0, Rle.size() - 1), "truncated");
  // Keeps the 26-byte header and the length of the mode data, and stops before the length of the
  // resources.
  ExpectUrlError("header.psd", Raw.substr(0, 30), "truncated");
  // 30000 x 20000 declared, a few bytes present.
  std::string Big = Raw;
  // Height 0x4E20 is 20000 and, in the next line, width 0x7530 is 30000, high bytes first.
  Big[14] = 0, Big[15] = 0, Big[16] = char(0x4E), Big[17] = char(0x20);
  Big[18] = 0, Big[19] = 0, Big[20] = char(0x75), Big[21] = char(0x30);
  ExpectUrlError("big.psd", Big, "truncated");
  std::string Lab = Raw;
  Lab[25] = 9;
  ExpectUrlError("lab.psd", Lab, "colour mode 9");
}

// ---------------------------------------------------------------------------------------------
// PCX, GIF and JPEG

TEST(PcxReader, SixteenColours) {
  // 4 x 2 pixels, 4 planes of 1 bit: indices 0 5 10 15 / 1 2 4 8, palette entry k = (16k, 8k, 255 - k).
  for (bool Planar : {true, false}) {
    std::string S(128, '\0');
    // Manufacturer byte 10, version 5, run-length coding on, then the bits per pixel in each
    // plane. The same picture is stored once as four planes of 1 bit and once as one plane of 4
    // bits.
    S[0] = 10, S[1] = 5, S[2] = 1, S[3] = char(Planar ? 1 : 4);
    S[8] = 3, S[10] = 1;  // xmax 3, ymax 1
    for (int K = 0; K < 16; ++K) S[16 + 3 * K] = char(16 * K), S[17 + 3 * K] = char(8 * K), S[18 + 3 * K] = char(255 - K);
    S[65] = char(Planar ? 4 : 1);
    // Packed rows fill both bytes with four 4-bit pixels. A plane needs only one byte for its four
    // bits, so each gets a zero byte behind it.
    S[66] = 2;  // bytes per line
    const int Rows[2][4] = {{0, 5, 10, 15}, {1, 2, 4, 8}};
    for (const auto& Row : Rows) {
      std::string Line;
      if (Planar) {
        for (int P = 0; P < 4; ++P) {
          uint8_t Byte = 0;
          // Plane P holds bit P of every index, with the left pixel in the highest bit. For 0 5 10
          // 15 plane 0 has the bits 0 1 0 1, which is 0x50.
          for (int X = 0; X < 4; ++X) Byte |= uint8_t(((Row[X] >> P) & 1) << (7 - X));
          Line += char(Byte), Line += char(0);
        }
      } else {
        Line += char(Row[0] << 4 | Row[1]), Line += char(Row[2] << 4 | Row[3]);
      }
      for (char B : Line) {
        // A byte with both top bits set would be read as a run count, so it has to be written as a
        // run of one.
        if ((uint8_t(B) & 0xC0) == 0xC0) S += char(0xC1);
        S += B;
      }
    }
    auto I = LoadFrom(S, "image/pcx");
    for (uint32_t Y = 0; Y < 2; ++Y)
      for (uint32_t X = 0; X < 4; ++X) {
        const int K = Rows[Y][X];
        EXPECT_EQ(Show(TopPixel(*I, X, Y)), Show({uint8_t(16 * K), uint8_t(8 * K), uint8_t(255 - K), 255}))
            << Planar << " " << X << "," << Y;
      }
  }
}

TEST(GifReader, FirstFrameAndCutFiles) {
  TTempDir T;
  TRGBAlphaImage Many(20, 10);
  // K alone makes the 200 colours distinct, and they fit a GIF table of 256 entries, so the round
  // trip can be compared byte by byte.
  for (uint32_t K = 0; K < 200; ++K) Many.Pixels()[K] = TVector4Byte{uint8_t(K), uint8_t(K * 3), 7, 255};
  // All four channels are 0 because the comparison below covers the colour of the transparent
  // pixel too, not just its alpha.
  Many.Pixels()[5] = TVector4Byte{0, 0, 0, 0};
  SaveImage(Many, T / "m.gif");
  auto G = LoadImage(T / "m.gif");
  ASSERT_TRUE(G->ClassType() == TRGBAlphaImage::StaticClass());
  EXPECT_EQ(std::memcmp(G->RawPixels(), Many.RawPixels(), Many.Size()), 0);
  const std::string Whole = ReadFile(T / "m.gif");
  for (size_t Cut : {Whole.size() / 2, Whole.size() - 30, size_t(10)})
    ExpectUrlError("cut.gif", Whole.substr(0, Cut), "Invalid GIF image");
  // A frame of 60000 x 60000 declared by a tiny file.
  std::string Big = Whole;
  // The image descriptor follows the screen, its colour table and the extensions.
  size_t Desc = 13 + (uint8_t(Big[10]) & 0x80 ? 3u << (1 + (Big[10] & 7)) : 0);
  // Desc starts after 13 bytes of signature and screen plus a table of 3 << (1 + n) bytes, 768
  // when n is 7. Each extension is '!', a label and sub-blocks led by their length; a zero length
  // ends it.
  while (Desc < Big.size() && Big[Desc] == '!') {
    Desc += 2;
    while (Desc < Big.size() && Big[Desc] != 0) Desc += 1 + uint8_t(Big[Desc]);
    ++Desc;
  }
  ASSERT_LT(Desc + 9, Big.size());
  ASSERT_EQ(Big[Desc], ',');
  // The frame's width and height sit 5 and 7 bytes after the comma, low byte first; 0xEA60 is
  // 60000.
  Big[Desc + 5] = char(0x60), Big[Desc + 6] = char(0xEA), Big[Desc + 7] = char(0x60), Big[Desc + 8] = char(0xEA);
  ExpectUrlError("big.gif", Big, "Invalid GIF image");
  // Logical screens around the small frame: 3000 x 2000 loads (transparent around the frame),
  // 65535 x 8000 is far more than a file of this size could fill.
  for (const uint32_t Side : {2000u, 8000u}) {
    std::string Screen = Whole;
    const uint32_t Width = Side == 2000 ? 3000 : 65535;
    // Overwrites only the logical screen's size at bytes 6 to 9; the frame inside the file keeps
    // its 20 x 10 pixels.
    Screen[6] = char(Width), Screen[7] = char(Width >> 8), Screen[8] = char(Side), Screen[9] = char(Side >> 8);
    if (Side == 8000) {
      ExpectUrlError("screen.gif", Screen, "Invalid GIF image: logical screen of 65535 x 8000 for");
      continue;
    }
    auto I = LoadFrom(Screen, "image/gif");
    ASSERT_EQ(I->Width(), 3000u);
    EXPECT_EQ(Show(TopPixel(*I, 1, 0)), Show(TopPixel(*G, 1, 0)));
    EXPECT_EQ(Show(TopPixel(*I, 2999, 1999)), Show({0, 0, 0, 0}));
  }
}

namespace {

// A JPEG written by libjpeg, every row the same Row (Components samples a pixel in the colour
// space In); Setup changes the settings after the defaults.
std::string EncodeJpeg(uint32_t W, uint32_t H, int Components, J_COLOR_SPACE In, const std::vector<uint8_t>& Row,
                       const std::function<void(jpeg_compress_struct&)>& Setup) {
  jpeg_compress_struct C{};
  jpeg_error_mgr E{};
  // The standard error manager prints the message and ends the process, so a wrong setting here
  // stops the test program instead of failing one test.
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  // libjpeg allocates the output buffer and updates Out and Size through these pointers. They hold
  // the complete file only after jpeg_finish_compress.
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = W;
  C.image_height = H;
  C.input_components = Components;
  C.in_color_space = In;
  // The defaults depend on the input colour space, so that is set before. Setup runs after, since
  // the defaults would overwrite its changes.
  jpeg_set_defaults(&C);
  Setup(C);
  jpeg_start_compress(&C, TRUE);
  while (C.next_scanline < H) {
    // Row must hold W * Components samples. libjpeg takes rows through a non-const pointer, hence
    // the cast. Writing a line advances next_scanline, which ends the loop.
    JSAMPROW P = const_cast<JSAMPROW>(Row.data());
    jpeg_write_scanlines(&C, &P, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  std::string S(reinterpret_cast<char*>(Out), Size);
  // The buffer comes from malloc and is not released by destroying the compressor, so it is freed
  // here once the string has its own copy.
  std::free(Out);
  return S;
}

// A JPEG written by libjpeg from CMYK samples (stored as 255 - ink, as Adobe's files do), in the
// colour space given.
std::string CmykJpeg(uint32_t W, uint32_t H, const uint8_t Cmyk[4], J_COLOR_SPACE Space) {
  std::vector<uint8_t> Row(size_t(W) * 4);
  for (uint32_t X = 0; X < W; ++X) std::memcpy(&Row[size_t(X) * 4], Cmyk, 4);
  return EncodeJpeg(W, H, 4, JCS_CMYK, Row, [&](jpeg_compress_struct& C) {
    // The input stays CMYK and only the stored colour space changes; libjpeg converts the samples
    // when YCCK is asked for.
    jpeg_set_colorspace(&C, Space);
    // Quality 100 keeps the coding error small enough for the tolerance of 2 in the test.
    jpeg_set_quality(&C, 100, TRUE);
  });
}

}  // namespace

TEST(JpegReader, CmykAndYcck) {
  // Red: no cyan (255), full magenta and yellow (0), no black (255); a dark gray: 128 with K 128.
  const uint8_t Red[4] = {255, 0, 0, 255}, Dark[4] = {255, 255, 255, 128};
  for (J_COLOR_SPACE Space : {JCS_CMYK, JCS_YCCK}) {
    const std::string File = CmykJpeg(16, 16, Red, Space);
    // Makes sure the marker libjpeg adds for these colour spaces is there, as it is what tells
    // YCCK from CMYK in the file.
    ASSERT_NE(File.find("Adobe"), std::string::npos);
    auto I = LoadFrom(File, "image/jpeg");
    ASSERT_TRUE(I->ClassType() == TRGBImage::StaticClass()) << I->ClassName();
    const TVector4Byte P = TopPixel(*I, 7, 7);
    EXPECT_NEAR(P.X, 255, 2) << Space;
    EXPECT_NEAR(P.Y, 0, 2) << Space;
    EXPECT_NEAR(P.Z, 0, 2) << Space;
    // With inks stored inverted, each channel is the ink sample times black over 255: 255 * 128 /
    // 255 = 128.
    const TVector4Byte D = TopPixel(*LoadFrom(CmykJpeg(8, 8, Dark, Space), "image/jpeg"), 3, 3);
    EXPECT_NEAR(D.X, 128, 2) << Space;
    EXPECT_NEAR(D.Z, 128, 2) << Space;
  }
}

TEST(JpegReader, DeclaredSizesWithoutData) {
  TTempDir T;
  TRGBImage J(16, 16);
  J.Clear(TVector4Byte{10, 200, 30, 255});
  SaveImage(J, T / "small.jpg");
  const std::string Small = ReadFile(T / "small.jpg");
  // FF C0 is the start of a baseline frame header, which holds the picture size.
  const size_t Sof = Small.find("\xFF\xC0");
  ASSERT_NE(Sof, std::string::npos);
  auto WithSize = [&](uint32_t W, uint32_t H) {
    std::string S = Small;
    // After the two marker bytes come two of length and one of precision, so the height is at 5
    // and the width at 7, high bytes first. The coded data remain those of 16 x 16 pixels.
    S[Sof + 5] = char(H >> 8), S[Sof + 6] = char(H), S[Sof + 7] = char(W >> 8), S[Sof + 8] = char(W);
    return S;
  };
  const auto Start = std::chrono::steady_clock::now();
  // Over the image limits: refused before decoding starts.
  ExpectUrlError("huge.jpg", WithSize(65000, 65000), "too large");
  // Within the limits, but the data end long before the rows do.
  ExpectUrlError("big.jpg", WithSize(30000, 20000), "JPEG error");
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
}

TEST(JpegReader, LargePictureFromLittleData) {
  // A flat picture with optimised Huffman tables takes 2 bits per block: it is decoded into rows
  // that grow (more than 16 MiB and 64 times the data), and gives the same image.
  const uint32_t Side = 4800;
  const std::string File = EncodeJpeg(Side, Side, 1, JCS_GRAYSCALE, std::vector<uint8_t>(Side, 77),
                                      [](jpeg_compress_struct& C) { C.optimize_coding = TRUE; });
  // Checks that the file really meets the condition for growing rows. The picture has 23040000
  // bytes; less 16 MiB and divided by 64 that leaves 97856. Its 360000 blocks at 2 bits take about
  // 90000, so the margin is small and a smaller Side could miss it.
  ASSERT_LT(File.size(), (size_t(Side) * Side - (size_t(16) << 20)) / 64);
  auto I = LoadFrom(File, "image/jpeg");
  ASSERT_TRUE(I->ClassType() == TGrayscaleImage::StaticClass());
  ASSERT_EQ(I->Height(), Side);
  // The value comes back exactly because a flat block has only a DC coefficient, (77 - 128) * 8 =
  // -408, which the default quantiser step of 8 divides evenly.
  EXPECT_TRUE(I->IsClear(TVector4Byte{77, 77, 77, 255}));
  // Cut, it fails like any other cut file.
  ExpectUrlError("flatcut.jpg", File.substr(0, File.size() / 2), "JPEG error");
}

TEST(JpegReader, ArithmeticCodedFromLittleData) {
  // Arithmetic-coded data that end early decode as zeros without complaint: a small flat file
  // loads, the same file declaring 20000 x 20000 pixels is refused.
  std::string File = EncodeJpeg(16, 16, 1, JCS_GRAYSCALE, std::vector<uint8_t>(16, 77),
                                [](jpeg_compress_struct& C) { C.arith_code = TRUE; });
  auto I = LoadFrom(File, "image/jpeg");
  ASSERT_EQ(I->Width(), 16u);
  EXPECT_TRUE(I->IsClear(TVector4Byte{77, 77, 77, 255}));
  // FF C9 starts the frame header of a sequential arithmetic-coded picture, laid out like the
  // baseline one.
  const size_t Sof = File.find("\xFF\xC9");
  ASSERT_NE(Sof, std::string::npos);
  // Height at 5 and 6, width at 7 and 8, both 0x4E20.
  File[Sof + 5] = File[Sof + 7] = char(0x4E), File[Sof + 6] = File[Sof + 8] = char(0x20);
  ExpectUrlError("arith.jpg", File, "bytes of arithmetic-coded data for a picture of 20000 x 20000");
}

// ---------------------------------------------------------------------------------------------
// Cuts and byte flips of every fixture: each load gives an image or an image load error, never a
// crash, a hang or another exception.

TEST(ImageReaders, CutsAndFlips) {
  TTempDir T;
  struct TFixture {
    std::string Mime, Bytes;
  };
  std::vector<TFixture> Fixtures = {
      {"image/bmp", MakeBmp({"pal8", 40, 8})},
      {"image/bmp", MakeBmp({"rle4", 40, 4, 2})},
      {"image/bmp", MakeBmp({"rle8", 40, 8, 1})},
      {"image/bmp", MakeBmp({"565", 40, 16, 3, false, 0xF800, 0x7E0, 0x1F, 0, true})},
      {"image/bmp", MakeBmp({"v4", 108, 32, 3, false, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u})},
      {"image/bmp", MakeBmp({"os2", 12, 8})},
      {"image/x-tga", MakeTga({"rle32", 10, 32, 0x28})},
      {"image/x-tga", MakeTga({"mapped", 9, 8, 0x10, 24})},
      {"image/x-tga", MakeTga({"gray", 3, 8, 0})},
      {"image/vnd.radiance", HdrNewRle()},
      {"image/vnd.radiance", HdrOldRle()},
      {"image/psd", MakePsd(3, 8, 3, 2, {{"\1\2\3", "\4\5\6"}, {"\1\2\3", "\4\5\6"}, {"\1\2\3", "\4\5\6"}}, true)},
      {"image/psd", MakePsd(4, 16, 1, 2, {{"\1\2", "\4\5"}, {"\1\2", "\4\5"}, {"\1\2", "\4\5"}, {"\1\2", "\4\5"}}, false)},
      {"image/x-tga", MakeTga({"rgb16", 10, 16, 0x31})},
  };
  const std::string Data = std::string(TAVREL_TEST_DATA) + "/images/";
  // These fixtures come from the data directory; the ones after them are written by the engine's
  // own savers, so a changed saver also changes what this loop feeds to the readers.
  for (const char* Name : {"rgb.pcx", "palette.pcx", "small.gif", "dxt1-mipmaps.dds", "palette-trns.png"})
    Fixtures.push_back({MimeTypeOfUrl(Data + Name), ReadFile(Data + Name)});
  {
    TRGBAlphaImage Rgba(6, 5);
    for (uint32_t K = 0; K < 30; ++K) Rgba.Pixels()[K] = TVector4Byte{uint8_t(K * 8), uint8_t(K * 3), 9, uint8_t(K * 7)};
    // RGB and float copies of the same pixels, for the formats saved from images without alpha.
    TRGBImage Rgb;
    Rgb.Assign(Rgba);
    TRGBFloatImage Float;
    Float.Assign(Rgba);
    for (const char* Name : {"a.gif", "a.png", "a.tga", "a.xpm"}) {
      SaveImage(Rgba, T / Name);
      Fixtures.push_back({MimeTypeOfUrl(T / Name), ReadFile(T / Name)});
    }
    for (const char* Name : {"b.jpg", "b.ppm", "b.bmp", "b.dds", "b.ktx"}) {
      SaveImage(Rgb, T / Name);
      Fixtures.push_back({MimeTypeOfUrl(T / Name), ReadFile(T / Name)});
    }
    SaveImage(Float, T / "c.hdr");
    Fixtures.push_back({"image/vnd.radiance", ReadFile(T / "c.hdr")});
    // An 8 x 8 DXT5 image is four blocks of 16 bytes. Any byte pattern is a valid block, so a
    // constant fill is enough.
    TGPUCompressedImage Dxt(8, 8, 1, tcDxt5);
    std::memset(Dxt.RawPixels(), 0x5A, Dxt.Size());
    SaveImage(Dxt, T / "d.dds");
    Fixtures.push_back({"image/x-dds", ReadFile(T / "d.dds")});
    // Magic, block size 4 x 4 x 1, then the sides 8, 8 and 1 in three bytes each. That makes four
    // blocks of 16 bytes, the 64 that follow.
    const std::string Astc = std::string("\x13\xAB\xA1\x5C\x4\x4\x1\x8\0\0\x8\0\0\x1\0\0", 16) + std::string(64, 'x');
    Fixtures.push_back({"image/astc", Astc});
  }
  // FUZZ_SEED and FUZZ_ITER run other and longer loops by hand.
  std::mt19937 Random(std::getenv("FUZZ_SEED") ? unsigned(std::atoi(std::getenv("FUZZ_SEED"))) : 1234u);
  const auto Start = std::chrono::steady_clock::now();
  int Loaded = 0, Refused = 0;
  for (const TFixture& F : Fixtures) {
    for (int Iteration = 0; Iteration < (std::getenv("FUZZ_ITER") ? std::atoi(std::getenv("FUZZ_ITER")) : 150); ++Iteration) {
      std::string S = F.Bytes;
      if (Iteration % 3 == 0) {
        // The remainder is below the size, so the file always loses at least one byte and may
        // become empty. The fixture itself must not be empty, or this would divide by zero.
        S.resize(Random() % S.size());
      } else {
        const int Flips = 1 + int(Random() % 4);
        // Odd iterations change only the first 64 bytes, even ones any byte. Every fifth iteration
        // writes 0xFF, which pushes sizes and counts to their limits.
        for (int K = 0; K < Flips; ++K) {
          // Mostly the header, where sizes and counts are.
          const size_t At = Random() % (Iteration % 2 ? std::min<size_t>(S.size(), 64) : S.size());
          S[At] = char(Iteration % 5 == 0 ? 0xFF : Random());
        }
      }
      try {
        TMemoryStream M;
        M.WriteBuffer(S.data(), int64_t(S.size()));
        M.SetPosition(0);
        auto E = LoadEncodedImage(M, F.Mime, {});
        // The cast gives null for a result that is not a TTavrelImage, and the alpha check is then
        // skipped.
        if (auto* I = dynamic_cast<TTavrelImage*>(E.get())) I->AlphaChannel(0);
        ++Loaded;
      } catch (const EImageLoadError&) {
        // The handlers go from the particular classes to the base. Whatever does not derive from
        // Exception is not caught here and fails the test.
        ++Refused;
      } catch (const EReadError&) {
        ++Refused;
      } catch (const Exception& E) {
        // The composite readers' checks and the ASTC magic use the base classes.
        ++Refused;
      }
    }
  }
  // Both outcomes must occur: without a single load, or without a single refusal, the loop would
  // not be exercising the readers as meant.
  EXPECT_GT(Loaded, 0);
  EXPECT_GT(Refused, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
}

TEST(ImageReaders, AstcHugeAndZeroSides) {
  auto Astc = [](uint32_t W, uint32_t H, uint32_t D, const std::string& Blocks) {
    std::string S("\x13\xAB\xA1\x5C\x4\x4\x1", 7);
    // ASTC keeps each side in three bytes, low byte first, so 0xFFFFFF is the largest side that
    // can be written.
    for (uint32_t V : {W, H, D}) S += char(V), S += char(V >> 8), S += char(V >> 16);
    return S + Blocks;
  };
  TMemoryStream M;
  // 2^22 x 2^22 blocks of 16 bytes, 2^20 deep: 2^68 bytes, which wraps to 0 in 64 bits.
  const std::string Huge = Astc(0xFFFFFF, 0xFFFFFF, 0x100000, std::string(32, 'x'));
  M.WriteBuffer(Huge.data(), int64_t(Huge.size()));
  M.SetPosition(0);
  // Only 32 bytes of blocks are present. A size check done on the wrapped product would find them
  // more than enough, so the refusal shows that the overflow is noticed.
  EXPECT_THROW(LoadEncodedImage(M, "image/astc", {}), Exception);
  const std::string Zero = Astc(0, 5, 1, "");
  TMemoryStream Z;
  Z.WriteBuffer(Zero.data(), int64_t(Zero.size()));
  Z.SetPosition(0);
  auto E = LoadEncodedImage(Z, "image/astc", {});
  // A width of 0 means no blocks at all, so a file ending after its header is complete and loads
  // as an image of size 0.
  EXPECT_EQ(E->Size(), 0u);
}

TEST(ImageReaders, AlphaOfEmptyImages) {
  // An image without pixels has none that could call for blending, so the result is the plain test
  // kind; the second image has a height but no width.
  EXPECT_EQ(TRGBAlphaImage().AlphaChannel(0), acTest);
  EXPECT_EQ(TGrayscaleAlphaImage(0, 5).AlphaChannel(0), acTest);
  TGrayscaleImage G;
  // Makes the gray values count as alpha, so this class has to answer for an empty picture as
  // well.
  G.SetValuesAsAlpha(true);
  EXPECT_EQ(G.AlphaChannel(0), acTest);
}
