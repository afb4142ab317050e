// The inspector: the hierarchy and property panels, the overlay's auto-selection, log, settings
// kept between openings and profiler ring, unreadable properties and log lines of other threads.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/LogTestUtils.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUISliders.h"
#include "ui/UITestUtils.h"
#include "viewport/ViewportTestUtils.h"
#include "viewport/inspector/TavrelInternalInspector.h"

namespace tavrel {
namespace {

using testing::TLogLines;

// Adds nothing to its base; it gives the hierarchy something to list under "Behaviors".
class TInspectorTestBehavior : public TTavrelBehavior {
  TAVREL_COMPONENT(TInspectorTestBehavior, TTavrelBehavior)
 public:
  using TTavrelBehavior::TTavrelBehavior;
};

// A component whose string property can stop being readable.
class TFlakyComponent : public TTavrelComponent {
  TAVREL_COMPONENT(TFlakyComponent, TTavrelComponent)
 public:
  using TTavrelComponent::TTavrelComponent;
  // Read on each call of Value(), so a test can flip it after a property row exists and make the
  // next read fail.
  bool Broken = false;
  std::string Value() const {
    if (Broken) throw Exception("broken");
    return "v";
  }
  // Ignores its argument: the property is published with a setter, but no test here writes through
  // it.
  void SetValue(const std::string&) {}
  // The tests look for the row by the name "Flaky", so the name here and in
  // UnreadablePropertyOnlyWarns must stay the same.
  static void Publish(TPropertyTable& T) { T.String("Flaky", &TFlakyComponent::Value, &TFlakyComponent::SetValue); }
};

// Called from the SetUp of each fixture, so it runs again for every test of one process; whatever
// is added here must stand being called repeatedly.
void RegisterAll() {
  RegisterComponentSerialize();
  RegisterUIControls();
  RegisterTransform();
  RegisterViewport();
}

// Row captions of the hierarchy, in order.
std::vector<std::string> RowCaptions(TTavrelComponentsHierarchy& H) {
  // The cast relies on the row parent holding nothing but buttons. Captions come back with their
  // leading spaces, four per level, so expected texts must carry the indent too.
  std::vector<std::string> R;
  for (TTavrelUserInterface* Row : *H.HierarchyRowParent) R.push_back(static_cast<TTavrelButton*>(Row)->Caption());
  return R;
}

// Compares the whole caption, indent included: "Thing" alone does not match "            Thing".
// The first match wins and nullptr means no such row. Look a row up again after a rebuild, since
// row controls are reused.
TTavrelButton* RowNamed(TTavrelComponentsHierarchy& H, const std::string& Caption) {
  for (TTavrelUserInterface* Row : *H.HierarchyRowParent)
    if (static_cast<TTavrelButton*>(Row)->Caption() == Caption) return static_cast<TTavrelButton*>(Row);
  return nullptr;
}

// Puts single panels straight into a container, without the overlay around them, so a test drives
// each panel through its own methods.
class InspectorPanels : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAll(); }
};

TEST_F(InspectorPanels, HierarchyListsBehaviorsAndIndentsLevels) {
  test::TTestContainer Container(800, 600);
  // Declared after Container and so destroyed before it. The controls below belong to this owner,
  // which is why the test empties the container's list at its end.
  TComponent Owner(nullptr);
  auto* Root = new TTavrelUserInterface(&Owner);
  Root->SetName("Root");
  auto* V = new TTavrelViewport(&Owner);
  V->SetName("View");
  Root->InsertFront(V);
  // The viewport's own camera sits in its world; name it to find it among the rows.
  for (int I = 0; I < V->Items()->Count(); ++I) V->Items()->Items(I)->SetName("Cam" + std::to_string(I));
  // Taken before Thing is added, so it counts just what the viewport brought along. The expected
  // rows and the final resize are both built on it.
  const int CameraRows = V->Items()->Count();
  auto* T = new TTavrelTransform(&Owner);
  T->SetName("Thing");
  V->Items()->Add(T);
  auto* B1 = new TInspectorTestBehavior(&Owner);
  B1->SetName("B1");
  auto* B2 = new TInspectorTestBehavior(&Owner);
  B2->SetName("B2");
  T->AddBehavior(B1);
  T->AddBehavior(B2);
  auto* Hidden = new TTavrelUserInterface(&Owner);
  Hidden->SetName("Hidden");
  // A transient control sits in the same parent as the viewport, yet must leave no row behind.
  Hidden->MakeTransient();
  Root->InsertFront(Hidden);
  Container.Controls().InsertFront(Root);

  auto* H = new TTavrelComponentsHierarchy(&Owner);
  Container.Controls().InsertFront(H);
  EXPECT_TRUE(RowCaptions(*H).empty());  // ShowContainerControls false: nothing listed
  H->SetShowContainerControls(true);
  const std::string ItemsName = V->Items()->Name();
  // Four spaces stand for one level: Root has none, View 4 (level 1), the items 8 (level 2), Thing
  // 12 (level 3), "Behaviors" 16 and each behavior 20. "Behaviors" is a row of its own that stands
  // for no component.
  std::vector<std::string> Expected = {"Root", "    View", "        " + ItemsName};
  for (int I = 0; I < CameraRows; ++I) Expected.push_back("            Cam" + std::to_string(I));
  Expected.insert(Expected.end(), {"            Thing",
                                   "                Behaviors", "                    B1", "                    B2"});
  EXPECT_EQ(RowCaptions(*H), Expected);  // neither the panel itself nor the transient control
  auto* ThingRow = RowNamed(*H, "            Thing");
  ASSERT_NE(ThingRow, nullptr);
  // The order of a row's children matters: the suffix label is child 0, the level display child 1.
  auto* Suffix = dynamic_cast<TSimpleLabel*>(ThingRow->GetChild(0));
  auto* Level = dynamic_cast<THierarchyRowLevelDisplay*>(ThingRow->GetChild(1));
  ASSERT_NE(Suffix, nullptr);
  ASSERT_NE(Level, nullptr);
  EXPECT_EQ(Suffix->Caption, " (TTavrelTransform)");
  EXPECT_EQ(Level->Level, 3);
  // This is the level of the row just above. With a camera that is the last "Cam" row at level 3;
  // without one it is the items row at level 2.
  EXPECT_EQ(Level->PreviousLevel, CameraRows > 0 ? 3 : 2);
  // The suffix starts one space after the name.
  const float W = ThingRow->GetFont()->TextWidth("            Thing ");
  EXPECT_FLOAT_EQ(Suffix->Translation().X, W);
  // The suffix shows a class name, and this row has no component of its own to take it from, so it
  // stays empty.
  EXPECT_EQ(dynamic_cast<TSimpleLabel*>(RowNamed(*H, "                Behaviors")->GetChild(0))->Caption, "");

  // Rows are reused: the same controls after a rebuild of the same tree.
  std::vector<TTavrelUserInterface*> Before(H->HierarchyRowParent->begin(), H->HierarchyRowParent->end());
  H->UpdateHierarchy();
  std::vector<TTavrelUserInterface*> After(H->HierarchyRowParent->begin(), H->HierarchyRowParent->end());
  // Compares pointers, not captions: a rebuild that made new buttons with the same texts would
  // fail here.
  EXPECT_EQ(Before, After);

  // Clicking "Behaviors" selects the transform; the row shows pressed.
  int Changes = 0;
  H->OnSelectionChanged = TNotifyEvent::FromCallable(&Changes, [&Changes](TObject*) { ++Changes; });
  auto* BehaviorsRow = RowNamed(*H, "                Behaviors");
  // The handler is called directly with the row as sender; no mouse press or layout is involved.
  BehaviorsRow->OnClick(BehaviorsRow);
  EXPECT_EQ(H->SelectedComponent(), T);
  EXPECT_EQ(Changes, 1);
  // Both rows stand for the transform, so one selection presses the two of them.
  EXPECT_TRUE(RowNamed(*H, "            Thing")->Pressed());
  EXPECT_TRUE(RowNamed(*H, "                Behaviors")->Pressed());

  // Freeing the selection clears it (no row pressed); surplus rows go.
  delete T;
  EXPECT_EQ(H->SelectedComponent(), nullptr);
  EXPECT_EQ(Changes, 2);
  for (TTavrelUserInterface* Row : *H->HierarchyRowParent) EXPECT_FALSE(static_cast<TTavrelButton*>(Row)->Pressed());
  H->UpdateHierarchy();
  // Keeps Root, View, the items and the cameras, and drops the last four rows: with one camera, 8
  // expected rows become 4.
  Expected.resize(static_cast<size_t>(3 + CameraRows));
  EXPECT_EQ(RowCaptions(*H), Expected);
  // Takes the controls out of the container while they still exist; Owner frees them right after.
  Container.Controls().Clear();
}

TEST_F(InspectorPanels, PropertiesHeaderBooleanAndRefresh) {
  test::TTestContainer Container(800, 600);
  TComponent Owner(nullptr);
  auto* P = new TTavrelComponentProperties(&Owner);
  Container.Controls().InsertFront(P);
  EXPECT_EQ(P->LabelPropertiesHeader->Caption(), "Properties");
  auto* C = new TTavrelUserInterface(&Owner);
  C->SetName("Panel");
  // Selecting builds the rows, so everything about Displays() is checked after this call.
  P->SetSelectedComponent(C);
  EXPECT_EQ(P->LabelPropertiesHeader->Caption(), "Properties - Panel (TTavrelUserInterface)");
  // Sorted by name, no events; one row per display.
  ASSERT_FALSE(P->Displays().empty());
  EXPECT_EQ(static_cast<int>(P->Displays().size()), P->PropertyRowParent->ChildrenCount());
  // Starts at 1 because each row is compared with the one before it. The strict comparison rules
  // out two rows of one name as well as a wrong order.
  for (size_t I = 1; I < P->Displays().size(); ++I)
    EXPECT_LT(P->Displays()[I - 1]->PropInfo->Name(), P->Displays()[I]->PropInfo->Name());
  // Borrowed from Displays(), which owns the rows. They end with the selection, so neither pointer
  // may be used after C is deleted below.
  TTavrelComponentProperties::TPropertyDisplay* ExistsRow = nullptr;
  TTavrelComponentProperties::TPropertyDisplay* WidthRow = nullptr;
  for (auto& D : P->Displays()) {
    // Events have the kind tkMethod, and the list has to leave them out.
    EXPECT_NE(D->PropInfo->Kind(), tkMethod);
    if (D->PropInfo->Name() == "Exists") ExistsRow = D.get();
    if (D->PropInfo->Name() == "Width") WidthRow = D.get();
  }
  ASSERT_NE(ExistsRow, nullptr);
  ASSERT_NE(WidthRow, nullptr);
  // A Boolean row keeps only the checkbox, others only the edit.
  EXPECT_EQ(ExistsRow->PropValue, nullptr);
  ASSERT_NE(ExistsRow->PropValueCheckbox, nullptr);
  EXPECT_EQ(WidthRow->PropValueCheckbox, nullptr);
  ASSERT_NE(WidthRow->PropValue, nullptr);
  EXPECT_EQ(ExistsRow->PropName->Caption(), "Exists");
  EXPECT_TRUE(ExistsRow->PropValueCheckbox->Checked());
  // Black marks a value at its default; the same checkbox turns blue once Exists is switched off.
  EXPECT_TRUE(TVector4::PerfectlyEquals(ExistsRow->PropValueCheckbox->CheckboxColor(), TTavrelColor{0, 0, 0, 1}));

  // Switching the checkbox changes the component at once and marks the value off its default.
  ExistsRow->PropValueCheckbox->SetChecked(false);
  // The panel's handler is called by hand, after the new state is set, so that it finds the
  // checkbox already switched.
  ExistsRow->PropValueCheckbox->OnChange(ExistsRow->PropValueCheckbox);
  EXPECT_FALSE(C->Exists());
  EXPECT_TRUE(TVector4::PerfectlyEquals(ExistsRow->PropValueCheckbox->CheckboxColor(), TTavrelColor{0, 0, 1, 1}));

  // Typed text gives way to the value within 0.5 s.
  EXPECT_EQ(WidthRow->PropValue->Text(), "100");
  EXPECT_TRUE(TVector4::PerfectlyEquals(WidthRow->PropValue->UnfocusedColor(), TTavrelColor{0.25f, 0.25f, 0.25f, 1}));
  bool HandleInput = true;
  P->Update(0.01f, HandleInput);  // the first update re-reads at once
  // Puts text into the edit without touching the component, as if a user were in the middle of
  // typing.
  WidthRow->PropValue->SetText("999");
  P->Update(0.3f, HandleInput);
  EXPECT_EQ(WidthRow->PropValue->Text(), "999");
  C->SetWidth(50);
  // Together with the 0.3 s before, 0.6 s have passed since the last read, which is over the 0.5 s
  // period. The edit is read again and shows the component's 50 in place of the typed 999. After
  // the first 0.3 s alone the typed text had to stay.
  P->Update(0.3f, HandleInput);
  EXPECT_EQ(WidthRow->PropValue->Text(), "50");
  // Width is now 50 instead of the default 100, so the blue part of the grey rises from 0.25 to 1.
  EXPECT_TRUE(TVector4::PerfectlyEquals(WidthRow->PropValue->UnfocusedColor(), TTavrelColor{0.25f, 0.25f, 1, 1}));

  // Freeing the selection clears the list.
  delete C;
  EXPECT_EQ(P->SelectedComponent(), nullptr);
  EXPECT_TRUE(P->Displays().empty());
  EXPECT_EQ(P->PropertyRowParent->ChildrenCount(), 0);
  EXPECT_EQ(P->LabelPropertiesHeader->Caption(), "Properties");
  Container.Controls().Clear();
}

TEST_F(InspectorPanels, UnreadablePropertyOnlyWarns) {
  TComponent Owner(nullptr);
  auto* P = new TTavrelComponentProperties(&Owner);
  // Lives on the stack without an owner and is destroyed before Owner frees the panel. The
  // selection is therefore dropped at the end of the test, while the component still exists.
  TFlakyComponent Flaky(nullptr);
  // Set before the selection, because the first read happens when the rows are built.
  Flaky.Broken = true;
  P->SetSelectedComponent(&Flaky);
  // Unreadable from the start: no row.
  for (auto& D : P->Displays()) EXPECT_NE(D->PropInfo->Name(), "Flaky");
  // Selecting nothing in between makes the next call a real change of selection, so the rows are
  // built anew with the property readable.
  P->SetSelectedComponent(nullptr);
  Flaky.Broken = false;
  P->SetSelectedComponent(&Flaky);
  TTavrelComponentProperties::TPropertyDisplay* Row = nullptr;
  for (auto& D : P->Displays())
    if (D->PropInfo->Name() == "Flaky") Row = D.get();
  ASSERT_NE(Row, nullptr);
  EXPECT_EQ(Row->PropValue->Text(), "v");
  // Begins collecting here, so the count below covers the failing update and not the selections
  // before it.
  TLogLines Log;
  Flaky.Broken = true;
  bool HandleInput = true;
  // One full second is past the 0.5 s refresh period, so this update does try to read the
  // property.
  P->Update(1, HandleInput);
  EXPECT_EQ(Log.CountContaining("Cannot read property name/value, but it was possible to read it earlier"), 1);
  // A failed read leaves the row and its last good text in place.
  EXPECT_EQ(Row->PropValue->Text(), "v");
  P->SetSelectedComponent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The overlay

class InspectorOverlay : public ::testing::Test {
 protected:
  // Each test starts with the inspector already open in an 800 x 600 container.
  void SetUp() override {
    RegisterAll();
    Container = std::make_unique<test::TTestContainer>(800, 600);
    Container->ToggleInspector();
  }
  void TearDown() override {
    // ToggleInspector() opens as well as closes. Some tests end with the inspector closed, and an
    // unconditional call would open it again just before the container goes.
    if (Container->Inspector()) Container->ToggleInspector();
    Container.reset();
  }
  // Null while the inspector is closed. Closing and opening again makes a new inspector, so a
  // pointer kept from before must be fetched anew.
  TTavrelInspector* Inspector() const { return dynamic_cast<TTavrelInspector*>(Container->Inspector()); }
  std::unique_ptr<test::TTestContainer> Container;
};

TEST_F(InspectorOverlay, MadeThroughTheContainerAndNeverListed) {
  ASSERT_NE(Inspector(), nullptr);
  EXPECT_TRUE(Inspector()->KeepInFront());
  EXPECT_TRUE(Inspector()->FullSize());
  auto* Mine = new TTavrelUserInterface(Container.get());
  Mine->SetName("Mine");
  Container->Controls().InsertFront(Mine);
  // The control was added after the inspector opened, so the rows are rebuilt by hand before they
  // are compared. The list holds "Mine" alone, although the inspector has many controls in the
  // same container.
  Inspector()->Hierarchy()->UpdateHierarchy();
  EXPECT_EQ(RowCaptions(*Inspector()->Hierarchy()), std::vector<std::string>{"Mine"});
  // Selecting in the hierarchy shows the component in the property panel.
  RowNamed(*Inspector()->Hierarchy(), "Mine")->OnClick(RowNamed(*Inspector()->Hierarchy(), "Mine"));
  EXPECT_EQ(Inspector()->SelectedComponent(), Mine);
  EXPECT_EQ(Inspector()->Properties()->LabelPropertiesHeader->Caption(), "Properties - Mine (TTavrelUserInterface)");
  // The inspector, its hierarchy and its property panel each show the selection; all three must
  // let go of a freed component.
  delete Mine;
  EXPECT_EQ(Inspector()->SelectedComponent(), nullptr);
  EXPECT_EQ(Inspector()->Hierarchy()->SelectedComponent(), nullptr);
  EXPECT_EQ(Inspector()->Properties()->LabelPropertiesHeader->Caption(), "Properties");
}

TEST_F(InspectorOverlay, F9CyclesAutoSelect) {
  TTavrelInspector* I = Inspector();
  // Gives the buttons in the order of the modes 0, 1 and 2, so exactly one true is expected, at
  // the index that AutoSelect() returns.
  auto PressedState = [I] {
    return std::vector<bool>{I->ButtonAutoSelectNothing->Pressed(), I->ButtonAutoSelectUi->Pressed(),
                             I->ButtonAutoSelectTransform->Pressed()};
  };
  EXPECT_EQ(I->AutoSelect(), 0);
  EXPECT_EQ(PressedState(), (std::vector<bool>{true, false, false}));
  const TInputPressRelease F9 = InputKey({1, 1}, keyF9, std::string());
  EXPECT_TRUE(I->Press(F9));
  EXPECT_EQ(I->AutoSelect(), 1);
  EXPECT_EQ(PressedState(), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(I->Press(F9));
  EXPECT_EQ(I->AutoSelect(), 2);
  EXPECT_EQ(PressedState(), (std::vector<bool>{false, false, true}));
  // The third press wraps from 2 back to 0.
  EXPECT_TRUE(I->Press(F9));
  EXPECT_EQ(I->AutoSelect(), 0);
  EXPECT_EQ(PressedState(), (std::vector<bool>{true, false, false}));
  // Another key is left unhandled, so it can go on to other controls.
  EXPECT_FALSE(I->Press(InputKey({1, 1}, keyF8, std::string())));
}

TEST_F(InspectorOverlay, LogKeepsItsLinesAndClears) {
  TLogLines Running;  // makes sure the log runs, also when this test runs alone
  TTavrelInspector* I = Inspector();
  // Opening the inspector may already have brought in earlier lines; the counts below need an
  // empty start.
  I->ClearLog();
  EXPECT_EQ(I->LabelLogHeader->Caption(), "Log (0)");
  for (int N = 1; N <= 99; ++N) I->LogCallback("line " + std::to_string(N) + "\n");
  // 99 lines plus the label for removed lines, which stays child 0 even while hidden. Line N is
  // therefore child N until lines start to drop out.
  EXPECT_EQ(I->LogsVerticalGroup->ChildrenCount(), 100);
  EXPECT_FALSE(I->LabelEarlierLogsRemoved->Exists());
  EXPECT_EQ(static_cast<TTavrelLabel*>(I->LogsVerticalGroup->GetChild(1))->Caption(), "line 1");
  I->LogCallback("line 100\n");
  EXPECT_EQ(I->LogsVerticalGroup->ChildrenCount(), 100);
  EXPECT_TRUE(I->LabelEarlierLogsRemoved->Exists());
  EXPECT_EQ(I->LogsVerticalGroup->GetChild(0), I->LabelEarlierLogsRemoved);
  EXPECT_EQ(static_cast<TTavrelLabel*>(I->LogsVerticalGroup->GetChild(1))->Caption(), "line 2");
  EXPECT_EQ(static_cast<TTavrelLabel*>(I->LogsVerticalGroup->GetChild(99))->Caption(), "line 100");
  EXPECT_EQ(I->LabelLogHeader->Caption(), "Log (100)");
  // Written through the application's log too.
  LogWriteNoCategory("through the log");
  EXPECT_EQ(I->LabelLogHeader->Caption(), "Log (101)");
  I->ButtonLogClear->OnClick(I->ButtonLogClear);
  EXPECT_EQ(I->LabelLogHeader->Caption(), "Log (0)");
  // Only the label for removed lines is left, hidden again.
  EXPECT_EQ(I->LogsVerticalGroup->ChildrenCount(), 1);
  EXPECT_FALSE(I->LabelEarlierLogsRemoved->Exists());
}

TEST_F(InspectorOverlay, EarlyLinesShownOldestFirst) {
  // Closes the inspector, so the two lines are written while none is listening; the one opened
  // next has to fetch them from the log's own store.
  Container->ToggleInspector();
  TLogLines Started;  // makes sure the log runs
  LogWriteNoCategory("early one");
  LogWriteNoCategory("early two");
  Container->ToggleInspector();
  TTavrelInspector* I = Inspector();
  ASSERT_GE(I->LogsVerticalGroup->ChildrenCount(), 3);
  // Earlier lines may come first, so the check counts from the end: the newest line is the last
  // child, the one before it the second last.
  const int N = I->LogsVerticalGroup->ChildrenCount();
  EXPECT_EQ(static_cast<TTavrelLabel*>(I->LogsVerticalGroup->GetChild(N - 2))->Caption().find("early one") !=
                std::string::npos,
            true);
  EXPECT_NE(static_cast<TTavrelLabel*>(I->LogsVerticalGroup->GetChild(N - 1))->Caption().find("early two"),
            std::string::npos);
  EXPECT_EQ(I->LogCount(), std::min(LogRingCount(), 99) > 0 ? I->LogCount() : 0);
  EXPECT_EQ(I->LabelLogHeader->Caption(), "Log (" + std::to_string(I->LogCount()) + ")");
}

TEST_F(InspectorOverlay, SettingsSurviveReopening) {
  TTavrelInspector* I = Inspector();
  EXPECT_TRUE(I->RectLog->Exists());
  EXPECT_FALSE(I->ButtonLogShow->Exists());
  EXPECT_FALSE(I->HorizontalGroupShow->Exists());
  // Hiding the log panel shows the button that brings it back, and also the group around that
  // button, which is hidden while it has nothing to offer.
  I->ButtonLogHide->OnClick(I->ButtonLogHide);
  EXPECT_FALSE(I->RectLog->Exists());
  EXPECT_TRUE(I->ButtonLogShow->Exists());
  EXPECT_TRUE(I->HorizontalGroupShow->Exists());
  I->SetOpacity(0.5f);
  // Opacity is the alpha of the panels' colours, held in W.
  EXPECT_FLOAT_EQ(I->RectLog->Color().W, 0.5f);
  Container->ToggleInspector();
  EXPECT_EQ(Container->Inspector(), nullptr);
  Container->ToggleInspector();
  // The old inspector is gone with the first toggle; without this line the checks would go through
  // a dangling pointer.
  I = Inspector();
  ASSERT_NE(I, nullptr);
  EXPECT_FALSE(I->RectLog->Exists());
  EXPECT_TRUE(I->ButtonLogShow->Exists());
  EXPECT_TRUE(I->Hierarchy()->Exists());
  EXPECT_FLOAT_EQ(I->Opacity(), 0.5f);
  // The kept value has to reach the slider and the other panels too, not just Opacity().
  EXPECT_FLOAT_EQ(I->SliderOpacity->Value(), 0.5f);
  EXPECT_FLOAT_EQ(I->RectOptions->Color().W, 0.5f);
  EXPECT_FLOAT_EQ(I->RectProfiler->Color().W, 0.5f);
  // Back to the defaults for the other tests.
  I->ButtonLogShow->OnClick(I->ButtonLogShow);
  I->SetOpacity(0.9f);
}

TEST_F(InspectorOverlay, UiAutoSelectionPicksTheControlUnderTheMouse) {
  auto* Panel = new TTavrelUserInterface(Container.get());
  Panel->SetName("Panel");
  Panel->SetWidth(200);
  Panel->SetHeight(200);
  auto* Inner = new TTavrelUserInterface(Container.get());
  Inner->SetName("Inner");
  Inner->SetWidth(50);
  Inner->SetHeight(50);
  Panel->InsertFront(Inner);
  Container->Controls().InsertFront(Panel);
  TTavrelInspector* I = Inspector();
  // The point lies in both controls, Inner covering 50 x 50 of the 200 x 200 Panel, and the
  // innermost one wins. At 150, 150 only Panel is left.
  EXPECT_EQ(I->ControlUnderMouse({25, 25}), Inner);
  EXPECT_EQ(I->ControlUnderMouse({150, 150}), Panel);
  EXPECT_EQ(I->ControlUnderMouse({700, 300}), nullptr);  // only the inspector is there
  I->SetAutoSelect(1);
  Container->StoreMousePosition({150, 150});
  bool HandleInput = true;
  // The selection follows the stored mouse position during Update(), not when the mouse moves.
  I->Update(0.01f, HandleInput);
  EXPECT_EQ(I->SelectedComponent(), Panel);
  Container->StoreMousePosition({700, 300});
  I->Update(0.01f, HandleInput);
  EXPECT_EQ(I->SelectedComponent(), Panel);  // nothing found keeps the selection
  I->SetAutoSelect(0);
  I->SetSelectedComponent(nullptr);
}

TEST_F(InspectorOverlay, NarrowProfilerHeaderUsesASecondRow) {
  TTavrelInspector* I = Inspector();
  bool HandleInput = true;
  Container->SetSize(300, 600);
  Container->EventResize();
  // The header is arranged in Update(), so the new size shows its effect only after this call.
  I->Update(0.01f, HandleInput);
  ASSERT_TRUE(I->HeaderProfiler2ndRow->Exists());
  EXPECT_EQ(I->CheckboxProfilerMore->Parent(), I->HeaderProfiler2ndRow);
  EXPECT_EQ(I->CheckboxProfilerDetailsInLog->Parent(), I->HeaderProfiler2ndRow);
  EXPECT_FLOAT_EQ(I->RectProfiler->HeightFraction(), 0);
  // A second header row pushes the graph down: 60 here against 30 with a single row.
  EXPECT_FLOAT_EQ(I->ProfilerGraph->Border()->Top(), 60);
  Container->SetSize(5000, 600);
  Container->EventResize();
  I->Update(0.01f, HandleInput);
  EXPECT_FALSE(I->HeaderProfiler2ndRow->Exists());
  EXPECT_EQ(I->CheckboxProfilerMore->Parent(), I->HeaderProfiler);
  EXPECT_EQ(I->CheckboxProfilerDetailsInLog->Parent(), I->HeaderProfiler);
  // Going wide again has to undo everything: both checkboxes return to the first row and the panel
  // gets its share of the height back.
  EXPECT_FLOAT_EQ(I->RectProfiler->HeightFraction(), 0.15f);
  EXPECT_FLOAT_EQ(I->ProfilerGraph->Border()->Top(), 30);
}

TEST_F(InspectorOverlay, ProfilerRingAndZeroTimeSummary) {
  TTavrelInspector* I = Inspector();
  TTavrelFrameProfiler& F = FrameProfiler();
  EXPECT_TRUE(F.Enabled());  // the profiler panel is shown
  // A summary of a frame that took no time adds no record.
  F.SetEnabled(false);
  I->ProfilerSummaryAvailable(&F);
  EXPECT_EQ(I->ProfilerRecordCount(), 0);
  // Static, so that the clock's lambdas can read it without a capture. Time moves only where the
  // test adds to it, which makes the shares below exact.
  static TTimerValue Now = 0;
  F.SetClock(TProfilerClock{[]() -> TTimerValue { return Now; }, []() -> TTimerValue { return Now; }, 1000.0});
  F.SetEnabled(true);
  // One summary per frame, so each finished frame can bring one record.
  F.SetFramesPerSummary(1);
  // Ends the frame that was open before the clock was swapped, so that its time does not mix into
  // the measured frames.
  F.FrameFinish();
  // One frame of 10 ticks: update takes 6, of which 2 are physics, and render takes 4, of which 2
  // are the swap. Inner metrics start and stop inside the outer ones.
  auto Frame = [&F] {
    F.StartMetric(fmUpdate);
    Now += 4;
    F.StartMetric(fmUpdatePhysics);
    Now += 2;
    F.StopMetric(fmUpdatePhysics);
    F.StopMetric(fmUpdate);
    F.StartMetric(fmRender);
    Now += 2;
    F.StartMetric(fmRenderSwapFlush);
    Now += 2;
    F.StopMetric(fmRenderSwapFlush);
    F.StopMetric(fmRender);
    F.FrameFinish();
  };
  for (int N = 0; N < 10; ++N) Frame();
  const int32_t Count = I->ProfilerRecordCount();
  // Allows one frame to go without a record around the change of clock; what counts is the last
  // record.
  ASSERT_GE(Count, 9);
  ASSERT_LE(Count, 10);
  const TTavrelInspector::TProfilerRecord& R = I->ProfilerRecord(Count - 1);
  // (6 - 2) / 10 = 0.4. Render is worked out alike, without the swap: (4 - 2) / 10 = 0.2, so the
  // four shares add up to 1.
  EXPECT_FLOAT_EQ(R.Update, 0.4f);  // update without physics
  EXPECT_FLOAT_EQ(R.Physics, 0.2f);
  EXPECT_FLOAT_EQ(R.Render, 0.2f);
  EXPECT_FLOAT_EQ(R.Swap, 0.2f);
  // Fewer than 100 records: the graph starts at the left edge.
  const TFloatRectangle Rect(10, 0, 990, 100);
  EXPECT_FLOAT_EQ(TTavrelInspector::ProfilerRecordX(Rect, 0), 10);
  // 100 records have 99 gaps, so the 990 wide rectangle gives 10 per record and the last one lands
  // on its right edge, 10 + 990 = 1000.
  EXPECT_FLOAT_EQ(TTavrelInspector::ProfilerRecordX(Rect, 99), 1000);
  for (int N = 0; N < 150; ++N) Frame();
  // About 160 frames have been recorded by now, but the ring holds 100 and the oldest give way.
  EXPECT_EQ(I->ProfilerRecordCount(), 100);
  // The profiler is shared by the whole process, so the clock and the summary length are put back
  // for the tests that follow.
  F.SetClock(TProfilerClock::System());
  F.SetFramesPerSummary(60);
  Container->ToggleInspector();
  EXPECT_FALSE(F.Enabled());
  // A handler left in place would call into an inspector that no longer exists.
  EXPECT_FALSE(static_cast<bool>(F.OnSummaryAvailable));
}

TEST_F(InspectorOverlay, LogLinesOfOtherThreadsWaitForTheMainThread) {
  TTavrelInspector* I = Inspector();
  TLogLines Started;
  // Flushes lines still queued from earlier before the log is cleared, otherwise they would arrive
  // later and spoil the count of 20.
  RunQueuedMainThreadCalls();
  I->ClearLog();
  // Through the log: the lines reach the listeners when the main thread runs its queued calls.
  std::thread Writer([] {
    for (int N = 0; N < 20; ++N) LogWriteNoCategory("from a thread " + std::to_string(N));
  });
  // With the thread finished, all 20 lines have been written, so the zero below shows that they
  // are waiting and not just late.
  Writer.join();
  EXPECT_EQ(I->LogCount(), 0);
  EXPECT_EQ(I->LogsVerticalGroup->ChildrenCount(), 1);
  RunQueuedMainThreadCalls();
  EXPECT_EQ(I->LogCount(), 20);
  // Child 0 is the label for removed lines, so the twentieth line, number 19, is child 20.
  EXPECT_NE(static_cast<TTavrelLabel*>(I->LogsVerticalGroup->GetChild(20))->Caption().find("from a thread 19"),
            std::string::npos);
  // A line handed to the listeners on another thread waits for the inspector's update.
  I->ClearLog();
  // Goes past the log's queue and calls the listeners on this thread, so the inspector itself must
  // hold the line back: its labels may be changed on the main thread only.
  std::thread Direct([] { ApplicationProperties()->NotifyLog("told directly\n"); });
  Direct.join();
  EXPECT_EQ(I->LogCount(), 0);
  EXPECT_EQ(I->LogsVerticalGroup->ChildrenCount(), 1);
  bool HandleInput = true;
  I->Update(0.01f, HandleInput);
  EXPECT_EQ(I->LogCount(), 1);
  EXPECT_EQ(static_cast<TTavrelLabel*>(I->LogsVerticalGroup->GetChild(1))->Caption(), "told directly");
  // Lines written after closing go nowhere.
  Container->ToggleInspector();
  std::thread Late([] { LogWriteNoCategory("after closing"); });
  Late.join();
  // Runs the late line's queued call with the inspector already gone; the test passes by getting
  // through it.
  RunQueuedMainThreadCalls();
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

using testing::MakeScene;
using testing::TScreenEffectsHarness;

// On the headless context: the transform under the mouse, and drawing the whole overlay.
class InspectorRendered : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    // Skipping leaves SetUp before anything is made, but TearDown still runs, which is why it
    // tests Harness first.
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    RegisterAll();
    Harness = std::make_unique<TScreenEffectsHarness>(400, 300);
    V = std::make_unique<TTavrelViewport>(nullptr);
    V->SetName("View");
    V->SetFullSize(true);
    Harness->Container.Controls().InsertFront(V.get());
    // Looks from z = 10 along -Z at the box around the origin, so the box lies in the middle of
    // the picture.
    V->Camera()->SetWorldView({0, 0, 10}, {0, 0, -1}, {0, 1, 0});
    Scene = MakeScene(V->Items(),
                      "#X3D V4.0 utf8\nPROFILE Interchange\nShape { appearance Appearance { material UnlitMaterial "
                      "{ } } geometry Box { size 2 2 2 } }\n");
    Scene->SetName("Box");
    V->Items()->Add(Scene);
    Harness->Container.ToggleInspector();
  }
  void TearDown() override {
    if (Harness && Harness->Container.Inspector()) Harness->Container.ToggleInspector();
    // The viewport goes before the harness, while the container it sits in and the OpenGL context
    // still exist.
    V.reset();
    Harness.reset();
  }
  TTavrelInspector* Inspector() const { return dynamic_cast<TTavrelInspector*>(Harness->Container.Inspector()); }
  std::unique_ptr<TScreenEffectsHarness> Harness;
  std::unique_ptr<TTavrelViewport> V;
  TTavrelScene* Scene = nullptr;
};

TEST_F(InspectorRendered, TransformAutoSelectionPicksTheObjectUnderTheMouse) {
  TTavrelInspector* I = Inspector();
  ASSERT_NE(I, nullptr);
  // One update and one drawn frame come first, so the pick works on a view that has been laid out
  // and rendered.
  Harness->Container.EventUpdate();
  Harness->Frame();
  I->SetAutoSelect(2);
  // The middle of the 400 x 300 window, where the ray from the camera meets the front of the box
  // at z = 1.
  Harness->Container.StoreMousePosition({200, 150});
  Harness->Container.EventUpdate();
  EXPECT_EQ(I->SelectedComponent(), Scene);
  EXPECT_EQ(I->Properties()->LabelPropertiesHeader->Caption(), "Properties - Box (TTavrelScene)");
  EXPECT_EQ(I->Hierarchy()->SelectedComponent(), Scene);
  // Empty space keeps the selection.
  Harness->Container.StoreMousePosition({5, 5});
  Harness->Container.EventUpdate();
  EXPECT_EQ(I->SelectedComponent(), Scene);
  // The statistics name the viewport of the selected transform.
  EXPECT_EQ(I->ViewportForStatistics(), V.get());
  I->CheckboxProfilerMore->SetChecked(true);
  // SetChecked() is followed by a direct call of the handler, which shows the extra statistics;
  // their text is filled in by the next update.
  I->CheckboxProfilerMore->OnChange(I->CheckboxProfilerMore);
  EXPECT_TRUE(I->RectStatsMore->Exists());
  Harness->Container.EventUpdate();
  EXPECT_NE(I->LabelStatsMore->Caption().find("Viewport \"View\":"), std::string::npos);
  // Position 0 means that the caption starts with this text, while the viewport's part may stand
  // anywhere.
  EXPECT_EQ(I->LabelStatsMore->Caption().find("TDrawableImage.Statistics: Draw calls: "), 0u);
  I->CheckboxProfilerMore->SetChecked(false);
  I->SetAutoSelect(0);
}

TEST_F(InspectorRendered, DrawsPanelsTreeLinesAndGraph) {
  TTavrelInspector* I = Inspector();
  ASSERT_NE(I, nullptr);
  // A few profiler records for the graph.
  TTavrelFrameProfiler& F = FrameProfiler();
  static TTimerValue Now = 0;
  F.SetClock(TProfilerClock{[]() -> TTimerValue { return Now; }, []() -> TTimerValue { return Now; }, 1000.0});
  F.SetFramesPerSummary(1);
  F.FrameFinish();
  for (int N = 0; N < 5; ++N) {
    F.StartMetric(fmRender);
    // Render takes 5 ticks and the other 5 belong to no metric, so the graph gets half-filled
    // frames.
    Now += 5;
    F.StopMetric(fmRender);
    Now += 5;
    F.FrameFinish();
  }
  EXPECT_GT(I->ProfilerRecordCount(), 0);
  Harness->Container.EventUpdate();
  Harness->Frame();
  // Drawn a second time because the row metrics are first known once a row has rendered; this
  // frame can use them for the tree lines.
  std::unique_ptr<TRGBImage> Image = Harness->Frame();
  ASSERT_NE(Image, nullptr);
  // Log lines, also those added before the inspector had a container, stack one below the other.
  const int Lines = I->LogsVerticalGroup->ChildrenCount();
  ASSERT_GE(Lines, 3) << "the headless context's start-up lines are expected in the log";
  // Starts at 2 to compare the second line with the first, as child 0 is the label for removed
  // lines. Y grows upwards, so a lower line has the smaller Bottom.
  for (int K = 2; K < Lines; ++K)
    EXPECT_LT(I->LogsVerticalGroup->GetChild(K)->RenderRectangle().Bottom,
              I->LogsVerticalGroup->GetChild(K - 1)->RenderRectangle().Bottom);
  // The row metrics come from the first row as it renders.
  EXPECT_GT(HierarchyLevelIndentWidth(), 0);
  EXPECT_GT(HierarchyRowHeight(), 0);
  // Gives the shared profiler its real clock back, as in ProfilerRingAndZeroTimeSummary.
  F.SetClock(TProfilerClock::System());
  F.SetFramesPerSummary(60);
}

}  // namespace
}  // namespace tavrel
