// The viewport in design mode (the design camera, the editing navigations, the grid), its keys
// in design files and the property groups of its editor.
#include <exception>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"
#include "render/TavrelBackground.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelCamera.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelNavigation.h"
#include "viewport/navigation/TavrelTouchNavigation.h"
#include "x3d/nodes/X3DNodesCache.h"

namespace tavrel {

// Gives a viewport in design mode its own camera, one of three editing navigations and a grid,
// separate from the camera and navigation of the design itself. CreateDesignInternals builds them,
// and SerializeExtra then either reads and writes their state or copies it from an existing
// viewport. AfterLoadDesign derives the design view from the viewport's camera unless such a copy
// was made. FDesignNavigationType is both the selected type and the index into FDesignNavigations.
// The rest groups the editor's properties and registers the viewport classes with their 3D and 2D
// creation templates.
void TTavrelViewport::SetInternalDesignNavigationType(TInternalDesignNavigationType Value) {
  if (FDesignNavigationType == Value) return;
  if (FDesignMode) {
    // The old navigation is found through FDesignNavigationType, so that field may change only
    // after this block.
    if (TTavrelNavigation* Old = FDesignNavigations[FDesignNavigationType]) Old->SetExists(false);
    if (TTavrelNavigation* New = FDesignNavigations[Value]) New->SetExists(true);
  }
  FDesignNavigationType = Value;
}

void TTavrelViewport::SetInternalGridAxis(bool Value) {
  // The flag is kept even without a gizmo, so it can be read and copied whether or not the grid
  // can be shown.
  FGridAxis = Value;
  if (FGridGizmo) FGridGizmo->SetExists(Value);
}

void TTavrelViewport::CreateDesignInternals() {
  FDesignCamera = new TTavrelCamera(this);
  FDesignCamera->SetSubComponent(true);
  FDesignCamera->MakeTransient();
  FDesignCamera->SetName("InternalDesignCamera");
  FDesignCamera->InternalOnCameraChanged = {this, &TTavrelViewport::CameraChanged};
  FItems->Add(FDesignCamera);
  // The items' main camera becomes the design camera, while FCamera still refers to the camera of
  // the design.
  FItems->SetMainCamera(FDesignCamera);
  // Set directly, since the navigations that the setter would switch are created only two lines
  // below.
  FDesignNavigationType = dnFly;
  FGridAxis = false;
  CreateDesignNavigations();
  FGridGizmo = new TInternalTavrelEditorGizmo(this);
  FGridGizmo->MakeTransient();
  // The gizmo must exist by now, as the model is loaded into it. It stays hidden until
  // SetInternalGridAxis(true).
  LoadGridAxisModel();
  FGridGizmo->SetExists(false);
  FItems->Add(FGridGizmo);
}

void TTavrelViewport::LoadGridAxisModel() {
  if (EditorDataUrl.empty()) return;
  const std::string Url = EditorDataUrl + InternalGridAxisModelPath;
  std::unique_ptr<TX3DRootNode> Model;
  try {
    Model.reset(LoadNode(Url));
  } catch (const std::exception& E) {
    // A missing or broken model costs only the grid's look: the gizmo stays without it and the
    // viewport is still created.
    LogWarningFormatNoCategory("Cannot load the grid of design mode from \"%s\": %s", UrlForDisplay(Url),
                               std::string(E.what()));
    return;
  }
  // The pointer gives up the node here, so nothing in this method frees it afterwards.
  FGridGizmo->LoadVisualization(Model.release());
}

void TTavrelViewport::CopyDesignState(const TTavrelViewport& Source) {
  if (FDesignCamera && Source.FDesignCamera) AssignComponentByJson(FDesignCamera, Source.FDesignCamera);
  // A slot is copied only if both viewports have a navigation in it. The type follows through its
  // setter, which also moves the exists state to the matching navigation.
  for (int I = 0; I < 3; ++I)
    if (FDesignNavigations[I] && Source.FDesignNavigations[I])
      AssignComponentByJson(FDesignNavigations[I], Source.FDesignNavigations[I]);
  SetInternalDesignNavigationType(Source.FDesignNavigationType);
  SetInternalGridAxis(Source.FGridAxis);
  // Tells the next AfterLoadDesign to leave the copied view alone.
  FDesignStateCopied = true;
}

void TTavrelViewport::AfterLoadDesign() {
  TTavrelCamera* C = FCamera;
  // A copy of a viewport that is still edited keeps the view that its design camera was given.
  const bool KeepDesignView = FDesignStateCopied;
  // Cleared before the early return, so the flag holds for one load only, even when there is no
  // camera to take a view from.
  FDesignStateCopied = false;
  if (!FDesignCamera || !C) return;
  if (!KeepDesignView) TakeDesignViewFromCamera(*C);
  // Only a camera named exactly "Camera" is renamed, and only when the viewport has an owner whose
  // components the new name can be checked against.
  if (C->Name() == "Camera" && Owner()) {
    const std::string NewName = ProposeComponentName(TTavrelCamera::StaticClassInfo(), Owner());
    C->SetName(NewName);
    LogWriteFormatNoCategory("Camera in viewport \"%s\" renamed to \"%s\" to not conflict with other components",
                             Name(), NewName);
  }
}

void TTavrelViewport::TakeDesignViewFromCamera(TTavrelCamera& C) {
  FDesignCamera->SetProjectionType(C.ProjectionType());
  FDesignCamera->Perspective()->SetFieldOfView(C.Perspective()->FieldOfView());
  FDesignCamera->Perspective()->SetFieldOfViewAxis(C.Perspective()->FieldOfViewAxis());
  FDesignCamera->Orthographic()->SetOrigin(C.Orthographic()->Origin());
  FDesignCamera->Orthographic()->SetWidth(C.Orthographic()->Width());
  FDesignCamera->Orthographic()->SetHeight(C.Orthographic()->Height());
  TVector3 Position, Direction, Up;
  C.GetWorldView(Position, Direction, Up);
  if (C.ProjectionType() == ptOrthographic) {
    // The design camera moves along world Z by 100 minus the near distance. For example, a camera
    // at Z 500 with an effective near of -1000 gives 500 + 100 + 1000 = 1600. ViewportTemplate2D
    // uses the same offset.
    Position = Position + TVector3(0, 0, 100 - C.EffectiveProjectionNear());
    SetInternalDesignNavigationType(dn2D);
  } else {
    SetInternalDesignNavigationType(dnFly);
  }
  FDesignCamera->SetWorldView(Position, Direction, Up);
}

void TTavrelViewport::SerializeExtra(TSerializationProcess& SerializationProcess) {
  TTavrelScreenEffects::SerializeExtra(SerializationProcess);
  // Read as a copy of a viewport of this owner that is still there (one being edited): the
  // editing state is that viewport's, not the one stored.
  const auto* Existing = FDesignMode ? dynamic_cast<const TTavrelViewport*>(
                                           SerializationExistingComponent(SerializationProcess))
                                     : nullptr;
  if (Existing && Existing->FDesignMode) {
    CopyDesignState(*Existing);
  } else if (FDesignMode) {
    if (FDesignCamera) SerializationProcess.ReadWriteSubComponent("InternalDesignCamera", FDesignCamera, true);
    bool Grid = FGridAxis;
    SerializationProcess.ReadWriteBoolean("InternalGridAxis", Grid, Grid);
    // The value goes through a local and the setter, so that a grid switched on by the data also
    // shows the gizmo.
    if (Grid != FGridAxis) SetInternalGridAxis(Grid);
    const TEnumTypeInfo& Names = EnumTypeInfo<TInternalDesignNavigationType>();
    // The type is stored by name, and the name's index is cast back to the enum, so the order of
    // the names must match the enum values. An unknown name gives a negative index and leaves the
    // current type.
    std::string TypeName = Names.Names(FDesignNavigationType);
    SerializationProcess.ReadWriteString("InternalDesignNavigationType", TypeName, FDesignNavigationType != dnFly);
    const int32_t Read = Names.IndexOf(TypeName);
    if (Read >= 0) SetInternalDesignNavigationType(static_cast<TInternalDesignNavigationType>(Read));
    // The slot number is part of the key, as in "InternalDesignNavigations[2]", so reordering the
    // slots would attach stored settings to the wrong navigation.
    for (int I = 0; I < 3; ++I)
      if (FDesignNavigations[I])
        SerializationProcess.ReadWriteSubComponent("InternalDesignNavigations[" + std::to_string(I) + "]",
                                                   FDesignNavigations[I], true);
  }
  // The key of an older viewport; the auto-navigation viewports read it as their property.
  if (!InheritsFrom(TTavrelAutoNavigationViewport::StaticClassInfo())) {
    bool AutoNavigation = false;
    SerializationProcess.ReadWriteBoolean("AutoNavigation", AutoNavigation, false);
    if (AutoNavigation)
      LogWarningFormatNoCategory(
          "Viewport named \"%s\" uses AutoNavigation, this is no longer supported. Instead: 1. (Advised) Add explicit "
          "navigation instance to viewport. 2. (Eventually, a temporary solution) Use "
          "TTavrelAutoNavigationViewport.",
          Name());
  }
}

TPropertyGroups TTavrelViewport::PropertyGroups(const std::string& PropertyName) const {
  static const char* const Basic[] = {"Transparent",      "Camera",         "Navigation",       "Background",
                                      "Fog",              "BackgroundColorPersistent",          "DynamicBatching",
                                      "Items",            "OcclusionSort",  "OcclusionCulling", "BlendingSort"};
  // Names must match in full and in case. A property not listed gets its groups from the base
  // class.
  for (const char* B : Basic)
    if (PropertyName == B) return TPropertyGroups{pgBasic};
  return TTavrelScreenEffects::PropertyGroups(PropertyName);
}

// ---------------------------------------------------------------------------------------------
// The creation templates of a viewport added to a design

namespace {
// A new component of the viewport's owner, named after its class.
template <class T>
T* NewNamedForTemplate(TTavrelViewport* V) {
  // The owner is the viewport's owner, not the viewport, so the new component is a sibling of the
  // viewport and its name must be unique among those siblings.
  auto* C = new T(V->Owner());
  C->SetName(ProposeComponentName(T::StaticClassInfo(), V->Owner()));
  return C;
}
}  // namespace

void ViewportTemplate3D(TComponent* Component) {
  auto* V = static_cast<TTavrelViewport*>(Component);
  V->SetFullSize(true);
  V->CreateNamedCamera();
  V->Camera()->SetTranslation({0, 2, 4});
  auto* Light = NewNamedForTemplate<TTavrelPointLight>(V);
  Light->SetTranslation({4, 3, 1});
  V->Items()->Add(Light);
  auto* Plane = NewNamedForTemplate<TTavrelPlane>(V);
  Plane->SetSize({10, 10});
  V->Items()->Add(Plane);
  // There is a design camera only in design mode; elsewhere the template leaves out this starting
  // view.
  if (TTavrelCamera* D = V->InternalDesignCamera()) {
    D->SetTranslation({7.702346f, 3.3161113f, 8.003294f});
    D->SetRotation({-0.2919945f, 0.9482162f, 0.12500145f, 0.86496735f});
  }
  auto* Background = NewNamedForTemplate<TTavrelBackground>(V);
  V->AddNonVisualComponent(Background);
  V->SetBackground(Background);
}

void ViewportTemplate2D(TComponent* Component) {
  auto* V = static_cast<TTavrelViewport*>(Component);
  V->SetFullSize(true);
  V->CreateNamedCamera();
  TTavrelCamera* C = V->Camera();
  C->Orthographic()->SetOrigin({0.5f, 0.5f});
  C->Orthographic()->SetHeight(1000);
  // Must come before the design camera is placed below, which reads this camera's Z and near
  // distance.
  V->Setup2DCamera();
  auto* Plane = NewNamedForTemplate<TTavrelPlane>(V);
  // Axis 2 is Z, so the plane faces a camera that looks along -Z.
  Plane->SetAxis(2);
  Plane->SetSize({200, 200});
  Plane->SetMaterial(pmUnlit);
  V->Items()->Add(Plane);
  if (TTavrelCamera* D = V->InternalDesignCamera()) {
    D->SetProjectionType(ptOrthographic);
    D->SetWorldView({0, 0, C->Translation().Z - C->EffectiveProjectionNear() + 100}, {0, 0, -1}, {0, 1, 0});
    D->Orthographic()->SetOrigin({0.5f, 0.5f});
    // 1000 + 200 gives a height of 1200. With the origin in the middle, the editor sees 100 units
    // beyond the camera's view at the top and at the bottom.
    D->Orthographic()->SetHeight(C->Orthographic()->Height() + 200);
    V->SetInternalDesignNavigationType(dn2D);
  }
  V->SetBackgroundColor({0.25f, 0.25f, 0.25f, 1});
}

void RegisterViewportClasses() {
  auto SceneManager = std::make_unique<TRegisteredComponent>();
  SceneManager->ComponentClass = &TTavrelSceneManager::StaticClassInfo();
  SceneManager->Caption = {"Scene Manager"};
  SceneManager->IsDeprecated = true;
  RegisterSerializableComponent(std::move(SceneManager));
  RegisterSerializableComponent(TTavrelTouchNavigation::StaticClassInfo(), "Touch Navigation");
  // One class is registered twice, the 3D entry first; the entries differ only in caption and in
  // the template run on creation. The templates cast their component to TTavrelViewport unchecked,
  // which relies on the ComponentClass set here.
  for (bool Is3D : {true, false}) {
    auto Entry = std::make_unique<TRegisteredComponent>();
    Entry->ComponentClass = &TTavrelViewport::StaticClassInfo();
    Entry->Caption = {Is3D ? "Viewport (3D)" : "Viewport (2D)"};
    Entry->OnCreate = Is3D ? TDelegate<void(TComponent*)>(&ViewportTemplate3D)
                           : TDelegate<void(TComponent*)>(&ViewportTemplate2D);
    RegisterSerializableComponent(std::move(Entry));
  }
}

}  // namespace tavrel
