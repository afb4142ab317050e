// The default camera, the navigation type of a NavigationInfo, the auto-navigation viewport's
// reaction to the main scene, the viewport list and the scene manager.
#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelCamera.h"
#include "viewport/TavrelViewport.h"
#include "viewport/navigation/TavrelNavigation.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The default camera

void TTavrelViewport::SetupDefaultCamera() {
  TTavrelCamera* C = Camera();
  // Without a camera nothing happens, and FDefaultCameraApplied keeps its value because the return
  // comes before it is set.
  if (!C) return;
  const TBox3D Box = ItemsBoundingBox();
  // The main scene's own viewpoint wins, with the box of all items passed along as a size hint;
  // the computed view of the whole box is used only when there are no items or no main scene.
  if (FItems && FItems->MainScene()) {
    FItems->MainScene()->ApplyViewpointToCamera(C, Box, false);
  } else {
    TVector3 Position, Direction, Up, GravityUp;
    CameraViewpointForWholeScene(Box, 2, 1, false, true, Position, Direction, Up, GravityUp);
    C->SetWorldView(Position, Direction, Up);
    C->SetGravityUp(GravityUp);
  }
  FDefaultCameraApplied = true;
}

void TTavrelViewport::Setup2DCamera() {
  TTavrelCamera* C = Camera();
  if (!C) return;
  // The camera stands at Z 500 and looks along -Z with +Y up, so the XY plane is seen with X to
  // the right. Content with Z above 500 lies behind the camera.
  C->SetWorldView({0, 0, 500}, {0, 0, -1}, {0, 1, 0});
  C->SetGravityUp({0, 1, 0});
  C->SetProjectionType(ptOrthographic);
  SetAutoCamera(false);
}

std::string ProposeComponentName(const TClassInfo& ComponentClass, const TComponent* Owner) {
  std::string Base = ComponentClass.Name;
  // The leading T has to go first, because the next test expects Tavrel at the very start:
  // TTavrelCamera becomes TavrelCamera, then Camera. A name such as TSceneFromCache only loses its
  // T.
  if (Base.starts_with("T")) Base.erase(0, 1);
  if (Base.starts_with("Tavrel")) Base.erase(0, 6);
  return UniqueComponentName(Owner, Base);
}

void TTavrelViewport::CreateNamedCamera() {
  auto* C = new TTavrelCamera(Owner());
  C->SetName(ProposeComponentName(TTavrelCamera::StaticClassInfo(), Owner()));
  SetCamera(C);
  // Being the current camera and being part of the item tree are separate steps, and both are done
  // here. FItems must be set, since it is used without a check.
  FItems->Add(C);
}

// ---------------------------------------------------------------------------------------------
// NavigationInfo types

TNavigationType NavigationTypeOfNavigationInfo(TNavigationInfoNode* NavigationInfo) {
  // No NavigationInfo gives the same answer as an empty or wholly unrecognised list: examine.
  if (!NavigationInfo) return ntExamine;
  const TTavrelStringList& Types = NavigationInfo->FdType->Items();
  // The first recognised name decides, so the list ANY, FLY, WALK gives ntFly. Unknown names are
  // logged and skipped rather than ending the search. The comparison is case-sensitive: walk in
  // lower case counts as unknown.
  for (int32_t I = 0; I < Types.Count(); ++I) {
    const std::string& S = Types[I];
    if (S == "WALK") return ntWalk;
    if (S == "FLY") return ntFly;
    if (S == "NONE") return ntNone;
    if (S == "EXAMINE") return ntExamine;
    if (S == "ARCHITECTURE" || S == "TURNTABLE") return ntTurntable;
    // The last two: the plane navigation as other browsers name it.
    if (S == "2D" || S == "PLANE" || S == "PLANE_create3000.de" || S == "PLANE_castle-engine.io") return nt2D;
    if (S == "LOOKAT") {
      LogWarning("X3D", "TODO: Navigation type \"LOOKAT\" is not yet supported, treating like \"EXAMINE\"");
      return ntExamine;
    }
    // ANY names no particular type, so it is passed over without the warning below.
    if (S == "ANY") continue;
    LogWarningFormat("X3D", "Unknown NavigationInfo.type \"%s\"", S);
  }
  return ntExamine;
}

// ---------------------------------------------------------------------------------------------
// TTavrelAutoNavigationViewport

TTavrelAutoNavigationViewport::TTavrelAutoNavigationViewport(TComponent* Owner) : TTavrelViewport(Owner) {}
TTavrelAutoNavigationViewport::~TTavrelAutoNavigationViewport() = default;

void TTavrelAutoNavigationViewport::Publish(TPropertyTable& T) {
  T.Bool("AutoNavigation", &TTavrelAutoNavigationViewport::AutoNavigation,
         &TTavrelAutoNavigationViewport::SetAutoNavigation, false);
}

void TTavrelAutoNavigationViewport::Notification(TComponent* Component, TOperation Operation) {
  TTavrelViewport::Notification(Component, Operation);
  // Removal alone is not enough: the pointers are dropped only for a component that is really
  // being destroyed.
  if (Operation != opRemove || !Component->ComponentState().Contains(csDestroying)) return;
  // N is a reference to the array slot, so the assignment clears the stored pointer and not a
  // local copy.
  for (TTavrelNavigation*& N : FInternalNavigations)
    if (Component == N) N = nullptr;
}

void TTavrelAutoNavigationViewport::ApplyProjection() {
  // The default navigation is filled in before the inherited projection work runs. One that is
  // already present is left alone, whoever added it.
  if (FAutoNavigation && !FindNavigation()) AssignDefaultNavigation();
  TTavrelViewport::ApplyProjection();
}

// Passes the main scene's navigation settings to the internal navigations, leaving out Except,
// which the caller has already handled. A null Except leaves out none.
void TTavrelAutoNavigationViewport::ApplyNavigationInfoToInternals(TTavrelNavigation* Except) {
  TTavrelScene* Main = Items()->MainScene();
  if (!Main) return;
  for (int I = 0; I < 3; ++I)
    if (TTavrelNavigation* N = InternalNavigationOf(I); N && N != Except) Main->ApplyNavigationInfo(N);
}

void TTavrelAutoNavigationViewport::BoundNavigationInfoChanged() {
  // Changing the navigation type below can lead back into this method. The flag makes such a
  // nested call skip this block, though it still reaches the inherited method at the end.
  if (!FInBoundNavigationInfoChanged) {
    FInBoundNavigationInfoChanged = true;
    try {
      TTavrelScene* Main = Items()->MainScene();
      // With no navigation present the type is left alone; ApplyProjection assigns a default one
      // later.
      if (FAutoNavigation && FindNavigation() && Main) {
        SetNavigationType(NavigationTypeOfNavigationInfo(Main->NavigationInfoStack()->Top()));
        // Looked up afresh, because setting the type may have exchanged the navigation or left
        // none.
        TTavrelNavigation* Current = FindNavigation();
        if (Current) Main->ApplyNavigationInfo(Current);
        ApplyNavigationInfoToInternals(Current);
      }
    } catch (...) {
      // If the flag stayed set after an exception, later changes of the NavigationInfo would be
      // ignored for good.
      FInBoundNavigationInfoChanged = false;
      throw;
    }
    FInBoundNavigationInfoChanged = false;
  }
  TTavrelViewport::BoundNavigationInfoChanged();
}

// ---------------------------------------------------------------------------------------------
// TTavrelViewportList

int32_t TTavrelViewportList::IndexOf(const TTavrelViewport* Viewport) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I] == Viewport) return static_cast<int32_t>(I);
  return -1;
}

void TTavrelViewportList::Add(TTavrelViewport* Viewport) {
  // Null and duplicates are ignored, so a viewport stands in the list at most once and a single
  // Remove is enough.
  if (!Viewport || IndexOf(Viewport) >= 0) return;
  FItems.push_back(Viewport);
  // The scene manager may be in its own list. It is the source of the shared items and needs no
  // notice of its own death, so both steps apply to other viewports only.
  if (Viewport != FSceneManager) {
    FSceneManager->FreeNotification(Viewport);
    Viewport->SetItems(FSceneManager->Items());
  }
}

void TTavrelViewportList::Remove(TTavrelViewport* Viewport) {
  const int32_t I = IndexOf(Viewport);
  if (I < 0) return;
  FItems.erase(FItems.begin() + I);
  if (Viewport != FSceneManager) FSceneManager->RemoveFreeNotification(Viewport);
  // A viewport that is being destroyed is not touched any more; a living one gives up the shared
  // items it received in Add.
  if (Viewport != FSceneManager && !Viewport->ComponentState().Contains(csDestroying)) Viewport->SetItems(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TTavrelSceneManager

TTavrelSceneManager::TTavrelSceneManager(TComponent* Owner) : TTavrelAutoNavigationViewport(Owner) {
  SetFullSize(true);
  SetAutoNavigation(true);
  SetAutoCamera(true);
  // The list is created only here, after the setters and the base constructor have run, so code
  // reachable from those must cope with a null FViewports, as Notification does.
  FViewports = std::make_unique<TTavrelViewportList>(this);
  FViewports->Add(this);
}

TTavrelSceneManager::~TTavrelSceneManager() = default;

void TTavrelSceneManager::Publish(TPropertyTable& T) {
  T.Bool("DefaultViewport", &TTavrelSceneManager::DefaultViewport, &TTavrelSceneManager::SetDefaultViewport, true);
  T.Bool("FullSize", &TTavrelSceneManager::FullSize, &TTavrelSceneManager::SetFullSize, true);
  T.Bool("AutoCamera", &TTavrelSceneManager::AutoCamera, &TTavrelSceneManager::SetAutoCamera, true);
  // The default is true here but false in the base class, in step with the value the constructor
  // sets.
  T.Bool("AutoNavigation", &TTavrelSceneManager::AutoNavigation, &TTavrelSceneManager::SetAutoNavigation, true);
}

void TTavrelSceneManager::SetDefaultViewport(bool Value) {
  if (FDefaultViewport == Value) return;
  FDefaultViewport = Value;
  // Membership in the list follows the flag. Add and Remove both treat the scene manager
  // specially, so its items stay as they are when it is switched off and on.
  if (Value)
    FViewports->Add(this);
  else
    FViewports->Remove(this);
}

void TTavrelSceneManager::RenderContent() {
  // With the flag off the scene manager draws nothing itself, while its items can still be shown
  // by the other viewports in the list.
  if (FDefaultViewport) TTavrelAutoNavigationViewport::RenderContent();
}

void TTavrelSceneManager::Notification(TComponent* Component, TOperation Operation) {
  TTavrelAutoNavigationViewport::Notification(Component, Operation);
  // A viewport of the list that dies leaves it.
  if (Operation == opRemove && FViewports && Component != this &&
      Component->InheritsFrom(TTavrelViewport::StaticClassInfo()))
    if (FViewports->IndexOf(static_cast<TTavrelViewport*>(Component)) >= 0 &&
        Component->ComponentState().Contains(csDestroying))
      FViewports->Remove(static_cast<TTavrelViewport*>(Component));
}

}  // namespace tavrel

