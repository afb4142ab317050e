// A battle played headless from a map text, a seed and command lines, for the battle tests: the
// battle's log lines of every command, the units' identities as text, and a data folder with
// portrait files.
//
// Commands (one per line; coordinates are column, row and an optional floor):
//   click X Y [F]     a left click on the cell
//   mode N            the pending action (0 move .. 6 spell)
//   endturn, endteam  Enter and Shift+Enter
//   F9                start or end the combat by hand
//   Tab               the next unit of the order
//   run               the run command
//   frames N          N frames of 1/30 s of the battle's update (walks, reactions, traps)
//   select NAME       selects the unit of that name
//   walk X Y [F]      the selected unit walks the path of its movement range to the cell
//   contact           the contact scan of exploration
//   ai                the computer acts: AIActing is set for the next command only
//   aim N             the aimed hit location (0 none)
//   burst, belt       the fire-mode toggle and the next belt item
//   throwweapon       throwing weapons instead of grenades, or back
//   feint TEXT        the feint of the next melee attack ("disarm", "brace", "twin")
//   stance N, turn N  the selected unit's stance and a turn by N eighths
//   cover, reload, swap, brace, search
//                     cover on or off, reload (or clear the jam), the next weapon, brace the spear,
//                     search for traps
//   spell ID          the selected unit's combat spell
//   partyall, mark NAME, saveparty N, recallparty N
//                     Ctrl+A, Shift + click on a unit, Ctrl + digit, Shift + digit
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/FilesTestUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/BattleTestUtils.h"
#include "game/battle/GameBattle.h"
#include "game/rules/DorvekCombat.h"

namespace quillan::test {

struct TBattleSetup {
  std::vector<std::string> Map;  // the map text, one line per entry
  uint32_t Seed = 1;
  int32_t Era = 2;
  bool ExploreStart = true;
  bool FogOfWar = true;
  std::vector<int32_t> HumanTeams = {1};
  std::string EnemyKind;
};

// A map without fog whose teams are all played by hand, so that no team spots another by itself
// and every unit can be ordered.
inline TBattleSetup HandPlayed(std::vector<std::string> Map) {
  TBattleSetup S;
  S.Map = std::move(Map);
  S.FogOfWar = false;
  S.HumanTeams = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  return S;
}

// A character of plain values: attributes and senses 10, life 20, FBU and PBU 30, luck 3/3, one
// round's ABP in the pool, no skills, no items.
inline std::unique_ptr<TCharacter> PlainCharacter(const std::string& Name) {
  auto C = std::make_unique<TCharacter>();
  C->Name = Name;
  C->Race = "clovek";
  C->Attributes = {10, 10, 10, 10};
  C->Senses = {10, 10, 10, 10, 10};
  C->MaxHp = C->Hp = 20;
  C->MaxFbu = C->Fbu = 30;
  C->MaxPbu = C->Pbu = 30;
  C->LuckMax = C->Luck = 3;
  C->AbpPool = C->AbpPerRound();
  return C;
}

class TBattleDriver {
 public:
  // The map and the battle with the setup's settings; no units yet.
  explicit TBattleDriver(const TBattleSetup& S) {
    GameDB();
    tavrel::TTavrelStringList Lines;
    for (const std::string& L : S.Map) Lines.Add(L);
    Map.LoadFromLines(Lines);
    Battle = std::make_unique<TBattle>(&Map);
    Battle->OnMessage = TBattleTextEvent::FromCallable(this, [this](const std::string& T) { FLog.push_back(T); });
    Battle->Seed = S.Seed;
    Battle->Era = S.Era;
    Battle->ExploreStart = S.ExploreStart;
    Battle->EnemyKind = S.EnemyKind;
    for (int32_t T = 1; T <= MaxTeam; ++T) Battle->TeamAI[static_cast<size_t>(T)] = true;
    for (const int32_t T : S.HumanTeams) Battle->TeamAI[static_cast<size_t>(T)] = false;
    if (!S.FogOfWar) Battle->SetFogOfWar(false);
  }

  void Spawn() { Battle->SpawnFromMap(nullptr, nullptr); }
  // Spawns with plain characters (see PlainCharacter) and starts.
  TBattleDriver& BeginPlain() {
    Spawn();
    for (const auto& U : Battle->Units) Plain(U->Name);
    Start();
    return *this;
  }
  // BeginPlain, then the combat by hand (F9): the viewing team's first unit is on turn.
  TBattleDriver& Fight() {
    BeginPlain();
    Command("F9");
    return *this;
  }
  void Start() { Battle->StartExploration(); }
  // Spawns and starts a new battle.
  TBattleDriver& Begin() {
    Spawn();
    Start();
    return *this;
  }

  // The log lines the commands wrote.
  std::vector<std::string> Run(const std::vector<std::string>& Commands) {
    const size_t From = FLog.size();
    for (const std::string& C : Commands) Command(C);
    return std::vector<std::string>(FLog.begin() + static_cast<std::ptrdiff_t>(From), FLog.end());
  }

  void Command(const std::string& Line) {
    std::istringstream In(Line);
    std::string Verb;
    In >> Verb;
    const bool AI = FNextByAI;
    FNextByAI = false;
    Battle->AIActing = AI;
    const auto Cell = [&In](int32_t& X, int32_t& Y, int32_t& F) {
      F = 0;
      if (!(In >> X >> Y)) throw std::runtime_error("a cell is missing");
      In >> F;
    };
    int32_t X, Y, F, N;
    if (Verb == "click") {
      Cell(X, Y, F);
      Battle->HandleClick(X, Y, F);
    } else if (Verb == "mode") {
      In >> N;
      Battle->SetActionMode(N);
    } else if (Verb == "endturn") {
      Battle->EndUnitTurn();
    } else if (Verb == "endteam") {
      Battle->EndTeamTurn();
    } else if (Verb == "F9") {
      Battle->ToggleCombat();
    } else if (Verb == "Tab") {
      Battle->SelectNextInOrder();
    } else if (Verb == "run") {
      Battle->ToggleRun();
    } else if (Verb == "frames") {
      In >> N;
      for (int32_t I = 0; I < N; ++I) Battle->Update(1.0f / 30);
    } else if (Verb == "select") {
      std::string Name;
      std::getline(In >> std::ws, Name);
      Battle->SelectUnit(Battle->UnitByName(Name));
    } else if (Verb == "walk") {
      Cell(X, Y, F);
      TGridPointList P;
      if (Battle->Selected && Battle->BuildPath(X, Y, F, P)) Battle->Selected->MoveAlongPath(P);
    } else if (Verb == "contact") {
      Battle->DetectContact();
    } else if (Verb == "ai") {
      FNextByAI = true;
    } else if (Verb == "aim") {
      In >> N;
      Battle->SetAimedLocation(N);
    } else if (Verb == "burst") {
      Battle->ToggleBurst();
    } else if (Verb == "belt") {
      Battle->NextBeltItem();
    } else if (Verb == "throwweapon") {
      Battle->ThrowWeapon = !Battle->ThrowWeapon;
    } else if (Verb == "feint") {
      In >> Battle->PendingFeint;
    } else if (Verb == "stance") {
      In >> N;
      Battle->SetStance(N);
    } else if (Verb == "turn") {
      In >> N;
      Battle->TurnSelected(N);
    } else if (Verb == "cover") {
      Battle->ToggleCover();
    } else if (Verb == "reload") {
      Battle->ReloadSelected();
    } else if (Verb == "swap") {
      Battle->SwapWeapon();
    } else if (Verb == "brace") {
      Battle->BraceSpear();
    } else if (Verb == "search") {
      Battle->Search();
    } else if (Verb == "spell") {
      std::string Id;
      In >> Id;
      Battle->ChooseSpell(GameDB().FindSpell(Id));
    } else if (Verb == "partyall") {
      Battle->SelectAllInParty();
    } else if (Verb == "mark") {
      std::string Name;
      std::getline(In >> std::ws, Name);
      Battle->ToggleInParty(Battle->UnitByName(Name));
    } else if (Verb == "saveparty") {
      In >> N;
      Battle->SaveParty(N);
    } else if (Verb == "recallparty") {
      In >> N;
      Battle->RecallParty(N);
    } else {
      throw std::runtime_error("unknown battle command: " + Line);
    }
    Battle->AIActing = false;
  }

  // Adds Count of the item to the unit's character, equipped in Slot (a firearm loaded).
  TInventoryItem* Give(const std::string& Name, const std::string& Id, int32_t Count = 1, int32_t Slot = SlotPack) {
    TCharacter& C = *Unit(Name).Character;
    const TItemDef* Def = GameDB().FindItem(Id);
    if (!Def) throw std::runtime_error("no item " + Id);
    TInventoryItem* I = C.AddItem(Def, Count);
    if (Def->Kind == ikFirearm && !Def->Magazines.empty()) {
      I->LoadedAmmo = Def->AmmoGroup;
      I->Rounds = Def->Magazines.front();
    }
    if (Slot != SlotPack && !C.TryEquip(I, Slot)) throw std::runtime_error("cannot equip " + Id);
    Battle->AfterAction(&Unit(Name), nullptr);
    return I;
  }

  // The log lines written since the mark.
  size_t Mark() const { return FLog.size(); }
  std::vector<std::string> Since(size_t From) const {
    return std::vector<std::string>(FLog.begin() + static_cast<std::ptrdiff_t>(std::min(From, FLog.size())), FLog.end());
  }

  // Replaces the unit's character by a plain one (see PlainCharacter) and returns it.
  TCharacter& Plain(const std::string& Name) {
    TTacticalUnit& U = Unit(Name);
    Battle->SetUnitCharacter(U, PlainCharacter(Name));
    return *U.Character;
  }

  TTacticalUnit& Unit(const std::string& Name) const {
    TTacticalUnit* U = Battle->UnitByName(Name);
    if (!U) throw std::runtime_error("no unit " + Name);
    return *U;
  }
  const std::vector<std::string>& Log() const { return FLog; }
  bool Logged(const std::string& Line) const {
    for (const std::string& L : FLog)
      if (L == Line) return true;
    return false;
  }

  // Each unit's name, kind, character and portrait, one line per unit.
  std::string UnitsText() const {
    std::string R;
    for (const auto& U : Battle->Units) {
      R += U->Name + "|" + U->Kind + "|" + std::to_string(U->Facing) + "|";
      if (U->Character) R += U->Character->Portrait + "|" + U->Character->ToJsonText();
      R += "\n";
    }
    return R;
  }

  TGridMap Map;
  std::unique_ptr<TBattle> Battle;

 private:
  std::vector<std::string> FLog;
  bool FNextByAI = false;
};

// The result the battle's next attack of A on T with the situation would have, rolled on copies of
// the two characters by the generator the attack will get: tests look for a seed with the roll
// they need.
inline TAttackResult PredictAttack(const TBattle& B, const TTacticalUnit& A, const TTacticalUnit& T, TAttackMode Mode,
                                   const TSituation& S) {
  TCharacter CA(*A.Character), CT(*T.Character);
  TDorvekRandom R = B.RandomFor(A.Name, T.Name, B.ActionCounter + 1);
  TAttackResult Result;
  ResolveAttack(Result, CA, CT, Mode, S, R);
  return Result;
}

// Sets the first seed from 1 up for which Wanted (called after the seed is set) holds; false when
// none of the first Tries does.
template <class F>
bool FindSeed(TBattle& B, F Wanted, uint32_t Tries = 5000) {
  for (uint32_t Seed = 1; Seed <= Tries; ++Seed) {
    B.Seed = Seed;
    if (Wanted()) return true;
  }
  return false;
}

// "tavrel-data:/" in a temporary folder with the game's objects.json and an empty picture
// images/portraits/<Id>.png for each id, while it lives.
class TPortraitData {
 public:
  explicit TPortraitData(const std::vector<std::string>& Ids) : FOld(tavrel::ApplicationDataOverride) {
    GameDB();
    const std::string Portraits = FDir / "images";
    std::filesystem::create_directories(Portraits + "/portraits");
    for (const std::string& Id : Ids) tavrel::testing::WriteFile(Portraits + "/portraits/" + Id + ".png", "");
    tavrel::testing::WriteFile(FDir / "objects.json",
                               tavrel::testing::ReadFile(std::string(TAVREL_SOURCE_DIR) + "/data/objects.json"));
    UseDataFolder(FDir.Path());
  }
  ~TPortraitData() { tavrel::ApplicationDataOverride = FOld; }
  TPortraitData(const TPortraitData&) = delete;
  TPortraitData& operator=(const TPortraitData&) = delete;

 private:
  tavrel::testing::TTempDir FDir;
  std::string FOld;
};

// How many of the lines begin with Prefix.
inline size_t LinesStarting(const std::vector<std::string>& Lines, const std::string& Prefix) {
  size_t N = 0;
  for (const std::string& S : Lines) N += S.rfind(Prefix, 0) == 0 ? 1 : 0;
  return N;
}

// Rows of Width floor cells, with the given digits at (X, Y) of floor 0.
inline std::vector<std::string> OpenRows(int32_t Width, int32_t Height,
                                         const std::vector<std::pair<std::pair<int32_t, int32_t>, char>>& Starts) {
  std::vector<std::string> Rows(static_cast<size_t>(Height), std::string(static_cast<size_t>(Width), '.'));
  for (const auto& [At, Digit] : Starts) Rows[static_cast<size_t>(At.second)][static_cast<size_t>(At.first)] = Digit;
  return Rows;
}

}  // namespace quillan::test
