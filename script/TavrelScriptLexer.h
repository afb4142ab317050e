// The lexer of TavrelScript: 8-bit text, one byte per character, 1-based positions. Classifies
// identifiers into the keyword function, built-in functions (through the handler registry) and
// the named constants.
#pragma once

#include <cstdint>
#include <string>

#include "script/TavrelScript.h"

namespace tavrel {

enum TTavScriptTokenKind : int32_t {
  tokEnd, tokInteger, tokFloat, tokBoolean, tokString, tokIdentifier, tokFunctionName, tokFunctionKeyword,
  tokMinus, tokPlus, tokMultiply, tokFDivide, tokIDivide, tokPower, tokModulo,
  tokGreater, tokLesser, tokGreaterEqual, tokLesserEqual, tokEqual, tokNotEqual,
  tokLParen, tokRParen, tokLQaBracket, tokRQaBracket, tokComma, tokSemicolon, tokAssignment
};

// "end of stream", "integer", ... ":=".
const char* TokenKindText(TTavScriptTokenKind Kind);

class TTavScriptLexer {
 public:
  // Reads the first token (so a lexical error there is raised here).
  explicit TTavScriptLexer(std::string Text);

  void Advance();
  // ETavScriptParserError "Expected "<Kind>", but got "<DescribeToken>"" unless the current token
  // is of Kind. Does not advance.
  void Expect(TTavScriptTokenKind Kind) const;
  std::string DescribeToken() const;

  TTavScriptTokenKind TokenKind() const { return FTokenKind; }
  int64_t IntegerValue() const { return FIntegerValue; }
  double FloatValue() const { return FFloatValue; }
  bool BooleanValue() const { return FBooleanValue; }
  const std::string& TextValue() const { return FTextValue; }
  TTavScriptClass FunctionClassValue() const { return FFunctionClassValue; }
  int32_t Position() const { return FPosition; }
  const std::string& SourceText() const { return FSourceText; }

 private:
  [[noreturn]] void Error(const std::string& Message) const;
  int32_t Length() const { return static_cast<int32_t>(FSourceText.size()); }
  char At(int32_t Pos) const { return FSourceText[static_cast<size_t>(Pos - 1)]; }

  TTavScriptTokenKind FTokenKind = tokEnd;
  int64_t FIntegerValue = 0;
  double FFloatValue = 0.0;
  bool FBooleanValue = false;
  std::string FTextValue;
  TTavScriptClass FFunctionClassValue = nullptr;
  int32_t FPosition = 1;
  std::string FSourceText;
};

}  // namespace tavrel
