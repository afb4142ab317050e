// The traversal walk and its state stack: what a visitor sees after states are popped and
// reused by later siblings, the class answers of a walk over many classes, VRML 1.0 children
// that come and go.
#include <map>

#include "X3DNodesTestUtils.h"
#include "X3DReaderTestUtils.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"

namespace x3dtest {
namespace {

struct TCollectNodes {
  std::vector<TX3DNode*> Seen;
  void Visit(TX3DNode* N) { Seen.push_back(N); }
};

struct TSeenState {
  int64_t Lights = -1;  // -1: no list
  TVector3 Translation;
  int32_t Sensors = 0;
  TVector3 SensorsTranslation;
  bool ClipPlanes = false;
  bool Effects = false;
  TX3DNode* Shape = nullptr;
};

// Each Shape's state as its visitor sees it; the visitor of the shape named "Adds" adds a clip
// plane and an effect to its state.
std::map<std::string, TSeenState> StatesOfShapes(TX3DNode* Root) {
  std::map<std::string, TSeenState> Out;
  Root->Traverse(TShapeNode::StaticClassInfo(),
                 TTraversingFunc::FromCallable(&Out, [&](TX3DNode* Node, TX3DGraphTraverseStateStack* Stack,
                                                         const TTraverseParentInfo*, bool&) -> void* {
                   TX3DGraphTraverseState* S = Stack->Top();
                   TSeenState& Seen = Out[Node->X3DName()];
                   Seen.Lights = S->Lights() ? S->Lights()->Count() : -1;
                   Seen.Translation = MatrixTranslationPart(S->Transformation.Transform);
                   Seen.Sensors = S->PointingDeviceSensors().Count();
                   Seen.SensorsTranslation = MatrixTranslationPart(S->PointingDeviceSensors().Transformation.Transform);
                   Seen.ClipPlanes = S->ClipPlanes() != nullptr;
                   Seen.Effects = S->Effects() != nullptr;
                   Seen.Shape = S->ShapeNode;
                   if (Node->X3DName() == "Adds") {
                     S->AddClipPlane()->Node = Node;
                     S->EffectsList().Add(Node);
                   }
                   return nullptr;
                 }));
  return Out;
}

// A state pushed for a group is popped after it and reused by the next group at that depth:
// nothing of the first group's lights, sensors, transformation, clip planes or effects stays.
TEST(X3DTraverseWalk, ReusedStatesKeepNothingOfEarlierSiblings) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [\n"
      "  Transform { translation 1 0 0 children [ DirectionalLight { } TouchSensor { }\n"
      "    DEF Adds Shape { } DEF AfterAdds Shape { } ] }\n"
      "  DEF Between Shape { }\n"
      "  Transform { translation 0 2 0 children [ DEF Second Shape { }\n"
      "    Transform { translation 0 0 3 children [ DirectionalLight { } DEF Deep Shape { } ] } ] }\n"
      "  DEF Last Shape { }\n"
      "] }\n"));
  ASSERT_TRUE(Root);
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    std::map<std::string, TSeenState> S = StatesOfShapes(Root.get());
    ASSERT_EQ(S.size(), 6u);
    EXPECT_EQ(S["Adds"].Lights, 1);
    EXPECT_TRUE(TVector3::PerfectlyEquals(S["Adds"].Translation, TVector3(1, 0, 0)));
    EXPECT_EQ(S["Adds"].Sensors, 1);
    EXPECT_TRUE(TVector3::PerfectlyEquals(S["Adds"].SensorsTranslation, TVector3(1, 0, 0)));
    EXPECT_FALSE(S["Adds"].ClipPlanes);
    // A sibling in the same state sees what the visitor added.
    EXPECT_TRUE(S["AfterAdds"].ClipPlanes);
    EXPECT_TRUE(S["AfterAdds"].Effects);
    EXPECT_EQ(S["AfterAdds"].Lights, 1);
    for (const char* Name : {"Between", "Last"}) {
      SCOPED_TRACE(Name);
      EXPECT_EQ(S[Name].Lights, -1);
      EXPECT_TRUE(TVector3::PerfectlyEquals(S[Name].Translation, TVector3(0, 0, 0)));
      EXPECT_EQ(S[Name].Sensors, 0);
      EXPECT_TRUE(TVector3::PerfectlyEquals(S[Name].SensorsTranslation, TVector3(0, 0, 0)));
      EXPECT_FALSE(S[Name].ClipPlanes);
      EXPECT_FALSE(S[Name].Effects);
    }
    // The second group reuses the first one's state.
    EXPECT_EQ(S["Second"].Lights, -1);
    EXPECT_TRUE(TVector3::PerfectlyEquals(S["Second"].Translation, TVector3(0, 2, 0)));
    EXPECT_EQ(S["Second"].Sensors, 0);
    EXPECT_TRUE(TVector3::PerfectlyEquals(S["Second"].SensorsTranslation, TVector3(0, 0, 0)));
    EXPECT_FALSE(S["Second"].ClipPlanes);
    EXPECT_FALSE(S["Second"].Effects);
    EXPECT_EQ(S["Deep"].Lights, 1);
    EXPECT_TRUE(TVector3::PerfectlyEquals(S["Deep"].Translation, TVector3(0, 2, 3)));
    for (auto& [Name, Seen] : S) EXPECT_EQ(Seen.Shape->X3DName(), Name);
  }
}

// An Anchor's children are traversed, and the Anchor is the first pointing-device sensor of
// them, before the sensors among its children.
TEST(X3DTraverseWalk, AnchorChildrenSeeTheAnchorAsTheirFirstSensor) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Transform { translation 1 0 0 children DEF Link Anchor { url \"other.x3dv\" children [\n"
      "  DEF InAnchor Shape { } DEF Touch TouchSensor { } ] } }\n"));
  ASSERT_TRUE(Root);
  std::vector<TX3DNode*> Sensors;
  Root->Traverse(TShapeNode::StaticClassInfo(),
                 TTraversingFunc::FromCallable(&Sensors, [&](TX3DNode*, TX3DGraphTraverseStateStack* Stack,
                                                             const TTraverseParentInfo*, bool&) -> void* {
                   const TPointingDeviceSensorList& L = Stack->Top()->PointingDeviceSensors();
                   for (int32_t I = 0; I < L.Count(); ++I) Sensors.push_back(L.Items(I));
                   EXPECT_TRUE(TVector3::PerfectlyEquals(MatrixTranslationPart(L.Transformation.Transform),
                                                         TVector3(1, 0, 0)));
                   return nullptr;
                 }));
  ASSERT_EQ(Sensors.size(), 2u);
  EXPECT_EQ(Sensors[0]->X3DName(), "Link");
  EXPECT_EQ(Sensors[1]->X3DName(), "Touch");
}

// A walk over more node classes than it keeps answers for reports exactly the nodes of the
// asked class, each once, whatever order the classes come in.
TEST(X3DTraverseWalk, ReportsExactlyTheAskedClassOverManyClasses) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [ Shape { } DirectionalLight { } PointLight { } SpotLight { } TouchSensor { }\n"
      "  Transform { children [ WorldInfo { } Switch { whichChoice 0 children [ DEF InSwitch Shape { } ] }\n"
      "    StaticGroup { children [ Shape { } SpotLight { } ] } TimeSensor { } ProximitySensor { } ] }\n"
      "  Viewpoint { } NavigationInfo { } Fog { } Background { } Billboard { children [ PointLight { } ] }\n"
      "  Group { children [ Shape { } Transform { children [ DirectionalLight { } ] } ] } ] }\n"));
  ASSERT_TRUE(Root);
  auto Count = [&](const TClassInfo& Class) {
    std::map<TX3DNode*, int> Seen;
    Root->Traverse(Class, TTraversingFunc::FromCallable(&Seen, [&](TX3DNode* Node, TX3DGraphTraverseStateStack*,
                                                                    const TTraverseParentInfo*, bool&) -> void* {
                     EXPECT_TRUE(Node->InheritsFrom(Class));
                     ++Seen[Node];
                     return nullptr;
                   }));
    int Total = 0;
    for (auto& [Node, N] : Seen) {
      EXPECT_EQ(N, 1) << Node->X3DType();
      Total += N;
    }
    return Total;
  };
  // The same nodes as the enumeration of active nodes finds.
  auto Enumerated = [&](const TClassInfo& Class) {
    TCollectNodes C;
    Root->EnumerateNodes(Class, TX3DNodeProc(&C, &TCollectNodes::Visit), true);
    return static_cast<int>(C.Seen.size());
  };
  const std::pair<const TClassInfo*, int> Cases[] = {
      {&TAbstractLightNode::StaticClassInfo(), 6},    {&TShapeNode::StaticClassInfo(), 4},
      {&TAbstractGroupingNode::StaticClassInfo(), 7}, {&TTransformNode::StaticClassInfo(), 2},
      {&TSpotLightNode::StaticClassInfo(), 2},        {&TAbstractSensorNode::StaticClassInfo(), 2},
      // Every node of the graph, the root among them.
      {&TX3DNode::StaticClassInfo(), 26}};
  for (int Round = 0; Round < 2; ++Round)
    for (const auto& [Class, Expected] : Cases) {
      SCOPED_TRACE(Class->Name);
      EXPECT_EQ(Count(*Class), Expected);
      EXPECT_EQ(Enumerated(*Class), Expected);
    }
}

// VRML 1.0 children are walked while a node has them, also after it had and lost them.
TEST(X3DTraverseWalk, Vrml1ChildrenComeAndGo) {
  auto* G = new TTestGroupNode();
  TTestGroupNode::AllowVrml1Children(G);
  auto* Plain = new TTestGroupNode();
  G->Children->Add(Plain);
  auto Visited = [&] {
    TCollectNodes C;
    G->EnumerateNodes(TX3DNodeProc(&C, &TCollectNodes::Visit), true);
    return C.Seen.size();
  };
  EXPECT_EQ(Visited(), 2u);
  auto* Leaf = new TTestLeafNode();
  G->AddVrml1Child(Leaf);
  EXPECT_EQ(Visited(), 3u);
  EXPECT_EQ(G->Vrml1ChildrenCount(), 1);
  // The leaf has a rare record (its VRML 1.0 parent) but no children.
  EXPECT_EQ(Leaf->Vrml1ChildrenCount(), 0);
  int32_t Traversed = 0;
  G->Traverse(TTestLeafNode::StaticClassInfo(),
              TTraversingFunc::FromCallable(&Traversed, [&](TX3DNode*, TX3DGraphTraverseStateStack*,
                                                            const TTraverseParentInfo*, bool&) -> void* {
                ++Traversed;
                return nullptr;
              }));
  EXPECT_EQ(Traversed, 1);
  G->RemoveAllVrml1Children();
  EXPECT_EQ(G->Vrml1ChildrenCount(), 0);
  EXPECT_EQ(Visited(), 2u);
  auto* Again = new TTestLeafNode();
  G->AddVrml1Child(Again);
  EXPECT_EQ(Visited(), 3u);
  EXPECT_EQ(G->Vrml1Child(0), Again);
  delete G;
}

}  // namespace
}  // namespace x3dtest
