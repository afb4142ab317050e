// The scene renderer: drawing X3D shapes with OpenGL, shape by shape, in both pipelines.
//
// - TRendererCache (one per process, RendererCache()) shares the GL resources of all scenes:
//   textures (images, videos, cube maps, 3D images, depth and float render targets), the vertex
//   buffers of shapes and the linked programs, each counted by references.
// - TRenderer fills one TShader per shape with what the shape needs (lighting, lights, fog,
//   texture transforms, clip planes, textures, alpha test), takes the program of the resulting
//   hash from the cache, loads the shape's arrays into buffers and draws them through a
//   coordinate renderer (a short chain of classes made on the stack for each draw).
// - Texture resources: every texture node a scene renders gets one, attached to the node; it
//   makes the GL texture (mostly through the cache), binds it and tells the shader about it,
//   and regenerates generated textures on request.
// - TX3DRendererShape is what the renderer keeps on a shape; TCustomShaders are the fixed
//   program pairs of shadow-map rendering; TX3DGLSLProgram binds a ComposedShader's textures;
//   TScreenEffectResource is the program of a ScreenEffect node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelDelegates.h"
#include "base/TavrelSets.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLVideo.h"
#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelRenderOptions.h"
#include "glbase/TavrelRenderToTexture.h"
#include "render/TavrelRendererInternalLights.h"
#include "render/TavrelRendererInternalShader.h"
#include "render/TavrelX3DShaderProgram.h"
#include "scene/TavrelInternalArraysGenerator.h"
#include "scene/TavrelInternalGeometryArrays.h"
#include "scene/TavrelShapes.h"
#include "transform/TavrelTransform.h"

namespace tavrel {

class TAbstractGeometryNode;
class TAbstractLightNode;
class TAbstractPunctualLightNode;
class TAbstractViewpointNode;
class TScreenEffectNode;
class TFogFunctionality;
class TGLVideo3D;
class TMaterialInfo;
class TRenderer;
class TShapeCache;
class TVertexArrayObject;
class TVideo;
class TX3DGLSLProgram;
class TX3DRendererShape;

// ---------------------------------------------------------------------------------------------
// Module settings

// Log lines of every cache hit, creation and release ("++", "--"), and of buffer loads and new
// programs. False at start; nothing in the engine sets them.
inline bool LogRendererCache = false;
inline bool LogRenderer = false;
// What the "default" texture filters resolve to.
inline TAutoMinificationFilter DefaultMinificationFilter = minLinearMipmapLinear;
inline TAutoMagnificationFilter DefaultMagnificationFilter = magLinear;
// When shaders work in linear colour space: never, for physical materials only, always.
enum TGammaCorrection : uint8_t { gcNever, gcPhysicalMaterial, gcAlways };
inline TGammaCorrection GammaCorrection = gcPhysicalMaterial;

// The kinds of TRenderingCamera.Target.
enum TRenderTarget : int32_t { rtScreen, rfOffScreen, rtCubeMapEnvironment, rtShadowMap, rtVarianceShadowMap };

// ---------------------------------------------------------------------------------------------
// Cache entries

class TTextureImageCache : public TObject {
 public:
  std::string Url;
  bool FlipVertically = false;
  TTextureFilter Filter;
  float Anisotropy = 1;
  TTextureWrap2D Wrap;
  bool GUITexture = false;
  int32_t References = 0;
  uint32_t GLName = 0;
};

class TTextureVideoCache : public TObject {
 public:
  TTextureVideoCache();
  ~TTextureVideoCache() override;
  std::string Url;
  bool FlipVertically = false;
  TTextureFilter Filter;
  float Anisotropy = 1;
  TTextureWrap2D Wrap;
  bool GUITexture = false;
  int32_t References = 0;
  std::unique_ptr<TGLVideo3D> GLVideo;
};

class TTextureCubeMapCache : public TObject {
 public:
  std::string Url;
  TTextureFilter Filter;
  float Anisotropy = 1;
  int32_t References = 0;
  uint32_t GLName = 0;
};

class TTexture3DCache : public TObject {
 public:
  std::string Url;
  TTextureFilter Filter;
  float Anisotropy = 1;
  TTextureWrap3D Wrap;
  int32_t References = 0;
  uint32_t GLName = 0;
};

// Depth textures and float textures (render targets) share one list; an entry answers only
// requests of its own kind, size and precision.
class TTextureDepthOrFloatCache : public TObject {
 public:
  enum TKind : uint8_t { kDepth, kFloat16, kFloat32 };
  std::string Url;
  TTextureWrap2D Wrap;
  TKind Kind = kDepth;
  uint32_t Width = 0, Height = 0;
  int32_t References = 0;
  uint32_t GLName = 0;
};

class TShaderProgramCache : public TObject {
 public:
  TShaderProgramCache();
  ~TShaderProgramCache() override;
  TShaderCodeHash Hash;
  // The additions that made Hash: programs of equal words but other features are not shared.
  TShaderCodeHashTerms HashTerms;
  // nullptr when linking failed (the shape then renders without a program).
  std::unique_ptr<TX3DGLSLProgram> ShaderProgram;
  int32_t References = 0;
};

enum TVboType : uint8_t { vtCoordinate, vtAttribute, vtIndex };
using TVboTypes = TEnumSet<TVboType>;
inline constexpr TVboTypes AllVboTypes{vtCoordinate, vtAttribute, vtIndex};
// "[Coordinate,Attribute,Index]" with the members present.
std::string VboTypesToStr(TVboTypes Types);

// The vertex data of one or more shapes: their arrays, the buffers they were loaded into and
// the vertex array object that draws them.
class TShapeCache : public TObject {
 public:
  TShapeCache();
  ~TShapeCache() override;

  // What the entry was made for. The render options and the geometry are not owned; of the
  // options only Textures is compared (kept here), and the geometry is compared with its serial
  // number as well, so that a node made later at a freed node's address is not taken for it.
  // Geometry is nullptr from the release of the proxy geometry the data was made from until the
  // shape's next frame makes the data from its new proxy.
  TTavrelRenderOptions* RenderOptions = nullptr;
  bool RenderOptionsTextures = true;
  TAbstractGeometryNode* Geometry = nullptr;
  uint64_t GeometrySerialNumber = 0;
  // A copy of the traverse state of the first shape (the shapes sharing the entry may go first).
  // Compared only: the nodes it names may be freed before the entry.
  std::unique_ptr<TX3DGraphTraverseState> State;
  // The names the cache's log lines give the entry, kept as the nodes were named (the nodes may
  // be gone when the entry is let go): the shape of the first state and the type of Geometry
  // (empty while Geometry is null).
  std::string ShapeName;
  std::string GeometryType;
  bool FogVolumetric = false;
  TVector3 FogVolumetricDirection;
  float FogVolumetricVisibilityStart = 0;
  int32_t References = 0;

  std::unique_ptr<TGeometryArrays> Arrays;
  TVboTypes VboToReload = AllVboTypes;
  uint32_t Vbo[3] = {0, 0, 0};
  uint32_t VboUsage = 0;
  uint32_t VboAllocatedSize[3] = {0, 0, 0};
  bool CoordinatePreserveGeometryOrder = false;
  // The arrays' triangles depend on the coordinates (non-convex faces).
  bool TrianglesFromCoordinates = false;
  // The change counters of the geometry and its nodes when the arrays were made: any write to
  // them since (also one that told nobody) makes the arrays again.
  std::vector<uint64_t> GeometryWords;
  std::unique_ptr<TVertexArrayObject> Vao;
  // Grows whenever the arrays are made again or loaded into the buffers: the layout the vertex
  // array points at may have changed.
  uint64_t ArraysStamp = 1;
  // What Vao's attribute arrays were last set up for (Program 0: not set up, or changed by a
  // draw that sets its arrays itself), and the locations it has enabled.
  struct TVaoSetup {
    uint64_t Program = 0;
    uint64_t ArraysStamp = 0;
    const void* Context = nullptr;
    uint32_t Handle = 0;
    uint32_t Vbo[3] = {0, 0, 0};
    bool Normals = false, ColorPerVertex = false, Skin = false;
    bool operator==(const TVaoSetup&) const = default;
  };
  TVaoSetup VaoSetup;
  std::vector<uint32_t> VaoEnabledLocations;

  // Uploads the arrays to the buffers (made on the first load) and frees their CPU data;
  // without buffer support only empties VboToReload.
  void LoadArraysToVbo(bool DynamicGeometry);
  // When only the coordinates of a coordinate-preserving geometry changed: writes the points,
  // normals (and tangents) straight into the coordinate buffer. False when that does not apply
  // (then the arrays must be made again).
  bool UpdateCoordinatesOnly();
  // "Shape<blank and Shape node name> <address> (<geometry type>): <references>".
  std::string ToString() const override;

 private:
  void LoadVbo(TVboType Type, TBufferTarget Target, int64_t Size, const void* Data, bool FirstTime, uint32_t Usage);
  std::vector<uint8_t> FCoordinates;
};

// ---------------------------------------------------------------------------------------------
// The cache

class TRendererCache : public TObject {
 public:
  TRendererCache();
  ~TRendererCache() override;

  uint32_t TextureImage_IncReference(const TEncodedImage& Image, const std::string& Url, TTextureFilter Filter,
                                     float Anisotropy, const TTextureWrap2D& Wrap,
                                     const TCompositeImage* CompositeImage, bool GUITexture, bool FlipVertically);
  void TextureImage_DecReference(uint32_t GLName);

  TGLVideo3D* TextureVideo_IncReference(const TVideo& Video, const std::string& Url, bool FlipVertically,
                                        const TTextureFilter& Filter, float Anisotropy, const TTextureWrap2D& Wrap,
                                        bool GUITexture);
  void TextureVideo_DecReference(TGLVideo3D* GLVideo);

  // The faces in the GL order.
  uint32_t TextureCubeMap_IncReference(const std::string& Url, TTextureFilter Filter, float Anisotropy,
                                       const TEncodedImage& PositiveX, const TEncodedImage& NegativeX,
                                       const TEncodedImage& PositiveY, const TEncodedImage& NegativeY,
                                       const TEncodedImage& PositiveZ, const TEncodedImage& NegativeZ,
                                       const TCompositeImage* CompositeImage);
  void TextureCubeMap_DecReference(uint32_t GLName);

  // Exception "3D textures not supported by OpenGL(ES)" without 3D textures.
  uint32_t Texture3D_IncReference(const std::string& Url, const TTextureFilter& Filter, float Anisotropy,
                                  const TTextureWrap3D& Wrap, const TEncodedImage& Image,
                                  const TCompositeImage* CompositeImage);
  void Texture3D_DecReference(uint32_t GLName);

  uint32_t TextureDepth_IncReference(const std::string& Url, const TTextureWrap2D& Wrap, uint32_t Width,
                                     uint32_t Height);
  void TextureDepth_DecReference(uint32_t GLName);
  uint32_t TextureFloat_IncReference(const std::string& Url, const TTextureFilter& Filter, const TTextureWrap2D& Wrap,
                                     uint32_t Width, uint32_t Height, bool Precision32);
  void TextureFloat_DecReference(uint32_t GLName);

  TShapeCache* Shape_IncReference(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  void Shape_DecReference(TX3DRendererShape* Shape, TShapeCache*& ShapeCache);

  // The program of Shader's hash: linked on a miss (the fallback program when that fails on a
  // context without the fixed-function pipeline). An entry whose program failed holds nullptr.
  TShaderProgramCache* Program_IncReference(TShader& Shader, const std::string& ShapeNiceName);
  void Program_DecReference(TShaderProgramCache*& ProgramCache);

  // From now on the cache frees itself (and sets Cache to nullptr) as soon as it is empty:
  // at once when it is empty now, else at the release of its last entry.
  static void FreeWhenEmpty(TRendererCache*& Cache);
  bool Empty() const;

  const std::vector<std::unique_ptr<TTextureImageCache>>& TextureImageCaches() const { return FTextureImageCaches; }
  const std::vector<std::unique_ptr<TTextureVideoCache>>& TextureVideoCaches() const { return FTextureVideoCaches; }
  const std::vector<std::unique_ptr<TTextureCubeMapCache>>& TextureCubeMapCaches() const {
    return FTextureCubeMapCaches;
  }
  const std::vector<std::unique_ptr<TTexture3DCache>>& Texture3DCaches() const { return FTexture3DCaches; }
  const std::vector<std::unique_ptr<TTextureDepthOrFloatCache>>& TextureDepthOrFloatCaches() const {
    return FTextureDepthOrFloatCaches;
  }
  const std::vector<std::unique_ptr<TShapeCache>>& ShapeCaches(bool DisableSharedCache) const {
    return FShapeCaches[DisableSharedCache ? 1 : 0];
  }
  const std::vector<std::unique_ptr<TShaderProgramCache>>& ProgramCaches() const { return FProgramCaches; }

 private:
  uint32_t DepthOrFloat_IncReference(const std::string& Url, const TTextureWrap2D& Wrap, uint32_t Width,
                                     uint32_t Height, TTextureDepthOrFloatCache::TKind Kind,
                                     const TTextureFilter& Filter);
  // Drops one reference to the GL texture GLName of List, deleting it (and its entry) at zero.
  template <class TEntry>
  void TextureDecReference(std::vector<std::unique_ptr<TEntry>>& List, uint32_t GLName, const char* Operation,
                           const char* LogName);
  // Frees this cache when FreeWhenEmpty was called and it is empty; true when it did.
  bool CheckFreeWhenEmpty();

  bool FFreeWhenEmptyFlag = false;
  TRendererCache** FFreeWhenEmptyVariable = nullptr;
  std::vector<std::unique_ptr<TTextureImageCache>> FTextureImageCaches;
  std::vector<std::unique_ptr<TTextureVideoCache>> FTextureVideoCaches;
  std::vector<std::unique_ptr<TTextureCubeMapCache>> FTextureCubeMapCaches;
  std::vector<std::unique_ptr<TTexture3DCache>> FTexture3DCaches;
  std::vector<std::unique_ptr<TTextureDepthOrFloatCache>> FTextureDepthOrFloatCaches;
  std::vector<std::unique_ptr<TShapeCache>> FShapeCaches[2];
  std::vector<std::unique_ptr<TShaderProgramCache>> FProgramCaches;
};

// The process's cache, made on first use (and again after FreeWhenEmpty freed it).
TRendererCache* RendererCache();
// The variable behind RendererCache (nullptr before the first use and after the cache freed
// itself); FinalizeRender hands it to FreeWhenEmpty.
TRendererCache*& RendererCacheVariable();

// ---------------------------------------------------------------------------------------------
// Programs

// The program of a shape: binds the textures of a ComposedShader's node fields to units.
class TX3DGLSLProgram : public TX3DShaderProgram {
 public:
  // Sets the texture uniforms of TextureFields, binding their textures from BoundTextureUnits
  // on; false when a texture did not bind.
  bool SetupUniforms(uint32_t& BoundTextureUnits) override;

 private:
  // The unit bound for Node, or -1.
  int32_t BindTextureUnit(TX3DNode* Node, uint32_t& BoundTextureUnits, bool& Result);
  TInt32List FUnits;
};

// A fixed program pair (with and without alpha test) for rendering shadow maps.
class TCustomShaders : public TObject {
 public:
  // Links both; a GLSL error warns "Error compiling/linking GLSL shaders for shadow maps: %s"
  // (category "Scene") and links the fallback code instead.
  TCustomShaders(const std::string& VertexCode, const std::string& FragmentCode);
  ~TCustomShaders() override;
  std::unique_ptr<TX3DShaderProgramBase> Shader;
  std::unique_ptr<TX3DShaderProgramBase> ShaderAlphaTest;

 private:
  void Link(const std::string& VertexCode, const std::string& FragmentCode);
};

// The built-in shadow-map code (the variance form has VARIANCE_SHADOW_MAPS defined).
std::string ShadowMapVertexCode(bool Variance);
std::string ShadowMapFragmentCode(bool Variance);

// ---------------------------------------------------------------------------------------------
// The renderer's shape

// What the renderer set up for a shape in one rendering pass, kept with what it was made from:
// the change counters of the shape's own nodes (its Shape node, its geometry and the geometry's
// nodes) and the serial of the words shapes with the same appearance, lights and frame share
// (the counters of the appearance and the nodes below it, of the fog, the lights and the render
// options, the lights' placement, the camera and the scene transformation). While they are the
// same, so is the set-up.
struct TShapeRenderStamp {
  static constexpr int32_t NodesMax = 12;
  // Each node with its counter at the set-up. A node is still the one named here while the
  // node before it that holds it (the geometry, for its coordinates) keeps its counter.
  const TX3DNode* Nodes[NodesMax] = {};
  uint64_t Counters[NodesMax] = {};
  int32_t NodesCount = 0;
  const TX3DGraphTraverseState* State = nullptr;
  const TX3DNode* ShapeNode = nullptr;
  const TX3DNode* Geometry = nullptr;
  const TX3DNode* OriginalGeometry = nullptr;
  int32_t AlphaChannel = 0;
  uint64_t SharedSerial = 0;
  // TX3DNodeInterface::WatchedWrites when the nodes (watched from the set-up on) were last found
  // at their counters: while it stands, they still are, and so is what was read of the
  // geometries alone (the alpha sources; a text's font texture, which comes from its font too,
  // is always asked).
  uint64_t NodesSeenWrites = 0;
  TShape::TGeometryAlphaSources AlphaSources;
  bool TextGeometry = false;
  // The set-up can be kept: made by the shader pipeline from these alone.
  bool Keepable = false;
  // The program slot the set-up used.
  TShaderProgramCache* ProgramSlot = nullptr;
};

class TX3DRendererShape : public TShape {
  TAVREL_CLASS(TX3DRendererShape, TShape)
 public:
  static constexpr int32_t RenderingPassesCount = 12;

  using TShape::TShape;
  // Releases what the caches still hold for the shape (the context must be current when they
  // hold anything).
  ~TX3DRendererShape() override;

  // One program per rendering pass; nullptr when the pass has none yet.
  TShaderProgramCache* ProgramCache[RenderingPassesCount] = {};
  TShapeCache* Cache = nullptr;
  // The fog the scene gives the shape (not owned).
  TFogFunctionality* Fog = nullptr;
  std::unique_ptr<TMirrorPlaneUniforms> MirrorPlaneUniforms;
  bool BumpMappingAllowed = false;
  bool BumpMappingUsed = false;
  int32_t BumpMappingTextureCoordinatesId = 0;
  // Never share the vertex data with another shape.
  bool DisableSharedCache = false;
  // The set-up of each rendering pass (made on the first draw in the pass).
  std::unique_ptr<TShapeRenderStamp> RenderStamps[RenderingPassesCount];
  // Ask the processor for the memory of a draw some draws ahead: a frame of thousands of shapes
  // waits mostly for it. First the shape's own fields, then (the shape loaded) what a kept draw
  // in Pass reads first: the state, the set-up, the vertex data.
  void PrefetchShape() const {
    const char* P = reinterpret_cast<const char*>(this);
    for (size_t Offset = 0; Offset < sizeof(TX3DRendererShape); Offset += 64) __builtin_prefetch(P + Offset);
  }
  void PrefetchDraw(uint8_t Pass) const {
    const TX3DGraphTraverseState* S = ProxyStateIfMade();
    if (!S) S = OriginalState();
    __builtin_prefetch(&S->Appearance);
    __builtin_prefetch(&S->Transformation.Transform);
    if (const TShapeRenderStamp* Stamp = RenderStamps[Pass % RenderingPassesCount].get()) {
      __builtin_prefetch(Stamp);
      __builtin_prefetch(&Stamp->Keepable);
    }
    if (Cache) __builtin_prefetch(Cache);
  }
  // The arrays-generator class of Geometry, looked up again when the geometry is another.
  const TArraysGeneratorClassInfo* GeneratorClass(TAbstractGeometryNode* Geometry) {
    if (Geometry != FGeneratorGeometry) {
      FGeneratorClass = ArraysGeneratorClass(Geometry);
      FGeneratorGeometry = Geometry;
    }
    return FGeneratorClass;
  }

  void LoadArraysToVbo();
  // Gives back the programs and the vertex data.
  void ReleaseRendererCaches();
  // The name in messages.
  std::string NiceName() const { return const_cast<TX3DRendererShape*>(this)->DescriptiveName(); }

 protected:
  // The vertex data made from the proxy geometry about to be freed stops naming it: it is made
  // again from the next proxy, and named after that one, when the shape is next drawn.
  void ProxyFreeing() override;
  // The kept set-ups were made from the state the shape had before a rebuild took it back.
  void StateTakenOver() override {
    for (auto& Stamp : RenderStamps) Stamp.reset();
  }
  // The set-ups and the generator class name nodes that go: forgotten (the vertex data and the
  // programs stay until the context closes or the shape goes; they name no node of the graph).
  void NodesDetaching() override;

 private:
  TAbstractGeometryNode* FGeneratorGeometry = nullptr;
  const TArraysGeneratorClassInfo* FGeneratorClass = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The renderer

class TRenderer : public TComponent {
  TAVREL_COMPONENT(TRenderer, TComponent)

 public:
  explicit TRenderer(TComponent* Owner);
  ~TRenderer() override;

  void RenderBegin(const TLightInstancesList* ABaseLights, TRenderingCamera* ARenderingCamera,
                   const TLightRenderEvent& LightRenderEvent, uint8_t AParamsInternalPass, uint8_t AInternalPass,
                   uint8_t AUserPass, TRenderStatistics* AStatistics);
  void RenderShape(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions, const TMatrix4& SceneTransform,
                   bool SceneTransformDynamic, TDepthRange DepthRange);
  void RenderEnd();
  void UpdateInternalPass(uint8_t Value);

  // Whether fog applies to a shape with these options, and its volumetric parameters.
  static void ShapeFog(TFogFunctionality* Fog, const TTavrelRenderOptions* RenderOptions, bool& Enabled,
                       bool& Volumetric, TVector3& VolumetricDirection, float& VolumetricVisibilityStart);
  // glActiveTexture with multitexturing.
  static void ActiveTexture(int32_t TextureUnit);
  // Fixed-function pipeline only: every texture target of the unit off.
  static void DisableTexture(int32_t TextureUnit);

  // 0 draws; 1 prepares a shape's arrays, buffers, textures and program without drawing; 2 runs
  // only the state steps.
  int32_t PrepareRenderShape = 0;
  // The light event given to RenderBegin answers by the light (its node, fields, scene and
  // headlight flag) and the scene of the shape alone, as the shapes renderer's does: shapes may
  // then keep their set-ups with it. False at creation and again after RenderEnd.
  bool LightRenderEventByScene = false;
  uint8_t RenderingPass() const { return FRenderingPass; }
  // How many shapes RenderShape set up (features, program, lights, textures) and how many it drew
  // with the set-up kept from their last draw, because nothing it was made from changed.
  int64_t SetupsMade() const { return FSetupsMade; }
  int64_t SetupsKept() const { return FSetupsKept; }

  // --- the state of the shape being drawn (read by the coordinate renderers and resources)
  TShader Shader;
  uint32_t BoundTextureUnits = 0;
  int32_t TexCoordsNeeded = 0;
  int32_t TextureTransformUnitsUsed = 0;
  std::vector<int32_t> TextureTransformUnitsUsedMore;
  TRenderingCamera* RenderingCamera = nullptr;
  TRenderStatistics* Statistics = nullptr;
  const TLightInstancesList* BaseLights = nullptr;
  std::unique_ptr<TCustomShaders> CustomShaderShadowMaps;
  std::unique_ptr<TCustomShaders> CustomShaderVarianceShadowMaps;
  // The attributes a coordinate renderer enabled, to be disabled after its draw.
  std::vector<TGLSLAttribute*> EnabledAttributes;

 private:
  void RenderShapeLineProperties(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  void RenderShapePointProperties(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  bool ShapeLighting(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  void RenderShapeMaterial(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions, bool Lighting);
  void RenderShapeFog(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  void RenderShapeTextureTransform(TX3DRendererShape* Shape);
  void RenderShapeTextureTransformEnd();
  int32_t RenderShapeClipPlanes(TX3DRendererShape* Shape);
  int32_t CustomShaderTextureUnits(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  void RenderShapeTextures(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions, int32_t CustomUnits);
  void RenderShapeSkinTexture(TX3DRendererShape* Shape);
  void RenderShapeBumpMapping(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  void RenderShapeSurfaceTextures(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions);
  // Whether the texture was bound and given to the shader.
  bool EnableSurfaceTexture(TSurfaceTexture Kind, TX3DNode* Texture, int32_t TexCoordIndex,
                            const std::string& UniformName, TTavrelRenderOptions* RenderOptions);
  // The textures of Node (itself, or the textures of a MultiTexture) without a resource (given to
  // a slot without telling) get one; those whose fields or texture properties were written since
  // their resources were made (a new URL that nobody was told of, say) get their resources made
  // again, of their data loaded again when it came from the fields. (Not the generated
  // textures: the scene makes and renders those.) A texture made binds at FreeUnit, a unit that no
  // texture of the shape is bound to yet.
  static void RefreshWrittenTextures(TX3DNode* Node, TTavrelRenderOptions* RenderOptions, int32_t FreeUnit);
  void RenderShapeInside(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions, const TMatrix4& ModelView,
                         bool Lighting, const TArraysGeneratorClassInfo* GeneratorClass, bool KeptSetup);
  bool FixedFunction() const;
  // Whether the shape's own nodes and state allow a kept set-up at all (FontTextureKnownNone: the
  // shape is known to have no font texture).
  bool ShapeKeepable(TX3DRendererShape* Shape, TX3DGraphTraverseState* State, bool FontTextureKnownNone = false);
  // The serial of the shared words for the shape's draw now (0: its set-up can never be kept).
  uint64_t SharedWordsSerial(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions,
                             const TMatrix4& SceneTransform, bool SceneTransformDynamic, TDepthRange DepthRange);
  // Whether the shape's kept set-up applies now (nothing it was made from changed, and the shader
  // and the GL state of the pass hold a set-up of the same shared words and program).
  bool SetupKeptFor(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions, const TMatrix4& SceneTransform,
                    bool SceneTransformDynamic, TDepthRange DepthRange);
  // After a full set-up (Drawn: by the shader pipeline, with a geometry that draws): keeps it
  // for the shape when it may be kept.
  void KeepSetup(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions, const TMatrix4& SceneTransform,
                 bool SceneTransformDynamic, TDepthRange DepthRange, bool Drawn);
  void ForgetLiveSetup() {
    FLiveValid = false;
    FSharedMemo.Valid = false;
  }

  // The change counters of the geometry drawn now and of its nodes (its coordinates...).
  std::vector<uint64_t> FGeometryWords;
  // The shared words met lately, each with its serial (a serial names one content for good).
  struct TSharedWords {
    std::vector<uint64_t> Words;
    uint64_t Serial = 0;
  };
  std::vector<TSharedWords> FSharedWords;
  size_t FSharedWordsNext = 0;
  uint64_t FSharedWordsLastSerial = 0;
  std::vector<uint64_t> FSharedScratch;
  // What gave the last shape of this pass its shared serial: a shape with the same appearance,
  // options, fog, lights and scene transformation gets the same (nodes are not written while a
  // pass draws).
  struct TSharedMemo {
    bool Valid = false;
    const TX3DNode* Appearance = nullptr;
    const TTavrelRenderOptions* RenderOptions = nullptr;
    const TFogFunctionality* Fog = nullptr;
    const TLightInstancesList* Lights = nullptr;
    const void* ParentScene = nullptr;
    TMatrix4 SceneTransform;
    bool SceneTransformDynamic = false;
    TDepthRange DepthRange = drFull;
    uint64_t Serial = 0;
  };
  TSharedMemo FSharedMemo;
  // The shared serial and program of the set-up the shader holds now (valid only within a pass).
  uint64_t FLiveSharedSerial = 0;
  TX3DGLSLProgram* FLiveProgram = nullptr;
  bool FLiveValid = false;
  int64_t FSetupsMade = 0, FSetupsKept = 0;

  TLightsRenderer FLightsRenderer;
  bool FLightsRendererActive = false;
  uint8_t FRenderingPass = 0;
  uint8_t FParamsInternalPass = 0, FInternalPass = 0, FUserPass = 0;
  TFogFunctionality* FFogNode = nullptr;
  bool FFogEnabled = false;
  TFogType FFogType = ftLinear;
  TVector3 FFogColor;
  float FFogVisibilityRange = 0;
  bool FFogVolumetric = false;
  TVector3 FFogVolumetricDirection;
  float FFogVolumetricVisibilityStart = 0;
  bool FFogKnown = false;
  int32_t FClipPlanesEnabled = 0;
  int32_t FTextureTransformFirstUnit = 0;
  TMaterialInfo* FMaterialInfo = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Coordinate renderers: the draw of one shape, made on the stack by TRenderer for each draw.

class TMeshRenderer : public TObject {
 public:
  TMeshRenderer(TRenderer* ARenderer, TX3DRendererShape* AShape);
  virtual void Render() = 0;

  TRenderer* Renderer;
  TX3DRendererShape* Shape;
  TAbstractGeometryNode* Geometry;
  TX3DGraphTraverseState* State;
  bool PrepareOnly = false;
  // nullptr: the fixed-function pipeline.
  TX3DShaderProgramBase* ShaderProgram = nullptr;
  TMatrix4 ModelView;
  TTavrelRenderOptions* RenderOptions = nullptr;
  TCustomShaders* CustomShaders = nullptr;
  // The shader and program hold this shape's set-up already (the renderer kept it): only the
  // shape's own uniforms, arrays and draw.
  bool KeptSetup = false;
};

class TBaseCoordinateRenderer : public TMeshRenderer {
 public:
  using TMeshRenderer::TMeshRenderer;
  void Render() override;

  TGeometryArrays* Arrays = nullptr;
  uint32_t Vbo[3] = {0, 0, 0};
  TVertexArrayObject* Vao = nullptr;
  TShader* Shader = nullptr;
  uint32_t BoundTextureUnits = 0;
  bool Lighting = false;
  // Set by Render: the shape's vertex array was set up by this draw (and an array buffer bound).
  bool VaoSetUpNow = false;

 protected:
  virtual void RenderCoordinateBegin();
  virtual void RenderCoordinateEnd() {}
  // Per-vertex colour is drawn (full mode and colours in the arrays).
  bool ColorPerVertexUsed() const;

 private:
  void SetMaterialUniforms();
  void EnableAttribute(TGLSLAttribute& Attribute, int32_t Components, int32_t Stride, const void* Pointer);
};

class TTextureCoordinateRenderer : public TBaseCoordinateRenderer {
 public:
  using TBaseCoordinateRenderer::TBaseCoordinateRenderer;
  bool RestoreDefaultTexCoord = false;

 protected:
  void RenderCoordinateBegin() override;
  void RenderCoordinateEnd() override;

 private:
  void EnableTextureGen(int32_t TextureUnit, const TGeometryTexCoord& TexCoord);
};

class TFogCoordinateRenderer : public TTextureCoordinateRenderer {
 public:
  using TTextureCoordinateRenderer::TTextureCoordinateRenderer;

 protected:
  void RenderCoordinateBegin() override;
  void RenderCoordinateEnd() override;
};

class TColorPerVertexCoordinateRenderer : public TFogCoordinateRenderer {
 public:
  using TFogCoordinateRenderer::TFogCoordinateRenderer;
  bool ColorMaterialEnabled = false;

 protected:
  void RenderCoordinateBegin() override;
  void RenderCoordinateEnd() override;
};

class TSkinnedRenderer : public TColorPerVertexCoordinateRenderer {
 public:
  using TColorPerVertexCoordinateRenderer::TColorPerVertexCoordinateRenderer;

 protected:
  void RenderCoordinateBegin() override;
};

class TShaderCoordinateRenderer : public TSkinnedRenderer {
 public:
  using TSkinnedRenderer::TSkinnedRenderer;

 protected:
  void RenderCoordinateBegin() override;
};

// ---------------------------------------------------------------------------------------------
// Texture resources

// A renderer object attached to a node.
class TRendererResource : public TInternalRendererResource {
  TAVREL_CLASS(TRendererResource, TInternalRendererResource)
 public:
  explicit TRendererResource(TX3DNode* ANode) : Node(ANode) {}
  TX3DNode* Node;
  // The change counters of the node and of the nodes it holds (its texture properties) when the
  // resource was last prepared (AddChangeCounterWords to PreparedDepth).
  static constexpr int32_t PreparedDepth = 2;
  std::vector<uint64_t> PreparedWords;
  // PrepareCore; a framebuffer or texture upload error unprepares the resource with a warning
  // (category "Renderer"), other exceptions pass.
  void Prepare(TTavrelRenderOptions* RenderOptions);
  virtual void PrepareCore(TTavrelRenderOptions* RenderOptions) = 0;
  virtual void UnprepareCore() = 0;

 protected:
  // Unprepares while the object is whole.
  void PrepareDestruction() override { UnprepareCore(); }
};

// The texture properties of a node: filter, anisotropy, wrap and GUI flag.
struct TTextureProperties {
  TTextureFilter Filter;
  float Anisotropy = 1;
  TTextureWrap3D Wrap;
  bool GUITexture = false;
};

class TTextureResource : public TRendererResource {
  TAVREL_CLASS(TTextureResource, TRendererResource)
 public:
  using TRendererResource::TRendererResource;
  virtual bool Bind(int32_t TextureUnit) = 0;
  virtual bool Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) = 0;
  virtual void EnableAll(TRenderer& Renderer, int32_t MaxTextureUnits, int32_t& TextureUnit, TShader& Shader,
                         bool AfterFontTexture) = 0;
  virtual bool GetTextureType(TTextureType& TextureType) const { return false; }

  // The filters, anisotropy, wrap and GUI flag of Node (its TextureProperties, else the
  // render options with the node's repeat fields).
  static TTextureProperties TexturePropertiesOf(TX3DNode* Node, TTavrelRenderOptions* RenderOptions,
                                                bool CubeMapRepeat = false);
  // The filter of the automatic values, "default" resolved.
  static TTextureFilter ResolveFilter(TAutoMinificationFilter Minification, TAutoMagnificationFilter Magnification);
};

class TSingleTextureResource : public TTextureResource {
  TAVREL_CLASS(TSingleTextureResource, TTextureResource)
 public:
  using TTextureResource::TTextureResource;
  void EnableAll(TRenderer& Renderer, int32_t MaxTextureUnits, int32_t& TextureUnit, TShader& Shader,
                 bool AfterFontTexture) override;
};

class TMultiTextureResource : public TTextureResource {
  TAVREL_CLASS(TMultiTextureResource, TTextureResource)
 public:
  using TTextureResource::TTextureResource;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  bool Bind(int32_t) override { return false; }
  bool Enable(int32_t, TShader&, const TTextureEnv&) override { return false; }
  void EnableAll(TRenderer& Renderer, int32_t MaxTextureUnits, int32_t& TextureUnit, TShader& Shader,
                 bool AfterFontTexture) override;
};

class T2DTextureResource : public TSingleTextureResource {
  TAVREL_CLASS(T2DTextureResource, TSingleTextureResource)
 public:
  using TSingleTextureResource::TSingleTextureResource;
  virtual uint32_t GLName() const = 0;
  bool GetTextureType(TTextureType& TextureType) const override {
    TextureType = tt2D;
    return true;
  }
  bool Bind(int32_t TextureUnit) override;
  bool Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) override;
};

class TImageTextureResource : public T2DTextureResource {
  TAVREL_CLASS(TImageTextureResource, T2DTextureResource)
 public:
  using T2DTextureResource::T2DTextureResource;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  uint32_t GLName() const override { return FGLName; }
  void UpdateTextureContentsRgbaFloat(int32_t Width, int32_t Height, const float* Data) override;
  uint32_t ImageWidth = 0, ImageHeight = 0;

 private:
  uint32_t FGLName = 0;
};

class TMovieTextureResource : public T2DTextureResource {
  TAVREL_CLASS(TMovieTextureResource, T2DTextureResource)
 public:
  using T2DTextureResource::T2DTextureResource;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  uint32_t GLName() const override;
  TGLVideo3D* GLVideo = nullptr;
};

class TRenderedTextureResource : public T2DTextureResource {
  TAVREL_CLASS(TRenderedTextureResource, T2DTextureResource)
 public:
  using T2DTextureResource::T2DTextureResource;
  ~TRenderedTextureResource() override;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  uint32_t GLName() const override { return FGLName; }
  // Renders the world into the texture from the node's viewpoint (or the current one).
  using TRenderFunction = TDelegate<void(TRenderingCamera* Camera)>;
  void Update(const TRenderFunction& RenderFunction, float ProjectionNear, float ProjectionFar, bool CameraViewKnown,
              const TViewVectors& CameraView, TAbstractViewpointNode* CurrentViewpoint, TX3DRendererShape* Shape);

  std::unique_ptr<TGLRenderToTexture> RenderToTexture;
  uint32_t Width = 0, Height = 0;
  bool NeedsMipmaps = false;

 private:
  uint32_t FGLName = 0;
};

class TCubeMapTextureResource : public TSingleTextureResource {
  TAVREL_CLASS(TCubeMapTextureResource, TSingleTextureResource)
 public:
  using TSingleTextureResource::TSingleTextureResource;
  bool GetTextureType(TTextureType& TextureType) const override {
    TextureType = ttCubeMap;
    return true;
  }
  bool Bind(int32_t TextureUnit) override;
  bool Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) override;
  void UnprepareCore() override;
  uint32_t GLName = 0;

 protected:
  // False (after the warning about the node kind) without cube-map support.
  bool CheckCubeMapSupport(const char* NodeKind) const;
};

class TComposedCubeMapTextureResource : public TCubeMapTextureResource {
  TAVREL_CLASS(TComposedCubeMapTextureResource, TCubeMapTextureResource)
 public:
  using TCubeMapTextureResource::TCubeMapTextureResource;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
};

class TImageCubeMapTextureResource : public TCubeMapTextureResource {
  TAVREL_CLASS(TImageCubeMapTextureResource, TCubeMapTextureResource)
 public:
  using TCubeMapTextureResource::TCubeMapTextureResource;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
};

class TGeneratedCubeMapTextureResource : public TCubeMapTextureResource {
  TAVREL_CLASS(TGeneratedCubeMapTextureResource, TCubeMapTextureResource)
 public:
  using TCubeMapTextureResource::TCubeMapTextureResource;
  ~TGeneratedCubeMapTextureResource() override;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  using TRenderFunction = TDelegate<void(TRenderingCamera* Camera)>;
  void Update(const TRenderFunction& RenderFunction, float ProjectionNear, float ProjectionFar,
              const TVector3& Position);

  std::unique_ptr<TGLRenderToTexture> RenderToTexture;
  uint32_t Size = 0;
  bool NeedsMipmaps = false;
};

class T3DTextureResource : public TSingleTextureResource {
  TAVREL_CLASS(T3DTextureResource, TSingleTextureResource)
 public:
  using TSingleTextureResource::TSingleTextureResource;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  bool GetTextureType(TTextureType& TextureType) const override {
    TextureType = tt3D;
    return true;
  }
  bool Bind(int32_t TextureUnit) override;
  bool Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) override;
  uint32_t GLName = 0;
};

class TGeneratedShadowMapResource : public T2DTextureResource {
  TAVREL_CLASS(TGeneratedShadowMapResource, T2DTextureResource)
 public:
  using T2DTextureResource::T2DTextureResource;
  ~TGeneratedShadowMapResource() override;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  uint32_t GLName() const override { return FGLName; }
  // Shadow maps are not textures of an appearance: binds, warns once, tells no shader.
  bool Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) override;
  bool GetTextureType(TTextureType&) const override { return false; }
  using TRenderFunction = TDelegate<void(TRenderingCamera* Camera)>;
  void Update(const TRenderFunction& RenderFunction, float ProjectionNear, float ProjectionFar,
              TAbstractPunctualLightNode* Light);

  std::unique_ptr<TGLRenderToTexture> RenderToTexture;
  bool VarianceShadowMaps = false;
  bool VarianceShadowMapsMipmaps = false;
  bool WarningDone = false;
  uint32_t Size = 0;

 private:
  uint32_t FGLName = 0;
};

class TShaderTextureResource : public TSingleTextureResource {
  TAVREL_CLASS(TShaderTextureResource, TSingleTextureResource)
 public:
  using TSingleTextureResource::TSingleTextureResource;
  static bool IsClassForTextureNode(TX3DNode* Node);
  void PrepareCore(TTavrelRenderOptions*) override {}
  void UnprepareCore() override {}
  bool GetTextureType(TTextureType& TextureType) const override {
    TextureType = ttShader;
    return true;
  }
  bool Bind(int32_t) override { return true; }
  bool Enable(int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env) override;
};

// The registry of the texture resource classes.
class TTextureResources {
 public:
  // Gives Node (when it has none) the resource of the first class that accepts it, prepared.
  static void Prepare(TTavrelRenderOptions* RenderOptions, TX3DNode* Node);
  static void Unprepare(TX3DNode* Node);
  static TTextureResource* Get(TX3DNode* Node);
  static bool Bind(TX3DNode* Node, int32_t TextureUnit);
  static bool Enable(TX3DNode* Node, int32_t TextureUnit, TShader& Shader, const TTextureEnv& Env);
};

// ---------------------------------------------------------------------------------------------
// Screen effects

class TScreenEffectResource : public TRendererResource {
  TAVREL_CLASS(TScreenEffectResource, TRendererResource)
 public:
  // EInternalError "TScreenEffectResource.Create: ANode must be TScreenEffectNode" for another
  // node class.
  explicit TScreenEffectResource(TX3DNode* ANode);
  ~TScreenEffectResource() override;
  void PrepareCore(TTavrelRenderOptions* RenderOptions) override;
  void UnprepareCore() override;
  bool ShaderLoaded = false;
  TScreenEffectNode* ScreenEffectNode;
  std::unique_ptr<TX3DGLSLProgram> ShaderProgram;
  // The change counters the program was made from (see TScreenEffectResources::Prepare).
  std::vector<uint64_t> EffectWords;
};

class TScreenEffectResources {
 public:
  // Makes the resource of a screen-effect node, or makes it again when the effect or its
  // shaders' parts were written since (told or not).
  static void Prepare(TTavrelRenderOptions* RenderOptions, TX3DNode* Node);
  static TScreenEffectResource* Get(TX3DNode* Node);

  // Of a list of screen-effect nodes: how many have a ready shader (each prepared first), the
  // program of the Index-th ready one (its uniforms sent as their fields stand) (EInternalError "TTavrelScene.ScreenEffects: Invalid
  // index" past them), whether a ready one needs the depth buffer.
  static int32_t ReadyCount(const std::vector<TX3DNode*>& Nodes, TTavrelRenderOptions* RenderOptions);
  static TX3DGLSLProgram* ReadyProgram(const std::vector<TX3DNode*>& Nodes, int32_t Index);
  static bool ReadyNeedDepth(const std::vector<TX3DNode*>& Nodes);
};

}  // namespace tavrel
