/*
 * Turns a loaded IFC model into an X3D node graph in two stages. First the BuildNode functions
 * walk from the file to its project and down through decompositions, contained elements, openings
 * and representations, nesting a transform for each object and groups for the relationships and
 * lists between them. On the way each placement records its transform in two maps that the mapping
 * holds for the length of BuildRootNode. ResolvePlacementRelTo then moves the transforms so that
 * their nesting follows PlacementRelTo, which is why it must run after the whole graph stands. The
 * mapping also tracks the objects under construction, which ends cycles and limits depth, and
 * remembers which product each shape came from.
 */
#include "ifc/TavrelIfcX3D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/TavrelLog.h"
#include "ifc/TavrelInternalIfcX3D.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

using internal::IfcClassName;
using internal::TIfcBuildScope;
using internal::TIfcNodeGuard;

namespace {

// Keeps an appearance that the shapes being built share while the scope lasts (shapes freed on
// the way, by a failure among them, must not take it along), then gives it back with
// FreeIfUnusedAndNil (also on failure).
class TIfcAppearanceRelease {
 public:
  // Takes the caller's pointer variable by reference, so that variable must be declared before
  // this object and must not be null here.
  explicit TIfcAppearanceRelease(TAppearanceNode*& Appearance) : FAppearance(Appearance) {
    FAppearance->KeepExistingBegin();
  }
  ~TIfcAppearanceRelease() {
    // The hold has to end before the use check. An appearance that some shape refers to then stays
    // with that shape, while one that no shape took is freed and the caller's variable is cleared.
    FAppearance->KeepExistingEnd();
    FreeIfUnusedAndNil(FAppearance);
  }
  // A copy would end the same hold twice.
  TIfcAppearanceRelease(const TIfcAppearanceRelease&) = delete;
  TIfcAppearanceRelease& operator=(const TIfcAppearanceRelease&) = delete;

 private:
  TAppearanceNode*& FAppearance;
};

// The shading value "WIREFRAME" of Shape's "shading".
constexpr int32_t IfcShadingWireframe = 3;

// Curves have no surface to light, so the colour goes into the emissive field of an unlit
// material. Transparency 0.5 makes them half see-through. The caller receives an appearance that
// nothing refers to yet and normally wraps it in TIfcAppearanceRelease at once.
TAppearanceNode* NewCurveAppearance(const std::string& BaseUrl, const TVector3& Color) {
  auto* Material = new TUnlitMaterialNode(std::string(), BaseUrl);
  Material->FdEmissiveColor->SetValue(Color);
  Material->FdTransparency->SetValue(0.5f);
  auto* Appearance = new TAppearanceNode(std::string(), BaseUrl);
  Appearance->FdMaterial->SetValue(Material);
  return Appearance;
}

// Recursive worker of AdjustShapesAppearance. Done holds the materials already changed and is
// shared by the whole walk, because multiplying a colour is not repeatable: a red-tinted green of
// 0.33 would become about 0.11 on a second pass.
void AdjustShapesAppearanceOf(TX3DNode* Node, const TVector3& ColorMultiplier, float MaxOpacity, bool Wireframe,
                              std::unordered_set<const TX3DNode*>& Done) {
  if (auto* Shape = dynamic_cast<TShapeNode*>(Node)) {
    // Shading belongs to the shape and not to its material, so it is set before the early return
    // for shared materials. Otherwise only the first of several shapes sharing a material would
    // turn into wireframe.
    if (Wireframe) Shape->SetShading(IfcShadingWireframe);
    TAppearanceNode* Appearance = Shape->GetAppearance();
    // Missing nodes are created and attached here so that the colour change below has a material
    // to act on. This covers shapes built with a null SurfaceAppearance.
    if (!Appearance) {
      Appearance = new TAppearanceNode(std::string(), Shape->BaseUrl());
      Shape->FdAppearance->SetValue(Appearance);
    }
    TAbstractMaterialNode* Material = Appearance->GetMaterial();
    if (!Material) {
      Material = new TUnlitMaterialNode(std::string(), Shape->BaseUrl());
      Appearance->FdMaterial->SetValue(Material);
    }
    // A material shared by several shapes is changed once.
    if (!Done.insert(Material).second) return;
    TMaterialInfo* Info = Material->MaterialInfo();
    if (!Info) return;
    const TVector3 C = Info->MainColor();
    Info->SetMainColor(TVector3(C.X * ColorMultiplier.X, C.Y * ColorMultiplier.Y, C.Z * ColorMultiplier.Z));
    // Opacity is only ever lowered. With MaxOpacity 0.2 an opaque material drops to 0.2 and one at
    // 0.1 stays at 0.1; MaxOpacity 1 leaves the value as it is.
    Info->SetOpacity(std::min(Info->Opacity(), MaxOpacity));
    // Reads the main colour again after the multiplication above, so the emissive colour gets the
    // tinted value.
    if (Wireframe) Info->SetEmissiveLikeColor(Info->MainColor());
  } else if (auto* Group = dynamic_cast<TAbstractGroupingNode*>(Node)) {
    const TMFNode& Children = *Group->FdChildren;
    for (int32_t I = 0; I < static_cast<int32_t>(Children.Count()); ++I)
      if (auto* Child = dynamic_cast<TAbstractChildNode*>(Children.Items(I)))
        AdjustShapesAppearanceOf(Child, ColorMultiplier, MaxOpacity, Wireframe, Done);
  }
}

// The single grouping node holding Node, or null (with a warning when Node has parents of
// another kind or several).
TAbstractGroupingNode* SingleGroupingParent(TX3DNode* Node) {
  switch (Node->ParentFieldsCount()) {
    // No warning here: a node without a parent is reported by ResolvePlacementRelTo, the caller at
    // the end of the chain.
    case 0: return nullptr;
    case 1:
      if (auto* G = dynamic_cast<TAbstractGroupingNode*>(Node->ParentField(0)->ParentNode())) return G;
      LogWarning("IFC",
                 "Corresponding X3D node has parent field that is not a TAbstractGroupingNode, cannot fix parents to "
                 "follow placementRelTo");
      return nullptr;
    default:
      LogWarning("IFC",
                 "Corresponding X3D node has more than one parent field, cannot fix parents to follow placementRelTo");
      return nullptr;
  }
}

// The direct parent and the nearest enclosing transform (or root) of Node.
bool FindTransformParent(TX3DNode* Node, TAbstractGroupingNode*& Direct, TAbstractGroupingNode*& Enclosing) {
  Direct = SingleGroupingParent(Node);
  if (!Direct) return false;
  TAbstractGroupingNode* N = Direct;
  while (!dynamic_cast<TTransformNode*>(N) && !dynamic_cast<TX3DRootNode*>(N)) {
    N = SingleGroupingParent(N);
    if (!N) return false;
  }
  Enclosing = N;
  return true;
}

// Raises when a chain of PlacementRelTo among Placements is longer than Max. The length of each
// placement's chain is worked out once, without recursion; a chain that comes back to itself ends
// where it does (the fix-up leaves such placements in place).
void CheckPlacementNesting(const std::vector<TIfcObjectPlacement*>& Placements, int32_t Max) {
  // Chain lengths that are already known, counting the placement itself. For A relative to B
  // relative to C, C has 1, B has 2 and A has 3. Since a walk stops at the first known placement,
  // long chains shared by many placements are not walked again.
  std::unordered_map<const TIfcObjectPlacement*, int32_t> Length;
  std::vector<const TIfcObjectPlacement*> Path;
  std::unordered_set<const TIfcObjectPlacement*> OnPath;
  for (const TIfcObjectPlacement* Start : Placements) {
    Path.clear();
    OnPath.clear();
    int32_t Above = 0;
    for (const TIfcObjectPlacement* P = Start; P; P = P->PlacementRelTo()) {
      if (const auto It = Length.find(P); It != Length.end()) {
        Above = It->second;
        break;
      }
      // A repeated placement closes a cycle. For A relative to B relative to A the path is A, B
      // and the walk stops with Above still 0, which gives B length 1 and A length 2.
      if (!OnPath.insert(P).second) break;
      Path.push_back(P);
      // Stops a long unknown chain early, before the path grows past Max entries.
      if (static_cast<int32_t>(Path.size()) > Max)
        throw EInvalidIfc("IFC placements nested deeper than " + std::to_string(Max) + " levels");
    }
    // Goes back from the far end of the path to Start, adding one per placement on top of the
    // known length. The check is needed again here because a short new path can join a long known
    // one: 600 new placements above a known 500 pass the first check but exceed a Max of 1000.
    for (size_t I = Path.size(); I-- > 0;) {
      Above = Above + 1;
      if (Above > Max) throw EInvalidIfc("IFC placements nested deeper than " + std::to_string(Max) + " levels");
      Length[Path[I]] = Above;
    }
  }
}

// Whether Node is Ancestor or lies inside it, following single parents.
bool IsInside(TX3DNode* Node, const TX3DNode* Ancestor) {
  for (int32_t Depth = 0; Node; ++Depth) {
    if (Node == Ancestor) return true;
    if (Node->ParentFieldsCount() != 1 || Depth > 100000) return false;
    Node = dynamic_cast<TX3DNode*>(Node->ParentField(0)->ParentNode());
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The mapping

TTavrelIfcMapping::~TTavrelIfcMapping() {
  // The hooks carry a raw pointer to this mapping, and shapes can outlive it once the root was
  // taken, so they are removed first. Deleting a root still held then makes no calls back into the
  // map.
  for (const auto& [Shape, Product] : FShapeToProduct)
    Shape->RemoveDestructionNotification(TNodeDestructionNotification(this, &TTavrelIfcMapping::ShapeNodeFreed));
  delete FRootNode;
}

TX3DRootNode* TTavrelIfcMapping::TakeRootNode() {
  TX3DRootNode* R = FRootNode;
  FRootNode = nullptr;
  return R;
}

void TTavrelIfcMapping::RegisterShape(TAbstractShapeNode* Shape, TIfcProduct* Product) {
  if (!Product) return;
  // Registering a shape again replaces its product but adds no second hook, so one destruction
  // notification matches one map entry.
  auto [It, Added] = FShapeToProduct.insert_or_assign(Shape, Product);
  if (Added) Shape->AddDestructionNotification(TNodeDestructionNotification(this, &TTavrelIfcMapping::ShapeNodeFreed));
  (void)It;
}

void TTavrelIfcMapping::ShapeNodeFreed(TX3DNode* Node) {
  // Node is being destroyed, so the pointer serves only as a map key and must not be used to reach
  // the shape.
  FShapeToProduct.erase(static_cast<TAbstractShapeNode*>(Node));
}

void TTavrelIfcMapping::Load(TIfcFile& IfcFile, const std::string& BaseUrl) {
  FBaseUrl = BaseUrl;
  // The new root is complete before the old one is deleted, so a build that raises leaves
  // FRootNode alone. FBaseUrl has already changed by then, because the nodes read it while they
  // are being built. Deleting the old root takes its shapes out of FShapeToProduct through their
  // hooks.
  TX3DRootNode* Root = BuildRootNode(IfcFile);
  delete FRootNode;
  FRootNode = Root;
}

// The two maps live on this stack frame and the mapping only points to them. TReset is declared
// after the maps and therefore runs before they are destroyed, also when the build raises, so no
// dangling pointer is left and FBuilding starts empty next time.
TX3DRootNode* TTavrelIfcMapping::BuildRootNode(TIfcFile& IfcFile) {
  TIfcIdentityMap<TIfcObjectPlacement*, TTransformNode*> PlacementToNode;
  TIfcIdentityMap<TTransformNode*, TIfcObjectPlacement*> NodeToPlacement;
  FPlacementToNode = &PlacementToNode;
  FNodeToPlacement = &NodeToPlacement;
  FBuilding.clear();
  struct TReset {
    TTavrelIfcMapping& M;
    ~TReset() {
      M.FPlacementToNode = nullptr;
      M.FNodeToPlacement = nullptr;
      M.FBuilding.clear();
    }
  } Reset{*this};
  TIfcNodeGuard<TX3DRootNode> Root(BuildNode(IfcFile, *this));
  // Root is still guarded here because resolving can raise EInvalidIfc for placements that nest
  // too deep.
  ResolvePlacementRelTo(Root.Get());
  return Root.Release();
}

// FBuilding holds what is open at this moment, so its size is the current depth: with 200 entries
// the next call raises. False means that Obj is already open further out, and then nothing was
// added, so the caller must not call EndBuild for it.
bool TTavrelIfcMapping::EnterBuild(const TIfcPersistent* Obj) {
  if (static_cast<int32_t>(FBuilding.size()) >= MaxNesting)
    throw EInvalidIfc("IFC objects nested deeper than " + std::to_string(MaxNesting) + " levels");
  return FBuilding.insert(Obj).second;
}

bool TTavrelIfcMapping::BeginBuild(const TIfcObjectDefinition* Obj) {
  if (EnterBuild(Obj)) return true;
  LogWarningFormat("IFC", "IFC object %s \"%s\" contains itself, ignoring the inner occurrence", Obj->ClassInfo().Name,
                   Obj->IfcName());
  return false;
}

bool TTavrelIfcMapping::BeginBuild(const TIfcRepresentationItem* Item) {
  if (EnterBuild(Item)) return true;
  LogWarningFormat("IFC", "IFC representation item %s contains itself, ignoring the inner occurrence",
                   Item->ClassInfo().Name);
  return false;
}

void TTavrelIfcMapping::EndBuild(const TIfcPersistent* Obj) { FBuilding.erase(Obj); }

// The new transform goes directly under the root for now. Building it also records it in the
// mapping's maps through UpdateNode, so if this placement is itself relative to another one, the
// second phase moves it to its place.
void TTavrelIfcMapping::AddTransformForPlacement(TX3DRootNode* Root, TIfcObjectPlacement* Placement) {
  TIfcNodeGuard<TTransformNode> T(Placement->BuildNode(*this));
  Root->AddChildren(T.Release(), true);
}

// Phase 1 makes sure that each target exists, then the chain lengths are checked, and phase 2
// moves the transforms. The check comes before the moves because they are what turns a long chain
// into equally deep nesting. Without the maps, which exist only during BuildRootNode, this does
// nothing.
void TTavrelIfcMapping::ResolvePlacementRelTo(TX3DRootNode* Root) {
  if (!FPlacementToNode || !FNodeToPlacement) return;
  // Phase 1. Pairs are only ever appended, so one walk that also covers the pairs added on the
  // way leaves every PlacementRelTo with a transform.
  for (int32_t I = 0; I < FNodeToPlacement->Count(); ++I) {
    TIfcObjectPlacement* RelTo = FNodeToPlacement->Pair(I).second;
    if (!FPlacementToNode->Find(RelTo)) AddTransformForPlacement(Root, RelTo);
  }
  std::vector<TIfcObjectPlacement*> Placements;
  Placements.reserve(static_cast<size_t>(FPlacementToNode->Count()));
  for (int32_t I = 0; I < FPlacementToNode->Count(); ++I) Placements.push_back(FPlacementToNode->Pair(I).first);
  CheckPlacementNesting(Placements, MaxPlacementNesting);
  // Phase 2.
  for (int32_t I = 0; I < FNodeToPlacement->Count(); ++I) {
    const auto [Transform, RelTo] = FNodeToPlacement->Pair(I);
    TAbstractGroupingNode *Direct = nullptr, *Enclosing = nullptr;
    if (!FindTransformParent(Transform, Direct, Enclosing)) {
      LogWarningFormat("IFC",
                       "Cannot find parent of \"%s\". This means that transformation of some objects may be incorrect "
                       "due to unresolved placementRelTo. Please submit a bug.",
                       Transform->DescriptiveName());
      continue;
    }
    TTransformNode* Target = FPlacementToNode->Find(RelTo);
    // Already under the right transform, possibly with groups in between; leaving it there keeps
    // those relationship groups around it.
    if (Enclosing == Target) continue;
    // Moving a transform under its own descendant would cut both off from the root. For A relative
    // to B relative to A, A's transform is moved under B's first; B's turn then finds its target A
    // inside it and leaves B where it is. A placement relative to itself is caught in the same
    // way.
    if (IsInside(Target, Transform)) {
      LogWarningFormat("IFC", "Placement of \"%s\" is relative to a placement inside it, leaving it in place",
                       Transform->DescriptiveName());
      continue;
    }
    // Direct may hold the last reference, so without this hold RemoveChildren could free the
    // transform before its new parent takes it.
    Transform->KeepExistingBegin();
    Direct->RemoveChildren(Transform);
    Target->AddChildren(Transform, true);
    Transform->KeepExistingEnd();
  }
}

// ---------------------------------------------------------------------------------------------
// Shared operations

void SetIfcMetadata(TX3DNode* Node, const std::string& Key, const std::string& Value) {
  if (Value.empty()) return;
  // The root is tested first because its values belong in the Meta map, not in node metadata. A
  // node that is neither kind gets nothing.
  if (auto* Root = dynamic_cast<TX3DRootNode*>(Node))
    Root->Meta.Put(Key, Value);
  else if (auto* N = dynamic_cast<TAbstractNode*>(Node))
    N->SetMetadataString(Key, Value);
}

void AdjustShapesAppearance(TX3DNode* Node, const TVector3& ColorMultiplier, float MaxOpacity, bool Wireframe) {
  // The set starts empty for each call, so a second call on the same subtree multiplies the
  // colours again.
  std::unordered_set<const TX3DNode*> Done;
  AdjustShapesAppearanceOf(Node, ColorMultiplier, MaxOpacity, Wireframe, Done);
}

// ---------------------------------------------------------------------------------------------
// Representations

TGroupNode* BuildNode(const TIfcProductRepresentation& Representation, TTavrelIfcMapping& Mapping,
                      TIfcProduct* Product, TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  TIfcNodeGuard<TGroupNode> G(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(G.Get(), "IFC_ClassName", IfcClassName(Representation));
  SetIfcMetadata(G.Get(), "IFC_Name", Representation.IfcName());
  SetIfcMetadata(G.Get(), "IFC_Description", Representation.Description());
  G->AddChildren(BuildNode(*Representation.Representations(), Mapping, Product, SurfaceAppearance, CurveAppearance),
                 true);
  return G.Release();
}

TGroupNode* BuildNode(const TIfcRepresentationList& List, TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                      TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  TIfcNodeGuard<TGroupNode> G(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(G.Get(), "IFC_ListOfChildren", IfcListItemClass(List)->Name);
  for (int32_t I = 0; I < List.Count(); ++I)
    G->AddChildren(BuildNode(*List.Items(I)->Items(), Mapping, Product, SurfaceAppearance, CurveAppearance), true);
  return G.Release();
}

// Items whose BuildNode gives null are skipped, so one unsupported or self-containing item does
// not stop the rest of its list.
TGroupNode* BuildNode(const TIfcRepresentationItemList& List, TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                      TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  TIfcNodeGuard<TGroupNode> G(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(G.Get(), "IFC_ListOfChildren", IfcListItemClass(List)->Name);
  for (int32_t I = 0; I < List.Count(); ++I)
    if (TAbstractChildNode* N = List.Items(I)->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance))
      G->AddChildren(N, true);
  return G.Release();
}

// Fallback for item classes that do not override this. It logs and returns null, which the item
// list and the grid skip, so the conversion goes on without the item.
TAbstractChildNode* TIfcRepresentationItem::BuildNode(TTavrelIfcMapping& /*Mapping*/, TIfcProduct* /*Product*/,
                                                      TAppearanceNode* /*SurfaceAppearance*/,
                                                      TAppearanceNode* /*CurveAppearance*/) {
  LogWarningFormatNoCategory("TODO: TIfcRepresentationItem.BuildNode not implemented for %s", ClassInfo().Name);
  return nullptr;
}

// Turns the polygon loops of the faces into a single indexed face set. Points are not shared
// between loops: each corner adds its own coordinate, so the index is just the current point
// count. Bounds that are not a TIfcPolyLoop are passed over in both the counting and the filling
// walk.
TAbstractChildNode* TIfcConnectedFaceSet::BuildNode(TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                                                    TAppearanceNode* SurfaceAppearance,
                                                    TAppearanceNode* /*CurveAppearance*/) {
  TIfcNodeGuard<TShapeNode> Shape(new TShapeNode(std::string(), Mapping.BaseUrl()));
  auto* Faces = new TIndexedFaceSetNode(std::string(), Mapping.BaseUrl());
  // Child nodes are attached as soon as they are made, so the guard on Shape covers them if a
  // later step raises.
  Shape->FdGeometry->SetValue(Faces);
  auto* Coord = new TCoordinateNode(std::string(), Mapping.BaseUrl());
  Faces->FdCoord->SetValue(Coord);
  // Not solid means that both sides of a face are drawn, so its visibility does not depend on the
  // winding order. The crease angle of 0 gives flat faces with sharp edges.
  Faces->FdSolid->SetValue(false);
  Faces->FdCreaseAngle->SetValue(0.0f);
  TVector3List& Points = Coord->FdPoint->Items();
  TInt32List& Indexes = Faces->FdCoordIndex->Items();
  const auto& FaceList = *CfsFaces();
  int64_t PointCount = 0, LoopCount = 0;
  for (int32_t F = 0; F < FaceList.Count(); ++F) {
    const auto& Bounds = *FaceList.Items(F)->Bounds();
    for (int32_t B = 0; B < Bounds.Count(); ++B)
      if (const auto* Loop = dynamic_cast<const TIfcPolyLoop*>(Bounds.Items(B)->Bound())) {
        PointCount += Loop->Polygon()->Count();
        ++LoopCount;
      }
  }
  Points.Reserve(PointCount);
  // One index per corner plus one end marker per loop. A quad and a triangle need 7 points and 9
  // indexes.
  Indexes.Reserve(PointCount + LoopCount);
  for (int32_t F = 0; F < FaceList.Count(); ++F) {
    const auto& Bounds = *FaceList.Items(F)->Bounds();
    for (int32_t B = 0; B < Bounds.Count(); ++B) {
      const TIfcFaceBound* Bound = Bounds.Items(B);
      const auto* Loop = dynamic_cast<const TIfcPolyLoop*>(Bound->Bound());
      if (!Loop) continue;
      const auto& Polygon = *Loop->Polygon();
      const int32_t N = Polygon.Count();
      for (int32_t K = 0; K < N; ++K) {
        // A bound with Orientation false is walked backwards to flip its winding: for three
        // corners the order is 2, 1, 0.
        const TIfcCartesianPoint* P = Polygon.Items(Bound->Orientation() ? K : N - 1 - K);
        Indexes.Add(static_cast<int32_t>(Points.Count()));
        Points.Add(P->Coordinates()->Value);
      }
      // In X3D, -1 ends a polygon in the coordinate index.
      Indexes.Add(-1);
    }
  }
  if (SurfaceAppearance) Shape->FdAppearance->SetValue(SurfaceAppearance);
  SetIfcMetadata(Shape.Get(), "IFC_ClassName", IfcClassName(*this));
  Mapping.RegisterShape(Shape.Get(), Product);
  return Shape.Release();
}

TAbstractChildNode* BuildNode(const TIfcGridAxis& Axis, TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                              TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance) {
  if (!Axis.AxisCurve()) return nullptr;
  return Axis.AxisCurve()->BuildNode(Mapping, Product, SurfaceAppearance, CurveAppearance);
}

// ---------------------------------------------------------------------------------------------
// Objects

TTransformNode* TIfcObjectDefinition::BuildNode(TTavrelIfcMapping& Mapping) {
  // The scope covers the decomposition below, so an object that turns up among its own parts gives
  // null there. It closes when this method returns, which is why derived classes that build
  // further children open a scope of their own.
  TIfcBuildScope Scope(Mapping, this);
  if (!Scope.Entered()) return nullptr;
  TIfcNodeGuard<TTransformNode> T(new TTransformNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(T.Get(), "IFC_ClassName", IfcClassName(*this));
  SetIfcMetadata(T.Get(), "IFC_Name", IfcName());
  SetIfcMetadata(T.Get(), "IFC_Description", Description());
  const auto& Rels = *IsDecomposedBy();
  for (int32_t I = 0; I < Rels.Count(); ++I) T->AddChildren(tavrel::BuildNode(*Rels.Items(I), Mapping), true);
  return T.Release();
}

TTransformNode* TIfcContext::BuildNode(TTavrelIfcMapping& Mapping) {
  TTransformNode* T = TIfcObjectDefinition::BuildNode(Mapping);
  if (!T) return nullptr;
  SetIfcMetadata(T, "IFC_ObjectType", ObjectType());
  SetIfcMetadata(T, "IFC_LongName", LongName());
  SetIfcMetadata(T, "IFC_Phase", Phase());
  return T;
}

// The placement is recorded on the object's own transform, so the decomposed parts, the shapes and
// whatever derived classes add later all move with it.
TTransformNode* TIfcProduct::BuildNode(TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TTransformNode> T(TIfcObjectDefinition::BuildNode(Mapping));
  if (!T.Get()) return nullptr;
  if (ObjectPlacement()) ObjectPlacement()->UpdateNode(Mapping, T.Get());
  if (Representation()) {
    TAppearanceNode* Surface = new TAppearanceNode(std::string(), Mapping.BaseUrl());
    // One surface and one curve appearance serve the whole product. Representations may use just
    // one of them or neither, and the releases free what stayed unused.
    TIfcAppearanceRelease ReleaseSurface(Surface);
    Surface->FdMaterial->SetValue(new TMaterialNode(std::string(), Mapping.BaseUrl()));
    TAppearanceNode* Curve = NewCurveAppearance(Mapping.BaseUrl(), TVector3(1, 1, 1));
    TIfcAppearanceRelease ReleaseCurve(Curve);
    T->AddChildren(tavrel::BuildNode(*Representation(), Mapping, this, Surface, Curve), true);
  }
  return T.Release();
}

TTransformNode* TIfcSpatialElement::BuildNode(TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TTransformNode> T(TIfcProduct::BuildNode(Mapping));
  if (!T.Get()) return nullptr;
  // Needed again because the scope inside TIfcObjectDefinition::BuildNode has already closed.
  // Without it an element that contains this one again would recurse without end.
  TIfcBuildScope Scope(Mapping, this);  // contained elements nest one level deeper
  const auto& Rels = *ContainsElements();
  for (int32_t I = 0; I < Rels.Count(); ++I) T->AddChildren(tavrel::BuildNode(*Rels.Items(I), Mapping), true);
  return T.Release();
}

TTransformNode* TIfcElement::BuildNode(TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TTransformNode> T(TIfcProduct::BuildNode(Mapping));
  if (!T.Get()) return nullptr;
  SetIfcMetadata(T.Get(), "IFC_Tag", IfcTag());
  const auto& Openings = *HasOpenings();
  if (Openings.Count() > 0) {
    TIfcBuildScope Scope(Mapping, this);
    // Must come before the openings are added, so that it fades only the element and its
    // decomposed parts. An opaque surface and a curve at opacity 0.5 both end at 0.2, which lets
    // the openings show through.
    AdjustShapesAppearance(T.Get(), TVector3(1, 1, 1), 0.2f, false);
    for (int32_t I = 0; I < Openings.Count(); ++I) {
      TIfcNodeGuard<TGroupNode> N(tavrel::BuildNode(*Openings.Items(I), Mapping));
      // Tints the opening red and draws it as wireframe: a colour of (0.8, 0.8, 0.8) becomes about
      // (0.8, 0.26, 0.26). It is done before the group joins T, while N still holds nothing but
      // the opening.
      AdjustShapesAppearance(N.Get(), TVector3(1, 0.33f, 0.33f), 1.0f, true);
      T->AddChildren(N.Release(), true);
    }
  }
  return T.Release();
}

TTransformNode* TIfcGrid::BuildNode(TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TTransformNode> T(TIfcProduct::BuildNode(Mapping));
  if (!T.Get()) return nullptr;
  const TIfcGridAxisList* Lists[3] = {UAxes(), VAxes(), WAxes()};
  for (int C = 0; C < 3; ++C) {
    TVector3 Color(0, 0, 0);
    // The list number picks the colour channel, so U axes are red, V axes green and W axes blue.
    Color[C] = 1;
    TAppearanceNode* Appearance = NewCurveAppearance(Mapping.BaseUrl(), Color);
    // Declared inside the loop, so an appearance that an empty axis list never used is freed at
    // the end of its pass.
    TIfcAppearanceRelease Release(Appearance);
    for (int32_t I = 0; I < Lists[C]->Count(); ++I)
      if (TAbstractChildNode* N = tavrel::BuildNode(*Lists[C]->Items(I), Mapping, this, nullptr, Appearance))
        T->AddChildren(N, true);
  }
  return T.Release();
}

// ---------------------------------------------------------------------------------------------
// Relationships and the file

namespace {

// Shared by both relationships that collect several objects. A null result means that the object
// is already being built further out, and it is left out of the group.
template <class TList>
void AddObjectNodes(TGroupNode* G, const TList& Objects, TTavrelIfcMapping& Mapping) {
  for (int32_t I = 0; I < Objects.Count(); ++I)
    if (TTransformNode* N = Objects.Items(I)->BuildNode(Mapping)) G->AddChildren(N, true);
}

}  // namespace

TGroupNode* BuildNode(const TIfcRelAggregates& Rel, TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TGroupNode> G(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(G.Get(), "IFC_ClassName", IfcClassName(Rel));
  SetIfcMetadata(G.Get(), "IFC_Name", Rel.IfcName());
  SetIfcMetadata(G.Get(), "IFC_Description", Rel.Description());
  AddObjectNodes(G.Get(), *Rel.RelatedObjects(), Mapping);
  return G.Release();
}

TGroupNode* BuildNode(const TIfcRelContainedInSpatialStructure& Rel, TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TGroupNode> G(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(G.Get(), "IFC_ClassName", IfcClassName(Rel));
  SetIfcMetadata(G.Get(), "IFC_Name", Rel.IfcName());
  SetIfcMetadata(G.Get(), "IFC_Description", Rel.Description());
  AddObjectNodes(G.Get(), *Rel.RelatedElements(), Mapping);
  return G.Release();
}

TGroupNode* BuildNode(const TIfcRelVoidsElement& Rel, TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TGroupNode> G(new TGroupNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(G.Get(), "IFC_ClassName", IfcClassName(Rel));
  if (Rel.RelatedOpeningElement())
    if (TTransformNode* N = Rel.RelatedOpeningElement()->BuildNode(Mapping)) G->AddChildren(N, true);
  return G.Release();
}

TX3DRootNode* BuildNode(const TIfcFile& File, TTavrelIfcMapping& Mapping) {
  // Checked before the first node is made. The project is the sole entry into the object tree, so
  // without it there would be nothing to convert.
  if (!File.Project()) throw EInvalidIfc("IFC file does not contain any TIfcProject");
  TIfcNodeGuard<TX3DRootNode> Root(new TX3DRootNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(Root.Get(), "IFC_Version", File.Version());
  SetIfcMetadata(Root.Get(), "IFC_SchemaIdentifier", File.SchemaIdentifier());
  SetIfcMetadata(Root.Get(), "IFC_OriginatingSystem", File.OriginatingSystem());
  SetIfcMetadata(Root.Get(), "IFC_PreprocessorVersion", File.PreprocessorVersion());
  SetIfcMetadata(Root.Get(), "IFC_TimeStamp", File.TimeStamp());
  if (TTransformNode* N = File.Project()->BuildNode(Mapping)) Root->AddChildren(N, true);
  return Root.Release();
}

// ---------------------------------------------------------------------------------------------
// Placements

TTransformNode* TIfcObjectPlacement::BuildNode(TTavrelIfcMapping& Mapping) {
  TIfcNodeGuard<TTransformNode> T(new TTransformNode(std::string(), Mapping.BaseUrl()));
  SetIfcMetadata(T.Get(), "IFC_ClassName", IfcClassName(*this));
  SetIfcMetadata(T.Get(), "IFC_Name", Name());
  UpdateNode(Mapping, T.Get());
  return T.Release();
}

// Both maps are null outside BuildRootNode, and then nothing is recorded. If several objects share
// a placement, the last transform put here becomes the one that dependent placements move under,
// while each of the transforms keeps its own entry in NodeToPlacement. A placement without
// PlacementRelTo gets no such entry and is not moved.
void TIfcObjectPlacement::UpdateNode(TTavrelIfcMapping& Mapping, TTransformNode* Transform) {
  if (Mapping.PlacementToNode()) Mapping.PlacementToNode()->Put(this, Transform);
  if (Mapping.NodeToPlacement() && PlacementRelTo()) Mapping.NodeToPlacement()->Put(Transform, PlacementRelTo());
}

void TIfcLocalPlacement::UpdateNode(TTavrelIfcMapping& Mapping, TTransformNode* Transform) {
  // Recording comes first so that a placement without RelativePlacement still takes part in the
  // re-parenting; its transform just keeps the default translation and rotation.
  TIfcObjectPlacement::UpdateNode(Mapping, Transform);
  if (!RelativePlacement()) return;
  TVector3 Translation;
  TVector4 Rotation;
  RelativePlacement()->GetTransform(Translation, Rotation);
  Transform->FdTranslation->SetValue(Translation);
  Transform->FdRotation->SetValue(Rotation);
}

// Common part of the derived versions, which replace Rotation afterwards. A location that is
// missing or not a TIfcCartesianPoint gives the origin, and a rotation angle of 0 means no turn.
void TIfcPlacement::GetTransform(TVector3& Translation, TVector4& Rotation) const {
  const auto* Point = dynamic_cast<const TIfcCartesianPoint*>(Location());
  Translation = Point ? Point->Coordinates()->Value : TVector3(0, 0, 0);
  Rotation = TVector4(0, 0, 0, 0);
}

void TIfcAxis2Placement2D::GetTransform(TVector3& Translation, TVector4& Rotation) const {
  TIfcPlacement::GetTransform(Translation, Rotation);
  TVector2 P0 = P(0);
  // The angle needs a finite direction with some length in the plane; otherwise the placement is
  // treated as unrotated.
  if (!std::isfinite(P0.X) || !std::isfinite(P0.Y) || FloatIsZero(P0.X * P0.X + P0.Y * P0.Y)) {
    LogWarningFormat("IFC", "IFC placement %s has a RefDirection without length in X and Y, using the X axis",
                     Name().empty() ? std::string(ClassInfo().Name) : Name());
    P0 = TVector2(1, 0);
  }
  // Relative comparison with a floor of 0.0001, so that comparing with 0 still allows a small
  // difference. 0.99995 counts as 1. The result decides only about the log line; the rotation is
  // computed either way.
  auto Same = [](float A, float B) {
    return std::abs(A - B) <= std::max(std::min(std::abs(A), std::abs(B)) * 0.0001f, 0.0001f);
  };
  if (!(Same(P0.X, 1) && Same(P0.Y, 0)))
    LogWriteNoCategory("Axis2Placement2D.GetTransform with P(0) not X axis - TODO: should work, but untested");
  // The turn around Z that takes the X axis to the direction: (1, 0) gives 0 and (0, 1) gives a
  // quarter turn, about 1.571 radians.
  const float Angle = RotationAngleRadBetweenVectors(TVector3(1, 0, 0), TVector3(P0.X, P0.Y, 0), TVector3(0, 0, 1));
  Rotation = TVector4(0, 0, 1, Angle);
}

// X3D stores a rotation as an axis and an angle, so the three axis vectors, in this order, are
// converted into that form. The translation comes from the base method, whose zero rotation is
// overwritten.
void TIfcAxis2Placement3D::GetTransform(TVector3& Translation, TVector4& Rotation) const {
  TIfcPlacement::GetTransform(Translation, Rotation);
  const TVector3 Axes[3] = {P(0), P(1), P(2)};
  Rotation = AxesToRotation(Axes);
}

}  // namespace tavrel
