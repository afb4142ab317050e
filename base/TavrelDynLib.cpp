#include "base/TavrelDynLib.h"

#include "base/TavrelInternalPlatform.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"

namespace tavrel {

bool DynamicLibrariesDisabled = false;

TDynLib::TDynLib(const std::string& Name, void* Handle) : FName(Name), FHandle(Handle) {
  CheckCondition(Handle != nullptr, "TDynLib can not be created with invalid DynLibHandle");
}

TDynLib::~TDynLib() {
  if (!platform::LibraryClose(FHandle)) LogWarningNoCategory("Unloading library " + FName + " failed");
}

std::unique_ptr<TDynLib> TDynLib::Load(const std::string& Name, bool RaiseOnError) {
  void* Handle = DynamicLibrariesDisabled ? nullptr : platform::LibraryOpen(Name);
  if (!Handle) {
    if (RaiseOnError) throw EDynLibError("Cannot load dynamic library \"" + Name + "\"");
    return nullptr;
  }
  return std::make_unique<TDynLib>(Name, Handle);
}

std::unique_ptr<TDynLib> TDynLib::LoadFirst(std::initializer_list<const char*> Names) {
  for (const char* Name : Names)
    if (std::unique_ptr<TDynLib> Lib = Load(Name, false)) return Lib;
  return nullptr;
}

void* TDynLib::Symbol(const char* SymbolName) {
  bool Found = false;
  void* Result = platform::LibrarySymbol(FHandle, SymbolName, Found);
  if (Found) return Result;
  const std::string Text = "Symbol \"" + std::string(SymbolName) + "\" not found in library \"" + FName + "\"";
  switch (FSymbolError) {
    case SymbolErrorRaise: throw EDynLibError(Text);
    case SymbolErrorNil: return nullptr;
    case SymbolErrorWarning: ShowWarning(Text); return nullptr;
  }
  throw EInternalError("SymbolError=?");
}

}  // namespace tavrel
