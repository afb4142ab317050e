// Dynamic libraries loaded at run time by name, with symbol lookup.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "base/TavrelExceptions.h"

namespace tavrel {

TAVREL_EXCEPTION(EDynLibError, Exception);

// What TDynLib::Symbol does when the library does not export the symbol.
enum TDynLibSymbolErrorMode : int {
  SymbolErrorRaise,    // raises EDynLibError
  SymbolErrorNil,      // returns nullptr silently
  SymbolErrorWarning,  // shows a warning, then returns nullptr
};

// While true, TDynLib::Load behaves as if no library could be found. False by default.
extern bool DynamicLibrariesDisabled;

// A loaded dynamic library. Destruction unloads it.
class TDynLib {
 public:
  // A loaded library's handle (never null: ECheckFailed otherwise).
  TDynLib(const std::string& Name, void* Handle);
  ~TDynLib();
  TDynLib(const TDynLib&) = delete;
  TDynLib& operator=(const TDynLib&) = delete;

  // Loads Name (a Linux library name such as "libz.so.1") with the dynamic loader's usual
  // search rules. When it cannot be loaded: nullptr, or EDynLibError "Cannot load dynamic
  // library "NAME"" when RaiseOnError.
  static std::unique_ptr<TDynLib> Load(const std::string& Name, bool RaiseOnError);
  // The first of Names that loads (without raising), or nullptr.
  static std::unique_ptr<TDynLib> LoadFirst(std::initializer_list<const char*> Names);

  // The address of the exported symbol; a missing symbol behaves as SymbolError says.
  void* Symbol(const char* SymbolName);
  // Symbol cast to a function or object pointer type.
  template <class T>
  T SymbolAs(const char* SymbolName) {
    return reinterpret_cast<T>(Symbol(SymbolName));
  }

  const std::string& Name() const { return FName; }
  void* Handle() const { return FHandle; }
  TDynLibSymbolErrorMode SymbolError() const { return FSymbolError; }
  void SetSymbolError(TDynLibSymbolErrorMode Value) { FSymbolError = Value; }

 private:
  std::string FName;
  void* FHandle;
  TDynLibSymbolErrorMode FSymbolError = SymbolErrorRaise;
};

}  // namespace tavrel
