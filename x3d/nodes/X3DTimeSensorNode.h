// TimeSensor: turns the elapsed time of its time-dependent functionality into fraction_changed,
// time and cycleTime; the scene's named animations also start, stop and pose it directly.
// Included by x3d/nodes/generated/X3DNodesTime.h after the class it builds on; include that.
#pragma once

namespace tavrel {

class TTimeSensorNode : public TTimeSensorNodeGen {
  TAVREL_X3D_NODE(TTimeSensorNode, TTimeSensorNodeGen)
 public:
  explicit TTimeSensorNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // cycleInterval when above 0 (or not a number), else 1.
  double CycleIntervalSafe() const;
  // Starts the sensor from the scene's time minus InitialTime (also while active). Only in a
  // scene (else ECheckFailed).
  void Start(bool Loop, bool Forward, double InitialTime);
  // Sends enabled FALSE.
  void Stop(const TX3DTime& TimeStamp);
  // Sends the outputs for Time directly, without the state machine (posing an animation).
  void FakeTime(double Time, bool Loop, bool Forward, const TX3DTime& TimeStamp, TPartialSend* PartialSend = nullptr);
  // Above 0 while FakeTime sends: the elapsed-time receiver is off then.
  int32_t FakeTimeCount = 0;

 protected:
  // Copies of the class's image: cycleInterval's input guard is set again on each copy.
  bool ImageCopyRenewsWord(const void* Word) const override;
  void ForgetImageCopyWords() noexcept override;
  void RenewImageCopyWords(const TX3DNode& Image) override;

 private:
  double GetCycleInterval() { return FdCycleInterval->Value(); }
  // The fraction (and time) of the elapsed time the functionality just set.
  void ElapsedTimeChanged(const TX3DTime& Time, TPartialSend* Partial);
};

}  // namespace tavrel
