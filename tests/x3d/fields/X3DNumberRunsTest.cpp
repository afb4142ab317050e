// Number lists in the classic encoding are read in runs straight from the lexer's buffer; the
// result must be exactly that of reading them item by item: the same values bit for bit, the
// same warnings, the same error (message and position) and the same token after the list, for
// every buffer size (numbers cut by the buffer's end) and every file version.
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

// Turns the fast paths off while it lives.
class TExactPaths {
 public:
  // Saves the previous value instead of assuming true, so nested objects restore the right state.
  TExactPaths() : FOld(internal::X3DClassicFastPaths) { internal::X3DClassicFastPaths = false; }
  ~TExactPaths() { internal::X3DClassicFastPaths = FOld; }
  // A copy would write the saved value back a second time, at the end of its own life.
  TExactPaths(const TExactPaths&) = delete;
  TExactPaths& operator=(const TExactPaths&) = delete;

 private:
  bool FOld;
};

// Gives the item count, ":" and the raw memory of the items, so two MFInt32 items give "2:" and 8
// bytes. Comparing bytes tells -0.0 from 0.0 and lets equal NaNs match, which comparing
// floating-point values with == would not.
template <class TField>
std::string ItemBytes(const TField& F) {
  const auto& L = F.Items();
  return std::to_string(L.Count()) + ":" +
         std::string(reinterpret_cast<const char*>(L.ItemsPointer()),
                     static_cast<size_t>(L.Count()) * sizeof(*L.ItemsPointer()));
}

// Everything reading one text leaves behind.
struct TRunOutcome {
  std::string Value;
  std::vector<std::pair<std::string, std::string>> Warnings;
  // Empty when the list was read without an exception; the tests use that to tell success from
  // failure.
  std::string Error;
  std::string After;  // the token after the list and the stream's position
  // Compares all four members, so a difference in any one of them fails the test.
  bool operator==(const TRunOutcome&) const = default;
};

// Reads one text into a new field and records the outcome. Callers run it twice with the same
// arguments except Fast and compare the results, so whatever may differ between the two ways of
// reading has to end up in TRunOutcome.
template <class TField>
TRunOutcome ReadList(const std::function<std::unique_ptr<TField>()>& Make, const std::string& Text, TX3DVersion Version,
                  uint32_t BufferSize, double AngleFactor, bool Fast) {
  // Held by pointer so that the switch is turned off just for the exact reading. Being declared
  // first, it is destroyed after the lexer, reader and field, so the flag stays off for as long as
  // they live.
  std::unique_ptr<TExactPaths> Exact;
  if (!Fast) Exact = std::make_unique<TExactPaths>();
  TWarnings W;
  TRunOutcome R;
  std::unique_ptr<TField> F = Make();
  TX3DReader Reader("", Version);
  // With factor 1 no unit is declared at all, so that case also covers a reader without
  // conversions.
  if (AngleFactor != 1) Reader.UnitConversion("angle", "test", AngleFactor);
  try {
    // Creating the lexer can already throw, for instance on a bad first token. The outer handler
    // marks such errors with "lexer start: ", and no position is recorded then.
    TX3DLexer Lexer(new TBufferedReadStream(MemoryStreamFromString(Text), BufferSize), true, Version);
    // The inner try keeps the lexer alive when the list fails, so its stream can still be asked
    // for the position below.
    try {
      F->ReadValue(Lexer, Reader);
      R.After = Lexer.DescribeToken();
    } catch (const Exception& E) {
      R.Error = std::string(E.ClassName()) + ": " + E.Message();
    }
    // Reached after success and failure alike. After a failure no token was stored, so After is
    // just the position, such as " at 1:5".
    R.After += " at " + std::to_string(Lexer.Stream().Line()) + ":" + std::to_string(Lexer.Stream().Column());
  } catch (const Exception& E) {
    R.Error = std::string("lexer start: ") + E.ClassName() + ": " + E.Message();
  }
  // Taken even after an error: what a failed read leaves in the field must agree as well.
  R.Value = ItemBytes(*F);
  R.Warnings = W.Items;
  return R;
}

// Random list texts: mostly numbers of many forms between blanks, commas and comments, now and
// then something that ends the list or fails it.
class TListTexts {
 public:
  explicit TListTexts(uint32_t Seed) : FSeed(Seed) {}
  // Gives a number from 0 to N - 1; N must not be 0. The multiplication wraps modulo 2^32, which
  // is defined for unsigned types. The low 8 bits are dropped because in such a generator they
  // repeat after short periods.
  uint32_t Next(uint32_t N) {
    FSeed = FSeed * 1664525u + 1013904223u;
    return (FSeed >> 8) % N;
  }
  // Gives 1 to Max digits, and leading zeros can occur.
  std::string Digits(uint32_t Max) {
    std::string S;
    const uint32_t N = 1 + Next(Max);
    for (uint32_t I = 0; I < N; ++I) S.push_back(static_cast<char>('0' + Next(10)));
    return S;
  }
  std::string Number() {
    // Values at the edges of the number types and forms that are cut short or malformed.
    // 2147483648 is one past the largest 32-bit integer, 9007199254740993 is 2^53 + 1 and has no
    // exact double, and 1e400 is beyond the range of a double.
    static const char* const Odd[] = {"2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296",
                                      "999999999999999999", "9999999999999999999", "123456789012345678901234",
                                      "9007199254740993", "1e22", "1e23", "1e400", "-1e400", "1e-400", "4.9e-324",
                                      "0x1F", "-0x10", "0xZZ", "5.", "-.5", "+.5", "+7", "007", "-0", "1e", "1e+",
                                      "1ex", "1.5.3", "1..2", "1-2", ".", "-", "+", "1E3", "1.e2", ".5e1",
                                      "3.14159265358979323846264338327950288", "0.000000000000000000000000000001"};
    if (Next(40) == 0) return Odd[Next(sizeof(Odd) / sizeof(Odd[0]))];
    // Cases 0 to 3 come up once in eight each and the default takes the other half, so plain
    // decimals dominate.
    switch (Next(8)) {
      case 0: return Sign() + Digits(9);
      case 1: return Sign() + Digits(4);
      case 2: return Sign() + "." + Digits(6);
      case 3: return Sign() + Digits(3) + "." + Digits(3) + (Next(2) ? "e" : "E") + Sign() + Digits(2);
      default: return Sign() + Digits(3) + "." + Digits(5);
    }
  }
  std::string Separator() {
    // The blank is listed three times among twelve entries to make it the most frequent. One
    // comment holds brackets and numbers, which must not be taken for list content.
    static const char* const Seps[] = {" ", " ", " ", ", ", ",", "\t", "\n", "\r\n", "  ", " # note [ ] 1 2\n",
                                       "#\r", " ,, "};
    return Seps[Next(sizeof(Seps) / sizeof(Seps[0]))];
  }
  std::string Odd() {
    static const char* const Others[] = {"]", "x", "{", "}", "\"1\"", "TRUE", "NULL", "[", ".", ":", "|", "(", "\x01"};
    return Others[Next(sizeof(Others) / sizeof(Others[0]))];
  }
  std::string List(uint32_t Items) {
    std::string S = "[";
    if (Next(2)) S += Separator();
    for (uint32_t I = 0; I < Items; ++I) {
      if (I > 0) S += Separator();
      // About one item in 60 is a token that is not a number, so that most lists are not ended
      // early by one.
      S += Next(60) == 0 ? Odd() : Number();
    }
    // About one list in twelve gets no closing bracket here and runs on into the tail, which may
    // close it or leave it open.
    if (Next(12) != 0) {
      if (Next(2)) S += Separator();
      S += "]";
    }
    // What follows the list shows whether a run took too much: in "[1 2] 12 " the 12 must still be
    // the token after the list.
    static const char* const Tails[] = {"", " next", " 12 ", "]", " # end", "\n}", " 1.5", ",x"};
    S += Tails[Next(sizeof(Tails) / sizeof(Tails[0]))];
    return S;
  }

 private:
  // "-" comes up one time in three, and "+" in one of twelve of the remaining cases.
  std::string Sign() { return Next(3) == 0 ? "-" : (Next(12) == 0 ? "+" : ""); }
  // Each draw advances it, so adding or moving a draw changes all the texts made after it.
  uint32_t FSeed;
};

// Reads each text both ways under three file versions and requires equal outcomes. Succeeded, if
// given, is increased for each reading without an error.
template <class TField>
void ExpectSameRuns(const char* Name, const std::function<std::unique_ptr<TField>()>& Make,
                    const std::vector<std::string>& Texts, double AngleFactor, int* Succeeded = nullptr) {
  static const uint32_t BufferSizes[] = {1, 2, 3, 5, 8, 13, 64, 1 << 20};
  for (const TX3DVersion Version : {TX3DVersion{1, 0}, TX3DVersion{2, 0}, TX3DVersion{3, 3}}) {
    for (size_t T = 0; T < Texts.size(); ++T) {
      // The version shifts the choice, so one text meets three neighbouring sizes: text 0 is read
      // with buffers of 2, 3 and 5 bytes for versions 1, 2 and 3.
      const uint32_t BufferSize = BufferSizes[(T + static_cast<size_t>(Version.Major)) % 8];
      const TRunOutcome Fast = ReadList<TField>(Make, Texts[T], Version, BufferSize, AngleFactor, true);
      const TRunOutcome Exact = ReadList<TField>(Make, Texts[T], Version, BufferSize, AngleFactor, false);
      // A mismatch leaves this function at once, which keeps one defect from flooding the log; the
      // calling test goes on with its next field type. The message gives item counts, not the raw
      // bytes after the ":".
      ASSERT_EQ(Fast, Exact) << Name << " version " << Version.Major << " buffer " << BufferSize << " text \""
                             << Texts[T] << "\": fast error \"" << Fast.Error << "\", exact error \"" << Exact.Error
                             << "\", after " << Fast.After << " / " << Exact.After << ", values "
                             << Fast.Value.substr(0, Fast.Value.find(':')) << " / "
                             << Exact.Value.substr(0, Exact.Value.find(':')) << ", warnings "
                             << Fast.Warnings.size() << " / " << Exact.Warnings.size();
      if (Succeeded && Fast.Error.empty()) ++*Succeeded;
    }
  }
}

std::vector<std::string> MakeTexts(uint32_t Seed, int Count) {
  TListTexts Gen(Seed);
  // Fixed cases come before the random ones. "[1 2]" and "[1 2 3 4]" end in the middle of a
  // three-number item, and "[1.5 2 3] [4]" starts another list right after the first.
  std::vector<std::string> Texts{"[]", "[ ]", "[1]", "[1 2 3]", "[1 2]", "[1 2 3 4]", "[ 1, 2, 3, ]", "[1 2 3",
                                 "[1 2 3 # ]\n]", "[1.5 2 3] [4]", "[2147483648 -1]", "[1 2.5 3]", "[.5 .25 -.125]",
                                 "[1 2 3 .]", "[0x10 1 2]", "[1e3 1E-3 1e+3]", "[1 2 3\n4 5 6\r\n7 8 9]"};
  // Every fourth text has up to 69 items, the others up to 11.
  for (int I = 0; I < Count; ++I) Texts.push_back(Gen.List(Gen.Next(I % 4 == 0 ? 70 : 12)));
  return Texts;
}

TEST(X3DNumberRuns, ListsReadAsItemByItem) {
  const std::vector<std::string> Texts = MakeTexts(20261215, 700);
  // Counted over MFInt32, MFFloat and MFVec3f: 17 fixed and 700 random texts in 3 versions make at
  // most 717 * 3 * 3 = 6453 readings. Without the lower bound at the end, the test could pass with
  // both ways merely failing alike.
  int Succeeded = 0;
  ExpectSameRuns<TMFInt32>("MFInt32", [] { return std::make_unique<TMFInt32>(nullptr, false, "i"); }, Texts, 1,
                           &Succeeded);
  ExpectSameRuns<TMFFloat>("MFFloat", [] { return std::make_unique<TMFFloat>(nullptr, false, "f"); }, Texts, 1,
                           &Succeeded);
  ExpectSameRuns<TMFDouble>("MFDouble", [] { return std::make_unique<TMFDouble>(nullptr, false, "d"); }, Texts, 1);
  ExpectSameRuns<TMFVec2f>("MFVec2f", [] { return std::make_unique<TMFVec2f>(nullptr, false, "v"); }, Texts, 1);
  ExpectSameRuns<TMFVec3f>("MFVec3f", [] { return std::make_unique<TMFVec3f>(nullptr, false, "v"); }, Texts, 1,
                           &Succeeded);
  ExpectSameRuns<TMFColor>("MFColor", [] { return std::make_unique<TMFColor>(nullptr, false, "c"); }, Texts, 1);
  ExpectSameRuns<TMFVec4d>("MFVec4d", [] { return std::make_unique<TMFVec4d>(nullptr, false, "v"); }, Texts, 1);
  ExpectSameRuns<TMFVec3d>("MFVec3d", [] { return std::make_unique<TMFVec3d>(nullptr, false, "v"); }, Texts, 1);
  ExpectSameRuns<TMFMatrix3f>("MFMatrix3f", [] { return std::make_unique<TMFMatrix3f>(nullptr, false, "m"); }, Texts,
                              1);
  ExpectSameRuns<TMFMatrix4d>("MFMatrix4d", [] { return std::make_unique<TMFMatrix4d>(nullptr, false, "m"); }, Texts,
                              1);
  // The angles of rotations and of angle lists are scaled by the file's angle unit.
  for (const double Factor : {1.0, 0.017453292519943295}) {
    // The second factor is pi / 180, which turns degrees into radians: an angle of 90 is stored as
    // about 1.5708.
    ExpectSameRuns<TMFRotation>("MFRotation", [] { return std::make_unique<TMFRotation>(nullptr, false, "r"); },
                                Texts, Factor);
    ExpectSameRuns<TMFFloat>("MFFloat angles", [] {
      auto F = std::make_unique<TMFFloat>(nullptr, false, "a");
      // Set in the factory so that both the fast and the exact field are angle lists before they
      // read.
      F->SetAngle(true);
      return F;
    }, Texts, Factor);
  }
  // Most texts read whole, so the runs are exercised and not only the errors.
  EXPECT_GT(Succeeded, 1500);
}

// Long lists (past the scratch storage the lists keep between reads) and lists cut by the
// buffer at every byte of a number.
TEST(X3DNumberRuns, LongListsAndEveryCut) {
  std::string Long = "[";
  // Gives 40000 numbers with up to three digits before the point and two after; I = 100 gives
  // "700.11".
  for (int I = 0; I < 40000; ++I) Long += " " + std::to_string(I * 7 % 1000) + "." + std::to_string(I % 89);
  Long += " ] after";
  // 7 bytes cut the text all the time, while 1 << 20 holds it whole, as 40000 numbers of at most 7
  // characters with their blank need no more than 280000 bytes.
  for (const uint32_t BufferSize : {7u, 4096u, 1u << 20}) {
    const TRunOutcome Fast = ReadList<TMFVec2f>([] { return std::make_unique<TMFVec2f>(nullptr, false, "v"); }, Long,
                                             TX3DVersion{3, 3}, BufferSize, 1, true);
    const TRunOutcome Exact = ReadList<TMFVec2f>([] { return std::make_unique<TMFVec2f>(nullptr, false, "v"); }, Long,
                                              TX3DVersion{3, 3}, BufferSize, 1, false);
    EXPECT_EQ(Fast, Exact) << BufferSize;
    EXPECT_EQ(Fast.Error, "");
    // The start of the ItemBytes text: 40000 numbers make 20000 two-number items. Agreement alone
    // would not show that both ways read the whole list.
    EXPECT_EQ(Fast.Value.substr(0, 6), "20000:");
  }
  // Mixes an exponent, a bare leading point, a comma, hex, negative zero and a plus sign, so that
  // the moving cut falls inside each form.
  const std::string Short = "[ -12.5e1 .75 3, 0x1A -0.0 +4 ]";
  // The last size is one byte more than the text, so the uncut case is included.
  for (uint32_t BufferSize = 1; BufferSize <= Short.size() + 1; ++BufferSize) {
    const TRunOutcome Fast = ReadList<TMFDouble>([] { return std::make_unique<TMFDouble>(nullptr, false, "d"); }, Short,
                                              TX3DVersion{3, 3}, BufferSize, 1, true);
    const TRunOutcome Exact = ReadList<TMFDouble>([] { return std::make_unique<TMFDouble>(nullptr, false, "d"); }, Short,
                                               TX3DVersion{3, 3}, BufferSize, 1, false);
    EXPECT_EQ(Fast, Exact) << BufferSize;
    EXPECT_EQ(Fast.Error, "") << BufferSize;
  }
}

// Runs taken from the buffer many numbers at once: long runs of short numbers ending in each
// kind of token that stops them (mid-item and after whole items), with a large buffer so that
// whole runs are taken at once, and with buffer sizes that cut them.
TEST(X3DNumberRuns, ManyShortNumbersAtOnce) {
  std::vector<std::string> Texts;
  // Added after the run of short numbers. Some end or fail the list, others are valid numbers of
  // another form after which reading has to go on, and the empty one leaves the list open.
  static const char* const Ends[] = {"]",    " ]",   "\x01", " \x01 ]", " x ]", " 1.5e3 ]", " 2.5 ]", " +3 ]",
                                     " .5 ]", " 0x1F ]", " 12345678 ]", " 1.12345678 ]", " # c\n 7 ]", " \"s\" ]",
                                     " } ", ""};
  // Blanks and tokens longer than the 64 bytes the runs look at together.
  const std::string Blanks(100, ' '), LongDigits(70, '7');
  std::vector<std::string> AllEnds(std::begin(Ends), std::end(Ends));
  // "5]" has no blank before it and so lengthens the last number: "-300" becomes "-3005". The long
  // digit strings and blanks are also tried before a closing bracket and before further numbers.
  for (const std::string& E : std::vector<std::string>{
           Blanks + "5 6 ]", "5]", " 7] ", " 1.5] ", " 1,2]", " 12x ", " -3} ", " " + LongDigits + " 1 ]",
           " 1." + LongDigits + " ]", " -" + LongDigits + Blanks + "]", ",\n," + Blanks + ",-4,]"})
    AllEnds.push_back(E);
  // Includes counts just below, at and above 32 and 64. For a 3x3 matrix, 9 numbers make one whole
  // item and 8 stop one short, before the ending adds its own.
  for (int Count : {1, 2, 3, 4, 5, 8, 9, 31, 32, 33, 63, 64, 65, 100, 129}) {
    for (const std::string& End : AllEnds) {
      for (int Kind = 0; Kind < 3; ++Kind) {
        std::string S = "[";
        for (int I = 0; I < Count; ++I) {
          // Every fifth number starts a new line, so the line and column after the run are tested
          // too, and the gaps differ in width.
          S += I % 5 == 0 ? "\n  " : " ";
          // Integers from -300 to 700, so signs and lengths vary within one run.
          if (Kind == 0) S += std::to_string(I * 37 % 1001 - 300);
          if (Kind == 1) S += std::to_string(I * 13 % 97) + "." + std::to_string(I * 7 % 1000);
          // Mixes integers and negative decimals: I = 3 gives "3" and I = 4 gives "-4.25".
          if (Kind == 2) S += I % 3 == 0 ? std::to_string(I) : "-" + std::to_string(I % 10) + ".25";
        }
        // Also with enough after the list that where a run stops is not near the end.
        Texts.push_back(S + End);
        Texts.push_back(S + End + " next" + Blanks + "1 2 3" + Blanks);
      }
    }
  }
  // Texts come in pairs, so the plain form, at even indexes, meets 1 << 20 twice, 24 and 31, and
  // the form with text after it meets 1 << 20, 7, 25 and 100. Changing the number of texts per
  // ending or of sizes shifts this pairing.
  static const uint32_t BufferSizes[] = {1 << 20, 1 << 20, 1 << 20, 7, 24, 25, 31, 100};
  for (size_t T = 0; T < Texts.size(); ++T) {
    const uint32_t BufferSize = BufferSizes[T % 8];
    // The field type is taken from the pointer the factory returns; decltype does not run the
    // factory, so no field is made for it.
    const auto Compare = [&](const char* Name, auto Make) {
      using TField = typename decltype(Make())::element_type;
      const std::function<std::unique_ptr<TField>()> F = Make;
      const TRunOutcome Fast = ReadList<TField>(F, Texts[T], TX3DVersion{3, 3}, BufferSize, 1, true);
      const TRunOutcome Exact = ReadList<TField>(F, Texts[T], TX3DVersion{3, 3}, BufferSize, 1, false);
      // Unlike the ASSERT in ExpectSameRuns, this lets the remaining types and texts run after a
      // mismatch.
      EXPECT_EQ(Fast, Exact) << Name << " buffer " << BufferSize << " text \"" << Texts[T] << "\": fast error \""
                             << Fast.Error << "\", exact error \"" << Exact.Error << "\"";
    };
    // The types take 1, 3, 4 or 9 numbers per item, so one text stops some of them inside an item
    // and others after a whole one: 8 numbers are two rotations but an unfinished third MFVec3f
    // item.
    Compare("MFInt32", [] { return std::make_unique<TMFInt32>(nullptr, false, "i"); });
    Compare("MFFloat", [] { return std::make_unique<TMFFloat>(nullptr, false, "f"); });
    Compare("MFDouble", [] { return std::make_unique<TMFDouble>(nullptr, false, "d"); });
    Compare("MFVec3f", [] { return std::make_unique<TMFVec3f>(nullptr, false, "v"); });
    Compare("MFRotation", [] { return std::make_unique<TMFRotation>(nullptr, false, "r"); });
    Compare("MFMatrix3f", [] { return std::make_unique<TMFMatrix3f>(nullptr, false, "m"); });
  }
}

}  // namespace
