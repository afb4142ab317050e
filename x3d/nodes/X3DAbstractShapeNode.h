// The base of Shape: the change kinds of its box and node fields, its active children (the
// appearance and the geometry, only with a geometry), the traverse state's current shape and
// appearance, moving the scene's shape associations when the appearance changes, and the
// generation of tangents for normal mapping. Included by x3d/nodes/generated/X3DNodesAbstract.h
// after the class it builds on; include that.
#pragma once

#include "math/TavrelBoxes.h"

namespace tavrel {

class TX3DGraphTraverseStateStack;

// A geometry index outside its coordinates, met where it cannot be skipped.
TAVREL_EXCEPTION(EInvalidGeometryIndex, EX3DError);

class TAbstractShapeNode : public TAbstractShapeNodeGen {
  TAVREL_X3D_NODE(TAbstractShapeNode, TAbstractShapeNodeGen)
 public:
  explicit TAbstractShapeNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // The declared box from "bboxCenter" and "bboxSize" (empty for the default size -1 -1 -1);
  // setting sends both fields (an empty box as the default centre and size).
  TBox3D BBox() const;
  void SetBBox(const TBox3D& Value);

  // The appearance, then the geometry, when "geometry" holds a geometry node; else nothing.
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override;
  // The value of "geometry" (without one, EnumerateActiveChildren enumerates nothing).
  const TX3DNode* TraversedGeometry() const { return FStoreFdGeometry.Value(); }
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;
  void TraverseEnd(TX3DGraphTraverseStateStack* StateStack) override;
  // The two fields the shape's traversal reads.
  void PrefetchTraverseData(bool WithChildren) const override;

  // Gives an IndexedTriangleSet with per-vertex normals and texture coordinates (one of each per
  // coordinate) a Tangent node for the material's normal texture; does nothing for other shapes.
  // An index outside the coordinates raises EInvalidGeometryIndex, the geometry unchanged.
  void GenerateTangents();

  // The render frame (RenderedFrameId) in which the rendered scene last collected a shape of
  // this node for drawing; 0 until then.
  int64_t InternalLastRenderedFrameId() const { return FInternalLastRenderedFrameId; }
  void SetInternalLastRenderedFrameId(int64_t Value) { FInternalLastRenderedFrameId = Value; }

 private:
  // Before "appearance" changes: moves the scene's associations to the new appearance and, when
  // the materials differ, to the new material.
  void AppearanceChanged(TSFNode* Field, TX3DNode* NewValue);

  int64_t FInternalLastRenderedFrameId = 0;
};

}  // namespace tavrel
