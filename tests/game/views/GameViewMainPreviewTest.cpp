// What the battle view shows before an action, on a small map of two rooms joined by a window
// (team 1 in the west room, team 2 shut away in the south-east): the move preview's path, colour
// and caption in exploration and in combat, the target text with the manoeuvre and action hints,
// the area of a grenade and the throw's chance label.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/TavrelFormat.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/views/GameHud.h"
#include "game/views/ViewsBattleViewTestUtils.h"
#include "render/TavrelPrimitives.h"
#include "ui/TavrelUILabel.h"

namespace quillan {
namespace {

using namespace tavrel;
using test::ExpectColour;

bool SameColour(const TTavrelColor& A, const TTavrelColor& B) {
  for (int32_t C = 0; C < 4; ++C)
    if (std::abs(A[C] - B[C]) > 1e-5f) return false;
  return true;
}

TTavrelColor Towards(const TTavrelColor& From, const TTavrelColor& To, float F) {
  return {From.X + (To.X - From.X) * F, From.Y + (To.Y - From.Y) * F, From.Z + (To.Z - From.Z) * F,
          From.W + (To.W - From.W) * F};
}

class GameViewMainPreview : public test::TBattleViewFixture {
 protected:
  // The view on the two rooms, the team-1 unit selected (facing east) on the team's turn.
  TViewMain& StartRooms(std::vector<std::string> Options) {
    Options.insert(Options.begin(), {"--ai-teams", "0"});
    TViewMain& V = StartTwoRooms(Options);
    TBattle& B = *V.Battle();
    for (int32_t I = 0; I < 4 && B.CurrentTeam != 1; ++I) B.EndTeamTurn();
    for (const auto& U : B.Units)
      if (U->Team == 1) Unit = U.get();
    EXPECT_NE(Unit, nullptr);
    if (!Unit) return V;
    B.SelectUnit(Unit);
    Unit->SetFacing(6);
    B.UpdateVision();
    B.UpdateReachable();
    return V;
  }
  bool PathShown() const { return ViewMain->PathRoot() && ViewMain->PathRoot()->Exists(); }
  int32_t SegmentsShown() const {
    int32_t N = 0;
    for (const TTavrelBox* Box : ViewMain->PathSegments()) N += Box->Exists();
    return N;
  }
  // The HUD's label shows line breaks as "\n".
  std::string TargetText() const { return ViewMain->Hud()->TargetLabel->Caption(); }
  static std::string Shown(std::string Text) {
    for (size_t At = 0; (At = Text.find("\r\n", At)) != std::string::npos;) Text.erase(At, 1);
    return Text;
  }

  TTacticalUnit* Unit = nullptr;
};

TEST_F(GameViewMainPreview, PathsAndTextsInExploration) {
  TViewMain& V = StartRooms({});
  TBattle& B = *V.Battle();
  ASSERT_FALSE(B.Combat);
  ASSERT_EQ(B.Selected, Unit);
  ASSERT_EQ(Unit->X, 1);
  ASSERT_EQ(Unit->Y, 2);
  // No path onto the unit's own cell, nor onto the wall beside it.
  V.SetHoverCell(1, 2, 0);
  EXPECT_FALSE(PathShown());
  V.SetHoverCell(0, 2, 0);
  EXPECT_FALSE(PathShown());
  // Two cells away: the number of the path's cells, pale.
  V.SetHoverCell(3, 2, 0);
  ASSERT_TRUE(PathShown());
  const int32_t Cells = V.PreviewPath().Count();
  EXPECT_EQ(Cells, 2);
  EXPECT_EQ(V.PathLabel()->Caption(), "2 pole");
  ExpectColour(V.PathLabel()->Color(), {0.9f, 0.92f, 0.95f, 1});
  ExpectColour(V.PathMarker()->Color(), {0.9f, 0.92f, 0.95f, 1});
  EXPECT_EQ(SegmentsShown(), Cells);
  const TVector3 End = V.PathPointAt(3, 2, 0);
  EXPECT_FLOAT_EQ(V.PathMarker()->Translation().X, End.X);
  EXPECT_FLOAT_EQ(V.PathMarker()->Translation().Y, End.Y);
  EXPECT_FLOAT_EQ(V.PathLabel()->Translation().Y, End.Y + 0.55f);
  // The exploration hint comes first, the target text after it in the highlight colour.
  const std::string Hint = B.ActionHintText();
  ASSERT_FALSE(Hint.empty());
  std::string Text = TargetText();
  EXPECT_EQ(Text.rfind(Shown(Hint + "\r\n<font color=\"#ffd166\">[3,2]"), 0), 0u) << Text;
  EXPECT_EQ(Text.substr(Text.size() - 7), "</font>") << Text;
  // No pool limits the walk: it tells the cells, as the path's label does, and no price.
  EXPECT_NE(Text.find("[3,2] patro 1  ·  pohyb o 2 pole</font>"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("ABP", Text.find("<font")), std::string::npos) << Text;
  // Through the window: a vault, and the target text says what it risks.
  V.SetHoverCell(9, 2, 0);
  Text = TargetText();
  const std::string Vault =
      Shown("\r\ncestou (přeskok) – hod na Akrobacii / Šplh; neúspěch zkrátí cestu, fatální pád</font>");
  ASSERT_GE(Text.size(), Vault.size()) << Text;
  EXPECT_EQ(Text.substr(Text.size() - Vault.size()), Vault) << Text;
  EXPECT_TRUE(PathShown());
  // Off the map nothing is previewed.
  V.SetHoverCell(-1, -1, -1);
  EXPECT_FALSE(PathShown());
  EXPECT_EQ(TargetText(), Shown(Hint));
}

TEST_F(GameViewMainPreview, CombatCaptionsAndTheAreaOfAGrenade) {
  // The fixture's grenade with a radius of 2.
  std::string Items = tavrel::testing::ReadFile(std::string(TAVREL_TEST_DATA) + "/views/rules/items.json");
  const size_t At = Items.find("\"radius\": 3");
  ASSERT_NE(At, std::string::npos);
  Items.replace(At, 11, "\"radius\": 2");
  Data.Write("dorvek/items.json", Items);
  TViewMain& V = StartRooms({"--combat"});
  TBattle& B = *V.Battle();
  const TGridMap& M = *V.Map();
  ASSERT_TRUE(B.Combat);
  ASSERT_EQ(B.Selected, Unit);
  ASSERT_NE(Unit->Character, nullptr);
  ASSERT_FALSE(V.ModelsAvailable());
  // Enough ABP left to attack afterwards: green.
  Unit->Character->AbpPool = 20;
  B.UpdateReachable();
  const int32_t Cost = B.MoveAbpCost(3, 2, 0);
  ASSERT_GT(Cost, 0);
  ASSERT_TRUE(B.CanAttackAfterMove(Cost));
  V.SetHoverCell(3, 2, 0);
  ASSERT_TRUE(PathShown());
  EXPECT_EQ(V.PathLabel()->Caption(), Format("%d ABP · pak útok", Cost));
  ExpectColour(V.PathLabel()->Color(), {0.35f, 0.95f, 0.4f, 1});
  EXPECT_NE(TargetText().find(Format("[3,2] patro 1  ·  pohyb za %d ABP", Cost)), std::string::npos) << TargetText();
  // Running, with ABP left at a cell with cover: blue.
  ASSERT_TRUE(B.ToggleRun());
  ASSERT_TRUE(Unit->Character->Running);
  B.UpdateReachable();
  const int32_t CoverCost = B.MoveAbpCost(4, 1, 0);
  ASSERT_GT(CoverCost, 0);
  ASSERT_LT(CoverCost, 20);
  ASSERT_TRUE(CellHasCover(M, 4, 1, 0));
  ASSERT_FALSE(B.CanAttackAfterMove(CoverCost));
  V.SetHoverCell(4, 1, 0);
  ASSERT_TRUE(PathShown());
  EXPECT_EQ(V.PathLabel()->Caption(), Format("%d ABP · pak kryt", CoverCost));
  ExpectColour(V.PathLabel()->Color(), {0.35f, 0.7f, 1.0f, 1});
  // A grenade on the belt, thrown at (4, 3): every cell within 2 of it is marked.
  ASSERT_TRUE(B.ToggleRun());
  ASSERT_FALSE(Unit->Character->Running);
  B.UpdateReachable();
  Unit->Character->Inventory.push_back(TInventoryItem::CreateFor(DorvekDB()->FindItem("granat"), 1, false));
  TInventoryItem* Grenade = Unit->Character->Inventory.back().get();
  Grenade->Slot = 8;
  B.ChooseBeltItem(Grenade);
  EXPECT_TRUE(Press(key3));
  ASSERT_EQ(B.ActionMode, 3);
  ASSERT_EQ(B.ItemToThrow(), Grenade);
  std::string Reason;
  ASSERT_TRUE(B.CheckThrowTarget(4, 3, 0, Reason)) << Reason;
  V.SetHoverCell(4, 3, 0);
  EXPECT_FALSE(PathShown());
  int32_t Marked = 0;
  for (int32_t Y = 0; Y < M.Height; ++Y)
    for (int32_t X = 0; X < M.Width; ++X) {
      const int32_t I = M.CellIndex(X, Y, 0);
      if (!V.CellBox(I) || (X == 4 && Y == 3)) continue;
      const bool Inside = CellDistance(X, Y, 4, 3) <= 2;
      const bool Orange = SameColour(V.CellBox(I)->Color(), Towards(V.CellColor(I), {1.0f, 0.55f, 0.15f, 1}, 0.6f));
      EXPECT_EQ(Orange, Inside) << X << "," << Y;
      Marked += Orange;
    }
  EXPECT_EQ(Marked, 12);  // 13 cells within distance 2, the hovered one marked as hovered
  // The chance of the throw above the cell, in the colour of its band.
  const int32_t Chance = B.EstimateThrow(4, 3, 0);
  ASSERT_GE(Chance, 0);
  ASSERT_NE(V.ThrowLabel(), nullptr);
  EXPECT_TRUE(V.ThrowLabel()->Exists());
  EXPECT_EQ(V.ThrowLabel()->Caption(), std::to_string(Chance) + " %");
  ExpectColour(V.ThrowLabel()->Color(), ThrowChanceColour(Chance));
  EXPECT_FLOAT_EQ(V.ThrowLabel()->Translation().Y, GridToWorld(4, 3, 0).Y + 0.9f);
  // Back to moving: the label goes.
  EXPECT_TRUE(Press(key3));
  EXPECT_FALSE(V.ThrowLabel()->Exists());
}

// A closed chest beside the unit is opened in the accusative; its price shows in combat, where
// a pool limits the unit, and not in exploration.
TEST_F(GameViewMainPreview, AChestToOpenIsNamedInTheAccusative) {
  TViewMain& V = StartRooms({});
  TBattle& B = *V.Battle();
  ASSERT_NE(B.Objects->AddObject(B.Objects->FindFurnitureById("bedna"), 2, 2, 0), nullptr);
  B.UpdateVision();
  for (const bool Combat : {false, true}) {
    SCOPED_TRACE(Combat);
    if (Combat) {
      B.ToggleCombat();
      ASSERT_TRUE(B.Combat);
      ASSERT_EQ(B.Selected, Unit);
    }
    if (B.ActionMode != 5) { EXPECT_TRUE(Press(key5)); }
    ASSERT_EQ(B.ActionMode, 5);
    V.SetHoverCell(-1, -1, -1);
    V.SetHoverCell(2, 2, 0);
    const char* Wanted = Combat ? "OTEVŘÍT Bednu: 1 ABP, pak se ukáže obsah" : "OTEVŘÍT Bednu, pak se ukáže obsah";
    EXPECT_NE(TargetText().find(Wanted), std::string::npos) << TargetText();
  }
}

TEST_F(GameViewMainPreview, TheAIsScoredCellsAsTints) {
  TViewMain& V = StartRooms({"--combat"});
  TAIController& AI = *V.AIController();
  const auto Candidate = [](int32_t X, int32_t Y, float Score) {
    TAIDecision D;
    D.Valid = true;
    D.Tile = MakeAITile(X, Y, 0);
    D.Score = Score;
    return D;
  };
  AI.Candidates = {Candidate(3, 2, 1), Candidate(4, 2, 2), Candidate(5, 2, 3)};
  AI.ScoredDecision = Candidate(5, 2, 3);
  TTavrelColor Tint;
  EXPECT_FALSE(V.AIScoreColour(3, 2, 0, Tint));  // the overlay is off
  EXPECT_TRUE(Press(keyF7));
  ASSERT_TRUE(V.AIScoreOverlay());
  const TGridMap& M = *V.Map();
  // The lowest score dark, the middle one between, the chosen cell white; other cells untinted.
  ExpectColour(V.CellBox(M.CellIndex(3, 2, 0))->Color(), {0.2f, 0.1f, 0.3f, 1});
  ExpectColour(V.CellBox(M.CellIndex(4, 2, 0))->Color(), {0.2f + 0.375f, 0.2f, 0.6f, 1});
  ExpectColour(V.CellBox(M.CellIndex(5, 2, 0))->Color(), {1, 1, 1, 1});
  EXPECT_FALSE(V.AIScoreColour(6, 2, 0, Tint));
  // Off again: the cells take their marks back.
  EXPECT_TRUE(Press(keyF7));
  EXPECT_FALSE(SameColour(V.CellBox(M.CellIndex(5, 2, 0))->Color(), {1, 1, 1, 1}));
}

TEST(GameViewMainPreviewTexts, ManoeuvreHintAndThrowChanceBands) {
  EXPECT_EQ(ManeuverHint(""), "");
  EXPECT_EQ(ManeuverHint(" (přeskok, šplhání)"),
            "\r\ncestou (přeskok, šplhání) – hod na Akrobacii / Šplh; neúspěch zkrátí cestu, fatální pád");
  const TTavrelColor Red{1.0f, 0.4f, 0.3f, 1}, Yellow{1.0f, 0.85f, 0.3f, 1}, Green{0.4f, 0.95f, 0.4f, 1};
  const struct {
    int32_t Percent;
    TTavrelColor Colour;
  } Bands[] = {{0, Red}, {29, Red}, {30, Yellow}, {59, Yellow}, {60, Green}, {100, Green}};
  for (const auto& B : Bands) ExpectColour(ThrowChanceColour(B.Percent), B.Colour, std::to_string(B.Percent));
}

}  // namespace
}  // namespace quillan
