// The per-element lookups of the readers: the reader's remembered node types (names whose hashes
// meet included), statement names told apart from node names, top-level nodes with and without
// DEF and containerField.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "X3DReaderTestUtils.h"
#include "base/LogTestUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DNodeNames.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesDistributedInteractiveSimulation.h"
#include "x3d/nodes/generated/X3DNodesGeospatial.h"
#include "x3d/nodes/generated/X3DNodesVolumeRendering.h"

using namespace tavrel;

namespace {

TX3DRootNode* ReadXmlText(const std::string& Text) {
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return ReadX3DXmlStream(S, "");
}

std::string XmlScene(const std::string& Body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<X3D profile=\"Full\" version=\"4.0\">\n<Scene>\n" + Body +
         "</Scene>\n</X3D>\n";
}

// The type names of the registry with names that are no type (near misses and unknown ones).
std::vector<std::string> TypeNames() {
  std::set<std::string> Names;
  const TNodesManager& M = NodeClassRegistry();
  for (int32_t I = 0; I < M.Count(); ++I) Names.insert(M.Registered(I)->X3DTypeName);
  std::vector<std::string> Result(Names.begin(), Names.end());
  for (const char* Other : {"", "X", "Transfor", "Transformx", "transform", "NoSuchNodeType", "GeoLocationX"})
    Result.push_back(Other);
  return Result;
}

}  // namespace

TEST(X3DReaderTypeCacheTest, EveryTypeInEveryOrderAsTheRegistry) {
  RegisterX3DNodes();
  const std::vector<std::string> Names = TypeNames();
  ASSERT_GT(Names.size(), 300u);  // far more types than the reader's slots
  for (const TX3DVersion Version : {TX3DVersion{1, 0}, TX3DVersion{2, 0}, TX3DVersion{3, 3}, TX3DVersion{4, 0}}) {
    TX3DReaderNames Reader(false, "", Version);
    // Forward, backward and interleaved from both ends, twice each: remembered, pushed out and
    // met again.
    std::vector<size_t> Order;
    for (int Pass = 0; Pass < 2; ++Pass) {
      for (size_t I = 0; I < Names.size(); ++I) Order.push_back(I);
      for (size_t I = Names.size(); I-- > 0;) Order.push_back(I);
      for (size_t I = 0; I < Names.size(); ++I) Order.push_back(I % 2 ? Names.size() - 1 - I / 2 : I / 2);
    }
    for (size_t I : Order)
      ASSERT_EQ(Reader.NodeClassByType(Names[I]), NodeClassRegistry().NodeClassByType(Names[I], Version))
          << Names[I] << " in " << Version.Major << "." << Version.Minor;
  }
}

TEST(X3DReaderTypeCacheTest, TypesOfOneSlotAlternate) {
  RegisterX3DNodes();
  // Types whose hashes fall into one of the reader's slots, met in turn.
  const std::vector<std::string> Names = TypeNames();
  std::map<size_t, std::vector<std::string>> BySlot;
  for (const std::string& N : Names) BySlot[internal::X3DShortNameHash(N) & 127].push_back(N);
  size_t Crowded = 0;
  TX3DReaderNames Reader(false, "", TX3DVersion{4, 0});
  for (const auto& [Slot, Same] : BySlot) {
    if (Same.size() < 2) continue;
    ++Crowded;
    for (int Round = 0; Round < 3; ++Round)
      for (const std::string& N : Same)
        ASSERT_EQ(Reader.NodeClassByType(N), NodeClassRegistry().NodeClassByType(N, {4, 0})) << N;
  }
  EXPECT_GT(Crowded, 10u);
}

TEST(X3DXmlReaderLookupTest, NodeTypesOfOneSlotAndNearStatementNames) {
  RegisterX3DNodes();
  tavrel::testing::TLogLines Log;
  // GeoLocation and ProjectionVolumeStyle meet in the reader's remembered types; the names that
  // begin like statements are nodes (or unknown nodes), never statements.
  std::string Body;
  for (int I = 0; I < 3; ++I)
    Body += "<GeoLocation geoCoords='1 2 3'/>\n<ProjectionVolumeStyle type='AVERAGE'/>\n<Proto/>\n<EXPORTS/>\n"
            "<ROUTES/>\n<IMPORTED/>\n<ExternProto/>\n<ProtoInstances/>\n<EspduTransform address='host'/>\n";
  std::unique_ptr<TX3DRootNode> Root(ReadXmlText(XmlScene(Body)));
  ASSERT_EQ(Root->FdChildren->Count(), 27);
  EXPECT_EQ(Root->RoutesCount(), 0);
  for (int I = 0; I < 3; ++I) {
    auto* G = dynamic_cast<TGeoLocationNode*>(Root->FdChildren->Items(I * 9));
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->FdGeoCoords->Value()[0], 1);
    EXPECT_EQ(G->FdGeoCoords->Value()[2], 3);
    auto* P = dynamic_cast<TProjectionVolumeStyleNode*>(Root->FdChildren->Items(I * 9 + 1));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->FdType->Value(), "AVERAGE");
    for (int J = 2; J < 8; ++J)
      EXPECT_NE(dynamic_cast<TX3DUnknownNode*>(Root->FdChildren->Items(I * 9 + J)), nullptr) << J;
    auto* E = dynamic_cast<TEspduTransformNode*>(Root->FdChildren->Items(I * 9 + 8));
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->FdAddress->Value(), "host");
  }
  for (const char* Unknown : {"\"Proto\"", "\"EXPORTS\"", "\"ROUTES\"", "\"IMPORTED\"", "\"ExternProto\"",
                              "\"ProtoInstances\""})
    EXPECT_EQ(Log.CountContaining(std::string("Unknown X3D node type ") + Unknown), 3) << Unknown;
}

TEST(X3DXmlReaderLookupTest, TopLevelNodesWithDefUseAndContainerField) {
  RegisterX3DNodes();
  tavrel::testing::TLogLines Log;
  // containerField at the top level does not matter: every node goes among the root nodes.
  std::unique_ptr<TX3DRootNode> Root(ReadXmlText(
      XmlScene("<Group DEF='A' containerField='nonsense'/>\n<Group USE='A'/>\n<Transform containerField='children' "
               "translation='1 2 3'/>\n<Group DEF='B'><Group USE='A' containerField='children'/></Group>\n"
               "<ROUTE fromNode='A' fromField='children_changed' toNode='B' toField='children'/>\n")));
  ASSERT_EQ(Root->FdChildren->Count(), 4);
  TX3DNode* A = Root->FdChildren->Items(0);
  EXPECT_EQ(A->X3DName(), "A");
  EXPECT_EQ(Root->FdChildren->Items(1), A);
  auto* T = dynamic_cast<TTransformNode*>(Root->FdChildren->Items(2));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->X3DName(), "");
  EXPECT_TRUE(TVector3::PerfectlyEquals(T->FdTranslation->Value(), TVector3(1, 2, 3)));
  auto* B = dynamic_cast<TGroupNode*>(Root->FdChildren->Items(3));
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->FdChildren->Count(), 1);
  EXPECT_EQ(B->FdChildren->Items(0), A);
  EXPECT_EQ(Root->RoutesCount(), 1);
  EXPECT_EQ(Log.CountContaining("nonsense"), 0);
  // An unresolved USE at the top level still ends the reading.
  EXPECT_THROW(ReadXmlText(XmlScene("<Group USE='Nowhere'/>\n")), EX3DXmlNotAllowedError);
}

TEST(X3DXmlReaderLookupTest, EveryTypeReadsTheSameOnAFreshThreadAndAgain) {
  RegisterX3DNodes();
  tavrel::testing::TLogLines Log;
  // Every registered type twice, the second one named; the types an element meets on this
  // thread are remembered between reads, a new thread starts without them.
  std::string Body;
  int32_t Elements = 0;
  for (const std::string& T : TypeNames()) {
    if (T.empty() || T == "ProtoInstance") continue;
    Body += "<" + T + "/>\n<" + T + " DEF='N" + std::to_string(Elements) + "'/>\n";
    Elements += 2;
  }
  const std::string Text = XmlScene(Body);
  auto Written = [&Text] {
    std::unique_ptr<TX3DRootNode> Root(ReadXmlText(Text));
    TMemoryStream S;
    WriteX3DXmlStream(Root.get(), S, nullptr);
    return std::to_string(Root->FdChildren->Count() + (Root->FdMetadata->Value() ? 1 : 0)) + "\n" +
           std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  };
  std::string Fresh;
  std::thread([&] { Fresh = Written(); }).join();
  const std::string First = Written(), Again = Written();
  EXPECT_EQ(First, Fresh);
  EXPECT_EQ(Again, Fresh);
  EXPECT_GT(Fresh.size(), static_cast<size_t>(Elements) * 4);
}

TEST(X3DXmlReaderLookupTest, AttributesInAnyOrderAsOnAFreshThread) {
  RegisterX3DNodes();
  tavrel::testing::TLogLines Log;
  // Attributes of two classes in changing sets and orders: more names than a type remembers,
  // an alternative name, a name too long to remember, an unknown one.
  const std::vector<std::pair<std::string, std::string>> Attributes = {
      {"translation", "1 2 3"}, {"rotation", "0 1 0 0.5"}, {"scale", "2 2 2"}, {"center", "1 0 0"},
      {"scaleOrientation", "1 0 0 0.25"}, {"bboxCenter", "0 1 0"}, {"bboxSize", "3 3 3"},
      {"visible", "false"}, {"render", "true"}, {"bboxDisplay", "true"}, {"noSuchField", "1"}};
  uint32_t Seed = 7;
  auto Next = [&Seed](uint32_t N) {
    Seed = Seed * 1664525u + 1013904223u;
    return (Seed >> 8) % N;
  };
  std::vector<std::string> Elements;
  for (int I = 0; I < 80; ++I) {
    std::vector<size_t> Order(Attributes.size());
    for (size_t J = 0; J < Order.size(); ++J) Order[J] = J;
    for (size_t J = Order.size(); J > 1; --J) std::swap(Order[J - 1], Order[Next(static_cast<uint32_t>(J))]);
    const char* Type = I % 3 == 2 ? "Group" : "Transform";
    std::string E = std::string("<") + Type;
    for (size_t J = 0, Count = 1 + Next(static_cast<uint32_t>(Order.size())); J < Count; ++J)
      E += " " + Attributes[Order[J]].first + "='" + Attributes[Order[J]].second + "'";
    Elements.push_back(E + "/>\n");
  }
  std::string Body;
  for (const std::string& E : Elements) Body += E;
  std::unique_ptr<TX3DRootNode> Root(ReadXmlText(XmlScene(Body)));
  ASSERT_EQ(Root->FdChildren->Count(), static_cast<int32_t>(Elements.size()));
  auto Written = [](TX3DNode* N) {
    TMemoryStream S;
    WriteX3DXmlStream(N, S, nullptr);
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  };
  // Each element alone, read on a thread of its own (so with nothing remembered).
  std::vector<std::string> Alone(Elements.size());
  for (size_t I = 0; I < Elements.size(); ++I)
    std::thread([&, I] {
      std::unique_ptr<TX3DRootNode> One(ReadXmlText(XmlScene(Elements[I])));
      Alone[I] = Written(One->FdChildren->Items(0));
    }).join();
  for (size_t I = 0; I < Elements.size(); ++I)
    EXPECT_EQ(Written(Root->FdChildren->Items(static_cast<int32_t>(I))), Alone[I]) << Elements[I];
}
