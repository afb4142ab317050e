/*
 * Puts point, directional and spot lights into a world, each as a transform wrapping an inner
 * scene with one X3D light node, and registers the world's serializable components. A concrete
 * constructor creates its node, passes it to SetLightNode, which places it under the root, and to
 * SetPunctualLightNode, which SetShadows depends on, then sends the starting values. Later the
 * setters compare, store and send, so the C++ fields and the node stay equal. Gizmos exist only in
 * the editor, so code that uses one checks for null first.
 */
#include "render/TavrelLights.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "x3d/nodes/generated/X3DNodesAll.h"
#include "x3d/nodes/X3DRootNode.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelAbstractLight

TTavrelAbstractLight::TTavrelAbstractLight(TComponent* Owner) : TTavrelTransform(Owner) {
  // Made without an owner, so the destructor has to delete it, whereas the gizmo below is owned by
  // this component.
  FScene = new TTavrelScene(nullptr);
  FScene->MakeTransient();
  FScene->SetCastGlobalLights(true);
  Add(FScene);
  FRootNode = new TX3DRootNode();
  // The root is still empty at this point; the concrete light's constructor adds its node
  // afterwards through SetLightNode.
  FScene->LoadFromNode(FRootNode, true);
  if (RunningInEditor()) {
    FGizmo = new TInternalTavrelEditorGizmo(this);
    // Scaling the light must not stretch its icon or its lines.
    FGizmo->SetIgnoreParentScale(true);
    Add(FGizmo);
  }
}

TTavrelAbstractLight::~TTavrelAbstractLight() {
  // The scene owns the root node and the light node.
  delete FScene;
  FScene = nullptr;
}

TPropertyGroups TTavrelAbstractLight::PropertyGroups(const std::string& PropertyName) const {
  // The empty set takes these two out of whatever groups the base class reports for them; other
  // names go up the chain.
  if (PropertyName == "CastShadows" || PropertyName == "RenderLayer") return TPropertyGroups{};
  return TTavrelTransform::PropertyGroups(PropertyName);
}

// The old node leaves before the new one enters, so the root holds at most one light. The typed
// FNode of a concrete light is not updated here, which is why those classes call this once, from
// the constructor.
void TTavrelAbstractLight::SetLightNode(TAbstractLightNode* Value) {
  if (FLightNode == Value) return;
  if (FLightNode) FRootNode->FdChildren->Remove(FLightNode);
  FLightNode = Value;
  if (FLightNode) FRootNode->AddChildren(FLightNode);
}

void TTavrelAbstractLight::SetGizmoIcon(const std::string& Path) {
  // The two parts are joined as they are and the paths passed in have no leading slash, so
  // EditorDataUrl must end with its own separator.
  if (FGizmo && !EditorDataUrl.empty()) FGizmo->SetIconUrl(EditorDataUrl + Path);
}

// A deep copy keeps the caller's tree apart from the live node, to which the setters go on
// sending.
TX3DNode* TTavrelAbstractLight::InternalBuildNodeInside() { return FLightNode ? FLightNode->DeepCopy() : nullptr; }

// ---------------------------------------------------------------------------------------------
// TTavrelPunctualLight

void TTavrelPunctualLight::Publish(TPropertyTable& T) {
  T.Bool("Shadows", &TTavrelPunctualLight::Shadows, &TTavrelPunctualLight::SetShadows, false);
}

TPropertyGroups TTavrelPunctualLight::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Shadows") return TPropertyGroups{pgBasic};
  return TTavrelAbstractLight::PropertyGroups(PropertyName);
}

// Needs SetPunctualLightNode to have been called, as the pointer is used unchecked. Both node
// fields get the same value, so a light that casts shadow volumes is also the main light for them.
void TTavrelPunctualLight::SetShadows(bool Value) {
  if (FShadows == Value) return;
  FShadows = Value;
  FPunctualLightNode->FdShadowVolumesMain->Send(Value);
  FPunctualLightNode->FdShadowVolumes->Send(Value);
}

// ---------------------------------------------------------------------------------------------
// Setters shared by the concrete lights

namespace {

// Stores and sends a value only when it changed. A NaN float is unequal to itself, so it is sent
// on each call.
template <class TField, class V>
void SetLightField(V& Stored, const V& Value, TField* Field) {
  // The test has to be resolved at compile time: float has no PerfectlyEquals member, so the other
  // branch would not compile for it.
  if constexpr (std::is_same_v<V, float>) {
    if (Stored == Value) return;
  } else {
    if (V::PerfectlyEquals(Stored, Value)) return;
  }
  // Stored before sending, so code that reacts to the event already reads the new value from the
  // getter.
  Stored = Value;
  Field->Send(Value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TTavrelPointLight

TTavrelPointLight::TTavrelPointLight(TComponent* Owner) : TTavrelPunctualLight(Owner) {
  FNode = new TPointLightNode();
  // From here on the node belongs to the scene's tree, so FNode is a plain pointer that the
  // destructor does not delete.
  SetLightNode(FNode);
  SetPunctualLightNode(FNode);
  // X3D starts a point light with intensity 1 and attenuation 1 0 0, unlike this class, so the
  // fields are sent once up front. With attenuation 0 0 1 the light falls off with the square of
  // the distance: intensity 100 becomes 100 / (10 * 10) = 1 at distance 10.
  FNode->FdColor->Send(FColor);
  FNode->FdIntensity->Send(FIntensity);
  FNode->FdRadius->Send(FRadius);
  FNode->FdAttenuation->Send(FAttenuation);
  SetGizmoIcon("gizmos/light/light_point.png");
  using C = TTavrelPointLight;
  // The wrapper gets the field for reading and the setter for writing, so a value written through
  // it reaches the node too.
  FColorPersistent = internal::MakeValuePersistent<TTavrelColorRGBPersistent>(this, &C::FColor, &C::SetColor);
  FAttenuationPersistent =
      internal::MakeValuePersistent<TTavrelVector3Persistent>(this, &C::FAttenuation, &C::SetAttenuation);
}

TTavrelPointLight::~TTavrelPointLight() {
  // The wrappers were built with a pointer to this object, so they go first, while it is still
  // whole.
  FColorPersistent.reset();
  FAttenuationPersistent.reset();
}

void TTavrelPointLight::Publish(TPropertyTable& T) {
  using C = TTavrelPointLight;
  // The defaults repeat the initial values of FIntensity and FRadius in the class; change them
  // together.
  T.Float("Intensity", &C::Intensity, &C::SetIntensity, 100.0f);
  T.Float("Radius", &C::Radius, &C::SetRadius, 100.0f);
  T.Object("ColorPersistent", &C::ColorPersistent);
  T.Object("AttenuationPersistent", &C::AttenuationPersistent);
}

TPropertyGroups TTavrelPointLight::PropertyGroups(const std::string& PropertyName) const {
  // These strings must match the published names, so the colour appears as ColorPersistent and not
  // as Color.
  if (PropertyName == "Intensity" || PropertyName == "Radius" || PropertyName == "ColorPersistent" ||
      PropertyName == "AttenuationPersistent")
    return TPropertyGroups{pgBasic};
  return TTavrelPunctualLight::PropertyGroups(PropertyName);
}

void TTavrelPointLight::SetColor(const TTavrelColorRGB& Value) { SetLightField(FColor, Value, FNode->FdColor); }
void TTavrelPointLight::SetAttenuation(const TVector3& Value) {
  SetLightField(FAttenuation, Value, FNode->FdAttenuation);
}
void TTavrelPointLight::SetIntensity(float Value) { SetLightField(FIntensity, Value, FNode->FdIntensity); }
void TTavrelPointLight::SetRadius(float Value) { SetLightField(FRadius, Value, FNode->FdRadius); }

// ---------------------------------------------------------------------------------------------
// TTavrelDirectionalLight

TTavrelDirectionalLight::TTavrelDirectionalLight(TComponent* Owner) : TTavrelPunctualLight(Owner) {
  FNode = new TDirectionalLightNode();
  SetLightNode(FNode);
  SetPunctualLightNode(FNode);
  // Such a light does not weaken with distance, so there is no radius or attenuation to send, and
  // its intensity starts at 1 instead of 100.
  FNode->FdColor->Send(FColor);
  FNode->FdIntensity->Send(FIntensity);
  // Directional lights are scoped by default; this one shines on the whole world.
  FNode->FdGlobal->Send(true);
  if (Gizmo()) {
    SetGizmoIcon("gizmos/light/light_directional.png");
    // One segment, 10 units along negative Z, which is the default direction of the node; turning
    // the transform turns both.
    Gizmo()->LoadVisualization(TInternalTavrelEditorGizmo::LinesShape({{0, 0, 0}, {0, 0, -10}}));
  }
  FColorPersistent = internal::MakeValuePersistent<TTavrelColorRGBPersistent>(this, &TTavrelDirectionalLight::FColor,
                                                                               &TTavrelDirectionalLight::SetColor);
}

TTavrelDirectionalLight::~TTavrelDirectionalLight() { FColorPersistent.reset(); }

void TTavrelDirectionalLight::Publish(TPropertyTable& T) {
  using C = TTavrelDirectionalLight;
  T.Float("Intensity", &C::Intensity, &C::SetIntensity, 1.0f);
  T.Object("ColorPersistent", &C::ColorPersistent);
}

TPropertyGroups TTavrelDirectionalLight::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Intensity" || PropertyName == "ColorPersistent") return TPropertyGroups{pgBasic};
  return TTavrelPunctualLight::PropertyGroups(PropertyName);
}

void TTavrelDirectionalLight::SetColor(const TTavrelColorRGB& Value) { SetLightField(FColor, Value, FNode->FdColor); }
void TTavrelDirectionalLight::SetIntensity(float Value) { SetLightField(FIntensity, Value, FNode->FdIntensity); }

// ---------------------------------------------------------------------------------------------
// TTavrelSpotLight

TTavrelSpotLight::TTavrelSpotLight(TComponent* Owner) : TTavrelPunctualLight(Owner) {
  FNode = new TSpotLightNode();
  SetLightNode(FNode);
  SetPunctualLightNode(FNode);
  FNode->FdColor->Send(FColor);
  FNode->FdIntensity->Send(FIntensity);
  FNode->FdRadius->Send(FRadius);
  FNode->FdAttenuation->Send(FAttenuation);
  // The angles are in radians: the cut-off of 0.7853982 is 45 degrees and the beam width of
  // 0.5890486 is 33.75 degrees, three quarters of it.
  FNode->FdBeamWidth->Send(FBeamWidth);
  FNode->FdCutOffAngle->Send(FCutOffAngle);
  if (Gizmo()) {
    SetGizmoIcon("gizmos/light/light_spot.png");
    // The eight zero points only reserve the four lines. LinesShape hands back the coordinate
    // node, which UpdateGizmoLines then fills, so the order matters.
    Gizmo()->LoadVisualization(
        TInternalTavrelEditorGizmo::LinesShape(std::vector<TVector3>(8), FGizmoLinesCoordinate));
    UpdateGizmoLines();
  }
  using C = TTavrelSpotLight;
  FColorPersistent = internal::MakeValuePersistent<TTavrelColorRGBPersistent>(this, &C::FColor, &C::SetColor);
  FAttenuationPersistent =
      internal::MakeValuePersistent<TTavrelVector3Persistent>(this, &C::FAttenuation, &C::SetAttenuation);
}

TTavrelSpotLight::~TTavrelSpotLight() {
  FColorPersistent.reset();
  FAttenuationPersistent.reset();
}

void TTavrelSpotLight::Publish(TPropertyTable& T) {
  using C = TTavrelSpotLight;
  T.Float("Intensity", &C::Intensity, &C::SetIntensity, 100.0f);
  T.Float("Radius", &C::Radius, &C::SetRadius, 100.0f);
  T.Float("BeamWidth", &C::BeamWidth, &C::SetBeamWidth, 0.5890486f);
  T.Float("CutOffAngle", &C::CutOffAngle, &C::SetCutOffAngle, 0.7853982f);
  T.Object("ColorPersistent", &C::ColorPersistent);
  T.Object("AttenuationPersistent", &C::AttenuationPersistent);
}

TPropertyGroups TTavrelSpotLight::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Intensity" || PropertyName == "Radius" || PropertyName == "BeamWidth" ||
      PropertyName == "CutOffAngle" || PropertyName == "ColorPersistent" || PropertyName == "AttenuationPersistent")
    return TPropertyGroups{pgBasic};
  return TTavrelPunctualLight::PropertyGroups(PropertyName);
}

void TTavrelSpotLight::UpdateGizmoLines() {
  // Null outside the editor, where there is no gizmo to update.
  if (!FGizmoLinesCoordinate) return;
  // The lines run along the cone's edges and are scaled to length 10 whatever the angle. At 45
  // degrees B is 10 and Scale is 10 / sqrt(200) = 0.707, so the first line ends at (0, 7.07,
  // -7.07).
  const float B = 10 * std::tan(FCutOffAngle);
  const float Scale = 10 / std::sqrt(B * B + 100);
  const TVector3 Directions[4] = {{0, B, -10}, {0, -B, -10}, {B, 0, -10}, {-B, 0, -10}};
  std::vector<TVector3> Points;
  Points.reserve(8);
  for (const TVector3& D : Directions) {
    Points.push_back({0, 0, 0});
    Points.push_back(D * Scale);
  }
  FGizmoLinesCoordinate->FdPoint->Send(Points);
}

void TTavrelSpotLight::SetColor(const TTavrelColorRGB& Value) { SetLightField(FColor, Value, FNode->FdColor); }
void TTavrelSpotLight::SetAttenuation(const TVector3& Value) {
  SetLightField(FAttenuation, Value, FNode->FdAttenuation);
}
void TTavrelSpotLight::SetIntensity(float Value) { SetLightField(FIntensity, Value, FNode->FdIntensity); }
void TTavrelSpotLight::SetRadius(float Value) { SetLightField(FRadius, Value, FNode->FdRadius); }
// The gizmo shows only the cut-off cone, so a new beam width needs no redrawing of the lines.
void TTavrelSpotLight::SetBeamWidth(float Value) { SetLightField(FBeamWidth, Value, FNode->FdBeamWidth); }

void TTavrelSpotLight::SetCutOffAngle(float Value) {
  // SetLightField does not report whether anything changed, so the test is repeated here to avoid
  // rebuilding the lines for nothing.
  if (FCutOffAngle == Value) return;
  SetLightField(FCutOffAngle, Value, FNode->FdCutOffAngle);
  UpdateGizmoLines();
}

// ---------------------------------------------------------------------------------------------
// Registration

namespace {
// One instance, made on first use, serves as both factory and styler; its fixed address lets
// FinalizeWorldComponents recognise it.
TRenderDesignPrimitives& DesignPrimitives() {
  static TRenderDesignPrimitives Instance;
  return Instance;
}
}  // namespace

// Once per process: the registry keeps every registration.
static void RegisterWorldComponentClasses();

void RegisterWorldComponents() {
  static bool Registered = false;
  // The classes are registered once, but the two hooks below are set on each call, so calling this
  // after FinalizeWorldComponents installs them again.
  if (!Registered) RegisterWorldComponentClasses();
  Registered = true;
  SetDesignPrimitiveFactory(&DesignPrimitives());
  SetPrimitiveStyler(&DesignPrimitives());
}

static void RegisterWorldComponentClasses() {
  RegisterSerializableComponent(TTavrelBox::StaticClassInfo(), "Box");
  RegisterSerializableComponent(TTavrelSphere::StaticClassInfo(), "Sphere");
  RegisterSerializableComponent(TTavrelPlane::StaticClassInfo(), "Plane");
  RegisterSerializableComponent(TTavrelText::StaticClassInfo(), "Text");
  RegisterSerializableComponent(TTavrelCone::StaticClassInfo(), "Cone");
  RegisterSerializableComponent(TTavrelCylinder::StaticClassInfo(), "Cylinder");
  RegisterSerializableComponent(TTavrelImageTransform::StaticClassInfo(), "Image");
  RegisterSerializableComponent(TTavrelBackground::StaticClassInfo(), "Background");
  RegisterSerializableComponent(TTavrelFog::StaticClassInfo(), "Fog");
  // The lights pass a path of two parts where the other classes pass a single name.
  RegisterSerializableComponent(TTavrelPointLight::StaticClassInfo(), std::vector<std::string>{"Light", "Point"});
  RegisterSerializableComponent(TTavrelDirectionalLight::StaticClassInfo(),
                                std::vector<std::string>{"Light", "Directional"});
  RegisterSerializableComponent(TTavrelSpotLight::StaticClassInfo(), std::vector<std::string>{"Light", "Spot"});
}

void FinalizeWorldComponents() {
  // A hook is cleared only while it still points to our instance, so one installed later by other
  // code survives.
  if (DesignPrimitiveFactory() == &DesignPrimitives()) SetDesignPrimitiveFactory(nullptr);
  if (PrimitiveStyler() == &DesignPrimitives()) SetPrimitiveStyler(nullptr);
}

}  // namespace tavrel
