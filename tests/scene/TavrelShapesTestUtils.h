// Helpers of the shape-tree and shape tests: graphs read from classic text, a scene that records
// what the shapes report, and shapes made for every geometry of a graph.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace scenetest {

using namespace tavrel;
using x3dtest::TWarnings;

// A classic X3D text read into a graph (the caller owns the root).
inline std::unique_ptr<TX3DRootNode> ReadClassic(const std::string& Body,
                                                 const std::string& Header = "#X3D V3.3 utf8\n") {
  RegisterX3DNodes();
  const std::string Text = Header + Body;
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return std::unique_ptr<TX3DRootNode>(ReadX3DClassicStream(S, "file:///shapes-test.x3dv"));
}

// A scene that records its geometry-change reports.
class TRecordingScene : public TTavrelSceneCore {
 public:
  TRecordingScene() : TTavrelSceneCore(nullptr) {}
  std::vector<std::pair<TGeometryChanges, TShape*>> GeometryChanges;
  int VisibleChanges = 0;
  void DoGeometryChanged(TGeometryChanges Changes, TShape* Shape) override {
    GeometryChanges.emplace_back(Changes, Shape);
    TTavrelSceneCore::DoGeometryChanged(Changes, Shape);
  }
  void VisibleChange(TVisibleChanges Changes) override {
    ++VisibleChanges;
    TTavrelSceneCore::VisibleChange(Changes);
  }
};

// A shape for every geometry of Root (active or all), added to Group, each with a copy of the
// traversal state met at its geometry.
inline std::vector<TShape*> AddShapes(TX3DNode* Root, TTavrelSceneCore* Scene, TShapeTreeGroup& Group) {
  std::vector<TShape*> Result;
  Root->Traverse(TAbstractGeometryNode::StaticClassInfo(),
                 TTraversingFunc::FromCallable(&Result, [&](TX3DNode* Node, TX3DGraphTraverseStateStack* Stack,
                                                            const TTraverseParentInfo* ParentInfo, bool&) -> void* {
                   auto* Shape = new TShape(Scene, static_cast<TAbstractGeometryNode*>(Node),
                                            new TX3DGraphTraverseState(*Stack->Top()), ParentInfo);
                   Group.Children().Add(Shape);
                   Result.push_back(Shape);
                   return nullptr;
                 }));
  return Result;
}

// A box shape with a fresh state (no Shape node), owning nothing but its state.
inline TShape* NewBoxShape(TTavrelSceneCore* Scene, TBoxNode* Box) {
  return new TShape(Scene, Box, new TX3DGraphTraverseState, nullptr);
}

}  // namespace scenetest
