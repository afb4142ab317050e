/*
 * Turns a few plain properties into X3D background and fog nodes, and builds a gizmo from a click
 * box, an icon and an optional scene. The background's colour, texture and equator setters go
 * through Changed, which rebuilds the node's fields and the renderer together; during loading it
 * only raises a flag that Loaded acts on. Rotation skips this path and goes straight to the live
 * renderer. The fog has no renderer here and sends its fields to its node at once. The gizmo's
 * rendering decides whether it shows, and its ray test reads part of that decision.
 */
#include "render/TavrelBackground.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "math/TavrelColors.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelBackground

TTavrelBackground::TTavrelBackground(TComponent* Owner) : TTavrelComponent(Owner) {
  FBackgroundNode = new TBackgroundNode();
  // Holds the node for the component's whole life, while renderers on it come and go; the
  // destructor ends the hold before it asks for the node to be freed.
  FBackgroundNode->KeepExistingBegin();
  Rebuild();
  using C = TTavrelBackground;
  FSkyTopColorPersistent =
      internal::MakeValuePersistent<TTavrelColorRGBPersistent>(this, &C::FSkyTopColor, &C::SetSkyTopColor);
  FSkyEquatorColorPersistent =
      internal::MakeValuePersistent<TTavrelColorRGBPersistent>(this, &C::FSkyEquatorColor, &C::SetSkyEquatorColor);
  FGroundBottomColorPersistent = internal::MakeValuePersistent<TTavrelColorRGBPersistent>(
      this, &C::FGroundBottomColor, &C::SetGroundBottomColor);
  FGroundEquatorColorPersistent = internal::MakeValuePersistent<TTavrelColorRGBPersistent>(
      this, &C::FGroundEquatorColor, &C::SetGroundEquatorColor);
  FRotationPersistent =
      internal::MakeValuePersistent<TTavrelVector4RotationPersistent>(this, &C::FRotation, &C::SetRotation);
}

TTavrelBackground::~TTavrelBackground() {
  // The wrappers were made with pointers to this object's fields and setters, so they go first,
  // while those still exist.
  FSkyTopColorPersistent.reset();
  FSkyEquatorColorPersistent.reset();
  FGroundBottomColorPersistent.reset();
  FGroundEquatorColorPersistent.reset();
  FRotationPersistent.reset();
  ClearEffectsScenes();
  // Created from the node, so it must be gone before the node can be freed.
  FRenderer.reset();
  FBackgroundNode->KeepExistingEnd();
  // The free works on a base-class pointer variable, so it cannot clear the member, which is set
  // to null separately.
  TX3DNode* Node = FBackgroundNode;
  FreeIfUnusedAndNil(Node);
  FBackgroundNode = nullptr;
}

void TTavrelBackground::Publish(TPropertyTable& T) {
  using C = TTavrelBackground;
  T.Object("SkyTopColorPersistent", &C::SkyTopColorPersistent);
  T.Object("SkyEquatorColorPersistent", &C::SkyEquatorColorPersistent);
  T.Object("GroundBottomColorPersistent", &C::GroundBottomColorPersistent);
  T.Object("GroundEquatorColorPersistent", &C::GroundEquatorColorPersistent);
  T.Object("RotationPersistent", &C::RotationPersistent);
  T.String("TextureNegativeZ", &C::TextureNegativeZ, &C::SetTextureNegativeZ);
  T.String("TexturePositiveZ", &C::TexturePositiveZ, &C::SetTexturePositiveZ);
  T.String("TextureNegativeX", &C::TextureNegativeX, &C::SetTextureNegativeX);
  T.String("TexturePositiveX", &C::TexturePositiveX, &C::SetTexturePositiveX);
  T.String("TextureNegativeY", &C::TextureNegativeY, &C::SetTextureNegativeY);
  T.String("TexturePositiveY", &C::TexturePositiveY, &C::SetTexturePositiveY);
  T.Float("SmoothEquator", &C::SmoothEquator, &C::SetSmoothEquator, 0.025f);
}

TPropertyGroups TTavrelBackground::PropertyGroups(const std::string& PropertyName) const {
  // These names must match the ones in Publish exactly; a name missing here gets the base class's
  // answer.
  static const char* const Basic[] = {"SkyTopColorPersistent", "SkyEquatorColorPersistent",
                                      "GroundBottomColorPersistent", "GroundEquatorColorPersistent",
                                      "RotationPersistent",        "TextureNegativeZ",
                                      "TexturePositiveZ",          "TextureNegativeX",
                                      "TexturePositiveX",          "TextureNegativeY",
                                      "TexturePositiveY",          "SmoothEquator"};
  for (const char* Name : Basic)
    if (PropertyName == Name) return TPropertyGroups{pgBasic};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

// The shared path of the four colour setters: Field is the member to change, and an equal value
// returns before the cost of a rebuild.
void TTavrelBackground::SetColor(TTavrelColorRGB& Field, const TTavrelColorRGB& Value) {
  if (TVector3::PerfectlyEquals(Field, Value)) return;
  Field = Value;
  Changed();
}

void TTavrelBackground::SetSkyTopColor(const TTavrelColorRGB& Value) { SetColor(FSkyTopColor, Value); }
void TTavrelBackground::SetSkyEquatorColor(const TTavrelColorRGB& Value) { SetColor(FSkyEquatorColor, Value); }
void TTavrelBackground::SetGroundBottomColor(const TTavrelColorRGB& Value) { SetColor(FGroundBottomColor, Value); }
void TTavrelBackground::SetGroundEquatorColor(const TTavrelColorRGB& Value) {
  SetColor(FGroundEquatorColor, Value);
}

// Index must be 0 to 5, in the order of the Urls table in Rebuild.
void TTavrelBackground::SetTextureUrl(int32_t Index, const std::string& Value) {
  if (FTextures[Index] == Value) return;
  FTextures[Index] = Value;
  Changed();
}

void TTavrelBackground::SetSmoothEquator(float Value) {
  // A NaN equals nothing, itself included, so setting it again rebuilds again.
  if (FSmoothEquator == Value) return;
  FSmoothEquator = Value;
  Changed();
}

void TTavrelBackground::SetRotation(const TVector4& Value) {
  if (TVector4::PerfectlyEquals(FRotation, Value)) return;
  FRotation = Value;
  // Turning needs no new renderer. When there is none, the stored value waits for the next
  // Rebuild, which applies it.
  if (FRenderer) FRenderer->UpdateRotation(FRotation);
}

void TTavrelBackground::Loaded() {
  TTavrelComponent::Loaded();
  // With no change pending, the renderer made in the constructor stays.
  if (FRebuildPending) Rebuild();
}

// Batches the work of loading: a design that sets four colours and six textures costs one rebuild
// in Loaded instead of ten.
void TTavrelBackground::Changed() {
  if (IsLoading()) {
    FRebuildPending = true;
    return;
  }
  Rebuild();
}

// Detaches the background's effect nodes from the scenes they refer to, before the renderer is
// replaced or the node is freed. Empty slots are skipped.
void TTavrelBackground::ClearEffectsScenes() {
  for (int32_t I = 0; I < FBackgroundNode->FdEffects->Count(); ++I)
    if (TX3DNode* Effect = FBackgroundNode->FdEffects->Items(I)) Effect->ClearSceneReferences();
}

void TTavrelBackground::Rebuild() {
  ClearEffectsScenes();
  // The old renderer goes before the fields change, and the new one comes after all of them are
  // set, because it is built from the node.
  FRenderer.reset();
  const float HalfPi = std::numbers::pi_v<float> / 2;
  // Each gradient has one colour more than it has angles: the first colour sits at the pole, and
  // every angle places the next one. Sky angles count from straight up, ground angles from
  // straight down.
  FBackgroundNode->FdSkyColor->Items().Assign({FSkyTopColor, FSkyEquatorColor});
  // A NaN band counts as a band.
  if (!(FSmoothEquator <= 0)) {
    // The band is centred on the horizon, and its width is in radians. For 0.025, Half is 0.0125:
    // the sky reaches its equator colour at 1.5583 from the top, and the ground goes from its own
    // equator colour at 1.5583 from the bottom to the sky's at 1.5833. Both of those last edges
    // lie 0.0125 above the horizon, so sky and ground meet in the same colour.
    const float Half = FSmoothEquator / 2;
    FBackgroundNode->FdSkyAngle->Items().Assign({HalfPi - Half});
    FBackgroundNode->FdGroundColor->Items().Assign({FGroundBottomColor, FGroundEquatorColor, FSkyEquatorColor});
    FBackgroundNode->FdGroundAngle->Items().Assign({HalfPi - Half, HalfPi + Half});
  } else {
    // Without a band both gradients stop at 90 degrees, and the two equator colours meet in a
    // sharp line.
    FBackgroundNode->FdSkyAngle->Items().Assign({HalfPi});
    FBackgroundNode->FdGroundColor->Items().Assign({FGroundBottomColor, FGroundEquatorColor});
    FBackgroundNode->FdGroundAngle->Items().Assign({HalfPi});
  }
  // The order ties each index of FTextures to a side: 0 is the back url, 5 the top one. Reordering
  // it would move the textures.
  TMFString* const Urls[6] = {FBackgroundNode->FdBackUrl,  FBackgroundNode->FdFrontUrl,
                              FBackgroundNode->FdLeftUrl,  FBackgroundNode->FdRightUrl,
                              FBackgroundNode->FdBottomUrl, FBackgroundNode->FdTopUrl};
  for (int32_t I = 0; I < 6; ++I) {
    // An empty name clears the list instead of leaving one empty url in it.
    if (FTextures[I].empty())
      Urls[I]->Items().Clear();
    else
      Urls[I]->Items().AssignArray({FTextures[I]});
  }
  FRenderer = CreateBackgroundRenderer(FBackgroundNode);
  // A new renderer knows nothing of the rotation, which is not kept in the node, so it is applied
  // after every rebuild.
  if (FRenderer) FRenderer->UpdateRotation(FRotation);
  FRebuildPending = false;
}

// ---------------------------------------------------------------------------------------------
// TTavrelFog

TTavrelFog::TTavrelFog(TComponent* Owner) : TTavrelComponent(Owner) {
  FFogNode = new TFogNode();
  FFogNode->KeepExistingBegin();
  // Makes the node start from this component's initial values instead of the node's own.
  UpdateNode();
  FColorPersistent =
      internal::MakeValuePersistent<TTavrelColorRGBPersistent>(this, &TTavrelFog::FColor, &TTavrelFog::SetColor);
}

TTavrelFog::~TTavrelFog() {
  FColorPersistent.reset();
  FFogNode->KeepExistingEnd();
  TX3DNode* Node = FFogNode;
  FreeIfUnusedAndNil(Node);
  FFogNode = nullptr;
}

void TTavrelFog::Publish(TPropertyTable& T) {
  using C = TTavrelFog;
  T.Object("ColorPersistent", &C::ColorPersistent);
  T.Enum("FogType", &C::FogType, &C::SetFogType, ftExponential);
  T.Float("VisibilityRange", &C::VisibilityRange, &C::SetVisibilityRange, 100.0f);
}

TPropertyGroups TTavrelFog::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "ColorPersistent" || PropertyName == "FogType" || PropertyName == "VisibilityRange")
    return TPropertyGroups{pgBasic};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

// Sends all three fields whichever one changed. Nothing is batched during loading, as there is no
// renderer to recreate.
void TTavrelFog::UpdateNode() {
  FFogNode->FdColor->Send(FColor);
  // Every type other than ftLinear is sent as EXPONENTIAL.
  FFogNode->FdFogType->Send(std::string(FFogType == ftLinear ? "LINEAR" : "EXPONENTIAL"));
  FFogNode->FdVisibilityRange->Send(FVisibilityRange);
}

void TTavrelFog::SetColor(const TTavrelColorRGB& Value) {
  if (TVector3::PerfectlyEquals(FColor, Value)) return;
  FColor = Value;
  UpdateNode();
}

void TTavrelFog::SetFogType(TFogType Value) {
  if (FFogType == Value) return;
  FFogType = Value;
  UpdateNode();
}

void TTavrelFog::SetVisibilityRange(float Value) {
  if (FVisibilityRange == Value) return;
  FVisibilityRange = Value;
  UpdateNode();
}

// ---------------------------------------------------------------------------------------------
// TInternalTavrelEditorGizmo

TInternalTavrelEditorGizmo::TInternalTavrelEditorGizmo(TComponent* Owner) : TTavrelTransform(Owner) {
  MakeTransient();
  FSelectBox = new TTavrelBox(this);
  FSelectBox->SetSize({1, 1, 1});
  SetupChild(FSelectBox);
  // What the user clicks to select the owner.
  FSelectBox->SetVisible(false);
  // Undoes part of what SetupChild has just set, so it must come after it: of the children made
  // here, only the box can be picked and counts in the bounds.
  FSelectBox->SetPickable(true);
  FSelectBox->SetExcludeFromParentBoundingVolume(false);
  Add(FSelectBox);
  FIcon = new TTavrelImageTransform(this);
  FIcon->SetSize({1, 1});
  FIcon->SetMipmaps(true);
  // Stays off until SetIconUrl gets a url that is not empty.
  FIcon->SetExists(false);
  SetupChild(FIcon);
  Add(FIcon);
}

void TInternalTavrelEditorGizmo::SetupChild(TTavrelTransform* Child) {
  Child->MakeTransient();
  Child->SetPickable(false);
  Child->SetCollides(false);
  Child->SetCastShadows(false);
  Child->SetExcludeFromParentBoundingVolume(true);
}

void TInternalTavrelEditorGizmo::LoadVisualization(TX3DNode* Node) {
  // The scene is made on the first call and reused, so a later call replaces what it shows instead
  // of adding to it.
  if (!FVisualizationScene) {
    FVisualizationScene = new TTavrelScene(this);
    SetupChild(FVisualizationScene);
    Add(FVisualizationScene);
  }
  auto* Root = dynamic_cast<TX3DRootNode*>(Node);
  // Any node that is not a root gets wrapped in a new one; null gives an empty root, which shows
  // nothing.
  if (!Root) {
    Root = new TX3DRootNode();
    if (Node) Root->AddChildren(Node);
  }
  FVisualizationScene->LoadFromNode(Root, true);
}

TShapeNode* TInternalTavrelEditorGizmo::LinesShape(const std::vector<TVector3>& Points) {
  TCoordinateNode* Coordinate = nullptr;
  return LinesShape(Points, Coordinate);
}

// Takes the points two by two, each pair a separate segment: four points give two lines that are
// not joined. Coordinate is handed back so that a caller can send new points later without
// building the shape again.
TShapeNode* TInternalTavrelEditorGizmo::LinesShape(const std::vector<TVector3>& Points,
                                                   TCoordinateNode*& Coordinate) {
  Coordinate = new TCoordinateNode();
  Coordinate->FdPoint->Send(Points);
  auto* Lines = new TLineSetNode();
  Lines->FdMode->SetValue("PAIR");
  Lines->FdCoord->SetValue(Coordinate);
  // Unlit, so the lines keep their colour whatever lights the scene has.
  auto* Material = new TUnlitMaterialNode();
  Material->FdEmissiveColor->SetValue(HexToColorRGB("FC9C2D"));
  auto* Appearance = new TAppearanceNode();
  Appearance->FdMaterial->SetValue(Material);
  auto* Shape = new TShapeNode();
  Shape->FdAppearance->SetValue(Appearance);
  Shape->FdGeometry->SetValue(Lines);
  return Shape;
}

void TInternalTavrelEditorGizmo::SetIconUrl(const std::string& Url) {
  FIcon->SetUrl(Url);
  FIcon->SetExists(!Url.empty());
}

void TInternalTavrelEditorGizmo::SetSelectBoxTranslation(const TVector3& Value) { FSelectBox->SetTranslation(Value); }

TBox3D TInternalTavrelEditorGizmo::LocalBoundingBox() const {
  // While the counter is above zero the gizmo reports no size, so it does not enlarge the bounds
  // computed from it.
  if (InternalGizmoBoundingBox > 0) return TBox3D::Empty();
  return TTavrelTransform::LocalBoundingBox();
}

void TInternalTavrelEditorGizmo::FaceIconToCamera(const TRenderParams& Params) {
  if (!FIcon->Exists() || !Params.RenderingCamera || !Params.Transformation) return;
  // The camera's vectors are in world space, but the icon is oriented relative to the gizmo, so
  // they go through the inverse transform first.
  const TMatrix4& ToLocal = Params.Transformation->InverseTransform;
  TVector3 Direction = ToLocal.TransformDirection(Params.RenderingCamera->View.Direction);
  TVector3 Up = ToLocal.TransformDirection(Params.RenderingCamera->View.Up);
  // A zero vector gives no orientation, so the icon keeps its last one.
  if (Direction.IsZero() || Up.IsZero()) return;
  // The icon's quad faces its +Z: towards the camera.
  FIcon->SetDirectionAndUp(-Direction, Up);
}

void TInternalTavrelEditorGizmo::RenderLocal(TRenderParams& Params) {
  TTavrelCamera* Camera = Params.RenderingCamera ? Params.RenderingCamera->Camera : nullptr;
  // Kept in a field because RayCollisionLocal has no camera to ask: picking follows the projection
  // of the latest render.
  FAlwaysVisible = Camera && Camera->ProjectionType() == ptOrthographic;
  if (!FAlwaysVisible) {
    if (!Params.RenderingCamera || !Params.Transformation) return;
    const TVector3 Origin = Params.Transformation->Transform.TransformPoint(TVector3{});
    // Hides the gizmo when a perspective camera is within 1 unit of its origin. An offset of (0.5,
    // 0.5, 0.5) has squared length 0.75 and is skipped; (1, 1, 0) has 2 and is drawn.
    if ((Origin - Params.RenderingCamera->View.Position).LengthSqr() <= 1) return;
  }
  FaceIconToCamera(Params);
  TTavrelTransform::RenderLocal(Params);
}

std::unique_ptr<TRayCollision> TInternalTavrelEditorGizmo::RayCollisionLocal(
    const TVector3& RayOrigin, const TVector3& RayDirection, const TTriangleIgnoreFunc& TrianglesToIgnoreFunc) {
  // The counterpart of the distance test in RenderLocal, so that a gizmo hidden around the viewer
  // does not catch the click. The ray is in local coordinates, where the gizmo's origin is zero;
  // without scaling, the limits agree for a ray starting at the camera.
  if (!FAlwaysVisible && RayOrigin.LengthSqr() <= 1) return nullptr;
  return TTavrelTransform::RayCollisionLocal(RayOrigin, RayDirection, TrianglesToIgnoreFunc);
}

}  // namespace tavrel
