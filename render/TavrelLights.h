// Light components: one X3D light put into a world as an ordinary transform, which places and
// aims it (the node keeps its default location and direction). Each keeps an inner, transient
// scene holding only the light node, with CastGlobalLights on, so the light shines on every
// scene of the world. Inside the design editor each also shows a gizmo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/TavrelBackground.h"

namespace tavrel {

class TTavrelAbstractLight : public TTavrelTransform {
  TAVREL_COMPONENT(TTavrelAbstractLight, TTavrelTransform)

 public:
  explicit TTavrelAbstractLight(TComponent* Owner);
  ~TTavrelAbstractLight() override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  // A copy of the light node, owned by the caller; null without one.
  TX3DNode* InternalBuildNodeInside() override;

  TTavrelScene* Scene() const { return FScene; }
  TX3DRootNode* RootNode() const { return FRootNode; }
  TAbstractLightNode* LightNode() const { return FLightNode; }
  // Only inside the design editor.
  TInternalTavrelEditorGizmo* Gizmo() const { return FGizmo; }

 protected:
  void SetLightNode(TAbstractLightNode* Value);
  // The gizmo's icon: EditorDataUrl + Path, when EditorDataUrl is set.
  void SetGizmoIcon(const std::string& Path);

 private:
  TTavrelScene* FScene = nullptr;
  TX3DRootNode* FRootNode = nullptr;
  TAbstractLightNode* FLightNode = nullptr;
  TInternalTavrelEditorGizmo* FGizmo = nullptr;
};

class TTavrelPunctualLight : public TTavrelAbstractLight {
  TAVREL_COMPONENT(TTavrelPunctualLight, TTavrelAbstractLight)

 public:
  using TTavrelAbstractLight::TTavrelAbstractLight;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  // The light casts stencil shadow volumes and is their main light.
  bool Shadows() const { return FShadows; }
  void SetShadows(bool Value);
  TAbstractPunctualLightNode* PunctualLightNode() const { return FPunctualLightNode; }

 protected:
  void SetPunctualLightNode(TAbstractPunctualLightNode* Value) { FPunctualLightNode = Value; }

 private:
  bool FShadows = false;
  TAbstractPunctualLightNode* FPunctualLightNode = nullptr;
};

class TTavrelPointLight : public TTavrelPunctualLight {
  TAVREL_COMPONENT(TTavrelPointLight, TTavrelPunctualLight)

 public:
  explicit TTavrelPointLight(TComponent* Owner);
  ~TTavrelPointLight() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const TTavrelColorRGB& Color() const { return FColor; }
  void SetColor(const TTavrelColorRGB& Value);
  const TVector3& Attenuation() const { return FAttenuation; }
  void SetAttenuation(const TVector3& Value);
  float Intensity() const { return FIntensity; }
  void SetIntensity(float Value);
  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  TTavrelColorRGBPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  TTavrelVector3Persistent* AttenuationPersistent() const { return FAttenuationPersistent.get(); }
  TPointLightNode* PointLightNode() const { return FNode; }

 private:
  TPointLightNode* FNode = nullptr;
  TTavrelColorRGB FColor{1, 1, 1};
  TVector3 FAttenuation{0, 0, 1};
  float FIntensity = 100, FRadius = 100;
  std::unique_ptr<TTavrelColorRGBPersistent> FColorPersistent;
  std::unique_ptr<TTavrelVector3Persistent> FAttenuationPersistent;
};

class TTavrelDirectionalLight : public TTavrelPunctualLight {
  TAVREL_COMPONENT(TTavrelDirectionalLight, TTavrelPunctualLight)

 public:
  explicit TTavrelDirectionalLight(TComponent* Owner);
  ~TTavrelDirectionalLight() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const TTavrelColorRGB& Color() const { return FColor; }
  void SetColor(const TTavrelColorRGB& Value);
  float Intensity() const { return FIntensity; }
  void SetIntensity(float Value);
  TTavrelColorRGBPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  TDirectionalLightNode* DirectionalLightNode() const { return FNode; }

 private:
  TDirectionalLightNode* FNode = nullptr;
  TTavrelColorRGB FColor{1, 1, 1};
  float FIntensity = 1;
  std::unique_ptr<TTavrelColorRGBPersistent> FColorPersistent;
};

class TTavrelSpotLight : public TTavrelPunctualLight {
  TAVREL_COMPONENT(TTavrelSpotLight, TTavrelPunctualLight)

 public:
  explicit TTavrelSpotLight(TComponent* Owner);
  ~TTavrelSpotLight() override;
  static void Publish(TPropertyTable& T);
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  const TTavrelColorRGB& Color() const { return FColor; }
  void SetColor(const TTavrelColorRGB& Value);
  const TVector3& Attenuation() const { return FAttenuation; }
  void SetAttenuation(const TVector3& Value);
  float Intensity() const { return FIntensity; }
  void SetIntensity(float Value);
  float Radius() const { return FRadius; }
  void SetRadius(float Value);
  float BeamWidth() const { return FBeamWidth; }
  void SetBeamWidth(float Value);
  float CutOffAngle() const { return FCutOffAngle; }
  void SetCutOffAngle(float Value);
  TTavrelColorRGBPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  TTavrelVector3Persistent* AttenuationPersistent() const { return FAttenuationPersistent.get(); }
  TSpotLightNode* SpotLightNode() const { return FNode; }
  // The editor lines of the cone's edges (with a gizmo only).
  TCoordinateNode* GizmoLinesCoordinate() const { return FGizmoLinesCoordinate; }

 private:
  void UpdateGizmoLines();

  TSpotLightNode* FNode = nullptr;
  TCoordinateNode* FGizmoLinesCoordinate = nullptr;
  TTavrelColorRGB FColor{1, 1, 1};
  TVector3 FAttenuation{0, 0, 1};
  float FIntensity = 100, FRadius = 100;
  float FBeamWidth = 0.5890486f, FCutOffAngle = 0.7853982f;
  std::unique_ptr<TTavrelColorRGBPersistent> FColorPersistent;
  std::unique_ptr<TTavrelVector3Persistent> FAttenuationPersistent;
};

}  // namespace tavrel
