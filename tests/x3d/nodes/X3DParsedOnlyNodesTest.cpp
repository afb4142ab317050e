// The node types that are read and kept but not carried out: registration after every other
// type, the enumerations of their fields limited to names, the hand-written members (GeoViewpoint's
// separate position, GeoCoordinate's count, GeoElevationGrid's crease-angle setter, the URL
// marker), the root's top-level rules and the reader's names, routes and exports over them.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "X3DReaderTestUtils.h"
#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DImportExport.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodesUnsupported.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesDistributedInteractiveSimulation.h"
#include "x3d/nodes/generated/X3DNodesGeospatial.h"
#include "x3d/nodes/generated/X3DNodesLayering.h"
#include "x3d/nodes/generated/X3DNodesTextureProjection.h"

namespace x3dtest {
namespace {

using TJson = nlohmann::ordered_json;

// The function-local static parses the file on the first call and keeps it for the whole run, so
// references into it stay valid after the helpers return. If the file cannot be read, the parse
// throws and the calling test fails; as the static was not initialised, the next call tries again.
const TJson& Json() {
  static const TJson J = [] {
    std::ifstream F(std::string(TAVREL_SOURCE_DIR) + "/x3d/nodes/X3DNodeTypes.json");
    return TJson::parse(F);
  }();
  return J;
}

// These are keys of "registrationOrder" in the JSON file, and their order here is the order the
// registry is checked against. Moving an entry shifts the positions tested below. A key must exist
// in the file, since operator[] on a const JSON object does not create a missing one.
const char* const Groups[] = {"Distributed interactive simulation", "Geospatial", "Layering", "Layout",
                              "Rigid body physics", "Picking sensor", "Followers", "Particle systems",
                              "Texture projection", "Audio graph", "Volume rendering"};

// The X3D type names of the module in registration order.
std::vector<std::string> ParsedOnlyTypes() {
  // For every class listed in a group, the type row with the same "cls" supplies the X3D name. A
  // class without a row adds nothing to the result, which is why the tests compare the size with a
  // fixed number.
  std::vector<std::string> Out;
  for (const char* G : Groups)
    for (const TJson& C : Json()["registrationOrder"][G])
      for (const TJson& T : Json()["types"])
        if (T["cls"] == C) Out.push_back(T["type"]);
  return Out;
}

// Reads a text in the classic encoding with a V4.0 header put in front, and owns the resulting
// root. Pointers taken from it are borrowed and end with this object, so it has to outlive every
// use of them.
struct TRead {
  explicit TRead(const std::string& Text) : Root(ReadText("#X3D V4.0 utf8\nPROFILE Full\n" + Text)) {}
  ~TRead() { delete Root; }
  // The index counts the root's direct children from 0 in file order. Statements such as ROUTE and
  // EXPORT take no position here. Tests check the child count first where a rejected node could
  // make the index wrong.
  TX3DNode* Child(int32_t I) const { return Root->FdChildren->Items(I); }
  TX3DRootNode* Root;
};

TEST(X3DParsedOnlyNodes, RegisteredLastInComponentOrder) {
  RegisterX3DNodes();
  const std::vector<std::string> Types = ParsedOnlyTypes();
  // The fixed count and the spot checks by position catch a type dropped from, or added to, the
  // JSON file. Without them the loop below would agree with any list, even an empty one.
  ASSERT_EQ(Types.size(), 99u);
  EXPECT_EQ(Types.front(), "DISEntityManager");
  EXPECT_EQ(Types[7], "GeoElevationGrid");
  EXPECT_EQ(Types[64], "X3DTextureProjectorNode");
  EXPECT_EQ(Types.back(), "VolumeData");
  const TNodesManager& M = NodeClassRegistry();
  // The module's types follow every implemented one; test types may come after them.
  int32_t First = -1;
  // The start of the module is searched for by name, not counted back from the end, because tests
  // may register their own types after it and the tail of the registry is then not the module's.
  for (int32_t I = 0; I < M.Count(); ++I)
    if (std::string(M.Registered(I)->X3DTypeName) == "DISEntityManager") First = I;
  ASSERT_GE(First, 0);
  for (size_t I = 0; I < Types.size(); ++I) {
    // The types must lie next to each other: with First at 200, Types[7] is expected at 207. One
    // foreign type registered in between would shift all later comparisons.
    TX3DNodeClass C = M.Registered(First + static_cast<int32_t>(I));
    EXPECT_EQ(C->X3DTypeName, Types[I]);
    EXPECT_EQ(M.NodeClassByType(Types[I], {3, 3}), C);
    EXPECT_EQ(M.NodeClassByType(Types[I], {2, 0}), C);  // every type suits any version
  }
  // The other half of the order rule: no type of the module may also appear before First, where
  // the implemented types are.
  for (int32_t I = 0; I < First; ++I) EXPECT_EQ(std::count(Types.begin(), Types.end(), M.Registered(I)->X3DTypeName), 0);
  // Looking a name up gives the address of the class info itself, so comparing pointers is enough
  // to prove that the right C++ class was registered.
  EXPECT_EQ(M.NodeClassByType("X3DTextureProjectorNode", {4, 0}), &TAbstractTextureProjectorNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("GeoViewpoint", {4, 0}), &TGeoViewpointNode::StaticClassInfo());
}

// The module's abstract classes, with the X3D names that are never registered.
const std::vector<std::pair<TX3DNodeClass, const char*>>& AbstractClasses() {
  // Built once and returned by reference. The names are those each class info carries, which the
  // next test checks, although the reader does not know them as types.
  static const std::vector<std::pair<TX3DNodeClass, const char*>> List{
      {&TAbstractLayerNode::StaticClassInfo(), "X3DLayerNode"},
      {&TAbstractViewportNode::StaticClassInfo(), "X3DViewportNode"},
      {&TAbstractLayoutNode::StaticClassInfo(), "X3DLayoutNode"},
      {&TAbstractNBodyCollidableNode::StaticClassInfo(), "X3DNBodyCollidableNode"},
      {&TAbstractNBodyCollisionSpaceNode::StaticClassInfo(), "X3DNBodyCollisionSpaceNode"},
      {&TAbstractRigidJointNode::StaticClassInfo(), "X3DRigidJointNode"},
      {&TAbstractPickSensorNode::StaticClassInfo(), "X3DPickSensorNode"},
      {&TAbstractFollowerNode::StaticClassInfo(), "X3DFollowerNode"},
      {&TAbstractDamperNode::StaticClassInfo(), "X3DDamperNode"},
      {&TAbstractChaserNode::StaticClassInfo(), "X3DChaserNode"},
      {&TAbstractParticleEmitterNode::StaticClassInfo(), "X3DParticleEmitterNode"},
      {&TAbstractParticlePhysicsModelNode::StaticClassInfo(), "X3DParticlePhysicsModelNode"},
      {&TAbstractSoundChannelNode::StaticClassInfo(), "X3DSoundChannelNode"},
      {&TAbstractSoundDestinationNode::StaticClassInfo(), "X3DSoundDestinationNode"},
      {&TAbstractSoundProcessingNode::StaticClassInfo(), "X3DSoundProcessingNode"},
      {&TAbstractVolumeRenderStyleNode::StaticClassInfo(), "X3DVolumeRenderStyleNode"},
      {&TAbstractComposableVolumeRenderStyleNode::StaticClassInfo(), "X3DComposableVolumeRenderStyleNode"},
      {&TAbstractVolumeDataNode::StaticClassInfo(), "X3DVolumeDataNode"}};
  return List;
}

TEST(X3DParsedOnlyNodes, AbstractNamesReadAsUnknownNodesButTheTextureProjectorBase) {
  // 18 abstract classes and 99 registered types make 117, so a class moved from one list to the
  // other without its counterpart being changed is noticed here.
  ASSERT_EQ(AbstractClasses().size() + ParsedOnlyTypes().size(), 117u);
  for (const auto& [Class, Name] : AbstractClasses()) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(std::string(Class->X3DTypeName), Name);
    // A null creation function means that no instance can be made from the class info. The reader
    // therefore has to fall back to an unknown node, which stays among the root's children and is
    // reported once.
    EXPECT_EQ(Class->CreateNodeFn, nullptr);
    // The collector is created before the text is read, because the messages of interest are
    // raised during the reading in the constructor of TRead.
    TWarnings W;
    TRead R(std::string(Name) + " {}\n");
    ASSERT_EQ(R.Root->FdChildren->Count(), 1);
    EXPECT_NE(dynamic_cast<TX3DUnknownNode*>(R.Child(0)), nullptr);
    EXPECT_EQ(WarningsContaining(W, "Unknown node of type \"" + std::string(Name) + "\""), 1);
  }
  TWarnings W;
  // This base is the exception: it is registered, so its name gives a real node whose fields are
  // parsed. Reading nearDistance back shows that the braces' content went to the node's own field
  // and was not skipped.
  TRead R("X3DTextureProjectorNode { nearDistance 2 }\n");
  ASSERT_EQ(R.Root->FdChildren->Count(), 1);
  auto* P = dynamic_cast<TAbstractTextureProjectorNode*>(R.Child(0));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->FdNearDistance->Value(), 2.0f);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

// One enumerated field and what is expected of it. Names points to Count strings that are
// borrowed, not copied, and Default is an index into them, so it must lie between 0 and Count - 1.
struct TEnumCase {
  const char* Type;
  const char* Field;
  const std::string* Names;
  int32_t Count;
  int32_t Default;
};

TEST(X3DParsedOnlyNodes, EnumeratedFieldsAcceptExactlyTheirNames) {
  RegisterX3DNodes();
  const std::string FontStyles[] = {"PLAIN", "BOLD", "ITALIC", "BOLDITALIC"};
  // Where several nodes share an enumeration, some rows give the default as the named constant and
  // others as its plain index. A reordering of the enumeration thus shows up as a mismatch with
  // either the name table or the number.
  const TEnumCase Cases[] = {
      {"EspduTransform", "networkMode", DISNetworkModeNames, 3, int32_t(TDISNetworkMode::nmStandAlone)},
      {"ReceiverPdu", "networkMode", DISNetworkModeNames, 3, 0},
      {"SignalPdu", "networkMode", DISNetworkModeNames, 3, 0},
      {"TransmitterPdu", "networkMode", DISNetworkModeNames, 3, 0},
      {"LinePickSensor", "intersectionType", PickSensorIntersectionTypeNames, 2,
       int32_t(TPickSensorIntersectionType::piBounds)},
      {"VolumePickSensor", "sortOrder", PickSensorRangeNames, 4, int32_t(TPickSensorRange::prClosest)},
      {"ParticleSystem", "geometryType", ParticlesGeometryNames, 6, int32_t(TParticlesGeometry::pgQuad)},
      {"Gain", "channelCountMode", ChannelCountModeNames, 3, int32_t(TChannelCountMode::ccmMax)},
      {"ChannelMerger", "channelInterpretation", ChannelInterpretationNames, 2,
       int32_t(TChannelInterpretation::ciSpeakers)},
      {"AudioDestination", "channelCountMode", ChannelCountModeNames, 3, 0},
      {"BufferAudioSource", "channelInterpretation", ChannelInterpretationNames, 2, 0},
      {"StreamAudioSource", "channelCountMode", ChannelCountModeNames, 3, 0},
      {"SpatialSound", "distanceModel", DistanceModelNames, 3, int32_t(TDistanceModel::dmInverse)},
      {"PeriodicWave", "type", PeriodicWaveTypeNames, 5, int32_t(TPeriodicWaveType::pwtSquare)},
      {"BiquadFilter", "type", BiquadFilterTypeNames, 8, int32_t(TBiquadFilterType::bftLowpass)},
      {"WaveShaper", "oversample", OversampleNames, 3, int32_t(TOversample::osNone)},
      {"BlendedVolumeStyle", "weightFunction1", WeightFunctionNames, 6, int32_t(TWeightFunction::wfConstant)},
      {"BlendedVolumeStyle", "weightFunction2", WeightFunctionNames, 6, 0},
      {"ProjectionVolumeStyle", "type", ProjectionVolumeTypeNames, 3, int32_t(TProjectionVolumeType::ptMax)},
      {"ScreenFontStyle", "style", FontStyles, 4, 0},
  };
  // Each row is checked in three steps: the field's own table of names, the reading of each
  // accepted name, and the reading of a name that is not in the table.
  for (const TEnumCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Type) + "." + C.Field);
    TX3DNodeClass Class = NodeClassRegistry().NodeClassByType(C.Type, {4, 0});
    ASSERT_NE(Class, nullptr);
    // The creation function hands over a new node that the caller has to free, hence the
    // unique_ptr. The field F points into that node and is used only while Node lives.
    std::unique_ptr<TX3DNode> Node(Class->CreateNodeFn("", ""));
    // The dynamic_cast proves that the field is an enumerated string and not a plain one. The
    // static_casts on nodes read further down rely on this.
    auto* F = dynamic_cast<TSFStringEnum*>(Node->Field(C.Field));
    ASSERT_NE(F, nullptr);
    // This has to be an ASSERT: the next line indexes both tables up to C.Count, and a shorter
    // table on either side would be read past its end.
    ASSERT_EQ(F->EnumCount(), C.Count);
    for (int32_t I = 0; I < C.Count; ++I) EXPECT_EQ(F->EnumNames()[I], C.Names[I]);
    EXPECT_EQ(F->EnumValue(), C.Default);
    EXPECT_EQ(F->Value(), C.Names[C.Default]);
    // Every name is read into a fresh node and must give its own index, the default name included.
    // For networkMode the expected values are 2, 1 and 0. No message about the value or about its
    // letter case may appear.
    for (int32_t I = C.Count - 1; I >= 0; --I) {
      TWarnings W;
      TRead R(std::string(C.Type) + " { " + C.Field + " \"" + C.Names[I] + "\" }\n");
      ASSERT_EQ(R.Root->FdChildren->Count(), 1);
      EXPECT_EQ(static_cast<TSFStringEnum*>(R.Child(0)->Field(C.Field))->EnumValue(), I);
      EXPECT_EQ(WarningsContaining(W, "field value"), 0) << W.Last();
      EXPECT_EQ(WarningsContaining(W, "uppercase"), 0) << W.Last();
    }
    TWarnings W;
    // The last name with an underscore added is outside the table. For ScreenFontStyle.style the
    // text is "BOLDITALIC_", and the field must then hold its default index 0, with exactly one
    // warning that names the field.
    TRead R(std::string(C.Type) + " { " + C.Field + " \"" + C.Names[C.Count - 1] + "_\" }\n");
    EXPECT_EQ(static_cast<TSFStringEnum*>(R.Child(0)->Field(C.Field))->EnumValue(), C.Default);
    EXPECT_EQ(WarningsContaining(W, std::string("Unknown \"") + C.Field + "\" field value"), 1);
  }
}

TEST(X3DParsedOnlyNodes, GeoViewpointKeepsItsSinglePrecisionPositionApart) {
  TGeoViewpointNode Fresh;
  // Two fields hold a position in this node: FdPosition, which the file format sees, and the one
  // returned by PositionField(). Both start at 0 0 100000 but are independent afterwards.
  EXPECT_EQ(ValueText(*Fresh.FdPosition), "0 0 100000");
  ASSERT_NE(Fresh.PositionField(), nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Fresh.PositionField()->Value(), TVector3(0, 0, 100000)));
  // chNone on the separate field means that setting it is not announced as a change that needs any
  // work.
  EXPECT_EQ(Fresh.PositionField()->ChangeKind(), chNone);
  TRead R("GeoViewpoint { position 1 2 3 }\n");
  auto* V = dynamic_cast<TGeoViewpointNode*>(R.Child(0));
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(ValueText(*V->FdPosition), "1 2 3");
  // Reading "position 1 2 3" fills FdPosition alone. The single-precision field keeps its starting
  // value, so code that takes the position from PositionField() does not see what the file said.
  EXPECT_TRUE(TVector3::PerfectlyEquals(V->PositionField()->Value(), TVector3(0, 0, 100000)));
  EXPECT_EQ(V->Field("position"), V->FdPosition);
  int Positions = 0;
  for (int32_t I = 0; I < V->FieldsCount(); ++I) {
    // The separate field must not be in the node's field list. Code that walks the list would
    // otherwise meet two fields named "position".
    EXPECT_NE(V->Fields(I), V->PositionField());
    if (V->Fields(I)->X3DName() == "position") ++Positions;
  }
  EXPECT_EQ(Positions, 1);
  EXPECT_EQ(ValueText(*V->FdPosition), "1 2 3");
}

TEST(X3DParsedOnlyNodes, GeospatialMembers) {
  // The five nodes become children 0 to 4 in this order, and the lines below address them by those
  // numbers. Adding a node in the middle means renumbering them.
  TRead R("GeoCoordinate { point [1 2 3, 4 5 6] }\nGeoCoordinate {}\nGeoElevationGrid { height [1, 2, 3, 4] }\n"
          "GeoMetadata { url \"a.html\" }\nDISEntityTypeMapping {}\n");
  auto* C = dynamic_cast<TGeoCoordinateNode*>(R.Child(0));
  ASSERT_NE(C, nullptr);
  // The count is in points, not in numbers: the six numbers of the first node make two points, and
  // a node without the field gives 0.
  EXPECT_EQ(C->PointCount(), 2);
  EXPECT_EQ(static_cast<TGeoCoordinateNode*>(R.Child(1))->PointCount(), 0);
  auto* G = dynamic_cast<TGeoElevationGridNode*>(R.Child(2));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->FdCreaseAngle->Value(), 0.0);
  G->SetCreaseAngle(4);
  // SetCreaseAngle takes a value and stores it in FdCreaseAngle. The value read back must equal 4
  // exactly, without clamping to pi or conversion between units.
  EXPECT_EQ(G->FdCreaseAngle->Value(), 4.0);
  EXPECT_EQ(G->FdHeight->Count(), 4);
  EXPECT_EQ(G->FdHeight->ChangeKind(), chGeometry);
  // A new grid already has two heights. The count of 4 in the node read above, and not 6, shows
  // that reading replaces the default list instead of adding to it.
  EXPECT_EQ(TGeoElevationGridNode().FdHeight->Count(), 2);
  {
    TRead Grid("GeoElevationGrid { xDimension 3 zDimension 2 height [1, 2, 3, 4, 5, 6] solid FALSE }\n");
    auto* E = static_cast<TGeoElevationGridNode*>(Grid.Child(0));
    TX3DGraphTraverseState State;
    // The data describe a complete 3 by 2 grid with six heights, yet the box is empty and both
    // counts are 0. The node is kept as data and contributes no geometry, so callers must cope
    // with an empty box.
    EXPECT_TRUE(E->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
    EXPECT_EQ(E->VerticesCount(State, nullptr, nullptr), 0u);
    EXPECT_EQ(E->TrianglesCount(State, nullptr, nullptr), 0u);
    EXPECT_EQ(E->SolidField(), E->FdSolid);
  }
  // GeoMetadata (at the top level it is not metadata) and the DIS type mapping carry URLs.
  EXPECT_NE(R.Child(3)->Functionality<TUrlFunctionality>(), nullptr);
  // The node is asked for the capability and not cast to a type, so nodes with unrelated base
  // classes can offer the same URL handling. Null would mean that it is not offered.
  EXPECT_NE(R.Child(4)->Functionality<TUrlFunctionality>(), nullptr);
  EXPECT_EQ(R.Child(3)->Field("url")->ChangeKind(), chNone);
  EXPECT_EQ(TGeoOriginNode().DefaultContainerField(), "geoOrigin");
  // The temporary node lives until the end of the full expression, so its field may be asked for
  // its change kind here. A pointer kept for a later line would dangle.
  EXPECT_EQ(TEspduTransformNode().Field("address")->ChangeKind(), chRedrawNonGeometry);
}

TEST(X3DParsedOnlyNodes, TopLevelRules) {
  TWarnings W;
  TRead R("LayerSet {}\nGeoOrigin {}\nDISEntityManager {}\nBallJoint {}\n");
  // The joint is reported but not dropped: all four nodes stay children of the root, which keeps
  // the child numbers equal to the order in the text.
  ASSERT_EQ(R.Root->FdChildren->Count(), 4);
  EXPECT_NE(dynamic_cast<TLayerSetNode*>(R.Child(0)), nullptr);
  EXPECT_NE(dynamic_cast<TGeoOriginNode*>(R.Child(1)), nullptr);
  EXPECT_NE(dynamic_cast<TAbstractChildNode*>(R.Child(2)), nullptr);
  // A joint is no child node: only it is reported.
  EXPECT_EQ(WarningsContaining(W, "is not allowed at the top level"), 1);
  // The general phrase occurs once and so does the full message naming BallJoint, which together
  // show that the other three nodes raised no such warning.
  EXPECT_EQ(WarningsContaining(W, "Node \"BallJoint\" is not allowed at the top level of the X3D file"), 1);
}

TEST(X3DParsedOnlyNodes, NamesRoutesAndExportsReachThem) {
  TWarnings W;
  // Five nodes are defined, and the ROUTE and EXPORT lines add no children. The names O, A, B and
  // E must be known when they are used, so the statements using them come after the definitions.
  TRead R("DEF O GeoOrigin { geoCoords 1 2 3 }\nGeoLocation { geoOrigin USE O }\n"
          "DEF A ScalarChaser {}\nDEF B ScalarChaser {}\nROUTE A.value_changed TO B.set_value\n"
          "DEF E EspduTransform {}\nEXPORT E AS Entity\n");
  ASSERT_EQ(R.Root->FdChildren->Count(), 5);
  // USE must give the very node defined above, not an equal copy, so the pointers are compared.
  EXPECT_EQ(static_cast<TGeoLocationNode*>(R.Child(1))->FdGeoOrigin->Value(), R.Child(0));
  ASSERT_EQ(R.Root->RoutesCount(), 1);
  auto* Route = static_cast<TX3DRoute*>(R.Root->Routes(0));
  EXPECT_EQ(Route->SourceEvent(), R.Child(2)->AnyEvent("value_changed"));
  // The comparison before this line would also hold if both sides were null, for example when the
  // event did not exist. This check rules that out.
  EXPECT_NE(Route->SourceEvent(), nullptr);
  EXPECT_NE(Route->DestinationEvent(), nullptr);
  ASSERT_NE(R.Root->ExportedNames(), nullptr);
  ASSERT_EQ(R.Root->ExportedNames()->Count(), 1);
  EXPECT_EQ(R.Root->ExportedNames()->Items(0)->ExportedNode(), R.Child(4));
  EXPECT_EQ(W.Count(), 0u) << W.Last();
}

TEST(X3DParsedOnlyNodes, ImportedNodesOfTheModule) {
  // The test builds the import table by hand, so no second file has to be loaded. Inner plays the
  // part of a node exported by an inline named "Inl".
  RegisterTestNodeTypes();
  TWarnings W;
  TLogLines Log;
  auto* Inner = new TGeoOriginNode("Inner");
  const std::string Text = "#X3D V3.0 utf8\nPROFILE Full\nIMPORT Inl.Inner AS Imp\nGeoTransform { geoOrigin USE Imp }\n";
  // The stream reads straight from Text, and the buffered stream and the lexer are stacked on top
  // of it. They are declared in this order so that each is destroyed before what it reads from.
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  TBufferedReadStream B(&S, false);
  TX3DLexer Lexer(&B, false);
  // The lexer has to exist first, since the name tables are set up for the version it found in the
  // header.
  TX3DReaderNames Reader(false, "", Lexer.Version());
  auto* Exported = new TX3DNodeNames(false);
  Exported->Bind(Inner, true);
  // The exported names must be bound before the file is read. IMPORT resolves "Inl.Inner" through
  // this table, and the later "USE Imp" depends on that result.
  Reader.Importable()->Bind("Inl", Exported);
  TX3DRootNode* Root = ReadX3DClassicFile(Lexer, Reader, tokEnd, true);
  ASSERT_EQ(Root->FdChildren->Count(), 1);
  // The field must hold the node Inner itself: importing adds a second name for the node and makes
  // no copy.
  EXPECT_EQ(static_cast<TGeoTransformNode*>(Root->FdChildren->Items(0))->FdGeoOrigin->Value(), Inner);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  delete Root;
}

// One non-default value per field type, as classic text; empty where the type has none here.
std::string NonDefaultText(const TJson& Row) {
  // The result is pasted into a node's braces, so it needs the quotes and brackets of the classic
  // encoding. Lists get at least two items, which also tests the separators between them. Types
  // without a branch below give an empty string, and the caller then tries the next field.
  const std::string Type = Row["type"];
  const std::string Notes = Row["notes"];
  // A boolean has just one value that differs from its default, so the default in the row decides:
  // "TRUE" gives FALSE, and anything else gives TRUE.
  if (Type == "SFBool") return Row["default"] == "TRUE" ? "FALSE" : "TRUE";
  if (Type == "SFFloat" || Type == "SFDouble" || Type == "SFTime" || Type == "SFInt32") return "7";
  // Notes beginning with "one of" mark a string limited to certain names. "text" would be refused
  // there and the field would stay at its default, so such rows are passed over.
  if (Type == "SFString") return Notes.rfind("one of", 0) == 0 ? "" : "\"text\"";
  if (Type == "MFString") return "[\"a\", \"b\"]";
  if (Type == "SFVec3f" || Type == "SFVec3d" || Type == "SFColor") return "0.5 0.25 7";
  if (Type == "SFVec2f" || Type == "SFVec2d") return "0.5 7";
  if (Type == "MFFloat" || Type == "MFDouble" || Type == "MFInt32") return "[1, 2, 3]";
  if (Type == "MFVec3f" || Type == "MFVec3d") return "[1 2 3, 4 5 6]";
  return "";
}

// Written Node in one encoding.
std::string Written(TX3DNode* Node, bool Xml) {
  // The text is built from the stream's memory and its explicit size, so it needs no terminating
  // zero. The copy is made before the stream goes out of scope.
  TMemoryStream S;
  if (Xml)
    WriteX3DXmlStream(Node, S);
  else
    WriteX3DClassicStream(Node, S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// Reads text made by Written; Xml must match the encoding it was written in. The caller has to
// delete the root returned.
TX3DRootNode* ReadWritten(const std::string& Text, bool Xml) {
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return Xml ? ReadX3DXmlStream(S, "file:///test.x3d") : ReadX3DClassicStream(S, "file:///test.x3dv");
}

std::string EveryTypeText(std::vector<std::pair<std::string, std::string>>* ExpectedOut);

TEST(X3DParsedOnlyNodes, EveryTypeReadWriteReadInBothEncodings) {
  const std::string Text = EveryTypeText(nullptr);
  // One tree is the source for both encodings. The second pass therefore also depends on the first
  // writing having left the tree unchanged.
  TX3DRootNode* First = ReadText("#X3D V4.0 utf8\nPROFILE Full\n" + Text);
  for (bool Xml : {false, true}) {
    SCOPED_TRACE(Xml ? "XML" : "classic");
    TWarnings W;
    const std::string Once = Written(First, Xml);
    TX3DRootNode* Second = ReadWritten(Once, Xml);
    EXPECT_EQ(WarningsContaining(W, "Unknown"), 0) << W.Last();
    EXPECT_EQ(Second->FdChildren->Count(), First->FdChildren->Count());
    // The second writing is compared with the first one, not with the input text, because writing
    // may lay the text out differently. What must hold is that write, read and write again gives
    // the same text.
    EXPECT_EQ(Written(Second, Xml), Once);
    delete Second;
  }
  delete First;
  // GeoViewpoint writes its one "position".
  TRead R("GeoViewpoint { position 1 2 3 }\n");
  const std::string Out = Written(R.Root, false);
  size_t N = 0;
  // The search resumes one character after the previous hit, so all occurrences in the file are
  // counted. Two would mean that the separate position field was written as well.
  for (size_t P = Out.find("position"); P != std::string::npos; P = Out.find("position", P + 1)) ++N;
  EXPECT_EQ(N, 1u) << Out;
}

// Builds one line per type, each setting a single field to a value other than its default.
// ExpectedOut may be null; otherwise it receives the field name and value text at the same index
// as the type in ParsedOnlyTypes().
std::string EveryTypeText(std::vector<std::pair<std::string, std::string>>* ExpectedOut) {
  RegisterX3DNodes();
  const std::vector<std::string> Types = ParsedOnlyTypes();
  std::string Text;
  std::vector<std::pair<std::string, std::string>> Expected;  // field name and its value text
  for (const std::string& Type : Types) {
    std::unique_ptr<TX3DNode> Node(NodeClassRegistry().NodeClassByType(Type, {4, 0})->CreateNodeFn("", ""));
    // The first field of the type's own rows, or of its bases', that has a value of another kind here.
    std::string Name, Value;
    for (const TJson& T : Json()["types"]) {
      if (T["type"] != Type) continue;
      std::vector<const TJson*> Rows;
      for (const TJson& Row : T["rows"]) Rows.push_back(&Row);
      for (const TJson* Row : Rows) {
        // Only fields with these two access types can be given a value in a file. The events,
        // inputOnly and outputOnly, have none to write.
        if ((*Row)["access"] != "inputOutput" && (*Row)["access"] != "initializeOnly") continue;
        Value = NonDefaultText(*Row);
        if (!Value.empty()) {
          Name = (*Row)["name"];
          break;
        }
      }
    }
    // An empty Name means that no row gave a usable value. Value may hold the last failed attempt,
    // the empty string, so both are set here.
    if (Name.empty()) {
      Name = "metadata";  // types without such a field of their own get node-valued metadata
      Value = "MetadataString { value \"m\" }";
    }
    Text += Type + " { " + Name + " " + Value + " }\n";
    Expected.emplace_back(Name, Value);
  }
  if (ExpectedOut) *ExpectedOut = Expected;
  return Text;
}

TEST(X3DParsedOnlyNodes, EveryTypeWithANonDefaultFieldReads) {
  const std::vector<std::string> Types = ParsedOnlyTypes();
  std::vector<std::pair<std::string, std::string>> Expected;
  // Expected runs parallel to Types, and the nodes in the text have the same order. One index
  // therefore serves all three in the loop below.
  const std::string Text = EveryTypeText(&Expected);
  TWarnings W;
  TRead R(Text);
  EXPECT_EQ(WarningsContaining(W, "Unknown node"), 0);
  EXPECT_EQ(WarningsContaining(W, "Invalid"), 0) << W.Last();
  // Every node is a child of the root, in file order.
  int32_t Child = 0;
  for (size_t I = 0; I < Types.size(); ++I) {
    SCOPED_TRACE(Types[I]);
    // The check stops the test before Items is asked for a child that does not exist, as would
    // happen if a node had been refused.
    ASSERT_LT(Child, R.Root->FdChildren->Count());
    TX3DNode* N = R.Child(Child++);
    EXPECT_EQ(N->X3DType(), Types[I]);
    TX3DField* F = N->Field(Expected[I].first);
    ASSERT_NE(F, nullptr);
    // The field lookup alone would succeed even if the value had been skipped. A value that is no
    // longer the default proves that it was parsed and stored.
    EXPECT_FALSE(F->IsDefaultValue());
    // The metadata entry holds a node and not a simple value, so it is left out of the text
    // comparison.
    if (Expected[I].first != "metadata") {
      // The value survives being written and read again.
      TRead R2(Types[I] + " { " + Expected[I].first + " " + ValueText(*F, encClassic, {4, 0}) + " }\n");
      ASSERT_EQ(R2.Root->FdChildren->Count(), 1);
      EXPECT_EQ(ValueText(*R2.Child(0)->Field(Expected[I].first), encClassic, {4, 0}),
                ValueText(*F, encClassic, {4, 0}));
    }
  }
  // All children have been visited. A surplus child, such as a node split off by a parsing
  // mistake, would make the counts differ.
  EXPECT_EQ(Child, R.Root->FdChildren->Count());
}

// A prototype whose body holds read-only nodes with fields connected to its interface: read
// without warnings, written with the IS clauses, and the written text reads back to the same text.
TEST(X3DParsedOnlyNodes, PrototypeBodyWithIsConnectionsRoundTrips) {
  auto Classic = [](TX3DNode* N) {
    TMemoryStream S;
    WriteX3DClassicStream(N, S);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  };
  // The same collector covers both readings in this test, so the second check for zero also
  // repeats the first.
  TWarnings W;
  // The interface gives defaults for both fields, and the instance overrides them with 4 5 6 and
  // one point. The second connection sits three levels down, inside Shape, PointSet and
  // GeoCoordinate, so connections on nested nodes are covered too.
  TRead R("PROTO Placed [ inputOutput SFVec3d where 1 2 3 inputOutput MFVec3d pts [] ] {\n"
          "  GeoLocation { geoCoords IS where children Shape { geometry PointSet { coord GeoCoordinate { point IS pts } } } }\n"
          "}\n"
          "Placed { where 4 5 6 pts [ 7 8 9 ] }\n");
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  const std::string First = Classic(R.Root);
  // The writer must keep the connections. With plain values in their place, the text would still
  // read, but the prototype's fields would no longer follow its interface.
  EXPECT_NE(First.find("geoCoords IS where"), std::string::npos) << First;
  EXPECT_NE(First.find("point IS pts"), std::string::npos) << First;
  // First is the writer's complete output, so it goes to ReadText as it is; TRead would put a
  // second header in front of it.
  TX3DRootNode* Again = ReadText(First);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  EXPECT_EQ(Classic(Again), First);
  delete Again;
}

}  // namespace
}  // namespace x3dtest
