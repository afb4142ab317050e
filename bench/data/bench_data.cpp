// The game's data folder's JSON (the six rules files, objects.json, the AI behaviours, heads.json
// and grips.json) read through the game's readers each iteration, beside the bare peer: the same
// files read from disk and parsed by nlohmann-json (plain and ordered documents).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/TavrelUriUtils.h"
#include "game/ai/TavrelAIBehaviorLibrary.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekData.h"

namespace {

using namespace quillan;

const std::string DataFolder = std::string(TAVREL_SOURCE_DIR) + "/data/";

const std::vector<std::string>& JsonFiles() {
  static const std::vector<std::string> Files = {
      "dorvek/rules.json",  "dorvek/races.json", "dorvek/skills.json",     "dorvek/items.json",
      "dorvek/spells.json", "dorvek/archetypes.json", "objects.json",      "ai/behaviors.json",
      "models/units/heads.json", "models/items/grips.json"};
  return Files;
}

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

void UseData() { tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(DataFolder); }

void BM_GameReaders(benchmark::State& State) {
  UseData();
  size_t Bytes = 0;
  for (const std::string& F : JsonFiles()) Bytes += ReadFile(DataFolder + F).size();
  for (auto _ : State) {
    TDorvekDB Db;
    Db.Load("tavrel-data:/dorvek/");
    TGridMap Map;
    TObjectLayer Objects(&Map);  // reads objects.json
    tavrel::TAIBehaviorLibrary Behaviors;
    Behaviors.LoadFromFile("tavrel-data:/ai/behaviors.json");
    // heads.json and grips.json, read on first need after the module forgot them.
    FinalizeGameUnits();
    float Forward = 0, Up = 0;
    benchmark::DoNotOptimize(GripOffsets("ak47", Forward, Up));
    benchmark::DoNotOptimize(UnitModelUrl("soldier", 2, "m", "army", "clovek_m_2"));
    benchmark::DoNotOptimize(Db.Items.size() + Objects.FurnitureDefs.size());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes));
}
BENCHMARK(BM_GameReaders)->Unit(benchmark::kMillisecond);

template <class TJson>
void PeerParse(benchmark::State& State) {
  size_t Bytes = 0;
  for (auto _ : State) {
    Bytes = 0;
    for (const std::string& F : JsonFiles()) {
      const std::string Text = ReadFile(DataFolder + F);
      Bytes += Text.size();
      TJson J = TJson::parse(Text);
      benchmark::DoNotOptimize(J.size());
    }
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes));
}

void BM_NlohmannParse(benchmark::State& State) { PeerParse<nlohmann::json>(State); }
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannOrderedParse(benchmark::State& State) { PeerParse<nlohmann::ordered_json>(State); }
BENCHMARK(BM_NlohmannOrderedParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
