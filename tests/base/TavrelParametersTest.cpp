/*
 * Checks the parsing of command-line options, the text of its errors, the global parameter list
 * and the layout of option help. The parsing tests are tables: each row is run through a fresh
 * TParse, which records the callbacks and then shows which parameters are left. Since parsing
 * removes what it handles, both the calls and the remainder are compared. InitializeParameters
 * replaces the global list for the rest of the process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/TavrelParameters.h"
#include "base/TavrelUtils.h"

using namespace tavrel;

namespace {

using TStrings = std::vector<std::string>;

struct TCall {
  // Index of the option in Options, so 0 is -x, 1 is -v/--verbose and 4 is --three.
  int32_t OptionNum;
  bool HasArgument;
  std::string Argument;
  TStrings Separate;
  bool operator==(const TCall&) const = default;
};

// Lets gtest print readable calls when a comparison fails.
std::ostream& operator<<(std::ostream& O, const TCall& C) {
  O << "{" << C.OptionNum << ", " << C.HasArgument << ", \"" << C.Argument << "\"";
  for (const std::string& S : C.Separate) O << ", " << S;
  return O << "}";
}

// The options of the tests: -x, -v ARG, --log-file ARG, --opt[=ARG], --three A B C (kind 4), -h/--help.
const std::vector<TCommandLineOption> Options = {
    {'x', "", NoArgument},          {'v', "verbose", RequiredArgument},
    {0, "log-file", RequiredArgument}, {0, "opt", OptionalArgument},
    {0, "three", SeparateArguments3}, {'h', "help", NoArgument},
};

// Owns one parameter list and the calls recorded while parsing it. Calls made before an exception
// stay in Calls, so they can be checked after a failed Run.
struct TParse {
  TParameters Params;
  std::vector<TCall> Calls;

  explicit TParse(TStrings Args) {
    // Index 0 is the program's own name, which parsing must leave in place; Rest drops it again.
    Args.insert(Args.begin(), "/path/program");
    Params.AssignArray(Args);
  }
  void Run(bool ParseOnlyKnown) {
    Params.ParseOptions(
        Options,
        [this](int32_t OptionNum, bool HasArgument, const std::string& Argument, const TSeparateArgs& Sep, void* Data) {
          // The pointer given to ParseOptions has to come back unchanged in each callback.
          EXPECT_EQ(Data, this);
          TStrings S;
          // Slots are read from 1 to 9 and empty ones are skipped, so "--three a b c" records
          // {"a", "b", "c"}. An empty separate argument would not show up here.
          for (int I = 1; I <= 9; ++I)
            if (!Sep[I].empty()) S.push_back(Sep[I]);
          Calls.push_back({OptionNum, HasArgument, Argument, S});
        },
        this, ParseOnlyKnown);
  }
  TStrings Rest() const {
    TStrings R = Params.ToArray();
    R.erase(R.begin());
    return R;
  }
};

// Catches only E and classes derived from it, so an exception of another type escapes and fails
// the test. When nothing is thrown, the returned text matches none of the expected messages.
template <class E>
std::string MessageOf(TParse& P, bool ParseOnlyKnown) {
  try {
    P.Run(ParseOnlyKnown);
  } catch (const E& Ex) {
    return Ex.Message();
  }
  return "(no exception)";
}

}  // namespace

TEST(Parameters, ParsesAndRemovesKnownOptions) {
  struct Case {
    TStrings Args;
    bool OnlyKnown;
    std::vector<TCall> Calls;
    TStrings Rest;
  };
  // Take {"-xxv", "p", "q"}: the two x's each give a call with option 0, v takes the next
  // parameter "p" as its argument, and only "q" is left. An optional argument is taken only after
  // "=", so "--opt next" leaves "next".
  const Case Cases[] = {
      // Unknown and combined options stay in place with ParseOnlyKnown.
      {{"--foo", "-z", "-abc", "a", "-x"}, true, {{0, false, "", {}}}, {"--foo", "-z", "-abc", "a"}},
      // "-" alone and an empty parameter are not options.
      {{"-", "", "-x"}, false, {{0, false, "", {}}}, {"-", ""}},
      // A required argument is the next parameter, whatever it looks like.
      {{"--log-file", "--other", "file"}, true, {{2, true, "--other", {}}}, {"file"}},
      {{"--verbose=a=b"}, true, {{1, true, "a=b", {}}}, {}},
      {{"-v", "3", "-v=4"}, true, {{1, true, "3", {}}, {1, true, "4", {}}}, {}},
      {{"--opt", "next", "--opt=val"}, true, {{3, false, "", {}}, {3, true, "val", {}}}, {"next"}},
      // Combined short options: the earlier ones without argument, the last may take one.
      {{"-xv=3"}, false, {{0, false, "", {}}, {1, true, "3", {}}}, {}},
      {{"-xxv", "p", "q"}, false, {{0, false, "", {}}, {0, false, "", {}}, {1, true, "p", {}}}, {"q"}},
      {{"--three", "a", "b", "c", "d"}, true, {{4, false, "", {"a", "b", "c"}}}, {"d"}},
      // "--" stops the parsing: removed unless ParseOnlyKnown, later entries untouched.
      {{"-x", "--", "-x"}, false, {{0, false, "", {}}}, {"-x"}},
      {{"-x", "--", "-x"}, true, {{0, false, "", {}}}, {"--", "-x"}},
      {{"a", "--help", "b"}, true, {{5, false, "", {}}}, {"a", "b"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Args));
    TParse P(C.Args);
    P.Run(C.OnlyKnown);
    EXPECT_EQ(P.Calls, C.Calls);
    EXPECT_EQ(P.Rest(), C.Rest);
    EXPECT_EQ(P.Params[0], "/path/program");
  }
}

TEST(Parameters, Errors) {
  struct Case {
    TStrings Args;
    bool OnlyKnown;
    std::string Message;
    TStrings Rest;  // what stays after the error
  };
  // What remains depends on when the error is found. An unknown or malformed parameter stays in
  // the list, as does "-vx" whole. An option that is recognized but has a wrong argument is
  // already removed: "--help=yes a" leaves only "a", and "--three a b" leaves nothing.
  const Case Cases[] = {
      {{"--=x"}, true, "Invalid empty parameter \"--=x\"", {"--=x"}},
      {{"-x", "-=1"}, false, "Invalid empty parameter \"-=1\"", {"-=1"}},
      {{"--nope"}, false, "Invalid long option \"--nope\"", {"--nope"}},
      {{"-xq"}, false, "Invalid short option character \"q\" in parameter \"-xq\"", {"-xq"}},
      {{"-vx"}, false,
       "Missing argument for short option -v; when combining short options only the last option can have an "
       "argument",
       {"-vx"}},
      {{"-x", "--log-file"}, true, "Missing argument for option --log-file", {}},
      {{"-v"}, true, "Missing argument for option -v", {}},
      {{"--help=yes", "a"}, true, "Excessive argument for option --help", {"a"}},
      {{"-x=1"}, false, "Excessive argument for option -x", {}},
      {{"--three=a"}, true,
       "Option --three requires 3 arguments, you cannot give them using the form --option=argument, you must give "
       "all the arguments as separate parameters",
       {}},
      {{"--three", "a", "b"}, true,
       "Not enough arguments for option --three, this option needs 3 arguments but we have only 2", {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Args));
    TParse P(C.Args);
    EXPECT_EQ(MessageOf<EInvalidParams>(P, C.OnlyKnown), C.Message);
    EXPECT_EQ(P.Rest(), C.Rest);
  }

  // The classes of the family, and that the options handled before the error ran.
  TParse Missing({"-x", "-vx"});
  EXPECT_THROW(Missing.Run(false), EMissingOptionArgument);
  // "-x" was handled before "-vx" threw, and the failing parameter added no call of its own.
  EXPECT_EQ(Missing.Calls, (std::vector<TCall>{{0, false, "", {}}}));
  TParse Excessive({"-x=1"});
  EXPECT_THROW(Excessive.Run(false), EExcessiveOptionArgument);
  TParse Short({"-q"});
  EXPECT_THROW(Short.Run(false), EInvalidShortOption);
  TParse Long({"--q"});
  EXPECT_THROW(Long.Run(false), EInvalidLongOption);
  // A null character is named in the message.
  TParse Null({std::string("-\0", 2)});
  // The length 2 is given explicitly because a string built from the bare literal would end before
  // the null character.
  EXPECT_EQ(MessageOf<EInvalidShortOption>(Null, false),
            "Invalid short option character \"#0 (null char)\" in parameter \"" + std::string("-\0", 2) + "\"");
  // Their messages are shown alone.
  try {
    TParse P({"--nope"});
    P.Run(false);
  } catch (const std::exception& E) {
    EXPECT_EQ(ExceptionMessageText(E), "Invalid long option \"--nope\"");
  }
}

TEST(Parameters, HighAndGlobal) {
  TParameters P;
  P.Add("/program");
  // High is the last index, one less than the count, so a list with only the program name gives 0.
  EXPECT_EQ(P.High(), 0);
  P.Add("arg");
  EXPECT_EQ(P.High(), 1);

  // Created on first use from the process's own command line.
  EXPECT_GE(Parameters().Count(), 1);
  EXPECT_EQ(Parameters()[0], ExecutableFileName());

  const char* Args[] = {"prog", "--one", "two"};
  InitializeParameters(3, Args);
  EXPECT_EQ(Parameters().Count(), 3);
  // Entry 0 is the path of the executable, not the "prog" passed in.
  EXPECT_EQ(Parameters()[0], ExecutableFileName());
  EXPECT_EQ(Parameters()[2], "two");
}

TEST(Parameters, OptionDescription) {
  // Descriptions start at column 24: two spaces, a name of up to 21 characters and at least one
  // space.
  const std::string Indent = "\r\n" + std::string(24, ' ');
  EXPECT_EQ(OptionDescription("-h / --help", "Print this help message and exit."),
            "  -h / --help           Print this help message and exit.");
  // A name of 22 characters or more goes on a line of its own.
  EXPECT_EQ(OptionDescription("--capabilities automatic|force-fixed-function|force-modern",
                              "Force OpenGL context to have specific capabilities, to test rendering on modern or "
                              "ancient GPUs."),
            "  --capabilities automatic|force-fixed-function|force-modern" + Indent +
                "Force OpenGL context to have specific capabilities," + Indent +
                "to test rendering on modern or ancient GPUs.");
  // The boundary: 2 + 21 + 1 fills the 24 columns exactly, while 22 characters would leave no
  // space before the description.
  EXPECT_EQ(OptionDescription(std::string(21, 'n'), "d"), "  " + std::string(21, 'n') + " d");
  EXPECT_EQ(OptionDescription(std::string(22, 'n'), "d"), "  " + std::string(22, 'n') + Indent + "d");
  // Wrapping breaks between words. The 51 characters up to "capabilities," above fit on one line,
  // while adding "disabled" to the second line here would make 53, so it moves down.
  EXPECT_EQ(OptionDescription("--no-limit-fps",
                              "Disable FPS limit. (We cap FPS by default, to save CPU and laptop battery.) Use "
                              "this along with disabled V-Sync to see the maximum possible FPS."),
            "  --no-limit-fps        Disable FPS limit. (We cap FPS by default, to save" + Indent +
                "CPU and laptop battery.) Use this along with" + Indent +
                "disabled V-Sync to see the maximum possible FPS.");
}
