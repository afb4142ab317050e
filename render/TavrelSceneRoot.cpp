// TTavrelRootTransform: the world of a viewport with its main scene, headlight and the scenes
// whose lights light the whole world.
#include <algorithm>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneBindable.h"
#include "transform/TavrelCamera.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// The observer is created before a main scene can be set, because SetMainScene uses it without a
// null test. The headlight mode set here equals the default that Publish declares, so change both
// together.
TTavrelRootTransform::TTavrelRootTransform(TComponent* Owner) : TTavrelAbstractRootTransform(Owner) {
  FMainSceneObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
  FMainSceneObserver->OnFreeNotification = {this, &TTavrelRootTransform::MainSceneFreed};
  FUseHeadlight = hlMainScene;
}

// Detaches the main scene while the object is still whole, since SetMainScene also reports a
// visible change. The base step comes after that.
void TTavrelRootTransform::BeforeDestruction() {
  SetMainScene(nullptr);
  TTavrelAbstractRootTransform::BeforeDestruction();
}

TTavrelRootTransform::~TTavrelRootTransform() {
  // After BeforeDestruction the main scene is already null and this does nothing. Otherwise the
  // handlers must go, as they hold a pointer to this object; ConnectMainScene is called directly
  // so that no change is reported from a destructor.
  if (FMainScene) ConnectMainScene(FMainScene, false);
  if (FDefaultHeadlightNode) {
    TX3DNode* Node = FDefaultHeadlightNode;
    // The member is cleared first, then the hold taken in HeadlightNode is ended, and only then
    // may the node be freed if nothing else uses it.
    FDefaultHeadlightNode = nullptr;
    Node->KeepExistingEnd();
    Node->FreeIfUnused();
  }
}

void TTavrelRootTransform::Publish(TPropertyTable& T) {
  using C = TTavrelRootTransform;
  T.Object("MainScene", &C::MainScene, &C::SetMainScene);
  T.Enum("UseHeadlight", &C::UseHeadlight, &C::SetUseHeadlight, hlMainScene);
}

// SetMainScene still clears the handlers of the scene being freed, so its two stacks must be
// readable when this notification comes.
void TTavrelRootTransform::MainSceneFreed(TFreeNotificationObserver* Sender) { SetMainScene(nullptr); }

void TTavrelRootTransform::SetMainScene(TTavrelScene* Value) {
  // Setting the same scene again does nothing: no handler is reassigned and no visible change is
  // reported.
  if (FMainScene == Value) return;
  // The observer moves to the new scene, or to none for null, so a later free of the old scene no
  // longer resets this property.
  FMainSceneObserver->SetObserved(Value);
  if (FMainScene) ConnectMainScene(FMainScene, false);
  FMainScene = Value;
  if (FMainScene) ConnectMainScene(FMainScene, true);
  VisibleChange(TVisibleChanges{vcNonGeometry});
}

// Connecting replaces the handler that stood in each slot, and disconnecting empties the slot
// whoever filled it. A stack may be null, so both branches test for it; keep the two branches in
// step when adding a slot.
void TTavrelRootTransform::ConnectMainScene(TTavrelScene* Scene, bool Connect) {
  if (Connect) {
    Scene->OnBoundViewpointVectorsChanged = {this, &TTavrelRootTransform::BoundViewpointVectorsChanged};
    Scene->OnNavigationInfoChanged = {this, &TTavrelRootTransform::NavigationInfoChanged};
    if (Scene->ViewpointStack())
      Scene->ViewpointStack()->OnBoundChanged = {this, &TTavrelRootTransform::BoundViewpointChanged};
    if (Scene->NavigationInfoStack())
      Scene->NavigationInfoStack()->OnBoundChanged = {this, &TTavrelRootTransform::BoundNavigationInfoChanged};
  } else {
    Scene->OnBoundViewpointVectorsChanged = {};
    Scene->OnNavigationInfoChanged = {};
    if (Scene->ViewpointStack()) Scene->ViewpointStack()->OnBoundChanged = {};
    if (Scene->NavigationInfoStack()) Scene->NavigationInfoStack()->OnBoundChanged = {};
  }
}

// The event is passed on to the main camera. Without a main camera, or without a handler on it,
// the event is dropped.
void TTavrelRootTransform::BoundViewpointChanged(TX3DEventsEngine*) {
  if (MainCamera() && MainCamera()->InternalOnBoundViewpointChanged)
    MainCamera()->InternalOnBoundViewpointChanged(MainCamera());
}

void TTavrelRootTransform::BoundViewpointVectorsChanged(TTavrelSceneCore*) {
  if (MainCamera() && MainCamera()->InternalOnBoundViewpointFieldsChanged)
    MainCamera()->InternalOnBoundViewpointFieldsChanged(MainCamera());
}

void TTavrelRootTransform::BoundNavigationInfoChanged(TX3DEventsEngine*) {
  if (MainCamera() && MainCamera()->InternalOnBoundNavigationInfoChanged)
    MainCamera()->InternalOnBoundNavigationInfoChanged(MainCamera());
}

// A changed field of the navigation info is handled like the binding of another one. The null
// argument does no harm, as the callee ignores its parameter.
void TTavrelRootTransform::NavigationInfoChanged(TTavrelSceneCore*) { BoundNavigationInfoChanged(nullptr); }

// Null means no headlight. With hlMainScene, a scene whose headlight is on gives its own node, or
// the default directional light if it has none; a missing scene or a headlight that is off gives
// null.
TAbstractLightNode* TTavrelRootTransform::HeadlightNode() {
  const auto Default = [this]() -> TAbstractLightNode* {
    if (!FDefaultHeadlightNode) {
      FDefaultHeadlightNode = new TDirectionalLightNode();
      // This hold keeps the node alive between uses, and the destructor ends it with
      // KeepExistingEnd.
      FDefaultHeadlightNode->KeepExistingBegin();
    }
    return FDefaultHeadlightNode;
  };
  switch (FUseHeadlight) {
    case hlOn:
      return Default();
    case hlOff:
      return nullptr;
    case hlMainScene:
      if (FMainScene && FMainScene->HeadlightOn()) {
        if (TAbstractLightNode* Node = FMainScene->HeadlightNode()) return Node;
        return Default();
      }
      return nullptr;
  }
  // Reached only when FUseHeadlight holds a value outside the three cases above.
  throw EInternalError::CreateCode(2018081902);
}

// Duplicates are not checked: a scene registered twice is listed twice and needs two calls of
// UnregisterCastGlobalLights.
void TTavrelRootTransform::RegisterCastGlobalLights(TTavrelScene* Scene) {
  if (!FScenesCastGlobalLights) FScenesCastGlobalLights = std::make_unique<TTavrelSceneList>();
  FScenesCastGlobalLights->push_back(Scene);
}

void TTavrelRootTransform::UnregisterCastGlobalLights(TTavrelScene* Scene) {
  if (FScenesCastGlobalLights) {
    auto It = std::find(FScenesCastGlobalLights->begin(), FScenesCastGlobalLights->end(), Scene);
    if (It != FScenesCastGlobalLights->end()) {
      // Only the first match is erased, and the order of the other scenes stays.
      FScenesCastGlobalLights->erase(It);
      return;
    }
  }
  // Comes here when no list was ever made or the scene is not on it; the list stays unchanged.
  LogWarningNoCategory("Scene called UnregisterCastGlobalLights, but it was not on the list InternalScenesCastGlobalLights");
}

// A triangle with transparency 0.5 is ignored, while an opaque one with 0 still collides. The
// small limit keeps rounding noise near 0 from making a triangle passable.
bool TTavrelRootTransform::IgnoreTriangleForCollision(TTavrelTransform*, const TTriangle* Triangle) {
  return static_cast<double>(TriangleTransparency(*Triangle)) > 0.0001;
}

void TTavrelRootTransform::Loaded() {
  TTavrelAbstractRootTransform::Loaded();
  if (FUseHeadlight == hlOn)
    LogWarningNoCategory(
        "UseHeadlight is deprecated (on TTavrelViewport.Items). Instead: Add light component as a child of "
        "TTavrelCamera");
  if (FMainScene)
    LogWarningNoCategory(
        "MainScene is deprecated (on TTavrelViewport.Items). Instead: Almost all features are available without the "
        "need to set MainScene");
  const TVector3 T = Translation(), S = Scale();
  // Translation and scale are compared with a tolerance, while the rotation is judged by W alone
  // and exactly.
  const bool Untransformed = FloatsEqual(T.X, 0.0f) && FloatsEqual(T.Y, 0.0f) &&
                             FloatsEqual(T.Z, 0.0f) && Rotation().W == 0 &&
                             FloatsEqual(S.X, 1.0f) && FloatsEqual(S.Y, 1.0f) &&
                             FloatsEqual(S.Z, 1.0f);
  if (!Untransformed)
    LogWarningNoCategory(
        "Viewport.Items (TTavrelRootTransform) has some transformation (non-zero translation, rotation or "
        "non-identity scale). While allowed, this is known to cause a bit weird behavior at design-time (as the root "
        "transformation affects all, even internal, cameras). We advise to leave the TTavrelRootTransform "
        "untransformed in most cases.");
}

}  // namespace tavrel
