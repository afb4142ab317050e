/*
 * Generates random battle maps as text lines in the format that TGridMap::LoadFromLines reads.
 * GenerateMap settles on a seed, and a TGen then works on two character grids, the ground and a
 * possible upper floor, in a fixed chain of passes: buildings, walls, fences and rough ground, the
 * reduction to one connected region, units, then windows, furniture and traps. Later passes read
 * the characters left by earlier ones, and all draw from one random stream, so the order of passes
 * and draws decides which map a seed gives. A separate process-wide generator supplies seeds and
 * other random numbers.
 */
#include "game/battle/GameMapGen.h"

#include <algorithm>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelTimeUtils.h"

namespace quillan {

using namespace tavrel;

// -----------------------------------------------------------------------------------------------
// The process-wide generator

namespace {

// xorshift64*: a state that is never 0.
struct TGameRandom {
  // 0 means not seeded yet; from there the shifts would yield 0 for ever.
  uint64_t State = 0;
  void Seed(uint64_t S) { State = S == 0 ? 0x9E3779B97F4A7C15ull : S; }
  // The multiplication shapes only the result, of which the upper 32 bits are returned; it does
  // not flow back into State.
  uint32_t Next() {
    State ^= State >> 12;
    State ^= State << 25;
    State ^= State >> 27;
    return static_cast<uint32_t>((State * 0x2545F4914F6CDD1Dull) >> 32);
  }
};

// Seeds itself from the clock and the timer on first use, so callers need no setup.
TGameRandom& GameRandom() {
  static TGameRandom R;
  if (R.State == 0) R.Seed((static_cast<uint64_t>(TickCount32()) << 32) ^ ReadTimer());
  return R;
}

}  // namespace

// Gives 0 to N − 1. For N of 0 or less it returns 0 without drawing, so the sequence does not
// advance.
int32_t GameRandomBelow(int32_t N) {
  if (N <= 0) return 0;
  return static_cast<int32_t>(GameRandom().Next() % static_cast<uint32_t>(N));
}

// The same seed repeats the sequence, and with it the seeds that GenerateMap picks for itself.
void SetGameRandomSeed(uint32_t Seed) { GameRandom().Seed(Seed); }

// -----------------------------------------------------------------------------------------------
// Parameters and the entry point

void DefaultMapGenParams(TMapGenParams& Params) { Params = TMapGenParams(); }

// Returns the seed really used, so that a map made from a random seed can be generated again with
// the same parameters.
uint32_t GenerateMap(const TMapGenParams& Params, TTavrelStringList& Lines) {
  uint32_t Seed = static_cast<uint32_t>(Params.Seed);
  // A seed of 0 asks for a random one. The draw gives 0 to 2147483646, so adding 1 keeps the
  // result above 0 and within 31 bits.
  if (Seed == 0) Seed = static_cast<uint32_t>(GameRandomBelow(2147483647)) + 1;
  TGen Gen(Params.Width, Params.Height, Seed);
  Gen.Build(Params);
  Gen.WriteLines(Lines);
  return Seed;
}

// -----------------------------------------------------------------------------------------------
// TGen

namespace {

// The digits that stand for units on the grid; '0' is not one of them.
bool IsDigitChar(char C) { return C >= '1' && C <= '9'; }

// The letters that furniture draws from: 0..7 indoors, 8..14 outdoors.
constexpr const char* FurnitureLetters = "KKRSSBCPBBUZZHH";

}  // namespace

// Raises the size to at least 12 by 10, which keeps the ranges passed to Next in the later passes
// positive. The ground starts as floor within a border of wall, the upper level as void. A seed of
// 0 is replaced, since xorshift cannot leave 0.
TGen::TGen(int32_t AWidth, int32_t AHeight, uint32_t Seed)
    : Width(std::max(12, AWidth)), Height(std::max(10, AHeight)), State(Seed == 0 ? 2654435769u : Seed) {
  const size_t N = static_cast<size_t>(Width) * static_cast<size_t>(Height);
  Ground.assign(N, '.');
  Upper.assign(N, '_');
  for (int32_t X = 0; X < Width; ++X) GroundAt(X, 0) = GroundAt(X, Height - 1) = '#';
  for (int32_t Y = 0; Y < Height; ++Y) GroundAt(0, Y) = GroundAt(Width - 1, Y) = '#';
}

// Advances the state even when N is 0 or less, unlike GameRandomBelow. Adding, removing or
// reordering a call changes everything drawn after it, and so the map of every seed.
int32_t TGen::Next(int32_t N) {
  State ^= State << 13;
  State ^= State >> 17;
  State ^= State << 5;
  return N > 0 ? static_cast<int32_t>(State % static_cast<uint32_t>(N)) : 0;
}

// Counts floor, closed doors, stairs, rough ground and units as passable. Fences, windows and
// furniture are not, although a fence or window can be vaulted in play, so connectivity never
// depends on a vault.
bool TGen::IsOpenCell(int32_t X, int32_t Y) const {
  if (!Inside(X, Y)) return false;
  const char C = GroundAt(X, Y);
  return C == '.' || C == '+' || C == '^' || C == '~' || IsDigitChar(C);
}

// Breadth-first search that gives each cell its number of steps from the start, a diagonal
// counting as one step, and −1 where it cannot reach. The start gets 0 without being tested for
// openness.
std::vector<int32_t> TGen::RegionFrom(int32_t X, int32_t Y) const {
  std::vector<int32_t> Dist(Ground.size(), -1);
  if (!Inside(X, Y)) return Dist;
  std::vector<int32_t> Queue;
  Queue.reserve(Ground.size());
  Dist[static_cast<size_t>(Y) * Width + X] = 0;
  Queue.push_back(Y * Width + X);
  // The queue is read by a moving head and never shortened. A cell enters once at most, so the
  // space reserved above is enough.
  for (size_t Head = 0; Head < Queue.size(); ++Head) {
    const int32_t I = Queue[Head];
    const int32_t CX = I % Width, CY = I / Width;
    for (int32_t DY = -1; DY <= 1; ++DY) {
      for (int32_t DX = -1; DX <= 1; ++DX) {
        if (DX == 0 && DY == 0) continue;
        const int32_t NX = CX + DX, NY = CY + DY;
        if (!IsOpenCell(NX, NY)) continue;
        // A diagonal step needs both cells beside it open, as in the movement search; otherwise
        // regions touching only at a corner would count as one.
        if (DX != 0 && DY != 0 && !(IsOpenCell(CX + DX, CY) && IsOpenCell(CX, CY + DY))) continue;
        const int32_t N = NY * Width + NX;
        if (Dist[N] >= 0) continue;
        Dist[N] = Dist[I] + 1;
        Queue.push_back(N);
      }
    }
  }
  return Dist;
}

// Measures the region of the first open cell in row order. That equals the whole open area only
// while there is a single region, which KeepLargestRegion sets up and TryPlace preserves.
int32_t TGen::OpenAreaSize() const {
  for (int32_t Y = 0; Y < Height; ++Y) {
    for (int32_t X = 0; X < Width; ++X) {
      if (!IsOpenCell(X, Y)) continue;
      const std::vector<int32_t> Dist = RegionFrom(X, Y);
      return static_cast<int32_t>(std::count_if(Dist.begin(), Dist.end(), [](int32_t D) { return D >= 0; }));
    }
  }
  return 0;
}

// Draws inside the border, up to 500 times. After false, X and Y hold the last cell tried, not a
// usable one.
bool TGen::RandomFloorCell(int32_t& X, int32_t& Y) {
  for (int32_t Try = 0; Try < 500; ++Try) {
    X = 1 + Next(Width - 2);
    Y = 1 + Next(Height - 2);
    if (IsFloorCell(X, Y)) return true;
  }
  return false;
}

// Looks at the whole square of R cells each way, corners included: R = 1 covers 3 by 3 cells.
bool TGen::NearUnits(int32_t X, int32_t Y, int32_t R) const {
  for (int32_t CY = Y - R; CY <= Y + R; ++CY)
    for (int32_t CX = X - R; CX <= X + R; ++CX)
      if (Inside(CX, CY) && IsDigitChar(GroundAt(CX, CY))) return true;
  return false;
}

// Entries have the form name=X,Y,floor. The '=' and the last comma belong to the key, so that 5,7
// matches neither 15,7 nor 5,70.
bool TGen::IsPlace(int32_t X, int32_t Y) const {
  const std::string Key = Format("=%d,%d,", X, Y);
  for (const std::string& P : Places)
    if (P.find(Key) != std::string::npos) return true;
  return false;
}

// Puts the digit on the N plain floor cells with the fewest steps from X, Y, or on fewer when not
// enough can be reached. Cells that already hold a unit are no longer '.', so groups never
// overwrite each other.
void TGen::PlaceNear(int32_t X, int32_t Y, int32_t N, char Digit) {
  const std::vector<int32_t> Dist = RegionFrom(X, Y);
  std::vector<int32_t> Cells;
  for (int32_t I = 0; I < static_cast<int32_t>(Ground.size()); ++I)
    if (Dist[I] >= 0 && Ground[I] == '.') Cells.push_back(I);
  // Selection sort, as far as needed: the first smallest distance, swapped to the front.
  const int32_t Count = std::min<int32_t>(N, static_cast<int32_t>(Cells.size()));
  for (int32_t I = 0; I < Count; ++I) {
    int32_t Best = I;
    for (int32_t J = I + 1; J < static_cast<int32_t>(Cells.size()); ++J)
      if (Dist[Cells[J]] < Dist[Cells[Best]]) Best = J;
    std::swap(Cells[I], Cells[Best]);
    Ground[Cells[I]] = Digit;
  }
}

// One item per PerCells cells inside the border, rounded down: a map of 40 by 30 has 38 × 28 =
// 1064 inner cells, which at 110 gives 9.
int32_t TGen::InnerCount(int32_t PerCells) const {
  const int64_t A = int64_t(Width - 2) * (Height - 2);
  return static_cast<int32_t>(std::min<int64_t>(A / PerCells, std::numeric_limits<int32_t>::max()));
}

// A negative Traps takes the number from the size, at least 1: 1064 inner cells give 1064 / 320 =
// 3. A value of 0 stays 0 and places none.
TGenPassCounts TGen::PassCounts(const TMapGenParams& Params) const {
  return {std::max(1, InnerCount(110)), InnerCount(70),  InnerCount(60),
          InnerCount(45),               InnerCount(110), Params.Traps >= 0 ? Params.Traps : std::max(1, InnerCount(320))};
}

// Obstacles come before KeepLargestRegion, because they can cut the ground apart, and units after
// it, so that they share one region. PruneUpper also needs its result, as stairs may have been
// walled up. Without Furniture the windows and traps are left out too.
void TGen::Build(const TMapGenParams& Params) {
  const TGenPassCounts C = PassCounts(Params);
  PlaceBuildings(C.Buildings, Params.Roofs);
  PlaceWallSegments(C.WallSegments);
  PlaceFences(C.Fences);
  PlaceRough(C.RoughPatches);
  KeepLargestRegion();
  PruneUpper();
  PlaceUnits(Params);
  if (!Params.Furniture) return;
  PlaceWindows();
  PlaceFurniture();
  PlaceTraps(C.Traps);
}

void TGen::PlaceBuildings(int32_t Count, bool Roofs) {
  for (int32_t B = 0; B < Count; ++B) {
    for (int32_t Attempt = 0; Attempt < 40; ++Attempt) {
      // Outer sizes, walls included: 5 to 8 wide and 4 to 7 high.
      const int32_t W = Next(4) + 5;
      const int32_t H = Next(4) + 4;
      // Leaves room for the margin next to the border. With a map width of 12 and W = 5, X is
      // drawn from 2 to 5, so the building ends at column 9 at most and its margin at 10, inside
      // the wall at 11.
      if (Width <= W + 4 || Height <= H + 4) continue;
      const int32_t X = Next(Width - W - 3) + 2;
      const int32_t Y = Next(Height - H - 3) + 2;
      // The footprint and a margin of one cell must be floor.
      bool Free = true;
      for (int32_t CY = Y - 1; CY <= Y + H && Free; ++CY)
        for (int32_t CX = X - 1; CX <= X + W && Free; ++CX) Free = IsFloorCell(CX, CY);
      if (!Free) continue;
      for (int32_t CY = Y; CY < Y + H; ++CY)
        for (int32_t CX = X; CX < X + W; ++CX)
          GroundAt(CX, CY) = (CY == Y || CY == Y + H - 1 || CX == X || CX == X + W - 1) ? '#' : '.';
      // Door positions leave out the corners, where a door would not lead inside. Two doors may
      // fall on the same cell.
      const int32_t Doors = Next(2) + 1;
      for (int32_t D = 0; D < Doors; ++D) {
        int32_t DX, DY;
        switch (Next(4)) {
          case 0: DX = X + 1 + Next(W - 2); DY = Y; break;
          case 1: DX = X + 1 + Next(W - 2); DY = Y + H - 1; break;
          case 2: DX = X; DY = Y + 1 + Next(H - 2); break;
          default: DX = X + W - 1; DY = Y + 1 + Next(H - 2); break;
        }
        GroundAt(DX, DY) = '+';
      }
      // Stores the interior without the walls, both corners included; PlaceFurniture draws its
      // cells from it.
      Buildings.push_back({X + 1, Y + 1, X + W - 2, Y + H - 2});
      if (Roofs && Chance(60)) {
        HasUpper = true;
        // A flat roof is walkable up to its edge; otherwise a wall runs round it.
        const bool Flat = Chance(50);
        for (int32_t CY = Y; CY < Y + H; ++CY)
          for (int32_t CX = X; CX < X + W; ++CX)
            UpperAt(CX, CY) = (!Flat && (CY == Y || CY == Y + H - 1 || CX == X || CX == X + W - 1)) ? '#' : '.';
        // The stairs lie in the interior, where the roof above is '.' in both forms, so they
        // always start out with a walkable cell over them.
        const int32_t SX = X + 1 + Next(W - 2);
        const int32_t SY = Y + 1 + Next(H - 2);
        GroundAt(SX, SY) = '^';
      }
      break;
    }
  }
}

// Segments of 1 to 3 cells. Only plain floor is turned into wall, so doors and stairs are kept,
// and a segment may have gaps.
void TGen::PlaceWallSegments(int32_t Count) {
  for (int32_t S = 0; S < Count; ++S) {
    const int32_t X = 2 + Next(Width - 4);
    const int32_t Y = 2 + Next(Height - 4);
    const int32_t N = Next(3) + 1;
    const bool Horizontal = Chance(50);
    for (int32_t I = 0; I < N; ++I) {
      const int32_t CX = Horizontal ? X + I : X, CY = Horizontal ? Y : Y + I;
      if (IsFloorCell(CX, CY)) GroundAt(CX, CY) = '#';
    }
  }
}

void TGen::PlaceFences(int32_t Count) {
  for (int32_t S = 0; S < Count; ++S) {
    const int32_t X = 1 + Next(Width - 2);
    const int32_t Y = 1 + Next(Height - 2);
    const int32_t N = Next(4) + 3;
    const bool Horizontal = Chance(50);
    for (int32_t I = 0; I < N; ++I) {
      const int32_t CX = Horizontal ? X + I : X, CY = Horizontal ? Y : Y + I;
      // A fence cell needs plain floor on both sides across its line, which leaves a cell to vault
      // from and one to land on. The test is made cell by cell, so a fence can be interrupted.
      const bool Across = Horizontal ? IsFloorCell(CX, CY - 1) && IsFloorCell(CX, CY + 1)
                                     : IsFloorCell(CX - 1, CY) && IsFloorCell(CX + 1, CY);
      if (IsFloorCell(CX, CY) && Across) GroundAt(CX, CY) = '=';
    }
  }
}

// Each patch is a random walk of 2 to 5 cells that may stand still, turn back or move diagonally,
// so it can mark fewer cells than it has steps.
void TGen::PlaceRough(int32_t Count) {
  for (int32_t S = 0; S < Count; ++S) {
    int32_t X = 1 + Next(Width - 2);
    int32_t Y = 1 + Next(Height - 2);
    const int32_t N = Next(4) + 2;
    for (int32_t I = 0; I < N; ++I) {
      if (IsFloorCell(X, Y)) GroundAt(X, Y) = '~';
      X += Next(3) - 1;
      Y += Next(3) - 1;
    }
  }
}

// Walls up every open region but the largest, so that all remaining open cells can reach each
// other.
void TGen::KeepLargestRegion() {
  std::vector<int32_t> Label(Ground.size(), -1);
  std::vector<int32_t> Sizes;
  for (int32_t Y = 0; Y < Height; ++Y) {
    for (int32_t X = 0; X < Width; ++X) {
      const size_t I = static_cast<size_t>(Y) * Width + X;
      // A cell already labelled belongs to a region that has been measured, so each region is
      // searched once.
      if (!IsOpenCell(X, Y) || Label[I] >= 0) continue;
      const std::vector<int32_t> Dist = RegionFrom(X, Y);
      const int32_t Region = static_cast<int32_t>(Sizes.size());
      int32_t Size = 0;
      for (size_t J = 0; J < Dist.size(); ++J)
        if (Dist[J] >= 0) {
          Label[J] = Region;
          ++Size;
        }
      Sizes.push_back(Size);
    }
  }
  if (Sizes.size() <= 1) return;
  // Among regions of equal size the first found wins, which keeps the result the same for a seed.
  const int32_t Largest = static_cast<int32_t>(std::max_element(Sizes.begin(), Sizes.end()) - Sizes.begin());
  for (size_t I = 0; I < Ground.size(); ++I) {
    if (Label[I] < 0 || Label[I] == Largest) continue;
    Ground[I] = '#';
    // A roof over a cell walled up here is closed as well; its stairs are gone with the ground.
    if (Upper[I] == '.') Upper[I] = '#';
  }
}

// Closes the parts of the upper floor that no stairs lead to. The fill starts above every
// remaining staircase and spreads in the four straight directions only.
void TGen::PruneUpper() {
  if (!HasUpper) return;
  std::vector<uint8_t> Marked(Ground.size(), 0);
  std::vector<int32_t> Stack;
  for (size_t I = 0; I < Ground.size(); ++I)
    if (Ground[I] == '^' && Upper[I] == '.') {
      Marked[I] = 1;
      Stack.push_back(static_cast<int32_t>(I));
    }
  static constexpr int32_t Dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!Stack.empty()) {
    const int32_t I = Stack.back();
    Stack.pop_back();
    for (const auto& D : Dirs) {
      const int32_t NX = I % Width + D[0], NY = I / Width + D[1];
      if (!Inside(NX, NY)) continue;
      const int32_t N = NY * Width + NX;
      if (Marked[N] || Upper[N] != '.') continue;
      Marked[N] = 1;
      Stack.push_back(N);
    }
  }
  for (size_t I = 0; I < Upper.size(); ++I)
    if (Upper[I] == '.' && !Marked[I]) Upper[I] = '#';
}

// Seeks a floor cell at a straight-line distance from both A and B. MinSqr is that distance
// squared: 36 asks for at least 6 cells. Returns false after 200 tries, with X and Y not to be
// used.
bool TGen::FindGroupStart(int32_t AX, int32_t AY, int32_t BX, int32_t BY, int64_t MinSqr, int32_t& X, int32_t& Y) {
  const auto Sqr = [](int64_t V) { return V * V; };
  for (int32_t Try = 0; Try < 200; ++Try) {
    if (!RandomFloorCell(X, Y)) continue;
    if (Sqr(X - AX) + Sqr(Y - AY) >= MinSqr && Sqr(X - BX) + Sqr(Y - BY) >= MinSqr) return true;
  }
  return false;
}

void TGen::PlaceUnits(const TMapGenParams& Params) {
  int32_t PX, PY;
  if (!RandomFloorCell(PX, PY)) return;
  // The inner corner is used only when no floor cell lies far enough away.
  int32_t EX = Width - 2, EY = Height - 2;
  {
    const std::vector<int32_t> Dist = RegionFrom(PX, PY);
    const int32_t D = *std::max_element(Dist.begin(), Dist.end());
    std::vector<int32_t> Candidates;
    // Enemies start at 60 percent or more of the greatest distance from the player: with D = 25,
    // from 150 / 10 = 15 steps on. Unreachable cells hold −1 and drop out.
    for (int32_t I = 0; I < static_cast<int32_t>(Ground.size()); ++I)
      if (Ground[I] == '.' && Dist[I] >= (D * 6) / 10) Candidates.push_back(I);
    if (!Candidates.empty()) {
      const int32_t E = Candidates[Next(static_cast<int32_t>(Candidates.size()))];
      EX = E % Width;
      EY = E / Width;
    }
  }
  PlaceNear(PX, PY, std::max(1, Params.PlayerUnits), '1');
  PlaceNear(EX, EY, std::max(1, Params.Enemies), '2');

  int32_t CX, CY;
  if (Params.Herd >= 1 && FindGroupStart(PX, PY, EX, EY, 36, CX, CY)) {
    // Drawn once per herd, so all of its animals share a digit, and drawn only after a place was
    // found.
    const char Digit = Next(2) == 0 ? '3' : '7';
    PlaceNear(CX, CY, Params.Herd, Digit);
  }
  if (Params.Wolves >= 1 && FindGroupStart(PX, PY, EX, EY, 49, CX, CY)) PlaceNear(CX, CY, Params.Wolves, '6');
  if (Params.Civilians >= 1)
    for (int32_t C = 0; C < Params.Civilians; ++C)
      if (FindGroupStart(PX, PY, EX, EY, 25, CX, CY)) PlaceNear(CX, CY, 1, '5');
  if (Params.Guards >= 1 && FindGroupStart(PX, PY, EX, EY, 64, CX, CY)) {
    PlaceNear(CX, CY, Params.Guards, '4');
    // Measured in steps from the guards' start, so that the points chosen below can be reached on
    // foot.
    const std::vector<int32_t> Dist = RegionFrom(CX, CY);
    int32_t Found = 0;
    for (int32_t Try = 0; Try < 400 && Found < 3; ++Try) {
      const int32_t X = 1 + Next(Width - 2);
      const int32_t Y = 1 + Next(Height - 2);
      const int32_t D = Dist[static_cast<size_t>(Y) * Width + X];
      // Keeps points 4 to 14 steps away; the lower limit also rejects the −1 of unreachable cells.
      // The first one might read "hlidka_1=12,7,0".
      if (D < 4 || D > 14 || GroundAt(X, Y) != '.') continue;
      ++Found;
      Places.Add(Format("hlidka_%d=%d,%d,0", Found, X, Y));
    }
  }
}

// Turns wall cells into windows or slits where a straight piece of wall has floor or a unit on
// both sides. Corners, ends and the outer border do not qualify.
void TGen::PlaceWindows() {
  const auto Walkable = [this](int32_t X, int32_t Y) {
    const char C = GroundAt(X, Y);
    return C == '.' || IsDigitChar(C);
  };
  for (int32_t Y = 1; Y <= Height - 2; ++Y) {
    for (int32_t X = 1; X <= Width - 2; ++X) {
      if (GroundAt(X, Y) != '#') continue;
      const bool Across = GroundAt(X - 1, Y) == '#' && GroundAt(X + 1, Y) == '#' && Walkable(X, Y - 1) &&
                          Walkable(X, Y + 1);
      const bool Along = GroundAt(X, Y - 1) == '#' && GroundAt(X, Y + 1) == '#' && Walkable(X - 1, Y) &&
                         Walkable(X + 1, Y);
      if (!Across && !Along) continue;
      // Any opening among the eight neighbours rules the cell out, including windows made earlier
      // in this same scan, so two never touch.
      bool Opening = false;
      for (int32_t DY = -1; DY <= 1 && !Opening; ++DY)
        for (int32_t DX = -1; DX <= 1 && !Opening; ++DX) {
          const char C = GroundAt(X + DX, Y + DY);
          Opening = C == '%' || C == '+' || C == '/' || C == ':';
        }
      if (Opening) continue;
      if (Chance(22)) GroundAt(X, Y) = Chance(18) ? ':' : '%';
    }
  }
}

// Places the letter on trial and takes it back if it cuts anything off. From an area of 200, a
// result of 199 lost just the cell itself and stays; 198 means another cell became unreachable.
// AreaSize must hold the current area and is updated on success.
bool TGen::TryPlace(int32_t X, int32_t Y, char Letter, int32_t& AreaSize) {
  if (!IsFloorCell(X, Y) || IsPlace(X, Y)) return false;
  GroundAt(X, Y) = Letter;
  const int32_t Size = OpenAreaSize();
  if (Size >= AreaSize - 1) {
    AreaSize = Size;
    return true;
  }
  GroundAt(X, Y) = '.';
  return false;
}

void TGen::PlaceFurniture() {
  int32_t Area = OpenAreaSize();
  // These letters are placed only with a wall directly beside them on one of the four sides;
  // windows and slits count as wall.
  const auto NeedsWall = [](char L) { return L == 'B' || L == 'C' || L == 'K' || L == 'P' || L == 'R'; };
  const auto IsWall = [this](int32_t X, int32_t Y) {
    if (!Inside(X, Y)) return false;
    const char C = GroundAt(X, Y);
    return C == '#' || C == '%' || C == ':';
  };
  for (const TGenRect& R : Buildings) {
    // Between 1 and 3 pieces, and one more for an interior above 16 cells: 6 by 3 is 18 and gets 2
    // to 4.
    const int32_t N = Next(3) + 1 + ((R.X2 - R.X1 + 1) * (R.Y2 - R.Y1 + 1) > 16 ? 1 : 0);
    int32_t Placed = 0;
    for (int32_t Attempt = 0; Attempt < 40 && Placed < N; ++Attempt) {
      const int32_t X = R.X1 + Next(R.X2 - R.X1 + 1);
      const int32_t Y = R.Y1 + Next(R.Y2 - R.Y1 + 1);
      const char Letter = FurnitureLetters[Next(8)];
      if (NeedsWall(Letter) && !(IsWall(X + 1, Y) || IsWall(X - 1, Y) || IsWall(X, Y + 1) || IsWall(X, Y - 1)))
        continue;
      // Keeps all eight cells round a door or stairs free of furniture.
      bool Blocked = false;
      for (int32_t DY = -1; DY <= 1 && !Blocked; ++DY)
        for (int32_t DX = -1; DX <= 1 && !Blocked; ++DX) {
          if (!Inside(X + DX, Y + DY)) continue;
          const char C = GroundAt(X + DX, Y + DY);
          Blocked = C == '+' || C == '/' || C == '^';
        }
      if (Blocked || NearUnits(X, Y, 1)) continue;
      if (TryPlace(X, Y, Letter, Area)) ++Placed;
    }
  }
  const int32_t Outdoor = InnerCount(110);
  int32_t Placed = 0;
  for (int64_t Attempt = 0; Attempt < int64_t(20) * Outdoor && Placed < Outdoor; ++Attempt) {
    int32_t X, Y;
    // When 500 draws find no plain floor the map is as good as full, and further attempts would
    // only repeat them.
    if (!RandomFloorCell(X, Y)) break;
    if (NearUnits(X, Y, 2)) continue;
    if (TryPlace(X, Y, FurnitureLetters[8 + Next(7)], Area)) ++Placed;
  }
}

void TGen::PlaceTraps(int32_t Count) {
  int32_t Placed = 0;
  for (int64_t Attempt = 0; Attempt < int64_t(Count) * 60 && Placed < Count; ++Attempt) {
    const int32_t X = 1 + Next(Width - 2);
    const int32_t Y = 1 + Next(Height - 2);
    const int32_t R = Next(10);
    const char C = GroundAt(X, Y);
    // The draw first picks the sort of cell wanted: 0 to 3 a closed door, 4 to 6 furniture 'B' or
    // 'C', 7 to 9 plain floor that is not a named place. A cell that does not fit costs one
    // attempt.
    if (R <= 3 ? C != '+' : R <= 6 ? (C != 'B' && C != 'C') : (C != '.' || IsPlace(X, Y))) continue;
    if (NearUnits(X, Y, 4)) continue;
    const std::string Key = Format("%d,%d,0", X, Y);
    bool Used = false;
    // One trap per cell: the comparison runs up to and including the '=', so only an entry for
    // exactly this cell matches.
    for (const std::string& T : Traps)
      if (T.compare(0, Key.size() + 1, Key + "=") == 0) Used = true;
    if (Used) continue;
    Traps.Add(Key + "=?");
    ++Placed;
  }
}

// The first line starts with "# ", which the loader skips. The upper rows mark void with '_'
// rather than a space, so the loader does not trim them, and they are written only when some
// building got a roof.
void TGen::WriteLines(TTavrelStringList& Lines) const {
  Lines.Clear();
  Lines.Add("# Nahodne vygenerovana mapa");
  Lines.Add("[patro 0]");
  for (int32_t Y = 0; Y < Height; ++Y) Lines.Add(Ground.substr(static_cast<size_t>(Y) * Width, Width));
  if (HasUpper) {
    Lines.Add("[patro 1]");
    for (int32_t Y = 0; Y < Height; ++Y) Lines.Add(Upper.substr(static_cast<size_t>(Y) * Width, Width));
  }
  if (!Places.Empty()) {
    Lines.Add("[mista]");
    Lines.AddRange(Places);
  }
  if (!Traps.Empty()) {
    Lines.Add("[pasti]");
    Lines.AddRange(Traps);
  }
}

}  // namespace quillan
