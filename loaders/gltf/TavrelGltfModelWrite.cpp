// Writing a glTF document as JSON text or a GLB container. Every field still at its default is
// left out, so the output holds only what the model sets; nothing is validated.
#include <nlohmann/json.hpp>

#include "base/TavrelUtils.h"
#include "loaders/gltf/TavrelGltfModel.h"

namespace tavrel {

namespace {

using TGltfJsonValue = TGltfJson::value_t;

// Widening a float to double is exact, so the text reads back as the same float, but it shows the
// float's real value: 0.1f comes out as 0.10000000149011612. Values must point at Count floats in
// a row.
TGltfJson GltfJsonFloats(const float* Values, size_t Count) {
  TGltfJson A = TGltfJson::array();
  // The typed reference lets the loop append to the underlying vector after a single allocation.
  auto& Items = A.get_ref<TGltfJson::array_t&>();
  Items.reserve(Count);
  for (size_t I = 0; I < Count; ++I) Items.emplace_back(static_cast<double>(Values[I]));
  return A;
}

// Floats take the bulk path above. Other element types are pushed as they are, so node and joint
// indices stay whole numbers in the text instead of gaining a decimal point.
template <class T>
TGltfJson GltfJsonArray(const TGltfDynamicArray<T>& Values) {
  if constexpr (std::is_same_v<T, float>) {
    return GltfJsonFloats(Values.Data(), static_cast<size_t>(Values.Count()));
  } else {
    TGltfJson A = TGltfJson::array();
    for (const T& V : Values) A.push_back(V);
    return A;
  }
}

// Passes on the enumerator's own number, so the enums written through here must be declared with
// the codes of the glTF format. Renumbering one of them changes the output.
template <class TEnum>
uint64_t GltfCode(TEnum V) {
  return static_cast<uint64_t>(static_cast<std::underlying_type_t<TEnum>>(V));
}

bool GltfBytesEqual(const void* A, const void* B, size_t Size) { return std::memcmp(A, B, Size) == 0; }

// Returns null for a type without a name, and Accessor then leaves the "type" key out.
const char* GltfTypeName(TGltfAccessor::TType T) {
  switch (T) {
    case TGltfAccessor::TType::Scalar:
      return "SCALAR";
    case TGltfAccessor::TType::Vec2:
      return "VEC2";
    case TGltfAccessor::TType::Vec3:
      return "VEC3";
    case TGltfAccessor::TType::Vec4:
      return "VEC4";
    case TGltfAccessor::TType::Mat2:
      return "MAT2";
    case TGltfAccessor::TType::Mat3:
      return "MAT3";
    case TGltfAccessor::TType::Mat4:
      return "MAT4";
    default:
      return nullptr;
  }
}

// Unlike GltfTypeName this has no null result: whatever is neither Step nor CubicSpline becomes
// LINEAR, which is also the default of the format.
const char* GltfInterpolationName(TGltfAnimationSampler::TSamplerType T) {
  switch (T) {
    case TGltfAnimationSampler::TSamplerType::Step:
      return "STEP";
    case TGltfAnimationSampler::TSamplerType::CubicSpline:
      return "CUBICSPLINE";
    default:
      return "LINEAR";
  }
}

// The emplace call does not overwrite, so if a key occurs twice the first entry wins. Target must
// be an object or null.
void GltfJsonAttributes(TGltfJson& Target, const TGltfAttributes& Attributes) {
  for (const auto& E : Attributes.Entries()) Target.emplace(E.Key, E.Value);
}

// The GLB chunk headers and padding.
constexpr uint32_t GlbWriteMagic = 0x46546C67;
// The chunk type follows the chunk's length, in the second four bytes of its 8-byte header.
constexpr uint32_t GlbWriteJson = 0x4E4F534A;
constexpr uint32_t GlbWriteBin = 0x004E4942;

// Shifting instead of copying memory makes the byte order independent of the machine. For V = 300
// (0x12C) the bytes are 2C 01 00 00. P needs room for four bytes.
void GltfPutLe32(uint8_t* P, uint32_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
  P[2] = static_cast<uint8_t>(V >> 16);
  P[3] = static_cast<uint8_t>(V >> 24);
}

// Builds the tree of one document.
class TGltfJsonWriter {
 public:
  // Keeps a reference and copies nothing, so the document has to outlive the writer and stay
  // unchanged while Root runs.
  explicit TGltfJsonWriter(const TGltfDocument& Document) : D(Document) {}

  // Hands each list of the document to List together with the method that writes one element. A
  // new top-level list needs a line here and such a method.
  TGltfJson Root() {
    TGltfJson R = TGltfJson::object();
    List(R, "accessors", D.Accessors, &TGltfJsonWriter::Accessor);
    List(R, "animations", D.Animations, &TGltfJsonWriter::Animation);
    // Written without a test, because glTF requires the asset object. The root is therefore never
    // an empty object.
    R["asset"] = Asset(*D.Asset);
    List(R, "buffers", D.Buffers, &TGltfJsonWriter::Buffer);
    List(R, "bufferViews", D.BufferViews, &TGltfJsonWriter::BufferView);
    List(R, "cameras", D.Cameras, &TGltfJsonWriter::Camera);
    List(R, "images", D.Images, &TGltfJsonWriter::Image);
    List(R, "materials", D.Materials, &TGltfJsonWriter::Material);
    List(R, "meshes", D.Meshes, &TGltfJsonWriter::Mesh);
    List(R, "nodes", D.Nodes, &TGltfJsonWriter::Node);
    List(R, "samplers", D.Samplers, &TGltfJsonWriter::Sampler);
    // Index 0 is a real scene, so a negative number stands for "not set". The other index fields
    // of the writer follow the same rule.
    if (D.Scene >= 0) R["scene"] = D.Scene;
    List(R, "scenes", D.Scenes, &TGltfJsonWriter::Scene);
    List(R, "skins", D.Skins, &TGltfJsonWriter::Skin);
    List(R, "textures", D.Textures, &TGltfJsonWriter::Texture);
    if (!D.ExtensionsUsed.empty()) R["extensionsUsed"] = D.ExtensionsUsed;
    if (!D.ExtensionsRequired.empty()) R["extensionsRequired"] = D.ExtensionsRequired;
    // The document is both the source of the extensions here and the object whose method writes
    // them.
    D.WriteExtensionsAndExtras(R, D);
    return R;
  }

 private:
  // Turns a list into an array under Key, calling Write on each element. An empty list adds no
  // key, since glTF does not allow empty top-level arrays. The order must be kept: objects refer
  // to each other by position, so skipping or sorting elements would redirect those references.
  template <class T>
  void List(TGltfJson& R, const char* Key, const TGltfObjectList<T>& Items, TGltfJson (TGltfJsonWriter::*Write)(const T&)) {
    if (Items.Count() == 0) return;
    TGltfJson A = TGltfJson::array();
    auto& Array = A.get_ref<TGltfJson::array_t&>();
    Array.reserve(static_cast<size_t>(Items.Count()));
    for (const T* Item : Items) Array.push_back((this->*Write)(*Item));
    // Array refers to the inside of A and must not be used after this move.
    R[Key] = std::move(A);
  }
  // An empty name is treated as no name.
  static void Name(TGltfJson& J, const std::string& N) {
    if (!N.empty()) J["name"] = N;
  }
  // Short form for the element writers, which call it once their own keys are in place.
  void Extras(TGltfJson& J, const TGltfBaseExtensionsExtrasObject& O) { D.WriteExtensionsAndExtras(J, O); }

  // The offset and the count are written even when they are 0, while the buffer view, the
  // component type, the bounds and the normalized flag appear just when set.
  TGltfJson Accessor(const TGltfAccessor& A) {
    TGltfJson J = TGltfJson::object();
    if (A.BufferView >= 0) J["bufferView"] = A.BufferView;
    J["byteOffset"] = A.ByteOffset;
    if (A.ComponentType != TGltfAccessor::TComponentType::None) J["componentType"] = GltfCode(A.ComponentType);
    J["count"] = A.Count;
    if (!A.MinArray.Empty()) J["min"] = GltfJsonArray(A.MinArray);
    if (!A.MaxArray.Empty()) J["max"] = GltfJsonArray(A.MaxArray);
    Name(J, A.Name);
    if (A.Normalized) J["normalized"] = true;
    // The Sparse object exists for every accessor, so its Count tells whether there is anything to
    // substitute. When it is 0 the whole block is left out.
    if (A.Sparse->Count != 0) {
      const TGltfAccessorSparse& S = *A.Sparse;
      TGltfJson Sparse = TGltfJson::object();
      if (S.Count >= 0) Sparse["count"] = S.Count;
      TGltfJson Indices = TGltfJson::object();
      if (S.Indices->ComponentType != TGltfAccessor::TComponentType::None)
        Indices["componentType"] = GltfCode(S.Indices->ComponentType);
      if (S.Indices->BufferView >= 0) Indices["bufferView"] = S.Indices->BufferView;
      // As for the accessor itself, an offset of 0 is written out, here and for the values below.
      Indices["byteOffset"] = S.Indices->ByteOffset;
      Sparse["indices"] = std::move(Indices);
      TGltfJson Values = TGltfJson::object();
      if (S.Values->BufferView >= 0) Values["bufferView"] = S.Values->BufferView;
      Values["byteOffset"] = S.Values->ByteOffset;
      Sparse["values"] = std::move(Values);
      J["sparse"] = std::move(Sparse);
    }
    if (const char* T = GltfTypeName(A.Type_)) J["type"] = T;
    Extras(J, A);
    return J;
  }

  // A channel names its sampler by the position in this same animation's sampler array, not in the
  // document's texture samplers. Both loops keep the list order so that those positions stay
  // right.
  TGltfJson Animation(const TGltfAnimation& A) {
    TGltfJson J = TGltfJson::object();
    Name(J, A.Name);
    if (A.Channels.Count() > 0) {
      TGltfJson Channels = TGltfJson::array();
      for (const TGltfAnimationChannel* C : A.Channels) {
        TGltfJson Channel = TGltfJson::object();
        if (C->Sampler >= 0) Channel["sampler"] = C->Sampler;
        // The target object is created even if neither node nor path is set, because glTF requires
        // one in every channel. Its extensions and extras are separate from those of the channel.
        TGltfJson Target = TGltfJson::object();
        if (C->Target->Node >= 0) Target["node"] = C->Target->Node;
        if (!C->Target->Path.empty()) Target["path"] = C->Target->Path;
        Extras(Target, *C->Target);
        Channel["target"] = std::move(Target);
        Extras(Channel, *C);
        Channels.push_back(std::move(Channel));
      }
      J["channels"] = std::move(Channels);
    }
    if (A.Samplers.Count() > 0) {
      TGltfJson Samplers = TGltfJson::array();
      for (const TGltfAnimationSampler* S : A.Samplers) {
        TGltfJson Sampler = TGltfJson::object();
        if (S->Input >= 0) Sampler["input"] = S->Input;
        if (S->Output >= 0) Sampler["output"] = S->Output;
        // Written for LINEAR too, although a reader would assume that by default.
        Sampler["interpolation"] = GltfInterpolationName(S->Interpolation);
        Samplers.push_back(std::move(Sampler));
      }
      J["samplers"] = std::move(Samplers);
    }
    Extras(J, A);
    return J;
  }

  // The version goes out even when it is empty, being the one required key of the asset; the other
  // texts are skipped when empty.
  TGltfJson Asset(const TGltfAsset& A) {
    TGltfJson J = TGltfJson::object();
    if (!A.Copyright.empty()) J["copyright"] = A.Copyright;
    if (!A.Generator.empty()) J["generator"] = A.Generator;
    if (!A.MinVersion.empty()) J["minVersion"] = A.MinVersion;
    J["version"] = A.Version;
    Extras(J, A);
    return J;
  }

  // The length comes from the ByteLength field and Data is not looked at, so whoever fills Data
  // has to set the field as well. A buffer without a URI is how a GLB file refers to its binary
  // chunk.
  TGltfJson Buffer(const TGltfBuffer& B) {
    TGltfJson J = TGltfJson::object();
    Name(J, B.Name);
    if (!B.URI.empty()) J["uri"] = B.URI;
    J["byteLength"] = B.ByteLength;
    Extras(J, B);
    return J;
  }

  TGltfJson BufferView(const TGltfBufferView& V) {
    TGltfJson J = TGltfJson::object();
    Name(J, V.Name);
    if (V.Buffer >= 0) J["buffer"] = V.Buffer;
    J["byteLength"] = V.ByteLength;
    J["byteOffset"] = V.ByteOffset;
    // A stride of 0 means tightly packed elements, which glTF expresses by leaving the key out.
    if (V.ByteStride != 0) J["byteStride"] = V.ByteStride;
    if (V.Target != TGltfBufferView::TTargetType::None) J["target"] = GltfCode(V.Target);
    Extras(J, V);
    return J;
  }

  // The type selects which of the two parameter objects is read; the other is ignored. With any
  // other type neither "type" nor a parameter object is written, just the name, extensions and
  // extras.
  TGltfJson Camera(const TGltfCamera& C) {
    TGltfJson J = TGltfJson::object();
    Name(J, C.Name);
    if (C.Type_ == TGltfCamera::TCameraType::Orthographic) {
      const TGltfCameraOrthographic& O = *C.Orthographic;
      J["type"] = "orthographic";
      TGltfJson P = TGltfJson::object();
      // All parameters of the chosen projection are written, zeros included, unlike the optional
      // fields elsewhere.
      P["xmag"] = double(O.XMag);
      P["ymag"] = double(O.YMag);
      P["znear"] = double(O.ZNear);
      P["zfar"] = double(O.ZFar);
      Extras(P, O);
      J["orthographic"] = std::move(P);
    } else if (C.Type_ == TGltfCamera::TCameraType::Perspective) {
      const TGltfCameraPerspective& Q = *C.Perspective;
      J["type"] = "perspective";
      TGltfJson P = TGltfJson::object();
      P["aspectRatio"] = double(Q.AspectRatio);
      P["yfov"] = double(Q.YFov);
      P["znear"] = double(Q.ZNear);
      P["zfar"] = double(Q.ZFar);
      Extras(P, Q);
      J["perspective"] = std::move(P);
    }
    Extras(J, C);
    return J;
  }

  TGltfJson Image(const TGltfImage& I) {
    TGltfJson J = TGltfJson::object();
    if ((I.BufferView >= 0 && I.URI.empty()) || (I.BufferView > 0 && !I.URI.empty())) J["bufferView"] = I.BufferView;
    Name(J, I.Name);
    if (!I.MimeType.empty()) J["mimeType"] = I.MimeType;
    if (!I.URI.empty()) J["uri"] = I.URI;
    Extras(J, I);
    return J;
  }

  // Covers what the kinds of texture reference share. The callers add scale or strength and then
  // the extensions, which matter here because KHR_texture_transform is stored on the reference and
  // not on the texture. Set 0 is the format's default for texCoord and is left out.
  TGltfJson TextureReference(const TGltfMaterialTexture& T) {
    TGltfJson J = TGltfJson::object();
    if (T.Index >= 0) J["index"] = T.Index;
    if (T.TexCoord > 0) J["texCoord"] = T.TexCoord;
    return J;
  }

  TGltfJson Material(const TGltfMaterial& M) {
    TGltfJson J = TGltfJson::object();
    // 0.5 has an exact float representation, so this comparison recognises the default reliably.
    if (M.AlphaCutOff != 0.5f) J["alphaCutoff"] = double(M.AlphaCutOff);
    // With neither Mask nor Blend no key is written, and a reader then assumes OPAQUE.
    if (M.AlphaMode == TGltfMaterial::TAlphaMode::Mask) J["alphaMode"] = "MASK";
    if (M.AlphaMode == TGltfMaterial::TAlphaMode::Blend) J["alphaMode"] = "BLEND";
    if (M.DoubleSided) J["doubleSided"] = true;
    static const TVector3 Zero{0, 0, 0};
    // Taking the address of X and reading three floats relies on the vector's components lying
    // next to each other in memory.
    if (!GltfBytesEqual(&M.EmissiveFactor, &Zero, sizeof(TVector3)))
      J["emissiveFactor"] = GltfJsonFloats(&M.EmissiveFactor.X, 3);
    // The reference object exists in any case; Empty tells whether a texture is meant.
    if (!M.EmissiveTexture->Empty()) {
      TGltfJson T = TextureReference(*M.EmissiveTexture);
      Extras(T, *M.EmissiveTexture);
      J["emissiveTexture"] = std::move(T);
    }
    Name(J, M.Name);
    if (!M.NormalTexture->Empty()) {
      TGltfJson T = TextureReference(*M.NormalTexture);
      // The factor belongs to the texture reference, so it is lost when there is no normal
      // texture. The same goes for the occlusion strength below.
      if (M.NormalTexture->Scale != 1) T["scale"] = double(M.NormalTexture->Scale);
      Extras(T, *M.NormalTexture);
      J["normalTexture"] = std::move(T);
    }
    if (!M.OcclusionTexture->Empty()) {
      TGltfJson T = TextureReference(*M.OcclusionTexture);
      if (M.OcclusionTexture->Strength != 1) T["strength"] = double(M.OcclusionTexture->Strength);
      Extras(T, *M.OcclusionTexture);
      J["occlusionTexture"] = std::move(T);
    }
    const TGltfMaterialPBRMetallicRoughness& P = *M.PBRMetallicRoughness;
    static const TVector4 White{1, 1, 1, 1};
    // The base colour is tested apart from P.Empty(), and either test can call for the block. A
    // base colour of (1, 0, 0, 1) with everything else at its default still yields
    // pbrMetallicRoughness with baseColorFactor alone.
    const bool WhiteBase = GltfBytesEqual(&P.BaseColorFactor, &White, sizeof(TVector4));
    if (!(P.Empty() && WhiteBase)) {
      TGltfJson B = TGltfJson::object();
      if (!WhiteBase) B["baseColorFactor"] = GltfJsonFloats(&P.BaseColorFactor.X, 4);
      if (!P.BaseColorTexture->Empty()) {
        TGltfJson T = TextureReference(*P.BaseColorTexture);
        Extras(T, *P.BaseColorTexture);
        B["baseColorTexture"] = std::move(T);
      }
      // 1 is the format's default for metallic as well as roughness. A factor of 0 differs from it
      // and is written.
      if (P.MetallicFactor != 1) B["metallicFactor"] = double(P.MetallicFactor);
      if (!P.MetallicRoughnessTexture->Empty()) {
        TGltfJson T = TextureReference(*P.MetallicRoughnessTexture);
        Extras(T, *P.MetallicRoughnessTexture);
        B["metallicRoughnessTexture"] = std::move(T);
      }
      if (P.RoughnessFactor != 1) B["roughnessFactor"] = double(P.RoughnessFactor);
      Extras(B, P);
      J["pbrMetallicRoughness"] = std::move(B);
    }
    Extras(J, M);
    return J;
  }

  // Primitives and morph targets are built inline, innermost object first, and moved into their
  // parents to avoid copying whole subtrees.
  TGltfJson Mesh(const TGltfMesh& M) {
    TGltfJson J = TGltfJson::object();
    // Meshes keep their names too, as every other named object does.
    Name(J, M.Name);
    if (M.Primitives.Count() > 0) {
      TGltfJson Primitives = TGltfJson::array();
      for (const TGltfMeshPrimitive* P : M.Primitives) {
        TGltfJson Primitive = TGltfJson::object();
        if (!P->Attributes.Empty()) {
          TGltfJson A = TGltfJson::object();
          GltfJsonAttributes(A, P->Attributes);
          Primitive["attributes"] = std::move(A);
        }
        if (P->Indices >= 0) Primitive["indices"] = P->Indices;
        if (P->Material >= 0) Primitive["material"] = P->Material;
        // Triangles is what a reader assumes without the key.
        if (P->Mode != TGltfMeshPrimitive::TMode::Triangles) Primitive["mode"] = GltfCode(P->Mode);
        if (P->Targets.Count() > 0) {
          TGltfJson Targets = TGltfJson::array();
          // A target without attributes still adds an empty object. Dropping it would shift the
          // later targets away from their weights, which are matched by position.
          for (const TGltfAttributes* T : P->Targets) {
            TGltfJson Target = TGltfJson::object();
            GltfJsonAttributes(Target, *T);
            Targets.push_back(std::move(Target));
          }
          Primitive["targets"] = std::move(Targets);
        }
        Extras(Primitive, *P);
        Primitives.push_back(std::move(Primitive));
      }
      J["primitives"] = std::move(Primitives);
    }
    if (!M.Weights.Empty()) J["weights"] = GltfJsonArray(M.Weights);
    Extras(J, M);
    return J;
  }

  // Each transform part is compared bit by bit with its neutral value and written on its own, so a
  // node that is merely moved gets a "translation" and nothing else.
  TGltfJson Node(const TGltfNode& N) {
    TGltfJson J = TGltfJson::object();
    if (N.Camera >= 0) J["camera"] = N.Camera;
    if (!N.Children.Empty()) J["children"] = GltfJsonArray(N.Children);
    static const TMatrix4 Identity = TMatrix4::Identity();
    // The 16 floats go out in the order they have in memory; glTF reads them column by column.
    if (!GltfBytesEqual(&N.Matrix, &Identity, sizeof(TMatrix4))) J["matrix"] = GltfJsonFloats(N.Matrix.Ptr(), 16);
    Name(J, N.Name);
    if (N.Mesh >= 0) J["mesh"] = N.Mesh;
    // The rotation is a quaternion with W last, so the neutral value is (0, 0, 0, 1) and not all
    // zeros. (0, 0, 0, -1) is the same rotation but has other bits, and is written.
    static const TVector4 NoRotation{0, 0, 0, 1};
    if (!GltfBytesEqual(&N.Rotation, &NoRotation, sizeof(TVector4))) J["rotation"] = GltfJsonFloats(&N.Rotation.X, 4);
    static const TVector3 One{1, 1, 1}, Zero{0, 0, 0};
    if (!GltfBytesEqual(&N.Scale, &One, sizeof(TVector3))) J["scale"] = GltfJsonFloats(&N.Scale.X, 3);
    if (N.Skin >= 0) J["skin"] = N.Skin;
    if (!GltfBytesEqual(&N.Translation, &Zero, sizeof(TVector3)))
      J["translation"] = GltfJsonFloats(&N.Translation.X, 3);
    if (!N.Weights.Empty()) J["weights"] = GltfJsonArray(N.Weights);
    Extras(J, N);
    return J;
  }

  TGltfJson Sampler(const TGltfSampler& S) {
    TGltfJson J = TGltfJson::object();
    // A default sampler is an empty object, but keeps its extensions and extras.
    if (!S.Empty()) {
      if (S.MinFilter != TGltfSampler::TMinFilter::None) J["minFilter"] = GltfCode(S.MinFilter);
      if (S.MagFilter != TGltfSampler::TMagFilter::None) J["magFilter"] = GltfCode(S.MagFilter);
      Name(J, S.Name);
      // Repeat is the format's default for both directions, so it needs no key.
      if (S.WrapS != TGltfSampler::TWrappingMode::Repeat) J["wrapS"] = GltfCode(S.WrapS);
      if (S.WrapT != TGltfSampler::TWrappingMode::Repeat) J["wrapT"] = GltfCode(S.WrapT);
    }
    Extras(J, S);
    return J;
  }

  TGltfJson Scene(const TGltfScene& S) {
    TGltfJson J = TGltfJson::object();
    Name(J, S.Name);
    if (!S.Nodes.Empty()) J["nodes"] = GltfJsonArray(S.Nodes);
    Extras(J, S);
    return J;
  }

  // The order of the joints carries meaning: vertex joint numbers and the inverse bind matrices
  // address them by position.
  TGltfJson Skin(const TGltfSkin& S) {
    TGltfJson J = TGltfJson::object();
    if (S.InverseBindMatrices >= 0) J["inverseBindMatrices"] = S.InverseBindMatrices;
    if (!S.Joints.Empty()) J["joints"] = GltfJsonArray(S.Joints);
    Name(J, S.Name);
    if (S.Skeleton >= 0) J["skeleton"] = S.Skeleton;
    Extras(J, S);
    return J;
  }

  // A texture merely pairs two indices, one into the samplers and one into the images. Without a
  // sampler index a reader uses its default sampling.
  TGltfJson Texture(const TGltfTexture& T) {
    TGltfJson J = TGltfJson::object();
    Name(J, T.Name);
    if (T.Sampler >= 0) J["sampler"] = T.Sampler;
    if (T.Source >= 0) J["source"] = T.Source;
    Extras(J, T);
    return J;
  }

  const TGltfDocument& D;
};

}  // namespace

// Copies the stored JSON into Target and leaves Source untouched. Just objects with at least one
// member are written, so extras holding a bare number, text or array do not appear in the output.
// A key already present in Target is replaced.
void TGltfDocument::WriteExtensionsAndExtras(TGltfJson& Target, const TGltfBaseExtensionsExtrasObject& Source) const {
  if (Source.Extensions->is_object() && !Source.Extensions->empty()) Target["extensions"] = *Source.Extensions;
  if (Source.Extras->is_object() && !Source.Extras->empty()) Target["extras"] = *Source.Extras;
}

// Builds the whole tree in memory and then dumps it. The compact form has no line breaks at all;
// the formatted one indents by two spaces.
std::string TGltfDocument::SaveToJSON(bool Formatted) const {
  const TGltfJson Root = TGltfJsonWriter(*this).Root();
  // The replace handler matters: with the default one, a name holding invalid UTF-8 would make
  // dump throw. Here the bad bytes become the replacement character and the save goes on.
  if (!Formatted) return Root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string Text = Root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // Line ends in CR LF (a line break inside a string is written escaped, so every raw one is a
  // line end).
  std::string Result;
  // Leaves room for one added CR per 16 characters, so 1600 characters reserve 1700. With shorter
  // lines the string simply grows.
  Result.reserve(Text.size() + Text.size() / 16);
  for (const char C : Text) {
    if (C == '\n') Result += '\r';
    Result += C;
  }
  return Result;
}

// Formatted has no effect on the binary form, whose JSON chunk is compact.
void TGltfDocument::SaveToStream(TStream& Stream, bool Binary, bool Formatted) const {
  if (Binary) {
    SaveToBinary(Stream);
    return;
  }
  const std::string Text = SaveToJSON(Formatted);
  if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

// The output is a 12-byte file header, the JSON chunk and, if the first buffer holds data, a
// binary chunk. Both chunks are padded to a multiple of four bytes as GLB demands.
void TGltfDocument::SaveToBinary(TStream& Stream) const {
  // The JSON is padded with spaces, which a parser skips; zero bytes would not be valid JSON. The
  // padding must be done before the lengths below are computed, as they include it.
  std::string Text = SaveToJSON(false);
  while (Text.empty() || Text.size() % 4 != 0) Text += ' ';
  // A GLB has room for one binary chunk, and it belongs to the first buffer. Data in later buffers
  // is not written here.
  TMemoryStream* Data = Buffers.Count() > 0 && Buffers[0]->Data.Size() > 0 ? &Buffers[0]->Data : nullptr;
  const uint64_t DataSize = Data ? static_cast<uint64_t>(Data->Size()) : 0;
  // Rounds up to a multiple of four: 10 becomes 12, and 12 stays 12.
  const uint64_t PaddedData = (DataSize + 3) / 4 * 4;
  // The total counts the headers too. With 104 bytes of padded JSON and 10 bytes of data it is 20
  // + 104 + 8 + 12 = 144; without data it is 124.
  const uint64_t Length = 20 + Text.size() + (Data ? 8 + PaddedData : 0);
  // Holds the file header (magic, version, total length) and directly after it the JSON chunk's
  // header (length, type).
  uint8_t Header[20];
  GltfPutLe32(Header, GlbWriteMagic);
  // The container version.
  GltfPutLe32(Header + 4, 2);
  GltfPutLe32(Header + 8, static_cast<uint32_t>(Length));
  GltfPutLe32(Header + 12, static_cast<uint32_t>(Text.size()));
  GltfPutLe32(Header + 16, GlbWriteJson);
  Stream.WriteBuffer(Header, 20);
  Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  if (Data) {
    uint8_t Chunk[8];
    GltfPutLe32(Chunk, static_cast<uint32_t>(PaddedData));
    GltfPutLe32(Chunk + 4, GlbWriteBin);
    Stream.WriteBuffer(Chunk, 8);
    // Writes the real bytes and not the padded size, which would read past the end of the data.
    Stream.WriteBuffer(Data->Memory(), static_cast<int64_t>(DataSize));
    // At most three of these bytes are needed. Binary data is padded with zeros, in contrast to
    // the JSON.
    static const uint8_t Zeros[4] = {0, 0, 0, 0};
    if (PaddedData > DataSize) Stream.WriteBuffer(Zeros, static_cast<int64_t>(PaddedData - DataSize));
  }
}

}  // namespace tavrel
