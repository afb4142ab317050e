// The abstract font: measurement cache, properties stack, line breaking, printing of lines.
#include "ui/TavrelFonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelCallbacks.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelUnicode.h"
#include "glbase/TavrelRenderContext.h"

namespace tavrel {

namespace {
// NaN never equals anything, as the comparison of floats gives.
bool SameSize(float A, float B) { return A == B; }

// The live fonts, in creation order; one context-close listener closes them from the last to the
// first, as separate listeners would run. Never destroyed: fonts that live in static storage (or
// are owned by it) unregister from it at exit, in any order.
std::vector<TTavrelAbstractFont*>& LiveFonts() {
  // The vector is allocated once and the pointer never deleted, so a font destroyed late at exit
  // still finds a valid list.
  static std::vector<TTavrelAbstractFont*>* const Fonts = new std::vector<TTavrelAbstractFont*>;
  return *Fonts;
}

void CloseAllFonts() {
  std::vector<TTavrelAbstractFont*>& Fonts = LiveFonts();
  // The size is tested again on each step because closing a font may remove entries; an index now
  // past the end is skipped.
  for (size_t I = Fonts.size(); I > 0; --I)
    if (I <= Fonts.size()) Fonts[I - 1]->GLContextClose();
}

}  // namespace

TRichTextHooks& RichTextHooks() {
  static TRichTextHooks Hooks;
  return Hooks;
}

TTavrelAbstractFont::TTavrelAbstractFont(TComponent* Owner) : TTavrelComponent(Owner) {
  static bool ListenerAdded = false;
  // Only the first font ever created registers the listener; a second registration would close
  // each font twice.
  if (!ListenerAdded) {
    ListenerAdded = true;
    ApplicationProperties()->OnGLContextClose().Add(TGLContextEvent(&CloseAllFonts));
  }
  LiveFonts().push_back(this);
}

TTavrelAbstractFont::~TTavrelAbstractFont() {
  // Must happen before the object is gone, or CloseAllFonts would call through a dangling pointer.
  std::erase(LiveFonts(), this);
  // GLContextClose of a descendant has already run in its own destructor.
  if (FPropertiesStack && !FPropertiesStack->empty())
    LogWarningNoCategory(
        "TTavrelAbstractFont.FPropertiesStack not empty, possibly internal error: Push/PopProperties calls not "
        "balanced, or we break because of exception in the middle of rendering");
}

void TTavrelAbstractFont::Publish(TPropertyTable& T) {
  using C = TTavrelAbstractFont;
  // The StoredWhen predicates compare with the same literals that initialise the fields in the
  // class, so a new default has to be changed in both places.
  T.String("MeasureHeight", &C::MeasureHeight, &C::SetMeasureHeight).StoredWhen(&C::IsMeasureHeightStored);
  T.String("MeasureCapHeight", &C::MeasureCapHeight, &C::SetMeasureCapHeight)
      .StoredWhen(&C::IsMeasureCapHeightStored);
  T.String("MeasureDescenderHeight", &C::MeasureDescenderHeight, &C::SetMeasureDescenderHeight)
      .StoredWhen(&C::IsMeasureDescenderHeightStored);
}

void TTavrelAbstractFont::Measure(float& AHeight, float& ACapHeight, float& ADescenderHeight) {
  AHeight = TextHeight(FMeasureHeight);
  ACapHeight = TextHeightBase(FMeasureCapHeight);
  // Counts characters, not bytes, so a sample pair of accented letters is accepted too.
  const int32_t Count = Utf8Length(FMeasureDescenderHeight);
  if (Count == 2) {
    TUtf8Iterator It;
    It.Start(FMeasureDescenderHeight);
    It.GetNext();
    const size_t Split = It.Position();
    // The descender is the height of the first character less that of the second. With "ya", if y
    // is 14 high and a is 10, the result is 4. A pair in the wrong order would go negative and is
    // clamped to 0.
    ADescenderHeight = TextHeight(FMeasureDescenderHeight.substr(0, Split)) -
                       TextHeight(FMeasureDescenderHeight.substr(Split));
    if (ADescenderHeight < 0) ADescenderHeight = 0;
  } else {
    ADescenderHeight = 0;
    if (Count != 0)
      LogWarningNoCategory(Format("MeasureDescenderHeight must have 0 or 2 Unicode characters, but has %d: \"%s\"",
                                  Count, FMeasureDescenderHeight));
  }
}

void TTavrelAbstractFont::SetSize(float Value) {
  // The measurements need no reset here, since UpdateMeasurements compares the size they were
  // taken at with FSize.
  if (!SameSize(FSize, Value)) FSize = Value;
}

void TTavrelAbstractFont::UpdateMeasurements() {
  // The measurements are valid only for FMeasuredSize. Setters that affect them without touching
  // the size store -1 there, which forces a new Measure at the next query.
  if (SameSize(FMeasuredSize, FSize)) return;
  Measure(FHeight, FCapHeight, FDescenderHeight);
  // Recorded after Measure, so an exception there leaves the old mark and the next query tries
  // again.
  FMeasuredSize = FSize;
}

float TTavrelAbstractFont::Height() {
  UpdateMeasurements();
  return FHeight;
}
float TTavrelAbstractFont::DescenderHeight() {
  UpdateMeasurements();
  return FDescenderHeight;
}
float TTavrelAbstractFont::CapHeight() {
  UpdateMeasurements();
  return FCapHeight;
}

void TTavrelAbstractFont::SetOutline(uint32_t Value) {
  if (FOutline != Value) {
    FOutline = Value;
    FMeasuredSize = -1;
  }
}

void TTavrelAbstractFont::SetMeasureHeight(const std::string& Value) {
  if (FMeasureHeight != Value) {
    FMeasureHeight = Value;
    FMeasuredSize = -1;
  }
}
void TTavrelAbstractFont::SetMeasureCapHeight(const std::string& Value) {
  if (FMeasureCapHeight != Value) {
    FMeasureCapHeight = Value;
    FMeasuredSize = -1;
  }
}
void TTavrelAbstractFont::SetMeasureDescenderHeight(const std::string& Value) {
  if (FMeasureDescenderHeight != Value) {
    FMeasureDescenderHeight = Value;
    FMeasuredSize = -1;
  }
}

void TTavrelAbstractFont::PushProperties() {
  if (!FPropertiesStack) FPropertiesStack = std::make_unique<std::vector<TSavedProperties>>();
  // Saves the FSize field and not GetSize, which descendants may override.
  FPropertiesStack->push_back(TSavedProperties{FSize, FOutline, OutlineColor, OutlineHighQuality, TargetImage});
}

void TTavrelAbstractFont::PopProperties() {
  if (!FPropertiesStack || FPropertiesStack->empty())
    throw Exception(
        "Cannot do TTavrelAbstractFont.PopProperties, stack empty. Every PopProperties should match previous "
        "PushProperties");
  // A copy, and the entry is popped only at the end, so it stays on the stack if a setter throws.
  const TSavedProperties P = FPropertiesStack->back();
  // Goes through the virtual setter, so descendants that react to a size change see the restored
  // size as well.
  SetSize(P.Size);
  SetOutline(P.Outline);
  OutlineColor = P.OutlineColor;
  OutlineHighQuality = P.OutlineHighQuality;
  TargetImage = P.TargetImage;
  FPropertiesStack->pop_back();
}

void TTavrelAbstractFont::FontChanged() {
  // Invalidated before the listeners are called, so one that asks for Height gets a fresh value.
  FMeasuredSize = -1;
  if (FFontSizeNotifications) FFontSizeNotifications->CallAll(this);
}

void TTavrelAbstractFont::AddFontSizeChangeNotification(const TNotifyEvent& Event) {
  if (!FFontSizeNotifications) FFontSizeNotifications = std::make_unique<TNotifyEventList>();
  FFontSizeNotifications->Add(Event);
}

void TTavrelAbstractFont::RemoveFontSizeChangeNotification(const TNotifyEvent& Event) {
  if (FFontSizeNotifications) FFontSizeNotifications->Remove(Event);
}

void TTavrelAbstractFont::BreakLines(const std::string& Text, TTavrelStringList& Broken, float MaxLineWidth) {
  TTavrelStringList Unbroken;
  Unbroken.SetText(Text);
  BreakLines(Unbroken, Broken, MaxLineWidth);
}

void TTavrelAbstractFont::BreakLines(const TTavrelStringList& Unbroken, TTavrelStringList& Broken,
                                     float MaxLineWidth) {
  // Lines already in Broken are kept as they are; breaking starts at the first appended one.
  // Unbroken must be a different list, since its count is read on each pass while Broken grows.
  const int32_t FirstToBreak = Broken.Count();
  for (int32_t I = 0; I < Unbroken.Count(); ++I) Broken.Add(Unbroken[I]);
  BreakLines(Broken, MaxLineWidth, FirstToBreak);
}

void TTavrelAbstractFont::BreakLines(TTavrelStringList& Broken, float MaxLineWidth, int32_t FirstToBreak) {
  std::string Char;
  // Count is read anew each time, so the remainder inserted after a broken line is itself examined
  // and broken next.
  for (int32_t I = FirstToBreak; I < Broken.Count(); ++I) {
    // A copy, because the list entry is replaced below while Head still points into this text.
    const std::string Line = Broken[I];
    TUtf8Iterator It;
    It.Start(Line);
    if (!It.GetNext()) continue;
    // The first character is accepted whatever its width. Every break therefore consumes
    // something, and the loop ends even when MaxLineWidth is narrower than one glyph.
    size_t HeadBytes = It.Position();  // bytes of the characters that fit
    float LineWidth = TextWidth(Line.substr(0, HeadBytes));
    bool TooLong = false;
    size_t Before = HeadBytes;
    while (It.GetNext()) {
      const float NewWidth = LineWidth + TextWidth(Line.substr(Before, It.Position() - Before));
      // A line exactly MaxLineWidth wide still fits. The width is a sum of single character
      // widths.
      if (MaxLineWidth < NewWidth) {
        TooLong = true;
        break;
      }
      LineWidth = NewWidth;
      Before = It.Position();
      HeadBytes = Before;
    }
    if (!TooLong) continue;
    const std::string_view Head(Line.data(), HeadBytes);
    // Searching bytes is fine in UTF-8, as these ASCII codes never occur inside a longer sequence.
    // With 10 pixels per character and a limit of 80, "hello world" has the head "hello wo"; the
    // space at 5 gives "hello" and "world", and the space itself is dropped.
    const size_t P = Head.find_last_of("\t\n\r ");
    std::string NewLine;
    if (P != std::string_view::npos) {
      NewLine = Line.substr(P + 1);
      Broken.SetStrings(I, Line.substr(0, P));
    } else {
      // Without whitespace in the head the word is cut between characters, and nothing is dropped.
      NewLine = Line.substr(HeadBytes);
      Broken.SetStrings(I, Line.substr(0, HeadBytes));
    }
    Broken.Insert(I + 1, NewLine);
  }
}

float TTavrelAbstractFont::MaxTextWidth(const TTavrelStringList& Lines, bool Html) {
  if (Html && RichTextHooks().Width) return RichTextHooks().Width(this, Lines);
  // An empty list has width 0.
  float Result = 0;
  for (int32_t I = 0; I < Lines.Count(); ++I) Result = std::max(Result, TextWidth(Lines[I]));
  return Result;
}

void TTavrelAbstractFont::PrintStrings(float X0, float Y0, const TTavrelColor& Color, const TTavrelStringList& Lines,
                                       bool Html, float LineSpacing, THorizontalPosition TextHorizontalAlignment) {
  if (Html && RichTextHooks().Print) {
    RichTextHooks().Print(this, Lines, X0, Y0, Color, LineSpacing, TextHorizontalAlignment);
    return;
  }
  bool Culling = false;
  TRectangle R;
  // Without a render context or an active scissor, every line is printed.
  if (TRenderContext* Context = RenderContext(); Context && Context->Scissors().Count() > 0) {
    R = Context->Scissors().FinalScissor();
    Culling = !R.IsEmpty();
  }
  const int32_t Count = Lines.Count();
  for (int32_t I = 0; I < Count; ++I) {
    // Y0 is the baseline of the last line, and earlier lines stack upwards. For 3 lines, height 20
    // and spacing 5, the baselines are Y0 + 50, Y0 + 25 and Y0.
    const float Baseline = Y0 + (Height() + LineSpacing) * float(Count - 1 - I);
    // Skips a line before its width is measured when the band from its baseline up to Height lies
    // wholly above or below the scissor.
    if (Culling && (float(R.Bottom) + float(R.Height) < Baseline || float(R.Bottom) > Baseline + Height())) continue;
    float X;
    switch (TextHorizontalAlignment) {
      case hpLeft: X = X0; break;
      case hpMiddle: X = X0 - TextWidth(Lines[I]) * 0.5f; break;
      case hpRight: X = X0 - TextWidth(Lines[I]); break;
      default: throw EInternalError("TTavrelAbstractFont.PrintStrings: TextHorizontalAlignment unknown");
    }
    Print(X, Baseline, Color, Lines[I]);
  }
}

}  // namespace tavrel
