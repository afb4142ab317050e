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
