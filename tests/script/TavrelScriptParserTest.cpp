// The parser: grammar, precedence, variables and the errors of broken programs.
#include <gtest/gtest.h>

#include "script/ScriptTestUtils.h"
#include "script/TavrelScriptLexer.h"

namespace tavrel {
namespace {

using test::ParseError;
using test::RunScript;
using test::ScriptTest;

TEST_F(ScriptTest, ParserBuildsPrograms) {
  // A text without tokens, or with nothing but a comment, is a valid program that has no
  // functions.
  EXPECT_EQ(ParseProgram("", std::vector<TTavScriptValue*>{})->Functions().Count(), 0);
  EXPECT_EQ(ParseProgram(" { only a comment } ", std::vector<TTavScriptValue*>{})->Functions().Count(), 0);
  auto P = ParseProgram("function f() 1 function g(a, b) a", std::vector<TTavScriptValue*>{});
  ASSERT_EQ(P->Functions().Count(), 2);
  EXPECT_EQ(P->Functions()[0]->Name, "f");
  // A body that is one literal is stored as the value itself, with no function node around it.
  EXPECT_TRUE(P->Functions()[0]->Body->IsValue());
  EXPECT_EQ(P->Functions()[1]->Parameters.Count(), 2);
  // The pointers are compared: a parameter used in the body is the very object in the parameter
  // list, not a copy. Binding the parameter for a call therefore reaches each use of it.
  EXPECT_EQ(P->Functions()[1]->Body, P->Functions()[1]->Parameters[0]);
  // Every node refers to the program's environment.
  EXPECT_EQ(P->Functions()[0]->Body->Environment(), P->Environment());

  // Both variables are shared by all cases below, so the order of the cases matters. The sqr case
  // leaves a at 1, and "A + X" needs that to give 1 + 3 = 4. It also shows that names ignore case.
  TTavScriptInteger A(true, 0), X(true, 3);
  A.SetName("a");
  X.SetName("x");
  const std::vector<TTavScriptValue*> Vars = {&A, &X};
  const struct {
    const char* Expr;
    const char* Expected;
  } Cases[] = {
      {"2 ^ 3 ^ 2", "TTavScriptInteger 64"},
      {"1 + 2 * 3 - 4", "TTavScriptInteger 3"},
      {"10 - 2 - 3", "TTavScriptInteger 5"},
      {"-2.0 ^ 2", "TTavScriptFloat 4"},
      {"-x ^ 2.0", "TTavScriptFloat 9"},
      {"sqr(a := 1; a + 1)", "TTavScriptInteger 4"},
      {"1 + 1 = 2", "TTavScriptBoolean true"},
      {"(1; 2)", "TTavScriptInteger 2"},
      {"A + X", "TTavScriptInteger 4"},
      {"max(1, (2; 3), 2)", "TTavScriptInteger 3"},
  };
  // Powers group from the left: 2 ^ 3 ^ 2 is 8 ^ 2 = 64, not 2 ^ 9 = 512. Unary minus binds
  // tighter than the power, so -2.0 ^ 2 is 4. A sequence yields its last value, so sqr(a := 1; a +
  // 1) squares 2.
  for (const auto& C : Cases) EXPECT_EQ(RunScript(C.Expr, Vars), C.Expected) << C.Expr;
  // A parameter hides a host variable of the same name.
  auto Q = ParseProgram("function f(x) x := 10", Vars);
  // The assignment in f goes through the parameter into this caller's value, while the host
  // variable x keeps its 3.
  TTavScriptInteger Own(false, 0);
  Q->CallFunction("f", {&Own});
  EXPECT_EQ(Own.Value(), 10);
  EXPECT_EQ(X.Value(), 3);
}

TEST_F(ScriptTest, ParserRejectsBrokenPrograms) {
  // The host variable named max shows that a built-in function name wins: "function f() max" still
  // asks for an opening parenthesis instead of reading the variable.
  TTavScriptInteger Max(true);
  Max.SetName("max");
  const struct {
    const char* Text;
    const char* Error;
  } Cases[] = {
      {"function f() 1 2", "ETavScriptParserError: Expected \"end of stream\", but got \"integer 2\""},
      {"function f(sin) 1", "ETavScriptParserError: Expected \"identifier\", but got \"built-in function sinus\""},
      {"function f(pi) 1", "ETavScriptParserError: Expected \"identifier\", but got \"float 3.14159265358979\""},
      {"function f() 1;", "ETavScriptParserError: Incorrect expression factor: \"end of stream\""},
      {"function f() 3 := 1",
       "ETavScriptParserError: Argument 0 of function assignment (:=) must be a writeable operand (but is not)"},
      {"function f() for(1, 1, 2, 3)",
       "ETavScriptParserError: Argument 0 of function for must be a writeable operand (but is not)"},
      {"function f() y", "ETavScriptParserError: Undefined identifier \"y\""},
      {"function f() max", "ETavScriptParserError: Expected \"(\", but got \"end of stream\""},
      {"function f() 'a' [", "ETavScriptParserError: Expected \"end of stream\", but got \"[\""},
      {"function f() )", "ETavScriptParserError: Incorrect expression factor: \")\""},
      {"function f() (1", "ETavScriptParserError: Expected \")\", but got \"end of stream\""},
      {"function f() sin(1 2)", "ETavScriptParserError: Expected \",\", but got \"integer 2\""},
      {"function f() +1", "ETavScriptParserError: Incorrect expression factor: \"+\""},
      {"function f() 'x' function", "ETavScriptParserError: Expected \"identifier\", but got \"end of stream\""},
      {"1", "ETavScriptParserError: Expected \"end of stream\", but got \"integer 1\""},
      {"function f() 'abc", "ETavScriptLexerError: Unfinished string"},
      // An error in the second function frees the first and the part of the second already built.
      {"function f() 1 + 2 function g(a) a + sin(a) + (1 := a)",
       "ETavScriptParserError: Argument 0 of function assignment (:=) must be a writeable operand (but is not)"},
  };
  // The variable is passed to every case, though just one of them mentions it. The expected texts
  // hold the class of the error too, which tells lexer errors from parser errors.
  for (const auto& C : Cases) EXPECT_EQ(ParseError(C.Text, {&Max}), C.Error) << C.Text;

  try {
    // The text has 21 characters, 13 of them up to and including the line break. Position 22 is
    // thus the end token, one past the final 1, and not the place of the 3 that can't be written.
    ParseProgram("function f()\n  3 := 1", std::vector<TTavScriptValue*>{});
    FAIL();
  } catch (const ETavScriptParserError& E) {
    EXPECT_EQ(E.Position(), 22);  // raised once the value after := was read
    EXPECT_EQ(E.SourceText(), "function f()\n  3 := 1");
  }
}

TEST_F(ScriptTest, ParserFreesAConstantWhoseNextTokenFails) {
  // The lexer reads the token after a literal while the parser builds its constant.
  for (const char* Literal : {"7", "7.5", "true", "pi", "'a'", "ACTION_KEY_F1"})
    EXPECT_EQ(ParseError(std::string("function f() ") + Literal + " @"),
              "ETavScriptLexerError: Invalid character \"@\" not allowed in TavrelScript")
        << Literal;
  // Here the constant 1 is complete and waits as the left operand when the string after the plus
  // fails, so the parser has to free a value it has already built.
  EXPECT_EQ(ParseError("function f() 1 + 'b"), "ETavScriptLexerError: Unfinished string");
  // Checked after all the failing parses above, so a constant left behind by any one of them shows
  // up here.
  EXPECT_TRUE(test::NoLeaksSoFar());
}

TEST_F(ScriptTest, ParserRefusesDeepNesting) {
  TTavScriptInteger A(true);
  A.SetName("a");
  const std::string Deep = "Expression nested too deeply";
  // Builds a function whose body has Open N times, then Inner, then Close N times. With "(", "1",
  // ")" and N = 2 the text is "function f() ((1))". An empty Open or Close makes a pure suffix or
  // prefix chain.
  auto Nested = [](const std::string& Open, const std::string& Inner, const std::string& Close, int N) {
    std::string S = "function f() ";
    for (int I = 0; I < N; ++I) S += Open;
    S += Inner;
    for (int I = 0; I < N; ++I) S += Close;
    return S;
  };
  // An empty result means that the program parsed. 900 levels must stay accepted, so the limit
  // can't be lowered below that without changing this test.
  EXPECT_EQ(ParseError(Nested("(", "1", ")", 900)), "");
  // Parentheses, unary minus, calls and assignments are each nested separately, because every one
  // of these forms needs the limit. Without it, recursion this deep could exhaust the call stack
  // and end the whole test run.
  EXPECT_NE(ParseError(Nested("(", "1", ")", 100000)).find("nested too deeply"), std::string::npos);
  EXPECT_NE(ParseError(Nested("-", "1", "", 100000)).find("nested too deeply"), std::string::npos);
  EXPECT_NE(ParseError(Nested("sqr(", "1", ")", 5000)).find("nested too deeply"), std::string::npos);
  // Assignments group from the right, so each one nests inside the one before it. The variable is
  // passed because the left side has to be writeable, or the parse would fail for another reason.
  EXPECT_NE(ParseError(Nested("a := ", "1", "", 100000), {&A}).find("nested too deeply"), std::string::npos);
  // Long left-associative chains build deep trees without deep recursion: refused as well.
  EXPECT_NE(ParseError(Nested("", "1", " + 1", 100000)).find("ETavScriptParserError: TavrelScript expression nested too "
                                                             "deeply (more than 1000 levels)"),
            std::string::npos);
  // The first 13 characters are "function f() ", cut off because RunScript is given a bare
  // expression. One plus 900 further ones gives 901, so a chain under the limit is also evaluated,
  // not just parsed.
  EXPECT_EQ(RunScript(Nested("", "1", " + 1", 900).substr(13)), "TTavScriptInteger 901");
  (void)Deep;
}

}  // namespace
}  // namespace tavrel
