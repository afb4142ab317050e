// The reader of sprite-sheet XML documents (own format and Starling).
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "loaders/2d/TavrelInternalSpriteSheet.h"

namespace tavrel {

namespace {

// Turns a sprite-sheet XML document into animations and frames of a sheet. Load first settles the
// frame rate and naming rule from the URL, then the atlas path and size, and then walks the
// SubTexture elements in document order. The single SubTexture member is overwritten by each
// element and carries its values to the frame being added. The atlas size must be known before the
// first frame, because rows counted from the top are converted to rows counted from the bottom
// with it. With LoadImages the frames get copies of their pixels, otherwise just numbers.
const char* const SpriteSheetLogCategory = "Starling";

// A - B - C, or EInvalidSpriteSheetFrame when it leaves 32 bits.
int32_t SpriteSheetFrameSum(int64_t Value, const std::string& AnimationName, const std::string& DisplayUrl) {
  // The callers compute in 64 bits and narrow here. An atlas height of 100 with y = -2147483648
  // and height 0 gives 2147483748, which no longer fits and is rejected instead of wrapping.
  if (Value < INT32_MIN || Value > INT32_MAX)
    throw EInvalidSpriteSheetFrame(Format("Frame of animation \"%s\" in sprite sheet \"%s\" lies outside the atlas",
                                          AnimationName, DisplayUrl));
  return static_cast<int32_t>(Value);
}

}  // namespace

void TTavrelSpriteSheetLoader::TSubTexture::ReadFromXml(const pugi::xml_node& Element) {
  // Uses the naming rule already stored in AnimationNaming, so ReadAnchorSettings has to run
  // before the first element is read.
  SetAnimationName(XmlRequiredAttribute(Element, "name"));
  X = XmlRequiredAttributeInteger(Element, "x");
  Y = XmlRequiredAttributeInteger(Element, "y");
  Width = XmlRequiredAttributeInteger(Element, "width");
  Height = XmlRequiredAttributeInteger(Element, "height");
  // The presence of frameX alone decides this, so frameX="0" also counts as trimmed.
  Trimmed = static_cast<bool>(Element.attribute("frameX"));
  FrameX = XmlAttributeIntegerDef(Element, "frameX", 0);
  FrameY = XmlAttributeIntegerDef(Element, "frameY", 0);
  // Without the full-frame attributes the full frame equals the rectangle, so Width and Height
  // must be read before these two lines.
  FrameWidth = XmlAttributeIntegerDef(Element, "frameWidth", Width);
  FrameHeight = XmlAttributeIntegerDef(Element, "frameHeight", Height);
}

// Under the strict rule walk_01 gives "walk", while walk01 and walk_a stay whole. Under the
// trailing-number rule walk01 and walk_01 both give "walk". The name _01 becomes "unknown" under
// the strict rule but "_" under the other, which keeps a lone underscore.
void TTavrelSpriteSheetLoader::TSubTexture::SetAnimationName(const std::string& RawName) {
  std::string Name = FileNameWithoutExtension(RawName);
  if (AnimationNaming == anStrictUnderscore) {
    const size_t P = Name.rfind('_');
    int32_t Number;
    // The length test keeps a name that ends in an underscore whole, as there is no number after
    // it to parse.
    if (P != std::string::npos && P + 1 < Name.size() && TryStrToInt(std::string_view(Name).substr(P + 1), Number))
      Name.resize(P);
  } else {
    while (!Name.empty() && Name.back() >= '0' && Name.back() <= '9') Name.pop_back();
    if (Name != "_" && !Name.empty() && Name.back() == '_') Name.pop_back();
  }
  if (Name.empty()) {
    Name = "unknown";
    LogWarning(SpriteSheetLogCategory, Format("Incorrect animation name (%s), I set to \"unknown\"", RawName));
  }
  AnimationName = std::move(Name);
}

TTavrelSpriteSheetLoader::TTavrelSpriteSheetLoader(TStream& AStream, const std::string& AUrl, bool ALoadImages)
    : Stream(AStream), Url(AUrl), DisplayUrl(UrlForDisplay(AUrl)), LoadImages(ALoadImages) {
  const std::string Mime = MimeTypeOfUrl(AUrl);
  // Plain XML counts as Starling too, so its anchor settings are read and the sheet's URL is left
  // alone.
  IsStarling = Mime == "application/x-starling-sprite-sheet" || Mime == "application/xml";
}

TTavrelSpriteSheetLoader::~TTavrelSpriteSheetLoader() = default;

float TTavrelSpriteSheetLoader::CheckedFramesPerSecond(float Value) {
  // Rejects NaN and infinities as well as zero and negative rates.
  if (std::isfinite(Value) && Value > 0) return Value;
  LogWarning(SpriteSheetLogCategory, Format("Invalid frames per second (%g) in \"%s\", using %g instead.", Value,
                                            DisplayUrl, DefaultSpriteSheetFramesPerSecond));
  return DefaultSpriteSheetFramesPerSecond;
}

void TTavrelSpriteSheetLoader::ReadAnchorSettings() {
  // The default is restored first, so a rate left by an earlier Load does not carry over into this
  // one.
  FramesPerSecond = DefaultSpriteSheetFramesPerSecond;
  if (!IsStarling) {
    SubTexture.AnimationNaming = anStrictUnderscore;
    return;
  }
  TStringStringMap Settings;
  UrlAnchorToSettings(Url, Settings);
  for (const auto& [Name, Value] : Settings) {
    const std::string Lower = LowerCase(Name);
    if (Lower == "fps") {
      FramesPerSecond = CheckedFramesPerSecond(static_cast<float>(StrToFloatWithDot(Value)));
    } else if (Lower == "anim-naming") {
      if (Value == "strict-underscore")
        SubTexture.AnimationNaming = anStrictUnderscore;
      else if (Value == "trailing-number")
        SubTexture.AnimationNaming = anTrailingNumber;
      else
        LogWarning(SpriteSheetLogCategory,
                   Format("Unknown anim-naming value (%s) in \"%s\" anchor.", Value, DisplayUrl));
    } else {
      LogWarning(SpriteSheetLogCategory, Format("Unknown setting (%s) in \"%s\" anchor.", Name, DisplayUrl));
    }
  }
}

void TTavrelSpriteSheetLoader::ReadAtlasInfo(const pugi::xml_node& Root) {
  RelativeImagePath = XmlRequiredAttribute(Root, "imagePath");
  // The anchor is cut off before the directory is taken, so settings behind the # cannot become
  // part of the image path.
  ImageUrl = UrlDirectory(UrlWithoutAnchor(Url)) + RelativeImagePath;
  // Both attributes are needed. If one is missing, the other is ignored and the size comes from
  // the image.
  if (Root.attribute("width") && Root.attribute("height")) {
    ImageWidth = XmlRequiredAttributeInteger(Root, "width");
    ImageHeight = XmlRequiredAttributeInteger(Root, "height");
  } else {
    LogWarningNoCategory(Format(
        "The sprite sheet \"%s\" loading is not optimal. The atlas size is missing, so the atlas image is read just "
        "to learn it: open the sheet in the sprite sheet editor and save it in the engine's own format "
        "(\".tavrel-sprite-sheet\") to load it faster.",
        DisplayUrl));
    const std::unique_ptr<TTavrelImage> Image = LoadImage(ImageUrl);
    ImageWidth = static_cast<int32_t>(Image->Width());
    ImageHeight = static_cast<int32_t>(Image->Height());
  }
  // Texture coordinates divide by the size.
  CheckCondition(ImageWidth > 0 && ImageHeight > 0,
                 Format("Invalid atlas size %d x %d of sprite sheet \"%s\"", ImageWidth, ImageHeight, DisplayUrl));
}

void TTavrelSpriteSheetLoader::ApplyAtlasInfo(TTavrelSpriteSheet& SpriteSheet) {
  // A Starling document leaves the sheet's URL as it was.
  if (!IsStarling) SpriteSheet.SetUrl(Url);
  SpriteSheet.ImageUrl = ImageUrl;
  SpriteSheet.RelativeImagePath = RelativeImagePath;
  AtlasImage.reset();
  // AddFrameFromSubTexture dereferences this image whenever LoadImages is set, so it must be
  // loaded before the first frame.
  if (LoadImages) AtlasImage = LoadImage(ImageUrl);
  SpriteSheet.AtlasWidth = SpriteSheet.MaxAtlasWidth = ImageWidth;
  SpriteSheet.AtlasHeight = SpriteSheet.MaxAtlasHeight = ImageHeight;
}

void TTavrelSpriteSheetLoader::ReadFramesPerSecond(const pugi::xml_node& Element,
                                                   TTavrelSpriteSheetAnimation& Animation) {
  // The rate is kept in the loader, so an animation that states no fps takes the last one read.
  // After fps="12" on one animation, the next one without the attribute also plays at 12.
  if (Element.attribute("fps"))
    FramesPerSecond = CheckedFramesPerSecond(XmlAttributeSingleDef(Element, "fps", FramesPerSecond));
  Animation.SetFramesPerSecond(FramesPerSecond);
}

void TTavrelSpriteSheetLoader::AddFrameFromSubTexture(TTavrelSpriteSheetAnimation& Animation) {
  const TSubTexture& S = SubTexture;
  TTavrelSpriteSheetFrame* Frame = Animation.AddFrame();
  // The file gives the distance from the top of the atlas to the top of the frame. In an atlas 256
  // high, y = 10 and height = 20 give 256 - 10 - 20 = 226 as the bottom row.
  const int32_t BottomY = SpriteSheetFrameSum(int64_t{ImageHeight} - S.Y - S.Height, S.AnimationName, DisplayUrl);
  if (LoadImages) {
    const int32_t OffsetX = SpriteSheetFrameSum(-int64_t{S.FrameX}, S.AnimationName, DisplayUrl);
    // Converts the rows cut at the top into the rows cut at the bottom. A full height of 64, a
    // height of 40 and frameY = -10 give 64 - 40 - 10 = 14 empty rows below the rectangle.
    const int32_t OffsetY =
        SpriteSheetFrameSum(int64_t{S.FrameHeight} - S.Height + S.FrameY, S.AnimationName, DisplayUrl);
    // Checked before the pixels are copied, so the error can name the animation and the sheet.
    if (S.Width < 0 || S.Height < 0 || S.FrameWidth < 0 || S.FrameHeight < 0 ||
        S.FrameWidth > MaxSpriteSheetFrameSize || S.FrameHeight > MaxSpriteSheetFrameSize)
      throw EInvalidSpriteSheetFrame(
          Format("Invalid size of a frame of animation \"%s\" in sprite sheet \"%s\": %d x %d, full frame %d x %d "
                 "(no size may be negative, no full frame larger than %d pixels a side)",
                 S.AnimationName, DisplayUrl, S.Width, S.Height, S.FrameWidth, S.FrameHeight,
                 MaxSpriteSheetFrameSize));
    Frame->SetFrameImage(*AtlasImage, OffsetX, OffsetY, S.FrameWidth, S.FrameHeight, S.X, BottomY, S.Width,
                         S.Height);
    return;
  }
  Frame->SetWidth(S.Width);
  Frame->SetHeight(S.Height);
  Frame->SetTrimmed(S.Trimmed);
  Frame->SetX(S.X);
  Frame->SetY(BottomY);
  // FrameX and FrameY are stored as the file states them. Unlike Y they are not flipped.
  if (S.Trimmed) {
    Frame->SetFrameWidth(S.FrameWidth);
    Frame->SetFrameHeight(S.FrameHeight);
    Frame->SetFrameX(S.FrameX);
    Frame->SetFrameY(S.FrameY);
  } else {
    Frame->SetFrameX(0);
    Frame->SetFrameY(0);
    Frame->SetFrameWidth(S.Width);
    Frame->SetFrameHeight(S.Height);
  }
}

void TTavrelSpriteSheetLoader::Load(TTavrelSpriteSheet& SpriteSheet) {
  ReadAnchorSettings();
  const std::unique_ptr<TXMLDocument> Doc = ReadXmlFromStream(Stream, Format(" (in file \"%s\")", DisplayUrl));
  const TDOMElement Root = Doc->document_element();
  CheckCondition(std::string_view(Root.name()) == "TextureAtlas",
                 "Root of TavrelSpriteSheet file must be <TextureAtlas>");
  // The atlas data is applied to the sheet before any animation exists, so a document with a bad
  // size adds no frames.
  ReadAtlasInfo(Root);
  ApplyAtlasInfo(SpriteSheet);
  std::string LastAnimationName;
  TTavrelSpriteSheetAnimation* Animation = nullptr;
  for (TDOMElement Element = Root.child("SubTexture"); Element; Element = Element.next_sibling("SubTexture")) {
    SubTexture.ReadFromXml(Element);
    // Neighbouring elements of one name share an animation and skip the lookup. When a name
    // returns after another one, AddAnimation hands back the existing animation. Its frames
    // continue at the end, and its frame rate is set again from that element.
    if (!Animation || SubTexture.AnimationName != LastAnimationName) {
      LastAnimationName = SubTexture.AnimationName;
      Animation = SpriteSheet.AddAnimation(LastAnimationName);
      ReadFramesPerSecond(Element, *Animation);
    }
    AddFrameFromSubTexture(*Animation);
  }
}

}  // namespace tavrel
