// The JSON tree of the IFC code (parsing, access, conversions, printing) and the IFC-JSON value
// readers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "ifc/IfcTestUtils.h"
#include "ifc/TavrelInternalIfcJson.h"

namespace tavrel {
namespace {

// Pins down the JSON tree and the IFC value readers by comparing what they return, print or raise
// with literal expectations. The tree tests parse or build a TIfcJson, read it back through Find,
// the typed getters and the As... conversions, and check printing by parsing the printed text
// again. The reader tests pass small JSON texts through ParseIfcJson to the ReadIfc... functions
// while a TIfcWarnings object collects the warnings, so that object has to exist before a reader
// runs. JsonErrorOf turns an EJsonError into its message; an exception of an unrelated type passes
// through it and fails the test.
std::string JsonErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EJsonError& E) {
    return E.what();
  }
  return "(no EJsonError)";
}

// A JSON object is kept as an ordered list of members, not as a map. Lookup by name stops at the
// first match: with "a" given as 1 and later as 2, Find and GetInteger give 1, and the 2 is
// reached by index.
TEST(IfcJson, ObjectsKeepDuplicateMembersInOrder) {
  const TIfcJson V = ParseIfcJson(R"({"a": 1, "b": "x", "a": 2})");
  ASSERT_TRUE(V.IsObject());
  ASSERT_EQ(V.Count(), 3);
  EXPECT_EQ(V.Members(0).Name, "a");
  EXPECT_EQ(V.Members(1).Name, "b");
  EXPECT_EQ(V.Members(2).Name, "a");
  EXPECT_EQ(V.Members(2).Value.AsInteger(), 2);
  // ASSERT rather than EXPECT, because the next line dereferences the result.
  ASSERT_NE(V.Find("a"), nullptr);
  EXPECT_EQ(V.Find("a")->AsInteger(), 1);
  EXPECT_EQ(V.Find("A"), nullptr);  // names match exactly
  EXPECT_EQ(V.GetInteger("a", 0), 1);
  // Typed access gives the default for another kind or a missing member.
  EXPECT_EQ(V.GetString("a", "none"), "none");
  EXPECT_EQ(V.GetString("b", "none"), "x");
  // "b" holds the string "x". The typed getter goes by the kind of the member and falls back to 7,
  // where AsInteger on the same value would try to convert the text and raise.
  EXPECT_EQ(V.GetInteger("b", 7), 7);
  // An integer member does count as a float: the 1 comes back as 1.0, not as the default 0.5.
  EXPECT_EQ(V.GetFloat("a", 0.5), 1.0);
  EXPECT_TRUE(V.GetBoolean("c", true));
  EXPECT_EQ(V.GetArray("a"), nullptr);
  EXPECT_EQ(V.GetObject("b"), nullptr);
  // Find on something that is no object gives null instead of raising, unlike Items, which raises
  // for the wrong kind.
  EXPECT_EQ(ParseIfcJson("[1]").Find("a"), nullptr);
}

TEST(IfcJson, ParsesCommentsAndKeepsIntegersApartFromFloats) {
  // The line comment in the text needs its \n, or it would swallow the whole object.
  // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold; a parser that
  // went through double would give ...992.
  const TIfcJson V = ParseIfcJson(
      "// a model\n{\"big\": 9007199254740993, /* the range */ \"min\": -9223372036854775808,\n"
      "\"huge\": 18446744073709551615, \"f\": 1.0, \"e\": 1e2, \"list\": [true, null, \"s\"]}\n");
  ASSERT_EQ(V.Count(), 6);
  ASSERT_EQ(V.Find("big")->Kind(), jkInteger);
  EXPECT_EQ(V.Find("big")->AsInteger(), 9007199254740993);
  // The lowest 64-bit value has no positive counterpart, so a parser that read the digits first
  // and negated them afterwards would overflow here.
  EXPECT_EQ(V.Find("min")->AsInteger(), std::numeric_limits<int64_t>::min());
  // 18446744073709551615 is 2^64 - 1, above the signed 64-bit range. It becomes a float instead of
  // wrapping round to -1.
  EXPECT_EQ(V.Find("huge")->Kind(), jkFloat);
  // A fraction or an exponent makes the number a float even where its value is whole, as in 1.0
  // and 1e2.
  EXPECT_EQ(V.Find("f")->Kind(), jkFloat);
  EXPECT_EQ(V.Find("e")->Kind(), jkFloat);
  const TIfcJson* List = V.GetArray("list");
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->Count(), 3);
  EXPECT_TRUE(List->Items(0).IsBoolean());
  EXPECT_TRUE(List->Items(1).IsNull());
  EXPECT_EQ(List->Items(2).AsString(), "s");
  // The index equal to the count is the first one refused.
  EXPECT_EQ(JsonErrorOf([&] { List->Items(3); }), "JSON array index 3 out of range (count 3)");
  EXPECT_EQ(JsonErrorOf([&] { V.Items(0); }), "Cannot take an item of a JSON object");
}

TEST(IfcJson, PrintsWithTwoSpacesAndParsesBackEqual) {
  TIfcJson Root = TIfcJson::Object();
  Root.Add("type", TIfcJson("IfcWall"));
  // Add returns a reference to the value stored in the tree, so the items below go straight into
  // Root and not into a copy.
  TIfcJson& Coords = Root.Add("coordinates", TIfcJson::Array());
  Coords.Add(TIfcJson(1));
  Coords.Add(TIfcJson(2.0));
  Root.Add("none", TIfcJson::Object());
  // Adding a name that is already there appends a second member; the first "type" keeps its value
  // and its place, as the expected text shows.
  Root.Add("type", TIfcJson(nullptr));
  // The float 2.0 prints with its ".0", without which it would parse back as an integer and no
  // longer equal the original. A container with content takes one line per entry, an empty one
  // stays on its line as {}.
  EXPECT_EQ(IfcJsonToText(Root),
            "{\n  \"type\": \"IfcWall\",\n  \"coordinates\": [\n    1,\n    2.0\n  ],\n  \"none\": {},\n"
            "  \"type\": null\n}");

  // The first Add gives the new array inside Root, the second the object inside that array, so
  // Deep refers to a value two levels down.
  TIfcJson& Deep = Root.Add("deep", TIfcJson::Array()).Add(TIfcJson::Object());
  // The text mixes characters with a short escape, a control byte without one (\x07) and a
  // two-byte UTF-8 character, so that the parser has to undo several kinds of output.
  Deep.Add("text", TIfcJson("quote \" backslash \\ tab \t newline \n bell \x07 \xC4\x8D"));
  Deep.Add("floats", TIfcJson::Array());
  // Values that are hard to print exactly: 0.1 has no finite binary form, 5e-324 is the smallest
  // positive double, 1e300 needs an exponent and -0.0 has a sign that is easily lost. GetArray
  // gives a pointer to const, hence the cast before adding.
  for (double D : {0.1, -2.5, 1e300, 5e-324, 123456789.125, -0.0})
    const_cast<TIfcJson*>(Deep.GetArray("floats"))->Add(TIfcJson(D));
  // This maximum would round up to 2^63 if it passed through a double, and would then no longer
  // fit an integer.
  Deep.Add("ints", TIfcJson::Array()).Add(TIfcJson(std::numeric_limits<int64_t>::max()));
  Deep.Add("flags", TIfcJson::Array()).Add(TIfcJson(false));
  Deep.Add("empty", TIfcJson::Array());
  // An empty member name and an empty string are both valid JSON and have to survive the round
  // trip.
  Deep.Add("", TIfcJson(""));
  const std::string Text = IfcJsonToText(Root);
  // Root now holds "type" twice, so this equality also depends on the duplicates and their order
  // being kept.
  EXPECT_EQ(ParseIfcJson(Text), Root) << Text;
  // Not equal when a member differs in kind, value or order.
  TIfcJson Other = ParseIfcJson(Text);
  EXPECT_EQ(Other, Root);
  Other.Add("extra", TIfcJson(1));
  EXPECT_FALSE(Other == Root);
  // Equality compares kinds before numbers, so 1 and 1.0 differ although their values are the
  // same.
  EXPECT_FALSE(TIfcJson(1) == TIfcJson(1.0));
  // A float that is no finite number prints as null.
  TIfcJson Odd = TIfcJson::Array();
  // JSON has no notation for infinity. Such a value therefore does not survive a round trip as a
  // float.
  Odd.Add(TIfcJson(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(IfcJsonToText(Odd), "[\n  null\n]");
  EXPECT_EQ(JsonErrorOf([] { TIfcJson(1).Add(TIfcJson(2)); }), "Cannot add an item to a JSON integer");
  EXPECT_EQ(JsonErrorOf([] { TIfcJson::Array().Add("a", TIfcJson(2)); }), "Cannot add a member to a JSON array");
}

// S as a JSON string holds it: quote, backslash and control bytes escaped, the rest as it is.
std::string EscapedJsonString(const std::string& S) {
  // The expected text is built one byte at a time, apart from the printer's own way of copying
  // runs, so a slip at the edge of a run shows up as a difference.
  std::string Result = "\"";
  for (const char C : S) {
    switch (C) {
      case '"': Result += "\\\""; break;
      case '\\': Result += "\\\\"; break;
      case '\b': Result += "\\b"; break;
      case '\f': Result += "\\f"; break;
      case '\n': Result += "\\n"; break;
      case '\r': Result += "\\r"; break;
      case '\t': Result += "\\t"; break;
      default:
        if (static_cast<unsigned char>(C) < 0x20)
          Result += std::string("\\u00") + "0123456789abcdef"[C >> 4] + "0123456789abcdef"[C & 15];
        else
          Result += C;
    }
  }
  return Result + "\"";
}

// Strings print escaped whatever their length, escapes falling anywhere (the printer copies
// runs that need no escape whole, long strings in pieces).
TEST(IfcJson, PrintedStringsEscapeControlBytesAtAnyLength) {
  // Holds all 256 byte values, the zero byte among them, so the printer must go by the length of
  // the string and not stop at a terminator. It is not valid UTF-8, and the case table excludes it
  // from parsing back.
  std::string AllBytes;
  for (int C = 0; C < 256; ++C) AllBytes += static_cast<char>(C);
  std::string Mixed;
  // Every third piece carries the bytes that need attention; between them stand runs of x with
  // lengths 1, 2, 4, 5, 7 and so on. The changing lengths move the escapes to ever different
  // offsets.
  for (int I = 0; Mixed.size() < 20000; ++I) Mixed += I % 3 ? std::string(I % 4097, 'x') : "\"\\\n\x01 \xC4\x8D\x7F\t";
  // The fifth case has an escape after 4095 plain bytes and another after 4096 more, and the sixth
  // ends a run of 9000 with a three-byte character. Printing in pieces must neither lose nor
  // repeat a byte there.
  const struct {
    std::string S;
    bool Utf8;  // valid UTF-8, so that it parses back
  } Cases[] = {
      {"", true},
      {"plain", true},
      {AllBytes, false},
      {Mixed, true},
      {std::string(4095, 'a') + "\n" + std::string(4096, 'b') + "\x1f", true},
      {std::string(9000, 'z') + "\xE2\x82\xAC", true},
  };
  for (const auto& C : Cases) {
    const std::string Text = IfcJsonToText(TIfcJson(C.S));
    ASSERT_EQ(Text, EscapedJsonString(C.S)) << C.S.size();
    if (C.Utf8) {
      EXPECT_EQ(ParseIfcJson(Text).AsString(), C.S) << C.S.size();
    }
  }
  TIfcJson Object = TIfcJson::Object();
  Object.Add("key \"\x02\"", TIfcJson(1));
  EXPECT_EQ(IfcJsonToText(Object), "{\n  \"key \\\"\\u0002\\\"\": 1\n}");
}

// A text of megabytes comes out whole: the buffer grows under the text many times.
TEST(IfcJson, LongTextsPrintWhole) {
  TIfcJson Root = TIfcJson::Object();
  // Items refers into Root. It stays good through the loop because Root itself gets no further
  // member.
  TIfcJson& Items = Root.Add("items", TIfcJson::Array());
  std::string Expected = "{\n  \"items\": [";
  for (int I = 0; I < 200000; ++I) {
    // The comma belongs to the item that follows it, so item 0 gets none and the list ends without
    // a trailing one.
    Expected += I ? ",\n    " : "\n    ";
    // Odd numbers go in as strings and even ones as integers, which gives 0, "item 1", 2, "item 3"
    // and so on, so both kinds of output cross the points where the buffer grows.
    if (I % 2) {
      Items.Add(TIfcJson("item " + std::to_string(I)));
      Expected += "\"item " + std::to_string(I) + "\"";
    } else {
      Items.Add(TIfcJson(int64_t{I}));
      Expected += std::to_string(I);
    }
  }
  Expected += "\n  ]\n}";
  EXPECT_EQ(IfcJsonToText(Root), Expected);
}

TEST(IfcJson, Conversions) {
  // nullopt: the conversion raises EConvertError.
  const struct {
    // Each row gives one value and its four conversions. Strings are parsed: " 42" may start with
    // a blank, "2.5" is a float but raises as an integer, and TRUE is taken in capitals. Floats
    // round to the nearest integer with halves going to the even one, so 2.6 gives 3, 2.5 gives 2
    // and -3.5 gives -4. Numbers other than zero are true.
    TIfcJson V;
    const char* String;
    std::optional<int64_t> Integer;
    std::optional<double> Float;
    std::optional<bool> Boolean;
  } Cases[] = {
      {TIfcJson("abc"), "abc", {}, {}, {}},
      {TIfcJson(" 42"), " 42", 42, 42, {}},
      {TIfcJson("2.5"), "2.5", {}, 2.5, {}},
      {TIfcJson("TRUE"), "TRUE", {}, {}, true},
      {TIfcJson("false"), "false", {}, {}, false},
      {TIfcJson(int64_t{-7}), "-7", -7, -7, true},
      {TIfcJson(2.6), "2.6", 3, 2.6, true},
      {TIfcJson(2.5), "2.5", 2, 2.5, true},
      {TIfcJson(-3.5), "-3.5", -4, -3.5, true},
      {TIfcJson(0.0), "0", 0, 0, false},
      {TIfcJson(true), "true", 1, 1, true},
  };
  for (const auto& C : Cases) {
    const std::string Where = IfcJsonToText(C.V);
    // AsString is not the printer: the float 0.0 converts to "0" here, while IfcJsonToText keeps a
    // fraction on whole floats.
    EXPECT_EQ(C.V.AsString(), C.String) << Where;
    if (C.Integer)
      EXPECT_EQ(C.V.AsInteger(), *C.Integer) << Where;
    else
      EXPECT_THROW(C.V.AsInteger(), EConvertError) << Where;
    if (C.Float)
      EXPECT_EQ(C.V.AsFloat(), *C.Float) << Where;
    else
      EXPECT_THROW(C.V.AsFloat(), EConvertError) << Where;
    if (C.Boolean)
      EXPECT_EQ(C.V.AsBoolean(), *C.Boolean) << Where;
    else
      EXPECT_THROW(C.V.AsBoolean(), EConvertError) << Where;
  }
  // Null, arrays and objects convert to nothing.
  for (const TIfcJson& V : {TIfcJson(), TIfcJson::Array(), TIfcJson::Object()}) {
    // These kinds raise EJsonError, as there is nothing to convert, whereas a string with
    // unsuitable text raises EConvertError.
    EXPECT_THROW(V.AsString(), EJsonError);
    EXPECT_THROW(V.AsInteger(), EJsonError);
    EXPECT_THROW(V.AsFloat(), EJsonError);
    EXPECT_THROW(V.AsBoolean(), EJsonError);
  }
  EXPECT_EQ(JsonErrorOf([] { TIfcJson().AsString(); }), "Cannot convert JSON null to a string");
  // Floats that no 64-bit integer holds.
  for (double D : {9223372036854775808.0, -9223372036854775810.0 * 2, 1e30, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(TIfcJson(D).AsInteger(), EJsonError) << D;
  // -2^63 is exact as a double and is the lowest integer, so it converts. Its positive twin 2^63,
  // first in the loop above, is one past the maximum and raises; a range check has to treat the
  // two ends differently.
  EXPECT_EQ(TIfcJson(-9223372036854775808.0).AsInteger(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(JsonErrorOf([] { ParseIfcJson("1e30").AsInteger(); }),
            "Cannot convert JSON float 1e+30 to a 64-bit integer");
}

TEST(IfcJson, BadTextRaisesJsonError) {
  // One level more than allowed. The message shows the limit to be 256, so this is 257 opening
  // brackets, properly closed, and depth is its one fault.
  const std::string Deep = std::string(IfcJsonMaxDepth + 1, '[') + std::string(IfcJsonMaxDepth + 1, ']');
  EXPECT_EQ(JsonErrorOf([&] { ParseIfcJson(Deep); }), "Invalid JSON: nested deeper than 256 levels");
  // Exactly 256 levels still parse, so the limit is inclusive.
  const std::string AtLimit = std::string(IfcJsonMaxDepth, '[') + std::string(IfcJsonMaxDepth, ']');
  EXPECT_TRUE(ParseIfcJson(AtLimit).IsArray());
  // Unbalanced text far deeper than the limit is refused before it is parsed.
  EXPECT_THROW(ParseIfcJson(std::string(100000, '[')), EJsonError);
  const char* Bad[] = {"", "{\"a\": }", "[1, 2", "{\"a\" 1}", "nul", "[1,]", "\"\xFF\"", "{} x", "/* open"};
  for (const char* Text : Bad) {
    const std::string Message = JsonErrorOf([&] { ParseIfcJson(Text); });
    EXPECT_TRUE(Message.starts_with("Invalid JSON: ")) << Text << ": " << Message;
    EXPECT_NE(Message.find("line 1, column "), std::string::npos) << Text << ": " << Message;
  }
  const std::string Message = JsonErrorOf([] { ParseIfcJson("[1,\n  x]"); });
  EXPECT_NE(Message.find("line 2, column 3"), std::string::npos) << Message;
}

// ---------------------------------------------------------------------------------------------
// Value readers

std::string VectorText(const TVector3& V) { return Format("%g %g %g", V.X, V.Y, V.Z); }

TEST(IfcJsonValues, ReadersTakeTheirWrappings) {
  using TRead = std::function<std::string(const TIfcJson&, const std::string&)>;
  const TRead String = [](const TIfcJson& V, const std::string& P) { return ReadIfcString(V, P); };
  const TRead Integer = [](const TIfcJson& V, const std::string& P) { return std::to_string(ReadIfcInteger(V, P)); };
  const TRead Logical = [](const TIfcJson& V, const std::string& P) {
    return std::string(ReadIfcLogical(V, P) ? "true" : "false");
  };
  const TRead Float = [](const TIfcJson& V, const std::string& P) { return Format("%g", ReadIfcFloat(V, P)); };
  const TRead Vector3 = [](const TIfcJson& V, const std::string& P) { return VectorText(ReadIfcVector3(V, P)); };
  const TRead Vector2 = [](const TIfcJson& V, const std::string& P) {
    const TVector2 R = ReadIfcVector2(V, P);
    return Format("%g %g", R.X, R.Y);
  };
  const TRead Vector4 = [](const TIfcJson& V, const std::string& P) {
    const TVector4 R = ReadIfcVector4(V, P);
    return Format("%g %g %g %g", R.X, R.Y, R.Z, R.W);
  };
  const TRead Vector3Integer = [](const TIfcJson& V, const std::string& P) {
    const TVector3Integer R = ReadIfcVector3Integer(V, P);
    return Format("%d %d %d", R.X, R.Y, R.Z);
  };
  const std::string StringWarning =
      "IFC|IFC field \"IfcWall.name\" is a JSON object, but not of a type we recognize as a string (like "
      "\"IfcLabel\" or \"IfcText\"), ignoring";
  const std::string NotVector = "IFC|Cannot read vector: IFC field \"IfcWall.name\" is not a JSON array or object";
  // The path matters as well as the JSON: for this field a string wrapped as IfcReal is read,
  // while the same wrapping under "IfcWall.name" is refused with a warning.
  const std::string Nominal = "IfcPropertySingleValue.nominalValue";
  // A wrapping of an unknown type gives the default and a warning; a known type around a value of
  // the wrong kind gives the default silently. For an integer, {"type": "IfcReal", "value": 7}
  // gives 0 with a warning and {"type": "IfcInteger", "value": "7"} gives 0 without one. Vectors
  // fill missing components with 0 and drop surplus ones. An integer vector keeps the low 32 bits
  // of a component: 4294967297 is 2^32 + 1 and reads as 1.
  const struct {
    // A reference to one of the function objects above, which live until the end of the test and
    // so outlast the table.
    const TRead& Read;
    const char* Json;
    std::string Path;
    const char* Expected;
    std::string Warning;
  } Cases[] = {
      {String, R"("abc")", "IfcWall.name", "abc", ""},
      {String, R"({"type": "IfcLabel", "value": "abc"})", "IfcWall.name", "abc", ""},
      {String, R"({"type": "IfcReal", "value": "abc"})", "IfcWall.name", "", StringWarning},
      {String, R"({"type": "IfcLabel", "value": 5})", "IfcWall.name", "", ""},
      {String, R"({"type": "IfcLabel"})", "IfcWall.name", "", ""},
      {String, R"({"value": "abc"})", "IfcWall.name", "", StringWarning},
      {String, R"({"type": "IfcReal", "value": "2.5"})", Nominal, "2.5", ""},
      {String, R"({"type": "IfcReal", "value": 2.5})", Nominal, "", ""},
      {String, "12", "IfcWall.name", "12", ""},
      {Integer, "2.6", "IfcWall.name", "3", ""},
      {Integer, R"({"type": "IfcInteger", "value": 7})", "IfcWall.name", "7", ""},
      {Integer, R"({"type": "IfcInteger", "value": 7.5})", "IfcWall.name", "8", ""},
      {Integer, R"({"type": "IfcInteger", "value": "7"})", "IfcWall.name", "0", ""},
      {Integer, R"({"type": "IfcReal", "value": 7})", "IfcWall.name", "0",
       "IFC|IFC field \"IfcWall.name\" is a JSON object, but not of type \"IfcTimeStamp\" or \"IfcDimensionCount\", "
       "ignoring"},
      {Logical, R"({"type": "IfcBoolean", "value": true})", "IfcWall.name", "true", ""},
      {Logical, R"({"type": "IfcLogical", "value": "UNKNOWN"})", "IfcWall.name", "false", ""},
      {Logical, "true", "IfcWall.name", "true", ""},
      {Logical, R"({"type": "IfcLabel", "value": true})", "IfcWall.name", "false",
       "IFC|IFC field \"IfcWall.name\" is a JSON object, but not of type \"IfcLogical\", ignoring"},
      {Float, R"({"type": "IfcLengthMeasure", "value": 2})", "IfcWall.name", "2", ""},
      {Float, "0.25", "IfcWall.name", "0.25", ""},
      {Float, R"({"type": "IfcReal", "value": "2"})", "IfcWall.name", "0", ""},
      {Float, R"({"type": 5, "value": 2})", "IfcWall.name", "0",
       "IFC|IFC field \"IfcWall.name\" is a JSON object, but not of type \"IfcReal\" or \"IfcLengthMeasure\" or "
       "\"IfcPositiveLengthMeasure\", ignoring"},
      {Float, R"({"type": "IfcVolumeMeasure", "value": 2})", "IfcWall.name", "0",
       "IFC|IFC field \"IfcWall.name\" is a JSON object, but not of type \"IfcReal\" or \"IfcLengthMeasure\" or "
       "\"IfcPositiveLengthMeasure\", ignoring"},
      {Vector3, "[1, 2]", "IfcWall.name", "1 2 0", ""},
      {Vector3, "[1, 2, 3, 4]", "IfcWall.name", "1 2 3", ""},
      {Vector3, "[]", "IfcWall.name", "0 0 0", ""},
      {Vector3, R"({"type": "IfcCartesianPoint", "coordinates": [4, 5, 6]})", "IfcWall.name", "4 5 6", ""},
      {Vector3, R"({"parameterValues": [0.5]})", "IfcWall.name", "0.5 0 0", ""},
      {Vector3, R"({"type": "", "parameterValues": [0.5]})", "IfcWall.name", "0.5 0 0", ""},
      {Vector3, R"({"type": "IfcDirection", "directionRatios": [1, 0, 0]})", "IfcWall.name", "0 0 0",
       "IFC|Cannot read vector: IFC field \"IfcWall.name\" is a JSON object, but not of type \"IfcCartesianPoint\" or "
       "with \"parameterValues\""},
      {Vector3, R"({"type": "IfcCartesianPoint", "coordinates": 4})", "IfcWall.name", "0 0 0",
       "IFC|Cannot read vector: IFC field \"IfcWall.name\" is a JSON object, but not of type \"IfcCartesianPoint\" or "
       "with \"parameterValues\""},
      {Vector3, "7", "IfcWall.name", "0 0 0", NotVector},
      {Vector3, R"([{"type": "IfcLengthMeasure", "value": 1}, 2, 3])", "IfcWall.name", "1 2 3", ""},
      {Vector2, "[1, 2, 3]", "IfcWall.name", "1 2", ""},
      {Vector4, "[1, 2, 3]", "IfcWall.name", "1 2 3 0", ""},
      {Vector3Integer, R"({"positiveIntegers": [1, 2, 3]})", "IfcWall.name", "1 2 3", ""},
      {Vector3Integer, R"({"type": "IfcCartesianPoint", "coordinates": [1, 2, 3]})", "IfcWall.name", "0 0 0",
       "IFC|Cannot read vector: IFC field \"IfcWall.name\" is a JSON object, but not of type \"IfcCartesianPoint\""},
      {Vector3Integer, "[4294967297, -1, 2.6]", "IfcWall.name", "1 -1 3", ""},
      {Vector3Integer, "\"1 2 3\"", "IfcWall.name", "0 0 0", NotVector},
  };
  for (const auto& C : Cases) {
    // A new collector per case, made before the reader runs, so that a warning is counted for the
    // JSON that caused it.
    TIfcWarnings Warnings;
    EXPECT_EQ(C.Read(ParseIfcJson(C.Json), C.Path), C.Expected) << C.Json;
    if (C.Warning.empty())
      EXPECT_TRUE(Warnings.Items.empty()) << C.Json;
    else
      EXPECT_EQ(Warnings.Items, std::vector<std::string>{C.Warning}) << C.Json;
  }
}

TEST(IfcJsonValues, EveryAcceptedTypeName) {
  // One collector spans the whole test. The single warning expected at the end belongs to the
  // misspelt name, which also proves that none of the accepted names warned.
  TIfcWarnings Warnings;
  for (const char* Type : {"IfcLabel", "IfcText", "IfcIdentifier", "IfcPresentableText", "IfcBoxAlignment"})
    EXPECT_EQ(ReadIfcString(ParseIfcJson(Format(R"({"type": "%s", "value": "v"})", Type)), "X.y"), "v") << Type;
  for (const char* Type :
       {"IfcTimeStamp", "IfcDimensionCount", "IfcCardinalPointReference", "IfcInteger", "IfcPositiveInteger"})
    EXPECT_EQ(ReadIfcInteger(ParseIfcJson(Format(R"({"type": "%s", "value": 9})", Type)), "X.y"), 9) << Type;
  for (const char* Type : {"IfcLogical", "IfcBoolean"})
    EXPECT_TRUE(ReadIfcLogical(ParseIfcJson(Format(R"({"type": "%s", "value": true})", Type)), "X.y")) << Type;
  for (const char* Type : {"IfcPositiveLengthMeasure", "IfcNonNegativeLengthMeasure", "IfcLengthMeasure", "IfcReal",
                           "IfcAreaMeasure", "IfcParameterValue"})
    EXPECT_EQ(ReadIfcFloat(ParseIfcJson(Format(R"({"type": "%s", "value": 1.5})", Type)), "X.y"), 1.5) << Type;
  // Case matters: a type name in other letters is a wrapping no reader takes.
  EXPECT_EQ(ReadIfcString(ParseIfcJson(R"({"type": "ifclabel", "value": "v"})"), "X.y"), "");
  EXPECT_EQ(Warnings.Items.size(), 1u);
}

TEST(IfcJsonValues, ConversionErrorsPassThrough) {
  // A bare value is converted, so null raises here. This differs from a wrapped value of the wrong
  // kind, for which the readers return their default.
  EXPECT_THROW(ReadIfcString(ParseIfcJson("null"), "X.y"), EJsonError);
  EXPECT_THROW(ReadIfcInteger(ParseIfcJson("null"), "X.y"), EJsonError);
  EXPECT_THROW(ReadIfcFloat(ParseIfcJson("[1]"), "X.y"), EJsonError);
  // The kind is right but the text is no number, hence the other exception type.
  EXPECT_THROW(ReadIfcInteger(ParseIfcJson(R"("abc")"), "X.y"), EConvertError);
  EXPECT_THROW(ReadIfcLogical(ParseIfcJson(R"("abc")"), "X.y"), EConvertError);
  // 1e19 lies above the 64-bit maximum of about 9.22e18 and is refused rather than cut to the
  // range.
  EXPECT_THROW(ReadIfcInteger(ParseIfcJson("1e19"), "X.y"), EJsonError);
  // Inside a known wrapping a float is an accepted kind, so it reaches the conversion and fails
  // there on its range.
  EXPECT_THROW(ReadIfcInteger(ParseIfcJson(R"({"type": "IfcInteger", "value": -1e300})"), "X.y"), EJsonError);
  EXPECT_THROW(ReadIfcVector3Integer(ParseIfcJson("[1e30]"), "X.y"), EJsonError);
  // A component that is present but null raises, while a component that is absent counts as 0.
  EXPECT_THROW(ReadIfcVector3(ParseIfcJson("[null]"), "X.y"), EJsonError);
}

}  // namespace
}  // namespace tavrel
