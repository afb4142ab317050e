#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "base/LogTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameGrid.h"

namespace quillan {
namespace {

using tavrel::TTavrelStringList;
using test::LinesOf;
using test::MapOf;

// The map's terrain as one row of characters per floor and row, for comparisons.
std::string TerrainText(const TGridMap& M) {
  std::string S;
  for (int32_t F = 0; F < M.Floors; ++F)
    for (int32_t Y = 0; Y < M.Height; ++Y) {
      for (int32_t X = 0; X < M.Width; ++X) S += TerrainChars[M.Cell(X, Y, F).Kind];
      S += '\n';
    }
  return S;
}

TEST(GameGridText, SizesFloorsAndFillers) {
  // "#  " loses its blanks before it is classified: a row of one wall.
  TGridMap C = MapOf({"; comment", "#  "});
  EXPECT_EQ(C.Width, 1);
  EXPECT_EQ(C.Cell(0, 0, 0).Kind, tkWall);
  // Only comments: one floor of 0 × 0.
  C = MapOf({"; comment", "# a comment too", "", " \t\r"});
  EXPECT_EQ(C.Floors, 1);
  EXPECT_EQ(C.Width, 0);
  EXPECT_EQ(C.Height, 0);
  EXPECT_TRUE(C.Cells.empty());

  // Short rows are walls on floor 0 and void above.
  TGridMap M = MapOf({"#..", "##", "[patro 1]", "#..", "##"});
  EXPECT_EQ(M.Width, 3);
  EXPECT_EQ(M.Height, 2);
  EXPECT_EQ(M.Floors, 2);
  EXPECT_EQ(M.Cell(0, 0, 0).Kind, tkWall);
  EXPECT_EQ(M.Cell(1, 0, 0).Kind, tkFloor);
  EXPECT_EQ(M.Cell(2, 1, 0).Kind, tkWall);
  EXPECT_EQ(M.Cell(2, 1, 1).Kind, tkVoid);
  EXPECT_EQ(M.MoveCost.size(), M.Cells.size());
  EXPECT_FALSE(M.MoveValid);

  // Floors are counted in order; headers without rows between them make none.
  M = MapOf({"[patro 3]", "[patro 4]", "..", "[patro 5]", "[x]", ".", "[mista]", "[patro 9]", "...", "..."});
  EXPECT_EQ(M.Floors, 3);
  EXPECT_EQ(M.Height, 2);
  EXPECT_EQ(M.Cell(1, 0, 1).Kind, tkVoid);
  EXPECT_EQ(M.Cell(2, 1, 2).Kind, tkFloor);

  // Trailing blanks are cut before the width is taken; leading ones are void; "# " starts a
  // comment, "#_" a row.
  M = MapOf({"  .  \t", "# not a row", "#_.", ";."});
  EXPECT_EQ(M.Width, 3);
  EXPECT_EQ(M.Height, 2);
  EXPECT_EQ(M.Cell(0, 0, 0).Kind, tkVoid);
  EXPECT_EQ(M.Cell(1, 0, 0).Kind, tkVoid);
  EXPECT_EQ(M.Cell(2, 0, 0).Kind, tkFloor);
  EXPECT_EQ(M.Cell(1, 1, 0).Kind, tkVoid);
}

TEST(GameGridText, SectionNames) {
  struct TCase {
    const char* Header;
    int32_t Places, Traps, Floors;
  };
  const TCase Cases[] = {
      {"[mista]", 1, 0, 1},   {"[ MISTA ]", 1, 0, 1},      {"[Places]", 1, 0, 1},
      {"[m\xC3\xADsta]", 1, 0, 1},                            // "místa"
      {"[M\xC3\x8DSTA]", 0, 0, 2},                            // "MÍSTA": the non-ASCII letter stays
      {"[PASTI]", 0, 1, 1},   {"[traps)", 0, 1, 1},          // the last character is dropped, whatever it is
      {"[mista", 0, 0, 2},                                    // "mist": a floor
      {"[patro 1]", 0, 0, 2}, {"[", 0, 0, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Header);
    const TGridMap M = MapOf({".", C.Header, "a=1,0", "no entry here"});
    EXPECT_EQ(M.Places.Count(), C.Places);
    EXPECT_EQ(M.Traps.Count(), C.Traps);
    EXPECT_EQ(M.Floors, C.Floors);
  }
  // Rows continue after a section only under a floor header.
  const TGridMap M = MapOf({"..", "[mista]", " a = 1,0 ", "[pasti]", "0,0,0=mina", "[patro 1]", ".#"});
  EXPECT_EQ(M.Places[0], "a = 1,0");
  EXPECT_EQ(M.Traps[0], "0,0,0=mina");
  EXPECT_EQ(M.Floors, 2);
  EXPECT_EQ(M.Cell(1, 0, 1).Kind, tkWall);
}

TEST(GameGridText, CellCharacters) {
  const TGridMap M = MapOf({"[pasti]", "1,1,0=jed", "[patro 0]", "_.~#=^+/%!:", "19BXK?", "..C.K"});
  const TTerrainKind Kinds[] = {tkVoid,  tkFloor,     tkRough,   tkWall,         tkFence, tkStairs,
                                tkDoorClosed, tkDoorOpen, tkWindow, tkWindowBroken, tkSlit};
  for (int32_t X = 0; X < 11; ++X) EXPECT_EQ(M.Cell(X, 0, 0).Kind, Kinds[X]) << X;
  for (int32_t X = 0; X < 6; ++X) EXPECT_EQ(M.Cell(X, 1, 0).Kind, tkFloor) << X;
  EXPECT_EQ(M.Cell(0, 1, 0).Team, 1);
  EXPECT_EQ(M.Cell(1, 1, 0).Team, 9);
  EXPECT_EQ(M.Cell(2, 1, 0).Team, 0);
  EXPECT_EQ(M.ObjectLetters.ToArray(), (std::vector<std::string>{"2,1,0=B", "4,1,0=K", "2,2,0=C", "4,2,0=K"}));
  // The section's entries first, then the cells' in file order.
  EXPECT_EQ(M.Traps.ToArray(), (std::vector<std::string>{"1,1,0=jed", "3,1,0=?"}));
}

TEST(GameGridText, SaveWritesTerrainAndPlaces) {
  TGridMap M = MapOf({"#####", "#1KX#", "#.^.#", "[patro 1]", "__.", "[mista]", "a=1,1", "[pasti]", "3,1,0=?"});
  TTavrelStringList Lines;
  M.SaveToLines(Lines);
  EXPECT_EQ(Lines.ToArray(), (std::vector<std::string>{"[patro 0]", "#####", "#...#", "#.^.#", "[patro 1]", "__.__",
                                                         "_____", "_____", "[mista]", "a=1,1"}));
  TGridMap R;
  R.LoadFromLines(Lines);
  EXPECT_EQ(R.Width, M.Width);
  EXPECT_EQ(R.Height, M.Height);
  EXPECT_EQ(R.Floors, M.Floors);
  EXPECT_EQ(TerrainText(R), TerrainText(M));
  EXPECT_TRUE(R.Places.EqualsExactly(M.Places));
  EXPECT_TRUE(R.Traps.Empty());
  EXPECT_TRUE(R.ObjectLetters.Empty());
}

TEST(GameGridText, LoadFromFile) {
  tavrel::testing::TLogLines Log;
  const std::string Url = tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/battle/small-map.txt");
  TGridMap M;
  M.LoadFromFile(Url);
  EXPECT_EQ(M.Width, 5);
  EXPECT_EQ(M.Height, 4);
  EXPECT_EQ(M.Floors, 2);
  EXPECT_EQ(M.Cell(1, 1, 0).Team, 1);
  EXPECT_EQ(M.Cell(2, 0, 1).Kind, tkFloor);
  int32_t X, Y, F;
  EXPECT_TRUE(M.FindPlace("brana", X, Y, F));
  EXPECT_EQ(Log.CountContaining("Map: Načtena mapa " + Url + " (5x4, pater: 2)"), 1);

  // An unreadable URL raises the file layer's error before the map is touched.
  const int32_t Revision = M.Revision;
  const std::string Before = TerrainText(M);
  EXPECT_THROW(M.LoadFromFile(tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/battle/no-such-map.txt")),
               tavrel::EDownloadError);
  EXPECT_EQ(M.Revision, Revision);
  EXPECT_EQ(TerrainText(M), Before);
  EXPECT_EQ(M.Places.Count(), 1);
  EXPECT_EQ(Log.CountContaining("no-such-map"), 0);
}

TEST(GameGridText, TooManyCellsLeaveTheMap) {
  TGridMap M = MapOf({"..", "[mista]", "a=1,0"});
  M.SetObstacle(1, 0, 0, 1, true);
  const int32_t Revision = M.Revision;
  // 2048 × 2049 cells pass 2^22 by one row.
  TTavrelStringList Big;
  Big.Add("[pasti]");
  Big.Add("0,0,0=?");
  Big.Add("[patro 0]");
  for (int32_t Y = 0; Y < 2049; ++Y) Big.Add(std::string(2048, '.'));
  try {
    M.LoadFromLines(Big);
    FAIL() << "no error";
  } catch (const EGridMapError& E) {
    EXPECT_NE(std::string(E.what()).find("2048x2049"), std::string::npos) << E.what();
  }
  EXPECT_EQ(M.Width, 2);
  EXPECT_EQ(M.Cells.size(), 2u);
  EXPECT_EQ(M.Places.Count(), 1);
  EXPECT_TRUE(M.Traps.Empty());
  EXPECT_EQ(M.ObstacleHeight(1, 0, 0), 1);
  EXPECT_EQ(M.Revision, Revision);

  // Floors count as well: 2^21 cells on each of three floors.
  TTavrelStringList Tall;
  for (int32_t F = 0; F < 3; ++F) {
    Tall.Add("[patro]");
    for (int32_t Y = 0; Y < 1024; ++Y) Tall.Add(std::string(2048, '.'));
  }
  EXPECT_THROW(M.LoadFromLines(Tall), EGridMapError);
  EXPECT_EQ(M.Width, 2);
  // Exactly 2^22 cells load.
  Tall.SetCount(2 * 1025);
  M.LoadFromLines(Tall);
  EXPECT_EQ(M.CellCount(), 1 << 22);
}

// Random bytes, shaped into lines that hit every rule: nothing faults, and the map is whole.
TEST(GameGridText, RandomLinesLoad) {
  std::mt19937 Random(73);
  const std::string Special = "[];#= _.~#=^+/%!:123456789BCHKPRSUZX,?\t\r\x7F\xC3\xAD";
  for (int32_t Round = 0; Round < 300; ++Round) {
    TTavrelStringList Lines;
    const int32_t Count = static_cast<int32_t>(Random() % 30);
    for (int32_t L = 0; L < Count; ++L) {
      std::string S;
      const int32_t Len = static_cast<int32_t>(Random() % 40);
      for (int32_t I = 0; I < Len; ++I)
        S += Random() % 3 == 0 ? static_cast<char>(Random() % 256) : Special[Random() % Special.size()];
      Lines.Add(S);
    }
    TGridMap M;
    M.LoadFromLines(Lines);
    ASSERT_GE(M.Floors, 1);
    ASSERT_EQ(M.Cells.size(), size_t(M.Width) * M.Height * M.Floors);
    ASSERT_EQ(M.ObstacleHeights.size(), M.Cells.size());
    ASSERT_EQ(M.MoveParent.size(), M.Cells.size());
    for (const TGridCell& C : M.Cells) ASSERT_TRUE(C.Kind >= tkVoid && C.Kind <= tkSlit && C.Team >= 0 && C.Team <= 9);
    int32_t X, Y, F;
    for (int32_t I = 0; I < M.Places.Count(); ++I) M.FindPlace(M.Places.Names(I), X, Y, F);
    TTavrelStringList Saved;
    M.SaveToLines(Saved);
    TGridMap R;
    R.LoadFromLines(Saved);
    // A void floor 0 row at the end writes "_" and so keeps its size; empty rows vanish.
    if (M.Width > 0) {
      ASSERT_EQ(TerrainText(R), TerrainText(M));
    }
  }
}

}  // namespace
}  // namespace quillan
