/*
 * Derives text names for enumeration values from their C++ identifiers and finds values by such
 * names, converts tiles to and from text, and keeps the symmetric table of faction relations.
 * Names are computed on request: lookup in either direction runs the same prefix-stripping rule
 * over the type information. Relations live in one sorted list of "A|B=value" lines; reading and
 * writing both put the two names in byte order first, so either argument order reaches the same
 * line, and AdjustRelation is a read followed by a clamped write.
 */
#include "game/ai/TavrelAICore.h"

#include <algorithm>

#include "base/TavrelStringUtils.h"
#include "base/TavrelFormat.h"
#include "base/TavrelPropertyAccess.h"

namespace tavrel {

// AITextName uses a value's number as the index into these names, so the lists keep the order of
// the header's enumerations.
TAVREL_ENUM_DEFINE(TAIAlertLevel, alCalm, alSuspicious, alSearching, alCombat, alFleeing)
TAVREL_ENUM_DEFINE(TAIDecisionKind, dkNone, dkEndTurn, dkMove, dkAttack, dkSupport, dkFlee, dkWarn, dkReturnHome,
                   dkInvestigate, dkLookAround, dkSchedule, dkPatrol, dkFollow, dkCallForHelp, dkSay, dkHold)
TAVREL_ENUM_DEFINE(TAIFactor, fcCover, fcFlank, fcRange, fcVisibility, fcSpacing, fcDanger, fcThreat, fcElement,
                   fcAura, fcLeash, fcAnchor, fcGuard, fcFocus, fcReservation, fcAction, fcReserve, fcJitter,
                   fcFleeDistance, fcHerd)
TAVREL_ENUM_DEFINE(TAIElement, elPhysical, elFire, elFrost, elLightning, elLight, elShadow, elPoison)
TAVREL_ENUM_DEFINE(TAIMobility, mbWalk, mbFly, mbTeleport, mbPhase, mbBurrow)
TAVREL_ENUM_DEFINE(TAIIntelligence, aiInstinct, aiBeast, aiTactician, aiGenius)
TAVREL_ENUM_DEFINE(TAIBondType, bdNone, bdBound, bdGuardian)
TAVREL_ENUM_DEFINE(TAIMasterDeath, mdVanish, mdBerserk, mdFlee, mdFree)
TAVREL_ENUM_DEFINE(TAIActiveTime, atAny, atDay, atNight)
TAVREL_ENUM_DEFINE(TAIRetaliationMode, rmIgnore, rmFight, rmHitAndRun)

namespace {
// Drops the leading run of a to z: fcFleeDistance becomes fleeDistance. An identifier made only of
// such letters gives an empty name.
std::string TextNameOf(const std::string& Identifier) {
  size_t I = 0;
  while (I < Identifier.size() && Identifier[I] >= 'a' && Identifier[I] <= 'z') ++I;
  std::string R = Identifier.substr(I);
  if (!R.empty()) R[0] = LowerCaseChar(R[0]);
  return R;
}
}  // namespace

std::string AITextName(const TEnumTypeInfo& Info, int32_t Ordinal) {
  if (Ordinal < 0 || Ordinal >= Info.Count()) return std::string();
  return TextNameOf(Info.Names(Ordinal));
}

int32_t AIFindTextName(const TEnumTypeInfo& Info, std::string_view Name) {
  for (int32_t I = 0; I < Info.Count(); ++I)
    if (TextNameOf(Info.Names(I)) == Name) return I;
  return -1;
}

std::string AIAlertText(TAIAlertLevel Value) { return AITextName(Value); }
std::string AIDecisionKindText(TAIDecisionKind Value) { return AITextName(Value); }

// ---------------------------------------------------------------------------------------------
// Tiles

std::string TileText(const TAITile& T) { return Format("%d,%d,%d", T.X, T.Y, T.Z); }

TAITile ParseTileText(std::string_view Text) {
  std::vector<std::string_view> Parts;
  size_t Start = 0;
  for (;;) {
    const size_t Comma = Text.find(',', Start);
    if (Comma == std::string_view::npos) {
      Parts.push_back(Text.substr(Start));
      break;
    }
    Parts.push_back(Text.substr(Start, Comma - Start));
    Start = Comma + 1;
  }
  // Empty text makes one part and is refused here; "1,2," makes three, and its empty last part
  // fails in StrToInt.
  if (Parts.size() < 2 || Parts.size() > 3)
    throw EAIError(Format("Neplatné políčko \"%s\" (čekáno \"x,y\" nebo \"x,y,z\")", Text));
  TAITile T;
  T.X = StrToInt(TrimView(Parts[0]));
  T.Y = StrToInt(TrimView(Parts[1]));
  T.Z = Parts.size() == 3 ? StrToInt(TrimView(Parts[2])) : 0;
  return T;
}

// ---------------------------------------------------------------------------------------------
// Factions

TAIFactions::TAIFactions() {
  FLines.SetSorted(true);
  FLines.SetDuplicates(dupIgnore);
  FLines.SetCaseSensitive(false);
}

void TAIFactions::Clear() { FLines.Clear(); }

std::string TAIFactions::PairKey(std::string_view A, std::string_view B) {
  if (B < A) std::swap(A, B);
  std::string R;
  R.reserve(A.size() + B.size() + 1);
  R.append(A).append("|").append(B);
  return R;
}

namespace {
bool SameTextView(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (LowerCaseChar(A[I]) != LowerCaseChar(B[I])) return false;
  return true;
}

// The index of the line of the pair (A, B) with A <= B, -1 when none; no allocation.
int32_t FindPairLine(const TTavrelStringList& Lines, std::string_view A, std::string_view B) {
  // Expects the names already in byte order. For deer and wolves the bar must be at index 4 and
  // the equals sign at 11; these cheap position tests come before the letter comparison, and the
  // size test keeps them inside the line.
  const size_t KeyLength = A.size() + 1 + B.size();
  for (int32_t I = 0; I < Lines.Count(); ++I) {
    const std::string& L = Lines[I];
    if (L.size() <= KeyLength || L[KeyLength] != '=') continue;
    const std::string_view V(L);
    if (V[A.size()] != '|') continue;
    if (SameTextView(V.substr(0, A.size()), A) && SameTextView(V.substr(A.size() + 1, B.size()), B)) return I;
  }
  return -1;
}
}  // namespace

int32_t TAIFactions::Relation(std::string_view A, std::string_view B) const {
  // Equal names are full allies without a table entry, but a name starting with "!" is hostile to
  // everybody, another bearer of the same name included. Both tests come before the lookup, so
  // stored lines cannot override them.
  if (!A.empty() && A == B && A[0] != '!') return 100;
  if ((!A.empty() && A[0] == '!') || (!B.empty() && B[0] == '!')) return -100;
  if (B < A) std::swap(A, B);
  const int32_t I = FindPairLine(FLines, A, B);
  if (I < 0) return 0;
  const std::string& L = FLines[I];
  int32_t Value = 0;
  // The 2 skips the bar and the equals sign: in "deer|wolves=-50" the number starts at 4 + 6 + 2 =
  // 12. Unreadable text counts as neutral.
  if (!TryStrToInt(std::string_view(L).substr(A.size() + B.size() + 2), Value)) return 0;
  return Value;
}

void TAIFactions::SetRelation(std::string_view A, std::string_view B, int32_t Value) {
  if (B < A) std::swap(A, B);
  const int32_t I = FindPairLine(FLines, A, B);
  // The value is part of the sorted line, so a changed value needs a new line; without the
  // deletion the pair would have two.
  if (I >= 0) FLines.Delete(I);
  Value = std::clamp(Value, -100, 100);
  FLines.Add(PairKey(A, B) + "=" + Format("%d", Value));
}

void TAIFactions::AdjustRelation(std::string_view A, std::string_view B, int32_t Delta) {
  if (A == B) return;
  // Summed in 64 bits, so a huge Delta is clamped instead of overflowing.
  const int64_t V = static_cast<int64_t>(Relation(A, B)) + Delta;
  SetRelation(A, B, static_cast<int32_t>(std::clamp<int64_t>(V, -100, 100)));
}

void TAIFactions::CopyRelationsTo(TTavrelStringList& Lines) const {
  Lines.Clear();
  for (int32_t I = 0; I < FLines.Count(); ++I) Lines.Add(FLines[I]);
}

void TAIFactions::CopyRelationsTo(std::vector<std::string>& Lines) const { Lines = FLines.ToArray(); }

}  // namespace tavrel

namespace tavrel {
int32_t AIFindTextNameIgnoringCase(const TEnumTypeInfo& Info, std::string_view Name) {
  for (int32_t I = 0; I < Info.Count(); ++I)
    if (SameText(AITextName(Info, I), Name)) return I;
  return -1;
}
}  // namespace tavrel
