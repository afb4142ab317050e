// TavrelScript loops run through CallFunction beside the same loops in Lua 5.4 (the reference
// interpreter, in this process) and in C++:
// - for(i, 1, 1000000, s := s + i * 2), beside Lua with s a global and with s a local, and a C++
//   loop doing the same 64-bit arithmetic;
// - v := lerp(0.5, v, w) + u * 2.0 over 3-component vectors a million times, beside Lua on
//   tables of three numbers (held in locals) and the same TVector3 arithmetic in C++ (each step
//   depends on the one before, so the compiler keeps the vector in registers but cannot skip steps);
// - a user function x := x + 1 called a million times by the host, beside a Lua function
//   called through lua_pcall (and from a Lua loop);
// - a string built by appending 20000 characters, beside Lua's concatenation;
// - 10^4, 10^5 and 10^6 appends to a string and to an integer array in one call, in three forms
//   (s := s + 'x', s := s + 'x' + 'y', s := when(c, s) + 'x' and the same with a one-item array),
//   compiled and by the tree walk, beside the same appends in C++: each count should cost about
//   ten times the one before (the target grows in place), with its minor page faults.
// The counting allocator of the rules tests counts what a script run allocates after its first.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdint>
#include <string>

#include "bench/BenchFreshMemory.h"
#include "game/rules/AllocationCounter.h"
#include "math/TavrelVectors.h"
#include "script/TavrelInternalScriptCompiler.h"
#include "script/TavrelScript.h"
#include "script/TavrelScriptArrays.h"
#include "script/TavrelScriptVectors.h"

namespace {

using namespace tavrel;

constexpr int64_t LoopCount = 1000000;
constexpr int64_t StringLength = 20000;

// Allocations of one more run of Fn, which has run before.
template <class F>
long CountedRun(F&& Fn) {
  quillan::test::CountAllocations = true;
  const long Before = quillan::test::Allocations.load();
  Fn();
  const long After = quillan::test::Allocations.load();
  quillan::test::CountAllocations = false;
  return After - Before;
}

// A Lua state with the standard libraries and Chunk run once; closed with the benchmark.
class TLua {
 public:
  explicit TLua(const char* Chunk) : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (luaL_dostring(L, Chunk) != LUA_OK) Error = lua_tostring(L, -1);
  }
  ~TLua() { lua_close(L); }
  TLua(const TLua&) = delete;
  TLua& operator=(const TLua&) = delete;
  // Calls the global function Name without arguments; false (and Error) when it fails.
  bool Call(const char* Name) {
    lua_getglobal(L, Name);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      Error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return false;
    }
    return true;
  }
  lua_Integer GlobalInteger(const char* Name) {
    lua_getglobal(L, Name);
    const lua_Integer V = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return V;
  }
  lua_State* L;
  std::string Error;
};

void RunLua(benchmark::State& State, TLua& Lua, const char* Function) {
  if (!Lua.Error.empty()) {
    State.SkipWithError(Lua.Error.c_str());
    return;
  }
  for (auto _ : State)
    if (!Lua.Call(Function)) {
      State.SkipWithError(Lua.Error.c_str());
      return;
    }
}

// ----- The scalar loop

void BM_ScriptForLoop(benchmark::State& State) {
  RegisterTavrelScript();
  TTavScriptInteger S(true), I(true);
  S.SetName("s");
  I.SetName("i");
  auto Program = ParseProgram("function run() for(i, 1, 1000000, s := s + i * 2)", {&S, &I});
  const TTavScriptArguments NoArguments;
  Program->CallFunction("run", NoArguments);  // the first run makes the result objects
  long Allocs = 0;
  for (auto _ : State) {
    S.SetValue(0);
    Allocs = CountedRun([&] { Program->CallFunction("run", NoArguments); });
    benchmark::DoNotOptimize(S.Value());
  }
  if (S.Value() != LoopCount * (LoopCount + 1)) State.SkipWithError("wrong sum");
  State.SetItemsProcessed(State.iterations() * LoopCount);
  State.counters["allocs/run"] = static_cast<double>(Allocs);
}
BENCHMARK(BM_ScriptForLoop)->Unit(benchmark::kMillisecond);

void BM_LuaForLoopGlobal(benchmark::State& State) {
  TLua Lua("function run() s = 0 for i = 1, 1000000 do s = s + i * 2 end end");
  RunLua(State, Lua, "run");
  if (Lua.Error.empty() && Lua.GlobalInteger("s") != LoopCount * (LoopCount + 1)) State.SkipWithError("wrong sum");
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_LuaForLoopGlobal)->Unit(benchmark::kMillisecond);

void BM_LuaForLoopLocal(benchmark::State& State) {
  TLua Lua("function run() local s = 0 for i = 1, 1000000 do s = s + i * 2 end result = s end");
  RunLua(State, Lua, "run");
  if (Lua.Error.empty() && Lua.GlobalInteger("result") != LoopCount * (LoopCount + 1))
    State.SkipWithError("wrong sum");
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_LuaForLoopLocal)->Unit(benchmark::kMillisecond);

void BM_CppLoop(benchmark::State& State) {
  for (auto _ : State) {
    int64_t Sum = 0;
    for (int64_t I = 1; I <= LoopCount; ++I) {
      Sum = Sum + I * 2;
      benchmark::DoNotOptimize(Sum);
    }
  }
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_CppLoop)->Unit(benchmark::kMillisecond);

// ----- The vector loop

void BM_ScriptVectorLoop(benchmark::State& State) {
  RegisterTavrelScript();
  TTavScriptVec3f V(true), W(true, TVector3{1, 2, 3}), U(true, TVector3{0.5f, -0.25f, 0.125f});
  TTavScriptInteger I(true);
  V.SetName("v");
  W.SetName("w");
  U.SetName("u");
  I.SetName("i");
  auto Program =
      ParseProgram("function run() for(i, 1, 1000000, v := lerp(0.5, v, w) + u * 2.0)", {&V, &W, &U, &I});
  const TTavScriptArguments NoArguments;
  Program->CallFunction("run", NoArguments);  // the first run makes the result objects
  long Allocs = 0;
  for (auto _ : State) {
    V.SetValue(TVector3{});
    Allocs = CountedRun([&] { Program->CallFunction("run", NoArguments); });
    benchmark::DoNotOptimize(V.Value());
  }
  State.SetItemsProcessed(State.iterations() * LoopCount);
  State.counters["allocs/run"] = static_cast<double>(Allocs);
}
BENCHMARK(BM_ScriptVectorLoop)->Unit(benchmark::kMillisecond);

void BM_LuaVectorLoop(benchmark::State& State) {
  TLua Lua(
      "v, w, u = {0, 0, 0}, {1, 2, 3}, {0.5, -0.25, 0.125} "
      "function run() "
      "  local v, w, u = v, w, u "
      "  v[1], v[2], v[3] = 0, 0, 0 "
      "  for i = 1, 1000000 do "
      "    v[1] = (w[1] - v[1]) * 0.5 + v[1] + u[1] * 2.0 "
      "    v[2] = (w[2] - v[2]) * 0.5 + v[2] + u[2] * 2.0 "
      "    v[3] = (w[3] - v[3]) * 0.5 + v[3] + u[3] * 2.0 "
      "  end "
      "end");
  RunLua(State, Lua, "run");
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_LuaVectorLoop)->Unit(benchmark::kMillisecond);

void BM_CppVectorLoop(benchmark::State& State) {
  const TVector3 W{1, 2, 3}, U{0.5f, -0.25f, 0.125f};
  for (auto _ : State) {
    TVector3 V{0, 0, 0};
    for (int64_t I = 1; I <= LoopCount; ++I) V = TVector3::Lerp(0.5f, V, W) + U * 2.0f;
    benchmark::DoNotOptimize(V);
  }
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_CppVectorLoop)->Unit(benchmark::kMillisecond);

// ----- A user function called by the host

void BM_ScriptUserFunction(benchmark::State& State) {
  RegisterTavrelScript();
  auto Program = ParseProgram("function inc(x) x := x + 1", std::vector<TTavScriptValue*>{});
  TTavScriptInteger X(true, 0);
  const TTavScriptArguments Arguments = {&X};
  const std::string Name = "inc";
  Program->CallFunction(Name, Arguments);  // the first call makes the result objects
  long Allocs = 0;
  for (auto _ : State) {
    X.SetValue(0);
    Allocs = CountedRun([&] {
      for (int64_t I = 0; I < LoopCount; ++I) Program->CallFunction(Name, Arguments);
    });
    benchmark::DoNotOptimize(X.Value());
  }
  if (X.Value() != LoopCount) State.SkipWithError("wrong count");
  State.SetItemsProcessed(State.iterations() * LoopCount);
  State.counters["allocs/run"] = static_cast<double>(Allocs);
}
BENCHMARK(BM_ScriptUserFunction)->Unit(benchmark::kMillisecond);

void BM_LuaUserFunction(benchmark::State& State) {
  TLua Lua("function inc(x) return x + 1 end");
  lua_State* L = Lua.L;
  lua_Integer X = 0;
  for (auto _ : State) {
    X = 0;
    for (int64_t I = 0; I < LoopCount; ++I) {
      lua_getglobal(L, "inc");
      lua_pushinteger(L, X);
      if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        State.SkipWithError(lua_tostring(L, -1));
        return;
      }
      X = lua_tointeger(L, -1);
      lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(X);
  }
  if (X != LoopCount) State.SkipWithError("wrong count");
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_LuaUserFunction)->Unit(benchmark::kMillisecond);

void BM_LuaUserFunctionFromLua(benchmark::State& State) {
  TLua Lua(
      "local function inc(x) return x + 1 end "
      "function run() local x = 0 for i = 1, 1000000 do x = inc(x) end result = x end");
  RunLua(State, Lua, "run");
  if (Lua.Error.empty() && Lua.GlobalInteger("result") != LoopCount) State.SkipWithError("wrong count");
  State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_LuaUserFunctionFromLua)->Unit(benchmark::kMillisecond);

// ----- A string built character by character

void BM_ScriptStringLoop(benchmark::State& State) {
  RegisterTavrelScript();
  TTavScriptString S(true);
  TTavScriptInteger I(true);
  S.SetName("s");
  I.SetName("i");
  auto Program =
      ParseProgram("function run() s := ''; for(i, 1, 20000, s := s + character_from_code(65 + i % 26))", {&S, &I});
  const TTavScriptArguments NoArguments;
  Program->CallFunction("run", NoArguments);  // the first run makes the result objects and the text
  long Allocs = 0;
  for (auto _ : State) {
    Allocs = CountedRun([&] { Program->CallFunction("run", NoArguments); });
    benchmark::DoNotOptimize(S.Value().data());
  }
  if (static_cast<int64_t>(S.Value().size()) != StringLength || S.Value().substr(0, 3) != "BCD")
    State.SkipWithError("wrong text");
  State.SetItemsProcessed(State.iterations() * StringLength);
  State.counters["allocs/run"] = static_cast<double>(Allocs);
}
BENCHMARK(BM_ScriptStringLoop)->Unit(benchmark::kMillisecond);

void BM_LuaStringLoop(benchmark::State& State) {
  TLua Lua(
      "function run() local s = '' for i = 1, 20000 do s = s .. string.char(65 + i % 26) end result = s end");
  RunLua(State, Lua, "run");
  State.SetItemsProcessed(State.iterations() * StringLength);
}
BENCHMARK(BM_LuaStringLoop)->Unit(benchmark::kMillisecond);

// ----- Appends in one call

// The forms of append that BM_ScriptAppends runs, for the string s and the array a (b holds one
// item, c is true): the target alone first, the target and two more, the target chosen by when.
const char* const AppendForms[2][3] = {{"s := s + 'x'", "s := s + 'x' + 'y'", "s := when(c, s) + 'x'"},
                                       {"a := a + b", "a := a + b + b", "a := when(c, a) + b"}};
// The items each step of a form appends.
int64_t AppendedPerStep(int64_t Form) { return Form == 1 ? 2 : 1; }

// Arguments: 0 for the string, 1 for the array; 0 compiled, 1 the tree walk; the form; the
// append count.
void BM_ScriptAppends(benchmark::State& State) {
  RegisterTavrelScript();
  const bool Array = State.range(0) == 1, TreeWalk = State.range(1) == 1;
  const int64_t Form = State.range(2), Count = State.range(3);
  TTavScriptString S(true);
  TTavScriptInt32Array A(true), B(true);
  TTavScriptInteger K(true), N(true, 1);
  TTavScriptBoolean C(true, true);
  S.SetName("s");
  A.SetName("a");
  B.SetName("b");
  K.SetName("k");
  C.SetName("c");
  B.ValueRef().Add(7);
  auto Program =
      ParseProgram(std::string("function run(n) for(k, 1, n, ") + AppendForms[Array][Form] + ")", {&S, &A, &B, &K, &C});
  const TTavScriptArguments Arguments = {&N};
  TTavScriptUserFunction* F = Program->Functions()[0];
  auto Run = [&] {
    if (TreeWalk) {
      const TTavScriptCallBinding Binding(*F, Arguments);
      EvaluateChecked(F->Body);
    } else {
      Program->CallFunction("run", Arguments);
    }
  };
  Run();  // compiles and makes the result objects
  N.SetValue(Count);
  long Allocs = 0;
  tavrel::bench::TFreshMemory Memory;
  for (auto _ : State) {
    std::string().swap(S.ValueRef());  // each run grows its value from nothing
    A.ValueRef() = TInt32List();
    Allocs = CountedRun(Run);
    benchmark::DoNotOptimize(S.Value().data());
  }
  Memory.Report(State);
  const int64_t Items = Array ? A.Value().Count() : static_cast<int64_t>(S.Value().size());
  if (Items != Count * AppendedPerStep(Form)) State.SkipWithError("wrong count");
  State.SetItemsProcessed(State.iterations() * Count);
  State.counters["allocs/run"] = static_cast<double>(Allocs);
}
BENCHMARK(BM_ScriptAppends)
    ->ArgNames({"array", "treewalk", "form", "n"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond);

// The bare peer: the same appends in C++ to a std::string and a TInt32List grown from nothing.
void BM_BareAppends(benchmark::State& State) {
  const bool Array = State.range(0) == 1;
  const int64_t Form = State.range(1), Count = State.range(2);
  const int64_t PerStep = AppendedPerStep(Form);
  volatile bool C = true;
  std::string S;
  TInt32List A;
  tavrel::bench::TFreshMemory Memory;
  for (auto _ : State) {
    std::string().swap(S);
    A = TInt32List();
    for (int64_t I = 0; I < Count; ++I) {
      if (!C) continue;
      for (int64_t P = 0; P < PerStep; ++P)
        if (Array)
          A.Add(7);
        else
          S += static_cast<char>('x' + P);
    }
    benchmark::DoNotOptimize(S.data());
    benchmark::DoNotOptimize(A.begin());
  }
  Memory.Report(State);
  State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_BareAppends)
    ->ArgNames({"array", "form", "n"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
