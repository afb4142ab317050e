// The DEF name table against a plain list in binding order: random binds (with right, stale
// and wrong record hints), rebinds of other nodes, lookups of bound and unbound names, and nodes
// freed while bound, over names of every length around the ones a slot holds itself.
#include <random>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/X3DNodeNames.h"

namespace x3dtest {
namespace {

struct TModelRecord {
  TX3DNode* Node;
  std::string Name;
  bool Finished;
};

// The behaviour the table keeps: the first record of a name is the one found and rebound.
class TModel {
 public:
  std::vector<TModelRecord> Records;
  int32_t IndexOfName(std::string_view Name) const {
    for (size_t I = 0; I < Records.size(); ++I)
      if (Records[I].Name == Name) return static_cast<int32_t>(I);
    return -1;
  }
  // Answers the index; Warned when another node had the name.
  int32_t Bind(TX3DNode* Node, bool Finished, const std::string& Name, bool& Warned) {
    Warned = false;
    if (Name.empty()) return -1;
    const int32_t I = IndexOfName(Name);
    if (I < 0) {
      Records.push_back({Node, Name, Finished});
      return static_cast<int32_t>(Records.size()) - 1;
    }
    TModelRecord& R = Records[static_cast<size_t>(I)];
    Warned = R.Node != Node;
    R.Node = Node;
    R.Finished = Finished;
    return I;
  }
  void Forget(const TX3DNode* Node) {
    std::erase_if(Records, [Node](const TModelRecord& R) { return R.Node == Node; });
  }
  bool IsBound(const TX3DNode* Node) const {
    for (const TModelRecord& R : Records)
      if (R.Node == Node) return true;
    return false;
  }
  bool BoundUnfinished(const TX3DNode* Node) const {
    for (const TModelRecord& R : Records)
      if (R.Node == Node && !R.Finished) return true;
    return false;
  }
};

// Names of 0 to 40 bytes, some with a zero byte or sharing long beginnings and ends.
std::vector<std::string> MakeNames(std::mt19937& Random, size_t Count) {
  std::vector<std::string> Names;
  const std::string Long = "AVeryLongCommonBeginningOfNames_";
  for (size_t I = 0; I < Count; ++I) {
    std::string N;
    switch (Random() % 6) {
      case 0: N = "N" + std::to_string(I); break;
      case 1: N = Long + std::to_string(I); break;
      case 2: N = std::to_string(I) + Long; break;
      case 3: {
        N = "x" + std::to_string(I);
        N.insert(N.begin() + 1, '\0');
        break;
      }
      default: {
        const size_t Length = 12 + Random() % 5;  // around the longest name a slot holds
        N = std::to_string(I) + "_";
        while (N.size() < Length) N.push_back(static_cast<char>('a' + Random() % 26));
        break;
      }
    }
    Names.push_back(N);
  }
  Names.push_back("");
  return Names;
}

void ExpectSame(const TX3DNodeNames& Names, const TModel& Model, const std::vector<std::string>& AllNames,
                const std::vector<TX3DNode*>& Nodes) {
  ASSERT_EQ(Names.Count(), static_cast<int32_t>(Model.Records.size()));
  for (size_t I = 0; I < Model.Records.size(); ++I) {
    ASSERT_EQ(Names.Records(static_cast<int32_t>(I)).Node, Model.Records[I].Node) << I;
    ASSERT_EQ(Names.Records(static_cast<int32_t>(I)).Name, Model.Records[I].Name) << I;
    ASSERT_EQ(Names.Records(static_cast<int32_t>(I)).Finished, Model.Records[I].Finished) << I;
  }
  for (const std::string& N : AllNames) {
    const int32_t I = Model.IndexOfName(N);
    ASSERT_EQ(Names.IndexOfName(N), I) << N;
    bool Finished = true;
    ASSERT_EQ(Names.Bound(N, Finished), I < 0 ? nullptr : Model.Records[static_cast<size_t>(I)].Node) << N;
    ASSERT_EQ(Finished, I >= 0 && Model.Records[static_cast<size_t>(I)].Finished) << N;
  }
  for (TX3DNode* Node : Nodes)
    if (Node) {
      ASSERT_EQ(Names.IsBound(Node), Model.IsBound(Node));
      ASSERT_EQ(Names.BoundUnfinished(Node), Model.BoundUnfinished(Node));
    }
}

TEST(X3DNodeNamesTable, AgreesWithAListInBindingOrder) {
  for (uint32_t Seed = 1; Seed <= 3; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Random(Seed);
    TWarnings W;
    const std::vector<std::string> AllNames = MakeNames(Random, 3000);
    std::vector<TX3DNode*> Nodes;
    for (int I = 0; I < 400; ++I) Nodes.push_back(new TGroupNode("", ""));
    {
      TX3DNodeNames Names(true);
      TModel Model;
      size_t Warnings = 0;
      // Mostly new names early (the table grows), more rebinds later.
      for (int Step = 0; Step < 12000; ++Step) {
        const size_t Pick = Random() % std::min<size_t>(AllNames.size(), 200 + static_cast<size_t>(Step) / 4);
        const std::string& Name = Pick + 1 == AllNames.size() || Random() % 50 == 0 ? AllNames.back() : AllNames[Pick];
        size_t NodeIndex = Random() % Nodes.size();
        while (!Nodes[NodeIndex]) NodeIndex = (NodeIndex + 1) % Nodes.size();
        TX3DNode* Node = Nodes[NodeIndex];
        const bool Finished = Random() % 2 == 0;
        const int32_t Right = Model.IndexOfName(Name);
        int32_t Hint = -1;
        switch (Random() % 4) {
          case 0: Hint = Right; break;
          case 1: Hint = static_cast<int32_t>(Random() % (Model.Records.size() + 3)); break;  // stale or wrong
          default: break;
        }
        bool Warned;
        const int32_t Expected = Model.Bind(Node, Finished, Name, Warned);
        if (Warned) ++Warnings;
        if (Random() % 2) {
          ASSERT_EQ(Names.Bind(Node, Finished, Name, Hint), Expected) << Step;
        } else {
          const size_t Hash = Names.Prefetch(Name);
          ASSERT_EQ(Names.BindHashed(Node, Finished, Name, Hash, Hint), Expected) << Step;
        }
        ASSERT_EQ(W.Count(), Warnings) << Step;
        if (Step % 2003 == 0) ExpectSame(Names, Model, AllNames, Nodes);
        if (Step % 1500 == 1499) {
          // A few bound nodes freed: their records go.
          for (int K = 0; K < 20; ++K) {
            const size_t I = Random() % Nodes.size();
            if (!Nodes[I]) continue;
            Model.Forget(Nodes[I]);
            delete Nodes[I];
            Nodes[I] = nullptr;
          }
          ExpectSame(Names, Model, AllNames, Nodes);
        }
      }
      ExpectSame(Names, Model, AllNames, Nodes);
      EXPECT_TRUE(W.Last().find("used multiple times for different nodes") != std::string::npos) << W.Last();
    }
    for (TX3DNode* Node : Nodes) delete Node;
  }
}

TEST(X3DNodeNamesTable, NamesOutliveTheTextTheyWereBoundWith) {
  // The table keeps its own copy of every name, of any length.
  TWarnings W;
  TX3DNodeNames Names(false);
  auto* A = new TGroupNode("", "");
  auto* B = new TGroupNode("", "");
  std::vector<std::string> Bound;
  for (int I = 0; I < 5000; ++I) {
    std::string Name(static_cast<size_t>(I % 70 + 1), static_cast<char>('a' + I % 26));
    Name += std::to_string(I);
    Names.Bind(I % 2 ? A : B, true, Name);
    Bound.push_back(Name);
    Name.assign(Name.size(), '#');
  }
  ASSERT_EQ(Names.Count(), 5000);
  for (int I = 0; I < 5000; ++I) {
    EXPECT_EQ(Names.Records(I).Name, Bound[static_cast<size_t>(I)]);
    EXPECT_EQ(Names.Bound(Bound[static_cast<size_t>(I)]), I % 2 ? A : B);
    EXPECT_EQ(Names.IndexOfName(Bound[static_cast<size_t>(I)]), I);
  }
  EXPECT_EQ(Names.Bound(std::string(14, 'a')), nullptr);
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  delete A;
  delete B;
}

}  // namespace
}  // namespace x3dtest
