// Small helpers that several parts of the battle controller share. Not for use outside
// game/battle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "game/battle/GameBattle.h"
#include "game/battle/GameObjects.h"

namespace quillan::battle_internal {

// The larger of the column and the row difference, computed wide.
inline int64_t ChebyshevCells(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  return std::max(std::llabs(int64_t(X1) - X2), std::llabs(int64_t(Y1) - Y2));
}

// A sum of 32-bit costs kept in range.
inline int32_t AddCosts(int64_t A, int64_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(A + B, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The trap's kind name ("past" for a trap without a kind).
inline std::string TrapName(const TTrap& Trap) { return Trap.Def ? Trap.Def->Name : std::string("past"); }

// The eyes of the unit in the world.
inline tavrel::TVector3 UnitEyePoint(const TTacticalUnit& Unit) {
  return TBattle::UnitEffectPoint(Unit) + tavrel::TVector3{0, Unit.EyeHeight() - Unit.BodyHeight(), 0};
}

}  // namespace quillan::battle_internal
