// The arrays generator's flow: indexes, the indexed or expanded choice, positions, the copies
// into the interleaved blocks, face ranges and wireframe pairs; and the choice of generator.
#include "scene/TavrelInternalArraysGenerator.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// Coord may still be null after the check passes, which GenerateArrays answers with empty arrays.
// CoordIndex stays null for geometry without an index, and the methods below then take an index
// number as the coordinate number itself.
TArraysGenerator::TArraysGenerator(TShape* Shape)
    : FShape(Shape), FState(Shape->State()), FGeometry(Shape->Geometry()) {
  CheckCondition(FGeometry->CoordPoints(*FState, Coord), "TAbstractCoordinateRenderer is only for coordinate-based nodes");
  if (TMFLong* Index = FGeometry->CoordIndexField())
    CoordIndex = Index;
  else if (auto* Indexed1 = dynamic_cast<TAbstractIndexedNode_1*>(FGeometry))
    CoordIndex = Indexed1->FdCoordIndex;
}

TArraysGenerator::~TArraysGenerator() = default;

// The order is fixed: the subclass prepares indexes, they are checked, the attributes decide
// between indexed and expanded arrays, the count is set, and only then is vertex data copied.
// Ownership of the result passes to the caller, so each call starts with a new Arrays object.
std::unique_ptr<TGeometryArrays> TArraysGenerator::GenerateArrays() {
  Arrays = std::make_unique<TGeometryArrays>();
  if (!Coord) return std::move(Arrays);
  IndexesFromCoordIndex.reset();
  // GenerateVertex raises this before use in the expanded case, so starting at -1 makes the first
  // vertex 0.
  ArrayIndexNum = -1;
  Wireframe = false;

  // These lists serve one run only. The destructor frees them on the early returns and on an
  // exception too, so a second call cannot meet old positions.
  struct TCleanup {
    TArraysGenerator* G;
    ~TCleanup() {
      G->IndexesFromCoordIndex.reset();
      G->CoordIndexPositions.reset();
      G->WirePositions.reset();
    }
  } Cleanup{this};

  PrepareIndexesPrimitives();

  const int64_t CoordsCount = Coord->Count();
  if (IndexesFromCoordIndex && IndexesFromCoordIndex->Count() > 0) {
    const uint32_t* P = IndexesFromCoordIndex->ItemsPointer();
    const uint32_t Max = *std::max_element(P, P + IndexesFromCoordIndex->Count());
    // The largest index decides for all of them: with 8 coordinates, 7 passes and 8 is refused. A
    // negative index stored as unsigned becomes huge, -1 being 4294967295, and is caught by the
    // same test because the comparison is made in 64 bits.
    if (int64_t(Max) >= CoordsCount) {
      if (CoordIndex)
        CoordIndex->WarnWrongVertexIndex(FGeometry->X3DType(), int32_t(Max), int32_t(CoordsCount));
      else
        LogWarningFormat("X3D", "Wrong vertex index in %s: %d, but only %d coordinates", FGeometry->X3DType(),
                         int64_t(Max), CoordsCount);
      // Nothing of what was prepared: no vertices, and no counts, indexes or faces that would
      // name them.
      Arrays = std::make_unique<TGeometryArrays>();
      return std::move(Arrays);
    }
  }

  bool AllowIndexed = true;
  // The flag goes by reference: a subclass clears it when some attribute cannot be shared by all
  // uses of a coordinate.
  PrepareAttributes(AllowIndexed);
  // Take 8 coordinates and 36 indexes. If indexing is allowed, the arrays hold 8 vertices in the
  // geometry's order and the 36 indexes are kept for drawing. If not, the arrays hold 36 vertices,
  // one for each index, and no index list. Without indexes the coordinates are used as they stand.
  Arrays->CoordinatePreserveGeometryOrder = AllowIndexed || !IndexesFromCoordIndex;
  if (Arrays->CoordinatePreserveGeometryOrder) {
    // The move leaves IndexesFromCoordIndex null, which AssignToInterleavedArrays reads as a
    // direct copy. In the expanded case the list stays, as the copies still need it.
    if (IndexesFromCoordIndex) Arrays->Indexes = std::move(IndexesFromCoordIndex);
    Arrays->SetCount(int32_t(std::min<int64_t>(CoordsCount, std::numeric_limits<int32_t>::max())));
  } else {
    Arrays->SetCount(int32_t(IndexesFromCoordIndex->Count()));
  }

  // This must follow SetCount, which fixes how many vertices are copied. False means that the
  // source is numbered by coordinate.
  AssignCoordinate("coordinates", 0, Coord->ConstItems().ItemsPointer(), sizeof(TVector3), CoordsCount, false);

  if (LogShapes)
    LogWrite("Renderer",
             Format("Shape %s rendered:\r\n- using original indexes (desired, makes more compact GPU representation "
                    "(array count)): %s\r\n- preserving geometry order (desired, makes updating "
                    "CoordinateInterpolator faster): %s\r\n- array count: %d",
                    FShape->DescriptiveName(), AllowIndexed ? "True" : "False",
                    Arrays->CoordinatePreserveGeometryOrder ? "True" : "False", Arrays->Count()));

  // Declared before GenerateCoordinateBegin, so the end call is made even if generating throws. As
  // the later local it is destroyed before Cleanup, so the position lists still exist while it
  // runs.
  struct TEnd {
    TArraysGenerator* G;
    ~TEnd() { G->GenerateCoordinateEnd(); }
  } End{this};
  GenerateCoordinateBegin();
  GenerateCoordinate();
  return std::move(Arrays);
}

// Only the range error is turned into a warning and an empty result, so one bad geometry does not
// stop the others; other exceptions go on to the caller.
std::unique_ptr<TGeometryArrays> TArraysGenerator::GenerateArraysOrWarn() {
  try {
    return GenerateArrays();
  } catch (const EAssignInterleavedRangeError& E) {
    LogWarning("X3D",
               Format("Geometry %s cannot be drawn, it is left out: %s", FGeometry->DescriptiveName(), E.Message()));
    return std::make_unique<TGeometryArrays>();
  }
}

// Sets the array slot for one corner. For coordIndex 5, 2, 7 the slots are 5, 2, 7 with indexed
// arrays and 0, 1, 2 with expanded ones. The expanded case counts calls and ignores IndexNum, so
// the corners must be generated in the order of the prepared index list.
void TArraysGenerator::GenerateVertex(int32_t IndexNum) {
  if (!CoordIndex)
    ArrayIndexNum = IndexNum;
  else if (!Arrays->Indexes)
    ++ArrayIndexNum;
  else
    ArrayIndexNum = CoordIndexAt(IndexNum);
  // ArrayIndexNum is the slot that vertex data is written to, so it is checked here, once, ahead
  // of those writes.
  if (ArrayIndexNum < 0 || ArrayIndexNum >= Arrays->Count())
    throw EAssignInterleavedRangeError(
        Format("Vertex %d written outside the arrays of %d vertexes", ArrayIndexNum, Arrays->Count()));
}

// The base only remembers the number of the range.
void TArraysGenerator::GenerateCoordsRange(int32_t RangeNumber, int32_t, int32_t) { CurrentRangeNumber = RangeNumber; }

// The base leaves the flag as it is, so indexing stays allowed unless an override clears it.
// Geometry that is not composed keeps the culling and winding defaults of the new arrays.
void TArraysGenerator::PrepareAttributes(bool&) {
  if (auto* Composed = dynamic_cast<TAbstractComposedGeometryNode*>(FGeometry)) {
    Arrays->CullFace = Composed->FdSolid->Value();
    Arrays->FrontFaceCcw = Composed->FdCcw->Value();
  }
}

// --- copies

void TArraysGenerator::AssignToInterleaved(const char* InfoName, void* Target, int32_t TargetStride,
                                           int32_t TargetCount, const void* Source, int32_t ItemSize,
                                           int64_t SourceCount) {
  // Checked before the first byte is copied. A longer source is accepted and its extra items are
  // ignored.
  if (SourceCount < TargetCount)
    throw EAssignInterleavedRangeError(
        Format("Not enough items in %s: %d, but at least %d required", InfoName, SourceCount, TargetCount));
  auto* T = static_cast<uint8_t*>(Target);
  const auto* S = static_cast<const uint8_t*>(Source);
  // The source is tightly packed and steps by the item size, while the target steps over a whole
  // vertex. With a stride of 24 and items of 12 bytes, item 2 is read at byte 24 and written at
  // byte 48.
  for (int32_t I = 0; I < TargetCount; ++I, T += TargetStride, S += ItemSize) std::memcpy(T, S, size_t(ItemSize));
}

void TArraysGenerator::AssignToInterleavedIndexed(const char* InfoName, void* Target, int32_t TargetStride,
                                                  int32_t TargetCount, const void* Source, int32_t ItemSize,
                                                  int64_t SourceCount, const TUInt32List& Indexes) {
  if (Indexes.Count() < TargetCount)
    throw EAssignInterleavedRangeError(
        Format("Not enough items in %s: %d, but at least %d required", InfoName, Indexes.Count(), TargetCount));
  auto* T = static_cast<uint8_t*>(Target);
  const auto* S = static_cast<const uint8_t*>(Source);
  const uint32_t* Ix = Indexes.ItemsPointer();
  for (int32_t I = 0; I < TargetCount; ++I, T += TargetStride) {
    const uint32_t Index = Ix[I];
    // Each index is tested just before its copy, so the items before a bad one are already written
    // when this throws; GenerateArraysOrWarn then returns new, empty arrays instead.
    if (int64_t(Index) >= SourceCount)
      throw EAssignInterleavedRangeError(
          Format("Invalid index: %d, but we have %d items in %s", int64_t(Index), SourceCount, InfoName));
    // The product is made in 64 bits, so a large index cannot overflow it. Index 5 with 12-byte
    // items reads from byte 60.
    std::memcpy(T, S + int64_t(Index) * ItemSize, size_t(ItemSize));
  }
}

// Gives all vertices the same value. Value must point to at least ItemSize bytes.
void TArraysGenerator::AssignToInterleavedConstant(void* Target, int32_t TargetStride, int32_t Count,
                                                   const void* Value, int32_t ItemSize) {
  auto* T = static_cast<uint8_t*>(Target);
  for (int32_t I = 0; I < Count; ++I, T += TargetStride) std::memcpy(T, Value, size_t(ItemSize));
}

// ByPosition tells how the source is numbered: by place in the index list if true, by coordinate
// if false. If a vertex comes from place 1, where coordIndex holds 2, the first reads source item
// 1 and the second item 2.
void TArraysGenerator::AssignToInterleavedArrays(const char* InfoName, void* Target, int32_t TargetStride,
                                                 const void* Source, int32_t ItemSize, int64_t SourceCount,
                                                 bool ByPosition) {
  const int32_t Count = Arrays->Count();
  if (Count == 0) return;
  // The positions have to be tried first: the branches below would use coordinate numbers, or no
  // index, and pick the wrong items for such a source.
  if (ByPosition && CoordIndexPositions)
    AssignToInterleavedIndexed(InfoName, Target, TargetStride, Count, Source, ItemSize, SourceCount,
                               *CoordIndexPositions);
  else if (ByPosition && !Arrays->CoordinatePreserveGeometryOrder)
    throw EInternalError(Format("%s: values by position without positions", ClassName()));
  else if (Arrays->CoordinatePreserveGeometryOrder || !IndexesFromCoordIndex)
    AssignToInterleaved(InfoName, Target, TargetStride, Count, Source, ItemSize, SourceCount);
  else
    AssignToInterleavedIndexed(InfoName, Target, TargetStride, Count, Source, ItemSize, SourceCount,
                               *IndexesFromCoordIndex);
}

// Offset is the place of the value inside one vertex, and CoordinateSize leads from one vertex to
// the next. With no vertices it returns before the block is asked for.
void TArraysGenerator::AssignCoordinate(const char* InfoName, int32_t Offset, const void* Source, int32_t ItemSize,
                                        int64_t SourceCount, bool ByPosition) {
  if (Arrays->Count() == 0) return;
  AssignToInterleavedArrays(InfoName, Arrays->CoordinateArray() + Offset, Arrays->CoordinateSize(), Source, ItemSize,
                            SourceCount, ByPosition);
}

// The same copy as AssignCoordinate, aimed at the separate attribute block with its own vertex
// size.
void TArraysGenerator::AssignAttribute(const char* InfoName, int32_t Offset, const void* Source, int32_t ItemSize,
                                       int64_t SourceCount, bool ByPosition) {
  if (Arrays->Count() == 0) return;
  AssignToInterleavedArrays(InfoName, Arrays->AttributeArray() + Offset, Arrays->AttributeSize(), Source, ItemSize,
                            SourceCount, ByPosition);
}

// --- reading the geometry

int32_t TArraysGenerator::CoordCount() const {
  const int64_t N = CoordIndex ? CoordIndex->Count() : (Coord ? Coord->Count() : 0);
  return int32_t(std::min<int64_t>(N, std::numeric_limits<int32_t>::max()));
}

// CoordIndex must be set. A place outside the list gives 0, whereas a separator inside it comes
// back as the negative number it is.
int32_t TArraysGenerator::CoordIndexAt(int32_t IndexNum) const {
  const TInt32List& L = CoordIndex->ConstItems();
  return IndexNum >= 0 && IndexNum < L.Count() ? L[IndexNum] : 0;
}

// IndexNum is a place in coordIndex when there is one, and otherwise the coordinate number.
TVector3 TArraysGenerator::GetVertex(int32_t IndexNum) {
  return Coord->ItemsSafe(CoordIndex ? CoordIndexAt(IndexNum) : IndexNum);
}

// Calls Handler for each face, strip or line with a half-open range, EndIndex being one past the
// last corner. The bounds are places in coordIndex if it exists, and coordinate numbers if not.
void TArraysGenerator::MakeCoordRanges(
    const std::function<void(int32_t RangeNumber, int32_t FaceNumber, int32_t BeginIndex, int32_t EndIndex)>&
        Handler) {
  if (CoordIndex) {
    const TInt32List& Index = CoordIndex->ConstItems();
    const int32_t N = CoordCount();
    int32_t Number = 0, Face = 0, Begin = 0;
    // The extra step at I == N closes a last range that has no separator after it, and the test
    // order keeps Index[N] from being read.
    for (int32_t I = 0; I <= N; ++I) {
      if (I == N || Index[I] < 0) {
        // Empty ranges are not reported but still count as faces, so per-face values stay aligned.
        // For 0 1 2 -1 -1 3 4 5 the calls are (0, 0, 0, 3) and (1, 2, 5, 8): the second range has
        // number 1 but face 2.
        if (I > Begin) Handler(Number++, Face, Begin, I);
        ++Face;
        Begin = I + 1;
      }
    }
    return;
  }
  const TInt32List* Counts = nullptr;
  std::string PrimitiveNoun, CountCaption;
  int32_t MinCount = 0;
  if (!FGeometry->InternalCoordRangesCounts(Counts, PrimitiveNoun, CountCaption, MinCount) || !Counts) return;
  const int64_t Coords = Coord->Count();
  int64_t Begin = 0;
  for (int64_t J = 0; J < Counts->Count(); ++J) {
    // A negative count is taken as 0, so ranges never run backwards. The sum is kept in 64 bits,
    // so large counts cannot overflow before the test below.
    const int64_t End = Begin + std::max<int32_t>(0, (*Counts)[J]);
    // With 6 coordinates and counts 3 and 4, the first range is 0 to 3; the second would end at 7,
    // so it is left out with all that follow.
    if (End > Coords) {
      LogWarning("VRML/X3D", Format("Too much %s (not enough coordinates) in %s", PrimitiveNoun, FGeometry->X3DType()));
      break;
    }
    Handler(int32_t(J), int32_t(J), int32_t(Begin), int32_t(End));
    Begin = End;
  }
}

// A state without a shape node has no shading to ask for and answers false.
bool TArraysGenerator::WireframeShading() {
  TAbstractShapeNode* Node = FState->ShapeNode;
  return Node && Node->FdShading->EnumValue() == 3;
}

// Lines are drawn in one plain colour: the material's emissive-like colour with its opacity as the
// fourth component, or opaque white when there is no shape node or no material info.
void TArraysGenerator::ForceUnlitEmissive() {
  Arrays->ForceUnlit = true;
  if (TMaterialInfo* Info = FState->ShapeNode ? FState->MaterialInfo() : nullptr) {
    const TVector3 C = Info->EmissiveLikeColor();
    Arrays->ForcedUnlitColor = TVector4(C.X, C.Y, C.Z, Info->Opacity());
  } else {
    Arrays->ForcedUnlitColor = TVector4(1, 1, 1, 1);
  }
}

// Must run before PutWirePositions, which reads the list made here. With pkLines each two entries
// of that list form one segment.
void TArraysGenerator::PrepareWireframe() {
  Wireframe = true;
  Arrays->Primitive = pkLines;
  ForceUnlitEmissive();
  WirePositions = std::make_unique<TUInt32List>();
}

// With coordIndex 4, 2, 7 and the pairs 0 1, 1 2, 2 0, the result is 4 2, 2 7, 7 4. These go to
// IndexesFromCoordIndex, so GenerateArrays still checks them and may expand them.
void TArraysGenerator::PutWirePositions() {
  const int64_t N = WirePositions->Count();
  const uint32_t* P = WirePositions->ItemsPointer();
  if (CoordIndex) {
    IndexesFromCoordIndex = std::make_unique<TUInt32List>();
    IndexesFromCoordIndex->SetCount(N);
    uint32_t* Out = IndexesFromCoordIndex->ItemsPointer();
    for (int64_t I = 0; I < N; ++I) Out[I] = uint32_t(CoordIndexAt(int32_t(P[I])));
  } else {
    // Without coordIndex a position is already the vertex number, so the list goes straight to the
    // final indexes. IndexesFromCoordIndex stays null and the vertices keep the geometry's order.
    Arrays->Indexes = std::make_unique<TUInt32List>();
    Arrays->Indexes->Assign(*WirePositions);
  }
}

// Adds the same index range Entries times, so that later code can find the face from an entry
// number: AddFace(5, 8, 3) appends three entries of 5 and 8. The list is created at the first call
// and stays null when faces are not needed.
void TArraysGenerator::AddFace(int32_t FirstIndex, int32_t PastLastIndex, int64_t Entries) {
  if (!FacesNeeded) return;
  if (!Arrays->Faces) Arrays->Faces = std::make_unique<TFaceIndexList>();
  for (int64_t I = 0; I < Entries; ++I) Arrays->Faces->Add(TFaceIndex{FirstIndex, PastLastIndex});
}

// --- choosing the generator

namespace {

// Gives each generator class a plain function of one common signature, which the descriptions
// below can hold as a pointer.
template <class T>
std::unique_ptr<TArraysGenerator> CreateArraysGenerator(TShape* Shape) {
  return std::make_unique<T>(Shape);
}

// These descriptions live as long as the program, so ArraysGeneratorClass can hand out their
// addresses and nobody has to free them.
const TArraysGeneratorClassInfo GenTriangleStripSetInfo{"TTriangleStripSetGenerator",
                                                     &CreateArraysGenerator<TTriangleStripSetGenerator>, true};
const TArraysGeneratorClassInfo GenIndexedFaceSet1Info{"TIndexedFaceSet_1Generator",
                                                    &CreateArraysGenerator<TIndexedFaceSet_1Generator>, true};
const TArraysGeneratorClassInfo GenIndexedFaceSetInfo{"TIndexedFaceSetGenerator",
                                                   &CreateArraysGenerator<TIndexedFaceSetGenerator>, true};
const TArraysGeneratorClassInfo GenIndexedLineSet1Info{"TIndexedLineSet_1Generator",
                                                    &CreateArraysGenerator<TIndexedLineSet_1Generator>, false};
const TArraysGeneratorClassInfo GenLineSetInfo{"TLineSetGenerator", &CreateArraysGenerator<TLineSetGenerator>, false};
const TArraysGeneratorClassInfo GenPointSet1Info{"TPointSet_1Generator", &CreateArraysGenerator<TPointSet_1Generator>, false};
const TArraysGeneratorClassInfo GenPointSetInfo{"TPointSetGenerator", &CreateArraysGenerator<TPointSetGenerator>, false};
const TArraysGeneratorClassInfo GenTriangleSetInfo{"TTriangleSetGenerator", &CreateArraysGenerator<TTriangleSetGenerator>,
                                                true};
const TArraysGeneratorClassInfo GenTriangleFanSetInfo{"TTriangleFanSetGenerator",
                                                   &CreateArraysGenerator<TTriangleFanSetGenerator>, true};
const TArraysGeneratorClassInfo GenQuadSetInfo{"TQuadSetGenerator", &CreateArraysGenerator<TQuadSetGenerator>, true};

}  // namespace

// The first match wins, and dynamic_cast accepts derived classes as well, so a node class derived
// from another listed one must be tested before it.
TArraysGeneratorClass ArraysGeneratorClass(TAbstractGeometryNode* Geometry) {
  if (!Geometry) return nullptr;
  // One generator may serve several node classes: this mesh node shares the strip generator with
  // the strip sets further down.
  if (dynamic_cast<TIndexedTriangleMeshNode_1*>(Geometry)) return &GenTriangleStripSetInfo;
  if (dynamic_cast<TIndexedFaceSetNode_1*>(Geometry)) return &GenIndexedFaceSet1Info;
  if (dynamic_cast<TIndexedFaceSetNode*>(Geometry)) return &GenIndexedFaceSetInfo;
  if (dynamic_cast<TIndexedLineSetNode_1*>(Geometry)) return &GenIndexedLineSet1Info;
  if (dynamic_cast<TIndexedLineSetNode*>(Geometry) || dynamic_cast<TLineSetNode*>(Geometry)) return &GenLineSetInfo;
  if (dynamic_cast<TPointSetNode_1*>(Geometry)) return &GenPointSet1Info;
  if (dynamic_cast<TPointSetNode*>(Geometry)) return &GenPointSetInfo;
  if (dynamic_cast<TTriangleSetNode*>(Geometry) || dynamic_cast<TIndexedTriangleSetNode*>(Geometry) ||
      dynamic_cast<TQuadSetNode*>(Geometry))
    return &GenTriangleSetInfo;
  if (dynamic_cast<TTriangleFanSetNode*>(Geometry) || dynamic_cast<TIndexedTriangleFanSetNode*>(Geometry))
    return &GenTriangleFanSetInfo;
  if (dynamic_cast<TTriangleStripSetNode*>(Geometry) || dynamic_cast<TIndexedTriangleStripSetNode*>(Geometry))
    return &GenTriangleStripSetInfo;
  if (dynamic_cast<TIndexedQuadSetNode*>(Geometry)) return &GenQuadSetInfo;
  // Geometry without a generator here gives nullptr, as a null argument does, so the caller has to
  // test the result before creating anything from it.
  return nullptr;
}

}  // namespace tavrel
