// Moving the root of a tree of transforms and reading every world matrix, beside a bare
// parent-first loop over a flat array that multiplies the same matrices and inverses; and
// moving that root beside moving a lone transform.
#include <benchmark/benchmark.h>

#include <vector>

#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransform.h"

using namespace tavrel;

namespace {

// Builds one tree of transforms and times two ways of bringing its matrices up to date after the
// top one moves. TTree supplies the tree and a parent-first list of it, which the engine benchmark
// reads through WorldTransform() and the bare benchmark flattens into arrays before its timed
// loop. The last two benchmarks time SetTranslation by itself, with no matrix read back, on a
// transform with descendants and on one without.
constexpr int FanOut = 10;
constexpr int Depth = 4;  // levels below the tree's root: 1 + 10 + 100 + 1000 + 10000 transforms

class TBenchRoot : public TTavrelAbstractRootTransform {
 public:
  using TTavrelAbstractRootTransform::TTavrelAbstractRootTransform;
  bool IgnoreTriangleForCollision(TTavrelTransform*, const TTriangle*) override { return false; }
};

// Every transform gets a translation and a rotation of its own.
void Place(TTavrelTransform* T, int Index) {
  // The modulo periods 7, 5, 3 and 13 vary the values between neighbours. Index 10 gives
  // translation (0, 0, 1) and 0.11 as the fourth rotation component.
  T->SetTranslation({float(Index % 7) - 3, float(Index % 5) * 0.5f, float(Index % 3)});
  T->SetRotation({0, 1, 0, 0.01f * float(Index % 13 + 1)});
}

struct TTree {
  // Declared first, so it is destroyed after the other members; the root and the transforms are
  // created with it as their owner.
  TComponent Owner{nullptr};
  TBenchRoot* World = new TBenchRoot(&Owner);
  TTavrelTransform* Top = nullptr;
  std::vector<TTavrelTransform*> ParentFirst;

  TTree() {
    Top = new TTavrelTransform(&Owner);
    Place(Top, 0);
    World->Add(Top);
    ParentFirst.push_back(Top);
    // Built level by level, so a parent's position in ParentFirst is lower than its children's.
    // The top is 0, its children are 1 to 10, and the next level starts at 11.
    std::vector<TTavrelTransform*> Level{Top};
    for (int D = 0; D < Depth; ++D) {
      std::vector<TTavrelTransform*> Next;
      for (TTavrelTransform* P : Level)
        for (int I = 0; I < FanOut; ++I) {
          auto* C = new TTavrelTransform(&Owner);
          // The list's size before the push is the index the new transform is about to get.
          Place(C, static_cast<int>(ParentFirst.size()));
          P->Add(C);
          ParentFirst.push_back(C);
          Next.push_back(C);
        }
      Level = std::move(Next);
    }
  }
};

void BM_Engine_MoveRootReadAllWorldTransforms(benchmark::State& State) {
  TTree Tree;
  float X = 0;
  for (auto _ : State) {
    X += 0.25f;
    Tree.Top->SetTranslation({X, 0, 0});
    // DoNotOptimize makes the compiler treat the element as used, so the matrix read can't be
    // dropped.
    for (TTavrelTransform* T : Tree.ParentFirst) benchmark::DoNotOptimize(T->WorldTransform().Data[3][0]);
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Tree.ParentFirst.size()));
}
BENCHMARK(BM_Engine_MoveRootReadAllWorldTransforms);

// The same products over a flat array in parent-first order.
void BM_Bare_MoveRootReadAllWorldTransforms(benchmark::State& State) {
  TTree Tree;
  const size_t N = Tree.ParentFirst.size();
  // The parent search is quadratic in N, but it runs before the timed loop. Entry 0 keeps -1, and
  // the loop below starts at 1, so -1 is not used as an index.
  std::vector<int> ParentIndex(N, -1);
  std::vector<TMatrix4> Local(N), LocalInverse(N), World(N), WorldInverse(N);
  for (size_t I = 0; I < N; ++I) {
    Local[I] = Tree.ParentFirst[I]->LocalTransform();
    LocalInverse[I] = Tree.ParentFirst[I]->LocalInverseTransform();
    if (I > 0)
      for (size_t P = 0; P < I; ++P)
        if (Tree.ParentFirst[P] == Tree.ParentFirst[I]->UncheckedParent()) {
          ParentIndex[I] = static_cast<int>(P);
          break;
        }
  }
  const TVector4 Rotation = Tree.Top->Rotation();
  float X = 0;
  for (auto _ : State) {
    X += 0.25f;
    TTransformation Moved;
    Moved.MultiplyTransform({}, Rotation, {1, 1, 1}, {}, {X, 0, 0});
    World[0] = Moved.Transform;
    WorldInverse[0] = Moved.InverseTransform;
    for (size_t I = 1; I < N; ++I) {
      const int P = ParentIndex[I];
      // World[P] already holds this iteration's value because P is less than I.
      World[I] = World[P] * Local[I];
      // The inverse of a product reverses the factors: with World = Parent * Local, the inverse is
      // Local's inverse times Parent's inverse.
      WorldInverse[I] = LocalInverse[I] * WorldInverse[P];
      benchmark::DoNotOptimize(World[I].Data[3][0]);
    }
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(N));
}
BENCHMARK(BM_Bare_MoveRootReadAllWorldTransforms);

void BM_Engine_SetTranslationOnTreeRoot(benchmark::State& State) {
  TTree Tree;
  float X = 0;
  for (auto _ : State) {
    X += 0.25f;
    Tree.Top->SetTranslation({X, 0, 0});
  }
}
BENCHMARK(BM_Engine_SetTranslationOnTreeRoot);

void BM_Engine_SetTranslationOnLoneTransform(benchmark::State& State) {
  TTavrelTransform Lone(nullptr);
  float X = 0;
  for (auto _ : State) {
    X += 0.25f;
    Lone.SetTranslation({X, 0, 0});
  }
}
BENCHMARK(BM_Engine_SetTranslationOnLoneTransform);

}  // namespace

BENCHMARK_MAIN();
