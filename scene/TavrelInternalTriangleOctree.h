// Octrees whose queries answer with triangles: the queries defined once (sphere, 2D circle, 2D
// point, box, segment, ray, the move with wall sliding, the height above ground) over an
// abstract node whose leaf tests the concrete trees supply, and the triangle octree of one
// shape, whose items are that shape's triangles in its local coordinates.
//
// Every segment or ray query takes a fresh tag (NextQueryTag) and passes it down, so that a
// triangle (its cache in TTriangle) or a shape (its mailbox) stored in several leaves is tested
// once per query.
//
// The node-level forms are written once as templates over the concrete node class, which each
// concrete node instantiates: the recursion of one tree then needs no virtual call per node.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/TavrelDelegates.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectorGeometry.h"
#include "scene/TavrelInternalOctree.h"

namespace tavrel {

class TShape;
class TBaseTrianglesOctree;

// True rejects the triangle. Sender: the queried tree.
using TTrianglesToIgnoreFunc = TDelegate<bool(TBaseTrianglesOctree* Sender, const TTriangle* Triangle)>;
// Told of every triangle of a tree.
using TEnumerateOctreeTrianglesFunc = TDelegate<void(TTriangle* Triangle)>;

// The height HeightCollision gives when nothing is below (the largest finite single).
inline constexpr float OctreeNoHeight = std::numeric_limits<float>::max();

// |A - B| <= max(1e-4 * min(|A|, |B|), 1e-4) on all three axes: the start point of a segment or
// ray that IgnoreMarginAtStart rejects.
inline bool OctreeSamePoint(const TVector3& A, const TVector3& B) { return TVector3::Equals(A, B); }

class TBaseTrianglesOctreeNode : public TOctreeNode {
  TAVREL_CLASS(TBaseTrianglesOctreeNode, TOctreeNode)
 public:
  using TOctreeNode::TOctreeNode;

  // --- leaf tests (the concrete trees)

  virtual TTriangle* SphereCollisionLeaf(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                                         const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  virtual TTriangle* SphereCollision2DLeaf(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                                           const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  virtual TTriangle* PointCollision2DLeaf(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  virtual TTriangle* BoxCollisionLeaf(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  // IntersectionDistance: the segment parameter (0 at Pos1, 1 at Pos2).
  virtual TTriangle* SegmentCollisionLeaf(TVector3& Intersection, float& IntersectionDistance, const TVector3& Pos1,
                                          const TVector3& Pos2, int64_t Tag, bool ReturnClosestIntersection,
                                          const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  // IntersectionDistance: the ray parameter, in units of RayDirection.
  virtual TTriangle* RayCollisionLeaf(TVector3& Intersection, float& IntersectionDistance, const TVector3& RayOrigin,
                                      const TVector3& RayDirection, int64_t Tag, bool ReturnClosestIntersection,
                                      const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;

  // --- node forms (a leaf runs its leaf test); the Is forms tell whether anything was found

  virtual TTriangle* SphereCollision(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                                     const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  bool IsSphereCollision(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                         const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
    return SphereCollision(Pos, Radius, TriangleToIgnore, TrianglesToIgnoreFunc) != nullptr;
  }
  virtual TTriangle* SphereCollision2D(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                                       const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  bool IsSphereCollision2D(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                           const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
    return SphereCollision2D(Pos2D, Radius, TriangleToIgnore, TrianglesToIgnoreFunc) != nullptr;
  }
  virtual TTriangle* PointCollision2D(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  bool IsPointCollision2D(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
    return PointCollision2D(Point2D, TriangleToIgnore, TrianglesToIgnoreFunc) != nullptr;
  }
  virtual TTriangle* BoxCollision(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                                  const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  bool IsBoxCollision(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
    return BoxCollision(Box, TriangleToIgnore, TrianglesToIgnoreFunc) != nullptr;
  }
  virtual TTriangle* SegmentCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& Pos1,
                                      const TVector3& Pos2, int64_t Tag, bool ReturnClosestIntersection,
                                      const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  bool IsSegmentCollision(const TVector3& Pos1, const TVector3& Pos2, int64_t Tag, const TTriangle* TriangleToIgnore,
                          bool IgnoreMarginAtStart, const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
    TVector3 Intersection;
    float Distance;
    return SegmentCollision(Intersection, Distance, Pos1, Pos2, Tag, false, TriangleToIgnore, IgnoreMarginAtStart,
                            TrianglesToIgnoreFunc) != nullptr;
  }
  virtual TTriangle* RayCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& RayOrigin,
                                  const TVector3& RayDirection, int64_t Tag, bool ReturnClosestIntersection,
                                  const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                  const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) = 0;
  bool IsRayCollision(const TVector3& RayOrigin, const TVector3& RayDirection, int64_t Tag,
                      const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
    TVector3 Intersection;
    float Distance;
    return RayCollision(Intersection, Distance, RayOrigin, RayDirection, Tag, false, TriangleToIgnore,
                        IgnoreMarginAtStart, TrianglesToIgnoreFunc) != nullptr;
  }

 protected:
  // --- the node forms, for a tree whose nodes are all TNode (calling TNode's leaf tests and
  // recursing without virtual calls)

  template <class TNode>
  static TNode* Child(TNode* Node, int X, int Y, int Z) {
    return static_cast<TNode*>(Node->TreeSubNodes(X != 0, Y != 0, Z != 0));
  }

  // The children in the ranges of the box, in index order; the first non-nil Test result.
  template <class TNode, class TTest>
  static TTriangle* VisitRange(TNode* Node, const int (&Low)[3], const int (&High)[3], TTest&& Test) {
    for (int X = Low[0]; X <= High[0]; ++X)
      for (int Y = Low[1]; Y <= High[1]; ++Y)
        for (int Z = Low[2]; Z <= High[2]; ++Z)
          if (TTriangle* R = Test(Child(Node, X, Y, Z))) return R;
    return nullptr;
  }

  template <class TNode>
  static TTriangle* SphereCollisionOf(TNode* Node, const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                                      const TTrianglesToIgnoreFunc& Func) {
    if (Node->IsLeaf()) return Node->TNode::SphereCollisionLeaf(Pos, Radius, TriangleToIgnore, Func);
    int Low[3], High[3];
    const TVector3 R{Radius, Radius, Radius};
    Node->SubnodesWithBox(Box3D(Pos - R, Pos + R), Low, High);
    return VisitRange(Node, Low, High,
                      [&](TNode* C) { return SphereCollisionOf(C, Pos, Radius, TriangleToIgnore, Func); });
  }

  template <class TNode>
  static TTriangle* SphereCollision2DOf(TNode* Node, const TVector2& Pos2D, float Radius,
                                        const TTriangle* TriangleToIgnore, const TTrianglesToIgnoreFunc& Func) {
    if (Node->IsLeaf()) return Node->TNode::SphereCollision2DLeaf(Pos2D, Radius, TriangleToIgnore, Func);
    int Low[3], High[3];
    const TVector2 R{Radius, Radius};
    Node->SubnodesWithBox2D(Pos2D - R, Pos2D + R, Low, High);
    return VisitRange(Node, Low, High,
                      [&](TNode* C) { return SphereCollision2DOf(C, Pos2D, Radius, TriangleToIgnore, Func); });
  }

  template <class TNode>
  static TTriangle* PointCollision2DOf(TNode* Node, const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                                       const TTrianglesToIgnoreFunc& Func) {
    if (Node->IsLeaf()) return Node->TNode::PointCollision2DLeaf(Point2D, TriangleToIgnore, Func);
    int Low[3], High[3];
    Node->SubnodesWithBox2D(Point2D, Point2D, Low, High);
    return VisitRange(Node, Low, High,
                      [&](TNode* C) { return PointCollision2DOf(C, Point2D, TriangleToIgnore, Func); });
  }

  template <class TNode>
  static TTriangle* BoxCollisionOf(TNode* Node, const TBox3D& Box, const TTriangle* TriangleToIgnore,
                                   const TTrianglesToIgnoreFunc& Func) {
    if (Node->IsLeaf()) return Node->TNode::BoxCollisionLeaf(Box, TriangleToIgnore, Func);
    int Low[3], High[3];
    Node->SubnodesWithBox(Box, Low, High);
    return VisitRange(Node, Low, High, [&](TNode* C) { return BoxCollisionOf(C, Box, TriangleToIgnore, Func); });
  }

  // Segments (IsSegment: Second is Pos2) and rays (Second is the direction), front to back.
  template <class TNode, bool IsSegment>
  static TTriangle* LineCollisionOf(TNode* Node, TVector3& Intersection, float& IntersectionDistance,
                                    const TVector3& Origin, const TVector3& Second, int64_t Tag, bool Closest,
                                    const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                    const TTrianglesToIgnoreFunc& Func);
};

// The children a segment or ray visits in a node, front to back (at most four).
struct TOctreeLineWalk {
  TOctreeSubnodeIndex Children[4];
  int Count = 0;
};

// Fills Walk for a node of Box and Middle entered at Entrance; false when the line misses the
// box. IsSegment: Second is the segment's end, else the ray direction. SplitAxes: the node's
// (the axes it does not halve are never crossed).
bool OctreeLineWalk(TOctreeLineWalk& Walk, const TBox3D& Box, const TVector3& Middle, const TVector3& Origin,
                    const TVector3& Second, bool IsSegment, uint8_t SplitAxes = 7);

// Whether P lies in Box grown by 0.001 on every side (in double precision); never in an empty
// box.
inline bool OctreeBoxContainsGrown(const TBox3D& Box, const TVector3& P) {
  if (Box.IsEmpty()) return false;
  constexpr double Margin = 0.001;
  for (int A = 0; A < 3; ++A) {
    const double V = P[A];
    if (!(static_cast<double>(Box.Data[0][A]) - Margin <= V && V <= static_cast<double>(Box.Data[1][A]) + Margin))
      return false;
  }
  return true;
}

template <class TNode, bool IsSegment>
TTriangle* TBaseTrianglesOctreeNode::LineCollisionOf(TNode* Node, TVector3& Intersection,
                                                     float& IntersectionDistance, const TVector3& Origin,
                                                     const TVector3& Second, int64_t Tag, bool Closest,
                                                     const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                                     const TTrianglesToIgnoreFunc& Func) {
  if (Node->IsLeaf()) {
    if constexpr (IsSegment)
      return Node->TNode::SegmentCollisionLeaf(Intersection, IntersectionDistance, Origin, Second, Tag, Closest,
                                               TriangleToIgnore, IgnoreMarginAtStart, Func);
    else
      return Node->TNode::RayCollisionLeaf(Intersection, IntersectionDistance, Origin, Second, Tag, Closest,
                                           TriangleToIgnore, IgnoreMarginAtStart, Func);
  }
  TOctreeLineWalk Walk;
  if (!OctreeLineWalk(Walk, Node->Box(), Node->MiddlePoint(), Origin, Second, IsSegment, Node->SplitAxes()))
    return nullptr;
  // The children lie anywhere in memory: ask for all of them before descending into the first.
  for (int I = 0; I < Walk.Count; ++I) {
    const TOctreeSubnodeIndex& S = Walk.Children[I];
    Child(Node, S.Upper[0], S.Upper[1], S.Upper[2])->PrefetchNode();
  }
  // The closest hit of the children asked; a hit outside its own child (a triangle larger than
  // the child) does not stop the walk, a later child may hold a nearer one.
  TTriangle* Result = nullptr;
  for (int I = 0; I < Walk.Count; ++I) {
    const TOctreeSubnodeIndex& S = Walk.Children[I];
    TNode* C = Child(Node, S.Upper[0], S.Upper[1], S.Upper[2]);
    TVector3 ChildIntersection;
    float ChildDistance = 0;
    TTriangle* R = LineCollisionOf<TNode, IsSegment>(C, ChildIntersection, ChildDistance, Origin, Second, Tag,
                                                     Closest, TriangleToIgnore, IgnoreMarginAtStart, Func);
    if (!R) continue;
    if (!Result || ChildDistance < IntersectionDistance) {
      Result = R;
      Intersection = ChildIntersection;
      IntersectionDistance = ChildDistance;
    }
    if (!Closest || OctreeBoxContainsGrown(C->Box(), ChildIntersection)) break;
  }
  return Result;
}

// The common tree of the triangle and shape octrees: the queries from the root.
class TBaseTrianglesOctree : public TOctree {
  TAVREL_CLASS(TBaseTrianglesOctree, TOctree)
 public:
  using TOctree::TOctree;

  virtual void EnumerateTriangles(const TEnumerateOctreeTrianglesFunc& Func) = 0;
  virtual int32_t TrianglesCount() = 0;

  TBaseTrianglesOctreeNode* Root() const { return static_cast<TBaseTrianglesOctreeNode*>(TreeRoot()); }

  TTriangle* SphereCollision(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                             const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->SphereCollision(Pos, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  bool IsSphereCollision(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                         const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->IsSphereCollision(Pos, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  TTriangle* SphereCollision2D(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                               const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->SphereCollision2D(Pos2D, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  bool IsSphereCollision2D(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                           const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->IsSphereCollision2D(Pos2D, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  TTriangle* PointCollision2D(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->PointCollision2D(Point2D, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  bool IsPointCollision2D(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->IsPointCollision2D(Point2D, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  TTriangle* BoxCollision(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->BoxCollision(Box, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  bool IsBoxCollision(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->IsBoxCollision(Box, TriangleToIgnore, TrianglesToIgnoreFunc);
  }

  TTriangle* SegmentCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& Pos1,
                              const TVector3& Pos2, bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                              bool IgnoreMarginAtStart, const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->SegmentCollision(Intersection, IntersectionDistance, Pos1, Pos2, NextQueryTag(),
                                    ReturnClosestIntersection, TriangleToIgnore, IgnoreMarginAtStart,
                                    TrianglesToIgnoreFunc);
  }
  TTriangle* SegmentCollision(TVector3& Intersection, const TVector3& Pos1, const TVector3& Pos2,
                              bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                              bool IgnoreMarginAtStart, const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    float Distance;
    return SegmentCollision(Intersection, Distance, Pos1, Pos2, ReturnClosestIntersection, TriangleToIgnore,
                            IgnoreMarginAtStart, TrianglesToIgnoreFunc);
  }
  bool IsSegmentCollision(const TVector3& Pos1, const TVector3& Pos2, const TTriangle* TriangleToIgnore,
                          bool IgnoreMarginAtStart, const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->IsSegmentCollision(Pos1, Pos2, NextQueryTag(), TriangleToIgnore, IgnoreMarginAtStart,
                                      TrianglesToIgnoreFunc);
  }

  TTriangle* RayCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& RayOrigin,
                          const TVector3& RayDirection, bool ReturnClosestIntersection,
                          const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    return Root()->RayCollision(Intersection, IntersectionDistance, RayOrigin, RayDirection, NextQueryTag(),
                                ReturnClosestIntersection, TriangleToIgnore, IgnoreMarginAtStart,
                                TrianglesToIgnoreFunc);
  }
  TTriangle* RayCollision(float& IntersectionDistance, const TVector3& RayOrigin, const TVector3& RayDirection,
                          bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    TVector3 Intersection;
    return RayCollision(Intersection, IntersectionDistance, RayOrigin, RayDirection, ReturnClosestIntersection,
                        TriangleToIgnore, IgnoreMarginAtStart, TrianglesToIgnoreFunc);
  }
  TTriangle* RayCollision(const TVector3& RayOrigin, const TVector3& RayDirection, bool ReturnClosestIntersection,
                          const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr) {
    float Distance;
    return RayCollision(Distance, RayOrigin, RayDirection, ReturnClosestIntersection, TriangleToIgnore,
                        IgnoreMarginAtStart, TrianglesToIgnoreFunc);
  }

  // Whether the move from OldPos to ProposedNewPos is allowed, NewPos where it ends: with
  // IsRadius a sphere of Radius slides along the walls it meets; else the segment and NewBox
  // decide and NewPos is ProposedNewPos.
  bool MoveCollision(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos, bool IsRadius,
                     float Radius, const TBox3D& OldBox, const TBox3D& NewBox, const TTriangle* TriangleToIgnore,
                     const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr);
  // The move without sliding: the segment must be free, and then the sphere at ProposedNewPos
  // (IsRadius) or NewBox. OldBox is not used.
  bool MoveAllowedSimple(const TVector3& OldPos, const TVector3& ProposedNewPos, bool IsRadius, float Radius,
                         const TBox3D& OldBox, const TBox3D& NewBox, const TTriangle* TriangleToIgnore,
                         const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr);
  // The closest triangle below Position (along -GravityUp) and its distance (in units of
  // GravityUp), OctreeNoHeight and nullptr when there is none.
  bool HeightCollision(const TVector3& Position, const TVector3& GravityUp, float& Height,
                       const TTriangle*& GroundItem, const TTriangle* TriangleToIgnore,
                       const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc = nullptr);

 private:
  bool SlideAlongBlocker(bool ByIntersection, const TTriangle* Blocker, const TVector3& P, const TVector3& OldPos,
                         const TVector3& ProposedNewPos, TVector3& NewPos, float Radius, const TBox3D& OldBox,
                         const TBox3D& NewBox, const TTriangle* TriangleToIgnore,
                         const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc);
  bool PushAwayFromBlocker(const TTriangle* Blocker, const TVector3& OldPos, const TVector3& ProposedNewPos,
                           TVector3& NewPos, float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                           const TTriangle* TriangleToIgnore, const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc);
};

// ---------------------------------------------------------------------------------------------
// The triangle octree of one shape

class TTriangleOctree;

class TTriangleOctreeNode final : public TBaseTrianglesOctreeNode {
  TAVREL_CLASS(TTriangleOctreeNode, TBaseTrianglesOctreeNode)
 public:
  using TBaseTrianglesOctreeNode::TBaseTrianglesOctreeNode;

  TTriangleOctree* Tree() const;

  TBox3D ItemBox(int32_t ItemIndex) override;
  // The children in the range of the triangle's box that the triangle really touches (all of
  // the range when limited precision finds none).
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

  TTriangle* SphereCollision(const TVector3& Pos, float Radius, const TTriangle* TriangleToIgnore,
                             const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return SphereCollisionOf(this, Pos, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  TTriangle* SphereCollision2D(const TVector2& Pos2D, float Radius, const TTriangle* TriangleToIgnore,
                               const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return SphereCollision2DOf(this, Pos2D, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  TTriangle* PointCollision2D(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return PointCollision2DOf(this, Point2D, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  TTriangle* BoxCollision(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return BoxCollisionOf(this, Box, TriangleToIgnore, TrianglesToIgnoreFunc);
  }
  TTriangle* SegmentCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& Pos1,
                              const TVector3& Pos2, int64_t Tag, bool ReturnClosestIntersection,
                              const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                              const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return LineCollisionOf<TTriangleOctreeNode, true>(this, Intersection, IntersectionDistance, Pos1, Pos2, Tag,
                                                      ReturnClosestIntersection, TriangleToIgnore,
                                                      IgnoreMarginAtStart, TrianglesToIgnoreFunc);
  }
  TTriangle* RayCollision(TVector3& Intersection, float& IntersectionDistance, const TVector3& RayOrigin,
                          const TVector3& RayDirection, int64_t Tag, bool ReturnClosestIntersection,
                          const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                          const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) override {
    return LineCollisionOf<TTriangleOctreeNode, false>(this, Intersection, IntersectionDistance, RayOrigin,
                                                       RayDirection, Tag, ReturnClosestIntersection,
                                                       TriangleToIgnore, IgnoreMarginAtStart, TrianglesToIgnoreFunc);
  }
};

class TTriangleOctree : public TBaseTrianglesOctree {
  TAVREL_CLASS(TTriangleOctree, TBaseTrianglesOctree)
 public:
  TTriangleOctree(const TOctreeLimits& Limits, const TBox3D& RootBox);
  ~TTriangleOctree() override;

  // The triangles; an item index is a position here.
  TTriangleList& Triangles() { return *FTriangles; }
  const TTriangleList& Triangles() const { return *FTriangles; }

  // Appends the triangle (TTriangle::Init) and adds it at the root; false, storing nothing, for
  // a degenerate triangle. EOctreeMaxDuplicationError passes on.
  bool AddItemTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal,
                       const TTriangle4& TexCoord, const TFaceIndex& Face);
  // AddItemTriangle in the form of a triangle event (the shape's triangulation feeds it).
  void AddItemTriangleEvent(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal,
                            const TTriangle4& TexCoord, const TFaceIndex& Face) {
    AddItemTriangle(Shape, Position, Normal, TexCoord, Face);
  }

  int32_t TotalItemsInOctree() override { return static_cast<int32_t>(FTriangles->Count()); }
  int32_t TrianglesCount() override { return static_cast<int32_t>(FTriangles->Count()); }
  // Each triangle in order.
  void EnumerateTriangles(const TEnumerateOctreeTrianglesFunc& Func) override;
  // Each triangle in order, its world geometry updated first (TriangleUpdateWorld).
  void EnumerateTrianglesUpdateWorld(const TEnumerateOctreeTrianglesFunc& Func);
  std::string StatisticsBonus() override;

 private:
  std::unique_ptr<TTriangleList> FTriangles;
};

inline TTriangleOctree* TTriangleOctreeNode::Tree() const { return static_cast<TTriangleOctree*>(ParentTree()); }

}  // namespace tavrel
