// Images named by base64 data URIs: the loader asks the URL layer for a memory stream, which the
// base64 decoder (a stream that cannot seek) must still give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/ImagesTestUtils.h"
#include "images/TavrelImageFormats.h"

using namespace tavrel;

namespace {

std::string Base64(const std::string& Bytes) {
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string R;
  for (size_t I = 0; I < Bytes.size(); I += 3) {
    uint32_t V = static_cast<uint8_t>(Bytes[I]) << 16;
    if (I + 1 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 1]) << 8;
    if (I + 2 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 2]);
    R += Alphabet[(V >> 18) & 63];
    R += Alphabet[(V >> 12) & 63];
    R += I + 1 < Bytes.size() ? Alphabet[(V >> 6) & 63] : '=';
    R += I + 2 < Bytes.size() ? Alphabet[V & 63] : '=';
  }
  return R;
}

}  // namespace

TEST(ImageDataUri, Base64PixmapLoads) {
  const std::string Ppm = std::string("P6\n2 1\n255\n") + std::string("\x10\x20\x30\xF0\xE0\xD0", 6);
  const auto Image = LoadImage("data:image/x-portable-pixmap;base64," + Base64(Ppm));
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->Width(), 2u);
  EXPECT_EQ(Image->Height(), 1u);
  EXPECT_EQ(imagestest::Components(*Image), (std::vector<float>{0x10, 0x20, 0x30, 0xF0, 0xE0, 0xD0}));
}
