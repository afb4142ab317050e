// The scene: one X3D node graph placed in the world, with the tree of shapes built from it and
// everything derived from the graph. This first version gives what the shape tree and the shapes
// call back into; loading and change processing build on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelDelegates.h"
#include "base/TavrelLists.h"
#include "base/TavrelSets.h"
#include "math/TavrelTriangles.h"
#include "x3d/nodes/X3DEventsEngine.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace tavrel {

class TTavrelSceneCore;
class TShape;
class TShapeTreeGroup;
class TProximitySensorInstance;
class TAbstractGeometryNode;
class TAbstractBindableNode;

// Switches of the scene's diagnostic logs: the change log (category "X3D changes") and the
// shape-tree descriptions (category "Shapes tree"). Off unless a program turns them on.
inline bool LogChanges = false;
inline bool LogShapes = false;

// The kinds of geometry change that invalidate the scene's geometry caches.
enum TGeometryChange : uint8_t {
  gcAll,
  gcVisibleTransformChanged,
  gcCollidableTransformChanged,
  gcLocalGeometryChanged,
  gcLocalGeometryChangedCoord,
  gcActiveShapesChanged
};
using TGeometryChanges = TEnumSet<TGeometryChange>;

// A texture the renderer generates, with the shape whose surroundings it shows.
struct TGeneratedTexture {
  TX3DNode* TextureNode = nullptr;
  TGeneratedTextureFunctionality* Functionality = nullptr;
  TShape* Shape = nullptr;
};

class TGeneratedTextureList : public TStructList<TGeneratedTexture> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TGeneratedTextureList, TGeneratedTexture)
  // The index of Node's record, -1 when none.
  int32_t FindTextureNode(const TX3DNode* Node) const;
  // Marks for update every generated shadow map of LightNode.
  void UpdateShadowMaps(const TX3DNode* LightNode);
};

// A bindable stack holding the bound node on top. Binding moves or pushes a node to the top,
// unbinding the top pops it.
class TSceneBindableStack : public TX3DBindableStackBasic {
 public:
  void Set_Bind(TAbstractBindableNode* Node, bool Value) override;
};

using TSceneNotifyEvent = TDelegate<void(TTavrelSceneCore* Scene)>;

class TTavrelSceneCore : public TX3DEventsEngine {
  TAVREL_COMPONENT(TTavrelSceneCore, TX3DEventsEngine)
 public:
  explicit TTavrelSceneCore(TComponent* Owner);
  ~TTavrelSceneCore() override;

  // --- the events engine

  void RunCompiledScriptHandler(const std::string& HandlerName, TX3DField* ReceivedValue) override {}
  void ReassociateNode(TX3DNode* OldNode, TX3DNode* NewNode, void* Associations) override;
  TObject* EffectiveRenderOptions() override { return nullptr; }
  TX3DBindableStackBasic* GetBackgroundStack() override { return &FBackgroundStack; }
  TX3DBindableStackBasic* GetFogStack() override { return &FFogStack; }
  TX3DBindableStackBasic* GetNavigationInfoStack() override { return &FNavigationInfoStack; }
  TX3DBindableStackBasic* GetViewpointStack() override { return &FViewpointStack; }
  double GetTime() override { return FTime.Seconds; }
  TX3DTime NextEventTime() override;
  void ChangedAll(bool OnlyAdditions = false) override {}
  void ClearNodeDerivedState(bool KeepShapeTree) override {}
  void InternalChangedField(TX3DField* Field, TX3DChangeKind ChangeKind) override {}
  bool CastsShadowVolumes() override { return false; }

  // --- the shape tree

  // The root of the shape tree (owned).
  TShapeTreeGroup* Shapes() const { return FShapes.get(); }
  // Makes the shape of a geometry met by a traversal; takes over State.
  virtual TShape* CreateShape(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState* State,
                              const TTraverseParentInfo* ParentInfo);

  // The counter that cached per-scene data is compared with; 1 after construction, moving on at
  // every change of what the shape tree answers.
  uint64_t StateHash() const { return FStateHash; }
  // The counter itself, for callers that keep reading it.
  const uint64_t& StateHashRef() const { return FStateHash; }
  void IncreaseStateHash();

  // Invalidates the geometry caches (Shape: the shape whose geometry changed, or nullptr).
  virtual void DoGeometryChanged(TGeometryChanges Changes, TShape* Shape);
  TDelegate<void(TTavrelSceneCore* Scene, bool SomeLocalGeometryChanged, TShape* Shape)> OnGeometryChanged;
  // The latest local-geometry change seen (for callers watching the shapes).
  int32_t GeometryChangedCount() const { return FGeometryChangedCount; }

  // --- lights, viewpoints, sensors, generated textures

  TLightInstancesList& GlobalLights() { return FGlobalLights; }
  // The bound viewpoint (top of the viewpoint stack), or nullptr.
  TAbstractBindableNode* ViewpointStackTop() const { return FViewpointStack.Top(); }
  // Called when the vectors of the bound viewpoint change.
  TSceneNotifyEvent OnBoundViewpointVectorsChanged;
  // Re-evaluates a proximity sensor against the current camera (empty until the sensors run).
  virtual void ProximitySensorUpdate(TProximitySensorInstance* PSI) {}
  TGeneratedTextureList& GeneratedTextures() { return FGeneratedTextures; }

  // --- pointing device

  // The triangle under the pointer, or nullptr.
  const TTriangle* PointingDeviceOverItem() const { return FPointingDeviceOverItem; }
  void SetPointingDeviceOverItem(const TTriangle* Value) { FPointingDeviceOverItem = Value; }
  // Forgets the pointer state.
  void PointingDeviceClear();

 private:
  std::unique_ptr<TShapeTreeGroup> FShapes;
  uint64_t FStateHash = 1;
  int32_t FGeometryChangedCount = 0;
  TX3DTime FTime{0, 0};
  TLightInstancesList FGlobalLights;
  TGeneratedTextureList FGeneratedTextures;
  TSceneBindableStack FBackgroundStack, FFogStack, FNavigationInfoStack, FViewpointStack;
  const TTriangle* FPointingDeviceOverItem = nullptr;
  TVector3 FPointingDeviceOverPoint;
};

}  // namespace tavrel
