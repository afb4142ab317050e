/*
 * Builds the ray through a pixel in two stages. Constructing a TRaysWindow fixes an orthogonal
 * camera frame and the image rectangle; PrimaryRay then maps the pixel centre onto that rectangle,
 * giving U along Side and V along Up. Perspective and frustum rays start at the camera and differ
 * in direction, while orthographic rays share the direction and differ in origin. The free
 * function runs both stages for a single pixel.
 */
#include "math/TavrelInternalRays.h"

#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelUtils.h"
#include "math/TavrelVectorGeometry.h"

namespace tavrel {

namespace {

// The pixel centre mapped linearly from 0 .. Size onto Low .. High, in double precision.
float MapPixel(float Pixel, float Size, float Low, float High) {
  // With Size 100 and a range of -1 to 1, pixel 0 gives -0.99 and pixel 99 gives 0.99.
  return static_cast<float>(RemapValue(static_cast<double>(Pixel) + 0.5, 0, Size, Low, High));
}

// Angle is in radians; a right angle gives 2, the extent seen at distance 1.
float ImageSize(float Angle) { return static_cast<float>(2 * std::tan(static_cast<double>(Angle) / 2)); }

}  // namespace

TRaysWindow::TRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection, const TVector3& ACamUp)
    : FCamPosition(ACamPosition), FCamDirection(ACamDirection), FCamUp(ACamUp) {
  // Has to come before the cross product: with Up orthogonal and both vectors of unit length, Side
  // has unit length too, and U and V measure true distances. Direction (0, 0, -1) and Up (0, 1, 0)
  // give Side (1, 0, 0).
  MakeVectorOrthogonal(FCamUp, FCamDirection);
  FCamSide = TVector3::CrossProduct(FCamDirection, FCamUp);
}

std::unique_ptr<TRaysWindow> TRaysWindow::CreateDescendant(const TVector3& ACamPosition, const TVector3& ACamDirection,
                                                           const TVector3& ACamUp, const TProjection& Projection) {
  // There is no default case, so a value outside the enum drops out of the switch to the throw.
  switch (Projection.ProjectionType) {
    case ptOrthographic:
      return std::make_unique<TOrthographicRaysWindow>(ACamPosition, ACamDirection, ACamUp, Projection);
    case ptPerspective:
      return std::make_unique<TPerspectiveRaysWindow>(ACamPosition, ACamDirection, ACamUp, Projection);
    case ptFrustum: return std::make_unique<TFrustumRaysWindow>(ACamPosition, ACamDirection, ACamUp, Projection);
  }
  throw EInternalError("TRaysWindow.CreateDescendant:ProjectionType?");
}

TPerspectiveRaysWindow::TPerspectiveRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection,
                                               const TVector3& ACamUp, const TProjection& Projection)
    : TRaysWindow(ACamPosition, ACamDirection, ACamUp),
      FWindowWidth(ImageSize(Projection.PerspectiveAnglesRad.X)),
      FWindowHeight(ImageSize(Projection.PerspectiveAnglesRad.Y)) {}

void TPerspectiveRaysWindow::PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, TVector3& RayOrigin,
                                        TVector3& RayDirection) const {
  RayOrigin = FCamPosition;
  const float U = MapPixel(X, ScreenWidth, -FWindowWidth / 2, FWindowWidth / 2);
  const float V = MapPixel(Y, ScreenHeight, -FWindowHeight / 2, FWindowHeight / 2);
  // Adding the unit direction unscaled puts the image at distance 1, which ImageSize assumes;
  // normalising comes last because U and V lengthen the sum.
  RayDirection = (FCamSide * U + FCamUp * V + FCamDirection).Normalize();
}

TFrustumRaysWindow::TFrustumRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection,
                                       const TVector3& ACamUp, const TProjection& Projection)
    : TRaysWindow(ACamPosition, ACamDirection, ACamUp), FDimensions(Projection.Dimensions) {}

void TFrustumRaysWindow::PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, TVector3& RayOrigin,
                                    TVector3& RayDirection) const {
  RayOrigin = FCamPosition;
  // Left and Right are independent, so the view may be off-centre: from -1 to 3, the middle of the
  // window lies at U = 1.
  const float U = MapPixel(X, ScreenWidth, FDimensions.Left, FDimensions.Right());
  const float V = MapPixel(Y, ScreenHeight, FDimensions.Bottom, FDimensions.Top());
  RayDirection = (FCamSide * U + FCamUp * V + FCamDirection).Normalize();
}

TOrthographicRaysWindow::TOrthographicRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection,
                                                 const TVector3& ACamUp, const TProjection& Projection)
    : TRaysWindow(ACamPosition, ACamDirection, ACamUp), FDimensions(Projection.Dimensions) {}

void TOrthographicRaysWindow::PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight,
                                         TVector3& RayOrigin, TVector3& RayDirection) const {
  const float U = MapPixel(X, ScreenWidth, FDimensions.Left, FDimensions.Right());
  const float V = MapPixel(Y, ScreenHeight, FDimensions.Bottom, FDimensions.Top());
  RayOrigin = FCamPosition + FCamSide * U + FCamUp * V;
  RayDirection = FCamDirection;
}

void PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, const TVector3& CamPosition,
                const TVector3& CamDirection, const TVector3& CamUp, const TProjection& Projection,
                TVector3& RayOrigin, TVector3& RayDirection) {
  // The camera vectors are copied into Rays before the outputs are written, so RayOrigin may be
  // the same variable as CamPosition. A loop over many pixels can keep one TRaysWindow and save
  // the allocation and frame setup per call.
  const std::unique_ptr<TRaysWindow> Rays = TRaysWindow::CreateDescendant(CamPosition, CamDirection, CamUp, Projection);
  Rays->PrimaryRay(X, Y, ScreenWidth, ScreenHeight, RayOrigin, RayDirection);
}

}  // namespace tavrel
