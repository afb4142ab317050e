/*
 * Prepares videos and sprites for drawing with OpenGL. A video's properties are copied from a
 * loaded TVideo, its frames can be uploaded as one texture each, and a time is mapped to a frame
 * index that selects the texture. A sprite instead keeps all its frames on one image: its frame
 * number is turned into a source rectangle, and drawing copies that part to the screen.
 */
#include "glbase/TavrelGLVideo.h"

#include <epoxy/gl.h>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"

namespace tavrel {

// The values are copied and the video itself is not kept, so later changes to it don't show here.
TGLVideo::TGLVideo(const TVideo& Video) {
  if (!Video.Loaded()) throw ECheckFailed("Video must be loaded before using TGLVideo.Create");
  Count = Video.Count();
  Loop = Video.Loop;
  BackAndForth = Video.BackAndForth;
  FramesPerSecond = Video.FramesPerSecond;
  Width = Video.Width();
  Height = Video.Height();
}

int32_t TGLVideo::IndexFromTime(double Time) const {
  return TVideo::FrameIndexFromTime(Time, Count, FramesPerSecond, Loop, BackAndForth);
}

TGLVideo3D::TGLVideo3D(const TVideo& Video, const TTextureFilter& Filter, float Anisotropy, const TTextureWrap2D& Wrap,
                       bool GUITexture)
    : TGLVideo(Video) {
  // Starts with 0, the OpenGL name for no texture, so that FreeFrames can run over the whole
  // vector when loading stops halfway.
  Frames.assign(static_cast<size_t>(Count), 0);
  try {
    for (int32_t I = 0; I < Count; ++I) {
      Frames[static_cast<size_t>(I)] = LoadGLTexture(*Video.Items(I), Filter, Wrap, nullptr, GUITexture);
      // Addresses the texture target and not a texture name, so it must follow directly while the
      // frame just loaded is still bound.
      TexParameterMaxAnisotropy(GL_TEXTURE_2D, Anisotropy);
    }
  } catch (...) {
    // The destructor doesn't run when a constructor throws, so the frames uploaded so far are
    // freed here.
    FreeFrames();
    throw;
  }
}

TGLVideo3D::~TGLVideo3D() { FreeFrames(); }

void TGLVideo3D::FreeFrames() {
  for (uint32_t& F : Frames) FreeTexture(F);
}

// ---------------------------------------------------------------------------------------------

TSprite::TSprite(TDrawableImage* Image, uint32_t AFramesCount, uint32_t AFramesPerLine, uint32_t AFrameWidth,
                 uint32_t AFrameHeight, bool ALooping, bool APlayOnce)
    : DrawingWidth(static_cast<float>(AFrameWidth)),
      DrawingHeight(static_cast<float>(AFrameHeight)),
      FrameWidth(AFrameWidth),
      FrameHeight(AFrameHeight),
      FramesPerLine(AFramesPerLine),
      Looping(ALooping),
      PlayOnce(APlayOnce),
      FImage(Image),
      FFramesCount(AFramesCount),
      FSmoothScaling(Image ? Image->SmoothScaling() : false) {}

namespace {
// A separate function because the check has to run inside the initializer list, before the image
// is loaded.
TDrawableImage* LoadSpriteImage(const std::string& Url, uint32_t FramesPerLine, uint32_t FramesPerColumn,
                                bool SmoothScaling) {
  // The frame size divides the image by these.
  if (FramesPerLine == 0 || FramesPerColumn == 0)
    throw EDivByZero(Format("Sprite \"%s\" needs at least 1 frame per line and per column (got %d and %d)",
                                     Url, FramesPerLine, FramesPerColumn));
  return new TDrawableImage(Url, SmoothScaling);
}
}  // namespace

TSprite::TSprite(const std::string& Url, uint32_t AFramesCount, uint32_t AFramesPerLine, uint32_t FramesPerColumn,
                 bool ASmoothScaling, bool ALooping, bool APlayOnce)
    : TSprite(LoadSpriteImage(Url, AFramesPerLine, FramesPerColumn, ASmoothScaling), AFramesCount, AFramesPerLine, 0,
              0, ALooping, APlayOnce) {
  // The frame size is known only once the image is loaded, so the delegated constructor got 0 for
  // it. An image of 256x128 with 4 frames per line and 2 per column gives 64x64; the division
  // drops any remainder.
  FrameWidth = FImage->Width() / AFramesPerLine;
  FrameHeight = FImage->Height() / FramesPerColumn;
  DrawingWidth = static_cast<float>(FrameWidth);
  DrawingHeight = static_cast<float>(FrameHeight);
  FSmoothScaling = ASmoothScaling;
}

TSprite::~TSprite() {
  // OwnsImage starts as true for an image passed in as well, so a caller who keeps that image must
  // set it to false.
  if (OwnsImage) delete FImage;
}

void TSprite::SetFrame(uint32_t Value) {
  if (Value == FFrame || Value >= FFramesCount) return;
  FFrame = Value;
}

void TSprite::SetRotation(float Angle) {
  // Stored on the image, so sprites that share one image share the rotation too.
  if (FImage) FImage->SetRotation(Angle);
}

void TSprite::SetSmoothScaling(bool Value) {
  if (FSmoothScaling == Value) return;
  FSmoothScaling = Value;
  if (FImage) FImage->SetSmoothScaling(Value);
}

// With an image 128 high, 64x64 frames, 4 per line and no margins or spacing, frame 5 is column 1,
// row 1: Left is 64 and Bottom is 128 - 2 * 64 = 0. Rows count from the top while Bottom is
// measured from the bottom edge. Signed 64-bit arithmetic lets Bottom go below 0 without wrapping.
TFloatRectangle TSprite::FrameRect() const {
  if (FramesPerLine == 0) throw EDivByZero("TSprite.FrameRect: FramesPerLine is 0");
  const int64_t Column = FFrame % FramesPerLine;
  const int64_t Row = FFrame / FramesPerLine;
  const int64_t ImageHeight = FImage ? FImage->Height() : 0;
  const int64_t Left = Column * (int64_t(FrameWidth) + HorizontalSpacing) + LeftMargin;
  int64_t Bottom = ImageHeight - (Row + 1) * (int64_t(FrameHeight) + VerticalSpacing) - TopMargin;
  // The formula above counts one spacing for every row, the first included. Adding one back leaves
  // spacing between rows only: with spacing 2, row 0 moves up by 2.
  if (VerticalSpacingBetweenRows) Bottom += VerticalSpacing;
  return FloatRectangle(static_cast<float>(Left), static_cast<float>(Bottom), static_cast<float>(FrameWidth),
                        static_cast<float>(FrameHeight));
}

void TSprite::Draw(const TFloatRectangle& ScreenRect, bool FlipHorizontal, bool FlipVertical) {
  TFloatRectangle Source = FrameRect();
  // Pulls the source edges in by just over half a pixel, so that smooth filtering doesn't mix in
  // pixels of the neighbouring frames.
  if (FSmoothScaling && SmoothScalingSafeBorder) Source = Source.Grow(-0.51f);
  FImage->DrawFlipped(ScreenRect, Source, FlipHorizontal, FlipVertical);
}

}  // namespace tavrel
