// The inspector overlay: construction from its design, the log, the frame-profiler ring and
// graph, statistics and auto-selection.
#include "viewport/inspector/TavrelInternalInspector.h"

#include <algorithm>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelFileMonitor.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLUtils.h"
#include "transform/TavrelRootTransform.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIPointerLock.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUISliders.h"
#include "viewport/TavrelViewport.h"

namespace tavrel {

namespace {

// The included file supplies the initializer itself, so it has to expand to one string literal, or
// several adjacent ones that the language joins together.
const char* const InspectorDesign =
#include "viewport/inspector/TavrelInternalInspectorDesign.inc"
    ;

// Kept from one opening of the inspector to the next.
struct TInspectorSettings {
  float Opacity = 0.9f;
  bool PropertiesVisible = true, LogVisible = true, HierarchyVisible = true, ProfilerVisible = true;
};
// The function-local static is built on the first call and lives until the program ends, so it
// outlasts each inspector. The constructor reads it and Teardown writes it back; before the first
// Teardown the defaults above apply.
TInspectorSettings& InspectorSettings() {
  static TInspectorSettings S;
  return S;
}

// Takes Control from its parent and adds it to NewParent.
void MoveControl(TTavrelUserInterface* Control, TTavrelUserInterface* NewParent) {
  // Leaving early keeps a control that is already in place at its position among its siblings;
  // removing and re-adding it would move it to the front. Otherwise the old parent lets go before
  // the new one takes over, and a control with no parent is simply added.
  if (Control->Parent() == NewParent) return;
  if (Control->Parent()) Control->Parent()->RemoveChild(Control);
  NewParent->InsertFront(Control);
}

template <class T>
T* FindInDesign(TComponent* Owner, const char* Name) {
  return FindComponentOrFail<T>(Owner, Name);
}

}  // namespace

TTavrelUserInterface* CreateInspector(TTavrelContainer* Container) { return new TTavrelInspector(Container); }

// The order of the steps matters. The design pointers are filled first because everything after
// them uses them; handlers come next, then the saved visibility and opacity, and last the
// connections to the log and the profiler, whose callbacks write to these controls.
TTavrelInspector::TTavrelInspector(TComponent* Owner)
    : TTavrelUserInterfaceFont(Owner) {
  SetFullSize(true);
  SetKeepInFront(true);

  // The design's components get an owner of their own, so the lookups by name below search that
  // owner and not the inspector's other components. The inspector owns it in turn.
  FDesignOwner = new TComponent(this);
  InsertFront(dynamic_cast<TTavrelUserInterface*>(LoadDesignFromString(InspectorDesign, FDesignOwner)));
  TComponent* D = FDesignOwner;
  InspectorRoot = FindInDesign<TTavrelUserInterface>(D, "InspectorRoot");
  SafeBorderContainer = FindInDesign<TTavrelUserInterface>(D, "SafeBorderContainer");
  RectOptions = FindInDesign<TTavrelRectangleControl>(D, "RectOptions");
  LabelInspectorHelp = FindInDesign<TTavrelLabel>(D, "LabelInspectorHelp");
  SliderOpacity = FindInDesign<TTavrelFloatSlider>(D, "SliderOpacity");
  ButtonAutoSelectNothing = FindInDesign<TTavrelButton>(D, "ButtonAutoSelectNothing");
  ButtonAutoSelectUi = FindInDesign<TTavrelButton>(D, "ButtonAutoSelectUi");
  ButtonAutoSelectTransform = FindInDesign<TTavrelButton>(D, "ButtonAutoSelectTransform");
  HorizontalGroupShow = FindInDesign<TTavrelHorizontalGroup>(D, "HorizontalGroupShow");
  ButtonHierarchyShow = FindInDesign<TTavrelButton>(D, "ButtonHierarchyShow");
  ButtonPropertiesShow = FindInDesign<TTavrelButton>(D, "ButtonPropertiesShow");
  ButtonLogShow = FindInDesign<TTavrelButton>(D, "ButtonLogShow");
  ButtonProfilerShow = FindInDesign<TTavrelButton>(D, "ButtonProfilerShow");
  CheckboxFileMonitorEnabled = FindInDesign<TTavrelCheckbox>(D, "CheckboxFileMonitorEnabled");
  RectStatsMore = FindInDesign<TTavrelRectangleControl>(D, "RectStatsMore");
  CheckboxUiBatching = FindInDesign<TTavrelCheckbox>(D, "CheckboxUiBatching");
  LabelStatsMore = FindInDesign<TTavrelLabel>(D, "LabelStatsMore");
  RectProfiler = FindInDesign<TTavrelRectangleControl>(D, "RectProfiler");
  HeaderProfiler = FindInDesign<TTavrelRectangleControl>(D, "HeaderProfiler");
  LabelProfilerHeader = FindInDesign<TTavrelLabel>(D, "LabelProfilerHeader");
  ButtonProfilerHide = FindInDesign<TTavrelButton>(D, "ButtonProfilerHide");
  CheckboxProfilerDetailsInLog = FindInDesign<TTavrelCheckbox>(D, "CheckboxProfilerDetailsInLog");
  CheckboxProfilerMore = FindInDesign<TTavrelCheckbox>(D, "CheckboxProfilerMore");
  HeaderProfiler2ndRow = FindInDesign<TTavrelRectangleControl>(D, "HeaderProfiler2ndRow");
  ProfilerGraph = FindInDesign<TTavrelUserInterface>(D, "ProfilerGraph");
  RectLog = FindInDesign<TTavrelRectangleControl>(D, "RectLog");
  LabelLogHeader = FindInDesign<TTavrelLabel>(D, "LabelLogHeader");
  ButtonLogHide = FindInDesign<TTavrelButton>(D, "ButtonLogHide");
  ButtonLogClear = FindInDesign<TTavrelButton>(D, "ButtonLogClear");
  CheckboxLogAutoScroll = FindInDesign<TTavrelCheckbox>(D, "CheckboxLogAutoScroll");
  ScrollLogs = FindInDesign<TTavrelScrollView>(D, "ScrollLogs");
  LogsVerticalGroup = FindInDesign<TTavrelVerticalGroup>(D, "LogsVerticalGroup");
  LabelEarlierLogsRemoved = FindInDesign<TTavrelLabel>(D, "LabelEarlierLogsRemoved");

  // This panel and FProperties are created in code and not by the design. Teardown deletes both
  // and sets the pointers to null.
  FHierarchy = new TTavrelComponentsHierarchy(this);
  FHierarchy->SetFullSize(false);
  FHierarchy->SetWidthFraction(0.25f);
  FHierarchy->SetHeightFraction(0.75f);
  FHierarchy->AnchorVertical(vpTop);
  FHierarchy->Border()->SetAllSides(10);
  FHierarchy->SetShowContainerControls(true);
  // The handler goes through SetSelectedComponent, which passes the value on to the properties
  // panel and back to the hierarchy. The equality check there ends the round trip.
  FHierarchy->OnSelectionChanged =
      TNotifyEvent::FromCallable(this, [this](TObject*) { SetSelectedComponent(FHierarchy->SelectedComponent()); });
  FProperties = new TTavrelComponentProperties(this);
  FProperties->SetFullSize(false);
  FProperties->SetWidthFraction(0.25f);
  FProperties->SetHeightFraction(0.75f);
  FProperties->AnchorVertical(vpTop);
  FProperties->AnchorHorizontal(hpRight);
  FProperties->Border()->SetAllSides(10);
  InspectorRoot->InsertFront(FHierarchy);
  InspectorRoot->InsertFront(FProperties);
  ApplyFallbackLook(InspectorRoot);

  // The checkbox disappears where monitoring is not possible at all; its state is copied from the
  // monitor before OnChange is connected.
  CheckboxFileMonitorEnabled->SetExists(FileMonitor().PossiblyEnabled());
  CheckboxFileMonitorEnabled->SetChecked(FileMonitor().Enabled());
  CheckboxFileMonitorEnabled->OnChange = TNotifyEvent::FromCallable(
      this, [this](TObject*) { FileMonitor().SetEnabled(CheckboxFileMonitorEnabled->Checked()); });

  CheckboxUiBatching->OnChange = TNotifyEvent::FromCallable(this, [this](TObject*) {
    if (Container()) Container()->UIBatching = CheckboxUiBatching->Checked();
  });
  // The handlers below copy this lambda. It captures nothing but the inspector pointer, so the
  // copies stay valid after the constructor returns. The two updates must follow SetExists,
  // because they work from the panels' current Exists values.
  auto Show = [this](TTavrelUserInterface* Panel, bool Value) {
    Panel->SetExists(Value);
    UpdateStatsMoreExists();
    UpdateShowButtons();
  };
  ButtonHierarchyShow->OnClick = TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(FHierarchy, true); });
  ButtonPropertiesShow->OnClick = TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(FProperties, true); });
  ButtonLogShow->OnClick = TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(RectLog, true); });
  ButtonProfilerShow->OnClick = TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(RectProfiler, true); });
  FHierarchy->ButtonHierarchyHide->OnClick = TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(FHierarchy, false); });
  FProperties->ButtonPropertiesHide->OnClick =
      TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(FProperties, false); });
  ButtonLogHide->OnClick = TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(RectLog, false); });
  ButtonProfilerHide->OnClick = TNotifyEvent::FromCallable(this, [this, Show](TObject*) { Show(RectProfiler, false); });
  ButtonLogClear->OnClick = TNotifyEvent::FromCallable(this, [this](TObject*) { ClearLog(); });
  CheckboxProfilerDetailsInLog->SetChecked(FrameProfiler().LogSummary());
  CheckboxProfilerDetailsInLog->OnChange = TNotifyEvent::FromCallable(
      this, [this](TObject*) { FrameProfiler().SetLogSummary(CheckboxProfilerDetailsInLog->Checked()); });
  CheckboxProfilerMore->OnChange = TNotifyEvent::FromCallable(this, [this](TObject*) { UpdateStatsMoreExists(); });
  ButtonAutoSelectNothing->OnClick = TNotifyEvent::FromCallable(this, [this](TObject*) { SetAutoSelect(0); });
  ButtonAutoSelectUi->OnClick = TNotifyEvent::FromCallable(this, [this](TObject*) { SetAutoSelect(1); });
  ButtonAutoSelectTransform->OnClick = TNotifyEvent::FromCallable(this, [this](TObject*) { SetAutoSelect(2); });
  ProfilerGraph->OnRender = TUiNotifyEvent(this, &TTavrelInspector::RenderProfilerGraph);
  SliderOpacity->OnChange = TNotifyEvent::FromCallable(this, [this](TObject*) { SetOpacity(SliderOpacity->Value()); });

  const TInspectorSettings& S = InspectorSettings();
  FProperties->SetExists(S.PropertiesVisible);
  RectLog->SetExists(S.LogVisible);
  FHierarchy->SetExists(S.HierarchyVisible);
  RectProfiler->SetExists(S.ProfilerVisible);
  UpdateStatsMoreExists();
  UpdateShowButtons();

  // SetOpacity returns at once when the value is unchanged. Starting from -1 makes the first call
  // reach the rectangles, even when the saved opacity equals what the field held before.
  FOpacity = -1;
  SetOpacity(S.Opacity);
  // FOpacity already holds this value, so if the slider reports the change, SetOpacity has nothing
  // left to do.
  SliderOpacity->SetValue(S.Opacity);

  // One observer serves every selection: SetSelectedComponent points it at the new component, and
  // SelectionFreed clears the selection when that component is destroyed.
  FSelectedObserver = new TFreeNotificationObserver(this);
  FSelectedObserver->OnFreeNotification =
      TDelegate<void(TFreeNotificationObserver*)>(this, &TTavrelInspector::SelectionFreed);

  ApplicationProperties()->OnLog().Add(TLogEvent(this, &TTavrelInspector::LogCallback));
  // The count, the caption and the auto-scroll state are set before the replay below, which passes
  // through the normal path: each replayed line is counted and scrolls the view.
  FLogCount = 0;
  LabelLogHeader->SetCaption(Format("Log (%d)", 0));
  CheckboxLogAutoScroll->SetChecked(true);
  for (int I = LogRingCount() - 1; I >= 0; --I) LogCallback(LogRingLine(I));

  // This has to come after the saved visibility was applied: measuring starts only if the profiler
  // panel is showing.
  FrameProfiler().SetEnabled(RectProfiler->Exists());
  // The profiler has a single slot for this event, so the assignment replaces whatever handler was
  // there. Teardown therefore checks that the slot is still ours before clearing it.
  FrameProfiler().OnSummaryAvailable = TNotifyEvent(this, &TTavrelInspector::ProfilerSummaryAvailable);

  FAutoSelect = 0;
  UpdateAutoSelectButtons();
}

TTavrelInspector::~TTavrelInspector() { Teardown(); }

// Teardown runs here while the object is still whole, ahead of the base class's own work. The
// destructor calls it too, and FTornDown turns the second call into a no-op.
void TTavrelInspector::BeforeDestruction() {
  Teardown();
  TTavrelUserInterfaceFont::BeforeDestruction();
}

// Undoes the constructor's outside connections and saves the settings for the next opening.
// Visibility must be read before the panels are deleted, and the selection cleared while they can
// still be told about it.
void TTavrelInspector::Teardown() {
  if (FTornDown) return;
  FTornDown = true;
  // Passing false can yield null, hence the test. Removal works with a newly built delegate
  // because it names the same object and method as the one added.
  if (TTavrelApplicationProperties* A = ApplicationProperties(false))
    A->OnLog().Remove(TLogEvent(this, &TTavrelInspector::LogCallback));
  FPending.Close();
  SetSelectedComponent(nullptr);
  TInspectorSettings& S = InspectorSettings();
  S.Opacity = FOpacity;
  // A missing panel counts as visible, which matches the defaults in TInspectorSettings.
  S.PropertiesVisible = !FProperties || FProperties->Exists();
  S.LogVisible = !RectLog || RectLog->Exists();
  S.HierarchyVisible = !FHierarchy || FHierarchy->Exists();
  S.ProfilerVisible = !RectProfiler || RectProfiler->Exists();
  if (FrameProfiler().OnSummaryAvailable == TNotifyEvent(this, &TTavrelInspector::ProfilerSummaryAvailable))
    FrameProfiler().OnSummaryAvailable = TNotifyEvent();
  FrameProfiler().SetEnabled(false);
  // The pointers are set to null because SetSelectedComponent and SelectionFreed test them before
  // use and may still be called.
  delete FHierarchy;
  FHierarchy = nullptr;
  delete FProperties;
  FProperties = nullptr;
}

// Clears the fields directly and does not go through SetSelectedComponent, so the observer is not
// redirected in the middle of its own notification. FSelectedComponent is cleared first: if the
// hierarchy then reports a change to null, SetSelectedComponent sees an equal value and stops.
void TTavrelInspector::SelectionFreed(TFreeNotificationObserver*) {
  FSelectedComponent = nullptr;
  if (FProperties) FProperties->SetSelectedComponent(nullptr);
  if (FHierarchy) FHierarchy->SetSelectedComponent(nullptr);
}

void TTavrelInspector::SetSelectedComponent(TComponent* Value) {
  // This check keeps the hierarchy's change event from looping, and makes the call from Update
  // cheap while the mouse stays on one component. The field has to be assigned before the panels
  // are told, or the nested call would not see the new value.
  if (FSelectedComponent == Value) return;
  FSelectedComponent = Value;
  if (FSelectedObserver) FSelectedObserver->SetObserved(Value);
  if (FProperties) FProperties->SetSelectedComponent(Value);
  if (FHierarchy) FHierarchy->SetSelectedComponent(Value);
}

// Value is 0 for no auto-selection, 1 for the control under the mouse and 2 for the transform
// under the mouse. Update acts on it, so the selection itself changes there and not here.
void TTavrelInspector::SetAutoSelect(int32_t Value) {
  FAutoSelect = Value;
  UpdateAutoSelectButtons();
}

void TTavrelInspector::UpdateAutoSelectButtons() {
  ButtonAutoSelectNothing->SetPressed(FAutoSelect == 0);
  ButtonAutoSelectUi->SetPressed(FAutoSelect == 1);
  ButtonAutoSelectTransform->SetPressed(FAutoSelect == 2);
}

// Each show button exists exactly while its panel does not. The group around them goes away when
// all four panels are visible, so no empty row remains.
void TTavrelInspector::UpdateShowButtons() {
  ButtonHierarchyShow->SetExists(!FHierarchy->Exists());
  ButtonPropertiesShow->SetExists(!FProperties->Exists());
  ButtonLogShow->SetExists(!RectLog->Exists());
  ButtonProfilerShow->SetExists(!RectProfiler->Exists());
  HorizontalGroupShow->SetExists(ButtonHierarchyShow->Exists() || ButtonPropertiesShow->Exists() ||
                                 ButtonLogShow->Exists() || ButtonProfilerShow->Exists());
}

// The extra statistics belong to the profiler panel: hiding the panel hides them too, while the
// checkbox keeps its state for when the panel returns.
void TTavrelInspector::UpdateStatsMoreExists() {
  RectStatsMore->SetExists(RectProfiler->Exists() && CheckboxProfilerMore->Checked());
}

void TTavrelInspector::SetOpacity(float Value) {
  if (FOpacity == Value) return;
  FOpacity = Value;
  // Only the fourth color component changes, so each rectangle keeps the red, green and blue it
  // got from the design.
  for (TTavrelRectangleControl* R : {RectOptions, RectLog, RectProfiler}) {
    TTavrelColor C = R->Color();
    C.W = Value;
    R->SetColor(C);
  }
}

void TTavrelInspector::SetContainer(TTavrelContainer* Value) {
  TTavrelUserInterfaceFont::SetContainer(Value);
  // Container() is read after the base call, so it reflects the new value. The pointer tests allow
  // for a call that comes before the design has been loaded.
  if (Container() && CheckboxUiBatching) CheckboxUiBatching->SetChecked(Container()->UIBatching);
  // The lines added before there was a container were packed before they knew their size.
  if (Container() && LogsVerticalGroup) LogsVerticalGroup->VisibleChange(TUiChanges{ucChildren});
}

// ---------------------------------------------------------------------------------------------
// Log

void TTavrelInspector::LogCallback(const std::string& Line) {
  if (!IsMainThread()) {
    // Controls belong to the main thread: keep the line for the next update there.
    FPending.Push(Line);
    return;
  }
  AddLogLine(Line);
}

void TTavrelInspector::AddPendingLogLines() {
  for (const std::string& L : FPending.Take()) AddLogLine(L);
}

void TTavrelInspector::AddLogLine(const std::string& Line) {
  // Building a label may itself log something and lead back here. Such a nested line is dropped
  // and not counted, which prevents endless recursion. A plain flag is enough because this method
  // runs only on the main thread.
  if (FInsideLogCallback) return;
  FInsideLogCallback = true;
  try {
    // Child 0 is a fixed entry that is never deleted, hence the + 1, and child 1 is the oldest
    // line. With a limit of 3, the group holds at most 4 children: when a fourth line arrives,
    // child 1 goes and the new label brings the count back to 4.
    if (LogsVerticalGroup->ChildrenCount() >= MaxLogLines + 1) {
      delete LogsVerticalGroup->GetChild(1);
      LabelEarlierLogsRemoved->SetExists(true);
    }
    auto* L = new TTavrelLabel(this);
    ApplyFallbackLook(L);
    L->SetCaption(StripTrailingNewline(Line));
    L->SetCulling(true);
    LogsVerticalGroup->InsertFront(L);
    // Counts lines since the inspector opened or the log was last cleared, including those already
    // deleted, so the caption can show more than the group holds.
    ++FLogCount;
    LabelLogHeader->SetCaption(Format("Log (%d)", FLogCount));
    // Scrolling comes after the insertion so that the maximum can take the new line into account.
    if (CheckboxLogAutoScroll->Checked()) ScrollLogs->SetScroll(ScrollLogs->GetScrollMax());
  } catch (...) {
    // Without this reset, one exception would leave the flag set and every later line would be
    // dropped silently.
    FInsideLogCallback = false;
    throw;
  }
  FInsideLogCallback = false;
}

void TTavrelInspector::ClearLog() {
  FLogCount = 0;
  LabelLogHeader->SetCaption(Format("Log (%d)", 0));
  // Deletes from the end and leaves child 0. The loop relies on a deleted label leaving its
  // parent, which lowers ChildrenCount each time.
  while (LogsVerticalGroup->ChildrenCount() > 1)
    delete LogsVerticalGroup->GetChild(LogsVerticalGroup->ChildrenCount() - 1);
  LabelEarlierLogsRemoved->SetExists(false);
}

// ---------------------------------------------------------------------------------------------
// Profiler

void TTavrelInspector::ProfilerSummaryAvailable(TObject*) {
  // The frame rate stored with the record comes from the container, so without one nothing is
  // recorded.
  if (!Container()) return;
  const TTavrelFrameProfiler& F = FrameProfiler();
  const double T = F.FrameTime();
  // A frame without measured time has no shares: record nothing rather than divide by it.
  if (!(T > 0)) return;
  const double R = F.MetricTime(fmRender), S = F.MetricTime(fmRenderSwapFlush), U = F.MetricTime(fmUpdate),
               P = F.MetricTime(fmUpdatePhysics);
  // Physics time is part of update time and swap time is part of render time, so each is
  // subtracted from its whole to give four shares that do not overlap. For a 20 ms frame with
  // update 8, physics 3, render 10 and swap 4, the shares are 0.25, 0.15, 0.3 and 0.2; the missing
  // 0.1 was spent elsewhere.
  TProfilerRecord& Rec = FRecords[static_cast<size_t>(FRecordsNext)];
  Rec.Update = static_cast<float>((U - P) / T);
  Rec.Physics = static_cast<float>(P / T);
  Rec.Render = static_cast<float>((R - S) / T);
  Rec.Swap = static_cast<float>(S / T);
  Rec.Fps = static_cast<float>(Container()->Fps().WallClockFps());
  // When records exist and both indices are equal, the ring is full and the slot just written held
  // the oldest record, so the oldest index moves on. This must be decided before FRecordsNext
  // advances.
  if (FRecordsAny && FRecordsNext == FRecordsOldest) FRecordsOldest = (FRecordsOldest + 1) % ProfilerRecordsCount;
  FRecordsNext = (FRecordsNext + 1) % ProfilerRecordsCount;
  FRecordsAny = true;
}

int32_t TTavrelInspector::ProfilerRecordCount() const {
  // Equal indices mean either empty or full, and FRecordsAny tells the two apart. In a ring of 10
  // with oldest 7 and next 2, the difference is -5 and adding 10 gives 5 records; with equal
  // indices it gives all 10.
  if (!FRecordsAny) return 0;
  int32_t N = FRecordsNext - FRecordsOldest;
  if (FRecordsNext <= FRecordsOldest) N += ProfilerRecordsCount;
  return N;
}

// Index counts from the oldest record, 0, up to ProfilerRecordCount() - 1, the newest. It is not
// checked here.
const TTavrelInspector::TProfilerRecord& TTavrelInspector::ProfilerRecord(int32_t Index) const {
  return FRecords[static_cast<size_t>((FRecordsOldest + Index) % ProfilerRecordsCount)];
}

// The spacing is fixed by the ring's capacity and not by the number of records, so a partly filled
// ring covers only the left part of the graph. With a capacity of 5 and a width of 200, record 1
// lies 50 from the left edge and record 4 on the right edge.
float TTavrelInspector::ProfilerRecordX(const TFloatRectangle& Rect, int32_t K) {
  return Rect.Left + Rect.Width * static_cast<float>(K) / static_cast<float>(ProfilerRecordsCount - 1);
}

// Draws four stacked bands of frame shares, oldest record on the left, and then the frame rate as
// a line over them.
void TTavrelInspector::RenderProfilerGraph(TTavrelUserInterface* Sender) {
  const int32_t N = ProfilerRecordCount();
  if (N == 0) return;
  const TFloatRectangle Rect = Sender->RenderRectangle();
  const float Bottom = Rect.Bottom, Top = Rect.Bottom + Rect.Height;
  // Maps a share of 0 to the bottom of the rectangle and 1 to its top.
  auto Y = [Bottom, Top](float Share) { return Bottom + (Top - Bottom) * Share; };
  // Cumulative edges of record K: Edge(K, 0) top of update ... Edge(K, 4) = 0.
  auto Edge = [this](int32_t K, int J) {
    const TProfilerRecord& R = ProfilerRecord(K);
    // The stack is built upward from swap. Shares of 0.25 update, 0.15 physics, 0.3 render and 0.2
    // swap give edges at 0.9, 0.65, 0.5, 0.2 and 0, and band J fills the space between Edge(K, J +
    // 1) and Edge(K, J).
    const float C3 = R.Swap, C2 = C3 + R.Render, C1 = C2 + R.Physics, C0 = C1 + R.Update;
    switch (J) {
      case 0: return C0;
      case 1: return C1;
      case 2: return C2;
      case 3: return C3;
      default: return 0.0f;
    }
  };
  // Indexed by band: update, physics, render, swap.
  const TTavrelColor Colors[4] = {{1, 1, 0, 1}, {0.48f, 0.48f, 0, 1}, {0.4f, 0.4f, 1, 1}, {0.69f, 0.69f, 1, 1}};
  // Each pair of neighboring records makes one quad of two triangles, hence six points. All four
  // bands have the same size and reuse this buffer in turn.
  FGraphPoints.resize(static_cast<size_t>(std::max(N - 1, 0)) * 6);
  for (int J = 0; J < 4; ++J) {
    // A single record has no neighbor to form a band with, but it still goes into the line below.
    if (N < 2) break;
    size_t I = 0;
    for (int32_t K = 0; K + 1 < N; ++K) {
      const float X0 = ProfilerRecordX(Rect, K), X1 = ProfilerRecordX(Rect, K + 1);
      const float Lo0 = Y(Edge(K, J + 1)), Hi0 = Y(Edge(K, J)), Lo1 = Y(Edge(K + 1, J + 1)), Hi1 = Y(Edge(K + 1, J));
      // The two triangles share the diagonal from the lower left to the upper right corner.
      FGraphPoints[I++] = {X0, Lo0};
      FGraphPoints[I++] = {X1, Lo1};
      FGraphPoints[I++] = {X1, Hi1};
      FGraphPoints[I++] = {X0, Lo0};
      FGraphPoints[I++] = {X1, Hi1};
      FGraphPoints[I++] = {X0, Hi0};
    }
    // Each band has to be drawn before the loop goes on, because the next one overwrites the same
    // points.
    DrawPrimitive2D(pmTriangles, FGraphPoints.data(), I, Colors[J]);
  }
  FGraphPoints.resize(static_cast<size_t>(N));
  for (int32_t K = 0; K < N; ++K) {
    // 60 FPS sits at half height and 120 at the top: 30 FPS gives 0.25, and anything above 120 is
    // held at the top edge.
    const float Fps = std::clamp(ProfilerRecord(K).Fps * 0.5f / 60.0f, 0.0f, 1.0f);
    FGraphPoints[static_cast<size_t>(K)] = {ProfilerRecordX(Rect, K), Y(Fps)};
  }
  DrawPrimitive2D(pmLineStrip, FGraphPoints.data(), static_cast<size_t>(N), TTavrelColor{0, 0.7f, 0, 1});
}

// ---------------------------------------------------------------------------------------------
// Update, press, resize

void TTavrelInspector::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterfaceFont::Update(SecondsPassed, HandleInput);
  // Comes before the container test, so lines from other threads are taken over even while there
  // is no container.
  AddPendingLogLines();
  TTavrelContainer* C = Container();
  if (!C) return;
  LabelProfilerHeader->SetCaption("Profiler | Current FPS: " + C->Fps().ToString());
  // The text is put together only while it is shown, since finding the viewport may need a search
  // under the mouse.
  if (CheckboxProfilerMore->Checked()) {
    std::string S = "TDrawableImage.Statistics: " + TDrawableImage::Statistics().ToString() + "\r\n" +
                    "  (TODO: Rendering inspector may easily cause ~100 draw calls now. Better UI batching is coming.)";
    if (TTavrelViewport* V = ViewportForStatistics())
      S += "\r\n" + Format("Viewport \"%s\":", V->Name()) + "\r\n" + FormatRenderStatistics(V->Statistics());
    LabelStatsMore->SetCaption(S);
  }
  const std::string InputText = InputInspector() ? InputInspector()->ToString() : std::string();
  LabelInspectorHelp->SetExists(!InputText.empty());
  if (!InputText.empty()) LabelInspectorHelp->SetCaption("Hide inspector: " + InputText);

  // Runs on every update, so the selection follows the mouse. When nothing suitable is under it,
  // the previous selection stays.
  if (FAutoSelect == 1) {
    if (TTavrelUserInterface* U = ControlUnderMouse(C->MousePosition())) SetSelectedComponent(U);
  } else if (FAutoSelect == 2) {
    if (TTavrelTransform* T = TransformUnderMouse(C->MousePosition())) SetSelectedComponent(T);
  }

  // The vector holds the borders in the order top, right, bottom, left.
  const TVector4 B = C->SafeBordersScaled();
  SafeBorderContainer->Border()->SetTop(B.X);
  SafeBorderContainer->Border()->SetRight(B.Y);
  SafeBorderContainer->Border()->SetBottom(B.Z);
  SafeBorderContainer->Border()->SetLeft(B.W);

  // Room is what the caption may use if everything shares one row. The checkbox widths are
  // subtracted even while they sit in the second row, so moving them does not alter the result and
  // the layout does not flip back and forth. A header of 400 with boxes of 80 and 120 and a button
  // of 30 leaves 170: a caption of 180 opens the second row, one of 170 closes it.
  const float Room = HeaderProfiler->EffectiveWidth() - CheckboxProfilerMore->EffectiveWidth() -
                     CheckboxProfilerDetailsInLog->EffectiveWidth() - ButtonProfilerHide->EffectiveWidth();
  const float HeaderHeight = HeaderProfiler->EffectiveHeight();
  // Testing Exists as well means that controls are moved only when the layout switches and not on
  // each update.
  if (LabelProfilerHeader->EffectiveWidth() > Room && !HeaderProfiler2ndRow->Exists()) {
    HeaderProfiler2ndRow->SetExists(true);
    ProfilerGraph->Border()->SetTop(HeaderHeight + HeaderProfiler2ndRow->EffectiveHeight());
    // The relative height is switched off in favor of a computed one: the usual 0.15 of the parent
    // plus the extra row, so the graph does not lose the space. With a parent of 1000 and a row of
    // 30 this gives 180, where the single-row layout gives 150.
    RectProfiler->SetHeightFraction(0);
    const float ParentHeight = RectProfiler->Parent() ? RectProfiler->Parent()->EffectiveHeight() : 0;
    RectProfiler->SetHeight(HeaderProfiler2ndRow->EffectiveHeight() + 0.15f * ParentHeight);
    MoveControl(CheckboxProfilerMore, HeaderProfiler2ndRow);
    MoveControl(CheckboxProfilerDetailsInLog, HeaderProfiler2ndRow);
  } else if (LabelProfilerHeader->EffectiveWidth() <= Room && HeaderProfiler2ndRow->Exists()) {
    HeaderProfiler2ndRow->SetExists(false);
    ProfilerGraph->Border()->SetTop(HeaderHeight);
    RectProfiler->SetHeightFraction(0.15f);
    MoveControl(CheckboxProfilerMore, HeaderProfiler);
    MoveControl(CheckboxProfilerDetailsInLog, HeaderProfiler);
  }

  // Keeps the extra statistics one profiler height below the profiler panel. It follows the layout
  // switch above so that it uses the panel's new height.
  RectStatsMore->SetTranslation(
      TVector2{RectProfiler->EffectiveRect().Left, RectProfiler->Translation().Y - RectProfiler->EffectiveHeight()});
}

bool TTavrelInspector::Press(const TInputPressRelease& Event) {
  // The base class gets the event first, and F9 is looked at only if it was not handled there.
  // Each press steps through the modes 0, 1, 2 and back to 0.
  if (TTavrelUserInterfaceFont::Press(Event)) return true;
  if (Event.IsKey(keyF9)) {
    SetAutoSelect((FAutoSelect + 1) % 3);
    return true;
  }
  return false;
}

void TTavrelInspector::Resize() {
  TTavrelUserInterfaceFont::Resize();
  // A new size changes how far the log can scroll, so the view is moved to the end again while
  // auto-scroll is on. The pointer test covers a call made before the design is loaded.
  if (CheckboxLogAutoScroll && CheckboxLogAutoScroll->Checked()) ScrollLogs->SetScroll(ScrollLogs->GetScrollMax());
}

// ---------------------------------------------------------------------------------------------
// Lookups

TTavrelUserInterface* TTavrelInspector::ControlUnderMouseSearch(TTavrelUserInterface* C, const TVector2& Position,
                                                                bool WithBorder) const {
  // Searches depth first, so the deepest matching control wins over its parents. A control that
  // does not exist hides its whole subtree.
  if (!C->Exists()) return nullptr;
  // Children are tried from last to first, since InsertFront puts the frontmost one at the end.
  // They are searched even when the position lies outside C, because a child may reach beyond its
  // parent.
  for (int I = C->ChildrenCount() - 1; I >= 0; --I) {
    TTavrelUserInterface* Child = C->GetChild(I);
    // An unlisted child is skipped together with everything inside it.
    if (!ShouldListComponent(Child)) continue;
    // WithBorder affects only the child's own rectangle, not the search among its children. The
    // second call can therefore find just one thing more: the child itself, hit on its border.
    if (TTavrelUserInterface* R = ControlUnderMouseSearch(Child, Position, false)) return R;
    if (TTavrelUserInterface* R = ControlUnderMouseSearch(Child, Position, true)) return R;
  }
  const TFloatRectangle Rect = WithBorder ? C->RenderRectWithBorder() : C->RenderRectangle();
  // A control that does not want to be selected on hover yields null here, so the caller goes on
  // to the siblings behind it and then to the parent.
  if (Rect.Contains(Position) && C->EditorSelectOnHover()) return C;
  return nullptr;
}

TTavrelUserInterface* TTavrelInspector::ControlUnderMouse(const TVector2& Position) const {
  TTavrelContainer* C = Container();
  if (!C) return nullptr;
  TInternalChildrenControls& Controls = C->Controls();
  for (int I = Controls.Count() - 1; I >= 0; --I) {
    TTavrelUserInterface* U = Controls.Items(I);
    // The inspector lies over the whole container and would otherwise be found first. Other
    // inspectors in the same container are passed over as well.
    if (U == this || dynamic_cast<TTavrelInspector*>(U)) continue;
    if (TTavrelUserInterface* R = ControlUnderMouseSearch(U, Position, true)) return R;
  }
  return nullptr;
}

TTavrelTransform* TTavrelInspector::TransformUnderMouse(const TVector2& Position) const {
  // The cast gives null if the frontmost control is not a viewport, so a button lying over a
  // viewport keeps the transforms behind it from being selected.
  auto* V = dynamic_cast<TTavrelViewport*>(ControlUnderMouse(Position));
  if (!V || !V->Items()) return nullptr;
  TVector3 Origin, Direction;
  V->PositionToRay(Position, true, Origin, Direction);
  std::unique_ptr<TRayCollision> Hit = V->Items()->WorldRay(Origin, Direction);
  if (!Hit) return nullptr;
  // Takes the first listed transform in the order of the collision, passing over entries with no
  // item and those the hierarchy would not list.
  for (int I = 0; I < Hit->Count(); ++I) {
    TTavrelTransform* T = (*Hit)[I].Item;
    if (T && ShouldListComponent(T)) return T;
  }
  return nullptr;
}

TTavrelViewport* TTavrelInspector::ViewportForStatistics() const {
  // A transform leads to its viewport through the owner of its world; one that is in no world
  // leads nowhere.
  auto FromWorld = [](TTavrelTransform* T) -> TTavrelViewport* {
    if (!T || !T->World()) return nullptr;
    return dynamic_cast<TTavrelViewport*>(T->World()->Owner());
  };
  // The selection decides first: a viewport itself, a control directly inside one, or a transform
  // or behavior in its world. With no selection each cast gives null, and the search falls through
  // to the mouse.
  TComponent* S = FSelectedComponent;
  if (auto* V = dynamic_cast<TTavrelViewport*>(S)) return V;
  if (auto* U = dynamic_cast<TTavrelUserInterface*>(S))
    if (auto* V = dynamic_cast<TTavrelViewport*>(U->Parent())) return V;
  if (auto* T = dynamic_cast<TTavrelTransform*>(S))
    if (auto* V = FromWorld(T)) return V;
  if (auto* B = dynamic_cast<TTavrelBehavior*>(S))
    if (auto* V = FromWorld(B->Parent())) return V;
  // Reached also when something is selected but leads to no viewport. The control under the mouse
  // counts if it is a viewport or a direct child of one; deeper nesting is not followed.
  if (Container()) {
    TTavrelUserInterface* U = ControlUnderMouse(Container()->MousePosition());
    if (auto* V = dynamic_cast<TTavrelViewport*>(U)) return V;
    if (U)
      if (auto* V = dynamic_cast<TTavrelViewport*>(U->Parent())) return V;
  }
  return nullptr;
}

}  // namespace tavrel
