// The projection that cameras and viewports pass around, and the projection matrices.
//
// OpenGL clip-space conventions: the camera looks along -Z, normalised device coordinates run
// from -1 to 1 on every axis. A far distance of 0 puts the far plane of the perspective and
// frustum matrices at infinity.
#pragma once

#include <cstdint>

#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"

namespace tavrel {

enum TProjectionTypeCore : int32_t { ptOrthographic, ptPerspective, ptFrustum };
// The cameras' published projection type: only ptOrthographic and ptPerspective may be chosen
// there (default ptPerspective); ptFrustum is set by code.
using TProjectionType = TProjectionTypeCore;
inline constexpr TProjectionType LastPublishedProjectionType = ptPerspective;

struct TProjection {
  TProjectionTypeCore ProjectionType = ptPerspective;
  // Horizontal (X) and vertical (Y) field of view, radians: the matrix uses Y, the perspective
  // rays both.
  TVector2 PerspectiveAnglesRad;
  // ptOrthographic: the visible rectangle in camera space; ptFrustum: the rectangle the
  // frustum cuts on the near plane.
  TFloatRectangle Dimensions;
  float ProjectionNear = 0;
  // 0: an infinitely far plane (perspective and frustum matrices).
  float ProjectionFar = 0;

  // The matrix of ProjectionType; EInternalError 2018081901 for another stored value.
  TMatrix4 Matrix(float AspectRatio) const;
};

static_assert(sizeof(TProjection) == 36);

TMatrix4 OrthoProjectionMatrix(const TFloatRectangle& Dimensions, float Near, float Far);
// Off-centre perspective; Dimensions on the near plane.
TMatrix4 FrustumProjectionMatrix(const TFloatRectangle& Dimensions, float Near, float Far);
TMatrix4 PerspectiveProjectionMatrixRad(float FieldOfViewY, float Aspect, float Near, float Far);
TMatrix4 PerspectiveProjectionMatrixDeg(float FieldOfViewY, float Aspect, float Near, float Far);
// 2 atan(AspectRatio tan(Angle / 2)): the field of view on the other axis for the aspect ratio.
float ViewAngleRadForAspectRatio(float Angle, float AspectRatio);

}  // namespace tavrel
