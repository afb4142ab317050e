// The set-up of a new battle: the units spawned at the map's team starts, their kinds by team,
// and their characters (animals, civilians, the prepared team, random characters by era).
#include <algorithm>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameMapGen.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekData.h"

namespace quillan {

using namespace tavrel;

namespace {

// The archetype of the guards of team 4 in an era.
const char* GuardArchetype(int32_t Era) { return Era == 2 ? "vojak" : Era == 3 ? "marinak" : "valecnik"; }

// A mod B for B > 0, never negative.
int32_t PositiveMod(int64_t A, int64_t B) { return static_cast<int32_t>(((A % B) + B) % B); }

// One id of the list picked by the generator; empty for an empty list (nothing drawn).
std::string PickPortrait(const std::vector<std::string>& Ids, TDorvekRandom& Rng) {
  if (Ids.empty()) return std::string();
  return Ids[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Ids.size())))];
}

// The soldier kind of the Ordinal-th unit of a team.
const char* SoldierKind(int32_t Ordinal) {
  // Ordinals count from 1 within a team, so unit 1 leads, unit 3 is the sniper, and units 2, 4, 5
  // and so on are plain soldiers.
  return Ordinal == 1 ? "soldier_leader" : Ordinal == 3 ? "soldier_sniper" : "soldier";
}

}  // namespace

// GenerateCharacter walks this list by ordinal, so the order of the entries decides who gets what:
// in era 1, with four entries, the fifth unit is a "valecnik" again. An era outside 0..3 uses list
// 0.
const std::vector<std::string_view>& ArchetypesForEra(int32_t Era) {
  static const std::vector<std::string_view> Lists[4] = {
      {"valecnik", "lucistnik", "mag_ohen", "zlodej", "knez", "druid"},
      {"valecnik", "lucistnik", "sermir", "zlodej"},
      {"vojak", "odstrelovac", "utocnik", "medik", "agent"},
      {"marinak", "lovec_odmen", "technik", "psionik", "tezky_pechotak"}};
  return Lists[Era >= 0 && Era < 4 ? Era : 0];
}

// The race is drawn by index, so adding or removing an entry changes the characters that an
// existing seed produces. Eras outside 0..3 fall back to list 0 here too.
const std::vector<std::string_view>& RacesForEra(int32_t Era) {
  static const std::vector<std::string_view> Lists[4] = {
      {"clovek", "elf", "trpaslik", "hobit", "barbar", "kroll"}, {"clovek"}, {"clovek"}, {"clovek", "android", "mutant"}};
  return Lists[Era >= 0 && Era < 4 ? Era : 0];
}

// Builds the sheet from a template plus small random additions, without the rules database. A kind
// that no template has gets the first template, so T is never null.
std::unique_ptr<TCharacter> CreateAnimalCharacter(const std::string& Name, TDorvekRandom& Rng, const std::string& Kind) {
  const TAnimalTemplate* T = &AnimalTemplates[0];
  for (const TAnimalTemplate& A : AnimalTemplates)
    if (A.Kind == Kind) T = &A;
  auto C = std::make_unique<TCharacter>();
  C->Name = Name;
  C->Race = "zvire";
  C->IsAnimal = true;
  C->Unarmed = std::string(T->Weapon);
  C->Attributes[AttrSila] = T->Strength + Rng.Below(3);
  C->Attributes[AttrObratnost] = T->Agility + Rng.Below(3);
  C->Attributes[AttrInteligence] = 2;
  C->Attributes[AttrCharisma] = 3;
  C->Senses = {10, 8, 8, 11, 8};
  // Template life plus one die per Dice: a Life of 10 with 2 dice that roll 3 and 5 gives 18.
  int32_t Life = T->Life;
  for (int32_t I = 0; I < T->Dice; ++I) Life += Rng.RollD6();
  C->MaxHp = Life;
  C->Hp = Life;
  // Three times the strength just rolled, so the attributes have to be set first: strength 12
  // gives 36.
  C->MaxFbu = 3 * C->Attributes[AttrSila];
  C->Fbu = C->MaxFbu;
  C->MaxPbu = 6;
  C->Pbu = 6;
  C->SetSkillLevel("beze_zbrane", 3);
  C->SetSkillLevel("schopnost_reagovat", 4);
  C->SetSkillLevel("uprk", 4);
  return C;
}

// Draws a name that nobody in the battle bears yet. Without a database, for an unknown race or
// with no names to choose from the result is empty. A race without female names uses its male list
// for "f".
std::string TBattle::PickPersonName(const std::string& Race, const std::string& Gender, TDorvekRandom& Rng) const {
  const TDorvekDB* Db = DorvekDB();
  const TRaceDef* R = Db ? Db->FindRace(Race) : nullptr;
  if (!R) return std::string();
  const std::vector<std::string>& Names = Gender == "f" && !R->NamesF.empty() ? R->NamesF : R->NamesM;
  if (Names.empty()) return std::string();
  // Taken by a unit's character, or kept for a character of the prepared team that a later unit
  // of team 1 is to be.
  const auto Taken = [this](const std::string& Name) {
    // Searches inside the whole name, because many units are called "unit name (person)": "Jan" is
    // taken as soon as one character's name contains it.
    const auto Holds = [&Name](const TCharacter* C) { return C && C->Name.find(Name) != std::string::npos; };
    if (std::any_of(Units.begin(), Units.end(), [&Holds](const auto& U) { return Holds(U->Character.get()); }))
      return true;
    return PreparedTeam &&
           std::any_of(PreparedTeam->begin(), PreparedTeam->end(), [&Holds](const auto& C) { return Holds(C.get()); });
  };
  std::string Name;
  for (int32_t Try = 0; Try < 30; ++Try) {
    Name = Names[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Names.size())))];
    if (!Taken(Name)) return Name;
  }
  // The draws found none: the first free name of the list after the last one drawn, else that
  // name with the lowest number that makes it a name of its own.
  const auto Last = static_cast<size_t>(std::find(Names.begin(), Names.end(), Name) - Names.begin());
  // Starts one past the last drawn name and wraps round: with 4 names and Last = 3 it tries 0, 1,
  // 2 and finally 3 again.
  for (size_t I = 1; I <= Names.size(); ++I)
    if (const std::string& Next = Names[(Last + I) % Names.size()]; !Taken(Next)) return Next;
  for (int32_t N = 2;; ++N)
    if (std::string Numbered = Format("%s %d", Name, N); !Taken(Numbered)) return Numbered;
}

// The generator is seeded from the unit's name, its ordinal and the battle seed, so these draws
// don't depend on how many other units drew. Names still do, since PickPersonName looks at the
// units already in the list. The unit's kind must be set before the call.
std::unique_ptr<TCharacter> TBattle::GenerateCharacter(TTacticalUnit& Unit, int32_t Ordinal) {
  TDorvekRandom Rng(HashText(Format("gen|%s|%d|%u", Unit.Name, Ordinal, Seed)));
  const TDorvekDB* Db = DorvekDB();

  // Animals and civilians are settled before the prepared team is looked at, so such a unit in
  // team 1 or 2 never receives a copy of a prepared character.
  if (Unit.IsAnimal) return CreateAnimalCharacter(Unit.Name, Rng, Unit.Kind);

  if (Unit.IsCivilian) {
    std::unique_ptr<TCharacter> C =
        Db ? Db->CreateRandomCharacter(Unit.Name, "clovek", "vojak", "zacatecnik", Rng) : std::make_unique<TCharacter>();
    // The character is created as a "vojak", and whatever that put in the inventory is removed
    // again.
    C->Inventory.clear();
    // Gender comes before the name and the portrait, which are both chosen by it.
    C->Gender = Rng.Below(2) == 0 ? "f" : "m";
    C->Name = Format("%s (%s)", Unit.Name, PickPersonName("clovek", C->Gender, Rng));
    C->Portrait = PickPortrait(FindPortraitUrl("clovek", C->Gender), Rng);
    return C;
  }

  if (PreparedTeam && !PreparedTeam->empty() && (Unit.Team == 1 || Unit.Team == 2)) {
    const int32_t Count = static_cast<int32_t>(PreparedTeam->size());
    // Ordinals beyond the team's size start over: with 4 templates, ordinal 5 gives (5 - 1) mod 4
    // = 0, the first one. PositiveMod keeps the index valid even for ordinal 0, which gives 3.
    const TCharacter* Template = (*PreparedTeam)[static_cast<size_t>(PositiveMod(int64_t(Ordinal) - 1, Count))].get();
    // The unit gets a copy because one template can serve several units. An empty slot in the team
    // gives a blank character.
    std::unique_ptr<TCharacter> C = Template ? CloneCharacter(*Template) : std::make_unique<TCharacter>();
    // Every person of the battle has a name of its own: the mirror in team 2 and a second copy of
    // a template in team 1 draw one.
    const bool NameTaken = std::any_of(Units.begin(), Units.end(), [&C](const auto& U) {
      return U->Character && U->Character->Name == C->Name;
    });
    if (Unit.Team == 2) {
      const std::vector<std::string> Ids = FindPortraitUrl(C->Race, C->Gender);
      const int32_t N = static_cast<int32_t>(Ids.size());
      if (N >= 2) {
        const auto It = std::find(Ids.begin(), Ids.end(), C->Portrait);
        const int32_t Current = It == Ids.end() ? 0 : static_cast<int32_t>(It - Ids.begin());
        // The offset runs from 1 to N - 1, so the mirror never gets the index it started from:
        // with N = 3, Current = 2 and a draw of 0 the index is (0 + 1 + 2) mod 3 = 0. A portrait
        // not in the list counts as index 0.
        C->Portrait = Ids[static_cast<size_t>((Rng.Below(N - 1) + 1 + Current) % N)];
      }
      C->Name = Format("%s (%s)", Unit.Name, PickPersonName(C->Race, C->Gender, Rng));
    } else if (Ordinal > Count || NameTaken) {
      C->Name = PickPersonName(C->Race, C->Gender, Rng);
    }
    return C;
  }

  const std::vector<std::string_view>* Archetypes = &ArchetypesForEra(Era);
  const std::vector<std::string_view>& Races = RacesForEra(Era);
  std::string Tier = CharacterTier;
  // Archetypes may point at this local list, so it has to live until the archetype is picked
  // below.
  const std::vector<std::string_view> Guard = {GuardArchetype(Era)};
  if (Unit.Team == 4) {
    Archetypes = &Guard;
    Tier = "zacatecnik";
  }
  // The order of draws is part of the result: race, then the character itself, gender, name and
  // portrait. Moving one changes the characters of every seed.
  const std::string Race(Races[static_cast<size_t>(Rng.Below(static_cast<int32_t>(Races.size())))]);
  const std::string Archetype(
      (*Archetypes)[static_cast<size_t>(PositiveMod(int64_t(Ordinal) - 1, static_cast<int64_t>(Archetypes->size())))]);
  std::unique_ptr<TCharacter> C =
      Db ? Db->CreateRandomCharacter(Unit.Name, Race, Archetype, Tier, Rng) : std::make_unique<TCharacter>();
  if (Rng.Below(2) == 0) C->Gender = "f";
  const std::string Person = PickPersonName(Race, C->Gender, Rng);
  // Units of the viewed team go by the person's name alone; the others keep the unit's name in
  // front.
  C->Name = Unit.Team == ViewTeam ? Person : Format("%s (%s)", Unit.Name, Person);
  C->Portrait = PickPortrait(FindPortraitUrl(Race, C->Gender), Rng);
  return C;
}

// Takes ownership of the sheet and refreshes the unit's fields that are derived from it. The sheet
// is stored first because the item searches below work on the unit. With a null character the unit
// counts as unarmed.
void TBattle::SetUnitCharacter(TTacticalUnit& Unit, std::unique_ptr<TCharacter> Character) {
  Unit.Character = std::move(Character);
  const TCharacter* C = Unit.Character.get();
  Unit.Armed = C && (WeaponForMode(*C, amFirearm) || WeaponForMode(*C, amRanged));
  const TInventoryItem* Grenade = FindGrenade(Unit);
  Unit.Grenades = Grenade ? Grenade->Count : 0;
  const TInventoryItem* Healing = FindHealingItem(Unit);
  Unit.HealingItems = Healing ? Healing->Charges : 0;
  Unit.SyncFromCharacter();
}

// Needs the final TeamCount and the filled unit list, so spawning and loading both call it after
// their loops.
void TBattle::CreateVision() {
  Vision.reset();
  Vision = std::make_unique<TVisionSystem>(Grid, TeamCount);
  for (int32_t T = 1; T <= TeamCount; ++T) Vision->UpdateTeam(T, Units);
}

// Walks the cells by floor, row and column, and that order gives the units their ordinals, hence
// their kinds and characters. Moving a start on the map can therefore change who stands where.
void TBattle::SpawnFromMap(TComponent* Owner, TTavrelTransform* Parent) {
  // Zero means that no seed was chosen. It is replaced before the loop because every character and
  // the herd of team 7 depend on it.
  if (Seed == 0) Seed = static_cast<uint32_t>(GameRandomBelow(2147483647)) + 1;
  std::array<int32_t, MaxTeam + 1> Counter{};
  TeamCount = 1;
  if (Grid)
    for (int32_t F = 0; F < Grid->Floors; ++F)
      for (int32_t Y = 0; Y < Grid->Height; ++Y)
        for (int32_t X = 0; X < Grid->Width; ++X) {
          const int32_t T = Grid->Cell(X, Y, F).Team;
          if (T < 1 || T > MaxTeam) continue;
          const int32_t N = ++Counter[static_cast<size_t>(T)];
          auto Unit = std::make_unique<TTacticalUnit>(Owner, Parent, Format("%s %d", TeamName(T), N), T, TeamColor(T));
          Unit->Faction = FactionId(T);
          switch (T) {
            case 3: Unit->SetKind("deer"); break;
            case 4: Unit->SetKind("guard"); break;
            case 5: Unit->SetKind("civilian"); break;
            case 6: Unit->SetKind("wolf"); break;
            case 7:
              // The seed picks one herd for the whole team and the ordinal walks its four entries:
              // seed 13 takes herd 1, and unit 5 gets the same entry as unit 1.
              Unit->SetKind(std::string(AnimalHerds[Seed % 6][static_cast<size_t>((std::max(N, 1) - 1) % 4)]));
              break;
            default: Unit->SetKind(SoldierKind(N)); break;
          }
          // Overrides the soldier kind before the character is generated, because the generator
          // reads the kind.
          if (T == 2 && !EnemyKind.empty()) Unit->SetKind(EnemyKind);
          SetUnitCharacter(*Unit, GenerateCharacter(*Unit, N));
          // A sniper whose character ended up with no way to shoot becomes a plain soldier, which
          // can only be told once the character is set.
          if (Unit->Kind == "soldier_sniper" && ShootModeFor(Unit.get()) == 0) Unit->Kind = "soldier";
          Unit->PlaceAt(X, Y, F);
          // On a map 40 wide, x = 19 faces 6 and x = 20 faces 2.
          Unit->SetFacing(X < Grid->Width / 2 ? 6 : 2);
          Units.push_back(std::move(Unit));
          // The highest team number in use, not the number of teams: starts for teams 1 and 4 give
          // 4.
          TeamCount = std::max(TeamCount, T);
        }
  CreateVision();
  if (Objects) Objects->Populate(Era, Seed);
  const int32_t Own = static_cast<int32_t>(
      std::count_if(Units.begin(), Units.end(), [this](const auto& U) { return U->Team == ViewTeam; }));
  Log(Format("Bitva začíná (%s): vaše jednotky %d.", EraNames[static_cast<size_t>(Era >= 0 && Era < EraCount ? Era : 0)],
             Own));
}

}  // namespace quillan
