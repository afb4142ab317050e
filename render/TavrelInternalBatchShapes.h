// Dynamic batching: compatible simple indexed meshes of a pass are merged, every frame, into a
// fixed pool of internal shapes (coordinates in world space, indices shifted), each drawn with one
// draw call. Opaque shapes merge whatever their order; blended ones only when they are adjacent
// in the sorted order, so that back-to-front drawing is kept.
#pragma once

#include <cstdint>
#include <memory>

#include "render/TavrelGLShapes.h"

namespace tavrel {

class TGroupNode;

class TBatchShapes {
 public:
  static constexpr int32_t MergeSlots = 8;
  // Face sets and triangle sets, each without and with texture coordinates.
  static constexpr int32_t GeometryKinds = 4;

  TBatchShapes();
  // Gives back the pool shapes' GL resources (the context must be current when they have any).
  ~TBatchShapes();
  TBatchShapes(const TBatchShapes&) = delete;
  TBatchShapes& operator=(const TBatchShapes&) = delete;

  // What to draw after Commit: merged pool shapes and taken shapes that stayed alone, in the
  // order in which they were settled.
  TCollectedShapeList Collected{false};
  // Set by the shapes renderer for a blended pass.
  bool BlendedPass = false;

  // Whether the batch took the shape (the caller then does not draw it now).
  bool Collect(TCollectedShape* Shape);
  // Settles the slots of the pass: shapes that stayed alone join Collected, merged pool shapes
  // reload their geometry.
  void Commit();
  // After drawing: empties Collected and lets the pool shapes forget their appearances.
  void FreeCollected();

  static constexpr int32_t PoolShapesCount() { return GeometryKinds * MergeSlots; }
  // Of slot Index mod MergeSlots in kind Index div MergeSlots.
  TGLShape* PoolShape(int32_t Index) const;
  void GLContextClose();

  // The geometry kind of a shape that can be batched, else -1.
  static int32_t GeometryKind(TCollectedShape* Shape);
  // Whether A and B may share one draw.
  static bool Compatible(TCollectedShape* A, TCollectedShape* B);

 private:
  void MergeInto(int32_t Kind, TCollectedShape* Pool, TCollectedShape* Shape, bool First);
  void StartMerge(int32_t Kind, int32_t Slot, TCollectedShape* First, TCollectedShape* Second);
  void FlushPending();
  void LogTooManyShapes();

  TGroupNode* FPoolNodesRoot = nullptr;
  std::unique_ptr<TGLShape> FPoolShapes[GeometryKinds][MergeSlots];
  TCollectedShape FPool[GeometryKinds][MergeSlots];
  int32_t FSlotsUsed[GeometryKinds] = {};
  TCollectedShape* FMerging[GeometryKinds][MergeSlots] = {};
  TCollectedShape* FFirstInSlot[GeometryKinds][MergeSlots] = {};
  TCollectedShape* FPending = nullptr;
  bool FPendingIsMerged = false;
  int32_t FPendingKind = 0;
  bool FTooManyShapesLogged = false;
};

}  // namespace tavrel
