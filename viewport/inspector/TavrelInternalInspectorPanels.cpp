// The hierarchy and property panels of the inspector.
#include <algorithm>
#include <cmath>

#include "base/TavrelLog.h"
#include "base/TavrelPropertyAccess.h"
#include "files/TavrelComponentSerialize.h"
#include "glbase/TavrelGLUtils.h"
#include "transform/TavrelTransform.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "viewport/TavrelViewport.h"
#include "viewport/inspector/TavrelInternalInspector.h"

namespace tavrel {

namespace {

// The constructor looks controls up in this text by Name, so renaming one here means changing the
// matching FindComponentOrFail or TakeRowFactory call. HierarchyRowTemplate is only a pattern: it
// is taken out of HierarchyRowParent at construction and stamped out once per row.
const char* const HierarchyDesign = R"JSON({"$$ClassName" : "TTavrelUserInterface", "Name" : "HierarchyRoot", "FullSize" : true,
 "$Children" : [
  {"$$ClassName" : "TTavrelRectangleControl", "Name" : "RectHierarchy", "FullSize" : true,
   "ColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 1, "Alpha" : 0.9},
   "$Children" : [
    {"$$ClassName" : "TTavrelRectangleControl", "Name" : "HeaderHierarchy", "WidthFraction" : 1, "Height" : 30,
     "VerticalAnchorSelf" : "vpTop", "VerticalAnchorParent" : "vpTop",
     "ColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 0.753, "Green" : 0.753, "Blue" : 0.753, "Alpha" : 0.9},
     "$Children" : [
      {"$$ClassName" : "TTavrelLabel", "Name" : "LabelHierarchyHeader", "Caption" : "Hierarchy",
       "Border" : {"$$ClassName" : "TBorder", "AllSides" : 5},
       "VerticalAnchorSelf" : "vpMiddle", "VerticalAnchorParent" : "vpMiddle"},
      {"$$ClassName" : "TTavrelButton", "Name" : "ButtonHierarchyHide", "Caption" : "X", "AutoSize" : false,
       "Width" : 30, "Height" : 30, "HorizontalAnchorSelf" : "hpRight", "HorizontalAnchorParent" : "hpRight"}]},
    {"$$ClassName" : "TTavrelScrollView", "Name" : "ScrollView3", "FullSize" : true,
     "Border" : {"$$ClassName" : "TBorder", "Top" : 30},
     "ScrollArea" : {"$$ClassName" : "TTavrelScrollArea", "$Children" : [
      {"$$ClassName" : "TTavrelVerticalGroup", "Name" : "HierarchyRowParent", "$Children" : [
       {"$$ClassName" : "TTavrelButton", "Name" : "HierarchyRowTemplate", "Toggle" : true, "AutoSize" : false,
        "Width" : 350, "Height" : 30, "Alignment" : "hpLeft", "TextAlignment" : "hpLeft",
        "PaddingHorizontal" : 5, "PaddingVertical" : 5, "CustomBackground" : true, "EnableParentDragging" : true,
        "CustomColorNormalPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 1, "Alpha" : 1},
        "CustomColorFocusedPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 1, "Alpha" : 1},
        "CustomColorPressedPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 1, "Alpha" : 1},
        "CustomColorDisabledPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 1, "Alpha" : 1},
        "TintNormalPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 1, "Alpha" : 0},
        "TintFocusedPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 0.482, "Alpha" : 1},
        "TintPressedPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 0, "Alpha" : 1}}]}]}},
    {"$$ClassName" : "TTavrelRectangleControl", "Name" : "HierarchyBottomControls", "Exists" : false,
     "WidthFraction" : 1, "Height" : 30,
     "ColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 0.753, "Green" : 0.753, "Blue" : 0.753, "Alpha" : 0.9},
     "$Children" : [
      {"$$ClassName" : "TTavrelCheckbox", "Name" : "CheckboxShowEvenInternal", "Caption" : "Show Even Internal",
       "VerticalAnchorSelf" : "vpMiddle", "VerticalAnchorParent" : "vpMiddle"}]}]}]})JSON";

// PropertyRowTemplate carries two editors in the same right half of the row, the PropValue edit
// and the PropValueCheckboxParent box. TPropertyDisplay::Initialize keeps one and deletes the
// other, so both names must stay present.
const char* const PropertiesDesign = R"JSON({"$$ClassName" : "TTavrelUserInterface", "Name" : "PropertiesRoot", "FullSize" : true,
 "$Children" : [
  {"$$ClassName" : "TTavrelRectangleControl", "Name" : "RectProperties", "FullSize" : true,
   "ColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 1, "Green" : 1, "Blue" : 1, "Alpha" : 0.9},
   "$Children" : [
    {"$$ClassName" : "TTavrelRectangleControl", "Name" : "HeaderProperties", "WidthFraction" : 1, "Height" : 30,
     "ClipChildren" : true, "VerticalAnchorSelf" : "vpTop", "VerticalAnchorParent" : "vpTop",
     "ColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 0.753, "Green" : 0.753, "Blue" : 0.753, "Alpha" : 0.9},
     "$Children" : [
      {"$$ClassName" : "TTavrelLabel", "Name" : "LabelPropertiesHeader", "Caption" : "Properties",
       "Border" : {"$$ClassName" : "TBorder", "AllSides" : 5},
       "VerticalAnchorSelf" : "vpMiddle", "VerticalAnchorParent" : "vpMiddle"},
      {"$$ClassName" : "TTavrelButton", "Name" : "ButtonPropertiesHide", "Caption" : "X", "AutoSize" : false,
       "Width" : 30, "Height" : 30, "HorizontalAnchorSelf" : "hpRight", "HorizontalAnchorParent" : "hpRight"}]},
    {"$$ClassName" : "TTavrelScrollView", "Name" : "ScrollProperties", "FullSize" : true,
     "Border" : {"$$ClassName" : "TBorder", "Top" : 30},
     "ScrollArea" : {"$$ClassName" : "TTavrelScrollArea", "$Children" : [
      {"$$ClassName" : "TTavrelVerticalGroup", "Name" : "PropertyRowParent", "$Children" : [
       {"$$ClassName" : "TTavrelUserInterface", "Name" : "PropertyRowTemplate", "Width" : 350, "Height" : 40,
        "Border" : {"$$ClassName" : "TBorder", "AllSides" : 1},
        "BorderColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 0.561, "Green" : 0.553, "Blue" : 0.553, "Alpha" : 1},
        "$Children" : [
         {"$$ClassName" : "TTavrelRectangleControl", "Name" : "PropNameBackground", "FullSize" : true,
          "ColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 0.761, "Green" : 0.761, "Blue" : 0.761, "Alpha" : 1},
          "$Children" : [
           {"$$ClassName" : "TTavrelLabel", "Name" : "PropName", "Caption" : "Name",
            "TranslationPersistent" : {"$$ClassName" : "TTavrelVector2Persistent", "X" : 10},
            "VerticalAnchorSelf" : "vpMiddle", "VerticalAnchorParent" : "vpMiddle"}]},
         {"$$ClassName" : "TTavrelEdit", "Name" : "PropValue", "WidthFraction" : 0.5, "HeightFraction" : 1,
          "AutoSizeHeight" : false, "CaptureAllInput" : false,
          "HorizontalAnchorSelf" : "hpRight", "HorizontalAnchorParent" : "hpRight"},
         {"$$ClassName" : "TTavrelRectangleControl", "Name" : "PropValueCheckboxParent", "WidthFraction" : 0.5,
          "HeightFraction" : 1, "HorizontalAnchorSelf" : "hpRight", "HorizontalAnchorParent" : "hpRight",
          "ColorPersistent" : {"$$ClassName" : "TTavrelColorPersistent", "Red" : 0.761, "Green" : 0.761, "Blue" : 0.761, "Alpha" : 1},
          "$Children" : [
           {"$$ClassName" : "TTavrelCheckbox", "Name" : "PropValueCheckbox",
            "VerticalAnchorSelf" : "vpMiddle", "VerticalAnchorParent" : "vpMiddle"}]}]}]}]}}]}]})JSON";

// Starting value only; RowParentRender replaces it with a measured width once the first row
// exists.
float GLevelIndentWidth = 20;

// The class test of the per-frame walk: the class chain, cheaper than dynamic_cast.
template <class T>
T* As(TComponent* C) {
  // The static_cast is valid only because InheritsFrom has just confirmed the class. A null
  // pointer gives null.
  return C && C->InheritsFrom(T::StaticClassInfo()) ? static_cast<T*>(C) : nullptr;
}

// Rows keep their listed component in Tag.
TComponent* RowTag(const TTavrelUserInterface* Row) {
  // The tag is a bare address without ownership or free notification, so it is current only as of
  // the last UpdateHierarchy.
  return reinterpret_cast<TComponent*>(static_cast<intptr_t>(Row->Tag()));
}
int64_t TagOf(const TComponent* C) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(C)); }
// Like the indent width, this is a starting value that RowParentRender overwrites, then with the
// UI scale applied.
float GRowHeight = 30;

// Makes a factory from the template control Name of Owner and frees the template.
TTavrelComponentFactory* TakeRowFactory(TComponent* Owner, TComponent* FactoryOwner, const std::string& Name) {
  // Deleting the template also takes it out of its parent group. The group therefore starts with
  // no children, which lets the hierarchy treat child index and row index as the same number.
  auto* Template = FindComponentOrFail<TTavrelUserInterface>(Owner, Name);
  auto* Factory = new TTavrelComponentFactory(FactoryOwner);
  Factory->TakeTemplateFrom(Template);
  delete Template;
  return Factory;
}

}  // namespace

float HierarchyLevelIndentWidth() { return GLevelIndentWidth; }
float HierarchyRowHeight() { return GRowHeight; }

bool ShouldListComponent(const TComponent* Component) {
  if (!Component) return false;
  // Callers in the tree walk test a component before descending into it, so a component refused
  // here hides everything below it too.
  if (Component->ComponentStyle().Contains(csTransient)) return false;
  // One walk up the class chain for the three classes that are never listed.
  const TClassInfo* Inspector = &TTavrelInspector::StaticClassInfo();
  const TClassInfo* Properties = &TTavrelComponentProperties::StaticClassInfo();
  const TClassInfo* Hierarchy = &TTavrelComponentsHierarchy::StaticClassInfo();
  // The walk starts at the object's own class and follows the parents, so a class derived from one
  // of the three is refused as well.
  for (const TClassInfo* C = &Component->ClassInfo(); C; C = C->Parent)
    if (C == Inspector || C == Properties || C == Hierarchy) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TSimpleLabel, THierarchyRowLevelDisplay

void TSimpleLabel::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  // The width is a fixed 10, not the width of the text; AddRow positions the label by its left
  // edge and Render prints from there. Without a font the caller's height is left untouched.
  TTavrelAbstractFont* F = GetFont();
  PreferredWidth = 10;
  if (F) PreferredHeight = F->Height() + F->DescenderHeight();
}

void TSimpleLabel::Render() {
  TTavrelAbstractFont* F = GetFont();
  if (!F || Caption.empty()) return;
  const TFloatRectangle R = RenderRectangle();
  F->Print(R.Left, R.Bottom + 1.5f * F->DescenderHeight(), Color, Caption);
}

void THierarchyRowLevelDisplay::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  // Grows with depth: level 3 at the starting indent of 20 asks for a width of 60, and a top-level
  // row asks for 0.
  PreferredWidth = static_cast<float>(Level) * GLevelIndentWidth;
  PreferredHeight = GRowHeight;
}

// Draws one column per level. For Level 2, column 0 gets a straight vertical line for the
// ancestor, and column 1, the last, gets an elbow that turns right at mid-height towards the
// caption.
void THierarchyRowLevelDisplay::Render() {
  if (Level <= 0) return;
  const TFloatRectangle R = RenderRectangle();
  const TTavrelColor Grey{0.5f, 0.5f, 0.5f, 1};
  for (int32_t I = 0; I < Level; ++I) {
    const float Left = R.Left + static_cast<float>(I) * GLevelIndentWidth;
    const float CenterX = Left + GLevelIndentWidth / 2;
    float Top = R.Bottom + R.Height;
    // Columns that the row above also had start half a row higher, where that row's elbow turned,
    // so the lines join up. With PreviousLevel 1 and Level 2, column 0 is extended and column 1
    // starts at this row's own top edge.
    if (I < PreviousLevel) Top += 0.5f * GRowHeight;
    if (I < Level - 1) {
      const TVector2 P[2] = {{CenterX, Top}, {CenterX, R.Bottom}};
      DrawPrimitive2D(pmLines, P, 2, Grey);
    } else {
      const float CenterY = R.Bottom + R.Height / 2;
      const TVector2 P[3] = {{CenterX, Top}, {CenterX, CenterY}, {Left + GLevelIndentWidth, CenterY}};
      DrawPrimitive2D(pmLineStrip, P, 3, Grey);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TTavrelComponentsHierarchy

TTavrelComponentsHierarchy::TTavrelComponentsHierarchy(TComponent* Owner) : TTavrelUserInterface(Owner) {
  // The design gets an owner of its own, so names are looked up among the design's controls and
  // one delete in the destructor releases them.
  FDesignOwner = new TComponent(nullptr);
  auto* Root = dynamic_cast<TTavrelUserInterface*>(LoadDesignFromString(HierarchyDesign, FDesignOwner));
  InsertFront(Root);
  HierarchyRowParent = FindComponentOrFail<TTavrelVerticalGroup>(FDesignOwner, "HierarchyRowParent");
  CheckboxShowEvenInternal = FindComponentOrFail<TTavrelCheckbox>(FDesignOwner, "CheckboxShowEvenInternal");
  ButtonHierarchyHide = FindComponentOrFail<TTavrelButton>(FDesignOwner, "ButtonHierarchyHide");
  HierarchyBottomControls = FindComponentOrFail<TTavrelRectangleControl>(FDesignOwner, "HierarchyBottomControls");
  // The template sits inside HierarchyRowParent until this call. The factory is given no owner, so
  // the destructor has to free it.
  FRowFactory = TakeRowFactory(FDesignOwner, nullptr, "HierarchyRowTemplate");
  // Watches the selected component, so that FSelectedComponent does not keep pointing at it after
  // it is freed.
  FSelectedObserver = new TFreeNotificationObserver(this);
  FSelectedObserver->OnFreeNotification = TDelegate<void(TFreeNotificationObserver*)>(
      this, &TTavrelComponentsHierarchy::SelectedFreed);
  HierarchyRowParent->OnRender = TUiNotifyEvent(this, &TTavrelComponentsHierarchy::RowParentRender);
  CheckboxShowEvenInternal->OnChange = TNotifyEvent::FromCallable(this, [this](TObject*) { UpdateHierarchy(); });
}

TTavrelComponentsHierarchy::~TTavrelComponentsHierarchy() {
  // Both objects were created with a null owner, so they are released by hand here.
  delete FDesignOwner;
  delete FRowFactory;
}

void TTavrelComponentsHierarchy::SetShowContainerControls(bool Value) {
  if (FShowContainerControls == Value) return;
  // Rebuilds at once instead of waiting for the next Update. Switching to false makes the walk add
  // nothing, so UpdateHierarchy then deletes all the rows.
  FShowContainerControls = Value;
  UpdateHierarchy();
}

void TTavrelComponentsHierarchy::SelectedFreed(TFreeNotificationObserver*) {
  // The field is cleared before the event fires, so a handler that reads SelectedComponent sees
  // null and not the component being freed.
  FSelectedComponent = nullptr;
  for (TTavrelUserInterface* Row : *HierarchyRowParent)
    if (auto* B = dynamic_cast<TTavrelButton*>(Row)) B->SetPressed(false);
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TTavrelComponentsHierarchy::SetSelectedComponent(TComponent* Value) {
  // Stops a loop between linked panels: a handler of OnSelectionChanged that sets the same value
  // again ends here.
  if (FSelectedComponent == Value) return;
  FSelectedComponent = Value;
  FSelectedObserver->SetObserved(Value);
  // Several rows can light up together. The headings "Non-Visual Components" and "Behaviors" carry
  // the tag of the component they belong to, so selecting a transform also presses its heading
  // rows.
  for (TTavrelUserInterface* Row : *HierarchyRowParent)
    if (auto* B = dynamic_cast<TTavrelButton*>(Row)) B->SetPressed(Value && RowTag(B) == Value);
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TTavrelComponentsHierarchy::RowClick(TObject* Sender) {
  auto* B = dynamic_cast<TTavrelButton*>(Sender);
  if (!B) return;
  // Relabel first: a component freed since the last update must not be taken from a stale row.
  UpdateHierarchy();
  if (B->Parent() != HierarchyRowParent) return;
  TComponent* Tag = RowTag(B);
  // Clicking a toggle button flips it; the selection decides the pressed state.
  B->SetPressed(Tag && Tag == FSelectedComponent);
  SetSelectedComponent(Tag);
}

// Measures the first row on behalf of all of them, which works because every row comes from the
// same template.
void TTavrelComponentsHierarchy::RowParentRender(TTavrelUserInterface*) {
  if (HierarchyRowParent->ChildrenCount() == 0) return;
  auto* First = dynamic_cast<TTavrelButton*>(HierarchyRowParent->GetChild(0));
  if (!First) return;
  // Four spaces, the same count AddRow puts before a caption for each level. Changing one without
  // the other would move the tree lines away from the captions.
  if (TTavrelAbstractFont* F = First->GetFont()) GLevelIndentWidth = F->TextWidth("    ");
  GRowHeight = First->EffectiveHeight() * First->UIScale();
}

void TTavrelComponentsHierarchy::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  // The walk runs on every update, which is why AddRow reuses rows and text buffers and touches a
  // control only when something differs.
  UpdateHierarchy();
}

void TTavrelComponentsHierarchy::Resize() {
  TTavrelUserInterface::Resize();
  const float W = EffectiveWidthForChildren();
  // The rows have a fixed width from the template, so they must be widened by hand. Rows made
  // later take the same width in AddRow.
  for (TTavrelUserInterface* Row : *HierarchyRowParent) Row->SetWidth(W);
}

// Refills the list in place. The walk calls AddRow once per line, and each call takes the next
// existing row or makes one; what lies beyond FRowIndex afterwards is surplus. With 12 rows before
// and 9 lines now, the first 9 are relabelled and the last 3 deleted.
void TTavrelComponentsHierarchy::UpdateHierarchy() {
  FRowIndex = 0;
  FPreviousLevel = 0;
  if (FShowContainerControls && Container()) {
    TInternalChildrenControls& Controls = Container()->Controls();
    for (int I = 0; I < Controls.Count(); ++I) {
      TTavrelUserInterface* C = Controls.Items(I);
      if (ShouldListComponent(C)) AddControl(C, 0);
    }
  }
  // Deleting from the end keeps the indices of the remaining rows. FRows is cut to the same length
  // right after, so it holds no pointer to a deleted row.
  while (HierarchyRowParent->ChildrenCount() > FRowIndex)
    delete HierarchyRowParent->GetChild(HierarchyRowParent->ChildrenCount() - 1);
  if (static_cast<int>(FRows.size()) > FRowIndex) FRows.resize(static_cast<size_t>(FRowIndex));
}

// Controls and transforms go to their own methods because they have children of further kinds.
// Anything else gets a plain row, with its non-visual components directly one level below and no
// heading between.
void TTavrelComponentsHierarchy::AddComponent(TComponent* C, int32_t Level) {
  if (auto* Ui = As<TTavrelUserInterface>(C)) {
    AddControl(Ui, Level);
    return;
  }
  if (auto* T = As<TTavrelTransform>(C)) {
    AddTransform(T, Level);
    return;
  }
  AddRow(Level, C->Name(), Suffix(C), C);
  if (auto* TC = As<TTavrelComponent>(C))
    for (int I = 0; I < TC->NonVisualComponentsCount(); ++I) {
      TComponent* N = TC->NonVisualComponents(I);
      if (ShouldListComponent(N)) AddComponent(N, Level + 1);
    }
}

// Returns a reference to a shared buffer that the next call overwrites. AddRow copies the text
// into the label before the walk goes deeper, so the buffer is free again by then. A class named
// TMenu gives " (TMenu)".
const std::string& TTavrelComponentsHierarchy::Suffix(const TComponent* C) {
  FSuffixBuffer.assign(" (");
  FSuffixBuffer += C->ClassName();
  FSuffixBuffer += ')';
  return FSuffixBuffer;
}

void TTavrelComponentsHierarchy::AddNonVisualGroup(TTavrelComponent* C, int32_t Level) {
  const int Count = C->NonVisualComponentsCount();
  if (Count == 0) return;
  static const std::string GroupCaption = "Non-Visual Components", NoSuffix;
  // The heading is tagged with C itself, so clicking it selects the component that holds the
  // group.
  AddRow(Level, GroupCaption, NoSuffix, C);
  for (int I = 0; I < Count; ++I) {
    TComponent* N = C->NonVisualComponents(I);
    if (ShouldListComponent(N)) AddComponent(N, Level + 1);
  }
}

// Depth by example: for a control at level 0 the heading is at level 1, the non-visual components
// under it at level 2, and child controls back at level 1.
void TTavrelComponentsHierarchy::AddControl(TTavrelUserInterface* C, int32_t Level) {
  AddRow(Level, C->Name(), Suffix(C), C);
  AddNonVisualGroup(C, Level + 1);
  for (int I = 0; I < C->ChildrenCount(); ++I) {
    TTavrelUserInterface* Child = C->GetChild(I);
    if (ShouldListComponent(Child)) AddControl(Child, Level + 1);
  }
  // A viewport's transforms are not child controls, so the tree of its Items is entered
  // separately, at the same level as the child controls.
  if (auto* V = As<TTavrelViewport>(C))
    if (V->Items() && ShouldListComponent(V->Items())) AddTransform(V->Items(), Level + 1);
}

// For a transform at level 2, the "Behaviors" heading is at level 3, each behavior at level 4 and
// each child transform at level 3.
void TTavrelComponentsHierarchy::AddTransform(TTavrelTransform* T, int32_t Level) {
  AddRow(Level, T->Name(), Suffix(T), T);
  AddNonVisualGroup(T, Level + 1);
  if (T->BehaviorsCount() != 0) {
    static const std::string GroupCaption = "Behaviors", NoSuffix;
    AddRow(Level + 1, GroupCaption, NoSuffix, T);
    for (TTavrelBehavior* B : T->BehaviorsList())
      if (ShouldListComponent(B)) AddComponent(B, Level + 2);
  }
  for (int I = 0; I < T->Count(); ++I) {
    TTavrelTransform* Child = T->Items(I);
    if (ShouldListComponent(Child)) AddTransform(Child, Level + 1);
  }
}

// Shows one line of the walk in row number FRowIndex, then advances it. FPreviousLevel carries the
// depth of this line over to the next call.
void TTavrelComponentsHierarchy::AddRow(int32_t Level, const std::string& Caption, const std::string& Suffix,
                                        TComponent* Tag) {
  TTavrelButton* Row;
  TSimpleLabel* Label;
  THierarchyRowLevelDisplay* LevelDisplay;
  // Checked only at the first line of a walk: if the cached parts no longer match the group's
  // children in number, the cache is read back from the controls. The casts depend on the creation
  // order below, with the label as child 0 and the level display as child 1.
  if (FRowIndex == 0 && static_cast<int>(FRows.size()) != HierarchyRowParent->ChildrenCount()) {
    FRows.clear();
    for (TTavrelUserInterface* R : *HierarchyRowParent)
      FRows.push_back({static_cast<TTavrelButton*>(R), static_cast<TSimpleLabel*>(R->GetChild(0)),
                       static_cast<THierarchyRowLevelDisplay*>(R->GetChild(1))});
  }
  if (static_cast<int>(FRows.size()) > FRowIndex) {
    const TRowParts& P = FRows[static_cast<size_t>(FRowIndex)];
    Row = P.Row;
    Label = P.Label;
    LevelDisplay = P.LevelDisplay;
  } else {
    Row = static_cast<TTavrelButton*>(CreateUserInterfaceFromFactory(FRowFactory, this));
    Row->OnClick = TNotifyEvent(this, &TTavrelComponentsHierarchy::RowClick);
    Row->SetCulling(true);
    Row->SetWidth(EffectiveWidthForChildren());
    HierarchyRowParent->InsertFront(Row);
    // The label must be inserted before the level display, because the cache rebuild above finds
    // them by position.
    Label = new TSimpleLabel(Row);
    Label->Color = TTavrelColor{0.6f, 0.6f, 0.6f, 1};
    Label->AnchorVertical(vpMiddle);
    Row->InsertFront(Label);
    LevelDisplay = new THierarchyRowLevelDisplay(Row);
    Row->InsertFront(LevelDisplay);
    ApplyFallbackLook(Row);
    FRows.push_back({Row, Label, LevelDisplay});
  }
  // Four spaces per level, with a negative level treated as 0: level 2 and "Button1" give eight
  // spaces followed by "Button1".
  FCaptionBuffer.assign(static_cast<size_t>(std::max(Level, 0)) * 4, ' ');
  FCaptionBuffer += Caption;
  bool Changed = false;
  if (Row->Caption() != FCaptionBuffer) {
    Row->SetCaption(FCaptionBuffer);
    Changed = true;
  }
  if (Label->Caption != Suffix) {
    Label->Caption = Suffix;
    // Caption is a plain field of TSimpleLabel, so assigning it tells the user interface nothing;
    // the redraw has to be requested here.
    Label->VisibleChange(TUiChanges{ucRender});
    Changed = true;
  }
  // Places the suffix just after the caption. For "Box" at level 1 the offset is the width of four
  // spaces, "Box" and one more space. For an unnamed component it is the indent alone. Headings
  // have no suffix, so their label stays where it is.
  if (Changed && !Suffix.empty())
    if (TTavrelAbstractFont* F = Row->GetFont()) {
      FCaptionBuffer += ' ';
      Label->AnchorHorizontal(hpLeft, F->TextWidth(Caption.empty() ? Row->Caption() : FCaptionBuffer));
    }
  // A reused row may now stand for another component, so its pressed state is worked out afresh.
  // While the tag stays the same, SetSelectedComponent and SelectedFreed keep that state up to
  // date.
  if (RowTag(Row) != Tag) {
    Row->SetTag(TagOf(Tag));
    Row->SetPressed(Tag && Tag == FSelectedComponent);
  }
  // For the first line of a walk this is 0, set by UpdateHierarchy, so no tree line reaches above
  // the list.
  LevelDisplay->PreviousLevel = FPreviousLevel;
  LevelDisplay->Level = Level;
  ++FRowIndex;
  FPreviousLevel = Level;
}

// ---------------------------------------------------------------------------------------------
// TTavrelComponentProperties

void TTavrelComponentProperties::TPropertyDisplay::Initialize(TComponent* AComponent, const TPropInfo* APropInfo,
                                                             const std::string& PropertyName) {
  Component = AComponent;
  PropInfo = APropInfo;
  Kind = PropertyValueKind(*APropInfo);
  // Ui must be set before this call, and its controls must be owned by this display, since the
  // lookups below search by name within it.
  ApplyFallbackLook(Ui);
  PropName = FindComponentOrFail<TTavrelLabel>(this, "PropName");
  PropName->SetCaption(PropertyName);
  // Only one of PropValue and PropValueCheckbox is set; the other stays null. UpdateValue picks by
  // the same Kind, so Kind must not change after this.
  if (Kind == pkBoolean) {
    PropValueCheckbox = FindComponentOrFail<TTavrelCheckbox>(this, "PropValueCheckbox");
    PropValueCheckbox->OnChange = TNotifyEvent(this, &TPropertyDisplay::CheckboxChange);
    delete FindComponentOrFail<TTavrelEdit>(this, "PropValue");
  } else {
    PropValue = FindComponentOrFail<TTavrelEdit>(this, "PropValue");
    delete FindComponentOrFail(this, "PropValueCheckboxParent");
  }
  UpdateValue();
}

void TTavrelComponentProperties::TPropertyDisplay::CheckboxChange(TObject*) {
  PropertySetBoolean(Component, *PropInfo, PropValueCheckbox->Checked());
  // Reads the value back after writing it, so the checkbox shows what the property now holds and
  // its colour follows.
  UpdateValue();
}

void TTavrelComponentProperties::TPropertyDisplay::UpdateValue() {
  if (Kind == pkBoolean) {
    PropValueCheckbox->SetChecked(PropertyGetBoolean(Component, *PropInfo));
    const bool AtDefault = PropertyIsAtDefault(Component, *PropInfo, true);
    // Black marks a value at its default and blue a changed one; the edit below uses the same
    // scheme, with lighter shades while unfocused.
    PropValueCheckbox->SetCheckboxColor(AtDefault ? TTavrelColor{0, 0, 0, 1} : TTavrelColor{0, 0, 1, 1});
    return;
  }
  std::string N, V;
  bool Read = false, AtDefault = false;
  // Reading runs the component's own code and may throw. An exception counts as unreadable: the
  // row logs a warning and keeps its last text and colours, and the other rows go on refreshing.
  try {
    Read = PropertyGetText(Component, *PropInfo, N, V);
    if (Read) AtDefault = PropertyIsAtDefault(Component, *PropInfo, true);
  } catch (const Exception&) {
    Read = false;
  }
  if (!Read) {
    LogWarningFormatNoCategory("Cannot read property name/value, but it was possible to read it earlier");
    return;
  }
  // This runs about twice a second, so text that already matches is not set again.
  if (PropValue->Text() != V) PropValue->SetText(V);
  if (AtDefault) {
    PropValue->SetFocusedColor(TTavrelColor{0, 0, 0, 1});
    PropValue->SetUnfocusedColor(TTavrelColor{0.25f, 0.25f, 0.25f, 1});
  } else {
    PropValue->SetFocusedColor(TTavrelColor{0, 0, 1, 1});
    PropValue->SetUnfocusedColor(TTavrelColor{0.25f, 0.25f, 1, 1});
  }
}

TTavrelComponentProperties::TTavrelComponentProperties(TComponent* Owner) : TTavrelUserInterface(Owner) {
  FDesignOwner = new TComponent(nullptr);
  FDesignRoot = dynamic_cast<TTavrelUserInterface*>(LoadDesignFromString(PropertiesDesign, FDesignOwner));
  InsertFront(FDesignRoot);
  ScrollProperties = FindComponentOrFail<TTavrelScrollView>(FDesignOwner, "ScrollProperties");
  LabelPropertiesHeader = FindComponentOrFail<TTavrelLabel>(FDesignOwner, "LabelPropertiesHeader");
  PropertyRowParent = FindComponentOrFail<TTavrelVerticalGroup>(FDesignOwner, "PropertyRowParent");
  ButtonPropertiesHide = FindComponentOrFail<TTavrelButton>(FDesignOwner, "ButtonPropertiesHide");
  // Emptying the group of its template here means that PropertyRowParent holds property rows only.
  FRowFactory = TakeRowFactory(FDesignOwner, nullptr, "PropertyRowTemplate");
}

TTavrelComponentProperties::~TTavrelComponentProperties() {
  // Dropping the selection also resets the header and the scroll position, so it has to come
  // before the design's controls are deleted.
  if (!ComponentState().Contains(csDestroying)) SetSelectedComponent(nullptr);
  ClearDisplays();
  delete FDesignOwner;
  delete FRowFactory;
}

// Each display owns the controls of its row, so clearing the vector also removes the rows from
// PropertyRowParent.
void TTavrelComponentProperties::ClearDisplays() { FDisplays.clear(); }

void TTavrelComponentProperties::Notification(TComponent* Component, TOperation Operation) {
  TTavrelUserInterface::Notification(Component, Operation);
  // The removal notice alone is not enough: the selection is dropped only if the component is
  // really being destroyed.
  if (Operation == opRemove && Component == FSelectedComponent && Component->ComponentState().Contains(csDestroying))
    SetSelectedComponent(nullptr);
}

void TTavrelComponentProperties::SetSelectedComponent(TComponent* Value) {
  if (FSelectedComponent == Value) return;
  // The notification is tied to the old component, so it is withdrawn before the field changes and
  // requested again for the new one.
  if (FSelectedComponent) FSelectedComponent->RemoveFreeNotification(this);
  // The old component may be on its way out: its displays must not read it any more.
  ClearDisplays();
  FSelectedComponent = Value;
  if (Value) Value->FreeNotification(this);
  // A component "Box1" of class TMenu gives "Properties - Box1 (TMenu)".
  LabelPropertiesHeader->SetCaption(Value ? "Properties - " + Value->Name() + " (" + Value->ClassName() + ")"
                                          : std::string("Properties"));
  // A new component's list starts at the top, wherever the previous one was scrolled to.
  ScrollProperties->SetScroll(ScrollProperties->ScrollMin());
  if (!Value) return;
  TTypeKinds Kinds = tkProperties;
  const TPropInfoList List(Value, Kinds);
  for (const TPropInfo* P : List) {
    // The name of a subcomponent is left out of the list.
    if (P->Name() == "Name" && Value->ComponentStyle().Contains(csSubComponent)) continue;
    std::string N, V;
    bool Readable = false;
    // A property that cannot be read, or whose reading throws, gets no row, and the loop goes on
    // with the next one.
    try {
      Readable = PropertyGetText(Value, *P, N, V);
    } catch (const Exception&) {
      Readable = false;
    }
    if (!Readable) continue;
    // The display has no owner component; the unique_ptr in FDisplays is what frees it.
    auto D = std::make_unique<TPropertyDisplay>(nullptr);
    // Making the display the owner of the row lets Initialize find the controls by name without
    // meeting those of other rows, and ties the row's lifetime to the display.
    D->Ui = CreateUserInterfaceFromFactory(FRowFactory, D.get());
    D->Ui->SetCulling(true);
    D->Ui->SetWidth(EffectiveWidthForChildren());
    D->Initialize(Value, P, N);
    PropertyRowParent->InsertFront(D->Ui);
    FDisplays.push_back(std::move(D));
  }
}

void TTavrelComponentProperties::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterface::Update(SecondsPassed, HandleInput);
  // While the panel is hidden the values are not read and the countdown stands still.
  if (!FDesignRoot || !FDesignRoot->Exists()) return;
  RefreshCountdown -= SecondsPassed;
  // Starts at 0, so the first visible update refreshes at once. After that, with updates of 0.2
  // seconds, the countdown goes 0.5, 0.3, 0.1, -0.1 and the third one refreshes. The overshoot is
  // not carried over.
  if (RefreshCountdown < 0) {
    for (auto& D : FDisplays) D->UpdateValue();
    RefreshCountdown = 0.5;
  }
}

void TTavrelComponentProperties::Resize() {
  TTavrelUserInterface::Resize();
  const float W = EffectiveWidthForChildren();
  // The template has a fixed width of 350, so existing rows follow the panel only through this
  // loop; new ones are sized in SetSelectedComponent.
  for (auto& D : FDisplays) D->Ui->SetWidth(W);
}

}  // namespace tavrel
