// Loading a design of 10,000 components beside parsing the same JSON text alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelInternalDesignJson.h"
#include "math/TavrelVectorsPersistent.h"

namespace {

using namespace tavrel;

// These benchmarks time parsing, loading and writing one design text, which DesignText makes by
// building a component tree and serializing it. TBenchControl is the component in that tree:
// Publish describes its properties and SerializeExtra its child list. DesignText also registers
// the class, so a benchmark must call it before loading; each one here does. The load benchmark
// measures its own parse time first and reports loading as a multiple of it.
enum TBenchAlign : uint8_t { baLeft, baMiddle, baRight };
TAVREL_ENUM(TBenchAlign, baLeft, baMiddle, baRight)

// A control-like component: a few plain properties, a translation wrapper, a reference and
// children.
class TBenchControl : public TTavrelComponent {
  TAVREL_COMPONENT(TBenchControl, TTavrelComponent)

 public:
  explicit TBenchControl(TComponent* Owner) : TTavrelComponent(Owner) {
    // The wrapper holds no vector of its own here: its two events go to Translation and
    // SetTranslation of this object, so reads and writes end in FTranslation.
    FTranslationPersistent = std::make_unique<TTavrelVector2Persistent>(nullptr);
    FTranslationPersistent->OnGetValue = {this, &TBenchControl::Translation};
    FTranslationPersistent->OnSetValue = {this, &TBenchControl::SetTranslation};
  }
  std::string Caption;
  float Width = 100, Height = 30;
  bool Enabled = true;
  TBenchAlign Alignment = baLeft;
  TComponent* Target = nullptr;
  TVector2 Translation() const { return FTranslation; }
  void SetTranslation(const TVector2& V) { FTranslation = V; }
  TTavrelVector2Persistent* TranslationPersistent() const { return FTranslationPersistent.get(); }
  // These pointers do not own the children. In DesignText each component belongs to the Owner
  // passed to its constructor.
  std::vector<TComponent*> Children;

  // The last arguments of the plain properties repeat the field initialisers, so change both
  // together. TranslationPersistent has a getter and no setter because the constructor makes the
  // wrapper and it stays for the object's life.
  static void Publish(TPropertyTable& T) {
    using C = TBenchControl;
    T.String("Caption", &C::Caption, &C::Caption);
    T.Float("Width", &C::Width, &C::Width, 100.0f);
    T.Float("Height", &C::Height, &C::Height, 30.0f);
    T.Bool("Enabled", &C::Enabled, &C::Enabled, true);
    T.Enum("Alignment", &C::Alignment, &C::Alignment, baLeft);
    T.Object("TranslationPersistent", &C::TranslationPersistent);
    T.Object("Target", &C::Target, &C::Target);
  }
  void SerializeExtra(TSerializationProcess& P) override {
    TTavrelComponent::SerializeExtra(P);
    // The list is reached through three callbacks: Enumerate hands out the children, Add appends
    // one and Clear empties the vector.
    P.ReadWriteList("Children", TListEnumerateEvent(this, &TBenchControl::Enumerate),
                    TListAddEvent(this, &TBenchControl::Add), TListClearEvent(this, &TBenchControl::Clear));
  }

 private:
  void Enumerate(const TListEnumerateAddEvent& Add) {
    for (TComponent* C : Children) Add(C);
  }
  void Add(TComponent* C) { Children.push_back(C); }
  void Clear() { Children.clear(); }

  TVector2 FTranslation;
  std::unique_ptr<TTavrelVector2Persistent> FTranslationPersistent;
};

constexpr int Panels = 100, ButtonsPerPanel = 99;  // with the root: 10,000 components

// The design text: a root, 100 panels, 99 buttons in each; every button moved, captioned and
// referring to the next button (a forward reference).
const std::string& DesignText() {
  static const std::string Text = [] {
    RegisterComponentSerialize();
    RegisterSerializableComponent<TBenchControl>("Bench Control");
    // Owner is local to the lambda, so the whole tree goes when the lambda returns, after the text
    // has been made from it.
    TComponent Owner(nullptr);
    auto* Root = new TBenchControl(&Owner);
    Root->SetName("Root");
    std::vector<TBenchControl*> Buttons;
    for (int P = 0; P < Panels; ++P) {
      auto* Panel = new TBenchControl(&Owner);
      Panel->SetName("Panel" + std::to_string(P));
      Panel->Width = 800;
      Root->Children.push_back(Panel);
      for (int B = 0; B < ButtonsPerPanel; ++B) {
        auto* Button = new TBenchControl(&Owner);
        // The number runs on across panels, so names stay unique: the first button of panel 1 is
        // Button99 and the last of all is Button9899. The captions repeat in each panel.
        Button->SetName("Button" + std::to_string(P * ButtonsPerPanel + B));
        Button->Caption = "Button number " + std::to_string(B);
        Button->SetTranslation({static_cast<float>(B) * 10, static_cast<float>(P) * 0.5f});
        // The remainder stays within the three enum values, and a seventh of the buttons or so are
        // disabled, so these properties vary along a panel.
        Button->Alignment = static_cast<TBenchAlign>(B % 3);
        Button->Enabled = B % 7 != 0;
        Panel->Children.push_back(Button);
        Buttons.push_back(Button);
      }
    }
    // The chain crosses panels, as Button98 refers to Button99. The last button keeps a null
    // Target. Writing the test as I + 1 < size also holds for an empty vector, where size - 1
    // would wrap.
    for (size_t I = 0; I + 1 < Buttons.size(); ++I) Buttons[I]->Target = Buttons[I + 1];
    return ComponentToDesignText(Root);
  }();
  return Text;
}

double SecondsOf(const std::function<void()>& F) {
  const auto Start = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Sorts seven samples and takes the one at index 3, so a single slow run does not shift the
// result. DesignText must have been called before, or building the text would fall into the first
// sample.
double MedianParseSeconds() {
  std::vector<double> T;
  for (int I = 0; I < 7; ++I)
    T.push_back(SecondsOf([] { benchmark::DoNotOptimize(ParseDesignJson(DesignText())); }));
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

void BM_ParseJsonOnly(benchmark::State& State) {
  const std::string& Text = DesignText();
  for (auto _ : State) {
    TDesignJson J = ParseDesignJson(Text);
    benchmark::DoNotOptimize(J);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_ParseJsonOnly)->Unit(benchmark::kMillisecond);

// The whole load: parsing, creating and reading every component, resolving references. The
// tree is freed outside the timing.
void BM_LoadDesign(benchmark::State& State) {
  const std::string& Text = DesignText();
  const double Parse = MedianParseSeconds();
  double Total = 0;
  int Count = 0;
  for (auto _ : State) {
    auto Owner = std::make_unique<TComponent>(nullptr);
    // Total is kept apart from the library's own timing, so the ratio below covers just the load
    // call.
    Total += SecondsOf([&] { benchmark::DoNotOptimize(LoadDesignFromString(Text, Owner.get())); });
    ++Count;
    State.PauseTiming();
    // The owner holds the root, the panels and the buttons directly: 1 + 100 * (99 + 1) = 10,001.
    if (Owner->ComponentCount() != 1 + Panels * (ButtonsPerPanel + 1)) State.SkipWithError("wrong component count");
    // Without this reset the unique_ptr would free the tree at the end of the iteration, after
    // timing has resumed.
    Owner.reset();
    State.ResumeTiming();
  }
  State.counters["components"] = 1 + Panels * (ButtonsPerPanel + 1);
  // Mean load time over median parse time: a load of 30 ms beside a parse of 10 ms would give 3.
  State.counters["load/parse"] = (Total / Count) / Parse;
}
BENCHMARK(BM_LoadDesign)->Unit(benchmark::kMillisecond);

void BM_WriteDesign(benchmark::State& State) {
  TComponent Owner(nullptr);
  // The tree is loaded once before the loop, so the iterations time writing alone.
  TComponent* Root = LoadDesignFromString(DesignText(), &Owner);
  for (auto _ : State) benchmark::DoNotOptimize(ComponentToDesignText(Root));
}
BENCHMARK(BM_WriteDesign)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
