// CommonSurfaceShader: a shader node read as a Phong material (its factors and textures).
// Included by x3d/nodes/generated/X3DNodesEngineExtensions.h after the class it builds on;
// include that.
#pragma once

#include <memory>

#include "x3d/nodes/X3DMaterialInfo.h"

namespace tavrel {

// Presents the shader node as a Phong material through a nested adapter, which overrides the
// colour, shininess, transparency and main texture queries of the Phong base. The node holds the
// adapter and the adapter points back at the node, so callers work with the general material
// interface.
class TCommonSurfaceShaderNode : public TCommonSurfaceShaderNodeGen {
  TAVREL_X3D_NODE(TCommonSurfaceShaderNode, TCommonSurfaceShaderNodeGen)
 public:
  explicit TCommonSurfaceShaderNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TCommonSurfaceShaderNode() override;

  class TCommonSurfaceShaderInfo : public TPhongMaterialInfo {
    TAVREL_CLASS(TCommonSurfaceShaderInfo, TPhongMaterialInfo)
   public:
    // The same node goes to the base and to FNode; FNode keeps its concrete type, so the overrides
    // reach the shader's own members without a cast.
    explicit TCommonSurfaceShaderInfo(TCommonSurfaceShaderNode* Node) : TPhongMaterialInfo(Node), FNode(Node) {}
    TVector3 DiffuseLikeColor() const override;
    void SetDiffuseLikeColor(const TVector3& Value) override;
    TVector3 SpecularLikeColor() const override;
    void SetSpecularLikeColor(const TVector3& Value) override;
    TVector3 AmbientColor() const override;
    float Shininess() const override;
    TVector3 ReflectionColor() const override;
    TVector3 TransmissionColor() const override;
    TVector3 EmissiveLikeColor() const override;
    void SetEmissiveLikeColor(const TVector3& Value) override;
    float Transparency() const override;
    void SetTransparency(float Value) override;
    TX3DNode* MainTexture(TAppearanceNode* Appearance, TVRML1State* Vrml1State) override;
    TX3DNode* MainTextureMapping(TAppearanceNode* Appearance, TVRML1State* Vrml1State, TX3DNode* Geometry,
                                 int32_t& TexCoordIndex) override;

   private:
    // Not owned: the node owns this object, so an owning pointer here would form a cycle.
    TCommonSurfaceShaderNode* FNode;
  };

  // Made on first use, owned.
  TMaterialInfo* MaterialInfo();

 private:
  // Null until MaterialInfo() is first called and destroyed with the node, so a pointer obtained
  // from it must not outlive the node.
  std::unique_ptr<TCommonSurfaceShaderInfo> FMaterialInfo;
};

}  // namespace tavrel
