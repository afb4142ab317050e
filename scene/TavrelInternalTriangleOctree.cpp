/*
 * Finds collisions with single triangles in an octree and, on top of those queries, works out
 * moves and ground heights. OctreeLineWalk lists the children that a segment or ray passes, in
 * order of travel. The triangle octree's leaves keep indexes into one shared triangle list and
 * test local geometry, either stopping at the first hit or keeping the nearest. The move and
 * height code belongs to the base tree and goes through its general queries, then reads the
 * blocker's World plane. That geometry must therefore be current when a query returns, which
 * TShapeOctreeNode sees to for its hits.
 */
#include "scene/TavrelInternalTriangleOctree.h"

#include "base/TavrelFormat.h"
#include "scene/TavrelShapes.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// The walk of a segment or ray through the children of a node

bool OctreeLineWalk(TOctreeLineWalk& Walk, const TBox3D& Box, const TVector3& Middle, const TVector3& Origin,
                    const TVector3& Second, bool IsSegment, uint8_t SplitAxes) {
  // Box.TryRayEntrance needs a direction in both cases, while the segment's end stays in Second
  // for the plane tests.
  const TVector3 Direction = IsSegment ? Second - Origin : Second;
  TVector3 Entrance;
  // A line that misses the box leaves Walk untouched, so its contents count only after a true
  // result.
  if (!Box.TryRayEntrance(Entrance, Origin, Direction)) return false;

  TOctreeSubnodeIndex Start;
  // A point exactly on a middle plane belongs to the upper half at first; the cases below correct
  // this where the direction matters.
  for (int A = 0; A < 3; ++A) Start.Upper[A] = Middle[A] <= Entrance[A];

  // Per axis: whether the line crosses the middle plane within the box, and where (the
  // parameter from the entrance).
  bool Crossed[3] = {false, false, false};
  float T[3] = {0, 0, 0};
  auto PlaneCrossing = [&](int A, TVector3& Point, float& Param) {
    // Both forms measure from Entrance, not from Origin, so the parameters of the three axes can
    // be compared. The segment form also ends at Second, so a plane beyond the end is no crossing.
    return IsSegment ? TrySimplePlaneSegmentIntersection(Point, Param, A, Middle[A], Entrance, Second)
                     : TrySimplePlaneRayIntersection(Point, Param, A, Middle[A], Entrance, Direction);
  };
  for (int A = 0; A < 3; ++A) {
    TVector3 Point;
    float Param;
    // The mask holds axis 0 in bit 2 and axis 2 in bit 0: with SplitAxes 5 (binary 101), axes 0
    // and 2 are halved and axis 1 is not.
    if (!((SplitAxes >> (2 - A)) & 1)) {
      // Not halved: one child on this axis, nothing to cross.
      Start.Upper[A] = false;
    } else if (FloatsEqual(Box.Data[0][A], Box.Data[1][A])) {
      // A flat box: both halves on this axis hold the same plane, the line visits both.
      Crossed[A] = true;
      if (PlaneCrossing(A, Point, Param)) {
        T[A] = Param;
      } else {
        // With no crossing point to go by, the flip is put at the entrance. The start is the half
        // the line comes from: the lower one for a positive direction, otherwise the upper one.
        T[A] = 0;
        Start.Upper[A] = Direction[A] <= 0;
      }
    } else if (std::fabs(Entrance[A] - Middle[A]) <= SingleEpsilon && std::fabs(Direction[A]) > SingleEpsilon) {
      // Entering on the middle plane: only the half the line goes into.
      Start.Upper[A] = Direction[A] > 0;
    } else if (PlaneCrossing(A, Point, Param) && Box.Contains(Point)) {
      // The crossing has to lie in the box: a plane met after the line has left it would add a
      // child the line never enters.
      Crossed[A] = true;
      T[A] = Param;
    }
  }

  // The crossed axes by their parameter; of two equal ones the later axis first.
  int Order[3];
  int N = 0;
  int Axes[3];
  for (int A = 0; A < 3; ++A)
    if (Crossed[A]) Axes[N++] = A;
  auto PutTwo = [&](int At, int X, int Y) {
    // X < Y as axes.
    if (T[X] < T[Y]) {
      Order[At] = X;
      Order[At + 1] = Y;
    } else {
      Order[At] = Y;
      Order[At + 1] = X;
    }
  };
  if (N == 3) {
    // Picks the axis crossed first; PutTwo then sorts the other two. For T = {0.2, 0.5, 0.1}, T[1]
    // > T[0] and T[0] > T[2] give axis 2, and PutTwo(1, 0, 1) completes the order 2, 0, 1.
    const int First = T[1] > T[0] ? (T[0] > T[2] ? 2 : 0) : (T[1] > T[2] ? 2 : 1);
    Order[0] = First;
    const int R1 = First == 0 ? 1 : 0;
    const int R2 = First == 2 ? 1 : 2;
    PutTwo(1, R1, R2);
  } else if (N == 2) {
    PutTwo(0, Axes[0], Axes[1]);
  } else if (N == 1) {
    Order[0] = Axes[0];
  }

  Walk.Children[0] = Start;
  Walk.Count = 1;
  TOctreeSubnodeIndex Current = Start;
  for (int I = 0; I < N; ++I) {
    // Crossing a middle plane changes the half on that axis alone, so three crossings give at most
    // four children. From a start in the three lower halves with order 2, 0, 1, the walk visits
    // (0,0,0), (0,0,1), (1,0,1) and (1,1,1), where 1 is the upper half.
    Current.Upper[Order[I]] = !Current.Upper[Order[I]];
    Walk.Children[Walk.Count++] = Current;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TTriangleOctreeNode

namespace {

// An empty function ignores nothing, and a null TriangleToIgnore matches no real triangle.
inline bool TriangleOctreeIgnored(TBaseTrianglesOctree* Tree, const TTriangle* Triangle,
                                  const TTriangle* TriangleToIgnore, const TTrianglesToIgnoreFunc& Func) {
  return Triangle == TriangleToIgnore || (Func && Func(Tree, Triangle));
}

}  // namespace

TBox3D TTriangleOctreeNode::ItemBox(int32_t ItemIndex) {
  return TriangleBoundingBox(Tree()->Triangles().ItemPointer(ItemIndex)->Local.Triangle);
}

// The box range narrows the choice of children and an exact triangle test thins it out, so a
// slanted triangle stays out of children that its box touches but it does not.
void TTriangleOctreeNode::PutItemIntoSubNodes(int32_t ItemIndex) {
  const TTriangle3& Triangle = Tree()->Triangles().ItemPointer(ItemIndex)->Local.Triangle;
  int Low[3], High[3];
  SubnodesWithBox(TriangleBoundingBox(Triangle), Low, High);
  bool Placed = false;
  for (int X = Low[0]; X <= High[0]; ++X)
    for (int Y = Low[1]; Y <= High[1]; ++Y)
      for (int Z = Low[2]; Z <= High[2]; ++Z) {
        TOctreeNode* C = TreeSubNodes(X, Y, Z);
        if (C->Box().TriangleCollision(Triangle)) {
          C->AddItem(ItemIndex);
          Placed = true;
        }
      }
  // If rounding makes the exact test refuse all the children, the triangle goes into the whole box
  // range. Otherwise it would vanish from the tree below this node and no query could find it.
  if (Placed) return;
  for (int X = Low[0]; X <= High[0]; ++X)
    for (int Y = Low[1]; Y <= High[1]; ++Y)
      for (int Z = Low[2]; Z <= High[2]; ++Z) TreeSubNodes(X, Y, Z)->AddItem(ItemIndex);
}

// The leaf tests walk the leaf's items in order over the triangles' local geometry.
template <class TTest>
static TTriangle* TriangleOctreeLeafFirst(TTriangleOctreeNode* Node, const TTriangle* TriangleToIgnore,
                                          const TTrianglesToIgnoreFunc& Func, TTest&& Test) {
  TTriangleOctree* Tree = Node->Tree();
  TTriangle* Triangles = Tree->Triangles().ItemsPointer();
  for (int32_t Index : *Node->ItemsIndices()) {
    TTriangle* T = Triangles + Index;
    ++TriangleCollisionTestsCounter;
    // The geometry is tested first, so the caller's ignore function is asked only about triangles
    // that really collide.
    if (Test(*T) && !TriangleOctreeIgnored(Tree, T, TriangleToIgnore, Func)) return T;
  }
  return nullptr;
}

TTriangle* TTriangleOctreeNode::SphereCollisionLeaf(const TVector3& Pos, float Radius,
                                                    const TTriangle* TriangleToIgnore,
                                                    const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return TriangleOctreeLeafFirst(this, TriangleToIgnore, TrianglesToIgnoreFunc, [&](const TTriangle& T) {
    return IsTriangleSphereCollision(T.Local.Triangle, T.Local.Plane, Pos, Radius);
  });
}

TTriangle* TTriangleOctreeNode::SphereCollision2DLeaf(const TVector2& Pos2D, float Radius,
                                                      const TTriangle* TriangleToIgnore,
                                                      const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return TriangleOctreeLeafFirst(this, TriangleToIgnore, TrianglesToIgnoreFunc, [&](const TTriangle& T) {
    return T.Local.Triangle.Circle2DCollision(Pos2D, Radius);
  });
}

TTriangle* TTriangleOctreeNode::PointCollision2DLeaf(const TVector2& Point2D, const TTriangle* TriangleToIgnore,
                                                     const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return TriangleOctreeLeafFirst(this, TriangleToIgnore, TrianglesToIgnoreFunc, [&](const TTriangle& T) {
    return IsPointWithinTriangle2D(Point2D, T.Local.Triangle);
  });
}

TTriangle* TTriangleOctreeNode::BoxCollisionLeaf(const TBox3D& Box, const TTriangle* TriangleToIgnore,
                                                 const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return TriangleOctreeLeafFirst(this, TriangleToIgnore, TrianglesToIgnoreFunc,
                                 [&](const TTriangle& T) { return Box.TriangleCollision(T.Local.Triangle); });
}

// Segments (Second: the vector from Pos1 to Pos2) and rays (Second: the direction).
template <bool IsSegment>
static TTriangle* TriangleOctreeLeafLine(TTriangleOctreeNode* Node, TVector3& Intersection, float& Distance,
                                         const TVector3& Origin, const TVector3& Second, int64_t Tag, bool Closest,
                                         const TTriangle* TriangleToIgnore, bool IgnoreMarginAtStart,
                                         const TTrianglesToIgnoreFunc& Func) {
  TTriangleOctree* Tree = Node->Tree();
  TTriangle* Triangles = Tree->Triangles().ItemsPointer();
  TTriangle* Result = nullptr;
  Distance = 0;
  // The triangles lie anywhere in a large list: ask for all of them (the geometry and the
  // cache) before the first test, so that their loads overlap.
  const TIntegerList& Items = *Node->ItemsIndices();
  for (int32_t Index : Items) {
    const TTriangle* T = Triangles + Index;
    // Prefetching is a hint to the processor and has no effect on the result. Geometry and cache
    // tag are asked for separately, as they can lie on different cache lines.
    __builtin_prefetch(&T->Local);
    __builtin_prefetch(&T->CacheTag);
  }
  for (int32_t Index : Items) {
    TTriangle* T = Triangles + Index;
    TVector3 Hit;
    float HitDistance;
    const bool Collides = IsSegment ? T->SegmentDirCollision(Hit, HitDistance, Origin, Second, Tag)
                                    : T->RayCollision(Hit, HitDistance, Origin, Second, Tag);
    if (!Collides || TriangleOctreeIgnored(Tree, T, TriangleToIgnore, Func)) continue;
    // Drops hits at the starting point, so a line that leaves a surface is not stopped by that
    // surface.
    if (IgnoreMarginAtStart && OctreeSamePoint(Hit, Origin)) continue;
    if (!Closest) {
      Intersection = Hit;
      Distance = HitDistance;
      return T;
    }
    // Distance begins at 0 and means nothing until Result is set, hence the null test first. Of
    // equal distances the earlier item wins.
    if (!Result || HitDistance < Distance) {
      Result = T;
      Intersection = Hit;
      Distance = HitDistance;
    }
  }
  return Result;
}

TTriangle* TTriangleOctreeNode::SegmentCollisionLeaf(TVector3& Intersection, float& IntersectionDistance,
                                                     const TVector3& Pos1, const TVector3& Pos2, int64_t Tag,
                                                     bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                                                     bool IgnoreMarginAtStart,
                                                     const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  // The tests below take a start and a vector, so the difference is formed once here and not for
  // each triangle.
  return TriangleOctreeLeafLine<true>(this, Intersection, IntersectionDistance, Pos1, Pos2 - Pos1, Tag,
                                      ReturnClosestIntersection, TriangleToIgnore, IgnoreMarginAtStart,
                                      TrianglesToIgnoreFunc);
}

TTriangle* TTriangleOctreeNode::RayCollisionLeaf(TVector3& Intersection, float& IntersectionDistance,
                                                 const TVector3& RayOrigin, const TVector3& RayDirection, int64_t Tag,
                                                 bool ReturnClosestIntersection, const TTriangle* TriangleToIgnore,
                                                 bool IgnoreMarginAtStart,
                                                 const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  return TriangleOctreeLeafLine<false>(this, Intersection, IntersectionDistance, RayOrigin, RayDirection, Tag,
                                       ReturnClosestIntersection, TriangleToIgnore, IgnoreMarginAtStart,
                                       TrianglesToIgnoreFunc);
}

// ---------------------------------------------------------------------------------------------
// TTriangleOctree

TTriangleOctree::TTriangleOctree(const TOctreeLimits& Limits, const TBox3D& RootBox)
    : TBaseTrianglesOctree(Limits, RootBox, OctreeNodeClassOf<TTriangleOctreeNode>(), false),
      FTriangles(std::make_unique<TTriangleList>()) {
  // Set in the constructor, so it holds before a triangle can be added and a node divided.
  SplitLongAxesOnly = true;
}

TTriangleOctree::~TTriangleOctree() = default;

bool TTriangleOctree::AddItemTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal,
                                      const TTriangle4& TexCoord, const TFaceIndex& Face) {
  // A degenerate triangle is refused before it enters the list, so the tree stays unchanged and
  // the caller learns of it from false.
  if (!Position.IsValid()) return false;
  FTriangles->AddNew()->Init(Shape, Position, Normal, TexCoord, Face);
  // The triangle must be in the list before its index goes into the tree, because the nodes look
  // up its geometry through that index when they place it.
  TreeRoot()->AddItem(static_cast<int32_t>(FTriangles->Count() - 1));
  return true;
}

// Passes the triangles on as they are. Their World part may be out of date, so a callback that
// reads it belongs with EnumerateTrianglesUpdateWorld.
void TTriangleOctree::EnumerateTriangles(const TEnumerateOctreeTrianglesFunc& Func) {
  for (TTriangle& T : *FTriangles) Func(&T);
}

void TTriangleOctree::EnumerateTrianglesUpdateWorld(const TEnumerateOctreeTrianglesFunc& Func) {
  for (TTriangle& T : *FTriangles) {
    TriangleUpdateWorld(T);
    Func(&T);
  }
}

std::string TTriangleOctree::StatisticsBonus() {
  const int64_t Count = FTriangles->Count();
  // This return also guards the division below. With 100 triangles and 250 leaf items the average
  // is 2.5.
  if (Count == 0) return "\r\n  Empty octree - no triangles defined.\r\n";
  return "\r\n" + Format("  %d items (=triangles) defined for octree, %d items in octree's leafs\r\n"
                         "  - so each triangle is present in tree about %f times.\r\n",
                         Count, TotalItemsInLeafs, static_cast<double>(TotalItemsInLeafs) / Count);
}

// ---------------------------------------------------------------------------------------------
// Moves and heights (TBaseTrianglesOctree)

bool TBaseTrianglesOctree::MoveAllowedSimple(const TVector3& OldPos, const TVector3& ProposedNewPos, bool IsRadius,
                                             float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                             const TTriangle* TriangleToIgnore,
                                             const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  (void)OldBox;
  // The path of the centre has to be free first, then the volume at the new position. The end test
  // alone would accept a move that jumps to the far side of a wall.
  if (IsSegmentCollision(OldPos, ProposedNewPos, TriangleToIgnore, false, TrianglesToIgnoreFunc)) return false;
  if (IsRadius) return !IsSphereCollision(ProposedNewPos, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  return !IsBoxCollision(NewBox, TriangleToIgnore, TrianglesToIgnoreFunc);
}

bool TBaseTrianglesOctree::PushAwayFromBlocker(const TTriangle* Blocker, const TVector3& OldPos,
                                               const TVector3& ProposedNewPos, TVector3& NewPos, float Radius,
                                               const TBox3D& OldBox, const TBox3D& NewBox,
                                               const TTriangle* TriangleToIgnore,
                                               const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  const TVector4& Plane = Blocker->World.Plane;
  const TVector3 Normal = Plane.XYZ();
  NewPos = PointOnPlaneClosestToPoint(Plane, ProposedNewPos);
  // The sign tells on which side of the plane the proposed centre lies, so the sphere is pushed
  // out on that side. A centre exactly on the plane goes to the side of the normal.
  const float Side = TVector3::DotProduct(ProposedNewPos - NewPos, Normal);
  // The extra 1% keeps the sphere from touching the plane it was just moved off, which would make
  // the check below refuse the position. For the plane z = 0, radius 1 and a proposed centre at z
  // = 0.5, the new centre is at z = 1.01.
  NewPos = NewPos + Normal * (Side >= 0 ? 1.01f * Radius : -1.01f * Radius);
  return MoveAllowedSimple(OldPos, NewPos, true, Radius, OldBox, NewBox, TriangleToIgnore, TrianglesToIgnoreFunc);
}

namespace {
// V with the length of Length (V not zero).
TVector3 OctreeWithLength(const TVector3& V, float Length) { return V * (Length / V.Length()); }
}  // namespace

bool TBaseTrianglesOctree::SlideAlongBlocker(bool ByIntersection, const TTriangle* Blocker, const TVector3& P,
                                             const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos,
                                             float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                             const TTriangle* TriangleToIgnore,
                                             const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  const TVector4& Plane = Blocker->World.Plane;
  // Both forms give a direction lying in the blocker's plane. For the plane z = 0 and a move from
  // (0, 0, 1) to (2, 0, -1), P is (1, 0, 0), the target projects to (2, 0, 0) and Shift is (1, 0,
  // 0). When the path stops short of the plane, P lies ahead on the extended line and the shift
  // runs from the projected old position to it.
  const TVector3 Shift = ByIntersection ? PointOnPlaneClosestToPoint(Plane, ProposedNewPos) - P
                                        : P - PointOnPlaneClosestToPoint(Plane, OldPos);
  // A move straight at the wall has no sideways part to follow. The test also protects
  // OctreeWithLength, which divides by the length of the shift.
  if (Shift.IsZero())
    return PushAwayFromBlocker(Blocker, OldPos, ProposedNewPos, NewPos, Radius, OldBox, NewBox, TriangleToIgnore,
                               TrianglesToIgnoreFunc);
  const float MoveLength = (ProposedNewPos - OldPos).Length();
  // The slide starts at the old position and keeps the full length of the wanted move, so speed
  // does not drop along a wall. In the example above the length is about 2.83 and the new position
  // about (2.83, 0, 1).
  NewPos = OldPos + OctreeWithLength(Shift, MoveLength);
  if (MoveAllowedSimple(OldPos, NewPos, true, Radius, OldBox, NewBox, TriangleToIgnore, TrianglesToIgnoreFunc))
    return true;
  // The corner case is tried only when the sphere touched the wall; a centre path that was cut
  // gives up here.
  if (ByIntersection) return false;

  // Sliding along the first wall ran into a second one (a corner): slide along that one.
  float Distance2;
  const TTriangle* Blocker2 =
      RayCollision(Distance2, OldPos, Shift, true, TriangleToIgnore, false, TrianglesToIgnoreFunc);
  // The second wall must be another triangle and lie within two radii of the wanted position. A
  // wall far down the sliding direction is not what blocked this move.
  if (!Blocker2 || Blocker2 == Blocker ||
      !IsTriangleSphereCollision(Blocker2->World.Triangle, Blocker2->World.Plane, ProposedNewPos, 2 * Radius))
    return false;
  TVector3 P2;
  // Fails when the wanted move runs parallel to the second wall, which leaves no point to slide
  // towards.
  if (!TryPlaneLineIntersection(P2, Blocker2->World.Plane, OldPos, ProposedNewPos - OldPos)) return false;
  const TVector3 Shift2 = P2 - PointOnPlaneClosestToPoint(Blocker2->World.Plane, OldPos);
  if (Shift2.IsZero()) return false;
  NewPos = OldPos + OctreeWithLength(Shift2, MoveLength);
  // There is no third attempt: if this slide is blocked too, the move is refused.
  return MoveAllowedSimple(OldPos, NewPos, true, Radius, OldBox, NewBox, TriangleToIgnore, TrianglesToIgnoreFunc);
}

bool TBaseTrianglesOctree::MoveCollision(const TVector3& OldPos, const TVector3& ProposedNewPos, TVector3& NewPos,
                                         bool IsRadius, float Radius, const TBox3D& OldBox, const TBox3D& NewBox,
                                         const TTriangle* TriangleToIgnore,
                                         const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  if (!IsRadius) {
    // A box is not slid: the move is taken whole or refused. NewPos is filled in either way, here
    // and in the sphere attempts, so callers must go by the result before using it.
    NewPos = ProposedNewPos;
    return MoveAllowedSimple(OldPos, ProposedNewPos, false, Radius, OldBox, NewBox, TriangleToIgnore,
                             TrianglesToIgnoreFunc);
  }
  // The centre path is checked before the sphere at the target. A long move could otherwise end in
  // free space beyond a wall, where the sphere test finds nothing to object to.
  TVector3 Intersection;
  if (const TTriangle* Blocker =
          SegmentCollision(Intersection, OldPos, ProposedNewPos, true, TriangleToIgnore, false, TrianglesToIgnoreFunc))
    return SlideAlongBlocker(true, Blocker, Intersection, OldPos, ProposedNewPos, NewPos, Radius, OldBox, NewBox,
                             TriangleToIgnore, TrianglesToIgnoreFunc);
  const TTriangle* Blocker = SphereCollision(ProposedNewPos, Radius, TriangleToIgnore, TrianglesToIgnoreFunc);
  if (!Blocker) {
    NewPos = ProposedNewPos;
    return true;
  }
  TVector3 P;
  // The path did not cut the blocker, so P is where its extension meets the blocker's plane. A
  // move parallel to that plane has no such point and is handled by pushing the sphere off the
  // plane.
  if (TryPlaneLineIntersection(P, Blocker->World.Plane, OldPos, ProposedNewPos - OldPos))
    return SlideAlongBlocker(false, Blocker, P, OldPos, ProposedNewPos, NewPos, Radius, OldBox, NewBox,
                             TriangleToIgnore, TrianglesToIgnoreFunc);
  return PushAwayFromBlocker(Blocker, OldPos, ProposedNewPos, NewPos, Radius, OldBox, NewBox, TriangleToIgnore,
                             TrianglesToIgnoreFunc);
}

bool TBaseTrianglesOctree::HeightCollision(const TVector3& Position, const TVector3& GravityUp, float& Height,
                                           const TTriangle*& GroundItem, const TTriangle* TriangleToIgnore,
                                           const TTrianglesToIgnoreFunc& TrianglesToIgnoreFunc) {
  float Distance;
  // The ray runs against GravityUp and asks for the closest hit, as any other could be a floor
  // below the one being stood on.
  GroundItem = RayCollision(Distance, Position, TVector3{-GravityUp.X, -GravityUp.Y, -GravityUp.Z}, true,
                            TriangleToIgnore, false, TrianglesToIgnoreFunc);
  // With nothing below, Height gets the OctreeNoHeight marker and GroundItem is null, so both
  // outputs are set in either case.
  Height = GroundItem ? Distance : OctreeNoHeight;
  return GroundItem != nullptr;
}

}  // namespace tavrel
