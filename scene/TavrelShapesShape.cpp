// The shape: a geometry with the traversal state it was met in, its proxy, cached boxes and
// counts, change handling, alpha treatment and textures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "scene/TavrelInternalArraysGenerator.h"
#include "scene/TavrelInternalNormals.h"
#include "scene/TavrelInternalShadowVolumes.h"
#include "scene/TavrelSceneChanges.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {
// The node held by an SFNode field, nullptr for a missing field.
TX3DNode* ShapeFieldNode(const TSFNode* Field) { return Field ? Field->Value() : nullptr; }

// The nodes a geometry names besides itself: colour, coordinates, normals, tangents and
// texture coordinates (a MultiTextureCoordinate only through its own items).
template <class F>
void ForEachGeometryNode(TAbstractGeometryNode* Geometry, F&& Func) {
  Func(Geometry);
  if (TX3DNode* N = ShapeFieldNode(Geometry->ColorField())) Func(N);
  if (TX3DNode* N = ShapeFieldNode(Geometry->CoordField())) Func(N);
  if (TX3DNode* N = ShapeFieldNode(Geometry->NormalField())) Func(N);
  if (TX3DNode* N = ShapeFieldNode(Geometry->TangentField())) Func(N);
  if (TX3DNode* N = ShapeFieldNode(Geometry->TexCoordField()))
    if (!N->InheritsFrom(TMultiTextureCoordinateNode::StaticClassInfo())) Func(N);
}

// The nodes of the state a shape stands for: the Shape node, its appearance and material, the
// clip planes.
template <class F>
void ForEachStateNode(TX3DGraphTraverseState* State, F&& Func) {
  if (TAbstractShapeNode* ShapeNode = State->ShapeNode) {
    Func(ShapeNode);
    TX3DNode* A = ShapeNode->FdAppearance->Value();
    if (A && A->InheritsFrom(TAppearanceNode::StaticClassInfo())) {
      auto* Appearance = static_cast<TAppearanceNode*>(A);
      Func(Appearance);
      if (TX3DNode* Material = Appearance->FdMaterial->Value()) Func(Material);
    }
  }
  if (TClipPlaneList* Planes = State->ClipPlanes())
    for (int64_t I = 0; I < Planes->Count(); ++I)
      if (TX3DNode* N = Planes->Items(I).Node) Func(N);
}

// Whether a shape made in state A stands for one made in state B once it takes B over: both
// name the same nodes, so that its node links and what it made from them (proxy, boxes in its
// own space, triangles, normals) hold. Transformations, lights, sensors and the counters of the
// enclosing Inline, Collision and invisible groups are read from the state where they are
// used, or dropped by the caller.
bool SameStateNodes(const TX3DGraphTraverseState& A, const TX3DGraphTraverseState& B) {
  if (!A.Equals(B, true)) return false;
  if (A.Appearance != B.Appearance || A.Humanoid != B.Humanoid || A.Skin != B.Skin) return false;
  const TClipPlaneList* PA = A.ClipPlanes();
  const TClipPlaneList* PB = B.ClipPlanes();
  const int64_t PlaneCount = PA ? PA->Count() : 0;
  if (PlaneCount != (PB ? PB->Count() : 0)) return false;
  for (int64_t I = 0; I < PlaneCount; ++I)
    if (PA->Items(I).Node != PB->Items(I).Node) return false;
  const TX3DNodeList* EA = A.Effects();
  const TX3DNodeList* EB = B.Effects();
  const int32_t EffectCount = EA ? EA->Count() : 0;
  if (EffectCount != (EB ? EB->Count() : 0)) return false;
  for (int32_t I = 0; I < EffectCount; ++I)
    if (EA->Items(I) != EB->Items(I)) return false;
  return true;
}

// Whether Node names Item (among others).
bool NodeNames(const TX3DNode* Node, const TShapeTree* Item) {
  if (static_cast<const TObject*>(Node->ShapeTreeAssociation) == Item) return true;
  const TShapeTree::TNodeAssociations Items = TShapeTree::NodeAssociations(Node);
  for (int32_t I = 0; I < Items.Count(); ++I)
    if (Items[I] == Item) return true;
  return false;
}

// Stamp mixed with the change counters of Node and the nodes its node-valued fields hold, Depth
// levels in all (the words of AddChangeCounterWords). A node held by another stays the one named
// here while the holder keeps its counter.
uint64_t MixNodesStamp(uint64_t Stamp, const TX3DNode* Node, int32_t Depth) {
  EachChangeCounterWord(Node, Depth, [&Stamp](const TX3DNode*, uint64_t Word) {
    Stamp ^= Word * 0x9E3779B97F4A7C15ull + 0x5851F42D4C957F2Dull + (Stamp << 6) + (Stamp >> 2);
    return true;
  });
  return Stamp;
}

// The Shape node's "collision" values.
constexpr int32_t ShapeCollisionDefault = 0;
constexpr int32_t ShapeCollisionNone = 2;
}  // namespace

TShape::TShape(TTavrelSceneCore* ParentScene, TAbstractGeometryNode* OriginalGeometry,
               TX3DGraphTraverseState* OriginalState, const TTraverseParentInfo* ParentInfo)
    : TShapeTree(ParentScene),
      FOriginalGeometry(OriginalGeometry),
      FOriginalState(OriginalState),
      FInternalShadowVolumes(std::make_unique<TShapeShadowVolumes>(this)) {
  FIsShape = true;
  AssociateGeometryState(FOriginalGeometry, FOriginalState);
  FMadeFromStamp = MadeFromStamp();
  if (ParentInfo) {
    FGeometryParentNode = ParentInfo->Node;
    if (const TTraverseParentInfo* P = ParentInfo->ParentInfo) {
      FGeometryGrandParentNode = P->Node;
      if (const TTraverseParentInfo* G = P->ParentInfo) FGeometryGrandGrandParentNode = G->Node;
    }
  }
  if (TTavrelSceneCore* Scene = TShapeTree::ParentScene()) Scene->InternalShapeAncestorsChanged();
}

TShape::~TShape() {
  if (TTavrelSceneCore* Scene = ParentScene()) Scene->InternalShapeAncestorsChanged();
  FOriginalShadowMaps.reset();
  FInternalShadowVolumes.reset();
  FreeProxy();
  FNormalsCache.reset();
  if (!FNodesDetached) UnAssociateGeometryState(FOriginalGeometry, FOriginalState);
  delete FOriginalState;
  FOriginalState = nullptr;
  FreeOctreeTriangles();
}

void TShape::PrefetchForDelete(int Stage) const {
  if (Stage == 0) {
    __builtin_prefetch(FOriginalGeometry);
    __builtin_prefetch(FOriginalState);
  } else if (Stage == 1) {
    if (FOriginalGeometry) __builtin_prefetch(&FOriginalGeometry->ShapeTreeAssociation, 1);
    if (FOriginalState) __builtin_prefetch(FOriginalState->ShapeNode);
  } else if (FOriginalState && FOriginalState->ShapeNode) {
    __builtin_prefetch(&FOriginalState->ShapeNode->ShapeTreeAssociation, 1);
  }
}

// --- association

void TShape::AssociateGeometryState(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State) {
  if (Geometry) ForEachGeometryNode(Geometry, [this](TX3DNode* N) { AssociateNode(N); });
  if (State == FOriginalState && State) ForEachStateNode(State, [this](TX3DNode* N) { AssociateNode(N); });
}

void TShape::UnAssociateGeometryState(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State) {
  if (Geometry) ForEachGeometryNode(Geometry, [this](TX3DNode* N) { UnAssociateNode(N); });
  if (State == FOriginalState && State) ForEachStateNode(State, [this](TX3DNode* N) { UnAssociateNode(N); });
}

namespace {
// Deletes the clip planes of Node from the list; whether there were any.
bool RemoveClipPlanesOf(TClipPlaneList* Planes, const TX3DNode* Node) {
  bool Removed = false;
  if (Planes)
    for (int64_t I = Planes->Count() - 1; I >= 0; --I)
      if (Planes->Items(I).Node == Node) {
        Planes->Delete(I);
        Removed = true;
      }
  return Removed;
}
}  // namespace

void TShape::NodeFreed(TX3DNode* Node) {
  if (FNodesDetached) return;
  // A clip plane removed from its group: the shape is drawn without it, as a fresh one would be.
  if (RemoveClipPlanesOf(FOriginalState->ClipPlanes(), Node)) {
    if (TX3DGraphTraverseState* P = ProxyStateIfMade()) RemoveClipPlanesOf(P->ClipPlanes(), Node);
    UnAssociateNode(Node);
    StateNodesReplaced();
    return;
  }
  InternalDetach();
}

void TShape::InternalDetach() {
  if (FNodesDetached) return;
  NodesDetaching();
  // The proxy first: what names it lets go while the original geometry is whole.
  FreeProxy();
  UnAssociateGeometryState(FOriginalGeometry, FOriginalState);
  FNodesDetached = true;
  FreeOctreeTriangles();
  FNormalsCache.reset();
  FOriginalShadowMaps.reset();
  FInternalShadowVolumes->InvalidateTrianglesListShadowCasters();
  FInternalShadowVolumes->InvalidateManifoldAndBorderEdges();
  // Nothing left to make anything of: empty boxes, no triangles.
  FLocalBoundingBoxCache = FBoundingBoxCache = TBox3D::Empty();
  FTrianglesCountCache = 0;
  FBoundingSphereCenter = TVector3();
  FBoundingSphereRadiusSqr = 0;
  FValidities = TShapeValidities{svLocalBBox, svBBox, svTrianglesCount, svBoundingSphere};
  FGeometryCache = nullptr;
  FStateCache = nullptr;
  FOriginalGeometry = nullptr;
  FGeometryParentNode = FGeometryGrandParentNode = FGeometryGrandGrandParentNode = nullptr;
  // The state names the nodes going: it names none.
  FOriginalState->Clear();
  FMailboxSavedTag = -1;
  FMailboxResult = nullptr;
  if (TTavrelSceneCore* Scene = ParentScene()) Scene->InternalShapeDetached(this);
}

void TShape::NodeReplaced(TX3DNode* OldNode, TX3DNode* NewNode) {
  if (FNodesDetached) return;
  TX3DGraphTraverseState* S = FOriginalState;
  TAbstractShapeNode* ShapeNode = S->ShapeNode;
  const bool NewAppearance = NewNode && NewNode->InheritsFrom(TAppearanceNode::StaticClassInfo());
  // Only the Shape node's "appearance" holds appearances (it still holds OldNode).
  const bool AppearanceField =
      (OldNode && OldNode == S->Appearance) || (NewAppearance && ShapeNode && ShapeNode->FdAppearance->Value() == OldNode);
  if (!AppearanceField) return;
  TAppearanceNode* Appearance = NewAppearance ? static_cast<TAppearanceNode*>(NewNode) : nullptr;
  S->Appearance = Appearance;
  if (TX3DGraphTraverseState* P = ProxyStateIfMade()) P->Appearance = Appearance;
  StateNodesReplaced();
}

bool TShape::InternalReuse(const TX3DGraphTraverseState& State, const TTraverseParentInfo* ParentInfo) {
  if (FNodesDetached || !FOriginalGeometry || !SameStateNodes(*FOriginalState, State)) return false;
  // A field holding another node since the shape was made: the new node does not name the shape.
  bool Named = true;
  ForEachGeometryNode(FOriginalGeometry, [&](TX3DNode* N) { Named = Named && NodeNames(N, this); });
  if (Named)
    ForEachStateNode(const_cast<TX3DGraphTraverseState*>(&State),
                     [&](TX3DNode* N) { Named = Named && NodeNames(N, this); });
  if (!Named) return false;

  // A proxy state is a copy of the original one, with its transformation and lights: it goes,
  // and so does all that was made from it. So does what was made from nodes written since (told
  // or not: the counters know), and a proxy whose source nodes were written since.
  const uint64_t Stamp = MadeFromStamp();
  if (ProxyStateIfMade() || ProxyWritten() || Stamp != FMadeFromStamp) DropMadeFromGeometry();
  FMadeFromStamp = Stamp;
  if (std::memcmp(&FOriginalState->Transformation.Transform, &State.Transformation.Transform, sizeof(TMatrix4)) != 0)
    FValidities.Exclude(svBBox).Exclude(svBoundingSphere);
  FOriginalState->Assign(State);
  FGeometryParentNode = FGeometryGrandParentNode = FGeometryGrandGrandParentNode = nullptr;
  if (ParentInfo) {
    FGeometryParentNode = ParentInfo->Node;
    if (const TTraverseParentInfo* P = ParentInfo->ParentInfo) {
      FGeometryGrandParentNode = P->Node;
      if (const TTraverseParentInfo* G = P->ParentInfo) FGeometryGrandGrandParentNode = G->Node;
    }
  }
  if (TTavrelSceneCore* Scene = ParentScene()) Scene->InternalShapeAncestorsChanged();
  // The rebuild's shadow-map set-up gives the shape its maps again.
  FOriginalShadowMaps.reset();
  FMailboxSavedTag = -1;
  FMailboxResult = nullptr;
  StateTakenOver();
  InternalReuseTaken();
  return true;
}

uint64_t TShape::MadeFromStamp() const {
  // The geometry with what it holds (coordinates, colours, texture coordinates and the items of
  // a multiple one, a font style), the Shape node (its declared box and "collision"), the
  // appearance with its material and textures (the texture coordinates a triangle carries), and
  // for VRML 1.0 geometry the state nodes it is made of.
  uint64_t Stamp = MixNodesStamp(0, FOriginalGeometry, 3);
  const TX3DGraphTraverseState* S = FOriginalState;
  Stamp = MixNodesStamp(Stamp, S->ShapeNode, 1);
  if (S->Appearance) Stamp = MixNodesStamp(Stamp, S->Appearance, 2);
  if (!S->ShapeNode)
    for (int32_t I = 0; I < Vrml1StateSlotCount; ++I) Stamp = MixNodesStamp(Stamp, S->Vrml1State().Slot(I), 1);
  return Stamp;
}

void TShape::DropMadeFromGeometry() {
  FreeProxy();
  FreeOctreeTriangles();
  FNormalsCache.reset();
  FValidities.Clear();
  FInternalShadowVolumes->InvalidateTrianglesListShadowCasters();
  FInternalShadowVolumes->InvalidateManifoldAndBorderEdges();
}

// --- proxy

namespace {
// How deep below the original geometry the nodes a proxy is made from lie: the geometry, the
// nodes it holds (a font style, colours, texture coordinates) and theirs (a multi-texture
// coordinate's).
constexpr int32_t ProxySourceDepth = 3;
}  // namespace

void TShape::ResolveProxy() {
  // A detached shape has no geometry, and its state names nothing.
  if (!FOriginalGeometry) {
    FStateCache = FOriginalState;
    return;
  }
  TX3DGraphTraverseState* S = FOriginalState;
  TAbstractGeometryNode* P = FOriginalGeometry->Proxy(S);
  FStateCache = S;
  if (P || S != FOriginalState) {
    FGeometryCache = P ? P : FOriginalGeometry;
    // The proxy's own nodes name this shape too (a proxy state's nodes are the original's).
    if (P) AssociateGeometryState(P, nullptr);
    // After making it: a text reports its layout on fields of its own as it makes its proxy.
    if (!FProxySourceWords) FProxySourceWords = std::make_unique<std::vector<uint64_t>>();
    FProxySourceWords->clear();
    AddChangeCounterWords(*FProxySourceWords, FOriginalGeometry, ProxySourceDepth);
  } else {
    FGeometryCache = FOriginalGeometry;
    FStateCache = FOriginalState;
  }
}

bool TShape::ProxyWritten() const {
  // Nothing made yet, no proxy, or the shape waiting for its rebuild (its nodes torn down).
  if (!FGeometryCache || !FOriginalGeometry || (FGeometryCache == FOriginalGeometry && FStateCache == FOriginalState))
    return false;
  return !SameChangeCounterWords(*FProxySourceWords, FOriginalGeometry, ProxySourceDepth);
}

void TShape::FreeWrittenProxyIfMade() {
  if (ProxyWritten()) ApplyChanges(true, TX3DChangeKinds{chGeometry});
}

TAbstractGeometryNode* TShape::ProxyGeometry() {
  TAbstractGeometryNode* G = Geometry();
  return G != FOriginalGeometry ? G : nullptr;
}

TX3DGraphTraverseState* TShape::ProxyState() {
  TX3DGraphTraverseState* S = State();
  return (S != FOriginalState || FGeometryCache != FOriginalGeometry) ? S : nullptr;
}

void TShape::FreeProxy() {
  const bool ProxyGeometryExists = FGeometryCache && FGeometryCache != FOriginalGeometry;
  const bool ProxyStateExists = FStateCache && FStateCache != FOriginalState;
  if (LogChanges && (ProxyGeometryExists || ProxyStateExists))
    LogWrite("X3D changes", std::string("Releasing the Proxy geometry of ") +
                                (FOriginalGeometry ? FOriginalGeometry->ClassName() : "a freed node"));
  if (ProxyGeometryExists || ProxyStateExists) ProxyFreeing();
  if (ProxyGeometryExists) {
    UnAssociateGeometryState(FGeometryCache, nullptr);
    delete FGeometryCache;
  }
  if (ProxyStateExists) delete FStateCache;
  FGeometryCache = nullptr;
  FStateCache = nullptr;
  if (FProxySourceWords) FProxySourceWords->clear();
}

// --- boxes and counts

TBox3D TShape::LocalBoundingBox() {
  if (!FValidities.Contains(svLocalBBox)) {
    FLocalBoundingBoxCache = FOriginalGeometry->LocalBoundingBox(*FOriginalState, ProxyGeometry(), ProxyState());
    FValidities.Include(svLocalBBox);
  }
  return FLocalBoundingBoxCache;
}

TBox3D TShape::BoundingBox() {
  if (!FValidities.Contains(svBBox)) {
    FBoundingBoxCache = FOriginalGeometry->BoundingBox(*FOriginalState, ProxyGeometry(), ProxyState());
    FValidities.Include(svBBox);
  }
  return FBoundingBoxCache;
}

TVector3 TShape::BoundingSphereCenter() {
  if (!FValidities.Contains(svBoundingSphere)) {
    BoundingBox().BoundingSphere(FBoundingSphereCenter, FBoundingSphereRadiusSqr);
    FValidities.Include(svBoundingSphere);
  }
  return FBoundingSphereCenter;
}

float TShape::BoundingSphereRadiusSqr() {
  BoundingSphereCenter();
  return FBoundingSphereRadiusSqr;
}

float TShape::BoundingSphereRadius() { return std::sqrt(BoundingSphereRadiusSqr()); }

int32_t TShape::TrianglesCount() {
  if (!FValidities.Contains(svTrianglesCount)) {
    // What LocalTriangulate delivers, counted as the arrays are made: the geometry node's own
    // count knows nothing of cut faces, indexes past the coordinates, wireframe or the fallback face.
    FTrianglesCountCache = static_cast<int32_t>(
        std::min<int64_t>(internal::ArraysTrianglesCount(this), std::numeric_limits<int32_t>::max()));
    FValidities.Include(svTrianglesCount);
  }
  return FTrianglesCountCache;
}

// --- tree operations

bool TShape::VisibleNow() const {
  // A proxy state is a copy of the original with the same Collision and Shape context, so the
  // original answers without making the proxy.
  const TX3DGraphTraverseState* S = FOriginalState;
  return S->InsideInvisible == 0 && (!S->ShapeNode || S->ShapeNode->GetVisible());
}

void TShape::Traverse(const TShapeTraverseFunc& Func, bool OnlyActive, bool OnlyVisible, bool OnlyCollidable) {
  const TX3DGraphTraverseState* S = FOriginalState;
  if (OnlyVisible && !VisibleNow()) return;
  if (OnlyCollidable) {
    if (S->InsideIgnoreCollision != 0) return;
    if (S->ShapeNode && S->ShapeNode->GetCollision() == ShapeCollisionNone) return;
  }
  Func(this);
}

void TShape::ApplyTransformation(bool& Changed, const TTransformation& Transformation) {
  // The original state too: a proxy made later copies its transformation from there.
  FOriginalState->Transformation = Transformation;
  if (TX3DGraphTraverseState* P = ProxyStateIfMade()) P->Transformation = Transformation;
  FValidities.Exclude(svBBox).Exclude(svBoundingSphere);
  Changed = true;
}

// --- changes

void TShape::ApplyChanges(bool InactiveOnly, TX3DChangeKinds Changes) {
  // The kinds by their meaning here: chCoordinates are coordinate points, chVrml1FontStyle the
  // VRML 1.0 state that affects geometry, chGeometryFont a geometry change with a new font,
  // chFontLayout / chFontFace a FontStyle change without / with a new font, chShapeLocalGeometry
  // a change of how the shape's geometry is made (wireframe), chRebuildAll everything and
  // chShapeBoundingBox the Shape node's declared box.
  static constexpr TX3DChangeKinds ProxyKinds{chCoordinates, chNormals,      chTangents,  chVrml1State,
                                              chVrml1FontStyle, chTexCoords,  chGeometry,  chGeometryFont,
                                              chFontLayout,  chFontFace,     chShapeLocalGeometry};
  static constexpr TX3DChangeKinds BoxKinds{chTransform,    chCoordinates, chVrml1FontStyle, chGeometry,
                                            chGeometryFont, chFontLayout,  chFontFace,       chRebuildAll};
  static constexpr TX3DChangeKinds GeometryKinds{chVrml1FontStyle, chGeometry, chGeometryFont,
                                                 chFontLayout,     chFontFace, chShapeLocalGeometry};
  if (!(Changes * ProxyKinds).Empty()) FreeProxy();
  if (!(Changes * BoxKinds).Empty()) FValidities.Exclude(svBBox).Exclude(svBoundingSphere);
  if (Changes.Contains(chCoordinates)) LocalGeometryChanged(true);
  if (!(Changes * GeometryKinds).Empty()) LocalGeometryChanged(false);
  if (Changes.Contains(chShapeBoundingBox)) {
    // The sphere is made from the scene box: it goes with it.
    FValidities.Exclude(svLocalBBox).Exclude(svBBox).Exclude(svBoundingSphere);
    if (CollisionBoxOrNone()) FreeOctreeTriangles();
    // A proxy whose generated texture coordinates took their axes from the old box (for its
    // lifetime) is made again: the new one takes them from the new box, as in a fresh scene.
    if (FGeometryCache && FGeometryCache != FOriginalGeometry && FGeometryCache->TexCoordAxesKnown()) FreeProxy();
  }
  if (Changes.Contains(chGeometryFont) || Changes.Contains(chFontFace)) {
    auto* Text = dynamic_cast<TTextNode*>(FOriginalGeometry);
    if (!Text)
      throw EInternalError(Format("Font change reported for a shape whose geometry is %s, not Text",
                                  FOriginalGeometry->X3DType()));
    Text->FreeFontTexture();
  }
  if (!InactiveOnly && ParentScene()) ParentScene()->VisibleChange(TVisibleChanges{vcGeometry, vcNonGeometry});
}

bool TShape::CollisionBoxOrNone() {
  TAbstractShapeNode* N = FOriginalState->ShapeNode;
  return N && N->GetCollision() != ShapeCollisionDefault;
}

void TShape::LocalGeometryChanged(bool CoordinatesOnly) {
  if (FGeometryChangedCount == 0)
    FGeometryChangedCount = 1;
  else
    FDynamicGeometry = true;
  if (FTriangleOctreeCache) {
    TAbstractShapeNode* N = FOriginalState->ShapeNode;
    const bool KeepsBoxOctree = CollisionBoxOrNone() && !N->BBox().IsEmpty();
    if (!KeepsBoxOctree) FreeOctreeTriangles();
  }
  FNormalsCache.reset();
  FValidities.Clear();
  FInternalShadowVolumes->InvalidateTrianglesListShadowCasters();
  if (!CoordinatesOnly) FInternalShadowVolumes->InvalidateManifoldAndBorderEdges();
  if (ParentScene())
    ParentScene()->DoGeometryChanged(
        CoordinatesOnly ? TGeometryChanges{gcLocalGeometryChangedCoord} : TGeometryChanges{gcLocalGeometryChanged},
        this);
}

// --- spatial structures

void TShape::SetSpatial(TShapeSpatialStructures Value) {
  if (Value == FSpatial) return;
  const bool Had = FSpatial.Contains(ssTriangles);
  FSpatial = Value;
  if (Had && !Value.Contains(ssTriangles)) FreeOctreeTriangles();
  if (!Had && Value.Contains(ssTriangles)) InternalOctreeTriangles();
}

TTriangleOctree* TShape::InternalOctreeTriangles() {
  if (FSpatial.Contains(ssTriangles) && !FTriangleOctreeCache) {
    const std::string Description = "Creating octree for shape " + DescriptiveName();
    const TTavrelProfilerTime Measure = Profiler().Start(Description);
    FTriangleOctreeCache = CreateTriangleOctree();
    Profiler().Stop(Measure);
    if (LogChanges) LogWrite("X3D changes (octree)", Description);
  }
  return FTriangleOctreeCache.get();
}

namespace {

// The twelve triangles of Box: per axis the minimum face, then the maximum one, two triangles
// each, with the axis as the normal of every corner.
void AddBoxTriangles(TTriangleOctree& Octree, TShape* Shape, const TBox3D& Box) {
  if (Box.IsEmpty()) return;
  const TTriangle4 TexCoord{{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}};
  const TFaceIndex Face{-1, -1};
  for (int A = 0; A < 3; ++A) {
    const int B = (A + 1) % 3, C = (A + 2) % 3;
    TVector3 N;
    N[A] = 1;
    const TTriangle3 Normal{{N, N, N}};
    for (int Side = 0; Side < 2; ++Side) {
      auto Corner = [&](int BSide, int CSide) {
        TVector3 P;
        P[A] = Box.Data[Side][A];
        P[B] = Box.Data[BSide][B];
        P[C] = Box.Data[CSide][C];
        return P;
      };
      const TVector3 P00 = Corner(0, 0), P10 = Corner(1, 0), P11 = Corner(1, 1), P01 = Corner(0, 1);
      Octree.AddItemTriangle(Shape, Triangle3(P00, P10, P11), Normal, TexCoord, Face);
      Octree.AddItemTriangle(Shape, Triangle3(P00, P11, P01), Normal, TexCoord, Face);
    }
  }
}

}  // namespace

std::unique_ptr<TTriangleOctree> TShape::CreateTriangleOctree() {
  const TBox3D Box = LocalBoundingBox();
  auto Octree = std::make_unique<TTriangleOctree>(FTriangleOctreeLimits, Box);
  try {
    if (CollisionBoxOrNone()) {
      AddBoxTriangles(*Octree, this, Box);
    } else {
      Octree->Triangles().SetCapacity(std::max(TrianglesCount(), 0));
      LocalTriangulate(TTriangleEvent(Octree.get(), &TTriangleOctree::AddItemTriangleEvent), false);
    }
  } catch (const std::exception& E) {
    LogWarningNoCategory(
        Format("Octree for scene %s falling back to resolving collisions with a bounding box. Reason:\r\n%s",
               ParentScene() ? ParentScene()->Name() : std::string("(unset ParentScene)"), E.what()));
    Octree = std::make_unique<TTriangleOctree>(FTriangleOctreeLimits, Box);
    AddBoxTriangles(*Octree, this, Box);
  }
  return Octree;
}

void TShape::FreeOctreeTriangles() {
  if (!FTriangleOctreeCache) return;
  TTavrelSceneCore* Scene = ParentScene();
  if (Scene && Scene->PointingDeviceOverItem() && Scene->PointingDeviceOverItem()->Shape == this)
    Scene->PointingDeviceClear();
  FTriangleOctreeCache.reset();
  // The mailbox may point into the freed triangles.
  FMailboxSavedTag = -1;
  FMailboxResult = nullptr;
}

void TShape::SaveMailbox(int64_t Tag, TTriangle* Result, const TVector3& Intersection, float Distance) {
  FMailboxSavedTag = Tag;
  FMailboxResult = Result;
  if (Result) {
    FMailboxIntersection = Intersection;
    FMailboxIntersectionDistance = Distance;
  }
}

TTriangle* TShape::SegmentCollision(int64_t Tag, TVector3& Intersection, float& IntersectionDistance,
                                    const TVector3& Pos1, const TVector3& Pos2, bool ReturnClosestIntersection,
                                    const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                    const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  if (Tag == FMailboxSavedTag) {
    if (FMailboxResult) {
      Intersection = FMailboxIntersection;
      IntersectionDistance = FMailboxIntersectionDistance;
    }
    return FMailboxResult;
  }
  TTriangleOctree* Octree = InternalOctreeTriangles();
  TTriangle* Result = Octree ? Octree->Root()->SegmentCollision(Intersection, IntersectionDistance, Pos1, Pos2, Tag,
                                                                ReturnClosestIntersection, TriangleToIgnore,
                                                                IgnoreMarginAtStart, TrianglesToIgnoreFunc)
                             : nullptr;
  SaveMailbox(Tag, Result, Intersection, IntersectionDistance);
  return Result;
}

TTriangle* TShape::RayCollision(int64_t Tag, TVector3& Intersection, float& IntersectionDistance,
                                const TVector3& RayOrigin, const TVector3& RayDirection,
                                bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                                bool IgnoreMarginAtStart, const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  if (Tag == FMailboxSavedTag) {
    if (FMailboxResult) {
      Intersection = FMailboxIntersection;
      IntersectionDistance = FMailboxIntersectionDistance;
    }
    return FMailboxResult;
  }
  TTriangleOctree* Octree = InternalOctreeTriangles();
  TTriangle* Result = Octree ? Octree->Root()->RayCollision(Intersection, IntersectionDistance, RayOrigin,
                                                            RayDirection, Tag, ReturnClosestIntersection,
                                                            TriangleToIgnore, IgnoreMarginAtStart,
                                                            TrianglesToIgnoreFunc)
                             : nullptr;
  SaveMailbox(Tag, Result, Intersection, IntersectionDistance);
  return Result;
}

TX3DNodeList& TShape::OriginalShadowMapsList() {
  if (!FOriginalShadowMaps) FOriginalShadowMaps = std::make_unique<TX3DNodeList>(false);
  return *FOriginalShadowMaps;
}

// --- alpha, shadows, names

namespace {
// The renderer asks for the alpha kind of every shape it draws, each frame: no dynamic_cast.
TAbstractTextureNode* TextureNodeOf(TX3DNode* Node) {
  return Node && Node->InheritsFrom(TAbstractTextureNode::StaticClassInfo()) ? static_cast<TAbstractTextureNode*>(Node)
                                                                             : nullptr;
}
}  // namespace

namespace {
// The alpha of the data the texture's fields name now: data loaded before they were written (a
// URL edited in place) is loaded again first, so that the frame's passes take the shape for what
// it is drawn as.
TAutoAlphaChannel TextureAlphaChannel(TX3DNode* Node) {
  TAbstractTextureNode* Texture = TextureNodeOf(Node);
  if (!Texture) return acNone;
  ReloadWrittenTextureData(Texture);
  return Texture->EffectiveAlphaChannel();
}
}  // namespace

bool TShape::NeedsBlendingBesidesTextures(bool ColorsWithAlpha) {
  TX3DGraphTraverseState* S = State();
  if (S->ShapeNode) {
    TMaterialInfo* Info = S->MaterialInfo();
    if (Info && Info->Transparency() > 0.0001f) return true;
  } else if (auto* Material = dynamic_cast<TMaterialNode_1*>(S->Vrml1State().Material())) {
    const TSingleList& T = Material->FdTransparency->ConstItems();
    bool All = T.Count() > 0;
    for (int64_t I = 0; All && I < T.Count(); ++I) All = T[I] > 0.0001f;
    if (All) return true;
  }
  return ColorsWithAlpha;
}

bool TShape::NeedsBlending() {
  return NeedsBlendingBesidesTextures(Geometry()->GetColorRGBA() != nullptr) ||
         TextureAlphaChannel(State()->MainTexture()) == acBlending ||
         TextureAlphaChannel(FOriginalGeometry->FontTextureNode()) == acBlending;
}

namespace {
// The alpha the appearance's own fields choose, acAuto when they leave it to the rest.
TAutoAlphaChannel AppearanceAlphaChannel(TAppearanceNode* A) {
  if (!A) return acAuto;
  switch (A->GetAlphaMode()) {
    case 1: return acNone;
    case 2: return acTest;
    case 3: return acBlending;
    default: break;
  }
  switch (A->GetAlphaChannel()) {
    case 1: return acNone;
    case 2: return acTest;
    case 3: return acBlending;
    default: return acAuto;
  }
}
}  // namespace

TShape::TGeometryAlphaSources TShape::AlphaSources() {
  return {Geometry()->GetColorRGBA() != nullptr, FOriginalGeometry->FontTextureNode()};
}

TAutoAlphaChannel TShape::AlphaChannel() {
  const TAutoAlphaChannel Chosen = AppearanceAlphaChannel(State()->Appearance);
  return Chosen != acAuto ? Chosen : AlphaChannelBesidesAppearance(AlphaSources());
}

TAutoAlphaChannel TShape::AlphaChannel(const TGeometryAlphaSources& Sources) {
  const TAutoAlphaChannel Chosen = AppearanceAlphaChannel(State()->Appearance);
  return Chosen != acAuto ? Chosen : AlphaChannelBesidesAppearance(Sources);
}

TAutoAlphaChannel TShape::AlphaChannelBesidesAppearance(const TGeometryAlphaSources& Sources) {
  if (NeedsBlendingBesidesTextures(Sources.ColorsWithAlpha)) return acBlending;
  // Each texture asked once, for blending and for testing alike.
  const TAutoAlphaChannel Texture = TextureAlphaChannel(State()->MainTexture());
  const TAutoAlphaChannel Font = TextureAlphaChannel(Sources.FontTexture);
  if (Texture == acBlending || Font == acBlending) return acBlending;
  return std::max(Texture, Font) == acTest ? acTest : acNone;
}

bool TShape::ShadowCaster() {
  TAbstractShapeNode* N = Node();
  if (!N) return true;
  auto* Appearance = dynamic_cast<TAppearanceNode*>(N->FdAppearance->Value());
  return Appearance ? Appearance->FdShadowCaster->Value() : true;
}

void TShape::InternalForgetAncestor(const TX3DNode* Node) {
  for (TX3DNode** P : {&FGeometryParentNode, &FGeometryGrandParentNode, &FGeometryGrandGrandParentNode})
    if (*P == Node) *P = nullptr;
}

std::string TShape::DescriptiveName() const {
  if (!FOriginalGeometry) return "(detached shape)";
  std::string Result = FOriginalGeometry->DescriptiveName();
  if (FGeometryParentNode) Result = FGeometryParentNode->X3DName() + "/" + Result;
  if (FGeometryGrandParentNode) Result = FGeometryGrandParentNode->X3DName() + "/" + Result;
  if (FGeometryGrandGrandParentNode) Result = FGeometryGrandGrandParentNode->X3DName() + "/" + Result;
  return Result;
}

// --- textures

namespace {
class TShapeTexturesEnumerator {
 public:
  TShapeTexturesEnumerator(TShape* Shape, const TEnumerateShapeTexturesFunction& Func) : FShape(Shape), FFunc(Func) {}

  void* HandleTexture(TX3DNode* Node) {
    auto* Texture = dynamic_cast<TAbstractTextureNode*>(Node);
    if (!Texture) return nullptr;
    if (auto* Single = dynamic_cast<TAbstractSingleTextureNode*>(Texture))
      if (void* R = ScanEffects(Single->FdEffects)) return R;
    if (auto* Multi = dynamic_cast<TMultiTextureNode*>(Texture)) {
      if (void* R = FFunc(FShape, Multi)) return R;
      for (int32_t I = 0; I < Multi->FdTexture->Count(); ++I)
        if (auto* Child = dynamic_cast<TAbstractTextureNode*>(Multi->FdTexture->Items(I)))
          if (void* R = FFunc(FShape, Child)) return R;
      return nullptr;
    }
    return FFunc(FShape, Texture);
  }
  void* HandleField(const TSFNode* Field) { return Field ? HandleTexture(Field->Value()) : nullptr; }

  // The node-valued user-defined fields of Node.
  void* ScanInterfaceDeclarations(TX3DNode* Node) {
    if (!Node) return nullptr;
    TX3DFileItemList* Declarations = Node->InterfaceDeclarations();
    if (!Declarations) return nullptr;
    for (int32_t I = 0; I < Declarations->Count(); ++I) {
      auto* D = dynamic_cast<TX3DInterfaceDeclaration*>(Declarations->Items(I));
      if (!D || !D->Field()) continue;
      if (auto* SF = dynamic_cast<TSFNode*>(D->Field())) {
        if (void* R = HandleTexture(SF->Value())) return R;
      } else if (auto* MF = dynamic_cast<TMFNode*>(D->Field())) {
        for (int32_t J = 0; J < MF->Count(); ++J)
          if (void* R = HandleTexture(MF->Items(J))) return R;
      }
    }
    return nullptr;
  }
  void* ScanEffects(const TMFNode* Effects) {
    if (!Effects) return nullptr;
    for (int32_t I = 0; I < Effects->Count(); ++I)
      if (void* R = ScanInterfaceDeclarations(Effects->Items(I))) return R;
    return nullptr;
  }

 private:
  TShape* FShape;
  const TEnumerateShapeTexturesFunction& FFunc;
};
}  // namespace

void* TShape::EnumerateTextures(const TEnumerateShapeTexturesFunction& Func) {
  TShapeTexturesEnumerator E(this, Func);
  TX3DGraphTraverseState* S = State();
  // The VRML 1.0 texture only for VRML 1.0 geometry: the state of other shapes holds the
  // default Texture2, which shows nothing.
  if (!S->ShapeNode)
    if (void* R = E.HandleTexture(S->Vrml1State().Texture2())) return R;
  if (TAppearanceNode* A = S->Appearance) {
    TX3DNode* Material = A->FdMaterial->Value();
    if (auto* OneSided = dynamic_cast<TAbstractOneSidedMaterialNode*>(Material)) {
      if (void* R = E.HandleField(OneSided->FdEmissiveTexture)) return R;
      if (void* R = E.HandleField(OneSided->FdNormalTexture)) return R;
    }
    if (auto* M = dynamic_cast<TMaterialNode*>(Material)) {
      for (const TSFNode* F : {M->FdAmbientTexture, M->FdDiffuseTexture, M->FdShininessTexture, M->FdSpecularTexture,
                               M->FdOcclusionTexture})
        if (void* R = E.HandleField(F)) return R;
    } else if (auto* P = dynamic_cast<TPhysicalMaterialNode*>(Material)) {
      for (const TSFNode* F : {P->FdBaseTexture, P->FdMetallicRoughnessTexture, P->FdOcclusionTexture})
        if (void* R = E.HandleField(F)) return R;
    }
    if (void* R = E.HandleField(A->FdTexture)) return R;
    if (void* R = E.HandleField(A->FdNormalMap)) return R;
    TCommonSurfaceShaderNode* Surface = nullptr;
    for (int32_t I = 0; I < A->FdShaders->Count(); ++I) {
      if (void* R = E.ScanInterfaceDeclarations(A->FdShaders->Items(I))) return R;
      if (!Surface) Surface = dynamic_cast<TCommonSurfaceShaderNode*>(A->FdShaders->Items(I));
    }
    if (void* R = E.ScanEffects(A->FdEffects)) return R;
    if (Surface)
      for (const TSFNode* F :
           {Surface->FdAlphaTexture, Surface->FdAmbientTexture, Surface->FdDiffuseTexture,
            Surface->FdDiffuseDisplacementTexture, Surface->FdDisplacementTexture, Surface->FdEmissiveTexture,
            Surface->FdEnvironmentTexture, Surface->FdMultiDiffuseAlphaTexture,
            Surface->FdMultiEmmisiveAmbientIntensityTexture, Surface->FdMultiSpecularShininessTexture,
            Surface->FdMultiVisibilityTexture, Surface->FdNormalTexture, Surface->FdReflectionTexture,
            Surface->FdShininessTexture, Surface->FdSpecularTexture, Surface->FdTransmissionTexture})
        if (void* R = E.HandleField(F)) return R;
  }
  if (TLightInstancesList* Lights = S->Lights())
    for (int64_t I = 0; I < Lights->Count(); ++I) {
      TX3DNode* LightNode = Lights->Items(I).Node;
      if (auto* Environment = dynamic_cast<TEnvironmentLightNode*>(LightNode)) {
        if (void* R = E.HandleField(Environment->FdDiffuseTexture)) return R;
        if (void* R = E.HandleField(Environment->FdSpecularTexture)) return R;
      }
      if (auto* Light = dynamic_cast<TAbstractLightNode*>(LightNode))
        if (void* R = E.ScanEffects(Light->FdEffects)) return R;
    }
  if (TX3DNodeList* Effects = S->Effects())
    for (int32_t I = 0; I < Effects->Count(); ++I)
      if (void* R = E.ScanInterfaceDeclarations(Effects->Items(I))) return R;
  if (void* R = E.HandleTexture(FOriginalGeometry->FontTextureNode())) return R;
  if (FOriginalShadowMaps)
    for (int32_t I = 0; I < FOriginalShadowMaps->Count(); ++I)
      if (void* R = E.HandleTexture(FOriginalShadowMaps->Items(I))) return R;
  // The joint matrices of a skin, which the GPU skinning reads as a texture: prepared like the
  // shape's other textures.
  if (S->Skin)
    if (void* R = E.HandleTexture(S->Skin->JointMatricesTexture())) return R;
  return nullptr;
}

int32_t TShape::TexCoordsNeeded() {
  TX3DGraphTraverseState* S = State();
  int32_t Result = 0;
  TX3DNode* MainTexture = S->MainTexture();
  if (auto* Multi = dynamic_cast<TMultiTextureNode*>(MainTexture))
    Result = static_cast<int32_t>(Multi->FdTexture->Count());
  else if (MainTexture)
    Result = 1;
  auto AtLeast = [&Result](int32_t Value) { Result = std::max(Result, Value); };
  TAppearanceNode* A = S->Appearance;
  TCommonSurfaceShaderNode* Surface = nullptr;
  if (A)
    for (int32_t I = 0; I < A->FdShaders->Count() && !Surface; ++I)
      Surface = dynamic_cast<TCommonSurfaceShaderNode*>(A->FdShaders->Items(I));
  if (Surface) {
    const std::pair<const TSFNode*, const TSFInt32*> Textures[] = {
        {Surface->FdMultiDiffuseAlphaTexture, Surface->FdDiffuseTextureCoordinatesId},
        {Surface->FdDiffuseTexture, Surface->FdDiffuseTextureCoordinatesId},
        {Surface->FdNormalTexture, Surface->FdNormalTextureCoordinatesId},
        {Surface->FdAmbientTexture, Surface->FdAmbientTextureCoordinatesId},
        {Surface->FdSpecularTexture, Surface->FdSpecularTextureCoordinatesId},
        {Surface->FdShininessTexture, Surface->FdShininessTextureCoordinatesId}};
    for (const auto& [Texture, Id] : Textures)
      if (Texture->Value()) AtLeast(Id->Value() + 1);
  } else if (A) {
    if (A->FdNormalMap->Value() && Result == 0) Result = 1;
    auto Mapped = [&](const TSFNode* Texture, const TSFString* Mapping) {
      if (!Texture->Value()) return;
      int32_t Index = -1;
      if (FOriginalGeometry->FindTextureMapping(Mapping->Value(), Index, false)) AtLeast(Index + 1);
    };
    TX3DNode* Material = A->FdMaterial->Value();
    if (auto* OneSided = dynamic_cast<TAbstractOneSidedMaterialNode*>(Material)) {
      Mapped(OneSided->FdEmissiveTexture, OneSided->FdEmissiveTextureMapping);
      Mapped(OneSided->FdNormalTexture, OneSided->FdNormalTextureMapping);
    }
    if (auto* M = dynamic_cast<TMaterialNode*>(Material)) {
      Mapped(M->FdAmbientTexture, M->FdAmbientTextureMapping);
      Mapped(M->FdDiffuseTexture, M->FdDiffuseTextureMapping);
      Mapped(M->FdShininessTexture, M->FdShininessTextureMapping);
      Mapped(M->FdSpecularTexture, M->FdSpecularTextureMapping);
      Mapped(M->FdOcclusionTexture, M->FdOcclusionTextureMapping);
    } else if (auto* P = dynamic_cast<TPhysicalMaterialNode*>(Material)) {
      Mapped(P->FdBaseTexture, P->FdBaseTextureMapping);
      Mapped(P->FdMetallicRoughnessTexture, P->FdMetallicRoughnessTextureMapping);
      Mapped(P->FdOcclusionTexture, P->FdOcclusionTextureMapping);
    }
  }
  if (FOriginalGeometry->FontTextureNode()) ++Result;
  return Result;
}

// --- triangles of a shape

TX3DGraphTraverseState* TriangleState(const TTriangle& Triangle) { return Triangle.Shape->State(); }

void TriangleUpdateWorld(TTriangle& Triangle) {
  Triangle.World.Triangle = Triangle.Local.Triangle.Transform(TriangleState(Triangle)->Transformation.Transform);
  Triangle.World.Plane = Triangle.World.Triangle.Plane();
  Triangle.World.Area = Triangle.World.Triangle.Area();
}

TMaterialInfo* TriangleMaterialInfo(const TTriangle& Triangle) { return TriangleState(Triangle)->MaterialInfo(); }

float TriangleTransparency(const TTriangle& Triangle) {
  TMaterialInfo* Info = TriangleMaterialInfo(Triangle);
  return Info ? Info->Transparency() : 0;
}

bool TriangleIsTransparent(const TTriangle& Triangle) { return TriangleTransparency(Triangle) > 0.0001f; }

// Normals ------------------------------------------------------------------------------------

bool TShape::NormalsCached(TNormalsCached Kind, bool FromCcw, float CreaseAngle) const {
  // Made from the nodes as they are now: a write that told nobody (an index edited in place)
  // makes them anew, as the arrays they go into are made anew.
  return FNormalsCache && FValidities.Contains(svNormals) && FNormalsCachedKind == Kind &&
         FNormalsCachedFromCcw == FromCcw && (Kind != ncCreaseAngle || FNormalsCachedCreaseAngle == CreaseAngle) &&
         FNormalsMadeFromStamp == MadeFromStamp();
}

const TVector3List& TShape::CacheNormals(std::unique_ptr<TVector3List> Normals, TNormalsCached Kind, bool FromCcw,
                                         float CreaseAngle) {
  FNormalsCache = Normals ? std::move(Normals) : std::make_unique<TVector3List>();
  FNormalsCachedKind = Kind;
  FNormalsCachedFromCcw = FromCcw;
  FNormalsCachedCreaseAngle = CreaseAngle;
  FNormalsMadeFromStamp = MadeFromStamp();
  FValidities.Include(svNormals);
  return *FNormalsCache;
}

namespace {
// The coordinate indexes of a geometry (empty for one without), with its coordinates and its
// convexity: its own flag, or for the VRML 1.0 indexed geometry the ShapeHints' face type.
struct TShapeNormalsInput {
  TInt32List NoIndexes;
  const TInt32List* Indexes = &NoIndexes;
  TVector3List NoCoords;
  const TVector3List* Coords = &NoCoords;
  bool Convex;
  TShapeNormalsInput(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState& State)
      : Convex(Geometry->InheritsFrom(TAbstractIndexedNode_1::StaticClassInfo()) ? internal::Vrml1Hints(&State).Convex
                                                                                : Geometry->GetConvex()) {
    if (TMFLong* Field = Geometry->CoordIndexField()) Indexes = &Field->ConstItems();
    if (TMFVec3f* Coord = Geometry->CoordPointsOrRaise(State)) Coords = &Coord->ConstItems();
  }
};
}  // namespace

const TVector3List& TShape::NormalsSmooth(bool FromCcw) {
  if (NormalsCached(ncSmooth, FromCcw, 0)) return *FNormalsCache;
  if (LogShapes) LogWrite("Normals", "Calculating shape smooth normals");
  FNormalsCache.reset();
  return CacheNormals(CreateSmoothNormals(Geometry(), *State(), FromCcw), ncSmooth, FromCcw, 0);
}

const TVector3List& TShape::NormalsFlat(bool FromCcw) {
  if (NormalsCached(ncFlat, FromCcw, 0)) return *FNormalsCache;
  if (LogShapes) LogWrite("Normals", "Calculating shape flat normals");
  FNormalsCache.reset();
  TAbstractGeometryNode* G = Geometry();
  const TShapeNormalsInput In(G, *State());
  return CacheNormals(CreateFlatNormals(*In.Indexes, *In.Coords, FromCcw, In.Convex), ncFlat, FromCcw, 0);
}

const TVector3List& TShape::NormalsCreaseAngle(bool FromCcw, float CreaseAngle) {
  if (NormalsCached(ncCreaseAngle, FromCcw, CreaseAngle)) return *FNormalsCache;
  if (LogShapes) LogWrite("Normals", "Calculating shape CreaseAngle normals");
  FNormalsCache.reset();
  TAbstractGeometryNode* G = Geometry();
  const TShapeNormalsInput In(G, *State());
  return CacheNormals(CreateCreaseAngleNormals(*In.Indexes, *In.Coords, CreaseAngle, FromCcw, In.Convex),
                      ncCreaseAngle, FromCcw, CreaseAngle);
}

}  // namespace tavrel
