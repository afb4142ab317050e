#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/BattleDriver.h"

namespace quillan {
namespace {

using test::TBattleDriver;
using Lines = std::vector<std::string>;

// Three units of the player in the west of an open room of 10 × 10, the enemy in a corner;
// exploration.
TBattleDriver& Room(TBattleDriver& D) {
  D.BeginPlain();
  return D;
}

test::TBattleSetup RoomSetup() {
  return test::HandPlayed(test::OpenRows(10, 10, {{{1, 4}, '1'}, {{1, 5}, '1'}, {{1, 6}, '1'}, {{9, 9}, '2'}}));
}

TGridPoint CellOf(const TTacticalUnit& U) { return {U.X, U.Y, U.Floor}; }

TEST(GameBattleParties, MarkingAParty) {
  TBattleDriver D(RoomSetup());
  Room(D);
  TBattle& B = *D.Battle;
  ASSERT_EQ(B.Selected, &D.Unit("Modří 1"));
  EXPECT_EQ(D.Run({"partyall"}), Lines{"Označena celá družina (3). Kliknutím na pole jdou všichni; klik na jednu "
                                       "postavu výběr zruší."});
  EXPECT_EQ(B.PartySize(), 2);
  EXPECT_TRUE(D.Unit("Modří 2").Selected);
  EXPECT_TRUE(D.Unit("Modří 3").Selected);
  // Shift + click: off, on again, and on the selected unit the selection passes on.
  D.Run({"mark Modří 2"});
  EXPECT_EQ(B.PartySize(), 1);
  EXPECT_FALSE(D.Unit("Modří 2").Selected);
  D.Run({"mark Modří 2", "mark Modří 1"});
  EXPECT_EQ(B.Selected, &D.Unit("Modří 3"));
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Modří 3"));
  EXPECT_FALSE(D.Unit("Modří 1").Selected);
  EXPECT_EQ(B.Party, TUnitRefs{&D.Unit("Modří 2")});
  // The marked party falls apart when another unit is selected, and in combat.
  D.Run({"select Modří 1"});
  EXPECT_EQ(B.PartySize(), 0);
  D.Run({"partyall", "F9", "partyall"});
  EXPECT_EQ(B.PartySize(), 0);
}

// A marked party sent to the middle of the room: each member on a cell of its own, the first
// on the clicked cell, the others around it.
TEST(GameBattleParties, AMarkedPartySpreadsOverTheNearestCells) {
  TBattleDriver D(RoomSetup());
  Room(D);
  TBattle& B = *D.Battle;
  D.Run({"partyall", "click 5 5"});
  for (const char* Name : {"Modří 1", "Modří 2", "Modří 3"}) EXPECT_TRUE(D.Unit(Name).Walking) << Name;
  EXPECT_EQ(B.Selected, &D.Unit("Modří 1"));
  EXPECT_EQ(B.CurrentUnit, &D.Unit("Modří 1"));
  D.Run({"frames 120"});
  EXPECT_EQ(CellOf(D.Unit("Modří 1")), (TGridPoint{5, 5, 0}));
  // Ring 1 around (5, 5), nearest to it first: straight neighbours before corners, rows first.
  EXPECT_EQ(CellOf(D.Unit("Modří 2")), (TGridPoint{5, 4, 0}));
  EXPECT_EQ(CellOf(D.Unit("Modří 3")), (TGridPoint{4, 5, 0}));
}

TEST(GameBattleParties, FollowersGatherBehindTheLeader) {
  TBattleDriver D(RoomSetup());
  Room(D);
  TBattle& B = *D.Battle;
  EXPECT_EQ(D.Run({"select Modří 2", "partyall", "saveparty 1"}),
            (Lines{"Označena celá družina (3). Kliknutím na pole jdou všichni; klik na jednu postavu výběr zruší.",
                   "Družina 1: vede Modří 2, za vůdcem jdou Modří 1, Modří 3. Shift+1 ji vybere."}));
  EXPECT_TRUE(D.Unit("Modří 2").IsPartyLeader);
  EXPECT_EQ(B.PartySize(), 0);
  // The leader goes east from (1, 5) to (8, 5): the followers make for (6.4, 5), the cells of the
  // first ring around the destination nearest to it.
  D.Run({"click 8 5", "frames 150"});
  EXPECT_EQ(CellOf(D.Unit("Modří 2")), (TGridPoint{8, 5, 0}));
  EXPECT_EQ(CellOf(D.Unit("Modří 1")), (TGridPoint{7, 5, 0}));
  EXPECT_EQ(CellOf(D.Unit("Modří 3")), (TGridPoint{7, 4, 0}));
  EXPECT_EQ(B.Selected, &D.Unit("Modří 2"));
  // A follower moved alone stops following, until the party is recalled.
  D.Run({"select Modří 3", "click 3 8", "frames 150"});
  EXPECT_FALSE(D.Unit("Modří 3").IsPartyMember);
  D.Run({"select Modří 2", "click 8 1", "frames 150"});
  EXPECT_EQ(CellOf(D.Unit("Modří 3")), (TGridPoint{3, 8, 0}));
  EXPECT_NE(CellOf(D.Unit("Modří 1")), (TGridPoint{7, 5, 0}));
  D.Run({"select Modří 1", "recallparty 1"});
  EXPECT_TRUE(D.Unit("Modří 3").IsPartyMember);
  EXPECT_EQ(B.Selected, &D.Unit("Modří 2"));
  EXPECT_EQ(D.Run({"recallparty 2"}), Lines{"Družina 2 neexistuje – označ postavy a stiskni Ctrl+2."});
  // Storing party 1 again without Modří 3 takes it out; a digit outside 1..3 does nothing.
  D.Run({"mark Modří 1", "saveparty 1"});
  EXPECT_EQ(D.Unit("Modří 3").PartyNumber, 0);
  EXPECT_FALSE(D.Unit("Modří 3").IsPartyMember);
  EXPECT_EQ(D.Unit("Modří 1").PartyNumber, 1);
  EXPECT_EQ(D.Run({"saveparty 4"}), Lines{});
}

}  // namespace
}  // namespace quillan
