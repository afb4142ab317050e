// Shared helpers of the views' drawing tests: a battle world on a headless screen with the two
// lights the look dresses, the look's module state kept for one test, the table they all show,
// the sight of a team and the fog rule of the pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/battle/GameBattle.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/battle/GameVision.h"
#include "game/views/GameFogView.h"
#include "game/views/GameLook.h"
#include "render/ScreenEffectsTestUtils.h"
#include "render/TavrelLights.h"
#include "viewport/TavrelViewport.h"

namespace quillan::test {

// The time of day and the shadow values of the look, restored when it ends.
class TLookStateScope {
 public:
  TLookStateScope()
      : FTime(CurrentTimeOfDay), FDir(SunShadowDir), FLength(ShadowLength), FOpacity(ShadowOpacity) {}
  ~TLookStateScope() {
    CurrentTimeOfDay = FTime;
    SunShadowDir = FDir;
    ShadowLength = FLength;
    ShadowOpacity = FOpacity;
  }
  TLookStateScope(const TLookStateScope&) = delete;
  TLookStateScope& operator=(const TLookStateScope&) = delete;

 private:
  TTimeOfDay FTime;
  tavrel::TVector2 FDir;
  float FLength, FOpacity;
};

// A viewport filling a headless screen of W x H, without a headlight, with the sun and fill
// lights for SetupLook and the root transform of floor 0; taken apart when it ends.
struct TBattleScreen {
  TBattleScreen(int32_t W, int32_t H) : Harness(W, H), Viewport(std::make_unique<tavrel::TTavrelViewport>(nullptr)) {
    Viewport->SetFullSize(true);
    Harness.Container.Controls().InsertFront(Viewport.get());
    World = Viewport->Items();
    World->SetUseHeadlight(tavrel::hlOff);
    Sun = new tavrel::TTavrelDirectionalLight(World);
    Fill = new tavrel::TTavrelDirectionalLight(World);
    World->Add(Sun);
    World->Add(Fill);
    Floor = new tavrel::TTavrelTransform(World);
    World->Add(Floor);
    Roots = {Floor};
  }
  ~TBattleScreen() {
    Harness.Container.Controls().Clear();
    Viewport.reset();
  }
  TBattleScreen(const TBattleScreen&) = delete;
  TBattleScreen& operator=(const TBattleScreen&) = delete;

  // The picture after an update and one frame before it (the first prepares the resources).
  std::unique_ptr<tavrel::TRGBImage> Frame() {
    Harness.Container.EventUpdate();
    Harness.Frame();
    return Harness.Frame();
  }

  tavrel::testing::TScreenEffectsHarness Harness;
  std::unique_ptr<tavrel::TTavrelViewport> Viewport;
  tavrel::TTavrelRootTransform* World = nullptr;
  tavrel::TTavrelDirectionalLight* Sun = nullptr;
  tavrel::TTavrelDirectionalLight* Fill = nullptr;
  tavrel::TTavrelTransform* Floor = nullptr;
  std::vector<tavrel::TTavrelTransform*> Roots;
};

// The table of the pictures: 0.9 x 0.7, 0.8 high, 10 hit points, brown.
inline std::unique_ptr<TFurnitureDef> PictureTableDef() {
  auto Table = std::make_unique<TFurnitureDef>();
  Table->Id = "stul";
  Table->Size = {0.9f, 0.7f};
  Table->Height = 0.8f;
  Table->Hp = 10;
  Table->Color = {0.55f, 0.38f, 0.22f};
  return Table;
}

// Gives the battle on Map its vision; Team sees the cells of floor 0 where Visible(X, Y) holds
// and remembers those where Explored(X, Y) holds.
template <typename TVisible, typename TExplored>
void SetTeamSight(TBattle& Battle, const TGridMap& Map, int32_t Team, TVisible Visible, TExplored Explored) {
  Battle.CreateVision();
  TTeamVision& Seen = *Battle.Vision->TeamVision(Team);
  for (int32_t Y = 0; Y < Map.Height; ++Y)
    for (int32_t X = 0; X < Map.Width; ++X) {
      const auto I = static_cast<size_t>(Map.CellIndex(X, Y, 0));
      Seen.Visible[I] = Visible(X, Y);
      Seen.Explored[I] = Explored(X, Y);
    }
}

// The pictures' fog: none where the team sees, light over what it remembers, thick elsewhere.
inline TFogAlphaEvent PictureFogRule(TBattle& Battle) {
  return TFogAlphaEvent::FromCallable(&Battle, [&Battle](int32_t X, int32_t Y, int32_t F) {
    const TVisibilityState V = Battle.CellVisibility(X, Y, F);
    return V == vsVisible ? 0.0f : (V == vsExplored ? 0.45f : 0.85f);
  });
}

}  // namespace quillan::test
