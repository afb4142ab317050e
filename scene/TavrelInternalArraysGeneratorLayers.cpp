// The arrays generator's attribute layers: texture coordinates, VRML 1.0 material colours,
// colours, normals, fog coordinates, shader attributes, tangents and skin.
#include <cmath>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "math/TavrelVectorGeometry.h"
#include "scene/TavrelInternalArraysGenerator.h"
#include "scene/TavrelShapes.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// A range-checked read of an index field: 0 when missing (with the field's warning).
int32_t GenIndexSafe(TMFLong* Field, int64_t Index) { return Field->ItemsSafe(Index); }

// Null and empty fields both count as "no index", so callers can test the pointer and the length
// in one call.
bool GenHasItems(const TMFLong* Field) { return Field && Field->Count() > 0; }

// Pads to homogeneous form with W = 1, so a pair (0.5, 0.25) becomes (0.5, 0.25, 0, 1).
// GetTextureCoord relies on this to return one type for 2D, 3D and 4D sources.
TVector4 GenToVector4(const TVector2& V) { return TVector4(V.X, V.Y, 0, 1); }
TVector4 GenToVector4(const TVector3& V) { return TVector4(V.X, V.Y, V.Z, 1); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texture coordinates

TAbstractTextureCoordinateGenerator::TAbstractTextureCoordinateGenerator(TShape* Shape) : TArraysGenerator(Shape) {
  TX3DNode* Node = nullptr;
  if (FGeometry->TexCoordNode(*FState, Node)) TexCoordNode = Node;
}

// Keeps the three source arrays at the same length, because the other methods take the size of the
// 2D one and index all three with it. For an explicit unit one of the three entries is set. A unit
// that is null in all three has generated coordinates. The arrays only grow, so entries already
// stored stay in place.
void TAbstractTextureCoordinateGenerator::GrowSources(int32_t Units) {
  if (int32_t(TexCoordArray2D.size()) >= Units) return;
  TexCoordArray2D.resize(size_t(Units), nullptr);
  TexCoordArray3D.resize(size_t(Units), nullptr);
  TexCoordArray4D.resize(size_t(Units), nullptr);
}

// For a multi-texture only the first child decides. An empty child list gives a null texture,
// which fails both casts below and ends as false.
bool TAbstractTextureCoordinateGenerator::Texture3DUsed() {
  TX3DNode* Texture = FState->MainTexture();
  if (auto* Multi = dynamic_cast<TMultiTextureNode*>(Texture))
    Texture = Multi->FdTexture->Count() > 0 ? Multi->FdTexture->Items(0) : nullptr;
  if (dynamic_cast<TAbstractTexture3DNode*>(Texture)) return true;
  if (auto* Shader = dynamic_cast<TShaderTextureNode*>(Texture))
    return Shader->FdDefaultTexCoord->Value() == "BOUNDS3D";
  return false;
}

// Registers a unit whose coordinates are computed rather than read from a node. Only the two
// bounds modes need vectors from the shape's box. The unit has to be added first, because
// SetBounds2D and SetBounds3D look it up through Arrays->TexCoords.
void TAbstractTextureCoordinateGenerator::AddGeneratedUnit(TTexCoordGeneration Generation, int32_t Unit) {
  GrowSources(Unit + 1);
  Arrays->AddTexCoord(Generation, Generation == tgBounds3D ? 3 : 2, Unit);
  if (Generation == tgBounds2D) SetBounds2D(Unit);
  if (Generation == tgBounds3D) SetBounds3D(Unit);
}

// Builds one plane per axis, so that the dot product with (x, y, z, 1) maps the local box to 0..1.
// With a minimum of 2 and a size of 4 on X, the vector is (0.25, 0, 0, -0.5), and x = 4 gives 1 -
// 0.5 = 0.5.
void TAbstractTextureCoordinateGenerator::SetBounds3D(int32_t Unit) {
  TGeometryTexCoord* T = Arrays->TexCoords(Unit);
  const TBox3D Box = FShape->LocalBoundingBox();
  // An empty box has no usable minimum or size, so the vectors become the identity and the
  // coordinates equal the position.
  if (Box.IsEmpty()) {
    T->GenerationVectors[0] = TVector4(1, 0, 0, 0);
    T->GenerationVectors[1] = TVector4(0, 1, 0, 0);
    T->GenerationVectors[2] = TVector4(0, 0, 1, 0);
    return;
  }
  const TVector3 Min = Box.Data[0];
  const TVector3 Size = Box.Data[1] - Box.Data[0];
  for (int32_t A = 0; A < 3; ++A) {
    // A flat box has size 0 on some axis. Dividing by 1 instead avoids infinities, and points
    // lying in that plane get coordinate 0.
    const float S = Size[A] != 0 ? Size[A] : 1;
    TVector4 V(0, 0, 0, -Min[A] / S);
    V[A] = 1 / S;
    T->GenerationVectors[A] = V;
  }
}

// Projects the box onto two of its axes. S runs over 0..1, and T is scaled by the same length as
// S, which keeps the texture's proportions. GetTextureCoord reads only vectors 0 and 1 in this
// mode; vector 2 is still filled so that all three hold defined values.
void TAbstractTextureCoordinateGenerator::SetBounds2D(int32_t Unit) {
  TGeometryTexCoord* T = Arrays->TexCoords(Unit);
  const TBox3D Box = FShape->LocalBoundingBox();
  T->GenerationVectors[2] = TVector4(0, 0, 1, 0);
  if (Box.IsEmpty()) {
    T->GenerationVectors[0] = TVector4(1, 0, 0, 0);
    T->GenerationVectors[1] = TVector4(0, 1, 0, 0);
    return;
  }
  const TVector3 Min = Box.Data[0];
  const TVector3 Size = Box.Data[1] - Box.Data[0];
  // X and Y are the starting choice. The geometry is then given the box size and both axis
  // variables, so that it can pick the pair itself.
  int32_t AxisS = 0, AxisT = 1;
  FGeometry->TexCoordAxes(Size, AxisS, AxisT);
  // Linear map that takes the box minimum on the axis to B and the maximum to E. At the minimum
  // the two offset terms cancel to B; at the maximum the slope adds E - B. A zero size is replaced
  // by 1, as in SetBounds3D.
  auto Vector = [&](int32_t Axis, float B, float E) {
    const float S = Size[Axis] != 0 ? Size[Axis] : 1;
    TVector4 V(0, 0, 0, (E - B) * (-Min[Axis]) / S + B);
    V[Axis] = (E - B) / S;
    return V;
  };
  // The S size is the common divisor for both directions. For a box of 4 by 2 with S along the 4,
  // S ends at 1 and T ends at 2 / 4 = 0.5.
  const float LargestSize = Size[AxisS] != 0 ? Size[AxisS] : 1;
  T->GenerationVectors[0] = Vector(AxisS, 0, 1);
  T->GenerationVectors[1] = Vector(AxisT, 0, Size[AxisT] / LargestSize);
}

// Attaches the projector to a unit that AddGeneratedUnit has already created with tgProjection. If
// the projector is missing or of the wrong class, the method only warns and leaves the unit's
// GenerationProjectorMatrix as it was.
void TAbstractTextureCoordinateGenerator::SetProjector(TX3DNode* Node, int32_t Unit) {
  TGeometryTexCoord* T = Arrays->TexCoords(Unit);
  if (auto* Generator = dynamic_cast<TTextureCoordinateGeneratorNode*>(Node)) {
    // This node kind accepts only a punctual light as projector. The ProjectedTextureCoordinate
    // branch also takes a viewpoint.
    if (auto* Light = dynamic_cast<TAbstractPunctualLightNode*>(Generator->FdProjectedLight->Value())) {
      // The light is passed together with a pointer to its ProjectorMatrix method; no matrix is
      // worked out at this point. The cast to the base light class matches the class of the member
      // pointer.
      T->GenerationProjectorMatrix =
          TGetProjectorMatrix(static_cast<const TAbstractLightNode*>(Light), &TAbstractLightNode::ProjectorMatrix);
      return;
    }
    LogWarning("X3D",
               "Using TextureCoordinateGenerator.mode = \"PROJECTION\", but "
               "TextureCoordinateGenerator.projectedLight is NULL or incorrect");
  } else if (auto* Projected = dynamic_cast<TProjectedTextureCoordinateNode*>(Node)) {
    TX3DNode* Projector = Projected->FdProjector->Value();
    if (auto* Light = dynamic_cast<TAbstractPunctualLightNode*>(Projector)) {
      T->GenerationProjectorMatrix =
          TGetProjectorMatrix(static_cast<const TAbstractLightNode*>(Light), &TAbstractLightNode::ProjectorMatrix);
      return;
    }
    if (auto* Viewpoint = dynamic_cast<TAbstractViewpointNode*>(Projector)) {
      T->GenerationProjectorMatrix = TGetProjectorMatrix(static_cast<const TAbstractViewpointNode*>(Viewpoint),
                                                         &TAbstractViewpointNode::ProjectorMatrix);
      return;
    }
    LogWarning("X3D", "ProjectedTextureCoordinate.projector is NULL or incorrect");
  } else {
    LogWarning("X3D", "Invalid texture generator node");
  }
}

// Adds one unit from one coordinate node. Explicit nodes register an attribute of their own
// dimension and store a pointer to the node's field, whose values are read later by
// GenerateCoordinateBegin, GenerateVertex or GetTextureCoord. Other nodes become generated units
// and leave the sources null.
void TAbstractTextureCoordinateGenerator::AddUnit(TX3DNode* Node, int32_t Unit, bool UnitTexture3D) {
  GrowSources(Unit + 1);
  if (auto* T2 = dynamic_cast<TTextureCoordinateNode*>(Node)) {
    Arrays->AddTexCoord2D(Unit);
    TexCoordArray2D[size_t(Unit)] = T2->FdPoint;
  } else if (auto* T2v1 = dynamic_cast<TTextureCoordinate2Node_1*>(Node)) {
    Arrays->AddTexCoord2D(Unit);
    TexCoordArray2D[size_t(Unit)] = T2v1->FdPoint;
  } else if (auto* T3 = dynamic_cast<TTextureCoordinate3DNode*>(Node)) {
    Arrays->AddTexCoord3D(Unit);
    TexCoordArray3D[size_t(Unit)] = T3->FdPoint;
  } else if (auto* T4 = dynamic_cast<TTextureCoordinate4DNode*>(Node)) {
    Arrays->AddTexCoord4D(Unit);
    TexCoordArray4D[size_t(Unit)] = T4->FdPoint;
  } else if (auto* Generator = dynamic_cast<TTextureCoordinateGeneratorNode*>(Node)) {
    static const struct {
      const char* Name;
      TTexCoordGeneration Generation;
    } Modes[] = {{"SPHERE", tgSphere},
                 {"COORD", tgCoord},
                 {"COORD-EYE", tgCoordEye},
                 {"CAMERASPACEPOSITION", tgCoordEye},
                 {"CAMERASPACENORMAL", tgCameraSpaceNormal},
                 {"WORLDSPACENORMAL", tgWorldSpaceNormal},
                 {"CAMERASPACEREFLECTIONVECTOR", tgCameraSpaceReflectionVector},
                 {"WORLDSPACEREFLECTIONVECTOR", tgWorldSpaceReflectionVector},
                 {"PROJECTION", tgProjection},
                 {"BOUNDS", UnitTexture3D ? tgBounds3D : tgBounds2D},
                 {"BOUNDS2D", tgBounds2D},
                 {"BOUNDS3D", tgBounds3D},
                 {"MIRROR-PLANE", tgMirror}};
    const std::string& Mode = Generator->FdMode->Value();
    // An unknown mode is not fatal: the search leaves tgCoord in place and a warning names the
    // mode found in the node.
    TTexCoordGeneration Generation = tgCoord;
    bool Found = false;
    for (const auto& M : Modes)
      if (Mode == M.Name) {
        Generation = M.Generation;
        Found = true;
        break;
      }
    if (!Found)
      LogWarning("X3D", Format("Unsupported TextureCoordinateGenerator.mode: \"%s\", will use \"COORD\" instead", Mode));
    AddGeneratedUnit(Generation, Unit);
    // Must follow AddGeneratedUnit, since SetProjector writes into the unit's record.
    if (Generation == tgProjection) SetProjector(Node, Unit);
  } else if (dynamic_cast<TProjectedTextureCoordinateNode*>(Node)) {
    AddGeneratedUnit(tgProjection, Unit);
    SetProjector(Node, Unit);
  } else {
    // A null or unsupported node still takes up its unit, with generated 2D bounds coordinates.
    // Skipping it would shift the numbers of the units after it, and they would no longer match
    // their textures.
    if (!Node)
      LogWarning("X3D", "NULL texture coordinate node");
    else
      LogWarning("X3D",
                 Format("Unsupported texture coordinate node: %s, inside multiple texture coordinate", Node->X3DType()));
    AddGeneratedUnit(tgBounds2D, Unit);
  }
}

// Decides where the coordinates of all units come from and records it in FTexImplementation, which
// the later generation methods switch on. The early exits mark every unit as generated.
// AllowIndexed is only ever lowered here, so a refusal by the base layer stands.
void TAbstractTextureCoordinateGenerator::PrepareAttributes(bool& AllowIndexed) {
  TArraysGenerator::PrepareAttributes(AllowIndexed);
  // With no units needed nothing is registered, even if the geometry has a texture coordinate
  // node.
  if (TexCoordsNeeded <= 0) return;
  const bool Texture3D = Texture3DUsed();
  // Geometry that makes its own texture coordinates gets 3D bounds when the texture is 3D, and its
  // own coordinate node is then ignored for all units.
  if (FShape->OriginalGeometry()->AutoGeneratesTexCoords() && Texture3D) {
    for (int32_t U = 0; U < TexCoordsNeeded; ++U) AddGeneratedUnit(tgBounds3D, U);
    FTexImplementation = tcAllGenerated;
    return;
  }
  // Without a ShapeNode, a texture index shorter than the coordinate index cannot serve every
  // corner, so the whole set is replaced by generated bounds coordinates. Five texture indices
  // against eight coordinate indices would end here.
  if (!FState->ShapeNode && TexCoordIndex && CoordIndex && TexCoordIndex->Count() < CoordIndex->Count()) {
    for (int32_t U = 0; U < TexCoordsNeeded; ++U) AddGeneratedUnit(tgBounds2D, U);
    FTexImplementation = tcAllGenerated;
    return;
  }
  int32_t Units = 0;
  if (TexCoordNode) {
    if (auto* Multi = dynamic_cast<TMultiTextureCoordinateNode*>(TexCoordNode)) {
      // Texture3DUsed examined only the first texture of a multi-texture, so its answer is handed
      // only to the first child.
      for (int32_t I = 0; I < Multi->FdTexCoord->Count(); ++I) AddUnit(Multi->FdTexCoord->Items(I), Units++, Texture3D && I == 0);
    } else {
      AddUnit(TexCoordNode, Units++, Texture3D);
    }
  }
  // Reached without a coordinate node, and also with a multiple coordinate node whose list is
  // empty. Past this point Units is at least 1, which the copying below needs for Units - 1.
  if (Units == 0) {
    for (int32_t U = 0; U < TexCoordsNeeded; ++U) AddGeneratedUnit(tgBounds2D, U);
    FTexImplementation = tcAllGenerated;
    return;
  }
  // Textures beyond the supplied coordinates reuse the last supplied unit. With 2 units given and
  // 4 needed, units 2 and 3 both copy unit 1. The source pointers are copied as well, so that an
  // explicit copy is filled with the same data.
  for (int32_t U = Units; U < TexCoordsNeeded; ++U) {
    GrowSources(U + 1);
    Arrays->AddTexCoordCopy(U, Units - 1);
    TexCoordArray2D[size_t(U)] = TexCoordArray2D[size_t(Units - 1)];
    TexCoordArray3D[size_t(U)] = TexCoordArray3D[size_t(Units - 1)];
    TexCoordArray4D[size_t(U)] = TexCoordArray4D[size_t(Units - 1)];
  }
  // A texture index counts as separate only if it is a different field from the coordinate index
  // and at least as long. If it is the same field, or too short, the coordinate index selects the
  // texture coordinates instead.
  if (!TexCoordIndex)
    FTexImplementation = tcNonIndexed;
  else if (TexCoordIndex != CoordIndex && CoordIndex && TexCoordIndex->Count() >= CoordIndex->Count())
    FTexImplementation = tcTexIndexed;
  else
    FTexImplementation = tcCoordIndexed;
  // In these two modes the texture coordinate belongs to a corner, not to a position. Two corners
  // sharing a position may need different values, so they cannot share one vertex.
  if (FTexImplementation == tcTexIndexed || FTexImplementation == tcNonIndexed) AllowIndexed = false;
}

void TAbstractTextureCoordinateGenerator::GenerateCoordinateBegin() {
  TArraysGenerator::GenerateCoordinateBegin();
  // These modes can be filled in bulk. The separately indexed mode is written corner by corner in
  // GenerateVertex, and generated units have no source data to copy.
  if (FTexImplementation != tcCoordIndexed && FTexImplementation != tcNonIndexed) return;
  for (int32_t U = 0; U < int32_t(TexCoordArray2D.size()); ++U) {
    const TGeometryTexCoord* T = Arrays->TexCoords(U);
    // One set can mix explicit and generated units, so each unit is checked even though the mode
    // was chosen for the whole set.
    if (!T || T->Generation != tgExplicit) continue;
    if (TMFVec2f* S = TexCoordArray2D[size_t(U)])
      AssignAttribute("2D texture coordinates", T->Offset, S->ConstItems().ItemsPointer(), sizeof(TVector2), S->Count(),
                      false);
    else if (TMFVec3f* S3 = TexCoordArray3D[size_t(U)])
      AssignAttribute("3D texture coordinates", T->Offset, S3->ConstItems().ItemsPointer(), sizeof(TVector3), S3->Count(),
                      false);
    else if (TMFVec4f* S4 = TexCoordArray4D[size_t(U)])
      AssignAttribute("4D texture coordinates", T->Offset, S4->ConstItems().ItemsPointer(), sizeof(TVector4), S4->Count(),
                      false);
  }
}

void TAbstractTextureCoordinateGenerator::GenerateVertex(int32_t IndexNum) {
  TArraysGenerator::GenerateVertex(IndexNum);
  if (FTexImplementation != tcTexIndexed) return;
  // One index serves all units: corner IndexNum reads the same item number from each unit's own
  // source.
  const int32_t Index = GenIndexSafe(TexCoordIndex, IndexNum);
  for (int32_t U = 0; U < int32_t(TexCoordArray2D.size()); ++U) {
    const TGeometryTexCoord* T = Arrays->TexCoords(U);
    if (!T || T->Generation != tgExplicit) continue;
    if (TMFVec2f* S = TexCoordArray2D[size_t(U)])
      *Arrays->TexCoord2D(U, ArrayIndexNum) = S->ItemsSafe(Index);
    else if (TMFVec3f* S3 = TexCoordArray3D[size_t(U)])
      *Arrays->TexCoord3D(U, ArrayIndexNum) = S3->ItemsSafe(Index);
    else if (TMFVec4f* S4 = TexCoordArray4D[size_t(U)])
      *Arrays->TexCoord4D(U, ArrayIndexNum) = S4->ItemsSafe(Index);
  }
}

// Gives the coordinate of a corner on the CPU, for both explicit and generated units, without
// needing the arrays to be filled. CalculateTangentVectors reaches it through GetTextureCoord2D.
// It returns false if the unit does not exist or has no source.
bool TAbstractTextureCoordinateGenerator::GetTextureCoord(int32_t IndexNum, int32_t TextureUnit, TVector4& TexCoord) {
  const TGeometryTexCoord* T = Arrays->TexCoords(TextureUnit);
  if (FTexImplementation == tcNone || !T) return false;
  if (T->Generation == tgExplicit) {
    int32_t Index = IndexNum;
    // Turns a corner number into an item number with the same rules used for filling the arrays.
    // The exception guards against an explicit unit under a mode that should contain none, such as
    // tcAllGenerated.
    switch (FTexImplementation) {
      case tcTexIndexed: Index = GenIndexSafe(TexCoordIndex, IndexNum); break;
      case tcCoordIndexed: Index = CoordIndex ? CoordIndexAt(IndexNum) : IndexNum; break;
      case tcNonIndexed: break;
      default: throw EInternalError("TAbstractTextureCoordinateGenerator.GetTextureCoord?");
    }
    if (TMFVec2f* S = TexCoordArray2D[size_t(TextureUnit)])
      TexCoord = GenToVector4(S->ItemsSafe(Index));
    else if (TMFVec3f* S3 = TexCoordArray3D[size_t(TextureUnit)])
      TexCoord = GenToVector4(S3->ItemsSafe(Index));
    else if (TMFVec4f* S4 = TexCoordArray4D[size_t(TextureUnit)])
      TexCoord = S4->ItemsSafe(Index);
    else
      return false;
    return true;
  }
  // Generated coordinates start from the vertex position. W = 1 lets the fourth component of each
  // bounds vector act as an offset in the dot products.
  const TVector3 P = GetVertex(IndexNum);
  const TVector4 P4(P.X, P.Y, P.Z, 1);
  const TVector4* V = T->GenerationVectors;
  switch (T->Generation) {
    case tgBounds2D: TexCoord = TVector4(TVector4::DotProduct(V[0], P4), TVector4::DotProduct(V[1], P4), 0, 1); break;
    case tgBounds3D:
      TexCoord = TVector4(TVector4::DotProduct(V[0], P4), TVector4::DotProduct(V[1], P4),
                          TVector4::DotProduct(V[2], P4), 1);
      break;
    case tgCoord: TexCoord = P4; break;
    // The other modes are not evaluated here. The result is a fixed (0, 0, 0, 1) and the call
    // still returns true, so a caller cannot tell it from a real coordinate. The flag limits the
    // warning to one per generator.
    default:
      if (!FGeneratedWarned) {
        FGeneratedWarned = true;
        LogWarning("X3D", Format("Generating on CPU texture coordinates with %d not implemented yet",
                                 int32_t(T->Generation)));
      }
      TexCoord = TVector4(0, 0, 0, 1);
  }
  return true;
}

// Keeps X and Y and drops Z and W, without dividing by W. On failure the caller's TexCoord is left
// untouched.
bool TAbstractTextureCoordinateGenerator::GetTextureCoord2D(int32_t IndexNum, int32_t TextureUnit,
                                                            TVector2& TexCoord) {
  TVector4 T;
  if (!GetTextureCoord(IndexNum, TextureUnit, T)) return false;
  TexCoord = TVector2(T.X, T.Y);
  return true;
}

// ---------------------------------------------------------------------------------------------
// VRML 1.0 materials

TVector4 TAbstractMaterial1Generator::GetMaterial1Color(int32_t MaterialNum) {
  // White with full opacity stands in when the state holds no VRML 1.0 material, so that
  // multiplying by the colour changes nothing.
  auto* Material = dynamic_cast<TMaterialNode_1*>(FState->Vrml1State().Material());
  if (!Material) return TVector4(1, 1, 1, 1);
  // Negative numbers are raised to 0, so a -1 read from an index field picks the first material.
  TMaterialNode_1::TMaterialInfo_1* Info = Material->MaterialInfo(std::max(0, MaterialNum));
  // A material that only emits is represented by its emissive colour, because its diffuse colour
  // would not show what it looks like.
  const TVector3 C = Info->EmissiveOnly() ? Info->EmissiveLikeColor() : Info->DiffuseLikeColor();
  return TVector4(C.X, C.Y, C.Z, Info->Opacity());
}

void TAbstractMaterial1Generator::PrepareAttributes(bool& AllowIndexed) {
  TAbstractTextureCoordinateGenerator::PrepareAttributes(AllowIndexed);
  // An index holding the single value -1 is treated like a missing one. The indexed bindings then
  // fall back to miNone, and no per-face or per-vertex colours are made.
  const bool Indexed = GenHasItems(MaterialIndex) && !(MaterialIndex->Count() == 1 && MaterialIndex->ConstItems()[0] == -1);
  switch (MaterialBinding) {
    case 2:
    case 4: Mat1Implementation = miPerFace; break;
    case 3:
    case 5: Mat1Implementation = Indexed ? miPerFaceMatIndexed : miNone; break;
    case 6: Mat1Implementation = miPerVertexCoordIndexed; break;
    case 7: Mat1Implementation = Indexed ? miPerVertexMatIndexed : miNone; break;
    default: Mat1Implementation = miNone;
  }
  // With miNone no colour attribute is added, and the switch in GenerateVertex then writes
  // nothing.
  if (Mat1Implementation == miNone) return;
  Arrays->AddColor(0, true);
  // Only colours chosen through the coordinate index are the same for every corner that shares a
  // position. Per-face and separately indexed colours can differ there, so those corners need
  // vertices of their own.
  if (Mat1Implementation != miPerVertexCoordIndexed) AllowIndexed = false;
}

// Looks up the face's colour once per range; GenerateVertex then repeats it on each corner of that
// face. A range beyond the end of MaterialIndex uses material 0.
void TAbstractMaterial1Generator::GenerateCoordsRange(int32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex) {
  TAbstractTextureCoordinateGenerator::GenerateCoordsRange(RangeNumber, BeginIndex, EndIndex);
  if (Mat1Implementation == miPerFace)
    FaceMaterial1Color = GetMaterial1Color(RangeNumber);
  else if (Mat1Implementation == miPerFaceMatIndexed)
    FaceMaterial1Color =
        GetMaterial1Color(RangeNumber < MaterialIndex->Count() ? MaterialIndex->ConstItems()[RangeNumber] : 0);
}

// Runs after the texture coordinate layer for the same corner. The per-face cases depend on
// GenerateCoordsRange having been called for the current range, since they only copy its stored
// colour.
void TAbstractMaterial1Generator::GenerateVertex(int32_t IndexNum) {
  TAbstractTextureCoordinateGenerator::GenerateVertex(IndexNum);
  switch (Mat1Implementation) {
    case miPerVertexCoordIndexed:
      *Arrays->Color(ArrayIndexNum) = GetMaterial1Color(CoordIndex ? CoordIndexAt(IndexNum) : IndexNum);
      break;
    case miPerVertexMatIndexed: *Arrays->Color(ArrayIndexNum) = GetMaterial1Color(GenIndexSafe(MaterialIndex, IndexNum)); break;
    case miPerFace:
    case miPerFaceMatIndexed: *Arrays->Color(ArrayIndexNum) = FaceMaterial1Color; break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Colours

void TAbstractColorGenerator::SetColorNode(TX3DNode* Node) {
  // Clears all three fields first, so a null node or one of another class means "no colours". At
  // most one of ColorRGB and ColorRGBA is set afterwards, and the methods below choose the vertex
  // format by testing which one it is.
  ColorRGB = nullptr;
  ColorRGBA = nullptr;
  ColorNode = nullptr;
  if (auto* C = dynamic_cast<TColorNode*>(Node)) {
    ColorNode = C;
    ColorRGB = C->FdColor;
  } else if (auto* CA = dynamic_cast<TColorRGBANode*>(Node)) {
    ColorNode = CA;
    ColorRGBA = CA->FdColor;
  }
}

void TAbstractColorGenerator::PrepareAttributes(bool& AllowIndexed) {
  TAbstractMaterial1Generator::PrepareAttributes(AllowIndexed);
  if (!ColorNode) return;
  // The alpha flag follows the node's class. It decides whether GenerateVertex writes through
  // ColorRgb or Color, so the two have to agree.
  Arrays->AddColor(ColorNode->FdMode->EnumValue() == 1 ? 1 : 0, ColorRGBA != nullptr);
  // A separate colour index or per-face colours can give one position several colours, which rules
  // out shared vertices.
  if ((ColorIndex && ColorIndex != CoordIndex) || !ColorPerVertex) AllowIndexed = false;
}

void TAbstractColorGenerator::GenerateCoordinateBegin() {
  TAbstractMaterial1Generator::GenerateCoordinateBegin();
  // Handles only colours that follow the coordinates. The two cases excluded here, per-face and
  // separately indexed, are the ones GenerateVertex writes.
  if (!ColorNode || !ColorPerVertex || (GenHasItems(ColorIndex) && ColorIndex != CoordIndex)) return;
  if (ColorRGB)
    AssignAttribute("colors", Arrays->ColorOffset(), ColorRGB->ConstItems().ItemsPointer(), sizeof(TVector3),
                    ColorRGB->Count(), false);
  else if (ColorRGBA)
    AssignAttribute("RGB colors", Arrays->ColorOffset(), ColorRGBA->ConstItems().ItemsPointer(), sizeof(TVector4),
                    ColorRGBA->Count(), false);
}

void TAbstractColorGenerator::GenerateCoordsRange(int32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex) {
  TAbstractMaterial1Generator::GenerateCoordsRange(RangeNumber, BeginIndex, EndIndex);
  if (!ColorNode || ColorPerVertex) return;
  // Without a colour index, face number N simply takes colour N. With an index of 2, 0, 1, face 0
  // takes colour 2.
  const int32_t Index = GenHasItems(ColorIndex) ? GenIndexSafe(ColorIndex, RangeNumber) : RangeNumber;
  if (ColorRGB)
    FaceColorRGB = ColorRGB->ItemsSafe(Index);
  else if (ColorRGBA)
    FaceColor = ColorRGBA->ItemsSafe(Index);
}

void TAbstractColorGenerator::GenerateVertex(int32_t IndexNum) {
  TAbstractMaterial1Generator::GenerateVertex(IndexNum);
  if (!ColorNode) return;
  // Per-face colour comes from the value stored by GenerateCoordsRange, so that method must have
  // run for this range first.
  if (!ColorPerVertex) {
    if (ColorRGB)
      *Arrays->ColorRgb(ArrayIndexNum) = FaceColorRGB;
    else if (ColorRGBA)
      *Arrays->Color(ArrayIndexNum) = FaceColor;
  } else if (GenHasItems(ColorIndex) && ColorIndex != CoordIndex) {
    const int32_t Index = GenIndexSafe(ColorIndex, IndexNum);
    if (ColorRGB)
      *Arrays->ColorRgb(ArrayIndexNum) = ColorRGB->ItemsSafe(Index);
    else if (ColorRGBA)
      *Arrays->Color(ArrayIndexNum) = ColorRGBA->ItemsSafe(Index);
  }
}

// ---------------------------------------------------------------------------------------------
// Normals

TVector3 TAbstractNormalGenerator::NormalAt(int64_t Index) const {
  // Missing normals and indices out of range on either side yield a default vector instead of an
  // invalid read. This lets the other methods pass index values on without checks of their own.
  return Normals && Index >= 0 && Index < Normals->Count() ? (*Normals)[Index] : TVector3();
}

int32_t TAbstractNormalGenerator::FaceNormalNumber(int32_t RangeNumber) const {
  // Normals may be numbered by face instead of by range. The two differ when one face is produced
  // as several ranges, which then all have to use the same normal.
  return NormalsByFaceNumber ? CurrentFaceNumber : RangeNumber;
}

void TAbstractNormalGenerator::PrepareAttributes(bool& AllowIndexed) {
  TAbstractColorGenerator::PrepareAttributes(AllowIndexed);
  // Shared vertices work only if a position has one normal. That holds for a constant normal and
  // for normals stored per coordinate. Normals per position qualify only without a coordinate
  // index, because with one they are counted by corner: two corners at the same coordinate can
  // have different normals.
  const TNorImplementation N = FNorImplementation;
  if (!(N == niOverall || N == niZero || N == niPerCoordinate || (N == niPerPosition && !CoordIndex)))
    AllowIndexed = false;
}

void TAbstractNormalGenerator::GenerateCoordinateBegin() {
  TAbstractColorGenerator::GenerateCoordinateBegin();
  // Normals are written into the interleaved coordinate data, so a constant normal has to step by
  // the full size of a coordinate record, not by the size of a vector.
  const int32_t Stride = Arrays->CoordinateSize();
  switch (FNorImplementation) {
    case niOverall: {
      const TVector3 N = NormalAt(0);
      AssignToInterleavedConstant(Arrays->Normal(), Stride, Arrays->Count(), &N, sizeof(TVector3));
      break;
    }
    case niZero: {
      const TVector3 N;
      AssignToInterleavedConstant(Arrays->Normal(), Stride, Arrays->Count(), &N, sizeof(TVector3));
      break;
    }
    // The 12 fills the argument that the tangent layer supplies with TangentOffset(), so it is the
    // byte offset of the normal within a record.
    case niPerPosition:
      AssignCoordinate("normals", 12, Normals ? Normals->ItemsPointer() : nullptr, sizeof(TVector3),
                       Normals ? Normals->Count() : 0, CoordIndex != nullptr);
      break;
    case niPerCoordinate:
      AssignCoordinate("normals", 12, Normals ? Normals->ItemsPointer() : nullptr, sizeof(TVector3),
                       Normals ? Normals->Count() : 0, false);
      break;
    default: break;
  }
}

// Stores the normal for the whole face, to be repeated by GenerateVertex on its corners. The
// indexed variant goes through NormalIndex by range number and does not use FaceNormalNumber.
void TAbstractNormalGenerator::GenerateCoordsRange(int32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex) {
  TAbstractColorGenerator::GenerateCoordsRange(RangeNumber, BeginIndex, EndIndex);
  if (FNorImplementation == niPerFace)
    FaceNormal = NormalAt(FaceNormalNumber(RangeNumber));
  else if (FNorImplementation == niPerFaceIndexed)
    FaceNormal = NormalAt(GenIndexSafe(NormalIndex, RangeNumber));
}

void TAbstractNormalGenerator::GenerateVertex(int32_t IndexNum) {
  TAbstractColorGenerator::GenerateVertex(IndexNum);
  switch (FNorImplementation) {
    case niPerPosition:
      // With a coordinate index, per-position normals are numbered by corner, so they are written
      // one at a time here. Without one, the bulk copy in GenerateCoordinateBegin is enough.
      if (CoordIndex) *Arrays->Normal(ArrayIndexNum) = NormalAt(IndexNum);
      break;
    case niPerVertexIndexed: *Arrays->Normal(ArrayIndexNum) = NormalAt(GenIndexSafe(NormalIndex, IndexNum)); break;
    case niPerFace:
    case niPerFaceIndexed: *Arrays->Normal(ArrayIndexNum) = FaceNormal; break;
    default: break;
  }
}

// Returns the normal directly from the source, following the same modes as the array filling. The
// tangent layer uses it for smooth normals. A class that leaves the mode at niNone must override
// this method, otherwise the exception is thrown.
TVector3 TAbstractNormalGenerator::GetNormal(int32_t IndexNum, int32_t RangeNumber) {
  switch (FNorImplementation) {
    case niOverall: return NormalAt(0);
    case niZero: return TVector3();
    case niPerPosition: return NormalAt(IndexNum);
    case niPerCoordinate: return NormalAt(CoordIndex ? CoordIndexAt(IndexNum) : IndexNum);
    case niPerVertexIndexed: return NormalAt(GenIndexSafe(NormalIndex, IndexNum));
    case niPerFace: return NormalAt(FaceNormalNumber(RangeNumber));
    case niPerFaceIndexed: return NormalAt(GenIndexSafe(NormalIndex, RangeNumber));
    default:
      throw EInternalError(
          Format("NorImplementation unknown (probably niNone, and not overridden GetNormal) in class %s", ClassName()));
  }
}

bool TAbstractNormalGenerator::HasFlatNormals() const {
  // Lists the modes in which all corners of a face have one normal. The tangent layer uses this to
  // decide whether the face's tangent needs adjusting at each corner.
  return FNorImplementation == niOverall || FNorImplementation == niZero || FNorImplementation == niPerFace ||
         FNorImplementation == niPerFaceIndexed;
}

// ---------------------------------------------------------------------------------------------
// Fog coordinates

TAbstractFogGenerator::TAbstractFogGenerator(TShape* Shape) : TAbstractNormalGenerator(Shape) {
  FogCoordValues = FGeometry->FogCoordValues();
}

void TAbstractFogGenerator::PrepareAttributes(bool& AllowIndexed) {
  TAbstractNormalGenerator::PrepareAttributes(AllowIndexed);
  // Fog coordinates are added for explicit values or for volumetric fog. If both are present the
  // explicit values win, here in the flag and again in GenerateVertex.
  if (!FogCoordValues && !FogVolumetric) return;
  Arrays->AddFogCoord();
  Arrays->FogDirectValues = FogCoordValues != nullptr;
}

void TAbstractFogGenerator::GenerateVertex(int32_t IndexNum) {
  TAbstractNormalGenerator::GenerateVertex(IndexNum);
  if (!Arrays->HasFogCoord()) return;
  float Value = 0;
  if (FogCoordValues) {
    const TSingleList& L = FogCoordValues->ConstItems();
    const int64_t I = CoordIndex ? CoordIndexAt(IndexNum) : IndexNum;
    // Too short a list repeats its last value: with values 1 and 2, index 5 gives 2. An empty list
    // leaves 0.
    if (L.Count() > 0) Value = I >= 0 && I < L.Count() ? L[I] : L[L.Count() - 1];
  } else {
    // The fog direction is not in the shape's local space, so the vertex goes through the shape's
    // transformation before it is measured.
    const TVector3 P = FState->Transformation.Transform.TransformPoint(GetVertex(IndexNum));
    // Measures depth along the fog direction by projecting the point onto the line through the
    // origin. The length has no sign, so points behind the origin are negated. With direction (0,
    // 1, 0) and start 2, the point (3, 5, 0) projects to (0, 5, 0) and gives 5 - 2 = 3. The point
    // (3, -5, 0) gives -5 - 2 = -7, which the final clamp turns into 0.
    const TVector3 Projected = PointOnLineClosestToPoint(TVector3(), FogVolumetricDirection, P);
    float Distance = Projected.Length();
    if (!VectorsSameDirection(Projected, FogVolumetricDirection)) Distance = -Distance;
    Value = Distance - FogVolumetricVisibilityStart;
  }
  *Arrays->FogCoord(ArrayIndexNum) = std::max(0.0f, Value);
}

// ---------------------------------------------------------------------------------------------
// Shader attributes

TAbstractShaderAttribGenerator::TAbstractShaderAttribGenerator(TShape* Shape) : TAbstractFogGenerator(Shape) {
  if (TMFNode* Field = FGeometry->AttribField())
    for (int32_t I = 0; I < Field->Count(); ++I) {
      TAttribPair Pair;
      // An entry of another class still adds a pair, but with a null node, and PrepareAttributes
      // passes over it.
      if (auto* Node = dynamic_cast<TAbstractVertexAttributeNode*>(Field->Items(I))) Pair.Node = Node;
      FAttribs.push_back(Pair);
    }
}

// Registers an attribute for each usable node. Where the component count is invalid or the class
// unsupported, Pair.Attrib is not assigned; GenerateCoordinateBegin tests that pointer to decide
// whether there is anything to fill.
void TAbstractShaderAttribGenerator::PrepareAttributes(bool& AllowIndexed) {
  TAbstractFogGenerator::PrepareAttributes(AllowIndexed);
  for (TAttribPair& Pair : FAttribs) {
    if (!Pair.Node) continue;
    if (auto* F = dynamic_cast<TFloatVertexAttributeNode*>(Pair.Node)) {
      const std::string& Name = F->FdName->Value();
      switch (F->FdNumComponents->Value()) {
        case 1: Pair.Attrib = Arrays->AddGLSLAttributeFloat(Name, false); break;
        case 2: Pair.Attrib = Arrays->AddGLSLAttributeVector2(Name, false); break;
        case 3: Pair.Attrib = Arrays->AddGLSLAttributeVector3(Name, false); break;
        case 4: Pair.Attrib = Arrays->AddGLSLAttributeVector4(Name, false); break;
        default:
          LogWarning("X3D", Format("Invalid FloatVertexAttribute.numComponents: %d (should be between 1..4)",
                                   F->FdNumComponents->Value()));
      }
    } else if (auto* M3 = dynamic_cast<TMatrix3VertexAttributeNode*>(Pair.Node)) {
      Pair.Attrib = Arrays->AddGLSLAttributeMatrix3(M3->FdName->Value(), false);
    } else if (auto* M4 = dynamic_cast<TMatrix4VertexAttributeNode*>(Pair.Node)) {
      Pair.Attrib = Arrays->AddGLSLAttributeMatrix4(M4->FdName->Value(), false);
    } else {
      LogWarning("X3D", Format("Not handled vertex attribute class %s", Pair.Node->X3DType()));
    }
  }
}

void TAbstractShaderAttribGenerator::GenerateCoordinateBegin() {
  TAbstractFogGenerator::GenerateCoordinateBegin();
  for (const TAttribPair& Pair : FAttribs) {
    if (!Pair.Attrib) continue;
    const std::string& Name = Pair.Attrib->Name;
    if (auto* F = dynamic_cast<TFloatVertexAttributeNode*>(Pair.Node)) {
      // An attribute was registered only for 1 to 4 components, so N is not zero in the division
      // below. The values form a flat list of floats: 10 floats with N = 3 make 3 items of 12
      // bytes, and the last float is left out.
      const int32_t N = F->FdNumComponents->Value();
      AssignAttribute(Name.c_str(), Pair.Attrib->Offset, F->FdValue->ConstItems().ItemsPointer(), 4 * N,
                      F->FdValue->Count() / N, false);
    } else if (auto* M3 = dynamic_cast<TMatrix3VertexAttributeNode*>(Pair.Node)) {
      // 36 bytes is nine 4-byte floats, one 3x3 matrix per item. The 4x4 case below uses 64 bytes
      // for sixteen floats.
      AssignAttribute(Name.c_str(), Pair.Attrib->Offset, M3->FdValue->ConstItems().ItemsPointer(), 36,
                      M3->FdValue->Count(), false);
    } else if (auto* M4 = dynamic_cast<TMatrix4VertexAttributeNode*>(Pair.Node)) {
      AssignAttribute(Name.c_str(), Pair.Attrib->Offset, M4->FdValue->ConstItems().ItemsPointer(), 64,
                      M4->FdValue->Count(), false);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Tangents

void TAbstractBumpMappingGenerator::PrepareAttributes(bool& AllowIndexed) {
  TAbstractShaderAttribGenerator::PrepareAttributes(AllowIndexed);
  if (BumpMappingUsed) Arrays->AddTangent();
}

void TAbstractBumpMappingGenerator::GenerateCoordinateBegin() {
  TAbstractShaderAttribGenerator::GenerateCoordinateBegin();
  // Decided afresh on each run; CalculateTangentVectors and GenerateVertex both do nothing while
  // it is false.
  CalculateTangents = false;
  if (!BumpMappingUsed) return;
  // Supplied tangents are used only when the normals are also given per position or per
  // coordinate. For the other normal modes the supplied list is ignored and tangents are computed
  // per triangle.
  if (Tangents && (FNorImplementation == niPerPosition || FNorImplementation == niPerCoordinate))
    AssignCoordinate("tangents", Arrays->TangentOffset(), Tangents->ItemsPointer(), sizeof(TVector4),
                     Tangents->Count(), false);
  else
    CalculateTangents = true;
}

// Computes the tangent of one triangle from its positions and texture coordinates. It has to run
// before GenerateVertex handles the triangle's corners, as they read FaceTangent.
void TAbstractBumpMappingGenerator::CalculateTangentVectors(int32_t TriangleIndex1, int32_t TriangleIndex2,
                                                            int32_t TriangleIndex3) {
  if (!CalculateTangents) return;
  // This default remains whenever one of the early returns below is taken, so a triangle without
  // usable texture coordinates does not inherit the previous triangle's tangent.
  FaceTangent = TVector4(1, 0, 0, 1);
  TVector2 T[3];
  const int32_t Ix[3] = {TriangleIndex1, TriangleIndex2, TriangleIndex3};
  for (int32_t K = 0; K < 3; ++K)
    if (!GetTextureCoord2D(Ix[K], BumpMappingTextureCoordinatesId, T[K])) return;
  const TVector3 P0 = GetVertex(Ix[0]), P1 = GetVertex(Ix[1]), P2 = GetVertex(Ix[2]);
  // The direction in which S grows across the triangle.
  const TVector3 E1 = P1 - P0, E2 = P2 - P0;
  const float S1 = T[1].X - T[0].X, S2 = T[2].X - T[0].X;
  const float T1 = T[1].Y - T[0].Y, T2 = T[2].Y - T[0].Y;
  // The determinant is twice the signed area of the triangle in texture space. Near zero, the
  // three texture coordinates lie on a line or coincide, and S has no unique direction. With edges
  // (2, 0, 0) and (0, 2, 0) and texture corners (0, 0), (1, 0), (0, 1), D is 1 and the tangent is
  // (2, 0, 0), normalized to (1, 0, 0).
  const float D = S1 * T2 - S2 * T1;
  if (std::fabs(D) < 1e-12f) return;
  TVector3 Tangent = (E1 * T2 - E2 * T1) * (1 / D);
  const float L = Tangent.Length();
  // Written as a negated comparison so that a NaN length is rejected as well; the second test
  // rejects an infinite one.
  if (!(L > 1e-12f) || !std::isfinite(L)) return;
  Tangent = Tangent * (1 / L);
  FaceTangent = TVector4(Tangent.X, Tangent.Y, Tangent.Z, 1);
}

void TAbstractBumpMappingGenerator::GenerateVertex(int32_t IndexNum) {
  TAbstractShaderAttribGenerator::GenerateVertex(IndexNum);
  if (!CalculateTangents) return;
  // With flat normals the triangle's tangent is used unchanged on each corner.
  if (HasFlatNormals()) {
    *Arrays->Tangent(ArrayIndexNum) = FaceTangent;
    return;
  }
  // A smooth normal differs from corner to corner and need not be perpendicular to the triangle's
  // tangent, so the tangent is made orthogonal to this corner's own normal.
  const TVector3 T = MakeVectorOrthogonalCopy(TVector3(FaceTangent.X, FaceTangent.Y, FaceTangent.Z),
                                              GetNormal(IndexNum, CurrentRangeNumber));
  *Arrays->Tangent(ArrayIndexNum) = TVector4(T.X, T.Y, T.Z, 1);
}

// ---------------------------------------------------------------------------------------------
// Skin

void TAbstractSkinWeightsJointsGenerator::PrepareAttributes(bool& AllowIndexed) {
  TAbstractBumpMappingGenerator::PrepareAttributes(AllowIndexed);
  // Cleared on every run, so pointers from an earlier preparation do not survive if the shape is
  // no longer skinned.
  FSkinWeights = nullptr;
  FSkinJoints = nullptr;
  if (!FState->ShapeIsSkinned() || !FGeometry->SkinWeightsJoints(FSkinWeights, FSkinJoints)) {
    // SkinWeightsJoints receives both pointers as outputs, so they are cleared again in case it
    // set one of them before returning false.
    FSkinWeights = nullptr;
    FSkinJoints = nullptr;
    return;
  }
  Arrays->AddSkinWeights();
  Arrays->AddSkinJoints();
}

void TAbstractSkinWeightsJointsGenerator::GenerateCoordinateBegin() {
  TAbstractBumpMappingGenerator::GenerateCoordinateBegin();
  // The attribute exists only if PrepareAttributes found both a skinned shape and its data.
  if (!Arrays->HasSkinWeights()) return;
  AssignAttribute("skinWeights0", Arrays->SkinWeightsOffset(), FSkinWeights ? FSkinWeights->ItemsPointer() : nullptr,
                  sizeof(TVector4), FSkinWeights ? FSkinWeights->Count() : 0, false);
  TVector4List Joints;
  // Joint numbers arrive as a flat integer list, four per vertex. Nine integers make 2 complete
  // sets, and the ninth is left out.
  const int64_t N = FSkinJoints ? FSkinJoints->Count() / 4 : 0;
  Joints.SetCount(N);
  // Joints are stored as float vectors, so the integers are converted into a temporary list. That
  // list lives only until this method returns, so its data must be used up by the AssignAttribute
  // call below. Floats hold whole numbers exactly up to 16777216.
  for (int64_t K = 0; K < N; ++K)
    Joints[K] = TVector4(float((*FSkinJoints)[4 * K]), float((*FSkinJoints)[4 * K + 1]),
                         float((*FSkinJoints)[4 * K + 2]), float((*FSkinJoints)[4 * K + 3]));
  AssignAttribute("skinJoints0", Arrays->SkinJointsOffset(), Joints.ItemsPointer(), sizeof(TVector4), N, false);
}

}  // namespace tavrel
