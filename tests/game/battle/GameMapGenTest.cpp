/*
 * Checks the map generator from its random numbers up to whole maps: a seed must give the same
 * text twice in one process, in a child process and against the texts kept in the test data.
 * GenerateMap serves where the text alone counts; other tests drive a TGen by hand, so that its
 * ground, buildings, traps and places can be inspected before WriteLines turns them into text.
 * That text goes back through TGridMap::LoadFromLines, so writer and reader have to change
 * together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/ProcessTestUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameMapGen.h"

namespace quillan {
namespace {

using tavrel::TTavrelStringList;

// Drops the seed GenerateMap returns. Texts can be compared through it for a nonzero seed only;
// with seed 0 the generator picks its own.
std::string GeneratedText(const TMapGenParams& P) {
  TTavrelStringList Lines;
  GenerateMap(P, Lines);
  return Lines.Text();
}

TMapGenParams WithSeed(int32_t Seed, int32_t Width = 28, int32_t Height = 18) {
  TMapGenParams P;
  DefaultMapGenParams(P);
  P.Seed = Seed;
  P.Width = Width;
  P.Height = Height;
  return P;
}

TEST(GameMapGen, RandomNumbers) {
  // From state 1 the shifts 13, 17 and 5 of xorshift32 give 1 -> 8193 -> 8193 -> 270369. The
  // states are pinned because another sequence would change the map of every stored seed.
  TGen G(12, 10, 1);
  EXPECT_EQ(G.Next(0), 0);  // still advances
  EXPECT_EQ(G.State, 270369u);
  EXPECT_EQ(G.Next(-3), 0);
  EXPECT_EQ(G.State, 67634689u);
  // The remainder is taken while the number is still unsigned, giving 461; 2647435461 does not fit
  // an int32_t.
  EXPECT_EQ(G.Next(1000), static_cast<int32_t>(2647435461u % 1000));
  // A zero state would stay zero under shifts and xors, so seed 0 is replaced.
  EXPECT_EQ(TGen(12, 10, 0).State, 2654435769u);

  TMapGenParams P;
  EXPECT_EQ(P.Width, 28);
  EXPECT_EQ(P.Height, 18);
  EXPECT_EQ(P.Traps, -1);
  EXPECT_TRUE(P.Roofs);

  // The process-wide generator repeats after reseeding, and gives seed 0 a value of 1..2^31-1.
  SetGameRandomSeed(5);
  const int32_t A = GameRandomBelow(1000000);
  SetGameRandomSeed(5);
  EXPECT_EQ(GameRandomBelow(1000000), A);
  EXPECT_EQ(GameRandomBelow(0), 0);
  for (int32_t I = 0; I < 20; ++I) {
    TTavrelStringList Lines;
    // The returned seed is the one really used. Its upper bound lets it go back into the signed
    // Seed parameter, where it must reproduce the text.
    const uint32_t Seed = GenerateMap(WithSeed(0), Lines);
    EXPECT_GE(Seed, 1u);
    EXPECT_LE(Seed, 2147483647u);
    EXPECT_EQ(Lines.Text(), GeneratedText(WithSeed(static_cast<int32_t>(Seed))));
  }
}

// The committed texts of three seeds; TAVREL_UPDATE_REFERENCES=1 writes them anew. A child
// process writes the same text again.
TEST(GameMapGen, SameTextForASeed) {
  const struct {
    const char* File;
    TMapGenParams Params;
  } Cases[] = {{"generated-seed-1.txt", WithSeed(1)},
               {"generated-seed-9.txt", WithSeed(9)},
               {"generated-seed-73.txt", WithSeed(73, 40, 24)}};
  // In the child the variable is set: it writes its text and returns here. Without the return it
  // would reach RunSelf and start a child of its own.
  if (const char* Out = std::getenv("TAVREL_BATTLE_CHILD_OUT")) {
    tavrel::testing::WriteFile(Out, GeneratedText(Cases[0].Params));
    return;
  }
  const bool Update = std::getenv("TAVREL_UPDATE_REFERENCES") != nullptr;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string Text = GeneratedText(C.Params);
    EXPECT_EQ(GeneratedText(C.Params), Text);
    const std::string Path = std::string(TAVREL_TEST_DATA) + "/battle/" + C.File;
    // Written before it is read, so in an updating run the comparison below meets the text just
    // made.
    if (Update) tavrel::testing::WriteFile(Path, Text);
    EXPECT_EQ(tavrel::testing::ReadFile(Path), Text);
  }
  EXPECT_NE(GeneratedText(WithSeed(1)), GeneratedText(WithSeed(2)));

  tavrel::testing::TTempDir Dir;
  const std::string Out = Dir / "child.txt";
  ASSERT_EQ(tavrel::testing::RunSelf("GameMapGen.SameTextForASeed", {{"TAVREL_BATTLE_CHILD_OUT", Out}}), 0);
  EXPECT_EQ(tavrel::testing::ReadFile(Out), GeneratedText(Cases[0].Params));
}

TEST(GameMapGen, SmallestMap) {
  TGen G(5, 4, 3);
  EXPECT_EQ(G.Width, 12);
  EXPECT_EQ(G.Height, 10);
  const TGenPassCounts C = G.PassCounts(TMapGenParams());
  EXPECT_EQ(C.Buildings, 1);
  EXPECT_EQ(C.WallSegments, 1);
  EXPECT_EQ(C.Fences, 1);
  EXPECT_EQ(C.RoughPatches, 1);
  EXPECT_EQ(C.OutdoorFurniture, 0);
  EXPECT_EQ(C.Traps, 1);
  TMapGenParams Three;
  Three.Traps = 3;
  EXPECT_EQ(G.PassCounts(Three).Traps, 3);
  // The cells inside the border count, divided as integers: 416 / 70 = 5. The smallest map has 10
  // * 8 = 80 of them, which agrees with the 1 above.
  EXPECT_EQ(TGen(28, 18, 3).PassCounts(TMapGenParams()).WallSegments, 26 * 16 / 70);

  TTavrelStringList Lines;
  GenerateMap(WithSeed(3, 5, 4), Lines);
  TGridMap M;
  M.LoadFromLines(Lines);
  EXPECT_EQ(M.Width, 12);
  EXPECT_EQ(M.Height, 10);
  // "# " starts a comment for the reader, so this line adds no row to the height of 10.
  EXPECT_EQ(Lines[0], "# Nahodne vygenerovana mapa");
  EXPECT_EQ(Lines[1], "[patro 0]");
  EXPECT_EQ(Lines[2], std::string(12, '#'));
}

TEST(GameMapGen, NoFloorForTheStart) {
  TGen G(12, 10, 11);
  std::fill(G.Ground.begin(), G.Ground.end(), '#');
  G.PlaceUnits(TMapGenParams());
  TTavrelStringList Lines;
  G.WriteLines(Lines);
  const std::string Text = Lines.Text();
  // The header "[patro 0]" holds a 0, so the search takes the team digits 1 to 9 only.
  EXPECT_EQ(Text.find_first_of("123456789"), std::string::npos);
  EXPECT_EQ(Text.find("[mista]"), std::string::npos);
  EXPECT_TRUE(G.Places.Empty());
}

// Over many seeds and sizes: buildings keep their distance, traps their places, the walkable
// area stays in one piece, and the text reads back as the generator describes it.
TEST(GameMapGen, MapsOfManySeeds) {
  int32_t Uppers = 0, TrapCount = 0, Letters = 0;
  for (int32_t Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE(Seed);
    // Widths run from 20 to 44 and heights from 14 to 30; seed 30 gives 25 x 27.
    TMapGenParams P = WithSeed(Seed, 20 + Seed % 25, 14 + Seed % 17);
    P.Roofs = Seed % 5 != 0;
    P.Traps = Seed % 3 == 0 ? 6 : -1;
    TGen G(P.Width, P.Height, static_cast<uint32_t>(P.Seed));
    G.Build(P);

    // Footprints (the interiors and their walls) keep a cell of floor from each other and from
    // the border.
    for (size_t I = 0; I < G.Buildings.size(); ++I) {
      const TGenRect& A = G.Buildings[I];
      // The rectangle is the interior and its wall lies one cell further out. Column 0 is the
      // border and column 1 stays free, so a wall starts at 2 or later.
      EXPECT_GE(A.X1 - 1, 2);
      EXPECT_GE(A.Y1 - 1, 2);
      EXPECT_LE(A.X2 + 1, G.Width - 3);
      EXPECT_LE(A.Y2 + 1, G.Height - 3);
      for (size_t J = I + 1; J < G.Buildings.size(); ++J) {
        const TGenRect& B = G.Buildings[J];
        // One axis is enough. With A.X2 = 5 the wall is at 6 and the gap at 7, so B's wall may
        // start at 8: 7 < 8 holds, while a wall at 7 fails.
        const bool Apart = A.X2 + 1 + 1 < B.X1 - 1 || B.X2 + 1 + 1 < A.X1 - 1 || A.Y2 + 1 + 1 < B.Y1 - 1 ||
                           B.Y2 + 1 + 1 < A.Y1 - 1;
        EXPECT_TRUE(Apart) << I << " and " << J;
      }
    }

    int32_t Open = 0;
    for (int32_t Y = 0; Y < G.Height; ++Y)
      for (int32_t X = 0; X < G.Width; ++X) Open += G.IsOpenCell(X, Y);
    // The sizes agree only if no open cell is cut off from the area that OpenAreaSize measures.
    EXPECT_EQ(G.OpenAreaSize(), Open);

    for (const std::string& T : G.Traps) {
      int32_t X = -1, Y = -1;
      ASSERT_EQ(std::sscanf(T.c_str(), "%d,%d,0=?", &X, &Y), 2) << T;
      const char C = G.GroundAt(X, Y);
      EXPECT_TRUE(C == '+' || C == 'B' || C == 'C' || (C == '.' && !G.IsPlace(X, Y))) << T << " on " << C;
      EXPECT_FALSE(G.NearUnits(X, Y, 4)) << T;
      ++TrapCount;
    }
    // Checked one way only: a map with roofs allowed may still end up without an upper floor.
    if (!P.Roofs) {
      EXPECT_FALSE(G.HasUpper);
    }
    Uppers += G.HasUpper;

    TTavrelStringList Lines;
    G.WriteLines(Lines);
    // The reader takes 'X' for plain floor without complaint, so a leftover one has to be looked
    // for in the text.
    EXPECT_EQ(Lines.Text().find('X'), std::string::npos);
    TGridMap M;
    M.LoadFromLines(Lines);
    EXPECT_EQ(M.Floors, G.HasUpper ? 2 : 1);
    EXPECT_EQ(M.Width, G.Width);
    EXPECT_EQ(M.Height, G.Height);
    EXPECT_TRUE(M.Traps.EqualsExactly(G.Traps));
    EXPECT_TRUE(M.Places.EqualsExactly(G.Places));
    for (int32_t I = 0; I < M.Places.Count(); ++I) {
      int32_t X, Y, F;
      EXPECT_TRUE(M.FindPlace(M.Places.Names(I), X, Y, F));
      EXPECT_EQ(M.Places.Names(I), "hlidka_" + std::to_string(I + 1));
    }
    Letters += M.ObjectLetters.Count();
    EXPECT_GE(std::count_if(M.Cells.begin(), M.Cells.end(), [](const TGridCell& C) { return C.Team == 1; }), 1);
  }
  // The checks above did meet upper floors, traps and furniture.
  EXPECT_GT(Uppers, 10);
  // Twenty of the sixty seeds ask for six traps, the others leave the number to the generator.
  EXPECT_GT(TrapCount, 60);
  EXPECT_GT(Letters, 100);
}

}  // namespace
}  // namespace quillan
