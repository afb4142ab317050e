// Character creation, the JSON round trip and attack resolution, with the checked-in fixture
// database.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/rules/DorvekCharacterJson.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekDice.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/AllocationCounter.h"


namespace {

using namespace quillan;

// Times how fast characters are created, written to JSON, read back and cloned, and how fast
// attacks are resolved and estimated. Db loads the database once, Choices lists its ids, and
// Create combines the two, so the benchmarks draw on one data set. The random generators get fixed
// seeds, which makes repeated runs do the same work. The creation and attack benchmarks also read
// a shared allocation counter around their inner loops, so the ids and the fighters must exist
// before counting starts.
constexpr int CharacterCount = 10000;

// The static is filled on the first call, and later calls only return it. The data override is set
// before Load, because Load is given a tavrel-data address. The pointer is taken before the move,
// since P is empty afterwards; D does not own the database and stays good only as long as the one
// handed to SetDorvekDB is kept.
const TDorvekDB& Db() {
  static TDorvekDB* D = [] {
    tavrel::ApplicationDataOverride = tavrel::FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/");
    auto P = std::make_unique<TDorvekDB>();
    P->Load("tavrel-data:/dorvek/");
    TDorvekDB* Raw = P.get();
    SetDorvekDB(std::move(P));
    return Raw;
  }();
  return *D;
}

struct TChoices {
  std::vector<std::string> Races, Archetypes, Tiers;
};

// The ids are copied once, so choosing one inside a timed loop costs an index and a remainder. The
// first call also triggers the database load through Db.
const TChoices& Choices() {
  static TChoices C = [] {
    TChoices R;
    for (const auto& X : Db().Races) R.Races.push_back(X->Id);
    for (const auto& X : Db().Archetypes) R.Archetypes.push_back(X->Id);
    for (int32_t I = 0; I < Db().TierCount(); ++I) R.Tiers.push_back(Db().TierAt(I).Id);
    return R;
  }();
  return C;
}

// Each list is walked round at its own length: with 3 races and 4 archetypes, I = 5 would take
// race 2 and archetype 1. An empty list would mean a remainder by zero, so the database needs at
// least one race, archetype and tier. Rng advances with each call, so a character depends on those
// drawn before it.
std::unique_ptr<TCharacter> Create(TDorvekRandom& Rng, int I) {
  static const std::string Name = "Postava";
  const TChoices& C = Choices();
  return Db().CreateRandomCharacter(Name, C.Races[static_cast<size_t>(I) % C.Races.size()],
                                    C.Archetypes[static_cast<size_t>(I) % C.Archetypes.size()],
                                    C.Tiers[static_cast<size_t>(I) % C.Tiers.size()], Rng);
}

void BM_CreateCharacters(benchmark::State& State) {
  // Called for its side effect: the load and the id lists are done before the clock and the
  // counter start.
  Choices();
  long Allocs = 0;
  for (auto _ : State) {
    // Seeding inside the loop gives every iteration the same sequence of characters.
    TDorvekRandom Rng(12345);
    quillan::test::CountAllocations = true;
    const long Before = quillan::test::Allocations.load();
    for (int I = 0; I < CharacterCount; ++I) {
      auto C = Create(Rng, I);
      benchmark::DoNotOptimize(C.get());
    }
    // Assigned, not summed, so the figure is that of the last iteration and is divided by
    // CharacterCount alone.
    Allocs = quillan::test::Allocations.load() - Before;
  }
  State.SetItemsProcessed(State.iterations() * CharacterCount);
  // Blocks allocated per character: only what the new character holds (its object, long texts,
  // skill entries, stacks and lists).
  State.counters["allocs/char"] = static_cast<double>(Allocs) / CharacterCount;
}
BENCHMARK(BM_CreateCharacters)->Unit(benchmark::kMillisecond);

void BM_JsonRoundTrip(benchmark::State& State) {
  TDorvekRandom Rng(777);
  std::vector<std::unique_ptr<TCharacter>> Source;
  // The sources are made outside the timed loop, so creation does not count towards the JSON
  // figures.
  for (int I = 0; I < CharacterCount; ++I) Source.push_back(Create(Rng, I));
  for (auto _ : State) {
    for (const auto& S : Source) {
      TCharacter R;
      R.FromJson(S->ToJson());
      benchmark::DoNotOptimize(R.Hp);
    }
  }
  State.SetItemsProcessed(State.iterations() * CharacterCount);
}
BENCHMARK(BM_JsonRoundTrip)->Unit(benchmark::kMillisecond);

void BM_ToJson(benchmark::State& State) {
  TDorvekRandom Rng(779);
  std::vector<std::unique_ptr<TCharacter>> Source;
  for (int I = 0; I < CharacterCount; ++I) Source.push_back(Create(Rng, I));
  for (auto _ : State)
    for (const auto& S : Source) {
      TDorvekJson J = S->ToJson();
      benchmark::DoNotOptimize(J.size());
    }
  State.SetItemsProcessed(State.iterations() * CharacterCount);
}
BENCHMARK(BM_ToJson)->Unit(benchmark::kMillisecond);

void BM_JsonTextRoundTrip(benchmark::State& State) {
  TDorvekRandom Rng(778);
  std::vector<std::unique_ptr<TCharacter>> Source;
  for (int I = 0; I < CharacterCount; ++I) Source.push_back(Create(Rng, I));
  for (auto _ : State) {
    for (const auto& S : Source) {
      TCharacter R;
      R.FromJsonText(S->ToJsonText());
      benchmark::DoNotOptimize(R.Hp);
    }
  }
  State.SetItemsProcessed(State.iterations() * CharacterCount);
}
BENCHMARK(BM_JsonTextRoundTrip)->Unit(benchmark::kMillisecond);

void BM_CreateAndRoundTrip(benchmark::State& State) {
  Choices();
  for (auto _ : State) {
    TDorvekRandom Rng(4242);
    for (int I = 0; I < CharacterCount; ++I) {
      auto C = Create(Rng, I);
      auto Copy = CloneCharacter(*C);
      benchmark::DoNotOptimize(Copy->Hp);
    }
  }
  State.SetItemsProcessed(State.iterations() * CharacterCount);
}
BENCHMARK(BM_CreateAndRoundTrip)->Unit(benchmark::kMillisecond);

// One million attacks: a sword fighter against an armoured swordsman with a shield, every fourth
// attack a burst. The few things an attack changes are put back before the next one, so every
// attack starts from the same sheets.
constexpr int AttackCount = 1000000;

struct TFighters {
  TCharacter A, D;
  TInventoryItem* Sword = nullptr;
  TInventoryItem* Gun = nullptr;
  TInventoryItem* HisSword = nullptr;
  TInventoryItem* Shield = nullptr;

  TFighters() {
    Db();
    A.Name = "Alena";
    A.Attributes = {10, 10, 10, 10};
    A.Senses = {5, 5, 5, 5, 5};
    A.MaxHp = A.MaxFbu = A.MaxPbu = 30;
    A.SetSkillLevel("mece", 4);
    A.SetSkillLevel("samopaly", 3);
    // The copy is made while A carries no items, so each fighter gets equipment of his own below.
    D = A;
    D.Name = "Bořek";
    D.Attributes[AttrObratnost] = 8;
    Sword = Equip(A, "mec", SlotMainHand);
    Gun = Equip(A, "samopal", SlotRanged);
    HisSword = Equip(D, "mec", SlotMainHand);
    Shield = Equip(D, "stit", SlotOffHand);
    Equip(D, "kozena_zbroj", SlotArmor);
    Equip(D, "helma", SlotHelmet);
    Restore();
  }
  // The returned pointer does not own the item, which belongs to the inventory. TFighters keeps
  // such pointers for Restore, so these items must stay in their inventories while the fighters
  // are in use.
  static TInventoryItem* Equip(TCharacter& C, const char* Id, int32_t Slot) {
    C.Inventory.push_back(TInventoryItem::CreateFor(Db().FindItem(Id), 1, true));
    C.Inventory.back()->Slot = Slot;
    return C.Inventory.back().get();
  }
  static void Fresh(TCharacter& C) {
    C.Hp = C.MaxHp;
    C.Fbu = C.MaxFbu;
    C.Pbu = C.MaxPbu;
    C.Wounds = TWoundLevels();
    C.Dead = C.Incapacitated = false;
    C.Statuses.clear();
    C.AbpPool = 10;
  }
  // Only the fields listed here and in Fresh are put back. If an attack comes to change anything
  // else, it must be added, or later attacks would start from different sheets. The call sits
  // inside the timed and counted loop, so it should stay cheap.
  void Restore() {
    Fresh(A);
    Fresh(D);
    Sword->Slot = HisSword->Slot = SlotMainHand;
    Shield->Slot = SlotOffHand;
    Sword->Damaged = HisSword->Damaged = Gun->Jammed = false;
    Gun->Rounds = 30;
  }
};

void BM_ResolveAttacks(benchmark::State& State) {
  TFighters F;
  TSituation Melee, Burst;
  InitSituation(Melee);
  InitSituation(Burst);
  Burst.Distance = 10.0f;
  TAttackResult R;
  long Allocs = 0, Hits = 0;
  for (auto _ : State) {
    TDorvekRandom Rng(99);
    quillan::test::CountAllocations = true;
    const long Before = quillan::test::Allocations.load();
    for (int I = 0; I < AttackCount; ++I) {
      // True for I = 3, 7, 11 and so on, which makes 250,000 bursts and 750,000 melee attacks per
      // iteration.
      const bool Shoot = (I & 3) == 3;
      ResolveAttack(R, F.A, F.D, Shoot ? amBurst : amMelee, Shoot ? Burst : Melee, Rng);
      Hits += R.Hit;
      F.Restore();
    }
    Allocs = quillan::test::Allocations.load() - Before;
  }
  State.SetItemsProcessed(State.iterations() * AttackCount);
  // Hits runs on over all iterations, so it is divided by their number too, unlike Allocs, which
  // holds the last one.
  State.counters["hit rate"] = static_cast<double>(Hits) / (static_cast<double>(State.iterations()) * AttackCount);
  State.counters["allocs/attack"] = static_cast<double>(Allocs) / AttackCount;
}
BENCHMARK(BM_ResolveAttacks)->Unit(benchmark::kMillisecond)->Iterations(3);

// The estimate of the same melee attack, as the computer players call it for every choice.
void BM_EstimateAttack(benchmark::State& State) {
  TFighters F;
  TSituation S;
  InitSituation(S);
  float Chance = 0.0f, Damage = 0.0f;
  std::string Text;
  for (auto _ : State) {
    EstimateAttack(F.A, F.D, amMelee, S, Chance, Damage, Text);
    benchmark::DoNotOptimize(Chance);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_EstimateAttack);

}  // namespace

BENCHMARK_MAIN();
