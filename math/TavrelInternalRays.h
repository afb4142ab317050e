// The primary ray of a camera through a window pixel, for orthographic, perspective and frustum
// projections; cameras use it to pick what lies under the mouse.
//
// Pixels: X grows to the right, Y upwards, (0, 0) is the bottom-left pixel, and the ray passes
// through the pixel's centre. Callers pass a unit direction and a unit up vector.
#pragma once

#include <memory>

#include "math/TavrelProjection.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TRaysWindow {
 public:
  // Stores the camera frame: Up made orthogonal to Direction (keeping its length, with a
  // fallback when they are parallel), Side = Direction x Up.
  TRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection, const TVector3& ACamUp);
  virtual ~TRaysWindow() = default;
  TRaysWindow(const TRaysWindow&) = delete;
  TRaysWindow& operator=(const TRaysWindow&) = delete;

  // The descendant for Projection.ProjectionType; EInternalError for another value.
  static std::unique_ptr<TRaysWindow> CreateDescendant(const TVector3& ACamPosition, const TVector3& ACamDirection,
                                                       const TVector3& ACamUp, const TProjection& Projection);

  // The ray through pixel (X, Y) of a window of the given size.
  virtual void PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, TVector3& RayOrigin,
                          TVector3& RayDirection) const = 0;

  const TVector3& CamPosition() const { return FCamPosition; }
  const TVector3& CamDirection() const { return FCamDirection; }
  const TVector3& CamUp() const { return FCamUp; }
  const TVector3& CamSide() const { return FCamSide; }

 protected:
  TVector3 FCamPosition, FCamDirection, FCamUp, FCamSide;
};

// Rays from the camera position; the image rectangle at distance 1 is WindowWidth x
// WindowHeight, centred: 2 tan(angle / 2) of the horizontal and vertical angles.
class TPerspectiveRaysWindow : public TRaysWindow {
 public:
  TPerspectiveRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection, const TVector3& ACamUp,
                         const TProjection& Projection);
  void PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, TVector3& RayOrigin,
                  TVector3& RayDirection) const override;
  float WindowWidth() const { return FWindowWidth; }
  float WindowHeight() const { return FWindowHeight; }

 private:
  float FWindowWidth, FWindowHeight;
};

// Rays from the camera position through Dimensions, the rectangle the view frustum cuts at
// distance 1 in front of the camera.
class TFrustumRaysWindow : public TRaysWindow {
 public:
  TFrustumRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection, const TVector3& ACamUp,
                     const TProjection& Projection);
  void PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, TVector3& RayOrigin,
                  TVector3& RayDirection) const override;
  const TFloatRectangle& Dimensions() const { return FDimensions; }

 private:
  TFloatRectangle FDimensions;
};

// Parallel rays along the camera direction (not normalised), from the points of Dimensions in
// the camera plane.
class TOrthographicRaysWindow : public TRaysWindow {
 public:
  TOrthographicRaysWindow(const TVector3& ACamPosition, const TVector3& ACamDirection, const TVector3& ACamUp,
                          const TProjection& Projection);
  void PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, TVector3& RayOrigin,
                  TVector3& RayDirection) const override;
  const TFloatRectangle& Dimensions() const { return FDimensions; }

 private:
  TFloatRectangle FDimensions;
};

// One ray through a temporary TRaysWindow of the projection's kind.
void PrimaryRay(float X, float Y, float ScreenWidth, float ScreenHeight, const TVector3& CamPosition,
                const TVector3& CamDirection, const TVector3& CamUp, const TProjection& Projection,
                TVector3& RayOrigin, TVector3& RayDirection);

}  // namespace tavrel
