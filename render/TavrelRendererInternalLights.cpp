/*
 * Fills numbered light slots for one shape at a time. Render walks the global list, then the scene
 * list, lets the event and LightReaches turn lights away, and passes the rest to the shader under
 * numbers counted from 0. FCache remembers by slot the node and transform last put there and
 * outlives the call, so a following shape with the same lights in the same order needs no new GL
 * setup. Reset belongs before a pass whose camera or GL light state may differ from what the slots
 * remember.
 */
#include "render/TavrelRendererInternalLights.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "base/TavrelExceptions.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "math/TavrelTransformMatrices.h"
#include "render/TavrelRendererInternalShader.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

namespace {

bool FixedFunction() {
  const TGLFeatures* F = GLFeatures();
  return F && F->EnableFixedFunction;
}

TAbstractLightNode* LightNodeOf(const TLightInstance& Light) {
  return Light.Node && Light.Node->InheritsFrom(TAbstractLightNode::StaticClassInfo())
             ? static_cast<TAbstractLightNode*>(Light.Node)
             : nullptr;
}

}  // namespace

TLightsRenderer::TLightsRenderer() { FCache.resize(FMaxLightsPerShape); }

void TLightsRenderer::Reset(const TLightRenderEvent& ALightRenderEvent, TRenderingCamera* ARenderingCamera) {
  LightRenderEvent = ALightRenderEvent;
  RenderingCamera = ARenderingCamera;
  LightsKept = LightsChanged = 0;
  for (TCacheEntry& E : FCache) E = TCacheEntry();
}

void TLightsRenderer::SetMaxLightsPerShape(uint32_t Value) {
  // The inner max comes before the cast: a negative MaxLights would otherwise turn into a huge
  // unsigned number and lift the limit. FCache must have exactly this many entries, because Render
  // indexes it up to the limit.
  if (FixedFunction()) Value = std::min(Value, static_cast<uint32_t>(std::max(0, GLFeatures()->MaxLights)));
  FMaxLightsPerShape = Value;
  FCache.resize(Value);
}

bool TLightsRenderer::LightReaches(const TLightInstance& Light, TShader& Shader) {
  if (Shader.LightsIgnoreRadius) return true;
  TAbstractLightNode* Node = LightNodeOf(Light);
  if (!Node || !Node->InheritsFrom(TAbstractPositionalLightNode::StaticClassInfo())) return true;
  if (!static_cast<TAbstractPositionalLightNode*>(Node)->HasRadius()) return true;
  const TBox3D& Box = Shader.ShapeBoundingBoxInWorld();
  // A shape without a box is lit by no light that has a radius; lights without one were accepted
  // above.
  if (Box.IsEmpty()) return false;
  float Radius;
  TVector3 Location;
  if (Light.WorldCoordinates) {
    Radius = Light.Radius;
    Location = Light.Location;
  } else {
    // Location and radius go to world space together, because the box is there: a radius of 10
    // under a scale of 2 reaches 20.
    Radius = Light.Radius * ApproximateScaleOfMatrix(Shader.SceneTransform);
    Location = Shader.SceneTransform.TransformPoint(Light.Location);
  }
  const float DistanceSqr = Box.PointDistanceSqr(Location);
  // Comparisons with NaN are false, which would drop the light, so an undefined distance or radius
  // keeps it.
  if (std::isnan(DistanceSqr) || std::isnan(Radius)) return true;
  return DistanceSqr <= Radius * Radius;
}

void TLightsRenderer::Render(TShape* Shape, const TLightInstancesList* GlobalLights,
                             const TLightInstancesList* SceneLights, TShader& Shader) {
  if (FMaxLightsPerShape == 0) return;
  const bool Fixed = FixedFunction();
  uint32_t Count = 0;
  auto Take = [&](const TLightInstancesList* Lights, bool IsGlobal) {
    if (!Lights) return true;
    for (int64_t I = 0; I < Lights->Count(); ++I) {
      const TLightInstance& Light = (*Lights)[I];
      TAbstractLightNode* Node = LightNodeOf(Light);
      bool RenderLight = Node && Node->FdOn->Value();
      // The event is asked about switched-off lights too and before the radius test, so it can
      // turn a light on but cannot extend its reach.
      if (LightRenderEvent) LightRenderEvent(Shape, Light, IsGlobal, RenderLight);
      if (!RenderLight || !LightReaches(Light, Shader)) continue;
      TCacheEntry& Entry = FCache[Count];
      if (Entry.Used && Entry.Node == Light.Node && TMatrix4::PerfectlyEquals(Entry.Transform, Light.Transform)) {
        ++LightsKept;
      } else {
        Entry.Used = true;
        Entry.Node = Light.Node;
        Entry.Transform = Light.Transform;
        ++LightsChanged;
        if (Fixed) SetupFixedFunctionLight(static_cast<int32_t>(Count), Light);
      }
      Shader.EnableLight(static_cast<int32_t>(Count), Light);
      if (++Count >= FMaxLightsPerShape) return false;
    }
    return true;
  };
  if (Take(GlobalLights, true)) Take(SceneLights, false);
  // Slots from Count on may still be lit for the previous shape: after five lights and now two,
  // slots 2 to 4 are disabled. Clearing Used makes the next light there go through the full setup,
  // which enables it again.
  if (Fixed)
    for (uint32_t I = Count; I < FMaxLightsPerShape; ++I)
      if (FCache[I].Used) {
        glDisable(GL_LIGHT0 + I);
        FCache[I].Used = false;
      }
}

void TLightsRenderer::SetupFixedFunctionLight(int32_t GLLightNumber, const TLightInstance& Light) {
  TAbstractLightNode* Node = LightNodeOf(Light);
  if (!Node) throw EInternalError("Unknown light node class");
  const GLenum L = GL_LIGHT0 + static_cast<GLenum>(GLLightNumber);
  glPushMatrix();
  // GL transforms position and spot direction by the modelview current at the call, so the matrix
  // must be complete before them: camera first for a light in world coordinates, then the light's
  // own transform.
  if (Light.WorldCoordinates && RenderingCamera) GLMultMatrix(RenderingCamera->Matrix);
  GLMultMatrix(Light.Transform);
  GLLight(L, GL_POSITION, Node->HomogeneousPositionLocal());
  if (auto* Spot = Node->InheritsFrom(TSpotLightNode::StaticClassInfo()) ? static_cast<TSpotLightNode*>(Node) : nullptr) {
    GLLight(L, GL_SPOT_DIRECTION, Spot->FdDirection->Value());
    glLightf(L, GL_SPOT_EXPONENT, Spot->SpotExponent());
    glLightf(L, GL_SPOT_CUTOFF, Spot->CutOffAngleDegrees());
  } else if (auto* Spot1 = Node->InheritsFrom(TSpotLightNode_1::StaticClassInfo())
                               ? static_cast<TSpotLightNode_1*>(Node)
                               : nullptr) {
    GLLight(L, GL_SPOT_DIRECTION, Spot1->FdDirection->Value());
    glLightf(L, GL_SPOT_EXPONENT, Spot1->SpotExponent());
    glLightf(L, GL_SPOT_CUTOFF, Spot1->SpotCutOffDeg());
  } else if (Node->InheritsFrom(TAbstractPositionalLightNode::StaticClassInfo()) ||
             Node->InheritsFrom(TAbstractDirectionalLightNode::StaticClassInfo())) {
    // 180 is GL's value for no cone; it undoes the cutoff a spotlight may have left in the same GL
    // light.
    glLightf(L, GL_SPOT_CUTOFF, 180);
  } else {
    glPopMatrix();
    throw EInternalError("Unknown light node class");
  }
  TVector3 Attenuation{1, 0, 0};
  if (Node->InheritsFrom(TAbstractPositionalLightNode::StaticClassInfo())) {
    const TVector3 A = static_cast<TAbstractPositionalLightNode*>(Node)->FdAttenuation->Value();
    // Three zeros would make GL divide by zero, so they keep the default 1, 0, 0, which is no
    // attenuation.
    if (!TVector3::PerfectlyEquals(A, TVector3())) Attenuation = A;
  }
  glLightf(L, GL_CONSTANT_ATTENUATION, Attenuation.X);
  glLightf(L, GL_LINEAR_ATTENUATION, Attenuation.Y);
  glLightf(L, GL_QUADRATIC_ATTENUATION, Attenuation.Z);
  glPopMatrix();
  const TVector3 Color = Node->FdColor->Value();
  const TVector3 Ambient = Color * Node->FdAmbientIntensity->Value();
  const TVector3 Diffuse = Color * Node->FdIntensity->Value();
  GLLight(L, GL_AMBIENT, TVector4{Ambient.X, Ambient.Y, Ambient.Z, 1});
  GLLight(L, GL_DIFFUSE, TVector4{Diffuse.X, Diffuse.Y, Diffuse.Z, 1});
  GLLight(L, GL_SPECULAR, TVector4{Diffuse.X, Diffuse.Y, Diffuse.Z, 1});
  glEnable(L);
}

}  // namespace tavrel
