// The time-dependent state machine on a test node with a fixed cycle interval, stepped by the
// fake events engine's clock.
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace x3dtest {

// A time-dependent node whose cycle is Interval seconds long.
class TTestTimeNode : public TAbstractTimeDependentNode {
  TAVREL_X3D_NODE(TTestTimeNode, TAbstractTimeDependentNode)
 public:
  TTestTimeNode(const std::string& Name = "", const std::string& BaseUrl = "") : TAbstractTimeDependentNode(Name, BaseUrl) {
    TimeDependent()->CycleIntervalFunc = TDelegate<double()>(this, &TTestTimeNode::GetInterval);
  }
  double Interval = 1;

 private:
  double GetInterval() { return Interval; }
};
TAVREL_X3D_NODE_DEFINE(TTestTimeNode, TAbstractTimeDependentNode, "TestTime")

namespace {

struct TimeDependentTest : ::testing::Test {
  TFakeEventsEngine Engine;
  TTestTimeNode* Node = new TTestTimeNode();
  TEventLog Log;
  void SetUp() override {
    Engine.AddTimeNode(Node);
    Log.Listen(Node, "isActive");
    Log.Listen(Node, "isPaused");
    Log.Listen(Node, "elapsedTime");
  }
  void TearDown() override { delete Node; }
  // Field values set as the reader would, outside the scene.
  void SetField(TX3DField* F, double V) { static_cast<TSFTime*>(F)->SetValue(V); }
};

TEST_F(TimeDependentTest, DefaultNodeRunsOneCycleFromZero) {
  Engine.StepTo(0);
  EXPECT_TRUE(Node->TimeDependent()->IsActive());
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"isActive=TRUE"}));
  for (double T : {0.25, 0.5, 0.75, 1.0}) Engine.StepTo(T);
  EXPECT_TRUE(Node->TimeDependent()->IsActive());
  Engine.StepTo(1.25);
  EXPECT_FALSE(Node->TimeDependent()->IsActive());
  EXPECT_EQ(Log.Of("elapsedTime"), (std::vector<std::string>{"0.25", "0.5", "0.75", "1", "1.25"}));
  EXPECT_EQ(Log.Items.back(), "isActive=FALSE");
  Log.Clear();
  for (double T : {1.5, 2.0, 10.0}) Engine.StepTo(T);
  EXPECT_TRUE(Log.Items.empty());
}

TEST_F(TimeDependentTest, FinishedCycleDoesNotRestartWithSameStart) {
  SetField(Node->FdStartTime, 10);
  Engine.StepTo(9.5);
  EXPECT_FALSE(Node->TimeDependent()->IsActive());
  Engine.StepTo(10.5);
  EXPECT_TRUE(Node->TimeDependent()->IsActive());
  Engine.StepTo(11.5);
  EXPECT_FALSE(Node->TimeDependent()->IsActive());
  EXPECT_EQ(Node->TimeDependent()->FinishedStartTime(), 10);
  // The scene resets its time back into the cycle: the same start does not start again.
  Engine.StepTo(10.2, true);
  EXPECT_FALSE(Node->TimeDependent()->IsActive());
  // A new start does.
  Node->FdStartTime->Send(10.1);
  Engine.StepTo(10.3);
  EXPECT_TRUE(Node->TimeDependent()->IsActive());
}

TEST_F(TimeDependentTest, LateStartWithoutLoopNeverActivates) {
  Engine.StepTo(5);
  Engine.StepTo(5.5);
  EXPECT_FALSE(Node->TimeDependent()->IsActive());
  EXPECT_TRUE(Log.Items.empty());
}

TEST_F(TimeDependentTest, LoopSendsCycleTimeAtStartAndEveryWrap) {
  // The cycle time goes out on the functionality's cycleTime event when it has one.
  auto* CycleTime = new TSFTimeEvent(Node, "cycleTime", false);
  Node->AddEvent(CycleTime);
  Node->TimeDependent()->EventCycleTime = CycleTime;
  Log.Listen(CycleTime, "cycleTime");
  Node->FdLoop->SetValue(true);
  Engine.StepTo(5);
  EXPECT_TRUE(Node->TimeDependent()->IsActive());
  EXPECT_EQ(Node->TimeDependent()->ElapsedTimeInCycle(), 0);
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"isActive=TRUE", "elapsedTime=5", "cycleTime=5"}));
  Log.Clear();
  Engine.StepTo(5.5);
  EXPECT_TRUE(Log.Of("cycleTime").empty());
  Engine.StepTo(6.25);
  EXPECT_EQ(Log.Of("cycleTime"), (std::vector<std::string>{"6"}));
  EXPECT_DOUBLE_EQ(Node->TimeDependent()->ElapsedTimeInCycle(), 0.25);
}

TEST_F(TimeDependentTest, PauseAndResume) {
  Node->FdLoop->SetValue(true);
  SetField(Node->FdPauseTime, 2);
  for (double T : {0.0, 0.5, 1.0, 1.5}) Engine.StepTo(T);
  Log.Clear();
  Engine.StepTo(2);
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"elapsedTime=2", "isPaused=TRUE"}));
  Log.Clear();
  Engine.StepTo(2.5);
  EXPECT_TRUE(Log.Items.empty());
  Node->FdResumeTime->Send(3.0);
  Engine.StepTo(3);
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"isPaused=FALSE"}));
  Engine.StepTo(3.5);
  EXPECT_EQ(Log.Of("elapsedTime"), (std::vector<std::string>{"2.5"}));
}

TEST_F(TimeDependentTest, StopTimeEndsActivityAtTheStop) {
  Node->FdLoop->SetValue(true);
  SetField(Node->FdStopTime, 1.2);
  Engine.StepTo(0);
  Engine.StepTo(1);
  Engine.StepTo(1.5);
  EXPECT_FALSE(Node->TimeDependent()->IsActive());
  // The elapsed time grows only up to the stop time.
  EXPECT_DOUBLE_EQ(Node->TimeDependent()->ElapsedTime(), 1.2);
}

TEST_F(TimeDependentTest, StopTimeNotAfterStartIsDisregarded) {
  Node->FdLoop->SetValue(true);
  SetField(Node->FdStartTime, 1);
  SetField(Node->FdStopTime, 0.5);
  Engine.StepTo(1);
  Engine.StepTo(3);
  EXPECT_TRUE(Node->TimeDependent()->IsActive());
}

TEST_F(TimeDependentTest, InputGuardsWhileActive) {
  Node->FdLoop->SetValue(true);
  Engine.StepTo(0);
  ASSERT_TRUE(Node->TimeDependent()->IsActive());
  Node->FdStartTime->Send(7.0);
  EXPECT_EQ(Node->FdStartTime->Value(), 0);
  // A stop time not after the start is ignored, a later one accepted.
  SetField(Node->FdStartTime, 0.5);
  Node->FdStopTime->Send(0.5);
  EXPECT_EQ(Node->FdStopTime->Value(), 0);
  Node->FdStopTime->Send(4.0);
  EXPECT_EQ(Node->FdStopTime->Value(), 4);
  // With the internal change count raised the guards are off.
  ++Node->InternalChangeCount;
  Node->FdStartTime->Send(7.0);
  --Node->InternalChangeCount;
  EXPECT_EQ(Node->FdStartTime->Value(), 7);
}

TEST_F(TimeDependentTest, ResetTimeZeroesElapsedTime) {
  Node->FdLoop->SetValue(true);
  Engine.StepTo(0);
  Engine.StepTo(2.5);
  Engine.StepTo(0, true);
  EXPECT_TRUE(Node->TimeDependent()->IsActive());
  EXPECT_EQ(Node->TimeDependent()->ElapsedTime(), 0);
  EXPECT_EQ(Node->TimeDependent()->ElapsedTimeInCycle(), 0);
}

TEST_F(TimeDependentTest, SetTimeResult) {
  EXPECT_TRUE(Node->TimeDependent()->SetTime(0, 0, false));
  EXPECT_TRUE(Node->TimeDependent()->SetTime(2, 2, false));  // active when the step began
  EXPECT_FALSE(Node->TimeDependent()->SetTime(3, 1, false));
}

}  // namespace
}  // namespace x3dtest
