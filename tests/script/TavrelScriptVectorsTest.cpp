// Vector and matrix values, the cross product, grayscale and the rotation functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ScriptTestUtils.h"
#include "script/TavrelScriptVectors.h"

namespace tavrel {
namespace {

using test::RunScript;
using test::ScriptTest;


TEST_F(ScriptTest, VectorConstructionAndAccess) {
  // Integer arguments are promoted, and a message about an unknown combination lists the classes
  // after promotion. Indexes start at 0 and have to be integers: 1.0 is refused. They are reduced
  // to 32 bits, so 4294967296, which is 2 to the power of 32, reads element 0 and yields 7.
  test::ExpectScriptCases({
      {"vector(1, 2)", "TTavScriptVec2f (1, 2)"},
      {"vector_d(1.5, 2.5, 3.5)", "TTavScriptVec3d (1.5, 2.5, 3.5)"},
      {"vector(0.1, 0, 0, 1)", "TTavScriptVec4f (0.1, 0, 0, 1)"},
      {"vector(1.0)", "ETavScriptFunctionNoHandler: Function \"vector\" is not defined for this combination of "
                      "arguments: (TTavScriptFloat)"},
      {"vector(1.0, 2, 3, 4, 5)", "ETavScriptFunctionNoHandler: Function \"vector\" is not defined for this "
                                  "combination of arguments: (TTavScriptFloat, TTavScriptFloat, TTavScriptFloat, "
                                  "TTavScriptFloat, TTavScriptFloat)"},
      {"vector_get(vector(1, 2), 1)", "TTavScriptFloat 2"},
      {"vector_get(vector(1, 2), 2)", "ETavScriptError: Invalid index 2 for vector_get on 2-element vector"},
      {"vector_get(vector(1, 2), -1)", "ETavScriptError: Invalid index -1 for vector_get on 2-element vector"},
      {"vector_get(vector(7, 2), 4294967296)", "TTavScriptFloat 7"},
      {"vector_get(vector(7, 2), 1.0)", "ETavScriptFunctionNoHandler: Function \"vector_get\" is not defined for this "
                                        "combination of arguments: (TTavScriptVec2f, TTavScriptFloat)"},
      {"vector_get_count(vector_d(1, 2, 3, 4))", "TTavScriptInteger 4"},
      {"vector_length(vector(3, 4))", "TTavScriptFloat 5"},
      {"vector_sqr_length(vector(3, 4))", "TTavScriptFloat 25"},
      {"vector_dot(vector(1, 2, 3), vector(4, 5, 6))", "TTavScriptFloat 32"},
      {"string(vector(1, 2))", "ETavScriptFunctionNoHandler: Function \"string\" is not defined for this combination "
                               "of arguments: (TTavScriptVec2f)"},
  });
}

TEST_F(ScriptTest, VectorSetWritesItsArgument) {
  TTavScriptVec2f V(true, TVector2{1, 2});
  V.SetName("v");
  // The function writes into the variable itself and returns it, so both the result and V show the
  // new component.
  EXPECT_EQ(RunScript("vector_set(v, 0, 5.0)", {&V}), "TTavScriptVec2f (5, 2)");
  EXPECT_EQ(V.Value().X, 5.0f);
  // Unlike the constructor, this function doesn't accept an integer as the new component, so
  // scripts have to write 5.0.
  EXPECT_EQ(RunScript("vector_set(v, 0, 5)", {&V}),
            "ETavScriptFunctionNoHandler: Function \"vector_set\" is not defined for this combination of arguments: "
            "(TTavScriptVec2f, TTavScriptFloat, TTavScriptFloat)");
  EXPECT_EQ(RunScript("vector_set(v, 2, 1.0)", {&V}),
            "ETavScriptError: Invalid index 2 for vector_set on 2-element vector");
  // This is refused while parsing, before anything is evaluated: the result of a vector call isn't
  // a variable that can be written.
  EXPECT_EQ(RunScript("vector_set(vector(1, 2), 0, 5.0)"),
            "ETavScriptParserError: Argument 0 of function vector_set must be a writeable operand (but is not)");
  // The value itself is the result: assigning it back changes nothing and Modified stays set.
  V.SetModified(false);
  // The flag was cleared just above, so the check after this run proves that the run set it again.
  // The first component is still the 5 written earlier in the test.
  EXPECT_EQ(RunScript("v := vector_set(v, 1, 9.0)", {&V}), "TTavScriptVec2f (5, 9)");
  EXPECT_TRUE(V.Modified());
}

TEST_F(ScriptTest, VectorArithmetic) {
  // Components are combined one by one, so max of (1, 5) and (3, 2) is (3, 5), a mix of both.
  // Negation flips the sign of a zero too, giving -0. Equality compares numbers: 0 equals -0, and
  // a NaN makes vectors unequal even to themselves. For max, a NaN component loses against a
  // number. In lerp the first argument is the weight: 0.25 of the way from 0 to 8 is 2.
  test::ExpectScriptCases({
      {"vector(1, 2) + vector(3, 4) + vector(10, 10)", "TTavScriptVec2f (14, 16)"},
      {"vector(1, 2) - vector(3, 4) - vector(1, 1)", "TTavScriptVec2f (-3, -3)"},
      {"-vector(0, 1)", "TTavScriptVec2f (-0, -1)"},
      {"vector(0, 1) = vector(-0.0, 1)", "TTavScriptBoolean true"},
      {"vector(0.0 / 0.0, 1) = vector(0.0 / 0.0, 1)", "TTavScriptBoolean false"},
      {"vector(0.0 / 0.0, 1) <> vector(0.0 / 0.0, 1)", "TTavScriptBoolean true"},
      {"2 * vector(1, 3)", "TTavScriptVec2f (2, 6)"},
      {"vector(1, 3) * 2", "TTavScriptVec2f (2, 6)"},
      {"vector(1, 3) / 4 = vector(1, 3) * 0.25", "TTavScriptBoolean true"},
      {"vector(1, 2) / 0", "TTavScriptVec2f (inf, inf)"},
      {"max(vector(1, 5), vector(3, 2))", "TTavScriptVec2f (3, 5)"},
      {"min(vector(1, 5), vector(3, 2))", "TTavScriptVec2f (1, 2)"},
      {"max(vector(0.0 / 0.0, 1), vector(3, 2))", "TTavScriptVec2f (3, 2)"},
      {"max(vector(1, 5), vector(3, 2), vector(0, 0))",
       "ETavScriptFunctionNoHandler: Function \"max\" is not defined for this combination of arguments: "
       "(TTavScriptVec2f, TTavScriptVec2f, TTavScriptVec2f)"},
      {"lerp(0.25, vector(0, 0, 0), vector(4, 8, -4))", "TTavScriptVec3f (1, 2, -1)"},
      {"lerp(0.5, vector_d(0, 2), vector_d(1, 4))", "TTavScriptVec2d (0.5, 3)"},
      {"vector(0.1, 0.2) + vector(0.2, 0.1)", "TTavScriptVec2f (0.3, 0.3)"},
      {"vector_d(0.1, 0.2) + vector_d(0.2, 0.1)", "TTavScriptVec2d (0.30000000000000004, 0.30000000000000004)"},
      {"vector(1, 2) + vector(1, 2, 3)", "ETavScriptFunctionNoHandler: Function \"add (+)\" is not defined for this "
                                         "combination of arguments: (TTavScriptVec2f, TTavScriptVec3f)"},
      {"vector(1, 2) + vector_d(1, 2)", "ETavScriptFunctionNoHandler: Function \"add (+)\" is not defined for this "
                                        "combination of arguments: (TTavScriptVec2f, TTavScriptVec2d)"},
      {"vector(1, 2) + 1.0", "ETavScriptFunctionNoHandler: Function \"add (+)\" is not defined for this combination "
                             "of arguments: (TTavScriptVec2f, TTavScriptFloat)"},
  });
}

TEST_F(ScriptTest, VectorAssignmentChecksTheClass) {
  TTavScriptVec3f V(true);
  V.SetName("v");
  EXPECT_EQ(RunScript("v := vector(1, 2, 3)", {&V}), "TTavScriptVec3f (1, 2, 3)");
  // Single and double precision vectors are different classes with no conversion between them,
  // even at equal size.
  EXPECT_EQ(RunScript("v := vector_d(1, 2, 3)", {&V}),
            "ETavScriptAssignError: Assignment from TTavScriptVec3d to TTavScriptVec3f not possible");
  EXPECT_EQ(RunScript("v := 1.0", {&V}),
            "ETavScriptAssignError: Assignment from TTavScriptFloat to TTavScriptVec3f not possible");
  // Still the 3 of the first assignment: neither refused one touched the variable.
  EXPECT_EQ(V.Value().Z, 3.0f);
}

TEST_F(ScriptTest, Matrices) {
  TTavScriptMatrix3f A(true);
  A.SetName("a");
  // A matrix built without a value is all zeros, not the identity.
  EXPECT_EQ(RunScript("a", {&A}), "TTavScriptMatrix3f ((0, 0, 0), (0, 0, 0), (0, 0, 0))");
  // Each vector is one column. The text is kept in a string so that it can be used alone and as
  // the left side of a product.
  const std::string I3 = "matrix(vector(1.0, 0.0, 0.0), vector(0.0, 1.0, 0.0), vector(0.0, 0.0, 1.0))";
  EXPECT_EQ(RunScript(I3), "TTavScriptMatrix3f ((1, 0, 0), (0, 1, 0), (0, 0, 1))");
  // The identity has to return the vector unchanged, which shows the product without depending on
  // the column order.
  EXPECT_EQ(RunScript(I3 + " * vector(4, 5, 6)"), "TTavScriptVec3f (4, 5, 6)");
  EXPECT_EQ(RunScript("matrix(vector(1, 0, 0), vector(0, 1, 0))"),
            "ETavScriptFunctionNoHandler: Function \"matrix\" is not defined for this combination of arguments: "
            "(TTavScriptVec3f, TTavScriptVec3f)");
  // The variable keeps this matrix after the run, and all the cases below start from it. None of
  // them assigns to it, so they may be reordered.
  EXPECT_EQ(RunScript("a := matrix(vector(1, 2, 3), vector(0, 0, 0), vector(0, 0, 0))", {&A}),
            "TTavScriptMatrix3f ((1, 2, 3), (0, 0, 0), (0, 0, 0))");
  // Multiplying by (1, 0, 0) picks the first column, (1, 2, 3), which fixes the columns-first
  // layout; with rows the result would be (1, 0, 0). Matrices are compared by their bytes, so "-a
  // = a * -1" holds only because both sides turn 0 into -0. The lerp goes halfway from 1 to 3 and
  // gives 2.
  const std::vector<test::TScriptCase> Cases = {
      {"a * vector(1, 0, 0)", "TTavScriptVec3f (1, 2, 3)"},
      {"matrix_get(a, 0)", "TTavScriptVec3f (1, 2, 3)"},
      {"matrix_get(a, 3)", "ETavScriptError: Invalid index 3 for matrix_get on 3-column matrix"},
      {"matrix_get_count(a)", "TTavScriptInteger 3"},
      {"2 * a = a * 2", "TTavScriptBoolean true"},
      {"a * 2 = a / 0.5", "TTavScriptBoolean true"},
      {"a + a - a = a", "TTavScriptBoolean true"},
      {"-a", "TTavScriptMatrix3f ((-1, -2, -3), (-0, -0, -0), (-0, -0, -0))"},
      {"-a = a * -1", "TTavScriptBoolean true"},
      {"a * 0 = -(a * 0)", "TTavScriptBoolean false"},  // 0 against -0: unequal byte for byte
      {"vector(0, 0) = -vector(0, 0)", "TTavScriptBoolean true"},
      {"lerp(0.5, a, a * 3)", "TTavScriptMatrix3f ((2, 4, 6), (0, 0, 0), (0, 0, 0))"},
      {"a * vector_d(1, 0, 0)", "ETavScriptFunctionNoHandler: Function \"multiply (*)\" is not defined for this "
                                "combination of arguments: (TTavScriptMatrix3f, TTavScriptVec3d)"},
      {"a * vector(1, 0, 0, 0)", "ETavScriptFunctionNoHandler: Function \"multiply (*)\" is not defined for this "
                                 "combination of arguments: (TTavScriptMatrix3f, TTavScriptVec4f)"},
  };
  for (const test::TScriptCase& C : Cases) EXPECT_EQ(RunScript(C.Expr, {&A}), C.Expected) << C.Expr;
  // Replaces a whole column in the variable; the other two columns stay as they are.
  EXPECT_EQ(RunScript("matrix_set(a, 1, vector(4.0, 5.0, 6.0))", {&A}),
            "TTavScriptMatrix3f ((1, 2, 3), (4, 5, 6), (0, 0, 0))");
  EXPECT_EQ(RunScript("matrix_set(a, 3, vector(4.0, 5.0, 6.0))", {&A}),
            "ETavScriptError: Invalid index 3 for matrix_set on 3-column matrix");
  // The first index is the column and the second the row, so this is the last component of the
  // vector just stored. It also shows that the refused write to column 3 changed nothing here.
  EXPECT_EQ(A.Value().Data[1][2], 6.0f);
}

TEST_F(ScriptTest, MatrixProductsAssociate) {
  TTavScriptMatrix4d A(true), B(true), C(true);
  TTavScriptVec4d V(true, TVector4Double{1, -2, 3, 1});
  A.SetName("a");
  B.SetName("b");
  C.SetName("c");
  V.SetName("v");
  // All elements are small whole numbers, so the products are exact in double precision and the
  // two groupings can be compared for strict equality. With fractions, rounding could make them
  // differ.
  for (int Col = 0; Col < 4; ++Col)
    for (int Row = 0; Row < 4; ++Row) {
      A.ValueRef().Data[Col][Row] = Col + 2 * Row;
      // B has 2 on the diagonal, 1 above it and 0 below, so it doesn't commute with A, and a
      // product taken in the wrong order gives another result.
      B.ValueRef().Data[Col][Row] = Col == Row ? 2 : (Col > Row ? 1 : 0);
      C.ValueRef().Data[Col][Row] = (Col * 3 + Row) % 5 - 2;
    }
  const std::vector<TTavScriptValue*> Vars = {&A, &B, &C, &V};
  EXPECT_EQ(RunScript("a * b * c = (a * b) * c", Vars), "TTavScriptBoolean true");
  // Compares a matrix product applied to a vector with two successive matrix by vector products,
  // which run through different handlers.
  EXPECT_EQ(RunScript("(a * b) * v = a * (b * v)", Vars), "TTavScriptBoolean true");
  // The first column of B is (2, 0, 0, 0), so the result is twice the first column of A, (0, 2, 4,
  // 6). With the factors swapped, the first component would be 2 * 0 + 2 + 4 + 6 = 12 instead of
  // 0.
  EXPECT_EQ(RunScript("matrix_get(a * b, 0)", Vars), "TTavScriptVec4d (0, 4, 8, 12)");
}

TEST_F(ScriptTest, CrossGrayscaleAndRotations) {
  // An orientation is an axis followed by an angle in radians. Angle 0 looks along (0, 0, -1) with
  // (0, 1, 0) as up, and a quarter turn around the y axis leads to (-1, 0, 0). That case tests the
  // distance, because the cosine of a rounded quarter turn isn't exactly 0. The up vector needn't
  // be perpendicular to the direction: (0, 1, 1) gives the same orientation as (0, 1, 0).
  test::ExpectScriptCases({
      {"vector_cross(vector(1, 0, 0), vector(0, 1, 0))", "TTavScriptVec3f (0, 0, 1)"},
      {"vector_cross(vector_d(1, 0, 0), vector_d(0, 1, 0))", "TTavScriptVec3d (0, 0, 1)"},
      {"vector_cross(vector(1, 0), vector(0, 1))", "ETavScriptFunctionNoHandler: Function \"vector_cross\" is not "
                                                   "defined for this combination of arguments: (TTavScriptVec2f, "
                                                   "TTavScriptVec2f)"},
      {"grayscale(vector(1, 1, 1))", "TTavScriptFloat 1"},
      {"grayscale(vector(1, 0, 0))", "TTavScriptFloat 0.21267099678516388"},
      {"grayscale(vector(1, 1, 1, 1))", "ETavScriptFunctionNoHandler: Function \"grayscale\" is not defined for this "
                                        "combination of arguments: (TTavScriptVec4f)"},
      {"orientation_to_direction(vector(0, 1, 0, 0))", "TTavScriptVec3f (0, 0, -1)"},
      {"orientation_to_up(vector(0, 1, 0, 0))", "TTavScriptVec3f (0, 1, 0)"},
      {"vector_length(orientation_to_direction(vector(0, 1, 0, 1.5707963267948966)) - vector(-1, 0, 0)) < 0.000001",
       "TTavScriptBoolean true"},
      {"vector_get(slerp(0.5, vector(0, 1, 0, 0.5), vector(0, 1, 0, 1.5)), 3)", "TTavScriptFloat 1"},
      {"slerp(0, vector(0, 1, 0, 0.5), vector(1, 0, 0, 1.5))", "TTavScriptVec4f (0, 1, 0, 0.5)"},
      {"orientation_from_direction_up(vector(0, 0, -1), vector(0, 1, 1)) = "
       "orientation_from_direction_up(vector(0, 0, -1), vector(0, 1, 0))",
       "TTavScriptBoolean true"},
      {"vector_get(orientation_from_direction_up(vector(0, 0, -1), vector(0, 1, 0)), 3)", "TTavScriptFloat 0"},
  });
}

TEST_F(ScriptTest, RotationAroundZeroVectorWarnsEachTime) {
  // Has to exist before the scripts run, as it collects the warnings they raise.
  test::TScriptWarnings Catcher;
  TTavScriptInteger I(true);
  I.SetName("i");
  // The axis isn't exactly zero, but a length of 0.00005 is already treated as such, and the
  // vector comes back unrotated. The loop evaluates the same node twice, so two warnings prove
  // that a repeated one isn't suppressed.
  EXPECT_EQ(RunScript("for(i, 1, 2, rotate(vector(0.00005, 0, 0, 1), vector(1, 2, 3)))", {&I}),
            "TTavScriptVec3f (1, 2, 3)");
  EXPECT_EQ(Catcher.Warnings, std::vector<std::string>(2, "TavrelScript: Rotation around zero vector"));
  // Emptied so that the last check sees only what the next script raises.
  Catcher.Warnings.clear();
  // The direction is the default one, so the angle is 0. The orientation must still convert back
  // to the same direction without a warning about its axis.
  EXPECT_EQ(RunScript("orientation_to_direction(orientation_from_direction_up(vector(0, 0, -1), vector(0, 1, 0)))"),
            "TTavScriptVec3f (0, 0, -1)");
  EXPECT_TRUE(Catcher.Warnings.empty());
}

}  // namespace
}  // namespace tavrel
