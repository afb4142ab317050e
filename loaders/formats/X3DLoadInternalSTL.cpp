/*
 * Reads STL triangles, text or binary, into one triangle set, and writes the triangles of a whole
 * scene graph as binary STL. For loading, the stream's size decides which of the two readers fills
 * the coordinate and normal lists of nodes already placed in the graph. For saving, a scene is
 * built to triangulate each shape, and a helper collects the triangles in a fixed buffer that it
 * flushes to the stream. The triangle count is known only at the end, so it is patched into the
 * header last. Both directions therefore need a stream that can seek.
 */
#include "loaders/formats/X3DLoadInternalSTL.h"

#include <bit>
#include <cstring>
#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelScratch.h"
#include "base/TavrelStreams.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "loaders/formats/X3DLoadInternalFormatUtils.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectorLists.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

const std::string StlCategory = "STL";
// The largest count whose 3 x N entries fit a signed 32-bit integer.
constexpr uint32_t MaxStlTriangles = 715827882;
// 80 bytes of free text and the 4-byte triangle count.
constexpr int64_t StlHeaderSize = 84;
// Twelve 4-byte floats (the normal and three corners) make 48 bytes, and the attribute count adds
// 2.
constexpr int64_t StlTriangleSize = 50;

TVector3 StlVector(const uint8_t* P) {
  return TVector3(std::bit_cast<float>(Le32(P)), std::bit_cast<float>(Le32(P + 4)), std::bit_cast<float>(Le32(P + 8)));
}

// Writes the lowest byte first whatever the machine's own order, as StlVector reads it: 1.0 has
// the bits 3F800000 and becomes 00 00 80 3F.
void PutStlVector(uint8_t* P, const TVector3& V) {
  for (int I = 0; I < 3; ++I) {
    const uint32_t Bits = std::bit_cast<uint32_t>(V[I]);
    for (int B = 0; B < 4; ++B) P[I * 4 + B] = static_cast<uint8_t>(Bits >> (8 * B));
  }
}

// Needs at least 84 bytes in the stream and leaves it at the first triangle, where ReadBinaryStl
// goes on.
uint32_t ReadStlCount(TStream& Stream) {
  Stream.Seek(80, soBeginning);
  uint8_t Count[4];
  Stream.ReadBuffer(Count, 4);
  return Le32(Count);
}

// A zero facet normal (exactly, a NaN component is not zero) becomes the unit normal of the
// corners; the normal is stored once per corner.
void StoreStlTriangle(TVector3* Coordinates, TVector3* Normals, TVector3 Normal, const TVector3* Corners) {
  if (Normal.X == 0 && Normal.Y == 0 && Normal.Z == 0) Normal = Triangle3(Corners[0], Corners[1], Corners[2]).Normal();
  for (int I = 0; I < 3; ++I) {
    Coordinates[I] = Corners[I];
    Normals[I] = Normal;
  }
}

// The ASCII reader's keyword check: a warning and false when the next token is not Keyword.
bool ExpectStlKeyword(TTavrelTextReader& Reader, const char* Keyword) {
  const std::string Token = Reader.ReadToken();
  if (Token == Keyword) return true;
  if (Token.empty())
    LogWarning(StlCategory, Format("Unexpected end of the file, expected \"%s\"", Keyword));
  else
    LogWarning(StlCategory, Format("Unexpected word \"%s\" in file, expected \"%s\"", Token, Keyword));
  return false;
}

TVector3 ReadStlAsciiVector(TTavrelTextReader& Reader) {
  TVector3 V;
  for (int I = 0; I < 3; ++I) V[I] = FormatTokenToSingle(Reader.ReadToken());
  return V;
}

}  // namespace

// The file is binary only if its size is exactly what its count demands: 2 triangles need 84 + 2 *
// 50 = 184 bytes. The word "solid" is no proof of text, as binary headers may start with it too.
// The product is taken in 64 bits, so no count can overflow it. A file too short for a header
// counts as text.
bool IsAsciiStl(TStream& Stream) {
  const int64_t Size = Stream.Size();
  if (Size < StlHeaderSize) return true;
  const uint32_t Count = ReadStlCount(Stream);
  // Back to the start for ReadAsciiStl, which reads from the current position; ReadBinaryStl seeks
  // by itself.
  Stream.Seek(0, soBeginning);
  return Size != StlHeaderSize + StlTriangleSize * static_cast<int64_t>(Count);
}

void ReadBinaryStl(TStream& Stream, TVector3List& Coordinates, TVector3List& Normals) {
  const uint32_t Count = ReadStlCount(Stream);
  if (Count > MaxStlTriangles)
    throw EReadError(Format("STL binary file declares too many triangles: %d (max supported is %d)",
                            static_cast<int64_t>(Count), static_cast<int64_t>(MaxStlTriangles)));
  // Binary is chosen only when the size matches the count, so the lists are sized once; every
  // item is written below (a short stream fails the load).
  Coordinates.SetCount(0);
  Normals.SetCount(0);
  // C and N point into the lists and move forward through them, so nothing may be added to either
  // list until the loop ends.
  TVector3* C = Coordinates.AddUninitialized(3 * static_cast<int64_t>(Count));
  TVector3* N = Normals.AddUninitialized(3 * static_cast<int64_t>(Count));
  constexpr uint32_t BlockTriangles = 4096;
  TScratchList<uint8_t> Block;
  uint8_t* Bytes = Block->AddUninitialized(BlockTriangles * StlTriangleSize);
  for (uint32_t Done = 0; Done < Count;) {
    // The last block may be smaller: 10000 triangles are read as 4096, 4096 and 1808.
    const uint32_t InBlock = std::min(BlockTriangles, Count - Done);
    Stream.ReadBuffer(Bytes, InBlock * StlTriangleSize);
    for (uint32_t I = 0; I < InBlock; ++I, C += 3, N += 3) {
      const uint8_t* P = Bytes + I * StlTriangleSize;
      const TVector3 Corners[3] = {StlVector(P + 12), StlVector(P + 24), StlVector(P + 36)};
      StoreStlTriangle(C, N, StlVector(P), Corners);  // the attribute count (2 bytes) is ignored
    }
    Done += InBlock;
  }
}

// A word out of place ends reading with a warning and keeps the triangles read so far, so a
// damaged file still gives a partial model. A missing "endsolid" ends the same way, with an empty
// token.
void ReadAsciiStl(TStream& Stream, TVector3List& Coordinates, TVector3List& Normals) {
  TTavrelTextReader Reader(&Stream, false);
  Reader.ReadLine();  // "solid" and the name
  for (;;) {
    const std::string Token = Reader.ReadToken();
    if (Token == "endsolid") return;
    if (Token != "facet") {
      LogWarning(StlCategory, Format("Unexpected word \"%s\" in file, expected \"facet\" or \"endsolid\"", Token));
      return;
    }
    if (!ExpectStlKeyword(Reader, "normal")) return;
    const TVector3 Normal = ReadStlAsciiVector(Reader);
    if (!ExpectStlKeyword(Reader, "outer") || !ExpectStlKeyword(Reader, "loop")) return;
    TVector3 Corners[3];
    for (TVector3& Corner : Corners) {
      if (!ExpectStlKeyword(Reader, "vertex")) return;
      Corner = ReadStlAsciiVector(Reader);
    }
    // The lists grow only after all three corners were read, so a facet broken off earlier leaves
    // no partial triangle. One with a fourth "vertex" is kept with its first three corners, and
    // reading then stops at the "endloop" check.
    const int64_t At = Coordinates.Count();
    Coordinates.SetCount(At + 3);
    Normals.SetCount(At + 3);
    StoreStlTriangle(Coordinates.ItemPointer(At), Normals.ItemPointer(At), Normal, Corners);
    if (!ExpectStlKeyword(Reader, "endloop") || !ExpectStlKeyword(Reader, "endfacet")) return;
  }
}

TX3DRootNode* LoadStl(TStream& Stream, const std::string& BaseUrl) {
  std::unique_ptr<TX3DRootNode> Root(NewLoadedModelRoot(BaseUrl));
  auto* Coordinate = new TCoordinateNode(std::string(), BaseUrl);
  auto* Normal = new TNormalNode(std::string(), BaseUrl);
  auto* Triangles = new TTriangleSetNode(std::string(), BaseUrl);
  Triangles->FdCoord->SetValue(Coordinate);
  Triangles->FdNormalPerVertex->SetValue(false);
  Triangles->FdNormal->SetValue(Normal);
  auto* Material = new TMaterialNode(std::string(), BaseUrl);
  auto* Appearance = new TAppearanceNode(std::string(), BaseUrl);
  Appearance->FdMaterial->SetValue(Material);
  auto* Shape = new TShapeNode(std::string(), BaseUrl);
  Shape->FdAppearance->SetValue(Appearance);
  Shape->FdGeometry->SetValue(Triangles);
  Root->FdChildren->Add(Shape);

  if (IsAsciiStl(Stream))
    ReadAsciiStl(Stream, Coordinate->FdPoint->Items(), Normal->FdVector->Items());
  else
    ReadBinaryStl(Stream, Coordinate->FdPoint->Items(), Normal->FdVector->Items());
  return Root.release();
}

// Writing -------------------------------------------------------------------------------------

void TSaveStlHelper::AddTriangle(TShape*, const TTriangle3& Position, const TTriangle3&, const TTriangle4&,
                                 const TFaceIndex&) {
  ++TriangleCount;
  // Flushing before the write keeps FBuffered below BufferTriangles when it is used as an index.
  if (FBuffered == BufferTriangles) Flush();
  uint8_t* P = FBuffer + FBuffered * StlTriangleSize;
  // The normal is computed from the corners; the normals that the shape supplies are not used.
  PutStlVector(P, Position.Normal());
  for (int I = 0; I < 3; ++I) PutStlVector(P + 12 + 12 * I, Position[I]);
  P[48] = 0;
  P[49] = 0;
  ++FBuffered;
}

// Leaves the buffer empty for the next triangles. AddTriangle calls it only when the buffer is
// full, so SaveStl has to call it once more for the rest.
void TSaveStlHelper::Flush() {
  Stream.WriteBuffer(FBuffer, static_cast<int64_t>(FBuffered * StlTriangleSize));
  FBuffered = 0;
}

void SaveStl(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator) {
  std::string Header = "Binary STL generated by ";
  Header += Generator && !Generator->Generator.empty() ? Generator->Generator : std::string("Tavrel Game Engine");
  // Cuts a long text or pads a short one with spaces, as the count must start at byte 80.
  Header.resize(80, ' ');
  Stream.WriteBuffer(Header.data(), 80);
  // Holds the place of the count until all triangles are written.
  const uint8_t Zero[4] = {};
  Stream.WriteBuffer(Zero, 4);

  // A graph that a scene shows is not loaded into another one: a copy is.
  auto* SceneRoot = dynamic_cast<TX3DRootNode*>(Root);
  std::unique_ptr<TX3DRootNode> Copy;
  if (!SceneRoot || SceneRoot->Scene()) {
    TX3DNode* Copied = Root->DeepCopy();
    if (auto* CopiedRoot = dynamic_cast<TX3DRootNode*>(Copied)) {
      Copy.reset(CopiedRoot);
    } else {
      // The scene is loaded from a root node, so a copy of any other node is wrapped in a new one.
      Copy.reset(new TX3DRootNode(std::string(), Root->BaseUrl()));
      Copy->FdChildren->Add(Copied);
    }
    SceneRoot = Copy.get();
  }
  std::unique_ptr<TTavrelSceneCore> Scene(new TTavrelSceneCore(nullptr));
  Scene->LoadFromNode(SceneRoot, Copy != nullptr);
  (void)Copy.release();  // the scene owns it (when there is one)

  TSaveStlHelper Helper(Stream);
  const TTriangleEvent AddTriangle(&Helper, &TSaveStlHelper::AddTriangle);
  for (TShape* Shape : Scene->Shapes()->TraverseList(true)) Shape->Triangulate(AddTriangle, true);
  Helper.Flush();
  Scene.reset();

  // The count goes over the four zero bytes, lowest byte first: 300 is 12C in hexadecimal and
  // becomes 2C 01 00 00. The stream is left at byte 84, not at its end.
  Stream.Seek(80, soBeginning);
  uint8_t Count[4];
  for (int B = 0; B < 4; ++B) Count[B] = static_cast<uint8_t>(static_cast<uint32_t>(Helper.TriangleCount) >> (8 * B));
  Stream.WriteBuffer(Count, 4);
}

void RegisterStlModelFormat() {
  RegisterLoaderModelFormat(7,
                            {"model/stl", "application/wavefront-stl", "application/vnd.ms-pki.stl",
                             "application/x-navistyle", "application/x-stl"},
                            "STereo Lithography (*.stl)", {".stl"}, &LoadStl, true, &SaveStl);
}

}  // namespace tavrel
