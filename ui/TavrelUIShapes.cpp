/*
 * Draws a coloured rectangle, optionally through the theme, and simple figures with fill and
 * outline. Setters ignore an unchanged value and otherwise request a redraw, and the persistent
 * colour objects call the same getters and setters. Render fetches the backend anew each time;
 * without one, the plain fills and figures draw nothing.
 */
#include "ui/TavrelUIShapes.h"

#include "base/TavrelExceptions.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelUIRender.h"

namespace tavrel {

namespace {
// Sets only the default; the caller must still connect OnGetValue and OnSetValue to its own
// colour.
std::unique_ptr<TTavrelColorPersistent> MakeColorPersistent(const TTavrelColor& Default) {
  auto P = std::make_unique<TTavrelColorPersistent>(nullptr);
  P->DefaultValue = Default;
  return P;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TTavrelRectangleControl

TTavrelRectangleControl::TTavrelRectangleControl(TComponent* Owner) : TTavrelUserInterface(Owner) {
  // The colour passed is the field's initial value, so the default cannot drift from the
  // initialiser. Going through SetColor gives a change made by the persistent object the same
  // redraw request as a direct one.
  FColorPersistent = MakeColorPersistent(FColor);
  FColorPersistent->OnGetValue = {this, &TTavrelRectangleControl::Color};
  FColorPersistent->OnSetValue = {this, &TTavrelRectangleControl::SetColor};
}

TTavrelRectangleControl::~TTavrelRectangleControl() = default;

void TTavrelRectangleControl::Publish(TPropertyTable& T) {
  T.Object("ColorPersistent", &TTavrelRectangleControl::ColorPersistent);
}

void TTavrelRectangleControl::SetColor(const TTavrelColor& Value) {
  // Compares exactly, without a tolerance, so even a tiny step of a slowly changing colour is
  // drawn.
  if (TVector4::PerfectlyEquals(FColor, Value)) return;
  FColor = Value;
  VisibleChange(TUiChanges{ucRender});
}

TPropertyGroups TTavrelRectangleControl::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "ColorPersistent") return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

bool TTavrelRectangleControl::Press(const TInputPressRelease& Event) {
  // The inherited handling runs first in any case; InterceptInput then reports the event as
  // handled even if nothing used it, which keeps it from passing through the rectangle. Release
  // and Motion do the same.
  return TTavrelUserInterface::Press(Event) || InterceptInput;
}

bool TTavrelRectangleControl::Release(const TInputPressRelease& Event) {
  return TTavrelUserInterface::Release(Event) || InterceptInput;
}

bool TTavrelRectangleControl::Motion(const TInputMotion& Event) {
  return TTavrelUserInterface::Motion(Event) || InterceptInput;
}

void TTavrelRectangleControl::Render() {
  TTavrelUserInterface::Render();
  const TFloatRectangle R = RenderRectangle();
  // With the theme, FColor is handed over along with the theme's image; otherwise it is the fill
  // itself.
  if (UseTheme) {
    GetTheme()->Draw(R, ThemeImage, UIScale(), FColor);
  } else if (TUIRenderBackend* B = UIRenderBackend()) {
    B->DrawRectangle(R, FColor);
  }
}

// ---------------------------------------------------------------------------------------------
// TTavrelShape

TTavrelShape::TTavrelShape(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FColorPersistent = MakeColorPersistent(FColor);
  FColorPersistent->OnGetValue = {this, &TTavrelShape::Color};
  FColorPersistent->OnSetValue = {this, &TTavrelShape::SetColor};
  FOutlineColorPersistent = MakeColorPersistent(FOutlineColor);
  FOutlineColorPersistent->OnGetValue = {this, &TTavrelShape::OutlineColor};
  FOutlineColorPersistent->OnSetValue = {this, &TTavrelShape::SetOutlineColor};
}

TTavrelShape::~TTavrelShape() = default;

void TTavrelShape::Publish(TPropertyTable& T) {
  using C = TTavrelShape;
  T.Bool("Filled", &C::Filled, &C::SetFilled, true);
  T.Bool("Outline", &C::Outline, &C::SetOutline, false);
  T.Bool("OutlineThick", &C::OutlineThick, &C::SetOutlineThick, false);
  T.Float("OutlineWidth", &C::OutlineWidth, &C::SetOutlineWidth, 1.0f);
  T.Enum("ShapeType", &C::ShapeType, &C::SetShapeType, stRectangle);
  T.Object("ColorPersistent", &C::ColorPersistent);
  T.Object("OutlineColorPersistent", &C::OutlineColorPersistent);
}

void TTavrelShape::SetFilled(bool Value) {
  if (FFilled == Value) return;
  FFilled = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelShape::SetOutline(bool Value) {
  if (FOutline == Value) return;
  FOutline = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelShape::SetOutlineThick(bool Value) {
  if (FOutlineThick == Value) return;
  FOutlineThick = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelShape::SetColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FColor, Value)) return;
  FColor = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelShape::SetOutlineColor(const TTavrelColor& Value) {
  if (TVector4::PerfectlyEquals(FOutlineColor, Value)) return;
  FOutlineColor = Value;
  VisibleChange(TUiChanges{ucRender});
}

// The outline straddles the control's edge and does not alter its size, so a redraw is enough. The
// width is in UI units and is scaled in Render.
void TTavrelShape::SetOutlineWidth(float Value) {
  if (FOutlineWidth == Value) return;
  FOutlineWidth = Value;
  VisibleChange(TUiChanges{ucRender});
}

void TTavrelShape::SetShapeType(TShapeType Value) {
  if (FShapeType == Value) return;
  FShapeType = Value;
  VisibleChange(TUiChanges{ucRender});
}

TPropertyGroups TTavrelShape::PropertyGroups(const std::string& PropertyName) const {
  // These names must match the ones in Publish; a property missing here gets whatever groups the
  // base class gives it.
  static const char* const Basic[] = {"ShapeType", "ColorPersistent", "OutlineColorPersistent", "Filled",
                                      "Outline",   "OutlineWidth",    "OutlineThick"};
  for (const char* N : Basic)
    if (PropertyName == N) return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

// Corners lie on the rectangle's edges, with the tip in the middle of one side and Y growing
// upwards. For a rectangle of 100 x 60 at 0, 0, stTriangleUp gives (0, 0), (100, 0), (50, 60) and
// stTriangleRight gives (0, 0), (100, 30), (0, 60). All four cases run counter-clockwise; keep
// that order when adding one.
void TTavrelShape::DrawTriangleCore(const TFloatRectangle& R, const TTavrelColor& C, bool AsOutline,
                                    float LineWidth) const {
  const float L = R.Left, Rt = R.Right(), B = R.Bottom, T = R.Top();
  const float MX = (L + Rt) * 0.5f, MY = (B + T) * 0.5f;
  TVector2 P[3];
  switch (FShapeType) {
    case stTriangleUp: P[0] = {L, B}; P[1] = {Rt, B}; P[2] = {MX, T}; break;
    case stTriangleDown: P[0] = {Rt, T}; P[1] = {L, T}; P[2] = {MX, B}; break;
    case stTriangleRight: P[0] = {L, B}; P[1] = {Rt, MY}; P[2] = {L, T}; break;
    case stTriangleLeft: P[0] = {Rt, T}; P[1] = {L, MY}; P[2] = {Rt, B}; break;
    // Thrown before the backend is asked for, so a wrong shape type shows up even where nothing is
    // drawn.
    default: throw EInternalError("DrawTriangleCore only useful for triangle shapes");
  }
  if (TUIRenderBackend* Backend = UIRenderBackend())
    Backend->DrawTriangle(P[0], P[1], P[2], C, AsOutline, AsOutline ? LineWidth : 1);
}

// The rectangle of the larger triangle behind a thick outline. Growth by H on all sides would
// leave the border too thin along the slanted sides, so the tip's side gets 2 * H more. For
// stTriangleUp in 100 x 60 at 0, 0 with H = 2, the result spans -2 to 102 across and -2 to 66
// upwards.
TFloatRectangle TTavrelShape::OuterTriangleRect(const TFloatRectangle& R, float H) const {
  const TFloatRectangle G = R.Grow(H);
  switch (FShapeType) {
    case stTriangleUp: return G.GrowTop(2 * H);
    case stTriangleDown: return G.GrowBottom(2 * H);
    case stTriangleRight: return G.GrowRight(2 * H);
    case stTriangleLeft: return G.GrowLeft(2 * H);
    default: throw EInternalError("Only triangle ShapeType should be here");
  }
}

void TTavrelShape::Render() {
  TTavrelUserInterface::Render();
  // May be null. The switches below still run then, so an unknown shape type throws with or
  // without a backend.
  TUIRenderBackend* B = UIRenderBackend();
  const TFloatRectangle R = RenderRectangle();
  // An outline width of 2 at scale 1.5 is 3 pixels, of which H, 1.5, falls on each side of the
  // edge.
  const float OW = UIScale() * FOutlineWidth;
  const float H = OW * 0.5f;
  const TVector2 Middle = R.Center();
  const float RX = R.Width * 0.5f, RY = R.Height * 0.5f;

  // A thick outline is made of two fills: a larger figure in the outline colour, then a smaller
  // one in the fill colour over it. The order matters, and the method needs the fill to cover the
  // middle, so an unfilled shape takes the line path below even with OutlineThick. As the backend
  // blends by alpha, a translucent fill lets the outline colour show through.
  if (FFilled && FOutline && FOutlineThick) {
    switch (FShapeType) {
      case stRectangle:
        if (B) {
          // For 100 x 60 and an outline of 4 pixels, the outer rectangle is 104 x 64 and the inner
          // one 96 x 56.
          B->DrawRectangle(R.Grow(H), FOutlineColor);
          B->DrawRectangle(R.Grow(-H), FColor);
        }
        break;
      case stCircle:
        if (B) {
          // The same by radii: 50 and 30 with H = 2 become 52 and 32 outside, 48 and 28 inside.
          B->DrawCircle(Middle, RX + H, RY + H, FOutlineColor);
          B->DrawCircle(Middle, RX - H, RY - H, FColor);
        }
        break;
      case stTriangleUp:
      case stTriangleDown:
      case stTriangleRight:
      case stTriangleLeft:
        DrawTriangleCore(OuterTriangleRect(R, H), FOutlineColor, false, 1);
        DrawTriangleCore(R.Grow(-H), FColor, false, 1);
        break;
      default: throw EInternalError("TTavrelShape.Render: ShapeType not implemented (Outline thick)");
    }
    // The fill and outline are complete; going on would paint both again over the result.
    return;
  }

  // The fill goes first so that the inner half of the line outline stays visible on top of it.
  if (FFilled) {
    switch (FShapeType) {
      case stRectangle:
        if (B) B->DrawRectangle(R, FColor);
        break;
      case stCircle:
        if (B) B->DrawCircle(Middle, RX, RY, FColor);
        break;
      case stTriangleUp:
      case stTriangleDown:
      case stTriangleRight:
      case stTriangleLeft: DrawTriangleCore(R, FColor, false, 1); break;
      default: throw EInternalError("TTavrelShape.Render: ShapeType not implemented");
    }
  }
  // Independent of the fill: with FFilled off only the lines are drawn, and with both flags off
  // nothing is. The line follows the control's own edge, and its width in pixels is left to the
  // backend.
  if (FOutline) {
    switch (FShapeType) {
      case stRectangle:
        if (B) B->DrawRectangleOutline(R, FOutlineColor, OW);
        break;
      case stCircle:
        if (B) B->DrawCircleOutline(Middle, RX, RY, FOutlineColor, OW);
        break;
      case stTriangleUp:
      case stTriangleDown:
      case stTriangleRight:
      case stTriangleLeft: DrawTriangleCore(R, FOutlineColor, true, OW); break;
      default: throw EInternalError("TTavrelShape.Render: ShapeType not implemented (Outline, not thick)");
    }
  }
}

}  // namespace tavrel
