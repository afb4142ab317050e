/*
 * Exercises a cache that loads textures and videos from files and shares them by counting
 * references. WriteImage puts small images into a temporary directory; the tests then request them
 * with the IncReference calls, which also report the alpha channel, and give them back with the
 * DecReference calls, which null the caller's pointer. An entry lives until its last reference is
 * released, and OnEmpty fires when neither textures nor videos remain. Requests and releases must
 * therefore pair up exactly.
 */
#include <gtest/gtest.h>

#include "ImagesTestUtils.h"
#include "base/TavrelStringUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelInternalFilesPlatform.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelTextureImageCache.h"

using namespace tavrel;
using tavrel::testing::TTempDir;

namespace {

// Alpha < 0: an RGB image without alpha; otherwise RGBA with one opaque pixel and one of Alpha.
void WriteImage(const std::string& FileName, int Alpha) {
  if (Alpha < 0) {
    SaveImage(*imagestest::MakeImage(TRGBImage::StaticClass(), 2, 1, {1, 2, 3, 4, 5, 6}), FileName);
    return;
  }
  auto Image = imagestest::MakeImage(TRGBAlphaImage::StaticClass(), 2, 1, {1, 2, 3, 255, 4, 5, 6, static_cast<float>(Alpha)});
  SaveImage(*Image, FileName);
}

}  // namespace

TEST(TextureImageCache, SharesAndCountsTextures) {
  TTempDir T;
  // Where names ignore letter case (Windows), "A.PNG" is the same file as "a.png".
  WriteImage(T / "a.png", -1);
  if (!platform::FileNamesIgnoreCase) WriteImage(T / "A.PNG", 0);
  TTexturesVideosCache Cache;
  // A non-null dummy address, so that finding nullptr afterwards proves that the call assigned the
  // parameter.
  TCompositeImage* Composite = reinterpret_cast<TCompositeImage*>(1);
  TAutoAlphaChannel Alpha = acAuto;

  TEncodedImage* First = Cache.TextureImage_IncReference(T / "a.png", Composite, Alpha);
  EXPECT_EQ(Composite, nullptr);
  EXPECT_EQ(Alpha, acNone);
  TEncodedImage* Second = Cache.TextureImage_IncReference(T / "a.png", Composite, Alpha);
  EXPECT_EQ(First, Second);
  EXPECT_EQ(Cache.CachedTextures().size(), 1u);
  EXPECT_EQ(Cache.CachedTextures()[0]->References, 2);

  // Other options or other letter case: separate entries and loads.
  TEncodedImage* Flipped = Cache.TextureImage_IncReference(T / "a.png", Composite, Alpha, {liFlipVertical});
  EXPECT_NE(Flipped, First);
  TEncodedImage* Upper = Cache.TextureImage_IncReference(T / "A.PNG", Composite, Alpha);
  EXPECT_NE(Upper, First);
  // Where case matters, A.PNG is the second file, with an alpha of 0. Elsewhere the name reaches
  // the RGB file, yet still gets its own entry.
  EXPECT_EQ(Alpha, platform::FileNamesIgnoreCase ? acNone : acTest);
  EXPECT_EQ(Cache.CachedTextures().size(), 3u);
  WriteImage(T / "half.png", 128);
  TEncodedImage* Half = Cache.TextureImage_IncReference(T / "half.png", Composite, Alpha);
  EXPECT_EQ(Alpha, acBlending);
  Cache.TextureImage_DecReference(Half, Composite);

  // The count drops from 2 to 1. First is nulled, but Second holds the same address and stays
  // valid until its own release.
  Cache.TextureImage_DecReference(First, Composite);
  EXPECT_EQ(First, nullptr);
  EXPECT_EQ(Cache.CachedTextures().size(), 3u);  // still held once
  Cache.TextureImage_DecReference(Second, Composite);
  EXPECT_EQ(Cache.CachedTextures().size(), 2u);

  // Releasing once too often, or what the cache never handed out.
  TEncodedImage* Stale = Upper;
  Cache.TextureImage_DecReference(Upper, Composite);
  const std::string Message = imagestest::ThrownMessage<EInternalError>(
      [&] { Cache.TextureImage_DecReference(Stale, Composite); });
  EXPECT_NE(Message.find("TTexturesVideosCache.TextureImage_DecReference: no reference found for texture image 0x"),
            std::string::npos) << Message;
  EXPECT_TRUE(Message.size() > 2 && Message.substr(Message.size() - PointerToHex(Stale).size()) == PointerToHex(Stale));
  // Only the flipped image is left; the refused release did not disturb it.
  EXPECT_EQ(Cache.CachedTextures().size(), 1u);
  Cache.TextureImage_DecReference(Flipped, Composite);
  EXPECT_TRUE(Cache.Empty());
}

TEST(TextureImageCache, FailedLoadLeavesNoEntry) {
  TTempDir T;
  TTexturesVideosCache Cache;
  TCompositeImage* Composite = nullptr;
  TAutoAlphaChannel Alpha;
  EXPECT_THROW(Cache.TextureImage_IncReference(T / "late.png", Composite, Alpha), std::exception);
  EXPECT_TRUE(Cache.Empty());
  TVideo* Video = nullptr;
  // The throw happens before the assignment, so Video is still null at the end of the test.
  EXPECT_THROW(Video = Cache.Video_IncReference(T / "v@counter(1).png", Alpha), ECannotOpenFirstVideoFrame);
  EXPECT_TRUE(Cache.CachedVideos().empty());
  // A later request tries again.
  WriteImage(T / "late.png", 255);
  // Asking for the name that failed before shows that the failure itself was not remembered.
  TEncodedImage* Image = Cache.TextureImage_IncReference(T / "late.png", Composite, Alpha);
  ASSERT_NE(Image, nullptr);
  Cache.TextureImage_DecReference(Image, Composite);
  EXPECT_EQ(Video, nullptr);
}

TEST(TextureImageCache, VideosAndOnEmpty) {
  TTempDir T;
  WriteImage(T / "v1.png", -1);
  WriteImage(T / "v2.png", 0);
  WriteImage(T / "tex.png", 255);
  // Allocated by hand, because the callback below deletes it.
  auto* Cache = new TTexturesVideosCache;
  int EmptyCalls = 0;
  Cache->OnEmpty = [&] {
    ++EmptyCalls;
    // This runs inside the last DecReference call, which therefore must not touch the cache once
    // OnEmpty has returned.
    delete Cache;  // the owner may free the cache right here
    Cache = nullptr;
  };
  TAutoAlphaChannel Alpha;
  TCompositeImage* Composite = nullptr;
  TVideo* V1 = Cache->Video_IncReference(T / "v@counter(1).png", Alpha);
  EXPECT_EQ(V1->Count(), 2);
  // v2.png has an alpha of 0, which alone would give acTest, so the later frame has no say.
  EXPECT_EQ(Alpha, acNone);  // the first frame's
  TVideo* V2 = Cache->Video_IncReference(T / "v@counter(1).png", Alpha);
  EXPECT_EQ(V1, V2);
  TEncodedImage* Tex = Cache->TextureImage_IncReference(T / "tex.png", Composite, Alpha);

  // A video the cache did not create must be refused, not deleted: it lives on the stack.
  TVideo Foreign;
  TVideo* ForeignPtr = &Foreign;
  const std::string Message =
      imagestest::ThrownMessage<EInternalError>([&] { Cache->Video_DecReference(ForeignPtr); });
  EXPECT_NE(Message.find("TVideosCache.Video_DecReference: no reference found for video 0x"), std::string::npos);

  Cache->Video_DecReference(V1);
  EXPECT_EQ(V1, nullptr);
  // The second release drops the video itself, since V1 and V2 were two references to one entry.
  Cache->Video_DecReference(V2);
  EXPECT_EQ(EmptyCalls, 0);  // a texture is still held
  Cache->TextureImage_DecReference(Tex, Composite);
  EXPECT_EQ(EmptyCalls, 1);
  EXPECT_EQ(Cache, nullptr);
}

TEST(TextureImageCache, CompositeTextures) {
  TTempDir T;
  WriteImage(T / "c.dds", 0);
  TTexturesVideosCache Cache;
  TCompositeImage* Composite = nullptr;
  TAutoAlphaChannel Alpha;
  TEncodedImage* Image = Cache.TextureImage_IncReference(T / "c.dds", Composite, Alpha);
  ASSERT_NE(Composite, nullptr);
  ASSERT_FALSE(Composite->Images.empty());
  EXPECT_EQ(Composite->Images[0], Image);
  // The first image is handed out as the texture and freed by the cache, so the composite must not
  // own it too.
  EXPECT_FALSE(Composite->OwnsFirstImage);
  EXPECT_EQ(Alpha, acTest);
  TCompositeImage* Again = nullptr;
  TEncodedImage* Second = Cache.TextureImage_IncReference(T / "c.dds", Again, Alpha);
  EXPECT_EQ(Second, Image);
  EXPECT_EQ(Again, Composite);
  // Both pointers are nulled although one reference remains; Second and Again keep the same
  // objects usable.
  Cache.TextureImage_DecReference(Image, Composite);
  EXPECT_EQ(Image, nullptr);
  EXPECT_EQ(Composite, nullptr);
  // The last release frees the image and the composite, the image once (the sanitizers check).
  Cache.TextureImage_DecReference(Second, Again);
  EXPECT_TRUE(Cache.Empty());

  // A broken DDS file: the loader's error, and nothing cached.
  tavrel::testing::WriteFile(T / "bad.dds", "DDS garbage");
  EXPECT_THROW(Cache.TextureImage_IncReference(T / "bad.dds", Composite, Alpha), std::exception);
  EXPECT_TRUE(Cache.Empty());
}
