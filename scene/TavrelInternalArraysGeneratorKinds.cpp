// The arrays generator's geometry kinds: point sets, triangle, fan, strip and quad sets, line
// sets and face sets, with their wireframe pairs; the normals and triangles they take from the
// normal generation and the triangulation.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "scene/TavrelInternalArraysGenerator.h"
#include "scene/TavrelShapes.h"
#include "scene/TavrelTriangulate.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace internal {

// The defaults of TVrml1Hints hold when the state has no ShapeHints node. An ordering value of 0
// still gives Ccw, but keeps Solid false whatever the shape type says, because culling needs a
// known winding.
TVrml1Hints Vrml1Hints(TX3DGraphTraverseState* State) {
  TVrml1Hints H;
  if (auto* Hints = dynamic_cast<TShapeHintsNode_1*>(State->Vrml1State().ShapeHints())) {
    const int32_t Ordering = Hints->FdVertexOrdering->Value();
    H.Ccw = Ordering != 1;
    H.Solid = Ordering != 0 && Hints->FdShapeType->Value() == 1;
    H.Convex = Hints->FdFaceType->Value() == 1;
    H.CreaseAngle = Hints->FdCreaseAngle->Value();
  }
  return H;
}

// The face's coordinate numbers are copied into Faces, and passing Begin as the offset turns the
// triangulation's corners back into positions of Index. For Begin 5 and End 9 the scratch holds
// four numbers, and a triangle of corners 0, 2, 3 is delivered as 5, 7, 8.
void FaceSetFaceTriangles(const TInt32List& Index, const TVector3List& Points, int32_t Begin, int32_t End,
                          std::vector<int32_t>& Faces, const std::function<void(const TVector3Integer&)>& Triangle) {
  Faces.resize(size_t(End - Begin));
  // A position past the end of Index reads as coordinate 0, the same answer CoordIndexAt gives.
  for (int32_t I = Begin; I < End; ++I) Faces[size_t(I - Begin)] = I < Index.Count() ? Index[I] : 0;
  TriangulateFace(Faces.data(), End - Begin, Points.ItemsPointer(), int32_t(Points.Count()), Triangle, Begin);
}

namespace {

// The counts below follow the generators' PrepareIndexesPrimitives without wireframe, and the
// check of GenerateArrays: when an index value the arrays would use names a coordinate past
// Points, the arrays are left empty. They write no warning: the generation itself does.

// Whether an index value names no coordinate (a negative one read as unsigned included).
bool CountPastPoints(int32_t Value, int64_t PointsCount) { return int64_t(uint32_t(Value)) >= PointsCount; }

// The number of positions the generator reads from Index.
int32_t CountedPositions(const TInt32List& Index) {
  // Positions are int32_t throughout the generators, so a longer list is cut at the largest one.
  return int32_t(std::min<int64_t>(Index.Count(), std::numeric_limits<int32_t>::max()));
}

// The ranges of MakeCoordRanges: with Index, the runs of non-negative values; without it, the
// geometry's counts over PointsCount coordinates, up to the first that runs past them.
void CountRanges(TAbstractGeometryNode* Geometry, const TInt32List* Index, int64_t PointsCount,
                 const std::function<void(int32_t Begin, int32_t End)>& Range) {
  if (Index) {
    const int32_t N = CountedPositions(*Index);
    int32_t Begin = 0;
    // The loop goes one step past the last value, so a final run without a closing negative value
    // is delivered too. The values 0 1 2 -1 3 4 5 give the ranges [0, 3) and [4, 7).
    for (int32_t I = 0; I <= N; ++I) {
      if (I < N && (*Index)[I] >= 0) continue;
      // Two negative values in a row enclose an empty run, which is not delivered.
      if (I > Begin) Range(Begin, I);
      Begin = I + 1;
    }
    return;
  }
  // FaceSetTriangles passes a null Geometry, so the branch for Index has to return before this
  // point.
  const TInt32List* Counts = nullptr;
  std::string PrimitiveNoun, CountCaption;
  int32_t MinCount = 0;
  if (!Geometry->InternalCoordRangesCounts(Counts, PrimitiveNoun, CountCaption, MinCount) || !Counts) return;
  int64_t Begin = 0;
  for (int64_t J = 0; J < Counts->Count(); ++J) {
    // A negative count is taken as zero, and the sum is 64-bit so that large counts cannot wrap.
    // With counts 3, 4, 5 over 8 coordinates the ranges are [0, 3) and [3, 7); the third would end
    // at 12, so the loop stops there.
    const int64_t End = Begin + std::max<int32_t>(0, (*Counts)[J]);
    if (End > PointsCount) break;
    Range(int32_t(Begin), int32_t(End));
    Begin = End;
  }
}

// Triangle sets (and QuadSet through its triangle index): every complete triple of positions.
int64_t TriangleSetTriangles(const TInt32List* Index, int64_t PointsCount) {
  const int32_t N =
      Index ? CountedPositions(*Index) : int32_t(std::min<int64_t>(PointsCount, std::numeric_limits<int32_t>::max()));
  // One or two positions left over at the end are dropped. Seven positions give two triangles, and
  // only the first six index values are checked, since the seventh never reaches the arrays.
  const int32_t Triangles = N / 3;
  if (Index)
    for (int64_t I = 0; I < int64_t(Triangles) * 3; ++I)
      if (CountPastPoints((*Index)[I], PointsCount)) return 0;
  return Triangles;
}

// Fan and strip sets: n - 2 triangles per range of at least three positions.
int64_t FanSetTriangles(TAbstractGeometryNode* Geometry, const TInt32List* Index, int64_t PointsCount) {
  int64_t Triangles = 0;
  bool PastPoints = false;
  CountRanges(Geometry, Index, PointsCount, [&](int32_t Begin, int32_t End) {
    // A range too short to draw adds nothing and its values are not checked either, because the
    // generator leaves it out of its indexes.
    if (End - Begin < 3) return;
    Triangles += End - Begin - 2;
    if (Index)
      for (int32_t I = Begin; I < End; ++I) PastPoints = PastPoints || CountPastPoints((*Index)[I], PointsCount);
  });
  return PastPoints ? 0 : Triangles;
}

// Indexed quad sets: two triangles per complete quad of positions.
int64_t QuadSetTriangles(const TInt32List& Index, int64_t PointsCount) {
  const int32_t N = CountedPositions(Index);
  int64_t Triangles = 0;
  // Values after the last complete quad are neither counted nor checked: ten values give two
  // quads, so four triangles, and the last two values are ignored.
  for (int32_t I = 0; I + 3 < N; I += 4) {
    for (int32_t K = I; K < I + 4; ++K)
      if (CountPastPoints(Index[K], PointsCount)) return 0;
    Triangles += 2;
  }
  return Triangles;
}

// Face sets: the runs of non-negative values of Index are the faces; a convex face of n
// positions gives n - 2 triangles, another face the triangles cut from it.
int64_t FaceSetTriangles(const TInt32List& Index, const TVector3List& Points, bool Convex) {
  const int64_t PointsCount = Points.Count();
  int64_t Triangles = 0;
  bool PastPoints = false;
  std::vector<int32_t> Faces;
  // Only positions that end up in a triangle may empty the result. A convex face of three or more
  // positions uses them all, but a corner dropped by the triangulation is not in the arrays, so
  // its value does not matter.
  const auto Uses = [&](int32_t Position) { PastPoints = PastPoints || CountPastPoints(Index[Position], PointsCount); };
  // The faces are cut again only to be counted: the generation warns about them.
  const TTriangulationWarningsMuted Muted;
  CountRanges(nullptr, &Index, PointsCount, [&](int32_t Begin, int32_t End) {
    if (End - Begin < 3) return;
    if (Convex) {
      Triangles += End - Begin - 2;
      for (int32_t P = Begin; P < End; ++P) Uses(P);
    } else {
      FaceSetFaceTriangles(Index, Points, Begin, End, Faces, [&](const TVector3Integer& T) {
        ++Triangles;
        Uses(T.X);
        Uses(T.Y);
        Uses(T.Z);
      });
    }
  });
  return PastPoints ? 0 : Triangles;
}

}  // namespace

int64_t ArraysTrianglesCount(TShape* Shape) {
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  TX3DGraphTraverseState* State = Shape->State();
  const TArraysGeneratorClass Generator = ArraysGeneratorClass(Geometry);
  // Without a generator the arrays hold the minimum-Z face of the local box: a fan of two.
  if (!Generator) return Shape->LocalBoundingBox().IsEmpty() ? 0 : 2;
  // Wireframe shading makes every generator draw lines.
  if (State->ShapeNode && State->ShapeNode->FdShading->EnumValue() == 3) return 0;
  TMFVec3f* Coord = nullptr;
  Geometry->CoordPoints(*State, Coord);
  // Without a coordinate list there are no positions to draw from, so the lists below can rely on
  // Coord.
  if (!Coord) return 0;
  const int64_t PointsCount = Coord->Count();
  // The index the generator reads positions through.
  TMFLong* CoordIndex = Geometry->CoordIndexField();
  // VRML 1.0 indexed nodes are asked for their own field when CoordIndexField gives nothing.
  if (!CoordIndex)
    if (auto* Indexed1 = dynamic_cast<TAbstractIndexedNode_1*>(Geometry)) CoordIndex = Indexed1->FdCoordIndex;
  const TInt32List* Index = CoordIndex ? &CoordIndex->ConstItems() : nullptr;
  // The choice below goes by the ClassName text of the generator table, so renaming an entry there
  // without changing these strings makes its count fall through to 0. A string_view compares the
  // characters, not the pointers.
  const std::string_view Kind = Generator->ClassName;
  if (Kind == "TTriangleSetGenerator") {
    // The quads are counted through the same triangle index that the constructor of
    // TTriangleSetGenerator puts in place of CoordIndex. The two have to stay alike.
    if (auto* Quads = dynamic_cast<TQuadSetNode*>(Geometry)) Index = &Quads->InternalTrianglesCoordIndex()->ConstItems();
    return TriangleSetTriangles(Index, PointsCount);
  }
  if (Kind == "TTriangleFanSetGenerator" || Kind == "TTriangleStripSetGenerator")
    return FanSetTriangles(Geometry, Index, PointsCount);
  if (Kind == "TQuadSetGenerator") return Index ? QuadSetTriangles(*Index, PointsCount) : 0;
  if (auto* Faces = dynamic_cast<TIndexedFaceSetNode*>(Geometry))
    return FaceSetTriangles(Faces->FdCoordIndex->ConstItems(), Coord->ConstItems(), Faces->FdConvex->Value());
  if (auto* Faces1 = dynamic_cast<TIndexedFaceSetNode_1*>(Geometry))
    return FaceSetTriangles(Faces1->FdCoordIndex->ConstItems(), Coord->ConstItems(), Vrml1Hints(State).Convex);
  // Points and lines.
  return 0;
}

}  // namespace internal

// ---------------------------------------------------------------------------------------------
// Normals computed for the shape (and cached by it)

void TAbstractNormalGenerator::SmoothNormals() {
  // Normals only points at the list held by the shape, so this generator must not outlive or free
  // it. FromCcw has to be set before the call, as it selects which way the normals face.
  Normals = &FShape->NormalsSmooth(FromCcw);
  FNorImplementation = niPerCoordinate;
}

void TAbstractNormalGenerator::AutomaticNormals(float CreaseAngle) {
  // Without coordinates nothing is computed and FNorImplementation keeps the value it had.
  if (!Coord) return;
  NormalsByFaceNumber = false;
  if (CreaseAngle == 0) {
    Normals = &FShape->NormalsFlat(FromCcw);
    FNorImplementation = niPerFace;
    // Flat normals count every face of the index field, empty ones too; ranges count only the
    // faces that have positions.
    NormalsByFaceNumber = true;
  } else if (CreaseAngle < 3.1415927f) {
    // With a crease angle, one coordinate may need different normals on different faces, so these
    // are stored by position in the index field and not by coordinate. An angle of 0.5 comes here;
    // 3.2 goes on to the smooth normals.
    Normals = &FShape->NormalsCreaseAngle(FromCcw, CreaseAngle);
    FNorImplementation = niPerPosition;
  } else {
    SmoothNormals();
  }
}

// Reads the sources from the traverse state and leaves everything as it was for other geometry.
// FNorImplementation ends as niNone whenever the state's normals cannot be used with their
// binding, which is how TIndexedFaceSet_1Generator knows that it must compute its own.
void TAbstractNormalGenerator::Vrml1Sources() {
  auto* G = dynamic_cast<TAbstractIndexedNode_1*>(FGeometry);
  if (!G) return;
  TVRML1State& V = FState->Vrml1State();
  TexCoordIndex = G->FdTextureCoordIndex;
  MaterialIndex = G->FdMaterialIndex;
  if (auto* B = dynamic_cast<TMaterialBindingNode_1*>(V.MaterialBinding())) MaterialBinding = B->FdValue->Value();
  NormalIndex = G->FdNormalIndex;
  FromCcw = internal::Vrml1Hints(FState).Ccw;
  auto* NormalNode = dynamic_cast<TNormalNode*>(V.Normal());
  Normals = NormalNode ? &NormalNode->FdVector->ConstItems() : nullptr;
  FNorImplementation = niNone;
  if (!Normals || Normals->Count() == 0) return;
  auto* Binding = dynamic_cast<TNormalBindingNode_1*>(V.NormalBinding());
  const int32_t Value = Binding ? Binding->FdValue->Value() : 0;
  // Only the first value is looked at, so a list holding just -1 counts as having no indexes.
  const bool Indexed = NormalIndex->Count() > 0 && NormalIndex->ConstItems()[0] >= 0;
  // An indexed binding without indexes falls back to niNone. For example, binding 3 with a
  // normalIndex of -1 alone gives niNone, while with 0 1 2 it gives niPerFaceIndexed. Binding 6
  // takes the normals in coordinate order and so needs a CoordIndex.
  switch (Value) {
    case 0:
    case 7: FNorImplementation = Indexed ? niPerVertexIndexed : niNone; break;
    case 1: FNorImplementation = niOverall; break;
    case 2:
    case 4: FNorImplementation = niPerFace; break;
    case 3:
    case 5: FNorImplementation = Indexed ? niPerFaceIndexed : niNone; break;
    case 6: FNorImplementation = CoordIndex ? niPerCoordinate : niNone; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Point sets

void TPointSet_1Generator::PrepareIndexesPrimitives() { Arrays->Primitive = pkPoints; }

// The points are drawn unlit in one colour, that of the state's first material, whatever number of
// materials it holds. White stays when the state has no material.
void TPointSet_1Generator::GenerateCoordinateBegin() {
  TArraysGenerator::GenerateCoordinateBegin();
  Arrays->ForceUnlit = true;
  Arrays->ForcedUnlitColor = TVector4(1, 1, 1, 1);
  if (auto* Material = dynamic_cast<TMaterialNode_1*>(FState->Vrml1State().Material())) {
    TMaterialNode_1::TMaterialInfo_1* Info = Material->MaterialInfo(0);
    const TVector3 C = Info->DiffuseLikeColor();
    Arrays->ForcedUnlitColor = TVector4(C.X, C.Y, C.Z, Info->Opacity());
  }
}

void TPointSet_1Generator::GenerateCoordinate() {
  const int32_t N = CoordCount();
  for (int32_t I = 0; I < N; ++I) GenerateVertex(I);
}

TPointSetGenerator::TPointSetGenerator(TShape* Shape) : TAbstractColorGenerator(Shape) {
  TSFNode* Field = FGeometry->ColorField();
  SetColorNode(Field ? Field->Value() : nullptr);
  const int64_t Colors = ColorRGB ? ColorRGB->Count() : (ColorRGBA ? ColorRGBA->Count() : 0);
  // One colour per coordinate is needed. With 5 colours for 8 points the whole colour node is
  // dropped, so that the points take the single unlit colour and no read goes past the list.
  if (ColorNode && Coord && Colors < Coord->Count()) {
    LogWarning("VRML/X3D", "Not enough colors specified for PointSet");
    SetColorNode(nullptr);
  }
}

void TPointSetGenerator::PrepareIndexesPrimitives() { Arrays->Primitive = pkPoints; }

// The forced unlit colour is set after the inherited step, so it has the last word on the shape's
// lighting.
void TPointSetGenerator::GenerateCoordinateBegin() {
  TAbstractColorGenerator::GenerateCoordinateBegin();
  ForceUnlitEmissive();
}

void TPointSetGenerator::GenerateCoordinate() {
  const int32_t N = CoordCount();
  for (int32_t I = 0; I < N; ++I) GenerateVertex(I);
}

// ---------------------------------------------------------------------------------------------
// Triangle-based X3D geometry

void TAbstractCompleteGenerator::ComposedSources(TNorImplementation Given, TNorImplementation Smooth) {
  // Geometry that is not composed keeps the defaults, and niNone with them, so the constructor
  // that called this may still set other sources.
  auto* C = dynamic_cast<TAbstractComposedGeometryNode*>(FGeometry);
  if (!C) return;
  SetColorNode(C->FdColor->Value());
  ColorPerVertex = true;
  FromCcw = C->FdCcw->Value();
  Tangents = FGeometry->TangentItems();
  // Normals given by the node win over normalPerVertex, which only decides how missing ones are
  // made.
  if (const TVector3List* N = FGeometry->NormalItems()) {
    Normals = N;
    FNorImplementation = Given;
  } else if (C->FdNormalPerVertex->Value()) {
    // SmoothNormals reads FromCcw, set above, and always chooses niPerCoordinate. The caller's
    // choice therefore has to be stored after it.
    SmoothNormals();
    FNorImplementation = Smooth;
  } else {
    // With niNone the walk computes one normal per face and GenerateVertex below writes it into
    // each vertex.
    FNorImplementation = niNone;
  }
}

// Adds the computed face normal when no other normals exist. The wireframe walks return before
// they compute any face normal, so a default vector is written for them instead of a leftover
// value.
void TAbstractCompleteGenerator::GenerateVertex(int32_t IndexNum) {
  TAbstractSkinWeightsJointsGenerator::GenerateVertex(IndexNum);
  if (FNorImplementation == niNone) *Arrays->Normal(ArrayIndexNum) = Wireframe ? TVector3() : ComputedFaceNormal;
}

// Whoever asks for a normal gets the same one that GenerateVertex writes. The walks therefore
// compute the face normal before they ask for tangents or write vertices.
TVector3 TAbstractCompleteGenerator::GetNormal(int32_t IndexNum, int32_t RangeNumber) {
  if (FNorImplementation == niNone) return ComputedFaceNormal;
  return TAbstractSkinWeightsJointsGenerator::GetNormal(IndexNum, RangeNumber);
}

// A, B and C are positions in the index field, not coordinate numbers. Negate turns the normal
// round for geometry whose front faces are clockwise.
void TAbstractCompleteGenerator::ComputeFaceNormal(int32_t A, int32_t B, int32_t C, bool Negate) {
  if (FNorImplementation != niNone) return;
  ComputedFaceNormal = TriangleNormal(GetVertex(A), GetVertex(B), GetVertex(C));
  if (Negate) ComputedFaceNormal = -ComputedFaceNormal;
}

// The sum of the normals of both halves, brought back to unit length, gives a bent quad one normal
// between the two. The halves are the triangles that the walk of TQuadSetGenerator draws.
void TAbstractCompleteGenerator::ComputeQuadNormal(int32_t I) {
  if (FNorImplementation != niNone) return;
  const TVector3 P0 = GetVertex(I), P1 = GetVertex(I + 1), P2 = GetVertex(I + 2), P3 = GetVertex(I + 3);
  ComputedFaceNormal = (TriangleNormal(P0, P2, P3) + TriangleNormal(P0, P1, P2)).Normalize();
}

// Begin and End count single entries of WirePositions, two for each line, so both should be even.
void TAbstractCompleteGenerator::GenerateWirePairs(int64_t Begin, int64_t End) {
  const uint32_t* P = WirePositions->ItemsPointer();
  for (int64_t I = Begin; I < End; ++I) GenerateVertex(int32_t(P[I]));
}

TTriangleSetGenerator::TTriangleSetGenerator(TShape* Shape) : TAbstractCompleteGenerator(Shape) {
  // The replacement has to come before TexCoordIndex and ColorIndex are copied from CoordIndex, or
  // texture coordinates and colours would be read through a different index than the positions.
  if (auto* Quads = dynamic_cast<TQuadSetNode*>(FGeometry)) {
    FQuads = true;
    CoordIndex = Quads->InternalTrianglesCoordIndex();
  }
  TexCoordIndex = CoordIndex;
  ColorIndex = CoordIndex;
  ComposedSources(CoordIndex ? niPerCoordinate : niPerPosition, niPerCoordinate);
}

void TTriangleSetGenerator::PrepareIndexesPrimitives() {
  Arrays->Primitive = pkTriangles;
  const int32_t Triangles = CoordCount() / 3;
  if (WireframeShading()) {
    PrepareWireframe();
    // Three edges of two ends make six entries per triangle. This is an upper limit, as the halves
    // of quads use only four.
    WirePositions->SetCapacity(int64_t(Triangles) * 6);
    for (int32_t T = 0; T < Triangles; ++T) {
      const uint32_t A = uint32_t(3 * T), B = A + 1, C = A + 2;
      // Each pair of triangles is one quad, and its shared diagonal is not drawn: the even half
      // leaves out C-A and the odd half A-B. For the first quad the lines join positions 0-1, 1-2,
      // 4-5 and 5-3.
      if (!FQuads)
        WirePositions->AddRange({A, B, B, C, C, A});
      else if (T % 2 == 0)
        WirePositions->AddRange({A, B, B, C});
      else
        WirePositions->AddRange({B, C, C, A});
      AddFace(3 * T, 3 * T + 3, FQuads ? 4 : 6);
    }
    PutWirePositions();
    return;
  }
  // Only complete triples are copied. A negative value becomes a very large unsigned one, -1
  // becoming 4294967295, and so counts as past the coordinates.
  if (CoordIndex) {
    IndexesFromCoordIndex = std::make_unique<TUInt32List>();
    IndexesFromCoordIndex->SetCount(int64_t(Triangles) * 3);
    const int32_t* Src = CoordIndex->ConstItems().ItemsPointer();
    uint32_t* Out = IndexesFromCoordIndex->ItemsPointer();
    for (int64_t I = 0; I < int64_t(Triangles) * 3; ++I) Out[I] = uint32_t(Src[I]);
  }
  for (int32_t T = 0; T < Triangles; ++T) AddFace(3 * T, 3 * T + 3, 3);
}

void TTriangleSetGenerator::GenerateCoordinate() {
  if (Wireframe) {
    GenerateWirePairs(0, WirePositions->Count());
    return;
  }
  const int32_t N = CoordCount();
  // The normal and the tangent belong to the whole triangle, so they are computed before its first
  // vertex is written.
  for (int32_t I = 0; I + 2 < N; I += 3) {
    ComputeFaceNormal(I, I + 1, I + 2, false);
    CalculateTangentVectors(I, I + 1, I + 2);
    GenerateVertex(I);
    GenerateVertex(I + 1);
    GenerateVertex(I + 2);
  }
}

// Without an index a position is the coordinate number itself, so niPerPosition then reads the
// normals in coordinate order. Strip() must not be asked here: during this constructor the call
// would still reach the fan's version, even for a strip.
TTriangleFanSetGenerator::TTriangleFanSetGenerator(TShape* Shape) : TAbstractCompleteGenerator(Shape) {
  TexCoordIndex = CoordIndex;
  ColorIndex = CoordIndex;
  const TNorImplementation N = CoordIndex ? niPerCoordinate : niPerPosition;
  ComposedSources(N, N);
}

void TTriangleFanSetGenerator::PrepareIndexesPrimitives() {
  if (WireframeShading()) {
    PrepareWireframe();
    MakeCoordRanges([&](int32_t, int32_t, int32_t B, int32_t E) {
      if (E - B < 3) return;
      for (int32_t I = B + 2; I < E; ++I) {
        // A fan keeps its first position as a corner, a strip moves on by one. For the range [4,
        // 8) the fan's triangles are 4 5 6 and 4 6 7, the strip's 4 5 6 and 5 6 7. Both give 12
        // entries, and inner edges are drawn twice.
        const uint32_t P = uint32_t(Strip() ? I - 2 : B), Q = uint32_t(I - 1), R = uint32_t(I);
        WirePositions->AddRange({P, Q, Q, R, R, P});
      }
      AddFace(B, E, int64_t(6) * (E - B - 2));
    });
    PutWirePositions();
    return;
  }
  Arrays->Primitive = Strip() ? pkTriangleStrip : pkTriangleFan;
  Arrays->Counts = std::make_unique<TCardinalList>();
  if (CoordIndex) IndexesFromCoordIndex = std::make_unique<TUInt32List>();
  // Without an index, the positions of the primitives drawn: a short one left out in between
  // would shift every later one onto the wrong coordinates.
  TUInt32List Drawn;
  bool Skipped = false, Shifted = false;
  MakeCoordRanges([&](int32_t, int32_t, int32_t B, int32_t E) {
    if (E - B < 3) {
      Skipped = true;
      return;
    }
    // Indexes are needed only when a short range comes before a drawn one. Counts 3, 2, 4 draw the
    // positions 0 1 2 5 6 7 8, which have a gap; counts 3, 4, 2 draw 0 to 6, which already lie in
    // order.
    Shifted = Shifted || Skipped;
    Arrays->Counts->Add(uint32_t(E - B));
    for (int32_t I = B; I < E; ++I)
      if (CoordIndex)
        IndexesFromCoordIndex->Add(uint32_t(CoordIndexAt(I)));
      else
        Drawn.Add(uint32_t(I));
    AddFace(B, E, E - B);
  });
  if (!CoordIndex && Shifted) {
    Arrays->Indexes = std::make_unique<TUInt32List>();
    Arrays->Indexes->Assign(Drawn);
  }
}

void TTriangleFanSetGenerator::GenerateCoordinate() {
  // The next entry of WirePositions to write. It moves only for ranges that are drawn, because the
  // preparation stored no pairs for the short ones.
  int64_t Wire = 0;
  MakeCoordRanges([&](int32_t RangeNumber, int32_t FaceNumber, int32_t B, int32_t E) {
    CurrentFaceNumber = FaceNumber;
    if (E - B < 3) {
      LogWarning("VRML/X3D", Strip() ? "Triangle strip has less than 3 vertexes." : "Triangle fan has less than 3 vertexes.");
      return;
    }
    GenerateCoordsRange(RangeNumber, B, E);
    if (Wireframe) {
      // The same number of entries that PrepareIndexesPrimitives stored for this range; if the two
      // differ, every later range takes the wrong pairs.
      const int64_t N = int64_t(6) * (E - B - 2);
      GenerateWirePairs(Wire, Wire + N);
      Wire += N;
      return;
    }
    const bool Negate = !FromCcw;
    // The first two vertices need a normal before the loop starts, so they take that of the first
    // triangle. Each later vertex takes the normal of the triangle it completes.
    ComputeFaceNormal(B, B + 1, B + 2, Negate);
    CalculateTangentVectors(B, B + 1, B + 2);
    GenerateVertex(B);
    GenerateVertex(B + 1);
    for (int32_t I = B; I + 2 < E; ++I) {
      // Every second triangle of a strip runs the other way round, so its first two corners are
      // swapped to keep all normals on one side. In a strip starting at 0 the triangles are taken
      // as 0 1 2, then 2 1 3, then 2 3 4.
      if (!Strip())
        ComputeFaceNormal(B, I + 1, I + 2, Negate);
      else if ((I - B) % 2 == 0)
        ComputeFaceNormal(I, I + 1, I + 2, Negate);
      else
        ComputeFaceNormal(I + 1, I, I + 2, Negate);
      GenerateVertex(I + 2);
    }
  });
}

TTriangleStripSetGenerator::TTriangleStripSetGenerator(TShape* Shape) : TTriangleFanSetGenerator(Shape) {
  if (dynamic_cast<TIndexedTriangleMeshNode_1*>(FGeometry)) {
    FVrml1 = true;
    // This runs after the fan's constructor and replaces the texture-coordinate index and the
    // normals chosen there with the VRML 1.0 ones.
    Vrml1Sources();
    const internal::TVrml1Hints H = internal::Vrml1Hints(FState);
    FVrml1Ccw = H.Ccw;
    FVrml1Solid = H.Solid;
  }
}

void TTriangleStripSetGenerator::GenerateCoordinateBegin() {
  TTriangleFanSetGenerator::GenerateCoordinateBegin();
  if (!FVrml1) return;
  // Culling and winding come from ShapeHints here, so they are written after the inherited step
  // and replace what it may have set.
  Arrays->CullFace = FVrml1Solid;
  Arrays->FrontFaceCcw = FVrml1Ccw;
}

TQuadSetGenerator::TQuadSetGenerator(TShape* Shape) : TAbstractCompleteGenerator(Shape) {
  TexCoordIndex = CoordIndex;
  ColorIndex = CoordIndex;
  // This generator reads its quads through CoordIndex, so both given and smooth normals follow the
  // coordinates.
  ComposedSources(niPerCoordinate, niPerCoordinate);
}

void TQuadSetGenerator::PrepareIndexesPrimitives() {
  Arrays->Primitive = pkTriangles;
  const int32_t N = CoordCount();
  if (WireframeShading()) {
    PrepareWireframe();
    for (int32_t I = 0; I + 3 < N; I += 4) {
      const uint32_t A = uint32_t(I);
      // Only the four outer edges are drawn, eight entries per quad, without the diagonal between
      // the two triangles.
      WirePositions->AddRange({A, A + 1, A + 1, A + 2, A + 2, A + 3, A + 3, A});
      AddFace(I, I + 4, 8);
    }
    PutWirePositions();
    return;
  }
  IndexesFromCoordIndex = std::make_unique<TUInt32List>();
  if (N >= 4) IndexesFromCoordIndex->SetCapacity(int64_t(N / 4) * 6);
  for (int32_t I = 0; I + 3 < N; I += 4) {
    const uint32_t A = uint32_t(CoordIndexAt(I)), B = uint32_t(CoordIndexAt(I + 1)), C = uint32_t(CoordIndexAt(I + 2)),
                   D = uint32_t(CoordIndexAt(I + 3));
    // The order A B C, A C D has to match the positions written by GenerateCoordinate, as both
    // describe the same six vertices. A quad at positions 4 to 7 is walked as 4 5 6 4 6 7.
    IndexesFromCoordIndex->AddRange({A, B, C, A, C, D});
    AddFace(I, I + 4, 6);
  }
}

void TQuadSetGenerator::GenerateCoordinate() {
  if (Wireframe) {
    GenerateWirePairs(0, WirePositions->Count());
    return;
  }
  const int32_t N = CoordCount();
  for (int32_t I = 0; I + 3 < N; I += 4) {
    ComputeQuadNormal(I);
    // Both triangles share the tangent of the first, as they share one normal.
    CalculateTangentVectors(I, I + 1, I + 2);
    for (const int32_t P : {I, I + 1, I + 2, I, I + 2, I + 3}) GenerateVertex(P);
  }
}

// ---------------------------------------------------------------------------------------------
// Line sets

void TAbstractLineSetGenerator::PrepareIndexesPrimitives() {
  // There is no wireframe case, as these are lines already, and no faces are recorded. Each range
  // becomes one entry of Counts, and the negative separators never reach the indexes.
  Arrays->Primitive = LinePrimitive;
  Arrays->Counts = std::make_unique<TCardinalList>();
  if (CoordIndex) IndexesFromCoordIndex = std::make_unique<TUInt32List>();
  MakeCoordRanges([&](int32_t, int32_t, int32_t B, int32_t E) {
    Arrays->Counts->Add(uint32_t(E - B));
    if (CoordIndex)
      for (int32_t I = B; I < E; ++I) IndexesFromCoordIndex->Add(uint32_t(CoordIndexAt(I)));
  });
}

void TAbstractLineSetGenerator::GenerateCoordinate() {
  MakeCoordRanges([&](int32_t RangeNumber, int32_t FaceNumber, int32_t B, int32_t E) {
    // Per-face values may be numbered with or without the empty faces, so both numbers are set
    // before the range's vertices are written.
    CurrentFaceNumber = FaceNumber;
    GenerateCoordsRange(RangeNumber, B, E);
    for (int32_t I = B; I < E; ++I) GenerateVertex(I);
  });
}

TLineSetGenerator::TLineSetGenerator(TShape* Shape) : TAbstractLineSetGenerator(Shape) {
  TSFNode* Field = FGeometry->ColorField();
  SetColorNode(Field ? Field->Value() : nullptr);
  // Geometry of neither type below keeps mode 0, so it is drawn as strips with colours per vertex.
  int32_t Mode = 0;
  if (auto* Indexed = dynamic_cast<TIndexedLineSetNode*>(FGeometry)) {
    ColorPerVertex = Indexed->FdColorPerVertex->Value();
    ColorIndex = Indexed->FdColorIndex;
    Mode = Indexed->FdMode->EnumValue();
  } else if (auto* Lines = dynamic_cast<TLineSetNode*>(FGeometry)) {
    Mode = Lines->FdMode->EnumValue();
  }
  switch (Mode) {
    case 0: LinePrimitive = pkLineStrip; break;
    case 1: LinePrimitive = pkLineLoop; break;
    case 2: LinePrimitive = pkLines; break;
    default: throw EInternalError("LineMode?");
  }
  // Lines have no surface to take a normal from, and GenerateCoordinateBegin makes them unlit.
  FNorImplementation = niZero;
}

void TLineSetGenerator::GenerateCoordinateBegin() {
  TAbstractLineSetGenerator::GenerateCoordinateBegin();
  ForceUnlitEmissive();
}

// Unlike the X3D lines, these are not forced to be unlit: materials and normals come from the VRML
// 1.0 state, and no normals are computed when it has none.
TIndexedLineSet_1Generator::TIndexedLineSet_1Generator(TShape* Shape) : TAbstractLineSetGenerator(Shape) {
  Vrml1Sources();
  LinePrimitive = pkLineStrip;
}

// ---------------------------------------------------------------------------------------------
// Face sets

void TAbstractIndexedFaceSetGenerator::FaceTriangles(int32_t Begin, int32_t End, std::vector<int32_t>& Triangles) {
  // The triangles are added at the end of the list, three positions each, so faces passed in order
  // stay in order. Both CoordIndex and Coord must exist.
  internal::FaceSetFaceTriangles(CoordIndex->ConstItems(), Coord->ConstItems(), Begin, End, FFaceIndices,
                                 [&](const TVector3Integer& T) {
                                   Triangles.push_back(T.X);
                                   Triangles.push_back(T.Y);
                                   Triangles.push_back(T.Z);
                                 });
}

void TAbstractIndexedFaceSetGenerator::PrepareIndexesPrimitives() {
  Arrays->Primitive = pkTriangles;
  const bool W = WireframeShading();
  FTriangles.clear();
  int64_t Entries = 0;
  // The first pass only counts the entries, so that the lists can be sized once and filled through
  // plain pointers. Any change to what the second pass writes must be made here too, or it would
  // write past their end.
  MakeCoordRanges([&](int32_t, int32_t, int32_t B, int32_t E) {
    if (W)
      Entries += int64_t(2) * (E - B);
    else if (!Convex) {
      const size_t Before = FTriangles.size();
      FaceTriangles(B, E, FTriangles);
      Entries += int64_t(FTriangles.size() - Before);
      // A face of three positions can be cut in one way only. With more, the cut depends on where
      // the coordinates lie, so moving them may call for other triangles.
      if (E - B > 3) Arrays->TrianglesFromCoordinates = true;
    } else
      Entries += int64_t(3) * std::max(E - B - 2, 0);
  });
  if (W) PrepareWireframe();
  if (FacesNeeded) {
    Arrays->Faces = std::make_unique<TFaceIndexList>();
    Arrays->Faces->SetCapacity(Entries);
  }
  IndexesFromCoordIndex = std::make_unique<TUInt32List>();
  CoordIndexPositions = std::make_unique<TUInt32List>();
  IndexesFromCoordIndex->SetCount(Entries);
  CoordIndexPositions->SetCount(Entries);
  uint32_t* Values = IndexesFromCoordIndex->ItemsPointer();
  uint32_t* Positions = CoordIndexPositions->ItemsPointer();
  const int32_t* Index = CoordIndex->ConstItems().ItemsPointer();
  int64_t N = 0;
  size_t T = 0;
  // Each entry keeps both the coordinate number and the position it came from. The coordinate
  // number serves values that follow the coordinates, the position those that differ from one face
  // corner to another.
  auto Put = [&](int32_t P) {
    Positions[N] = uint32_t(P);
    Values[N] = uint32_t(Index[P]);
    ++N;
  };
  MakeCoordRanges([&](int32_t, int32_t, int32_t B, int32_t E) {
    const int64_t Start = N;
    if (W) {
      for (int32_t I = B; I + 1 < E; ++I) {
        Put(I);
        Put(I + 1);
      }
      // The closing edge from the last position back to the first.
      Put(E - 1);
      Put(B);
    } else if (!Convex) {
      // The triangles found by the first pass, in the same order.
      while (T < FTriangles.size() && FTriangles[T] >= B && FTriangles[T] < E) Put(FTriangles[T++]);
    } else {
      // A convex face is cut as a fan around its first position: five positions from 0 give 0 1 2,
      // 0 2 3 and 0 3 4, so nine entries. A face of fewer than three gives none.
      for (int32_t I = B; I + 2 < E; ++I) {
        Put(B);
        Put(I + 1);
        Put(I + 2);
      }
    }
    AddFace(B, E, N - Start);
  });
}

void TAbstractIndexedFaceSetGenerator::GenerateCoordinate() {
  const bool W = Wireframe;
  // Steps through FTriangles across all faces. Its positions lie in face order, so the bounds B
  // and E stop it at the next face, and a face without triangles takes nothing.
  size_t T = 0;
  MakeCoordRanges([&](int32_t RangeNumber, int32_t FaceNumber, int32_t B, int32_t E) {
    CurrentFaceNumber = FaceNumber;
    GenerateCoordsRange(RangeNumber, B, E);
    // One tangent serves the whole face, taken from its first three positions; a shorter face has
    // no triangle to take it from. The vertices must then follow in exactly the order of
    // CoordIndexPositions.
    if (E - B >= 3) CalculateTangentVectors(B, B + 1, B + 2);
    if (W) {
      for (int32_t I = B; I + 1 < E; ++I) {
        GenerateVertex(I);
        GenerateVertex(I + 1);
      }
      GenerateVertex(E - 1);
      GenerateVertex(B);
    } else if (!Convex) {
      while (T < FTriangles.size() && FTriangles[T] >= B && FTriangles[T] < E) GenerateVertex(FTriangles[T++]);
    } else {
      for (int32_t I = B; I + 2 < E; ++I) {
        GenerateVertex(B);
        GenerateVertex(I + 1);
        GenerateVertex(I + 2);
      }
    }
  });
}

TIndexedFaceSetGenerator::TIndexedFaceSetGenerator(TShape* Shape) : TAbstractIndexedFaceSetGenerator(Shape) {
  // The cast is unchecked, so this class may only be made for a TIndexedFaceSetNode.
  auto* G = static_cast<TIndexedFaceSetNode*>(FGeometry);
  TexCoordIndex = G->FdTexCoordIndex;
  SetColorNode(G->FdColor->Value());
  ColorPerVertex = G->FdColorPerVertex->Value();
  ColorIndex = G->FdColorIndex;
  FromCcw = G->FdCcw->Value();
  Convex = G->FdConvex->Value();
  CreaseAngle = G->FdCreaseAngle->Value();
  Tangents = FGeometry->TangentItems();
  if (const TVector3List* N = FGeometry->NormalItems()) {
    Normals = N;
    NormalIndex = G->FdNormalIndex;
    // An empty normalIndex means that the normals follow the coordinates, or the faces when they
    // are per face.
    const bool Indexed = G->FdNormalIndex->Count() > 0;
    if (G->FdNormalPerVertex->Value())
      FNorImplementation = Indexed ? niPerVertexIndexed : niPerCoordinate;
    else
      FNorImplementation = Indexed ? niPerFaceIndexed : niPerFace;
  } else {
    // Computed normals depend on FromCcw and CreaseAngle, so both are read before this. The
    // creaseAngle has no effect when the node gives its own normals.
    AutomaticNormals(CreaseAngle);
  }
}

TIndexedFaceSet_1Generator::TIndexedFaceSet_1Generator(TShape* Shape) : TAbstractIndexedFaceSetGenerator(Shape) {
  Vrml1Sources();
  const internal::TVrml1Hints H = internal::Vrml1Hints(FState);
  FCcw = H.Ccw;
  FSolid = H.Solid;
  Convex = H.Convex;
  CreaseAngle = H.CreaseAngle;
  // Normals from the state come first; computed ones fill in only when Vrml1Sources found none
  // that fit their binding.
  if (FNorImplementation == niNone) AutomaticNormals(CreaseAngle);
}

void TIndexedFaceSet_1Generator::GenerateCoordinateBegin() {
  TAbstractIndexedFaceSetGenerator::GenerateCoordinateBegin();
  // As in the VRML 1.0 strips, the hints are written after the inherited step so that they decide
  // culling and winding.
  Arrays->CullFace = FSolid;
  Arrays->FrontFaceCcw = FCcw;
}

}  // namespace tavrel
