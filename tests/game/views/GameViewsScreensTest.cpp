// The inventory panel, the loot panel, the loading screen and the result screen of one battle,
// drawn at 1600 x 900 on the headless context and compared with their reviewed pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "files/FilesTestUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameObjects.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoading.h"
#include "game/views/GameLoot.h"
#include "game/views/GameResult.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "images/TavrelImages.h"
#include "ui/UITestUtils.h"

namespace quillan {
namespace {

// Letters and signs of every text the four screens show.
constexpr const char* ScreenCharacters = "ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽáčďéěíňóřšťúůýž·–—−±½✕×…→";

// The battle of every picture, with the small rules set: Modří 1 and 2 at the top left and
// Červení 1 and 2 on the right, in combat with Modří 1 on turn and 5 ABP. Modří 1, a marksman
// with two skills, wields an axe, wears a cuirass, carries a shotgun loaded with 2 shells and, in
// the pack, shot and arrows, on the belt a healing potion and bandages. A pile under him holds a
// grenade; an opened chest below him a club and a pistol. The era is the modern one, its pictures
// gradients in the data folder.
class ViewsScreensTest : public ::testing::Test {
 protected:
  ViewsScreensTest() : Data(Dir.Path()) {
    {
      // The furniture comes from the game's own objects.
      test::TDataFolderScope Game(std::string(TAVREL_SOURCE_DIR) + "/data");
      Driver = std::make_unique<test::TBattleDriver>(test::HandPlayed({"11.....", ".......", "....2.2"}));
    }
    Driver->Battle->Era = 2;
    Driver->Fight();
    B = Driver->Battle.get();
    Rules.emplace();
    Parent.SetFullSize(true);
    Container.Controls().InsertFront(&Parent);
    LoadingImageUrl.clear();

    TCharacter& C = *Unit().Character;
    Add(C, "sekera", SlotMainHand);
    Add(C, "kyrys", SlotArmor);
    TInventoryItem* Gun = Add(C, "brokovnice", SlotRanged);
    Gun->LoadedAmmo = "broky";
    Gun->Rounds = 2;
    Add(C, "broky", SlotPack, 20);
    Add(C, "sipy", SlotPack, 12);
    Add(C, "lektvar_hojivy", SlotBelt);
    Add(C, "obvazy", SlotBelt);
    C.AbpPool = 5;
    C.Archetype = "strelec";
    C.SetSkillLevel("palne", 2);
    C.SetSkillLevel("sekery", 1);
    TObjectLayer& L = *B->Objects;
    L.GetOrCreatePile(0, 0, 0, "")->Items.push_back(TInventoryItem::CreateFor(Def("granat"), 1, false));
    TMapObject* Chest = L.AddObject(L.FindFurnitureById("bedna"), 0, 1, 0);
    Chest->Opened = true;
    Chest->Items.push_back(TInventoryItem::CreateFor(Def("obusek"), 1, false));
    Chest->Items.push_back(TInventoryItem::CreateFor(Def("pistole"), 1, false));

    const std::string D = Dir.Path();
    test::WriteGradient(D, "images/items/sekera.png", 16, 16, {90, 90, 100}, {200, 190, 150});
    test::WriteGradient(D, "images/items/pistole.png", 16, 16, {70, 70, 80}, {160, 170, 190});
    test::WriteGradient(D, "images/loading/moderna_2.jpg", 160, 120, {60, 90, 140}, {220, 170, 90});
    test::WriteGradient(D, "images/loading/moderna_2_bg.jpg", 32, 18, {40, 50, 70}, {90, 70, 50});
    test::WriteGradient(D, "images/result/moderna_victory.jpg", 160, 90, {90, 120, 60}, {200, 180, 120});
    test::WriteGradient(D, "images/ui/edge_fade.png", 16, 4, {8, 8, 10}, {8, 8, 10}, true);
    // The right fade is the left one mirrored.
    tavrel::TRGBAlphaImage Right(16, 4);
    for (uint32_t Y = 0; Y < 4; ++Y)
      for (uint32_t X = 0; X < 16; ++X) *Right.PixelPtr(X, Y) = {8, 8, 10, static_cast<uint8_t>(255 * X / 15)};
    tavrel::SaveImage(Right, D + "/images/ui/edge_fade_r.png");
  }
  ~ViewsScreensTest() override {
    LoadingImageUrl.clear();
    Driver.reset();
    Rules.reset();
  }
  void SetUp() override {
    std::string Reason;
    if (!tavrel::HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    Drawing.emplace(Container, ScreenCharacters);
  }
  void TearDown() override { Drawing.reset(); }

  TTacticalUnit& Unit() { return Driver->Unit("Modří 1"); }
  const TItemDef* Def(const char* Id) {
    const TItemDef* D = Rules->Raw->FindItem(Id);
    if (!D) throw std::runtime_error(std::string("fixture item missing: ") + Id);
    return D;
  }
  TInventoryItem* Add(TCharacter& C, const char* Id, int32_t Slot, int32_t Count = 1) {
    TInventoryItem* I = C.AddItem(Def(Id), Count);
    if (Slot != SlotPack && !C.TryEquip(I, Slot)) throw std::runtime_error(std::string("cannot equip ") + Id);
    return I;
  }
  std::unique_ptr<tavrel::TRGBImage> Screen() { return Container.SaveScreen(Container.Rect()); }

  tavrel::testing::TTempDir Dir;
  test::TDataFolderScope Data;
  std::unique_ptr<test::TBattleDriver> Driver;
  TBattle* B = nullptr;
  std::optional<test::TFixtureRules> Rules;
  tavrel::test::TTestContainer Container{1600, 900};
  tavrel::TTavrelUserInterface Parent{nullptr};
  std::optional<test::TScreenDrawing> Drawing;
};

TEST_F(ViewsScreensTest, InventoryPanel) {
  TInventoryPanel Panel(Drawing->Owner(), &Parent);
  Panel.Rebuild(*B, &Unit());
  Panel.SetShown(true);
  test::ExpectMatchesViewsReference(*Screen(), "inventory_panel");
}

TEST_F(ViewsScreensTest, LootPanel) {
  TLootPanel Panel(Drawing->Owner(), &Parent);
  Panel.Rebuild(B, &Unit());
  Panel.SetShown(true);
  test::ExpectMatchesViewsReference(*Screen(), "loot_panel");
}

TEST_F(ViewsScreensTest, LoadingScreen) {
  SetGameRandomSeed(7);
  TLoadingScreen Loading(Drawing->Owner(), &Parent, B->Era);
  Loading.SetProgress(0.4f, "Staví se jednotky…");
  test::ExpectMatchesViewsReference(*Screen(), "loading_screen");
  Loading.Hide();
}

// The battle won in round 3: Červení 1 down, Modří 2 hurt, Modří 1 the best with a head hit.
TEST_F(ViewsScreensTest, ResultScreen) {
  B->SetWinner(1);
  B->Turn = 3;
  Driver->Unit("Červení 1").Health = 0;
  Driver->Unit("Modří 2").Health -= 4;
  const auto Stats = [&](const char* Name) -> TUnitStats& { return B->Stats->StatsOf(&Driver->Unit(Name)); };
  TUnitStats& A = Stats("Modří 1");
  A.Shots = 3;
  A.ShotHits = 2;
  A.Wounds = 2;
  A.DamageDealt = 11;
  A.BestHit = 7;
  A.BestHitText = "Modří 1 → Červení 1, hlava";
  A.LongestHit = 5;
  A.KnockOuts.Add("Červení 1");
  Stats("Červení 2").Shots = 2;
  Stats("Modří 2").DamageTaken = 4;
  TResultScreen Result(Drawing->Owner(), &Parent, *B);
  test::ExpectMatchesViewsReference(*Screen(), "result_screen");
}

}  // namespace
}  // namespace quillan
