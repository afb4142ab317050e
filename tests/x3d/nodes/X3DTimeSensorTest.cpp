// TimeSensor on the fake events engine's clock: fractions, looping, enabling, Start, Stop and
// FakeTime.
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/generated/X3DNodesTime.h"

namespace x3dtest {
namespace {

// Drives a time sensor with hand-picked clock values and compares the text of the events it sends.
// The fixture listens to four events but leaves the sensor outside the engine, so each test can
// set fields or the clock first and then call AddTimeNode. Steps moves the clock, and the log
// keeps the events in sending order until it is cleared. Some tests never add the sensor and call
// it directly.
struct TimeSensorTest : ::testing::Test {
  TFakeEventsEngine Engine;
  TTimeSensorNode* Sensor = new TTimeSensorNode();
  TEventLog Log;
  void SetUp() override {
    for (const char* E : {"isActive", "fraction_changed", "cycleTime", "time"}) Log.Listen(Sensor, E);
  }
  void TearDown() override { delete Sensor; }
  void Steps(std::initializer_list<double> Times) {
    for (double T : Times) Engine.StepTo(T);
  }
};

TEST_F(TimeSensorTest, DefaultRunsOnceFromZero) {
  Engine.AddTimeNode(Sensor);
  Steps({0, 0.25, 0.5, 0.75, 1.0});
  EXPECT_EQ(Log.Of("isActive"), (std::vector<std::string>{"TRUE"}));
  EXPECT_EQ(Log.Of("cycleTime"), (std::vector<std::string>{"0"}));
  // The activating step at 0 sends no fraction. At exactly 1.0 the cycle is complete but still
  // active, so the fraction is 1, not wrapped to 0.
  EXPECT_EQ(Log.Of("fraction_changed"), (std::vector<std::string>{"0.25", "0.5", "0.75", "1"}));
  // The stopping step is not wrapped: it reports its overshoot.
  Steps({1.25});
  EXPECT_EQ(Log.Of("fraction_changed").back(), "1.25");
  EXPECT_EQ(Log.Of("isActive"), (std::vector<std::string>{"TRUE", "FALSE"}));
  Log.Clear();
  Steps({1.5, 2, 3});
  EXPECT_TRUE(Log.Items.empty());
}

TEST_F(TimeSensorTest, SceneAlreadyAtFive) {
  Engine.Time = 5;
  Engine.AddTimeNode(Sensor);
  Steps({5, 5.5});
  // With start time 0, a cycle of 1 second and no loop, the only cycle ended before time 5, so
  // nothing activates.
  EXPECT_TRUE(Log.Items.empty());
  Sensor->FdLoop->SetValue(true);
  Steps({6});
  EXPECT_EQ(Log.Of("isActive"), (std::vector<std::string>{"TRUE"}));
  EXPECT_EQ(Log.Of("cycleTime"), (std::vector<std::string>{"6"}));
  // In the cycle exactly 0 after a start in the past: reported as 1.
  EXPECT_EQ(Log.Of("fraction_changed"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Log.Of("time"), (std::vector<std::string>{"6"}));
  Steps({6.25});
  EXPECT_EQ(Log.Of("fraction_changed").back(), "0.25");
}

TEST_F(TimeSensorTest, LoopActivatesAtFiveWithCycleTimeFive) {
  Sensor->FdLoop->SetValue(true);
  Engine.Time = 5;
  Engine.AddTimeNode(Sensor);
  Steps({5});
  // The whole log is compared, so this also fixes the order of events within one activating step.
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"isActive=TRUE", "fraction_changed=1", "time=5", "cycleTime=5"}));
}

TEST_F(TimeSensorTest, DisabledWhileActive) {
  Sensor->FdLoop->SetValue(true);
  Engine.AddTimeNode(Sensor);
  Steps({0, 0.5});
  Log.Clear();
  Sensor->FdEnabled->Send(false);
  Steps({0.75});
  // The step after disabling sends only the deactivation, with no fraction or time for 0.75.
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"isActive=FALSE"}));
  Log.Clear();
  Steps({1.5});
  EXPECT_TRUE(Log.Items.empty());
  Sensor->FdEnabled->Send(true);
  Steps({2});
  EXPECT_EQ(Log.Of("isActive"), (std::vector<std::string>{"TRUE"}));
}

TEST_F(TimeSensorTest, ZeroCycleIntervalStaysActiveReportingOne) {
  Sensor->FdLoop->SetValue(true);
  Sensor->FdCycleInterval->SetValue(0);
  EXPECT_EQ(Sensor->CycleIntervalSafe(), 1);
  Engine.AddTimeNode(Sensor);
  Steps({0, 0.5, 1.5});
  EXPECT_TRUE(Sensor->TimeDependent()->IsActive());
  EXPECT_EQ(Sensor->TimeDependent()->ElapsedTimeInCycle(), 0);
  // The steps at 0.5 and 1.5 each report 1. Dividing by the safe interval of 1 would have given
  // 0.5 for the first.
  EXPECT_EQ(Log.Of("fraction_changed"), (std::vector<std::string>{"1", "1"}));
}

TEST_F(TimeSensorTest, StartTimeIgnoredWhileActiveButStartWorks) {
  Sensor->FdLoop->SetValue(true);
  Engine.AddTimeNode(Sensor);
  Steps({0, 3});
  Sensor->FdStartTime->Send(2.5);
  EXPECT_EQ(Sensor->FdStartTime->Value(), 0);
  Sensor->FdCycleInterval->Send(4.0);  // guarded too
  EXPECT_EQ(Sensor->FdCycleInterval->Value(), 1);
  // Start gets past the guard that rejected the Send above. The clock is at 3 and the initial time
  // is 0.5, so the start time becomes 3 - 0.5 = 2.5.
  Sensor->Start(false, false, 0.5);
  EXPECT_EQ(Sensor->FdStartTime->Value(), 2.5);
  EXPECT_EQ(Sensor->FdStopTime->Value(), 0);
  EXPECT_FALSE(Sensor->FdLoop->Value());
  EXPECT_FALSE(Sensor->FdFractionIncreasing->Value());
  EXPECT_TRUE(Sensor->FdEnabled->Value());
  // Back at zero, so the guards on the input fields apply again after Start.
  EXPECT_EQ(Sensor->InternalChangeCount, 0);
  Sensor->Stop(Engine.NextEventTime());
  EXPECT_FALSE(Sensor->FdEnabled->Value());
}

TEST_F(TimeSensorTest, StartOutsideSceneFails) {
  try {
    // The sensor was never added to the engine, so it has no scene to take the current time from.
    Sensor->Start(true, true, 0);
    FAIL();
  } catch (const ECheckFailed& E) {
    EXPECT_STREQ(E.what(), "TTimeSensorNode.Start can only be called when node is part of scene");
  }
}

TEST_F(TimeSensorTest, FakeTimeFractions) {
  Sensor->FdCycleInterval->SetValue(2);
  struct TCase {
    double Time;
    bool Loop, Forward;
    const char* Fraction;
  };
  // The cycle is 2 seconds. Looping keeps the fractional part and its sign: 2.5 / 2 = 1.25 gives
  // 0.25, and -2.5 gives -0.25. Without looping the result is clamped to 0..1, so 2.5 gives 1 and
  // -1 gives 0. Backward subtracts from 1: 4.5 / 2 = 2.25 gives 1 - 0.25 = 0.75.
  const TCase Cases[] = {{2.5, true, true, "0.25"},   {-2.5, true, true, "-0.25"}, {4.5, true, false, "0.75"},
                         {2.5, false, true, "1"},     {-1, false, true, "0"},      {1, false, true, "0.5"},
                         {1, false, false, "0.5"},    {0.5, false, false, "0.75"}};
  for (const TCase& C : Cases) {
    Log.Clear();
    Sensor->FakeTime(C.Time, C.Loop, C.Forward, TX3DTime{7, 1});
    EXPECT_EQ(Log.Of("fraction_changed"), (std::vector<std::string>{C.Fraction})) << C.Time << " " << C.Loop;
    EXPECT_EQ(Log.Of("isActive"), (std::vector<std::string>{"TRUE"}));
    // The time event carries the faked time as passed, neither wrapped nor clamped, and not the 7
    // of the event's timestamp.
    EXPECT_EQ(Log.Of("time"), (std::vector<std::string>{TEventLog::Num(C.Time)}));
  }
  EXPECT_EQ(Sensor->FakeTimeCount, 0);
}

TEST_F(TimeSensorTest, CycleTimeAnswersToItsOldName) {
  // Compares pointers: the old name must find the same event object, not a second one.
  EXPECT_EQ(Sensor->AnyEvent("cycleTime_changed"), Sensor->EventCycleTime);
}

}  // namespace
}  // namespace x3dtest
