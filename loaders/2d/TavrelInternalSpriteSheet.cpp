/*
 * Keeps a sprite sheet as a tree: the sheet owns animations, and each animation owns frames. Edit
 * checks and change notices travel up from frame to animation to sheet, where the edit mode,
 * loading and modified flags live. While the sheet is loading, edits are accepted even in
 * read-only mode and do not mark it as modified. Export goes through ToX3D, which first rebuilds
 * the atlas of a modified sheet and for that needs an image in every frame.
 */
#include "loaders/2d/TavrelInternalSpriteSheet.h"

#include "base/TavrelFormat.h"
#include "images/TavrelImages.h"
#include "loaders/2d/X3DLoadInternalSpriteSheet.h"

namespace tavrel {

// Frames ----------------------------------------------------------------------------------------

TTavrelSpriteSheetFrame::TTavrelSpriteSheetFrame(TTavrelSpriteSheetAnimation* AAnimation) : FAnimation(AAnimation) {}

TTavrelSpriteSheetFrame::~TTavrelSpriteSheetFrame() = default;

void TTavrelSpriteSheetFrame::CheckEditMode() { FAnimation->CheckEditMode(); }

void TTavrelSpriteSheetFrame::NotifyModified() { FAnimation->NotifyModified(); }

template <class T>
void TTavrelSpriteSheetFrame::SetField(T& Field, T Value) {
  // Setting the same value again must not mark the sheet as modified, as that would cost an atlas
  // rebuild at the next export.
  if (Field == Value) return;
  Field = Value;
  NotifyModified();
}

void TTavrelSpriteSheetFrame::SetX(int32_t Value) { SetField(FX, Value); }
void TTavrelSpriteSheetFrame::SetY(int32_t Value) { SetField(FY, Value); }
void TTavrelSpriteSheetFrame::SetWidth(int32_t Value) { SetField(FWidth, Value); }
void TTavrelSpriteSheetFrame::SetHeight(int32_t Value) { SetField(FHeight, Value); }
void TTavrelSpriteSheetFrame::SetFrameX(int32_t Value) { SetField(FFrameX, Value); }
void TTavrelSpriteSheetFrame::SetFrameY(int32_t Value) { SetField(FFrameY, Value); }
void TTavrelSpriteSheetFrame::SetFrameWidth(int32_t Value) { SetField(FFrameWidth, Value); }
void TTavrelSpriteSheetFrame::SetFrameHeight(int32_t Value) { SetField(FFrameHeight, Value); }
void TTavrelSpriteSheetFrame::SetTrimmed(bool Value) { SetField(FTrimmed, Value); }

// Widens the region to the full frame and drops the offsets: a 60 x 40 region of a 100 x 80 frame
// becomes 100 x 80.
void TTavrelSpriteSheetFrame::Untrim() {
  SetFrameX(0);
  SetFrameY(0);
  SetWidth(FFrameWidth);
  SetHeight(FFrameHeight);
}

void TTavrelSpriteSheetFrame::SetFrameImage(const TTavrelImage& Atlas, int32_t OffsetX, int32_t OffsetY,
                                            int32_t FullWidth, int32_t FullHeight, int32_t AX, int32_t AY,
                                            int32_t AWidth, int32_t AHeight) {
  CheckEditMode();
  // The image is allocated at the full size, so a size from a file is checked before.
  if (AWidth < 0 || AHeight < 0 || FullWidth < 0 || FullHeight < 0 || FullWidth > MaxSpriteSheetFrameSize ||
      FullHeight > MaxSpriteSheetFrameSize)
    throw EInvalidSpriteSheetFrame(Format(
        "Invalid sprite sheet frame size %d x %d (full frame %d x %d): sizes must not be negative, nor the full "
        "frame larger than %d pixels a side",
        AWidth, AHeight, FullWidth, FullHeight, MaxSpriteSheetFrameSize));
  SetTrimmed(OffsetX != 0 || OffsetY != 0);
  SetX(AX);
  SetY(AY);
  SetWidth(AWidth);
  SetHeight(AHeight);
  SetFrameWidth(FullWidth);
  SetFrameHeight(FullHeight);
  SetFrameX(-OffsetX);
  // OffsetY is counted from the bottom, while this field holds the negated gap above the region.
  // With a full height of 100, a region 60 high and OffsetY 10, the gap is 100 - 60 - 10 = 30 and
  // the result -30.
  SetFrameY(OffsetY - FullHeight + AHeight);
  FFrameImage.reset();
  if (!FTrimmed) {
    FFrameImage = Atlas.MakeExtracted(static_cast<uint32_t>(AX), static_cast<uint32_t>(AY),
                                      static_cast<uint32_t>(AWidth), static_cast<uint32_t>(AHeight));
  } else {
    FFrameImage = Atlas.ClassType().Create(static_cast<uint32_t>(FullWidth), static_cast<uint32_t>(FullHeight),
                                           Atlas.Depth() == 0 ? 1 : Atlas.Depth());
    // The region covers just part of the full frame, so the rest has to be made transparent before
    // drawing.
    FFrameImage->Clear(TVector4Byte{0, 0, 0, 0});
    FFrameImage->DrawFrom(Atlas, OffsetX, OffsetY, AX, AY, AWidth, AHeight, dmOverwrite);
  }
  // The pixels may have changed even when each setter above found its value unchanged.
  NotifyModified();
}

void TTavrelSpriteSheetFrame::DrawToImage(TTavrelImage& Destination, int32_t AX, int32_t AY, int32_t SourceX,
                                          int32_t SourceY, int32_t SourceWidth, int32_t SourceHeight) {
  CheckEditMode();
  // A frame without an image draws nothing and raises no error.
  if (FFrameImage)
    Destination.DrawFrom(*FFrameImage, AX, AY, SourceX, SourceY, SourceWidth, SourceHeight, dmOverwrite);
}

// Animations ------------------------------------------------------------------------------------

TTavrelSpriteSheetAnimation::TTavrelSpriteSheetAnimation(TTavrelSpriteSheet* ASpriteSheet, const std::string& AName)
    : FSpriteSheet(ASpriteSheet), FName(AName) {}

TTavrelSpriteSheetAnimation::~TTavrelSpriteSheetAnimation() = default;

void TTavrelSpriteSheetAnimation::SetFramesPerSecond(float Value) {
  FFramesPerSecond = Value;
  NotifyModified();
}

TTavrelSpriteSheetFrame* TTavrelSpriteSheetAnimation::AddFrame() {
  CheckEditMode();
  FFrames.push_back(std::make_unique<TTavrelSpriteSheetFrame>(this));
  TTavrelSpriteSheetFrame* Frame = FFrames.back().get();
  // The frame is already in the list when the handler runs. The animation keeps ownership, and
  // since the list holds pointers, Frame stays valid when the list grows.
  if (FSpriteSheet->OnFrameAdded) FSpriteSheet->OnFrameAdded(Frame);
  NotifyModified();
  return Frame;
}

void TTavrelSpriteSheetAnimation::CheckEditMode() { FSpriteSheet->CheckEditMode(); }

void TTavrelSpriteSheetAnimation::NotifyModified() { FSpriteSheet->SetModified(); }

// Sheets ----------------------------------------------------------------------------------------

TTavrelSpriteSheet::TTavrelSpriteSheet(bool AEditMode) : FEditMode(AEditMode) {}

TTavrelSpriteSheet::~TTavrelSpriteSheet() {
  GeneratedAtlas.reset();
  FAnimations.clear();
}

void TTavrelSpriteSheet::Load(TStream& Stream, const std::string& AUrl) {
  BeginLoad();
  try {
    TTavrelSpriteSheetLoader Loader(Stream, AUrl, FEditMode);
    Loader.Load(*this);
  } catch (...) {
    // The loading state must end on failure too; left on, it would let later edits skip the edit
    // check and go unnoticed.
    EndLoad();
    throw;
  }
  EndLoad();
}

TX3DRootNode* TTavrelSpriteSheet::ToX3D() {
  // An unmodified sheet keeps its atlas and can be exported without frame images.
  if (FModified) RegenerateAtlas();
  TTavrelSpriteSheetX3DExporter Exporter(*this);
  return Exporter.ExportToX3D();
}

void TTavrelSpriteSheet::RegenerateAtlas() {
  if (!AllFrameImagesLoaded()) throw ECantRegenerateAtlas("Frames images not loaded can't regenerate atlas.");
  TTavrelSpriteSheetBasicAtlasGen Generator(*this, MaxAtlasWidth, MaxAtlasHeight);
  Generator.Generate();
}

bool TTavrelSpriteSheet::AllFrameImagesLoaded() const {
  // A sheet with no frames counts as loaded.
  for (const auto& Animation : FAnimations)
    for (int32_t I = 0; I < Animation->FrameCount(); ++I)
      if (!Animation->Frame(I)->HasFrameImage()) return false;
  return true;
}

TTavrelSpriteSheetAnimation* TTavrelSpriteSheet::AnimationByName(const std::string& Name) const {
  for (const auto& Animation : FAnimations)
    if (Animation->Name() == Name) return Animation.get();
  return nullptr;
}

TTavrelSpriteSheetAnimation* TTavrelSpriteSheet::AddAnimation(const std::string& Name) {
  // Keeps names unique. The lookup comes before the edit check, so asking for an existing
  // animation works in read-only mode as well.
  if (TTavrelSpriteSheetAnimation* Existing = AnimationByName(Name)) return Existing;
  CheckEditMode();
  FAnimations.push_back(std::make_unique<TTavrelSpriteSheetAnimation>(this, Name));
  TTavrelSpriteSheetAnimation* Animation = FAnimations.back().get();
  if (OnAnimationAdded) OnAnimationAdded(Animation);
  SetModified();
  return Animation;
}

void TTavrelSpriteSheet::SetUrl(const std::string& Value) {
  if (FUrl == Value) return;
  FUrl = Value;
  // Listeners hear of the new URL before the modified state changes.
  if (OnUrlChanged) OnUrlChanged(this);
  SetModified();
}

void TTavrelSpriteSheet::SetModified() {
  // The handler fires on the change from unmodified to modified, not on each edit.
  if (FModified || FLoading) return;
  FModified = true;
  if (OnModifiedStateChanged) OnModifiedStateChanged(this);
}

void TTavrelSpriteSheet::CheckEditMode() const {
  if (!FLoading && !FEditMode) throw EReadOnlyMode("Can't edit spritesheet in read only state (reload in edit mode).");
}

}  // namespace tavrel
