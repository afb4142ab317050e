// One glTF 2.0 document in memory: plain objects mirroring the JSON objects of the format one to
// one, references between them kept as zero-based indices (-1 for none). The document reads
// itself from JSON or GLB, decodes accessor data into numeric arrays and writes itself back as
// JSON or GLB. Every object belongs to the document that it was created with; freeing the
// document frees the whole tree. The model knows nothing of X3D.
//
// The "extensions" and "extras" of every object stay JSON (nlohmann's ordered_json): code that
// reads them includes <nlohmann/json.hpp> itself; this header only declares the type.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/TavrelExceptions.h"
#include "base/TavrelStreams.h"
#include "loaders/gltf/TavrelGltfContainers.h"
#include "math/TavrelVectors.h"

namespace tavrel {

using TGltfJson = nlohmann::ordered_json;

// Base of the document model's errors; not raised itself.
TAVREL_EXCEPTION(EGltf, Exception);
// Malformed JSON structure ("Invalid GLTF document ..."), GLB container ("Invalid GLB document")
// or accessor data ("Invalid document").
TAVREL_EXCEPTION(EGltfInvalidDocument, EGltf);

// JSON text nesting arrays and objects deeper than this is refused before it is parsed.
inline constexpr int32_t GltfMaxJsonDepth = 256;

class TGltfDocument;

class TGltfBaseObject {
 public:
  explicit TGltfBaseObject(TGltfDocument* ADocument) : Document(ADocument) {}
  virtual ~TGltfBaseObject() = default;
  TGltfBaseObject(const TGltfBaseObject&) = delete;
  TGltfBaseObject& operator=(const TGltfBaseObject&) = delete;

  // The document the object belongs to (nullptr for the document itself); not owned.
  TGltfDocument* Document;
};

// Every glTF object keeps copies of its "extensions" and "extras" JSON objects (empty objects
// when the file has none).
class TGltfBaseExtensionsExtrasObject : public TGltfBaseObject {
 public:
  explicit TGltfBaseExtensionsExtrasObject(TGltfDocument* ADocument);
  ~TGltfBaseExtensionsExtrasObject() override;

  std::unique_ptr<TGltfJson> Extensions;
  std::unique_ptr<TGltfJson> Extras;
};

// Four 32-bit integers (joint indices).
using TGltfInt32Vector4 = std::array<int32_t, 4>;

class TGltfAccessorSparse;
template <class T>
class TStructList;

class TGltfAccessor : public TGltfBaseExtensionsExtrasObject {
 public:
  // The OpenGL codes; a field holds whatever number the file gives.
  enum class TComponentType : uint16_t {
    None = 0,
    SignedByte = 5120,
    UnsignedByte = 5121,
    SignedShort = 5122,
    UnsignedShort = 5123,
    UnsignedInt = 5125,
    Float = 5126
  };
  enum class TType : uint8_t { None, Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };

  explicit TGltfAccessor(TGltfDocument* ADocument);
  ~TGltfAccessor() override;

  std::string Name;
  TComponentType ComponentType = TComponentType::None;
  TType Type_ = TType::None;
  int64_t BufferView = -1;
  uint64_t ByteOffset = 0;
  uint64_t Count = 0;
  bool Normalized = false;
  TGltfDynamicArray<float> MinArray;
  TGltfDynamicArray<float> MaxArray;
  std::unique_ptr<TGltfAccessorSparse> Sparse;

  // Components per element of a type (0, 1, 2, 3, 4, 4, 9, 16); bytes per component of a type
  // (0 for a code without a conversion).
  static int32_t ComponentsOf(TType Type);
  static int32_t ComponentSizeOf(TComponentType Type);

  // The components of every element, in element order, as doubles: base values from the buffer
  // view (zeros without one), then the sparse substitutions. ForVertex rounds strides up to 4
  // bytes, as vertex attributes are laid out. EGltfInvalidDocument for a buffer view outside the
  // document ("Invalid GLTF document"), data short of what the accessor declares, a component
  // type without a conversion or a sparse index outside the accessor ("Invalid document").
  std::vector<double> DecodeAsDoubleArray(bool ForVertex) const;
  // DecodeAsDoubleArray converted: truncated toward zero, rounded to single precision, grouped
  // into vectors or matrices (values past the last whole group are dropped).
  std::vector<int32_t> DecodeAsInt32Array(bool ForVertex) const;
  std::vector<float> DecodeAsFloatArray(bool ForVertex) const;
  std::vector<TVector2> DecodeAsVector2Array(bool ForVertex) const;
  std::vector<TVector3> DecodeAsVector3Array(bool ForVertex) const;
  std::vector<TVector4> DecodeAsVector4Array(bool ForVertex) const;
  std::vector<TGltfInt32Vector4> DecodeAsInt32Vector4Array(bool ForVertex) const;
  std::vector<TMatrix4> DecodeAsMatrix4x4Array(bool ForVertex) const;
  // The values of DecodeAsFloatArray, DecodeAsVector2Array, DecodeAsVector3Array,
  // DecodeAsVector4Array or DecodeAsInt32Array as the items of List (its old items replaced,
  // its storage kept), decoded from the buffer straight into the list: no array between. The
  // same failures, raised before List changes.
  template <class T>
  void DecodeInto(TStructList<T>& List, bool ForVertex) const;
};

class TGltfAccessorSparseIndices : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  TGltfAccessor::TComponentType ComponentType = TGltfAccessor::TComponentType::None;
  int64_t BufferView = 0;
  uint64_t ByteOffset = 0;
};

class TGltfAccessorSparseValues : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  int64_t BufferView = 0;
  uint64_t ByteOffset = 0;
};

class TGltfAccessorSparse : public TGltfBaseExtensionsExtrasObject {
 public:
  explicit TGltfAccessorSparse(TGltfDocument* ADocument);
  int64_t Count = 0;
  std::unique_ptr<TGltfAccessorSparseIndices> Indices;
  std::unique_ptr<TGltfAccessorSparseValues> Values;
  bool Empty() const { return Count == 0; }
};

class TGltfAnimationChannelTarget : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  int64_t Node = -1;
  std::string Path;
};

class TGltfAnimationChannel : public TGltfBaseExtensionsExtrasObject {
 public:
  explicit TGltfAnimationChannel(TGltfDocument* ADocument);
  int64_t Sampler = -1;
  std::unique_ptr<TGltfAnimationChannelTarget> Target;
};

class TGltfAnimationSampler : public TGltfBaseExtensionsExtrasObject {
 public:
  enum class TSamplerType : uint8_t { Linear, Step, CubicSpline };
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  int64_t Input = -1;
  int64_t Output = -1;
  TSamplerType Interpolation = TSamplerType::Linear;
};

class TGltfAnimation : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Name;
  TGltfObjectList<TGltfAnimationChannel> Channels;
  TGltfObjectList<TGltfAnimationSampler> Samplers;
};

class TGltfAsset : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Copyright;
  std::string Generator;
  std::string MinVersion;
  std::string Version = "2.0";
};

class TGltfBuffer : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  uint64_t ByteLength = 0;
  std::string Name;
  std::string URI;
  // The buffer's bytes once loaded.
  TMemoryStream Data;
  // The loaded bytes: those of Data, or those of the stream the document was read from where
  // the document read its GLB chunk in place (TGltfDocument::ReadChunksInPlace).
  const uint8_t* Bytes() const { return FInPlace ? FInPlace : Data.Memory(); }
  uint64_t BytesSize() const;
  // The bytes become Size bytes at Memory, which must outlive the buffer and stay unchanged
  // (Data is emptied and no longer read).
  void SetBytesInPlace(const uint8_t* Memory, uint64_t Size);
  // URI becomes a base64 data URI of the whole of Data (left at its end).
  void SetEmbeddedResourceData();

 private:
  const uint8_t* FInPlace = nullptr;
  uint64_t FInPlaceSize = 0;
};

class TGltfBufferView : public TGltfBaseExtensionsExtrasObject {
 public:
  enum class TTargetType : uint16_t { None = 0, ArrayBuffer = 34962, ElementArrayBuffer = 34963 };
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Name;
  int64_t Buffer = -1;
  uint64_t ByteOffset = 0;
  uint64_t ByteLength = 0;
  // 0: tightly packed.
  uint64_t ByteStride = 0;
  TTargetType Target = TTargetType::None;

  // Count elements of ComponentCount components each, from AccessorByteOffset within the view,
  // appended to Result as doubles. A column of ColumnComponents components (0: no columns) is
  // followed by ColumnPadding bytes. ERangeError for a buffer outside the document;
  // EGltfInvalidDocument "Invalid document" for data short of the elements or a component type
  // without a conversion (checked before anything is allocated).
  void Decode(std::vector<double>& Result, int32_t ColumnComponents, int32_t ColumnPadding, int32_t ElementSize,
              uint64_t Count, int32_t ComponentCount, TGltfAccessor::TComponentType ComponentType,
              int32_t ComponentSize, uint64_t AccessorByteOffset, bool Normalized, bool ForVertex) const;
};

class TGltfCameraOrthographic : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  float XMag = 1e27f;
  float YMag = 1e27f;
  float ZNear = -1e27f;
  float ZFar = -1e27f;
};

class TGltfCameraPerspective : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  float AspectRatio = 1.778f;
  float YFov = 0.252f;
  float ZNear = 0.1f;
  float ZFar = 1000.0f;
};

class TGltfCamera : public TGltfBaseExtensionsExtrasObject {
 public:
  enum class TCameraType : uint8_t { None, Orthographic, Perspective };
  explicit TGltfCamera(TGltfDocument* ADocument);
  TCameraType Type_ = TCameraType::None;
  // Both always exist; Type_ tells which applies.
  std::unique_ptr<TGltfCameraOrthographic> Orthographic;
  std::unique_ptr<TGltfCameraPerspective> Perspective;
  std::string Name;
};

class TGltfImage : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  int64_t BufferView = -1;
  std::string Name;
  std::string URI;
  std::string MimeType;
  // Writes the image's encoded bytes into Stream: those of its URI, or of its buffer view (the
  // stream then stands at the first byte written). EInOutError "I/O error" for a buffer view or
  // buffer outside the document or a view beyond its buffer's data.
  void GetResourceData(TStream& Stream) const;
};

// A glTF texture-info object.
class TGltfMaterialTexture : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  int64_t Index = -1;
  int64_t TexCoord = 0;
  bool Empty() const { return Index < 0; }
};

class TGltfMaterialNormalTexture : public TGltfMaterialTexture {
 public:
  using TGltfMaterialTexture::TGltfMaterialTexture;
  float Scale = 1;
};

class TGltfMaterialOcclusionTexture : public TGltfMaterialTexture {
 public:
  using TGltfMaterialTexture::TGltfMaterialTexture;
  float Strength = 1;
};

class TGltfMaterialPBRMetallicRoughness : public TGltfBaseExtensionsExtrasObject {
 public:
  explicit TGltfMaterialPBRMetallicRoughness(TGltfDocument* ADocument);
  TVector4 BaseColorFactor{1, 1, 1, 1};
  std::unique_ptr<TGltfMaterialTexture> BaseColorTexture;
  float RoughnessFactor = 1;
  float MetallicFactor = 1;
  std::unique_ptr<TGltfMaterialTexture> MetallicRoughnessTexture;
  // No textures and both factors 1 within 0.0001 (the base colour does not count): a block that
  // says nothing beyond the defaults.
  bool Empty() const;
};

class TGltfMaterial : public TGltfBaseExtensionsExtrasObject {
 public:
  enum class TAlphaMode : uint8_t { Opaque, Mask, Blend };
  explicit TGltfMaterial(TGltfDocument* ADocument);
  std::string Name;
  float AlphaCutOff = 0.5f;
  TAlphaMode AlphaMode = TAlphaMode::Opaque;
  bool DoubleSided = false;
  std::unique_ptr<TGltfMaterialNormalTexture> NormalTexture;
  std::unique_ptr<TGltfMaterialOcclusionTexture> OcclusionTexture;
  std::unique_ptr<TGltfMaterialPBRMetallicRoughness> PBRMetallicRoughness;
  std::unique_ptr<TGltfMaterialTexture> EmissiveTexture;
  TVector3 EmissiveFactor{0, 0, 0};
};

// Attribute or morph-target name -> accessor index (-1 for absent names).
using TGltfAttributes = TGltfUTF8StringHashMap<int64_t>;

class TGltfMeshPrimitive : public TGltfBaseExtensionsExtrasObject {
 public:
  enum class TMode : uint8_t { Points, Lines, LineLoop, LineStrip, Triangles, TriangleStrip, TriangleFan };
  explicit TGltfMeshPrimitive(TGltfDocument* ADocument) : TGltfBaseExtensionsExtrasObject(ADocument) {}
  TMode Mode = TMode::Triangles;
  int64_t Indices = -1;
  int64_t Material = -1;
  // Names as written ("POSITION", "TEXCOORD_0"), in the file's order.
  TGltfAttributes Attributes{-1};
  TGltfObjectList<TGltfAttributes> Targets;
};

class TGltfMesh : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Name;
  TGltfDynamicArray<float> Weights;
  TGltfObjectList<TGltfMeshPrimitive> Primitives;
};

class TGltfNode : public TGltfBaseExtensionsExtrasObject {
 public:
  explicit TGltfNode(TGltfDocument* ADocument) : TGltfBaseExtensionsExtrasObject(ADocument) {}
  std::string Name;
  int64_t Camera = -1;
  int64_t Mesh = -1;
  int64_t Skin = -1;
  // Column-major, in the order of the JSON array.
  TMatrix4 Matrix = TMatrix4::Identity();
  // Quaternion X, Y, Z, W.
  TVector4 Rotation{0, 0, 0, 1};
  TVector3 Scale{1, 1, 1};
  TVector3 Translation{0, 0, 0};
  TGltfDynamicArray<int64_t> Children;
  TGltfDynamicArray<float> Weights;
};

class TGltfSampler : public TGltfBaseExtensionsExtrasObject {
 public:
  enum class TMagFilter : uint16_t { None = 0, Nearest = 9728, Linear = 9729 };
  enum class TMinFilter : uint16_t {
    None = 0,
    Nearest = 9728,
    Linear = 9729,
    NearestMipMapNearest = 9984,
    LinearMipMapNearest = 9985,
    NearestMipMapLinear = 9986,
    LinearMipMapLinear = 9987
  };
  enum class TWrappingMode : uint16_t { Repeat = 10497, ClampToEdge = 33071, MirroredRepeat = 33648 };
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Name;
  TMagFilter MagFilter = TMagFilter::None;
  TMinFilter MinFilter = TMinFilter::None;
  TWrappingMode WrapS = TWrappingMode::Repeat;
  TWrappingMode WrapT = TWrappingMode::Repeat;
  // No name, no filters, both wrap modes Repeat.
  bool Empty() const;
};

class TGltfScene : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Name;
  TGltfDynamicArray<uint64_t> Nodes;
};

class TGltfSkin : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Name;
  int64_t InverseBindMatrices = -1;
  int64_t Skeleton = -1;
  TGltfDynamicArray<uint64_t> Joints;
};

class TGltfTexture : public TGltfBaseExtensionsExtrasObject {
 public:
  using TGltfBaseExtensionsExtrasObject::TGltfBaseExtensionsExtrasObject;
  std::string Name;
  int64_t Sampler = -1;
  int64_t Source = -1;
};

class TGltfDocument : public TGltfBaseExtensionsExtrasObject {
 public:
  // The resource of a URI as written in the document, as a new stream (positioned anywhere),
  // or nullptr when it is not available.
  using TGetURI = std::function<std::unique_ptr<TStream>(const std::string& URI)>;

  TGltfDocument();
  ~TGltfDocument() override;

  std::unique_ptr<TGltfAsset> Asset;
  TGltfObjectList<TGltfAccessor> Accessors;
  TGltfObjectList<TGltfAnimation> Animations;
  TGltfObjectList<TGltfBuffer> Buffers;
  TGltfObjectList<TGltfBufferView> BufferViews;
  TGltfObjectList<TGltfCamera> Cameras;
  TGltfObjectList<TGltfImage> Images;
  TGltfObjectList<TGltfMaterial> Materials;
  TGltfObjectList<TGltfMesh> Meshes;
  TGltfObjectList<TGltfNode> Nodes;
  TGltfObjectList<TGltfSampler> Samplers;
  // The default scene; -1 for none.
  int64_t Scene = -1;
  TGltfObjectList<TGltfScene> Scenes;
  TGltfObjectList<TGltfSkin> Skins;
  TGltfObjectList<TGltfTexture> Textures;
  std::vector<std::string> ExtensionsUsed;
  std::vector<std::string> ExtensionsRequired;
  // The directory against which DefaultGetURI resolves relative URIs.
  std::string RootPath;
  // DefaultGetURI of this document at first.
  TGetURI GetURI;
  // The binary chunk of a GLB read from a memory stream stays where it lies (its buffer's
  // Bytes point into the stream) instead of being copied into the buffer's Data: for a reader
  // whose stream outlives the document unchanged. False at first.
  bool ReadChunksInPlace = false;

  // The file RootPath "/" URI (percent-decoded), opened for reading; EFOpenError when missing.
  std::unique_ptr<TStream> DefaultGetURI(const std::string& URI) const;

  // A GLB container (the stream starts with "glTF") or JSON text from the stream's first byte
  // to its end. EGltfInvalidDocument for a malformed document, EJsonParserError for text that
  // is not JSON, EReadError for a stream shorter than it says (fewer than 4 bytes, a chunk
  // beyond its end).
  void LoadFromStream(TStream& Stream);
  void LoadFromBinary(TStream& Stream);
  // Maps a parsed tree into the document, then loads the buffers given by URI.
  void LoadFromJSON(const TGltfJson& Root);
  void LoadBuffersFromURIs();
  // Writes the resource of URI into Stream (then moved to its start): a base64 data URI
  // decoded, anything else through GetURI. A resource that gives nothing (a malformed data URI,
  // GetURI without a stream) leaves Stream as it was and logs a warning naming the URI.
  // EInOutError "I/O error" when GetURI's stream is shorter than it says.
  void LoadURISource(const std::string& URI, TStream& Stream) const;

  // GLB when Binary, else JSON text (formatted: CR LF line ends, two spaces per level).
  void SaveToStream(TStream& Stream, bool Binary, bool Formatted) const;
  void SaveToBinary(TStream& Stream) const;
  std::string SaveToJSON(bool Formatted) const;
  // Adds copies of Source's non-empty extensions and extras to the JSON object Target.
  void WriteExtensionsAndExtras(TGltfJson& Target, const TGltfBaseExtensionsExtrasObject& Source) const;
};

// Strict base64 (RFC 4648, standard alphabet): true and the bytes written to Stream, or false
// and nothing written for text whose length is not a multiple of 4, a character outside the
// alphabet or padding anywhere but in the last one or two places. Empty text is true.
bool Base64Decode(std::string_view Text, TStream& Stream);
// Base64 of Length bytes, padded with "=" to a multiple of 4 characters.
std::string Base64Encode(const void* Bytes, int64_t Length);
// Base64 of the whole stream, read from its start.
std::string Base64EncodeStream(TStream& Stream);

}  // namespace tavrel
