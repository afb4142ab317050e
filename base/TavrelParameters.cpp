/*
 * Keeps one process-wide parameter list, fills it from the system's command line or a caller's
 * array, and lets callers take their options out of it. Both ways of filling end in
 * FillParameters, which rewrites the same object in place. ParseOptions then walks that list,
 * matches entries against an option table, reports matches through the callback and deletes what
 * it consumed, so a later pass sees only what is left. An error thrown midway leaves the earlier
 * callbacks and deletions in effect.
 */
#include "base/TavrelParameters.h"

#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelInternalPlatform.h"
#include "base/TavrelLists.h"
#include "base/TavrelUtils.h"

namespace tavrel {

namespace {

std::unique_ptr<TParameters>& ParametersInstance() {
  static std::unique_ptr<TParameters> Instance;
  return Instance;
}

std::string ProgramPath(const char* ArgV0) {
  std::string Path = ExecutableFileName();
  if (Path.empty() && ArgV0) Path = ArgV0;
  return Path;
}

// Entry 0 the program's path (the executable's file name, else Args[0]), then Args[1 ..].
void FillParameters(const std::vector<std::string>& Args) {
  std::unique_ptr<TParameters>& P = ParametersInstance();
  if (!P) P = std::make_unique<TParameters>();
  // Clearing instead of replacing the object keeps references obtained from Parameters() valid
  // after a refill.
  P->Clear();
  // Entry 0 is added even for an empty Args, so real arguments start at index 1.
  P->Add(ProgramPath(Args.empty() ? nullptr : Args[0].c_str()));
  for (size_t I = 1; I < Args.size(); ++I) P->Add(Args[I]);
}

struct TSplitOption {
  std::string Name;
  bool HasArgument = false;
  std::string Argument;
};

// Splits S after its Dashes leading dashes at the first "=".
TSplitOption Split(const std::string& S, size_t Dashes) {
  // Only the first "=" separates: "--name=a=b" gives Name "name" and Argument "a=b". "--name="
  // still sets HasArgument, with an empty Argument.
  TSplitOption R;
  const size_t Eq = S.find('=', Dashes);
  if (Eq == std::string::npos) {
    R.Name = S.substr(Dashes);
  } else {
    R.Name = S.substr(Dashes, Eq - Dashes);
    R.Argument = S.substr(Eq + 1);
    R.HasArgument = true;
  }
  if (R.Name.empty()) throw EInvalidParams("Invalid empty parameter \"" + S + "\"");
  return R;
}

}  // namespace

TParameters& Parameters() {
  if (!ParametersInstance()) InitializeParametersFromCommandLine();
  return *ParametersInstance();
}

void InitializeParametersFromCommandLine() { FillParameters(platform::CommandLine()); }

void InitializeParameters(int ArgC, const char* const* ArgV) {
  std::vector<std::string> Args;
  // A null entry becomes an empty string, so the arguments after it keep their positions.
  for (int I = 0; I < ArgC && ArgV; ++I) Args.emplace_back(ArgV[I] ? ArgV[I] : "");
  FillParameters(Args);
}

void TParameters::ParseOptions(const std::vector<TCommandLineOption>& Options, const TOptionCallback& Callback,
                               void* Data, bool ParseOnlyKnown) {
  // Rows of the combined short options before the last one of one parameter.
  TInt32List Pending;

  // The first row whose short name is C; -1 (with ParseOnlyKnown) or an error when none.
  auto Lookup = [&](char C, const std::string& S) -> int32_t {
    // Rows without a short name hold 0, so a null character in the parameter would otherwise match
    // one of them.
    if (C != 0)
      for (size_t R = 0; R < Options.size(); ++R)
        if (Options[R].Short == C) return static_cast<int32_t>(R);
    if (ParseOnlyKnown) return -1;
    const std::string CharText = C == 0 ? std::string("#0 (null char)") : std::string(1, C);
    throw EInvalidShortOption(
        Format("Invalid short option character \"%s\" in parameter \"%s\"", CharText, S));
  };

  int32_t I = 1;
  while (I <= High()) {
    const std::string S = Strings(I);
    if (S == "--") {
      if (!ParseOnlyKnown) Delete(I);
      return;
    }

    int32_t OptionNum = -1;
    TSplitOption Opt;
    std::string DisplayName;
    if (S.size() > 1 && S[0] == '-') {
      if (S[1] == '-') {
        Opt = Split(S, 2);
        // Split refuses an empty name, so rows with an empty Long never match here.
        for (size_t R = 0; R < Options.size(); ++R)
          if (Options[R].Long == Opt.Name) {
            OptionNum = static_cast<int32_t>(R);
            break;
          }
        if (OptionNum == -1 && !ParseOnlyKnown) throw EInvalidLongOption("Invalid long option \"" + S + "\"");
        if (OptionNum != -1) DisplayName = "--" + Options[static_cast<size_t>(OptionNum)].Long;
      } else {
        Opt = Split(S, 1);
        // Skipping combined options under ParseOnlyKnown keeps -1 out of Pending, whose rows are
        // used as indexes below. Otherwise "-abc=5" puts a and b in Pending, and c gets the
        // argument "5".
        if (!(ParseOnlyKnown && Opt.Name.size() > 1)) {
          for (size_t K = 0; K + 1 < Opt.Name.size(); ++K) Pending.Add(Lookup(Opt.Name[K], S));
          OptionNum = Lookup(Opt.Name.back(), S);
          if (OptionNum != -1) DisplayName = std::string("-") + Options[static_cast<size_t>(OptionNum)].Short;
        }
      }
    }

    if (OptionNum == -1) {
      Pending.Clear();
      ++I;
      continue;
    }

    for (int32_t Row : Pending) {
      const TCommandLineOption& P = Options[static_cast<size_t>(Row)];
      // Relies on the enum's order: NoArgument and OptionalArgument pass, and everything from
      // RequiredArgument up is refused.
      if (P.Argument >= RequiredArgument)
        throw EMissingOptionArgument(std::string("Missing argument for short option -") + P.Short +
                                     "; when combining short options only the last option can have an argument");
      Callback(Row, false, std::string(), TSeparateArgs(), Data);
    }
    Pending.Clear();

    Delete(I);
    TSeparateArgs SeparateArgs;
    const TOptionArgumentKind Kind = Options[static_cast<size_t>(OptionNum)].Argument;
    if (Kind == RequiredArgument) {
      if (!Opt.HasArgument) {
        if (I > High()) throw EMissingOptionArgument("Missing argument for option " + DisplayName);
        Opt.HasArgument = true;
        Opt.Argument = Strings(I);
        Delete(I);
      }
    } else if (Kind == NoArgument) {
      if (Opt.HasArgument) throw EExcessiveOptionArgument("Excessive argument for option " + DisplayName);
    } else if (Kind >= SeparateArguments2 && Kind <= SeparateArguments9) {
      // SeparateArguments2 is 3, giving N = 2; SeparateArguments9 is 10, giving 9, the size of
      // TSeparateArgs.
      const int N = static_cast<int>(Kind) - 1;
      if (Opt.HasArgument)
        throw EExcessiveOptionArgument(
            Format("Option %s requires %d arguments, you cannot give them using the form --option=argument, you "
                   "must give all the arguments as separate parameters",
                   DisplayName, N));
      for (int J = 1; J <= N; ++J) {
        if (I > High())
          throw EMissingOptionArgument(
              Format("Not enough arguments for option %s, this option needs %d arguments but we have only %d",
                     DisplayName, N, J - 1));
        SeparateArgs[J] = Strings(I);
        Delete(I);
      }
    }
    // An OptionalArgument option reaches this with only what "=" gave it; the next parameter is
    // not taken.
    Callback(OptionNum, Opt.HasArgument, Opt.Argument, SeparateArgs, Data);
  }
}

std::string OptionDescription(const std::string& Name, const std::string& Description) {
  static const std::string Indent(24, ' ');
  std::string Result = "  " + Name;
  // With the two leading spaces, a 21-character name gets one space of padding, while one of 22
  // already moves the description to the next line.
  if (Result.size() < 24)
    Result.append(24 - Result.size(), ' ');
  else
    Result += "\r\n" + Indent;
  Result += WrapLines(Description, 51, TSetOfChars{' ', '\t', '\r', '\n'}, "\r\n", Indent);
  return Result;
}

}  // namespace tavrel
