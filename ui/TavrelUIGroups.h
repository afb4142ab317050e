// Packed groups: controls placing their children in a row or a column, with a margin around and
// a gap between them, by setting each child's anchors and translation; by default they take the
// size the packed children need. Packing is lazy: before rendering and when the group's size is
// asked for, after something invalidated it.
#pragma once

#include <memory>

#include "base/TavrelPropertyAccess.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelPackedGroup : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelPackedGroup, TTavrelUserInterface)

 public:
  explicit TTavrelPackedGroup(TComponent* Owner);
  ~TTavrelPackedGroup() override;
  static void Publish(TPropertyTable& T);

  float Padding() const { return FPadding; }
  void SetPadding(float Value);
  float Spacing() const { return FSpacing; }
  void SetSpacing(float Value);
  bool AutoSizeWidth() const { return FAutoSizeWidth; }
  void SetAutoSizeWidth(bool Value);
  bool AutoSizeHeight() const { return FAutoSizeHeight; }
  void SetAutoSizeHeight(bool Value);
  // Deprecated: the theme's group frame behind the children.
  bool Frame() const { return FFrame; }
  void SetFrame(bool Value);
  TTavrelColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(const TTavrelColor& Value);
  TTavrelColorPersistent* FrameColorPersistent() const { return FFrameColorPersistent.get(); }

  // Packs the children when something invalidated the last packing.
  void PackChildren();
  bool PackedValid() const { return FPackedValid; }
  float PackedWidth() const { return FPackedWidth; }
  float PackedHeight() const { return FPackedHeight; }

  void BeforeRender() override;
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void VisibleChange(TUiChanges Changes, bool ChangeInitiatedByChildren = false) override;
  void Render() override;
  void EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  // Positions the children; the size they need, UI units.
  virtual void DoPackChildren(float& Width, float& Height) = 0;
  void Loaded() override;
  void InvalidatePacking() { FPackedValid = false; }

 private:
  float FPadding = 0, FSpacing = 0;
  bool FAutoSizeWidth = true, FAutoSizeHeight = true;
  bool FFrame = false;
  TTavrelColor FFrameColor{1, 1, 1, 1};
  std::unique_ptr<TTavrelColorPersistent> FFrameColorPersistent;
  bool FPackedValid = false;
  float FPackedWidth = 0, FPackedHeight = 0;
};

class TTavrelHorizontalGroup : public TTavrelPackedGroup {
  TAVREL_COMPONENT(TTavrelHorizontalGroup, TTavrelPackedGroup)

 public:
  explicit TTavrelHorizontalGroup(TComponent* Owner) : TTavrelPackedGroup(Owner) {}
  static void Publish(TPropertyTable& T);

  TVerticalPosition Alignment() const { return FAlignment; }
  void SetAlignment(TVerticalPosition Value);
  bool LeftToRight() const { return FLeftToRight; }
  void SetLeftToRight(bool Value);

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void DoPackChildren(float& Width, float& Height) override;

 private:
  TVerticalPosition FAlignment = vpMiddle;
  bool FLeftToRight = true;
};

class TTavrelVerticalGroup : public TTavrelPackedGroup {
  TAVREL_COMPONENT(TTavrelVerticalGroup, TTavrelPackedGroup)

 public:
  explicit TTavrelVerticalGroup(TComponent* Owner) : TTavrelPackedGroup(Owner) {}
  static void Publish(TPropertyTable& T);

  THorizontalPosition Alignment() const { return FAlignment; }
  void SetAlignment(THorizontalPosition Value);
  bool TopToBottom() const { return FTopToBottom; }
  void SetTopToBottom(bool Value);

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void DoPackChildren(float& Width, float& Height) override;

 private:
  THorizontalPosition FAlignment = hpLeft;
  bool FTopToBottom = true;
};

}  // namespace tavrel
