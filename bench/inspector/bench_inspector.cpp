// The inspector's hierarchy rebuilt over a tree of 1,000 controls, its rows reused from the
// frame before, beside a bare loop that visits the same controls and gives kept buttons the same
// captions (indentation, name, class suffix) the same way.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIGroups.h"
#include "viewport/TavrelViewport.h"
#include "viewport/inspector/TavrelInternalInspector.h"

namespace {

using namespace tavrel;

constexpr int Branches = 10, Leaves = 99;  // 1 + 10 + 990 controls

// Container with a fixed size that reports no GL context and ignores redraw requests, so the
// hierarchy can be updated without a window.
class TBenchContainer : public TTavrelContainer {
 public:
  TBenchContainer() : TTavrelContainer(nullptr) {}
  int32_t Width() const override { return 1024; }
  int32_t Height() const override { return 768; }
  bool GLInitialized() const override { return false; }
  void Invalidate() override {}
};

struct TTree {
  TComponent Owner{nullptr};
  std::unique_ptr<TBenchContainer> Container;
  TTavrelUserInterface* Root = nullptr;
  TTavrelComponentsHierarchy* Hierarchy = nullptr;
  TTree() {
    RegisterComponentSerialize();
    RegisterUIControls();
    RegisterTransform();
    RegisterViewport();
    Container = std::make_unique<TBenchContainer>();
    Root = new TTavrelUserInterface(&Owner);
    Root->SetName("Root");
    // Names carry their position, so each control has its own caption: B = 3 and L = 7 give
    // "Leaf3_7".
    for (int B = 0; B < Branches; ++B) {
      auto* Branch = new TTavrelUserInterface(&Owner);
      Branch->SetName("Branch" + std::to_string(B));
      Root->InsertFront(Branch);
      for (int L = 0; L < Leaves; ++L) {
        auto* Leaf = new TTavrelUserInterface(&Owner);
        Leaf->SetName("Leaf" + std::to_string(B) + "_" + std::to_string(L));
        Branch->InsertFront(Leaf);
      }
    }
    Container->Controls().InsertFront(Root);
    Hierarchy = new TTavrelComponentsHierarchy(&Owner);
    Container->Controls().InsertFront(Hierarchy);
    Hierarchy->SetShowContainerControls(true);
  }
};

// Allocated once and never deleted, so no control is destroyed during program exit. Both
// benchmarks walk this same tree.
TTree& Tree() {
  static TTree* T = new TTree();
  return *T;
}

void BM_InspectorHierarchyFrame(benchmark::State& State) {
  TTree& T = Tree();
  // Untimed first update, so that the loop measures refreshing an unchanged tree and not the first
  // creation of rows.
  T.Hierarchy->UpdateHierarchy();
  for (auto _ : State) T.Hierarchy->UpdateHierarchy();
  State.counters["rows"] = T.Hierarchy->HierarchyRowParent->ChildrenCount();
}
BENCHMARK(BM_InspectorHierarchyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: the same walk and the same caption work on buttons kept in a flat array.
struct TPeer {
  std::vector<std::unique_ptr<TTavrelButton>> Buttons;
  std::vector<std::string> Suffixes;
  std::string Caption, Suffix;
  size_t Index = 0;
  // Depth-first walk in which a parent takes its row before its children. Index is the next row in
  // both Buttons and Suffixes, which grow together. Caption and Suffix are scratch strings shared
  // by all levels; that works because a row is finished with them before the recursion overwrites
  // them.
  void Row(TTavrelUserInterface* C, int Level) {
    // True only while the arrays are still growing; a repeated walk over the same tree finds each
    // row already there.
    if (Index == Buttons.size()) {
      Buttons.push_back(std::make_unique<TTavrelButton>(nullptr));
      Suffixes.emplace_back();
    }
    // Stays valid if Buttons reallocates deeper in the recursion, since the vector moves the
    // owning pointers and not the buttons.
    TTavrelButton* B = Buttons[Index].get();
    // Four spaces per level: a leaf at level 2 gets eight spaces before its name.
    Caption.assign(static_cast<size_t>(Level) * 4, ' ');
    Caption += C->Name();
    // Setting the caption only on a difference keeps repeated walks down to building and comparing
    // the text.
    if (B->Caption() != Caption) B->SetCaption(Caption);
    Suffix.assign(" (");
    Suffix += C->ClassName();
    Suffix += ')';
    if (Suffixes[Index] != Suffix) Suffixes[Index] = Suffix;
    B->SetTag(static_cast<int64_t>(reinterpret_cast<intptr_t>(C)));
    ++Index;
    for (int I = 0; I < C->ChildrenCount(); ++I) Row(C->GetChild(I), Level + 1);
  }
};

void BM_BareHierarchyLoop(benchmark::State& State) {
  TTree& T = Tree();
  TPeer Peer;
  // Creates the buttons before timing starts, matching the untimed update in the other benchmark.
  Peer.Row(T.Root, 0);
  for (auto _ : State) {
    // Each walk must restart at row 0. Without the reset Index would stay at the end of the arrays
    // and every iteration would append another 1001 buttons.
    Peer.Index = 0;
    Peer.Row(T.Root, 0);
  }
  // Index has counted the rows of the last walk, 1 + 10 + 990 = 1001.
  State.counters["rows"] = static_cast<double>(Peer.Index);
}
BENCHMARK(BM_BareHierarchyLoop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
