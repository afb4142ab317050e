/*
 * Parses text into lines of pieces at construction, then walks those pieces in order for every
 * wrapping, measuring or printing pass. Text pieces measure and draw; command pieces call Apply,
 * which changes the font family and the pass state alike in each kind of pass. TPassGuard pairs
 * BeginPrintState with EndPrintState, so the font family gets back its bold, italic and size
 * afterwards. Styles run on from line to line within a pass, so lines have to be visited from
 * first to last.
 */
#include "ui/TavrelInternalRichText.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelUnicode.h"
#include "base/TavrelUtils.h"
#include "ui/TavrelFonts.h"

namespace tavrel {

namespace {

// Pattern at byte I of L (all patterns lower case); Next is the byte after it.
bool MatchAt(const std::string& L, size_t I, std::string_view Pattern, size_t& Next) {
  // Next is written even when the match fails, so callers may use it only after a true result.
  Next = I + Pattern.size();
  if (Next > L.size()) return false;
  return L.compare(I, Pattern.size(), Pattern) == 0;
}

float HexPair(const std::string& L, size_t Pos) {
  // The bounds test keeps substr from throwing out_of_range when the text ends before this pair.
  // The pair "80" gives 128 / 255, about 0.502.
  std::string_view Pair = Pos < L.size() ? std::string_view(L).substr(Pos, 2) : std::string_view();
  return static_cast<float>(static_cast<double>(StrHexToInt(Pair)) / 255.0);
}

// Start is the first digit after the number sign. Six digits give an opaque colour and eight add
// alpha: ff000080 gives red 1, green 0, blue 0 and alpha about 0.502. C is already partly filled
// when the result is false, and ParseTag then discards it.
bool ParseFontColor(const std::string& L, size_t Start, TTextPropertyCommand& C, size_t& Next) {
  const size_t P = L.find("\">", Start);
  Next = P == std::string::npos ? 0 : P + 2;
  const bool Valid = P != std::string::npos && (P == Start + 6 || P == Start + 8);
  // The pairs are converted before the length is judged: a short or non-hexadecimal value
  // raises the conversion error.
  C.Color[0] = HexPair(L, Start);
  C.Color[1] = HexPair(L, Start + 2);
  C.Color[2] = HexPair(L, Start + 4);
  C.Color[3] = (P != std::string::npos && P == Start + 8) ? HexPair(L, Start + 6) : 1.0f;
  return Valid;
}

// A percentage goes to SizeScale and an HTML size to SizeHtml; the other one stays 0, and Apply
// chooses by testing SizeHtml. "150%" gives SizeScale 1.5.
bool ParseFontSize(const std::string& L, size_t Start, TTextPropertyCommand& C, size_t& Next) {
  const size_t P = L.find("\">", Start);
  if (P == std::string::npos) return false;
  Next = P + 2;
  C.SizeScale = 0;
  const std::string_view V = std::string_view(L).substr(Start, P - Start);
  if (!V.empty() && V.back() == '%') {
    float Value;
    if (!TryStrToSingleWithDot(V.substr(0, V.size() - 1), Value)) return false;
    C.SizeScale = Value / 100.0f;
    return true;
  }
  int64_t N;
  if (!TryStrToInt64(V, N)) return false;
  // Clamped before the 3 is added, so a huge signed value cannot overflow int64_t. "+2" becomes 5,
  // "-1" becomes 2, and "+900" ends at 7 after the second clamp.
  N = std::clamp<int64_t>(N, -1000, 1000);
  if (V[0] == '+' || V[0] == '-') N += 3;
  // The lower bound of 1 also keeps SizeHtml from being 0, which Apply takes as the sign of a
  // percentage.
  C.SizeHtml = static_cast<int32_t>(std::clamp<int64_t>(N, 1, 7));
  return true;
}

// Only these five names are decoded; another ampersand stays literal text. The caller goes on
// behind the entity, so a decoded ampersand is not read again as the start of a new one.
std::unique_ptr<TTextProperty> ParseEntity(const std::string& L, size_t I, size_t& Next) {
  static const struct {
    std::string_view Name;
    const char* Text;
  } Entities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}};
  for (const auto& E : Entities)
    if (MatchAt(L, I, E.Name, Next)) return std::make_unique<TTextPropertyString>(E.Text);
  return nullptr;
}

std::unique_ptr<TTextProperty> ParseComment(const std::string& L, size_t I, size_t& Next) {
  if (!MatchAt(L, I, "<!--", Next)) return nullptr;
  // The search starts behind the opening four bytes, so the opening dashes cannot also serve as
  // closing ones. A comment that does not end within the same line stays visible as text.
  const size_t P = L.find("-->", Next);
  if (P == std::string::npos) return nullptr;
  Next = P + 3;
  // An empty piece consumes the comment's bytes without drawing anything.
  return std::make_unique<TTextPropertyString>();
}

// No pattern is a prefix of another, so table order does not affect the result. Spelling must
// match exactly apart from letter case: an extra space or a single quote leaves the tag as literal
// text.
std::unique_ptr<TTextProperty> ParseTag(const std::string& L, size_t I, size_t& Next) {
  static const struct {
    std::string_view Pattern;
    TTextCommandKind Kind;
  } Tags[] = {{"<b>", ckBoldBegin},          {"</b>", ckBoldEnd},           {"<i>", ckItalicBegin},
              {"</i>", ckItalicEnd},         {"<font color=\"#", ckFontColorBegin},
              {"<font size=\"", ckFontSizeBegin}, {"</font>", ckFontEnd}, {"<small>", ckSmallBegin},
              {"</small>", ckSmallEnd}};
  for (const auto& T : Tags) {
    if (!MatchAt(L, I, T.Pattern, Next)) continue;
    auto C = std::make_unique<TTextPropertyCommand>();
    C->Kind = T.Kind;
    if (T.Kind == ckFontColorBegin) {
      // Start is passed by value, so the function can write Next although the same variable
      // supplied its start position.
      if (!ParseFontColor(L, Next, *C, Next)) return nullptr;
    } else if (T.Kind == ckFontSizeBegin) {
      if (!ParseFontSize(L, Next, *C, Next)) return nullptr;
    }
    return C;
  }
  return nullptr;
}

std::unique_ptr<TTextProperty> ParseMarkup(const std::string& L, size_t I, size_t& Next) {
  if (L[I] == '&') return ParseEntity(L, I, Next);
  if (I + 1 < L.size() && L[I + 1] == '!') return ParseComment(L, I, Next);
  // The closing p tag yields an empty piece, because the gap between paragraphs comes from the
  // opening tag alone.
  if (MatchAt(L, I, "</p>", Next)) return std::make_unique<TTextPropertyString>();
  return ParseTag(L, I, Next);
}

// Has to run before the colour or size changes, since it records the values that the closing tag
// brings back.
void PushFontState(TTavrelFontFamily* Font, TTextPrintState& State) {
  if (!State.FontStack) State.FontStack = std::make_unique<std::vector<TTextFontState>>();
  State.FontStack->push_back(TTextFontState{State.Color, Font->Size()});
}

// Ends a pass also when an exception leaves it.
class TPassGuard {
 public:
  TPassGuard(TRichText& Owner, const TTavrelColor& Color) : FOwner(Owner), State(Owner.BeginPrintState(Color)) {}
  ~TPassGuard() { FOwner.EndPrintState(State); }
  TPassGuard(const TPassGuard&) = delete;
  TPassGuard& operator=(const TPassGuard&) = delete;

 private:
  TRichText& FOwner;

 public:
  std::unique_ptr<TTextPrintState> State;
};

// Starting colour for wrapping and measuring, which draw nothing, so its value has no visible
// effect.
const TTavrelColor OpaqueBlack{0, 0, 0, 1};

}  // namespace

// Each step below 3 multiplies by 0.825 and each step above by its inverse. With Base 20, K 1
// gives about 13.6, K 3 gives 20 and K 5 gives about 29.4.
float SizeFromHtml(int32_t K, float Base) {
  double Factor = 1.0;
  if (K < 3)
    Factor = std::pow(0.825, 3 - K);
  else if (K > 3)
    Factor = std::pow(1.2121212121212122, K - 3);
  return static_cast<float>(static_cast<double>(Base) * Factor);
}

// ---------------------------------------------------------------------------------------------
// Text pieces

void TTextPropertyString::Print(TTavrelFontFamily* Font, TTextPrintState& State, float& X, float Y,
                                int32_t& MaxDisplayChars) {
  // -1 means no limit. Otherwise the remaining count is shared with later pieces and lines, and it
  // stops at 0 instead of running down into -1. With 3 left, "Hello" prints as "Hel" and leaves 0.
  if (MaxDisplayChars == -1) {
    Font->Print(X, Y, State.Color, Text);
  } else {
    const int32_t C = Utf8Length(Text);
    if (C <= MaxDisplayChars) {
      MaxDisplayChars -= C;
      Font->Print(X, Y, State.Color, Text);
    } else {
      if (MaxDisplayChars > 0) Font->Print(X, Y, State.Color, Utf8Copy(Text, 1, MaxDisplayChars));
      MaxDisplayChars = 0;
    }
  }
  // X moves by the width of the full text even after a cut; with 0 left, the text pieces that
  // follow draw nothing.
  X += Font->TextWidth(Text);
}

std::unique_ptr<TTextLine> TTextPropertyString::Wrap(TTavrelFontFamily* Font, TTextPrintState& State,
                                                     float& CurrentWidth, float MaxWidth, TTextLine& Line,
                                                     int32_t Index) {
  // CurrentWidth carries the width used by earlier pieces of this line. The result is the line
  // that takes the overflow, or null when the piece fits.
  if (Text.empty()) return nullptr;
  const char* P = Text.data();
  const size_t Size = Text.size();
  int32_t Len;
  Utf8CharacterToUnicode(P, Size, Len);
  if (Len < 1) Len = 1;
  size_t HeadEnd = std::min<size_t>(static_cast<size_t>(Len), Size);
  // The first character is taken without a width check. Each split therefore uses up at least one
  // character, and wrapping ends even when MaxWidth is narrower than a single one.
  CurrentWidth += Font->TextWidth(Text.substr(0, HeadEnd));
  while (HeadEnd < Size) {
    Utf8CharacterToUnicode(P + HeadEnd, Size - HeadEnd, Len);
    // Bytes with no usable length count as one byte, so that the loop always advances.
    if (Len < 1) Len = 1;
    const size_t CharLen = std::min<size_t>(static_cast<size_t>(Len), Size - HeadEnd);
    const float W = CurrentWidth + Font->TextWidth(Text.substr(HeadEnd, CharLen));
    if (W <= MaxWidth) {
      CurrentWidth = W;
      HeadEnd += CharLen;
      continue;
    }
    // Overflow: break at the last whitespace of the fitting part, or between characters.
    size_t B = std::string::npos;
    for (size_t K = HeadEnd; K-- > 0;) {
      const char Ch = Text[K];
      if (Ch == '\t' || Ch == '\n' || Ch == '\r' || Ch == ' ') {
        B = K;
        break;
      }
    }
    std::string Rest;
    // The whitespace at the break is dropped from both parts. If "ab c" of "ab cd" fits, HeadEnd
    // is 4 and B is 2, giving "ab" and "cd". Without whitespace, "abcd" with room for three
    // characters gives "abc" and "d".
    if (B != std::string::npos) {
      Rest = Text.substr(B + 1);
      Text.resize(B);
    } else {
      Rest = Text.substr(HeadEnd);
      Text.resize(HeadEnd);
    }
    auto NewLine = std::make_unique<TTextLine>(Line.Font);
    NewLine->Add(std::make_unique<TTextPropertyString>(std::move(Rest)));
    // The later pieces move along in order, so commands behind the break still come before the
    // text they style.
    for (auto& Item : Line.ExtractFrom(Index + 1)) NewLine->Add(std::move(Item));
    return NewLine;
  }
  return nullptr;
}

float TTextPropertyString::Width(TTavrelFontFamily* Font, TTextPrintState&) { return Font->TextWidth(Text); }

int32_t TTextPropertyString::CharCount(TTavrelFontFamily*, TTextPrintState&) { return Utf8Length(Text); }

// ---------------------------------------------------------------------------------------------
// Commands

void TTextPropertyCommand::Apply(TTavrelFontFamily* Font, TTextPrintState& State) {
  // Bold and italic are depth counters, so with two nested b tags the first closing one leaves
  // bold on. An unmatched closing tag logs a warning and changes nothing.
  switch (Kind) {
    case ckBoldBegin:
      State.BoldDepth++;
      Font->UseBold = State.BoldDepth != 0;
      break;
    case ckBoldEnd:
      if (State.BoldDepth == 0) {
        LogWarning("HTML", "Mismatched </b>");
      } else {
        State.BoldDepth--;
        Font->UseBold = State.BoldDepth != 0;
      }
      break;
    case ckItalicBegin:
      State.ItalicDepth++;
      Font->UseItalic = State.ItalicDepth != 0;
      break;
    case ckItalicEnd:
      if (State.ItalicDepth == 0) {
        LogWarning("HTML", "Mismatched </i>");
      } else {
        State.ItalicDepth--;
        Font->UseItalic = State.ItalicDepth != 0;
      }
      break;
    case ckFontColorBegin:
      PushFontState(Font, State);
      State.Color = Color;
      break;
    case ckFontSizeBegin:
      PushFontState(Font, State);
      // Both forms scale the size the pass began with, so nested font tags do not multiply.
      if (SizeHtml != 0)
        Font->SetSize(SizeFromHtml(SizeHtml, State.InitialSize));
      else
        Font->SetSize(SizeScale * State.InitialSize);
      break;
    case ckSmallBegin:
      PushFontState(Font, State);
      // Works from the current size, unlike the font tag, so nesting compounds: 20 becomes 16.5
      // and then about 13.6.
      Font->SetSize(static_cast<float>(static_cast<double>(Font->Size()) * 0.825));
      break;
    // Both closing tags pop the same stack, so either one undoes the latest open colour, size or
    // small tag, whichever kind that was.
    case ckFontEnd:
    case ckSmallEnd:
      if (!State.FontStack || State.FontStack->empty()) {
        LogWarning("HTML", "Mismatched </font> or </small>");
      } else {
        const TTextFontState Saved = State.FontStack->back();
        State.FontStack->pop_back();
        State.Color = Saved.Color;
        Font->SetSize(Saved.Size);
      }
      break;
    default:
      throw EInternalError("TTextPropertyCommand.Print unknown enum");
  }
}

void TTextPropertyCommand::Print(TTavrelFontFamily* Font, TTextPrintState& State, float&, float, int32_t&) {
  Apply(Font, State);
}

std::unique_ptr<TTextLine> TTextPropertyCommand::Wrap(TTavrelFontFamily* Font, TTextPrintState& State, float&,
                                                      float, TTextLine&, int32_t) {
  // A command takes no width and never splits a line, but it must be applied so that the text
  // behind it is measured in its real style.
  Apply(Font, State);
  return nullptr;
}

float TTextPropertyCommand::Width(TTavrelFontFamily* Font, TTextPrintState& State) {
  Apply(Font, State);
  return 0;
}

int32_t TTextPropertyCommand::CharCount(TTavrelFontFamily* Font, TTextPrintState& State) {
  Apply(Font, State);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// TTextLine

std::vector<std::unique_ptr<TTextProperty>> TTextLine::ExtractFrom(int32_t Index) {
  std::vector<std::unique_ptr<TTextProperty>> Result;
  // A negative Index takes every piece, and one at or past the end takes none.
  if (Index < 0) Index = 0;
  if (static_cast<size_t>(Index) >= FItems.size()) return Result;
  Result.reserve(FItems.size() - static_cast<size_t>(Index));
  for (size_t K = static_cast<size_t>(Index); K < FItems.size(); K++) Result.push_back(std::move(FItems[K]));
  // Removes the null pointers left by the moves, which a later pass would otherwise dereference.
  FItems.resize(static_cast<size_t>(Index));
  return Result;
}

// Command pieces change State, so it must come from a pass that has already gone through the
// earlier lines.
float TTextLine::CalculateWidth(TTextPrintState& State) {
  WidthKnown = true;
  FWidth = 0;
  for (auto& Item : FItems) FWidth += Item->Width(Font, State);
  return FWidth;
}

float TTextLine::Width() const {
  if (!WidthKnown) throw Exception("Line width not known yet");
  return FWidth;
}

void TTextLine::Print(TTextPrintState& State, float X, float Y, int32_t& MaxDisplayChars) {
  // X is this call's own copy, and each text piece advances it to place the next one;
  // MaxDisplayChars is the caller's counter.
  for (auto& Item : FItems) Item->Print(Font, State, X, Y, MaxDisplayChars);
}

// ---------------------------------------------------------------------------------------------
// TRichText

TRichText::TRichText(TTavrelAbstractFont* AFont, const TTavrelStringList& Text, bool Html) {
  Init(AFont, Text, Html);
}

TRichText::TRichText(TTavrelAbstractFont* AFont, const std::string& Text, bool Html) {
  TTavrelStringList Lines;
  Lines.SetText(Text);
  Init(AFont, Lines, Html);
}

void TRichText::Init(TTavrelAbstractFont* AFont, const TTavrelStringList& Text, bool Html) {
  // A family is used directly, so a pass changes its bold, italic and size for as long as it runs.
  // Any other font becomes the regular font of a private family.
  if (auto* Family = dynamic_cast<TTavrelFontFamily*>(AFont)) {
    Font = Family;
    OwnsFont = false;
  } else {
    Font = new TTavrelFontFamily(nullptr);
    Font->SetRegular(AFont);
    OwnsFont = true;
  }
  try {
    if (Html)
      ParseHtml(Text);
    else
      ParsePlainText(Text);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the private family has to be freed
    // here. A malformed colour value is one way to get here.
    FLines.clear();
    if (OwnsFont) delete Font;
    Font = nullptr;
    throw;
  }
}

TRichText::~TRichText() {
  // The lines still hold the font pointer at this point, but their destruction does not use it.
  if (OwnsFont) delete Font;
  Font = nullptr;
  FLines.clear();
}

void TRichText::ParsePlainText(const TTavrelStringList& Text) {
  FLines.clear();
  FLines.reserve(static_cast<size_t>(Text.Count()));
  // An entry becomes one line with one text piece, even when empty; tags and ampersands stay
  // literal.
  for (int32_t I = 0; I < Text.Count(); I++) {
    auto Line = std::make_unique<TTextLine>(Font);
    Line->Add(std::make_unique<TTextPropertyString>(Text[I]));
    FLines.push_back(std::move(Line));
  }
}

void TRichText::ParseHtml(const TTavrelStringList& Text) {
  FLines.clear();
  FLines.reserve(static_cast<size_t>(Text.Count()));
  for (int32_t I = 0; I < Text.Count(); I++) ParseHtmlLine(Text[I]);
}

void TRichText::ParseHtmlLine(const std::string& S) {
  auto Line = std::make_unique<TTextLine>(Font);
  // Tags are matched in a lower-case copy, while text is cut from S. Lowering byte by byte keeps
  // both the same length, so one index serves both.
  std::string L = S;
  for (char& C : L) C = LowerCaseChar(C);
  size_t LastPos = 0;  // bytes before this one are consumed
  size_t I = 0;
  auto FlushText = [&](size_t At) {
    if (LastPos < At) Line->Add(std::make_unique<TTextPropertyString>(S.substr(LastPos, At - LastPos)));
  };
  auto ContinueAfter = [&](size_t Next) {
    LastPos = Next;
    I = Next;
  };
  while (I < S.size()) {
    if (S[I] != '&' && S[I] != '<') {
      I++;
      continue;
    }
    size_t Next;
    // Ends the line and adds an empty one: "a" and "b" with a p tag between them give three lines,
    // with a br tag only two. Open styles need no copying, as the pass state carries them over.
    if (MatchAt(L, I, "<p>", Next)) {
      FlushText(I);
      FLines.push_back(std::move(Line));
      FLines.push_back(std::make_unique<TTextLine>(Font));
      Line = std::make_unique<TTextLine>(Font);
      ContinueAfter(Next);
    } else if (MatchAt(L, I, "<br>", Next) || MatchAt(L, I, "<br/>", Next) || MatchAt(L, I, "<br />", Next)) {
      FlushText(I);
      FLines.push_back(std::move(Line));
      Line = std::make_unique<TTextLine>(Font);
      ContinueAfter(Next);
    } else if (auto Piece = ParseMarkup(L, I, Next)) {
      FlushText(I);
      Line->Add(std::move(Piece));
      ContinueAfter(Next);
    } else {
      // Unrecognised markup is not consumed. LastPos stays where it is, so the characters come out
      // later as literal text.
      I++;
    }
  }
  // The last line is added even without pieces, so an empty S still gives one line.
  FlushText(S.size());
  FLines.push_back(std::move(Line));
}

std::unique_ptr<TTextPrintState> TRichText::BeginPrintState(const TTavrelColor& Color) {
  auto State = std::make_unique<TTextPrintState>();
  State->SavedBold = Font->UseBold;
  State->SavedItalic = Font->UseItalic;
  // A pass starts in the regular style, whatever the family was set to before.
  Font->UseBold = false;
  Font->UseItalic = false;
  State->Color = Color;
  State->InitialSize = Font->Size();
  return State;
}

void TRichText::EndPrintState(std::unique_ptr<TTextPrintState>& State) {
  // State is null after the first call, so a second one does nothing.
  if (!State) return;
  Font->UseBold = State->SavedBold;
  Font->UseItalic = State->SavedItalic;
  // A size or small tag left open does not carry into the next pass: a text measured or
  // printed every frame must not grow or shrink.
  if (Font->Size() != State->InitialSize) Font->SetSize(State->InitialSize);
  State.reset();
}

void TRichText::Wrap(float MaxWidth) {
  const float Limit = std::ceil(MaxWidth);
  TPassGuard Pass(*this, OpaqueBlack);
  // The size is read anew each round, because a split inserts its remainder at I + 1, where the
  // next round wraps it further under the same pass state.
  for (size_t I = 0; I < FLines.size(); I++) {
    TTextLine& Line = *FLines[I];
    float CurrentWidth = 0;
    for (int32_t J = 0; J < Line.Count(); J++) {
      auto NewLine = Line[J]->Wrap(Font, *Pass.State, CurrentWidth, Limit, Line, J);
      if (NewLine) {
        // Inserting can relocate the pointers in FLines, but Line refers to the object itself and
        // stays valid.
        FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(I + 1), std::move(NewLine));
        break;
      }
    }
  }
}

float TRichText::Width() {
  if (!WidthKnown) {
    WidthKnown = true;
    FWidth = 0;
    TPassGuard Pass(*this, OpaqueBlack);
    for (auto& Line : FLines) {
      // Also stores the width in the line, where Print reads it for middle and right alignment.
      const float W = Line->CalculateWidth(*Pass.State);
      if (W > FWidth) FWidth = W;
    }
  }
  return FWidth;
}

void TRichText::Print(float X, float Y, const TTavrelColor& Color, float LineSpacing,
                      THorizontalPosition Alignment, int32_t MaxDisplayChars) {
  // Line.Width throws until the widths have been calculated.
  if (Alignment == hpMiddle || Alignment == hpRight) Width();
  TPassGuard Pass(*this, Color);
  // Taken once, before any tag is applied, so lines are evenly spaced whatever sizes they contain.
  const float LineHeight = Font->Height();
  const size_t Count = FLines.size();
  for (size_t I = 0; I < Count; I++) {
    TTextLine& Line = *FLines[I];
    // With three lines, Y 10, LineHeight 20 and LineSpacing 2, the lines are printed at 54, 32 and
    // 10.
    const float LineY = Y + static_cast<float>(Count - 1 - I) * (LineHeight + LineSpacing);
    float LineX;
    switch (Alignment) {
      case hpLeft: LineX = X; break;
      // The full width counts even when MaxDisplayChars cuts the text, so a line keeps its
      // position as more of it is shown.
      case hpMiddle: LineX = X - 0.5f * Line.Width(); break;
      case hpRight: LineX = X - Line.Width(); break;
      default: throw EInternalError("TRichText.Print: TextHorizontalAlignment unknown");
    }
    Line.Print(*Pass.State, LineX, LineY, MaxDisplayChars);
  }
}

void RegisterRichTextHooks() {
  // Nothing is kept between calls: each one parses the lines as markup again and discards the
  // pieces afterwards.
  RichTextHooks().Width = [](TTavrelAbstractFont* Font, const TTavrelStringList& Lines) {
    TRichText R(Font, Lines, true);
    return R.Width();
  };
  RichTextHooks().Print = [](TTavrelAbstractFont* Font, const TTavrelStringList& Lines, float X0, float Y0,
                             const TTavrelColor& Color, float LineSpacing, THorizontalPosition Alignment) {
    TRichText R(Font, Lines, true);
    R.Print(X0, Y0, Color, LineSpacing, Alignment, -1);
  };
}

}  // namespace tavrel
