// Backgrounds and fog: the background's rotation and side textures, the fog functionality of
// Fog and LocalFog, LocalFog's place in the traverse state.
#include "base/TavrelExceptions.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

// --- TAbstractBackgroundNode

const TX3DNodeClassInfo& TAbstractBackgroundNode::StaticClassInfo() {
  // A local static is built on the first call, and asking the base class for its info inside the
  // initialiser makes sure that one exists first.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractBackgroundNode", &TAbstractBackgroundNodeGen::StaticClassInfo(), nullptr, "X3DBackgroundNode");
  return Info;
}

// Splits the whole matrix and keeps the rotation; translation and scale are computed but dropped.
TVector4 TAbstractBackgroundNode::TransformRotation() const {
  TVector3 Translation, Scale;
  TVector4 Rotation;
  MatrixDecompose(Transform, Translation, Rotation, Scale);
  return Rotation;
}

void* TAbstractBackgroundNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  // A non-null result from Func stops the walk and is handed up at once. The order is inherited
  // children, then effects, then shaders.
  if (void* R = TAbstractBackgroundNodeGen::EnumerateActiveChildren(Func)) return R;
  if (void* R = FdEffects->EnumerateItems(Func)) return R;
  return FdShaders->EnumerateItems(Func);
}

TX3DBindableStackBasic* TAbstractBackgroundNode::BindableStack(TX3DEventsEngine* Scene) const {
  return Scene->GetBackgroundStack();
}

void TAbstractBackgroundNode::BindReceived(TX3DEventsEngine* Scene, bool Value) {
  // Value is ignored: gaining and losing the binding both report the same non-geometry change.
  Scene->VisibleChange(TVisibleChanges{vcNonGeometry});
}

// --- TAbstract3DBackgroundNode

const TX3DNodeClassInfo& TAbstract3DBackgroundNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstract3DBackgroundNode", &TAbstract3DBackgroundNodeGen::StaticClassInfo(), nullptr, "X3D3DBackgroundNode");
  return Info;
}

void TAbstract3DBackgroundNode::CheckSide(int32_t Side) {
  // SideUrl and SideTexture index plain arrays with Side, so they call this first; a bad number
  // throws instead of reading outside the array.
  if (Side < 0 || Side >= BackgroundSideCount)
    throw EInternalError(Format("Background side %d is not within 0..5", Side));
}

// The base version has no textures to offer, yet a wrong side number still throws here.
TAbstractTextureNode* TAbstract3DBackgroundNode::Texture(int32_t Side) {
  CheckSide(Side);
  return nullptr;
}

// --- TBackgroundNode

TAVREL_X3D_HAND_NODE_DEFINE(TBackgroundNode, "Background")

TMFString* TBackgroundNode::SideUrl(int32_t Side) const {
  CheckSide(Side);
  // This order gives the side numbers their meaning: 0 is back, 2 is front, 5 is top. SideTexture
  // lists its fields in the same order, and the two must stay in step.
  TMFString* const Fields[BackgroundSideCount] = {FdBackUrl, FdBottomUrl, FdFrontUrl, FdLeftUrl, FdRightUrl, FdTopUrl};
  return Fields[Side];
}

// Makes a new node on each call, whereas TTextureBackgroundNode returns the one already in its
// field. A side without URLs gives nullptr.
TAbstractTextureNode* TBackgroundNode::Texture(int32_t Side) {
  TMFString* Urls = SideUrl(Side);
  if (Urls->Count() == 0) return nullptr;
  // The background's own base URL is passed on, so relative addresses in the copied list resolve
  // as they would for the background.
  auto* Result = new TImageTextureNode(std::string(), BaseUrl());
  Result->FdUrl->AssignStrings(Urls->Items());
  return Result;
}

// --- TTextureBackgroundNode

TAVREL_X3D_HAND_NODE_DEFINE(TTextureBackgroundNode, "TextureBackground")

TSFNode* TTextureBackgroundNode::SideTexture(int32_t Side) const {
  CheckSide(Side);
  TSFNode* const Fields[BackgroundSideCount] = {FdBackTexture, FdBottomTexture, FdFrontTexture,
                                                FdLeftTexture, FdRightTexture,  FdTopTexture};
  return Fields[Side];
}

TAbstractTextureNode* TTextureBackgroundNode::Texture(int32_t Side) {
  // Gives nullptr both for an empty field and for a node that is not a texture.
  return dynamic_cast<TAbstractTextureNode*>(SideTexture(Side)->Value());
}

// --- Fog

namespace {
// Whatever is not ftExponential becomes linear, so an unexpected field value still yields a valid
// fog type.
TFogType FogTypeOf(int32_t EnumValue) { return EnumValue == ftExponential ? ftExponential : ftLinear; }
}  // namespace

namespace {
// The fog answers of Fog and LocalFog, read from their like-named fields.
template <class TNode>
class TFogFieldsFunctionality : public TFogFunctionality {
 public:
  // The base gets the node as its parent; FNode keeps the concrete type, so the getters need no
  // cast. They read the node at each call, so field changes show without any update here.
  explicit TFogFieldsFunctionality(TNode* Node) : TFogFunctionality(Node), FNode(Node) {}
  TVector3 Color() const override { return FNode->GetColor(); }
  TFogType FogType() const override { return FogTypeOf(FNode->GetFogType()); }
  float VisibilityRange() const override { return FNode->GetVisibilityRange(); }
  float TransformScale() const override { return FNode->TransformScale; }
  bool Volumetric() const override { return FNode->GetVolumetric(); }
  TVector3 VolumetricDirection() const override { return FNode->GetVolumetricDirection(); }
  float VolumetricVisibilityStart() const override { return FNode->GetVolumetricVisibilityStart(); }

 private:
  TNode* FNode;
};
}  // namespace

TAVREL_X3D_HAND_NODE_DEFINE(TFogNode, "Fog")

TFogNode::TFogNode(const std::string& Name, const std::string& BaseUrl)
    : TFogNodeGen(Name, BaseUrl), FFogFunctionality(new TFogFieldsFunctionality<TFogNode>(this)) {
  // The member and the node's list of functionalities refer to the same object.
  AddFunctionality(FFogFunctionality);
}

TX3DBindableStackBasic* TFogNode::BindableStack(TX3DEventsEngine* Scene) const { return Scene->GetFogStack(); }

void TFogNode::BindReceived(TX3DEventsEngine* Scene, bool Value) { Scene->VisibleChange(TVisibleChanges{vcNonGeometry}); }

TAVREL_X3D_HAND_NODE_DEFINE(TLocalFogNode, "LocalFog")

TLocalFogNode::TLocalFogNode(const std::string& Name, const std::string& BaseUrl)
    : TLocalFogNodeGen(Name, BaseUrl), FFogFunctionality(new TFogFieldsFunctionality<TLocalFogNode>(this)) {
  AddFunctionality(FFogFunctionality);
}

void TLocalFogNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TLocalFogNodeGen::TraverseBegin(StateStack);
  // The scale comes from the state on top of the stack at this moment, and the fog functionality
  // reports the stored value until the next traversal replaces it.
  TransformScale = StateStack->Top()->Transformation.Scale;
}

void TLocalFogNode::RegisterInTraverseState(TX3DGraphTraverseState* State, bool& SensorsReplaced) {
  TLocalFogNodeGen::RegisterInTraverseState(State, SensorsReplaced);
  // Overwrites any LocalFog registered earlier in this state, so the last one met is the one in
  // effect.
  State->LocalFog = this;
}

}  // namespace tavrel
