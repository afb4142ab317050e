// Shared set-up of the combat tests: characters equipped from the game's own database, and a
// search for generator seeds whose values fall as a scenario needs them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekTestUtils.h"

namespace quillan::test {

// A healthy, rested character without skills: life 30, FBU and PBU 20, 10 ABP in the pool.
inline TCharacter MakeFighter(const char* Name, int32_t Sila = 10, int32_t Obratnost = 10) {
  TCharacter C;
  C.Name = Name;
  C.Attributes = {Sila, Obratnost, 10, 10};
  C.Senses = {5, 5, 5, 5, 5};
  C.MaxHp = C.Hp = 30;
  C.MaxFbu = C.Fbu = 20;
  C.MaxPbu = C.Pbu = 20;
  C.AbpPool = 10;
  return C;
}

inline const TItemDef& GameItem(const char* Id) {
  const TItemDef* D = GameDB().FindItem(Id);
  if (!D) throw std::runtime_error(std::string("game item missing: ") + Id);
  return *D;
}

inline const TSpellDef& GameSpell(const char* Id) {
  const TSpellDef* S = GameDB().FindSpell(Id);
  if (!S) throw std::runtime_error(std::string("game spell missing: ") + Id);
  return *S;
}

// A stack of the game item Id put straight into Slot (no equipment checks); firearms come loaded
// with their own ammunition.
inline TInventoryItem* Give(TCharacter& C, const char* Id, int32_t Slot, int32_t Count = 1) {
  const TItemDef& D = GameItem(Id);
  C.Inventory.push_back(TInventoryItem::CreateFor(&D, Count, true));
  TInventoryItem* I = C.Inventory.back().get();
  I->Slot = Slot;
  return I;
}

inline TSituation Situation(float Distance = 1.0f) {
  TSituation S;
  InitSituation(S);
  S.Distance = Distance;
  return S;
}

// One value drawn by the rules, in the order in which they draw: a die (1k6), two dice (2k6,
// judged by their sum) or a raw value of the generator (a discarded draw). Lo..Hi is the range the
// scenario accepts.
struct TDraw {
  enum TKind { dkDie, dkTwoDice, dkRaw } Kind = dkRaw;
  int32_t Lo = 0;
  int32_t Hi = 0;
};
inline TDraw Die(int32_t V) { return {TDraw::dkDie, V, V}; }
inline TDraw Dice(int32_t Sum) { return {TDraw::dkTwoDice, Sum, Sum}; }
inline TDraw DiceIn(int32_t Lo, int32_t Hi) { return {TDraw::dkTwoDice, Lo, Hi}; }
inline TDraw AnyDie() { return {TDraw::dkDie, 1, 6}; }

// Generator values a script takes.
inline int32_t Draws(const std::vector<TDraw>& Script) {
  int32_t N = 0;
  for (const TDraw& D : Script) N += D.Kind == TDraw::dkTwoDice ? 2 : 1;
  return N;
}
inline TDraw AnyDice() { return {TDraw::dkTwoDice, 2, 12}; }
inline TDraw Raw() { return {TDraw::dkRaw, 0, 0}; }

// Whether a generator seeded with Seed draws the script.
inline bool SeedDraws(uint32_t Seed, const std::vector<TDraw>& Script) {
  TDorvekRandom R(Seed);
  for (const TDraw& D : Script) {
    if (D.Kind == TDraw::dkRaw) {
      R.Next();
      continue;
    }
    const int32_t V = D.Kind == TDraw::dkDie ? R.RollD6() : R.Roll2D6();
    if (V < D.Lo || V > D.Hi) return false;
  }
  return true;
}

// The first seed from 1 on whose values fall as the script says.
inline uint32_t FindSeed(const std::vector<TDraw>& Script) {
  for (uint32_t Seed = 1; Seed < 100000000u; ++Seed)
    if (SeedDraws(Seed, Script)) return Seed;
  ADD_FAILURE() << "no seed draws the script";
  return 1;
}

}  // namespace quillan::test
