// The scene as a live X3D world: with events on, it passes key presses to the key sensors, the
// pointing device (picks of the world) to the touch, drag and anchor nodes, and the camera to
// the proximity sensors, billboards, LOD levels and the bound viewpoint's camera matrices.
// Every entry point runs in a changes schedule, so that the events rebuild the scene once.
#include <algorithm>
#include <vector>

#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelRootTransform.h"
#include "ui/TavrelKeysMouse.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Events on and off

void TTavrelSceneCore::SetProcessEvents(bool Value) {
  // Setting the same value again does nothing, so the scripts are not initialized or shut down
  // twice.
  if (Value == FProcessEvents) return;
  if (Value) {
    // The flag is raised before the scripts start, so events they cause find the scene already
    // processing.
    FProcessEvents = true;
    if (FRootNode) ChangesScheduled([&] { InitializeScripts(true); });
    // Camera moves were not passed on while events were off. This brings the proximity sensors and
    // billboards up to the present camera.
    ApplyCameraChange();
  } else {
    // The reverse order of switching on: the scripts shut down while events still run, and the
    // flag falls last.
    if (FRootNode) ChangesScheduled([&] { InitializeScripts(false); });
    // With events off PointingDeviceActivate returns at once, so a press held now would not see
    // its release. Clearing the state keeps it from staying pressed.
    PointingDeviceClear();
    FProcessEvents = false;
  }
}

// The caller must have checked FRootNode, which is used here without a test.
void TTavrelSceneCore::InitializeScripts(bool Value) {
  // Collected first: a script's initialize may change the graph it is found in.
  std::vector<TScriptNode*> Scripts;
  FRootNode->EnumerateNodes(TScriptNode::StaticClassInfo(),
                            TX3DNodeProc::FromCallable(this,
                                                       [&Scripts](TX3DNode* Node) {
                                                         Scripts.push_back(static_cast<TScriptNode*>(Node));
                                                       }),
                            false);
  for (TScriptNode* Script : Scripts) Script->SetInitialized(Value);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TTavrelSceneCore::Press(const TInputPressRelease& Event) {
  // The base class hears the key first, and a key it handled does not reach the sensors. What the
  // sensors do is not reported: the result stays false after they were told.
  const bool Result = TX3DEventsEngine::Press(Event);
  if (Result || !Exists() || Event.EventType != itKey || !FProcessEvents) return Result;
  ChangesScheduled([&] {
    for (int32_t I = 0; I < FKeySensorNodes.Count(); ++I)
      static_cast<TAbstractKeyDeviceSensorNode*>(FKeySensorNodes.Items(I))
          ->KeyDown(Event.Key, Event.KeyString, NextEventTime());
  });
  return Result;
}

bool TTavrelSceneCore::Release(const TInputPressRelease& Event) {
  // Follows the same rules as Press, so the key sensors are told of a release just when the base
  // class left it unhandled.
  const bool Result = TX3DEventsEngine::Release(Event);
  if (Result || !Exists() || Event.EventType != itKey || !FProcessEvents) return Result;
  ChangesScheduled([&] {
    for (int32_t I = 0; I < FKeySensorNodes.Count(); ++I)
      static_cast<TAbstractKeyDeviceSensorNode*>(FKeySensorNodes.Items(I))
          ->KeyUp(Event.Key, Event.KeyString, NextEventTime());
  });
  return Result;
}

// ---------------------------------------------------------------------------------------------
// The pointing device

namespace {

// The sensor lists of the shapes can hold anchors as well, which are not sensors of this class.
// The test must come before a cast to TAbstractPointingDeviceSensorNode.
bool IsPointingDeviceSensor(const TX3DNode* Node) {
  return Node->ClassInfo().InheritsFrom(TAbstractPointingDeviceSensorNode::StaticClassInfo());
}

bool EnabledPointingDeviceSensor(TX3DNode* Node) {
  // The class test stands first, so the cast is not evaluated for an anchor.
  return IsPointingDeviceSensor(Node) && static_cast<TAbstractPointingDeviceSensorNode*>(Node)->FdEnabled->Value();
}

}  // namespace

// Updates what lies under the pointer in three steps: isOver events when the triangle changed, hit
// events for the touch sensors under the pointer, and drags for the sensors held by a press.
bool TTavrelSceneCore::PointingDeviceMove(const TRayCollisionNode& Pick, float Distance) {
  const bool Result = TX3DEventsEngine::PointingDeviceMove(Pick, Distance);
  if (Result || !Exists()) return Result;
  const TTriangle* NewOver = Pick.Triangle;
  if (!FProcessEvents) return Result;
  ChangesScheduled([&] {
    if (NewOver != FPointingDeviceOverItem) {
      // The old triangle is never read: its sensors were copied when it came under the pointer.
      TPointingDeviceSensorList& OldSensors = FPointingDeviceOverSensors;
      // Stands for the sensors of empty space, so that leaving the scene runs through the same
      // comparisons as passing to another triangle.
      TPointingDeviceSensorList Empty;
      TPointingDeviceSensorList& NewSensors = NewOver ? TriangleState(*NewOver)->PointingDeviceSensors() : Empty;
      // The two lists are compared, not the triangles: going from sensors A, B to B, C sends false
      // to A and true to C, and B hears nothing. The sensors being left are told before the ones
      // being entered.
      if (FPointingDeviceActiveSensors.Count() == 0) {
        for (int32_t I = 0; I < OldSensors.Count(); ++I) {
          TX3DNode* S = OldSensors.Items(I);
          if (NewSensors.IndexOf(S) < 0 && EnabledPointingDeviceSensor(S))
            static_cast<TAbstractPointingDeviceSensorNode*>(S)->EventIsOver->Send(false, NextEventTime());
        }
        for (int32_t I = 0; I < NewSensors.Count(); ++I) {
          TX3DNode* S = NewSensors.Items(I);
          if (OldSensors.IndexOf(S) < 0 && EnabledPointingDeviceSensor(S))
            static_cast<TAbstractPointingDeviceSensorNode*>(S)->EventIsOver->Send(true, NextEventTime());
        }
      } else {
        // While a press is held only the active sensors hear whether the pointer is over them.
        for (int32_t I = 0; I < FPointingDeviceActiveSensors.Count(); ++I) {
          TX3DNode* S = FPointingDeviceActiveSensors.Items(I);
          if (!EnabledPointingDeviceSensor(S)) continue;
          // An active sensor is told just when its own state flips, so dragging between two
          // triangles of the same sensor sends nothing.
          const bool InOld = OldSensors.IndexOf(S) >= 0;
          const bool InNew = NewSensors.IndexOf(S) >= 0;
          if (InOld != InNew)
            static_cast<TAbstractPointingDeviceSensorNode*>(S)->EventIsOver->Send(InNew, NextEventTime());
        }
      }
      // Stored after the events, since OldSensors refers to FPointingDeviceOverSensors and
      // assigning earlier would make both lists the same.
      FPointingDeviceOverItem = NewOver;
      FPointingDeviceOverSensors.AssignSensors(NewSensors);
      NotifyPointingDeviceSensorsChanged();
    }
    // Updated on each processed move, also within one triangle, because a later press hands this
    // point to Activate.
    FPointingDeviceOverPoint = Pick.Point;

    if (NewOver) {
      // The hit point in the sensor's own coordinates (those of the group holding it).
      const TPointingDeviceSensorList& Sensors = FPointingDeviceOverSensors;
      for (int32_t I = 0; I < Sensors.Count(); ++I) {
        TX3DNode* S = Sensors.Items(I);
        if (!S->ClassInfo().InheritsFrom(TTouchSensorNode::StaticClassInfo())) continue;
        auto* Touch = static_cast<TTouchSensorNode*>(S);
        if (!Touch->FdEnabled->Value()) continue;
        Touch->EventHitPoint_changed->Send(Sensors.Transformation.InverseTransform.TransformPoint(Pick.Point),
                                           NextEventTime());
        // The normal and the texture coordinate have to be worked out from the triangle, so this
        // is done just when something is routed from the event.
        if (Touch->EventHitNormal_changed->HasReceivers())
          Touch->EventHitNormal_changed->Send(NewOver->INormal(Pick.Point), NextEventTime());
        if (Touch->EventHitTexCoord_changed->HasReceivers())
          Touch->EventHitTexCoord_changed->Send(NewOver->ITexCoord2D(Pick.Point), NextEventTime());
      }
    }

    // Drag sensors follow the ray of the pick, not the triangle, so a drag goes on when the
    // pointer has left the geometry.
    for (int32_t I = 0; I < FPointingDeviceActiveSensors.Count(); ++I) {
      TX3DNode* S = FPointingDeviceActiveSensors.Items(I);
      if (S->ClassInfo().InheritsFrom(TAbstractDragSensorNode::StaticClassInfo()))
        static_cast<TAbstractDragSensorNode*>(S)->Drag(NextEventTime(), Pick.RayOrigin, Pick.RayDirection);
    }
  });
  return Result;
}

bool TTavrelSceneCore::PointingDevicePress(const TRayCollisionNode& Pick, float Distance) {
  if (TX3DEventsEngine::PointingDevicePress(Pick, Distance)) return true;
  // The triangle under the pointer first.
  PointingDeviceMove(Pick, Distance);
  // The move above has brought the list of sensors under the pointer up to date, which is what the
  // activation works from.
  return PointingDeviceActivate(true, Distance, false);
}

// Unlike a press, a release does no move first. It is judged by the sensors found under the
// pointer at the last move.
bool TTavrelSceneCore::PointingDeviceRelease(const TRayCollisionNode& Pick, float Distance, bool CancelAction) {
  if (TX3DEventsEngine::PointingDeviceRelease(Pick, Distance, CancelAction)) return true;
  return PointingDeviceActivate(false, Distance, CancelAction);
}

bool TTavrelSceneCore::PointingDeviceActivate(bool Active, float Distance, bool CancelAction) {
  // A second press while one is held, or a release without a press, changes nothing and counts as
  // not handled.
  if (!FProcessEvents || FPointingDeviceActive == Active) return false;
  bool Handled = false;
  ChangesScheduled([&] {
    // Recorded even when nothing is under the pointer, so the release that follows is matched with
    // its press.
    FPointingDeviceActive = Active;
    if (Active) {
      // Leaves the scheduled function alone: Handled stays false and the caller learns that the
      // press met nothing.
      if (!FPointingDeviceOverItem) return;
      const TPointingDeviceSensorList& Sensors = FPointingDeviceOverSensors;
      for (int32_t I = 0; I < Sensors.Count(); ++I) {
        TX3DNode* S = Sensors.Items(I);
        if (EnabledPointingDeviceSensor(S)) {
          // A sensor that is already active is passed over, so it is not activated or listed
          // twice.
          if (FPointingDeviceActiveSensors.IndexOf(S) >= 0) continue;
          FPointingDeviceActiveSensors.Add(S);
          static_cast<TAbstractPointingDeviceSensorNode*>(S)->Activate(
              NextEventTime(), Sensors.Transformation.Transform, Sensors.Transformation.InverseTransform,
              FPointingDeviceOverPoint);
          Handled = true;
        } else if (S->ClassInfo().InheritsFrom(TAnchorNode::StaticClassInfo())) {
          TX3DNode* NewRoot = nullptr;
          TAbstractViewpointNode* NewViewpoint = nullptr;
          // An anchor that loads nothing is passed over and the next sensor gets its turn. On
          // success either a new root or a viewpoint may come back, and each is tested on its own
          // below.
          if (!static_cast<TAnchorNode*>(S)->LoadAnchor(NewRoot, NewViewpoint, FRootNode)) continue;
          FPointingDeviceActiveSensors.Clear();
          if (NewRoot) {
            auto* Root = dynamic_cast<TX3DRootNode*>(NewRoot);
            if (Root) {
              // The anchor and the sensor list go with the old graph: nothing of them is read
              // after this.
              LoadFromNode(Root, true, TSceneLoadOptions{slDisableResetTime});
            } else {
              // A root of another class cannot be loaded as a scene. It is deleted here, and the
              // viewpoint is forgotten because it may belong to the deleted graph.
              delete NewRoot;
              NewViewpoint = nullptr;
            }
          }
          if (NewViewpoint) NewViewpoint->SetBound(true);
          Handled = true;
          // Ends the loop as well: after a load the list it walks may have been replaced.
          return;
        }
      }
    } else if (FPointingDeviceActiveSensors.Count() != 0) {
      for (int32_t I = 0; I < FPointingDeviceActiveSensors.Count(); ++I) {
        auto* S = static_cast<TAbstractPointingDeviceSensorNode*>(FPointingDeviceActiveSensors.Items(I));
        S->Deactivate(NextEventTime());
        // A touch counts when the release happens over the sensor that was pressed and is not
        // cancelled. Pressing a sensor, moving off it and releasing deactivates it without a touch
        // time.
        if (!CancelAction && S->ClassInfo().InheritsFrom(TTouchSensorNode::StaticClassInfo()) &&
            FPointingDeviceOverSensors.IndexOf(S) >= 0)
          static_cast<TTouchSensorNode*>(S)->EventTouchTime->Send(FTime.Seconds, NextEventTime());
      }
      FPointingDeviceActiveSensors.Clear();
      Handled = true;
    }
  });
  // Sent once, after the schedule has ended, and just when the press or release had an effect.
  if (Handled) NotifyPointingDeviceSensorsChanged();
  return Handled;
}

// Forgets the pointer's state without sending events: active sensors are dropped from the list,
// not deactivated.
void TTavrelSceneCore::PointingDeviceClear() {
  // Taken before the fields are emptied, so that clearing an already empty state notifies nobody.
  const bool HadState = FPointingDeviceOverItem || FPointingDeviceActiveSensors.Count() != 0;
  FPointingDeviceOverItem = nullptr;
  FPointingDeviceOverSensors.Clear();
  FPointingDeviceOverPoint = TVector3();
  FPointingDeviceActive = false;
  FPointingDeviceActiveSensors.Clear();
  if (HadState) NotifyPointingDeviceSensorsChanged();
}

void TTavrelSceneCore::ForgetFreedPointingDeviceSensors() {
  // The triangle belonged to a shape of the old tree. Sensors the rebuild no longer met may
  // have been freed with their part of the graph: only those still in it are kept.
  FPointingDeviceOverItem = nullptr;
  // With both lists empty there is nothing to check, which saves a walk through the whole graph.
  if (FPointingDeviceOverSensors.Count() == 0 && FPointingDeviceActiveSensors.Count() == 0) return;
  std::vector<TX3DNode*> Present;
  // The walk visits nodes of the living graph and compares their addresses with the lists, so a
  // listed node that was freed is not read. Without a root Present stays empty and both lists are
  // emptied.
  if (FRootNode)
    FRootNode->EnumerateNodes(TX3DNodeProc::FromCallable(this,
                                                         [&](TX3DNode* Node) {
                                                           if (FPointingDeviceOverSensors.IndexOf(Node) >= 0 ||
                                                               FPointingDeviceActiveSensors.IndexOf(Node) >= 0)
                                                             Present.push_back(Node);
                                                         }),
                              false);
  auto Keep = [&Present](TX3DNodeList& List) {
    // Runs backwards because Delete moves later items down: removing index 1 of three puts item 2
    // at index 1, and that item has been checked already.
    for (int32_t I = List.Count() - 1; I >= 0; --I)
      if (std::find(Present.begin(), Present.end(), List.Items(I)) == Present.end()) List.Delete(I);
  };
  Keep(FPointingDeviceOverSensors);
  Keep(FPointingDeviceActiveSensors);
}

// ---------------------------------------------------------------------------------------------
// The camera

bool TTavrelSceneCore::CameraVectors(TVector3& Position, TVector3& Direction, TVector3& Up) const {
  TTavrelAbstractRootTransform* W = World();
  // The camera can be told in the scene's coordinates when the scene stands in the world exactly
  // once; with two references there would be two answers. On false the outputs are left as they
  // were.
  if (!W || !W->MainCamera() || !HasWorldTransform() || WorldReferences() != 1) return false;
  TVector3 P, D, U;
  W->MainCamera()->CurrentWorldView(P, D, U);
  const TMatrix4& Inverse = WorldInverseTransform();
  // The position is taken as a point, so the scene's translation counts. The two vectors below are
  // directions, which a translation must not shift.
  Position = Inverse.TransformPoint(P);
  Direction = Inverse.TransformDirection(D);
  Up = Inverse.TransformDirection(U);
  return true;
}

void TTavrelSceneCore::SetWorld(TTavrelAbstractRootTransform* Value) {
  TX3DEventsEngine::SetWorld(Value);
  // The base call comes first, since ApplyCameraChange reads the new world through World().
  if (Value) ApplyCameraChange();
}

void TTavrelSceneCore::TransformationChanged() {
  TX3DEventsEngine::TransformationChanged();
  // Moving the scene changes the camera's place in its coordinates even when the camera stands
  // still.
  ApplyCameraChange();
}

void TTavrelSceneCore::ApplyCameraChange() {
  // The stamp is noted before the early returns, so a camera change counts as seen even when no
  // node here needs it.
  if (TTavrelAbstractRootTransform* W = World()) FLastCameraStamp = W->CameraChangeStamp();
  if (!FProcessEvents || (FShapeLODs.empty() && FProximitySensors.empty() && FBillboardNodes.Count() == 0)) return;
  TViewVectors Camera;
  if (!CameraVectors(Camera.Position, Camera.Direction, Camera.Up)) return;
  ChangesScheduled([&] {
    for (size_t I = 0; I < FProximitySensors.size(); ++I) ProximitySensorUpdate(FProximitySensors[I], Camera);
    for (int32_t I = 0; I < FBillboardNodes.Count(); ++I) {
      auto* Billboard = static_cast<TBillboardNode*>(FBillboardNodes.Items(I));
      Billboard->SetCameraViewVectors(Camera);
      // The new view vectors change the billboard's transformation, and this call carries the
      // change on to what lies under it.
      TransformationChanged(Billboard->TransformFunctionality());
    }
  });
}

// Brings a single sensor up to date, fetching the camera itself. Without usable camera vectors the
// sensor keeps its state.
void TTavrelSceneCore::ProximitySensorUpdate(TProximitySensorInstance* PSI) {
  if (!FProcessEvents) return;
  TViewVectors Camera;
  if (CameraVectors(Camera.Position, Camera.Direction, Camera.Up)) ProximitySensorUpdate(PSI, Camera);
}

void TTavrelSceneCore::ProximitySensorUpdate(TProximitySensorInstance* PSI, const TViewVectors& Camera) {
  TProximitySensorNode* Node = PSI->Node;
  if (!FProcessEvents || !Node || !Node->FdEnabled->Value()) return;
  ChangesScheduled([&] {
    // The test is made in the coordinates of this instance. Its transformation and IsActive belong
    // to PSI, not to the node.
    const TVector3 P = PSI->InverseTransform.TransformPoint(Camera.Position);
    const TVector3& Center = Node->FdCenter->Value();
    const TVector3& Size = Node->FdSize->Value();
    bool Inside = true;
    // The faces belong to the box: with a center of 1 and a size of 4, the range on that axis is
    // -1 to 3 inclusive. A size of zero or less on one axis means the camera is not inside.
    for (int A = 0; A < 3 && Inside; ++A)
      Inside = Size[A] > 0 && Center[A] - Size[A] / 2 <= P[A] && P[A] <= Center[A] + Size[A] / 2;
    if (Inside != PSI->IsActive) {
      // Stored before the events go out, so an update they cause compares with the new state and
      // does not send the same change again.
      PSI->IsActive = Inside;
      Node->EventIsActive->Send(Inside, NextEventTime());
      (Inside ? Node->EventEnterTime : Node->EventExitTime)->Send(FTime.Seconds, NextEventTime());
    }
    // Sent at each update while the camera is inside, the entering one included, and not on
    // leaving.
    if (Inside) {
      Node->EventPosition_changed->Send(P, NextEventTime());
      if (Node->EventOrientation_changed->HasReceivers())
        Node->EventOrientation_changed->Send(
            OrientationFromDirectionUp(PSI->InverseTransform.TransformDirection(Camera.Direction),
                                       PSI->InverseTransform.TransformDirection(Camera.Up)),
            NextEventTime());
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Rendering

void TTavrelSceneCore::RenderLocal(TRenderParams& Params) {
  TX3DEventsEngine::RenderLocal(Params);
  ChangesScheduled([&] {
    // Waiting changes are applied first, so the LOD levels below are chosen for the present
    // shapes.
    ProcessDelayedChanges();
    // Returns from the scheduled function alone; the camera matrices further down have their own
    // tests.
    if (FShapeLODs.empty() || !Params.RenderingCamera) return;
    const TVector3 Camera = Params.CameraPositionLocal();
    // Runs with events off as well, since the levels affect what is drawn; FProcessEvents is
    // handed on to UpdateLevel.
    for (size_t I = 0; I < FShapeLODs.size(); ++I)
      if (FShapeLODs[I]->UpdateLevel(Camera, FProcessEvents)) {
        // Another level means other active shapes, so what was computed from them is marked as out
        // of date and the change is announced.
        FValidities.Exclude(fvMainLightForShadows);
        FValidities.Exclude(fvShapesActiveVisibleCount);
        DoGeometryChanged(TGeometryChanges{gcActiveShapesChanged}, nullptr);
        IncreaseStateHash();
      }
  });

  if (!FProcessEvents || !Params.RenderingCamera) return;
  // The matrices go to the viewpoint on top of the stack. It may be missing or of another class,
  // so it is tested before the cast.
  TAbstractBindableNode* Bound = ViewpointStackTop();
  if (!Bound || !Bound->ClassInfo().InheritsFrom(TAbstractViewpointNode::StaticClassInfo())) return;
  auto* Viewpoint = static_cast<TAbstractViewpointNode*>(Bound);
  TRenderingCamera& C = *Params.RenderingCamera;
  // Targets other than 0 are renderings into textures and shadow maps.
  if (C.Target != 0 && !Viewpoint->FdCameraMatrixSendAlsoOnOffscreenRendering->Value()) return;
  ChangesScheduled([&] {
    // Each matrix is fetched just when its event has receivers, as this runs on each rendering
    // that passes the tests above.
    if (Viewpoint->EventCameraMatrix->HasReceivers()) Viewpoint->EventCameraMatrix->Send(C.Matrix, NextEventTime());
    if (Viewpoint->EventCameraInverseMatrix->HasReceivers())
      Viewpoint->EventCameraInverseMatrix->Send(C.InverseMatrix(), NextEventTime());
    if (Viewpoint->EventCameraRotationMatrix->HasReceivers())
      Viewpoint->EventCameraRotationMatrix->Send(C.RotationMatrix3(), NextEventTime());
    if (Viewpoint->EventCameraRotationInverseMatrix->HasReceivers())
      Viewpoint->EventCameraRotationInverseMatrix->Send(C.RotationInverseMatrix3(), NextEventTime());
  });
}

}  // namespace tavrel
