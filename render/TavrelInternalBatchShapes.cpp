// Dynamic batching: which shapes can be merged, which are alike, merging into the pool shapes.
#include "render/TavrelInternalBatchShapes.h"

#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "x3d/nodes/generated/X3DNodesAll.h"
#include "x3d/nodes/X3DGroupNode.h"

namespace tavrel {

namespace {

// Gives null both for a null node and for a node of another class, so callers can test the result
// once. Classes derived from T are accepted too.
template <class T>
T* BatchNodeAs(TX3DNode* Node) {
  return Node && Node->InheritsFrom(T::StaticClassInfo()) ? static_cast<T*>(Node) : nullptr;
}

// The order counts: the same strings in another order compare as different.
bool SameStrings(const TTavrelStringList& A, const TTavrelStringList& B) {
  if (A.Count() != B.Count()) return false;
  for (int32_t I = 0; I < A.Count(); ++I)
    if (A[I] != B[I]) return false;
  return true;
}

bool SameNodes(const TMFNode* A, const TMFNode* B) { return A->ItemsList().Raw() == B->ItemsList().Raw(); }

// Two nulls match through the first test, but a null against a node does not, even when that node
// holds only default values.
bool TexturePropertiesCompatible(TX3DNode* A, TX3DNode* B) {
  if (A == B) return true;
  auto* PA = BatchNodeAs<TTexturePropertiesNode>(A);
  auto* PB = BatchNodeAs<TTexturePropertiesNode>(B);
  return PA && PB && PA->FdAnisotropicDegree->Value() == PB->FdAnisotropicDegree->Value() &&
         PA->GetBoundaryModeR() == PB->GetBoundaryModeR() && PA->GetBoundaryModeS() == PB->GetBoundaryModeS() &&
         PA->GetBoundaryModeT() == PB->GetBoundaryModeT() &&
         PA->FdMagnificationFilter->Value() == PB->FdMagnificationFilter->Value() &&
         PA->FdMinificationFilter->Value() == PB->FdMinificationFilter->Value() &&
         PA->GetGenerateMipMaps() == PB->GetGenerateMipMaps() && PA->GetGuiTexture() == PB->GetGuiTexture();
}

// Only image textures are compared by content, so two nodes loading the same URL list with the
// same settings match. Textures of any other class match only when both shapes use the very same
// node, or both have none.
bool TexturesCompatible(TX3DNode* A, TX3DNode* B) {
  if (A == B) return true;
  auto* IA = BatchNodeAs<TImageTextureNode>(A);
  auto* IB = BatchNodeAs<TImageTextureNode>(B);
  return IA && IB && SameStrings(IA->FdUrl->ConstItems(), IB->FdUrl->ConstItems()) &&
         IA->GetFlipVertically() == IB->GetFlipVertically() && IA->GetAlphaChannel() == IB->GetAlphaChannel() &&
         IA->GetRepeatS() == IB->GetRepeatS() && IA->GetRepeatT() == IB->GetRepeatT() &&
         SameNodes(IA->FdEffects, IB->FdEffects) &&
         TexturePropertiesCompatible(IA->FdTextureProperties->Value(), IB->FdTextureProperties->Value());
}

// A texture field with its mapping string.
bool TexturePairCompatible(const TSFNode* A, const TSFString* MappingA, const TSFNode* B, const TSFString* MappingB) {
  return TexturesCompatible(A->Value(), B->Value()) && MappingA->Value() == MappingB->Value();
}

// Expects locals named A and B of the same node class in the calling function. For DiffuseTexture
// it compares FdDiffuseTexture and FdDiffuseTextureMapping of the two.
#define TAVREL_BATCH_TEXTURE(Name) TexturePairCompatible(A->Fd##Name, A->Fd##Name##Mapping, B->Fd##Name, B->Fd##Name##Mapping)

bool MaterialsCompatible(TX3DNode* MA, TX3DNode* MB) {
  if (MA == MB) return true;
  if (auto* A = BatchNodeAs<TMaterialNode>(MA)) {
    auto* B = BatchNodeAs<TMaterialNode>(MB);
    return B && TVector3::PerfectlyEquals(A->FdDiffuseColor->Value(), B->FdDiffuseColor->Value()) &&
           TVector3::PerfectlyEquals(A->FdSpecularColor->Value(), B->FdSpecularColor->Value()) &&
           TVector3::PerfectlyEquals(A->FdEmissiveColor->Value(), B->FdEmissiveColor->Value()) &&
           A->FdAmbientIntensity->Value() == B->FdAmbientIntensity->Value() &&
           A->FdTransparency->Value() == B->FdTransparency->Value() && TAVREL_BATCH_TEXTURE(NormalTexture) &&
           TAVREL_BATCH_TEXTURE(DiffuseTexture) && TAVREL_BATCH_TEXTURE(SpecularTexture) &&
           TAVREL_BATCH_TEXTURE(EmissiveTexture) && TAVREL_BATCH_TEXTURE(AmbientTexture) &&
           TAVREL_BATCH_TEXTURE(OcclusionTexture);
  }
  if (auto* A = BatchNodeAs<TUnlitMaterialNode>(MA)) {
    auto* B = BatchNodeAs<TUnlitMaterialNode>(MB);
    return B && TVector3::PerfectlyEquals(A->FdEmissiveColor->Value(), B->FdEmissiveColor->Value()) &&
           A->FdTransparency->Value() == B->FdTransparency->Value() && TAVREL_BATCH_TEXTURE(EmissiveTexture);
  }
  if (auto* A = BatchNodeAs<TPhysicalMaterialNode>(MA)) {
    auto* B = BatchNodeAs<TPhysicalMaterialNode>(MB);
    return B && TVector3::PerfectlyEquals(A->FdEmissiveColor->Value(), B->FdEmissiveColor->Value()) &&
           TVector3::PerfectlyEquals(A->FdBaseColor->Value(), B->FdBaseColor->Value()) && A->FdMetallic->Value() == B->FdMetallic->Value() &&
           A->FdRoughness->Value() == B->FdRoughness->Value() &&
           A->FdTransparency->Value() == B->FdTransparency->Value() && TAVREL_BATCH_TEXTURE(NormalTexture) &&
           TAVREL_BATCH_TEXTURE(EmissiveTexture) && TAVREL_BATCH_TEXTURE(BaseTexture) &&
           TAVREL_BATCH_TEXTURE(MetallicRoughnessTexture) && TAVREL_BATCH_TEXTURE(OcclusionTexture);
  }
  // A material of any other class, or null on one side only, is compatible with nothing but
  // itself, which the first test has handled.
  return false;
}

#undef TAVREL_BATCH_TEXTURE

// Null matches only null. The texture transform is compared as a node, so two separate nodes with
// equal values keep the shapes apart.
bool AppearancesCompatible(TAppearanceNode* A, TAppearanceNode* B) {
  if (A == B) return true;
  return A && B && TexturesCompatible(A->FdTexture->Value(), B->FdTexture->Value()) &&
         A->FdTextureTransform->Value() == B->FdTextureTransform->Value() &&
         MaterialsCompatible(A->FdMaterial->Value(), B->FdMaterial->Value());
}

// Points and indexes are left out on purpose, since merging joins them. What must agree are the
// settings that hold for the whole mesh. One geometry node used by two shapes passes at once, and
// its points are then added twice, each time with the transform of its shape.
bool GeometriesCompatible(TAbstractGeometryNode* GA, TAbstractGeometryNode* GB) {
  if (GA == GB) return true;
  if (auto* A = BatchNodeAs<TIndexedFaceSetNode>(GA)) {
    auto* B = BatchNodeAs<TIndexedFaceSetNode>(GB);
    return B && A->FdNormalPerVertex->Value() == B->FdNormalPerVertex->Value() &&
           A->FdSolid->Value() == B->FdSolid->Value() && A->FdConvex->Value() == B->FdConvex->Value() &&
           A->FdCcw->Value() == B->FdCcw->Value() && A->FdCreaseAngle->Value() == B->FdCreaseAngle->Value();
  }
  if (auto* A = BatchNodeAs<TIndexedTriangleSetNode>(GA)) {
    auto* B = BatchNodeAs<TIndexedTriangleSetNode>(GB);
    return B && A->FdNormalPerVertex->Value() == B->FdNormalPerVertex->Value() &&
           A->FdSolid->Value() == B->FdSolid->Value() && A->FdCcw->Value() == B->FdCcw->Value();
  }
  return false;
}

// Two nulls match, while null against an existing list does not, even if that list is empty.
bool LightsCompatible(const TLightInstancesList* A, const TLightInstancesList* B) {
  return A == B || (A && B && A->Equals(*B));
}

// The geometry must be one of the two classes GeometryKind accepts: whatever is not a face set is
// cast to a triangle set without a check.
TMFInt32* GeometryIndexes(TAbstractGeometryNode* Geometry) {
  if (auto* F = BatchNodeAs<TIndexedFaceSetNode>(Geometry)) return F->FdCoordIndex;
  return static_cast<TIndexedTriangleSetNode*>(Geometry)->FdIndex;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The pool

TBatchShapes::TBatchShapes() {
  // All pool shape nodes hang under this one group, which keeps them alive while the pool shapes
  // refer to them and lets the destructor release them together.
  FPoolNodesRoot = new TGroupNode();
  for (int32_t K = 0; K < GeometryKinds; ++K)
    for (int32_t I = 0; I < MergeSlots; ++I) {
      TShapeNode* ShapeNode = nullptr;
      TAbstractComposedGeometryNode* Geometry;
      // The kind number encodes both choices: 0 and 1 are face sets, 2 and 3 are triangle sets,
      // and the odd ones have texture coordinates. Kind 3 is thus a triangle set with them.
      // GeometryKind, MergeInto and StartMerge rely on the same numbering.
      if (K < 2)
        Geometry = TAbstractGeometryNode::CreateWithShape<TIndexedFaceSetNode>("", "", ShapeNode);
      else
        Geometry = TAbstractGeometryNode::CreateWithShape<TIndexedTriangleSetNode>("", "", ShapeNode);
      Geometry->FdCoord->SetValue(new TCoordinateNode());
      if (K % 2 == 1) Geometry->FdTexCoord->SetValue(new TTextureCoordinateNode());
      FPoolNodesRoot->FdChildren->Add(ShapeNode);
      auto* State = new TX3DGraphTraverseState();
      State->ShapeNode = ShapeNode;
      FPoolShapes[K][I] = std::make_unique<TGLShape>(nullptr, Geometry, State, nullptr);
      // The points of a pool shape are rewritten whenever its slot is merged anew, so its data
      // does not suit a cache shared with other shapes.
      FPoolShapes[K][I]->DisableSharedCache = true;
      FPool[K][I].Shape = FPoolShapes[K][I].get();
    }
}

// The order matters: GL resources go first, while the shapes still exist, then the shapes, and
// last the nodes those shapes point to.
TBatchShapes::~TBatchShapes() {
  GLContextClose();
  for (auto& Row : FPoolShapes)
    for (auto& S : Row) S.reset();
  TX3DNode* Root = FPoolNodesRoot;
  FPoolNodesRoot = nullptr;
  FreeIfUnusedAndNil(Root);
}

TGLShape* TBatchShapes::PoolShape(int32_t Index) const {
  // Index 19, for example, is kind 2, slot 3. The index must be from 0 to PoolShapesCount() - 1,
  // as nothing checks it here.
  return FPoolShapes[Index / MergeSlots][Index % MergeSlots].get();
}

void TBatchShapes::GLContextClose() {
  for (auto& Row : FPoolShapes)
    for (auto& S : Row)
      if (S) S->GLContextClose();
}

// ---------------------------------------------------------------------------------------------
// Which shapes

int32_t TBatchShapes::GeometryKind(TCollectedShape* Collected) {
  TGLShape* S = Collected->Shape;
  TX3DGraphTraverseState* State = S->OriginalState();
  if (!BatchNodeAs<TShapeNode>(State->ShapeNode)) return -1;
  // A pool geometry carries only points, texture coordinates and one index list. A mesh with
  // vertex attributes, fog coordinates, colours or normals of its own would lose them in merging,
  // so it is refused.
  auto* Geometry = BatchNodeAs<TAbstractComposedGeometryNode>(S->OriginalGeometry());
  if (!Geometry || Geometry->FdAttrib->Count() != 0 || Geometry->FdFogCoord->Value() || Geometry->FdColor->Value() ||
      Geometry->FdNormal->Value())
    return -1;
  // Skinned on the GPU, the merged (world-space) points would not follow the joints.
  if (State->Skin && State->ShapeIsSkinned()) return -1;
  TX3DNode* TexCoord = Geometry->FdTexCoord->Value();
  // Without explicit coordinates X3D derives the texture mapping from the bounding box of the
  // shape, and the box of a merged mesh would be a different one.
  if (!TexCoord && State->Appearance && State->Appearance->FdTexture->Value()) return -1;
  int32_t Kind;
  if (auto* FaceSet = BatchNodeAs<TIndexedFaceSetNode>(Geometry)) {
    // Merged meshes use the coordinate index for everything, so separate index lists for the other
    // properties cannot be carried over.
    if (FaceSet->FdTexCoordIndex->Count() != 0 || FaceSet->FdColorIndex->Count() != 0 ||
        FaceSet->FdNormalIndex->Count() != 0)
      return -1;
    Kind = 1;
  } else if (BatchNodeAs<TIndexedTriangleSetNode>(Geometry)) {
    Kind = 3;
  } else {
    return -1;
  }
  TX3DNode* Coord = Geometry->FdCoord->Value();
  if (Coord && !BatchNodeAs<TCoordinateNode>(Coord)) return -1;
  // Kind holds the odd number of the textured variant until here; the plain variant is one lower,
  // 0 or 2.
  if (!TexCoord) return Kind - 1;
  auto* TextureCoordinate = BatchNodeAs<TTextureCoordinateNode>(TexCoord);
  if (!TextureCoordinate) return -1;
  // Merged, every point needs its own texture coordinate: a shape with fewer (or more) is drawn
  // by itself.
  const int64_t Points = Coord ? static_cast<TCoordinateNode*>(Coord)->FdPoint->Count() : 0;
  if (TextureCoordinate->FdPoint->Count() != Points) return -1;
  return Kind;
}

// Transforms are not compared, because MergeInto applies them to the points. Everything compared
// here is state that one draw call can have only once. Both shapes must have passed GeometryKind,
// since their shape nodes are used without a null test.
bool TBatchShapes::Compatible(TCollectedShape* A, TCollectedShape* B) {
  TX3DGraphTraverseState* SA = A->Shape->OriginalState();
  TX3DGraphTraverseState* SB = B->Shape->OriginalState();
  return AppearancesCompatible(SA->Appearance, SB->Appearance) &&
         GeometriesCompatible(A->Shape->OriginalGeometry(), B->Shape->OriginalGeometry()) &&
         SA->LocalFog == SB->LocalFog && SA->ShapeNode->GetShading() == SB->ShapeNode->GetShading() &&
         LightsCompatible(SA->Lights(), SB->Lights()) && SA->ClipPlanes() == SB->ClipPlanes() &&
         SA->Effects() == SB->Effects() && A->DepthRange == B->DepthRange &&
         (A->RenderOptions == B->RenderOptions ||
          (A->RenderOptions && B->RenderOptions && A->RenderOptions->Equals(B->RenderOptions)));
}

// ---------------------------------------------------------------------------------------------
// Merging

void TBatchShapes::MergeInto(int32_t Kind, TCollectedShape* Pool, TCollectedShape* Collected, bool First) {
  TGLShape* S = Collected->Shape;
  auto* Geometry = static_cast<TAbstractComposedGeometryNode*>(S->OriginalGeometry());
  auto* Coord = static_cast<TCoordinateNode*>(Geometry->FdCoord->Value());
  if (!Coord) return;
  TGLShape* P = Pool->Shape;
  auto* PoolGeometry = static_cast<TAbstractComposedGeometryNode*>(P->OriginalGeometry());
  TX3DGraphTraverseState* PoolState = P->OriginalState();
  // The first shape sets up the state of the pool shape. Later shapes add only their points and
  // indexes, which is right because Compatible found them equal in the rest.
  if (First) {
    TAbstractShapeNode* PoolShapeNode = PoolState->ShapeNode;
    TX3DGraphTraverseState* State = S->OriginalState();
    PoolShapeNode->FdShading->SetValue(State->ShapeNode->FdShading->Value());
    // The lights, local fog, clip planes and effects of the first shape; the merged points are
    // in world space.
    PoolState->Assign(*State);
    // Assign has overwritten the shape node with that of the source shape, so the pool's own node,
    // saved above, is put back. The transformation is reset because the points already include it;
    // keeping it would apply it twice.
    PoolState->ShapeNode = PoolShapeNode;
    PoolState->Transformation.Init();
    PoolState->Humanoid = nullptr;
    PoolState->Skin = nullptr;
    PoolShapeNode->FdAppearance->SetValue(State->Appearance);
    // These settings are needed for drawing and also for matching: once a slot is merged, Collect
    // compares new shapes with the pool shape, so it must look like its first member.
    PoolGeometry->FdNormalPerVertex->SetValue(Geometry->FdNormalPerVertex->Value());
    PoolGeometry->FdSolid->SetValue(Geometry->FdSolid->Value());
    PoolGeometry->FdCcw->SetValue(Geometry->FdCcw->Value());
    if (auto* FaceSet = BatchNodeAs<TIndexedFaceSetNode>(Geometry)) {
      auto* PoolFaceSet = static_cast<TIndexedFaceSetNode*>(PoolGeometry);
      PoolFaceSet->FdConvex->SetValue(FaceSet->FdConvex->Value());
      PoolFaceSet->FdCreaseAngle->SetValue(FaceSet->FdCreaseAngle->Value());
    }
    Pool->DepthRange = Collected->DepthRange;
    Pool->RenderOptions = Collected->RenderOptions;
    P->RenderOptionsOverride = Collected->RenderOptions;
  }

  TVector3List& PoolPoints = static_cast<TCoordinateNode*>(PoolGeometry->FdCoord->Value())->FdPoint->Items();
  // The number of points already in the pool, read before the list grows. It is the amount by
  // which the new indexes are shifted below.
  const int64_t Offset = PoolPoints.Count();
  const TVector3List& Points = Coord->FdPoint->Items();
  const TMatrix4 M = Collected->SceneTransform * S->OriginalState()->Transformation.Transform;
  PoolPoints.SetCount(Offset + Points.Count());
  for (int64_t I = 0; I < Points.Count(); ++I) PoolPoints[Offset + I] = M.TransformPoint(Points[I]);

  if (Kind % 2 == 1) {
    TVector2List& PoolTexCoords =
        static_cast<TTextureCoordinateNode*>(PoolGeometry->FdTexCoord->Value())->FdPoint->Items();
    TX3DNode* TexCoord = Geometry->FdTexCoord->Value();
    if (!BatchNodeAs<TTextureCoordinateNode>(TexCoord))
      throw EInternalError(Format("Node %s does not have texture coordinates", Geometry->DescriptiveName()));
    const TVector2List& TexCoords = static_cast<TTextureCoordinateNode*>(TexCoord)->FdPoint->Items();
    const int64_t Start = PoolTexCoords.Count();
    PoolTexCoords.SetCount(Start + TexCoords.Count());
    for (int64_t I = 0; I < TexCoords.Count(); ++I) PoolTexCoords[Start + I] = TexCoords[I];
    // One index addresses both lists, so they must stay equally long after every merge.
    // GeometryKind ensures this by refusing shapes whose two counts differ.
    CheckCondition(PoolTexCoords.Count() == PoolPoints.Count(), "Check failed");
  }

  TInt32List& PoolIndexes = GeometryIndexes(PoolGeometry)->Items();
  // In a face set -1 ends a face and may be missing after the last one. Without it two meshes
  // would join into one polygon: 0 1 2 followed by a second 0 1 2 has to become 0 1 2 -1 3 4 5.
  // Triangle sets need no separator.
  if (Kind < 2 && PoolIndexes.Count() > 0 && PoolIndexes.Last() >= 0) PoolIndexes.Add(-1);
  const TInt32List& Indexes = GeometryIndexes(Geometry)->Items();
  const int64_t Start = PoolIndexes.Count();
  PoolIndexes.SetCount(Start + Indexes.Count());
  for (int64_t I = 0; I < Indexes.Count(); ++I) {
    const int32_t Index = Indexes[I];
    // Negative entries are face ends and stay as they are. With 4 points already in the pool, 0 1
    // 2 -1 becomes 4 5 6 -1.
    PoolIndexes[Start + I] = Index < 0 ? Index : Index + static_cast<int32_t>(Offset);
  }
}

// Turns a slot into a merged one from its first two shapes. The pool shape enters Collected now,
// not in Commit, so in a blended pass it takes its place in the drawing order here.
void TBatchShapes::StartMerge(int32_t Kind, int32_t Slot, TCollectedShape* First, TCollectedShape* Second) {
  TCollectedShape* Pool = &FPool[Kind][Slot];
  FMerging[Kind][Slot] = Pool;
  Collected.Add(Pool);
  Pool->RenderOptions = nullptr;
  auto* Geometry = static_cast<TAbstractComposedGeometryNode*>(Pool->Shape->OriginalGeometry());
  // The lists still hold the mesh of the slot's previous use, as FreeCollected leaves them alone,
  // so they are emptied before the first merge.
  static_cast<TCoordinateNode*>(Geometry->FdCoord->Value())->FdPoint->Items().SetCount(0);
  GeometryIndexes(Geometry)->Items().SetCount(0);
  if (Kind % 2 == 1) static_cast<TTextureCoordinateNode*>(Geometry->FdTexCoord->Value())->FdPoint->Items().SetCount(0);
  MergeInto(Kind, Pool, First, true);
  MergeInto(Kind, Pool, Second, false);
}

void TBatchShapes::LogTooManyShapes() {
  // Logged once in the life of the batch, since the limit could otherwise be hit every frame.
  if (FTooManyShapesLogged) return;
  FTooManyShapesLogged = true;
  LogWriteNoCategory("Consider increasing MergeSlots, to allow more batching");
}

void TBatchShapes::FlushPending() {
  // A merged pending shape is already in Collected through StartMerge, and adding it again would
  // draw it twice. FPending itself is left set, so each caller replaces or clears it afterwards.
  if (FPending && !FPendingIsMerged) Collected.Add(FPending);
}

bool TBatchShapes::Collect(TCollectedShape* Shape) {
  const int32_t Kind = GeometryKind(Shape);
  if (!BlendedPass) {
    if (Kind < 0) return false;
    // The first matching slot wins. A slot holds either a single shape still waiting for a partner
    // or a pool shape that has begun to merge.
    for (int32_t I = 0; I < FSlotsUsed[Kind]; ++I) {
      TCollectedShape* First = FFirstInSlot[Kind][I];
      if (!First || !Compatible(First, Shape)) continue;
      if (FMerging[Kind][I])
        MergeInto(Kind, FMerging[Kind][I], Shape, false);
      else
        StartMerge(Kind, I, First, Shape);
      // From now on the slot is represented by the pool shape, which also tells Commit that it is
      // already in Collected.
      FFirstInSlot[Kind][I] = FMerging[Kind][I];
      return true;
    }
    // A shape without a match reserves a slot at once, even if no partner ever comes. After eight
    // mutually incompatible shapes of one kind, a ninth is refused and left to the caller.
    if (FSlotsUsed[Kind] < MergeSlots) {
      FFirstInSlot[Kind][FSlotsUsed[Kind]++] = Shape;
      return true;
    }
    LogTooManyShapes();
    return false;
  }

  // Blended: every shape is taken and the order kept.
  if (Kind < 0) {
    // A shape that cannot be merged ends the current run: what was pending goes in first, then
    // this shape, so the sorted order holds.
    FlushPending();
    Collected.Add(Shape);
    FPending = nullptr;
    FPendingIsMerged = false;
    return true;
  }
  // Only the directly preceding shape is considered. For A1 A2 B A3, with the A shapes alike, the
  // result is A1 and A2 merged, then B, then A3 alone; joining A3 to the first two would draw it
  // before B.
  if (FPending && FPendingKind == Kind && Compatible(FPending, Shape)) {
    if (FPendingIsMerged) {
      MergeInto(Kind, FPending, Shape, false);
      return true;
    }
    if (FSlotsUsed[Kind] < MergeSlots) {
      const int32_t Slot = FSlotsUsed[Kind]++;
      StartMerge(Kind, Slot, FPending, Shape);
      FPending = FMerging[Kind][Slot];
      FPendingIsMerged = true;
      return true;
    }
    // With no slot left nothing is lost: the pending shape is drawn alone and this one becomes
    // pending, at the cost of more draw calls.
    LogTooManyShapes();
  }
  FlushPending();
  FPending = Shape;
  FPendingKind = Kind;
  FPendingIsMerged = false;
  return true;
}

// Call it once after the last Collect of a pass and before drawing Collected.
void TBatchShapes::Commit() {
  static constexpr TX3DChangeKinds GeometryChanged{chCoordinates, chTexCoords, chGeometry};
  for (int32_t K = 0; K < GeometryKinds; ++K)
    for (int32_t I = 0; I < MergeSlots; ++I) {
      // A slot that never got a partner adds its original shape. Blended passes do not fill
      // FFirstInSlot, so for them this adds nothing that could disturb the order.
      if (FFirstInSlot[K][I] && !FMerging[K][I]) Collected.Add(FFirstInSlot[K][I]);
      FFirstInSlot[K][I] = nullptr;
      // Done here, after all merging, so that a pool shape reloads once per pass however many
      // shapes went into it.
      if (FMerging[K][I]) FMerging[K][I]->Shape->ApplyChanges(true, GeometryChanged);
    }
  // The last run of a blended pass has no following shape to flush it, so it would be missing
  // without this call.
  FlushPending();
  FPending = nullptr;
  FPendingIsMerged = false;
}

// Must come after drawing, since Collected points to the pool shapes being reset, and before the
// next pass, since it releases the slots. Original shapes are only dropped from the list.
void TBatchShapes::FreeCollected() {
  Collected.Clear();
  for (int32_t K = 0; K < GeometryKinds; ++K) {
    for (int32_t I = 0; I < MergeSlots; ++I) {
      TCollectedShape* Pool = FMerging[K][I];
      if (!Pool) continue;
      TX3DGraphTraverseState* State = Pool->Shape->OriginalState();
      // Clear drops the shape node as well, so it is kept aside and put back for the next use of
      // the slot.
      TAbstractShapeNode* ShapeNode = State->ShapeNode;
      ShapeNode->FdAppearance->SetValue(nullptr);
      // Forgets the appearance, lights and other nodes of the shapes merged this frame.
      State->Clear();
      State->ShapeNode = ShapeNode;
      Pool->RenderOptions = nullptr;
      Pool->Shape->RenderOptionsOverride = nullptr;
      FMerging[K][I] = nullptr;
    }
    FSlotsUsed[K] = 0;
  }
  // Back to opaque collecting, so the flag has to be set again before each blended pass.
  BlendedPass = false;
}

}  // namespace tavrel
