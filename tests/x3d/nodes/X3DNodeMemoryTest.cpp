// Where node memory comes from: the graph's block pool for nodes made by `new`, by the virtual
// constructors and as copies of images; a freed node's block is reused; deleting through any
// base still tells the node's death while it is whole; nodes of several classes made and freed
// on four threads at once, freed also on other threads than the one that made them.
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "X3DNodesTestUtils.h"
#include "x3d/fields/X3DBlockPool.h"
#include "x3d/nodes/generated/X3DNodesCore.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"

namespace x3dtest {
namespace {

const void* BlockOf(const TX3DNode* Node) { return dynamic_cast<const void*>(Node); }

TX3DNode* Make(TX3DNodeClass Class, const std::string& Name = "N") { return Class->CreateNodeFn(Name, "file:///memory/"); }

// Classes made as copies of their image and by their constructor.
std::vector<TX3DNodeClass> SomeClasses() {
  return {&TCoordinateNode::StaticClassInfo(), &TIndexedFaceSetNode::StaticClassInfo(),
          &TShapeNode::StaticClassInfo(),      &TGroupNode::StaticClassInfo(),
          &TTransformNode::StaticClassInfo(),  &TMetadataStringNode::StaticClassInfo(),
          &TMaterialNode::StaticClassInfo(),   &TAppearanceNode::StaticClassInfo()};
}

}  // namespace

TEST(X3DNodeMemory, FreedNodeBlockIsReused) {
  if (!internal::X3DObjectsPooled()) GTEST_SKIP() << "AddressSanitizer build: nodes get blocks of the global new";
  for (TX3DNodeClass Class : SomeClasses()) {
    delete Make(Class);  // the class's first node (its image, if it has one, is built)
    TX3DNode* Kept = Make(Class);
    TX3DNode* Freed = Make(Class, "Freed");
    const void* Block = BlockOf(Freed);
    const uint64_t FreedSerial = Freed->SerialNumber();
    EXPECT_EQ(Freed->SerialNumber(), FreedSerial);
    delete Freed;
    TX3DNode* Again = Make(Class, "Again");
    EXPECT_EQ(BlockOf(Again), Block) << Class->Name;
    // The same memory, another node: hashes of node identities tell them apart.
    EXPECT_NE(Again->SerialNumber(), FreedSerial) << Class->Name;
    EXPECT_NE(Again->SerialNumber(), Kept->SerialNumber()) << Class->Name;
    EXPECT_EQ(Again->X3DName(), "Again");
    EXPECT_EQ(Again->BaseUrl(), "file:///memory/");
    delete Again;
    delete Kept;
  }
  // Nodes made by `new`, here of a test class, and freed through a base pointer.
  auto* Kept = new TTestLeafNode("Kept");
  TObject* Freed = new TTestLeafNode("Freed");
  const void* Block = dynamic_cast<void*>(Freed);
  delete Freed;
  auto* Again = new TTestLeafNode("Again");
  EXPECT_EQ(dynamic_cast<void*>(Again), Block);
  delete Again;
  delete Kept;
}

TEST(X3DNodeMemory, DeletingThroughAnyBaseTellsTheDeathOfTheWholeNode) {
  TNodeDeaths Deaths;
  std::vector<std::string> Types;
  const auto Died = [&Types](TX3DNode* N) { Types.push_back(N->ClassName()); };
  struct TRecorder {
    std::function<void(TX3DNode*)> F;
    void Died(TX3DNode* N) { F(N); }
  } Recorder{Died};
  TX3DNode::AnyNodeDestructionNotifications().Add(TNodeDestructionNotification(&Recorder, &TRecorder::Died));
  TX3DNode* Shape = Make(&TShapeNode::StaticClassInfo());
  TX3DNode* Geometry = Make(&TIndexedFaceSetNode::StaticClassInfo());
  static_cast<TShapeNode*>(Shape)->FdGeometry->SetValue(Geometry);
  delete static_cast<TObject*>(Shape);
  TObject* Leaf = new TTestLeafNode();
  delete Leaf;
  TX3DNode::AnyNodeDestructionNotifications().Remove(TNodeDestructionNotification(&Recorder, &TRecorder::Died));
  EXPECT_EQ(Types, (std::vector<std::string>{"TShapeNode", "TIndexedFaceSetNode", "TTestLeafNode"}));
  EXPECT_EQ(Deaths.Dead.size(), 3u);
}

TEST(X3DNodeMemory, FourThreadsMakeAndFreeNodesOfSeveralClasses) {
  const std::vector<TX3DNodeClass> Classes = SomeClasses();
  for (TX3DNodeClass Class : Classes) delete Make(Class);
  constexpr int Threads = 4;
  std::mutex Lock;
  std::vector<TX3DNode*> Handed[Threads];
  std::atomic<int> Bad{0};
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      std::mt19937 Random(static_cast<uint32_t>(T) + 7);
      for (int Round = 0; Round < 30; ++Round) {
        std::vector<TX3DNode*> Made;
        for (int I = 0; I < 24; ++I) {
          TX3DNode* N = Make(Classes[Random() % Classes.size()], "T" + std::to_string(T) + "_" + std::to_string(I));
          if (auto* S = dynamic_cast<TShapeNode*>(N)) S->FdGeometry->SetValue(Make(&TIndexedFaceSetNode::StaticClassInfo()));
          Made.push_back(N);
        }
        std::shuffle(Made.begin(), Made.end(), Random);
        // A third freed here, a third handed to the next thread, a third kept a round longer.
        std::vector<TX3DNode*> Given(Made.begin() + 8, Made.begin() + 16);
        for (size_t I = 16; I < Made.size(); ++I) delete Made[I];
        std::vector<TX3DNode*> Received;
        {
          std::lock_guard<std::mutex> Guard(Lock);
          auto& Next = Handed[(T + 1) % Threads];
          Next.insert(Next.end(), Given.begin(), Given.end());
          Received.swap(Handed[T]);
        }
        for (TX3DNode* N : Received) {
          if (N->X3DName().empty() || N->X3DName()[0] != 'T') ++Bad;
          delete N;
        }
        for (size_t I = 0; I < 8; ++I) {
          if (Made[I]->BaseUrl() != "file:///memory/") ++Bad;
          delete Made[I];
        }
      }
    });
  for (std::thread& W : Workers) W.join();
  for (auto& List : Handed)
    for (TX3DNode* N : List) delete N;
  EXPECT_EQ(Bad.load(), 0);
}

}  // namespace x3dtest
