// Spine reader: URL anchor settings, the texture loaders and the atlas, curves and number lists,
// the skeleton document and the load entry.
#include "loaders/formats/X3DLoadInternalSpine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImages.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "loaders/formats/X3DLoadInternalSpineUtils.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

// JSON values -----------------------------------------------------------------------------------

const TSpineJson* SpineMember(const TSpineJson& J, std::string_view Name) {
  // Asking a value that is not an object gives nullptr instead of an exception, so lookups can be
  // tried without checking the type first. The pointer leads into J and is good only while J lives
  // unchanged.
  if (!J.is_object()) return nullptr;
  const auto It = J.find(Name);
  return It == J.end() ? nullptr : &*It;
}

const TSpineJson* SpineObject(const TSpineJson& J, std::string_view Name) {
  const TSpineJson* M = SpineMember(J, Name);
  return M && M->is_object() ? M : nullptr;
}

const TSpineJson* SpineArray(const TSpineJson& J, std::string_view Name) {
  const TSpineJson* M = SpineMember(J, Name);
  return M && M->is_array() ? M : nullptr;
}

// A member of the wrong type counts as absent: "name": 5 gives Default here, just as a missing
// name does. The float, integer and boolean readers keep the same rule.
std::string SpineString(const TSpineJson& J, std::string_view Name, const std::string& Default) {
  const TSpineJson* M = SpineMember(J, Name);
  return M && M->is_string() ? M->get_ref<const std::string&>() : Default;
}

float SpineFloat(const TSpineJson& J, std::string_view Name, float Default) {
  const TSpineJson* M = SpineMember(J, Name);
  return M && M->is_number() ? M->get<float>() : Default;
}

namespace {

// Out-of-range numbers are clamped to the int32_t range. Integers are compared as 64-bit integers,
// so they never pass through a double.
int32_t SpineNumberToInteger(const TSpineJson& V) {
  double D;
  if (V.is_number_integer()) {
    // The JSON library calls unsigned values integers too, so they are taken out first: one above
    // the int64_t range would turn negative if read as int64_t.
    if (V.is_number_unsigned()) {
      const uint64_t U = V.get<uint64_t>();
      return U > uint64_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                : static_cast<int32_t>(U);
    }
    const int64_t I = V.get<int64_t>();
    if (I > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (I < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(I);
  }
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  D = std::nearbyint(V.get<double>());
  // The limits are tested before the cast, since casting a double outside the range is undefined.
  // 1e10 gives 2147483647; the negated comparison sends a NaN to the same result.
  if (!(D < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  if (!(D > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(D);
}

}  // namespace

int32_t SpineInteger(const TSpineJson& J, std::string_view Name, int32_t Default) {
  const TSpineJson* M = SpineMember(J, Name);
  return M && M->is_number() ? SpineNumberToInteger(*M) : Default;
}

bool SpineBool(const TSpineJson& J, std::string_view Name, bool Default) {
  const TSpineJson* M = SpineMember(J, Name);
  return M && M->is_boolean() ? M->get<bool>() : Default;
}

// The strict counterpart of SpineInteger, for list elements, which have no default to fall back
// on: true is 1, false is 0, and a string, null, array or object throws.
int32_t SpineToInteger(const TSpineJson& V) {
  if (V.is_number()) return SpineNumberToInteger(V);
  if (V.is_boolean()) return V.get<bool>() ? 1 : 0;
  throw EInvalidCast(Format("Cannot convert JSON %s to an integer", std::string(V.type_name())));
}

float SpineToFloat(const TSpineJson& V) {
  if (V.is_number()) return V.get<float>();
  if (V.is_boolean()) return V.get<bool>() ? 1.0f : 0.0f;
  throw EInvalidCast(Format("Cannot convert JSON %s to a float", std::string(V.type_name())));
}

void SpineLetGo(TX3DNode* Node) {
  if (!Node) return;
  // The hold ends first and the check for other users follows, so a node the graph has taken stays
  // alive while one nobody took is freed.
  Node->KeepExistingEnd();
  Node->FreeIfUnused();
}

// URL anchor ------------------------------------------------------------------------------------

void ParseSpineUrlAnchor(const std::string& Url, std::string& SkinName, std::string& AtlasName) {
  // Both results are cleared first, so an empty name means the anchor did not give it.
  // "hero.json#skin:red,atlas:big" gives SkinName "red" and AtlasName "big".
  SkinName.clear();
  AtlasName.clear();
  const std::string Anchor = UrlAnchor(Url);
  size_t Start = 0;
  // The loop ends because Start moves one past the end after the last part. An empty anchor makes
  // one pass with an empty part, which is skipped.
  while (Start <= Anchor.size()) {
    size_t End = Anchor.find(',', Start);
    if (End == std::string::npos) End = Anchor.size();
    const std::string Part = Anchor.substr(Start, End - Start);
    Start = End + 1;
    if (Part.empty()) continue;
    const size_t Colon = Part.find(':');
    // A part without a colon is still taken as a skin name, with a warning. When a name is given
    // more than once, the last one wins.
    if (Colon == std::string::npos) {
      LogWarningFormatNoCategory(
          "Spine URL anchor is not empty, and it does not contain a semicolon: \"%s\". To specify Spine skin, use "
          "the new syntax \"xxx.json#skin:my_skin_name\" instead of \"xxx.json#my_skin_name\", IOW add the \"skin:\" "
          "specifier.",
          UrlForDisplay(Url));
      if (!SkinName.empty())
        LogWarningFormatNoCategory("Multiple skin names given in Spine URL \"%s\"", UrlForDisplay(Url));
      SkinName = Part;
      continue;
    }
    // Only the first colon splits the part, so a value may contain colons itself.
    const std::string Name = Part.substr(0, Colon), Value = Part.substr(Colon + 1);
    if (Name == "skin") {
      if (!SkinName.empty())
        LogWarningFormatNoCategory("Multiple skin names given in Spine URL \"%s\"", UrlForDisplay(Url));
      SkinName = Value;
    } else if (Name == "atlas") {
      if (!AtlasName.empty())
        LogWarningFormatNoCategory("Multiple atlas names given in Spine URL \"%s\"", UrlForDisplay(Url));
      AtlasName = Value;
    } else {
      LogWarningFormatNoCategory("Not recognized part name \"%s\" in Spine URL \"%s\"", Name, UrlForDisplay(Url));
    }
  }
}

// Texture loaders -------------------------------------------------------------------------------

void SetSpineTextureProperties(TImageTextureNode* Texture, bool Repeat) {
  auto* Properties = SpineNewNode<TTexturePropertiesNode>(std::string(), Texture->BaseUrl());
  const char* Mode = Repeat ? "REPEAT" : "CLAMP_TO_EDGE";
  Properties->FdBoundaryModeS->SetValue(Mode);
  Properties->FdBoundaryModeT->SetValue(Mode);
  Properties->FdGuiTexture->SetValue(true);
  Texture->FdTextureProperties->SetValue(Properties);
}

TSimpleTextureLoader::~TSimpleTextureLoader() {
  // Ends the hold taken in UseNode for each cached node; those placed in the graph survive.
  for (auto& [Name, Node] : Nodes) SpineLetGo(Node);
}

TImageTextureNode* TSimpleTextureLoader::UseNode(const std::string& Name, TSpineTexCoord& TexCoord,
                                                 TSpineTexRect& TexRect, bool& Rotated) {
  // Without an atlas the image is the region: full texture, full rectangle, not rotated. The
  // outputs are set before the cache lookup so that a repeated name gets them as well.
  TexCoord = {TVector2(0, 0), TVector2(1, 0), TVector2(1, 1), TVector2(0, 1)};
  TexRect = {TVector2(0, 0), TVector2(1, 1)};
  Rotated = false;
  auto It = Nodes.find(Name);
  if (It != Nodes.end()) return It->second;
  // There is one node per image name, held by the loader until its destructor, so attachments with
  // the same name share a texture.
  auto* Node = SpineHold(SpineNewNode<TImageTextureNode>("SimpleTexture_" + Name, BaseUrl));
  Nodes.emplace(Name, Node);
  Node->FdUrl->Items().Add("images/" + Name + ".png");
  SetSpineTextureProperties(Node, false);
  return Node;
}

// Atlas -----------------------------------------------------------------------------------------

namespace {

// Name and value of a "name: value" line; false when the line has no colon or an empty name.
bool AtlasSplitPair(const std::string& Line, std::string& Name, std::string& Value) {
  // The split is at the first colon, and the value may be empty. Callers take false to mean that
  // the line may be the name of a region.
  const size_t Colon = Line.find(':');
  if (Colon == std::string::npos) return false;
  Name = Trim(std::string_view(Line).substr(0, Colon));
  if (Name.empty()) return false;
  Value = Trim(std::string_view(Line).substr(Colon + 1));
  return true;
}

TVector2Integer AtlasVector2Integer(const std::string& Value) {
  // "12, 34" gives (12, 34). A missing comma, an empty first part or a bad number ends in
  // ESpineReadError, so conversion errors do not leave the atlas reader as another type.
  const size_t Comma = Value.find(',');
  const std::string First = Comma == std::string::npos ? std::string() : Trim(std::string_view(Value).substr(0, Comma));
  if (First.empty()) throw ESpineReadError(Format("Cannot split a vector of 2 integers \"%s\" by a comma", Value));
  try {
    return TVector2Integer{StrToInt(First), StrToInt(Trim(std::string_view(Value).substr(Comma + 1)))};
  } catch (const EConvertError& E) {
    throw ESpineReadError(Format("Invalid integer value in vector of 2 integers \"%s\": %s", Value, E.Message()));
  }
}

// Four integers separated by runs of white space and commas; false (warned) otherwise.
bool AtlasFourIntegers(const std::string& Key, const std::string& Value, int32_t (&Result)[4]) {
  std::vector<std::string> Tokens;
  size_t I = 0;
  const auto IsDelimiter = [](char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' ' || C == ','; };
  // Runs of delimiters count as one, so "2, 2,  64 64" gives four tokens and a trailing comma adds
  // none.
  while (I < Value.size()) {
    while (I < Value.size() && IsDelimiter(Value[I])) ++I;
    const size_t Begin = I;
    while (I < Value.size() && !IsDelimiter(Value[I])) ++I;
    if (I > Begin) Tokens.push_back(Value.substr(Begin, I - Begin));
  }
  if (Tokens.size() != 4) {
    LogWarningFormatNoCategory("Expected 4 values for \"%s\", got %d values", Key, static_cast<int32_t>(Tokens.size()));
    return false;
  }
  for (int K = 0; K < 4; ++K) {
    try {
      Result[K] = StrToInt(Tokens[static_cast<size_t>(K)]);
    } catch (const EConvertError& E) {
      LogWarningFormatNoCategory("Invalid integer value in vector of 4 integers \"%s\": %s", Value, E.Message());
      return false;
    }
  }
  return true;
}

// The minification and magnification filters, "Linear,Linear" or "Linear, Linear" (Spine 4)
// and the other pairs of the texture packer's filters: the page's filter follows the
// magnification.
std::string AtlasFilter(const std::string& Value) {
  static constexpr std::string_view Filters[] = {"Nearest", "Linear", "MipMap", "MipMapNearestNearest",
                                                 "MipMapLinearNearest", "MipMapNearestLinear", "MipMapLinearLinear"};
  const auto Known = [](std::string_view F) {
    return std::find(std::begin(Filters), std::end(Filters), F) != std::end(Filters);
  };
  const size_t Comma = Value.find(',');
  if (Comma != std::string::npos) {
    const std::string Min = Trim(std::string_view(Value).substr(0, Comma));
    const std::string Mag = Trim(std::string_view(Value).substr(Comma + 1));
    // Both names must be known, but only the second decides, and only a plain "Nearest" gives
    // sharp pixels: "Linear,Nearest" gives NEAREST_PIXEL, "Nearest,MipMapNearestNearest" gives
    // AVG_PIXEL. A value without a comma throws below.
    if (Known(Min) && Known(Mag)) return Mag == "Nearest" ? "NEAREST_PIXEL" : "AVG_PIXEL";
  }
  throw ESpineReadError(Format("Unsupported filter mode \"%s\"", Value));
}

bool AtlasPageKey(TAtlasPage& Page, const std::string& Line) {
  // True means the line was used up. On false, TAtlas::Parse starts a region if the line has no
  // colon and throws if it has one, so an unknown key or a bad scale stops the load.
  std::string Name, Value;
  if (!AtlasSplitPair(Line, Name, Value)) return false;
  if (Name == "format") {
    Page.Format = Value;
  } else if (Name == "filter") {
    Page.Filter = AtlasFilter(Value);
  } else if (Name == "repeat") {
    // Anything but "none" is refused outright, so a page that gets past this line is clamped at
    // its edges.
    if (Value != "none") throw ESpineReadError(Format("Unsupported repeat mode \"%s\"", Value));
    Page.Repeat = false;
  } else if (Name == "scale") {
    double Scale;
    if (!TryStrToFloatWithDot(Value, Scale)) {
      LogWarningFormatNoCategory("Invalid float value in atlas \"%s\"", Value);
      return false;
    }
    Page.Scale = static_cast<float>(Scale);
  } else if (Name == "pma") {
    Page.Pma = Value;
  } else if (Name == "size") {
    Page.Size = AtlasVector2Integer(Value);
  } else {
    return false;
  }
  return true;
}

bool AtlasRegionKey(TAtlasRegion& Region, const std::string& Line) {
  // Same contract as AtlasPageKey: false for a line with a colon makes TAtlas::Parse throw, so the
  // warnings given here before returning false are followed by an exception.
  std::string Name, Value;
  if (!AtlasSplitPair(Line, Name, Value)) return false;
  if (Name == "rotate") {
    int32_t Angle;
    if (Value == "false") {
      Region.Rotate = false;
    } else if (Value == "true") {
      Region.Rotate = true;
    } else if (TryStrToInt(Value, Angle)) {
      // Only quarter turns given as 90 are supported: 0 equals "false", 90 equals "true", and 180
      // or 270 is rejected.
      if (Angle != 0 && Angle != 90) {
        LogWarningFormatNoCategory("Unsupported \"rotate\" integer value in atlas \"%d\"", Angle);
        return false;
      }
      Region.Rotate = Angle == 90;
    } else {
      LogWarningFormatNoCategory("Unsupported \"rotate\" value in atlas \"%s\"", Value);
      return false;
    }
  } else if (Name == "xy") {
    Region.XY = AtlasVector2Integer(Value);
  } else if (Name == "size") {
    Region.Size = AtlasVector2Integer(Value);
  } else if (Name == "orig") {
    Region.Orig = AtlasVector2Integer(Value);
  } else if (Name == "offset") {
    Region.Offset = AtlasVector2Integer(Value);
  } else if (Name == "index") {
    try {
      Region.Index = StrToInt(Value);
    } catch (const EConvertError& E) {
      throw ESpineReadError(Format("Invalid integer value \"%s\": %s", Value, E.Message()));
    }
  } else if (Name == "bounds" || Name == "offsets") {
    int32_t V[4];
    if (!AtlasFourIntegers(Name, Value, V)) return false;
    // These keys pack two older pairs into one line and fill the same fields: "bounds: 2,4,64,32"
    // equals "xy: 2,4" with "size: 64,32". In "offsets" the offset comes first and the original
    // size second.
    if (Name == "bounds") {
      Region.XY = {V[0], V[1]};
      Region.Size = {V[2], V[3]};
    } else {
      Region.Offset = {V[0], V[1]};
      Region.Orig = {V[2], V[3]};
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

void TAtlasRegion::CalculateTexCoord(int32_t ImageWidth, int32_t ImageHeight) {
  // Both image sizes must be at least 1, which TAtlasPage::BuildNodes checks before calling.
  // Doubles keep the divisions from being integer ones.
  const double W = ImageWidth, H = ImageHeight;
  const float OX = static_cast<float>(XY.X / W);
  float OY = static_cast<float>(XY.Y / H);
  // An original size of 0 means none was given: the region was not trimmed and its packed size is
  // the original one.
  const double OW = Orig.X != 0 ? Orig.X : Size.X, OH = Orig.Y != 0 ? Orig.Y : Size.Y;
  // A region without any size on an axis holds the whole (empty) image there.
  const auto Fraction = [](double A, double B, float Fallback) {
    return B != 0 ? static_cast<float>(A / B) : Fallback;
  };
  // TexRect tells which part of the original image the packed pixels cover. With Orig 100 x 50,
  // Size 80 x 40 and Offset (10, 5) it runs from (0.1, 0.1) to (0.9, 0.9).
  TexRect[0] = TVector2(Fraction(Offset.X, OW, 0), Fraction(Offset.Y, OH, 0));
  TexRect[1] = TVector2(Fraction(double(Offset.X) + Size.X, OW, 1), Fraction(double(Offset.Y) + Size.Y, OH, 1));
  if (!Rotate) {
    const float A = static_cast<float>(Size.X / W), B = static_cast<float>(Size.Y / H);
    // Atlas rows count down from the top while texture coordinates go up, so the lower edge is one
    // minus the top and the height. In a 256 x 128 image, XY (64, 32) with Size 64 x 32 gives
    // corners from (0.25, 0.5) to (0.5, 0.75).
    OY = 1 - OY - B;
    TexCoord = {TVector2(0, 0), TVector2(A, 0), TVector2(A, B), TVector2(0, B)};
  } else {
    // Size is the size before rotation, so the width is measured along the image's height and the
    // other way round: a rotated 64 x 32 region fills 32 x 64 pixels, in a 256 x 256 image A =
    // 0.25 and B = 0.125.
    const float A = static_cast<float>(Size.X / H), B = static_cast<float>(Size.Y / W);
    OY = 1 - OY - A;
    // The corners keep their order but start at the lower right, so walking along the region's own
    // width moves up in the atlas.
    TexCoord = {TVector2(B, 0), TVector2(B, A), TVector2(0, A), TVector2(0, 0)};
  }
  // Until here the corners are relative to the region; this moves them to its place in the image.
  for (TVector2& T : TexCoord) T = TVector2(T.X + OX, T.Y + OY);
}

TAtlasPage::~TAtlasPage() { SpineLetGoAndNil(Node); }

void TAtlasPage::BuildNodes(const std::string& BaseUrl) {
  // A node from an earlier call is let go first, so building again does not leave it held.
  SpineLetGoAndNil(Node);
  Node = SpineHold(SpineNewNode<TImageTextureNode>("Page_" + Name, BaseUrl));
  Node->FdUrl->Items().Add(Name);
  SetSpineTextureProperties(Node, Repeat);
  int32_t Width = 0, Height = 0;
  // A size given by the atlas is trusted as it stands, and the image is asked for only when that
  // size is missing or below 1.
  if (Size.X >= 1 && Size.Y >= 1) {
    Width = Size.X;
    Height = Size.Y;
  } else if (TEncodedImage* Image = Node->GetTextureImage()) {
    Width = static_cast<int32_t>(Image->Width());
    Height = static_cast<int32_t>(Image->Height());
  }
  // Stops before CalculateTexCoord would divide by zero. The node is kept, but the regions'
  // coordinates are not computed.
  if (Width < 1 || Height < 1) {
    LogWarningFormat("Spine",
                     "Cannot load texture \"%s\", texture coordinates cannot be correctly calculated based on Spine "
                     "atlas information",
                     Name);
    return;
  }
  for (auto& Region : Regions) Region->CalculateTexCoord(Width, Height);
}

void TAtlas::Parse(const std::string& Url) {
  // The index holds pointers into the pages, so it is dropped here and Find builds it again from
  // the new contents.
  FIndex.clear();
  FIndexed = false;
  std::unique_ptr<TTavrelTextReader> Reader = TTavrelTextReader::CreateFromUrl(Url);
  // Page and Region are the parser's state. No page: the next non-blank line names one. Page
  // without region: page keys or the first region name. Both set: region keys or the next region
  // name. A blank line ends the page. So "hero.png", "size: 256,128", "arm", "xy: 2,2" gives one
  // page holding region "arm".
  TAtlasPage* Page = nullptr;
  TAtlasRegion* Region = nullptr;
  const auto NewRegion = [&](const std::string& Line) {
    Page->Regions.push_back(std::make_unique<TAtlasRegion>());
    Region = Page->Regions.back().get();
    Region->Name = Line;
  };
  while (!Reader->Eof()) {
    const std::string Line = Reader->ReadLine();
    const std::string_view Trimmed = TrimView(Line);
    if (!Page) {
      if (Trimmed.empty()) continue;
      Pages.push_back(std::make_unique<TAtlasPage>());
      Page = Pages.back().get();
      Page->Name = std::string(Trimmed);
      Region = nullptr;
    } else if (Trimmed.empty()) {
      Page = nullptr;
      Region = nullptr;
    } else if (!Region) {
      if (AtlasPageKey(*Page, Line)) continue;
      // The colon separates an unknown key from a region name, so a region whose name contains a
      // colon cannot be read.
      if (Line.find(':') != std::string::npos)
        throw ESpineReadError(Format("Unhandled name:value pair (outside region) \"%s\"", Line));
      NewRegion(Line);
    } else {
      if (AtlasRegionKey(*Region, Line)) continue;
      if (Line.find(':') != std::string::npos)
        throw ESpineReadError(Format("Unhandled name:value pair (inside region) \"%s\"", Line));
      NewRegion(Line);
    }
  }
}

void TAtlas::BuildNodes(const std::string& BaseUrl) {
  for (auto& Page : Pages) Page->BuildNodes(BaseUrl);
}

bool TAtlas::Find(const std::string& Name, TAtlasPage*& Page, TAtlasRegion*& Region) const {
  // The index is built at the first lookup. emplace keeps an existing entry, so of regions with
  // equal names the first in file order wins. The raw pointers hold because each page and region
  // is a separate heap object.
  if (!FIndexed) {
    for (const auto& P : Pages)
      for (const auto& R : P->Regions) FIndex.emplace(R->Name, std::make_pair(P.get(), R.get()));
    FIndexed = true;
  }
  const auto Found = FIndex.find(Name);
  if (Found == FIndex.end()) return false;
  Page = Found->second.first;
  Region = Found->second.second;
  return true;
}

TImageTextureNode* TAtlas::UseNode(const std::string& Name, TSpineTexCoord& TexCoord, TSpineTexRect& TexRect,
                                   bool& Rotated) {
  TAtlasPage* Page;
  TAtlasRegion* Region;
  // A missing region gives a warning and nullptr, and leaves the output arguments as the caller
  // set them.
  if (!Find(Name, Page, Region)) {
    LogWarningFormat("Spine", "Region name \"%s\" not found in atlas", Name);
    return nullptr;
  }
  // BuildNodes has to run before this: it creates the node and the coordinates copied here.
  // Regions of one page return the same node.
  Page->NodeUsedAsChild = true;
  TexRect = Region->TexRect;
  TexCoord = Region->TexCoord;
  Rotated = Region->Rotate;
  return Page->Node;
}

// Curves and number lists -----------------------------------------------------------------------

namespace {

bool SpineSameValue(float A, float B) {
  // The tolerance is a ten-thousandth of the smaller magnitude but at least 0.0001: 1000 and
  // 1000.05 are the same, 1 and 1.001 are not.
  const float AbsA = std::fabs(A), AbsB = std::fabs(B);
  float E = (AbsA < AbsB ? AbsA : AbsB) * 0.0001f;
  if (!(E > 0.0001f)) E = 0.0001f;
  return std::fabs(A - B) <= E;
}

}  // namespace

// A flat range gives 0 instead of a division by almost nothing. The result is not clamped: 1.5 in
// the range 1 to 3 gives 0.25, and 4 gives 1.5, which lets a curve overshoot.
float ToUnitRange(float X, float Low, float High) { return SpineSameValue(High, Low) ? 0 : (X - Low) / (High - Low); }

void ReadCurve(TVector4& Curve, const std::string& Context, const TSpineJson& Key, bool Absolute,
               int32_t ComponentsCount, float Time0, float Time1, const TVector4& Value0, const TVector4& Value1) {
  // Control points (0, 0) and (1, 1) make a straight line. That stays the result when "curve" is
  // absent, is not an array (such as "stepped") or has an unexpected length.
  Curve = TVector4(0, 0, 1, 1);
  const TSpineJson* A = SpineArray(Key, "curve");
  if (!A) return;
  const auto Time = [&](size_t I) {
    const float T = SpineToFloat((*A)[I]);
    // Absolute curves store real times and values, which are mapped to 0..1 between the two keys;
    // otherwise the numbers are already in that form.
    return Absolute ? ToUnitRange(T, Time0, Time1) : T;
  };
  const auto Value = [&](size_t I, int K) {
    const float V = SpineToFloat((*A)[I]);
    return Absolute ? ToUnitRange(V, Value0[K], Value1[K]) : V;
  };
  const size_t N = A->size();
  // Four numbers are one curve for all components, scaled by the first component's values.
  // Absolute [1.5, 10, 2.5, 20] between times 1 and 3 and values 10 and 20 gives (0.25, 0, 0.75,
  // 1).
  if (N == 4) {
    Curve = TVector4(Time(0), Value(1, 0), Time(2), Value(3, 0));
    return;
  }
  // Here each component has its own group of four numbers, but the result has room for one curve,
  // so the groups are merged.
  if (ComponentsCount >= 2 && ComponentsCount <= 4 && N == size_t(4 * ComponentsCount)) {
    TVector4 C(Time(0), Value(1, 0), Time(2), Value(3, 0));
    for (int K = 1; K < ComponentsCount; ++K) {
      const size_t I = size_t(4 * K);
      const float X1 = Time(I), Y1 = Value(I + 1, K), X2 = Time(I + 2), Y2 = Value(I + 3, K);
      // Averaging the values makes sense only when the control points lie at the same times, so
      // this is checked before each group is added.
      if (!SpineSameValue(X1, C.X) || !SpineSameValue(X2, C.Z)) {
        LogWarningFormat("Spine", "Curve interpolation of \"%s\" has different keys for %d components", Context,
                         ComponentsCount);
        // The groups disagree on their times: the first component's curve alone.
        Curve = TVector4(Time(0), Value(1, 0), Time(2), Value(3, 0));
        return;
      }
      C.Y += Y1;
      C.W += Y2;
    }
    // Only the values were summed; the times are those of the first group. Two components with
    // first values 0.2 and 0.4 give 0.3.
    C.Y /= static_cast<float>(ComponentsCount);
    C.W /= static_cast<float>(ComponentsCount);
    Curve = C;
    return;
  }
  LogWarningFormat("Spine", "Curve interpolation of \"%s\" is an array with %d elements (expected 4 or %d)", Context,
                   static_cast<int32_t>(N), 4 * ComponentsCount);
}

void ReadCurveSimple(TVector4& Curve, const TSpineJson& Key, bool Absolute, float Time0, float Time1) {
  Curve = TVector4(0, 0, 1, 1);
  const TSpineJson* A = SpineArray(Key, "curve");
  if (!A) return;
  // Stricter than ReadCurve: a short array throws instead of leaving a straight line, while
  // elements after the fourth are ignored.
  if (A->size() < 4) throw EInvalidCast(Format("Curve array has %d elements, 4 expected", int32_t(A->size())));
  const auto Time = [&](size_t I) {
    const float T = SpineToFloat((*A)[I]);
    return Absolute ? ToUnitRange(T, Time0, Time1) : T;
  };
  // Only the times are mapped to 0..1; the values are taken as written, even for an absolute
  // curve.
  Curve = TVector4(Time(0), SpineToFloat((*A)[1]), Time(2), SpineToFloat((*A)[3]));
}

bool SpineKeyStepped(const TSpineJson& Key) {
  const TSpineJson* C = SpineMember(Key, "curve");
  return C && C->is_string() && C->get_ref<const std::string&>() == "stepped";
}

void SpineHoldSteppedKeys(TSingleList& Time, const std::vector<bool>& Stepped, TVector4List& Curves,
                          const std::function<void(int64_t)>& InsertHeld) {
  // The value changes within this moment (seconds) before the next key: short against a frame,
  // long enough to stay a separate key time in single precision.
  constexpr float HoldMoment = 0.001f;
  // Decided before anything is inserted, because the insertions below change both counts.
  const bool CurvePerKey = Curves.Count() == Time.Count();
  // Going from the back keeps the indexes still to be visited unshifted by insertions. The last
  // key has no next key to hold for, so the start is two below the count; with fewer than two keys
  // the loop does not run.
  for (int64_t I = std::min(Time.Count(), static_cast<int64_t>(Stepped.size())) - 2; I >= 0; --I) {
    if (!Stepped[size_t(I)]) continue;
    const float Current = Time[I], Next = Time[I + 1];
    // Keys at 0 and 1 get a held key at 0.999. Keys closer than twice the moment get it halfway,
    // so it still falls between them.
    const float Hold = Next - std::min(HoldMoment, (Next - Current) / 2);
    if (!(Hold > Current && Hold < Next)) continue;  // keys at one time (or decreasing ones) jump anyway
    Time.Insert(I + 1, Hold);
    InsertHeld(I);
    if (CurvePerKey) {
      // The old segment is now two, the flat hold and the short jump, and both get a straight
      // curve so that the lists stay parallel.
      Curves[I] = TVector4(0, 0, 1, 1);
      Curves.Insert(I + 1, TVector4(0, 0, 1, 1));
    }
  }
}

void ReadVector2List(const TSpineJson& Json, const std::string& Name, TVector2List& List, bool IgnoreOddCount) {
  const TSpineJson* A = SpineArray(Json, Name);
  if (!A) return;
  // Pairs are added to what the list already holds; the capacity is only an estimate, as elements
  // may be skipped.
  List.SetCapacity(List.Count() + static_cast<int64_t>(A->size() / 2));
  bool HaveFirst = false;
  float First = 0;
  for (const TSpineJson& E : *A) {
    // An element that is not a number is dropped without taking a place: [1, "a", 2, 3, 4] gives
    // (1, 2) and (3, 4).
    if (!E.is_number()) continue;
    const float V = E.get<float>();
    if (HaveFirst)
      List.Add(TVector2(First, V));
    else
      First = V;
    HaveFirst = !HaveFirst;
  }
  // A number left without a partner is not added; callers for whom an odd count is normal can
  // silence the warning.
  if (HaveFirst && !IgnoreOddCount)
    LogWarning("Spine", "Vector2 list (like uvs or vertices) ends in the middle of the vector.");
}

void ReadIntegerList(const TSpineJson& Json, const std::string& Name, TInt32List& List) {
  const TSpineJson* A = SpineArray(Json, Name);
  if (!A) return;
  List.SetCapacity(List.Count() + static_cast<int64_t>(A->size()));
  // Unlike in ReadVector2List nothing is skipped: an element that cannot be converted throws, so
  // positions in the list match those in the JSON array.
  for (const TSpineJson& E : *A) List.Add(SpineToInteger(E));
}

void ReadSingleList(const TSpineJson& Json, const std::string& Name, TSingleList& List) {
  const TSpineJson* A = SpineArray(Json, Name);
  if (!A) return;
  List.SetCapacity(List.Count() + static_cast<int64_t>(A->size()));
  for (const TSpineJson& E : *A) List.Add(SpineToFloat(E));
}

// The skeleton document -------------------------------------------------------------------------

TSkeleton::~TSkeleton() {
  // These two point to skins owned by Skins, so they are cleared before their target goes; Root is
  // likewise cleared before Bones.
  DefaultSkin = nullptr;
  CurrentSkin = nullptr;
  Skins.reset();
  Slots.reset();
  Root = nullptr;
  Bones.reset();
  Animations.reset();
}

void ParseSpineVersion(const std::string& Version, int32_t& Major, int32_t& Minor, int32_t& Patch) {
  Major = Minor = Patch = 0;
  // Token positions count from 1. "4.1.23" gives 4, 1, 23 and "3.8" gives 3, 8, 0. Reading stops
  // at the first part that is not a number, which becomes 0 like those after it.
  int64_t Pos = 1;
  int32_t* Parts[3] = {&Major, &Minor, &Patch};
  for (int32_t* Part : Parts) {
    const std::string Token = TakeNextToken(Version, Pos, TSetOfChars{'.'});
    if (Token.empty() || !TryStrToInt(Token, *Part)) {
      *Part = 0;
      return;
    }
  }
}

void TSkeleton::Parse(const std::string& BaseUrl, const TSpineJson& Json, const std::string& SkinName) {
  if (!Json.is_object()) throw ESpineReadError("Spine JSON skeleton: Expected JSONObject at root");
  const TSpineJson* Document = &Json;
  const TSpineJson* SkeletonInfo = SpineObject(Json, "skeleton");
  if (SkeletonInfo) ParseSpineVersion(SpineString(*SkeletonInfo, "spine", "0.0.0"), VersionMajor, VersionMinor, VersionPatch);
  Spine4Format = VersionMajor >= 4;
  // Dragon Bones is recognised by an "armature" array in a document without a "skeleton" object;
  // only the first armature is read.
  const TSpineJson* Armatures = SkeletonInfo ? nullptr : SpineArray(Json, "armature");
  DragonBonesFormat = Armatures != nullptr;
  if (DragonBonesFormat) {
    if (Armatures->empty()) throw ESpineReadError("Dragon Bones JSON skeleton: no armatures");
    Document = &(*Armatures)[0];
    if (!Document->is_object())
      throw EInvalidCast(Format("Dragon Bones armature is a JSON %s, not an object", std::string(Document->type_name())));
  }
  // The order matters: slots and skins are parsed against the bones, and the animations further
  // down need bones, slots and the chosen skin.
  Bones->Parse(*Document, Root, DragonBonesFormat);
  Slots->Parse(*Document, *Bones, DragonBonesFormat);
  Skins->Parse(*Document, DefaultSkin, *Bones, DragonBonesFormat);

  // An unknown or unnamed skin falls back to the default one. Without either, parsing ends before
  // the animations, and BuildNodes then adds nothing.
  CurrentSkin = SkinName.empty() ? nullptr : Skins->Find(SkinName, true);
  if (!CurrentSkin) CurrentSkin = DefaultSkin;
  if (!CurrentSkin) return;
  if (Skins->Count() != 1) {
    std::string Text = Format("%s available skins: %d", BaseUrl, Skins->Count()) + "\r\n";
    for (int32_t I = 0; I < Skins->Count(); ++I)
      Text += Format("  Available skin %d: %s", I, Skins->Items[size_t(I)]->Name) + "\r\n";
    Text += Format("Using skin: %s", CurrentSkin->Name);
    LogWriteMultiline("Spine", Text);
  }
  Animations->Parse(*Document, *Bones, *Slots, *CurrentSkin, Spine4Format);
}

void TSkeleton::BuildNodes(const std::string& BaseUrl, TTextureLoader& TextureLoader, TX3DRootNode* Result) {
  if (!DefaultSkin) return;
  auto* Navigation = SpineNewNode<TNavigationInfoNode>(std::string(), BaseUrl);
  Result->FdChildren->Add(Navigation);
  Navigation->FdBlendingSort->SetValue("2D");
  Bones->BuildNodes(BaseUrl);
  Skins->BuildNodes(BaseUrl, TextureLoader);
  // The slots come after the skins because they are given the attachments of the current skin and
  // of the default one, whose nodes must exist by then.
  Slots->BuildNodes(BaseUrl, CurrentSkin ? &CurrentSkin->Attachments : nullptr, &DefaultSkin->Attachments);
  // The graph is linked from the leaves up: no node gets children while it has ancestors.
  Bones->LinkNodes();
  // Marks the root bone's node as having a parent, which the next line gives it.
  Root->NodeUsedAsChild = true;
  Result->FdChildren->Add(Root->Node);
  Animations->BuildNodes(BaseUrl, Result);
}

// The load entry --------------------------------------------------------------------------------

bool FindAtlasUrl(const std::string& FirstCandidate, const std::string& BaseUrl, std::string& FoundUrl) {
  std::vector<std::string> Candidates{FirstCandidate};
  const std::string Stem = UrlWithoutExtension(BaseUrl);
  // Candidates are tried in order. For "hero-pro.json" without an atlas name these are
  // "hero-pro.atlas", "hero-pro_tex.atlas" and "hero.atlas".
  Candidates.push_back(Stem + "_tex.atlas");
  for (const char* Suffix : {"-pro", "-ess"})
    if (HasSuffix(Suffix, Stem, true)) Candidates.push_back(Stem.substr(0, Stem.size() - 4) + ".atlas");
  for (const std::string& C : Candidates)
    if (UrlIsExistingFile(C)) {
      // FoundUrl is written only on success.
      FoundUrl = C;
      return true;
    }
  return false;
}

std::unique_ptr<TTextureLoader> CreateTextureLoader(const std::string& BaseUrl, const std::string& AtlasName) {
  // The anchor carries settings and is no part of the file name, so it goes before the extension
  // is changed. An atlas named in the anchor is looked up in the model's own directory.
  const std::string Base = UrlWithoutAnchor(BaseUrl);
  const std::string First =
      AtlasName.empty() ? ChangeUrlExtension(Base, ".atlas") : UrlDirectory(Base) + AtlasName + ".atlas";
  std::string Found;
  if (FindAtlasUrl(First, Base, Found)) {
    auto Atlas = std::make_unique<TAtlas>();
    Atlas->Parse(Found);
    Atlas->BuildNodes(BaseUrl);
    return Atlas;
  }
  LogWrite("Spine", Format("Atlas not found under URL \"%s\" (and some alternative URLs we tried), will load images "
                           "without atlas, using \"images/xxx.png\" filenames",
                           First));
  return std::make_unique<TSimpleTextureLoader>(BaseUrl);
}

TX3DRootNode* LoadSpine(TStream& Stream, const std::string& BaseUrl) {
  std::string SkinName, AtlasName;
  ParseSpineUrlAnchor(BaseUrl, SkinName, AtlasName);
  // Declared before the root and the skeleton, so it is destroyed after them: the texture nodes it
  // holds outlive the building of the graph, also when an exception is thrown.
  const std::unique_ptr<TTextureLoader> TextureLoader = CreateTextureLoader(BaseUrl, AtlasName);

  const std::string Text = ReadStreamToString(Stream);
  // The depth is measured on the raw text, so a document nested too deeply is refused before a
  // tree is built from it.
  if (JsonNestingDepth(Text, SpineMaxJsonDepth) > SpineMaxJsonDepth)
    throw ESpineReadError(Format("Spine JSON nests arrays and objects deeper than %d levels", SpineMaxJsonDepth));
  TSpineJson Json;
  // The JSON parser throws on blank text, so such a file is told apart here and loads as a root
  // without a skeleton.
  const bool Empty = TrimView(Text).empty();
  if (!Empty) {
    try {
      // The last two arguments make errors throw and let the parser skip comments in the JSON.
      Json = TSpineJson::parse(Text, nullptr, true, true);
    } catch (const nlohmann::json::exception& E) {
      throw EJsonParserError(Format("Invalid JSON: %s", E.what()));
    }
  }

  // The unique_ptr frees the root if anything below throws; release hands it to the caller.
  std::unique_ptr<TX3DRootNode> Result(NewLoadedModelRoot(BaseUrl));
  if (Empty) return Result.release();
  // The skeleton lets go of the nodes it holds when it is freed: those in the graph stay there.
  TSkeleton Skeleton;
  try {
    Skeleton.Parse(BaseUrl, Json, SkinName);
    Skeleton.BuildNodes(BaseUrl, *TextureLoader, Result.get());
    // Without a default skin Parse stopped before the animations, so there is nothing to export.
    if (Skeleton.DefaultSkin) Skeleton.Animations->ExportAnimations(Result.get());
  } catch (ESpineReadError& E) {
    // Adds the file to the message and rethrows the same exception object, so its type is kept.
    E.SetMessage(E.Message() + " (inside " + UrlForDisplay(BaseUrl) + ")");
    throw;
  } catch (const nlohmann::json::exception& E) {
    // Turns the JSON library's own exceptions into the type used for bad conversions, so callers
    // need not know the library.
    throw EInvalidCast(E.what());
  }
  return Result.release();
}

void RegisterSpineModelFormat() {
  RegisterLoaderModelFormat(6, {"application/json"}, "Spine animation (*.json)", {".json"}, &LoadSpine, false);
}

}  // namespace tavrel
