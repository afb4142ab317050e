/*
 * Feeds hand-written bytes to the typed stream readers, and compares the writers' output with
 * expected bytes, to fix byte order, sign and end-of-stream behaviour. Every read advances the
 * stream's position, so the reads within a block depend on their order.
 */
#include "files/TavrelStreamValues.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {
std::unique_ptr<TMemoryStream> Bytes(std::vector<uint8_t> B) {
  auto S = std::make_unique<TMemoryStream>();
  S->Assign(std::move(B));
  return S;
}
}  // namespace

TEST(StreamValues, ByteOrders) {
  {
    auto P = Bytes({0x01, 0x02, 0x01, 0x02});
    TMemoryStream& S = *P;
    uint16_t W;
    // The same two bytes, 01 02, give 0x0201 = 513 low byte first and 0x0102 = 258 high byte
    // first.
    StreamReadWord(S, W);
    EXPECT_EQ(W, 513);
    StreamReadWordBigEndian(S, W);
    EXPECT_EQ(W, 258);
  }
  {
    auto P = Bytes({0x00, 0x00, 0x80, 0x3F, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00});
    TMemoryStream& S = *P;
    float F;
    StreamReadSingle(S, F);
    EXPECT_EQ(F, 1.0f);
    StreamReadSingleBigEndian(S, F);
    EXPECT_EQ(F, 1.0f);
    // False as the last argument selects big-endian, so the third group repeats the second's
    // bytes.
    StreamReadSingle(S, F, false);
    EXPECT_EQ(F, 1.0f);
  }
  {
    // FE FF and FF FE both mean 0xFFFE, which is -2 once signed; the last four bytes set only the
    // sign bit, giving INT32_MIN.
    auto P = Bytes({0xFE, 0xFF, 0xFF, 0xFE, 0x78, 0x56, 0x34, 0x12, 0x80, 0, 0, 0});
    TMemoryStream& S = *P;
    int16_t I16;
    StreamReadSmallInt(S, I16);
    EXPECT_EQ(I16, -2);
    StreamReadSmallIntBigEndian(S, I16);
    EXPECT_EQ(I16, -2);
    uint32_t L;
    StreamReadLongWord(S, L, true);
    EXPECT_EQ(L, 0x12345678u);
    int32_t I32;
    StreamReadLongIntBigEndian(S, I32);
    EXPECT_EQ(I32, INT32_MIN);
  }
  {
    auto P = Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x40, 0, 0, 0, 0, 0, 0, 0});
    TMemoryStream& S = *P;
    double D;
    StreamReadDouble(S, D);
    EXPECT_EQ(D, 1.0);
    StreamReadDoubleBigEndian(S, D);
    EXPECT_EQ(D, 2.0);
  }
}

TEST(StreamValues, Vectors) {
  // Five floats in 20 bytes: 12 for the first vector and 8 for the second, so a third read finds
  // nothing left and throws.
  auto P = Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40});
  TMemoryStream& S = *P;
  TVector3 V3;
  StreamReadVector3(S, V3);
  EXPECT_TRUE(TVector3::PerfectlyEquals(V3, TVector3{1, -2, 3}));
  TVector2 V2;
  StreamReadVector2(S, V2);
  EXPECT_TRUE(TVector2::PerfectlyEquals(V2, TVector2{1, 2}));
  EXPECT_THROW(StreamReadVector2(S, V2), EReadError);
}

TEST(StreamValues, ShortStreamsAndWrites) {
  auto P = Bytes({1, 2, 3});
  TMemoryStream& S = *P;
  uint32_t L;
  try {
    // Three bytes cannot fill a four-byte value, so the read raises instead of returning a partial
    // one.
    StreamReadLongWord(S, L);
    FAIL();
  } catch (const EReadError& E) {
    EXPECT_STREQ(E.what(), "Stream read error");
  }
  TMemoryStream W;
  StreamWriteLongWord(W, 0x01020304u);
  StreamWriteWord(W, 0xA0B0);
  ASSERT_EQ(W.Size(), 6);
  const std::vector<uint8_t> Expected = {4, 3, 2, 1, 0xB0, 0xA0};
  EXPECT_EQ(std::vector<uint8_t>(W.Memory(), W.Memory() + 6), Expected);
  // A read-only stream of size zero makes the write fail with EWriteError.
  TReadOnlyMemoryStream R(Expected.data(), 0);
  EXPECT_THROW(StreamWriteWord(R, 1), EWriteError);
}
