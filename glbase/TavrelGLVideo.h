// Videos on the GPU (one texture per frame) and sprites (frames laid out on one drawable image).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glbase/TavrelGLImages.h"
#include "images/TavrelVideos.h"
#include "math/TavrelRectangles.h"

namespace tavrel {

// The properties of a loaded video; ECheckFailed "Video must be loaded before using
// TGLVideo.Create" for one that is not.
class TGLVideo {
 public:
  explicit TGLVideo(const TVideo& Video);
  virtual ~TGLVideo() = default;
  int32_t Count = 0;
  bool Loop = false;
  bool BackAndForth = false;
  float FramesPerSecond = 25;
  uint32_t Width = 0, Height = 0;
  int32_t IndexFromTime(double Time) const;
};

// Every frame uploaded as a 2D texture; the textures are freed with the object (before the
// context closes).
class TGLVideo3D : public TGLVideo {
 public:
  TGLVideo3D(const TVideo& Video, const TTextureFilter& Filter, float Anisotropy, const TTextureWrap2D& Wrap,
             bool GUITexture);
  ~TGLVideo3D() override;
  std::vector<uint32_t> Frames;
  uint32_t GLTextureFromTime(double Time) const { return Frames[static_cast<size_t>(IndexFromTime(Time))]; }

 private:
  void FreeFrames();
};

// A grid of equally sized frames on one image, numbered left to right, then top to bottom.
class TSprite {
 public:
  // FramesPerLine 0 raises at the first FrameRect.
  TSprite(TDrawableImage* Image, uint32_t FramesCount, uint32_t FramesPerLine, uint32_t FrameWidth,
          uint32_t FrameHeight, bool Looping = true, bool PlayOnce = false);
  // The image loaded from Url and owned; FramesPerLine or FramesPerColumn 0 raises
  // EDivByZero here.
  TSprite(const std::string& Url, uint32_t FramesCount, uint32_t FramesPerLine, uint32_t FramesPerColumn,
          bool SmoothScaling = true, bool Looping = true, bool PlayOnce = false);
  ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  TDrawableImage* Image() const { return FImage; }
  float DrawingWidth, DrawingHeight;
  uint32_t FramesCount() const { return FFramesCount; }
  uint32_t FrameWidth, FrameHeight;
  uint32_t FramesPerLine;
  uint32_t LeftMargin = 0, TopMargin = 0;
  uint32_t HorizontalSpacing = 0, VerticalSpacing = 0;
  bool VerticalSpacingBetweenRows = false;
  bool HorizontalFlip = false, VerticalFlip = false;
  bool SmoothScalingSafeBorder = false;
  bool OwnsImage = true;
  // Playback state that drawing does not read.
  bool Looping, PlayOnce;
  float FramesPerSecond() const { return FFramesPerSecond; }
  void SetFramesPerSecond(float Value) {
    if (FFramesPerSecond != Value) FFramesPerSecond = Value;
  }
  double Time = 0;

  uint32_t Frame() const { return FFrame; }
  // Ignored at FramesCount or above.
  void SetFrame(uint32_t Value);
  void SetRotation(float Angle);
  bool SmoothScaling() const { return FSmoothScaling; }
  void SetSmoothScaling(bool Value);

  // The current frame's rectangle in image pixels (origin at the bottom left).
  TFloatRectangle FrameRect() const;
  void Draw(const TFloatRectangle& ScreenRect) { Draw(ScreenRect, HorizontalFlip, VerticalFlip); }
  void Draw(const TFloatRectangle& ScreenRect, bool FlipHorizontal, bool FlipVertical);

 private:
  TDrawableImage* FImage;
  uint32_t FFramesCount;
  uint32_t FFrame = 0;
  bool FSmoothScaling;
  float FFramesPerSecond = 25;
};

}  // namespace tavrel
