#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "files/TavrelComponentSerialize.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalContextBase.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelUIDesign.h"
#include "ui/TavrelUIShapes.h"
#include "ui/UIDemoPanel.h"
#include "ui/UITestUtils.h"

namespace tavrel {
namespace {

using test::TTestContainer;

// A headless context of Width x Height with StencilBits of stencil.
class StandardRender : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    RegisterComponentSerialize();
    RegisterUIControls();
  }
  void Open(int32_t W, int32_t H, uint32_t StencilBits) {
    Context = std::make_unique<TGLContextEGL>();
    Context->Width = W;
    Context->Height = H;
    TGLContextRequirements Req(nullptr);
    Req.StencilBits = StencilBits;
    Context->Open(&Req);
  }
  void TearDown() override {
    if (Context) Context->Close();
    FreeDefaultUIFont();
  }
  std::unique_ptr<TGLContextEGL> Context;
};

std::array<int, 3> Pixel(const TRGBImage& Image, int X, int Y) {
  const uint8_t* P = reinterpret_cast<const uint8_t*>(Image.PixelPtr(static_cast<uint32_t>(X), static_cast<uint32_t>(Y)));
  return {P[0], P[1], P[2]};
}

// A red rectangle under a mask of a white circle of radius 32 in the middle of 128 x 128.
std::unique_ptr<TRGBImage> RenderMask(TMaskRendering Mode) {
  TTestContainer C(128, 128);
  C.BackgroundColor = {0, 0, 0, 1};
  TComponent Owner(nullptr);
  auto* Mask = new TTavrelMask(&Owner);
  Mask->SetFullSize(true);
  Mask->SetMaskRendering(Mode);
  auto* Circle = new TTavrelShape(&Owner);
  Circle->SetShapeType(stCircle);
  Circle->SetWidth(64);
  Circle->SetHeight(64);
  Circle->AnchorHorizontal(hpMiddle);
  Circle->AnchorVertical(vpMiddle);
  Mask->Mask()->InsertFront(Circle);
  auto* Red = new TTavrelRectangleControl(&Owner);
  Red->SetFullSize(true);
  Red->SetColor({1, 0, 0, 1});
  Mask->InsertFront(Red);
  C.Controls().InsertFront(Mask);
  std::unique_ptr<TRGBImage> Image = C.SaveScreen(C.Rect());
  C.Controls().Clear();
  return Image;
}

TEST_F(StandardRender, MaskWithStencil) {
  Open(128, 128, 8);
  if (GLFeatures()->StencilBits == 0) GTEST_SKIP() << "The headless context has no stencil buffer";
  const std::array<int, 3> Red{255, 0, 0}, Black{0, 0, 0}, White{255, 255, 255};
  struct TCase {
    TMaskRendering Mode;
    std::array<int, 3> Inside, Outside;
  };
  for (const TCase& T : {TCase{mrChildrenWhereMask, Red, Black}, TCase{mrChildrenWhereNoMask, Black, Red},
                         TCase{mrChildrenIgnoreMask, Red, Red}, TCase{mrMask, White, Black}}) {
    SCOPED_TRACE(int(T.Mode));
    std::unique_ptr<TRGBImage> Image = RenderMask(T.Mode);
    EXPECT_EQ(Pixel(*Image, 64, 64), T.Inside);
    EXPECT_EQ(Pixel(*Image, 64 + 28, 64), T.Inside);  // inside the circle, near its rim
    EXPECT_EQ(Pixel(*Image, 5, 5), T.Outside);        // a corner
    EXPECT_EQ(Pixel(*Image, 64 + 36, 64), T.Outside);  // just outside the rim
    EXPECT_EQ(Pixel(*Image, 64 + 25, 64 + 25), T.Outside);  // in the square, out of the circle
  }
}

TEST_F(StandardRender, MaskWithoutStencilShowsChildrenInFull) {
  Open(128, 128, 0);
  // Mesa may give a stencil buffer even when none is asked for: the features say there is none.
  const int32_t Saved = GLFeatures()->StencilBits;
  GLFeatures()->StencilBits = 0;
  struct TRestore {
    int32_t Bits;
    ~TRestore() {
      if (GLFeatures()) GLFeatures()->StencilBits = Bits;
    }
  } Restore{Saved};
  for (TMaskRendering Mode : {mrChildrenWhereMask, mrChildrenWhereNoMask}) {
    std::unique_ptr<TRGBImage> Image = RenderMask(Mode);
    EXPECT_EQ(Pixel(*Image, 64, 64), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(*Image, 5, 5), (std::array<int, 3>{255, 0, 0}));
  }
}

// The standard controls drawn headless against the reviewed image in tests/data/ui. With
// TAVREL_UPDATE_REFERENCE set, the image is written there instead.
TEST_F(StandardRender, DemoPanelMatchesReference) {
  Open(480, 400, 8);
  TTestContainer C(480, 400);
  TComponent Owner(nullptr);
  C.Controls().InsertFront(test::BuildDemoPanel(&Owner));
  // One update lays out the scroll bar.
  C.EventUpdate();
  std::unique_ptr<TRGBImage> Image = C.SaveScreen(C.Rect());
  C.Controls().Clear();
  ASSERT_TRUE(Image);
  const std::string Reference = std::string(TAVREL_TEST_DATA) + "/ui/demo-panel.png";
  if (std::getenv("TAVREL_UPDATE_REFERENCE")) {
    SaveImage(*Image, Reference);
    GTEST_SKIP() << "Reference written to " << Reference;
  }
  std::unique_ptr<TTavrelImage> Expected = LoadImage(Reference, TImageClasses{&TRGBImage::StaticClass()});
  ASSERT_TRUE(Expected);
  ASSERT_EQ(Expected->Width(), Image->Width());
  ASSERT_EQ(Expected->Height(), Image->Height());
  const auto& E = dynamic_cast<const TRGBImage&>(*Expected);
  int Different = 0, MaxDifference = 0;
  for (uint32_t Y = 0; Y < Image->Height(); ++Y)
    for (uint32_t X = 0; X < Image->Width(); ++X) {
      const uint8_t* A = reinterpret_cast<const uint8_t*>(Image->PixelPtr(X, Y));
      const uint8_t* B = reinterpret_cast<const uint8_t*>(E.PixelPtr(X, Y));
      int D = 0;
      for (int K = 0; K < 3; ++K) D = std::max(D, std::abs(int(A[K]) - int(B[K])));
      MaxDifference = std::max(MaxDifference, D);
      if (D > 8) ++Different;
    }
  // Rasterisation may differ in a few edge pixels between driver versions.
  EXPECT_LT(Different, 200) << "max difference " << MaxDifference;
}

}  // namespace
}  // namespace tavrel
