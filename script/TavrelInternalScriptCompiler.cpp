// The compile step of TavrelScript: operands, the registry's search at compile time, the direct
// call of a handler and the hand-over to the tree walk.
#include "script/TavrelInternalScriptCompiler.h"

namespace tavrel {

namespace {

// A function body compiled for more argument-class lists than this runs by the tree walk.
constexpr size_t MaxCompiledBodies = 8;

// The class of an evaluated argument that only the run will tell (for the search below).
constinit const TTavScriptClassInfo UnknownClass = {"(known at run time)", nullptr};

// The handler that the dispatch will choose for arguments of Classes, whatever the classes
// marked UnknownClass turn out to be; nullptr when that depends on them, or when no handler
// serves (then the dispatch reports it at run time).
const TTavScriptRegisteredHandler* SureHandler(const TTavScriptHandlerList& Handlers, const TTavScriptClassArray& Classes) {
  for (const auto& H : Handlers) {
    const TTavScriptClassArray& Expected = H->ArgumentClasses;
    if (Expected.size() > Classes.size()) continue;
    bool Fails = false, Depends = false;
    for (size_t J = 0; J < Classes.size() && !Fails; ++J) {
      const TTavScriptClass C = Classes[J];
      if (!C) continue;  // not evaluated: every handler takes it
      TTavScriptClass E = nullptr;
      if (J < Expected.size())
        E = Expected[J];
      else if (H->VariableArgumentsCount && !Expected.empty())
        E = Expected.back();
      if (!E)
        Fails = true;
      else if (C == &UnknownClass)
        Depends = Depends || E != &TTavScriptValue::ClassInfo;
      else
        Fails = !C->InheritsFrom(E);
    }
    if (Fails) continue;
    return Depends ? nullptr : H.get();
  }
  return nullptr;
}

// The tree walk of an expression whose classes only the run gives.
class TTreeWalkCode final : public TTavScriptCode {
 public:
  explicit TTreeWalkCode(TTavScriptExpression* Expression) : FExpression(Expression) {}
  TTavScriptValue* Run() override { return FExpression->Evaluate(); }

 private:
  TTavScriptExpression* FExpression;
};

// A handler called directly with the compiled arguments, promoted to floats where the search
// promoted them, and a result of its own (so every handler pattern of the registry works).
class TDirectCallCode final : public TTavScriptCode {
 public:
  TDirectCallCode(TTavScriptFunction& Node, const TTavScriptRegisteredHandler& H, std::span<const TTavScriptOperand> Evaluated,
                  std::vector<uint32_t> Promoted)
      : FNode(Node),
        FHandler(H.Handler),
        FContext(H.Context),
        FArgs(Evaluated.begin(), Evaluated.end()),
        FValues(Node.Args().size(), nullptr),
        FPromoted(std::move(Promoted)) {}
  ~TDirectCallCode() override {
    if (FResultOwned) FreeExpressionIfOwned(FResultValue);
  }
  TTavScriptValue* Run() override {
    const size_t N = FArgs.size();
    for (size_t I = 0; I < N; ++I) FValues[I] = FArgs[I].Fetch();
    for (const uint32_t I : FPromoted) FValues[I] = static_cast<TTavScriptInteger*>(FValues[I])->AsFloat();
    FHandler(FContext, FNode, FValues, FResultValue, FResultOwned);
    return FResultValue;
  }

 private:
  TTavScriptFunction& FNode;
  TTavScriptHandlerProc FHandler;
  void* FContext;
  std::vector<TTavScriptOperand> FArgs;  // the evaluated ones
  TTavScriptArguments FValues;
  std::vector<uint32_t> FPromoted;
  TTavScriptValue* FResultValue = nullptr;
  bool FResultOwned = false;
};

}  // namespace

TTavScriptCompiledFunction::TTavScriptCompiledFunction() = default;
TTavScriptCompiledFunction::~TTavScriptCompiledFunction() = default;

bool TTavScriptCompiledFunction::Serves(const TTavScriptArguments& Arguments) const {
  const size_t N = Arguments.size();
  if (N != ArgumentClasses.size()) return false;
  for (size_t I = 0; I < N; ++I)
    if (Arguments[I]->ClassType() != ArgumentClasses[I] ||
        Arguments[I]->EvaluatesToItself() != ArgumentsEvaluateToThemselves[I])
      return false;
  return true;
}

TTavScriptCompiler::TTavScriptCompiler(TTavScriptCompiledFunction& Target, const TTavScriptUserFunction& F)
    : FTarget(Target), FFunction(F) {}

std::unique_ptr<TTavScriptCompiledFunction> TTavScriptCompiler::CompileFunction(const TTavScriptUserFunction& F,
                                                                               const TTavScriptArguments& Arguments) {
  auto Result = std::make_unique<TTavScriptCompiledFunction>();
  for (TTavScriptValue* A : Arguments) {
    Result->ArgumentClasses.push_back(A->ClassType());
    Result->ArgumentsEvaluateToThemselves.push_back(A->EvaluatesToItself());
  }
  TTavScriptCompiler Compiler(*Result, F);
  Result->Body = Compiler.Compile(F.Body);
  return Result;
}

TTavScriptValue* const* TTavScriptCompiler::ResultSlot(TTavScriptClass Class) {
  FTarget.Results.emplace_back(Class->Create(false));
  return FixedSlot(FTarget.Results.back().get());
}

TTavScriptValue* const* TTavScriptCompiler::FixedSlot(TTavScriptValue* Value) { return &FTarget.Slots.emplace_back(Value); }

TTavScriptOperand TTavScriptCompiler::Compile(TTavScriptExpression* Expression) {
  if (!Expression->IsValue()) return CompileCall(*static_cast<TTavScriptFunction*>(Expression));
  auto* V = static_cast<TTavScriptValue*>(Expression);
  const TTavScriptValueList& Parameters = FFunction.Parameters;
  for (int32_t I = 0; I < Parameters.Count(); ++I)
    if (Parameters[I] == V) {
      // A parameter: its binding, of the class of this call's argument.
      if (!FTarget.ArgumentsEvaluateToThemselves[static_cast<size_t>(I)]) break;
      return {static_cast<TTavScriptParameterValue*>(V)->ValueSlot(), nullptr,
              FTarget.ArgumentClasses[static_cast<size_t>(I)]};
    }
  if (V->EvaluatesToItself()) return {FixedSlot(V), nullptr, V->ClassType()};
  return {nullptr, Make<TTreeWalkCode>(V), nullptr};
}

TTavScriptOperand TTavScriptCompiler::CompileCall(TTavScriptFunction& Node) {
  const TTavScriptExpressionList& NodeArgs = Node.Args();
  std::vector<TTavScriptOperand> Args;
  Args.reserve(NodeArgs.size());
  for (TTavScriptExpression* A : NodeArgs) Args.push_back(Compile(A));

  // The classes that the dispatch will see.
  const size_t Evaluated = Node.EvaluatedArgumentsCount();
  TTavScriptClassArray Classes(Args.size(), nullptr);
  bool Unknown = false;
  for (size_t I = 0; I < Evaluated; ++I) {
    Classes[I] = Args[I].Class ? Args[I].Class : &UnknownClass;
    Unknown = Unknown || !Args[I].Class;
  }
  const TTavScriptHandlerList& Handlers = Node.ClassHandlers();
  const TTavScriptRegisteredHandler* H = nullptr;
  std::vector<uint32_t> Promoted;
  if (Unknown) {
    H = SureHandler(Handlers, Classes);
  } else if (!TTavScriptFunctionHandlers::FindHandlerForArguments(Handlers, Classes, H)) {
    for (size_t I = 0; I < Evaluated; ++I)
      if (Classes[I]->InheritsFrom(&TTavScriptInteger::ClassInfo)) {
        Classes[I] = &TTavScriptFloat::ClassInfo;
        Promoted.push_back(static_cast<uint32_t>(I));
      }
    if (!TTavScriptFunctionHandlers::FindHandlerForArguments(Handlers, Classes, H)) H = nullptr;
  }
  if (!H) return {nullptr, Make<TTreeWalkCode>(&Node), nullptr};  // the run decides, or reports

  const TTavScriptHandlerTraits& Traits = H->Traits;
  if (Promoted.empty() && Traits.Compile) {
    TTavScriptCompileCall Call{*this, Node, *H, Args};
    if (TTavScriptCode* Code = Traits.Compile(Call)) return {nullptr, Code, Call.ResultClass};
  }
  TTavScriptClass ResultClass = Traits.ResultClass;
  if (!ResultClass && Traits.ResultArgument >= 0 && static_cast<size_t>(Traits.ResultArgument) < Evaluated)
    ResultClass = Classes[static_cast<size_t>(Traits.ResultArgument)];  // as promoted
  if (ResultClass == &UnknownClass) ResultClass = nullptr;
  auto* Code = Make<TDirectCallCode>(Node, *H, std::span<const TTavScriptOperand>(Args.data(), Evaluated),
                                     std::move(Promoted));
  return {nullptr, Code, ResultClass};
}

TTavScriptCompiledFunction* CompiledFunctionFor(TTavScriptUserFunction& F, const TTavScriptArguments& Arguments) {
  for (const auto& C : F.Compiled)
    if (C->Serves(Arguments)) return C.get();
  if (F.Compiled.size() >= MaxCompiledBodies) return nullptr;
  F.Compiled.push_back(TTavScriptCompiler::CompileFunction(F, Arguments));
  return F.Compiled.back().get();
}

}  // namespace tavrel
