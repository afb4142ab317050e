// The window drawing for real: the recording platform with headless EGL contexts, so the
// loading screen and screenshots can be read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/LogTestUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelImagePersistent.h"
#include "glbase/TavrelRenderContext.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIControls.h"
#include "window/TavrelWindow.h"
#include "window/platform/TavrelWindowPlatformFake.h"

using namespace tavrel;

namespace {

using TPixel = std::array<int, 3>;

// The pixel is read through TTavrelImage, so the image passed in must be one; the cast's result is
// used without a test. Y counts in the same direction as the controls' translation.
TPixel PixelOf(const TEncodedImage& Image, uint32_t X, uint32_t Y) {
  const auto* I = dynamic_cast<const TTavrelImage*>(&Image);
  const uint8_t* P = I->PixelPtr(X, Y);
  return {P[0], P[1], P[2]};
}

// A square of one colour drawn through its border strips.
class TFilled : public TTavrelUserInterface {
 public:
  // Two strips of 20 meet in the middle of a side of 40, so the border covers the whole square and
  // no other drawing is needed.
  TFilled(const TTavrelColor& Color, float X, float Y) : TTavrelUserInterface(nullptr) {
    SetWidth(40);
    SetHeight(40);
    SetTranslation({X, Y});
    Border()->SetAllSides(20);
    SetBorderColor(Color);
  }
};

class WindowGL : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    // A skip here returns before Fake is set, and TearDown still runs afterwards.
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    auto P = std::make_unique<TWindowPlatformFake>();
    Fake = P.get();
    // Must be set before a window opens: without it the recording platform gives windows no OpenGL
    // context.
    Fake->UseHeadlessGL = true;
    SetWindowPlatform(std::move(P));
    ApplicationFinalize();
    RegisterUIControls();
  }
  void TearDown() override {
    // Fake is null when SetUp skipped, and then there is nothing to undo.
    if (!Fake) return;
    // The application ends while the platform is still in place, because ending it can call the
    // platform, for instance to restore a display mode.
    ApplicationFinalize();
    FinalizeUIControls();
    SetWindowPlatform(nullptr);
  }
  TWindowPlatformFake* Fake = nullptr;
};

}  // namespace

TEST_F(WindowGL, LoadingScreenIsTheFirstFrame) {
  TTavrelTheme& T = *Theme();
  // Pure red behind a white image tinted pure green gives exact 0 and 255 channels, so the pixels
  // can be compared without a tolerance.
  T.LoadingScreenBackgroundColor = {1, 0, 0, 1};
  T.LoadingImageColor = {0, 1, 0, 1};
  // A plain white 100 x 50 loading image: at 320 x 180 against the 1600 x 900 reference it is
  // drawn at a fifth, 20 x 10, in the middle.
  TRGBImage Loading(100, 50);
  Loading.Clear(TVector4Byte{255, 255, 255, 255});
  T.Images(tiLoading)->SetImage(&Loading);

  TTavrelWindow W;
  W.SetWidth(320);
  W.SetHeight(180);
  std::unique_ptr<TRGBImage> Seen;
  // OnInitialize is called from inside Open, when the loading frame is the only thing drawn so
  // far, so this is the moment to read it back.
  Application().OnInitialize = [&] { Seen = SaveScreenRGB(W.Rect(), cbBack); };
  W.Open();
  ASSERT_TRUE(W.HasOpenGL());
  ASSERT_TRUE(Seen);
  // The 20 x 10 image centred in 320 x 180 covers X 150 to 170 and Y 85 to 95. 152,87 is just
  // inside its corner, while X 147 and 173 and Y 82 lie just outside.
  EXPECT_EQ(PixelOf(*Seen, 160, 90), (TPixel{0, 255, 0}));
  EXPECT_EQ(PixelOf(*Seen, 152, 87), (TPixel{0, 255, 0}));
  EXPECT_EQ(PixelOf(*Seen, 147, 90), (TPixel{255, 0, 0}));
  EXPECT_EQ(PixelOf(*Seen, 173, 90), (TPixel{255, 0, 0}));
  EXPECT_EQ(PixelOf(*Seen, 160, 82), (TPixel{255, 0, 0}));
  EXPECT_EQ(PixelOf(*Seen, 2, 2), (TPixel{255, 0, 0}));
  // The loading frame ends with a swap; nothing rendered it through the container.
  EXPECT_EQ(Fake->CallsStartingWith("SwapBuffers").size(), 1u);
  W.Close();
  // Loading is a local, so the theme must let go of it before the test returns.
  T.Images(tiLoading)->SetImage(nullptr);
}

TEST_F(WindowGL, SaveScreenRendersTheControls) {
  TTavrelWindow W;
  W.SetWidth(128);
  W.SetHeight(112);
  W.Open();
  ASSERT_TRUE(W.HasOpenGL());
  EXPECT_EQ(RenderContext(), W.OwnRenderContext());
  EXPECT_EQ(RenderContext()->Viewport().Width, 128u);
  W.Container().BackgroundColor = {0, 0, 1, 1};
  TFilled Red({1, 0, 0, 1}, 10, 10);
  W.Controls().InsertFront(&Red);

  std::unique_ptr<TRGBImage> Image = W.Container().SaveScreenAll();
  ASSERT_TRUE(Image);
  EXPECT_EQ(Image->Width(), 128u);
  EXPECT_EQ(Image->Height(), 112u);
  // The square spans 10 to 50 on both axes. Counted from the opposite edge, row 20 would be row 91
  // and miss it, so this also checks the image's orientation.
  EXPECT_EQ(PixelOf(*Image, 20, 20), (TPixel{255, 0, 0}));
  EXPECT_EQ(PixelOf(*Image, 100, 80), (TPixel{0, 0, 255}));

  // The process id keeps test programs running at the same time from sharing the file.
  const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("tavrel_window_screen_" + std::to_string(::getpid()) + ".png");
  {
    tavrel::testing::TLogLines Log;
    W.SaveScreen(File.string());
    bool Logged = false;
    for (const std::string& L : Log.Lines())
      if (L.find("Screen saved to " + File.string()) != std::string::npos) Logged = true;
    EXPECT_TRUE(Logged);
  }
  std::unique_ptr<TEncodedImage> Saved = LoadEncodedImage(File.string());
  // Removed before the assertion, so a failed load leaves no file behind.
  std::filesystem::remove(File);
  ASSERT_TRUE(Saved);
  EXPECT_EQ(PixelOf(*Saved, 20, 20), (TPixel{255, 0, 0}));
  EXPECT_EQ(PixelOf(*Saved, 100, 80), (TPixel{0, 0, 255}));
  // Red is declared after W and destroyed first, so it has to leave the window's controls here.
  W.Controls().Remove(&Red);
}

TEST_F(WindowGL, EachWindowCarriesItsRenderContext) {
  TTavrelWindow A, B;
  A.SetWidth(100);
  A.SetHeight(100);
  B.SetWidth(150);
  B.SetHeight(120);
  A.Open();
  B.Open();
  // The window opened last is the current one.
  EXPECT_EQ(RenderContext(), B.OwnRenderContext());
  A.MakeCurrent();
  EXPECT_EQ(RenderContext(), A.OwnRenderContext());
  EXPECT_NE(A.OwnRenderContext(), B.OwnRenderContext());
  // A full-screen switch reopens the window with a new context that draws again.
  A.SetFullScreen(true);
  A.UpdateFrame();
  EXPECT_FALSE(A.Closed());
  ASSERT_TRUE(A.HasOpenGL());
  EXPECT_EQ(RenderContext(), A.OwnRenderContext());
  A.Container().BackgroundColor = {0, 1, 0, 1};
  std::unique_ptr<TRGBImage> Image = A.Container().SaveScreenAll();
  EXPECT_EQ(PixelOf(*Image, 50, 50), (TPixel{0, 255, 0}));
  A.Close(false);
  EXPECT_EQ(A.OwnRenderContext(), nullptr);
  // Closing the current window leaves no render context current, even though B is still open; B
  // has to be made current explicitly.
  EXPECT_EQ(RenderContext(), nullptr);
  B.MakeCurrent();
  EXPECT_EQ(RenderContext(), B.OwnRenderContext());
  B.Close();
  EXPECT_EQ(RenderContext(), nullptr);
}
