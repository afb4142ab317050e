// PLY (Polygon File Format) files, ASCII or binary in either byte order, as one shape: an
// IndexedFaceSet when the file has faces with vertex indices, else a PointSet, with the normals
// and colours of the vertices when it gives them. Besides the standard vertex properties, the
// zero-order spherical-harmonic colour coefficients "f_dc_0" .. "f_dc_2" and the "opacity" stored
// as a logit (as point-cloud files carry them) give colours.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreamUtils.h"

namespace tavrel {

class TStream;
class TX3DRootNode;
class TVector3List;
class TVector4List;
class TInt32List;
class TTavrelTextReader;

enum TPlyPropertyType { ptInt8, ptUInt8, ptInt16, ptUInt16, ptInt32, ptUInt32, ptFloat32, ptFloat64 };

enum TPlyPropertyKnownNames {
  pnUnknown,
  pnX,
  pnY,
  pnZ,
  pnNormalX,
  pnNormalY,
  pnNormalZ,
  pnRed,
  pnGreen,
  pnBlue,
  pnAlpha,
  pnRedSH,
  pnGreenSH,
  pnBlueSH,
  pnOpacityLogit,
  pnVertexIndices
};
constexpr int PlyKnownNamesCount = pnVertexIndices + 1;

struct TPlyProperty {
  // As written in the header.
  std::string Name;
  TPlyPropertyKnownNames KnownName = pnUnknown;
  bool IsList = false;
  TPlyPropertyType ValueType = ptFloat32;
  // The type of a list's length (lists only).
  TPlyPropertyType CountType = ptUInt8;
  // A warning about this property was given: each is given once per file.
  bool Warned = false;
};

class TPlyElement {
 public:
  std::string Name;
  int32_t Count = 0;
  std::vector<TPlyProperty> Properties;
};

class TPlyReader {
 public:
  enum TFormat { pfAscii, pfBinaryLittleEndian, pfBinaryBigEndian };

  // Reads Stream (not owned) from its position.
  explicit TPlyReader(TStream& Stream);
  ~TPlyReader();
  TPlyReader(const TPlyReader&) = delete;
  TPlyReader& operator=(const TPlyReader&) = delete;

  // EReadError for a file not starting with "ply", an unknown format or property type, and a
  // header without "format" or without a "vertex" element; the stream's read error when it ends
  // before "end_header".
  void ReadHeader();
  // Reads the elements after the header; every list but Points may be nullptr (its values are
  // read and dropped then).
  void ReadData(TVector3List& Points, TVector3List* Normals, TVector4List* ColorsRGBA, TVector3List* ColorsRGB,
                TInt32List* CoordIndex);

  TFormat Format = pfAscii;
  std::vector<std::unique_ptr<TPlyElement>> Elements;
  TPlyElement* VertexElement = nullptr;
  TPlyElement* FaceElement = nullptr;
  // The index of the property that declared each known name (-1: none).
  std::array<int32_t, PlyKnownNamesCount> KnownPropertyIndex;
  bool Declared(TPlyPropertyKnownNames Name) const { return KnownPropertyIndex[Name] != -1; }

 private:
  std::string ReadHeaderLine();
  void ReadRaw(TPlyPropertyType Type, uint8_t* Bytes);
  int32_t ReadInteger(TPlyPropertyType Type);
  float ReadFloat(TPlyPropertyType Type);
  float ReadColor(TPlyPropertyType Type);
  void Skip(TPlyPropertyType Type);
  void SkipProperty(const TPlyProperty& Property);
  void WarnOnce(TPlyProperty& Property, const std::string& Message);
  void ReadVertices(TPlyElement& Element, TVector3List& Points, TVector3List* Normals, TVector4List* ColorsRGBA,
                    TVector3List* ColorsRGB);
  void ReadFaces(TPlyElement& Element, TInt32List* CoordIndex);

  // Header lines byte by byte and binary values come from this buffer, not from the source.
  TBufferedReadStream FStream;
  std::unique_ptr<TTavrelTextReader> FText;
  int64_t FBytesAfterHeader = -1;
};

// The format's reader: a new graph owned by the caller. BaseUrl is not used.
TX3DRootNode* LoadPly(TStream& Stream, const std::string& BaseUrl);

// Registers the format (row 8 of the formats table).
void RegisterPlyModelFormat();

}  // namespace tavrel
