// TavrelScript: the engine's expression language. Trees of expression nodes (values and
// function calls), the process-wide registry of function handlers with the dispatch, the
// statements, programs of user functions and the parser entry ParseProgram.
//
// Ownership: a function node owns its argument expressions and frees each through
// FreeExpressionIfOwned, which spares values whose OwnedByParent is false (host variables and
// user-function parameters, owned by their lists). Results of Evaluate are never owned by the
// caller.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"

namespace tavrel {

class TTavScriptExpression;
class TTavScriptValue;
class TTavScriptFunction;
class TTavScriptEnvironment;
// The compile step (script/TavrelInternalScriptCompiler.h).
class TTavScriptCode;
struct TTavScriptCompileCall;
class TTavScriptCompiledFunction;
class TTavScriptAssignment;
struct TTavScriptInPlace;

// ---------------------------------------------------------------------------------------------
// Exceptions

TAVREL_EXCEPTION(ETavScriptError, Exception);
TAVREL_EXCEPTION(ETavScriptAssignError, ETavScriptError);
TAVREL_EXCEPTION(ETavScriptAnyMathError, ETavScriptError);
TAVREL_EXCEPTION(ETavScriptFunctionArgumentsError, ETavScriptError);
TAVREL_EXCEPTION(ETavScriptFunctionNoHandler, ETavScriptError);
TAVREL_EXCEPTION(ETavScriptMissingFunction, ETavScriptError);
// An integer result that does not fit (the smallest integer divided by -1); EvaluateChecked
// reports it, like EDivByZero, as "Integer error ...".
TAVREL_EXCEPTION(EIntOverflow, Exception);

// A syntax error with the place where it was found (1-based Position in SourceText).
class ETavScriptSyntaxError : public ETavScriptError {
 public:
  ETavScriptSyntaxError(std::string Message, int32_t Position, std::string SourceText)
      : ETavScriptError(std::move(Message)), FPosition(Position), FSourceText(std::move(SourceText)) {}
  const char* ClassName() const noexcept override { return "ETavScriptSyntaxError"; }
  int32_t Position() const noexcept { return FPosition; }
  const std::string& SourceText() const noexcept { return FSourceText; }

 private:
  int32_t FPosition;
  std::string FSourceText;
};
TAVREL_EXCEPTION(ETavScriptLexerError, ETavScriptSyntaxError);
TAVREL_EXCEPTION(ETavScriptParserError, ETavScriptSyntaxError);

// ---------------------------------------------------------------------------------------------
// Class references: one constant descriptor per class. Value classes have CreateValue;
// function classes CreateFunction and the class-level operations.

using TTavScriptExpressionList = std::vector<TTavScriptExpression*>;

struct TTavScriptClassInfo {
  const char* Name;
  const TTavScriptClassInfo* Parent;
  TTavScriptValue* (*CreateValue)(bool Writeable) = nullptr;
  TTavScriptFunction* (*CreateFunction)(TTavScriptExpressionList&& Args) = nullptr;
  const char* ScriptNameText = "";
  const char* DisplayNameText = nullptr;  // nullptr: the ScriptName
  const char* OperatorTextText = "";
  int32_t EagerArgumentsCountValue = -1;
  bool (*ArgumentMustBeWriteableFn)(int32_t Index) = nullptr;

  // True for the class itself and its descendants.
  bool InheritsFrom(const TTavScriptClassInfo* Other) const {
    for (const TTavScriptClassInfo* C = this; C; C = C->Parent)
      if (C == Other) return true;
    return false;
  }
  std::string ClassName() const { return Name; }
  // Function classes.
  std::string ScriptName() const { return ScriptNameText; }
  std::string DisplayName() const { return DisplayNameText ? DisplayNameText : ScriptNameText; }
  std::string OperatorText() const { return OperatorTextText; }
  int32_t EagerArgumentsCount() const { return EagerArgumentsCountValue; }
  bool ArgumentMustBeWriteable(int32_t Index) const {
    return ArgumentMustBeWriteableFn && ArgumentMustBeWriteableFn(Index);
  }
  // Value classes: the virtual constructor Create(Writeable). The caller owns the result.
  TTavScriptValue* Create(bool Writeable) const { return CreateValue(Writeable); }
};
using TTavScriptClass = const TTavScriptClassInfo*;
using TTavScriptClassArray = std::vector<TTavScriptClass>;

template <class T>
TTavScriptFunction* CreateTavScriptFunction(TTavScriptExpressionList&& Args) {
  return new T(std::move(Args));
}
inline bool ArgumentZeroWriteable(int32_t Index) { return Index == 0; }

// ---------------------------------------------------------------------------------------------
// Expressions and values

class TTavScriptExpression {
 public:
  virtual ~TTavScriptExpression() = default;
  TTavScriptExpression(const TTavScriptExpression&) = delete;
  TTavScriptExpression& operator=(const TTavScriptExpression&) = delete;

  // The value of the expression; the caller does not own it and must not keep it past the next
  // evaluation of the same node.
  virtual TTavScriptValue* Evaluate() = 0;

  TTavScriptClass ClassType() const { return FClass; }
  bool IsValue() const { return FIsValue; }
  // Evaluate returns the node itself (every value but a parameter): the dispatch skips the call.
  bool EvaluatesToItself() const { return FEvaluatesToItself; }
  TTavScriptEnvironment* Environment() const { return FEnvironment; }
  void SetEnvironment(TTavScriptEnvironment* Value) { FEnvironment = Value; }

 protected:
  TTavScriptExpression(TTavScriptClass Class, bool IsValue)
      : FClass(Class), FIsValue(IsValue), FEvaluatesToItself(IsValue) {}
  void SetEvaluatesToItself(bool Value) { FEvaluatesToItself = Value; }

 private:
  TTavScriptClass FClass;
  bool FIsValue;
  bool FEvaluatesToItself;
  TTavScriptEnvironment* FEnvironment = nullptr;
};

class TTavScriptValue : public TTavScriptExpression {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }

  TTavScriptValue* Evaluate() override { return this; }
  // Copies the payload of Source; ETavScriptAssignError when Source's class is not accepted.
  virtual void AssignValue(TTavScriptValue* Source) = 0;

  bool OwnedByParent() const { return FOwnedByParent; }
  void SetOwnedByParent(bool Value) { FOwnedByParent = Value; }
  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool Writeable() const { return FWriteable; }

 protected:
  TTavScriptValue(TTavScriptClass Class, bool Writeable) : TTavScriptExpression(Class, true), FWriteable(Writeable) {}
  // Raises "Assignment from <Source> to <this> not possible".
  [[noreturn]] void AssignError(TTavScriptValue* Source) const;

 private:
  bool FOwnedByParent = true;
  std::string FName;
  bool FModified = false;
  bool FWriteable;
};

class TTavScriptFloat;

class TTavScriptInteger : public TTavScriptValue {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }
  explicit TTavScriptInteger(bool Writeable) : TTavScriptValue(&ClassInfo, Writeable) {}
  TTavScriptInteger(bool Writeable, int64_t Value) : TTavScriptInteger(Writeable) { SetValue(Value); }
  ~TTavScriptInteger() override;

  int64_t Value() const { return FValue; }
  void SetValue(int64_t Value) {
    FValue = Value;
    SetModified(true);
  }
  void AssignValue(TTavScriptValue* Source) override;
  // The cached float holding this integer's current value, owned by the integer.
  TTavScriptFloat* AsFloat();

 private:
  int64_t FValue = 0;
  std::unique_ptr<TTavScriptFloat> FAsFloat;
};

class TTavScriptFloat : public TTavScriptValue {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }
  explicit TTavScriptFloat(bool Writeable) : TTavScriptValue(&ClassInfo, Writeable) {}
  TTavScriptFloat(bool Writeable, double Value) : TTavScriptFloat(Writeable) { SetValue(Value); }

  double Value() const { return FValue; }
  void SetValue(double Value) {
    FValue = Value;
    SetModified(true);
  }
  // Accepts floats and integers (converted).
  void AssignValue(TTavScriptValue* Source) override;

 private:
  double FValue = 0.0;
};

inline TTavScriptInteger::~TTavScriptInteger() = default;

class TTavScriptBoolean : public TTavScriptValue {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }
  explicit TTavScriptBoolean(bool Writeable) : TTavScriptValue(&ClassInfo, Writeable) {}
  TTavScriptBoolean(bool Writeable, bool Value) : TTavScriptBoolean(Writeable) { SetValue(Value); }

  bool Value() const { return FValue; }
  void SetValue(bool Value) {
    FValue = Value;
    SetModified(true);
  }
  void AssignValue(TTavScriptValue* Source) override;

 private:
  bool FValue = false;
};

class TTavScriptString : public TTavScriptValue {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }
  explicit TTavScriptString(bool Writeable) : TTavScriptValue(&ClassInfo, Writeable) {}
  TTavScriptString(bool Writeable, std::string Value) : TTavScriptString(Writeable) { SetValue(std::move(Value)); }

  const std::string& Value() const { return FValue; }
  // Copies into the payload's own storage (no allocation while it has the room).
  void SetValue(const std::string& Value) {
    FValue = Value;
    SetModified(true);
  }
  void SetValue(std::string&& Value) {
    FValue = std::move(Value);
    SetModified(true);
  }
  // Direct access for code that writes in place (it sets Modified itself).
  std::string& ValueRef() { return FValue; }
  void AssignValue(TTavScriptValue* Source) override;

 private:
  std::string FValue;
};

// A stable node for a user-function parameter, referring to the caller's value while bound.
class TTavScriptParameterValue : public TTavScriptValue {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }
  explicit TTavScriptParameterValue(bool Writeable) : TTavScriptValue(&ClassInfo, Writeable) {
    SetEvaluatesToItself(false);
  }

  TTavScriptValue* Value() const { return FValue; }
  void SetValue(TTavScriptValue* Value) { FValue = Value; }
  // Where the binding is kept, for compiled code that reads it at every run.
  TTavScriptValue* const* ValueSlot() const { return &FValue; }
  // The referenced value's own evaluation; ETavScriptError while unbound.
  TTavScriptValue* Evaluate() override;
  void AssignValue(TTavScriptValue* Source) override;

 private:
  TTavScriptValue* FValue = nullptr;
};

class TTavScriptEnvironment {
 public:
  std::string BaseUrl;
};

// An ordered list of values that owns its items or not, as chosen at creation.
class TTavScriptValueList {
 public:
  explicit TTavScriptValueList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
  ~TTavScriptValueList();
  TTavScriptValueList(const TTavScriptValueList&) = delete;
  TTavScriptValueList& operator=(const TTavScriptValueList&) = delete;

  void Add(TTavScriptValue* Value) { FItems.push_back(Value); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TTavScriptValue* operator[](int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  const std::vector<TTavScriptValue*>& Items() const { return FItems; }
  bool OwnsObjects() const { return FOwnsObjects; }

 private:
  bool FOwnsObjects;
  std::vector<TTavScriptValue*> FItems;
};

// Frees Expression unless it is a value whose OwnedByParent is false; nullptr is ignored.
void FreeExpressionIfOwned(TTavScriptExpression* Expression);
// FreeExpressionIfOwned on every item, in index order, each slot then nullptr.
void FreeExpressionItems(TTavScriptExpressionList& List);

// Deleter for holding an expression while it is built: frees it only if owned.
struct TTavScriptExpressionFreer {
  void operator()(TTavScriptExpression* E) const { FreeExpressionIfOwned(E); }
};
using TTavScriptExpressionPtr = std::unique_ptr<TTavScriptExpression, TTavScriptExpressionFreer>;

// Evaluates Expression for a host: integer faults become ETavScriptAnyMathError "Integer error
// <kind>: <message>", a final float result that is NaN or infinite "Floating point error".
// Also counts the loop bodies of the run (see MaxLoopBodyEvaluations).
TTavScriptValue* EvaluateChecked(TTavScriptExpression* Expression);

// One run (one EvaluateChecked, so one CallFunction) evaluates at most this many while and for
// bodies; the next raises ETavScriptError naming the loop.
inline constexpr int64_t MaxLoopBodyEvaluations = 10000000;

// ---------------------------------------------------------------------------------------------
// Function calls and handlers

class TTavScriptFunction;
using TTavScriptArguments = std::vector<TTavScriptValue*>;
// Context (nil for the scalar functions), the node, its evaluated arguments (nil where not
// evaluated), and the node's result with its ownership, in and out.
using TTavScriptHandlerProc = void (*)(void* Context, TTavScriptFunction& Node, const TTavScriptArguments& Arguments,
                                       TTavScriptValue*& ResultValue, bool& ResultOwned);

// Compiled code of its own for a handler (script/TavrelInternalScriptCompiler.h); nullptr leaves
// the call to the handler itself.
using TTavScriptCompileProc = TTavScriptCode* (*)(TTavScriptCompileCall& Call);

// What the compile step knows of a handler: the class of every result it gives (nullptr when
// only the run tells), or that the result is argument ResultArgument itself; and code of its own.
struct TTavScriptHandlerTraits {
  TTavScriptClass ResultClass = nullptr;
  int32_t ResultArgument = -1;
  TTavScriptCompileProc Compile = nullptr;
};

struct TTavScriptRegisteredHandler {
  TTavScriptHandlerProc Handler = nullptr;
  void* Context = nullptr;
  TTavScriptClass FunctionClass = nullptr;
  TTavScriptClassArray ArgumentClasses;
  bool VariableArgumentsCount = false;
  TTavScriptHandlerTraits Traits;
};
using TTavScriptHandlerList = std::vector<std::unique_ptr<TTavScriptRegisteredHandler>>;

struct THandlerSearchCache {
  bool Valid = false;
  const TTavScriptHandlerList* HandlerList = nullptr;
  TTavScriptClassArray ArgumentClasses;
  bool Found = false;
  int32_t HandlerIndex = -1;
  const TTavScriptRegisteredHandler* Handler = nullptr;
};

class TTavScriptFunctionHandlers {
 public:
  void AddHandler(TTavScriptHandlerProc Handler, TTavScriptClass FunctionClass, const TTavScriptClassArray& ArgumentClasses,
                  bool VariableArgumentsCount, void* Context = nullptr, const TTavScriptHandlerTraits& Traits = {});
  bool FindFunctionClass(TTavScriptClass FunctionClass, const TTavScriptHandlerList*& HandlerList) const;
  static bool FindHandlerForArguments(const TTavScriptHandlerList& HandlerList, const TTavScriptClassArray& ArgumentClasses,
                                      const TTavScriptRegisteredHandler*& Handler, int32_t* Index = nullptr);
  // The function class whose ScriptName equals Name ignoring ASCII case; nullptr when none.
  TTavScriptClass FindFunctionByShortName(const std::string& Name) const;

 private:
  std::vector<std::unique_ptr<TTavScriptHandlerList>> FHandlersByFunction;
};

// The process-wide registry, made on first use, freed by FinalizeTavrelScript.
TTavScriptFunctionHandlers& GlobalFunctionHandlers();

// For computing handlers: reuses ResultValue when owned and of exactly NeededClass, else
// releases it and creates a new non-writeable NeededClass value owned by the node.
void PrepareResult(TTavScriptValue*& ResultValue, bool& ResultOwned, TTavScriptClass NeededClass);
template <class T>
[[gnu::always_inline]] inline T* PrepareResultOf(TTavScriptValue*& ResultValue, bool& ResultOwned) {
  if (!(ResultValue && ResultOwned && ResultValue->ClassType() == T::StaticClass()))
    PrepareResult(ResultValue, ResultOwned, T::StaticClass());
  return static_cast<T*>(ResultValue);
}
// For pass-through and self-evaluating handlers: frees an owned result, then nil, not owned.
void ReleaseResult(TTavScriptValue*& ResultValue, bool& ResultOwned);
// "(TTavScriptFloat, anything)".
std::string ArgumentClassesToText(const TTavScriptClassArray& Classes);

class TTavScriptFunction : public TTavScriptExpression {
 public:
  ~TTavScriptFunction() override;

  // The dispatch; final, so that it is called directly for nested calls.
  TTavScriptValue* Evaluate() final;

  const TTavScriptExpressionList& Args() const { return FArgs; }
  // How many leading arguments the dispatch evaluates, and the handlers of the node's class.
  size_t EvaluatedArgumentsCount() const { return FEagerCount; }
  const TTavScriptHandlerList& ClassHandlers() const { return *FClassHandlers; }
  TTavScriptValue* ResultValue() const { return FResultValue; }
  bool ResultOwned() const { return FResultOwned; }
  // Tree height: 1 + the highest argument's (values count 0).
  int32_t Depth() const { return FDepth; }
  std::string DisplayName() const { return ClassType()->DisplayName(); }
  // What the handler may do to grow an assignment's target in place instead of making a new
  // value, given its first argument (see TTavScriptInPlace); nothing where that argument is not
  // the target's value. The assignment tells the call that is its source (x := x + y,
  // x := when(c, x) + y), and the + calls down the first operands below it whose later operands
  // cannot change the target (the inner calls of x := x + y + z).
  TTavScriptInPlace InPlace(TTavScriptValue* FirstArgument);

 protected:
  // Takes the items of Args (freed here also when the construction check fails).
  TTavScriptFunction(TTavScriptClass Class, TTavScriptExpressionList&& Args);
  virtual void CheckArguments();

 private:
  // The handler for the classes just evaluated when the exact cache does not hold them: the
  // cached searches with promotion; raises when none serves.
  const TTavScriptRegisteredHandler* SearchHandler();

  TTavScriptExpressionList FArgs;
  size_t FEagerCount = 0;  // the arguments the dispatch evaluates
  // Of those, the ones that are not values evaluating to themselves: a value keeps its class for
  // life, so the slots of the others are filled once (and again after a promotion changed them).
  std::vector<uint32_t> FDynamicArguments;
  bool FPromoted = false;
  void FillStaticArguments();
  TTavScriptValue* FResultValue = nullptr;
  bool FResultOwned = false;
  const TTavScriptHandlerList* FClassHandlers = nullptr;
  TTavScriptArguments FEvaluatedArguments;
  TTavScriptClassArray FEvaluatedArgumentClasses;
  THandlerSearchCache FExactCache, FPromotedCache;
  int32_t FDepth = 1;
  // The values that the call or a call below it may change (through an argument that must be
  // writeable): none, one, or several.
  struct TChanges {
    const TTavScriptValue* One = nullptr;
    bool Several = false;
    void Add(const TTavScriptValue* V) {
      if (!One) One = V;
      else if (One != V) Several = true;
    }
    void Add(const TChanges& C) {
      if (C.Several) Several = true;
      else if (C.One) Add(C.One);
    }
    // A parameter may refer to any value, so it may be, or be changed through, the target.
    bool MayChange(const TTavScriptValue* Target) const {
      return Several || (One && (One == Target || !One->EvaluatesToItself() || !Target->EvaluatesToItself()));
    }
  };
  TChanges FChanges;
  void NoteChanges(const TTavScriptExpression* Argument, bool Writeable);
  // The assignment whose target this call may grow in place; the source's own call, or an inner
  // call whose result is the first argument of the call above; FArgs[0] an inner call of it.
  TTavScriptAssignment* FInPlaceAssignment = nullptr;
  bool FInPlaceSource = false, FInPlaceAfterInner = false;
  friend class TTavScriptAssignment;
};

// An append of x + y ... grown in place where its handler's first argument is the value of the
// assignment's target (TTavScriptFunction::InPlace). The source call of the assignment (Source)
// appends its other arguments to Target, after the pieces Waiting holds, and gives Target; an
// inner call adds them to Waiting (emptied first when Fresh) and gives Target unchanged, which
// the call above takes as its first argument. So nothing but the source changes the target,
// after every argument was evaluated: an alias (an argument, a writeln) sees the target as a
// copy leaves it, and an error leaves it as it was.
struct TTavScriptInPlace {
  TTavScriptValue* Target = nullptr;  // nullptr: make a new value
  bool Source = false;
  bool Fresh = false;
  // The pieces that the inner calls below added, of Target's class; nullptr for a source call
  // with no inner call below.
  TTavScriptValue* Waiting = nullptr;
};

// A handler's x + y ... of values of TValue (strings, arrays of one class) grown in place where
// InPlace lets it and the first argument is of exactly Class: Check(Total) first raises where
// the result would be too long (Total counts what the copy would hold), then the arguments go to
// the target or wait. TOps handles the payloads: Count(P), Append(P, Source, N) (the first N
// items of Source, which may be P itself) and Clear(P). The target, or nullptr when the handler
// makes a new value.
template <class TValue, class TOps, class TCheck>
TTavScriptValue* AppendInPlace(TTavScriptFunction& Node, TTavScriptClass Class, std::span<TTavScriptValue* const> Args,
                               TCheck&& Check) {
  if (Args.empty() || Args[0]->ClassType() != Class) return nullptr;
  const TTavScriptInPlace P = Node.InPlace(Args[0]);
  if (!P.Target) return nullptr;
  const auto PayloadOf = [](TTavScriptValue* V) -> const auto& { return static_cast<TValue*>(V)->Value(); };
  auto& Target = static_cast<TValue*>(P.Target)->ValueRef();
  auto* Waiting = static_cast<TValue*>(P.Waiting);
  const uint64_t Own = TOps::Count(Target);
  uint64_t Total = Own + (Waiting && !P.Fresh ? TOps::Count(Waiting->Value()) : 0);
  for (size_t I = 1; I < Args.size(); ++I) Total += TOps::Count(PayloadOf(Args[I]));
  Check(Total);
  if (!P.Source) {
    auto& Pieces = Waiting->ValueRef();
    if (P.Fresh) TOps::Clear(Pieces);
    for (size_t I = 1; I < Args.size(); ++I) TOps::Append(Pieces, PayloadOf(Args[I]), TOps::Count(PayloadOf(Args[I])));
    return P.Target;
  }
  if (Waiting) TOps::Append(Target, Waiting->Value(), TOps::Count(Waiting->Value()));
  for (size_t I = 1; I < Args.size(); ++I)
    if (Args[I] == P.Target)
      TOps::Append(Target, Target, Own);  // the target as the argument gave it, before this call
    else
      TOps::Append(Target, PayloadOf(Args[I]), TOps::Count(PayloadOf(Args[I])));
  P.Target->SetModified(true);
  return P.Target;
}

// Declares a function class with its descriptor (defined with TAVSCRIPT_DEFINE_FUNCTION).
#define TAVSCRIPT_FUNCTION_CLASS(NAME)                                                         \
  class NAME : public TTavScriptFunction {                                                     \
   public:                                                                                     \
    static const TTavScriptClassInfo ClassInfo;                                                \
    static TTavScriptClass StaticClass() { return &ClassInfo; }                                \
    explicit NAME(TTavScriptExpressionList&& Args) : TTavScriptFunction(&ClassInfo, std::move(Args)) {} \
  }

// Root of the function classes (no handlers of its own).
struct TTavScriptFunctionRoot {
  static const TTavScriptClassInfo ClassInfo;
};

// ---------------------------------------------------------------------------------------------
// Statements

TAVSCRIPT_FUNCTION_CLASS(TTavScriptSequence);
// target := source. The source call, and the inner calls of a chain of appends below it, may
// grow the target in place (TTavScriptFunction::InPlace).
class TTavScriptAssignment : public TTavScriptFunction {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }
  explicit TTavScriptAssignment(TTavScriptExpressionList&& Args);
  ~TTavScriptAssignment() override;

  // The target's value now (what a parameter refers to).
  TTavScriptValue* TargetValue() const { return static_cast<TTavScriptValue*>(Args()[0])->Evaluate(); }
  // The pieces that the inner calls of a chain keep for the source call: a value of Class, made
  // at the first use (and again for another class).
  TTavScriptValue* Waiting(TTavScriptClass Class);
  TTavScriptValue* Waiting() const { return FWaiting.get(); }

 private:
  std::unique_ptr<TTavScriptValue> FWaiting;
};
TAVSCRIPT_FUNCTION_CLASS(TTavScriptIf);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptWhen);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptWhile);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptFor);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCoalesce);

// ---------------------------------------------------------------------------------------------
// Programs

class TTavScriptUserFunction {
 public:
  TTavScriptUserFunction();
  ~TTavScriptUserFunction();
  TTavScriptUserFunction(const TTavScriptUserFunction&) = delete;
  TTavScriptUserFunction& operator=(const TTavScriptUserFunction&) = delete;

  std::string Name;
  TTavScriptValueList Parameters;  // owned TTavScriptParameterValue items
  TTavScriptExpression* Body = nullptr;
  // The body compiled for the classes of the arguments of the calls so far, made at the first
  // call with each (script/TavrelInternalScriptCompiler.h).
  std::vector<std::unique_ptr<TTavScriptCompiledFunction>> Compiled;
};

class TTavScriptUserFunctionList {
 public:
  void Add(std::unique_ptr<TTavScriptUserFunction> F) { FItems.push_back(std::move(F)); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TTavScriptUserFunction* operator[](int32_t Index) const { return FItems[static_cast<size_t>(Index)].get(); }
  // The first function named Name ignoring ASCII case; -1 when none.
  int32_t IndexOfName(const std::string& Name) const;

 private:
  std::vector<std::unique_ptr<TTavScriptUserFunction>> FItems;
};

class TTavScriptProgram {
 public:
  TTavScriptProgram() : FEnvironment(std::make_unique<TTavScriptEnvironment>()) {}

  TTavScriptUserFunctionList& Functions() { return FFunctions; }
  const TTavScriptUserFunctionList& Functions() const { return FFunctions; }
  TTavScriptEnvironment* Environment() const { return FEnvironment.get(); }

  // Runs the user function Name with Arguments bound to its parameters by reference.
  void CallFunction(const std::string& Name, const TTavScriptArguments& Arguments, bool IgnoreMissingFunction = false);

 private:
  // Declared first, so freed after the functions whose nodes refer to it.
  std::unique_ptr<TTavScriptEnvironment> FEnvironment;
  TTavScriptUserFunctionList FFunctions;
};

// Parses a program; Variables stay owned by the caller (their OwnedByParent becomes false) and
// must outlive the program. Raises ETavScriptLexerError, ETavScriptParserError.
std::unique_ptr<TTavScriptProgram> ParseProgram(const std::string& Text, const std::vector<TTavScriptValue*>& Variables);
std::unique_ptr<TTavScriptProgram> ParseProgram(const std::string& Text, const TTavScriptValueList& Variables);
inline std::unique_ptr<TTavScriptProgram> ParseProgram(const std::string& Text,
                                                       std::initializer_list<TTavScriptValue*> Variables) {
  return ParseProgram(Text, std::vector<TTavScriptValue*>(Variables));
}

// The deepest nesting of expressions the parser accepts.
inline constexpr int32_t MaxTavScriptNesting = 1000;

// Registers the handlers of the statements and the scalar functions (again after
// FinalizeTavrelScript); FinalizeTavrelScript frees the registry.
void RegisterTavrelScript();
void FinalizeTavrelScript();

}  // namespace tavrel
