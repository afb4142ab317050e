// Helpers of the screen-effect tests (and of their benchmark): the grayscale effect, a control
// whose content is coloured rectangles and whose effects are programs the test gives, and a
// headless context with a container around it.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalContextBase.h"
#include "glbase/TavrelRenderContext.h"
#include "images/TavrelImages.h"
#include "render/TavrelScreenEffects.h"
#include "ui/UITestUtils.h"

namespace tavrel::testing {

// The luminance of the screen's colour (weights 0.299, 0.587, 0.114) in all three channels.
inline constexpr const char* GrayscaleEffectCode =
    "void main(void)\n"
    "{\n"
    "  vec4 color = screenf_get_original_color();\n"
    "  float gray = dot(color.rgb, vec3(0.299, 0.587, 0.114));\n"
    "  gl_FragColor = vec4(gray, gray, gray, color.a);\n"
    "}\n";

// A linked effect of Code (null with the error text in Error when it does not link).
inline std::unique_ptr<TGLSLScreenEffect> MakeScreenEffect(const std::string& Code, bool NeedsDepth = false,
                                                           std::string* Error = nullptr) {
  auto Effect = std::make_unique<TGLSLScreenEffect>();
  Effect->NeedsDepth = NeedsDepth;
  Effect->AttachScreenEffectShader(Code);
  try {
    Effect->Link();
  } catch (const EGLSLError& E) {
    if (Error) *Error = E.what();
    return nullptr;
  }
  return Effect;
}

// A control drawing its Rectangles (container pixels) as content, with Effects as its extra
// screen effects (a null entry stands for an effect without a program).
class TTestScreenEffects : public TTavrelScreenEffects {
 public:
  using TTavrelScreenEffects::TTavrelScreenEffects;
  std::vector<std::pair<TFloatRectangle, TTavrelColor>> Rectangles;
  std::vector<TGLSLProgram*> Effects;
  bool EffectsNeedDepth = false;
  int ContentRenders = 0;

 protected:
  void RenderContent() override {
    ++ContentRenders;
    // 2D drawing is in pixels of the viewport: the control's rectangle while it captures, else
    // the container's.
    const TRectangle& V = RenderContext()->Viewport();
    for (const auto& [Rect, Color] : Rectangles)
      DrawRectangle(TFloatRectangle(Rect.Left - float(V.Left), Rect.Bottom - float(V.Bottom), Rect.Width, Rect.Height),
                    Color);
  }
  TGLSLProgram* InternalExtraGetScreenEffects(int32_t Index) override { return Effects.at(size_t(Index)); }
  int32_t InternalExtraScreenEffectsCount() override { return static_cast<int32_t>(Effects.size()); }
  bool InternalExtraScreenEffectsNeedDepth() override { return EffectsNeedDepth; }
};

// A headless context of Width x Height (MultiSampling samples) with a container of that size.
class TScreenEffectsHarness {
 public:
  TScreenEffectsHarness(int32_t Width, int32_t Height, uint32_t MultiSampling = 1) : Container(Width, Height) {
    Context = std::make_unique<TGLContextEGL>();
    Context->Width = Width;
    Context->Height = Height;
    TGLContextRequirements Requirements(nullptr);
    Requirements.MultiSampling = MultiSampling;
    Context->Open(&Requirements);
    Container.BackgroundColor = {0, 0, 0, 1};
  }
  ~TScreenEffectsHarness() {
    Container.Controls().Clear();
    Context->Close();
  }
  TScreenEffectsHarness(const TScreenEffectsHarness&) = delete;
  TScreenEffectsHarness& operator=(const TScreenEffectsHarness&) = delete;

  std::unique_ptr<TRGBImage> Frame() { return Container.SaveScreen(Container.Rect()); }

  std::unique_ptr<TGLContextEGL> Context;
  test::TTestContainer Container;
};

}  // namespace tavrel::testing
