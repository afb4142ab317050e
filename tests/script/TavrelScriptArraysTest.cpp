// Array values, the array functions on arrays and strings, and the spline functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ScriptTestUtils.h"
#include "script/TavrelScriptArrays.h"

namespace tavrel {
namespace {

using test::RunScript;
using test::ScriptTest;

// The expected text is the class of the result and its value, or the class of the exception and
// its message, so a case pins the chosen type as well as the number.
TEST_F(ScriptTest, ArrayConstructionAndAccess) {
  // The element type follows the arguments: integers give an Int32 array, and one float among them
  // turns the array into singles, as with array(1, 2.5). Integers are cut to 32 bits, so
  // 2147483648 is stored as 2147483648 - 4294967296 = -2147483648. Integers are promoted to float
  // in the search for a matching handler, which is why the error for array(1, 'a') names
  // TTavScriptFloat for the 1. Arrays are not promoted, so adding an Int32 array to a single array
  // fails.
  test::ExpectScriptCases({
      {"array(1, 2, 3)", "TTavScriptInt32Array [1, 2, 3]"},
      {"array(1, 2.5)", "TTavScriptSingleArray [1, 2.5]"},
      {"array_d(1, 2)", "TTavScriptDoubleArray [1, 2]"},
      {"array(0.1)", "TTavScriptSingleArray [0.1]"},
      {"array_d(0.1)", "TTavScriptDoubleArray [0.1]"},
      {"array(true, false)", "TTavScriptBooleanArray [true, false]"},
      {"array('a', 'bc')", "TTavScriptStringArray ['a', 'bc']"},
      {"array(vector(1, 2), vector(3, 4))", "TTavScriptVec2fArray [(1, 2), (3, 4)]"},
      {"array(vector_d(1, 2, 3, 4))", "TTavScriptVec4dArray [(1, 2, 3, 4)]"},
      {"array(2147483648)", "TTavScriptInt32Array [-2147483648]"},
      {"array()", "ETavScriptFunctionNoHandler: Function \"array\" is not defined for this combination of arguments: ()"},
      {"array(1, 'a')", "ETavScriptFunctionNoHandler: Function \"array\" is not defined for this combination of "
                        "arguments: (TTavScriptFloat, TTavScriptString)"},
      {"array_get_count(array(1, 2, 3))", "TTavScriptInteger 3"},
      {"array_get(array(1, 2, 3), 2)", "TTavScriptInteger 3"},
      {"array_get(array(1.5), 0)", "TTavScriptFloat 1.5"},
      {"array_get(array(vector(1, 2)), 0)", "TTavScriptVec2f (1, 2)"},
      {"array_get(array(1, 2, 3), 3)", "ETavScriptError: Invalid index 3 for array_get, array count is 3"},
      {"array_get(array(1, 2, 3), -1)", "ETavScriptError: Invalid index -1 for array_get, array count is 3"},
      {"array(1, 2) + array(3)", "TTavScriptInt32Array [1, 2, 3]"},
      {"array('x') + array('y') + array('z')", "TTavScriptStringArray ['x', 'y', 'z']"},
      {"array(1) + array(1.0)", "ETavScriptFunctionNoHandler: Function \"add (+)\" is not defined for this "
                                "combination of arguments: (TTavScriptInt32Array, TTavScriptSingleArray)"},
      {"array_get(5, 0)", "ETavScriptFunctionNoHandler: Function \"array_get\" is not defined for this combination of "
                          "arguments: (TTavScriptFloat, TTavScriptFloat)"},
  });
}

TEST_F(ScriptTest, ArrayVariablesChangeInPlace) {
  TTavScriptInt32Array A(true);
  TTavScriptSingleArray F(true);
  A.SetName("a");
  F.SetName("f");
  // The expressions find these variables by the names set above, and the variables keep their
  // values from one RunScript call to the next.
  const std::vector<TTavScriptValue*> Vars = {&A, &F};
  // The cases form one sequence and their order matters. Growing fills with zeros: [1, 2] becomes
  // [1, 2, 0, 0, 0], is cut to [1], and grows to [1, 0, 0], so the 2 that was cut off does not
  // come back. The failing calls leave the array alone, which is why array_set still finds three
  // elements and gives [1, 7, 0]. Then a + a makes a new array, and the plain a after it shows
  // that the operand did not change.
  const std::vector<test::TScriptCase> Cases = {
      {"a := array(1, 2)", "TTavScriptInt32Array [1, 2]"},
      {"array_set_count(a, 5)", "TTavScriptInt32Array [1, 2, 0, 0, 0]"},
      {"array_set_count(a, 1)", "TTavScriptInt32Array [1]"},
      {"array_set_count(a, 3)", "TTavScriptInt32Array [1, 0, 0]"},
      {"array_set_count(a, -1)", "ETavScriptError: Invalid count -1 for array_set_count (should be non-negative)"},
      {"array_set_count(a, 1000000000)", "ETavScriptError: Invalid count 1000000000 for array_set_count (the array "
                                         "would take more than 256 MiB)"},
      {"array_set(a, 1, 7)", "TTavScriptInt32Array [1, 7, 0]"},
      {"array_set(a, 3, 7)", "ETavScriptError: Invalid index 3 for array_set, array count is 3"},
      {"a + a", "TTavScriptInt32Array [1, 7, 0, 1, 7, 0]"},
      {"a", "TTavScriptInt32Array [1, 7, 0]"},
      {"a := array(1.0)", "ETavScriptAssignError: Assignment from TTavScriptSingleArray to TTavScriptInt32Array not "
                          "possible"},
      {"f := array(1.0, 2.0)", "TTavScriptSingleArray [1, 2]"},
      {"array_set(f, 0, 5.0)", "TTavScriptSingleArray [5, 2]"},
      // The promotion turns the index into a float too.
      {"array_set(f, 0, 5)", "ETavScriptFunctionNoHandler: Function \"array_set\" is not defined for this "
                             "combination of arguments: (TTavScriptSingleArray, TTavScriptFloat, TTavScriptFloat)"},
      {"array_set(array(1), 0, 5)", "ETavScriptParserError: Argument 0 of function array_set must be a writeable "
                                    "operand (but is not)"},
  };
  for (const test::TScriptCase& C : Cases) EXPECT_EQ(RunScript(C.Expr, Vars), C.Expected) << C.Expr;
  // The refused assignment of a single array comes late in the sequence, and a still has its three
  // elements afterwards.
  EXPECT_EQ(A.Value().Count(), 3);
}

TEST_F(ScriptTest, ArrayAdditionStopsAtTheLimit) {
  TTavScriptInt32Array A(true);
  A.SetName("a");
  // With 4-byte elements this is 268435456 / 4 / 2 + 1 = 33554433, one element more than half the
  // limit. Two such arrays come to 67108866 elements or 268435464 bytes, which is 8 bytes too
  // many.
  A.ValueRef().SetCount(static_cast<int64_t>(MaxTavScriptArrayBytes / sizeof(int32_t) / 2 + 1));
  // The count in the message is in elements, while the limit it is checked against is in bytes.
  EXPECT_EQ(RunScript("a := a + a", {&A}),
            "ETavScriptError: Invalid count 67108866 for add (+) (the array would take more than 256 MiB)");
  EXPECT_EQ(A.Value().Count(), 33554433);
  // The limit applies to the result and not to the size of an operand: 33554434 elements take
  // about half of the allowed bytes, so this sum goes through.
  EXPECT_EQ(RunScript("array_get_count(a + array(1))", {&A}), "TTavScriptInteger 33554434");
}

TEST_F(ScriptTest, StringsAsArraysOfBytes) {
  TTavScriptString S(true, "abc");
  S.SetName("s");
  // These cases also run in order on one variable: "abc" becomes "xbc", then "xb", then "xb" with
  // two zero bytes, and the refused calls between them change nothing. The last expected text is
  // put together from parts because a zero byte inside a literal would end the string there. A
  // character costs one byte, so 300000000 of them exceed the 268435456 allowed.
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"array_get_count(s)", "TTavScriptInteger 3"},
      {"array_get(s, 1)", "TTavScriptString 'b'"},
      {"array_get(s, 3)", "ETavScriptError: Invalid index 3 for array_get, array count is 3"},
      {"array_set(s, 0, 'x')", "TTavScriptString 'xbc'"},
      {"array_set(s, 0, 'xy')", "ETavScriptError: Invalid value as the last array_set argument: given array is a "
                                "string, so value is expected to be a character (that is, a string of length exactly "
                                "1). But given value is \"xy\" (length 2)"},
      {"array_set(s, -1, 'x')", "ETavScriptError: Invalid index -1 for array_set, array count is 3"},
      {"array_set_count(s, 2)", "TTavScriptString 'xb'"},
      {"array_set_count(s, -1)", "ETavScriptError: Invalid count -1 for array_set_count (should be non-negative)"},
      {"array_set_count(s, 300000000)", "ETavScriptError: Invalid count 300000000 for array_set_count (the array "
                                        "would take more than 256 MiB)"},
      {"array_set_count(s, 4)", std::string("TTavScriptString 'xb") + std::string(2, '\0') + "'"},
  };
  for (const auto& [Expr, Expected] : Cases) EXPECT_EQ(RunScript(Expr, {&S}), Expected) << Expr;
}

// Values are picked so that the answer is known without the spline formula: the middle of a
// symmetric segment, a point on a knot, and points outside the range.
TEST_F(ScriptTest, Splines) {
  // Halfway between 10 and 20 the tense spline gives 15, and at the last argument the Hermite
  // spline gives the last value, 20. Without looping, -1.0 lies before the first argument and gets
  // the first value, 3. With looping the period is 2.0 - 0.0 = 2, so -2.0 falls on the same place
  // as 0.0. Lists of unequal length raise a plain Exception from the spline code, not a script
  // error, and arrays of doubles have no handler.
  test::ExpectScriptCases({
      {"hermite_tense_spline(0.5, false, array(0.0, 1.0), array(10.0, 20.0))", "TTavScriptFloat 15"},
      {"hermite_spline(1, false, array(0.0, 1.0), array(10.0, 20.0), array(0.0, 0.0))", "TTavScriptFloat 20"},
      {"catmull_rom_spline(-1.0, false, array(0.0, 1.0, 2.0), array(3.0, 5.0, 4.0))", "TTavScriptFloat 3"},
      {"catmull_rom_spline(-2.0, true, array(0.0, 1.0, 2.0), array(3.0, 5.0, 3.0)) = "
       "catmull_rom_spline(0.0, true, array(0.0, 1.0, 2.0), array(3.0, 5.0, 3.0))",
       "TTavScriptBoolean true"},
      {"catmull_rom_spline(0.5, false, array(0.0, 1.0), array(1.0))",
       "Exception: CatmullRomSpline: Arguments and Values lists must have equal count"},
      {"catmull_rom_spline(0.5, false, array_d(0.0, 1.0), array_d(0.0, 1.0))",
       "ETavScriptFunctionNoHandler: Function \"catmull_rom_spline\" is not defined for this combination of "
       "arguments: (TTavScriptFloat, TTavScriptBoolean, TTavScriptDoubleArray, TTavScriptDoubleArray)"},
  });
}

}  // namespace
}  // namespace tavrel
