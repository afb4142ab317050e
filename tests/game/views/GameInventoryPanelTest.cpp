// The inventory panel, built in a container without a window over small battles made in code,
// with the small rules set of tests/data/views/rules/ as the program's database.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "base/TavrelFormat.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/rules/DorvekCombat.h"
#include "game/views/GameInventory.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UITestUtils.h"

namespace quillan {
namespace {

using tavrel::Format;
using tavrel::TVector2;
using tavrel::test::TTestContainer;
using tavrel::test::TWarningCapture;

// Looks for Part inside each text, so a label with more words around it still matches; tests that
// need the whole label use std::find instead. With no texts at all the answer is false.
bool AnyContains(const std::vector<std::string>& Texts, const std::string& Part) {
  return std::any_of(Texts.begin(), Texts.end(), [&](const std::string& T) { return T.find(Part) != std::string::npos; });
}

// One unit of each of two teams, plain characters; the panel in a 1600 x 900 container over an
// empty data folder.
class InventoryPanelTest : public ::testing::Test {
 protected:
  // Data reads Dir.Path() here, which works because Dir is declared before it: members are built
  // in the order of their declaration, not of this list. The three strings are the rows of the
  // map, with both units in the first row.
  InventoryPanelTest() : Data(Dir.Path()), Driver(test::HandPlayed({"1.2", "...", "..."})) {
    Driver.BeginPlain();
    // The battle stays owned by Driver; B only borrows it.
    B = Driver.Battle.get();
    Parent.SetFullSize(true);
    Container.Controls().InsertFront(&Parent);
  }
  void SetUp() override {
    // Raw is the fixture's database, for use only while Rules is set, that is from here until
    // TearDown.
    Raw = Rules.emplace().Raw;
    Panel = std::make_unique<TInventoryPanel>(&Owner, &Parent);
    // Commands are recorded in the order sent and never carried out. A test can therefore send
    // several in a row and still find the items and their indices as they were before the first.
    Panel->OnCommand = TInventoryCommandEvent::FromCallable(this, [this](const std::string& C) { Sent.push_back(C); });
    Panel->SetShown(true);
  }
  void TearDown() override {
    // The panel goes first, while Parent, Owner and the rules it was built with still exist. Only
    // then is the fixture database given up.
    Panel.reset();
    Rules.reset();
  }

  TTacticalUnit& Unit() { return Driver.Unit("Modří 1"); }
  TCharacter& Char() { return *Unit().Character; }
  // Adds Count of the fixture item, equipped in Slot.
  TInventoryItem* Add(const char* Id, int32_t Slot = SlotPack, int32_t Count = 1) {
    // An unknown id or a refused slot throws with the id in the message, so a test stops there
    // instead of going on with a null definition or with an item left in the pack.
    const TItemDef* Def = Raw->FindItem(Id);
    if (!Def) throw std::runtime_error(std::string("fixture item missing: ") + Id);
    TInventoryItem* I = Char().AddItem(Def, Count);
    if (Slot != SlotPack && !Char().TryEquip(I, Slot)) throw std::runtime_error(std::string("cannot equip ") + Id);
    return I;
  }
  // Commands name an item by its place in Inventory. The search compares addresses, so two items
  // of one definition are told apart. An index stays good as long as items are only added behind
  // it, which is all these tests do.
  int32_t IndexOf(const TInventoryItem* Item) {
    for (size_t I = 0; I < Char().Inventory.size(); ++I)
      if (Char().Inventory[I].get() == Item) return static_cast<int32_t>(I);
    return -1;
  }
  // Tests call this after changing the unit or the battle and before reading the panel's labels,
  // buttons or drag sources.
  void Rebuild() { Panel->Rebuild(*B, &Unit()); }
  std::vector<std::string> SheetTexts() { return test::LabelTexts(Panel->SheetContent); }
  // The commands of the context buttons of the equipment half.
  std::vector<std::string> Commands() {
    std::vector<std::string> R;
    // A button's Tag is an index into this list, so the order of the commands counts, not just
    // their presence.
    for (int32_t I = 0; I < Panel->CommandList->Count(); ++I) R.push_back((*Panel->CommandList)[I]);
    return R;
  }
  bool Offers(const std::string& Command) {
    const std::vector<std::string> C = Commands();
    return std::find(C.begin(), C.end(), Command) != C.end();
  }
  // The centre lies well inside the control, so a mouse event sent there hits it rather than a
  // neighbour sharing its edge.
  TVector2 CentreOf(const tavrel::TTavrelUserInterface* C) { return C->RenderRectWithBorder().Center(); }
  TVector2 SourceOf(int32_t Item) {
    // An equipped item has two drag sources with the same ItemIndex, its slot box and its row in
    // the list. The width of 66 is what tells them apart.
    for (const TDragSource& S : Panel->DragSources)
      if (S.ItemIndex == Item && S.Control->Width() != 66)  // a row, not a slot box
        return CentreOf(S.Control);
    throw std::runtime_error("no row to drag");
  }
  TVector2 TargetOf(int32_t Slot) {
    // Searched from the back, so if several targets share a slot, the one added last is used.
    for (auto It = Panel->DropTargets.rbegin(); It != Panel->DropTargets.rend(); ++It)
      if (It->Slot == Slot) return CentreOf(It->Control);
    throw std::runtime_error("no drop target");
  }
  void Drag(const TVector2& From, const TVector2& To) {
    // The whole way is one motion with the left button in its set of held buttons. Leaving that
    // set empty would make it a hover, as in the tooltip test.
    Container.EventPress(tavrel::InputMouseButton(From, tavrel::buttonLeft, 0));
    Container.EventMotion(tavrel::InputMotion(From, To, tavrel::TTavrelMouseButtons{tavrel::buttonLeft}, 0));
    Container.EventRelease(tavrel::InputMouseButton(To, tavrel::buttonLeft, 0));
  }

  tavrel::testing::TTempDir Dir;
  test::TDataFolderScope Data;
  test::TBattleDriver Driver;
  TBattle* B = nullptr;
  TTestContainer Container{1600, 900};
  // Declared after Container and so destroyed before it, since members go in reverse order.
  tavrel::TTavrelUserInterface Parent{nullptr};
  tavrel::TComponent Owner{nullptr};
  std::unique_ptr<TInventoryPanel> Panel;
  std::vector<std::string> Sent;
  std::optional<test::TFixtureRules> Rules;
  TDorvekDB* Raw = nullptr;
};

// The letters are the Czech initials of the compass points: Z west, S north, J south, V east. Four
// of the facing numbers are checked, each after its own rebuild.
TEST_F(InventoryPanelTest, SheetShowsFacingStanceAndCell) {
  struct TCase {
    int32_t Facing;
    const char* Letter;
  };
  for (const TCase& C : {TCase{3, "Z"}, TCase{5, "S"}, TCase{0, "J"}, TCase{7, "V"}}) {
    Unit().Facing = C.Facing;
    Rebuild();
    EXPECT_TRUE(AnyContains(SheetTexts(), Format("stojí, natočení %s  ·  pole [%d,%d]", C.Letter, Unit().X,
                                                 Unit().Y)))
        << C.Facing;
  }
  // A known race without a known archetype or tier.
  Char().Archetype = "nikdo";
  Char().Tier = "zadny";
  Rebuild();
  const std::vector<std::string> T = SheetTexts();
  EXPECT_TRUE(std::find(T.begin(), T.end(), Raw->FindRace("clovek")->Name + ", ") != T.end());
}

// The fill of the load bar: the only child of the 180 x 10 bar.
float LoadFillWidth(const tavrel::TTavrelUserInterface* Sheet) {
  // Only direct children are looked at, and the bar is known by its size and its single child. A
  // change to the bar's measures must be made here too.
  for (const tavrel::TTavrelUserInterface* C : *Sheet)
    if (C->Width() == 180 && C->Height() == 10 && C->ChildrenCount() == 1) return C->GetChild(0)->Width();
  // No real fill has a negative width, so a bar that was not found cannot pass for an empty one.
  return -1;
}

TEST_F(InventoryPanelTest, LoadBarFullAtTheHeavyLimitAndOneWideWhenWeightless) {
  Rebuild();
  // With nothing carried the fill is 1 wide, not 0.
  EXPECT_EQ(LoadFillWidth(Panel->SheetArea), 1);
  // 60 helmets of 1.5 kg carry exactly the heavy load of Síla 10.
  Add("helma", SlotPack, 60);
  // 60 x 1.5 kg is 90 kg. If the limit were something else, the full width of 180 checked next
  // would prove nothing, so the test stops here.
  ASSERT_FLOAT_EQ(Char().CarriedWeight(), Char().HeavyLoadLimit());
  Rebuild();
  EXPECT_EQ(LoadFillWidth(Panel->SheetArea), 180);
  // The breastplate adds 12 kg and takes the load past the limit. The fill must stay at 180
  // instead of growing out of its bar.
  Add("kyrys");
  Rebuild();
  EXPECT_EQ(LoadFillWidth(Panel->SheetArea), 180);
}

TEST_F(InventoryPanelTest, ThreeSkillsTakeTwoRowsAndTheThirdIsOnTheLeft) {
  Rebuild();
  // The height without skills is the base line, so the check below measures the skill rows alone.
  const float Without = Panel->SheetEndY;
  Char().SetSkillLevel("sekery", 1);
  Char().SetSkillLevel("luky", 2);
  Char().SetSkillLevel("palne", 3);
  Rebuild();
  // Skills stand two to a row, so three need two rows of 46, which makes 92.
  EXPECT_FLOAT_EQ(Panel->SheetEndY - Without, 2 * 46);
  // The third skill is read from the character's own order, since that need not be the order in
  // which the levels were set above.
  const std::vector<std::string> Ids = Char().SkillIds();
  ASSERT_EQ(Ids.size(), 3u);
  const TSkillDef* Third = Raw->FindSkill(Ids[2]);
  ASSERT_NE(Third, nullptr);
  tavrel::TTavrelLabel* L = test::FindLabel(Panel->SheetContent, Third->Name + " ");
  ASSERT_NE(L, nullptr);
  // The third skill starts a new row, so its label begins at the left column's 14 plus an inner
  // offset of 22, or 36.
  EXPECT_EQ(L->Translation().X, 14 + 22);
}

TEST_F(InventoryPanelTest, ShotRowOnlyWithAShotModeAndWoundsOfEveryLevel) {
  Rebuild();
  std::vector<std::string> T = SheetTexts();
  // The search minds upper and lower case, so the row "Obrana proti střelbě", present from the
  // start, does not count as "Střelba".
  EXPECT_FALSE(AnyContains(T, "Střelba"));
  EXPECT_TRUE(AnyContains(T, "Obrana proti střelbě"));
  EXPECT_FALSE(AnyContains(T, "ZRANĚNÍ"));

  Add("brokovnice", SlotRanged)->Rounds = 2;
  // The row for shooting depends on the battle seeing a way to shoot. This makes sure the loaded
  // shotgun gives one before the sheet is judged.
  ASSERT_NE(B->ShootModeFor(&Unit()), 0);
  Char().Wounds[5] = 1;
  Rebuild();
  T = SheetTexts();
  EXPECT_TRUE(std::find(T.begin(), T.end(), "Střelba") != T.end());
  EXPECT_TRUE(AnyContains(T, "Obrana proti střelbě"));
  EXPECT_TRUE(AnyContains(T, "ZRANĚNÍ"));
  // The value 1 put in location 5 reads as "lehké", under the location's name from the database.
  EXPECT_TRUE(AnyContains(T, Raw->LocationName(Raw->HitLocationName(5)) + ": lehké; "));
}

TEST_F(InventoryPanelTest, ShortPressSendsNothingAndDropsSendMoves) {
  TInventoryItem* Axe = Add("sekera");
  TInventoryItem* Potion = Add("lektvar_hojivy", SlotBelt);
  const int32_t AxeIndex = IndexOf(Axe), PotionIndex = IndexOf(Potion);
  Rebuild();

  // Released within 6 of the press: a click, no move.
  const TVector2 From = SourceOf(AxeIndex);
  // A shift of (4, 4) is about 5.7 long, just under the limit of 6.
  Drag(From, From + TVector2{4, 4});
  EXPECT_TRUE(Sent.empty());
  // Outside every drop target.
  Drag(From, CentreOf(Panel->SheetPanel));
  EXPECT_TRUE(Sent.empty());
  // A drop that hits no target must still end the drag: no item is held and the ghost picture is
  // gone.
  EXPECT_EQ(Panel->DragItem, -1);
  EXPECT_EQ(Panel->DragGhost, nullptr);

  Drag(From, TargetOf(SlotBelt));
  Drag(SourceOf(PotionIndex), TargetOf(SlotPack));
  // The numbers are the item's index and then the target slot, 8 for the belt and 0 for the pack.
  // An axe at index 0 gives "move:0:8".
  EXPECT_EQ(Sent, (std::vector<std::string>{Format("move:%d:8", AxeIndex), Format("move:%d:0", PotionIndex)}));
}

TEST_F(InventoryPanelTest, HoverShowsTheFullDescriptionAndElsewhereNothing) {
  const TInventoryItem* Axe = Add("sekera", SlotMainHand);
  Rebuild();
  TVector2 Box;
  // The axe is the one item equipped, so the slot box found here is its own.
  for (const TDragSource& S : Panel->DragSources)
    if (S.Control->Width() == 66) Box = CentreOf(S.Control);
  // The motion ends in the box with no button held, and FlushMotion has it handled before the
  // tooltip is read.
  Container.EventMotion(tavrel::InputMotion(Box - TVector2{1, 1}, Box, tavrel::TTavrelMouseButtons{}, 0));
  Container.FlushMotion();
  ASSERT_TRUE(Panel->Tooltip->Exists());
  // The label keeps the lines without their CR.
  std::string Expected = "Sekera – " + std::string(Axe->Def->KindName()) + "\r\n" + ItemDetailsText(*Axe->Def);
  Expected.erase(std::remove(Expected.begin(), Expected.end(), '\r'), Expected.end());
  EXPECT_EQ(Panel->TooltipLabel->Caption(), Expected);
  const TVector2 Away = CentreOf(Panel->SheetPanel);
  Container.EventMotion(tavrel::InputMotion(Box, Away, tavrel::TTavrelMouseButtons{}, 0));
  Container.FlushMotion();
  EXPECT_FALSE(Panel->Tooltip->Exists());
}

TEST_F(InventoryPanelTest, ChosenBeltItemIsMarkedAndTheBattleLeftAsItWas) {
  const int32_t First = IndexOf(Add("lektvar_hojivy", SlotBelt));
  const int32_t Second = IndexOf(Add("obvazy", SlotBelt));
  B->Selected = &Unit();
  // A marked row has a top border. An item without a row counts as not marked.
  const auto Marked = [this](int32_t Item) {
    for (const TDragSource& S : Panel->DragSources)
      if (S.ItemIndex == Item && S.Control->Width() != 66) return S.Control->Border()->TotalTop() > 0;
    return false;
  };
  struct TCase {
    int32_t Index;
    bool FirstMarked;
  };
  // An index past the belt's end means its first item, as the battle's own choice has it.
  for (const TCase& C : {TCase{1, false}, TCase{7, true}, TCase{-2, true}}) {
    B->BeltIndex = C.Index;
    Rebuild();
    // The belt holds two items, so 0 and 1 are its valid indices. Index 1 marks the second, while
    // 7 and -2 both mark the first, and the battle must still hold 7 or -2 after the rebuild.
    EXPECT_EQ(Marked(First), C.FirstMarked) << C.Index;
    EXPECT_EQ(Marked(Second), !C.FirstMarked) << C.Index;
    EXPECT_EQ(B->BeltIndex, C.Index);
  }
}

TEST_F(InventoryPanelTest, WornArmourIsLockedOnlyInCombat) {
  const int32_t Armour = IndexOf(Add("kyrys", SlotArmor));
  const int32_t Weapon = IndexOf(Add("sekera", SlotMainHand));
  for (const bool Combat : {true, false}) {
    B->Combat = Combat;
    Rebuild();
    // The weapon is the counterpart: its two commands stay on offer in both rounds, so what
    // disappears is tied to the armour and not to combat in general.
    EXPECT_EQ(Offers(Format("pack:%d", Armour)), !Combat) << Combat;
    EXPECT_EQ(Offers(Format("drop:%d", Armour)), !Combat) << Combat;
    EXPECT_TRUE(Offers(Format("pack:%d", Weapon))) << Combat;
    EXPECT_TRUE(Offers(Format("drop:%d", Weapon))) << Combat;
  }
}

// The ABP tile counts a pool only in combat; in exploration, where no pool limits the unit (it
// is filled before every order), it says so instead of "60 / 5".
TEST_F(InventoryPanelTest, TheAbpTileCountsOnlyInCombat) {
  Char().AbpPool = 4;
  for (const bool Combat : {true, false}) {
    B->Combat = Combat;
    Rebuild();
    const std::vector<std::string> T = SheetTexts();
    const std::string Counted = Format("4 / %d", Char().AbpPerRound());
    // Each form of the tile must be there in its own state and missing in the other, so showing
    // both at once fails as well. With 5 points a round the counted form is "4 / 5".
    EXPECT_EQ(std::find(T.begin(), T.end(), Counted) != T.end(), Combat) << Combat;
    EXPECT_EQ(std::find(T.begin(), T.end(), "průzkum") != T.end(), !Combat) << Combat;
  }
}

TEST_F(InventoryPanelTest, FittingAmmunitionOffersLoadingOrReloading) {
  TInventoryItem* Gun = Add("brokovnice", SlotRanged);
  const int32_t Shot = IndexOf(Add("broky", SlotPack, 20));
  const int32_t Arrows = IndexOf(Add("sipy", SlotPack, 12));
  // The cost comes from the gun's definition, so the captions below follow the fixture if its
  // numbers change.
  const int32_t Cost = ReloadAbpCost(Gun->Def);
  struct TCase {
    const char* Loaded;
    const char* Caption;
  };
  for (const TCase& C : {TCase{"", "Nabít tímto (%d ABP)"}, TCase{"broky", "Dobít (%d ABP)"}}) {
    Gun->LoadedAmmo = C.Loaded;
    // The first character of an empty string is the closing zero, so the unloaded gun gets 0
    // rounds and the loaded one 2.
    Gun->Rounds = *C.Loaded ? 2 : 0;
    Rebuild();
    tavrel::TTavrelButton* Button = test::FindButton(Panel->EquipContent, Format(C.Caption, Cost));
    ASSERT_NE(Button, nullptr) << C.Caption;
    // The caption changes with the state of the gun, but both buttons send the same command, with
    // the ammunition's id instead of an index.
    EXPECT_EQ((*Panel->CommandList)[static_cast<int32_t>(Button->Tag())], "reload:broky");
    // Only the fitting ammunition has it.
    const std::vector<std::string> All = Commands();
    EXPECT_EQ(std::count_if(All.begin(), All.end(), [](const std::string& S) { return S.rfind("reload:", 0) == 0; }),
              1);
    EXPECT_TRUE(Offers(Format("belt:%d", Shot)));
  }
  EXPECT_TRUE(AnyContains(test::LabelTexts(Panel->EquipContent), "Šípy ×12"));
  EXPECT_TRUE(Offers(Format("belt:%d", Arrows)));
  EXPECT_TRUE(Offers(Format("drop:%d", Arrows)));
  // A default slot of 0 is the pack, which means there is nowhere to equip the item and so no such
  // button.
  EXPECT_EQ(Offers(Format("equip:%d", Arrows)), DefaultSlotForItem(Char().Inventory[Arrows].get()) != 0);
  EXPECT_TRUE(AnyContains(test::LabelTexts(Panel->EquipContent), "Brokovnice – nabito: Broky 2/2"));
}

TEST_F(InventoryPanelTest, ManyItemsAndALongNameRebuildWithoutGrowing) {
  Char().Name.clear();
  for (int I = 0; I < 150; ++I) Char().Name += "ž";  // 300 bytes
  // A broken percent escape, a step to the parent folder and a very long name: the picture lookup
  // has to cope with all three.
  Char().Portrait = "%zz/../" + std::string(300, 'p');
  const char* Ids[] = {"sekera", "obusek", "luk", "kyrys", "helma", "paveza", "pakle", "obvazy"};
  for (int I = 0; I < 200; ++I) Add(Ids[I % 8]);
  // Eight ids repeated 25 times must give separate entries. If they were merged into stacks, the
  // panel would not be tested with a long list.
  ASSERT_GE(Char().Inventory.size(), 200u);
  Rebuild();
  EXPECT_GE(Panel->DragSources.size(), 200u);
  // Counted after the first rebuild, so the second must free as many components as it creates.
  const int Components = Owner.ComponentCount();
  Rebuild();
  EXPECT_EQ(Owner.ComponentCount(), Components);
  EXPECT_TRUE(AnyContains(SheetTexts(), Char().Name));
}

TEST_F(InventoryPanelTest, MissingPicturesLeaveTheirPlacesEmptyUnlogged) {
  Add("sekera", SlotMainHand);
  // Capturing starts after the item is added, so the warnings collected come from the rebuilds and
  // the picture written between them.
  TWarningCapture Warnings;
  Rebuild();
  EXPECT_TRUE(test::ImageUrls(Panel->Overlay).empty());
  // The picture appears after a rebuild that did not find it. The next rebuild must look again
  // rather than remember that it was missing.
  test::WritePicture(Dir.Path(), "images/items/sekera.png");
  Rebuild();
  const std::vector<std::string> Urls = test::ImageUrls(Panel->Overlay);
  // The slot box and the slot list's row.
  EXPECT_EQ(std::count(Urls.begin(), Urls.end(), "tavrel-data:/images/items/sekera.png"), 2);
  // Together with the count above this rules out pictures of anything else.
  EXPECT_EQ(Urls.size(), 2u);
  // Only the fixture's font may speak (once a process, of the Czech letters it lacks).
  for (const std::string& M : Warnings.Messages)
    if (M.rfind("Font is missing glyph", 0) != 0) ADD_FAILURE() << M;
}

TEST_F(InventoryPanelTest, ButtonsSendTheirCommandsAndAForeignTagNothing) {
  const int32_t Axe = IndexOf(Add("sekera"));
  Rebuild();
  tavrel::TTavrelButton* Drop = test::FindButton(Panel->EquipContent, "Zahodit");
  ASSERT_NE(Drop, nullptr);
  Drop->OnClick(Drop);
  tavrel::TTavrelButton* Close = test::FindButton(Panel->EquipContent, "✕");
  ASSERT_NE(Close, nullptr);
  Close->OnClick(Close);
  EXPECT_EQ(Sent, (std::vector<std::string>{Format("drop:%d", Axe), "close"}));
  // One below the list, one past its end, and 2 to the power of 40. Cut to 32 bits the last
  // becomes 0, a valid index, so the range must be checked on the full 64-bit tag.
  for (const int64_t Tag : {int64_t{-1}, int64_t{Panel->CommandList->Count()}, int64_t{1} << 40}) {
    Drop->SetTag(Tag);
    Drop->OnClick(Drop);
  }
  EXPECT_EQ(Sent.size(), 2u);
}

}  // namespace
}  // namespace quillan
