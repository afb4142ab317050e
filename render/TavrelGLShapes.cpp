// The GL shape's textures, buffers and query object, and the sorting of collected shapes.
#include "render/TavrelGLShapes.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/TavrelExceptions.h"
#include "glbase/TavrelGLUtils.h"
#include "scene/TavrelSceneCore.h"
#include "x3d/nodes/X3DFontTexturesCache.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TGLShape

TGLShape::~TGLShape() {
  // GLContextClose sets the id to 0, so a query it deleted is not deleted again here.
  if (OcclusionQueryId != 0 && GLFeatures()) glDeleteQueries(1, &OcclusionQueryId);
}

TTavrelRenderOptions* TGLShape::TexturesRenderOptions() {
  // An override on the shape wins over the options of its scene. The result is null when there is
  // neither, or when the scene's object is of another class.
  if (RenderOptionsOverride) return RenderOptionsOverride;
  TTavrelSceneCore* Scene = ParentScene();
  TObject* Options = Scene ? Scene->EffectiveRenderOptions() : nullptr;
  return Options && Options->InheritsFrom(TTavrelRenderOptions::StaticClassInfo())
             ? static_cast<TTavrelRenderOptions*>(Options)
             : nullptr;
}

void TGLShape::PrepareResources() {
  if (PreparedForRenderer) return;
  TTavrelRenderOptions* Options = TexturesRenderOptions();
  // Without options (a pool shape not given any yet) the textures wait for the next call.
  if (!Options) return;
  // Set only once options are known, so an earlier call without them does not block the later one.
  // From here on calls return at once until a texture change, new state nodes or a context close
  // clears the flag.
  PreparedForRenderer = true;
  EnumerateTextures(TEnumerateShapeTexturesFunction::FromCallable(
      this, [Options](TShape*, TAbstractTextureNode* Texture) -> void* {
        TTextureResources::Prepare(Options, Texture);
        return nullptr;
      }));
}

void TGLShape::UnprepareTextures() {
  if (!PreparedForRenderer) return;
  PreparedForRenderer = false;
  EnumerateTextures(TEnumerateShapeTexturesFunction::FromCallable(this, [](TShape*, TAbstractTextureNode* Texture) -> void* {
    // The font textures are shared by every text of the font (the font cache owns them).
    if (!Texture->InheritsFrom(TInternalReusedPixelTextureNode::StaticClassInfo()))
      TTextureResources::Unprepare(Texture);
    return nullptr;
  }));
}

void TGLShape::GLContextClose() {
  // Textures, renderer caches and the query are released while their ids still belong to the
  // context that is closing.
  UnprepareTextures();
  ReleaseRendererCaches();
  if (OcclusionQueryId != 0) {
    glDeleteQueries(1, &OcclusionQueryId);
    OcclusionQueryId = 0;
  }
}

void TGLShape::ApplyChanges(bool InactiveOnly, TX3DChangeKinds Changes) {
  TX3DRendererShape::ApplyChanges(InactiveOnly, Changes);
  static constexpr TX3DChangeKinds CoordinateKinds{chCoordinates, chNormals, chTangents};
  static constexpr TX3DChangeKinds AllBufferKinds{chVrml1State, chVrml1FontStyle, chColors,     chTexCoords,
                                                  chGeometry,   chGeometryFont,   chTextureData, chFontLayout,
                                                  chFontFace,   chShapeLocalGeometry};
  static constexpr TX3DChangeKinds TextureKinds{chTextureData, chTextureSettings, chFontFace};
  if (Cache) {
    // The product is the set of kinds found in both. A change of normals alone reloads the
    // coordinate buffer, while a change of colours reloads every buffer. Without a cache there is
    // nothing to mark.
    if (!(Changes * CoordinateKinds).Empty()) Cache->VboToReload.Include(vtCoordinate);
    if (!(Changes * AllBufferKinds).Empty()) Cache->VboToReload += AllVboTypes;
  }
  // New texture data goes through both steps, buffers and textures; changed texture settings touch
  // only the textures. The parent's flag must fall too, or it would still count its shapes as
  // prepared.
  if (!(Changes * TextureKinds).Empty()) {
    UnprepareTextures();
    if (ParentPreparedShapesResources) *ParentPreparedShapesResources = false;
  }
}

void TGLShape::StateNodesReplaced() {
  TX3DRendererShape::StateNodesReplaced();
  // The flag spoke of the textures of the old nodes. Clearing it lets the next PrepareResources go
  // through those of the new ones.
  PreparedForRenderer = false;
  if (ParentPreparedShapesResources) *ParentPreparedShapesResources = false;
}

void TGLShape::NodesDetaching() {
  TX3DRendererShape::NodesDetaching();
  PreparedForRenderer = false;
}

// ---------------------------------------------------------------------------------------------
// TCollectedShapeList

TCollectedShapeList::TCollectedShapeList(bool AOwnsItems) : FOwnsItems(AOwnsItems) {}

TCollectedShapeList::~TCollectedShapeList() = default;

TCollectedShape* TCollectedShapeList::AddNew() {
  if (!FOwnsItems) throw EInternalError("TCollectedShapeList.AddNew: the list does not own its items");
  const size_t Index = FItems.size();
  // Records outlive Clear and are used again in order: after five items and a Clear, the next call
  // gives record 0, reset to defaults. Sorting only permutes the first Index records within
  // FItems, so the record at Index is free. A pointer kept from before a Clear may thus come to
  // describe another shape.
  if (Index == FRecords.size()) FRecords.push_back(std::make_unique<TCollectedShape>());
  TCollectedShape* R = FRecords[Index].get();
  *R = TCollectedShape{};
  FItems.push_back(R);
  return R;
}

void TCollectedShapeList::Add(TCollectedShape* Item) {
  if (FOwnsItems) throw EInternalError("TCollectedShapeList.Add: an owning list makes its items with AddNew");
  // The list keeps only the pointer, so the item must live as long as it is listed.
  FItems.push_back(Item);
}

void TCollectedShapeList::Clear() { FItems.clear(); }

void TCollectedShapeList::SetCapacity(int32_t Value) {
  if (Value > 0) FItems.reserve(static_cast<size_t>(Value));
}

void TCollectedShapeList::SortBackToFront(const TViewVectors& ACamera, TShapeSort Sort) { SortCore(ACamera, Sort, 1); }

void TCollectedShapeList::SortFrontToBack(const TViewVectors& ACamera, TShapeSort Sort) {
  SortCore(ACamera, Sort, -1);
}

// The classic quicksort with the middle element as pivot (not stable). The scans stop at the
// range's ends, so that a custom comparison that contradicts itself cannot run past them.
template <class TCompare>
void TCollectedShapeList::QuickSort(int32_t L, int32_t R, const TCompare& Compare) {
  int32_t I;
  do {
    I = L;
    int32_t J = R;
    // The pivot is held as an item, not as a place, because the swaps below may move it.
    TCollectedShape* P = FItems[static_cast<size_t>((L + R) / 2)];
    do {
      while (I < R && Compare(P, FItems[static_cast<size_t>(I)]) > 0) ++I;
      while (J > L && Compare(P, FItems[static_cast<size_t>(J)]) < 0) --J;
      // Items equal to the pivot are swapped as well; this moves both indexes on, so the loop ends
      // even when all items compare equal.
      if (I <= J) {
        std::swap(FItems[static_cast<size_t>(I)], FItems[static_cast<size_t>(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    // The left part is sorted by recursion and the right part by the next turn of the outer loop.
    if (L < J) QuickSort(L, J, Compare);
    L = I;
  } while (I < R);
}

template <class TCompare>
void TCollectedShapeList::SortByKeys(bool WithBoxes, int32_t Sign, const TCompare& Compare) {
  const size_t N = FItems.size();
  FSortKeys.resize(N);
  for (size_t I = 0; I < N; ++I) {
    const TCollectedShape* C = FItems[I];
    const bool Keyed = !WithBoxes || C->SortHasBox;
    uint32_t Bits = 0;
    // The key's exact bits are stored, with bit 32 telling that there is a key: 1.0 becomes
    // 0x13F800000, and an item without a box becomes 0, whatever its SortKey still holds.
    // Comparing bits also lets a NaN match itself.
    if (Keyed) std::memcpy(&Bits, &C->SortKey, sizeof(Bits));
    FSortKeys[I] = uint64_t{Bits} | (uint64_t{Keyed} << 32);
  }
  // Kinds run from 0 to 3, for example 3 for boxes sorted back to front. 2D and 3D sorts share a
  // kind, since their comparison is the same and only the keys differ.
  const int32_t Kind = (WithBoxes ? 2 : 0) + (Sign > 0 ? 1 : 0);
  FSortScratch.assign(FItems.begin(), FItems.end());
  // The comparison depends on nothing but keys and kind, so equal input at every place gives the
  // same permutation as last time. It is applied directly, even if the items themselves are other
  // ones.
  if (Kind == FKeptKind && FSortKeys == FKeptKeys) {
    for (size_t I = 0; I < N; ++I) FItems[I] = FSortScratch[static_cast<size_t>(FKeptOrder[I])];
    return;
  }
  QuickSort(0, static_cast<int32_t>(N) - 1, Compare);
  // Where each item came from: found by the items themselves, so an item held twice keeps
  // nothing.
  FKeptKind = -1;
  FSortPlaces.resize(N);
  for (size_t I = 0; I < N; ++I) FSortPlaces[I] = {FSortScratch[I], static_cast<int32_t>(I)};
  using TPlace = std::pair<TCollectedShape*, int32_t>;
  const auto ByItem = [](const TPlace& A, const TPlace& B) {
    // std::less gives a total order for pointers into separate allocations, which the plain
    // operator does not promise.
    return std::less<const TCollectedShape*>()(A.first, B.first);
  };
  std::sort(FSortPlaces.begin(), FSortPlaces.end(), ByItem);
  for (size_t I = 1; I < N; ++I)
    if (FSortPlaces[I].first == FSortPlaces[I - 1].first) return;
  FKeptOrder.resize(N);
  for (size_t I = 0; I < N; ++I) {
    const auto It = std::lower_bound(FSortPlaces.begin(), FSortPlaces.end(), std::make_pair(FItems[I], int32_t{0}), ByItem);
    // The old place of the item now at I: if A, B, C became C, A, B, the kept order is 2, 0, 1.
    FKeptOrder[I] = It->second;
  }
  FKeptKeys = FSortKeys;
  FKeptKind = Kind;
}

void TCollectedShapeList::SortCore(const TViewVectors& ACamera, TShapeSort Sort, int32_t Sign) {
  // Stored before the early return, so the camera is current even for a list too short to sort.
  Camera = ACamera;
  // Height then has no say in the distance. The shortened vector is not normalized, as a common
  // scale does not change the order.
  if (Sort == sort3DVerticalBillboards) Camera.Direction.Y = 0;
  if (FItems.size() < 2) return;
  const int32_t Last = Count() - 1;
  switch (Sort) {
    case sort2D:
    case sort3D:
    case sort3DVerticalBillboards: {
      // Back to front: 2D by the smaller Z of the box's minimum corner first, 3D by the larger
      // distance along the view first; shapes without a box go last.
      const TVector3 Direction = Camera.Direction;
      for (TCollectedShape* C : FItems) {
        const TBox3D Box = C->Shape->BoundingBox();
        C->SortHasBox = !Box.IsEmpty();
        if (!C->SortHasBox) continue;
        // A larger key comes first when sorting back to front. In 2D the sign is turned for that:
        // Z of 1 and 5 give -1 and -5, so the shape at 1 is drawn first.
        C->SortKey = Sort == sort2D ? -C->SceneTransform.TransformPoint(Box.Data[0]).Z
                                    : TVector3::DotProduct(C->SceneTransform.TransformPoint(Box.Center()), Direction);
      }
      SortByKeys(true, Sign, [Sign](const TCollectedShape* A, const TCollectedShape* B) -> int32_t {
        int32_t R;
        if (A->SortHasBox != B->SortHasBox)
          R = A->SortHasBox ? -1 : 1;
        else if (!A->SortHasBox || A->SortKey == B->SortKey)
          R = 0;
        else
          R = A->SortKey > B->SortKey ? -1 : 1;
        // Sign reverses the whole order, so front to back puts the shapes without a box first.
        return R * Sign;
      });
      break;
    }
    case sort3DOrigin:
    case sort3DGround: {
      TVector3 Direction = Camera.Direction;
      if (Sort == sort3DGround) Direction.Y = 0;
      for (TCollectedShape* C : FItems) {
        // The key comes from the shape's local origin in scene space, so no box is needed and an
        // empty shape is sorted like the others.
        const TMatrix4 M = C->SceneTransform * C->Shape->State()->Transformation.Transform;
        TVector3 Origin = M.TransformPoint(TVector3{0, 0, 0});
        if (Sort == sort3DGround) Origin.Y = 0;
        C->SortKey = TVector3::DotProduct(Origin, Direction);
      }
      SortByKeys(false, Sign, [Sign](const TCollectedShape* A, const TCollectedShape* B) -> int32_t {
        const int32_t R = A->SortKey > B->SortKey ? -1 : (A->SortKey < B->SortKey ? 1 : 0);
        return R * Sign;
      });
      break;
    }
    case sortCustom:
      // Without a handler the items stay in the order in which they were collected.
      if (!OnCustomShapeSort) return;
      // The handler's answer cannot be captured in a key, so this sort goes round the kept order
      // and runs anew each time.
      QuickSort(0, Last, [this, Sign](const TCollectedShape* A, const TCollectedShape* B) -> int32_t {
        const int32_t R = OnCustomShapeSort(Camera, A->Shape, B->Shape, A->RenderOptions, B->RenderOptions,
                                            A->SceneTransform, B->SceneTransform);
        // The answer is reversed by cases because negating the smallest 32-bit integer would
        // overflow.
        return Sign > 0 ? R : (R > 0 ? -1 : (R < 0 ? 1 : 0));
      });
      break;
    default:
      break;
  }
}

bool UseBlending(const TCollectedShape& CollectedShape) {
  const TTavrelRenderOptions* O = CollectedShape.RenderOptions;
  // Solid colour mode and missing options count as opaque, whatever the alpha channel of the
  // shape.
  if (!O || !O->Blending() || O->InternalRenderingMode() == rmSolidColor) return false;
  return CollectedShape.Shape->AlphaChannel() == acBlending;
}

}  // namespace tavrel
