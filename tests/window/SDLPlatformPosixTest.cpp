// The SDL2 platform under a real X server (the tests' launcher starts Xvfb; without DISPLAY they
// skip) and the headless EGL platform without any.
// The SDL2 platform is Linux's; Windows has its own (WindowPlatformWin32Test.cpp).
#if !defined(_WIN32)
#include <SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ProcessTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "ui/TavrelGameControllers.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIPointerLock.h"
#include "window/TavrelWindow.h"
#include "window/WindowTestUtils.h"
#include "window/platform/TavrelWindowPlatformHeadless.h"
#include "window/platform/TavrelWindowPlatformSDL.h"

using namespace tavrel;

namespace {

bool HaveDisplay() { return WindowDisplayAvailable(); }

// Asks the shell's own command lookup, whose exit status is 0 when the program is found. Both
// outputs are thrown away to keep the test log readable.
bool HaveProgram(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// Restores an environment variable when it goes.
class TEnvGuard {
 public:
  explicit TEnvGuard(const char* Name) : FName(Name) {
    const char* V = std::getenv(Name);
    // A variable that is set but empty differs from one that is not set, so this is kept apart
    // from the value. The value is copied because a later setenv may invalidate the pointer from
    // getenv.
    FHad = V != nullptr;
    if (FHad) FValue = V;
  }
  ~TEnvGuard() {
    if (FHad)
      setenv(FName.c_str(), FValue.c_str(), 1);
    else
      unsetenv(FName.c_str());
  }

 private:
  std::string FName, FValue;
  bool FHad = false;
};

// Runs this executable again with one test and the given environment changes (an empty value
// removes the variable); 0 when that test passed. The child sees TAVREL_WINDOW_CHILD=1.
int RunSelf(const std::string& Filter, const std::vector<std::pair<std::string, std::string>>& Env) {
  // The marker comes first and the caller's changes follow; the child finds it through IsChild and
  // runs the test itself instead of starting yet another process.
  std::vector<std::pair<std::string, std::string>> All = {{"TAVREL_WINDOW_CHILD", "1"}};
  All.insert(All.end(), Env.begin(), Env.end());
  return tavrel::testing::RunSelf(Filter, All);
}

bool IsChild() { return std::getenv("TAVREL_WINDOW_CHILD") != nullptr; }

// Records what reaches the container's controls.
class TRecorder : public TTavrelUserInterface {
 public:
  // The full size makes the recorder cover the container, so mouse events reach it wherever the
  // pointer is.
  explicit TRecorder(TComponent* Owner) : TTavrelUserInterface(Owner) { SetFullSize(true); }
  bool Press(const TInputPressRelease& Event) override {
    Presses.push_back(Event);
    // Returning true reports the event as handled, so a recorded press is not offered further.
    return true;
  }
  bool Release(const TInputPressRelease& Event) override {
    Releases.push_back(Event);
    return true;
  }
  std::vector<TInputPressRelease> Presses, Releases;
};

// Counts the processor time used by all threads of the process, not the time that passed. A
// blocked loop therefore adds almost nothing, while a spinning one adds about a second per second.
double ProcessCpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// Clears to a colour and reads the centre of the drawn buffer back (RGBA bytes), then swaps
// (or flushes).
std::vector<uint8_t> ClearSwapReadBack(TTavrelWindow& W, float R, float G, float B, bool DoubleBuffered) {
  // OpenGL calls go to whichever context is current, and opening another window may have changed
  // that.
  W.MakeCurrent();
  glViewport(0, 0, W.Width(), W.Height());
  glClearColor(R, G, B, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glFinish();
  std::vector<uint8_t> Pixel(4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The pixel is read before the swap, because the content of the back buffer is undefined after
  // it.
  glReadPixels(W.Width() / 2, W.Height() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel.data());
  if (DoubleBuffered)
    WindowPlatform().SwapBuffers(W.NativeWindow());
  else
    WindowPlatform().Flush(W.NativeWindow());
  return Pixel;
}

void ExpectColor(const std::vector<uint8_t>& P, int R, int G, int B) {
  ASSERT_EQ(P.size(), 4u);
  // The tolerance covers the rounding of the driver: a component of 0.5 is 127.5 of 255 and may be
  // read back as 127 or 128.
  EXPECT_NEAR(P[0], R, 2);
  EXPECT_NEAR(P[1], G, 2);
  EXPECT_NEAR(P[2], B, 2);
}

class SDLPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp leaves out the test body, but GoogleTest still calls TearDown, which
    // therefore has to work without a platform of this fixture installed.
    if (!HaveDisplay()) GTEST_SKIP() << "no X display (these tests run under xvfb-run)";
    // Without a session bus, libdbus would try to autolaunch one for SDL and leak on failing.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
    auto P = std::make_unique<TWindowPlatformSDL>();
    Platform = P.get();
    SetWindowPlatform(std::move(P));
    std::string Reason;
    if (!Platform->VideoAvailable(&Reason)) GTEST_SKIP() << "SDL video does not start: " << Reason;
    ApplicationFinalize();
    // A halt would otherwise end the whole test program; here it becomes a failure of the current
    // test.
    Application().Halt = [](int Code) { FAIL() << "halted with " << Code; };
  }
  void TearDown() override {
    ApplicationFinalize();
    // The requested capabilities are static and outlive the window, so a test that forces the
    // modern context would otherwise change the ones after it.
    TGLFeatures::SetRequestCapabilities(rcAutomatic);
    SetWindowPlatform(nullptr);
  }

  // Dispatches messages until Done holds or Seconds pass.
  bool PumpUntil(const std::function<bool()>& Done, double Seconds = 5.0) {
    // The steady clock is used so that a change of the system time can neither cut the wait short
    // nor stretch it.
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < End) {
      TPlatformMessage M;
      bool Any = false;
      while (WindowPlatform().PeekMessage(M)) {
        Any = true;
        // Quit messages are taken off the queue and dropped, so they do not end the pumping.
        if (!M.Quit) WindowPlatform().DispatchMessage(M);
        // Checked after each message, so pumping stops right at the one that fulfils the condition
        // and leaves the rest in the queue.
        if (Done()) return true;
      }
      if (Done()) return true;
      // Sleeps only when the queue was empty; while messages keep coming, they are handled without
      // delay.
      if (!Any) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, in case the condition came true during the final sleep.
    return Done();
  }
  void Pump(double Seconds) {
    // The condition never holds, so this always pumps for the whole time.
    PumpUntil([] { return false; }, Seconds);
  }

  std::unique_ptr<TTavrelWindow> OpenWindow(int32_t Width = 64, int32_t Height = 48) {
    auto W = std::make_unique<TTavrelWindow>();
    W->SetWidth(Width);
    W->SetHeight(Height);
    W->SetLeft(0);
    W->SetTop(0);
    // The tests open windows as small as 64 by 48 and check these limits later, so the minimum is
    // set below the sizes in use.
    W->MinWidth = 16;
    W->MinHeight = 16;
    W->Open();
    // Until the server maps the window, it has no visible pixels to read.
    Pump(0.1);
    return W;
  }

  // A shell expression giving the X window id of W (found by its unique title).
  std::string X11Window(TTavrelWindow& W) {
    static int Counter = 0;
    // The process id keeps parallel runs apart and the counter keeps the windows of one run apart,
    // giving titles such as tavrel-test-4711-1.
    const std::string Title = Format("tavrel-test-%d-%d", static_cast<int64_t>(::getpid()), ++Counter);
    W.SetCaption(Title);
    Pump(0.05);
    // This is only text: the search runs when a shell executes the command it is pasted into. The
    // anchors keep the title ending in -1 from also matching the one ending in -10, and --sync
    // waits until the window can be found.
    return "$(xdotool search --sync --name '^" + Title + "$' | head -n 1)";
  }

  // Runs a command while the loop keeps pumping (an X client may talk to this process meanwhile);
  // its standard output.
  std::string RunPumping(const std::string& Command, int& ExitCode) {
    int Pipe[2];
    if (::pipe(Pipe) != 0) return {};
    // The child sends its standard output into the pipe and becomes a shell. The parent closes its
    // own writing end, since otherwise reading would never reach the end of the output.
    const pid_t Pid = ::fork();
    if (Pid == 0) {
      ::dup2(Pipe[1], 1);
      ::close(Pipe[0]);
      ::close(Pipe[1]);
      ::execl("/bin/sh", "sh", "-c", Command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(Pipe[1]);
    ::fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
    std::string Out;
    int Status = 0;
    bool Exited = false;
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < End) {
      char Buf[256];
      ssize_t N;
      while ((N = ::read(Pipe[0], Buf, sizeof(Buf))) > 0) Out.append(Buf, static_cast<size_t>(N));
      // WNOHANG makes this a quick look rather than a wait, so the messages below keep being
      // pumped while the command runs.
      if (!Exited && ::waitpid(Pid, &Status, WNOHANG) == Pid) Exited = true;
      // Both conditions are needed. The child may have ended with output still in the pipe, and
      // read returns 0 only when everything is read and no writer is left; -1 means that nothing
      // is there yet.
      if (Exited && N == 0) break;
      // The command may need an answer from this process, for instance the clipboard's content,
      // and would hang if no messages were handled here.
      Pump(0.01);
    }
    // After ten seconds the command is killed, and it is then waited for so that no zombie process
    // stays behind.
    if (!Exited) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, &Status, 0);
    }
    ::close(Pipe[0]);
    // WEXITSTATUS means something only after a normal exit. A command ended by a signal, including
    // the kill above, is reported as 128.
    ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
    return Out;
  }

  TWindowPlatformSDL* Platform = nullptr;
  // Members are constructed before SetUp runs, so this saves the variable before SetUp may set it,
  // and puts it back when the fixture is destroyed.
  TEnvGuard FDBus{"DBUS_SESSION_BUS_ADDRESS"};
};

}  // namespace

// Several SDL codes may lead to one key: both Enter keys give keyEnter, and the left and right
// modifiers are not told apart. Codes outside the table give keyNone.
TEST(SDLKeys, Table) {
  const struct {
    int32_t Code;
    TKey Key;
  } Cases[] = {{'a', keyA},
               {'z', keyZ},
               {'0', key0},
               {'9', key9},
               {SDLK_F1, keyF1},
               {SDLK_F12, keyF12},
               {SDLK_RETURN, keyEnter},
               {SDLK_KP_ENTER, keyEnter},
               {SDLK_BACKSPACE, keyBackSpace},
               {SDLK_TAB, keyTab},
               {SDLK_ESCAPE, keyEscape},
               {SDLK_SPACE, keySpace},
               {SDLK_LSHIFT, keyShift},
               {SDLK_RCTRL, keyCtrl},
               {SDLK_RALT, keyAlt},
               {SDLK_DELETE, keyDelete},
               {SDLK_INSERT, keyInsert},
               {SDLK_PAGEUP, keyPageUp},
               {SDLK_LEFT, keyArrowLeft},
               {SDLK_DOWN, keyArrowDown},
               {SDLK_KP_0, keyNumpad0},
               {SDLK_KP_9, keyNumpad9},
               {SDLK_KP_PLUS, keyNumpadPlus},
               {SDLK_KP_DIVIDE, keyNumpadDivide},
               {SDLK_CLEAR, keyNumpadBegin},
               {SDLK_EQUALS, keyPlus},
               {SDLK_COMMA, keyComma},
               {SDLK_MINUS, keyMinus},
               {SDLK_PERIOD, keyPeriod},
               {SDLK_NUMLOCKCLEAR, keyNumLock},
               {SDLK_PRINTSCREEN, keyPrintScreen},
               // Layout-dependent keys are learned from their character, not from the table.
               {SDLK_LEFTBRACKET, keyNone},
               {0xFA /* ú */, keyNone},
               {SDLK_F13, keyNone}};
  for (const auto& C : Cases) EXPECT_EQ(SDLKeyToKey(C.Code), C.Key) << C.Code;
}

TEST(SDLKeys, ControlCharacters) {
  EXPECT_EQ(SDLKeyControlString(SDLK_DELETE, 0), "\x7f");
  EXPECT_EQ(SDLKeyControlString(SDLK_BACKSPACE, 0), "\x08");
  EXPECT_EQ(SDLKeyControlString(SDLK_RETURN, 0), "\r");
  EXPECT_EQ(SDLKeyControlString(SDLK_TAB, 0), "\t");
  EXPECT_EQ(SDLKeyControlString(SDLK_ESCAPE, 0), "\x1b");
  // With Ctrl, a letter gives its place in the alphabet: a is 1, and z is 26, which is 0x1a.
  // Either Ctrl key will do.
  EXPECT_EQ(SDLKeyControlString('a', KMOD_LCTRL), "\x01");
  EXPECT_EQ(SDLKeyControlString('z', KMOD_RCTRL), "\x1a");
  // Alt held together with Ctrl turns the control character off, and so the result is empty.
  EXPECT_EQ(SDLKeyControlString('a', KMOD_LCTRL | KMOD_LALT), "");
  EXPECT_EQ(SDLKeyControlString('a', 0), "");
  EXPECT_EQ(SDLKeyControlString(SDLK_F5, KMOD_LCTRL), "");
}

TEST_F(SDLPlatform, DefaultPlatformWithDisplay) {
  // Removes the platform installed by SetUp, so the next call has to choose the default one.
  // Platform must not be used after this line.
  SetWindowPlatform(nullptr);
  EXPECT_EQ(WindowPlatform().BackendName(), "SDL2");
  EXPECT_EQ(Application().BackendName(), "SDL2");
}

TEST_F(SDLPlatform, WindowWithRequestedBuffersClearsAndSwaps) {
  auto W = OpenWindow();
  ASSERT_FALSE(W->Closed());
  TGLContextSDL* C = Platform->Context(W->NativeWindow());
  ASSERT_NE(C, nullptr);
  // The request is a lower limit: a driver may give more bits than asked for, so the checks are
  // not for equality.
  EXPECT_GE(C->ProvidedDepthBits, 24);
  EXPECT_GE(C->ProvidedStencilBits, 8);
  EXPECT_TRUE(C->ProvidedDoubleBuffer);
  EXPECT_NE(GLFeatures(), nullptr);
  EXPECT_GT(W->Container().Dpi(), 0.0f);
  GLint Depth = 0, Stencil = 0;
  W->MakeCurrent();
  glGetIntegerv(GL_DEPTH_BITS, &Depth);
  glGetIntegerv(GL_STENCIL_BITS, &Stencil);
  EXPECT_GE(Depth, 24);
  EXPECT_GE(Stencil, 8);
  ExpectColor(ClearSwapReadBack(*W, 1.0f, 0.5f, 0.0f, true), 255, 128, 0);
  // A second colour, drawn after the first swap, shows that drawing goes on in the new back
  // buffer. 0.25 of 255 is 63.75, read back as 64.
  ExpectColor(ClearSwapReadBack(*W, 0.0f, 0.25f, 1.0f, true), 0, 64, 255);
  // After the swap the X server shows that colour in the window.
  if (HaveProgram("import")) {
    const std::string Id = X11Window(*W);
    int Code = 0;
    // Takes a single pixel of the window from the X server and prints its three bytes as decimal
    // numbers, so the second colour should appear as 0 64 255.
    const std::string Shown = RunPumping("import -window " + Id + " -crop 1x1+10+10 -depth 8 rgb:- | od -An -tu1", Code);
    EXPECT_EQ(Code, 0);
    // Starting at -1 keeps a value that could not be parsed from passing for a real 0.
    int R = -1, G = -1, B = -1;
    EXPECT_EQ(std::sscanf(Shown.c_str(), "%d %d %d", &R, &G, &B), 3) << Shown;
    EXPECT_NEAR(R, 0, 2);
    EXPECT_NEAR(G, 64, 2);
    EXPECT_NEAR(B, 255, 2);
  }
  // Vertical synchronisation off, where the driver can (Xvfb's software GLX cannot); an unknown
  // window has no interval to set.
  if (Platform->SetSwapInterval(W->NativeWindow(), 0)) {
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
  }
  // No window has this number, and the platform has to answer false rather than fail.
  EXPECT_FALSE(Platform->SetSwapInterval(W->NativeWindow() + 100, 0));
  // The loop renders through the platform too.
  bool Rendered = false;
  Application().UpdateAndRenderEverything(Rendered);
  W->Close();
  EXPECT_TRUE(W->Closed());
}

TEST_F(SDLPlatform, SingleBufferedWindowFlushes) {
  auto W = std::make_unique<TTavrelWindow>();
  W->SetWidth(32);
  W->SetHeight(32);
  W->DoubleBuffer = false;
  W->MinWidth = W->MinHeight = 16;
  try {
    W->Open();
  } catch (const EGLContextNotPossible& E) {
    // Whether a single-buffered visual exists depends on the X server, so its absence skips the
    // test and does not fail it.
    GTEST_SKIP() << "no single-buffered visual: " << E.what();
  }
  EXPECT_FALSE(Platform->Context(W->NativeWindow())->ProvidedDoubleBuffer);
  // Without a second buffer there is nothing to swap, so the helper flushes instead.
  ExpectColor(ClearSwapReadBack(*W, 0.0f, 1.0f, 0.0f, false), 0, 255, 0);
}

TEST_F(SDLPlatform, XdotoolInputArrivesAsKeysCharactersAndWheel) {
  if (!HaveProgram("xdotool") || !HaveProgram("xmodmap")) GTEST_SKIP() << "xdotool or xmodmap is not installed";
  auto W = OpenWindow(200, 150);
  // The container owns the recorder through the constructor's argument, which is why no test
  // deletes it.
  auto* R = new TRecorder(&W->Container());
  W->Container().Controls().InsertFront(R);
  Pump(0.3);
  const std::string Id = X11Window(*W);
  int Code = 0;
  // A spare key types Czech letters (a keyboard map that stays, unlike xdotool's own
  // remapping for one character, which may be undone before this process reads the press).
  const std::string Cmd = "id=" + Id + " && xmodmap -e 'keycode 250 = ccaron Ccaron' && "
      "xdotool windowfocus --sync $id && xdotool mousemove --window $id 20 30 && "
      "xdotool key a shift+a Return Delete bracketleft ccaron && xdotool click 4 click 4 click 5 click 6 click 7 && "
      "xmodmap -e 'keycode 250 ='";
  // The commands are joined with &&, so the exit code is 0 only if every step succeeded, including
  // the last one that clears the spare key again.
  RunPumping(Cmd, Code);
  ASSERT_EQ(Code, 0) << Cmd;
  auto Count = [&](TInputPressReleaseType T) {
    int N = 0;
    for (const auto& E : R->Presses) N += E.EventType == T;
    return N;
  };
  // The wheel clicks come last in the command. Once all five have arrived, the keys sent before
  // them have arrived too.
  ASSERT_TRUE(PumpUntil([&] { return Count(itMouseWheel) >= 5; })) << "presses: " << R->Presses.size();

  std::vector<std::pair<TKey, std::string>> Keys;
  for (const auto& E : R->Presses)
    if (E.EventType == itKey && E.Key != keyShift) Keys.emplace_back(E.Key, E.KeyString);
  const std::vector<std::pair<TKey, std::string>> Expected = {
      {keyA, "a"}, {keyA, "A"}, {keyEnter, "\r"}, {keyDelete, "\x7f"}, {keyLeftBracket, "["}, {keyNone, "č"}};
  std::string Got;
  for (const auto& [K, S] : Keys) Got += Format("(%d '%s') ", static_cast<int64_t>(K), S);
  // The loop below indexes Keys by the expected list, so too few entries must stop the test here;
  // the text shows what did arrive.
  ASSERT_GE(Keys.size(), Expected.size()) << Got;
  for (size_t I = 0; I < Expected.size(); ++I) {
    EXPECT_EQ(Keys[I].first, Expected[I].first) << I;
    EXPECT_EQ(Keys[I].second, Expected[I].second) << I;
  }
  // Up, up, down, then the horizontal wheel left and right: up and left are positive.
  std::vector<std::pair<float, bool>> Wheel;
  for (const auto& E : R->Presses)
    if (E.EventType == itMouseWheel) Wheel.emplace_back(E.MouseWheelScroll, E.MouseWheelVertical);
  EXPECT_EQ(Wheel, (std::vector<std::pair<float, bool>>{
                       {1.0f, true}, {1.0f, true}, {-1.0f, true}, {1.0f, false}, {-1.0f, false}}));
  // The pointer is at (20, 30) from the top-left: Y grows upwards in the window.
  EXPECT_FLOAT_EQ(W->Container().MousePosition().X, 20.0f);
  // X counts rows from the top starting at 0, so row 30 of a client area 150 high becomes 150 - 1
  // - 30 = 119 from the bottom.
  EXPECT_FLOAT_EQ(W->Container().MousePosition().Y, static_cast<float>(W->ClientHeight() - 1 - 30));
  // Releases come back as keys (the learned bracket key too).
  bool ReleasedBracket = false;
  for (const auto& E : R->Releases) ReleasedBracket |= E.IsKey(keyLeftBracket);
  EXPECT_TRUE(ReleasedBracket);
}

TEST_F(SDLPlatform, MouseButtonsArriveWithPositions) {
  if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  auto W = OpenWindow(200, 150);
  auto* R = new TRecorder(&W->Container());
  W->Container().Controls().InsertFront(R);
  Pump(0.3);
  const std::string Id = X11Window(*W);
  int Code = 0;
  RunPumping("xdotool mousemove --window " + Id + " 50 10 click 1 click 3", Code);
  ASSERT_EQ(Code, 0);
  // Each release follows its press, so two releases mean that both clicks are complete.
  ASSERT_TRUE(PumpUntil([&] { return R->Releases.size() >= 2; }));
  ASSERT_GE(R->Presses.size(), 2u);
  EXPECT_TRUE(R->Presses[0].IsMouseButton(buttonLeft));
  EXPECT_TRUE(R->Presses[1].IsMouseButton(buttonRight));
  EXPECT_FLOAT_EQ(R->Presses[0].Position.X, 50.0f);
  EXPECT_FLOAT_EQ(R->Presses[0].Position.Y, static_cast<float>(W->ClientHeight() - 1 - 10));
  // Both buttons were let go, so the record of held buttons has to be empty again.
  EXPECT_TRUE(W->Container().MousePressed().Empty());
}

// Where the system pointer is, as a position of the window (what its opening takes).
TEST_F(SDLPlatform, PointerPositionInTheWindow) {
  auto W = OpenWindow(200, 150);
  auto* Native = static_cast<SDL_Window*>(Platform->NativeSDLWindow(W->NativeWindow()));
  int Left = 0, Top = 0;
  SDL_GetWindowPosition(Native, &Left, &Top);
  // This call takes screen coordinates, so the window's own position is added to reach the point
  // (50, 10) inside it.
  ASSERT_EQ(SDL_WarpMouseGlobal(Left + 50, Top + 10), 0);
  TVector2 P;
  // The server moves the pointer in its own time, so the position is asked for repeatedly until
  // the new X shows up or two seconds pass.
  ASSERT_TRUE(PumpUntil([&] { return Platform->PointerPosition(W->NativeWindow(), P) && P.X == 50; }, 2.0));
  EXPECT_FLOAT_EQ(P.Y, static_cast<float>(W->ClientHeight() - 1 - 10));
  EXPECT_FALSE(Platform->PointerPosition(W->NativeWindow() + 1000, P));
}

TEST_F(SDLPlatform, CzechClipboardRoundTripsThroughAnotherClient) {
  if (!HaveProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
  auto W = OpenWindow();
  ASSERT_NE(dynamic_cast<TSDLClipboard*>(Clipboard()), nullptr);
  const std::string Text = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  Clipboard()->SetAsText(Text);
  int Code = 0;
  // On X11 the owner of the clipboard delivers the text itself. xclip asks this process for it, so
  // messages have to be handled while the command runs.
  const std::string Read = RunPumping("xclip -o -selection clipboard -t UTF8_STRING", Code);
  EXPECT_EQ(Code, 0);
  EXPECT_EQ(Read, Text);

  // Text another client owns comes back as UTF-8.
  const std::string Other = "Šťastné a veselé, čočka";
  // Here xclip becomes the owner: it stays in the background and serves the text once. Nothing is
  // needed from this process meanwhile, so a plain blocking call will do.
  ASSERT_EQ(std::system(("printf '%s' '" + Other + "' | xclip -i -selection clipboard -t UTF8_STRING -loops 1").c_str()),
            0);
  std::string Got;
  // Tries for about two seconds, 100 times 0.02, and stops at the first match, because xclip hands
  // its text out only once.
  for (int I = 0; I < 100 && Got != Other; ++I) {
    Pump(0.02);
    Got = Clipboard()->GetAsText();
  }
  EXPECT_EQ(Got, Other);
}

TEST_F(SDLPlatform, SecondWindowSharesTextures) {
  auto W1 = OpenWindow();
  W1->MakeCurrent();
  GLuint Texture = 0;
  glGenTextures(1, &Texture);
  glBindTexture(GL_TEXTURE_2D, Texture);
  // Four RGBA pixels, 2 by 2, each different, so that swapped rows or channels would show in the
  // comparison.
  const uint8_t Data[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, Data);
  glFinish();

  auto W2 = OpenWindow();
  W2->MakeCurrent();
  // Makes sure another context is current now. In the first window's own context the texture would
  // be known anyway, and the test would prove nothing.
  ASSERT_NE(SDL_GL_GetCurrentContext(), static_cast<SDL_GLContext>(Platform->Context(W1->NativeWindow())->Context()));
  // Texture names belong to one context unless contexts share their objects, so a known name here
  // means that the two windows share.
  EXPECT_TRUE(glIsTexture(Texture));
  glBindTexture(GL_TEXTURE_2D, Texture);
  uint8_t Back[16] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Back);
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Back[I], Data[I]) << I;
  W1->MakeCurrent();
  glDeleteTextures(1, &Texture);
}

TEST_F(SDLPlatform, ForcedModernContextIsCore33) {
  ASSERT_EQ(GLFeatures(), nullptr) << "a context of an earlier test is still initialised";
  // Has to be set before the window opens, since the kind of context is chosen when it is created.
  // TearDown sets it back.
  TGLFeatures::SetRequestCapabilities(rcForceModern);
  auto W = OpenWindow();
  W->MakeCurrent();
  GLint Major = 0, Minor = 0, Profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &Major);
  glGetIntegerv(GL_MINOR_VERSION, &Minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &Profile);
  EXPECT_TRUE(Major > 3 || (Major == 3 && Minor >= 3)) << Major << "." << Minor;
  EXPECT_TRUE(Profile & GL_CONTEXT_CORE_PROFILE_BIT) << Profile;
  EXPECT_TRUE(Platform->Context(W->NativeWindow())->ProvidedCore);
  W->Close();
}

TEST_F(SDLPlatform, ImpossibleMultisamplingRetriesToAWorkingWindow) {
  // Created before the window opens, because the message it looks for is written during Open.
  test::TWindowLogLines Log;
  auto W = std::make_unique<TTavrelWindow>();
  W->SetWidth(64);
  W->SetHeight(48);
  W->SetAntiAliasing(aal16Nicest);
  W->MultiSampling = 64;  // no display offers 64 samples
  W->Open();
  Pump(0.1);
  EXPECT_FALSE(W->Closed());
  EXPECT_EQ(W->AntiAliasing(), aalNone);
  // One sample per pixel means no multisampling: the failed request is written back to the
  // window's settings and not merely worked around.
  EXPECT_EQ(W->MultiSampling, 1u);
  EXPECT_EQ(Log.CountContaining("Multi-sampling (anti-aliasing) turned off"), 1);
  ExpectColor(ClearSwapReadBack(*W, 0.0f, 0.0f, 1.0f, true), 0, 0, 255);
}

TEST_F(SDLPlatform, IdleWindowBlocks) {
  auto W = OpenWindow();
  // With automatic redraw on, the loop would always have a next frame to draw and would never
  // wait.
  W->SetAutoRedraw(false);
  // Let the first frames and the window-manager events pass.
  for (int I = 0; I < 20; ++I) Application().ProcessMessage(false, false);
  Pump(0.2);
  for (int I = 0; I < 5; ++I) Application().ProcessMessage(false, false);
  // Run blocks this thread, so the quit has to come from another one. This also checks that a
  // message posted by a different thread wakes a waiting loop.
  std::thread Quitter([P = Platform] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    P->PostQuit();
  });
  const double Cpu0 = ProcessCpuSeconds();
  const auto T0 = std::chrono::steady_clock::now();
  Application().Run();
  const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  const double Cpu = ProcessCpuSeconds() - Cpu0;
  // A std::thread that is destroyed while still joinable ends the program, so it is joined before
  // the checks.
  Quitter.join();
  // Slightly less than the second of the sleep, because the other thread may start counting before
  // T0 is taken.
  EXPECT_GE(Wall, 0.9);
  // Over one second this allows 0.05 seconds of work; a loop that polls without waiting would use
  // close to the whole second.
  EXPECT_LT(Cpu, 0.05 * Wall) << "CPU " << Cpu << " s over " << Wall << " s";
}

TEST_F(SDLPlatform, PointerLockConfinesThePointer) {
  auto W = OpenWindow(100, 100);
  Pump(0.2);
  auto* SW = static_cast<SDL_Window*>(Platform->NativeSDLWindow(W->NativeWindow()));
  // The pointer is held only while the window has the focus, so the focus is given by hand before
  // locking.
  W->SetFocused(true);
  W->Container().PointerLock().SetLocked(true);
  // Waits are bounded rather than fixed: a loaded X server answers late.
  EXPECT_TRUE(PumpUntil([&] { return SDL_GetWindowGrab(SW) == SDL_TRUE; }, 2.0));
  // Recentring moves the real pointer (Y up in the window, down on the screen).
  W->Container().ChangeMousePosition(TVector2{30, 60});
  int X = 0, Y = 0;
  // The result is not checked here: on a timeout, the two comparisons below show where the pointer
  // really ended up.
  PumpUntil([&] {
    SDL_GetMouseState(&X, &Y);
    return X == 30 && Y == W->ClientHeight() - 1 - 60;
  }, 2.0);
  EXPECT_EQ(X, 30);
  EXPECT_EQ(Y, W->ClientHeight() - 1 - 60);
  W->SetFocused(false);
  // The lock is still requested at this point; losing the focus alone has to let the pointer go.
  EXPECT_TRUE(PumpUntil([&] { return SDL_GetWindowGrab(SW) == SDL_FALSE; }, 2.0));
  W->Container().PointerLock().SetLocked(false);
}

TEST_F(SDLPlatform, DisplayModes) {
  const int32_t SW = WindowPlatform().ScreenWidth(), SH = WindowPlatform().ScreenHeight();
  EXPECT_GT(SW, 0);
  EXPECT_GT(SH, 0);
  TPlatformDisplayMode Mode;
  Mode.Resize = true;
  // The size already in use is one the display can surely show, so asking for it has to succeed.
  Mode.Width = SW;
  Mode.Height = SH;
  EXPECT_TRUE(WindowPlatform().ChangeDisplayMode(Mode));
  WindowPlatform().RestoreDisplayMode();
  Mode.Width = 123;
  Mode.Height = 45;
  // No display mode has the size 123 by 45, and the change is refused with false instead of an
  // exception.
  EXPECT_FALSE(WindowPlatform().ChangeDisplayMode(Mode));
}

TEST_F(SDLPlatform, ControllerArrivalRedetects) {
  Controllers()->Initialize();
  int Changes = 0;
  Controllers()->OnChange = TNotifyEvent::FromCallable(&Changes, [&Changes](TObject*) { ++Changes; });
  auto W = OpenWindow();
  Pump(0.1);
  // Starting up and opening the window may already have reported changes, so counting begins only
  // here.
  Changes = 0;
  // The event is put into SDL's queue by hand, so no real controller is needed.
  SDL_Event E{};
  E.type = SDL_JOYDEVICEADDED;
  E.jdevice.which = 0;
  SDL_PushEvent(&E);
  Pump(0.1);
  EXPECT_EQ(Changes, 1);
  // The handler refers to a local counter while Controllers() outlives the test, so it has to be
  // detached before the end.
  Controllers()->OnChange = TNotifyEvent();
}

TEST_F(SDLPlatform, CloseRequestClosesTheWindow) {
  auto W = OpenWindow();
  Pump(0.1);
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.event = SDL_WINDOWEVENT_CLOSE;
  // The platform's number for a window is also SDL's window id, which lets a made-up event find
  // its window.
  E.window.windowID = static_cast<Uint32>(W->NativeWindow());
  SDL_PushEvent(&E);
  EXPECT_TRUE(PumpUntil([&] { return W->Closed(); }, 2.0));
}

// The window's position follows the native window when it moves, without the warning that
// setting Left or Top on an open window gives.
TEST_F(SDLPlatform, LeftAndTopFollowTheNativeWindowMoving) {
  auto W = OpenWindow();
  Pump(0.1);
  test::TWindowLogLines Log;
  // A negative position is valid too, for a window partly beyond the left edge of the screen. The
  // last move leads back to where the window was opened.
  const struct { int X, Y; } Moves[] = {{123, 45}, {-20, 7}, {0, 0}};
  for (const auto& M : Moves) {
    SDL_Event E{};
    E.type = SDL_WINDOWEVENT;
    E.window.event = SDL_WINDOWEVENT_MOVED;
    E.window.windowID = static_cast<Uint32>(W->NativeWindow());
    E.window.data1 = M.X;
    E.window.data2 = M.Y;
    SDL_PushEvent(&E);
    EXPECT_TRUE(PumpUntil([&] { return W->Left() == M.X && W->Top() == M.Y; }, 2.0))
        << M.X << "," << M.Y << " became " << W->Left() << "," << W->Top();
  }
  EXPECT_EQ(Log.CountContaining("is not supported now"), 0);
}

namespace {

// Builds a key event as SDL would deliver it. The fields not set here stay zero, and the state is
// derived from the type so that the two cannot contradict each other.
void PushKey(Uint32 Window, Uint32 Type, SDL_Keycode Code, Uint16 Mod = 0, bool Repeat = false) {
  SDL_Event E{};
  E.type = Type;
  E.key.windowID = Window;
  E.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  E.key.repeat = Repeat ? 1 : 0;
  E.key.keysym.sym = Code;
  E.key.keysym.mod = Mod;
  SDL_PushEvent(&E);
}

// SDL reports the typed character as an event of its own after the key press, so a test pushes
// both in that order. SDL_strlcpy cuts the text to the event's buffer and always ends it with a
// zero.
void PushText(Uint32 Window, const char* Text) {
  SDL_Event E{};
  E.type = SDL_TEXTINPUT;
  E.text.windowID = Window;
  SDL_strlcpy(E.text.text, Text, sizeof(E.text.text));
  SDL_PushEvent(&E);
}

}  // namespace

// A key outside the table that types "[" is learned as keyLeftBracket at its first press; its
// release and later presses (whatever they type) use it too. A held key repeats.
TEST_F(SDLPlatform, KeyPressPairsWithItsCharacterAndLearnsLayoutKeys) {
  auto W = OpenWindow();
  auto* R = new TRecorder(&W->Container());
  W->Container().Controls().InsertFront(R);
  W->SetFocused(true);
  const Uint32 Id = static_cast<Uint32>(W->NativeWindow());
  const SDL_Keycode UAcute = 0xFA;
  PushKey(Id, SDL_KEYDOWN, UAcute);
  PushText(Id, "[");
  PushKey(Id, SDL_KEYUP, UAcute);
  PushKey(Id, SDL_KEYDOWN, UAcute);
  PushText(Id, "x");
  // The key is still down from the press before, and the last argument marks this one as a repeat.
  PushKey(Id, SDL_KEYDOWN, UAcute, 0, true);
  PushText(Id, "x");
  PushKey(Id, SDL_KEYUP, UAcute);
  PushKey(Id, SDL_KEYDOWN, SDLK_b, KMOD_LCTRL);
  PushKey(Id, SDL_KEYUP, SDLK_b, KMOD_LCTRL);
  // No key press comes before this text, as when an input method delivers a whole word at once.
  PushText(Id, "žluť");
  ASSERT_TRUE(PumpUntil([&] { return R->Presses.size() >= 5; }, 2.0));
  // Pumps a little longer so that a surplus sixth press would be seen; the wait above ends as soon
  // as there are five.
  Pump(0.05);
  ASSERT_EQ(R->Presses.size(), 5u);
  EXPECT_TRUE(R->Presses[0].IsKey(keyLeftBracket));
  EXPECT_EQ(R->Presses[0].KeyString, "[");
  EXPECT_TRUE(R->Presses[1].IsKey(keyLeftBracket));
  EXPECT_EQ(R->Presses[1].KeyString, "x");
  EXPECT_FALSE(R->Presses[1].KeyRepeated);
  EXPECT_TRUE(R->Presses[2].KeyRepeated);
  // Ctrl+B gives its control character; text on its own is a press without a key, never a repeat.
  EXPECT_EQ(R->Presses[3].Key, keyB);
  // B is the second letter of the alphabet, hence the character 2. No text event was pushed for
  // it: the string comes from the key and its modifier.
  EXPECT_EQ(R->Presses[3].KeyString, "\x02");
  EXPECT_EQ(R->Presses[4].Key, keyNone);
  EXPECT_EQ(R->Presses[4].KeyString, "žluť");
  ASSERT_GE(R->Releases.size(), 2u);
  EXPECT_TRUE(R->Releases[0].IsKey(keyLeftBracket));
  // A release event from SDL carries no text, so the string has to be remembered from the press.
  EXPECT_EQ(R->Releases[0].KeyString, "[");
}

TEST_F(SDLPlatform, AltF4ClosesOnlyWithThePointerLocked) {
  auto W = OpenWindow();
  auto* R = new TRecorder(&W->Container());
  W->Container().Controls().InsertFront(R);
  W->SetFocused(true);
  const Uint32 Id = static_cast<Uint32>(W->NativeWindow());
  PushKey(Id, SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
  PushKey(Id, SDL_KEYUP, SDLK_F4, KMOD_LALT);
  Pump(0.1);
  // Without the lock, Alt+F4 is an ordinary key that reaches the controls, and closing is left to
  // the window manager.
  EXPECT_FALSE(W->Closed());
  ASSERT_FALSE(R->Presses.empty());
  EXPECT_TRUE(R->Presses.back().IsKey(keyF4));
  W->Container().PointerLock().SetLocked(true);
  // The same press as before, so the lock is the only difference that can make it close the
  // window.
  PushKey(Id, SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
  EXPECT_TRUE(PumpUntil([&] { return W->Closed(); }, 2.0));
}

TEST_F(SDLPlatform, CursorShapesAndHiding) {
  auto W = OpenWindow(100, 100);
  auto* SW = static_cast<SDL_Window*>(Platform->NativeSDLWindow(W->NativeWindow()));
  SDL_WarpMouseInWindow(SW, 50, 50);
  // The pointer has to be over this window before the cursor changes are tested, as a cursor
  // belongs to the window under it.
  ASSERT_TRUE(PumpUntil([&] { return SDL_GetMouseFocus() == SW; }, 2.0));
  W->Container().SetInternalCursor(mcNone);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  W->Container().SetInternalCursor(mcText);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // Visible is not enough: the text shape has to be a different cursor from SDL's default.
  EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
  W->Container().SetInternalCursor(mcDefault);
  EXPECT_EQ(W->Cursor, mcDefault);
}

TEST_F(SDLPlatform, ResizeReachesTheWindowAndItsLimits) {
  auto W = OpenWindow(100, 100);
  auto* SW = static_cast<SDL_Window*>(Platform->NativeSDLWindow(W->NativeWindow()));
  // Resizes the native window behind the back of W, which learns the new size only from the event
  // that follows.
  SDL_SetWindowSize(SW, 160, 120);
  ASSERT_TRUE(PumpUntil([&] { return W->Width() == 160; }, 2.0));
  EXPECT_EQ(W->Height(), 120);
  EXPECT_EQ(W->ClientHeight(), 120);
  // The minimum size is the window's.
  int MinW = 0, MinH = 0;
  SDL_GetWindowMinimumSize(SW, &MinW, &MinH);
  // The 16 comes from MinWidth and MinHeight, which OpenWindow sets before opening.
  EXPECT_EQ(MinW, 16);
  EXPECT_EQ(MinH, 16);
}

TEST(SDLPlatformNoDisplay, OpeningRaisesAClearException) {
  // The old values are saved before they are removed and come back even if a failed check leaves
  // the test early, so the later tests still find their display.
  TEnvGuard D("DISPLAY"), WD("WAYLAND_DISPLAY"), V("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  SetWindowPlatform(std::make_unique<TWindowPlatformSDL>());
  ApplicationFinalize();
  {
    // W lives in a block of its own so that it is destroyed before the application and the
    // platform are taken down.
    TTavrelWindow W;
    try {
      W.Open();
      FAIL() << "opened without a display";
    } catch (const ENoDisplay& E) {
      EXPECT_NE(std::string(E.what()).find("no display"), std::string::npos) << E.what();
    }
    // A failed opening has to leave the window closed, not half open.
    EXPECT_TRUE(W.Closed());
  }
  ApplicationFinalize();
  SetWindowPlatform(nullptr);
}

// A display that is named but refuses (or does not exist) is an error, not an invisible window
// of SDL's offscreen driver.
TEST(SDLPlatformNoDisplay, UnreachableDisplayIsNotReplacedByOffscreenWindows) {
  TEnvGuard D("DISPLAY"), WD("WAYLAND_DISPLAY"), V("SDL_VIDEODRIVER");
  setenv("DISPLAY", ":987", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  // Used directly, without installing it as the window platform, since only the start of SDL's
  // video is tested.
  TWindowPlatformSDL P;
  std::string Reason;
  EXPECT_FALSE(P.VideoAvailable(&Reason));
  EXPECT_NE(Reason.find("SDL_Init(SDL_INIT_VIDEO) failed"), std::string::npos) << Reason;
}

// The same smoke test on the headless platform, in a child without any X server named.
TEST(HeadlessPlatform, GLSmokeWithoutXServer) {
  if (!IsChild()) {
    // The first run only starts this same test again without a display and expects exit code 0;
    // everything below is done by that second process.
    ASSERT_EQ(RunSelf("HeadlessPlatform.GLSmokeWithoutXServer", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), 0);
    return;
  }
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
  std::string Reason;
  if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "no headless EGL: " << Reason;
  // With no platform set, the next use chooses the default one, which without a display has to be
  // the headless platform.
  SetWindowPlatform(nullptr);
  ApplicationFinalize();
  ASSERT_EQ(WindowPlatform().BackendName(), "Headless (EGL)");
  {
    TTavrelWindow W;
    W.SetWidth(64);
    W.SetHeight(48);
    W.Open();
    ASSERT_FALSE(W.Closed());
    EXPECT_NE(GLFeatures(), nullptr);
    W.MakeCurrent();
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    WindowPlatform().SwapBuffers(W.NativeWindow());
    uint8_t P[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, P);
    EXPECT_NEAR(P[0], 255, 2);
    EXPECT_NEAR(P[1], 128, 2);
    EXPECT_NEAR(P[2], 0, 2);
    // The swap interval goes to EGL; an unknown window has none.
    EXPECT_TRUE(WindowPlatform().SetSwapInterval(W.NativeWindow(), 0));
    EXPECT_TRUE(WindowPlatform().SetSwapInterval(W.NativeWindow(), 1));
    EXPECT_FALSE(WindowPlatform().SetSwapInterval(W.NativeWindow() + 100, 0));
    // Posted messages wake the loop; a quit ends it.
    auto* H = static_cast<TWindowPlatformHeadless*>(&WindowPlatform());
    int Ran = 0;
    H->PostMessage([&Ran] { ++Ran; });
    H->PostQuit();
    // With nothing left to redraw, only the two posted messages can move the loop on.
    W.SetAutoRedraw(false);
    Application().Run();
    // The message was posted ahead of the quit, so it has to run, and just once, before Run
    // returns.
    EXPECT_EQ(Ran, 1);
  }
  ApplicationFinalize();
  SetWindowPlatform(nullptr);
}

#endif  // !defined(_WIN32)
