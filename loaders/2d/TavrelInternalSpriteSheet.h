// Sprite sheets in memory: named animations of frames, each frame a rectangle of one shared atlas
// image; the reader of the engine's own sprite-sheet XML and of Starling texture atlases (one
// document format, a few rules apart); and the row packer that regenerates the atlas of an edited
// sheet.
//
// A sheet is read-only (frames are rectangles of the atlas file, as the model format loads them)
// or in edit mode (every frame keeps a copy of its pixels, so the frames can be re-packed). All
// geometry is in whole pixels; Y counts rows from the bottom row of the atlas, as images and
// texture coordinates do (the reader flips the top-down rows of the files).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TStream;
class TTavrelImage;
class TX3DRootNode;

// An edit of a read-only sheet after its loading.
TAVREL_EXCEPTION(EReadOnlyMode, Exception);
// A regeneration of the atlas while some frame has no pixels of its own.
TAVREL_EXCEPTION(ECantRegenerateAtlas, Exception);
// The frames do not fit into the atlas size to generate.
TAVREL_EXCEPTION(ETavrelSpriteSheetAtlasToSmall, Exception);
// An edit-mode frame whose image cannot be made (negative size, or a full frame over
// MaxSpriteSheetFrameSize a side).
TAVREL_EXCEPTION(EInvalidSpriteSheetFrame, Exception);

class TTavrelSpriteSheet;
class TTavrelSpriteSheetAnimation;
class TTavrelSpriteSheetFrame;

using TSpriteSheetEvent = TDelegate<void(TTavrelSpriteSheet* SpriteSheet)>;
using TSpriteSheetAnimationEvent = TDelegate<void(TTavrelSpriteSheetAnimation* Animation)>;
using TSpriteSheetFrameEvent = TDelegate<void(TTavrelSpriteSheetFrame* Frame)>;

// The largest side of a frame image made in edit mode.
constexpr int32_t MaxSpriteSheetFrameSize = 16384;
// Frames per second of an animation that sets none, and the fallback for a value that is not
// positive.
constexpr float DefaultSpriteSheetFramesPerSecond = 8.0f;

// One frame: a rectangle of the atlas and, when trimmed, where it lies in the full frame.
class TTavrelSpriteSheetFrame {
 public:
  explicit TTavrelSpriteSheetFrame(TTavrelSpriteSheetAnimation* AAnimation);
  virtual ~TTavrelSpriteSheetFrame();
  TTavrelSpriteSheetFrame(const TTavrelSpriteSheetFrame&) = delete;
  TTavrelSpriteSheetFrame& operator=(const TTavrelSpriteSheetFrame&) = delete;

  TTavrelSpriteSheetAnimation* Animation() const { return FAnimation; }
  // Bottom-left corner and size of the rectangle in the atlas.
  int32_t X() const { return FX; }
  int32_t Y() const { return FY; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Trimmed() const { return FTrimmed; }
  // The full frame relative to the rectangle, as files state it: FrameX is minus the columns cut
  // away on the left, FrameY minus the rows cut away at the top (not flipped).
  int32_t FrameX() const { return FFrameX; }
  int32_t FrameY() const { return FFrameY; }
  int32_t FrameWidth() const { return FFrameWidth; }
  int32_t FrameHeight() const { return FFrameHeight; }
  // The frame's own pixels at the full frame size (edit mode only), or nullptr.
  TTavrelImage* FrameImage() const { return FFrameImage.get(); }
  bool HasFrameImage() const { return FFrameImage != nullptr; }

  // Each stores a different value and marks the sheet modified; an equal value does nothing.
  // No edit-mode check.
  void SetX(int32_t Value);
  void SetY(int32_t Value);
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  void SetFrameX(int32_t Value);
  void SetFrameY(int32_t Value);
  void SetFrameWidth(int32_t Value);
  void SetFrameHeight(int32_t Value);
  void SetTrimmed(bool Value);

  // The rectangle becomes the full frame (FrameX, FrameY 0); Trimmed stays.
  void Untrim();
  // Takes the rectangle (X, Y, Width, Height) of Atlas as this frame, placed at (OffsetX, OffsetY)
  // (from the bottom) in a full frame of FullWidth x FullHeight, and copies its pixels: the
  // rectangle alone when both offsets are 0, else a full-frame image transparent outside it.
  // EReadOnlyMode in a read-only sheet after loading; EInvalidSpriteSheetFrame for a negative
  // size or a full frame over MaxSpriteSheetFrameSize; EImagePosOutOfRange for a rectangle
  // outside the atlas.
  void SetFrameImage(const TTavrelImage& Atlas, int32_t OffsetX, int32_t OffsetY, int32_t FullWidth,
                     int32_t FullHeight, int32_t AX, int32_t AY, int32_t AWidth, int32_t AHeight);
  // Copies (SourceX, SourceY, SourceWidth, SourceHeight) of the frame image to (AX, AY) of
  // Destination, replacing its pixels, clipped. EReadOnlyMode in a read-only sheet.
  void DrawToImage(TTavrelImage& Destination, int32_t AX, int32_t AY, int32_t SourceX, int32_t SourceY,
                   int32_t SourceWidth, int32_t SourceHeight);

 private:
  void CheckEditMode();
  void NotifyModified();
  template <class T>
  void SetField(T& Field, T Value);

  TTavrelSpriteSheetAnimation* FAnimation;
  int32_t FX = 0, FY = 0, FWidth = 0, FHeight = 0;
  bool FTrimmed = false;
  int32_t FFrameX = 0, FFrameY = 0, FFrameWidth = 0, FFrameHeight = 0;
  std::unique_ptr<TTavrelImage> FFrameImage;
};

// A named, ordered list of frames played at FramesPerSecond.
class TTavrelSpriteSheetAnimation {
 public:
  TTavrelSpriteSheetAnimation(TTavrelSpriteSheet* ASpriteSheet, const std::string& AName);
  virtual ~TTavrelSpriteSheetAnimation();
  TTavrelSpriteSheetAnimation(const TTavrelSpriteSheetAnimation&) = delete;
  TTavrelSpriteSheetAnimation& operator=(const TTavrelSpriteSheetAnimation&) = delete;

  TTavrelSpriteSheet* SpriteSheet() const { return FSpriteSheet; }
  const std::string& Name() const { return FName; }
  float FramesPerSecond() const { return FFramesPerSecond; }
  // Marks the sheet modified, also for the current value.
  void SetFramesPerSecond(float Value);

  int32_t FrameCount() const { return static_cast<int32_t>(FFrames.size()); }
  TTavrelSpriteSheetFrame* Frame(int32_t Index) const { return FFrames.at(static_cast<size_t>(Index)).get(); }
  // A new frame (all numbers 0) at the end: OnFrameAdded, then the sheet is marked modified.
  // EReadOnlyMode in a read-only sheet after loading.
  TTavrelSpriteSheetFrame* AddFrame();

  void CheckEditMode();
  void NotifyModified();

 private:
  TTavrelSpriteSheet* FSpriteSheet;
  std::string FName;
  float FFramesPerSecond = DefaultSpriteSheetFramesPerSecond;
  std::vector<std::unique_ptr<TTavrelSpriteSheetFrame>> FFrames;
};

class TTavrelSpriteSheet {
 public:
  explicit TTavrelSpriteSheet(bool AEditMode);
  virtual ~TTavrelSpriteSheet();
  TTavrelSpriteSheet(const TTavrelSpriteSheet&) = delete;
  TTavrelSpriteSheet& operator=(const TTavrelSpriteSheet&) = delete;

  // Fills the sheet from a sprite-sheet document (TTavrelSpriteSheetLoader). While it reads, the
  // sheet counts as loading: edits are allowed in read-only mode and set no Modified (events do
  // fire). On an error what was read stays.
  void Load(TStream& Stream, const std::string& AUrl);
  // The sheet as an X3D graph (TTavrelSpriteSheetX3DExporter), owned by the caller; a modified
  // sheet regenerates its atlas first (ECantRegenerateAtlas without frame images).
  TX3DRootNode* ToX3D();
  // Packs every frame into a new GeneratedAtlas of MaxAtlasWidth x MaxAtlasHeight
  // (TTavrelSpriteSheetBasicAtlasGen). ECantRegenerateAtlas when a frame has no image.
  void RegenerateAtlas();
  // Every frame has its image (true without frames).
  bool AllFrameImagesLoaded() const;

  int32_t AnimationCount() const { return static_cast<int32_t>(FAnimations.size()); }
  TTavrelSpriteSheetAnimation* Animation(int32_t Index) const {
    return FAnimations.at(static_cast<size_t>(Index)).get();
  }
  // Names compare exactly (letter case counts).
  bool HasAnimation(const std::string& Name) const { return AnimationByName(Name) != nullptr; }
  TTavrelSpriteSheetAnimation* AnimationByName(const std::string& Name) const;
  // The existing animation of that name, unchanged and silently (also in read-only mode); else a
  // new one at the end (EReadOnlyMode in a read-only sheet after loading): OnAnimationAdded, then
  // the sheet is marked modified.
  TTavrelSpriteSheetAnimation* AddAnimation(const std::string& Name);

  const std::string& Url() const { return FUrl; }
  // A different URL: OnUrlChanged, then the sheet is marked modified.
  void SetUrl(const std::string& Value);
  bool EditMode() const { return FEditMode; }
  bool IsModified() const { return FModified; }
  bool Loading() const { return FLoading; }
  // Marks the sheet modified, firing OnModifiedStateChanged at the first change outside loading.
  void SetModified();
  void BeginLoad() { FLoading = true; }
  void EndLoad() { FLoading = false; }
  // EReadOnlyMode unless loading or in edit mode.
  void CheckEditMode() const;

  // The atlas by URL, and its path as the file states it (relative to the file's directory).
  std::string ImageUrl;
  std::string RelativeImagePath;
  // The atlas size that texture coordinates refer to, and the size to regenerate into.
  int32_t AtlasWidth = 1024, AtlasHeight = 1024;
  int32_t MaxAtlasWidth = 1024, MaxAtlasHeight = 1024;
  // The atlas of the last regeneration, or none.
  std::unique_ptr<TTavrelImage> GeneratedAtlas;

  TSpriteSheetEvent OnUrlChanged;
  TSpriteSheetEvent OnModifiedStateChanged;
  TSpriteSheetAnimationEvent OnAnimationAdded;
  TSpriteSheetFrameEvent OnFrameAdded;

 private:
  std::vector<std::unique_ptr<TTavrelSpriteSheetAnimation>> FAnimations;
  std::string FUrl;
  bool FEditMode;
  bool FModified = false;
  bool FLoading = false;
};

// How animation names come from frame names: strictly from a final "_<integer>" (walk_01 ->
// walk), or from any trailing digits and one underscore before them (walk01, walk_01 -> walk).
enum TAnimationNaming { anStrictUnderscore, anTrailingNumber };

// Reads one sprite-sheet document (root <TextureAtlas imagePath width height>, frames
// <SubTexture name x y width height [frameX frameY frameWidth frameHeight fps]>) into a sheet.
// Starling files (by the URL's MIME type) also read settings from the URL's anchor: "fps" and
// "anim-naming" ("strict-underscore" or "trailing-number").
class TTavrelSpriteSheetLoader {
 public:
  // The frame element being read, Y still counted from the top.
  class TSubTexture {
   public:
    TAnimationNaming AnimationNaming = anStrictUnderscore;
    std::string AnimationName;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    int32_t FrameX = 0, FrameY = 0, FrameWidth = 0, FrameHeight = 0;
    bool Trimmed = false;

    void ReadFromXml(const pugi::xml_node& Element);
    // The animation of a frame name by AnimationNaming; "unknown", with a warning, when nothing
    // is left.
    void SetAnimationName(const std::string& RawName);
  };

  TTavrelSpriteSheetLoader(TStream& AStream, const std::string& AUrl, bool ALoadImages);
  virtual ~TTavrelSpriteSheetLoader();
  TTavrelSpriteSheetLoader(const TTavrelSpriteSheetLoader&) = delete;
  TTavrelSpriteSheetLoader& operator=(const TTavrelSpriteSheetLoader&) = delete;

  void Load(TTavrelSpriteSheet& SpriteSheet);

  TStream& Stream;
  // Anchor included.
  std::string Url;
  std::string DisplayUrl;
  float FramesPerSecond = DefaultSpriteSheetFramesPerSecond;
  int32_t ImageWidth = 0, ImageHeight = 0;
  std::string ImageUrl;
  std::string RelativeImagePath;
  TSubTexture SubTexture;
  bool LoadImages;
  bool IsStarling;
  std::unique_ptr<TTavrelImage> AtlasImage;

 private:
  void ReadAnchorSettings();
  void ReadAtlasInfo(const pugi::xml_node& Root);
  void ApplyAtlasInfo(TTavrelSpriteSheet& SpriteSheet);
  void ReadFramesPerSecond(const pugi::xml_node& Element, TTavrelSpriteSheetAnimation& Animation);
  void AddFrameFromSubTexture(TTavrelSpriteSheetAnimation& Animation);
  // Value when it is a usable frame rate, else 8 with a warning.
  float CheckedFramesPerSecond(float Value);
};

// The interface of atlas generators: measuring and packing all frames of a sheet.
class TTavrelSpriteSheetAbstractAtlasGen {
 public:
  TTavrelSpriteSheetAbstractAtlasGen(TTavrelSpriteSheet& ASpriteSheet, int32_t AMaxWidth, int32_t AMaxHeight)
      : SpriteSheet(ASpriteSheet), MaxWidth(AMaxWidth), MaxHeight(AMaxHeight) {}
  virtual ~TTavrelSpriteSheetAbstractAtlasGen() = default;
  TTavrelSpriteSheetAbstractAtlasGen(const TTavrelSpriteSheetAbstractAtlasGen&) = delete;
  TTavrelSpriteSheetAbstractAtlasGen& operator=(const TTavrelSpriteSheetAbstractAtlasGen&) = delete;

  // Whether all frames fit into Width x Height.
  virtual bool FitsInto(int32_t Width, int32_t Height) = 0;
  // The size all frames need, and whether it fits into MaxWidth x MaxHeight.
  virtual bool RequiredSize(int32_t& Width, int32_t& Height) = 0;
  // Places the frames and draws the new atlas.
  virtual void Generate() = 0;

  TTavrelSpriteSheet& SpriteSheet;
  int32_t MaxWidth, MaxHeight;
};

// Rows from the bottom, frames edge to edge in list order at their full size, each row starting
// above the tallest frame placed so far. Every pass untrims all frames. Generate draws an atlas of
// the maximum size; ETavrelSpriteSheetAtlasToSmall when the frames need more.
class TTavrelSpriteSheetBasicAtlasGen : public TTavrelSpriteSheetAbstractAtlasGen {
 public:
  using TTavrelSpriteSheetAbstractAtlasGen::TTavrelSpriteSheetAbstractAtlasGen;
  bool FitsInto(int32_t Width, int32_t Height) override;
  bool RequiredSize(int32_t& Width, int32_t& Height) override;
  void Generate() override;

 private:
  bool Pack(bool Place, int32_t LimitWidth, int32_t LimitHeight, int32_t& NeededWidth, int32_t& NeededHeight);
  void DrawAtlas(int32_t Width, int32_t Height);
};

}  // namespace tavrel
