// The generated node types against their JSON, read at run time: every class of a group creates
// exactly its table's fields and events after its bases', with the access, change kind, flags,
// container field and defaults (parsed by each field's own classic reader) the JSON gives.
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "X3DNodesTestUtils.h"
#include "images/TavrelImages.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesGroups.h"

namespace x3dtest {
namespace {

using TJson = nlohmann::ordered_json;

const TJson& NodeTypesJson() {
  static const TJson Json = [] {
    std::ifstream F(std::string(TAVREL_SOURCE_DIR) + "/x3d/nodes/X3DNodeTypes.json");
    return TJson::parse(F);
  }();
  return Json;
}

const TJson* TypeByClass(const std::string& ClassName) {
  for (const TJson& T : NodeTypesJson()["types"])
    if (T["cls"] == ClassName) return &T;
  return nullptr;
}

// The base of a class of the JSON, through the hand-written classes that declare no fields; ""
// at the top.
std::string BaseOf(const std::string& ClassName) {
  std::string Base = (*TypeByClass(ClassName))["base"];
  while (!TypeByClass(Base)) {
    const TJson& Hand = NodeTypesJson()["handWrittenClasses"][Base];
    if (Hand.is_null()) return std::string();
    Base = Hand;
  }
  return Base;
}

// The rows of the class and its bases, bases first.
// Hand: a class on the way has hand-written behaviour (which may change values after creation).
void CollectRows(const std::string& ClassName, std::vector<const TJson*>& Rows, std::string& Container, bool& Hand) {
  const TJson* T = TypeByClass(ClassName);
  if (!T) return;
  CollectRows(BaseOf(ClassName), Rows, Container, Hand);
  Hand = Hand || (*T)["hand"].get<bool>();
  for (const TJson& R : (*T)["rows"]) Rows.push_back(&R);
  if (!(*T)["container"].is_null()) Container = (*T)["container"];
}

// The class and its bases of the JSON, the class first.
std::vector<std::string> ClassChain(std::string ClassName) {
  std::vector<std::string> Out;
  for (const TJson* T = TypeByClass(ClassName); T; T = TypeByClass(BaseOf((*T)["cls"]))) Out.push_back((*T)["cls"]);
  return Out;
}

void CheckGroup(const TX3DGeneratedNodeTypes& Types) {
  ASSERT_FALSE(Types.empty());
  for (const TX3DGeneratedNodeType& Type : Types) {
    SCOPED_TRACE(Type.Class->Name);
    const TJson* T = TypeByClass(Type.Class->Name);
    ASSERT_NE(T, nullptr);
    std::unique_ptr<TX3DNode> Node(Type.Create());
    EXPECT_EQ(Node->X3DType(), (*T)["type"].get<std::string>());
    EXPECT_EQ(Node->NodeClass(), Type.Class);
    std::vector<const TJson*> Rows;
    std::string Container;
    bool Hand = false;
    CollectRows(Type.Class->Name, Rows, Container, Hand);
    const TX3DVersion Version = (*T)["version"] == "vrml1" ? TX3DVersion{1, 0} : TX3DVersion{3, 2};
    // Fields whose value and default the constructor changes after creation.
    std::set<std::string> Modified;
    // Change kinds the constructor sets on inherited fields.
    std::map<std::string, int> Kinds;
    for (const std::string& ClassName : ClassChain(Type.Class->Name))
      for (const TJson& Note : (*TypeByClass(ClassName))["notes"]) {
        static const std::regex Sets(R"re(^The constructor sets the value and the default of inherited "(\w+)")re");
        static const std::regex Kind(R"re(^The node's constructor sets the change kind of inherited "(\w+)" to (\d+))re");
        std::smatch M;
        const std::string N = Note;
        if (std::regex_search(N, M, Sets)) Modified.insert(M[1]);
        if (std::regex_search(N, M, Kind) && !Kinds.count(M[1])) Kinds[M[1]] = std::stoi(M[2]);
      }
    EXPECT_EQ(Node->DefaultContainerField(), Container);
    int32_t FieldIndex = 0, EventIndex = 0;
    for (const TJson* RowPtr : Rows) {
      const TJson& R = *RowPtr;
      const std::string Name = R["name"], Access = R["access"], Type3D = R["type"], Notes = R["notes"];
      SCOPED_TRACE(Name);
      if (Access == "inputOnly" || Access == "outputOnly") {
        ASSERT_LT(EventIndex, Node->EventsCount());
        TX3DEvent* E = Node->Events(EventIndex++);
        EXPECT_EQ(E->X3DName(), Name);
        EXPECT_EQ(E->InEvent(), Access == "inputOnly");
        EXPECT_EQ(E->FieldClass()->X3DType(), Type3D);
        continue;
      }
      ASSERT_LT(FieldIndex, Node->FieldsCount());
      TX3DField* F = Node->Fields(FieldIndex++);
      EXPECT_EQ(F->X3DName(), Name);
      EXPECT_EQ(F->X3DType(), Type3D);
      EXPECT_EQ(F->Exposed(), Access == "inputOutput");
      EXPECT_EQ(static_cast<int>(F->ChangeKind()),
                Kinds.count(Name) ? Kinds[Name] : R["kind"].is_null() ? 0 : R["kind"].get<int>());
      // An initializeOnly field may have an inputOnly event "set_" + name beside it.
      bool SetEvent = Access == "inputOutput";
      for (const TJson* Other : Rows) SetEvent = SetEvent || (*Other)["name"] == "set_" + Name;
      EXPECT_EQ(Node->AnyEvent("set_" + Name, false) != nullptr, SetEvent);
      if (auto* FF = dynamic_cast<TSFFloat*>(F)) {
        EXPECT_EQ(FF->MustBeNonnegative(), Notes.find("*non-negative*") != std::string::npos);
        EXPECT_EQ(FF->Angle(), Notes.find("*angle*") != std::string::npos);
      }
      if (auto* MF = dynamic_cast<TMFFloat*>(F)) {
        EXPECT_EQ(MF->Angle(), Notes.find("*angle*") != std::string::npos);
      }
      if (auto* SN = dynamic_cast<TSFNode*>(F)) {
        EXPECT_EQ(SN->WeakLink(), Notes.find("*weak link*") != std::string::npos);
        EXPECT_EQ(static_cast<bool>(SN->OnBeforeValueChange), Notes.find("*reassociates*") != std::string::npos);
      }
      if (Type3D == "SFNode" || Type3D == "MFNode") continue;
      const std::string Default = R["default"];
      if (auto* Mask = dynamic_cast<TSFBitMask*>(F)) {
        // No default of its own: the flags the table sets.
        EXPECT_TRUE(Mask->AreAllFlags(Default == "all flags")) << Default;
        continue;
      }
      if (auto* Image = dynamic_cast<TSFImage*>(F)) {
        EXPECT_TRUE(Image->Value()->IsEmpty());
        continue;
      }
      // The table's default, read by the field itself, is the field's default (and, without
      // hand-written changes, its value after creation).
      // A list keeps a default of at most one item (a longer one never counts as default).
      auto* MF = dynamic_cast<TX3DMultField*>(F);
      const bool Keeps = !Modified.count(Name) && !(MF && MF->Count() > 1);
      const bool WasDefault = F->IsDefaultValue();
      if (!Hand && Keeps) {
        EXPECT_TRUE(WasDefault);
      }
      if (MF && MF->Count() > 1) {
        EXPECT_FALSE(WasDefault);
      }
      const std::string Before = ValueText(*F, encClassic, Version);
      std::string Text = Default == "the empty string" ? "\"\"" : Default;
      if (Type3D == "SFEnum") Text = Text.substr(1, Text.size() - 2);
      ParseClassic(*F, Text, Version);
      if ((WasDefault || !Hand) && !Modified.count(Name)) {
        EXPECT_EQ(ValueText(*F, encClassic, Version), Before);
      }
      if (Keeps) {
        EXPECT_TRUE(F->IsDefaultValue());
      }
    }
    EXPECT_EQ(FieldIndex, Node->FieldsCount());
    EXPECT_EQ(EventIndex, Node->EventsCount());
  }
}

TEST(X3DNodeTypes, AbstractGroupMatchesJson) { CheckGroup(X3DNodesAbstractTypes()); }

class X3DNodeTypesGroup : public ::testing::TestWithParam<TX3DGeneratedNodeGroup> {};

TEST_P(X3DNodeTypesGroup, MatchesJson) {
  const TX3DGeneratedNodeTypes& Types = GetParam().Types();
  CheckGroup(Types);
  // Every type of the group once, in the group's registration order.
  std::vector<std::string> Expected, Actual;
  for (const TJson& C : NodeTypesJson()["registrationOrder"][GetParam().Name]) {
    const std::string ClassName = C;
    if ((*TypeByClass(ClassName))["generate"].get<bool>()) Expected.push_back(ClassName);
  }
  for (const TX3DGeneratedNodeType& T : Types) {
    Actual.push_back(T.Class->Name);
    EXPECT_EQ((*TypeByClass(T.Class->Name))["group"], GetParam().Name);
    EXPECT_NE(T.Class->CreateNodeFn, nullptr);
    EXPECT_STRNE(T.Class->X3DTypeName, "");
  }
  EXPECT_EQ(Actual, Expected);
}

INSTANTIATE_TEST_SUITE_P(Groups, X3DNodeTypesGroup, ::testing::ValuesIn(X3DNodesGeneratedGroups()),
                         [](const ::testing::TestParamInfo<TX3DGeneratedNodeGroup>& Info) {
                           std::string Name;
                           for (const char* P = Info.param.Name; *P; ++P)
                             if (std::isalnum(static_cast<unsigned char>(*P))) Name += *P;
                           return Name;
                         });

TEST(X3DNodeTypes, EveryGeneratedTypeOfTheJsonIsInAGroup) {
  size_t Generated = 0;
  for (const TJson& T : NodeTypesJson()["types"])
    if (T["generate"].get<bool>()) ++Generated;
  size_t InGroups = X3DNodesAbstractTypes().size();
  for (const TX3DGeneratedNodeGroup& G : X3DNodesGeneratedGroups()) InGroups += G.Types().size();
  EXPECT_EQ(Generated, InGroups);
}

TEST(X3DNodeTypes, ShapeFinalChangeKinds) {
  TAbstractShapeNode Shape;
  EXPECT_EQ(Shape.FdAppearance->ChangeKind(), chRebuildAll);
  EXPECT_EQ(Shape.FdGeometry->ChangeKind(), chRebuildAll);
  EXPECT_EQ(Shape.FdBboxCenter->ChangeKind(), chShapeBoundingBox);
  EXPECT_EQ(Shape.FdBboxSize->ChangeKind(), chShapeBoundingBox);
}

TEST(X3DNodeTypes, PositionalLightsAreGlobalUnlessTheFileSaysOtherwise) {
  TAbstractPointLightNode Light;
  EXPECT_TRUE(Light.FdGlobal->Value());
  EXPECT_FALSE(Light.FdGlobal->DefaultValue());
  EXPECT_FALSE(Light.FdGlobal->IsDefaultValue());
  TAbstractDirectionalLightNode Directional;
  EXPECT_FALSE(Directional.FdGlobal->Value());
}

}  // namespace
}  // namespace x3dtest
