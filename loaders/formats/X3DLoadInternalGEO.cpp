#include "loaders/formats/X3DLoadInternalGEO.h"

#include <memory>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelDownload.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

const std::string GeoCategory = "GEO";
// The shortest vertex line ("0 0 0" and its line end) and polygon index entry ("0 ").
constexpr int64_t GeoMinVertexLineBytes = 6;
constexpr int64_t GeoMinIndexBytes = 2;

// The lines of a GEO file, counting the bytes they took, so that counts of a header can be
// held against the bytes left.
class TGeoLineReader {
 public:
  explicit TGeoLineReader(TStream& Stream)
      : FBytes(StreamBytesLeft(Stream)), FBuffered(&Stream, false), FReader(&FBuffered, false) {}
  std::string ReadLine() {
    std::string Line = FReader.ReadLine();
    FConsumed += static_cast<int64_t>(Line.size()) + 1;
    return Line;
  }
  bool Eof() { return FReader.Eof(); }
  // The bytes not read yet; -1 when the stream cannot tell.
  int64_t BytesLeft() const { return FBytes < 0 ? -1 : std::max<int64_t>(FBytes - FConsumed, 0); }

 private:
  int64_t FBytes;
  int64_t FConsumed = 0;
  TBufferedReadStream FBuffered;
  TTavrelTextReader FReader;
};

}  // namespace

TObject3DGEO::TObject3DGEO(TStream& Stream) {
  TGeoLineReader Reader(Stream);
  const std::string First = Reader.ReadLine();
  const std::string_view Header = TrimFormatLine(First);
  const bool Indexed0 = SameText(Header, "3DG1") || SameText(Header, "GOUR");
  int64_t VertexCount, PolygonCount = 0;
  if (Indexed0) {
    VertexCount = FormatTokenToInt(Reader.ReadLine());
  } else {
    std::string_view Tokens[4];
    size_t Pos = 0;
    int N = 0;
    while (N < 4 && !(Tokens[N] = NextFormatToken(First, Pos)).empty()) ++N;
    if (N != 3) throw Exception("First GEO line should contain 3 numbers");
    VertexCount = FormatTokenToInt(Tokens[0]);
    PolygonCount = FormatTokenToInt(Tokens[1]);
    const int64_t IndexCount = FormatTokenToInt(Tokens[2]);
    const int64_t Triangles = IndexCount - 2 * PolygonCount;
    if (Triangles < 0) Faces.SetCapacity(Triangles);  // raises the range error
    Faces.SetCapacity(ReservableCount(Triangles, Reader.BytesLeft(), 3 * GeoMinIndexBytes));
  }

  // Sized as far as the data can fill it: a short file ends in the vertex parse, not in a huge
  // allocation.
  if (VertexCount < 0) Verts.SetCount(VertexCount);  // raises the range error
  Verts.Reserve(ReservableCount(VertexCount, Reader.BytesLeft(), GeoMinVertexLineBytes));
  for (int64_t I = 0; I < VertexCount; ++I) Verts.Add(Vector3FromStr(Reader.ReadLine()));

  if (Indexed0) {
    while (!Reader.Eof()) ReadPolygon(Reader.ReadLine(), 0);
  } else {
    // Every line (also an empty one) takes at least one byte, but the last.
    const int64_t Left = Reader.BytesLeft();
    if (Left >= 0 && PolygonCount > Left + 1) throw EReadError("Stream read error");
    for (int64_t I = 0; I < PolygonCount; ++I) ReadPolygon(Reader.ReadLine(), 1);
  }
}

void TObject3DGEO::ReadPolygon(std::string_view Line, int64_t IndexOffset) {
  size_t Pos = 0;
  const std::string_view CountToken = NextFormatToken(Line, Pos);
  if (CountToken.empty()) {
    LogWarning(GeoCategory, "Empty line");
    return;
  }
  const int32_t Count = FormatTokenToInt(CountToken);
  if (Count < 3) {
    LogWarning(GeoCategory, "Polygon with less than 3 vertexes");
    return;
  }
  // The index tokens (a colour may follow them).
  const size_t IndexStart = Pos;
  for (int32_t I = 0; I < Count; ++I)
    if (NextFormatToken(Line, Pos).empty()) {
      LogWarning(GeoCategory, "Not enough vertex indexes on line");
      return;
    }
  Pos = IndexStart;
  auto NextIndex = [&] {
    return static_cast<uint32_t>(static_cast<int64_t>(FormatTokenToInt(NextFormatToken(Line, Pos))) - IndexOffset);
  };
  const uint32_t First = NextIndex();
  uint32_t Previous = NextIndex();
  for (int32_t I = 2; I < Count; ++I) {
    const uint32_t Current = NextIndex();
    Faces.Add(TVector3Cardinal{First, Previous, Current});
    Previous = Current;
  }
}

TX3DRootNode* LoadGeo(TStream& Stream, const std::string& BaseUrl) {
  TObject3DGEO Geo(Stream);
  std::unique_ptr<TX3DRootNode> Root(NewLoadedModelRoot(BaseUrl));
  auto* Appearance = new TAppearanceNode(std::string(), BaseUrl);
  Appearance->FdMaterial->SetValue(new TMaterialNode(std::string(), BaseUrl));
  auto* Shape = new TShapeNode(std::string(), BaseUrl);
  Shape->FdAppearance->SetValue(Appearance);
  Root->FdChildren->Add(Shape);
  auto* Faces = new TIndexedFaceSetNode(std::string(), BaseUrl);
  Shape->FdGeometry->SetValue(Faces);
  Faces->FdCreaseAngle->SetValue(0.5f);
  Faces->FdSolid->SetValue(false);

  TInt32List& CoordIndex = Faces->FdCoordIndex->Items();
  CoordIndex.SetCount(4 * Geo.Faces.Count());
  int32_t* Index = CoordIndex.ItemsPointer();
  for (const TVector3Cardinal& F : Geo.Faces) {
    *Index++ = static_cast<int32_t>(F.X);
    *Index++ = static_cast<int32_t>(F.Y);
    *Index++ = static_cast<int32_t>(F.Z);
    *Index++ = -1;
  }
  auto* Coordinate = new TCoordinateNode(std::string(), BaseUrl);
  Faces->FdCoord->SetValue(Coordinate);
  Coordinate->FdPoint->Items() = std::move(Geo.Verts);
  return Root.release();
}

void RegisterGeoModelFormat() {
  RegisterLoaderModelFormat(2, {"application/x-geo"}, "Videoscape (*.geo)", {".geo"}, &LoadGeo, false);
}

}  // namespace tavrel
