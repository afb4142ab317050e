// Stencil shadow volumes.
#include "render/TavrelGLShadowVolumeRenderer.h"

#include <epoxy/gl.h>

#include "glbase/TavrelRenderContext.h"
#include "math/TavrelTriangles.h"
#include "scene/TavrelInternalShadowVolumes.h"
#include "scene/TavrelShapes.h"

namespace tavrel {

namespace {

// Fills the stencil buffer with shadow volumes between a shadowed and a lit drawing of the
// receivers, so that light is added only where the count is zero. InitFrustumAndLight must come
// first: it stores the light, planes and near points that the box tests read. Render runs the
// passes and has the volumes drawn through a callback; InitShape picks the counting method for a
// box, and RenderShapeShadowVolume builds caps and sides for one shape and sends them through
// Flush. The light, the mesh and the working lists are shared between these steps.
float PlaneValue(const TVector4& Plane, const TVector3& P) {
  return Plane.X * P.X + Plane.Y * P.Y + Plane.Z * P.Z + Plane.W;
}

// The box is not wholly on the plane's positive side (or the plane is degenerate).
bool BoxPassesPlane(const TVector4& Plane, const TVector3 (&Corners)[8]) {
  // Three points on one line give a zero normal, which can separate nothing. Passing the box leans
  // towards z-fail, the choice that also counts correctly when z-pass would have done.
  if (Plane.X == 0 && Plane.Y == 0 && Plane.Z == 0) return true;
  for (const TVector3& C : Corners)
    if (PlaneValue(Plane, C) <= 0) return true;
  return false;
}

// W = 1 makes a point at a finite place, W = 0 a point at infinity in the direction P.
TVector4 Point4(const TVector3& P, float W) { return {P.X, P.Y, P.Z, W}; }

}  // namespace

TGLShadowVolumeRenderer::TGLShadowVolumeRenderer() = default;

TGLShadowVolumeRenderer::~TGLShadowVolumeRenderer() = default;

void TGLShadowVolumeRenderer::Initialize() { Mesh = std::make_unique<TTavrelRenderUnlitMesh>(FShadowVolumesRender); }

void TGLShadowVolumeRenderer::SetShadowVolumesRender(bool Value) {
  if (Value == FShadowVolumesRender) return;
  FShadowVolumesRender = Value;
  if (Mesh && Mesh->UseColor != Value) {
    Mesh = std::make_unique<TTavrelRenderUnlitMesh>(Value);
    Mesh->Color = {1, 1, 0, 0.3f};
  }
}

void TGLShadowVolumeRenderer::InitFrustumAndLight(const TFrustum& AFrustum, const TVector4& ALightPosition) {
  Frustum = AFrustum;
  LightPosition = ALightPosition;
  TVector4 Points[8];
  Frustum.CalculatePoints(Points);
  for (int I = 0; I < 4; ++I) {
    FrustumNearPoints[I] = Points[I];
    FrustumFarPoints[I] = Points[I + 4];
  }
  // A directional light's vector is where it shines to: the light lies the other way.
  TVector4 Light = LightPosition;
  // For this test the direction is turned round to point at the light, while LightPosition keeps
  // the direction of shining.
  if (Light.W == 0) Light = {-Light.X, -Light.Y, -Light.Z, 0};
  LightSidePlanesCount = 0;
  // Planes with the light on their negative side are left out: a caster behind such a plane can
  // still throw its shadow forward into the view.
  for (int I = 0; I <= Frustum.LastPlaneIndex(); ++I)
    if (TVector4::DotProduct(Frustum.Planes[I], Light) >= 0) LightSidePlanes[LightSidePlanesCount++] = Frustum.Planes[I];
  // The lit pass of Render overwrites the stencil operations with GL_KEEP. Without this reset, a
  // first box that needs the same method as the last one of the previous frame would count
  // nothing.
  StencilConfigured = false;
  CountScenes = CountShadowsNotVisible = CountZPass = CountZFailNoLightCap = CountZFailAndLightCap = 0;
}

bool TGLShadowVolumeRenderer::SceneShadowPossiblyVisible(const TBox3D& Box) const {
  if (Box.IsEmpty()) return false;
  if (LightSidePlanesCount == 0) return true;
  TVector3 Corners[8];
  Box.Corners(Corners);
  // Light on the inner side and box wholly behind the same plane: the shadow runs away from the
  // light, so it stays behind that plane and cannot enter the view. One such plane is enough to
  // reject the box.
  for (int32_t I = 0; I < LightSidePlanesCount; ++I) {
    bool AllBehind = true;
    for (const TVector3& C : Corners)
      if (PlaneValue(LightSidePlanes[I], C) >= 0) {
        AllBehind = false;
        break;
      }
    if (AllBehind) return false;
  }
  return true;
}

// Whether the box may reach into the space between the light and the near plane, where the
// z-pass count goes wrong. The planes below face away from that space.
bool TGLShadowVolumeRenderer::CalculateZFail(const TBox3D& Box) const {
  TVector3 Corners[8];
  Box.Corners(Corners);
  const TVector3 N[4] = {FrustumNearPoints[0].XYZ(), FrustumNearPoints[1].XYZ(), FrustumNearPoints[2].XYZ(),
                         FrustumNearPoints[3].XYZ()};
  static constexpr int Edges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  TVector4 NearPlane = TrianglePlane(N[2], N[1], N[0]);
  // A positional light and the near rectangle span a pyramid with the light at its tip. The near
  // plane is flipped if needed so that the light is on its negative side, and the edge order is
  // swapped with it to keep the side planes facing outwards.
  if (LightPosition.W != 0) {
    const TVector3 Light = LightPosition.XYZ() / LightPosition.W;
    const bool Reversed = TVector4::DotProduct(NearPlane, LightPosition) > 0;
    if (Reversed) NearPlane = -NearPlane;
    if (!BoxPassesPlane(NearPlane, Corners)) return false;
    for (const auto& E : Edges) {
      const int A = Reversed ? E[1] : E[0], B = Reversed ? E[0] : E[1];
      if (!BoxPassesPlane(TrianglePlane(Light, N[A], N[B]), Corners)) return false;
    }
    return true;
  }
  // Parallel light sweeps the near rectangle along L, so the four side planes bound a prism
  // without ends. A box beyond the near plane can therefore also give true, which costs caps but
  // keeps the count right.
  const TVector3 L = LightPosition.XYZ();
  const bool Forward = TVector3::DotProduct(NearPlane.XYZ(), L) > 0;
  for (const auto& E : Edges) {
    const int A = Forward ? E[0] : E[1], B = Forward ? E[1] : E[0];
    if (!BoxPassesPlane(TrianglePlane(N[B], N[A], N[A] + L), Corners)) return false;
  }
  return true;
}

void TGLShadowVolumeRenderer::InitShape(const TBox3D& Box) {
  FSceneShadowPossiblyVisible = SceneShadowPossiblyVisible(Box);
  ZFail = FSceneShadowPossiblyVisible && CalculateZFail(Box);
  // The light cap lies on the caster itself, so it can cover pixels only if the box may touch the
  // frustum. A caster outside the view needs z-fail without this cap.
  ZFailAndLightCap = ZFail && Frustum.Box3DCollisionPossibleSimple(Box);
  if (Count) {
    ++CountScenes;
    if (!FSceneShadowPossiblyVisible)
      ++CountShadowsNotVisible;
    else if (!ZFail)
      ++CountZPass;
    else if (!ZFailAndLightCap)
      ++CountZFailNoLightCap;
    else
      ++CountZFailAndLightCap;
  }
  // Consecutive boxes with the same method skip the GL calls, and a box whose shadow cannot be
  // seen leaves the state alone.
  if (FSceneShadowPossiblyVisible && (!StencilConfigured || StencilConfiguredForZFail != ZFail)) {
    if (ZFail) {
      // Z-fail counts faces hidden behind the receiver. With the receiver inside one volume, the
      // front face passes and the back face fails, giving 1; with the receiver in front of both,
      // -1 and +1 give 0. Wrapping is needed because the front face may come first: 0 goes to 255
      // and back to 0, where clamping would end at 1.
      glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_DECR_WRAP, GL_KEEP);
      glStencilOpSeparate(GL_BACK, GL_KEEP, GL_INCR_WRAP, GL_KEEP);
    } else {
      // Z-pass counts faces in front of the receiver: inside one volume the front face adds 1 and
      // the back face is hidden, while beyond the volume +1 and -1 cancel.
      glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
      glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    }
    StencilConfigured = true;
    StencilConfiguredForZFail = ZFail;
  }
}

void TGLShadowVolumeRenderer::Render(TRenderParams& Params, const TRenderOnePassEvent& RenderOnePass,
                                     const TRenderShadowVolumesEvent& RenderShadowVolumes) {
  TRenderContext* C = RenderContext();
  // The receivers filter: bit 0 for shapes that do not receive shadow volumes, bit 1 for those
  // that do.
  TRenderOnePassParams Pass;
  Pass.Init();
  Pass.FilterShadowVolumesReceivers = 1 << 0;
  RenderOnePass(Params, Pass);

  Pass.Init();
  Pass.FilterShadowVolumesReceivers = 1 << 1;
  // This pass gives the receivers their look in shadow and their depths, against which the volumes
  // are then tested.
  Pass.DisableShadowVolumeCastingLights = true;
  RenderOnePass(Params, Pass);

  glEnable(GL_STENCIL_TEST);
  const bool SavedCullFace = C->CullFace(), SavedDepthTest = C->DepthTest(),
             SavedDepthBufferUpdate = C->DepthBufferUpdate();
  const TColorChannels SavedColorChannels = C->ColorChannels();
  // The volumes are compared with the depths of the receivers, drawn in the full range (the
  // renderer leaves the far range after a pass); both sides of every volume count (two-sided
  // stencil), whatever the last shape culled.
  const TDepthRange SavedDepthRange = C->DepthRange();
  C->SetDepthRange(drFull);
  C->SetCullFace(false);
  C->SetDepthTest(true);
  // Volumes must leave depth and colour untouched; a written depth would hide receivers from the
  // lit pass and disturb the count of later volumes.
  C->SetDepthBufferUpdate(false);
  C->SetColorChannels(TColorChannels{});
  // The stencil test lets every fragment through, so the depth test alone decides which stencil
  // operation runs.
  glStencilFunc(GL_ALWAYS, 0, 0);
  RenderShadowVolumes(Params);
  C->SetCullFace(SavedCullFace);
  C->SetDepthTest(SavedDepthTest);
  C->SetDepthBufferUpdate(SavedDepthBufferUpdate);
  C->SetColorChannels(SavedColorChannels);
  C->SetDepthRange(SavedDepthRange);
  glDisable(GL_STENCIL_TEST);

  // The lit receivers get their own programs and no statistics.
  const uint8_t SavedPass = Params.Pass;
  ++Params.Pass;
  const uint32_t SavedDepthFunc = C->DepthFunc();
  // The receivers are drawn a second time at the depths they already have, so equal depths must
  // pass.
  C->SetDepthFunc(GL_LEQUAL);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  // Zero means that no volume covers the pixel. Any other count, 1 or a wrapped 255 alike, keeps
  // the shadowed colour of the earlier pass.
  glStencilFunc(GL_EQUAL, 0, 255);
  glEnable(GL_STENCIL_TEST);
  Pass.Init();
  Pass.FilterShadowVolumesReceivers = 1 << 1;
  Pass.InsideStencilTest = true;
  RenderOnePass(Params, Pass);
  glDisable(GL_STENCIL_TEST);
  C->SetDepthFunc(SavedDepthFunc);
  Params.Pass = SavedPass;

  if (FShadowVolumesRender) {
    const bool SavedCount = Count;
    // The volumes are drawn a second time here, and InitShape calls made on the way must not add
    // to the statistics again.
    Count = false;
    const bool DepthUpdate = C->DepthBufferUpdate(), DepthTest = C->DepthTest();
    const TDepthRange DepthRange = C->DepthRange();
    C->SetDepthBufferUpdate(false);
    C->SetDepthTest(true);
    C->SetDepthRange(drFull);
    C->BlendingEnable(bsSrcAlpha, bdOneMinusSrcAlpha);
    RenderShadowVolumes(Params);
    C->BlendingDisable();
    C->SetDepthBufferUpdate(DepthUpdate);
    C->SetDepthTest(DepthTest);
    C->SetDepthRange(DepthRange);
    Count = SavedCount;
  }

  // Blended shapes come last, over the finished opaque image and with the stencil test off.
  Pass.Init();
  Pass.UsingBlending = true;
  RenderOnePass(Params, Pass);
}

void TGLShadowVolumeRenderer::Flush() {
  if (FVertexes.Empty()) return;
  Mesh->SetVertexes(FVertexes, true);
  Mesh->Render(pmTriangles);
  FVertexes.Clear();
}

void TGLShadowVolumeRenderer::RenderShapeShadowVolume(TShapeShadowVolumes& ShapeShadowVolumes, TRenderParams& Params,
                                                      const TMatrix4& Transform, bool AZFailAndLightCap, bool AZFail,
                                                      bool ForceOpaque, bool WholeSceneManifold) {
  if (!ShapeShadowVolumes.BorderEdges().Empty() && !WholeSceneManifold) return;
  if (!Mesh) Initialize();
  // The points are brought to world space on the CPU below, so the matrix holds just camera and
  // projection.
  Mesh->ModelViewProjection = RenderContext()->ProjectionMatrix() * Params.RenderingCamera->Matrix;

  const bool Positional = LightPosition.W != 0;
  const TVector3 LightXYZ = LightPosition.XYZ();
  bool LightCap = AZFailAndLightCap;
  // With a directional light all extruded points meet in one point at infinity, so there is no far
  // end to close.
  bool DarkCap = AZFail && Positional;
  const bool Transparent = !ForceOpaque && ShapeShadowVolumes.Shape()->AlphaChannel() == acBlending;
  // A blended caster is drawn after the volumes, so receivers can show through its surface and the
  // open end of its volume. Its volume is closed for z-pass too, and the caps go through the same
  // depth test as the sides.
  if (Transparent) {
    LightCap = true;
    DarkCap = Positional;
  }
  const bool CapsApart = !Transparent && (LightCap || DarkCap);

  const TTriangle3List& Triangles = ShapeShadowVolumes.TrianglesListShadowCasters();
  const int64_t Count = Triangles.Count();
  FPoints.SetCount(Count * 3);
  FFacing.SetCount(Count);
  FVertexes.Clear();
  if (CapsApart) Flush();
  for (int64_t I = 0; I < Count; ++I) {
    const TTriangle3& T = Triangles[I];
    TVector3* P = &FPoints[I * 3];
    for (int K = 0; K < 3; ++K) P[K] = Transform.TransformPoint(T.Data[K]);
    // With W = 0 the plane's offset drops out and the sign depends on the normal and the light
    // vector alone.
    const bool Facing = TVector4::DotProduct(TrianglePlane(P[0], P[1], P[2]), LightPosition) > 0;
    FFacing[I] = Facing;
    if (!Facing) continue;
    if (LightCap)
      for (int K = 0; K < 3; ++K) FVertexes.Add(Point4(P[K], 1));
    // The far cap is the triangle pushed to infinity away from the light, in reverse vertex order
    // so that it faces out of the volume. A light at (0, 5, 0) sends the point (1, 0, 0) to (1,
    // -5, 0, 0).
    if (DarkCap)
      for (int K = 2; K >= 0; --K) FVertexes.Add(Point4(P[K] - LightXYZ, 0));
  }
  if (CapsApart && !FVertexes.Empty()) {
    const uint32_t SavedDepthFunc = RenderContext()->DepthFunc();
    // These caps exist for z-fail, which counts failed fragments. The light cap coincides with the
    // caster's own surface, where a real depth comparison would be unstable, so each cap fragment
    // is made to fail. The flush must happen before the sides are added, as they need the normal
    // depth function.
    RenderContext()->SetDepthFunc(GL_NEVER);
    Flush();
    RenderContext()->SetDepthFunc(SavedDepthFunc);
  }

  auto SideQuad = [this, Positional, &LightXYZ](const TVector3& P, const TVector3& Q) {
    // Both extruded corners would be the same point at infinity, so the quad shrinks to one
    // triangle.
    if (!Positional) {
      FVertexes.Add(Point4(P, 1));
      FVertexes.Add(Point4(Q, 1));
      FVertexes.Add(LightPosition);
      return;
    }
    const TVector4 PExtruded = Point4(P - LightXYZ, 0), QExtruded = Point4(Q - LightXYZ, 0);
    FVertexes.Add(Point4(P, 1));
    FVertexes.Add(Point4(Q, 1));
    FVertexes.Add(QExtruded);
    FVertexes.Add(Point4(P, 1));
    FVertexes.Add(QExtruded);
    FVertexes.Add(PExtruded);
  };
  const TEdgeList& Manifold = ShapeShadowVolumes.ManifoldEdges();
  for (int64_t I = 0; I < Manifold.Count(); ++I) {
    const TEdge& E = Manifold[I];
    if (E.TriangleIndex[0] >= Count || E.TriangleIndex[1] >= Count) continue;
    const bool Facing0 = FFacing[E.TriangleIndex[0]], Facing1 = FFacing[E.TriangleIndex[1]];
    // An edge is on the silhouette when just one of its two triangles faces the light. The
    // diagonal of a flat square has two equal answers and gets no side.
    if (Facing0 == Facing1) continue;
    const TVector3* P = &FPoints[int64_t{E.TriangleIndex[0]} * 3];
    const TVector3& V0 = P[E.VertexIndex];
    // The edge runs from VertexIndex to the next corner of its first triangle, wrapping round:
    // index 2 gives corners 2 and 0.
    const TVector3& V1 = P[(E.VertexIndex + 1) % 3];
    // The side runs against the edge direction of the facing triangle, so its winding agrees with
    // the caps. A wrong order would swap adding and subtracting for this side.
    if (Facing0)
      SideQuad(V1, V0);
    else
      SideQuad(V0, V1);
  }
  const TEdgeList& Border = ShapeShadowVolumes.BorderEdges();
  for (int64_t I = 0; I < Border.Count(); ++I) {
    const TEdge& E = Border[I];
    if (E.TriangleIndex[0] >= Count) continue;
    // A border edge has one triangle, so it bounds the volume whenever that triangle faces the
    // light. Such edges get here only if the caller vouches for the whole scene being manifold.
    if (!FFacing[E.TriangleIndex[0]]) continue;
    const TVector3* P = &FPoints[int64_t{E.TriangleIndex[0]} * 3];
    SideQuad(P[(E.VertexIndex + 1) % 3], P[E.VertexIndex]);
  }
  Flush();
}

}  // namespace tavrel
