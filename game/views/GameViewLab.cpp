#include "game/views/GameViewLab.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/TavrelComponents.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameStartOptions.h"
#include "game/views/GameTerrain.h"
#include "render/TavrelLights.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "transform/TavrelCamera.h"
#include "transform/TavrelTransform.h"
#include "transform/TavrelTransformDesign.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "viewport/TavrelViewport.h"

namespace quillan {

using namespace tavrel;

const TLabChoice LabKinds[15] = {
    {"Voják", "soldier"}, {"Stráž", "guard"},     {"Srna", "deer"},    {"Civilista", "civilian"},
    {"Jelen", "stag"},    {"Vlk", "wolf"},        {"Liška", "fox"},    {"Husky", "husky"},
    {"Šiba", "shiba"},    {"Osel", "donkey"},     {"Alpaka", "alpaca"}, {"Býk", "bull"},
    {"Kráva", "cow"},     {"Kůň", "horse"},       {"Bílý kůň", "horse_white"}};
const TLabChoice LabUniforms[3] = {
    {"Armáda (multicam)", "army"}, {"Medik (ranger green)", "ranger"}, {"Kontraktor", "pmc"}};
const TLabChoice LabActions[8] = {{"Střelba", "shoot"},     {"Nabití", "reload"},
                                  {"Hod", "throw"},         {"Boj zblízka", "melee"},
                                  {"Kouzlo", "cast"},       {"Použít předmět", "use_item"},
                                  {"Zásah", "hit"},         {"Smrt", "die"}};

namespace {

const TTavrelColor LabPanelColour{0.09f, 0.1f, 0.13f, 1};
const TTavrelColor LabStageBackground{0.16f, 0.18f, 0.22f, 1};
const TTavrelColor LabGold{0.95f, 0.85f, 0.5f, 1};
const TTavrelColor LabInfoColour{0.7f, 0.8f, 0.9f, 1};
const TTavrelColor LabUnitColour{0.3f, 0.5f, 0.95f, 1};
const TTavrelColor LabGroundColour{0.35f, 0.37f, 0.33f, 1};
const TTavrelColor LabWallColour{0.55f, 0.5f, 0.45f, 1};
const TTavrelColor LabFenceColour{0.5f, 0.42f, 0.3f, 1};

constexpr float LabDegrees = 3.14159265358979323846f / 180;
// How far from the camera's focus the unit may be and still be followed by the smoothing alone.
constexpr float LabFollowDistance = 1.5f;
// The width the panel keeps for the scroll bar.
constexpr float LabScrollBarRoom = 24;
const char* const LabGenderCaptions[2] = {"Muž", "Žena"};
const char* const LabGenders[2] = {"m", "f"};
const char* const LabHeadCaptions[2] = {"Tvář 1", "Tvář 2"};
const char* const LabStanceCaptions[3] = {"Stoj", "Klek", "Leh"};
const char* const LabMoveCaptions[3] = {"Stání", "Chůze dokola", "Běh dokola"};
// The kind buttons' rows; the race buttons of a row.
constexpr int32_t LabKindRows[3] = {4, 6, 5};
constexpr int32_t LabRacesPerRow = 5;

bool LabIsAnimal(const std::string& Kind) {
  return std::find(AnimalKinds.begin(), AnimalKinds.end(), Kind) != AnimalKinds.end();
}

// Exactly the button whose tag is Value is pressed.
void LabPress(const std::vector<TTavrelButton*>& Group, int64_t Value) {
  for (TTavrelButton* B : Group) B->SetPressed(B->Tag() == Value);
}

int32_t LabIndexOf(const TLabChoice* Choices, int32_t Count, const std::string& Value) {
  for (int32_t I = 0; I < Count; ++I)
    if (Value == Choices[I].Value) return I;
  return -1;
}

// The button's tag when Sender is a button with a tag in 0 .. Count - 1, else -1.
int32_t LabTag(TObject* Sender, int32_t Count) {
  const auto* B = dynamic_cast<const TTavrelButton*>(Sender);
  if (!B || B->Tag() < 0 || B->Tag() >= Count) return -1;
  return static_cast<int32_t>(B->Tag());
}

}  // namespace

TViewLab::TViewLab(TComponent* Owner)
    : TTavrelView(Owner), RaceIds(std::make_unique<TTavrelStringList>()),
      WeaponIds(std::make_unique<TTavrelStringList>()) {}

TViewLab::~TViewLab() {
  // A lab destroyed while running (the window went first) leaves nothing behind.
  Unit.reset();
  Terrain.reset();
}

void TViewLab::ReadOptions(bool First) {
  std::string V;
  // The second reading, once the camera exists, takes the camera alone: the choices read first
  // have been checked against the era's lists by then and stay as checked.
  if (!First) {
    if (OptionValue("--lab-camera", V) && Camera) {
      const std::unique_ptr<TTavrelStringList> Parts = SplitString(V, ',');
      float N[3];
      bool Valid = Parts->Count() == 3;
      for (int32_t I = 0; Valid && I < 3; ++I) Valid = TryStrToSingleWithDot(Trim((*Parts)[I]), N[I]);
      if (Valid) Camera->SetState(Camera->Target, N[0] * LabDegrees, N[1] * LabDegrees, N[2]);
    }
    return;
  }
  if (OptionValue("--era", V)) Era = EraIndex(V);
  if (OptionValue("--lab-weapon", V)) WeaponId = V;
  if (OptionValue("--lab-gender", V)) Gender = V == "f" ? "f" : "m";
  if (OptionValue("--lab-uniform", V)) Uniform = V;
  if (OptionValue("--lab-head", V)) {
    int32_t N = 1;
    if (!TryStrToInt(V, N)) N = 1;
    // Two faces: the first, or the second.
    Head = std::clamp(N, 1, 2) - 1;
  }
  if (OptionValue("--lab-stance", V)) Stance = V == "klek" ? 1 : V == "leh" ? 2 : 0;
  if (OptionValue("--lab-move", V)) Move = V == "chuze" ? 1 : V == "beh" ? 2 : 0;
  if (OptionValue("--lab-kind", V)) Kind = V;
  if (OptionValue("--screenshot-lab", V) && ScreenshotFile.empty()) ScreenshotFile = V;
}

void TViewLab::Start() {
  FrameCount = 0;
  ReadOptions(true);
  TComponent* Owner = GetFreeAtStop();

  Viewport = new TTavrelViewport(Owner);
  Viewport->SetWidthFraction(0.5f);
  Viewport->SetHeightFraction(1);
  Viewport->AnchorHorizontal(hpLeft);
  Viewport->AnchorVertical(vpBottom);
  Viewport->SetBackgroundColor(LabStageBackground);
  InsertFront(Viewport);
  const struct {
    TVector3 Direction;
    float Intensity;
  } Lights[3] = {{{-0.5f, -1, -0.7f}, 1.6f}, {{0.6f, -0.5f, 0.5f}, 0.55f}, {{0.7f, -0.9f, -0.6f}, 0.6f}};
  for (int32_t I = 0; I < 3; ++I) {
    auto* L = new TTavrelDirectionalLight(Owner);
    // A light shines along its local -Z: so Direction is the way the light goes.
    L->SetOrientation(orUpYDirectionMinusZ);
    L->SetDirection(Lights[I].Direction);
    L->SetIntensity(Lights[I].Intensity);
    // The third moves with the camera.
    if (I < 2 || !Viewport->Camera())
      Viewport->Items()->Add(L);
    else
      Viewport->Camera()->Add(L);
  }

  Camera = std::make_unique<TOrbitCamera>();
  Camera->MinDistance = 1.2f;
  Camera->MaxDistance = 20;
  Camera->MinPitch = -5 * LabDegrees;
  Camera->SetView({3, 1, 3}, 200, 12, 4);
  Camera->Snap();

  BuildPanel();
  RebuildRaceSection();
  RebuildWeaponSection();
  RebuildStage();
  RebuildUnit();
  ReadOptions(false);
}

void TViewLab::Stop() {
  Unit.reset();
  if (UnitOwner) {
    delete UnitOwner;
    UnitOwner = nullptr;
  }
  Terrain.reset();
  if (StageOwner) {
    delete StageOwner;
    StageOwner = nullptr;
  }
  Camera.reset();
  for (auto* Group : {&EraButtons, &KindButtons, &GenderButtons, &RaceButtons, &WeaponButtons, &StanceButtons,
                      &MoveButtons, &UniformButtons, &HeadButtons})
    Group->clear();
  // The controls go with the free-at-stop owner.
  Viewport = nullptr;
  Panel = nullptr;
  Scroll = nullptr;
  Column = nullptr;
  InfoLabel = nullptr;
  RaceSection = WeaponSection = nullptr;
  FRaceOwner = FWeaponOwner = nullptr;
  Path.Clear();
}

TTavrelHorizontalGroup* TViewLab::AddRow(TTavrelVerticalGroup* Parent, TComponent* Owner) {
  auto* Row = new TTavrelHorizontalGroup(Owner);
  Row->SetSpacing(6);
  Parent->InsertFront(Row);
  return Row;
}

TTavrelButton* TViewLab::AddButton(TTavrelHorizontalGroup* Row, TComponent* Owner, const std::string& Caption,
                                   int32_t Tag, void (TViewLab::*Handler)(TObject*),
                                   std::vector<TTavrelButton*>* Group) {
  auto* B = new TTavrelButton(Owner);
  B->SetCaption(Caption);
  B->SetFontSize(18);
  B->SetPaddingHorizontal(10);
  B->SetPaddingVertical(5);
  B->SetTag(Tag);
  B->OnClick = TNotifyEvent(this, Handler);
  if (Group) {
    B->Toggle = true;
    Group->push_back(B);
  }
  Row->InsertFront(B);
  return B;
}

void TViewLab::AddHeading(const std::string& Caption) {
  auto* L = new TTavrelLabel(GetFreeAtStop());
  L->SetCaption(Caption);
  L->SetFontSize(20);
  L->SetColor(LabGold);
  Column->InsertFront(L);
}

void TViewLab::BuildPanel() {
  TComponent* Owner = GetFreeAtStop();
  Panel = new TTavrelRectangleControl(Owner);
  Panel->SetWidthFraction(0.5f);
  Panel->SetHeightFraction(1);
  Panel->AnchorHorizontal(hpRight);
  Panel->AnchorVertical(vpBottom);
  Panel->SetColor(LabPanelColour);
  InsertFront(Panel);
  Scroll = new TTavrelScrollView(Owner);
  Scroll->SetFullSize(true);
  Panel->InsertFront(Scroll);
  Column = new TTavrelVerticalGroup(Owner);
  Column->SetSpacing(8);
  Column->SetPadding(16);
  Column->AnchorVertical(vpTop);
  Scroll->ScrollArea()->InsertFront(Column);

  TTavrelHorizontalGroup* Title = AddRow(Column, Owner);
  auto* TitleLabel = new TTavrelLabel(Owner);
  TitleLabel->SetCaption("Zkušebna postav");
  TitleLabel->SetFontSize(30);
  TitleLabel->SetColor(LabGold);
  Title->InsertFront(TitleLabel);
  AddButton(Title, Owner, "Zpět do menu (Esc)", 0, &TViewLab::BackClick, nullptr);

  InfoLabel = new TTavrelLabel(Owner);
  InfoLabel->SetFontSize(16);
  InfoLabel->SetColor(LabInfoColour);
  Column->InsertFront(InfoLabel);

  AddHeading("Éra");
  TTavrelHorizontalGroup* Row = AddRow(Column, Owner);
  for (int32_t I = 0; I < EraCount; ++I)
    AddButton(Row, Owner, std::string(EraNames[static_cast<size_t>(I)]), I, &TViewLab::EraClick, &EraButtons);
  LabPress(EraButtons, Era);

  AddHeading("Druh, pohlaví a uniforma");
  int32_t KindIndex = 0;
  for (int32_t Count : LabKindRows) {
    Row = AddRow(Column, Owner);
    for (int32_t I = 0; I < Count; ++I, ++KindIndex)
      AddButton(Row, Owner, LabKinds[KindIndex].Caption, KindIndex, &TViewLab::KindClick, &KindButtons);
  }
  LabPress(KindButtons, LabIndexOf(LabKinds, 15, Kind));
  Row = AddRow(Column, Owner);
  for (int32_t I = 0; I < 2; ++I) AddButton(Row, Owner, LabGenderCaptions[I], I, &TViewLab::GenderClick, &GenderButtons);
  LabPress(GenderButtons, Gender == "f" ? 1 : 0);
  Row = AddRow(Column, Owner);
  for (int32_t I = 0; I < 3; ++I)
    AddButton(Row, Owner, LabUniforms[I].Caption, I, &TViewLab::UniformClick, &UniformButtons);
  LabPress(UniformButtons, LabIndexOf(LabUniforms, 3, Uniform));
  for (int32_t I = 0; I < 2; ++I) AddButton(Row, Owner, LabHeadCaptions[I], I, &TViewLab::HeadClick, &HeadButtons);
  LabPress(HeadButtons, Head);

  AddHeading("Rasa (vzhled modelu zatím společný)");
  RaceSection = new TTavrelVerticalGroup(Owner);
  RaceSection->SetSpacing(8);
  Column->InsertFront(RaceSection);

  AddHeading("Postoj a pohyb");
  Row = AddRow(Column, Owner);
  for (int32_t I = 0; I < 3; ++I) AddButton(Row, Owner, LabStanceCaptions[I], I, &TViewLab::StanceClick, &StanceButtons);
  LabPress(StanceButtons, Stance);
  Row = AddRow(Column, Owner);
  for (int32_t I = 0; I < 3; ++I) AddButton(Row, Owner, LabMoveCaptions[I], I, &TViewLab::MoveClick, &MoveButtons);
  LabPress(MoveButtons, Move);

  AddHeading("Akce (jednorázový klip)");
  for (int32_t First = 0; First < 8; First += 4) {
    Row = AddRow(Column, Owner);
    for (int32_t I = First; I < First + 4; ++I)
      AddButton(Row, Owner, LabActions[I].Caption, I, &TViewLab::ActionClick, nullptr);
  }

  AddHeading("Výbava – zbraň v ruce ([3D] vlastní model, [náhr.] zástupce kategorie)");
  WeaponSection = new TTavrelVerticalGroup(Owner);
  WeaponSection->SetSpacing(8);
  Column->InsertFront(WeaponSection);
}

void TViewLab::SyncScrollArea() {
  if (!Scroll || !Column) return;
  // The scroll area takes the column's size (only a change is passed on: it lays the view out).
  Column->PackChildren();
  TTavrelUserInterface* Area = Scroll->ScrollArea();
  const float W = Column->EffectiveWidth(), H = Column->EffectiveHeight();
  if (Area->Width() != W) Area->SetWidth(W);
  if (Area->Height() != H) Area->SetHeight(H);
}

void TViewLab::FlowSection(TTavrelVerticalGroup* Section, TComponent* Owner) {
  // Long names make a row wider than the panel: its last buttons then move to the next row.
  const float Room = Panel->EffectiveWidth() - 2 * Column->Padding() - LabScrollBarRoom;
  if (Room <= 0) return;
  for (int32_t I = 0; I < Section->ChildrenCount(); ++I) {
    auto* Row = dynamic_cast<TTavrelHorizontalGroup*>(Section->GetChild(I));
    if (!Row) continue;
    Row->PackChildren();
    while (Row->ChildrenCount() > 1 && Row->EffectiveWidth() > Room) {
      TTavrelUserInterface* Last = Row->GetChild(Row->ChildrenCount() - 1);
      Row->RemoveChild(Last);
      auto* Next = I + 1 < Section->ChildrenCount() ? dynamic_cast<TTavrelHorizontalGroup*>(Section->GetChild(I + 1))
                                                    : nullptr;
      if (!Next) {
        Next = new TTavrelHorizontalGroup(Owner);
        Next->SetSpacing(6);
        Section->InsertFront(Next);
      }
      Next->InsertBack(Last);
      Row->PackChildren();
    }
  }
}

void TViewLab::KeepRaceSectionHeight() {
  // The race rows of every era take the room of the most rows any era has, so that the sections
  // under them stay in place when the era changes.
  int32_t Rows = RaceSection->ChildrenCount();
  if (const TDorvekDB* Db = DorvekDB())
    for (int32_t E = 0; E < EraCount; ++E) {
      int32_t Races = 0;
      for (const auto& R : Db->Races) Races += (R->Eras & (1u << E)) != 0;
      Rows = std::max(Rows, (Races + LabRacesPerRow - 1) / LabRacesPerRow);
    }
  if (EraButtons.empty()) return;
  // The race buttons are of the era buttons' font and padding: a row is as high as one of them.
  const float RowHeight = EraButtons[0]->EffectiveHeight();
  RaceSection->SetAutoSizeHeight(false);
  RaceSection->SetHeight(Rows > 0 ? Rows * RowHeight + (Rows - 1) * RaceSection->Spacing() : 0);
}

void TViewLab::RebuildRaceSection() {
  if (!RaceSection) return;
  delete FRaceOwner;
  FRaceOwner = new TComponent(GetFreeAtStop());
  RaceButtons.clear();
  RaceIds->Clear();
  const TDorvekDB* Db = DorvekDB();
  TTavrelHorizontalGroup* Row = nullptr;
  if (Db)
    for (const auto& R : Db->Races) {
      if (!(R->Eras & (1u << Era))) continue;
      if (RaceIds->Count() % LabRacesPerRow == 0) Row = AddRow(RaceSection, FRaceOwner);
      AddButton(Row, FRaceOwner, R->Name, RaceIds->Add(R->Id), &TViewLab::RaceClick, &RaceButtons);
    }
  FFlowPending = true;
  if (RaceIds->IndexOf(RaceId) < 0) RaceId = RaceIds->Count() > 0 ? (*RaceIds)[0] : std::string();
  LabPress(RaceButtons, RaceIds->IndexOf(RaceId));
}

void TViewLab::RebuildWeaponSection() {
  if (!WeaponSection) return;
  delete FWeaponOwner;
  FWeaponOwner = new TComponent(GetFreeAtStop());
  WeaponButtons.clear();
  WeaponIds->Clear();
  TTavrelHorizontalGroup* Row = AddRow(WeaponSection, FWeaponOwner);
  AddButton(Row, FWeaponOwner, "Bez zbraně", WeaponIds->Add(""), &TViewLab::WeaponClick, &WeaponButtons);
  const TDorvekDB* Db = DorvekDB();
  if (Db)
    for (const auto& D : Db->Items) {
      if (!(D->Eras & (1u << Era)) || !(D->Kind == ikMelee || D->Kind == ikRanged || D->Kind == ikFirearm)) continue;
      const std::string Url = ItemModelUrl(D.get());
      std::string Caption = D->Name;
      if (Url == std::string(ItemModelsUrl) + D->Id + ".glb")
        Caption += " [3D]";
      else if (!Url.empty())
        Caption += " [náhr.]";
      // Four weapons a row after the row of "Bez zbraně".
      if ((WeaponIds->Count() - 1) % 4 == 0) Row = AddRow(WeaponSection, FWeaponOwner);
      AddButton(Row, FWeaponOwner, Caption, WeaponIds->Add(D->Id), &TViewLab::WeaponClick, &WeaponButtons);
    }
  FFlowPending = true;
  if (WeaponIds->IndexOf(WeaponId) < 0) WeaponId.clear();
  LabPress(WeaponButtons, WeaponIds->IndexOf(WeaponId));
}

void TViewLab::RebuildStage() {
  if (!Viewport) return;
  Terrain.reset();
  delete StageOwner;
  StageOwner = new TComponent(GetFreeAtStop());
  Terrain = std::make_unique<TTerrainModels>(StageOwner, Era);
  TTavrelTransform* World = Viewport->Items();
  if (Terrain->Available) {
    const auto Place = [this, World](TTerrainPiece Piece, int32_t X, int32_t Y, bool Turned) {
      TTavrelScene* Scene = Terrain->ModelFor(Piece, 0);
      if (!Scene) return;
      auto* Ref = new TTavrelTransformReference(StageOwner);
      Ref->SetReference(Scene);
      Ref->SetTranslation(GridToWorld(X, Y, 0));
      if (Turned) Ref->SetRotation({0, 1, 0, 3.14159265358979323846f / 2});
      World->Add(Ref);
    };
    for (int32_t Y = 0; Y < 14; ++Y)
      for (int32_t X = 0; X < 14; ++X)
        Place((X == 11 || X == 12) && (Y == 4 || Y == 5) ? tpRough : (X + Y) % 7 == 0 ? tpFloorAlt : tpFloor, X, Y,
              false);
    for (int32_t X : {5, 6, 8}) Place(tpWall, X, 6, false);
    Place(tpDoorClosed, 7, 6, false);
    Place(tpFence, 5, 7, true);
    Place(tpFence, 5, 8, true);
    Place(tpFence, 6, 8, false);
    Place(tpFence, 7, 8, false);
    Place(tpStairs, 8, 8, false);
    for (int32_t Y = 7; Y <= 12; ++Y) Place(tpWall, 12, Y, false);
  } else {
    auto* Ground = new TTavrelPlane(StageOwner);
    Ground->SetAxis(1);
    Ground->SetSize({14, 14});
    Ground->SetTranslation({6.5f, 0, 6.5f});
    Ground->SetColor(LabGroundColour);
    World->Add(Ground);
    const auto Box = [this, World](int32_t X, int32_t Y, float H, const TTavrelColor& Colour) {
      auto* B = new TTavrelBox(StageOwner);
      B->SetSize({1, H, 1});
      B->SetTranslation(GridToWorld(X, Y, 0) + TVector3{0, H / 2 - 0.1f, 0});
      B->SetColor(Colour);
      World->Add(B);
    };
    for (int32_t X = 5; X <= 8; ++X) Box(X, 6, 2, LabWallColour);
    for (int32_t Y = 7; Y <= 12; ++Y) Box(12, Y, 2, LabWallColour);
    Box(5, 7, 0.9f, LabFenceColour);
    Box(5, 8, 0.9f, LabFenceColour);
  }
}

void TViewLab::RebuildUnit() {
  if (!Viewport) return;
  Unit.reset();
  delete UnitOwner;
  UnitOwner = new TComponent(GetFreeAtStop());
  Unit = std::make_unique<TTacticalUnit>(UnitOwner, Viewport->Items(), "Zkušební", 1, LabUnitColour);
  Unit->SetKind(Kind);
  const bool Animal = LabIsAnimal(Kind);
  const TDorvekDB* Db = DorvekDB();
  FWeaponDef = nullptr;
  if (!Animal) {
    auto C = std::make_unique<TCharacter>();
    C->Gender = Gender;
    C->Race = RaceId;
    const TRaceDef* Race = Db ? Db->FindRace(RaceId) : nullptr;
    C->Name = Race ? Race->Name : "Zkušební";
    if (Kind != "civilian")
      if (const TItemDef* Weapon = Db && !WeaponId.empty() ? Db->FindItem(WeaponId) : nullptr) {
        TInventoryItem* Item = C->AddItem(Weapon, 1);
        if (Item) {
          Item->Slot = Weapon->Kind == ikMelee ? SlotMainHand : SlotRanged;
          FWeaponDef = Weapon;
        }
      }
    Unit->Character = std::move(C);
  }
  Unit->PlaceAt(3, 3, 0);
  Unit->SetFacing(4);
  const std::string UnitUniform = Animal || Kind == "civilian" ? std::string() : Uniform;
  FModelUrl = UnitModelUrl(Kind, Era, Gender, UnitUniform, "");
  if (Head == 1) {
    const std::string Second = UrlWithoutExtension(FModelUrl) + "2.glb";
    if (UrlIsExistingFile(Second)) FModelUrl = Second;
  }
  Unit->BuildModel(FModelUrl);
  // The uniforms are offered where they choose among figures: not where each of them gives the
  // same one (an animal, a civilian, an era whose soldiers all wear the era's own).
  bool UniformsDiffer = false;
  if (!UnitUniform.empty()) {
    const std::string First = UnitModelUrl(Kind, Era, Gender, LabUniforms[0].Value, "");
    for (const TLabChoice& U : LabUniforms) UniformsDiffer |= UnitModelUrl(Kind, Era, Gender, U.Value, "") != First;
  }
  for (TTavrelButton* B : UniformButtons) B->SetEnabled(UniformsDiffer);
  Unit->SetLabelVisible(false);
  Unit->SetStance(Stance);
  Unit->RefreshVisuals();
  StartCircuit();
  RefreshInfo();
}

void TViewLab::StartCircuit() {
  if (!Unit) return;
  if (Unit->Character) Unit->Character->Running = Move == 2;
  static constexpr float StanceSlowdown[3] = {1.0f, 1.5f, 2.0f};
  Unit->WalkSpeed = (Move == 2 ? 3.2f : 1.6f) / StanceSlowdown[std::clamp(Stance, 0, 2)];
  if (Move == 0 || Unit->Walking || !Unit->IsAlive()) return;
  Path.Clear();
  TGridPoint P{Unit->X, Unit->Y, 0};
  const TGridPoint Home{Unit->X, Unit->Y, 0};
  do {
    if (P.Y == 3 && P.X < 10)
      ++P.X;
    else if (P.X == 10 && P.Y < 10)
      ++P.Y;
    else if (P.Y == 10 && P.X > 3)
      --P.X;
    else if (P.X == 3 && P.Y > 3)
      --P.Y;
    else
      P = {3, 3, 0};
    Path.Add(P);
  } while (!(P == Home) && Path.Count() <= 40);
  Unit->MoveAlongPath(Path);
}

void TViewLab::RefreshInfo() {
  if (!InfoLabel || !Unit) return;
  std::string Text = Unit->HasModel ? "Model: " + UrlFileName(FModelUrl)
                                    : "Model: chybí (" + UrlFileName(FModelUrl) + "), primitiva";
  Text += "   Klip: " + Unit->ClipName + "\r\n";
  // The weapon the unit carries (animals and civilians none).
  const TItemDef* Weapon = FWeaponDef;
  if (!Weapon) {
    Text += "Zbraň: žádná";
  } else {
    const std::string Url = ItemModelUrl(Weapon);
    if (!Url.empty())
      Text += "Zbraň: " + Weapon->Name + " → " + UrlFileName(Url) + ", úchop " +
              std::string(GripNames[static_cast<size_t>(WeaponGripKind(Weapon))]);
    else
      Text += "Zbraň: " + Weapon->Name + " – bez 3D modelu";
  }
  Text += "\r\nPravé/levé tlačítko myši: otáčení, kolečko: přiblížení, šipky: otáčení.";
  InfoLabel->SetCaption(Text);
}

void TViewLab::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelView::Update(SecondsPassed, HandleInput);
  const float Dt = SecondsPassed;
  if (Unit) {
    const std::string Clip = Unit->ClipName;
    Unit->Update(Dt);
    if (!Unit->Walking) StartCircuit();
    if (Unit->ClipName != Clip) RefreshInfo();
    if (Camera && Unit->Root()) FollowUnit();
  }
  if (Camera) {
    if (const TTavrelContainer* C = StartContainer(); C && C->Pressed()) {
      const TKeysPressed& K = *C->Pressed();
      if (K[keyArrowLeft]) Camera->AddYaw(1.5f * Dt);
      if (K[keyArrowRight]) Camera->AddYaw(-1.5f * Dt);
      if (K[keyArrowUp]) Camera->AddPitch(0.8f * Dt);
      if (K[keyArrowDown]) Camera->AddPitch(-0.8f * Dt);
    }
    Camera->Update(Dt, Viewport ? Viewport->Camera() : nullptr);
  }
  // The rows' widths are known once the view runs in its container.
  if (FFlowPending && StartContainer() && Panel && Column && RaceSection && WeaponSection) {
    FFlowPending = false;
    FlowSection(RaceSection, FRaceOwner);
    FlowSection(WeaponSection, FWeaponOwner);
    KeepRaceSectionHeight();
  }
  SyncScrollArea();
  ++FrameCount;
  if (!ScreenshotFile.empty() && FrameCount == 90) {
    RequestScreenshot(ScreenshotFile);
    RequestQuit();
  }
}

void TViewLab::FollowUnit() {
  const TVector3 Point = Unit->Root()->Translation() + TVector3{0, Unit->Stance == 0 ? 1.0f : 0.5f, 0};
  // A focus move started anew every frame would barely leave its start, and a walking unit would
  // walk out of the picture: a point near the focus is followed by the smoothing (as FocusOn
  // leaves a point very near to it), a farther one gets a focus move that runs to its end.
  if (Camera->Focusing) return;
  if ((Point - Camera->Target).Length() <= LabFollowDistance)
    Camera->GoalTarget = Point;
  else
    Camera->FocusOn(Point);
}

bool TViewLab::OverViewport(const TVector2& Position) const {
  if (!Viewport) return false;
  const TFloatRectangle R = Viewport->RenderRectangle();
  return Position.X >= R.Left && Position.X < R.Left + R.Width && Position.Y >= R.Bottom &&
         Position.Y < R.Bottom + R.Height;
}

bool TViewLab::Press(const TInputPressRelease& Event) {
  if (TTavrelView::Press(Event)) return true;
  if (Camera && OverViewport(Event.Position)) {
    if (Event.IsMouseWheel(mwUp)) {
      Camera->Zoom(0.88f);
      return true;
    }
    if (Event.IsMouseWheel(mwDown)) {
      Camera->Zoom(1 / 0.88f);
      return true;
    }
  }
  if (Event.IsKey(keyEscape)) {
    BackClick(nullptr);
    return true;
  }
  if (Event.IsKeyWithModifiers(keyQ, TModifierKeys{mkCtrl})) {
    RequestQuit();
    return true;
  }
  return false;
}

bool TViewLab::Motion(const TInputMotion& Event) {
  if (TTavrelView::Motion(Event)) return true;
  if (!Camera || !OverViewport(Event.Position)) return false;
  if (!Event.Pressed.Contains(buttonLeft) && !Event.Pressed.Contains(buttonRight)) return false;
  Camera->AddYaw(-0.008f * (Event.Position.X - Event.OldPosition.X));
  Camera->AddPitch(-0.005f * (Event.Position.Y - Event.OldPosition.Y));
  return true;
}

void TViewLab::EraClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, EraCount);
  if (Tag < 0) return;
  LabPress(EraButtons, Tag);
  Era = Tag;
  RebuildRaceSection();
  RebuildWeaponSection();
  RebuildStage();
  RebuildUnit();
}

void TViewLab::KindClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, 15);
  if (Tag < 0) return;
  LabPress(KindButtons, Tag);
  Kind = LabKinds[Tag].Value;
  RebuildUnit();
}

void TViewLab::GenderClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, 2);
  if (Tag < 0) return;
  LabPress(GenderButtons, Tag);
  Gender = LabGenders[Tag];
  RebuildUnit();
}

void TViewLab::UniformClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, 3);
  if (Tag < 0) return;
  LabPress(UniformButtons, Tag);
  Uniform = LabUniforms[Tag].Value;
  RebuildUnit();
}

void TViewLab::HeadClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, 2);
  if (Tag < 0) return;
  LabPress(HeadButtons, Tag);
  Head = Tag;
  RebuildUnit();
}

void TViewLab::RaceClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, RaceIds->Count());
  if (Tag < 0) return;
  LabPress(RaceButtons, Tag);
  RaceId = (*RaceIds)[Tag];
  RebuildUnit();
}

void TViewLab::WeaponClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, WeaponIds->Count());
  if (Tag < 0) return;
  LabPress(WeaponButtons, Tag);
  WeaponId = (*WeaponIds)[Tag];
  RebuildUnit();
}

void TViewLab::StanceClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, 3);
  if (Tag < 0) return;
  LabPress(StanceButtons, Tag);
  Stance = Tag;
  if (Unit && Unit->IsAlive()) {
    Unit->SetStance(Stance);
    StartCircuit();
  }
}

void TViewLab::MoveClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, 3);
  if (Tag < 0) return;
  LabPress(MoveButtons, Tag);
  Move = Tag;
  RebuildUnit();
}

void TViewLab::ActionClick(TObject* Sender) {
  const int32_t Tag = LabTag(Sender, 8);
  if (Tag < 0 || !Unit) return;
  const std::string_view Action = LabActions[Tag].Value;
  if (Action == "die") {
    if (Unit->IsAlive())
      Unit->SetDead();
    else
      RebuildUnit();
  } else {
    if (!Unit->IsAlive()) RebuildUnit();
    Unit->PlayAction(Action, 0);
  }
  RefreshInfo();
}

void TViewLab::BackClick(TObject*) {
  if (ViewMenu) GetContainer()->SetView(ViewMenu);
}

}  // namespace quillan
