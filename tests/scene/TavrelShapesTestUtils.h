// Helpers of the shape-tree and shape tests: graphs read from classic text, a scene that records
// what the shapes report, shapes made for every geometry of a graph, and the triangles a shape
// delivers against its count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStreams.h"
#include "scene/TavrelInternalGeometryArrays.h"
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

// A graph read from classic text and a scene holding one shape per geometry of it.
struct TShapesOf {
  explicit TShapesOf(const std::string& Body, const std::string& Header = "#X3D V3.3 utf8\n")
      : Root(ReadClassic(Body, Header)), Scene(std::make_unique<TRecordingScene>()) {
    Shapes = AddShapes(Root.get(), Scene.get(), *Scene->Shapes());
  }
  TShape* operator[](size_t I) const { return Shapes.at(I); }
  std::unique_ptr<TX3DRootNode> Root;
  std::unique_ptr<TRecordingScene> Scene;
  std::vector<TShape*> Shapes;
  TX3DNode* Named(const std::string& Name) const {
    return Root->FindNodeByName(TX3DNode::StaticClassInfo(), Name, {});
  }
};

// The classic text of a point list, each value written so that it reads back exactly.
inline std::string ShapePointsText(const std::vector<TVector3>& Points) {
  std::string R;
  for (const TVector3& P : Points) {
    const float Values[3] = {P.X, P.Y, P.Z};
    for (int K = 0; K < 3; ++K) {
      char Buf[32];
      R.append(Buf, std::to_chars(Buf, Buf + sizeof(Buf), double(Values[K])).ptr);
      R += K < 2 ? " " : ", ";
    }
  }
  return R;
}

// The triangles that a shape delivers: through LocalTriangulate, through Triangulate, and in the
// arrays themselves (triangle lists, fans and strips, per range of Counts).
struct TDeliveredTriangles {
  int64_t Local = 0, World = 0, InArrays = 0;
  explicit TDeliveredTriangles(TShape* Shape) {
    Shape->LocalTriangulate(TTriangleEvent::FromCallable(this, [this](TShape*, const TTriangle3&, const TTriangle3&,
                                                                       const TTriangle4&, const TFaceIndex&) { ++Local; }),
                            false);
    Shape->Triangulate(TTriangleEvent::FromCallable(this, [this](TShape*, const TTriangle3&, const TTriangle3&,
                                                                  const TTriangle4&, const TFaceIndex&) { ++World; }),
                       false);
    const std::unique_ptr<TGeometryArrays> A = Shape->BuildGeometryArrays();
    const int64_t Vertices = A->Indexes ? A->Indexes->Count() : A->Count();
    const auto Range = [&](int64_t N) {
      if (A->Primitive == pkTriangles) InArrays += N / 3;
      if (A->Primitive == pkTriangleFan || A->Primitive == pkTriangleStrip) InArrays += std::max<int64_t>(N - 2, 0);
    };
    if (!A->Counts) {
      Range(Vertices);
      return;
    }
    for (int64_t I = 0; I < A->Counts->Count(); ++I) Range((*A->Counts)[I]);
  }
};

// Whether the shape's TrianglesCount is what it delivers every way.
inline ::testing::AssertionResult CountIsDelivered(TShape* Shape) {
  const TDeliveredTriangles D(Shape);
  const int64_t Count = Shape->TrianglesCount();
  if (Count == D.Local && Count == D.World && Count == D.InArrays) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "count " << Count << ", delivered " << D.Local << " locally, " << D.World
                                       << " in the scene, " << D.InArrays << " in the arrays";
}

}  // namespace scenetest
