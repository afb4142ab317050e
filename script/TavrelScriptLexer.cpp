/*
 * Turns program text into tokens, one at a time and on demand. The constructor reads the first
 * token, and each Advance replaces the current one, skipping blanks and brace comments first.
 * Advance sets the token kind and the value field belonging to it; the other value fields may
 * still hold data of earlier tokens, so a reader must look at the kind first. The position stays
 * just past the current token, and errors carry it together with the source text. Built-in
 * function names are looked up in the global registry, so handlers have to be registered before
 * text using them is read.
 */
#include "script/TavrelScriptLexer.h"

#include <cstring>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

namespace {
// Indexed by TTavScriptTokenKind, so the entries must keep the order of the enum: tokMinus is 8
// and finds "-" here.
const char* const TokenTexts[] = {
    "end of stream", "integer", "float", "boolean", "string", "identifier", "built-in function", "function",
    "-", "+", "*", "/", "div", "^", "%", ">", "<", ">=", "<=", "=", "<>", "(", ")", "[", "]", ",", ";", ":="};

struct TSymbol {
  const char* Text;
  TTavScriptTokenKind Kind;
};
// Tried in this order: the longer symbols before their prefixes.
const TSymbol Symbols[] = {{"<>", tokNotEqual}, {"<=", tokLesserEqual}, {">=", tokGreaterEqual}, {"<", tokLesser},
                           {">", tokGreater},   {"=", tokEqual},        {"+", tokPlus},          {"-", tokMinus},
                           {"*", tokMultiply},  {"/", tokFDivide},      {"div", tokIDivide},     {",", tokComma},
                           {"(", tokLParen},    {")", tokRParen},       {"^", tokPower},         {"[", tokLQaBracket},
                           {"]", tokRQaBracket}, {"%", tokModulo},      {";", tokSemicolon},     {":=", tokAssignment}};

struct TIntegerConstant {
  const char* Name;
  int64_t Value;
};
// An identifier matching one of these names becomes an integer token, so a program variable of the
// same name cannot be reached.
const TIntegerConstant IntegerConstants[] = {
    {"ACTION_KEY_F1", 1},     {"ACTION_KEY_F2", 2},    {"ACTION_KEY_F3", 3},     {"ACTION_KEY_F4", 4},
    {"ACTION_KEY_F5", 5},     {"ACTION_KEY_F6", 6},    {"ACTION_KEY_F7", 7},     {"ACTION_KEY_F8", 8},
    {"ACTION_KEY_F9", 9},     {"ACTION_KEY_F10", 10},  {"ACTION_KEY_F11", 11},   {"ACTION_KEY_F12", 12},
    {"ACTION_KEY_HOME", 13},  {"ACTION_KEY_END", 14},  {"ACTION_KEY_PGUP", 15},  {"ACTION_KEY_PGDN", 16},
    {"ACTION_KEY_UP", 17},    {"ACTION_KEY_DOWN", 18}, {"ACTION_KEY_LEFT", 19},  {"ACTION_KEY_RIGHT", 20}};

bool IsWhite(char C) { return C == '\t' || C == '\n' || C == '\r' || C == ' '; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || IsDigit(C); }

// Decimal digits into a 64-bit integer, wrapping around beyond its range.
uint64_t AccumulateDigit(uint64_t Value, char Digit) { return Value * 10u + static_cast<uint64_t>(Digit - '0'); }
}  // namespace

const char* TokenKindText(TTavScriptTokenKind Kind) {
  const auto I = static_cast<size_t>(Kind);
  // A kind beyond the table gives an empty text. A negative one does too, since the cast makes it
  // a very large index.
  return I < std::size(TokenTexts) ? TokenTexts[I] : "";
}

TTavScriptLexer::TTavScriptLexer(std::string Text) : FSourceText(std::move(Text)) {
  // Positions are 32-bit and run to one past the last character, so the length itself must stay
  // below the largest int32_t.
  if (FSourceText.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ETavScriptLexerError("TavrelScript text too long", 1, std::string());
  Advance();
}

void TTavScriptLexer::Error(const std::string& Message) const {
  throw ETavScriptLexerError(Message, FPosition, FSourceText);
}

void TTavScriptLexer::Advance() {
  const int32_t Len = Length();
  // White space and comments.
  for (;;) {
    while (FPosition <= Len && IsWhite(At(FPosition))) ++FPosition;
    // Comments do not nest: the first closing brace ends one. The loop then starts again, as more
    // blanks or another comment may follow.
    if (FPosition <= Len && At(FPosition) == '{') {
      while (FPosition <= Len && At(FPosition) != '}') ++FPosition;
      if (FPosition > Len) Error("Unfinished comment");
      ++FPosition;
      continue;
    }
    break;
  }
  // Cleared for each token, so the function class is non-null only while the current token is
  // tokFunctionName.
  FFunctionClassValue = nullptr;
  if (FPosition > Len) {
    FTokenKind = tokEnd;
    return;
  }
  const char C = At(FPosition);

  if (C == '\'') {
    FTokenKind = tokString;
    FTextValue.clear();
    for (;;) {
      // FPosition is 1-based and find is 0-based, so the same number denotes the character after
      // the apostrophe. For 'it''s' the first round finds index 3, appends "it" and moves to
      // position 5. The apostrophe there adds one to the text, and the second round appends "s"
      // and ends at position 8.
      const size_t Close = FSourceText.find('\'', static_cast<size_t>(FPosition));  // after the opening one
      if (Close == std::string::npos) Error("Unfinished string");
      FTextValue.append(FSourceText, static_cast<size_t>(FPosition), Close - static_cast<size_t>(FPosition));
      FPosition = static_cast<int32_t>(Close) + 2;  // past the closing apostrophe
      if (FPosition <= Len && At(FPosition) == '\'') {
        FTextValue += '\'';
        continue;  // the doubled apostrophe opens the rest of the literal
      }
      return;
    }
  }

  if (IsDigit(C)) {
    FTokenKind = tokInteger;
    uint64_t V = 0;
    while (FPosition <= Len && IsDigit(At(FPosition))) V = AccumulateDigit(V, At(FPosition++));
    // The cast keeps the bits, so 9223372036854775808 comes out as -9223372036854775808.
    FIntegerValue = static_cast<int64_t>(V);
    if (FPosition <= Len && At(FPosition) == '.') {
      FTokenKind = tokFloat;
      FFloatValue = static_cast<double>(FIntegerValue);
      ++FPosition;
      // At least one digit must follow the point: "5." is an error.
      if (FPosition > Len || !IsDigit(At(FPosition))) Error("Digit expected");
      uint64_t Fraction = 0, Power = 1;
      while (FPosition <= Len && IsDigit(At(FPosition))) {
        Fraction = AccumulateDigit(Fraction, At(FPosition++));
        Power *= 10u;
      }
      // The fraction is read as an integer and divided by its power of ten: for 12.75 that is 12 +
      // 75 / 100.
      FFloatValue += static_cast<double>(static_cast<int64_t>(Fraction)) / static_cast<double>(static_cast<int64_t>(Power));
    }
    return;
  }

  for (const TSymbol& S : Symbols) {
    const size_t N = std::strlen(S.Text);
    if (FSourceText.compare(static_cast<size_t>(FPosition - 1), N, S.Text) == 0) {
      FTokenKind = S.Kind;
      FPosition += static_cast<int32_t>(N);
      return;
    }
  }

  // Reached when no blank, literal or symbol matched. A lone ":" ends here, since only ":=" is a
  // symbol.
  if (!IsIdentStart(C)) Error(Format("Invalid character \"%s\" not allowed in TavrelScript", std::string(1, C)));
  const int32_t Start = FPosition;
  while (FPosition <= Len && IsIdentChar(At(FPosition))) ++FPosition;
  FTextValue.assign(FSourceText, static_cast<size_t>(Start - 1), static_cast<size_t>(FPosition - Start));
  FTokenKind = tokIdentifier;
  // The tests run from the keyword through the registry to the constants, and the first match
  // wins. A name that matches none stays tokIdentifier, with its text in FTextValue.
  if (SameText(FTextValue, "function")) {
    FTokenKind = tokFunctionKeyword;
  } else if (TTavScriptClass F = GlobalFunctionHandlers().FindFunctionByShortName(FTextValue)) {
    FTokenKind = tokFunctionName;
    FFunctionClassValue = F;
  } else if (SameText(FTextValue, "pi")) {
    FTokenKind = tokFloat;
    FFloatValue = 3.141592653589793;
  } else if (SameText(FTextValue, "enat")) {
    FTokenKind = tokFloat;
    FFloatValue = 2.71828182845905;
  } else if (SameText(FTextValue, "false") || SameText(FTextValue, "true")) {
    FTokenKind = tokBoolean;
    FBooleanValue = SameText(FTextValue, "true");
  } else {
    for (const TIntegerConstant& K : IntegerConstants)
      if (SameText(FTextValue, K.Name)) {
        FTokenKind = tokInteger;
        FIntegerValue = K.Value;
        break;
      }
  }
}

void TTavScriptLexer::Expect(TTavScriptTokenKind Kind) const {
  if (FTokenKind != Kind)
    throw ETavScriptParserError(Format("Expected \"%s\", but got \"%s\"", TokenKindText(Kind), DescribeToken()),
                                FPosition, FSourceText);
}

std::string TTavScriptLexer::DescribeToken() const {
  std::string S = TokenKindText(FTokenKind);
  switch (FTokenKind) {
    case tokInteger: return S + Format(" %d", FIntegerValue);
    case tokFloat: return S + Format(" %g", FFloatValue);
    case tokBoolean: return S + (FBooleanValue ? " True" : " False");
    case tokString: return S + " '" + FTextValue + "'";
    case tokIdentifier: return S + " " + FTextValue;
    // The class pointer is set together with this kind, so it can be dereferenced here.
    case tokFunctionName: return S + " " + FFunctionClassValue->DisplayName();
    default: return S;
  }
}

}  // namespace tavrel
