// The octree of a scene's shapes. Its leaves pass every triangle query, taken into each shape's
// local coordinates, to that shape's own triangle octree; the hit triangle comes back with its
// world geometry filled in, so callers always see scene coordinates. It also walks its shapes
// by a frustum.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene/TavrelInternalTriangleOctree.h"
#include "scene/TavrelShapes.h"

namespace tavrel {

class TShapeOctree;

class TShapeOctreeNode final : public TBaseTrianglesOctreeNode {
  TAVREL_CLASS(TShapeOctreeNode, TBaseTrianglesOctreeNode)
 public:
  using TBaseTrianglesOctreeNode::TBaseTrianglesOctreeNode;

  TShapeOctree* Tree() const;

  // The shape's scene box grown by 1e-4.
  TBox3D ItemBox(int32_t ItemIndex) override;
  // Every child the item's box reaches.
  void PutItemIntoSubNodes(int32_t ItemIndex) override;

  TTriangle* SphereCollisionLeaf(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                                 const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override;
  TTriangle* SphereCollision2DLeaf(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                                   const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override;
  TTriangle* PointCollision2DLeaf(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                                  const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override;
  TTriangle* BoxCollisionLeaf(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override;
  TTriangle* SegmentCollisionLeaf(TVector3& Intersection, float& IntersectionDistance, const TVector3& Pos1,
                                  const TVector3& Pos2, int64_t Tag, bool ReturnClosestIntersection,
                                  const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                  const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override;
  TTriangle* RayCollisionLeaf(TVector3& Intersection, float& IntersectionDistance, const TVector3& RayOrigin,
                              const TVector3& RayDirection, int64_t Tag, bool ReturnClosestIntersection,
                              const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override;

  // The node forms give the hit triangle with its world geometry updated.
  TTriangle* SphereCollision(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                             const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return UpdatedWorld(SphereCollisionOf(this, Pos, Radius, TriangleToIgnore, TrianglesToIgnoreFunc));
  }
  TTriangle* SphereCollision2D(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                               const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return UpdatedWorld(SphereCollision2DOf(this, Pos2D, Radius, TriangleToIgnore, TrianglesToIgnoreFunc));
  }
  TTriangle* PointCollision2D(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return UpdatedWorld(PointCollision2DOf(this, Point2D, TriangleToIgnore, TrianglesToIgnoreFunc));
  }
  TTriangle* BoxCollision(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return UpdatedWorld(BoxCollisionOf(this, Box, TriangleToIgnore, TrianglesToIgnoreFunc));
  }
  TTriangle* SegmentCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& Pos1,
                              const TVector3& Pos2, int64_t Tag, bool ReturnClosestIntersection,
                              const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return UpdatedWorld(LineCollisionOf<TShapeOctreeNode, true>(this, Intersection, IntersectionDistance, Pos1, Pos2,
                                                                Tag, ReturnClosestIntersection, TriangleToIgnore,
                                                                IgnoreMarginAtStart, TrianglesToIgnoreFunc));
  }
  TTriangle* RayCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& RayOrigin,
                          const TVector3& RayDirection, int64_t Tag, bool ReturnClosestIntersection,
                          const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return UpdatedWorld(LineCollisionOf<TShapeOctreeNode, false>(this, Intersection, IntersectionDistance, RayOrigin,
                                                                 RayDirection, Tag, ReturnClosestIntersection,
                                                                 TriangleToIgnore, IgnoreMarginAtStart,
                                                                 TrianglesToIgnoreFunc));
  }

 private:
  static TTriangle* UpdatedWorld(TTriangle* Triangle) {
    if (Triangle) TriangleUpdateWorld(*Triangle);
    return Triangle;
  }
};

class TShapeOctree : public TBaseTrianglesOctree {
  TAVREL_CLASS(TShapeOctree, TBaseTrianglesOctree)
 public:
  // Copies Shapes; the caller adds the items (the indexes of the shapes with a non-empty box).
  TShapeOctree(const TOctreeLimits& Limits, const TBox3D& RootBox, const TShapeList& Shapes);
  ~TShapeOctree() override;

  // An item index is a position here.
  TShapeList& ShapesList() { return *FShapesList; }
  bool OwnsShapesList() const { return FOwnsShapesList; }

  int32_t TotalItemsInOctree() override { return FShapesList->Count(); }
  // The sum over the shapes' triangle octrees.
  int32_t TrianglesCount() override;
  // Every triangle of every shape, in shape order, with its world geometry updated first.
  void EnumerateTriangles(const TEnumerateOctreeTrianglesFunc& Func) override;
  std::string StatisticsBonus() override;

 private:
  TShapeList* FShapesList;
  bool FOwnsShapesList = true;
};

inline TShapeOctree* TShapeOctreeNode::Tree() const { return static_cast<TShapeOctree*>(ParentTree()); }

}  // namespace tavrel
