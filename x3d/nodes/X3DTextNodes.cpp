// The text nodes: FontStyle (font choice and justification), Text (layout box, the glyph-quad
// proxy, the layout events, the font texture) and the VRML 1.0 AsciiText's box.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/TavrelComponents.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUnicode.h"
#include "ui/TavrelFonts.h"
#include "ui/fontdata/TavrelTextureFontData.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesText.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/X3DFontTexturesCache.h"

namespace tavrel {

namespace {

// Indexed by the TX3DFontFamily value, so the order here must follow the enum. GetFamily compares
// against these strings exactly, case included.
const std::string FamilyNames[] = {"SERIF", "SANS", "TYPEWRITER"};
// Indexed by the TX3DFontJustify value, from fjFirst to fjEnd. StringToJustify searches it and
// FontJustifyName reads it, so a name written by one is understood by the other.
const std::string JustifyNames[] = {"FIRST", "BEGIN", "MIDDLE", "END"};

// The texture font that really draws F (a family's member in use, a customized font's source),
// nullptr for other fonts.
TTavrelFont* DrawingFont(TTavrelAbstractFont* F) {
  // A family may lead to a customized font or another family, so the chain is followed step by
  // step. The limit of 16 steps makes a chain that loops back on itself end in nullptr instead of
  // hanging.
  for (int Depth = 0; F && Depth < 16; ++Depth) {
    if (auto* T = dynamic_cast<TTavrelFont*>(F)) return T;
    if (auto* Family = dynamic_cast<TTavrelFontFamily*>(F))
      F = Family->SubFont();
    else if (auto* Customized = dynamic_cast<TCustomizedFont*>(F))
      F = Customized->CurrentSourceFont() ? Customized->CurrentSourceFont() : Customized->SourceFont();
    else
      return nullptr;
  }
  return nullptr;
}

// Gives nullptr for a null font and for a font that no texture font draws, so callers need a
// single null check.
TTextureFontData* FontDataOf(TTavrelAbstractFont* F) {
  TTavrelFont* T = DrawingFont(F);
  return T ? T->FontData() : nullptr;
}

// Without the node module's shared cache (RegisterX3DNodes not called) a text has no font texture
// and would be drawn as plain glyph boxes: said once per node.
void WarnNoFontTextureCache(bool& Warned) {
  if (Warned) return;
  Warned = true;
  LogWarning("VRML/X3D",
             "Text drawn without its font texture: the X3D node cache is not made (RegisterX3DNodes was not called)");
}

// Font units to local units: Size over the font's height (0 for a font without height).
float Scale(float Size, float Height) { return Height > 0 ? Size / Height : 0.0f; }

// Widths are in font units at the font's current size; callers multiply by the result of Scale
// themselves. Widths may be null; otherwise it is resized to the line count, one entry per line.
// No lines give 0.
float MaxLineWidth(TTavrelAbstractFont* Font, const TTavrelStringList& Lines, std::vector<float>* Widths) {
  float Max = 0;
  if (Widths) Widths->resize(static_cast<size_t>(Lines.Count()));
  for (int32_t I = 0; I < Lines.Count(); ++I) {
    const float W = Font->TextWidth(Lines[I]);
    if (Widths) (*Widths)[static_cast<size_t>(I)] = W;
    Max = std::max(Max, W);
  }
  return Max;
}

// The pen's start of line I in font units.
float PenX(TX3DFontJustify Justify, float Width) {
  switch (Justify) {
    case fjFirst:
    case fjBegin:
      return 0;
    case fjMiddle:
      return -Width / 2;
    case fjEnd:
      return -Width;
  }
  throw EInternalError("StringPosX: Invalid font Justify value");
}

float PenY(TX3DFontJustify JustifyMinor, int32_t I, int32_t L, float Height, float Descender, float Spacing) {
  float Y;
  switch (JustifyMinor) {
    case fjFirst:
      Y = static_cast<float>(-I);
      break;
    case fjBegin:
      Y = static_cast<float>(-(I + 1));
      break;
    case fjMiddle:
      Y = static_cast<float>(L) / 2 - static_cast<float>(I + 1);
      break;
    case fjEnd:
      Y = static_cast<float>(L - I - 1);
      break;
    default:
      throw EInternalError("StringPosY: Invalid font JustifyMinor value");
  }
  Y *= Height * Spacing;
  // Outside fjFirst the count above gives the bottom edge of the line, so the baseline is raised
  // by the descender. With fjFirst the first baseline itself lies at Y 0. TextLocalBoundingBox
  // relies on the same difference.
  if (JustifyMinor != fjFirst) Y += Descender * Spacing;
  return Y;
}

// Restores a font's size when the proxy is done with it.
struct TFontSizeRestore {
  // The font is borrowed and must outlive this object. The destructor also runs when an exception
  // leaves the scope, so a font shared with other texts gets its size back then too.
  TTavrelAbstractFont* Font;
  float Size;
  ~TFontSizeRestore() { Font->SetSize(Size); }
};

}  // namespace

// The range is checked before the value is used as an array index, since a cast can put any number
// into the enum.
const std::string& FontFamilyName(TX3DFontFamily Family) {
  if (Family > ffTypewriter) RaiseArgumentOutOfRange();
  return FamilyNames[Family];
}

const std::string& FontJustifyName(TX3DFontJustify Justify) {
  if (Justify > fjEnd) RaiseArgumentOutOfRange();
  return JustifyNames[Justify];
}

// ---------------------------------------------------------------------------------------------
// FontStyle

TAVREL_X3D_HAND_NODE_DEFINE(TFontStyleNode, "FontStyle")

TFontStyleNode::TFontStyleNode(const std::string& Name, const std::string& BaseUrl)
    : TFontStyleNodeGen(Name, BaseUrl), FCustomFontObserver(std::make_unique<TFreeNotificationObserver>(nullptr)) {
  // The node does not own its custom font; the observer tells it when that font is destroyed, so
  // that FCustomFont does not dangle.
  FCustomFontObserver->OnFreeNotification = {this, &TFontStyleNode::CustomFontFreed};
}

// The observer goes first, while the rest of the node still exists, because its callback writes to
// FCustomFont.
TFontStyleNode::~TFontStyleNode() { FCustomFontObserver.reset(); }

// From here on Font() falls back to the default font for the node's family and style.
void TFontStyleNode::CustomFontFreed(TFreeNotificationObserver*) { FCustomFont = nullptr; }

// The pointer and the observer must change together: if the observer kept watching the previous
// font, the end of the new one would go unnoticed and the end of the old one would clear the wrong
// pointer.
void TFontStyleNode::SetCustomFont(TTavrelAbstractFont* Value) {
  if (FCustomFont == Value) return;
  FCustomFont = Value;
  FCustomFontObserver->SetObserved(Value);
}

// The list is an order of preference: the first supported name wins and later ones are not looked
// at. A list of "FOO", "SANS" warns about FOO and gives the SANS family; an empty list gives serif
// without a warning.
TX3DFontFamily TFontStyleNode::GetFamily() const {
  const TTavrelStringList& Items = FdFamily->ConstItems();
  for (int32_t I = 0; I < Items.Count(); ++I) {
    const std::string& S = Items[I];
    for (uint8_t F = ffSerif; F <= ffTypewriter; ++F)
      if (S == FamilyNames[F]) return static_cast<TX3DFontFamily>(F);
    LogWarning("VRML/X3D", "Font family \"" + S + "\" not supported");
  }
  return ffSerif;
}

void TFontStyleNode::SetFamily(TX3DFontFamily Value) { FdFamily->Send({FontFamilyName(Value)}); }

// The combined style counts as both bold and italic, so GetBold and GetItalic can both be true.
bool TFontStyleNode::GetBold() const { return GetStyle() == fsBold || GetStyle() == fsBoldItalic; }

bool TFontStyleNode::GetItalic() const { return GetStyle() == fsItalic || GetStyle() == fsBoldItalic; }

// Names are matched after conversion to uppercase, so "middle" still gives fjMiddle, with a
// warning about its case. The current names are tried first, then the old ones, and Default is the
// last resort. Each kind of warning has its own flag, so one kind does not silence another.
TX3DFontJustify TFontStyleNode::StringToJustify(const std::string& Name, TX3DFontJustify Default) {
  std::string Upper = UpperCase(Name);
  if (Upper != Name && !WarnedJustifyCase) {
    LogWarning("VRML/X3D", Format("Font justify value \"%s\" should be specified in uppercase", Name));
    WarnedJustifyCase = true;
  }
  // An empty name means "not given": it takes the default without the warning for unsupported
  // names.
  if (Upper.empty()) return Default;
  for (uint8_t J = fjFirst; J <= fjEnd; ++J)
    if (Upper == JustifyNames[J]) return static_cast<TX3DFontJustify>(J);
  // Older names are accepted and mapped by meaning: "RIGHT" becomes fjEnd, and the warning names
  // "END" as the replacement.
  static const struct {
    const char* Old;
    TX3DFontJustify New;
  } OldNames[] = {{"LEFT", fjBegin}, {"CENTER", fjMiddle}, {"RIGHT", fjEnd}};
  for (const auto& O : OldNames)
    if (Upper == O.Old) {
      if (!WarnedOldJustify) {
        LogWarning("VRML/X3D", Format("Font justify \"%s\" should not be used in VRML >= 2.0, use \"%s\" instead",
                                      Upper, JustifyNames[O.New]));
        WarnedOldJustify = true;
      }
      return O.New;
    }
  if (!WarnedUnsupportedJustify) {
    LogWarning("VRML/X3D", "Font justify \"" + Name + "\" not supported");
    WarnedUnsupportedJustify = true;
  }
  return Default;
}

// The first item of "justify" is the direction along the line. A missing item and an unsupported
// one both end as fjBegin.
TX3DFontJustify TFontStyleNode::GetJustify() {
  const TTavrelStringList& Items = FdJustify->ConstItems();
  return Items.Count() > 0 ? StringToJustify(Items[0], fjBegin) : fjBegin;
}

// The second item places the block of lines vertically. Its default is fjFirst, not fjBegin, which
// puts the first baseline at Y 0.
TX3DFontJustify TFontStyleNode::GetJustifyMinor() {
  const TTavrelStringList& Items = FdJustify->ConstItems();
  return Items.Count() > 1 ? StringToJustify(Items[1], fjFirst) : fjFirst;
}

// Both directions share one list field, so the minor value is read before the list is replaced, or
// it would be lost. Setting fjMiddle on a list of just "END" sends "MIDDLE", "FIRST".
void TFontStyleNode::SetJustify(TX3DFontJustify Value) {
  const TX3DFontJustify Minor = GetJustifyMinor();
  FdJustify->Send({FontJustifyName(Value), FontJustifyName(Minor)});
}

// The major value has to be written even when the field had none, as the minor one must be the
// second item: fjEnd on an empty list sends "BEGIN", "END".
void TFontStyleNode::SetJustifyMinor(TX3DFontJustify Value) {
  const TX3DFontJustify Major = GetJustify();
  FdJustify->Send({FontJustifyName(Major), FontJustifyName(Value)});
}

TTavrelAbstractFont* TFontStyleNode::Font() const {
  // A custom font counts only once it is loaded; until then the text is measured and drawn with
  // the default font.
  if (FCustomFont && FCustomFont->FontLoaded()) return FCustomFont;
  return DefaultFont(GetFamily(), GetBold(), GetItalic());
}

TTavrelAbstractFont* TFontStyleNode::DefaultFont(TX3DFontFamily Family, bool Bold, bool Italic) {
  return DefaultFontObject(Family, Bold, Italic);
}

// ---------------------------------------------------------------------------------------------
// Text layout

TBox3D TextLocalBoundingBox(const TX3DTextLayout& Layout) {
  // A missing font or missing lines are accepted. Without a font the height is 0, so K and the
  // width become 0, while the vertical extent still follows from the size, the spacing and the
  // line count.
  TTavrelAbstractFont* Font = Layout.Font;
  const int32_t L = Layout.Lines ? Layout.Lines->Count() : 0;
  float Height = 0, Descender = 0, MaxWidth = 0;
  if (Font) {
    Height = Font->Height();
    Descender = Font->DescenderHeight();
    if (Layout.Lines) MaxWidth = MaxLineWidth(Font, *Layout.Lines, nullptr);
  }
  // K turns font units into local units. A size of 2 with a font height of 20 gives K = 0.1, so a
  // widest line of 80 units is 8 wide, and fjMiddle spans -4 .. 4.
  const float K = Scale(Layout.Size, Height);
  const float W = MaxWidth * K;
  float X0, X1;
  switch (Layout.Justify) {
    case fjFirst:
    case fjBegin:
      X0 = 0;
      X1 = W;
      break;
    case fjMiddle:
      X0 = -W / 2;
      X1 = W / 2;
      break;
    case fjEnd:
      X0 = -W;
      X1 = 0;
      break;
    default:
      throw EInternalError("Text_LocalBoundingBox: Invalid FontStyle Justify value");
  }
  // One line step in local units. The font's height cancels out here, because Height * K equals
  // Size.
  const float U = Layout.Size * Layout.Spacing;
  const float Lines = static_cast<float>(L);
  float Y0, Y1;
  // These ranges must agree with the pen positions of PenY, or glyphs would fall outside the box.
  // For fjFirst with 3 lines, a step of 1 and a scaled descender of 0.2, Y runs from -2.2 to 0.8.
  // Zero lines give a box without height in each case.
  switch (Layout.JustifyMinor) {
    case fjFirst: {
      const float Down = Descender * K * Layout.Spacing;
      Y0 = (1 - Lines) * U - Down;
      Y1 = U - Down;
      break;
    }
    case fjBegin:
      Y0 = -Lines * U;
      Y1 = 0;
      break;
    case fjMiddle:
      Y0 = -Lines * U / 2;
      Y1 = Lines * U / 2;
      break;
    case fjEnd:
      Y0 = 0;
      Y1 = Lines * U;
      break;
    default:
      throw EInternalError("Text_LocalBoundingBox: Invalid FontStyle JustifyMinor value");
  }
  return Box3D(TVector3(X0, Y0, 0), TVector3(X1, Y1, 0));
}

// ---------------------------------------------------------------------------------------------
// Text

TAVREL_X3D_HAND_NODE_DEFINE(TTextNode, "Text")

TTextNode::~TTextNode() { FreeFontTexture(); }

TTavrelAbstractFont* TTextNode::Font() const {
  // An empty "fontStyle" and a node of another type both fail the cast and take the default font.
  if (auto* Style = dynamic_cast<TFontStyleNode*>(FdFontStyle->Value())) return Style->Font();
  return TFontStyleNode::DefaultFont(ffSerif, false, false);
}

TX3DTextLayout TTextNode::Layout() const {
  TX3DTextLayout Result;
  if (auto* Style = dynamic_cast<TFontStyleNode*>(FdFontStyle->Value())) {
    Result.Size = Style->FdSize->Value();
    Result.Spacing = Style->FdSpacing->Value();
    Result.Justify = Style->GetJustify();
    Result.JustifyMinor = Style->GetJustifyMinor();
  }
  Result.Font = Font();
  // The layout borrows the field's own list: it must not be used after this node is gone or
  // "string" has changed.
  Result.Lines = &FdString->ConstItems();
  return Result;
}

// The texture depends on the font data and the blending flag. Both are remembered with it, and a
// later call compares them with the current values to decide whether the held texture still fits.
TX3DNode* TTextNode::FontTextureNode() {
  TX3DFontTexturesCache* Cache = SharedNodesCache();
  TTextureFontData* Data = FontDataOf(Font());
  auto* Style = dynamic_cast<TFontStyleNode*>(FdFontStyle->Value());
  const bool Blending = Style ? Style->FdBlending->Value() : true;
  // A texture of another font or blending (the font style changed) is given back first.
  if (FFontTexture && (FFontTextureData != Data || FFontTextureBlending != Blending)) FreeFontTexture();
  if (FFontTexture) return FFontTexture;
  // A font without an image gives no texture and no warning here; the warning below is kept for
  // the case where the image exists but the cache does not.
  if (!Data || !Data->Image() || Data->Image()->IsEmpty()) return nullptr;
  if (!Cache) {
    WarnNoFontTextureCache(FWarnedNoFontTextureCache);
    return nullptr;
  }
  FFontTexture = Cache->LoadFontTexture(Data, Blending);
  FFontTextureData = Data;
  FFontTextureBlending = Blending;
  return FFontTexture;
}

// Repeated calls do no harm, since the pointer is cleared at the end. If the shared cache no
// longer exists there is nobody to give the reference to, and the node just forgets it.
void TTextNode::FreeFontTexture() {
  if (!FFontTexture) return;
  if (TX3DFontTexturesCache* Cache = SharedNodesCache()) Cache->FreeFontTexture(FFontTexture);
  FFontTexture = nullptr;
  FFontTextureData = nullptr;
}

TBox3D TTextNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                   const TX3DGraphTraverseState*) {
  return TextLocalBoundingBox(Layout());
}

TBox3D TTextNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                              const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

// Builds the quads in font units at the font data's own size and scales them to local units, then
// reports the layout to the scene. The caller owns the returned node. When the font has no data or
// the text is too long, the node comes back without points and no layout events are sent.
TAbstractGeometryNode* TTextNode::Proxy(TX3DGraphTraverseState*&) {
  auto* Q = new TQuadSetNode(X3DName(), BaseUrl());
  Q->FdSolid->SetValue(FdSolid->Value());
  auto* Coord = new TCoordinateNode("", BaseUrl());
  Q->FdCoord->SetValue(Coord);
  auto* MultiCoord = new TMultiTextureCoordinateNode("", BaseUrl());
  Q->FdTexCoord->SetValue(MultiCoord);
  auto* AtlasCoord = new TTextureCoordinateNode("", BaseUrl());
  MultiCoord->FdTexCoord->Add(AtlasCoord);
  // Stays null when the author gave usable texture coordinates; the glyph loop then skips
  // generating its own.
  TTextureCoordinateNode* TextCoord = nullptr;
  if (TX3DNode* Given = FdTexCoord->Value(); Given && FdTexCoord->CurrentChildAllowed()) {
    // The items of a given multi-coordinate node are added one by one, so that they follow the
    // atlas coordinates in one flat list. The atlas must stay item 0: TAsciiTextNode_1::Proxy
    // reads it from there.
    if (auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(Given)) {
      for (int32_t I = 0; I < static_cast<int32_t>(Multi->FdTexCoord->Count()); ++I)
        if (TX3DNode* Item = Multi->FdTexCoord->Items(I)) MultiCoord->FdTexCoord->Add(Item);
    } else {
      MultiCoord->FdTexCoord->Add(Given);
    }
  } else {
    TextCoord = new TTextureCoordinateNode("", BaseUrl());
    MultiCoord->FdTexCoord->Add(TextCoord);
  }

  const TX3DTextLayout L = Layout();
  // The layout may name a family or a customized font; glyph data and sizes have to come from the
  // texture font that draws it.
  TTavrelFont* Font = DrawingFont(L.Font);
  TTextureFontData* Data = Font ? Font->FontData() : nullptr;
  if (!Data || !Data->Image()) {
    LogWarningNoCategory("Cannot render font that is not loaded (has FontData = nil)");
    return Q;
  }

  const TTavrelStringList& Lines = *L.Lines;
  const int32_t LineCount = Lines.Count();
  float Height, Descender, MaxWidth;
  std::vector<float> Widths;
  {
    // Line widths must be in the same units as the glyph offsets and advances used below, so the
    // font is measured at the size its data was made for. The block ends right after the
    // measuring, which puts the old size back.
    TFontSizeRestore Restore{Font, Font->FSizeField()};
    Font->SetSize(static_cast<float>(Data->Size()));
    Height = Font->Height();
    Descender = Font->DescenderHeight();
    MaxWidth = MaxLineWidth(Font, Lines, &Widths);
  }
  const float K = Scale(L.Size, Height);
  // The line step in local units: a font height of 40 and a size of 2 give K = 0.05, and with a
  // spacing of 1.5 H is 3.
  const float H = Height * L.Spacing * K;
  // At least 1, so an image without width or height cannot cause a division by zero in the atlas
  // coordinates.
  const float AtlasWidth = static_cast<float>(std::max<uint32_t>(1, Data->Image()->Width()));
  const float AtlasHeight = static_cast<float>(std::max<uint32_t>(1, Data->Image()->Height()));

  // The characters shown: the budget of maxDisplayChars cuts lines, then stops the layout.
  const int32_t MaxChars = FdMaxDisplayChars->Value();
  // Characters to show per line; lines after the cut keep 0.
  std::vector<int32_t> Shown(static_cast<size_t>(LineCount), 0);
  int32_t ShownLines = 0;
  int64_t Glyphs = 0;
  {
    // A negative maxDisplayChars means no limit. The full line length is subtracted, so the budget
    // may drop below 0. With a limit of 5 and lines of 3, 4 and 2 characters, the first shows 3,
    // the second 2, the budget reaches -2 and the third line is dropped.
    int64_t Budget = MaxChars;
    for (int32_t I = 0; I < LineCount; ++I) {
      const int32_t Length = Utf8Length(Lines[I]);
      int32_t Count = Length;
      if (MaxChars >= 0) {
        Count = static_cast<int32_t>(std::min<int64_t>(Length, std::max<int64_t>(0, Budget)));
        Budget -= Length;
      }
      Shown[static_cast<size_t>(I)] = Count;
      Glyphs += Count;
      ShownLines = I + 1;
      if (MaxChars >= 0 && Budget < 1) break;
    }
  }
  // Four vertices per character is an upper bound, since blanks make no quad. It is tested before
  // any memory is reserved, and the count is 64-bit so that the multiplication does not overflow
  // first.
  if (Glyphs * 4 > X3DProxyMaxVertices) {
    LogWarning("VRML/X3D", Format("Text would need %d vertices, more than the limit %d: not built", Glyphs * 4,
                                  X3DProxyMaxVertices));
    return Q;
  }

  TVector3List& Points = Coord->FdPoint->Items();
  TVector2List& AtlasPoints = AtlasCoord->FdPoint->Items();
  TVector2List* TextPoints = TextCoord ? &TextCoord->FdPoint->Items() : nullptr;
  Points.Reserve(Glyphs * 4);
  AtlasPoints.Reserve(Glyphs * 4);
  if (TextPoints) TextPoints->Reserve(Glyphs * 4);

  // The pen start of the first line is the origin of the generated texture coordinates, and one
  // line step H is their unit. With H = 3, a point 1.5 to the right of X0 gets 0.5.
  const float X0 = LineCount > 0 ? PenX(L.Justify, Widths[0]) * K : 0;
  const float Y0 = LineCount > 0 ? PenY(L.JustifyMinor, 0, LineCount, Height, Descender, L.Spacing) * K : 0;
  // A size or spacing of 0 makes H 0; the generated coordinates then collapse to 0 instead of
  // becoming infinite.
  const float InvH = H != 0 ? 1 / H : 0;

  TUtf8Iterator It;
  for (int32_t I = 0; I < ShownLines; ++I) {
    float X = PenX(L.Justify, Widths[static_cast<size_t>(I)]);
    // The full line count is passed, not ShownLines, so a text cut by maxDisplayChars keeps its
    // visible lines where the whole text would have them. The widths are those of the whole lines
    // for the same reason.
    float Y = PenY(L.JustifyMinor, I, LineCount, Height, Descender, L.Spacing);
    int32_t Left = Shown[static_cast<size_t>(I)];
    It.Start(Lines[I]);
    while (Left > 0 && It.GetNext()) {
      --Left;
      const TTextureFontData::TGlyph* G = Data->Glyph(It.Current, true);
      // A character without a glyph uses up its place in the budget but neither draws nor moves
      // the pen.
      if (!G) continue;
      // A glyph without an image, such as a space, makes no quad but still advances the pen below.
      if (G->Width != 0 && G->Height != 0) {
        // The quad reaches half a font pixel beyond the glyph on each side, so a glyph 10 wide
        // gets a quad 11 wide. The atlas rectangle below grows by the same amount; changing one
        // without the other would stretch the glyph.
        const float QLeft = (X - static_cast<float>(G->X) - 0.5f) * K;
        const float QBottom = (Y - static_cast<float>(G->Y) - 0.5f) * K;
        const float QRight = QLeft + (static_cast<float>(G->Width) + 1) * K;
        const float QTop = QBottom + (static_cast<float>(G->Height) + 1) * K;
        Points.Add(TVector3(QLeft, QBottom, 0));
        Points.Add(TVector3(QRight, QBottom, 0));
        Points.Add(TVector3(QRight, QTop, 0));
        Points.Add(TVector3(QLeft, QTop, 0));
        // With ImageX 20, a width of 10 and an atlas 128 wide, this runs from 19.5 / 128 to 30.5 /
        // 128. The corners are added in the same order as the points, because the lists are
        // matched by index.
        const float ALeft = (static_cast<float>(G->ImageX) - 0.5f) / AtlasWidth;
        const float ABottom = (static_cast<float>(G->ImageY) - 0.5f) / AtlasHeight;
        const float ARight = ALeft + (static_cast<float>(G->Width) + 1) / AtlasWidth;
        const float ATop = ABottom + (static_cast<float>(G->Height) + 1) / AtlasHeight;
        AtlasPoints.Add(TVector2(ALeft, ABottom));
        AtlasPoints.Add(TVector2(ARight, ABottom));
        AtlasPoints.Add(TVector2(ARight, ATop));
        AtlasPoints.Add(TVector2(ALeft, ATop));
        if (TextPoints) {
          const float TLeft = (QLeft - X0) * InvH, TRight = (QRight - X0) * InvH;
          const float TBottom = (QBottom - Y0) * InvH, TTop = (QTop - Y0) * InvH;
          TextPoints->Add(TVector2(TLeft, TBottom));
          TextPoints->Add(TVector2(TRight, TBottom));
          TextPoints->Add(TVector2(TRight, TTop));
          TextPoints->Add(TVector2(TLeft, TTop));
        }
      }
      X += static_cast<float>(G->AdvanceX);
      Y += static_cast<float>(G->AdvanceY);
    }
  }

  // The layout reported to a running scene.
  if (TX3DEventsEngine* S = Scene()) {
    // Taken once, so that the three layout events carry the same time.
    const TX3DTime Time = S->NextEventTime();
    // The reported sizes cover all lines in full, including characters hidden by maxDisplayChars.
    const float W = MaxWidth * K;
    const float Lf = static_cast<float>(LineCount);
    float OX;
    switch (L.Justify) {
      case fjFirst:
      case fjBegin:
        OX = 0;
        break;
      case fjMiddle:
        OX = -W / 2;
        break;
      case fjEnd:
        OX = -W;
        break;
      default:
        throw EInternalError("SendEvents: Invalid font justify value");
    }
    float OY;
    switch (L.JustifyMinor) {
      case fjFirst:
        OY = -H;
        break;
      case fjBegin:
        OY = 0;
        break;
      case fjMiddle:
        OY = -Lf * H / 2;
        break;
      case fjEnd:
        OY = -Lf * H;
        break;
      default:
        throw EInternalError("SendEvents: Invalid font justify value");
    }
    EventOrigin->Send(TVector3(OX, OY, 0), Time);
    // The list is built only if someone listens, which spares the work for long texts.
    if (EventLineBounds->HasReceivers()) {
      TMFVec2f Bounds(this, false, "lineBounds", {});
      TVector2List& B = Bounds.Items();
      B.Reserve(LineCount);
      for (int32_t I = 0; I < LineCount; ++I) {
        const float Wi = Widths[static_cast<size_t>(I)];
        // X is the distance from the left edge of the widest line to the right end of this one.
        // For a line of 20 in a block of 40 that is 20, 30 or 40 font units for begin, middle and
        // end, before scaling by K.
        switch (L.Justify) {
          case fjFirst:
          case fjBegin:
            B.Add(TVector2(Wi * K, H));
            break;
          case fjMiddle:
            B.Add(TVector2((Wi + MaxWidth) * K / 2, H));
            break;
          case fjEnd:
            B.Add(TVector2(W, H));
            break;
          default:
            throw EInternalError("Invalid font justify value");
        }
      }
      EventLineBounds->Send(&Bounds, Time);
    }
    EventTextBounds->Send(TVector2(W, Lf * H), Time);
  }
  return Q;
}

// ---------------------------------------------------------------------------------------------
// VRML 1.0 AsciiText

TAVREL_X3D_HAND_NODE_DEFINE(TAsciiTextNode_1, "AsciiText")
TAVREL_X3D_HAND_NODE_DEFINE(TFontStyleNode_1, "FontStyle")

namespace {
// "family" as the text component's family (serif for a value out of range).
TX3DFontFamily Vrml1FontFamily(const TFontStyleNode_1& Style) {
  // The field holds a plain integer, so it is checked before the cast; the text component's names
  // and fonts are indexed by it.
  const int32_t F = Style.FdFamily->Value();
  return F >= ffSerif && F <= ffTypewriter ? static_cast<TX3DFontFamily>(F) : ffSerif;
}
}  // namespace

TTavrelAbstractFont* TFontStyleNode_1::Font() const {
  return TFontStyleNode::DefaultFont(Vrml1FontFamily(*this), Bold(), Italic());
}

namespace {

// What the VRML 1.0 FontStyle of the state chooses for an AsciiText (size 10, serif, plain,
// blending without one).
struct TAsciiTextStyle {
  float Size = 10;
  TX3DFontFamily Family = ffSerif;
  bool Bold = false;
  bool Italic = false;
  bool Blending = true;
};

TAsciiTextStyle AsciiTextStyleOf(const TX3DGraphTraverseState& State) {
  TAsciiTextStyle Result;
  if (auto* Style = dynamic_cast<TFontStyleNode_1*>(State.Vrml1State().FontStyle())) {
    Result.Size = Style->FdSize->Value();
    Result.Family = Vrml1FontFamily(*Style);
    Result.Bold = Style->Bold();
    Result.Italic = Style->Italic();
    Result.Blending = Style->FdBlending->Value();
  }
  return Result;
}

// "justification" LEFT, CENTER, RIGHT as the text component's begin, middle, end.
TX3DFontJustify AsciiTextJustify(int32_t Justification) {
  switch (Justification) {
    case 1:
      return fjMiddle;
    case 2:
      return fjEnd;
    default:
      return fjBegin;
  }
}

}  // namespace

TAsciiTextNode_1::~TAsciiTextNode_1() {
  if (FFontTexture)
    if (TX3DFontTexturesCache* Cache = SharedNodesCache()) Cache->FreeFontTexture(FFontTexture);
}

// Null until Proxy has loaded a texture, so Proxy has to run first.
TX3DNode* TAsciiTextNode_1::FontTextureNode() { return FFontTexture; }

TBox3D TAsciiTextNode_1::LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                          const TX3DGraphTraverseState*) {
  const TAsciiTextStyle Style = AsciiTextStyleOf(State);
  TX3DTextLayout L;
  L.Size = Style.Size;
  L.Spacing = FdSpacing->Value();
  L.Justify = AsciiTextJustify(FdJustification->Value());
  // VRML 1.0 text has no minor justification. Proxy sets the same value, which keeps the box and
  // the glyphs in line.
  L.JustifyMinor = fjFirst;
  L.Font = TFontStyleNode::DefaultFont(Style.Family, Style.Bold, Style.Italic);
  L.Lines = &FdString->ConstItems();
  return TextLocalBoundingBox(L);
}

// Lets a temporary Text node lay out the glyphs, then turns its quads into an indexed face set.
// VRML 1.0 geometry takes its coordinates from the state, so they go into a copy of it, and State
// is switched to that copy at the end.
TAbstractGeometryNode* TAsciiTextNode_1::Proxy(TX3DGraphTraverseState*& State) {
  auto* Result = new TIndexedFaceSetNode_1(X3DName(), BaseUrl());
  std::unique_ptr<TX3DGraphTraverseState> Copy;
  TTavrelAbstractFont* Font = nullptr;
  TAsciiTextStyle Style;
  // Result is a raw pointer and needs the handler below; the state copy and the quads have owners.
  // State is not touched before the block has succeeded, so after an exception the caller still
  // has its own.
  try {
    Copy = std::make_unique<TX3DGraphTraverseState>(*State);
    Style = AsciiTextStyleOf(*Copy);
    // Both start empty (not with their fields' default values).
    auto* Coord = new TCoordinate3Node_1("", BaseUrl());
    Coord->FdPoint->Items().Clear();
    Copy->Vrml1State().SetOwnedSlot(vsCoordinate3, Coord);
    auto* TexCoord = new TTextureCoordinate2Node_1("", BaseUrl());
    TexCoord->FdPoint->Items().Clear();
    Copy->Vrml1State().SetOwnedSlot(vsTextureCoordinate2, TexCoord);

    // The glyph quads as a Text with the same font, size, spacing and justification lays them
    // out; the first texture coordinates of its proxy address the font's atlas.
    TTextNode Text("", BaseUrl());
    auto* TextStyle = new TFontStyleNode("", BaseUrl());
    Text.FdFontStyle->SetValue(TextStyle);
    TextStyle->FdSize->SetValue(Style.Size);
    TextStyle->FdSpacing->SetValue(FdSpacing->Value());
    TextStyle->FdFamily->Items() = TTavrelStringList{FontFamilyName(Style.Family)};
    TextStyle->FdStyle->SetValue(Style.Bold ? (Style.Italic ? "BOLDITALIC" : "BOLD") : Style.Italic ? "ITALIC" : "PLAIN");
    TextStyle->FdJustify->Items() =
        TTavrelStringList{FontJustifyName(AsciiTextJustify(FdJustification->Value())), FontJustifyName(fjFirst)};
    Text.FdString->Items() = FdString->ConstItems();
    Font = TextStyle->Font();
    TX3DGraphTraverseState* TextState = Copy.get();
    // The quads serve only as a source to copy from and are deleted at the end of the block. If
    // Text could not build them, its lists are empty and the result has no faces.
    std::unique_ptr<TAbstractGeometryNode> Quads(Text.Proxy(TextState));
    if (auto* Q = dynamic_cast<TQuadSetNode*>(Quads.get())) {
      if (auto* C = dynamic_cast<TCoordinateNode*>(Q->FdCoord->Value())) Coord->FdPoint->SetItems(C->FdPoint->Items());
      if (auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(Q->FdTexCoord->Value()))
        if (Multi->FdTexCoord->Count() > 0)
          if (auto* T = dynamic_cast<TTextureCoordinateNode*>(Multi->FdTexCoord->Items(0)))
            TexCoord->FdPoint->SetItems(T->FdPoint->Items());
    }

    // One face per quad.
    const int64_t QuadCount = Coord->FdPoint->Count() / 4;
    TInt32List& Index = Result->FdCoordIndex->Items();
    Index.Clear();
    Index.Reserve(QuadCount * 5);
    for (int64_t I = 0; I < QuadCount; ++I) {
      const auto First = static_cast<int32_t>(I * 4);
      // Quad 2 becomes 8, 9, 10, 11, -1, the -1 ending the face.
      Index.AddRange({First, First + 1, First + 2, First + 3, -1});
    }
    // Points and atlas coordinates were added corner by corner together, so one index list serves
    // both.
    Result->FdTextureCoordIndex->SetItems(Index);
  } catch (...) {
    delete Result;
    throw;
  }
  // The caller now holds the copied state and is responsible for freeing it.
  State = Copy.release();

  if (!FFontTexture)
    if (TTextureFontData* Data = FontDataOf(Font); Data && Data->Image() && !Data->Image()->IsEmpty()) {
      if (TX3DFontTexturesCache* Cache = SharedNodesCache())
        FFontTexture = Cache->LoadFontTexture(Data, Style.Blending);
      else
        WarnNoFontTextureCache(FWarnedNoFontTextureCache);
    }
  return Result;
}

TBox3D TAsciiTextNode_1::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                     const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

}  // namespace tavrel
