// Drawing helpers shared by the standard controls.
#pragma once

#include "glbase/TavrelImagePersistent.h"
#include "math/TavrelColors.h"

namespace tavrel {

// Component-wise product.
inline TTavrelColor MultiplyColors(const TTavrelColor& A, const TTavrelColor& B) {
  return {A.X * B.X, A.Y * B.Y, A.Z * B.Z, A.W * B.W};
}

// Draws Image into Rect with its corners scaled by ScaleCorners and, when Tint is given, its
// colour multiplied by Tint; the stored colour, corner scale and change handler are restored
// afterwards (also when drawing fails), so the image reports no change.
inline void DrawImageTemporarily(TTavrelImagePersistent& Image, const TFloatRectangle& Rect, float ScaleCorners,
                                 const TTavrelColor* Tint = nullptr) {
  Image.SaveDrawParams(ScaleCorners);
  try {
    if (Tint) Image.SetColor(MultiplyColors(Image.Color(), *Tint));
    Image.Draw(Rect);
  } catch (...) {
    Image.RestoreDrawParams();
    throw;
  }
  Image.RestoreDrawParams();
}

}  // namespace tavrel
