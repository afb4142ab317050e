/*
 * Runs the turn and real-time stepping of one AI character and answers who its enemies are, what
 * it knows and what it guards. In turn mode the host calls StartTurn, then NextAction for each
 * step, and reports what it carries out through SetLastDecision; in real time Update does the same
 * on a timer. Attitude combines factions, personal grudges and the profile, while knowledge of
 * others is read from the squad's memory. World and rules are reached through the director, so
 * most questions need one to be set. Links to other components are raw pointers that Notification
 * clears when their targets go away.
 */
#include "game/ai/TavrelAIAgent.h"

#include <algorithm>
#include <cmath>

#include "base/TavrelStringUtils.h"
#include "base/TavrelPropertyAccess.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/ai/TavrelAIProfile.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Rules, schedule, patrol

bool TAIRule::IsReady(int32_t Round) const {
  if (Once && Fired) return false;
  // Widened to 64 bits so the subtraction cannot overflow. LastFired starts at -1000000, so a rule
  // that has not fired yet is ready in round 0 for any cooldown up to 1000000.
  return static_cast<int64_t>(Round) - LastFired >= Cooldown;
}

void TAISchedule::AddEntry(int32_t FromMinute, const std::string& Activity, const std::string& Place) {
  // Minutes of a day run from 0 to 1439; values outside are moved to the nearer end.
  FromMinute = std::clamp(FromMinute, 0, 1439);
  // Equal start minutes are passed over, so a later addition lands behind the earlier one and is
  // the one EntryAt picks.
  size_t I = 0;
  while (I < Entries.size() && Entries[I].FromMinute <= FromMinute) ++I;
  Entries.insert(Entries.begin() + static_cast<std::ptrdiff_t>(I), TAIScheduleEntry{FromMinute, Activity, Place});
}

bool TAISchedule::EntryAt(int32_t Minute, TAIScheduleEntry& Entry) const {
  if (Entries.empty()) return false;
  const TAIScheduleEntry* Found = nullptr;
  for (const TAIScheduleEntry& E : Entries)
    if (E.FromMinute <= Minute) Found = &E;
  // Before the first start of the day the previous day's last entry still runs: with entries at
  // 480 and 1320, minute 100 yields the one from 1320.
  Entry = Found ? *Found : Entries.back();
  return true;
}

bool TAIPatrol::PointTile(TAIWorld* World, int32_t PointIndex, TAITile& Tile) const {
  Tile = TAITile{};
  if (PointIndex < 0 || PointIndex >= static_cast<int32_t>(Points.size())) return false;
  const std::string Text(TrimView(Points[static_cast<size_t>(PointIndex)]));
  if (World && World->FindPlace(Text, Tile)) return true;
  // Text that is no known place must be a tile text. A parse error only means that the point has
  // no tile, so it does not reach the caller.
  try {
    Tile = ParseTileText(Text);
  } catch (const Exception&) {
    Tile = TAITile{};
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Construction and links

TAIAgent::TAIAgent(TComponent* Owner) : TTavrelBehavior(Owner) {}

TAIAgent::~TAIAgent() = default;

void TAIAgent::Publish(TPropertyTable& T) {
  T.Object("Profile", &TAIAgent::Profile, &TAIAgent::SetProfile);
  T.Float("DecisionInterval", &TAIAgent::DecisionInterval, &TAIAgent::SetDecisionInterval);
  T.Float("BusyTimeout", &TAIAgent::BusyTimeout, &TAIAgent::SetBusyTimeout);
  T.Integer("MaxActionsPerTurn", &TAIAgent::MaxActionsPerTurn, &TAIAgent::SetMaxActionsPerTurn, 8);
  T.String("HomeText", &TAIAgent::HomeText, &TAIAgent::SetHomeText);
  T.String("AnchorText", &TAIAgent::AnchorText, &TAIAgent::SetAnchorText);
  T.Event("OnDecision", &TAIAgent::OnDecision);
  T.Event("OnPhaseChange", &TAIAgent::OnPhaseChange);
  T.Event("OnDismiss", &TAIAgent::OnDismiss);
  T.Event("OnAlertChange", &TAIAgent::OnAlertChange);
}

void TAIAgent::BeforeDestruction() {
  // Links are undone while this object is still whole, and the inherited step comes last.
  // SetMaster also withdraws the free notification held with the master where it may.
  SetMaster(nullptr);
  if (FSquad) FSquad->RemoveMember(this);
  if (FDirector) FDirector->RemoveAgent(this);
  FDirector = nullptr;
  TTavrelBehavior::BeforeDestruction();
}

void TAIAgent::Notification(TComponent* Component, TOperation Operation) {
  TTavrelBehavior::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == FProfile) FProfile = nullptr;
  if (Component == FDirector) {
    FDirector = nullptr;
  }
  if (Component == FSquad) FSquad = nullptr;
  if (Component == FMaster) {
    FMaster = nullptr;
    // Only the master's removal sets this; assigning a different master through SetMaster, null
    // included, clears it again.
    MasterLost = true;
  }
  Protect.erase(std::remove(Protect.begin(), Protect.end(), Component), Protect.end());
  // Walking backwards keeps the remaining indexes valid while entries are erased.
  for (size_t I = Grudges.size(); I-- > 0;)
    if (Grudges[I]->Actor == Component) Grudges.erase(Grudges.begin() + static_cast<std::ptrdiff_t>(I));
  if (LastDecision.Target == Component) LastDecision.Target = nullptr;
}

void TAIAgent::SetProfile(TAIProfile* Value) {
  if (FProfile == Value) return;
  FProfile = Value;
  if (Value) FreeNotification(Value);
}

void TAIAgent::SetDirector(TAIDirector* Value) {
  if (FDirector == Value) return;
  if (FDirector) FDirector->RemoveAgent(this);
  // Set before AddAgent, so a nested SetDirector call with the same director returns at once.
  FDirector = Value;
  if (Value) {
    Value->AddAgent(this);
    FreeNotification(Value);
  }
}

void TAIAgent::SetMaster(TAIAgent* Value) {
  if (FMaster == Value) return;
  // Two agents share one free notification: while the old master still has this agent as its
  // own master, it keeps it, so that whichever goes first is forgotten by the other.
  if (FMaster && FMaster->FMaster != this) RemoveFreeNotification(FMaster);
  FMaster = Value;
  MasterLost = false;
  if (Value) FreeNotification(Value);
}

void TAIAgent::SetHome(const TAITile& Tile) {
  Home = Tile;
  HasHome = true;
}

void TAIAgent::SetAnchor(const TAITile& Tile) {
  Anchor = Tile;
  HasAnchor = true;
}

std::string TAIAgent::HomeText() const { return HasHome ? TileText(Home) : std::string(); }
std::string TAIAgent::AnchorText() const { return HasAnchor ? TileText(Anchor) : std::string(); }

void TAIAgent::SetHomeText(const std::string& Value) {
  // Blank text only drops the flag; the stored tile stays but is no longer used as home.
  if (TrimView(Value).empty()) {
    HasHome = false;
    return;
  }
  // The text is parsed before SetHome runs, so an exception from parsing leaves the old home in
  // place.
  SetHome(ParseTileText(Value));
}

void TAIAgent::SetAnchorText(const std::string& Value) {
  if (TrimView(Value).empty()) {
    HasAnchor = false;
    return;
  }
  SetAnchor(ParseTileText(Value));
}

void TAIAgent::AddRule(std::unique_ptr<TAIRule> Rule) {
  if (!Rule) return;
  // Finds the first rule of lower priority: a new rule of priority 3 added to 5, 3, 1 goes to
  // index 2, behind its equal.
  size_t I = 0;
  while (I < RuleList.size() && RuleList[I]->Priority >= Rule->Priority) ++I;
  RuleList.insert(RuleList.begin() + static_cast<std::ptrdiff_t>(I), std::move(Rule));
}

void TAIAgent::AddProtected(TAIActor* Other) {
  if (!Other || std::find(Protect.begin(), Protect.end(), Other) != Protect.end()) return;
  Protect.push_back(Other);
  FreeNotification(Other);
}

void TAIAgent::RemoveProtected(TAIActor* Other) {
  // The free notification is left in place, because a grudge against the same actor relies on it
  // too.
  Protect.erase(std::remove(Protect.begin(), Protect.end(), Other), Protect.end());
}

// ---------------------------------------------------------------------------------------------
// Adapters and self

TAIWorld* TAIAgent::World() const { return FDirector ? FDirector->World : nullptr; }
TAIRulesAdapter* TAIAgent::Rules() const { return FDirector ? FDirector->Rules : nullptr; }
// Needs a director with a world; callers check that first, as StartTurn and Update do.
TAITile TAIAgent::CurrentTile() const { return World()->ActorTile(Actor()); }

bool TAIAgent::IsAlive() const {
  TAIRulesAdapter* R = Rules();
  return Actor() && R && R->IsAlive(Actor());
}

float TAIAgent::LifeFraction() const { return Rules()->LifeFraction(Actor()); }

// ---------------------------------------------------------------------------------------------
// Attitude

std::string TAIAgent::MyFaction() const {
  // The override wins over the faction reported by the host's rules.
  if (!FactionOverride.empty()) return FactionOverride;
  TAIRulesAdapter* R = Rules();
  return R ? R->FactionOf(Actor()) : std::string();
}

bool TAIAgent::IsHostileTo(TAIActor* Other) const {
  if (!FDirector) return false;
  return FDirector->Factions().IsHostile(MyFaction(), FDirector->FactionOf(Other));
}

bool TAIAgent::IsAlliedTo(TAIActor* Other) const {
  if (!FDirector) return false;
  return FDirector->Factions().IsAllied(MyFaction(), FDirector->FactionOf(Other));
}

bool TAIAgent::IsEnemy(TAIActor* Other) const {
  // Without a profile nobody is an enemy.
  if (!Other || Other == Actor() || !FProfile) return false;
  if (IsHostileTo(Other)) return true;
  // Checked without regard to alliance, so a grudge turns even an ally into an enemy.
  if (GrudgeValue(Other) > 0.0f) return true;
  if (FProfile->IsAnimal() && FProfile->ThreatFromNeutral() && !IsAlliedTo(Other)) return true;
  return false;
}

void TAIAgent::AddGrudge(TAIActor* Other, float Value, bool Permanent) {
  if (!Other || Other == Actor()) return;
  for (auto& G : Grudges)
    if (G->Actor == Other) {
      // Grudges add up to at most 1: 0.75 plus 0.5 is stored as 1. Once permanent, a grudge stays
      // so whatever later calls pass.
      G->Value = std::min(G->Value + Value, 1.0f);
      G->Permanent = G->Permanent || Permanent;
      return;
    }
  auto G = std::make_unique<TAIGrudge>();
  G->Actor = Other;
  if (TAIRulesAdapter* R = Rules()) G->Name = R->ActorName(Other);
  G->Value = std::min(Value, 1.0f);
  G->Permanent = Permanent;
  Grudges.push_back(std::move(G));
  FreeNotification(Other);
}

float TAIAgent::GrudgeValue(TAIActor* Other) const {
  for (const auto& G : Grudges)
    if (G->Actor == Other) return G->Value;
  return 0.0f;
}

void TAIAgent::DecayGrudges() {
  if (!FProfile) return;
  for (size_t I = Grudges.size(); I-- > 0;) {
    TAIGrudge& G = *Grudges[I];
    // Permanent grudges do not fade. Others lose the profile's decay on each call and are erased
    // at zero: 0.5 with a decay of 0.25 is gone after two calls.
    if (G.Permanent) continue;
    G.Value -= FProfile->GrudgeDecay();
    if (G.Value <= 0.0f) Grudges.erase(Grudges.begin() + static_cast<std::ptrdiff_t>(I));
  }
}

// ---------------------------------------------------------------------------------------------
// Knowledge

bool TAIAgent::KnowsAbout(const TAIMemoryEntry* Entry) const {
  if (!Entry || !Entry->Visible || !Entry->Actor) return false;
  // Without shared knowledge an entry counts only if this agent is among those who saw it; with
  // sharing, any visible entry in the squad's memory will do.
  if (FDirector && !FDirector->ShareKnowledge)
    return std::find(Entry->SeenBy.begin(), Entry->SeenBy.end(), this) != Entry->SeenBy.end();
  return true;
}

int32_t TAIAgent::KnownEnemyCount() const {
  if (!FSquad) return 0;
  int32_t N = 0;
  for (const auto& E : FSquad->Memory())
    if (KnowsAbout(E.get()) && IsEnemy(E->Actor)) ++N;
  return N;
}

TAIActor* TAIAgent::NearestEnemy(float& Distance) const {
  // The largest float means no enemy was found, and any ordinary distance is below it. The strict
  // comparison further down keeps the first of equally near enemies.
  Distance = 3.4028235e38f;
  if (!FSquad) return nullptr;
  TAIActor* Best = nullptr;
  TAITile Own;
  bool HaveOwn = false;
  for (const auto& E : FSquad->Memory()) {
    if (!KnowsAbout(E.get()) || !IsEnemy(E->Actor)) continue;
    // The own tile is fetched once, at the first known enemy, so the world is not asked when there
    // is none.
    if (!HaveOwn) {
      Own = CurrentTile();
      HaveOwn = true;
    }
    const float D = Rules()->Distance(Own, E->Tile);
    if (D < Distance) {
      Distance = D;
      Best = E->Actor;
    }
  }
  return Best;
}

TAIActor* TAIAgent::WeakestEnemy() const {
  if (!FSquad) return nullptr;
  TAIActor* Best = nullptr;
  float BestLife = 0.0f;
  for (const auto& E : FSquad->Memory()) {
    if (!KnowsAbout(E.get()) || !IsEnemy(E->Actor)) continue;
    if (!Rules()->IsAlive(E->Actor)) continue;
    const float L = Rules()->LifeFraction(E->Actor);
    // The first living enemy is taken whatever its life; after that only a strictly lower fraction
    // replaces it.
    if (!Best || L < BestLife) {
      Best = E->Actor;
      BestLife = L;
    }
  }
  return Best;
}

TAITile TAIAgent::KnownTile(TAIActor* Other) const {
  if (FSquad)
    if (const TAIMemoryEntry* E = FSquad->FindMemory(Other)) return E->Tile;
  // An actor missing from memory yields the agent's own tile, so the result alone does not show
  // whether the position is known.
  return CurrentTile();
}

// ---------------------------------------------------------------------------------------------
// Guarding

bool TAIAgent::HasGuardPoint() const {
  // Tests the same sources as GuardPoint, so the two must change together; when this is false,
  // GuardPoint falls back to the current tile.
  return (FMaster && FMaster->Actor()) || !Protect.empty() || HasAnchor || HasHome;
}

TAITile TAIAgent::GuardPoint() const {
  // Order of precedence: the master, then the protected actors, then the anchor, then home.
  if (FMaster && FMaster->Actor()) return World()->ActorTile(FMaster->Actor());
  if (Protect.empty()) {
    if (HasAnchor) return Anchor;
    if (HasHome) return Home;
    return CurrentTile();
  }
  // Several protected actors are guarded at their average position. The sums are doubles so that
  // large coordinates cannot overflow, and the list is not empty here, so the division is sound.
  double SX = 0, SY = 0, SZ = 0;
  for (TAIActor* P : Protect) {
    const TAITile T = World()->ActorTile(P);
    SX += T.X;
    SY += T.Y;
    SZ += T.Z;
  }
  const double N = static_cast<double>(Protect.size());
  // In the default rounding mode halves go to the even number: X values 2 and 3 average 2.5 and
  // give 2.
  return TAITile{static_cast<int32_t>(std::nearbyint(SX / N)), static_cast<int32_t>(std::nearbyint(SY / N)),
                 static_cast<int32_t>(std::nearbyint(SZ / N))};
}

// ---------------------------------------------------------------------------------------------
// Stepping

TAIDecision TAIAgent::MakeDecision(TAIDecisionKind Kind, const TAITile& Tile) const {
  TAIDecision D;
  D.Valid = true;
  D.Kind = Kind;
  D.Tile = Tile;
  return D;
}

TAIDecision TAIAgent::DecideWait() const {
  // Real time has no turn to end, so waiting becomes a hold there.
  const bool RealTime = FDirector && FDirector->Mode() == dmRealTime;
  return MakeDecision(RealTime ? dkHold : dkEndTurn, CurrentTile());
}

bool TAIAgent::StartTurn() {
  // The links are tested before IsAlive and Think use them. False tells the host that this agent
  // takes no turn.
  if (!FDirector || !FProfile || !Actor() || !World() || !Rules() || !IsAlive()) return false;
  TurnActions = 0;
  Busy = false;
  Think();
  return !Dismiss;
}

void TAIAgent::NextAction(TAIDecision& Decision) {
  DecideStep(Decision);
  // Waiting and empty decisions do not use up an action, and the counter stops at its maximum
  // instead of overflowing.
  if (Decision.Valid && Decision.Kind != dkNone && Decision.Kind != dkEndTurn && Decision.Kind != dkHold &&
      TurnActions < INT32_MAX)
    ++TurnActions;
}

void TAIAgent::SetLastDecision(const TAIDecision& Decision) {
  if (!Decision.Valid || Decision.Kind == dkNone) return;
  LastDecision = Decision;
  // Real actions keep the agent busy until EndTurn or, in real time, until the timeout; waiting
  // leaves the flag alone.
  if (Decision.Kind != dkEndTurn && Decision.Kind != dkHold) {
    Busy = true;
    BusyTime = 0.0f;
  }
  // An animal whose profile retaliates by hit and run enters that state once it attacks someone it
  // holds a grudge against.
  if (Decision.Kind == dkAttack && FProfile && FProfile->IsAnimal() && FProfile->Retaliation() == rmHitAndRun &&
      GrudgeValue(Decision.Target) > 0.0f)
    HitAndRun = true;
  // Raised last, so the handler sees the state already updated.
  if (OnDecision) OnDecision(this, Decision);
}

void TAIAgent::EndTurn() {
  Busy = false;
  BusyTime = 0.0f;
}

void TAIAgent::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  TTavrelBehavior::Update(SecondsPassed, RemoveMe);
  if (Dismiss || !FDirector || FDirector->Mode() != dmRealTime || !FProfile || !World() || !Rules() || !Actor())
    return;
  if (Busy) {
    // If EndTurn does not arrive within the timeout, the agent frees itself and goes on in this
    // same update. SetLastDecision restarts the count with the next action.
    BusyTime += SecondsPassed;
    if (BusyTime < FBusyTimeout) return;
    Busy = false;
  }
  RtTimer += SecondsPassed;
  // The director's scale stretches the interval: 0.25 seconds with a scale of 2 means a decision
  // every 0.5 seconds at most.
  if (RtTimer < FDecisionInterval * FDirector->ReactionScale) return;
  // When the director refuses, the timer is not reset, so the agent asks again on the next update
  // instead of waiting a whole interval.
  if (!FDirector->TryThink()) return;
  RtTimer = 0.0f;
  if (!IsAlive()) return;
  Think();
  // Think may have dismissed the agent, which must then not act any more.
  if (Dismiss) return;
  // Each real-time decision counts as a turn of its own, so actions do not pile up in the counter.
  TurnActions = 0;
  TAIDecision D;
  NextAction(D);
  // Waits are not reported here, so in real time they neither replace LastDecision nor raise
  // OnDecision.
  if (D.Valid && D.Kind != dkNone && D.Kind != dkEndTurn && D.Kind != dkHold) SetLastDecision(D);
}

}  // namespace tavrel
