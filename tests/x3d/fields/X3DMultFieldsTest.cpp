// Multi-valued fields and the field registry.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <random>

#include "X3DFieldsTestUtils.h"
#include "images/TavrelImages.h"

using namespace tavrel;
using namespace x3dtest;

namespace {

// The attribute value that an XML reader gives for what FieldSaveToStream wrote.
std::string XmlAttributeValue(TX3DField& Field) {
  // The saved text starts with a line break, which separates the attribute from the element name.
  // Passing true writes the field even if it holds its default; otherwise there might be no
  // attribute to read back.
  const std::string Xml = "<X" + SavedText(Field, encXml, true) + "/>";
  pugi::xml_document Doc;
  EXPECT_TRUE(Doc.load_string(Xml.c_str())) << Xml;
  return Doc.first_child().attribute(Field.X3DName().c_str()).value();
}

// A semicolon follows each item, the last one too, so an empty list gives "" and the item borders
// stay visible in comparisons.
std::string Joined(const TMFFloat& F) {
  std::string S;
  for (float V : F.Items()) S += X3DFloatToStr(V) + ";";
  return S;
}

}  // namespace

TEST(X3DMultFields, ClassicParsing) {
  TMFFloat F(nullptr, false, "key", {});
  ParseClassic(F, "[]");
  EXPECT_EQ(F.Count(), 0);
  // A single value may stand without brackets, and reading it replaces the earlier content instead
  // of adding to it.
  ParseClassic(F, "5");
  EXPECT_EQ(Joined(F), "5;");
  ParseClassic(F, "[5]");
  EXPECT_EQ(Joined(F), "5;");
  ParseClassic(F, "[1 2 3]");
  EXPECT_EQ(Joined(F), "1;2;3;");
  // Version 1 needs commas between items and also accepts one after the last. The next case leaves
  // the comma out: after "1" the parser meets the integer 2 and stops.
  ParseClassic(F, "[1, 2, 3,]", V1());
  EXPECT_EQ(Joined(F), "1;2;3;");
  TX3DReader R("", V1());
  auto L = LexerFor("[1 2 3]", V1());
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { F.ReadValue(*L, R); }),
            "Error at line 1 column 5: Expected \",\", got integer 2");
  // A failed read keeps the items finished before the error and does not bring back the old list.
  EXPECT_EQ(Joined(F), "1;");
  auto Open = LexerFor("[1 2");
  TX3DReader R3("", V3());
  EXPECT_THROW(F.ReadValue(*Open, R3), EX3DParserError);
  TMFVec3f V(nullptr, false, "point", {});
  ParseClassic(V, "[ 1 2 3, 4 5 6 ]");
  ASSERT_EQ(V.Count(), 2);
  EXPECT_TRUE(TVector3::PerfectlyEquals(V.Items()[1], TVector3{4, 5, 6}));
  // The second vector has only two of its three numbers, so it is dropped whole and the count is
  // 1. Partly read items never enter the list.
  auto Partial = LexerFor("[ 1 2 3, 4 5 ]");
  EXPECT_THROW(V.ReadValue(*Partial, R3), EX3DParserError);
  EXPECT_EQ(V.Count(), 1);
}

TEST(X3DMultFields, XmlParsing) {
  TWarnings W;
  TX3DReader R("", V3());
  // Starting with an item shows that the empty attribute really clears the field.
  TMFFloat F(nullptr, false, "key", {7});
  F.ReadXmlAttribute("", R);
  EXPECT_EQ(F.Count(), 0);
  F.ReadXmlAttribute("0 0.5 1", R);
  EXPECT_EQ(Joined(F), "0;0.5;1;");
  EXPECT_EQ(W.Count(), 0u);
  // Brackets belong to the classic encoding only. In XML the error becomes a warning that names
  // the field, no exception leaves the call, and the list ends up empty.
  F.ReadXmlAttribute("[0 1]", R);
  EXPECT_EQ(F.Count(), 0);
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "Error when reading field \"key\" value: Error at line 1 column 2: Expected float number, got \"[\"");
  // Commas are still accepted between items in XML, even when only some of the gaps have one.
  F.ReadXmlAttribute("1,2 3", R);
  EXPECT_EQ(Joined(F), "1;2;3;");
}

TEST(X3DMultFields, ClassicLayouts) {
  auto Floats = [](int N) {
    std::vector<float> V;
    for (int I = 0; I < N; ++I) V.push_back(static_cast<float>(I));
    return V;
  };
  // The layout depends on the count: none gives empty brackets, one is written bare, three go on
  // an indented line, and eleven lose that indent. With brackets, the last item also gets a comma.
  const std::pair<int, std::string> Cases[] = {
      {0, "\tkey []\r\n"},
      {1, "\tkey 0\r\n"},
      {3, "\tkey [\r\n\t\t0, 1, 2,\r\n\t]\r\n"},
      {11, "\tkey [\r\n0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,\r\n\t]\r\n"},
  };
  for (const auto& [N, Text] : Cases) {
    TMFFloat F(nullptr, false, "key", {});
    F.Items().AddRange(Floats(N));
    EXPECT_EQ(SavedText(F, encClassic, true, false, V3(), 1), Text) << N;
  }
  TMFVec3f V(nullptr, false, "point", {});
  V.Items().AddRange({TVector3{1, 2, 3}, TVector3{4, 5, 6}, TVector3{0.5f, 0, 0}});
  // Vectors take a line each, unlike single floats, which share one.
  EXPECT_EQ(SavedText(V, encClassic, true, false, V3(), 1),
            "\tpoint [\r\n\t\t1 2 3,\r\n\t\t4 5 6,\r\n\t\t0.5 0 0,\r\n\t]\r\n");
  // Eight more make eleven vectors, and as with eleven floats the items are then written without a
  // tab.
  for (int I = 0; I < 8; ++I) V.Items().Add(TVector3{1, 1, 1});
  EXPECT_EQ(SavedText(V, encClassic, true, false, V3(), 0).substr(0, 30), "point [\r\n1 2 3,\r\n4 5 6,\r\n0.5 0");
  // The XML form has neither brackets nor commas, so the border between vectors is lost and a
  // reader must count off three numbers at a time.
  EXPECT_EQ(SavedText(V, encXml, true, false, V3(), 0).substr(0, 26), "\r\npoint=\"1 2 3 4 5 6 0.5 0");
  // 20 floats on one unindented line.
  TMFFloat Twenty(nullptr, false, "key", {});
  Twenty.Items().AddRange(Floats(20));
  const std::string T = SavedText(Twenty, encClassic, true, false, V3(), 1);
  EXPECT_EQ(T.substr(0, 10), "\tkey [\r\n0,");
  // The tail is 13 characters: "18, 19," has 7, and the two line breaks, the tab and the bracket
  // add 6.
  EXPECT_EQ(T.substr(T.size() - 13), "18, 19,\r\n\t]\r\n");
  // The default has an item, so the emptied list differs from it and must be written as key="".
  // Leaving it out would bring the 5 back on loading.
  TMFFloat Empty(nullptr, false, "key", {5});
  Empty.Items().Clear();
  EXPECT_EQ(SavedText(Empty, encXml), "\r\nkey=\"\"");
}

TEST(X3DMultFields, ItemTexts) {
  TMFBool B(nullptr, false, "on", {});
  B.Items().AddRange({true, false});
  EXPECT_EQ(ValueText(B, encClassic), "[\r\n\tTRUE,\r\n\tFALSE,\r\n]");
  EXPECT_EQ(ValueText(B, encXml), "true false");
  TMFInt32 I(nullptr, false, "coordIndex", {});
  // The -1 entries end index groups. By default they get no special treatment and the eight
  // numbers share a line; with the flag set, a new line starts after a negative number.
  I.Items().AddRange({0, 1, 2, -1, 3, 4, 5, -1});
  EXPECT_EQ(ValueText(I), "[\r\n\t0, 1, 2, -1, 3, 4, 5, -1,\r\n]");
  I.SetLineBreakAfterNegative(true);
  EXPECT_EQ(ValueText(I), "[\r\n\t0, 1, 2, -1,\r\n\t3, 4, 5, -1,\r\n]");
  TMFMatrix3f M(nullptr, false, "m", {IdentityMatrix3, IdentityMatrix3});
  // A matrix brings its own line breaks between rows, so only its first row gets the indent of the
  // list.
  EXPECT_EQ(ValueText(M), "[\r\n\t1 0 0\r\n0 1 0\r\n0 0 1,\r\n\t1 0 0\r\n0 1 0\r\n0 0 1,\r\n]");
  EXPECT_EQ(M.RawItemToString(0, encXml, V3()), "1 0 0\r\n0 1 0\r\n0 0 1");
  TMFRotation Rot(nullptr, false, "r", {TVector4{0, 1, 0, 1.5f}});
  EXPECT_EQ(ValueText(Rot), "0 1 0 1.5");
  TMFDouble D(nullptr, false, "d", {0.1, 2});
  EXPECT_EQ(ValueText(D, encXml), "0.1 2");
  // The float is printed with the digits of its value as a double, so 0.1f shows its rounding
  // error, whereas the double 0.1 above prints as 0.1.
  TMFFloat F(nullptr, false, "f", {0.1f});
  EXPECT_EQ(ValueText(F), "0.100000001490116");
}

TEST(X3DMultFields, Strings) {
  TWarnings W;
  TMFString S(nullptr, false, "url", {});
  S.Items().Add("a\"b");
  EXPECT_EQ(ValueText(S, encClassic), "\"a\\\"b\"");
  // In XML the attribute is wrapped in single quotes because the items need double quotes of their
  // own. A quote inside an item takes both a backslash and an entity: the XML reader removes the
  // entity, and the string parser then still finds the backslash.
  EXPECT_EQ(ValueText(S, encXml), "'\"a\\&quot;b\"'");
  S.Items().Add("c\\d");
  EXPECT_EQ(SavedText(S, encXml), "\r\nurl='\"a\\&quot;b\" \"c\\\\d\"'");
  EXPECT_EQ(ValueText(S, encClassic), "[\r\n\t\"a\\\"b\",\r\n\t\"c\\\\d\",\r\n]");
  TX3DReader R("", V3());
  // An attribute without the inner quotes is not lost: the parse fails, a warning is given, and
  // the whole text becomes one string. The message ends at "wood" because the lexer splits the
  // name at the period.
  S.ReadXmlAttribute("textures/wood.png", R);
  ASSERT_EQ(S.Count(), 1);
  EXPECT_EQ(S.Items()[0], "textures/wood.png");
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Items[0].second,
            "Error when reading MFString field \"url\" value. Possibly missing double quotes (treating as a single "
            "string): Error at line 1 column 14: Expected string, got identifier (unquoted in X3D file) "
            "\"textures/wood\"");
  S.ReadXmlAttribute("\"a.png\" \"b.png\"", R);
  EXPECT_EQ(S.Count(), 2);
  EXPECT_EQ(S.Items()[1], "b.png");
  // A correctly quoted list adds no warning to the earlier one.
  EXPECT_EQ(W.Count(), 1u);
  ParseClassic(S, "[\"x\" \"y\" \"z\"]");
  EXPECT_EQ(S.Count(), 3);
  ParseClassic(S, "\"only\"");
  EXPECT_EQ(S.Count(), 1);
  // Equal strings are no change.
  TMFString Same(nullptr, false, "other", {"only"});
  // SameValue compares the strings alone, while EqualsField also wants equal field names, and
  // "url" is not "other".
  EXPECT_TRUE(S.SameValue(Same));
  EXPECT_FALSE(S.EqualsField(Same));
  TMFString Defaulted(nullptr, false, "url", {"a"});
  EXPECT_TRUE(Defaulted.IsDefaultValue());
  // Strings are compared with their case, so "A" is a change from the default "a".
  Defaulted.Items().SetStrings(0, "A");
  EXPECT_FALSE(Defaulted.IsDefaultValue());
}

// A string field that never had strings compares, saves, copies and reads like one whose
// strings were all removed.
TEST(X3DMultFields, StringsNeverSetAndEmptied) {
  TMFString Fresh(nullptr, false, "url", {});
  TMFString Emptied(nullptr, false, "url", {"a", "b"});
  Emptied.Items().Clear();
  // Without this the default would still be the two strings, and the emptied field would not count
  // as default below.
  Emptied.StoreValueAsDefault();
  // The first access to Items goes through a const reference, so reading must work before anything
  // has had a chance to change the field.
  const TMFString& ConstFresh = Fresh;
  EXPECT_EQ(ConstFresh.Items().Count(), 0);
  EXPECT_EQ(Fresh.Count(), 0);
  EXPECT_TRUE(Fresh.SameValue(Emptied));
  EXPECT_TRUE(Emptied.SameValue(Fresh));
  EXPECT_TRUE(Fresh.EqualsField(Emptied));
  EXPECT_TRUE(Fresh.IsDefaultValue());
  EXPECT_TRUE(Emptied.IsDefaultValue());
  EXPECT_EQ(ValueText(Fresh, encClassic), ValueText(Emptied, encClassic));
  EXPECT_EQ(ValueText(Fresh, encXml), ValueText(Emptied, encXml));
  Fresh.SetCount(0);
  EXPECT_EQ(Fresh.Count(), 0);
  TMFString Copy(nullptr, false, "url", {"x"});
  // Assign takes over the default as well as the value. Copy started with the default "x", yet it
  // counts as default afterwards although it is empty.
  Copy.Assign(Fresh);
  EXPECT_EQ(Copy.Count(), 0);
  EXPECT_TRUE(Copy.IsDefaultValue());
  // Adding to Copy must not reach back into Fresh, which only receives "y" through the Assign that
  // follows.
  Copy.Items().Add("y");
  Fresh.Assign(Copy);
  ASSERT_EQ(Fresh.Count(), 1);
  EXPECT_EQ(ConstFresh.Items()[0], "y");
  TMFString Other(nullptr, false, "url", {});
  Other.CopyValueFrom(Copy);
  EXPECT_TRUE(Other.SameValue(Copy));
  TMFString Grown(nullptr, false, "url", {});
  // Growing fills the new places with empty strings.
  Grown.SetCount(2);
  EXPECT_EQ(Grown.Count(), 2);
  EXPECT_EQ(Grown.Items()[1], "");
  TMFString Read(nullptr, false, "url", {});
  ParseClassic(Read, "[]");
  EXPECT_EQ(Read.Count(), 0);
  EXPECT_TRUE(Read.SameValue(Emptied));
}

TEST(X3DMultFields, Defaults) {
  TMFFloat One(nullptr, false, "f", {0.5f});
  EXPECT_TRUE(One.IsDefaultValue());
  EXPECT_EQ(SavedText(One, encClassic), "");
  // The check against the default is strict: 0.50001 already differs from 0.5, although
  // EqualsField accepts larger differences than that. A small edit is therefore still saved.
  One.Items()[0] = 0.50001f;
  EXPECT_FALSE(One.IsDefaultValue());
  TMFFloat Two(nullptr, false, "f", {1, 2});
  // A default of more than one item is not kept, which the count -1 shows. The field therefore
  // never equals its default here, even right after construction with the same two values.
  EXPECT_EQ(Two.DefaultValuesCount(), -1);
  EXPECT_FALSE(Two.IsDefaultValue());
  TMFFloat Empty(nullptr, false, "f", {});
  EXPECT_TRUE(Empty.IsDefaultValue());
  Empty.Items().Add(1);
  EXPECT_FALSE(Empty.IsDefaultValue());
  // Having no default is different from having an empty one: the list is empty again, but it no
  // longer counts as default.
  Empty.ClearDefault();
  Empty.Items().Clear();
  EXPECT_FALSE(Empty.IsDefaultValue());
}

TEST(X3DMultFields, ItemsSafe) {
  TWarnings W;
  // The node supplies the type name that the warning puts in front of the field name.
  TFakeNode Node(nullptr, "IndexedFaceSet");
  TMFVec3f V(&Node, false, "point", {TVector3{1, 2, 3}, TVector3{4, 5, 6}});
  EXPECT_TRUE(TVector3::PerfectlyEquals(V.ItemsSafe(1), TVector3{4, 5, 6}));
  // An index outside the list gives a zero item instead of an exception, below zero as well as
  // past the end.
  EXPECT_TRUE(V.ItemsSafe(-1).IsPerfectlyZero());
  ASSERT_EQ(W.Count(), 1u);
  EXPECT_EQ(W.Last(), "X3D|Invalid index -1 (should be less than count 2) for field IndexedFaceSet.point (type: MFVec3f)");
  EXPECT_TRUE(V.ItemsSafe(2).IsPerfectlyZero());
  // The field warns about a bad index once; the second one, 2, is answered just as quietly with
  // zero.
  EXPECT_EQ(W.Count(), 1u);
  TMFLong L(nullptr, false, "i", {5});
  // A field without a parent node must also survive a bad index, since there is then no node name
  // to report.
  EXPECT_EQ(L.ItemsSafe(3), 0);
}

TEST(X3DMultFields, LerpAndComparison) {
  // The 9 in the result shows whether a refused call has touched it.
  TMFFloat A(nullptr, false, "f", {}), B(nullptr, false, "f", {}), R(nullptr, false, "f", {9});
  A.Items().AddRange({0, 2});
  B.Items().AddRange({1, 2, 3});
  EXPECT_EQ(ThrownMessage<EListsDifferentCount>([&] { R.AssignLerp(0.5, A, B); }),
            "Different lists length: 2 and 3, cannot do AssignLerp on the lists");
  // The counts are compared before the target is changed, so the old value survives the exception.
  EXPECT_EQ(Joined(R), "9;");
  B.Items().SetCount(2);
  // Halfway between 0 and 1 is 0.5, and the equal second items stay 2.
  R.AssignLerp(0.5, A, B);
  EXPECT_EQ(Joined(R), "0.5;2;");
  EXPECT_TRUE(R.CanAssignLerp());
  TMFInt32 I(nullptr, false, "i", {});
  EXPECT_FALSE(I.CanAssignLerp());

  TMFRotation R1(nullptr, false, "r", {TVector4{0, 0, 1, 0}}), R2(nullptr, false, "r", {TVector4{0, 1, 0, 2}});
  TMFRotation RR(nullptr, false, "r", {});
  RR.AssignLerp(0.5, R1, R2);
  ASSERT_EQ(RR.Count(), 1);
  // Rotations are blended number by number like plain vectors. The axis comes out as (0, 0.5,
  // 0.5), which is not of unit length, and the angle is the mean of 0 and 2.
  EXPECT_TRUE(TVector4::PerfectlyEquals(RR.Items()[0], TVector4{0, 0.5f, 0.5f, 1}));
  TMFDouble D1(nullptr, false, "d", {1}), D2(nullptr, false, "d", {3}), DR(nullptr, false, "d", {});
  DR.AssignLerp(0.25, D1, D2);
  EXPECT_EQ(DR.Items()[0], 1.5);

  // EqualsField allows a small tolerance: a difference of 0.00005 passes and one of 0.0002 does
  // not. The name has to match too, as the field "g" shows.
  TMFFloat X(nullptr, false, "f", {1.0f}), Y(nullptr, false, "f", {1.00005f}), Z(nullptr, false, "f", {1.0002f});
  TMFFloat Other(nullptr, false, "g", {1.0f});
  EXPECT_TRUE(X.EqualsField(Y));
  EXPECT_FALSE(X.EqualsField(Z));
  EXPECT_FALSE(X.EqualsField(Other));
  // For floats SameValue answers no even for the field itself, unlike for strings. Do not use it
  // as a test of equality without regard to the type.
  EXPECT_FALSE(X.SameValue(X));

  TMFColor C(nullptr, false, "c", {});
  TMFVec3f V(nullptr, false, "c", {TVector3{1, 0, 0}});
  // Types with the same kind of items can be copied across, here three-number vectors into colors.
  // The rotation below refuses four-number vectors although the count of numbers agrees, and the
  // message names both types.
  C.CopyValueFrom(V);
  EXPECT_EQ(C.Count(), 1);
  EXPECT_TRUE(C.EqualsField(V));
  TMFVec4f V4(nullptr, false, "r", {TVector4{}});
  TMFRotation Rot(nullptr, false, "r", {});
  EXPECT_EQ(ThrownMessage<EX3DFieldAssignInvalidClass>([&] { Rot.CopyValueFrom(V4); }),
            "Cannot assign VRML/X3D field r (MFRotation) from r (MFVec4f)");
  TMFLong Long(nullptr, false, "i", {1});
  TMFInt32 Int(nullptr, false, "i", {});
  // The same holds between the two integer types and from doubles into times, while assigning a
  // float list to a time list raises a conversion error.
  Int.CopyValueFrom(Long);
  EXPECT_EQ(Int.Items()[0], 1);
  TMFTime Time(nullptr, false, "t", {});
  Time.CopyValueFrom(D1);
  EXPECT_EQ(Time.Items()[0], 1);
  EXPECT_THROW(Time.Assign(A), EConvertError);
}

TEST(X3DMultFields, Sends) {
  TFakeScene Scene;
  TFakeNode Node;
  TMFVec3f V(&Node, true, "point", {});
  // The node has no scene yet, so the value is stored but no change is recorded. The counts below
  // therefore start from zero.
  V.Send({TVector3{1, 2, 3}});
  EXPECT_EQ(V.Count(), 1);
  Node.SetScene(&Scene);
  TMFVec3f Free(&Node, false, "point", {});
  // Sending equal vectors twice gives two changes, because this type does not filter out repeated
  // values.
  Free.Send(std::vector<TVector3>{TVector3{1, 2, 3}});
  Free.Send(std::vector<TVector3>{TVector3{1, 2, 3}});
  EXPECT_EQ(Scene.Changes.size(), 2u);
  TX3DField* Out = nullptr;
  // The receiver gets a field other than V itself. Its address is only compared here, never
  // followed, so the test does not rely on that field living on after the event.
  V.AddChangedReceiver(TX3DEventReceive::FromCallable(&Out, [&](TX3DEvent*, TX3DField* F, const TX3DTime&) { Out = F; }));
  TVector3List L;
  L.Add(TVector3{7, 8, 9});
  L.Add(TVector3{1, 1, 1});
  V.Send(L);
  ASSERT_NE(Out, nullptr);
  EXPECT_NE(Out, &V);
  EXPECT_EQ(V.Count(), 2);
  // Two changes came from Free and one from this Send; the one made before the scene was set is
  // missing.
  EXPECT_EQ(Scene.Changes.size(), 3u);
  TMFString S(&Node, true, "url", {});
  S.Send({"a", "b"});
  EXPECT_EQ(S.Count(), 2);
  EXPECT_EQ(Scene.Changes.size(), 4u);
  // Strings are different from vectors: sending the same list again is recognised as no change,
  // and the count stays at 4.
  S.Send({"a", "b"});
  EXPECT_EQ(Scene.Changes.size(), 4u);
}

TEST(X3DMultFields, WrongVertexIndexWarnings) {
  TWarnings W;
  TMFInt32 I(nullptr, false, "coordIndex", {});
  // Twelve calls give ten warnings. The tenth replaces the usual text with a notice that it is the
  // last, and the counter still runs on to 12.
  for (int K = 0; K < 12; ++K) I.WarnWrongVertexIndex("IndexedFaceSet", 100, 8);
  ASSERT_EQ(W.Count(), 10u);
  EXPECT_EQ(W.Items[0].second, "Wrong vertex index in indexed node IndexedFaceSet (not enough points in Coordinate "
                               "node defined: index is 100, we have only 8 vertices)");
  EXPECT_EQ(W.Items[9].second, "Wrong vertex index in indexed node IndexedFaceSet reported for the 10th time. Further "
                               "warnings regarding this field will not be reported (to avoid wasting time on printing "
                               "countless warnings...)");
  EXPECT_EQ(I.WrongVertexIndexWarnings(), 12);
}

TEST(X3DMultFields, AngleItems) {
  TX3DReader R("", V3());
  // The factor 0.5 is chosen for easy arithmetic, not as the true size of a degree. Values read as
  // angles are multiplied by it, so 2 and 4 become 1 and 2.
  R.UnitConversion("angle", "degree", 0.5);
  TMFFloat F(nullptr, false, "skyAngle", {});
  F.SetAngle(true);
  ParseClassic(F, "[2 4]", V3(), &R);
  EXPECT_EQ(Joined(F), "1;2;");
  // The flag is handed on to the field made for a single item; otherwise items read through it
  // would stay unscaled.
  EXPECT_TRUE(F.CreateItemField()->Angle());
  TMFRotation Rot(nullptr, false, "r", {});
  ParseClassic(Rot, "0 1 0 4", V3(), &R);
  // A rotation scales its fourth number without being flagged, since that is always an angle; 4
  // becomes 2 while the axis stays as written.
  EXPECT_EQ(Rot.Items()[0].W, 2);
}

TEST(X3DMultFields, IntegerItems) {
  TWarnings W;
  TMFInt32 I(nullptr, false, "i", {});
  // Hexadecimal items are accepted, and 3000000000 does not fit a signed 32-bit integer, so it is
  // stored as -1 with one warning and the list remains complete.
  ParseClassic(I, "[1 0x10 -3 3000000000]");
  ASSERT_EQ(I.Count(), 4);
  EXPECT_EQ(I.Items()[1], 16);
  EXPECT_EQ(I.Items()[3], -1);
  EXPECT_EQ(W.Count(), 1u);
  TX3DReader R("", V3());
  auto L = LexerFor("[1 2.5]");
  EXPECT_EQ(ThrownMessage<EX3DParserError>([&] { I.ReadValue(*L, R); }),
            "Error at line 1 column 7: Expected integer, got float 2.5");
}

// ---------------------------------------------------------------------------------------------
// Every registered type: parse, save, parse again, in both encodings.

TEST(X3DFieldsRegistry, RoundTripEveryType) {
  // The samples aim at the awkward values: the limits of 32-bit integers, an empty list, an empty
  // string, and text with quotes, backslashes and XML markup. A newly registered type needs a row
  // here and a higher count at the end.
  const std::pair<const char*, const char*> Samples[] = {
      {"SFBool", "TRUE"},
      {"MFBool", "[TRUE FALSE TRUE]"},
      {"SFFloat", "-2.5e-3"},
      {"MFFloat", "[0 0.1 1e10 -3]"},
      {"SFLong", "-7"},
      {"MFLong", "[1 2 -1 3 4 -1]"},
      {"SFInt32", "2147483647"},
      {"MFInt32", "[-2147483648 0]"},
      {"SFMatrix3f", "1 2 3 4 5 6 7 8 9.5"},
      {"MFMatrix3f", "[1 0 0 0 1 0 0 0 1, 2 0 0 0 2 0 0 0 2]"},
      {"SFMatrix", "1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1"},
      {"SFMatrix3d", "1 2 3 4 5 6 7 8 0.1"},
      {"MFMatrix3d", "[1 2 3 4 5 6 7 8 0.1]"},
      {"SFMatrix4f", "1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1"},
      {"MFMatrix4f", "[1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]"},
      {"SFMatrix4d", "1 0 0 0 0 1 0 0 0 0 1 0 0.1 0.2 0.3 1"},
      {"MFMatrix4d", "[]"},
      {"SFRotation", "0 1 0 3.14159"},
      {"MFRotation", "[0 1 0 1, 1 0 0 -0.5]"},
      {"SFString", "\"a \\\"quoted\\\" & <text>\\\\ 'x'\""},
      {"MFString", "[\"first\" \"a\\\"b\" \"c\\\\d & <e>\" \"\"]"},
      {"SFDouble", "0.123456789012345"},
      {"MFDouble", "[1e-300 2 0.1]"},
      {"SFTime", "1234567890.5"},
      {"MFTime", "[0 1.5]"},
      {"SFVec2f", "1 -2"},
      {"MFVec2f", "[1 2, 3 4, 5 6]"},
      {"SFVec3f", "1 2 3"},
      {"MFVec3f", "[1 2 3, 4 5 6]"},
      {"SFColor", "1 0.5 0"},
      {"MFColor", "[1 0 0, 0 1 0]"},
      {"SFVec4f", "1 2 3 4"},
      {"MFVec4f", "[1 2 3 4]"},
      {"SFVec2d", "0.1 0.2"},
      {"MFVec2d", "[0.1 0.2, 0.3 0.4]"},
      {"SFVec3d", "0.1 0.2 0.3"},
      {"MFVec3d", "[0.1 0.2 0.3]"},
      {"SFVec4d", "0.1 0.2 0.3 0.4"},
      {"MFVec4d", "[0.1 0.2 0.3 0.4, 1 2 3 4]"},
      {"SFColorRGBA", "1 0 0 0.5"},
      {"MFColorRGBA", "[1 0 0 0.5, 0 0 0 0]"},
  };
  int Checked = 0;
  for (const auto& [Type, Text] : Samples) {
    TX3DFieldClass Class = X3DFieldsManager().FieldClassByType(Type);
    ASSERT_NE(Class, nullptr) << Type;
    // Made without a default, the field cannot be left out on saving for being equal to it.
    std::unique_ptr<TX3DField> Original = Class->CreateWithoutDefault(nullptr, false, "value");
    ParseClassic(*Original, Text);
    // Classic: the saved value parses back to an equal value.
    std::unique_ptr<TX3DField> Classic = Class->CreateWithoutDefault(nullptr, false, "value");
    ParseClassic(*Classic, ValueText(*Original, encClassic));
    EXPECT_TRUE(Classic->EqualsField(*Original)) << Type << " classic: " << ValueText(*Original, encClassic);
    // XML: the saved attribute, as an XML reader gives it, read back.
    std::unique_ptr<TX3DField> Xml = Class->CreateWithoutDefault(nullptr, false, "value");
    TX3DReader R("", V3());
    // Declared inside the loop, so the count covers this type only. The XML reader reports bad
    // input as a warning instead of throwing, and a failed read would otherwise pass unnoticed up
    // to the comparison.
    TWarnings W;
    Xml->ReadXmlAttribute(XmlAttributeValue(*Original), R);
    EXPECT_EQ(W.Count(), 0u) << Type << " " << W.Last();
    EXPECT_TRUE(Xml->EqualsField(*Original)) << Type << " xml: " << XmlAttributeValue(*Original);
    // EqualsField tolerates small differences between floats, so the saved texts are compared too,
    // which catches digits lost on the way.
    EXPECT_EQ(ValueText(*Xml, encClassic), ValueText(*Original, encClassic)) << Type;
    ++Checked;
  }
  // Guards the number of samples: these 41 types and the three below make up the 44 that the
  // lookup test counts.
  EXPECT_EQ(Checked, 41);

  // The three that need more than a text: names, flags and pixels.
  const std::string Names[] = {"LEFT", "CENTER", "RIGHT"};
  // The value is an index into the names, with 3 as their number and 0 as the start. RIGHT is
  // therefore stored as 2.
  TSFEnum E(nullptr, false, "value", Names, 3, 0);
  ParseClassic(E, "RIGHT", V1());
  TSFEnum E2(nullptr, false, "value", Names, 3, 0);
  ParseClassic(E2, ValueText(E), V1());
  EXPECT_TRUE(E2.EqualsField(E));
  TSFEnum E3(nullptr, false, "value", Names, 3, 0);
  TX3DReader R1("", V1());
  E3.ReadXmlAttribute(XmlAttributeValue(E), R1);
  EXPECT_EQ(E3.Value(), 2);
  // The text uses parentheses and bars, which are tokens of their own only in version 1; later
  // versions would read the whole as a name.
  TSFBitMask M(nullptr, false, "value", {"SIDES", "BOTTOM", "TOP"}, "NONE", "ALL", {false, false, false});
  ParseClassic(M, "(SIDES|TOP)", V1());
  // The target starts with the flags set, so BOTTOM must really be cleared by the parse for the
  // two to be equal. The XML copy below does the same.
  TSFBitMask M2(nullptr, false, "value", {"SIDES", "BOTTOM", "TOP"}, "NONE", "ALL", {true, true, true});
  ParseClassic(M2, ValueText(M), V1());
  EXPECT_TRUE(M2.EqualsField(M));
  TSFBitMask M3(nullptr, false, "value", {"SIDES", "BOTTOM", "TOP"}, "NONE", "ALL", {true, true, true});
  M3.ReadXmlAttribute(XmlAttributeValue(M), R1);
  EXPECT_TRUE(M3.EqualsField(M));
  TSFImage I(nullptr, false, "value");
  // The header gives width 2, height 2 and 4 components, and one number follows for each of the
  // four pixels.
  ParseClassic(I, "2 2 4 0xFF000080 0x00FF00FF 0x0000FF00 0x12345678");
  for (TX3DEncoding Encoding : {encClassic, encXml}) {
    TSFImage I2(nullptr, false, "value");
    if (Encoding == encClassic) {
      ParseClassic(I2, ValueText(I));
    } else {
      TX3DReader R("", V3());
      I2.ReadXmlAttribute(XmlAttributeValue(I), R);
    }
    ASSERT_EQ(I2.Value()->Width(), 2u);
    // 2 times 2 pixels of 4 bytes make the 16 bytes compared. The width is asserted first, because
    // a smaller image would have fewer bytes to read.
    EXPECT_EQ(std::memcmp(I2.Value()->RawPixels(), I.Value()->RawPixels(), 16), 0);
  }
}

TEST(X3DFieldsRegistry, Lookups) {
  // The shared manager may already have been extended by other tests in the same run, so the
  // expected count is 44 or, with the two node types, 46.
  TX3DFieldsManager& M = X3DFieldsManager();
  // The node layer adds SFNode and MFNode when it is registered (by an earlier test of the run).
  const bool NodeFields = M.FieldClassByType("SFNode") != nullptr;
  EXPECT_EQ(M.Count(), NodeFields ? 46 : 44);
  EXPECT_EQ(M.FieldClassByType("MFNode") != nullptr, NodeFields);
  EXPECT_EQ(M.FieldClassByType("MFVec3f"), &TMFVec3f::StaticClassInfo());
  // Type names are matched with their case.
  EXPECT_EQ(M.FieldClassByType("mfvec3f"), nullptr);
  EXPECT_EQ(M.FieldClassByType("SFString"), &TSFString::StaticClassInfo());
  EXPECT_EQ(M.FieldClassByType("SFBitMask"), &TSFBitMask::StaticClassInfo());
  EXPECT_EQ(M.FieldClassByType("MFColorRGBA"), &TMFColorRGBA::StaticClassInfo());
  EXPECT_EQ(&X3DFieldsManager(), &M);
  // Every class makes its fields and events.
  TX3DFieldsManager Local;
  for (const char* Type : {"SFBool", "MFString", "SFImage", "SFEnum", "MFTime", "SFMatrix"}) {
    TX3DFieldClass C = Local.FieldClassByType(Type);
    ASSERT_NE(C, nullptr);
    std::unique_ptr<TX3DField> F = C->CreateWithoutDefault(nullptr, true, "x");
    EXPECT_EQ(F->X3DType(), Type);
    std::unique_ptr<TX3DEvent> E = C->MakeEvent(nullptr, "e", true);
    EXPECT_TRUE(E->InEvent());
  }
  EXPECT_EQ(Local.FieldClassByType("SFNode"), nullptr);
  // The added class raises the count, but looking up "SFString" still gives the string class
  // registered before it. Registering a class does not replace an earlier one.
  Local.RegisterFieldClass(&TSFStringEnum::StaticClassInfo());
  EXPECT_EQ(Local.Count(), 45);
  EXPECT_EQ(Local.FieldClassByType("SFString"), &TSFString::StaticClassInfo());
  EXPECT_NE(dynamic_cast<TMFTimeEvent*>(Local.FieldClassByType("MFTime")->MakeEvent(nullptr, "e", false).get()), nullptr);
}

TEST(X3DMultFields, Blending) {
  TMFVec3f F(nullptr, false, "keyValue", {TVector3{0, 0, 0}});
  // The value to return to is stored before partial values arrive.
  F.SaveResetValue();
  TPartialSend P1, P2;
  P1.Partial = 0.25f;
  P2.Partial = 0.75f;
  TMFVec3f A(nullptr, false, "", {TVector3{2, 4, 0}}), B(nullptr, false, "", {TVector3{6, 8, 0}});
  A.SetPartialSend(&P1);
  B.SetPartialSend(&P2);
  // The two sends carry weights 0.25 and 0.75 and are only gathered; the blend is worked out in
  // ApplyPartials, which must come after both.
  F.Send(A);
  F.Send(B);
  F.ApplyPartials();
  ASSERT_EQ(F.Count(), 1);
  // 0.25 times 2 plus 0.75 times 6 is 5, and for Y 0.25 times 4 plus 0.75 times 8 is 7. The order
  // of the sends alone would have left 6 and 8.
  EXPECT_FLOAT_EQ(F.Items()[0].X, 5.0f);
  EXPECT_FLOAT_EQ(F.Items()[0].Y, 7.0f);
  // Integer lists cannot blend: values of the animation fading out are ignored.
  TMFInt32 I(nullptr, false, "i", {1});
  TPartialSend Out;
  Out.FadingOut = true;
  TMFInt32 V(nullptr, false, "", {5});
  V.SetPartialSend(&Out);
  // The sender is fading out, so its 5 is dropped and the old 1 stays.
  I.Send(V);
  EXPECT_EQ(I.Items()[0], 1);
}

// Random texts never crash a parser: classic values fail with the classic read errors only,
// XML attributes at most warn.
TEST(X3DFieldsRegistry, RandomInput) {
  std::mt19937 Random(99);
  // Whole fragments of the syntax get deeper into the parsers than random bytes would. "65535
  // 65535 4" can act as an image header that claims about 17 billion bytes with no pixels behind
  // it, so the reader must cope with sizes the input cannot back up.
  const char* const Pieces[] = {"[", "]", "{", "}", "(", ")", "|", ",", ".", ":", "\"", "\\", "#", "\n", " ", "-",
                                "+", "0x", "1", "2.5", "e", "E+", "9999999999999999999999", "TRUE", "false", "IS",
                                "DEF", "abc", "\xC3\xA9", "'", "\x01", "4294967295", "65535 65535 4", "2 2 3"};
  TWarnings W;
  for (int N = 0; N < 300; ++N) {
    std::string Text;
    const int Count = static_cast<int>(Random() % 12);
    for (int I = 0; I < Count; ++I) Text += Pieces[Random() % (sizeof(Pieces) / sizeof(Pieces[0]))];
    {
      for (const char* Type : {"SFBool", "MFBool", "SFFloat", "MFFloat", "SFInt32", "MFInt32", "SFImage", "SFString",
                               "MFString", "SFRotation", "MFVec3f", "SFMatrix3f", "MFMatrix4d", "SFTime", "MFColor"}) {
        TX3DFieldClass C = X3DFieldsManager().FieldClassByType(Type);
        // One field serves the three versions in turn, so it must remain usable after a failed
        // read.
        std::unique_ptr<TX3DField> F = C->CreateWithoutDefault(nullptr, false, "f");
        for (TX3DVersion Version : {V1(), V2(), V3()}) {
          TX3DReader R("", Version);
          // This call stands outside the try block on purpose of the contract: an XML attribute
          // may warn but must not throw, and any exception here fails the test.
          F->ReadXmlAttribute(Text, R);
          try {
            // The lexer is built inside the try block because it reads its first token at once and
            // may already throw there.
            auto L = LexerFor(Text, Version);
            F->Parse(*L, R, true);
          } catch (const EX3DClassicReadError&) {
          }
        }
      }
    }
  }
  SUCCEED();
}

TEST(X3DMultFields, LongAndShortListsReadInTurn) {
  // Items gather in storage reused from list to list: each field still gets exactly its own.
  auto Numbers = [](int N, int Start) {
    std::string S = "[";
    for (int I = 0; I < N; ++I) S += ' ' + std::to_string(Start + I);
    return S + " ]";
  };
  TMFInt32 Long(nullptr, false, "long", {});
  TMFInt32 Short(nullptr, false, "short", {});
  TMFVec3f Points(nullptr, false, "point", {});
  TMFString Texts(nullptr, false, "texts", {});
  // The second round shifts the values by one, so items left over from the first would be noticed.
  for (int Round = 0; Round < 2; ++Round) {
    // The long list comes first on purpose: the three items read next must not drag any of its
    // 20000 along.
    ParseClassic(Long, Numbers(20000, Round));
    ParseClassic(Short, Numbers(3, 100 + Round));
    ParseClassic(Points, "[ 1 2 3, 4 5 6, 7 8 9 ]");
    ParseClassic(Texts, "[ \"a\" \"b\" ]");
    ASSERT_EQ(Long.Count(), 20000);
    // Steps of 997 check 21 places spread over the list, up to index 19940, instead of all of
    // them.
    for (int I = 0; I < 20000; I += 997) EXPECT_EQ(Long.Items()[I], Round + I);
    ASSERT_EQ(Short.Count(), 3);
    EXPECT_EQ(Short.Items()[0], 100 + Round);
    EXPECT_EQ(Short.Items()[2], 102 + Round);
    ASSERT_EQ(Points.Count(), 3);
    EXPECT_TRUE(TVector3::PerfectlyEquals(Points.Items()[2], TVector3{7, 8, 9}));
    ASSERT_EQ(Texts.Count(), 2);
    EXPECT_EQ(Texts.Items()[1], "b");
  }
  // A failure midway keeps the items before it, also after a long list.
  TX3DReader R("", V3());
  auto L = LexerFor("[ 1 2 x ]");
  EXPECT_THROW(Short.ReadValue(*L, R), EX3DParserError);
  // The list now holds the 1 and 2 read before the x, not the three items from the last round.
  ASSERT_EQ(Short.Count(), 2);
  EXPECT_EQ(Short.Items()[1], 2);
  // Reading an empty list after a failed one must start afresh, without the items gathered before
  // the error.
  ParseClassic(Short, "[ ]");
  EXPECT_EQ(Short.Count(), 0);
}
