// The arithmetic, comparison, logic, conversion and utility functions of TavrelScript on the
// scalar values. Each class only names itself; RegisterTavScriptCoreFunctions adds its handlers.
#pragma once

#include <cstdint>
#include <string>

#include "script/TavrelScript.h"

namespace tavrel {

// Arithmetic.
TAVSCRIPT_FUNCTION_CLASS(TTavScriptAdd);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptSubtract);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptMultiply);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptFloatDivide);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptIntDivide);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptNegate);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptModulo);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptPower);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptSqr);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptSqrt);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptMax);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptMin);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptSgn);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptAbs);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptLerp);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptRandom);
// Trigonometric, hyperbolic, logarithmic and exponential.
TAVSCRIPT_FUNCTION_CLASS(TTavScriptSin);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCos);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptTan);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCotan);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArcSin);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArcCos);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArcTan);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArcCotan);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptSinh);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCosh);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptTanh);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCotanh);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptLog2);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptLn);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptLog);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptPower2);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptExp);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptDeg);
// Rounding and conversion.
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCeil);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptFloor);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptRound);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptInt);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptFloatFun);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptBool);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptStringFun);
// Comparison and logic.
TAVSCRIPT_FUNCTION_CLASS(TTavScriptGreater);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptLesser);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptGreaterEq);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptLesserEq);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptEqual);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptNotEqual);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptOr);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptAnd);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptNot);
// Text and utilities.
TAVSCRIPT_FUNCTION_CLASS(TTavScriptWriteln);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCharacterFromCode);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptShortcut);

// A string that a function makes may take at most this many bytes: longer ones are refused
// with ETavScriptError before anything is allocated (as the arrays' and images' limits).
inline constexpr uint64_t MaxTavScriptStringBytes = uint64_t(256) << 20;
// Raises "Invalid length <Length> for <Node's name> (the string would take more than 256 MiB)"
// when Length exceeds the limit.
void CheckTavScriptStringLength(uint64_t Length, const TTavScriptFunction& Node);

// Receives the texts of writeln instead of the log while set (nothing in the engine sets it).
struct TTavScriptMessageHandler {
  void (*Proc)(void* Context, const std::string& Text) = nullptr;
  void* Context = nullptr;
};
TTavScriptMessageHandler& ScriptMessageHandler();

// The handlers of the classes above, in their fixed order (after the statements).
void RegisterTavScriptCoreFunctions(TTavScriptFunctionHandlers& Handlers);

}  // namespace tavrel
