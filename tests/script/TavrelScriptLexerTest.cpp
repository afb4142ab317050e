// The lexer: tokens, payloads, classification and its errors.
#include <gtest/gtest.h>

#include "script/ScriptTestUtils.h"
#include "script/TavrelScriptLexer.h"

namespace tavrel {
namespace {

using test::ScriptTest;

// Every token of Text described, separated by " | ".
std::string LexerTokens(const std::string& Text) {
  // Declared outside the try so that the tokens read before an error stay in the result: "1 {
  // never closed" gives "integer 1 | " followed by the error.
  std::string S;
  try {
    // The constructor already reads the first token, so it has to stand inside the try: "'abc"
    // fails here, before the loop starts.
    TTavScriptLexer L(Text);
    for (;;) {
      S += L.DescribeToken();
      if (L.TokenKind() == tokEnd) return S;
      S += " | ";
      L.Advance();
    }
  } catch (const ETavScriptSyntaxError& E) {
    // Positions count from 1. An error at the end of the text points one past it: "12." has 3
    // characters and reports @4.
    return S + E.ClassName() + ": " + E.Message() + " @" + std::to_string(E.Position());
  }
}

TEST_F(ScriptTest, LexerTokens) {
  const struct {
    const char* Text;
    const char* Tokens;
  } Cases[] = {
      {"'it''s' '' 'a''''b'", "string 'it's' | string '' | string 'a''b' | end of stream"},
      {"12.5 7 1e5", "float 12.5 | integer 7 | integer 1 | identifier e5 | end of stream"},
      {"{ comment } 1 {x}", "integer 1 | end of stream"},
      {"a<=b a<>b a:=b", "identifier a | <= | identifier b | identifier a | <> | identifier b | identifier a | := | "
                         "identifier b | end of stream"},
      {"divisor Div", "div | identifier isor | identifier Div | end of stream"},
      {"SIN sin PI true FALSE function Function", "built-in function sinus | built-in function sinus | float 3.14159265358979 | "
                                                 "boolean True | boolean False | function | function | end of stream"},
      {"ACTION_KEY_F12 action_key_right enat", "integer 12 | integer 20 | float 2.71828182845905 | end of stream"},
      {"( ) [ ] , ; - + * / ^ % > < >= = \t\r\n",
       "( | ) | [ | ] | , | ; | - | + | * | / | ^ | % | > | < | >= | = | end of stream"},
      {"'abc", "ETavScriptLexerError: Unfinished string @1"},
      {"1 { never closed", "integer 1 | ETavScriptLexerError: Unfinished comment @17"},
      {"12.", "ETavScriptLexerError: Digit expected @4"},
      {"12.x", "ETavScriptLexerError: Digit expected @4"},
      {".5", "ETavScriptLexerError: Invalid character \".\" not allowed in TavrelScript @1"},
      {"a:b", "identifier a | ETavScriptLexerError: Invalid character \":\" not allowed in TavrelScript @2"},
  };
  for (const auto& C : Cases) EXPECT_EQ(LexerTokens(C.Text), C.Tokens) << C.Text;

  // A built-in name is matched without regard to case, and the token carries the class of the
  // function as its payload.
  TTavScriptLexer L("Sin");
  EXPECT_EQ(L.FunctionClassValue(), TTavScriptSin::StaticClass());
  try {
    // The constructor reads x, and Advance then meets the open string. The line break counts as
    // one character: x is 1, the break 2, the spaces 3 and 4, the quote 5.
    TTavScriptLexer E("x\n  'open");
    E.Advance();
    FAIL();
  } catch (const ETavScriptLexerError& E) {
    EXPECT_EQ(E.Position(), 5);
    EXPECT_EQ(E.SourceText(), "x\n  'open");
  }
}

TEST_F(ScriptTest, LexerExpect) {
  // An empty text is valid and starts on the end token, so a mismatch can be tested without
  // advancing.
  TTavScriptLexer L("");
  try {
    L.Expect(tokRParen);
    FAIL();
  } catch (const ETavScriptParserError& E) {
    EXPECT_EQ(E.Message(), "Expected \")\", but got \"end of stream\"");
  }
  EXPECT_NO_THROW(L.Expect(tokEnd));
}

}  // namespace
}  // namespace tavrel
