/*
 * Answers triangle queries over a list of shapes by handing each one to the triangle octrees of
 * the shapes in a leaf. Items are positions in FShapesList, which the tree copies at construction,
 * so a leaf's index leads to a shape, its transformation and its own octree. Volume and point
 * queries stop at the first triangle found, while segments and rays can go through the whole leaf
 * for the nearest hit. The leaf methods convert the query to local coordinates, and the node forms
 * that callers use refresh the world geometry of the hit triangle.
 */
#include "scene/TavrelInternalShapeOctree.h"

#include "base/TavrelFormat.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TShapeOctreeNode

TBox3D TShapeOctreeNode::ItemBox(int32_t ItemIndex) {
  // The small margin gives a flat shape's box some thickness, so a shape lying exactly on a
  // dividing plane is not lost to rounding.
  TBox3D Box = Tree()->ShapesList()[ItemIndex]->BoundingBox();
  Box.Grow(1e-4f);
  return Box;
}

// Goes by the box alone, with no finer test, so one shape can land in up to eight children. Low
// {0, 0, 1} and High {1, 0, 1} give the children (0, 0, 1) and (1, 0, 1).
void TShapeOctreeNode::PutItemIntoSubNodes(int32_t ItemIndex) {
  int Low[3], High[3];
  SubnodesWithBox(ItemBox(ItemIndex), Low, High);
  for (int X = Low[0]; X <= High[0]; ++X)
    for (int Y = Low[1]; Y <= High[1]; ++Y)
      for (int Z = Low[2]; Z <= High[2]; ++Z) TreeSubNodes(X, Y, Z)->AddItem(ItemIndex);
}

// Each shape of the leaf with a triangle octree (shapes without one are skipped), in order, until
// Test gives a triangle.
template <class TTest>
static TTriangle* ShapeOctreeLeafFirst(TShapeOctreeNode* Node, TTest&& Test) {
  const TShapeList& Shapes = Node->Tree()->ShapesList();
  for (int32_t Index : *Node->ItemsIndices()) {
    TShape* Shape = Shapes[Index];
    TTriangleOctree* Octree = Shape->InternalOctreeTriangles();
    if (!Octree) continue;
    // The search ends at the first hit in item order, which need not be the nearest one.
    if (TTriangle* R = Test(Shape, *Octree, Shape->State()->Transformation)) return R;
  }
  return nullptr;
}

TTriangle* TShapeOctreeNode::SphereCollisionLeaf(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                                                 const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return ShapeOctreeLeafFirst(this, [&](TShape*, TTriangleOctree& Octree, const TTransformation& T) {
    // With an even scale the sphere stays a sphere: at Scale 2 a scene radius of 1 becomes 0.5 in
    // local units, matching the centre taken through the inverse transform.
    if (T.UniformScale)
      return Octree.Root()->SphereCollision(T.InverseTransform.TransformPoint(Pos), Radius / T.Scale,
                                            TriangleToIgnore, TrianglesToIgnoreFunc);
    // A sphere scaled unevenly is no sphere: its box answers, in local coordinates.
    return Octree.Root()->BoxCollision(Box3DAroundPointRadius(Pos, Radius).Transform(T.InverseTransform),
                                       TriangleToIgnore, TrianglesToIgnoreFunc);
  });
}

TTriangle* TShapeOctreeNode::SphereCollision2DLeaf(const TVector2& Pos2D, float Radius,
                                                   const TTriangle* TriangleToIgnore,
                                                   const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return ShapeOctreeLeafFirst(this, [&](TShape*, TTriangleOctree& Octree, const TTransformation& T) {
    return Octree.Root()->SphereCollision2D(T.InverseTransform.MultPoint2D(Pos2D), Radius / T.Scale,
                                            TriangleToIgnore, TrianglesToIgnoreFunc);
  });
}

TTriangle* TShapeOctreeNode::PointCollision2DLeaf(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                                                  const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return ShapeOctreeLeafFirst(this, [&](TShape*, TTriangleOctree& Octree, const TTransformation& T) {
    return Octree.Root()->PointCollision2D(T.InverseTransform.MultPoint2D(Point2D), TriangleToIgnore,
                                           TrianglesToIgnoreFunc);
  });
}

TTriangle* TShapeOctreeNode::BoxCollisionLeaf(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return ShapeOctreeLeafFirst(this, [&](TShape*, TTriangleOctree& Octree, const TTransformation& T) {
    return Octree.Root()->BoxCollision(Box.Transform(T.InverseTransform), TriangleToIgnore, TrianglesToIgnoreFunc);
  });
}

// Segments and rays: every shape answers in its own coordinates (through its mailbox); the
// first hit, or the one with the smallest parameter (the same in every coordinate system, as the
// transforms are affine), taken back to scene coordinates.
template <bool IsSegment>
static TTriangle* ShapeOctreeLeafLine(TShapeOctreeNode* Node, TVector3& Intersection, float& Distance,
                                      const TVector3& Origin, const TVector3& Second, int64_t Tag, bool Closest,
                                      const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                      const TTrianglesToIgnoreFunc& Func) {
  const TShapeList& Shapes = Node->Tree()->ShapesList();
  TTriangle* Result = nullptr;
  Distance = 0;
  for (int32_t Index : *Node->ItemsIndices()) {
    TShape* Shape = Shapes[Index];
    const TMatrix4& Inverse = Shape->State()->Transformation.InverseTransform;
    TVector3 Hit;
    float HitDistance = 0;
    TTriangle* R;
    // A segment's second argument is a point and is moved like the first; a ray's is a direction,
    // which must not pick up the translation. The direction is not normalised per shape, which
    // keeps the parameters comparable: in a shape scaled by 2, a hit 10 units away along a unit
    // ray is 5 local units away along a direction of length 0.5, again parameter 10.
    if constexpr (IsSegment)
      R = Shape->SegmentCollision(Tag, Hit, HitDistance, Inverse.TransformPoint(Origin), Inverse.TransformPoint(Second),
                                  Closest, TriangleToIgnore, IgnoreMarginAtStart, Func);
    else
      R = Shape->RayCollision(Tag, Hit, HitDistance, Inverse.TransformPoint(Origin),
                              Inverse.TransformDirection(Second), Closest, TriangleToIgnore, IgnoreMarginAtStart,
                              Func);
    if (!R) continue;
    // Distance starts at 0, so the first hit has to be accepted through the null test; a positive
    // distance would never be smaller. On equal distances the earlier item stays.
    if (!Result || HitDistance < Distance) {
      Result = R;
      Intersection = Hit;
      Distance = HitDistance;
    }
    if (!Closest) break;
  }
  // Until here Intersection is in the local space of the shape that was hit, so it goes back
  // through that shape's transform, once and after the loop. Distance needs no conversion. Without
  // a hit Intersection is left as the caller passed it.
  if (Result) Intersection = Result->Shape->State()->Transformation.Transform.TransformPoint(Intersection);
  return Result;
}

TTriangle* TShapeOctreeNode::SegmentCollisionLeaf(TVector3& Intersection, float& IntersectionDistance,
                                                  const TVector3& Pos1, const TVector3& Pos2, int64_t Tag,
                                                  bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                                                  bool IgnoreMarginAtStart,
                                                  const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  // Both ends go on as points, unlike in the triangle octree, which takes the difference, because
  // each end has to pass through the inverse transform.
  return ShapeOctreeLeafLine<true>(this, Intersection, IntersectionDistance, Pos1, Pos2, Tag,
                                   ReturnClosestIntersection, TriangleToIgnore, IgnoreMarginAtStart,
                                   TrianglesToIgnoreFunc);
}

TTriangle* TShapeOctreeNode::RayCollisionLeaf(TVector3& Intersection, float& IntersectionDistance,
                                              const TVector3& RayOrigin, const TVector3& RayDirection, int64_t Tag,
                                              bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                                              bool IgnoreMarginAtStart,
                                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return ShapeOctreeLeafLine<false>(this, Intersection, IntersectionDistance, RayOrigin, RayDirection, Tag,
                                    ReturnClosestIntersection, TriangleToIgnore, IgnoreMarginAtStart,
                                    TrianglesToIgnoreFunc);
}

// ---------------------------------------------------------------------------------------------
// TShapeOctree

TShapeOctree::TShapeOctree(const TOctreeLimits& Limits, const TBox3D& RootBox, const TShapeList& Shapes)
    : TBaseTrianglesOctree(Limits, RootBox, OctreeNodeClassOf<TShapeOctreeNode>(), true),
      FShapesList(new TShapeList) {
  // Copies the pointers, not the shapes, so the shapes must outlive the tree's use of them. Later
  // changes to the caller's list do not shift the item indexes.
  FShapesList->AddRange(Shapes);
}

TShapeOctree::~TShapeOctree() {
  if (FOwnsShapesList) delete FShapesList;
}

// Summed afresh on each call. A shape without a triangle octree adds nothing, and one that lies in
// several leaves counts once, as the list is walked and not the tree.
int32_t TShapeOctree::TrianglesCount() {
  int32_t Result = 0;
  for (TShape* Shape : *FShapesList)
    if (TTriangleOctree* Octree = Shape->InternalOctreeTriangles()) Result += Octree->TrianglesCount();
  return Result;
}

void TShapeOctree::EnumerateTriangles(const TEnumerateOctreeTrianglesFunc& Func) {
  for (TShape* Shape : *FShapesList)
    if (TTriangleOctree* Octree = Shape->InternalOctreeTriangles()) Octree->EnumerateTrianglesUpdateWorld(Func);
}

std::string TShapeOctree::StatisticsBonus() {
  const int32_t Count = FShapesList->Count();
  // Returning early also keeps the average below from dividing by zero. With 10 shapes and 25 leaf
  // items it reports 2.5.
  if (Count == 0) return "\r\n\r\n  Empty octree - scene has no Shapes, i.e. no visible nodes.\r\n";
  return "\r\n" + Format("  %d items (=Shapes) defined for octree, %d items in octree's leafs\r\n"
                         "  - so each shape is present in tree about %f times.\r\n"
                         "  (Not counting shapes duplicated in internal nodes.)\r\n",
                         Count, TotalItemsInLeafs, static_cast<double>(TotalItemsInLeafs) / Count);
}

}  // namespace tavrel
