/*
 * Fills a table of OpenAL function pointers from a shared library at run time and turns OpenAL's
 * error codes into exceptions or log lines. OpenAL() makes the one table on first use, and the
 * error checks reach the library through it. Either the whole table is filled or none of it, so
 * Loaded() answers for all the pointers at once. The error checks call through the table without
 * testing it, so they need a loaded library.
 */
#include "audio/TavrelInternalALUtils.h"

#include <cfenv>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLibraryNames.h"
#include "base/TavrelLog.h"

namespace tavrel {

void TOpenALLibrary::Load() {
  // Loaded with every floating-point exception masked (some OpenAL builds start with them
  // unmasked, then trap on their own arithmetic).
  std::fenv_t Saved;
  std::feholdexcept(&Saved);
  Lib = TDynLib::LoadFirst(OpenALLibraryNames);
  std::fesetenv(&Saved);
  if (!Lib) {
    LogWriteNoCategory("OpenAL library not found");
    return;
  }
  // A missing symbol has to come back as null for the AllFound test to notice it.
  Lib->SetSymbolError(SymbolErrorNil);
  bool AllFound = true;
#define TAVREL_AL_LOAD(Name)                        \
  Name = Lib->SymbolAs<decltype(Name)>(#Name);      \
  AllFound = AllFound && Name != nullptr;
  TAVREL_AL_FUNCTIONS(TAVREL_AL_LOAD)
#undef TAVREL_AL_LOAD
  if (!AllFound) {
    Unload();
    LogWriteNoCategory("OpenAL library not found");
  }
}

void TOpenALLibrary::Unload() {
  Lib.reset();
#define TAVREL_AL_CLEAR(Name) Name = nullptr;
  TAVREL_AL_FUNCTIONS(TAVREL_AL_CLEAR)
#undef TAVREL_AL_CLEAR
}

TOpenALLibrary& OpenAL() {
  // The table is never deleted, so static destructors that run at exit still find it.
  static TOpenALLibrary* L = [] {
    auto* R = new TOpenALLibrary();
    R->Load();
    return R;
  }();
  return *L;
}

bool OpenALSampleImplementation() {
  TOpenALLibrary& AL = OpenAL();
  if (!AL.Loaded()) return false;
  const char* Vendor = AL.alGetString(AL_VENDOR);
  return Vendor && std::strcmp(Vendor, "J. Valenzuela") == 0;
}

std::string ALErrorText(ALenum Code) {
  const char* S = OpenAL().alGetString(Code);
  return S ? S : std::string();
}

void CheckAL(const std::string& Situation, bool WarningOnly) {
  TOpenALLibrary& AL = OpenAL();
  // alGetError also clears the stored error, so the code is read once and kept for the message.
  const ALenum Code = AL.alGetError();
  if (Code == AL_NO_ERROR) return;
  const std::string Message = Format("OpenAL error when doing %s: (%d) %s", Situation, Code, ALErrorText(Code));
  if (WarningOnly)
    LogWarningNoCategory(Message);
  else
    throw EALError(Code, Message);
}

void CheckALC(ALCdevice* Device, const std::string& Situation) {
  TOpenALLibrary& AL = OpenAL();
  const ALCenum Code = AL.alcGetError(Device);
  if (Code == ALC_NO_ERROR) return;
  const char* S = AL.alcGetString(Device, Code);
  const std::string Text = S && *S ? std::string(S) : Format("Unknown OpenAL (alc) error number: %d", Code);
  throw EALCError(Code, "OpenAL error ALC_xxx at " + Situation + " : " + Text);
}

}  // namespace tavrel
