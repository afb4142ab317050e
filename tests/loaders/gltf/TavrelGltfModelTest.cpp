// The glTF document model: every default of its classes, the Empty tests, ownership of the JSON
// objects, DefaultGetURI.
#include <cmath>

#include "GltfTestUtils.h"
#include "files/FilesTestUtils.h"

namespace gltftest {
namespace {

// Builds the model's objects directly, without reading any glTF text, and checks their starting
// values, their Empty tests, their release and the default way of opening a URI. Every object gets
// a pointer to its document when it is made, and nested objects carry the same pointer. Objects
// added to a document's lists belong to it and go when it goes, while those made on the stack here
// only refer to it and so are declared after it. The starting values matter beyond construction: a
// member absent from a text keeps them, and a writer leaves them out.
TEST(GltfModel, EveryClassStartsWithItsDefaults) {
  TGltfDocument D;
  // These objects are in none of the document's lists, so the counts checked at the end of the
  // test stay 0.
  TGltfAccessor A(&D);
  TGltfAnimationChannel Channel(&D);
  TGltfAnimationSampler AnimationSampler(&D);
  TGltfBuffer Buffer(&D);
  TGltfBufferView View(&D);
  TGltfCamera Camera(&D);
  TGltfImage Image(&D);
  TGltfMaterial M(&D);
  TGltfMeshPrimitive Primitive(&D);
  TGltfNode Node(&D);
  TGltfSampler Sampler(&D);
  TGltfSkin Skin(&D);
  TGltfTexture Texture(&D);
  // The material creates this block itself, so the reference holds for as long as M exists.
  const TGltfMaterialPBRMetallicRoughness& P = *M.PBRMetallicRoughness;
  // Integers, enums, booleans and floats all become doubles so that one table can hold them. The
  // values used here convert without loss, so exact comparison is right.
  struct TCase {
    const char* Field;
    double Actual, Expected;
  };
  // Float defaults such as 1e27f and 0.1f are written as floats and then widened, because the
  // double 0.1 differs from the float 0.1. Indices start at -1 for none, except the two sparse
  // bufferView fields, which start at 0. The node sums use absolute values so that opposite signs
  // cannot cancel.
  const TCase Cases[] = {
      {"document Scene", double(D.Scene), -1},
      {"accessor ComponentType", double(A.ComponentType), 0},
      {"accessor Type_", double(A.Type_), double(TGltfAccessor::TType::None)},
      {"accessor BufferView", double(A.BufferView), -1},
      {"accessor ByteOffset", double(A.ByteOffset), 0},
      {"accessor Count", double(A.Count), 0},
      {"accessor Normalized", double(A.Normalized), 0},
      {"accessor MinArray", double(A.MinArray.Count()), 0},
      {"accessor MaxArray", double(A.MaxArray.Count()), 0},
      {"sparse Count", double(A.Sparse->Count), 0},
      {"sparse indices ComponentType", double(A.Sparse->Indices->ComponentType), 0},
      {"sparse indices BufferView", double(A.Sparse->Indices->BufferView), 0},
      {"sparse indices ByteOffset", double(A.Sparse->Indices->ByteOffset), 0},
      {"sparse values BufferView", double(A.Sparse->Values->BufferView), 0},
      {"sparse values ByteOffset", double(A.Sparse->Values->ByteOffset), 0},
      {"channel Sampler", double(Channel.Sampler), -1},
      {"channel target Node", double(Channel.Target->Node), -1},
      {"animation sampler Input", double(AnimationSampler.Input), -1},
      {"animation sampler Output", double(AnimationSampler.Output), -1},
      {"animation sampler Interpolation", double(AnimationSampler.Interpolation),
       double(TGltfAnimationSampler::TSamplerType::Linear)},
      {"buffer ByteLength", double(Buffer.ByteLength), 0},
      {"buffer Data", double(Buffer.Data.Size()), 0},
      {"buffer view Buffer", double(View.Buffer), -1},
      {"buffer view ByteOffset", double(View.ByteOffset), 0},
      {"buffer view ByteLength", double(View.ByteLength), 0},
      {"buffer view ByteStride", double(View.ByteStride), 0},
      {"buffer view Target", double(View.Target), 0},
      {"camera Type_", double(Camera.Type_), double(TGltfCamera::TCameraType::None)},
      {"orthographic XMag", Camera.Orthographic->XMag, double(1e27f)},
      {"orthographic YMag", Camera.Orthographic->YMag, double(1e27f)},
      {"orthographic ZNear", Camera.Orthographic->ZNear, double(-1e27f)},
      {"orthographic ZFar", Camera.Orthographic->ZFar, double(-1e27f)},
      {"perspective AspectRatio", Camera.Perspective->AspectRatio, double(1.778f)},
      {"perspective YFov", Camera.Perspective->YFov, double(0.252f)},
      {"perspective ZNear", Camera.Perspective->ZNear, double(0.1f)},
      {"perspective ZFar", Camera.Perspective->ZFar, 1000},
      {"image BufferView", double(Image.BufferView), -1},
      {"material AlphaCutOff", M.AlphaCutOff, 0.5},
      {"material AlphaMode", double(M.AlphaMode), double(TGltfMaterial::TAlphaMode::Opaque)},
      {"material DoubleSided", double(M.DoubleSided), 0},
      {"material EmissiveFactor", M.EmissiveFactor.X + M.EmissiveFactor.Y + M.EmissiveFactor.Z, 0},
      {"normal texture Index", double(M.NormalTexture->Index), -1},
      {"normal texture TexCoord", double(M.NormalTexture->TexCoord), 0},
      {"normal texture Scale", M.NormalTexture->Scale, 1},
      {"occlusion texture Index", double(M.OcclusionTexture->Index), -1},
      {"occlusion texture Strength", M.OcclusionTexture->Strength, 1},
      {"emissive texture Index", double(M.EmissiveTexture->Index), -1},
      {"base colour factor", P.BaseColorFactor.X * P.BaseColorFactor.Y * P.BaseColorFactor.Z * P.BaseColorFactor.W, 1},
      {"base colour texture Index", double(P.BaseColorTexture->Index), -1},
      {"metallic roughness texture Index", double(P.MetallicRoughnessTexture->Index), -1},
      {"RoughnessFactor", P.RoughnessFactor, 1},
      {"MetallicFactor", P.MetallicFactor, 1},
      {"primitive Mode", double(Primitive.Mode), double(TGltfMeshPrimitive::TMode::Triangles)},
      {"primitive Indices", double(Primitive.Indices), -1},
      {"primitive Material", double(Primitive.Material), -1},
      {"primitive Attributes default", double(Primitive.Attributes["POSITION"]), -1},
      {"primitive Targets", double(Primitive.Targets.Count()), 0},
      {"node Camera", double(Node.Camera), -1},
      {"node Mesh", double(Node.Mesh), -1},
      {"node Skin", double(Node.Skin), -1},
      {"node Matrix is the identity", double(TMatrix4::PerfectlyEquals(Node.Matrix, TMatrix4::Identity())), 1},
      {"node Rotation W", Node.Rotation.W, 1},
      {"node Rotation XYZ", std::fabs(Node.Rotation.X) + std::fabs(Node.Rotation.Y) + std::fabs(Node.Rotation.Z), 0},
      {"node Scale", Node.Scale.X * Node.Scale.Y * Node.Scale.Z, 1},
      {"node Translation", std::fabs(Node.Translation.X) + std::fabs(Node.Translation.Y) + std::fabs(Node.Translation.Z), 0},
      {"node Children", double(Node.Children.Count()), 0},
      {"sampler MagFilter", double(Sampler.MagFilter), 0},
      {"sampler MinFilter", double(Sampler.MinFilter), 0},
      {"sampler WrapS", double(Sampler.WrapS), 10497},
      {"sampler WrapT", double(Sampler.WrapT), 10497},
      {"skin InverseBindMatrices", double(Skin.InverseBindMatrices), -1},
      {"skin Skeleton", double(Skin.Skeleton), -1},
      {"texture Sampler", double(Texture.Sampler), -1},
      {"texture Source", double(Texture.Source), -1},
  };
  for (const TCase& C : Cases) EXPECT_EQ(C.Actual, C.Expected) << C.Field;
  // The version is preset, so a new document already has the one member that reading demands of an
  // asset.
  EXPECT_EQ(D.Asset->Version, "2.0");
  EXPECT_TRUE(D.Asset->Generator.empty() && D.Asset->Copyright.empty() && D.Asset->MinVersion.empty());
  EXPECT_TRUE(D.ExtensionsUsed.empty() && D.ExtensionsRequired.empty() && D.RootPath.empty());
  // Counts cannot be negative, so a sum of 0 means that each of these lists is empty.
  EXPECT_EQ(D.Accessors.Count() + D.Buffers.Count() + D.Nodes.Count() + D.Scenes.Count() + D.Meshes.Count(), 0);
  // A loader for URIs is in place from the start, so a caller sets GetURI only to replace it.
  EXPECT_TRUE(D.GetURI != nullptr);
  EXPECT_EQ(A.Document, &D);
  EXPECT_EQ(A.Sparse->Indices->Document, &D);
  // The document is the root and has no owner to point to.
  EXPECT_EQ(D.Document, nullptr);
  // Both start as empty JSON objects and not as null pointers, so callers can look up or add keys
  // without a check.
  EXPECT_TRUE(A.Extensions->is_object() && A.Extensions->empty() && A.Extras->is_object() && A.Extras->empty());
}

// Empty tells whether an object still has nothing worth writing. Each object is first checked
// untouched and then with one change, so a field that the test overlooks would show.
TEST(GltfModel, EmptyTellsDefaultsAndThePbrBlockToleratesATenThousandth) {
  TGltfDocument D;
  TGltfSampler Sampler(&D);
  EXPECT_TRUE(Sampler.Empty());
  Sampler.WrapT = TGltfSampler::TWrappingMode::ClampToEdge;
  EXPECT_FALSE(Sampler.Empty());
  TGltfSampler Named(&D);
  // A name alone is enough to make a sampler not empty, even with all its other values at their
  // defaults.
  Named.Name = "s";
  EXPECT_FALSE(Named.Empty());

  struct TCase {
    float Metallic, Roughness;
    bool BaseColorChanged, Textured, Empty;
  };
  // 0.99995 is 0.00005 away from 1 and still counts as the default, but 0.9998 is 0.0002 away and
  // does not. A changed base colour leaves the block empty as far as this test goes, so code that
  // decides whether to write the block has to look at the colour separately, as the red material
  // in the writing tests shows.
  for (const TCase& C : {TCase{1, 1, false, false, true}, TCase{0.99995f, 1, false, false, true},
                         TCase{0.5f, 1, false, false, false}, TCase{1, 0.9998f, false, false, false},
                         TCase{1, 1, true, false, true}, TCase{1, 1, false, true, false}}) {
    // Made anew for each case, so that no change carries over to the next.
    TGltfMaterialPBRMetallicRoughness P(&D);
    P.MetallicFactor = C.Metallic;
    P.RoughnessFactor = C.Roughness;
    if (C.BaseColorChanged) P.BaseColorFactor = TVector4(1, 0, 0, 1);
    // 0 is the first texture and a real reference; only -1 means none.
    if (C.Textured) P.MetallicRoughnessTexture->Index = 0;
    EXPECT_EQ(P.Empty(), C.Empty) << C.Metallic << " " << C.Roughness;
  }
  TGltfAccessorSparse Sparse(&D);
  EXPECT_TRUE(Sparse.Empty());
  // A count above 0 is what turns sparse storage on here, even with its indices and values
  // untouched.
  Sparse.Count = 1;
  EXPECT_FALSE(Sparse.Empty());
  TGltfMaterialTexture T(&D);
  EXPECT_TRUE(T.Empty());
  // Index 0 already counts as a texture that is set.
  T.Index = 0;
  EXPECT_FALSE(T.Empty());
}

// There is nothing to compare: the test fills objects at several depths, with JSON values that
// allocate memory, and then drops the document.
TEST(GltfModel, FreeingTheDocumentFreesObjectsAndTheirJson) {
  // The sanitizer build tells a leak.
  auto D = std::make_unique<TGltfDocument>();
  // Add takes ownership and returns the new index, and indexing the list gives back a plain
  // pointer. That pointer only borrows the object.
  auto* Node = D->Nodes[D->Nodes.Add(std::make_unique<TGltfNode>(D.get()))];
  (*Node->Extensions)["KHR_node_visibility"] = TGltfJson::parse(R"({"visible": false, "list": [1, 2, {"a": "b"}]})");
  (*D->Extras)["note"] = std::string(1000, 'x');
  auto* Mesh = D->Meshes[D->Meshes.Add(std::make_unique<TGltfMesh>(D.get()))];
  // Goes three levels down, from mesh to primitive to morph target, so that freeing has to pass
  // through every list. The -1 is the value returned for attributes that are not present.
  Mesh->Primitives[Mesh->Primitives.Add(std::make_unique<TGltfMeshPrimitive>(D.get()))]->Targets.Add(
      std::make_unique<TGltfAttributes>(-1));
  // Node and Mesh point to freed objects from here on and must not be used again.
  D.reset();
}

// Follows a relative URI to a real file in a temporary directory, first through the GetURI
// callback and then by calling the default method directly.
TEST(GltfModel, DefaultGetUriJoinsTheRootPathWithSlashPercentDecodedAndReadOnly) {
  tavrel::testing::TTempDir Dir;
  // The space in the file name is what makes the percent decoding visible.
  tavrel::testing::WriteFile(Dir / "my data.bin", "abc");
  TGltfDocument D;
  D.RootPath = Dir.Path();
  // %20 has to become a space before the path is opened, since no file has the encoded name.
  std::unique_ptr<TStream> S = D.GetURI("my%20data.bin");
  // Stops here on null, because the next lines use the stream.
  ASSERT_TRUE(S);
  EXPECT_EQ(S->Size(), 3);
  char C = 0;
  // Writing to the stream reports 0 bytes written and does not throw.
  EXPECT_EQ(S->Write(&C, 1), 0);  // opened for reading only
  // With a slash appended to the root path the same file must still be found.
  D.RootPath += "/";
  // A name with a plain space passes through decoding unchanged.
  EXPECT_EQ(D.DefaultGetURI("my data.bin")->Size(), 3);
  // A file that does not exist raises an exception here. A replaced GetURI may return null
  // instead, which the loader turns into a warning.
  EXPECT_THROW(D.DefaultGetURI("missing.bin"), EFOpenError);
}

}  // namespace
}  // namespace gltftest
