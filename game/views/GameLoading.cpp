/*
 * Finds an era's picture on disk and stacks the controls of the overlay over the running game. The
 * chosen URL lives in the global LoadingImageUrl, so a picture picked earlier for the same era is
 * used again. The constructor inserts everything from back to front: dark root, backdrop, bottom
 * band, then title, bar, message and tip on the band. After that SetProgress changes just the
 * bar's width and the message, and Hide switches off the root.
 */
#include "game/views/GameLoading.h"

#include <algorithm>
#include <array>

#include "base/TavrelFormat.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekData.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

std::string LoadingImageUrl;

namespace {

// Held as std::string copies so that EraFolderName can return a reference that stays valid.
const std::array<std::string, 4> LoadingEraFolders = {std::string(EraIds[0]), std::string(EraIds[1]),
                                                     std::string(EraIds[2]), std::string(EraIds[3])};
const std::array<std::string, 4> LoadingEraCaptions = {"Fantasy", "Středověk", "Moderna", "Sci-fi"};

const std::array<std::string, 8> LoadingTips = {
    "Ctrl+A v průzkumu označí celou družinu – kliknutím na pole jdou všichni.",
    "Za nízkou zídkou nebo bednou se kryj klávesou B, nepřítel tě pak hůř trefí.",
    "Klik do minimapy vpravo dole přesune kameru.",
    "Boj začne útokem, nebo ručně klávesou F9 – tvůj tým pak hraje první.",
    "Přes ploty a nízké překážky postavy samy přeskočí, na bedny a sudy vyskočí.",
    "Klávesa O prohledá okolí a odhalí pasti do tří polí.",
    "Mířený zásah (M) do hlavy nebo končetin bere víc ABP, ale vyplatí se.",
    "Štěstí (U) přehodí minutí nebo zruší kritický neúspěch.",
};

// Keeps the table index in range: era -1 reads entry 0 and era 7 reads entry 3.
size_t LoadingEraIndex(int32_t Era) { return static_cast<size_t>(std::clamp(Era, 0, 3)); }

// Only uxFile counts as existing; the empty URL is rejected before UriExists is asked.
bool LoadingFileExists(const std::string& Url) { return !Url.empty() && UriExists(Url) == uxFile; }

// The URL without the extension of its last path segment.
std::string LoadingWithoutExtension(const std::string& Url) {
  // A dot before the last slash belongs to a folder, so "a.b/pic" comes back whole, while
  // "loading/scifi_2.jpg" becomes "loading/scifi_2".
  const size_t Slash = Url.find_last_of('/');
  const size_t Dot = Url.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return Url;
  return Url.substr(0, Dot);
}

TTavrelLabel* LoadingLabel(TComponent* Owner, TTavrelUserInterface* Parent, const std::string& Caption,
                           float Size, const TTavrelColor& Colour) {
  auto* L = new TTavrelLabel(Owner);
  L->SetCaption(Caption);
  L->SetFontSize(Size);
  L->SetColor(Colour);
  Parent->InsertFront(L);
  return L;
}

}  // namespace

const std::string& EraFolderName(int32_t Era) { return LoadingEraFolders[LoadingEraIndex(Era)]; }
const std::string& EraCaption(int32_t Era) { return LoadingEraCaptions[LoadingEraIndex(Era)]; }

void PickLoadingImage(int32_t Era) {
  // Cleared first, so an era without pictures ends with an empty URL, for which AddBackdrop adds
  // nothing.
  LoadingImageUrl.clear();
  const int32_t Start = GameRandomBelow(4);
  for (int32_t I = 0; I < 4; ++I) {
    // The modulo wraps the search round: Start 2 tries the files _3, _4, _1 and _2, each once.
    const std::string Candidate =
        Format("tavrel-data:/images/loading/%s_%d.jpg", EraFolderName(Era), (Start + I) % 4 + 1);
    if (LoadingFileExists(Candidate)) {
      LoadingImageUrl = Candidate;
      return;
    }
  }
}

void AddBackdrop(TComponent* Owner, TTavrelUserInterface* Parent, const std::string& Url, float BottomMargin,
                 float Brightness) {
  if (!LoadingFileExists(Url)) return;
  const TTavrelColor Tint{Brightness, Brightness, Brightness, 1};

  // "moderna_2.jpg" looks for "moderna_2_bg.jpg". It is inserted before the frame and so stays
  // behind the sharp picture.
  const std::string Background = LoadingWithoutExtension(Url) + "_bg.jpg";
  if (LoadingFileExists(Background)) {
    auto* Bg = new TTavrelImageControl(Owner);
    Bg->SetFullSize(true);
    Bg->SetStretch(true);
    Bg->SetProportionalScaling(psEnclose);
    Bg->SetColor(Tint);
    Bg->SetUrl(Background);
    Parent->InsertFront(Bg);
  }

  // An undrawn container whose bottom border reserves BottomMargin; the picture's fractions of 1
  // then measure the area that is left.
  auto* Frame = new TTavrelUserInterface(Owner);
  Frame->SetFullSize(true);
  Frame->Border()->SetBottom(BottomMargin);
  Parent->InsertFront(Frame);

  auto* Picture = new TTavrelImageControl(Owner);
  Picture->SetStretch(true);
  Picture->SetProportionalScaling(psFit);
  Picture->SetWidthFraction(1);
  Picture->SetHeightFraction(1);
  Picture->AnchorHorizontal(hpMiddle);
  Picture->AnchorVertical(vpMiddle);
  Picture->SetColor(Tint);
  Picture->SetUrl(Url);
  Frame->InsertFront(Picture);

  // The fades are children of Picture, so their 14 % width and full height are measured against it
  // and not against the screen.
  const std::array<std::pair<const char*, THorizontalPosition>, 2> Edges = {
      std::pair{"tavrel-data:/images/ui/edge_fade.png", hpLeft},
      std::pair{"tavrel-data:/images/ui/edge_fade_r.png", hpRight}};
  for (const auto& [EdgeUrl, Side] : Edges) {
    // A missing fade leaves the edge hard rather than asking the loader for it.
    if (!LoadingFileExists(EdgeUrl)) continue;
    auto* Edge = new TTavrelImageControl(Owner);
    Edge->SetStretch(true);
    Edge->SetWidthFraction(0.14f);
    Edge->SetHeightFraction(1);
    Edge->AnchorHorizontal(Side);
    Edge->SetUrl(EdgeUrl);
    Picture->InsertFront(Edge);
  }
}

TLoadingScreen::TLoadingScreen(TComponent* Owner, TTavrelUserInterface* Parent, int32_t Era) {
  // A URL containing "/scifi_" is kept for era 3. An empty URL or one of another era leads to a
  // new pick.
  if (LoadingImageUrl.find("/" + EraFolderName(Era) + "_") == std::string::npos) PickLoadingImage(Era);

  Root = new TTavrelRectangleControl(Owner);
  Root->SetFullSize(true);
  Root->SetColor(TTavrelColor{0.03f, 0.03f, 0.04f, 1});
  Parent->InsertFront(Root);

  // The margin equals the height of Band below, so the fitted picture ends where the band begins;
  // change both together.
  AddBackdrop(Owner, Root, LoadingImageUrl, 150, 1);

  auto* Band = new TTavrelRectangleControl(Owner);
  Band->SetWidthFraction(1);
  Band->SetHeight(150);
  Band->AnchorVertical(vpBottom);
  Band->SetColor(TTavrelColor{0.02f, 0.02f, 0.03f, 0.78f});
  Root->InsertFront(Band);

  auto* Title = LoadingLabel(Owner, Band, "Připravuje se bitva  ·  " + EraCaption(Era), 26,
                             TTavrelColor{1, 0.82f, 0.4f, 1});
  Title->AnchorHorizontal(hpLeft, 40);
  Title->AnchorVertical(vpTop, -18);

  auto* Track = new TTavrelRectangleControl(Owner);
  Track->SetWidth(BarWidth);
  Track->SetHeight(8);
  Track->SetColor(TTavrelColor{1, 1, 1, 0.15f});
  Track->AnchorHorizontal(hpLeft, 40);
  Track->AnchorVertical(vpTop, -64);
  Band->InsertFront(Track);

  BarFill = new TTavrelRectangleControl(Owner);
  BarFill->SetWidth(0);
  BarFill->SetHeight(8);
  BarFill->SetColor(TTavrelColor{1, 0.82f, 0.4f, 1});
  Track->InsertFront(BarFill);

  MessageLabel = LoadingLabel(Owner, Band, "", 15, TTavrelColor{0.85f, 0.85f, 0.85f, 1});
  // With BarWidth 520 this is 576, which is 16 to the right of the track's end.
  MessageLabel->AnchorHorizontal(hpLeft, 40 + BarWidth + 16);
  MessageLabel->AnchorVertical(vpTop, -58);

  Tip = LoadingTips[static_cast<size_t>(GameRandomBelow(static_cast<int32_t>(LoadingTips.size())))];
  auto* TipLabel = LoadingLabel(Owner, Band, "Tip: " + Tip, 15, TTavrelColor{0.75f, 0.75f, 0.72f, 1});
  TipLabel->AnchorHorizontal(hpLeft, 40);
  TipLabel->AnchorVertical(vpBottom, 22);

  // Has to follow the creation of BarFill and MessageLabel, since SetProgress writes to both
  // without a null test.
  SetProgress(0, "Generuje se mapa…");
}

// With BarWidth 520, a fraction of 0.25 gives a fill of 130 and 1.7 gives 520. The bar may also go
// back, as no earlier maximum is kept.
void TLoadingScreen::SetProgress(float Fraction, const std::string& Message) {
  // NaN counts as nothing done.
  const float F = Fraction > 0 ? std::min(Fraction, 1.0f) : 0.0f;
  BarFill->SetWidth(F * BarWidth);
  MessageLabel->SetCaption(Message);
}

// The controls stay with their Owner and are just switched off. The raw pointers of this class are
// valid only as long as that Owner keeps the controls.
void TLoadingScreen::Hide() { Root->SetExists(false); }

}  // namespace quillan
