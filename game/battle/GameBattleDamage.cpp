// How attacks, explosions, throws and walks change the map: glass windows that shatter, furniture
// that takes damage and falls apart (rubble, its contents on the ground, lost cover, whoever stood
// on it on the floor), the furniture between two units that a shot may hit, items dropped on the
// ground and a dead unit's equipment.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/TavrelFormat.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameBattleInternal.h"
#include "game/rules/DorvekGrammar.h"
#include "math/TavrelVectorGeometry.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// A world coordinate's cell number, kept at the 32-bit limits beyond them.
int32_t SegmentCellNumber(float V) {
  // Written as a negated comparison so that NaN, which fails each comparison, also ends here.
  // Converting NaN or an out-of-range float to an integer is undefined.
  if (!(V >= -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  // The limit is 2^31, which a float holds exactly; the largest float below it is 2147483520, so
  // the cast that follows fits.
  if (V >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(V);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Windows

void TBattle::BreakWindow(int32_t X, int32_t Y, int32_t Level) {
  // The terrain kind is the guard against repeats: once the pane is tkWindowBroken, another call
  // for the cell adds no message and no noise.
  if (!Grid || Grid->KindAt(X, Y, Level) != tkWindow) return;
  Grid->SetTerrain(X, Y, Level, tkWindowBroken);
  if (Objects) ++Objects->ChangeCount;
  Log(Format("Sklo okna [%d,%d] se roztříštilo.", X, Y));
  MakeNoise(X, Y, Level, 1.5f, nullptr);
}

// Finds the windows a unit goes through by looking for steps that span two cells on one floor; the
// cell in the middle is the one tested. The first step is measured from the unit's own position,
// so Unit must still stand where Path begins.
void TBattle::BreakWindowsOnPath(const TTacticalUnit* Unit, const TGridPointList& Path) {
  if (!Unit) return;
  TGridPoint Previous = MakeGridPoint(Unit->X, Unit->Y, Unit->Floor);
  for (int64_t I = 0; I < Path.Count(); ++I) {
    const TGridPoint& P = Path[I];
    const int64_t DX = int64_t(P.X) - Previous.X, DY = int64_t(P.Y) - Previous.Y;
    // A step from (3,5) to (5,5) has a distance of 2 and tests cell (4,5). Steps to a neighbouring
    // cell and changes of floor break nothing.
    if (P.Floor == Previous.Floor && std::max(std::llabs(DX), std::llabs(DY)) == 2)
      BreakWindow(static_cast<int32_t>((int64_t(P.X) + Previous.X) / 2),
                  static_cast<int32_t>((int64_t(P.Y) + Previous.Y) / 2), P.Floor);
    Previous = P;
  }
}

void TBattle::BreakWindowsOnShot(const TTacticalUnit* Shooter, const TTacticalUnit* Target) {
  if (!Shooter || !Target || !Grid) return;
  const TGridPointList Cells =
      CellsOnSegment(UnitEyePoint(*Shooter), UnitEffectPoint(*Target), MakeGridPoint(Shooter->X, Shooter->Y, Shooter->Floor),
                     MakeGridPoint(Target->X, Target->Y, Target->Floor));
  for (int64_t I = 0; I < Cells.Count(); ++I)
    if (Grid->KindAt(Cells[I].X, Cells[I].Y, Cells[I].Floor) == tkWindow)
      BreakWindow(Cells[I].X, Cells[I].Y, Cells[I].Floor);
}

// Walks the line in samples at most 0.2 apart and lists the cells met, in order from From to To.
// Both end cells are left out, so callers may pass them in either order. A length of 1.0 gives N =
// 5 and the samples 1 to 4.
TGridPointList TBattle::CellsOnSegment(const TVector3& From, const TVector3& To, const TGridPoint& EndCellA,
                                       const TGridPoint& EndCellB) const {
  TGridPointList Cells;
  if (!Grid) return Cells;
  const float Length = PointsDistance(From, To);
  // An infinite or NaN length could not be converted to a sample count.
  if (!std::isfinite(Length)) return Cells;
  const int64_t N = static_cast<int64_t>(std::ceil(static_cast<double>(Length) / 0.2));
  const TVector3 Delta = To - From;
  for (int64_t I = 1; I < N; ++I) {
    const float T = static_cast<float>(static_cast<double>(I) / static_cast<double>(N));
    const TVector3 P = From + Delta * T;
    // World X and Z are rounded to the nearest cell centre, and a floor is 2 units high: a height
    // of 3.1 gives floor(1.55) = 1.
    const TGridPoint C = MakeGridPoint(SegmentCellNumber(std::nearbyint(P.X)), SegmentCellNumber(std::nearbyint(P.Z)),
                                       SegmentCellNumber(std::floor(P.Y * 0.5f)));
    if (C == EndCellA || C == EndCellB || !Grid->InBounds(C.X, C.Y, C.Floor)) continue;
    // Neighbouring samples often share a cell. Comparing with the last one is enough, because a
    // straight line does not come back to a cell it has left.
    if (!Cells.Empty() && Cells.Last() == C) continue;
    Cells.Add(C);
  }
  return Cells;
}

// ---------------------------------------------------------------------------------------------
// Furniture

void TBattle::DamageObject(TMapObject* Object, int32_t Damage, const std::string& Source) {
  if (!Object || Object->Kind == okPile) return;
  // Negative damage counts as 0, so it cannot repair the object. The subtraction below is done in
  // 64 bits and stops at the 32-bit minimum.
  Damage = std::max(Damage, 0);
  Object->Hp = static_cast<int32_t>(std::max<int64_t>(int64_t(Object->Hp) - Damage, std::numeric_limits<int32_t>::min()));
  if (Objects) ++Objects->ChangeCount;
  // With 5 Hp left, damage 4 leaves 1 and the object stands; damage 5 leaves 0 and it is
  // destroyed.
  if (Object->Hp >= 1) {
    Log(Format("%s: poškození %d (%s), zbývá %d/%d.", Object->Caption(), Damage, Source, Object->Hp, Object->MaxHp()));
    return;
  }
  // The position is copied because Object is gone after DestroyObject, and the noise, the cover
  // and the falling units still need it.
  const int32_t X = Object->X, Y = Object->Y, L = Object->Level;
  const std::string_view Destroyed =
      ByNameGender(Object->CaptionGender(), "je zničen", "je zničena", "je zničeno", "jsou zničeny");
  Log(Format("%s %s (%s) – zbyly trosky, kryt zmizel.", Object->Caption(), Destroyed, Source));
  if (Objects) Objects->DestroyObject(Object);  // frees it
  MakeNoise(X, Y, L, 1.0f, nullptr);
  for (const auto& U : Units) {
    if (!U->IsAlive() || !U->InCover || U->Floor != L) continue;
    // A unit's cover is the cell one step from it in direction CoverDir; the mask keeps the index
    // within 0 to 7. Units covered by another object keep their cover.
    const auto& O = FacingOffsets[static_cast<size_t>(U->CoverDir & 7)];
    if (int64_t(U->X) + O[0] == X && int64_t(U->Y) + O[1] == Y) {
      U->LeaveCover();
      Log(Format("%s %s o kryt.", U->DisplayName(), ByGender(U->Character.get(), "přišel", "přišla")));
    }
  }
  for (const auto& U : Units)
    if (U->IsAlive() && U->X == X && U->Y == Y && U->Floor == L) {
      // The cell stays the same, but the furniture is already removed, so PlaceAt sets the unit
      // down on the map as it is now.
      U->PlaceAt(X, Y, L);
      Log(Format("%s %s ze zničeného nábytku.", U->DisplayName(), ByGender(U->Character.get(), "spadl", "spadla")));
    }
  // Sight and reach are worked out last, when the object is gone and the units around it have been
  // updated.
  UpdateVision();
  UpdateReachable();
}

// The object the target has taken cover behind comes first. Without one, it is the first object on
// the line of fire. Null means that nothing stands between them.
TMapObject* TBattle::CoverObjectBetween(const TTacticalUnit* Attacker, const TTacticalUnit* Target) const {
  if (!Attacker || !Target || !Objects) return nullptr;
  if (Target->InCover) {
    const auto& O = FacingOffsets[static_cast<size_t>(Target->CoverDir & 7)];
    const int64_t X = int64_t(Target->X) + O[0], Y = int64_t(Target->Y) + O[1];
    // The neighbouring cell is computed in 64 bits and must fit a non-negative int32_t before it
    // is narrowed for the lookup.
    if (X >= 0 && Y >= 0 && X <= std::numeric_limits<int32_t>::max() && Y <= std::numeric_limits<int32_t>::max())
      if (TMapObject* Object = Objects->ObjectAt(static_cast<int32_t>(X), static_cast<int32_t>(Y), Target->Floor))
        return Object;
  }
  const TGridPointList Cells =
      CellsOnSegment(UnitEyePoint(*Attacker), UnitEffectPoint(*Target), MakeGridPoint(Target->X, Target->Y, Target->Floor),
                     MakeGridPoint(Attacker->X, Attacker->Y, Attacker->Floor));
  // The cells run from the attacker towards the target, so the nearest object to the attacker
  // wins. Furniture in either unit's own cell is not on the list.
  for (int64_t I = 0; I < Cells.Count(); ++I)
    if (TMapObject* Object = Objects->ObjectAt(Cells[I].X, Cells[I].Y, Cells[I].Floor)) return Object;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Items on the ground

void TBattle::DropItemAt(const TItemDef* Definition, int32_t Count, int32_t X, int32_t Y, int32_t Level) {
  // A bad item, count or cell drops nothing and is not reported to the caller.
  if (!Definition || Count <= 0 || !Grid || !Grid->InBounds(X, Y, Level) || !Objects) return;
  Objects->PutItem(Objects->GetOrCreatePile(X, Y, Level, std::string()),
                   TInventoryItem::CreateFor(Definition, Count, false));
}

// Hands each item of the unit over to one pile on its cell. A second call finds the inventory
// empty and returns before making another pile.
void TBattle::DropEquipment(TTacticalUnit* Unit) {
  if (!Unit || !Unit->Character || Unit->Character->Inventory.empty() || !Objects) return;
  TMapObject* Pile = Objects->GetOrCreatePile(Unit->X, Unit->Y, Unit->Floor, "Výbava: " + Unit->DisplayName());
  TOwnedList<TInventoryItem> Items;
  // The swap empties the inventory first, so the character holds no half-moved entries while
  // PutItem takes over each item.
  Items.swap(Unit->Character->Inventory);
  for (auto& I : Items) Objects->PutItem(Pile, std::move(I));
}

}  // namespace quillan
