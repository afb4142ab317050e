#include "base/TavrelDynLib.h"

#include <dlfcn.h>

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"

namespace tavrel {

bool DynamicLibrariesDisabled = false;

TDynLib::TDynLib(const std::string& Name, void* Handle) : FName(Name), FHandle(Handle) {
  CheckCondition(Handle != nullptr, "TDynLib can not be created with invalid DynLibHandle");
}

TDynLib::~TDynLib() {
  if (dlclose(FHandle) != 0) LogWarningNoCategory("Unloading library " + FName + " failed");
}

std::unique_ptr<TDynLib> TDynLib::Load(const std::string& Name, bool RaiseOnError) {
  void* Handle = DynamicLibrariesDisabled ? nullptr : dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    if (RaiseOnError) throw EDynLibError("Cannot load dynamic library \"" + Name + "\"");
    return nullptr;
  }
  return std::make_unique<TDynLib>(Name, Handle);
}

void* TDynLib::Symbol(const char* SymbolName) {
  dlerror();
  void* Result = dlsym(FHandle, SymbolName);
  // A symbol may legitimately have the address 0; only an error from the loader means missing.
  if (Result || !dlerror()) return Result;
  const std::string Text = "Symbol \"" + std::string(SymbolName) + "\" not found in library \"" + FName + "\"";
  switch (FSymbolError) {
    case SymbolErrorRaise: throw EDynLibError(Text);
    case SymbolErrorNil: return nullptr;
    case SymbolErrorWarning: ShowWarning(Text); return nullptr;
  }
  throw EInternalError("SymbolError=?");
}

}  // namespace tavrel
