// The generated node types against their JSON, read at run time: every class of a group creates
// exactly its table's fields and events after its bases', with the access, change kind, flags,
// container field and defaults (parsed by each field's own classic reader) the JSON gives.
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>

#include "X3DNodesTestUtils.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"

namespace x3dtest {
namespace {

using TJson = nlohmann::ordered_json;

const TJson& NodeTypesJson() {
  static const TJson Json = [] {
    std::ifstream F(TAVREL_SOURCE_DIR "/x3d/nodes/X3DNodeTypes.json");
    return TJson::parse(F);
  }();
  return Json;
}

const TJson* TypeByClass(const std::string& ClassName) {
  for (const TJson& T : NodeTypesJson()["types"])
    if (T["cls"] == ClassName) return &T;
  return nullptr;
}

// The rows of the class and its bases, bases first.
// Hand: a class on the way has hand-written behaviour (which may change values after creation).
// Kinds: the change kinds that a hand-written constructor on the way gives inherited fields (its
// note "sets the change kind of inherited "name" to N").
void CollectRows(const std::string& ClassName, std::vector<const TJson*>& Rows, std::string& Container, bool& Hand,
                 std::map<std::string, int>& Kinds) {
  const TJson* T = TypeByClass(ClassName);
  if (!T) return;
  CollectRows((*T)["base"], Rows, Container, Hand, Kinds);
  Hand = Hand || (*T)["hand"].get<bool>();
  static const std::regex KindNote("sets the change kind of inherited \"(\\w+)\" to (\\d+)");
  if ((*T)["hand"].get<bool>())
    for (const TJson& Note : (*T)["notes"]) {
      const std::string Text = Note;
      std::smatch M;
      if (std::regex_search(Text, M, KindNote)) Kinds[M[1]] = std::stoi(M[2]);
    }
  for (const TJson& R : (*T)["rows"]) Rows.push_back(&R);
  if (!(*T)["container"].is_null()) Container = (*T)["container"];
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
    std::map<std::string, int> Kinds;
    CollectRows(Type.Class->Name, Rows, Container, Hand, Kinds);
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
      const int Kind = Kinds.count(Name) ? Kinds[Name] : R["kind"].is_null() ? 0 : R["kind"].get<int>();
      EXPECT_EQ(static_cast<int>(F->ChangeKind()), Kind);
      EXPECT_EQ(Node->AnyEvent("set_" + Name, false) != nullptr, Access == "inputOutput");
      if (auto* FF = dynamic_cast<TSFFloat*>(F)) {
        EXPECT_EQ(FF->MustBeNonnegative(), Notes.find("*non-negative*") != std::string::npos);
        EXPECT_EQ(FF->Angle(), Notes.find("*angle*") != std::string::npos);
      }
      if (auto* MF = dynamic_cast<TMFFloat*>(F)) EXPECT_EQ(MF->Angle(), Notes.find("*angle*") != std::string::npos);
      if (auto* SN = dynamic_cast<TSFNode*>(F)) {
        EXPECT_EQ(SN->WeakLink(), Notes.find("*weak link*") != std::string::npos);
        EXPECT_EQ(static_cast<bool>(SN->OnBeforeValueChange), Notes.find("*reassociates*") != std::string::npos);
      }
      if (Type3D == "SFNode" || Type3D == "MFNode") continue;
      // The table's default, read by the field itself, is the field's default (and, without
      // hand-written changes, its value after creation).
      const bool WasDefault = F->IsDefaultValue();
      if (!Hand) EXPECT_TRUE(WasDefault);
      const std::string Before = ValueText(*F);
      ParseClassic(*F, R["default"].get<std::string>());
      if (WasDefault) EXPECT_EQ(ValueText(*F), Before);
      EXPECT_TRUE(F->IsDefaultValue());
    }
    EXPECT_EQ(FieldIndex, Node->FieldsCount());
    EXPECT_EQ(EventIndex, Node->EventsCount());
  }
}

TEST(X3DNodeTypes, AbstractGroupMatchesJson) { CheckGroup(X3DNodesAbstractTypes()); }
TEST(X3DNodeTypes, GroupingGroupMatchesJson) { CheckGroup(X3DNodesGroupingTypes()); }

TEST(X3DNodeTypes, EveryGeneratedTypeOfTheJsonIsInAGroup) {
  size_t Generated = 0;
  for (const TJson& T : NodeTypesJson()["types"])
    if (T["generate"].get<bool>()) ++Generated;
  EXPECT_EQ(Generated, X3DNodesAbstractTypes().size() + X3DNodesGroupingTypes().size());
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
