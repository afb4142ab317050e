// How the shapes of a scene are rendered: the options component that every scene carries and
// that design files store, and the enumerations that the rendering code shares (shape sorting,
// render layers, primitive materials, blending factors with their names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelSets.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectorsPersistent.h"

namespace tavrel {

enum TBumpMapping : uint8_t { bmNone, bmBasic, bmParallax, bmSteepParallax, bmSteepParallaxShadowing };
TAVREL_ENUM(TBumpMapping, bmNone, bmBasic, bmParallax, bmSteepParallax, bmSteepParallaxShadowing)

enum TWireframeEffect : uint8_t { weNormal, weWireframeOnly, weSolidWireframe, weSilhouette };
TAVREL_ENUM(TWireframeEffect, weNormal, weWireframeOnly, weSolidWireframe, weSilhouette)

enum TShadowSampling : uint8_t { ssSimple, ssPCF4, ssPCF4Bilinear, ssPCF16, ssVarianceShadowMaps };
TAVREL_ENUM(TShadowSampling, ssSimple, ssPCF4, ssPCF4Bilinear, ssPCF16, ssVarianceShadowMaps)

enum TAutoMinificationFilter : uint8_t {
  minNearest,
  minLinear,
  minNearestMipmapNearest,
  minNearestMipmapLinear,
  minLinearMipmapNearest,
  minLinearMipmapLinear,
  minDefault,
  minFastest,
  minNicest
};
TAVREL_ENUM(TAutoMinificationFilter, minNearest, minLinear, minNearestMipmapNearest, minNearestMipmapLinear,
            minLinearMipmapNearest, minLinearMipmapLinear, minDefault, minFastest, minNicest)

enum TAutoMagnificationFilter : uint8_t { magNearest, magLinear, magDefault, magFastest, magNicest };
TAVREL_ENUM(TAutoMagnificationFilter, magNearest, magLinear, magDefault, magFastest, magNicest)

enum TShapeSort : uint8_t {
  sortAuto,
  sortNone,
  sort2D,
  sort3D,
  sort3DVerticalBillboards,
  sort3DOrigin,
  sort3DGround,
  sortCustom
};
TAVREL_ENUM(TShapeSort, sortAuto, sortNone, sort2D, sort3D, sort3DVerticalBillboards, sort3DOrigin, sort3DGround,
            sortCustom)

enum TRenderLayer : uint8_t { rlParent, rlBack, rlFront };
TAVREL_ENUM(TRenderLayer, rlParent, rlBack, rlFront)

enum TPrimitiveMaterial : uint8_t { pmPhysical, pmPhong, pmUnlit };
TAVREL_ENUM(TPrimitiveMaterial, pmPhysical, pmPhong, pmUnlit)

enum TRenderingMode : uint8_t { rmFull, rmSolidColor, rmInternalPass };
TAVREL_ENUM(TRenderingMode, rmFull, rmSolidColor, rmInternalPass)

enum TBlendingSourceFactor : uint8_t {
  bsSrcAlpha,
  bsOneMinusSrcAlpha,
  bsZero,
  bsOne,
  bsDstColor,
  bsSrcColor,
  bsDstAlpha,
  bsOneMinusDstColor,
  bsOneMinusSrcColor,
  bsOneMinusDstAlpha,
  bsSrcAlphaSaturate,
  bsConstantColor,
  bsOneMinusConstantColor,
  bsConstantAlpha,
  bsOneMinusConstantAlpha
};
TAVREL_ENUM(TBlendingSourceFactor, bsSrcAlpha, bsOneMinusSrcAlpha, bsZero, bsOne, bsDstColor, bsSrcColor,
            bsDstAlpha, bsOneMinusDstColor, bsOneMinusSrcColor, bsOneMinusDstAlpha, bsSrcAlphaSaturate,
            bsConstantColor, bsOneMinusConstantColor, bsConstantAlpha, bsOneMinusConstantAlpha)

// No saturate value: from bdConstantColor on the ordinals are one lower than the source ones.
enum TBlendingDestinationFactor : uint8_t {
  bdSrcAlpha,
  bdOneMinusSrcAlpha,
  bdZero,
  bdOne,
  bdDstColor,
  bdSrcColor,
  bdDstAlpha,
  bdOneMinusDstColor,
  bdOneMinusSrcColor,
  bdOneMinusDstAlpha,
  bdConstantColor,
  bdOneMinusConstantColor,
  bdConstantAlpha,
  bdOneMinusConstantAlpha
};
TAVREL_ENUM(TBlendingDestinationFactor, bdSrcAlpha, bdOneMinusSrcAlpha, bdZero, bdOne, bdDstColor, bdSrcColor,
            bdDstAlpha, bdOneMinusDstColor, bdOneMinusSrcColor, bdOneMinusDstAlpha, bdConstantColor,
            bdOneMinusConstantColor, bdConstantAlpha, bdOneMinusConstantAlpha)

// The names of the factors as OpenGL spells them without the GL_ prefix ("SRC_ALPHA" ...), and
// the GL enumerants they stand for.
const char* BlendingSourceFactorName(TBlendingSourceFactor Factor);
const char* BlendingDestinationFactorName(TBlendingDestinationFactor Factor);
uint32_t BlendingSourceFactorToGL(TBlendingSourceFactor Factor);
uint32_t BlendingDestinationFactorToGL(TBlendingDestinationFactor Factor);
// The factors of ordinary alpha blending: bsSrcAlpha and bdOneMinusSrcAlpha.
constexpr TBlendingSourceFactor DefaultBlendingSourceFactor() { return bsSrcAlpha; }
constexpr TBlendingDestinationFactor DefaultBlendingDestinationFactor() { return bdOneMinusSrcAlpha; }

// Colour channels written by rendering: red is bit 0, green 1, blue 2, alpha 3.
enum TColorChannel : uint8_t { ccRed, ccGreen, ccBlue, ccAlpha };
// Design files store sets of channels as their ordinals.
TAVREL_ENUM_ORDINALS(TColorChannel, 4)
using TColorChannels = TEnumSet<TColorChannel>;
inline constexpr TColorChannels AllColorChannels{ccRed, ccGreen, ccBlue, ccAlpha};

class TTavrelRenderOptions : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelRenderOptions, TTavrelComponent)

 public:
  static constexpr float DefaultPointSize = 3.0f;
  static constexpr float DefaultLineWidth = 2.0f;
  static constexpr float DefaultBumpMappingParallaxHeight = 0.01f;
  static constexpr TBumpMapping DefaultBumpMapping = bmBasic;
  static constexpr TShadowSampling DefaultShadowSampling = ssPCF16;
  static constexpr uint32_t DefaultMaxLightsPerShape = 64;
  static constexpr float DefaultSolidWireframeScale = 1.0f;
  static constexpr float DefaultSolidWireframeBias = 1.0f;
  static constexpr float DefaultSilhouetteScale = 5.0f;
  static constexpr float DefaultSilhouetteBias = 5.0f;

  explicit TTavrelRenderOptions(TComponent* Owner);
  ~TTavrelRenderOptions() override;

  bool Lighting() const { return FLighting; }
  void SetLighting(bool Value);
  // Whether the lights of the scene itself, and the lights of other scenes (the global ones),
  // shine on these shapes.
  bool ReceiveSceneLights() const { return FReceiveSceneLights; }
  void SetReceiveSceneLights(bool Value);
  bool ReceiveGlobalLights() const { return FReceiveGlobalLights; }
  void SetReceiveGlobalLights(bool Value);
  bool Textures() const { return FTextures; }
  void SetTextures(bool Value);
  TAutoMinificationFilter MinificationFilter() const { return FMinificationFilter; }
  void SetMinificationFilter(TAutoMinificationFilter Value);
  TAutoMagnificationFilter MagnificationFilter() const { return FMagnificationFilter; }
  void SetMagnificationFilter(TAutoMagnificationFilter Value);
  float PointSize() const { return FPointSize; }
  void SetPointSize(float Value);
  float LineWidth() const { return FLineWidth; }
  void SetLineWidth(float Value);
  TBumpMapping BumpMapping() const { return FBumpMapping; }
  void SetBumpMapping(TBumpMapping Value);
  float BumpMappingParallaxHeight() const { return FBumpMappingParallaxHeight; }
  void SetBumpMappingParallaxHeight(float Value);
  // Switched by the renderer while it draws: rmSolidColor draws everything in SolidColor without
  // lighting or texturing, rmInternalPass marks the scene's internal passes.
  TRenderingMode InternalRenderingMode() const { return FInternalRenderingMode; }
  void SetInternalRenderingMode(TRenderingMode Value);
  TShadowSampling ShadowSampling() const { return FShadowSampling; }
  void SetShadowSampling(TShadowSampling Value);
  // Handed to the render context's depth test when a shape is drawn.
  bool DepthTest() const { return FDepthTest; }
  void SetDepthTest(bool Value);
  bool PhongShading() const { return FPhongShading; }
  void SetPhongShading(bool Value);
  TTavrelColorRGB SolidColor() const { return FSolidColor; }
  void SetSolidColor(const TTavrelColorRGB& Value);
  uint32_t MaxLightsPerShape() const { return FMaxLightsPerShape; }
  void SetMaxLightsPerShape(uint32_t Value);
  bool Blending() const { return FBlending; }
  void SetBlending(bool Value);
  TBlendingSourceFactor BlendingSourceFactor() const { return FBlendingSourceFactor; }
  void SetBlendingSourceFactor(TBlendingSourceFactor Value);
  TBlendingDestinationFactor BlendingDestinationFactor() const { return FBlendingDestinationFactor; }
  void SetBlendingDestinationFactor(TBlendingDestinationFactor Value);
  TTavrelColorRGB WireframeColor() const { return FWireframeColor; }
  void SetWireframeColor(const TTavrelColorRGB& Value);
  TWireframeEffect WireframeEffect() const { return FWireframeEffect; }
  void SetWireframeEffect(TWireframeEffect Value);
  float SolidWireframeScale() const { return FSolidWireframeScale; }
  void SetSolidWireframeScale(float Value);
  float SolidWireframeBias() const { return FSolidWireframeBias; }
  void SetSolidWireframeBias(float Value);
  float SilhouetteScale() const { return FSilhouetteScale; }
  void SetSilhouetteScale(float Value);
  float SilhouetteBias() const { return FSilhouetteBias; }
  void SetSilhouetteBias(float Value);
  bool RobustNegativeScale() const { return FRobustNegativeScale; }
  void SetRobustNegativeScale(bool Value);
  bool WholeSceneManifold() const { return FWholeSceneManifold; }
  void SetWholeSceneManifold(bool Value);
  // Handed to the render context's colour mask.
  TColorChannels ColorChannels() const { return FColorChannels; }
  void SetColorChannels(TColorChannels Value);
  bool SkinnedAnimationShaders() const { return FSkinnedAnimationShaders; }
  void SetSkinnedAnimationShaders(bool Value);

  // WireframeColor for design files.
  TTavrelColorRGBPersistent* WireframeColorPersistent() const { return FWireframeColorPersistent.get(); }

  // A weighted sum of every option, for looking up shaders made for equal options. Different
  // options may share a hash: compare with Equals.
  int32_t Hash() const { return FHash; }
  // Moves at every change of an option; each object starts far from every other's value (so
  // what was derived from one object's options is never taken for another's).
  uint64_t ChangeCounter() const { return FChangeCounter; }

  // True when Other is render options with the same value in every field (floats and colours
  // compared in the rounded form the hash uses, so 2.0 and 2.0004 are equal).
  virtual bool Equals(const TObject* Other) const;
  // Copies every option of Source through the setters, so that change notifications fire as for
  // single changes. Another class raises EConvertError.
  virtual void Assign(const TObject* Source);
  // Whether both have the same Textures value.
  virtual bool SameTextures(const TTavrelRenderOptions& Other) const;

  void SerializeExtra(TSerializationProcess& SerializationProcess) override;
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

  static void Publish(TPropertyTable& T) {
    using C = TTavrelRenderOptions;
    T.Bool("Lighting", &C::Lighting, &C::SetLighting, true);
    T.Bool("ReceiveSceneLights", &C::ReceiveSceneLights, &C::SetReceiveSceneLights, true);
    T.Bool("ReceiveGlobalLights", &C::ReceiveGlobalLights, &C::SetReceiveGlobalLights, true);
    T.Bool("Textures", &C::Textures, &C::SetTextures, true);
    T.Enum("MinificationFilter", &C::MinificationFilter, &C::SetMinificationFilter, minDefault);
    T.Enum("MagnificationFilter", &C::MagnificationFilter, &C::SetMagnificationFilter, magDefault);
    T.Float("PointSize", &C::PointSize, &C::SetPointSize, DefaultPointSize);
    T.Float("LineWidth", &C::LineWidth, &C::SetLineWidth, DefaultLineWidth);
    T.Enum("BumpMapping", &C::BumpMapping, &C::SetBumpMapping, DefaultBumpMapping);
    T.Float("BumpMappingParallaxHeight", &C::BumpMappingParallaxHeight, &C::SetBumpMappingParallaxHeight,
            DefaultBumpMappingParallaxHeight);
    T.Bool("PhongShading", &C::PhongShading, &C::SetPhongShading, true);
    T.Enum("ShadowSampling", &C::ShadowSampling, &C::SetShadowSampling, DefaultShadowSampling);
    T.Integer("MaxLightsPerShape", &C::MaxLightsPerShape, &C::SetMaxLightsPerShape,
              static_cast<int32_t>(DefaultMaxLightsPerShape));
    T.Bool("Blending", &C::Blending, &C::SetBlending, true);
    T.Enum("BlendingSourceFactor", &C::BlendingSourceFactor, &C::SetBlendingSourceFactor, bsSrcAlpha);
    T.Enum("BlendingDestinationFactor", &C::BlendingDestinationFactor, &C::SetBlendingDestinationFactor,
           bdOneMinusSrcAlpha);
    T.Enum("WireframeEffect", &C::WireframeEffect, &C::SetWireframeEffect, weNormal);
    T.Float("SolidWireframeScale", &C::SolidWireframeScale, &C::SetSolidWireframeScale, DefaultSolidWireframeScale);
    T.Float("SolidWireframeBias", &C::SolidWireframeBias, &C::SetSolidWireframeBias, DefaultSolidWireframeBias);
    T.Float("SilhouetteScale", &C::SilhouetteScale, &C::SetSilhouetteScale, DefaultSilhouetteScale);
    T.Float("SilhouetteBias", &C::SilhouetteBias, &C::SetSilhouetteBias, DefaultSilhouetteBias);
    T.Bool("RobustNegativeScale", &C::RobustNegativeScale, &C::SetRobustNegativeScale, false);
    T.Bool("WholeSceneManifold", &C::WholeSceneManifold, &C::SetWholeSceneManifold, false);
    T.Bool("SkinnedAnimationShaders", &C::SkinnedAnimationShaders, &C::SetSkinnedAnimationShaders, true);
    T.Object("WireframeColorPersistent", &C::WireframeColorPersistent);
  }

 protected:
  // Called before a change that needs the GL resources made for these options rebuilt
  // (Textures, the filters, BumpMapping, switching to or from variance shadow maps; after the
  // change for PhongShading). Does nothing here; a scene's own options release its resources.
  virtual void BeforeChange() {}

 private:
  void UpdateHash();

  bool FLighting = true;
  bool FReceiveSceneLights = true;
  bool FReceiveGlobalLights = true;
  bool FTextures = true;
  TAutoMinificationFilter FMinificationFilter = minDefault;
  TAutoMagnificationFilter FMagnificationFilter = magDefault;
  float FPointSize = DefaultPointSize;
  float FLineWidth = DefaultLineWidth;
  TBumpMapping FBumpMapping = DefaultBumpMapping;
  float FBumpMappingParallaxHeight = DefaultBumpMappingParallaxHeight;
  TRenderingMode FInternalRenderingMode = rmFull;
  TShadowSampling FShadowSampling = DefaultShadowSampling;
  bool FDepthTest = true;
  bool FPhongShading = true;
  TTavrelColorRGB FSolidColor{0, 0, 0};
  uint32_t FMaxLightsPerShape = DefaultMaxLightsPerShape;
  bool FBlending = true;
  TBlendingSourceFactor FBlendingSourceFactor = bsSrcAlpha;
  TBlendingDestinationFactor FBlendingDestinationFactor = bdOneMinusSrcAlpha;
  TTavrelColorRGB FWireframeColor{0, 0, 0};
  TWireframeEffect FWireframeEffect = weNormal;
  float FSolidWireframeScale = DefaultSolidWireframeScale;
  float FSolidWireframeBias = DefaultSolidWireframeBias;
  float FSilhouetteScale = DefaultSilhouetteScale;
  float FSilhouetteBias = DefaultSilhouetteBias;
  bool FRobustNegativeScale = false;
  bool FWholeSceneManifold = false;
  TColorChannels FColorChannels = AllColorChannels;
  bool FSkinnedAnimationShaders = true;
  int32_t FHash = 0;
  uint64_t FChangeCounter;
  std::unique_ptr<TTavrelColorRGBPersistent> FWireframeColorPersistent;
};

}  // namespace tavrel
