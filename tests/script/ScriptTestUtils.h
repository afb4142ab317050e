// Helpers of the TavrelScript tests: run an expression through a program's CallFunction and
// read back what it produced (class and payload), or the error it raised.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "script/TavrelScript.h"
#include "script/TavrelScriptCoreFunctions.h"

namespace tavrel::test {

// A host variable that takes any value and remembers its class and payload as text:
// "TTavScriptInteger 3", "TTavScriptFloat 3.5", "TTavScriptBoolean true", "TTavScriptString 'a'".
class TScriptResultValue : public TTavScriptValue {
 public:
  static constexpr TTavScriptClassInfo ClassInfo = {"TScriptResultValue", &TTavScriptValue::ClassInfo};
  TScriptResultValue() : TTavScriptValue(&ClassInfo, true) {}

  void AssignValue(TTavScriptValue* Source) override {
    SetModified(true);
    Text = Describe(Source);
  }
  static std::string Describe(TTavScriptValue* V) {
    std::string S = std::string(V->ClassType()->Name) + " ";
    if (V->ClassType() == TTavScriptInteger::StaticClass()) {
      S += std::to_string(static_cast<TTavScriptInteger*>(V)->Value());
    } else if (V->ClassType() == TTavScriptFloat::StaticClass()) {
      char Buf[64];
      auto R = std::to_chars(Buf, Buf + sizeof(Buf), static_cast<TTavScriptFloat*>(V)->Value());
      S.append(Buf, R.ptr);
    } else if (V->ClassType() == TTavScriptBoolean::StaticClass()) {
      S += static_cast<TTavScriptBoolean*>(V)->Value() ? "true" : "false";
    } else if (V->ClassType() == TTavScriptString::StaticClass()) {
      S += "'" + static_cast<TTavScriptString*>(V)->Value() + "'";
    }
    return S;
  }
  std::string Text;
};

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTavrelScript(); }
};

// Parses "function main(result) result := (Expr)" with the host Variables and calls main: the
// description of the value or "<exception class>: <message>".
inline std::string RunScript(const std::string& Expr, const std::vector<TTavScriptValue*>& Variables = {}) {
  try {
    auto Program = ParseProgram("function main(result) result := (" + Expr + ")", Variables);
    TScriptResultValue Result;
    Program->CallFunction("main", {&Result});
    return Result.Text;
  } catch (const Exception& E) {
    return std::string(E.ClassName()) + ": " + E.Message();
  }
}

// The class and message of what parsing Text raises; empty when it parses.
inline std::string ParseError(const std::string& Text, const std::vector<TTavScriptValue*>& Variables = {}) {
  try {
    ParseProgram(Text, Variables);
    return std::string();
  } catch (const Exception& E) {
    return std::string(E.ClassName()) + ": " + E.Message();
  }
}

struct TScriptCase {
  const char* Expr;
  const char* Expected;
};

inline void ExpectScriptCases(const std::vector<TScriptCase>& Cases) {
  for (const TScriptCase& C : Cases) EXPECT_EQ(RunScript(C.Expr), C.Expected) << C.Expr;
}

}  // namespace tavrel::test
