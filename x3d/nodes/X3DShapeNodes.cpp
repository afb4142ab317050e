// Shape, Appearance, the materials and their material information, LineProperties.
#include <cstdint>
#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// Connects shapes, appearances and materials to the traversal and the renderer. While a shape is
// traversed it puts itself and its appearance in the top traverse state; the appearance then
// chooses a material information object from a surface shader, its material or a fallback. Each
// material creates its information object on first request and owns it, and that object reads and
// writes the node's fields directly, so it holds no copy to refresh. Texture lookups prefer the
// material's own texture and fall back to the appearance's. GenerateTangents stands apart and adds
// missing tangents to indexed triangle geometry.
const TX3DNodeClassInfo& TAbstractShapeNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractShapeNode", &TAbstractShapeNodeGen::StaticClassInfo(), nullptr, "X3DShapeNode");
  return Info;
}

const TX3DNodeClassInfo& TAbstractMaterialNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractMaterialNode", &TAbstractMaterialNodeGen::StaticClassInfo(), nullptr, "X3DMaterialNode");
  return Info;
}

TAVREL_X3D_HAND_NODE_DEFINE(TAppearanceNode, "Appearance")
TAVREL_X3D_HAND_NODE_DEFINE(TLinePropertiesNode, "LineProperties")
TAVREL_X3D_HAND_NODE_DEFINE(TMaterialNode, "Material")
TAVREL_X3D_HAND_NODE_DEFINE(TPhysicalMaterialNode, "PhysicalMaterial")
TAVREL_X3D_HAND_NODE_DEFINE(TTwoSidedMaterialNode, "TwoSidedMaterial")
TAVREL_X3D_HAND_NODE_DEFINE(TUnlitMaterialNode, "UnlitMaterial")

namespace {

// The traverse state asks the appearance for its shape's material information.
TMaterialInfo* AppearanceMaterialInfo(TAppearanceNode* Appearance) { return Appearance->ShapeMaterialInfo(); }
// Returned without a type check, so the caller gets whatever node the field holds, or null.
TX3DNode* AppearanceBlendMode(TAppearanceNode* Appearance) { return Appearance->FdBlendMode->Value(); }

// Initialized for its side effect: running the lambda fills the hook table through which the
// appearance functions above are reached. The value itself carries no information.
const bool HooksInstalled = [] {
  TX3DMaterialInfoHooks& H = X3DMaterialInfoHooks();
  H.Appearance = &AppearanceMaterialInfo;
  H.AppearanceBlendMode = &AppearanceBlendMode;
  return true;
}();

// A material's own texture (a single-texture node, else nullptr) with its texture coordinates
// found on the geometry by Mapping; without one the appearance's texture, index -1.
TX3DNode* MaterialTextureMapping(TAbstractSingleTextureNode* MaterialTexture, const std::string& Mapping,
                                 TAppearanceNode* Appearance, TX3DNode* Geometry, int32_t& TexCoordIndex) {
  // Set first, so that -1 (no particular coordinates) is what remains when there is no own texture
  // or Geometry is not a geometry node.
  TexCoordIndex = -1;
  if (MaterialTexture) {
    if (auto* G = dynamic_cast<TAbstractGeometryNode*>(Geometry)) G->FindTextureMapping(Mapping, TexCoordIndex, false);
    return MaterialTexture;
  }
  return AppearanceTexture(Appearance);
}

TX3DNode* MaterialTexture(TAbstractSingleTextureNode* MaterialTexture, TAppearanceNode* Appearance) {
  return MaterialTexture ? MaterialTexture : AppearanceTexture(Appearance);
}

TVector3 Scaled(const TVector3& V, float S) { return TVector3(V.X * S, V.Y * S, V.Z * S); }

}  // namespace

// The renderer asks for these at every draw: the class chain instead of dynamic casts.
TX3DNode* AppearanceTexture(TAppearanceNode* Appearance) {
  // A null appearance is accepted. A node in the field that is not a texture counts as no texture,
  // so callers need only one null check.
  TX3DNode* T = Appearance ? Appearance->FdTexture->Value() : nullptr;
  return T && T->InheritsFrom(TAbstractTextureNode::StaticClassInfo()) ? T : nullptr;
}

namespace {
// The single-texture node of a material's texture field, else nullptr.
TAbstractSingleTextureNode* SingleTextureOf(const TSFNode* Field) {
  TX3DNode* T = Field->Value();
  // The class chain check is what makes the static_cast valid; a texture of another kind gives
  // nullptr, and the caller then turns to the appearance's texture.
  return T && T->InheritsFrom(TAbstractSingleTextureNode::StaticClassInfo()) ? static_cast<TAbstractSingleTextureNode*>(T)
                                                                             : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Shape

TAbstractShapeNode::TAbstractShapeNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractShapeNodeGen(Name, BaseUrl) {
  (void)HooksInstalled;
  FdBboxCenter->SetChangeKind(chShapeBoundingBox);
  FdBboxSize->SetChangeKind(chShapeBoundingBox);
  // Replacing the appearance or geometry asks for a full rebuild, while the two bounding box
  // fields have a change kind of their own.
  FdAppearance->SetChangeKind(chRebuildAll);
  FdGeometry->SetChangeKind(chRebuildAll);
  // Called before the field takes the new value, which is how AppearanceChanged can still read the
  // old one from it.
  FdAppearance->OnBeforeValueChange = TSFNodeBeforeValueChange(this, &TAbstractShapeNode::AppearanceChanged);
}

TBox3D TAbstractShapeNode::BBox() const { return TBox3D::FromCenterSize(FdBboxCenter->Value(), FdBboxSize->Value()); }

// Splits the box into the two fields: corners (0, 0, 0) and (2, 4, 6) give center (1, 2, 3) and
// size (2, 4, 6). The fields are sent one after the other, so a receiver of the center event still
// sees the old size.
void TAbstractShapeNode::SetBBox(const TBox3D& Value) {
  TVector3 Center, Size;
  Value.CenterAndSize(Center, Size);
  FdBboxCenter->Send(Center);
  FdBboxSize->Send(Size);
}

void TAbstractShapeNode::AppearanceChanged(TSFNode* Field, TX3DNode* NewValue) {
  TX3DEventsEngine* S = Scene();
  // The associations belong to the scene; a shape outside one has nothing to move.
  if (!S) return;
  TX3DNode* OldValue = Field->Value();
  S->ReassociateNode(OldValue, NewValue, ShapeTreeAssociation);
  // Accepts null and nodes that are not an Appearance: the dynamic_cast gives null for both, which
  // means "no material".
  auto MaterialOf = [](TX3DNode* N) -> TX3DNode* {
    auto* A = dynamic_cast<TAppearanceNode*>(N);
    return A ? A->FdMaterial->Value() : nullptr;
  };
  TX3DNode* OldMaterial = MaterialOf(OldValue);
  TX3DNode* NewMaterial = MaterialOf(NewValue);
  // The material hangs below the appearance and has an association of its own to move. Two
  // appearances sharing one material need no change here.
  if (OldMaterial != NewMaterial) S->ReassociateNode(OldMaterial, NewMaterial, ShapeTreeAssociation);
}

void* TAbstractShapeNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  // The class chain instead of a dynamic_cast: this runs for every shape of every traversal.
  const TX3DNode* Geometry = FStoreFdGeometry.Value();
  // A shape without valid geometry has no active children at all, so its appearance is not visited
  // either.
  if (!Geometry || !Geometry->InheritsFrom(TAbstractGeometryNode::StaticClassInfo())) return nullptr;
  // A non-null result from Func ends the enumeration and is handed to the caller. The appearance
  // is visited before the geometry.
  if (void* R = FStoreFdAppearance.EnumerateValue(Func)) return R;
  return FStoreFdGeometry.EnumerateValue(Func);
}

void TAbstractShapeNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TAbstractShapeNodeGen::TraverseBegin(StateStack);
  TX3DGraphTraverseState* Top = StateStack->Top();
  // Set on the top state before the children are visited, so that they can find their shape and
  // appearance there. A node in the field that is not an Appearance is recorded as null.
  Top->ShapeNode = this;
  TX3DNode* Appearance = FStoreFdAppearance.Value();
  Top->Appearance = Appearance && Appearance->InheritsFrom(TAppearanceNode::StaticClassInfo())
                        ? static_cast<TAppearanceNode*>(Appearance)
                        : nullptr;
}

void TAbstractShapeNode::PrefetchTraverseData(bool WithChildren) const {
  TAbstractShapeNodeGen::PrefetchTraverseData(WithChildren);
  // These are the two fields that TraverseBegin and EnumerateActiveChildren read for each shape.
  FStoreFdAppearance.PrefetchValue();
  FStoreFdGeometry.PrefetchValue();
}

void TAbstractShapeNode::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  TX3DGraphTraverseState* Top = StateStack->Top();
  // Undoes TraverseBegin in reverse order, own fields first and the inherited part last. The
  // fields return to null, not to an earlier value.
  Top->ShapeNode = nullptr;
  Top->Appearance = nullptr;
  TAbstractShapeNodeGen::TraverseEnd(StateStack);
}

// Computes one tangent per vertex for normal mapping and stores them in a new Tangent node. It
// returns without a change unless the geometry is an indexed triangle set with per-vertex normals
// and coordinates, has no tangents yet, and its material has a normal texture.
void TAbstractShapeNode::GenerateTangents() {
  auto* Geometry = dynamic_cast<TAbstractComposedGeometryNode*>(FdGeometry->Value());
  if (!Geometry) return;
  auto* Normal = dynamic_cast<TNormalNode*>(Geometry->FdNormal->Value());
  // Normals are looked up below by vertex index, which only holds for per-vertex normals.
  if (!Normal || !Geometry->FdNormalPerVertex->Value()) return;
  // Existing tangents are kept, so calling this again after a successful run does nothing.
  if (dynamic_cast<TTangentNode*>(Geometry->FdTangent->Value())) return;

  TAppearanceNode* Appearance = GetAppearance();
  if (!Appearance) return;
  auto* Material = dynamic_cast<TAbstractOneSidedMaterialNode*>(Appearance->FdMaterial->Value());
  if (!Material || !Material->FdNormalTexture->Value()) return;

  // Tangents follow the texture coordinates that the normal texture uses, which may differ from
  // those of the color texture.
  auto* TexCoord = dynamic_cast<TTextureCoordinateNode*>(
      Geometry->FindTextureMapping(Material->FdNormalTextureMapping->Value(), false));
  if (!TexCoord) return;

  auto* Coord = dynamic_cast<TCoordinateNode*>(Geometry->FdCoord->Value());
  if (!Coord) return;
  const int64_t N = Coord->FdPoint->Count();
  // One index addresses the position, normal and texture coordinate of a vertex, so the three
  // lists must have equal lengths.
  if (Normal->FdVector->Count() != N || TexCoord->FdPoint->Count() != N) return;

  auto* Triangles = dynamic_cast<TIndexedTriangleSetNode*>(Geometry);
  if (!Triangles) return;

  const TVector3List& Points = Coord->FdPoint->Items();
  const TVector3List& Normals = Normal->FdVector->Items();
  const TVector2List& TexPoints = TexCoord->FdPoint->Items();
  const TInt32List& Index = Triangles->FdIndex->Items();

  // Owned locally until it is complete: if an invalid index throws below, the node is freed and
  // the geometry stays untouched.
  auto Tangent = std::make_unique<TTangentNode>();
  TVector4List& Vectors = Tangent->FdVector->Items();
  Vectors.SetCount(N);
  // The bound ignores an incomplete last triangle: with 7 indices the loop runs for I = 0 and 3
  // and stops at 6, since 6 + 2 is not below 7.
  for (int64_t I = 0; I + 2 < Index.Count(); I += 3) {
    const int32_t A = Index[I], B = Index[I + 1], C = Index[I + 2];
    // Checked before any list is read. Both ends matter, because index lists may hold negative
    // values.
    if (A < 0 || A >= N || B < 0 || B >= N || C < 0 || C >= N)
      throw EInvalidGeometryIndex(Format("Invalid index in geometry: %d, %d, %d, but count is %d", A, B, C, N));
    TVector3 Positions[3] = {Points[A], Points[B], Points[C]};
    TVector2 Coords[3] = {TexPoints[A], TexPoints[B], TexPoints[C]};
    TVector4 T;
    // A triangle that yields no tangent gets the X axis, so its vertices still receive a value.
    if (!TriangleTangent(true, T, Positions, Coords)) T = TVector4(1, 0, 0, 1);
    for (const int32_t V : {A, B, C}) {
      TVector3 Direction(T.X, T.Y, T.Z);
      // The triangle's tangent is adjusted separately to each corner's normal, so corners of one
      // triangle may end up with different directions.
      MakeVectorOrthogonal(Direction, Normals[V]);
      // A vertex shared by several triangles keeps the value written by the last of them; there is
      // no averaging. The fourth component is written as 1.
      Vectors[V] = TVector4(Direction.X, Direction.Y, Direction.Z, 1);
    }
  }
  // Sent only once the list is filled, so receivers see finished tangents. The release ends the
  // local ownership and passes the node on to the field.
  Geometry->FdTangent->Send(Tangent.release());
}

// ---------------------------------------------------------------------------------------------
// Appearance

TAppearanceNode::TAppearanceNode(const std::string& Name, const std::string& BaseUrl)
    : TAppearanceNodeGen(Name, BaseUrl) {}

TAppearanceNode::~TAppearanceNode() = default;

// Visits the child fields in a fixed order and stops at the first non-null result of Func, which
// it returns.
void* TAppearanceNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = FdFillProperties->EnumerateValue(Func)) return R;
  if (void* R = FdLineProperties->EnumerateValue(Func)) return R;
  if (void* R = FdMaterial->EnumerateValue(Func)) return R;
  if (void* R = FdShaders->EnumerateItems(Func)) return R;
  if (void* R = FdTexture->EnumerateValue(Func)) return R;
  return FdTextureTransform->EnumerateValue(Func);
}

TX3DNode* TAppearanceNode::FindCommonSurfaceShader() const {
  // The class chain instead of a dynamic_cast: the renderer asks at every draw.
  for (int64_t I = 0; I < FdShaders->Count(); ++I)
    if (TX3DNode* S = FdShaders->Items(I); S && S->InheritsFrom(TCommonSurfaceShaderNode::StaticClassInfo()))
      return S;
  return nullptr;
}

TAppearanceNode::TAppearanceFallbacktMaterialInfo* TAppearanceNode::FallbackMaterialInfo() {
  // Made on first use, then kept for the life of the appearance, so that repeated requests return
  // the same pointer. The caller must not delete it.
  if (!FFallbackMaterialInfo) FFallbackMaterialInfo = std::make_unique<TAppearanceFallbacktMaterialInfo>(this);
  return FFallbackMaterialInfo.get();
}

// Tries three sources in order: a surface shader in "shaders", then the material, then the
// fallback. The result is never null, so callers need no check.
TMaterialInfo* TAppearanceNode::ShapeMaterialInfo() {
  // The function pointer may be unset, and it may return null for a shader; both cases go on to
  // the material.
  if (CommonSurfaceShaderInfo)
    if (TX3DNode* Shader = FindCommonSurfaceShader())
      if (TMaterialInfo* Info = CommonSurfaceShaderInfo(Shader)) return Info;
  // The class check guards the static_cast, and a material that returns no information also leads
  // to the fallback.
  if (TX3DNode* Material = FdMaterial->Value();
      Material && Material->InheritsFrom(TAbstractMaterialNode::StaticClassInfo()))
    if (TMaterialInfo* Info = static_cast<TAbstractMaterialNode*>(Material)->MaterialInfo()) return Info;
  return FallbackMaterialInfo();
}

TX3DNode* TAppearanceNode::TAppearanceFallbacktMaterialInfo::MainTexture(TAppearanceNode* Appearance, TVRML1State*) {
  return AppearanceTexture(Appearance);
}

TX3DNode* TAppearanceNode::TAppearanceFallbacktMaterialInfo::MainTextureMapping(TAppearanceNode* Appearance,
                                                                               TVRML1State*, TX3DNode*,
                                                                               int32_t& TexCoordIndex) {
  // With no material to name a mapping there are no particular coordinates to choose, hence -1.
  TexCoordIndex = -1;
  return AppearanceTexture(Appearance);
}

// ---------------------------------------------------------------------------------------------
// Material

TMaterialNode::TMaterialNode(const std::string& Name, const std::string& BaseUrl) : TMaterialNodeGen(Name, BaseUrl) {}
TMaterialNode::~TMaterialNode() = default;

TMaterialInfo* TMaterialNode::MaterialInfo() {
  // Created on the first request and owned by the node. The pointer stays the same on later calls
  // and is valid only as long as the node is.
  if (!FMaterialInfo) FMaterialInfo = std::make_unique<TMyMaterialInfo>(this);
  return FMaterialInfo.get();
}

using TMyMaterialInfo = TMaterialNode::TMyMaterialInfo;

// Goes to the node each time, so a changed field shows at the next call without a refresh.
TVector3 TMyMaterialInfo::DiffuseLikeColor() const { return FNode->GetDiffuseColor(); }
void TMyMaterialInfo::SetDiffuseLikeColor(const TVector3& Value) { FNode->SetDiffuseColor(Value); }
TVector3 TMyMaterialInfo::SpecularLikeColor() const { return FNode->GetSpecularColor(); }
void TMyMaterialInfo::SetSpecularLikeColor(const TVector3& Value) { FNode->SetSpecularColor(Value); }
// Derived, not stored: diffuse (0.5, 1, 0) with ambient intensity 0.2 gives (0.1, 0.2, 0).
// Changing the diffuse color therefore changes the ambient color too.
TVector3 TMyMaterialInfo::AmbientColor() const { return Scaled(FNode->GetDiffuseColor(), FNode->GetAmbientIntensity()); }
float TMyMaterialInfo::Shininess() const { return FNode->GetShininess(); }
TVector3 TMyMaterialInfo::ReflectionColor() const {
  // The single mirror value becomes a gray: 0.3 gives (0.3, 0.3, 0.3).
  const float M = FNode->GetMirror();
  return TVector3(M, M, M);
}
TVector3 TMyMaterialInfo::ReflSpecular() const {
  // The field is a list but only its first color is used. An empty list means "not given" and
  // takes the inherited default. The three methods after this one follow the same rule.
  const TMFColor* F = FNode->FdReflSpecular;
  return F->Count() ? F->Items()[0] : TPhongMaterialInfo::ReflSpecular();
}
TVector3 TMyMaterialInfo::ReflDiffuse() const {
  const TMFColor* F = FNode->FdReflDiffuse;
  return F->Count() ? F->Items()[0] : TPhongMaterialInfo::ReflDiffuse();
}
TVector3 TMyMaterialInfo::TransSpecular() const {
  const TMFColor* F = FNode->FdTransSpecular;
  return F->Count() ? F->Items()[0] : TPhongMaterialInfo::TransSpecular();
}
TVector3 TMyMaterialInfo::TransDiffuse() const {
  const TMFColor* F = FNode->FdTransDiffuse;
  return F->Count() ? F->Items()[0] : TPhongMaterialInfo::TransDiffuse();
}
float TMyMaterialInfo::ReflSpecularExp() const { return FNode->FdReflSpecularExp->Value(); }
float TMyMaterialInfo::TransSpecularExp() const { return FNode->FdTransSpecularExp->Value(); }
TVector3 TMyMaterialInfo::EmissiveLikeColor() const { return FNode->GetEmissiveColor(); }
void TMyMaterialInfo::SetEmissiveLikeColor(const TVector3& Value) { FNode->SetEmissiveColor(Value); }
float TMyMaterialInfo::Transparency() const { return FNode->GetTransparency(); }
void TMyMaterialInfo::SetTransparency(float Value) { FNode->SetTransparency(Value); }
TX3DNode* TMyMaterialInfo::MainTexture(TAppearanceNode* Appearance, TVRML1State*) {
  // The diffuse texture is this material's main texture; without a single-texture node there, the
  // appearance's texture takes over.
  return tavrel::MaterialTexture(SingleTextureOf(FNode->FdDiffuseTexture), Appearance);
}
TX3DNode* TMyMaterialInfo::MainTextureMapping(TAppearanceNode* Appearance, TVRML1State*, TX3DNode* Geometry,
                                              int32_t& TexCoordIndex) {
  // Must pick the same texture as MainTexture. The diffuse mapping name counts only if the
  // material's own texture is used; otherwise the index is -1.
  return MaterialTextureMapping(SingleTextureOf(FNode->FdDiffuseTexture), FNode->GetDiffuseTextureMapping(), Appearance, Geometry,
                                TexCoordIndex);
}

// ---------------------------------------------------------------------------------------------
// PhysicalMaterial

TPhysicalMaterialNode::TPhysicalMaterialNode(const std::string& Name, const std::string& BaseUrl)
    : TPhysicalMaterialNodeGen(Name, BaseUrl) {}
TPhysicalMaterialNode::~TPhysicalMaterialNode() = default;

TMaterialInfo* TPhysicalMaterialNode::MaterialInfo() {
  // The same lazy creation as in Material: one object per node, owned by the node.
  if (!FMaterialInfo) FMaterialInfo = std::make_unique<TMyPhysicalMaterialInfo>(this);
  return FMaterialInfo.get();
}

using TMyPhysicalMaterialInfo = TPhysicalMaterialNode::TMyPhysicalMaterialInfo;

TVector3 TMyPhysicalMaterialInfo::BaseColor() const { return FNode->GetBaseColor(); }
void TMyPhysicalMaterialInfo::SetBaseColor(const TVector3& Value) { FNode->SetBaseColor(Value); }
float TMyPhysicalMaterialInfo::Metallic() const { return FNode->GetMetallic(); }
float TMyPhysicalMaterialInfo::Roughness() const { return FNode->GetRoughness(); }
TVector3 TMyPhysicalMaterialInfo::EmissiveLikeColor() const { return FNode->GetEmissiveColor(); }
void TMyPhysicalMaterialInfo::SetEmissiveLikeColor(const TVector3& Value) { FNode->SetEmissiveColor(Value); }
float TMyPhysicalMaterialInfo::Transparency() const { return FNode->GetTransparency(); }
void TMyPhysicalMaterialInfo::SetTransparency(float Value) { FNode->SetTransparency(Value); }
TX3DNode* TMyPhysicalMaterialInfo::MainTexture(TAppearanceNode* Appearance, TVRML1State*) {
  // The base texture has the part here that the diffuse texture has in Material, with the same
  // fallback.
  return tavrel::MaterialTexture(SingleTextureOf(FNode->FdBaseTexture), Appearance);
}
TX3DNode* TMyPhysicalMaterialInfo::MainTextureMapping(TAppearanceNode* Appearance, TVRML1State*, TX3DNode* Geometry,
                                                      int32_t& TexCoordIndex) {
  // Texture and mapping name come from the same pair of fields, so the coordinates belong to the
  // texture returned.
  return MaterialTextureMapping(SingleTextureOf(FNode->FdBaseTexture), FNode->GetBaseTextureMapping(), Appearance, Geometry,
                                TexCoordIndex);
}

// ---------------------------------------------------------------------------------------------
// UnlitMaterial

TUnlitMaterialNode::TUnlitMaterialNode(const std::string& Name, const std::string& BaseUrl)
    : TUnlitMaterialNodeGen(Name, BaseUrl) {}
TUnlitMaterialNode::~TUnlitMaterialNode() = default;

TMaterialInfo* TUnlitMaterialNode::MaterialInfo() {
  // Built on first request and reused, so callers may compare or keep the pointer while the node
  // lives.
  if (!FMaterialInfo) FMaterialInfo = std::make_unique<TMyUnlitMaterialInfo>(this);
  return FMaterialInfo.get();
}

using TMyUnlitMaterialInfo = TUnlitMaterialNode::TMyUnlitMaterialInfo;

TVector3 TMyUnlitMaterialInfo::EmissiveLikeColor() const { return FNode->GetEmissiveColor(); }
void TMyUnlitMaterialInfo::SetEmissiveLikeColor(const TVector3& Value) { FNode->SetEmissiveColor(Value); }
float TMyUnlitMaterialInfo::Transparency() const { return FNode->GetTransparency(); }
void TMyUnlitMaterialInfo::SetTransparency(float Value) { FNode->SetTransparency(Value); }
TX3DNode* TMyUnlitMaterialInfo::MainTexture(TAppearanceNode* Appearance, TVRML1State*) {
  // An unlit material has no diffuse or base color, so its emissive texture is the main one.
  return tavrel::MaterialTexture(SingleTextureOf(FNode->FdEmissiveTexture), Appearance);
}
TX3DNode* TMyUnlitMaterialInfo::MainTextureMapping(TAppearanceNode* Appearance, TVRML1State*, TX3DNode* Geometry,
                                                   int32_t& TexCoordIndex) {
  // Looks up the coordinates by the emissive mapping name, to go with the emissive texture.
  return MaterialTextureMapping(SingleTextureOf(FNode->FdEmissiveTexture), FNode->GetEmissiveTextureMapping(), Appearance,
                                Geometry, TexCoordIndex);
}

// ---------------------------------------------------------------------------------------------
// TwoSidedMaterial

TTwoSidedMaterialNode::TTwoSidedMaterialNode(const std::string& Name, const std::string& BaseUrl)
    : TTwoSidedMaterialNodeGen(Name, BaseUrl) {}
TTwoSidedMaterialNode::~TTwoSidedMaterialNode() = default;

TMaterialInfo* TTwoSidedMaterialNode::MaterialInfo() {
  // One object per node also matters for the warning in DiffuseLikeColor, whose "already warned"
  // flag is kept in it.
  if (!FMaterialInfo) FMaterialInfo = std::make_unique<TTwoSidedMaterialInfo>(this);
  return FMaterialInfo.get();
}

using TTwoSidedMaterialInfo = TTwoSidedMaterialNode::TTwoSidedMaterialInfo;

TVector3 TTwoSidedMaterialInfo::DiffuseLikeColor() const {
  // Warns once per node, since the flag lives as long as the information object. The color
  // returned is the same with or without a separate back color.
  if (FNode->GetSeparateBackColor() && !FWarned) {
    FWarned = true;
    LogWarningNoCategory(Format("TwoSidedMaterial X3D node (%s) with SeparateBackColor = true is not supported yet",
                                FNode->DescriptiveName()));
  }
  return FNode->GetDiffuseColor();
}
void TTwoSidedMaterialInfo::SetDiffuseLikeColor(const TVector3& Value) { FNode->SetDiffuseColor(Value); }
TVector3 TTwoSidedMaterialInfo::SpecularLikeColor() const { return FNode->GetSpecularColor(); }
void TTwoSidedMaterialInfo::SetSpecularLikeColor(const TVector3& Value) { FNode->SetSpecularColor(Value); }
TVector3 TTwoSidedMaterialInfo::AmbientColor() const {
  // The same product as in Material: diffuse color times ambient intensity.
  return Scaled(FNode->GetDiffuseColor(), FNode->GetAmbientIntensity());
}
float TTwoSidedMaterialInfo::Shininess() const { return FNode->GetShininess(); }
TVector3 TTwoSidedMaterialInfo::EmissiveLikeColor() const { return FNode->GetEmissiveColor(); }
void TTwoSidedMaterialInfo::SetEmissiveLikeColor(const TVector3& Value) { FNode->SetEmissiveColor(Value); }
float TTwoSidedMaterialInfo::Transparency() const { return FNode->GetTransparency(); }
void TTwoSidedMaterialInfo::SetTransparency(float Value) { FNode->SetTransparency(Value); }
TX3DNode* TTwoSidedMaterialInfo::MainTexture(TAppearanceNode* Appearance, TVRML1State*) {
  // Uses the appearance's texture directly, as no texture field of this material is consulted.
  return AppearanceTexture(Appearance);
}
TX3DNode* TTwoSidedMaterialInfo::MainTextureMapping(TAppearanceNode* Appearance, TVRML1State*, TX3DNode*,
                                                    int32_t& TexCoordIndex) {
  // Matches MainTexture: the texture is the appearance's, so there is no mapping name to look up.
  TexCoordIndex = -1;
  return AppearanceTexture(Appearance);
}

// ---------------------------------------------------------------------------------------------
// LineProperties

TLineType TLinePropertiesNode::LineType() const {
  // Values outside 2 to 5, including 1, zero and negative ones, draw a solid line, so an unknown
  // type does not fail.
  switch (FdLinetype->Value()) {
    case 2: return ltDashed;
    case 3: return ltDotted;
    case 4: return ltDashDot;
    case 5: return ltDashDotDot;
    default: return ltSolid;
  }
}

}  // namespace tavrel
