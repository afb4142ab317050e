// The small types that the whole AI framework shares: its exception, map tiles with their key
// and text forms, the per-factor value vector, the records exchanged with the host's adapters,
// the AI's own seeded random generator, the enumerations with their text names and the table of
// relations between factions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

class TTavrelTransform;
class TEnumTypeInfo;

// Every error in AI data and saved AI state; the message is Czech and begins with where the
// error is.
TAVREL_EXCEPTION(EAIError, Exception);

// A character as the AI sees it: the transform its agent is attached to. Never owned.
using TAIActor = TTavrelTransform;
using TAIActorList = std::vector<TAIActor*>;

// ---------------------------------------------------------------------------------------------
// Tiles

// A cell of the host's grid: column, row, floor.
struct TAITile {
  int32_t X = 0, Y = 0, Z = 0;
  bool operator==(const TAITile&) const = default;
};

inline TAITile MakeAITile(int32_t X, int32_t Y, int32_t Z) { return TAITile{X, Y, Z}; }
inline bool SameTile(const TAITile& A, const TAITile& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
// 21 bits per coordinate (offset by 1048576), X lowest; distinct inside -1048576 .. 1048575.
inline uint64_t TileKey(const TAITile& T) {
  const uint64_t X = static_cast<uint64_t>(static_cast<int64_t>(T.X) + 1048576) & 0x1FFFFF;
  const uint64_t Y = static_cast<uint64_t>(static_cast<int64_t>(T.Y) + 1048576) & 0x1FFFFF;
  const uint64_t Z = static_cast<uint64_t>(static_cast<int64_t>(T.Z) + 1048576) & 0x1FFFFF;
  return X | (Y << 21) | (Z << 42);
}
// The tile of a key (the inverse of TileKey inside its range).
inline TAITile TileOfKey(uint64_t Key) {
  const auto Part = [Key](int32_t Shift) {
    return static_cast<int32_t>(static_cast<int64_t>((Key >> Shift) & 0x1FFFFF) - 1048576);
  };
  return TAITile{Part(0), Part(21), Part(42)};
}
// "x,y,z".
std::string TileText(const TAITile& T);
// "x,y" or "x,y,z"; EAIError for another number of parts, EConvertError for a part that is not
// an integer.
TAITile ParseTileText(std::string_view Text);

// ---------------------------------------------------------------------------------------------
// Enumerations (text names: the identifier without its prefix, first letter lower-cased)

enum TAIAlertLevel : uint8_t { alCalm, alSuspicious, alSearching, alCombat, alFleeing };
enum TAIDecisionKind : uint8_t {
  dkNone,
  dkEndTurn,
  dkMove,
  dkAttack,
  dkSupport,
  dkFlee,
  dkWarn,
  dkReturnHome,
  dkInvestigate,
  dkLookAround,
  dkSchedule,
  dkPatrol,
  dkFollow,
  dkCallForHelp,
  dkSay,
  dkHold
};
enum TAIFactor : uint8_t {
  fcCover,
  fcFlank,
  fcRange,
  fcVisibility,
  fcSpacing,
  fcDanger,
  fcThreat,
  fcElement,
  fcAura,
  fcLeash,
  fcAnchor,
  fcGuard,
  fcFocus,
  fcReservation,
  fcAction,
  fcReserve,
  fcJitter,
  fcFleeDistance,
  fcHerd
};
inline constexpr int AIFactorCount = 19;
enum TAIElement : uint8_t { elPhysical, elFire, elFrost, elLightning, elLight, elShadow, elPoison };
inline constexpr int AIElementCount = 7;
enum TAIMobility : uint8_t { mbWalk, mbFly, mbTeleport, mbPhase, mbBurrow };
enum TAIIntelligence : uint8_t { aiInstinct, aiBeast, aiTactician, aiGenius };
enum TAIBondType : uint8_t { bdNone, bdBound, bdGuardian };
enum TAIMasterDeath : uint8_t { mdVanish, mdBerserk, mdFlee, mdFree };
enum TAIActiveTime : uint8_t { atAny, atDay, atNight };
enum TAIRetaliationMode : uint8_t { rmIgnore, rmFight, rmHitAndRun };

using TAIMobilitySet = TEnumSet<TAIMobility>;
using TAIElementSet = TEnumSet<TAIElement>;

const TEnumTypeInfo& TavrelEnumTypeInfo(TAIAlertLevel*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIDecisionKind*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIFactor*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIElement*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIMobility*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIIntelligence*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIBondType*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIMasterDeath*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIActiveTime*);
const TEnumTypeInfo& TavrelEnumTypeInfo(TAIRetaliationMode*);

// The text name of a value ("endTurn" for dkEndTurn), "" outside the enumeration.
std::string AITextName(const TEnumTypeInfo& Info, int32_t Ordinal);
// The ordinal whose text name is Name (exactly), -1 when none.
int32_t AIFindTextName(const TEnumTypeInfo& Info, std::string_view Name);
// The same, ASCII letter case ignored.
int32_t AIFindTextNameIgnoringCase(const TEnumTypeInfo& Info, std::string_view Name);
template <class E>
std::string AITextName(E Value);
std::string AIAlertText(TAIAlertLevel Value);
std::string AIDecisionKindText(TAIDecisionKind Value);

// ---------------------------------------------------------------------------------------------
// Records

using TAIFactorValues = std::array<float, AIFactorCount>;
inline void ClearFactors(TAIFactorValues& F) { F.fill(0.0f); }
// In index order, in single precision, from 0.
inline float SumFactors(const TAIFactorValues& F) {
  float S = 0.0f;
  for (float V : F) S += V;
  return S;
}

struct TAIReachableTile {
  TAITile Tile;
  float Cost = 0.0f;
};
using TAIReachableTileList = std::vector<TAIReachableTile>;

struct TAIAbilityInfo {
  std::string Id;
  float MinRange = 0.0f;
  float MaxRange = 0.0f;
  float Cost = 0.0f;
  bool Support = false;
  bool Spell = false;
  float Radius = 0.0f;
};
using TAIAbilityInfoList = std::vector<TAIAbilityInfo>;

// ---------------------------------------------------------------------------------------------
// Random generator: xorshift32 whose whole state is State.

class TAIRandom {
 public:
  explicit TAIRandom(uint32_t Seed = 12345) { SetSeed(Seed); }
  // 0 becomes 2654435769.
  void SetSeed(uint32_t Seed) { State = Seed == 0 ? 2654435769u : Seed; }
  uint32_t Next() {
    uint32_t X = State;
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    State = X;
    return X;
  }
  // [0, 1) with 24 random bits.
  float NextSingle() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
  // 0 .. N-1; 0 without drawing when N <= 0.
  int32_t Below(int32_t N) {
    if (N <= 0) return 0;
    return static_cast<int32_t>(Next() % static_cast<uint32_t>(N));
  }

  uint32_t State = 12345;
};

// ---------------------------------------------------------------------------------------------
// Relations between factions

class TAIFactions {
 public:
  TAIFactions();

  void Clear();
  // The two names in byte order, joined by "|".
  static std::string PairKey(std::string_view A, std::string_view B);
  // -100 .. 100.
  int32_t Relation(std::string_view A, std::string_view B) const;
  void SetRelation(std::string_view A, std::string_view B, int32_t Value);
  void AdjustRelation(std::string_view A, std::string_view B, int32_t Delta);
  bool IsHostile(std::string_view A, std::string_view B) const { return Relation(A, B) <= HostileThreshold; }
  bool IsAllied(std::string_view A, std::string_view B) const { return Relation(A, B) >= AllyThreshold; }
  // Replaces Lines by the relation lines, in the table's order.
  void CopyRelationsTo(TTavrelStringList& Lines) const;
  void CopyRelationsTo(std::vector<std::string>& Lines) const;
  int32_t Count() const { return FLines.Count(); }

  int32_t HostileThreshold = -30;
  int32_t AllyThreshold = 30;

 private:
  // "key=value" lines, sorted, duplicate lines ignored.
  TTavrelStringList FLines;
};

}  // namespace tavrel

namespace tavrel {
template <class E>
std::string AITextName(E Value) {
  return AITextName(TavrelEnumTypeInfo(static_cast<E*>(nullptr)), static_cast<int32_t>(Value));
}
}  // namespace tavrel
