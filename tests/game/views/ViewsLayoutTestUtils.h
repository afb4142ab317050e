// The text layout of a screen checked the way a player reads it: every label's text and every
// button's caption, as drawn (in window pixels), must lie inside each panel around it and inside
// the screen, and must run neither into another text beside it nor over the edge of a panel, bar
// or picture. A text that a panel drawn over it hides whole is no fault; a text that a scrolling
// list clips away is not looked at.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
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
// - a text lies inside every panel around it and inside the screen;
// - an area (a filled rectangle or a picture) that does not hold the text holds it whole or misses
//   it: a text never runs over an area's edge, nor does an area drawn later cover part of it
//   (unless one of them floats as an overlay);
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
      if (A.Order < T.Order && Outside) continue;
      Faults.push_back(Describe(T) + (A.Order > T.Order ? " is covered in part by " : " runs over the edge of ") +
                       Describe(A));
    }
  }
  for (size_t I = 0; I < Texts.size(); ++I)
    for (size_t J = I + 1; J < Texts.size(); ++J) {
      const TItem &A = Texts[I], &B = Texts[J];
      if (!Meets(A.Rect, B.Rect, Slack) || IsAncestor(A.Control, B.Control) || IsAncestor(B.Control, A.Control)) continue;
      const tavrel::TFloatRectangle Both = Overlap(A.Rect, B.Rect);
      bool Hidden = false;
      for (const tavrel::TTavrelUserInterface* P = B.Control->Parent(); P && !Hidden; P = P->Parent())
        Hidden = IsOpaque(*P) && !IsAncestor(P, A.Control) && Within(Both, P->RenderRectangle(), Slack);
      if (!Hidden) Faults.push_back(Describe(A) + " and " + Describe(B) + " overlap");
    }
  return Faults;
}

}  // namespace quillan::test
