// Helpers of the glTF import tests: documents made in code (accessors filled from values through
// the document model, the rest edited as JSON), imported with LoadGltf, and the skinned
// character fixture.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GltfTestUtils.h"
#include "loaders/LoadersTestUtils.h"
#include "loaders/gltf/X3DLoadInternalGltfImport.h"
#include "x3d/nodes/X3DImportExport.h"

namespace gltftest {

using loaderstest::Named;
using loaderstest::Vec;
using x3dtest::TWarnings;

// A document whose buffer 0 receives the values of the accessors added; Json() gives its JSON
// form (the buffer embedded as a data URI) for the test to edit.
class TGltfFixture {
 public:
  TGltfFixture() { D.Buffers.Add(std::make_unique<TGltfBuffer>(&D)); }

  // An accessor of the values (floats, or integers of ComponentType), Type giving the
  // components per element; min and max written when asked.
  int64_t Floats(const std::vector<float>& Values, TGltfAccessor::TType Type, bool MinMax = false) {
    const int64_t N = TGltfAccessor::ComponentsOf(Type);
    const int64_t A = Add(Values.data(), Values.size() * 4, TGltfAccessor::TComponentType::Float, Type,
                          Values.size() / static_cast<size_t>(N));
    if (MinMax)
      for (int64_t K = 0; K < N; ++K) {
        float Min = Values[static_cast<size_t>(K)], Max = Min;
        for (size_t I = static_cast<size_t>(K); I < Values.size(); I += static_cast<size_t>(N)) {
          Min = std::min(Min, Values[I]);
          Max = std::max(Max, Values[I]);
        }
        D.Accessors[A]->MinArray.Add(Min);
        D.Accessors[A]->MaxArray.Add(Max);
      }
    return A;
  }
  int64_t Shorts(const std::vector<uint16_t>& Values, TGltfAccessor::TType Type = TGltfAccessor::TType::Scalar) {
    return Add(Values.data(), Values.size() * 2, TGltfAccessor::TComponentType::UnsignedShort, Type,
               Values.size() / static_cast<size_t>(TGltfAccessor::ComponentsOf(Type)));
  }
  int64_t Bytes(const std::vector<uint8_t>& Values, TGltfAccessor::TType Type) {
    return Add(Values.data(), Values.size(), TGltfAccessor::TComponentType::UnsignedByte, Type,
               Values.size() / static_cast<size_t>(TGltfAccessor::ComponentsOf(Type)));
  }
  // A buffer view holding Data (an embedded image).
  int64_t View(const std::string& Data) {
    return NewView(Data.data(), Data.size());
  }

  TGltfJson Json() {
    D.Buffers[0]->ByteLength = static_cast<uint64_t>(D.Buffers[0]->Data.Size());
    D.Buffers[0]->SetEmbeddedResourceData();
    TGltfJson J = TGltfJson::parse(D.SaveToJSON(false));
    D.Buffers[0]->URI.clear();
    return J;
  }

  TGltfDocument D;

 private:
  int64_t NewView(const void* Data, size_t Size) {
    TMemoryStream& S = D.Buffers[0]->Data;
    S.SetPosition(S.Size());
    while (S.Size() % 4 != 0) S.WriteBuffer("\0", 1);
    auto* V = D.BufferViews[D.BufferViews.Add(std::make_unique<TGltfBufferView>(&D))];
    V->Buffer = 0;
    V->ByteOffset = static_cast<uint64_t>(S.Size());
    V->ByteLength = Size;
    if (Size > 0) S.WriteBuffer(Data, static_cast<int64_t>(Size));
    return D.BufferViews.Count() - 1;
  }
  int64_t Add(const void* Data, size_t Size, TGltfAccessor::TComponentType ComponentType, TGltfAccessor::TType Type,
              size_t Count) {
    const int64_t View = NewView(Data, Size);
    AddAccessor(D, ComponentType, Type, Count, View);
    return D.Accessors.Count() - 1;
  }
};

// A minimal document: the asset, plus what Json holds.
inline TGltfJson GltfText(const TGltfJson& Json = TGltfJson::object()) {
  TGltfJson J = {{"asset", {{"version", "2.0"}}}};
  for (const auto& [K, V] : Json.items()) J[K] = V;
  return J;
}

inline std::string GltfUrl() { return "file:///models/m.gltf"; }

// The graph LoadGltf makes of the JSON text or GLB bytes (names not yet made unique).
inline std::unique_ptr<TX3DRootNode> ImportGltf(const std::string& Bytes, const std::string& BaseUrl = GltfUrl()) {
  return std::unique_ptr<TX3DRootNode>(LoadGltf(*StreamOf(Bytes), BaseUrl));
}
inline std::unique_ptr<TX3DRootNode> ImportGltf(const TGltfJson& Json, const std::string& BaseUrl = GltfUrl()) {
  return ImportGltf(Json.dump(), BaseUrl);
}

// The graph's scene group (the root's first child, a Group unless a Skin took its place).
inline TGroupNode* SceneGroupOf(TX3DRootNode* Root) { return dynamic_cast<TGroupNode*>(Root->FdChildren->Items(0)); }

// Whether a warning of the list contains Text.
inline bool HasWarning(const TWarnings& W, const std::string& Text) {
  for (const auto& [Category, Message] : W.Items)
    if (Message.find(Text) != std::string::npos) return true;
  return false;
}
inline int CountWarnings(const TWarnings& W, const std::string& Text) {
  int N = 0;
  for (const auto& [Category, Message] : W.Items)
    if (Message.find(Text) != std::string::npos) ++N;
  return N;
}

// One triangle mesh: positions (with min and max), and a primitive of the material (-1: none).
inline TGltfJson TriangleMesh(TGltfFixture& F, const std::string& Name = std::string(), int64_t Material = -1) {
  const int64_t Position = F.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, TGltfAccessor::TType::Vec3, true);
  TGltfJson Primitive = {{"attributes", {{"POSITION", Position}}}};
  if (Material >= 0) Primitive["material"] = Material;
  TGltfJson Mesh = {{"primitives", TGltfJson::array({Primitive})}};
  if (!Name.empty()) Mesh["name"] = Name;
  return Mesh;
}

// A character of three meshes "BodyMesh0" to "BodyMesh2" (nodes 4 to 6, "Body0" to "Body2", below
// the Armature, node 0), each with its own skin of equal data, on the joints Hips (node 1),
// Spine (2, child of Hips) and Prop (3, not below Hips). Animation "Walk" moves Hips along X
// over KeyCount key times: 0 everywhere but Spike1 at key Spike1Index and Spike2 at key
// Spike2Index. Every vertex follows Hips: the second vertex of mesh 0 through zero weights that
// name the Prop joint. BadJointVertex (0 to 2) of mesh 0 names joint 7, which the skins lack.
struct TCharacterOptions {
  int32_t KeyCount = 250;
  int32_t Spike1Index = 120;
  float Spike1 = 100;
  int32_t Spike2Index = 100;
  float Spike2 = -50;
  bool WithSkeleton = false;
  int32_t BadJointVertex = -1;
};

inline TGltfJson CharacterGltf(const TCharacterOptions& O = TCharacterOptions()) {
  TGltfFixture F;
  std::vector<float> Identities;
  for (int J = 0; J < 3; ++J)
    for (int K = 0; K < 16; ++K) Identities.push_back(K % 5 == 0 ? 1.0f : 0.0f);
  const int64_t Ibm0 = F.Floats(Identities, TGltfAccessor::TType::Mat4);
  const int64_t Ibm1 = F.Floats(Identities, TGltfAccessor::TType::Mat4);
  TGltfJson Meshes = TGltfJson::array();
  for (int M = 0; M < 3; ++M) {
    const float X = static_cast<float>(M);
    const int64_t Position = F.Floats({X, 0, 0, X + 1, 0, 0, X, 1, 0}, TGltfAccessor::TType::Vec3, true);
    std::vector<uint8_t> Joints(12, 0);
    std::vector<float> Weights = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (M == 0) {
      for (int K = 0; K < 4; ++K) Joints[static_cast<size_t>(4 + K)] = 2;
      Weights[4] = 0;
      if (O.BadJointVertex >= 0) Joints[static_cast<size_t>(4 * O.BadJointVertex)] = 7;
    }
    const int64_t JointsAccessor = F.Bytes(Joints, TGltfAccessor::TType::Vec4);
    const int64_t WeightsAccessor = F.Floats(Weights, TGltfAccessor::TType::Vec4);
    Meshes.push_back(
        {{"name", "BodyMesh" + std::to_string(M)},
         {"primitives",
          TGltfJson::array(
              {{{"attributes", {{"POSITION", Position}, {"JOINTS_0", JointsAccessor}, {"WEIGHTS_0", WeightsAccessor}}}}})}});
  }
  std::vector<float> Times, Values;
  for (int32_t I = 0; I < O.KeyCount; ++I) {
    Times.push_back(static_cast<float>(I) / 25);
    Values.push_back(I == O.Spike1Index ? O.Spike1 : I == O.Spike2Index ? O.Spike2 : 0);
    Values.push_back(0);
    Values.push_back(0);
  }
  const int64_t Input = F.Floats(Times, TGltfAccessor::TType::Scalar);
  const int64_t Output = F.Floats(Values, TGltfAccessor::TType::Vec3);
  TGltfJson J = F.Json();
  J["scene"] = 0;
  J["scenes"] = TGltfJson::array({{{"nodes", {0}}}});
  J["nodes"] = TGltfJson::array({{{"name", "Armature"}, {"children", {1, 3, 4, 5, 6}}},
                                 {{"name", "Hips"}, {"children", {2}}},
                                 {{"name", "Spine"}},
                                 {{"name", "Prop"}},
                                 {{"name", "Body0"}, {"mesh", 0}, {"skin", 0}},
                                 {{"name", "Body1"}, {"mesh", 1}, {"skin", 1}},
                                 {{"name", "Body2"}, {"mesh", 2}, {"skin", 2}}});
  J["meshes"] = Meshes;
  TGltfJson Skins = TGltfJson::array();
  for (const int64_t Ibm : {Ibm0, Ibm1, Ibm0}) {
    TGltfJson Skin = {{"joints", {1, 2, 3}}, {"inverseBindMatrices", Ibm}};
    if (O.WithSkeleton) Skin["skeleton"] = 0;
    Skins.push_back(Skin);
  }
  J["skins"] = Skins;
  J["animations"] = TGltfJson::array(
      {{{"name", "Walk"},
        {"channels", TGltfJson::array({{{"sampler", 0}, {"target", {{"node", 1}, {"path", "translation"}}}}})},
        {"samplers", TGltfJson::array({{{"input", Input}, {"output", Output}}})}}});
  return J;
}

// The names of the nodes the root exports, in order.
inline std::vector<std::string> ExportNames(TX3DRootNode* Root) {
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Root->ExportsCount(); ++I)
    Names.push_back(static_cast<TX3DExport*>(Root->Exports(I))->ExportedNode()->X3DName());
  return Names;
}

// Sets SkinnedBoundingBoxFrameStep while it lives.
class TFrameStep {
 public:
  explicit TFrameStep(int32_t Step) : FOld(SkinnedBoundingBoxFrameStep) { SkinnedBoundingBoxFrameStep = Step; }
  ~TFrameStep() { SkinnedBoundingBoxFrameStep = FOld; }

 private:
  int32_t FOld;
};

}  // namespace gltftest
