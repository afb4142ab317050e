// Values, the handler registry with the dispatch, checked evaluation, programs and the
// statements of TavrelScript.
#include "script/TavrelScript.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "script/TavrelScriptCoreFunctions.h"
#include "script/TavrelInternalScriptCompiler.h"
#include "script/TavrelInternalX3DScript.h"
#include "script/TavrelScriptArrays.h"
#include "script/TavrelScriptImages.h"
#include "script/TavrelScriptVectors.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Value classes

constinit const TTavScriptClassInfo TTavScriptValue::ClassInfo = {"TTavScriptValue", nullptr};
constinit const TTavScriptClassInfo TTavScriptInteger::ClassInfo = {
    "TTavScriptInteger", &TTavScriptValue::ClassInfo, [](bool W) -> TTavScriptValue* { return new TTavScriptInteger(W); }};
constinit const TTavScriptClassInfo TTavScriptFloat::ClassInfo = {
    "TTavScriptFloat", &TTavScriptValue::ClassInfo, [](bool W) -> TTavScriptValue* { return new TTavScriptFloat(W); }};
constinit const TTavScriptClassInfo TTavScriptBoolean::ClassInfo = {
    "TTavScriptBoolean", &TTavScriptValue::ClassInfo, [](bool W) -> TTavScriptValue* { return new TTavScriptBoolean(W); }};
constinit const TTavScriptClassInfo TTavScriptString::ClassInfo = {
    "TTavScriptString", &TTavScriptValue::ClassInfo, [](bool W) -> TTavScriptValue* { return new TTavScriptString(W); }};
constinit const TTavScriptClassInfo TTavScriptParameterValue::ClassInfo = {
    "TTavScriptParameterValue", &TTavScriptValue::ClassInfo,
    [](bool W) -> TTavScriptValue* { return new TTavScriptParameterValue(W); }};

// Does not return: it throws, and the AssignValue overrides rely on that, because the static_cast
// they make right after a failed class test would otherwise read the wrong type.
void TTavScriptValue::AssignError(TTavScriptValue* Source) const {
  throw ETavScriptAssignError(
      Format("Assignment from %s to %s not possible", Source->ClassType()->Name, ClassType()->Name));
}

void TTavScriptInteger::AssignValue(TTavScriptValue* Source) {
  if (Source->ClassType() != &TTavScriptInteger::ClassInfo && !Source->ClassType()->InheritsFrom(&TTavScriptInteger::ClassInfo)) AssignError(Source);
  SetValue(static_cast<TTavScriptInteger*>(Source)->Value());
}

// Gives the float twin of this integer, made on the first call and kept by the integer. Each later
// call overwrites the same object, so the pointer is good as long as the integer lives, but its
// value is not a snapshot. Integers beyond 2^53 may be rounded by the conversion.
TTavScriptFloat* TTavScriptInteger::AsFloat() {
  if (!FAsFloat) FAsFloat = std::make_unique<TTavScriptFloat>(false);
  FAsFloat->SetValue(static_cast<double>(FValue));
  return FAsFloat.get();
}

// Wider than the integer's version: a float takes a float or an integer, so assigning integer 3
// stores 3.0, while an integer target given a float raises through AssignError.
void TTavScriptFloat::AssignValue(TTavScriptValue* Source) {
  if (Source->ClassType()->InheritsFrom(&TTavScriptFloat::ClassInfo))
    SetValue(static_cast<TTavScriptFloat*>(Source)->Value());
  else if (Source->ClassType()->InheritsFrom(&TTavScriptInteger::ClassInfo))
    SetValue(static_cast<double>(static_cast<TTavScriptInteger*>(Source)->Value()));
  else
    AssignError(Source);
}

void TTavScriptBoolean::AssignValue(TTavScriptValue* Source) {
  if (!Source->ClassType()->InheritsFrom(&TTavScriptBoolean::ClassInfo)) AssignError(Source);
  SetValue(static_cast<TTavScriptBoolean*>(Source)->Value());
}

void TTavScriptString::AssignValue(TTavScriptValue* Source) {
  if (!Source->ClassType()->InheritsFrom(&TTavScriptString::ClassInfo)) AssignError(Source);
  SetValue(static_cast<TTavScriptString*>(Source)->Value());
}

// Forwards to the bound value, so the caller receives the actual argument object with its own
// class. The dispatch therefore picks handlers by what was passed, not by the parameter's class.
TTavScriptValue* TTavScriptParameterValue::Evaluate() {
  if (!FValue) throw ETavScriptError(Format("TavrelScript parameter \"%s\" is not bound to a value", Name()));
  return FValue->Evaluate();
}

// Writes through to the bound value: an assignment to a parameter changes the object that the
// caller passed in.
void TTavScriptParameterValue::AssignValue(TTavScriptValue* Source) {
  if (!FValue) throw ETavScriptError(Format("TavrelScript parameter \"%s\" is not bound to a value", Name()));
  FValue->AssignValue(Source);
}

TTavScriptValueList::~TTavScriptValueList() {
  if (FOwnsObjects)
    for (TTavScriptValue* V : FItems) delete V;
}

// Function nodes are deleted in every case; a value goes only when it says its parent owns it,
// since variables and parameters can appear in a tree that does not own them. Null is accepted.
void FreeExpressionIfOwned(TTavScriptExpression* Expression) {
  if (!Expression) return;
  if (Expression->IsValue() && !static_cast<TTavScriptValue*>(Expression)->OwnedByParent()) return;
  delete Expression;
}

// Clears each slot after freeing it, so that a second pass over the same list finds nulls and does
// nothing.
void FreeExpressionItems(TTavScriptExpressionList& List) {
  for (TTavScriptExpression*& E : List) {
    FreeExpressionIfOwned(E);
    E = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Checked evaluation and the loop budget of one run

namespace {
struct TTavScriptRunState {
  int32_t Depth = 0;        // nested EvaluateChecked calls
  int64_t LoopBodies = 0;   // loop bodies evaluated by the outermost run
};
// One state shared by all script runs, which is how a nested run finds the depth and the loop
// count of the run around it.
constinit TTavScriptRunState GRunState;  // constant-initialised: no start-up code
inline TTavScriptRunState& RunState() { return GRunState; }

[[noreturn, gnu::cold]] void LoopBodyLimitReached(TTavScriptFunction& Node) {
  throw ETavScriptError(Format("TavrelScript loop \"%s\" evaluated its body more than %d times in one call",
                               Node.DisplayName(), MaxLoopBodyEvaluations));
}

// Counts one loop body of the current run; raises when the run has evaluated too many.
[[gnu::always_inline]] inline void CountLoopBody(TTavScriptFunction& Node) {
  // Called before the body runs, so exactly MaxLoopBodyEvaluations bodies are let through and the
  // next one raises before it starts. Loops evaluated outside a checked run (Depth 0) are not
  // counted.
  TTavScriptRunState& S = RunState();
  if (S.Depth > 0 && ++S.LoopBodies > MaxLoopBodyEvaluations) LoopBodyLimitReached(Node);
}

// One checked run of Run() (a tree walk or compiled code), as EvaluateChecked describes.
template <class TRun>
TTavScriptValue* RunChecked(TRun&& Run) {
  // Wraps a run in a guard that keeps the nesting depth, turns integer errors into script errors
  // and rejects a float result that is not finite. The template lets the tree walk and the
  // compiled code share these rules.
  TTavScriptRunState& S = RunState();
  struct TRunGuard {
    TTavScriptRunState& S;
    explicit TRunGuard(TTavScriptRunState& State) : S(State) {
      // Only the outermost run resets the budget; nested runs add to the same count, so a script
      // cannot gain fresh loop bodies by causing further runs.
      if (S.Depth++ == 0) S.LoopBodies = 0;
    }
    // Runs on exceptions too, which keeps Depth balanced after a script error. A missed decrement
    // would leave Depth above 0, and no later run would reset LoopBodies.
    ~TRunGuard() {
      --S.Depth;
      // Testing first is much cheaper than clearing, and integer code raises no flag.
      if (std::fetestexcept(FE_ALL_EXCEPT)) std::feclearexcept(FE_ALL_EXCEPT);
    }
  } Guard(S);
  TTavScriptValue* Result;
  // Just these three integer exceptions are translated; anything else, such as ETavScriptError or
  // the EInvalidCast of coalesce, passes through unchanged.
  try {
    Result = Run();
  } catch (const EDivByZero& E) {
    throw ETavScriptAnyMathError(Format("Integer error %s: %s", E.ClassName(), E.Message()));
  } catch (const EIntOverflow& E) {
    throw ETavScriptAnyMathError(Format("Integer error %s: %s", E.ClassName(), E.Message()));
  } catch (const ERangeError& E) {
    throw ETavScriptAnyMathError(Format("Integer error %s: %s", E.ClassName(), E.Message()));
  }
  // Tests the final result alone, and only when its class is exactly the float class: an infinity
  // or NaN inside a larger expression goes unnoticed here unless it reaches the result. A null
  // result is let through.
  if (Result && Result->ClassType() == &TTavScriptFloat::ClassInfo &&
      !std::isfinite(static_cast<TTavScriptFloat*>(Result)->Value()))
    throw ETavScriptAnyMathError("Floating point error");
  return Result;
}
}  // namespace

// The checked entry for a tree walk. The value returned still belongs to the tree or to a variable
// in it, so the caller must not delete it.
TTavScriptValue* EvaluateChecked(TTavScriptExpression* Expression) {
  return RunChecked([Expression] { return Expression->Evaluate(); });
}

// ---------------------------------------------------------------------------------------------
// The registry

namespace {
// Holds the registry behind a function so that it is made on first use. After FinalizeTavrelScript
// has reset it, another call of GlobalFunctionHandlers makes a new, empty one.
std::unique_ptr<TTavScriptFunctionHandlers>& RegistryHolder() {
  static std::unique_ptr<TTavScriptFunctionHandlers> R;
  return R;
}

bool ClassAccepted(TTavScriptClass Given, TTavScriptClass Expected) { return Given->InheritsFrom(Expected); }
}  // namespace

TTavScriptFunctionHandlers& GlobalFunctionHandlers() {
  auto& R = RegistryHolder();
  if (!R) R = std::make_unique<TTavScriptFunctionHandlers>();
  return *R;
}

// Compares class references, not names. Reading element 0 is allowed because AddHandler puts a
// handler into a list before it adds the list, so none is empty. The pointer handed out stays good
// while the registry grows, since each list has its own allocation; function nodes keep it.
bool TTavScriptFunctionHandlers::FindFunctionClass(TTavScriptClass FunctionClass,
                                                   const TTavScriptHandlerList*& HandlerList) const {
  for (const auto& L : FHandlersByFunction)
    if ((*L)[0]->FunctionClass == FunctionClass) {
      HandlerList = L.get();
      return true;
    }
  HandlerList = nullptr;
  return false;
}

// Returns the first handler, in order of registration, that accepts the classes; there is no
// search for a closest match. A null class stands for an argument not evaluated yet and fits any
// parameter. So "if" arrives as (Boolean, null, null) and matches {Boolean, Value, Value} on its
// condition alone.
bool TTavScriptFunctionHandlers::FindHandlerForArguments(const TTavScriptHandlerList& HandlerList,
                                                         const TTavScriptClassArray& ArgumentClasses,
                                                         const TTavScriptRegisteredHandler*& Handler, int32_t* Index) {
  for (size_t H = 0; H < HandlerList.size(); ++H) {
    const TTavScriptRegisteredHandler& R = *HandlerList[H];
    if (R.ArgumentClasses.size() > ArgumentClasses.size()) continue;
    bool Ok = true;
    // Arguments past the declared ones are tested against the last declared class, when the
    // handler takes a variable count. With {Value} and three arguments, arguments 1 and 2 are both
    // compared with Value.
    for (size_t J = 0; J < ArgumentClasses.size() && Ok; ++J) {
      TTavScriptClass C = ArgumentClasses[J];
      if (!C) continue;
      if (J < R.ArgumentClasses.size())
        Ok = ClassAccepted(C, R.ArgumentClasses[J]);
      else
        Ok = R.VariableArgumentsCount && !R.ArgumentClasses.empty() && ClassAccepted(C, R.ArgumentClasses.back());
    }
    if (Ok) {
      Handler = &R;
      if (Index) *Index = static_cast<int32_t>(H);
      return true;
    }
  }
  // A failed search still sets both outputs, so callers can store them without testing the return
  // value first.
  Handler = nullptr;
  if (Index) *Index = -1;
  return false;
}

// Files the handler under its function class, opening a list for the first one. The order of calls
// matters, because the search stops at the first match.
void TTavScriptFunctionHandlers::AddHandler(TTavScriptHandlerProc Handler, TTavScriptClass FunctionClass,
                                            const TTavScriptClassArray& ArgumentClasses, bool VariableArgumentsCount,
                                            void* Context, const TTavScriptHandlerTraits& Traits) {
  auto R = std::make_unique<TTavScriptRegisteredHandler>();
  R->Handler = Handler;
  R->Context = Context;
  R->Traits = Traits;
  R->FunctionClass = FunctionClass;
  R->ArgumentClasses = ArgumentClasses;
  R->VariableArgumentsCount = VariableArgumentsCount;
  const TTavScriptHandlerList* Found;
  if (FindFunctionClass(FunctionClass, Found)) {
    const TTavScriptRegisteredHandler* Existing;
    // This tests whether an earlier handler already accepts these classes, not whether the
    // signatures are equal. After {Value}, a later {Float} would be dropped without a message, so
    // narrower signatures have to be registered before wider ones.
    if (FindHandlerForArguments(*Found, R->ArgumentClasses, Existing)) return;  // the first one wins
    const_cast<TTavScriptHandlerList*>(Found)->push_back(std::move(R));
  } else {
    auto L = std::make_unique<TTavScriptHandlerList>();
    L->push_back(std::move(R));
    FHandlersByFunction.push_back(std::move(L));
  }
}

TTavScriptClass TTavScriptFunctionHandlers::FindFunctionByShortName(const std::string& Name) const {
  for (const auto& L : FHandlersByFunction) {
    TTavScriptClass C = (*L)[0]->FunctionClass;
    // Classes with an empty ScriptNameText are passed over, so an empty Name cannot pick one of
    // them.
    if (C->ScriptNameText[0] && SameText(C->ScriptNameText, Name)) return C;
  }
  return nullptr;
}

// A node's result is either its own object (ResultOwned) or borrowed from an argument, variable or
// inner node. A borrowed one is merely forgotten here; freeing it would destroy somebody else's
// value.
void ReleaseResult(TTavScriptValue*& ResultValue, bool& ResultOwned) {
  if (ResultOwned) FreeExpressionIfOwned(ResultValue);
  ResultValue = nullptr;
  ResultOwned = false;
}

// Lets a handler reuse its node's result object from one evaluation to the next, when the node
// owns it and the class is exactly the needed one. The reused object still holds the previous
// value, so the handler must set it. A borrowed result is never reused, as writing to it would
// change a variable.
void PrepareResult(TTavScriptValue*& ResultValue, bool& ResultOwned, TTavScriptClass NeededClass) {
  if (ResultValue && ResultOwned && ResultValue->ClassType() == NeededClass) return;
  ReleaseResult(ResultValue, ResultOwned);
  ResultValue = NeededClass->Create(false);
  ResultOwned = true;
}

std::string ArgumentClassesToText(const TTavScriptClassArray& Classes) {
  std::string S = "(";
  for (size_t I = 0; I < Classes.size(); ++I) {
    if (I > 0) S += ", ";
    S += Classes[I] ? Classes[I]->Name : "anything";
  }
  return S + ")";
}

// ---------------------------------------------------------------------------------------------
// Function nodes and the dispatch

constinit const TTavScriptClassInfo TTavScriptFunctionRoot::ClassInfo = {"TTavScriptFunction", nullptr};

// Takes over the arguments at once, so after a call the caller must not free them, whether it
// succeeded or raised.
TTavScriptFunction::TTavScriptFunction(TTavScriptClass Class, TTavScriptExpressionList&& Args)
    : TTavScriptExpression(Class, false), FArgs(std::move(Args)) {
  try {
    // If this throws, the destructor does not run for the half-built node, and the vector would
    // drop its pointers without deleting the nodes. The catch block therefore frees them by hand.
    CheckArguments();
  } catch (...) {
    FreeExpressionItems(FArgs);
    throw;
  }
  for (size_t I = 0; I < FArgs.size(); ++I) {
    TTavScriptExpression* A = FArgs[I];
    // Only nested calls deepen a node; plain values do not count. A call whose deepest nested call
    // has depth 3 gets at least 4.
    if (!A->IsValue()) FDepth = std::max(FDepth, static_cast<TTavScriptFunction*>(A)->Depth() + 1);
    NoteChanges(A, Class->ArgumentMustBeWriteable(static_cast<int32_t>(I)));
  }
}

// The setters of images change their first argument without the class saying so; they only take
// images, which no append grows.
void TTavScriptFunction::NoteChanges(const TTavScriptExpression* Argument, bool Writeable) {
  // Gathers which values an evaluation of this node may write. A nested call hands up its whole
  // set, so for a sequence holding "x := 1" the set contains x, although x is not a direct
  // argument of the sequence. TTavScriptAssignment's constructor uses these sets.
  if (!Argument->IsValue())
    FChanges.Add(static_cast<const TTavScriptFunction*>(Argument)->FChanges);
  else if (Writeable)
    FChanges.Add(static_cast<const TTavScriptValue*>(Argument));
}

// Tells a handler whether it may build its result directly in the target of the surrounding
// assignment. That holds only when the node was marked by TTavScriptAssignment's constructor and
// its evaluated first argument is the very target object; an equal value in another object does
// not count. Otherwise an empty answer is returned and the handler makes a normal result.
TTavScriptInPlace TTavScriptFunction::InPlace(TTavScriptValue* FirstArgument) {
  if (!FInPlaceAssignment) return {};
  TTavScriptValue* Target = FInPlaceAssignment->TargetValue();
  if (FirstArgument != Target) return {};
  // An inner call below gave the target: its pieces wait (a result of its own is never it).
  if (FInPlaceSource) return {Target, true, false, FInPlaceAfterInner ? FInPlaceAssignment->Waiting() : nullptr};
  // Reached by an inner call of a chain. In x := x + a + b the inner x + a gets this answer; the
  // outer + then sees the target as its first argument and picks up the waiting pieces. The flag
  // !FInPlaceAfterInner is true only for the innermost marked call.
  return {Target, false, !FInPlaceAfterInner, FInPlaceAssignment->Waiting(Target->ClassType())};
}

TTavScriptFunction::~TTavScriptFunction() {
  // The arguments go first, which may leave a borrowed FResultValue dangling; that does no harm,
  // because the result is touched only when the node owns it.
  FreeExpressionItems(FArgs);
  if (FResultOwned) FreeExpressionIfOwned(FResultValue);
}

// Checks once, while the tree is built, what would otherwise have to be tested at each evaluation,
// then sets up the argument slots. Argument classes are not checked here, since they are known
// only at evaluation.
void TTavScriptFunction::CheckArguments() {
  TTavScriptClass C = ClassType();
  for (size_t I = 0; I < FArgs.size(); ++I)
    if (C->ArgumentMustBeWriteable(static_cast<int32_t>(I)) &&
        !(FArgs[I]->IsValue() && static_cast<TTavScriptValue*>(FArgs[I])->Writeable()))
      throw ETavScriptFunctionArgumentsError(Format(
          "Argument %d of function %s must be a writeable operand (but is not)", static_cast<int32_t>(I), C->DisplayName()));
  // The node keeps this pointer into the registry and searches through it at evaluation, so the
  // registry has to outlive every node that is still evaluated.
  if (!GlobalFunctionHandlers().FindFunctionClass(C, FClassHandlers))
    throw ETavScriptFunctionNoHandler(Format("No handler defined for function \"%s\"", C->DisplayName()));
  FEvaluatedArguments.assign(FArgs.size(), nullptr);
  // An eager count of -1, or one not below the number of arguments, means that all are evaluated
  // before the handler runs. "for" has 3, so of its four arguments the body is left to the
  // handler; "while" has 0 and evaluates everything itself.
  const int32_t K = C->EagerArgumentsCountValue;
  FEagerCount = (K != -1 && static_cast<size_t>(K) < FArgs.size()) ? static_cast<size_t>(K) : FArgs.size();
  FEvaluatedArgumentClasses.assign(FArgs.size(), nullptr);
  // Lists just the eager arguments that need work at each evaluation; the rest are filled in once
  // by FillStaticArguments. Slots from FEagerCount on stay null, which the handler search reads as
  // "anything".
  for (size_t I = 0; I < FEagerCount; ++I)
    if (!FArgs[I]->EvaluatesToItself()) FDynamicArguments.push_back(static_cast<uint32_t>(I));
  FillStaticArguments();
}

namespace {
// Same length, same references in the same order (a few entries: a plain loop beats memcmp).
inline bool SameClasses(const TTavScriptClassArray& A, const TTavScriptClassArray& B) {
  const size_t N = A.size();
  if (N != B.size()) return false;
  for (size_t I = 0; I < N; ++I)
    if (A[I] != B[I]) return false;
  return true;
}

// Remembers the last search, misses included, so an operand mix without a handler does not walk
// the list again each time. As a consequence, a handler registered after a miss is not noticed
// until the classes change; register handlers before evaluating.
bool FindHandlerCached(const TTavScriptHandlerList& HandlerList, const TTavScriptClassArray& Classes,
                       THandlerSearchCache& Cache, const TTavScriptRegisteredHandler*& Handler) {
  if (Cache.Valid && Cache.HandlerList == &HandlerList && SameClasses(Cache.ArgumentClasses, Classes)) {
    Handler = Cache.Handler;
    return Cache.Found;
  }
  Cache.Found = TTavScriptFunctionHandlers::FindHandlerForArguments(HandlerList, Classes, Handler, &Cache.HandlerIndex);
  Cache.HandlerList = &HandlerList;
  Cache.ArgumentClasses = Classes;
  Cache.Handler = Handler;
  Cache.Valid = true;
  return Cache.Found;
}
}  // namespace

// Stores the arguments that evaluate to themselves. The pointers stay the same between
// evaluations, so this is needed again only after a promotion has replaced some of them.
void TTavScriptFunction::FillStaticArguments() {
  for (size_t I = 0; I < FEagerCount; ++I)
    if (FArgs[I]->EvaluatesToItself()) {
      FEvaluatedArguments[I] = static_cast<TTavScriptValue*>(FArgs[I]);
      FEvaluatedArgumentClasses[I] = FArgs[I]->ClassType();
    }
}

// Evaluates the eager arguments left to right, finds the handler for their classes and lets it set
// the result. The returned value belongs to the node or is borrowed, and may change or vanish at
// the node's next evaluation, so a caller that needs it longer has to copy it.
TTavScriptValue* TTavScriptFunction::Evaluate() {
  // The last evaluation replaced integers by their float twins. Dynamic slots are rewritten below
  // anyway, but the static ones would keep the floats and their float class, and the exact search
  // would then see the wrong classes.
  if (FPromoted) {
    FPromoted = false;
    FillStaticArguments();
  }
  // Evaluates the other eager arguments, noting whether the classes are those of the exact cache
  // (same node, so same array length; the slots past FEagerCount stay nil).
  TTavScriptExpression* const* Args = FArgs.data();
  TTavScriptValue** Values = FEvaluatedArguments.data();
  TTavScriptClass* Classes = FEvaluatedArgumentClasses.data();
  const TTavScriptClass* Cached = FExactCache.ArgumentClasses.data();
  // Starting from Valid also protects the read of Cached[I] below: before the first search the
  // cached array is empty, and the short-circuit keeps it from being indexed.
  bool Same = FExactCache.Valid;
  for (const uint32_t I : FDynamicArguments) {
    TTavScriptExpression* A = Args[I];
    // The qualified call skips virtual dispatch on this hot path. An override of Evaluate in a
    // function class would therefore be bypassed here; behaviour belongs in the handlers.
    TTavScriptValue* V = A->IsValue() ? A->Evaluate() : static_cast<TTavScriptFunction*>(A)->TTavScriptFunction::Evaluate();
    Values[I] = V;
    Classes[I] = V->ClassType();
    Same = Same && Cached[I] == Classes[I];
  }
  // Only a cached hit may skip the search. When the cache holds a miss for these classes,
  // SearchHandler has to run, because it also does the promotion to float.
  const TTavScriptRegisteredHandler* H = (Same && FExactCache.Found) ? FExactCache.Handler : SearchHandler();
  H->Handler(H->Context, *this, FEvaluatedArguments, FResultValue, FResultOwned);
  return FResultValue;
}

// Tries the classes as they are and, failing that, once more with each integer taken as a float.
// (Integer, Float) without a handler of its own becomes (Float, Float), and the integer 2 is
// passed as 2.0. The two searches use separate caches, so a node that needs promotion each time
// hits both.
const TTavScriptRegisteredHandler* TTavScriptFunction::SearchHandler() {
  const TTavScriptRegisteredHandler* H;
  if (FindHandlerCached(*FClassHandlers, FEvaluatedArgumentClasses, FExactCache, H)) return H;
  // Set before anything below can throw: the class slots are changed even when no handler is
  // found, and the next evaluation must restore them in that case too.
  FPromoted = true;  // the next evaluation restores the slots changed here
  for (TTavScriptClass& C : FEvaluatedArgumentClasses)
    if (C && C->InheritsFrom(&TTavScriptInteger::ClassInfo)) C = &TTavScriptFloat::ClassInfo;
  // The message lists the classes after promotion, so an integer argument appears in it as
  // TTavScriptFloat.
  if (!FindHandlerCached(*FClassHandlers, FEvaluatedArgumentClasses, FPromotedCache, H))
    throw ETavScriptFunctionNoHandler(Format("Function \"%s\" is not defined for this combination of arguments: %s",
                                             DisplayName(), ArgumentClassesToText(FEvaluatedArgumentClasses)));
  // The values are swapped only once a handler is known. Slots of arguments not evaluated yet are
  // null and stay so.
  for (TTavScriptValue*& V : FEvaluatedArguments)
    if (V && V->ClassType()->InheritsFrom(&TTavScriptInteger::ClassInfo))
      V = static_cast<TTavScriptInteger*>(V)->AsFloat();
  return H;
}

// ---------------------------------------------------------------------------------------------
// Statements

constinit const TTavScriptClassInfo TTavScriptSequence::ClassInfo = {
    "TTavScriptSequence", &TTavScriptFunctionRoot::ClassInfo, nullptr, CreateTavScriptFunction<TTavScriptSequence>,
    "", "sequence (;)", ";"};
// All arguments are eager (-1), and argument 0 must be a writeable value, which lets the
// constructor below cast it without a test.
constinit const TTavScriptClassInfo TTavScriptAssignment::ClassInfo = {
    "TTavScriptAssignment", &TTavScriptFunctionRoot::ClassInfo, nullptr, CreateTavScriptFunction<TTavScriptAssignment>,
    "", "assignment (:=)", ":=", -1, ArgumentZeroWriteable};
// Just the condition is eager; evaluating both branches up front would run the side effects of the
// one not taken.
constinit const TTavScriptClassInfo TTavScriptIf::ClassInfo = {
    "TTavScriptIf", &TTavScriptFunctionRoot::ClassInfo, nullptr, CreateTavScriptFunction<TTavScriptIf>, "if", "if", "", 1};
constinit const TTavScriptClassInfo TTavScriptWhen::ClassInfo = {
    "TTavScriptWhen", &TTavScriptFunctionRoot::ClassInfo, nullptr, CreateTavScriptFunction<TTavScriptWhen>, "when", "when", "", 1};
// Nothing is eager, not even the condition, because it has to be evaluated anew before each pass.
constinit const TTavScriptClassInfo TTavScriptWhile::ClassInfo = {
    "TTavScriptWhile", &TTavScriptFunctionRoot::ClassInfo, nullptr, CreateTavScriptFunction<TTavScriptWhile>, "while", "while", "", 0};
// Counter, begin and end are evaluated once before the loop; the body is left to the handler.
constinit const TTavScriptClassInfo TTavScriptFor::ClassInfo = {
    "TTavScriptFor", &TTavScriptFunctionRoot::ClassInfo, nullptr, CreateTavScriptFunction<TTavScriptFor>,
    "for", "for", "", 3, ArgumentZeroWriteable};
constinit const TTavScriptClassInfo TTavScriptCoalesce::ClassInfo = {
    "TTavScriptCoalesce", &TTavScriptFunctionRoot::ClassInfo, nullptr, CreateTavScriptFunction<TTavScriptCoalesce>,
    "coalesce", "coalesce", "", 0};

// Marks the call on the right, and where possible the chain of + calls inside it, so that their
// handlers may work in the target through InPlace. Nothing is evaluated here.
TTavScriptAssignment::TTavScriptAssignment(TTavScriptExpressionList&& Args)
    : TTavScriptFunction(&ClassInfo, std::move(Args)) {
  const TTavScriptExpressionList& A = this->Args();
  // A wrong argument count is left for the dispatch to report, and a plain value on the right has
  // no call to mark.
  if (A.size() != 2 || A[1]->IsValue()) return;
  const auto* Target = static_cast<const TTavScriptValue*>(A[0]);
  auto* Call = static_cast<TTavScriptFunction*>(A[1]);
  // The call keeps a bare pointer back to this assignment, which holds because the assignment owns
  // the call and so outlives it.
  Call->FInPlaceAssignment = this;
  Call->FInPlaceSource = true;
  // Down the first operands of x + y + z: an inner + may leave its pieces waiting while the later
  // operands of the calls above are evaluated, when none of them can change the target.
  TChanges Later;
  // Follows the first operands only: x + a + b is (x + a) + b, so the walk goes from the outer +
  // to x + a and stops there, as x is a value. Later collects what the operands to the right may
  // write.
  while (Call->ClassType() == &TTavScriptAdd::ClassInfo && !Call->FArgs.empty() && !Call->FArgs[0]->IsValue()) {
    for (size_t I = 1; I < Call->FArgs.size(); ++I)
      if (!Call->FArgs[I]->IsValue()) Later.Add(static_cast<TTavScriptFunction*>(Call->FArgs[I])->FChanges);
    auto* Inner = static_cast<TTavScriptFunction*>(Call->FArgs[0]);
    // Deferring is wrong if a later operand writes the target. In s := s + a + (s := b) the last
    // operand changes s, so the inner s + a is not marked and yields an ordinary result.
    if (Inner->ClassType() != &TTavScriptAdd::ClassInfo || Later.MayChange(Target)) break;
    Inner->FInPlaceAssignment = this;
    Call->FInPlaceAfterInner = true;
    Call = Inner;
  }
}

TTavScriptAssignment::~TTavScriptAssignment() = default;

// Gives the holder for pieces not yet appended, kept from run to run and replaced only when the
// class differs. Old contents are not cleared here, and the caller merely borrows the pointer.
TTavScriptValue* TTavScriptAssignment::Waiting(TTavScriptClass Class) {
  if (!FWaiting || FWaiting->ClassType() != Class) FWaiting.reset(Class->Create(false));
  return FWaiting.get();
}

namespace {
using TArgs = TTavScriptArguments;

// The items were already evaluated in order by the dispatch, so what remains is to borrow the last
// one as the result. The handler is registered with one declared argument, so A is not empty.
void HandleSequence(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  R = A.back();
}

// The result is the target itself, borrowed, so an assignment can be used as an operand and shows
// the value just stored. The quick path needs both classes to be exactly integer; derived classes
// go through AssignValue.
void HandleAssignment(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  if (A[0]->ClassType() == &TTavScriptInteger::ClassInfo && A[1]->ClassType() == &TTavScriptInteger::ClassInfo)
    static_cast<TTavScriptInteger*>(A[0])->SetValue(static_cast<TTavScriptInteger*>(A[1])->Value());  // the common case, without the virtual call
  else
    A[0]->AssignValue(A[1]);
  R = A[0];
}

void HandleIf(void*, TTavScriptFunction& Node, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  // The branches must be taken from Node.Args(): in A their slots are null, since only the
  // condition is eager.
  R = Node.Args()[static_cast<TTavScriptBoolean*>(A[0])->Value() ? 1 : 2]->Evaluate();
}

void HandleWhen(void*, TTavScriptFunction& Node, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  if (static_cast<TTavScriptBoolean*>(A[0])->Value()) {
    R = Node.Args()[1]->Evaluate();
  } else {
    // With the condition false there is no branch value to borrow, so the node makes a boolean of
    // its own and frees it at the next release.
    R = new TTavScriptBoolean(false, false);
    Owned = true;
  }
}

// The result is that of the last body, or a new false when no body ran. As the arguments are not
// eager, the dispatch could not check the class of the condition; it is tested on each pass
// instead.
void HandleWhile(void*, TTavScriptFunction& Node, const TArgs&, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  bool Ran = false;
  for (;;) {
    TTavScriptValue* C = Node.Args()[0]->Evaluate();
    if (!C->ClassType()->InheritsFrom(&TTavScriptBoolean::ClassInfo))
      throw ETavScriptError("\"while\" function \"condition\" must return a boolean value");
    if (!static_cast<TTavScriptBoolean*>(C)->Value()) break;
    // Counted after the condition held, so the final test that ends the loop costs nothing from
    // the budget.
    CountLoopBody(Node);
    R = Node.Args()[1]->Evaluate();
    Ran = true;
  }
  if (!Ran) {
    R = new TTavScriptBoolean(false, false);
    Owned = true;
  }
}

// Runs the body for each counter value from begin to end, both included, and returns the last
// body's result.
void HandleFor(void*, TTavScriptFunction& Node, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  auto* Counter = static_cast<TTavScriptInteger*>(A[0]);
  // Keeps the low 32 bits and reads them as signed, for both bounds: 4294967301 (2^32 + 5) becomes
  // 5, and 2147483648 becomes -2147483648.
  const int64_t Begin = static_cast<int32_t>(static_cast<uint32_t>(static_cast<TTavScriptInteger*>(A[1])->Value()));
  const int64_t End = static_cast<int32_t>(static_cast<uint32_t>(static_cast<TTavScriptInteger*>(A[2])->Value()));
  // An empty range leaves the counter variable as it was and gives false. 3 to 3 still runs one
  // body.
  if (Begin > End) {
    R = new TTavScriptBoolean(false, false);
    Owned = true;
    return;
  }
  TTavScriptExpression* Body = Node.Args()[3];
  auto* BodyCall = Body->IsValue() ? nullptr : static_cast<TTavScriptFunction*>(Body);
  for (int64_t I = Begin; I <= End; ++I) {
    CountLoopBody(Node);
    Counter->SetValue(I);
    R = BodyCall ? BodyCall->TTavScriptFunction::Evaluate() : Body->Evaluate();
  }
}

// Evaluates the strings one by one and stops at the first that is not empty, so later arguments
// may never run. The last is returned whatever it holds, with no class check: coalesce("", "")
// gives the empty string.
void HandleCoalesce(void*, TTavScriptFunction& Node, const TArgs&, TTavScriptValue*& R, bool& Owned) {
  ReleaseResult(R, Owned);
  const TTavScriptExpressionList& Args = Node.Args();
  for (size_t I = 0; I + 1 < Args.size(); ++I) {
    TTavScriptValue* V = Args[I]->Evaluate();
    R = V;
    if (!V->ClassType()->InheritsFrom(&TTavScriptString::ClassInfo)) throw EInvalidCast("Invalid type cast");
    if (!static_cast<TTavScriptString*>(V)->Value().empty()) return;
  }
  R = Args.back()->Evaluate();
}

// ----- The statements compiled

// A false result for a statement that ran no branch or body: the tree walk makes a new one each
// time; compiled code keeps one (nothing writes to a result).
TTavScriptValue* const* FalseResultSlot(TTavScriptCompiler& C) {
  // The value is set once, while compiling, and the code objects return it without setting it
  // again, so whoever receives such a result must not write to it.
  TTavScriptValue* const* Slot = C.ResultSlot(&TTavScriptBoolean::ClassInfo);
  static_cast<TTavScriptBoolean*>(*Slot)->SetValue(false);
  return Slot;
}
// A null result class means that the class is not known until the code runs. Two unknown classes
// compare equal and stay unknown.
TTavScriptClass SameClassOr(TTavScriptClass A, TTavScriptClass B) { return A == B ? A : nullptr; }
bool IsBooleanResult(TTavScriptClass C) { return C == &TTavScriptBoolean::ClassInfo; }

// Expects at least one item; with none, size() - 1 would wrap round.
class TSequenceCode final : public TTavScriptCode {
 public:
  explicit TSequenceCode(std::span<const TTavScriptOperand> Items) : FItems(Items.begin(), Items.end()) {}
  TTavScriptValue* Run() override {
    const size_t Last = FItems.size() - 1;
    // Fetched for the side effects; the values are dropped.
    for (size_t I = 0; I < Last; ++I) FItems[I].Fetch();
    return FItems[Last].Fetch();
  }

 private:
  std::vector<TTavScriptOperand> FItems;
};
TTavScriptCode* CompileSequence(TTavScriptCompileCall& Call) {
  Call.ResultClass = Call.Args.back().Class;
  return Call.Compiler.Make<TSequenceCode>(Call.Args);
}

// target := source, for a target of class TTarget and a source of class TSource whose payload
// the target's AssignValue takes as it is (or converted, for a float target).
template <class TTarget, class TSource>
class TAssignPayloadCode final : public TTavScriptCode {
 public:
  TAssignPayloadCode(const TTavScriptOperand& Target, const TTavScriptOperand& Source) : FTarget(Target), FSource(Source) {}
  // The target is fetched before the source, the same order as in the tree walk.
  TTavScriptValue* Run() override {
    TTavScriptValue* T = FTarget.Fetch();
    TTavScriptValue* S = FSource.Fetch();
    using TPayload = std::remove_cvref_t<decltype(PayloadOf<TTarget>(T))>;
    // With equal payload types the reference binds to the source's payload; for a float target and
    // an integer source it binds to a converted temporary, so 3 is stored as 3.0.
    static_cast<TTarget*>(T)->SetValue(static_cast<const TPayload&>(PayloadOf<TSource>(S)));
    return T;
  }

 private:
  TTavScriptOperand FTarget, FSource;
};
// target := source through the target's AssignValue.
class TAssignValueCode final : public TTavScriptCode {
 public:
  TAssignValueCode(const TTavScriptOperand& Target, const TTavScriptOperand& Source) : FTarget(Target), FSource(Source) {}
  // For pairs whose classes are unknown while compiling or have no direct copy; a mismatch raises
  // from AssignValue at run time, as in the tree walk.
  TTavScriptValue* Run() override {
    TTavScriptValue* T = FTarget.Fetch();
    T->AssignValue(FSource.Fetch());
    return T;
  }

 private:
  TTavScriptOperand FTarget, FSource;
};
// Picks the cheapest form that the known classes allow: first the source's code writing straight
// into the target, then a typed copy, and finally AssignValue.
TTavScriptCode* CompileAssignment(TTavScriptCompileCall& Call) {
  if (Call.Args.size() != 2) return nullptr;
  const TTavScriptOperand &T = Call.Args[0], &S = Call.Args[1];
  TTavScriptCompiler& C = Call.Compiler;
  Call.ResultClass = T.Class;
  // The source's code may write the target itself (of the same class, so a plain copy).
  if (T.Slot && T.Class && T.Class == S.Class && S.Code)
    if (TTavScriptCode* Into = S.Code->Into(C, T)) return Into;
  const TTavScriptClass I = &TTavScriptInteger::ClassInfo, F = &TTavScriptFloat::ClassInfo,
                        B = &TTavScriptBoolean::ClassInfo, Str = &TTavScriptString::ClassInfo;
  // These tests need exact, known classes. An integer target with a float source matches none of
  // them and ends at TAssignValueCode, which raises when run and not while compiling.
  if (T.Class == I && S.Class == I) return C.Make<TAssignPayloadCode<TTavScriptInteger, TTavScriptInteger>>(T, S);
  if (T.Class == F && S.Class == F) return C.Make<TAssignPayloadCode<TTavScriptFloat, TTavScriptFloat>>(T, S);
  if (T.Class == F && S.Class == I) return C.Make<TAssignPayloadCode<TTavScriptFloat, TTavScriptInteger>>(T, S);
  if (T.Class == B && S.Class == B) return C.Make<TAssignPayloadCode<TTavScriptBoolean, TTavScriptBoolean>>(T, S);
  if (T.Class == Str && S.Class == Str) return C.Make<TAssignPayloadCode<TTavScriptString, TTavScriptString>>(T, S);
  return C.Make<TAssignValueCode>(T, S);
}

class TIfCode final : public TTavScriptCode {
 public:
  TIfCode(const TTavScriptOperand& Condition, const TTavScriptOperand& Then, const TTavScriptOperand& Else)
      : FCondition(Condition), FThen(Then), FElse(Else) {}
  TTavScriptValue* Run() override {
    // Only the chosen operand is fetched, so the other branch has no effect, just as in HandleIf.
    return PayloadOf<TTavScriptBoolean>(FCondition.Fetch()) ? FThen.Fetch() : FElse.Fetch();
  }

 private:
  TTavScriptOperand FCondition, FThen, FElse;
};
TTavScriptCode* CompileIf(TTavScriptCompileCall& Call) {
  // If the branches differ, say an integer and a float, the class depends on the condition and is
  // reported as unknown.
  Call.ResultClass = SameClassOr(Call.Args[1].Class, Call.Args[2].Class);
  return Call.Compiler.Make<TIfCode>(Call.Args[0], Call.Args[1], Call.Args[2]);
}

class TWhenCode final : public TTavScriptCode {
 public:
  TWhenCode(const TTavScriptOperand& Condition, const TTavScriptOperand& Then, TTavScriptValue* const* False)
      : FCondition(Condition), FThen(Then), FFalse(False) {}
  TTavScriptValue* Run() override { return PayloadOf<TTavScriptBoolean>(FCondition.Fetch()) ? FThen.Fetch() : *FFalse; }

 private:
  TTavScriptOperand FCondition, FThen;
  TTavScriptValue* const* FFalse;
};
TTavScriptCode* CompileWhen(TTavScriptCompileCall& Call) {
  // The untaken path gives a boolean, so the class is certain only when the branch is boolean as
  // well. The loops below use the same rule for a run without a body.
  Call.ResultClass = IsBooleanResult(Call.Args[1].Class) ? Call.Args[1].Class : nullptr;
  return Call.Compiler.Make<TWhenCode>(Call.Args[0], Call.Args[1], FalseResultSlot(Call.Compiler));
}

class TWhileCode final : public TTavScriptCode {
 public:
  TWhileCode(TTavScriptFunction& Node, const TTavScriptOperand& Condition, const TTavScriptOperand& Body,
             TTavScriptValue* const* False)
      : FNode(Node), FCondition(Condition), FBody(Body), FFalse(False) {}
  TTavScriptValue* Run() override {
    // Starting from the false value covers a loop without a pass, so no flag like Ran in
    // HandleWhile is needed.
    TTavScriptValue* R = *FFalse;
    for (;;) {
      TTavScriptValue* C = FCondition.Fetch();
      // The class of the condition can change between passes, so it is checked before the payload
      // is read as a boolean.
      if (!C->ClassType()->InheritsFrom(&TTavScriptBoolean::ClassInfo))
        throw ETavScriptError("\"while\" function \"condition\" must return a boolean value");
      if (!PayloadOf<TTavScriptBoolean>(C)) return R;
      CountLoopBody(FNode);
      R = FBody.Fetch();
    }
  }

 private:
  TTavScriptFunction& FNode;
  TTavScriptOperand FCondition, FBody;
  TTavScriptValue* const* FFalse;
};
TTavScriptCode* CompileWhile(TTavScriptCompileCall& Call) {
  Call.ResultClass = IsBooleanResult(Call.Args[1].Class) ? Call.Args[1].Class : nullptr;
  return Call.Compiler.Make<TWhileCode>(Call.Node, Call.Args[0], Call.Args[1], FalseResultSlot(Call.Compiler));
}

class TForCode final : public TTavScriptCode {
 public:
  TForCode(TTavScriptFunction& Node, std::span<const TTavScriptOperand> Args, TTavScriptValue* const* False)
      : FNode(Node), FCounter(Args[0]), FBegin(Args[1]), FEnd(Args[2]), FBody(Args[3]), FFalse(False) {}
  TTavScriptValue* Run() override {
    auto* Counter = static_cast<TTavScriptInteger*>(FCounter.Fetch());
    // Both bounds are fetched before either payload is read. If the end expression assigns to the
    // variable that begin refers to, begin sees the new value, as in the tree walk, where all
    // eager arguments are evaluated before HandleFor reads them.
    TTavScriptValue* B = FBegin.Fetch();
    TTavScriptValue* E = FEnd.Fetch();
    const int64_t Begin = static_cast<int32_t>(static_cast<uint32_t>(PayloadOf<TTavScriptInteger>(B)));
    const int64_t End = static_cast<int32_t>(static_cast<uint32_t>(PayloadOf<TTavScriptInteger>(E)));
    if (Begin > End) return *FFalse;
    // Does not stay null: the range is known to hold at least one value here, so the body sets it.
    TTavScriptValue* R = nullptr;
    for (int64_t I = Begin; I <= End; ++I) {
      CountLoopBody(FNode);
      Counter->SetValue(I);
      R = FBody.Fetch();
    }
    return R;
  }

 private:
  TTavScriptFunction& FNode;
  TTavScriptOperand FCounter, FBegin, FEnd, FBody;
  TTavScriptValue* const* FFalse;
};
TTavScriptCode* CompileFor(TTavScriptCompileCall& Call) {
  Call.ResultClass = IsBooleanResult(Call.Args[3].Class) ? Call.Args[3].Class : nullptr;
  return Call.Compiler.Make<TForCode>(Call.Node, Call.Args, FalseResultSlot(Call.Compiler));
}

class TCoalesceCode final : public TTavScriptCode {
 public:
  explicit TCoalesceCode(std::span<const TTavScriptOperand> Args) : FArgs(Args.begin(), Args.end()) {}
  // Mirrors HandleCoalesce: each argument but the last must be a string, and the first one that is
  // not empty ends the search.
  TTavScriptValue* Run() override {
    const size_t Last = FArgs.size() - 1;
    for (size_t I = 0; I < Last; ++I) {
      TTavScriptValue* V = FArgs[I].Fetch();
      if (!V->ClassType()->InheritsFrom(&TTavScriptString::ClassInfo)) throw EInvalidCast("Invalid type cast");
      if (!PayloadOf<TTavScriptString>(V).empty()) return V;
    }
    return FArgs[Last].Fetch();
  }

 private:
  std::vector<TTavScriptOperand> FArgs;
};
// The result class is known when all arguments are strings, or when there is just one, which is
// returned unchecked. A string followed by an integer gives null, since either may be the result.
TTavScriptCode* CompileCoalesce(TTavScriptCompileCall& Call) {
  bool Strings = true;
  for (const TTavScriptOperand& A : Call.Args) Strings = Strings && A.Class == &TTavScriptString::ClassInfo;
  Call.ResultClass = Strings ? &TTavScriptString::ClassInfo : (Call.Args.size() == 1 ? Call.Args[0].Class : nullptr);
  return Call.Compiler.Make<TCoalesceCode>(Call.Args);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Programs

int32_t TTavScriptUserFunctionList::IndexOfName(const std::string& Name) const {
  // A plain walk in list order, so with two functions of the same name the earlier one is found.
  for (size_t I = 0; I < FItems.size(); ++I)
    if (SameText(FItems[I]->Name, Name)) return static_cast<int32_t>(I);
  return -1;
}

TTavScriptUserFunction::TTavScriptUserFunction() : Parameters(true) {}

TTavScriptUserFunction::~TTavScriptUserFunction() {
  Compiled.clear();  // refers to the body and the parameters
  // The parameters are a member and are destroyed after this, so the body goes while the parameter
  // values it refers to still exist.
  FreeExpressionIfOwned(Body);
}

// Points each parameter at the matching argument without copying it. Arguments must hold at least
// as many entries as there are parameters; CallFunction checks for an equal count first.
TTavScriptCallBinding::TTavScriptCallBinding(TTavScriptUserFunction& F, const TTavScriptArguments& Arguments)
    : FParameters(F.Parameters) {
  for (int32_t I = 0; I < FParameters.Count(); ++I)
    static_cast<TTavScriptParameterValue*>(FParameters[I])->SetValue(Arguments[static_cast<size_t>(I)]);
}

// Unbinds on every way out, exceptions included, so no parameter keeps a pointer to an argument
// the caller may free. Evaluating an unbound parameter raises.
TTavScriptCallBinding::~TTavScriptCallBinding() {
  for (TTavScriptValue* V : FParameters.Items()) static_cast<TTavScriptParameterValue*>(V)->SetValue(nullptr);
}

// Finds the function, binds the arguments and runs it, compiled if there is code for these
// arguments and as a tree walk otherwise; both go through RunChecked. The result is dropped, so a
// script reports back through the values passed in or other variables it writes.
void TTavScriptProgram::CallFunction(const std::string& Name, const TTavScriptArguments& Arguments,
                                     bool IgnoreMissingFunction) {
  const int32_t Index = FFunctions.IndexOfName(Name);
  // IgnoreMissingFunction covers only the missing name. A function that exists but takes another
  // number of parameters still raises.
  if (Index == -1) {
    if (IgnoreMissingFunction) return;
    throw ETavScriptMissingFunction(Format("TavrelScript function \"%s\" is not defined", Name));
  }
  TTavScriptUserFunction* F = FFunctions[Index];
  if (static_cast<size_t>(F->Parameters.Count()) != Arguments.size())
    throw ETavScriptError(Format("TavrelScript function \"%s\" requires %d parameters, but passed %d parameters", Name,
                                 F->Parameters.Count(), static_cast<int32_t>(Arguments.size())));
  // Has to come before the run and live until it ends: the body reads its parameters through this
  // binding.
  const TTavScriptCallBinding Binding(*F, Arguments);
  if (TTavScriptCompiledFunction* Code = CompiledFunctionFor(*F, Arguments))
    RunChecked([Code] { return Code->Run(); });
  else
    EvaluateChecked(F->Body);
}

// ---------------------------------------------------------------------------------------------
// Module start and end

void RegisterTavrelScript() {
  // Registers the statements first, then the functions of the other modules. For the statements a
  // second call adds nothing, since AddHandler drops signatures that are already covered.
  TTavScriptFunctionHandlers& H = GlobalFunctionHandlers();
  TTavScriptClass V = &TTavScriptValue::ClassInfo, B = &TTavScriptBoolean::ClassInfo,
                  I = &TTavScriptInteger::ClassInfo, S = &TTavScriptString::ClassInfo;
  H.AddHandler(HandleSequence, &TTavScriptSequence::ClassInfo, {V}, true, nullptr, {nullptr, -1, CompileSequence});
  // {Value, Value} accepts any pair of values, so the exact search succeeds and an integer source
  // reaches AssignValue as an integer, without being promoted to float first.
  H.AddHandler(HandleAssignment, &TTavScriptAssignment::ClassInfo, {V, V}, false, nullptr,
               {nullptr, 0, CompileAssignment});
  H.AddHandler(HandleIf, &TTavScriptIf::ClassInfo, {B, V, V}, false, nullptr, {nullptr, -1, CompileIf});
  H.AddHandler(HandleWhen, &TTavScriptWhen::ClassInfo, {B, V}, false, nullptr, {nullptr, -1, CompileWhen});
  // Both classes arrive as null because nothing is eager, so the dispatch tests only the argument
  // count; HandleWhile checks the boolean itself. The same goes for the string in coalesce.
  H.AddHandler(HandleWhile, &TTavScriptWhile::ClassInfo, {B, V}, false, nullptr, {nullptr, -1, CompileWhile});
  // The bounds must be integers. Promotion goes from integer to float and not back, so a float
  // bound finds no handler and raises.
  H.AddHandler(HandleFor, &TTavScriptFor::ClassInfo, {I, I, I, V}, false, nullptr, {nullptr, -1, CompileFor});
  H.AddHandler(HandleCoalesce, &TTavScriptCoalesce::ClassInfo, {S}, true, nullptr, {nullptr, -1, CompileCoalesce});
  RegisterTavScriptCoreFunctions(H);
  RegisterTavScriptVectorFunctions(H);
  RegisterTavScriptImageFunctions(H);
  RegisterTavScriptArrayFunctions(H);
  RegisterTavrelScriptX3D();
}

// The Script node language is removed before the handlers it depends on. Function nodes hold
// pointers into the registry, so none may be evaluated after this.
void FinalizeTavrelScript() {
  UnregisterTavrelScriptX3D();
  RegistryHolder().reset();
}

}  // namespace tavrel
