// The battle's creation and destruction, the services every other part of it uses (log, change
// notification, seeded generators, team names and colours), the lookups and the occupancy hook
// of the map, and the portrait lookup.
#include "game/battle/GameBattle.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelFindFiles.h"
#include "transform/TavrelTransform.h"

namespace quillan {

using namespace tavrel;

namespace {

constexpr const char* PortraitFolder = "tavrel-data:/images/portraits/";

struct TTeamRow {
  const char* Name;
  const char* Faction;
  float R, G, B;
};
// Indexed by team number minus one, so the order of the rows is the numbering of the teams. Teams
// 3 and 7 share the faction "zver" but keep their own names and colours. MaxTeam is 9, so teams 8
// and 9 have no row and take the fallbacks of the callers.
constexpr std::array<TTeamRow, 7> TeamRows = {{
    {"Modří", "modri", 0.2f, 0.5f, 0.95f},
    {"Červení", "cerveni", 0.9f, 0.25f, 0.2f},
    {"Zvěř", "zver", 0.55f, 0.42f, 0.25f},
    {"Stráž", "straz", 0.85f, 0.75f, 0.2f},
    {"Civilisté", "civilisti", 0.85f, 0.85f, 0.85f},
    {"Šelmy", "selmy", 0.45f, 0.45f, 0.5f},
    {"Zvířata", "zver", 0.65f, 0.5f, 0.3f},
}};

// Team 7 gives the last row; 0, 8 and negative numbers give nullptr, so a caller has to test the
// result before it reads a field.
const TTeamRow* TeamRow(int32_t Team) {
  return Team >= 1 && Team <= static_cast<int32_t>(TeamRows.size()) ? &TeamRows[static_cast<size_t>(Team - 1)]
                                                                     : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Portraits

std::vector<std::string> FindPortraitUrl(const std::string& Race, const std::string& Gender) {
  std::vector<std::string> Ids;
  std::unique_ptr<TFileInfoList> Found = FindFilesList(PortraitFolder, Race + "_" + Gender + "_*.png", false, {});
  // A search without a result object counts as no portraits, so the caller gets an empty list.
  if (!Found) return Ids;
  Found->SortUrls();
  Ids.reserve(static_cast<size_t>(Found->Count()));
  for (const TFileInfo& F : *Found) Ids.push_back(FileNameWithoutExtension(F.Name));
  return Ids;
}

std::string PortraitUrl(const std::string& Id) { return Id.empty() ? std::string() : PortraitFolder + Id + ".png"; }

// ---------------------------------------------------------------------------------------------
// Creation

TBattle::TBattle(TGridMap* Map) : Grid(Map), Stats(std::make_unique<TBattleStats>()) {
  // Both string lists serve as sets: adding an entry that is already there changes nothing.
  Spotted.SetSorted(true);
  Spotted.SetDuplicates(dupIgnore);
  ReactionPairs.SetSorted(true);
  ReactionPairs.SetDuplicates(dupIgnore);
  // Team 1 starts with the player and teams 2 to 9 with the computer; entry 0 stays false and
  // stands for no team.
  for (int32_t T = 2; T <= MaxTeam; ++T) TeamAI[static_cast<size_t>(T)] = true;
  if (Grid) {
    // From here on the map asks this battle whether a cell is taken, so the hook must not outlive
    // the battle; the destructor takes it off.
    Grid->OnIsOccupied = TIsOccupiedEvent(this, &TBattle::IsCellOccupied);
    Grid->CostStraight = 1;
    Grid->CostDiagonal = 1;
    Grid->CostFloorChange = 2;
    Grid->RoughFactor = 2;
  }
  ActiveGridMap = Grid;
  Objects = std::make_unique<TObjectLayer>(Grid);
}

TBattle::~TBattle() {
  // The hook is removed only while it is still this battle's own, so one that something else has
  // installed on the map since then stays.
  if (Grid && Grid->OnIsOccupied == TIsOccupiedEvent(this, &TBattle::IsCellOccupied)) Grid->OnIsOccupied = nullptr;
  if (ActiveGridMap && ActiveGridMap == Grid) ActiveGridMap = nullptr;
  // The vision caches are keyed by the units: they go first.
  Vision.reset();
  Objects.reset();
  // These lists and the pointers below refer to units without owning them. They are emptied before
  // Units, which owns the units, so that none is left dangling.
  Done.clear();
  RoundUnits.clear();
  Surprised.clear();
  Party.clear();
  Order.clear();
  Stats.reset();
  Selected = CurrentUnit = Initiator = nullptr;
  Units.clear();
}

// ---------------------------------------------------------------------------------------------
// Services

void TBattle::Log(const std::string& Text) {
  if (!QuietLog) LogWrite("Battle", Text);
  if (OnMessage) OnMessage(Text);
}

void TBattle::LogRoll(const std::string& Text) {
  // Stored before the callback runs, so a handler that reads LastRulesText finds the new text.
  LastRulesText = Text;
  if (OnRulesText) OnRulesText(Text);
  TTavrelStringList Lines;
  Lines.SetText(Text);
  for (const std::string& L : Lines)
    if (!TrimView(L).empty()) LogWrite("Dorvek", "  " + L);
}

std::string TBattle::SpentAbpText(int32_t Spent, std::optional<int32_t> Left) const {
  // Before the start Exploring() is false too, so the cost is still written then.
  if (Exploring()) return std::string();
  return Left ? Format(" (−%d ABP, zbývá %d)", Spent, *Left) : Format(" (−%d ABP)", Spent);
}

void TBattle::NotifyChanged() {
  if (OnChange) OnChange(this);
}

TDorvekRandom TBattle::NewRandom(std::string_view Name, std::string_view Tag) {
  // A restored counter may stand at the top of its range: it wraps round instead of overflowing.
  ActionCounter = static_cast<int32_t>(static_cast<uint32_t>(ActionCounter) + 1u);
  return RandomFor(Name, Tag, ActionCounter);
}

TDorvekRandom TBattle::RandomFor(std::string_view Name, std::string_view Tag, int32_t Counter) const {
  // The text is the whole input of the generator: name "A", tag "x", counter 3 and seed 7 give
  // "A|x|3|7". Changing this format, or adding a NewRandom call ahead of others, changes the rolls
  // that follow in a battle replayed from the same seed.
  return TDorvekRandom(HashText(Format("%s|%s|%d|%u", Name, Tag, Counter, Seed)));
}

std::string TBattle::TeamName(int32_t Team) {
  const TTeamRow* R = TeamRow(Team);
  // A team without a row is named by its number, for example "Tým 8".
  return R ? std::string(R->Name) : "Tým " + std::to_string(Team);
}

std::string TBattle::FactionId(int32_t Team) {
  const TTeamRow* R = TeamRow(Team);
  return R ? std::string(R->Faction) : "tym" + std::to_string(Team);
}

TTavrelColor TBattle::TeamColor(int32_t Team) {
  const TTeamRow* R = TeamRow(Team);
  return R ? TTavrelColor{R->R, R->G, R->B, 1.0f} : TTavrelColor{0.6f, 0.6f, 0.6f, 1.0f};
}

void TBattle::SetFogOfWar(bool On) {
  // Setting the current value again neither logs nor notifies.
  if (FogOfWar == On) return;
  FogOfWar = On;
  Log(On ? "Fog of war zapnut." : "Fog of war vypnut.");
  NotifyChanged();
}

void TBattle::SetLighting(int32_t Darkness, const std::vector<TVector2>& LightPoints) {
  // Without a vision system the lighting is dropped, not kept for later, so CreateVision has to
  // come first.
  if (!Vision) return;
  Vision->BuildLightMap(Darkness, LightPoints, 4.5f);
  // Before the start only the light map is built; what the units see is left alone.
  if (Started) UpdateVision();
}

int32_t TBattle::LightLevelAt(int32_t X, int32_t Y, int32_t Floor) const {
  return Vision ? Vision->LightLevelAt(X, Y, Floor) : 0;
}

// ---------------------------------------------------------------------------------------------
// Lookups

TTacticalUnit* TBattle::UnitAt(int32_t X, int32_t Y, int32_t Floor) const {
  // Dead units are skipped, so a cell with only a body on it counts as free.
  for (const auto& U : Units)
    if (U->IsAlive() && U->X == X && U->Y == Y && U->Floor == Floor) return U.get();
  return nullptr;
}

TTacticalUnit* TBattle::UnitByName(std::string_view Name) const {
  // The dead are found too, and of two units with the same name the first in the list wins.
  for (const auto& U : Units)
    if (U->Name == Name) return U.get();
  return nullptr;
}

TTacticalUnit* TBattle::UnitByActor(const TTavrelTransform* Transform) const {
  if (!Transform) return nullptr;
  for (const auto& U : Units)
    if (U->Root() == Transform) return U.get();
  return nullptr;
}

// Answers from the table of FillOccupancy while FOccupancyReady is set, otherwise by searching
// units and traps. Both ways must follow the same rules, or a path search and a single query would
// disagree about a cell.
bool TBattle::IsCellOccupied(int32_t X, int32_t Y, int32_t Floor) {
  if (FOccupancyReady && Grid && Grid->InBounds(X, Y, Floor))
    return FOccupied[static_cast<size_t>(Grid->CellIndex(X, Y, Floor))] != 0;
  if (UnitAt(X, Y, Floor)) return true;
  if (!Selected || !Objects) return false;
  const TTrap* T = Objects->ArmedTrapAt(X, Y, Floor);
  // A trap the selected unit's team does not know leaves the cell free, so the map does not give
  // its place away and a unit can still walk onto it.
  return T && T->Place == tplFloor && T->IsKnownBy(Selected->Team);
}

// Needs a map, and leaves FOccupancyReady to the caller. The table is a snapshot: once a unit
// moves or dies, a trap changes or another team's unit is selected, it no longer holds.
void TBattle::FillOccupancy() {
  FOccupied.assign(Grid->Cells.size(), 0);
  for (const auto& U : Units)
    if (U->IsAlive() && Grid->InBounds(U->X, U->Y, U->Floor))
      FOccupied[static_cast<size_t>(Grid->CellIndex(U->X, U->Y, U->Floor))] = 1;
  if (!Selected || !Objects) return;
  // The first trap of a cell decides, as ArmedTrapAt finds it.
  for (const auto& T : Objects->Traps) {
    // The bounds test comes first because CellIndex below needs a cell of the map. If a cell holds
    // a disarmed trap and after it an armed one, TrapAt returns the first, the second is skipped
    // here, and the cell stays free.
    if (!Grid->InBounds(T->X, T->Y, T->Level) || Objects->TrapAt(T->X, T->Y, T->Level) != T.get()) continue;
    if (T->Armed && T->Place == tplFloor && T->IsKnownBy(Selected->Team))
      FOccupied[static_cast<size_t>(Grid->CellIndex(T->X, T->Y, T->Level))] = 1;
  }
}

}  // namespace quillan
