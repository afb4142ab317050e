/*
 * Checks the wrappers that publish vectors, borders and rectangles as properties which can be
 * edited and saved. Most wrappers hold no value: a write to one component reads the whole value
 * through OnGetValue, changes that part and passes the result to OnSetValue. Between
 * BeginLoadingFromDesign and EndLoadingFromDesign such writes are gathered and reach the owner
 * once, at the end. TMover and TFakeProcess stand in for a real owner and a real serializer and
 * record what they receive. TBorder differs in keeping its own sides and reporting changes through
 * events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/TavrelPropertyAccess.h"
#include "math/TavrelBorder.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectorsPersistent.h"

using namespace tavrel;

namespace {

// An owner with a 2D translation published through a wrapper; records every change.
class TMover : public TTavrelComponent {
  TAVREL_COMPONENT(TMover, TTavrelComponent)

 public:
  // The wrapper reads and writes this object through the two callbacks, which are bound to its
  // address. Starting at (0, 7) makes Y differ from the default, so a write to X that loses Y is
  // noticed.
  explicit TMover(TComponent* Owner) : TTavrelComponent(Owner) {
    FTranslation = {0, 7};
    // It is created without an owning component, so the unique_ptr alone destroys it.
    FTranslationPersistent = std::make_unique<TTavrelVector2Persistent>(nullptr);
    FTranslationPersistent->OnGetValue = {this, &TMover::Translation};
    FTranslationPersistent->OnSetValue = {this, &TMover::SetTranslation};
    FTranslationPersistent->DefaultValue = {0, 0};
  }
  TVector2 Translation() const { return FTranslation; }
  // Each call is recorded, even one that repeats the current value, so the length of Changes is
  // the number of writes that reached the owner.
  void SetTranslation(const TVector2& V) {
    FTranslation = V;
    Changes.push_back(V);
  }
  TTavrelVector2Persistent* TranslationPersistent() const { return FTranslationPersistent.get(); }
  std::vector<TVector2> Changes;

 private:
  TVector2 FTranslation;
  std::unique_ptr<TTavrelVector2Persistent> FTranslationPersistent;
};

// The result is dereferenced at once, so Name has to be an existing property of O.
const TPropInfo& Prop(const TObject* O, const char* Name) { return *FindPropertyInfo(O, Name); }

// A process that offers one vector object and records what is written.
class TFakeProcess : public TSerializationProcess {
 public:
  // While this is false the process behaves as if the file had no object under the key, and the
  // component is left untouched.
  bool HasKey = false;
  TVector3 Stored;
  std::string WrittenKey;
  bool WrittenStored = false;
  // These overrides leave their values alone; the sub-component path is the one that carries data
  // here.
  void ReadWriteInteger(const std::string&, int32_t&, bool) override {}
  void ReadWriteBoolean(const std::string&, bool&, bool) override {}
  void ReadWriteString(const std::string&, std::string&, bool) override {}
  void ReadWriteSingle(const std::string&, float&, bool) override {}
  void ReadWriteSubComponent(const std::string& Key, TComponent* Component, bool IsStored) override {
    // Key and stored flag are noted before the early return, so a test can inspect them even when
    // nothing is read.
    WrittenKey = Key;
    WrittenStored = IsStored;
    if (!HasKey) return;
    auto* W = static_cast<TTavrelComponent*>(Component);
    // The loading pair makes the two writes below arrive as one change. Y is left out on purpose,
    // to imitate a file that lacks one component.
    W->BeginLoadingFromDesign();
    PropertySetFloat(W, Prop(W, "X"), Stored.X);
    PropertySetFloat(W, Prop(W, "Z"), Stored.Z);
    W->EndLoadingFromDesign();
  }
  void ReadWriteList(const std::string&, const TListEnumerateEvent&, const TListAddEvent&,
                     const TListClearEvent&) override {}
  bool InternalHasNonEmptySet(const std::string&) override { return false; }
};

}  // namespace

TEST(VectorsPersistent, WritesGoThroughTheOwnerAndBatchWhileLoading) {
  TMover M(nullptr);
  TTavrelVector2Persistent* W = M.TranslationPersistent();
  EXPECT_TRUE(W->ComponentStyle().Contains(csSubComponent));
  // A single component cannot be set alone: the wrapper fetches (0, 7), replaces X and hands (3,
  // 7) to the owner.
  PropertySetFloat(W, Prop(W, "X"), 3);
  ASSERT_EQ(M.Changes.size(), 1u);
  EXPECT_TRUE(TVector2::PerfectlyEquals(M.Changes[0], Vector2(3, 7)));

  // Loading: one change after the object was read, with the components not read kept.
  M.Changes.clear();
  W->BeginLoadingFromDesign();
  PropertySetFloat(W, Prop(W, "X"), 5);
  // The owner must not see the half-read value; the write waits for EndLoadingFromDesign.
  EXPECT_TRUE(M.Changes.empty());
  W->EndLoadingFromDesign();
  ASSERT_EQ(M.Changes.size(), 1u);
  EXPECT_TRUE(TVector2::PerfectlyEquals(M.Changes[0], Vector2(5, 7)));
  EXPECT_EQ(PropertyGetFloat(W, Prop(W, "Y")), 7);
  // Loading without writes changes nothing.
  W->BeginLoadingFromDesign();
  // Without a pending write the end of loading must not call the setter, or the owner would be
  // told of a change that never happened.
  W->EndLoadingFromDesign();
  EXPECT_EQ(M.Changes.size(), 1u);
}

TEST(VectorsPersistent, StoredTestsAndValueToStore) {
  TMover M(nullptr);
  TTavrelVector2Persistent* W = M.TranslationPersistent();
  // The value equals DefaultValue, so neither the components nor the object as a whole needs
  // saving.
  M.SetTranslation({0, 0});
  EXPECT_FALSE(W->HasValueToStore());
  EXPECT_FALSE(Prop(W, "X").IsStored(W));
  EXPECT_FALSE(Prop(W, "Y").IsStored(W));
  // The default belongs to the wrapper and can differ per object, so the property itself declares
  // none and IsStored decides.
  EXPECT_FALSE(Prop(W, "X").HasDefault());
  // Components are judged one by one: Y is 2 and gets stored, X is still 0 and does not.
  M.SetTranslation({0, 2});
  EXPECT_TRUE(W->HasValueToStore());
  EXPECT_FALSE(Prop(W, "X").IsStored(W));
  EXPECT_TRUE(Prop(W, "Y").IsStored(W));
  // NaN compares unequal to everything, the default included, so it counts as a value to store.
  M.SetTranslation({NAN, 0});
  EXPECT_TRUE(Prop(W, "X").IsStored(W));
  EXPECT_TRUE(W->HasValueToStore());
  // Any difference counts.
  M.SetTranslation({0, 1e-30f});
  EXPECT_TRUE(W->HasValueToStore());
  EXPECT_TRUE(OverridesHasValueToStore(W));
}

TEST(VectorsPersistent, ClassesPropertiesGroupsAndText) {
  struct TRow {
    std::unique_ptr<TTavrelComponent> W;
    std::vector<std::string> Names;
  };
  std::vector<TRow> Rows;
  // The names are expected in alphabetical order, not component order, hence W before X and Blue
  // before Red.
  Rows.push_back({std::make_unique<TTavrelVector2Persistent>(nullptr), {"X", "Y"}});
  Rows.push_back({std::make_unique<TTavrelVector3Persistent>(nullptr), {"X", "Y", "Z"}});
  Rows.push_back({std::make_unique<TTavrelVector4Persistent>(nullptr), {"W", "X", "Y", "Z"}});
  Rows.push_back({std::make_unique<TTavrelVector4RotationPersistent>(nullptr), {"W", "X", "Y", "Z"}});
  Rows.push_back({std::make_unique<TTavrelVector3PersistentSimple>(nullptr), {"X", "Y", "Z"}});
  Rows.push_back({std::make_unique<TTavrelColorRGBPersistent>(nullptr), {"Blue", "Green", "Red"}});
  Rows.push_back({std::make_unique<TTavrelColorPersistent>(nullptr), {"Alpha", "Blue", "Green", "Red"}});
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.W->ClassName());
    std::vector<std::string> Names;
    // Filtering by float keeps inherited properties of other kinds, such as Name, out of the
    // comparison.
    for (const TPropInfo* P : TPropInfoList(R.W.get(), TTypeKinds{tkFloat})) Names.push_back(P->Name());
    EXPECT_EQ(Names, R.Names);
    EXPECT_EQ(R.W->PropertyGroups(R.Names[0]), (TPropertyGroups{pgBasic, pgLayout}));
    // The group lookup respects case: the lower-case name is not recognized and gets an empty set.
    EXPECT_EQ(R.W->PropertyGroups(LowerCase(R.Names[0])), TPropertyGroups());
    EXPECT_EQ(R.W->PropertyGroups("Name"), TPropertyGroups{pgBasic});
    EXPECT_TRUE(OverridesHasValueToStore(R.W.get()));
  }
  EXPECT_TRUE(TTavrelVector4RotationPersistent::StaticClassInfo().InheritsFrom(TTavrelVector4Persistent::StaticClassInfo()));

  // This variant keeps the vector in its own Value, so it works without callbacks. The text has
  // five significant digits, turning 1/3 into 0.33333.
  TTavrelVector3PersistentSimple S(nullptr);
  S.Value = {1, 2.5f, 1.0f / 3};
  EXPECT_EQ(S.ToString(), "1 2.5 0.33333");
  TTavrelColorPersistent C(nullptr);
  TVector4 Color{1, 0, 0, 1};
  C.OnGetValue = TTavrelColorPersistent::TGetValueEvent::FromCallable(&Color, [&] { return Color; });
  C.OnSetValue = TTavrelColorPersistent::TSetValueEvent::FromCallable(&Color, [&](const TVector4& V) { Color = V; });
  // Alpha maps to W, so this write must change W and leave the other three components as they
  // were.
  PropertySetFloat(&C, Prop(&C, "Alpha"), 0.5f);
  EXPECT_EQ(Color.W, 0.5f);
  EXPECT_EQ(C.ToString(), "1 0 0 0.5");
}

TEST(VectorsPersistent, UnsetCallbacksRaise) {
  // With no callbacks there is no value to read or write, and the wrapper raises instead of making
  // one up.
  TTavrelVector3Persistent W(nullptr);
  EXPECT_THROW(W.GetValue(), EInternalError);
  EXPECT_THROW(PropertySetFloat(&W, Prop(&W, "X"), 1), EInternalError);
}

TEST(VectorsPersistent, SerializeVector3) {
  TFakeProcess Process;
  TVector3 V{1, 2, 3};
  // The last argument is the stored flag and reaches the process unchanged. V keeps its value, as
  // there is no object to read yet.
  SerializeVector3(Process, "OldKey", V, {0, 0, 0}, true);
  EXPECT_EQ(Process.WrittenKey, "OldKey");
  EXPECT_TRUE(Process.WrittenStored);
  EXPECT_TRUE(TVector3::PerfectlyEquals(V, Vector3(1, 2, 3)));  // no object under the key
  Process.HasKey = true;
  // The 0 for Y is never written by the fake process, so V keeps its own 2 and ends as (9, 2, 8).
  Process.Stored = {9, 0, 8};
  SerializeVector3(Process, "OldKey", V, {0, 0, 0}, false);
  EXPECT_TRUE(TVector3::PerfectlyEquals(V, Vector3(9, 2, 8)));
}

TEST(Border, TotalsTextAndStorage) {
  TBorder B(nullptr);
  EXPECT_FALSE(B.Exists());
  EXPECT_FALSE(B.HasValueToStore());
  EXPECT_EQ(B.TotalWidth(), 0);
  B.SetAllSides(2);
  B.SetLeft(1);
  // Totals add the common width to the side: left is 1 + 2 = 3, right 0 + 2 = 2, and the total
  // width is their sum, 5.
  EXPECT_EQ(B.TotalLeft(), 3);
  EXPECT_EQ(B.TotalRight(), 2);
  EXPECT_EQ(B.TotalWidth(), 5);
  EXPECT_EQ(B.TotalHeight(), 4);
  // The text lists totals, with the left side last.
  EXPECT_EQ(B.ToString(), "2 2 2 3");
  EXPECT_TRUE(B.HasValueToStore());
  // Negative sides are accepted and not clamped: -3 + 2 = -1.
  B.SetTop(-3);
  EXPECT_EQ(B.TotalTop(), -1);
  EXPECT_EQ(B.PropertyGroups("AllSides"), (TPropertyGroups{pgBasic, pgLayout}));
  EXPECT_EQ(B.PropertyGroups("Name"), TPropertyGroups{pgBasic});
  std::vector<std::string> Names;
  for (const TPropInfo* P : TPropInfoList(&B, TTypeKinds{tkFloat})) {
    Names.push_back(P->Name());
    // Border properties declare a fixed default of 0, unlike the components of the vector wrappers
    // above.
    EXPECT_EQ(P->Default(), 0);
  }
  EXPECT_EQ(Names, (std::vector<std::string>{"AllSides", "Bottom", "Left", "Right", "Top"}));
}

TEST(Border, ChangeCallbacks) {
  TBorder B(nullptr);
  int Changes = 0, OwnerChanges = 0;
  float SeenTop = -1;
  B.OnChange = TNotifyEvent::FromCallable(&Changes, [&](TObject* Sender) {
    ++Changes;
    // Reading Top inside the callback shows that the new value is already in place when the event
    // fires.
    SeenTop = static_cast<TBorder*>(Sender)->Top();
  });
  B.InternalOnChange = TNotifyEvent::FromCallable(&OwnerChanges, [&](TObject*) { ++OwnerChanges; });
  // Top is 0 already, so setting it again must not raise an event.
  B.SetTop(0);
  EXPECT_EQ(Changes, 0);
  B.SetTop(4);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(SeenTop, 4);
  EXPECT_EQ(OwnerChanges, 1);

  TBorder Source(nullptr);
  Source.SetTop(4);
  Source.SetRight(1);
  Source.SetAllSides(2);
  // Top is 4 in both borders, so Assign changes just Right and AllSides and fires once for each.
  Changes = 0;
  B.Assign(&Source);
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(B.AllSides(), 2);
  TTavrelComponent NotABorder(nullptr);
  try {
    B.Assign(&NotABorder);
    // Reached if Assign accepts the wrong class; FAIL ends the test there.
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Cannot assign a TTavrelComponent to a TBorder");
  }
}

TEST(FloatRectanglePersistent, StoredFieldsValueToStoreAndLoading) {
  TFloatRectangle Region = TFloatRectangle::Empty();
  int Sets = 0;
  TFloatRectanglePersistent P(nullptr);
  P.SetSubComponent(true);
  P.OnGetValue = TFloatRectanglePersistent::TGetValueEvent::FromCallable(&Region, [&] { return Region; });
  // Sets counts the writes that reach the owner, which is how the batching below is observed.
  P.OnSetValue = TFloatRectanglePersistent::TSetValueEvent::FromCallable(&Region, [&](const TFloatRectangle& R) {
    Region = R;
    ++Sets;
  });
  EXPECT_TRUE(TFloatRectangle::Equals(P.DefaultValue, TFloatRectangle::Empty()));
  std::vector<std::string> Names;
  for (const TPropInfo* I : TPropInfoList(&P, TTypeKinds{tkFloat})) Names.push_back(I->Name());
  EXPECT_EQ(Names, (std::vector<std::string>{"Bottom", "Height", "Left", "Width"}));

  // Still empty: only Width differs, and there is nothing to store as a whole.
  PropertySetFloat(&P, Prop(&P, "Width"), 10);
  // Outside loading a write goes straight to the owner.
  EXPECT_EQ(Sets, 1);
  EXPECT_TRUE(Prop(&P, "Width").IsStored(&P));
  EXPECT_FALSE(Prop(&P, "Left").IsStored(&P));
  EXPECT_FALSE(Prop(&P, "Height").IsStored(&P));
  EXPECT_FALSE(P.HasValueToStore());
  EXPECT_EQ(P.ToString(), "TFloatRectangle: Empty");

  // Height and Left are gathered while loading, so Sets stays at 1 until the end and then rises by
  // one for both. Width 10 from the earlier write is kept, giving left 1, bottom 0 and size 10 by
  // 5.
  P.BeginLoadingFromDesign();
  PropertySetFloat(&P, Prop(&P, "Height"), 5);
  PropertySetFloat(&P, Prop(&P, "Left"), 1);
  EXPECT_EQ(Sets, 1);
  P.EndLoadingFromDesign();
  EXPECT_EQ(Sets, 2);
  EXPECT_TRUE(TFloatRectangle::Equals(Region, FloatRectangle(1, 0, 10, 5)));
  EXPECT_TRUE(P.HasValueToStore());
  EXPECT_TRUE(OverridesHasValueToStore(&P));
  EXPECT_EQ(P.ToString(), "TFloatRectangle: 1.00x0.00 10.00x5.00");
  EXPECT_EQ(P.PropertyGroups("Height"), (TPropertyGroups{pgBasic, pgLayout}));
  EXPECT_EQ(P.PropertyGroups("height"), TPropertyGroups());
}

TEST(FloatRectanglePersistent, AlignmentNames) {
  EXPECT_EQ(EnumTypeInfo<THorizontalPosition>().Names(hpMiddle), "hpMiddle");
  // Enum names are looked up without regard to case, in contrast to the property groups above.
  EXPECT_EQ(EnumTypeInfo<TVerticalPosition>().IndexOf("VPTOP"), vpTop);
}
