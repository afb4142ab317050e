// The timer: an invisible control calling OnTimer at an interval counted in the frames of the
// user-interface update (it runs only while in a container's control tree).
#pragma once

#include "base/TavrelPropertyAccess.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelTimer : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelTimer, TTavrelUserInterface)

 public:
  explicit TTavrelTimer(TComponent* Owner) : TTavrelUserInterface(Owner) {}
  static void Publish(TPropertyTable& T);

  // Seconds between calls; 0 calls at every update. A negative interval counts as 0.
  double IntervalSeconds() const { return FIntervalSeconds; }
  void SetIntervalSeconds(double Value);
  // Catch up on the calls a long frame missed.
  bool CounteractDelays = false;
  TNotifyEvent OnTimer;
  double TimeToNextTimer() const { return FTimeToNextTimer; }

  void Update(float SecondsPassed, bool& HandleInput) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  virtual void DoTimer();

 private:
  double FIntervalSeconds = 0;
  double FTimeToNextTimer = 0;
};

}  // namespace tavrel
