// The Tiled map model: the cell geometry and the TMX / TSX reader.
#include "loaders/2d/TavrelTiledMap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelSets.h"
#include "base/TavrelStreams.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalDataUri.h"
#include "files/TavrelInternalZLib.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"

namespace tavrel {

using TMap = TTavrelTiledMapData;

namespace {

// The most GIDs the data of an embedded image may inflate to (layers are limited by the map).
constexpr uint64_t TiledImageDataMaxGids = uint64_t{1} << 24;
// The most GIDs compressed layer data may inflate to, whatever size the map claims (a map of
// 8192 x 8192 cells).
constexpr uint64_t TiledLayerDataMaxGids = uint64_t{1} << 26;
// The most tiles one tileset may hold (its tile list has one entry per tile).
constexpr uint32_t TiledMaxTilesetTiles = uint32_t{1} << 20;

// Lower-case ASCII name of an element.
std::string TiledElementName(TDOMElement Element) { return LowerCase(Element.name()); }

// An unsigned decimal as the files write it: a 64-bit value of which the low 32 bits count.
uint32_t TiledUnsigned(std::string_view S) {
  // Parsed as 64 bits because flip flags in the high bits push a GID beyond a signed 32-bit
  // number. For example, 2147483649 is tile 1 with the top bit set. The cast keeps the low 32
  // bits, so -1 becomes 4294967295.
  int64_t V = 0;
  const char* End = S.data() + S.size();
  const auto R = std::from_chars(S.data(), End, V);
  if (R.ec == std::errc() && R.ptr == End) return static_cast<uint32_t>(V);
  // Text that from_chars does not consume whole, such as a number with a leading plus sign, goes
  // to StrToInt64, which decides about it.
  return static_cast<uint32_t>(StrToInt64(S));
}

float TiledFloat(std::string_view S) { return static_cast<float>(StrToFloatWithDot(S)); }

// "#RRGGBB" or "RRGGBB"; Tiled writes "#AARRGGBB" for a colour that is not opaque, whose alpha
// goes to Alpha when asked for (the colour itself is the last six digits).
TTavrelColorRGB TiledColor(std::string Value, float* Alpha = nullptr) {
  if (!Value.empty() && Value[0] == '#') Value.erase(0, 1);
  if (Alpha) *Alpha = 1;
  // For "#80FF0000" the first pair gives an alpha of 128 / 255, about 0.5, and FF0000 remains as
  // the colour. The digit test comes first so that std::stoi is not handed letters it cannot
  // parse. Eight other characters fall through to the length check and raise EConvertError.
  if (Value.size() == 8 && std::all_of(Value.begin(), Value.end(), [](char C) { return std::isxdigit(
                                                                          static_cast<unsigned char>(C)); })) {
    if (Alpha) *Alpha = static_cast<float>(std::stoi(Value.substr(0, 2), nullptr, 16)) / 255;
    Value.erase(0, 2);
  }
  if (Value.size() != 6) throw EConvertError(Format("Invalid color hex string: \"%s\"", Value));
  return HexToColorRGB(Value);
}

// Unsigned division that raises EDivByZero for a zero divisor.
uint32_t TiledDiv(uint32_t A, uint32_t B) {
  if (B == 0) throw EDivByZero("Division by zero");
  return A / B;
}

// Appends the little-endian 32-bit groups of Bytes (a final short group is ignored).
void AppendGids(std::vector<uint32_t>& Data, const uint8_t* Bytes, size_t Count) {
  const size_t N = Count / 4;
  const size_t Start = Data.size();
  Data.resize(Start + N);
  for (size_t I = 0; I < N; ++I) {
    const uint8_t* P = Bytes + I * 4;
    // Built byte by byte, so the result does not depend on the byte order of the machine. The
    // bytes 1, 0, 0, 128 give 0x80000001. Each byte is widened to unsigned before the shift, as
    // shifting a promoted int by 24 could reach the sign bit.
    Data[Start + I] = uint32_t{P[0]} | (uint32_t{P[1]} << 8) | (uint32_t{P[2]} << 16) | (uint32_t{P[3]} << 24);
  }
}

// Inflates a zlib stream (with its header) into at most MaxBytes bytes. An error of the data
// ends the output where it stands, with a warning.
std::vector<uint8_t> TiledInflate(const TZLibApi& Z, const std::vector<uint8_t>& In, uint64_t MaxBytes) {
  std::vector<uint8_t> Out;
  z_stream S;
  // Zeroed allocator fields make zlib use its own default allocation functions.
  std::memset(&S, 0, sizeof(S));
  // inflateInit2 is a macro of the zlib header, so the function behind it is called through the
  // table, with the version and structure size that the macro would add. The 15 selects the
  // largest window and expects a zlib header.
  if (Z.inflateInit2_(&S, 15, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) {
    LogWarning("Tiled", "Cannot initialize zlib decompression of Tiled layer data");
    return Out;
  }
  S.next_in = const_cast<Bytef*>(In.data());
  S.avail_in = static_cast<uInt>(In.size());
  uint8_t Buffer[16384];
  // The limit is on the output, so a small stream that expands enormously stops at MaxBytes.
  // Output cut off this way is returned without a warning.
  while (Out.size() < MaxBytes) {
    S.next_out = Buffer;
    const uint64_t Room = MaxBytes - Out.size();
    // The last round offers just the room that is left, so Out cannot grow past MaxBytes.
    S.avail_out = static_cast<uInt>(Room < sizeof(Buffer) ? Room : sizeof(Buffer));
    const uInt Before = S.avail_out;
    const int R = Z.inflate(&S, Z_NO_FLUSH);
    // The bytes written in this round are kept before the result code is examined, so output that
    // precedes an error is not lost.
    Out.insert(Out.end(), Buffer, Buffer + (Before - S.avail_out));
    if (R == Z_STREAM_END) break;
    if (R != Z_OK) {
      // Z_BUF_ERROR with no input left means that the stream ended early. That ends the loop
      // quietly, and the other errors are logged.
      if (R != Z_BUF_ERROR || S.avail_in == 0)
        LogWarning("Tiled", Format("Invalid zlib-compressed Tiled layer data (%s)", S.msg ? S.msg : Z.zError(R)));
      break;
    }
  }
  Z.inflateEnd(&S);
  return Out;
}

}  // namespace

// Properties ------------------------------------------------------------------------------------

void TMap::TPropertyList::Load(TDOMElement Element) {
  // Appends to Items, so a second properties element adds to the first and duplicate names are
  // kept side by side.
  TXMLElementFilteringIterator I(Element, "property");
  while (I.Advance()) {
    auto P = std::make_unique<TProperty>();
    P->Name = XmlAttributeDef(I.Current(), "name", std::string());
    P->Value = XmlAttributeDef(I.Current(), "value", std::string());
    P->Type = XmlAttributeDef(I.Current(), "type", std::string());
    Items.push_back(std::move(P));
  }
}

// Data ------------------------------------------------------------------------------------------

void TMap::TData::ReadBase64(const std::string& Text) {
  std::vector<uint8_t> Bytes;
  {
    TBase64DecodingStream Decoder(
        std::make_unique<TReadOnlyMemoryStream>(Text.data(), static_cast<int64_t>(Text.size())));
    // Four base64 characters carry three bytes, and the extra 3 covers a final incomplete group.
    Bytes.reserve(Text.size() / 4 * 3 + 3);
    uint8_t Chunk[64];
    for (;;) {
      const int64_t N = Decoder.Read(Chunk, sizeof(Chunk));
      Bytes.insert(Bytes.end(), Chunk, Chunk + (N > 0 ? N : 0));
      // A short read is taken as the end of the text. The negative result of a failed read adds
      // nothing and also ends the loop.
      if (N < static_cast<int64_t>(sizeof(Chunk))) break;
    }
  }
  switch (Compression) {
    case ctNone:
      AppendGids(Data, Bytes.data(), Bytes.size());
      break;
    case ctZLib: {
      const TZLibApi* Z = ZLib();
      if (!Z) {
        LogWarning("Tiled", "Cannot read zlib-compressed Tiled layer data: the zlib library is not available");
        return;
      }
      // MaxGids counts 32-bit entries, hence the factor 4. The owner of the data has to set it
      // before Load, as TLayer and TImage do when they create the object.
      const std::vector<uint8_t> Out = TiledInflate(*Z, Bytes, MaxGids * 4);
      AppendGids(Data, Out.data(), Out.size());
      break;
    }
    case ctGZip:
      LogWarning("TData.Load", "TODO: Gzip format not implemented");
      break;
  }
}

// Encoding and Compression are reset on each call, but the GIDs are appended to Data, so several
// data elements of one owner form a single list. Compression matters for base64 alone; the other
// two encodings ignore it.
void TMap::TData::Load(TDOMElement Element, const std::string& /*BaseUrl*/) {
  Encoding = etNone;
  Compression = ctNone;
  bool UnknownCompression = false;
  std::string S;
  if (XmlTryAttribute(Element, "encoding", S)) {
    if (S == "base64")
      Encoding = etBase64;
    else if (S == "csv")
      Encoding = etCSV;
    else
      LogWarningNoCategory(Format("Invalid Tiled encoding \"%s\"", S));
  }
  if (XmlTryAttribute(Element, "compression", S)) {
    if (S == "gzip")
      Compression = ctGZip;
    else if (S == "zlib")
      Compression = ctZLib;
    else {
      LogWarningNoCategory(Format("Invalid Tiled compression \"%s\"", S));
      UnknownCompression = true;
    }
  }
  switch (Encoding) {
    case etNone: {
      TXMLElementIterator I(Element);
      // A tile element without a gid still adds a 0, the empty cell. Leaving it out would shift
      // all later cells, because a cell is found by its place in the list.
      while (I.Advance())
        if (std::strcmp(I.Current().name(), "tile") == 0) Data.push_back(XmlAttributeCardinalDef(I.Current(), "gid", 0));
      break;
    }
    case etCSV: {
      const std::string Text = XmlElementTextData(Element);
      const char* P = Text.data();
      const char* const End = P + Text.size();
      // A value takes at least one digit and usually a separator, so half the text length is a
      // generous estimate that avoids repeated growth.
      Data.reserve(Data.size() + Text.size() / 2);
      while (P < End) {
        while (P < End && (*P == ',' || *P == ' ' || *P == '\n' || *P == '\r' || *P == '\t')) ++P;
        const char* Start = P;
        while (P < End && !(*P == ',' || *P == ' ' || *P == '\n' || *P == '\r' || *P == '\t')) ++P;
        // Runs of separators are skipped as one, so "1,,2" gives two values and no empty cell
        // between them. Line breaks and a trailing comma add nothing.
        if (P > Start) Data.push_back(TiledUnsigned(std::string_view(Start, static_cast<size_t>(P - Start))));
      }
      break;
    }
    case etBase64: {
      const std::string Text = XmlElementTextData(Element);
      // Data of an unknown compression cannot be read as GIDs.
      if (!UnknownCompression) ReadBase64(Text);
      break;
    }
  }
}

// Image -----------------------------------------------------------------------------------------

void TMap::TImage::Load(TDOMElement Element, const std::string& BaseUrl) {
  // A missing format keeps the current value, as do missing source, width and height. The trans
  // colour is set back to its default instead.
  Format = XmlAttributeDef(Element, "format", Format);
  std::string S;
  if (XmlTryAttribute(Element, "source", S)) {
    const std::string Url = ResolveRelativeUrl(BaseUrl, S);
    const size_t Slash = S.find_last_of("/\\");
    const std::string LastPart = Slash == std::string::npos ? S : S.substr(Slash + 1);
    const size_t Dot = LastPart.rfind('.');
    // Looks at the last path part alone, so a dot in a directory name is not taken for an
    // extension, and neither is the leading dot of a name like ".tiles".
    const bool HasExtension = Dot != std::string::npos && Dot != 0;
    // A source without an extension is used as it stands if that file exists, otherwise ".png" is
    // added. So "tiles" may resolve to "tiles.png".
    Source = HasExtension || UrlIsExistingFile(Url) ? Url : Url + ".png";
  }
  // Without the attribute the transparent colour is magenta.
  Trans = XmlTryAttribute(Element, "trans", S) ? TiledColor(S) : TTavrelColorRGB(1, 0, 1);
  if (XmlTryAttribute(Element, "width", S)) Width = static_cast<uint32_t>(StrToInt(S));
  if (XmlTryAttribute(Element, "height", S)) Height = static_cast<uint32_t>(StrToInt(S));
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    if (TiledElementName(I.Current()) != "data") continue;
    if (!Data) {
      Data = std::make_unique<TData>();
      Data->MaxGids = TiledImageDataMaxGids;
    }
    Data->Load(I.Current(), BaseUrl);
  }
}

void TMap::TImage::DetermineSize() {
  // One stated dimension is enough to skip the loading, as is an image without a source, for
  // example one with embedded data.
  if (Width != 0 || Height != 0 || Source.empty()) return;
  LogWriteNoCategory("Determining image size by loading it. It is more efficient to store image size in TMX file.");
  const std::unique_ptr<TTavrelImage> Image = LoadImage(Source);
  Width = Image->Width();
  Height = Image->Height();
}

// Tile ------------------------------------------------------------------------------------------

TMap::TTile::TTile()
    : Properties(std::make_unique<TPropertyList>()),
      Image(std::make_unique<TImage>()),
      Animation(std::make_unique<TAnimation>()) {}

TMap::TTile::~TTile() = default;

void TMap::TTile::Load(TDOMElement Element, const std::string& BaseUrl) {
  std::string S;
  if (XmlTryAttribute(Element, "id", S)) Id = StrToInt(S);
  Type = XmlAttributeDef(Element, "type", std::string());
  if (XmlTryAttribute(Element, "terrain", S)) {
    // The position is carried from one call to the next, so each terrain entry takes the next
    // comma-separated token.
    int64_t Pos = 1;
    for (int32_t& T : Terrain) T = StrToInt(TakeNextToken(S, Pos, TSetOfChars{','}));
  }
  if (XmlTryAttribute(Element, "probability", S)) Probability = TiledFloat(S);
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    const std::string Name = TiledElementName(I.Current());
    if (Name == "properties") {
      Properties->Load(I.Current());
    } else if (Name == "image") {
      Image->Load(I.Current(), BaseUrl);
    } else if (Name == "animation") {
      TXMLElementFilteringIterator F(I.Current(), "frame");
      while (F.Advance()) {
        auto Frame = std::make_unique<TFrame>();
        if (XmlTryAttribute(F.Current(), "tileid", S)) Frame->TileId = StrToInt(S);
        if (XmlTryAttribute(F.Current(), "duration", S)) Frame->Duration = StrToInt(S);
        // Frames keep document order, and repeated tile ids stay separate entries.
        Animation->Items.push_back(std::move(Frame));
      }
    } else if (Name == "objectgroup") {
      // Created on demand, so a tile without an objectgroup element keeps a null ObjectGroup. A
      // further group element loads into the same object and adds its objects.
      if (!ObjectGroup) ObjectGroup = std::make_unique<TObjectGroupLayer>();
      ObjectGroup->Load(I.Current(), BaseUrl);
    }
  }
}

// Tileset ---------------------------------------------------------------------------------------

TMap::TTileset::TTileset() : Properties(std::make_unique<TPropertyList>()), Image(std::make_unique<TImage>()) {}

TMap::TTileset::~TTileset() = default;

// Reads a tileset in place or follows its source attribute to an external file, calling itself on
// that file's root. For an external tileset, no attribute of the referring element counts except
// firstgid and source.
void TMap::TTileset::Load(TDOMElement Element, const std::string& BaseUrl, int32_t Depth) {
  TileOffset = TVector2Integer{};
  Spacing = 0;
  Margin = 0;
  std::string S;
  // Read before the source is followed, because the numbering belongs to the map. The value
  // survives the nested call unless the external root states a firstgid itself.
  if (XmlTryAttribute(Element, "firstgid", S)) FirstGid = TiledUnsigned(S);
  if (XmlTryAttribute(Element, "source", S)) {
    // Each external file may name another one; a chain (or a loop) ends here.
    CheckCondition(Depth < MaxTiledTilesetNesting,
                   Format("Tileset files nested too deeply (more than %d levels) at \"%s\"", MaxTiledTilesetNesting,
                          UrlForDisplay(ResolveRelativeUrl(BaseUrl, S))));
    SourceUrl = ResolveRelativeUrl(BaseUrl, S);
    const std::unique_ptr<TXMLDocument> Doc = LoadXmlFromUrl(SourceUrl);
    const TDOMElement Root = Doc->document_element();
    CheckCondition(TiledElementName(Root) == "tileset", "Root element of TSX file must be <tileset>");
    // BaseUrl is passed by reference, and the nested call may assign SourceUrl again. The copy
    // keeps the base of that call unchanged while it runs. It also makes images in the external
    // file resolve against that file instead of the map.
    const std::string TsxUrl = SourceUrl;
    Load(Root, TsxUrl, Depth + 1);
    return;
  }
  Name = XmlAttributeDef(Element, "name", std::string());
  const auto Integer = [&](const char* AttrName, uint32_t& Field) {
    std::string V;
    if (XmlTryAttribute(Element, AttrName, V)) Field = static_cast<uint32_t>(StrToInt(V));
  };
  Integer("tilewidth", TileWidth);
  Integer("tileheight", TileHeight);
  Integer("spacing", Spacing);
  Integer("margin", Margin);
  TileCount = 0;
  Columns = 0;
  Integer("tilecount", TileCount);
  Integer("columns", Columns);

  // The tiles are held back until the tile count is final, since it may depend on an image element
  // that comes later.
  std::vector<std::unique_ptr<TTile>> ReadTiles;
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    const std::string Child = TiledElementName(I.Current());
    if (Child == "tileoffset") {
      TileOffset.X = XmlAttributeIntegerDef(I.Current(), "x", 0);
      TileOffset.Y = XmlAttributeIntegerDef(I.Current(), "y", 0);
    } else if (Child == "properties") {
      Properties->Load(I.Current());
    } else if (Child == "image") {
      Image->Load(I.Current(), BaseUrl);
    } else if (Child == "tile") {
      auto Tile = std::make_unique<TTile>();
      Tile->Load(I.Current(), BaseUrl);
      ReadTiles.push_back(std::move(Tile));
    }
  }
  // Has to come before the divisions below, which need the image size when the file omits the
  // columns or the tile count.
  Image->DetermineSize();
  if (Columns == 0) Columns = TiledDiv(Image->Width, TileWidth);
  // An image of 256 x 128 with tiles of 32 x 32 gives 8 columns and 4 rows, so 32 tiles. A tile
  // size of zero raises EDivByZero, but just when a count has to be derived.
  if (TileCount == 0) TileCount = static_cast<uint32_t>(uint64_t{TiledDiv(Image->Height, TileHeight)} * Columns);
  // Tested before the slots are allocated, so a huge count in the file cannot request the memory
  // first.
  CheckCondition(TileCount <= TiledMaxTilesetTiles,
                 Format("Tileset \"%s\" has too many tiles (%u), at most %u are supported", Name, TileCount,
                        TiledMaxTilesetTiles));

  std::vector<std::unique_ptr<TTile>> Slots(TileCount);
  for (auto& Tile : ReadTiles) {
    // The sign is tested first, because a negative id cast to unsigned would turn into a large
    // number and be compared as such.
    if (Tile->Id < 0 || static_cast<uint32_t>(Tile->Id) >= TileCount) {
      LogWarningNoCategory(Format("Tile id %d is outside of allowed range 0..%d", Tile->Id,
                                  static_cast<int64_t>(TileCount) - 1));
      continue;
    }
    auto& Slot = Slots[static_cast<size_t>(Tile->Id)];
    CheckCondition(!Slot, "Multiple tiles have the same id");
    Slot = std::move(Tile);
  }
  // Files list just the tiles that have extra data. Filling the gaps makes Tiles[N] the tile with
  // id N, with no null entries. With a count of 4 and tiles 0 and 2 in the file, 1 and 3 are
  // created here.
  for (size_t Id = 0; Id < Slots.size(); ++Id)
    if (!Slots[Id]) {
      Slots[Id] = std::make_unique<TTile>();
      Slots[Id]->Id = static_cast<int32_t>(Id);
    }
  // Assigned as the last step, so an error during the reading leaves the previous list in place.
  Tiles = std::move(Slots);
}

// Layers ----------------------------------------------------------------------------------------

TMap::TLayer::TLayer() : Properties(std::make_unique<TPropertyList>()) {}

TMap::TLayer::~TLayer() = default;

// Reads what the layer kinds have in common. The derived readers call it first and then walk the
// children again for their own elements, which this loop passes over.
void TMap::TLayer::Load(TDOMElement Element, const std::string& BaseUrl) {
  Opacity = 1;
  Visible = true;
  Offset = TVector2(0, 0);
  Locked = false;
  std::string S;
  Color = XmlTryAttribute(Element, "color", S) ? TiledColor(S) : TTavrelColorRGB(0, 0, 0);
  if (XmlTryAttribute(Element, "id", S)) Id = StrToInt(S);
  Name = XmlAttributeDef(Element, "name", std::string());
  Class = XmlAttributeDef(Element, "class", std::string());
  if (XmlTryAttribute(Element, "opacity", S)) Opacity = TiledFloat(S);
  // Just the exact text "0" hides a layer, and a missing attribute means visible. Locked works the
  // other way round and needs an exact "1".
  if (XmlAttributeDef(Element, "visible", "1") == "0") Visible = false;
  if (XmlAttributeDef(Element, "locked", std::string()) == "1") Locked = true;
  Offset = TVector2(XmlAttributeSingleDef(Element, "offsetx", 0), XmlAttributeSingleDef(Element, "offsety", 0));
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    const std::string Name = TiledElementName(I.Current());
    if (Name == "properties") {
      Properties->Load(I.Current());
    } else if (Name == "data") {
      if (!Data) {
        Data = std::make_unique<TData>();
        // Must be set before Load, where it bounds the inflated size. LoadMap derives the value
        // from the cell count of the map.
        Data->MaxGids = MaxDataGids;
      }
      Data->Load(I.Current(), BaseUrl);
    }
  }
}

void TMap::TObjectGroupLayer::Load(TDOMElement Element, const std::string& BaseUrl) {
  TLayer::Load(Element, BaseUrl);
  // Top-down is the order for a missing attribute and also for an unknown value, which gives no
  // warning.
  DrawOrder = odTopDown;
  if (XmlAttributeDef(Element, "draworder", std::string()) == "index") DrawOrder = odIndex;
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    if (TiledElementName(I.Current()) != "object") continue;
    auto Object = std::make_unique<TTiledObject>();
    Object->Load(I.Current(), BaseUrl);
    Objects.push_back(std::move(Object));
  }
}

void TMap::TImageLayer::Load(TDOMElement Element, const std::string& BaseUrl) {
  TLayer::Load(Element, BaseUrl);
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    if (TiledElementName(I.Current()) != "image") continue;
    // Several image elements load into one object, so attributes of a later one replace those of
    // an earlier one.
    if (!Image) Image = std::make_unique<TImage>();
    Image->Load(I.Current(), BaseUrl);
  }
}

// Objects ---------------------------------------------------------------------------------------

TMap::TTiledObject::TTiledObject() : Properties(std::make_unique<TPropertyList>()) {}

TMap::TTiledObject::~TTiledObject() = default;

void TMap::TTiledObject::ReadPoints(TDOMElement Element) {
  // The points are added to an existing list, so a second polygon or polyline element of the same
  // object extends it.
  if (!Points) Points = std::make_unique<TVector2List>();
  const std::string Text = XmlAttributeDef(Element, "points", std::string());
  int64_t Pos = 1;
  for (;;) {
    const std::string Token = TakeNextToken(Text, Pos, TSetOfChars{' '});
    // An empty token marks the end of the text. An empty or missing points attribute therefore
    // leaves an empty list, not a null one.
    if (Token.empty()) break;
    const size_t Comma = Token.find(',');
    const std::string XText = Token.substr(0, Comma);
    const std::string YText = Comma == std::string::npos ? std::string() : Token.substr(Comma + 1);
    // The text after the first comma must not hold another, so "1,2" is a point and "1,2,3" raises
    // an exception.
    if (YText.find(',') != std::string::npos) throw Exception(Format("Unexpected vector format in Tiled map: %s", Token));
    Points->Add(TVector2(TiledFloat(XText), TiledFloat(YText)));
  }
}

void TMap::TTiledObject::Load(TDOMElement Element, const std::string& BaseUrl) {
  Width = 0;
  Height = 0;
  Rotation = 0;
  Visible = true;
  std::string S;
  if (XmlTryAttribute(Element, "id", S)) Id = StrToInt(S);
  XmlTryAttribute(Element, "name", Name);
  XmlTryAttribute(Element, "type", Type);
  if (XmlTryAttribute(Element, "x", S)) Position.X = TiledFloat(S);
  if (XmlTryAttribute(Element, "y", S)) Position.Y = TiledFloat(S);
  if (XmlTryAttribute(Element, "width", S)) Width = TiledFloat(S);
  if (XmlTryAttribute(Element, "height", S)) Height = TiledFloat(S);
  if (XmlTryAttribute(Element, "rotation", S)) Rotation = TiledFloat(S);
  // Goes through the unsigned reader because the GID of an object may carry flip flags in its high
  // bits.
  if (XmlTryAttribute(Element, "gid", S)) Gid = TiledUnsigned(S);
  if (XmlAttributeDef(Element, "visible", std::string()) == "0") Visible = false;
  // An object without a shape element is a rectangle. If there are several shape elements, the
  // last one decides.
  Primitive = topRectangle;
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    const std::string Name = TiledElementName(I.Current());
    if (Name == "properties") {
      Properties->Load(I.Current());
    } else if (Name == "point") {
      Primitive = topPoint;
    } else if (Name == "ellipse") {
      Primitive = topEllipse;
    } else if (Name == "polygon") {
      Primitive = topPolygon;
      ReadPoints(I.Current());
    } else if (Name == "polyline") {
      Primitive = topPolyline;
      ReadPoints(I.Current());
    } else if (Name == "image") {
      if (!Image) Image = std::make_unique<TImage>();
      Image->Load(I.Current(), BaseUrl);
    }
  }
}

// Map -------------------------------------------------------------------------------------------

TMap::TTavrelTiledMapData(const std::string& Url) : Properties(std::make_unique<TPropertyList>()) {
  // Set before the document is read, since tilesets and layers resolve their relative paths
  // against it.
  BaseUrl = Url;
  bool Gzipped = false;
  MimeTypeOfUrlGzipped(Url, Gzipped);
  TUrlReadOptions Options;
  // The MIME lookup reports by the URL whether the map is gzipped, and the download then unpacks
  // it. This concerns the whole file and is separate from the compression of layer data.
  if (Gzipped) Options.Include(uroGunzip);
  const std::unique_ptr<TStream> Stream = DownloadUrl(Url, Options);
  LoadFromStream(*Stream);
}

TMap::TTavrelTiledMapData(TStream& Stream, const std::string& ABaseUrl)
    : BaseUrl(ABaseUrl), Properties(std::make_unique<TPropertyList>()) {
  LoadFromStream(Stream);
}

TMap::~TTavrelTiledMapData() = default;

void TMap::LoadFromStream(TStream& Stream) {
  const std::unique_ptr<TXMLDocument> Doc = ReadXmlFromStream(Stream, Format(" (in file \"%s\")", UrlForDisplay(BaseUrl)));
  LoadMap(Doc->document_element());
}

void TMap::LoadMap(TDOMElement Element) {
  // The element name is compared in lower case, whereas attribute values such as the orientation
  // must match exactly. An unknown value gives a warning and keeps the current setting.
  CheckCondition(TiledElementName(Element) == "map", "Root element of TMX file must be <map>");
  std::string S;
  XmlTryAttribute(Element, "version", Version);
  if (XmlTryAttribute(Element, "orientation", S)) {
    if (S == "orthogonal")
      Orientation = moOrthogonal;
    else if (S == "isometric")
      Orientation = moIsometric;
    else if (S == "staggered")
      Orientation = moStaggered;
    else if (S == "hexagonal")
      Orientation = moHexagonal;
    else
      LogWarningNoCategory(Format("Invalid orientation \"%s\" in Tiled map file (TMX)", S));
  }
  const auto Integer = [&](const char* Name, uint32_t& Field) {
    std::string V;
    if (XmlTryAttribute(Element, Name, V)) Field = static_cast<uint32_t>(StrToInt(V));
  };
  Integer("width", Width);
  Integer("height", Height);
  Integer("tilewidth", TileWidth);
  Integer("tileheight", TileHeight);
  Integer("hexsidelength", HexSideLength);
  if (XmlTryAttribute(Element, "staggeraxis", S)) {
    if (S == "x")
      StaggerAxis = saX;
    else if (S == "y")
      StaggerAxis = saY;
    else
      LogWarningNoCategory(Format("Invalid staggeraxis \"%s\" in Tiled map file (TMX)", S));
  }
  if (XmlTryAttribute(Element, "staggerindex", S)) {
    if (S == "odd")
      StaggerIndex = siOdd;
    else if (S == "even")
      StaggerIndex = siEven;
    else
      LogWarningNoCategory(Format("Invalid staggerindex \"%s\" in Tiled map file (TMX)", S));
  }
  if (XmlTryAttribute(Element, "backgroundcolor", S)) {
    float Alpha = 1;
    // The alpha is asked for here because the background colour keeps it. The trans colour of an
    // image and the colour of a layer drop it.
    const TTavrelColorRGB C = TiledColor(S, &Alpha);
    BackgroundColor = TTavrelColor(C.X, C.Y, C.Z, Alpha);
  }
  if (XmlTryAttribute(Element, "renderorder", S)) {
    if (S == "right-down")
      RenderOrder = mroRightDown;
    else if (S == "right-up")
      RenderOrder = mroRightUp;
    else if (S == "left-down")
      RenderOrder = mroLeftDown;
    else if (S == "left-up")
      RenderOrder = mroLeftUp;
    else
      LogWarningNoCategory(Format("Invalid renderOrder \"%s\" in Tiled map file (TMX)", S));
  }

  // Multiplied in 64 bits, since a map of 70000 x 70000 has 4.9 billion cells and would wrap in
  // 32. Width and Height are attributes of the root, so they are known before the first layer is
  // read.
  const uint64_t CellCount = uint64_t{Width} * Height;
  TXMLElementIterator I(Element);
  while (I.Advance()) {
    const std::string Name = TiledElementName(I.Current());
    if (Name == "tileset") {
      auto Tileset = std::make_unique<TTileset>();
      Tileset->Load(I.Current(), BaseUrl);
      // Tilesets stay in document order, and GidToTileset relies on their first GIDs rising along
      // the list.
      Tilesets.push_back(std::move(Tileset));
    } else if (Name == "layer" || Name == "objectgroup" || Name == "imagelayer") {
      std::unique_ptr<TLayer> Layer;
      if (Name == "layer")
        Layer = std::make_unique<TLayer>();
      else if (Name == "objectgroup")
        Layer = std::make_unique<TObjectGroupLayer>();
      else
        Layer = std::make_unique<TImageLayer>();
      // Layer data cannot usefully hold more entries than the map has cells. The fixed ceiling
      // takes over when the map claims an enormous size.
      Layer->MaxDataGids = CellCount < TiledLayerDataMaxGids ? CellCount : TiledLayerDataMaxGids;
      Layer->Load(I.Current(), BaseUrl);
      // The three layer kinds share one list, which preserves their order in the document.
      Layers.push_back(std::move(Layer));
    } else if (Name == "properties") {
      Properties->Load(I.Current());
    }
  }
}

// Geometry --------------------------------------------------------------------------------------

TVector2 TMap::TileRenderPosition(TVector2Integer P) const {
  const double X = P.X, Y = P.Y, TW = TileWidth, TH = TileHeight;
  const auto Shifted = [&] { return ((P.Y % 2) == 0) != (StaggerIndex == siEven); };
  switch (Orientation) {
    case moIsometric:
      // With a width of 10 and tiles of 64 x 32, cell (0,0) lies at (0,144) and cell (9,0) at
      // (288,0). The Width - 1 term lifts the map so that no cell inside it gets a negative Y.
      return TVector2(static_cast<float>((X + Y) * TW * 0.5),
                      static_cast<float>((static_cast<double>(Width) - 1 + Y - X) * TH * 0.5));
    case moStaggered:
      return TVector2(static_cast<float>(X * TW + (Shifted() ? TW * 0.5 : 0)), static_cast<float>(Y * TH * 0.5));
    case moHexagonal:
      // Rows overlap by half of what the tile height exceeds the side length. A height of 32 and a
      // side of 16 give a row step of 32 - 8 = 24. A side of 0 gives the half-height step of the
      // staggered case.
      return TVector2(static_cast<float>(X * TW + (Shifted() ? TW * 0.5 : 0)),
                      static_cast<float>(Y * (TH - (TH - static_cast<double>(HexSideLength)) * 0.5)));
    default:
      return TVector2(static_cast<float>(X * TW), static_cast<float>(Y * TH));
  }
}

// Finds what to draw in a cell. False means an empty cell, a cell outside the map or one without
// data, and the output parameters are then left untouched.
bool TMap::TileRenderData(TVector2Integer P, const TLayer& Layer, TTileset*& Tileset, int32_t& Frame,
                          bool& HorizontalFlip, bool& VerticalFlip, bool& DiagonalFlip) const {
  if (!Layer.Data || P.X < 0 || P.Y < 0 || static_cast<uint32_t>(P.X) >= Width || static_cast<uint32_t>(P.Y) >= Height)
    return false;
  // The data starts with the top row while P.Y counts from the bottom. In a map of 10 x 5, cell
  // (2,4) is entry 2 and cell (2,0) is entry 4 * 10 + 2 = 42.
  const uint64_t Index = (uint64_t{Height} - 1 - static_cast<uint32_t>(P.Y)) * Width + static_cast<uint32_t>(P.X);
  // The data can be shorter than the map, for instance after a damaged stream, and the missing
  // cells count as empty.
  if (Index >= Layer.Data->Data.size()) return false;
  const uint32_t Gid = Layer.Data->Data[Index];
  // The flip flags share the number with the tile index, so they must be masked off before the
  // lookup. Otherwise a flipped tile would be searched for under a huge GID.
  const uint32_t TileIndex = Gid & GidIndexMask;
  if (TileIndex == 0) return false;
  Tileset = GidToTileset(TileIndex);
  // Counts from 0 within the tileset. With first GIDs 1 and 65, GID 70 is frame 5 of the second
  // tileset and GID 64 is frame 63 of the first.
  Frame = static_cast<int32_t>(TileIndex - Tileset->FirstGid);
  HorizontalFlip = (Gid & HorizontalFlipGid) != 0;
  VerticalFlip = (Gid & VerticalFlipGid) != 0;
  DiagonalFlip = (Gid & DiagonalFlipGid) != 0;
  return true;
}

// Expects a GID without flags. The owner is the tileset just before the first one that starts
// above the GID, or the last tileset when none does.
TMap::TTileset* TMap::GidToTileset(uint32_t Gid) const {
  const auto Fail = [&]() -> TTileset* {
    throw EListError(Format("List index (%d) out of bounds", -1));
  };
  for (size_t I = 0; I < Tilesets.size(); ++I)
    if (Tilesets[I]->FirstGid > Gid) {
      // A GID below the first tileset belongs to none. It raises EListError, as does any lookup in
      // a map without tilesets.
      if (I == 0) return Fail();
      return Tilesets[I - 1].get();
    }
  if (Tilesets.empty()) return Fail();
  return Tilesets.back().get();
}

}  // namespace tavrel
