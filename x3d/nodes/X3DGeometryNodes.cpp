// The geometry base, the composed-geometry base and the coordinate-based node classes: ranges,
// counts, boxes, field accessors and the polygonizers.
#include <algorithm>
#include <limits>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "base/TavrelFormat.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DInternalGeometry.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

const TX3DNodeClassInfo& TAbstractCoordinateNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractCoordinateNode", &TAbstractCoordinateNodeGen::StaticClassInfo(), nullptr, "X3DCoordinateNode");
  return Info;
}

TAVREL_X3D_HAND_NODE_DEFINE(TCoordinateNode, "Coordinate")

namespace {

using internal::Clamp32;

// The declared box of the state's current Shape, when it has one that is not empty.
bool DeclaredShapeBox(const TX3DGraphTraverseState& State, TBox3D& Box) {
  if (!State.ShapeNode) return false;
  const TVector3 Center = State.ShapeNode->FdBboxCenter->Value();
  const TVector3 Size = State.ShapeNode->FdBboxSize->Value();
  Box = TBox3D::FromCenterSize(Center, Size);
  return !Box.IsEmpty();
}

// Null stands both for an empty field and for a node of another class, as dynamic_cast gives null
// for each; callers treat either as a coordinate-based node without points.
TMFVec3f* CoordinatePoints(TSFNode* Field) {
  if (auto* Coord = dynamic_cast<TCoordinateNode*>(Field->Value())) return Coord->FdPoint;
  return nullptr;
}

TMFFloat* FogDepth(TSFNode* Field) {
  if (auto* Fog = dynamic_cast<TFogCoordinateNode*>(Field->Value())) return Fog->FdDepth;
  return nullptr;
}

void* EnumerateFieldNodes(TX3DNode* Parent, const TEnumerateChildrenFunction& Func, TMFNode* Attrib,
                     std::initializer_list<TSFNode*> Fields) {
  // Attribute nodes come first, then the fields in the caller's order, with empty slots skipped.
  // The first non-null result from Func ends the walk and is returned, so Func can be used to
  // search.
  for (int32_t I = 0; I < Attrib->Count(); ++I)
    if (TX3DNode* Node = Attrib->Items(I))
      if (void* R = Func(Parent, Node)) return R;
  for (TSFNode* Field : Fields)
    if (TX3DNode* Node = Field->Value())
      if (void* R = Func(Parent, Node)) return R;
  return nullptr;
}

// The node whose base box operation falls back on its other box operation, on this thread. When
// that one falls back in turn, neither is overridden: the node knows nothing of its shape.
thread_local const TAbstractGeometryNode* BoxFallbackNode = nullptr;

// Marks Node as falling back for its lifetime.
class TBoxFallbackMark {
 public:
  // The earlier mark is saved and put back, not cleared, because box calls can nest across nodes:
  // an override may ask another geometry for its box in the middle of a fallback.
  explicit TBoxFallbackMark(const TAbstractGeometryNode* Node) : FSaved(BoxFallbackNode) { BoxFallbackNode = Node; }
  ~TBoxFallbackMark() { BoxFallbackNode = FSaved; }
  TBoxFallbackMark(const TBoxFallbackMark&) = delete;
  TBoxFallbackMark& operator=(const TBoxFallbackMark&) = delete;

 private:
  const TAbstractGeometryNode* FSaved;
};

// Triangles in groups of three (or quads of four) positions; a trailing incomplete group is ignored.
void PolygonizeGroups(int64_t Count, int32_t GroupSize, const TIndexedPolygonHandler& Handler) {
  uint32_t Indexes[4];
  // The test looks at the last position of the group. With Count = 7 and GroupSize = 3 the groups
  // start at 0 and 3; one at 6 would need position 8, so it is dropped.
  for (int64_t Off = 0; Off + GroupSize - 1 < Count; Off += GroupSize) {
    // These are positions in the index or coordinate list, not coordinate indexes read from it.
    for (int32_t I = 0; I < GroupSize; ++I) Indexes[I] = uint32_t(Off + I);
    Handler(std::span<const uint32_t>(Indexes, size_t(GroupSize)));
  }
}

// Positions Begin to End - 1 form one fan around Begin: 0 to 5 gives (0,1,2), (0,2,3), (0,3,4).
// Fewer than three positions give nothing.
void FanRange(int32_t Begin, int32_t End, const TIndexedPolygonHandler& Handler) {
  for (int32_t I = Begin; I + 2 < End; ++I) {
    const uint32_t T[3] = {uint32_t(Begin), uint32_t(I + 1), uint32_t(I + 2)};
    Handler(T);
  }
}

void StripRange(int32_t Begin, int32_t End, const TIndexedPolygonHandler& Handler) {
  // Every second triangle swaps its first two positions, as a strip would otherwise turn its
  // winding at each step. The range 0 to 5 gives (0,1,2), (2,1,3), (2,3,4), which wind the same
  // way.
  bool Even = true;
  for (int32_t A = Begin; A + 2 < End; ++A) {
    const uint32_t T[3] = {uint32_t(Even ? A : A + 1), uint32_t(Even ? A + 1 : A), uint32_t(A + 2)};
    Handler(T);
    Even = !Even;
  }
}

// Triangles of fans or strips split by counts: sum of the counts minus 2 for each, never below 0.
uint32_t CountsTriangles(const TInt32List& Counts) {
  // Summed in 64 bits, since many large counts can add up beyond 32 bits. Counts 5 and 4 give 3 +
  // 2 = 5 triangles.
  int64_t Sum = 0;
  for (int64_t I = 0; I < Counts.Count(); ++I) Sum += int64_t(Counts[I]) - 2;
  return Clamp32(Sum);
}

}  // namespace

// A run of n indexes closed by -1 makes n - 2 triangles, whether it is a fan, a strip or a face: 0
// 1 2 3 -1 4 5 6 gives 2 + 1 = 3.
uint32_t X3DIndexedRunsTrianglesCount(const TInt32List& Indexes) {
  int64_t Sum = 0, Run = 0;
  for (int64_t I = 0; I < Indexes.Count(); ++I) {
    if (Indexes[I] == -1) {
      Sum += std::max<int64_t>(0, Run - 2);
      Run = 0;
    } else {
      ++Run;
    }
  }
  // The last run may lack its -1. After a closing -1 Run is 0 here and nothing is added.
  Sum += std::max<int64_t>(0, Run - 2);
  return Clamp32(Sum);
}

// TAbstractGeometryNode ---------------------------------------------------------------------

const TX3DNodeClassInfo& TAbstractGeometryNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractGeometryNode", &TAbstractGeometryNodeGen::StaticClassInfo(), nullptr, "X3DGeometryNode");
  return Info;
}

TAbstractGeometryNode::TAbstractGeometryNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractGeometryNodeGen(Name, BaseUrl) {}

TShapeNode* TAbstractGeometryNode::ShapeHolding(TAbstractGeometryNode* Geometry) {
  auto* Shape = new TShapeNode();
  Shape->SetGeometry(Geometry);
  return Shape;
}

bool TAbstractGeometryNode::InternalCoordRangesCounts(const TInt32List*& Counts, std::string&, std::string&,
                                                      int32_t&) {
  Counts = nullptr;
  return false;
}

uint32_t TAbstractGeometryNode::PointsCount(const TMFVec3f* Coord) { return Coord ? Clamp32(Coord->Count()) : 0; }

// The sources are tried in turn: the box declared on the shape, the coordinates, the proxy, and
// last LocalBoundingBox moved by the state's transformation. The last step lets a subclass
// override just one of the two box operations.
TBox3D TAbstractGeometryNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                          const TX3DGraphTraverseState* ProxyState) {
  TBox3D Box;
  if (DeclaredShapeBox(State, Box)) return Box.Transform(State.Transformation.Transform);
  TMFVec3f* Coord = nullptr;
  if (CoordPoints(State, Coord)) {
    // A node based on coordinates but without any is empty; it must not go on to the proxy or the
    // fallback.
    if (!Coord) return TBox3D::Empty();
    return BoundingBoxOfListTransformed(Coord->ConstItems(), State.Transformation.Transform);
  }
  // ProxyState is dereferenced without a test, so a caller that passes ProxyGeometry must pass its
  // state too. The proxy gets no further proxy of its own.
  if (ProxyGeometry) return ProxyGeometry->BoundingBox(*ProxyState, nullptr, nullptr);
  // Reached again for the same node, this means that LocalBoundingBox was not overridden either;
  // without the test the two would call each other without end.
  if (BoxFallbackNode == this) return TBox3D::Empty();
  const TBoxFallbackMark Mark(this);
  return LocalBoundingBox(State, nullptr, ProxyState).Transform(State.Transformation.Transform);
}

// The mirror of BoundingBox without the transformation: same sources in the same order, then a
// fallback on BoundingBox with the transformation taken out.
TBox3D TAbstractGeometryNode::LocalBoundingBox(const TX3DGraphTraverseState& State,
                                               TAbstractGeometryNode* ProxyGeometry,
                                               const TX3DGraphTraverseState* ProxyState) {
  TBox3D Box;
  if (DeclaredShapeBox(State, Box)) return Box;
  TMFVec3f* Coord = nullptr;
  if (CoordPoints(State, Coord)) {
    if (!Coord) return TBox3D::Empty();
    return BoundingBoxOfListTransformed(Coord->ConstItems(), IdentityMatrix4);
  }
  if (ProxyGeometry) return ProxyGeometry->LocalBoundingBox(*ProxyState, nullptr, nullptr);
  if (BoxFallbackNode == this) return TBox3D::Empty();
  const TBoxFallbackMark Mark(this);
  TX3DGraphTraverseState Copy(State);
  // BoundingBox applies the state's transformation, so a reset one makes its result local. Only
  // the copy changes; the traversal's own state must stay as it is.
  Copy.Transformation = TTransformation();
  return BoundingBox(Copy, nullptr, ProxyState);
}

uint32_t TAbstractGeometryNode::VerticesCount(const TX3DGraphTraverseState& State,
                                              TAbstractGeometryNode* ProxyGeometry,
                                              const TX3DGraphTraverseState* ProxyState) {
  TMFVec3f* Coord = nullptr;
  if (CoordPoints(State, Coord)) return PointsCount(Coord);
  if (ProxyGeometry) return ProxyGeometry->VerticesCount(*ProxyState, nullptr, nullptr);
  throw EInternalError(Format(
      "%s: TAbstractGeometryNode.VerticesCount not overridden, and node not coordinate-based and without a Proxy",
      ClassName()));
}

// Coordinates alone do not tell how many triangles they form, so unlike VerticesCount this has no
// shortcut for coordinate-based nodes, and those without a proxy must override it.
uint32_t TAbstractGeometryNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode* ProxyGeometry,
                                               const TX3DGraphTraverseState* ProxyState) {
  if (ProxyGeometry) return ProxyGeometry->TrianglesCount(*ProxyState, nullptr, nullptr);
  throw EInternalError(
      Format("%s: TAbstractGeometryNode.TrianglesCount not overridden, and node without a Proxy", ClassName()));
}

// The result and Coord say different things: false means that the node is not based on
// coordinates, while true with a null Coord means that it is but has none at present. Callers must
// check both.
bool TAbstractGeometryNode::CoordPoints(const TX3DGraphTraverseState&, TMFVec3f*& Coord) {
  Coord = nullptr;
  return false;
}

bool TAbstractGeometryNode::SkinWeightsJoints(TVector4List*& Weights, TInt32List*& Joints) {
  Weights = nullptr;
  Joints = nullptr;
  return false;
}

void TAbstractGeometryNode::Polygonize(const TX3DGraphTraverseState&, const TIndexedPolygonHandler&) {}

bool TAbstractGeometryNode::TexCoordNode(const TX3DGraphTraverseState&, TX3DNode*& TexCoord) {
  TexCoord = nullptr;
  TSFNode* Field = TexCoordField();
  if (!Field) return false;
  TX3DNode* Node = Field->Value();
  // A node that the field does not allow is treated as absent. The result stays true, as it tells
  // only that the class has a texture coordinate field.
  if (Node && Field->NodeAllowed(Node)) TexCoord = Node;
  return true;
}

TAbstractGeometryNode* TAbstractGeometryNode::Proxy(TX3DGraphTraverseState*&) { return nullptr; }

// Throws only for a node that is not coordinate-based. Null still comes back for one without
// coordinates, which callers turn into zero triangles or no ranges.
TMFVec3f* TAbstractGeometryNode::CoordPointsOrRaise(const TX3DGraphTraverseState& State) {
  TMFVec3f* Coord = nullptr;
  if (!CoordPoints(State, Coord)) throw ENotCoordinateBasedNode(Format("Node %s is not a coordinate-based node", X3DType()));
  return Coord;
}

// Splits the coordinates into the half-open ranges Begin to End that fans, strips, lines and faces
// are built from. With an index field the ranges are positions in the index list, separated by
// negative values; otherwise the class's counts cut up the coordinate list itself.
void TAbstractGeometryNode::InternalMakeCoordRanges(const TX3DGraphTraverseState& State,
                                                    const TCoordRangeHandler& RangeHandler) {
  TMFVec3f* Coord = CoordPointsOrRaise(State);
  if (!Coord) return;
  if (TMFLong* IndexField = CoordIndexField()) {
    const TInt32List& Index = IndexField->ConstItems();
    const int32_t N = int32_t(std::min<int64_t>(Index.Count(), std::numeric_limits<int32_t>::max()));
    uint32_t Number = 0;
    int32_t Begin = 0;
    for (int32_t I = 0; I <= N; ++I) {
      // I == N acts as a final separator, so the last run needs no -1; it is tested first, as
      // Index[N] does not exist. For 0 1 2 -1 3 4 5 the handler gets (0, 0, 3) and (1, 4, 7).
      if (I == N || Index[I] < 0) {
        // Two separators in a row make an empty run, which gets neither a call nor a number, so
        // the numbers stay consecutive.
        if (I > Begin) RangeHandler(Number++, Begin, I);
        Begin = I + 1;
      }
    }
    return;
  }
  const TInt32List* Counts = nullptr;
  std::string PrimitiveNoun, CountCaption;
  int32_t MinCount = 0;
  if (!InternalCoordRangesCounts(Counts, PrimitiveNoun, CountCaption, MinCount))
    throw EInternalError(Format(
        "%s.InternalMakeCoordRanges: either CoordIndex or InternalCoordRangesCounts must be defined to split coordinates",
        ClassName()));
  const int64_t CoordCount = Coord->Count();
  int64_t Begin = 0;
  for (int64_t J = 0; Counts && J < Counts->Count(); ++J) {
    // A negative count is taken as 0: it consumes nothing and is too small.
    const int64_t Count = std::max<int32_t>(0, (*Counts)[J]);
    const int64_t End = Begin + Count;
    // The first count that runs past the coordinates ends the loop, and later ones are dropped
    // even if they would fit. With 10 coordinates and counts 4 4 4, ranges 0 to 4 and 4 to 8 are
    // given, and the third, ending at 12, is not.
    if (End > CoordCount) {
      LogWarning("VRML/X3D", Format("Too much %s (not enough coordinates) in %s", PrimitiveNoun, X3DType()));
      break;
    }
    // A count that is too small is skipped but still uses up its coordinates, so the ranges after
    // it stay in place. The number passed is that of the count, so it can jump, unlike with
    // indexes.
    if (Count < MinCount)
      LogWarning("VRML/X3D", Format("%s is less than %d in %s", CountCaption, MinCount, X3DType()));
    else
      RangeHandler(uint32_t(J), int32_t(Begin), int32_t(End));
    Begin = End;
  }
}

// Looks for the texture coordinate node whose mapping has the given name and reports its place, or
// null and -1. An empty name takes the first usable node. For a lone node the index is 0, as if it
// were a list of one.
TX3DNode* TAbstractGeometryNode::FindTextureMapping(const std::string& Mapping, int32_t& TexCoordIndex,
                                                    bool WarnIfNotFound) {
  TexCoordIndex = -1;
  TSFNode* Field = TexCoordField();
  if (!Field) return nullptr;
  TX3DNode* N = Field->Value();
  // The flag belongs to this node, not to a name: after the first warning, other names that are
  // not found stay silent too. This keeps repeated drawing from filling the log.
  const bool MayWarn = WarnIfNotFound && !Mapping.empty() && !FTextureMappingWarned;
  // Asked by the renderer for every shape it draws: InheritsFrom, no dynamic_cast.
  auto Single = [](TX3DNode* Node) {
    return Node && Node->InheritsFrom(TAbstractSingleTextureCoordinateNode::StaticClassInfo())
               ? static_cast<TAbstractSingleTextureCoordinateNode*>(Node)
               : nullptr;
  };
  if (N && N->InheritsFrom(TMultiTextureCoordinateNode::StaticClassInfo())) {
    auto* Multi = static_cast<TMultiTextureCoordinateNode*>(N);
    for (int32_t I = 0; I < Multi->FdTexCoord->Count(); ++I) {
      auto* Item = Single(Multi->FdTexCoord->Items(I));
      if (Item && (Mapping.empty() || Item->FdMapping->Value() == Mapping)) {
        TexCoordIndex = I;
        return Item;
      }
    }
    if (MayWarn) {
      LogWarningNoCategory(Format("Texture mapping \"%s\" not found within MultiTextureCoordinate list", Mapping));
      FTextureMappingWarned = true;
    }
    return nullptr;
  }
  if (auto* One = Single(N)) {
    if (Mapping.empty() || One->FdMapping->Value() == Mapping) {
      TexCoordIndex = 0;
      return One;
    }
    if (MayWarn) {
      LogWarningNoCategory(
          Format("Texture mapping \"%s\" not matching the only texture coordinate node possible", Mapping));
      FTextureMappingWarned = true;
    }
  }
  return nullptr;
}

TX3DNode* TAbstractGeometryNode::FindTextureMapping(const std::string& Mapping, bool WarnIfNotFound) {
  int32_t Index;
  return FindTextureMapping(Mapping, Index, WarnIfNotFound);
}

// The field decides when the class has one; FBuiltInSolid serves classes whose SolidField is null.
// SetSolid makes the same choice, so a value set is read back from the place it went to.
bool TAbstractGeometryNode::GetSolid() const {
  if (TSFBool* F = SolidField()) return F->Value();
  return FBuiltInSolid;
}

void TAbstractGeometryNode::SetSolid(bool Value) {
  if (TSFBool* F = SolidField())
    F->Send(Value);
  else
    FBuiltInSolid = Value;
}

bool TAbstractGeometryNode::GetConvex() const {
  if (TSFBool* F = ConvexField()) return F->Value();
  return FBuiltInConvex;
}

// The renderer asks these of every shape it draws: InheritsFrom, no dynamic_cast.
TAbstractColorNode* TAbstractGeometryNode::GetColor() const {
  TSFNode* F = ColorField();
  TX3DNode* N = F ? F->Value() : nullptr;
  return N && N->InheritsFrom(TAbstractColorNode::StaticClassInfo()) ? static_cast<TAbstractColorNode*>(N) : nullptr;
}

// RGB and RGBA are separate queries: a colour node of the other class gives null here, so null
// does not mean that the geometry has no colour.
TMFColor* TAbstractGeometryNode::GetColorRGB() const {
  TAbstractColorNode* C = GetColor();
  return C && C->InheritsFrom(TColorNode::StaticClassInfo()) ? static_cast<TColorNode*>(C)->FdColor : nullptr;
}

TMFColorRGBA* TAbstractGeometryNode::GetColorRGBA() const {
  TAbstractColorNode* C = GetColor();
  return C && C->InheritsFrom(TColorRGBANode::StaticClassInfo()) ? static_cast<TColorRGBANode*>(C)->FdColor : nullptr;
}

const TVector3List* TAbstractGeometryNode::NormalItems() const {
  TSFNode* F = NormalField();
  auto* N = F ? dynamic_cast<TNormalNode*>(F->Value()) : nullptr;
  return N ? &N->FdVector->ConstItems() : nullptr;
}

const TVector4List* TAbstractGeometryNode::TangentItems() const {
  TSFNode* F = TangentField();
  auto* N = F ? dynamic_cast<TTangentNode*>(F->Value()) : nullptr;
  return N ? &N->FdVector->ConstItems() : nullptr;
}

// Picks two axes of the box for texture coordinates: S is the longest side and T the next longest.
// A size of (2, 5, 3) gives S = 1 and T = 2; equal sides go to the lower axis, so a cube gives 0
// and 1.
void TAbstractGeometryNode::TexCoordAxes(const TVector3& BoxSize, int32_t& AxisS, int32_t& AxisT) {
  // The first call decides: while FTexCoordAxesKnown is set BoxSize is ignored, so the axes do not
  // jump when the geometry changes its size.
  if (!FTexCoordAxesKnown) {
    int32_t S = 0;
    for (int32_t I = 1; I < 3; ++I)
      if (BoxSize[I] > BoxSize[S]) S = I;
    const int32_t A = S == 0 ? 1 : 0, B = S == 2 ? 1 : 2;
    FTexCoordAxisS = uint8_t(S);
    FTexCoordAxisT = uint8_t(BoxSize[A] >= BoxSize[B] ? A : B);
    FTexCoordAxesKnown = true;
  }
  AxisS = FTexCoordAxisS;
  AxisT = FTexCoordAxisT;
}

// TAbstractComposedGeometryNode ---------------------------------------------------------------

const TX3DNodeClassInfo& TAbstractComposedGeometryNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractComposedGeometryNode", &TAbstractComposedGeometryNodeGen::StaticClassInfo(), nullptr,
      "X3DComposedGeometryNode");
  return Info;
}

bool TAbstractComposedGeometryNode::CoordPoints(const TX3DGraphTraverseState&, TMFVec3f*& Coord) {
  // The result is true even without a Coordinate node, so the base box and vertex operations stop
  // at an empty answer and do not ask a proxy.
  Coord = CoordinatePoints(FdCoord);
  return true;
}

TMFFloat* TAbstractComposedGeometryNode::FogCoordValues() const { return FogDepth(FdFogCoord); }

bool TAbstractComposedGeometryNode::SkinWeightsJoints(TVector4List*& Weights, TInt32List*& Joints) {
  Weights = &FdSkinWeights0->Items();
  Joints = &FdSkinJoints0->Items();
  return true;
}

void* TAbstractComposedGeometryNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return EnumerateFieldNodes(this, Func, FdAttrib, {FdColor, FdCoord, FdFogCoord, FdNormal, FdTangent, FdTexCoord});
}

// Line and point sets -------------------------------------------------------------------------

#define TAVREL_LINE_POINT_COMMON(ClassT)                                                              \
  bool ClassT::CoordPoints(const TX3DGraphTraverseState&, TMFVec3f*& Coord) {                         \
    Coord = CoordinatePoints(FdCoord);                                                                \
    return true;                                                                                      \
  }                                                                                                   \
  TMFFloat* ClassT::FogCoordValues() const { return FogDepth(FdFogCoord); }                           \
  bool ClassT::SkinWeightsJoints(TVector4List*& Weights, TInt32List*& Joints) {                       \
    Weights = &FdSkinWeights0->Items();                                                               \
    Joints = &FdSkinJoints0->Items();                                                                 \
    return true;                                                                                      \
  }                                                                                                   \
  bool ClassT::Lit() const { return FdNormal->Value() != nullptr; }                                   \
  uint32_t ClassT::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,              \
                                  const TX3DGraphTraverseState*) {                                    \
    return 0;                                                                                         \
  }

// These three classes are coordinate-based but form no triangles, so TrianglesCount is 0 without
// asking a proxy and never throws. They are lit only when a normal node is present.
TAVREL_LINE_POINT_COMMON(TIndexedLineSetNode)
TAVREL_LINE_POINT_COMMON(TLineSetNode)
TAVREL_LINE_POINT_COMMON(TPointSetNode)

TAVREL_X3D_HAND_NODE_DEFINE(TIndexedLineSetNode, "IndexedLineSet")
TAVREL_X3D_HAND_NODE_DEFINE(TLineSetNode, "LineSet")
TAVREL_X3D_HAND_NODE_DEFINE(TPointSetNode, "PointSet")

bool TLineSetNode::InternalCoordRangesCounts(const TInt32List*& Counts, std::string& PrimitiveNoun,
                                             std::string& CountCaption, int32_t& MinCount) {
  PrimitiveNoun = "lines";
  CountCaption = "Vertex count";
  MinCount = 2;
  // PAIR mode ignores the vertex counts of the node and offers all points as one range, so 6
  // points give the single count 6.
  if (FdMode->Value() == "PAIR") {
    // The count is kept in a member because the caller reads it through Counts after this returns;
    // the next call overwrites it.
    FPairModeCounts.Clear();
    TMFVec3f* Points = CoordinatePoints(FdCoord);
    if (Points && Points->Count() > 0)
      FPairModeCounts.Add(int32_t(std::min<int64_t>(Points->Count(), std::numeric_limits<int32_t>::max())));
    Counts = &FPairModeCounts;
  } else {
    Counts = &FdVertexCount->ConstItems();
  }
  return true;
}

void* TLineSetNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return EnumerateFieldNodes(this, Func, FdAttrib, {FdColor, FdCoord, FdFogCoord});
}

void* TPointSetNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  return EnumerateFieldNodes(this, Func, FdAttrib, {FdColor, FdCoord, FdFogCoord});
}

// Triangle and quad sets ----------------------------------------------------------------------

TAVREL_X3D_HAND_NODE_DEFINE(TIndexedTriangleSetNode, "IndexedTriangleSet")
TAVREL_X3D_HAND_NODE_DEFINE(TIndexedTriangleFanSetNode, "IndexedTriangleFanSet")
TAVREL_X3D_HAND_NODE_DEFINE(TIndexedTriangleStripSetNode, "IndexedTriangleStripSet")
TAVREL_X3D_HAND_NODE_DEFINE(TTriangleSetNode, "TriangleSet")
TAVREL_X3D_HAND_NODE_DEFINE(TTriangleFanSetNode, "TriangleFanSet")
TAVREL_X3D_HAND_NODE_DEFINE(TTriangleStripSetNode, "TriangleStripSet")
TAVREL_X3D_HAND_NODE_DEFINE(TIndexedFaceSetNode, "IndexedFaceSet")
TAVREL_X3D_HAND_NODE_DEFINE(TQuadSetNode, "QuadSet")
TAVREL_X3D_HAND_NODE_DEFINE(TIndexedQuadSetNode, "IndexedQuadSet")

namespace {

// An input event whose value goes straight into its field, reported as changed.
void AssignAndReportChanged(TX3DField* Field, TX3DField* Value) {
  // Field is null when the event is none of those the receiver knows; then nothing happens.
  if (!Field || !Value) return;
  Field->CopyValueFrom(*Value);
  Field->Changed();
}

}  // namespace

TIndexedFaceSetNode::TIndexedFaceSetNode(const std::string& Name, const std::string& BaseUrl)
    : TIndexedFaceSetNodeGen(Name, BaseUrl) {
  for (TX3DEvent* E : {static_cast<TX3DEvent*>(EventSet_colorIndex), static_cast<TX3DEvent*>(EventSet_coordIndex),
                       static_cast<TX3DEvent*>(EventSet_normalIndex), static_cast<TX3DEvent*>(EventSet_texCoordIndex)})
    E->AddReceiver(TX3DEventReceive(this, &TIndexedFaceSetNode::FieldEventReceive));
  for (TMFInt32* F : {FdColorIndex, FdCoordIndex, FdNormalIndex, FdTexCoordIndex}) F->SetLineBreakAfterNegative(true);
}

// The address of the event picks the field that receives the value. An event must be listed both
// here and in the constructor, or it either never arrives or is dropped as unknown.
void TIndexedFaceSetNode::FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime&) {
  TX3DField* Field = Event == EventSet_colorIndex    ? static_cast<TX3DField*>(FdColorIndex)
                     : Event == EventSet_coordIndex  ? static_cast<TX3DField*>(FdCoordIndex)
                     : Event == EventSet_normalIndex ? static_cast<TX3DField*>(FdNormalIndex)
                     : Event == EventSet_texCoordIndex ? static_cast<TX3DField*>(FdTexCoordIndex)
                                                       : nullptr;
  AssignAndReportChanged(Field, Value);
}

TIndexedLineSetNode::TIndexedLineSetNode(const std::string& Name, const std::string& BaseUrl)
    : TIndexedLineSetNodeGen(Name, BaseUrl) {
  EventSet_colorIndex->AddReceiver(TX3DEventReceive(this, &TIndexedLineSetNode::FieldEventReceive));
  EventSet_coordIndex->AddReceiver(TX3DEventReceive(this, &TIndexedLineSetNode::FieldEventReceive));
}

void TIndexedLineSetNode::FieldEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime&) {
  TX3DField* Field = Event == EventSet_colorIndex   ? static_cast<TX3DField*>(FdColorIndex)
                     : Event == EventSet_coordIndex ? static_cast<TX3DField*>(FdCoordIndex)
                                                    : nullptr;
  AssignAndReportChanged(Field, Value);
}

#define TAVREL_INDEX_EVENT_RECEIVER(ClassT)                                             \
  ClassT::ClassT(const std::string& Name, const std::string& BaseUrl) : ClassT##Gen(Name, BaseUrl) { \
    EventSet_index->AddReceiver(TX3DEventReceive(this, &ClassT::FieldEventReceive));     \
  }                                                                                      \
  void ClassT::FieldEventReceive(TX3DEvent*, TX3DField* Value, const TX3DTime&) {        \
    if (Value) FdIndex->Send(*Value);                                                    \
  }
// For these classes the value goes on through FdIndex's Send, not by a direct copy and report as
// in the face and line sets. FieldOfInputEvent names the same field, so both must agree.
TAVREL_INDEX_EVENT_RECEIVER(TIndexedTriangleSetNode)
TAVREL_INDEX_EVENT_RECEIVER(TIndexedTriangleFanSetNode)
TAVREL_INDEX_EVENT_RECEIVER(TIndexedTriangleStripSetNode)

#define TAVREL_INDEX_EVENT_FIELD(ClassT)                                      \
  TX3DField* ClassT::FieldOfInputEvent(const TX3DEvent* Event) const {         \
    if (Event == EventSet_index) return FdIndex;                               \
    return ClassT##Gen::FieldOfInputEvent(Event);                              \
  }
TAVREL_INDEX_EVENT_FIELD(TIndexedTriangleSetNode)
TAVREL_INDEX_EVENT_FIELD(TIndexedTriangleFanSetNode)
TAVREL_INDEX_EVENT_FIELD(TIndexedTriangleStripSetNode)

uint32_t TIndexedTriangleSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                                 const TX3DGraphTraverseState*) {
  // A trailing group of one or two indexes is lost in the division, as in Polygonize: 8 indexes
  // give 2 triangles. Indexes without coordinates count as none.
  return CoordPointsOrRaise(State) ? Clamp32(FdIndex->Count() / 3) : 0;
}

void TIndexedTriangleSetNode::Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& Handler) {
  if (CoordPointsOrRaise(State)) PolygonizeGroups(FdIndex->Count(), 3, Handler);
}

uint32_t TIndexedTriangleFanSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                                    const TX3DGraphTraverseState*) {
  // Each fan gives two triangles fewer than its run has indexes, which matches what FanRange hands
  // out for that run.
  return CoordPointsOrRaise(State) ? X3DIndexedRunsTrianglesCount(FdIndex->ConstItems()) : 0;
}

void TIndexedTriangleFanSetNode::Polygonize(const TX3DGraphTraverseState& State,
                                            const TIndexedPolygonHandler& Handler) {
  InternalMakeCoordRanges(State, [&](uint32_t, int32_t Begin, int32_t End) { FanRange(Begin, End, Handler); });
}

uint32_t TIndexedTriangleStripSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                                      const TX3DGraphTraverseState*) {
  return CoordPointsOrRaise(State) ? X3DIndexedRunsTrianglesCount(FdIndex->ConstItems()) : 0;
}

void TIndexedTriangleStripSetNode::Polygonize(const TX3DGraphTraverseState& State,
                                              const TIndexedPolygonHandler& Handler) {
  InternalMakeCoordRanges(State, [&](uint32_t, int32_t Begin, int32_t End) { StripRange(Begin, End, Handler); });
}

uint32_t TTriangleSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                          const TX3DGraphTraverseState*) {
  TMFVec3f* Coord = CoordPointsOrRaise(State);
  return Coord ? Clamp32(Coord->Count() / 3) : 0;
}

void TTriangleSetNode::Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& Handler) {
  // Without an index list, the positions handed over are the coordinate indexes themselves.
  if (TMFVec3f* Coord = CoordPointsOrRaise(State)) PolygonizeGroups(Coord->Count(), 3, Handler);
}

bool TTriangleFanSetNode::InternalCoordRangesCounts(const TInt32List*& Counts, std::string& PrimitiveNoun,
                                                    std::string& CountCaption, int32_t& MinCount) {
  Counts = &FdFanCount->ConstItems();
  PrimitiveNoun = "fans";
  CountCaption = "Fan count";
  MinCount = 3;
  return true;
}

uint32_t TTriangleFanSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                             const TX3DGraphTraverseState*) {
  return CoordPointsOrRaise(State) ? CountsTriangles(FdFanCount->ConstItems()) : 0;
}

void TTriangleFanSetNode::Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& Handler) {
  // Each fan restarts at its own Begin, so with counts 4 3 the second fan turns around point 4:
  // (4,5,6).
  InternalMakeCoordRanges(State, [&](uint32_t, int32_t Begin, int32_t End) { FanRange(Begin, End, Handler); });
}

bool TTriangleStripSetNode::InternalCoordRangesCounts(const TInt32List*& Counts, std::string& PrimitiveNoun,
                                                      std::string& CountCaption, int32_t& MinCount) {
  Counts = &FdStripCount->ConstItems();
  PrimitiveNoun = "strips";
  CountCaption = "Strip count";
  // A strip too needs three points for its first triangle.
  MinCount = 3;
  return true;
}

uint32_t TTriangleStripSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                               const TX3DGraphTraverseState*) {
  return CoordPointsOrRaise(State) ? CountsTriangles(FdStripCount->ConstItems()) : 0;
}

void TTriangleStripSetNode::Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& Handler) {
  InternalMakeCoordRanges(State, [&](uint32_t, int32_t Begin, int32_t End) { StripRange(Begin, End, Handler); });
}

uint32_t TIndexedFaceSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                             const TX3DGraphTraverseState*) {
  // The count is that of the faces cut into triangles, so a face of five corners adds 3 although
  // Polygonize hands it over whole.
  return CoordPointsOrRaise(State) ? X3DIndexedRunsTrianglesCount(FdCoordIndex->ConstItems()) : 0;
}

void TIndexedFaceSetNode::Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& Handler) {
  // The buffer is reused for each face, so the span that Handler gets is valid only during the
  // call.
  std::vector<uint32_t> Face;
  InternalMakeCoordRanges(State, [&](uint32_t, int32_t Begin, int32_t End) {
    Face.clear();
    for (int32_t I = Begin; I < End; ++I) Face.push_back(uint32_t(I));
    // The face goes out uncut and may have any number of corners; as the indexed branch sets no
    // minimum, Handler must also take runs of one or two.
    Handler(Face);
  });
}

uint32_t TQuadSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                      const TX3DGraphTraverseState*) {
  TMFVec3f* Coord = CoordPointsOrRaise(State);
  // Dividing first drops an incomplete quad: 10 points make 2 quads and so 4 triangles, where 10 *
  // 2 / 4 would give 5.
  return Coord ? Clamp32(Coord->Count() / 4 * 2) : 0;
}

void TQuadSetNode::Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& Handler) {
  if (TMFVec3f* Coord = CoordPointsOrRaise(State)) PolygonizeGroups(Coord->Count(), 4, Handler);
}

uint32_t TIndexedQuadSetNode::TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                             const TX3DGraphTraverseState*) {
  return CoordPointsOrRaise(State) ? Clamp32(FdIndex->Count() / 4 * 2) : 0;
}

void TIndexedQuadSetNode::Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& Handler) {
  // The indexes are taken in fours and no separators are looked for, so a position's place in the
  // list alone decides its quad.
  if (CoordPointsOrRaise(State)) PolygonizeGroups(FdIndex->Count(), 4, Handler);
}

}  // namespace tavrel
