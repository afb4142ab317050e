// The GLSL program of one shape. The renderer fills a TShader with the features the shape needs;
// each feature records its data and adds to a two-word code hash, and only when the hash is new
// to the program cache does LinkProgram turn the recorded features into GLSL: the built-in
// templates (render/glsl/) with feature code joined by plugs. A plug is a comment
// "/* PLUG: name (arguments) */" in one piece of code and a function "PLUG_name" in another:
// the function is renamed, called at every matching comment and declared where it is called.
// The same object then sets the program's per-frame uniforms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelLists.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelRectangles.h"
#include "math/TavrelVectors.h"
#include "scene/TavrelInternalGeometryArrays.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"

namespace tavrel {

class TX3DNode;
class TMFNode;
class TX3DNodeList;
class TAbstractLightNode;
class TGeneratedShadowMapNode;
class TMaterialInfo;
class TRenderingCamera;
class TMatrix4List;
class TShader;
class TX3DShaderProgram;
class TX3DShaderProgramBase;

// ---------------------------------------------------------------------------------------------
// Source and hash

// One part of a shader: its text kept as a sequence of pieces, each a view of a text that does
// not change (a compiled-in template or what was added to the part's own buffer), with the
// positions of the comments ("/*") of every such text indexed. Shader assembly inserts code only
// at comment starts (the markers and plug comments) or at the beginning, so an insertion splits
// a piece instead of moving the rest of the text, and a search for a comment looks only at the
// indexed comment starts. The whole text is made on request (Text).
class TShaderPart {
 public:
  TShaderPart() = default;
  TShaderPart(const TShaderPart&) = delete;
  TShaderPart& operator=(const TShaderPart&) = delete;

  // The text becomes Text: a static one (a compiled-in template, alive for the program's run) is
  // referred to, any other copied.
  void Assign(std::string_view Text, bool Static = false);
  // The text becomes Text, whose storage the part takes in exchange for its own (which Text
  // then holds, emptied): no copy, and no allocation once both have grown.
  void AssignSwapping(std::string& Text);
  size_t Size() const { return FSize; }
  bool Empty() const { return FSize == 0; }
  // The whole text, made once after each change.
  const std::string& Text() const;
  // The first occurrence of Pattern at or after From, or std::string::npos. A pattern that
  // starts with "/*" is looked for among the comment starts only.
  size_t Find(std::string_view Pattern, size_t From = 0) const;
  // Inserts Text before position Pos (0 .. Size); Static as for Assign.
  void Insert(size_t Pos, std::string_view Text, bool Static = false);
  // Replaces Count characters at Pos by Text.
  void Replace(size_t Pos, size_t Count, std::string_view Text, bool Static = false);
  // The text becomes Text, a finished one shared with its other users (not copied; split into
  // pieces of the part's own only when it is changed again).
  void AssignFinished(std::shared_ptr<const std::string> Text);
  // The text from Pos up to the end of the piece holding it (a comment lies within one piece).
  std::string_view PieceFrom(size_t Pos) const;

 private:
  struct TPiece {
    const char* StaticData;  // nullptr: in FBuffer at Offset
    const std::vector<uint32_t>* StaticComments;
    uint32_t Offset;  // in the static text or in FBuffer
    uint32_t Size;
  };
  const char* PieceData(const TPiece& P) const { return P.StaticData ? P.StaticData : FBuffer.data(); }
  const std::vector<uint32_t>& PieceComments(const TPiece& P) const {
    return P.StaticData ? *P.StaticComments : FBufferComments;
  }
  // The piece for Text (copied into FBuffer unless static).
  TPiece MakePiece(std::string_view Text, bool Static);
  // Splits so that a piece starts at Pos; the index of that piece (FPieces.size() at the end).
  size_t SplitAt(size_t Pos);
  // A finished text becomes one piece of the buffer, to be changed.
  void Unfinish();

  std::vector<TPiece> FPieces;
  size_t FSize = 0;
  std::string FBuffer;
  std::vector<uint32_t> FBufferComments;
  mutable std::string FText;
  mutable bool FTextValid = true;
  // The text is FFinished's alone (AssignFinished): no pieces.
  std::shared_ptr<const std::string> FFinished;
};

// The parts of one shader type, each compiled as its own shader object. The parts keep their
// storage when the list is cleared: a list filled again for the next shape reuses it.
class TShaderSourceList {
 public:
  int32_t Count() const { return FCount; }
  bool Empty() const { return FCount == 0; }
  TShaderPart& operator[](int32_t Index) { return *FParts[static_cast<size_t>(Index)]; }
  const TShaderPart& operator[](int32_t Index) const { return *FParts[static_cast<size_t>(Index)]; }
  void Clear() { FCount = 0; }
  // The new last part, with the text Text (Static as for TShaderPart.Assign).
  TShaderPart& Add(std::string_view Text, bool Static = false);
  // The new last part, taking Text's storage (TShaderPart.AssignSwapping).
  TShaderPart& AddSwapping(std::string& Text);
  // The new last part, with the finished text Text (TShaderPart.AssignFinished).
  TShaderPart& AddFinished(std::shared_ptr<const std::string> Text);
  TShaderPart& Insert(int32_t Index, std::string_view Text, bool Static = false);
  void Delete(int32_t Index);
  // Moves the part at Index to the end.
  void MoveToEnd(int32_t Index);

 private:
  std::vector<std::unique_ptr<TShaderPart>> FParts;  // the first FCount are the parts
  int32_t FCount = 0;
};

// The parts of a program, one list per shader type.
class TShaderSource {
 public:
  TShaderSourceList& operator[](TShaderType Type) { return FLists[Type]; }
  const TShaderSourceList& operator[](TShaderType Type) const { return FLists[Type]; }
  void Clear();
  // For every type whose own list is not empty, appends Other's parts of that type, except part
  // 0 of the type SkipFirstOfType.
  void Append(const TShaderSource& Other, TShaderType SkipFirstOfType);

 private:
  TShaderSourceList FLists[3];
};

// One addition to a code hash, as it was made: its kind and its whole value.
struct TShaderCodeHashTerm {
  enum TKind : uint8_t { tkInteger, tkPointer, tkFloat };
  TKind Kind;
  int64_t Value;
  bool operator==(const TShaderCodeHashTerm&) const = default;
};
using TShaderCodeHashTerms = std::vector<TShaderCodeHashTerm>;

// The two words that key the program cache. All arithmetic wraps modulo 2^32, so different
// features may give the same words: a hash that records its terms (Terms set) lets the cache
// compare the additions themselves. Copies carry the words only.
struct TShaderCodeHash {
  uint32_t Sum = 0;
  uint32_t XorValue = 0;
  // Where the additions are recorded, in order (not owned); nullptr records nothing.
  TShaderCodeHashTerms* Terms = nullptr;

  TShaderCodeHash() = default;
  TShaderCodeHash(const TShaderCodeHash& Other) : Sum(Other.Sum), XorValue(Other.XorValue) {}
  TShaderCodeHash& operator=(const TShaderCodeHash& Other) {
    Sum = Other.Sum;
    XorValue = Other.XorValue;
    return *this;
  }

  // The words to zero and the recorded terms forgotten (their storage kept).
  void Clear() {
    Sum = XorValue = 0;
    if (Terms) Terms->clear();
  }
  void AddInteger(int64_t Value) {
    Sum += static_cast<uint32_t>(Value);
    if (Terms) Terms->push_back({TShaderCodeHashTerm::tkInteger, Value});
  }
  // The node's identity (its serial number, never given to another node) times Multiplier,
  // added to Sum and xor-ed into XorValue. Nothing for nullptr.
  void AddPointer(const TX3DNode* Node, uint32_t Multiplier);
  // Sum += Multiplier * (round(Value * 1000) + 1), the product in single precision.
  void AddFloat(float Value, uint32_t Multiplier);
  // AddPointer of every enabled Effect node among the items.
  void AddEffects(const TMFNode* Effects, uint32_t Multiplier);
  void AddEffects(const TX3DNodeList* Effects, uint32_t Multiplier);

  bool operator==(const TShaderCodeHash& Other) const { return Sum == Other.Sum && XorValue == Other.XorValue; }
  bool operator!=(const TShaderCodeHash& Other) const { return !(*this == Other); }
  // "Sum/XorValue" in decimal.
  std::string ToString() const;
};

// ---------------------------------------------------------------------------------------------
// Enumerations

enum TLightingModel : uint8_t { lmPhong, lmPhysical, lmUnlit };
enum TTextureType : uint8_t { tt2D, ttCubeMap, tt3D, ttShader };
enum TClipPlaneAlgorithm : uint8_t { cpClipVertex, cpClipDistance, cpDiscard };
enum TFogCoordinateSource : uint8_t { fcDepth, fcPassedCoordinate };
using TColorPerVertexType = TGeometryColorType;
enum TColorPerVertexMode : uint8_t { cmReplace, cmModulate };
enum TShaderLibrary : uint8_t { slEyeWorldSpace };
using TShaderLibraries = TEnumSet<TShaderLibrary>;
// The material textures, in the order of TShader's slots.
enum TSurfaceTexture : uint8_t {
  stEmissive,
  stAmbient,
  stSpecular,
  stShininess,
  stMetallicRoughness,
  stOcclusion
};
constexpr int32_t SurfaceTextureCount = 6;
// The engine-wide tone mapping of the final colour (the values the Environment node's
// "tonemapping" field names: "NONE", "UNCHARTED", "HEJL-RICHARD", "ACES").
enum TToneMapping : uint8_t { tmNone, tmUncharted, tmHejlRichard, tmACES };

// The GLSL library of screen effects with its symbols ("DEPTH", and "MULTI_SAMPLING" with the
// sample count when the screen is a multisample texture).
std::string ScreenEffectLibrary(bool Depth);

// The tone mapping every shader applies; tmNone at start.
TToneMapping ToneMapping();
void SetToneMapping(TToneMapping Value);

// ---------------------------------------------------------------------------------------------
// Textures

// How a texture combines with the colour so far, parsed from the MultiTexture mode, source and
// function strings. Every pair has an RGB and an alpha member.
struct TTextureEnv {
  template <class T>
  struct TPair {
    T RGB, Alpha;
    bool operator==(const TPair&) const = default;
  };
  // 0 modulate, 1 replace, 2 add signed, 3 add, 4 subtract, 5 blend by alpha, 6 dot product
  // (RGB result), 7 dot product (RGBA result).
  TPair<int32_t> Combine{0, 0};
  TPair<int32_t> Argument0{1, 1};
  TPair<int32_t> Argument1{2, 2};
  TPair<float> Scale{1, 1};
  bool Disabled = false;
  bool NeedsConstantColor = false;
  // 0 default colour, 1 current texture, 2 constant colour, 3 previous result.
  TPair<int32_t> Source{0, 0};
  // 0 none, 1 complement, 2 alpha replicate.
  int32_t Function = 0;
  int32_t BlendAlphaSource = 0;

  void Init(int32_t ACombine);
  // Warnings (category "VRML/X3D") for what is not understood, with the fallback.
  void Parse(const std::string& Mode, const std::string& ASource, const std::string& AFunction);
  int64_t Hash() const;
};

// Texture coordinates of one set, passed from the vertex to the fragment shader.
class TTextureCoordinateShader : public TObject {
 public:
  // For entries of coordinates only, the texture-coordinates id.
  int32_t TextureUnit = 0;
  bool HasMatrixTransform = false;

  virtual void Prepare(TShaderCodeHash& Hash);
  // Appends this entry's code to the eight texts.
  virtual void GenerateCode(int32_t MainTextureCoordinateId, const TVector4& MultiTextureColor, std::string& TextureApply,
                            std::string& TextureColorDeclare, std::string& TextureCoordInitialize,
                            std::string& TextureCoordMatrix, std::string& TextureAttributeDeclare,
                            std::string& TextureVaryingDeclareVertex, std::string& TextureVaryingDeclareFragment,
                            std::string& TextureUniformsDeclare);
};

// A texture read in the fragment shader and combined with the colour.
class TTextureShader : public TTextureCoordinateShader {
 public:
  TTextureType TextureType = tt2D;
  TX3DNode* Node = nullptr;
  TTextureEnv Env;
  TShader* Shader = nullptr;
  std::string UniformName;
  int32_t UniformValue = 0;

  void Prepare(TShaderCodeHash& Hash) override;
  void GenerateCode(int32_t MainTextureCoordinateId, const TVector4& MultiTextureColor, std::string& TextureApply,
                    std::string& TextureColorDeclare, std::string& TextureCoordInitialize,
                    std::string& TextureCoordMatrix, std::string& TextureAttributeDeclare,
                    std::string& TextureVaryingDeclareVertex, std::string& TextureVaryingDeclareFragment,
                    std::string& TextureUniformsDeclare) override;
  // The sampler's name and unit, as GenerateCode sets them.
  void NameUniform();
  // The GLSL statements that combine texture_color with fragment_color (empty when disabled).
  static std::string EnvironmentCode(const TTextureEnv& Env, const TVector4& MultiTextureColor);
};

// ---------------------------------------------------------------------------------------------
// Lights

// A light of the shape, as its shader code sees it.
class TLightShader : public TObject {
 public:
  // The ten symbols a light's code may define, in the order of their indexes.
  enum TLightDefine : uint8_t {
    ldTypePositional,
    ldTypeSpot,
    ldTypeEnvironment,
    ldTypePunctual,
    ldHasAttenuation,
    ldHasRadius,
    ldHasAmbient,
    ldHasSpecular,
    ldHasBeamWidth,
    ldHasSpotExponent
  };
  static constexpr int32_t DefinesMax = 10;

  int32_t Number = 0;
  TAbstractLightNode* Node = nullptr;
  TLightInstance LightInstance;
  TShader* Shader = nullptr;
  TRenderingCamera* RenderingCamera = nullptr;
  TLightingModel LightingModel = lmPhong;
  TLightDefine Defines[DefinesMax] = {};
  int32_t DefinesCount = 0;

  // Chooses the symbols and adds their primes to Hash.
  void Prepare(TShaderCodeHash& Hash, int32_t ANumber);
  // The light's code, made on the first request (needs LightingModel).
  TShaderSource& Code();
  void SetDynamicUniforms(TX3DShaderProgram& Program);
  void SetInitialUniforms(TX3DShaderProgram& Program);
  // Forgets the code, for the next use of this object.
  void Reset();

  bool Positional() const;
  bool Punctual() const;
  bool Environment() const;

 private:
  void AddDefine(TShaderCodeHash& Hash, TLightDefine Define);
  std::unique_ptr<TShaderSource> FCode;
  bool FCodeMade = false;
  std::string FTextBuffer;
};

// The last values sent for one light of one program, and the uniforms they go to. All values
// start at zero, the initial value of GLSL uniforms.
class TLightUniforms {
 public:
  TLightUniforms(int32_t ANumber, TX3DShaderProgram* AProgram);

  int32_t Number;
  TX3DShaderProgram* Program;
  TVector3 Position;
  float Radius = 0, SpotCosCutoff = 0, BeamWidth = 0;
  TVector3 SpotDirection;
  float SpotExponent = 0, SpotCutoff = 0;
  TVector3 Attenuation, AmbientColor, Color;

  TGLSLUniform UniformPosition, UniformRadius, UniformSpotCosCutoff, UniformBeamWidth, UniformSpotDirection,
      UniformSpotExponent, UniformSpotCutoff, UniformAttenuation, UniformAmbientColor, UniformColor;

  // Sends Value when it differs from Last (a NaN always differs), and keeps it.
  static void Send(const TGLSLUniform& Uniform, float& Last, float Value);
  static void Send(const TGLSLUniform& Uniform, TVector3& Last, const TVector3& Value);
};

// The lights the shaders of one program's shapes have, by light number.
class TLightUniformsList {
 public:
  // The entry of that number, made (with those before it) when missing.
  TLightUniforms& Get(int32_t Number, TX3DShaderProgram* Program);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TLightUniforms>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Uniforms set every frame, shadow maps, mirrors

class TDynamicUniform : public TObject {
 public:
  std::string Name;
  // Put before the vertex shader's declarations; empty when the code declares it itself.
  std::string Declaration;
  virtual void SetUniform(TGLSLProgram& Program) = 0;
};

class TDynamicUniformSingle : public TDynamicUniform {
 public:
  float Value = 0;
  void SetUniform(TGLSLProgram& Program) override;
};
class TDynamicUniformVec3 : public TDynamicUniform {
 public:
  TVector3 Value;
  void SetUniform(TGLSLProgram& Program) override;
};
class TDynamicUniformVec4 : public TDynamicUniform {
 public:
  TVector4 Value;
  void SetUniform(TGLSLProgram& Program) override;
};
class TDynamicUniformMat4 : public TDynamicUniform {
 public:
  TMatrix4 Value;
  void SetUniform(TGLSLProgram& Program) override;
};

struct TShadowMapShader {
  int32_t TextureUnit;
  TGeneratedShadowMapNode* ShadowMap;
};

class TShadowMapShaderList : public TStructList<TShadowMapShader> {
 public:
  TShadowMapShaderList() = default;
  const char* ClassName() const override { return "TShadowMapShaderList"; }
};

// What the mirror texture fills for the mirror-plane texture coordinates.
class TMirrorPlaneUniforms : public TObject {
 public:
  TVector4 NormalizedPlane;
  TVector3 CameraPositionOnPlane, CameraSide, CameraUp;
  TFloatRectangle FrustumDimensions;
  void SetUniforms(TGLSLProgram& Program);
};

// A varying that a geometry shader passes on.
class TVaryingPassthrough : public TObject {
 public:
  std::string Name, GeometryName, TypeName;
};

// ---------------------------------------------------------------------------------------------
// The shader of a shape

class TShader {
 public:
  TShader();
  ~TShader();
  TShader(const TShader&) = delete;
  TShader& operator=(const TShader&) = delete;

  // --- life cycle
  // Every field to its initial value, the sources and owned lists empty, the hash zero. Keeps
  // the storage, so shaders built again and again allocate nothing once warmed up.
  void Clear();
  // The templates of the shading: Phong (per fragment) or Gouraud (per vertex).
  void Initialize(bool APhongShading);

  // --- features (between Initialize and CodeHash)
  void EnableLighting();
  void EnableColorPerVertex(TColorPerVertexMode Mode, TColorPerVertexType Type);
  void EnableLight(int32_t Number, const TLightInstance& Light);
  void EnableTexture(int32_t TextureUnit, TTextureType TextureType, TX3DNode* Node, const TTextureEnv& Env);
  // Generation: 0 sphere map, 1 camera-space normal, 2 camera-space reflection, 3 mirror plane.
  void EnableTexGen(int32_t TextureUnit, int32_t Generation, bool TransformToWorldSpace = false);
  // Generation: 0 eye plane, 1 object plane; Component: 0 S, 1 T, 2 R, 3 Q.
  void EnableTexGen(int32_t TextureUnit, int32_t Generation, int32_t Component, const TVector4& Plane);
  void DisableTexGen(int32_t TextureUnit);
  void EnableTextureTransform(int32_t TextureUnit, const TMatrix4& Matrix);
  void EnableClipPlane(int32_t Index, const TVector4& Plane, bool ForceDiscard = false);
  void DisableClipPlane(int32_t Index);
  void EnableAlphaTest(float Threshold);
  void EnableShaderBumpMapping(TBumpMapping ABumpMapping, int32_t ANormalMapTextureUnit,
                               int32_t ANormalMapTextureCoordinatesId, float ANormalScale, bool AHeightMapInAlpha,
                               float AHeightMapScale);
  void EnableSurfaceTexture(TSurfaceTexture Kind, TTextureType TextureType, int32_t TextureUnit,
                            int32_t TextureCoordinatesId, const std::string& UniformTextureName);
  void EnableFog(TFogType AFogType, TFogCoordinateSource CoordinateSource, const TVector3& Color,
                 float VisibilityRange);
  void ModifyFog(TFogType AFogType, TFogCoordinateSource CoordinateSource, float VisibilityRange);
  void EnableShadowMap(int32_t TextureUnit, TGeneratedShadowMapNode* ShadowMapNode);
  void EnableSkin(const TMatrix4List* JointMatrices);
  // Selects the first usable ComposedShader of the shape's "shaders": false (nothing changed)
  // without one.
  bool EnableCustomShaderCode(const TMFNode* ShadersField, TX3DNode*& Node);
  // For the program of a screen effect, after EnableCustomShaderCode: the screen-effect vertex
  // code becomes vertex part 0 and the library goes before fragment part 0. EGLSLError "No
  // fragment shader code provided for a screen effect" without fragment code.
  void AddScreenEffectCode(bool NeedsDepth);
  // A float uniform set at every draw (its code declares it).
  void AddDynamicUniformSingle(std::string_view Name, float Value);
  void EnableAppearanceEffects(TX3DNode* Node);
  void EnableGroupEffects(const TX3DNodeList* Effects);

  // --- queries
  // Adds the final terms once, then gives the hash.
  const TShaderCodeHash& CodeHash();
  // The additions that made CodeHash, in order (complete once CodeHash was asked).
  const TShaderCodeHashTerms& CodeHashTerms() const { return FCodeHashTerms; }
  bool NeedsNormals() const { return LightingModel != lmUnlit || TexGenNeedsNormals; }
  std::string ShadowFunctionDeclaration() const;
  // The shape's box transformed by SceneTransform, computed once per shape.
  const TBox3D& ShapeBoundingBoxInWorld();

  // --- linking and uniforms
  // Turns the recorded features into GLSL (the source lists, in place): what LinkProgram
  // attaches. Runs at most once between Clear calls.
  void AssembleSource();
  // AssembleSource, then the parts attached to Program, linked (EGLSLError on failure, after a
  // selected ComposedShader's isValid was sent false) and given their initial uniforms.
  void LinkProgram(TX3DShaderProgram& Program, const std::string& ShapeName);
  void LinkFallbackProgram(TX3DShaderProgram& Program);
  void SetDynamicUniforms(TX3DShaderProgram& Program, TRenderingCamera* ARenderingCamera);

  // --- plugs, for the code of the features
  void Plug(TShaderType ShaderType, const std::string& PlugValue, TShaderSource* CompleteCode = nullptr,
            bool ForwardDeclareInFinalShader = false);
  // Inserts InsertedCode (and a line break) before the first PlugPoint of the part, or at its
  // beginning when missing and InsertAtBeginIfNotFound. Warns when nothing was inserted.
  bool PlugDirectly(TShaderSourceList& List, int32_t Index, std::string_view PlugPoint, std::string_view InsertedCode,
                    bool InsertAtBeginIfNotFound);
  // "#define Name" in every part of the type.
  void Define(std::string_view Name, TShaderType ShaderType, bool Early = false);
  void EnableEffects(const TMFNode* Effects, TShaderSource* CompleteCode, bool ForwardDeclareInFinalShader);
  void EnableEffects(const TX3DNodeList* Effects, TShaderSource* CompleteCode, bool ForwardDeclareInFinalShader);
  // Requests the shader libraries that the enabled Effect nodes name.
  void RequestShaderLibraries(const TMFNode* Effects);
  void RequestShaderLibraries(const TX3DNodeList* Effects);

  // --- the recorded state (fields the renderer and the feature code read and set)
  TShaderSource Source;
  int32_t PlugIdentifiers = 0;
  bool CodeHashFinalized = false;
  std::string TextureCoordGen;
  std::string FragmentEnd;
  int32_t ClipPlanesCount = 0;
  TClipPlaneAlgorithm ClipPlaneAlgorithm = cpClipVertex;
  TShadowSampling ShadowSampling = ssSimple;
  bool ShadowMapsUsed = false;
  TX3DNode* SelectedNode = nullptr;
  bool WarnMissingPlugs = true;

  TBumpMapping BumpMapping = bmNone;
  int32_t NormalMapTextureUnit = 0;
  int32_t NormalMapTextureCoordinatesId = 0;
  float NormalScale = 1;
  bool HeightMapInAlpha = false;
  float HeightMapScale = 0;

  bool SkinEnabled = false;
  int32_t JointTextureUnit = -1;
  const TMatrix4List* SkinJointMatrices = nullptr;

  struct TSurfaceTextureSlot {
    bool Enabled = false;
    int32_t TextureUnit = 0;
    int32_t TextureCoordinatesId = 0;
    std::string UniformTextureName;
    TSurfaceTexture Kind = stEmissive;
    TTextureType TextureType = tt2D;
  };
  TSurfaceTextureSlot SurfaceTextures[SurfaceTextureCount];

  bool FogEnabled = false;
  TFogType FogType = ftLinear;
  TFogCoordinateSource FogCoordinateSource = fcDepth;
  TVector3 FogColor;
  float FogVisibilityRange = 0;

  bool HasGeometryMain = false;
  std::vector<uint32_t> TextureMatrixUnits;
  bool NeedsCameraInverseMatrix = false;
  bool NeedsMirrorPlaneTexCoords = false;
  bool TexGenNeedsNormals = false;
  TShaderLibraries ShaderLibraries;
  bool PhongShading = false;
  TLightingModel LightingModel = lmPhong;
  bool AlphaTestEnabled = false;
  TX3DNode* AppearanceEffectsNode = nullptr;
  const TX3DNodeList* GroupEffects = nullptr;
  TMaterialInfo* MaterialInfo = nullptr;
  bool Lighting = false;
  TColorPerVertexType ColorPerVertexType = ctNone;
  TColorPerVertexMode ColorPerVertexMode = cmReplace;

  // The shape's local box, asked once per shape for the lights' radius test.
  TBox3D (*ShapeBoundingBox)(void* Data) = nullptr;
  void* ShapeBoundingBoxData = nullptr;

  TMatrix4 SceneModelview = TMatrix4::Identity();
  TMatrix4 SceneTransform = TMatrix4::Identity();
  bool LightsIgnoreRadius = false;
  TMirrorPlaneUniforms* MirrorPlaneUniforms = nullptr;
  TRenderingCamera* RenderingCamera = nullptr;
  int32_t MainTextureCoordinateId = -1;
  bool GammaCorrection = false;
  TVector4 MultiTextureColor{1, 1, 1, 1};
  // The texture unit of the joint matrices, from the renderer (-1: none, matrices in uniforms).
  int32_t SkinJointTextureUnit = -1;

  // The hash the feature calls add to: after CodeHash was read, a scratch one (the hash is final).
  TShaderCodeHash& Hash();

  // --- lists (the first Count entries are in use; the rest wait to be used again)
  int32_t LightShadersCount() const { return FLightShadersCount; }
  TLightShader& LightShaders(int32_t Index) { return *FLightShaders[static_cast<size_t>(Index)]; }
  // The first light shader of Node, or nullptr.
  TLightShader* FindLightShader(const TX3DNode* Node);
  int32_t TextureCoordinateShadersCount() const { return static_cast<int32_t>(FTextureCoordinateShaders.size()); }
  TTextureCoordinateShader& TextureCoordinateShaders(int32_t Index) {
    return *FTextureCoordinateShaders[static_cast<size_t>(Index)];
  }
  TShadowMapShaderList& ShadowMapShaders() { return FShadowMapShaders; }
  int32_t DynamicUniformsCount() const { return static_cast<int32_t>(FDynamicUniforms.size()); }
  TDynamicUniform& DynamicUniforms(int32_t Index) { return *FDynamicUniforms[static_cast<size_t>(Index)]; }
  const std::vector<TX3DNode*>& UniformsNodes() const { return FUniformsNodes; }

 private:
  struct TPools;

  void AddLightDefineTerms();
  // A dynamic uniform from its pool; declared in the vertex shader as DeclaredType when given.
  template <class T>
  T& AddDynamic(std::vector<std::unique_ptr<T>>& Pool, size_t& Used, std::string_view Name,
                std::string_view DeclaredType);
  TDynamicUniformSingle& AddDynamicSingle(std::string_view Name);
  TDynamicUniformVec3& AddDynamicVec3(std::string_view Name);
  TDynamicUniformVec4& AddDynamicVec4(std::string_view Name, bool Declared);
  TDynamicUniformMat4& AddDynamicMat4(std::string_view Name, bool Declared);
  bool TextureMatrixUnit(int32_t Unit) const;
  void RequestShaderLibrariesOf(TX3DNode* Effect);
  bool LookForPlugDeclaration(TShaderSourceList& List, const std::string& Name, const std::string& ProcedureName,
                              const std::string& ForwardDeclaration, bool ForwardDeclareInFinalShader,
                              TShaderType ShaderType);
  void EnableEffect(TX3DNode* Effect, TShaderSource* CompleteCode, bool ForwardDeclareInFinalShader);
  void LinkLightingModel();
  void GenerateShadowMapsCode();
  void GenerateShadowMapCode(const TShadowMapShader& ShadowMap);
  void AddTextureCoordinateShaders();
  void GenerateClipPlanesCode();
  void GenerateLightsCode();
  void GenerateBumpMappingCode();
  void GenerateSurfaceTexturesCode();
  void GenerateSkinCode();
  void GenerateFogCode();
  void GenerateGeometryCode();
  void GenerateDefines();
  // The assembly of the features, from the templates.
  void AssembleSourceFromFeatures();
  bool SourceAsInitialized() const;
  void SetInitialUniforms(TX3DShaderProgram& Program);
  // A uniform name of a prefix, a number and a suffix, in a buffer kept for it (no allocation
  // once warmed up).
  const std::string& NumberedName(std::string_view Prefix, int64_t Number, std::string_view Suffix = {});

  std::vector<std::unique_ptr<TLightShader>> FLightShaders;
  int32_t FLightShadersCount = 0;
  std::vector<TTextureCoordinateShader*> FTextureCoordinateShaders;
  TShadowMapShaderList FShadowMapShaders;
  std::vector<TDynamicUniform*> FDynamicUniforms;
  std::vector<TX3DNode*> FUniformsNodes;
  std::unique_ptr<TPools> FPools;
  TShaderCodeHashTerms FCodeHashTerms;
  TShaderCodeHash FCodeHash;
  TShaderCodeHash FDiscardedHash;
  TBox3D FShapeBoxInWorld;
  bool FShapeBoxInWorldKnown = false;
  bool FTextureDeclarationsPlaced = false;
  bool FLightsPlugged = false;
  bool FBumpMappingPlugged = false;
  bool FParallaxPlugged = false;
  bool FAssembled = false;
  // Warnings given by the code of the features while assembling (such a source is not reused).
  int32_t FAssemblyWarnings = 0;
  std::string FNameBuffer;
  std::string FCallBuffer;
  // The texts Plug works on, kept between calls.
  struct TPlugBuffers {
    std::string Value, Name, Parameters, ProcedureName, Declared, ForwardDeclaration, Prefix;
  } FPlug;
};

}  // namespace tavrel
