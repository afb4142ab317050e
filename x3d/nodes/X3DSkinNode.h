// Skin: skinned animation of the shapes in "shapes" by the joints in "joints", on the CPU (the
// geometry's own lists rewritten from rest copies) or by the renderer's shaders (joint matrices
// in uniforms or in a float texture). Included by x3d/nodes/generated/X3DNodesEngineExtensions.h
// after the class it builds on; include that.
#pragma once

#include <memory>

namespace tavrel {

class TPixelTextureNode;
class TCoordinateNode;

// What the GPU offers for skinning, recorded by the renderer when its context opens (all
// unavailable until then).
struct TX3DSkinningCapabilities {
  bool Shaders = false;
  int32_t MaxVertexUniformComponents = 0;
  int32_t MaxTextureSize = 0;
  bool TextureFloat = false;
  // Joints that fit in vertex uniforms: (components - 80) div 16, at most 128, 0 below 80.
  int32_t JointsInUniforms() const;
};
TX3DSkinningCapabilities& X3DSkinningCapabilities();

class TSkinNode : public TSkinNodeGen {
  TAVREL_X3D_NODE(TSkinNode, TSkinNodeGen)
 public:
  enum TSkinningMode { smCpu = 0, smGpuUniforms = 1, smGpuTexture = 2 };

  explicit TSkinNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TSkinNode() override;

  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;

  // Called by the scene for a skin whose joints changed.
  void InternalUpdateSkin();
  TSkinningMode InternalSkinningMode();
  // One matrix per joint after an update (nullptr before the first).
  const TMatrix4List* JointMatrices() const { return FJointMatrices.get(); }
  TPixelTextureNode* JointMatricesTexture() const { return FJointMatricesTexture; }

 private:
  struct TSkinData {
    TCoordinateNode* Coord = nullptr;
    TVector3List* Normals = nullptr;
    TVector4List* Tangents = nullptr;
    TVector4List* Weights = nullptr;
    TInt32List* Joints = nullptr;
  };
  enum TWarning {
    swNoCoordinates, swNotCoordinateNode, swNoNormals, swNoTangents, swNormalsCount, swTangentsCount,
    swJointsWeights, swInverseBindCount, swJointAbsent, swJointRepeated, swJointWithoutTransform,
    swZeroWeights, swTooManyJoints, swJointIndex, swWarningsCount
  };

  TMatrix4 NodeTransformation(TX3DNode* Node);
  TMatrix4 JointTransformation(TX3DNode* Joint);
  void CalculateJointMatrices();
  bool SkinData(TAbstractGeometryNode* Geometry, TAbstractShapeNode* Shape, TSkinData& Data);
  void UpdateShape(TAbstractShapeNode* Shape, TSkinningMode Mode);
  void SkinPoints(TAbstractGeometryNode* Geometry, const TSkinData& Data);
  void UpdateJointTexture();

  bool FWarned[swWarningsCount] = {};
  std::unique_ptr<TMatrix4List> FJointMatrices;
  TPixelTextureNode* FJointMatricesTexture = nullptr;
};

// Whether Shape is one of the shapes of Skin ("shapes"); the traverse state's question.
bool SkinContainsShape(TSkinNode* Skin, TAbstractShapeNode* Shape);

}  // namespace tavrel
