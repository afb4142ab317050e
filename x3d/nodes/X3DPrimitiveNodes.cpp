// Box, Cone, Cylinder, Sphere and ElevationGrid: boxes and counts straight from their fields, and
// their proxies, IndexedFaceSets (ElevationGrid: an IndexedTriangleSet) with their own
// Coordinate, Normal and TextureCoordinate.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DInternalGeometry.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

// Turns analytic solids and height grids into indexed meshes, and answers bounding box and
// triangle count queries from field values without building a mesh. BuildBox, BuildConeOrCylinder
// and BuildSphere append vertices and faces through a TBuilder, whose lists belong to nodes
// prepared by PrimitiveProxy or, for VRML 1.0, by Vrml1PrimitiveProxy. The first hangs the points
// under the new face set; the second puts them in slots of a copied traverse state that replaces
// the caller's. ElevationGrid fills its triangle set directly. The counts repeat the builders'
// face arithmetic as formulas, so a change to the faces belongs in both places.
int32_t DefaultSlices = 30;
int32_t DefaultStacks = 20;

namespace {

using internal::Clamp32;
using internal::EffectiveSlices;
using internal::EffectiveStacks;
using internal::Pi;

// Refuses a proxy past the vertex cap with a warning.
bool ProxyFits(int64_t Vertices, const std::string& Type) {
  // A count equal to the limit still passes. Vertices is 64-bit so that the callers' products can
  // be compared before anything is narrowed to int32_t.
  if (Vertices <= X3DProxyMaxVertices) return true;
  LogWarning("VRML/X3D", Format("%s would need %d vertices, more than the limit %d: not built", Type, Vertices,
                                X3DProxyMaxVertices));
  return false;
}

// What a primitive builder writes: points, normals, texture points (unless not generated) and faces.
struct TBuilder {
  // The lists are borrowed from the fields of the nodes being built. Coord and Normal grow
  // together, as does TexCoord when present, so one index addresses a vertex in each of them.
  TVector3List* Coord;
  TVector3List* Normal;
  TVector2List* TexCoord;  // nullptr: not generated
  TInt32List* Index;
  // VRML 1.0: the material number of each face (nullptr: not recorded).
  TInt32List* Materials = nullptr;
  // Set by the builders before they add the faces of a part; Face() copies it, so it stays in
  // force until the next assignment.
  int32_t Material = 0;

  // Also the index the next vertex will get, which is why the builders read it before they add a
  // run of vertices.
  int32_t Count() const { return int32_t(Coord->Count()); }
  void Vertex(const TVector3& P, const TVector3& N, float S, float T) {
    Coord->Add(P);
    Normal->Add(N);
    // With texture coordinates supplied by the node, S and T are dropped here and the builders
    // need no case of their own.
    if (TexCoord) TexCoord->Add(TVector2(S, T));
  }
  // Indexes are absolute positions in Coord, listed counterclockwise as seen from outside the
  // solid.
  void Face(std::initializer_list<int32_t> Indexes) {
    Index->AddRange(Indexes);
    // In coordIndex -1 ends a polygon, so a quad takes five entries and a triangle four.
    Index->Add(-1);
    // One entry per face, not per vertex, to match the per-face indexed binding that
    // Vrml1PrimitiveProxy sets.
    if (Materials) Materials->Add(Material);
  }
};

// Point K of N on a horizontal circle, starting at -Z and running counterclockwise as seen from
// above. With N = 4 the points are (0, Y, -R), (-R, Y, 0), (0, Y, R) and (R, Y, 0), up to
// rounding.
TVector3 CirclePoint(int32_t K, int32_t N, float R, float Y) {
  // Gives the exact axis point, so the copies of a cone's apex coincide.
  if (R == 0) return TVector3(0, Y, 0);
  const float A = 2 * Pi * float(K) / float(N);
  return TVector3(-R * std::sin(A), Y, -R * std::cos(A));
}

// Adds four vertices per face, 24 in all, because corners shared between faces would need three
// different normals and texture points.
void BuildBox(const TVector3& Half, TBuilder& B) {
  // One side: the fixed axis and its coordinate, the starting corner on the other two axes, the
  // texture point of that corner, and the material number. Swap is for the X sides, whose first
  // free axis is Y while S has to run along Z.
  struct TFaceDef {
    int32_t Axis;
    float Value;
    float A, Bv;
    float S0, T0;
    int32_t Material;
    bool Swap;
  };
  const float Hx = Half.X, Hy = Half.Y, Hz = Half.Z;
  // The signs of A and Bv choose the starting corner so that one index pattern below winds each
  // side outwards. The material number is stored because the rows are not in material order: +Z is
  // 0, -Z 1, -X 2, +X 3, +Y 4 and -Y 5.
  const TFaceDef Faces[6] = {{0, -Hx, Hy, -Hz, 1, 0, 2, true},  {0, Hx, -Hy, -Hz, 0, 1, 3, true},
                             {1, -Hy, -Hx, -Hz, 0, 0, 5, false}, {1, Hy, Hx, -Hz, 1, 1, 4, false},
                             {2, -Hz, Hx, -Hy, 0, 0, 1, false},  {2, Hz, -Hx, -Hy, 0, 0, 0, false}};
  for (const TFaceDef& F : Faces) {
    const int32_t First = B.Count();
    B.Material = F.Material;
    // The two free axes in ascending order: axis 0 gives 1 and 2, axis 1 gives 0 and 2, axis 2
    // gives 0 and 1.
    const int32_t O1 = F.Axis == 0 ? 1 : 0, O2 = F.Axis == 2 ? 1 : 2;
    TVector3 N(0, 0, 0);
    N[F.Axis] = F.Value < 0 ? -1.f : 1.f;
    for (int32_t I = 0; I < 2; ++I)
      for (int32_t J = 0; J < 2; ++J) {
        TVector3 P;
        P[F.Axis] = F.Value;
        // I = 0 keeps the starting value and I = 1 negates it: A = -3 gives -3, then -3 + 6 = 3.
        // The next line does the same with J.
        P[O1] = F.A - 2 * F.A * float(I);
        P[O2] = F.Bv - 2 * F.Bv * float(J);
        // A start of 0 counts up with the loop and a start of 1 counts down: S0 = 1 gives 1 for I
        // = 0 and 1 - 1 = 0 for I = 1.
        float S = F.S0 + (1 - 2 * F.S0) * float(I), T = F.T0 + (1 - 2 * F.T0) * float(J);
        if (F.Swap) std::swap(S, T);
        B.Vertex(P, N, S, T);
      }
    // The loops store the corners as (I, J) = 00, 01, 10, 11, so going round the rectangle takes
    // the order 0, 2, 3, 1. On the +Z side that is lower left, lower right, upper right, upper
    // left.
    B.Face({First, First + 2, First + 3, First + 1});
  }
}

// Builds around the Y axis, centred on the origin, with N slices and M stacks. Rt == 0 selects a
// cone: no top cap, sloped normals and a last band of triangles. Caps and side share no vertices,
// since their normals differ along the rim.
void BuildConeOrCylinder(float Rb, float Rt, float H, bool Bottom, bool Side, bool Top, int32_t N, int32_t M,
                         TBuilder& B) {
  const float Y0 = -H / 2, Y1 = H / 2;
  // Adds N rim points and a centre, then a fan of N triangles. The rim needs no repeated seam
  // point because the texture is a flat disc, not a strip wrapped round the solid.
  auto Cap = [&](float R, float Y, float NY, bool Upper) {
    const int32_t First = B.Count();
    for (int32_t K = 0; K < N; ++K) {
      const float A = 2 * Pi * float(K) / float(N);
      // Maps the rim to a circle inscribed in the unit texture square. At K = 0, the -Z point, S
      // is 0.5 and T is 1 on the upper cap but 0 on the lower one, so the image reads the right
      // way round from outside.
      B.Vertex(CirclePoint(K, N, R, Y), TVector3(0, NY, 0), (1 - std::sin(A)) / 2,
               Upper ? (1 + std::cos(A)) / 2 : (1 - std::cos(A)) / 2);
    }
    const int32_t Centre = B.Count();
    B.Vertex(TVector3(0, Y, 0), TVector3(0, NY, 0), 0.5f, 0.5f);
    for (int32_t K = 0; K < N; ++K) {
      // The modulo closes the fan: with N = 8, K = 7 connects back to First.
      const int32_t Next = First + (K + 1) % N;
      // The same rim order is counterclockwise from above but clockwise from below, so the lower
      // cap swaps its two rim points.
      if (Upper)
        B.Face({First + K, Next, Centre});
      else
        B.Face({Next, First + K, Centre});
    }
  };
  if (Bottom) {
    // Material numbers follow the part order: sides 0, top 1, bottom 2 for a cylinder, but sides
    // 0, bottom 1 for a cone, which has no top.
    B.Material = Rt != 0 ? 2 : 1;
    Cap(Rb, Y0, -1, false);
  }
  if (Top && Rt != 0) {
    B.Material = 1;
    Cap(Rt, Y1, 1, true);
  }
  // The caps are complete by now; the normals and rings below serve the side alone.
  if (!Side) return;
  B.Material = 0;
  // One entry more than there are slices, for the repeated seam column.
  std::vector<TVector3> Normals(size_t(N) + 1);
  for (int32_t K = 0; K < N; ++K) {
    const float A = 2 * Pi * float(K) / float(N);
    // A cylinder's normal is horizontal. A cone's leans up by Rb / H: with Rb = 1 and H = 2 the Y
    // part is 0.5 before normalizing. A height of 0 would divide by zero, so it gets a horizontal
    // normal.
    TVector3 V(-std::sin(A), Rt != 0 ? 0.f : (H != 0 ? Rb / H : 0.f), -std::cos(A));
    if (Rt == 0) V = V.Normalize();
    Normals[size_t(K)] = V;
  }
  // Copied, not recomputed, so that both sides of the seam are shaded identically.
  Normals[size_t(N)] = Normals[0];
  // Adds N + 1 vertices and returns the index of the first. The last repeats the first position (K
  // % N makes it bit-identical) but has S = 1; without it the last slice would squeeze the texture
  // backwards from (N - 1) / N to 0.
  auto Ring = [&](float R, float Y, float T) {
    const int32_t First = B.Count();
    for (int32_t K = 0; K <= N; ++K) B.Vertex(CirclePoint(K % N, N, R, Y), Normals[size_t(K)], float(K) / float(N), T);
    return First;
  };
  int32_t Lower = Ring(Rb, Y0, 0);
  // Intermediate rings only; with M = 1 the loop is skipped and a single band remains. The radius
  // is interpolated linearly: Rb = 1, Rt = 0, M = 4, S = 1 gives 0.75.
  for (int32_t S = 1; S < M; ++S) {
    const float F = float(S) / float(M);
    const int32_t Upper = Ring(Rb + (Rt - Rb) * F, Y0 + F * H, F);
    for (int32_t K = 0; K < N; ++K) B.Face({Upper + K, Lower + K, Lower + K + 1, Upper + K + 1});
    // The ring just added becomes the lower edge of the next band, so neighbouring bands share its
    // vertices.
    Lower = Upper;
  }
  // The top ring uses Rt and Y1 themselves, not interpolated values. For a cone it is N + 1 copies
  // of the apex, each with the normal and S of its column.
  const int32_t Upper = Ring(Rt, Y1, 1);
  for (int32_t K = 0; K < N; ++K) {
    // At a cone's apex the upper edge of a quad has no length, so each slice ends in one triangle.
    if (Rt != 0)
      B.Face({Upper + K, Lower + K, Lower + K + 1, Upper + K + 1});
    else
      B.Face({Lower + K, Lower + K + 1, Upper + K + 1});
  }
}

// Builds from the bottom pole to the top: a triangle band, M - 2 quad bands and another triangle
// band. That makes N * (2 * M - 2) triangles, the figure TrianglesCount returns: 48 for N = 8, M =
// 4.
void BuildSphere(float R, int32_t N, int32_t M, TBuilder& B) {
  // A pole is N + 1 vertices in one place, so that each slice can have its own S there.
  auto Pole = [&](float Y, float T) {
    const int32_t First = B.Count();
    for (int32_t K = 0; K <= N; ++K) B.Vertex(TVector3(0, Y, 0), TVector3(0, Y < 0 ? -1.f : 1.f, 0), float(K) / float(N), T);
    return First;
  };
  auto Ring = [&](int32_t S) {
    const int32_t First = B.Count();
    // The angle is measured from the bottom pole, in equal steps. With M = 4, ring 2 is at half of
    // Pi, the equator: Y is 0 and the ring's radius is R, up to rounding.
    const float A = float(S) * Pi / float(M);
    const float Y = -R * std::cos(A), Rr = R * std::sin(A);
    for (int32_t K = 0; K <= N; ++K) {
      const TVector3 P = CirclePoint(K % N, N, Rr, Y);
      // Dividing a surface point by the radius gives its unit normal. A radius of 0 has no
      // direction, so a fixed upward normal replaces the division.
      const TVector3 Nn = R != 0 ? P * (1 / R) : TVector3(0, 1, 0);
      B.Vertex(P, Nn, float(K) / float(N), float(S) / float(M));
    }
    return First;
  };
  const int32_t Bottom = Pole(-R, 0);
  // P is the first vertex of the highest row so far; each band is built between it and the next
  // row.
  int32_t P = Bottom;
  // With fewer than two stacks there is no ring between the poles, and P stays at the bottom pole
  // for the faces after this block.
  if (M >= 2) {
    P = Ring(1);
    // Only one vertex of the pole row is used per slice. The ring edge is reversed compared with
    // the upper bands, because here the ring lies above the single point.
    for (int32_t K = 0; K < N; ++K) B.Face({P + K + 1, P + K, Bottom + K});
    for (int32_t S = 2; S < M; ++S) {
      const int32_t Q = Ring(S);
      for (int32_t K = 0; K < N; ++K) B.Face({P + K, P + K + 1, Q + K + 1, Q + K});
      P = Q;
    }
  }
  const int32_t Top = Pole(R, 1);
  for (int32_t K = 0; K < N; ++K) B.Face({P + K, P + K + 1, Top + K});
}

// The common frame of the primitive proxies.
TIndexedFaceSetNode* PrimitiveProxy(TAbstractGeometryNode* Node, TSFNode* TexCoordField, bool Solid,
                                    const std::function<void(TBuilder&)>& Build) {
  // The proxy takes over the name and base URL of the node it stands for; the helper nodes created
  // here have no name.
  auto* Result = new TIndexedFaceSetNode(Node->X3DName(), Node->BaseUrl());
  auto* Coord = new TCoordinateNode("", Node->BaseUrl());
  auto* Normal = new TNormalNode("", Node->BaseUrl());
  Result->FdCoord->SetValue(Coord);
  Result->FdNormal->SetValue(Normal);
  Result->FdNormalPerVertex->SetValue(true);
  TVector2List* TexPoints = nullptr;
  // A usable texCoord of the node is shared with the proxy, and TexPoints stays null so that
  // nothing is generated. As no texCoordIndex is written, its points are looked up with coordIndex
  // and have to follow the builder's vertex order.
  if (TexCoordField->Value() && TexCoordField->CurrentChildAllowed()) {
    Result->FdTexCoord->SetValue(TexCoordField->Value());
  } else {
    auto* Tex = new TTextureCoordinateNode("", Node->BaseUrl());
    Result->FdTexCoord->SetValue(Tex);
    TexPoints = &Tex->FdPoint->Items();
  }
  // Build appends straight to the lists inside the nodes. Materials keeps its null default, since
  // these proxies record no material per face.
  TBuilder B{&Coord->FdPoint->Items(), &Normal->FdVector->Items(), TexPoints, &Result->FdCoordIndex->Items()};
  Build(B);
  Result->FdSolid->SetValue(Solid);
  return Result;
}

// The negation of the test in PrimitiveProxy. The two have to change together, or a node would
// report generated coordinates that its proxy lacks.
bool AutoGenerates(TSFNode* TexCoord) { return !(TexCoord->Value() && TexCoord->CurrentChildAllowed()); }

// Transforms the points first and boxes the results, which can be tighter than transforming a
// finished box: a rotated cone contributes its apex as one point, not four upper corners.
TBox3D PointsBox(std::initializer_list<TVector3> Points, const TMatrix4& M) {
  TBox3D Box = TBox3D::Empty();
  for (const TVector3& P : Points) Box.IncludePoint(M.TransformPoint(P));
  return Box;
}

}  // namespace

// Box ----------------------------------------------------------------------------------------

TAVREL_X3D_HAND_NODE_DEFINE(TBoxNode, "Box")

TBox3D TBoxNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) {
  const TVector3 H = FdSize->Value() * 0.5f;
  return Box3D(-H, H);
}

TBox3D TBoxNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                             const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

// Six rectangles of two triangles each, whatever the size.
uint32_t TBoxNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) {
  return 12;
}

bool TBoxNode::AutoGeneratesTexCoords() const { return AutoGenerates(FdTexCoord); }

TAbstractGeometryNode* TBoxNode::Proxy(TX3DGraphTraverseState*&) {
  const bool Ccw = FdCcw->Value();
  TIndexedFaceSetNode* Result = PrimitiveProxy(this, FdTexCoord, FdSolid->Value(), [&](TBuilder& B) {
    BuildBox(FdSize->Value() * 0.5f, B);
    // BuildBox writes outward normals. With ccw false the same vertex order makes the inner side
    // the front, so the normals are turned to match it.
    if (!Ccw)
      for (TVector3& N : *B.Normal) N = -N;
  });
  Result->FdCcw->SetValue(Ccw);
  // Flat sides: no edge of a box is to be smoothed.
  Result->FdCreaseAngle->SetValue(0);
  return Result;
}

// Cone ---------------------------------------------------------------------------------------

TAVREL_X3D_HAND_NODE_DEFINE(TConeNode, "Cone")

int32_t TConeNode::CalculateSlices() const { return EffectiveSlices(FdSlices->Value()); }
// Proxy and TrianglesCount both take slices and stacks from these two methods, which keeps the
// reported count in step with the mesh.
int32_t TConeNode::CalculateStacks() const { return EffectiveStacks(FdStacks->Value()); }

// The circular base is represented by its enclosing square. H is half the height, as the cone is
// centred on the origin.
TBox3D TConeNode::BoxIn(const TMatrix4& M) const {
  const float H = FdHeight->Value() / 2, R = FdBottomRadius->Value();
  const TVector3 C0(-R, -H, -R), C1(R, -H, -R), C2(-R, -H, R), C3(R, -H, R);
  // The side already reaches the rim of the base, so the bottom flag matters only without it; the
  // box is then flat at -H. With neither part the result is the empty box.
  if (FdSide->Value()) return PointsBox({TVector3(0, H, 0), C0, C1, C2, C3}, M);
  if (FdBottom->Value()) return PointsBox({C0, C1, C2, C3}, M);
  return TBox3D::Empty();
}

TBox3D TConeNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) {
  return BoxIn(IdentityMatrix4);
}

// Passes the transform down to the points instead of transforming the local box, for the tighter
// fit.
TBox3D TConeNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode*, const TX3DGraphTraverseState*) {
  return BoxIn(State.Transformation.Transform);
}

// The side has M - 1 quad bands and one triangle band, N * (2 * M - 1), and the bottom is a fan of
// N. With N = 8 and M = 3 that is 40 + 8 = 48. The sum is 64-bit and is narrowed only at the end.
uint32_t TConeNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) {
  const int64_t N = CalculateSlices(), M = CalculateStacks();
  int64_t R = 0;
  if (FdSide->Value()) R += N * (2 * M - 1);
  if (FdBottom->Value()) R += N;
  return Clamp32(R);
}

bool TConeNode::AutoGeneratesTexCoords() const { return AutoGenerates(FdTexCoord); }

// A non-null result of Func ends the enumeration and is handed back at once; texCoord is therefore
// visited only if nothing before it stopped the walk.
void* TConeNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TConeNodeGen::EnumerateActiveChildren(Func)) return R;
  return FdTexCoord->Value() ? Func(this, FdTexCoord->Value()) : nullptr;
}

TAbstractGeometryNode* TConeNode::Proxy(TX3DGraphTraverseState*&) {
  const int32_t N = CalculateSlices(), M = CalculateStacks();
  // An upper bound that ignores the part flags and allows for two caps: N = 8, M = 3 gives 18 + 36
  // = 54, while a full cone uses 45. It runs before any node is created, so returning nullptr
  // leaves nothing to free.
  if (!ProxyFits((int64_t(N) + 1) * 2 + (int64_t(N) + 1) * (int64_t(M) + 1), X3DType())) return nullptr;
  TIndexedFaceSetNode* Result = PrimitiveProxy(this, FdTexCoord, FdSolid->Value(), [&](TBuilder& B) {
    BuildConeOrCylinder(FdBottomRadius->Value(), 0, FdHeight->Value(), FdBottom->Value(), FdSide->Value(), false, N,
                        M, B);
  });
  // More than Pi, so no angle between neighbouring faces counts as a crease.
  Result->FdCreaseAngle->SetValue(4);
  return Result;
}

// Cylinder -----------------------------------------------------------------------------------

TAVREL_X3D_HAND_NODE_DEFINE(TCylinderNode, "Cylinder")

int32_t TCylinderNode::CalculateSlices() const { return EffectiveSlices(FdSlices->Value()); }

TBox3D TCylinderNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                       const TX3DGraphTraverseState*) {
  const float H = FdHeight->Value() / 2, R = FdRadius->Value();
  const bool Side = FdSide->Value(), Top = FdTop->Value(), Bottom = FdBottom->Value();
  // The side spans the full height, and so do two caps without it. A single cap gives a box with
  // no thickness at its own end.
  if (Side || (Top && Bottom)) return Box3D(TVector3(-R, -H, -R), TVector3(R, H, R));
  if (Top) return Box3D(TVector3(-R, H, -R), TVector3(R, H, R));
  if (Bottom) return Box3D(TVector3(-R, -H, -R), TVector3(R, -H, R));
  return TBox3D::Empty();
}

TBox3D TCylinderNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                  const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

// The side is a single band of quads, 2 * N triangles, and each cap a fan of N: 32 for N = 8 with
// every part on.
uint32_t TCylinderNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                       const TX3DGraphTraverseState*) {
  const int64_t N = CalculateSlices();
  int64_t R = 0;
  if (FdSide->Value()) R += 2 * N;
  if (FdTop->Value()) R += N;
  if (FdBottom->Value()) R += N;
  return Clamp32(R);
}

bool TCylinderNode::AutoGeneratesTexCoords() const { return AutoGenerates(FdTexCoord); }

// Same order as for the cone: the inherited children first, then texCoord, stopping at the first
// non-null result.
void* TCylinderNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (void* R = TCylinderNodeGen::EnumerateActiveChildren(Func)) return R;
  return FdTexCoord->Value() ? Func(this, FdTexCoord->Value()) : nullptr;
}

TAbstractGeometryNode* TCylinderNode::Proxy(TX3DGraphTraverseState*&) {
  const int32_t N = CalculateSlices();
  // Two caps of N + 1 vertices and two side rings of N + 1, the exact number when every part is
  // on.
  if (!ProxyFits((int64_t(N) + 1) * 4, X3DType())) return nullptr;
  const float R = FdRadius->Value();
  TIndexedFaceSetNode* Result = PrimitiveProxy(this, FdTexCoord, FdSolid->Value(), [&](TBuilder& B) {
    // Equal radii make the shared builder produce straight walls. One stack is enough, since the
    // side is straight from bottom to top.
    BuildConeOrCylinder(R, R, FdHeight->Value(), FdBottom->Value(), FdSide->Value(), FdTop->Value(), N, 1, B);
  });
  Result->FdCreaseAngle->SetValue(4);
  return Result;
}

// Sphere -------------------------------------------------------------------------------------

TAVREL_X3D_HAND_NODE_DEFINE(TSphereNode, "Sphere")

int32_t TSphereNode::CalculateSlices() const { return EffectiveSlices(FdSlices->Value()); }
int32_t TSphereNode::CalculateStacks() const { return EffectiveStacks(FdStacks->Value()); }

// The box is that of the ideal sphere; the faceted proxy has its vertices on that surface and so
// stays within it, up to rounding.
TBox3D TSphereNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                     const TX3DGraphTraverseState*) {
  const float R = FdRadius->Value();
  return Box3D(TVector3(-R, -R, -R), TVector3(R, R, R));
}

TBox3D TSphereNode::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

uint32_t TSphereNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                     const TX3DGraphTraverseState*) {
  // Each of the two pole bands has N triangles and each of the M - 2 bands between them 2 * N.
  return Clamp32(int64_t(CalculateSlices()) * (2 * int64_t(CalculateStacks()) - 2));
}

bool TSphereNode::AutoGeneratesTexCoords() const { return AutoGenerates(FdTexCoord); }

TAbstractGeometryNode* TSphereNode::Proxy(TX3DGraphTraverseState*&) {
  const int32_t N = CalculateSlices(), M = CalculateStacks();
  // Exact: two pole rows and M - 1 rings, each of N + 1 vertices.
  if (!ProxyFits((int64_t(N) + 1) * (int64_t(M) + 1), X3DType())) return nullptr;
  TIndexedFaceSetNode* Result = PrimitiveProxy(this, FdTexCoord, FdSolid->Value(),
                                               [&](TBuilder& B) { BuildSphere(FdRadius->Value(), N, M, B); });
  Result->FdCreaseAngle->SetValue(4);
  return Result;
}

// ElevationGrid ------------------------------------------------------------------------------

TAVREL_X3D_HAND_NODE_DEFINE(TElevationGridNode, "ElevationGrid")

TElevationGridNode::TElevationGridNode(const std::string& Name, const std::string& BaseUrl)
    : TElevationGridNodeGen(Name, BaseUrl) {
  // Routes set_height to FieldEventReceive, which passes the value on to the height field.
  EventSet_height->AddReceiver(TX3DEventReceive(this, &TElevationGridNode::FieldEventReceive));
}

// The event is not examined, because the constructor registers this receiver for set_height alone.
// A null value is ignored.
void TElevationGridNode::FieldEventReceive(TX3DEvent*, TX3DField* Value, const TX3DTime&) {
  if (Value) FdHeight->Send(*Value);
}

// Links set_height to the field it changes; other events are left to the generated class.
TX3DField* TElevationGridNode::FieldOfInputEvent(const TX3DEvent* Event) const {
  if (Event == EventSet_height) return FdHeight;
  return TElevationGridNodeGen::FieldOfInputEvent(Event);
}

// The precondition for the box, the counts and the mesh: at least one cell, positive spacing, and
// a height for every grid point. A 3 by 2 grid needs 6 heights; surplus ones are allowed and
// ignored. The product is 64-bit, so large dimensions cannot wrap round and pass.
bool TElevationGridNode::IsNotEmpty() const {
  const int64_t X = FdXDimension->Value(), Z = FdZDimension->Value();
  return X >= 2 && Z >= 2 && FdXSpacing->Value() > 0 && FdZSpacing->Value() > 0 && FdHeight->Count() >= X * Z;
}

// Returns the fog node's own depth field, not a copy, or nullptr when fogCoord is empty or holds
// another type.
TMFFloat* TElevationGridNode::FogCoordValues() const {
  auto* Fog = dynamic_cast<TFogCoordinateNode*>(FdFogCoord->Value());
  return Fog ? Fog->FdDepth : nullptr;
}

TBox3D TElevationGridNode::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                            const TX3DGraphTraverseState*) {
  // Without this check H[0] below could read from an empty list.
  if (!IsNotEmpty()) return TBox3D::Empty();
  const int64_t X = FdXDimension->Value(), Z = FdZDimension->Value();
  const TSingleList& H = FdHeight->ConstItems();
  float Lo = H[0], Hi = H[0];
  // Stops at X * Z so that surplus heights do not enlarge the box.
  for (int64_t I = 1; I < X * Z; ++I) {
    Lo = std::min(Lo, H[I]);
    Hi = std::max(Hi, H[I]);
  }
  // The grid starts at the origin and is not centred: 3 columns with a spacing of 2 reach from 0
  // to 4. Only Y depends on the heights.
  return Box3D(TVector3(0, Lo, 0),
               TVector3(float(X - 1) * FdXSpacing->Value(), Hi, float(Z - 1) * FdZSpacing->Value()));
}

uint32_t TElevationGridNode::VerticesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                           const TX3DGraphTraverseState*) {
  return IsNotEmpty() ? Clamp32(int64_t(FdXDimension->Value()) * FdZDimension->Value()) : 0;
}

uint32_t TElevationGridNode::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                            const TX3DGraphTraverseState*) {
  if (!IsNotEmpty()) return 0;
  // One cell fewer than points in each direction, two triangles per cell: a 3 by 2 grid has 2 * 1
  // * 2 = 4.
  return Clamp32((int64_t(FdXDimension->Value()) - 1) * (int64_t(FdZDimension->Value()) - 1) * 2);
}

TAbstractGeometryNode* TElevationGridNode::Proxy(TX3DGraphTraverseState*&) {
  auto* Result = new TIndexedTriangleSetNode();
  // An empty or oversized grid still yields a proxy, one without coordinates or indices, so the
  // caller does not get nullptr here.
  if (IsNotEmpty() && ProxyFits(int64_t(FdXDimension->Value()) * FdZDimension->Value(), X3DType())) {
    const int32_t X = FdXDimension->Value(), Z = FdZDimension->Value();
    const float Sx = FdXSpacing->Value(), Sz = FdZSpacing->Value();
    const float* H = FdHeight->ConstItems().ItemsPointer();
    auto* Coord = new TCoordinateNode();
    Result->FdCoord->SetValue(Coord);
    TVector3List& P = Coord->FdPoint->Items();
    // Sized before the pointer is taken, since resizing may move the storage. The loops then write
    // through PP with no bounds check.
    P.SetCount(int64_t(X) * Z);
    TVector3* PP = P.ItemsPointer();
    for (int32_t Zi = 0; Zi < Z; ++Zi)
      for (int32_t Xi = 0; Xi < X; ++Xi) {
        // Rows along X follow one another in Z, the order of the height field; the texture points
        // and triangle indices below use the same numbering.
        const int64_t I = int64_t(Zi) * X + Xi;
        PP[I] = TVector3(float(Xi) * Sx, H[I], float(Zi) * Sz);
      }
    // A texture coordinate node of any kind is shared with the proxy. When it lists points, they
    // are matched to the grid points by index.
    if (auto* Tex = dynamic_cast<TAbstractTextureCoordinateNode*>(FdTexCoord->Value())) {
      Result->FdTexCoord->SetValue(Tex);
    } else {
      auto* NewTex = new TTextureCoordinateNode();
      Result->FdTexCoord->SetValue(NewTex);
      TVector2List& T = NewTex->FdPoint->Items();
      T.SetCount(int64_t(X) * Z);
      TVector2* TP = T.ItemsPointer();
      // IsNotEmpty guarantees at least two points each way, so neither divisor is 0. The texture
      // spans the whole grid once, from 0 at the first point to 1 at the last.
      const float Fx = 1.f / float(X - 1), Fz = 1.f / float(Z - 1);
      for (int32_t Zi = 0; Zi < Z; ++Zi)
        for (int32_t Xi = 0; Xi < X; ++Xi) TP[int64_t(Zi) * X + Xi] = TVector2(float(Xi) * Fx, float(Zi) * Fz);
    }
    TInt32List& Index = Result->FdIndex->Items();
    // Six indices per cell, exactly what the loop below writes through Out; a 3 by 2 grid gets 12.
    Index.SetCount(int64_t(X - 1) * (Z - 1) * 6);
    int32_t* Out = Index.ItemsPointer();
    for (int32_t Zi = 1; Zi < Z; ++Zi)
      for (int32_t Xi = 1; Xi < X; ++Xi) {
        // The cell's corners, counterclockwise from above, starting at larger X and smaller Z.
        // With X = 3 the cell at Xi = 1, Zi = 1 has A = 1, B = 0, C = 3, D = 4.
        const int32_t A = (Zi - 1) * X + Xi, B = (Zi - 1) * X + Xi - 1, C = Zi * X + Xi - 1, D = Zi * X + Xi;
        // Splits the cell along its shorter diagonal, which follows uneven ground more closely; a
        // tie takes A to C. With unit spacing and heights 0, 1, 0, 0 for A to D, the squared
        // lengths are 2 and 3, so A to C wins. Both splits keep the triangles facing up.
        if ((PP[A] - PP[C]).LengthSqr() <= (PP[B] - PP[D]).LengthSqr()) {
          *Out++ = A, *Out++ = B, *Out++ = C, *Out++ = C, *Out++ = D, *Out++ = A;
        } else {
          *Out++ = A, *Out++ = B, *Out++ = D, *Out++ = B, *Out++ = C, *Out++ = D;
        }
      }
  }
  // From here on the settings are copied for an empty grid too.
  Result->SetX3DName(X3DName());
  Result->SetBaseUrl(BaseUrl());
  Result->SetSolid(FdSolid->Value());
  Result->FdCcw->SetValue(FdCcw->Value());
  Result->FdNormalPerVertex->SetValue(FdNormalPerVertex->Value());
  // The child nodes are shared with the proxy, not duplicated. The casts skip empty fields and
  // nodes of an unsuitable type.
  if (auto* N = dynamic_cast<TAbstractNormalNode*>(FdNormal->Value())) Result->FdNormal->SetValue(N);
  Result->FdColorPerVertex->SetValue(FdColorPerVertex->Value());
  if (auto* C = dynamic_cast<TAbstractColorNode*>(FdColor->Value())) Result->FdColor->SetValue(C);
  if (auto* F = dynamic_cast<TFogCoordinateNode*>(FdFogCoord->Value())) Result->FdFogCoord->SetValue(F);
  for (int32_t I = 0; I < FdAttrib->Count(); ++I)
    if (TX3DNode* A = FdAttrib->Items(I)) Result->FdAttrib->Add(A);
  return Result;
}

// VRML 1.0 primitives ------------------------------------------------------------------------
// Parts bits: Cone SIDES = 0, BOTTOM = 1; Cylinder SIDES = 0, TOP = 1, BOTTOM = 2.

namespace {

// MaterialBinding and ShapeHints values by their position in the fields' names.
enum : int32_t { mbOverall = 1, mbPerPart = 2, mbPerPartIndexed = 3, mbPerFace = 4, mbPerFaceIndexed = 5 };
enum : int32_t { nbPerVertex = 6, voCounterClockwise = 2, stUnknownShapeType = 0 };

// The material binding of the state (its MaterialBinding slot), OVERALL without one.
int32_t StateMaterialBinding(const TX3DGraphTraverseState* State) {
  // Without a state, or with no node in its slot, the cast is not reached or gives null, and the
  // caller gets OVERALL.
  auto* B = State ? dynamic_cast<TMaterialBindingNode_1*>(State->Vrml1State().MaterialBinding()) : nullptr;
  return B ? B->FdValue->Value() : mbOverall;
}

// The common frame of the VRML 1.0 primitive proxies: a VRML 1.0 IndexedFaceSet, and State
// replaced by a copy (owned by the caller) whose VRML 1.0 slots hold new nodes, owned by the
// copy, with the built points, normals and texture points.
TIndexedFaceSetNode_1* Vrml1PrimitiveProxy(TAbstractGeometryNode* Node, TX3DGraphTraverseState*& State,
                                           float CreaseAngle, bool MaterialPerFace,
                                           const std::function<void(TBuilder&)>& Build) {
  auto* Result = new TIndexedFaceSetNode_1(Node->X3DName(), Node->BaseUrl());
  // Held by a unique_ptr so that an exception while building frees the copy together with the
  // nodes in its slots. A null State is replaced by a fresh one.
  std::unique_ptr<TX3DGraphTraverseState> Copy(State ? new TX3DGraphTraverseState(*State)
                                                     : new TX3DGraphTraverseState());
  auto* Coord = new TCoordinate3Node_1("", Node->BaseUrl());
  auto* Normal = new TNormalNode("", Node->BaseUrl());
  auto* NormalBinding = new TNormalBindingNode_1("", Node->BaseUrl());
  auto* TexCoord = new TTextureCoordinate2Node_1("", Node->BaseUrl());
  auto* Hints = new TShapeHintsNode_1("", Node->BaseUrl());
  auto* MaterialBinding = new TMaterialBindingNode_1("", Node->BaseUrl());
  // In VRML 1.0 a face set takes its points, normals and bindings from the state, so the slots are
  // overridden here and the scene's own nodes do not affect the proxy. The other slots keep what
  // was copied.
  TVRML1State& V = Copy->Vrml1State();
  V.SetOwnedSlot(vsCoordinate3, Coord);
  V.SetOwnedSlot(vsNormal, Normal);
  V.SetOwnedSlot(vsNormalBinding, NormalBinding);
  V.SetOwnedSlot(vsTextureCoordinate2, TexCoord);
  V.SetOwnedSlot(vsShapeHints, Hints);
  V.SetOwnedSlot(vsMaterialBinding, MaterialBinding);
  NormalBinding->FdValue->SetValue(nbPerVertex);
  Hints->FdVertexOrdering->SetValue(voCounterClockwise);
  Hints->FdShapeType->SetValue(stUnknownShapeType);
  Hints->FdCreaseAngle->SetValue(CreaseAngle);
  // The indexed binding makes each face look up its material through materialIndex, which the
  // builder fills with part numbers. Otherwise one material covers the whole shape.
  MaterialBinding->FdValue->SetValue(MaterialPerFace ? mbPerFaceIndexed : mbOverall);
  // The VRML 1.0 defaults (one point, index 0, material index -1) are not part of the proxy.
  Coord->FdPoint->Items().Clear();
  Normal->FdVector->Items().Clear();
  TexCoord->FdPoint->Items().Clear();
  for (TMFLong* F : {Result->FdCoordIndex, Result->FdMaterialIndex, Result->FdNormalIndex, Result->FdTextureCoordIndex})
    F->Items().Clear();
  TBuilder B{&Coord->FdPoint->Items(), &Normal->FdVector->Items(), &TexCoord->FdPoint->Items(),
             &Result->FdCoordIndex->Items()};
  if (MaterialPerFace) B.Materials = &Result->FdMaterialIndex->Items();
  // Result is a plain pointer that nothing else owns yet, so it has to be deleted by hand before
  // the exception goes on.
  try {
    Build(B);
  } catch (...) {
    delete Result;
    throw;
  }
  // Vertex() adds a texture point with every position, so the same indices serve both.
  Result->FdTextureCoordIndex->Items().Assign(Result->FdCoordIndex->Items());
  // Done last: if anything above throws, the caller's State still points to its old state. That
  // old state is not deleted here.
  State = Copy.release();
  return Result;
}

// The VRML 1.0 counterpart of TConeNode::BoxIn, with the parts flags in place of the side and
// bottom fields.
TBox3D ConeBox1(const TConeNode_1& Node, const TMatrix4& M) {
  const float H = Node.FdHeight->Value() / 2, R = Node.FdBottomRadius->Value();
  const TVector3 C0(-R, -H, -R), C1(R, -H, -R), C2(-R, -H, R), C3(R, -H, R);
  if (Node.FdParts->GetFlag(0)) return PointsBox({TVector3(0, H, 0), C0, C1, C2, C3}, M);
  if (Node.FdParts->GetFlag(1)) return PointsBox({C0, C1, C2, C3}, M);
  return TBox3D::Empty();
}

}  // namespace

TAVREL_X3D_HAND_NODE_DEFINE(TCubeNode_1, "Cube")

TBox3D TCubeNode_1::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                     const TX3DGraphTraverseState*) {
  const TVector3 H(FdWidth->Value() / 2, FdHeight->Value() / 2, FdDepth->Value() / 2);
  return Box3D(-H, H);
}

TBox3D TCubeNode_1::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

uint32_t TCubeNode_1::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                     const TX3DGraphTraverseState*) {
  return 12;
}

TAVREL_X3D_HAND_NODE_DEFINE(TConeNode_1, "Cone")

TBox3D TConeNode_1::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                     const TX3DGraphTraverseState*) {
  return ConeBox1(*this, IdentityMatrix4);
}

// Transforms the apex and base corners themselves, as TConeNode does.
TBox3D TConeNode_1::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode*,
                                const TX3DGraphTraverseState*) {
  return ConeBox1(*this, State.Transformation.Transform);
}

uint32_t TConeNode_1::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                     const TX3DGraphTraverseState*) {
  // Proxy passes the same constant 0 to these functions, so the count and the mesh use equal
  // slices and stacks.
  const int64_t N = EffectiveSlices(0), M = EffectiveStacks(0);
  int64_t R = 0;
  if (FdParts->GetFlag(0)) R += N * (2 * M - 1);
  if (FdParts->GetFlag(1)) R += N;
  return Clamp32(R);
}

TAVREL_X3D_HAND_NODE_DEFINE(TCylinderNode_1, "Cylinder")

TBox3D TCylinderNode_1::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                         const TX3DGraphTraverseState*) {
  const float H = FdHeight->Value() / 2, R = FdRadius->Value();
  const bool Side = FdParts->GetFlag(0), Top = FdParts->GetFlag(1), Bottom = FdParts->GetFlag(2);
  // Any part set that touches both ends gives the full box; one cap alone gives a flat one, and no
  // parts the empty box.
  if (Side || (Top && Bottom)) return Box3D(TVector3(-R, -H, -R), TVector3(R, H, R));
  if (Top) return Box3D(TVector3(-R, H, -R), TVector3(R, H, R));
  if (Bottom) return Box3D(TVector3(-R, -H, -R), TVector3(R, -H, R));
  return TBox3D::Empty();
}

TBox3D TCylinderNode_1::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                    const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

uint32_t TCylinderNode_1::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                         const TX3DGraphTraverseState*) {
  // The same slices as in Proxy; the side is one band of 2 * N triangles, each cap a fan of N.
  const int64_t N = EffectiveSlices(0);
  int64_t R = 0;
  if (FdParts->GetFlag(0)) R += 2 * N;
  if (FdParts->GetFlag(1)) R += N;
  if (FdParts->GetFlag(2)) R += N;
  return Clamp32(R);
}

TAVREL_X3D_HAND_NODE_DEFINE(TSphereNode_1, "Sphere")

TBox3D TSphereNode_1::LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                       const TX3DGraphTraverseState*) {
  const float R = FdRadius->Value();
  return Box3D(TVector3(-R, -R, -R), TVector3(R, R, R));
}

TBox3D TSphereNode_1::BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                  const TX3DGraphTraverseState* ProxyState) {
  return LocalBoundingBox(State, ProxyGeometry, ProxyState).Transform(State.Transformation.Transform);
}

uint32_t TSphereNode_1::TrianglesCount(const TX3DGraphTraverseState&, TAbstractGeometryNode*,
                                       const TX3DGraphTraverseState*) {
  // Same formula as TSphereNode: two triangle bands and M - 2 quad bands.
  return Clamp32(int64_t(EffectiveSlices(0)) * (2 * int64_t(EffectiveStacks(0)) - 2));
}


TAbstractGeometryNode* TCubeNode_1::Proxy(TX3DGraphTraverseState*& State) {
  const int32_t Binding = StateMaterialBinding(State);
  // On a cube each side is both a part and a face, so these four bindings all lead to one material
  // number per side. Other bindings fall back to a single material.
  const bool PerFace =
      Binding == mbPerPart || Binding == mbPerPartIndexed || Binding == mbPerFace || Binding == mbPerFaceIndexed;
  const TVector3 H(FdWidth->Value() / 2, FdHeight->Value() / 2, FdDepth->Value() / 2);
  return Vrml1PrimitiveProxy(this, State, 0, PerFace, [&](TBuilder& B) { BuildBox(H, B); });
}

TAbstractGeometryNode* TConeNode_1::Proxy(TX3DGraphTraverseState*& State) {
  const int32_t Binding = StateMaterialBinding(State);
  // Only the part bindings separate side from bottom; a per-face binding is treated as OVERALL,
  // because the faces of the mesh are not faces of the scene.
  const bool PerPart = Binding == mbPerPart || Binding == mbPerPartIndexed;
  const float R = FdBottomRadius->Value(), H = FdHeight->Value();
  const bool Side = FdParts->GetFlag(0), Bottom = FdParts->GetFlag(1);
  // Capturing the locals by reference works because Build is run inside this call and is not kept.
  return Vrml1PrimitiveProxy(this, State, 4, PerPart, [&](TBuilder& B) {
    BuildConeOrCylinder(R, 0, H, Bottom, Side, false, EffectiveSlices(0), EffectiveStacks(0), B);
  });
}

TAbstractGeometryNode* TCylinderNode_1::Proxy(TX3DGraphTraverseState*& State) {
  const int32_t Binding = StateMaterialBinding(State);
  // Part bindings give material 0 to the side, 1 to the top and 2 to the bottom, the numbers set
  // in BuildConeOrCylinder.
  const bool PerPart = Binding == mbPerPart || Binding == mbPerPartIndexed;
  const float R = FdRadius->Value(), H = FdHeight->Value();
  const bool Side = FdParts->GetFlag(0), Top = FdParts->GetFlag(1), Bottom = FdParts->GetFlag(2);
  return Vrml1PrimitiveProxy(this, State, 4, PerPart, [&](TBuilder& B) {
    BuildConeOrCylinder(R, R, H, Bottom, Side, Top, EffectiveSlices(0), 1, B);
  });
}

TAbstractGeometryNode* TSphereNode_1::Proxy(TX3DGraphTraverseState*& State) {
  const float R = FdRadius->Value();
  // A sphere has a single part, so the state's material binding is not consulted and no material
  // indices are recorded.
  return Vrml1PrimitiveProxy(this, State, 4, false,
                             [&](TBuilder& B) { BuildSphere(R, EffectiveSlices(0), EffectiveStacks(0), B); });
}

}  // namespace tavrel
