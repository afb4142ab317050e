/*
 * Publishes a border's sizes as named properties, copies them from another border and prints the
 * totals. The setters, whether called directly or by Assign, go through Change, which notifies the
 * handlers.
 */
#include "math/TavrelBorder.h"

#include "base/TavrelPropertyAccess.h"
#include "math/TavrelVectors.h"

namespace tavrel {

void TBorder::Publish(TPropertyTable& T) {
  T.Float("Top", &TBorder::Top, &TBorder::SetTop, 0.0f);
  T.Float("Right", &TBorder::Right, &TBorder::SetRight, 0.0f);
  T.Float("Bottom", &TBorder::Bottom, &TBorder::SetBottom, 0.0f);
  T.Float("Left", &TBorder::Left, &TBorder::SetLeft, 0.0f);
  T.Float("AllSides", &TBorder::AllSides, &TBorder::SetAllSides, 0.0f);
}

// The new value is stored before the handlers run, so they read it and may call setters
// themselves; setting an equal value again ends there without another round.
void TBorder::Change(float& Field, float Value) {
  if (Field == Value) return;
  Field = Value;
  if (OnChange) OnChange(this);
  if (InternalOnChange) InternalOnChange(this);
}

void TBorder::Assign(const TObject* Source) {
  // The cast also gives null for a null Source, hence the "nil" in the message.
  const auto* B = dynamic_cast<const TBorder*>(Source);
  if (!B) throw EConvertError(Format("Cannot assign a %s to a %s", Source ? Source->ClassName() : "nil", ClassName()));
  // Copy first: Source may be changed by the handlers.
  const float NewTop = B->FTop, NewRight = B->FRight, NewBottom = B->FBottom, NewLeft = B->FLeft,
              NewAllSides = B->FAllSides;
  // Up to five notifications follow, and handlers of the earlier ones see new and old sizes mixed.
  SetTop(NewTop);
  SetRight(NewRight);
  SetBottom(NewBottom);
  SetLeft(NewLeft);
  SetAllSides(NewAllSides);
}

TPropertyGroups TBorder::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Left" || PropertyName == "Bottom" || PropertyName == "Top" || PropertyName == "Right" ||
      PropertyName == "AllSides")
    return TPropertyGroups{pgBasic, pgLayout};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

std::string TBorder::ToString() const {
  return Vector4(TotalTop(), TotalRight(), TotalBottom(), TotalLeft()).ToString();
}

}  // namespace tavrel
