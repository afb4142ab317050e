// What a window asks of its OpenGL framebuffer, and the base of the platform context objects:
// their life cycle and the list of initialised contexts through which new contexts share GL
// objects with the first one.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelPropertyAccess.h"

namespace tavrel {

// The platform cannot give a context that meets the requirements.
TAVREL_EXCEPTION(EGLContextNotPossible, Exception);

class TGLContextRequirements : public TComponent {
  TAVREL_COMPONENT(TGLContextRequirements, TComponent)

 public:
  explicit TGLContextRequirements(TComponent* Owner) : TComponent(Owner) {}

  bool DoubleBuffer = true;
  uint32_t RedBits = 0;
  uint32_t GreenBits = 0;
  uint32_t BlueBits = 0;
  uint32_t DepthBits = 24;
  uint32_t AlphaBits = 0;
  uint32_t StencilBits = 8;
  // Samples per pixel; 0 or 1 is no multisampling.
  uint32_t MultiSampling = 1;

  // The sum of the three colour sizes; setting c gives red and blue c div 3, green the rest.
  uint32_t ColorBits() const { return RedBits + GreenBits + BlueBits; }
  void SetColorBits(uint32_t Value);

  // "double buffered, with 24-bits sized depth buffer, ..." for messages.
  std::string RequestedBufferAttributes() const;
  // EGLContextNotPossible when the provided stencil, depth, alpha or sample count is below the
  // request (checked in that order). ProviderName is the platform call that chose the format.
  void CheckRequestedBufferAttributes(const std::string& ProviderName, uint32_t ProvidedStencilBits,
                                      uint32_t ProvidedDepthBits, uint32_t ProvidedAlphaBits,
                                      uint32_t ProvidedMultiSampling) const;

  static void Publish(TPropertyTable& T) {
    using C = TGLContextRequirements;
    T.Bool("DoubleBuffer", &C::DoubleBuffer, &C::DoubleBuffer, true);
    T.Integer("RedBits", &C::RedBits, &C::RedBits, 0);
    T.Integer("GreenBits", &C::GreenBits, &C::GreenBits, 0);
    T.Integer("BlueBits", &C::BlueBits, &C::BlueBits, 0);
    T.Integer("ColorBits", &C::ColorBits, &C::SetColorBits, 0).NotStored();
    T.Integer("DepthBits", &C::DepthBits, &C::DepthBits, 24);
    T.Integer("AlphaBits", &C::AlphaBits, &C::AlphaBits, 0);
    T.Integer("StencilBits", &C::StencilBits, &C::StencilBits, 8);
    T.Integer("MultiSampling", &C::MultiSampling, &C::MultiSampling, 1);
  }
};

// A platform OpenGL context. Initialize, Finalize, MakeCurrent and SwapBuffers drive the
// platform operations that a subclass implements.
class TGLContext {
 public:
  TGLContext() = default;
  // Warns when the context is still initialised (the platform context is not released here).
  virtual ~TGLContext();
  TGLContext(const TGLContext&) = delete;
  TGLContext& operator=(const TGLContext&) = delete;

  bool Initialized() const { return FInitialized; }

  // Creates the platform context once; when that fails, releases what was made and rethrows.
  void Initialize(const TGLContextRequirements& Requirements);
  void Finalize();
  void MakeCurrent() { MakeCurrentCore(); }
  void SwapBuffers() { SwapBuffersCore(); }

  // The number of initialised contexts, and the first of them (null when none): a new context
  // shares its GL objects with that one.
  static int32_t InitializedContextsCount();
  static TGLContext* SharedContext();

 protected:
  // Raises EGLContextNotPossible when the requirements cannot be met.
  virtual void InitializeCore(const TGLContextRequirements& Requirements) = 0;
  // Also called after a failed InitializeCore: copes with a partly made context.
  virtual void FinalizeCore() = 0;
  virtual void MakeCurrentCore() = 0;
  virtual void SwapBuffersCore() = 0;

 private:
  bool FInitialized = false;
};

// Module finalisation: forgets the list of initialised contexts.
void FinalizeContextBase();

}  // namespace tavrel
