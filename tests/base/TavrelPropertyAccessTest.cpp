/*
 * Tests how published properties are listed, read, written and compared with their defaults by way
 * of descriptors. TAllKinds publishes a property of each kind through its Publish table, and
 * TDerivedKinds redeclares one and adds two. Prop looks up a descriptor by object and name, and
 * the tests pass it with an object to the Property functions, then compare the result with the
 * object's own members. Most tests are tables of rows; those that change an object build a new one
 * for each row, so that no row sees another's changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"

using namespace tavrel;

namespace {

enum TTestAlign : uint8_t { taLeft, taMiddle, taRight };
// The names stand in the order of the enumerators' values, since a name is found by its ordinal:
// Names(2) gives taRight.
TAVREL_ENUM(TTestAlign, taLeft, taMiddle, taRight)

enum TTestOption : uint8_t { toBold, toItalic, toUnderline };
TAVREL_ENUM(TTestOption, toBold, toItalic, toUnderline)
using TTestOptions = TEnumSet<TTestOption>;

// A stand-in for a value wrapper: has its own HasValueToStore and text form.
class TTestValue : public TTavrelComponent {
  TAVREL_COMPONENT(TTestValue, TTavrelComponent)

 public:
  // Marks the object as a part of another component. The default check can treat such parts in a
  // special way.
  explicit TTestValue(TComponent* Owner) : TTavrelComponent(Owner) { SetSubComponent(true); }
  float Value = 0;
  // Decides whether a property holding this object is at its default: a Value of 0 means there is
  // nothing to store.
  bool HasValueToStore() const override { return Value != 0; }
  // PropertyGetText uses this text as the property's value, so a Value of 1.5 is shown as "value
  // 1.5".
  std::string ToString() const override { return "value " + FloatToStrTrimmed(Value, 2); }
};

// A plain object that is not a component.
class TTestPersistent : public TObject {
  // Derives from TObject directly, to test objects that have published properties but lack the
  // component features such as HasValueToStore.
  TAVREL_CLASS(TTestPersistent, TObject)

 public:
  int32_t Level = 0;
  static void Publish(TPropertyTable& T) { T.Integer("Level", &TTestPersistent::Level, &TTestPersistent::Level); }
};

// One published property of each kind.
class TAllKinds : public TTavrelComponent {
  TAVREL_COMPONENT(TAllKinds, TTavrelComponent)

 public:
  // Both parts are created without an owner, because the unique_ptr members delete them. An owning
  // component would be a second owner.
  explicit TAllKinds(TComponent* Owner) : TTavrelComponent(Owner) {
    FValue = std::make_unique<TTestValue>(nullptr);
    FPlain = std::make_unique<TTavrelComponent>(nullptr);
    FPlain->SetSubComponent(true);
  }

  // Count, Scale and Caption are published through a getter and setter, while most others go by a
  // pointer to the field, so the table covers both ways of access.
  int32_t Count() const { return FCount; }
  void SetCount(int32_t V) { FCount = V; }
  int32_t Free = 0;  // no declared default
  int64_t Big = 0;
  int64_t Step = 5;
  uint64_t Huge = 0;
  float Scale() const { return FScale; }
  void SetScale(float V) { FScale = V; }
  double Precise = 0;
  bool Enabled = true;
  bool Visible = false;  // no declared default
  std::string Caption() const { return FCaption; }
  void SetCaption(const std::string& V) { FCaption = V; }
  TTestAlign Alignment = taMiddle;
  TTestOptions Options;
  TComponent* Target = nullptr;
  // The property name ends in "Persistent", which PropertyGetText cuts off to show "Value". The
  // property named just "Persistent" keeps its whole name.
  TTestValue* ValuePersistent() const { return FValue.get(); }
  TTavrelComponent* Plain() const { return FPlain.get(); }
  // The getter is const but has to hand out a pointer through which callers can write, hence the
  // cast. It is valid as long as the TAllKinds object itself was not created const.
  TTestPersistent* Persistent() const { return const_cast<TTestPersistent*>(&FPersistent); }
  TTavrelStringList Lines;
  TNotifyEvent OnClick;
  std::string ReadOnly() const { return "fixed"; }

  // The last argument, where given, is the declared default. It has to agree with the member's
  // initial value, or the rows that expect an untouched object to be at its default would fail.
  static void Publish(TPropertyTable& T) {
    T.Integer("Count", &TAllKinds::Count, &TAllKinds::SetCount, 5);
    // Without a declared default, a 32-bit integer never counts as being at its default, even at
    // 0. The 64-bit Big and Huge below do count as default at 0.
    T.Integer("Free", &TAllKinds::Free, &TAllKinds::Free);
    T.Integer("Big", &TAllKinds::Big, &TAllKinds::Big);
    T.Integer("Huge", &TAllKinds::Huge, &TAllKinds::Huge);
    T.Integer("Step", &TAllKinds::Step, &TAllKinds::Step, 5);
    T.Float("Scale", &TAllKinds::Scale, &TAllKinds::SetScale, 1.0f);
    T.Float("Precise", &TAllKinds::Precise, &TAllKinds::Precise);
    T.Bool("Enabled", &TAllKinds::Enabled, &TAllKinds::Enabled, true);
    T.Bool("Visible", &TAllKinds::Visible, &TAllKinds::Visible);
    T.String("Caption", &TAllKinds::Caption, &TAllKinds::SetCaption);
    T.Enum("Alignment", &TAllKinds::Alignment, &TAllKinds::Alignment, taMiddle);
    T.Set("Options", &TAllKinds::Options, &TAllKinds::Options, TTestOptions{});
    T.Object("Target", &TAllKinds::Target, &TAllKinds::Target);
    // No setter is given, so the reference is read-only: the object behind it can be changed but
    // not replaced.
    T.Object("ValuePersistent", &TAllKinds::ValuePersistent);
    T.Object("Plain", &TAllKinds::Plain);
    T.Object("Persistent", &TAllKinds::Persistent);
    T.StringList("Lines", &TAllKinds::Lines, &TAllKinds::Lines);
    T.Event("OnClick", &TAllKinds::OnClick);
    // A null setter makes the property read-only, and NotStored marks it as one that is not to be
    // saved.
    T.String("ReadOnly", &TAllKinds::ReadOnly, nullptr).NotStored();
  }

 private:
  int32_t FCount = 5;
  float FScale = 1;
  std::string FCaption;
  std::unique_ptr<TTestValue> FValue;
  std::unique_ptr<TTavrelComponent> FPlain;
  TTestPersistent FPersistent;
};

// Publishes one property again and adds one.
class TDerivedKinds : public TAllKinds {
  TAVREL_COMPONENT(TDerivedKinds, TAllKinds)

 public:
  using TAllKinds::TAllKinds;
  // Published under two names that differ in the case of the first letter, to test the sort order.
  int32_t Extra = 0;
  static void Publish(TPropertyTable& T) {
    // Only the descriptor changes. A new TDerivedKinds still starts with a Count of 5, so it is
    // not at this default of 7.
    T.Integer("Count", &TAllKinds::Count, &TAllKinds::SetCount, 7);
    T.Integer("ZLast", &TDerivedKinds::Extra, &TDerivedKinds::Extra, 0);
    T.Integer("aLower", &TDerivedKinds::Extra, &TDerivedKinds::Extra, 0);
  }
};

// Throws on an unknown name, so that a misspelt row fails with a clear message instead of going
// through a null pointer.
const TPropInfo& Prop(const TObject* O, const std::string& Name) {
  const TPropInfo* P = FindPropertyInfo(O, Name);
  if (!P) throw std::runtime_error("no property " + Name);
  return *P;
}

// Does nothing. The tests need it just to make an event that is assigned.
void OnClickHandler(TObject*) {}

}  // namespace

// Byte order puts capitals before small letters, so "ZLast" comes before "aLower". Name and Tag
// are in the list although neither class here publishes them: they are inherited.
TEST(PropertyAccess, ListIsSortedByteWiseAndFiltered) {
  TDerivedKinds D(nullptr);
  std::vector<std::string> Names;
  // The list is a temporary, which the range-based for keeps alive until the loop ends.
  for (const TPropInfo* P : TPropInfoList(&D, tkAny)) Names.push_back(P->Name());
  const std::vector<std::string> Expected = {"Alignment", "Big",     "Caption",  "Count",      "Enabled",
                                             "Free",      "Huge",    "Lines",    "Name",       "OnClick",
                                             "Options",   "Persistent", "Plain", "Precise",    "ReadOnly",
                                             "Scale",     "Step",    "Tag",     "Target",   "ValuePersistent", "Visible",
                                             "ZLast",     "aLower"};
  EXPECT_EQ(Names, Expected);
  // The redeclared property replaces the inherited one.
  EXPECT_EQ(Prop(&D, "Count").Default(), 7);
  EXPECT_EQ(Prop(&D, "Count").DeclaringClass(), &TDerivedKinds::StaticClassInfo());

  TPropInfoList Floats(&D, TTypeKinds{tkFloat});
  ASSERT_EQ(Floats.Count(), 2);
  EXPECT_EQ(Floats[0].Name(), "Precise");
  EXPECT_EQ(Floats[0].FloatType(), ftDouble);
  EXPECT_EQ(Floats[1].FloatType(), ftSingle);
  // A null object gives an empty list and not an error.
  EXPECT_EQ(TPropInfoList(nullptr, tkAny).Count(), 0);
  // tkProperties leaves out events, here OnClick, so 22 of the 23 names remain.
  EXPECT_EQ(TPropInfoList(&D, tkProperties).Count(), static_cast<int32_t>(Expected.size()) - 1);  // no event
}

// Kind tells the storage types apart, while PropertyValueKind groups them by how they are edited
// as values: three integer kinds become pkInteger, and sets, string lists and events become
// pkOther.
TEST(PropertyAccess, KindsAndDetails) {
  TAllKinds A(nullptr);
  struct TRow {
    const char* Name;
    TTypeKind Kind;
    TPropertyValueKind ValueKind;
  };
  const TRow Rows[] = {
      {"Count", tkInteger, pkInteger},     {"Big", tkInt64, pkInteger},      {"Huge", tkQWord, pkInteger},
      {"Scale", tkFloat, pkFloat},         {"Enabled", tkBool, pkBoolean},    {"Caption", tkString, pkString},
      {"Alignment", tkEnumeration, pkEnumeration}, {"Options", tkSet, pkOther}, {"Target", tkClass, pkObject},
      {"Lines", tkStringList, pkOther},    {"OnClick", tkMethod, pkOther},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(Prop(&A, R.Name).Kind(), R.Kind);
    EXPECT_EQ(PropertyValueKind(Prop(&A, R.Name)), R.ValueKind);
  }
  EXPECT_EQ(Prop(&A, "Alignment").EnumType()->Names(2), "taRight");
  // The class is the one named in the getter's return type, so it is known without reading the
  // object.
  EXPECT_EQ(Prop(&A, "ValuePersistent").ClassType(), &TTestValue::StaticClassInfo());
  EXPECT_FALSE(Prop(&A, "ValuePersistent").CanWrite());
  EXPECT_FALSE(Prop(&A, "Name").IsStored(&A));
  EXPECT_EQ(Prop(&A, "Tag").Default(), 0);
  EXPECT_FALSE(Prop(&A, "Free").HasDefault());
}

// The declared-default rules, one row per situation.
TEST(PropertyAccess, IsAtDefault) {
  struct TRow {
    const char* What;
    const char* Property;
    std::function<void(TAllKinds&)> Setup;
    bool Expected;
    // Has an initial value so that the rows which do not set it can leave it out.
    bool TreatSubComponentAsDefault = false;
  };
  // Declared outside the rows because one of them captures its address, and it has to outlive the
  // objects that point to it.
  TComponent Other(nullptr);
  const auto Nothing = [](TAllKinds&) {};
  // Floats are compared exactly: 1.0000001f is the next float above 1 and already counts as
  // changed. With sub-components treated as default, the plain part becomes default, but the
  // wrapper with a value of 2 does not, because its own HasValueToStore decides.
  const std::vector<TRow> Rows = {
      {"integer at its default", "Count", Nothing, true},
      {"integer changed", "Count", [](TAllKinds& A) { A.SetCount(6); }, false},
      {"integer without default", "Free", Nothing, false},
      {"64-bit integer 0", "Big", Nothing, true},
      {"64-bit integer 1", "Big", [](TAllKinds& A) { A.Big = 1; }, false},
      {"64-bit unsigned 0", "Huge", Nothing, true},
      // A 64-bit integer compares with its declared default, so that a file without it reads back
      // the right value.
      {"64-bit integer at a declared default of 5", "Step", Nothing, true},
      {"64-bit integer 0 with a declared default of 5", "Step", [](TAllKinds& A) { A.Step = 0; }, false},
      {"64-bit unsigned large", "Huge", [](TAllKinds& A) { A.Huge = 1ull << 63; }, false},
      {"float 1.0", "Scale", Nothing, true},
      {"float 1.0000001", "Scale", [](TAllKinds& A) { A.SetScale(1.0000001f); }, false},
      {"double without default", "Precise", Nothing, false},
      {"Boolean default true, true", "Enabled", Nothing, true},
      {"Boolean default true, false", "Enabled", [](TAllKinds& A) { A.Enabled = false; }, false},
      {"Boolean without default", "Visible", Nothing, false},
      {"empty string", "Caption", Nothing, true},
      {"string", "Caption", [](TAllKinds& A) { A.SetCaption("x"); }, false},
      {"enumeration at default", "Alignment", Nothing, true},
      {"enumeration changed", "Alignment", [](TAllKinds& A) { A.Alignment = taLeft; }, false},
      {"empty set", "Options", Nothing, true},
      {"set", "Options", [](TAllKinds& A) { A.Options.Include(toItalic); }, false},
      {"absent reference", "Target", Nothing, true},
      {"reference", "Target", [&](TAllKinds& A) { A.Target = &Other; }, false},
      {"wrapper with nothing to store", "ValuePersistent", Nothing, true},
      {"wrapper with a value", "ValuePersistent", [](TAllKinds& A) { A.ValuePersistent()->Value = 2; }, false},
      {"wrapper with a value, sub-components as default", "ValuePersistent",
       [](TAllKinds& A) { A.ValuePersistent()->Value = 2; }, false, true},
      {"plain sub-component", "Plain", Nothing, false},
      {"plain sub-component, sub-components as default", "Plain", Nothing, true, true},
      {"object that is not a component", "Persistent", Nothing, false},
      {"empty string list", "Lines", Nothing, true},
      {"string list", "Lines", [](TAllKinds& A) { A.Lines.Add("a"); }, false},
      {"no event", "OnClick", Nothing, true},
      {"event", "OnClick", [](TAllKinds& A) { A.OnClick = TNotifyEvent(&OnClickHandler); }, false},
  };
  for (const TRow& R : Rows) {
    // Adds the row's description to a failure, since the line number is the same for all rows.
    SCOPED_TRACE(R.What);
    TAllKinds A(nullptr);
    R.Setup(A);
    EXPECT_EQ(PropertyIsAtDefault(&A, Prop(&A, R.Property), R.TreatSubComponentAsDefault), R.Expected);
  }
}

TEST(PropertyAccess, GetText) {
  struct TRow {
    const char* Property;
    std::function<void(TAllKinds&)> Setup;
    const char* Name;
    const char* Value;
    bool Result;
  };
  TComponent Other(nullptr);
  // The text for a reference is built from the object's name and class, so a named object is
  // needed to get "Other: TComponent".
  Other.SetName("Other");
  const auto Nothing = [](TAllKinds&) {};
  // The limits of the 64-bit types check that no digits are lost and that Huge is read as
  // unsigned. For the last three rows the call returns false, yet it still sets the name and
  // empties the value.
  const std::vector<TRow> Rows = {
      {"Count", [](TAllKinds& A) { A.SetCount(-12); }, "Count", "-12", true},
      {"Big", [](TAllKinds& A) { A.Big = INT64_MIN; }, "Big", "-9223372036854775808", true},
      {"Huge", [](TAllKinds& A) { A.Huge = UINT64_MAX; }, "Huge", "18446744073709551615", true},
      {"Scale", [](TAllKinds& A) { A.SetScale(2.5f); }, "Scale", "2.5", true},
      {"Precise", [](TAllKinds& A) { A.Precise = 0.25; }, "Precise", "0.25", true},
      {"Enabled", Nothing, "Enabled", "True", true},
      {"Visible", Nothing, "Visible", "False", true},
      {"Caption", [](TAllKinds& A) { A.SetCaption("Hello"); }, "Caption", "Hello", true},
      {"Alignment", [](TAllKinds& A) { A.Alignment = taRight; }, "Alignment", "taRight", true},
      {"Target", Nothing, "Target", "nil", true},
      {"Target", [&](TAllKinds& A) { A.Target = &Other; }, "Target", "Other: TComponent", true},
      {"ValuePersistent", [](TAllKinds& A) { A.ValuePersistent()->Value = 1.5f; }, "Value", "value 1.5", true},
      {"Persistent", Nothing, "Persistent", "TTestPersistent", true},
      {"Options", [](TAllKinds& A) { A.Options.Include(toBold); }, "Options", "", false},
      {"Lines", Nothing, "Lines", "", false},
      {"OnClick", Nothing, "OnClick", "", false},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Property);
    TAllKinds A(nullptr);
    R.Setup(A);
    // Both strings start with other text, so that the checks notice if the function leaves one of
    // them unwritten.
    std::string Name = "old", Value = "old";
    EXPECT_EQ(PropertyGetText(&A, Prop(&A, R.Property), Name, Value), R.Result);
    EXPECT_EQ(Name, R.Name);
    EXPECT_EQ(Value, R.Value);
  }
}

TEST(PropertyAccess, TypedGetAndSet) {
  TAllKinds A(nullptr);
  PropertySetInteger(&A, Prop(&A, "Count"), 42);
  EXPECT_EQ(A.Count(), 42);
  // The integer functions carry a signed 64-bit value, so an unsigned property takes its bits: -1
  // has all bits set and becomes 18446744073709551615.
  PropertySetInteger(&A, Prop(&A, "Huge"), -1);  // the bits of the 64-bit value
  EXPECT_EQ(A.Huge, UINT64_MAX);
  PropertySetBoolean(&A, Prop(&A, "Visible"), true);
  EXPECT_TRUE(PropertyGetBoolean(&A, Prop(&A, "Visible")));
  PropertySetFloat(&A, Prop(&A, "Scale"), 0.5f);
  EXPECT_EQ(PropertyGetFloat(&A, Prop(&A, "Scale")), 0.5f);
  // 0.1 is not exact in binary and differs between float and double, so this check would fail if
  // the value passed through a float on its way.
  PropertySetDouble(&A, Prop(&A, "Precise"), 0.1);
  EXPECT_EQ(A.Precise, 0.1);
  // The text has a letter outside ASCII, to show that its bytes come back unchanged.
  PropertySetString(&A, Prop(&A, "Caption"), "Zkouška");
  EXPECT_EQ(PropertyGetString(&A, Prop(&A, "Caption")), "Zkouška");
  TComponent Other(nullptr);
  PropertySetObject(&A, Prop(&A, "Target"), &Other);
  EXPECT_EQ(PropertyGetObject(&A, Prop(&A, "Target")), &Other);
  TTavrelStringList L{"a", "b"};
  PropertySetStrings(&A, Prop(&A, "Lines"), L);
  EXPECT_EQ(A.Lines.Count(), 2);
  // A set is written as one ordinal made of its bits, since there is no separate setter function
  // for sets.
  PropertySetOrdinal(&A, Prop(&A, "Options"), TTestOptions{toBold, toUnderline}.Bits());
  EXPECT_EQ(A.Options, (TTestOptions{toBold, toUnderline}));
  TTestPersistent* P = A.Persistent();
  // The descriptor is looked up on P and not on A, because it must belong to the class of the
  // object passed with it.
  PropertySetInteger(P, Prop(P, "Level"), 3);
  EXPECT_EQ(P->Level, 3);
}

TEST(PropertyAccess, EnumNames) {
  TAllKinds A(nullptr);
  const TPropInfo& P = Prop(&A, "Alignment");
  // Names are matched without regard to case when set, but reading gives the declared spelling.
  PropertySetEnumName(&A, P, "TARIGHT");
  EXPECT_EQ(A.Alignment, taRight);
  EXPECT_EQ(PropertyGetEnumName(&A, P), "taRight");
  try {
    PropertySetEnumName(&A, P, "taRigth");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "Setting enumerated property \"Alignment\" to \"taRigth\" that is not a valid enum value");
  }
  // An empty name is refused like an unknown one, and the check after it shows that the failed
  // calls left the value as it was.
  EXPECT_THROW(PropertySetEnumName(&A, P, ""), Exception);
  EXPECT_EQ(A.Alignment, taRight);
  // An ordinal outside the enumeration never reaches the variable.
  EXPECT_THROW(PropertySetOrdinal(&A, P, 3), EConvertError);
  // The valid ordinals are 0 to 2. The refused 3 left the variable unchanged.
  EXPECT_EQ(A.Alignment, taRight);
}

TEST(PropertyAccess, Errors) {
  TAllKinds A(nullptr);
  // Prefix of the messages for calling a function of the wrong kind, which is an error in the
  // calling code. Writing to a read-only property gives a plain message without it.
  const std::string Bug = "Internal error occured. Please submit a bugreport providing this information to the developers: ";
  struct TRow {
    // Each call is wrapped in a function so that it runs inside the try block below and not while
    // the table is built.
    std::function<void()> Call;
    std::string Message;
  };
  const std::vector<TRow> Rows = {
      {[&] { PropertyGetInteger(&A, Prop(&A, "Caption")); },
       Bug + "PropertyGetInteger called for non-integer property \"Caption\""},
      {[&] { PropertySetInteger(&A, Prop(&A, "Scale"), 1); },
       Bug + "PropertySetInteger called for non-integer property \"Scale\""},
      {[&] { PropertyGetString(&A, Prop(&A, "Count")); },
       Bug + "PropertyGetString called for non-string property \"Count\""},
      {[&] { PropertySetString(&A, Prop(&A, "Enabled"), "x"); },
       Bug + "PropertySetString called for non-string property \"Enabled\""},
      {[&] { PropertySetString(&A, Prop(&A, "ReadOnly"), "x"); }, "Property \"ReadOnly\" is read-only"},
      {[&] { PropertySetObject(&A, Prop(&A, "ValuePersistent"), nullptr); },
       "Property \"ValuePersistent\" is read-only"},
  };
  for (const TRow& R : Rows) {
    try {
      R.Call();
      // ADD_FAILURE lets the loop go on to the other rows, where FAIL would leave the test.
      ADD_FAILURE() << R.Message;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), R.Message);
    }
  }
  // A property of another class is refused instead of misreading the object.
  TComponent Plain(nullptr);
  // The object is a plain TComponent, but the descriptor's accessors expect a TAllKinds, so the
  // class is checked before the object is read.
  EXPECT_THROW(PropertyGetInteger(&Plain, Prop(&A, "Count")), EInternalError);
  // An object of the wrong class is not stored in a typed reference.
  TAllKinds B(nullptr);
  // Target is declared as TComponent*, so an object of a derived class fits. The TTestPersistent
  // below derives from TObject alone and is refused.
  EXPECT_NO_THROW(PropertySetObject(&A, Prop(&A, "Target"), &B));
  TTestPersistent NotAComponent;
  EXPECT_THROW(PropertySetObject(&A, Prop(&A, "Target"), &NotAComponent), EConvertError);
}

// The first half asks whether an object's class has its own HasValueToStore: TAllKinds does not,
// even though one of its parts does, and null gives false. The second half finds the descriptor
// that an object's own class has for a property known from another class.
TEST(PropertyAccess, OverridesHasValueToStoreAndInstanceLookup) {
  TAllKinds A(nullptr);
  EXPECT_TRUE(OverridesHasValueToStore(A.ValuePersistent()));
  EXPECT_FALSE(OverridesHasValueToStore(A.Plain()));
  EXPECT_FALSE(OverridesHasValueToStore(&A));
  EXPECT_FALSE(OverridesHasValueToStore(A.Persistent()));
  EXPECT_FALSE(OverridesHasValueToStore(nullptr));

  TDerivedKinds D(nullptr);
  // The descriptor passed in comes from TAllKinds, with a default of 5. The lookup on D returns
  // the redeclared one, with 7.
  const TPropInfo* OnDerived = PropertyInfoOnInstance(&D, Prop(&A, "Count"));
  ASSERT_NE(OnDerived, nullptr);
  EXPECT_EQ(OnDerived->Default(), 7);
  // The base class has no "ZLast", so the result is null and callers have to check for it.
  EXPECT_EQ(PropertyInfoOnInstance(&A, Prop(&D, "ZLast")), nullptr);
}

TEST(PropertyAccess, EnumTypeInfo) {
  const TEnumTypeInfo& E = EnumTypeInfo<TTestOption>();
  EXPECT_EQ(E.TypeName(), "TTestOption");
  EXPECT_EQ(E.Count(), 3);
  EXPECT_EQ(E.IndexOf("toitalic"), 1);
  // An unknown or empty name gives -1, and an ordinal past the end gives an empty string. Neither
  // throws.
  EXPECT_EQ(E.IndexOf(""), -1);
  EXPECT_EQ(E.Names(3), "");
  EXPECT_FALSE(E.WritesOrdinals());
  // Made from a count instead of names, so the ordinals themselves serve as text: Names(2) is "2".
  const TEnumTypeInfo Coords("T3DCoord", 3);
  EXPECT_TRUE(Coords.WritesOrdinals());
  EXPECT_EQ(Coords.Names(2), "2");
  // An enumerator with an explicit value is refused, because a name's position in the list has to
  // equal its ordinal.
  EXPECT_THROW(TEnumTypeInfo("TBad", "a, b = 2"), EInternalError);
}
