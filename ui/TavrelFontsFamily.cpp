// The font family and the customized font: fonts that forward every call to another font.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelFonts.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Font family

TTavrelFontFamily::TTavrelFontFamily(TComponent* Owner) : TTavrelAbstractFont(Owner) {}

TTavrelFontFamily::~TTavrelFontFamily() {
  // Clearing the slots through SetMember withdraws the notifications, so no member keeps a handler
  // that points to a destroyed family.
  for (int I = 0; I < 4; ++I) SetMember(I, nullptr);
}

void TTavrelFontFamily::Publish(TPropertyTable& T) {
  using C = TTavrelFontFamily;
  T.Object("Regular", &C::Regular, &C::SetRegular);
  T.Object("Bold", &C::Bold, &C::SetBold);
  T.Object("Italic", &C::Italic, &C::SetItalic);
  T.Object("BoldItalic", &C::BoldItalic, &C::SetBoldItalic);
}

TPropertyGroups TTavrelFontFamily::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Regular" || PropertyName == "Bold" || PropertyName == "Italic" ||
      PropertyName == "BoldItalic")
    return TPropertyGroups{pgBasic};
  return TTavrelAbstractFont::PropertyGroups(PropertyName);
}

// Puts a font, or null, into one of the four slots and moves the notifications along with it. The
// family does not take ownership of the font.
void TTavrelFontFamily::SetMember(int Index, TTavrelAbstractFont* Value) {
  TTavrelAbstractFont*& M = FMembers[Index];
  if (M == Value) return;
  if (M) {
    M->RemoveFontSizeChangeNotification(TNotifyEvent(this, &TTavrelFontFamily::SubFontChanged));
    bool StillUsed = false;
    // The same font may fill several slots. The size handler is added and removed per slot, but
    // the free notification is shared, so it stays until the last slot lets go. If one font is
    // both Bold and Italic, clearing Bold must keep it, or the Italic pointer would dangle once
    // the font is destroyed.
    for (int I = 0; I < 4; ++I)
      if (I != Index && FMembers[I] == M) StillUsed = true;
    if (!StillUsed) M->RemoveFreeNotification(this);
  }
  M = Value;
  if (M) {
    M->AddFontSizeChangeNotification(TNotifyEvent(this, &TTavrelFontFamily::SubFontChanged));
    M->FreeNotification(this);
  }
}

void TTavrelFontFamily::Notification(TComponent* Component, TOperation Operation) {
  TTavrelAbstractFont::Notification(Component, Operation);
  // A font being destroyed is cleared from all the slots it fills, not just the first match.
  if (Operation == opRemove)
    for (int I = 0; I < 4; ++I)
      if (FMembers[I] == Component) FMembers[I] = nullptr;
}

// Picks the member for the current style and falls back when a slot is empty. With UseBold and
// UseItalic both set but no BoldItalic, Bold wins over Italic; Regular is the last resort. The
// result is null if that is empty too, so callers test it.
TTavrelAbstractFont* TTavrelFontFamily::SubFont() const {
  if (UseBold && UseItalic && BoldItalic()) return BoldItalic();
  if (UseBold && Bold()) return Bold();
  if (UseItalic && Italic()) return Italic();
  return Regular();
}

// A size of 0 means that the member keeps its own size.
bool TTavrelFontFamily::SubFontCustomized() const { return FSize != 0 || CustomizeOutline; }

// Lends the family's size and outline to the member for one call. The member may also be used
// elsewhere, so its properties are pushed first, and UncustomizeSubFont has to follow with the
// matching pop.
void TTavrelFontFamily::CustomizeSubFont(TTavrelAbstractFont* F) {
  if (!SubFontCustomized()) return;
  F->PushProperties();
  if (FSize != 0) F->SetSize(FSize);
  if (CustomizeOutline) {
    F->SetOutline(Outline());
    F->OutlineColor = OutlineColor;
    F->OutlineHighQuality = OutlineHighQuality;
  }
}

void TTavrelFontFamily::UncustomizeSubFont(TTavrelAbstractFont* F) {
  // The condition has to give the same answer as it did in CustomizeSubFont, or pushes and pops
  // would no longer pair up. Size, CustomizeOutline must therefore not change between the two
  // calls.
  if (SubFontCustomized()) F->PopProperties();
}

void TTavrelFontFamily::Measure(float& AHeight, float& ACapHeight, float& ADescenderHeight) {
  TTavrelAbstractFont* F = SubFont();
  if (!F) {
    AHeight = ACapHeight = ADescenderHeight = 0;
    return;
  }
  CustomizeSubFont(F);
  F->Measure(AHeight, ACapHeight, ADescenderHeight);
  UncustomizeSubFont(F);
}

void TTavrelFontFamily::Print(float X, float Y, const TTavrelColor& Color, const std::string& S) {
  TTavrelAbstractFont* F = SubFont();
  if (!F) return;
  CustomizeSubFont(F);
  F->Print(X, Y, Color, S);
  UncustomizeSubFont(F);
}

// Generates the measuring methods, which share one pattern: pick the member, customize it, ask it,
// restore it. The result is held in R because the restore has to come after the measurement. ZERO
// is the answer without a member; for TextMove it stands in parentheses, since the comma inside
// its braces would otherwise split the macro argument.
#define TAVREL_FAMILY_FORWARD(RESULT, NAME, ZERO)  \
  RESULT TTavrelFontFamily::NAME(const std::string& S) { \
    TTavrelAbstractFont* F = SubFont();            \
    if (!F) return ZERO;                           \
    CustomizeSubFont(F);                           \
    const RESULT R = F->NAME(S);                   \
    UncustomizeSubFont(F);                         \
    return R;                                      \
  }
TAVREL_FAMILY_FORWARD(float, TextWidth, 0.0f)
TAVREL_FAMILY_FORWARD(float, TextHeight, 0.0f)
TAVREL_FAMILY_FORWARD(float, TextHeightBase, 0.0f)
TAVREL_FAMILY_FORWARD(TVector2, TextMove, (TVector2{0, 0}))
#undef TAVREL_FAMILY_FORWARD

float TTavrelFontFamily::GetSize() const {
  // The family's own size wins because CustomizeSubFont would apply it to the member anyway.
  if (FSize != 0) return FSize;
  const TTavrelAbstractFont* F = SubFont();
  return F ? F->GetSize() : 0.0f;
}

bool TTavrelFontFamily::FontLoaded() const { return Regular() && Regular()->FontLoaded(); }

void TTavrelFontFamily::PrepareResources() {
  // All members are prepared, not just the current one, so a later change of style finds its font
  // ready.
  for (TTavrelAbstractFont* M : FMembers)
    if (M) M->PrepareResources();
}

void TTavrelFontFamily::GLContextClose() {
  for (TTavrelAbstractFont* M : FMembers)
    if (M) M->GLContextClose();
}

// ---------------------------------------------------------------------------------------------
// Customized font

TCustomizedFont::TCustomizedFont(TComponent* Owner) : TTavrelAbstractFont(Owner) {}

TCustomizedFont::~TCustomizedFont() { ReleaseSourceFonts(); }

void TCustomizedFont::BeforeDestruction() {
  // Load creates source fonts that this object owns, so they are let go before destruction
  // proceeds. The destructor repeats the call, which then finds nothing left to release.
  ReleaseSourceFonts();
  TTavrelAbstractFont::BeforeDestruction();
}

void TCustomizedFont::ReleaseSourceFonts() {
  SetSourceFont(nullptr);
  for (TTavrelAbstractFont* F : FAlternatives) F->RemoveFreeNotification(this);
  FAlternatives.clear();
  // SetSourceFont updates the current font while the alternatives are still listed, so it may have
  // chosen one of them. The pointer is therefore cleared last.
  FCurrentSourceFont = nullptr;
}

void TCustomizedFont::SetSourceFont(TTavrelAbstractFont* Value) {
  if (FSourceFont == Value) return;
  if (FSourceFont) {
    FSourceFont->RemoveFontSizeChangeNotification(TNotifyEvent(this, &TCustomizedFont::SourceFontChanged));
    // A font that is also an alternative still needs its free notification, or its entry in the
    // list would dangle after its destruction.
    if (std::find(FAlternatives.begin(), FAlternatives.end(), FSourceFont) == FAlternatives.end())
      FSourceFont->RemoveFreeNotification(this);
  }
  FSourceFont = Value;
  if (FSourceFont) {
    FSourceFont->AddFontSizeChangeNotification(TNotifyEvent(this, &TCustomizedFont::SourceFontChanged));
    FSourceFont->FreeNotification(this);
  }
  UpdateCurrentSourceFont();
}

// F must not be null. Alternatives register for destruction but not for size changes, unlike the
// main source font.
void TCustomizedFont::AddAlternativeSourceFont(TTavrelAbstractFont* F) {
  FAlternatives.push_back(F);
  F->FreeNotification(this);
  UpdateCurrentSourceFont();
}

void TCustomizedFont::Notification(TComponent* Component, TOperation Operation) {
  TTavrelAbstractFont::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == FSourceFont) FSourceFont = nullptr;
  FAlternatives.erase(std::remove_if(FAlternatives.begin(), FAlternatives.end(),
                                     [Component](TTavrelAbstractFont* F) { return F == Component; }),
                      FAlternatives.end());
  // The current font may be the one that is going away, so the choice is made again after both the
  // source and the list are cleaned.
  UpdateCurrentSourceFont();
}

void TCustomizedFont::SetSize(float Value) {
  if (FSize == Value) return;
  TTavrelAbstractFont::SetSize(Value);
  // The requested size decides which source fits best, so the choice is renewed with it.
  UpdateCurrentSourceFont();
}

// Finds the source whose stored size is nearest to ForSize. With a source font of 10 and
// alternatives of 20 and 30, a request for 25 gives distances 15, 5 and 5; the comparison is
// strict, so the earlier one, 20, wins. A request for 0 asks for no particular size and gets the
// main source font.
TTavrelAbstractFont* TCustomizedFont::BestSourceFont(float ForSize) const {
  TTavrelAbstractFont* Result = FSourceFont;
  if (FAlternatives.empty() || ForSize == 0) return Result;
  // Without a main source font the distance starts at the largest float, so an alternative can
  // take the lead.
  float Best = FSourceFont ? std::fabs(FSourceFont->FSizeField() - ForSize) : std::numeric_limits<float>::max();
  for (TTavrelAbstractFont* F : FAlternatives) {
    const float D = std::fabs(F->FSizeField() - ForSize);
    if (Best > D) {
      Result = F;
      Best = D;
    }
  }
  return Result;
}

void TCustomizedFont::Load(const std::string& Url, const std::vector<int32_t>& Sizes, bool AntiAliased,
                           const TUnicodeCharSet* Characters) {
  SetSourceFont(nullptr);
  for (TTavrelAbstractFont* F : FAlternatives) F->RemoveFreeNotification(this);
  FAlternatives.clear();
  // SetSourceFont returns early when there was no source font, so the current font is updated here
  // once more, now with an empty list.
  UpdateCurrentSourceFont();
  for (size_t I = 0; I < Sizes.size(); ++I) {
    TTavrelFont* F = new TTavrelFont(this);
    // The last argument makes each font take its loaded size as its Size, and that is what
    // BestSourceFont compares. For sizes 10, 20 and 40 the font of 10 becomes the main source and
    // the others alternatives.
    F->Load(Url, uint32_t(Sizes[I]), AntiAliased, Characters, true);
    if (I == 0)
      SetSourceFont(F);
    else
      AddAlternativeSourceFont(F);
  }
}

// Requires a current source font, which the callers check first. The closest source seldom has the
// exact size, so it is scaled to FSize for one call and restored by Uncustomize.
void TCustomizedFont::Customize() {
  if (FSize == 0) return;
  FCurrentSourceFont->PushProperties();
  FCurrentSourceFont->SetSize(FSize);
}

void TCustomizedFont::Uncustomize() {
  if (FSize != 0) FCurrentSourceFont->PopProperties();
}

void TCustomizedFont::Measure(float& AHeight, float& ACapHeight, float& ADescenderHeight) {
  if (!FCurrentSourceFont) {
    AHeight = ACapHeight = ADescenderHeight = 0;
    return;
  }
  Customize();
  FCurrentSourceFont->Measure(AHeight, ACapHeight, ADescenderHeight);
  Uncustomize();
}

void TCustomizedFont::Print(float X, float Y, const TTavrelColor& Color, const std::string& S) {
  if (!FCurrentSourceFont) return;
  Customize();
  FCurrentSourceFont->Print(X, Y, Color, S);
  Uncustomize();
}

// Same pattern as the family's macro, but around the source font already chosen, so no lookup
// takes place per call.
#define TAVREL_CUSTOMIZED_FORWARD(RESULT, NAME, ZERO)  \
  RESULT TCustomizedFont::NAME(const std::string& S) { \
    if (!FCurrentSourceFont) return ZERO;              \
    Customize();                                       \
    const RESULT R = FCurrentSourceFont->NAME(S);      \
    Uncustomize();                                     \
    return R;                                          \
  }
TAVREL_CUSTOMIZED_FORWARD(float, TextWidth, 0.0f)
TAVREL_CUSTOMIZED_FORWARD(float, TextHeight, 0.0f)
TAVREL_CUSTOMIZED_FORWARD(float, TextHeightBase, 0.0f)
TAVREL_CUSTOMIZED_FORWARD(TVector2, TextMove, (TVector2{0, 0}))
#undef TAVREL_CUSTOMIZED_FORWARD

float TCustomizedFont::GetSize() const {
  if (FSize != 0) return FSize;
  // With FSize at 0 BestSourceFont returns the main source font, so its size is the one in effect.
  if (FCurrentSourceFont && FSourceFont) return FSourceFont->GetSize();
  return 0;
}

bool TCustomizedFont::FontLoaded() const { return FSourceFont && FSourceFont->FontLoaded(); }

void TCustomizedFont::PrepareResources() {
  if (FSourceFont) FSourceFont->PrepareResources();
  for (TTavrelAbstractFont* F : FAlternatives) F->PrepareResources();
}

void TCustomizedFont::GLContextClose() {
  if (FSourceFont) FSourceFont->GLContextClose();
  for (TTavrelAbstractFont* F : FAlternatives) F->GLContextClose();
}

// ---------------------------------------------------------------------------------------------

void RegisterFonts() {
  static bool Registered = false;
  // Repeated calls do nothing, so the component types are registered once.
  if (Registered) return;
  Registered = true;
  RegisterSerializableComponent<TTavrelFont>("Font");
  RegisterSerializableComponent<TTavrelBitmapFont>("Bitmap Font");
  RegisterSerializableComponent<TTavrelFontFamily>("Font Family");
}

}  // namespace tavrel
