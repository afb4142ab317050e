// 1,000,000 set_fraction events through a PositionInterpolator with 1,000 keys into one
// receiver, beside a bare loop that does the same key search and lerp over flat arrays and
// hands each value on through one indirect call.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/rules/AllocationCounter.h"
#include "x3d/nodes/generated/X3DNodesInterpolation.h"

using namespace tavrel;

namespace {

constexpr int Keys = 1000;
constexpr int Events = 1000000;

const std::vector<float>& Fractions() {
  static const std::vector<float> F = [] {
    std::vector<float> R(Events);
    uint32_t X = 12345;
    for (float& V : R) {
      X = X * 1664525u + 1013904223u;
      V = static_cast<float>(X >> 8) / static_cast<float>(1u << 24) * 1.1f - 0.05f;
    }
    return R;
  }();
  return F;
}

struct TSink {
  TVector3 Sum;
  void Receive(TX3DEvent*, TX3DField* Value, const TX3DTime&) { Sum = Sum + static_cast<TSFVec3f*>(Value)->Value(); }
};

void BM_PositionInterpolator(benchmark::State& State) {
  auto* P = new TPositionInterpolatorNode();
  for (int I = 0; I < Keys; ++I) {
    P->FdKey->Items().Add(static_cast<float>(I) / (Keys - 1));
    P->FdKeyValue->Items().Add(TVector3(static_cast<float>(I), static_cast<float>(I % 7), 1));
  }
  TSink Sink;
  P->EventValue_changed->AddReceiver(TX3DEventReceive(&Sink, &TSink::Receive));
  const std::vector<float>& F = Fractions();
  for (int I = 0; I < 100; ++I) P->EventSet_fraction->Send(F[I], TX3DTime{0, 0});
  long Allocations = 0;
  bool Counted = false;
  for (auto _ : State) {
    if (!Counted) quillan::test::Allocations = 0, quillan::test::CountAllocations = true;
    for (int I = 0; I < Events; ++I) P->EventSet_fraction->Send(F[I], TX3DTime{double(I), 0});
    if (!Counted) {
      quillan::test::CountAllocations = false;
      Allocations = quillan::test::Allocations;
      Counted = true;
    }
  }
  benchmark::DoNotOptimize(Sink.Sum);
  State.counters["allocations"] = static_cast<double>(Allocations);
  delete P;
}
BENCHMARK(BM_PositionInterpolator)->Unit(benchmark::kMillisecond);

// The bare peer: flat arrays, the same search and lerp, one indirect call per value.
using TBareReceiver = void (*)(void* Context, const TVector3& Value);
struct TBareSink {
  TVector3 Sum;
};
void BareReceive(void* Context, const TVector3& Value) {
  auto* S = static_cast<TBareSink*>(Context);
  S->Sum = S->Sum + Value;
}

void BM_BareLoop(benchmark::State& State) {
  std::vector<float> Key(Keys);
  std::vector<TVector3> Value(Keys);
  for (int I = 0; I < Keys; ++I) {
    Key[I] = static_cast<float>(I) / (Keys - 1);
    Value[I] = TVector3(static_cast<float>(I), static_cast<float>(I % 7), 1);
  }
  TBareSink Sink;
  volatile TBareReceiver Receiver = &BareReceive;
  // The count known only at run time, as the interpolator knows it.
  volatile int KeyCountSource = Keys;
  const int Count = KeyCountSource;
  const std::vector<float>& F = Fractions();
  for (auto _ : State) {
    for (int E = 0; E < Events; ++E) {
      const float Fraction = F[E];
      TVector3 Out;
      if (Fraction <= Key[0]) {
        Out = Value[0];
      } else if (Fraction >= Key[Count - 1]) {
        Out = Value[Count - 1];
      } else {
        // The interpolators' search: halving the pair of keys around the fraction.
        int A = 0, B = Count - 1;
        while (B - A > 1) {
          const int M = (A + B) / 2;
          if (Key[M] > Fraction)
            B = M;
          else
            A = M;
        }
        const float T = Key[A] < Key[B] ? (Fraction - Key[A]) / (Key[B] - Key[A]) : 0.0f;
        Out = Value[A] + (Value[B] - Value[A]) * T;
      }
      Receiver(&Sink, Out);
    }
  }
  benchmark::DoNotOptimize(Sink.Sum);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
