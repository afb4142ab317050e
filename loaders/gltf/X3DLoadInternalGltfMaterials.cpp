// glTF materials: one appearance per material with a physical, unlit or Phong material, the
// conversion of specular-glossiness parameters, textures with their samplers and transforms, and
// the colour of materials used only by points and lines.
#include <algorithm>
#include <cmath>

#include "base/TavrelExceptions.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "images/TavrelVideos.h"
#include "loaders/gltf/X3DLoadInternalGltfImport.h"
#include "math/TavrelColors.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace tavrel {

// Chosen in GltfReadAppearance for materials without KHR_materials_unlit: true gives Phong
// materials, false physical ones. It is read for each material, so changing it between loads
// affects only materials read afterwards.
bool GltfPhongMaterials = false;

namespace {

// The member Key of Object when Object is a JSON object holding it, else nullptr.
const TGltfJson* GltfJsonMember(const TGltfJson* Object, const char* Key) {
  // A null or non-object argument gives nullptr, so calls can be nested to walk down a path
  // without checks in between. The result points into the JSON itself and stays valid only as long
  // as that JSON is alive and unchanged.
  if (!Object || !Object->is_object()) return nullptr;
  const auto It = Object->find(Key);
  return It == Object->end() ? nullptr : &*It;
}

// A missing key and a value of the wrong type are treated alike: "rotation" given as a string
// yields Default, without a warning.
float GltfJsonFloat(const TGltfJson* Object, const char* Key, float Default) {
  const TGltfJson* V = GltfJsonMember(Object, Key);
  return V && V->is_number() ? GltfJsonToFloat(*V) : Default;
}

// An array of exactly N numbers into Values (items that are not numbers keep their defaults);
// false, Values untouched, for anything else.
bool GltfJsonFloats(const TGltfJson* Object, const char* Key, float* Values, size_t N) {
  // The size is checked before anything is written, so a two-item array asked for as three leaves
  // all of Values alone. With N = 3 and [0.5, null, 1] only the first and third values are
  // replaced and the result is still true.
  const TGltfJson* V = GltfJsonMember(Object, Key);
  if (!V || !V->is_array() || V->size() != N) return false;
  for (size_t I = 0; I < N; ++I)
    if ((*V)[I].is_number()) Values[I] = GltfJsonToFloat((*V)[I]);
  return true;
}

// A texture-info object of an extension: "index", "texCoord" and its transform extension.
TGltfImport::TTextureReference GltfJsonTextureReference(const TGltfJson* Object) {
  // Wrong or absent input leaves the reference as constructed. Callers then recognise "no texture"
  // through IsEmpty() rather than through a separate flag.
  TGltfImport::TTextureReference R;
  if (!Object || !Object->is_object()) return R;
  if (const TGltfJson* I = GltfJsonMember(Object, "index"); I && I->is_number()) R.Index = GltfJsonToInt64(*I);
  if (const TGltfJson* T = GltfJsonMember(Object, "texCoord"); T && T->is_number()) R.TexCoord = GltfJsonToInt64(*T);
  // Only a pointer to the transform object is stored, so the reference must not outlive the JSON
  // it came from.
  R.TransformExtension = GltfJsonMember(GltfJsonMember(Object, "extensions"), "KHR_texture_transform");
  return R;
}

// Counterpart of GltfJsonTextureReference for textures that are already parsed into the material.
// Both give the same structure, so GltfReadTexture does not care whether a texture came from the
// core format or from an extension.
TGltfImport::TTextureReference GltfReferenceOf(const TGltfMaterialTexture& Info) {
  TGltfImport::TTextureReference R;
  R.Index = Info.Index;
  R.TexCoord = Info.TexCoord;
  R.TransformExtension = GltfJsonMember(Info.Extensions.get(), "KHR_texture_transform");
  return R;
}

// The X3D name of a glTF code (filters, wrap modes); a code outside the table warns and gives
// Fallback.
struct TGltfCodeName {
  uint16_t Code;
  const char* Name;
};

// The table size is deduced from the array argument, so adding a row to a table needs no other
// change. Fallback is returned as it stands and has to be a name the target X3D field accepts.
template <size_t N>
std::string GltfCodeToX3D(uint16_t Code, const TGltfCodeName (&Table)[N], const char* What, const char* Fallback) {
  for (const TGltfCodeName& C : Table)
    if (C.Code == Code) return C.Name;
  LogWarningFormat("glTF", "Unexpected glTF %s %d, using %s", What, static_cast<int32_t>(Code), Fallback);
  return Fallback;
}

std::string GltfMagFilterToX3D(TGltfSampler::TMagFilter Filter) {
  // Code 0 stands for a filter left out of the sampler, which is why it maps to DEFAULT without a
  // warning.
  static constexpr TGltfCodeName Names[] = {{0, "DEFAULT"}, {9728, "NEAREST_PIXEL"}, {9729, "AVG_PIXEL"}};
  return GltfCodeToX3D(static_cast<uint16_t>(Filter), Names, "magnification filter", "DEFAULT");
}

std::string GltfMinFilterToX3D(TGltfSampler::TMinFilter Filter) {
  // The first part of each name is the filtering within one image and the second the choice
  // between mipmap levels: 9985 is linear within a level and takes the nearest level, 9986 the
  // reverse.
  static constexpr TGltfCodeName Names[] = {{0, "DEFAULT"},
                                            {9728, "NEAREST_PIXEL"},
                                            {9729, "AVG_PIXEL"},
                                            {9984, "NEAREST_PIXEL_NEAREST_MIPMAP"},
                                            {9985, "AVG_PIXEL_NEAREST_MIPMAP"},
                                            {9986, "NEAREST_PIXEL_AVG_MIPMAP"},
                                            {9987, "AVG_PIXEL_AVG_MIPMAP"}};
  return GltfCodeToX3D(static_cast<uint16_t>(Filter), Names, "minification filter", "DEFAULT");
}

std::string GltfWrapToX3D(TGltfSampler::TWrappingMode Wrap) {
  // There is no row for 0 here, unlike the filter tables, so a wrap code of 0 warns and becomes
  // REPEAT.
  static constexpr TGltfCodeName Names[] = {{10497, "REPEAT"}, {33071, "CLAMP_TO_EDGE"}, {33648, "MIRRORED_REPEAT"}};
  return GltfCodeToX3D(static_cast<uint16_t>(Wrap), Names, "wrap", "REPEAT");
}

std::string GltfFixBackslashes(const std::string& Uri) {
  // The common case returns early, so the warning appears only for URLs that are really changed,
  // such as "tex\wood.png" becoming "tex/wood.png".
  if (Uri.find('\\') == std::string::npos) return Uri;
  LogWarningFormatNoCategory("URL in glTF contains a backslash \"\\\", assuming that slash was meant \"/\": \"%s\"", Uri);
  std::string Result = Uri;
  std::replace(Result.begin(), Result.end(), '\\', '/');
  return Result;
}

// Two tests are joined because some movie types do not start with "video/"; those are left to
// IsFfmpegVideoMimeType.
bool GltfIsMovieMimeType(const std::string& MimeType) {
  return MimeType.starts_with("video/") || IsFfmpegVideoMimeType(MimeType);
}

// KHR_texture_transform as a TextureTransform; nullptr when E is not an object.
TTextureTransformNode* GltfReadTextureTransform(const TGltfJson* E, const std::string& BaseUrl) {
  if (!E || !E->is_object()) return nullptr;
  // The new node has no parent yet. The caller hands it to TTextureTransforms::Update, which keeps
  // or frees it.
  auto* T = new TTextureTransformNode(std::string(), BaseUrl);
  float Offset[2] = {0, 0};
  if (GltfJsonFloats(E, "offset", Offset, 2)) T->FdTranslation->SetValue(TVector2(Offset[0], Offset[1]));
  // The angle changes sign because the two formats turn texture coordinates in opposite
  // directions: a glTF rotation of 0.5 is stored as -0.5. A missing rotation gives zero.
  T->FdRotation->SetValue(-GltfJsonFloat(E, "rotation", 0));
  float Scale[2] = {1, 1};
  if (GltfJsonFloats(E, "scale", Scale, 2)) T->FdScale->SetValue(TVector2(Scale[0], Scale[1]));
  return T;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture transforms of one material

TGltfImport::TTextureTransforms::~TTextureTransforms() { FreeIfUnusedAndNil(TextureTransform); }

// Takes over New, which may be null for a texture without a transform. An appearance has a single
// transform for all its textures, so each texture of a material passes through here and is
// compared with the one kept so far.
void TGltfImport::TTextureTransforms::Update(TTextureTransformNode* New) {
  // The flag is needed because null is a valid first value. Without it, a first texture with no
  // transform followed by one with a transform would look like the first call and raise no
  // warning.
  if (!TransformsSeen) {
    TransformsSeen = true;
    TextureTransform = New;
    return;
  }
  // Pointers are equal here when both textures have no transform, so there is nothing to free or
  // report.
  if (New == TextureTransform) return;
  // The comparison is exact, with no tolerance. Two separately created nodes with equal values are
  // one transform for the material, so the duplicate is freed and the first stays.
  if (New && TextureTransform &&
      TVector2::PerfectlyEquals(New->FdTranslation->Value(), TextureTransform->FdTranslation->Value()) &&
      TVector2::PerfectlyEquals(New->FdScale->Value(), TextureTransform->FdScale->Value()) &&
      New->FdRotation->Value() == TextureTransform->FdRotation->Value()) {
    FreeIfUnusedAndNil(New);
    return;
  }
  LogWarningNoCategory("TODO: Textures within material have different texture transformation, not supported now");
  // On a mismatch the latest transform wins, even when it is null: a first texture scaled by 2 and
  // a second without a transform leave the material with no transform.
  FreeIfUnusedAndNil(TextureTransform);
  TextureTransform = New;
}

// ---------------------------------------------------------------------------------------------
// Specular-glossiness as metallic-roughness

namespace {
// Reflectance of a typical non-metal. Specular brightness below this value is taken as metallic 0,
// and the conversion uses it as the specular part of a dielectric.
constexpr float GltfDielectricSpecular = 0.04f;
}

// The weights add up to 1, so a grey colour keeps its own value: (0.5, 0.5, 0.5) gives 0.5.
// Squaring before the weighting makes bright channels count for more than in a plain average.
float GltfPerceivedBrightness(const TVector3& C) {
  return std::sqrt(0.299f * C.X * C.X + 0.587f * C.Y * C.Y + 0.114f * C.Z * C.Z);
}

// Finds the metallic value as the larger root of a quadratic A*x*x + B*x + C. With Diffuse 0,
// Specular 1 and OneMinusSpecularStrength 0, B is 0.92, C is -0.96 and D is 1, so the result is
// (-0.92 + 1) / 0.08 = 1. With Specular 0.04 and Diffuse 0.5, C is 0 and the result is 0.
float GltfSolveMetallic(float Diffuse, float Specular, float OneMinusSpecularStrength) {
  if (Specular < GltfDielectricSpecular) return 0;
  const float A = GltfDielectricSpecular;
  const float B = Diffuse * OneMinusSpecularStrength / (1 - A) + Specular - 2 * A;
  const float C = A - Specular;
  // Past the early return C is zero or negative, so D is at least B * B and the root is not
  // negative. The lower bound guards the square root against rounding.
  const float D = std::max(B * B - 4 * A * C, 0.0f);
  return std::clamp((-B + std::sqrt(D)) / (2 * A), 0.0f, 1.0f);
}

// Writes only the three factors of Result; its texture references are left to the caller. White
// diffuse and specular with Glossiness 1 become metallic 1, white base colour and roughness 0.
void GltfSpecularGlossinessToMetallicRoughness(const TVector4& Diffuse, const TVector3& Specular, float Glossiness,
                                               bool HasSpecularGlossinessTexture,
                                               TGltfImport::TPbrParameters& Result) {
  const TVector3 DiffuseRgb(Diffuse.X, Diffuse.Y, Diffuse.Z);
  const float OneMinusSpecularStrength = 1 - std::max({Specular.X, Specular.Y, Specular.Z});
  const float Metallic = GltfSolveMetallic(GltfPerceivedBrightness(DiffuseRgb), GltfPerceivedBrightness(Specular),
                                           OneMinusSpecularStrength);
  Result.MetallicFactor = Metallic;
  // Base colour as it would follow from the diffuse colour alone. The lower bound of 0.0001 avoids
  // a division by zero for a pure metal, where 1 - Metallic is 0.
  const TVector3 FromDiffuse =
      DiffuseRgb * (OneMinusSpecularStrength / (1 - GltfDielectricSpecular) / std::max(1 - Metallic, 0.0001f));
  // Base colour as it would follow from the specular colour, after taking off the dielectric
  // share. At Metallic 0 the bounded divisor makes this very large, but the blend below then gives
  // it weight 0.
  const TVector3 FromSpecular =
      (Specular - TVector3(GltfDielectricSpecular, GltfDielectricSpecular, GltfDielectricSpecular) * (1 - Metallic)) *
      (1 / std::max(Metallic, 0.0001f));
  // The squared weight favours the diffuse estimate for mixed materials: Metallic 0.5 takes only a
  // quarter from the specular one. Alpha comes unchanged from the diffuse colour.
  const TVector3 Base = FromDiffuse + (FromSpecular - FromDiffuse) * (Metallic * Metallic);
  Result.BaseColorFactor = TVector4(Base.X, Base.Y, Base.Z, Diffuse.W);
  Result.RoughnessFactor = 1 - Glossiness;
  // The texels of that texture are not read, so its presence only raises roughness to at least
  // 0.5. Glossiness 1 would otherwise give a perfectly smooth surface wherever the texture was
  // meant to vary it.
  if (HasSpecularGlossinessTexture) Result.RoughnessFactor = std::max(Result.RoughnessFactor, 0.5f);
}

// Starts from the metallic-roughness values and replaces them only when that block is empty and
// the specular-glossiness extension is an object. A material with both keeps its
// metallic-roughness values. PBRMetallicRoughness and its two textures must not be null.
TGltfImport::TPbrParameters TGltfImport::GltfReadPbrParameters(const TGltfMaterial& M) const {
  const TGltfMaterialPBRMetallicRoughness& Pbr = *M.PBRMetallicRoughness;
  TPbrParameters P;
  P.BaseColorFactor = Pbr.BaseColorFactor;
  P.MetallicFactor = Pbr.MetallicFactor;
  P.RoughnessFactor = Pbr.RoughnessFactor;
  P.BaseColorTexture = GltfReferenceOf(*Pbr.BaseColorTexture);
  P.MetallicRoughnessTexture = GltfReferenceOf(*Pbr.MetallicRoughnessTexture);
  const TGltfJson* SG = GltfJsonMember(M.Extensions.get(), "KHR_materials_pbrSpecularGlossiness");
  if (Pbr.Empty() && SG && SG->is_object()) {
    LogWarningFormatNoCategory(
        "Material \"%s\" has only PBR specular-glossiness parameters. We support it only partially (in particular "
        "specularGlossinessTexture is ignored). Better use metallic-roughness model.",
        M.Name);
    TVector4 Diffuse(1, 1, 1, 1);
    // The address of X is used as an array of four floats, so the vector must keep its components
    // next to each other in the order X, Y, Z, W.
    if (!GltfJsonFloats(SG, "diffuseFactor", &Diffuse.X, 4)) Diffuse = TVector4(1, 1, 1, 1);
    TVector3 Specular(1, 1, 1);
    if (!GltfJsonFloats(SG, "specularFactor", &Specular.X, 3)) Specular = TVector3(1, 1, 1);
    const float Glossiness = GltfJsonFloat(SG, "glossinessFactor", 1);
    const TTextureReference DiffuseTexture = GltfJsonTextureReference(GltfJsonMember(SG, "diffuseTexture"));
    const TTextureReference SpecularGlossinessTexture =
        GltfJsonTextureReference(GltfJsonMember(SG, "specularGlossinessTexture"));
    GltfSpecularGlossinessToMetallicRoughness(Diffuse, Specular, Glossiness, !SpecularGlossinessTexture.IsEmpty(), P);
    // The diffuse texture takes the role of the base colour texture, even when empty. The colour
    // conversion applies to the factors only, so texels are used as they are.
    P.BaseColorTexture = DiffuseTexture;
  }
  return P;
}

// ---------------------------------------------------------------------------------------------
// Textures

void TGltfImport::GltfReadTexture(const TTextureReference& R, TX3DNode*& Texture, std::string& Mapping,
                                  TTextureTransforms& TextureTransforms) {
  // Both outputs are cleared first, so every early return means "no texture". Those returns also
  // skip the transform update, so a texture that is not created has no say in the material's
  // transform.
  Texture = nullptr;
  Mapping.clear();
  if (R.IsEmpty() || R.Index >= Document->Textures.Count()) return;
  const TGltfTexture& T = *Document->Textures[R.Index];
  if (T.Source < 0 || T.Source >= Document->Images.Count()) return;
  const TGltfImage& I = *Document->Images[T.Source];

  TAbstractTexture2DNode* Made = nullptr;
  // Owned frees the half-built node if a later step throws, while Made is a plain pointer for the
  // common code below.
  std::unique_ptr<TAbstractTexture2DNode> Owned;
  // A URI takes precedence over a buffer view. An image with neither produces no texture.
  if (!I.URI.empty()) {
    const std::string Uri = GltfFixBackslashes(I.URI);
    if (GltfIsMovieMimeType(MimeTypeOfUrl(Uri))) {
      auto* Movie = new TMovieTextureNode(I.Name, BaseUrl);
      Owned.reset(Movie);
      Movie->FdUrl->Items().AssignArray({Uri});
      Movie->FdLoop->SetValue(true);
      // glTF texture coordinates start at the top of the image, X3D ones at the bottom. With the
      // engine extensions the image is flipped here; without them GltfReadPrimitive flips the
      // coordinates instead. Exactly one of the two may happen, so both conditions must change
      // together.
      if (EngineX3DExtensions) Movie->FdFlipVertically->SetValue(true);
      Made = Movie;
    } else {
      auto* Image = new TImageTextureNode(I.Name, BaseUrl);
      Owned.reset(Image);
      Image->FdUrl->Items().AssignArray({Uri});
      if (EngineX3DExtensions) Image->FdFlipVertically->SetValue(true);
      Made = Image;
    }
  } else if (I.BufferView >= 0) {
    auto* Pixel = new TPixelTextureNode(I.Name, BaseUrl);
    Owned.reset(Pixel);
    Made = Pixel;
    try {
      TMemoryStream Data;
      I.GetResourceData(Data);
      // Writing leaves the stream position behind the data, so it goes back to the start before
      // decoding.
      Data.SetPosition(0);
      std::unique_ptr<TTavrelImage> Decoded = LoadImage(Data, I.MimeType, {});
      // Row 0 of glTF images is the top one.
      if (EngineX3DExtensions) Decoded->FlipVertical();
      Pixel->FdImage->SetValue(std::move(Decoded));
    } catch (const Exception& E) {
      // A failed decode is not fatal: the node is kept without pixels, and its mapping, sampler
      // and transform are still set below.
      LogWarningFormat("glTF", "Cannot load the texture from glTF binary buffer with mime type %s: %s", I.MimeType,
                       E.Message());
    }
  } else {
    return;
  }

  int64_t Set = R.TexCoord;
  // The transform extension may name another coordinate set, which then wins over the one of the
  // texture itself. A value of -1 counts as not given.
  if (const TGltfJson* C = GltfJsonMember(R.TransformExtension, "texCoord"); C && C->is_number()) {
    const int64_t Value = GltfJsonToInt64(*C);
    if (Value != -1) Set = Value;
  }
  // This has to equal the attribute name that GltfReadPrimitive stores as the mapping of the
  // coordinates. Set 1 gives "TEXCOORD_1".
  Mapping = "TEXCOORD_" + std::to_string(Set);

  if (T.Sampler >= 0 && T.Sampler < Document->Samplers.Count()) {
    const TGltfSampler& S = *Document->Samplers[T.Sampler];
    // A sampler that only repeats and sets no filters adds nothing to the defaults, so no
    // properties node is made for it.
    if (!(S.WrapS == TGltfSampler::TWrappingMode::Repeat && S.WrapT == TGltfSampler::TWrappingMode::Repeat &&
          S.MinFilter == TGltfSampler::TMinFilter::None && S.MagFilter == TGltfSampler::TMagFilter::None)) {
      auto* Properties = new TTexturePropertiesNode(std::string(), BaseUrl);
      Made->FdTextureProperties->SetValue(Properties);
      Properties->FdMinificationFilter->SetValue(GltfMinFilterToX3D(S.MinFilter));
      Properties->FdMagnificationFilter->SetValue(GltfMagFilterToX3D(S.MagFilter));
      Properties->FdBoundaryModeS->SetValue(GltfWrapToX3D(S.WrapS));
      Properties->FdBoundaryModeT->SetValue(GltfWrapToX3D(S.WrapT));
    }
  }
  // Called for textures without a transform too, with null, so that a mix of transformed and plain
  // textures in one material is noticed.
  TextureTransforms.Update(GltfReadTextureTransform(R.TransformExtension, BaseUrl));
  // Released last, so that an exception in an earlier step still frees the node. From here the
  // caller is responsible for it.
  Texture = Owned.release();
}

// ---------------------------------------------------------------------------------------------
// Materials

namespace {

// The texture of R (Texture nullptr, Mapping empty when none) into a material's pair of fields.
void GltfTextureInto(TGltfImport& Import, const TGltfImport::TTextureReference& R, TSFNode* TextureField,
                     TSFString* MappingField, TGltfImport::TTextureTransforms& TT) {
  TX3DNode* Texture;
  std::string Mapping;
  Import.GltfReadTexture(R, Texture, Mapping, TT);
  TextureField->SetValue(Texture);
  MappingField->SetValue(Mapping);
}

}  // namespace

// The textures share TT, and on differing transforms the last one read decides, so the order of
// these calls affects the result.
TX3DNode* TGltfImport::GltfReadPhysicalMaterial(const TGltfMaterial& M, TTextureTransforms& TT) {
  const TPbrParameters P = GltfReadPbrParameters(M);
  auto Material = std::make_unique<TPhysicalMaterialNode>(std::string(), BaseUrl);
  Material->FdBaseColor->SetValue(TVector3(P.BaseColorFactor.X, P.BaseColorFactor.Y, P.BaseColorFactor.Z));
  Material->FdTransparency->SetValue(TransparencyFromOpacity(P.BaseColorFactor.W));
  Material->FdMetallic->SetValue(P.MetallicFactor);
  Material->FdRoughness->SetValue(P.RoughnessFactor);
  Material->FdEmissiveColor->SetValue(M.EmissiveFactor);
  GltfTextureInto(*this, P.BaseColorTexture, Material->FdBaseTexture, Material->FdBaseTextureMapping, TT);
  GltfTextureInto(*this, GltfReferenceOf(*M.NormalTexture), Material->FdNormalTexture,
                  Material->FdNormalTextureMapping, TT);
  GltfTextureInto(*this, GltfReferenceOf(*M.EmissiveTexture), Material->FdEmissiveTexture,
                  Material->FdEmissiveTextureMapping, TT);
  GltfTextureInto(*this, P.MetallicRoughnessTexture, Material->FdMetallicRoughnessTexture,
                  Material->FdMetallicRoughnessTextureMapping, TT);
  GltfTextureInto(*this, GltfReferenceOf(*M.OcclusionTexture), Material->FdOcclusionTexture,
                  Material->FdOcclusionTextureMapping, TT);
  // Set whether or not there is an occlusion texture, so OcclusionTexture must not be null.
  Material->FdOcclusionStrength->SetValue(M.OcclusionTexture->Strength);
  return Material.release();
}

// The base colour and its texture go to the emissive fields, since an unlit material shows its
// colour without lights. The factors are read directly, so specular-glossiness parameters and the
// material's own emissive values have no effect here.
TX3DNode* TGltfImport::GltfReadUnlitMaterial(const TGltfMaterial& M, TTextureTransforms& TT) {
  const TGltfMaterialPBRMetallicRoughness& Pbr = *M.PBRMetallicRoughness;
  auto Material = std::make_unique<TUnlitMaterialNode>(std::string(), BaseUrl);
  Material->FdEmissiveColor->SetValue(TVector3(Pbr.BaseColorFactor.X, Pbr.BaseColorFactor.Y, Pbr.BaseColorFactor.Z));
  Material->FdTransparency->SetValue(TransparencyFromOpacity(Pbr.BaseColorFactor.W));
  GltfTextureInto(*this, GltfReferenceOf(*Pbr.BaseColorTexture), Material->FdEmissiveTexture,
                  Material->FdEmissiveTextureMapping, TT);
  GltfTextureInto(*this, GltfReferenceOf(*M.NormalTexture), Material->FdNormalTexture,
                  Material->FdNormalTextureMapping, TT);
  return Material.release();
}

// The base colour becomes the diffuse colour, after any specular-glossiness conversion. Metallic,
// roughness and occlusion are not carried over, and as their textures are never read, their
// transforms cannot conflict with the others.
TX3DNode* TGltfImport::GltfReadPhongMaterial(const TGltfMaterial& M, TTextureTransforms& TT) {
  const TPbrParameters P = GltfReadPbrParameters(M);
  auto Material = std::make_unique<TMaterialNode>(std::string(), BaseUrl);
  Material->FdDiffuseColor->SetValue(TVector3(P.BaseColorFactor.X, P.BaseColorFactor.Y, P.BaseColorFactor.Z));
  Material->FdTransparency->SetValue(TransparencyFromOpacity(P.BaseColorFactor.W));
  Material->FdEmissiveColor->SetValue(M.EmissiveFactor);
  GltfTextureInto(*this, P.BaseColorTexture, Material->FdDiffuseTexture, Material->FdDiffuseTextureMapping, TT);
  GltfTextureInto(*this, GltfReferenceOf(*M.NormalTexture), Material->FdNormalTexture,
                  Material->FdNormalTextureMapping, TT);
  if (!M.NormalTexture->Empty()) Material->FdNormalScale->SetValue(M.NormalTexture->Scale);
  GltfTextureInto(*this, GltfReferenceOf(*M.EmissiveTexture), Material->FdEmissiveTexture,
                  Material->FdEmissiveTextureMapping, TT);
  return Material.release();
}

TGltfAppearanceNode* TGltfImport::GltfReadAppearance(const TGltfMaterial& M) {
  auto Appearance = std::make_unique<TGltfAppearanceNode>(M.Name, BaseUrl);
  // Holds the shared transform while the textures are read, and frees it on destruction if no node
  // uses it, as when a material reader throws.
  TTextureTransforms TextureTransforms;
  TX3DNode* Material;
  // The unlit extension is tested first, so it applies even when Phong materials are asked for.
  // Only the key's presence matters, not its value.
  if (M.Extensions->contains("KHR_materials_unlit"))
    Material = GltfReadUnlitMaterial(M, TextureTransforms);
  else if (GltfPhongMaterials)
    Material = GltfReadPhongMaterial(M, TextureTransforms);
  else
    Material = GltfReadPhysicalMaterial(M, TextureTransforms);
  // Attached at once, so the appearance looks after the material while the remaining steps run.
  Appearance->FdMaterial->SetValue(Material);
  GltfReadExtras(*M.Extras, static_cast<TAbstractNode*>(Material));
  Appearance->DoubleSided = M.DoubleSided;
  switch (M.AlphaMode) {
    case TGltfMaterial::TAlphaMode::Opaque:
      Appearance->FdAlphaMode->SetValue("OPAQUE");
      break;
    case TGltfMaterial::TAlphaMode::Mask:
      Appearance->FdAlphaMode->SetValue("MASK");
      break;
    case TGltfMaterial::TAlphaMode::Blend:
      Appearance->FdAlphaMode->SetValue("BLEND");
      break;
    default:
      throw EInternalError("Unexpected glTF Material.AlphaMode value");
  }
  Appearance->FdAlphaCutoff->SetValue(M.AlphaCutOff);
  // This must happen before TextureTransforms goes out of scope: its destructor frees a transform
  // that has no parent, and the appearance becomes that parent here.
  Appearance->FdTextureTransform->SetValue(TextureTransforms.TextureTransform);
  return Appearance.release();
}

// Points and lines without normals are not lit, so a physical material would show only its
// emissive colour; adding the base colour makes it visible. Base (1, 0, 0) with emissive (0, 0, 0)
// becomes emissive (1, 0, 0). Call it once, after all meshes are read: the usage flags come from
// GltfReadPrimitive, and a second call would add the base colour again.
void TGltfImport::GltfFixLinesAndPointsColors() {
  for (TX3DNode* Node : *Appearances) {
    auto* Appearance = static_cast<TGltfAppearanceNode*>(Node);
    // An appearance shared with triangles is left alone, because the added emission would make
    // those triangles glow.
    if (!Appearance->Used || Appearance->UsedByTriangles) continue;
    // Unlit and Phong materials fail this cast and keep their colours.
    if (auto* Physical = dynamic_cast<TPhysicalMaterialNode*>(Appearance->FdMaterial->Value()))
      Physical->FdEmissiveColor->SetValue(Physical->FdEmissiveColor->Value() + Physical->FdBaseColor->Value());
  }
}

}  // namespace tavrel
