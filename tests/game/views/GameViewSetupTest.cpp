// The team set-up view in the game's window on the headless platform with the game's rules data:
// the team model (sizes, archetypes by position, names, portraits, skills and notches), the
// equipment (taking, placing, dragging, double clicks, the two-handed grip), the item details,
// the screen (era rebuild, resizing, keys) and the countdown into the battle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/TavrelParameters.h"
#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameStartup.h"
#include "game/views/GameViewMain.h"
#include "game/views/GameViewSetup.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "game/views/ViewsStartTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformHeadless.h"

namespace quillan {
namespace {

using namespace tavrel;
using test::ExpectColour;

// The clock of the double-click tests: seconds set by the test.
double SetupClockSeconds = 100;
TTimerValue SetupClock() { return static_cast<TTimerValue>(SetupClockSeconds * double(TimerFrequency())); }

TVector2 SetupCentre(const TTavrelUserInterface* C) {
  const TFloatRectangle R = C->RenderRectWithBorder();
  return {R.Left + R.Width / 2, R.Bottom + R.Height / 2};
}

void SetupClick(TTavrelButton* B) {
  ASSERT_NE(B, nullptr);
  B->OnClick(B);
}

bool SetupHas(const std::vector<std::string>& Texts, const std::string& Text) {
  return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

// The game started with the game's data on the headless platform, the set-up view shown.
class GameViewSetup : public test::TGameStartFixture {
 protected:
  GameViewSetup() : TGameStartFixture("") {}
  void StartScope() override { Game.emplace(std::make_unique<TWindowPlatformHeadless>()); }
  void SetUp() override {
    TGameStartFixture::SetUp();
    if (!Game) return;
    FreeTeam();
    SetGameRandomSeed(4321);
  }
  void TearDown() override {
    if (!Game) return;
    SetTimerSource(nullptr);
    TGameStartFixture::TearDown();
    StartOptions().Tier = "pokrocily";
    FinalizeStartOptions();
  }

  // Opens the game's window (the menu first) and then the set-up.
  TViewSetup& Open(const std::vector<std::string>& Options = {}) {
    Scope = std::make_unique<test::TParametersScope>(std::initializer_list<std::string>{});
    for (const std::string& O : Options) Parameters().Add(O);
    TTavrelWindow& W = CreateMainWindow();
    StartupUnitInit();
    W.Open();
    if (W.Container().FrontView() != ViewSetup) W.Container().SetView(ViewSetup);
    return View();
  }
  TViewSetup& View() const { return *static_cast<TViewSetup*>(ViewSetup); }
  TTavrelContainer& Container() const { return Application().MainWindow()->Container(); }
  void Frame() const { Application().MainWindow()->UpdateFrame(); }
  // Enters the set-up again from the menu.
  void Reenter() const {
    Container().SetView(ViewMenu);
    Container().SetView(ViewSetup);
  }
  TOwnedList<TCharacter>& Team() const { return *StartOptions().Team; }
  // The selected member with a fixed body and nothing carried.
  TCharacter& Bare(int32_t Strength = 12) const {
    TCharacter& M = *View().SelectedMember();
    M.Inventory.clear();
    M.Attributes = {Strength, 10, 10, 10};
    View().RefreshAll();
    return M;
  }
  const TItemDef* Item(const char* Id) const { return DorvekDB()->FindItem(Id); }
  TTavrelButton* Button(const std::string& Caption) const { return test::FindButton(&View(), Caption); }
  // A left press and release at Position through the container, as the window delivers them,
  // with the clock at Seconds.
  void ClickAt(const TVector2& Position, double Seconds) const {
    SetupClockSeconds = Seconds;
    Container().EventMotion(InputMotion(Position, Position, {}, 0));
    EXPECT_TRUE(Container().EventPress(InputMouseButton(Position, buttonLeft, 0)));
    EXPECT_TRUE(Container().EventRelease(InputMouseButton(Position, buttonLeft, 0)));
  }
  void DragTo(const TVector2& From, const TVector2& To) const {
    Container().EventMotion(InputMotion(From, From, {}, 0));
    EXPECT_TRUE(Container().EventPress(InputMouseButton(From, buttonLeft, 0)));
    TTavrelMouseButtons Left;
    Left.Include(buttonLeft);
    Container().EventMotion(InputMotion(From, To, Left, 0));
    Container().EventRelease(InputMouseButton(To, buttonLeft, 0));
  }
  TCard* CardOf(const char* Id) const {
    for (const auto& C : View().Cards())
      if (C->Def->Id == Id) return C.get();
    return nullptr;
  }

  std::unique_ptr<test::TParametersScope> Scope;
};

// -- the team model

TEST_F(GameViewSetup, ArchetypesCycleByPositionAndTheTeamFollowsPlayerUnits) {
  // Keep two archetypes in the fantasy era: A, B.
  TViewSetup& V = Open();
  for (auto& A : DorvekDB()->Archetypes)
    A->Eras = A->Id == "valecnik" || A->Id == "mag" ? AllEras : TEraSet{2};
  FreeTeam();
  StartOptions().GenParams.PlayerUnits = 3;
  Reenter();
  EXPECT_EQ(V.ArchetypesForEra(), (std::vector<std::string>{"valecnik", "mag"}));
  ASSERT_EQ(Team().size(), 3u);
  EXPECT_EQ(Team()[0]->Archetype, "valecnik");
  EXPECT_EQ(Team()[1]->Archetype, "mag");
  EXPECT_EQ(Team()[2]->Archetype, "valecnik");
  const std::string First = Team()[0]->ToJsonText(), Second = Team()[1]->ToJsonText();
  // Fewer units drop the last members; more keep the others and roll new ones.
  StartOptions().GenParams.PlayerUnits = 2;
  Reenter();
  ASSERT_EQ(Team().size(), 2u);
  StartOptions().GenParams.PlayerUnits = 4;
  V.SelectedMember();
  Reenter();
  ASSERT_EQ(Team().size(), 4u);
  EXPECT_EQ(Team()[0]->ToJsonText(), First);
  EXPECT_EQ(Team()[1]->ToJsonText(), Second);
  EXPECT_EQ(Team()[3]->Archetype, "mag");
  // Every member has a name of its race's lists and a gender.
  for (const auto& M : Team()) {
    EXPECT_TRUE(V.IsGeneratedName(M->Name)) << M->Name;
    EXPECT_TRUE(M->Gender == "f" || M->Gender == "m");
  }
}

TEST_F(GameViewSetup, ErasWithoutArchetypesAndUnknownIds) {
  TViewSetup& V = Open();
  // Sci-fi loses its archetypes: every archetype of the database serves.
  for (auto& A : DorvekDB()->Archetypes) A->Eras &= ~TEraSet{8};
  StartOptions().Era = 3;
  EXPECT_EQ(V.ArchetypesForEra().size(), DorvekDB()->Archetypes.size());
  Reenter();
  for (const auto& M : Team()) EXPECT_NE(DorvekDB()->FindArchetype(M->Archetype), nullptr);
  // No archetypes at all: the empty one.
  DorvekDB()->Archetypes.clear();
  EXPECT_EQ(V.ArchetypesForEra(), std::vector<std::string>{""});
  SetupClick(Button("Přehodit"));
  EXPECT_EQ(V.SelectedMember()->Archetype, "");
  // Ids that the database does not know show as stored, and a re-roll replaces them.
  TCharacter& M = *V.SelectedMember();
  M.Race = "neznama_rasa";
  M.Archetype = "neznamy";
  V.RefreshAll();
  EXPECT_EQ(V.RaceLabel()->Caption(), "neznama_rasa  ·  neznamy");
  V.RerollMember(V.SelectedIndex());
  EXPECT_NE(DorvekDB()->FindRace(V.SelectedMember()->Race), nullptr);
  // An archetype popup over an empty list opens and closes without entries.
  V.ArchetypeButtonClick(nullptr);
  V.ArchetypeButtonClick(nullptr);
  EXPECT_EQ(V.OpenListKind(), "");
}

TEST_F(GameViewSetup, ATypedNameSurvivesEveryChangeAGeneratedOneDoesNot) {
  TViewSetup& V = Open();
  // (What the player types reaches the handler as a change of the edit.)
  V.NameEdit()->SetText("  Zdeněk z Lipé\t");
  V.NameChange(V.NameEdit());
  EXPECT_EQ(V.SelectedMember()->Name, "Zdeněk z Lipé");
  // Blank text keeps the name.
  V.NameEdit()->SetText(" \t ");
  V.NameChange(V.NameEdit());
  EXPECT_EQ(V.SelectedMember()->Name, "Zdeněk z Lipé");
  const auto Changes = [&] {
    SetupClick(Button("Přehodit"));
    SetupClick(Button(V.SelectedMember()->Gender == "f" ? "Žena" : "Muž"));
    V.RaceButtonClick(Button("Rasa ▼"));
    EXPECT_EQ(V.OpenListKind(), "race");
    ASSERT_NE(V.PopupList(), nullptr);
    SetupClick(test::FindButton(V.PopupList(), "Elf"));
    EXPECT_EQ(V.OpenListKind(), "");
    EXPECT_EQ(V.SelectedMember()->Race, "elf");
    V.ArchetypeButtonClick(Button("Archetyp ▼"));
    SetupClick(test::FindButton(V.PopupList(), "Druid"));
    EXPECT_EQ(V.SelectedMember()->Archetype, "druid");
    SetupClick(Button("Zkušený (32 b., max 7)"));
    EXPECT_EQ(V.SelectedMember()->Tier, "zkuseny");
    EXPECT_EQ(V.Status(), "Úroveň: Zkušený – postavy přegenerovány.");
    EXPECT_TRUE(Button("Zkušený (32 b., max 7)")->Pressed());
    Frame();
    SetupClick(Button("Středověk"));
    Frame();
  };
  Changes();
  EXPECT_EQ(V.SelectedMember()->Name, "Zdeněk z Lipé");
  EXPECT_EQ(StartOptions().Era, 1);
  // A generated name of another race's list is replaced by the member's own race's names.
  StartOptions().Era = 0;
  Reenter();
  V.SelectedMember()->Name = "Arwen";
  V.SelectedMember()->Race = "clovek";
  V.RerollMember(V.SelectedIndex());
  const TRaceDef* Human = DorvekDB()->FindRace("clovek");
  const auto& Names = V.SelectedMember()->Gender == "f" ? Human->NamesF : Human->NamesM;
  EXPECT_NE(std::find(Names.begin(), Names.end(), V.SelectedMember()->Name), Names.end())
      << V.SelectedMember()->Name;
  // A long typed name is kept whole.
  const std::string Long(300, 'x');
  V.NameEdit()->SetText(Long);
  V.NameChange(V.NameEdit());
  SetupClick(Button("Přehodit"));
  EXPECT_EQ(V.SelectedMember()->Name, Long);
  Frame();
}

TEST_F(GameViewSetup, NamesComeFromTheRaceListForTheGender) {
  TViewSetup& V = Open();
  TRaceDef& Elf = *const_cast<TRaceDef*>(DorvekDB()->FindRace("elf"));
  const auto In = [](const std::vector<std::string>& List, const std::string& Name) {
    return std::find(List.begin(), List.end(), Name) != List.end();
  };
  EXPECT_TRUE(In(Elf.NamesF, V.PickName("elf", "f")));
  EXPECT_TRUE(In(Elf.NamesM, V.PickName("elf", "m")));
  // Any other gender, and a female list that is empty, take the male names.
  EXPECT_TRUE(In(Elf.NamesM, V.PickName("elf", "x")));
  Elf.NamesF.clear();
  EXPECT_TRUE(In(Elf.NamesM, V.PickName("elf", "f")));
  // No names, or a race the database does not know: nameless.
  Elf.NamesM.clear();
  EXPECT_EQ(V.PickName("elf", "m"), "Bezejmenný");
  EXPECT_EQ(V.PickName("nikdo", "m"), "Bezejmenný");
  EXPECT_TRUE(V.IsGeneratedName(""));
  EXPECT_FALSE(V.IsGeneratedName("Bezejmenný"));
  // A name that every member bears already is kept after twenty tries.
  Elf.NamesM = {"Lindir"};
  for (auto& M : Team()) M->Name = "Lindir";
  EXPECT_EQ(V.PickName("elf", "m"), "Lindir");
  // Otherwise a name no member bears.
  Elf.NamesM = {"Lindir", "Faelar"};
  EXPECT_EQ(V.PickName("elf", "m"), "Faelar");
}

TEST_F(GameViewSetup, PortraitsFollowRaceAndGender) {
  for (const char* Name : {"clovek_m_1.png", "clovek_m_2.png", "clovek_f_1.png", "clovek_f_2.png"})
    test::WritePicture(Data.Path(), std::string("images/portraits/") + Name, 4, 4);
  TViewSetup& V = Open();
  TCharacter* M = V.SelectedMember();
  M->Race = "clovek";
  V.RerollMember(V.SelectedIndex());
  M = V.SelectedMember();
  const std::string Prefix = "clovek_" + M->Gender + "_";
  ASSERT_EQ(M->Portrait.rfind(Prefix, 0), 0u) << M->Portrait;
  // The arrows step through the list and wrap; a re-roll keeps the portrait.
  M->Portrait = Prefix + "2";
  V.PortraitClick(1);
  EXPECT_EQ(V.SelectedMember()->Portrait, Prefix + "1");
  V.PortraitClick(-1);
  EXPECT_EQ(V.SelectedMember()->Portrait, Prefix + "2");
  SetupClick(Button("Přehodit"));
  EXPECT_EQ(V.SelectedMember()->Portrait, Prefix + "2");
  // A race without portraits: the race change clears it and the arrows only tell.
  V.RaceButtonClick(Button("Rasa ▼"));
  SetupClick(test::FindButton(V.PopupList(), "Elf"));
  EXPECT_EQ(V.SelectedMember()->Portrait, "");
  V.PortraitClick(1);
  EXPECT_EQ(V.Status(), "Pro tuto rasu a pohlaví nejsou portréty.");
  // The member card shows the portrait file.
  V.RaceButtonClick(Button("Rasa ▼"));
  SetupClick(test::FindButton(V.PopupList(), "Člověk"));
  const std::vector<std::string> Urls = test::ImageUrls(V.MemberColumn());
  EXPECT_NE(std::find(Urls.begin(), Urls.end(), PortraitUrl(V.SelectedMember()->Portrait)), Urls.end());
}

// The "+" button of a skill in the skills panel.
TTavrelButton* SkillButton(TViewSetup& V, const std::string& SkillName, const std::string& Caption) {
  TTavrelButton* Name = test::FindButton(V.SkillsPanel(), SkillName);
  return Name ? test::FindButton(Name->Parent(), Caption) : nullptr;
}

TEST_F(GameViewSetup, SkillsCostNotchesAndStopAtTheirCap) {
  TViewSetup& V = Open({"--setup-skills"});
  ASSERT_TRUE(V.SkillsShown());
  ASSERT_NE(V.SkillsPanel(), nullptr);
  EXPECT_FALSE(V.CataloguePanel()->Exists());
  TCharacter& M = *V.SelectedMember();
  for (auto& S : M.Skills) S.second = 0;
  M.Attributes = {10, 10, 10, 10};
  M.SetSkillLevel("mece", 2);
  M.NotchBudget = 40;
  V.BuildSkillsPanel();
  EXPECT_NE(test::FindLabel(V.SkillsPanel(), "Dovednosti – zářezy: použito 30 z 40, zbývá 10"), nullptr);
  // Level 3 costs 30: the button is off and the handler refuses.
  ASSERT_NE(SkillButton(V, "Meče", "+"), nullptr);
  EXPECT_FALSE(SkillButton(V, "Meče", "+")->Enabled());
  EXPECT_TRUE(SkillButton(V, "Meče", "−")->Enabled());
  V.SkillRaise("mece");
  EXPECT_EQ(V.Status(), "Na Meče 3 chybí zářezy: stojí 30, zbývá 10.");
  EXPECT_EQ(M.SkillLevel("mece"), 2);
  // Level 1 of another skill costs 10 and fits.
  EXPECT_TRUE(SkillButton(V, "Nože a dýky", "+")->Enabled());
  SetupClick(SkillButton(V, "Nože a dýky", "+"));
  EXPECT_EQ(M.SkillLevel("noze"), 1);
  EXPECT_EQ(V.SelectedSkill(), "noze");
  // A governing attribute of 2 caps the skill at 2 whatever the tier allows.
  M.NotchBudget = 500;
  M.Attributes[AttrSila] = 2;
  M.SetSkillLevel("sekery", 2);
  V.BuildSkillsPanel();
  EXPECT_EQ(V.SkillCap(M, "sekery"), 2);
  EXPECT_FALSE(SkillButton(V, "Sekery", "+")->Enabled());
  V.SkillRaise("sekery");
  EXPECT_EQ(V.Status(), "Sekery: strop 2 (úroveň postav nebo hodnota vlastnosti).");
  EXPECT_EQ(M.SkillLevel("sekery"), 2);
  SetupClick(SkillButton(V, "Sekery", "−"));
  EXPECT_EQ(M.SkillLevel("sekery"), 1);
  // Every skill of the database has a row; the description follows the selection.
  for (const auto& S : DorvekDB()->Skills) EXPECT_NE(test::FindButton(V.SkillsPanel(), S->Name), nullptr) << S->Id;
  SetupClick(test::FindButton(V.SkillsPanel(), "Sekery"));
  EXPECT_EQ(V.SelectedSkill(), "sekery");
  // The archetype's skills show in the accent colour; an overspent budget is red.
  {
    std::vector<TTavrelButton*> Buttons;
    const std::function<void(TTavrelUserInterface*)> Walk = [&](TTavrelUserInterface* C) {
      if (auto* B = dynamic_cast<TTavrelButton*>(C); B && B->CustomTextColor[0] == V.Palette().Accent[0] &&
                                                     B->CustomTextColor[1] == V.Palette().Accent[1])
        Buttons.push_back(B);
      for (TTavrelUserInterface* Child : *C) Walk(Child);
    };
    Walk(V.SkillsPanel());
    const TArchetypeDef* A = DorvekDB()->FindArchetype(M.Archetype);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(Buttons.size(), A->SkillWeights.size());
  }
  M.NotchBudget = 5;
  V.BuildSkillsPanel();
  ExpectColour(test::FindLabel(V.SkillsPanel(), "Dovednosti – zářezy: ")->Color(), TTavrelColor{1, 0.5f, 0.45f, 1});
  SetupClick(Button("Vynulovat"));
  EXPECT_EQ(V.SelectedMember()->SkillPointsSpent(), 0);
  SetupClick(Button("Podle archetypu"));
  EXPECT_EQ(V.Status(), "Dovednosti rozděleny podle archetypu.");
  // The toggle brings the catalogue back.
  SetupClick(Button("Dovednosti"));
  EXPECT_FALSE(V.SkillsShown());
  Frame();
  EXPECT_EQ(V.SkillsPanel(), nullptr);
  EXPECT_TRUE(V.CataloguePanel()->Exists());
}

// -- equipment

TEST_F(GameViewSetup, SlotsAcceptTheirKinds) {
  TViewSetup& V = Open();
  Bare();
  struct TCase {
    const char* Item;
    int32_t Slot;
    bool Accepts;
  };
  const TCase Cases[] = {
      {"mec", SlotMainHand, true},         {"mec", SlotOffHand, true},          {"obourucni_mec", SlotOffHand, false},
      {"stit", SlotOffHand, true},         {"stit", SlotMainHand, false},       {"kratky_luk", SlotRanged, true},
      {"kratky_luk", SlotBelt, false},     {"helma", SlotHelmet, true},         {"helma", SlotArms, false},
      {"chranic_rukou", SlotArms, true},   {"chranic_nohou", SlotLegs, true},   {"kozena_zbroj", SlotArmor, true},
      {"lektvar_leceni", SlotBelt, true},  {"lektvar_leceni", SlotPack, true},  {"sipy", SlotMainHand, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Item) + " " + std::to_string(C.Slot));
    ASSERT_NE(Item(C.Item), nullptr);
    EXPECT_EQ(V.SlotAccepts(Item(C.Item), *V.FindSlotBox(C.Slot)), C.Accepts);
  }
  // A two-handed weapon in the main hand closes the off hand.
  ASSERT_TRUE(V.TakeItem(Item("obourucni_mec"), V.FindSlotBox(SlotMainHand)));
  EXPECT_FALSE(V.SlotAccepts(Item("stit"), *V.FindSlotBox(SlotOffHand)));
}

TEST_F(GameViewSetup, AmmunitionComesTwentyAtATimeAndAFailedPlacementIsUndone) {
  TViewSetup& V = Open();
  TCharacter& M = Bare();
  ASSERT_TRUE(V.TakeItem(Item("sipy"), nullptr));
  ASSERT_EQ(M.Inventory.size(), 1u);
  EXPECT_EQ(M.Inventory[0]->Count, 20);
  EXPECT_EQ(M.Inventory[0]->Slot, SlotPack);
  EXPECT_EQ(V.Status(), "Šípy vzaty.");
  // Into the hand: refused, the joined stack back at 20.
  EXPECT_FALSE(V.TakeItem(Item("sipy"), V.FindSlotBox(SlotMainHand)));
  ASSERT_EQ(M.Inventory.size(), 1u);
  EXPECT_EQ(M.Inventory[0]->Count, 20);
  // A refused new item is removed.
  EXPECT_FALSE(V.TakeItem(Item("helma"), V.FindSlotBox(SlotArmor)));
  EXPECT_EQ(M.Inventory.size(), 1u);
  EXPECT_EQ(V.FindSlotBox(SlotPack, 0)->Item, M.Inventory[0].get());
  // Strength and load: Síla 3 carries 27 kg at most.
  M.Attributes[AttrSila] = 3;
  std::string Reason;
  EXPECT_FALSE(V.CanTake(Item("dlouhy_mec"), Reason));
  EXPECT_EQ(Reason, "vyžaduje Sílu 6, " + M.Name + " má 3");
  EXPECT_FALSE(V.TakeItem(Item("dlouhy_mec"), nullptr));
  EXPECT_EQ(V.Status(), "Dlouhý meč: vyžaduje Sílu 6, " + M.Name + " má 3.");
  M.AddItem(Item("platova_zbroj"), 1);
  EXPECT_TRUE(V.CanTake(Item("lektvar_leceni"), Reason));
  EXPECT_FALSE(V.CanTake(Item("prosivanice"), Reason));
  EXPECT_EQ(Reason, "překročil by maximální nosnost 27 kg");
  // Twenty arrows weigh what the item's weight per hundred says.
  EXPECT_EQ(V.CanTake(Item("sipy"), Reason),
            M.CarriedWeight() + Item("sipy")->WeightPer100 * 20 / 100 <= M.HeavyLoadLimit() + 0.001f);
}

TEST_F(GameViewSetup, DoubleClickedSwordsFillHandsThenBeltThenPack) {
  TViewSetup& V = Open();
  TCharacter& M = Bare(12);
  SetTimerSource(&SetupClock);
  Frame();
  TCard* Sword = CardOf("mec");
  ASSERT_NE(Sword, nullptr);
  const TVector2 At = SetupCentre(Sword->Box);
  ASSERT_EQ(V.CardAt(At), Sword);
  double T = 100;
  for (int32_t I = 0; I < 7; ++I) {
    ClickAt(At, T);
    ClickAt(At, T + 0.2);
    // The rebuilt catalogue frees the cards under the pointer at the next frame.
    Frame();
    T += 2;
  }
  std::vector<int32_t> Slots;
  for (const auto& Item : M.Inventory) Slots.push_back(Item->Slot);
  EXPECT_EQ(Slots, (std::vector<int32_t>{SlotMainHand, SlotOffHand, SlotBelt, SlotBelt, SlotBelt, SlotBelt, SlotPack}));
  EXPECT_EQ(V.Status(), "Meč vzat.");
  // Clicks 0.5 s apart select twice and take nothing.
  ClickAt(At, T);
  ClickAt(At, T + 0.5);
  EXPECT_EQ(M.Inventory.size(), 7u);
  EXPECT_EQ(V.SelectedDefinition(), Item("mec"));
  // A double click on a worn item puts it back.
  TSlotBox* Main = V.FindSlotBox(SlotMainHand);
  ClickAt(SetupCentre(Main->Box), T + 3);
  EXPECT_EQ(V.SelectedItem(), Main->Item);
  EXPECT_FALSE(V.TakeButton()->Exists());
  EXPECT_TRUE(V.PutBackButton()->Exists());
  ClickAt(SetupCentre(Main->Box), T + 3.1);
  EXPECT_EQ(M.Inventory.size(), 6u);
  EXPECT_EQ(M.ItemInSlot(SlotMainHand), nullptr);
  EXPECT_EQ(V.Status(), "Meč odložen do katalogu.");
}

// Taking and putting back agree with the item's grammatical gender in the rules data.
TEST_F(GameViewSetup, TakenAndPutBackAgreeWithTheItemsGender) {
  TViewSetup& V = Open();
  TCharacter& M = Bare();
  const struct {
    const char* Id;
    const char* Taken;
    const char* PutBack;
  } Cases[] = {{"mec", "Meč vzat.", " odložen do katalogu."},
               {"pistole", "Pistole vzata.", " odložena do katalogu."},
               {"kopi", "Kopí vzato.", " odloženo do katalogu."},
               {"obvazy", "Obvazy vzaty.", " odloženy do katalogu."}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Id);
    ASSERT_NE(Item(C.Id), nullptr);
    ASSERT_TRUE(V.TakeItem(Item(C.Id), nullptr));
    EXPECT_EQ(V.Status(), C.Taken);
    // Put back under its name with rounds or charges ("Pistole [15 nábojů]").
    const std::string Name = M.Inventory.back()->DisplayName();
    V.MoveItem(M.Inventory.back().get(), nullptr);
    EXPECT_EQ(V.Status(), Name + C.PutBack);
  }
  // Every item of the shipped rules names its gender.
  for (const auto& D : DorvekDB()->Items) {
    ASSERT_TRUE(D->Json && D->Json->contains("gender")) << D->Id;
    const std::string G = (*D->Json)["gender"].get<std::string>();
    EXPECT_TRUE(G == "m" || G == "f" || G == "n" || G == "pl") << D->Id << " " << G;
  }
}

TEST_F(GameViewSetup, DraggingTakesMovesAndPutsBack) {
  TViewSetup& V = Open();
  TCharacter& M = Bare(12);
  Frame();
  const TVector2 Outside = SetupCentre(V.DetailPanel());
  // A catalogue item dropped outside the doll panel creates nothing; on a place it is taken.
  TCard* Dagger = CardOf("dyka");
  ASSERT_NE(Dagger, nullptr);
  DragTo(SetupCentre(Dagger->Box), Outside);
  EXPECT_TRUE(M.Inventory.empty());
  DragTo(SetupCentre(Dagger->Box), SetupCentre(V.FindSlotBox(SlotOffHand)->Box));
  ASSERT_EQ(M.Inventory.size(), 1u);
  EXPECT_EQ(M.Inventory[0]->Slot, SlotOffHand);
  EXPECT_FALSE(V.DragImage()->Exists());
  // Between places, and a drop inside the panel but off the places only tells.
  DragTo(SetupCentre(V.FindSlotBox(SlotOffHand)->Box), SetupCentre(V.FindSlotBox(SlotBelt, 2)->Box));
  EXPECT_EQ(M.Inventory[0]->Slot, SlotBelt);
  EXPECT_EQ(V.Status(), "Dýka: Opasek.");
  DragTo(SetupCentre(V.FindSlotBox(SlotBelt, 0)->Box), SetupCentre(V.FindSlotBox(SlotPack, 5)->Box));
  EXPECT_EQ(M.Inventory[0]->Slot, SlotPack);
  EXPECT_EQ(V.Status(), "Dýka do batohu.");
  const TFloatRectangle Panel = V.MemberPanel()->RenderRectWithBorder();
  DragTo(SetupCentre(V.FindSlotBox(SlotPack, 0)->Box), {Panel.Left + 4, Panel.Bottom + 4});
  EXPECT_EQ(V.Status(), "Pusť předmět na slot, opasek nebo batoh; mimo postavu = odložit.");
  ASSERT_EQ(M.Inventory.size(), 1u);
  // A worn item dropped outside the doll panel is destroyed.
  DragTo(SetupCentre(V.FindSlotBox(SlotPack, 0)->Box), Outside);
  EXPECT_TRUE(M.Inventory.empty());
  // While dragging, the places show whether they accept.
  ASSERT_TRUE(View().Press(InputMouseButton(SetupCentre(Dagger->Box), buttonLeft, 0)));
  TTavrelMouseButtons Left;
  Left.Include(buttonLeft);
  const TVector2 Over = SetupCentre(V.FindSlotBox(SlotArmor)->Box);
  V.Motion(InputMotion(SetupCentre(Dagger->Box), Over, Left, 0));
  EXPECT_TRUE(V.DragImage()->Exists());
  ExpectColour(V.FindSlotBox(SlotArmor)->Box->Color(), TTavrelColor{0.9f, 0.4f, 0.35f, 1});
  ExpectColour(V.FindSlotBox(SlotMainHand)->Box->Color(), TTavrelColor{0.3f, 0.78f, 0.42f, 1});
  V.Release(InputMouseButton(Over, buttonLeft, 0));
  EXPECT_TRUE(M.Inventory.empty());
  EXPECT_EQ(V.Status().rfind("Dýka: ", 0), 0u) << V.Status();
}

TEST_F(GameViewSetup, FirearmsComeLoadedAndTheGripNeedsStrength) {
  StartOptions().Era = 2;
  TViewSetup& V = Open();
  TCharacter& M = Bare(12);
  ASSERT_TRUE(V.TakeItem(Item("pistole"), nullptr));
  const TInventoryItem* Pistol = M.ItemInSlot(SlotRanged);
  ASSERT_NE(Pistol, nullptr);
  EXPECT_EQ(Pistol->Rounds, 15);
  EXPECT_EQ(Pistol->LoadedAmmo, Item("pistole")->AmmoGroup);
  EXPECT_EQ(V.FindSlotBox(SlotRanged)->Text->Caption(), "15 n.");
  // A second firearm finds the ranged slot taken and stays in the pack.
  ASSERT_TRUE(V.TakeItem(Item("revolver"), nullptr));
  EXPECT_EQ(M.Inventory.back()->Slot, SlotPack);
  // The grip of a one-handed melee weapon.
  EXPECT_FALSE(V.TwoHandButton()->Exists());
  ASSERT_TRUE(V.TakeItem(Item("sablja"), nullptr));
  ASSERT_TRUE(V.TakeItem(Item("bodak"), V.FindSlotBox(SlotOffHand)));
  EXPECT_TRUE(V.TwoHandButton()->Exists());
  EXPECT_FALSE(V.TwoHandButton()->Pressed());
  // Minimum Síla 5: the grip needs 5 div 2 + 1.
  M.Attributes[AttrSila] = 2;
  SetupClick(V.TwoHandButton());
  EXPECT_EQ(V.Status(), "Na obouruční držení je třeba Síla 3.");
  EXPECT_FALSE(V.TwoHandButton()->Pressed());
  EXPECT_FALSE(M.ItemInSlot(SlotMainHand)->TwoHanded);
  M.Attributes[AttrSila] = 12;
  SetupClick(V.TwoHandButton());
  EXPECT_TRUE(M.ItemInSlot(SlotMainHand)->TwoHanded);
  EXPECT_TRUE(V.TwoHandButton()->Pressed());
  EXPECT_EQ(M.ItemInSlot(SlotOffHand), nullptr);
  SetupClick(V.TwoHandButton());
  EXPECT_FALSE(M.ItemInSlot(SlotMainHand)->TwoHanded);
}

TEST_F(GameViewSetup, TheDollShowsStacksRoundsTheLoadAndHiddenPackItems) {
  test::WritePicture(Data.Path(), "images/ui/doll_fantasy.png", 4, 6);
  test::WritePicture(Data.Path(), "images/items/mec.png", 4, 4);
  TViewSetup& V = Open();
  TCharacter& M = Bare(10);
  M.Gender = "f";
  V.RefreshAll();
  // Without a female doll the plain one serves, untinted.
  std::vector<std::string> Urls = test::ImageUrls(V.MemberPanel());
  EXPECT_TRUE(SetupHas(Urls, "tavrel-data:/images/ui/doll_fantasy.png"));
  EXPECT_NE(test::FindLabel(V.MemberPanel(), Format("Životy %d", M.MaxHp)), nullptr);
  // An icon when its file exists, else the name; a count, a tool's charges.
  ASSERT_TRUE(V.TakeItem(Item("mec"), nullptr));
  ASSERT_TRUE(V.TakeItem(Item("paklice"), nullptr));
  ASSERT_TRUE(V.TakeItem(Item("sipy"), nullptr));
  TSlotBox* Main = V.FindSlotBox(SlotMainHand);
  EXPECT_TRUE(Main->Icon->Exists());
  EXPECT_FALSE(Main->Text->Exists());
  EXPECT_FALSE(Main->Caption->Exists());
  EXPECT_TRUE(V.FindSlotBox(SlotOffHand)->Caption->Exists());
  EXPECT_EQ(V.FindSlotBox(SlotBelt, 0)->Text->Caption(), Format("%d×", Item("paklice")->Charges));
  EXPECT_EQ(V.FindSlotBox(SlotPack, 0)->Text->Caption(), "×20");
  // The load: Síla 10 carries 40 kg light, 90 kg at most.
  const double Carried = M.CarriedWeight();
  EXPECT_EQ(V.LoadLabel()->Caption(),
            Format("Zatížení %.1f / 40 kg (%.0f %%)  ·  maximum 90 kg  ·  svěží", Carried, Carried * 100 / 40));
  EXPECT_FLOAT_EQ(V.LoadBar()->Width(), static_cast<float>(600 * Carried / 90));
  // Two plate armours in the pack pass the 40 kg.
  M.AddItem(Item("platova_zbroj"), 1);
  M.AddItem(Item("platova_zbroj"), 1);
  ASSERT_TRUE(V.TakeItem(Item("kozena_zbroj"), nullptr));
  EXPECT_EQ(V.Status(), "Kožená zbroj vzata. Nad optimální nosností: postava se počítá jako unavená (−4).");
  ExpectColour(V.LoadBar()->Color(), TTavrelColor{0.95f, 0.7f, 0.3f, 1});
  // The band's word agrees with the member: "unavená" for her, "unavený" for him.
  EXPECT_TRUE(V.LoadLabel()->Caption().ends_with("  ·  unavená")) << V.LoadLabel()->Caption();
  M.Gender = "m";
  V.RefreshDoll();
  EXPECT_TRUE(V.LoadLabel()->Caption().ends_with("  ·  unavený")) << V.LoadLabel()->Caption();
  M.Gender = "f";
  // Pack items beyond the twelfth are only counted.
  for (int32_t I = 0; I < 12; ++I) M.AddItem(Item("lektvar_leceni"), 1)->Slot = SlotPack;
  V.RefreshDoll();
  int32_t InPack = 0;
  for (const auto& I : M.Inventory) InPack += I->Slot == SlotPack ? 1 : 0;
  ASSERT_EQ(InPack, 15);
  EXPECT_EQ(V.Status(), "V batohu jsou další 3 položky mimo zobrazení.");
  EXPECT_NE(V.FindSlotBox(SlotPack, 11)->Item, nullptr);
}

// -- item details

std::vector<std::string> StatCaptions(TViewSetup& V) { return test::LabelTexts(V.StatRows()); }

TEST_F(GameViewSetup, DetailsDescribeTheSelectedItem) {
  StartOptions().Era = 2;
  TViewSetup& V = Open();
  TCharacter& M = Bare(12);
  EXPECT_EQ(V.DetailTitle()->Caption(), "Klikni na předmět v katalogu nebo ve slotu.");
  EXPECT_FALSE(V.TakeButton()->Exists());
  // A thrown item with an area shows the blast, one without the damage.
  V.SelectItem(Item("granat"), nullptr);
  EXPECT_TRUE(SetupHas(StatCaptions(V), "Výbuch"));
  EXPECT_FALSE(SetupHas(StatCaptions(V), "Zranění"));
  EXPECT_TRUE(V.TakeButton()->Exists());
  EXPECT_FALSE(V.PutBackButton()->Exists());
  V.SelectItem(Item("vrhaci_nuz"), nullptr);
  EXPECT_TRUE(SetupHas(StatCaptions(V), "Zranění"));
  EXPECT_FALSE(SetupHas(StatCaptions(V), "Výbuch"));
  ExpectColour(V.DetailTitle()->Color(), V.Palette().Accent);
  // Too weak: red title and the reason.
  M.Attributes[AttrSila] = 2;
  V.SelectItem(Item("kulomet"), nullptr);
  ExpectColour(V.DetailTitle()->Color(), TTavrelColor{1, 0.5f, 0.45f, 1});
  const std::string D = V.DetailDescription()->Caption();
  EXPECT_NE(D.find("\nNelze vzít: vyžaduje Sílu 7, " + M.Name + " má 2"), std::string::npos) << D;
  EXPECT_EQ(V.DetailSubtitle()->Caption().rfind("Palná zbraň", 0), 0u);
  const std::vector<std::string> Rows = StatCaptions(V);
  for (const char* Caption : {"Útok", "Dostřel", "Zásobník", "100", "ABP výstřel / nabití", "Min. Síla", "Hmotnost"})
    EXPECT_TRUE(SetupHas(Rows, Caption)) << Caption;
  // An addon without protections of its own; ammunition by the piece; a bow's ammunition by its
  // name.
  StartOptions().Era = 0;
  V.SelectItem(Item("kratky_luk"), nullptr);
  EXPECT_TRUE(SetupHas(StatCaptions(V), "Šípy"));
  EXPECT_FALSE(SetupHas(StatCaptions(V), "sipy"));
  V.SelectItem(Item("holenice"), nullptr);
  EXPECT_TRUE(SetupHas(StatCaptions(V), "jako nošená zbroj"));
  V.SelectItem(Item("chranic_rukou"), nullptr);
  EXPECT_TRUE(SetupHas(StatCaptions(V), "1 / 2 / 1"));
  StartOptions().Era = 2;
  V.SelectItem(Item("naboje_9mm"), nullptr);
  EXPECT_TRUE(SetupHas(StatCaptions(V), Format("%.2f kg / ks", double(Item("naboje_9mm")->WeightPer100) / 100)));
}

// -- the screen

TEST_F(GameViewSetup, AnEraChangeRebuildsTheScreenInItsColoursOnTheFirstTab) {
  TViewSetup& V = Open();
  ASSERT_GE(V.TabKinds().size(), 3u);
  SetupClick(test::FindButton(V.CataloguePanel(), "Palné") ? test::FindButton(V.CataloguePanel(), "Palné")
                                                      : test::FindButton(V.CataloguePanel(), "Vrhací"));
  EXPECT_NE(V.SelectedTab(), 0);
  V.SelectItem(Item("mec"), nullptr);
  const TComponent* OldPage = V.PageOwner();
  SetupClick(Button("Moderna"));
  Frame();
  EXPECT_NE(V.PageOwner(), OldPage);
  EXPECT_EQ(V.SelectedTab(), 0);
  EXPECT_EQ(V.SelectedDefinition(), nullptr);
  EXPECT_EQ(V.Status(), "Éra: Moderna – postavy přegenerovány.");
  ExpectColour(V.Palette().Accent, SetupPalette(2).Accent);
  ExpectColour(V.CataloguePanel()->BorderColor(), SetupPalette(2).Border);
  ExpectColour(V.StatusLabel()->Color(), SetupPalette(2).Accent);
  EXPECT_TRUE(Button("Moderna")->Pressed());
  EXPECT_FALSE(Button("Fantasy")->Pressed());
  // Only items of the era are listed.
  for (const auto& C : V.Cards()) EXPECT_TRUE(C->Def->Eras & 4) << C->Def->Id;
  for (const auto& M : Team())
    EXPECT_TRUE(DorvekDB()->FindArchetype(M->Archetype)->Eras & 4) << M->Archetype;
}

TEST_F(GameViewSetup, PanelsKeepTheirMinimumSizes) {
  TViewSetup& V = Open();
  TTavrelWindow& W = *Application().MainWindow();
  // 1440 x 810 pixels are 1600 x 900 units.
  EXPECT_FLOAT_EQ(V.CataloguePanel()->Width(), 848);
  EXPECT_FLOAT_EQ(V.MemberPanel()->Height(), 822);
  EXPECT_FLOAT_EQ(V.CardScroll()->Height(), 822 - 366);
  EXPECT_EQ(V.CardColumns(), 7);
  // Unscaled, so that the units follow the pixels below the reference size.
  Container().SetUIScaling(usNone);
  // The controls learn of a new size before they are drawn.
  W.DoResize(1440, 300, false);
  W.RenderFrame();
  EXPECT_FLOAT_EQ(V.MemberPanel()->Height(), 820);
  EXPECT_FLOAT_EQ(V.MemberColumn()->Height(), 820);
  EXPECT_FLOAT_EQ(V.CataloguePanel()->Height(), 820);
  W.DoResize(500, 810, false);
  W.RenderFrame();
  // The narrowest catalogue: 580 units of cards give five columns, and the catalogue is laid
  // out again in them.
  EXPECT_FLOAT_EQ(V.CataloguePanel()->Width(), 600);
  EXPECT_FLOAT_EQ(V.DetailPanel()->Width(), 580);
  EXPECT_EQ(V.CardColumns(), 5);
  ASSERT_GE(V.Cards().size(), 6u);
  EXPECT_EQ(V.Cards()[0]->Box->Parent(), V.Cards()[4]->Box->Parent());
  EXPECT_NE(V.Cards()[4]->Box->Parent(), V.Cards()[5]->Box->Parent());
}

TEST_F(GameViewSetup, KeysCloseListsLeaveAndQuit) {
  TViewSetup& V = Open();
  V.RaceButtonClick(Button("Rasa ▼"));
  ASSERT_EQ(V.OpenListKind(), "race");
  EXPECT_TRUE(V.Press(InputKey({}, keyEscape, "")));
  EXPECT_EQ(V.OpenListKind(), "");
  // The same button toggles; the other kind replaces the list.
  V.RaceButtonClick(Button("Rasa ▼"));
  V.ArchetypeButtonClick(Button("Archetyp ▼"));
  EXPECT_EQ(V.OpenListKind(), "arch");
  V.ArchetypeButtonClick(Button("Archetyp ▼"));
  EXPECT_EQ(V.OpenListKind(), "");
  EXPECT_FALSE(V.Press(InputKey({}, keyF5, "")));
  EXPECT_FALSE(Application().Terminated());
  EXPECT_TRUE(V.Press(InputKey({}, keyQ, "q", TModifierKeys{mkCtrl})));
  EXPECT_TRUE(Application().Terminated());
  // Escape leaves for the menu; the team stays.
  const TOwnedList<TCharacter>* Kept = StartOptions().Team.get();
  EXPECT_TRUE(V.Press(InputKey({}, keyEscape, "")));
  EXPECT_EQ(Container().FrontView(), ViewMenu);
  EXPECT_EQ(StartOptions().Team.get(), Kept);
}

// A character's JSON without the action points that the battle's first round hands out.
std::string WithoutPool(const std::string& Json) {
  nlohmann::ordered_json J = nlohmann::ordered_json::parse(Json);
  J.erase("abpPool");
  return J.dump();
}

TEST_F(GameViewSetup, TwoStartsMakeOneBattleWithThePreparedTeam) {
  StartOptions().GenParams.PlayerUnits = 2;
  TViewSetup& V = Open();
  std::vector<std::string> Clones;
  for (const auto& M : Team()) Clones.push_back(WithoutPool(CloneCharacter(*M)->ToJsonText()));
  // The button, then the key while the countdown runs.
  SetupClick(Button("Do boje!  [Enter]"));
  TLoadingScreen* Loading = V.LoadingScreen();
  ASSERT_NE(Loading, nullptr);
  EXPECT_TRUE(V.Press(InputKey({}, keyEnter, "\r")));
  EXPECT_EQ(V.LoadingScreen(), Loading);
  EXPECT_EQ(V.Countdown(), 2);
  Frame();
  EXPECT_EQ(Container().FrontView(), ViewSetup);
  EXPECT_EQ(V.Countdown(), 1);
  Frame();
  ASSERT_EQ(Container().FrontView(), ViewMain);
  ASSERT_NE(StartOptions().GeneratedMap, nullptr);
  EXPECT_NE(StartOptions().MapSeed, 0u);
  ASSERT_NE(ViewMain->Battle(), nullptr);
  int32_t Own = 0;
  for (const auto& U : ViewMain->Battle()->Units) {
    if (U->Team != 1) continue;
    ++Own;
    ASSERT_NE(U->Character, nullptr);
    EXPECT_TRUE(SetupHas(Clones, WithoutPool(U->Character->ToJsonText()))) << U->Character->Name;
  }
  EXPECT_EQ(Own, 2);
  // The team outlives the view.
  EXPECT_EQ(StartOptions().Team->size(), 2u);
}

TEST_F(GameViewSetup, ScreenshotOptionSavesTheFifthUpdateAndQuits) {
  const std::string Shot = Data.Path() + "/setup.png";
  TViewSetup& V = Open({"--screenshot-setup", Shot});
  EXPECT_EQ(Container().FrontView(), &V);
  // DejaVu Sans with the Czech letters and signs of the screen in place of the compiled-in font.
  TComponent FontOwner(nullptr);
  auto* Font = new TTavrelFont(&FontOwner);
  Font->SetOptimalSize(24);
  Font->SetLoadCharacters("ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽáčďéěíňóřšťúůýž·–−×▼◄►");
  Font->SetUrl(FilenameToFileUrl(QUILLAN_DEJAVU_SANS));
  Container().SetDefaultFont(Font);
  for (int32_t I = 0; I < 4; ++I) Frame();
  EXPECT_NE(::access(Shot.c_str(), F_OK), 0);
  EXPECT_FALSE(Application().Terminated());
  Frame();
  Container().SetDefaultFont(nullptr);
  ASSERT_EQ(::access(Shot.c_str(), F_OK), 0);
  EXPECT_TRUE(Application().Terminated());
  std::unique_ptr<TTavrelImage> Image = LoadImage(FilenameToFileUrl(Shot), TImageClasses{&TRGBImage::StaticClass()});
  ASSERT_NE(Image, nullptr);
  test::ExpectMatchesViewsReference(static_cast<const TRGBImage&>(*Image), "setup_screen");
}

}  // namespace
}  // namespace quillan
