/*
 * Builds KTX files in memory, loads them through TCompositeImage and checks the resulting images
 * or the exact error text. A test starts from the defaults of TKtxFields, changes the few fields
 * it is about and fills Data with Level; BuildKtx then joins header, key/value block and data, and
 * Load feeds the bytes to the reader. Nothing in the helpers checks that header and data agree,
 * which is what lets the error tests describe broken files. One test goes the other way, saving an
 * image and reading it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/TavrelStreams.h"
#include "images/TavrelCompositeImage.h"

using namespace tavrel;

namespace {

// The defaults describe a 3 x 2 RGB image with one face and one level, but Data starts empty, so a
// file that should load also needs its pixels. A zero in H, D or Array means that the dimension is
// not used.
struct TKtxFields {
  uint32_t Type = 0x1401, TypeSize = 1, Format = 0x1907, Internal = 0x8051, Base = 0x1907;
  uint32_t W = 3, H = 2, D = 0, Array = 0, Faces = 1, Levels = 1;
  std::string KeyValues;
  std::string Data;  // every level with its imageSize
  // Affects only the header words. Data is already built when BuildKtx runs, so its sizes need
  // Level(..., true) as well, and KeyValue writes its length in little-endian order regardless.
  bool BigEndian = false;
};

void PutWord(std::string& S, uint32_t V, bool Big = false) {
  // Shifting makes the result independent of the host: 0x04030201 becomes 01 02 03 04, or 04 03 02
  // 01 when Big.
  for (int K = 0; K < 4; ++K) S += char(Big ? V >> (24 - 8 * K) : V >> (8 * K));
}

std::string KeyValue(const std::string& Key, const std::string& Value) {
  std::string E = Key + std::string(1, '\0') + Value + std::string(1, '\0');
  std::string S;
  // The length covers the key, the value and their two terminators, but not the padding.
  // "KTXorientation" with "S=r,T=d" gives 14 + 1 + 7 + 1 = 23; with the length word that is 27
  // bytes, padded to 28.
  PutWord(S, uint32_t(E.size()));
  S += E;
  while (S.size() % 4) S += '\0';
  return S;
}

std::string Level(const std::string& Bytes, bool Big = false) {
  std::string S;
  PutWord(S, uint32_t(Bytes.size()), Big);
  return S + Bytes;
}

std::string BuildKtx(const TKtxFields& K) {
  std::string S = "\xAB\x4B\x54\x58\x20\x31\x31\xBB\x0D\x0A\x1A\x0A";
  // The 12-byte identifier and these 13 words make a 64-byte header. The first word tells the
  // reader the byte order, and the last one, at offset 60, is the size of the key/value block.
  for (uint32_t V : {0x04030201u, K.Type, K.TypeSize, K.Format, K.Internal, K.Base, K.W, K.H, K.D, K.Array, K.Faces,
                     K.Levels, uint32_t(K.KeyValues.size())})
    PutWord(S, V, K.BigEndian);
  return S + K.KeyValues + K.Data;
}

void Load(TCompositeImage& C, const std::string& S) {
  TMemoryStream M;
  M.WriteBuffer(S.data(), int64_t(S.size()));
  // Writing leaves the position at the end, so the stream is rewound before loading.
  M.SetPosition(0);
  C.LoadFromStream(M, "x.ktx", "");
}

std::string Seq(size_t N, int Start = 1) {
  std::string S;
  for (size_t K = 0; K < N; ++K) S += char(Start + K);
  return S;
}

// RGB8, width 3: rows of 9 bytes plus 3 padding.
std::string Rgb3x2Rows() { return Seq(9, 1) + std::string(3, '\0') + Seq(9, 20) + std::string(3, '\0'); }

}  // namespace

TEST(KTX, OrientationAndPadding) {
  for (const char* Orientation : {"", "S=r,T=u", "S=r,T=d"}) {
    TKtxFields K;
    // The empty string stands for a file with no orientation entry at all, which must load like
    // T=u.
    if (*Orientation) K.KeyValues = KeyValue("KTXorientation", Orientation);
    K.Data = Level(Rgb3x2Rows());
    TCompositeImage C;
    Load(C, BuildKtx(K));
    ASSERT_EQ(C.Images.size(), 1u);
    const auto* I = static_cast<const TRGBImage*>(C.Images[0]);
    ASSERT_TRUE(I->ClassType() == TRGBImage::StaticClass());
    const bool Down = std::string(Orientation) == "S=r,T=d";
    // The first stored row begins with 1 and the second ends with 20 + 8 = 28. The first lands at
    // Y = 0, unless T=d moves it to Y = 1.
    EXPECT_EQ(I->PixelPtr(0, Down ? 1 : 0)->X, 1) << Orientation;
    EXPECT_EQ(I->PixelPtr(2, Down ? 0 : 1)->Z, 28) << Orientation;
  }
  // 1D: height 0 is 1.
  TKtxFields K;
  K.H = 0;
  K.Data = Level(Seq(9) + std::string(3, '\0'));
  TCompositeImage C;
  Load(C, BuildKtx(K));
  EXPECT_EQ(C.Images[0]->Height(), 1u);
}

TEST(KTX, FormatsSlicesAndArrays) {
  // BGRA.
  TKtxFields B;
  B.Format = B.Internal = B.Base = 0x80E1;
  B.W = 1, B.H = 1;
  B.Data = Level(Seq(4));
  TCompositeImage CB;
  Load(CB, BuildKtx(B));
  EXPECT_EQ(*static_cast<TRGBAlphaImage*>(CB.Images[0])->PixelPtr(0, 0), (TVector4Byte{3, 2, 1, 4}));

  // RGB16 width 1: 6-byte rows with 2 padding bytes.
  TKtxFields S;
  S.Type = 0x1403, S.TypeSize = 2, S.Format = S.Base = 0x1907, S.Internal = 0x8054;
  S.W = 1, S.H = 2;
  std::string Rows;
  // Three 16-bit samples take 6 bytes, so 2 more fill the row to 8. Loading scales them by 65535
  // into floats: 65535 becomes 1.0.
  for (uint16_t V : {65535, 0, 32768}) Rows.append(reinterpret_cast<const char*>(&V), 2);
  Rows += std::string(2, '\0');
  for (uint16_t V : {1, 2, 3}) Rows.append(reinterpret_cast<const char*>(&V), 2);
  Rows += std::string(2, '\0');
  S.Data = Level(Rows);
  TCompositeImage CS;
  Load(CS, BuildKtx(S));
  const auto* F = static_cast<TRGBFloatImage*>(CS.Images[0]);
  ASSERT_TRUE(F->ClassType() == TRGBFloatImage::StaticClass());
  EXPECT_FLOAT_EQ(F->PixelPtr(0, 0)->X, 1.0f);
  EXPECT_NEAR(F->PixelPtr(0, 0)->Z, 32768 / 65535.0, 1e-7);
  EXPECT_NEAR(F->PixelPtr(0, 1)->Y, 2 / 65535.0, 1e-9);

  // 3D with reversed slices.
  TKtxFields V;
  V.Format = V.Internal = V.Base = 0x1909;
  V.Internal = 0x8040;
  V.W = 4, V.H = 1, V.D = 2;
  // The odd letter case of the key shows that it is matched without regard to case. R=i reverses
  // the slices: 1 to 4 are stored first but end up in slice 1, while slice 0 starts with 5.
  V.KeyValues = KeyValue("ktxORIENTATION", "S=r,T=u,R=i");
  V.Data = Level(Seq(8));
  TCompositeImage CV;
  Load(CV, BuildKtx(V));
  EXPECT_EQ(*static_cast<TGrayscaleImage*>(CV.Images[0])->PixelPtr(0, 0, 0), 5);
  EXPECT_EQ(*static_cast<TGrayscaleImage*>(CV.Images[0])->PixelPtr(0, 0, 1), 1);

  // Array of 4 elements.
  TKtxFields A;
  A.Format = A.Base = 0x1909, A.Internal = 0x8040;
  A.W = 4, A.H = 1, A.Array = 4;
  // One imageSize covers the whole array, 4 elements of 4 bytes, so element 3 starts at 3 * 4 + 1
  // = 13.
  A.Data = Level(Seq(16));
  TCompositeImage CA;
  Load(CA, BuildKtx(A));
  ASSERT_EQ(CA.Images.size(), 4u);
  EXPECT_EQ(*static_cast<TGrayscaleImage*>(CA.Images[3])->PixelPtr(0, 0), 13);

  // Other byte order, bytes samples: loads normally.
  TKtxFields E;
  E.BigEndian = true;
  E.Data = Level(Rgb3x2Rows(), true);
  TCompositeImage CE;
  Load(CE, BuildKtx(E));
  EXPECT_EQ(static_cast<TRGBImage*>(CE.Images[0])->PixelPtr(0, 0)->X, 1);

  // Mipmaps of a compressed texture, and a cube map with all faces.
  TKtxFields M;
  M.Type = M.Format = 0, M.Internal = 0x8D64, M.Base = 0x1907;
  M.W = 8, M.H = 8, M.Levels = 4;
  // The format stores 8 bytes per 4 x 4 block. The 8 x 8 level has four blocks, 32 bytes, while 4
  // x 4, 2 x 2 and 1 x 1 still take one whole block each.
  M.Data = Level(std::string(32, 'a')) + Level(std::string(8, 'b')) + Level(std::string(8, 'c')) +
           Level(std::string(8, 'd'));
  TCompositeImage CM;
  Load(CM, BuildKtx(M));
  ASSERT_EQ(CM.Images.size(), 4u);
  EXPECT_TRUE(CM.Mipmaps);
  EXPECT_EQ(static_cast<TGPUCompressedImage*>(CM.Images[0])->Compression(), tcETC1);
  TKtxFields Cube = M;
  Cube.Faces = 6;
  Cube.Levels = 1;
  Cube.W = Cube.H = 4;
  Cube.Data = Level(std::string(8, 'x'));
  // For a cube map imageSize counts a single face, so the other five follow without a size of
  // their own.
  for (int K = 0; K < 5; ++K) Cube.Data += std::string(8, char('y' + K));
  TCompositeImage CC;
  Load(CC, BuildKtx(Cube));
  EXPECT_EQ(CC.CompositeType, ctCubeMap);
  ASSERT_EQ(CC.Images.size(), 6u);
  EXPECT_EQ(static_cast<uint8_t*>(CC.Images[5]->RawPixels())[0], 'y' + 4);
}

TEST(KTX, WriteAndReadBack) {
  TRGBImage I(3, 2);
  for (uint32_t K = 0; K < 6; ++K) I.Pixels()[K] = TVector3Byte{uint8_t(K), uint8_t(K + 10), uint8_t(K + 20)};
  TMemoryStream M;
  SaveComposite(I, M, "image/ktx");
  // After the header come 28 bytes of key/value data, the imageSize word and two rows of 9 bytes
  // padded to 12.
  EXPECT_EQ(M.Size(), 64 + 28 + 4 + 12 * 2);
  M.SetPosition(64 + 28);
  uint32_t Size = 0;
  M.ReadBuffer(&Size, 4);
  EXPECT_EQ(Size, 24u);
  M.SetPosition(0);
  auto Back = LoadComposite(M, {}, "image/ktx");
  // Size() covers the 18 pixel bytes without padding, so a match means that the padding was
  // dropped and the row order survived the round trip.
  EXPECT_EQ(std::memcmp(Back->RawPixels(), I.RawPixels(), I.Size()), 0);
  TCompositeImage Empty;
  try {
    Empty.SaveToStream(M, "image/ktx");
    FAIL();
  } catch (const EInvalidCompositeImage& E) {
    EXPECT_STREQ(E.what(), "Cannot save to KTX format, no images (TCompositeImage.Images.Count = 0)");
  }
}

TEST(KTX, Errors) {
  // A load that succeeds is recorded as a failure without stopping the test, so the remaining
  // files are still tried.
  auto Expect = [](const std::string& File, const std::string& Message) {
    TCompositeImage C;
    try {
      Load(C, File);
      ADD_FAILURE() << Message;
    } catch (const Exception& E) {
      EXPECT_EQ(std::string(E.what()), Message);
    }
  };
  TKtxFields Good;
  Good.Data = Level(Rgb3x2Rows());
  std::string Header = BuildKtx(Good);
  Header[5] = 'X';
  Expect(Header, "Invalid KTX file header");
  std::string Endian = BuildKtx(Good);
  // Byte 12 is the first of the byte order word, which now matches neither order.
  Endian[12] = 5;
  Expect(Endian, "Invalid KTX endianess");
  TKtxFields Half = Good;
  Half.Type = 0x140B;
  Expect(BuildKtx(Half), "Cannot handle KTX with half-float (16-bit floats) data");
  TKtxFields Gpu = Good;
  // Zero in both Type and Format selects the compressed path; the next case keeps Type and so gets
  // the uncompressed message.
  Gpu.Type = Gpu.Format = 0, Gpu.Internal = 0x1234;
  Expect(BuildKtx(Gpu), "GPU compression 0x1234 not supported");
  TKtxFields Unc = Good;
  Unc.Internal = 0x9999;
  Expect(BuildKtx(Unc),
         "Cannot read data from this KTX (uncompressed) format.\r\nDetails:\r\n  glType 0x1401\r\n  glTypeSize 1\r\n"
         "  glFormat 0x1907\r\n  glInternalFormat 0x9999\r\n  glBaseInternalFormat 0x1907");
  TKtxFields Comp = Good;
  Comp.Type = Comp.Format = 0, Comp.Base = 0x1909;
  Expect(BuildKtx(Comp),
         "Cannot read data from this KTX (compressed) format.\r\nDetails:\r\n  glTypeSize 1\r\n  glInternalFormat "
         "0x8051\r\n  glBaseInternalFormat 0x1909");
  // A key/value entry longer than its block.
  TKtxFields KV = Good;
  KV.KeyValues = KeyValue("KTXorientation", "S=r,T=d");
  std::string File = BuildKtx(KV);
  // The block shrinks from 28 to 8 bytes, leaving 4 after the length word, while the entry still
  // claims 23.
  File[60] = 8;  // bytesOfKeyValueData
  Expect(File, "Invalid KTX key/value data: entry does not fit in its block");
  // imageSize that does not fit the declared image.
  TKtxFields Sz = Good;
  Sz.Data = Level(Rgb3x2Rows() + "abcd");
  Expect(BuildKtx(Sz), "Invalid KTX image size 28 at mipmap level 0, expected 24");
  // A cube map missing faces' data.
  TKtxFields Cube;
  Cube.Type = Cube.Format = 0, Cube.Internal = 0x8D64, Cube.Base = 0x1907;
  Cube.W = Cube.H = 4, Cube.Faces = 6;
  // The size of one face is right, but only three of the six faces are present, so the failure
  // comes from reading.
  Cube.Data = Level(std::string(8, 'x')) + std::string(16, 'y');
  Expect(BuildKtx(Cube), "Stream read error");
  TKtxFields Faces = Cube;
  Faces.Faces = 3;
  Expect(BuildKtx(Faces), "Invalid KTX number of faces: 3 (must be 1 or 6)");
  // Truncated rows.
  Expect(BuildKtx(Good).substr(0, 64 + 4 + 10), "Stream read error");
  // Huge sizes are refused before allocating.
  TKtxFields Huge = Good;
  // A row of 60000 * 3 bytes needs no padding, and 60000 rows give 10800000000. That exceeds 32
  // bits, so the expected size must be computed in a wider type.
  Huge.W = Huge.H = 60000;
  Expect(BuildKtx(Huge), "Invalid KTX image size 24 at mipmap level 0, expected 10800000000");
}

TEST(KTX, HostileSizes) {
  // An array of width 0 used to make images of no data for ever.
  TKtxFields Zero;
  Zero.W = 0, Zero.Array = 0xFFFFFFFFu;
  // An imageSize of 0 agrees with a width of 0, so comparing the sizes alone would let this file
  // through.
  Zero.Data = Level("");
  TCompositeImage A;
  EXPECT_THROW(Load(A, BuildKtx(Zero)), EInvalidKTX);
  // Sizes whose products wrap around in 64 bits: the data check sees them as huge.
  TKtxFields Huge;
  Huge.W = 0xFFFFFFFFu, Huge.H = 0xFFFFFFFFu, Huge.D = 0xFFFFFFFFu, Huge.Array = 0xFFFFFFFFu;
  Huge.Data = Level("abcd");
  TCompositeImage B;
  EXPECT_THROW(Load(B, BuildKtx(Huge)), Exception);
  TKtxFields Dxt;
  Dxt.Type = 0, Dxt.TypeSize = 1, Dxt.Format = 0, Dxt.Internal = 0x83F1, Dxt.Base = 0x1908;
  // Rounding this width up to whole blocks by adding 3 gives 2^32, which is 0 in 32-bit
  // arithmetic.
  Dxt.W = 0xFFFFFFFDu, Dxt.H = 8;
  Dxt.Data = Level(std::string(16, 'x'));
  TCompositeImage C;
  EXPECT_THROW(Load(C, BuildKtx(Dxt)), Exception);
}
