// The events engine: the scene that runs a graph, as its nodes see it. The scene runtime
// implements it; it is also an object of the 3D world (a transform).
#pragma once

#include <cstdint>
#include <string>

#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

class TX3DEventsEngine : public TTavrelTransform, public TX3DEventsEngineInterface {
  TAVREL_COMPONENT(TX3DEventsEngine, TTavrelTransform)
 public:
  explicit TX3DEventsEngine(TComponent* Owner);
  ~TX3DEventsEngine() override;
  // Whether Engine is an events engine not yet destroyed. A node keeps the scene it was met by
  // after it leaves the graph (a component may hold it): the scene may be gone when it goes.
  static bool InternalExists(const TX3DEventsEngine* Engine);

  // Runs the compiled-script handler of that name with the value and the next event time.
  virtual void RunCompiledScriptHandler(const std::string& HandlerName, TX3DField* ReceivedValue) = 0;
  // Moves the shape-tree associations (one item or a list) from OldNode to NewNode.
  virtual void ReassociateNode(TX3DNode* OldNode, TX3DNode* NewNode, void* Associations) = 0;
  // The render options in effect, or nullptr.
  virtual TObject* EffectiveRenderOptions() = 0;
  virtual TX3DBindableStackBasic* GetBackgroundStack() = 0;
  virtual TX3DBindableStackBasic* GetFogStack() = 0;
  virtual TX3DBindableStackBasic* GetNavigationInfoStack() = 0;
  virtual TX3DBindableStackBasic* GetViewpointStack() = 0;
  // The current time in seconds.
  virtual double GetTime() = 0;
  TX3DTime NextEventTime() override = 0;
  // Rebuild everything derived from the graph.
  virtual void ChangedAll(bool OnlyAdditions = false) = 0;
  // Forget everything derived from the graph; without KeepShapeTree also the shape tree.
  virtual void ClearNodeDerivedState(bool KeepShapeTree) = 0;
  void InternalChangedField(TX3DField* Field, TX3DChangeKind ChangeKind) override = 0;
  virtual bool CastsShadowVolumes() = 0;
  // Node, of this scene, is being freed (while still whole; its children not let go yet). What
  // the scene keeps of it forgets it. Nothing by default.
  virtual void InternalNodeFreeing(TX3DNode* Node) {}
  // The transformations recorded at their last traversal by the shape-tree items that stand for
  // Node: the first one, with Count the number of items (0 and nullptr when none).
  virtual const TTransformation* NodeTransformation(const TX3DNode* Node, int32_t& Count) {
    Count = 0;
    return nullptr;
  }
};

}  // namespace tavrel
