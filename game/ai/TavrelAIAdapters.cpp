/*
 * Supplies neutral answers for the optional questions the AI asks its host, so a host class has to
 * implement only the abstract operations. The world defaults describe a daytime map without danger
 * or hazards, and the rules defaults an ordinary, visible, killable actor. Both distance measures
 * live in free functions, and the virtual methods forward to them, so callers with and without an
 * adapter get the same numbers.
 */
#include "game/ai/TavrelAIAdapters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavrel {

bool TAIWorld::InViewCone(TAIActor*, const TAITile&, float) { return true; }
float TAIWorld::DangerAt(const TAITile&) { return 0.0f; }
TAIElementSet TAIWorld::HazardElementsAt(const TAITile&) { return TAIElementSet(); }
bool TAIWorld::CanRetreat(TAIActor*, const TAITile&) { return true; }
bool TAIWorld::IsNight() { return false; }
// 720 minutes after midnight is 12:00, which agrees with IsNight answering false.
int32_t TAIWorld::TimeOfDayMinutes() { return 720; }
bool TAIWorld::FindPlace(const std::string&, TAITile& Tile) {
  // Tile is reset even though nothing is found, so the caller never reads a stale position.
  Tile = TAITile{};
  return false;
}

float TAIRulesAdapter::LifeFraction(TAIActor* Actor) {
  const float M = MaxHealth(Actor);
  // Without a positive maximum the actor counts as unhurt, which also avoids dividing by zero.
  if (M <= 0.0f) return 1.0f;
  double H = Health(Actor) / M;
  if (H < 0.0) H = 0.0;
  if (H > 1.0) H = 1.0;
  return static_cast<float>(H);
}

float AIDefaultMoveDistance(const TAITile& A, const TAITile& B) {
  // 64-bit differences: coordinates far apart cannot overflow.
  const int64_t DX = std::llabs(static_cast<int64_t>(A.X) - B.X);
  // The longer horizontal axis counts in full, the shorter one by half, and height in full: from
  // (0,0,0) to (4,2,1) gives 4 + 1 + 1 = 6.
  const int64_t DY = std::llabs(static_cast<int64_t>(A.Y) - B.Y);
  const int64_t DZ = std::llabs(static_cast<int64_t>(A.Z) - B.Z);
  return static_cast<float>(std::max(DX, DY)) + 0.5f * static_cast<float>(std::min(DX, DY)) +
         static_cast<float>(DZ);
}

float AIDefaultDistance(const TAITile& A, const TAITile& B) {
  // Squares of the 64-bit differences as unsigned 64-bit numbers, then in single precision.
  auto Square = [](int64_t D) {
    // A difference of two 32-bit coordinates is below 2^32 in size, so its square still fits in
    // unsigned 64 bits but could overflow a signed number.
    const uint64_t U = static_cast<uint64_t>(D < 0 ? -D : D);
    return static_cast<float>(U * U);
  };
  const float SX = Square(static_cast<int64_t>(A.X) - B.X);
  const float SY = Square(static_cast<int64_t>(A.Y) - B.Y);
  const float SZ = Square(static_cast<int64_t>(A.Z) - B.Z);
  return std::sqrt(SX + SY + SZ);
}

float TAIRulesAdapter::MoveDistance(const TAITile& FromTile, const TAITile& ToTile) {
  return AIDefaultMoveDistance(FromTile, ToTile);
}
float TAIRulesAdapter::Distance(const TAITile& FromTile, const TAITile& ToTile) {
  return AIDefaultDistance(FromTile, ToTile);
}
bool TAIRulesAdapter::UsesReactionReserve() { return false; }
bool TAIRulesAdapter::CanBeKilled(TAIActor*) { return true; }
bool TAIRulesAdapter::IsMagical(TAIActor*) { return false; }
bool TAIRulesAdapter::IsInvisible(TAIActor*) { return false; }
float TAIRulesAdapter::ThreatFactor(TAIActor*) { return 1.0f; }
float TAIRulesAdapter::TargetPriority(TAIActor*) { return 0.0f; }

}  // namespace tavrel
