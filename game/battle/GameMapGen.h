// The random battle map: a walled ground floor with buildings, doors, windows, fences, rough
// ground and short walls, roofs and upper storeys reached by stairs, team starts, patrol places,
// furniture letters and traps, written as map text. The same seed and parameters always give the
// same text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/TavrelStringUtils.h"

namespace quillan {

struct TMapGenParams {
  int32_t Width = 28;  // at least 12 are used
  int32_t Height = 18;  // at least 10 are used
  int32_t PlayerUnits = 3;  // team 1
  int32_t Enemies = 3;  // team 2
  int32_t Herd = 2;  // one group of animals, team 3 or 7
  int32_t Guards = 1;  // one group of team 4, with patrol places
  int32_t Civilians = 2;  // single units of team 5
  int32_t Wolves = 2;  // one group of team 6
  bool Roofs = true;  // buildings may get a second floor
  bool Furniture = true;  // windows, furniture and traps are placed
  int32_t Traps = -1;  // negative: by the map's size
  int32_t Seed = 0;  // 0: a random seed
};

void DefaultMapGenParams(TMapGenParams& Params);

// Writes a generated map into Lines and returns the seed used: the parameters' own, or for 0
// one from 1 to 2147483647 of GameRandomBelow.
uint32_t GenerateMap(const TMapGenParams& Params, tavrel::TTavrelStringList& Lines);

// The process-wide generator of the game's random picks that no seed governs (seed 0 of a map
// or a battle, the views' choices): 0 .. N - 1, 0 for N <= 0. Seeded from the clock on first use
// unless SetGameRandomSeed came first.
int32_t GameRandomBelow(int32_t N);
void SetGameRandomSeed(uint32_t Seed);

// An interior of a building: columns X1..X2, rows Y1..Y2, inclusive.
struct TGenRect {
  int32_t X1, Y1, X2, Y2;
};

// How many pieces of each kind Build places on a map of the generator's size.
struct TGenPassCounts {
  int32_t Buildings, WallSegments, Fences, RoughPatches, OutdoorFurniture, Traps;
};

// The generator: the passes of Build, each drawing only from State.
class TGen {
 public:
  TGen(int32_t AWidth, int32_t AHeight, uint32_t Seed);

  void Build(const TMapGenParams& Params);
  void WriteLines(tavrel::TTavrelStringList& Lines) const;
  TGenPassCounts PassCounts(const TMapGenParams& Params) const;
  // (Width - 2) × (Height - 2) div PerCells: the inner area's share.
  int32_t InnerCount(int32_t PerCells) const;

  // -- the passes of Build, in order
  void PlaceBuildings(int32_t Count, bool Roofs);
  void PlaceWallSegments(int32_t Count);
  void PlaceFences(int32_t Count);
  void PlaceRough(int32_t Count);
  void KeepLargestRegion();
  void PruneUpper();
  void PlaceUnits(const TMapGenParams& Params);
  void PlaceWindows();
  void PlaceFurniture();
  void PlaceTraps(int32_t Count);

  // -- random numbers: xorshift on State; Next advances also for N <= 0 (and gives 0)
  int32_t Next(int32_t N);
  bool Chance(int32_t P) { return Next(100) < P; }

  // -- cells of Ground
  char& GroundAt(int32_t X, int32_t Y) { return Ground[static_cast<size_t>(Y) * Width + X]; }
  char GroundAt(int32_t X, int32_t Y) const { return Ground[static_cast<size_t>(Y) * Width + X]; }
  char& UpperAt(int32_t X, int32_t Y) { return Upper[static_cast<size_t>(Y) * Width + X]; }
  bool Inside(int32_t X, int32_t Y) const { return X >= 0 && X < Width && Y >= 0 && Y < Height; }
  bool IsFloorCell(int32_t X, int32_t Y) const { return Inside(X, Y) && GroundAt(X, Y) == '.'; }
  bool IsOpenCell(int32_t X, int32_t Y) const;
  // Breadth-first over open cells from (X, Y): the step distance of every cell, -1 unreached.
  std::vector<int32_t> RegionFrom(int32_t X, int32_t Y) const;
  int32_t OpenAreaSize() const;
  bool RandomFloorCell(int32_t& X, int32_t& Y);
  bool NearUnits(int32_t X, int32_t Y, int32_t R) const;
  bool IsPlace(int32_t X, int32_t Y) const;
  // The digit on the N floor cells nearest to (X, Y) by the region's distance.
  void PlaceNear(int32_t X, int32_t Y, int32_t N, char Digit);

  int32_t Width;
  int32_t Height;
  std::string Ground;  // Height rows of Width map characters
  std::string Upper;
  uint32_t State;
  bool HasUpper = false;
  tavrel::TTavrelStringList Places;
  tavrel::TTavrelStringList Traps;
  std::vector<TGenRect> Buildings;

 private:
  bool TryPlace(int32_t X, int32_t Y, char Letter, int32_t& AreaSize);
  // A random floor cell whose squared distance to both (AX, AY) and (BX, BY) is at least MinSqr,
  // within 200 tries.
  bool FindGroupStart(int32_t AX, int32_t AY, int32_t BX, int32_t BY, int64_t MinSqr, int32_t& X, int32_t& Y);
};

}  // namespace quillan
