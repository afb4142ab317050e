// The character lab, "Zkušebna postav": one tactical unit on a small terrain stage, and every
// choice that decides its model to try: era, kind, gender, uniform, head, race, stance, movement,
// one-shot clips and the weapon in hand. The left half shows the stage through an orbit camera;
// the right half is a scrolling panel of toggle buttons and a text naming the model file and the
// clip in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStringUtils.h"
#include "game/battle/GameGrid.h"
#include "math/TavrelVectors.h"
#include "ui/TavrelUIView.h"

namespace tavrel {
class TTavrelButton;
class TTavrelHorizontalGroup;
class TTavrelLabel;
class TTavrelRectangleControl;
class TTavrelScrollView;
class TTavrelVerticalGroup;
class TTavrelViewport;
}  // namespace tavrel

namespace quillan {

class TItemDef;
class TOrbitCamera;
class TTacticalUnit;
class TTerrainModels;

// The kinds, uniforms and actions of the lab's buttons: the caption shown and the value.
struct TLabChoice {
  const char* Caption;
  const char* Value;
};
extern const TLabChoice LabKinds[15];
extern const TLabChoice LabUniforms[3];
extern const TLabChoice LabActions[8];

class TViewLab : public tavrel::TTavrelView {
  TAVREL_COMPONENT(TViewLab, tavrel::TTavrelView)

 public:
  explicit TViewLab(tavrel::TComponent* Owner);
  ~TViewLab() override;

  bool Press(const tavrel::TInputPressRelease& Event) override;
  bool Motion(const tavrel::TInputMotion& Event) override;
  void Update(float SecondsPassed, bool& HandleInput) override;

  // -- the choices (each presses its button first; Sender is the button, its tag the value)
  void EraClick(tavrel::TObject* Sender);
  void KindClick(tavrel::TObject* Sender);
  void GenderClick(tavrel::TObject* Sender);
  void UniformClick(tavrel::TObject* Sender);
  void HeadClick(tavrel::TObject* Sender);
  void RaceClick(tavrel::TObject* Sender);
  void WeaponClick(tavrel::TObject* Sender);
  void StanceClick(tavrel::TObject* Sender);
  void MoveClick(tavrel::TObject* Sender);
  void ActionClick(tavrel::TObject* Sender);
  void BackClick(tavrel::TObject* Sender);

  // -- the parts, rebuilt by the choices
  void RebuildRaceSection();
  void RebuildWeaponSection();
  void RebuildStage();
  void RebuildUnit();
  // The walk round the square (3, 3) .. (10, 10) by the chosen movement.
  void StartCircuit();
  void RefreshInfo();

  tavrel::TTavrelViewport* Viewport = nullptr;
  std::unique_ptr<TOrbitCamera> Camera;
  tavrel::TTavrelRectangleControl* Panel = nullptr;
  tavrel::TTavrelScrollView* Scroll = nullptr;
  tavrel::TTavrelVerticalGroup* Column = nullptr;
  tavrel::TTavrelLabel* InfoLabel = nullptr;
  tavrel::TComponent* StageOwner = nullptr;
  tavrel::TComponent* UnitOwner = nullptr;
  std::unique_ptr<TTerrainModels> Terrain;
  std::unique_ptr<TTacticalUnit> Unit;
  TGridPointList Path;
  int32_t Era = 2;
  std::string Kind = "soldier";
  std::string Gender = "m";
  std::string RaceId;
  std::string WeaponId = "ak47";
  std::string Uniform = "army";
  int32_t Stance = 0;
  int32_t Move = 0;
  std::vector<tavrel::TTavrelButton*> EraButtons, KindButtons, GenderButtons, RaceButtons, WeaponButtons,
      StanceButtons, MoveButtons, UniformButtons, HeadButtons;
  int32_t Head = 0;
  std::unique_ptr<tavrel::TTavrelStringList> RaceIds, WeaponIds;
  tavrel::TTavrelVerticalGroup* RaceSection = nullptr;
  tavrel::TTavrelVerticalGroup* WeaponSection = nullptr;
  std::string ScreenshotFile;
  int32_t FrameCount = 0;

  // The URL given to the unit's model (whether or not it loaded).
  const std::string& ModelUrl() const { return FModelUrl; }

 protected:
  void Start() override;
  void Stop() override;

 private:
  void ReadOptions(bool First);
  void BuildPanel();
  tavrel::TTavrelButton* AddButton(tavrel::TTavrelHorizontalGroup* Row, tavrel::TComponent* Owner,
                                   const std::string& Caption, int32_t Tag, void (TViewLab::*Handler)(tavrel::TObject*),
                                   std::vector<tavrel::TTavrelButton*>* Group);
  tavrel::TTavrelHorizontalGroup* AddRow(tavrel::TTavrelVerticalGroup* Parent, tavrel::TComponent* Owner);
  void AddHeading(const std::string& Caption);
  // Moves the last buttons of each row of Section that is wider than the panel to the next row.
  void FlowSection(tavrel::TTavrelVerticalGroup* Section, tavrel::TComponent* Owner);
  // Gives the race section the height of the most race rows of any era.
  void KeepRaceSectionHeight();
  void SyncScrollArea();
  // Keeps the camera's focus on the unit.
  void FollowUnit();
  bool OverViewport(const tavrel::TVector2& Position) const;

  tavrel::TComponent* FRaceOwner = nullptr;
  tavrel::TComponent* FWeaponOwner = nullptr;
  std::string FModelUrl;
  // The weapon the unit carries; null for none (not owned: a record of the rules).
  const TItemDef* FWeaponDef = nullptr;
  bool FFlowPending = false;
};

}  // namespace quillan
