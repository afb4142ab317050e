// The compile step of TavrelScript. A user function's body is turned, at its first call with the
// classes of the arguments of that call, into a tree of small code objects: closures over the
// value objects that the tree walk uses (constants, host variables, the parameters' bindings)
// and over result objects of their own. Every class the parse fixes (literals, variables,
// parameters bound to values of a class, results of the handlers whose result class is fixed) is
// known to the code, so each call's handler is chosen once, here, by the registry's own search;
// handlers with code of their own compute on the payloads directly, the others are called
// without the dispatch. A call whose handler depends on classes that only the run gives is left
// to the tree walk (its node's Evaluate).
//
// Code gives the same value objects the tree walk gives: a variable or parameter by reference,
// a computed value in a result object that the code owns. So handlers read their arguments'
// payloads after all of them are evaluated, as in the tree walk, and every error, warning, loop
// limit and Modified flag is the tree walk's.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "script/TavrelScript.h"

namespace tavrel {

class TTavScriptCompiler;
struct TTavScriptOperand;

// One compiled expression.
class TTavScriptCode {
 public:
  virtual ~TTavScriptCode() = default;
  // The value object that the tree walk's Evaluate of the expression gives.
  virtual TTavScriptValue* Run() = 0;
  // Code that writes the value straight into the assignment target Target (a slot operand of the
  // exact class this code gives) and gives Target; nullptr when this code cannot.
  virtual TTavScriptCode* Into(TTavScriptCompiler& Compiler, const TTavScriptOperand& Target) { return nullptr; }
};

// A compiled argument: a value read from a slot (a constant's or variable's fixed pointer, a
// parameter's binding) or given by code.
struct TTavScriptOperand {
  TTavScriptValue* const* Slot = nullptr;  // when Code is nullptr
  TTavScriptCode* Code = nullptr;          // owned by the compiled function
  TTavScriptClass Class = nullptr;         // the exact class of every value it gives; nullptr: known at run time

  TTavScriptValue* Fetch() const { return Code ? Code->Run() : *Slot; }
};

// One call being compiled, as its handler's compile procedure sees it. Args holds every argument
// of the node, evaluated by the dispatch or not, in order.
struct TTavScriptCompileCall {
  TTavScriptCompiler& Compiler;
  TTavScriptFunction& Node;
  const TTavScriptRegisteredHandler& Handler;
  std::span<const TTavScriptOperand> Args;
  TTavScriptClass ResultClass = nullptr;  // out: the exact class of what the code gives
};

// A function's body compiled for one list of argument classes.
class TTavScriptCompiledFunction {
 public:
  TTavScriptCompiledFunction();
  ~TTavScriptCompiledFunction();
  TTavScriptCompiledFunction(const TTavScriptCompiledFunction&) = delete;
  TTavScriptCompiledFunction& operator=(const TTavScriptCompiledFunction&) = delete;

  TTavScriptValue* Run() { return Body.Fetch(); }
  // True when it was compiled for arguments of these classes (and as many).
  bool Serves(const TTavScriptArguments& Arguments) const;

 private:
  friend class TTavScriptCompiler;
  TTavScriptClassArray ArgumentClasses;
  std::vector<bool> ArgumentsEvaluateToThemselves;
  TTavScriptOperand Body;
  std::vector<std::unique_ptr<TTavScriptCode>> Codes;
  std::vector<std::unique_ptr<TTavScriptValue>> Results;
  std::deque<TTavScriptValue*> Slots;  // stable addresses for the slots of fixed values
};

class TTavScriptCompiler {
 public:
  // Compiles F's body for the Arguments of the call about to run (bound to its parameters).
  static std::unique_ptr<TTavScriptCompiledFunction> CompileFunction(const TTavScriptUserFunction& F,
                                                                     const TTavScriptArguments& Arguments);

  TTavScriptOperand Compile(TTavScriptExpression* Expression);

  // Code owned by the function being compiled.
  template <class T, class... TArgs>
  T* Make(TArgs&&... Args) {
    auto Code = std::make_unique<T>(std::forward<TArgs>(Args)...);
    T* Result = Code.get();
    FTarget.Codes.push_back(std::move(Code));
    return Result;
  }
  // A new result object of class Class (not writeable), owned by the function being compiled, and
  // a slot that holds it.
  TTavScriptValue* const* ResultSlot(TTavScriptClass Class);
  // A slot that always holds Value.
  TTavScriptValue* const* FixedSlot(TTavScriptValue* Value);

 private:
  TTavScriptCompiler(TTavScriptCompiledFunction& Target, const TTavScriptUserFunction& F);
  TTavScriptOperand CompileCall(TTavScriptFunction& Node);

  TTavScriptCompiledFunction& FTarget;
  const TTavScriptUserFunction& FFunction;
};

// Arguments bound to F's parameters for one call, and unbound when it ends, also when the body
// fails: the parameters never keep a reference past the call.
class TTavScriptCallBinding {
 public:
  TTavScriptCallBinding(TTavScriptUserFunction& F, const TTavScriptArguments& Arguments);
  ~TTavScriptCallBinding();
  TTavScriptCallBinding(const TTavScriptCallBinding&) = delete;
  TTavScriptCallBinding& operator=(const TTavScriptCallBinding&) = delete;

 private:
  TTavScriptValueList& FParameters;
};

// The compiled body of F for the call with Arguments: made at the first call with their classes;
// nullptr when F already has many bodies (the tree walk then runs it).
TTavScriptCompiledFunction* CompiledFunctionFor(TTavScriptUserFunction& F, const TTavScriptArguments& Arguments);

// ---------------------------------------------------------------------------------------------
// Helpers of the handlers' compile procedures

template <class T>
[[gnu::always_inline]] inline decltype(auto) PayloadOf(TTavScriptValue* V) {
  return static_cast<T*>(V)->Value();
}

// Code that computes Fn of its arguments' payloads (arguments of the value classes TArgs) into
// a value of the class TResult held in a slot: its own result object, or the target of an
// assignment of the same exact class (Into).
template <class TResult, auto Fn, class... TArgs>
class TTavScriptTypedCode final : public TTavScriptCode {
 public:
  static constexpr size_t Count = sizeof...(TArgs);
  TTavScriptTypedCode(TTavScriptClass ResultClass, TTavScriptValue* const* ResultSlot,
                      std::span<const TTavScriptOperand> Args)
      : FResultClass(ResultClass), FResult(ResultSlot) {
    for (size_t I = 0; I < Count; ++I) FArgs[I] = Args[I];
  }
  TTavScriptValue* Run() override { return RunWith(std::index_sequence_for<TArgs...>{}); }
  TTavScriptCode* Into(TTavScriptCompiler& Compiler, const TTavScriptOperand& Target) override {
    return Compiler.Make<TTavScriptTypedCode>(FResultClass, Target.Slot, std::span<const TTavScriptOperand>(FArgs));
  }

 private:
  template <size_t... I>
  [[gnu::always_inline]] TTavScriptValue* RunWith(std::index_sequence<I...>) {
    // Every argument first, in order, then their payloads: as the dispatch and its handler.
    TTavScriptValue* const Values[Count] = {FArgs[I].Fetch()...};
    TTavScriptValue* R = *FResult;
    static_cast<TResult*>(R)->SetValue(Fn(PayloadOf<TArgs>(Values[I])...));
    return R;
  }

  TTavScriptClass FResultClass;
  TTavScriptValue* const* FResult;
  std::array<TTavScriptOperand, Count> FArgs;
};

// A compile procedure for a handler whose code is TTavScriptTypedCode<TResult, Fn, TArgs...>,
// for calls with exactly that many arguments; the result class is the one of the handler's
// traits.
template <class TResult, auto Fn, class... TArgs>
TTavScriptCode* CompileTyped(TTavScriptCompileCall& Call) {
  if (Call.Args.size() != sizeof...(TArgs)) return nullptr;
  Call.ResultClass = Call.Handler.Traits.ResultClass;
  return Call.Compiler.Make<TTavScriptTypedCode<TResult, Fn, TArgs...>>(
      Call.ResultClass, Call.Compiler.ResultSlot(Call.ResultClass), Call.Args);
}

// Traits of a handler with typed code and a fixed result class.
template <class TResult, auto Fn, class... TArgs>
TTavScriptHandlerTraits TypedTraits(TTavScriptClass ResultClass) {
  return {ResultClass, -1, CompileTyped<TResult, Fn, TArgs...>};
}

}  // namespace tavrel
