/*
 * Builds the loot panel over a running battle and reads back what it made: labels, buttons,
 * pictures and commands. Rebuild creates Content from the battle and the unit and fills Commands;
 * a button's Tag is the index of its command, which a press sends through OnCommand as text such
 * as take:0:3 or takeall:0. Button states are fixed during Rebuild, so a test changes the battle
 * first, calls Rebuild, and then looks at the controls through Buttons, Texts and Has.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameObjects.h"
#include "game/views/GameInventory.h"
#include "game/views/GameLoot.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UITestUtils.h"

namespace quillan {
namespace {

using tavrel::Format;
using tavrel::test::TTestContainer;

struct TLootButton {
  std::string Caption, Command;
  bool Enabled = false;
};

// Walks the controls depth first, a parent before its children, so Out keeps the order of the
// control tree. The Tag has to be a valid index into Commands and Control must not be null;
// Buttons() checks Content before calling.
void CollectLootButtons(const TLootPanel& P, tavrel::TTavrelUserInterface* Control, std::vector<TLootButton>& Out) {
  if (auto* B = dynamic_cast<tavrel::TTavrelButton*>(Control))
    Out.push_back({B->Caption(), (*P.Commands)[static_cast<int32_t>(B->Tag())], B->Enabled()});
  for (tavrel::TTavrelUserInterface* C : *Control) CollectLootButtons(P, C, Out);
}

// Two units of the viewing team at (0,0) and (1,0), the enemy far away; the combat runs and the
// first unit is on turn. The battle reads the game's own objects; the panel's pictures come from
// a folder of the test's own.
class LootTest : public ::testing::Test {
 protected:
  LootTest() {
    {
      // The member Data has already pointed the data folder at the temporary one. This inner scope
      // covers it while the driver loads the battle and ends at the brace, so the panel later
      // looks for pictures in the temporary folder.
      test::TDataFolderScope Game(std::string(TAVREL_SOURCE_DIR) + "/data");
      Driver = std::make_unique<test::TBattleDriver>(test::HandPlayed({"11......", "........", "......2."}));
    }
    Driver->Fight();
    B = Driver->Battle.get();
    Own().AbpPool = 6;
    Parent.SetFullSize(true);
    Container.Controls().InsertFront(&Parent);
    Panel = std::make_unique<TLootPanel>(&Owner, &Parent);
    Panel->OnCommand = TLootCommandEvent::FromCallable(this, [this](const std::string& C) { Sent.push_back(C); });
  }

  TTacticalUnit& Unit() { return Driver->Unit("Modří 1"); }
  TCharacter& Own() { return *Unit().Character; }
  const TItemDef* Def(const char* Id) { return test::GameDB().FindItem(Id); }
  // Adds Count separate items of one piece each, not one stack, because the panel gives a row to
  // an item.
  void Fill(TMapObject* O, int32_t Count, const char* Id = "dyka") {
    for (int32_t I = 0; I < Count; ++I) O->Items.push_back(TInventoryItem::CreateFor(Def(Id), 1, false));
  }
  TMapObject* Chest(int32_t X, int32_t Y, int32_t Count, bool Opened = true) {
    TObjectLayer& L = *B->Objects;
    TMapObject* O = L.AddObject(L.FindFurnitureById("bedna"), X, Y, 0);
    O->Opened = Opened;
    Fill(O, Count);
    return O;
  }
  TMapObject* Pile(int32_t X, int32_t Y, int32_t Count, const char* Id = "dyka") {
    TMapObject* O = B->Objects->GetOrCreatePile(X, Y, 0, "");
    Fill(O, Count, Id);
    return O;
  }
  // With start 0, rfind can match only at the beginning, so this is a prefix test; an empty prefix
  // keeps every button. The tree is walked again on each call, and a panel without Content yields
  // an empty list.
  std::vector<TLootButton> Buttons(const std::string& Prefix = "") {
    std::vector<TLootButton> All, R;
    if (Panel->Content) CollectLootButtons(*Panel, Panel->Content, All);
    for (const TLootButton& Bt : All)
      if (Bt.Caption.rfind(Prefix, 0) == 0) R.push_back(Bt);
    return R;
  }
  std::vector<std::string> Texts() { return Panel->Content ? test::LabelTexts(Panel->Content) : std::vector<std::string>(); }
  bool Has(const std::string& T) {
    const auto L = Texts();
    return std::find(L.begin(), L.end(), T) != L.end();
  }

  // Order matters here: Data reads Dir.Path(), and Panel, declared after Parent and Owner, is
  // destroyed before them.
  tavrel::testing::TTempDir Dir;
  test::TDataFolderScope Data{Dir.Path()};
  std::unique_ptr<test::TBattleDriver> Driver;
  TBattle* B = nullptr;
  TTestContainer Container{1600, 900};
  tavrel::TTavrelUserInterface Parent{nullptr};
  tavrel::TComponent Owner{nullptr};
  std::unique_ptr<TLootPanel> Panel;
  std::vector<std::string> Sent;
};

TEST_F(LootTest, TenRowsAtMostThenTheNoteAndTheChestTakesPuts) {
  Chest(0, 1, 12);
  Pile(1, 1, 3);
  Driver->Give("Modří 1", "dyka", 1, SlotMainHand);
  Panel->Rebuild(B, &Unit());
  const std::vector<TMapObject*> Sources = B->NearbyContainers(&Unit());
  ASSERT_EQ(Sources.size(), 2u);
  const auto Takes = Buttons("Vzít (");
  ASSERT_EQ(Takes.size(), 10u);
  EXPECT_TRUE(Has("další předměty se ukážou, až něco vezmeš"));
  // The sources keep their order; whatever the first does not fill comes from the second.
  const int32_t First = Sources[0]->Kind == okFurniture ? 12 : 3;
  // With the chest first, its 12 items fill the ten rows, take:0:0 to take:0:9, and the pile is
  // not reached. With the pile first, three rows are its own and the rest run from take:1:0 to
  // take:1:6.
  for (int32_t K = 0; K < 10; ++K) {
    const bool InFirst = K < First;
    EXPECT_EQ(Takes[static_cast<size_t>(K)].Command, Format("take:%d:%d", InFirst ? 0 : 1, InFirst ? K : K - First));
  }
  EXPECT_EQ(Has("BEDNA  [0,1]"), true);
  EXPECT_EQ(Has("PŘEDMĚTY NA ZEMI  [1,1]"), Sources[0]->Kind == okPile);
  // The equipped dagger can go into the chest or onto the ground.
  const int32_t ChestIndex = Sources[0]->Kind == okFurniture ? 0 : 1;
  const auto Puts = Buttons("Do bedny");
  ASSERT_EQ(Puts.size(), 1u);
  EXPECT_EQ(Puts[0].Command, Format("put:0:%d", ChestIndex));
  EXPECT_EQ(Buttons("Upustit (1)").at(0).Command, "drop:0");
  EXPECT_NE(test::FindLabel(Panel->Root, "hlavní ruka · "), nullptr);
  // The panel reports presses only; the battle stays as it was.
  tavrel::TTavrelButton* Take = test::FindButton(Panel->Content, "Vzít (2)");
  Take->OnClick(Take);
  EXPECT_EQ(Sent, std::vector<std::string>{Takes[0].Command});
  EXPECT_EQ(Own().Inventory.size(), 1u);
}

// Taking costs 2 ABP an item, so two items cost 4 and five cost 10. A null caption means that no
// button is expected.
TEST_F(LootTest, TakeAllOnlyForMoreThanOneItem) {
  const struct {
    int32_t Items;
    const char* Caption;
  } Cases[] = {{1, nullptr}, {2, "Vzít vše (4 ABP)"}, {5, "Vzít vše (10 ABP)"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Items);
    B->Objects->Clear();
    Pile(0, 0, C.Items);
    Panel->Rebuild(B, &Unit());
    const auto All = Buttons("Vzít vše");
    if (!C.Caption) {
      EXPECT_TRUE(All.empty());
    } else {
      ASSERT_EQ(All.size(), 1u);
      EXPECT_EQ(All[0].Caption, C.Caption);
      EXPECT_EQ(All[0].Command, "takeall:0");
    }
    EXPECT_FALSE(Has("další předměty se ukážou, až něco vezmeš"));
  }
}

// Which buttons a pool of ABP, a unit not on turn and a computer turn leave enabled.
TEST_F(LootTest, ButtonsFollowTheTurnAndThePool) {
  Chest(0, 1, 2);
  Driver->Give("Modří 1", "dyka");
  Driver->Give("Modří 2", "dyka");
  const char* const Note = "  ·  (jen prohlížení – postava není na tahu)";
  // A pool of 1 still leaves single takes enabled although one costs 2 ABP. An empty pool turns
  // off take, put and drop but not take all; a unit that is not on turn loses all four.
  const struct {
    const char* Unit;
    int32_t Pool;
    bool AITurn, Take, Drop, TakeAll;
  } Cases[] = {
      {"Modří 1", 6, false, true, true, true},   {"Modří 1", 1, false, true, true, true},
      {"Modří 1", 0, false, false, false, true}, {"Modří 2", 6, false, false, false, false},
      {"Modří 1", 6, true, false, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Unit) + " " + std::to_string(C.Pool) + (C.AITurn ? " AI" : ""));
    // Modří 2 at (1,0) touches the chest at (0,1) diagonally, so it gets the same kinds of buttons
    // as the first unit and differs in not being on turn.
    TTacticalUnit& U = Driver->Unit(C.Unit);
    U.Character->AbpPool = C.Pool;
    // The flag matters only during Rebuild, which fixes the state of the buttons; setting it back
    // afterwards does not change them.
    B->TeamAI[1] = C.AITurn;
    Panel->Rebuild(B, &U);
    B->TeamAI[1] = false;
    const tavrel::TTavrelLabel* Info = test::FindLabel(Panel->Root, U.DisplayName() + "  ·  zbývá ");
    ASSERT_NE(Info, nullptr);
    const std::string& T = Info->Caption();
    const bool Active = C.Unit == std::string("Modří 1") && !C.AITurn;
    // True when the caption ends in Note. The size is compared first so that the subtraction
    // cannot wrap below zero. Both lengths are in bytes, which suits the accented UTF-8 text.
    EXPECT_EQ(T.size() > strlen(Note) && T.compare(T.size() - strlen(Note), std::string::npos, Note) == 0, !Active)
        << T;
    for (const auto& Bt : Buttons("Vzít (")) EXPECT_EQ(Bt.Enabled, C.Take);
    for (const char* Prefix : {"Do bedny", "Upustit"}) {
      ASSERT_EQ(Buttons(Prefix).size(), 1u);
      EXPECT_EQ(Buttons(Prefix)[0].Enabled, C.Drop) << Prefix;
    }
    ASSERT_EQ(Buttons("Vzít vše").size(), 1u);
    EXPECT_EQ(Buttons("Vzít vše")[0].Enabled, C.TakeAll);
    EXPECT_TRUE(Buttons("✕").at(0).Enabled);
  }
  Own().AbpPool = 6;
  Panel->Rebuild(B, &Unit());
  EXPECT_TRUE(Has(Format("Modří 1  ·  zbývá 6 ABP  ·  vzít 2 ABP, upustit / vložit 1 ABP  ·  naložení %.1f / %.0f kg",
                         static_cast<double>(Own().CarriedWeight()), static_cast<double>(Own().LightLoadLimit()))));
}

// In exploration no pool limits the unit: the info line says so, as the unit card does, the
// buttons tell no price, and the unit may act.
TEST_F(LootTest, ExplorationShowsNoPool) {
  Chest(0, 1, 2);
  Driver->Give("Modří 1", "dyka");
  B->EnterExploration("");
  ASSERT_TRUE(B->Exploring());
  ASSERT_EQ(B->CurrentUnit, &Unit());
  Panel->Rebuild(B, &Unit());
  EXPECT_TRUE(Has(Format("Modří 1  ·  průzkum – bez omezení  ·  naložení %.1f / %.0f kg",
                         static_cast<double>(Own().CarriedWeight()), static_cast<double>(Own().LightLoadLimit()))));
  EXPECT_EQ(test::FindLabel(Panel->Root, "Modří 1  ·  zbývá "), nullptr);
  for (const auto& Bt : Buttons("Vzít")) EXPECT_TRUE(Bt.Enabled) << Bt.Caption;
  std::vector<std::string> Captions;
  for (const auto& Bt : Buttons()) Captions.push_back(Bt.Caption);
  // In tree order: close, take all, a take for each of the chest's two items, then put and drop
  // for the dagger. No caption carries a price in brackets.
  EXPECT_EQ(Captions, (std::vector<std::string>{"✕", "Vzít vše", "Vzít", "Vzít", "Do bedny", "Upustit"}))
      << ::testing::PrintToString(Captions);
}

// A closed chest offers no put and shows no empty note, and a pile by itself offers no put either.
// The chest at (1,1) is in reach because it touches the unit's cell (0,0) diagonally.
TEST_F(LootTest, PutOnlyBesideAnOpenedChest) {
  Driver->Give("Modří 1", "dyka");
  const struct {
    bool Pile, Chest, Opened;
    size_t Puts;
  } Cases[] = {{true, false, false, 0}, {true, true, false, 0}, {false, true, true, 1}, {true, true, true, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Pile << C.Chest << C.Opened);
    B->Objects->Clear();
    if (C.Pile) Pile(0, 0, 1);
    if (C.Chest) Chest(1, 1, 0, C.Opened);
    Panel->Rebuild(B, &Unit());
    EXPECT_EQ(Buttons("Do bedny").size(), C.Puts);
    // An opened chest without items says so.
    EXPECT_EQ(Has("prázdné"), C.Chest && C.Opened);
  }
}

TEST_F(LootTest, EmptyListsFirearmsAndIcons) {
  Panel->Rebuild(B, &Unit());
  EXPECT_TRUE(Has("Na tvém ani sousedních polích nic neleží. Bednu nejdřív otevři interakcí [5]."));
  EXPECT_TRUE(Has("nic u sebe nemáš"));
  EXPECT_EQ(Buttons().size(), 1u);

  TInventoryItem* Loaded = Driver->Give("Modří 1", "pistole", 1, SlotRanged);
  TInventoryItem* Empty = Driver->Give("Modří 1", "pistole");
  Empty->Rounds = 0;
  TInventoryItem* Unknown = Driver->Give("Modří 1", "pistole");
  // The rounds are left as given, but no such ammunition exists, and the title then reads as empty
  // too.
  Unknown->LoadedAmmo = "nic_takoveho";
  Driver->Give("Modří 1", "naboje_9mm", 20);
  EXPECT_EQ(LootItemTitle(*Loaded), Format("Pistole – nabito %d", Loaded->Rounds));
  EXPECT_EQ(LootItemTitle(*Empty), "Pistole – prázdná");
  EXPECT_EQ(LootItemTitle(*Unknown), "Pistole – prázdná");
  EXPECT_EQ(LootItemTitle(*Own().Inventory.back()), "Náboje 9 mm (20)");
  test::WritePicture(Dir.Path(), "images/items/pistole.png");
  Panel->Rebuild(B, &Unit());
  EXPECT_FALSE(Has("nic u sebe nemáš"));
  EXPECT_EQ(Buttons("Upustit").size(), 4u);
  // Three pictures for three pistols: the ammunition has no file in the folder, so its row gets
  // none.
  EXPECT_EQ(test::ImageUrls(Panel->Root), std::vector<std::string>(3, "tavrel-data:/images/items/pistole.png"));
  EXPECT_NE(test::FindLabel(Panel->Root, "střelná · "), nullptr);
  EXPECT_NE(test::FindLabel(Panel->Root, "batoh · "), nullptr);
}

TEST_F(LootTest, ShowHitTestAndRebuildWithoutAUnit) {
  EXPECT_EQ(Parent.GetChild(Parent.ChildrenCount() - 1), Panel->Root);
  EXPECT_FALSE(Panel->Root->Exists());
  const tavrel::TVector2 Middle{800, 410}, Corner{5, 5};
  EXPECT_FALSE(Panel->HitTest(Middle, &Container));
  Panel->SetShown(true);
  EXPECT_TRUE(Panel->Root->Exists());
  EXPECT_TRUE(Panel->HitTest(Middle, &Container));
  EXPECT_FALSE(Panel->HitTest(Corner, &Container));
  EXPECT_FALSE(Panel->HitTest(Middle, nullptr));
  Panel->Rebuild(B, &Unit());
  EXPECT_NE(Panel->Content, nullptr);
  EXPECT_GT(Panel->Commands->Count(), 0);
  // Leaves out one argument at a time, first the unit and then the battle; either gap empties both
  // Content and Commands, so no old command stays behind.
  for (const TTacticalUnit* U : {static_cast<const TTacticalUnit*>(nullptr), static_cast<const TTacticalUnit*>(&Unit())}) {
    Panel->Rebuild(U ? nullptr : B, U);
    EXPECT_EQ(Panel->Content, nullptr);
    EXPECT_EQ(Panel->Commands->Count(), 0);
  }
  Panel->SetShown(false);
  EXPECT_FALSE(Panel->HitTest(Middle, &Container));
}

// Many items, very long names and tags outside the command list.
TEST_F(LootTest, BadInputStaysWithinTheLists) {
  const std::string Long(300, 'x');
  TMapObject* P = Pile(0, 0, 200);
  P->StoredCaption = Long;
  for (int32_t I = 0; I < 200; ++I) Own().Inventory.push_back(TInventoryItem::CreateFor(Def("dyka"), 1, false));
  TTacticalUnit& U = Unit();
  U.Character->Name = Long;
  U.Name = Long;
  // Repeated rebuilds have to replace the rows, not add to them, or the counts below would grow
  // threefold.
  for (int I = 0; I < 3; ++I) Panel->Rebuild(B, &U);
  EXPECT_EQ(Buttons("Vzít (").size(), 10u);
  EXPECT_EQ(Buttons("Upustit").size(), 11u);
  // The price covers the whole pile, not just the ten rows on view: 200 * 2 = 400.
  EXPECT_EQ(Buttons("Vzít vše (400 ABP)").size(), 1u);
  EXPECT_TRUE(Has(UpperCaseCzech(Long) + "  [0,0]"));

  tavrel::TTavrelButton* Close = test::FindButton(Panel->Content, "✕");
  // One below the list, one past its end, and 2^40, whose low 32 bits are zero: cut to 32 bits it
  // would become index 0 and send close, so the range has to be checked on the full 64-bit tag.
  for (const int64_t Tag : {int64_t{-1}, int64_t{Panel->Commands->Count()}, int64_t{1} << 40}) {
    Close->SetTag(Tag);
    Close->OnClick(Close);
  }
  Panel->ButtonClick(nullptr);
  EXPECT_TRUE(Sent.empty());
  Close->SetTag(0);
  Close->OnClick(Close);
  EXPECT_EQ(Sent, std::vector<std::string>{"close"});
  // Without a handler, or once the panel is gone, a press does nothing.
  Panel->OnCommand = {};
  Close->OnClick(Close);
  // The button is used after the panel object is gone, so the controls have to outlive it and a
  // click must not reach back into it.
  Panel.reset();
  Close->OnClick(Close);
  EXPECT_EQ(Sent.size(), 1u);
}

}  // namespace
}  // namespace quillan
