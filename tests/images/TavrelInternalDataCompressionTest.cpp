// Run-length unpacking of embedded pixel data and the interleaving of channels.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "ImagesTestUtils.h"
#include "images/TavrelInternalDataCompression.h"

using namespace tavrel;
using namespace imagestest;

// A header byte with its high bit set counts, in its low seven bits, the literal bytes that
// follow; otherwise the header is a run length and one value byte follows. So 0x83 copies the next
// three bytes, and 0x05 0xFF writes 0xFF five times.
TEST(DataCompression, DecompressRunLength) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Packed;
    std::vector<uint8_t> Expected;
  };
  const Case Cases[] = {
      {"literal then run", {0x83, 0x0A, 0x0B, 0x0C, 0x05, 0xFF}, {0x0A, 0x0B, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      // Empty packets are consumed and produce nothing.
      {"empty packets", {0x80, 0x00, 0x77, 0x02, 0x01, 0x80}, {0x01, 0x01}},
      {"nothing", {}, {}},
      {"longest packets", {0x7F, 0x09, 0xFF}, {}},  // filled below
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint8_t> Packed = C.Packed, Expected = C.Expected;
    // Only the "longest packets" row has this shape. Its 0x7F 0x09 is a run of 127 nines, and its
    // closing 0xFF announces 127 literal bytes, appended here as 0 to 126, so 254 bytes are
    // expected.
    if (Packed.size() == 3 && Packed[0] == 0x7F) {
      Expected.assign(127, 0x09);
      for (int I = 0; I < 127; ++I) {
        Packed.push_back(uint8_t(I));
        Expected.push_back(uint8_t(I));
      }
    }
    // The extra last byte is a guard: the call is told only Expected.size(), so a write one past
    // the end would change the 0xEE.
    std::vector<uint8_t> Out(Expected.size() + 1, 0xEE);
    DecompressRunLength(Packed.data(), uint32_t(Packed.size()), Out.data(), uint32_t(Expected.size()));
    EXPECT_EQ(std::vector<uint8_t>(Out.begin(), Out.end() - 1), Expected);
    EXPECT_EQ(Out.back(), 0xEE);
  }
  // Only empty packets, into no buffer at all.
  const std::vector<uint8_t> Empty = {0x00, 0x0C, 0x80, 0x00, 0x00};
  // The five bytes form a zero run, a zero literal and another zero run; the value bytes 0x0C and
  // 0x00 must still be skipped.
  DecompressRunLength(Empty.data(), uint32_t(Empty.size()), nullptr, 0);
}

TEST(DataCompression, MalformedStreams) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Packed;
    uint32_t DestSize;
    const char* Message;
  };
  // Runs of the one byte 0x42, Total bytes in all.
  const auto Runs = [](uint32_t Total) {
    std::vector<uint8_t> P;
    while (Total > 0) {
      // A run length fits in seven bits, so a total of 1023 becomes eight runs of 127 and one of
      // 7.
      const uint8_t N = uint8_t(Total > 127 ? 127 : Total);
      P.push_back(N);
      P.push_back(0x42);
      Total -= N;
    }
    return P;
  };
  // Both sizes in the message count from the start of the stream, not of the packet. In "literal
  // after good data" the literal header is the third byte and needs one more, so the stream should
  // have 4 bytes but has 3.
  const Case Cases[] = {
      {"literal past the end", {0x84, 0x01, 0x02}, 4,
       "Compressed stream ended in the middle of leftover chunk (has size 3, should have size at least 5)"},
      {"literal after good data", {0x02, 0x07, 0x81}, 3,
       "Compressed stream ended in the middle of leftover chunk (has size 3, should have size at least 4)"},
      // A run whose value byte is missing: the data would need one more byte.
      {"run byte last", {0x05}, 5,
       "Compressed stream ended in the middle of leftover chunk (has size 1, should have size at least 2)"},
      {"run byte last after data", {0x81, 0x01, 0x00, 0x09, 0x7F}, 1,
       "Compressed stream ended in the middle of leftover chunk (has size 5, should have size at least 6)"},
      {"too short", Runs(1023), 1024, "Decompressed stream size 1023 is different than expected 1024"},
      {"too long", Runs(1025), 1024, "Decompressed stream size 1025 is different than expected 1024"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The filler makes any write visible. "Too short" holds 1023 bytes that could be unpacked, yet
    // the buffer must stay untouched, so the total has to be checked before the first write.
    std::vector<uint8_t> Out(C.DestSize, 0xEE);
    EXPECT_EQ(ThrownMessage<Exception>(
                  [&] { DecompressRunLength(C.Packed.data(), uint32_t(C.Packed.size()), Out.data(), C.DestSize); }),
              C.Message);
    // Nothing is written on failure.
    EXPECT_EQ(Out, std::vector<uint8_t>(C.DestSize, 0xEE));
  }
}

TEST(DataCompression, DataChannelsCombine) {
  TChannelsSplit Split;
  Split.Channels.resize(2);
  Split.ChannelSize = 2;
  // The number of channels and ChannelSize are set first, because the allocation has no other
  // source for them.
  Split.AllocateChannels();
  Split.Channels[0][0] = 1;
  Split.Channels[0][1] = 2;
  Split.Channels[1][0] = 3;
  Split.Channels[1][1] = 4;
  uint8_t Block[4] = {};
  DataChannelsCombine(Block, 4, 2, Split);
  EXPECT_EQ(std::vector<int>(Block, Block + 4), (std::vector<int>{1, 3, 2, 4}));

  const std::string Message = InternalPrefix + "Invalid input size to DataChannelsCombine";
  TChannelsSplit Wrong;
  Wrong.Channels.resize(4);
  // Four channels of 255 bytes make 1020, which does not match the 1024 asked for.
  Wrong.ChannelSize = 255;
  Wrong.AllocateChannels();
  std::vector<uint8_t> Dest(1024);
  EXPECT_EQ(ThrownMessage<EInternalError>([&] { DataChannelsCombine(Dest.data(), 1024, 4, Wrong); }), Message);
  // More channels than the split has, or no channels at all, are refused as well.
  EXPECT_EQ(ThrownMessage<EInternalError>([&] { DataChannelsCombine(Block, 4, 4, Split); }), Message);
  EXPECT_EQ(ThrownMessage<EInternalError>([&] { DataChannelsCombine(Block, 4, 0, Split); }), Message);
  EXPECT_EQ(ThrownMessage<EInternalError>([&] { DataChannelsCombine(Block, 4, -2, Split); }), Message);
  // Freeing nulls the pointers but keeps the entries of Channels, so the same call that succeeded
  // above must now be refused.
  Split.FreeChannels();
  EXPECT_EQ(Split.Channels[0], nullptr);
  EXPECT_EQ(ThrownMessage<EInternalError>([&] { DataChannelsCombine(Block, 4, 2, Split); }), Message);
}

// The whole sequence of the generated code: an RGBA image rebuilt from four packed channels.
TEST(DataCompression, EmbeddedImage) {
  TRGBAlphaImage Image(3, 2);
  const std::vector<std::vector<uint8_t>> Packed = {
      {0x06, 0xFF},                                // R: all 255
      {0x86, 0, 1, 2, 3, 4, 5},                    // G: 0 .. 5
      {0x03, 0x10, 0x03, 0x20},                    // B: three of 16, three of 32
      {0x82, 0x00, 0x80, 0x04, 0xC0},              // A: 0, 128, then four of 192
  };
  TChannelsSplit Split;
  Split.Channels.resize(Image.PixelSize());
  // 24 bytes at 4 per pixel leave 6 per channel, the length each packed row above unpacks to.
  Split.ChannelSize = Image.Size() / Image.PixelSize();
  Split.AllocateChannels();
  for (size_t C = 0; C < Packed.size(); ++C)
    DecompressRunLength(Packed[C].data(), uint32_t(Packed[C].size()), Split.Channels[C].get(), Split.ChannelSize);
  DataChannelsCombine(Image.RawPixels(), Image.Size(), int32_t(Image.PixelSize()), Split);
  Split.FreeChannels();
  Image.SetURL("embedded-image:/Panel");
  // The second pixel takes the second byte of each channel: 255, 1, 16, 128.
  EXPECT_EQ(Components(Image), (std::vector<float>{255, 0, 16, 0, 255, 1, 16, 128, 255, 2, 16, 192,
                                                   255, 3, 32, 192, 255, 4, 32, 192, 255, 5, 32, 192}));
  EXPECT_EQ(Image.AlphaChannel(0), acBlending);
}
