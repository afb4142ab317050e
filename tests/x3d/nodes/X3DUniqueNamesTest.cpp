// Names through a load, a save and a load again, in both encodings: prototype instances keep
// the name they share with their prototype node, a USE of an instance stays a USE, names used
// inside a prototype's body and outside it keep the file's own ones, renamed nodes take names no
// other node has, routes bind the same nodes after the round trip, and a saved file read again
// (loaded, or by the reader alone) gives the names of the graph that was saved.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DPrototypes.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"

namespace x3dtest {
namespace {

// Text (classic when it starts with "#", else XML) through LoadNodeFromStream, which makes the
// names unique; or only read, when Load is false.
TX3DRootNode* NamesRoundTripRead(const std::string& Text, bool Load) {
  RegisterTestNodeTypes();
  const bool Xml = Text.rfind('#', 0) != 0;
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  const std::string Url = Xml ? "file:///names.x3d" : "file:///names.x3dv";
  if (Load) return LoadNodeFromStream(S, Url, Xml ? "model/x3d+xml" : "model/x3d+vrml");
  return Xml ? ReadX3DXmlStream(S, Url) : ReadX3DClassicStream(S, Url);
}

std::string NamesRoundTripSave(TX3DNode* Root, bool Xml) { return Xml ? x3dtest::Xml(Root) : Classic(Root); }

// Every node below Root once, in the order of the enumeration of all children (prototype nodes
// and the rest of expanded bodies included).
std::vector<TX3DNode*> AllNodesBelow(TX3DNode* Root) {
  std::vector<TX3DNode*> Result;
  std::unordered_set<TX3DNode*> Seen{Root};
  struct TCollect {
    std::vector<TX3DNode*>* Out;
    std::unordered_set<TX3DNode*>* Seen;
    void* Child(TX3DNode*, TX3DNode* C) {
      if (!Seen->insert(C).second) return nullptr;
      Out->push_back(C);
      C->EnumerateChildren(TEnumerateChildrenFunction(this, &TCollect::Child), false);
      return nullptr;
    }
  } Collect{&Result, &Seen};
  Root->EnumerateChildren(TEnumerateChildrenFunction(&Collect, &TCollect::Child), false);
  return Result;
}

std::vector<std::string> AllNamesBelow(TX3DNode* Root) {
  std::vector<std::string> Names;
  for (TX3DNode* N : AllNodesBelow(Root)) Names.push_back(N->X3DName());
  return Names;
}

// No two nodes below Root have one name, except an expanded instance and its prototype node.
void ExpectUniqueNames(TX3DNode* Root) {
  std::map<std::string, TX3DNode*> Holder;
  for (TX3DNode* N : AllNodesBelow(Root)) {
    if (N->X3DName().empty()) continue;
    TX3DNode* Key = N->IsPrototypeInstance() && !IsPrototypeNode(N) ? N->PrototypeSourceNode() : N;
    auto [It, New] = Holder.emplace(N->X3DName(), Key);
    EXPECT_TRUE(New || It->second == Key) << N->X3DName();
  }
}

int Occurrences(const std::string& Text, const std::string& Part) {
  int N = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + Part.size())) ++N;
  return N;
}

// An instance used again by a Script field: written once with DEF and then with USE, under its
// own name, whether the names were made unique at load or not.
TEST(X3DUniqueNames, InstanceUsedAgainKeepsItsNameAndStaysUse) {
  const std::string Text =
      "#VRML V2.0 utf8\n"
      "PROTO Box2 [ field SFVec3f size 1 1 1 ] { Shape { geometry Box { size IS size } } }\n"
      "DEF B Box2 { size 2 2 2 }\n"
      "DEF S Script { field SFNode n USE B url \"javascript: function go(v) { }\" }\n";
  for (const bool Xml : {false, true})
    for (const bool Load : {true, false}) {
      SCOPED_TRACE(std::string(Xml ? "XML" : "classic") + (Load ? ", loaded" : ", read"));
      TWarnings W;
      std::unique_ptr<TX3DRootNode> First(NamesRoundTripRead(Text, Load));
      const std::string Save1 = NamesRoundTripSave(First.get(), Xml);
      std::unique_ptr<TX3DRootNode> Second(NamesRoundTripRead(Save1, Load));
      const std::string Save2 = NamesRoundTripSave(Second.get(), Xml);
      EXPECT_EQ(W.Count(), 0u) << W.Last();
      EXPECT_EQ(Save1, Save2);
      EXPECT_EQ(Occurrences(Save1, "DEF"), 2) << Save1;
      EXPECT_EQ(Occurrences(Save1, Xml ? "<ProtoInstance name=\"Box2\" DEF=\"B\"" : "DEF B Box2 {"), 1) << Save1;
      EXPECT_EQ(Occurrences(Save1, Xml ? "<ProtoInstance USE=\"B\"" : "n USE B\r\n"), 1) << Save1;
      EXPECT_EQ(Occurrences(Save1, "B_"), 0) << Save1;
      for (TX3DRootNode* R : {First.get(), Second.get()}) {
        ASSERT_EQ(R->FdChildren->Count(), 2);
        TX3DNode* Instance = R->FdChildren->Items(0);
        EXPECT_EQ(Instance->X3DName(), "B");
        ASSERT_NE(Instance->PrototypeSourceNode(), nullptr);
        EXPECT_EQ(Instance->PrototypeSourceNode()->X3DName(), "B");
        auto* N = dynamic_cast<TSFNode*>(R->FdChildren->Items(1)->Field("n"));
        ASSERT_NE(N, nullptr);
        EXPECT_EQ(N->Value(), Instance);
      }
    }
}

// Names used inside a prototype's body and again outside it: the file's own nodes keep their
// names (a clash among them renames the later one), the copies in expanded instances take names
// that no other node has, and a load of the saved file gives the same names, the same second
// save and routes between the same nodes.
TEST(X3DUniqueNames, NamesInsideAndOutsidePrototypesSurviveTheRoundTrip) {
  const std::string Text = FileText("proto_names.wrl");
  for (const bool Xml : {false, true}) {
    SCOPED_TRACE(Xml ? "XML" : "classic");
    std::unique_ptr<TX3DRootNode> First(NamesRoundTripRead(Text, true));
    TWarnings W;
    const std::string Save1 = NamesRoundTripSave(First.get(), Xml);
    std::unique_ptr<TX3DRootNode> Second(NamesRoundTripRead(Save1, true));
    const std::string Save2 = NamesRoundTripSave(Second.get(), Xml);
    EXPECT_EQ(W.Count(), 0u) << W.Last();
    EXPECT_EQ(Save1, Save2);
    EXPECT_EQ(AllNamesBelow(Second.get()), AllNamesBelow(First.get()));
    for (TX3DRootNode* R : {First.get(), Second.get()}) {
      SCOPED_TRACE(R == First.get() ? "first load" : "second load");
      ExpectUniqueNames(R);
      ASSERT_EQ(R->FdChildren->Count(), 6);
      std::vector<std::string> Top;
      for (int32_t I = 0; I < 6; ++I) Top.push_back(R->FdChildren->Items(I)->X3DName());
      EXPECT_EQ(Top, (std::vector<std::string>{"CLOCK", "Spin1", "ROT", "MOVE", "CLOCK_2", "ROT_3"}));
      TX3DNode* Clock = R->FdChildren->Items(0);
      TX3DNode* Spin1 = R->FdChildren->Items(1);
      auto* Rot = dynamic_cast<TTransformNode*>(R->FdChildren->Items(2));
      TX3DNode* Move = R->FdChildren->Items(3);
      ASSERT_NE(Rot, nullptr);
      ASSERT_EQ(Rot->FdChildren->Count(), 3);
      TX3DNode* Rot2 = Rot->FdChildren->Items(0);
      EXPECT_EQ(Rot2->X3DName(), "ROT_2");
      EXPECT_EQ(Rot->FdChildren->Items(1)->X3DName(), "TURN");
      EXPECT_EQ(Rot->FdChildren->Items(2), Spin1);
      // Each instance shares its name with its prototype node; the body's other nodes, met
      // after the whole file, are numbered past the names the file holds.
      for (TX3DNode* Instance : {Spin1, Rot2}) {
        ASSERT_NE(Instance->PrototypeSourceNode(), nullptr);
        EXPECT_EQ(Instance->PrototypeSourceNode()->X3DName(), Instance->X3DName());
      }
      auto* Helper = dynamic_cast<TX3DRootNode*>(Spin1->PrototypeHelperNode());
      ASSERT_NE(Helper, nullptr);
      ASSERT_EQ(Helper->FdChildren->Count(), 2);
      EXPECT_EQ(Helper->FdChildren->Items(0)->X3DName(), "CLOCK_3");
      EXPECT_EQ(Helper->FdChildren->Items(1)->X3DName(), "TURN_2");
      // The file's routes join the file's nodes; those to instances end at their prototype nodes.
      ASSERT_EQ(R->RoutesCount(), 4);
      const std::pair<TX3DNode*, TX3DNode*> Ends[] = {{Clock, Move},
                                                      {Move, Rot},
                                                      {Clock, Spin1->PrototypeSourceNode()},
                                                      {Clock, Rot2->PrototypeSourceNode()}};
      for (int32_t I = 0; I < 4; ++I) {
        auto* Route = static_cast<TX3DRoute*>(R->Routes(I));
        EXPECT_EQ(Route->SourceNode(), Ends[I].first) << I;
        EXPECT_EQ(Route->DestinationNode(), Ends[I].second) << I;
        EXPECT_NE(Route->DestinationEvent(), nullptr) << I;
      }
    }
  }
}

// Prototypes whose bodies DEF names that the file uses too, instanced more than once (also inside
// the body of another prototype), in both encodings: the names that a load gives (copies of the
// bodies renamed, instances named after the routes of their bodies) come again when the saved
// file is read, by a load or by the reader alone, and a second save equals the first.
TEST(X3DUniqueNames, SavedPrototypeScenesReadBackWithTheNamesTheyHad) {
  struct TCase {
    const char* File;
    const char* Prototype;  // of the first instance, which has no name in the file
    const char* Copy;       // a node of the second instance's body, renamed
  };
  const TCase Cases[] = {{"proto_bodies.wrl", "SpinGroup", "SpinGroupClock_2"},
                         {"proto_bodies.x3d", "Donut", "DonutClock_3"}};
  for (const TCase& C : Cases) {
    const std::string Text = FileText(C.File);
    for (const bool Xml : {false, true}) {
      SCOPED_TRACE(std::string(C.File) + (Xml ? " saved as XML" : " saved as classic"));
      TWarnings W;
      std::unique_ptr<TX3DRootNode> First(NamesRoundTripRead(Text, true));
      const std::string Save1 = NamesRoundTripSave(First.get(), Xml);
      ExpectUniqueNames(First.get());
      const std::vector<std::string> Names = AllNamesBelow(First.get());
      EXPECT_EQ(std::count(Names.begin(), Names.end(), C.Copy), 1);
      // The route of the body named the instance: the save writes that name on its prototype node.
      TX3DNode* Instance = First->FdChildren->Items(0);
      ASSERT_NE(Instance->PrototypeSourceNode(), nullptr);
      EXPECT_EQ(Instance->X3DName(), "Transform");
      EXPECT_EQ(Instance->PrototypeSourceNode()->X3DName(), "Transform");
      const std::string Written = Xml ? "<ProtoInstance name=\"" + std::string(C.Prototype) + "\" DEF=\"Transform\""
                                      : "DEF Transform " + std::string(C.Prototype) + " {";
      EXPECT_EQ(Occurrences(Save1, Written), 1) << Save1;
      for (const bool Load : {true, false}) {
        SCOPED_TRACE(Load ? "loaded again" : "read again");
        std::unique_ptr<TX3DRootNode> Second(NamesRoundTripRead(Save1, Load));
        EXPECT_EQ(AllNamesBelow(Second.get()), Names);
        EXPECT_EQ(NamesRoundTripSave(Second.get(), Xml), Save1);
      }
      EXPECT_EQ(W.Count(), 0u) << W.Last();
    }
  }
}

}  // namespace
}  // namespace x3dtest
