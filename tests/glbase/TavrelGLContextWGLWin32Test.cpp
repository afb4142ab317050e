// The WGL contexts under a real driver (Mesa's llvmpipe through wine on Xvfb): a window's context
// with the pixel format chosen through the ARB call, objects shared with the first context, the
// 3.3 core profile when modern GL is forced, a request no format meets, the WGL extensions, the
// classic pixel format of a driver without the ARB ones, and the headless pbuffer context reading
// back what it drew.
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <epoxy/wgl.h>

#include <memory>
#include <string>

#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLContextWGL.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalContextBase.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelInternalWGL.h"
#include "glbase/GLBaseTestUtils.h"

using namespace tavrel;

namespace {

// A hidden window of its own class with its device context, for a TGLContextWGL.
class TTestWindow {
 public:
  TTestWindow() {
    static bool Registered = false;
    if (!Registered) {
      WNDCLASSW C{};
      C.style = CS_OWNDC;
      C.lpfnWndProc = DefWindowProcW;
      C.hInstance = GetModuleHandleW(nullptr);
      C.lpszClassName = L"TavrelWGLTestWindow";
      Registered = RegisterClassW(&C) != 0;
    }
    Window = CreateWindowExW(0, L"TavrelWGLTestWindow", L"WGL", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    DC = Window ? GetDC(Window) : nullptr;
  }
  ~TTestWindow() {
    if (DC) ReleaseDC(Window, DC);
    if (Window) DestroyWindow(Window);
  }
  HWND Window = nullptr;
  HDC DC = nullptr;
};

class WGLContext : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No WGL: " << Reason;
  }
  void TearDown() override { TGLFeatures::SetRequestCapabilities(rcAutomatic); }
};

std::unique_ptr<TGLContextWGL> MakeContext(TTestWindow& W, const TGLContextRequirements& R) {
  auto C = std::make_unique<TGLContextWGL>();
  C->WindowHandle = W.Window;
  C->DeviceContext = W.DC;
  C->Initialize(R);
  return C;
}

}  // namespace

TEST_F(WGLContext, WindowContextDrawsAndSharesObjects) {
  TTestWindow W1, W2;
  ASSERT_TRUE(W1.DC && W2.DC);
  TGLContextRequirements R(nullptr);
  auto First = MakeContext(W1, R);
  ASSERT_TRUE(First->Initialized());
  ASSERT_NE(First->RenderingContext(), nullptr);
  First->MakeCurrent();
  EXPECT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))), "");
  // The window's format has what was asked.
  PIXELFORMATDESCRIPTOR D{};
  DescribePixelFormat(W1.DC, GetPixelFormat(W1.DC), sizeof(D), &D);
  EXPECT_GE(D.cDepthBits, 24);
  EXPECT_GE(D.cStencilBits, 8);
  EXPECT_TRUE(D.dwFlags & PFD_DOUBLEBUFFER);
  GLuint Texture = 0;
  glGenTextures(1, &Texture);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glFinish();
  EXPECT_NE(PlatformGLExtensions().find("WGL_ARB_pixel_format"), std::string::npos) << PlatformGLExtensions();

  // The second shares the first's objects.
  auto Second = MakeContext(W2, R);
  Second->MakeCurrent();
  EXPECT_TRUE(glIsTexture(Texture));
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Second->SwapBuffers();
  Second->Finalize();
  First->MakeCurrent();
  glDeleteTextures(1, &Texture);
  First->Finalize();
  EXPECT_EQ(TGLContext::InitializedContextsCount(), 0);
}

TEST_F(WGLContext, ForcedModernIsCore) {
  TGLFeatures::SetRequestCapabilities(rcForceModern);
  TTestWindow W;
  TGLContextRequirements R(nullptr);
  auto C = MakeContext(W, R);
  C->MakeCurrent();
  GLint Mask = 0, Major = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &Mask);
  glGetIntegerv(GL_MAJOR_VERSION, &Major);
  EXPECT_TRUE(Mask & GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_GE(Major, 3);
  C->Finalize();
}

TEST_F(WGLContext, RequestNoFormatMeets) {
  TTestWindow W;
  TGLContextRequirements R(nullptr);
  R.MultiSampling = 64;
  TGLContextWGL C;
  C.WindowHandle = W.Window;
  C.DeviceContext = W.DC;
  try {
    C.Initialize(R);
    FAIL() << "a 64-sample format";
  } catch (const EGLContextNotPossible& E) {
    EXPECT_EQ(std::string(E.what()),
              "wglChoosePixelFormatARB: pixel format with requested attributes (" + R.RequestedBufferAttributes() +
                  ") not found");
  }
  EXPECT_FALSE(C.Initialized());
  EXPECT_EQ(TGLContext::InitializedContextsCount(), 0);
}

TEST_F(WGLContext, HeadlessPbufferReadsBack) {
  TGLContextEGL C;
  C.Width = 40;
  C.Height = 30;
  C.Open();
  EXPECT_GE(C.ProvidedDepthBits(), 24);
  EXPECT_GE(C.ProvidedStencilBits(), 8);
  EXPECT_NE(C.NativeContext(), nullptr);
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char Pixel[4] = {};
  glReadPixels(39, 29, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);
  EXPECT_EQ(Pixel[0], 64);
  EXPECT_EQ(Pixel[1], 128);
  EXPECT_EQ(Pixel[2], 191);
  C.Close();
}

// The choice of the window's pixel format by what the driver offers: the classic
// ChoosePixelFormat without the ARB extensions (with the log line), and multisampling refused
// without WGL_ARB_multisample.
TEST_F(WGLContext, PixelFormatByTheDriversExtensions) {
  tavrel::testing::TLogCollector Log;
  TGLContextRequirements R(nullptr);
  {
    TTestWindow W;
    wgl::TExtensions None;
    wgl::SetWindowPixelFormat(W.DC, R, None);
    EXPECT_EQ(Log.CountContaining("wglGetExtensionsStringARB not available, using classic ChoosePixelFormat"), 1);
    PIXELFORMATDESCRIPTOR D{};
    DescribePixelFormat(W.DC, GetPixelFormat(W.DC), sizeof(D), &D);
    EXPECT_GE(D.cDepthBits, 24);
    EXPECT_GE(D.cStencilBits, 8);
    EXPECT_TRUE(D.dwFlags & PFD_DOUBLEBUFFER);
  }
  {
    TTestWindow W;
    wgl::TExtensions NoPixelFormat;
    NoPixelFormat.ExtensionsString = true;
    wgl::SetWindowPixelFormat(W.DC, R, NoPixelFormat);
    EXPECT_EQ(Log.CountContaining("WGL_ARB_pixel_format not available, using classic ChoosePixelFormat"), 1);
    EXPECT_NE(GetPixelFormat(W.DC), 0);
  }
  {
    TTestWindow W;
    wgl::TExtensions E;
    {
      wgl::TTemporaryWindow Temporary;
      E = Temporary.Extensions;
    }
    ASSERT_TRUE(E.PixelFormat);
    E.Multisample = false;
    R.MultiSampling = 4;
    try {
      wgl::SetWindowPixelFormat(W.DC, R, E);
      FAIL() << "multisampling without WGL_ARB_multisample";
    } catch (const EGLContextNotPossible& Error) {
      EXPECT_EQ(std::string(Error.what()), "Multisampling (4 samples) requested, but WGL_ARB_multisample not supported");
    }
  }
}
