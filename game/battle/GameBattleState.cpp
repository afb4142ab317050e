// The battle's saved state: the "units" array and the "battle" object, written in their fixed key
// order and read back with a default for every key that is missing or of another JSON type.
// Units are named everywhere in the battle object, so names are unique within a battle.
#include <algorithm>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameJsonInternal.h"
#include "game/rules/DorvekData.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// What a character sheet keeps only for the battle's current round and for the battle (the sheet's
// own file leaves it out): the ABP spent and whether it acted (its fatigue at the round's end),
// running, the readiness of the round's initiative, and the skill notches gained in this battle.
TDorvekJson CharacterRoundToJson(const TCharacter& C) {
  TDorvekJson O = TDorvekJson::object();
  O["abpSpent"] = C.AbpSpent;
  O["acted"] = C.Acted;
  O["running"] = C.Running;
  O["readiness"] = C.Readiness;
  O["readinessAbp"] = C.ReadinessAbp;
  TDorvekJson& Notches = O["battleNotches"] = TDorvekJson::object();
  for (const auto& [Id, N] : C.BattleSkillNotches) Notches[Id] = N;
  return O;
}

void CharacterRoundFromJson(const TDorvekJson& O, TCharacter& C) {
  C.AbpSpent = JsonInt(O, "abpSpent", 0);
  C.Acted = JsonBool(O, "acted", false);
  C.Running = JsonBool(O, "running", false);
  C.Readiness = JsonInt(O, "readiness", 0);
  C.ReadinessAbp = JsonInt(O, "readinessAbp", 0);
  C.BattleSkillNotches.clear();
  if (const TDorvekJson* Notches = JsonObject(O, "battleNotches"))
    for (const auto& [Id, N] : Notches->items())
      if (N.is_number()) C.BattleSkillNotches[Id] = JsonInt(*Notches, Id.c_str(), 0);
}

TDorvekJson NamesToJson(const TUnitRefs& List) {
  TDorvekJson A = TDorvekJson::array();
  for (const TTacticalUnit* U : List) A.push_back(U->Name);
  return A;
}

// Refills List with the units named by the array's strings; other entries and unknown names are
// skipped.
void NamesFromJson(const TBattle& B, const TDorvekJson* Array, TUnitRefs& List) {
  List.clear();
  if (!Array) return;
  for (const TDorvekJson& N : *Array)
    if (N.is_string())
      if (TTacticalUnit* U = B.UnitByName(N.get_ref<const std::string&>())) List.push_back(U);
}

int32_t TeamInRange(int32_t Team) { return std::clamp(Team, 1, MaxTeam); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

TDorvekJson TBattle::UnitsToJson() const {
  TDorvekJson A = TDorvekJson::array();
  for (const auto& P : Units) {
    const TTacticalUnit& U = *P;
    TDorvekJson O = TDorvekJson::object();
    O["name"] = U.Name;
    O["kind"] = U.Kind;
    O["faction"] = U.Faction;
    O["team"] = U.Team;
    O["x"] = U.X;
    O["y"] = U.Y;
    O["level"] = U.Floor;
    O["facing"] = U.Facing;
    O["stance"] = U.Stance;
    O["inCover"] = U.InCover;
    O["alerted"] = U.Alerted;
    O["coverDir"] = U.CoverDir;
    O["health"] = U.Health;
    O["maxHealth"] = U.MaxHealth;
    O["ap"] = U.Ap;
    O["maxAp"] = U.MaxAp;
    O["alive"] = U.IsAlive();
    if (U.Character) {
      O["character"] = U.Character->ToJson();
      O["round"] = CharacterRoundToJson(*U.Character);
    }
    A.push_back(std::move(O));
  }
  return A;
}

TDorvekJson TBattle::StateToJson() const {
  TDorvekJson O = TDorvekJson::object();
  O["turn"] = Turn;
  O["currentTeam"] = CurrentTeam;
  O["viewTeam"] = ViewTeam;
  O["playerTeam"] = PlayerTeam;
  O["teamCount"] = TeamCount;
  O["winner"] = Winner;
  O["fog"] = FogOfWar;
  O["spotted"] = Spotted.CommaText();
  O["era"] = std::string(EraIds[static_cast<size_t>(Era >= 0 && Era < EraCount ? Era : 0)]);
  O["seed"] = Seed;
  O["actionCounter"] = ActionCounter;
  O["started"] = Started;
  O["combat"] = Combat;
  O["exploreStart"] = ExploreStart;
  O["aimed"] = Aimed;
  O["burstSize"] = BurstSize;
  O["autoLuck"] = AutoLuck;
  std::string AI(MaxTeam, '0');
  for (int32_t T = 1; T <= MaxTeam; ++T)
    if (TeamAI[static_cast<size_t>(T)]) AI[static_cast<size_t>(T - 1)] = '1';
  O["teamAI"] = AI;
  if (Selected) O["selected"] = Selected->Name;
  if (CurrentUnit) O["currentUnit"] = CurrentUnit->Name;
  O["order"] = NamesToJson(Order);
  O["orderIndex"] = OrderIndex;
  O["done"] = NamesToJson(Done);
  O["roundUnits"] = NamesToJson(RoundUnits);
  O["surprised"] = NamesToJson(Surprised);
  TDorvekJson& Teams = O["teamOrder"] = TDorvekJson::array();
  for (const int32_t T : TeamOrder) Teams.push_back(T);
  O["teamIndex"] = TeamIndex;
  O["surpriseRound"] = SurpriseRound;
  std::string Diff;
  for (const int32_t I : TeamInitiative) Diff += IntToStr(I) + ",";
  O["teamDiff"] = Diff;
  TDorvekJson& Explored = O["explored"] = TDorvekJson::array();
  if (Vision)
    for (int32_t T = 1; T <= Vision->TeamCount(); ++T) Explored.push_back(Vision->ExploredToText(T));
  // What each team saw at its last look: the teams not on turn keep it until they look again.
  TDorvekJson& Visible = O["visible"] = TDorvekJson::array();
  if (Vision)
    for (int32_t T = 1; T <= Vision->TeamCount(); ++T) Visible.push_back(Vision->VisibleToText(T));
  O["objects"] = Objects ? Objects->ToJson() : TDorvekJson::object();
  return O;
}

// ---------------------------------------------------------------------------------------------
// Reading

void TBattle::UnitsFromJson(const TDorvekJson& Array, TComponent* Owner, TTavrelTransform* Parent) {
  TeamCount = 1;
  std::array<int32_t, MaxTeam + 1> Counter{};
  if (Array.is_array())
    for (const TDorvekJson& E : Array) {
      if (!E.is_object()) continue;
      const int32_t Team = TeamInRange(JsonInt(E, "team", 1));
      auto Unit = std::make_unique<TTacticalUnit>(Owner, Parent, JsonText(E, "name", "Jednotka"), Team, TeamColor(Team));
      Unit->Faction = JsonText(E, "faction", FactionId(Team));
      Unit->SetKind(JsonText(E, "kind", "soldier"));
      const int32_t Ordinal = ++Counter[static_cast<size_t>(Team)];
      std::unique_ptr<TCharacter> Character;
      if (const TDorvekJson* C = JsonObject(E, "character")) {
        Character = std::make_unique<TCharacter>();
        Character->FromJson(*C);
      } else {
        Character = GenerateCharacter(*Unit, Ordinal);
      }
      if (const TDorvekJson* Round = JsonObject(E, "round")) CharacterRoundFromJson(*Round, *Character);
      SetUnitCharacter(*Unit, std::move(Character));
      Unit->PlaceAt(JsonInt(E, "x", 1), JsonInt(E, "y", 1), JsonInt(E, "level", 0));
      Unit->SetFacing(JsonInt(E, "facing", 0));
      Unit->SetStance(std::clamp(JsonInt(E, "stance", 0), 0, 2));
      Unit->Alerted = JsonBool(E, "alerted", false);
      if (JsonBool(E, "inCover", false))
        Unit->TakeCover(JsonInt(E, "coverDir", 0));
      else
        Unit->CoverDir = JsonInt(E, "coverDir", 0) % 8 & 7;  // the cover last taken, written back as it was
      if (!JsonBool(E, "alive", true)) {
        // Dead whatever its sheet says, so that no later sync brings it back.
        if (Unit->Character) Unit->Character->Dead = true;
        Unit->SetDead();
      }
      Unit->RefreshVisuals();
      Units.push_back(std::move(Unit));
      TeamCount = std::max(TeamCount, Team);
    }
  CreateVision();
}

void TBattle::StateFromJson(const TDorvekJson& Object) {
  static const TDorvekJson Empty = TDorvekJson::object();
  const TDorvekJson& B = Object.is_object() ? Object : Empty;

  Turn = JsonInt(B, "turn", 1);
  CurrentTeam = TeamInRange(JsonInt(B, "currentTeam", 1));
  ViewTeam = TeamInRange(JsonInt(B, "viewTeam", 1));
  TeamCount = TeamInRange(JsonInt(B, "teamCount", TeamCount));
  Winner = std::clamp(JsonInt(B, "winner", 0), 0, MaxTeam);
  FogOfWar = JsonBool(B, "fog", true);
  Spotted.SetCommaText(JsonText(B, "spotted", ""));
  Era = EraIndex(JsonText(B, "era", "fantasy"));
  // A seed outside 0..2^32 − 1 is no seed of this battle: the current one stays.
  JsonUInt32Exact(B, "seed", Seed);
  ActionCounter = JsonInt(B, "actionCounter", 0);
  Started = JsonBool(B, "started", true);
  Combat = JsonBool(B, "combat", true);
  ExploreStart = JsonBool(B, "exploreStart", ExploreStart);
  // Only what the battle itself sets: no aim or a hit location 2..12, bursts of up to 5.
  Aimed = JsonInt(B, "aimed", 0);
  if (Aimed != 0 && (Aimed < 2 || Aimed > 12)) Aimed = 0;
  BurstSize = std::clamp(JsonInt(B, "burstSize", 0), 0, 5);
  if (JsonBool(B, "burst", false) && BurstSize == 0) BurstSize = 3;
  AutoLuck = JsonBool(B, "autoLuck", true);

  if (const TDorvekJson* O = JsonObject(B, "objects"))
    Objects->FromJson(*O);
  else
    Objects->Populate(Era, Seed);

  const std::string AI = JsonText(B, "teamAI", "011111111");
  for (int32_t T = 1; T <= MaxTeam; ++T)
    TeamAI[static_cast<size_t>(T)] = static_cast<int32_t>(AI.size()) >= T && AI[static_cast<size_t>(T - 1)] == '1';
  // A save without the player's team: the team that a start gives the player.
  PlayerTeam = TeamInRange(JsonInt(B, "playerTeam", FirstHumanTeam(1)));
  // Written while the screen followed the computer's turns: the player's team is shown again.
  const bool Followed = IsTeamAI(ViewTeam) && ViewTeam != PlayerTeam;
  if (Followed) ViewTeam = PlayerTeam;

  for (const bool Seen : {false, true})
    if (const TDorvekJson* Cells = JsonArray(B, Seen ? "visible" : "explored"); Cells && Vision) {
      const size_t N = std::min(Cells->size(), static_cast<size_t>(Vision->TeamCount()));
      for (size_t I = 0; I < N; ++I)
        if ((*Cells)[I].is_string())
          Vision->CellsFromText(static_cast<int32_t>(I) + 1, Seen, (*Cells)[I].get_ref<const std::string&>());
    }

  NamesFromJson(*this, JsonArray(B, "order"), Order);
  OrderIndex = JsonInt(B, "orderIndex", 0);
  NamesFromJson(*this, JsonArray(B, "done"), Done);
  if (const TDorvekJson* R = JsonArray(B, "roundUnits")) {
    NamesFromJson(*this, R, RoundUnits);
  } else {
    RoundUnits.clear();
    for (const auto& U : Units) RoundUnits.push_back(U.get());
  }
  NamesFromJson(*this, JsonArray(B, "surprised"), Surprised);
  SurpriseRound = JsonBool(B, "surpriseRound", false);

  TeamOrder.clear();
  if (const TDorvekJson* T = JsonArray(B, "teamOrder"))
    for (const TDorvekJson& V : *T)
      TeamOrder.push_back(V.is_number() ? static_cast<int32_t>(JsonToWhole(V, 0, MaxTeam)) : 0);
  // The turn advance counts up from here: keep it inside the team order (or just before it).
  TeamIndex = std::clamp(JsonInt(B, "teamIndex", 0), -1, static_cast<int32_t>(TeamOrder.size()));

  TeamInitiative.fill(0);
  {
    const std::string Diff = JsonText(B, "teamDiff", "");
    std::string_view Rest = Diff;
    for (size_t I = 0; I < TeamInitiative.size(); ++I) {
      const size_t Comma = Rest.find(',');
      TeamInitiative[I] = StrToIntDef(Rest.substr(0, Comma), 0);
      if (Comma == std::string_view::npos) break;
      Rest.remove_prefix(Comma + 1);
    }
  }

  CurrentUnit = nullptr;
  if (const TDorvekJson* N = JsonMember(B, "currentUnit"); N && N->is_string())
    CurrentUnit = UnitByName(N->get_ref<const std::string&>());
  if (!CurrentUnit && OrderIndex >= 0 && OrderIndex < OrderCount()) CurrentUnit = Order[static_cast<size_t>(OrderIndex)];
  // In exploration the team on turn is the shown one, with one of its units.
  if (Followed && Started && !Combat) {
    CurrentTeam = ViewTeam;
    if (CurrentUnit && CurrentUnit->Team != ViewTeam) CurrentUnit = nullptr;
    for (const auto& U : Units)
      if (!CurrentUnit && U->Team == ViewTeam && U->CanAct()) CurrentUnit = U.get();
  }

  UpdateVision();

  Selected = nullptr;
  TTacticalUnit* Select = nullptr;
  if (const TDorvekJson* N = JsonMember(B, "selected"); N && N->is_string())
    Select = UnitByName(N->get_ref<const std::string&>());
  if (Followed && Select && Select->Team != ViewTeam) Select = nullptr;
  SelectUnit(Select ? Select : CurrentUnit);

  // Exploration has no rounds and nobody's turn: its units walk freely.
  if (Exploring())
    Log("Hra načtena: průzkum – jednotky chodí volně.");
  else if (CurrentUnit)
    Log(Format("Hra načtena: kolo %d, na řadě %s.", Turn, CurrentUnit->DisplayName()));
  else
    Log(Format("Hra načtena: kolo %d.", Turn));
  NotifyChanged();
  if (CurrentUnit && OnUnitTurn) OnUnitTurn(CurrentUnit);
}

}  // namespace quillan
