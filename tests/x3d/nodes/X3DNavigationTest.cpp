// The navigation component: binding viewpoints and navigation infos on the scene's stacks,
// Billboard's rotation, Collision's traversal rules and proxy boxes, LOD's first level,
// ViewpointGroup, and the VRML 2.0 names of Collision's and LOD's fields.
#include <cmath>

#include "X3DReaderTestUtils.h"
#include "base/TavrelStreams.h"
#include "math/TavrelBoxes.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"

namespace x3dtest {
namespace {


// ---------------------------------------------------------------------------------------------
// Binding

TEST(X3DNavigationBinding, ViewpointsBindOnTheViewpointStack) {
  // The engine is declared first and so outlives the nodes that are attached to it.
  TFakeEventsEngine Engine;
  TViewpointNode A, B;
  A.SetScene(&Engine);
  B.SetScene(&Engine);
  TEventLog Log;
  Log.Listen(&A, "isBound");
  Log.Listen(&A, "bindTime");
  // SetBound does not set IsBound by itself. It asks the engine's viewpoint stack, and the stack's
  // change of top then binds the node and sends its events.
  A.SetBound(true);
  ASSERT_EQ(Engine.ViewpointStack.Calls.size(), 1u);
  EXPECT_EQ(Engine.ViewpointStack.Calls[0], std::make_pair(static_cast<TAbstractBindableNode*>(&A), true));
  EXPECT_EQ(Engine.ViewpointStack.Top(), &A);
  EXPECT_TRUE(A.IsBound);
  // The order matters: isBound comes before bindTime. The time is the one the engine gives.
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"isBound=TRUE", "bindTime=5"}));
  // Binding another unbinds the first; unbinding the top rebinds the one below.
  B.EventSet_bind->Send(true, Engine.NextEventTime());
  EXPECT_FALSE(A.IsBound);
  EXPECT_TRUE(B.IsBound);
  EXPECT_EQ(Engine.ViewpointStack.Top(), &B);
  B.SetBound(false);
  EXPECT_TRUE(A.IsBound);
  EXPECT_FALSE(B.IsBound);
  // B left the stack when it was unbound; only A remains. While B was on top, A was unbound but
  // still waiting below it.
  EXPECT_EQ(Engine.ViewpointStack.Count(), 1);
  // No other stack saw anything, and viewpoints make no visible change of their own.
  EXPECT_TRUE(Engine.NavigationInfoStack.Calls.empty());
  EXPECT_TRUE(Engine.BackgroundStack.Calls.empty());
  EXPECT_TRUE(Engine.FogStack.Calls.empty());
  EXPECT_TRUE(Engine.VisibleChanges.empty());
  // The nodes are detached while the engine and the log still exist.
  A.SetScene(nullptr);
  B.SetScene(nullptr);
}

TEST(X3DNavigationBinding, EveryViewpointKindAndNavigationInfo) {
  TFakeEventsEngine Engine;
  TOrthoViewpointNode Ortho;
  TPerspectiveCameraNode_1 Camera;
  TNavigationInfoNode Nav;
  // The nodes have different types and share only the base class that SetScene is declared on, so
  // the list holds base pointers.
  for (TX3DNode* N : std::initializer_list<TX3DNode*>{&Ortho, &Camera, &Nav}) N->SetScene(&Engine);
  Ortho.SetBound(true);
  Camera.SetBound(true);
  Nav.SetBound(true);
  // The orthographic viewpoint and the VRML 1.0 camera share one stack: both are on it, and
  // binding the camera second unbinds the first. Navigation infos have a stack of their own, so
  // binding Nav leaves the camera bound.
  EXPECT_EQ(Engine.ViewpointStack.Count(), 2);
  EXPECT_EQ(Engine.ViewpointStack.Top(), &Camera);
  EXPECT_FALSE(Ortho.IsBound);
  EXPECT_EQ(Engine.NavigationInfoStack.Top(), &Nav);
  EXPECT_TRUE(Nav.IsBound);
  // A routed set_bind takes the same way; FALSE for a node not on the stack does nothing.
  TNavigationInfoNode Other;
  Other.SetScene(&Engine);
  Other.SetBound(false);
  // The stack was asked twice, by Nav and by Other, but its top changed only once.
  EXPECT_EQ(Engine.NavigationInfoStack.TopChanges, 1);
  EXPECT_EQ(Engine.NavigationInfoStack.Calls.size(), 2u);
  for (TX3DNode* N : std::initializer_list<TX3DNode*>{&Ortho, &Camera, &Nav, &Other}) N->SetScene(nullptr);
}

TEST(X3DNavigationBinding, OutsideASceneNothingHappens) {
  // The engine is a mere witness: neither node is attached to it, so its stacks must stay
  // untouched.
  TFakeEventsEngine Engine;
  TViewpointNode V;
  TNavigationInfoNode Nav;
  // No scene is there to give the time, so the event carries a fixed one.
  V.EventSet_bind->Send(true, TX3DTime{1, 0});
  Nav.EventSet_bind->Send(true, TX3DTime{1, 0});
  EXPECT_FALSE(V.IsBound);
  EXPECT_FALSE(Nav.IsBound);
  EXPECT_TRUE(Engine.ViewpointStack.Calls.empty());
  EXPECT_TRUE(Engine.NavigationInfoStack.Calls.empty());
}

TEST(X3DNavigationBinding, NegativeSpeedIsMadePositive) {
  // The warnings are collected from before the reading, because the speed is corrected while the
  // file is read.
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root(ReadText("#X3D V3.2 utf8\nPROFILE Interchange\nNavigationInfo { speed -2 }\n"));
  ASSERT_TRUE(Root);
  auto* Nav = dynamic_cast<TNavigationInfoNode*>(Root->FdChildren->Items(0));
  ASSERT_TRUE(Nav);
  // The sign is dropped and the amount kept: -2 becomes 2, with one warning.
  EXPECT_EQ(Nav->FdSpeed->Value(), 2.0f);
  EXPECT_EQ(W.Items.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Billboard

TVector3 Turned(const TTransformation& T, const TVector3& V) { return T.Transform.TransformDirection(V); }

TEST(X3DBillboard, BeforeTheCameraIsKnownNothingTurns) {
  TBillboardNode B;
  EXPECT_FALSE(B.CameraViewKnown());
  TTransformation T;
  T.Translate(TVector3(1, 2, 3));
  const TTransformation Before = T;
  B.TransformFunctionality()->ApplyTransform(T);
  // Compared exactly: an unknown camera must leave the matrices as they were, and even a product
  // with a rotation by 0 might round them.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(T.Transform, Before.Transform));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(T.InverseTransform, Before.InverseTransform));
}

TEST(X3DBillboard, TurnsAboutItsAxisTowardsTheCamera) {
  TBillboardNode B;
  // The three vectors are the camera's position, direction and up. It stands on +X, so the
  // billboard's +Z has to turn onto +X, a quarter turn about the default axis Y.
  B.SetCameraViewVectors({TVector3(5, 0, 0), TVector3(-1, 0, 0), TVector3(0, 1, 0)});
  EXPECT_TRUE(B.CameraViewKnown());
  TTransformation T;
  B.TransformFunctionality()->ApplyTransform(T);
  EXPECT_TRUE(TMatrix4::Equals(T.Transform, RotationMatrixRad(HalfPi, TVector3(0, 1, 0))));
  EXPECT_TRUE(TVector3::Equals(Turned(T, TVector3(0, 0, 1)), TVector3(1, 0, 0)));
  // The inverse matrix has to be turned along with the matrix; their product shows whether the two
  // still belong together.
  EXPECT_TRUE(TMatrix4::Equals(T.Transform * T.InverseTransform, IdentityMatrix4));
  EXPECT_EQ(T.Scale, 1.0f);
  // The camera on the axis: no turn.
  B.SetCameraViewVectors({TVector3(0, 7, 0), TVector3(0, -1, 0), TVector3(0, 0, 1)});
  TTransformation Same;
  B.TransformFunctionality()->ApplyTransform(Same);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Same.Transform, IdentityMatrix4));
  // The camera on the other side, in a translated parent: local (-5, 0, 0) turns by -pi/2.
  B.SetCameraViewVectors({TVector3(5, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)});
  TTransformation Moved;
  Moved.Translate(TVector3(10, 0, 0));
  B.TransformFunctionality()->ApplyTransform(Moved);
  // The parent moves by 10 along X, so the camera at 5 is at 5 - 10 = -5 for the billboard, which
  // turns the other way although the camera's position in the world is the same as in the first
  // case.
  EXPECT_TRUE(TVector3::Equals(Turned(Moved, TVector3(0, 0, 1)), TVector3(-1, 0, 0)));
  EXPECT_TRUE(TVector3::Equals(Moved.Transform.TransformPoint(TVector3(0, 0, 0)), TVector3(10, 0, 0)));
  // Under a scaled parent the camera is brought into local coordinates; the scale stays.
  B.SetCameraViewVectors({TVector3(0, 0, -8), TVector3(0, 0, 1), TVector3(0, 1, 0)});
  TTransformation Scaled;
  // The arguments are rotation, scale and translation: only the scale by 2 has an effect.
  Scaled.MultiplyTranslationRotationScale(TVector4{0, 0, 1, 0}, TVector3(2, 2, 2), TVector3(0, 0, 0));
  B.TransformFunctionality()->ApplyTransform(Scaled);
  // In local coordinates the camera is at (0, 0, -4), which needs half a turn. The local +Z
  // becomes (0, 0, -1), and the parent's scale makes it twice as long.
  EXPECT_TRUE(TVector3::Equals(Turned(Scaled, TVector3(0, 0, 1)), TVector3(0, 0, -2))) << Turned(Scaled, TVector3(0, 0, 1)).ToString();
  EXPECT_EQ(Scaled.Scale, 2.0f);
  EXPECT_TRUE(TMatrix4::Equals(Scaled.Transform * Scaled.InverseTransform, IdentityMatrix4));
}

TEST(X3DBillboard, AZeroAxisFacesTheViewer) {
  TBillboardNode B;
  B.FdAxisOfRotation->SetValue(TVector3(0, 0, 0));
  // Looking along +X with up tilted towards the viewer: up is made orthogonal to direction.
  B.SetCameraViewVectors({TVector3(-4, 0, 0), TVector3(1, 0, 0), TVector3(-1, 1, 0)});
  TTransformation T;
  B.TransformFunctionality()->ApplyTransform(T);
  EXPECT_TRUE(TVector3::Equals(Turned(T, TVector3(0, 0, 1)), TVector3(-1, 0, 0)));
  EXPECT_TRUE(TVector3::Equals(Turned(T, TVector3(0, 1, 0)), TVector3(0, 1, 0)));
  EXPECT_TRUE(TVector3::Equals(Turned(T, TVector3(1, 0, 0)), TVector3(0, 0, 1)));
  EXPECT_TRUE(TMatrix4::Equals(T.Transform * T.InverseTransform, IdentityMatrix4));
}

// The transformation each Shape below Root is traversed with, by node name.
std::vector<std::pair<std::string, TTransformation>> ShapeTransforms(TX3DNode* Root) {
  std::vector<std::pair<std::string, TTransformation>> Out;
  struct TFind {
    std::vector<std::pair<std::string, TTransformation>>* Out;
    void* Visit(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      // The transformation is copied, because the state on the stack changes as the traversal goes
      // on.
      Out->emplace_back(Node->X3DName(), Stack->Top()->Transformation);
      return nullptr;
    }
  } Find{&Out};
  Root->Traverse(TShapeNode::StaticClassInfo(), TTraversingFunc(&Find, &TFind::Visit));
  return Out;
}

TEST(X3DBillboard, TraversalTurnsOnlyItsChildren) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Transform { translation 0 0 -3 children [ DEF B Billboard { children DEF Inside Shape { } } ] }\n"
      "DEF After Shape { }\n"));
  ASSERT_TRUE(Root);
  auto* B = dynamic_cast<TBillboardNode*>(Root->FindNodeByName(TBillboardNode::StaticClassInfo(), "B", {}));
  ASSERT_TRUE(B);
  // Before the camera is known: a plain group.
  auto Plain = ShapeTransforms(Root.get());
  ASSERT_EQ(Plain.size(), 2u);
  EXPECT_TRUE(TMatrix4::Equals(Plain[0].second.Transform, TranslationMatrix(TVector3(0, 0, -3))));
  // In world coordinates the camera is level with the billboard at z = -3 and 5 to its right, so
  // locally it is at (5, 0, 0). The point (0, 0, 1) turns to (1, 0, 0) and the parent moves it to
  // (1, 0, -3).
  B->SetCameraViewVectors({TVector3(5, 0, -3), TVector3(-1, 0, 0), TVector3(0, 1, 0)});
  auto Turned = ShapeTransforms(Root.get());
  ASSERT_EQ(Turned.size(), 2u);
  EXPECT_EQ(Turned[0].first, "Inside");
  EXPECT_TRUE(TVector3::Equals(Turned[0].second.Transform.TransformPoint(TVector3(0, 0, 1)), TVector3(1, 0, -3)));
  EXPECT_EQ(Turned[1].first, "After");
  // The turn belongs to the billboard's own level of the stack and must be gone for the next
  // sibling.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Turned[1].second.Transform, IdentityMatrix4));
}

// ---------------------------------------------------------------------------------------------
// Collision

struct TCounted {
  std::string Name;
  // Both are counts and not flags, so nested nodes can add to them and take their own share back.
  int32_t IgnoreCollision, Invisible;
  bool operator==(const TCounted& O) const {
    return Name == O.Name && IgnoreCollision == O.IgnoreCollision && Invisible == O.Invisible;
  }
};
std::ostream& operator<<(std::ostream& S, const TCounted& C) {
  // Lets a failed comparison print readable items, such as "A(1,0)".
  return S << C.Name << "(" << C.IgnoreCollision << "," << C.Invisible << ")";
}

// The Shapes below Root with the collision counters they are traversed with; a Shape named
// Stop ends the traversal.
std::vector<TCounted> ShapeCounters(TX3DNode* Root) {
  std::vector<TCounted> Out;
  struct TFind {
    std::vector<TCounted>* Out;
    void* Visit(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      Out->push_back({Node->X3DName(), Stack->Top()->InsideIgnoreCollision, Stack->Top()->InsideInvisible});
      // The node itself serves as the non-null result that ends the traversal; for other names
      // null lets it go on.
      return Node->X3DName() == "Stop" ? Node : nullptr;
    }
  } Find{&Out};
  Root->Traverse(TShapeNode::StaticClassInfo(), TTraversingFunc(&Find, &TFind::Visit));
  return Out;
}

TEST(X3DCollision, TraversalRules) {
  // Where there is a proxy and collision is enabled, the proxy collides but is not seen, so it
  // counts as invisible (0, 1), and the children are seen but do not collide (1, 0). In the nested
  // case the disabled outer node adds 1 to both: (1, 1) for the proxy and 1 + 1 = 2 for the child.
  struct TCase {
    const char* Collision;
    std::vector<TCounted> Expected;
  } Cases[] = {
      {"Collision { children DEF A Shape { } }", {{"A", 0, 0}, {"After", 0, 0}}},
      {"Collision { enabled FALSE children DEF A Shape { } }", {{"A", 1, 0}, {"After", 0, 0}}},
      {"Collision { proxy DEF P Shape { } children DEF A Shape { } }", {{"P", 0, 1}, {"A", 1, 0}, {"After", 0, 0}}},
      // Not colliding: the proxy does not matter.
      {"Collision { enabled FALSE proxy DEF P Shape { } children DEF A Shape { } }", {{"A", 1, 0}, {"After", 0, 0}}},
      // Nested: the counts add up and come back down.
      {"Collision { enabled FALSE children Collision { proxy DEF P Shape { } children DEF A Shape { } } }",
       {{"P", 1, 1}, {"A", 2, 0}, {"After", 0, 0}}},
      // The first result stops the traversal.
      {"Collision { proxy DEF Stop Shape { } children DEF A Shape { } }", {{"Stop", 0, 1}}},
  };
  for (const TCase& C : Cases) {
    // The Shape "After" follows every case as a check that both counters are back at 0 once the
    // Collision is left.
    std::unique_ptr<TX3DRootNode> Root(ReadText(std::string("#X3D V3.2 utf8\nPROFILE Interchange\n") + C.Collision +
                                                "\nDEF After Shape { }\n"));
    ASSERT_TRUE(Root) << C.Collision;
    EXPECT_EQ(ShapeCounters(Root.get()), C.Expected) << C.Collision;
  }
}

TEST(X3DCollision, ActiveChildrenAreTheProxyThenChildren) {
  TCollisionNode C;
  auto* A = new TShapeNode("A");
  auto* P = new TShapeNode("P");
  C.FdChildren->Add(A);
  std::vector<TX3DNode*> Seen;
  struct TCollect {
    std::vector<TX3DNode*>* Out;
    void* Child(TX3DNode*, TX3DNode* N) {
      Out->push_back(N);
      // Null asks for the next child, so all of them are collected.
      return nullptr;
    }
  } Collect{&Seen};
  // The last argument limits the enumeration to active children.
  C.EnumerateChildren(TEnumerateChildrenFunction(&Collect, &TCollect::Child), true);
  EXPECT_EQ(Seen, std::vector<TX3DNode*>{A});
  C.FdProxy->SetValue(P);
  Seen.clear();
  C.EnumerateChildren(TEnumerateChildrenFunction(&Collect, &TCollect::Child), true);
  // The proxy comes first although it was set after the child was added.
  EXPECT_EQ(Seen, (std::vector<TX3DNode*>{P, A}));
}

TEST(X3DCollision, ProxyBoxes) {
  TCollisionNode C("", "file:///models/house.x3dv");
  // The box reaches from (1, 0, -1) to (3, 2, 1), so its middle is (2, 1, 0) and its size (2, 2,
  // 2).
  C.SetProxyBox(TBox3D{{TVector3(1, 0, -1), TVector3(3, 2, 1)}});
  // A Box node is always centred on its origin, so the proxy is a Transform that moves to the
  // middle of the box, with a Shape of the box's size inside.
  auto* T = dynamic_cast<TTransformNode*>(C.FdProxy->Value());
  ASSERT_TRUE(T);
  // The nodes made for the proxy take over the base URL of the Collision node.
  EXPECT_EQ(T->BaseUrl(), "file:///models/house.x3dv");
  EXPECT_TRUE(TVector3::Equals(T->FdTranslation->Value(), TVector3(2, 1, 0)));
  ASSERT_EQ(T->FdChildren->Count(), 1);
  auto* S = dynamic_cast<TShapeNode*>(T->FdChildren->Items(0));
  ASSERT_TRUE(S);
  auto* Box = dynamic_cast<TBoxNode*>(S->FdGeometry->Value());
  ASSERT_TRUE(Box);
  EXPECT_TRUE(TVector3::Equals(Box->FdSize->Value(), TVector3(2, 2, 2)));
  // An empty box: an empty Transform, nothing collides.
  C.SetProxyBox(TBox3D::Empty());
  // Fetched anew, since the call may have put another Transform in place of the one T pointed to.
  T = dynamic_cast<TTransformNode*>(C.FdProxy->Value());
  ASSERT_TRUE(T);
  EXPECT_EQ(T->FdChildren->Count(), 0);
  EXPECT_TRUE(TVector3::PerfectlyEquals(T->FdTranslation->Value(), TVector3(0, 0, 0)));
  // With a child: the child replaces every other.
  C.FdChildren->Add(new TGroupNode());
  C.FdChildren->Add(new TGroupNode());
  auto* Only = new TShapeNode();
  C.SetChildWithProxyBox(Only, TBox3D{{TVector3(0, 0, 0), TVector3(1, 1, 1)}});
  // Both groups are gone and the new Shape alone is left, with a proxy made from the given box.
  ASSERT_EQ(C.FdChildren->Count(), 1);
  EXPECT_EQ(C.FdChildren->Items(0), Only);
  ASSERT_TRUE(dynamic_cast<TTransformNode*>(C.FdProxy->Value()));
  EXPECT_EQ(static_cast<TTransformNode*>(C.FdProxy->Value())->FdChildren->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// LOD, ViewpointGroup, VRML 2.0 names

std::vector<std::string> ActiveNames(TX3DNode* N, bool OnlyActive = true) {
  std::vector<std::string> Out;
  struct TCollect {
    std::vector<std::string>* Out;
    void* Child(TX3DNode*, TX3DNode* C) {
      Out->push_back(C->X3DName());
      // Null keeps the enumeration going to the end.
      return nullptr;
    }
  } Collect{&Out};
  N->EnumerateChildren(TEnumerateChildrenFunction(&Collect, &TCollect::Child), OnlyActive);
  return Out;
}

TEST(X3DLOD, OnlyTheFirstLevelIsActive) {
  TLODNode Lod;
  // With no levels there is no first one to pick, and the enumeration has to come back empty.
  EXPECT_TRUE(ActiveNames(&Lod).empty());
  Lod.FdChildren->Add(new TShapeNode("Near"));
  Lod.FdChildren->Add(new TShapeNode("Far"));
  EXPECT_EQ(ActiveNames(&Lod), std::vector<std::string>{"Near"});
  // Without the limit to active children every level is listed, in file order.
  EXPECT_EQ(ActiveNames(&Lod, false), (std::vector<std::string>{"Near", "Far"}));
}

TEST(X3DViewpointGroup, ChildrenAreActive) {
  TViewpointGroupNode G;
  G.FdChildren->Add(new TViewpointNode("Front"));
  G.FdChildren->Add(new TViewpointGroupNode("Inner"));
  // The nested group is listed as a child in its own right, beside the viewpoint.
  EXPECT_EQ(ActiveNames(&G), (std::vector<std::string>{"Front", "Inner"}));
  EXPECT_EQ(G.FdDisplayed->Value(), true);
}

// "level_changed" is LOD's own output, not the event of "children" under its VRML 2.0 name:
// asked for in code and routed from an X3D 3 file.
TEST(X3DLOD, LevelChangedIsTheLodsOwnEvent) {
  TLODNode Lod;
  // "level" is the VRML 2.0 name of "children", so "level_changed" could also be read as that
  // field's output. The node's own event has to win, while "set_level" below still leads to the
  // field.
  TX3DEvent* E = Lod.AnyEvent("level_changed");
  EXPECT_EQ(E->X3DName(), "level_changed");
  // An output event, so it can be the source of a route.
  EXPECT_FALSE(E->InEvent());
  EXPECT_EQ(Lod.AnyEvent("children_changed"), Lod.FdChildren->EventOut());
  EXPECT_EQ(Lod.AnyEvent("set_level"), Lod.FdChildren->EventIn());
  TWarnings W;
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.3 utf8\nPROFILE Interchange\n"
      "DEF L LOD { range [ 10 ] children [ Group { } Group { } ] }\nDEF S Switch { }\n"
      "ROUTE L.level_changed TO S.set_whichChoice\n"));
  ASSERT_TRUE(Root);
  // A name resolved to the children field would not fit the integer input of the Switch; the route
  // has to be made without any warning.
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  ASSERT_EQ(Root->RoutesCount(), 1);
  auto* Route = dynamic_cast<TX3DRoute*>(Root->Routes(0));
  ASSERT_TRUE(Route);
  ASSERT_TRUE(Route->SourceEvent());
  EXPECT_EQ(Route->SourceEvent()->X3DName(), "level_changed");
}

TEST(X3DNavigationVrml2, CollideAndLevel) {
  // In this version "collide" stands for "enabled" and "level" for the LOD's "children", so both
  // have to end up in the same fields as their X3D names.
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#VRML V2.0 utf8\n"
      "Collision { collide FALSE children [ LOD { range [ 10 ] level [ DEF Near Shape { } DEF Far Group { } ] } ] }\n"));
  ASSERT_TRUE(Root);
  auto* C = dynamic_cast<TCollisionNode*>(Root->FdChildren->Items(0));
  ASSERT_TRUE(C);
  EXPECT_FALSE(C->FdEnabled->Value());
  auto* Lod = dynamic_cast<TLODNode*>(C->FdChildren->Items(0));
  ASSERT_TRUE(Lod);
  EXPECT_EQ(Lod->FdChildren->Count(), 2);
  EXPECT_EQ(ActiveNames(Lod), std::vector<std::string>{"Near"});
  const std::string Text = Vrml(Root.get());
  EXPECT_NE(Text.find("collide FALSE"), std::string::npos) << Text;
  EXPECT_NE(Text.find("level ["), std::string::npos) << Text;
  // The old names replace the new ones in the text: finding both would mean that a field was
  // written twice.
  EXPECT_EQ(Text.find("enabled"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("children ["), std::string::npos) << Text;
  // As X3D the standard names are written.
  Root->ForceSaveAsX3D(4, 0, "Interchange");
  TMemoryStream S;
  WriteX3DClassicStream(Root.get(), S);
  const std::string X3D(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  EXPECT_NE(X3D.find("enabled FALSE"), std::string::npos) << X3D;
  // The old name must not be written beside the new one.
  EXPECT_EQ(X3D.find("collide"), std::string::npos) << X3D;
}

}  // namespace
}  // namespace x3dtest
