/*
 * Draws a game's pictures (icons, dolls, pointers, portraits, items, spells and landscapes) from
 * code and data, and returns them with their relative file paths. ArtPictures is the entry: it
 * walks the built-in tables, then the race, item and spell lists read from JSON, and gives each
 * picture a canvas of its own. Drawing goes back to front, so the order of the Fill calls is part
 * of each design. Variation comes from hashing ids and names, with salts separating the features,
 * so the same input gives the same pictures. ArtCharacters collects the characters that the font
 * must contain before ArtPictures runs.
 */
#include "GameArtContent.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "GameArtCanvas.h"
#include "images/TavrelImages.h"

namespace gameart {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// Shared by the icon shapes and glyphs; secondary parts use a darker Shade of it.
const TRgba Ink{0.96f, 0.95f, 0.9f, 1};

// ---------------------------------------------------------------------------------------------
// Icons: a symbol in light ink on a rounded square of its group's colour, 64 × 64.

enum TIconGroup { igWeapons, igTactics, igMovement, igOther, igView, igStats, igStatsRed };

// Also the colour for details that should look cut out of a symbol. The plate behind has a
// gradient, so such a detail matches it only roughly.
TRgba GroupColor(TIconGroup G) {
  switch (G) {
    case igWeapons: return {0.55f, 0.17f, 0.14f, 1};
    case igTactics: return {0.16f, 0.31f, 0.56f, 1};
    case igMovement: return {0.19f, 0.44f, 0.23f, 1};
    case igOther: return {0.33f, 0.31f, 0.42f, 1};
    case igView: return {0.13f, 0.39f, 0.44f, 1};
    case igStats: return {0.52f, 0.39f, 0.14f, 1};
    case igStatsRed: return {0.6f, 0.12f, 0.16f, 1};
  }
  // Reached only for a value outside the enum; the result is opaque black. With no default case
  // above, a compiler that checks enum switches can report a group without a colour.
  return {};
}

// A stick figure standing, kneeling or lying, in the icon's space.
void Figure(TCanvas& C, int Pose, const TRgba& Color) {
  // Segment takes a radius, so a limb is 8.4 pixels thick. The parts share one opaque colour,
  // which hides the joints where they overlap.
  const float W = 4.2f;
  // Any pose other than 0 and 1 falls through to prone.
  if (Pose == 0) {  // standing
    C.Fill(Circle(32, 14, 6), Color);
    C.Fill(Segment(32, 21, 32, 37, W), Color);
    C.Fill(Segment(32, 24, 22, 33, W * 0.8f), Color);
    C.Fill(Segment(32, 24, 42, 33, W * 0.8f), Color);
    C.Fill(Segment(32, 37, 25, 52, W), Color);
    C.Fill(Segment(32, 37, 39, 52, W), Color);
  } else if (Pose == 1) {  // kneeling on the right knee
    C.Fill(Circle(30, 20, 6), Color);
    C.Fill(Segment(30, 27, 30, 40, W), Color);
    C.Fill(Segment(30, 30, 40, 36, W * 0.8f), Color);
    // The front leg goes forward to the knee and down; the back leg goes down and then lies
    // behind.
    C.Fill(Segment(30, 40, 40, 41, W), Color);
    C.Fill(Segment(40, 41, 40, 52, W), Color);
    C.Fill(Segment(30, 40, 24, 52, W), Color);
    C.Fill(Segment(24, 52, 15, 52, W), Color);
  } else {  // prone
    C.Fill(Circle(13, 40, 6), Color);
    C.Fill(Segment(20, 44, 40, 46, W), Color);
    C.Fill(Segment(40, 46, 54, 48, W), Color);
    C.Fill(Segment(22, 44, 14, 50, W * 0.8f), Color);
  }
}

// The bars cross the ring's band (radii 13 to 17) and, with their round ends, stop 8 pixels short
// of the centre. The dot has radius 4, so a gap of 4 pixels stays around it.
void Crosshair(TCanvas& C, const TRgba& Color, bool Dot) {
  C.Fill(Ring(32, 32, 15, 4), Color);
  for (const auto& [AX, AY, BX, BY] : {std::array<float, 4>{32, 8, 32, 22}, {32, 42, 32, 56}, {8, 32, 22, 32},
                                       {42, 32, 56, 32}})
    C.Fill(Segment(AX, AY, BX, BY, 2), Color);
  if (Dot) C.Fill(Circle(32, 32, 4), Color);
}

// An eye: a lens of two circles of Radius whose centres lie Offset above and below the middle, an
// iris of the background colour and a pupil.
void Eye(TCanvas& C, float Offset, float Radius, float Iris, const TRgba& Background) {
  // The larger of two distances is the intersection of the circles. Offset 20 and Radius 30 give a
  // lens 10 pixels high on each side of the middle and about 22.4 wide. An iris larger than Radius
  // - Offset would spill over the lids. A bare function has no box, so Fill tests the whole
  // canvas.
  C.Fill([Offset, Radius](float X, float Y) {
    return std::max(Circle(32, 32 + Offset, Radius)(X, Y), Circle(32, 32 - Offset, Radius)(X, Y));
  }, Ink);
  C.Fill(Circle(32, 32, Iris), Background);
  C.Fill(Circle(32, 32, Iris / 2), Ink);
}

// Length counts from y = 38 up to the tip before turning: 34 puts the tip at y = 4.
void Blade(TCanvas& C, float Angle, float Length, const TRgba& Color) {
  // A knife pointing up from the centre, turned by Angle.
  const TShape Steel = Polygon({29, 38, 35, 38, 34, 38 - Length + 6, 32, 38 - Length, 29, 38 - Length + 8});
  // Blade, guard and handle are laid out upright and turned about the same point, which keeps them
  // joined at any angle.
  C.Fill(Rotated(Steel, 32, 32, Angle), Color);
  C.Fill(Rotated(Box(32, 40, 8, 2.2f, 1), 32, 32, Angle), Color);
  C.Fill(Rotated(Box(32, 47, 2.6f, 6, 1.5f), 32, 32, Angle), Color);
}

// Each row needs a Glyph or a Shape: IconPicture takes Shape when it is set and otherwise reads
// Glyph without a null check.
struct TIconDef {
  const char* Name;
  TIconGroup Group;
  const char* Glyph;  // drawn when no shape is given
  // A plain function pointer, so the lambdas in the table can't capture and get their colours from
  // Ink and GroupColor.
  void (*Shape)(TCanvas&);
};

// IconNames, ArtCharacters and ArtPictures all walk this table, so a new row reaches the name
// list, the font's characters and the output together. Name becomes the file name and must be
// unique.
const TIconDef Icons[] = {
    // The weapons group.
    {"stat_utok", igWeapons, "⚔", nullptr},
    {"shoot", igWeapons, nullptr, [](TCanvas& C) { Crosshair(C, Ink, false); }},
    {"reload", igWeapons, "↻", nullptr},
    {"aim", igWeapons, nullptr, [](TCanvas& C) { Crosshair(C, Ink, true); }},
    {"burst", igWeapons, nullptr,
     [](TCanvas& C) {
       // Three cartridges: each bullet tip spans y 15 to 29 and its case starts at 24, so they
       // overlap without a seam.
       for (const float X : {20.0f, 32.0f, 44.0f}) {
         C.Fill(Box(X, 36, 4, 12, 1), Ink);
         C.Fill(Ellipse(X, 22, 4, 7), Ink);
       }
     }},
    {"melee", igWeapons, nullptr, [](TCanvas& C) { Blade(C, -Pi / 4, 34, Ink); }},
    {"throwknife", igWeapons, nullptr,
     [](TCanvas& C) {
       // A positive angle swings the tip clockwise, up and to the right; the three dimmer strokes
       // trail on the left at heights 26, 34 and 42.
       Blade(C, Pi / 3, 28, Ink);
       for (const float Y : {20.0f, 28.0f, 36.0f}) C.Fill(Segment(8, Y + 6, 18, Y + 6, 1.5f), Shade(Ink, 0.8f));
     }},
    {"feint", igWeapons, "↯", nullptr},
    // Tactical actions.
    {"throw", igTactics, nullptr,
     [](TCanvas& C) {
       C.Fill(Circle(30, 38, 13), Ink);
       C.Fill(Box(30, 22, 5, 4, 1), Ink);
       C.Fill(Ring(40, 18, 5, 2.5f), Ink);
       // The grooves come after the body because they are painted over it, not cut from it.
       C.Fill(Segment(24, 32, 24, 44, 1.5f), GroupColor(igTactics));
       C.Fill(Segment(30, 30, 30, 46, 1.5f), GroupColor(igTactics));
       C.Fill(Segment(36, 32, 36, 44, 1.5f), GroupColor(igTactics));
     }},
    {"item", igTactics, "✚", nullptr},
    {"spell", igTactics, "✦", nullptr},
    {"interact", igTactics, "⚙", nullptr},
    {"swap", igTactics, "⇄", nullptr},
    {"inventory", igTactics, nullptr,
     [](TCanvas& C) {
       C.Fill(Box(32, 38, 15, 15, 5), Ink);
       C.Fill(Ring(32, 20, 7, 3), Ink);
       C.Fill(Box(32, 33, 15, 1.5f), GroupColor(igTactics));
       C.Fill(Box(32, 40, 5, 4, 1), GroupColor(igTactics));
     }},
    {"luck", igTactics, "☘", nullptr},
    {"loot", igTactics, nullptr,
     [](TCanvas& C) {
       C.Fill(Box(32, 40, 18, 11, 2), Ink);
       C.Fill(Box(32, 24, 18, 6, 4), Ink);
       // The lid (y 18 to 30) and the body (29 to 51) overlap, so this strip at 31 is what parts
       // them.
       C.Fill(Box(32, 31, 18, 1.2f), GroupColor(igTactics));
       C.Fill(Box(32, 33, 3, 4, 1), GroupColor(igTactics));
     }},
    {"search", igTactics, nullptr,
     [](TCanvas& C) {
       C.Fill(Ring(27, 27, 12, 5), Ink);
       // The handle starts 12.7 pixels from the lens's centre, within the ring's band of 9.5 to
       // 14.5, so there is no gap between them.
       C.Fill(Segment(36, 36, 50, 50, 4.5f), Ink);
     }},
    // Movement.
    {"move", igMovement, nullptr,
     [](TCanvas& C) { C.Fill(Polygon({12, 27, 36, 27, 36, 16, 54, 32, 36, 48, 36, 37, 12, 37}), Ink); }},
    {"run", igMovement, "»", nullptr},
    {"cover", igMovement, nullptr,
     [](TCanvas& C) {
       C.Fill(Circle(24, 24, 6), Ink);
       C.Fill(Box(24, 40, 7, 12, 3), Ink);
       C.Fill(Box(42, 40, 8, 15, 1), Shade(Ink, 0.75f));
       C.Fill(Box(42, 32, 8, 1), Shade(GroupColor(igMovement), 0.8f));
       C.Fill(Box(42, 44, 8, 1), Shade(GroupColor(igMovement), 0.8f));
     }},
    {"turnleft", igMovement, "↶", nullptr},
    {"turnright", igMovement, "↷", nullptr},
    {"stand", igMovement, nullptr, [](TCanvas& C) { Figure(C, 0, Ink); }},
    {"kneel", igMovement, nullptr, [](TCanvas& C) { Figure(C, 1, Ink); }},
    {"prone", igMovement, nullptr, [](TCanvas& C) { Figure(C, 2, Ink); }},
    // The other commands.
    {"menu", igOther, "☰", nullptr},
    {"endturn", igOther, "✔", nullptr},
    {"endteam", igOther, "⇥", nullptr},
    {"party", igOther, nullptr,
     [](TCanvas& C) {
       // The middle figure comes last, so its body, x 21.6 to 42.4, covers the inner edges of its
       // dimmer neighbours, which reach 26 and 38.
       for (const auto& [X, Y, R] : {std::array<float, 3>{18, 26, 5}, {46, 26, 5}, {32, 22, 6.5f}}) {
         C.Fill(Circle(X, Y, R), X == 32 ? Ink : Shade(Ink, 0.8f));
         C.Fill(Ellipse(X, Y + R * 2.8f, R * 1.6f, R * 1.5f), X == 32 ? Ink : Shade(Ink, 0.8f));
       }
     }},
    {"skip", igOther, nullptr,
     [](TCanvas& C) {
       C.Fill(Polygon({12, 18, 30, 32, 12, 46}), Ink);
       C.Fill(Polygon({30, 18, 48, 32, 30, 46}), Ink);
       C.Fill(Box(51, 32, 3, 14), Ink);
     }},
    {"combat", igOther, "⚑", nullptr},
    // The view bar.
    {"fov", igView, nullptr,
     [](TCanvas& C) { Eye(C, 20, 30, 9, GroupColor(igView)); }},
    {"fog", igView, "☁", nullptr},
    {"levelup", igView, "▲", nullptr},
    {"leveldown", igView, "▼", nullptr},
    {"tiltup", igView, "⇑", nullptr},
    {"tiltdown", igView, "⇓", nullptr},
    {"center", igView, "◎", nullptr},
    {"save", igView, nullptr,
     [](TCanvas& C) {
       C.Fill(Polygon({13, 13, 45, 13, 51, 19, 51, 51, 13, 51}), Ink);
       C.Fill(Box(30, 20, 10, 6), GroupColor(igView));
       C.Fill(Box(32, 41, 13, 8, 1), GroupColor(igView));
       // Painted back in ink on top of the panel from two lines above, so it has to follow it.
       C.Fill(Box(35, 20, 2.5f, 4), Ink);
     }},
    {"load", igView, nullptr,
     [](TCanvas& C) {
       // The back of the folder is darker, and the brighter front flap then covers most of it.
       C.Fill(Polygon({10, 18, 26, 18, 30, 23, 54, 23, 54, 50, 10, 50}), Shade(Ink, 0.78f));
       C.Fill(Polygon({16, 29, 58, 29, 52, 50, 10, 50}), Ink);
     }},
    {"help", igView, "?", nullptr},
    // The character sheet and the item details.
    {"stat_zivoty", igStatsRed, "♥", nullptr},
    {"stat_naklad", igStats, "kg", nullptr},
    {"stat_sila", igStats, "Sí", nullptr},
    {"stat_obratnost", igStats, "Ob", nullptr},
    {"stat_inteligence", igStats, "In", nullptr},
    {"stat_charisma", igStats, "Ch", nullptr},
    {"stat_postreh", igStats, nullptr,
     [](TCanvas& C) { Eye(C, 18, 26, 8, GroupColor(igStats)); }},
    {"stat_fbu", igStats, "FBU", nullptr},
    {"stat_pbu", igStats, "PBU", nullptr},
    {"stat_abp", igStats, "ABP", nullptr},
    {"stat_obrana", igStats, nullptr,
     [](TCanvas& C) { C.Fill(Polygon({14, 14, 50, 14, 50, 32, 32, 54, 14, 32}), Ink); }},
    {"stat_zbroj", igStats, nullptr,
     [](TCanvas& C) {
       C.Fill(Polygon({18, 12, 26, 12, 32, 18, 38, 12, 46, 12, 54, 22, 48, 30, 48, 52, 16, 52, 16, 30, 10, 22}), Ink);
       C.Fill(Segment(32, 24, 32, 48, 1.5f), GroupColor(igStats));
     }},
    {"stat_strelba", igStats, nullptr, [](TCanvas& C) { Crosshair(C, Ink, true); }},
    {"stat_dovednost", igStats, "★", nullptr},
    {"stat_zraneni", igStatsRed, "✚", nullptr},
    {"stat_stav", igStats, "◔", nullptr},
};

// The symbol gets a canvas of its own so that DropShadow sees the symbol's alpha alone; on the
// shared canvas the plate would cast the shadow instead.
std::unique_ptr<tavrel::TTavrelImage> IconPicture(const TIconDef& D, tavrel::TTextureFontData& Font) {
  TCanvas C(64, 64);
  const TRgba Base = GroupColor(D.Group);
  C.Fill(Box(32, 32, 30, 30, 9), [&Base](float, float Y) { return Mix(Shade(Base, 1.25f), Shade(Base, 0.7f), Y / 64); });
  // Taking a box 2 pixels smaller on each side leaves a bright 2 pixel rim. The factor 1.6 keeps
  // the strongest group channel, 0.6, at 0.96 and so below clipping.
  C.Fill(Subtract(Box(32, 32, 30, 30, 9), Box(32, 32, 28, 28, 7.5f)), Shade(Base, 1.6f));
  TCanvas Symbol(64, 64);
  if (D.Shape)
    D.Shape(Symbol);
  else {
    const std::string_view G = D.Glyph;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "Sí" has
    // three bytes but counts 2 and gets height 22, while a single symbol gets 30.
    const size_t Letters = static_cast<size_t>(std::count_if(G.begin(), G.end(), [](char Ch) { return (Ch & 0xC0) != 0x80; }));
    Symbol.Text(Font, G, 32, 32, Letters >= 3 ? 15.0f : Letters == 2 ? 22.0f : 30.0f, Ink);
  }
  // The shadow has to be added before the symbol is laid over the plate.
  Symbol.DropShadow(1, 2, 0.55f);
  C.Over(Symbol);
  return C.RGBA();
}

// ---------------------------------------------------------------------------------------------
// Dolls, silhouette, demo pointer

const char* const EraIds[4] = {"fantasy", "stredovek", "moderna", "scifi"};

// The outline of a standing person in a box of W × H (centre X), as one shape.
TShape Person(float X, float Top, float H) {
  // Coordinates below are in these units, so the figure scales with H alone. It runs from 0.5
  // units under Top (the head) to 99.6 (the feet) and reaches 21.6 units to either side of X.
  const float U = H / 100;  // one hundredth of the height
  // Each Union wraps the one before, so the result is a single distance function. DollPicture
  // relies on that to draw one rim around the whole body instead of one per limb.
  TShape S = Circle(X, Top + 8 * U, 7.5f * U);
  S = Union(S, Box(X, Top + 17 * U, 3 * U, 3 * U));
  S = Union(S, Polygon({X - 14 * U, Top + 19 * U, X + 14 * U, Top + 19 * U, X + 11 * U, Top + 55 * U, X - 11 * U,
                        Top + 55 * U}));
  S = Union(S, Segment(X - 14 * U, Top + 22 * U, X - 18 * U, Top + 55 * U, 3.6f * U));
  S = Union(S, Segment(X + 14 * U, Top + 22 * U, X + 18 * U, Top + 55 * U, 3.6f * U));
  S = Union(S, Segment(X - 6 * U, Top + 55 * U, X - 7 * U, Top + 95 * U, 4.6f * U));
  S = Union(S, Segment(X + 6 * U, Top + 55 * U, X + 7 * U, Top + 95 * U, 4.6f * U));
  return S;
}

// Era must be 0 to 3: it indexes Tints here and EraIds in the caller.
std::unique_ptr<tavrel::TTavrelImage> DollPicture(int Era) {
  const TRgba Tints[4] = {{0.62f, 0.8f, 0.55f, 1}, {0.82f, 0.68f, 0.5f, 1}, {0.66f, 0.72f, 0.56f, 1}, {0.5f, 0.8f, 0.95f, 1}};
  TCanvas C(190, 285);
  const TShape Body = Person(95, 12, 262);
  C.Fill(Body, [&](float, float Y) { return Mix(Shade(Tints[Era], 0.55f), Shade(Tints[Era], 0.3f), Y / 285); });
  // Adding 2.5 to the distance shrinks the body by 2.5 pixels; subtracting that from the full body
  // leaves a rim of this width along the inside of the edge.
  C.Fill(Subtract(Body, [&Body](float X, float Y) { return Body(X, Y) + 2.5f; }), Tints[Era]);
  // The era's mark on the chest: rune, cross, star, circuit.
  const TRgba Mark = Shade(Tints[Era], 1.15f);
  switch (Era) {
    case 0: C.Fill(Polygon({95, 70, 107, 92, 95, 114, 83, 92}), Mark); break;
    case 1:
      C.Fill(Box(95, 92, 3, 18), Mark);
      C.Fill(Box(95, 86, 12, 3), Mark);
      break;
    case 2: C.Fill(Box(95, 92, 14, 10, 2), Mark); break;
    default:
      C.Fill(Ring(95, 92, 11, 3), Mark);
      C.Fill(Circle(95, 92, 4), Mark);
      break;
  }
  return C.RGBA();
}

std::unique_ptr<tavrel::TTavrelImage> SilhouettePicture() {
  TCanvas C(128, 192);
  // Slightly translucent throughout: alpha goes from 0.95 at the top to 0.9 at the bottom.
  C.Fill(Person(64, 8, 180), [](float, float Y) { return Mix(TRgba{1, 1, 1, 0.95f}, TRgba{0.8f, 0.82f, 0.86f, 0.9f}, Y / 192); });
  return C.RGBA();
}

std::unique_ptr<tavrel::TTavrelImage> CursorPicture() {
  TCanvas C(32, 32);
  const TShape Arrow = Polygon({3, 2, 3, 25, 9, 19, 13, 29, 17, 27, 13, 18, 21, 18});
  // Subtracting 1.5 from the distance grows the arrow by 1.5 pixels. Drawn first in near black, it
  // remains visible as an outline around the white arrow. The tip at (3, 2) leaves room for it on
  // the canvas.
  C.Fill([&Arrow](float X, float Y) { return Arrow(X, Y) - 1.5f; }, TRgba{0.05f, 0.05f, 0.06f, 1});
  C.Fill(Arrow, TRgba{1, 1, 1, 1});
  return C.RGBA();
}

std::unique_ptr<tavrel::TTavrelImage> ClickPicture() {
  TCanvas C(64, 64);
  C.Fill(Ring(32, 32, 24, 5), TRgba{1, 0.86f, 0.35f, 0.9f});
  C.Fill(Ring(32, 32, 14, 3), TRgba{1, 0.93f, 0.6f, 0.7f});
  C.Fill(Circle(32, 32, 5), TRgba{1, 1, 0.85f, 0.95f});
  return C.RGBA();
}

// ---------------------------------------------------------------------------------------------
// Portraits: a head and shoulders, 120 × 150.

struct TRaceLook {
  // Compared with the ids in races.json and also hashed for the portrait's colours, so changing it
  // changes both.
  const char* Id;
  TRgba Skin;
  float HeadW, HeadH;  // half sizes
  bool PointedEars;
  bool Beard;          // also on women: no
  TRgba Eye;
};

// A race without a row here gets no portraits.
const TRaceLook RaceLooks[] = {
    {"clovek", {0.87f, 0.69f, 0.55f, 1}, 24, 30, false, false, {0.2f, 0.3f, 0.4f, 1}},
    {"elf", {0.93f, 0.84f, 0.74f, 1}, 21, 31, true, false, {0.2f, 0.55f, 0.35f, 1}},
    {"trpaslik", {0.84f, 0.6f, 0.48f, 1}, 28, 27, false, true, {0.25f, 0.2f, 0.15f, 1}},
    {"hobit", {0.9f, 0.72f, 0.58f, 1}, 25, 26, false, false, {0.35f, 0.25f, 0.15f, 1}},
    {"kuduk", {0.8f, 0.64f, 0.5f, 1}, 26, 26, true, false, {0.3f, 0.2f, 0.1f, 1}},
    {"barbar", {0.78f, 0.58f, 0.44f, 1}, 27, 31, false, true, {0.3f, 0.35f, 0.45f, 1}},
    {"kroll", {0.55f, 0.6f, 0.52f, 1}, 31, 30, false, false, {0.6f, 0.45f, 0.1f, 1}},
    {"skret", {0.52f, 0.66f, 0.38f, 1}, 23, 26, true, false, {0.8f, 0.6f, 0.1f, 1}},
    {"android", {0.72f, 0.76f, 0.8f, 1}, 23, 30, false, false, {0.3f, 0.8f, 1.0f, 1}},
    {"mutant", {0.7f, 0.58f, 0.66f, 1}, 26, 29, false, false, {0.8f, 0.2f, 0.3f, 1}},
};

std::unique_ptr<tavrel::TTavrelImage> PortraitPicture(const TRaceLook& R, bool Female, int Variant) {
  TCanvas C(120, 150);
  // The key joins id, sex and variant, such as "elff1", so each portrait has its own background
  // and clothes while a rebuild gives the same picture.
  const uint32_t H = Hash(std::string(R.Id) + (Female ? "f" : "m") + std::to_string(Variant));
  const TRgba Back = Hsv(HashUnit(H, 1), 0.35f, 0.42f);
  C.Paint([&Back](float, float Y) { return Mix(Shade(Back, 1.2f), Shade(Back, 0.55f), Y / 150); });
  // The second variant has fair hair and, for men, a beard as well; the first has dark hair.
  const bool Light = Variant == 2;
  const TRgba Hair = Light ? TRgba{0.82f, 0.68f, 0.38f, 1} : TRgba{0.2f, 0.14f, 0.1f, 1};
  const TRgba Cloth = Hsv(HashUnit(H, 2), 0.45f, 0.45f);
  const float CX = 60, CY = 64;
  // Long hair falls behind the shoulders.
  if (Female) C.Fill(Box(CX, CY + 14, R.HeadW + 9, 36, 14), Hair);
  // Centred on the lower edge of the canvas, so only the top half shows, as shoulders from y = 114
  // down.
  C.Fill(Ellipse(CX, 150, 50, 36), Cloth);
  C.Fill(Box(CX, CY + R.HeadH + 6, 9, 10), Shade(R.Skin, 0.88f));
  if (R.PointedEars) {
    // The ears start inside the head's outline and are drawn before the head, which covers their
    // inner ends.
    C.Fill(Polygon({CX - R.HeadW + 2, CY - 2, CX - R.HeadW - 12, CY - 16, CX - R.HeadW + 1, CY + 8}), Shade(R.Skin, 0.92f));
    C.Fill(Polygon({CX + R.HeadW - 2, CY - 2, CX + R.HeadW + 12, CY - 16, CX + R.HeadW - 1, CY + 8}), Shade(R.Skin, 0.92f));
  } else {
    C.Fill(Ellipse(CX - R.HeadW, CY + 2, 5, 8), Shade(R.Skin, 0.9f));
    C.Fill(Ellipse(CX + R.HeadW, CY + 2, 5, 8), Shade(R.Skin, 0.9f));
  }
  // Darkens from the middle to the sides. The factor 1.4 stops the mix at about 0.71 on the edge,
  // so the skin there keeps about 86 % of its brightness.
  C.Fill(Ellipse(CX, CY, R.HeadW, R.HeadH), [&](float X, float) {
    return Mix(R.Skin, Shade(R.Skin, 0.8f), std::abs(X - CX) / (R.HeadW * 1.4f));
  });
  // Hair on top: short, or a fringe for long hair.
  if (std::string_view(R.Id) != "android")
    C.Fill(Subtract(Ellipse(CX, CY - 8, R.HeadW + 2, R.HeadH - 4), Box(CX, CY + 10, R.HeadW + 4, 14)), Hair);
  else
    C.Fill(Segment(CX - R.HeadW + 4, CY - 12, CX + R.HeadW - 4, CY - 12, 1.2f), TRgba{0.4f, 0.45f, 0.5f, 1});
  // Eyes, brows, nose and mouth.
  for (const float S : {-1.0f, 1.0f}) {
    // S mirrors the eye and brow about the middle. White, iris and brow follow in this order
    // because each may cover the one before.
    C.Fill(Ellipse(CX + S * 9, CY + 2, 4.5f, 3), TRgba{0.97f, 0.97f, 0.95f, 1});
    C.Fill(Circle(CX + S * 9, CY + 2, 2.2f), R.Eye);
    // The brow's outer end is a pixel higher than the inner one for women and level with it for
    // men.
    C.Fill(Segment(CX + S * 5, CY - 5, CX + S * 13, CY - 6 + (Female ? 0 : 1), Female ? 0.8f : 1.4f), Shade(Hair, 0.9f));
  }
  C.Fill(Segment(CX, CY + 4, CX - 2, CY + 13, 1.4f), Shade(R.Skin, 0.7f));
  C.Fill(Segment(CX - 7, CY + 19, CX + 7, CY + 19, 1.3f), Female ? TRgba{0.7f, 0.3f, 0.3f, 1} : Shade(R.Skin, 0.55f));
  // A beard: every man of the bearded races, and the second man of each race.
  if (!Female && (R.Beard || Variant == 2))
    C.Fill(Subtract(Ellipse(CX, CY + 16, R.HeadW - 1, R.HeadH * 0.62f), Ellipse(CX, CY + 10, R.HeadW - 7, 9)), Hair);
  return C.RGBA();
}

// ---------------------------------------------------------------------------------------------
// Item and spell pictures: 128 × 128, the thing drawn on a soft round backdrop.

TRgba Metal(uint32_t H) { return Mix({0.62f, 0.64f, 0.68f, 1}, {0.8f, 0.8f, 0.82f, 1}, HashUnit(H, 3)); }
// Metal and Wood use different salts, so the blade and the handle of one item vary independently.
TRgba Wood(uint32_t H) { return Mix({0.42f, 0.27f, 0.13f, 1}, {0.56f, 0.38f, 0.2f, 1}, HashUnit(H, 4)); }

void Backdrop(TCanvas& C, const TRgba& Color) {
  // The colour is constant and only alpha falls: 0.85 in the centre and 0.85 * 0.3 = 0.255 at the
  // rim.
  C.Fill(Circle(64, 64, 60), [&Color](float X, float Y) {
    const float D = std::hypot(X - 64, Y - 64) / 60;
    return TRgba{Color.R, Color.G, Color.B, 0.85f * (1 - D * D * 0.7f)};
  });
}

void DrawMelee(TCanvas& C, const std::string& Category, uint32_t H) {
  const TRgba Steel = Metal(H), Handle = Wood(H);
  const float A = -Pi / 4;
  // Weapons are laid out upright around x = 64 and each part is turned by the same eighth of a
  // circle, so their tops point to the upper left.
  const auto R = [A](TShape S) { return Rotated(std::move(S), 64, 64, A); };
  if (Category == "sekery") {
    C.Fill(R(Box(64, 70, 3.5f, 48, 2)), Handle);
    C.Fill(R(Polygon({66, 24, 96, 14, 100, 42, 66, 40})), Steel);
  } else if (Category == "tupe_zbrane") {
    C.Fill(R(Box(64, 72, 4, 46, 2)), Handle);
    C.Fill(R(Circle(64, 26, 15)), Steel);
    // Six knobs, 60 degrees apart, centred one pixel outside the head of radius 15, so each shows
    // a little more than half.
    for (int I = 0; I < 6; ++I) {
      const float T = static_cast<float>(I) * Pi / 3;
      C.Fill(R(Circle(64 + std::cos(T) * 16, 26 + std::sin(T) * 16, 4)), Shade(Steel, 0.85f));
    }
  } else if (Category == "drevcove") {
    C.Fill(R(Box(64, 68, 3, 56, 1.5f)), Handle);
    C.Fill(R(Polygon({64, 2, 72, 22, 64, 28, 56, 22})), Steel);
  } else {  // blades: knives short, swords long
    // L is the item's own length from its hash: 42 to under 52 for "noze", 66 to under 88 for
    // whatever category reaches this branch otherwise. The tip lies at y = 96 - L, so the longest
    // blade still stops at about 8.
    const float L = (Category == "noze" ? 42.0f : 66.0f) + HashUnit(H, 11) * (Category == "noze" ? 10.0f : 22.0f);
    C.Fill(R(Polygon({58, 88, 70, 88, 69, 96 - L + 8, 64, 96 - L, 59, 96 - L + 8})), Steel);
    C.Fill(R(Segment(64, 90 - L * 0.8f, 64, 86, 1)), Shade(Steel, 0.8f));
    // Drawn after the blade, whose square base at y = 88 it hides.
    C.Fill(R(Box(64, 91, 16, 3.5f, 2)), Shade(Steel, 0.75f));
    C.Fill(R(Box(64, 104, 4.5f, 11, 2)), Handle);
    C.Fill(R(Circle(64, 117, 5)), Shade(Steel, 0.75f));
  }
}

void DrawGun(TCanvas& C, const std::string& Category, uint32_t H, bool Energy) {
  const TRgba Body = Energy ? TRgba{0.78f, 0.82f, 0.88f, 1} : TRgba{0.16f, 0.16f, 0.18f, 1};
  const TRgba Accent = Energy ? Hsv(0.5f + HashUnit(H, 5) * 0.3f, 0.8f, 1) : Wood(H);
  // Besides "pistole", about half of the energy weapons take the short form, chosen by the item's
  // hash. "pusky" are exempt and keep the long form.
  if (Category == "pistole" || (Energy && Category != "pusky" && HashUnit(H, 6) < 0.5f)) {
    C.Fill(Box(64, 52, 34, 9, 3), Body);
    C.Fill(Rotated(Box(46, 76, 9, 20, 3), 46, 60, -0.2f), Body);
    C.Fill(Ring(64, 66, 7, 3), Body);
    if (Energy) C.Fill(Box(82, 52, 8, 4, 2), Accent);
    // Without this return the long weapon would be painted over the short one.
    return;
  }
  const float Long = Category == "odstrelovaci_pusky" ? 1.12f : Category == "samopaly" ? 0.85f : 1.0f;
  C.Fill(Box(64, 60, 30 * Long, 9, 2), Body);                     // receiver
  // Starts at 64 + 26 * Long while the receiver ends at 64 + 30 * Long, so the two overlap at each
  // length.
  C.Fill(Box(64 + 44 * Long, 58, 18 * Long, 3), Body);            // barrel
  // The stock is not scaled. It reaches x = 40, which is past the receiver's left end even at Long
  // 0.85, where that end is 38.5.
  C.Fill(Polygon({40, 56, 10, 62, 10, 78, 40, 68}), Accent);      // stock
  C.Fill(Rotated(Box(52, 78, 5, 11, 2), 52, 68, -0.25f), Body);   // grip
  if (Category != "brokovnice" && Category != "odstrelovaci_pusky") C.Fill(Box(72, 80, 6, 13, 2), Body);  // magazine
  if (Category == "odstrelovaci_pusky") C.Fill(Box(66, 45, 16, 5, 3), Body);                                // scope
  if (Category == "kulomety") C.Fill(Box(70, 84, 14, 10, 2), Shade(Body, 1.4f));
  if (Energy) C.Fill(Box(76, 60, 10, 4, 2), Accent);
}

// Kind selects the backdrop and the drawing, then Category, Slot or parts of the Id refine it. A
// missing key reads as empty text, and an unknown Kind ends in the tools branch. Colour and size
// variations depend on the Id.
void DrawItem(TCanvas& C, const nlohmann::json& Item) {
  const std::string Id = Item.value("id", ""), Kind = Item.value("kind", ""), Category = Item.value("category", "");
  const uint32_t H = Hash(Id);
  const TRgba Steel = Metal(H);
  if (Kind == "melee") {
    Backdrop(C, {0.45f, 0.2f, 0.16f, 1});
    DrawMelee(C, Category, H);
  } else if (Kind == "ranged") {
    Backdrop(C, {0.3f, 0.35f, 0.18f, 1});
    if (Category == "kuse") {
      C.Fill(Box(64, 70, 6, 44, 2), Wood(H));
      // The box removes everything below y = 66 and leaves the upper arc of the ring as the bow;
      // the two strings run from near its ends to the stock.
      C.Fill(Subtract(Ring(64, 66, 44, 5), Box(64, 96, 60, 30)), Steel);
      C.Fill(Segment(22, 58, 64, 76, 1), TRgba{0.9f, 0.88f, 0.8f, 1});
      C.Fill(Segment(106, 58, 64, 76, 1), TRgba{0.9f, 0.88f, 0.8f, 1});
    } else {
      // The cut leaves the part of the ring right of x = 44. At x = 60 the arc lies 43.6 pixels
      // above and below the middle, where the string from 22 to 106 meets it.
      C.Fill(Subtract(Ring(40, 64, 48, 6), Box(4, 64, 40, 64)), Wood(H));
      C.Fill(Segment(60, 22, 60, 106, 1), TRgba{0.92f, 0.9f, 0.82f, 1});
    }
  } else if (Kind == "ammo") {
    Backdrop(C, {0.36f, 0.3f, 0.16f, 1});
    // True only when the id begins with "sip"; the fragment tests elsewhere in this function match
    // at any position.
    const bool Arrows = Id.rfind("sip", 0) == 0;
    for (int I = 0; I < 4; ++I) {
      const float X = 34 + static_cast<float>(I) * 20;
      if (Arrows) {
        C.Fill(Segment(X, 20, X, 104, 2), Wood(H));
        C.Fill(Polygon({X - 6, 30, X, 12, X + 6, 30}), Steel);
        C.Fill(Polygon({X - 6, 108, X, 96, X + 6, 108}), TRgba{0.85f, 0.2f, 0.2f, 1});
      } else {
        const TRgba Casing = Id.find("energ") != std::string::npos || Id.find("plazm") != std::string::npos
                                 ? Hsv(0.55f, 0.7f, 0.9f)
                                 : TRgba{0.78f, 0.6f, 0.25f, 1};
        C.Fill(Box(X, 76, 7, 26, 2), Casing);
        // Drawn over the case: the bullet reaches down to y = 58 and the case begins at 50.
        C.Fill(Ellipse(X, 46, 7, 12), Steel);
      }
    }
  } else if (Kind == "thrown") {
    Backdrop(C, {0.25f, 0.32f, 0.4f, 1});
    // The tests run in order and the first match wins. Throwing weapons that match none of them
    // are drawn as knives, and the last three cases reuse DrawMelee with a fixed category.
    if (Category == "granaty" || Id.find("granat") != std::string::npos) {
      const TRgba Shell = Id.find("plazm") != std::string::npos ? Hsv(0.55f, 0.6f, 0.85f) : TRgba{0.33f, 0.4f, 0.25f, 1};
      C.Fill(Ellipse(64, 72, 28, 34), Shell);
      C.Fill(Box(64, 34, 10, 8, 2), Steel);
      C.Fill(Ring(82, 28, 9, 3), Steel);
    } else if (Id.find("lahev") != std::string::npos) {
      C.Fill(Box(64, 78, 22, 32, 8), TRgba{0.35f, 0.55f, 0.3f, 0.9f});
      C.Fill(Box(64, 36, 8, 14, 2), TRgba{0.35f, 0.55f, 0.3f, 0.9f});
      C.Fill(Polygon({58, 24, 64, 6, 70, 24}), TRgba{1, 0.6f, 0.15f, 1});
    } else if (Id.find("sekera") != std::string::npos) {
      DrawMelee(C, "sekery", H);
    } else if (Id.find("ostep") != std::string::npos) {
      DrawMelee(C, "drevcove", H);
    } else {
      DrawMelee(C, "noze", H);
    }
  } else if (Kind == "firearm") {
    Backdrop(C, {0.2f, 0.26f, 0.3f, 1});
    // A weapon counts as an energy weapon by its category or by a fragment of its id, so one filed
    // under an ordinary category still gets the light body and the coloured accent.
    DrawGun(C, Category, H, Category == "energeticke_zbrane" || Id.find("laser") != std::string::npos ||
                                Id.find("plazm") != std::string::npos);
  } else if (Kind == "armor") {
    Backdrop(C, {0.3f, 0.3f, 0.36f, 1});
    const TRgba Plate = Category == "tezke_zbroje" ? Steel : Mix(Wood(H), TRgba{0.3f, 0.34f, 0.26f, 1}, HashUnit(H, 7));
    // The points mirror about x = 64, so an x on one side needs 128 - x on the other.
    C.Fill(Polygon({36, 18, 50, 18, 64, 30, 78, 18, 92, 18, 110, 38, 98, 52, 96, 110, 32, 110, 30, 52, 18, 38}), Plate);
    C.Fill(Segment(64, 36, 64, 104, 1.5f), Shade(Plate, 0.7f));
    C.Fill(Segment(34, 76, 94, 76, 1.5f), Shade(Plate, 0.7f));
  } else if (Kind == "armorAddon") {
    Backdrop(C, {0.3f, 0.3f, 0.36f, 1});
    const std::string Slot = Item.value("slot", "");
    if (Slot == "helma" || Id.find("kapuc") != std::string::npos || Id.find("prilb") != std::string::npos) {
      // The box cuts the ellipse off at y = 84 and leaves a dome; the band drawn next covers the
      // cut edge.
      C.Fill(Subtract(Ellipse(64, 70, 40, 42), Box(64, 104, 50, 20)), Steel);
      C.Fill(Box(64, 84, 44, 4, 2), Shade(Steel, 0.75f));
    } else if (Slot == "nohy" || Id.find("nohou") != std::string::npos) {
      C.Fill(Box(48, 64, 12, 40, 6), Steel);
      C.Fill(Box(80, 64, 12, 40, 6), Steel);
    } else {
      C.Fill(Box(46, 64, 14, 28, 8), Steel);
      C.Fill(Box(82, 64, 14, 28, 8), Steel);
    }
  } else if (Kind == "shield") {
    Backdrop(C, {0.34f, 0.28f, 0.2f, 1});
    const bool Energy = Id.find("energ") != std::string::npos;
    // The energy test comes first, so an id with both fragments gets the translucent energy face.
    const TRgba Face = Energy ? Hsv(0.55f, 0.6f, 1, 0.8f) : Id.find("balist") != std::string::npos ? TRgba{0.2f, 0.22f, 0.25f, 1} : Wood(H);
    if (Id == "puklir" || Id == "maly_stit")
      C.Fill(Circle(64, 64, Id == "puklir" ? 34.0f : 42.0f), Face);
    else
      C.Fill(Polygon({24, 18, 104, 18, 104, 64, 64, 114, 24, 64}), Face);
    if (!Energy) C.Fill(Circle(64, 60, 9), Steel);
  } else if (Kind == "potion") {
    Backdrop(C, {0.22f, 0.2f, 0.3f, 1});
    const TRgba Liquid = Hsv(HashUnit(H, 8), 0.75f, 0.9f, 0.95f);
    C.Fill(Circle(64, 78, 30), TRgba{0.85f, 0.9f, 0.95f, 0.5f});
    // The liquid's radius is 3 pixels smaller than the glass, which leaves a glass wall. The box
    // removes its top down to y = 70, the surface of the liquid.
    C.Fill(Subtract(Circle(64, 78, 27), Box(64, 60, 30, 10)), Liquid);
    C.Fill(Box(64, 38, 9, 14, 2), TRgba{0.85f, 0.9f, 0.95f, 0.55f});
    C.Fill(Box(64, 22, 11, 5, 2), Wood(H));
    C.Fill(Circle(54, 70, 5), TRgba{1, 1, 1, 0.5f});
  } else {  // tools
    Backdrop(C, {0.22f, 0.32f, 0.26f, 1});
    // These three ids share the box with a cross; ids containing "elektron" get the device, and
    // whatever remains gets the plain tools.
    if (Id == "obvazy" || Id == "lekarnicka" || Id == "medisonda") {
      C.Fill(Box(64, 68, 40, 30, 6), TRgba{0.92f, 0.92f, 0.9f, 1});
      C.Fill(Box(64, 68, 6, 18), TRgba{0.85f, 0.15f, 0.15f, 1});
      C.Fill(Box(64, 68, 18, 6), TRgba{0.85f, 0.15f, 0.15f, 1});
    } else if (Id.find("elektron") != std::string::npos) {
      C.Fill(Box(64, 66, 30, 40, 5), TRgba{0.2f, 0.22f, 0.25f, 1});
      C.Fill(Box(64, 50, 22, 14, 2), TRgba{0.3f, 0.85f, 0.5f, 1});
      for (int I = 0; I < 3; ++I) C.Fill(Circle(48 + static_cast<float>(I) * 16, 84, 5), Metal(H));
    } else {
      C.Fill(Segment(30, 96, 90, 36, 4), Steel);
      C.Fill(Segment(44, 100, 98, 52, 4), Shade(Steel, 0.85f));
      C.Fill(Ring(30, 96, 10, 5), Wood(H));
    }
  }
}

struct TSchoolLook {
  const char* Obor;
  float Hue;
  const char* Glyph;
};
// Obor must equal the text in spells.json byte for byte, accents included. The glyphs are also
// gathered by ArtCharacters.
const TSchoolLook SpellLooks[] = {
    {"oheň", 0.06f, "✹"}, {"voda", 0.55f, "≈"},   {"vzduch", 0.15f, "↯"}, {"země", 0.09f, "▲"},   {"síla", 0.78f, "✦"},
    {"život", 0.33f, "✚"}, {"smrt", 0.8f, "☠"},    {"mysl", 0.9f, "◉"},   {"světlo", 0.13f, "☀"}, {"ochrana", 0.6f, "◈"},
    {"kletby", 0.85f, "✶"}, {"modlitby", 0.12f, "✝"}, {"víra", 0.12f, "✧"}, {"rostliny", 0.28f, "❦"}, {"zvířata", 0.08f, "❧"},
    {"počasí", 0.58f, "☂"}, {"tělo", 0.02f, "♥"},  {"krev", 0.0f, "♦"},    {"spánek", 0.68f, "☾"}, {"boj", 0.03f, "⚔"},
};

void DrawSpell(TCanvas& C, const nlohmann::json& Spell, tavrel::TTextureFontData& Font) {
  const std::string Id = Spell.value("id", ""), Obor = Spell.value("obor", "");
  const uint32_t H = Hash(Id);
  // Fallback for an Obor that is not in the table: a hue from the spell's hash and a common glyph.
  float Hue = HashUnit(H, 9);
  const char* Glyph = "✦";
  for (const TSchoolLook& L : SpellLooks)
    if (Obor == L.Obor) {
      Hue = L.Hue;
      Glyph = L.Glyph;
    }
  C.Fill(Circle(64, 64, 62), [Hue](float X, float Y) {
    const float D = std::hypot(X - 64, Y - 64) / 62;
    return Mix(Hsv(Hue, 0.35f, 1), Hsv(Hue, 0.9f, 0.3f), D);
  });
  // Rays of the glow, turned by the spell's own hash.
  const float Turn = HashUnit(H, 10) * Pi;
  // Eight rays 45 degrees apart, so a turn of up to Pi gives any arrangement. They run from 22 to
  // 54 pixels and stay inside the disc of 62.
  for (int I = 0; I < 8; ++I) {
    const float T = Turn + static_cast<float>(I) * Pi / 4;
    C.Fill(Segment(64 + std::cos(T) * 22, 64 + std::sin(T) * 22, 64 + std::cos(T) * 54, 64 + std::sin(T) * 54, 2.2f),
           Hsv(Hue, 0.3f, 1, 0.45f));
  }
  // The symbol with a soft dark copy under it.
  C.Text(Font, Glyph, 64, 66, 56, Hsv(Hue, 0.9f, 0.25f, 0.6f));
  // Same size as the dark copy but 2 pixels higher, which leaves that copy showing below as a
  // shadow.
  C.Text(Font, Glyph, 64, 64, 56, TRgba{1, 1, 0.96f, 1});
}

// ---------------------------------------------------------------------------------------------
// The loading and result pictures: a landscape of the era at 960 × 540.

float Hills(float X, uint32_t H, int Layer) {
  // Four sine waves with weights 1, 1/2, 1/3 and 1/4, so the sum stays within about 2.08 either
  // way. A higher Layer gets shorter waves, and the salt gives each wave its own phase.
  float V = 0;
  for (int K = 1; K <= 4; ++K) {
    const float F = static_cast<float>(K) * (0.004f + 0.002f * static_cast<float>(Layer));
    V += std::sin(X * F + HashUnit(H, Layer * 10 + K) * 6.28f) / static_cast<float>(K);
  }
  return V;
}

// Mood 0: dawn/day (loading), 1: victory (gold), 2: defeat (dark red).
std::unique_ptr<tavrel::TTavrelImage> LandscapePicture(int Era, int Index, int Mood) {
  // Being constexpr, these can be used in the vignette's lambda, which captures nothing.
  constexpr int W = 960, HH = 540;
  TCanvas C(W, HH, {0, 0, 0, 1});
  // Era, index and mood make the key, such as "scifi20", so each landscape has its own hills, sun
  // and skyline.
  const uint32_t H = Hash(std::string(EraIds[Era]) + std::to_string(Index) + std::to_string(Mood));
  TRgba SkyTop, SkyLow;
  if (Mood == 1) {
    SkyTop = {0.36f, 0.5f, 0.78f, 1};
    SkyLow = {1.0f, 0.82f, 0.5f, 1};
  } else if (Mood == 2) {
    SkyTop = {0.1f, 0.08f, 0.1f, 1};
    SkyLow = {0.55f, 0.18f, 0.12f, 1};
  } else {
    const float T = HashUnit(H, 1);
    const TRgba EraSky[4] = {{0.3f, 0.5f, 0.45f, 1}, {0.45f, 0.5f, 0.62f, 1}, {0.42f, 0.48f, 0.56f, 1}, {0.12f, 0.14f, 0.3f, 1}};
    SkyTop = Shade(EraSky[Era], 0.7f + 0.3f * T);
    SkyLow = Mix(EraSky[Era], TRgba{0.95f, 0.75f, 0.55f, 1}, 0.5f * T + 0.2f);
  }
  // The sky reaches its lower colour at y = 380; the clamp holds it there, as Mix would run past
  // it.
  C.Paint([&](float, float Y) { return Mix(SkyTop, SkyLow, std::clamp(Y / 380, 0.0f, 1.0f)); });
  // The sun (or a planet in the scifi sky).
  const float SunX = 160 + HashUnit(H, 2) * 640, SunY = 150 + HashUnit(H, 3) * 80;
  // The glow fades from alpha 0.35 to 0 at 90 pixels. Soft-edge pixels just beyond get a negative
  // alpha, which Blend ignores.
  C.Fill(Circle(SunX, SunY, 90), [&](float X, float Y) {
    const float D = std::hypot(X - SunX, Y - SunY) / 90;
    return TRgba{1, 0.9f, 0.7f, 0.35f * (1 - D)};
  });
  C.Fill(Circle(SunX, SunY, Era == 3 ? 46.0f : 26.0f), Era == 3 ? TRgba{0.7f, 0.55f, 0.8f, 0.9f} : TRgba{1, 0.96f, 0.85f, 1});
  if (Era == 3)
    for (int I = 0; I < 120; ++I) {
      // The salts start at 100, 300 and 500, far enough apart for 120 stars not to share a number
      // between position and size.
      const float SX = HashUnit(H, 100 + I) * W, SY = HashUnit(H, 300 + I) * 260;
      C.Fill(Circle(SX, SY, 0.8f + HashUnit(H, 500 + I)), TRgba{1, 1, 1, 0.7f});
    }
  // Three layers of hills, farther ones paler; the era's skyline rises from behind the middle one.
  const auto Ridge = [H](int Layer, float X) {
    return 300 + static_cast<float>(Layer) * 60 + Hills(X, H, Layer) * (40 - static_cast<float>(Layer) * 8);
  };
  const TRgba Dark{0.05f, 0.05f, 0.06f, 1};
  // HashUnit stays below 1, so this gives 5 to 10 buildings or trees.
  const int Count = 5 + static_cast<int>(HashUnit(H, 4) * 6);
  for (int Layer = 0; Layer < 3; ++Layer) {
    const TRgba Far = Mix(SkyLow, TRgba{0.06f, 0.07f, 0.06f, 1}, 0.35f + 0.3f * static_cast<float>(Layer));
    // Negative below the ridge line, so the fill covers everything down to the lower edge. The
    // distance is measured straight down, not across the slope.
    C.Fill([=](float X, float Y) { return Ridge(Layer, X) - Y; }, Far);
    // The skyline is drawn once, after the farthest layer and before the middle one, which then
    // covers its feet.
    if (Layer != 0) continue;
  for (int I = 0; I < Count; ++I) {
    // Each object stays in its own slot, between 0.3 and 0.7 of the slot's width. With five of
    // them the slot is 192 wide and the first stands between x = 57.6 and 134.4.
    const float X = (static_cast<float>(I) + 0.3f + HashUnit(H, 20 + I) * 0.4f) * W / static_cast<float>(Count);
    // Ground lies 30 pixels below the middle ridge, so the base vanishes behind that layer. S
    // scales the object from 0.7 to just under 1.3.
    const float Ground = Ridge(1, X) + 30, S = 0.7f + HashUnit(H, 40 + I) * 0.6f;
    switch (Era) {
      case 0:  // trees
        C.Fill(Polygon({X - 26 * S, Ground + 4, X, Ground - 110 * S, X + 26 * S, Ground + 4}), Dark);
        break;
      case 1:  // towers with battlements
        C.Fill(Box(X, Ground - 60 * S, 18 * S, 64 * S), Dark);
        for (int K = -1; K <= 1; ++K) C.Fill(Box(X + static_cast<float>(K) * 12 * S, Ground - 128 * S, 4 * S, 6 * S), Dark);
        // On the defeat picture each second roof, at odd I, is dark red.
        C.Fill(Polygon({X - 22 * S, Ground - 100 * S, X, Ground - 150 * S, X + 22 * S, Ground - 100 * S}), Mood == 2 && I % 2 ? TRgba{0.35f, 0.08f, 0.06f, 1} : Dark);
        break;
      case 2:  // blocks of houses and chimneys
        C.Fill(Box(X, Ground - 50 * S, 34 * S, 56 * S), Dark);
        C.Fill(Box(X + 20 * S, Ground - 120 * S, 5 * S, 20 * S), Dark);
        for (int K = 0; K < 3; ++K)
          C.Fill(Box(X - 18 * S + static_cast<float>(K) * 18 * S, Ground - 70 * S, 4 * S, 6 * S),
                 Mood == 2 ? TRgba{0.8f, 0.3f, 0.1f, 1} : TRgba{0.9f, 0.8f, 0.5f, 0.8f});
        break;
      default:  // domes and masts
        // The box cuts the circle at its centre and leaves the upper half; the block on the next
        // line starts 2 * S higher, so they join.
        C.Fill(Subtract(Circle(X, Ground - 30 * S, 44 * S), Box(X, Ground + 20 * S, 60 * S, 50 * S)), Dark);
        C.Fill(Box(X, Ground - 10 * S, 44 * S, 22 * S), Dark);
        C.Fill(Segment(X, Ground - 70 * S, X, Ground - 150 * S, 2.5f * S), Dark);
        C.Fill(Circle(X, Ground - 152 * S, 4 * S), TRgba{1, 0.3f, 0.3f, 1});
        break;
    }
  }
  }
  // The near ground, and the banner of the result pictures.
  C.Fill([&](float X, float Y) { return 470 + Hills(X, H, 3) * 14 - Y; }, Mix(Dark, TRgba{0.2f, 0.18f, 0.12f, 1}, 0.5f));
  if (Mood != 0) {
    // The same formula as the near ground at x = 700, so the pole stands on the surface. Changing
    // one means changing both.
    const float X = 700, Ground = 470 + Hills(700, H, 3) * 14;
    const float Lean = Mood == 2 ? 0.5f : 0.0f;
    // Lean is in radians. For defeat, 0.5 moves the top of the 200 pixel pole about 96 to the
    // right and lowers it to about 175 above the ground.
    const float TopX = X + std::sin(Lean) * 200, TopY = Ground - std::cos(Lean) * 200;
    C.Fill(Segment(X, Ground, TopX, TopY, 4), Dark);
    const TRgba Cloth = Mood == 1 ? TRgba{0.85f, 0.65f, 0.15f, 1} : TRgba{0.4f, 0.1f, 0.08f, 1};
    C.Fill(Polygon({TopX, TopY, TopX + 90, TopY + 20 + Lean * 60, TopX + Lean * 40, TopY + 60 + Lean * 20}), Cloth);
  }
  // A vignette.
  C.Paint([](float X, float Y) {
    // Both run from -1 to 1 across the picture. The clamp keeps the middle clear until the squared
    // sum passes 0.22; mid-edge gets alpha 0.35, and the corners, at 0.8 unclamped, are held at
    // 0.6.
    const float DX = (X - W / 2.0f) / (W / 2.0f), DY = (Y - HH / 2.0f) / (HH / 2.0f);
    return TRgba{0, 0, 0, std::clamp(0.45f * (DX * DX + DY * DY) - 0.1f, 0.0f, 0.6f)};
  });
  return C.RGB();
}

// Throws when the file can't be opened, and the parser throws on malformed text, so a bad data
// file ends the run instead of leaving pictures out.
nlohmann::json ReadJson(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("Cannot read " + Path);
  std::stringstream S;
  S << In.rdbuf();
  return nlohmann::json::parse(S.str());
}

}  // namespace

const std::vector<std::string>& IconNames() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid. The order is that of Icons.
  static const std::vector<std::string> Names = [] {
    std::vector<std::string> N;
    for (const TIconDef& D : Icons) N.push_back(D.Name);
    return N;
  }();
  return Names;
}

std::string ArtCharacters() {
  // Covers glyph labels made of letters, and the capital H that TCanvas::Text measures to find its
  // scale. Characters may repeat in the result.
  std::string S = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzíÍ?";
  for (const TIconDef& D : Icons)
    if (D.Glyph) S += D.Glyph;
  for (const TSchoolLook& L : SpellLooks) S += L.Glyph;
  // The fallback glyph of DrawSpell, added here so that it doesn't depend on a table row using it.
  return S + "✦";
}

// Returns the pictures in a fixed order with paths relative to the output's root. An exception
// from a data file or a missing glyph passes through, and no partial list is returned.
std::vector<TArtPicture> ArtPictures(const std::string& DataFolder, tavrel::TTextureFontData& Font) {
  std::vector<TArtPicture> Out;
  for (const TIconDef& D : Icons) Out.push_back({std::string("images/ui/") + D.Name + ".png", IconPicture(D, Font)});
  for (int Era = 0; Era < 4; ++Era)
    Out.push_back({std::string("images/ui/doll_") + EraIds[Era] + ".png", DollPicture(Era)});
  Out.push_back({"images/silhouette.png", SilhouettePicture()});
  Out.push_back({"images/ui/demo_cursor.png", CursorPicture()});
  Out.push_back({"images/ui/demo_click.png", ClickPicture()});

  const nlohmann::json Races = ReadJson(DataFolder + "/dorvek/races.json");
  // A missing "races" key throws, whereas a race without an id reads as empty text and matches no
  // look.
  for (const auto& Race : Races.at("races")) {
    const std::string Id = Race.value("id", "");
    const TRaceLook* Look = nullptr;
    for (const TRaceLook& L : RaceLooks)
      if (Id == L.Id) Look = &L;
    if (!Look) continue;  // animals have no portraits
    for (const bool Female : {false, true})
      for (int Variant = 1; Variant <= 2; ++Variant)
        Out.push_back({"images/portraits/" + Id + (Female ? "_f_" : "_m_") + std::to_string(Variant) + ".png",
                       PortraitPicture(*Look, Female, Variant)});
  }
  const nlohmann::json Items = ReadJson(DataFolder + "/dorvek/items.json");
  for (const auto& Item : Items.at("items")) {
    // A fresh transparent canvas for each item, so nothing of the previous one shows through.
    TCanvas C(128, 128);
    DrawItem(C, Item);
    Out.push_back({"images/items/" + Item.value("id", "") + ".png", C.RGBA()});
  }
  const nlohmann::json Spells = ReadJson(DataFolder + "/dorvek/spells.json");
  for (const auto& Spell : Spells.at("spells")) {
    TCanvas C(128, 128);
    DrawSpell(C, Spell, Font);
    Out.push_back({"images/spells/" + Spell.value("id", "") + ".png", C.RGBA()});
  }
  for (int Era = 0; Era < 4; ++Era) {
    for (int Index = 1; Index <= 4; ++Index)
      Out.push_back({"images/loading/" + std::string(EraIds[Era]) + "_" + std::to_string(Index) + ".jpg",
                     LandscapePicture(Era, Index, 0)});
    // Index 0 is not used by the loading pictures, which count from 1, and the mood differs as
    // well, so result pictures get a hash key of their own.
    Out.push_back({"images/result/" + std::string(EraIds[Era]) + "_victory.jpg", LandscapePicture(Era, 0, 1)});
    Out.push_back({"images/result/" + std::string(EraIds[Era]) + "_defeat.jpg", LandscapePicture(Era, 0, 2)});
  }
  return Out;
}

}  // namespace gameart
