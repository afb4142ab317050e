// The glTF import's working state, shared by its sources: the document read through the URL
// layer, the appearance node that remembers how its material is used, and one object per import
// whose steps turn scenes and nodes, meshes, materials and textures, animations, skins, lights
// and extras into an X3D graph. Included by the import's sources and their tests only (it brings
// in the JSON library).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "loaders/gltf/TavrelGltfModel.h"
#include "loaders/gltf/TavrelGltfModelInternal.h"
#include "loaders/gltf/X3DLoadInternalGltf.h"
#include "math/TavrelTransformMatrices.h"
#include "math/TavrelVectorLists.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// glTF nodes nested deeper than this are not read (a file cannot exhaust the stack).
inline constexpr int32_t GltfMaxNodeDepth = 1024;

// A JSON number as single precision (beyond its range an infinity) and as a 64-bit integer
// (truncated, beyond the range the nearest end): extension and extras values hold any number.
inline float GltfJsonToFloat(const TGltfJson& V) { return GltfDoubleToFloat(V.get<double>()); }
inline int64_t GltfJsonToInt64(const TGltfJson& V) {
  if (V.is_number_unsigned()) {
    const uint64_t U = V.get<uint64_t>();
    return U > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(U);
  }
  if (V.is_number_integer()) return V.get<int64_t>();
  return GltfDoubleToInt64(V.get<double>());
}

// An Appearance made for one glTF material, with what the import learns of its use.
class TGltfAppearanceNode : public TAppearanceNode {
  TAVREL_X3D_NODE(TGltfAppearanceNode, TAppearanceNode)
 public:
  using TAppearanceNode::TAppearanceNode;
  // The material's "doubleSided": geometries get "solid" = not DoubleSided.
  bool DoubleSided = false;
  // A primitive uses the appearance.
  bool Used = false;
  // A primitive whose geometry is neither a point set nor a line set uses it.
  bool UsedByTriangles = false;
};

// The document of one import: buffers and images given by URI load through the URL layer,
// relative to the model's URL.
class TMyGltfDocument : public TGltfDocument {
 public:
  // Reads the document from Stream (EGltfInvalidDocument, read and download errors pass on).
  TMyGltfDocument(TStream& Stream, const std::string& BaseUrl);
  // URI resolved against RootPath, downloaded (the caller owns the stream).
  std::unique_ptr<TStream> GetUriStream(const std::string& URI) const;
};

// One call of LoadGltf.
class TGltfImport {
 public:
  TGltfImport(TStream& Stream, const std::string& ABaseUrl);
  ~TGltfImport();
  TGltfImport(const TGltfImport&) = delete;
  TGltfImport& operator=(const TGltfImport&) = delete;

  // The new graph (owned by the caller). On failure everything made is freed and the error
  // passes on.
  TX3DRootNode* Run();

  // ---------------------------------------------------------------------------------------------
  // Records of the steps

  // The textures of one material share one transform.
  struct TTextureTransforms {
    bool TransformsSeen = false;
    TTextureTransformNode* TextureTransform = nullptr;
    ~TTextureTransforms();
    void Update(TTextureTransformNode* New);
  };

  struct TTextureReference {
    int64_t Index = -1;
    int64_t TexCoord = 0;
    const TGltfJson* TransformExtension = nullptr;
    void Clear() { *this = TTextureReference(); }
    bool IsEmpty() const { return Index < 0; }
  };

  struct TPbrParameters {
    TVector4 BaseColorFactor{1, 1, 1, 1};
    TTextureReference BaseColorTexture;
    float MetallicFactor = 1;
    float RoughnessFactor = 1;
    TTextureReference MetallicRoughnessTexture;
  };

  enum TGltfSamplerPath { gsTranslation, gsRotation, gsScale };

  struct TInterpolator {
    TAbstractInterpolatorNode* Node = nullptr;
    TTransformNode* Target = nullptr;
    // The glTF node of Target (its index in ImportedNodes).
    int64_t TargetIndex = -1;
    TGltfSamplerPath Path = gsTranslation;
  };

  // One imported animation: its TimeSensor (in the graph) and its interpolators.
  struct TAnimation {
    TTimeSensorNode* TimeSensor = nullptr;
    std::vector<TInterpolator> Interpolators;
  };

  // One glTF skin met on a node with a mesh.
  struct TSkinToInitialize {
    TSkinToInitialize* EquivalentSkin = nullptr;
    const TGltfSkin* Skin = nullptr;
    std::vector<TMatrix4> InverseBindMatrices;
    // The mesh Groups whose Shapes use the skin (not owned).
    TX3DNodeList Shapes{false};
    void ReadInverseBindMatrices(const TGltfDocument& Document);
    void FindEquivalent(const std::vector<std::unique_ptr<TSkinToInitialize>>& Registered);
    void CopyInverseBindMatrices(TMatrix4List& Target) const;
  };

  // The document's punctual lights, each at the index of its element of "lights" (nullptr for
  // elements that made no light).
  struct TPunctualLights {
    std::unique_ptr<TX3DNodeList> Lights;
    ~TPunctualLights();
    void ReadLights(const TGltfDocument& Document);
    TX3DNode* ReadLight(const TGltfJson& Light);
    void AttachLight(const TGltfNode& Node, TTransformNode* Transform);
  };

  // The pose of the glTF nodes at one time of one animation.
  class TAnimationSampler {
   public:
    TAnimationSampler(const TX3DNodeList& AImportedNodes, const TGltfDocument& ADocument, int64_t ASkeletonRootIndex,
                      const TGltfScene* AScene);
    const TAnimation* CurrentAnimation = nullptr;
    // Per glTF node index, its transformation at the sampled time.
    std::vector<TMatrix4> Transformations;
    void SetTime(float Time);

   private:
    void ReadRestPose();
    void ApplyInterpolators(float Time);
    void UpdateTransformations();
    void TransformRoot(int64_t Index);
    void TransformChild(int64_t Index, const TMatrix4& Parent, int32_t Depth);
    TMatrix4 Local(int64_t Index) const;

    const TX3DNodeList& ImportedNodes;
    const TGltfDocument& Document;
    int64_t SkeletonRootIndex;
    const TGltfScene* Scene;
    TVector3List RestTranslations, RestScales;
    TVector4List RestRotations;
    // The nodes on the path from the root being walked (a hierarchy that repeats a node is not
    // entered again).
    std::vector<uint8_t> OnPath;
    bool CycleWarned = false;
  };

  // ---------------------------------------------------------------------------------------------
  // Document, scenes and nodes

  void GltfCheckRequiredExtensions();
  void GltfImportScene(int64_t SceneIndex, TAbstractGroupingNode* Parent);
  void GltfReadNode(int64_t NodeIndex, TAbstractGroupingNode* Parent);
  void GltfReadNodeVisibility(const TGltfNode& Node, TTransformNode* Transform);
  void GltfReadCameraByIndex(int64_t CameraIndex, TTransformNode* Transform);
  void GltfReadCamera(const TGltfCamera& Camera, TTransformNode* Transform);
  void GltfExportNodes();

  // Meshes and primitives
  void GltfReadMeshByIndex(int64_t MeshIndex, TTransformNode* Transform);
  void GltfReadMesh(const TGltfMesh& Mesh, TTransformNode* Transform);
  void GltfReadPrimitive(const TGltfMeshPrimitive& Primitive, TGroupNode* Group);
  const TGltfAccessor* GltfGetAccessor(int64_t Index) const;
  bool GltfAccessorBox(int64_t Index, TBox3D& Box) const;
  void GltfAccessorToMFFloat(int64_t Index, TMFFloat* Field, bool ForVertex) const;
  void GltfAccessorToMFVec2f(int64_t Index, TMFVec2f* Field, bool ForVertex) const;
  void GltfAccessorToMFVec3f(int64_t Index, TMFVec3f* Field, bool ForVertex) const;
  void GltfAccessorToMFVec4f(int64_t Index, TMFVec4f* Field, bool ForVertex) const;
  void GltfAccessorToVector4List(int64_t Index, TVector4List& List, bool ForVertex) const;
  void GltfAccessorToMFRotation(int64_t Index, TMFRotation* Field, bool KeepQuaternions, bool ForVertex) const;
  void GltfAccessorToMFInt32(int64_t Index, TMFLong* Field, bool ForVertex) const;
  void GltfAccessorToInt32List(int64_t Index, TInt32List& List, bool ForVertex) const;

  // Materials and textures
  TGltfAppearanceNode* GltfReadAppearance(const TGltfMaterial& Material);
  TX3DNode* GltfReadPhysicalMaterial(const TGltfMaterial& Material, TTextureTransforms& TextureTransforms);
  TX3DNode* GltfReadUnlitMaterial(const TGltfMaterial& Material, TTextureTransforms& TextureTransforms);
  TX3DNode* GltfReadPhongMaterial(const TGltfMaterial& Material, TTextureTransforms& TextureTransforms);
  TPbrParameters GltfReadPbrParameters(const TGltfMaterial& Material) const;
  void GltfReadTexture(const TTextureReference& Reference, TX3DNode*& Texture, std::string& Mapping,
                       TTextureTransforms& TextureTransforms);
  void GltfFixLinesAndPointsColors();

  // Animations
  void GltfReadAnimation(const TGltfAnimation& Animation, TX3DRootNode* Root);
  TAbstractInterpolatorNode* ReadSampler(const TGltfAnimationSampler& Sampler, TTransformNode* Target,
                                         TGltfSamplerPath Path, TTimeSensorNode* TimeSensor, TX3DRootNode* Root,
                                         float& Duration);

  // Skins
  void GltfRegisterSkinnedMesh(const TGltfSkin& Skin, TTransformNode* Transform);
  void GltfInitializeSkins();
  void GltfInitializeSkin(TSkinToInitialize& Record);
  void AddSkinToHierarchy(TSkinNode* Skin);
  void GltfCalculateSkinnedBoundingBoxes(TSkinNode* Skin, const TSkinToInitialize& Record);
  void GltfSampleShapeBoundingBoxes(TShapeNode* Shape, TAnimationSampler& Sampler, const TSkinToInitialize& Record);
  void GltfAddBoundingBoxTrigger(TTimeSensorNode* TimeSensor, TShapeNode* Shape, const TBox3D& Box);

  // Extras
  static void GltfReadExtras(const TGltfJson& Extras, TAbstractNode* Node);

  // ---------------------------------------------------------------------------------------------
  // The state

  std::string BaseUrl;
  std::unique_ptr<TMyGltfDocument> Document;
  TX3DRootNode* Result = nullptr;
  TGroupNode* SceneGroup = nullptr;
  std::unique_ptr<TX3DNodeList> ImportedNodes;
  std::unique_ptr<TX3DNodeList> Appearances;
  TGltfAppearanceNode* DefaultAppearance = nullptr;
  std::unique_ptr<TX3DNodeList> ExportedNodes;
  std::unique_ptr<TPunctualLights> PunctualLights;
  // In registration order; SkinsByGltfSkin finds a record by its glTF skin.
  std::vector<std::unique_ptr<TSkinToInitialize>> SkinsToInitialize;
  std::unordered_map<const TGltfSkin*, TSkinToInitialize*> SkinsByGltfSkin;
  std::vector<std::unique_ptr<TAnimation>> ImportedAnimations;
  const TGltfScene* CurrentScene = nullptr;

  // Counters of the bounding-box sampling (what its log line reports).
  int64_t SampledFrames = 0;
  int64_t TotalFrames = 0;

 private:
  TStream& FStream;
  // The glTF nodes on the path of the node walk.
  std::vector<uint8_t> FOnPath;
  int32_t FDepth = 0;
  void Cleanup();
};

// The indices of Count sorted key times that the bounding boxes of skinned Shapes sample: 0,
// Step, 2 Step ... and the last one (none for Step 0 or below).
std::vector<int64_t> GltfSampledKeyIndices(int64_t Count, int32_t Step);

// Glossiness and specular colour as metallic-roughness factors (the conversion of materials that
// give only KHR_materials_pbrSpecularGlossiness).
float GltfPerceivedBrightness(const TVector3& Color);
float GltfSolveMetallic(float Diffuse, float Specular, float OneMinusSpecularStrength);
void GltfSpecularGlossinessToMetallicRoughness(const TVector4& Diffuse, const TVector3& Specular, float Glossiness,
                                               bool HasSpecularGlossinessTexture, TGltfImport::TPbrParameters& Result);

}  // namespace tavrel
