// Blending of the blended pass: on for the pass, the factors (and the constant colour) of each
// shape from its BlendMode node or else its render options, off at the end.
#pragma once

#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelColors.h"

namespace tavrel {

class TShape;
class TTavrelRenderOptions;

class TBlendingRenderer {
 public:
  // The blended pass is in progress.
  bool BlendingActive = false;

  // Depth writing off, blending on with the default factors.
  void RenderBegin();
  // Sets the shape's factors (during the blended pass only).
  void BeforeRenderShape(TShape* Shape, const TTavrelRenderOptions* RenderOptions);
  // Depth writing back on, blending off (nothing outside the pass).
  void RenderEnd();

  // The factors and constant colour of a shape.
  static void ShapeFactors(TShape* Shape, const TTavrelRenderOptions* RenderOptions,
                           TBlendingSourceFactor& SourceFactor, TBlendingDestinationFactor& DestinationFactor,
                           TVector4& ConstantColor);
};

// Whether either factor reads the constant colour.
bool BlendingUsesConstantColor(TBlendingSourceFactor SourceFactor, TBlendingDestinationFactor DestinationFactor);

}  // namespace tavrel
