// Shared helpers of the battle tests: maps from rows of text, the plain search that the
// movement range must agree with, and the data folders of the object layer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "files/TavrelUriUtils.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameGridInternal.h"
#include "game/rules/DorvekTestUtils.h"

namespace quillan::test {

inline tavrel::TTavrelStringList LinesOf(std::initializer_list<std::string> Rows) {
  tavrel::TTavrelStringList L;
  for (const std::string& R : Rows) L.Add(R);
  return L;
}

// A map loaded from the rows of its text.
inline TGridMap MapOf(std::initializer_list<std::string> Rows) {
  TGridMap M;
  M.LoadFromLines(LinesOf(Rows));
  return M;
}

// Points "tavrel-data:/" at a folder (a path ending without "/"), after the rules database the
// test needs is loaded (it is read from "tavrel-data:/" once).
inline void UseDataFolder(const std::string& Folder) {
  tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(Folder + "/");
}
// The fixture rules database with the fixture objects.json of tests/data/battle/objects/.
inline TDorvekDB& UseObjectFixtures() {
  TDorvekDB& Db = FixtureDB();
  UseDataFolder(std::string(TAVREL_TEST_DATA) + "/battle/objects");
  return Db;
}
// The game's own rules database and objects.json.
inline TDorvekDB& UseGameObjects() {
  TDorvekDB& Db = GameDB();
  UseDataFolder(std::string(TAVREL_SOURCE_DIR) + "/data");
  return Db;
}

// The battle's step costs.
inline void UseBattleCosts(TGridMap& M) {
  M.CostStraight = 1;
  M.CostDiagonal = 1;
  M.CostFloorChange = 2;
  M.RoughFactor = 2;
}

// The movement range by the plain search: every round scans all cells in index order for the
// unsettled one of the smallest cost not below 0 (the lowest index among equals).
struct TScanResult {
  std::vector<int32_t> Cost, Parent;
  bool Valid = false;
};

inline TScanResult ScanMoveCosts(const TGridMap& M, int32_t X, int32_t Y, int32_t F, int32_t MaxCost, float Factor) {
  TScanResult R;
  const size_t N = M.Cells.size();
  R.Cost.assign(N, -1);
  R.Parent.assign(N, -1);
  if (!M.InBounds(X, Y, F)) return R;
  TMoveGraph G;
  std::vector<uint16_t> Flags;
  std::vector<float> Stand;
  G.Prepare(M, Flags, Stand);
  std::vector<uint8_t> Settled(N, 0);
  R.Cost[M.CellIndex(X, Y, F)] = 0;
  for (;;) {
    int32_t Best = -1;
    for (size_t I = 0; I < N; ++I)
      if (!Settled[I] && R.Cost[I] >= 0 && (Best < 0 || R.Cost[I] < R.Cost[Best])) Best = static_cast<int32_t>(I);
    if (Best < 0) break;
    Settled[Best] = 1;
    const int32_t C = R.Cost[Best];
    ForEachMove(G, Best, [&](int32_t Target, TMoveType Type) {
      int32_t NewCost;
      if (!ReachedCost(C, ScaledCostValue(ScaledMoveCost(G.Cost[Type], Factor)), MaxCost, NewCost)) return;
      if (R.Cost[Target] == -1 || R.Cost[Target] > NewCost) {
        R.Cost[Target] = NewCost;
        R.Parent[Target] = Best;
      }
    });
  }
  R.Valid = true;
  return R;
}

}  // namespace quillan::test
