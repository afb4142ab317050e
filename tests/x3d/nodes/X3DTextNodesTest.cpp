// FontStyle and Text: font choice, justification, the layout box, the glyph-quad proxy, the
// layout events and the font textures, over the synthetic test font.
#include <cmath>
#include <memory>

#include "X3DReaderTestUtils.h"
#include "X3DTestFontData.h"
#include "ui/TextTestFont.h"
#include "ui/TavrelFonts.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesText.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"

namespace x3dtest {
namespace {

// The font table is swapped in by the constructor of Fonts, before SetUp registers the nodes, and
// put back by its destructor after the test body. Tests may therefore overwrite the table freely,
// but data they put there must outlive its stay in the table.
class X3DTextNodes : public ::testing::Test {
 protected:
  void SetUp() override { RegisterX3DNodes(); }
  TTestDefaultFonts Fonts;
  TX3DGraphTraverseState State;
};

// A Text of Lines with a FontStyle of size, spacing and justify.
TTextNode* NewText(const std::vector<std::string>& Lines, float Size = 1, float Spacing = 1,
                   const std::vector<std::string>& Justify = {}, TFontStyleNode** StyleOut = nullptr) {
  // The caller owns the returned text. The style belongs to the text's fontStyle field, so
  // StyleOut is a borrowed pointer that is valid while the text keeps that style.
  auto* T = new TTextNode();
  T->FdString->Send(Lines);
  auto* S = new TFontStyleNode();
  S->FdSize->SetValue(Size);
  S->FdSpacing->SetValue(Spacing);
  // An empty Justify leaves the field as the node made it, which the getters read as BEGIN and
  // FIRST.
  if (!Justify.empty()) S->FdJustify->Send(Justify);
  T->FdFontStyle->SetValue(S);
  if (StyleOut) *StyleOut = S;
  return T;
}

void ExpectBox(const TBox3D& B, float X0, float Y0, float X1, float Y1) {
  // A fatal assertion in a helper leaves the helper and not the test, so the caller goes on after
  // an empty box. Both corners must have Z = 0; a box moved in depth has to be moved back first.
  ASSERT_FALSE(B.IsEmpty());
  EXPECT_FLOAT_EQ(B.Data[0].X, X0);
  EXPECT_FLOAT_EQ(B.Data[0].Y, Y0);
  EXPECT_FLOAT_EQ(B.Data[0].Z, 0);
  EXPECT_FLOAT_EQ(B.Data[1].X, X1);
  EXPECT_FLOAT_EQ(B.Data[1].Y, Y1);
  EXPECT_FLOAT_EQ(B.Data[1].Z, 0);
}

TEST_F(X3DTextNodes, JustifyParsingAndItsWarnings) {
  struct TCase {
    std::vector<std::string> Justify;
    TX3DFontJustify Major, Minor;
    std::string Warning;
  };
  const TCase Cases[] = {
      {{"middle"}, fjMiddle, fjFirst, "Font justify value \"middle\" should be specified in uppercase"},
      {{"LEFT", "BEGIN"}, fjBegin, fjBegin,
       "Font justify \"LEFT\" should not be used in VRML >= 2.0, use \"BEGIN\" instead"},
      {{"END", "CENTER"}, fjEnd, fjMiddle,
       "Font justify \"CENTER\" should not be used in VRML >= 2.0, use \"MIDDLE\" instead"},
      {{"SIDEWAYS", "RIGHTMOST"}, fjBegin, fjFirst, "Font justify \"SIDEWAYS\" not supported"},
      {{}, fjBegin, fjFirst, ""},
      {{"", ""}, fjBegin, fjFirst, ""},
      {{"FIRST", "END"}, fjFirst, fjEnd, ""},
  };
  // Each case gets a fresh node because the "already warned" flags live in the node; a shared one
  // would swallow the warnings of later cases.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Justify.empty() ? std::string("(empty)") : C.Justify[0]);
    TFontStyleNode S;
    S.FdJustify->Send(C.Justify);
    TWarnings W;
    EXPECT_EQ(S.GetJustify(), C.Major);
    EXPECT_EQ(S.GetJustifyMinor(), C.Minor);
    // Asked again: every warning is logged once per node.
    EXPECT_EQ(S.GetJustify(), C.Major);
    EXPECT_EQ(S.GetJustifyMinor(), C.Minor);
    if (C.Warning.empty()) {
      EXPECT_EQ(W.Count(), 0u);
    } else {
      // One warning is right even for "SIDEWAYS" with "RIGHTMOST": both are unsupported, but the
      // first of them uses up the flag for that kind.
      ASSERT_EQ(W.Count(), 1u);
      EXPECT_EQ(W.Items[0].first, "VRML/X3D");
      EXPECT_EQ(W.Items[0].second, C.Warning);
    }
  }
  // One flag per kind: a second node warns again, and the three kinds are separate.
  TFontStyleNode S;
  // "center" gives two warnings, first for its case and then, read as CENTER, for the old name;
  // "foo" gives the third. Their order follows the order of evaluation, major before minor.
  S.FdJustify->Send({"center", "foo"});
  TWarnings W;
  EXPECT_EQ(S.GetJustify(), fjMiddle);
  EXPECT_EQ(S.GetJustifyMinor(), fjFirst);
  ASSERT_EQ(W.Count(), 3u);
  EXPECT_EQ(W.Items[0].second, "Font justify value \"center\" should be specified in uppercase");
  EXPECT_EQ(W.Items[1].second, "Font justify \"CENTER\" should not be used in VRML >= 2.0, use \"MIDDLE\" instead");
  EXPECT_EQ(W.Items[2].second, "Font justify \"foo\" not supported");
  // An unknown string returns the second argument, while "RIGHT" is mapped to fjEnd whatever that
  // argument is. Neither adds a warning, since this node has already used the flags of both kinds.
  EXPECT_EQ(S.StringToJustify("bar", fjEnd), fjEnd);
  EXPECT_EQ(S.StringToJustify("RIGHT", fjBegin), fjEnd);
  EXPECT_EQ(W.Count(), 3u);
}

TEST_F(X3DTextNodes, SettersSendJustifyAndFamily) {
  TFontStyleNode S;
  // Setting the major justification writes both items and fills the minor one with FIRST. Setting
  // the minor one then has to keep the major item already there.
  S.SetJustify(fjEnd);
  EXPECT_EQ(S.FdJustify->Items().Text(), "END\nFIRST\n");
  S.SetJustifyMinor(fjMiddle);
  EXPECT_EQ(S.FdJustify->Items().Text(), "END\nMIDDLE\n");
  S.SetFamily(ffTypewriter);
  EXPECT_EQ(S.FdFamily->Items().Text(), "TYPEWRITER\n");
  EXPECT_EQ(S.GetFamily(), ffTypewriter);
  // This node is refused for version 1.0, where the separate TFontStyleNode_1 takes its place.
  EXPECT_FALSE(S.SuitsVersion({1, 0}));
  EXPECT_TRUE(S.SuitsVersion({2, 0}));
  EXPECT_TRUE(S.SuitsVersion({3, 3}));
}

TEST_F(X3DTextNodes, FamilyNamesAreCaseSensitive) {
  struct TCase {
    std::vector<std::string> Family;
    TX3DFontFamily Result;
    std::vector<std::string> Warnings;
  };
  // The first supported name wins and ends the search: "c" after "TYPEWRITER" draws no warning,
  // while "a" and "b" before it draw one each. A list with no supported name falls back to the
  // serif family.
  const TCase Cases[] = {
      {{"Helvetica", "SANS"}, ffSans, {"Font family \"Helvetica\" not supported"}},
      {{"Sans"}, ffSerif, {"Font family \"Sans\" not supported"}},
      {{"a", "b", "TYPEWRITER", "c"}, ffTypewriter, {"Font family \"a\" not supported", "Font family \"b\" not supported"}},
      {{}, ffSerif, {}},
      {{"SERIF"}, ffSerif, {}},
  };
  for (const TCase& C : Cases) {
    TFontStyleNode S;
    S.FdFamily->Send(C.Family);
    TWarnings W;
    EXPECT_EQ(S.GetFamily(), C.Result);
    ASSERT_EQ(W.Count(), C.Warnings.size());
    for (size_t I = 0; I < C.Warnings.size(); ++I) {
      EXPECT_EQ(W.Items[I].first, "VRML/X3D");
      EXPECT_EQ(W.Items[I].second, C.Warnings[I]);
    }
    // Family warnings repeat on every evaluation.
    S.GetFamily();
    EXPECT_EQ(W.Count(), 2 * C.Warnings.size());
  }
}

TEST_F(X3DTextNodes, StylesAndSharedDefaultFonts) {
  const struct {
    const char* Style;
    bool Bold, Italic;
  } Styles[] = {{"PLAIN", false, false}, {"BOLD", true, false}, {"ITALIC", false, true}, {"BOLDITALIC", true, true}};
  for (const auto& S : Styles) {
    TFontStyleNode N;
    N.FdStyle->SetValue(S.Style);
    EXPECT_EQ(N.GetBold(), S.Bold) << S.Style;
    EXPECT_EQ(N.GetItalic(), S.Italic) << S.Style;
  }

  // Equal family and style must give the very same font object, not just equal ones, so pointers
  // are compared. Other lacks the bold style and so has to get a different object.
  TFontStyleNode A, B, Other;
  for (TFontStyleNode* N : {&A, &B}) {
    N->FdFamily->Send({"SANS"});
    N->FdStyle->SetValue("BOLD");
  }
  Other.FdFamily->Send({"SANS"});
  EXPECT_EQ(A.Font(), B.Font());
  EXPECT_EQ(A.Font(), TFontStyleNode::DefaultFont(ffSans, true, false));
  EXPECT_NE(Other.Font(), A.Font());
  auto* Font = dynamic_cast<TTavrelFont*>(A.Font());
  ASSERT_NE(Font, nullptr);
  EXPECT_EQ(Font->FontData(), Fonts.Font.get());
  EXPECT_TRUE(Font->FontLoaded());

  // A font registered later reaches the font objects already made.
  auto Later = TestGlyphFont("test:/later.png");
  // Replacing the table entry changes the data inside the existing font object. The object keeps
  // its address, so pointers that nodes or callers already hold see the new font.
  SetDefaultFontData(ffSans, true, false, Later.get());
  EXPECT_EQ(Font->FontData(), Later.get());
  EXPECT_EQ(A.Font(), Font);
  // Later is a local that dies at the end of this test, so the entry must point back to the
  // fixture's font before that.
  SetDefaultFontData(ffSans, true, false, Fonts.Font.get());
  EXPECT_EQ(Font->FontData(), Fonts.Font.get());
}

TEST_F(X3DTextNodes, CustomFontUntilItIsFreed) {
  TFontStyleNode S;
  auto Data = TestGlyphFont("test:/custom.png");
  // The node does not own this font: the test makes it and deletes it below. Data stays with its
  // unique_ptr, which is why it can be loaded a second time after FreeFontData.
  auto* Custom = new TTavrelFont(nullptr);
  Custom->LoadFontData(Data.get(), false, true);
  S.SetCustomFont(Custom);
  EXPECT_EQ(S.CustomFont(), Custom);
  EXPECT_EQ(S.Font(), Custom);
  // Not loaded: the default font stands in.
  Custom->FreeFontData();
  EXPECT_EQ(S.Font(), TFontStyleNode::DefaultFont(ffSerif, false, false));
  Custom->LoadFontData(Data.get(), false, true);
  EXPECT_EQ(S.Font(), Custom);
  // Deleting the font clears the pointer inside the node, so CustomFont gives null instead of a
  // dangling address and Font falls back to the default.
  delete Custom;
  EXPECT_EQ(S.CustomFont(), nullptr);
  EXPECT_EQ(S.Font(), TFontStyleNode::DefaultFont(ffSerif, false, false));
}

// The wider line gives 15 / 4 = 3.75 units and two lines of 2 units give a height of 4. With
// FIRST, Y = 0 is the first baseline: the top is 1.5 above it, and the bottom is the 0.5 descender
// plus one more line, so -2.5.
TEST_F(X3DTextNodes, LocalBoxesByJustification) {
  // Lines 10 and 15 font pixels wide, height 8, descender 2; size 2 makes 4 pixels one unit.
  struct TCase {
    std::vector<std::string> Justify;
    float X0, Y0, X1, Y1;
  } Cases[] = {
      {{"BEGIN", "BEGIN"}, 0, -4, 3.75f, 0},
      {{"MIDDLE", "MIDDLE"}, -1.875f, -2, 1.875f, 2},
      {{"END", "END"}, -3.75f, 0, 0, 4},
      {{"FIRST", "FIRST"}, 0, -2.5f, 3.75f, 1.5f},
      {{"BEGIN"}, 0, -2.5f, 3.75f, 1.5f},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Justify[0] + (C.Justify.size() > 1 ? " " + C.Justify[1] : std::string()));
    std::unique_ptr<TTextNode> T(NewText({"ab", "abc"}, 2, 1, C.Justify));
    ExpectBox(T->LocalBoundingBox(State, nullptr, nullptr), C.X0, C.Y0, C.X1, C.Y1);
  }
  // Spacing widens the lines; the box follows the state's transformation.
  std::unique_ptr<TTextNode> T(NewText({"ab", "abc"}, 2, 1.5f, {"BEGIN", "BEGIN"}));
  // A line is now 2 * 1.5 = 3 units high, so two of them reach down to -6. The width stays 3.75
  // because spacing works between lines, not between characters.
  ExpectBox(T->LocalBoundingBox(State, nullptr, nullptr), 0, -6, 3.75f, 0);
  TX3DGraphTraverseState Moved;
  Moved.Transformation.Transform = TranslationMatrix(TVector3(10, 20, 30));
  // The Z shift of 30 is undone because ExpectBox wants flat boxes at Z = 0. The local box 0..3.75
  // by -6..0 then lands at 10..13.75 by 14..20.
  ExpectBox(T->BoundingBox(Moved, nullptr, nullptr).Translate(TVector3(0, 0, -30)), 10, 14, 13.75f, 20);
}

TEST_F(X3DTextNodes, TextWithoutFontStyle) {
  TTextNode T;
  T.FdString->Send({"abc"});
  // The layout needs no FontStyle node: size and spacing fall back to 1, the justification to
  // BEGIN and FIRST, and the font to plain serif.
  const TX3DTextLayout L = T.Layout();
  EXPECT_FLOAT_EQ(L.Size, 1);
  EXPECT_FLOAT_EQ(L.Spacing, 1);
  EXPECT_EQ(L.Justify, fjBegin);
  EXPECT_EQ(L.JustifyMinor, fjFirst);
  EXPECT_EQ(T.Font(), TFontStyleNode::DefaultFont(ffSerif, false, false));
  // Width 15 px at height 8, one line with the descender below: FIRST.
  ExpectBox(T.LocalBoundingBox(State, nullptr, nullptr), 0, -0.25f, 15.0f / 8, 0.75f);
  // Compared as pointers: the general accessors must hand out the text's own fields.
  EXPECT_EQ(T.TexCoordField(), T.FdTexCoord);
  EXPECT_EQ(T.SolidField(), T.FdSolid);
}

// The visible characters of a proxy, by the atlas column of each quad's glyph.
std::string ShownCharacters(TAbstractGeometryNode* Proxy) {
  auto* Q = dynamic_cast<TQuadSetNode*>(Proxy);
  auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(Q->FdTexCoord->Value());
  auto* Atlas = dynamic_cast<TTextureCoordinateNode*>(Multi->FdTexCoord->Items(0));
  std::string R;
  const TVector2List& P = Atlas->FdPoint->Items();
  // Four points make one quad, and its first point lies half a pixel left of the glyph's picture.
  // For "a" that is 63.5 / 128, so 63.5 + 0.5 = 64 is the column and 64 + 33 = 97 the character
  // code. This holds for the test font alone, with its one column per code.
  for (int64_t I = 0; I < P.Count(); I += 4) R += static_cast<char>(std::lround(P[I].X * 128 + 0.5f) + 33);
  return R;
}

TEST_F(X3DTextNodes, MaxDisplayCharsIsABudgetOverTheLines) {
  const struct {
    int32_t Max;
    const char* Shown;
  } Cases[] = {{5, "abcde"}, {0, ""}, {-1, "abcdefgh"}, {3, "abc"}, {4, "abcd"}, {6, "abcdef"}, {100, "abcdefgh"}};
  // The budget runs on from line to line: with 5, "abc" uses 3 and leaves 2 for "de". Zero shows
  // nothing, a negative value sets no limit, and a value beyond the text's length shows all of it.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Max);
    std::unique_ptr<TTextNode> T(NewText({"abc", "defgh"}));
    T->FdMaxDisplayChars->SetValue(C.Max);
    // Proxy takes the state pointer by reference and may point it at another state, as the VRML
    // 1.0 text does further down, so it is given a local variable.
    TX3DGraphTraverseState* S = &State;
    std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
    EXPECT_EQ(ShownCharacters(P.get()), C.Shown);
  }
  // "de" starts its own line at the pen's start.
  std::unique_ptr<TTextNode> T(NewText({"abc", "defgh"}, 8, 1, {"BEGIN", "FIRST"}));
  T->FdMaxDisplayChars->SetValue(5);
  TX3DGraphTraverseState* S = &State;
  std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
  auto* Coord = dynamic_cast<TCoordinateNode*>(dynamic_cast<TQuadSetNode*>(P.get())->FdCoord->Value());
  // Five characters make 20 points. Point 12 opens the fourth quad, "d": half a unit right of the
  // pen, and half a unit below the second baseline at -8. Point 16 opens "e", one advance of 5
  // further on.
  ASSERT_EQ(Coord->FdPoint->Count(), 20);
  EXPECT_FLOAT_EQ(Coord->FdPoint->Items()[12].X, 0.5f);
  EXPECT_FLOAT_EQ(Coord->FdPoint->Items()[12].Y, -8.5f);
  EXPECT_FLOAT_EQ(Coord->FdPoint->Items()[16].X, 5.5f);
}

TEST_F(X3DTextNodes, ProxyQuadsAtlasAndTextCoordinates) {
  // Size 8 at font height 8: one local unit per font pixel.
  std::unique_ptr<TTextNode> T(NewText({"a y", "b"}, 8, 1, {"BEGIN", "FIRST"}));
  T->FdSolid->SetValue(true);
  T->SetX3DName("Label");
  TX3DGraphTraverseState* S = &State;
  std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
  auto* Q = dynamic_cast<TQuadSetNode*>(P.get());
  ASSERT_NE(Q, nullptr);
  // The proxy takes over the text's name and its solid flag, so it can stand in for the text.
  EXPECT_EQ(Q->X3DName(), "Label");
  EXPECT_TRUE(Q->FdSolid->Value());
  auto* Coord = dynamic_cast<TCoordinateNode*>(Q->FdCoord->Value());
  auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(Q->FdTexCoord->Value());
  ASSERT_NE(Coord, nullptr);
  ASSERT_NE(Multi, nullptr);
  ASSERT_EQ(Multi->FdTexCoord->Count(), 2);
  auto* Atlas = dynamic_cast<TTextureCoordinateNode*>(Multi->FdTexCoord->Items(0));
  auto* Whole = dynamic_cast<TTextureCoordinateNode*>(Multi->FdTexCoord->Items(1));
  ASSERT_NE(Atlas, nullptr);
  ASSERT_NE(Whole, nullptr);
  // "a", "y" (the space has no picture but moves the pen by 3), "b" on the next line.
  const TVector3List& Pt = Coord->FdPoint->Items();
  ASSERT_EQ(Pt.Count(), 12);
  // Corners run from bottom left, counterclockwise. "a" is 4 x 6 pixels, one right of the pen,
  // with a margin of 0.5 on all sides: 0.5..5.5 by -0.5..6.5. The pen of "y" is at 5 + 3 = 8, and
  // its picture reaches 2 below the baseline, so it starts at 8.5 and -2.5. "b" repeats the shape
  // of "a" one line (8) lower.
  const TVector3 Expected[] = {{0.5f, -0.5f, 0}, {5.5f, -0.5f, 0}, {5.5f, 6.5f, 0}, {0.5f, 6.5f, 0},
                               {8.5f, -2.5f, 0}, {13.5f, -2.5f, 0}, {13.5f, 6.5f, 0}, {8.5f, 6.5f, 0},
                               {0.5f, -8.5f, 0}, {5.5f, -8.5f, 0}, {5.5f, -1.5f, 0}, {0.5f, -1.5f, 0}};
  for (int I = 0; I < 12; ++I) {
    EXPECT_FLOAT_EQ(Pt[I].X, Expected[I].X) << I;
    EXPECT_FLOAT_EQ(Pt[I].Y, Expected[I].Y) << I;
    EXPECT_FLOAT_EQ(Pt[I].Z, 0) << I;
  }
  // 'a' is atlas column 64, row 1: half a pixel of margin around 4 x 6 pixels.
  const TVector2List& A = Atlas->FdPoint->Items();
  ASSERT_EQ(A.Count(), 12);
  EXPECT_FLOAT_EQ(A[0].X, 63.5f / 128);
  EXPECT_FLOAT_EQ(A[0].Y, 0.5f / 8);
  EXPECT_FLOAT_EQ(A[2].X, 68.5f / 128);
  EXPECT_FLOAT_EQ(A[2].Y, 7.5f / 8);
  // The margin may reach outside the atlas: "y" has its picture at row 0, so its lower edge is at
  // -0.5 pixels, a negative coordinate.
  EXPECT_FLOAT_EQ(A[4].Y, -0.5f / 8);  // 'y' from row 0
  // One texture unit per line height (8) from the first line's start.
  const TVector2List& W = Whole->FdPoint->Items();
  ASSERT_EQ(W.Count(), 12);
  for (int I = 0; I < 12; ++I) {
    EXPECT_FLOAT_EQ(W[I].X, Pt[I].X / 8) << I;
    EXPECT_FLOAT_EQ(W[I].Y, Pt[I].Y / 8) << I;
  }
  // The counts come through the proxy.
  EXPECT_EQ(T->VerticesCount(State, P.get(), &State), 12u);
  EXPECT_EQ(T->TrianglesCount(State, P.get(), &State), 6u);
  // Quads lie in the box (up to the half-pixel margins).
  const TBox3D Box = T->LocalBoundingBox(State, nullptr, nullptr);
  const TBox3D ProxyBox = P->LocalBoundingBox(State, nullptr, nullptr);
  // The box is made from line widths and heights without the margins, so a quad may stick out by
  // half a pixel. "a y" is 5 + 3 + 5 = 13 wide, yet the quad of "y" ends at 13.5.
  EXPECT_GE(ProxyBox.Data[0].X, Box.Data[0].X - 0.5f);
  EXPECT_LE(ProxyBox.Data[1].X, Box.Data[1].X + 0.5f);
  EXPECT_GE(ProxyBox.Data[0].Y, Box.Data[0].Y - 0.5f);
  EXPECT_LE(ProxyBox.Data[1].Y, Box.Data[1].Y + 0.5f);
}

TEST_F(X3DTextNodes, ProxyPenStartsByJustification) {
  // Size 8: font pixels are local units. Lines "ab" (10) and "abcd" (20).
  struct TCase {
    std::vector<std::string> Justify;
    float Line0X, Line0Y, Line1X, Line1Y;  // the pen start of each line
  } Cases[] = {
      {{"BEGIN", "FIRST"}, 0, 0, 0, -8},
      {{"BEGIN", "BEGIN"}, 0, -6, 0, -14},
      {{"MIDDLE", "MIDDLE"}, -5, 2, -10, -6},
      {{"END", "END"}, -10, 10, -20, 2},
  };
  // The pen stands on the baseline, 6 below a line's top and 2 above its bottom. BEGIN puts the
  // top of the block at 0, giving -6; MIDDLE puts it at 8, giving 2; END puts the bottom of the
  // second line at 0, giving 2 for that line and 10 for the first. In X each line is placed by its
  // own width, 10 or 20.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Justify[0] + " " + C.Justify[1]);
    std::unique_ptr<TTextNode> T(NewText({"ab", "abcd"}, 8, 1, C.Justify));
    TX3DGraphTraverseState* S = &State;
    std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
    auto* Coord = dynamic_cast<TCoordinateNode*>(dynamic_cast<TQuadSetNode*>(P.get())->FdCoord->Value());
    const TVector3List& Pt = Coord->FdPoint->Items();
    // Six characters make 24 points. The two quads of "ab" take the first 8, so point 8 opens the
    // second line.
    ASSERT_EQ(Pt.Count(), 24);
    // A glyph's quad starts 0.5 right of the pen (X = -1 less the margin) and 0.5 below it.
    EXPECT_FLOAT_EQ(Pt[0].X, C.Line0X + 0.5f);
    EXPECT_FLOAT_EQ(Pt[0].Y, C.Line0Y - 0.5f);
    EXPECT_FLOAT_EQ(Pt[8].X, C.Line1X + 0.5f);
    EXPECT_FLOAT_EQ(Pt[8].Y, C.Line1Y - 0.5f);
  }
}

TEST_F(X3DTextNodes, GivenTextureCoordinatesFollowTheAtlas) {
  std::unique_ptr<TTextNode> T(NewText({"ab"}));
  auto* Generator = new TTextureCoordinateGeneratorNode();
  T->FdTexCoord->SetValue(Generator);
  TX3DGraphTraverseState* S = &State;
  {
    // The inner scope frees this proxy before the text's texCoord is replaced. The proxy refers to
    // the same generator node as the text and holds no copy of it.
    std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
    auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(dynamic_cast<TQuadSetNode*>(P.get())->FdTexCoord->Value());
    ASSERT_EQ(Multi->FdTexCoord->Count(), 2);
    EXPECT_EQ(Multi->FdTexCoord->Items(1), Generator);
  }
  auto* Many = new TMultiGeneratedTextureCoordinateNode();
  auto* G1 = new TTextureCoordinateGeneratorNode();
  auto* G2 = new TTextureCoordinateGeneratorNode();
  Many->FdTexCoord->Add(G1);
  Many->FdTexCoord->Add(G2);
  T->FdTexCoord->SetValue(Many);
  std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
  auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(dynamic_cast<TQuadSetNode*>(P.get())->FdTexCoord->Value());
  // The items of a multi-coordinate node are spliced in after the atlas, 1 + 2 = 3, and not nested
  // as one item. The atlas has to stay at index 0, where the glyph pictures are looked up.
  ASSERT_EQ(Multi->FdTexCoord->Count(), 3);
  EXPECT_NE(dynamic_cast<TTextureCoordinateNode*>(Multi->FdTexCoord->Items(0)), nullptr);
  EXPECT_EQ(Multi->FdTexCoord->Items(1), G1);
  EXPECT_EQ(Multi->FdTexCoord->Items(2), G2);
}

TEST_F(X3DTextNodes, UnloadedFontGivesAnEmptyProxyAndAWarning) {
  // The fixture's destructor puts the earlier table back, so clearing it here does not reach other
  // tests.
  SetAllDefaultFontData(nullptr);
  std::unique_ptr<TTextNode> T(NewText({"ab", "abc"}, 2, 1, {"BEGIN", "BEGIN"}));
  TWarnings W;
  TX3DGraphTraverseState* S = &State;
  std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "");
  EXPECT_EQ(W.Items[0].second, "Cannot render font that is not loaded (has FontData = nil)");
  // Even without a font the proxy is a quad set with a coordinate node, just with no points, so
  // callers need no special case for null.
  auto* Coord = dynamic_cast<TCoordinateNode*>(dynamic_cast<TQuadSetNode*>(P.get())->FdCoord->Value());
  EXPECT_EQ(Coord->FdPoint->Count(), 0);
  EXPECT_EQ(T->FontTextureNode(), nullptr);
  // The box still comes from the size and the lines.
  ExpectBox(T->LocalBoundingBox(State, nullptr, nullptr), 0, -4, 0, 0);
}

// Records what a Text sends on its layout events.
struct TLayoutEvents {
  std::vector<std::string> Items;
  std::vector<TX3DTime> Times;
  static std::string Num(float V) { return TEventLog::Num(V); }
  // The receivers capture this, so the text must send no more events once the log is gone. Lists
  // of 2D vectors are written here as "(x y)" pairs; other fields use the text form of TEventLog.
  void Listen(TTextNode* T) {
    auto Add = [this](TX3DEvent* E, TX3DField* V, const TX3DTime& Time) {
      std::string S = E->X3DName() + "=";
      if (auto* M = dynamic_cast<TMFVec2f*>(V))
        for (const TVector2& P : M->Items()) S += "(" + Num(P.X) + " " + Num(P.Y) + ")";
      else
        S += TEventLog::Text(V);
      Items.push_back(S);
      Times.push_back(Time);
    };
    for (TX3DEvent* E : {static_cast<TX3DEvent*>(T->EventOrigin), static_cast<TX3DEvent*>(T->EventLineBounds),
                         static_cast<TX3DEvent*>(T->EventTextBounds)})
      E->AddReceiver(TX3DEventReceive::FromCallable(this, Add));
  }
};

TEST_F(X3DTextNodes, LayoutEventsInARunningScene) {
  struct TCase {
    std::vector<std::string> Justify;
    std::vector<std::string> Events;
  } Cases[] = {
      {{"BEGIN", "BEGIN"}, {"origin=0 0 0", "lineBounds=(2.5 2)(3.75 2)", "textBounds=3.75 4"}},
      {{"MIDDLE", "MIDDLE"}, {"origin=-1.875 -2 0", "lineBounds=(3.125 2)(3.75 2)", "textBounds=3.75 4"}},
      {{"END", "END"}, {"origin=-3.75 -4 0", "lineBounds=(3.75 2)(3.75 2)", "textBounds=3.75 4"}},
      {{"FIRST", "FIRST"}, {"origin=0 -2 0", "lineBounds=(2.5 2)(3.75 2)", "textBounds=3.75 4"}},
  };
  // A line's bound reaches from the left edge of the whole text to that line's own right end. "ab"
  // is 2.5 wide beside 3.75: under BEGIN it ends at 2.5, under MIDDLE it is pushed in by half the
  // difference, 0.625, to 3.125, and under END it ends at 3.75.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Justify[0]);
    TFakeEventsEngine Scene;
    std::unique_ptr<TTextNode> T(NewText({"ab", "abc"}, 2, 1, C.Justify));
    TLayoutEvents Log;
    Log.Listen(T.get());
    TX3DGraphTraverseState* S = &State;
    std::unique_ptr<TAbstractGeometryNode>(T->Proxy(S)).reset();
    EXPECT_TRUE(Log.Items.empty());  // outside a scene: nothing
    T->SetScene(&Scene);
    // Making the proxy is what sends the events, so the proxy itself can be thrown away at once.
    std::unique_ptr<TAbstractGeometryNode>(T->Proxy(S)).reset();
    EXPECT_EQ(Log.Items, C.Events);
    ASSERT_EQ(Log.Times.size(), 3u);
    EXPECT_EQ(Log.Times[0].Seconds, 5);
    // The first and last event share one tick count: a layout is reported as a single moment.
    EXPECT_EQ(Log.Times[0].PlusTicks, Log.Times[2].PlusTicks);
    T->SetScene(nullptr);
  }
  // Without receivers, no line bounds are made.
  TFakeEventsEngine Scene;
  std::unique_ptr<TTextNode> T(NewText({"ab"}, 2));
  T->SetScene(&Scene);
  TEventLog Log;
  Log.Listen(T->EventTextBounds, "textBounds");
  TX3DGraphTraverseState* S = &State;
  std::unique_ptr<TAbstractGeometryNode>(T->Proxy(S)).reset();
  // One line of 10 pixels at 0.25 units each gives 2.5 by 2. The text bounds arrive although
  // nobody listens to the other two events.
  EXPECT_EQ(Log.Items, std::vector<std::string>{"textBounds=2.5 2"});
  EXPECT_FALSE(T->EventLineBounds->HasReceivers());
  T->SetScene(nullptr);
}

TEST_F(X3DTextNodes, FontTexturesFromTheSharedCache) {
  TX3DFontTexturesCache* Cache = SharedNodesCache();
  ASSERT_NE(Cache, nullptr);
  // The counts below are absolute, so the cache must hold no texture left by an earlier test.
  ASSERT_EQ(Cache->FontTexturesCount(), 0);
  TShapeNode* Shape1 = nullptr;
  TShapeNode* Shape2 = nullptr;
  // The shape made along with the text owns it; deleting the shape further down frees the text and
  // its hold on the texture.
  auto* A = TAbstractGeometryNode::CreateWithShape<TTextNode>("", "", Shape1);
  auto* B = TAbstractGeometryNode::CreateWithShape<TTextNode>("", "", Shape2);
  A->FdString->Send({"one"});
  B->FdString->Send({"two"});
  TX3DNode* TA = A->FontTextureNode();
  ASSERT_NE(TA, nullptr);
  EXPECT_EQ(A->FontTextureNode(), TA);  // held, not asked again
  // Same font and same blending, so both texts get one shared texture and the cache counts it
  // once.
  EXPECT_EQ(B->FontTextureNode(), TA);
  EXPECT_EQ(Cache->FontTexturesCount(), 1);
  auto* Pixel = dynamic_cast<TPixelTextureNode*>(TA);
  ASSERT_NE(Pixel, nullptr);
  EXPECT_EQ(Pixel->FdAlphaChannel->Value(), "BLENDING");

  // A FontStyle without blending asks for the other texture, giving the first one back.
  auto* Style = new TFontStyleNode();
  Style->FdBlending->SetValue(false);
  B->FdFontStyle->SetValue(Style);
  TX3DNode* TB = B->FontTextureNode();
  ASSERT_NE(TB, nullptr);
  EXPECT_NE(TB, TA);
  EXPECT_EQ(dynamic_cast<TPixelTextureNode*>(TB)->FdAlphaChannel->Value(), "TEST");
  // The first texture stays in the cache although B has left it, because A still holds it; hence
  // two entries.
  EXPECT_EQ(Cache->FontTexturesCount(), 2);

  delete Shape1;
  EXPECT_EQ(Cache->FontTexturesCount(), 1);
  B->FreeFontTexture();
  EXPECT_EQ(Cache->FontTexturesCount(), 0);
  // FreeFontTexture gives back the current hold but does not bar the node from asking again.
  EXPECT_NE(B->FontTextureNode(), nullptr);
  delete Shape2;
  EXPECT_EQ(Cache->FontTexturesCount(), 0);
  EXPECT_TRUE(Cache->Empty());
}

TEST_F(X3DTextNodes, LastTextFreedAfterFinalizationFreesTheCache) {
  auto* T = new TTextNode();
  ASSERT_NE(T->FontTextureNode(), nullptr);
  TX3DFontTexturesCache* Cache = SharedNodesCache();
  // The text still holds a texture from the cache. Finalization therefore has to leave the cache
  // alive, and giving back the last texture, in the text's destructor, frees it.
  FinalizeX3DNodes();
  EXPECT_EQ(SharedNodesCache(), Cache);  // waits for the text
  delete T;
  EXPECT_EQ(SharedNodesCache(), nullptr);
  // Registration makes the module's shared objects anew, and the table is filled again so that the
  // new font objects have data.
  RegisterX3DNodes();
  SetAllDefaultFontData(Fonts.Font.get());
  // The default font objects were freed and are made again.
  EXPECT_EQ(dynamic_cast<TTavrelFont*>(TFontStyleNode::DefaultFont(ffSerif, false, false))->FontData(),
            Fonts.Font.get());
}

// Without the shared cache (the node module not registered) a text has no font texture, and says
// so once per node instead of being drawn as plain glyph boxes without a word.
TEST_F(X3DTextNodes, WithoutTheSharedCacheTextsWarnOnceAndGetTheirTextureAfterRegistering) {
  FinalizeX3DNodes();
  ASSERT_EQ(SharedNodesCache(), nullptr);
  // An unloaded font would also give a null texture, so the table is filled to leave the absent
  // cache as the sole cause.
  SetAllDefaultFontData(Fonts.Font.get());
  const std::string Warning =
      "VRML/X3D|Text drawn without its font texture: the X3D node cache is not made (RegisterX3DNodes was not called)";
  std::unique_ptr<TTextNode> Text(NewText({"ab"}));
  TAsciiTextNode_1 Ascii;
  Ascii.FdString->Send({"ab"});
  // A state of its own: the fixture's holds the default VRML 1.0 nodes the finalisation freed.
  const auto AsciiTexture = [&Ascii] {
    TX3DGraphTraverseState Original;
    TX3DGraphTraverseState* S = &Original;
    std::unique_ptr<TAbstractGeometryNode>(Ascii.Proxy(S)).reset();
    std::unique_ptr<TX3DGraphTraverseState> Copy(S);
    return Ascii.FontTextureNode();
  };
  TWarnings W;
  // Two rounds over two nodes ask four times, yet the count below is 2: one warning for each node.
  for (int I = 0; I < 2; ++I) {
    EXPECT_EQ(Text->FontTextureNode(), nullptr);
    EXPECT_EQ(AsciiTexture(), nullptr);
  }
  ASSERT_EQ(W.Count(), 2u);
  EXPECT_EQ(W.Items[0].first + "|" + W.Items[0].second, Warning);
  EXPECT_EQ(W.Last(), Warning);

  RegisterX3DNodes();
  SetAllDefaultFontData(Fonts.Font.get());
  // The earlier null was not remembered: the same nodes ask again and now get a texture, one
  // shared by both.
  EXPECT_NE(Text->FontTextureNode(), nullptr);
  EXPECT_NE(AsciiTexture(), nullptr);
  EXPECT_EQ(SharedNodesCache()->FontTexturesCount(), 1);
  EXPECT_EQ(W.Count(), 2u);
}

TEST_F(X3DTextNodes, TextReadFromAFile) {
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Shape { geometry DEF T Text { string [\"abc\", \"defgh\"] maxDisplayChars 5\n"
      "  fontStyle FontStyle { family [\"Sans\", \"SANS\"] style \"BOLD\" justify [\"MIDDLE\", \"MIDDLE\"] size 2 } } }\n"));
  // Reading the file stores the family names without judging them; the warning for "Sans" comes
  // when the font is first asked for.
  EXPECT_EQ(W.Count(), 0u);
  auto* T = dynamic_cast<TTextNode*>(Root->FindNodeByName(TTextNode::StaticClassInfo(), "T", {}));
  ASSERT_NE(T, nullptr);
  auto* Style = dynamic_cast<TFontStyleNode*>(T->FdFontStyle->Value());
  ASSERT_NE(Style, nullptr);
  EXPECT_EQ(T->Font(), TFontStyleNode::DefaultFont(ffSans, true, false));
  EXPECT_EQ(W.Count(), 1u);  // the "Sans" item
  // The box is measured over the full strings, not over the 5 characters shown: "defgh" is 25
  // pixels at 2 / 8 units, so 6.25 wide and 25 / 8 to either side. Two lines of 2 units give
  // -2..2.
  ExpectBox(T->LocalBoundingBox(State, nullptr, nullptr), -25.0f / 8, -2, 25.0f / 8, 2);
}

TEST_F(X3DTextNodes, AsciiTextBoxFromTheVrml1FontStyle) {
  TAsciiTextNode_1 A;
  A.FdString->Send({"ab", "abcd"});
  A.FdSpacing->SetValue(1);
  // The default state: size 10, LEFT, minor FIRST.
  ExpectBox(A.LocalBoundingBox(State, nullptr, nullptr), 0, -10 - 2.5f, 25, 10 - 2.5f);
  auto* Style = new TFontStyleNode_1();
  Style->FdSize->SetValue(16);
  State.Vrml1State().SetSlot(vsFontStyle, Style);
  A.FdJustification->SetValue(1);  // CENTER
  ExpectBox(A.LocalBoundingBox(State, nullptr, nullptr), -20, -20, 20, 12);
  A.FdJustification->SetValue(2);  // RIGHT
  ExpectBox(A.LocalBoundingBox(State, nullptr, nullptr), -40, -20, 0, 12);
  // The test owns the style, so the slot is emptied first and the state is not left pointing at a
  // deleted node.
  State.Vrml1State().SetSlot(vsFontStyle, nullptr);
  delete Style;
}

TEST_F(X3DTextNodes, OtherFontsAndOddLines) {
  // A font that draws no atlas: boxes from its measures, an empty proxy with the warning.
  tavrel::test::TFixedWidthFont Fixed;  // 5 wide per character at size 10, height 10
  TFontStyleNode* Style = nullptr;
  std::unique_ptr<TTextNode> T(NewText({"abcd", ""}, 2, 1, {"END", "BEGIN"}, &Style));
  Style->SetCustomFont(&Fixed);
  EXPECT_EQ(T->Font(), &Fixed);
  // At size 2 a character is 5 * 2 / 10 = 1 unit wide, so "abcd" ends at 0 and starts at -4. The
  // empty second line still takes its full height, which makes 4.
  ExpectBox(T->LocalBoundingBox(State, nullptr, nullptr), -4, -4, 0, 0);
  TWarnings W;
  TX3DGraphTraverseState* S = &State;
  std::unique_ptr<TAbstractGeometryNode> P(T->Proxy(S));
  EXPECT_EQ(W.Last(), "|Cannot render font that is not loaded (has FontData = nil)");
  EXPECT_EQ(T->FontTextureNode(), nullptr);
  // The style merely borrows the font, which lives on the stack, so it is detached once the checks
  // are done.
  Style->SetCustomFont(nullptr);

  // No lines, empty lines, broken UTF-8 and characters the font lacks.
  const std::vector<std::vector<std::string>> Odd = {
      {}, {""}, {"", "", ""}, {"a\xff\xfe" "b"}, {"\xc3"}, {"\xe2\x82\xac x"}, {std::string(1000, ' ')}};
  for (const auto& Lines : Odd) {
    std::unique_ptr<TTextNode> O(NewText(Lines, 3, 2, {"MIDDLE", "END"}));
    O->FdMaxDisplayChars->SetValue(Lines.empty() ? 0 : 7);
    const TBox3D Box = O->LocalBoundingBox(State, nullptr, nullptr);
    // Even a text with no lines has a box. A box of zero size is not an empty one, which would
    // mean no box at all.
    EXPECT_FALSE(Box.IsEmpty());
    std::unique_ptr<TAbstractGeometryNode> OP(O->Proxy(S));
    auto* Coord = dynamic_cast<TCoordinateNode*>(dynamic_cast<TQuadSetNode*>(OP.get())->FdCoord->Value());
    for (const TVector3& V : Coord->FdPoint->Items()) {
      EXPECT_TRUE(std::isfinite(V.X) && std::isfinite(V.Y));
    }
  }
  // Size 0 and spacing 0: nothing divides by zero.
  std::unique_ptr<TTextNode> Zero(NewText({"ab", "c"}, 0, 0));
  std::unique_ptr<TAbstractGeometryNode> ZP(Zero->Proxy(S));
  auto* Q = dynamic_cast<TQuadSetNode*>(ZP.get());
  auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(Q->FdTexCoord->Value());
  // The second coordinate set is where a zero size would show: it is the position measured in line
  // heights, and 0 / 0 would give NaN.
  for (const TVector2& V : dynamic_cast<TTextureCoordinateNode*>(Multi->FdTexCoord->Items(1))->FdPoint->Items())
    EXPECT_TRUE(std::isfinite(V.X) && std::isfinite(V.Y));
}

TEST_F(X3DTextNodes, TextsStylesAndTexturesFreedInAnyOrder) {
  TX3DFontTexturesCache* Cache = SharedNodesCache();
  auto Second = TestGlyphFont("test:/second.png");
  uint32_t Seed = 12345;
  auto Next = [&Seed](uint32_t N) {
    // A fixed seed makes the sequence the same on each run, so a failing round can be repeated.
    // The unsigned product wraps by definition, and the upper bits are used because the low bits
    // of such a generator repeat quickly. N must not be 0.
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 16) % N;
  };
  for (int Round = 0; Round < 20; ++Round) {
    std::vector<TShapeNode*> Shapes;
    std::vector<TFontStyleNode*> Styles;
    for (int I = 0; I < 3; ++I) {
      auto* St = new TFontStyleNode();
      // The test keeps its own hold on the style, because a style may be chosen by no text or may
      // outlast all the texts that chose it. NodeRelease below gives that hold back.
      St->WaitForRelease();
      St->FdBlending->SetValue(Next(2) == 0);
      St->FdStyle->SetValue(Next(2) ? "BOLD" : "PLAIN");
      Styles.push_back(St);
    }
    for (int I = 0; I < 6; ++I) {
      TShapeNode* Shape = nullptr;
      auto* T = TAbstractGeometryNode::CreateWithShape<TTextNode>("", "", Shape);
      T->FdString->Send({"text", "more"});
      if (Next(3) != 0) T->FdFontStyle->SetValue(Styles[Next(3)]);
      if (Next(2)) T->FontTextureNode();
      if (Next(2)) {
        TX3DGraphTraverseState* S = &State;
        delete T->Proxy(S);
      }
      Shapes.push_back(Shape);
    }
    // The bold serif data may change while texts still hold textures made from the earlier data;
    // those must be given back under the font they were taken for.
    if (Next(2)) SetDefaultFontData(ffSerif, true, false, Next(2) ? Second.get() : Fonts.Font.get());
    while (!Shapes.empty() || !Styles.empty()) {
      // When one list is empty the other is used, and otherwise chance decides, so the loop ends
      // with both empty and the size passed to Next is at least 1.
      const bool FreeShape = !Shapes.empty() && (Styles.empty() || Next(2));
      if (FreeShape) {
        const size_t I = Next(static_cast<uint32_t>(Shapes.size()));
        auto* Text = dynamic_cast<TTextNode*>(Shapes[I]->FdGeometry->Value());
        // Asking just before the text is freed covers the case where its font data has changed, or
        // its style has been released by the test, since the last request.
        if (Next(2)) Text->FontTextureNode();
        delete Shapes[I];
        Shapes.erase(Shapes.begin() + static_cast<std::ptrdiff_t>(I));
      } else {
        const size_t I = Next(static_cast<uint32_t>(Styles.size()));
        TX3DNode* N = Styles[I];
        NodeRelease(N);
        Styles.erase(Styles.begin() + static_cast<std::ptrdiff_t>(I));
      }
    }
    // Whatever order was drawn, all holds must be back by now: a count above 0 is a leaked
    // texture.
    ASSERT_EQ(Cache->FontTexturesCount(), 0) << Round;
  }
  // Second dies with this test, and the last round may have left it in the table, so the fixture's
  // font is put back first.
  SetDefaultFontData(ffSerif, true, false, Fonts.Font.get());
}

}  // namespace
}  // namespace x3dtest
