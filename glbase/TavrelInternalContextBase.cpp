/*
 * Compares what a platform pixel format delivered with what was asked, and runs the life cycle of
 * a context around the Core methods of its subclass. A successful Initialize appends the context
 * to one list for the whole process; Finalize or the destructor takes it out again. The front of
 * that list is the context that new ones share GL objects with, so the order of entries matters.
 * The list holds plain pointers and is absent before the first Initialize and after
 * FinalizeContextBase, so its readers test for null first.
 */
#include "glbase/TavrelInternalContextBase.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"

namespace tavrel {

namespace {

struct TContextsState {
  // The initialised contexts in initialisation order (not owned); made on the first one.
  std::unique_ptr<std::vector<TGLContext*>> List;
  bool Finalized = false;
};

TContextsState& ContextsState() {
  static TContextsState S;
  return S;
}

// Returns whether the context was listed; the destructor uses this to tell a context still
// initialised from one already finalised. Erasing keeps the order of the rest: with A, B, C
// listed, removing A makes B the shared context.
bool RemoveFromList(TGLContext* Context) {
  auto& List = ContextsState().List;
  if (!List) return false;
  auto It = std::find(List->begin(), List->end(), Context);
  if (It == List->end()) return false;
  List->erase(It);
  return true;
}

}  // namespace

// Green takes the remainder, so the three sizes add up to Value again: 16 gives red 5, green 6,
// blue 5, and 32 gives 10, 12, 10.
void TGLContextRequirements::SetColorBits(uint32_t Value) {
  RedBits = Value / 3;
  BlueBits = Value / 3;
  GreenBits = Value - 2 * (Value / 3);
}

std::string TGLContextRequirements::RequestedBufferAttributes() const {
  std::string R = DoubleBuffer ? "double buffered" : "single buffered";
  if (ColorBits() > 0)
    R += Format(", with RGB colors bits (%d, %d, %d) (total %d color bits)", RedBits, GreenBits, BlueBits, ColorBits());
  if (DepthBits != 0) R += Format(", with %d-bits sized depth buffer", DepthBits);
  if (StencilBits != 0) R += Format(", with %d-bits sized stencil buffer", StencilBits);
  if (AlphaBits != 0) R += Format(", with %d-bits sized alpha channel", AlphaBits);
  if (MultiSampling > 1) R += Format(", with multisampling (%d samples)", MultiSampling);
  return R;
}

void TGLContextRequirements::CheckRequestedBufferAttributes(const std::string& ProviderName,
                                                            uint32_t ProvidedStencilBits, uint32_t ProvidedDepthBits,
                                                            uint32_t ProvidedAlphaBits,
                                                            uint32_t ProvidedMultiSampling) const {
  // A request of 0 bits is met by whatever is provided, as the sizes are unsigned; more bits than
  // requested also pass.
  auto Check = [&](const char* BufferName, uint32_t Provided, uint32_t Requested) {
    if (Provided < Requested)
      throw EGLContextNotPossible(
          Format("%s provided OpenGL context with %s %d-bits sized but at least %d-bits sized is required",
                 ProviderName, BufferName, Provided, Requested));
  };
  Check("stencil buffer", ProvidedStencilBits, StencilBits);
  Check("depth buffer", ProvidedDepthBits, DepthBits);
  Check("alpha channel", ProvidedAlphaBits, AlphaBits);
  if (MultiSampling > 1 && ProvidedMultiSampling < MultiSampling)
    throw EGLContextNotPossible(
        Format("%s provided OpenGL context with %d samples for multisampling (<= 1 means that no multisampling was "
               "provided) but at last %d samples for multisampling is required",
               ProviderName, ProvidedMultiSampling, MultiSampling));
}

// FinalizeCore cannot be called here, because the subclass part is already destroyed. The entry is
// still removed, so that SharedContext does not return a dangling pointer.
TGLContext::~TGLContext() {
  if (RemoveFromList(this))
    LogWarning("TGLContext", "Destroying TGLContext instance with initialized OpenGL context; you should call Finalize first");
}

void TGLContext::Initialize(const TGLContextRequirements& Requirements) {
  if (FInitialized) return;
  try {
    InitializeCore(Requirements);
  } catch (...) {
    // FInitialized is still false, so Finalize would return without doing anything; hence the
    // direct call. A later Initialize may try again.
    FinalizeCore();
    throw;
  }
  FInitialized = true;
  auto& List = ContextsState().List;
  if (!List) List = std::make_unique<std::vector<TGLContext*>>();
  List->push_back(this);
}

void TGLContext::Finalize() {
  if (!FInitialized) return;
  FinalizeCore();
  FInitialized = false;
  // The platform context is already released at this point; what is skipped is the bookkeeping.
  if (!ContextsState().List) {
    LogWarning("TGLContext",
               "Finalizing TGLContext instance after finalization of TavrelInternalContextBase unit, we no longer "
               "track currently initialized contexts");
    return;
  }
  RemoveFromList(this);
}

int32_t TGLContext::InitializedContextsCount() {
  const auto& List = ContextsState().List;
  return List ? static_cast<int32_t>(List->size()) : 0;
}

TGLContext* TGLContext::SharedContext() {
  const auto& List = ContextsState().List;
  return List && !List->empty() ? List->front() : nullptr;
}

void FinalizeContextBase() { ContextsState().List.reset(); }

}  // namespace tavrel
