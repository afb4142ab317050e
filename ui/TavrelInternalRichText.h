// Text with HTML-like markup as lines of pieces (text runs and style commands), measured,
// word-wrapped and printed with a font family whose bold, italic and size the commands drive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStringUtils.h"
#include "math/TavrelColors.h"
#include "math/TavrelRectangles.h"

namespace tavrel {

class TTavrelAbstractFont;
class TTavrelFontFamily;
class TTextLine;

enum TTextCommandKind : uint8_t {
  ckBoldBegin,
  ckBoldEnd,
  ckItalicBegin,
  ckItalicEnd,
  ckFontColorBegin,
  ckFontSizeBegin,
  ckFontEnd,
  ckSmallBegin,
  ckSmallEnd
};

// Saved colour and size of one colour, size or small tag.
class TTextFontState {
 public:
  TTavrelColor Color{0, 0, 0, 1};
  float Size = 0;
};

// The state of one measuring, wrapping or printing pass.
class TTextPrintState {
 public:
  TTavrelColor Color{0, 0, 0, 1};
  float InitialSize = 0;
  std::unique_ptr<std::vector<TTextFontState>> FontStack;
  int32_t BoldDepth = 0;
  int32_t ItalicDepth = 0;
  bool SavedBold = false;
  bool SavedItalic = false;
};

class TTextProperty {
 public:
  virtual ~TTextProperty() = default;
  virtual void Print(TTavrelFontFamily* Font, TTextPrintState& State, float& X, float Y,
                     int32_t& MaxDisplayChars) = 0;
  virtual std::unique_ptr<TTextLine> Wrap(TTavrelFontFamily* Font, TTextPrintState& State, float& CurrentWidth,
                                          float MaxWidth, TTextLine& Line, int32_t Index) = 0;
  virtual float Width(TTavrelFontFamily* Font, TTextPrintState& State) = 0;
  virtual int32_t CharCount(TTavrelFontFamily* Font, TTextPrintState& State) = 0;
};

class TTextPropertyString : public TTextProperty {
 public:
  TTextPropertyString() = default;
  explicit TTextPropertyString(std::string AText) : Text(std::move(AText)) {}
  void Print(TTavrelFontFamily* Font, TTextPrintState& State, float& X, float Y, int32_t& MaxDisplayChars) override;
  std::unique_ptr<TTextLine> Wrap(TTavrelFontFamily* Font, TTextPrintState& State, float& CurrentWidth,
                                  float MaxWidth, TTextLine& Line, int32_t Index) override;
  float Width(TTavrelFontFamily* Font, TTextPrintState& State) override;
  int32_t CharCount(TTavrelFontFamily* Font, TTextPrintState& State) override;

  std::string Text;
};

class TTextPropertyCommand : public TTextProperty {
 public:
  void Print(TTavrelFontFamily* Font, TTextPrintState& State, float& X, float Y, int32_t& MaxDisplayChars) override;
  std::unique_ptr<TTextLine> Wrap(TTavrelFontFamily* Font, TTextPrintState& State, float& CurrentWidth,
                                  float MaxWidth, TTextLine& Line, int32_t Index) override;
  float Width(TTavrelFontFamily* Font, TTextPrintState& State) override;
  int32_t CharCount(TTavrelFontFamily* Font, TTextPrintState& State) override;
  // Changes the state and the family as this command says.
  void Apply(TTavrelFontFamily* Font, TTextPrintState& State);

  TTextCommandKind Kind = ckBoldBegin;
  TTavrelColor Color{0, 0, 0, 0};
  int32_t SizeHtml = 0;
  float SizeScale = 0;
};

// A size for an HTML font size 1..7 (3 is Base).
float SizeFromHtml(int32_t K, float Base);

// One output line: an owning list of pieces.
class TTextLine {
 public:
  using TPrintState = TTextPrintState;
  using TFontState = TTextFontState;

  explicit TTextLine(TTavrelFontFamily* AFont) : Font(AFont) {}

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TTextProperty* operator[](int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  void Add(std::unique_ptr<TTextProperty> Item) { FItems.push_back(std::move(Item)); }
  // Moves out the pieces from Index on.
  std::vector<std::unique_ptr<TTextProperty>> ExtractFrom(int32_t Index);

  float CalculateWidth(TTextPrintState& State);
  // The width of the last calculation; Exception before any.
  float Width() const;
  void Print(TTextPrintState& State, float X, float Y, int32_t& MaxDisplayChars);

  bool WidthKnown = false;
  float FWidth = 0;
  TTavrelFontFamily* Font = nullptr;

 private:
  std::vector<std::unique_ptr<TTextProperty>> FItems;
};

class TRichText {
 public:
  TRichText(TTavrelAbstractFont* AFont, const TTavrelStringList& Text, bool Html);
  TRichText(TTavrelAbstractFont* AFont, const std::string& Text, bool Html);
  ~TRichText();
  TRichText(const TRichText&) = delete;
  TRichText& operator=(const TRichText&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
  TTextLine* operator[](int32_t Index) const { return FLines.at(static_cast<size_t>(Index)).get(); }

  // Splits lines so that each fits into MaxWidth (rounded up to a whole number).
  void Wrap(float MaxWidth);
  // The widest line; calculated once.
  float Width();
  // Prints the lines, the last at Y, earlier ones higher. MaxDisplayChars -1 shows everything.
  void Print(float X, float Y, const TTavrelColor& Color, float LineSpacing, THorizontalPosition Alignment,
             int32_t MaxDisplayChars = -1);

  std::unique_ptr<TTextPrintState> BeginPrintState(const TTavrelColor& Color);
  void EndPrintState(std::unique_ptr<TTextPrintState>& State);

  bool WidthKnown = false;
  float FWidth = 0;
  TTavrelFontFamily* Font = nullptr;
  bool OwnsFont = false;

 private:
  void Init(TTavrelAbstractFont* AFont, const TTavrelStringList& Text, bool Html);
  void ParsePlainText(const TTavrelStringList& Text);
  void ParseHtml(const TTavrelStringList& Text);
  void ParseHtmlLine(const std::string& S);

  std::vector<std::unique_ptr<TTextLine>> FLines;
};

// Makes the fonts measure and print text with markup through TRichText.
void RegisterRichTextHooks();

}  // namespace tavrel
