// The concrete node types: their registration, versions, names, defaults that the tables spell
// out, alternative names and the engine extensions they report.
#include <set>

#include "X3DNodesTestUtils.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/generated/X3DNodesVrml10EngineAdditions.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesHAnim10Names.h"
#include "x3d/nodes/generated/X3DNodesEngineExtensions.h"
#include "x3d/nodes/generated/X3DNodesNetworking.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesPointingDeviceSensor.h"
#include "x3d/nodes/generated/X3DNodesNavigation.h"
#include "x3d/nodes/generated/X3DNodesHAnim.h"
#include "x3d/nodes/generated/X3DNodesNURBS.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"
#include "x3d/nodes/generated/X3DNodesGroups.h"

namespace x3dtest {
namespace {

// Compares through the vector type's PerfectlyEquals and not with a tolerance, so a default in the
// tests below has to match its table entry exactly.
template <class TVec>
bool Same(const TVec& A, const TVec& B) {
  return TVec::PerfectlyEquals(A, B);
}

// Copies the reported names into a std::vector so that a test can check the whole list, its order
// included, with one EXPECT_EQ. The list starts empty on each call, so entries of an earlier node
// cannot leak into the result.
std::vector<std::string> NonDefault(const TX3DNode& Node) {
  TTavrelStringList List;
  Node.AddNonDefaultFieldNames(List);
  std::vector<std::string> Out;
  for (int32_t I = 0; I < List.Count(); ++I) Out.push_back(List[I]);
  return Out;
}

TEST(X3DConcreteNodes, EveryTypeIsRegisteredOnceInGroupOrder) {
  RegisterX3DNodes();
  const TNodesManager& M = NodeClassRegistry();
  // The groups are flattened in table order, so a position in Expected is also the index the class
  // must have in the registry.
  std::vector<TX3DNodeClass> Expected;
  for (const TX3DGeneratedNodeGroup& G : X3DNodesGeneratedGroups())
    for (const TX3DGeneratedNodeType& T : G.Types()) Expected.push_back(T.Class);
  // The registry may hold more classes than the tables, but the generated ones must fill its first
  // places. This is an ASSERT because the loop below indexes the registry up to Expected.size().
  ASSERT_GE(M.Count(), static_cast<int32_t>(Expected.size()));
  std::set<TX3DNodeClass> Seen;
  for (size_t I = 0; I < Expected.size(); ++I) {
    EXPECT_EQ(M.Registered(static_cast<int32_t>(I)), Expected[I]) << I;
    // insert() returns false in its second member for a class already seen, so a class registered
    // twice fails here.
    EXPECT_TRUE(Seen.insert(M.Registered(static_cast<int32_t>(I))).second);
  }
  // The VRML 1.0 additions come first, then VRML 1.0, the older H-Anim names, the engine's own.
  EXPECT_EQ(M.Registered(0), &TIndexedTriangleMeshNode_1::StaticClassInfo());
  // These fixed indexes pin the group sizes: the additions take 0 and 1, VRML 1.0 takes 2 to 36
  // and the older H-Anim names 37 to 41. Adding or removing a type in one of these groups shifts
  // every number after it, and the numbers here must follow.
  EXPECT_EQ(M.Registered(2), &TAsciiTextNode_1::StaticClassInfo());
  EXPECT_EQ(M.Registered(37), &TDisplacerNode::StaticClassInfo());
  EXPECT_EQ(M.Registered(42), &TText3DNode::StaticClassInfo());
}

// Several classes may share one X3D type name, so a lookup needs the file version, given as
// {major, minor}, to pick one. Cone at 1.0 gives TConeNode_1, while at 2.0 and 3.3 it gives
// TConeNode.
TEST(X3DConcreteNodes, VersionChoosesBetweenNamesakes) {
  RegisterX3DNodes();
  const TNodesManager& M = NodeClassRegistry();
  EXPECT_EQ(M.NodeClassByType("Cone", {1, 0}), &TConeNode_1::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Cone", {2, 0}), &TConeNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Cone", {3, 3}), &TConeNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Group", {1, 0}), &TGroupNode_1::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Group", {4, 0}), &TGroupNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Transform", {1, 0}), &TTransformNode_1::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Transform", {2, 0}), &TTransformNode::StaticClassInfo());
  // A known name in an unsuitable version gives null and no nearest match: NurbsCurve is found at
  // 3.0 but not at 2.0.
  EXPECT_EQ(M.NodeClassByType("NurbsCurve", {2, 0}), nullptr);
  EXPECT_EQ(M.NodeClassByType("NurbsCurve", {3, 0}), &TNurbsCurveNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Joint", {2, 0}), &TJointNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByUrn("urn:web3d:x3d:node:Box", {3, 0}), &TBoxNode::StaticClassInfo());
  // Every VRML 1.0 class suits 1.0 only.
  for (const char* Name : {"VRML 1.0", "VRML 1.0 engine additions"})
    for (const TX3DGeneratedNodeGroup& G : X3DNodesGeneratedGroups()) {
      // The names must match the group names of the tables exactly, since a group that matches
      // neither is passed over.
      if (std::string(G.Name) != Name) continue;
      for (const TX3DGeneratedNodeType& T : G.Types()) {
        SCOPED_TRACE(T.Class->Name);
        // Create() hands over a new node that the caller owns. The version rule is asked of both
        // the node and its class info, because they are separate entry points that must agree.
        std::unique_ptr<TX3DNode> Node(T.Create());
        EXPECT_TRUE(Node->SuitsVersion({1, 0}));
        EXPECT_TRUE(T.Class->SuitsVersion({1, 0}));
        for (TX3DVersion V : {TX3DVersion{2, 0}, TX3DVersion{3, 0}, TX3DVersion{3, 3}, TX3DVersion{4, 0}}) {
          EXPECT_FALSE(Node->SuitsVersion(V));
          EXPECT_FALSE(T.Class->SuitsVersion(V));
        }
      }
    }
}

TEST(X3DConcreteNodes, DescriptiveNames) {
  // The description is the X3D type, then the C++ class after a colon when that class is not
  // simply T + type + Node, then the node's name in brackets if it has one. So TBoxNode named B
  // gives "Box(B)", while TConeNode_1 gives "Cone:TConeNode_1".
  EXPECT_EQ(TBoxNode().DescriptiveName(), "Box");
  EXPECT_EQ(TBoxNode("B").DescriptiveName(), "Box(B)");
  EXPECT_EQ(TConeNode_1().DescriptiveName(), "Cone:TConeNode_1");
  EXPECT_EQ(TJointNode().DescriptiveName(), "Joint");
  EXPECT_EQ(TJointNode().X3DType(), "Joint");
}

TEST(X3DConcreteNodes, DefaultsOfTheTables) {
  TBoxNode Box;
  EXPECT_TRUE(Same(Box.FdSize->Value(), TVector3(2, 2, 2)));
  EXPECT_TRUE(Box.FdSolid->Value());
  EXPECT_TRUE(Box.FdCcw->Value());
  EXPECT_EQ(Box.FdTexCoord->Value(), nullptr);

  TUnlitMaterialNode Unlit;
  EXPECT_TRUE(Same(Unlit.FdEmissiveColor->Value(), TVector3(1, 1, 1)));
  // Material starts with a black emissiveColor and this node with a white one. White has to be the
  // field's default as well as its value, or an untouched node would count as changed.
  EXPECT_TRUE(Unlit.FdEmissiveColor->IsDefaultValue());
  EXPECT_TRUE(Same(TMaterialNode().FdEmissiveColor->Value(), TVector3(0, 0, 0)));

  TSpotLightNode Spot;
  // EXPECT_EQ on floats has no tolerance, so these literals must round to the very float that the
  // table gives.
  EXPECT_EQ(Spot.FdBeamWidth->Value(), 0.5890486f);
  EXPECT_EQ(Spot.FdCutOffAngle->Value(), 0.785398163f);
  TCylinderSensorNode Cyl;
  EXPECT_EQ(Cyl.FdDiskAngle->Value(), 0.2617994f);

  TConeNode_1 Cone1;
  // The parts field is a set of flags, here two with both on, whereas the font style below starts
  // with none on.
  EXPECT_TRUE(Cone1.FdParts->AreAllFlags(true));
  EXPECT_EQ(Cone1.FdParts->FlagNames().Count(), 2);
  TFontStyleNode_1 Font1;
  EXPECT_TRUE(Font1.FdStyle->AreAllFlags(false));
  // The VRML 1.0 enumeration fields hold an index, which EnumName turns into text. The newer
  // enumeration fields further down, such as blendingSort, hold the text itself.
  EXPECT_EQ(Font1.FdFamily->EnumName(Font1.FdFamily->Value()), "SERIF");
  TAsciiTextNode_1 Ascii;
  EXPECT_EQ(Ascii.FdJustification->EnumCount(), 3);
  EXPECT_EQ(Ascii.FdJustification->EnumName(Ascii.FdJustification->Value()), "LEFT");
  TPointLightNode_1 Point1;
  EXPECT_TRUE(Same(Point1.FdLocation->Value(), TVector3(0, 0, 1)));
  EXPECT_TRUE(Point1.FdLocation->IsDefaultValue());
  TWWWInlineNode_1 Inline1;
  // VRML 2.0 and X3D use -1 -1 -1 as the default bboxSize, but the 1.0 node starts with zeros.
  EXPECT_TRUE(Same(Inline1.FdBboxSize->Value(), TVector3(0, 0, 0)));
  EXPECT_TRUE(Inline1.FdBboxSize->IsDefaultValue());
  // The member is called FdUrl, but in major version 1 the field goes by "name".
  EXPECT_EQ(Inline1.FdUrl->NameForVersion(1), "name");

  TEffectNode Effect;
  EXPECT_EQ(Effect.FdLanguage->EnumValue(), 0);
  EXPECT_EQ(Effect.FdLanguage->Value(), "");
  TNavigationInfoNode Nav;
  EXPECT_EQ(Nav.FdBlendingSort->EnumCount(), 8);
  EXPECT_EQ(Nav.FdBlendingSort->Value(), "AUTO");
  TMatrixTransformNode Matrix;
  EXPECT_TRUE(Same(Matrix.FdMatrix->Value().Row(3), TVector4(0, 0, 0, 1)));
  EXPECT_EQ(Matrix.FdMatrix->ChangeKind(), chTransform);
  TPixelTextureNode Pixel;
  // The field starts with an image object that is empty, not with a null pointer, so it can be
  // dereferenced at once.
  EXPECT_TRUE(Pixel.FdImage->Value()->IsEmpty());
}

TEST(X3DConcreteNodes, AlternativeNamesAndFlags) {
  TShapeNode Shape;
  // "render" is accepted when looking a field up, both by IsName and by Field, yet versions 1 to 4
  // all name the field "visible".
  EXPECT_TRUE(Shape.FdVisible->IsName("render"));
  for (int32_t Major : {1, 2, 3, 4}) EXPECT_EQ(Shape.FdVisible->NameForVersion(Major), "visible");
  EXPECT_EQ(Shape.Field("render"), Shape.FdVisible);
  TSwitchNode Switch;
  EXPECT_TRUE(Switch.FdChildren->IsName("choice"));
  // Here the name depends on the major version: the same field is "choice" in 2 and "children" in
  // 3.
  EXPECT_EQ(Switch.FdChildren->NameForVersion(2), "choice");
  EXPECT_EQ(Switch.FdChildren->NameForVersion(3), "children");
  TLODNode Lod;
  EXPECT_EQ(Lod.FdChildren->NameForVersion(2), "level");
  TLoadSensorNode Load;
  EXPECT_EQ(Load.FdWatchList->NameForVersion(4), "children");
  THAnimHumanoidNode Humanoid;
  EXPECT_TRUE(Humanoid.FdSkeleton->IsName("humanoidBody"));
  for (int32_t Major : {1, 2, 3, 4}) EXPECT_EQ(Humanoid.FdSkeleton->NameForVersion(Major), "skeleton");
  TIndexedFaceSetNode Faces;
  EXPECT_TRUE(Faces.FdCoordIndex->LineBreakAfterNegative());
  TIndexedFaceSetNode_1 Faces1;
  EXPECT_TRUE(Faces1.FdCoordIndex->LineBreakAfterNegative());
  // The line break flag belongs to the single field, not to the node: coordIndex has it and
  // materialIndex of the same node does not.
  EXPECT_FALSE(Faces1.FdMaterialIndex->LineBreakAfterNegative());
  // The temporary node lives until the end of the full expression, so the pointer to its field
  // stays valid through the comparison.
  EXPECT_EQ(TPlaneSensorNode().FdEnabled->ChangeKind(), chDragSensorEnabled);
  EXPECT_EQ(TTouchSensorNode().FdEnabled->ChangeKind(), chNone);
  // The url-loading nodes carry the marker LoadSensor watches.
  EXPECT_NE(TImageTextureNode().Functionality<TUrlFunctionality>(), nullptr);
  // PixelTexture carries its image in a field and has no url to load, so it must not report the
  // url functionality.
  EXPECT_EQ(TPixelTextureNode().Functionality<TUrlFunctionality>(), nullptr);
}

TEST(X3DConcreteNodes, NonDefaultFieldNames) {
  TBoxNode Box;
  EXPECT_TRUE(NonDefault(Box).empty());
  Box.FdCcw->SetValue(false);
  EXPECT_EQ(NonDefault(Box), std::vector<std::string>{"Box.ccw"});
  // Some node types are reported by their type name alone, even when untouched, because using the
  // node is itself the extension.
  EXPECT_EQ(NonDefault(TBlendModeNode()), std::vector<std::string>{"BlendMode"});
  EXPECT_EQ(NonDefault(TValueTriggerNode()), std::vector<std::string>{"ValueTrigger"});

  TAppearanceNode App;
  EXPECT_TRUE(NonDefault(App).empty());
  App.FdAlphaChannel->SetValue("TEST");
  App.FdShadowCaster->SetValue(false);
  // The order is fixed by the node and not by the calls: alphaChannel was set first but is listed
  // second.
  EXPECT_EQ(NonDefault(App), (std::vector<std::string>{"Appearance.shadowCaster", "Appearance.alphaChannel"}));
  TVemriAppearanceNode Vemri;
  Vemri.FdNormalMap->SetValue(new TImageTextureNode());
  // Both kinds of entry can appear together, and then the changed fields come before the entry for
  // the node itself.
  EXPECT_EQ(NonDefault(Vemri), (std::vector<std::string>{"VemriAppearance.normalMap", "VemriAppearance"}));

  TText3DNode Text3D;
  EXPECT_EQ(NonDefault(Text3D), std::vector<std::string>{"Text3D"});
  TConeNode Cone;
  Cone.FdSlices->SetValue(16);
  EXPECT_EQ(NonDefault(Cone), std::vector<std::string>{"Cone.slices"});
  TImageTextureNode Image;
  Image.FdFlipVertically->SetValue(true);
  EXPECT_EQ(NonDefault(Image), std::vector<std::string>{"ImageTexture.flipVertically"});
  TMaterialNode Material;
  Material.FdMirror->SetValue(0.5f);
  EXPECT_EQ(NonDefault(Material), std::vector<std::string>{"Material.mirror"});

  TViewpointNode View;
  EXPECT_TRUE(NonDefault(View).empty());
  // An event has no value to compare, so it is reported while its route count is above zero.
  // Setting the count directly avoids building a real route, and setting it back to 0 below
  // removes the entry.
  View.EventCameraMatrix->SetRoutesCount(1);
  View.FdGravityTransform->SetValue(false);
  EXPECT_EQ(NonDefault(View), (std::vector<std::string>{"Viewpoint.cameraMatrix", "Viewpoint.gravityTransform"}));
  View.EventCameraMatrix->SetRoutesCount(0);
  View.FdFieldOfViewForceVertical->SetValue(true);
  EXPECT_EQ(NonDefault(View), (std::vector<std::string>{"Viewpoint.gravityTransform", "Viewpoint.fieldOfViewForceVertical"}));
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

TEST(X3DConcreteNodes, TypedAccessors) {
  TShapeNode Shape;
  // The box is not deleted here: once set in the geometry field it is freed together with the
  // shape, its last holder.
  auto* Box = new TBoxNode();
  Shape.SetGeometry(Box);
  EXPECT_EQ(Shape.GetGeometry(), Box);
  EXPECT_EQ(Shape.GetAppearance(), nullptr);
  // A node of a class the field does not allow may be kept, but the getter, typed by its
  // class, does not return it.
  Shape.FdAppearance->SetValue(new TMaterialNode());
  EXPECT_NE(Shape.FdAppearance->Value(), nullptr);
  EXPECT_EQ(Shape.GetAppearance(), nullptr);

  TAppearanceNode App;
  EXPECT_EQ(App.GetAlphaMode(), 0);
  // The accessor works with an index while the field stores text, so index 2 must come out as the
  // third entry of EnumNames.
  App.SetAlphaMode(2);
  EXPECT_EQ(App.FdAlphaMode->Value(), App.FdAlphaMode->EnumNames()[2]);
  EXPECT_FLOAT_EQ(App.GetAlphaCutoff(), 0.5f);

  TCoordinateNode A, B;
  A.SetPoint({TVector3(1, 2, 3), TVector3(4, 5, 6)});
  TVector3List L;
  L.Add(TVector3(1, 2, 3));
  L.Add(TVector3(4, 5, 6));
  B.SetPointFromList(L);
  // Setting points from a braced list and from a TVector3List must leave equal fields.
  EXPECT_TRUE(A.FdPoint->EqualsField(*B.FdPoint));
  EXPECT_EQ(B.FdPoint->Count(), 2);

  TViewpointNode View;
  View.SetFieldOfView(1.0f);
  EXPECT_FLOAT_EQ(View.GetFieldOfView(), 1.0f);
}

}  // namespace
}  // namespace x3dtest

namespace x3dtest {
namespace {

// A hand-written class over a generated one (as the "hand" flag makes them).
using TTestConeNodeGen = TConeNode_1;
// Inheriting the constructors lets the class be created with a name and a base URL like a
// generated one, without repeating them.
class TTestConeNode : public TTestConeNodeGen {
  TAVREL_X3D_NODE(TTestConeNode, TTestConeNodeGen)
 public:
  using TTestConeNodeGen::TTestConeNodeGen;
};
TAVREL_X3D_HAND_NODE_DEFINE(TTestConeNode, "Cone")

TEST(X3DConcreteNodes, HandWrittenClassKeepsTheVersionRule) {
  const TX3DNodeClassInfo& Info = TTestConeNode::StaticClassInfo();
  EXPECT_STREQ(Info.X3DTypeName, "Cone");
  // The class states no version rule of its own, so the 1.0-only rule must carry over from
  // TConeNode_1. If it were lost, this class would also suit files of version 2.0.
  EXPECT_TRUE(Info.SuitsVersion({1, 0}));
  EXPECT_FALSE(Info.SuitsVersion({2, 0}));
  std::unique_ptr<TX3DNode> Node(Info.CreateNodeFn("N", ""));
  // The class name is shown because it is not TConeNode, and the node name passed to the factory
  // follows in brackets.
  EXPECT_EQ(Node->DescriptiveName(), "Cone:TTestConeNode(N)");
  EXPECT_NE(dynamic_cast<TConeNode_1*>(Node.get()), nullptr);
}

}  // namespace
}  // namespace x3dtest
