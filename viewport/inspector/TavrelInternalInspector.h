// The debug inspector overlay: the component hierarchy panel, the property panel, and the
// overlay that holds them with the options, log, frame-profiler and statistics panels. Each
// builds its controls from a design kept here as text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/TavrelUIControls.h"
#include "ui/TavrelUITextControl.h"
#include "viewport/inspector/TavrelInternalInspectorLogQueue.h"

namespace tavrel {

class TPropInfo;
class TTavrelButton;
class TTavrelCheckbox;
class TTavrelComponentFactory;
class TTavrelEdit;
class TTavrelFloatSlider;
class TTavrelHorizontalGroup;
class TTavrelLabel;
class TTavrelRectangleControl;
class TTavrelScrollView;
class TTavrelTransform;
class TTavrelVerticalGroup;
class TTavrelViewport;

// Texts drawn as one line in one colour: the class suffix of a hierarchy row.
class TSimpleLabel : public TTavrelUserInterfaceFont {
  TAVREL_COMPONENT(TSimpleLabel, TTavrelUserInterfaceFont)

 public:
  using TTavrelUserInterfaceFont::TTavrelUserInterfaceFont;
  std::string Caption;
  TTavrelColor Color{0, 0, 0, 1};
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void Render() override;
};

// The tree lines at the left of a hierarchy row.
class THierarchyRowLevelDisplay : public TTavrelUserInterface {
  TAVREL_COMPONENT(THierarchyRowLevelDisplay, TTavrelUserInterface)

 public:
  using TTavrelUserInterface::TTavrelUserInterface;
  int32_t Level = 0;
  int32_t PreviousLevel = 0;
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void Render() override;
};

// Shared by all hierarchy rows; recomputed when the row list renders.
float HierarchyLevelIndentWidth();
float HierarchyRowHeight();

// Whether the inspector lists Component: not the inspector, not its panels, not transient.
bool ShouldListComponent(const TComponent* Component);

// The component tree of the running program as indented rows, one of them selected.
class TTavrelComponentsHierarchy : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelComponentsHierarchy, TTavrelUserInterface)

 public:
  explicit TTavrelComponentsHierarchy(TComponent* Owner);
  ~TTavrelComponentsHierarchy() override;

  bool ShowContainerControls() const { return FShowContainerControls; }
  void SetShowContainerControls(bool Value);
  TComponent* SelectedComponent() const { return FSelectedComponent; }
  void SetSelectedComponent(TComponent* Value);
  // Called after SelectedComponent changed.
  TNotifyEvent OnSelectionChanged;

  TTavrelVerticalGroup* HierarchyRowParent = nullptr;
  TTavrelCheckbox* CheckboxShowEvenInternal = nullptr;
  TTavrelButton* ButtonHierarchyHide = nullptr;
  TTavrelRectangleControl* HierarchyBottomControls = nullptr;

  // Relabels the rows to the current tree (every Update).
  void UpdateHierarchy();
  void Update(float SecondsPassed, bool& HandleInput) override;
  void Resize() override;

 private:
  void AddComponent(TComponent* C, int32_t Level);
  void AddControl(TTavrelUserInterface* C, int32_t Level);
  void AddTransform(TTavrelTransform* T, int32_t Level);
  void AddNonVisualGroup(TTavrelComponent* C, int32_t Level);
  void AddRow(int32_t Level, const std::string& Caption, const std::string& Suffix, TComponent* Tag);
  const std::string& Suffix(const TComponent* C);
  void RowClick(TObject* Sender);
  void RowParentRender(TTavrelUserInterface* Sender);
  void SelectedFreed(TFreeNotificationObserver* Sender);

  bool FShowContainerControls = false;
  TComponent* FSelectedComponent = nullptr;
  TComponent* FDesignOwner = nullptr;
  TTavrelComponentFactory* FRowFactory = nullptr;
  TFreeNotificationObserver* FSelectedObserver = nullptr;
  int32_t FRowIndex = 0;
  int32_t FPreviousLevel = 0;
  std::string FCaptionBuffer, FSuffixBuffer;
  // The parts of each row of HierarchyRowParent, in row order.
  struct TRowParts {
    TTavrelButton* Row;
    TSimpleLabel* Label;
    THierarchyRowLevelDisplay* LevelDisplay;
  };
  std::vector<TRowParts> FRows;
};

// The published properties of one component as name/value rows.
class TTavrelComponentProperties : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelComponentProperties, TTavrelUserInterface)

 public:
  // One row.
  class TPropertyDisplay : public TComponent {
    TAVREL_COMPONENT(TPropertyDisplay, TComponent)

   public:
    explicit TPropertyDisplay(TComponent* Owner) : TComponent(Owner) {}
    TComponent* Component = nullptr;
    const TPropInfo* PropInfo = nullptr;
    int32_t Kind = 0;
    TTavrelUserInterface* Ui = nullptr;
    TTavrelLabel* PropName = nullptr;
    TTavrelEdit* PropValue = nullptr;
    TTavrelCheckbox* PropValueCheckbox = nullptr;

    void Initialize(TComponent* AComponent, const TPropInfo* APropInfo, const std::string& PropertyName);
    void UpdateValue();

   private:
    void CheckboxChange(TObject* Sender);
  };

  explicit TTavrelComponentProperties(TComponent* Owner);
  ~TTavrelComponentProperties() override;

  TComponent* SelectedComponent() const { return FSelectedComponent; }
  void SetSelectedComponent(TComponent* Value);
  const std::vector<std::unique_ptr<TPropertyDisplay>>& Displays() const { return FDisplays; }
  double RefreshCountdown = 0;

  TTavrelScrollView* ScrollProperties = nullptr;
  TTavrelLabel* LabelPropertiesHeader = nullptr;
  TTavrelVerticalGroup* PropertyRowParent = nullptr;
  TTavrelButton* ButtonPropertiesHide = nullptr;

  void Update(float SecondsPassed, bool& HandleInput) override;
  void Resize() override;

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;

 private:
  void ClearDisplays();
  TComponent* FSelectedComponent = nullptr;
  TComponent* FDesignOwner = nullptr;
  TTavrelUserInterface* FDesignRoot = nullptr;
  TTavrelComponentFactory* FRowFactory = nullptr;
  std::vector<std::unique_ptr<TPropertyDisplay>> FDisplays;
};

// The overlay over a whole window.
class TTavrelInspector : public TTavrelUserInterfaceFont {
  TAVREL_COMPONENT(TTavrelInspector, TTavrelUserInterfaceFont)

 public:
  static constexpr int ProfilerRecordsCount = 100;
  static constexpr int MaxLogLines = 99;
  struct TProfilerRecord {
    float Update = 0, Physics = 0, Render = 0, Swap = 0, Fps = 0;
  };

  explicit TTavrelInspector(TComponent* Owner);
  ~TTavrelInspector() override;

  TComponent* SelectedComponent() const { return FSelectedComponent; }
  void SetSelectedComponent(TComponent* Value);
  // 0 nothing, 1 user interface, 2 transform.
  int32_t AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(int32_t Value);
  float Opacity() const { return FOpacity; }
  void SetOpacity(float Value);
  int32_t LogCount() const { return FLogCount; }
  // The ring: records oldest first.
  int32_t ProfilerRecordCount() const;
  const TProfilerRecord& ProfilerRecord(int32_t Index) const;
  // Where the graph puts record K of the current ring (Rect: the graph's rectangle).
  static float ProfilerRecordX(const TFloatRectangle& Rect, int32_t K);

  TTavrelComponentsHierarchy* Hierarchy() const { return FHierarchy; }
  TTavrelComponentProperties* Properties() const { return FProperties; }

  // The design's controls.
  TTavrelUserInterface *InspectorRoot = nullptr, *SafeBorderContainer = nullptr, *ProfilerGraph = nullptr;
  TTavrelRectangleControl *RectOptions = nullptr, *RectStatsMore = nullptr, *RectProfiler = nullptr,
                          *RectLog = nullptr, *HeaderProfiler = nullptr, *HeaderProfiler2ndRow = nullptr;
  TTavrelLabel *LabelInspectorHelp = nullptr, *LabelStatsMore = nullptr, *LabelProfilerHeader = nullptr,
               *LabelLogHeader = nullptr, *LabelEarlierLogsRemoved = nullptr;
  TTavrelFloatSlider* SliderOpacity = nullptr;
  TTavrelButton *ButtonAutoSelectNothing = nullptr, *ButtonAutoSelectUi = nullptr,
                *ButtonAutoSelectTransform = nullptr, *ButtonHierarchyShow = nullptr,
                *ButtonPropertiesShow = nullptr, *ButtonLogShow = nullptr, *ButtonProfilerShow = nullptr,
                *ButtonProfilerHide = nullptr, *ButtonLogHide = nullptr, *ButtonLogClear = nullptr;
  TTavrelHorizontalGroup* HorizontalGroupShow = nullptr;
  TTavrelCheckbox *CheckboxFileMonitorEnabled = nullptr, *CheckboxUiBatching = nullptr,
                  *CheckboxProfilerDetailsInLog = nullptr, *CheckboxProfilerMore = nullptr,
                  *CheckboxLogAutoScroll = nullptr;
  TTavrelScrollView* ScrollLogs = nullptr;
  TTavrelVerticalGroup* LogsVerticalGroup = nullptr;

  void Update(float SecondsPassed, bool& HandleInput) override;
  bool Press(const TInputPressRelease& Event) override;
  void Resize() override;
  void SetContainer(TTavrelContainer* Value) override;

  // The log lines: clearing, and the callback of the application's log.
  void ClearLog();
  void LogCallback(const std::string& Line);
  // The frame profiler's summary callback.
  void ProfilerSummaryAvailable(TObject* Sender);
  // Lookups at a container position.
  TTavrelUserInterface* ControlUnderMouse(const TVector2& Position) const;
  TTavrelTransform* TransformUnderMouse(const TVector2& Position) const;
  TTavrelViewport* ViewportForStatistics() const;

 protected:
  void BeforeDestruction() override;

 private:
  void UpdateAutoSelectButtons();
  void UpdateShowButtons();
  void UpdateStatsMoreExists();
  void SelectionFreed(TFreeNotificationObserver* Sender);
  void RenderProfilerGraph(TTavrelUserInterface* Sender);
  void AddPendingLogLines();
  void AddLogLine(const std::string& Line);
  TTavrelUserInterface* ControlUnderMouseSearch(TTavrelUserInterface* C, const TVector2& Position,
                                                bool WithBorder) const;
  void Teardown();

  TComponent* FDesignOwner = nullptr;
  TComponent* FSelectedComponent = nullptr;
  TFreeNotificationObserver* FSelectedObserver = nullptr;
  int32_t FAutoSelect = 0;
  float FOpacity = 0.9f;
  int32_t FLogCount = 0;
  bool FInsideLogCallback = false;
  bool FTornDown = false;
  std::array<TProfilerRecord, ProfilerRecordsCount> FRecords{};
  int32_t FRecordsOldest = 0, FRecordsNext = 0;
  bool FRecordsAny = false;
  TTavrelComponentsHierarchy* FHierarchy = nullptr;
  TTavrelComponentProperties* FProperties = nullptr;
  // Lines written on other threads, added by the next Update on the main thread.
  TInspectorLogQueue FPending;
  std::vector<TVector2> FGraphPoints;
};

// The factory that the container's ToggleInspector uses (RegisterViewport installs it).
TTavrelUserInterface* CreateInspector(TTavrelContainer* Container);

}  // namespace tavrel
