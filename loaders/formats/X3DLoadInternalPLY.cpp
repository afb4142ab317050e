/*
 * Turns a PLY file into one X3D shape in two stages. The header is parsed into a list of elements
 * with their properties in file order, and that list then drives the reading of the data, which is
 * bare values without marks. In between, LoadPly asks which known properties were declared and
 * creates just the nodes they can fill, so ReadHeader has to run before Declared and ReadData.
 * Text and binary files share the element loops and differ in the small value readers. Values that
 * nobody wants are still consumed, since one value too few would shift all that follow.
 */
#include "loaders/formats/X3DLoadInternalPLY.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLists.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "math/TavrelVectorLists.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

const std::string PlyCategory = "PLY";

// Bytes of one binary value, indexed by TPlyPropertyType, so the entries must keep the order of
// that enum: ptInt16 is 2 and gives 2, ptFloat64 is 7 and gives 8.
constexpr int PlyTypeSizes[] = {1, 1, 2, 2, 4, 4, 4, 8};

// An unknown name has to fail the load: without its size, the values after it in a binary file
// could not be located.
TPlyPropertyType PlyPropertyType(std::string_view Name) {
  const std::string L = LowerCase(Name);
  if (L == "int8" || L == "char") return ptInt8;
  if (L == "uint8" || L == "uchar") return ptUInt8;
  if (L == "int16" || L == "short") return ptInt16;
  if (L == "uint16" || L == "ushort") return ptUInt16;
  if (L == "int32" || L == "int") return ptInt32;
  if (L == "uint32" || L == "uint") return ptUInt32;
  if (L == "float32" || L == "float") return ptFloat32;
  if (L == "float64" || L == "double") return ptFloat64;
  throw EReadError(Format("Unknown PLY property type \"%s\"", std::string(Name)));
}

TPlyPropertyKnownNames PlyKnownName(std::string_view Name) {
  static const struct {
    const char* Name;
    TPlyPropertyKnownNames Known;
  } Names[] = {{"x", pnX},         {"y", pnY},         {"z", pnZ},           {"nx", pnNormalX},
               {"ny", pnNormalY},  {"nz", pnNormalZ},  {"red", pnRed},       {"green", pnGreen},
               {"blue", pnBlue},   {"alpha", pnAlpha}, {"f_dc_0", pnRedSH},  {"f_dc_1", pnGreenSH},
               {"f_dc_2", pnBlueSH}, {"opacity", pnOpacityLogit}, {"vertex_indices", pnVertexIndices},
               {"vertex_index", pnVertexIndices}};
  const std::string L = LowerCase(Name);
  for (const auto& N : Names)
    if (L == N.Name) return N.Known;
  return pnUnknown;
}

// A value of a binary file: integers as they are, floats as read.
struct TPlyValue {
  bool IsFloat = false;
  int64_t Integer = 0;
  double Float = 0;
};

// B must hold the PlyTypeSizes bytes of Type. They are joined as an unsigned number first and then
// converted: the 16-bit pattern FFFE becomes -2 for ptInt16 and 65534 for ptUInt16. The 64-bit
// Integer holds both 32-bit ranges without loss.
TPlyValue DecodePlyValue(TPlyPropertyType Type, const uint8_t* B, bool BigEndian) {
  auto U16 = [&] { return BigEndian ? Be16(B) : Le16(B); };
  auto U32 = [&](const uint8_t* P) { return BigEndian ? Be32(P) : Le32(P); };
  TPlyValue V;
  switch (Type) {
    case ptInt8: V.Integer = static_cast<int8_t>(B[0]); break;
    case ptUInt8: V.Integer = B[0]; break;
    case ptInt16: V.Integer = static_cast<int16_t>(U16()); break;
    case ptUInt16: V.Integer = U16(); break;
    case ptInt32: V.Integer = static_cast<int32_t>(U32(B)); break;
    case ptUInt32: V.Integer = U32(B); break;
    case ptFloat32:
      V.IsFloat = true;
      V.Float = std::bit_cast<float>(U32(B));
      break;
    case ptFloat64: {
      V.IsFloat = true;
      const uint64_t Bits = BigEndian ? uint64_t(Be32(B)) << 32 | Be32(B + 4) : Le64(B);
      V.Float = std::bit_cast<double>(Bits);
      break;
    }
  }
  return V;
}

// The nearest 32-bit integer of a float value, saturated at the ends (0 for NaN).
int32_t PlyRoundToInt(double F) {
  if (std::isnan(F)) return 0;
  // The limits are tested before rounding because an out-of-range double has no defined integer
  // conversion. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (F >= 2147483647.0) return INT32_MAX;
  if (F <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::lround(F));
}

// Single precision of a double, infinite beyond its range.
float PlyNarrow(double F) {
  // NaN fails both comparisons and passes through the cast as NaN.
  if (F > FLT_MAX) return HUGE_VALF;
  if (F < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(F);
}

// A colour component from a value of its declared type: integer types map their range to 0 .. 1.
float PlyNormalizeColor(TPlyPropertyType Type, float Value) {
  // Signed types are shifted so that their lowest value becomes 0: for ptInt8, -128 gives 0 / 255
  // = 0 and 127 gives 255 / 255 = 1.
  const double V = Value;
  switch (Type) {
    case ptInt8: return static_cast<float>((V + 128.0) / 255.0);
    case ptUInt8: return static_cast<float>(V / 255.0);
    case ptInt16: return static_cast<float>((V + 32768.0) / 65535.0);
    case ptUInt16: return static_cast<float>(V / 65535.0);
    case ptInt32: return static_cast<float>((V + 2147483648.0) / 4294967295.0);
    // The largest value, 4294967295, has already been rounded to 4294967296 as a float, so this
    // factor takes it to exactly 1.
    case ptUInt32: return static_cast<float>(V * 0x1p-32);
    case ptFloat32:
    case ptFloat64: break;
  }
  return Value;
}

// The fewest bytes that one item of Element takes in the data.
int64_t PlyMinItemBytes(const TPlyElement& Element, TPlyReader::TFormat Format) {
  // A text value takes at least one character and a separator, hence 2. A list may be empty, so
  // only its count is certain: a binary face with one list counted by uchar gives 1 byte, however
  // many indices follow.
  int64_t Bytes = 0;
  for (const TPlyProperty& P : Element.Properties)
    Bytes += Format == TPlyReader::pfAscii ? 2 : PlyTypeSizes[P.IsList ? P.CountType : P.ValueType];
  return Bytes;
}

}  // namespace

TPlyReader::TPlyReader(TStream& Stream) : FStream(&Stream, false) { KnownPropertyIndex.fill(-1); }

TPlyReader::~TPlyReader() = default;

// Goes byte by byte and stops right after the newline, because binary data starts directly behind
// "end_header". A trailing carriage return is dropped, so CR LF files match the keywords too.
std::string TPlyReader::ReadHeaderLine() {
  std::string Line;
  for (;;) {
    const int32_t C = FStream.ReadChar();
    if (C < 0) throw EReadError("Stream read error");
    if (C == '\n') break;
    Line += static_cast<char>(C);
  }
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return Line;
}

// Each property line belongs to the latest element line, which Current points to. Keywords are
// matched case-sensitively, format and type names are not. The checks for a format and a vertex
// element wait for "end_header", since those lines may come anywhere before it.
void TPlyReader::ReadHeader() {
  if (ReadHeaderLine() != "ply") throw EReadError("PLY file must start with \"ply\"");
  bool HasFormat = false;
  TPlyElement* Current = nullptr;
  for (;;) {
    const std::string Line = ReadHeaderLine();
    if (Line == "end_header") break;
    size_t Pos = 0;
    const std::string_view Keyword = NextFormatToken(Line, Pos);
    if (Keyword.empty() || Keyword == "comment" || Keyword == "obj_info") continue;
    if (Keyword == "format") {
      const std::string_view Name = NextFormatToken(Line, Pos);
      const std::string L = LowerCase(Name);
      if (L == "ascii")
        Format = pfAscii;
      else if (L == "binary_little_endian")
        Format = pfBinaryLittleEndian;
      else if (L == "binary_big_endian")
        Format = pfBinaryBigEndian;
      else
        throw EReadError(tavrel::Format("Unknown PLY format \"%s\"", std::string(Name)));
      HasFormat = true;
    } else if (Keyword == "element") {
      auto Element = std::make_unique<TPlyElement>();
      Element->Name = std::string(NextFormatToken(Line, Pos));
      Element->Count = FormatTokenToInt(NextFormatToken(Line, Pos));
      // Points at the heap object and not at a slot of the vector, so it stays valid when Elements
      // grows; VertexElement and FaceElement rely on this too.
      Current = Element.get();
      Elements.push_back(std::move(Element));
      if (Current->Name == "vertex")
        VertexElement = Current;
      else if (Current->Name == "face")
        FaceElement = Current;
      else
        LogWarning(PlyCategory,
                   tavrel::Format("Unknown PLY element \"%s\", still parsing but ignoring it", Current->Name));
    } else if (Keyword == "property") {
      if (!Current) {
        LogWarning(PlyCategory, "Property declaration before any element, ignoring");
        continue;
      }
      TPlyProperty P;
      std::string_view Type = NextFormatToken(Line, Pos);
      // In "property list uchar int vertex_indices" the type of the count comes first, then the
      // type of the items.
      if (Type == "list") {
        P.IsList = true;
        P.CountType = PlyPropertyType(NextFormatToken(Line, Pos));
        Type = NextFormatToken(Line, Pos);
      }
      P.ValueType = PlyPropertyType(Type);
      P.Name = std::string(NextFormatToken(Line, Pos));
      P.KnownName = PlyKnownName(P.Name);
      const int32_t Index = static_cast<int32_t>(Current->Properties.size());
      // Both elements share one index table without clashing: only the face element fills the
      // pnVertexIndices slot, and only the vertex element fills the others.
      if (P.KnownName != pnUnknown) {
        if (Current == VertexElement) {
          if (P.KnownName == pnVertexIndices) {
            LogWarning(PlyCategory, "Vertex element should not have vertex_indices property, ignoring it");
            // Marked as reported, so that WarnOnce in ReadVertices does not repeat the message.
            P.Warned = true;
          } else {
            KnownPropertyIndex[P.KnownName] = Index;
          }
        } else if (Current == FaceElement) {
          if (P.KnownName == pnVertexIndices) {
            KnownPropertyIndex[P.KnownName] = Index;
          } else {
            LogWarning(PlyCategory,
                       tavrel::Format("Face element should only have vertex_indices property, ignoring known "
                                      "property name %s",
                                      P.Name));
          }
        }
      }
      // Ignored properties are kept as well, since their values still stand in the data and must
      // be read past.
      Current->Properties.push_back(std::move(P));
    } else {
      LogWarning(PlyCategory, tavrel::Format("Unknown PLY header keyword \"%s\", ignoring", std::string(Keyword)));
    }
  }
  if (!HasFormat) throw EReadError("PLY header missing \"format\" declaration");
  if (!VertexElement) throw EReadError("PLY header missing \"vertex\" element");
}

// Copies straight from the buffer when the whole value is there; a value that crosses the buffer's
// end goes through ReadBuffer.
void TPlyReader::ReadRaw(TPlyPropertyType Type, uint8_t* Bytes) {
  const size_t Size = static_cast<size_t>(PlyTypeSizes[Type]);
  const std::string_view Buffered = FStream.Buffered();
  if (Buffered.size() >= Size) {
    std::memcpy(Bytes, Buffered.data(), Size);
    FStream.Consume(Size);
  } else {
    FStream.ReadBuffer(Bytes, static_cast<int64_t>(Size));
  }
}

// For text the declared type plays no part, and FText must exist, which is so only during
// ReadData. In binary files a count or index stored as a float is rounded: 2.6 gives 3.
int32_t TPlyReader::ReadInteger(TPlyPropertyType Type) {
  if (Format == pfAscii) return FormatTokenToInt(FText->ReadToken());
  uint8_t B[8];
  ReadRaw(Type, B);
  const TPlyValue V = DecodePlyValue(Type, B, Format == pfBinaryBigEndian);
  // An unsigned 32-bit value keeps its bit pattern.
  return V.IsFloat ? PlyRoundToInt(V.Float) : static_cast<int32_t>(static_cast<uint32_t>(V.Integer));
}

float TPlyReader::ReadFloat(TPlyPropertyType Type) {
  if (Format == pfAscii) return FormatTokenToSingle(FText->ReadToken());
  uint8_t B[8];
  ReadRaw(Type, B);
  const TPlyValue V = DecodePlyValue(Type, B, Format == pfBinaryBigEndian);
  return V.IsFloat ? PlyNarrow(V.Float) : static_cast<float>(V.Integer);
}

// The declared type sets the scale in text files too: the token 51 gives 51 / 255 = 0.2 in a uchar
// property but stays 51 in a float one.
float TPlyReader::ReadColor(TPlyPropertyType Type) { return PlyNormalizeColor(Type, ReadFloat(Type)); }

void TPlyReader::Skip(TPlyPropertyType Type) {
  if (Format == pfAscii) {
    FText->ReadToken();
  } else {
    uint8_t B[8];
    ReadRaw(Type, B);
  }
}

// The length of a list stands only in the data, so its count has to be decoded even when the
// values are dropped.
void TPlyReader::SkipProperty(const TPlyProperty& Property) {
  if (!Property.IsList) {
    Skip(Property.ValueType);
    return;
  }
  const int32_t Count = ReadInteger(Property.CountType);
  for (int32_t I = 0; I < Count; ++I) Skip(Property.ValueType);
}

void TPlyReader::WarnOnce(TPlyProperty& Property, const std::string& Message) {
  if (Property.Warned) return;
  Property.Warned = true;
  LogWarning(PlyCategory, Message);
}

// Each vertex starts from defaults (origin, zero normal, opaque white) and is overwritten in file
// order, so if both "red" and "f_dc_0" are present, the later one wins. Every list passed in grows
// by one entry per vertex, which keeps the lists parallel.
void TPlyReader::ReadVertices(TPlyElement& Element, TVector3List& Points, TVector3List* Normals,
                              TVector4List* ColorsRGBA, TVector3List* ColorsRGB) {
  // Such items take no bytes, so the loop below would add Count points at the origin without ever
  // meeting the end of the data.
  if (Element.Count > 0 && Element.Properties.empty())
    throw EReadError(tavrel::Format("PLY element \"%s\" declares %d items without properties", Element.Name,
                                    Element.Count));
  // Count is only what the header claims, so the room to reserve also depends on the bytes that
  // remain and the smallest size of an item.
  const int64_t Room = ReservableCount(Element.Count, FBytesAfterHeader, PlyMinItemBytes(Element, Format));
  Points.Reserve(Points.Count() + Room);
  if (Normals) Normals->Reserve(Normals->Count() + Room);
  if (ColorsRGBA) ColorsRGBA->Reserve(ColorsRGBA->Count() + Room);
  if (ColorsRGB) ColorsRGB->Reserve(ColorsRGB->Count() + Room);
  for (int32_t I = 0; I < Element.Count; ++I) {
    TVector3 Position(0, 0, 0), Normal(0, 0, 0);
    TVector4 Color(1, 1, 1, 1);
    for (TPlyProperty& P : Element.Properties) {
      // Tested before the switch, because a list named like a known property, say "x", must be
      // read past with its count and not as a single value.
      if (P.IsList) {
        WarnOnce(P, "Skipping list property in vertex element, which is unusual");
        SkipProperty(P);
        continue;
      }
      switch (P.KnownName) {
        case pnX: Position.X = ReadFloat(P.ValueType); break;
        case pnY: Position.Y = ReadFloat(P.ValueType); break;
        case pnZ: Position.Z = ReadFloat(P.ValueType); break;
        case pnNormalX: Normal.X = ReadFloat(P.ValueType); break;
        case pnNormalY: Normal.Y = ReadFloat(P.ValueType); break;
        case pnNormalZ: Normal.Z = ReadFloat(P.ValueType); break;
        case pnRed: Color.X = ReadColor(P.ValueType); break;
        case pnGreen: Color.Y = ReadColor(P.ValueType); break;
        case pnBlue: Color.Z = ReadColor(P.ValueType); break;
        case pnAlpha: Color.W = ReadColor(P.ValueType); break;
        // The factor is the constant zero-order basis function, 1 / (2 * sqrt(pi)). A coefficient
        // of 0 gives 0.5 and 1 gives about 0.782; nothing is clamped, so 2 gives about 1.064.
        case pnRedSH: Color.X = static_cast<float>(0.5 + 0.28209479177387814 * ReadFloat(P.ValueType)); break;
        case pnGreenSH: Color.Y = static_cast<float>(0.5 + 0.28209479177387814 * ReadFloat(P.ValueType)); break;
        case pnBlueSH: Color.Z = static_cast<float>(0.5 + 0.28209479177387814 * ReadFloat(P.ValueType)); break;
        // The logistic function undoes the logit: 0 gives 0.5 and 2 gives about 0.881.
        case pnOpacityLogit: Color.W = static_cast<float>(1.0 / (1.0 + std::exp(-double(ReadFloat(P.ValueType))))); break;
        case pnVertexIndices:
          WarnOnce(P, "Vertex element should not have vertex_indices property, ignoring it");
          Skip(P.ValueType);
          break;
        case pnUnknown: Skip(P.ValueType); break;
      }
    }
    Points.Add(Position);
    if (Normals) Normals->Add(Normal);
    if (ColorsRGBA) ColorsRGBA->Add(Color);
    if (ColorsRGB) ColorsRGB->Add(TVector3(Color.X, Color.Y, Color.Z));
  }
}

// Each index list is followed by -1, the end mark of a face in an IndexedFaceSet: the text "4 0 1
// 2 3" adds 0 1 2 3 -1. Faces are not cut into triangles here. With a null CoordIndex the values
// are still consumed, so that later elements are found.
void TPlyReader::ReadFaces(TPlyElement& Element, TInt32List* CoordIndex) {
  for (int32_t I = 0; I < Element.Count && !Element.Properties.empty(); ++I)
    for (TPlyProperty& P : Element.Properties) {
      if (P.IsList && P.KnownName == pnVertexIndices) {
        const int32_t Count = ReadInteger(P.CountType);
        for (int32_t K = 0; K < Count; ++K) {
          const int32_t Index = ReadInteger(P.ValueType);
          if (CoordIndex) CoordIndex->Add(Index);
        }
        if (CoordIndex) CoordIndex->Add(-1);
      } else if (P.IsList) {
        WarnOnce(P, tavrel::Format("Face element has list property \"%s\" that is not vertex_indices, ignoring it",
                                   P.Name));
        SkipProperty(P);
      } else {
        WarnOnce(P, tavrel::Format("Face element has scalar property \"%s\", ignoring it", P.Name));
        Skip(P.ValueType);
      }
    }
}

void TPlyReader::ReadData(TVector3List& Points, TVector3List* Normals, TVector4List* ColorsRGBA,
                          TVector3List* ColorsRGB, TInt32List* CoordIndex) {
  FBytesAfterHeader = StreamBytesLeft(FStream);
  // Reads from FStream and not from the source, because reading the header may already have pulled
  // the first data bytes into that buffer.
  if (Format == pfAscii) FText = std::make_unique<TTavrelTextReader>(&FStream, false);
  for (const std::unique_ptr<TPlyElement>& E : Elements) {
    if (E.get() == VertexElement) {
      ReadVertices(*E, Points, Normals, ColorsRGBA, ColorsRGB);
    } else if (E.get() == FaceElement) {
      ReadFaces(*E, CoordIndex);
    } else {
      // An element without properties takes no data, so its loop ends at once whatever its count.
      for (int32_t I = 0; I < E->Count && !E->Properties.empty(); ++I)
        for (const TPlyProperty& P : E->Properties) SkipProperty(P);
    }
  }
  FText.reset();
}

TX3DRootNode* LoadPly(TStream& Stream, const std::string& BaseUrl) {
  std::unique_ptr<TX3DRootNode> Root(NewLoadedModelRoot(BaseUrl));
  TPlyReader Reader(Stream);
  Reader.ReadHeader();

  auto* Coordinate = new TCoordinateNode(std::string(), BaseUrl);
  TNormalNode* Normal = nullptr;
  // With only "nx" and "ny" declared no node is made, and ReadVertices drops the two values.
  if (Reader.Declared(pnNormalX) && Reader.Declared(pnNormalY) && Reader.Declared(pnNormalZ))
    Normal = new TNormalNode(std::string(), BaseUrl);
  TColorRGBANode* ColorRGBA = nullptr;
  TColorNode* ColorRGB = nullptr;
  // Each channel may come under either of its names. Alpha or opacity selects the RGBA node, so at
  // most one of the two colour nodes exists.
  if ((Reader.Declared(pnRed) || Reader.Declared(pnRedSH)) && (Reader.Declared(pnGreen) || Reader.Declared(pnGreenSH)) &&
      (Reader.Declared(pnBlue) || Reader.Declared(pnBlueSH))) {
    if (Reader.Declared(pnAlpha) || Reader.Declared(pnOpacityLogit))
      ColorRGBA = new TColorRGBANode(std::string(), BaseUrl);
    else
      ColorRGB = new TColorNode(std::string(), BaseUrl);
  }
  TX3DNode* Color = ColorRGBA ? static_cast<TX3DNode*>(ColorRGBA) : ColorRGB;

  auto* Shape = new TShapeNode(std::string(), BaseUrl);
  Root->FdChildren->Add(Shape);
  auto* Appearance = new TAppearanceNode(std::string(), BaseUrl);
  Appearance->FdMaterial->SetValue(new TMaterialNode(std::string(), BaseUrl));
  Shape->FdAppearance->SetValue(Appearance);
  TInt32List* CoordIndex = nullptr;
  if (Reader.FaceElement && Reader.Declared(pnVertexIndices)) {
    auto* Faces = new TIndexedFaceSetNode(std::string(), BaseUrl);
    Shape->FdGeometry->SetValue(Faces);
    Faces->FdCoord->SetValue(Coordinate);
    // The header gives neither a front side nor a promise of convex faces, so both sides are shown
    // and concave faces are allowed for.
    Faces->FdSolid->SetValue(false);
    Faces->FdConvex->SetValue(false);
    Faces->FdNormalPerVertex->SetValue(true);
    Faces->FdNormal->SetValue(Normal);
    Faces->FdColorPerVertex->SetValue(true);
    Faces->FdColor->SetValue(Color);
    // In radians, and of use when there are no normals: 4 is more than pi, the largest angle
    // between two face normals, so all edges are shaded smooth.
    Faces->FdCreaseAngle->SetValue(4.0f);
    CoordIndex = &Faces->FdCoordIndex->Items();
  } else {
    auto* Points = new TPointSetNode(std::string(), BaseUrl);
    Shape->FdGeometry->SetValue(Points);
    Points->FdCoord->SetValue(Coordinate);
    Points->FdNormal->SetValue(Normal);
    Points->FdColor->SetValue(Color);
  }

  // Values go directly into the lists of the nodes, which is why the nodes are made first; a null
  // pointer stands for a node that was not.
  Reader.ReadData(Coordinate->FdPoint->Items(), Normal ? &Normal->FdVector->Items() : nullptr,
                  ColorRGBA ? &ColorRGBA->FdColor->Items() : nullptr, ColorRGB ? &ColorRGB->FdColor->Items() : nullptr,
                  CoordIndex);
  return Root.release();
}

void RegisterPlyModelFormat() {
  RegisterLoaderModelFormat(8, {"model/ply", "application/x-ply"}, "Polygon File Format (*.ply)", {".ply"}, &LoadPly,
                            false);
}

}  // namespace tavrel
