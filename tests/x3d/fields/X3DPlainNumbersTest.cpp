// XML attribute values read in place must give exactly what the classic parser gives: the same
// values, bit for bit, and the same warnings, for plain numbers and for everything that makes
// the in-place reading give up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "X3DFieldsTestUtils.h"
#include "base/TavrelLog.h"
#include "x3d/fields/X3DPlainNumbers.h"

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

// The text in a heap block of exactly its size, so that reading past its end is caught by the
// address sanitizer, and both paths read from there.
template <class TField>
TOutcome ReadExact(const std::function<std::unique_ptr<TField>()>& Make, const std::string& Text, bool Classic,
                   const TX3DReader& Reader, bool* ReadInPlace = nullptr) {
  TWarnings W;
  std::unique_ptr<TField> F = Make();
  TX3DReader R(Reader);
  const std::unique_ptr<char[]> Block(new char[Text.size() + (Text.empty() ? 1 : 0)]);
  std::memcpy(Block.get(), Text.data(), Text.size());
  const std::string_view View(Block.get(), Text.size());
  if (Classic) {
    F->ReadXmlAttributeClassic(View, R);
  } else {
    const bool Plain = F->ReadXmlAttributePlain(View, R);
    if (ReadInPlace) *ReadInPlace = Plain;
    if (!Plain) F->ReadXmlAttributeClassic(View, R);
  }
  return {ValueBytes(*F), W.Items};
}

// Number texts made at random from fragments: signs, runs of digits of any length (leading zeros
// included), fractions with and without digits, exponents complete and not, hexadecimal-looking
// and overlong numbers, a stray character now and then, and every kind of separator run.
class TNumberTexts {
 public:
  explicit TNumberTexts(uint32_t Seed) : FSeed(Seed) {}

  uint32_t Next(uint32_t Below) {
    FSeed = FSeed * 1664525u + 1013904223u;
    return (FSeed >> 8) % Below;
  }

  std::string Digits(uint32_t MaxCount) {
    std::string S;
    const uint32_t N = Next(MaxCount + 1);
    for (uint32_t I = 0; I < N; ++I) S += static_cast<char>('0' + Next(10));
    return S;
  }

  std::string Number() {
    std::string S;
    switch (Next(8)) {
      case 0: S += '-'; break;
      case 1: S += '+'; break;
      case 2:
        if (Next(20) == 0) S += Next(2) ? "+-" : "--";
        break;
      default: break;
    }
    if (Next(30) == 0) return S + (Next(2) ? "0x" : "0X") + Digits(4) + (Next(2) ? "F" : "");
    // Mostly short parts, sometimes long ones.
    const uint32_t Long = Next(10) == 0 ? 25 : 8;
    S += Digits(Long);
    if (Next(3) != 0) S += '.' + Digits(Next(4) == 0 ? Long : 7);
    if (Next(6) == 0) {
      S += Next(2) ? 'e' : 'E';
      switch (Next(4)) {
        case 0: S += '-'; break;
        case 1: S += '+'; break;
        default: break;
      }
      S += Next(8) == 0 ? Digits(7) : Digits(2);
    }
    if (Next(40) == 0) S += "x.e-#\"'"[Next(7)];
    if (S.empty() || Next(200) == 0) S += "0";
    return S;
  }

  std::string Separators(bool Required) {
    static const char* const Runs[] = {" ", " ", " ", " ", ", ", ",", "\t", "\n", "\r\n", " ,, ", "  \t "};
    std::string S = Required || Next(4) == 0 ? Runs[Next(11)] : "";
    return S;
  }

  // Count numbers, with separators before, between and after.
  std::string List(uint32_t Count) {
    std::string S = Separators(false);
    for (uint32_t I = 0; I < Count; ++I) {
      if (I > 0) S += Separators(true);
      S += Number();
    }
    return S + Separators(false);
  }

 private:
  uint32_t FSeed;
};

template <class TField>
void ExpectSameExact(const char* FieldName, const std::function<std::unique_ptr<TField>()>& Make,
                     const std::vector<std::string>& Texts, const TX3DReader& Reader, int* InPlace = nullptr) {
  for (const std::string& T : Texts) {
    bool Plain = false;
    const TOutcome P = ReadExact<TField>(Make, T, false, Reader, &Plain);
    const TOutcome C = ReadExact<TField>(Make, T, true, Reader);
    EXPECT_EQ(P.Value, C.Value) << FieldName << " value of \"" << T << "\"";
    EXPECT_EQ(P.Warnings, C.Warnings) << FieldName << " warnings of \"" << T << "\"";
    if (InPlace && Plain) ++*InPlace;
  }
}

// Many generated texts, single numbers and lists of all lengths (the lists are read 64 bytes at a
// time, so numbers fall across those blocks and at the very end of the text), through both paths
// for each number kind.
TEST(X3DPlainNumbers, RandomTextsAsClassicParser) {
  TNumberTexts Gen(20261215);
  std::vector<std::string> Singles, Lists;
  for (int I = 0; I < 3000; ++I) Singles.push_back(Gen.Number());
  for (int I = 0; I < 1500; ++I) Singles.push_back(Gen.List(1));
  for (uint32_t I = 0; I < 1500; ++I) Lists.push_back(Gen.List(1 + Gen.Next(I % 3 == 0 ? 80 : 12)));
  // Plain lists only (each one read in place), of every length up to a few blocks.
  std::vector<std::string> PlainLists;
  for (int I = 0; I < 400; ++I) {
    std::string S;
    const uint32_t Count = 1 + Gen.Next(60);
    for (uint32_t J = 0; J < Count; ++J) {
      if (J > 0) S += Gen.Next(3) ? " " : ", ";
      S += (Gen.Next(3) == 0 ? "-" : "") + Gen.Digits(3) + "." + Gen.Digits(4) + "1";
    }
    PlainLists.push_back(S);
  }
  for (const TX3DVersion Version : {TX3DVersion{2, 0}, TX3DVersion{4, 1}}) {
    SCOPED_TRACE("version " + std::to_string(Version.Major));
    TX3DReader Reader("", Version);
    int InPlace = 0;
    ExpectSameExact<TSFFloat>("SFFloat", [] { return std::make_unique<TSFFloat>(nullptr, false, "f", 9.0f); }, Singles,
                              Reader, &InPlace);
    ExpectSameExact<TSFDouble>("SFDouble", [] { return std::make_unique<TSFDouble>(nullptr, false, "d", 9.0); },
                               Singles, Reader);
    ExpectSameExact<TSFInt32>("SFInt32", [] { return std::make_unique<TSFInt32>(nullptr, false, "i", 9); }, Singles,
                              Reader);
    ExpectSameExact<TSFVec3f>("SFVec3f", [] {
      return std::make_unique<TSFVec3f>(nullptr, false, "v", TVector3{9, 9, 9});
    }, Lists, Reader);
    ExpectSameExact<TMFInt32>("MFInt32", [] {
      return std::make_unique<TMFInt32>(nullptr, false, "i", std::vector<int32_t>{9});
    }, Singles, Reader);
    ExpectSameExact<TMFFloat>("MFFloat", [] {
      return std::make_unique<TMFFloat>(nullptr, false, "f", std::vector<float>{9});
    }, Singles, Reader);
    for (const auto* Set : {&Lists, &PlainLists}) {
      ExpectSameExact<TMFInt32>("MFInt32", [] {
        return std::make_unique<TMFInt32>(nullptr, false, "i", std::vector<int32_t>{9});
      }, *Set, Reader);
      ExpectSameExact<TMFFloat>("MFFloat", [] {
        return std::make_unique<TMFFloat>(nullptr, false, "f", std::vector<float>{9});
      }, *Set, Reader, &InPlace);
      ExpectSameExact<TMFDouble>("MFDouble", [] { return std::make_unique<TMFDouble>(nullptr, false, "d"); }, *Set,
                                 Reader);
      ExpectSameExact<TMFVec3f>("MFVec3f", [] { return std::make_unique<TMFVec3f>(nullptr, false, "v"); }, *Set,
                                Reader);
      ExpectSameExact<TMFVec2d>("MFVec2d", [] { return std::make_unique<TMFVec2d>(nullptr, false, "v"); }, *Set,
                                Reader);
      ExpectSameExact<TMFRotation>("MFRotation", [] { return std::make_unique<TMFRotation>(nullptr, false, "r"); },
                                   *Set, Reader);
    }
    // The generated texts reach the in-place reading, not only the fallback.
    EXPECT_GT(InPlace, 2000);
  }
}

// Every token of up to four bytes over digits, ".", signs, an exponent letter and a stray letter.
std::vector<std::string> EveryShortToken() {
  const std::string Alphabet = "0159.-+ex";
  std::vector<std::string> Tokens;
  for (size_t Length = 1; Length <= 4; ++Length) {
    size_t Total = 1;
    for (size_t I = 0; I < Length; ++I) Total *= Alphabet.size();
    for (size_t K = 0; K < Total; ++K) {
      std::string T;
      for (size_t I = 0, R = K; I < Length; ++I, R /= Alphabet.size()) T += Alphabet[R % Alphabet.size()];
      Tokens.push_back(T);
    }
  }
  return Tokens;
}

// Tokens of up to ten bytes, read from one word each where they are short plain numbers: every
// token of up to four bytes over digits, ".", signs, an exponent letter and a stray letter, and
// random longer ones (mostly digits and "."), alone and in lists, through both paths.
TEST(X3DPlainNumbers, ShortTokensAsClassicParser) {
  std::vector<std::string> Tokens = EveryShortToken();
  TNumberTexts Gen(4711);
  for (int I = 0; I < 6000; ++I) {
    std::string T = Gen.Next(4) == 0 ? (Gen.Next(2) ? "-" : "+") : "";
    const uint32_t Length = 5 + Gen.Next(6);
    for (uint32_t J = 0; J < Length; ++J) {
      const uint32_t R = Gen.Next(40);
      T += R < 34 ? static_cast<char>('0' + R % 10) : R < 38 ? '.' : R == 38 ? 'e' : '-';
    }
    Tokens.push_back(T);
  }
  // The same tokens in lists: three at a time, with varied separators, so that tokens also end
  // where the text ends.
  std::vector<std::string> Lists;
  for (size_t I = 0; I + 2 < Tokens.size(); I += 3)
    Lists.push_back(Tokens[I] + Gen.Separators(true) + Tokens[I + 1] + Gen.Separators(true) + Tokens[I + 2] +
                    Gen.Separators(false));
  TX3DReader Reader("", TX3DVersion{4, 0});
  int InPlace = 0;
  ExpectSameExact<TMFFloat>("MFFloat", [] { return std::make_unique<TMFFloat>(nullptr, false, "f"); }, Tokens, Reader,
                            &InPlace);
  ExpectSameExact<TMFDouble>("MFDouble", [] { return std::make_unique<TMFDouble>(nullptr, false, "d"); }, Tokens,
                             Reader);
  ExpectSameExact<TMFInt32>("MFInt32", [] { return std::make_unique<TMFInt32>(nullptr, false, "i"); }, Tokens, Reader,
                            &InPlace);
  ExpectSameExact<TMFVec3f>("MFVec3f", [] { return std::make_unique<TMFVec3f>(nullptr, false, "v"); }, Lists, Reader,
                            &InPlace);
  ExpectSameExact<TMFInt32>("MFInt32", [] { return std::make_unique<TMFInt32>(nullptr, false, "i"); }, Lists, Reader);
  ExpectSameExact<TMFVec3d>("MFVec3d", [] { return std::make_unique<TMFVec3d>(nullptr, false, "v"); }, Lists, Reader);
  EXPECT_GT(InPlace, 3000);
}

// Long lists of short tokens, four or eight at a time converted together where the processor allows,
// with one odd token (any token of up to four bytes over digits, ".", signs, an exponent letter
// and a stray letter, or a longer random one) at every position of such a group: the same values
// and outcome with the grouped conversion on and off, and as the classic parser gives.
TEST(X3DPlainNumbers, GroupedConversionAsTokenByToken) {
  std::vector<std::string> Odd = EveryShortToken();
  TNumberTexts Gen(2718);
  for (int I = 0; I < 3000; ++I) {
    std::string T = Gen.Next(3) == 0 ? (Gen.Next(2) ? "-" : "+") : "";
    const uint32_t Length = 5 + Gen.Next(5);
    for (uint32_t J = 0; J < Length; ++J) {
      const uint32_t R = Gen.Next(40);
      T += R < 35 ? static_cast<char>('0' + R % 10) : R < 39 ? '.' : '-';
    }
    Odd.push_back(T);
  }
  // Plain short tokens around them: integers and fractions of up to eight bytes, signed or not.
  auto Plain = [&Gen]() {
    std::string T = Gen.Next(3) == 0 ? "-" : Gen.Next(20) == 0 ? "+" : "";
    const uint32_t Form = Gen.Next(4);
    const std::string Digits = Gen.Digits(Form == 0 ? 7 : 4);
    T += Form == 0 ? (Digits.empty() ? "0" : Digits) : Digits + "." + Gen.Digits(3) + (Digits.empty() ? "5" : "");
    return T;
  };
  std::vector<std::string> Lists;
  for (size_t I = 0; I < Odd.size(); ++I) {
    const uint32_t Count = 6 + Gen.Next(30);
    const uint32_t At = Gen.Next(Count);
    std::string S = Gen.Separators(false);
    for (uint32_t J = 0; J < Count; ++J) {
      if (J > 0) S += Gen.Separators(true);
      S += J == At ? Odd[I] : Plain();
    }
    Lists.push_back(S + Gen.Separators(false));
  }
  // Long lists, read in parts of a few kilobytes: tokens across the parts, a few odd ones.
  for (int I = 0; I < 80; ++I) {
    const uint32_t Count = 300 + Gen.Next(2000);
    std::vector<uint32_t> At;
    for (int K = 0; K < I % 4; ++K) At.push_back(Gen.Next(Count));
    std::string S;
    for (uint32_t J = 0; J < Count; ++J) {
      if (J > 0) S += Gen.Separators(true);
      S += std::find(At.begin(), At.end(), J) != At.end() ? Odd[Gen.Next(static_cast<uint32_t>(Odd.size()))] : Plain();
    }
    Lists.push_back(S);
  }
  // And lists of plain tokens only, of every count from 1 to 40, ending anywhere in a group.
  for (uint32_t Count = 1; Count <= 40; ++Count)
    for (int K = 0; K < 10; ++K) {
      std::string S;
      for (uint32_t J = 0; J < Count; ++J) S += (J > 0 ? Gen.Separators(true) : "") + Plain();
      Lists.push_back(S);
    }
  TX3DReader Reader("", TX3DVersion{4, 0});
  int InPlace = 0;
  // Each way of reading lists (token by token, AVX2, AVX-512), as far as the processor has it.
  struct TLevel {
    int Saved = x3dplain::list::VectorLevel();
    ~TLevel() { x3dplain::list::VectorLevel() = Saved; }
  } Restore;
  auto Compare = [&](auto Make, const char* Name) {
    using TField = typename decltype(Make())::element_type;
    for (const std::string& T : Lists) {
      x3dplain::list::VectorLevel() = 0;
      bool PlainByToken = false;
      const TOutcome ByToken = ReadExact<TField>(Make, T, false, Reader, &PlainByToken);
      const TOutcome Classic = ReadExact<TField>(Make, T, true, Reader);
      EXPECT_EQ(ByToken.Value, Classic.Value) << Name << " \"" << T << "\"";
      EXPECT_EQ(ByToken.Warnings, Classic.Warnings) << Name << " \"" << T << "\"";
      for (const int Level : {1, 2}) {
        x3dplain::list::VectorLevel() = Level;
        bool Plain = false;
        const TOutcome Grouped = ReadExact<TField>(Make, T, false, Reader, &Plain);
        EXPECT_EQ(Plain, PlainByToken) << Name << " level " << Level << " \"" << T << "\"";
        EXPECT_EQ(Grouped.Value, ByToken.Value) << Name << " level " << Level << " \"" << T << "\"";
        EXPECT_EQ(Grouped.Warnings, Classic.Warnings) << Name << " level " << Level << " \"" << T << "\"";
      }
      if (PlainByToken) ++InPlace;
    }
  };
  Compare([] { return std::make_unique<TMFInt32>(nullptr, false, "i"); }, "MFInt32");
  // Integer lists as indices are: mostly short integers and -1, now and then a longer or odd
  // token, groups spread over more bytes by long separator runs, short lists and long ones.
  const std::vector<std::string> Mixed = std::move(Lists);
  Lists.clear();
  for (int I = 0; I < 3000; ++I) {
    const uint32_t Count = I % 10 == 0 ? 200 + Gen.Next(1200) : 1 + Gen.Next(70);
    const uint32_t Odds = Gen.Next(3);
    std::string S = Gen.Separators(false);
    for (uint32_t J = 0; J < Count; ++J) {
      if (J > 0) S += Gen.Next(60) == 0 ? std::string(20 + Gen.Next(90), ' ') : Gen.Separators(true);
      const uint32_t R = Gen.Next(Odds == 0 ? 1000 : 100);
      if (R == 0)
        S += Odd[Gen.Next(static_cast<uint32_t>(Odd.size()))];
      else if (R < 4)
        S += (Gen.Next(2) ? "-" : "") + std::to_string(Gen.Next(100000000));
      else if (R < 20)
        S += "-1";
      else
        S += (Gen.Next(30) == 0 ? (Gen.Next(2) ? "+" : "-") : "") + std::to_string(Gen.Next(R < 60 ? 10 : 1000));
    }
    Lists.push_back(S + Gen.Separators(false));
  }
  Compare([] { return std::make_unique<TMFInt32>(nullptr, false, "i"); }, "MFInt32 indices");
  Lists = Mixed;
  Compare([] { return std::make_unique<TMFFloat>(nullptr, false, "f"); }, "MFFloat");
  Compare([] { return std::make_unique<TMFDouble>(nullptr, false, "d"); }, "MFDouble");
  Compare([] { return std::make_unique<TMFVec3f>(nullptr, false, "v"); }, "MFVec3f");
  Compare([] { return std::make_unique<TMFRotation>(nullptr, false, "r"); }, "MFRotation");
  EXPECT_GT(InPlace, 4000);
}

// MFString attribute values, read in place where they are plain, against the lexer's reading of
// the whole value (the reference below: string tokens until the end, and on any error the
// warning and the whole text as one item). Random texts over quotes, backslashes, separators,
// comment signs, brackets, letters and UTF-8 bytes, and lists of quoted strings, mostly plain.
std::vector<std::string> LexerStrings(TMFString& F, std::string_view Value, TX3DReader& Reader) {
  std::vector<std::string> Items;
  try {
    std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString(Value, Reader.Version());
    TSFString Item(nullptr, false, std::string());
    while (Lexer->Token != tokEnd) {
      Item.ReadValue(*Lexer, Reader);
      Items.push_back(Item.Value());
    }
  } catch (const std::exception& E) {
    LogWarning("X3D", "Error when reading MFString field \"" + F.X3DName() +
                          "\" value. Possibly missing double quotes (treating as a single string): " + E.what());
    Items.assign(1, std::string(Value));
  }
  return Items;
}

TEST(X3DPlainNumbers, QuotedStringsAsTheLexer) {
  TNumberTexts Gen(8080);
  std::vector<std::string> Texts = {"", " ", "\"\"", "\"a\"", "\"a\" \"b\"", "\"a\",\"b\"", "\"a\"\"b\"", "\"a",
                                    "a", "\"a\" b", "\"a\\\"b\"", "\"a\\\\b\"", "\"a\\xb\"", "\"a\" # c",
                                    "# c", "[\"a\"]", "\"a b, c\"", "\"\xC3\xA9\"", " ,\t\"x\"\r\n", "\"a\"\x01"};
  const std::string Alphabet = "\"\"\"\\  ,\tax1#[\xC3\xA9";
  for (int I = 0; I < 3000; ++I) {
    std::string T;
    const uint32_t Length = Gen.Next(12);
    for (uint32_t J = 0; J < Length; ++J) T += Alphabet[Gen.Next(static_cast<uint32_t>(Alphabet.size()))];
    Texts.push_back(T);
  }
  for (int I = 0; I < 1000; ++I) {
    std::string T = Gen.Separators(false);
    const uint32_t Count = Gen.Next(5);
    for (uint32_t J = 0; J < Count; ++J) {
      if (J > 0) T += Gen.Next(5) ? Gen.Separators(true) : "";
      T += '"';
      const uint32_t Length = Gen.Next(10);
      for (uint32_t K = 0; K < Length; ++K) {
        const uint32_t R = Gen.Next(60);
        T += R == 0 ? "\\\"" : R == 1 ? "\\\\" : R == 2 ? "\\n" : std::string(1, "abc ,#[]\t\xC3\xA9"[R % 12]);
      }
      T += '"';
    }
    Texts.push_back(T + Gen.Separators(false));
  }
  int InPlace = 0;
  for (const TX3DVersion Version : {TX3DVersion{2, 0}, TX3DVersion{4, 1}}) {
    TX3DReader Reader("", Version);
    for (const std::string& T : Texts) {
      // Each text in a heap block of exactly its size.
      const std::unique_ptr<char[]> Block(new char[T.size() + 1]);
      std::memcpy(Block.get(), T.data(), T.size());
      const std::string_view View(Block.get(), T.size());
      TMFString F(nullptr, false, "url", std::vector<std::string>{"old"});
      std::vector<std::pair<std::string, std::string>> Warnings, Expected;
      {
        TWarnings W;
        F.ReadXmlAttribute(View, Reader);
        Warnings = W.Items;
      }
      std::vector<std::string> Reference;
      {
        TWarnings W;
        TMFString G(nullptr, false, "url");
        Reference = LexerStrings(G, View, Reader);
        Expected = W.Items;
      }
      std::vector<std::string> Items;
      for (int32_t I = 0; I < F.Items().Count(); ++I) Items.push_back(F.Items().Strings(I));
      EXPECT_EQ(Items, Reference) << '"' << T << '"';
      EXPECT_EQ(Warnings, Expected) << '"' << T << '"';
      if (x3dplain::ReadQuotedStrings(View, [](std::string_view) {})) ++InPlace;
    }
  }
  EXPECT_GT(InPlace, 1000);
}

// Lists of every length from 0 to 300 bytes, the last digit at each position of the 64-byte
// blocks, read in place.
TEST(X3DPlainNumbers, ListEndsAtEveryBlockPosition) {
  TX3DReader Reader("", TX3DVersion{4, 0});
  for (const bool Fractions : {false, true}) {
    for (size_t Size = 0; Size <= 300; ++Size) {
      std::string S;
      std::vector<float> Expected;
      int32_t V = 1;
      for (;;) {
        const bool Half = Fractions && V % 2 == 1;
        const std::string Item = std::to_string(V % 97) + (Half ? ".25" : "");
        if (S.size() + Item.size() + (S.empty() ? 0 : 1) > Size) break;
        if (!S.empty()) S += ' ';
        S += Item;
        Expected.push_back(static_cast<float>(V % 97) + (Half ? 0.25f : 0.0f));
        V = (V * 7 + 3) % 100003;
      }
      S.resize(Size, ' ');
      for (size_t I = 0; I < Size; ++I)
        if (S[I] == ' ' && I % 3 == 0) S[I] = ',';
      const std::unique_ptr<char[]> Block(new char[Size + 1]);
      std::memcpy(Block.get(), S.data(), Size);
      const std::string_view View(Block.get(), Size);
      TMFFloat F(nullptr, false, "f", std::vector<float>{5});
      ASSERT_TRUE(F.ReadXmlAttributePlain(View, Reader)) << '"' << S << '"';
      ASSERT_EQ(F.Items().Count(), static_cast<int64_t>(Expected.size())) << '"' << S << '"';
      for (size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(F.Items()[static_cast<int64_t>(I)], Expected[I]);
      if (!Fractions) {
        TMFInt32 I(nullptr, false, "i", std::vector<int32_t>{5});
        ASSERT_TRUE(I.ReadXmlAttributePlain(View, Reader)) << '"' << S << '"';
        ASSERT_EQ(I.Items().Count(), static_cast<int64_t>(Expected.size())) << '"' << S << '"';
      }
    }
  }
}

// The in-place forms and what makes them give up, with the values and messages expected.
TEST(X3DPlainNumbers, InPlaceCases) {
  TX3DReader Reader("", TX3DVersion{4, 0});
  struct TCase {
    const char* Text;
    bool InPlace;
    std::vector<float> Values;
  };
  const TCase Cases[] = {
      {"", true, {}},
      {" \t\r\n,, ", true, {}},
      {"1,2,3", true, {1, 2, 3}},
      {",1 ,2, 3,", true, {1, 2, 3}},
      {"1\t2\n3\r\n", true, {1, 2, 3}},
      {"0.5 -.25 +7. 12345678 -0.0000001", true, {0.5f, -0.25f, 7, 12345678, -0.0000001f}},
      {"123.4567 1234567.8 0.123456789012", true, {123.4567f, 1234567.8f, 0.123456789012f}},
      {"1e3 2.5E-1", true, {1000, 0.25f}},
      // Out of the float range: the double is rounded to float as the lexer's value is.
      {"3.4e38 1e39 -1e39", true, {3.4e38f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}},
      {"1 2 x 4", false, {}},
      {"1 0x2 3", false, {}},
      {"1 2.5.3", false, {}},
  };
  // An empty view with no storage at all.
  TMFFloat Empty(nullptr, false, "f", std::vector<float>{9});
  EXPECT_TRUE(Empty.ReadXmlAttributePlain(std::string_view(), Reader));
  EXPECT_EQ(Empty.Items().Count(), 0);
  for (const TCase& C : Cases) {
    TMFFloat F(nullptr, false, "f", std::vector<float>{9});
    EXPECT_EQ(F.ReadXmlAttributePlain(C.Text, Reader), C.InPlace) << C.Text;
    if (!C.InPlace) {
      EXPECT_EQ(F.Items().Count(), 1) << C.Text;  // unchanged
      continue;
    }
    ASSERT_EQ(F.Items().Count(), static_cast<int64_t>(C.Values.size())) << C.Text;
    for (size_t I = 0; I < C.Values.size(); ++I)
      EXPECT_EQ(F.Items()[static_cast<int64_t>(I)], C.Values[I]) << C.Text << " item " << I;
  }
  // A malformed item in the middle: the whole value read again by the classic parser, with its
  // warning, and its value kept.
  std::vector<std::pair<std::string, std::string>> Warnings;
  TMFInt32 I(nullptr, false, "coordIndex", std::vector<int32_t>{9});
  {
    TWarnings W;
    I.ReadXmlAttribute("0 1 2 -1 3 x 5 -1", Reader);
    Warnings = W.Items;
  }
  TMFInt32 Classic(nullptr, false, "coordIndex", std::vector<int32_t>{9});
  TWarnings WC;
  Classic.ReadXmlAttributeClassic("0 1 2 -1 3 x 5 -1", Reader);
  EXPECT_EQ(Warnings, WC.Items);
  EXPECT_EQ(ValueBytes(I), ValueBytes(Classic));
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_EQ(Warnings[0].second,
            "Error when reading field \"coordIndex\" value: Error at line 1 column 13: Expected integer, got "
            "identifier (unquoted in X3D file) \"x\"");
}

}  // namespace
