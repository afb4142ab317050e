// Helpers of the scene tests: fixture URLs, a world to put scenes in, and a scene that counts its
// full rebuilds and records its geometry-change reports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/LogTestUtils.h"
#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "scene/TavrelSceneCore.h"
#include "scene/TavrelShapes.h"
#include "transform/TransformTestUtils.h"
#include "transform/TavrelRootTransform.h"
#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace scenecoretest {

using namespace tavrel;
using tavrel::testing::TLogLines;
using x3dtest::TWarnings;

inline std::string SceneDataFile(const std::string& Name) { return std::string(TAVREL_TEST_DATA) + "/scene/" + Name; }
inline std::string SceneDataUrl(const std::string& Name) { return FilenameToFileUrl(SceneDataFile(Name)); }
inline std::string X3DDataUrl(const std::string& Name) {
  return FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/x3d/" + Name);
}

// Registers the node classes and model formats once for the suite.
struct SceneTestBase : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterX3DNodes();
    RegisterX3DModelFormats();
  }
};

class TSceneTestWorld : public TTavrelAbstractRootTransform {
  TAVREL_COMPONENT(TSceneTestWorld, TTavrelAbstractRootTransform)
 public:
  using TTavrelAbstractRootTransform::TTavrelAbstractRootTransform;
  bool IgnoreTriangleForCollision(TTavrelTransform*, const TTriangle*) override { return false; }
};

// Counts ChangedAll (with its OnlyAdditions) and VisibleChange, records DoGeometryChanged.
class TCountingScene : public TTavrelSceneCore {
 public:
  explicit TCountingScene(TComponent* Owner = nullptr) : TTavrelSceneCore(Owner) {}
  std::vector<bool> ChangedAllCalls;
  std::vector<std::pair<TGeometryChanges, TShape*>> GeometryChanges;
  void ChangedAll(bool OnlyAdditions) override {
    ChangedAllCalls.push_back(OnlyAdditions);
    TTavrelSceneCore::ChangedAll(OnlyAdditions);
  }
  int VisibleChanges = 0;
  void VisibleChange(TVisibleChanges Changes) override {
    ++VisibleChanges;
    TTavrelSceneCore::VisibleChange(Changes);
  }
  void DoGeometryChanged(TGeometryChanges Changes, TShape* Shape) override {
    GeometryChanges.emplace_back(Changes, Shape);
    TTavrelSceneCore::DoGeometryChanged(Changes, Shape);
  }
};

// "X Y Z" of a vector, for comparisons that print well.
inline std::string VecText(const TVector3& V) {
  return std::to_string(V.X) + " " + std::to_string(V.Y) + " " + std::to_string(V.Z);
}

// The node of that X3D name in Scene's graph (nullptr when none).
template <class T = TX3DNode>
T* NamedNode(TTavrelSceneCore& Scene, const std::string& Name) {
  return dynamic_cast<T*>(Scene.RootNode()->SearchNodeByName(TX3DNode::StaticClassInfo(), Name, false));
}

// The scenes of the time and event tests run on an injected clock (standing still), one
// update frame per step.
struct SceneClockTestBase : SceneTestBase {
  static TTimerValue FixedTimer() { return 1000; }
  void SetUp() override { SetTimerSource(&FixedTimer); }
  void TearDown() override { SetTimerSource(nullptr); }
  // One frame: the next update frame, then the scene's Update.
  static void Step(TTavrelSceneCore& Scene, float SecondsPassed) {
    tavrel::testing::NextFrame();
    TRemoveRequest RemoveMe = rtNone;
    Scene.Update(SecondsPassed, RemoveMe);
  }
};

// The first shape of Geometry in Scene's tree (nullptr when none).
inline TShape* ShapeOf(TTavrelSceneCore& Scene, const TX3DNode* Geometry) {
  for (TShape* Shape : Scene.Shapes()->TraverseList(false))
    if (Shape->OriginalGeometry() == Geometry) return Shape;
  return nullptr;
}

// A triangle of a shape, as the world's picks give them.
struct TPickTriangle {
  TTriangle Triangle{};
  explicit TPickTriangle(TShape* Shape) {
    const TTriangle3 T{{TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)}};
    const TTriangle3 N{{TVector3(0, 0, 1), TVector3(0, 0, 1), TVector3(0, 0, 1)}};
    Triangle.Init(Shape, T, N, TTriangle4{}, TFaceIndex{});
  }
  // The pick of Point (scene coordinates) on this triangle, or on none with nullptr.
  static TRayCollisionNode Pick(TTavrelSceneCore& Scene, const TPickTriangle* On, const TVector3& Point) {
    TRayCollisionNode Result;
    Result.Item = &Scene;
    Result.Point = Point;
    Result.Triangle = On ? &On->Triangle : nullptr;
    Result.RayOrigin = Point + TVector3(0, 0, 10);
    Result.RayDirection = TVector3(0, 0, -1);
    return Result;
  }
};

}  // namespace scenecoretest
