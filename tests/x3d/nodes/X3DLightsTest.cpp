// Lights: scopes in the traverse state, instances under transforms, attenuation, projections,
// the light frame's fallback up vector, the spot values and the world-transformation warning.
#include <cmath>
#include <functional>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DRoutes.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelProjection.h"
#include "math/TavrelRectangles.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"

namespace x3dtest {
namespace {

// The light instances the first Shape below Root is traversed with.
std::vector<TLightInstance> LightsOfShape(TX3DNode* Root) {
  // An empty result means either that no Shape was reached or that the first one was traversed
  // without lights; callers that expect lights check the size before they index.
  std::vector<TLightInstance> Out;
  struct TFind {
    std::vector<TLightInstance>* Out;
    void* Visit(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      // Lights() is null for a state that no light was registered in, so it is tested before the
      // loop. The instances are copied out because the state on the stack belongs to this visit
      // only.
      if (TLightInstancesList* L = Stack->Top()->Lights())
        for (int32_t I = 0; I < L->Count(); ++I) Out->push_back((*L)[I]);
      // A non-null result ends the traversal, so a second Shape cannot add its lights to Out.
      return Node;
    }
  } Find{&Out};
  Root->Traverse(TShapeNode::StaticClassInfo(), TTraversingFunc(&Find, &TFind::Visit));
  return Out;
}

TEST(X3DLights, ScopesInTheTraverseState) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [ Shape { } DEF D DirectionalLight { } DEF P PointLight { } ] }\n"
      "Group { children [ DEF S2 Shape { } ] }\n"));
  ASSERT_TRUE(Root);
  // The directional light lights the Shape before it; the point light is global.
  std::vector<TLightInstance> L = LightsOfShape(Root.get());
  // The list holds D only. P has scope 0 and takes no part in the per-state lists, which is why
  // one light is expected although the group contains two.
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0].Node->X3DName(), "D");
  EXPECT_FALSE(L[0].WorldCoordinates);
  auto* D = dynamic_cast<TAbstractLightNode*>(L[0].Node);
  ASSERT_TRUE(D);
  // Scope 1 limits a light to its parent group and 0 makes it global. The two values here come
  // from the defaults of the "global" field: FALSE for a directional light, TRUE for a point
  // light.
  EXPECT_EQ(D->LightScope(), 1);
  EXPECT_EQ(dynamic_cast<TAbstractLightNode*>(Root->FindNodeByName(TPointLightNode::StaticClassInfo(), "P", {}))
                ->LightScope(),
            0);
  // The other group is not lit by the directional light.
  std::unique_ptr<TX3DRootNode> Other(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\nGroup { children [ DirectionalLight { global TRUE } Shape { } ] }\n"));
  // With "global TRUE" the directional light is not listed even for the Shape beside it in the
  // same group, so the scope alone decides and not the kind of light.
  EXPECT_TRUE(LightsOfShape(Other.get()).empty());
}

// A light's scope and a directional light's instance follow "global" and "direction" however
// they are written after a traversal (set, sent, read in both encodings, routed, assigned),
// and a deep copy keeps its own.
TEST(X3DLights, InstancesFollowTheirFieldsAfterATraversal) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [ DEF D DirectionalLight { direction 1 0 0 } Shape { } ] }\n"));
  ASSERT_TRUE(Root);
  auto* D = static_cast<TDirectionalLightNode*>(Root->FindNodeByName(TDirectionalLightNode::StaticClassInfo(), "D", {}));
  ASSERT_TRUE(D);
  auto Lit = [&](TX3DNode* R) { return LightsOfShape(R); };
  // The result (99, 99, 99) stands for "not exactly one light". It is no unit vector, so a missing
  // or doubled light fails the direction checks as well as a wrong direction does.
  auto DirectionOf = [&](TX3DNode* R) {
    const std::vector<TLightInstance> L = Lit(R);
    return L.size() == 1 ? L[0].Direction : TVector3(99, 99, 99);
  };
  // This traversal has to come before the writes below: it makes the light instance once, so that
  // a direction kept from it would show up as a stale value later.
  EXPECT_TRUE(TVector3::PerfectlyEquals(DirectionOf(Root.get()), TVector3(1, 0, 0)));
  TX3DReader Reader("", TX3DVersion{3, 2});
  // Each row writes through another way into the field, with a vector that is not of unit length,
  // and expects the normalized one: (0, 0, -2) becomes (0, 0, -1). No row repeats the direction of
  // the row before it, so a write that goes unnoticed fails its own row.
  const struct {
    const char* What;
    std::function<void()> Write;
    TVector3 Direction;
  } Directions[] = {
      {"SetValue", [&] { D->FdDirection->SetValue(TVector3(0, 0, -2)); }, TVector3(0, 0, -1)},
      {"Send", [&] { D->FdDirection->Send(TVector3(0, 3, 0)); }, TVector3(0, 1, 0)},
      {"classic",
       [&] {
         // Parse takes the value from the lexer's current token on, so the string holds the bare
         // numbers without the field's name.
         auto Lexer = TX3DLexer::CreateForString("-4 0 0", TX3DVersion{3, 2});
         D->FdDirection->Parse(*Lexer, Reader, false);
       },
       TVector3(-1, 0, 0)},
      {"XML", [&] { D->FdDirection->ReadXmlAttribute("0 -5 0", Reader); }, TVector3(0, -1, 0)},
      {"route",
       [&] {
         // The source node is a second light that is never part of the graph. Route is declared
         // after it and is therefore destroyed first, while the field it names as its source still
         // exists.
         std::unique_ptr<TX3DNode> Source(new TDirectionalLightNode());
         auto* SourceField = static_cast<TDirectionalLightNode*>(Source.get())->FdDirection;
         // Only this value travels along the route. The source field's event is sent by hand, so D
         // gets (0, 0, 6) and lights along (0, 0, 1).
         TSFVec3f Value(nullptr, true, "direction", TVector3(0, 0, 6));
         TX3DRoute Route;
         Route.SetSourceDirectly(SourceField);
         Route.SetDestinationDirectly(D->FdDirection);
         SourceField->EventOut()->Send(&Value, TX3DTime{1, 0});
       },
       TVector3(0, 0, 1)},
  };
  // The rows run in order on the same node, and the last one leaves the direction at (0, 0, 1).
  // The deep copy checks further down expect that value, so a row added at the end changes them
  // too.
  for (const auto& C : Directions) {
    C.Write();
    EXPECT_TRUE(TVector3::PerfectlyEquals(DirectionOf(Root.get()), C.Direction)) << C.What;
  }
  // "global" moves the light out of its group and back.
  const struct {
    const char* What;
    std::function<void()> Write;
    bool Global;
  } Globals[] = {
      {"SetValue", [&] { D->FdGlobal->SetValue(true); }, true},
      {"Send", [&] { D->FdGlobal->Send(false); }, false},
      {"XML", [&] { D->FdGlobal->ReadXmlAttribute("true", Reader); }, true},
      {"classic",
       [&] {
         auto Lexer = TX3DLexer::CreateForString("FALSE", TX3DVersion{3, 2});
         D->FdGlobal->Parse(*Lexer, Reader, false);
       },
       false},
      {"Assign",
       [&] {
         TSFBool Source(nullptr, true, "global", true);
         D->FdGlobal->Assign(Source);
       },
       true},
  };
  // Global lights have scope 0 and vanish from the Shape's list; otherwise the scope is 1 and the
  // list holds the one light.
  for (const auto& C : Globals) {
    C.Write();
    EXPECT_EQ(D->LightScope(), C.Global ? 0 : 1) << C.What;
    EXPECT_EQ(Lit(Root.get()).size(), C.Global ? 0u : 1u) << C.What;
  }
  // The last row left the light global. Without this reset the Shape would have no listed light
  // and the copy's direction could not be read.
  D->FdGlobal->SetValue(false);
  ASSERT_EQ(Lit(Root.get()).size(), 1u);
  // A deep copy lights with its own fields.
  std::unique_ptr<TX3DNode> Copy(Root->DeepCopy());
  EXPECT_TRUE(TVector3::PerfectlyEquals(DirectionOf(Copy.get()), TVector3(0, 0, 1)));
  auto* CopiedLight = static_cast<TDirectionalLightNode*>(Copy->FindNodeByName(TDirectionalLightNode::StaticClassInfo(), "D", {}));
  ASSERT_TRUE(CopiedLight);
  // If the copy shared its light with the original, the writes below would change both graphs, and
  // the comparisons between them would mean nothing.
  ASSERT_NE(CopiedLight, D);
  CopiedLight->FdDirection->SetValue(TVector3(2, 0, 0));
  EXPECT_TRUE(TVector3::PerfectlyEquals(DirectionOf(Copy.get()), TVector3(1, 0, 0)));
  // The copy now lights along (1, 0, 0), from its (2, 0, 0), while the original must still give
  // (0, 0, 1).
  EXPECT_TRUE(TVector3::PerfectlyEquals(DirectionOf(Root.get()), TVector3(0, 0, 1)));
  CopiedLight->FdGlobal->SetValue(true);
  EXPECT_TRUE(Lit(Copy.get()).empty());
  EXPECT_EQ(Lit(Root.get()).size(), 1u);
  // The spot light reads its own direction.
  auto* Spot = new TSpotLightNode();
  // A spot light is global by default and would not be listed for the Shape, so it is bound to its
  // group first.
  Spot->FdGlobal->SetValue(false);
  auto* G = new TGroupNode();
  G->FdChildren->Add(Spot);
  G->FdChildren->Add(new TShapeNode());
  // Holder deletes the group at the end of the test; the nodes added to it are not deleted one by
  // one.
  std::unique_ptr<TX3DNode> Holder(G);
  // No direction was set yet, so this is the field's default.
  EXPECT_TRUE(TVector3::PerfectlyEquals(DirectionOf(G), TVector3(0, 0, -1)));
  Spot->FdDirection->SetValue(TVector3(0, 2, 0));
  EXPECT_TRUE(TVector3::PerfectlyEquals(DirectionOf(G), TVector3(0, 1, 0)));
}

TEST(X3DLights, InstancesUnderTransforms) {
  auto* T = new TTransformNode();
  // A point is scaled before it is translated: the location (0, 1, 0) becomes (0, 3, 0) and then
  // (1, 3, 0). The radius is a length and only scales, from 10 to 30.
  T->FdScale->SetValue(TVector3(3, 3, 3));
  T->FdTranslation->SetValue(TVector3(1, 0, 0));
  auto* P = new TPointLightNode();
  P->FdRadius->SetValue(10);
  P->FdLocation->SetValue(TVector3(0, 1, 0));
  P->FdGlobal->SetValue(false);
  auto* S = new TSpotLightNode();
  S->FdGlobal->SetValue(false);
  // Scaled by 3 this direction would be (0, 0, -15). The instance has to hold it normalized, as
  // (0, 0, -1), and the translation must not touch it.
  S->FdDirection->SetValue(TVector3(0, 0, -5));
  // The order of these calls fixes the indexes below: the point light is L[0] and the spot light
  // L[1].
  T->FdChildren->Add(P);
  T->FdChildren->Add(S);
  T->FdChildren->Add(new TShapeNode());
  std::vector<TLightInstance> L = LightsOfShape(T);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_FLOAT_EQ(L[0].Radius, 30);
  EXPECT_FLOAT_EQ(L[0].TransformScale, 3);
  EXPECT_TRUE(L[0].Positional);
  EXPECT_TRUE(TVector3::Equals(L[0].Location, TVector3(1, 3, 0))) << L[0].Location.ToString();
  EXPECT_TRUE(TVector3::Equals(L[1].Direction, TVector3(0, 0, -1))) << L[1].Direction.ToString();
  EXPECT_TRUE(P->HasRadius());
  // The sign of the field decides here: the radius of 10 counted as a limit, -1 means that the
  // light has none.
  P->FdRadius->SetValue(-1);
  EXPECT_FALSE(P->HasRadius());
  // The traversal recorded the transformation.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(P->Transformation.Transform, L[0].Transform));
  delete T;
}

// The names of the lights each Shape is traversed with, in traversal order.
std::vector<std::string> LightNamesOfShapes(TX3DNode* Root) {
  std::vector<std::string> Out;
  struct TCollect {
    std::vector<std::string>* Out;
    void* Visit(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      // The colon is written even when no light follows, so a Shape without lights gives "S5:" and
      // still takes its place in the list.
      std::string Names = Node->X3DName() + ":";
      if (TLightInstancesList* L = Stack->Top()->Lights()) {
        // A list that exists but is empty is told apart from no list at all. None of the expected
        // names contain this mark, so a state that makes a list without need fails the comparison.
        if (L->Empty()) Names += "(empty list)";
        for (int32_t I = 0; I < L->Count(); ++I) Names += " " + (*L)[I].Node->X3DName();
      }
      Out->push_back(Names);
      // Null lets the traversal go on, since every Shape is wanted here and not just the first.
      return nullptr;
    }
  } Collect{&Out};
  Root->Traverse(TShapeNode::StaticClassInfo(), TTraversingFunc(&Collect, &TCollect::Visit));
  return Out;
}

// Every level copies its parent's lights and adds its own: siblings adding lights do not see
// each other's, and the storage reused by the next traversals holds the right lists.
TEST(X3DLights, ListsPerLevelAcrossTraversals) {
  std::unique_ptr<TX3DRootNode> Root(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [\n"
      "  DEF A DirectionalLight { }\n"
      "  Transform { children [ DEF B DirectionalLight { } DEF S1 Shape { } ] }\n"
      "  Transform { children [ DEF S2 Shape { } DEF C DirectionalLight { } DEF D DirectionalLight { }\n"
      "    Group { children [ DEF S3 Shape { } ] } ] }\n"
      "  Group { children [ DEF S4 Shape { } ] }\n"
      "  DEF S0 Shape { }\n"
      "] }\n"
      "DEF S5 Shape { }\n"));
  ASSERT_TRUE(Root);
  // S2 is lit by C and D although both follow it in the file, because a group's lights are
  // registered before its children are visited. B stays in its own Transform, S3 inherits all
  // three names through one more group, and S5 lies outside the lit group.
  const std::vector<std::string> Expected{"S1: A B", "S2: A C D", "S3: A C D", "S4: A", "S0: A", "S5:"};
  EXPECT_EQ(LightNamesOfShapes(Root.get()), Expected);
  // The same graph again: lists left over from the first traversal would show up as extra or wrong
  // names.
  EXPECT_EQ(LightNamesOfShapes(Root.get()), Expected);
  // A graph without lights between them: no list at all, then the same lists again.
  std::unique_ptr<TX3DRootNode> Dark(ReadText(
      "#X3D V3.2 utf8\nPROFILE Interchange\n"
      "Group { children [ Transform { children [ Group { children [ DEF N Shape { } ] } ] } ] }\n"));
  ASSERT_TRUE(Dark);
  EXPECT_EQ(LightNamesOfShapes(Dark.get()), std::vector<std::string>{"N:"});
  EXPECT_EQ(LightNamesOfShapes(Root.get()), Expected);
  // A light added between traversals reaches its siblings at once.
  auto* G = dynamic_cast<TGroupNode*>(Root->FindNodeByName(TShapeNode::StaticClassInfo(), "S4", {})
                                           ->ParentFieldNode(0));
  // The group around S4 has no name of its own, so it was reached as the parent of S4.
  ASSERT_TRUE(G);
  auto* E = new TDirectionalLightNode("E");
  G->FdChildren->Add(E);
  // Index 3 is the place of S4 in Expected. A is inherited and comes first; E is the group's own.
  EXPECT_EQ(LightNamesOfShapes(Root.get())[3], "S4: A E");
  G->FdChildren->Remove(E);
  EXPECT_EQ(LightNamesOfShapes(Root.get()), Expected);
}

// A light type whose instance cannot be made: the traversal fails and no half-made instance is
// left in the state it registered in.
class TFailingLightNode : public TDirectionalLightNode {
 public:
  using TDirectionalLightNode::TDirectionalLightNode;
  // The exception leaves in the middle of making the instance and passes through the traversal up
  // to its caller, which is where the test catches it.
  void TransformLightInstance(TLightInstance& Instance, const TTransformation& Transformation) const override {
    throw EInternalError("no instance");
  }
};

TEST(X3DLights, FailedInstanceLeavesTheStateAsItWas) {
  // The root node shares its caller's state, so the registration lands in the stack's top.
  auto* Root = new TX3DRootNode();
  // The light keeps "global" FALSE, so it has to register in the state of its parent, and that is
  // what fails.
  Root->FdChildren->Add(new TFailingLightNode());
  // The test brings its own stack so that the state can still be looked at after the exception.
  TX3DGraphTraverseStateStack Stack;
  Stack.PushClear();
  struct TNone {
    // The graph has no Shape, so nothing calls this; the failure comes from registering the light
    // alone.
    void* Visit(TX3DNode*, TX3DGraphTraverseStateStack*, const TTraverseParentInfo*, bool&) { return nullptr; }
  } None;
  EXPECT_THROW(Root->TraverseWithStack(&Stack, TShapeNode::StaticClassInfo(), TTraversingFunc(&None, &TNone::Visit)),
               EInternalError);
  // Null, and not an empty list: the failed registration must not leave behind even the list it
  // would have been put in.
  EXPECT_EQ(Stack.Top()->Lights(), nullptr);
  TLightInstance Before;
  // The root node merely marks this instance, so that it can be recognized after the second
  // failure.
  Before.Node = Root;
  Stack.Top()->AddLight(Before);
  EXPECT_THROW(Root->TraverseWithStack(&Stack, TShapeNode::StaticClassInfo(), TTraversingFunc(&None, &TNone::Visit)),
               EInternalError);
  ASSERT_NE(Stack.Top()->Lights(), nullptr);
  ASSERT_EQ(Stack.Top()->Lights()->Count(), 1);
  EXPECT_EQ((*Stack.Top()->Lights())[0].Node, Root);
  // The stack does not own the graph it was used for.
  delete Root;
}

TEST(X3DLights, Attenuation) {
  TPointLightNode P;
  const struct {
    TVector3 A;
    bool Has;
  } Cases[] = {{{1, 0, 0}, false}, {{0, 0, 0}, false}, {{0, 1, 0}, true}, {{1, 0, 0.5f}, true}};
  // A constant term of 1 or 0 alone makes no falloff with distance; a non-zero linear or quadratic
  // coefficient does, whatever the constant is.
  for (const auto& C : Cases) {
    P.FdAttenuation->SetValue(C.A);
    EXPECT_EQ(P.HasAttenuation(), C.Has) << C.A.ToString();
  }
}

TEST(X3DLights, DirectionalProjectionFallbacks) {
  TLogLines Log;
  TDirectionalLightNode D;
  // The zero rectangle and the zero near and far values mean "not given". The fallbacks are a
  // rectangle from -10 to 10 on both axes and a depth range from 1 to 100.
  D.FdProjectionRectangle->SetValue(TVector4(0, 0, 0, 0));
  D.FdProjectionNear->SetValue(0);
  D.FdProjectionFar->SetValue(0);
  TFloatRectangle R;
  R.Left = -10;
  R.Bottom = -10;
  R.Width = 20;
  R.Height = 20;
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(D.ProjectionMatrix(), OrthoProjectionMatrix(R, 1, 100)));
  // The last component 0 marks a point at infinity, and the rest points towards the light,
  // opposite to its default direction (0, 0, -1).
  EXPECT_TRUE(TVector4::PerfectlyEquals(D.HomogeneousPositionLocal(), TVector4(0, 0, 1, 0)));
  // Outside a scene: local matrices, with the warning once.
  D.ModelviewMatrix();
  D.WorldTransform();
  EXPECT_EQ(Log.CountContaining("does not know the world transformation, results (like shadow maps) may be incorrect"), 1);
  float Near, Far;
  // The box is 3 deep around z = -3.5, so it spans z from -5 to -2. Measured along the light's
  // direction (0, 0, -1) these are the distances 2 and 5.
  D.ShadowProjectionRange(TBox3D::FromCenterSize(TVector3(0, 0, -3.5f), TVector3(2, 2, 3)), Near, Far);
  EXPECT_FLOAT_EQ(Near, 2);
  EXPECT_FLOAT_EQ(Far, 5);
}

TEST(X3DLights, SpotValues) {
  TSpotLightNode S;
  // A projection angle of 0 asks for twice the cut-off angle, here 2 * 0.5 = 1 radian. A positive
  // angle, as set next, is used as it is.
  S.FdProjectionAngle->SetValue(0);
  S.FdCutOffAngle->SetValue(0.5f);
  EXPECT_FLOAT_EQ(S.ProjectionAngle(), 1.0f);
  S.FdProjectionAngle->SetValue(0.3f);
  EXPECT_FLOAT_EQ(S.ProjectionAngle(), 0.3f);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(S.ProjectionMatrix(), PerspectiveProjectionMatrixRad(0.3f, 1, 1, 100)));
  const struct {
    float Beam, CutOff, Exponent;
  } Cases[] = {{0.001f, 1, 128}, {0.01f, 1, 50}, {1, 1, 0}, {2, 1, 0}, {0, 1, 128}};
  // A beam of 0.01 gives 50, which fits 0.5 / beam. By the same rule 0.001 would give 500, so 128
  // is the upper limit, and a beam of 0 gives that limit too. A beam as wide as the cut-off angle
  // or wider gives 0, an even spot.
  for (const auto& C : Cases) {
    S.FdBeamWidth->SetValue(C.Beam);
    S.FdCutOffAngle->SetValue(C.CutOff);
    EXPECT_FLOAT_EQ(S.SpotExponent(), C.Exponent) << C.Beam;
  }
  // 3 radians are about 172 degrees; the value in degrees stops at 90.
  S.FdCutOffAngle->SetValue(3);
  EXPECT_FLOAT_EQ(S.CutOffAngleDegrees(), 90);
  S.FdCutOffAngle->SetValue(0.5f);
  EXPECT_NEAR(S.CutOffAngleDegrees(), 28.6479f, 1e-3);
  EXPECT_FLOAT_EQ(S.CosCutOffAngle(), std::cos(0.5f));
}

TEST(X3DLights, SpotUpParallelToDirection) {
  TLogLines Log;
  TSpotLightNode S;
  S.FdUp->SetValue(TVector3(0, 1, 0));
  S.FdDirection->SetValue(TVector3(0, -1, 0));
  // Up and direction lie on one line, so their cross product is zero, and normalizing it would
  // fill the matrix with NaN. Another up vector has to be used.
  const TMatrix4 M = S.ModelviewRotationMatrix();
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) EXPECT_FALSE(std::isnan(M.Data[I][J]));
  // The light looks down: its direction maps onto -Z of the eye space.
  const TVector3 D = M.TransformDirection(TVector3(0, -1, 0));
  EXPECT_TRUE(TVector3::Equals(D, TVector3(0, 0, -1))) << D.ToString();
}

}  // namespace
}  // namespace x3dtest
