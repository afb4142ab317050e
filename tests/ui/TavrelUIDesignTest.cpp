/*
 * Writes a tree of interface controls as design text, reads it back, and exercises TTavrelDesign,
 * the control that loads another design file as its own child. The fixture registers the
 * serializer and the controls before a test, because loading creates objects from the class names
 * in the text. Design files are written into a temporary directory and loaded by setting the
 * control's URL. Two pieces of state reach beyond a single control: the registry of component
 * classes, and the list of URLs being loaded that stops recursion. Tests with a failing load check
 * that this list is empty again afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "files/FilesTestUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUICrosshair.h"
#include "ui/TavrelUIDesign.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUISliders.h"
#include "ui/TavrelUITimer.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using testing::TTempDir;
using testing::WriteFile;

class Design : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponentSerialize();
    RegisterUIControls();
  }
  void TearDown() override { FreeDefaultUIFont(); }
  // Extra is pasted in just before the closing brace, so a non-empty value has to start with a
  // comma, as the Height of 44 below does.
  static std::string Simple(const std::string& Extra = "") {
    return R"({"$$ClassName" : "TTavrelUserInterface", "Name" : "Root", "Width" : 33)" + Extra + "}";
  }
  TTempDir Dir;
};

// Builds one tree with an instance of each registered control, then compares the text of the
// original with the text of its loaded copy.
TEST_F(Design, EveryRegisteredClassRoundTrips) {
  // The controls are created with this owner and never deleted by hand; it frees them when the
  // test ends.
  TComponent Owner(nullptr);
  auto* Root = new TTavrelUserInterface(&Owner);
  Root->SetName("Root");
  // Names a control and makes it a direct child of Root. Controls meant for a group, scroll area
  // or mask are named and inserted by hand instead, so that nested children are covered too.
  const auto Add = [&](TTavrelUserInterface* C, const char* Name) {
    C->SetName(Name);
    Root->InsertFront(C);
    return C;
  };
  auto* B = new TTavrelButton(&Owner);
  B->SetCaption("Spustit");
  B->SetImageLayout(ilTop);
  B->TintFocusedPersistent()->SetValue({0.5f, 1, 1, 1});
  Add(B, "Button1");
  auto* I = new TTavrelImageControl(&Owner);
  I->SetStretch(true);
  Add(I, "Image1");
  auto* R = new TTavrelRectangleControl(&Owner);
  R->SetColor({0, 0.5f, 0, 1});
  Add(R, "Rect1");
  auto* L = new TTavrelLabel(&Owner);
  L->SetCaption("Ahoj");
  Add(L, "Label1");
  auto* S = new TTavrelShape(&Owner);
  S->SetShapeType(stTriangleLeft);
  S->SetOutlineColor({1, 0, 0, 1});
  Add(S, "Shape1");
  auto* IS = new TTavrelIntegerSlider(&Owner);
  IS->SetMax(20);
  IS->SetValue(7);
  Add(IS, "IntSlider1");
  auto* FS = new TTavrelFloatSlider(&Owner);
  FS->MultipleOf = 0.25f;
  FS->SetCaption("Hlasitost");
  Add(FS, "FloatSlider1");
  auto* T = new TTavrelTimer(&Owner);
  T->SetIntervalSeconds(0.5);
  Add(T, "Timer1");
  auto* E = new TTavrelEdit(&Owner);
  E->SetText("text");
  E->SetPasswordChar('*');
  Add(E, "Edit1");
  auto* FE = new TTavrelFloatEdit(&Owner);
  FE->SetValue(2.5f);
  FE->Max = 10;
  Add(FE, "FloatEdit1");
  auto* IE = new TTavrelIntegerEdit(&Owner);
  IE->SetValue(42);
  Add(IE, "IntEdit1");
  auto* VG = new TTavrelVerticalGroup(&Owner);
  VG->SetSpacing(3);
  Add(VG, "VGroup1");
  auto* HG = new TTavrelHorizontalGroup(&Owner);
  HG->SetAlignment(vpTop);
  Add(HG, "HGroup1");
  auto* Inner = new TTavrelRectangleControl(&Owner);
  Inner->SetName("InGroup");
  HG->InsertFront(Inner);
  auto* X = new TTavrelCrosshair(&Owner);
  X->SetShape(csCrossRect);
  Add(X, "Crosshair1");
  auto* SV = new TTavrelScrollView(&Owner);
  SV->KeyScrollSpeed = 300;
  auto* InScroll = new TTavrelLabel(&Owner);
  InScroll->SetName("InScroll");
  // The label goes into the scroll area, not the view itself; after loading it has to turn up in
  // the new view's area again.
  SV->ScrollArea()->InsertFront(InScroll);
  Add(SV, "Scroll1");
  auto* SM = new TTavrelScrollViewManual(&Owner);
  SM->SetCompleteSize(50);
  SM->SetScroll(3);
  Add(SM, "ScrollManual1");
  auto* CB = new TTavrelCheckbox(&Owner);
  CB->SetCaption("Zvuk");
  CB->SetChecked(true);
  Add(CB, "Checkbox1");
  auto* D = new TTavrelDesign(&Owner);
  D->SetStretch(false);
  // Only RevertUrl is set and no URL, so this control has no nested file to load during the test.
  D->RevertUrl = "x.tavrel-user-interface";
  Add(D, "Design1");
  auto* M = new TTavrelMask(&Owner);
  M->SetMaskRendering(mrChildrenWhereMask);
  auto* InMask = new TTavrelShape(&Owner);
  InMask->SetName("InMask");
  // The mask is a control that TTavrelMask already owns, so loading has to fill that existing
  // object with InMask. The count of 1 checked at the end shows it came back there exactly once.
  M->Mask()->InsertFront(InMask);
  Add(M, "Mask1");

  // Every class the module registers is in the design.
  for (const auto& Entry : RegisteredComponents()) {
    const std::string Name = Entry->ComponentClass->Name;
    // The registry may also hold classes that are not interface controls; they cannot be children
    // of Root and are passed over.
    if (!Entry->ComponentClass->InheritsFrom(TTavrelUserInterface::StaticClassInfo())) continue;
    // The base class counts as found from the start, since Root itself is one and the loop looks
    // only at direct children. Class names must match exactly, so a newly registered control fails
    // here until an instance of it is added above.
    bool Found = Name == "TTavrelUserInterface";
    for (int K = 0; K < Root->ChildrenCount(); ++K) Found = Found || Root->GetChild(K)->ClassName() == Name;
    EXPECT_TRUE(Found) << Name;
  }

  const std::string Text = ComponentToDesignText(Root);
  // A second owner keeps the loaded names apart from the originals, so the lookups by name below
  // can only find loaded objects.
  TComponent Owner2(nullptr);
  TComponent* Loaded = LoadDesignFromString(Text, &Owner2);
  // Equal texts show that writing and reading agree, but a property missing from both texts would
  // go unnoticed. The individual values are checked below for that reason.
  EXPECT_EQ(ComponentToDesignText(Loaded), Text);
  // Spot checks of what came back.
  EXPECT_EQ(FindComponentOrFail<TTavrelButton>(&Owner2, "Button1")->Caption(), "Spustit");
  EXPECT_EQ(FindComponentOrFail<TTavrelEdit>(&Owner2, "Edit1")->PasswordChar(), '*');
  EXPECT_FLOAT_EQ(FindComponentOrFail<TTavrelFloatEdit>(&Owner2, "FloatEdit1")->Value(), 2.5f);
  EXPECT_EQ(FindComponentOrFail<TTavrelIntegerEdit>(&Owner2, "IntEdit1")->Value(), 42);
  EXPECT_FLOAT_EQ(FindComponentOrFail<TTavrelScrollViewManual>(&Owner2, "ScrollManual1")->GetScroll(), 3);
  EXPECT_TRUE(FindComponentOrFail<TTavrelCheckbox>(&Owner2, "Checkbox1")->Checked());
  EXPECT_FALSE(FindComponentOrFail<TTavrelDesign>(&Owner2, "Design1")->Stretch());
  auto* M2 = FindComponentOrFail<TTavrelMask>(&Owner2, "Mask1");
  // Stops the test on a wrong count, because the next line reads child 0.
  ASSERT_EQ(M2->Mask()->ChildrenCount(), 1);
  EXPECT_EQ(M2->Mask()->GetChild(0)->Name(), "InMask");
  auto* SV2 = FindComponentOrFail<TTavrelScrollView>(&Owner2, "Scroll1");
  ASSERT_EQ(SV2->ScrollArea()->ChildrenCount(), 1);
  EXPECT_EQ(SV2->ScrollArea()->GetChild(0)->Name(), "InScroll");
  EXPECT_EQ(FindComponentOrFail<TTavrelHorizontalGroup>(&Owner2, "HGroup1")->ChildrenCount(), 1);
}

// Follows one control through its life: load, same URL, other URL, stretch change, empty URL, and
// deletion of the loaded design from outside.
TEST_F(Design, LoadsStretchesAndFrees) {
  const std::string A = Dir / "a.tavrel-user-interface";
  const std::string B = Dir / "b.tavrel-user-interface";
  WriteFile(A, Simple());
  WriteFile(B, Simple(R"(, "Height" : 44)"));
  test::TTestContainer C(800, 600);
  TTavrelDesign D(nullptr);
  C.Controls().InsertFront(&D);
  // Set before the URL, so the load itself has to carry Stretch over to the new design's FullSize.
  D.SetStretch(false);
  D.SetUrl(A);
  ASSERT_NE(D.Design(), nullptr);
  EXPECT_FALSE(D.Design()->FullSize());
  EXPECT_EQ(D.GetChild(D.ChildrenCount() - 1), D.Design());
  // The transient flag marks the loaded design as not to be saved, which the text search further
  // down confirms.
  EXPECT_TRUE(D.Design()->ComponentStyle().Contains(csTransient));
  EXPECT_FLOAT_EQ(D.Design()->Width(), 33);
  // The same URL again does not reload.
  TTavrelUserInterface* First = D.Design();
  D.SetUrl(A);
  EXPECT_EQ(D.Design(), First);
  // Another URL keeps the previous Stretch.
  D.SetUrl(B);
  EXPECT_FLOAT_EQ(D.Design()->Height(), 44);
  EXPECT_FALSE(D.Stretch());
  D.SetStretch(true);
  EXPECT_TRUE(D.Design()->FullSize());
  // The loaded design is not written into the containing one.
  const std::string Text = ComponentToDesignText(&D);
  // D's own width is never set here, so a Width key could only come from the loaded file with its
  // 33.
  EXPECT_EQ(Text.find("\"Width\""), std::string::npos) << Text;
  // Empty frees it.
  D.SetUrl("");
  EXPECT_EQ(D.Design(), nullptr);
  EXPECT_EQ(D.ChildrenCount(), 0);
  EXPECT_TRUE(D.Stretch());
  // Freed by someone else: forgotten.
  D.SetUrl(A);
  // Deletes the child behind D's back. D has to drop its pointer, or Design() would return a
  // destroyed object.
  delete D.Design();
  EXPECT_EQ(D.Design(), nullptr);
  C.Controls().Clear();
}

// Loading Self creates Inner, whose URL leads back to Self while Self is still being loaded, so
// the second load is refused with an exception.
TEST_F(Design, RecursionIsRefusedAndLeavesNoState) {
  const std::string Self = Dir / "self.tavrel-user-interface";
  // The inner control names the same file with another spelling (relative to the design).
  WriteFile(Self, R"({"$$ClassName" : "TTavrelUserInterface", "Name" : "Root", "$Children" : [
    {"$$ClassName" : "TTavrelDesign", "Name" : "Inner", "Url" : "./self.tavrel-user-interface"}]})");
  TTavrelDesign D(nullptr);
  D.SetName("Outer");
  // Counted before the failing load, to show later that the half-built design was freed and not
  // left owned by D.
  const int Components = D.ComponentCount();
  try {
    D.SetUrl(Self);
    FAIL() << "no exception";
  } catch (const EMaximumDesignDepth& E) {
    // The message names the inner control and quotes its URL as spelled in the file, not the
    // resolved one.
    EXPECT_STREQ(E.what(),
                 "TTavrelDesign Inner with URL \"./self.tavrel-user-interface\" loads recursively the same design "
                 "file. Breaking, to prevent infinite recursion");
  }
  // The list is shared by all design controls; an entry left behind would make a later load of
  // that file look recursive.
  EXPECT_TRUE(LoadingDesignUrls().empty());
  EXPECT_EQ(D.Design(), nullptr);
  // The URL keeps the value that failed, although there is no design for it.
  EXPECT_EQ(D.Url(), Self);
  EXPECT_EQ(D.ComponentCount(), Components);  // nothing of the failed load is left
  // Loading another design afterwards is not refused.
  const std::string Other = Dir / "other.tavrel-user-interface";
  WriteFile(Other, Simple());
  D.SetUrl(Other);
  EXPECT_NE(D.Design(), nullptr);
  // A missing file: the reader's error, the list clean again.
  EXPECT_ANY_THROW(D.SetUrl(Dir / "missing.tavrel-user-interface"));
  EXPECT_TRUE(LoadingDesignUrls().empty());
  EXPECT_EQ(D.Design(), nullptr);
}

// Only a file inside its own loading is refused. A has finished with the leaf file when B asks for
// it, so both get a design, one through a relative and one through a full name.
TEST_F(Design, SiblingsWithTheSameUrlBothLoad) {
  const std::string Leaf = Dir / "leaf.tavrel-user-interface";
  const std::string Twice = Dir / "twice.tavrel-user-interface";
  WriteFile(Leaf, Simple());
  WriteFile(Twice, R"({"$$ClassName" : "TTavrelUserInterface", "$Children" : [
    {"$$ClassName" : "TTavrelDesign", "Name" : "A", "Url" : "leaf.tavrel-user-interface"},
    {"$$ClassName" : "TTavrelDesign", "Name" : "B", "Url" : ")" + Leaf + R"("}]})");
  TTavrelDesign D(nullptr);
  D.SetUrl(Twice);
  ASSERT_NE(D.Design(), nullptr);
  ASSERT_EQ(D.Design()->ChildrenCount(), 2);
  for (int K = 0; K < 2; ++K) {
    auto* Child = dynamic_cast<TTavrelDesign*>(D.Design()->GetChild(K));
    ASSERT_NE(Child, nullptr);
    EXPECT_NE(Child->Design(), nullptr) << Child->Name();
  }
}

// The file can be read, but its root is a plain component that cannot become a child control. The
// cast error must leave neither a design nor a list entry.
TEST_F(Design, NotAUserInterfaceRoot) {
  const std::string NotUI = Dir / "notui.tavrel-user-interface";
  WriteFile(NotUI, R"({"$$ClassName" : "TTavrelComponent"})");
  TTavrelDesign D(nullptr);
  EXPECT_THROW(D.SetUrl(NotUI), EInvalidCast);
  EXPECT_EQ(D.Design(), nullptr);
  EXPECT_TRUE(LoadingDesignUrls().empty());
}

// Collects class name and last caption part of the entries registered after the base control, and
// compares them in order.
TEST_F(Design, StandardControlsRegisteredInOrder) {
  std::vector<std::string> Captions;
  bool After = false;
  for (const auto& Entry : RegisteredComponents()) {
    // Entries without a caption are left out of the comparison.
    if (Entry->Caption.empty()) continue;
    // Runs before the flag is set on the next line, so the base control's own entry is not
    // collected.
    if (After) Captions.push_back(std::string(Entry->ComponentClass->Name) + " " + Entry->Caption.back());
    if (Entry->ComponentClass == &TTavrelUserInterface::StaticClassInfo()) After = true;
  }
  // Keeps the first 19, so controls registered later do not matter. The minimum stops resize from
  // padding a shorter list with empty strings.
  Captions.resize(std::min<size_t>(Captions.size(), 19));
  const std::vector<std::string> Expected = {"TTavrelButton Button",
                                             "TTavrelImageControl Image",
                                             "TTavrelRectangleControl Color Rectangle",
                                             "TTavrelLabel Label",
                                             "TTavrelShape Shape",
                                             "TTavrelIntegerSlider Integer Slider",
                                             "TTavrelFloatSlider Float Slider",
                                             "TTavrelTimer Timer",
                                             "TTavrelEdit Edit",
                                             "TTavrelFloatEdit Edit (Float)",
                                             "TTavrelIntegerEdit Edit (Integer)",
                                             "TTavrelVerticalGroup Vertical Group",
                                             "TTavrelHorizontalGroup Horizontal Group",
                                             "TTavrelCrosshair Crosshair",
                                             "TTavrelScrollView Scroll View",
                                             "TTavrelScrollViewManual Scroll View Manual",
                                             "TTavrelCheckbox Checkbox",
                                             "TTavrelDesign Design (Use Another tavrel-user-interface File)",
                                             "TTavrelMask Mask"};
  EXPECT_EQ(Captions, Expected);
}

// The mask child exists straight after construction, which the round trip above relies on when it
// inserts into Mask() at once.
TEST_F(Design, MaskDefaults) {
  TTavrelMask M(nullptr);
  ASSERT_NE(M.Mask(), nullptr);
  EXPECT_EQ(M.Mask()->Name(), "Mask");
  EXPECT_TRUE(M.Mask()->FullSize());
  EXPECT_EQ(M.GetChild(0), M.Mask());
  EXPECT_EQ(M.MaskRendering(), mrChildrenWhereNoMask);
}

}  // namespace
}  // namespace tavrel
