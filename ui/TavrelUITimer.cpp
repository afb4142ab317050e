/*
 * Counts an interval down by the seconds passed to Update and calls OnTimer through DoTimer once
 * the rest drops below zero.
 */
#include "ui/TavrelUITimer.h"

namespace tavrel {

void TTavrelTimer::Publish(TPropertyTable& T) {
  using C = TTavrelTimer;
  T.Float("IntervalSeconds", &C::IntervalSeconds, &C::SetIntervalSeconds, 0.0f);
  T.Event("OnTimer", &C::OnTimer);
  T.Bool("CounteractDelays", &C::CounteractDelays, &C::CounteractDelays, false);
}

void TTavrelTimer::SetIntervalSeconds(double Value) {
  // Setting the same value keeps the running countdown; a new one restarts it in full.
  if (FIntervalSeconds == Value) return;
  FIntervalSeconds = Value;
  FTimeToNextTimer = Value;
}

void TTavrelTimer::DoTimer() {
  if (OnTimer) OnTimer(this);
}

void TTavrelTimer::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  // A negative (or NaN) interval would never let the countdown catch up: it acts as 0.
  if (!(FIntervalSeconds > 0)) {
    DoTimer();
    return;
  }
  FTimeToNextTimer -= SecondsPassed;
  // With interval 1 and 0.5 left, a 3-second update gives -2.5: catching up calls three times and
  // ends at 0.5, otherwise one call restarts at 1.
  if (CounteractDelays) {
    while (FTimeToNextTimer < 0) {
      FTimeToNextTimer += FIntervalSeconds;
      DoTimer();
    }
  } else if (FTimeToNextTimer < 0) {
    FTimeToNextTimer = FIntervalSeconds;
    DoTimer();
  }
}

TPropertyGroups TTavrelTimer::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "IntervalSeconds" || PropertyName == "CounteractDelays") return TPropertyGroups{pgBasic};
  return TTavrelUserInterface::PropertyGroups(PropertyName);
}

}  // namespace tavrel
