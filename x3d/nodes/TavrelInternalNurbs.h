// NURBS evaluation: knot vectors, B-spline basis values, curve and surface points, boxes, and the
// proxies the NURBS geometry nodes render through. Control points are homogeneous (already
// multiplied by their weight); a weight list of the wrong count makes the evaluation non-rational.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TIndexedQuadSetNode;
class TLineSetNode;
class TX3DNode;

TAVREL_EXCEPTION(EInvalidPiecewiseBezierCount, Exception);

enum TNurbsKnotKind { nkUniform, nkEndpointUniform, nkPiecewiseBezier };

// Leaves Knot alone when it has Dimension + Order values, else fills it with a knot of Kind.
// EInvalidPiecewiseBezierCount for a count that cannot form Bezier segments of Order.
void NurbsKnotIfNeeded(TDoubleList& Knot, int32_t Dimension, int32_t Order, TNurbsKnotKind Kind);

// The number of samples along a direction of Dimension control points.
int32_t ActualTessellation(int32_t Tessellation, int32_t Dimension);

// The Order non-zero basis values at a parameter; Knot must have ControlPointsCount + Order values
// (it is referenced, not copied). The span found last is tried first, and the values of the
// last parameter are kept.
class TNurbsBasisCalculator {
 public:
  TNurbsBasisCalculator(int32_t ControlPointsCount, int32_t Order, const TDoubleList& Knot);
  TNurbsBasisCalculator(const TNurbsBasisCalculator&) = delete;
  TNurbsBasisCalculator& operator=(const TNurbsBasisCalculator&) = delete;
  int32_t FindSpan(double U);
  // Fills Basis() with Order values; returns the span.
  int32_t BasisFunctions(double U);
  const double* Basis() const { return FBasis.data(); }
  int32_t Order() const { return FOrder; }

 private:
  int32_t FControlPointsCount;
  int32_t FOrder;
  const double* FKnot;
  std::vector<double> FBasis, FLeft, FRight;
  int32_t FLastSpan = -1;
  // The parameter and span FBasis holds the values of (span -1: none yet).
  double FBasisU = 0;
  int32_t FBasisSpan = -1;
};

class TNurbsCurveCalculator {
 public:
  TNurbsCurveCalculator(const TVector3List& Points, int32_t Order, const TDoubleList& Knot, const TDoubleList& Weight);
  TVector3 GetPoint(float U, TVector3* Tangent = nullptr);

 private:
  TVector3 Point(double U);
  const TVector3List& FPoints;
  int32_t FOrder;
  const TDoubleList& FKnot;
  const TDoubleList& FWeight;
  bool FRational;
  TNurbsBasisCalculator FBasis;
};

class TNurbsSurfaceCalculator {
 public:
  TNurbsSurfaceCalculator(const TVector3List& Points, int32_t UDimension, int32_t VDimension, int32_t UOrder,
                          int32_t VOrder, const TDoubleList& UKnot, const TDoubleList& VKnot,
                          const TDoubleList& Weight);
  TVector3 GetPoint(float U, float V, TVector3* Normal = nullptr);

 private:
  TVector3 Point(double U, double V);
  const TVector3List& FPoints;
  int32_t FUDimension, FVDimension, FUOrder, FVOrder;
  const TDoubleList& FUKnot;
  const TDoubleList& FVKnot;
  const TDoubleList& FWeight;
  bool FRational;
  TNurbsBasisCalculator FUBasis, FVBasis;
};

TVector3 NurbsCurvePoint(const TVector3List& Points, float U, int32_t Order, const TDoubleList& Knot,
                         const TDoubleList& Weight, TVector3* Tangent = nullptr);
TVector3 NurbsSurfacePoint(const TVector3List& Points, int32_t UDimension, int32_t VDimension, float U, float V,
                           int32_t UOrder, int32_t VOrder, const TDoubleList& UKnot, const TDoubleList& VKnot,
                           const TDoubleList& Weight, TVector3* Normal = nullptr);

TBox3D NurbsBoundingBox(const TVector3List& Points, const TDoubleList& Weight);
TBox3D NurbsBoundingBox(const TVector3List& Points, const TDoubleList& Weight, const TMatrix4& Transform);

// Fill a new (empty) geometry node; a problem warns and leaves it empty.
void NurbsCurveProxy(TLineSetNode* LineSet, const TVector3List& ControlPoints, int32_t Tessellation, int32_t Order,
                     const TDoubleList& Knot, const TDoubleList& Weight);
void NurbsPatchSurfaceProxy(TIndexedQuadSetNode* Geometry, const TVector3List& ControlPoints, int32_t UTessellation,
                            int32_t VTessellation, int32_t UDimension, int32_t VDimension, int32_t UOrder,
                            int32_t VOrder, const TDoubleList& UKnot, const TDoubleList& VKnot,
                            const TDoubleList& Weight, bool UClosed, bool VClosed, bool Solid, bool Ccw,
                            TX3DNode* TexCoord);

namespace internal {
// FALSE after the warning when Dimension control points cannot carry a curve of Order (fewer
// points than the order leave the endpoint-uniform knot without a positive length).
bool NurbsDimensionFitsOrder(int32_t Dimension, int32_t Order);
}  // namespace internal

}  // namespace tavrel
