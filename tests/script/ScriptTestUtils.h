// Helpers of the TavrelScript tests: run an expression through a program's CallFunction and
// read back what it produced (class and payload), or the error it raised.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "script/TavrelScript.h"
#include "script/TavrelScriptCoreFunctions.h"
#include "script/TavrelScriptArrays.h"
#include "script/TavrelScriptImages.h"
#include "script/TavrelScriptVectors.h"

namespace tavrel::test {

// A number as the shortest text that reads back the same.
template <class T>
std::string NumberText(T X) {
  // Large enough for the shortest form of any double (at most 24 characters) or 64-bit integer,
  // which is why the error code of the conversion is not looked at.
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), X);
  return std::string(Buf, R.ptr);
}
// Reads the components through the index operator, so the caller must pass a count that the type
// really has.
template <class TRec>
std::string ComponentsText(const TRec& V, int N) {
  std::string S = "(";
  for (int I = 0; I < N; ++I) S += (I ? ", " : "") + NumberText(V[I]);
  return S + ")";
}
// N serves as both the number of columns and their length, so this suits square matrices only. A
// 2x2 identity gives "((1, 0), (0, 1))".
template <class TM>
std::string ColumnsText(const TM& M, int N) {
  std::string S = "(";
  for (int C = 0; C < N; ++C) S += (C ? ", " : "") + ComponentsText(M.Data[C], N);
  return S + ")";
}
inline std::string ItemText(float X) { return NumberText(X); }
inline std::string ItemText(double X) { return NumberText(X); }
inline std::string ItemText(int32_t X) { return std::to_string(X); }
inline std::string ItemText(bool X) { return X ? "true" : "false"; }
// The content is not escaped, so a quote inside the string appears as it is.
inline std::string ItemText(const std::string& X) { return "'" + X + "'"; }
// Takes the vector and matrix elements that the overloads above do not.
template <class TRec>
std::string ItemText(const TRec& V) {
  // A Data member marks a matrix. The count comes from sizes: a column of three floats gives 12 /
  // 4 = 3, and a vector likewise divides its whole size by that of X.
  if constexpr (requires { V.Data; })
    return ColumnsText(V, static_cast<int>(sizeof(V.Data[0]) / sizeof(V.Data[0][0])));
  else
    return ComponentsText(V, static_cast<int>(sizeof(V) / sizeof(V.X)));
}
template <class TList>
std::string ItemsText(const TList& L) {
  std::string S = "[";
  for (int64_t I = 0; I < static_cast<int64_t>(L.Count()); ++I) {
    if (I) S += ", ";
    // The string list is indexed with a 32-bit number and the other lists with the 64-bit one,
    // hence the separate branch.
    if constexpr (std::is_same_v<TList, TTavrelStringList>)
      S += ItemText(L[static_cast<int32_t>(I)]);
    else
      S += ItemText(L[I]);
  }
  return S + "]";
}

// "(1, 2)" for vectors, "((1, 0), ...)" column by column for matrices, "TRGBImage 4x2" for
// images, empty for other classes.
inline std::string DescribeVectorOrMatrix(TTavScriptValue* V) {
  TTavScriptClass C = V->ClassType();
// Each use expands to a test that returns on the first match. InheritsFrom accepts derived classes
// too, unlike the exact comparisons in Describe. The macro is defined again below because arrays
// carry their own length and need no count.
#define TAVSCRIPT_DESCRIBE(CLASS, HOW) \
  if (C->InheritsFrom(CLASS::StaticClass())) return HOW(static_cast<CLASS*>(V)->Value(), CLASS::Count);
  TAVSCRIPT_DESCRIBE(TTavScriptVec2f, ComponentsText)
  TAVSCRIPT_DESCRIBE(TTavScriptVec3f, ComponentsText)
  TAVSCRIPT_DESCRIBE(TTavScriptVec4f, ComponentsText)
  TAVSCRIPT_DESCRIBE(TTavScriptVec2d, ComponentsText)
  TAVSCRIPT_DESCRIBE(TTavScriptVec3d, ComponentsText)
  TAVSCRIPT_DESCRIBE(TTavScriptVec4d, ComponentsText)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix3f, ColumnsText)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix4f, ColumnsText)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix3d, ColumnsText)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix4d, ColumnsText)
#undef TAVSCRIPT_DESCRIBE
#define TAVSCRIPT_DESCRIBE(CLASS) \
  if (C->InheritsFrom(CLASS::StaticClass())) return ItemsText(static_cast<CLASS*>(V)->Value());
  TAVSCRIPT_DESCRIBE(TTavScriptInt32Array)
  TAVSCRIPT_DESCRIBE(TTavScriptSingleArray)
  TAVSCRIPT_DESCRIBE(TTavScriptDoubleArray)
  TAVSCRIPT_DESCRIBE(TTavScriptBooleanArray)
  TAVSCRIPT_DESCRIBE(TTavScriptStringArray)
  TAVSCRIPT_DESCRIBE(TTavScriptVec2fArray)
  TAVSCRIPT_DESCRIBE(TTavScriptVec3fArray)
  TAVSCRIPT_DESCRIBE(TTavScriptVec4fArray)
  TAVSCRIPT_DESCRIBE(TTavScriptVec2dArray)
  TAVSCRIPT_DESCRIBE(TTavScriptVec3dArray)
  TAVSCRIPT_DESCRIBE(TTavScriptVec4dArray)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix3fArray)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix4fArray)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix3dArray)
  TAVSCRIPT_DESCRIBE(TTavScriptMatrix4dArray)
#undef TAVSCRIPT_DESCRIBE
  if (C->InheritsFrom(TTavScriptImage::StaticClass())) {
    // Only the image's class and size are given, so two images with different pixels read the same
    // here.
    const TTavrelImage& I = static_cast<TTavScriptImage*>(V)->Value();
    return std::string(I.ClassName()) + " " + std::to_string(I.Width()) + "x" + std::to_string(I.Height());
  }
  return std::string();
}

// A host variable that takes any value and remembers its class and payload as text:
// "TTavScriptInteger 3", "TTavScriptFloat 3.5", "TTavScriptBoolean true", "TTavScriptString 'a'".
class TScriptResultValue : public TTavScriptValue {
 public:
  static constexpr TTavScriptClassInfo ClassInfo = {"TScriptResultValue", &TTavScriptValue::ClassInfo};
  TScriptResultValue() : TTavScriptValue(&ClassInfo, true) {}

  void AssignValue(TTavScriptValue* Source) override {
    SetModified(true);
    // The description is made at once, so it stays valid after the source value is changed or
    // destroyed.
    Text = Describe(Source);
  }
  static std::string Describe(TTavScriptValue* V) {
    // The class name comes first because the payload alone can be ambiguous: the integer 3 and the
    // float 3.0 both print as "3". A class without a known payload leaves the name and a trailing
    // space.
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
    } else {
      S += DescribeVectorOrMatrix(V);
    }
    return S;
  }
  // Stays empty until something is assigned; a later assignment replaces it.
  std::string Text;
};

// Collects the warnings that go through the log while alive, as "<category>: <message>".
struct TScriptWarnings {
  std::vector<std::string> Warnings;
  // The handler is registered under this object's address, and the destructor removes it by an
  // equal event, so the object must not be moved or copied while in use.
  TScriptWarnings() { ApplicationProperties()->OnWarning().Add(TWarningEvent(this, &TScriptWarnings::Take)); }
  ~TScriptWarnings() { ApplicationProperties()->OnWarning().Remove(TWarningEvent(this, &TScriptWarnings::Take)); }
  void Take(const std::string& Category, const std::string& Message) { Warnings.push_back(Category + ": " + Message); }
};

class ScriptTest : public ::testing::Test {
 protected:
  // Runs before each test, so the registration is repeated many times in one process.
  void SetUp() override { RegisterTavrelScript(); }
};

// Parses "function main(result) result := (Expr)" with the host Variables and calls main: the
// description of the value or "<exception class>: <message>".
inline std::string RunScript(const std::string& Expr, const std::vector<TTavScriptValue*>& Variables = {}) {
  try {
    // The parentheses make a sequence such as "i := 1; i + 2" one expression, whose last value
    // becomes the result.
    auto Program = ParseProgram("function main(result) result := (" + Expr + ")", Variables);
    TScriptResultValue Result;
    Program->CallFunction("main", {&Result});
    // Empty if main finished without assigning its result.
    return Result.Text;
  } catch (const Exception& E) {
    // Only the library's own exceptions become text; any other kind passes through and fails the
    // test.
    return std::string(E.ClassName()) + ": " + E.Message();
  }
}

// The class and message of what parsing Text raises; empty when it parses.
inline std::string ParseError(const std::string& Text, const std::vector<TTavScriptValue*>& Variables = {}) {
  try {
    // The parsed program is dropped at once, as only the success or failure of parsing matters.
    ParseProgram(Text, Variables);
    return std::string();
  } catch (const Exception& E) {
    return std::string(E.ClassName()) + ": " + E.Message();
  }
}

// False when the leak sanitizer finds unreachable blocks now (always true without it).
inline bool NoLeaksSoFar() {
#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
  // This check reports leaks without ending the process, so a test can call it and fail by itself.
  // Nonzero means that leaks were found.
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

// Holds bare pointers, so the texts must outlive the case, as string literals do.
struct TScriptCase {
  const char* Expr;
  const char* Expected;
};

inline void ExpectScriptCases(const std::vector<TScriptCase>& Cases) {
  // Each expression runs in a new program without host variables, so cases cannot affect each
  // other through them, and a mismatch does not stop the rest.
  for (const TScriptCase& C : Cases) EXPECT_EQ(RunScript(C.Expr), C.Expected) << C.Expr;
}

}  // namespace tavrel::test
