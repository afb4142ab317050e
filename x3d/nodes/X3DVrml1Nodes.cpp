// The VRML 1.0 property nodes: transformations of the traverse state, lights, the "hints" of
// ShapeHints and the material information of Material.
#include <algorithm>
#include <cmath>

#include "math/TavrelBoxes.h"
#include "math/TavrelProjection.h"
#include "math/TavrelTransformMatrices.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesVrml10EngineAdditions.h"

namespace tavrel {

// Applies VRML 1.0 property nodes to the traverse state and derives light and material values from
// their fields. Transformation nodes override TraverseApplyState, call the generated base and then
// multiply into the top state, so the order of the nodes in the file matters and the effect lasts
// until an enclosing separator restores the state. ShapeHints also accepts an older combined field
// while parsing. Material hands out one cached information object per material index, and each of
// these reads the node's fields at the time of the call.
TAVREL_X3D_HAND_NODE_DEFINE(TTranslationNode_1, "Translation")
TAVREL_X3D_HAND_NODE_DEFINE(TRotationNode_1, "Rotation")
TAVREL_X3D_HAND_NODE_DEFINE(TScaleNode_1, "Scale")
TAVREL_X3D_HAND_NODE_DEFINE(TTransformNode_1, "Transform")
TAVREL_X3D_HAND_NODE_DEFINE(TMatrixTransformNode_1, "MatrixTransform")
TAVREL_X3D_HAND_NODE_DEFINE(TTexture2TransformNode_1, "Texture2Transform")
TAVREL_X3D_HAND_NODE_DEFINE(TDirectionalLightNode_1, "DirectionalLight")
TAVREL_X3D_HAND_NODE_DEFINE(TPointLightNode_1, "PointLight")
TAVREL_X3D_HAND_NODE_DEFINE(TSpotLightNode_1, "SpotLight")
TAVREL_X3D_HAND_NODE_DEFINE(TShapeHintsNode_1, "ShapeHints")
TAVREL_X3D_HAND_NODE_DEFINE(TMaterialNode_1, "Material")
TAVREL_X3D_HAND_NODE_DEFINE(TRotationXYZNode_1, "RotationXYZ")
TAVREL_X3D_HAND_NODE_DEFINE(TOrthographicCameraNode_1, "OrthographicCamera")

const TX3DNodeClassInfo& TAbstractCameraNode_1::StaticClassInfo() {
  // No factory is given, as the class serves only as a base; the version test comes from the
  // generated class.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractCameraNode_1", &TAbstractCameraNode_1Gen::StaticClassInfo(), nullptr, "AbstractVrml1Camera",
      TAbstractCameraNode_1Gen::StaticClassInfo().SuitsVersionFn);
  return Info;
}

// --- Transformations

void TTranslationNode_1::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TTranslationNode_1Gen::TraverseApplyState(StateStack);
  // Changes the current state in place without a push, which is why the nodes that follow are
  // moved too.
  StateStack->Top()->Transformation.Translate(FdTranslation->Value());
}

void TRotationNode_1::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TRotationNode_1Gen::TraverseApplyState(StateStack);
  // Unit scale and zero translation leave the rotation as the only effect.
  StateStack->Top()->Transformation.MultiplyTranslationRotationScale(FdRotation->Value(), TVector3(1, 1, 1),
                                                                     TVector3());
}

void TScaleNode_1::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TScaleNode_1Gen::TraverseApplyState(StateStack);
  // The angle 0 makes the rotation an identity; its axis is still a proper unit vector.
  StateStack->Top()->Transformation.MultiplyTranslationRotationScale(TVector4(0, 0, 1, 0), FdScaleFactor->Value(),
                                                                     TVector3());
}

void TTransformNode_1::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TTransformNode_1Gen::TraverseApplyState(StateStack);
  StateStack->Top()->Transformation.MultiplyTransform(FdCenter->Value(), FdRotation->Value(), FdScaleFactor->Value(),
                                                      FdScaleOrientation->Value(), FdTranslation->Value());
}

void TMatrixTransformNode_1::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TMatrixTransformNode_1Gen::TraverseApplyState(StateStack);
  StateStack->Top()->Transformation.Multiply(FdMatrix->Value());
}

void TRotationXYZNode_1::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TRotationXYZNode_1Gen::TraverseApplyState(StateStack);
  static const TVector3 Axes[] = {TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)};
  // An axis outside 0 to 2 is clamped before it indexes the table: -1 turns around X, 5 around Z.
  const TVector3& Axis = Axes[std::clamp(FdAxis->Value(), 0, 2)];
  StateStack->Top()->Transformation.MultiplyTranslationRotationScale(TVector4(Axis.X, Axis.Y, Axis.Z, FdAngle->Value()),
                                                                     TVector3(1, 1, 1), TVector3());
}

TMatrix4 TTexture2TransformNode_1::TextureMatrix() const {
  const TVector2 C = FdCenter->Value();
  const TVector2 T = FdTranslation->Value();
  const TVector2 S = FdScaleFactor->Value();
  // The rightmost matrix acts first: move the center to the origin, scale, rotate, then move back
  // with the translation added. With center (0.5, 0.5), scale 2 and nothing else, (1, 1) becomes
  // (0.5, 0.5), then (1, 1), then (1.5, 1.5), while the center itself stays put.
  return TranslationMatrix(TVector3(C.X + T.X, C.Y + T.Y, 0)) *
         RotationMatrixRad(FdRotation->Value(), TVector3(0, 0, 1)) * ScalingMatrix(TVector3(S.X, S.Y, 1)) *
         TranslationMatrix(TVector3(-C.X, -C.Y, 0));
}

void TTexture2TransformNode_1::TraverseApplyState(TX3DGraphTraverseStateStack* StateStack) {
  TTexture2TransformNode_1Gen::TraverseApplyState(StateStack);
  TX3DGraphTraverseState* State = StateStack->Top();
  // Multiplied on the right, so of two such nodes the later one acts on the texture coordinates
  // first.
  State->TextureTransform = State->TextureTransform * TextureMatrix();
}

// --- Lights

TPointLightNode_1::TPointLightNode_1(const std::string& Name, const std::string& BaseUrl)
    : TPointLightNode_1Gen(Name, BaseUrl) {
  // VRML 1.0 places these lights at (0, 0, 1) by default. The value is stored as the default as
  // well, so an untouched location still counts as unchanged.
  FdLocation->SetValue(TVector3(0, 0, 1));
  FdLocation->StoreValueAsDefault();
}

TSpotLightNode_1::TSpotLightNode_1(const std::string& Name, const std::string& BaseUrl)
    : TSpotLightNode_1Gen(Name, BaseUrl) {
  FdLocation->SetValue(TVector3(0, 0, 1));
  FdLocation->StoreValueAsDefault();
}

// Maps dropOffRate 0 to 1 onto the exponent 0 to 128: 0.5 gives 64, and 2 is held at 128.
float TSpotLightNode_1::SpotExponent() const { return std::clamp(FdDropOffRate->Value() * 128.0f, 0.0f, 128.0f); }

float TSpotLightNode_1::SpotCutOffDeg() const {
  // The field is in radians: 0.785398 gives 45 degrees, while 2 would give about 114.6 and is held
  // at 90.
  return std::min(90.0f, static_cast<float>(FdCutOffAngle->Value() * 57.29577951308232));
}

float TSpotLightNode_1::SpotCosCutOffAngle() const { return std::cos(FdCutOffAngle->Value()); }

void TSpotLightNode_1::TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const {
  TSpotLightNode_1Gen::TransformLightInstance(Instance, Transformation);
  // Set after the base call, and normalized because the transformation may scale.
  Instance.Direction = Transformation.Transform.TransformDirection(FdDirection->Value()).Normalize();
}

TMatrix4 TSpotLightNode_1::ProjectionMatrix() const {
  // The cut-off angle runs from the axis to the edge of the cone, so the full view angle is twice
  // that: 0.785398 gives 1.570796, a right angle.
  return PerspectiveProjectionMatrixRad(2 * FdCutOffAngle->Value(), 1, ProjectionNearOr(FdProjectionNear->Value()),
                                        ProjectionFarOr(FdProjectionFar->Value()));
}

TMatrix4 TSpotLightNode_1::ModelviewMatrix() const {
  return LightFrameModelview(FdUp->Value());
}

TMatrix4 TSpotLightNode_1::ModelviewRotationMatrix() const {
  return LightFrameModelviewRotation(FdUp->Value());
}

void TSpotLightNode_1::ShadowProjectionRange(const TBox3D& Box, float& Near, float& Far) const {
  // Near and Far are measured from the light's world position along its world direction.
  Box.DirectionDistances(WorldLocation(), WorldDirection(), Near, Far);
}

// --- ShapeHints

namespace {

// The index of Name among the values of Field (0 when absent).
int32_t Vrml1EnumIndex(const TSFEnum& Field, const char* Name) {
  // The fallback 0 means that a misspelled name silently selects the first value of the field.
  for (int32_t I = 0; I < Field.EnumCount(); ++I)
    if (Field.EnumName(I) == Name) return I;
  return 0;
}

}  // namespace

bool TShapeHintsNode_1::ParseBodyItem(TX3DLexer& Lexer, TX3DReaderNames& Reader, int32_t Position) {
  // Ordinary fields go to the base first; only what it declines is compared with "hints". On false
  // the token is left unread for the caller.
  if (TShapeHintsNode_1Gen::ParseBodyItem(Lexer, Reader, Position)) return true;
  if (Lexer.Token != tokName || Lexer.TokenName != "hints") return false;
  // A temporary field without a parent node serves just to parse the bit mask; its bits are then
  // spread over the three real fields.
  TSFBitMask Hints(nullptr, false, "hints", {"SOLID", "ORDERED", "CONVEX"}, "NONE", "", {false, true, true});
  Lexer.NextToken();
  Hints.Parse(Lexer, Reader, false);
  // All three fields are set from the mask, also for absent bits: "hints SOLID" gives SOLID,
  // UNKNOWN_ORDERING and UNKNOWN_FACE_TYPE, replacing values read earlier in the body.
  FdShapeType->SetValue(Vrml1EnumIndex(*FdShapeType, Hints.Flags(0) ? "SOLID" : "UNKNOWN_SHAPE_TYPE"));
  FdVertexOrdering->SetValue(
      Vrml1EnumIndex(*FdVertexOrdering, Hints.Flags(1) ? "COUNTERCLOCKWISE" : "UNKNOWN_ORDERING"));
  FdFaceType->SetValue(Vrml1EnumIndex(*FdFaceType, Hints.Flags(2) ? "CONVEX" : "UNKNOWN_FACE_TYPE"));
  return true;
}

// --- Material

namespace {

// The value at Index of Field (the last for a larger index), Default for an empty field.
template <class TField, class T>
T Vrml1MaterialValue(const TField& Field, int32_t Index, const T& Default) {
  const int64_t Count = Field.Count();
  if (Count == 0) return Default;
  // Index must not be negative; MaterialInfo ensures that by clamping. With 3 values, index 5
  // reads item 2.
  return Field.Items()[std::min<int64_t>(Index, Count - 1)];
}

// Gives null for a node of another type, so the hook may be asked about any material node.
TMaterialInfo* Vrml1FirstMaterialInfo(TX3DNode* Material) {
  auto* M = dynamic_cast<TMaterialNode_1*>(Material);
  return M ? M->MaterialInfo(0) : nullptr;
}

// The hook is installed as a side effect of initializing this constant; no code has to call
// anything for it.
const bool Vrml1MaterialHookInstalled = [] {
  X3DMaterialInfoHooks().Vrml1Material = &Vrml1FirstMaterialInfo;
  return true;
}();

}  // namespace

TMaterialNode_1::~TMaterialNode_1() = default;

// The objects are made on first request and belong to the node, so callers must not delete them or
// use them after it. Index 4 on an empty cache makes five slots and fills only the last.
TMaterialNode_1::TMaterialInfo_1* TMaterialNode_1::MaterialInfo(int32_t Index) {
  (void)Vrml1MaterialHookInstalled;
  Index = std::max(Index, 0);
  // Growing the vector moves the unique pointers but not the objects, so pointers given out
  // earlier remain valid.
  if (static_cast<size_t>(Index) >= FMaterialInfos.size()) FMaterialInfos.resize(static_cast<size_t>(Index) + 1);
  std::unique_ptr<TMaterialInfo_1>& Info = FMaterialInfos[static_cast<size_t>(Index)];
  if (!Info) Info = std::make_unique<TMaterialInfo_1>(this, Index);
  return Info.get();
}

TVector3 TMaterialNode_1::TMaterialInfo_1::DiffuseLikeColor() const {
  return Vrml1MaterialValue(*FMaterial->FdDiffuseColor, FIndex, TVector3(0.8f, 0.8f, 0.8f));
}

void TMaterialNode_1::TMaterialInfo_1::SetDiffuseLikeColor(const TVector3& Value) {
  // Sends a list of one item, which replaces the whole field: afterwards every index reads this
  // color, not just FIndex. The other setters here work the same way.
  FMaterial->FdDiffuseColor->Send({Value});
}

TVector3 TMaterialNode_1::TMaterialInfo_1::SpecularLikeColor() const {
  return Vrml1MaterialValue(*FMaterial->FdSpecularColor, FIndex, TVector3());
}

void TMaterialNode_1::TMaterialInfo_1::SetSpecularLikeColor(const TVector3& Value) {
  FMaterial->FdSpecularColor->Send({Value});
}

TVector3 TMaterialNode_1::TMaterialInfo_1::EmissiveLikeColor() const {
  return Vrml1MaterialValue(*FMaterial->FdEmissiveColor, FIndex, TVector3());
}

void TMaterialNode_1::TMaterialInfo_1::SetEmissiveLikeColor(const TVector3& Value) {
  FMaterial->FdEmissiveColor->Send({Value});
}

TVector3 TMaterialNode_1::TMaterialInfo_1::AmbientColor() const {
  return Vrml1MaterialValue(*FMaterial->FdAmbientColor, FIndex, TVector3(0.2f, 0.2f, 0.2f));
}

float TMaterialNode_1::TMaterialInfo_1::Shininess() const {
  return Vrml1MaterialValue(*FMaterial->FdShininess, FIndex, 0.2f);
}

TVector3 TMaterialNode_1::TMaterialInfo_1::ReflectionColor() const {
  // The single mirror value is spread over the three channels: 0.3 gives (0.3, 0.3, 0.3), and an
  // empty field means no reflection.
  const float M = Vrml1MaterialValue(*FMaterial->FdMirror, FIndex, 0.0f);
  return TVector3(M, M, M);
}

float TMaterialNode_1::TMaterialInfo_1::Transparency() const {
  return Vrml1MaterialValue(*FMaterial->FdTransparency, FIndex, 0.0f);
}

void TMaterialNode_1::TMaterialInfo_1::SetTransparency(float Value) { FMaterial->FdTransparency->Send({Value}); }

TVector3 TMaterialNode_1::TMaterialInfo_1::ReflSpecular() const {
  // For this and the following optical fields an empty list falls back to what the base class
  // computes, not to a constant.
  return Vrml1MaterialValue(*FMaterial->FdReflSpecular, FIndex, TPhongMaterialInfo::ReflSpecular());
}

TVector3 TMaterialNode_1::TMaterialInfo_1::ReflDiffuse() const {
  return Vrml1MaterialValue(*FMaterial->FdReflDiffuse, FIndex, TPhongMaterialInfo::ReflDiffuse());
}

TVector3 TMaterialNode_1::TMaterialInfo_1::TransSpecular() const {
  return Vrml1MaterialValue(*FMaterial->FdTransSpecular, FIndex, TPhongMaterialInfo::TransSpecular());
}

TVector3 TMaterialNode_1::TMaterialInfo_1::TransDiffuse() const {
  return Vrml1MaterialValue(*FMaterial->FdTransDiffuse, FIndex, TPhongMaterialInfo::TransDiffuse());
}

float TMaterialNode_1::TMaterialInfo_1::ReflSpecularExp() const {
  return Vrml1MaterialValue(*FMaterial->FdReflSpecularExp, FIndex, TPhongMaterialInfo::ReflSpecularExp());
}

float TMaterialNode_1::TMaterialInfo_1::TransSpecularExp() const {
  return Vrml1MaterialValue(*FMaterial->FdTransSpecularExp, FIndex, TPhongMaterialInfo::TransSpecularExp());
}

TX3DNode* TMaterialNode_1::TMaterialInfo_1::MainTexture(TAppearanceNode*, TVRML1State* Vrml1State) {
  // The texture comes from the traverse state rather than an appearance; without a VRML 1.0 state
  // there is none.
  return Vrml1State ? Vrml1State->Texture2() : nullptr;
}

TX3DNode* TMaterialNode_1::TMaterialInfo_1::MainTextureMapping(TAppearanceNode*, TVRML1State* Vrml1State, TX3DNode*,
                                                               int32_t& TexCoordIndex) {
  TexCoordIndex = -1;
  // Names the same node as MainTexture, since a VRML 1.0 texture carries no separate mapping name.
  return Vrml1State ? Vrml1State->Texture2() : nullptr;
}

}  // namespace tavrel
