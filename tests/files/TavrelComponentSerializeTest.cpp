/*
 * Writes component trees as JSON design text, reads them back and checks both directions, on small
 * trees of test controls. Most tests load a literal and look at the components it made, or write a
 * component and compare the exact text; MakeTree and TreeText are the matching pair that several
 * of them share. The fixture registers the test classes before each test, since the reader finds a
 * class by its stored name. What a load creates belongs to the owner passed to it, also when the
 * load fails, so names and counts depend on what that owner already holds. Failures are compared
 * by their message and by what they leave behind.
 */
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilesTestUtils.h"
#include "DesignTestClasses.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelDownload.h"
#include "files/TavrelInternalDesignJson.h"
#include "files/TavrelUriUtils.h"

using namespace tavrel;
using namespace tavrel::testing;

namespace {

// Adds nothing to its base; the registry test uses it for its name. The placeholder caption drops
// the leading "TTavrel" and puts a space before each later capital: "Tiled Map Control".
class TTavrelTiledMapControl : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelTiledMapControl, TTavrelComponent)

 public:
  using TTavrelComponent::TTavrelComponent;
};

// The counterpart without "Tavrel" in its name: just the "T" is dropped, and neighbouring capitals
// are split as well, which gives "My U I Thing".
class TMyUIThing : public TTavrelComponent {
  TAVREL_COMPONENT(TMyUIThing, TTavrelComponent)

 public:
  using TTavrelComponent::TTavrelComponent;
};

class DesignFiles : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so in one process the same classes are registered many
  // times over. The registry keeps the first registration of a name for lookups.
  void SetUp() override { RegisterDesignTestClasses(); }
};

// The tree of the round-trip test: a root with a moved translation, a border, a reference to a
// child that comes later, two children and a non-visual component.
TTestControl* MakeTree(TComponent* Owner) {
  // The root, both buttons and the helper are all created with Owner, which then counts four
  // components. Being a child or a non-visual component of Root is a separate link and does not
  // change the owner.
  auto* Root = new TTestControl(Owner);
  Root->SetName("Root");
  Root->SetCaption("Main");
  Root->TranslationPersistent()->SetValue({5, 0});
  Root->Border()->SetAllSides(2);
  Root->Options = {toBold, toUnderline};
  Root->LockCoords = {tcX, tcZ};
  Root->Counter = 3;
  auto* A = new TTestControl(Owner);
  A->SetName("Button1");
  A->SetCaption("");  // the caption followed the name
  // 0.25 is exact in binary, so its text in TreeText has no rounding digits.
  A->Width = 0.25f;
  A->Lines.AddArray({"one", "two"});
  auto* B = new TTestControl(Owner);
  B->SetName("Button2");
  B->SetCaption("");
  B->Alignment = taRight;
  B->AutoSize = false;
  Root->AddChild(A);
  Root->AddChild(B);
  Root->SetTarget(B);
  auto* Helper = new TTavrelComponent(Owner);
  Helper->SetName("Helper");
  Root->AddNonVisualComponent(Helper);
  return Root;
}

// Compared byte for byte with the writer's output, so layout counts too: CRLF after every line
// including the last, and floats with 17 significant digits and a three-digit exponent. Properties
// come in alphabetical order, then the two component lists, then the extra value Counter. Values
// at their defaults are absent, such as the cleared captions. Options is stored by names but
// LockCoords by ordinals, where 0 is tcX and 2 is tcZ. Target stands before the children, so a
// reader meets the name "Button2" before that component exists.
const char* const TreeText =
    "{\r\n"
    "  \"$$ClassName\" : \"TTestControl\",\r\n"
    "  \"Border\" : {\r\n"
    "    \"$$ClassName\" : \"TBorder\",\r\n"
    "    \"AllSides\" : 2.0000000000000000E+000\r\n"
    "  },\r\n"
    "  \"Caption\" : \"Main\",\r\n"
    "  \"LockCoords\" : [\r\n"
    "    0,\r\n"
    "    2\r\n"
    "  ],\r\n"
    "  \"Name\" : \"Root\",\r\n"
    "  \"Options\" : [\r\n"
    "    \"toBold\",\r\n"
    "    \"toUnderline\"\r\n"
    "  ],\r\n"
    "  \"Target\" : \"Button2\",\r\n"
    "  \"TranslationPersistent\" : {\r\n"
    "    \"$$ClassName\" : \"TTavrelVector2Persistent\",\r\n"
    "    \"X\" : 5.0000000000000000E+000\r\n"
    "  },\r\n"
    "  \"$NonVisualComponents\" : [\r\n"
    "    {\r\n"
    "      \"$$ClassName\" : \"TTavrelComponent\",\r\n"
    "      \"Name\" : \"Helper\"\r\n"
    "    }\r\n"
    "  ],\r\n"
    "  \"$Children\" : [\r\n"
    "    {\r\n"
    "      \"$$ClassName\" : \"TTestControl\",\r\n"
    "      \"Lines\" : [\r\n"
    "        \"one\",\r\n"
    "        \"two\"\r\n"
    "      ],\r\n"
    "      \"Name\" : \"Button1\",\r\n"
    "      \"Width\" : 2.5000000000000000E-001\r\n"
    "    },\r\n"
    "    {\r\n"
    "      \"$$ClassName\" : \"TTestControl\",\r\n"
    "      \"Alignment\" : \"taRight\",\r\n"
    "      \"AutoSize\" : false,\r\n"
    "      \"Name\" : \"Button2\"\r\n"
    "    }\r\n"
    "  ],\r\n"
    "  \"Counter\" : 3\r\n"
    "}\r\n";

}  // namespace

TEST_F(DesignFiles, RoundTripInMemberOrder) {
  TComponent Owner(nullptr);
  TTestControl* Root = MakeTree(&Owner);
  EXPECT_EQ(ComponentToDesignText(Root), TreeText);

  TComponent NewOwner(nullptr);
  auto* Read = dynamic_cast<TTestControl*>(LoadDesignFromString(TreeText, &NewOwner));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(ComponentToDesignText(Read), TreeText);
  // Root, two buttons and the helper. The border and the translation wrapper are parts of Root and
  // do not count.
  EXPECT_EQ(NewOwner.ComponentCount(), 4);
  ASSERT_EQ(Read->Children().size(), 2u);
  // The forward reference points at the second child of the new tree.
  EXPECT_EQ(Read->Target(), Read->Children()[1]);
  EXPECT_EQ(Read->Target()->Name(), "Button2");
  // The wrapper reached the owner once, with both components.
  EXPECT_EQ(Read->TranslationChanges, 1);
  EXPECT_TRUE(TVector2::PerfectlyEquals(Read->Translation(), Vector2(5, 0)));
  EXPECT_EQ(Read->Border()->AllSides(), 2);
  EXPECT_EQ(Read->NonVisualComponentsCount(), 1);
  EXPECT_EQ(Read->Counter, 3);
  // The count is back at zero once the load has returned; the static value below was recorded
  // during it and shows that a single reader served the whole tree.
  EXPECT_EQ(DesignReadersCount(), 0);
  EXPECT_EQ(TTestControl::ReadersSeenInLoaded, 1);
}

TEST_F(DesignFiles, ComponentAtDefaultsWritesClassAndName) {
  TTestControl C(nullptr);
  C.SetName("Plain");
  // Setting the name also set the caption, which would then be written as a property that differs
  // from its default.
  C.SetCaption("");
  EXPECT_EQ(ComponentToDesignText(&C),
            "{\r\n  \"$$ClassName\" : \"TTestControl\",\r\n  \"Name\" : \"Plain\"\r\n}\r\n");
  TTestControl Unnamed(nullptr);
  // The name is written even when it is empty, unlike other properties at their defaults.
  EXPECT_EQ(ComponentToJsonObject(&Unnamed).dump(), R"({"$$ClassName":"TTestControl","Name":""})");
  // Values without declared defaults are always written; 64-bit values exactly.
  TTavrelComponent T(nullptr);
  T.SetTag(-5);
  EXPECT_EQ(ComponentToJsonObject(&T).dump(), R"({"$$ClassName":"TTavrelComponent","Name":"","Tag":-5})");
  // Neither limit may pass through a double on its way: UINT64_MAX, for one, would round up to
  // 2^64 and come out as 18446744073709551616.
  C.Huge = UINT64_MAX;
  C.Big = INT64_MIN;
  C.Precise = 0.1;
  EXPECT_EQ(ComponentToJsonObject(&C).dump(),
            R"({"$$ClassName":"TTestControl","Big":-9223372036854775808,"Huge":18446744073709551615,)"
            R"("Name":"Plain","Precise":0.1})");
}

TEST_F(DesignFiles, FloatsAndTextLayout) {
  EXPECT_EQ(DesignFloatToText(0.25), "2.5000000000000000E-001");
  EXPECT_EQ(DesignFloatToText(0), "0.0000000000000000E+000");
  // 0.9 as a single is slightly less than 0.9, and widening it to a double keeps that difference,
  // so it shows in the text. Seventeen significant digits are enough to read any double back
  // unchanged.
  EXPECT_EQ(DesignFloatToText(static_cast<double>(0.9f)), "8.9999997615814209E-001");
  EXPECT_EQ(DesignFloatToText(-1e300), "-1.0000000000000001E+300");
  TDesignJson J = TDesignJson::object();
  J["Empty"] = TDesignJson::array();
  J["Nothing"] = TDesignJson::object();
  J["Text"] = "a\"b";
  // Empty lists and objects stay on one line, without a line break between their brackets.
  EXPECT_EQ(DesignJsonToText(J), "{\r\n  \"Empty\" : [],\r\n  \"Nothing\" : {},\r\n  \"Text\" : \"a\\\"b\"\r\n}\r\n");
}

TEST_F(DesignFiles, ReadingAcceptedForms) {
  TComponent Owner(nullptr);
  // Old class keys, the old children key, a lower-case property name, integer enumeration,
  // ordinals and a text for sets, a string for a string list, any number for a 64-bit unsigned.
  auto* C = dynamic_cast<TTestControl*>(LoadDesignFromString(R"({
      "_ClassName": "TTestControl", "name": "Lower", "Alignment": 2, "Options": "[toBold, toItalic]",
      "LockCoords": [0, 2], "Lines": "a\nb", "Huge": 3.9, "Unknown": {"ignored": true},
      "_Children": [{"$ClassName": "TTestControl", "Options": [1, "toUnderline"]}]})",
                                                               &Owner));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Name(), "Lower");
  EXPECT_EQ(C->Alignment, taRight);
  // The whole set came as one string, "[toBold, toItalic]", and not as a JSON list.
  EXPECT_EQ(C->Options, (TTestOptions{toBold, toItalic}));
  EXPECT_EQ(C->LockCoords, (TTestCoords{tcX, tcZ}));
  // Inside the raw literal \n is a JSON escape, so the string holds a real line break and splits
  // into two lines.
  EXPECT_EQ(C->Lines.Count(), 2);
  // The fraction of 3.9 is cut off, not rounded. The signed 64-bit property is stricter and
  // refuses a fraction.
  EXPECT_EQ(C->Huge, 3u);
  ASSERT_EQ(C->Children().size(), 1u);
  // One list may mix ordinals and names: 1 stands for toItalic.
  EXPECT_EQ(static_cast<TTestControl*>(C->Children()[0])->Options, (TTestOptions{toItalic, toUnderline}));
  // Extras: a vector under an old key, the old set.
  EXPECT_FALSE(C->HadSpatial);
  // Members missing from the stored vector keep 0, so {"Y": 2} reads as (0, 2, 0).
  auto* Old = dynamic_cast<TTestControl*>(LoadDesignFromString(
      R"({"$$ClassName": "TTestControl", "OldOffset": {"Y": 2}, "Spatial": ["ssDynamicCollisions"]})", &Owner));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Old->OldOffset, Vector3(0, 2, 0)));
  EXPECT_TRUE(Old->HadSpatial);
  TLogCapture Log;
  // What came in under the old keys is read but not written again, and writing such a component
  // logs nothing about the old set.
  EXPECT_EQ(ComponentToJsonObject(Old).dump(), R"({"$$ClassName":"TTestControl","Name":""})");
  EXPECT_EQ(Log.CountContaining("InternalHasNonEmptySet"), 0);
  // The behaviours-like lists have no old key, and a list that is not an array is empty.
  TComponent Owner2(nullptr);
  auto* D = dynamic_cast<TTestControl*>(
      LoadDesignFromString(R"({"$$ClassName": "TTestControl", "$Children": 5, "_Children": [{"$$ClassName": "TTestControl"}]})",
                           &Owner2));
  // A "$Children" that is not a list does not hide the list under the old key: its one child is
  // still read.
  EXPECT_EQ(D->Children().size(), 1u);
  TComponent Owner3(nullptr);
  auto* E = dynamic_cast<TTestControl*>(LoadDesignFromString(R"({"$$ClassName": "TTestControl", "$Children": 5})", &Owner3));
  // Without an old key to fall back on, the same wrong value gives no children and no error. A
  // real list with an element that is not an object does fail, as BadInputMessages shows.
  EXPECT_TRUE(E->Children().empty());
}

TEST_F(DesignFiles, NameClashesRenameAndMainTextFollows) {
  TComponent Owner(nullptr);
  auto* Root = dynamic_cast<TTestControl*>(LoadDesignFromString(R"({
      "$$ClassName": "TTestControl", "Name": "Root", "$Children": [
        {"$$ClassName": "TTestControl", "Name": "Button1", "Caption": "Button1"},
        {"$$ClassName": "TTestControl", "Name": "Button1", "Caption": "Button1"},
        {"$$ClassName": "TTestControl", "Name": "Pointer", "Target": "Button1"}]})",
                                                                  &Owner));
  ASSERT_EQ(Root->Children().size(), 3u);
  auto* First = static_cast<TTestControl*>(Root->Children()[0]);
  auto* Second = static_cast<TTestControl*>(Root->Children()[1]);
  EXPECT_EQ(First->Name(), "Button1");
  // The number at the end of the taken name is raised, so the second Button1 becomes Button2 and
  // not Button11.
  EXPECT_EQ(Second->Name(), "Button2");
  // The stored caption equalled the stored name, so it is taken to follow the name and changes
  // with it. The name from the file stays available as DesignOriginalName.
  EXPECT_EQ(Second->Caption(), "Button2");
  EXPECT_EQ(Second->DesignOriginalName(), "Button1");
  EXPECT_EQ(First->Caption(), "Button1");
  // The name map keeps the last component read under a written name.
  EXPECT_EQ(static_cast<TTestControl*>(Root->Children()[2])->Target(), Second);

  // The same design again into the same owner: every name is new, also the root's, and its
  // references stay within the second copy.
  TComponent Owner2(nullptr);
  TTestControl* R1 = MakeTree(&Owner2);
  const std::string Text = ComponentToDesignText(R1);
  auto* R2 = dynamic_cast<TTestControl*>(LoadDesignFromString(Text, &Owner2));
  // "Root" has no number at its end, so the first free one is appended.
  EXPECT_EQ(R2->Name(), "Root1");
  // Four components of the first tree and four of its copy.
  EXPECT_EQ(Owner2.ComponentCount(), 8);
  for (int I = 0; I < Owner2.ComponentCount(); ++I)
    for (int J = I + 1; J < Owner2.ComponentCount(); ++J)
      EXPECT_FALSE(SameText(Owner2.Components(I)->Name(), Owner2.Components(J)->Name()));
  // The text says "Button2", which in this owner is still the name of the first tree's child.
  // Names from the design are therefore looked up among the components of this load before those
  // the owner already had.
  EXPECT_EQ(R2->Target(), R2->Children()[1]);
  EXPECT_NE(R2->Target(), R1->Target());
}

TEST_F(DesignFiles, ExtrasLearnOfTheExistingComponentOfTheirStoredName) {
  TComponent Owner(nullptr);
  TTestControl* Root = MakeTree(&Owner);
  auto* Button1 = dynamic_cast<TTestControl*>(Owner.FindComponent("Button1"));
  ASSERT_NE(Button1, nullptr);
  // Written, nothing exists.
  Root->ExistingSeen = Root;
  // ExistingSeen was set to a value other than null beforehand, so finding null afterwards proves
  // that writing itself passed on "nothing exists" and did not just leave the field alone.
  ComponentToDesignText(Root);
  EXPECT_EQ(Root->ExistingSeen, nullptr);
  // Read again into the same owner: each copy is told of the component it was renamed away from
  // (ignoring case, as names are compared); a name that is new there has none.
  auto* Copy = dynamic_cast<TTestControl*>(LoadDesignFromString(R"({
      "$$ClassName": "TTestControl", "Name": "root", "$Children": [
        {"$$ClassName": "TTestControl", "Name": "Button1"},
        {"$$ClassName": "TTestControl", "Name": "Fresh"}]})",
                                                                  &Owner));
  ASSERT_NE(Copy, nullptr);
  ASSERT_EQ(Copy->Children().size(), 2u);
  // The stored "root" matches the existing "Root", since case does not count.
  EXPECT_EQ(Copy->ExistingSeen, Root);
  EXPECT_EQ(static_cast<TTestControl*>(Copy->Children()[0])->ExistingSeen, Button1);
  EXPECT_EQ(static_cast<TTestControl*>(Copy->Children()[1])->ExistingSeen, nullptr);
  // Another owner, or a copy into a component (that is not its own owner), has none.
  TComponent Other(nullptr);
  // Other owns nothing yet, so the names "Root", "Button1" and the rest are all new there,
  // although the same names exist in Owner.
  auto* Elsewhere = dynamic_cast<TTestControl*>(LoadDesignFromString(ComponentToDesignText(Root), &Other));
  ASSERT_NE(Elsewhere, nullptr);
  EXPECT_EQ(Elsewhere->ExistingSeen, nullptr);
  TTestControl Destination(nullptr);
  AssignComponentByJson(&Destination, Root);
  EXPECT_EQ(Destination.ExistingSeen, nullptr);
}

TEST_F(DesignFiles, UnresolvedReferenceWarnsAndOnlyReplacesTheReference) {
  // Loaded gives the component a target owned elsewhere; the final resolution replaces the
  // reference without freeing that component.
  TComponent Elsewhere(nullptr);
  // Owned by Elsewhere, so the count at the end of this part shows whether replacing the reference
  // freed it.
  auto* Outside = new TComponent(&Elsewhere);
  Outside->SetName("Outside");
  TTestControl::FallbackTarget = Outside;
  TComponent Owner(nullptr);
  TLogCapture Log;
  auto* C = dynamic_cast<TTestControl*>(
      LoadDesignFromString(R"({"$$ClassName": "TTestControl", "Target": "Nobody"})", &Owner));
  // The fallback is static and would otherwise be given to components loaded later, in this test
  // and in others.
  TTestControl::FallbackTarget = nullptr;
  EXPECT_EQ(C->Target(), nullptr);
  // An unknown name is a warning and not an error: the load succeeds with a null reference.
  EXPECT_EQ(Log.CountContaining("Cannot resolve component name \"Nobody\", it will be set to nil"), 1);
  ASSERT_EQ(Elsewhere.ComponentCount(), 1);
  EXPECT_EQ(Elsewhere.Components(0)->Name(), "Outside");

  // A name the design does not hold resolves to a component the owner already had.
  auto* Existing = new TTestControl(&Owner);
  Existing->SetName("Existing");
  auto* D = dynamic_cast<TTestControl*>(
      LoadDesignFromString(R"({"$$ClassName": "TTestControl", "Target": "existing"})", &Owner));
  // The stored "existing" finds "Existing": references are resolved without regard to case.
  EXPECT_EQ(D->Target(), Existing);
}

TEST_F(DesignFiles, EmptySubObjectPropertyHonoursTheStoredSubclass) {
  TComponent Owner(nullptr);
  TLogCapture Log;
  auto* C = dynamic_cast<TTestControl*>(LoadDesignFromString(
      R"({"$$ClassName": "TTestControl", "Extra": {"$$ClassName": "TTestExtraSub", "Level": 2, "SubOnly": 7}})",
      &Owner));
  // Extra is null in a new control, so the reader has to create the object and takes the stored
  // class for it, provided that this class descends from the declared one.
  auto* Sub = dynamic_cast<TTestExtraSub*>(C->Extra());
  ASSERT_NE(Sub, nullptr);
  EXPECT_EQ(Sub->Level, 2);
  EXPECT_EQ(Sub->SubOnly, 7);
  // The created object belongs to the owner of the load, not to the control that refers to it.
  EXPECT_EQ(Sub->Owner(), &Owner);
  // A stored class that is not a descendant, or not registered, gives the declared class.
  for (const char* Stored : {"TTestControl", "TNoSuchExtra"}) {
    SCOPED_TRACE(Stored);
    auto* D = dynamic_cast<TTestControl*>(LoadDesignFromString(
        std::string(R"({"$$ClassName": "TTestControl", "Extra": {"$$ClassName": ")") + Stored + R"(", "Level": 4}})",
        &Owner));
    ASSERT_NE(D->Extra(), nullptr);
    EXPECT_EQ(D->Extra()->ClassInfo().Name, std::string("TTestExtra"));
    EXPECT_EQ(D->Extra()->Level, 4);
  }
  // The log covers all loads of this test; the unknown class is reported once.
  EXPECT_EQ(Log.CountContaining("Cannot find component class \"TNoSuchExtra\""), 1);
}

TEST_F(DesignFiles, BadInputMessages) {
  // A design text and the complete message that reading it must give.
  struct TRow {
    const char* Json;
    std::string Message;
  };
  // The numbers sit just outside what each type takes. Alignment and LockCoords have ordinals 0 to
  // 2, so 3 is refused; Huge takes no negative number and nothing near 1e30, as 64 bits end at
  // about 1.8e19; Width ends at about 3.4e38. Messages say "property" for published properties but
  // not for the extra values Counter and Delta. The key "$$classname" shows that class keys must
  // match in case, whereas property names need not.
  const std::vector<TRow> Rows = {
      {"[1, 2]", "Component JSON file should contain an object"},
      {R"({"$$ClassName": "TNoSuchClass"})",
       "Component JSON file references an unrecognized class \"TNoSuchClass\".\r\n\r\nAdd the unit that registers "
       "\"TNoSuchClass\" to the \"uses\" clause of any unit in the application. E.g. add \"TavrelTiledMap\" to some "
       "uses clause, if you use \"TTavrelTiledMap\" in the design."},
      {R"({"$$ClassName": "TTestControl", "$Children": [{"$$ClassName": "TTestControl"}, 1]})",
       "$Children must be an array of JSON objects"},
      {R"({"$$ClassName": "TTestControl", "$NonVisualComponents": ["x"]})",
       "$NonVisualComponents must be an array of JSON objects"},
      {R"({"$$ClassName": "TTestControl", "Width": "wide"})", "Unsupported JSON type for property \"Width\" : \"string\""},
      {R"({"$$ClassName": "TTestControl", "Caption": null})", "Unsupported JSON type for property \"Caption\" : \"null\""},
      {R"({"$$ClassName": "TTestControl", "AutoSize": 1})", "Unsupported JSON type for property \"AutoSize\" : \"number\""},
      {R"({"$$ClassName": "TTestControl", "Big": 1.5})", "Unsupported JSON type for property \"Big\" : \"number\""},
      {R"({"$$ClassName": "TTestControl", "Alignment": ["taLeft"]})",
       "Unsupported JSON type for enumerated property \"Alignment\" : \"array\""},
      {R"({"$$ClassName": "TTestControl", "Alignment": "taNowhere"})",
       "Setting enumerated property \"Alignment\" to \"taNowhere\" that is not a valid enum value"},
      {R"({"$$ClassName": "TTestControl", "Alignment": 3})", "Value 3 is out of range for property \"Alignment\""},
      {R"({"$$ClassName": "TTestControl", "Options": ["toStrike"]})",
       "\"toStrike\" is not a value of the set property \"Options\""},
      {R"({"$$ClassName": "TTestControl", "LockCoords": [3]})", "Value 3 is out of range for property \"LockCoords\""},
      {R"({"$$ClassName": "TTestControl", "Huge": -1})", "Value -1 is out of range for property \"Huge\""},
      {R"({"$$ClassName": "TTestControl", "Huge": 1e30})", "Value 1e+30 is out of range for property \"Huge\""},
      {R"({"$$ClassName": "TTestControl", "Width": 1e39})", "Value 1e+39 is out of range for property \"Width\""},
      {R"({"$$ClassName": "TTestControl", "Width": -1e300})", "Value -1e+300 is out of range for property \"Width\""},
      {R"({"$$ClassName": "TTestControl", "TranslationPersistent": {"Y": 3.5e38}})",
       "Value 3.5e+38 is out of range for property \"Y\""},
      {R"({"$$ClassName": "TTestControl", "Delta": 1e39})", "Value 1e+39 is out of range for \"Delta\""},
      {R"({"$$ClassName": "TTestControl", "Target": 5})", "Unsupported JSON type for property \"Target\" : \"number\""},
      {R"({"$$ClassName": "TTestControl", "Counter": "many"})", "Unsupported JSON type for \"Counter\" : \"string\""},
      {R"({"$$ClassName": "TTestControl", "Lines": [1]})", "Unsupported JSON type for property \"Lines\" : \"number\""},
      {R"({"$$classname": "TTestControl"})", "Missing member \"_ClassName\" in component JSON object"},
      {R"({"$$ClassName": 5})", "Component JSON member \"$$ClassName\" must be a string"},
      {R"({"$$ClassName": "TTestControl", "Name": "1st"})", "\"1st\" is not a valid component name"},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Json);
    // A failed load leaves the components it had made in the owner, so each row starts with an
    // empty one.
    TComponent Owner(nullptr);
    EXPECT_EQ(Message([&] { LoadDesignFromString(R.Json, &Owner); }), R.Message);
    // The count must also return to zero when the load ends by an exception; otherwise one bad row
    // would spoil the check for all later ones.
    EXPECT_EQ(DesignReadersCount(), 0);
  }
  // The text is parsed before the owner is checked: with both wrong, the parser's error is the one
  // thrown.
  EXPECT_THROW(LoadDesignFromString("{\"a\": ", nullptr), EJsonParserError);
  // A number beyond the range of a double is refused by the JSON reader as well.
  for (const char* Json :
       {R"({"$$ClassName": "TTestControl", "Huge": 1e400})", R"({"$$ClassName": "TTestControl", "Width": -1e400})"}) {
    TComponent Owner(nullptr);
    try {
      LoadDesignFromString(Json, &Owner);
      ADD_FAILURE() << Json;
    } catch (const EJsonParserError& E) {
      // rfind with position 0 can match at the start only, so this compares the beginning of the
      // message and leaves its remainder open.
      EXPECT_EQ(std::string(E.what()).rfind("Invalid JSON: [json.exception.out_of_range.406] number overflow", 0), 0u)
          << E.what();
    }
    EXPECT_EQ(DesignReadersCount(), 0);
  }
  EXPECT_EQ(Message([] { LoadDesignFromString(R"({"$$ClassName": "TTestControl"})", nullptr); }),
            "You must provide non-nil Owner when deserializing a component. Without an Owner, it is not possible to "
            "free the component hierarchy easily, and you will most likely have memory leaks.");
}

TEST_F(DesignFiles, FailedReadLeavesWhatItMadeOwned) {
  TComponent Owner(nullptr);
  // The unknown class sits below B, so the failure comes after Root, A and B have been created.
  EXPECT_THROW(LoadDesignFromString(R"({"$$ClassName": "TTestControl", "Name": "Root", "$Children": [
      {"$$ClassName": "TTestControl", "Name": "A", "TranslationPersistent": {"X": 3}},
      {"$$ClassName": "TTestControl", "Name": "B", "$Children": [{"$$ClassName": "TNope"}]}]})",
                                    &Owner),
               EInvalidComponentFile);
  // Root, A, B: owned (and freed with the owner); none is left loading.
  ASSERT_EQ(Owner.ComponentCount(), 3);
  // None may stay in the loading state after the exception, since they live on in the owner and
  // can be used.
  for (int I = 0; I < Owner.ComponentCount(); ++I)
    EXPECT_FALSE(static_cast<TTavrelComponent*>(Owner.Components(I))->IsLoading());
  auto* A = dynamic_cast<TTestControl*>(Owner.FindComponent("A"));
  ASSERT_NE(A, nullptr);
  // A was read before the failure, and what it had received stays: a failed load is not rolled
  // back.
  EXPECT_EQ(A->Translation().X, 3);
}

TEST_F(DesignFiles, DeepNestingIsRejected) {
  std::string Deep;
  const int Levels = 5000;
  // Every level is a valid control with a single child, so depth is the one thing wrong with this
  // text.
  for (int I = 0; I < Levels; ++I) Deep += R"({"$$ClassName": "TTestControl", "$Children": [)";
  Deep += R"({"$$ClassName": "TTestControl"})";
  for (int I = 0; I < Levels; ++I) Deep += "]}";
  TComponent Owner(nullptr);
  EXPECT_EQ(Message([&] { LoadDesignFromString(Deep, &Owner); }),
            "Component JSON file nests objects deeper than 400 levels");
  // A deep value followed by more members: refused before it is parsed, since parsing copies the
  // values of an object's members level by level when it makes room for the next one.
  for (const char* Open : {"[", "{\"a\": "}) {
    // The opening text decides which bracket closes the levels again.
    const bool Array = Open[0] == '[';
    std::string Value;
    for (int I = 0; I < 100000; ++I) Value += Open;
    Value += "1";
    Value += std::string(100000, Array ? ']' : '}');
    const std::string Text = R"({"$$ClassName": "TTestControl", "Deep": )" + Value + R"(, "Name": "A", "B": 1})";
    // Nested plain lists are refused with the same words, although the message speaks of objects.
    EXPECT_EQ(Message([&] { LoadDesignFromString(Text, &Owner); }),
              "Component JSON file nests objects deeper than 400 levels");
  }
  // The depth is checked before any component is created, so even the text made of valid controls
  // leaves nothing in the owner. This differs from an unknown class, which is found while the tree
  // is being built.
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(DesignFiles, SingleRangeLimits) {
  // The largest single, however it is written, and values that round to it are read; a tiny
  // value becomes 0 as a single does.
  TComponent Owner(nullptr);
  // The range is judged after rounding to a single. 3.4028235e38 lies slightly above the largest
  // single, 3.4028234663852886e38, but rounds to it; so does 3.40282356e38, which is still below
  // the halfway point of about 3.4028235678e38. By contrast 3.5e38 is refused in BadInputMessages.
  // 1e-50 is far below the smallest single and gives 0.
  for (const char* Text : {"3.4028234663852886e38", "3.4028235e38", "-3.40282356e38", "1e-50", "1e300"}) {
    SCOPED_TRACE(Text);
    // 1e300 fits a double but no single, so it goes to Precise, and Delta gets a plain 1 in that
    // round.
    const std::string Property = std::string(Text) == "1e300" ? "Precise" : "Width";
    auto* C = static_cast<TTestControl*>(LoadDesignFromString(
        std::string(R"({"$$ClassName": "TTestControl", ")") + Property + "\": " + Text + ", \"Delta\": " +
            (Property == "Width" ? Text : "1") + "}",
        &Owner));
    if (Property == "Precise") {
      EXPECT_EQ(C->Precise, 1e300);
    } else {
      const float Expected = static_cast<float>(std::strtod(Text, nullptr) < 0 ? -FLT_MAX : FLT_MAX);
      // A magnitude below 1 can only be the 1e-50 row, which expects 0. The other rows expect the
      // largest single with the sign of the text: "-3.40282356e38" gives -FLT_MAX.
      EXPECT_EQ(C->Width, std::fabs(std::strtod(Text, nullptr)) < 1 ? 0.0f : Expected);
      EXPECT_EQ(C->Delta, C->Width);
    }
    delete C;
  }
}

TEST_F(DesignFiles, NonFiniteFloatsAreNotWritten) {
  TTempDir T;
  const std::string File = T / "d.tavrel-component";
  // The file exists beforehand, so a failed save that truncated or replaced it would be noticed.
  WriteFile(File, "previous");
  // Spoil puts one value that is not finite into a control; Message is the error expected from
  // writing it. The cases cover a single and a double property, an extra value, and a member of a
  // sub-object, which is reported by its own name, "Y".
  const struct {
    std::function<void(TTestControl&)> Spoil;
    std::string Message;
  } Cases[] = {
      {[](TTestControl& C) { C.Width = std::numeric_limits<float>::quiet_NaN(); },
       "Cannot write property \"Width\": its value Nan is not a finite number, which a design file cannot store"},
      {[](TTestControl& C) { C.Precise = -std::numeric_limits<double>::infinity(); },
       "Cannot write property \"Precise\": its value -Inf is not a finite number, which a design file cannot "
       "store"},
      {[](TTestControl& C) { C.Delta = std::numeric_limits<float>::infinity(); },
       "Cannot write property \"Delta\": its value +Inf is not a finite number, which a design file cannot store"},
      {[](TTestControl& C) { C.TranslationPersistent()->SetValue({0, std::numeric_limits<float>::infinity()}); },
       "Cannot write property \"Y\": its value +Inf is not a finite number, which a design file cannot store"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Message);
    TComponent Owner(nullptr);
    auto* Root = new TTestControl(&Owner);
    Root->SetName("Root");
    auto* Child = new TTestControl(&Owner);
    Child->SetName("Child");
    Root->AddChild(Child);
    // The child is spoiled and not the root, so the error arises in the middle of the tree.
    Case.Spoil(*Child);
    EXPECT_EQ(Message([&] { ComponentToDesignText(Root); }), Case.Message);
    // The error must come before the old file is replaced, since its content has to survive.
    EXPECT_EQ(Message([&] { SaveDesignToUrl(Root, FilenameToFileUrl(File)); }), Case.Message);
    EXPECT_EQ(ReadFile(File), "previous");
  }
  EXPECT_EQ(EntriesIn(T.Path()), 1);  // no temporary file left
}

TEST_F(DesignFiles, TreesDeeperThanTheReaderAcceptsAreNotWritten) {
  // A chain of Levels controls, each the only child of the one before.
  const auto Chain = [](TComponent* Owner, int Levels) {
    auto* Root = new TTestControl(Owner);
    TTestControl* Last = Root;
    // Starts at 1 because the root is the first level: Levels = 1 gives the root alone.
    for (int I = 1; I < Levels; ++I) {
      auto* C = new TTestControl(Owner);
      Last->AddChild(C);
      Last = C;
    }
    return Root;
  };
  TComponent Owner(nullptr);
  // 400 controls are 400 nested objects with 399 lists between them, and this is still accepted,
  // so the "$Children" lists do not add to the count of levels.
  const std::string Text = ComponentToDesignText(Chain(&Owner, 400));
  TComponent Loaded(nullptr);
  LoadDesignFromString(Text, &Loaded);  // the deepest tree the reader takes is written
  EXPECT_EQ(Loaded.ComponentCount(), 400);
  TTestControl* TooDeep = Chain(&Owner, 401);
  EXPECT_EQ(Message([&] { ComponentToDesignText(TooDeep); }), "Component JSON file nests objects deeper than 400 levels");
  // The limit already applies when the JSON object is built, not just when it is turned into text.
  EXPECT_THROW(ComponentToJsonObject(TooDeep), EInvalidComponentFile);
}

namespace {

// A protocol that counts how often it is opened for writing and keeps what each write gave.
struct TCountingSink {
  int Opened = 0;
  // Shared with the stream that fills it: the writer destroys its stream when it is done, and the
  // text must still be readable here afterwards.
  std::vector<std::shared_ptr<std::string>> Written;
  // Takes text at its end and offers nothing to read.
  class TStringStream : public TStream {
   public:
    explicit TStringStream(std::shared_ptr<std::string> S) : FS(std::move(S)) {}
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* Buffer, int64_t Count) override {
      FS->append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
      return Count;
    }
    // Ignores the offset and the origin and reports the length, which is where the next Write
    // appends. This suits a writer that just goes forward.
    int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(FS->size()); }

   private:
    std::shared_ptr<std::string> FS;
  };
  std::unique_ptr<TStream> Open(const std::string&) {
    ++Opened;
    // Each opening gets a string of its own, so Written[0] holds the first write alone and a
    // second opening could not add to it unnoticed.
    Written.push_back(std::make_shared<std::string>());
    return std::make_unique<TStringStream>(Written.back());
  }
};

}  // namespace

TEST_F(DesignFiles, SaveDesignToUrlOpensTheUrlOnce) {
  TCountingSink Sink;
  // The event keeps the address of the local Sink, so the protocol may stay registered only as
  // long as Sink exists. No read event is given, as nothing is loaded from this URL.
  RegisterUrlProtocol("counting-sink", nullptr, TUrlWriteEvent(&Sink, &TCountingSink::Open), nullptr, false);
  TComponent Owner(nullptr);
  TTestControl* Root = MakeTree(&Owner);
  SaveDesignToUrl(Root, "counting-sink:/d.json");
  // Done before the checks: a failing ASSERT leaves the test at once and would leave the protocol
  // pointing at a destroyed Sink.
  UnregisterUrlProtocol("counting-sink");
  ASSERT_EQ(Sink.Opened, 1);
  EXPECT_EQ(*Sink.Written[0], TreeText);
}

// (Symbolic links are the POSIX file systems': Windows resolves its links itself.)
#if !defined(_WIN32)
TEST_F(DesignFiles, SavingThroughASymbolicLinkWritesItsTarget) {
  TTempDir T;
  ASSERT_EQ(::mkdir((T / "real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((T / "links").c_str(), 0755), 0);
  WriteFile(T / "real/d.json", "previous");
  ASSERT_EQ(::symlink("../real/d.json", (T / "links/d.json").c_str()), 0);  // relative to its folder
  ASSERT_EQ(::symlink("d.json", (T / "links/second.json").c_str()), 0);     // a link to the link
  TComponent Owner(nullptr);
  TTestControl* Root = MakeTree(&Owner);
  for (const char* Link : {"links/d.json", "links/second.json"}) {
    SCOPED_TRACE(Link);
    // Puts the old text back so that the second round has to write the file itself and cannot pass
    // on the result of the first.
    WriteFile(T / "real/d.json", "previous");
    SaveDesignToUrl(Root, FilenameToFileUrl(T / Link));
    struct stat St;
    // lstat looks at the link and not at what it points to. A save that renamed its temporary file
    // over the link would have turned it into a regular file.
    ASSERT_EQ(::lstat((T / Link).c_str(), &St), 0);
    EXPECT_TRUE(S_ISLNK(St.st_mode));
    EXPECT_EQ(ReadFile(T / "real/d.json"), TreeText);
  }
  EXPECT_EQ(EntriesIn(T / "real"), 1);  // the temporary file was made and renamed there
  // The two links and nothing else.
  EXPECT_EQ(EntriesIn(T / "links"), 2);
  // A failed save leaves the target as it was.
  Root->Width = std::numeric_limits<float>::infinity();
  EXPECT_THROW(SaveDesignToUrl(Root, FilenameToFileUrl(T / "links/d.json")), EConvertError);
  EXPECT_EQ(ReadFile(T / "real/d.json"), TreeText);
}
#endif

TEST_F(DesignFiles, UniqueComponentName) {
  TComponent Owner(nullptr);
  for (const char* N : {"Button1", "Label8", "A6", "Max2147483647"}) (new TComponent(&Owner))->SetName(N);
  struct TRow {
    const char* Name;
    const char* Expected;
  };
  // The number at the end is raised to one that is free, even if the name asked for is free
  // itself: Label7 gives Label9, because Label8 is taken. "Button" has no number and meets
  // Button1, so it gets 2. Case is ignored in the comparison but kept in the result. A name may be
  // all digits, "5" to "6". Max2147483646 passes the taken 2147483647 and goes beyond 32 signed
  // bits, while the eleven digits of Item99999999999 are treated as text and get a 1 appended.
  const TRow Rows[] = {{"Button", "Button2"},  {"button1", "button2"},      {"Label7", "Label9"},
                       {"A5", "A7"},           {"5", "6"},                  {"Item99999999999", "Item999999999991"},
                       {"Max2147483646", "Max2147483648"}, {"Free", "Free1"}};
  // The function returns a name and creates nothing, so the rows do not affect each other:
  // "Button" and "button1" both get the number 2.
  for (const TRow& R : Rows) EXPECT_EQ(UniqueComponentName(&Owner, R.Name), R.Expected) << R.Name;
}

TEST_F(DesignFiles, FactoryBuildsIndependentTrees) {
  TComponent Source(nullptr);
  TTestControl* Root = MakeTree(&Source);
  TTavrelComponentFactory Factory(nullptr);
  EXPECT_FALSE(Factory.HasTemplate());
  TComponent Owner(nullptr);
  // Without a template there is nothing to build from, and the factory throws instead of returning
  // null.
  EXPECT_THROW(Factory.CreateInstance(&Owner), Exception);
  Factory.TakeTemplateFrom(Root);
  auto* A = dynamic_cast<TTestControl*>(Factory.CreateInstance(&Owner));
  auto* B = dynamic_cast<TTestControl*>(Factory.CreateInstance(&Owner));
  ASSERT_TRUE(A && B);
  EXPECT_NE(A, B);
  EXPECT_EQ(A->Name(), "Root");
  // Both instances go into the same owner, so the second one is renamed just like a design that is
  // loaded twice.
  EXPECT_EQ(B->Name(), "Root1");
  EXPECT_EQ(Owner.ComponentCount(), 8);
  for (int I = 0; I < Owner.ComponentCount(); ++I)
    for (int J = I + 1; J < Owner.ComponentCount(); ++J)
      EXPECT_FALSE(SameText(Owner.Components(I)->Name(), Owner.Components(J)->Name()));
  EXPECT_EQ(B->Target(), B->Children()[1]);
  // The template did not change by building.
  TComponent Third(nullptr);
  // Third is empty, so no name has to change and the text can be compared with TreeText as it
  // stands.
  EXPECT_EQ(ComponentToDesignText(Factory.CreateInstance(&Third)), TreeText);
  EXPECT_EQ(Factory.PropertyGroups("Url"), TPropertyGroups{pgBasic});
}

TEST_F(DesignFiles, FactoryUrlAndLoadingFromTavrelData) {
  TTempDir Dir;
  MakeDir(Dir / "designs");
  WriteFile(Dir / "designs/main.tavrel-user-interface", TreeText);
  // The override is global to the process; the old value is put back at the end for the tests that
  // follow.
  const std::string OldData = ApplicationDataOverride;
  // With this, "tavrel-data:/designs/..." leads into the temporary folder.
  ApplicationDataOverride = FilenameToFileUrl(Dir.Path()) + "/";

  TComponent Owner(nullptr);
  auto* Root = LoadDesignFromUrlAs<TTestControl>("tavrel-data:/designs/main.tavrel-user-interface", &Owner);
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->Children().size(), 2u);

  TTavrelComponentFactory Factory(nullptr);
  // Setting the URL loads the template at once, so a bad URL fails here and not at the first
  // CreateInstance.
  Factory.SetUrl("tavrel-data:/designs/main.tavrel-user-interface");
  EXPECT_TRUE(Factory.HasTemplate());
  // With the file gone, another read of this URL would throw, which makes the next check
  // meaningful.
  RemoveFile(Dir / "designs/main.tavrel-user-interface");
  // The same value again does not read the URL again.
  EXPECT_NO_THROW(Factory.SetUrl("tavrel-data:/designs/main.tavrel-user-interface"));
  EXPECT_TRUE(Factory.HasTemplate());
  // An empty URL drops the template and reads nothing.
  Factory.SetUrl("");
  EXPECT_FALSE(Factory.HasTemplate());
  // The URL now differs from the current empty one, so it is read again, and the missing file
  // makes the setter throw.
  EXPECT_THROW(Factory.SetUrl("tavrel-data:/designs/main.tavrel-user-interface"), Exception);
  EXPECT_FALSE(Factory.HasTemplate());

  // Saving writes the design text.
  SaveDesignToUrl(Root, "tavrel-data:/designs/saved.tavrel-user-interface");
  // Root was read from TreeText into an empty owner, so no name changed and the text comes out
  // identical.
  EXPECT_EQ(ReadFile(Dir / "designs/saved.tavrel-user-interface"), TreeText);
  ApplicationDataOverride = OldData;
}

TEST_F(DesignFiles, FactoryInsideADesign) {
  TComponent Owner(nullptr);
  auto* F = dynamic_cast<TTavrelComponentFactory*>(
      LoadDesignFromString(R"({"$$ClassName": "TTavrelComponentFactory", "Name": "F"})", &Owner));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Url(), "");
  // The factory serves as its own template, which works because the template is a copy in design
  // form and not a link to the component.
  F->TakeTemplateFrom(F);
  // The template is not part of the factory's own design: neither it nor the empty URL is written.
  EXPECT_EQ(ComponentToJsonObject(F).dump(), R"({"$$ClassName":"TTavrelComponentFactory","Name":"F"})");
}

TEST_F(DesignFiles, AssignComponentByJsonAndFindComponentOrFail) {
  TComponent Owner(nullptr);
  TTestControl* Source = MakeTree(&Owner);
  TTestControl Destination(nullptr);
  AssignComponentByJson(&Destination, Source);
  // The name is taken over along with the other properties.
  EXPECT_EQ(Destination.Name(), "Root");
  EXPECT_EQ(Destination.Caption(), "Main");
  EXPECT_EQ(Destination.Children().size(), 2u);
  // The copied children belong to the destination itself and not to the owner of the source;
  // Destination has no owner here.
  EXPECT_EQ(Destination.Children()[0]->Owner(), &Destination);
  // The search ignores case: "button1" finds "Button1".
  EXPECT_EQ(FindComponentOrFail(&Destination, "button1"), Destination.Children()[0]);
  EXPECT_EQ(FindComponentOrFail<TTestControl>(&Destination, "Button2"), Destination.Children()[1]);
  // Border is a sub-object of Root and not a component of Owner, so it cannot be found by that
  // name.
  EXPECT_EQ(Message([&] { FindComponentOrFail(&Owner, "Border"); }), "Cannot find component named \"Border\"");

  TTavrelComponent Parent(nullptr);
  // The destination must have at least the properties of the source, so a base class cannot take
  // the values of a derived one.
  EXPECT_EQ(Message([&] { AssignComponentByJson(&Parent, Source); }),
            "Cannot assign instance of TTestControl (source) to TTavrelComponent (destination). Destination class "
            "should be equal or inherit from Source class.");
}

TEST_F(DesignFiles, Registry) {
  TLogCapture Log;
  EXPECT_NE(FindSerializableClass("TTavrelComponent"), nullptr);
  EXPECT_EQ(FindSerializableClass("TTavrelComponentFactory"), &TTavrelComponentFactory::StaticClassInfo());
  // Class names must match in case, unlike component names. A failed lookup gives null and a
  // warning, not an exception.
  EXPECT_EQ(FindSerializableClass("ttavrelcomponent"), nullptr);
  EXPECT_EQ(Log.CountContaining("Cannot find component class \"ttavrelcomponent\", (de)serialization of it will fail"), 1);

  EXPECT_EQ(Message([] { RegisterSerializableComponent(std::make_unique<TRegisteredComponent>()); }),
            "RegisterSerializableComponent: ComponentClass not assigned");
  // The registry is shared by the whole process and already filled by the fixture, so the test
  // compares with the count before and looks at the last entry.
  const size_t Before = RegisteredComponents().size();
  auto Entry = std::make_unique<TRegisteredComponent>();
  Entry->ComponentClass = &TTavrelTiledMapControl::StaticClassInfo();
  // A caption of one empty string counts as empty and is replaced by a placeholder made from the
  // class name.
  Entry->Caption = {""};
  RegisterSerializableComponent(std::move(Entry));
  ASSERT_EQ(RegisteredComponents().size(), Before + 1);
  EXPECT_EQ(RegisteredComponents().back()->Caption, std::vector<std::string>{"Tiled Map Control"});
  EXPECT_EQ(Log.CountContaining("RegisterSerializableComponent: component Caption at registration cannot be empty, "
                                "setting a placeholder \"Tiled Map Control\""),
            1);
  Entry = std::make_unique<TRegisteredComponent>();
  Entry->ComponentClass = &TMyUIThing::StaticClassInfo();
  RegisterSerializableComponent(std::move(Entry));
  // An entry whose caption was never set gets a placeholder as well.
  EXPECT_EQ(RegisteredComponents().back()->Caption, std::vector<std::string>{"My U I Thing"});
  RegisterSerializableComponentPath(TTestExtra::StaticClassInfo(), {});
  // Registration by path takes an empty path as it is: no placeholder and no warning.
  EXPECT_TRUE(RegisteredComponents().back()->Caption.empty());
  RegisterSerializableComponent(TTestExtra::StaticClassInfo(), std::vector<std::string>{"Test", "Extra"});
  EXPECT_EQ(RegisteredComponents().back()->Caption.size(), 2u);
  // One for each of the two entries registered without a usable caption; the registrations of
  // TTestExtra add none.
  EXPECT_EQ(Log.CountContaining("placeholder"), 2);
  // The first registration wins.
  EXPECT_EQ(FindSerializableClass("TTestExtra"), &TTestExtra::StaticClassInfo());
}
