// The recursive-descent parser of TavrelScript programs.
#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "script/TavrelScript.h"
#include "script/TavrelScriptCoreFunctions.h"
#include "script/TavrelScriptLexer.h"

namespace tavrel {

namespace {

using TVariables = std::vector<TTavScriptValue*>;

// What every rule shares: the lexer, the program's environment, and how deep the rules recurse.
struct TParseState {
  // Both are borrowed from ParseProgram and must outlive the parse. The environment belongs to the
  // program being built and is handed to the nodes created here.
  TTavScriptLexer& Lexer;
  TTavScriptEnvironment* Environment;
  int32_t Nesting = 0;

  // The lexer is one token ahead, so the reported position is the one just past the current token.
  [[noreturn]] void Fail(const std::string& Message) const {
    throw ETavScriptParserError(Message, Lexer.Position(), Lexer.SourceText());
  }
};

// Counts one level of rule recursion; refuses text nested too deeply for the stack.
struct TNestingGuard {
  TParseState& P;
  explicit TNestingGuard(TParseState& State) : P(State) {
    if (++P.Nesting > MaxTavScriptNesting) {
      // A constructor that throws gets no destructor call, so the count is taken back here.
      --P.Nesting;
      P.Fail(Format("TavrelScript expression nested too deeply (more than %d levels)", MaxTavScriptNesting));
    }
  }
  ~TNestingGuard() { --P.Nesting; }
};

// Builds a function node of Class from Args (whose ownership it takes, also on failure).
TTavScriptExpressionPtr BuildFunction(TParseState& P, TTavScriptClass Class, std::vector<TTavScriptExpressionPtr>& Args) {
  TTavScriptExpressionList Raw;
  Raw.reserve(Args.size());
  // The node takes plain pointers, so each argument is released from its holder. Args is left
  // empty for the caller.
  for (auto& A : Args) Raw.push_back(A.release());
  Args.clear();
  TTavScriptFunction* F;
  try {
    F = Class->CreateFunction(std::move(Raw));
  } catch (const ETavScriptFunctionArgumentsError& E) {
    // Errors about the arguments know nothing of the text; raising them again through Fail adds
    // the position and the source.
    P.Fail(E.Message());
  }
  // Held before the depth test, so that a failure there does not leak the node.
  TTavScriptExpressionPtr Result(F);
  F->SetEnvironment(P.Environment);
  // The nesting guard cannot see this case: 1 + 1 + 1 and so on is parsed by a loop without
  // recursion, yet each operator puts the tree so far one level deeper.
  if (F->Depth() > MaxTavScriptNesting)
    P.Fail(Format("TavrelScript expression nested too deeply (more than %d levels)", MaxTavScriptNesting));
  return Result;
}

TTavScriptExpressionPtr BuildBinary(TParseState& P, TTavScriptClass Class, TTavScriptExpressionPtr Left,
                                    TTavScriptExpressionPtr Right) {
  std::vector<TTavScriptExpressionPtr> Args;
  Args.push_back(std::move(Left));
  Args.push_back(std::move(Right));
  return BuildFunction(P, Class, Args);
}

// Gives the node class for a binary operator. Callers test the kind first and so never receive the
// null of the default branch.
TTavScriptClass OperatorFunctionClass(TTavScriptTokenKind Kind) {
  switch (Kind) {
    case tokPlus: return &TTavScriptAdd::ClassInfo;
    case tokMinus: return &TTavScriptSubtract::ClassInfo;
    case tokMultiply: return &TTavScriptMultiply::ClassInfo;
    case tokFDivide: return &TTavScriptFloatDivide::ClassInfo;
    case tokIDivide: return &TTavScriptIntDivide::ClassInfo;
    case tokPower: return &TTavScriptPower::ClassInfo;
    case tokModulo: return &TTavScriptModulo::ClassInfo;
    case tokGreater: return &TTavScriptGreater::ClassInfo;
    case tokLesser: return &TTavScriptLesser::ClassInfo;
    case tokGreaterEqual: return &TTavScriptGreaterEq::ClassInfo;
    case tokLesserEqual: return &TTavScriptLesserEq::ClassInfo;
    case tokEqual: return &TTavScriptEqual::ClassInfo;
    case tokNotEqual: return &TTavScriptNotEqual::ClassInfo;
    default: return nullptr;
  }
}

TTavScriptExpressionPtr ParseSequence(TParseState& P, const TVariables& Vars);

TTavScriptExpressionPtr ParseVariable(TParseState& P, const TVariables& Vars) {
  // The first match wins, so the order of Vars decides which of two equal names is meant.
  // ParseFunctionDefinition relies on this to let parameters hide program variables.
  for (TTavScriptValue* V : Vars)
    if (SameText(V->Name(), P.Lexer.TextValue())) {
      P.Lexer.Advance();
      return TTavScriptExpressionPtr(V);  // shared: the holder never frees it
    }
  P.Fail(Format("Undefined identifier \"%s\"", P.Lexer.TextValue()));
}

// Value is passed by copy, because the Advance below overwrites the lexer's fields. The node is
// created with Writeable false.
template <class T, class V>
TTavScriptExpressionPtr Constant(TParseState& P, V Value) {
  auto* C = new T(false, Value);
  TTavScriptExpressionPtr Result(C);  // held before the lexer reads on, which may raise
  C->SetEnvironment(P.Environment);
  P.Lexer.Advance();
  return Result;
}

// Reads the smallest unit: a literal, a variable, a call, a negated factor or a parenthesised
// sequence. Deeper text comes back through here, so the guard counts each level: ((1)) uses three.
TTavScriptExpressionPtr ParseFactor(TParseState& P, const TVariables& Vars) {
  TNestingGuard Guard(P);
  TTavScriptLexer& L = P.Lexer;
  switch (L.TokenKind()) {
    case tokInteger: return Constant<TTavScriptInteger>(P, L.IntegerValue());
    case tokFloat: return Constant<TTavScriptFloat>(P, L.FloatValue());
    case tokBoolean: return Constant<TTavScriptBoolean>(P, L.BooleanValue());
    case tokString: return Constant<TTavScriptString>(P, L.TextValue());
    case tokIdentifier: return ParseVariable(P, Vars);
    case tokFunctionName: {
      // Taken before Advance, which clears the lexer's function class.
      TTavScriptClass Class = L.FunctionClassValue();
      L.Advance();
      L.Expect(tokLParen);
      L.Advance();
      std::vector<TTavScriptExpressionPtr> Args;
      if (L.TokenKind() != tokRParen)
        for (;;) {
          // An argument is a whole sequence, so f(a; b, c) has two arguments, the first being a;
          // b. After a comma another argument is required.
          Args.push_back(ParseSequence(P, Vars));
          if (L.TokenKind() == tokRParen) break;
          L.Expect(tokComma);
          L.Advance();
        }
      L.Expect(tokRParen);
      L.Advance();
      return BuildFunction(P, Class, Args);
    }
    case tokMinus: {
      L.Advance();
      std::vector<TTavScriptExpressionPtr> Args;
      // The minus takes just the next factor, so -2 ^ 2 is read as (-2) ^ 2.
      Args.push_back(ParseFactor(P, Vars));
      return BuildFunction(P, &TTavScriptNegate::ClassInfo, Args);
    }
    case tokLParen: {
      L.Advance();
      TTavScriptExpressionPtr Inner = ParseSequence(P, Vars);
      L.Expect(tokRParen);
      L.Advance();
      return Inner;
    }
    default: P.Fail(Format("Incorrect expression factor: \"%s\"", L.DescribeToken()));
  }
}

TTavScriptExpressionPtr ParseTerm(TParseState& P, const TVariables& Vars) {
  TTavScriptExpressionPtr Left = ParseFactor(P, Vars);
  for (;;) {
    const TTavScriptTokenKind K = P.Lexer.TokenKind();
    // All five operators share one level and group from the left: 2 * 3 ^ 2 is read as (2 * 3) ^
    // 2.
    if (K != tokMultiply && K != tokFDivide && K != tokIDivide && K != tokPower && K != tokModulo) return Left;
    P.Lexer.Advance();
    TTavScriptExpressionPtr Right = ParseFactor(P, Vars);
    // The tree built so far becomes the left operand of the next operator, so 8 - 3 - 2 style
    // chains, here with / or *, are evaluated from left to right.
    Left = BuildBinary(P, OperatorFunctionClass(K), std::move(Left), std::move(Right));
  }
}

TTavScriptExpressionPtr ParseSum(TParseState& P, const TVariables& Vars) {
  TTavScriptExpressionPtr Left = ParseTerm(P, Vars);
  for (;;) {
    const TTavScriptTokenKind K = P.Lexer.TokenKind();
    if (K != tokPlus && K != tokMinus) return Left;
    P.Lexer.Advance();
    TTavScriptExpressionPtr Right = ParseTerm(P, Vars);
    Left = BuildBinary(P, OperatorFunctionClass(K), std::move(Left), std::move(Right));
  }
}

TTavScriptExpressionPtr ParseComparison(TParseState& P, const TVariables& Vars) {
  TTavScriptExpressionPtr Left = ParseSum(P, Vars);
  for (;;) {
    const TTavScriptTokenKind K = P.Lexer.TokenKind();
    // A range test on the enum: the six comparison kinds must stay adjacent, from tokGreater to
    // tokNotEqual. A chain such as a < b < c is read as (a < b) < c.
    if (K < tokGreater || K > tokNotEqual) return Left;
    P.Lexer.Advance();
    TTavScriptExpressionPtr Right = ParseSum(P, Vars);
    Left = BuildBinary(P, OperatorFunctionClass(K), std::move(Left), std::move(Right));
  }
}

TTavScriptExpressionPtr ParseAssignment(TParseState& P, const TVariables& Vars) {
  // The target is parsed as an ordinary comparison, because the parser learns that this is an
  // assignment only on meeting the := after it.
  TTavScriptExpressionPtr Target = ParseComparison(P, Vars);
  if (P.Lexer.TokenKind() != tokAssignment) return Target;
  P.Lexer.Advance();
  TTavScriptExpressionPtr Source;
  {
    TNestingGuard Guard(P);  // a chain of assignments recurses here
    // Recursion makes assignment group from the right: a := b := 3 assigns to b first.
    Source = ParseAssignment(P, Vars);
  }
  return BuildBinary(P, &TTavScriptAssignment::ClassInfo, std::move(Target), std::move(Source));
}

TTavScriptExpressionPtr ParseSequence(TParseState& P, const TVariables& Vars) {
  TTavScriptExpressionPtr First = ParseAssignment(P, Vars);
  // A single expression is returned as it is, without a sequence node around it.
  if (P.Lexer.TokenKind() != tokSemicolon) return First;
  std::vector<TTavScriptExpressionPtr> Items;
  Items.push_back(std::move(First));
  while (P.Lexer.TokenKind() == tokSemicolon) {
    P.Lexer.Advance();
    // An expression must follow each semicolon, so a trailing one fails in ParseFactor.
    Items.push_back(ParseAssignment(P, Vars));
  }
  return BuildFunction(P, &TTavScriptSequence::ClassInfo, Items);
}

std::unique_ptr<TTavScriptUserFunction> ParseFunctionDefinition(TParseState& P, const TVariables& ProgramVars) {
  TTavScriptLexer& L = P.Lexer;
  auto F = std::make_unique<TTavScriptUserFunction>();
  // The name must be a plain identifier. One that matches a built-in function or a named constant
  // reaches the parser as another kind and is refused.
  L.Expect(tokIdentifier);
  F->Name = L.TextValue();
  L.Advance();
  TVariables Visible;
  L.Expect(tokLParen);
  L.Advance();
  if (L.TokenKind() != tokRParen)
    for (;;) {
      L.Expect(tokIdentifier);
      auto* Param = new TTavScriptParameterValue(true);
      F->Parameters.Add(Param);
      Param->SetEnvironment(P.Environment);
      Param->SetName(L.TextValue());
      // Every mention of the parameter in the body points to this one object, so the nodes there
      // must not free it.
      Param->SetOwnedByParent(false);
      Visible.push_back(Param);
      L.Advance();
      if (L.TokenKind() == tokRParen) break;
      L.Expect(tokComma);
      L.Advance();
    }
  L.Advance();
  // Parameters go in first, so a parameter x hides a program variable x.
  Visible.insert(Visible.end(), ProgramVars.begin(), ProgramVars.end());
  // The body's nodes point directly to the caller's variables, which must therefore outlive the
  // function.
  F->Body = ParseSequence(P, Visible).release();
  return F;
}

}  // namespace

std::unique_ptr<TTavScriptProgram> ParseProgram(const std::string& Text, const std::vector<TTavScriptValue*>& Variables) {
  // Done before any text is read, as nodes share these objects with the caller and must not free
  // them, even when parsing fails halfway.
  for (TTavScriptValue* V : Variables) V->SetOwnedByParent(false);
  TTavScriptLexer Lexer(Text);
  auto Program = std::make_unique<TTavScriptProgram>();
  TParseState P{Lexer, Program->Environment()};
  // A program is a run of function definitions and nothing else. A body ends where its sequence
  // cannot continue, which must be at the next function keyword or at the end of the text. Empty
  // text gives a program without functions.
  while (Lexer.TokenKind() == tokFunctionKeyword) {
    Lexer.Advance();
    Program->Functions().Add(ParseFunctionDefinition(P, Variables));
  }
  Lexer.Expect(tokEnd);
  return Program;
}

std::unique_ptr<TTavScriptProgram> ParseProgram(const std::string& Text, const TTavScriptValueList& Variables) {
  return ParseProgram(Text, Variables.Items());
}

}  // namespace tavrel
