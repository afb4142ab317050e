/*
 * Checks the Blowfish encrypting and decrypting streams against fixed vectors and against each
 * other. Encipher sends a whole string through the encrypting stream into memory, Decipher reads
 * such data back in pieces of a chosen size, and the tests compare the bytes. FromHex and
 * SwapHalves turn the usual hex notation into the byte order in which the streams store each half.
 */
#include <gtest/gtest.h>

#include "files/TavrelInternalBlowFish.h"

using namespace tavrel;

namespace {

// "4EF9" gives the two bytes 4E F9. A single digit left at the end is dropped, because the loop
// needs a whole pair.
std::string FromHex(const std::string& Hex) {
  std::string R;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) R += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
  return R;
}

// The bytes of each 32-bit half reversed: the standard cipher's big-endian halves as this
// format stores them.
std::string SwapHalves(std::string S) {
  // Bytes 01 23 45 67 become 67 45 23 01. One to three bytes left at the end stay in place.
  for (size_t I = 0; I + 4 <= S.size(); I += 4) std::swap(S[I], S[I + 3]), std::swap(S[I + 1], S[I + 2]);
  return S;
}

std::string Encipher(const std::string& Key, const std::string& Plain) {
  TMemoryStream Out;
  {
    // The stream lives in a block of its own because its end writes the last, padded block; Out is
    // complete only after that.
    TBlowFishEncryptStream E(Key, Out);
    E.WriteBuffer(Plain.data(), static_cast<int64_t>(Plain.size()));
  }
  return std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size()));
}

std::string Decipher(const std::string& Key, const std::string& Data, int64_t Chunk) {
  TReadOnlyMemoryStream In(Data.data(), static_cast<int64_t>(Data.size()));
  TBlowFishDecryptStream D(Key, In);
  std::string R;
  char Buf[64];
  for (;;) {
    // Chunk must not exceed the 64 bytes of Buf.
    const int64_t N = D.Read(Buf, Chunk);
    if (N <= 0) break;
    R.append(Buf, static_cast<size_t>(N));
  }
  return R;
}

}  // namespace

// Published Blowfish vectors (key, plain text, cipher text), checked through the format's
// little-endian halves.
TEST(BlowFish, StandardVectorsWithLittleEndianHalves) {
  struct TVector {
    const char *Key, *Plain, *Cipher;
  };
  const TVector Vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},  // a one-byte key
  };
  for (const TVector& V : Vectors) {
    const std::string Key = FromHex(V.Key);
    const std::string Plain = SwapHalves(FromHex(V.Plain)), Cipher = SwapHalves(FromHex(V.Cipher));
    EXPECT_EQ(Encipher(Key, Plain), Cipher) << V.Key;
    EXPECT_EQ(Decipher(Key, Cipher, 8), Plain) << V.Key;
  }
  // The first half is the first four bytes read little-endian: 00 00 00 10 is 0x10000000.
  EXPECT_EQ(Encipher(FromHex("3000000000000000"), FromHex("0000001001000000")), FromHex("9A6F857DF2633061"));
}

TEST(BlowFish, RoundTripPadsTheLastBlockWithZeros) {
  const std::string Key = "a key phrase that is longer than fifty-six bytes, of which the rest is ignored";
  std::string Plain;
  for (int I = 0; I < 1000; ++I) Plain += static_cast<char>(I * 7);
  // 13 bytes give (13 + 7) / 8 * 8 = 16, so three zeros follow the text; no bytes at all give no
  // block.
  for (size_t Length : {size_t(0), size_t(1), size_t(8), size_t(13), size_t(1000)}) {
    const std::string P = Plain.substr(0, Length);
    const std::string C = Encipher(Key, P);
    EXPECT_EQ(C.size(), (Length + 7) / 8 * 8);
    std::string Expected = P + std::string(C.size() - Length, '\0');
    for (int64_t Chunk : {1, 5, 8, 64}) EXPECT_EQ(Decipher(Key, C, Chunk), Expected) << Length << " " << Chunk;
  }
  // Only the first 56 bytes key the cipher.
  EXPECT_EQ(Encipher(Key, Plain), Encipher(Key.substr(0, 56) + "different tail", Plain));
  EXPECT_NE(Encipher(Key, Plain), Encipher("another key", Plain));
}

TEST(BlowFish, WritesInPiecesLikeAtOnce) {
  const std::string Plain = "0123456789abcdefghijklmnopqrstuvwxyz";
  TMemoryStream Out;
  {
    TBlowFishEncryptStream E("k", Out);
    for (char C : Plain) E.WriteBuffer(&C, 1);
    // After Finish the stream refuses writes, and its end must not add a second last block, or the
    // comparison below would fail.
    E.Finish();
    EXPECT_THROW(E.WriteBuffer("x", 1), EWriteError);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size())),
            Encipher("k", Plain));
}

TEST(BlowFish, BadKeyAndTruncatedData) {
  TMemoryStream M;
  EXPECT_THROW(TBlowFishEncryptStream("", M), EBlowFishError);
  const std::string C = Encipher("k", "sixteen bytes..!");
  // Twelve bytes are a block and a half: the half must raise the error whether it is read at once
  // or byte by byte.
  EXPECT_THROW(Decipher("k", C.substr(0, 12), 64), EBlowFishError);
  EXPECT_THROW(Decipher("k", C.substr(0, 12), 1), EBlowFishError);
}
