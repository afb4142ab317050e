// The program's command-line parameters and the option parser every module uses to take its
// own options out of them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

// Errors of the command line; their messages are shown alone, without the class name.
TAVREL_EXCEPTION(EInvalidParams, EShortErrorMessage);
TAVREL_EXCEPTION(EInvalidShortOption, EInvalidParams);
TAVREL_EXCEPTION(EInvalidLongOption, EInvalidParams);
TAVREL_EXCEPTION(EWrongOptionArgument, EInvalidParams);
TAVREL_EXCEPTION(EExcessiveOptionArgument, EWrongOptionArgument);
TAVREL_EXCEPTION(EMissingOptionArgument, EWrongOptionArgument);

enum TOptionArgumentKind : int32_t {
  NoArgument = 0,        // giving "=value" is an error
  OptionalArgument = 1,  // only as -x=value or --name=value
  RequiredArgument = 2,  // "=value", else the next parameter whatever it looks like
  SeparateArguments2 = 3,  // exactly N = kind - 1 following parameters
  SeparateArguments3,
  SeparateArguments4,
  SeparateArguments5,
  SeparateArguments6,
  SeparateArguments7,
  SeparateArguments8,
  SeparateArguments9,
};

// One row of an option table.
struct TCommandLineOption {
  char Short = 0;    // -x; 0 means no short name
  std::string Long;  // --name; empty means no long name
  TOptionArgumentKind Argument = NoArgument;
};

// The arguments of an option with separate arguments, indexed 1 .. 9 (the rest empty).
struct TSeparateArgs {
  std::array<std::string, 9> Items;
  std::string& operator[](int I) { return Items.at(static_cast<size_t>(I - 1)); }
  const std::string& operator[](int I) const { return Items.at(static_cast<size_t>(I - 1)); }
};

// Called once per recognised option.
using TOptionCallback = std::function<void(int32_t OptionNum, bool HasArgument, const std::string& Argument,
                                           const TSeparateArgs& SeparateArgs, void* Data)>;

// The program's parameters: entry 0 is the program's path, then the arguments in order.
class TParameters : public TTavrelStringList {
 public:
  // Count - 1, the index of the last parameter.
  int32_t High() const { return Count() - 1; }
  // Parses the entries from 1 on, calls Callback for each option of Options and removes the
  // option with its arguments. With ParseOnlyKnown, what matches no row (and combined short
  // options) stays in place without error. "--" ends the parsing (and is removed unless
  // ParseOnlyKnown).
  void ParseOptions(const std::vector<TCommandLineOption>& Options, const TOptionCallback& Callback, void* Data,
                    bool ParseOnlyKnown);
};

// The process-wide parameters, created on first use from the process's own command line (as
// InitializeParametersFromCommandLine) unless one of the two below came first.
TParameters& Parameters();
// Fills Parameters with the program's path and its arguments as the system keeps them, each in
// UTF-8: on Linux /proc/self/cmdline, on Windows the wide command line split by the system's rules
// (the C runtime's narrow argv holds the arguments in the ANSI code page, which loses every letter
// it has no byte for). The program's start calls this.
void InitializeParametersFromCommandLine();
// Fills Parameters with the program's path and ArgV[1 .. ArgC - 1] (a list given by the caller).
void InitializeParameters(int ArgC, const char* const* ArgV);

// One help-text entry: two spaces and Name padded to 24 characters (or followed by CR LF and 24
// spaces when longer), then Description wrapped to lines of at most 51 characters, each
// continuation starting with CR LF and 24 spaces.
std::string OptionDescription(const std::string& Name, const std::string& Description);

}  // namespace tavrel
