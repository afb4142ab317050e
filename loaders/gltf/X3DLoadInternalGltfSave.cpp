// The export of an X3D node graph to a glTF document, saved as GLB or as JSON with its single
// buffer embedded.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/TavrelExceptions.h"
#include "base/TavrelLog.h"
#include "loaders/gltf/TavrelGltfModel.h"
#include "loaders/gltf/X3DLoadInternalGltf.h"
#include "math/TavrelQuaternions.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// Buffer 0 of the document, filled block by block (each on a 4-byte boundary), each block with
// its buffer view and accessor. The buffer is made with the first block: glTF has no empty
// buffers (a byte length is at least 1), so a document without binary data has none.
class TGltfBufferBuilder {
 public:
  explicit TGltfBufferBuilder(TGltfDocument& ADocument) : Document(ADocument) {}

  TGltfDocument& Document;
  // Nullptr until a block is added.
  TGltfBuffer* Buffer = nullptr;

  // Each returns the new accessor's index, or -1 for an empty list (nothing written then).
  int64_t AddVector3List(const TVector3List& List, TGltfBufferView::TTargetType Target) {
    return AddVectors(List.ItemsPointer(), List.Count(), 3, Target, TGltfAccessor::TType::Vec3);
  }
  int64_t AddVector2List(const TVector2List& List) {
    return AddVectors(List.ItemsPointer(), List.Count(), 2, TGltfBufferView::TTargetType::ArrayBuffer,
                      TGltfAccessor::TType::Vec2);
  }
  int64_t AddIndexes(const TInt32List& List) {
    if (List.Count() == 0) return -1;
    AlignData();
    const auto [Min, Max] = std::minmax_element(List.begin(), List.end());
    const bool Short = *Max < 65536;
    const int64_t Offset = Buffer->Data.Size();
    const int64_t ByteLength = List.Count() * (Short ? 2 : 4);
    Buffer->Data.SetSize(Offset + ByteLength);
    uint8_t* P = Buffer->Data.Memory() + Offset;
    for (const int32_t I : List) {
      const uint32_t V = static_cast<uint32_t>(I);
      *P++ = static_cast<uint8_t>(V);
      *P++ = static_cast<uint8_t>(V >> 8);
      if (!Short) {
        *P++ = static_cast<uint8_t>(V >> 16);
        *P++ = static_cast<uint8_t>(V >> 24);
      }
    }
    Buffer->Data.SetPosition(Buffer->Data.Size());
    TGltfAccessor& A = NewBlock(Offset, ByteLength, TGltfBufferView::TTargetType::ElementArrayBuffer);
    A.ComponentType = Short ? TGltfAccessor::TComponentType::UnsignedShort : TGltfAccessor::TComponentType::UnsignedInt;
    A.Type_ = TGltfAccessor::TType::Scalar;
    A.Count = static_cast<uint64_t>(List.Count());
    A.MinArray.Add(static_cast<float>(*Min));
    A.MaxArray.Add(static_cast<float>(*Max));
    return Document.Accessors.Count() - 1;
  }
  void Finish() {
    if (Buffer) Buffer->ByteLength = static_cast<uint64_t>(Buffer->Data.Size());
  }

 private:
  // Makes the buffer when there is none yet, then pads its data to a multiple of 4 bytes.
  void AlignData() {
    if (!Buffer) Buffer = Document.Buffers[Document.Buffers.Add(std::make_unique<TGltfBuffer>(&Document))];
    const int64_t Size = Buffer->Data.Size();
    if (Size % 4 != 0) Buffer->Data.SetSize(Size + 4 - Size % 4);
  }
  // A buffer view of the block and an accessor at its start.
  TGltfAccessor& NewBlock(int64_t Offset, int64_t ByteLength, TGltfBufferView::TTargetType Target) {
    TGltfBufferView& View = *Document.BufferViews[Document.BufferViews.Add(std::make_unique<TGltfBufferView>(&Document))];
    View.Buffer = 0;
    View.ByteOffset = static_cast<uint64_t>(Offset);
    View.ByteLength = static_cast<uint64_t>(ByteLength);
    View.Target = Target;
    TGltfAccessor& A = *Document.Accessors[Document.Accessors.Add(std::make_unique<TGltfAccessor>(&Document))];
    A.BufferView = Document.BufferViews.Count() - 1;
    A.ByteOffset = 0;
    return A;
  }
  // Count vectors of Size floats, packed, with their component-wise minimum and maximum.
  int64_t AddVectors(const void* Items, int64_t Count, int32_t Size, TGltfBufferView::TTargetType Target,
                     TGltfAccessor::TType Type) {
    if (Count == 0) return -1;
    AlignData();
    const int64_t Offset = Buffer->Data.Size();
    const int64_t ByteLength = Count * Size * 4;
    Buffer->Data.SetPosition(Offset);
    Buffer->Data.WriteBuffer(Items, ByteLength);
    const float* F = static_cast<const float*>(Items);
    float Min[3], Max[3];
    for (int32_t K = 0; K < Size; ++K) Min[K] = Max[K] = F[K];
    for (int64_t I = 1; I < Count; ++I)
      for (int32_t K = 0; K < Size; ++K) {
        const float V = F[I * Size + K];
        if (V < Min[K]) Min[K] = V;
        if (V > Max[K]) Max[K] = V;
      }
    TGltfAccessor& A = NewBlock(Offset, ByteLength, Target);
    A.ComponentType = TGltfAccessor::TComponentType::Float;
    A.Type_ = Type;
    A.Count = static_cast<uint64_t>(Count);
    A.MinArray.AddRange(std::span<const float>(Min, static_cast<size_t>(Size)));
    A.MaxArray.AddRange(std::span<const float>(Max, static_cast<size_t>(Size)));
    return Document.Accessors.Count() - 1;
  }
};

// The state of one save.
class TGltfSaveContext {
 public:
  TGltfSaveContext(TGltfDocument& ADocument, TGltfBufferBuilder& ABufferBuilder)
      : Document(ADocument), BufferBuilder(ABufferBuilder) {}

  TGltfDocument& Document;
  TGltfBufferBuilder& BufferBuilder;
  // The material exported for each Appearance node.
  std::unordered_map<const TX3DNode*, int32_t> Materials;

  // The glTF node index, or -1 when the node is not exported.
  int64_t ExportNode(TX3DNode* Node) {
    if (!Node) return -1;
    // A graph that contains itself (possible only when built so in code) ends where it repeats.
    if (std::find(FPath.begin(), FPath.end(), Node) != FPath.end()) return -1;
    if (Node->InheritsFrom(TShapeNode::StaticClassInfo())) {
      auto* Shape = static_cast<TShapeNode*>(Node);
      const int64_t MeshesBefore = Document.Meshes.Count();
      ExportShape(Shape);
      TGltfNode& N = NewNode(Shape->X3DName());
      if (Document.Meshes.Count() > MeshesBefore) N.Mesh = Document.Meshes.Count() - 1;
      return Document.Nodes.Count() - 1;
    }
    if (Node->InheritsFrom(TTransformNode::StaticClassInfo())) {
      auto* Transform = static_cast<TTransformNode*>(Node);
      TGltfNode& N = NewNode(Transform->X3DName());
      N.Translation = Transform->GetTranslation();
      N.Rotation = QuaternionFromAxisAngleVector4(Transform->GetRotation(), false).AsVector4();
      N.Scale = Transform->GetScale();
      return ExportChildren(Transform, Document.Nodes.Count() - 1);
    }
    if (Node->InheritsFrom(TAbstractGroupingNode::StaticClassInfo())) {
      NewNode(Node->X3DName());
      return ExportChildren(static_cast<TAbstractGroupingNode*>(Node), Document.Nodes.Count() - 1);
    }
    return -1;
  }

  void ExportShape(TShapeNode* Shape) {
    TAbstractGeometryNode* Geometry = Shape->GetGeometry();
    if (!Geometry) return;
    const int32_t MaterialIndex = ExportMaterial(Shape->GetAppearance());
    TX3DGraphTraverseState State;
    State.ShapeNode = Shape;
    if (ExportGeometry(Geometry, State, MaterialIndex)) return;
    TX3DGraphTraverseState* ProxyStatePointer = &State;
    TAbstractGeometryNode* ProxyPointer = Geometry->Proxy(ProxyStatePointer);
    std::unique_ptr<TX3DGraphTraverseState> ProxyState(ProxyStatePointer != &State ? ProxyStatePointer : nullptr);
    if (!ProxyPointer) {
      LogWarningFormat("glTF", "Unsupported geometry: %s, no proxy", Geometry->ClassName());
      return;
    }
    // The proxy belongs to no graph: freed once exported.
    struct TProxyFree {
      TAbstractGeometryNode* Node;
      ~TProxyFree() { delete Node; }
    } Proxy{ProxyPointer};
    if (!ExportGeometry(Proxy.Node, ProxyState ? *ProxyState : State, MaterialIndex))
      LogWarningFormat("glTF", "Unsupported geometry: %s, proxy to %s", Geometry->ClassName(), Proxy.Node->ClassName());
  }

  // True when the geometry was exported (one mesh of one primitive).
  bool ExportGeometry(TAbstractGeometryNode* Geometry, TX3DGraphTraverseState&, int32_t MaterialIndex) {
    const bool FaceSet = Geometry->InheritsFrom(TIndexedFaceSetNode::StaticClassInfo());
    const bool IndexedTriangles = Geometry->InheritsFrom(TIndexedTriangleSetNode::StaticClassInfo());
    if (!FaceSet && !IndexedTriangles && !Geometry->InheritsFrom(TTriangleSetNode::StaticClassInfo())) return false;
    auto* Composed = static_cast<TAbstractComposedGeometryNode*>(Geometry);
    // Coordinates of another class (CoordinateDouble, geospatial) are not exported: the caller
    // warns about the geometry and the save goes on.
    TX3DNode* CoordNode = Composed->FdCoord->Value();
    if (!CoordNode || !CoordNode->InheritsFrom(TCoordinateNode::StaticClassInfo())) return false;
    const TVector3List& Positions = static_cast<TCoordinateNode*>(CoordNode)->FdPoint->Items();
    // Without positions there is nothing to draw: the shape's node gets no mesh (a primitive
    // needs a POSITION attribute).
    if (Positions.Count() == 0) return true;
    const TVector3List* Normals = nullptr;
    if (TX3DNode* N = Composed->FdNormal->Value(); N && N->InheritsFrom(TNormalNode::StaticClassInfo()))
      Normals = &static_cast<TNormalNode*>(N)->FdVector->Items();
    const TVector2List* TexCoords = nullptr;
    if (TX3DNode* T = Composed->FdTexCoord->Value(); T && T->InheritsFrom(TTextureCoordinateNode::StaticClassInfo()))
      TexCoords = &static_cast<TTextureCoordinateNode*>(T)->FdPoint->Items();
    TInt32List Indexes;
    if (FaceSet) {
      TriangulateFaces(static_cast<TIndexedFaceSetNode*>(Geometry)->FdCoordIndex->Items(), Indexes);
    } else if (IndexedTriangles) {
      Indexes.Assign(static_cast<TIndexedTriangleSetNode*>(Geometry)->FdIndex->Items());
    }

    TGltfMesh& Mesh = *Document.Meshes[Document.Meshes.Add(std::make_unique<TGltfMesh>(&Document))];
    Mesh.Name = Geometry->X3DName();
    TGltfMeshPrimitive& Primitive =
        *Mesh.Primitives[Mesh.Primitives.Add(std::make_unique<TGltfMeshPrimitive>(&Document))];
    Primitive.Mode = TGltfMeshPrimitive::TMode::Triangles;
    Primitive.Material = MaterialIndex;
    const auto Attribute = [&Primitive](const char* Name, int64_t Accessor) {
      if (Accessor >= 0) Primitive.Attributes.Add(Name, Accessor);
    };
    Attribute("POSITION", BufferBuilder.AddVector3List(Positions, TGltfBufferView::TTargetType::ArrayBuffer));
    if (Normals) Attribute("NORMAL", BufferBuilder.AddVector3List(*Normals, TGltfBufferView::TTargetType::ArrayBuffer));
    if (TexCoords) Attribute("TEXCOORD_0", BufferBuilder.AddVector2List(*TexCoords));
    if (FaceSet || IndexedTriangles) {
      const int64_t Accessor = BufferBuilder.AddIndexes(Indexes);
      if (Accessor >= 0) Primitive.Indices = Accessor;
    }
    return true;
  }

  // The glTF material of an Appearance (one per Appearance node), or -1.
  int32_t ExportMaterial(TAppearanceNode* Appearance) {
    if (!Appearance) return -1;
    if (const auto It = Materials.find(Appearance); It != Materials.end()) return It->second;
    TAbstractMaterialNode* Material = Appearance->GetMaterial();
    if (!Material) return -1;
    auto M = std::make_unique<TGltfMaterial>(&Document);
    TGltfMaterialPBRMetallicRoughness& P = *M->PBRMetallicRoughness;
    if (Material->InheritsFrom(TPhysicalMaterialNode::StaticClassInfo())) {
      auto* Physical = static_cast<TPhysicalMaterialNode*>(Material);
      P.BaseColorFactor = Color(Physical->FdBaseColor->Value(), Physical->FdTransparency->Value());
      P.MetallicFactor = Physical->FdMetallic->Value();
      P.RoughnessFactor = Physical->FdRoughness->Value();
      M->EmissiveFactor = Physical->FdEmissiveColor->Value();
    } else if (Material->InheritsFrom(TUnlitMaterialNode::StaticClassInfo())) {
      auto* Unlit = static_cast<TUnlitMaterialNode*>(Material);
      P.BaseColorFactor = Color(Unlit->FdEmissiveColor->Value(), Unlit->FdTransparency->Value());
      P.MetallicFactor = 0;
      P.RoughnessFactor = 0.9f;
      (*M->Extensions)["KHR_materials_unlit"] = TGltfJson::object();
      if (std::find(Document.ExtensionsUsed.begin(), Document.ExtensionsUsed.end(), "KHR_materials_unlit") ==
          Document.ExtensionsUsed.end())
        Document.ExtensionsUsed.push_back("KHR_materials_unlit");
    } else if (Material->InheritsFrom(TMaterialNode::StaticClassInfo())) {
      auto* Phong = static_cast<TMaterialNode*>(Material);
      P.BaseColorFactor = Color(Phong->FdDiffuseColor->Value(), Phong->FdTransparency->Value());
      P.MetallicFactor = 0;
      const float Shininess = Phong->FdShininess->Value();
      P.RoughnessFactor = Shininess > 0 ? 1 - std::sqrt(Shininess) : 1;
      M->EmissiveFactor = Phong->FdEmissiveColor->Value();
    } else {
      LogWarningFormat("glTF", "Unsupported material X3D type: %s", Material->DescriptiveName());
      return -1;
    }
    M->Name = Material->X3DName();
    M->AlphaMode = AlphaModeOf(Appearance, Material);
    const int32_t Index = static_cast<int32_t>(Document.Materials.Add(std::move(M)));
    Materials[Appearance] = Index;
    return Index;
  }

  static TGltfMaterial::TAlphaMode AlphaModeOf(TAppearanceNode* Appearance, TAbstractMaterialNode* Material) {
    switch (Appearance->GetAlphaMode()) {
      case 0: {  // AUTO
        TMaterialInfo* Info = Material->MaterialInfo();
        return Info && Info->Transparency() > 0 ? TGltfMaterial::TAlphaMode::Blend : TGltfMaterial::TAlphaMode::Opaque;
      }
      case 1:
        return TGltfMaterial::TAlphaMode::Opaque;
      case 2:
        return TGltfMaterial::TAlphaMode::Mask;
      case 3:
        return TGltfMaterial::TAlphaMode::Blend;
      default:
        throw EInternalError("Unexpected TAlphaMode value");
    }
  }

 private:
  static TVector4 Color(const TVector3& RGB, float Transparency) { return {RGB.X, RGB.Y, RGB.Z, 1 - Transparency}; }

  TGltfNode& NewNode(const std::string& Name) {
    TGltfNode& N = *Document.Nodes[Document.Nodes.Add(std::make_unique<TGltfNode>(&Document))];
    N.Name = Name;
    return N;
  }

  // Exports the children of Group under the glTF node Index (appended before them, so a parent's
  // index is below its children's); the node index.
  int64_t ExportChildren(TAbstractGroupingNode* Group, int64_t Index) {
    FPath.push_back(Group);
    for (int32_t I = 0; I < Group->FdChildren->Count(); ++I) {
      const int64_t Child = ExportNode(Group->FdChildren->Items(I));
      if (Child >= 0) Document.Nodes[Index]->Children.Add(Child);
    }
    FPath.pop_back();
    return Index;
  }

  // Each polygon of the coordinate index (ended by a negative index or the list's end) as a fan
  // of triangles around its first index; polygons of fewer than 3 indices give nothing.
  static void TriangulateFaces(const TInt32List& CoordIndex, TInt32List& Triangles) {
    int64_t Start = 0;
    const int64_t Count = CoordIndex.Count();
    for (int64_t I = 0; I <= Count; ++I) {
      if (I < Count && CoordIndex[I] >= 0) continue;
      for (int64_t K = Start + 1; K + 1 < I; ++K) {
        Triangles.Add(CoordIndex[Start]);
        Triangles.Add(CoordIndex[K]);
        Triangles.Add(CoordIndex[K + 1]);
      }
      Start = I + 1;
    }
  }

  std::vector<TX3DNode*> FPath;
};

void SaveGltf(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator, bool Binary) {
  TGltfDocument Document;
  Document.Asset->Version = "2.0";
  Document.Asset->Generator =
      Generator && !Generator->Generator.empty() ? Generator->Generator : std::string("Tavrel Game Engine");
  {
    TGltfBufferBuilder BufferBuilder(Document);
    TGltfSaveContext Context(Document, BufferBuilder);
    TGltfScene& Scene = *Document.Scenes[Document.Scenes.Add(std::make_unique<TGltfScene>(&Document))];
    Scene.Name = "Scene";
    Document.Scene = 0;
    if (Root && Root->InheritsFrom(TX3DRootNode::StaticClassInfo())) {
      auto* R = static_cast<TX3DRootNode*>(Root);
      for (int32_t I = 0; I < R->FdChildren->Count(); ++I) {
        const int64_t Node = Context.ExportNode(R->FdChildren->Items(I));
        if (Node >= 0) Scene.Nodes.Add(static_cast<uint64_t>(Node));
      }
    } else {
      const int64_t Node = Context.ExportNode(Root);
      if (Node >= 0) Scene.Nodes.Add(static_cast<uint64_t>(Node));
    }
    BufferBuilder.Finish();
    if (!Binary && BufferBuilder.Buffer) BufferBuilder.Buffer->SetEmbeddedResourceData();
  }
  Document.SaveToStream(Stream, Binary, Generator && Generator->Formatted);
}

void SaveGlb(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator) {
  SaveGltf(Root, Stream, Generator, true);
}

void SaveGltfJson(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator) {
  SaveGltf(Root, Stream, Generator, false);
}

}  // namespace tavrel
