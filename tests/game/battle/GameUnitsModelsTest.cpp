// The units' models: which file a unit shows, heads and grips, the figure's clips and weapon, and
// damaged files. The skinned figures and weapons come from tools/make-game-models (built into the
// build tree, QUILLAN_GAME_MODELS); each test copies what it needs into a data folder of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "render/RenderTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameUnits.h"
#include "loaders/X3DLoad.h"
#include "math/TavrelBoxes.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelRenderModule.h"
#include "render/TavrelScene.h"
#include "scene/TavrelSceneModule.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace quillan {
namespace {

using tavrel::testing::ReadFile;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

std::string GameModel(const std::string& Name) { return std::string(QUILLAN_GAME_MODELS) + "/" + Name; }

// A data folder of its own ("tavrel-data:/"), the engine's model loading and a world parent.
class UnitModels : public ::testing::Test {
 protected:
  void SetUp() override {
    tavrel::RegisterX3DNodes();
    tavrel::RegisterEmbeddedTextFont();
    tavrel::RegisterScene();
    tavrel::RegisterRender();
    tavrel::RegisterModelLoaders();
    // Read before RegisterGameUnits so that TearDown can put back the value from before the units
    // were registered; ModelReplacesTheFigure expects 120 once SetUp is done.
    SavedFrameStep = tavrel::SkinnedBoundingBoxFrameStep;
    RegisterGameUnits();
    SavedData = tavrel::ApplicationDataOverride;
    UseFolder(Data.Path());
  }
  // FinalizeGameUnits drops what the lookups remember of the data folder, such as heads.json and
  // grips.json, so one test's files do not answer for the next. The units a test makes are locals
  // and are gone by now, while Owner and Parent live on until the fixture is destroyed.
  void TearDown() override {
    FinalizeGameUnits();
    tavrel::ApplicationDataOverride = SavedData;
    tavrel::SkinnedBoundingBoxFrameStep = SavedFrameStep;
  }
  // The closing slash makes the URL name a folder, so that paths after "tavrel-data:/" are looked
  // up inside it and not beside it.
  static void UseFolder(const std::string& Folder) { tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(Folder + "/"); }
  // Writes a file below the data folder, making its folders.
  void Put(const std::string& Path, const std::string& Contents = std::string()) { PutIn(Data.Path(), Path, Contents); }
  // Makes the folders from the outermost inward, because create_directory adds one level at a
  // time: "models/units/a.glb" has slashes at 6 and 12, which gives "models" and then
  // "models/units". The step past each slash keeps find from returning the same one again. The
  // error code form lets a folder that is already there pass without an exception. It takes the
  // folder as a parameter because ModelUrlRules uses a new one for each case.
  static void PutIn(const std::string& Folder, const std::string& Path, const std::string& Contents) {
    for (size_t I = 0; (I = Path.find('/', I)) != std::string::npos; ++I) {
      std::error_code Error;
      std::filesystem::create_directory(Folder + "/" + Path.substr(0, I), Error);
    }
    WriteFile(Folder + "/" + Path, Contents);
  }
  // A model of the tool, under its own name or another.
  std::string PutModel(const std::string& Fixture, const std::string& Path) {
    Put(Path, ReadFile(GameModel(Fixture)));
    return "tavrel-data:/" + Path;
  }
  std::unique_ptr<TTacticalUnit> NewUnit(const std::string& Name) {
    return std::make_unique<TTacticalUnit>(&Owner, Parent, Name, 1, tavrel::TTavrelColor{0.2f, 0.4f, 0.9f, 1});
  }
  // A unit of the full figure (or another), with a character holding Weapon in Slot.
  std::unique_ptr<TTacticalUnit> FigureUnit(const std::string& Name, const TItemDef* Weapon = nullptr,
                                            int32_t Slot = SlotRanged, const std::string& Fixture = "units/figure.glb") {
    // The character and its weapon have to be in place before BuildModel, which hangs the weapon
    // on the model and picks the idle clip by the weapon's grip. The tests look at both right
    // after this call, without a RefreshVisuals.
    auto U = NewUnit(Name);
    U->Character = std::make_unique<TCharacter>();
    U->Character->MaxHp = U->Character->Hp = 20;
    if (Weapon) U->Character->AddItem(Weapon, 1)->Slot = Slot;
    // The fixture keeps its file name but moves to the folder of the units' models:
    // "units/figure_plain.glb" is copied to "models/units/figure_plain.glb".
    U->BuildModel(PutModel(Fixture, "models/units/" + Fixture.substr(Fixture.rfind('/') + 1)));
    return U;
  }

  TTempDir Data;
  std::string SavedData;
  int32_t SavedFrameStep = 0;
  // Has to be declared before Parent, whose initializer uses its address: members are built in the
  // order of their declaration.
  tavrel::TComponent Owner{nullptr};
  tavrel::TTavrelTransform* Parent = std::make_unique<tavrel::TTavrelTransform>(&Owner).release();  // Owner frees it
};

// The id and the category both matter to the lookup of a model: the file named after the id comes
// first, then the one shared by the category, so a "sa58" of "pusky" is shown as ak47.glb. The
// category also decides how a firearm is gripped.
TItemDef WeaponDef(const std::string& Id, TItemKind Kind, const std::string& Category) {
  TItemDef D;
  D.Id = Id;
  D.Kind = Kind;
  D.Category = Category;
  return D;
}

void ExpectModelVector(const tavrel::TVector3& Actual, const tavrel::TVector3& Expected, const std::string& What) {
  EXPECT_NEAR(Actual.X, Expected.X, 1e-5) << What;
  EXPECT_NEAR(Actual.Y, Expected.Y, 1e-5) << What;
  EXPECT_NEAR(Actual.Z, Expected.Z, 1e-5) << What;
}

// ---------------------------------------------------------------------------------------------
// Which file

TEST_F(UnitModels, ModelUrlRules) {
  struct TCase {
    const char* Why;
    const char* Kind;
    // The cases show 0 as fantasy, 1 as stredovek and 2 as moderna in the file names; 3 borrows
    // the moderna files here.
    int32_t Era;
    const char* Gender;
    const char* Uniform;
    const char* Portrait;
    // The files that exist in this case, without folder and extension. Two names in one case test
    // which goes first, a single one tests how far the search falls back.
    std::vector<std::string> Files;
    // The name may belong to no file at all: with an empty folder the last fallback still answers
    // "horse.glb", and it is left to BuildModel to find nothing there.
    const char* Result;
  };
  const TCase Cases[] = {
      {"modern uniform, no portrait: not the head variant", "soldier", 2, "f", "army", "",
       {"soldier_moderna_army_f", "soldier_moderna_army_f2"}, "soldier_moderna_army_f.glb"},
      {"the goblin race before the uniform", "soldier", 0, "m", "army", "skret_m_01",
       {"soldier_fantasy_goblin_m", "soldier_fantasy_army_m"}, "soldier_fantasy_goblin_m.glb"},
      {"humans wear the uniform, of the other gender when needed", "soldier", 0, "f", "army", "clovek_f_02",
       {"soldier_fantasy_army_m"}, "soldier_fantasy_army_m.glb"},
      {"the era's uniform", "soldier_sniper", 1, "m", "army", "", {"soldier_stredovek_valecnik_m"},
       "soldier_stredovek_valecnik_m.glb"},
      {"fantasy borrows the medieval uniform", "soldier", 0, "m", "army", "", {"soldier_stredovek_army_m"},
       "soldier_stredovek_army_m.glb"},
      {"fantasy borrows the medieval warrior last", "soldier", 0, "m", "pmc", "", {"soldier_stredovek_valecnik_m"},
       "soldier_stredovek_valecnik_m.glb"},
      {"science fiction: the modern army", "soldier_sniper", 3, "m", "ranger", "", {"soldier_moderna_army_m"},
       "soldier_moderna_army_m.glb"},
      {"science fiction civilians use the modern name", "civilian", 3, "m", "", "", {"civilian_moderna_m"},
       "civilian_moderna_m.glb"},
      {"a guard in a soldier's uniform", "guard", 2, "m", "pmc", "", {"soldier_moderna_pmc_m", "guard_moderna_m"},
       "soldier_moderna_pmc_m.glb"},
      {"a woman's plain model", "guard", 1, "f", "pmc", "", {"guard_stredovek_f", "guard_stredovek_f2"},
       "guard_stredovek_f.glb"},
      {"the era model without gender", "deer", 0, "m", "", "", {"deer_fantasy"}, "deer_fantasy.glb"},
      {"the modern model of another era", "wolf", 1, "x", "", "", {"wolf_moderna_m"}, "wolf_moderna_m.glb"},
      {"nothing: the kind's name", "horse", 0, "m", "", "", {}, "horse.glb"},
      {"an era outside 0..3 counts as fantasy", "deer", 9, "m", "", "", {"deer_fantasy_m"}, "deer_fantasy_m.glb"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Why);
    // A new folder for each case, since a file left from an earlier one could match sooner than
    // the fallback under test. The files can be empty because the search goes by their names and
    // does not load them.
    TTempDir Folder;
    UseFolder(Folder.Path());
    for (const std::string& F : C.Files) PutIn(Folder.Path(), "models/units/" + F + ".glb", "");
    EXPECT_EQ(UnitModelUrl(C.Kind, C.Era, C.Gender, C.Uniform, C.Portrait),
              std::string("tavrel-data:/models/units/") + C.Result);
    // What the search remembered belongs to this case's folder and must not answer for the next
    // one.
    FinalizeGameUnits();
  }
}

TEST_F(UnitModels, UniformsAndRaceWords) {
  struct TUniform {
    const char *Kind, *Archetype, *Uniform;
  };
  // The wolf and the civilian get no uniform whatever their archetype. The same medik wears pmc as
  // a guard and ranger as a soldier, an empty archetype counts as army, and kouzelnik comes back
  // as it went in, as the name of the uniform.
  for (const TUniform C : {TUniform{"wolf", "vojak", ""}, {"civilian", "agent", ""}, {"guard", "medik", "pmc"},
                           {"soldier", "medik", "ranger"}, {"soldier", "agent", "pmc"}, {"soldier", "", "army"},
                           {"soldier_sniper", "odstrelovac", "army"}, {"soldier", "utocnik", "army"},
                           {"soldier", "vojak", "army"}, {"soldier", "kouzelnik", "kouzelnik"}})
    EXPECT_EQ(UniformForKind(C.Kind, C.Archetype), C.Uniform) << C.Kind << " " << C.Archetype;
  struct TRace {
    const char *Portrait, *Word;
  };
  // The word before the first underscore decides, and three different ones mean goblin. Humans, an
  // empty first word and an empty portrait give no race word, which leaves the choice of the model
  // to the uniform.
  for (const TRace C : {TRace{"skret_m_01", "goblin"}, {"skritek_f", "goblin"}, {"sotek_x", "goblin"},
                        {"elf_f_03", "elf"}, {"_m_01", ""}, {"clovek", ""}, {"", ""}})
    EXPECT_EQ(RaceWordOf(C.Portrait), C.Word) << C.Portrait;
}

TEST_F(UnitModels, HeadVariantsByTags) {
  const std::string Base = "tavrel-data:/models/units/soldier_moderna_army_m";
  for (const char* F : {"", "2", "3"}) Put(std::string("models/units/soldier_moderna_army_m") + F + ".glb");
  // Without heads.json every portrait wears the first head.
  EXPECT_EQ(HeadVariantUrl(Base, "p_dark"), Base + ".glb");
  // That heads.json was missing is remembered too, so without this call the file written next
  // would not be read.
  FinalizeGameUnits();

  // The data is uneven on purpose: a double space between tags, a head and a portrait whose values
  // are numbers, and p_beard with its tags in another order than its head. None of this may stop
  // the lookup or change the count of matching tags.
  Put("models/units/heads.json", R"({
    "heads": {"soldier_moderna_army_m": "blond short", "soldier_moderna_army_m2": "dark  beard",
              "soldier_moderna_army_m3": "dark short", "other": 5},
    "portraits": {"p_dark": "dark short", "p_beard": "beard dark", "p_dark2": "dark", "p_num": 7}})");
  struct TCase {
    const char* Portrait;
    const char* Suffix;
  };
  // The sums behind the picks: p_dark2 gives 7 + 50 = 57, and 57 mod 2 = 1; p_red_x gives 7 + 120
  // = 127, and 127 mod 3 = 1; p_num gives 5 + 109 = 114, and 114 mod 3 = 0. Candidates count from
  // 0, in the order of their numbers.
  const TCase Cases[] = {
      {"p_dark", "3"},   // two tags of the third head
      {"p_beard", "2"},  // both tags of the second
      // Ties and no match pick by (length + last character code) mod the candidates:
      {"p_dark2", "3"},  // heads 2 and 3 match once: (7 + '2') mod 2 = 1, the second candidate
      {"p_red_x", "2"},  // no tags: (7 + 'x') mod 3 = 1
      {"p_num", ""},     // a tag value that is no text: (5 + 'm') mod 3 = 0
      {"", ""},          // no portrait: the default
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(HeadVariantUrl(Base, C.Portrait), Base + C.Suffix + ".glb") << C.Portrait;
  // A model without numbered variants needs no heads.json.
  EXPECT_EQ(HeadVariantUrl("tavrel-data:/models/units/deer", "p_dark"), "tavrel-data:/models/units/deer.glb");
  FinalizeGameUnits();

  // A file without "portraits" matches nothing.
  Put("models/units/heads.json", R"({"heads": {"soldier_moderna_army_m3": "dark"}})");
  // The pick by length and last character is not used here: (6 + 'k') mod 3 = 113 mod 3 = 2 would
  // give the third head. Without portraits the first head stays, as with no file at all.
  EXPECT_EQ(HeadVariantUrl(Base, "p_dark"), Base + ".glb");
  FinalizeGameUnits();

  // A file that is no JSON warns once a run and matches nothing.
  Put("models/units/heads.json", "{\"heads\": ");
  // Has to exist before the first lookup, which is the one that reads the file and warns. The
  // second lookup comes in through UnitModelUrl and must find the failure remembered, hence one
  // warning for two calls.
  x3dtest::TWarnings W;
  EXPECT_EQ(HeadVariantUrl(Base, "p_dark"), Base + ".glb");
  EXPECT_EQ(UnitModelUrl("soldier", 2, "m", "army", "p_beard"), Base + ".glb");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].first, "Units");
  // rfind from position 0 can match at the very start and nowhere else, so this checks the
  // beginning of the message and leaves the parser's own words open. The other warnings below are
  // checked the same way.
  EXPECT_EQ(W.Items[0].second.rfind("heads.json: ", 0), 0u) << W.Items[0].second;
}

TEST_F(UnitModels, ItemModelsGripKindsAndOffsets) {
  const TItemDef M4 = WeaponDef("m4", ikFirearm, "pusky"), Pistol = WeaponDef("p88", ikFirearm, "pistole"),
                 Knife = WeaponDef("kudla", ikMelee, "dyky"), Bow = WeaponDef("luk", ikRanged, "luky");
  Put("models/items/m4.glb");
  Put("models/items/ak47.glb");
  EXPECT_EQ(ItemModelUrl(&M4), "tavrel-data:/models/items/m4.glb");
  const TItemDef Ak = WeaponDef("ak", ikFirearm, "pusky");
  // There is no ak.glb, so the rifle takes the model shared by its category. The pistol below has
  // neither a file of its own nor its category's and gets an empty URL.
  EXPECT_EQ(ItemModelUrl(&Ak), "tavrel-data:/models/items/ak47.glb");
  EXPECT_EQ(ItemModelUrl(&Pistol), "");  // no glock.glb
  EXPECT_EQ(ItemModelUrl(&Bow), "");
  EXPECT_EQ(ItemModelUrl(nullptr), "");

  struct TGrip {
    const TItemDef* Def;
    // 0 is no grip, 1 a long gun, 2 a pistol and 3 a melee weapon; the clips for 1 to 3 end in
    // "@rifle", "@pistol" and "@melee". A bow counts as 0 although it is held in the hands.
    int32_t Kind;
  };
  const TItemDef Shotgun = WeaponDef("b", ikFirearm, "brokovnice"), Potion = WeaponDef("lek", ikPotion, "");
  for (const TGrip C : {TGrip{nullptr, 0}, {&Knife, 3}, {&Pistol, 2}, {&Shotgun, 1}, {&Bow, 0}, {&Potion, 0}})
    EXPECT_EQ(WeaponGripKind(C.Def), C.Kind) << (C.Def ? C.Def->Id : "nil");

  // grips.json: names without regard to case, members that are no objects skipped.
  float Forward = -1, Up = -1;
  EXPECT_FALSE(GripOffsets("ak47", Forward, Up));  // no file
  // The missing file is remembered like a read one, so it has to be forgotten before grips.json is
  // written.
  FinalizeGameUnits();
  Put("models/items/grips.json", R"({"AK47": {"forward": 0.25, "up": 0.04}, "glock": 3, "Nuz": {}})");
  ASSERT_TRUE(GripOffsets("ak47", Forward, Up));
  EXPECT_FLOAT_EQ(Forward, 0.25f);
  EXPECT_FLOAT_EQ(Up, 0.04f);
  ASSERT_TRUE(GripOffsets("NUZ", Forward, Up));
  // "Nuz" is an empty object, which counts as found with both offsets 0. The variables still held
  // 0.25 and 0.04 from the lookup before, so the zeros show that they are written.
  EXPECT_EQ(Forward, 0);
  EXPECT_EQ(Up, 0);
  EXPECT_FALSE(GripOffsets("glock", Forward, Up));
  FinalizeGameUnits();

  x3dtest::TWarnings W;
  Put("models/items/grips.json", R"([{"ak47": {"forward": 1}}])");
  EXPECT_FALSE(GripOffsets("ak47", Forward, Up));
  EXPECT_EQ(W.Count(), 0u);  // another top level is silent
  FinalizeGameUnits();
  Put("models/items/grips.json", "{\"ak47\": {\"forward\": ");
  EXPECT_FALSE(GripOffsets("ak47", Forward, Up));
  EXPECT_FALSE(GripOffsets("glock", Forward, Up));
  ASSERT_EQ(W.Count(), 1u);  // read once
  EXPECT_EQ(W.Items[0].first, "Units");
  EXPECT_EQ(W.Items[0].second.rfind("grips.json nejde načíst: ", 0), 0u) << W.Items[0].second;
}

// ---------------------------------------------------------------------------------------------
// The figure's model

TEST_F(UnitModels, ModelReplacesTheFigure) {
  EXPECT_EQ(tavrel::SkinnedBoundingBoxFrameStep, 120);
  auto U = FigureUnit("Jan");
  ASSERT_TRUE(U->HasModel);
  ASSERT_NE(U->ModelScene, nullptr);
  EXPECT_EQ(U->ModelScene->UncheckedParent(), U->Body);
  EXPECT_FALSE(U->ModelScene->Pickable());
  EXPECT_FALSE(U->ModelScene->CastShadows());
  EXPECT_TRUE(U->ModelScene->ProcessEvents());
  EXPECT_TRUE(U->ModelScene->Cache());
  // The parts of the primitive figure are switched off, not deleted, so their pointers can still
  // be used after the model is in. The casts give the braced list one element type, which the loop
  // needs.
  for (tavrel::TTavrelTransform* T : {static_cast<tavrel::TTavrelTransform*>(U->BaseDisc),
                                      static_cast<tavrel::TTavrelTransform*>(U->BodyCylinder),
                                      static_cast<tavrel::TTavrelTransform*>(U->HeadSphere),
                                      static_cast<tavrel::TTavrelTransform*>(U->VisorBox)})
    EXPECT_FALSE(T->Exists());
  ExpectModelVector(U->LabelAnchor->Translation(), {0, 2.0f, 0}, "label over the model");
  // Stances keep the model's own size and play its clips.
  U->SetStance(1);
  ExpectModelVector(U->Body->Scale(), {1, 1, 1}, "kneeling model");
  EXPECT_EQ(U->ClipName, "kneel_idle");

  // A unit without an owner owns its figure, model and weapon through its root.
  {
    // No sa58.glb is written, so the weapon is shown by its category's model, ak47.glb, which has
    // to be in the data folder before BuildModel runs.
    const TItemDef Rifle = WeaponDef("sa58", ikFirearm, "pusky");
    PutModel("items/ak47.glb", "models/items/ak47.glb");
    TTacticalUnit Own(nullptr, Parent, "Own", 3, {1, 1, 0, 1});
    Own.Character = std::make_unique<TCharacter>();
    Own.Character->MaxHp = Own.Character->Hp = 5;
    Own.Character->AddItem(&Rifle, 1)->Slot = SlotRanged;
    // Uses the copy of the figure that FigureUnit made for Jan above.
    Own.BuildModel("tavrel-data:/models/units/figure.glb");
    ASSERT_NE(Own.WeaponScene, nullptr);
    EXPECT_EQ(Own.ModelScene->Owner(), Own.Root());
    EXPECT_EQ(Own.WeaponScene->Owner(), Own.Root());
    // The roots of Jan and Own. When the block ends, Own's destructor takes its root, and with it
    // the model and the weapon, out of Parent, and the count goes back to 1.
    EXPECT_EQ(Parent->Count(), 2);
  }
  EXPECT_EQ(Parent->Count(), 1);

  // Missing or empty URLs keep what is there.
  auto Plain = NewUnit("Petr");
  Plain->BuildModel("");
  Plain->BuildModel("tavrel-data:/models/units/none.glb");
  EXPECT_FALSE(Plain->HasModel);
  EXPECT_EQ(Plain->ModelScene, nullptr);
  EXPECT_TRUE(Plain->BodyCylinder->Exists());
}

TEST_F(UnitModels, BlobShadowFollowsTheSunAndTheFacing) {
  const tavrel::TVector2 SavedDir = SunShadowDir;
  const float SavedLength = ShadowLength, SavedOpacity = ShadowOpacity;
  // A direction of length 1 (0.36 + 0.64), so the distances expected below need no scaling.
  SunShadowDir = {0.6f, 0.8f};
  ShadowLength = 2;
  ShadowOpacity = 0.5f;
  auto U = FigureUnit("Jan");
  ASSERT_NE(U->BlobShadow, nullptr);
  EXPECT_EQ(U->BlobShadow->UncheckedParent(), U->Root());
  EXPECT_EQ(U->BlobShadow->Texture(), "tavrel-data:/images/ui/unit_shadow.png");
  EXPECT_EQ(U->BlobShadow->Material(), tavrel::pmUnlit);
  EXPECT_FALSE(U->BlobShadow->Pickable());
  EXPECT_FALSE(U->BlobShadow->CastShadows());
  // With ShadowLength 2 the plane is 2.2 + 0.7 = 2.9 long.
  const float L = 2 * 1.1f + 0.7f;
  for (const int32_t F : {0, 3, 6}) {
    U->SetFacing(F);
    // The angle about the vertical axis by which the root is turned for this facing, measured from
    // Z toward X.
    const float A = std::atan2(float(FacingOffsets[F][0]), float(FacingOffsets[F][1]));
    // 0.78 wide across the shadow, L long along it (the plane's first size spans its Z).
    EXPECT_FLOAT_EQ(U->BlobShadow->Size().X, L);
    EXPECT_FLOAT_EQ(U->BlobShadow->Size().Y, 0.78f);
    // The rotation is an axis and an angle, so W times Y is the signed turn whichever way the axis
    // points. The root has already turned by A, which is therefore taken off to keep the shadow
    // fixed to the sun and not to the facing.
    EXPECT_NEAR(U->BlobShadow->Rotation().W * U->BlobShadow->Rotation().Y, std::atan2(0.6f, 0.8f) - A, 1e-5);
    // Turned with the root, the offset points along the sun's shadow.
    const tavrel::TVector3 T = U->BlobShadow->Translation();
    // The centre lies 1.45 - 0.3 = 1.15 along the shadow, so that its near end reaches 0.3 behind
    // the unit's origin. Turned back into the parent's axes that is (0.69, 0.07, 0.92) for all
    // three facings.
    const float Along = 0.5f * L - 0.3f;
    ExpectModelVector({T.X * std::cos(A) + T.Z * std::sin(A), T.Y, T.Z * std::cos(A) - T.X * std::sin(A)},
                {Along * 0.6f, 0.07f, Along * 0.8f}, "facing " + std::to_string(F));
    EXPECT_FLOAT_EQ(U->BlobShadow->Color().W, 0.5f);
  }
  SunShadowDir = SavedDir;
  ShadowLength = SavedLength;
  ShadowOpacity = SavedOpacity;
}

TEST_F(UnitModels, BonesGetTheirOwnPrefixes) {
  auto A = FigureUnit("A");
  auto B = FigureUnit("B", nullptr, SlotRanged, "units/figure_plain.glb");
  // "u" + a number rising by one per model of the run + "_".
  ASSERT_NE(A->HandBone, nullptr);
  // The number cannot be fixed here because models built earlier in the same run have raised it.
  // It is read from the first unit (stoi stops at the underscore), and the second unit has to
  // carry the next one. Separate prefixes keep the bones of two figures made from one file apart.
  const std::string Name = A->HandBone->Name();
  ASSERT_TRUE(Name.starts_with("u") && Name.ends_with("_hand_r")) << Name;
  const int32_t N = std::stoi(Name.substr(1));
  EXPECT_EQ(Name, "u" + std::to_string(N) + "_hand_r");
  ASSERT_NE(A->GripBone, nullptr);
  EXPECT_EQ(A->GripBone->Name(), "u" + std::to_string(N) + "_weapon_grip");
  EXPECT_EQ(A->HandBone->UncheckedParent(), A->ModelScene);
  ASSERT_NE(B->HandBone, nullptr);
  EXPECT_EQ(B->HandBone->Name(), "u" + std::to_string(N + 1) + "_hand_r");
  EXPECT_EQ(B->GripBone, nullptr);  // that figure has no grip bone
  // The hand follows the animated arm.
  A->ModelScene->ForceInitialAnimationPose();
  A->ModelScene->SynchronizeExposedTransforms();
  EXPECT_NEAR(A->HandBone->Translation().Y, 0.92f, 0.05f);
}

// ---------------------------------------------------------------------------------------------
// Clips

TEST_F(UnitModels, IdleClipOfThePistol) {
  const TItemDef Pistol = WeaponDef("p88", ikFirearm, "pistole");
  PutModel("items/glock.glb", "models/items/glock.glb");
  struct TCase {
    const char* Figure;
    const char* Clip;
  };
  // The same pistol on three figures: its own clip where the figure has one, the rifle's where it
  // has that instead, and the plain idle where clips by grip are lacking.
  for (const TCase C : {TCase{"units/figure.glb", "idle@pistol"}, {"units/figure_plain.glb", "idle"},
                        {"units/figure_rifle.glb", "idle@rifle"}}) {
    auto U = FigureUnit("Jan", &Pistol, SlotRanged, C.Figure);
    EXPECT_EQ(U->GripKind, 2) << C.Figure;
    EXPECT_EQ(U->WeaponModelName, "glock");
    // AnimationName keeps what was asked for, and ClipName is the clip found for it in this model.
    // The tests below rely on the two being separate.
    EXPECT_EQ(U->AnimationName, "idle");
    EXPECT_EQ(U->ClipName, C.Clip) << C.Figure;
  }
}

TEST_F(UnitModels, ActionsFallBackAndReturnToTheBase) {
  auto U = FigureUnit("Jan");
  U->SetStance(1);
  EXPECT_EQ(U->ClipName, "kneel_idle");
  // No kneeling shot in the model: the standing one, at its own length.
  U->PlayAction("shoot", 0);
  EXPECT_EQ(U->AnimationName, "shoot");
  EXPECT_EQ(U->ClipName, "shoot");
  EXPECT_NEAR(U->ActionTimeLeft, 0.8f, 1e-6);
  EXPECT_EQ(U->ModelScene->TimePlayingSpeed(), 1.0f);
  U->Update(0.5f);
  EXPECT_EQ(U->ClipName, "shoot");
  // 0.8 - 0.5 leaves 0.3 s, so a step of 0.4 goes past the end. The time left stops at 0 and does
  // not go below it, and the figure returns to the clip of its stance.
  U->Update(0.4f);
  EXPECT_EQ(U->ActionTimeLeft, 0);
  EXPECT_EQ(U->ClipName, "kneel_idle");

  // Stretched to a duration; an action the model lacks plays nothing.
  U->PlayAction("reload", 2.4f);
  EXPECT_EQ(U->ActionTimeLeft, 2.4f);
  // The reload clip lasts 1.2 s, so it runs at half speed to fill 2.4 s.
  EXPECT_FLOAT_EQ(U->ModelScene->TimePlayingSpeed(), 1.2f / 2.4f);
  U->PlayAction("vault", 0.9f);
  // The refused vault leaves the reload as it was, name and time included.
  EXPECT_EQ(U->AnimationName, "reload");

  // Walking kneels nowhere in this model: the plain walk; death does not loop.
  U->ActionTimeLeft = 0;
  U->MoveAlongPath([] {
    TGridPointList L;
    L.Add({0, 1, 0});
    return L;
  }());
  // The stance from the start of the test still holds, so the kneeling walk is asked for and the
  // plain one is played.
  EXPECT_EQ(U->AnimationName, "kneel_walk");
  EXPECT_EQ(U->ClipName, "walk");
  U->SetDead();
  EXPECT_EQ(U->AnimationName, "kneel_die");
  EXPECT_EQ(U->ClipName, "die");
  EXPECT_EQ(U->ModelScene->TimePlayingSpeed(), 1.0f);
  U->PlayAction("hit", 0);  // the dead play no actions
  EXPECT_EQ(U->ClipName, "die");

  // The run toggle runs.
  auto R = FigureUnit("Runner");
  R->Character->Running = true;
  R->MoveAlongPath([] {
    TGridPointList L;
    L.Add({1, 0, 0});
    return L;
  }());
  EXPECT_EQ(R->ClipName, "run");
  // The stance prefix is dropped when the model lacks the full name, as prone_shoot shows. If the
  // plain name is missing as well, the name comes back unchanged and not empty.
  EXPECT_EQ(R->ResolveClip("prone_crawl"), "prone_crawl");  // not in the model at all
  EXPECT_EQ(R->ResolveClip("kneel_idle"), "kneel_idle");
  EXPECT_EQ(R->ResolveClip("prone_shoot"), "shoot");
}

TEST_F(UnitModels, VariantsStartTimesAndSpeedsByName) {
  for (const char* Name : {"Jan", "Petr", "Karel", "Alena", "Vlk 1"}) {
    SCOPED_TRACE(Name);
    auto U = FigureUnit(Name);
    const uint32_t H = U->NameHash;
    const char* Variants[] = {"idle", "idle_b", "idle_c"};
    // The name's hash decides, so a unit moves the same way in every run while units beside each
    // other differ. The variant uses the bits from 8 up and the speed those from 16 up. 0 to 100
    // steps of 0.002 keep the speed between 0.9 and 1.1.
    EXPECT_EQ(U->ClipName, Variants[(H >> 8) % 3]);
    EXPECT_FLOAT_EQ(U->ModelScene->TimePlayingSpeed(), 0.9f + float((H >> 16) % 101) * 0.002f);
    EXPECT_EQ(U->PickClipVariant("walk"), "walk");
    EXPECT_EQ(U->PickClipVariant("idle@pistol"), "idle@pistol");  // no variants of it

    // The walk loop starts at (hash mod 997) / 997 of its 0.8 s: the hips (and the hand with
    // them) bob 4 cm twice a cycle.
    U->MoveAlongPath([] {
      TGridPointList L;
      L.Add({0, 1, 0});
      return L;
    }());
    ASSERT_EQ(U->ClipName, "walk");
    // Update is not called after the move begins, so the pose taken here is the one at the clip's
    // starting time.
    U->ModelScene->ForceInitialAnimationPose();
    U->ModelScene->SynchronizeExposedTransforms();
    const float T = float(H % 997) / 997 * 0.8f;
    // One bob takes 0.4 s, up for 0.2 and down for 0.2. A start at T = 0.1 gives phase 0.5 and a
    // height of 0.92 + 0.02 = 0.94; T = 0.3 gives phase 1.5, which folds back to 0.5 and the same
    // height on the way down.
    const float Phase = std::fmod(T, 0.4f) / 0.2f;
    EXPECT_NEAR(U->HandBone->Translation().Y, 0.92f + 0.04f * (Phase <= 1 ? Phase : 2 - Phase), 1e-4);
  }
}

TEST_F(UnitModels, WeaponsInTheHandAndOnTheGrip) {
  const TItemDef Rifle = WeaponDef("sa58", ikFirearm, "pusky"), Knife = WeaponDef("kudla", ikMelee, "dyky"),
                 Pistol = WeaponDef("p88", ikFirearm, "pistole");
  PutModel("items/ak47.glb", "models/items/ak47.glb");
  PutModel("items/nuz.glb", "models/items/nuz.glb");
  PutModel("items/glock.glb", "models/items/glock.glb");
  // Written before the first armed unit is built, because grips.json is read once a run. The key
  // is in capitals while the weapon's model is called "glock".
  Put("models/items/grips.json", R"({"GLOCK": {"forward": 0.3, "up": 0.02}})");

  // The rifle's clips hang it on the grip bone, back by a tenth of its length.
  auto U = FigureUnit("Jan", &Rifle);
  ASSERT_NE(U->WeaponScene, nullptr);
  EXPECT_EQ(U->WeaponId, "sa58");
  EXPECT_EQ(U->GripKind, 1);
  EXPECT_EQ(U->ClipName.substr(U->ClipName.find('@')), "@rifle");
  EXPECT_TRUE(U->WeaponOnGrip);
  EXPECT_EQ(U->WeaponHolder->UncheckedParent(), U->GripBone);
  EXPECT_EQ(U->WeaponHolder->Rotation().W, 0);
  EXPECT_FALSE(U->WeaponScene->CastShadows());
  EXPECT_FALSE(U->WeaponScene->Pickable());
  const float Length = U->WeaponScene->LocalBoundingBox().SizeZ();
  EXPECT_NEAR(Length, 0.95f, 1e-5);
  // ak47 has no entry in grips.json, so the default place applies: 0.05 up and a tenth of 0.95,
  // that is 0.095, back.
  ExpectModelVector(U->WeaponScene->Translation(), {0, 0.05f, -0.1f * Length}, "rifle on the grip");

  // A figure without a grip bone holds it in the hand, turned and forward.
  auto P = FigureUnit("Petr", &Rifle, SlotRanged, "units/figure_plain.glb");
  EXPECT_FALSE(P->WeaponOnGrip);
  EXPECT_EQ(P->WeaponHolder->UncheckedParent(), P->HandBone);
  const tavrel::TVector4 R = P->WeaponHolder->Rotation();
  ExpectModelVector({R.X, R.Y, R.Z}, {0, 1, 0}, "hand axis");
  EXPECT_NEAR(R.W, -std::numbers::pi_v<float> / 2, 1e-6);
  // In the hand the same tenth goes forward instead, together with the quarter turn checked above.
  ExpectModelVector(P->WeaponScene->Translation(), {0, 0.05f, 0.1f * Length}, "rifle in the hand");

  // A knife stays in the hand for idling and goes to the grip only for its own clips.
  auto K = FigureUnit("Karel", &Knife, SlotMainHand);
  EXPECT_EQ(K->GripKind, 3);
  EXPECT_EQ(K->WeaponModelName, "nuz");
  EXPECT_FALSE(K->WeaponOnGrip);
  EXPECT_EQ(K->WeaponHolder->UncheckedParent(), K->HandBone);
  EXPECT_EQ(K->WeaponHolder->Rotation().X, 1.0f);
  // The figure has a melee clip made for the melee grip, so the knife moves to the grip bone while
  // it plays. The holder's turn has to be cleared on the way, or the one meant for the hand would
  // be added to the grip bone's own.
  K->PlayAction("melee", 0);
  EXPECT_EQ(K->ClipName, "melee@melee");
  EXPECT_TRUE(K->WeaponOnGrip);
  EXPECT_EQ(K->WeaponHolder->UncheckedParent(), K->GripBone);
  EXPECT_EQ(K->WeaponHolder->Rotation().W, 0);
  // One second outlasts the blow; the return to the idle clip also puts the knife back in the
  // hand.
  K->Update(1.0f);
  EXPECT_FALSE(K->WeaponOnGrip);
  EXPECT_EQ(K->WeaponHolder->UncheckedParent(), K->HandBone);

  // grips.json places a weapon on the grip exactly.
  auto G = FigureUnit("Alena", &Pistol);
  EXPECT_EQ(G->ClipName, "idle@pistol");
  EXPECT_TRUE(G->WeaponOnGrip);
  // The entry says where the grip is on the weapon, and the weapon is shifted back by 0.3 to bring
  // that point onto the bone. The up value is taken as it stands and replaces the default 0.05.
  ExpectModelVector(G->WeaponScene->Translation(), {0, 0.02f, -0.3f}, "pistol by grips.json");

  // The weapon follows the character: the same id keeps the model, a dead unit shows none.
  tavrel::TTavrelScene* Scene = G->WeaponScene;
  G->RefreshVisuals();
  // The same pointer shows that an unchanged weapon id does not load the model again.
  EXPECT_EQ(G->WeaponScene, Scene);
  EXPECT_TRUE(Scene->Exists());
  G->Character->Inventory.clear();
  G->Character->AddItem(&Knife, 1)->Slot = SlotMainHand;
  G->RefreshVisuals();
  EXPECT_EQ(G->WeaponId, "kudla");
  EXPECT_EQ(G->GripKind, 3);
  EXPECT_FALSE(G->WeaponOnGrip);  // the clips changed with the grip: idle in the hand
  EXPECT_EQ(G->ClipName.find('@'), std::string::npos);
  G->SetDead();
  G->RefreshVisuals();
  EXPECT_EQ(G->WeaponId, "");
  // The scene object stays and is switched off, so the pointer can still be used.
  EXPECT_FALSE(G->WeaponScene->Exists());

  // A new model takes the weapon onto its own hand.
  auto N = FigureUnit("Jana", &Rifle);
  tavrel::TTavrelTransform* OldHand = N->HandBone;
  // The first figure held the rifle on its grip bone and this one has none, so the weapon has to
  // change over to the hand while the model is being replaced.
  N->BuildModel(PutModel("units/figure_plain.glb", "models/units/other.glb"));
  ASSERT_NE(N->HandBone, nullptr);
  EXPECT_EQ(N->WeaponHolder->UncheckedParent(), N->HandBone);
  EXPECT_TRUE(N->WeaponScene->Exists());
  EXPECT_EQ(N->HandBone, OldHand);  // the same child, renamed to the model's prefix
  EXPECT_EQ(N->HandBone->Name().substr(N->HandBone->Name().find('_')), "_hand_r");
}

// ---------------------------------------------------------------------------------------------
// Damaged files

TEST_F(UnitModels, DamagedModelsWarnAndKeepTheFigure) {
  const std::string Good = ReadFile(GameModel("units/figure.glb"));
  std::string Flipped = Good;
  // In a binary glTF file the header takes 12 bytes and the first chunk's own header 8, so the
  // JSON text starts at byte 20. Changes from 24 on leave the magic and the lengths whole, and the
  // failure comes from the parser.
  for (size_t I = 24; I < 64; ++I) Flipped[I] = static_cast<char>(Flipped[I] ^ 0x5A);  // inside the JSON
  std::string BadMagic = Good;
  BadMagic[0] = 'X';
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  // The file is cut within its 12-byte header, cut halfway, broken in its JSON, given a wrong
  // first letter, or empty. In each case BuildModel has to return with the primitive figure still
  // showing.
  const TCase Cases[] = {{"cut10.glb", Good.substr(0, 10)},
                         {"cut_half.glb", Good.substr(0, Good.size() / 2)},
                         {"flipped.glb", Flipped},
                         {"magic.glb", BadMagic},
                         {"empty.glb", ""}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Put(std::string("models/units/") + C.Name, C.Bytes);
    auto U = NewUnit("Jan");
    x3dtest::TWarnings W;
    U->BuildModel(std::string("tavrel-data:/models/units/") + C.Name);
    EXPECT_FALSE(U->HasModel);
    EXPECT_TRUE(U->BodyCylinder->Exists());
    EXPECT_TRUE(U->BaseDisc->Exists());
    EXPECT_EQ(U->BlobShadow, nullptr);
    // The loader may warn on its own before the unit does, so the count is a lower bound and the
    // last message is the one compared.
    ASSERT_GE(W.Count(), 1u);
    EXPECT_EQ(W.Items.back().first, "Units");
    EXPECT_EQ(W.Items.back().second.rfind(std::string("Model tavrel-data:/models/units/") + C.Name + " nejde načíst: ", 0),
              0u)
        << W.Items.back().second;
  }
  // A damaged file after a good one keeps the good model.
  auto U = FigureUnit("Jan");
  // Made after the good figure, so that it counts the failed load alone.
  x3dtest::TWarnings W;
  U->BuildModel("tavrel-data:/models/units/cut_half.glb");
  EXPECT_TRUE(U->HasModel);
  // The name's hash may pick idle_b or idle_c, so just the common beginning is compared.
  EXPECT_EQ(U->ClipName.substr(0, 4), "idle");
  EXPECT_EQ(W.Count(), 1u);
}

TEST_F(UnitModels, DamagedWeaponsWarnAndHide) {
  const TItemDef Rifle = WeaponDef("ak47", ikFirearm, "pusky");
  const std::string Good = ReadFile(GameModel("items/ak47.glb"));
  std::string Flipped = Good;
  for (size_t I = 30; I < 50; ++I) Flipped[I] = static_cast<char>(Flipped[I] ^ 0xFF);
  for (const std::string& Bytes : {Good.substr(0, Good.size() / 3), Flipped}) {
    Put("models/items/ak47.glb", Bytes);
    // Made before the unit this time, because the weapon is loaded while the figure is being
    // built.
    x3dtest::TWarnings W;
    auto U = FigureUnit("Jan", &Rifle);
    EXPECT_TRUE(U->HasModel);
    // A failed weapon leaves an empty scene that is switched off, not a null pointer.
    ASSERT_NE(U->WeaponScene, nullptr);
    EXPECT_FALSE(U->WeaponScene->Exists());
    ASSERT_EQ(W.Count(), 1u);
    EXPECT_EQ(W.Items[0].first, "Units");
    EXPECT_EQ(W.Items[0].second.rfind("Zbraň tavrel-data:/models/items/ak47.glb nejde načíst: ", 0), 0u)
        << W.Items[0].second;
    // The clips still follow the weapon's grip.
    EXPECT_EQ(U->GripKind, 1);
  }
}

// ---------------------------------------------------------------------------------------------
// How it looks

// Two units on a grey ground under a sun from the front left: the primitive figure (selected,
// in cover toward the west, a quarter of its life lost) and the model with a rifle (hovered, its
// blob shadow stretched away from the sun).
class UnitPicture : public tavrel::testing::HeadlessGLTest {
 protected:
  static constexpr int32_t PictureWidth = 320, PictureHeight = 200;
  // The size has to be set before SetUp runs, because the base class makes its context there.
  UnitPicture() {
    Width = PictureWidth;
    Height = PictureHeight;
  }
  void SetUp() override {
    HeadlessGLTest::SetUp();
    if (!Context) return;
    tavrel::RegisterX3DNodes();
    tavrel::RegisterEmbeddedTextFont();
    tavrel::RegisterScene();
    tavrel::RegisterRender();
    tavrel::RegisterModelLoaders();
    RegisterGameUnits();
    SavedData = tavrel::ApplicationDataOverride;
    World = std::make_unique<tavrel::testing::TRenderTestWorld>(PictureWidth, PictureHeight);
  }
  void TearDown() override {
    // The world goes first, while the units' shared data and the GL context are still there; the
    // base class gives the context up last.
    World.reset();
    FinalizeGameUnits();
    tavrel::ApplicationDataOverride = SavedData;
    HeadlessGLTest::TearDown();
  }
  std::string SavedData;
  std::unique_ptr<tavrel::testing::TRenderTestWorld> World;
};

TEST_F(UnitPicture, FigureAndModel) {
  TTempDir Data;
  const auto Copy = [&Data](const std::string& From, const std::string& To) {
    for (size_t I = 0; (I = To.find('/', I)) != std::string::npos; ++I) {
      std::error_code Error;
      std::filesystem::create_directory(Data / To.substr(0, I), Error);
    }
    WriteFile(Data / To, ReadFile(From));
  };
  Copy(std::string(TAVREL_SOURCE_DIR) + "/data/images/ui/team_ring.png", "images/ui/team_ring.png");
  Copy(std::string(TAVREL_SOURCE_DIR) + "/data/images/ui/unit_shadow.png", "images/ui/unit_shadow.png");
  Copy(GameModel("units/figure.glb"), "models/units/figure.glb");
  Copy(GameModel("items/ak47.glb"), "models/items/ak47.glb");
  tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(Data.Path() + "/");
  const tavrel::TVector2 SavedDir = SunShadowDir;
  const float SavedLength = ShadowLength;
  // The shadow goes right and away from the viewer, roughly the way the light below shines over
  // the ground (0.5, -0.8).
  SunShadowDir = {0.6f, -0.8f};
  ShadowLength = 1.5f;

  tavrel::testing::TRenderTestWorld& W = *World;
  W.ClearColor = {0.55f, 0.65f, 0.8f, 1};
  // The view line drops 1.7 over a distance of 5.2, so it meets the units' row at a height of 2.6
  // - 1.7 = 0.9.
  W.SetView({0, 2.6f, 5.2f}, tavrel::TVector3{0, -1.7f, -5.2f}.Normalize(), {0, 1, 0});
  // The ground box is 0.02 thick and centred at -0.01, which puts its top face at height 0.
  tavrel::TTavrelScene* Light = W.AddScene(
      "#X3D V4.0 utf8\nPROFILE Interchange\n"
      "DirectionalLight { direction 0.5 -1 -0.8 intensity 1.2 global TRUE }\n"
      "Transform { translation 0 -0.01 0 children Shape { appearance Appearance { material Material { "
      "diffuseColor 0.45 0.47 0.42 } } geometry Box { size 8 0.02 6 } } }\n");
  // Without this the light would stay within its own scene and not reach the units.
  Light->SetCastGlobalLights(true);

  tavrel::TComponent Owner(nullptr);
  auto* Parent = std::make_unique<tavrel::TTavrelTransform>(&Owner).release();
  W.World->Add(Parent);
  TTacticalUnit Figure(&Owner, Parent, "Jan", 1, {0.25f, 0.45f, 0.95f, 1});
  Figure.PlaceAt(-1, 0, 0);
  Figure.SetFacing(6);
  Figure.TakeCover(2);
  // This unit has no character, so its life is set on the unit itself, and RefreshVisuals below
  // brings the figure up to date with it.
  Figure.Health = 22;
  Figure.SetSelected(true);
  Figure.RefreshVisuals();

  const TItemDef Rifle = WeaponDef("sa58", ikFirearm, "pusky");
  TTacticalUnit Model(&Owner, Parent, "Petr", 2, {0.9f, 0.3f, 0.25f, 1});
  Model.Character = std::make_unique<TCharacter>();
  Model.Character->MaxHp = Model.Character->Hp = 20;
  Model.Character->AddItem(&Rifle, 1)->Slot = SlotRanged;
  Model.BuildModel("tavrel-data:/models/units/figure.glb");
  Model.PlaceAt(1, 0, 0);
  Model.SetFacing(7);
  Model.SetHovered(true);
  Model.ShowFloatingNumber(64);
  ASSERT_TRUE(Model.HasModel);
  // Sets the model's pose without letting time pass, so the picture does not depend on how long
  // the test took.
  Model.ModelScene->ForceInitialAnimationPose();

  W.Render();
  W.Render();
  const std::unique_ptr<tavrel::TRGBImage> Image = W.Read();
  SunShadowDir = SavedDir;
  ShadowLength = SavedLength;
  tavrel::testing::ExpectMatchesReference(*Image, "unit_figures", "battle");
  // The world outlives this function, while Owner frees Parent at its end. Parent has to leave the
  // world first, or the world would keep a pointer to a freed transform.
  W.World->Remove(Parent);
}

}  // namespace
}  // namespace quillan
