// Traversing a tree of 10,000 Transforms, each holding a DirectionalLight of group scope and a
// Shape, beside a bare recursive walk over the same tree that multiplies the same matrices and
// appends the same light records to a copied list per level.
#include <benchmark/benchmark.h>

#include <vector>

#include "math/TavrelTransformMatrices.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"

using namespace tavrel;

namespace {

constexpr int Count = 10000;
constexpr int Branch = 4;

TVector3 TranslationOf(int I) { return TVector3(static_cast<float>(I % 7), static_cast<float>(I % 3), -1); }

// Transform I has children Branch * I + 1 .. Branch * I + Branch.
TTransformNode* MakeTree() {
  std::vector<TTransformNode*> Nodes(Count);
  for (int I = 0; I < Count; ++I) {
    auto* T = new TTransformNode();
    T->FdTranslation->SetValue(TranslationOf(I));
    auto* L = new TDirectionalLightNode();
    L->FdDirection->SetValue(TVector3(0, -1, static_cast<float>(I % 5)));
    T->FdChildren->Add(L);
    T->FdChildren->Add(new TShapeNode());
    Nodes[I] = T;
  }
  for (int I = 1; I < Count; ++I) Nodes[(I - 1) / Branch]->FdChildren->Add(Nodes[I]);
  return Nodes[0];
}

void BM_TraverseLights(benchmark::State& State) {
  RegisterX3DNodes();
  TTransformNode* Root = MakeTree();
  struct TCount {
    int64_t Lights = 0;
    void* Visit(TX3DNode*, TX3DGraphTraverseStateStack* Stack, const TTraverseParentInfo*, bool&) {
      if (TLightInstancesList* L = Stack->Top()->Lights()) Lights += L->Count();
      return nullptr;
    }
  } C;
  for (auto _ : State) {
    Root->Traverse(TShapeNode::StaticClassInfo(), TTraversingFunc(&C, &TCount::Visit));
    benchmark::DoNotOptimize(C.Lights);
  }
  delete Root;
}
BENCHMARK(BM_TraverseLights)->Unit(benchmark::kMillisecond);

// The bare peer: the same tree as plain structs.
struct TBareNode {
  TVector3 Translation;
  TVector3 LightDirection;
  std::vector<int> Children;
};

struct TBareWalk {
  const std::vector<TBareNode>* Nodes;
  int64_t Lights = 0;
  void Walk(int I, const TTransformation& Parent, const std::vector<TLightInstance>& ParentLights) {
    const TBareNode& N = (*Nodes)[I];
    TTransformation T = Parent;
    // The Transform recipe with its default centre, rotation, scale and scale orientation.
    T.MultiplyTransform(TVector3(), TVector4(0, 0, 1, 0), TVector3(1, 1, 1), TVector4(0, 0, 1, 0), N.Translation);
    std::vector<TLightInstance> Lights = ParentLights;
    TLightInstance L;
    L.Transform = T.Transform;
    L.TransformScale = T.Scale;
    L.Direction = T.Transform.TransformDirection(N.LightDirection).Normalize();
    Lights.push_back(L);
    this->Lights += static_cast<int64_t>(Lights.size());
    for (int C : N.Children) Walk(C, T, Lights);
  }
};

void BM_BareWalk(benchmark::State& State) {
  std::vector<TBareNode> Nodes(Count);
  for (int I = 0; I < Count; ++I) {
    Nodes[I].Translation = TranslationOf(I);
    Nodes[I].LightDirection = TVector3(0, -1, static_cast<float>(I % 5));
  }
  for (int I = 1; I < Count; ++I) Nodes[(I - 1) / Branch].Children.push_back(I);
  TBareWalk W{&Nodes};
  for (auto _ : State) {
    W.Walk(0, TTransformation(), {});
    benchmark::DoNotOptimize(W.Lights);
  }
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
