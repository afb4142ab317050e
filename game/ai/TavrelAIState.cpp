// The saved AI state: the director, its squads and its agents as one JSON object.
#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

using TJson = nlohmann::ordered_json;

namespace {

// Turns the director, its squads and its agents into ordered JSON and puts such an object back
// onto a director that already has its Rules and agents. Actors are stored by name and looked up
// again through the rules adapter, so entries whose actor is no longer found are dropped.
// LoadState checks the schema and the array shapes first, then applies director values, squads,
// agents and finally the member order. The small readers fall back to a default for a missing or
// mistyped value, which lets an incomplete state load.
constexpr int32_t SchemaVersion = 1;

TJson TileToJson(const TAITile& T) { return TJson::array({T.X, T.Y, T.Z}); }

// An integral number inside 32 bits, else Default.
int32_t ReadInt32(const TJson& Value, int32_t Default) {
  // The library reports unsigned numbers as integers too, so they are tested separately: reading
  // 2^63 or more as int64_t would wrap to a negative number and could pass the range test.
  if (Value.is_number_integer()) {
    if (Value.is_number_unsigned()) {
      const uint64_t U = Value.get<uint64_t>();
      return U <= static_cast<uint64_t>(INT32_MAX) ? static_cast<int32_t>(U) : Default;
    }
    const int64_t I = Value.get<int64_t>();
    return I >= INT32_MIN && I <= INT32_MAX ? static_cast<int32_t>(I) : Default;
  }
  // A whole number written with a fraction part is accepted, so 3.0 gives 3, while 3.5 gives
  // Default. The range test comes before the cast because casting an out-of-range double to
  // int32_t is undefined.
  if (Value.is_number_float()) {
    const double D = Value.get<double>();
    if (std::isfinite(D) && D == std::floor(D) && D >= INT32_MIN && D <= INT32_MAX) return static_cast<int32_t>(D);
  }
  return Default;
}

// Accepts two or three elements. [4, 7] sets X and Y and leaves Z as TAITile initialises it; a
// value that is no array, or has fewer than two elements, gives a default tile.
TAITile TileFromJson(const TJson& Value) {
  TAITile T;
  if (!Value.is_array() || Value.size() < 2) return T;
  T.X = ReadInt32(Value[0], 0);
  T.Y = ReadInt32(Value[1], 0);
  if (Value.size() >= 3) T.Z = ReadInt32(Value[2], 0);
  return T;
}

// Gives null for a non-object as well as for a missing key, so the getters below can be used on
// any JSON value. The pointer refers into Object and is valid only while Object lives unchanged.
const TJson* Member(const TJson& Object, const char* Key) {
  if (!Object.is_object()) return nullptr;
  auto It = Object.find(Key);
  return It == Object.end() ? nullptr : &*It;
}

int32_t GetInt(const TJson& O, const char* Key, int32_t Default) {
  const TJson* V = Member(O, Key);
  return V ? ReadInt32(*V, Default) : Default;
}

// A number beyond single precision becomes the largest finite float of its sign: an infinity
// would be written back as null.
float GetFloat(const TJson& O, const char* Key, float Default) {
  const TJson* V = Member(O, Key);
  if (!V || !V->is_number()) return Default;
  // The clamp is done in double, before the cast, because converting a double outside the float
  // range is undefined.
  constexpr double Largest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(V->get<double>(), -Largest, Largest));
}

bool GetBool(const TJson& O, const char* Key, bool Default) {
  const TJson* V = Member(O, Key);
  return V && V->is_boolean() ? V->get<bool>() : Default;
}

std::string GetString(const TJson& O, const char* Key, const std::string& Default = std::string()) {
  const TJson* V = Member(O, Key);
  return V && V->is_string() ? V->get<std::string>() : Default;
}

// A key that holds something other than an array is treated like a missing one, so callers need a
// single null test.
const TJson* GetArray(const TJson& O, const char* Key) {
  const TJson* V = Member(O, Key);
  return V && V->is_array() ? V : nullptr;
}

// --- Shape checks, made before anything is applied.

[[noreturn]] void BadShape(const std::string& Path, const char* What) {
  throw EConvertError(Format("%s: %s", Path, What));
}

// Only the elements are checked. A missing key or a non-array passes, because the loaders skip
// those through GetArray. The error path names the element, for example "ai.squads[2]".
void CheckObjects(const TJson& O, const char* Key, const std::string& Path) {
  if (const TJson* A = GetArray(O, Key))
    for (size_t I = 0; I < A->size(); ++I)
      if (!(*A)[I].is_object()) BadShape(Format("%s.%s[%d]", Path, Key, static_cast<int64_t>(I)), "prvek není objekt");
}

void CheckStrings(const TJson& O, const char* Key, const std::string& Path) {
  if (const TJson* A = GetArray(O, Key))
    for (size_t I = 0; I < A->size(); ++I)
      if (!(*A)[I].is_string())
        BadShape(Format("%s.%s[%d]", Path, Key, static_cast<int64_t>(I)), "prvek není textový řetězec");
}

// The loaders call get<std::string>() directly on elements of these arrays, and that throws on any
// other type. Checking them up front keeps such an error from striking when half of the state has
// been applied.
void CheckShape(const TJson& O) {
  CheckStrings(O, "factions", "ai");
  CheckObjects(O, "squads", "ai");
  if (const TJson* Squads = GetArray(O, "squads"))
    for (size_t I = 0; I < Squads->size(); ++I) {
      const TJson& S = (*Squads)[I];
      const std::string Path = Format("ai.squads[%d]", static_cast<int64_t>(I));
      // These checks go from the outside in: memory elements must be known to be objects before
      // their seenBy lists are looked at.
      CheckObjects(S, "memory", Path);
      CheckStrings(S, "members", Path);
      if (const TJson* Memory = GetArray(S, "memory"))
        for (size_t J = 0; J < Memory->size(); ++J)
          CheckStrings((*Memory)[J], "seenBy", Format("%s.memory[%d]", Path, static_cast<int64_t>(J)));
    }
  CheckObjects(O, "agents", "ai");
  if (const TJson* Agents = GetArray(O, "agents"))
    for (size_t I = 0; I < Agents->size(); ++I) {
      const TJson& A = (*Agents)[I];
      const std::string Path = Format("ai.agents[%d]", static_cast<int64_t>(I));
      CheckStrings(A, "protect", Path);
      CheckObjects(A, "grudges", Path);
      CheckObjects(A, "rules", Path);
    }
}

TAIAlertLevel AlertFromText(const std::string& S) {
  // The index of the name is used directly as the enum value, so the names must stand in the order
  // of TAIAlertLevel. An unknown text gives alCalm.
  const int32_t I = AIFindTextName(TavrelEnumTypeInfo(static_cast<TAIAlertLevel*>(nullptr)), S);
  return I < 0 ? alCalm : static_cast<TAIAlertLevel>(I);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Squad

TJson TAISquad::ToJson() const {
  // Without a rules adapter actors cannot be named: priorityTarget is then left out and the seenBy
  // and members lists stay empty, while memory entries still carry the name stored in them.
  TAIRulesAdapter* R = FDirector ? FDirector->Rules : nullptr;
  TJson O = TJson::object();
  O["name"] = FSquadName;
  O["panicUntilRound"] = PanicUntilRound;
  O["fleeDirX"] = FleeDirX;
  O["fleeDirY"] = FleeDirY;
  O["deadMembers"] = DeadMembers;
  O["memoryRounds"] = MemoryRounds;
  O["threatRange"] = ThreatRange;
  if (FPriorityTarget && R) O["priorityTarget"] = R->ActorName(FPriorityTarget);
  TJson Memory = TJson::array();
  for (const auto& E : FMemory) {
    TJson M = TJson::object();
    M["actor"] = E->Name;
    M["tile"] = TileToJson(E->Tile);
    M["round"] = E->Round;
    M["visible"] = E->Visible;
    TJson Seen = TJson::array();
    if (R)
      for (TAIAgent* A : E->SeenBy)
        if (A->Actor()) Seen.push_back(R->ActorName(A->Actor()));
    M["seenBy"] = std::move(Seen);
    Memory.push_back(std::move(M));
  }
  O["memory"] = std::move(Memory);
  // The tiles the members chose in this round (a later member's move avoids them).
  TJson Reserved = TJson::array();
  // Reservations are held as packed keys but written as tiles; FromJson packs them again with
  // TileKey.
  for (const uint64_t K : FReserved) Reserved.push_back(TileToJson(TileOfKey(K)));
  O["reserved"] = std::move(Reserved);
  // The order of this list matters: LoadState uses it to put the members back in the same order.
  TJson Members = TJson::array();
  if (R)
    for (TAIAgent* A : FMembers)
      if (A->Actor()) Members.push_back(R->ActorName(A->Actor()));
  O["members"] = std::move(Members);
  return O;
}

void TAISquad::FromJson(const TJson& O) {
  // The default is a round far in the past, so a state without this key does not leave the squad
  // in panic.
  PanicUntilRound = GetInt(O, "panicUntilRound", -1000000);
  FleeDirX = GetFloat(O, "fleeDirX", 0.0f);
  FleeDirY = GetFloat(O, "fleeDirY", 0.0f);
  DeadMembers = GetInt(O, "deadMembers", 0);
  // MemoryRounds and ThreatRange are settings, so a missing key keeps the current value, unlike
  // the fields above, which are reset.
  MemoryRounds = GetInt(O, "memoryRounds", MemoryRounds);
  ThreatRange = GetFloat(O, "threatRange", ThreatRange);
  FMemory.clear();
  // The cache is not part of the saved object, so it is emptied here to keep nothing computed from
  // the squad's previous state.
  FThreatCache.Clear();
  FReserved.clear();
  FPriorityTarget = nullptr;
  if (const TJson* Reserved = GetArray(O, "reserved"))
    for (const TJson& T : *Reserved) FReserved.push_back(TileKey(TileFromJson(T)));
  TAIRulesAdapter* R = FDirector ? FDirector->Rules : nullptr;
  // What follows needs actor names resolved. Without an adapter the squad ends up with an empty
  // memory and no priority target.
  if (!R) return;
  const std::string Target = GetString(O, "priorityTarget");
  if (!Target.empty())
    if (TAIActor* A = R->FindActor(Target)) SetPriorityTarget(A);
  if (const TJson* Memory = GetArray(O, "memory"))
    for (const TJson& M : *Memory) {
      const std::string Name = GetString(M, "actor");
      TAIActor* Actor = R->FindActor(Name);
      // An actor that is gone takes its memory entry with it, since an entry without an actor
      // could not be used as a target.
      if (!Actor) continue;
      auto E = std::make_unique<TAIMemoryEntry>();
      E->Actor = Actor;
      E->Name = Name;
      if (const TJson* T = Member(M, "tile")) E->Tile = TileFromJson(*T);
      E->Round = GetInt(M, "round", 0);
      E->Visible = GetBool(M, "visible", false);
      if (const TJson* Seen = GetArray(M, "seenBy"))
        for (const TJson& S : *Seen) {
          // FDirector cannot be null here, because R was obtained through it. Agents must exist
          // before squads are loaded, otherwise the seers are not found.
          TAIAgent* Seer = FDirector->AgentOf(R->FindActor(S.get<std::string>()));
          if (!Seer) continue;
          // SeenBy holds an agent once, even if the saved list repeats its name.
          if (std::find(E->SeenBy.begin(), E->SeenBy.end(), Seer) == E->SeenBy.end()) E->SeenBy.push_back(Seer);
          FreeNotification(Seer);
        }
      FMemory.push_back(std::move(E));
      FreeNotification(Actor);
    }
}

// ---------------------------------------------------------------------------------------------
// Agent

TJson TAIAgent::ToJson() const {
  TAIRulesAdapter* R = Rules();
  // A null actor or a missing adapter gives an empty name, which keeps the key present in the
  // object.
  auto NameOf = [R](TAIActor* A) { return R && A ? R->ActorName(A) : std::string(); };
  TJson O = TJson::object();
  O["actor"] = NameOf(Actor());
  // The key is written only for an agent in a squad; FromJson takes its absence as an order to
  // leave the current squad.
  if (FSquad) O["squad"] = FSquad->SquadName();
  O["alert"] = AIAlertText(Alert);
  O["alertSince"] = AlertSince;
  O["hasInvestigate"] = HasInvestigate;
  O["investigate"] = TileToJson(Investigate);
  O["searchCenter"] = TileToJson(SearchCenter);
  O["lookedRound"] = LookedRound;
  O["calmActedRound"] = CalmActedRound;
  O["phase"] = Phase;
  O["berserk"] = Berserk;
  O["hitAndRun"] = HitAndRun;
  O["factionOverride"] = FactionOverride;
  O["dismiss"] = Dismiss;
  O["masterLost"] = MasterLost;
  // For home and anchor the presence of the key is itself the flag, so HasHome and HasAnchor have
  // no keys of their own.
  if (HasHome) O["home"] = TileToJson(Home);
  if (HasAnchor) O["anchor"] = TileToJson(Anchor);
  if (FMaster && FMaster->Actor()) O["master"] = NameOf(FMaster->Actor());
  O["scheduleKey"] = ScheduleKey;
  // Only the progress along the patrol is stored. The points are not, so they must be set on the
  // agent before loading for the index to be clamped to them.
  O["patrolIndex"] = Patrol.Index;
  O["patrolWait"] = Patrol.WaitLeft;
  O["busy"] = Busy;
  O["busyTime"] = BusyTime;
  O["rtTimer"] = RtTimer;
  O["turnActions"] = TurnActions;
  TJson P = TJson::array();
  for (TAIActor* A : Protect) P.push_back(NameOf(A));
  O["protect"] = std::move(P);
  TJson G = TJson::array();
  for (const auto& Grudge : Grudges) {
    TJson X = TJson::object();
    X["actor"] = Grudge->Name;
    X["value"] = Grudge->Value;
    X["permanent"] = Grudge->Permanent;
    G.push_back(std::move(X));
  }
  O["grudges"] = std::move(G);
  TJson Rs = TJson::array();
  // Rules are stored by position without any identity, so the rule list must have the same order
  // at loading for the cooldowns to reach the right rules.
  for (const auto& Rule : RuleList) {
    TJson X = TJson::object();
    X["fired"] = Rule->Fired;
    X["lastFired"] = Rule->LastFired;
    Rs.push_back(std::move(X));
  }
  O["rules"] = std::move(Rs);
  return O;
}

void TAIAgent::FromJson(const TJson& O) {
  // Works on an existing agent and overwrites its state in place. R may be null; names then
  // resolve to nothing and the lists of protected actors and grudges end up empty.
  TAIRulesAdapter* R = Rules();
  // 1. The squad.
  const std::string SquadName = GetString(O, "squad");
  if (!SquadName.empty() && FDirector) {
    // LoadState handles squads before agents, so a saved squad is found here with its values
    // loaded; CreateSquad serves a name that was missing from the squad list.
    TAISquad* S = FDirector->FindSquad(SquadName);
    if (!S) S = FDirector->CreateSquad(SquadName);
    S->AddMember(this);
  } else if (SquadName.empty() && FSquad) {
    FSquad->RemoveMember(this);
  }
  // 2. Alert and the flags.
  Alert = AlertFromText(GetString(O, "alert", "calm"));
  AlertSince = GetInt(O, "alertSince", 0);
  HasInvestigate = GetBool(O, "hasInvestigate", false);
  // A missing key is passed on as a JSON null, which TileFromJson turns into a default tile.
  Investigate = TileFromJson(Member(O, "investigate") ? *Member(O, "investigate") : TJson());
  SearchCenter = TileFromJson(Member(O, "searchCenter") ? *Member(O, "searchCenter") : TJson());
  LookedRound = GetInt(O, "lookedRound", -1000000);
  CalmActedRound = GetInt(O, "calmActedRound", -1000000);
  Phase = GetInt(O, "phase", 0);
  Berserk = GetBool(O, "berserk", false);
  HitAndRun = GetBool(O, "hitAndRun", false);
  FactionOverride = GetString(O, "factionOverride");
  // A true flag also queues the agent for dismissal further down, because the director's queue is
  // not written by SaveState.
  Dismiss = GetBool(O, "dismiss", false);
  // Kept in a local because MasterLost is assigned again after SetMaster, so the final value does
  // not depend on what SetMaster does to it.
  const bool SavedMasterLost = GetBool(O, "masterLost", false);
  MasterLost = SavedMasterLost;
  // 3. Home and anchor.
  HasHome = Member(O, "home") != nullptr;
  if (HasHome) Home = TileFromJson(*Member(O, "home"));
  HasAnchor = Member(O, "anchor") != nullptr;
  if (HasAnchor) Anchor = TileFromJson(*Member(O, "anchor"));
  // 4. Schedule and patrol.
  ScheduleKey = GetString(O, "scheduleKey");
  Patrol.Index = GetInt(O, "patrolIndex", 0);
  Patrol.WaitLeft = GetInt(O, "patrolWait", 0);
  // With 5 points a saved index of 9 becomes 4. Without points there is no valid range, so the
  // index stays as read.
  if (!Patrol.Points.empty())
    Patrol.Index = std::clamp(Patrol.Index, 0, static_cast<int32_t>(Patrol.Points.size()) - 1);
  // 5. Real-time state.
  Busy = GetBool(O, "busy", false);
  BusyTime = GetFloat(O, "busyTime", 0.0f);
  RtTimer = GetFloat(O, "rtTimer", 0.0f);
  TurnActions = GetInt(O, "turnActions", 0);
  // 6. Dismissal.
  if (Dismiss && FDirector) FDirector->QueueDismissal(this);
  // 7. The master.
  const std::string MasterName = GetString(O, "master");
  if (!MasterName.empty()) {
    TAIAgent* M = (R && FDirector) ? FDirector->AgentOf(R->FindActor(MasterName)) : nullptr;
    SetMaster(M);
    // A master that was named but cannot be found counts as lost: a saved false with an unknown
    // name gives true.
    MasterLost = SavedMasterLost || !M;
  } else if (FMaster) {
    SetMaster(nullptr);
  }
  // 8. Protected actors.
  Protect.clear();
  if (const TJson* P = GetArray(O, "protect"))
    for (const TJson& Name : *P)
      if (TAIActor* A = R ? R->FindActor(Name.get<std::string>()) : nullptr) AddProtected(A);
  // 9. Grudges (capped by AddGrudge).
  Grudges.clear();
  if (const TJson* G = GetArray(O, "grudges"))
    for (const TJson& X : *G)
      if (TAIActor* A = R ? R->FindActor(GetString(X, "actor")) : nullptr)
        AddGrudge(A, GetFloat(X, "value", 0.0f), GetBool(X, "permanent", false));
  // 10. Rule cooldowns by position.
  if (const TJson* Rs = GetArray(O, "rules"))
    for (size_t I = 0; I < RuleList.size() && I < Rs->size(); ++I) {
      // The loop stops at the shorter list: surplus saved entries are ignored, and rules beyond
      // the saved list keep their current values.
      RuleList[I]->Fired = GetBool((*Rs)[I], "fired", false);
      RuleList[I]->LastFired = GetInt((*Rs)[I], "lastFired", -1000000);
    }
}

// ---------------------------------------------------------------------------------------------
// Director

TJson TAIDirector::SaveState() const {
  TJson O = TJson::object();
  O["schemaVersion"] = SchemaVersion;
  O["round"] = Round;
  // The raw generator state is saved, so the random sequence continues from the same point after
  // loading.
  O["random"] = FRandom.State;
  O["mode"] = FMode == dmRealTime ? "realtime" : "turnbased";
  O["roundTimer"] = RoundTimer;
  O["shareKnowledge"] = ShareKnowledge;
  O["jitterScale"] = JitterScale;
  O["reactionScale"] = ReactionScale;
  O["hostileThreshold"] = FFactions->HostileThreshold;
  O["allyThreshold"] = FFactions->AllyThreshold;
  std::vector<std::string> Lines;
  FFactions->CopyRelationsTo(Lines);
  // LoadState expects each line as first|second=value.
  O["factions"] = Lines;
  TJson Squads = TJson::array();
  for (TAISquad* S : FSquads) Squads.push_back(S->ToJson());
  O["squads"] = std::move(Squads);
  TJson Agents = TJson::array();
  // Agents without an actor are skipped, since loading finds an agent only through the name of its
  // actor.
  for (TAIAgent* A : FAgents)
    if (A->Actor()) Agents.push_back(A->ToJson());
  O["agents"] = std::move(Agents);
  return O;
}

void TAIDirector::LoadState(const TJson& O) {
  // Squads, agents and members are all tied to actors by name, so nothing could be restored
  // without the adapter.
  if (!Rules) throw EAIError("TAIDirector.LoadState: nejdřív nastavte Rules");
  if (const TJson* V = Member(O, "schemaVersion"); V && V->is_number()) {
    // The version is compared as a double, so a huge number cannot wrap into an accepted one. A
    // missing or non-numeric version is let through.
    const double Version = V->get<double>();
    if (Version > SchemaVersion) {
      // Limits the number only for the message: 1e12 is shown as 2147483647.
      const int32_t Shown = Version >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(Version);
      throw EAIError(Format("Uložený stav AI má novější schéma %d (podporováno %d)", Shown, SchemaVersion));
    }
  }
  // Last step that leaves the director untouched when it throws; the assignments start right after
  // it.
  CheckShape(O);

  Round = GetInt(O, "round", 0);
  {
    // Any integer gives its low 32 bits.
    uint32_t State = 12345;
    // For example -1 gives 4294967295 and 2^32 + 7 gives 7. A missing or non-integer value leaves
    // the fixed seed above.
    if (const TJson* V = Member(O, "random"); V && V->is_number_integer())
      State = V->is_number_unsigned() ? static_cast<uint32_t>(V->get<uint64_t>())
                                      : static_cast<uint32_t>(static_cast<uint64_t>(V->get<int64_t>()));
    // A state of 0 would draw zeros forever.
    FRandom.SetSeed(State);
  }
  // The comparison is exact, so any text other than "realtime" gives turn-based mode.
  FMode = GetString(O, "mode", "turnbased") == "realtime" ? dmRealTime : dmTurnBased;
  // The timer counts seconds into the current round; below 0 it would hold the rounds back for as
  // long. (Far past the round length, Update bounds the rounds it starts.)
  RoundTimer = std::max(GetFloat(O, "roundTimer", 0.0f), 0.0f);
  ShareKnowledge = GetBool(O, "shareKnowledge", ShareKnowledge);
  JitterScale = GetFloat(O, "jitterScale", JitterScale);
  ReactionScale = GetFloat(O, "reactionScale", ReactionScale);
  FFactions->HostileThreshold = GetInt(O, "hostileThreshold", FFactions->HostileThreshold);
  FFactions->AllyThreshold = GetInt(O, "allyThreshold", FFactions->AllyThreshold);

  // The relations are cleared only when a new list is present; without one the current relations
  // stay.
  if (const TJson* F = GetArray(O, "factions")) {
    FFactions->Clear();
    for (const TJson& Line : *F) {
      const std::string S = Line.get<std::string>();
      const size_t Eq = S.find('=');
      // For "a|b=-50" the key is "a|b" and the value -50, with "a" and "b" as the two factions. A
      // line without '=' is all value, with both names empty; a key without '|' becomes the second
      // name.
      const std::string Key = Eq == std::string::npos ? std::string() : S.substr(0, Eq);
      const std::string ValueText = Eq == std::string::npos ? S : S.substr(Eq + 1);
      int32_t Value = 0;
      // An unreadable number counts as a relation of 0 instead of stopping the load.
      if (!TryStrToInt(ValueText, Value)) Value = 0;
      const size_t Bar = Key.find('|');
      const std::string First = Bar == std::string::npos ? std::string() : Key.substr(0, Bar);
      const std::string Second = Bar == std::string::npos ? Key : Key.substr(Bar + 1);
      FFactions->SetRelation(First, Second, Value);
    }
  }

  // First pass: squads exist with their own values before agents join them. Squads that the state
  // does not mention are not removed.
  const TJson* Squads = GetArray(O, "squads");
  if (Squads)
    for (const TJson& S : *Squads) {
      const std::string Name = GetString(S, "name");
      TAISquad* Squad = FindSquad(Name);
      if (!Squad) Squad = CreateSquad(Name);
      Squad->FromJson(S);
    }

  if (const TJson* Agents = GetArray(O, "agents"))
    for (const TJson& A : *Agents) {
      TAIActor* Actor = Rules->FindActor(GetString(A, "actor"));
      if (!Actor) continue;
      TAIAgent* Agent = AgentOf(Actor);
      // The agent must belong to this director; an actor's agent under another one is left alone.
      if (Agent && Agent->Director() == this) Agent->FromJson(A);
    }

  // Third pass: agents joined their squads in the order of the agent list, so the saved member
  // order is rebuilt here. With members C, A, B and saved A, B, C, moving A to 0 gives A, C, B,
  // and moving B to 1 gives A, B, C. Members not named end up behind the named ones.
  if (Squads)
    for (const TJson& S : *Squads) {
      TAISquad* Squad = FindSquad(GetString(S, "name"));
      const TJson* Members = GetArray(S, "members");
      if (!Squad || !Members) continue;
      size_t Position = 0;
      for (const TJson& M : *Members) {
        TAIAgent* Agent = AgentOf(Rules->FindActor(M.get<std::string>()));
        auto It = std::find(Squad->FMembers.begin(), Squad->FMembers.end(), Agent);
        if (!Agent || It == Squad->FMembers.end()) continue;
        // The index is taken before the erase, which invalidates the iterator.
        const size_t From = static_cast<size_t>(It - Squad->FMembers.begin());
        if (From < Position) continue;  // named twice: already placed
        // Position is not greater than From here, so it is still a valid insertion point once the
        // list is one element shorter.
        Squad->FMembers.erase(It);
        Squad->FMembers.insert(Squad->FMembers.begin() + static_cast<std::ptrdiff_t>(Position), Agent);
        ++Position;
      }
    }
}

void TAIDirector::TryLoadState(const TJson& O) {
  // An EAIError keeps its own text, such as the one about a newer schema, because its handler
  // comes first. Other standard exceptions, for example from the JSON library, are turned into
  // EAIError, so callers need to handle one type.
  try {
    LoadState(O);
  } catch (const EAIError&) {
    throw;
  } catch (const std::exception& E) {
    throw EAIError(Format("Poškozený uložený stav AI: %s", E.what()));
  }
}

}  // namespace tavrel
