// Fonts of the user interface: the abstract font (measuring, line breaking, printing lists of
// lines), the texture font drawing a glyph atlas, the bitmap font drawing a grid image, the font
// family and the customized font that forward to other fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TTavrelImage;
class TTextureFontData;
class TDrawableImage;
class TGLSLProgram;
class TUnicodeCharSet;
class TNotifyEventList;

class TTavrelAbstractFont : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelAbstractFont, TTavrelComponent)

 public:
  // One entry of the properties stack.
  class TSavedProperties {
   public:
    float Size = 0;
    uint32_t Outline = 0;
    TTavrelColor OutlineColor{0, 0, 0, 1};
    bool OutlineHighQuality = false;
    TTavrelImage* TargetImage = nullptr;
  };

  explicit TTavrelAbstractFont(TComponent* Owner);
  ~TTavrelAbstractFont() override;
  static void Publish(TPropertyTable& T);

  // Measures Height, CapHeight and DescenderHeight.
  virtual void Measure(float& AHeight, float& ACapHeight, float& ADescenderHeight);
  // Frees GPU resources.
  virtual void GLContextClose() {}
  virtual void SetSize(float Value);
  virtual bool FontLoaded() const = 0;
  // One line of UTF-8 text, the pen starting at (X, Y) on the baseline, screen pixels, Y up.
  virtual void Print(float X, float Y, const TTavrelColor& Color, const std::string& S) = 0;
  virtual void PrepareResources() {}
  virtual float TextWidth(const std::string& S) = 0;
  // Full height of the glyphs of S, above and below the baseline.
  virtual float TextHeight(const std::string& S) = 0;
  // Height above the baseline.
  virtual float TextHeightBase(const std::string& S) = 0;
  // How far printing S moves the pen.
  virtual TVector2 TextMove(const std::string& S) = 0;
  virtual float GetSize() const { return FSize; }

  float Size() const { return GetSize(); }
  float Height();
  float DescenderHeight();
  float CapHeight();
  float MeasuredSize() const { return FMeasuredSize; }
  // The font's own size field, whatever GetSize answers.
  float FSizeField() const { return FSize; }

  uint32_t Outline() const { return FOutline; }
  void SetOutline(uint32_t Value);
  TTavrelColor OutlineColor{0, 0, 0, 1};
  bool OutlineHighQuality = false;
  // When set, Print draws into this image (not owned) instead of the screen.
  TTavrelImage* TargetImage = nullptr;

  const std::string& MeasureHeight() const { return FMeasureHeight; }
  void SetMeasureHeight(const std::string& Value);
  const std::string& MeasureCapHeight() const { return FMeasureCapHeight; }
  void SetMeasureCapHeight(const std::string& Value);
  const std::string& MeasureDescenderHeight() const { return FMeasureDescenderHeight; }
  void SetMeasureDescenderHeight(const std::string& Value);

  void PushProperties();
  // Exception when nothing was pushed.
  void PopProperties();
  // Invalidates the measurements and tells the listeners.
  void FontChanged();
  void AddFontSizeChangeNotification(const TNotifyEvent& Event);
  void RemoveFontSizeChangeNotification(const TNotifyEvent& Event);

  void BreakLines(const std::string& Text, TTavrelStringList& Broken, float MaxLineWidth);
  void BreakLines(const TTavrelStringList& Unbroken, TTavrelStringList& Broken, float MaxLineWidth);
  void BreakLines(TTavrelStringList& Broken, float MaxLineWidth, int32_t FirstToBreak);
  float MaxTextWidth(const TTavrelStringList& Lines, bool Html = false);
  void PrintStrings(float X0, float Y0, const TTavrelColor& Color, const TTavrelStringList& Lines, bool Html,
                    float LineSpacing, THorizontalPosition TextHorizontalAlignment = hpLeft);

 protected:
  float FSize = 0;

 private:
  void UpdateMeasurements();
  bool IsMeasureHeightStored() const { return FMeasureHeight != "AOHIypq"; }
  bool IsMeasureCapHeightStored() const { return FMeasureCapHeight != "HI"; }
  bool IsMeasureDescenderHeightStored() const { return FMeasureDescenderHeight != "ya"; }

  float FMeasuredSize = -1;
  float FHeight = 0, FCapHeight = 0, FDescenderHeight = 0;
  std::string FMeasureHeight = "AOHIypq", FMeasureCapHeight = "HI", FMeasureDescenderHeight = "ya";
  uint32_t FOutline = 0;
  std::unique_ptr<std::vector<TSavedProperties>> FPropertiesStack;
  std::unique_ptr<TNotifyEventList> FFontSizeNotifications;
};

// Text with markup over a font: its width and its printing. Set by the rich-text module; without
// it, text with markup is measured and printed as plain lines.
struct TRichTextHooks {
  float (*Width)(TTavrelAbstractFont* Font, const TTavrelStringList& Lines) = nullptr;
  void (*Print)(TTavrelAbstractFont* Font, const TTavrelStringList& Lines, float X0, float Y0,
                const TTavrelColor& Color, float LineSpacing, THorizontalPosition Alignment) = nullptr;
};
TRichTextHooks& RichTextHooks();

// A glyph atlas of a font file (or ready font data) drawn as textured quads.
class TTavrelFont : public TTavrelAbstractFont {
  TAVREL_COMPONENT(TTavrelFont, TTavrelAbstractFont)

 public:
  explicit TTavrelFont(TComponent* Owner);
  ~TTavrelFont() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  void GLContextClose() override;
  bool FontLoaded() const override { return FFontData != nullptr; }
  void Print(float X, float Y, const TTavrelColor& Color, const std::string& S) override;
  void PrepareResources() override;
  float TextWidth(const std::string& S) override;
  float TextHeight(const std::string& S) override;
  float TextHeightBase(const std::string& S) override;
  TVector2 TextMove(const std::string& S) override;

  // Characters nullptr: printable ASCII. The caller keeps Characters.
  void Load(const std::string& AUrl, uint32_t ASize, bool AAntiAliased, const TUnicodeCharSet* Characters,
            bool UpdateProperties = true);
  void LoadFontData(TTextureFontData* Data, bool AOwnsFontData, bool UpdateProperties);
  void FreeFontData() { LoadFontData(nullptr, false, false); }

  TTextureFontData* FontData() const { return FFontData; }
  TDrawableImage* DrawableImage() const { return FDrawableImage.get(); }
  TGLSLProgram* DistanceFieldShader() const { return FDistanceFieldShader.get(); }
  float Scale() const;

  const std::string& Url() const { return FUrl; }
  void SetUrl(const std::string& Value);
  bool DistanceField() const { return FDistanceField; }
  void SetDistanceField(bool Value);
  uint32_t OptimalSize() const { return FOptimalSize; }
  void SetOptimalSize(uint32_t Value);
  bool AntiAliased() const { return FAntiAliased; }
  void SetAntiAliased(bool Value);
  bool LoadBasicCharacters() const { return FLoadBasicCharacters; }
  void SetLoadBasicCharacters(bool Value);
  const std::string& LoadCharacters() const { return FLoadCharacters; }
  void SetLoadCharacters(const std::string& Value);

  // The quads of the last Print to the screen.
  const std::vector<TFloatRectangle>& ScreenRects() const { return FScreenRects; }
  const std::vector<TFloatRectangle>& ImageRects() const { return FImageRects; }
  int32_t LastQuadCount() const { return FLastCount; }
  // The outline quads of the last Print to the screen (0 without an outline).
  int32_t LastOutlineQuadCount() const { return FLastOutlineCount; }

 private:
  void ReloadFont();
  void CreateDistanceFieldShader();
  int32_t PrintPass(float X, float Y, const std::string& S, bool OutlinePass);

  bool FDistanceField = false;
  TTextureFontData* FFontData = nullptr;
  bool FOwnsFontData = false;
  std::unique_ptr<TDrawableImage> FDrawableImage;
  std::unique_ptr<TGLSLProgram> FDistanceFieldShader;
  std::vector<TFloatRectangle> FScreenRects, FImageRects;
  int32_t FLastCount = 0, FLastOutlineCount = 0;
  std::string FUrl;
  uint32_t FOptimalSize = 20;
  bool FAntiAliased = true;
  bool FLoadBasicCharacters = true;
  std::string FLoadCharacters;
};

// A fixed-width font drawn from a grid image of cells, codes from 32 on, first row at the top.
class TTavrelBitmapFont : public TTavrelAbstractFont {
  TAVREL_COMPONENT(TTavrelBitmapFont, TTavrelAbstractFont)

 public:
  explicit TTavrelBitmapFont(TComponent* Owner);
  ~TTavrelBitmapFont() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  void GLContextClose() override;
  void SetSize(float Value) override;
  bool FontLoaded() const override { return FImage != nullptr; }
  void Print(float X, float Y, const TTavrelColor& Color, const std::string& S) override;
  void PrepareResources() override;
  float TextWidth(const std::string& S) override;
  float TextHeight(const std::string& S) override;
  float TextHeightBase(const std::string& S) override;
  TVector2 TextMove(const std::string& S) override;

  void FreeImage();
  TTavrelImage* Image() const { return FImage.get(); }
  TDrawableImage* DrawableImage() const { return FDrawableImage.get(); }

  const std::string& ImageUrl() const { return FImageUrl; }
  void SetImageUrl(const std::string& Value);
  uint32_t ImageColumns() const { return FImageColumns; }
  // EInvalidArgument for 0.
  void SetImageColumns(uint32_t Value);
  uint32_t ImageRows() const { return FImageRows; }
  // EInvalidArgument for 0.
  void SetImageRows(uint32_t Value);
  uint32_t ImageMargin() const { return FImageMargin; }
  void SetImageMargin(uint32_t Value);
  float DisplayMargin() const { return FDisplayMargin; }
  void SetDisplayMargin(float Value);

  int32_t GlyphWidth() const;
  int32_t GlyphHeight() const;
  float Scale() const;
  float CharDisplayWidth() const;
  float CharDisplayHeight() const;
  float ScaledDisplayMargin() const;
  bool NeedsSmoothScaling() const;

  const std::vector<TFloatRectangle>& ScreenRects() const { return FScreenRects; }
  const std::vector<TFloatRectangle>& ImageRects() const { return FImageRects; }
  int32_t LastQuadCount() const { return FLastCount; }

 private:
  std::unique_ptr<TDrawableImage> FDrawableImage;
  std::string FImageUrl;
  std::unique_ptr<TTavrelImage> FImage;
  uint32_t FImageColumns = 8, FImageRows = 8, FImageMargin = 0;
  float FDisplayMargin = 2.0f;
  std::vector<TFloatRectangle> FScreenRects, FImageRects;
  int32_t FLastCount = 0;
};

// A regular, bold, italic and bold-italic font; UseBold and UseItalic choose the member used.
class TTavrelFontFamily : public TTavrelAbstractFont {
  TAVREL_COMPONENT(TTavrelFontFamily, TTavrelAbstractFont)

 public:
  explicit TTavrelFontFamily(TComponent* Owner);
  ~TTavrelFontFamily() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  void Measure(float& AHeight, float& ACapHeight, float& ADescenderHeight) override;
  void GLContextClose() override;
  bool FontLoaded() const override;
  void Print(float X, float Y, const TTavrelColor& Color, const std::string& S) override;
  void PrepareResources() override;
  float TextWidth(const std::string& S) override;
  float TextHeight(const std::string& S) override;
  float TextHeightBase(const std::string& S) override;
  TVector2 TextMove(const std::string& S) override;
  float GetSize() const override;

  TTavrelAbstractFont* Regular() const { return FMembers[0]; }
  void SetRegular(TTavrelAbstractFont* Value) { SetMember(0, Value); }
  TTavrelAbstractFont* Bold() const { return FMembers[1]; }
  void SetBold(TTavrelAbstractFont* Value) { SetMember(1, Value); }
  TTavrelAbstractFont* Italic() const { return FMembers[2]; }
  void SetItalic(TTavrelAbstractFont* Value) { SetMember(2, Value); }
  TTavrelAbstractFont* BoldItalic() const { return FMembers[3]; }
  void SetBoldItalic(TTavrelAbstractFont* Value) { SetMember(3, Value); }

  bool UseBold = false;
  bool UseItalic = false;
  bool CustomizeOutline = false;

  // The member in use (may be nullptr).
  TTavrelAbstractFont* SubFont() const;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  void SetMember(int Index, TTavrelAbstractFont* Value);
  void SubFontChanged(TObject* Sender) { FontChanged(); }
  bool SubFontCustomized() const;
  void CustomizeSubFont(TTavrelAbstractFont* F);
  void UncustomizeSubFont(TTavrelAbstractFont* F);

  TTavrelAbstractFont* FMembers[4] = {nullptr, nullptr, nullptr, nullptr};
};

// A source font plus alternatives of other sizes; each call uses the one nearest to Size.
class TCustomizedFont : public TTavrelAbstractFont {
  TAVREL_COMPONENT(TCustomizedFont, TTavrelAbstractFont)

 public:
  explicit TCustomizedFont(TComponent* Owner);
  ~TCustomizedFont() override;

  void Measure(float& AHeight, float& ACapHeight, float& ADescenderHeight) override;
  void GLContextClose() override;
  void SetSize(float Value) override;
  bool FontLoaded() const override;
  void Print(float X, float Y, const TTavrelColor& Color, const std::string& S) override;
  void PrepareResources() override;
  float TextWidth(const std::string& S) override;
  float TextHeight(const std::string& S) override;
  float TextHeightBase(const std::string& S) override;
  TVector2 TextMove(const std::string& S) override;
  float GetSize() const override;

  TTavrelAbstractFont* SourceFont() const { return FSourceFont; }
  void SetSourceFont(TTavrelAbstractFont* Value);
  void AddAlternativeSourceFont(TTavrelAbstractFont* F);
  const std::vector<TTavrelAbstractFont*>& AlternativeSourceFonts() const { return FAlternatives; }
  TTavrelAbstractFont* CurrentSourceFont() const { return FCurrentSourceFont; }
  TTavrelAbstractFont* BestSourceFont(float ForSize) const;
  void Load(const std::string& Url, const std::vector<int32_t>& Sizes, bool AntiAliased,
            const TUnicodeCharSet* Characters);

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  // Lets go of the source fonts while they are whole: owned ones are deleted before the
  // destructor body runs.
  void BeforeDestruction() override;

 private:
  void ReleaseSourceFonts();
  void SourceFontChanged(TObject* Sender) { FontChanged(); }
  void UpdateCurrentSourceFont() { FCurrentSourceFont = BestSourceFont(FSize); }
  void Customize();
  void Uncustomize();

  TTavrelAbstractFont* FSourceFont = nullptr;
  std::vector<TTavrelAbstractFont*> FAlternatives;
  TTavrelAbstractFont* FCurrentSourceFont = nullptr;
};

// Registers the font classes for design files.
void RegisterFonts();

}  // namespace tavrel
