// The text layout of a screen checked the way a player reads it: every label's text and every
// button's caption, as drawn (in window pixels), must lie inside each panel around it and inside
// the screen, and must run neither into another text beside it nor over the edge of a panel, bar
// or picture. A text that a panel drawn over it hides whole is no fault; a text that a scrolling
// list clips away is not looked at. And small text is drawn the way a player sees it: every glyph
// shows (a thin stem must not vanish when an atlas is scaled down).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelUnicode.h"
#include "images/TavrelImages.h"
#include "math/TavrelRectangles.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan::test {

// What a screen places on purpose where the rules below would object: texts set outside their
// panel (the turn marker above its chip) and panels that float over the others while they are
// open (the key help over the log).
struct TLayoutExemptions {
  std::function<bool(const tavrel::TTavrelUserInterface&)> OutsidePanel;
  std::function<bool(const tavrel::TTavrelUserInterface&)> Overlay;
};

// The battle HUD's turn marker, which stands above the chip of the unit on turn.
inline bool IsHudTurnMarker(const tavrel::TTavrelUserInterface& C) {
  const auto* L = dynamic_cast<const tavrel::TTavrelLabel*>(&C);
  return L && L->Caption() == "▼";
}

namespace layout_detail {

// A text or a filled area as drawn, in drawing order.
struct TItem {
  const tavrel::TTavrelUserInterface* Control;
  tavrel::TFloatRectangle Rect;
  std::string Caption;  // empty for an area
  size_t Order;
};

// The part of the window that a text covers, or an empty rectangle for a control without text.
inline tavrel::TFloatRectangle TextRectangle(const tavrel::TTavrelUserInterface& C, std::string& Caption) {
  using namespace tavrel;
  const TFloatRectangle R = C.RenderRectangle();
  if (const auto* L = dynamic_cast<const TTavrelLabel*>(&C)) {
    Caption = L->Caption();
    if (Caption.empty()) return TFloatRectangle::Empty();
    if (L->AutoSize()) return R;
    // A label of a fixed size prints from its left edge (or centre, or right edge) upwards.
    TTavrelAbstractFont* F = L->GetFont();
    const float S = L->UIScale();
    TRichText* T = L->GetTextToRender();
    const float W = T->Width();
    const auto N = static_cast<float>(T->Count());
    const float H = N * F->Height() + (N - 1) * S * L->LineSpacing() + F->DescenderHeight();
    const float PH = S * (L->PaddingHorizontal() + L->Padding());
    const float X = L->Alignment() == hpLeft     ? R.Left + PH
                    : L->Alignment() == hpMiddle ? R.Left + (R.Width - W) / 2
                                                 : R.Right() - PH - W;
    const float PV = S * (L->PaddingVertical() + L->Padding());
    const float Y = L->VerticalAlignment() == vpTop      ? R.Top() - PV - H
                    : L->VerticalAlignment() == vpMiddle ? R.Bottom + (R.Height - H) / 2
                                                         : R.Bottom + PV;
    return TFloatRectangle{X, Y, W, H};
  }
  if (const auto* B = dynamic_cast<const TTavrelButton*>(&C)) {
    Caption = B->Caption();
    if (Caption.empty()) return TFloatRectangle::Empty();
    // The caption is centred (the game's buttons with captions have no pictures).
    const float W = B->CalculatedTextWidth(), H = B->CalculatedTextHeight();
    return TFloatRectangle{R.Left + (R.Width - W) / 2, R.Bottom + (R.Height - H) / 2, W, H};
  }
  return TFloatRectangle::Empty();
}

// Panels, pictures and buttons have an area of their own; groups and plain containers only hold
// their children.
inline bool IsPanel(const tavrel::TTavrelUserInterface& C) {
  return dynamic_cast<const tavrel::TTavrelRectangleControl*>(&C) ||
         dynamic_cast<const tavrel::TTavrelImageControl*>(&C) || dynamic_cast<const tavrel::TTavrelButton*>(&C) ||
         dynamic_cast<const tavrel::TTavrelScrollView*>(&C);
}

// A panel that hides what lies under it.
inline bool IsOpaque(const tavrel::TTavrelUserInterface& C) {
  const auto* R = dynamic_cast<const tavrel::TTavrelRectangleControl*>(&C);
  return R && R->Color().W >= 0.85f;
}

// A control that fills its rectangle: a coloured rectangle, a picture, a button with a visible
// background.
inline bool IsDrawing(const tavrel::TTavrelUserInterface& C) {
  if (const auto* R = dynamic_cast<const tavrel::TTavrelRectangleControl*>(&C)) return R->Color().W > 0;
  if (const auto* B = dynamic_cast<const tavrel::TTavrelButton*>(&C))
    return !B->CustomBackground || B->CustomColorNormal().W > 0;
  return dynamic_cast<const tavrel::TTavrelImageControl*>(&C) != nullptr;
}

inline bool IsAncestor(const tavrel::TTavrelUserInterface* A, const tavrel::TTavrelUserInterface* C) {
  for (const tavrel::TTavrelUserInterface* P = C ? C->Parent() : nullptr; P; P = P->Parent())
    if (P == A) return true;
  return false;
}

inline tavrel::TFloatRectangle Overlap(const tavrel::TFloatRectangle& A, const tavrel::TFloatRectangle& B) {
  const float L = std::max(A.Left, B.Left), R = std::min(A.Right(), B.Right());
  const float Bo = std::max(A.Bottom, B.Bottom), T = std::min(A.Top(), B.Top());
  return tavrel::TFloatRectangle{L, Bo, R - L, T - Bo};
}

// More than Slack of overlap each way.
inline bool Meets(const tavrel::TFloatRectangle& A, const tavrel::TFloatRectangle& B, float Slack = 1) {
  const tavrel::TFloatRectangle O = Overlap(A, B);
  return O.Width > Slack && O.Height > Slack;
}

// Inside, with Slack to spare.
inline bool Within(const tavrel::TFloatRectangle& Inner, const tavrel::TFloatRectangle& Outer, float Slack = 1) {
  return Inner.Left >= Outer.Left - Slack && Inner.Right() <= Outer.Right() + Slack &&
         Inner.Bottom >= Outer.Bottom - Slack && Inner.Top() <= Outer.Top() + Slack;
}

// Whether an opaque panel around Over (drawn after Under, which it does not hold) hides Under where
// the two meet.
inline bool HiddenUnder(const TItem& Over, const TItem& Under, float Slack) {
  const tavrel::TFloatRectangle Both = Overlap(Over.Rect, Under.Rect);
  for (const tavrel::TTavrelUserInterface* P = Over.Control->Parent(); P; P = P->Parent())
    if (IsOpaque(*P) && !IsAncestor(P, Under.Control) && Within(Both, P->RenderRectangle(), Slack)) return true;
  return false;
}

inline std::string Describe(const TItem& T) {
  return tavrel::Format("%s at %.0f,%.0f %.0fx%.0f",
                        T.Caption.empty() ? std::string(T.Control->ClassName()) : "\"" + T.Caption + "\"",
                        double(T.Rect.Left), double(T.Rect.Bottom), double(T.Rect.Width), double(T.Rect.Height));
}

inline void Collect(const tavrel::TTavrelUserInterface& C, const tavrel::TFloatRectangle& Clip, size_t& Order,
                    std::vector<TItem>& Texts, std::vector<TItem>& Areas) {
  if (!C.Exists()) return;
  ++Order;
  std::string Caption;
  const tavrel::TFloatRectangle R = TextRectangle(C, Caption);
  // What a scrolling list clips away entirely is not seen.
  if (!R.IsEmpty() && Meets(R, Clip)) Texts.push_back(TItem{&C, Overlap(R, Clip), Caption, Order});
  if (IsDrawing(C) && Meets(C.RenderRectangle(), Clip))
    Areas.push_back(TItem{&C, Overlap(C.RenderRectangle(), Clip), std::string(), Order});
  const tavrel::TFloatRectangle Inner = C.ClipChildren() ? Overlap(Clip, C.RenderRectangle()) : Clip;
  for (const tavrel::TTavrelUserInterface* Child : C) Collect(*Child, Inner, Order, Texts, Areas);
}

inline bool InOverlay(const tavrel::TTavrelUserInterface* C, const TLayoutExemptions& E) {
  for (; C && E.Overlay; C = C->Parent())
    if (E.Overlay(*C)) return true;
  return false;
}

}  // namespace layout_detail

// The faults of the texts of the container's controls, one line each; empty when every text fits:
// - a text lies inside every panel around it (a caption inside its own button) and inside the
//   screen;
// - an area (a filled rectangle or a picture) that does not hold the text holds it whole or misses
//   it: a text never runs over an area's edge, nor does an area drawn later cover part of it
//   (unless one of them floats as an overlay, or an opaque panel around the text hides the area
//   there);
// - two texts do not overlap, unless an opaque panel drawn over the first hides it there.
inline std::vector<std::string> TextLayoutFaults(const tavrel::TTavrelContainer& Container,
                                                 const TLayoutExemptions& Exempt = {}) {
  using namespace layout_detail;
  const tavrel::TFloatRectangle Screen{0, 0, static_cast<float>(Container.Width()),
                                       static_cast<float>(Container.Height())};
  // A text's rectangle reaches a little above its accents: two units of the layout (at least a
  // pixel) are given to spare.
  const float Slack = std::max(1.0f, 2 * Container.UIScale());
  std::vector<TItem> Texts, Areas;
  size_t Order = 0;
  // Only the lists that clip their children clip; what runs off the screen counts.
  const tavrel::TFloatRectangle Everything{-1e6f, -1e6f, 2e6f, 2e6f};
  for (const tavrel::TTavrelUserInterface* C : const_cast<tavrel::TTavrelContainer&>(Container).Controls())
    Collect(*C, Everything, Order, Texts, Areas);
  std::vector<std::string> Faults;
  for (const TItem& T : Texts) {
    const bool Outside = Exempt.OutsidePanel && Exempt.OutsidePanel(*T.Control);
    if (!Outside) {
      if (dynamic_cast<const tavrel::TTavrelButton*>(T.Control) &&
          !Within(T.Rect, T.Control->RenderRectangle(), Slack))
        Faults.push_back(Describe(T) + " runs out of its button");
      for (const tavrel::TTavrelUserInterface* P = T.Control->Parent(); P; P = P->Parent())
        if (IsPanel(*P) && !Within(T.Rect, P->RenderRectangle(), Slack)) {
          Faults.push_back(Describe(T) + " runs out of " + Describe(TItem{P, P->RenderRectangle(), "", 0}));
          break;
        }
      if (!Within(T.Rect, Screen, Slack)) Faults.push_back(Describe(T) + " runs off the screen");
    }
    for (const TItem& A : Areas) {
      if (A.Control == T.Control || IsAncestor(A.Control, T.Control) || !Meets(T.Rect, A.Rect, Slack) ||
          Within(T.Rect, A.Rect, Slack))
        continue;
      if (InOverlay(A.Control, Exempt) != InOverlay(T.Control, Exempt)) continue;
      if (A.Order < T.Order && (Outside || HiddenUnder(T, A, Slack))) continue;
      Faults.push_back(Describe(T) + (A.Order > T.Order ? " is covered in part by " : " runs over the edge of ") +
                       Describe(A));
    }
  }
  for (size_t I = 0; I < Texts.size(); ++I)
    for (size_t J = I + 1; J < Texts.size(); ++J) {
      const TItem &A = Texts[I], &B = Texts[J];
      if (!Meets(A.Rect, B.Rect, Slack) || IsAncestor(A.Control, B.Control) || IsAncestor(B.Control, A.Control)) continue;
      if (!HiddenUnder(B, A, Slack)) Faults.push_back(Describe(A) + " and " + Describe(B) + " overlap");
    }
  return Faults;
}

// -- the glyphs of small text

namespace glyph_detail {

// One face at one size, as the screen's texts draw with it.
struct TFace {
  tavrel::TTavrelAbstractFont* Source;  // the font a text control takes (before its own size)
  bool Bold;
  float Size;              // in window pixels
  std::string Characters;  // distinct, in order of appearance
};

// A line starts on a whole pixel and its glyphs follow at fractions of one: a glyph is drawn
// after none to three spaces, at four such fractions, and once at three times its size as the
// measure of the ink that its shape holds.
constexpr int32_t Phases = 4;

struct TCell {
  const TFace* Face;
  std::string Glyph;
  float X[Phases];     // where each small copy's line starts
  float Start[Phases];  // where its glyph starts, after the spaces
  float Y;
  float BigX, BigY;
};

// Prints as a text control prints: through a family of its own that sizes the source's members.
class TFacePrinter {
 public:
  TFacePrinter(const TFace& Face, float Size) {
    if (const auto* Family = dynamic_cast<tavrel::TTavrelFontFamily*>(Face.Source)) {
      W.SetRegular(Family->Regular());
      W.SetBold(Family->Bold());
    } else {
      W.SetRegular(Face.Source);
    }
    W.UseBold = Face.Bold;
    W.SetSize(Size);
  }
  ~TFacePrinter() {
    W.SetRegular(nullptr);
    W.SetBold(nullptr);
  }
  tavrel::TTavrelFontFamily W{nullptr};
};

// Prints the cells white on the black panel under it.
class TGlyphSheet : public tavrel::TTavrelUserInterface {
 public:
  using tavrel::TTavrelUserInterface::TTavrelUserInterface;
  std::vector<TCell> Cells;
  void Render() override {
    const tavrel::TTavrelColor White{1, 1, 1, 1};
    for (const TCell& C : Cells) {
      TFacePrinter Small(*C.Face, C.Face->Size);
      for (int32_t K = 0; K < Phases; ++K) Small.W.Print(C.X[K], C.Y, White, std::string(size_t(K), ' ') + C.Glyph);
      TFacePrinter(*C.Face, 3 * C.Face->Size).W.Print(C.BigX, C.BigY, White, C.Glyph);
    }
  }
};

// The brightness drawn in the box (window pixels, origin bottom left), 1 for a white pixel.
inline double Ink(const tavrel::TRGBImage& Image, float Left, float Bottom, float Width, float Height) {
  double Sum = 0;
  const int32_t X0 = std::max(0, static_cast<int32_t>(Left)), Y0 = std::max(0, static_cast<int32_t>(Bottom));
  const int32_t X1 = std::min(static_cast<int32_t>(Image.Width()), static_cast<int32_t>(Left + Width) + 1);
  const int32_t Y1 = std::min(static_cast<int32_t>(Image.Height()), static_cast<int32_t>(Bottom + Height) + 1);
  for (int32_t Y = Y0; Y < Y1; ++Y)
    for (int32_t X = X0; X < X1; ++X) Sum += Image.PixelPtr(uint32_t(X), uint32_t(Y))->X / 255.0;
  return Sum;
}

}  // namespace glyph_detail

// The faces with which the container's texts draw at Size window pixels or less, and the
// characters they draw with each (a label's rich text may draw in both weights of its family).
inline std::vector<glyph_detail::TFace> SmallTextFaces(const tavrel::TTavrelContainer& Container, float Size) {
  using namespace tavrel;
  std::vector<glyph_detail::TFace> Faces;
  const auto Add = [&Faces](TTavrelAbstractFont* Source, bool Bold, float S, const std::string& Text) {
    auto It = std::find_if(Faces.begin(), Faces.end(), [&](const glyph_detail::TFace& F) {
      return F.Source == Source && F.Bold == Bold && std::abs(F.Size - S) < 0.01f;
    });
    if (It == Faces.end()) It = Faces.insert(Faces.end(), glyph_detail::TFace{Source, Bold, S, std::string()});
    for (size_t I = 0; I < Text.size();) {
      const size_t N = std::max<size_t>(1, static_cast<size_t>(Utf8CharacterLength(Text.c_str() + I)));
      const std::string Glyph = Text.substr(I, N);
      if (Glyph != " " && It->Characters.find(Glyph) == std::string::npos) It->Characters += Glyph;
      I += N;
    }
  };
  const std::function<void(const TTavrelUserInterface&)> Walk = [&](const TTavrelUserInterface& C) {
    if (!C.Exists()) return;
    std::string Caption;
    if (const auto* L = dynamic_cast<const TTavrelLabel*>(&C)) Caption = L->Caption();
    if (const auto* B = dynamic_cast<const TTavrelButton*>(&C)) Caption = B->Caption();
    const auto* T = dynamic_cast<const TTavrelUserInterfaceFont*>(&C);
    if (T && !Caption.empty()) {
      const float S = T->GetFont()->GetSize();
      TTavrelAbstractFont* Source =
          T->CustomFont() && T->CustomFont()->FontLoaded() ? T->CustomFont() : Container.DefaultFont();
      if (Source && S <= Size) {
        const auto* Label = dynamic_cast<const TTavrelLabel*>(&C);
        const bool Html = Label && Label->Html();
        // What a rich text draws: its text without the markup (and "&lt;" for "<").
        std::string Plain;
        for (bool InTag = false; const char Ch : Caption) {
          if (Ch == '<' && Html) InTag = true;
          if (!InTag) Plain += Ch;
          if (Ch == '>') InTag = false;
        }
        Add(Source, false, S, Plain);
        if (Html && Caption.find("<b>") != std::string::npos) Add(Source, true, S, Plain);
      }
    }
    for (const TTavrelUserInterface* Child : C) Walk(*Child);
  };
  for (const TTavrelUserInterface* C : const_cast<TTavrelContainer&>(Container).Controls()) Walk(*C);
  return Faces;
}

// The glyphs that a face draws, at some fraction of a pixel, with less than half of the ink of
// their shape (by the area, what the same glyph holds drawn three times as large), one line each;
// empty when every glyph shows wherever it stands in a line. The glyphs are drawn onto a black
// sheet laid over the screen for a frame, as many sheets as they take.
inline std::vector<std::string> GlyphsWithoutInk(tavrel::TTavrelContainer& Container,
                                                 const std::vector<glyph_detail::TFace>& Faces) {
  using namespace tavrel;
  using namespace glyph_detail;
  std::vector<std::string> Faults;
  const float W = static_cast<float>(Container.Width()), H = static_cast<float>(Container.Height());
  std::vector<TCell> Cells;
  for (const TFace& F : Faces)
    for (size_t I = 0; I < F.Characters.size();) {
      const size_t N = std::max<size_t>(1, static_cast<size_t>(Utf8CharacterLength(F.Characters.c_str() + I)));
      Cells.push_back(TCell{&F, F.Characters.substr(I, N), {}, {}, 0, 0, 0});
      I += N;
    }
  for (size_t First = 0; First < Cells.size();) {
    // One sheet: a slot of 2.5 sizes for each small copy, then one of 5 for the large glyph.
    float X = 4, Y = H, RowHeight = 0;
    size_t Last = First;
    for (; Last < Cells.size(); ++Last) {
      TCell& C = Cells[Last];
      const float S = C.Face->Size, CellWidth = (2.5f * Phases + 5) * S, CellHeight = 5.5f * S;
      if (X + CellWidth > W) {
        X = 4;
        Y -= RowHeight;
        RowHeight = 0;
      }
      if (Y - CellHeight < 0) break;
      RowHeight = std::max(RowHeight, CellHeight);
      TFacePrinter Small(*C.Face, S);
      for (int32_t K = 0; K < Phases; ++K) {
        C.X[K] = std::floor(X + (0.5f + 2.5f * float(K)) * S);
        C.Start[K] = C.X[K] + Small.W.TextWidth(std::string(size_t(K), ' '));
        C.X[K] -= std::floor(C.Start[K] - C.X[K]);  // the spaces' whole pixels given back
        C.Start[K] = C.X[K] + Small.W.TextWidth(std::string(size_t(K), ' '));
      }
      C.Y = std::floor(Y - 1.4f * S);
      C.BigX = X + (2.5f * Phases + 1) * S;
      C.BigY = Y - 4.2f * S;
      X += CellWidth;
    }
    if (Last == First) break;  // a cell larger than the screen
    auto* Panel = new TTavrelRectangleControl(nullptr);
    Panel->SetColor(TTavrelColor{0, 0, 0, 1});
    Panel->SetFullSize(true);
    auto* Sheet = new TGlyphSheet(Panel);
    Sheet->Cells.assign(Cells.begin() + static_cast<ptrdiff_t>(First), Cells.begin() + static_cast<ptrdiff_t>(Last));
    Panel->InsertFront(Sheet);
    Container.Controls().InsertFront(Panel);
    const std::unique_ptr<TRGBImage> Image(Container.SaveScreen(Container.Rect()));
    delete Panel;
    for (size_t I = First; I < Last; ++I) {
      const TCell& C = Cells[I];
      const float S = C.Face->Size;
      const double Big = Ink(*Image, C.BigX - 1.2f * S, C.BigY - 1.5f * S, 5.1f * S, 5.7f * S) / 9;
      double Least = Big;
      for (int32_t K = 0; K < Phases; ++K)
        Least = std::min(Least, Ink(*Image, C.Start[K] - 0.4f * S, C.Y - 0.5f * S, 1.7f * S, 1.9f * S));
      if (Big > 0.5 && Least < 0.5 * Big)
        Faults.push_back(Format("\"%s\" (%s) at %.1f px draws %.0f %% of its ink", C.Glyph,
                                C.Face->Bold ? "bold" : "regular", double(S), 100 * Least / Big));
    }
    First = Last;
  }
  return Faults;
}

}  // namespace quillan::test
