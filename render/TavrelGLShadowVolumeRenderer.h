// Stencil shadow volumes: the passes of a frame (shapes that receive no shadows, receivers in
// shadow, the volumes into the stencil buffer, receivers lit where no volume covers them, blended
// shapes), the per-box choice between the z-pass and z-fail methods and of caps, and the volume
// of one shape from its silhouette and border edges.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TavrelDelegates.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelFrustum.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"
#include "render/TavrelRenderUnlitMesh.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TShapeShadowVolumes;

// The viewport's drawing of one pass (what the shapes renderer draws for those parameters).
using TRenderOnePassEvent = TDelegate<void(TRenderParams& Params, const TRenderOnePassParams& PassParams)>;
// Makes every transform of the world draw its shadow volumes.
using TRenderShadowVolumesEvent = TDelegate<void(TRenderParams& Params)>;

class TGLShadowVolumeRenderer : public TBaseShadowVolumeRenderer {
 public:
  TGLShadowVolumeRenderer();
  ~TGLShadowVolumeRenderer() override;

  // The frustum planes on whose non-negative side the light lies.
  TVector4 LightSidePlanes[6];
  int32_t LightSidePlanesCount = 0;
  TFrustum Frustum;
  TVector4 FrustumNearPoints[4];
  TVector4 FrustumFarPoints[4];
  // The results of the last InitShape (and SceneShadowPossiblyVisible()).
  bool ZFail = false;
  bool ZFailAndLightCap = false;
  // W = 0 for a directional light, then XYZ is its direction.
  TVector4 LightPosition;
  bool StencilConfigured = false;
  bool StencilConfiguredForZFail = false;
  // Statistics of the frame are counted.
  bool Count = true;
  int32_t CountScenes = 0, CountShadowsNotVisible = 0, CountZPass = 0, CountZFailNoLightCap = 0,
          CountZFailAndLightCap = 0;
  std::unique_ptr<TTavrelRenderUnlitMesh> Mesh;

  // The mesh (with colour when ShadowVolumesRender); the context must be current.
  void Initialize();
  // Also draw the volumes visibly, in translucent yellow.
  bool ShadowVolumesRender() const { return FShadowVolumesRender; }
  void SetShadowVolumesRender(bool Value);

  // Once per frame, before Render: the camera frustum and the light.
  void InitFrustumAndLight(const TFrustum& AFrustum, const TVector4& ALightPosition);
  // Whether the shadow of something in Box (world coordinates) may be seen.
  bool SceneShadowPossiblyVisible(const TBox3D& Box) const;
  // The answer for the box of the last InitShape.
  bool SceneShadowPossiblyVisible() const { return FSceneShadowPossiblyVisible; }
  // Chooses the method and caps for Box (world coordinates), counts, and sets the stencil
  // operations when the choice changed.
  void InitShape(const TBox3D& Box);
  // The passes of the frame.
  void Render(TRenderParams& Params, const TRenderOnePassEvent& RenderOnePass,
              const TRenderShadowVolumesEvent& RenderShadowVolumes);
  // Draws the volume of one shape; Transform: scene transformation times the shape's own.
  void RenderShapeShadowVolume(TShapeShadowVolumes& ShapeShadowVolumes, TRenderParams& Params,
                               const TMatrix4& Transform, bool AZFailAndLightCap, bool AZFail, bool ForceOpaque,
                               bool WholeSceneManifold);

 private:
  bool CalculateZFail(const TBox3D& Box) const;
  void Flush();

  bool FSceneShadowPossiblyVisible = false;
  bool FShadowVolumesRender = false;
  // Working lists, kept between shapes and frames.
  TVector4List FVertexes;
  TVector3List FPoints;
  TBooleanList FFacing;
};

}  // namespace tavrel
