/*
 * Turns a Cocos2d property list into an X3D graph with one textured shape of two triangles, plus a
 * time sensor and two interpolators for each animation. Load reads the URL's anchor settings, then
 * the metadata, then the frames; this order matters because texture coordinates need the image
 * size and the frame parser needs the format number. A single frame object is refilled for each
 * entry, and its numbers become six points and six texture coordinates. Neighbouring frames with
 * the same animation name form one animation, and all animations drive the same shape through
 * routes.
 */
#include "loaders/2d/X3DLoadInternalCocos2d.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

const char* const Cocos2dCategory = "Cocos2d";

// Template must hold exactly one %s, which takes the URL. Callers rely on this never returning, so
// they go on without a check.
[[noreturn]] void RaiseInvalidPlist(const char* Template, const std::string& DisplayUrl) {
  throw EInvalidCocos2dPlist(Format(Template, DisplayUrl));
}

// The next sibling element of Node (elements only), or an empty node.
TDOMElement Cocos2dNextElement(TDOMNode Node) {
  // Text and comments between elements are passed over, so white space in the file does not
  // disturb the pairing of keys and values.
  for (Node = Node.next_sibling(); Node; Node = Node.next_sibling())
    if (Node.type() == pugi::node_element) return Node;
  return TDOMElement();
}
TDOMElement Cocos2dFirstElement(TDOMNode Node) {
  for (Node = Node.first_child(); Node; Node = Node.next_sibling())
    if (Node.type() == pugi::node_element) return Node;
  return TDOMElement();
}

// The two parts of "{a,b}": from the first "{" to the first "}" after it, split at the first ","
// after the "{". False, with a warning, when a brace or the comma is missing.
bool Cocos2dSplitPair(const std::string& S, std::string& A, std::string& B) {
  // For "{12,34}" this finds 0, 6 and 3, which gives A = "12" and B = "34".
  const size_t Open = S.find('{');
  const size_t Close = Open == std::string::npos ? std::string::npos : S.find('}', Open);
  const size_t Comma = Open == std::string::npos ? std::string::npos : S.find(',', Open);
  if (Close == std::string::npos || Comma == std::string::npos) {
    LogWarning(Cocos2dCategory, Format("Invalid dual value \"%s\".", S));
    return false;
  }
  A = S.substr(Open + 1, Comma - Open - 1);
  // When the comma lies past the closing brace, B is left empty; the length Close - Comma - 1
  // would otherwise wrap round to a huge number.
  B = Comma < Close ? S.substr(Comma + 1, Close - Comma - 1) : std::string();
  return true;
}

bool ParseIntPair(const std::string& S, int32_t& A, int32_t& B) {
  std::string TA, TB;
  if (!Cocos2dSplitPair(S, TA, TB)) return false;
  // Both parts are converted before either is stored, so A and B change together or not at all,
  // even if a conversion throws.
  const int32_t VA = StrToInt(TA), VB = StrToInt(TB);
  A = VA;
  B = VB;
  return true;
}

bool ParseFloatPair(const std::string& S, float& A, float& B) {
  std::string TA, TB;
  if (!Cocos2dSplitPair(S, TA, TB)) return false;
  // The file uses a dot as decimal separator, hence this conversion. As in ParseIntPair, the
  // outputs are written after both parts are read.
  const double VA = StrToFloatWithDot(TA), VB = StrToFloatWithDot(TB);
  A = static_cast<float>(VA);
  B = static_cast<float>(VB);
  return true;
}

// "{{x,y},{w,h}}" (or the two inner groups alone).
bool ParseIntRect(const std::string& S, int32_t& X, int32_t& Y, int32_t& W, int32_t& H) {
  const auto Invalid = [&S] {
    LogWarning(Cocos2dCategory, Format("Invalid quad value \"%s\".", S));
    return false;
  };
  // The number of braces tells the two forms apart: "{{1,2},{3,4}}" has three of each and loses
  // its outer pair, while "{1,2},{3,4}" has two of each and is used as it is.
  const auto Opening = std::count(S.begin(), S.end(), '{'), Closing = std::count(S.begin(), S.end(), '}');
  std::string Text;
  if (Opening == 3 && Closing == 3) {
    if (S.front() != '{' || S.back() != '}') return Invalid();
    Text = S.substr(1, S.size() - 2);
  } else if (Opening == 2 && Closing == 2) {
    Text = S;
  } else {
    return Invalid();
  }
  int32_t VX, VY, VW, VH;
  if (!ParseIntPair(Text, VX, VY)) return Invalid();
  // The first pair is read from the start of Text. The second is read from what follows the first
  // closing brace, here ",{3,4}"; the leading comma does no harm, as the split looks for "{"
  // first.
  const size_t FirstClose = Text.find('}', Text.find('{'));
  if (FirstClose == std::string::npos || !ParseIntPair(Text.substr(FirstClose + 1), VW, VH)) return Invalid();
  // The outputs are written only after both pairs have been read, so a failed parse leaves the
  // caller's values alone.
  X = VX;
  Y = VY;
  W = VW;
  H = VH;
  return true;
}

// The element <true/> or <false/>; any other counts as false, with a warning.
bool ParseBool(const TDOMElement& Element) {
  // In a property list the value of a boolean is the element's name, not its text.
  const std::string_view Name = Element.name();
  if (Name == "true") return true;
  if (Name != "false") LogWarning(Cocos2dCategory, Format("Invalid boolean value \"%s\".", Name));
  return false;
}

// Numerator / Size, or 0.5 for an empty sprite.
float Cocos2dAnchor(double Numerator, int32_t Size) {
  return Size == 0 ? 0.5f : static_cast<float>(Numerator / Size);
}

}  // namespace

// Frames ----------------------------------------------------------------------------------------

void TCocos2dLoader::TCocosFrame::SetFormat(int32_t AFormat) {
  if (AFormat == 2 || AFormat == 3) {
    Format = AFormat;
    return;
  }
  // The member Format hides the function of that name in this class, so the function has to be
  // called with its namespace.
  LogWarning(Cocos2dCategory,
             tavrel::Format("Unsupported format version %d in \"%s\", trying to load with the latest importer (format "
                            "= 3).",
                            AFormat, DisplayUrl));
  Format = 3;
}

// Fills this object from one key and its dictionary. The parser must run before
// CalculateTexCoords, which uses the X, Y, Width, Height and Rotated it leaves behind.
void TCocos2dLoader::TCocosFrame::ReadFrame(const pugi::xml_node& KeyElement, const pugi::xml_node& ValueElement,
                                            int32_t ImageWidth, int32_t ImageHeight) {
  SetAnimationName(XmlElementTextData(KeyElement));
  if (Format == 2)
    ParseFormat2(ValueElement);
  else
    ParseFormat3(ValueElement);
  CalculateTexCoords(ImageWidth, ImageHeight);
}

// Reads the frame dictionary of format 2, where keys and values are sibling elements in turn. The
// frame rectangle and the source size are required; an unknown key gives just a warning.
void TCocos2dLoader::TCocosFrame::ParseFormat2(const pugi::xml_node& Dict) {
  bool HasFrame = false, HasColorRect = false, HasAnchor = false, HasSourceSize = false;
  int32_t ColorX = 0, ColorY = 0, SourceWidth = 0, SourceHeight = 0;
  for (TDOMElement Key = Cocos2dFirstElement(Dict); Key; Key = Cocos2dNextElement(Key)) {
    if (std::string_view(Key.name()) != "key")
      RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - key node expected.", DisplayUrl);
    const TDOMElement Value = Cocos2dNextElement(Key);
    if (!Value) RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - value node expected.", DisplayUrl);
    const std::string Name = XmlElementTextData(Key);
    if (Name == "frame") {
      int32_t FX, FY;
      if (ParseIntRect(XmlElementTextData(Value), FX, FY, Width, Height)) {
        X = FX;
        Y = FY;
        HasFrame = true;
      }
    } else if (Name == "sourceColorRect") {
      int32_t Ignored1, Ignored2;
      // Only the corner of the colour rectangle is kept, for the anchor worked out below; its size
      // is read and dropped.
      ParseIntRect(XmlElementTextData(Value), ColorX, ColorY, Ignored1, Ignored2);
      HasColorRect = true;
    } else if (Name == "anchor") {
      HasAnchor = ParseFloatPair(XmlElementTextData(Value), AnchorX, AnchorY);
    } else if (Name == "sourceSize") {
      HasSourceSize = ParseIntPair(XmlElementTextData(Value), SourceWidth, SourceHeight);
    } else if (Name == "rotated") {
      Rotated = ParseBool(Value);
    } else if (Name == "offset") {
      ParseFloatPair(XmlElementTextData(Value), Offset.X, Offset.Y);
      // The offset plays no part in the geometry, so one that differs from zero by more than a
      // rounding error is reported.
      if (std::abs(Offset.X) > 1e-4f || std::abs(Offset.Y) > 1e-4f)
        LogWarning(Cocos2dCategory, tavrel::Format("Offset (non-zero) is not supported in \"%s\".", DisplayUrl));
    } else {
      LogWarning(Cocos2dCategory, tavrel::Format("Unknown key \"%s\" in frame of \"%s\"", Name, DisplayUrl));
    }
    // Moves on to the value, so that the loop's own step lands on the next key.
    Key = Value;
  }
  if (!HasFrame || !HasSourceSize)
    RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - frame data incomplete.", DisplayUrl);
  // An anchor given in the file wins; otherwise it is worked out from the trimmed area, and
  // failing that it is the middle.
  if (!HasAnchor) {
    if (HasColorRect) {
      // The middle of the untrimmed source, as a fraction of the trimmed sprite: a source 100
      // wide, ColorX 20 and Width 40 give (50 - 20) / 40 = 0.75. The half is an integer division,
      // so a source of 101 also counts as 50.
      AnchorX = Cocos2dAnchor(static_cast<double>(SourceWidth / 2) - ColorX, Width);
      AnchorY = Cocos2dAnchor(static_cast<double>(SourceHeight / 2) - ColorY, Height);
    } else {
      AnchorX = AnchorY = 0.5f;
    }
  }
}

// Reads the frame dictionary of format 3. It pairs keys and values as ParseFormat2 does but has
// other key names, and it passes over unknown keys without a warning.
void TCocos2dLoader::TCocosFrame::ParseFormat3(const pugi::xml_node& Dict) {
  bool HasRect = false, HasOffset = false, HasAnchor = false, HasSourceSize = false;
  int32_t RectX = 0, RectY = 0, SourceWidth = 0, SourceHeight = 0;
  float OffsetX = 0, OffsetY = 0;
  for (TDOMElement Key = Cocos2dFirstElement(Dict); Key; Key = Cocos2dNextElement(Key)) {
    if (std::string_view(Key.name()) != "key")
      RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - key node expected.", DisplayUrl);
    const TDOMElement Value = Cocos2dNextElement(Key);
    if (!Value) RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - value node expected.", DisplayUrl);
    const std::string Name = XmlElementTextData(Key);
    if (Name == "textureRect") {
      // Once a rectangle has been read, a later one that fails to parse does not undo it.
      HasRect = ParseIntRect(XmlElementTextData(Value), RectX, RectY, Width, Height) || HasRect;
    } else if (Name == "spriteOffset") {
      ParseFloatPair(XmlElementTextData(Value), OffsetX, OffsetY);
      HasOffset = true;
    } else if (Name == "anchor") {
      HasAnchor = ParseFloatPair(XmlElementTextData(Value), AnchorX, AnchorY);
    } else if (Name == "spriteSourceSize") {
      HasSourceSize = ParseIntPair(XmlElementTextData(Value), SourceWidth, SourceHeight);
    }
    Key = Value;
  }
  if (!HasRect || !HasSourceSize)
    RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - frame data incomplete.", DisplayUrl);
  X = RectX;
  Y = RectY;
  if (!HasAnchor) {
    if (HasOffset) {
      // With a source 64 wide, an offset of 4 and Width 56 this gives (32 - 4) / 56 = 0.5. The
      // half is exact here: 65 gives 32.5, where ParseFormat2 would take 32.
      AnchorX = Cocos2dAnchor(SourceWidth * 0.5 - OffsetX, Width);
      AnchorY = Cocos2dAnchor(SourceHeight * 0.5 - OffsetY, Height);
    } else {
      AnchorX = AnchorY = 0.5f;
    }
  }
}

void TCocos2dLoader::TCocosFrame::SetAnimationName(const std::string& KeyText) {
  // The name is the key without extension, trailing digits and one separator: "walk_01.png" goes
  // through "walk_01" and "walk_" to "walk". ReadFrames groups frames by this result.
  std::string Name = FileNameWithoutExtension(KeyText);
  while (!Name.empty() && Name.back() >= '0' && Name.back() <= '9') Name.pop_back();
  // A name that is nothing but a separator is kept, so this step cannot empty it.
  if (Name.size() > 1 && (Name.back() == '_' || Name.back() == '-' || Name.back() == '/' || Name.back() == '\\'))
    Name.pop_back();
  // A key of digits alone, such as "12.png", has nothing left. The replacement also keeps
  // AnimationName from being empty, which ReadFrames relies on.
  if (Name.empty()) {
    Name = "unknown";
    LogWarning(Cocos2dCategory,
               tavrel::Format("Incorrect animation name (%s), setting the name to \"unknown\"", KeyText));
  }
  AnimationName = std::move(Name);
}

void TCocos2dLoader::TCocosFrame::CalculateTexCoords(int32_t ImageWidth, int32_t ImageHeight) {
  const float FX = static_cast<float>(X), FY = static_cast<float>(Y);
  const float W = static_cast<float>(Width), H = static_cast<float>(Height);
  // The corners are in image pixels, in the order top left, top right, bottom right, bottom left
  // as the sprite is seen upright. CalculateFrameGeometry depends on this order.
  TVector2 Corners[4];
  if (!Rotated) {
    Corners[0] = TVector2(FX, FY);
    Corners[1] = TVector2(FX + W, FY);
    Corners[2] = TVector2(FX + W, FY + H);
    Corners[3] = TVector2(FX, FY + H);
  } else {
    // A rotated sprite lies on its side in the image, so its area there is Height wide and Width
    // tall. The upright top left corner is found at the area's top right, and the others follow
    // clockwise.
    Corners[0] = TVector2(FX + H, FY);
    Corners[1] = TVector2(FX + H, FY + W);
    Corners[2] = TVector2(FX, FY + W);
    Corners[3] = TVector2(FX, FY);
  }
  const float IW = static_cast<float>(ImageWidth), IH = static_cast<float>(ImageHeight);
  // Pixels count down from the top and texture coordinates up from the bottom, so Y is turned
  // over: row 64 of an image 256 high becomes 1 - 0.25 = 0.75.
  for (int I = 0; I < 4; ++I) TexCoords[I] = TVector2(Corners[I].X / IW, 1 - Corners[I].Y / IH);
}

// The loader ------------------------------------------------------------------------------------

TCocos2dLoader::TCocos2dLoader(TStream& AStream, const std::string& AUrl)
    : Stream(AStream), Url(AUrl), DisplayUrl(UrlForDisplay(AUrl)) {
  // The frame needs the URL for its own messages. Its format here is provisional: Load sets it
  // again once the metadata is read.
  Frame.DisplayUrl = DisplayUrl;
  Frame.Format = 3;
}

TCocos2dLoader::~TCocos2dLoader() = default;

// Takes the frame rate from the settings in the URL's anchor. The name "fps" is matched in any
// letter case, and 8 is used when it is not given.
void TCocos2dLoader::ReadAnchorSettings() {
  FramesPerSecond = 8.0f;
  TStringStringMap Settings;
  UrlAnchorToSettings(Url, Settings);
  for (const auto& [Name, Value] : Settings) {
    if (LowerCase(Name) == "fps") {
      const float Fps = static_cast<float>(StrToFloatWithDot(Value));
      // FinishAnimation divides by this rate, so zero, negative, infinite and NaN values are
      // refused in favour of 8.
      if (std::isfinite(Fps) && Fps > 0) {
        FramesPerSecond = Fps;
      } else {
        LogWarning(Cocos2dCategory,
                   tavrel::Format("Invalid frames per second (%g) in \"%s\", using %g instead.", Fps, DisplayUrl, 8.0));
        FramesPerSecond = 8.0f;
      }
    } else {
      LogWarning("Starling", tavrel::Format("Unknown setting (%s) in \"%s\" anchor.", Name, DisplayUrl));
    }
  }
}

void TCocos2dLoader::ReadMetadata(const pugi::xml_node& Dict) {
  // Both file names are collected first and the choice is made after the loop, so the order of the
  // keys in the file does not matter.
  std::string RealTextureFileName, TextureFileName;
  for (TDOMElement Key = Cocos2dFirstElement(Dict); Key; Key = Cocos2dNextElement(Key)) {
    if (std::string_view(Key.name()) != "key")
      RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - key node expected.", DisplayUrl);
    const TDOMElement Value = Cocos2dNextElement(Key);
    if (!Value) RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - value node expected.", DisplayUrl);
    const std::string Name = XmlElementTextData(Key);
    if (Name == "realTextureFileName") {
      RealTextureFileName = XmlElementTextData(Value);
    } else if (Name == "textureFileName") {
      TextureFileName = XmlElementTextData(Value);
    } else if (Name == "size") {
      // 0 means unknown (the image tells); a negative size is none.
      if (!ParseIntPair(XmlElementTextData(Value), ImageWidth, ImageHeight) || ImageWidth < 0 || ImageHeight < 0)
        RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - invalid size.", DisplayUrl);
    } else if (Name == "format") {
      Format = StrToInt(XmlElementTextData(Value));
    } else if (Name == "smartupdate" || Name == "pixelFormat") {
    } else if (Name == "premultiplyAlpha") {
      // This does not stop the load: the image is used as it is after the warning.
      if (ParseBool(Value))
        LogWarning(Cocos2dCategory,
                   tavrel::Format("premultiplyAlpha is specified as \"true\", but is not supported in \"%s\". You must "
                                  "use premultiplyAlpha=false.",
                                  DisplayUrl));
    } else {
      LogWarning(Cocos2dCategory, tavrel::Format("Unknown key \"%s\" in metadata of \"%s\"", Name, DisplayUrl));
    }
    Key = Value;
  }
  // The image is looked for beside the property list, and realTextureFileName is preferred when
  // both names are given.
  ImageUrl = UrlDirectory(Url) + (RealTextureFileName.empty() ? TextureFileName : RealTextureFileName);
  // The image is loaded here for its size alone. If just one number is 0, as in {256,0}, both are
  // replaced by those of the image.
  if (ImageWidth == 0 || ImageHeight == 0) {
    const std::unique_ptr<TTavrelImage> Image = LoadImage(ImageUrl);
    ImageWidth = static_cast<int32_t>(Image->Width());
    ImageHeight = static_cast<int32_t>(Image->Height());
  }
}

// Places the sprite so that its anchor is at the origin; AnchorY counts from the top edge. A frame
// of 32 by 64 with anchor (0.5, 0.25) runs from -16 to 16 in X and from 16 down to -48 in Y.
void TCocos2dLoader::CalculateFrameGeometry() {
  const float W = static_cast<float>(Frame.Width), H = static_cast<float>(Frame.Height);
  const float AX = Frame.AnchorX, AY = Frame.AnchorY;
  const TVector3 TL(-AX * W, AY * H, 0), TR((1 - AX) * W, AY * H, 0), BR((1 - AX) * W, -(1 - AY) * H, 0),
      BL(-AX * W, -(1 - AY) * H, 0);
  // Two triangles, top left, top right, bottom right and top left, bottom right, bottom left.
  // TexCoords below must repeat the same order, or the picture would be torn.
  Coords[0] = TL;
  Coords[1] = TR;
  Coords[2] = BR;
  Coords[3] = TL;
  Coords[4] = BR;
  Coords[5] = BL;
  const TVector2* C = Frame.TexCoords;
  TexCoords[0] = C[0];
  TexCoords[1] = C[1];
  TexCoords[2] = C[2];
  TexCoords[3] = C[0];
  TexCoords[4] = C[2];
  TexCoords[5] = C[3];
}

// Called once, at the first frame, whose points the shape shows until an animation drives it.
// Coord and TexCoord are kept because the routes of all animations end there.
void TCocos2dLoader::CreateShape() {
  auto* Shape = new TShapeNode(std::string(), std::string());
  // The shape joins the root before its parts are made, so the parts belong to the graph as soon
  // as they are set.
  Root->FdChildren->Add(Shape);
  auto* Appearance = new TAppearanceNode(std::string(), std::string());
  Shape->FdAppearance->SetValue(Appearance);
  Appearance->FdMaterial->SetValue(new TUnlitMaterialNode(std::string(), std::string()));
  auto* Texture = new TImageTextureNode(std::string(), std::string());
  Appearance->FdTexture->SetValue(Texture);
  Texture->FdUrl->Items().Add(ImageUrl);
  auto* Properties = new TTexturePropertiesNode(std::string(), std::string());
  Texture->FdTextureProperties->SetValue(Properties);
  Properties->FdMagnificationFilter->SetValue("DEFAULT");
  Properties->FdMinificationFilter->SetValue("DEFAULT");
  // Clamping keeps texture filtering at the border of the image from mixing in pixels of the
  // opposite side.
  Properties->FdBoundaryModeS->SetValue("CLAMP_TO_EDGE");
  Properties->FdBoundaryModeT->SetValue("CLAMP_TO_EDGE");
  Properties->FdGuiTexture->SetValue(true);

  auto* Triangles = new TTriangleSetNode(std::string(), std::string());
  Shape->FdGeometry->SetValue(Triangles);
  // Not solid, so the sprite can also be seen from behind.
  Triangles->FdSolid->SetValue(false);
  Coord = new TCoordinateNode("coord", std::string());
  Triangles->FdCoord->SetValue(Coord);
  Coord->FdPoint->Items().AddArray(Coords, 6);
  TexCoord = new TTextureCoordinateNode("texcoord", std::string());
  Triangles->FdTexCoord->SetValue(TexCoord);
  TexCoord->FdPoint->Items().AddArray(TexCoords, 6);
}

void TCocos2dLoader::AddFrameKeys() {
  // Each frame is stored twice, for the start and the end of its time span. Interpolators blend
  // between neighbouring values, and two equal ones make the picture stand still between them.
  for (int Copy = 0; Copy < 2; ++Copy) {
    FCoordInterpolator->FdKeyValue->Items().AddArray(Coords, 6);
    FTexCoordInterpolator->FdKeyValue->Items().AddArray(TexCoords, 6);
  }
}

// Writes the keys that belong to the values stored by AddFrameKeys. Three frames give 0, 1/3, 1/3,
// 2/3, 2/3, 1: six keys for six sets of values, with the jump to the next frame at each doubled
// key. At 8 frames per second the cycle lasts 3 / 8 = 0.375 seconds. FrameCount must be above 0.
void TCocos2dLoader::FinishAnimation(int32_t FrameCount) {
  FTimeSensor->FdCycleInterval->SetValue(static_cast<float>(FrameCount) / FramesPerSecond);
  for (int32_t I = 0; I < FrameCount; ++I) {
    const float Key = static_cast<float>(static_cast<double>(I) / FrameCount);
    for (int Copy = 0; Copy < (I > 0 ? 2 : 1); ++Copy) {
      FCoordInterpolator->FdKey->Items().Add(Key);
      FTexCoordInterpolator->FdKey->Items().Add(Key);
    }
  }
  // The last frame ends at 1, which closes the pair that its single key in the loop left open.
  FCoordInterpolator->FdKey->Items().Add(1.0f);
  FTexCoordInterpolator->FdKey->Items().Add(1.0f);
  Root->FdChildren->Add(FTimeSensor);
  Root->FdChildren->Add(FCoordInterpolator);
  Root->FdChildren->Add(FTexCoordInterpolator);
  AddAnimationRoutes();
  // The graph holds them now.
  FTimeSensor = nullptr;
  FCoordInterpolator = nullptr;
  FTexCoordInterpolator = nullptr;
}

// The sensor's fraction feeds both interpolators, and these write into the one shared shape.
// CreateShape must have run, since Coord and TexCoord are the targets.
void TCocos2dLoader::AddAnimationRoutes() {
  AddRouteFromTo(Root, FTimeSensor->EventFraction_changed, FCoordInterpolator->EventSet_fraction);
  AddRouteFromTo(Root, FTimeSensor->EventFraction_changed, FTexCoordInterpolator->EventSet_fraction);
  AddRouteFromTo(Root, FCoordInterpolator->EventValue_changed, Coord->FdPoint);
  AddRouteFromTo(Root, FTexCoordInterpolator->EventValue_changed, TexCoord->FdPoint);
}

bool TCocos2dLoader::RegisterAnimationName(const std::string& Name) {
  // Names are compared in lower case, so "Walk" and "walk" count as the same animation. On a
  // repeat no nodes are made and the caller has to skip the frame.
  if (!AnimationNames.insert(LowerCase(Name)).second) {
    LogWarning("Starling", tavrel::Format("Mixed animations tags (animation: %s) in \"%s\".", Name, DisplayUrl));
    return false;
  }
  // The sensor carries the plain animation name; the interpolators add a suffix to stay distinct.
  FTimeSensor = new TTimeSensorNode(Name, std::string());
  FCoordInterpolator = new TCoordinateInterpolatorNode(Name + "_Coord", std::string());
  FTexCoordInterpolator = new TCoordinateInterpolator2DNode(Name + "_TexCoord", std::string());
  return true;
}

// Releases the nodes of an animation that was begun but not yet put into the graph when an
// exception broke off the load. FinishAnimation sets the pointers to null, so finished animations
// are not touched.
void TCocos2dLoader::FreePendingNodes() {
  FreeIfUnusedAndNil(FCoordInterpolator);
  FreeIfUnusedAndNil(FTexCoordInterpolator);
  FreeIfUnusedAndNil(FTimeSensor);
}

void TCocos2dLoader::ReadFrames(const pugi::xml_node& Dict) {
  // LastName is the animation being collected and N the number of its frames so far. For walk,
  // walk, run, walk the first two make an animation of 2 frames, run makes one of 1 frame, and the
  // last walk is refused because its name is taken.
  std::string LastName;
  int32_t N = 0;
  bool FirstFrame = true;
  for (TDOMElement Key = Cocos2dFirstElement(Dict); Key; Key = Cocos2dNextElement(Key)) {
    if (std::string_view(Key.name()) != "key")
      RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - key node expected.", DisplayUrl);
    const TDOMElement Value = Cocos2dNextElement(Key);
    if (!Value || std::string_view(Value.name()) != "dict")
      RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - dict node expected.", DisplayUrl);
    Frame.ReadFrame(Key, Value, ImageWidth, ImageHeight);
    Key = Value;
    CalculateFrameGeometry();
    // The shape must exist before the first FinishAnimation, whose routes lead to it.
    if (FirstFrame) {
      CreateShape();
      FirstFrame = false;
    }
    if (Frame.AnimationName == LastName) {
      ++N;
      AddFrameKeys();
      continue;
    }
    // A new name ends the animation before it, which must be finished before RegisterAnimationName
    // replaces the three node pointers.
    if (N > 0) FinishAnimation(N);
    N = 0;
    if (!RegisterAnimationName(Frame.AnimationName)) {
      // Frames of the animation just finished that follow are skipped the same way: they would
      // give it a second set of keys.
      LastName.clear();
      continue;
    }
    LastName = Frame.AnimationName;
    N = 1;
    AddFrameKeys();
  }
  // No change of name follows the last animation, so it is finished here.
  if (N > 0) FinishAnimation(N);
}

TX3DRootNode* TCocos2dLoader::Load() {
  ReadAnchorSettings();
  // The unique_ptr owns the graph until the end, so an exception frees it; Root is a plain pointer
  // to it for the other methods.
  std::unique_ptr<TX3DRootNode> Result(NewLoadedModelRoot(std::string()));
  Root = Result.get();
  try {
    // The elements used below are handles into this document, so it has to live until ReadFrames
    // is done.
    const std::unique_ptr<TXMLDocument> Doc = ReadXmlFromStream(Stream, tavrel::Format(" (in file \"%s\")", DisplayUrl));
    const TDOMElement PList = Doc->document_element();
    if (std::string_view(PList.name()) != "plist")
      RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - plist node not found.", DisplayUrl);
    const TDOMElement Top = XmlChildElement(PList, "dict", false, true);
    if (!Top) RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - plist dictionary node not found.", DisplayUrl);
    // The sections are located first and read afterwards, so they may stand in any order in the
    // file.
    TDOMElement Frames, Textures, Metadata;
    for (TDOMElement Key = Cocos2dFirstElement(Top); Key; Key = Cocos2dNextElement(Key)) {
      if (std::string_view(Key.name()) != "key")
        RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - key node expected.", DisplayUrl);
      const TDOMElement Value = Cocos2dNextElement(Key);
      if (!Value || std::string_view(Value.name()) != "dict")
        RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - dict node expected.", DisplayUrl);
      const std::string Name = XmlElementTextData(Key);
      if (Name == "frames")
        Frames = Value;
      else if (Name == "textures")
        Textures = Value;
      else if (Name == "metadata")
        Metadata = Value;
      Key = Value;
    }
    // A textures section marks the old layout, which is refused before anything else is read.
    if (Textures) RaiseInvalidPlist("Cocos2d plist file \"%s\" - file version 1 is unsupported.", DisplayUrl);
    if (!Metadata) RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - metadata dict node not found.", DisplayUrl);
    ReadMetadata(Metadata);
    // Has to come between the metadata, which gives the number, and the frames, which are parsed
    // by it.
    Frame.SetFormat(Format);
    if (!Frames) RaiseInvalidPlist("Invalid Cocos2d plist file \"%s\" - frames dict node not found.", DisplayUrl);
    ReadFrames(Frames);
  } catch (...) {
    // Nodes not yet in the graph would not be freed along with Result, so they are released
    // separately.
    FreePendingNodes();
    Root = nullptr;
    throw;
  }
  Root = nullptr;
  // Ownership of the graph passes to the caller.
  return Result.release();
}

TX3DRootNode* LoadCocos2d(TStream& Stream, const std::string& BaseUrl) {
  TCocos2dLoader Loader(Stream, BaseUrl);
  return Loader.Load();
}

void RegisterCocos2dModelFormat() {
  // Both extensions lead to the same loader, so a .plist of another kind gets this far and is
  // turned down by the checks in Load.
  RegisterLoaderModelFormat(13, {"application/x-plist", "application/x-cocos2d-sprite-sheet"},
                            "Cocos2d Sprite Sheet (*.cocos2d-plist, *.plist)", {".cocos2d-plist", ".plist"},
                            &LoadCocos2d, false);
}

}  // namespace tavrel
