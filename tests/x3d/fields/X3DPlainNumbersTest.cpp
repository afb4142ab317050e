// XML attribute values read in place must give exactly what the classic parser gives: the same
// values, bit for bit, and the same warnings, for plain numbers and for everything that makes
// the in-place reading give up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "X3DFieldsTestUtils.h"

using namespace tavrel;
using namespace x3dtest;

namespace {

// The value of a field as raw bytes (items of a list one after another).
template <class TField>
std::string ValueBytes(const TField& F) {
  if constexpr (requires { F.Items().ItemsPointer(); }) {
    const auto& L = F.Items();
    return std::to_string(L.Count()) + ":" +
           std::string(reinterpret_cast<const char*>(L.ItemsPointer()), static_cast<size_t>(L.Count()) * sizeof(*L.ItemsPointer()));
  } else if constexpr (requires { F.GetValue(); }) {
    const auto V = F.GetValue();
    return std::string(reinterpret_cast<const char*>(&V), sizeof(V));
  } else {
    const auto V = F.Value();
    return std::string(reinterpret_cast<const char*>(&V), sizeof(V));
  }
}

struct TOutcome {
  std::string Value;
  std::vector<std::pair<std::string, std::string>> Warnings;
};

// Reads Text into a fresh field made by Make, in place (when allowed) or through the lexer.
template <class TField>
TOutcome Read(const std::function<std::unique_ptr<TField>()>& Make, const std::string& Text, bool Classic,
              const TX3DReader& Reader) {
  TWarnings W;
  std::unique_ptr<TField> F = Make();
  TX3DReader R(Reader);
  if (Classic)
    F->ReadXmlAttributeClassic(Text, R);
  else
    F->ReadXmlAttribute(Text, R);
  return {ValueBytes(*F), W.Items};
}

template <class TField>
void ExpectSame(const char* FieldName, const std::function<std::unique_ptr<TField>()>& Make,
                const std::vector<std::string>& Texts, const TX3DReader& Reader) {
  for (const std::string& T : Texts) {
    const TOutcome Plain = Read<TField>(Make, T, false, Reader);
    const TOutcome Classic = Read<TField>(Make, T, true, Reader);
    EXPECT_EQ(Plain.Value, Classic.Value) << FieldName << " value of \"" << T << "\"";
    EXPECT_EQ(Plain.Warnings, Classic.Warnings) << FieldName << " warnings of \"" << T << "\"";
  }
}

// Single values and their neighbours: signs, fractions, exponents, separators, trailing text,
// hexadecimal, words, quotes, comments, the limits of 32 and 64 bits, long mantissas.
const std::vector<std::string> Texts = {
    "",
    "   ",
    ",",
    "0",
    "-0",
    "+0",
    "-0.0",
    "+7",
    "007",
    "1",
    "-1",
    "12345",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967296",
    "999999999999999999",
    "9999999999999999999",
    "99999999999999999999999",
    "1.5",
    "-1.5",
    ".5",
    "-.5",
    "+.5",
    "5.",
    "-5.",
    ".",
    "-",
    "+",
    "+-1",
    "--1",
    "1e3",
    "1E3",
    "1e+3",
    "1e-3",
    "1.5e-7",
    "-2.5E+10",
    "1.e2",
    ".5e1",
    "1e",
    "1e+",
    "1e-",
    "1ex",
    "1e99999",
    "1e400",
    "-1e400",
    "1e-400",
    "4.9e-324",
    "2.2250738585072014e-308",
    "1e-310",
    "1.7976931348623157e308",
    "0.1",
    "0.3",
    "3.14159265358979323846264338327950288",
    "123456789012345678901234567890",
    "9007199254740993",
    "9007199254740993.0",
    "0.000000000000000000000000000001",
    "1e22",
    "1e23",
    "123.456e-20",
    "0x10",
    "0X10",
    "-0x1F",
    "0xZZ",
    "1.5.3",
    "1-2",
    "1+2",
    "1..2",
    "NaN",
    "nan",
    "inf",
    "-inf",
    "Infinity",
    "true",
    "false",
    "TRUE",
    "FALSE",
    "True",
    "truex",
    "true false",
    " true ",
    "1 true",
    "\"1\"",
    "'1'",
    "\"unterminated",
    "1 # comment",
    "# comment\n1",
    "1#2",
    "1 2",
    "1,2",
    "1, 2,",
    ",,1,,2,,",
    "1\t2\n3\r4",
    "1 2 3",
    "1 2 3 ",
    "  1 2 3  ",
    "1,2,3",
    "1, 2, 3, 4, 5, 6",
    "1 2 3 4",
    "1 2 3 4 5",
    "1 2 3 4 5 6 7 8",
    "1 2 3 4 5 6 7 8 9",
    "0 1 0 1.5708",
    "0 0 1 -3.14159 1 0 0 0.5",
    "1 2 x",
    "1 2 3 x",
    "1 2 3 \"",
    "1 2 3 [",
    "1 2 3 ]",
    "1 2 3 {",
    "1 2 3 .",
    "[1 2 3]",
    "1 2 3 -1 4 5 6 -1",
    "1 2 0x3",
    "1 2 3e",
    "1.5 -1 2",
    "\x01",
    "1\x01",
    "1 \xC3\xA9",
    "\xC3\xA9",
    "1\v2",
    "1\f2",
};

TEST(X3DPlainNumbers, SameAsClassicParser) {
  for (const TX3DVersion Version : {TX3DVersion{2, 0}, TX3DVersion{3, 3}, TX3DVersion{4, 1}}) {
    TX3DReader Reader("", Version);
    SCOPED_TRACE("version " + std::to_string(Version.Major));
    ExpectSame<TSFFloat>("SFFloat", [] { return std::make_unique<TSFFloat>(nullptr, false, "f", 9.0f); }, Texts,
                         Reader);
    ExpectSame<TSFFloat>("SFFloat non-negative", [] {
      auto F = std::make_unique<TSFFloat>(nullptr, false, "f", 9.0f);
      F->SetMustBeNonnegative(true);
      return F;
    }, Texts, Reader);
    ExpectSame<TSFDouble>("SFDouble", [] { return std::make_unique<TSFDouble>(nullptr, false, "d", 9.0); }, Texts,
                          Reader);
    ExpectSame<TSFTime>("SFTime", [] { return std::make_unique<TSFTime>(nullptr, false, "t", 9.0); }, Texts, Reader);
    ExpectSame<TSFInt32>("SFInt32", [] { return std::make_unique<TSFInt32>(nullptr, false, "i", 9); }, Texts, Reader);
    ExpectSame<TSFInt32>("SFInt32 non-negative", [] {
      auto F = std::make_unique<TSFInt32>(nullptr, false, "i", 9);
      F->SetMustBeNonnegative(true);
      return F;
    }, Texts, Reader);
    ExpectSame<TSFBool>("SFBool", [] { return std::make_unique<TSFBool>(nullptr, false, "b", true); }, Texts, Reader);
    ExpectSame<TSFVec2f>("SFVec2f", [] { return std::make_unique<TSFVec2f>(nullptr, false, "v", TVector2{9, 9}); },
                         Texts, Reader);
    ExpectSame<TSFVec3f>("SFVec3f", [] { return std::make_unique<TSFVec3f>(nullptr, false, "v", TVector3{9, 9, 9}); },
                         Texts, Reader);
    ExpectSame<TSFColorRGBA>("SFColorRGBA", [] {
      return std::make_unique<TSFColorRGBA>(nullptr, false, "c", TVector4{9, 9, 9, 9});
    }, Texts, Reader);
    ExpectSame<TSFVec3d>("SFVec3d", [] {
      return std::make_unique<TSFVec3d>(nullptr, false, "v", TVector3Double{9, 9, 9});
    }, Texts, Reader);
    ExpectSame<TSFRotation>("SFRotation", [] {
      return std::make_unique<TSFRotation>(nullptr, false, "r", TVector3{0, 0, 1}, 0.0f);
    }, Texts, Reader);
    ExpectSame<TSFMatrix3f>("SFMatrix3f", [] { return std::make_unique<TSFMatrix3f>(nullptr, false, "m"); }, Texts,
                            Reader);
    ExpectSame<TMFInt32>("MFInt32", [] { return std::make_unique<TMFInt32>(nullptr, false, "i", std::vector<int32_t>{9}); },
                         Texts, Reader);
    ExpectSame<TMFFloat>("MFFloat", [] { return std::make_unique<TMFFloat>(nullptr, false, "f", std::vector<float>{9}); },
                         Texts, Reader);
    ExpectSame<TMFDouble>("MFDouble", [] {
      return std::make_unique<TMFDouble>(nullptr, false, "d", std::vector<double>{9});
    }, Texts, Reader);
    ExpectSame<TMFTime>("MFTime", [] { return std::make_unique<TMFTime>(nullptr, false, "t", std::vector<double>{9}); },
                        Texts, Reader);
    ExpectSame<TMFVec2f>("MFVec2f", [] { return std::make_unique<TMFVec2f>(nullptr, false, "v"); }, Texts, Reader);
    ExpectSame<TMFVec3f>("MFVec3f", [] { return std::make_unique<TMFVec3f>(nullptr, false, "v"); }, Texts, Reader);
    ExpectSame<TMFColor>("MFColor", [] { return std::make_unique<TMFColor>(nullptr, false, "c"); }, Texts, Reader);
    ExpectSame<TMFVec4d>("MFVec4d", [] { return std::make_unique<TMFVec4d>(nullptr, false, "v"); }, Texts, Reader);
    ExpectSame<TMFRotation>("MFRotation", [] { return std::make_unique<TMFRotation>(nullptr, false, "r"); }, Texts,
                            Reader);
    ExpectSame<TMFMatrix3f>("MFMatrix3f", [] { return std::make_unique<TMFMatrix3f>(nullptr, false, "m"); }, Texts,
                            Reader);
    ExpectSame<TMFMatrix4d>("MFMatrix4d", [] { return std::make_unique<TMFMatrix4d>(nullptr, false, "m"); }, Texts,
                            Reader);
  }
}

TEST(X3DPlainNumbers, AngleFactorAsClassicParser) {
  TX3DReader Reader("", TX3DVersion{3, 3});
  Reader.UnitConversion("angle", "degree", 0.017453292519943295);
  const std::vector<std::string> Angles = {"90", "-45.5", "0 1 0 90", "1 0 0 180 0 0 1 -30", "1e2", "0 1 0"};
  ExpectSame<TSFFloat>("SFFloat angle", [] {
    auto F = std::make_unique<TSFFloat>(nullptr, false, "a", 0.0f);
    F->SetAngle(true);
    return F;
  }, Angles, Reader);
  ExpectSame<TSFDouble>("SFDouble angle", [] {
    auto F = std::make_unique<TSFDouble>(nullptr, false, "a", 0.0);
    F->SetAngle(true);
    return F;
  }, Angles, Reader);
  ExpectSame<TMFFloat>("MFFloat angle", [] {
    auto F = std::make_unique<TMFFloat>(nullptr, false, "a");
    F->SetAngle(true);
    return F;
  }, Angles, Reader);
  ExpectSame<TSFRotation>("SFRotation angle", [] { return std::make_unique<TSFRotation>(nullptr, false, "r"); },
                          Angles, Reader);
  ExpectSame<TMFRotation>("MFRotation angle", [] { return std::make_unique<TMFRotation>(nullptr, false, "r"); },
                          Angles, Reader);
}

// Random plain lists, long ones included, through both paths.
TEST(X3DPlainNumbers, LongListsAsClassicParser) {
  uint32_t Seed = 12345;
  auto Next = [&] {
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
  };
  std::vector<std::string> Lists;
  for (int L = 0; L < 6; ++L) {
    std::string S;
    const int N = L == 5 ? 300000 : 30 + L * 100;
    for (int I = 0; I < N; ++I) {
      switch (Next() % 6) {
        case 0: S += std::to_string(static_cast<int32_t>(Next()) - 4000000); break;
        case 1: S += std::to_string(Next() % 1000) + "." + std::to_string(Next() % 100000); break;
        case 2: S += "-" + std::to_string(Next() % 10) + "." + std::to_string(Next()) + "e-" + std::to_string(Next() % 40); break;
        case 3: S += std::to_string(Next()) + std::to_string(Next()) + "." + std::to_string(Next()) + std::to_string(Next()); break;
        case 4: S += "." + std::to_string(Next() % 1000); break;
        default: S += std::to_string(Next() % 100); break;
      }
      S += (Next() % 5 == 0) ? ", " : " ";
    }
    Lists.push_back(S);
  }
  TX3DReader Reader("", TX3DVersion{4, 0});
  ExpectSame<TMFFloat>("MFFloat", [] { return std::make_unique<TMFFloat>(nullptr, false, "f"); }, Lists, Reader);
  ExpectSame<TMFDouble>("MFDouble", [] { return std::make_unique<TMFDouble>(nullptr, false, "d"); }, Lists, Reader);
  ExpectSame<TMFVec3f>("MFVec3f", [] { return std::make_unique<TMFVec3f>(nullptr, false, "v"); }, Lists, Reader);
  ExpectSame<TMFInt32>("MFInt32", [] { return std::make_unique<TMFInt32>(nullptr, false, "i"); }, Lists, Reader);
}

TEST(X3DPlainNumbers, PlainFormsAreReadInPlace) {
  TX3DReader Reader("", TX3DVersion{4, 0});
  TMFVec3f V(nullptr, false, "v");
  EXPECT_TRUE(V.ReadXmlAttributePlain("1 2 3, 4.5 -5e-1 .25", Reader));
  ASSERT_EQ(V.Items().Count(), 2);
  EXPECT_TRUE(TVector3::PerfectlyEquals(V.Items()[1], TVector3{4.5f, -0.5f, 0.25f}));
  TMFInt32 I(nullptr, false, "i");
  EXPECT_TRUE(I.ReadXmlAttributePlain("0 1 2 -1", Reader));
  EXPECT_EQ(I.Items().Count(), 4);
  // Given up, the field unchanged.
  EXPECT_FALSE(I.ReadXmlAttributePlain("0 1 0x2 -1", Reader));
  EXPECT_FALSE(I.ReadXmlAttributePlain("1.0", Reader));
  EXPECT_EQ(I.Items().Count(), 4);
  EXPECT_FALSE(V.ReadXmlAttributePlain("1 2", Reader));
  EXPECT_EQ(V.Items().Count(), 2);
  TSFBool B(nullptr, false, "b", false);
  EXPECT_TRUE(B.ReadXmlAttributePlain(" true ", Reader));
  EXPECT_TRUE(B.Value());
  EXPECT_FALSE(B.ReadXmlAttributePlain("1", Reader));
}

}  // namespace
