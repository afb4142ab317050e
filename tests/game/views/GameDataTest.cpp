// The game's own data folder (data/) read through the game's readers: maps, objects.json, the rules,
// the behaviours, heads.json and grips.json, the battle view's design, the colour grading and the
// terrain folders; and every name that the game's tables and views look for: ids, icons, dolls,
// portraits, era pictures and models. Then what truncated copies of the files give.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "game/ai/TavrelAIBehaviorLibrary.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameHud.h"
#include "game/views/GameLoading.h"
#include "game/views/GameLook.h"
#include "game/views/GameTerrain.h"
#include "game/views/GameViewMain.h"
#include "game/views/ViewsDrawTestUtils.h"
#include "game/views/ViewsTestUtils.h"
#include "glbase/GLBaseTestUtils.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "base/TavrelUnicode.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UITestUtils.h"
#include "viewport/TavrelViewport.h"

namespace quillan {
namespace {

using tavrel::testing::TLogCollector;
using tavrel::testing::TWarningCollector;

const std::string ShippedData = std::string(TAVREL_SOURCE_DIR) + "/data";

bool Exists(const std::string& Url) { return tavrel::UriExists(Url) == tavrel::uxFile; }

// The shipped rules, loaded once per process.
const TDorvekDB& ShippedRules() {
  static const std::unique_ptr<TDorvekDB> Db = [] {
    test::TDataFolderScope Data(ShippedData);
    auto D = std::make_unique<TDorvekDB>();
    D->Load("tavrel-data:/dorvek/");
    return D;
  }();
  return *Db;
}

std::vector<std::string> MapFiles() {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(ShippedData + "/maps"))
    if (E.path().extension() == ".txt") Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The shipped data folder as "tavrel-data:/" and the units' module state (heads.json and
// grips.json read on first need) forgotten before and after.
class GameData : public ::testing::Test {
 protected:
  void SetUp() override { FinalizeGameUnits(); }
  void TearDown() override { FinalizeGameUnits(); }
  test::TDataFolderScope Data{ShippedData};
};

TEST_F(GameData, EveryMapHasTwoTeamsAndKnownFurnitureInPlacesInsideIt) {
  const std::vector<std::string> Maps = MapFiles();
  ASSERT_GE(Maps.size(), 5u);  // map02 and one of each era
  for (const std::string& Name : Maps) {
    SCOPED_TRACE(Name);
    TGridMap Map;
    TLogCollector Log;
    Map.LoadFromFile("tavrel-data:/maps/" + Name);
    EXPECT_EQ(Log.CountContaining("Načtena mapa"), 1);
    std::set<int32_t> Teams;
    for (int32_t F = 0; F < Map.Floors; ++F)
      for (int32_t Y = 0; Y < Map.Height; ++Y)
        for (int32_t X = 0; X < Map.Width; ++X)
          if (Map.Cell(X, Y, F).Team > 0) Teams.insert(Map.Cell(X, Y, F).Team);
    EXPECT_GE(Teams.size(), 2u);
    EXPECT_GT(Map.ObjectLetters.Count(), 0);
    EXPECT_GT(Map.Traps.Count(), 0);
    const TObjectLayer Objects(&Map);
    for (int32_t I = 0; I < Map.ObjectLetters.Count(); ++I) {
      const std::string Letter = Map.ObjectLetters[I].substr(Map.ObjectLetters[I].find('=') + 1);
      EXPECT_NE(Objects.FindFurnitureByChar(Letter, 0), nullptr) << Letter;
    }
    // Every named place is a walkable floor cell of the map.
    for (int32_t I = 0; I < Map.Places.Count(); ++I) {
      const std::string PlaceName = Map.Places[I].substr(0, Map.Places[I].find('='));
      int32_t X, Y, F;
      ASSERT_TRUE(Map.FindPlace(PlaceName, X, Y, F)) << PlaceName;
      EXPECT_EQ(Map.KindAt(X, Y, F), tkFloor) << PlaceName;
    }
  }
}

TEST_F(GameData, ObjectsHaveEveryLetterAndTrapsForEveryEra) {
  TGridMap Map;
  TWarningCollector Warnings;
  TObjectLayer Objects(&Map);
  EXPECT_TRUE(Warnings.Items.empty());
  for (const char* Letter : {"B", "C", "H", "K", "P", "R", "S", "U", "Z"})
    for (int32_t Era = 0; Era < EraCount; ++Era) {
      const TFurnitureDef* Def = Objects.FindFurnitureByChar(Letter, Era);
      ASSERT_NE(Def, nullptr) << Letter;
      EXPECT_TRUE(Def->Eras & (1u << Era)) << Letter << " in era " << Era;
      // The battle shows the piece's own model.
      EXPECT_TRUE(Exists("tavrel-data:/models/furniture/" + Def->Id + ".glb")) << Def->Id;
    }
  for (const auto& Def : Objects.FurnitureDefs) EXPECT_TRUE(Exists("tavrel-data:/models/furniture/" + Def->Id + ".glb")) << Def->Id;
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    bool Any = false;
    for (const auto& T : Objects.TrapDefs) Any = Any || (T->Eras & (1u << Era));
    EXPECT_TRUE(Any) << "era " << Era;
  }
}

TEST_F(GameData, TheRulesKnowEveryIdTheGameNames) {
  const TDorvekDB& Db = ShippedRules();
  // Each era's set-up table: archetypes and races of that era, the fallback race everywhere.
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    SCOPED_TRACE(Era);
    ASSERT_FALSE(ArchetypesForEra(Era).empty());
    for (const std::string_view Id : ArchetypesForEra(Era)) {
      const TArchetypeDef* A = Db.FindArchetype(Id);
      ASSERT_NE(A, nullptr) << Id;
      EXPECT_TRUE(A->Eras & (1u << Era)) << Id;
    }
    for (const std::string_view Id : RacesForEra(Era)) {
      const TRaceDef* R = Db.FindRace(Id);
      ASSERT_NE(R, nullptr) << Id;
      EXPECT_TRUE(R->Eras & (1u << Era)) << Id;
    }
    const TRaceDef* Human = Db.FindRace("clovek");
    ASSERT_NE(Human, nullptr);
    EXPECT_TRUE(Human->Eras & (1u << Era));
  }
  for (const TAnimalTemplate& T : AnimalTemplates) EXPECT_NE(Db.UnarmedItem(T.Weapon), nullptr) << T.Weapon;
  // The ids the views name.
  const TItemDef* Rifle = Db.FindItem("ak47");
  ASSERT_NE(Rifle, nullptr);
  EXPECT_EQ(Rifle->Name, "Lehká útočná puška");
  EXPECT_EQ(Rifle->Kind, ikFirearm);
  EXPECT_EQ(Rifle->Category, "pusky");
  EXPECT_TRUE(Rifle->Eras & (1u << 2));
  const TItemDef* Shield = Db.FindItem("maly_stit");
  ASSERT_NE(Shield, nullptr);
  EXPECT_EQ(Shield->Name, "Malý štít");
  EXPECT_EQ(Shield->Kind, ikShield);
  ASSERT_NE(Db.FindSkill("magicke_runy"), nullptr);
  for (const auto& A : Db.Archetypes)
    for (const TKitEntry& K : A->StartKit) EXPECT_NE(Db.FindItem(K.ItemId), nullptr) << A->Id << ": " << K.ItemId;
}

TEST_F(GameData, TheBehavioursValidateWithOneForEveryUnitKindAndFaction) {
  tavrel::TAIBehaviorLibrary Library;
  Library.LoadFromFile("tavrel-data:/ai/behaviors.json");
  tavrel::TTavrelStringList Messages;
  EXPECT_TRUE(Library.Validate(Messages)) << Messages.Text();
  for (const char* Kind : {"soldier", "soldier_leader", "soldier_sniper", "guard", "civilian"})
    EXPECT_TRUE(Library.HasBehavior(Kind)) << Kind;
  for (const std::string_view Kind : AnimalKinds) EXPECT_TRUE(Library.HasBehavior(std::string(Kind))) << Kind;
  std::set<std::string> Named;
  for (const auto& R : Library.Factions().at("relations"))
    for (size_t I = 0; I + 1 < R.size(); ++I) Named.insert(R[I].get<std::string>());
  for (const char* Faction : {"modri", "cerveni", "zver", "straz", "civilisti", "selmy"})
    EXPECT_EQ(Named.count(Faction), 1u) << Faction;
}

TEST_F(GameData, HeadsAndGripsAreReadAndMatchTheModels) {
  TWarningCollector Warnings;
  // The head whose tags match the portrait's: a bearded fair-haired man takes the second head.
  EXPECT_EQ(UnitModelUrl("soldier", 2, "m", "army", "clovek_m_2"), "tavrel-data:/models/units/soldier_moderna_army_m2.glb");
  EXPECT_EQ(UnitModelUrl("soldier", 2, "m", "army", "clovek_m_1"), "tavrel-data:/models/units/soldier_moderna_army_m.glb");
  for (const TDefaultWeaponModel& W : DefaultWeaponModels) {
    float Forward = -1, Up = -1;
    EXPECT_TRUE(GripOffsets(std::string(W.Model), Forward, Up)) << W.Model;
    EXPECT_TRUE(Exists("tavrel-data:/models/items/" + std::string(W.Model) + ".glb")) << W.Model;
  }
  EXPECT_TRUE(Warnings.Items.empty());
}

TEST_F(GameData, EveryUnitKindOfEveryEraHasAModel) {
  std::vector<std::string> Kinds = {"soldier", "soldier_leader", "soldier_sniper", "guard", "civilian"};
  for (const std::string_view K : AnimalKinds) Kinds.emplace_back(K);
  const char* Archetypes[] = {"valecnik", "vojak", "agent", "medik", "marinak", ""};
  for (int32_t Era = 0; Era < EraCount; ++Era)
    for (const std::string& Kind : Kinds)
      for (const char* Gender : {"m", "f"})
        for (const char* Archetype : Archetypes) {
          const std::string Url = UnitModelUrl(Kind, Era, Gender, UniformForKind(Kind, Archetype), "skret_m_1");
          EXPECT_TRUE(Exists(Url)) << Kind << " " << Era << " " << Gender << " " << Archetype << ": " << Url;
        }
  // The weapon categories without models of their own fall back to the default models.
  for (const TDefaultWeaponModel& W : DefaultWeaponModels) {
    TItemDef Item;
    Item.Id = "bez_modelu";
    Item.Category = std::string(W.Category);
    EXPECT_EQ(ItemModelUrl(&Item), "tavrel-data:/models/items/" + std::string(W.Model) + ".glb");
  }
}

// Every weapon of the rules (what the character lab offers: the melee, ranged and firearm items)
// shows a model, its own or its category's: one that loads, holds the hand (the origin) and is
// at least a hand long.
TEST_F(GameData, EveryWeaponOfTheRulesHasAModel) {
  test::RegisterViewsServices();
  tavrel::TComponent Owner(nullptr);
  TWarningCollector Warnings;
  int32_t Weapons = 0;
  for (const auto& Def : ShippedRules().Items) {
    if (Def->Kind != ikMelee && Def->Kind != ikRanged && Def->Kind != ikFirearm) continue;
    ++Weapons;
    const std::string Url = ItemModelUrl(Def.get());
    if (Url.empty()) {
      ADD_FAILURE() << Def->Id << " (" << Def->Category << ") has no model";
      continue;
    }
    tavrel::TTavrelScene Scene(&Owner);
    Scene.Load(Url);
    const tavrel::TBox3D Box = Scene.LocalBoundingBox();
    ASSERT_FALSE(Box.IsEmpty()) << Url;
    for (int32_t Axis = 0; Axis < 3; ++Axis) {
      EXPECT_LE(Box.Min()[Axis], 0.02f) << Url << " " << Axis;
      EXPECT_GE(Box.Max()[Axis], -0.02f) << Url << " " << Axis;
    }
    EXPECT_GE(std::max({Box.SizeX(), Box.SizeY(), Box.SizeZ()}), 0.15f) << Url;
  }
  EXPECT_GE(Weapons, 30);
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items.front().Message;
}

TEST_F(GameData, EveryIconDollPortraitAndEraPictureExists) {
  // The HUD's command and group icons, the view bar, the character sheet, the item details and
  // the set-up's stat rows.
  const char* Icons[] = {
      "stat_utok", "shoot", "reload", "aim", "burst", "melee", "throwknife", "feint", "throw", "item", "spell",
      "interact", "swap", "inventory", "luck", "loot", "search", "move", "run", "cover", "turnleft", "turnright",
      "stand", "kneel", "prone", "menu", "endturn", "endteam", "party", "skip", "combat", "fov", "fog", "levelup",
      "leveldown", "tiltup", "tiltdown", "center", "save", "load", "help", "stat_zivoty", "stat_naklad", "stat_sila",
      "stat_obratnost", "stat_inteligence", "stat_charisma", "stat_postreh", "stat_fbu", "stat_pbu", "stat_abp",
      "stat_obrana", "stat_zbroj", "stat_strelba", "stat_dovednost", "stat_zraneni", "stat_stav", "team_ring",
      "unit_shadow", "edge_fade", "edge_fade_r", "demo_cursor", "demo_click"};
  for (const char* Icon : Icons) EXPECT_TRUE(Exists(std::string("tavrel-data:/images/ui/") + Icon + ".png")) << Icon;
  EXPECT_TRUE(Exists("tavrel-data:/images/silhouette.png"));
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    const std::string Id(EraIds[static_cast<size_t>(Era)]);
    EXPECT_TRUE(Exists("tavrel-data:/images/ui/doll_" + Id + ".png")) << Id;
    EXPECT_TRUE(Exists("tavrel-data:/images/result/" + Id + "_victory.jpg")) << Id;
    EXPECT_TRUE(Exists("tavrel-data:/images/result/" + Id + "_defeat.jpg")) << Id;
    PickLoadingImage(Era);
    EXPECT_TRUE(LoadingImageUrl.find("/images/loading/" + Id + "_") != std::string::npos) << LoadingImageUrl;
  }
  LoadingImageUrl.clear();
  // A portrait of every race and gender of the battle's tables and of every race that the team
  // set-up offers (the races of the era in the rules; the animals' race is in none).
  const TDorvekDB& Db = ShippedRules();
  for (int32_t Era = 0; Era < EraCount; ++Era)
    for (const std::string_view Race : RacesForEra(Era))
      for (const char* Gender : {"m", "f"})
        EXPECT_FALSE(FindPortraitUrl(std::string(Race), Gender).empty()) << Race << " " << Gender;
  for (const auto& Race : Db.Races) {
    if (Race->Eras == 0) continue;
    for (const char* Gender : {"m", "f"}) EXPECT_FALSE(FindPortraitUrl(Race->Id, Gender).empty()) << Race->Id << " " << Gender;
  }
  ASSERT_NE(Db.FindRace("zvire"), nullptr);
  EXPECT_EQ(Db.FindRace("zvire")->Eras, 0u);
  // Every item and spell has its picture (a button keeps the last picture when the next is missing).
  for (const auto& I : Db.Items) EXPECT_TRUE(Exists(I->IconUrl())) << I->Id;
  for (const auto& S : Db.Spells) EXPECT_TRUE(Exists(S->IconUrl())) << S->Id;
}

// The texture fonts under a font: the members of a family, the sizes of a customized font.
void CollectTextureFonts(tavrel::TTavrelAbstractFont* F, std::vector<tavrel::TTavrelFont*>& Out) {
  if (auto* T = dynamic_cast<tavrel::TTavrelFont*>(F)) Out.push_back(T);
  if (auto* Family = dynamic_cast<tavrel::TTavrelFontFamily*>(F))
    for (tavrel::TTavrelAbstractFont* M : {Family->Regular(), Family->Bold(), Family->Italic(), Family->BoldItalic()})
      if (M) CollectTextureFonts(M, Out);
  if (auto* C = dynamic_cast<tavrel::TCustomizedFont*>(F)) {
    if (C->SourceFont()) CollectTextureFonts(C->SourceFont(), Out);
    for (tavrel::TTavrelAbstractFont* A : C->AlternativeSourceFonts()) CollectTextureFonts(A, Out);
  }
}

// Every string of a JSON document.
void CollectJsonTexts(const nlohmann::json& J, std::vector<std::string>& Out) {
  if (J.is_string()) Out.push_back(J.get<std::string>());
  if (J.is_array() || J.is_object())
    for (const auto& E : J) CollectJsonTexts(E, Out);
}

// The string literals of a C++ source (outside comments), so that the texts the game's code shows
// are asked for too.
void CollectSourceTexts(const std::string& Source, std::vector<std::string>& Out) {
  for (size_t I = 0; I < Source.size(); ++I) {
    if (Source.compare(I, 2, "//") == 0) {
      I = Source.find('\n', I);
      if (I == std::string::npos) return;
    } else if (Source.compare(I, 2, "/*") == 0) {
      I = Source.find("*/", I + 2);
      if (I == std::string::npos) return;
      ++I;
    } else if (Source[I] == '\'') {
      I = Source.find('\'', I + (Source.compare(I, 2, "'\\") == 0 ? 3 : 2));  // a character literal
      if (I == std::string::npos) return;
    } else if (Source[I] == '"') {
      std::string Text;
      for (++I; I < Source.size() && Source[I] != '"'; ++I) {
        if (Source[I] == '\\') ++I;
        else Text += Source[I];
      }
      Out.push_back(std::move(Text));
    }
  }
}

// The game's fonts (the default font of the settings file, the log's faces of the HUD) draw every
// character of the texts of the rules, the objects, the maps and the game's own code with a glyph
// of its own.
TEST_F(GameData, TheFontsHaveEveryCharacterOfTheDataTexts) {
  std::vector<std::string> Texts;
  for (const char* Name : {"archetypes", "items", "races", "rules", "skills", "spells"})
    CollectJsonTexts(nlohmann::json::parse(tavrel::testing::ReadFile(ShippedData + "/dorvek/" + Name + ".json")), Texts);
  CollectJsonTexts(nlohmann::json::parse(tavrel::testing::ReadFile(ShippedData + "/objects.json")), Texts);
  for (const std::string& Map : MapFiles()) Texts.push_back(tavrel::testing::ReadFile(ShippedData + "/maps/" + Map));
  for (const auto& E : std::filesystem::recursive_directory_iterator(std::string(TAVREL_SOURCE_DIR) + "/game"))
    if (E.path().extension() == ".cpp" || E.path().extension() == ".h")
      CollectSourceTexts(tavrel::testing::ReadFile(E.path().string()), Texts);
  std::set<uint32_t> Characters;
  for (const std::string& T : Texts)
    for (size_t I = 0; I < T.size();) {
      int32_t Length = 0;
      const uint32_t C = tavrel::Utf8CharacterToUnicode(T.data() + I, T.size() - I, Length);
      ASSERT_GT(Length, 0) << T;
      I += static_cast<size_t>(Length);
      if (C >= 32) Characters.insert(C);
    }
  ASSERT_TRUE(Characters.count(0x17E));  // ž: the Czech texts are there

  test::TViewsDataFolder Fonts;
  CopyGameData(Fonts, {"TavrelSettings.xml"});
  tavrel::RegisterUIControls();
  tavrel::test::TTestContainer Container(1600, 900, false);
  Container.LoadSettings("tavrel-data:/TavrelSettings.xml");
  tavrel::TComponent Owner(nullptr);
  tavrel::TTavrelUserInterface Parent(&Owner);
  THud Hud(&Owner, &Parent);
  std::vector<tavrel::TTavrelFont*> Faces;
  CollectTextureFonts(Container.DefaultFont(), Faces);
  const size_t DefaultFaces = Faces.size();
  ASSERT_GE(DefaultFaces, 2u);
  CollectTextureFonts(Hud.HudFont, Faces);
  ASSERT_GE(Faces.size(), DefaultFaces + 2);
  for (tavrel::TTavrelFont* F : Faces) {
    ASSERT_NE(F->FontData(), nullptr) << F->Url();
    for (const uint32_t C : Characters)
      EXPECT_NE(F->FontData()->Glyph(C, false), nullptr)
          << tavrel::UnicodeToUtf8(C) << " (U+" << std::hex << C << std::dec << ") in " << F->Url() << " at "
          << F->OptimalSize();
  }
}

TEST_F(GameData, TheDesignGradingAndTerrainFoldersLoad) {
  test::RegisterViewsServices();
  tavrel::RegisterUIControls();
  tavrel::TComponent DesignOwner(nullptr);
  ASSERT_NE(tavrel::LoadUserInterfaceDesign("tavrel-data:/gameviewmain.tavrel-user-interface", &DesignOwner), nullptr);
  for (int32_t I = 0; I < TViewMain::dcCount; ++I) {
    const char* Name = TViewMain::DesignComponentNames[I];
    tavrel::TComponent* C = DesignOwner.FindComponent(Name);
    ASSERT_NE(C, nullptr) << Name;
    const bool Label = std::string_view(Name).starts_with("Label");
    EXPECT_TRUE(Label ? dynamic_cast<tavrel::TTavrelLabel*>(C) != nullptr : dynamic_cast<tavrel::TTavrelButton*>(C) != nullptr)
        << Name;
  }
  {
    tavrel::RegisterViewport();
    tavrel::TTavrelViewport Viewport(nullptr);
    test::TParametersScope Options({});
    TWarningCollector Warnings;
    test::TLookStateScope Look;
    EXPECT_TRUE(SetupLook(&Viewport, nullptr, nullptr, true, tdNoon));
    EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items.front().Message;
    ASSERT_NE(Viewport.ScreenEffectsRoot(), nullptr);
    EXPECT_EQ(Viewport.ScreenEffectsRoot()->FdChildren->Count(), 1);
  }
  // Every tile of every era's folder loads without a warning of a missing or broken file.
  tavrel::TComponent Owner(nullptr);
  TWarningCollector Warnings;
  for (int32_t Era = 0; Era < EraCount; ++Era) {
    TTerrainModels Tiles(&Owner, Era);
    EXPECT_TRUE(Tiles.Available) << Era;
    for (int32_t Piece = 0; Piece < 8; ++Piece)
      EXPECT_NE(Tiles.ModelFor(static_cast<TTerrainPiece>(Piece), 0), nullptr) << Era << " " << Piece;
  }
  EXPECT_TRUE(Warnings.Items.empty()) << Warnings.Items.front().Message;
}

// Truncated copies of the files: their readers' messages name the file, and nothing breaks.
TEST_F(GameData, TruncatedCopiesGiveTheReadersMessages) {
  test::TViewsDataFolder Copy;
  const auto Half = [](const std::string& Path) {
    const std::string Text = tavrel::testing::ReadFile(ShippedData + "/" + Path);
    return Text.substr(0, Text.size() / 2);
  };
  Copy.Write("objects.json", Half("objects.json"));
  Copy.Write("maps/map02.txt", Half("maps/map02.txt"));
  Copy.Write("models/units/heads.json", Half("models/units/heads.json"));
  Copy.Write("models/units/soldier_moderna_army_m.glb", "x");
  Copy.Write("models/units/soldier_moderna_army_m2.glb", "x");
  TWarningCollector Warnings;
  TLogCollector Log;
  TGridMap Map;
  Map.LoadFromFile("tavrel-data:/maps/map02.txt");
  EXPECT_EQ(Log.CountContaining("Načtena mapa"), 1);
  EXPECT_EQ(Log.CountContaining("map02.txt"), 1);
  const TObjectLayer Objects(&Map);
  EXPECT_TRUE(Objects.FurnitureDefs.empty());
  EXPECT_EQ(Warnings.CountContaining("objects.json nejde načíst: "), 1);
  // A torn heads.json: one warning, and the first head.
  EXPECT_EQ(UnitModelUrl("soldier", 2, "m", "army", "clovek_m_2"), "tavrel-data:/models/units/soldier_moderna_army_m.glb");
  EXPECT_EQ(Warnings.CountContaining("heads.json: "), 1);
}

// ---------------------------------------------------------------------------------------------
// How the shipped models look: a row of units (soldiers of three eras with their weapons, a
// civilian and three animals) before a row of furniture, under a sun from the front left.
class GameDataPicture : public tavrel::testing::HeadlessGLTest {
 protected:
  GameDataPicture() {
    Width = 640;
    Height = 320;
  }
  void SetUp() override {
    HeadlessGLTest::SetUp();
    if (!Context) return;
    test::RegisterViewsServices();
    tavrel::RegisterEmbeddedTextFont();
    RegisterGameUnits();
    FinalizeGameUnits();
  }
  void TearDown() override {
    FinalizeGameUnits();
    HeadlessGLTest::TearDown();
  }
  test::TDataFolderScope Data{ShippedData};
};

TEST_F(GameDataPicture, UnitsWeaponsAndFurniture) {
  // The blob shadows follow the time of day's figures: a noon sun from the front left.
  test::TLookStateScope Look;
  SunShadowDir = {0.6f, -0.8f};
  ShadowLength = 1.2f;
  ShadowOpacity = 0.5f;
  tavrel::testing::TRenderTestWorld W(Width, Height);
  W.ClearColor = {0.55f, 0.65f, 0.8f, 1};
  W.SetView({0, 4.6f, 5.6f}, tavrel::TVector3{0, -4.0f, -6.6f}.Normalize(), {0, 1, 0});
  tavrel::TTavrelScene* Light = W.AddScene(
      "#X3D V4.0 utf8\nPROFILE Interchange\n"
      "DirectionalLight { direction 0.5 -1 -0.8 intensity 1.2 global TRUE }\n"
      "Transform { translation 0 -0.01 0 children Shape { appearance Appearance { material Material { "
      "diffuseColor 0.45 0.47 0.42 } } geometry Box { size 14 0.02 8 } } }\n");
  Light->SetCastGlobalLights(true);
  const TDorvekDB& Db = ShippedRules();
  tavrel::TComponent Owner(nullptr);
  auto* Parent = std::make_unique<tavrel::TTavrelTransform>(&Owner).release();
  W.World->Add(Parent);
  struct TUnitCase {
    const char* Model;
    const char* Weapon;  // an item id of the rules, or none
  };
  const TUnitCase Units[] = {{"soldier_moderna_army_m", "ak47"}, {"soldier_moderna_army_m2", "pistole"},
                             {"soldier_stredovek_valecnik_m", "mec"}, {"soldier_scifi_marinak_f", "laserova_puska"},
                             {"civilian", nullptr}, {"wolf", nullptr}, {"horse", nullptr}, {"cow", nullptr}};
  std::vector<std::unique_ptr<TTacticalUnit>> Figures;
  for (size_t I = 0; I < std::size(Units); ++I) {
    auto U = std::make_unique<TTacticalUnit>(&Owner, Parent, "U" + std::to_string(I), 1, tavrel::TVector4{0.25f, 0.45f, 0.95f, 1});
    U->Character = std::make_unique<TCharacter>();
    U->Character->MaxHp = U->Character->Hp = 20;
    if (Units[I].Weapon) {
      const TItemDef* Def = Db.FindItem(Units[I].Weapon);
      ASSERT_NE(Def, nullptr) << Units[I].Weapon;
      U->Character->AddItem(Def, 1)->Slot = Def->Kind == ikFirearm ? SlotRanged : SlotMainHand;
    }
    U->BuildModel(std::string("tavrel-data:/models/units/") + Units[I].Model + ".glb");
    ASSERT_TRUE(U->HasModel) << Units[I].Model;
    U->LabelHidden = true;
    U->PlaceAt(static_cast<int32_t>(I) - 4, 1, 0);
    U->SetFacing(0);
    U->RefreshVisuals();
    U->ModelScene->ForceInitialAnimationPose();
    Figures.push_back(std::move(U));
  }
  // The furniture, each scaled to about its definition's size, one cell apart behind the units.
  const char* Furniture[] = {"bedna", "truhla", "plechova_skrin", "kupka_sena", "pytle_s_piskem", "knihovna",
                             "postel", "kovovy_regal", "stul", "sud", "zidka", "zasobovaci_kontejner"};
  for (size_t I = 0; I < std::size(Furniture); ++I) {
    auto* Place = new tavrel::TTavrelTransform(&Owner);
    Place->SetTranslation({(static_cast<float>(I) - 5.5f) * 0.75f, 0, -1.4f});
    Place->SetScale({0.6f, 0.9f, 0.6f});
    auto* Scene = new tavrel::TTavrelScene(&Owner);
    Scene->Load(std::string("tavrel-data:/models/furniture/") + Furniture[I] + ".glb");
    Place->Add(Scene);
    Parent->Add(Place);
  }
  W.Render();
  W.Render();
  const std::unique_ptr<tavrel::TRGBImage> Image = W.Read();
  test::ExpectMatchesViewsReference(*Image, "data_models");
  W.World->Remove(Parent);
}

// How far a drawn sign's middle line rises and falls across it: the coverage-weighted mean row of
// each column that holds ink, its highest less its lowest (a flat dash: 0).
float InkWave(const tavrel::TRGBImage& Image) {
  float Low = 1e9f, High = -1e9f;
  for (uint32_t X = 0; X < Image.Width(); ++X) {
    float Sum = 0, Rows = 0;
    for (uint32_t Y = 0; Y < Image.Height(); ++Y) {
      const float V = Image.PixelPtr(X, Y)->X / 255.0f;
      Sum += V;
      Rows += V * static_cast<float>(Y);
    }
    if (Sum < 0.5f) continue;
    Low = std::min(Low, Rows / Sum);
    High = std::max(High, Rows / Sum);
  }
  return High < Low ? 0 : High - Low;
}

class GameDataScreen : public tavrel::testing::HeadlessGLTest {
 protected:
  GameDataScreen() {
    Width = 1600;
    Height = 900;
  }
};

// The target hint's "~" (13 units, the settings file's font) reads as a wave, not as a dash,
// whatever the window's size scales it to; a dash of the same font measures flat.
TEST_F(GameDataScreen, TheTildeOfTheHintsReadsAsATilde) {
  test::TViewsDataFolder Fonts;
  CopyGameData(Fonts, {"TavrelSettings.xml"});
  tavrel::RegisterUIControls();
  for (const int32_t W : {960, 1200, 1600})
    for (const char* Sign : {"~", "-"}) {
      const int32_t H = W * 9 / 16;
      tavrel::test::TTestContainer Container(W, H);
      Container.LoadSettings("tavrel-data:/TavrelSettings.xml");
      tavrel::TTavrelRectangleControl Back(nullptr);
      Back.SetFullSize(true);
      Back.SetColor({0, 0, 0, 1});
      tavrel::TTavrelLabel Label(nullptr);
      Label.SetCaption(Sign);
      Label.SetFontSize(13);
      Label.SetColor({1, 1, 1, 1});
      Label.AnchorHorizontal(tavrel::hpMiddle, 0);
      Label.AnchorVertical(tavrel::vpMiddle, 0);
      Back.InsertFront(&Label);
      Container.Controls().InsertFront(&Back);
      const std::unique_ptr<tavrel::TRGBImage> Image = Container.SaveScreen(Container.Rect());
      Back.RemoveChild(&Label);
      Container.Controls().Remove(&Back);
      if (Sign[0] == '~')
        EXPECT_GE(InkWave(*Image), 0.5f) << W << " x " << H;
      else
        EXPECT_LT(InkWave(*Image), 0.5f) << W << " x " << H;
    }
}

}  // namespace
}  // namespace quillan
