// The scalar built-in functions.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/TavrelLog.h"
#include "game/rules/AllocationCounter.h"
#include "script/ScriptTestUtils.h"
#include "ui/TavrelInputs.h"

namespace tavrel {
namespace {

using test::RunScript;
using test::ScriptTest;

// Integers are 64-bit and wrap around instead of raising an error. The power operator is narrower:
// 2 ^ 31 still gives 2147483648, but 2 ^ 32 gives 0.
TEST_F(ScriptTest, IntegerArithmetic) {
  // Division cuts toward zero and the remainder takes the sign of the left operand, so -7 div 2 is
  // -3 and -7 % 3 is -1. The lowest integer is spelled 0 - 9223372036854775807 - 1, and negating
  // it or taking abs gives the same number again. The square of 3037000500 is 9223372037000250000,
  // which wraps by 2^64 to -9223372036709301616. A literal that is too long wraps as well. In -2 ^
  // 2 the minus belongs to the base, hence the error.
  test::ExpectScriptCases({
      {"7 div 2", "TTavScriptInteger 3"},
      {"-7 div 2", "TTavScriptInteger -3"},
      {"7 / 2", "TTavScriptFloat 3.5"},
      {"-7 % 3", "TTavScriptInteger -1"},
      {"7 % -3", "TTavScriptInteger 1"},
      {"2 ^ 10", "TTavScriptInteger 1024"},
      {"power(2, 3)", "TTavScriptInteger 8"},
      {"2 ^ 31", "TTavScriptInteger 2147483648"},
      {"2 ^ 32", "TTavScriptInteger 0"},
      {"0 ^ 0", "TTavScriptInteger 1"},
      {"2 ^ -1", "ETavScriptError: Power function on integer operands expects both arguments to be >= 0"},
      {"-2 ^ 2", "ETavScriptError: Power function on integer operands expects both arguments to be >= 0"},
      {"9223372036854775807 + 1", "TTavScriptInteger -9223372036854775808"},
      {"(0 - 9223372036854775807 - 1) - 1", "TTavScriptInteger 9223372036854775807"},
      {"9223372036854775807 * 2", "TTavScriptInteger -2"},
      {"-(0 - 9223372036854775807 - 1)", "TTavScriptInteger -9223372036854775808"},
      {"abs(0 - 9223372036854775807 - 1)", "TTavScriptInteger -9223372036854775808"},
      {"sqr(3037000500)", "TTavScriptInteger -9223372036709301616"},
      {"99999999999999999999", "TTavScriptInteger 7766279631452241919"},
      {"max(3, 7, 5)", "TTavScriptInteger 7"},
      {"min(3, 7, 5)", "TTavScriptInteger 3"},
      {"max(3, 7.5)", "TTavScriptFloat 7.5"},
      {"max()", "ETavScriptFunctionNoHandler: Function \"max\" is not defined for this combination of arguments: ()"},
      {"sgn(-5)", "TTavScriptInteger -1"},
      {"abs(-3)", "TTavScriptInteger 3"},
      {"random(0)", "TTavScriptInteger 0"},
      {"random(1)", "TTavScriptInteger 0"},
      {"random(-1)", "TTavScriptInteger 0"},
  });
}

TEST_F(ScriptTest, FloatFunctionsAndRounding) {
  // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. In int, floor and ceil the
  // result is held to the 32-bit range, while round reaches the 64-bit maximum for infinity. The
  // remainder shows the same 32-bit bound on its quotient: 10000000000 - 3 * 2147483647 =
  // 3557549059. NaN turns into 0 in ceil and sgn, and max passes over it. Exponents are not part
  // of a number, so 1.0e0 reads as 1.0 followed by a name.
  test::ExpectScriptCases({
      {"7.5 % 2", "TTavScriptFloat 1.5"},
      {"-7.0 % 3.0", "TTavScriptFloat 2"},
      {"2.0 ^ -1", "TTavScriptFloat 0.5"},
      {"0.0 ^ 0.0", "TTavScriptFloat 1"},
      {"-2.0 ^ 2", "TTavScriptFloat 4"},
      {"sgn(-0.5)", "TTavScriptInteger -1"},
      {"sgn(0.0)", "TTavScriptInteger 0"},
      {"sgn(0.0 / 0.0)", "TTavScriptInteger 0"},
      {"round(-2.5)", "TTavScriptInteger -2"},
      {"round(2.5)", "TTavScriptInteger 2"},
      {"round(3.5)", "TTavScriptInteger 4"},
      {"round(1.0 / 0.0)", "TTavScriptInteger 9223372036854775807"},
      {"floor(-2.5)", "TTavScriptInteger -3"},
      {"ceil(-2.5)", "TTavScriptInteger -2"},
      {"int(-2.7)", "TTavScriptInteger -2"},
      {"int(2.7)", "TTavScriptInteger 2"},
      {"int(1.0e0)", "ETavScriptParserError: Expected \",\", but got \"identifier e0\""},
      {"int(10000000000.0)", "TTavScriptInteger 2147483647"},
      {"floor(0.0 - 10000000000.0)", "TTavScriptInteger -2147483648"},
      {"ceil(0.0 / 0.0)", "TTavScriptInteger 0"},
      {"10000000000.0 % 3.0", "TTavScriptFloat 3557549059"},
      {"max(1.0, 0.0 / 0.0, 2.0)", "TTavScriptFloat 2"},
      {"min(2.0, 1.0)", "TTavScriptFloat 1"},
      {"deg(180)", "TTavScriptFloat 3.141592653589793"},
      {"lerp(0.25, 10, 20)", "TTavScriptFloat 12.5"},
      {"SIN(0)", "TTavScriptFloat 0"},
      {"cos(0)", "TTavScriptFloat 1"},
      {"log(2, 8)", "TTavScriptFloat 3"},
      {"log2(8)", "TTavScriptFloat 3"},
      {"power2(3)", "TTavScriptFloat 8"},
      {"exp(0)", "TTavScriptFloat 1"},
      {"ln(enat) > 0.99", "TTavScriptBoolean true"},
      {"abs(-2.5)", "TTavScriptFloat 2.5"},
      {"random() < 1.0", "TTavScriptBoolean true"},
  });
}

// The logic functions evaluate their arguments before they combine them: or(true, 1 div 0 = 0)
// raises the division error although the first argument already settles the answer.
TEST_F(ScriptTest, ConversionsComparisonsAndLogic) {
  // NaN is not equal to zero, so bool gives true for it, and it also differs from itself. Strings
  // compare by character code, which puts 'B' (66) before 'a' (97), and a prefix sorts before the
  // longer text. A code beyond one byte, such as 300, gives an empty string. Comparisons group
  // from the left, so 1 < 2 < 3 compares a boolean with 3 and finds no handler.
  test::ExpectScriptCases({
      {"bool('TRUE')", "TTavScriptBoolean true"},
      {"bool('yes')",
       "ETavScriptError: Error when converting string \"yes\" to boolean: invalid value, must be \"false\" or \"true\""},
      {"bool(0.0 / 0.0)", "TTavScriptBoolean true"},
      {"bool(0)", "TTavScriptBoolean false"},
      {"string(true)", "TTavScriptString 'true'"},
      {"string(-12)", "TTavScriptString '-12'"},
      {"string(2.5)", "TTavScriptString '2.5'"},
      {"int(true)", "TTavScriptInteger 1"},
      {"int('-42')", "TTavScriptInteger -42"},
      {"int('x')", "EConvertError: \"x\" is an invalid integer"},
      {"float('2.5')", "TTavScriptFloat 2.5"},
      {"float('x')", "EConvertError: \"x\" is an invalid float"},
      {"float(false)", "TTavScriptFloat 0"},
      {"character_from_code(65)", "TTavScriptString 'A'"},
      {"character_from_code(300)", "TTavScriptString ''"},
      {"'abc' < 'abd'", "TTavScriptBoolean true"},
      {"'ab' < 'abc'", "TTavScriptBoolean true"},
      {"'B' < 'a'", "TTavScriptBoolean true"},
      {"'a' + 'b' + 'c'", "TTavScriptString 'abc'"},
      {"false < true", "TTavScriptBoolean true"},
      {"2 <> 2.5", "TTavScriptBoolean true"},
      {"0.0 / 0.0 = 0.0 / 0.0", "TTavScriptBoolean false"},
      {"0.0 / 0.0 <> 0.0 / 0.0", "TTavScriptBoolean true"},
      {"3 >= 3", "TTavScriptBoolean true"},
      {"or(false, false, true)", "TTavScriptBoolean true"},
      {"and(true, false)", "TTavScriptBoolean false"},
      {"not(false)", "TTavScriptBoolean true"},
      {"or(true, 1 div 0 = 0)", "ETavScriptAnyMathError: Integer error EDivByZero: Division by zero"},
      {"1 < 2 < 3",
       "ETavScriptFunctionNoHandler: Function \"lesser (<)\" is not defined for this combination of arguments: "
       "(TTavScriptBoolean, TTavScriptFloat)"},
  });
}

TEST_F(ScriptTest, StringAdditionStopsAtTheLimit) {
  // Adding a text to itself doubles it: past the limit the addition is refused before it
  // allocates, and the variable keeps its text.
  const size_t Half = static_cast<size_t>(MaxTavScriptStringBytes / 2);
  // This is 134217729 characters, so s + s would be 268435458, two more than the 268435456
  // allowed.
  TTavScriptString S(true, std::string(Half + 1, 'x'));
  S.SetName("s");
  // The counters are global, so they are reset and switched on only after S has made its own large
  // allocation; otherwise that one would fail the size check below.
  quillan::test::Allocations = 0;
  quillan::test::CountAllocations = true;
  const std::string Result = RunScript("s := s + s", {&S});
  // Counting stops before the checks, whose own allocations do not belong to the measurement.
  quillan::test::CountAllocations = false;
  EXPECT_EQ(Result, "ETavScriptError: Invalid length 268435458 for add (+) (the string would take more than 256 MiB)");
  // The loop is bounded by the number of sizes that can be recorded as well as by the number of
  // allocations. The text itself is longer than Half, so even one temporary copy of s would fail
  // here, not only the doubled result.
  for (long I = 0; I < std::min(quillan::test::Allocations.load(), quillan::test::MaxRecordedSizes); ++I)
    EXPECT_LT(quillan::test::RecordedSizes[I], Half);
  EXPECT_EQ(S.Value().size(), Half + 1);
  // One more character gives 134217730, well under the limit, so a long operand alone is no reason
  // to refuse.
  EXPECT_EQ(RunScript("array_get_count(s + 'y')", {&S}), "TTavScriptInteger " + std::to_string(Half + 2));
}

TEST_F(ScriptTest, WritelnLogsAndShortcutDescribes) {
  // The function returns its argument, so it can stand inside a larger expression.
  EXPECT_EQ(RunScript("writeln('x')"), "TTavScriptString 'x'");
  ASSERT_GE(LogRingCount(), 1);
  EXPECT_NE(LogRingLine(0).find("TavrelScript: Writeln: x"), std::string::npos) << LogRingLine(0);
  // Writeln: the message hook takes the text when set, else the log line.
  std::string Hooked;
  // The handler is a plain function with a context pointer, so the lambda captures nothing and
  // gets Hooked through C. It points at a local variable and has to be cleared before this test
  // ends.
  ScriptMessageHandler() = {[](void* C, const std::string& T) { *static_cast<std::string*>(C) = T; }, &Hooked};
  EXPECT_EQ(RunScript("writeln('x')"), "TTavScriptString 'x'");
  ScriptMessageHandler() = {};
  EXPECT_EQ(Hooked, "x");

  RegisterInputs();
  // The registry of inputs takes over this object, which is why the test has no delete for it.
  auto* Jump = new TInputShortcut(nullptr, "Jump", "script_test_jump", sgGlobal1);
  // No key is assigned yet, so the function falls back to the caption of the shortcut.
  EXPECT_EQ(RunScript("shortcut('script_test_jump')"), "TTavScriptString '\"Jump\" key'");
  Jump->SetKeyString("j");
  EXPECT_EQ(RunScript("shortcut('script_test_jump')"), "TTavScriptString '" + Jump->Description() + "'");
  // Names are matched with regard to case, and an unknown name gives a readable text instead of an
  // error.
  EXPECT_EQ(RunScript("shortcut('Script_test_jump')"),
            "TTavScriptString '(shortcut name \"Script_test_jump\" undefined)'");
  FinalizeInputs();  // frees Jump
  EXPECT_EQ(RunScript("shortcut('script_test_jump')"),
            "TTavScriptString 'input names not available (finalization of TavrelInputs unit is already done)'");
  // The inputs are global state, so they are registered again for the tests that run after this
  // one in the same process.
  RegisterInputs();
}

}  // namespace
}  // namespace tavrel
