// The object visuals' refresh when nothing changed (a generated 120 × 90 map with an upper storey,
// 500 pieces of furniture and piles, rubble and windows, under the fog of war) beside a bare loop
// building the same state key from flat arrays and comparing it. And the fog sheets' update after
// one cell changed on that map, beside a bare loop that compares the same opacities and averages
// the corners of the changed floor. And the inventory panel's rebuild for a unit carrying 30 items
// beside creating and inserting the same rectangles, labels, buttons and images bare.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/BattleDriver.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameGrid.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekData.h"
#include "game/views/GameFogView.h"
#include "game/views/GameInventory.h"
#include "game/views/GameObjectsView.h"
#include "render/TavrelRenderModule.h"
#include "scene/TavrelSceneModule.h"
#include "images/TavrelImages.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UITestUtils.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace {

using namespace quillan;
using tavrel::TTavrelStringList;

// Times three game views against loops that do the same work on plain data. Scene() builds one
// battle map with its objects, sight and fog, shared by the object and fog benchmarks; Inventory()
// builds a separate scene for the panel. The bare loops take their inputs from those scenes: one
// rebuilds the visuals' key and checks it, one averages fog corners, and one recreates the
// controls copied from the panel. The scenes are built on first use and persist between runs, so a
// benchmark that changes one must leave it usable.
constexpr int32_t ObjectCount = 500;

// Battle is given the address of Map, and the layer's objects the addresses of Crate and Table, so
// those come first and are destroyed last. For the same reason the struct stays at one heap
// address and isn't moved.
struct TViewsScene {
  TFurnitureDef Crate, Table;
  TGridMap Map;
  std::unique_ptr<TBattle> Battle;
  tavrel::TComponent Owner{nullptr};
  std::vector<tavrel::TTavrelTransform*> Roots;
  std::unique_ptr<TObjectVisuals> Visuals;
  std::unique_ptr<TFogOverlay> Fog;
  // The fog rule: one opacity per cell, read as the battle view reads it, through a method.
  std::vector<float> Alpha;
  // Matches the signature of TFogAlphaEvent, so the fog overlay can call it as a bound method.
  float AlphaOf(int32_t X, int32_t Y, int32_t F) { return Alpha[static_cast<size_t>(Map.CellIndex(X, Y, F))]; }
};

// The map, 500 objects on its floor cells (every fifth a pile), rubble on a few cells, the
// team's sight over part of it, and the visuals refreshed once.
TViewsScene& Scene() {
  static std::unique_ptr<TViewsScene> S = [] {
    tavrel::RegisterX3DNodes();
    tavrel::RegisterScene();
    tavrel::RegisterRender();
    auto R = std::make_unique<TViewsScene>();
    // Tries seeds 1, 2, 3 and so on until a generated map has at least two floors, so that the
    // upper storey is there.
    for (int32_t Seed = 1; R->Map.Floors < 2; ++Seed) {
      TMapGenParams P;
      P.Width = 120;
      P.Height = 90;
      P.Seed = Seed;
      TTavrelStringList Lines;
      GenerateMap(P, Lines);
      R->Map.LoadFromLines(Lines);
    }
    R->Crate.Id = "bedna";
    R->Table.Id = "stul";
    TGridMap& M = R->Map;
    R->Battle = std::make_unique<TBattle>(&M);
    R->Battle->CreateVision();
    // A fixed seed with plain modulo gives the same scene on every run, because the standard fixes
    // this generator's sequence. Adding or reordering Random() calls changes everything placed
    // after them.
    std::mt19937 Random(5);
    TObjectLayer& Layer = *R->Battle->Objects;
    while (static_cast<int32_t>(Layer.Objects.size()) < ObjectCount) {
      const int32_t X = static_cast<int32_t>(Random() % M.Width), Y = static_cast<int32_t>(Random() % M.Height);
      const int32_t F = static_cast<int32_t>(Random() % M.Floors);
      // Cells that aren't floor or are already taken are drawn again, so the loop counts objects
      // placed, not attempts.
      if (M.KindAt(X, Y, F) != tkFloor || Layer.ObjectAt(X, Y, F)) continue;
      // The current count picks the kind: at 4 objects the next is a pile, at 5 a table, at 6 a
      // crate.
      if (Layer.Objects.size() % 5 == 4)
        Layer.GetOrCreatePile(X, Y, F, "")->Items.push_back(std::make_unique<TInventoryItem>());
      else
        Layer.AddObject(Layer.Objects.size() % 2 ? &R->Table : &R->Crate, X, Y, F);
    }
    TTeamVision& T = *R->Battle->Vision->TeamVision(1);
    for (size_t I = 0; I < T.Visible.size(); ++I) {
      T.Explored[I] = Random() % 2;
      // A cell can be visible only if it is explored. About a quarter end up visible, a quarter
      // explored but out of sight, and half unseen.
      T.Visible[I] = T.Explored[I] && Random() % 2;
    }
    // One root per floor, made before the visuals and the fog because both receive the list.
    for (int32_t F = 0; F < M.Floors; ++F) R->Roots.push_back(new tavrel::TTavrelTransform(&R->Owner));
    R->Visuals = std::make_unique<TObjectVisuals>(&R->Owner, &M, R->Battle.get(), nullptr, R->Roots,
                                                  tavrel::TTavrelColor{0.3f, 0.31f, 0.36f, 1});
    // Furniture destroyed since the start.
    for (int32_t I = 0; I < 40; ++I) {
      const int32_t X = static_cast<int32_t>(Random() % M.Width), Y = static_cast<int32_t>(Random() % M.Height);
      // At most 40 cells change, since a draw that hits an object or another kind of cell is
      // skipped. This comes after the visuals are constructed: the bare key counts a cell only if
      // its entry in InitialKinds is tkFloor while its current kind is tkRough.
      if (M.KindAt(X, Y, 0) == tkFloor && !Layer.ObjectAt(X, Y, 0)) M.SetTerrain(X, Y, 0, tkRough);
    }
    // Brings the visuals up to date, so the timed refreshes find nothing new.
    R->Visuals->Refresh();
    R->Fog = std::make_unique<TFogOverlay>(&R->Owner, &M, R->Roots, tavrel::TTavrelColor{0.09f, 0.1f, 0.13f, 1});
    R->Alpha.resize(M.Cells.size());
    // Visible cells are clear at 0, explored ones half dark at 0.45, unseen ones 0.85. Visible is
    // tested first because a visible cell is also explored.
    for (size_t I = 0; I < R->Alpha.size(); ++I) R->Alpha[I] = T.Visible[I] ? 0.0f : (T.Explored[I] ? 0.45f : 0.85f);
    return R;
  }();
  return *S;
}

void BM_ObjectVisualsRefreshUnchanged(benchmark::State& State) {
  TViewsScene& S = Scene();
  // Nothing in the scene changes between iterations, so this is the cost of finding that out.
  for (auto _ : State) S.Visuals->Refresh();
  State.counters["objects"] = static_cast<double>(S.Visuals->ObjectNodes.size());
  State.counters["key"] = static_cast<double>(S.Visuals->StateKey.size());
}
BENCHMARK(BM_ObjectVisualsRefreshUnchanged)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The peer: the same key from flat arrays (each object's cell index, the team's visible and
// explored cells, the initial and current kinds), compared with the stored one.
void BM_BareStateKey(benchmark::State& State) {
  TViewsScene& S = Scene();
  const TGridMap& M = S.Map;
  const TTeamVision& T = *S.Battle->Vision->TeamVision(1);
  std::vector<int32_t> ObjectCells;
  for (const auto& O : S.Battle->Objects->Objects) ObjectCells.push_back(M.CellIndex(O->X, O->Y, O->Level));
  std::vector<uint8_t> Initial, Current;
  for (size_t I = 0; I < M.Cells.size(); ++I) {
    // Both flags are stored as 0 or 1, so the timed loop can combine them with a single bitwise
    // and.
    Initial.push_back(S.Visuals->InitialKinds[I] == tkFloor);
    Current.push_back(M.Cells[I].Kind == tkRough);
  }
  // Grades a cell 2 for visible, 1 for explored and 0 for unseen. An object on a visible cell adds
  // 'c' to the key, and rubble on an explored one adds 'B'.
  const auto Vis = [&T](size_t I) { return T.Visible[I] ? 2 : (T.Explored[I] ? 1 : 0); };
  std::string Key;
  int64_t Same = 0;
  for (auto _ : State) {
    Key.clear();
    char Digits[16];
    // to_chars writes no terminator, so the digits are appended as a range ending at the returned
    // pointer.
    Key.append(Digits, std::to_chars(Digits, Digits + 16, S.Battle->Objects->ChangeCount).ptr);
    // The order matters as much as the letters: the change count, then objects in layer order,
    // then rubble in cell order. A different order would give a key that doesn't match the stored
    // one.
    for (const int32_t C : ObjectCells) Key.push_back(static_cast<char>('a' + Vis(static_cast<size_t>(C))));
    for (size_t I = 0; I < Initial.size(); ++I)
      if (Initial[I] & Current[I]) Key.push_back(static_cast<char>('A' + Vis(I)));
    Same += Key == S.Visuals->StateKey;
    benchmark::DoNotOptimize(Key.data());
  }
  // Each iteration's key must equal the stored one; otherwise the two benchmarks would be timing
  // different work, and the run is reported as an error.
  if (Same != static_cast<int64_t>(State.iterations())) State.SkipWithError("the bare key differs");
}
BENCHMARK(BM_BareStateKey)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_FogUpdateOneCell(benchmark::State& State) {
  TViewsScene& S = Scene();
  const TFogAlphaEvent AlphaOf(&S, &TViewsScene::AlphaOf);
  // Absorbs differences left by an earlier run, so that each timed update meets just the one
  // changed cell.
  S.Fog->UpdateFloor(AlphaOf);
  const size_t Cell = static_cast<size_t>(S.Map.CellIndex(60, 45, 0));
  for (auto _ : State) {
    // Flips between 0 and 0.45, so the cell differs from the previous update every time. An unseen
    // cell at 0.85 goes to 0 first.
    S.Alpha[Cell] = S.Alpha[Cell] == 0 ? 0.45f : 0.0f;
    S.Fog->UpdateFloor(AlphaOf);
  }
}
BENCHMARK(BM_FogUpdateOneCell)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The peer: every floor's opacities compared with the stored ones, then the changed floor's
// corners averaged into a colour array.
void BM_BareCornerAverage(benchmark::State& State) {
  TViewsScene& S = Scene();
  const int32_t W = S.Map.Width, H = S.Map.Height, Floors = S.Map.Floors;
  // No opacity is -1, so the first iteration treats every floor as changed and fills Stored. Rule
  // is a copy, which leaves the scene's own opacities alone.
  std::vector<float> Stored(S.Alpha.size(), -1), Rule = S.Alpha;
  // Corners outnumber cells by one each way: a 120 x 90 floor has 121 * 91 = 11,011.
  std::vector<tavrel::TVector4> Colors(static_cast<size_t>((W + 1) * (H + 1)));
  const size_t Cell = static_cast<size_t>(S.Map.CellIndex(60, 45, 0));
  for (auto _ : State) {
    Rule[Cell] = Rule[Cell] == 0 ? 0.45f : 0.0f;
    for (int32_t F = 0; F < Floors; ++F) {
      // Floors lie one after another, W * H cells each, and within a floor the rows follow each
      // other, so cell (X, Y) is at Y * W + X.
      float* A = Stored.data() + static_cast<size_t>(F) * W * H;
      const float* R = Rule.data() + static_cast<size_t>(F) * W * H;
      bool Changed = false;
      // Goes through the whole floor without stopping at the first difference, because it also
      // copies the new values.
      for (int32_t I = 0; I < W * H; ++I)
        if (R[I] != A[I]) {
          A[I] = R[I];
          Changed = true;
        }
      if (!Changed) continue;
      for (int32_t J = 0; J <= H; ++J)
        for (int32_t I = 0; I <= W; ++I) {
          const auto At = [&](int32_t X, int32_t Y) {
            // Cells beyond the map count as fully opaque, which darkens the edge. The map's outer
            // corner beside a clear cell gets (1 + 1 + 1 + 0) / 4 = 0.75.
            return X < 0 || Y < 0 || X >= W || Y >= H ? 1.0f : A[Y * W + X];
          };
          // The four cells that meet at corner (I, J). One changed cell affects four corners, yet
          // the whole floor is averaged again.
          const float Sum = At(I - 1, J - 1) + At(I, J - 1) + At(I - 1, J) + At(I, J);
          Colors[static_cast<size_t>(J * (W + 1) + I)] = {0.09f, 0.1f, 0.13f, Sum * 0.25f};
        }
    }
    benchmark::DoNotOptimize(Colors.data());
  }
}
BENCHMARK(BM_BareCornerAverage)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The inventory panel of a unit with 30 items (a weapon, armour, a gun and belt items worn, the
// rest in the pack), in a 1600 x 900 container, with the icons of every item and stat present.
struct TInventoryScene {
  tavrel::testing::TTempDir Dir;
  std::unique_ptr<TDorvekDB> SavedRules;
  std::unique_ptr<test::TBattleDriver> Driver;
  tavrel::test::TTestContainer Container{1600, 900};
  tavrel::TTavrelUserInterface Parent{nullptr};
  tavrel::TComponent Owner{nullptr};
  std::unique_ptr<TInventoryPanel> Panel;
  TTacticalUnit* Unit = nullptr;
};

// A plain 16 x 16 opaque square in one colour, which gives the panel an image to load under that
// name.
void WriteIcon(const std::string& Folder, const std::string& Name) {
  tavrel::TRGBImage Image(16, 16);
  Image.Clear(tavrel::TVector4Byte{150, 140, 120, 255});
  tavrel::SaveImage(Image, Folder + "/" + Name + ".png");
}

TInventoryScene& Inventory() {
  static std::unique_ptr<TInventoryScene> S = [] {
    tavrel::RegisterX3DNodes();
    tavrel::RegisterScene();
    tavrel::RegisterRender();
    auto R = std::make_unique<TInventoryScene>();
    // The driver loads the game's rules; the fixture rules take their place after it.
    R->Driver = std::make_unique<test::TBattleDriver>(test::HandPlayed({"1.2", "...", "..."}));
    R->Driver->BeginPlain();
    auto Rules = std::make_unique<TDorvekDB>();
    Rules->Load(tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/views/rules/"));
    // The reference survives the move two lines down, because moving a unique_ptr passes on
    // ownership without moving the object.
    const TDorvekDB& Db = *Rules;
    // Keeps the database that SetDorvekDB hands back alive for as long as the scene.
    R->SavedRules = SetDorvekDB(std::move(Rules));
    R->Unit = &R->Driver->Unit("Modří 1");
    TCharacter& C = *R->Unit->Character;
    const std::string Images = R->Dir.Path() + "/images";
    // The empty name makes the images folder itself, ahead of the folders inside it.
    for (const char* Folder : {"", "/items", "/ui", "/spells", "/portraits"}) tavrel::testing::MakeDir(Images + Folder);
    for (const char* Icon : {"stat_zbroj", "stat_dovednost", "stat_zraneni", "silhouette"}) WriteIcon(Images + "/ui", Icon);
    WriteIcon(Images, "silhouette");
    // Items for the pack; the worn ones are handled separately, and their icons are written by the
    // shorter list below.
    const std::vector<std::string> Ids = {"sekera", "obusek", "luk", "granat", "pistole", "puska", "naboje",
                                          "helma", "rukavice", "lektvar_sily", "lektvar_abp", "voda",
                                          "pakle", "broky", "sipy"};
    for (const std::string& Id : Ids) WriteIcon(Images + "/items", Id);
    for (const char* Id : {"kyrys", "brokovnice", "lektvar_hojivy", "obvazy"}) WriteIcon(Images + "/items", Id);
    // Each item is added to the character first, and the result is what gets equipped.
    C.TryEquip(C.AddItem(Db.FindItem("sekera"), 1), SlotMainHand);
    C.TryEquip(C.AddItem(Db.FindItem("kyrys"), 1), SlotArmor);
    C.TryEquip(C.AddItem(Db.FindItem("brokovnice"), 1), SlotRanged);
    C.TryEquip(C.AddItem(Db.FindItem("lektvar_hojivy"), 1), SlotBelt);
    C.TryEquip(C.AddItem(Db.FindItem("obvazy"), 1), SlotBelt);
    // Stops on the inventory's size, not on I, and starts over in the list when it runs out: I =
    // 15 adds "sekera" again.
    for (size_t I = 0; C.Inventory.size() < 30; ++I) C.AddItem(Db.FindItem(Ids[I % Ids.size()]), 1);
    // Comes after the icons are written and before the panel is built, so the panel finds them in
    // the temporary folder.
    test::UseDataFolder(R->Dir.Path());
    R->Parent.SetFullSize(true);
    R->Container.Controls().InsertFront(&R->Parent);
    R->Panel = std::make_unique<TInventoryPanel>(&R->Owner, &R->Parent);
    R->Panel->SetShown(true);
    // The first rebuild happens outside the timing, and it creates the contents that CopyTree
    // reads.
    R->Panel->Rebuild(*R->Driver->Battle, R->Unit);
    return R;
  }();
  return *S;
}

void BM_InventoryRebuild(benchmark::State& State) {
  TInventoryScene& S = Inventory();
  for (auto _ : State) S.Panel->Rebuild(*S.Driver->Battle, S.Unit);
}
BENCHMARK(BM_InventoryRebuild)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// What the panel built, one entry per control, parents before their children.
struct TControlCopy {
  enum TKind { ckGroup, ckRectangle, ckLabel, ckImage, ckButton, ckScroll } Kind = ckGroup;
  // An index into the same vector, lower than the entry's own because parents are added first.
  int32_t Parent = -1;  // -1: the half's panel
  std::string Text;     // caption or URL
  float Width = 0, Height = 0, FontSize = 0, MaxWidth = 0;
  tavrel::TVector2 Translation;
  tavrel::TTavrelColor Colour;
  bool FullSize = false;
};

// Flattens the control tree depth first. The casts are tried in order and the first match decides,
// so a class derived from another in this chain has to be tested before it. A control that matches
// none stays a ckGroup, with size and position but no content.
void CopyTree(const tavrel::TTavrelUserInterface* C, int32_t Parent, std::vector<TControlCopy>& Out) {
  TControlCopy K;
  K.Parent = Parent;
  K.Width = C->Width();
  K.Height = C->Height();
  K.Translation = C->Translation();
  K.FullSize = C->FullSize();
  if (auto* L = dynamic_cast<const tavrel::TTavrelLabel*>(C)) {
    K.Kind = TControlCopy::ckLabel;
    K.Text = L->Caption();
    K.FontSize = L->FontSize();
    K.MaxWidth = L->MaxWidth();
    K.Colour = L->Color();
  } else if (auto* B = dynamic_cast<const tavrel::TTavrelButton*>(C)) {
    K.Kind = TControlCopy::ckButton;
    K.Text = B->Caption();
    K.FontSize = B->FontSize();
  } else if (auto* I = dynamic_cast<const tavrel::TTavrelImageControl*>(C)) {
    K.Kind = TControlCopy::ckImage;
    K.Text = I->Url();
  } else if (auto* R = dynamic_cast<const tavrel::TTavrelRectangleControl*>(C)) {
    K.Kind = TControlCopy::ckRectangle;
    K.Colour = R->Color();
  } else if (dynamic_cast<const tavrel::TTavrelScrollView*>(C)) {
    // Its scroll area comes with it: the copy goes on with the area's children.
    K.Kind = TControlCopy::ckScroll;
    Out.push_back(K);
    const int32_t Self = static_cast<int32_t>(Out.size()) - 1;
    // Walks the children of the scroll area, not of the view, and records the view as their
    // parent. Build makes the matching turn when it inserts under a scroll view.
    for (const tavrel::TTavrelUserInterface* Child : *static_cast<const tavrel::TTavrelScrollView*>(C)->ScrollArea())
      CopyTree(Child, Self, Out);
    return;
  }
  Out.push_back(K);
  // Kept as an index, because the recursion appends to Out and may reallocate it, which would
  // break a pointer or reference to the entry.
  const int32_t Self = static_cast<int32_t>(Out.size()) - 1;
  for (const tavrel::TTavrelUserInterface* Child : *C) CopyTree(Child, Self, Out);
}

// The same controls made and inserted one by one, both halves freed and made again each time.
void BM_BareInventoryControls(benchmark::State& State) {
  TInventoryScene& S = Inventory();
  std::vector<TControlCopy> Sheet, Equip;
  // Both halves are copied before the panel is hidden, while it still has the contents of its
  // latest rebuild.
  CopyTree(S.Panel->SheetContent, -1, Sheet);
  CopyTree(S.Panel->EquipContent, -1, Equip);
  S.Panel->SetShown(false);
  tavrel::TTavrelUserInterface* Halves[2] = {nullptr, nullptr};
  // Runs parallel to the copy being built: Made[i] is the control for Copy[i]. It is cleared for
  // each half, since parent indices start from 0 in each.
  std::vector<tavrel::TTavrelUserInterface*> Made;
  const auto Build = [&](const std::vector<TControlCopy>& Copy, tavrel::TTavrelUserInterface* Panel) {
    Made.clear();
    for (const TControlCopy& K : Copy) {
      tavrel::TTavrelUserInterface* Into = K.Parent < 0 ? Panel : Made[static_cast<size_t>(K.Parent)];
      if (auto* Scroll = dynamic_cast<tavrel::TTavrelScrollView*>(Into)) Into = Scroll->ScrollArea();
      // The half's first control belongs to the scene's owner and the rest belong to that first
      // control, so deleting the one pointer kept in Halves frees the whole half.
      tavrel::TComponent* Owner = Made.empty() ? static_cast<tavrel::TComponent*>(&S.Owner) : Made.front();
      tavrel::TTavrelUserInterface* C = nullptr;
      switch (K.Kind) {
        case TControlCopy::ckGroup: C = new tavrel::TTavrelUserInterface(Owner); break;
        case TControlCopy::ckRectangle: {
          auto* R = new tavrel::TTavrelRectangleControl(Owner);
          R->SetColor(K.Colour);
          C = R;
          break;
        }
        case TControlCopy::ckLabel: {
          auto* L = new tavrel::TTavrelLabel(Owner);
          L->SetCaption(K.Text);
          L->SetFontSize(K.FontSize);
          L->SetColor(K.Colour);
          // A recorded 0 is not passed on, so the label keeps its default.
          if (K.MaxWidth > 0) L->SetMaxWidth(K.MaxWidth);
          C = L;
          break;
        }
        case TControlCopy::ckImage: {
          auto* I = new tavrel::TTavrelImageControl(Owner);
          I->SetStretch(true);
          I->SetUrl(K.Text);
          C = I;
          break;
        }
        case TControlCopy::ckButton: {
          auto* B = new tavrel::TTavrelButton(Owner);
          B->SetCaption(K.Text);
          B->SetFontSize(K.FontSize);
          C = B;
          break;
        }
        case TControlCopy::ckScroll: {
          auto* V = new tavrel::TTavrelScrollView(Owner);
          V->ScrollBarWidth = 10;
          C = V;
          break;
        }
      }
      // Labels and buttons aren't given the recorded size; they are left to the size that follows
      // from their caption and font.
      if (K.Kind != TControlCopy::ckLabel && K.Kind != TControlCopy::ckButton) {
        C->SetWidth(K.Width);
        C->SetHeight(K.Height);
      }
      C->SetFullSize(K.FullSize);
      C->SetTranslation(K.Translation);
      // Made and inserted in copy order, so the parent is already in place when its children
      // arrive.
      Into->InsertFront(C);
      Made.push_back(C);
    }
    // Needs a copy with at least one entry, which holds because CopyTree records the control it is
    // called on.
    return Made.front();
  };
  for (auto _ : State) {
    // Null on the first iteration, where delete does nothing. Afterwards the previous pair is
    // freed inside the timing, so an iteration covers both tearing down and building.
    delete Halves[0];
    delete Halves[1];
    Halves[0] = Build(Sheet, S.Panel->SheetPanel);
    Halves[1] = Build(Equip, S.Panel->EquipPanel);
  }
  // The last pair is still inserted in the panel's halves and has to go before the panel is shown
  // again.
  delete Halves[0];
  delete Halves[1];
  State.counters["controls"] = static_cast<double>(Sheet.size() + Equip.size());
  S.Panel->SetShown(true);
  // Gives the panel its own contents back, because the next repetition starts by copying them.
  S.Panel->Rebuild(*S.Driver->Battle, S.Unit);
}
BENCHMARK(BM_BareInventoryControls)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
