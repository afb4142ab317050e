// The scene's reaction to changed fields: each change kind updates what it affects, structural
// changes rebuild everything (at the end of the outermost changes schedule), transform changes
// wait for ProcessDelayedChanges.
#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "scene/TavrelInternalShapeOctree.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Every shape of the tree, active or not.
template <class F>
void ForEveryShape(TShapeTreeGroup* Shapes, F&& Func) {
  for (TShape* Shape : Shapes->TraverseList(false)) Func(Shape);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The changes schedule

void TTavrelSceneCore::BeginChangesSchedule() { FChangesSchedule.Begin(); }

// End returns true when a rebuild is due now, and the rebuild then covers every request made while
// the schedule was open. Each BeginChangesSchedule needs exactly one matching call here, also when
// an exception passes through.
void TTavrelSceneCore::EndChangesSchedule() {
  if (FChangesSchedule.End()) ChangedAll(FChangesSchedule.ScheduledOnlyAdditions());
}

// When Schedule returns true the rebuild runs at once, and as a full one even if OnlyAdditions was
// passed. Otherwise it is left to EndChangesSchedule, which is the one place that can ask
// ChangedAll for additions only.
void TTavrelSceneCore::ScheduleChangedAll(bool OnlyAdditions) {
  if (FChangesSchedule.Schedule(OnlyAdditions)) ChangedAll(false);
}

// ---------------------------------------------------------------------------------------------
// Changed fields

bool TTavrelSceneCore::PassToItems(TX3DNode* Node, TX3DChangeKind ChangeKind) {
  // One node can stand in several places of the graph, so it can have several associated items.
  // Items that are not shapes are skipped.
  const int32_t Count = TShapeTree::GetNodeAssociationCount(Node);
  for (int32_t I = 0; I < Count; ++I)
    if (auto* Shape = dynamic_cast<TShape*>(TShapeTree::GetNodeAssociation(Node, I)))
      Shape->ApplyChanges(false, TX3DChangeKinds{ChangeKind});
  // True means the node has some item in a shape tree, even when none of them is a shape. Callers
  // use it to tell whether the node takes part in the scene.
  return Count != 0;
}

// VRML 1 state nodes are found by comparing the traverse state of every shape with the node, a
// walk over the whole tree. Returns false for a node that has no state slot or that no shape's
// state holds.
bool TTavrelSceneCore::PassToVrml1StateShapes(TX3DNode* Node, TX3DChangeKind ChangeKind) {
  const int32_t Slot = Vrml1StateSlotOf(Node);
  if (Slot < 0) return false;
  bool Found = false;
  ForEveryShape(FShapes.get(), [&](TShape* Shape) {
    const TX3DGraphTraverseState* Proxy = Shape->ProxyStateIfMade();
    // Both states are compared, since the node may sit in the proxy's state while the original one
    // holds another node in that slot, or the other way round. A shape that matches in both is
    // still told once.
    if (Shape->OriginalState()->Vrml1State().Slot(Slot) == Node || (Proxy && Proxy->Vrml1State().Slot(Slot) == Node)) {
      Shape->ApplyChanges(false, TX3DChangeKinds{ChangeKind});
      Found = true;
    }
  });
  return Found;
}

void TTavrelSceneCore::InternalChangedField(TX3DField* Field, TX3DChangeKind ChangeKind) {
  // A field without a parent node gives a null Node, and the method then does nothing beyond the
  // optional logging.
  TX3DNode* Node = Field && Field->ParentNode() ? Field->ParentNode()->AsX3DNode() : nullptr;
  if (LogChanges) LogChangedField(Field, ChangeKind);
  // An Inline's url or load written and told without an event (which loads by itself): the
  // rebuild loads what they name.
  if (Node && (ChangeKind == chNone || ChangeKind == chRedrawNonGeometry))
    if (auto* Inline = dynamic_cast<TInlineNode*>(Node);
        Inline && (Field == Inline->FdUrl || Field == Inline->FdLoad) && Inline->LoadedOtherFields()) {
      // This must come before the chNone test below, which would otherwise return and leave the
      // new url or load without effect.
      ScheduleChangedAll(false);
      return;
    }
  if (ChangeKind == chNone || !Node) return;
  // The schedule stays open for the whole action, so several rebuild requests made by one change
  // end in one rebuild. If the caller already has a schedule open, this one nests in it and the
  // rebuild waits for the outer end.
  BeginChangesSchedule();
  try {
    ChangedFieldAction(Node, Field, ChangeKind);
  } catch (...) {
    // Without this an exception would leave the schedule open, and later rebuild requests would
    // wait for an end that never comes.
    EndChangesSchedule();
    throw;
  }
  EndChangesSchedule();
}

// Expects an open schedule, as InternalChangedField provides, so a ScheduleChangedAll made here
// does not pull the shape tree away in the middle of a case. Calls itself for chTextureProperties.
void TTavrelSceneCore::ChangedFieldAction(TX3DNode* Node, TX3DField* Field, TX3DChangeKind ChangeKind) {
  const TVisibleChanges Both{vcGeometry, vcNonGeometry};
  switch (ChangeKind) {
    case chNone:
      break;
    case chRedrawGeometry:
      VisibleChange(TVisibleChanges{vcGeometry});
      break;
    case chRedrawNonGeometry:
      VisibleChange(TVisibleChanges{vcNonGeometry});
      break;
    case chRedrawOnly:
      VisibleChange(TVisibleChanges{});
      break;
    case chTransform:
      // The message is made only when it is needed (this runs for every animated transform).
      if (!Node->TransformFunctionality())
        CheckCondition(false, "chTransform flag may be set only for node with TTransformFunctionality");
      TransformationChanged(Node->TransformFunctionality());
      break;
    case chCoordinates:
      // The search through VRML 1 states runs only when the node has no associated items. A node
      // found by neither way is not part of the scene and causes no redraw.
      if (PassToItems(Node, ChangeKind) || PassToVrml1StateShapes(Node, ChangeKind)) VisibleChange(Both);
      break;
    case chNormals:
    case chTangents:
      if (PassToItems(Node, ChangeKind) || PassToVrml1StateShapes(Node, ChangeKind))
        VisibleChange(TVisibleChanges{vcNonGeometry});
      break;
    case chVrml1State:
    case chVrml1FontStyle:
      if (Vrml1StateSlotOf(Node) < 0) break;
      PassToVrml1StateShapes(Node, ChangeKind);
      VisibleChange(Both);
      break;
    case chLightPlacement:
      // Matters only while the cached main light is valid and is this very node. With the cache
      // already dropped, the next use looks for the light anyway.
      if (FValidities.Contains(fvMainLightForShadows) && FMainLightForShadowsExists && Node == FMainLightForShadowsNode) {
        // The main light is found again on next use.
        FValidities.Exclude(fvMainLightForShadows);
        VisibleChange(TVisibleChanges{vcNonGeometry});
      }
      if (auto* Light = dynamic_cast<TAbstractLightNode*>(Node))
        for (int64_t I = 0; I < FGlobalLights.Count(); ++I)
          if (FGlobalLights[I].Node == Node) {
            // A light instance keeps the transformation of its place in the graph, so its
            // placement is worked out again from that, with no new traversal. A light used in two
            // places has two instances, each with its own transformation.
            TTransformation T;
            T.Transform = FGlobalLights[I].Transform;
            T.Scale = FGlobalLights[I].TransformScale;
            Light->TransformLightInstance(FGlobalLights[I], T);
          }
      // Global lights are done; the copies held in the shapes' states need the same update, which
      // the next case makes.
      [[fallthrough]];
    case chLightInstance: {
      auto* Light = dynamic_cast<TAbstractLightNode*>(Node);
      if (Light)
        ForEveryShape(FShapes.get(), [&](TShape* Shape) {
          // The original state too: a proxy state made again later copies its lights.
          for (TX3DGraphTraverseState* State : {Shape->OriginalState(), Shape->ProxyStateIfMade()}) {
            TLightInstancesList* Lights = State ? State->Lights() : nullptr;
            if (!Lights) continue;
            for (int64_t I = 0; I < Lights->Count(); ++I)
              if ((*Lights)[I].Node == Node) {
                TTransformation T;
                T.Transform = (*Lights)[I].Transform;
                T.Scale = (*Lights)[I].TransformScale;
                Light->TransformLightInstance((*Lights)[I], T);
                VisibleChange(TVisibleChanges{vcNonGeometry});
              }
          }
        });
      // Stands outside the test for Light, so it runs for whatever node brought the change here.
      FGeneratedTextures.UpdateShadowMaps(Node);
      break;
    }
    case chShadowVolumeLight:
      FValidities.Exclude(fvMainLightForShadows);
      VisibleChange(TVisibleChanges{vcNonGeometry});
      break;
    case chSwitchChoice:
      FValidities.Exclude(fvMainLightForShadows);
      FValidities.Exclude(fvShapesActiveVisibleCount);
      // The tree also holds inactive shapes, so another choice needs no rebuild. With a null shape
      // this call drops the bounding box and the octrees, and as gcActiveShapesChanged is not a
      // local change, FGeometryChangedCount stays as it is.
      DoGeometryChanged(TGeometryChanges{gcActiveShapesChanged}, nullptr);
      VisibleChange(Both);
      IncreaseStateHash();
      break;
    case chColors:
    case chTexCoords:
    case chGeometry:
    case chGeometryFont:
      PassToItems(Node, ChangeKind);
      break;
    case chTextureTransform:
      // Texture transforms are looked up through each shape's appearance: either the node is the
      // texture transform itself, or it is a direct item of a multi-texture transform there.
      ForEveryShape(FShapes.get(), [&](TShape* Shape) {
        TAbstractShapeNode* ShapeNode = Shape->Node();
        if (!ShapeNode) return;
        auto* Appearance = dynamic_cast<TAppearanceNode*>(ShapeNode->FdAppearance->Value());
        if (!Appearance) return;
        TX3DNode* T = Appearance->FdTextureTransform->Value();
        bool Uses = T == Node;
        if (!Uses)
          if (auto* Multi = dynamic_cast<TMultiTextureTransformNode*>(T))
            Uses = Multi->FdTextureTransform->ItemsList().IndexOf(Node) >= 0;
        if (Uses) Shape->ApplyChanges(false, TX3DChangeKinds{ChangeKind});
      });
      break;
    case chSensorRegion:
      if (auto* Proximity = dynamic_cast<TProximitySensorNode*>(Node)) {
        for (TProximitySensorInstance* PSI : FProximitySensors)
          if (PSI->Node == Proximity) ProximitySensorUpdate(PSI);
      } else if (auto* Visibility = dynamic_cast<TVisibilitySensorNode*>(Node)) {
        // Find gives null for a sensor with no instances in the scene. For the others the box is
        // taken anew from the node and moved by the transformation kept in each instance.
        if (const TVisibilitySensors::TInstances* Instances = FVisibilitySensors.Find(Visibility))
          for (TVisibilitySensorInstance* VSI : *Instances) VSI->Box = Visibility->Box().Transform(VSI->Transform);
      }
      break;
    case chTimeControl:
      if (TTimeDependentFunctionality* Time = Node->TimeFunctionality()) Time->SetTime(FTime.Seconds, 0, false);
      break;
    case chViewpointPlacement:
    case chViewpointProjection:
      // A camera that follows the bound viewpoint takes its projection from it too.
      if (Node == ViewpointStackTop()) NotifyBoundViewpointVectorsChanged();
      break;
    case chTextureData:
    case chTextureSettings: {
      // New data clears the loaded mark before any shape is told, so a shape that asks for the
      // texture meets it as not loaded. A change of settings keeps the loaded data.
      if (ChangeKind == chTextureData) {
        if (auto* T2 = dynamic_cast<TAbstractTexture2DNode*>(Node))
          T2->SetTextureLoaded(false);
        else if (auto* T3 = dynamic_cast<TAbstractTexture3DNode*>(Node))
          T3->SetTextureLoaded(false);
      }
      if (auto* Texture = dynamic_cast<TAbstractTextureNode*>(Node))
        ForEveryShape(FShapes.get(), [&](TShape* Shape) {
          if (Shape->UsesTexture(Texture)) Shape->ApplyChanges(false, TX3DChangeKinds{ChangeKind});
        });
      break;
    }
    case chTextureProperties:
      // Shapes are matched by texture, not by its properties node, so the change climbs to every
      // texture that holds the node and is handled there as chTextureSettings. A node shared by
      // two textures gives two such calls; that case does not recurse further.
      for (int32_t I = 0; I < Node->ParentFieldsCount(); ++I) {
        auto* Parent = dynamic_cast<TSFNode*>(Node->ParentField(I));
        if (!Parent) {
          LogWarning("TTexturePropertiesNode change",
                     "ParentField is not TSFNode. This should not happen in normal usage of TTexturePropertiesNode, "
                     "submit a bug");
          continue;
        }
        TX3DNode* Texture = Parent->ParentNode() ? Parent->ParentNode()->AsX3DNode() : nullptr;
        if (!Texture) {
          LogWarning("TTexturePropertiesNode change",
                     "ParentField.Node is nil. This should not happen in usual usage of TTavrelScene, submit a bug");
          continue;
        }
        ChangedFieldAction(Texture, Parent, chTextureSettings);
      }
      break;
    case chShadowCaster:
      FreeResources(TSceneFreeResources{frShadowVolume});
      VisibleChange(Both);
      break;
    case chGeneratedTexture:
      if (TGeneratedTextureFunctionality* G = Node->GeneratedTextureFunctionality()) {
        G->UpdateNeeded = true;
        VisibleChange(TVisibleChanges{});
      }
      break;
    case chFontLayout:
    case chFontFace:
      for (int32_t I = 0; I < Node->ParentFieldsCount(); ++I) {
        auto* Parent = dynamic_cast<TSFNode*>(Node->ParentField(I));
        if (!Parent) {
          LogWarning("TFontStyleNode change",
                     "ParentField is not TSFNode. This should not happen in normal usage of TFontStyleNode, submit a bug");
          continue;
        }
        TX3DNode* Holder = Parent->ParentNode() ? Parent->ParentNode()->AsX3DNode() : nullptr;
        if (!Holder) {
          LogWarning("TFontStyleNode change",
                     "ParentField.Node is nil. This should not happen in usual usage of TTavrelScene, submit a bug");
        } else if (dynamic_cast<TTextNode*>(Holder)) {
          // The shapes are associated with the text node rather than its font style, so the change
          // is passed on under the holder.
          PassToItems(Holder, ChangeKind);
        } else {
          LogWarning("TFontStyleNode change",
                     "ParentField.Node is not TTextNode. This should not happen in normal usage of TFontStyleNode, "
                     "submit a bug");
        }
      }
      break;
    case chHeadlight:
      UpdateHeadlightOnFromNavigationInfo();
      VisibleChange(TVisibleChanges{});
      break;
    case chClipPlane:
      if (PassToItems(Node, ChangeKind)) VisibleChange(TVisibleChanges{vcGeometry});
      break;
    case chDragSensorEnabled: {
      auto* Enabled = dynamic_cast<TSFBool*>(Field);
      auto* Sensor = dynamic_cast<TAbstractPointingDeviceSensorNode*>(Node);
      // Only a sensor switched off while in use needs work here. It is deactivated first, then
      // taken off the active list, so those notified afterwards see the list without it.
      if (Enabled && Sensor && !Enabled->Value() && FPointingDeviceActiveSensors.IndexOf(Node) >= 0) {
        Sensor->Deactivate(NextEventTime());
        FPointingDeviceActiveSensors.Remove(Node);
        NotifyPointingDeviceSensorsChanged();
      }
      break;
    }
    case chNavigationInfo:
      // Only the node on top of the stack is in effect; a change to another one needs no notice
      // now.
      if (Node == FNavigationInfoStack->Top()) NotifyNavigationInfoChanged();
      break;
    case chScreenEffect:
      // The screen effect's renderer resource belongs to the renderer, which drops it on redraw.
      VisibleChange(TVisibleChanges{vcNonGeometry});
      break;
    case chBackground:
      FreeRendererResources();
      VisibleChange(TVisibleChanges{vcNonGeometry});
      break;
    case chRebuildAll:
      ScheduleChangedAll(false);
      break;
    case chShadowMaps:
      // While shadow maps are turned off, nothing in the scene depends on this change and no
      // rebuild is asked for.
      if (FShadowMaps) {
        FShadowMapsChanged = true;
        ScheduleChangedAll(false);
      }
      break;
    case chShapeLocalGeometry:
      PassToItems(Node, ChangeKind);
      VisibleChange(TVisibleChanges{vcNonGeometry});
      break;
    case chChildren:
      ScheduleChangedAll(false);
      break;
    case chChildrenAdded:
      // Marks the request as additions only; which kind of rebuild follows is read from the
      // schedule when it ends.
      ScheduleChangedAll(true);
      break;
    case chShapeBoundingBox:
      // The null shape means no single shape's own box can hold the update back: the scene's
      // bounding box and octrees are dropped.
      if (PassToItems(Node, ChangeKind)) DoGeometryChanged(TGeometryChanges{gcLocalGeometryChanged}, nullptr);
      break;
    case chVisibility:
      // For these nodes it is enough to drop what was cached about visible shapes and the
      // rendering octree. Any other node with bounds takes a full rebuild.
      if (!Node->BoundedFunctionality() || dynamic_cast<TInlineNode*>(Node) || dynamic_cast<TSwitchNode*>(Node) ||
          dynamic_cast<TLODNode*>(Node) || Node->TransformFunctionality()) {
        FValidities.Exclude(fvShapesActiveVisibleCount);
        FOctreeRendering = nullptr;
        IncreaseStateHash();
        VisibleChange(Both);
      } else {
        ScheduleChangedAll(false);
      }
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Transforms

void TTavrelSceneCore::TransformationChanged(TTransformFunctionality* Functionality) {
  // Nothing is moved here. The node's transform items are only marked and listed by depth, so a
  // node animated many times between two calls of ProcessDelayedChanges is processed once.
  TX3DNode* Node = Functionality->Parent();
  const int32_t Count = TShapeTree::GetNodeAssociationCount(Node);
  if (LogChanges)
    LogWrite("X3D changes", Format("Transform node %s change: present %d times in the scene graph", Node->X3DType(), Count));
  // A joint outside the tree: its own transformation makes the matrices of its skins.
  if (Count == 0 && FSkinNodes.Count() > 0)
    for (TX3DNode* N : FSkinNodes)
      if (auto* Skin = dynamic_cast<TSkinNode*>(N); Skin && Skin->FdJoints->IndexOf(Node) >= 0)
        FScheduledSkinUpdates.AddIfMissing(Skin);
  for (int32_t I = 0; I < Count; ++I) {
    TShapeTree* Associated = TShapeTree::GetNodeAssociation(Node, I);
    // The node may also be tied to items of other kinds; this test is what makes the static_cast
    // below valid.
    if (!Associated->ClassInfo().InheritsFrom(TShapeTreeTransform::StaticClassInfo())) continue;
    auto* Item = static_cast<TShapeTreeTransform*>(Associated);
    // An item of the tree a running rebuild took apart is met again with the node's new
    // transformation, or freed.
    if (Item->InternalAwaitingReuse()) continue;
    if (TX3DGraphTraverseState* State = Item->TransformState()) {
      if (State->Humanoid && dynamic_cast<THAnimJointNode*>(Node)) FScheduledHumanoidUpdates.AddIfMissing(State->Humanoid);
      if (State->Skin) FScheduledSkinUpdates.AddIfMissing(State->Skin);
    }
    // An item whose change is still waiting is in its list already (processing clears the
    // flag; an item listed twice is processed once).
    const bool Waiting = Item->TransformChanged;
    Item->TransformChanged = true;
    // The index in the outer vector is the item's depth. For an item at depth 3 in an empty
    // vector, the size becomes 4 and only slot 3 gets a list; slots 0 to 2 stay null, which
    // ProcessDelayedChanges skips.
    const size_t Depth = static_cast<size_t>(std::max(Item->Depth(), 0));
    if (FTransformationDirty.size() < Depth + 1) FTransformationDirty.resize(Depth + 1);
    if (!FTransformationDirty[Depth]) FTransformationDirty[Depth] = std::make_unique<std::vector<TShapeTreeTransform*>>();
    std::vector<TShapeTreeTransform*>& List = *FTransformationDirty[Depth];
    if (!Waiting) List.push_back(Item);
    if (LogChanges)
      LogWrite("X3D changes", Format("Transform node %s change: added to TransformationDirty at depth %d",
                                     Node->DescriptiveName(), static_cast<int32_t>(Depth)));
  }
}

// Runs in a fixed order: transform items, then the notices of moved geometry, then exposed
// transforms, then skins and humanoids, which depend on the joints' new transformations.
void TTavrelSceneCore::ProcessDelayedChanges() {
  bool AnyItem = false;
  bool Moved = false;
  // Smaller depths go first, so an ancestor is processed before the items below it. An item
  // recorded meanwhile at this depth or deeper is still met in this pass; one recorded at a depth
  // already passed waits for the next call.
  for (size_t Depth = 0; Depth < FTransformationDirty.size(); ++Depth) {
    // The lists are held by pointer, so this one stays valid if recording a deeper item resizes
    // the outer vector.
    std::vector<TShapeTreeTransform*>* List = FTransformationDirty[Depth].get();
    if (!List) continue;
    // By index: processing may record more items.
    for (size_t I = 0; I < List->size(); ++I) {
      AnyItem = true;
      // The items ahead and their states asked for while this one runs (they lie all over
      // memory; a step moves many).
      if (I + 2 < List->size()) __builtin_prefetch((*List)[I + 2]);
      if (I + 1 < List->size()) {
        const TShapeTreeTransform* Next = (*List)[I + 1];
        __builtin_prefetch(Next->TransformState());
        __builtin_prefetch(Next->TransformFunctionality());
      }
      bool Changed = false;
      (*List)[I]->ProcessTransformChange(Changed);
      Moved = Moved || Changed;
    }
    List->clear();
  }
  // Skins scheduled by a rebuild (which makes their joint matrices from the graph as it stands)
  // are updated without a transform change too.
  if (!AnyItem && FScheduledSkinUpdates.Count() == 0 && FScheduledHumanoidUpdates.Count() == 0) return;
  // An item can be processed without reporting a change; if none reports one, the box and octrees
  // are kept and no redraw is asked for.
  if (Moved) {
    DoGeometryChanged(TGeometryChanges{gcVisibleTransformChanged, gcCollidableTransformChanged}, nullptr);
    VisibleChange(TVisibleChanges{vcGeometry, vcNonGeometry});
  }
  if (AnyItem) SynchronizeExposedTransforms();
  // By index: a recomputation may schedule more.
  for (int32_t I = 0; I < FScheduledSkinUpdates.Count(); ++I)
    if (auto* Skin = dynamic_cast<TSkinNode*>(FScheduledSkinUpdates.Items(I))) Skin->InternalUpdateSkin();
  FScheduledSkinUpdates.Clear();
  for (TX3DNode* N : FScheduledHumanoidUpdates)
    if (auto* Humanoid = dynamic_cast<THAnimHumanoidNode*>(N)) Humanoid->UpdateSkin();
  FScheduledHumanoidUpdates.Clear();
}

void TTavrelSceneCore::DoGeometryChanged(TGeometryChanges Changes, TShape* Shape) {
  bool KeepBox = false;
  // A shape with a box given explicitly on its node keeps that box whatever its geometry does, so
  // a local change cannot alter the scene's bounds. A null Shape or a change of another kind never
  // keeps the box.
  if ((Changes.Contains(gcLocalGeometryChanged) || Changes.Contains(gcLocalGeometryChangedCoord)) && Shape)
    if (TAbstractShapeNode* ShapeNode = Shape->Node()) KeepBox = !ShapeNode->BBox().IsEmpty();
  if (!KeepBox) {
    FValidities.Exclude(fvBoundingBox);
    FreeOctrees();
  }
  const bool Local =
      Changes.Contains(gcAll) || Changes.Contains(gcLocalGeometryChanged) || Changes.Contains(gcLocalGeometryChangedCoord);
  // Counts changes of geometry itself, not of transformations or active shapes. For a local change
  // to a shape with an explicit box the count still rises and the event still fires, though box
  // and octrees stay.
  if (Local) ++FGeometryChangedCount;
  // Called last, so a handler that asks for the bounding box or octrees does not get those dropped
  // above.
  if (OnGeometryChanged) OnGeometryChanged(this, Local, Shape);
}

}  // namespace tavrel
