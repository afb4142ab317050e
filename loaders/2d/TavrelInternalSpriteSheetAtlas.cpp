// The row packer that regenerates the atlas of an edited sprite sheet.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "images/TavrelImages.h"
#include "loaders/2d/TavrelInternalSpriteSheet.h"

namespace tavrel {

// Packs a sheet's frames into rows and draws them into a new atlas image. Pack does the measuring
// for the three public methods, which differ in the limits they pass and in whether positions are
// stored. Generate runs Pack with placement first and DrawAtlas second, because the drawing reads
// the X and Y that Pack left in the frames. The measuring calls change the sheet too, since Pack
// untrims the frames in every pass.
bool TTavrelSpriteSheetBasicAtlasGen::FitsInto(int32_t Width, int32_t Height) {
  int32_t NeededWidth, NeededHeight;
  return Pack(false, Width, Height, NeededWidth, NeededHeight);
}

bool TTavrelSpriteSheetBasicAtlasGen::RequiredSize(int32_t& Width, int32_t& Height) {
  return Pack(false, MaxWidth, MaxHeight, Width, Height);
}

void TTavrelSpriteSheetBasicAtlasGen::Generate() {
  int32_t NeededWidth, NeededHeight;
  // When the frames do not fit, they have already been untrimmed and moved by the time this
  // throws, while GeneratedAtlas and the atlas size keep their old values.
  if (!Pack(true, MaxWidth, MaxHeight, NeededWidth, NeededHeight))
    throw ETavrelSpriteSheetAtlasToSmall(
        Format("Minimum sprite sheet atlas size too small (%d x %d), we need at least %d x %d ", MaxWidth, MaxHeight,
               NeededWidth, NeededHeight));
  DrawAtlas(MaxWidth, MaxHeight);
}

// With a limit of 100, frames of 60x40, 50x20, 40x30 and 70x10 land at (0,0), (0,40), (50,40) and
// (0,80). The last row starts 40 above the second one because Advance keeps the largest height met
// so far. The needed size is 90 x 90.
bool TTavrelSpriteSheetBasicAtlasGen::Pack(bool Place, int32_t LimitWidth, int32_t LimitHeight,
                                           int32_t& NeededWidth, int32_t& NeededHeight) {
  // In 64 bits: the sums of many frame sizes would overflow 32.
  int64_t NeedW = 0, NeedH = 0, Widest = 0;
  for (int32_t A = 0; A < SpriteSheet.AnimationCount(); ++A) {
    TTavrelSpriteSheetAnimation* Animation = SpriteSheet.Animation(A);
    for (int32_t F = 0; F < Animation->FrameCount(); ++F) {
      TTavrelSpriteSheetFrame* Frame = Animation->Frame(F);
      Frame->Untrim();
      Widest = std::max<int64_t>(Widest, Frame->Width());
    }
  }
  // A frame wider than the limit widens the rows, so NeededWidth reports a width that can hold it
  // and the result is false.
  const int64_t RowLimit = std::max<int64_t>(LimitWidth, Widest);
  int64_t X = 0, Y = 0, Advance = 0;
  for (int32_t A = 0; A < SpriteSheet.AnimationCount(); ++A) {
    TTavrelSpriteSheetAnimation* Animation = SpriteSheet.Animation(A);
    for (int32_t F = 0; F < Animation->FrameCount(); ++F) {
      TTavrelSpriteSheetFrame* Frame = Animation->Frame(F);
      const int64_t W = Frame->FrameWidth(), H = Frame->FrameHeight();
      if (X + W > RowLimit) {
        Y += Advance;
        X = 0;
      }
      NeedH = std::max(NeedH, Y + H);
      if (Place) {
        Frame->SetX(static_cast<int32_t>(std::clamp<int64_t>(X, INT32_MIN, INT32_MAX)));
        Frame->SetY(static_cast<int32_t>(std::clamp<int64_t>(Y, INT32_MIN, INT32_MAX)));
      }
      X += W;
      NeedW = std::max(NeedW, X);
      Advance = std::max(Advance, H);
    }
  }
  const bool Fits = NeedW <= LimitWidth && NeedH <= LimitHeight;
  // Fits is taken from the unclamped sums. A sheet without frames fits and reports 1 x 1.
  NeededWidth = static_cast<int32_t>(std::clamp<int64_t>(NeedW, 1, INT32_MAX));
  NeededHeight = static_cast<int32_t>(std::clamp<int64_t>(NeedH, 1, INT32_MAX));
  return Fits;
}

void TTavrelSpriteSheetBasicAtlasGen::DrawAtlas(int32_t Width, int32_t Height) {
  // The old atlas is released before the new one is allocated, so both are not held at once. If
  // the drawing throws, the sheet has no generated atlas.
  SpriteSheet.GeneratedAtlas.reset();
  auto Atlas = std::make_unique<TRGBAlphaImage>(static_cast<uint32_t>(std::max(Width, 0)),
                                                static_cast<uint32_t>(std::max(Height, 0)));
  // Rows leave gaps beside and above shorter frames, and these must be transparent.
  Atlas->Clear(TVector4Byte{0, 0, 0, 0});
  for (int32_t A = 0; A < SpriteSheet.AnimationCount(); ++A) {
    TTavrelSpriteSheetAnimation* Animation = SpriteSheet.Animation(A);
    for (int32_t F = 0; F < Animation->FrameCount(); ++F) {
      TTavrelSpriteSheetFrame* Frame = Animation->Frame(F);
      Frame->DrawToImage(*Atlas, Frame->X(), Frame->Y(), 0, 0, Frame->FrameWidth(), Frame->FrameHeight());
    }
  }
  SpriteSheet.GeneratedAtlas = std::move(Atlas);
  // Texture coordinates refer to this size, so it changes together with the image.
  SpriteSheet.AtlasWidth = Width;
  SpriteSheet.AtlasHeight = Height;
}

}  // namespace tavrel
