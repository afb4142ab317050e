// The character lab in the started game: its options, the toggle groups and what each choice
// rebuilds, the stage with and without tiles, the walking circuit, the camera's input, the
// screenshot option.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/TavrelUriUtils.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameUnits.h"
#include "game/views/GameTerrain.h"
#include "game/views/GameViewLab.h"
#include "game/views/GameViewMenu.h"
#include "game/views/ViewsMenuLabTestUtils.h"
#include "game/views/ViewsScreensTestUtils.h"
#include "render/TavrelPrimitives.h"
#include "transform/TavrelTransform.h"
#include "transform/TavrelTransformDesign.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "viewport/TavrelViewport.h"

namespace quillan {
namespace {

using namespace tavrel;

constexpr float LabTestDegrees = 3.14159265358979323846f / 180;

class GameViewLab : public test::TGameStartTest {
 protected:
  void SetUp() override {
    test::TGameStartTest::SetUp();
    test::RegisterViewsServices();
  }
  TViewLab& StartLab(std::initializer_list<std::string> AOptions) {
    Start(AOptions);
    EXPECT_EQ(Front(), ViewLab);
    return *dynamic_cast<TViewLab*>(ViewLab);
  }
  static std::string Pressed(const std::vector<TTavrelButton*>& Group) {
    std::string R;
    for (const TTavrelButton* B : Group)
      if (B->Pressed()) R += (R.empty() ? "" : ",") + B->Caption();
    return R;
  }
  // One unit model (and its second face when Second) for the modern army soldier, and the tiles
  // of the modern era when Tiles.
  void WriteModels(bool Second, bool Tiles) {
    const std::string Quad = test::GlbOf(test::QuadGltf({-0.3f, 0, -0.1f}, {0.3f, 1.8f, 0.1f}));
    Data.Write("models/units/soldier_moderna_army_m.glb", Quad);
    if (Second) Data.Write("models/units/soldier_moderna_army_m2.glb", Quad);
    if (Tiles)
      for (std::string_view File : TerrainPieceFiles)
        Data.Write("models/terrain/moderna/" + std::string(File) + ".gltf",
                   test::QuadGltf({-0.5f, 0, -0.5f}, {0.5f, 0.1f, 0.5f}));
  }
};

TEST_F(GameViewLab, StartsWithItsDefaultsAndPanel) {
  TViewLab& V = StartLab({"--lab"});
  EXPECT_EQ(V.Era, 2);
  EXPECT_EQ(V.Kind, "soldier");
  EXPECT_EQ(Pressed(V.EraButtons), "Moderna");
  EXPECT_EQ(Pressed(V.KindButtons), "Voják");
  EXPECT_EQ(Pressed(V.GenderButtons), "Muž");
  EXPECT_EQ(Pressed(V.UniformButtons), "Armáda (multicam)");
  EXPECT_EQ(Pressed(V.HeadButtons), "Tvář 1");
  EXPECT_EQ(Pressed(V.StanceButtons), "Stoj");
  EXPECT_EQ(Pressed(V.MoveButtons), "Stání");
  EXPECT_EQ(V.KindButtons.size(), 15u);
  // The rules' races of the modern era; the first chosen.
  const TDorvekDB& Db = *DorvekDB();
  std::vector<std::string> Races;
  for (const auto& R : Db.Races)
    if (R->Eras & (1u << 2)) Races.push_back(R->Id);
  ASSERT_EQ(V.RaceIds->Count(), static_cast<int32_t>(Races.size()));
  for (size_t I = 0; I < Races.size(); ++I) EXPECT_EQ((*V.RaceIds)[static_cast<int32_t>(I)], Races[I]);
  EXPECT_EQ(V.RaceId, Races[0]);
  EXPECT_EQ(Pressed(V.RaceButtons), Db.FindRace(Races[0])->Name);
  // The default weapon "ak47" when the rules have it in the era, else none. The firearms and
  // blades of the era follow "Bez zbraně", none with a model here.
  const TItemDef* Ak = Db.FindItem("ak47");
  const bool HasAk = Ak && (Ak->Eras & (1u << 2)) && Ak->Kind == ikFirearm;
  EXPECT_EQ(V.WeaponId, HasAk ? "ak47" : "");
  EXPECT_EQ(Pressed(V.WeaponButtons), HasAk ? Ak->Name : "Bez zbraně");
  EXPECT_EQ(V.Unit->Character->RangedWeapon() != nullptr, HasAk);
  ASSERT_GT(V.WeaponIds->Count(), 1);
  EXPECT_EQ((*V.WeaponIds)[0], "");
  EXPECT_GE(V.WeaponIds->IndexOf("utocna_puska"), 1);
  EXPECT_LT(V.WeaponIds->IndexOf("mec"), 0);
  EXPECT_LT(V.WeaponIds->IndexOf("granat"), 0);
  EXPECT_NE(test::FindButton(&V, Db.FindItem("utocna_puska")->Name), nullptr);
  // A primitive figure of the race's name, no label, standing at (3, 3) facing south.
  ASSERT_NE(V.Unit, nullptr);
  EXPECT_EQ(V.Unit->Character->Name, Db.FindRace(Races[0])->Name);
  EXPECT_EQ(V.Unit->X, 3);
  EXPECT_EQ(V.Unit->Y, 3);
  EXPECT_EQ(V.Unit->Facing, 4);
  EXPECT_FALSE(V.Unit->HasModel);
  EXPECT_FALSE(V.Unit->Walking);
  EXPECT_EQ(V.InfoLabel->Caption(),
            "Model: chybí (soldier.glb), primitiva   Klip: \nZbraň: " +
                (HasAk ? Ak->Name + " – bez 3D modelu" : std::string("žádná")) +
                "\nPravé/levé tlačítko myši: otáčení, kolečko: přiblížení, šipky: otáčení.");
  // Without tiles: the ground and the boxes of the walls and fences.
  ASSERT_NE(V.Terrain, nullptr);
  EXPECT_FALSE(V.Terrain->Available);
  int32_t Boxes = 0, Planes = 0;
  for (int32_t I = 0; I < V.StageOwner->ComponentCount(); ++I) {
    Boxes += dynamic_cast<TTavrelBox*>(V.StageOwner->Components(I)) != nullptr;
    Planes += dynamic_cast<TTavrelPlane*>(V.StageOwner->Components(I)) != nullptr;
  }
  EXPECT_EQ(Boxes, 4 + 6 + 2);
  EXPECT_EQ(Planes, 1);
  // The orbit camera's home view over the unit.
  EXPECT_FLOAT_EQ(V.Camera->Distance, 4);
  EXPECT_NEAR(V.Camera->Yaw, 200 * LabTestDegrees, 1e-5f);
  EXPECT_NEAR(V.Camera->MinPitch, -5 * LabTestDegrees, 1e-6f);
  Frames(3);
  EXPECT_NEAR(V.Camera->GoalTarget.Y, 1.0f, 1e-5f);
}

TEST_F(GameViewLab, CrawlsTheCircuitProneAtRunningSpeed) {
  TViewLab& V = StartLab({"--lab", "--lab-stance", "leh", "--lab-move", "beh"});
  TTacticalUnit& U = *V.Unit;
  EXPECT_EQ(U.Stance, 2);
  EXPECT_TRUE(U.Character->Running);
  EXPECT_FLOAT_EQ(U.WalkSpeed, 1.6f);
  EXPECT_TRUE(U.Walking);
  // One lap of the square (3, 3) .. (10, 10), back where it began.
  ASSERT_EQ(V.Path.Count(), 28);
  EXPECT_EQ(V.Path[0].X, 4);
  EXPECT_EQ(V.Path[6].X, 10);
  EXPECT_EQ(V.Path[7].Y, 4);
  EXPECT_TRUE(V.Path[27] == (TGridPoint{3, 3, 0}));
  bool Handle = true;
  V.Update(0.5f, Handle);
  EXPECT_NEAR(U.Root()->Translation().X, 3.8f, 0.01f);
  EXPECT_NEAR(U.Root()->Translation().Z, 3.0f, 0.01f);
  // Kneeling walks at 1.6 / 1.5 in place; standing still stops the next lap.
  // (Marked: a stance changes the unit in place, without a rebuild.)
  U.Health = U.MaxHealth - 1;
  Click(V.StanceButtons[1]);
  EXPECT_EQ(V.Unit.get(), &U);
  EXPECT_EQ(U.Health, U.MaxHealth - 1);
  EXPECT_EQ(U.Stance, 1);
  EXPECT_NEAR(U.WalkSpeed, 3.2f / 1.5f, 1e-5f);
  // The camera keeps the walking unit in the picture.
  for (int32_t I = 0; I < 30; ++I) V.Update(0.1f, Handle);
  const TVector3 Focus = U.Root()->Translation() + TVector3{0, 0.5f, 0};
  EXPECT_GT((U.Root()->Translation() - TVector3{3, 0, 3}).Length(), 3.0f);
  EXPECT_LT((V.Camera->Target - Focus).Length(), 0.5f);
  Click(V.MoveButtons[0]);
  EXPECT_FALSE(V.Unit->Walking);
  EXPECT_FALSE(V.Unit->Character->Running);
  EXPECT_EQ(V.Unit->Stance, 1);
}

TEST_F(GameViewLab, TheSecondFaceWhenItsFileExists) {
  for (bool Second : {true, false}) {
    SCOPED_TRACE(Second);
    WriteModels(Second, true);
    TViewLab& V = StartLab({"--lab", "--lab-head", "2"});
    EXPECT_EQ(V.Head, 1);
    EXPECT_EQ(Pressed(V.HeadButtons), "Tvář 2");
    EXPECT_TRUE(V.Unit->HasModel);
    EXPECT_EQ(UrlFileName(V.ModelUrl()), Second ? "soldier_moderna_army_m2.glb" : "soldier_moderna_army_m.glb");
    EXPECT_EQ(V.InfoLabel->Caption().rfind("Model: " + UrlFileName(V.ModelUrl()) + "   Klip: ", 0), 0u)
        << V.InfoLabel->Caption();
    // The era's tiles: 14 × 14 floors and the 15 pieces standing on them.
    EXPECT_TRUE(V.Terrain->Available);
    int32_t Pieces = 0;
    for (int32_t I = 0; I < V.StageOwner->ComponentCount(); ++I)
      Pieces += dynamic_cast<TTavrelTransformReference*>(V.StageOwner->Components(I)) != nullptr;
    EXPECT_EQ(Pieces, 14 * 14 + 15);
    TearDown();
    std::filesystem::remove(tavrel::testing::TestPath(Data.Path() + "/models/units/soldier_moderna_army_m2.glb"));
    SetUp();
  }
}

TEST_F(GameViewLab, AnEraChangeRebuildsWhatDependsOnIt) {
  TViewLab& V = StartLab({"--lab", "--lab-weapon", "utocna_puska", "--lab-gender", "f"});
  EXPECT_EQ(V.WeaponId, "utocna_puska");
  EXPECT_EQ(V.Unit->Character->RangedWeapon()->Def->Id, "utocna_puska");
  EXPECT_EQ(V.Unit->Character->Gender, "f");
  EXPECT_EQ(V.InfoLabel->Caption().find("Zbraň: Útočná puška – bez 3D modelu"),
            V.InfoLabel->Caption().find('\n') + 1);
  // A mark that a rebuilt unit does not carry.
  V.Unit->Health = 1;
  Click(V.EraButtons[0]);
  EXPECT_EQ(V.Era, 0);
  EXPECT_EQ(Pressed(V.EraButtons), "Fantasy");
  // The assault rifle is not of the fantasy era: no weapon.
  EXPECT_EQ(V.WeaponId, "");
  EXPECT_EQ(Pressed(V.WeaponButtons), "Bez zbraně");
  EXPECT_EQ(V.Unit->Character->RangedWeapon(), nullptr);
  EXPECT_EQ(V.Unit->Health, V.Unit->MaxHealth);
  EXPECT_GE(V.WeaponIds->IndexOf("mec"), 1);
  // A sword goes into the main hand; the race keeps its choice within the era.
  Click(V.WeaponButtons[static_cast<size_t>(V.WeaponIds->IndexOf("mec"))]);
  EXPECT_EQ(V.Unit->Character->MainHandWeapon()->Def->Id, "mec");
  Click(V.RaceButtons[static_cast<size_t>(V.RaceIds->IndexOf("elf"))]);
  EXPECT_EQ(V.Unit->Character->Race, "elf");
  EXPECT_EQ(Pressed(V.RaceButtons), DorvekDB()->FindRace("elf")->Name);
  // The elf is of no other era: back in the modern era the first race is chosen.
  Click(V.EraButtons[2]);
  EXPECT_EQ(V.RaceId, (*V.RaceIds)[0]);
  // An animal has no character; a civilian no weapon: neither shows one.
  Click(V.WeaponButtons[static_cast<size_t>(V.WeaponIds->IndexOf("utocna_puska"))]);
  Click(V.KindButtons[5]);
  EXPECT_EQ(V.Unit->Kind, "wolf");
  EXPECT_EQ(V.Unit->Character, nullptr);
  EXPECT_NE(V.InfoLabel->Caption().find("\nZbraň: žádná\n"), std::string::npos) << V.InfoLabel->Caption();
  Click(V.KindButtons[3]);
  ASSERT_NE(V.Unit->Character, nullptr);
  EXPECT_TRUE(V.Unit->Character->Inventory.empty());
  EXPECT_NE(V.InfoLabel->Caption().find("\nZbraň: žádná\n"), std::string::npos) << V.InfoLabel->Caption();
}

// The eras have one to two rows of races: the buttons under them stay where they were.
TEST_F(GameViewLab, TheButtonsUnderTheRacesKeepTheirPlaceInEveryEra) {
  TViewLab& V = StartLab({"--lab"});
  Frames(2);
  const TFloatRectangle Home = V.StanceButtons[0]->RenderRectangle();
  std::vector<int32_t> Rows;
  for (const int32_t Era : {0, 1, 3, 2}) {
    SCOPED_TRACE(Era);
    Click(V.EraButtons[static_cast<size_t>(Era)]);
    Frames(2);
    Rows.push_back(V.RaceSection->ChildrenCount());
    EXPECT_FLOAT_EQ(V.StanceButtons[0]->RenderRectangle().Bottom, Home.Bottom);
    // Every race button lies within the section.
    const TFloatRectangle Section = V.RaceSection->RenderRectangle();
    for (const TTavrelButton* B : V.RaceButtons) EXPECT_GE(B->RenderRectangle().Bottom, Section.Bottom) << B->Caption();
  }
  // The shipped rules give the fantasy era more rows than the modern one.
  EXPECT_GT(Rows[0], Rows[3]);
}

// The uniform buttons choose among models where the uniforms have models of their own; where
// every uniform gives one figure (an era whose soldiers wear its own, an animal, a civilian) they
// are off.
TEST_F(GameViewLab, UniformsAreOfferedWhereTheyChangeTheFigure) {
  const std::string Quad = test::GlbOf(test::QuadGltf({-0.3f, 0, -0.1f}, {0.3f, 1.8f, 0.1f}));
  for (const char* File : {"soldier_moderna_army_m", "soldier_moderna_ranger_m", "soldier_stredovek_valecnik_m"})
    Data.Write("models/units/" + std::string(File) + ".glb", Quad);
  TViewLab& V = StartLab({"--lab"});
  const auto Offered = [&V] {
    int32_t On = 0;
    for (const TTavrelButton* B : V.UniformButtons) On += B->Enabled();
    return On;
  };
  EXPECT_EQ(Offered(), 3);
  Click(V.UniformButtons[1]);
  EXPECT_EQ(UrlFileName(V.ModelUrl()), "soldier_moderna_ranger_m.glb");
  struct TCase {
    int32_t Era, Kind;  // Kind: index of the kind button
    bool On;
  };
  for (const TCase& C : {TCase{0, 0, false}, TCase{1, 0, false}, TCase{2, 5, false}, TCase{2, 3, false},
                         TCase{2, 1, true}, TCase{2, 0, true}}) {
    SCOPED_TRACE(std::to_string(C.Era) + " " + LabKinds[C.Kind].Value);
    Click(V.EraButtons[static_cast<size_t>(C.Era)]);
    Click(V.KindButtons[static_cast<size_t>(C.Kind)]);
    EXPECT_EQ(Offered(), C.On ? 3 : 0);
    // The choice stays pressed, offered or not.
    EXPECT_EQ(Pressed(V.UniformButtons), "Medik (ranger green)");
  }
}

TEST_F(GameViewLab, WeaponCaptionsTellOwnModelsFromStandIns) {
  const std::string Quad = test::GlbOf(test::QuadGltf({-0.05f, -0.05f, -0.3f}, {0.05f, 0.05f, 0.3f}));
  // The pistol has a model of its own; the rifles of category "pusky" share the stand-in "ak47".
  Data.Write("models/items/pistole.glb", Quad);
  Data.Write("models/items/ak47.glb", Quad);
  TViewLab& V = StartLab({"--lab", "--lab-weapon", "pistole"});
  const TDorvekDB& Db = *DorvekDB();
  struct TCase {
    const char* Id;
    const char* Tag;
  };
  for (const TCase& C : {TCase{"pistole", " [3D]"}, TCase{"utocna_puska", " [náhr.]"}, TCase{"lovecka_puska", " [náhr.]"},
                         TCase{"revolver", ""}}) {
    SCOPED_TRACE(C.Id);
    const int32_t I = V.WeaponIds->IndexOf(C.Id);
    ASSERT_GE(I, 1);
    EXPECT_EQ(V.WeaponButtons[static_cast<size_t>(I)]->Caption(), Db.FindItem(C.Id)->Name + C.Tag);
  }
  const auto WeaponLine = [&V] {
    const std::string& T = V.InfoLabel->Caption();
    const size_t From = T.find('\n') + 1;
    return T.substr(From, T.find('\n', From) - From);
  };
  EXPECT_EQ(WeaponLine(), "Zbraň: Pistole → pistole.glb, úchop pistol");
  Click(V.WeaponButtons[static_cast<size_t>(V.WeaponIds->IndexOf("utocna_puska"))]);
  EXPECT_EQ(WeaponLine(), "Zbraň: " + Db.FindItem("utocna_puska")->Name + " → ak47.glb, úchop rifle");
}

TEST_F(GameViewLab, LongNamesWrapWithinThePanel) {
  // The rules' items and six modern firearms of long names.
  nlohmann::json Items = nlohmann::json::parse(tavrel::testing::ReadFile(Data.Path() + "/dorvek/items.json"));
  for (int32_t I = 0; I < 6; ++I)
    Items["items"].push_back({{"id", "long_" + std::to_string(I)},
                              {"name", "Velmi dlouhý název zbraně číslo " + std::to_string(I)},
                              {"kind", "firearm"},
                              {"eras", {"moderna"}}});
  Data.Write("dorvek/items.json", Items.dump());
  TViewLab& V = StartLab({"--lab"});
  Frames(1);
  const float Room = V.Panel->EffectiveWidth() - 2 * V.Column->Padding();
  std::vector<std::string> Order;
  for (int32_t R = 0; R < V.WeaponSection->ChildrenCount(); ++R) {
    const TTavrelUserInterface* Row = V.WeaponSection->GetChild(R);
    EXPECT_LE(Row->EffectiveWidth(), Room) << R;
    for (int32_t B = 0; B < Row->ChildrenCount(); ++B)
      Order.push_back(dynamic_cast<const TTavrelButton*>(Row->GetChild(B))->Caption());
  }
  // Every weapon once, in the order of the list.
  ASSERT_EQ(Order.size(), V.WeaponButtons.size());
  for (size_t I = 0; I < Order.size(); ++I) EXPECT_EQ(Order[I], V.WeaponButtons[I]->Caption());
  EXPECT_GE(V.WeaponIds->IndexOf("long_5"), 1);
}

TEST_F(GameViewLab, DeathTwiceKillsAndRevives) {
  TViewLab& V = StartLab({"--lab"});
  TTavrelButton* Die = test::FindButton(&V, "Smrt");
  ASSERT_NE(Die, nullptr);
  const TTacticalUnit* Before = V.Unit.get();
  Click(Die);
  EXPECT_FALSE(V.Unit->IsAlive());
  EXPECT_EQ(V.Unit.get(), Before);
  Click(Die);
  EXPECT_TRUE(V.Unit->IsAlive());
  // A one-shot clip on a dead unit revives it first.
  Click(Die);
  Click(test::FindButton(&V, "Střelba"));
  EXPECT_TRUE(V.Unit->IsAlive());
}

TEST_F(GameViewLab, TheCameraOptionWantsThreeNumbers) {
  struct TCase {
    const char* Value;
    bool Applies;
  };
  for (const TCase& C : {TCase{"30,20,6", true}, TCase{"30,20", false}, TCase{"a,b,c", false},
                         TCase{"1,2,3,4", false}, TCase{",,", false}}) {
    SCOPED_TRACE(C.Value);
    TViewLab& V = StartLab({"--lab", "--lab-camera", C.Value});
    EXPECT_NEAR(V.Camera->Yaw, (C.Applies ? 30 : 200) * LabTestDegrees, 1e-5f);
    EXPECT_NEAR(V.Camera->Pitch, (C.Applies ? 20 : 12) * LabTestDegrees, 1e-5f);
    EXPECT_FLOAT_EQ(V.Camera->Distance, C.Applies ? 6 : 4);
    TearDown();
    SetUp();
  }
}

TEST_F(GameViewLab, UnknownChoicesFallBack) {
  TViewLab& V = StartLab({"--lab", "--lab-kind", "dragon", "--lab-weapon", "no_such_item", "--lab-head", "x",
                          "--lab-stance", "sedi", "--lab-move", "plazeni", "--lab-uniform", "???", "--era", "xyz"});
  EXPECT_EQ(V.Era, 0);
  EXPECT_EQ(V.Head, 0);
  EXPECT_EQ(V.Stance, 0);
  EXPECT_EQ(V.Move, 0);
  EXPECT_EQ(V.WeaponId, "");
  EXPECT_EQ(Pressed(V.KindButtons), "");
  EXPECT_EQ(Pressed(V.UniformButtons), "");
  ASSERT_NE(V.Unit, nullptr);
  EXPECT_EQ(V.Unit->Kind, "dragon");
  EXPECT_NE(V.InfoLabel->Caption().find("\nZbraň: žádná\n"), std::string::npos);
  // Clicks that are no buttons of a group change nothing.
  for (auto Handler : {&TViewLab::EraClick, &TViewLab::KindClick, &TViewLab::RaceClick, &TViewLab::WeaponClick,
                       &TViewLab::ActionClick, &TViewLab::StanceClick})
    (V.*Handler)(nullptr);
  EXPECT_EQ(V.Era, 0);
  Frames(2);
}

TEST_F(GameViewLab, PointerAndKeysTurnTheCamera) {
  TViewLab& V = StartLab({"--lab"});
  Frames(1);
  const TFloatRectangle R = V.Viewport->RenderRectangle();
  const TVector2 Inside{R.Left + R.Width / 2, R.Bottom + R.Height / 2};
  const TVector2 Outside{R.Left + R.Width + 20, Inside.Y};
  const float Distance = V.Camera->GoalDistance;
  EXPECT_TRUE(V.Press(InputMouseWheel(Inside, 1, true, {})));
  EXPECT_FLOAT_EQ(V.Camera->GoalDistance, Distance * 0.88f);
  EXPECT_TRUE(V.Press(InputMouseWheel(Inside, -1, true, {})));
  EXPECT_NEAR(V.Camera->GoalDistance, Distance, 1e-5f);
  EXPECT_FALSE(V.Press(InputMouseWheel(Outside, 1, true, {})));
  const float Yaw = V.Camera->GoalYaw;
  TTavrelMouseButtons Right;
  Right.Include(buttonRight);
  EXPECT_TRUE(V.Motion(InputMotion(Inside, Inside + TVector2{10, 0}, Right, 0)));
  EXPECT_NEAR(V.Camera->GoalYaw, Yaw - 0.08f, 1e-5f);
  EXPECT_FALSE(V.Motion(InputMotion(Inside, Inside + TVector2{10, 0}, {}, 0)));
  // Escape goes back to the menu; the lab can start again.
  EXPECT_TRUE(V.Press(InputKey({0, 0}, keyEscape, "", {})));
  EXPECT_EQ(Front(), ViewMenu);
  EXPECT_EQ(V.Unit, nullptr);
  Click(test::FindButton(ViewMenu, "Zkušebna postav"));
  EXPECT_EQ(Front(), ViewLab);
  ASSERT_NE(V.Unit, nullptr);
  EXPECT_TRUE(V.Press(InputKey({0, 0}, keyQ, "", TModifierKeys{mkCtrl})));
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(GameViewLab, TheScreenshotOptionSavesOnTheNinetiethUpdate) {
  const std::string File = Data.Path() + "/lab.png";
  TViewLab& V = StartLab({"--screenshot-lab", File});
  EXPECT_EQ(V.ScreenshotFile, File);
  Frames(89);
  ExpectScreenshotWithNextFrame(File);
}

}  // namespace
}  // namespace quillan
