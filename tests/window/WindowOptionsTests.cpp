// The window and application command-line options: --geometry and its errors,
// --fullscreen-custom, the application's options and the help text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelParameters.h"
#include "glbase/TavrelGLUtils.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

using namespace tavrel;

namespace {

class WindowOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parameters belong to the whole process and these tests replace them. All are kept, item
    // 0 with the program name included, so that TearDown can put back the same list.
    for (int32_t I = 0; I < Parameters().Count(); ++I) SavedParameters.push_back(Parameters()[I]);
    auto P = std::make_unique<TWindowPlatformFake>();
    Fake = P.get();
    // A fixed screen size makes positions measured from the right and bottom edges predictable.
    Fake->ScreenW = 1920;
    Fake->ScreenH = 1080;
    SetWindowPlatform(std::move(P));
    ApplicationFinalize();
    // --help and --version end the program through Halt. Recording the code instead keeps the test
    // process alive. It is set after ApplicationFinalize, so that it lands on the application the
    // test will use.
    Application().Halt = [this](int Code) { HaltCodes.push_back(Code); };
    SavedLimit = ApplicationProperties()->FrameRateLimit();
    SavedTouch = ApplicationProperties()->TouchScreen();
  }
  // The application ends before its platform is removed, as it may still have a display mode to
  // restore. The frame limit, touch setting, requested capabilities and parameters are shared by
  // the process, so what a test parsed must not reach the next one.
  void TearDown() override {
    ApplicationFinalize();
    SetWindowPlatform(nullptr);
    ApplicationProperties()->SetFrameRateLimit(SavedLimit);
    ApplicationProperties()->SetTouchScreen(SavedTouch);
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
    SetParameters(SavedParameters);
  }
  // Builds the argc and argv pair that main would get. Args holds pointers into Items, so Items
  // has to live through the call.
  static void SetParameters(const std::vector<std::string>& Items) {
    std::vector<const char*> Args;
    for (const auto& S : Items) Args.push_back(S.c_str());
    InitializeParameters(static_cast<int>(Args.size()), Args.data());
  }
  // Item 0 is the program's name, as in a real argv, which is why the arguments start at index 1.
  static void SetArguments(const std::vector<std::string>& Arguments) {
    std::vector<std::string> Items{"program"};
    Items.insert(Items.end(), Arguments.begin(), Arguments.end());
    SetParameters(Items);
  }
  // The parser takes the options it knows out of the list, so what is left, without the program
  // name, shows what it did not recognise.
  static std::vector<std::string> Remaining() {
    std::vector<std::string> Result;
    for (int32_t I = 1; I < Parameters().Count(); ++I) Result.push_back(Parameters()[I]);
    return Result;
  }
  // Option number 2 is --geometry. An empty result means that nothing was thrown; an exception of
  // another type passes through and fails the test.
  static std::string GeometryError(const std::string& Argument, TTavrelWindow& W) {
    try {
      TTavrelWindow::WindowOptionProc(2, Argument, W);
    } catch (const EInvalidParams& E) {
      return E.what();
    }
    return "";
  }

  TWindowPlatformFake* Fake = nullptr;
  std::vector<std::string> SavedParameters;
  std::vector<int> HaltCodes;
  float SavedLimit = 120;
  bool SavedTouch = false;
};

}  // namespace

TEST_F(WindowOptions, GeometrySizeAndPosition) {
  struct TCase {
    std::string Argument;
    int32_t Width, Height, Left, Top;
  };
  // The values a window keeps for the parts that the argument leaves out.
  const int32_t D = WindowDefaultSize, P = WindowDefaultPosition;
  // The first sign of an offset picks the edge, and a second one belongs to the number. With -20
  // the top is 1080 - 20 - 600 = 460. In +-5 the offset is -5 from the left edge, while --5 is -5
  // from the right edge and puts the window partly off the screen: 1920 + 5 - 800 = 1125.
  const std::vector<TCase> Cases = {
      {"800x600+10-20", 800, 600, 10, 1080 - 20 - 600},
      {"800x600-10+20", 800, 600, 1920 - 10 - 800, 20},
      {"+5+5", D, D, 5, 5},
      {"640X480", 640, 480, P, P},
      {"800x600+-5+0", 800, 600, -5, 0},
      {"800x600--5++7", 800, 600, 1920 + 5 - 800, 7},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Argument);
    TTavrelWindow W;
    // Starts in full screen, so the check below proves that the option turns it off.
    W.SetFullScreen(true);
    TTavrelWindow::WindowOptionProc(2, C.Argument, W);
    EXPECT_FALSE(W.FullScreen());
    EXPECT_EQ(W.Width(), C.Width);
    EXPECT_EQ(W.Height(), C.Height);
    EXPECT_EQ(W.Left(), C.Left);
    EXPECT_EQ(W.Top(), C.Top);
  }
}

// A position from the right or bottom edge without a size: the window's own size, or the one
// it opens with (4/5 of the screen) when none is set.
TEST_F(WindowOptions, GeometryPositionFromFarEdgeWithoutSize) {
  TTavrelWindow W;
  W.SetWidth(300);
  W.SetHeight(200);
  TTavrelWindow::WindowOptionProc(2, "-10-20", W);
  // The size set earlier stands in for the missing one: 1920 - 10 - 300 = 1610 and 1080 - 20 - 200
  // = 860.
  EXPECT_EQ(W.Left(), 1920 - 10 - 300);
  EXPECT_EQ(W.Top(), 1080 - 20 - 200);
  EXPECT_EQ(W.Width(), 300);
  EXPECT_EQ(W.Height(), 200);

  TTavrelWindow Unsized;
  TTavrelWindow::WindowOptionProc(2, "-0-0", Unsized);
  // Four fifths of 1920 x 1080 is 1536 x 864, which leaves the corner at 384, 216.
  EXPECT_EQ(Unsized.Left(), 1920 - 1536);
  EXPECT_EQ(Unsized.Top(), 1080 - 864);
  // Opening must arrive at the same size the parser assumed, or the window would not end at the
  // screen's far corner.
  Unsized.Open();
  EXPECT_EQ(Unsized.Left() + Unsized.Width(), 1920);
  EXPECT_EQ(Unsized.Top() + Unsized.Height(), 1080);
}

TEST_F(WindowOptions, GeometryErrors) {
  const std::string Prefix = "Invalid --geometry parameter : ";
  // The cases stop the parser at successive places. An empty argument fails as a missing width,
  // since no sign says that the size was left out. In +-+5 the second plus starts the Y offset, so
  // the X offset is a lone minus. 99999999999 is well formed but does not fit in 32 bits.
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"800", Prefix + "expected \"x\" between WIDTH and HEIGHT"},
      {"800-600", Prefix + "expected \"x\" between WIDTH and HEIGHT"},
      {"800x600+10", Prefix + "expected \"-\" or \"+\" before YOFF"},
      {"800x600*10+20", Prefix + "expected \"-\" or \"+\" before XOFF"},
      {"800x600+10+20junk", Prefix + "expected end of parameter"},
      {"x600", Prefix + "\"\" is an invalid integer"},
      {"800x", Prefix + "\"\" is an invalid integer"},
      {"", Prefix + "\"\" is an invalid integer"},
      {"+-+5", Prefix + "\"-\" is an invalid integer"},
      {"99999999999x600", Prefix + "\"99999999999\" is an invalid integer"},
  };
  for (const auto& [Argument, Message] : Cases) {
    SCOPED_TRACE(Argument);
    TTavrelWindow W;
    W.SetFullScreen(true);
    // Values that no case contains, so a partial result would show: 800x600+10 has a complete
    // size, yet the width must still be 123.
    W.SetWidth(123);
    W.SetLeft(7);
    EXPECT_EQ(GeometryError(Argument, W), Message);
    // Windowed even on failure; size and position only change after a complete parse.
    EXPECT_FALSE(W.FullScreen());
    EXPECT_EQ(W.Width(), 123);
    EXPECT_EQ(W.Left(), 7);
  }
}

TEST_F(WindowOptions, FullScreenCustom) {
  TTavrelWindow W;
  // Option number 3 is --fullscreen-custom. It changes the display mode at once, before the window
  // is opened.
  TTavrelWindow::WindowOptionProc(3, "1024x768", W);
  EXPECT_TRUE(W.FullScreen());
  EXPECT_EQ(Fake->CallsStartingWith("ChangeDisplayMode"),
            std::vector<std::string>{"ChangeDisplayMode resize=1 1024x768 bits=0 frequency=0"});
  EXPECT_TRUE(Application().DisplayModeChanged());
  // After an accepted change the application reports the new mode's size, not the desktop's 1920 x
  // 1080.
  EXPECT_EQ(Application().ScreenWidth(), 1024);
  EXPECT_EQ(Application().ScreenHeight(), 768);
  // The application gives the desktop mode back when it ends.
  ApplicationFinalize();
  EXPECT_EQ(Fake->CallsStartingWith("RestoreDisplayMode").size(), 1u);

  // Without an x the format itself is wrong. With one, the two halves are read as integers, and
  // the message quotes the half that failed: a, or the empty text after 1024x.
  const std::vector<std::pair<std::string, std::string>> Errors = {
      {"1024", "Invalid --fullscreen-custom parameter - format is not WIDTHxHEIGHT"},
      {"axb", "Invalid --fullscreen-custom parameter : \"a\" is an invalid integer"},
      {"1024x", "Invalid --fullscreen-custom parameter : \"\" is an invalid integer"},
  };
  for (const auto& [Argument, Message] : Errors) {
    SCOPED_TRACE(Argument);
    TTavrelWindow V;
    try {
      TTavrelWindow::WindowOptionProc(3, Argument, V);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidParams& E) {
      EXPECT_EQ(std::string(E.what()), Message);
    }
    // Full screen is switched on before the argument is read, so it stays on after an error.
    EXPECT_TRUE(V.FullScreen());
  }
}

TEST_F(WindowOptions, FailedDisplayModeChangeOnlyWarns) {
  Fake->AcceptDisplayMode = false;
  TTavrelWindow W;
  ::testing::internal::CaptureStderr();
  TTavrelWindow::WindowOptionProc(3, "640x480", W);
  // Taking the text ends the capture, so a failure message from the checks below reaches the real
  // stderr.
  const std::string Err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("Can't change display settings to : \r\n  Screen size :  640x480\r\n. Trying to continue anyway."),
            std::string::npos)
      << Err;
  // A refused change leaves no trace: the application still reports the desktop's size and will
  // not try to restore a mode.
  EXPECT_FALSE(Application().DisplayModeChanged());
  EXPECT_EQ(Application().ScreenWidth(), 1920);
  // The same refusal with false throws instead of warning, for callers that cannot go on without
  // the mode.
  EXPECT_THROW(Application().ChangeDisplayMode(false), Exception);
}

// Another program in front gives the desktop its mode back; coming back makes the change again,
// with the warning when the system refuses it now.
TEST_F(WindowOptions, DisplayModeLeftAndMadeAgainWithTheProgram) {
  TTavrelApplication& App = Application();
  App.DisplayModeResize = true;
  App.DisplayModeWidth = 1024;
  App.DisplayModeHeight = 768;
  App.ChangeDisplayMode(true);
  ASSERT_TRUE(App.DisplayModeChanged());
  // Forgets the first change, so the calls checked below come from activation alone.
  Fake->Calls.clear();
  App.ApplicationActivated(false);
  // The second notice in a row must not restore the desktop mode again.
  App.ApplicationActivated(false);
  EXPECT_EQ(Fake->Calls, std::vector<std::string>{"RestoreDisplayMode"});
  // While the program is in the background the change still counts as made, and the screen size
  // stays that of the chosen mode. This is what tells the application to make the change again on
  // return.
  EXPECT_TRUE(App.DisplayModeChanged());
  EXPECT_EQ(App.ScreenWidth(), 1024);
  App.ApplicationActivated(true);
  EXPECT_EQ(Fake->CallsStartingWith("ChangeDisplayMode"),
            std::vector<std::string>{"ChangeDisplayMode resize=1 1024x768 bits=0 frequency=0"});
  EXPECT_TRUE(App.DisplayModeChanged());
  App.ApplicationActivated(false);
  // Refused only from here on: the first return succeeded, the second has to cope with a refusal.
  Fake->AcceptDisplayMode = false;
  ::testing::internal::CaptureStderr();
  App.ApplicationActivated(true);
  const std::string Err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(Err.find("Can't change display settings to : \r\n  Screen size :  1024x768\r\n. Trying to continue anyway."),
            std::string::npos)
      << Err;
  // The platform records refused attempts too, so the successful return and the failed one make
  // two.
  EXPECT_EQ(Fake->CallsStartingWith("ChangeDisplayMode").size(), 2u);
  // After the refusal the change no longer counts as made, but the program is active all the same.
  EXPECT_FALSE(App.DisplayModeChanged());
  EXPECT_TRUE(App.ApplicationActive());
}

TEST_F(WindowOptions, UnhandledOptionNumber) {
  TTavrelWindow W;
  try {
    // A number without a case is a mistake in the calling code, so it raises EInternalError and
    // not the EInvalidParams used for bad user input.
    TTavrelWindow::WindowOptionProc(4, "", W);
    ADD_FAILURE() << "no exception";
  } catch (const EInternalError& E) {
    EXPECT_NE(std::string(E.what()).find("WindowOptionProc: unhandled OptionNum 4"), std::string::npos) << E.what();
  }
}

TEST_F(WindowOptions, ParseStandardParametersTakesKnownOptions) {
  TTavrelWindow W;
  // The window options act on the main window, so it has to be set before parsing.
  Application().SetMainWindow(&W);
  // Known and unknown options are mixed, and an option's value must be taken out with it, so
  // neither 640x480+1+2 nor force-modern may remain. --geometry comes after --fullscreen and wins,
  // leaving the window windowed.
  SetArguments({"--fullscreen", "--unknown", "--geometry", "640x480+1+2", "--no-limit-fps", "--pretend-touch-device",
                "--capabilities", "force-modern", "-z", "--no-sound", "rest"});
  Application().ParseStandardParameters();
  EXPECT_EQ(Remaining(), (std::vector<std::string>{"--unknown", "-z", "rest"}));
  EXPECT_FALSE(W.FullScreen());
  EXPECT_EQ(W.Width(), 640);
  EXPECT_EQ(W.Top(), 2);
  // A limit of zero stands for no limit.
  EXPECT_EQ(ApplicationProperties()->FrameRateLimit(), 0.0f);
  EXPECT_TRUE(ApplicationProperties()->TouchScreen());
  EXPECT_EQ(TGLFeatures::RequestCapabilities(), rcForceModern);
  EXPECT_TRUE(HaltCodes.empty());

  // Without a main window the window options stay for later parsers.
  Application().SetMainWindow(nullptr);
  SetArguments({"--window", "--capabilities", "nonsense"});
  // A bad value is thrown out of the parser to its caller. The list is filled afresh before the
  // next parse, so that check does not depend on how far this one got.
  EXPECT_THROW(Application().ParseStandardParameters(), EGLFeaturesError);
  SetArguments({"--window"});
  Application().ParseStandardParameters();
  EXPECT_EQ(Remaining(), std::vector<std::string>{"--window"});
}

TEST_F(WindowOptions, HelpAndVersionExitZero) {
  SetArguments({"--help"});
  ::testing::internal::CaptureStdout();
  // Returns here only because Halt is replaced; each of the two parses must ask for exit code 0
  // exactly once.
  Application().ParseStandardParameters();
  const std::string Help = ::testing::internal::GetCapturedStdout();
  SetArguments({"-v"});
  ::testing::internal::CaptureStdout();
  Application().ParseStandardParameters();
  const std::string Version = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(HaltCodes, (std::vector<int>{0, 0}));

  // Finding the text at index 0 with rfind limited to 0 checks that the help begins with it.
  EXPECT_EQ(Help.rfind(ApplicationName() + "\r\n\r\nAvailable command-line options:\r\n" +
                           TTavrelApplication::DescribeOptions() + "\r\n",
                       0),
            0u)
      << Help;
  EXPECT_NE(Help.find("\r\n" + TTavrelWindow::DescribeOptions() + "\r\n\r\nTTavrelWindow backend: Fake.\r\n\r\n" +
                      ApplicationProperties()->VersionBanner()),
            std::string::npos)
      << Help;
  EXPECT_NE(Help.find("  --geometry WIDTHxHEIGHT<sign>XOFF<sign>YOFF\r\n"
                      "                        Set window to not be full-screen, and set initial"),
            std::string::npos)
      << Help;
  // The help breaks its lines with carriage return and line feed; the version is the banner and a
  // single line feed.
  EXPECT_EQ(Version, ApplicationProperties()->VersionBanner() + "\n");
}

TEST_F(WindowOptions, DisplayOptionWarns) {
  // The value is a separate argument here and joined with an equals sign below; both forms must be
  // accepted.
  SetArguments({"--display", ":1"});
  ::testing::internal::CaptureStderr();
  Application().ParseStandardParameters();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "Warning: --display option is ignored when we don't use Xlib or GTK."),
            std::string::npos);
  TTavrelWindow W;
  // With a window open the option comes too late, and the warning about that is expected instead
  // of the one about the backend.
  W.Open();
  SetArguments({"--display=:1"});
  ::testing::internal::CaptureStderr();
  Application().ParseStandardParameters();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Some windows are already open so --display option is ignored."),
            std::string::npos);
  W.Close(false);
}
