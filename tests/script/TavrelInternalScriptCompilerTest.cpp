// The compiled form of TavrelScript against the tree walk it replaces: every operator and
// built-in family, their error cases, the statements, references to variables that change
// while a call is evaluated, arguments of changing classes, and what the compiled code
// allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "game/rules/AllocationCounter.h"
#include "script/ScriptTestUtils.h"
#include "script/TavrelInternalScriptCompiler.h"
#include "script/TavrelScriptArrays.h"
#include "script/TavrelScriptCoreFunctions.h"
#include "script/TavrelScriptImages.h"
#include "script/TavrelScriptVectors.h"

namespace tavrel {
namespace {

using test::ScriptTest;
using test::TScriptResultValue;

// The tree walk: Arguments bound to the parameters, the body evaluated by EvaluateChecked, the
// parameters unbound, as CallFunction did before the compile step.
void CallByTreeWalk(TTavScriptProgram& Program, const std::string& Name, const TTavScriptArguments& Arguments) {
  TTavScriptUserFunction* F = Program.Functions()[Program.Functions().IndexOfName(Name)];
  ASSERT_EQ(static_cast<size_t>(F->Parameters.Count()), Arguments.size());
  const TTavScriptCallBinding Binding(*F, Arguments);
  EvaluateChecked(F->Body);
}

std::string Described(TTavScriptValue* V) {
  std::string S = TScriptResultValue::Describe(V);
  if (V->ClassType()->InheritsFrom(TTavScriptImage::StaticClass())) {
    const TTavrelImage& I = static_cast<TTavScriptImage*>(V)->Value();
    for (size_t B = 0; B < I.Size(); ++B) S += " " + std::to_string(static_cast<const uint8_t*>(I.RawPixels())[B]);
  }
  return S;
}

// Host variables of every value family, the same afresh for each way of running.
struct TScriptHost {
  TTavScriptValueList Vars{true};
  template <class T>
  T* Add(const char* Name, T* V) {
    V->SetName(Name);
    Vars.Add(V);
    return V;
  }
  TScriptHost() {
    Add("i", new TTavScriptInteger(true, 3));
    Add("j", new TTavScriptInteger(true, -7));
    Add("k", new TTavScriptInteger(true, 0));
    Add("f", new TTavScriptFloat(true, 2.5));
    Add("g", new TTavScriptFloat(true, 0.0));
    Add("b", new TTavScriptBoolean(true, true));
    Add("s", new TTavScriptString(true, "abc"));
    Add("t", new TTavScriptString(true, ""));
    Add("v2", new TTavScriptVec2f(true, TVector2{1, 2}));
    Add("v3", new TTavScriptVec3f(true, TVector3{1, 2, 3}));
    Add("w3", new TTavScriptVec3f(true, TVector3{0.5f, -1, 4}));
    Add("v4", new TTavScriptVec4f(true, TVector4{0, 1, 0, 0.5f}));
    Add("d3", new TTavScriptVec3d(true, TVector3Double{1, 2, 3}));
    auto* M3 = Add("m3", new TTavScriptMatrix3f(true));
    auto* M4 = Add("m4d", new TTavScriptMatrix4d(true));
    for (int C = 0; C < 3; ++C)
      for (int R = 0; R < 3; ++R) M3->ValueRef().Data[C][R] = static_cast<float>(C * 3 + R) - 2;
    for (int C = 0; C < 4; ++C)
      for (int R = 0; R < 4; ++R) M4->ValueRef().Data[C][R] = C == R ? 2 : C - R;
    auto* AI = Add("ai", new TTavScriptInt32Array(true));
    auto* AF = Add("af", new TTavScriptSingleArray(true));
    auto* AS = Add("as", new TTavScriptStringArray(true));
    auto* AV = Add("av", new TTavScriptVec3fArray(true));
    for (int32_t X : {1, 2, 3}) AI->ValueRef().Add(X);
    for (float X : {0.0f, 1.0f, 2.0f}) AF->ValueRef().Add(X);
    for (const char* X : {"x", "yz"}) AS->ValueRef().Add(X);
    AV->ValueRef().Add(TVector3{1, 2, 3});
    auto* Img = Add("img", new TTavScriptImage(true));
    Img->SetValueOwned(TRGBImage::StaticClass().Create(2, 2));
    for (size_t B = 0; B < 12; ++B) static_cast<uint8_t*>(Img->ValueRef().RawPixels())[B] = static_cast<uint8_t>(B * 20);
    for (TTavScriptValue* V : Vars.Items()) V->SetModified(false);
  }
  template <class T>
  T* Get(const std::string& Name) const {
    for (TTavScriptValue* V : Vars.Items())
      if (V->Name() == Name) return static_cast<T*>(V);
    return nullptr;
  }
  // Every variable with its value, "*" after the assigned ones.
  std::string State() const {
    std::string S;
    for (TTavScriptValue* V : Vars.Items()) S += V->Name() + "=" + Described(V) + (V->Modified() ? "*" : "") + "; ";
    return S;
  }
};

// What a run shows: its result or error, the variables, the warnings and the writeln texts.
struct TRunTrace {
  std::vector<std::string> Steps;
};

enum TRunWay { rwCompiled, rwTreeWalk };

// The values of further parameters of main, made afresh for each way of running.
using TParameterMakers = std::vector<std::function<TTavScriptValue*()>>;

// Runs Text's function main(result) (main(result, p, q ...) with Parameters) twice the given
// way on a fresh host and traces both runs.
TRunTrace TraceRuns(const std::string& Text, TRunWay Way, int Runs = 2, const TParameterMakers& Parameters = {}) {
  TRunTrace Trace;
  TScriptHost Host;
  std::vector<std::unique_ptr<TTavScriptValue>> Arguments;
  for (const auto& Make : Parameters) {
    Arguments.emplace_back(Make());
    Arguments.back()->SetModified(false);
  }
  std::string Written;
  ScriptMessageHandler() = {[](void* C, const std::string& T) { *static_cast<std::string*>(C) += T + "|"; }, &Written};
  test::TScriptWarnings Warnings;
  std::unique_ptr<TTavScriptProgram> Program;
  try {
    Program = ParseProgram(Text, Host.Vars);
  } catch (const Exception& E) {
    Trace.Steps.push_back(std::string(E.ClassName()) + ": " + E.Message());
  }
  for (int Run = 0; Program && Run < Runs; ++Run) {
    TScriptResultValue Result;
    TTavScriptArguments Call{&Result};
    for (const auto& A : Arguments) Call.push_back(A.get());
    std::string Outcome;
    try {
      if (Way == rwCompiled) {
        Program->CallFunction("main", Call);
        EXPECT_EQ(Program->Functions()[0]->Compiled.size(), 1u);
      } else
        CallByTreeWalk(*Program, "main", Call);
      Outcome = Result.Text;
    } catch (const Exception& E) {
      Outcome = std::string(E.ClassName()) + ": " + E.Message();
    }
    std::string ParameterState;
    for (size_t I = 0; I < Arguments.size(); ++I)
      ParameterState += "parameter " + std::to_string(I + 1) + "=" + Described(Arguments[I].get()) +
                        (Arguments[I]->Modified() ? "*" : "") + "; ";
    Trace.Steps.push_back(Outcome + " || " + Host.State() + ParameterState);
    for (const std::string& W : Warnings.Warnings) Trace.Steps.push_back("warning " + W);
    Warnings.Warnings.clear();
    Trace.Steps.push_back("written " + Written);
    Written.clear();
  }
  ScriptMessageHandler() = {};
  return Trace;
}

// The expression Expr, in result := (Expr), through both ways.
void ExpectSameAsTreeWalk(const std::string& Expr) {
  const std::string Text = "function main(result) result := (" + Expr + ")";
  const TRunTrace Compiled = TraceRuns(Text, rwCompiled), Walked = TraceRuns(Text, rwTreeWalk);
  EXPECT_EQ(Compiled.Steps, Walked.Steps) << Expr;
}

TEST_F(ScriptTest, CompiledScalarsAsTheTreeWalk) {
  for (const char* Expr : {
           // Arithmetic, wrapping and the integer faults.
           "1 + 2", "i + 2", "i + f", "f - 1", "i - j - 1", "i * j", "f * f", "i div 2", "j div 2", "j % 3", "7 % -3",
           "f % 2", "-7.0 % 3.0", "i / 2", "f / 0.0", "1 div 0", "i % 0", "(0 - 9223372036854775807 - 1) div -1",
           "(0 - 9223372036854775807 - 1) % -1", "9223372036854775807 + i", "9223372036854775807 * 2", "-i", "-f",
           "-(0 - 9223372036854775807 - 1)", "2 ^ 10", "2 ^ 32", "2 ^ -1", "-2 ^ 2", "2.0 ^ -1", "f ^ 2", "f ^ 0.5",
           "(-8.0) ^ 0.5", "sqr(i)", "sqr(f)", "sqr(3037000500)", "sqrt(f)", "sqrt(-1)", "max(i, j, 5)", "min(f, i)",
           "max(3, 7.5)", "max()", "max(1.0, 0.0 / 0.0, 2.0)", "sgn(j)", "sgn(-0.5)", "sgn(0.0 / 0.0)", "abs(j)",
           "abs(-2.5)", "abs(0 - 9223372036854775807 - 1)", "lerp(0.25, 10, 20)", "lerp(f, i, j)", "random(1)",
           "random(0)", "random(-1)", "random() < 1.0",
           // Trigonometry, logarithms, rounding.
           "sin(0)", "cos(f)", "tan(0.5)", "cotan(1)", "arcsin(0.5)", "arccos(0.5)", "arctan(1)", "arccotan(2)",
           "sinh(1)", "cosh(1)", "tanh(1)", "cotanh(1)", "log2(8)", "ln(enat)", "log(2, 8)", "power2(3)", "exp(1)",
           "deg(180)", "ceil(-2.5)", "floor(f)", "floor(0.0 - 10000000000.0)", "round(2.5)", "round(-2.5)",
           "round(1.0 / 0.0)", "int(f)", "int(-2.7)", "int(10000000000.0)", "10000000000.0 % 3.0",
           // Conversions.
           "int(true)", "int('-42')", "int('x')", "int(i)", "float(i)", "float(f)", "float(b)", "float('2.5')",
           "float('x')", "bool(i)", "bool(0.0 / 0.0)", "bool(b)", "bool('TRUE')", "bool('yes')", "string(i)",
           "string(f)", "string(b)", "string(s)", "string(v2)",
           // Comparisons and logic.
           "i > j", "i < f", "f >= 2.5", "i <= 3", "i = 3", "i <> 3", "b = true", "false < true", "s < 'abd'",
           "'ab' < s", "'B' < 'a'", "s = 'abc'", "s <> t", "0.0 / 0.0 = 0.0 / 0.0", "0.0 / 0.0 <> 0.0 / 0.0",
           "1.0 / 0.0 > 5", "1 < 2 < 3", "'a' + 1", "true + 1", "or(false, b)", "or(false, false, false)",
           "and(b, i > 0)", "not(b)", "or(true, 1 div 0 = 0)", "not(1)",
           // Strings.
           "s + t + 'x'", "s + s", "character_from_code(65)", "character_from_code(300)", "writeln(s)",
           "writeln(s + '!')", "shortcut('compiled_test_undefined')", "s + 5",
       })
    ExpectSameAsTreeWalk(Expr);
}

TEST_F(ScriptTest, CompiledStatementsAsTheTreeWalk) {
  for (const char* Expr : {
           "i := 5", "f := i", "f := f * 2", "i := f", "b := not(b)", "s := s + 'd'", "s := 'x' + s", "t := s + t",
           "s := s + s", "t := t + s; t := t + t", "s := (s := 'q'; s + s)", "s := s + (s := 'q'; 'r')", "s := t",
           "s := 1", "v3 := w3", "j := i := 4", "f := i := 4", "i := 2.5; j := 1",
           // Arguments read after every argument is evaluated: variables are references.
           "(i := 1) + (i := 2)", "max(i, (i := 10; 1))", "i + (i := 10)", "(f := 1.5) * (f := 2)",
           "s + (s := 'z')", "v3 + (v3 := w3)", "lerp(0.5, v3, (v3 := w3; v3 * 3.0))", "(s := s + 'a') + s",
           // ... also below operators that hand their payloads to the operator above them.
           "v3 + -(v3 := w3)", "-(v3 := w3) + v3", "lerp(0.5, v3, v3 := w3 * 2.0)", "(v3 := w3 + w3) + v3",
           "i * 2 + (i := 5)", "(i := 5) * 2 + i", "f * 2.0 + (f := 1.0) * f", "(i > 2) = ((i := 1) > 2)",
           "m3 * (m3 := m3 * 2.0) * v3", "(s < 'b') = ((s := 'c') < 'b')",
           // Operators over operators: the first failure, and the target read as the tree walk reads it.
           "lerp(0.5, v3 + w3, w3 * 2.0) - v3 * 3.0", "(i * 2 + j) * (k - i)", "-(f * 2.0) + f / 4.0",
           "(1 div k) + (i % 0)", "(i % 0) + (1 div k)", "(j div k) * (i := 2)", "v3 := (v3 + w3) + w3",
           "w3 := w3 * 2.0 + lerp(0.25, v3, w3)", "v3 := -(v3 - w3) + (w3 - v3)", "i := i * 3 + j * 2",
           "f := (f + 1.0) * (f - 1.0)", "i := (i * 2) + (1 div k)", "i := (1 div k) + (i * 2)",
           "k := (k div 0) + ((0 - 9223372036854775807 - 1) div -1)",
           "m3 := m3 * 2.0 + m3 * m3", "d3 := lerp(0.5, d3, d3 * 3.0) + d3 / 2.0",
           "for(i, 1, 3, (v3 := (v3 + w3) * 0.5 + lerp(0.5, v3, w3); w3 := w3 - v3))",
           // Loops and conditionals.
           "for(i, 1, 3, f := f + i)", "for(i, 3, 1, f := 1)", "for(i, 1, 4, (g := g + 1; i := 100))",
           "for(i, 2147483646, 2147483647, g := i)", "for(i, j, i, k := k + i)", "for(i, 1, 2.5, 1)",
           "for(i, 1, 3, for(k, i, 3, g := g + k))", "while(i < 10, i := i + 3)", "while(false, 1)", "while(1, 2)",
           "while(i < 5, (i := i + 1; when(i = 4, s := s + 'w')))", "while(i < 5, (i := i + 1; i = 4))",
           "if(b, 1, 1 div 0)", "if(false, 1 div 0, 'b')", "if(true, 1)", "if(i, 1, 2)", "if(b, 1, 2.5) + 1",
           "if(b, i, j) + 1", "when(false, 5)", "when(b, i)", "when(b, i > 2)", "when(not(b), 1) = false",
           "coalesce(t, s)", "coalesce('', '')", "coalesce(t, 5)", "coalesce(5, 'a')", "coalesce()",
           "coalesce(t, t, s) + '!'", "coalesce(t, 5) + 1", "(1; 2)", "(i := 7; f := i; s)",
           "s := ''; for(i, 1, 5, s := s + character_from_code(64 + i))",
           "for(i, 1, 3, v3 := lerp(0.5, v3, w3) + w3 * 2.0)",
       })
    ExpectSameAsTreeWalk(Expr);
}

TEST_F(ScriptTest, CompiledChainedAssignmentsAsTheTreeWalk) {
  // Every target of a chain is assigned: host variables, then the parameters p and q of main
  // (bound to values of one class) beside host variables of that class.
  for (const char* Expr : {
           "i := j := 41 + 1", "i := j := k := i * 2 + j", "k := (i := j := i + j) * 2", "f := g := f * 2.0",
           "g := f := i + 1", "f := i := j * 3", "g := (f := f - 1.0) + (f := f * 4.0)", "b := (b := not(b))",
           "s := t := s + 'x'", "t := s := 'y' + s", "t := s := s + t + s", "v3 := w3 := v3 + w3",
           "w3 := v3 := lerp(0.5, v3, w3) * 2.0", "d3 := (d3 := d3 * 2.0) + d3", "m3 := (m3 := m3 * m3)",
           "ai := (ai := ai + ai)", "as := (as := as + array('q'))", "img := (img := image(1, 1, 3))",
           "for(k, 1, 3, i := j := j + k)", "for(k, 1, 3, s := t := t + character_from_code(64 + k))",
       })
    ExpectSameAsTreeWalk(Expr);
  struct TClassCase {
    TParameterMakers Parameters;
    std::vector<const char*> Expressions;
  };
  const std::vector<TClassCase> Cases = {
      {{[] { return new TTavScriptInteger(true, 5); }, [] { return new TTavScriptInteger(true, 6); }},
       {"p := q := i + j", "i := p := q * 2 + 1", "p := i := j := p + q", "q := p := p * q"}},
      {{[] { return new TTavScriptFloat(true, 0.5); }, [] { return new TTavScriptFloat(true, 1.5); }},
       {"p := q := f * 2.0", "f := p := q + g", "g := f := p := i + 1", "q := p := i"}},
      {{[] { return new TTavScriptBoolean(true, false); }, [] { return new TTavScriptBoolean(true, true); }},
       {"p := q := not(b)", "b := p := q = false", "q := b := p := i > 2"}},
      {{[] { return new TTavScriptString(true, "p"); }, [] { return new TTavScriptString(true, "q"); }},
       {"p := q := s + 'x'", "s := p := q + s", "t := s := p := s + t", "p := q := p + q", "q := p := p + p"}},
      {{[] { return new TTavScriptVec3f(true, TVector3{1, 0, 0}); },
        [] { return new TTavScriptVec3f(true, TVector3{0, 2, 0}); }},
       {"p := q := v3 + w3", "v3 := p := q * 2.0", "w3 := v3 := p := lerp(0.5, p, q)", "q := p := -p"}},
      {{[] { return new TTavScriptVec2d(true, TVector2Double{1, 2}); }, [] { return new TTavScriptVec2d(true); }},
       {"p := q := p * 3.0", "q := p := p + q"}},
      {{[] { return new TTavScriptMatrix3f(true); }, [] { return new TTavScriptMatrix3f(true); }},
       {"p := q := m3 * m3", "m3 := p := q * 2.0", "q := p := p + m3"}},
      {{[] { return new TTavScriptInt32Array(true); }, [] { return new TTavScriptInt32Array(true); }},
       {"p := q := ai + ai", "ai := p := q + ai", "p := q := array(1, 2)", "q := p := p + ai + q"}},
      {{[] { return new TTavScriptImage(true); }, [] { return new TTavScriptImage(true); }},
       {"p := q := image(1, 1, 1)", "img := p := q", "q := p := img"}},
  };
  for (const TClassCase& C : Cases)
    for (const char* Expr : C.Expressions) {
      const std::string Text = "function main(result, p, q) result := (" + std::string(Expr) + ")";
      EXPECT_EQ(TraceRuns(Text, rwCompiled, 2, C.Parameters).Steps, TraceRuns(Text, rwTreeWalk, 2, C.Parameters).Steps)
          << Expr;
    }
}

TEST_F(ScriptTest, CompiledVectorsMatricesArraysImagesAsTheTreeWalk) {
  for (const char* Expr : {
           // Vectors.
           "vector(1, 2)", "vector_d(1.5, 2.5, 3.5)", "vector(1.0)", "vector(0.1, 0, 0, 1)", "vector_get(v2, 1)",
           "vector_get(v2, 2)", "vector_get(v2, 4294967296)", "vector_get(v2, 1.0)", "vector_set(v2, 0, 5.0)",
           "vector_set(v2, 0, 5)", "vector_set(v2, 2, 1.0)", "vector_get_count(d3)", "vector_length(v3)",
           "vector_sqr_length(v3)", "vector_dot(v3, w3)", "v3 + w3", "v3 + w3 + v3", "v3 - w3", "-v3", "v3 = w3",
           "v3 <> w3", "v3 * 2.0", "2 * v3", "v3 * f", "v3 / 4", "v3 / 0", "lerp(0.5, v3, w3)",
           "lerp(f, d3, d3 * 2.0)", "lerp(1, v3, w3)", "max(v3, w3)", "min(v3, w3)", "max(v3, w3, v3)", "v2 + v3",
           "v2 + vector_d(1, 2)", "v3 + 1.0", "v3 := lerp(0.5, v3, w3) + w3 * 2.0", "v3 := vector_d(1, 2, 3)",
           "w3 := v3 + w3", "w3 := w3 - v3", "w3 := -w3", "v3 := w3 * 0.5", "d3 := d3 + d3", "v3 := 1.0",
           "vector_cross(v3, w3)", "vector_cross(d3, d3)", "vector_cross(v2, v2)", "grayscale(v3)",
           "grayscale(v4)", "orientation_from_direction_up(v3, w3)", "rotate(v4, v3)",
           "rotate(vector(0.00005, 0, 0, 1), v3)", "orientation_to_direction(v4)", "orientation_to_up(v4)",
           "slerp(0.5, v4, vector(1, 0, 0, 1))",
           // Matrices.
           "m3", "matrix(v3, w3, v3)", "matrix(v3, w3)", "m3 * v3", "m3 * m3", "m3 * m3 * m3", "m3 * 2.0",
           "2.0 * m3", "m3 / 2", "m3 + m3 - m3", "-m3", "m3 = m3", "m3 <> m3 * 2", "lerp(0.5, m3, m3 * 3)",
           "matrix_get(m3, 1)", "matrix_get(m3, 3)", "matrix_set(m3, 0, w3)", "matrix_set(m3, 3, w3)",
           "matrix_get_count(m4d)", "m4d * m4d", "m4d * vector_d(1, 2, 3, 4)", "m3 * vector_d(1, 0, 0)",
           "m3 := m3 * m3",
           // Arrays and strings as arrays.
           "array(1, 2, 3)", "array(1, 2.5)", "array_d(1, 2)", "array(true, false)", "array('a', 'bc')",
           "array(v3, w3)", "array(m3)", "array()", "array(1, 'a')", "array(2147483648)", "array_get_count(ai)",
           "array_get(ai, 2)", "array_get(ai, 3)", "array_get(ai, -1)", "array_get(af, 0)", "array_get(av, 0)",
           "array_get(as, 1)", "ai + ai", "ai := ai + array(4)", "ai := array(1.0)", "array_set_count(ai, 5)",
           "array_set_count(ai, -1)", "array_set(ai, 1, 7)", "array_set(ai, 3, 7)", "array_set(af, 0, 5)",
           "array_set(af, 0, 5.0)", "as + as", "av + av", "array(1) + array(1.0)", "array_get(5, 0)",
           "array_get_count(s)", "array_get(s, 1)", "array_get(s, 3)", "array_set(s, 0, 'x')",
           "array_set(s, 0, 'xy')", "array_set_count(s, 2)", "array_set_count(s, 5)",
           // What these give, read by code that relies on its class.
           "array_get(af, 0) * 2.0", "array_get(ai, 1) + array_get_count(ai)", "array_get(av, 0) + v3",
           "array_get_count(array_set_count(ai, 3)) * 2", "array_get(array_set(ai, 0, 9), 0) - 1",
           "array_get_count(array(1, 2) + array(3)) = 3", "array_get_count(s + s) + 1", "array_get(s, 0) + 'z'",
           "array_get_count(array_set(s, 1, 'q')) * 3", "array_get(as, 0) + array_get(array_set_count(s, 1), 0)",
           // Splines.
           "hermite_tense_spline(0.5, false, af, af)", "hermite_spline(f, b, af, af, af)",
           "catmull_rom_spline(-1.0, false, af, af)", "catmull_rom_spline(0.5, false, af, array(1.0))",
           "catmull_rom_spline(0.5, false, array_d(0.0, 1.0), array_d(0.0, 1.0))",
           "hermite_tense_spline(0.5, true, af, af) * 2.0",
           // Images: a pixel's class is the image's, so what reads it waits for the run.
           "image(2, 2, 3)", "image(-1, 2, 3)", "image(4, 2, 5)", "image(1, 1, 2)", "image_width(img)",
           "image_width(img) + image_height(img)", "image_components(img)", "image_get(img, 1, 1)",
           "image_get(img, 2, 0)", "image_get_color(img, 0, 0)", "image_get_alpha(img, 0, 0)",
           "image_set(img, 0, 0, vector(0.2, 0.4, 1.0))", "image_set(img, 0, 0, 0.5)",
           "image_set_color(img, 1, 0, w3)", "image_set_alpha(img, 0, 0, 0.5)", "image_set_alpha(img, 0, 0, 1)",
           "image_get(img, 0, 0) + image_get(img, 1, 1)", "vector_get(image_get(img, 1, 0), 2) * 2.0",
           "image_get(img, 0, 0) * 2.0 = image_get(img, 1, 1)", "image_load('missing.png')",
           "img := image(1, 1, 1)",
           "image_get_alpha(img, 0, 0) + 1.0", "image_width(image_set(img, 0, 0, 0.5)) * 2",
           "image_components(image_set_color(img, 0, 0, w3)) - 1", "image_height(image(3, 4, 1)) + 1",
           "image_components(image_set_alpha(img, 0, 0, 0.5)) + image_width(img)",
       })
    ExpectSameAsTreeWalk(Expr);
}

TEST_F(ScriptTest, CompiledLoopBudgetAsTheTreeWalk) {
  // Ten million bodies in one call, counted over nested loops: the error comes at the same body.
  const std::string Text = "function main(result) result := (for(i, 1, 4000, for(k, 1, 4000, g := g + 1)))";
  EXPECT_EQ(TraceRuns(Text, rwCompiled, 1).Steps, TraceRuns(Text, rwTreeWalk, 1).Steps);
}

TEST_F(ScriptTest, CompiledParametersOfChangingClassesAsTheTreeWalk) {
  // One program called with arguments of many classes in turn: a body compiled for each list of
  // classes (and the tree walk after the first few), each as the tree walk.
  const std::string Text =
      "function add(x, y) x := x + y "
      "function swap(x, y) (x := y; y := x) "
      "function loop(x, n) for(n, 1, 3, x := x + n) ";
  struct TCall {
    const char* Function;
    std::function<TTavScriptValue*()> X, Y;
  };
  const std::vector<TCall> Calls = {
      {"add", [] { return new TTavScriptInteger(true, 2); }, [] { return new TTavScriptInteger(false, 3); }},
      {"add", [] { return new TTavScriptFloat(true, 2); }, [] { return new TTavScriptInteger(false, 3); }},
      {"add", [] { return new TTavScriptFloat(true, 2); }, [] { return new TTavScriptFloat(false, 0.5); }},
      {"add", [] { return new TTavScriptInteger(true, 2); }, [] { return new TTavScriptFloat(false, 0.5); }},
      {"add", [] { return new TTavScriptString(true, "a"); }, [] { return new TTavScriptString(false, "b"); }},
      {"add", [] { return new TTavScriptVec3f(true, TVector3{1, 2, 3}); },
       [] { return new TTavScriptVec3f(false, TVector3{1, 1, 1}); }},
      {"add", [] { return new TTavScriptVec2d(true); }, [] { return new TTavScriptVec2d(false, TVector2Double{1, 2}); }},
      {"add", [] { return new TTavScriptBoolean(true, true); }, [] { return new TTavScriptBoolean(false, false); }},
      {"add", [] { return new TScriptResultValue(); }, [] { return new TTavScriptInteger(false, 1); }},
      {"add", [] { return new TTavScriptMatrix3f(true); }, [] { return new TTavScriptMatrix3f(false); }},
      {"add", [] { return new TTavScriptInteger(true, 2); }, [] { return new TTavScriptInteger(false, 3); }},
      {"swap", [] { return new TTavScriptInteger(true, 2); }, [] { return new TTavScriptInteger(false, 3); }},
      {"swap", [] { return new TTavScriptInteger(true, 2); }, [] { return new TTavScriptString(false, "x"); }},
      {"loop", [] { return new TTavScriptFloat(true, 0.5); }, [] { return new TTavScriptInteger(true, 0); }},
      {"loop", [] { return new TTavScriptInteger(true, 1); }, [] { return new TTavScriptFloat(true, 0); }},
  };
  auto Trace = [&](TRunWay Way) {
    std::vector<std::string> Steps;
    auto Program = ParseProgram(Text, std::vector<TTavScriptValue*>{});
    for (int Round = 0; Round < 2; ++Round)
      for (const TCall& C : Calls) {
        std::unique_ptr<TTavScriptValue> X(C.X()), Y(C.Y());
        std::string Outcome = "ok";
        try {
          if (Way == rwCompiled)
            Program->CallFunction(C.Function, {X.get(), Y.get()});
          else
            CallByTreeWalk(*Program, C.Function, {X.get(), Y.get()});
        } catch (const Exception& E) {
          Outcome = std::string(E.ClassName()) + ": " + E.Message();
        }
        Steps.push_back(Outcome + " " + Described(X.get()) + (X->Modified() ? "*" : "") + " " + Described(Y.get()) +
                        (Y->Modified() ? "*" : ""));
      }
    return Steps;
  };
  EXPECT_EQ(Trace(rwCompiled), Trace(rwTreeWalk));
}

// "function main(n) for(k, 1, n, Body)" on Host, run the given way: called once with n = 1 when
// made (which compiles and makes the result objects), then by Run with n = Count.
class TLoopRun {
 public:
  TLoopRun(TScriptHost& Host, const std::string& Body, TRunWay Way)
      : FProgram(ParseProgram("function main(n) for(k, 1, n, " + Body + ")", Host.Vars)), FWay(Way) {
    Run(1);
  }
  void Run(int64_t Count) {
    FN.SetValue(Count);
    if (FWay == rwCompiled)
      FProgram->CallFunction("main", {&FN});
    else
      CallByTreeWalk(*FProgram, "main", {&FN});
  }

 private:
  std::unique_ptr<TTavScriptProgram> FProgram;
  TRunWay FWay;
  TTavScriptInteger FN{true, 1};
};

// The allocations of one run of the loop of Body with n = Count (TLoopRun).
long AllocationsOfLoop(TScriptHost& Host, const std::string& Body, TRunWay Way, int64_t Count) {
  TLoopRun Loop(Host, Body, Way);
  return quillan::test::AllocationsDuring([&] { Loop.Run(Count); });
}

TEST_F(ScriptTest, AppendsGrowTheirTargetInPlaceInBothWays) {
  // x := x + y thousands of times in one call grows x in place: about one allocation per
  // appended string and a few for the growing storage, not a copy of x per append. Also where
  // the compiled code leaves the + to the tree walk (a class that only the run gives), where the
  // first operand only gives the target at run time, and for appends of several operands.
  constexpr int64_t Appends = 2000;
  const std::string Long = "a text longer than a short string";
  struct TCase {
    const char* Body;
    int64_t Items;  // appended by each step
  };
  for (const TCase& C : std::vector<TCase>{{"s := s + 'x'", 1},
                                           {"s := s + if(b, 'x', 1)", 1},
                                           {"s := s + 'x' + 'x'", 2},
                                           {"s := when(b, s) + 'x'", 1},
                                           {"s := if(b, s, t) + 'x' + 'x' + 'x'", 3},
                                           {"as := as + array(t)", 1},
                                           {"as := as + if(b, as2, 1)", 1},
                                           {"as := as + array(t) + as2", 2},
                                           {"as := when(b, as) + as2", 1},
                                           {"as := (k; as) + as2 + as2 + as2", 3}}) {
    for (const TRunWay Way : {rwCompiled, rwTreeWalk}) {
      TScriptHost Host;
      auto* S = Host.Get<TTavScriptString>("s");
      auto* As = Host.Get<TTavScriptStringArray>("as");
      Host.Get<TTavScriptString>("t")->SetValue(Long);
      Host.Add("as2", new TTavScriptStringArray(true))->ValueRef().Add(Long);
      const long Allocations = AllocationsOfLoop(Host, C.Body, Way, Appends);
      // The growth of the text; for the array, its growth and a few copies of the long text per
      // appended item (array(t) makes one, an item waiting for the next + another): far below
      // one per item held.
      EXPECT_LE(Allocations, C.Body[0] == 's' ? 100 : 3 * C.Items * Appends + 100)
          << C.Body << (Way == rwCompiled ? " compiled" : " walked");
      if (C.Body[0] == 's')
        EXPECT_EQ(S->Value(), "abc" + std::string((Appends + 1) * C.Items, 'x')) << C.Body;
      else
        EXPECT_EQ(As->Value().Count(), 2 + (Appends + 1) * C.Items) << C.Body;
    }
  }
}

// The processor time of this thread, in seconds: on a busy machine the wall time also counts the
// time the thread waited for a processor.
double ThreadSeconds() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) / 1e9;
}

TEST_F(ScriptTest, AppendsTakeTimeInProportionToTheirCount) {
  // Eight times as many appends of a longer text to a string in one call take about eight times
  // as long, not 64 (a copy of the string per append), in both ways; compiled code reuses the
  // storage of its copies, so no allocation shows them. The least of three runs of each, in
  // processor time.
  timespec Resolution{};
  clock_getres(CLOCK_THREAD_CPUTIME_ID, &Resolution);
  if (Resolution.tv_sec > 0 || Resolution.tv_nsec > 1000000)
    GTEST_SKIP() << "the thread's processor clock ticks in steps of " << Resolution.tv_nsec / 1000000
                 << " ms here: too coarse for runs of a few milliseconds";
  constexpr int64_t Appends = 200;
  for (const char* Body : {"s := s + t + t", "s := when(b, s) + t", "s := if(b, s, t) + t + t + t"}) {
    for (const TRunWay Way : {rwCompiled, rwTreeWalk}) {
      double Seconds[2];
      for (const int64_t Scale : {1, 8}) {
        double Least = 1e9;
        for (int Run = 0; Run < 3; ++Run) {
          TScriptHost Host;
          Host.Get<TTavScriptString>("t")->SetValue(std::string(500, 't'));
          TLoopRun Loop(Host, Body, Way);
          const double Start = ThreadSeconds();
          Loop.Run(Appends * Scale);
          Least = std::min(Least, ThreadSeconds() - Start);
        }
        Seconds[Scale == 1 ? 0 : 1] = Least;
      }
      EXPECT_LT(Seconds[1], 20 * Seconds[0]) << Body << (Way == rwCompiled ? " compiled: " : " walked: ") << Seconds[0]
                                             << " s, then " << Seconds[1] << " s";
    }
  }
}

TEST_F(ScriptTest, StringElementSettersChangeTheStringInPlace) {
  // array_set and array_set_count on a long string, thousands of times in one call: no copy of
  // the string per call.
  for (const char* Body : {"array_set(t, k % 50, 'x')", "array_set_count(t, 3000 - k % 2)"}) {
    for (const TRunWay Way : {rwCompiled, rwTreeWalk}) {
      TScriptHost Host;
      auto* T = Host.Get<TTavScriptString>("t");
      T->SetValue(std::string(3000, 'a'));
      EXPECT_LE(AllocationsOfLoop(Host, Body, Way, 2000), 10) << Body << (Way == rwCompiled ? " compiled" : " walked");
      EXPECT_EQ(T->Value().size(), 3000u) << Body;
      EXPECT_TRUE(T->Modified()) << Body;
    }
  }
}

TEST_F(ScriptTest, AppendsInPlaceGiveWhatACopyGives) {
  // The target among the added values, changed while they are evaluated, or added twice by a
  // call that host code built with three arguments.
  for (const char* Expr : {"ai := ai + ai", "ai := ai + (ai := array(7))", "as := as + as", "av := av + av",
                           "s := s + (s := 'q'; s)", "ai := ai + array(4) + ai", "af := af + af + af"})
    ExpectSameAsTreeWalk(Expr);
  TScriptHost Host;
  auto* Ai = Host.Get<TTavScriptInt32Array>("ai");
  auto* S = Host.Get<TTavScriptString>("s");
  auto Program = ParseProgram("function a() ai := ai + (ai := array(7)) function b() s := s + (s := 'q'; s)", Host.Vars);
  Program->CallFunction("a", {});
  Program->CallFunction("b", {});
  EXPECT_EQ(test::DescribeVectorOrMatrix(Ai), "[7, 7]");
  EXPECT_EQ(S->Value(), "qq");
  for (const bool Compiled : {true, false}) {
    TTavScriptInt32Array A(true);
    A.SetOwnedByParent(false);
    A.ValueRef().AddRange({1, 2});
    TTavScriptExpressionList AddArgs{&A, &A, &A};
    TTavScriptExpressionList AssignArgs{&A, new TTavScriptAdd(std::move(AddArgs))};
    TTavScriptProgram Host3;
    auto F = std::make_unique<TTavScriptUserFunction>();
    F->Name = "f";
    F->Body = new TTavScriptAssignment(std::move(AssignArgs));
    Host3.Functions().Add(std::move(F));
    if (Compiled)
      Host3.CallFunction("f", {});
    else
      EvaluateChecked(Host3.Functions()[0]->Body);
    EXPECT_EQ(test::DescribeVectorOrMatrix(&A), "[1, 2, 1, 2, 1, 2]") << Compiled;
  }
}

// Expr as the body of main(p), with p bound to s, run once the given way on a fresh host: its
// error, what writeln wrote, and s, t and ai ("*" where assigned).
std::string AppendOutcome(const std::string& Expr, TRunWay Way) {
  TScriptHost Host;
  std::string Outcome, Written;
  ScriptMessageHandler() = {[](void* C, const std::string& T) { *static_cast<std::string*>(C) += T + "|"; }, &Written};
  try {
    auto Program = ParseProgram("function main(p) " + Expr, Host.Vars);
    const TTavScriptArguments Arguments{Host.Get<TTavScriptValue>("s")};
    if (Way == rwCompiled)
      Program->CallFunction("main", Arguments);
    else
      CallByTreeWalk(*Program, "main", Arguments);
  } catch (const Exception& E) {
    Outcome = E.Message() + "; ";
  }
  ScriptMessageHandler() = {};
  if (!Written.empty()) Outcome += "written " + Written + "; ";
  for (const char* Name : {"s", "t"}) {
    auto* V = Host.Get<TTavScriptString>(Name);
    Outcome += std::string(Name) + "='" + V->Value() + "'" + (V->Modified() ? "*" : "") + " ";
  }
  auto* Ai = Host.Get<TTavScriptInt32Array>("ai");
  return Outcome + "ai=" + test::DescribeVectorOrMatrix(Ai) + (Ai->Modified() ? "*" : "");
}

TEST_F(ScriptTest, AppendsOfSeveralOperandsGiveWhatCopiesGive) {
  // s = 'abc', t = '', ai = [1, 2, 3], b = true; p refers to s. Later operands that read the
  // target, change it (then the appends copy), fail, or reach it through the parameter.
  const std::string Unchanged = "t='' ai=[1, 2, 3]";
  const std::string NoAdd = "Function \"add (+)\" is not defined for this combination of arguments: ";
  for (const auto& [Expr, Expected] : std::vector<std::pair<std::string, std::string>>{
           {"s := s + 'x' + 'y'", "s='abcxy'* " + Unchanged},
           {"s := s + s + s", "s='abcabcabc'* " + Unchanged},
           {"s := s + 'x' + s", "s='abcxabc'* " + Unchanged},
           {"s := s + 'x' + (s := 'q'; 'y')", "s='abcxy'* " + Unchanged},
           {"s := s + (s := 'q'; 'x') + 'y'", "s='qxy'* " + Unchanged},
           {"s := s + 'x' + array_set_count(s, 1)", "s='abcxa'* " + Unchanged},
           {"s := when(b, s) + 'x' + 'y'", "s='abcxy'* " + Unchanged},
           {"s := when(not(b), s) + 'x'", NoAdd + "(TTavScriptBoolean, TTavScriptString); s='abc' " + Unchanged},
           {"s := s + 'x' + 5", NoAdd + "(TTavScriptString, TTavScriptFloat); s='abc' " + Unchanged},
           {"s := if(b, s, t) + 'x' + writeln(s)", "written abc|; s='abcxabc'* " + Unchanged},
           {"s := (s := s + 'x') + 'y' + s", "s='abcxyabcx'* " + Unchanged},
           {"s := s + (t := t + 'u' + 'v') + 'w'", "s='abcuvw'* t='uv'* ai=[1, 2, 3]"},
           {"t := s + 'x' + 'y'", "s='abc' t='abcxy'* ai=[1, 2, 3]"},
           {"p := p + 'x' + s", "s='abcxabc'* " + Unchanged},
           {"p := p + 'x' + (s := 'q'; 'y')", "s='abcxy'* " + Unchanged},
           {"s := s + 'x' + (p := 'q'; 'y')", "s='abcxy'* " + Unchanged},
           {"ai := ai + ai + array(4)", "s='abc' t='' ai=[1, 2, 3, 1, 2, 3, 4]*"},
           {"ai := ai + array(4) + ai", "s='abc' t='' ai=[1, 2, 3, 4, 1, 2, 3]*"},
           {"ai := when(b, ai) + array(5) + array(6)", "s='abc' t='' ai=[1, 2, 3, 5, 6]*"},
           {"ai := ai + array(4) + (ai := array(9))", "s='abc' t='' ai=[1, 2, 3, 4, 9]*"},
           {"ai := ai + array(4) + array_set(ai, 0, 8)", "s='abc' t='' ai=[1, 2, 3, 4, 8, 2, 3]*"},
           {"ai := ai + array(4) + array(1.5)",
            NoAdd + "(TTavScriptInt32Array, TTavScriptSingleArray); s='abc' t='' ai=[1, 2, 3]"},
       })
    for (const TRunWay Way : {rwCompiled, rwTreeWalk})
      EXPECT_EQ(AppendOutcome(Expr, Way), Expected) << Expr << (Way == rwCompiled ? " compiled" : " walked");
}

TEST_F(ScriptTest, CompiledCodeAllocatesOnlyAtItsFirstRun) {
  TScriptHost Host;
  auto Program = ParseProgram(
      "function scalars() for(i, 1, 100, (g := g + i * 2.5; k := k + i % 7; b := i > 50)) "
      "function vectors() for(i, 1, 100, v3 := lerp(0.5, v3, w3) + w3 * 2.0 - v3 / 3.0) "
      "function text() (s := ''; for(i, 1, 100, s := s + character_from_code(65 + i % 26))) "
      "function calls() for(i, 1, 100, (f := sqrt(abs(f)) + max(1.0, f, 2); j := sgn(j) * int(f)))",
      Host.Vars);
  for (const char* Name : {"scalars", "vectors", "text", "calls"}) {
    Program->CallFunction(Name, {});
    EXPECT_EQ(quillan::test::AllocationsDuring([&] { Program->CallFunction(Name, {}); }), 0) << Name;
  }
}

}  // namespace
}  // namespace tavrel
