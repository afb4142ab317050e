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
// limit and Modified flag is the tree walk's. Typed code under typed code hands its payload up
// by value instead of through its result object (which nothing else reads); where no argument
// changes a value object the slots are read as they come, and where moreover nothing can fail
// the arguments may run in another order (an assignment computes the ones that read its target
// last, so that target's payload is not kept in memory in between).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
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
  // exact class this code gives) and gives Target; nullptr when this code cannot, and for code
  // that already writes a target of its own (an inner assignment of a chain, which must still
  // assign its own target).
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

// Code whose value is a result object of its own or an assignment's target, with a payload of
// the type TPayload. A reader that needs only the payload of a fresh result takes it from
// Payload(), which computes it and writes no value object: nothing but that reader sees the
// result object.
template <class TPayload>
class TTavScriptPayloadCode : public TTavScriptCode {
 public:
  virtual TPayload Payload() = 0;
  // False for code that writes an assignment's target, whose payload may change before the
  // reader reads it (as a variable's may).
  bool GivesFreshValue() const { return FFresh; }
  // True when running it changes no value object (its arguments are slots and such code), so
  // the slots that its reader reads may be read before it runs.
  bool Pure() const { return FPure; }
  // True when it is pure and nothing in it can fail: running it shows nothing but its payload,
  // so it may run before or after its siblings.
  bool Quiet() const { return FQuiet; }
  // True when it may read the value held in Slot (through that slot or another of the value).
  virtual bool Reads(TTavScriptValue* const* Slot) const = 0;

 protected:
  explicit TTavScriptPayloadCode(bool Fresh) : FFresh(Fresh) {}
  bool FPure = false, FQuiet = false;

 private:
  bool FFresh;
};

// An argument of typed code that reads the payload of values of the class TArg: the operand, and
// the code that gives the payload itself when the operand's code can.
template <class TArg>
struct TTavScriptTypedArgument {
  using TPayload = std::remove_cvref_t<decltype(PayloadOf<TArg>(nullptr))>;
  // Payloads handed over by value (strings are read from their value objects).
  static constexpr bool Direct = std::is_trivially_copyable_v<TPayload>;
  using TSource = TTavScriptPayloadCode<TPayload>;

  TTavScriptOperand Operand;
  TSource* Source = nullptr;  // when set, Operand's code, asked for the payload only

  void Set(const TTavScriptOperand& O) {
    Operand = O;
    Source = nullptr;
    if constexpr (Direct)
      if (auto* P = dynamic_cast<TSource*>(O.Code); P && P->GivesFreshValue()) Source = P;
  }

  bool Pure() const {
    if constexpr (Direct)
      return !Operand.Code || (Source && Source->Pure());
    else
      return !Operand.Code;
  }
  bool Quiet() const {
    if constexpr (Direct)
      return !Operand.Code || (Source && Source->Quiet());
    else
      return !Operand.Code;
  }
  bool Reads(TTavScriptValue* const* Slot) const {
    if (Operand.Slot) return Operand.Slot == Slot || *Operand.Slot == *Slot;
    if constexpr (Direct)
      if (Source) return Source->Reads(Slot);
    return true;
  }

  // Arguments all pure: their payloads, in order, the slots' read as they come.
  using TEarly = std::conditional_t<Direct, TPayload, std::monostate>;
  [[gnu::always_inline]] TEarly Early() const {
    if constexpr (Direct)
      return Source ? Source->Payload() : TPayload(PayloadOf<TArg>(*Operand.Slot));
    else
      return {};
  }
  [[gnu::always_inline]] decltype(auto) Late(const TEarly& E) const {
    if constexpr (Direct)
      return E;
    else
      return PayloadOf<TArg>(*Operand.Slot);
  }

  // The argument evaluated: a value object whose payload is read after every argument is
  // evaluated (a variable's may change meanwhile), or the payload itself.
  struct TStaged {
    TTavScriptValue* Value;
    [[no_unique_address]] std::conditional_t<Direct, TPayload, std::monostate> Payload;
  };
  [[gnu::always_inline]] TStaged Stage() const {
    if constexpr (Direct)
      if (Source) return {nullptr, Source->Payload()};
    return {Operand.Fetch(), {}};
  }
  [[gnu::always_inline]] static decltype(auto) Read(const TStaged& S) {
    if constexpr (Direct)
      return S.Value ? TPayload(PayloadOf<TArg>(S.Value)) : S.Payload;
    else
      return PayloadOf<TArg>(S.Value);
  }
};

// Code that computes Fn of its arguments' payloads (arguments of the value classes TArgs) into
// a value of the class TResult held in a slot: its own result object, or the target of an
// assignment of the same exact class (Into). Arguments given by typed code of their own hand
// over their payloads directly.
template <class TResult, auto Fn, class... TArgs>
class TTavScriptTypedCode final : public TTavScriptPayloadCode<typename TTavScriptTypedArgument<TResult>::TPayload> {
  using TPayload = typename TTavScriptTypedArgument<TResult>::TPayload;
  using TBase = TTavScriptPayloadCode<TPayload>;

 public:
  static constexpr size_t Count = sizeof...(TArgs);
  TTavScriptTypedCode(TTavScriptClass ResultClass, TTavScriptValue* const* ResultSlot,
                      std::span<const TTavScriptOperand> Args)
      : TBase(true), FResultClass(ResultClass), FResult(ResultSlot) {
    SetArguments(Args, std::index_sequence_for<TArgs...>{});
  }
  // The same code writing Target's payload.
  TTavScriptTypedCode(const TTavScriptTypedCode& Code, TTavScriptValue* const* Target)
      : TBase(false), FResultClass(Code.FResultClass), FResult(Target), FArgs(Code.FArgs) {
    this->FPure = Code.FPure;
    FLeaf = Code.FLeaf;
    this->FQuiet = Code.FQuiet;
    // The arguments that read the target (the value that a loop carries from one run to the
    // next) computed last: their payload is not kept in memory while the others are computed.
    if constexpr (Count > 1)
      FLastFirst = this->FQuiet && ReadsBeforeLast(Target, std::make_index_sequence<Count - 1>{}) &&
                   !std::get<Count - 1>(FArgs).Reads(Target);
  }

  TTavScriptValue* Run() override {
    TTavScriptValue* R = *FResult;
    static_cast<TResult*>(R)->SetValue(Compute(std::index_sequence_for<TArgs...>{}));
    return R;
  }
  TTavScriptCode* Into(TTavScriptCompiler& Compiler, const TTavScriptOperand& Target) override {
    if (!this->GivesFreshValue()) return nullptr;
    return Compiler.Make<TTavScriptTypedCode>(*this, Target.Slot);
  }
  TPayload Payload() override {
    if constexpr (TTavScriptTypedArgument<TResult>::Direct)
      return Compute(std::index_sequence_for<TArgs...>{});
    else
      return PayloadOf<TResult>(Run());  // never asked: such payloads are read from their objects
  }

 private:
  template <size_t... I>
  void SetArguments(std::span<const TTavScriptOperand> Args, std::index_sequence<I...>) {
    (std::get<I>(FArgs).Set(Args[I]), ...);
    this->FPure = (std::get<I>(FArgs).Pure() && ...);
    FLeaf = (!Args[I].Code && ...);
    this->FQuiet = this->FPure && Infallible && (std::get<I>(FArgs).Quiet() && ...);
  }
  template <size_t... I>
  bool ReadsBeforeLast(TTavScriptValue* const* Slot, std::index_sequence<I...>) const {
    return (std::get<I>(FArgs).Reads(Slot) || ...);
  }
  bool Reads(TTavScriptValue* const* Slot) const override { return ReadsAny(Slot, std::index_sequence_for<TArgs...>{}); }
  template <size_t... I>
  bool ReadsAny(TTavScriptValue* const* Slot, std::index_sequence<I...>) const {
    return (std::get<I>(FArgs).Reads(Slot) || ...);
  }
  template <size_t... I>
  [[gnu::always_inline]] auto Compute(std::index_sequence<I...> Indices) {
    if (FLeaf) return Fn(PayloadOf<TArgs>(*std::get<I>(FArgs).Operand.Slot)...);  // slots only: read in any order
    if (this->FPure) [[likely]] {
      using TEarlies = std::tuple<typename TTavScriptTypedArgument<TArgs>::TEarly...>;
      if constexpr (Count > 1)
        if (FLastFirst) {
          // The same payloads, the last argument's first: the order shows in nothing (quiet).
          const TEarlies Early = EarlyLastFirst(std::make_index_sequence<Count - 1>{});
          return Fn(std::get<I>(FArgs).Late(std::get<I>(Early))...);
        }
      const TEarlies Early{std::get<I>(FArgs).Early()...};
      return Fn(std::get<I>(FArgs).Late(std::get<I>(Early))...);
    }
    return ComputeStaged(Indices);
  }
  template <size_t... I>
  [[gnu::always_inline]] auto EarlyLastFirst(std::index_sequence<I...>) {
    auto Last = std::get<Count - 1>(FArgs).Early();
    const std::tuple<typename TTavScriptTypedArgument<TArgs>::TEarly...> Early{std::get<I>(FArgs).Early()..., Last};
    return Early;
  }
  template <size_t... I>
  [[gnu::noinline]] auto ComputeStaged(std::index_sequence<I...>) {
    // Every argument first, in order, then their payloads: as the dispatch and its handler.
    const std::tuple<typename TTavScriptTypedArgument<TArgs>::TStaged...> Staged{std::get<I>(FArgs).Stage()...};
    return Fn(TTavScriptTypedArgument<TArgs>::Read(std::get<I>(Staged))...);
  }

  TTavScriptClass FResultClass;
  TTavScriptValue* const* FResult;
  // Fn cannot fail (raises nothing).
  static constexpr bool Infallible =
      noexcept(Fn(std::declval<typename TTavScriptTypedArgument<TArgs>::TPayload>()...));

  std::tuple<TTavScriptTypedArgument<TArgs>...> FArgs;
  bool FLeaf = false, FLastFirst = false;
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
