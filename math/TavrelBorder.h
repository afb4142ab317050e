// TBorder: four side sizes and one size added to every side; the Border of user-interface
// controls and the protected sides of images, stored in design files as a sub-object.
#pragma once

#include <string>

#include "base/TavrelComponents.h"

namespace tavrel {

class TBorder : public TTavrelComponent {
  TAVREL_COMPONENT(TBorder, TTavrelComponent)

 public:
  // The owner usually makes the border its sub-component (SetSubComponent(true)).
  explicit TBorder(TComponent* Owner) : TTavrelComponent(Owner) {}

  // Top, Right, Bottom, Left, AllSides: published with default 0. A setter that changes the
  // value (exact comparison) stores it, then calls OnChange and InternalOnChange.
  float Top() const { return FTop; }
  void SetTop(float Value) { Change(FTop, Value); }
  float Right() const { return FRight; }
  void SetRight(float Value) { Change(FRight, Value); }
  float Bottom() const { return FBottom; }
  void SetBottom(float Value) { Change(FBottom, Value); }
  float Left() const { return FLeft; }
  void SetLeft(float Value) { Change(FLeft, Value); }
  float AllSides() const { return FAllSides; }
  void SetAllSides(float Value) { Change(FAllSides, Value); }

  float TotalTop() const { return FAllSides + FTop; }
  float TotalRight() const { return FAllSides + FRight; }
  float TotalBottom() const { return FAllSides + FBottom; }
  float TotalLeft() const { return FAllSides + FLeft; }
  float TotalWidth() const { return 2 * FAllSides + FRight + FLeft; }
  float TotalHeight() const { return 2 * FAllSides + FTop + FBottom; }
  // Any of the five sizes is not exactly 0.
  bool Exists() const { return FTop != 0 || FRight != 0 || FBottom != 0 || FLeft != 0 || FAllSides != 0; }

  // Called with the border as sender after a size changed.
  TNotifyEvent OnChange;
  // The owner's handler (a re-layout), called after OnChange.
  TNotifyEvent InternalOnChange;

  // From a TBorder: Top, Right, Bottom, Left, AllSides in this order through the setters.
  // EConvertError "Cannot assign a <class> to a TBorder" for any other source.
  void Assign(const TObject* Source);

  // An all-zero border is not stored.
  bool HasValueToStore() const override { return Exists(); }
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  // The totals as a vector text: top, right, bottom, left ("2 2 2 3").
  std::string ToString() const override;

  static void Publish(TPropertyTable& T);

 private:
  void Change(float& Field, float Value);

  float FTop = 0, FRight = 0, FBottom = 0, FLeft = 0, FAllSides = 0;
};

}  // namespace tavrel
