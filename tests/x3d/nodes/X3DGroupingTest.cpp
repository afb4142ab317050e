// Grouping nodes and the root node: active children, the Transform recipe, the unit scale,
// children added and removed at run time, the top-level check, exports made in code, FixNames.
#include <functional>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesCore.h"
#include "x3d/nodes/generated/X3DNodesTime.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"

namespace x3dtest {
namespace {

// Collects the direct children that N offers as active, which is what the last argument of
// EnumerateChildren asks for. For a Switch that is at most the chosen child. TC points at a local
// vector, so it may be used only during this call.
std::vector<TX3DNode*> Active(TX3DNode* N) {
  std::vector<TX3DNode*> Out;
  struct TC {
    std::vector<TX3DNode*>* Out;
    void* Child(TX3DNode*, TX3DNode* C) {
      Out->push_back(C);
      return nullptr;
    }
  } C{&Out};
  N->EnumerateChildren(TEnumerateChildrenFunction(&C, &TC::Child), true);
  return Out;
}

// With two children the valid choices are 0 and 1. The values -1, 2 (one past the end) and 5 must
// give an empty list, not the nearest child. A and B belong to S once added, so deleting S is all
// the cleanup.
TEST(X3DGrouping, SwitchChoices) {
  auto* S = new TSwitchNode();
  auto* A = new TGroupNode();
  auto* B = new TGroupNode();
  S->FdChildren->Add(A);
  S->FdChildren->Add(B);
  for (int32_t Choice : {-1, 2, 5}) {
    S->FdWhichChoice->SetValue(Choice);
    EXPECT_TRUE(Active(S).empty()) << Choice;
  }
  S->FdWhichChoice->SetValue(0);
  EXPECT_EQ(Active(S), std::vector<TX3DNode*>{A});
  S->FdWhichChoice->SetValue(1);
  EXPECT_EQ(Active(S), std::vector<TX3DNode*>{B});
  EXPECT_TRUE(S->FdChildren->IsName("choice"));
  EXPECT_EQ(S->FdChildren->NameForVersion(2), "choice");
  EXPECT_EQ(S->FdWhichChoice->ChangeKind(), chSwitchChoice);
  EXPECT_FALSE(S->SuitsVersion(TX3DVersion{1, 0}));
  delete S;
}

// The transformation a traversal gives the first node of class C below Root.
template <class C>
TTransformation TransformationAt(TX3DNode* Root) {
  // Starts as the identity and stays so when no node of class C is met. A test that needs proof of
  // the visit has to compare the result with something other than the identity.
  TTransformation Result;
  struct TFind {
    TTransformation* Out;
    void* Visit(TX3DNode* Node, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      *Out = Stack->Top()->Transformation;
      // A non-null result ends the traversal, which makes the answer the first match; otherwise a
      // later node of class C would overwrite *Out.
      return Node;
    }
  } Find{&Result};
  Root->Traverse(C::StaticClassInfo(), TTraversingFunc(&Find, &TFind::Visit));
  return Result;
}

TEST(X3DGrouping, TransformRecipe) {
  auto* T = new TTransformNode();
  auto* Leaf = new TTestEventsNode();
  T->FdChildren->Add(Leaf);
  T->FdCenter->SetValue(TVector3(5, 6, 7));
  T->FdTranslation->SetValue(TVector3(1, 2, 3));
  TTransformation Tr = TransformationAt<TTestEventsNode>(T);
  // Moving to the centre and back cancels out when there is neither rotation nor scale. The centre
  // (5, 6, 7) must therefore leave no trace, and the matrix has to equal the plain translation
  // exactly.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Tr.Transform, TranslationMatrix(TVector3(1, 2, 3))));
  EXPECT_TRUE(Tr.UniformScale);
  EXPECT_EQ(Tr.Scale, 1);
  T->FdScale->SetValue(TVector3(2, -2, 2));
  Tr = TransformationAt<TTestEventsNode>(T);
  // Scale is a size without a sign: (2, -2, 2) gives 2, where a signed average would give 2/3. The
  // mirrored axis still makes UniformScale false.
  EXPECT_FLOAT_EQ(Tr.Scale, 2);
  EXPECT_FALSE(Tr.UniformScale);
  // The point lies on the centre, so scaling leaves it alone and just the translation shows: 5 +
  // 1, 6 + 2, 7 + 3.
  const TVector3 P = Tr.Transform.TransformPoint(TVector3(5, 6, 7));  // the centre stays
  EXPECT_TRUE(TVector3::Equals(P, TVector3(6, 8, 10))) << P.ToString();
  T->FdScale->SetValue(TVector3(3, 3, 3));
  Tr = TransformationAt<TTestEventsNode>(T);
  EXPECT_TRUE(Tr.UniformScale);
  EXPECT_FLOAT_EQ(Tr.Scale, 3);
  // Compared with a tolerance, since 1/3 has no exact float.
  EXPECT_TRUE(TMatrix4::Equals(Tr.Transform * Tr.InverseTransform, IdentityMatrix4));
  delete T;
}

// CADPart places its children by the same recipe as a Transform with the same five fields.
TEST(X3DGrouping, CADPartPlacesChildrenLikeATransform) {
  auto* Part = new TCADPartNode();
  auto* T = new TTransformNode();
  // Generic because the two node classes share field names here, not a type. Each value counts in
  // the result: the rotation and scale make the centre matter, and the unequal scale makes the
  // scaleOrientation matter.
  auto Place = [](auto* G) {
    G->FdChildren->Add(new TTestEventsNode());
    G->FdCenter->SetValue(TVector3(1, 2, 3));
    G->FdRotation->SetValue(TVector4(0, 1, 0, 0.7f));
    G->FdScale->SetValue(TVector3(2, 3, 4));
    G->FdScaleOrientation->SetValue(TVector4(1, 0, 0, 0.3f));
    G->FdTranslation->SetValue(TVector3(-5, 6, 7));
  };
  Place(Part);
  Place(T);
  const TTransformation A = TransformationAt<TTestEventsNode>(Part);
  const TTransformation B = TransformationAt<TTestEventsNode>(T);
  EXPECT_TRUE(TMatrix4::Equals(A.Transform, B.Transform));
  EXPECT_TRUE(TMatrix4::Equals(A.InverseTransform, B.InverseTransform));
  // Without this check, two nodes that both applied nothing would pass the comparisons above.
  EXPECT_FALSE(TMatrix4::Equals(A.Transform, IdentityMatrix4));
  EXPECT_NE(Part->TransformFunctionality(), nullptr);
  delete Part;
  delete T;
}

// Builds the chain Assembly, Layer, Part, Face, Shape. Active looks one level down, so each node
// lists just its own child, and a Face has none until its shape field is set. Deleting Assembly
// frees the whole chain.
TEST(X3DGrouping, CADActiveChildren) {
  auto* Assembly = new TCADAssemblyNode();
  auto* Layer = new TCADLayerNode();
  auto* Face = new TCADFaceNode();
  auto* Part = new TCADPartNode();
  auto* Shape = new TShapeNode();
  Assembly->FdChildren->Add(Layer);
  Layer->FdChildren->Add(Part);
  Part->FdChildren->Add(Face);
  EXPECT_TRUE(Active(Face).empty());
  Face->FdShape->SetValue(Shape);
  EXPECT_EQ(Active(Assembly), std::vector<TX3DNode*>{Layer});
  EXPECT_EQ(Active(Layer), std::vector<TX3DNode*>{Part});
  EXPECT_EQ(Active(Part), std::vector<TX3DNode*>{Face});
  EXPECT_EQ(Active(Face), std::vector<TX3DNode*>{Shape});
  delete Assembly;
}

// A deep copy of a traversed Transform traverses with the same matrices, and changing one of
// the five fields of the copy changes only the copy's.
TEST(X3DGrouping, TransformCopyTraversesWithItsOwnFields) {
  RegisterTestNodeTypes();
  auto* T = new TTransformNode();
  T->FdChildren->Add(new TTestEventsNode());
  T->FdTranslation->SetValue(TVector3(1, 2, 3));
  T->FdRotation->SetValue(TVector4(0, 1, 0, 0.5f));
  // T is traversed before it is copied, so anything a traversal leaves in the node is already
  // there when DeepCopy runs.
  const TTransformation Before = TransformationAt<TTestEventsNode>(T);
  auto* Copy = static_cast<TTransformNode*>(T->DeepCopy());
  const TTransformation Copied = TransformationAt<TTestEventsNode>(Copy);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Before.Transform, Copied.Transform));
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Before.InverseTransform, Copied.InverseTransform));
  // Each entry changes one field. The centre moves along X only, which the scale (1, 2, 3) leaves
  // alone; it is the inherited rotation of 0.5 about Y that makes this change show in the matrix.
  const struct {
    const char* Field;
    std::function<void(TTransformNode*)> Change;
  } Changes[] = {
      {"center", [](TTransformNode* N) { N->FdCenter->SetValue(TVector3(1, 0, 0)); }},
      {"rotation", [](TTransformNode* N) { N->FdRotation->SetValue(TVector4(1, 0, 0, 1)); }},
      {"scale", [](TTransformNode* N) { N->FdScale->SetValue(TVector3(2, 2, 2)); }},
      {"scaleOrientation", [](TTransformNode* N) { N->FdScaleOrientation->SetValue(TVector4(0, 0, 1, 1)); }},
      {"translation", [](TTransformNode* N) { N->FdTranslation->SetValue(TVector3(0, 0, 9)); }},
  };
  for (const auto& C : Changes) {
    SCOPED_TRACE(C.Field);
    // Each step works on its own copy, so the changes do not pile up.
    auto* Changed = static_cast<TTransformNode*>(Copy->DeepCopy());
    // scaleOrientation only matters with a scale.
    Changed->FdScale->SetValue(TVector3(1, 2, 3));
    // Taken after the scale is set, so a difference from After can come only from C.Change. It
    // also means the node has been traversed before the change.
    const TTransformation Unchanged = TransformationAt<TTestEventsNode>(Changed);
    C.Change(Changed);
    const TTransformation After = TransformationAt<TTestEventsNode>(Changed);
    TTransformation Fresh;
    Fresh.Init();
    // The expected result is computed from the fields directly, without a traversal. After has to
    // match it bit for bit, so matrices left over from before the change would fail.
    Fresh.MultiplyTransform(Changed->FdCenter->Value(), Changed->FdRotation->Value(), Changed->FdScale->Value(),
                            Changed->FdScaleOrientation->Value(), Changed->FdTranslation->Value());
    EXPECT_FALSE(TMatrix4::PerfectlyEquals(Unchanged.Transform, After.Transform));
    EXPECT_TRUE(TMatrix4::PerfectlyEquals(After.Transform, Fresh.Transform));
    EXPECT_TRUE(TMatrix4::PerfectlyEquals(After.InverseTransform, Fresh.InverseTransform));
    delete Changed;
  }
  // The original kept its own.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(TransformationAt<TTestEventsNode>(T).Transform, Before.Transform));
  delete Copy;
  delete T;
}

// The transformation a traversal applies follows each of the five fields however it is changed:
// set directly, sent, assigned, copied, read, interpolated or routed.
TEST(X3DGrouping, TransformFollowsEveryWayOfChangingItsFields) {
  RegisterTestNodeTypes();
  auto* T = new TTransformNode();
  auto* Leaf = new TTestEventsNode();
  T->FdChildren->Add(Leaf);
  auto* Source = new TTransformNode();
  // Shared by reference with the paths and advanced by Route, so the five routed events carry the
  // times 1 to 5, each later than the one before.
  double Time = 1;

  struct TPath {
    const char* Name;
    // A plain function pointer, so the lambdas below cannot capture anything: whatever a path
    // needs has to come in through these four parameters.
    void (*Apply)(TX3DField* Target, TX3DField* SourceField, TX3DField& NewValue, double& Time);
  };
  const TPath Paths[] = {
      {"SetValue",
       [](TX3DField* Target, TX3DField*, TX3DField& V, double&) {
         // The five fields are of two types, rotations and 3D vectors. Only Target is tested here;
         // V is cast unchecked because the loop below creates it with the same type as Target.
         if (auto* R = dynamic_cast<TSFRotation*>(Target))
           R->SetValue(static_cast<TSFRotation&>(V).Value());
         else
           static_cast<TSFVec3f*>(Target)->SetValue(static_cast<TSFVec3f&>(V).Value());
       }},
      {"Send", [](TX3DField* Target, TX3DField*, TX3DField& V, double&) { Target->Send(V); }},
      {"Assign", [](TX3DField* Target, TX3DField*, TX3DField& V, double&) { Target->Assign(V); }},
      {"CopyValueFrom", [](TX3DField* Target, TX3DField*, TX3DField& V, double&) { Target->CopyValueFrom(V); }},
      {"AssignLerp", [](TX3DField* Target, TX3DField*, TX3DField& V, double&) { Target->AssignLerp(1, V, V); }},
      {"Read",
       [](TX3DField* Target, TX3DField*, TX3DField& V, double&) {
         std::string Text;
         if (auto* R = dynamic_cast<TSFRotation*>(&V)) {
           const TVector4 Q = R->Value();
           // %g keeps six significant digits. The numbers used here are small multiples of 0.5,
           // which print exactly, so the text reads back as the same floats and the exact
           // comparisons below can hold.
           Text = Format("%g %g %g %g", Q.X, Q.Y, Q.Z, Q.W);
         } else {
           const TVector3 P = static_cast<TSFVec3f&>(V).Value();
           Text = Format("%g %g %g", P.X, P.Y, P.Z);
         }
         TX3DReader Reader("", TX3DVersion{3, 3});
         Target->ReadXmlAttribute(Text, Reader);
       }},
      {"Route",
       [](TX3DField* Target, TX3DField* SourceField, TX3DField& V, double& Time) {
         // The route lives only until the end of this call, so it carries a single event and is
         // gone before the next field is tried.
         TX3DRoute Route;
         Route.SetSourceDirectly(SourceField);
         Route.SetDestinationDirectly(Target);
         SourceField->EventOut()->Send(&V, TX3DTime{Time, 0});
         Time += 1;
       }},
  };

  int K = 1;
  for (const TPath& Path : Paths) {
    for (int F = 0; F < 5; ++F) {
      // Both arrays must list the fields in the same order: Sources[F] is routed to Targets[F],
      // and the types of the two have to match.
      TX3DField* Targets[] = {T->FdCenter, T->FdRotation, T->FdScale, T->FdScaleOrientation, T->FdTranslation};
      TX3DField* Sources[] = {Source->FdCenter, Source->FdRotation, Source->FdScale, Source->FdScaleOrientation,
                              Source->FdTranslation};
      TX3DField* Target = Targets[F];
      SCOPED_TRACE(std::string(Path.Name) + " " + Target->X3DName());
      TransformationAt<TTestEventsNode>(T);  // traversed before the change
      std::unique_ptr<TX3DField> V;
      // K runs from 1 to 35 over seven paths and five fields, so a field never gets the value it
      // already holds. A vector becomes (A, 2 - A, 1 + A): K = 1 gives (0.5, 1.5, 1.5). The middle
      // number is 0 at K = 4, but that turn belongs to scaleOrientation. The scale gets K = 3, 8,
      // 13 and so on, and thus no zero component; reordering the fields could change that.
      const float A = 0.5f * static_cast<float>(K);
      if (dynamic_cast<TSFRotation*>(Target)) {
        // A field comes round every five steps, which flips the parity of K, so its axis
        // alternates between X and Y while its angle grows.
        const TVector3 Axis = K % 2 ? TVector3(0, 1, 0) : TVector3(1, 0, 0);
        V = std::make_unique<TSFRotation>(nullptr, true, Target->X3DName(), TVector4(Axis.X, Axis.Y, Axis.Z, A));
      } else {
        V = std::make_unique<TSFVec3f>(nullptr, true, Target->X3DName(), TVector3(A, 2 - A, 1 + A));
      }
      Path.Apply(Target, Sources[F], *V, Time);
      ++K;
      // Interpolated rotations come back renormalised, not bit for bit.
      if (std::string_view(Path.Name) != "AssignLerp" || !dynamic_cast<TSFRotation*>(Target)) {
        EXPECT_TRUE(Target->SameValue(*V)) << "the change did not arrive";
      }
      TTransformation Expected;
      Expected.MultiplyTransform(T->FdCenter->Value(), T->FdRotation->Value(), T->FdScale->Value(),
                                 T->FdScaleOrientation->Value(), T->FdTranslation->Value());
      const TTransformation Got = TransformationAt<TTestEventsNode>(T);
      EXPECT_TRUE(TMatrix4::PerfectlyEquals(Got.Transform, Expected.Transform));
      EXPECT_TRUE(TMatrix4::PerfectlyEquals(Got.InverseTransform, Expected.InverseTransform));
      EXPECT_EQ(Got.Scale, Expected.Scale);
      EXPECT_EQ(Got.UniformScale, Expected.UniformScale);
    }
  }
  delete Source;
  delete T;
}

// A traversal gives the matrices, scale and flags of MultiplyTransform bit for bit, through
// changes between translation-only transforms and the general recipe in both directions,
// traversed twice after each change; read from a file and then read into a field again.
TEST(X3DGrouping, TransformTraversalMatchesTheRecipeAcrossKinds) {
  RegisterTestNodeTypes();
  TRoot Root("#X3D V3.3 utf8\nPROFILE Full\nTransform { translation 1 2 3 center 4 5 6 "
             "children Transform { translation 0.5 0 0 children TestEvents { } } }");
  auto* Outer = static_cast<TTransformNode*>(Root->FdChildren->Items(0));
  auto* T = static_cast<TTransformNode*>(Outer->FdChildren->Items(0));
  // Works out the expected result from the current field values, multiplying Outer before T
  // because a traversal meets them in that order from the root down. Swapped, a rotation or scale
  // in either would give another matrix.
  auto Check = [&](const std::string& What) {
    SCOPED_TRACE(What);
    TTransformation Expected;
    for (TTransformNode* N : {Outer, T})
      Expected.MultiplyTransform(N->FdCenter->Value(), N->FdRotation->Value(), N->FdScale->Value(),
                                 N->FdScaleOrientation->Value(), N->FdTranslation->Value());
    // Nothing changes between the two passes, so the second one shows that traversing again
    // neither alters nor accumulates the result.
    for (int Pass = 0; Pass < 2; ++Pass) {
      const TTransformation Got = TransformationAt<TTestEventsNode>(Root.Node);
      EXPECT_TRUE(TMatrix4::PerfectlyEquals(Got.Transform, Expected.Transform)) << Pass;
      EXPECT_TRUE(TMatrix4::PerfectlyEquals(Got.InverseTransform, Expected.InverseTransform)) << Pass;
      EXPECT_EQ(Got.Scale, Expected.Scale) << Pass;
      EXPECT_EQ(Got.UniformScale, Expected.UniformScale) << Pass;
      // Matters for the flat scale step, where the X scale of 0 leaves no true inverse: the
      // traversal has to report that the same way as MultiplyTransform.
      EXPECT_EQ(Got.InverseValid, Expected.InverseValid) << Pass;
    }
  };
  Check("as read");
  // X is 1 + 0.5; Y and Z come from Outer alone. Its centre (4, 5, 6) cancels out.
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(TransformationAt<TTestEventsNode>(Root.Node).Transform,
                                        TranslationMatrix(TVector3(1.5f, 2, 3))));
  // The steps build on one another, as nothing resets T between them, so their order matters.
  // Uniform describes the whole chain, which depends on T alone while Outer keeps its scale of 1.
  // The "nearly 1" value is the next float above 1, so the flag has to come from an exact
  // comparison.
  const struct {
    const char* What;
    void (*Change)(TTransformNode* N);
    bool Uniform;
  } Steps[] = {
      {"rotation", [](TTransformNode* N) { N->FdRotation->SetValue(TVector4(0, 0, 1, 0.75f)); }, true},
      {"angle 0 around another axis", [](TTransformNode* N) { N->FdRotation->SetValue(TVector4(1, 1, 0, 0)); }, true},
      {"uniform scale", [](TTransformNode* N) { N->FdScale->SetValue(TVector3(2, 2, 2)); }, true},
      {"scale 1 again", [](TTransformNode* N) { N->FdScale->SetValue(TVector3(1, 1, 1)); }, true},
      {"scale nearly 1", [](TTransformNode* N) { N->FdScale->SetValue(TVector3(1, 1, 1.0000001f)); }, false},
      {"oriented scale",
       [](TTransformNode* N) {
         N->FdScale->SetValue(TVector3(1, 2, 3));
         N->FdScaleOrientation->SetValue(TVector4(0, 1, 0, 0.5f));
       },
       false},
      {"flat scale", [](TTransformNode* N) { N->FdScale->SetValue(TVector3(0, 1, 1)); }, false},
      {"plain translation again",
       [](TTransformNode* N) {
         // The scaleOrientation keeps its turn of 0.5 from the earlier step. With a scale of 1 it
         // has to cancel out, as does the new centre.
         N->FdScale->SetValue(TVector3(1, 1, 1));
         N->FdRotation->SetValue(TVector4(0, 0, 1, 0));
         N->FdCenter->SetValue(TVector3(-1, 0, 0.25f));
       },
       true},
  };
  for (const auto& Step : Steps) {
    Step.Change(T);
    Check(Step.What);
    EXPECT_EQ(TransformationAt<TTestEventsNode>(Root.Node).UniformScale, Step.Uniform) << Step.What;
  }
  // Read into a field of a traversed node, in both encodings.
  TX3DReader Reader("", TX3DVersion{3, 3});
  auto Lexer = TX3DLexer::CreateForString("3 4 5", TX3DVersion{3, 3});
  T->FdTranslation->Parse(*Lexer, Reader, false);
  // Check takes its expectation from the field, so it cannot tell whether the text was stored at
  // all; this line does.
  EXPECT_TRUE(TVector3::PerfectlyEquals(T->FdTranslation->Value(), TVector3(3, 4, 5)));
  Check("classic translation");
  Lexer = TX3DLexer::CreateForString("0 1 0 1.5", TX3DVersion{3, 3});
  Outer->FdRotation->Parse(*Lexer, Reader, false);
  Check("classic rotation");
  Outer->FdScale->ReadXmlAttribute("2 2 2", Reader);
  Check("XML scale");
  // A scale of 1 and an angle of 0 bring Outer back from the general recipe to a plain
  // translation, whatever the axis.
  Outer->FdScale->ReadXmlAttribute("1 1 1", Reader);
  Outer->FdRotation->ReadXmlAttribute("0 0 1 0", Reader);
  Check("XML back to a translation");
}

TEST(X3DGrouping, RootUnitScale) {
  TWarnings W;
  TX3DRootNode* Root = ReadText("#X3D V3.3 utf8\nPROFILE Full\nUNIT length cm 0.01\nTransform { translation 100 0 0 "
                                "children TestEvents {} }\n");
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  TTransformation Tr = TransformationAt<TTestEventsNode>(Root);
  // The root's scale applies outside the Transform: the origin goes to 100, then 100 * 0.01 = 1.
  EXPECT_TRUE(TVector3::Equals(Tr.Transform.TransformPoint(TVector3(0, 0, 0)), TVector3(1, 0, 0)));
  EXPECT_FLOAT_EQ(Tr.Scale, 0.01f);
  // Set after a traversal has already used 0.01, so the next traversal has to pick up the new
  // value.
  Root->Scale = 1;
  Tr = TransformationAt<TTestEventsNode>(Root);
  EXPECT_TRUE(TVector3::Equals(Tr.Transform.TransformPoint(TVector3(0, 0, 0)), TVector3(100, 0, 0)));
  EXPECT_EQ(Tr.Scale, 1);
  delete Root;
}

TEST(X3DGrouping, AddAndRemoveChildren) {
  TWarnings W;
  TFakeEventsEngine Scene;
  auto* G = new TGroupNode();
  G->SetScene(&Scene);
  auto* A = new TTestEventsNode("A");
  G->AddChildren(A);
  // A second add of the same node is ignored unless the second argument is true, which is why the
  // count goes 1, 1, 2.
  G->AddChildren(A);
  EXPECT_EQ(G->FdChildren->Count(), 1);
  G->AddChildren(A, true);
  EXPECT_EQ(G->FdChildren->Count(), 2);
  ASSERT_EQ(Scene.Changes.size(), 3u);
  EXPECT_EQ(Scene.Changes[0].second, chChildrenAdded);
  // Events: a list with a node that is no child node is ignored as a whole.
  auto* Leaf = new TTestLeafNode();
  auto* B = new TTestEventsNode("B");
  {
    TMFNode Bad(static_cast<TX3DNodeInterface*>(nullptr), false, "v");
    Bad.Add(B);
    Bad.Add(Leaf);
    // Bad is about to be destroyed, and nodes without another holder go with it. This hold keeps B
    // alive for the next block.
    B->KeepExistingBegin();
    G->EventAddChildren->Send(&Bad, TX3DTime{1, 0});
  }  // Leaf goes with the value
  EXPECT_EQ(G->FdChildren->Count(), 2);
  EXPECT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|Node on addChildren or removeChildren list is not a TAbstractChildNode, ignoring event");
  {
    TMFNode Good(static_cast<TX3DNodeInterface*>(nullptr), false, "v");
    Good.Add(B);
    Good.Add(A);
    // Released only now that Good holds B; earlier, B would have had no holder left.
    B->KeepExistingEnd();
    // A is already a child, so only B is added and the count goes from 2 to 3.
    G->EventAddChildren->Send(&Good, TX3DTime{2, 0});
  }
  EXPECT_EQ(G->FdChildren->Count(), 3);
  Scene.Changes.clear();
  // Removes one occurrence: of A, A, B one A and B remain.
  G->RemoveChildren(A);
  EXPECT_EQ(G->FdChildren->Count(), 2);
  ASSERT_EQ(Scene.Changes.size(), 1u);
  EXPECT_EQ(Scene.Changes[0].second, chChildren);
  G->SetScene(nullptr);
  delete G;
}

TEST(X3DGrouping, TopLevelNodes) {
  RegisterTestNodeTypes();
  TWarnings W;
  auto* Root = new TX3DRootNode();
  auto* Meta = new TMetadataStringNode();
  // A metadata node goes into the root's metadata field and not among its children.
  Root->AddRootNode(Meta, true);
  EXPECT_EQ(Root->FdMetadata->Value(), Meta);
  EXPECT_EQ(Root->FdChildren->Count(), 0);
  Root->AddRootNode(new TTransformNode(), true);
  Root->AddRootNode(new TX3DUnknownNode("", "", "LayerSet"), true);
  Root->AddRootNode(new TX3DUnknownNode("", "", "GeoOrigin"), true);
  Root->AddRootNode(new TCubeNode_1(), true);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  // The check only warns; the node is added all the same. With false as the second argument the
  // check is skipped, so the warning count stays at 1.
  Root->AddRootNode(new TMaterialNode(), true);
  EXPECT_EQ(W.Last(), "VRML/X3D|Node \"Material\" is not allowed at the top level of the X3D file");
  Root->AddRootNode(new TMaterialNode(), false);
  EXPECT_EQ(W.Count(), 1u);
  // Transform, LayerSet, GeoOrigin, the cube and both Materials; the metadata node is not counted.
  EXPECT_EQ(Root->FdChildren->Count(), 6);
  delete Root;
}

TEST(X3DGrouping, ForceSaveAsX3DAndExports) {
  TWarnings W;
  TX3DRootNode Root;
  EXPECT_THROW(Root.ForceSaveAsX3D(2, 0, "Full"), EInternalError);
  Root.ForceSaveAsX3D(3, 2, "Interchange");
  EXPECT_TRUE(Root.HasForceVersion);
  EXPECT_EQ(Root.ForceVersion, (TX3DVersion{3, 2}));
  // A forced version that is already X3D wins: the later call changes neither the version nor the
  // profile.
  Root.ForceSaveAsX3D(4, 0, "Full");
  EXPECT_EQ(Root.ForceVersion, (TX3DVersion{3, 2}));
  EXPECT_EQ(Root.Profile, "Interchange");
  TX3DRootNode Old;
  Old.HasForceVersion = true;
  Old.ForceVersion = TX3DVersion{1, 0};
  // For a forced version of 1.0 the call warns and leaves the version as it was, where a request
  // for 2.0 throws.
  Old.ForceSaveAsX3D(3, 0, "Full");
  EXPECT_NE(W.Last().find("Converting VRML 1.0 or Inventor to X3D is not implemented."), std::string::npos);
  EXPECT_EQ(Old.ForceVersion, (TX3DVersion{1, 0}));

  auto* Named = new TGroupNode("G");
  Root.AddRootNode(Named, true);
  auto* Unnamed = new TGroupNode();
  EXPECT_EQ(ThrownMessage<Exception>([&] { Root.ExportNodeAs(Unnamed, "X"); }),
            "You cannot export nodes with empty names");
  // Unnamed was never added to Root, so nothing else frees it.
  delete Unnamed;
  Root.ExportNode(Named);
  Root.ExportNodeAs(Named, "Other");
  ASSERT_EQ(Root.ExportedNames()->Count(), 2);
  // An empty alias marks an export under the node's own name. The same node may be exported again
  // under another one.
  EXPECT_EQ(Root.ExportedNames()->Items(0)->ExportedAlias, "");
  EXPECT_EQ(Root.ExportedNames()->Items(1)->ExportedAlias, "Other");
  EXPECT_EQ(Root.ExportsCount(), 2);
  TX3DNode* Copy = Root.DeepCopy();
  auto* RC = static_cast<TX3DRootNode*>(Copy);
  ASSERT_EQ(RC->ExportedNames()->Count(), 2);
  EXPECT_EQ(RC->ExportedNames()->Items(0), RC->Exports(0));
  // The copied export has to point at the copied node; pointing at Named would tie the copy to the
  // original root.
  EXPECT_EQ(RC->ExportedNames()->Items(0)->ExportedNode(), RC->FdChildren->Items(0));
  EXPECT_EQ(RC->ForceVersion, (TX3DVersion{3, 2}));
  delete Copy;
}

TEST(X3DGrouping, FixNames) {
  auto* Root = new TX3DRootNode();
  auto* Box1 = new TBoxNode("Box");
  auto* Box2 = new TBoxNode("Box");
  auto* Box3 = new TBoxNode("Box");
  auto* Wall7 = new TGroupNode("Wall_7");
  auto* Wall7b = new TGroupNode("Wall_7");
  auto* Taken = new TGroupNode("TimeSensor");
  auto* Sensor = new TTimeSensorNode();
  auto* Target = new TTestEventsNode();
  // The list type is spelled out because the pointers have different classes, from which no common
  // element type can be deduced.
  for (TX3DNode* N : std::initializer_list<TX3DNode*>{Wall7, Wall7b, Taken, Sensor, Target})
    Root->FdChildren->Add(N);
  for (TX3DNode* B : {Box1, Box2, Box3}) {
    auto* S = new TShapeNode();
    S->FdGeometry->SetValue(B);
    Root->FdChildren->Add(S);
  }
  Root->FdChildren->Add(new TGroupNode("Box"));
  Root->FdChildren->Add(Box1);  // the same node again keeps its name
  auto* Route = new TX3DRoute();
  Route->SetSourceDirectly(Sensor->EventFraction_changed);
  Route->SetDestinationDirectly(Target->Fraction->EventIn());
  Target->AddRoute(Route);  // met after the group that took the name
  // Renames duplicates in the order they are met, and names unnamed nodes that a route needs. A
  // name that already ends in a number counts on from it, so the second Wall_7 becomes Wall_8,
  // while the second Box becomes Box_2.
  Root->FixNames();
  EXPECT_EQ(Box1->X3DName(), "Box");
  EXPECT_EQ(Box2->X3DName(), "Box_2");
  EXPECT_EQ(Box3->X3DName(), "Box_3");
  // The last but one child is the group added as "Box" after the three boxes, hence number 4.
  EXPECT_EQ(Root->FdChildren->Items(Root->FdChildren->Count() - 2)->X3DName(), "Box_4");
  EXPECT_EQ(Wall7->X3DName(), "Wall_7");
  EXPECT_EQ(Wall7b->X3DName(), "Wall_8");
  // An unnamed route end takes the name of its node type. "TimeSensor" is in use by a group, so
  // the sensor gets the next number; "TestEvents" is free.
  EXPECT_EQ(Sensor->X3DName(), "TimeSensor_2");
  EXPECT_EQ(Target->X3DName(), "TestEvents");
  delete Root;
}

}  // namespace
}  // namespace x3dtest
