// glTF meshes: one Group per mesh, one Shape per primitive with the geometry of its mode, and
// the accessor readers that fill X3D fields.
#include <cstring>
#include <string>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "loaders/gltf/X3DLoadInternalGltfImport.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelQuaternions.h"
#include "x3d/nodes/X3DNodesModule.h"

namespace tavrel {

namespace {

// Used for the warning about modes without a geometry. The switch has no default, so a number
// outside the enumeration falls through to the text with its value.
std::string GltfPrimitiveModeName(TGltfMeshPrimitive::TMode Mode) {
  switch (Mode) {
    case TGltfMeshPrimitive::TMode::Points:
      return "Points";
    case TGltfMeshPrimitive::TMode::Lines:
      return "Lines";
    case TGltfMeshPrimitive::TMode::LineLoop:
      return "LineLoop";
    case TGltfMeshPrimitive::TMode::LineStrip:
      return "LineStrip";
    case TGltfMeshPrimitive::TMode::Triangles:
      return "Triangles";
    case TGltfMeshPrimitive::TMode::TriangleStrip:
      return "TriangleStrip";
    case TGltfMeshPrimitive::TMode::TriangleFan:
      return "TriangleFan";
  }
  return Format("%d (unknown)", static_cast<int32_t>(Mode));
}

// Wraps creation so that each mode needs only a node type. The geometry is returned, and the shape
// that holds it comes back through Shape.
template <class TGeometry>
TAbstractGeometryNode* GltfNewGeometry(const std::string& BaseUrl, TShapeNode*& Shape) {
  return TAbstractGeometryNode::CreateWithShape<TGeometry>(std::string(), BaseUrl, Shape);
}

// A new geometry node (with its Shape) for the mode; nullptr for an unknown mode.
TAbstractGeometryNode* GltfGeometryOfMode(TGltfMeshPrimitive::TMode Mode, bool Indexed, const std::string& BaseUrl,
                                          TShapeNode*& Shape) {
  using M = TGltfMeshPrimitive::TMode;
  switch (Mode) {
    case M::Points:
      // Points use the same node with or without indices.
      return GltfNewGeometry<TPointSetNode>(BaseUrl, Shape);
    case M::Lines:
    case M::LineLoop:
    case M::LineStrip: {
      TAbstractGeometryNode* G = Indexed ? GltfNewGeometry<TIndexedLineSetNode>(BaseUrl, Shape)
                                         : GltfNewGeometry<TLineSetNode>(BaseUrl, Shape);
      TSFStringEnum* ModeField = Indexed ? static_cast<TIndexedLineSetNode*>(G)->FdMode
                                         : static_cast<TLineSetNode*>(G)->FdMode;
      // LineStrip sets nothing and relies on the node's default mode. GltfReadPrimitive later
      // compares the mode with "STRIP" and "LOOP" to decide on a vertex count.
      if (Mode == M::Lines) ModeField->SetValue("PAIR");
      if (Mode == M::LineLoop) ModeField->SetValue("LOOP");
      return G;
    }
    case M::Triangles:
      return Indexed ? GltfNewGeometry<TIndexedTriangleSetNode>(BaseUrl, Shape)
                     : GltfNewGeometry<TTriangleSetNode>(BaseUrl, Shape);
    case M::TriangleStrip:
      return Indexed ? GltfNewGeometry<TIndexedTriangleStripSetNode>(BaseUrl, Shape)
                     : GltfNewGeometry<TTriangleStripSetNode>(BaseUrl, Shape);
    case M::TriangleFan:
      return Indexed ? GltfNewGeometry<TIndexedTriangleFanSetNode>(BaseUrl, Shape)
                     : GltfNewGeometry<TTriangleFanSetNode>(BaseUrl, Shape);
  }
  return nullptr;
}

// Works by exclusion: whatever is not a point or line node counts as triangles. A new kind of
// point or line geometry must be added here, or its appearance would be marked as used by
// triangles and miss the colour fix.
bool GltfIsTriangleGeometry(const TAbstractGeometryNode* Geometry) {
  return !Geometry->InheritsFrom(TPointSetNode::StaticClassInfo()) &&
         !Geometry->InheritsFrom(TIndexedLineSetNode::StaticClassInfo()) &&
         !Geometry->InheritsFrom(TLineSetNode::StaticClassInfo());
}

// Mirrors the vertical coordinate, so 0.25 becomes 0.75 and 1.25 becomes -0.25. Needed only when
// the images themselves are not flipped.
void GltfFlipTexCoordsT(TVector2List& List) {
  for (TVector2& V : List) V.Y = 1 - V.Y;
}

// Appends TexCoord to the geometry's MultiTextureCoordinate (made when the field is empty).
void GltfAddTexCoord(TAbstractGeometryNode* Geometry, TTextureCoordinateNode* TexCoord) {
  TSFNode* Field = Geometry->TexCoordField();
  auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(Field->Value());
  if (!Multi) {
    Multi = new TMultiTextureCoordinateNode(std::string(), Geometry->BaseUrl());
    Field->SetValue(Multi);
  }
  // The lookup comes before the new node is added, since it would otherwise find that node itself.
  // A duplicate is reported but still added.
  if (Geometry->FindTextureMapping(TexCoord->FdMapping->Value(), false))
    LogWarningFormatNoCategory("Texture coordinate \"%s\" specified multiple times for the same glTF mesh",
                               TexCoord->FdMapping->Value());
  Multi->FdTexCoord->Add(TexCoord);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Accessors

const TGltfAccessor* TGltfImport::GltfGetAccessor(int64_t Index) const {
  // Any index outside the list, -1 included, warns and gives null. The readers below then return
  // without touching their target, so a bad index costs one attribute and not the whole load.
  if (Index < 0 || Index >= Document->Accessors.Count()) {
    LogWarningFormat("glTF", "Missing glTF accessor (index %d, but we only have %d accessors)", Index,
                     Document->Accessors.Count());
    return nullptr;
  }
  return Document->Accessors[Index];
}

// Takes the bounds stored with the accessor, which saves going through the points. False leaves
// Box unchanged and tells the caller to compute the box.
bool TGltfImport::GltfAccessorBox(int64_t Index, TBox3D& Box) const {
  const TGltfAccessor* A = GltfGetAccessor(Index);
  if (!A) return false;
  if (A->MinArray.Count() == 3 && A->MaxArray.Count() == 3) {
    Box.Data[0] = TVector3(A->MinArray[0], A->MinArray[1], A->MinArray[2]);
    Box.Data[1] = TVector3(A->MaxArray[0], A->MaxArray[1], A->MaxArray[2]);
    return true;
  }
  // Length 0 means the bounds were left out, which is normal and gives no warning. Other lengths
  // than 0 and 3 are reported, and the box is then not taken from them.
  if (A->MinArray.Count() != 0 && A->MinArray.Count() != 3)
    LogWarningFormat("glTF", "Accessor.MinArray has unexpected length %d, expected 0 or 3", A->MinArray.Count());
  if (A->MaxArray.Count() != 0 && A->MaxArray.Count() != 3)
    LogWarningFormat("glTF", "Accessor.MaxArray has unexpected length %d, expected 0 or 3", A->MaxArray.Count());
  return false;
}

// Like the readers that follow, it decodes straight into the field's own list and passes ForVertex
// on to the accessor unchanged.
void TGltfImport::GltfAccessorToMFFloat(int64_t Index, TMFFloat* Field, bool ForVertex) const {
  if (const TGltfAccessor* A = GltfGetAccessor(Index)) A->DecodeInto(Field->Items(), ForVertex);
}

void TGltfImport::GltfAccessorToMFVec2f(int64_t Index, TMFVec2f* Field, bool ForVertex) const {
  if (const TGltfAccessor* A = GltfGetAccessor(Index)) A->DecodeInto(Field->Items(), ForVertex);
}

void TGltfImport::GltfAccessorToMFVec3f(int64_t Index, TMFVec3f* Field, bool ForVertex) const {
  if (const TGltfAccessor* A = GltfGetAccessor(Index)) A->DecodeInto(Field->Items(), ForVertex);
}

void TGltfImport::GltfAccessorToMFVec4f(int64_t Index, TMFVec4f* Field, bool ForVertex) const {
  GltfAccessorToVector4List(Index, Field->Items(), ForVertex);
}

void TGltfImport::GltfAccessorToVector4List(int64_t Index, TVector4List& List, bool ForVertex) const {
  if (const TGltfAccessor* A = GltfGetAccessor(Index)) A->DecodeInto(List, ForVertex);
}

// glTF stores rotations as quaternions, X3D as axis and angle. With KeepQuaternions the four
// numbers stay raw in X, Y, Z, W order, and the caller must not treat them as X3D rotations.
void TGltfImport::GltfAccessorToMFRotation(int64_t Index, TMFRotation* Field, bool KeepQuaternions,
                                           bool ForVertex) const {
  const TGltfAccessor* A = GltfGetAccessor(Index);
  if (!A) return;
  TVector4List& Values = Field->Items();
  A->DecodeInto(Values, ForVertex);
  if (!KeepQuaternions)
    for (TVector4& V : Values) V = TQuaternion{V.X, V.Y, V.Z, V.W}.ToAxisAngleVector4();
}

void TGltfImport::GltfAccessorToMFInt32(int64_t Index, TMFLong* Field, bool ForVertex) const {
  if (const TGltfAccessor* A = GltfGetAccessor(Index)) A->DecodeInto(Field->Items(), ForVertex);
}

void TGltfImport::GltfAccessorToInt32List(int64_t Index, TInt32List& List, bool ForVertex) const {
  const TGltfAccessor* A = GltfGetAccessor(Index);
  if (!A) return;
  // Whole groups of four (joint indices per vertex).
  A->DecodeInto(List, ForVertex);
  // Integer division drops an incomplete last group, so 10 values are cut to 8. Code that steps
  // through the list four at a time then never runs past its end.
  List.SetCount(List.Count() / 4 * 4);
}

// ---------------------------------------------------------------------------------------------
// Meshes

void TGltfImport::GltfReadMeshByIndex(int64_t MeshIndex, TTransformNode* Transform) {
  // An invalid index is reported and skipped, so the node's transform stays in the scene without a
  // mesh.
  if (MeshIndex < 0 || MeshIndex >= Document->Meshes.Count()) {
    LogWarningFormat("glTF", "Mesh index invalid: %d", MeshIndex);
    return;
  }
  GltfReadMesh(*Document->Meshes[MeshIndex], Transform);
}

void TGltfImport::GltfReadMesh(const TGltfMesh& Mesh, TTransformNode* Transform) {
  // An unnamed mesh is numbered by the children already under the transform, counted before this
  // group is added: the first child becomes "Mesh0".
  auto* Group = new TGroupNode(
      Mesh.Name.empty() ? "Mesh" + std::to_string(Transform->FdChildren->Count()) : Mesh.Name, BaseUrl);
  Transform->AddChildren(Group, true);
  ExportedNodes->Add(Group);
  // The extras go in before the primitives, because GltfReadPrimitive reads the collision setting
  // from the group's metadata.
  GltfReadExtras(*Mesh.Extras, Group);
  for (const TGltfMeshPrimitive* Primitive : Mesh.Primitives) GltfReadPrimitive(*Primitive, Group);
}

// Builds the shape completely before it joins the group: geometry for the mode, indices,
// attributes, appearance, then collision. An unknown mode is reported and adds nothing, while the
// mesh's other primitives are still read.
void TGltfImport::GltfReadPrimitive(const TGltfMeshPrimitive& Primitive, TGroupNode* Group) {
  // Only -1 means "no indices". Another invalid index still selects the indexed node, and
  // GltfGetAccessor then warns if it is asked for the accessor.
  const bool Indexed = Primitive.Indices != -1;
  TShapeNode* ShapePointer = nullptr;
  TAbstractGeometryNode* Geometry = GltfGeometryOfMode(Primitive.Mode, Indexed, BaseUrl, ShapePointer);
  if (!Geometry) {
    LogWarning("glTF", std::string(Indexed ? "Primitive mode not implemented (in indexed mode): "
                                           : "Primitive mode not implemented (in non-indexed) mode: ") +
                           GltfPrimitiveModeName(Primitive.Mode));
    return;
  }
  // Freed with its geometry when a step fails (the appearance is kept by the import).
  std::unique_ptr<TShapeNode> Shape(ShapePointer);
  // Numbered by the children already in the group, so the first shape of "Body" is
  // "Body_Primitive0". A skipped primitive does not use up a number.
  Shape->SetX3DName(Group->X3DName() + "_Primitive" + std::to_string(Group->FdChildren->Count()));

  if (TMFLong* Index = Geometry->CoordIndexField()) GltfAccessorToMFInt32(Primitive.Indices, Index, false);

  for (const auto& Attribute : Primitive.Attributes) {
    const std::string& Name = Attribute.Key;
    const int64_t AccessorIndex = Attribute.Value;
    // Each branch tests the name together with the geometry's ability to hold that attribute. An
    // attribute the node has no place for therefore ends in the log message of the last branch.
    if (Name == "POSITION" && Geometry->CoordField()) {
      auto* Coord = new TCoordinateNode(std::string(), BaseUrl);
      // The node is attached before it is filled, so the geometry already owns it if decoding
      // throws.
      Geometry->CoordField()->SetValue(Coord);
      GltfAccessorToMFVec3f(AccessorIndex, Coord->FdPoint, true);
      TBox3D Box;
      // The fallback uses the decoded points, which is why the box comes after the coordinates are
      // read.
      if (!GltfAccessorBox(AccessorIndex, Box)) Box = BoundingBoxOfList(Coord->FdPoint->Items());
      TVector3 Center, Size;
      Box.CenterAndSize(Center, Size);
      Shape->FdBboxCenter->SetValue(Center);
      Shape->FdBboxSize->SetValue(Size);
      const int32_t Count = static_cast<int32_t>(Coord->FdPoint->Count());
      if (auto* Lines = dynamic_cast<TLineSetNode*>(Geometry)) {
        // A strip or loop is a single line through all points, so one count covers them: 5 points
        // give the list {5}. Separate pairs need no count.
        if (Lines->FdMode->Value() == "STRIP" || Lines->FdMode->Value() == "LOOP")
          Lines->FdVertexCount->Items().AssignArray({Count});
      } else if (auto* Strips = dynamic_cast<TTriangleStripSetNode*>(Geometry)) {
        // One strip (or fan) of all the points: without a count the geometry would show nothing.
        Strips->FdStripCount->Items().AssignArray({Count});
      } else if (auto* Fans = dynamic_cast<TTriangleFanSetNode*>(Geometry)) {
        Fans->FdFanCount->Items().AssignArray({Count});
      }
    } else if (Name.starts_with("TEXCOORD_") && Geometry->TexCoordField()) {
      auto* TexCoord = new TTextureCoordinateNode(std::string(), BaseUrl);
      std::unique_ptr<TTextureCoordinateNode> Owned(TexCoord);
      // The glTF attribute name is itself the mapping. Textures find their coordinates by it, as
      // GltfReadTexture builds the same "TEXCOORD_" name.
      TexCoord->FdMapping->SetValue(Name);
      GltfAccessorToMFVec2f(AccessorIndex, TexCoord->FdPoint, false);
      // Done only without the engine extensions, when GltfReadTexture leaves the images unflipped.
      // Doing both would turn textures upside down again.
      if (!EngineX3DExtensions) GltfFlipTexCoordsT(TexCoord->FdPoint->Items());
      // Ownership passes on only here, so the node is freed if decoding its points throws.
      GltfAddTexCoord(Geometry, Owned.release());
    } else if (Name == "NORMAL" && Geometry->InheritsFrom(TAbstractComposedGeometryNode::StaticClassInfo())) {
      auto* Normal = new TNormalNode(std::string(), BaseUrl);
      static_cast<TAbstractComposedGeometryNode*>(Geometry)->FdNormal->SetValue(Normal);
      GltfAccessorToMFVec3f(AccessorIndex, Normal->FdVector, false);
    } else if (Name == "COLOR_0" && Geometry->ColorField()) {
      const TGltfAccessor* A = GltfGetAccessor(AccessorIndex);
      // Checked before any colour node is made: with a bad accessor the geometry keeps no colour,
      // instead of an empty list that matches no vertex.
      if (!A) continue;
      TAbstractColorNode* Color;
      // The accessor's type decides whether alpha is kept. Anything other than Vec4 is read as
      // three components.
      if (A->Type_ == TGltfAccessor::TType::Vec4) {
        auto* RGBA = new TColorRGBANode(std::string(), BaseUrl);
        Geometry->ColorField()->SetValue(RGBA);
        GltfAccessorToMFVec4f(AccessorIndex, RGBA->FdColor, false);
        Color = RGBA;
      } else {
        auto* RGB = new TColorNode(std::string(), BaseUrl);
        Geometry->ColorField()->SetValue(RGB);
        GltfAccessorToMFVec3f(AccessorIndex, RGB->FdColor, false);
        Color = RGB;
      }
      // Vertex colours multiply the material's colour, as glTF asks, and do not replace it.
      Color->FdMode->SetValue("MODULATE");
    } else if (Name == "TANGENT" && Geometry->InheritsFrom(TAbstractComposedGeometryNode::StaticClassInfo())) {
      auto* Tangent = new TTangentNode(std::string(), BaseUrl);
      static_cast<TAbstractComposedGeometryNode*>(Geometry)->FdTangent->SetValue(Tangent);
      GltfAccessorToMFVec4f(AccessorIndex, Tangent->FdVector, false);
    } else if (Name == "JOINTS_0" || Name == "WEIGHTS_0") {
      TVector4List* Weights;
      TInt32List* Joints;
      if (Geometry->SkinWeightsJoints(Weights, Joints)) {
        if (Name == "JOINTS_0")
          GltfAccessorToInt32List(AccessorIndex, *Joints, false);
        else
          GltfAccessorToVector4List(AccessorIndex, *Weights, false);
      } else {
        LogWarningFormatNoCategory(Name == "JOINTS_0"
                                       ? "glTF provided joints information, but skinned animation not possible on node %s"
                                       : "glTF provided weights information, but skinned animation not possible on node %s",
                                   Geometry->DescriptiveName());
      }
    } else {
      LogWrite("glTF", "Ignoring vertex attribute " + Name + ", not implemented (for this primitive mode)");
    }
  }

  TGltfAppearanceNode* Appearance;
  // The index selects from the appearances made for the document's materials, so several shapes
  // can share one node. The range check also makes the cast to 32 bits lossless.
  if (Primitive.Material >= 0 && Primitive.Material < Appearances->Count()) {
    Appearance = static_cast<TGltfAppearanceNode*>(Appearances->Items(static_cast<int32_t>(Primitive.Material)));
  } else {
    Appearance = DefaultAppearance;
    // An index of -1 means the primitive has no material and quietly takes the default appearance;
    // other bad values take it with a warning.
    if (Primitive.Material != -1)
      LogWarningFormat("glTF", "Primitive specifies invalid material index %d", Primitive.Material);
  }
  Appearance->Used = true;
  // Once true it stays true, whatever later primitives use the appearance.
  // GltfFixLinesAndPointsColors reads both flags after the meshes are loaded.
  Appearance->UsedByTriangles = Appearance->UsedByTriangles || GltfIsTriangleGeometry(Geometry);
  Shape->FdAppearance->SetValue(Appearance);
  // Sidedness belongs to the material in glTF but to the geometry in X3D, so it is copied to each
  // geometry using the appearance.
  Geometry->SetSolid(!Appearance->DoubleSided);
  // Placed after the attribute loop and the appearance, so that coordinates, normals, any tangents
  // from the file and the material are already set.
  if (EngineX3DExtensions) Shape->GenerateTangents();

  // The setting is read from the mesh's group and so applies alike to all primitives of the mesh.
  // Extras of the primitive itself are read later and do not influence it.
  const std::string Collision = Group->MetadataString("TavrelCollision");
  if (Collision == "none") {
    Shape->FdCollision->SetValue("NONE");
  } else if (Collision == "box") {
    Shape->FdCollision->SetValue("BOX");
  } else if (Collision.empty() || Collision == "default") {
    Shape->FdCollision->SetValue("DEFAULT");
  } else {
    // An unknown value leaves the collision field as the shape was created with it.
    LogWarningFormatNoCategory("Invalid value for \"TavrelCollision\" custom property, ignoring: %s", Collision);
  }

  // After the release Shape is null, so the pointer is kept for the extras. The group takes over
  // the finished shape on the next line.
  TShapeNode* Added = Shape.release();
  Group->AddChildren(Added, true);
  GltfReadExtras(*Primitive.Extras, Added);
}

}  // namespace tavrel
