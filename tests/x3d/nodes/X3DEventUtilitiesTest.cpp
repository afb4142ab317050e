// The event utilities: sequencers choosing key indexes from fractions and next/previous steps,
// their key-value count warnings, and the filters and triggers with the time stamps they send.
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/generated/X3DNodesEventUtilities.h"

namespace x3dtest {
namespace {

// The form is category, a bar, then the message. W.Last() returns it joined like this, while
// W.Items keeps the two parts as a pair that the test joins itself.
const char* const BooleanCountWarning =
    "VRML/X3D|BooleanSequencer node: key and keyValue fields should have the same size";

// An IntegerSequencer with keys 0, 0.5, 1 and values 10, 20, 30, its value_changed logged.
struct IntegerSequencerFixture {
  // Node is declared before Log, so the log is destroyed first and its listener does not outlive
  // the node it listens to.
  TIntegerSequencerNode Node;
  TEventLog Log;
  IntegerSequencerFixture() {
    Node.FdKey->Send({0.0f, 0.5f, 1.0f});
    Node.FdKeyValue->Send({10, 20, 30});
    Log.Listen(&Node, "value_changed");
  }
};

// The last key not above the fraction wins: 0.7 lies between 0.5 and 1 and gives index 1, value
// 20. An exact hit takes its own key, and fractions outside the keys clamp, so 1.2 gives 2 and -1
// gives 0.
TEST(EventUtilitiesTest, FractionSelectsTheKeyAtOrBelowIt) {
  const std::pair<float, int32_t> Cases[] = {{0.7f, 1},  {1.2f, 2}, {-1.0f, 0}, {0.0f, 0},
                                             {0.25f, 0}, {0.5f, 1}, {1.0f, 2}};
  for (const auto& [Fraction, Index] : Cases) {
    // A new sequencer for each case is needed because an unchanged index sends nothing: 0.0 after
    // -1.0 would leave the log empty.
    IntegerSequencerFixture S;
    // An index of -1 means that no key has been chosen yet.
    EXPECT_EQ(S.Node.CurrentKeyIndex(), -1);
    S.Node.EventSet_fraction->Send(Fraction, At(3));
    EXPECT_EQ(S.Node.CurrentKeyIndex(), Index) << Fraction;
    EXPECT_EQ(S.Log.Items, (std::vector<std::string>{"value_changed=" + std::to_string(10 * (Index + 1))}))
        << Fraction;
    EXPECT_EQ(S.Log.Stamps(), (std::vector<std::string>{"3+0"})) << Fraction;
  }
}

// From the start index of -1, "npp" goes to 0, wraps back to 2 and then steps to 1, which sends
// 10, 30, 20. A first "previous" also lands on the last key.
TEST(EventUtilitiesTest, NextAndPreviousWrapAround) {
  // Steps: 'n' next, 'p' previous, 'f' next FALSE (ignored); then the indexes sent.
  const std::pair<const char*, std::vector<std::string>> Cases[] = {
      {"nnnn", {"10", "20", "30", "10"}},
      {"p", {"30"}},
      {"npp", {"10", "30", "20"}},
      {"fnf", {"10"}},
  };
  for (const auto& [Steps, Sent] : Cases) {
    IntegerSequencerFixture S;
    // Steps 'n' and 'f' both go to EventNext; the value sent is FALSE just for 'f'.
    for (const char* C = Steps; *C; ++C) (*C == 'p' ? S.Node.EventPrevious : S.Node.EventNext)->Send(*C != 'f', At(1));
    EXPECT_EQ(S.Log.Of("value_changed"), Sent) << Steps;
  }
  // Next at the last key goes to the first.
  IntegerSequencerFixture S;
  S.Node.EventSet_fraction->Send(1.2f, At(1));
  S.Node.EventNext->Send(true, At(2));
  EXPECT_EQ(S.Node.CurrentKeyIndex(), 0);
}

TEST(EventUtilitiesTest, TheSameIndexSendsAgainOnlyWhenForced) {
  IntegerSequencerFixture S;
  // Fractions 0.6 and 0.7 both select index 1, so the second one changes nothing and is silent.
  S.Node.EventSet_fraction->Send(0.6f, At(1));
  S.Node.EventSet_fraction->Send(0.7f, At(2));
  EXPECT_EQ(S.Log.Of("value_changed"), (std::vector<std::string>{"20"}));
  S.Node.FdForceContinuousValue_changed->Send(true);
  S.Node.EventSet_fraction->Send(0.8f, At(3));
  EXPECT_EQ(S.Log.Of("value_changed"), (std::vector<std::string>{"20", "20"}));

  // Without keys nothing is chosen.
  TBooleanSequencerNode Empty;
  TEventLog EmptyLog;
  EmptyLog.Listen(&Empty, "value_changed");
  // All three inputs are tried, because stepping with zero keys must not wrap to an index that
  // does not exist.
  Empty.EventSet_fraction->Send(0.5f, At(1));
  Empty.EventNext->Send(true, At(1));
  Empty.EventPrevious->Send(true, At(1));
  EXPECT_EQ(Empty.CurrentKeyIndex(), -1);
  EXPECT_TRUE(EmptyLog.Items.empty());
}

// There are three keys and two values. Fraction 0.6 gives index 1, which has a value, so FALSE is
// sent along with the warning; 1.0 gives index 2, which has none, so there is a warning and no
// event.
TEST(EventUtilitiesTest, KeyValuesOfAnotherCountWarnOnEverySend) {
  TWarnings W;
  TBooleanSequencerNode B;
  B.FdKey->Send({0.0f, 0.5f, 1.0f});
  B.FdKeyValue->Send({true, false});
  TEventLog Log;
  Log.Listen(&B, "value_changed");
  B.EventSet_fraction->Send(0.6f, At(1));
  B.EventSet_fraction->Send(1.0f, At(2));
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"value_changed=FALSE"}));
  ASSERT_EQ(W.Count(), 2u);
  EXPECT_EQ(W.Items[0].first + "|" + W.Items[0].second, BooleanCountWarning);
  EXPECT_EQ(W.Last(), BooleanCountWarning);

  W.Clear();
  IntegerSequencerFixture S;
  // One value remains for three keys: the first step sends 10, the second reaches index 1 and
  // sends nothing, and both warn.
  S.Node.FdKeyValue->Send({10});
  S.Node.EventNext->Send(true, At(1));
  S.Node.EventNext->Send(true, At(2));
  EXPECT_EQ(S.Log.Of("value_changed"), (std::vector<std::string>{"10"}));
  EXPECT_EQ(W.Count(), 2u);
  EXPECT_EQ(W.Last(), "VRML/X3D|IntegerSequencer node: key and keyValue fields should have the same size");
}

TEST(EventUtilitiesTest, FiltersAndTriggersSendWithTheReceivedTimeStamp) {
  TBooleanFilterNode Filter;
  TBooleanToggleNode Toggle;
  TBooleanTriggerNode BoolTrigger;
  TIntegerTriggerNode IntTrigger;
  TTimeTriggerNode TimeTrigger;
  IntTrigger.FdIntegerKey->Send(7);
  TEventLog Log;
  for (const char* E : {"inputTrue", "inputFalse", "inputNegate"}) Log.Listen(&Filter, E);
  Log.Listen(&Toggle, "toggle");
  Log.Listen(&BoolTrigger, "triggerTrue");
  Log.Listen(&IntTrigger, "triggerValue");
  Log.Listen(&TimeTrigger, "triggerTime");
  // Both parts of the stamp are nonzero, so a node that dropped either one would show up against
  // "2.5+4".
  const TX3DTime Stamp{2.5, 4};
  // What each input sends, in order.
  const std::pair<std::function<void()>, std::vector<std::string>> Cases[] = {
      {[&] { Filter.EventSet_boolean->Send(true, Stamp); }, {"inputTrue=TRUE", "inputNegate=FALSE"}},
      {[&] { Filter.EventSet_boolean->Send(false, Stamp); }, {"inputFalse=FALSE", "inputNegate=TRUE"}},
      {[&] { Toggle.EventSet_boolean->Send(true, Stamp); }, {"toggle=TRUE"}},
      {[&] { Toggle.EventSet_boolean->Send(false, Stamp); }, {}},
      {[&] { Toggle.EventSet_boolean->Send(true, Stamp); }, {"toggle=FALSE"}},
      {[&] { BoolTrigger.EventSet_triggerTime->Send(9.0, Stamp); }, {"triggerTrue=TRUE"}},
      {[&] { IntTrigger.EventSet_boolean->Send(true, Stamp); }, {"triggerValue=7"}},
      {[&] { IntTrigger.EventSet_boolean->Send(false, Stamp); }, {"triggerValue=7"}},
      {[&] { TimeTrigger.EventSet_boolean->Send(false, Stamp); }, {"triggerTime=2.5"}},
  };
  // The cases share their nodes and must run in this order. The toggle flips on TRUE and ignores
  // FALSE, so its third case expects FALSE because the first left it TRUE.
  for (size_t I = 0; I < std::size(Cases); ++I) {
    Log.Clear();
    Cases[I].first();
    EXPECT_EQ(Log.Items, Cases[I].second) << "case " << I;
    // The time trigger's value, 2.5, is also taken from the stamp, while the 9.0 sent to the
    // boolean trigger appears nowhere.
    for (const std::string& T : Log.Stamps()) EXPECT_EQ(T, "2.5+4") << "case " << I;
  }
  EXPECT_FALSE(Toggle.FdToggle->Value());
}

TEST(EventUtilitiesTest, ValueTriggerSendsItsInputOutputFieldsWithThePartialWeight) {
  TValueTriggerNode V;
  EXPECT_EQ(V.AllowedInterfaceAccess(), (TX3DAccessTypes{atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput}));
  // The second constructor argument decides whether a field is input-output. "fixed" passes false,
  // so it must be missing from what the trigger sends.
  auto* Speed = DeclareInterface(V, new TSFFloat(&V, true, "speed", 1.5f));
  DeclareInterface(V, new TSFInt32(&V, true, "count", 3));
  DeclareInterface(V, new TSFFloat(&V, false, "fixed", 2.0f));
  TEventLog Log;
  Log.Listen(&V, "speed");
  Log.Listen(&V, "count");
  std::vector<float> Partials;
  // The partial weight can be seen only while the event is being delivered, so a receiver records
  // it; -1 would stand for a send without one.
  Speed->EventOut()->AddReceiver(
      TX3DEventReceive::FromCallable(&Partials, [&](TX3DEvent*, TX3DField* F, const TX3DTime&) {
        Partials.push_back(F->PartialSend() ? F->PartialSend()->Partial : -1);
      }));

  TPartialSend Half;
  Half.Partial = 0.5f;
  V.EventTrigger->Send(true, At(4), &Half);
  EXPECT_EQ(Log.Items, (std::vector<std::string>{"speed=1.5", "count=3"}));
  EXPECT_EQ(Log.Stamps(), (std::vector<std::string>{"4+0", "4+0"}));
  EXPECT_EQ(Partials, (std::vector<float>{0.5f}));
  // Half is a local passed by pointer, so the field must let go of it once the send is over.
  EXPECT_EQ(Speed->PartialSend(), nullptr);

  Log.Clear();
  // Two separate reasons for silence: a FALSE trigger on an enabled node, then a TRUE trigger on a
  // disabled one.
  V.EventTrigger->Send(false, At(5));
  V.FdEnabled->Send(false);
  V.EventTrigger->Send(true, At(6));
  EXPECT_TRUE(Log.Items.empty());
}

}  // namespace
}  // namespace x3dtest
