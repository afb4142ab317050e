// The shapes of a rendered scene and the lists in which a render pass collects them.
//
// - TGLShape is the renderer's shape plus what the scene needs around it: preparing and
//   releasing its textures, keeping its cached vertex buffers in step with changes of its nodes,
//   releasing its GL objects when the context closes, and the per-shape state of occlusion
//   queries and batching.
// - TCollectedShape fixes the transformation and options with which a visible shape is drawn in
//   one frame; TCollectedShapeList holds the shapes of a pass and sorts them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "glbase/TavrelRenderContext.h"
#include "glbase/TavrelRenderOptions.h"
#include "math/TavrelVectors.h"
#include "render/TavrelRenderer.h"

namespace tavrel {

class TGLShape : public TX3DRendererShape {
  TAVREL_CLASS(TGLShape, TX3DRendererShape)
 public:
  using TX3DRendererShape::TX3DRendererShape;
  // Deletes the query object (the context must be current when there is one).
  ~TGLShape() override;

  // The textures are prepared.
  bool PreparedForRenderer = false;
  // The scene's octree culling marks the shapes it found during one render.
  bool VisibleInOctreeMark = false;
  // The GL query object of the shape, 0 when none.
  uint32_t OcclusionQueryId = 0;
  // A query was issued and its result has not been ignored.
  bool OcclusionQueryAsked = false;
  // The rendered-frame number in which the last query was issued.
  int64_t OcclusionQueryAskedFrameId = 0;
  // The options for the textures when set (not owned; batching pool shapes, which belong to no
  // scene); otherwise the parent scene's render options.
  TTavrelRenderOptions* RenderOptionsOverride = nullptr;
  // The parent scene's "shape resources are prepared" flag (not owned; set by the scene that
  // makes the shape): cleared when the textures must be prepared again.
  bool* ParentPreparedShapesResources = nullptr;

  // RenderOptionsOverride, else the parent scene's options; nullptr when neither is there.
  TTavrelRenderOptions* TexturesRenderOptions();
  // Prepares every texture of the shape once (until UnprepareTextures).
  void PrepareResources();
  void UnprepareTextures();
  // Gives back the textures, the cached buffers and programs and the query object.
  void GLContextClose();
  // The shape's own handling, then the cached buffers to reload and the textures to prepare
  // again by what changed.
  void ApplyChanges(bool InactiveOnly, TX3DChangeKinds Changes) override;

 protected:
  // The state names other nodes: their textures are prepared on the next render (those of the
  // nodes it named keep their resources, which their nodes own and free).
  void StateNodesReplaced() override;
  // The textures are left to their nodes, which free their resources: none is read again.
  void NodesDetaching() override;
};

// One visible shape of one frame, with what it is drawn with.
struct TCollectedShape {
  TGLShape* Shape = nullptr;
  TTavrelRenderOptions* RenderOptions = nullptr;
  // The world transformation of the shape's scene when it was collected.
  TMatrix4 SceneTransform = IdentityMatrix4;
  // The scene's transformation is treated as changing (lights are not dropped by radius).
  bool SceneTransformDynamic = false;
  TDepthRange DepthRange = drFull;
  bool ReceiveShadowVolumes = true;

  // The sort key of the last sort (computed once per shape and sort).
  float SortKey = 0;
  bool SortHasBox = false;
};

// Compares two collected shapes for sortCustom: negative puts Shape1 first.
using TShapeSortEvent =
    TDelegate<int32_t(const TViewVectors& Camera, TShape* Shape1, TShape* Shape2, TTavrelRenderOptions* RenderOptions1,
                      TTavrelRenderOptions* RenderOptions2, const TMatrix4& SceneTransform1,
                      const TMatrix4& SceneTransform2)>;

// The collected shapes of a pass. An owning list makes its records itself (AddNew) and keeps
// them for the next frames, so that collecting allocates nothing once the list has held as
// many; a list that does not own refers to the records of another.
class TCollectedShapeList {
 public:
  explicit TCollectedShapeList(bool AOwnsItems);
  ~TCollectedShapeList();
  TCollectedShapeList(const TCollectedShapeList&) = delete;
  TCollectedShapeList& operator=(const TCollectedShapeList&) = delete;

  bool OwnsItems() const { return FOwnsItems; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  TCollectedShape* operator[](int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  // Owning lists only: a cleared record at the end.
  TCollectedShape* AddNew();
  // Lists that do not own only: appends a reference.
  void Add(TCollectedShape* Item);
  // Empties the list (an owning list keeps the records for reuse).
  void Clear();
  void SetCapacity(int32_t Value);

  // The view of the last sort.
  TViewVectors Camera;
  TShapeSortEvent OnCustomShapeSort;

  // Sort in place by Sort; sortAuto and sortNone keep the order, so does sortCustom without a
  // handler.
  void SortBackToFront(const TViewVectors& ACamera, TShapeSort Sort);
  void SortFrontToBack(const TViewVectors& ACamera, TShapeSort Sort);

 private:
  void SortCore(const TViewVectors& ACamera, TShapeSort Sort, int32_t Sign);
  template <class TCompare>
  void QuickSort(int32_t L, int32_t R, const TCompare& Compare);
  // Sorts by the keys just given to the items (WithBoxes: SortHasBox counts, and the key only
  // with a box). The order depends on the keys alone, so the same keys in the same order as at
  // the last sort take the order that sort found, without sorting again.
  template <class TCompare>
  void SortByKeys(bool WithBoxes, int32_t Sign, const TCompare& Compare);

  bool FOwnsItems;
  std::vector<TCollectedShape*> FItems;
  // The keys of the last sort (key bits, box flag) in the order given, what it was (-1: nothing
  // kept), and where each place's item came from.
  std::vector<uint64_t> FKeptKeys, FSortKeys;
  int32_t FKeptKind = -1;
  std::vector<int32_t> FKeptOrder;
  std::vector<TCollectedShape*> FSortScratch;
  std::vector<std::pair<TCollectedShape*, int32_t>> FSortPlaces;
  // Owning lists: every record made so far, the first Count of them in use (in FItems).
  std::vector<std::unique_ptr<TCollectedShape>> FRecords;
};

// Whether the collected shape is drawn in the blended pass.
bool UseBlending(const TCollectedShape& CollectedShape);

}  // namespace tavrel
