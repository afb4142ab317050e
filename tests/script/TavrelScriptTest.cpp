// Values, checked evaluation, the dispatch, statements and programs.
#include <gtest/gtest.h>

#include "game/rules/AllocationCounter.h"
#include "script/ScriptTestUtils.h"
#include "script/TavrelScript.h"
#include "script/TavrelScriptCoreFunctions.h"

namespace tavrel {
namespace {

using test::RunScript;
using test::ScriptTest;

// A function class that no handler serves.
struct TNoHandler {
  // The last string is the description that the error message quotes; the registry test expects
  // "no handler" there, not "nohandler".
  static constexpr TTavScriptClassInfo ClassInfo = {"TNoHandler", &TTavScriptFunctionRoot::ClassInfo, nullptr,
                                                    nullptr, "nohandler", "no handler"};
};
// The base constructor looks for a handler of the class and throws when there is none, so
// constructing this type is the whole test.
struct TNoHandlerFunction : TTavScriptFunction {
  TNoHandlerFunction() : TTavScriptFunction(&TNoHandler::ClassInfo, {new TTavScriptInteger(false, 1)}) {}
};

TEST_F(ScriptTest, ValuesAssignAndMarkModified) {
  TTavScriptFloat F(true);
  TTavScriptInteger I(true);
  EXPECT_FALSE(F.Modified());
  // Giving a value at construction counts as a modification; the two variables built without one
  // start unmodified.
  EXPECT_TRUE(TTavScriptInteger(true, 5).Modified());
  F.SetName("f");
  I.SetName("i");
  // An integer may be assigned to a float variable and is converted on the way. The reverse,
  // below, is refused even though 2.5 could be truncated.
  EXPECT_EQ(RunScript("f := 3", {&F, &I}), "TTavScriptFloat 3");
  EXPECT_EQ(F.Value(), 3.0);
  EXPECT_TRUE(F.Modified());
  // A refused assignment keeps the target's payload and flag.
  EXPECT_EQ(RunScript("i := 2.5", {&F, &I}),
            "ETavScriptAssignError: Assignment from TTavScriptFloat to TTavScriptInteger not possible");
  EXPECT_EQ(I.Value(), 0);
  EXPECT_FALSE(I.Modified());
  // The host variables are shared: the freed programs left them alive and not owned.
  EXPECT_FALSE(F.OwnedByParent());

  TTavScriptInteger K(false, 7);
  TTavScriptFloat* AsF = K.AsFloat();
  K.SetValue(8);
  // The float counterpart of an integer is one object that is reused. The pointer taken while K
  // was 7 stays valid and reads 8 after this call, so no conversion has to allocate a new value.
  EXPECT_EQ(K.AsFloat(), AsF);
  EXPECT_EQ(AsF->Value(), 8.0);
}

TEST_F(ScriptTest, CheckedEvaluationReportsFaultsAndStaysUsable) {
  // An infinity inside an expression is allowed, as the comparison shows. The lowest 64-bit
  // integer is written as a subtraction because its positive counterpart doesn't fit the type. For
  // the same reason dividing it by -1 overflows, and the remainder reports the same error.
  test::ExpectScriptCases({
      {"1.0 / 0.0 > 5", "TTavScriptBoolean true"},
      {"1 div 0", "ETavScriptAnyMathError: Integer error EDivByZero: Division by zero"},
      {"5 % 0", "ETavScriptAnyMathError: Integer error EDivByZero: Division by zero"},
      {"(0 - 9223372036854775807 - 1) div -1", "ETavScriptAnyMathError: Integer error EIntOverflow: Arithmetic overflow"},
      {"(0 - 9223372036854775807 - 1) % -1", "ETavScriptAnyMathError: Integer error EIntOverflow: Arithmetic overflow"},
  });
  // A function body whose final value is an infinite or NaN float.
  for (const char* Body : {"1.0 / 0.0", "sqrt(-1)", "(-8.0) ^ 0.5", "1; 0.0 / 0.0"}) {
    // No result parameter is needed: the value of the body itself is checked when the call ends.
    // In the last case only the value after the semicolon counts.
    auto P = ParseProgram(std::string("function f() ") + Body, std::vector<TTavScriptValue*>{});
    try {
      P->CallFunction("f", {});
      ADD_FAILURE() << Body;
    } catch (const ETavScriptAnyMathError& E) {
      EXPECT_EQ(E.Message(), "Floating point error") << Body;
    }
  }
  // The same tree fails, then succeeds once its input changes.
  TTavScriptInteger D(true, 0);
  D.SetName("d");
  // The program is parsed once and kept. The first call divides by 0 and throws; with d set to 5
  // the same nodes give 10 div 5 = 2, so a failed call must leave no state behind in the tree.
  auto P = ParseProgram("function f(r) r := 10 div d", {&D});
  TTavScriptInteger R(true);
  EXPECT_THROW(P->CallFunction("f", {&R}), ETavScriptAnyMathError);
  D.SetValue(5);
  P->CallFunction("f", {&R});
  EXPECT_EQ(R.Value(), 2);
}

TEST_F(ScriptTest, DispatchPromotesAndReportsCombinations) {
  test::ExpectScriptCases({
      {"1 + 2", "TTavScriptInteger 3"},
      {"1 + 2.5", "TTavScriptFloat 3.5"},
      {"'a' + 1",
       "ETavScriptFunctionNoHandler: Function \"add (+)\" is not defined for this combination of arguments: "
       "(TTavScriptString, TTavScriptFloat)"},
      {"if(true, 1)",
       "ETavScriptFunctionNoHandler: Function \"if\" is not defined for this combination of arguments: "
       "(TTavScriptBoolean, anything)"},
      {"true + 1",
       "ETavScriptFunctionNoHandler: Function \"add (+)\" is not defined for this combination of arguments: "
       "(TTavScriptBoolean, TTavScriptFloat)"},
  });
  // A node switching between integer and float arguments switches handlers and result objects.
  TTavScriptValueList Vars(true);
  auto* X = new TTavScriptInteger(true, 2);
  X->SetName("x");
  Vars.Add(X);
  auto P = ParseProgram("function f(r) r := x + 1", Vars);
  test::TScriptResultValue R;
  P->CallFunction("f", {&R});
  EXPECT_EQ(R.Text, "TTavScriptInteger 3");
  // The body is the assignment, its argument 0 is r and its argument 1 is the addition. The
  // unchecked casts hold only as long as the program text above keeps this shape.
  auto* Node = static_cast<TTavScriptFunction*>(static_cast<TTavScriptFunction*>(P->Functions()[0]->Body)->Args()[1]);
  TTavScriptValue* First = Node->ResultValue();
  P->CallFunction("f", {&R});
  // With the same argument classes the node writes into the result object it already has instead
  // of creating another.
  EXPECT_EQ(Node->ResultValue(), First);
  // A promoted host integer is read afresh at every evaluation.
  auto G = ParseProgram("function g(r) r := x + 0.5", Vars);
  G->CallFunction("g", {&R});
  EXPECT_EQ(R.Text, "TTavScriptFloat 2.5");
  X->SetValue(4);
  G->CallFunction("g", {&R});
  EXPECT_EQ(R.Text, "TTavScriptFloat 4.5");

  // One node called with an integer, then a float: the float handler and a float result; a
  // pass-through result (int of an integer is the integer itself) is never overwritten later.
  auto Q = ParseProgram("function add(r, v) r := v + 1 function conv(r, v) r := int(v)", std::vector<TTavScriptValue*>{});
  TTavScriptInteger Five(false, 5);
  TTavScriptFloat Half(false, 2.5);
  // The node has to choose its handler again when the class of v changes: 5 + 1 is the integer 6,
  // 2.5 + 1 the float 3.5, and the last call returns to the integer handler.
  Q->CallFunction("add", {&R, &Five});
  EXPECT_EQ(R.Text, "TTavScriptInteger 6");
  Q->CallFunction("add", {&R, &Half});
  EXPECT_EQ(R.Text, "TTavScriptFloat 3.5");
  Q->CallFunction("conv", {&R, &Five});
  EXPECT_EQ(R.Text, "TTavScriptInteger 5");
  Q->CallFunction("conv", {&R, &Half});
  EXPECT_EQ(R.Text, "TTavScriptInteger 2");
  // For an integer, int(v) yields Five itself as the result of the node. If the later conversion
  // of 2.5 reused that object for its 2, the caller's variable would change from 5 to 2.
  EXPECT_EQ(Five.Value(), 5);
  Q->CallFunction("add", {&R, &Five});
  EXPECT_EQ(R.Text, "TTavScriptInteger 6");
}

TEST_F(ScriptTest, RegistryDropsDuplicatesAndNeedsAHandler) {
  TTavScriptFunctionHandlers& H = GlobalFunctionHandlers();
  const TTavScriptHandlerList* Adds;
  ASSERT_TRUE(H.FindFunctionClass(&TTavScriptAdd::ClassInfo, Adds));
  const size_t Before = Adds->size();
  // This handler sets no result, so 1 + 2 below would not give 3 if it were ever chosen. The
  // registry is global: an accepted duplicate would also affect the tests that run later in the
  // same process.
  H.AddHandler([](void*, TTavScriptFunction&, const TTavScriptArguments&, TTavScriptValue*&, bool&) {},
               &TTavScriptAdd::ClassInfo, {TTavScriptInteger::StaticClass(), TTavScriptInteger::StaticClass()}, false);
  EXPECT_EQ(Adds->size(), Before);
  EXPECT_EQ(RunScript("1 + 2"), "TTavScriptInteger 3");

  try {
    // The error has to come from construction; reaching the next line means that an object without
    // a handler exists.
    TNoHandlerFunction F;
    FAIL() << "constructed";
  } catch (const ETavScriptFunctionNoHandler& E) {
    EXPECT_EQ(E.Message(), "No handler defined for function \"no handler\"");
  }
}

TEST_F(ScriptTest, Statements) {
  TTavScriptInteger S(true, 0), I(true, 42), X(true, 0);
  S.SetName("s");
  I.SetName("i");
  X.SetName("x");
  const std::vector<TTavScriptValue*> Vars = {&S, &I, &X};
  // The loop yields the value of its last body: s becomes 1, 3 and 6. The counter keeps the last
  // value it was given, 3, and is not stepped past the end.
  EXPECT_EQ(RunScript("for(i, 1, 3, s := s + i)", Vars), "TTavScriptInteger 6");
  EXPECT_EQ(S.Value(), 6);
  EXPECT_EQ(I.Value(), 3);
  I.SetValue(42);
  // An empty range leaves everything alone: the body isn't run, the counter keeps its 42, and the
  // result is the boolean false.
  EXPECT_EQ(RunScript("for(i, 3, 1, x := 1)", Vars), "TTavScriptBoolean false");
  EXPECT_EQ(I.Value(), 42);
  EXPECT_EQ(X.Value(), 0);
  // The body changing the counter does not change the iterations.
  S.SetValue(0);
  EXPECT_EQ(RunScript("for(i, 1, 4, s := s + 1; i := 100)", Vars), "TTavScriptInteger 100");
  EXPECT_EQ(S.Value(), 4);
  // The range ends at the largest 32-bit integer. A 32-bit counter that stepped once more before
  // the comparison would overflow and the loop might not end.
  EXPECT_EQ(RunScript("for(i, 2147483646, 2147483647, s := i)", Vars), "TTavScriptInteger 2147483647");
  // Only the chosen branch is evaluated, or 1 div 0 would raise its error. In coalesce, arguments
  // before the last are tested as strings, so a leading 5 fails the cast, while the last is
  // returned as it is, even an empty string or an integer.
  test::ExpectScriptCases({
      {"if(true, 1, 1 div 0)", "TTavScriptInteger 1"},
      {"if(false, 1 div 0, 'b')", "TTavScriptString 'b'"},
      {"when(false, 5)", "TTavScriptBoolean false"},
      {"when(true, 5)", "TTavScriptInteger 5"},
      {"while(false, 1)", "TTavScriptBoolean false"},
      {"while(1, 2)", "ETavScriptError: \"while\" function \"condition\" must return a boolean value"},
      {"coalesce('', 'b', 'c')", "TTavScriptString 'b'"},
      {"coalesce('', '')", "TTavScriptString ''"},
      {"coalesce('', 5)", "TTavScriptInteger 5"},
      {"coalesce(5, 'a')", "EInvalidCast: Invalid type cast"},
      {"coalesce()",
       "ETavScriptFunctionNoHandler: Function \"coalesce\" is not defined for this combination of arguments: ()"},
      {"(1; 2)", "TTavScriptInteger 2"},
  });
  S.SetValue(0);
  // s runs through 2, 4 and 6. The condition is tested before each body, so the loop stops at the
  // first value that isn't below 5 and yields it.
  EXPECT_EQ(RunScript("while(s < 5, s := s + 2)", Vars), "TTavScriptInteger 6");
  // Assignments group from the right and yield the assigned value, so s gets 3 first and x then
  // takes it.
  EXPECT_EQ(RunScript("x := s := 3", Vars), "TTavScriptInteger 3");
  EXPECT_EQ(X.Value(), 3);
}

TEST_F(ScriptTest, ProgramsCallUserFunctionsByName) {
  // Function names ignore case, both in the call of "receive" and between the two functions inc
  // and INC, which the parser accepts side by side.
  auto P = ParseProgram(
      "function Receive(value, timestamp) value := value + timestamp "
      "function inc(x) x := x + 1 "
      "function INC(x) x := x + 100",
      std::vector<TTavScriptValue*>{});
  TTavScriptInteger V(false, 1), T(false, 2);
  P->CallFunction("receive", {&V, &T});
  EXPECT_EQ(V.Value(), 3);
  try {
    P->CallFunction("receive", {&V});
    FAIL();
  } catch (const ETavScriptError& E) {
    // A catch clause takes derived classes too, so the exact class is compared by name.
    EXPECT_STREQ(E.ClassName(), "ETavScriptError");
    EXPECT_EQ(E.Message(), "TavrelScript function \"receive\" requires 2 parameters, but passed 1 parameters");
  }
  // The inner try checks the message and rethrows, so that the macro outside can still check the
  // class.
  EXPECT_THROW(
      {
        try {
          P->CallFunction("g", {});
        } catch (const ETavScriptMissingFunction& E) {
          EXPECT_EQ(E.Message(), "TavrelScript function \"g\" is not defined");
          throw;
        }
      },
      ETavScriptMissingFunction);
  // The third argument turns a call of an undefined function into a call that does nothing.
  EXPECT_NO_THROW(P->CallFunction("g", {}, true));

  TTavScriptInteger Four(false, 4);
  P->CallFunction("inc", {&Four});  // the first of two equal names
  EXPECT_EQ(Four.Value(), 5);
  EXPECT_TRUE(Four.Modified());
  // Assigning a float to a parameter bound to an integer fails; the parameters are unbound after.
  auto Q = ParseProgram("function f(x) x := 1.5", std::vector<TTavScriptValue*>{});
  EXPECT_THROW(Q->CallFunction("f", {&Four}), ETavScriptAssignError);
  auto* Param = static_cast<TTavScriptParameterValue*>(Q->Functions()[0]->Parameters[0]);
  // Parameters have to be released on the error path as well. Otherwise the program would keep a
  // pointer to the caller's value after that value is gone.
  EXPECT_EQ(Param->Value(), nullptr);
  TTavScriptFloat F(false, 0.0);
  // The program stays usable after the failed call, and the same parameter can now be bound to a
  // float.
  Q->CallFunction("f", {&F});
  EXPECT_EQ(F.Value(), 1.5);
}

TEST_F(ScriptTest, LoopsStopAfterTheBodyLimitOfOneCall) {
  TTavScriptInteger I(true);
  I.SetName("i");
  // Two billion rounds of an empty body would take far too long, so the limit turns a runaway loop
  // into an error. The while loop below would never end without it.
  EXPECT_EQ(RunScript("for(i, 0, 2000000000, 0)", {&I}),
            "ETavScriptError: TavrelScript loop \"for\" evaluated its body more than 10000000 times in one call");
  EXPECT_EQ(RunScript("while(true, 0)"),
            "ETavScriptError: TavrelScript loop \"while\" evaluated its body more than 10000000 times in one call");
  // The budget is per call: a next call starts afresh.
  EXPECT_EQ(RunScript("for(i, 1, 3, i)", {&I}), "TTavScriptInteger 3");
}

TEST_F(ScriptTest, RepeatedCallsAllocateNothingPerIteration) {
  TTavScriptInteger S(true, 0), I(true, 0), N(true, 10);
  S.SetName("s");
  I.SetName("i");
  N.SetName("n");
  auto P = ParseProgram("function run() for(i, 1, n, s := s + i * 2)", {&S, &I, &N});
  // This first call isn't measured: it lets the nodes create the result objects that later calls
  // reuse.
  P->CallFunction("run", {});
  const long Short = quillan::test::AllocationsDuring([&] { P->CallFunction("run", {}); });
  N.SetValue(1000);
  const long Long = quillan::test::AllocationsDuring([&] { P->CallFunction("run", {}); });
  EXPECT_EQ(Short, 0);
  EXPECT_EQ(Long, 0);
  // s isn't reset between the calls. The two runs up to 10 add 2 * 55 = 110 each, and the run up
  // to 1000 adds 1000 * 1001 = 1001000, so the total is 1001220.
  EXPECT_EQ(S.Value(), 2 * (2 * 55) + 1000 * 1001);
}

}  // namespace
}  // namespace tavrel
