// The 2D geometry nodes: proxies of coordinate-based nodes in the Z = 0 plane.
#include <cmath>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DInternalGeometry.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesGeometry2D.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace tavrel {

namespace {

using internal::Pi;

using internal::EffectiveSlices;

// Callers pass the count in 64 bits so that adding to or doubling the slice count cannot overflow.
// The limit itself is still accepted; above it the caller returns its new node without
// coordinates.
bool Fits(int64_t Vertices, const std::string& Type) {
  if (Vertices <= X3DProxyMaxVertices) return true;
  LogWarning("VRML/X3D", Format("%s would need %d vertices, more than the limit %d: not built", Type, Vertices,
                                X3DProxyMaxVertices));
  return false;
}

TCoordinateNode* NewCoord(TX3DNode* Node, TSFNode* Field) {
  auto* C = new TCoordinateNode("", Node->BaseUrl());
  Field->SetValue(C);
  return C;
}

void AddPoints2D(TVector3List& Out, const TVector2List& In) {
  Out.Reserve(In.Count());
  for (const TVector2& P : In) Out.Add(TVector3(P.X, P.Y, 0));
}

}  // namespace

// Corners run counterclockwise seen from +Z, and the texture coordinates follow in the same order.
// A Size of 4 by 2 gives (-2,-1), (2,-1), (2,1), (-2,1), paired with (0,0), (1,0), (1,1), (0,1).
TAbstractGeometryNode* CreateRectangleQuadSet(TX3DNode* Node, const TVector2& Size, bool Solid) {
  auto* Q = new TQuadSetNode(Node->X3DName(), Node->BaseUrl());
  const float X = Size.X / 2, Y = Size.Y / 2;
  NewCoord(Node, Q->FdCoord)->FdPoint->Items().AddRange({TVector3(-X, -Y, 0), TVector3(X, -Y, 0), TVector3(X, Y, 0), TVector3(-X, Y, 0)});
  auto* T = new TTextureCoordinateNode("", Node->BaseUrl());
  Q->FdTexCoord->SetValue(T);
  T->FdPoint->Items().AddRange({TVector2(0, 0), TVector2(1, 0), TVector2(1, 1), TVector2(0, 1)});
  Q->SetSolid(Solid);
  return Q;
}

TAVREL_X3D_HAND_NODE_DEFINE(TArc2DNode, "Arc2D")
TAVREL_X3D_HAND_NODE_DEFINE(TArcClose2DNode, "ArcClose2D")
TAVREL_X3D_HAND_NODE_DEFINE(TCircle2DNode, "Circle2D")
TAVREL_X3D_HAND_NODE_DEFINE(TDisk2DNode, "Disk2D")
TAVREL_X3D_HAND_NODE_DEFINE(TPolyline2DNode, "Polyline2D")
TAVREL_X3D_HAND_NODE_DEFINE(TPolypoint2DNode, "Polypoint2D")
TAVREL_X3D_HAND_NODE_DEFINE(TRectangle2DNode, "Rectangle2D")
TAVREL_X3D_HAND_NODE_DEFINE(TTriangleSet2DNode, "TriangleSet2D")

TAVREL_X3D_EMPTY_GEOMETRY(TArc2DNode)
TAVREL_X3D_EMPTY_GEOMETRY(TArcClose2DNode)

int32_t TCircle2DNode::CalculateSlices() const { return EffectiveSlices(FdSlices->Value()); }

TAbstractGeometryNode* TCircle2DNode::Proxy(TX3DGraphTraverseState*&) {
  auto* L = new TLineSetNode(X3DName(), BaseUrl());
  const int32_t N = CalculateSlices();
  if (!Fits(int64_t(N) + 1, X3DType())) return L;
  // A second radius of 0 means a true circle: the first radius serves for both axes.
  const float R = FdRadius->Value(), Ry = FdRadiusY->Value() != 0 ? FdRadiusY->Value() : R;
  TVector3List& P = NewCoord(this, L->FdCoord)->FdPoint->Items();
  P.Reserve(int64_t(N) + 1);
  for (int32_t K = 0; K < N; ++K) {
    // Sine on X and cosine on Y start the outline at the top and run clockwise: with N = 4,
    // (0,Ry), (R,0), (0,-Ry), (-R,0).
    const float A = 2 * Pi * float(K) / float(N);
    P.Add(TVector3(R * std::sin(A), Ry * std::cos(A), 0));
  }
  // Repeating the stored first point closes the line exactly, which an angle of 2 Pi might miss
  // through rounding; hence the N + 1 vertices.
  P.Add(P[0]);
  L->FdVertexCount->Items().Add(N + 1);
  return L;
}

int32_t TDisk2DNode::CalculateSlices() const { return EffectiveSlices(FdSlices->Value()); }

TAbstractGeometryNode* TDisk2DNode::Proxy(TX3DGraphTraverseState*&) {
  const int32_t N = CalculateSlices();
  const float Ro = FdOuterRadius->Value(), Ri = FdInnerRadius->Value();
  auto Circle = [&](TVector3List& P, float R, int32_t Count) {
    for (int32_t K = 0; K < Count; ++K) {
      // K % N brings the closing point of the fan, K = N, back to angle 0, so it equals the first
      // rim point exactly.
      const float A = 2 * Pi * float(K % N) / float(N);
      P.Add(TVector3(R * std::cos(A), R * std::sin(A), 0));
    }
  };
  if (Ri > 0) {
    auto* Q = new TIndexedQuadSetNode(X3DName(), BaseUrl());
    Q->FdSolid->SetValue(FdSolid->Value());
    if (!Fits(2 * int64_t(N), X3DType())) return Q;
    TVector3List& P = NewCoord(this, Q->FdCoord)->FdPoint->Items();
    Circle(P, Ro, N);
    Circle(P, Ri, N);
    TInt32List& I = Q->FdIndex->Items();
    // The outer ring holds positions 0 to N - 1 and the inner ring N to 2N - 1; the modulo joins
    // the last quad to the first. With N = 4, K = 3 gives 3, 0, 4, 7.
    for (int32_t K = 0; K < N; ++K) I.AddRange({K, (K + 1) % N, N + (K + 1) % N, N + K});
    return Q;
  }
  auto* F = new TTriangleFanSetNode(X3DName(), BaseUrl());
  F->FdSolid->SetValue(FdSolid->Value());
  if (!Fits(int64_t(N) + 2, X3DType())) return F;
  TVector3List& P = NewCoord(this, F->FdCoord)->FdPoint->Items();
  P.Add(TVector3(0, 0, 0));
  Circle(P, Ro, N + 1);
  // The centre, N rim points and the repeated first one make N + 2 vertices, from which the fan
  // gives N triangles.
  F->FdFanCount->Items().Add(N + 2);
  return F;
}

TAbstractGeometryNode* TPolyline2DNode::Proxy(TX3DGraphTraverseState*&) {
  auto* L = new TLineSetNode(X3DName(), BaseUrl());
  AddPoints2D(NewCoord(this, L->FdCoord)->FdPoint->Items(), FdLineSegments->ConstItems());
  // One count covers the whole list, so the points form a single unbroken line.
  L->FdVertexCount->Items().Add(int32_t(FdLineSegments->Count()));
  return L;
}

TAbstractGeometryNode* TPolypoint2DNode::Proxy(TX3DGraphTraverseState*&) {
  auto* P = new TPointSetNode(X3DName(), BaseUrl());
  AddPoints2D(NewCoord(this, P->FdCoord)->FdPoint->Items(), FdPoint->ConstItems());
  return P;
}

TAbstractGeometryNode* TRectangle2DNode::Proxy(TX3DGraphTraverseState*&) {
  return CreateRectangleQuadSet(this, FdSize->Value(), FdSolid->Value());
}

TAbstractGeometryNode* TTriangleSet2DNode::Proxy(TX3DGraphTraverseState*&) {
  auto* T = new TTriangleSetNode(X3DName(), BaseUrl());
  // Each three vertices make one triangle; one or two left over are ignored when the TriangleSet
  // is polygonized.
  AddPoints2D(NewCoord(this, T->FdCoord)->FdPoint->Items(), FdVertices->ConstItems());
  T->FdSolid->SetValue(FdSolid->Value());
  return T;
}

}  // namespace tavrel
