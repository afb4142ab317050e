// The label: lines of plain text or text with markup, optionally wrapped to a width, aligned in
// the control, with paddings and a limit on the characters shown; by default sized to its text.
// The laid-out text is kept until something it depends on changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelStringUtils.h"
#include "math/TavrelColors.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUITextControl.h"

namespace tavrel {

class TRichText;

class TTavrelLabel : public TTavrelUserInterfaceFont {
  TAVREL_COMPONENT(TTavrelLabel, TTavrelUserInterfaceFont)

 public:
  explicit TTavrelLabel(TComponent* Owner);
  ~TTavrelLabel() override;

  static void Publish(TPropertyTable& T);

  // The lines; any change of them asks for a new layout.
  TTavrelStringList* Text() const { return FText.get(); }
  void SetText(const TTavrelStringList& Value);
  // The lines joined by line breaks, without one after the last; setting splits at line breaks.
  std::string Caption() const;
  void SetCaption(const std::string& Value);

  float PaddingHorizontal() const { return FPaddingHorizontal; }
  void SetPaddingHorizontal(float Value);
  float PaddingVertical() const { return FPaddingVertical; }
  void SetPaddingVertical(float Value);
  // Added to both paddings.
  float Padding() const { return FPadding; }
  void SetPadding(float Value);
  // Extra space between lines, before UI scaling (takes effect at the next layout or draw).
  float LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(float Value) { FLineSpacing = Value; }
  TTavrelColor Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value) { FColor = Value; }
  TTavrelColorPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  // The lines use markup (also published as "Tags").
  bool Html() const { return FHtml; }
  void SetHtml(bool Value);
  // Deprecated: a frame drawn from FrameThemeImage, tinted by FrameColor.
  bool Frame() const { return FFrame; }
  void SetFrame(bool Value) { FFrame = Value; }
  TTavrelColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(const TTavrelColor& Value) { FFrameColor = Value; }
  TTavrelColorPersistent* FrameColorPersistent() const { return FFrameColorPersistent.get(); }
  TThemeImage FrameThemeImage = tiLabelFrame;
  // Wrap width in UI units including the paddings; 0 does not wrap.
  float MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(float Value);
  THorizontalPosition Alignment() const { return FAlignment; }
  void SetAlignment(THorizontalPosition Value);
  // Used only by a label that is not auto-sized.
  TVerticalPosition VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(TVerticalPosition Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  // Code points shown; -1 shows all.
  int32_t MaxDisplayChars() const { return FMaxDisplayChars; }
  void SetMaxDisplayChars(int32_t Value);
  bool CaptionTranslate() const { return FCaptionTranslate; }
  void SetCaptionTranslate(bool Value) { FCaptionTranslate = Value; }

  // The laid-out (and wrapped) text, built at the first need and kept in CachedText.
  TRichText* GetTextToRender() const;
  TRichText* CachedText() const { return FCachedText.get(); }

  std::string GetMainText() const override { return Caption(); }
  void SetMainText(const std::string& Value) override { SetCaption(Value); }
  void TranslateTexts(const TTranslatePropertyEvent& Event) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void UIScaleChanged() override;
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void Render() override;
  void EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const override;
  void FontChanged() override;

 protected:
  void Loaded() override;

 private:
  void TextChanged();
  void FreeCachedText();

  std::unique_ptr<TTavrelStringList> FText;
  float FPaddingHorizontal = 0, FPaddingVertical = 0, FPadding = 0;
  float FLineSpacing = 2;
  TTavrelColor FColor{0, 0, 0, 1};
  bool FHtml = false;
  bool FFrame = false;
  TTavrelColor FFrameColor{1, 1, 1, 1};
  float FMaxWidth = 0;
  THorizontalPosition FAlignment = hpLeft;
  TVerticalPosition FVerticalAlignment = vpBottom;
  bool FAutoSize = true;
  int32_t FMaxDisplayChars = -1;
  mutable std::unique_ptr<TRichText> FCachedText;
  bool FCaptionTranslate = true;
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent;
  std::unique_ptr<TTavrelColorPersistent> FFrameColorPersistent;
};

// The text of the text tooltip (TTavrelUserInterfaceFont.TooltipRender).
class TTavrelLabelTooltip : public TTavrelLabel {
  TAVREL_COMPONENT(TTavrelLabelTooltip, TTavrelLabel)

 public:
  explicit TTavrelLabelTooltip(TComponent* Owner) : TTavrelLabel(Owner) {}
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override {
    TTavrelLabel::PreferredSize(PreferredWidth, PreferredHeight);
  }
};

}  // namespace tavrel
