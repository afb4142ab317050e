#include <gtest/gtest.h>

#include <string>

#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameGrid.h"

namespace quillan {
namespace {

using tavrel::TVector3;
using test::MapOf;

TEST(GameGridRays, AdjacentCellsAreAlwaysClear) {
  for (const char A : TerrainChars) {
    for (const char B : TerrainChars) {
      SCOPED_TRACE(std::string(1, A) + B);
      // Straight and diagonal neighbours, walls beside the diagonal.
      const TGridMap M = MapOf({std::string(1, A) + B + "#", std::string("#") + B + "#"});
      for (const float H : {0.1f, 1.0f, 1.7f}) {
        EXPECT_TRUE(M.HasLineOfFire(0, 0, 0, H, 1, 0, 0, H));
        EXPECT_TRUE(M.HasLineOfFire(0, 0, 0, H, 1, 1, 0, H));
      }
    }
  }
}

// A ray along a row at one height across the middle cell, by kind and height; the end cells
// are walls, ignored as the shooter's and the target's.
TEST(GameGridRays, OpeningsByKind) {
  struct TCase {
    char Kind;
    float Height;
    bool Clear;
  };
  const TCase Cases[] = {
      {'.', 0.1f, true},   {'_', 1.0f, true},  {'~', 0.3f, true},   {'^', 1.2f, true},  {'/', 1.0f, true},
      {'#', 1.95f, false}, {'+', 1.0f, false}, {'=', 0.5f, false},  {'=', 0.85f, false}, {'=', 0.95f, true},
      {'=', 1.5f, true},   {'%', 0.85f, false}, {'%', 0.95f, true}, {'%', 1.85f, true}, {'%', 1.95f, false},
      {'!', 0.85f, false}, {'!', 0.95f, true}, {'!', 1.85f, true}, {'!', 1.95f, false}, {':', 1.1f, false},
      {':', 1.2f, true},   {':', 1.55f, true}, {':', 1.65f, false}, {':', 0.5f, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(1, C.Kind) + " at " + std::to_string(C.Height));
    const TGridMap M = MapOf({std::string("#.") + C.Kind + ".#"});
    EXPECT_EQ(M.HasLineOfFire(0, 0, 0, C.Height, 4, 0, 0, C.Height), C.Clear);
  }
  // The end cells are tested unless ignored.
  const TGridMap W = MapOf({"#...#"});
  EXPECT_TRUE(W.TraceRay({0, 1, 0}, {4, 1, 0}, MakeGridPoint(0, 0, 0), MakeGridPoint(4, 0, 0)));
  EXPECT_FALSE(W.TraceRay({0, 1, 0}, {4, 1, 0}, MakeGridPoint(0, 0, 0), MakeGridPoint(2, 0, 0)));
}

// Level rays at, just below and just above the figures of the openings (fence from 0.9, windows
// 0.9 to 1.9, slits 1.15 to 1.6) and of furniture (a sample below its top is blocked), on the
// ground floor and on upper ones, whose heights the floats hold less exactly, both ways.
TEST(GameGridRays, BoundsAtTheirFigures) {
  struct TCase {
    char Kind;
    float Obstacle, Height;
    bool Clear;
  };
  const TCase Cases[] = {
      {'=', 0, 0.89f, false}, {'=', 0, 0.9f, true},  {'=', 0, 0.91f, true},
      {'%', 0, 0.89f, false}, {'%', 0, 0.9f, true},  {'%', 0, 0.91f, true},
      {'%', 0, 1.89f, true},  {'%', 0, 1.9f, true},  {'%', 0, 1.91f, false},
      {'!', 0, 0.89f, false}, {'!', 0, 0.9f, true},  {'!', 0, 1.9f, true},  {'!', 0, 1.91f, false},
      {':', 0, 1.14f, false}, {':', 0, 1.15f, true}, {':', 0, 1.16f, true},
      {':', 0, 1.59f, true},  {':', 0, 1.6f, true},  {':', 0, 1.61f, false},
      {'.', 1.15f, 1.14f, false}, {'.', 1.15f, 1.15f, true}, {'.', 1.15f, 1.16f, true},
      {'=', 1.6f, 1.59f, false},  {'=', 1.6f, 1.6f, true},
  };
  constexpr int32_t Floors = 5;
  for (const TCase& C : Cases) {
    tavrel::TTavrelStringList Lines;
    for (int32_t F = 0; F < Floors; ++F) {
      if (F > 0) Lines.Add("[patro " + std::to_string(F) + "]");
      Lines.Add(std::string("#.") + C.Kind + ".#");
    }
    TGridMap M;
    M.LoadFromLines(Lines);
    for (int32_t F = 0; F < Floors; ++F) {
      SCOPED_TRACE(std::string(1, C.Kind) + " with " + std::to_string(C.Obstacle) + " at " +
                   std::to_string(C.Height) + " on floor " + std::to_string(F));
      if (C.Obstacle > 0) M.SetObstacle(2, 0, F, C.Obstacle, false);
      EXPECT_EQ(M.HasLineOfFire(0, 0, F, C.Height, 4, 0, F, C.Height), C.Clear);
      EXPECT_EQ(M.HasLineOfFire(4, 0, F, C.Height, 0, 0, F, C.Height), C.Clear);
    }
  }
}

// On one floor a line of fire is the same both ways, whatever the two heights (on a centimetre
// grid, through a fence, a window, a slit and furniture, on the ground floor and the next).
TEST(GameGridRays, LineOfFireIsTheSameBothWays) {
  for (const char Kind : {'=', '%', ':'}) {
    TGridMap M = MapOf({std::string("#..") + Kind + "...#", "[patro 1]", std::string("#..") + Kind + "...#"});
    M.SetObstacle(5, 0, 1, 1.15f, false);
    int32_t Differing = 0;
    std::string First;
    for (int32_t F = 0; F < 2; ++F)
      for (int32_t A = 1; A < 200; ++A)
        for (int32_t B = 1; B < 200; ++B) {
          const float HA = static_cast<float>(A) * 0.01f, HB = static_cast<float>(B) * 0.01f;
          if (M.HasLineOfFire(0, 0, F, HA, 7, 0, F, HB) == M.HasLineOfFire(7, 0, F, HB, 0, 0, F, HA)) continue;
          if (Differing++ == 0)
            First = "floor " + std::to_string(F) + " from " + std::to_string(HA) + " to " + std::to_string(HB);
        }
    EXPECT_EQ(Differing, 0) << Kind << ", first: " << First;
  }
}

TEST(GameGridRays, Furniture) {
  TGridMap M = MapOf({"....."});
  M.SetObstacle(2, 0, 0, 1.0f, true);
  EXPECT_FALSE(M.HasLineOfFire(0, 0, 0, 0.8f, 4, 0, 0, 0.8f));
  EXPECT_TRUE(M.HasLineOfFire(0, 0, 0, 1.2f, 4, 0, 0, 1.2f));
  // Furniture blocks only where the kind lets the ray pass at all: in a fence, below 0.9 anyway.
  TGridMap F = MapOf({"..=.."});
  F.SetObstacle(2, 0, 0, 1.3f, false);
  EXPECT_FALSE(F.HasLineOfFire(0, 0, 0, 1.2f, 4, 0, 0, 1.2f));
  EXPECT_TRUE(F.HasLineOfFire(0, 0, 0, 1.4f, 4, 0, 0, 1.4f));
}

TEST(GameGridRays, FloorSlabs) {
  // From floor 0 at 1.5 up to floor 1 at 0.5: the ray meets the slab of floor 1 above column 2
  // on the way up, above column 1 on the way down.
  struct TCase {
    const char* Name;
    const char* Ground;
    const char* Upper;
    bool Clear;
  };
  const TCase Cases[] = {
      {"solid floor above", "....", "....", false},
      {"void where the ray passes", "....", ".__.", true},
      {"stairs below the slab", ".^^.", "....", true},
      {"stairs elsewhere", "^...", "....", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TGridMap M = MapOf({C.Ground, "[patro 1]", C.Upper});
    EXPECT_EQ(M.HasLineOfFire(0, 0, 0, 1.5f, 3, 0, 1, 0.5f), C.Clear);
    EXPECT_EQ(M.HasLineOfFire(3, 0, 1, 0.5f, 0, 0, 0, 1.5f), C.Clear);  // and back down
  }
  // Below the ground floor nothing passes; above the top floor nothing blocks.
  const TGridMap M = MapOf({"...."});
  EXPECT_FALSE(M.TraceRay({0, 0.5f, 0}, {3, -0.5f, 0}, MakeGridPoint(0, 0, 0), MakeGridPoint(3, 0, 0)));
  EXPECT_TRUE(M.TraceRay({0, 2.5f, 0}, {3, 5.0f, 0}, MakeGridPoint(0, 0, 0), MakeGridPoint(3, 0, 0)));
}

TEST(GameGridRays, VisibleFraction) {
  // A bench of 0.4 hides the three lower target points from every eye point; the raised ones
  // (0.4 higher) pass over it.
  TGridMap M = MapOf({"....."});
  M.SetObstacle(3, 0, 0, 0.4f, false);
  const TVector3 Eye{0, 0.5f, 0}, Target{4, 0.1f, 0};
  const TGridPoint A = MakeGridPoint(0, 0, 0), B = MakeGridPoint(4, 0, 0);
  EXPECT_EQ(M.VisibleFraction(Eye, Target, A, B, false), 0.5f);
  EXPECT_EQ(M.VisibleFraction(Eye, Target, A, B, true), 1.0f);
  M.SetObstacle(3, 0, 0, 0.6f, false);
  EXPECT_EQ(M.VisibleFraction(Eye, Target, A, B, false), 0.0f);
  EXPECT_EQ(M.VisibleFraction(Eye, Target, A, B, true), 0.0f);
  M.SetObstacle(3, 0, 0, 0, false);
  EXPECT_EQ(M.VisibleFraction(Eye, Target, A, B, false), 1.0f);

  // A target straight above: the side is (1, 0, 0), so the offset points reach column 3, whose
  // slab is open, while column 2 is roofed.
  const TGridMap U = MapOf({"....", "....", "....", "[patro 1]", "....", "....", "..._"});
  const TGridPoint Below = MakeGridPoint(2, 2, 0), Above = MakeGridPoint(2, 2, 1);
  const float Up = U.VisibleFraction({2.2f, 1.5f, 2}, {2.2f, 3.5f, 2}, Below, Above, false);
  EXPECT_GT(Up, 0.0f);
  EXPECT_LT(Up, 1.0f);
  // From x = 2 the offsets stay in the roofed column.
  EXPECT_EQ(U.VisibleFraction({2, 1.5f, 2.2f}, {2, 3.5f, 2.2f}, Below, Above, false), 0.0f);
}

}  // namespace
}  // namespace quillan
