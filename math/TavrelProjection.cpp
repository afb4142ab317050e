/*
 * Fills OpenGL-style projection matrices for orthographic, frustum and perspective views.
 * TProjection::Matrix picks a builder by the stored type, and the degree variant converts its
 * angle and hands over to the radian one. The frustum and perspective builders share SetDepthPair,
 * so a far distance of 0 means the same in both.
 */
#include "math/TavrelProjection.h"

#include <cmath>
#include <numbers>

#include "base/TavrelExceptions.h"

namespace tavrel {

namespace {

// Elements 10 and 14: the depth mapping of the perspective and frustum matrices.
void SetDepthPair(TMatrix4& M, float Near, float Far) {
  float* E = M.Ptr();
  if (Far != 0) {  // a NaN counts as not 0
    E[10] = -(Far + Near) / (Far - Near);
    E[14] = (-2 * Near) * Far / (Far - Near);
  } else {
    // The limits of the two quotients above as Far grows without bound; Near 0.1 gives -1 and
    // -0.2.
    E[10] = -1;
    E[14] = -2 * Near;
  }
}

}  // namespace

TMatrix4 OrthoProjectionMatrix(const TFloatRectangle& Dimensions, float Near, float Far) {
  TMatrix4 M;
  float* E = M.Ptr();
  E[0] = 2 / Dimensions.Width;
  E[5] = 2 / Dimensions.Height;
  // Far 0 is an ordinary distance here, not infinity, and Far must differ from Near.
  E[10] = -2 / (Far - Near);
  E[12] = -(Dimensions.Right() + Dimensions.Left) / Dimensions.Width;
  E[13] = -(Dimensions.Top() + Dimensions.Bottom) / Dimensions.Height;
  E[14] = -(Far + Near) / (Far - Near);
  E[15] = 1;
  return M;
}

TMatrix4 FrustumProjectionMatrix(const TFloatRectangle& Dimensions, float Near, float Far) {
  TMatrix4 M;
  float* E = M.Ptr();
  E[0] = 2 * Near / Dimensions.Width;
  E[5] = 2 * Near / Dimensions.Height;
  E[8] = (Dimensions.Right() + Dimensions.Left) / Dimensions.Width;
  E[9] = (Dimensions.Top() + Dimensions.Bottom) / Dimensions.Height;
  E[11] = -1;
  SetDepthPair(M, Near, Far);
  return M;
}

TMatrix4 PerspectiveProjectionMatrixRad(float FieldOfViewY, float Aspect, float Near, float Far) {
  const float Half = FieldOfViewY / 2;
  // The cotangent of half the angle: 90 degrees gives 1, a narrower view a larger factor.
  const float F = std::cos(Half) / std::sin(Half);
  TMatrix4 M;
  float* E = M.Ptr();
  E[0] = F / Aspect;
  E[5] = F;
  E[11] = -1;
  SetDepthPair(M, Near, Far);
  return M;
}

TMatrix4 PerspectiveProjectionMatrixDeg(float FieldOfViewY, float Aspect, float Near, float Far) {
  const float Rad = static_cast<float>(static_cast<double>(FieldOfViewY) * (std::numbers::pi / 180));
  return PerspectiveProjectionMatrixRad(Rad, Aspect, Near, Far);
}

float ViewAngleRadForAspectRatio(float Angle, float AspectRatio) {
  const float Half = Angle / 2;
  // Angle pi / 2 with ratio 2 gives 2 atan(2), about 2.214 radians or 127 degrees.
  return static_cast<float>(2 * std::atan(static_cast<double>(AspectRatio) * std::tan(static_cast<double>(Half))));
}

// AspectRatio matters only to the perspective case; the other two take their proportions from
// Dimensions.
TMatrix4 TProjection::Matrix(float AspectRatio) const {
  switch (ProjectionType) {
    case ptOrthographic: return OrthoProjectionMatrix(Dimensions, ProjectionNear, ProjectionFar);
    case ptPerspective:
      return PerspectiveProjectionMatrixRad(PerspectiveAnglesRad.Y, AspectRatio, ProjectionNear, ProjectionFar);
    case ptFrustum: return FrustumProjectionMatrix(Dimensions, ProjectionNear, ProjectionFar);
  }
  throw EInternalError::CreateCode(2018081901);
}

}  // namespace tavrel
