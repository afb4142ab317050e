/*
 * Builds small scenes from VRML 1.0 and X3D text and checks what their shapes report about alpha,
 * collision lists, node associations, boxes, proxies, normals and triangles. The text goes into a
 * TShapesOf, which gives the shapes in text order and a Scene that records the geometry and
 * visible changes sent back to it. Cache tests ask for a value first, then send a change or a
 * transformation, and read the validity flags before asking again, since asking fills the cache
 * anew. Triangle tests hold TrianglesCount against what the triangulation hands to its callback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/LogTestUtils.h"
#include "base/TavrelFormat.h"
#include "scene/TavrelInternalGeometryArrays.h"
#include "scene/TavrelShapesTestUtils.h"

using namespace scenetest;

namespace {

// The rows fix an order of precedence. An alphaMode beats an alphaChannel (OPAQUE with BLENDING
// gives acNone), either of them beats the material's transparency (TEST with 0.5 gives acTest),
// and with no appearance at all a color alpha of 0.5 is enough for blending.
TEST(ShapeTest, AlphaChannelFollowsAppearanceThenMaterialThenColors) {
  struct TCase {
    const char* Shape;
    TAutoAlphaChannel Expected;
  };
  const TCase Cases[] = {
      {"Shape { geometry Box {} }", acNone},
      {"Shape { appearance Appearance { material Material {} } geometry Box {} }", acNone},
      {"Shape { appearance Appearance { material Material { transparency 0.5 } } geometry Box {} }", acBlending},
      {"Shape { appearance Appearance { alphaMode \"OPAQUE\" material Material { transparency 0.5 } } "
       "geometry Box {} }",
       acNone},
      {"Shape { appearance Appearance { alphaMode \"MASK\" material Material { transparency 0.5 } } geometry Box {} }",
       acTest},
      {"Shape { appearance Appearance { alphaMode \"BLEND\" } geometry Box {} }", acBlending},
      {"Shape { appearance Appearance { alphaChannel \"TEST\" material Material { transparency 0.5 } } "
       "geometry Box {} }",
       acTest},
      {"Shape { appearance Appearance { alphaMode \"OPAQUE\" alphaChannel \"BLENDING\" } geometry Box {} }", acNone},
      {"Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] "
       "color ColorRGBA { color [1 0 0 0.5] } } }",
       acBlending},
  };
  for (const TCase& C : Cases) {
    // Each row reads its own scene, so nothing a shape has computed for one row can reach the
    // next.
    TShapesOf S(C.Shape);
    ASSERT_EQ(S.Shapes.size(), 1u) << C.Shape;
    EXPECT_EQ(S[0]->AlphaChannel(), C.Expected) << C.Shape;
  }
}

// VRML 1.0 allows a list of transparencies. One opaque entry, as in [0.5, 0], keeps the shape
// unblended, and an empty list has no transparent value to blend by, so it counts as opaque too.
TEST(ShapeTest, Vrml1TransparencyBlendsOnlyWhenEveryValueIsTransparent) {
  struct TCase {
    const char* Transparency;
    TAutoAlphaChannel Expected;
  };
  for (const TCase C : {TCase{"[0.5, 0]", acNone}, TCase{"[0.5, 0.7]", acBlending}, TCase{"[]", acNone},
                        TCase{"0.3", acBlending}}) {
    // The second argument replaces the default header, which is what makes the text parse as VRML
    // 1.0.
    TShapesOf S(std::string("Separator { Material { transparency ") + C.Transparency + " } Cube {} }",
                "#VRML V1.0 ascii\n");
    ASSERT_EQ(S.Shapes.size(), 1u) << C.Transparency;
    // VRML 1.0 has no Shape node, so a shape made from a Cube has no node to name and callers of
    // Node() must expect null.
    EXPECT_EQ(S[0]->Node(), nullptr);
    EXPECT_EQ(S[0]->AlphaChannel(), C.Expected) << C.Transparency;
  }
}

TEST(ShapeTest, CollisionNoneLeavesCollidableListsOnly) {
  struct TCase {
    const char* Collision;
    int32_t Collidable;
  };
  for (const TCase C : {TCase{"DEFAULT", 1}, TCase{"BOX", 1}, TCase{"NONE", 0}}) {
    TShapesOf S(std::string("Shape { collision \"") + C.Collision + "\" geometry Box {} }");
    TShapeTreeGroup& Root = *S.Scene->Shapes();
    // The three flags narrow the list to active, visible and collidable shapes, in that order. The
    // next line drops the visible flag to show that collidability is filtered by itself.
    EXPECT_EQ(Root.TraverseList(true, true, true).Count(), C.Collidable) << C.Collision;
    EXPECT_EQ(Root.TraverseList(true, false, true).Count(), C.Collidable) << C.Collision;
    // Without the collidable flag the NONE shape is listed again, so turning collision off does
    // not hide it.
    EXPECT_EQ(Root.TraverseList(true, true, false).Count(), 1) << C.Collision;
  }
  // Shapes below a Collision node that does not collide are out of collidable lists too.
  TShapesOf Off("Collision { enabled FALSE children Shape { geometry Box {} } }");
  // The active flag is off here, so the count of 0 can come from the collidable flag alone.
  EXPECT_EQ(Off.Scene->Shapes()->TraverseList(false, false, true).Count(), 0);
  EXPECT_EQ(Off.Scene->Shapes()->TraverseList(false, true, false).Count(), 1);
}

// Counts are per shape, not per USE in the text. A is used by the first two shapes, which gives 2,
// and M gets the same 2 through A although no shape names it directly. C is reached through the
// geometry F of the third shape.
TEST(ShapeTest, NodesNameTheShapesBuiltFromThemUntilTheShapesGo) {
  TShapesOf S(
      "DEF A Appearance { material DEF M Material {} } "
      "Shape { appearance USE A geometry DEF B Box {} } "
      "DEF S2 Shape { appearance USE A geometry USE B } "
      "Shape { geometry DEF F IndexedFaceSet { coord DEF C Coordinate { point [0 0 0, 1 0 0, 0 1 0] } "
      "coordIndex [0 1 2] } }");
  ASSERT_EQ(S.Shapes.size(), 3u);
  struct TCase {
    const char* Name;
    int32_t Count;
  };
  for (const TCase C : {TCase{"A", 2}, TCase{"M", 2}, TCase{"B", 2}, TCase{"S2", 1}, TCase{"F", 1}, TCase{"C", 1}})
    EXPECT_EQ(TShapeTree::GetNodeAssociationCount(S.Named(C.Name)), C.Count) << C.Name;
  // S2 is the second shape in the text, hence S[1], and C belongs to the third.
  EXPECT_EQ(TShapeTree::GetNodeAssociation(S.Named("S2"), 0), S[1]);
  EXPECT_EQ(TShapeTree::GetNodeAssociation(S.Named("C"), 0), S[2]);

  // A proxy (the box's) names its shape too, and lets go when released.
  TAbstractGeometryNode* Proxy = S[0]->ProxyGeometry();
  ASSERT_NE(Proxy, nullptr);
  EXPECT_EQ(TShapeTree::GetNodeAssociation(Proxy, 0), S[0]);
  S[0]->FreeProxy();
  // Asking again after the release makes a new proxy. A count of 1 shows that the shape is named
  // once on it, with nothing carried over from the first.
  TAbstractGeometryNode* Again = S[0]->ProxyGeometry();
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(TShapeTree::GetNodeAssociationCount(Again), 1);

  // The collector has to exist before the shapes are freed, because letting go of a node that is
  // not associated raises a warning. None may appear, so each association is undone exactly once.
  TWarnings Warnings;
  // Clearing the root's children frees the shapes, so the pointers in S.Shapes must not be used
  // below. The nodes live on and are looked up by name.
  S.Scene->Shapes()->Children().Clear();
  EXPECT_EQ(Warnings.Count(), 0u);
  for (const char* Name : {"A", "M", "B", "S2", "F", "C"})
    EXPECT_EQ(S.Named(Name)->ShapeTreeAssociation, nullptr) << Name;
}

// Sends each kind of change to a shape whose caches are full and checks which values survive.
// Dropping too little would leave stale results; dropping too much would only cost time, so both
// sides are checked.
TEST(ShapeTest, ChangesDropOnlyWhatTheyInvalidate) {
  struct TCase {
    TX3DChangeKind Kind;
    // Empty when the scene is told of no geometry change.
    std::vector<TGeometryChange> Reported;
    // The three flags say what must still be valid after the change. A bounding box change shows
    // why they are separate: it drops the local box but keeps the triangle count and the proxy.
    bool LocalBoxKept;
    bool TrianglesKept;
    bool ProxyKept;
  };
  const TCase Cases[] = {
      {chTransform, {}, true, true, true},
      {chCoordinates, {gcLocalGeometryChangedCoord}, false, false, false},
      {chGeometry, {gcLocalGeometryChanged}, false, false, false},
      {chShapeLocalGeometry, {gcLocalGeometryChanged}, false, false, false},
      {chShapeBoundingBox, {}, false, true, true},
      {chRedrawGeometry, {}, true, true, true},
  };
  for (const TCase& C : Cases) {
    TShapesOf S("Shape { geometry Box { size 2 4 6 } }");
    TShape* Shape = S[0];
    TAbstractGeometryNode* Proxy = Shape->ProxyGeometry();
    // Data[1] is the maximum corner, so a size of 2 4 6 around the origin gives half of each: 1 2
    // 3.
    EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->LocalBoundingBox().Data[1], TVector3(1, 2, 3)));
    // These three calls fill the caches. Without them the flags would be missing after the change
    // for want of a request, not because the change dropped them.
    Shape->BoundingBox();
    Shape->BoundingSphereRadius();
    Shape->TrianglesCount();
    // With false as the first argument the shape reports a visible change, counted below. The
    // dynamic geometry test passes true and expects none.
    Shape->ApplyChanges(false, TX3DChangeKinds{C.Kind});
    // Has to stop the test on a mismatch, because element 0 is read below whenever a report is
    // expected.
    ASSERT_EQ(S.Scene->GeometryChanges.size(), C.Reported.size()) << C.Kind;
    if (!C.Reported.empty()) {
      EXPECT_EQ(S.Scene->GeometryChanges[0].first, TGeometryChanges{C.Reported[0]}) << C.Kind;
      EXPECT_EQ(S.Scene->GeometryChanges[0].second, Shape);
    }
    // A copy taken at once: the ProxyGeometry and LocalBoundingBox calls further down compute
    // values again and would set flags that the change had cleared.
    const TShapeValidities V = Shape->Validities();
    EXPECT_EQ(V.Contains(svLocalBBox), C.LocalBoxKept) << C.Kind;
    // A redraw-only change leaves even the scene box.
    EXPECT_EQ(V.Contains(svBBox), C.Kind == chRedrawGeometry) << C.Kind;
    // The sphere is in scene space like the scene box, so it goes along with it, even for a plain
    // transform change that leaves the local box valid.
    EXPECT_EQ(V.Contains(svBoundingSphere), C.Kind == chRedrawGeometry) << C.Kind;
    EXPECT_EQ(V.Contains(svTrianglesCount), C.TrianglesKept) << C.Kind;
    // Pointers are compared just for a kept proxy. After a release a new proxy may be placed at
    // the old address, so nothing could be concluded from equal or different pointers.
    if (C.ProxyKept) {
      EXPECT_EQ(Shape->ProxyGeometry(), Proxy) << C.Kind;
    }
    // One report per call, also for kinds that drop nothing.
    EXPECT_EQ(S.Scene->VisibleChanges, 1) << C.Kind;
    // Whatever was dropped must be computed again to the same box, since the node's size has not
    // changed.
    EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->LocalBoundingBox().Data[1], TVector3(1, 2, 3)));
  }
}

// One change leaves the geometry static, the second makes it dynamic. The two may be of different
// kinds, here chCoordinates followed by chGeometry.
TEST(ShapeTest, SecondGeometryChangeMakesTheGeometryDynamic) {
  TShapesOf S("Shape { geometry Box {} }");
  S[0]->ApplyChanges(true, TX3DChangeKinds{chCoordinates});
  EXPECT_FALSE(S[0]->DynamicGeometry());
  S[0]->ApplyChanges(true, TX3DChangeKinds{chGeometry});
  EXPECT_TRUE(S[0]->DynamicGeometry());
  EXPECT_EQ(S.Scene->VisibleChanges, 0);
}

TEST(ShapeTest, TransformationMovesTheSceneBoxOnly) {
  TShapesOf S("Shape { geometry Box {} }");
  TShape* Shape = S[0];
  // Fills the local box, so that finding its flag still set after the move means it was kept.
  Shape->LocalBoundingBox();
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->BoundingBox().Data[0], TVector3(-1, -1, -1)));
  TTransformation Moved;
  Moved.Translate(TVector3(10, 0, 0));
  bool Changed = false;
  // Changed is set by the call when the transformation differs from the one the shape had; it is
  // started as false so that a true can come from nowhere else.
  Shape->ApplyTransformation(Changed, Moved);
  EXPECT_TRUE(Changed);
  EXPECT_TRUE(Shape->Validities().Contains(svLocalBBox));
  // The local minimum of -1 moves by 10 to 9 in X, while Y and Z stay.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->BoundingBox().Data[0], TVector3(9, -1, -1)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->BoundingSphereCenter(), TVector3(10, 0, 0)));
  // The squared distance from the center to a corner is 1 + 1 + 1 = 3. A translation moves the
  // sphere but leaves its radius.
  EXPECT_FLOAT_EQ(Shape->BoundingSphereRadiusSqr(), 3);
}

// A VRML 1.0 Cube is drawn through a proxy with a state of its own, so a move has to be written to
// two states. If the original were missed, the move would be lost as soon as the proxy was made
// again.
TEST(ShapeTest, TransformationReachesTheOriginalAndTheProxyState) {
  TShapesOf S("Separator { Cube {} }", "#VRML V1.0 ascii\n");
  TShape* Shape = S[0];
  ASSERT_NE(Shape->State(), Shape->OriginalState());
  // The two asserts make sure that the shape really works with the proxy's state, without which
  // the rest would prove nothing.
  ASSERT_EQ(Shape->ProxyStateIfMade(), Shape->State());
  TTransformation Moved;
  Moved.Translate(TVector3(10, 0, 0));
  bool Changed = false;
  Shape->ApplyTransformation(Changed, Moved);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->BoundingBox().Data[0], TVector3(9, -1, -1)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->State()->Transformation.Transform.TransformPoint(TVector3()),
                                        TVector3(10, 0, 0)));
  // A proxy made again after the move starts from the moved state.
  Shape->FreeProxy();
  // ProxyStateIfMade does not make a proxy, so it can show that there is none. The State() call
  // after it has to get its position from the original state.
  EXPECT_EQ(Shape->ProxyStateIfMade(), nullptr);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->State()->Transformation.Transform.TransformPoint(TVector3()),
                                        TVector3(10, 0, 0)));
}

TEST(ShapeTest, NameShadowsAndTextures) {
  TShapesOf S(
      "DEF T Transform { children DEF G Group { children DEF Sh Shape { "
      "appearance Appearance { shadowCaster FALSE texture DEF MT MultiTexture { texture [ DEF T1 ImageTexture {} "
      "DEF T2 ImageTexture {} ] } } geometry DEF B Box {} } } } "
      "Shape { appearance Appearance { texture DEF Other ImageTexture {} } geometry Sphere {} }");
  ASSERT_EQ(S.Shapes.size(), 2u);
  TShape* Shape = S[0];
  // The name is the path of named nodes from the outermost down, joined by slashes, with the
  // geometry's own description last.
  EXPECT_EQ(Shape->DescriptiveName(), "T/G/Sh/" + S.Named("B")->DescriptiveName());
  EXPECT_EQ(Shape->DebugDescription(), Shape->DescriptiveName());
  EXPECT_FALSE(Shape->ShadowCaster());
  EXPECT_TRUE(S[1]->ShadowCaster());
  // A multi texture needs one set of coordinates per texture inside it, here 2; a plain image
  // texture needs 1.
  EXPECT_EQ(Shape->TexCoordsNeeded(), 2);
  EXPECT_EQ(S[1]->TexCoordsNeeded(), 1);

  std::vector<std::string> Seen;
  Shape->EnumerateTextures(
      TEnumerateShapeTexturesFunction::FromCallable(&Seen, [&](TShape*, TAbstractTextureNode* T) -> void* {
        Seen.push_back(T->X3DName());
        // Returning null lets the enumeration go on to the next texture.
        return nullptr;
      }));
  // The multi texture itself comes first, then its parts in the order of the text.
  EXPECT_EQ(Seen, (std::vector<std::string>{"MT", "T1", "T2"}));
  auto* Other = static_cast<TAbstractTextureNode*>(S.Named("Other"));
  EXPECT_TRUE(Shape->UsesTexture(static_cast<TAbstractTextureNode*>(S.Named("T2"))));
  EXPECT_FALSE(Shape->UsesTexture(Other));
  // The root answers for the shapes below it, so it finds the texture of the second shape, which
  // the first one denies.
  EXPECT_TRUE(S.Scene->Shapes()->UsesTexture(Other));
}

// The triangles a triangulation reports, each as the X of its three corners.
struct TTriangles {
  // Corners are kept in the order delivered, so comparing them checks the winding as well. X alone
  // tells corners apart in the tests built on 0, 1, 2 and so on.
  std::vector<std::vector<float>> Xs;
  // TexCoords and Faces run parallel to Xs, one entry per triangle.
  std::vector<TTriangle4> TexCoords;
  std::vector<TFaceIndex> Faces;
  // The callback holds a pointer to this object, which must therefore outlive the triangulation.
  // Results are appended, so a second run needs a new object or its triangles follow the first
  // ones.
  TTriangleEvent Event() {
    return TTriangleEvent::FromCallable(this, [this](TShape*, const TTriangle3& P, const TTriangle3&,
                                                     const TTriangle4& T, const TFaceIndex& F) {
      Xs.push_back({P[0].X, P[1].X, P[2].X});
      TexCoords.push_back(T);
      Faces.push_back(F);
    });
  }
};

// A geometry that no arrays generator takes, with a box of its own.
class TBoxOnlyGeometryNode : public TGeoElevationGridNode {
 public:
  using TGeoElevationGridNode::TGeoElevationGridNode;
  // The arguments are ignored: the box runs from (-1, -2, -3) to (1, 2, 3) whatever the state,
  // which the expected corners below depend on.
  TBox3D LocalBoundingBox(const TX3DGraphTraverseState&, TAbstractGeometryNode*, const TX3DGraphTraverseState*) override {
    return TBox3D::FromCenterSize(TVector3(0, 0, 0), TVector3(2, 4, 6));
  }
};

TEST(ShapeTest, GeometryWithoutGeneratorGivesTheMinimumZFaceFan) {
  // Declared before S, so that it is destroyed after the scene, whose shape names this node
  // without owning it.
  TBoxOnlyGeometryNode Geometry;
  // The empty face set makes the shape with an empty box. It becomes S[1] once the other shape is
  // put in front of it.
  TShapesOf S("Shape { geometry IndexedFaceSet { } }");
  ASSERT_EQ(S.Shapes.size(), 1u);
  S.Shapes.insert(S.Shapes.begin(), new TShape(S.Scene.get(), &Geometry, new TX3DGraphTraverseState, nullptr));
  // Adding the shape to the tree hands it over; S.Shapes just holds the pointer for S[0].
  S.Scene->Shapes()->Children().Add(S[0]);
  std::unique_ptr<TGeometryArrays> A = S[0]->BuildGeometryArrays();
  EXPECT_EQ(A->Primitive, pkTriangleFan);
  ASSERT_EQ(A->Count(), 4);
  // The corners go round the face at the minimum Z of -3, in the order a fan needs, starting from
  // the minimum corner.
  const TVector3 Expected[4] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3}};
  for (int32_t I = 0; I < 4; ++I) {
    EXPECT_TRUE(TVector3::PerfectlyEquals(*A->Position(I), Expected[I])) << I;
    EXPECT_TRUE(TVector3::PerfectlyEquals(*A->Normal(I), TVector3(0, 0, 1))) << I;
  }

  TTriangles Local;
  S[0]->LocalTriangulate(Local.Event(), false);
  // The fan's X values are -1, 1, 1, -1. Its triangles are corners 0 1 2, giving -1 1 1, and
  // corners 0 2 3, giving -1 1 -1.
  EXPECT_EQ(Local.Xs, (std::vector<std::vector<float>>{{-1, 1, 1}, {-1, 1, -1}}));
  // No face of a coordinate index stands behind this fan, which is reported as -1.
  EXPECT_EQ(Local.Faces[0].FirstIndex, -1);
  EXPECT_FLOAT_EQ(Local.TexCoords[0][0].W, 1);

  // In scene space the triangles move with the shape.
  TTransformation Moved;
  Moved.Translate(TVector3(10, 0, 0));
  bool Changed = false;
  S[0]->ApplyTransformation(Changed, Moved);
  TTriangles World;
  S[0]->Triangulate(World.Event(), false);
  // The same triangles as above with 10 added to each X. Triangulate applies the shape's
  // transformation, LocalTriangulate does not.
  EXPECT_EQ(World.Xs, (std::vector<std::vector<float>>{{9, 11, 11}, {9, 11, 9}}));

  // An empty box gives nothing.
  EXPECT_TRUE(S[1]->LocalBoundingBox().IsEmpty());
  TTriangles None;
  S[1]->LocalTriangulate(None.Event(), false);
  EXPECT_TRUE(None.Xs.empty());

  // The count follows: the fan's two triangles, or none.
  EXPECT_EQ(S[0]->TrianglesCount(), 2);
  EXPECT_TRUE(CountIsDelivered(S[0]));
  EXPECT_EQ(S[1]->TrianglesCount(), 0);
  EXPECT_TRUE(CountIsDelivered(S[1]));
}

// Feeds hand-made arrays of five vertices, with X equal to the vertex number, straight to the
// triangulation. The numbers in the expected triangles are therefore vertex numbers.
TEST(ShapeTest, TriangulationOfPrimitivesAndRanges) {
  struct TCase {
    TGeometryPrimitiveKind Primitive;
    std::vector<uint32_t> Counts;  // none when empty
    // When set, the first two corners of a triangle are swapped if the arrays do not have
    // counterclockwise fronts: 0 1 2 becomes 1 0 2, and 2 1 3 becomes 1 2 3.
    bool FrontFaceAlwaysCcw;
    std::vector<std::vector<float>> Triangles;
  };
  // Ranges and leftovers give no partial triangles. Counts of 3 and 2 cut the fan into vertices 0
  // to 2, one triangle, and vertices 3 and 4, too few for another. Plain triangles take 0 1 2 and
  // leave 3 and 4 unused.
  const TCase Cases[] = {
      // A strip alternates its winding.
      {pkTriangleStrip, {}, false, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
      // Ccw front faces asked for, arrays not Ccw: the first strip triangle is turned.
      {pkTriangleStrip, {}, true, {{1, 0, 2}, {1, 2, 3}, {3, 2, 4}}},
      {pkTriangleFan, {}, false, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
      {pkTriangleFan, {3, 2}, false, {{0, 1, 2}}},
      {pkTriangles, {}, false, {{0, 1, 2}}},
      {pkTriangles, {}, true, {{1, 0, 2}}},
      {pkLineStrip, {}, false, {}},
  };
  for (const TCase& C : Cases) {
    TGeometryArrays A;
    A.Primitive = C.Primitive;
    // With no counts the list stays null, which means one range over all the vertices; an empty
    // list would be a different input.
    if (!C.Counts.empty()) {
      A.Counts = std::make_unique<TCardinalList>();
      for (uint32_t N : C.Counts) A.Counts->Add(N);
    }
    A.AddTexCoord2D(0);
    A.SetCount(5);
    for (int32_t I = 0; I < 5; ++I) {
      *A.Position(I) = TVector3(static_cast<float>(I), 0, 0);
      *A.TexCoord2D(0, I) = TVector2(0.5f, static_cast<float>(I));
    }
    TTriangles T;
    TriangulateGeometryArrays(A, nullptr, T.Event(), C.FrontFaceAlwaysCcw);
    EXPECT_EQ(T.Xs, C.Triangles) << C.Primitive << " " << C.FrontFaceAlwaysCcw;
    // Lines deliver no triangles, so there is no first entry to read for them.
    if (!T.TexCoords.empty()) {
      // The third corner of the first triangle is vertex 2 in each of these rows, turned or not,
      // so Y is 2. A 2D coordinate is widened with Z 0 and W 1.
      const TVector4 Tex = T.TexCoords[0][2];
      EXPECT_TRUE(Tex.X == 0.5f && Tex.Y == 2 && Tex.Z == 0 && Tex.W == 1);
    }
  }

  // Indexes map positions to vertices; faces are read at the first index of each triangle.
  TGeometryArrays A;
  A.Primitive = pkTriangles;
  A.SetCount(4);
  for (int32_t I = 0; I < 4; ++I) *A.Position(I) = TVector3(static_cast<float>(I), 0, 0);
  // Six indexes over four vertices make two triangles: 3 2 1 and 0 1 2.
  A.Indexes = std::make_unique<TUInt32List>(std::initializer_list<uint32_t>{3, 2, 1, 0, 1, 2});
  A.Faces = std::make_unique<TFaceIndexList>();
  // One entry per index, not per vertex. Integer division gives indexes 0 to 2 the face 0 to 3,
  // and indexes 3 to 5 the face 4 to 7, so the second triangle must report 4.
  for (int32_t I = 0; I < 6; ++I) A.Faces->Add(TFaceIndex{I / 3 * 4, I / 3 * 4 + 3});
  A.SetCount(4);
  TTriangles T;
  TriangulateGeometryArrays(A, nullptr, T.Event(), false);
  EXPECT_EQ(T.Xs, (std::vector<std::vector<float>>{{3, 2, 1}, {0, 1, 2}}));
  ASSERT_EQ(T.Faces.size(), 2u);
  EXPECT_EQ(T.Faces[1].FirstIndex, 4);
}


// Expects exact numbers as well as agreement, because a count and a triangulation that went wrong
// together would still agree.
TEST(ShapeTest, TrianglesCountIsWhatTheTriangulationDelivers) {
  // A ring as one face: a circle of 32 corners, a cut to a hole of 32 corners, the hole the other
  // way round and back along the cut (both ends of the cut are given twice).
  std::vector<TVector3> Ring;
  // Runs to 32 inclusive, and the remainder takes the last step back to angle 0. The closing
  // corner thus repeats the first one exactly, without rounding. Each circle gives 33 points, the
  // whole ring 66.
  for (int32_t I = 0; I <= 32; ++I) {
    const float A = 2 * std::numbers::pi_v<float> * float(I % 32) / 32;
    Ring.push_back({0.3f * std::cos(A), 0.3f * std::sin(A), 0});
  }
  for (int32_t I = 0; I <= 32; ++I) {
    // The negative angle makes the hole run opposite to the outer circle, as a hole joined by a
    // cut has to.
    const float A = -2 * std::numbers::pi_v<float> * float(I % 32) / 32;
    Ring.push_back({0.1f * std::cos(A), 0.1f * std::sin(A), 0});
  }
  std::string RingIndex;
  for (size_t I = 0; I < Ring.size(); ++I) RingIndex += Format("%d ", int64_t(I));
  const std::string RingShape = "Shape { geometry IndexedFaceSet { convex FALSE coord Coordinate { point [" +
                                ShapePointsText(Ring) + "] } coordIndex [" + RingIndex + "] } }";
  // A face whose corner (1 0 0) lies between its neighbours.
  const char* const Straight = "coord Coordinate { point [0 0 0, 1 0 0, 2 0 0, 2 1 0, 0 1 0] } coordIndex [0 1 2 3 4]";
  struct TCase {
    std::string Text;
    int32_t Expected;
    const char* Header = "#X3D V3.3 utf8\n";
  };
  // A polygon of n corners splits into n - 2 triangles. The ring would give 66 - 2 = 64, and 64 -
  // 15 = 49. The straight face of five corners gives 3 when taken as convex; with convex FALSE the
  // corner on the line is left out and the remaining four give 2. The VRML 1.0 row with an unknown
  // face type ends the same way. A box has six sides of two triangles, 12.
  const TCase Cases[] = {
      // The hole's corners are slivers within the absolute tolerance: 15 go without a triangle.
      {RingShape, 49},
      {std::string("Shape { geometry IndexedFaceSet { convex FALSE ") + Straight + " } }", 2},
      {std::string("Shape { geometry IndexedFaceSet { ") + Straight + " } }", 3},
      // Any negative value ends a face.
      {"Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 1 1 0] } "
       "coordIndex [0 1 2 -2 1 3 2] } }",
       2},
      // An index past the coordinates leaves the arrays empty.
      {"Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } "
       "coordIndex [0 1 2 -1 0 2 7] } }",
       0},
      // Wireframe draws lines.
      {std::string("Shape { shading \"WIREFRAME\" geometry IndexedFaceSet { ") + Straight + " } }", 0},
      {"Shape { shading \"WIREFRAME\" geometry Box { } }", 0},
      // Through a proxy.
      {"Shape { geometry Box { } }", 12},
      {"Separator { ShapeHints { faceType UNKNOWN_FACE_TYPE } Coordinate3 { point [0 0 0, 1 0 0, 2 0 0, 2 1 0, 0 1 0] } "
       "IndexedFaceSet { coordIndex [0, 1, 2, 3, 4] } }",
       2, "#VRML V1.0 ascii\n"},
  };
  for (const TCase& C : Cases) {
    // Adds the scene text to a failure, which would otherwise not tell the row.
    SCOPED_TRACE(C.Text);
    // Stands before the scene, so warnings raised while the text is read are collected too.
    TWarnings Warnings;
    TShapesOf S(C.Text, C.Header);
    ASSERT_EQ(S.Shapes.size(), 1u);
    EXPECT_EQ(S[0]->TrianglesCount(), C.Expected);
    EXPECT_TRUE(CountIsDelivered(S[0]));
  }
}

// An index past the coordinates matters if the arrays would use it. With four points, 0 1 2 0 2 4
// needs the missing point 4 and gives 0, while in 0 1 2 9 the 9 is left over after one complete
// triple and the result is 1.
TEST(ShapeTest, TrianglesCountAgreesWithWhatEveryGeometryKindDelivers) {
  const std::string Four = "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }";
  const std::string Six = "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 2 0, 1 2 0] }";
  const std::string Eight = "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 2 0, 1 2 0, 2 2 0, 2 0 0] }";
  struct TCase {
    std::string Text;
    // Curved and flat primitives use -1 where the number depends on how finely they are divided;
    // for them only the agreement is checked.
    int32_t Expected;  // -1: whatever the shape delivers
    const char* Header = "#X3D V3.3 utf8\n";
  };
  // An elevation grid of 3 by 3 heights has 2 x 2 cells of two triangles, 8. A fan or strip of n
  // corners gives n - 2: fan counts 4 1 3 give 2 + 0 + 1 = 3. Counts 3 5 3 over six points give 1,
  // as the second range would need eight points and ends the drawing. Nine quad indexes hold two
  // quads, so 4, with one index left over.
  const TCase Cases[] = {
      // Through proxies.
      {"Shape { geometry Sphere { } }", -1},
      {"Shape { geometry Cone { } }", -1},
      {"Shape { geometry Cylinder { } }", -1},
      {"Shape { geometry Extrusion { } }", 12},
      {"Shape { geometry ElevationGrid { xDimension 3 zDimension 3 height [0 0 0 0 1 0 0 0 0] } }", 8},
      {"Shape { geometry Rectangle2D { } }", -1},
      {"Shape { geometry Disk2D { innerRadius 0.5 } }", -1},
      // Triangle sets: every complete triple.
      {"Shape { geometry TriangleSet { " + Four + " } }", 1},
      {"Shape { geometry IndexedTriangleSet { index [0 1 2 0 2 3 1] " + Four + " } }", 2},
      // Fans and strips: the ranges drawn; a short one is skipped, one past the points ends them.
      {"Shape { geometry TriangleFanSet { fanCount [4 1 3] " + Eight + " } }", 3},
      {"Shape { geometry TriangleFanSet { fanCount [3 5 3] " + Six + " } }", 1},
      {"Shape { geometry TriangleStripSet { stripCount [6] " + Six + " } }", 4},
      {"Shape { geometry IndexedTriangleFanSet { index [0 1 2 3 -1 0 1] " + Four + " } }", 2},
      // Any negative value ends a strip.
      {"Shape { geometry IndexedTriangleStripSet { index [0 1 2 3 -2 4 5 3 -1] " + Six + " } }", 3},
      // Quads: two triangles per complete quad.
      {"Shape { geometry QuadSet { " + Six + " } }", 2},
      {"Shape { geometry IndexedQuadSet { index [0 1 2 3 2 3 4 5 0] " + Six + " } }", 4},
      // An index past the coordinates (a negative one where it is no separator too) leaves the
      // arrays empty.
      {"Shape { geometry IndexedTriangleSet { index [0 1 2 0 2 4] " + Four + " } }", 0},
      {"Shape { geometry IndexedTriangleSet { index [0 1 2 -1 2 3] " + Four + " } }", 0},
      {"Shape { geometry IndexedTriangleFanSet { index [0 1 2 -1 0 2 3 4] " + Four + " } }", 0},
      {"Shape { geometry IndexedTriangleStripSet { index [0 1 2 3 -1 3 2 7] " + Four + " } }", 0},
      {"Shape { geometry IndexedQuadSet { index [0 1 2 3 0 1 2 9] " + Four + " } }", 0},
      // Not past: the values the arrays do not use.
      {"Shape { geometry IndexedTriangleSet { index [0 1 2 9] " + Four + " } }", 1},
      {"Shape { geometry IndexedTriangleFanSet { index [0 1 2 -1 3 9] " + Four + " } }", 1},
      {"Shape { geometry IndexedQuadSet { index [0 1 2 3 9] " + Four + " } }", 2},
      // Lines and points.
      {"Shape { geometry LineSet { vertexCount [4] " + Four + " } }", 0},
      {"Shape { geometry IndexedLineSet { coordIndex [0 1 2] " + Four + " } }", 0},
      {"Shape { geometry PointSet { " + Four + " } }", 0},
      // No coordinates.
      {"Shape { geometry IndexedTriangleSet { index [0 1 2] } }", 0},
      // Without a generator and with an empty box: no fallback face.
      {"Shape { bboxSize 2 2 2 geometry GeoElevationGrid { } }", 0},
      // Wireframe draws lines.
      {"Shape { shading \"WIREFRAME\" geometry TriangleFanSet { fanCount [4] " + Four + " } }", 0},
      {"Shape { shading \"WIREFRAME\" geometry IndexedQuadSet { index [0 1 2 3] " + Four + " } }", 0},
      // VRML 1.0.
      {"Separator { Cube { } }", 12, "#VRML V1.0 ascii\n"},
      {"Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "IndexedTriangleMesh { coordIndex [0, 1, 2, 3, -1, 0, 1] } }",
       2, "#VRML V1.0 ascii\n"},
      {"Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "IndexedTriangleMesh { coordIndex [0, 1, 2, 3, -1, 0, 1, 4] } }",
       0, "#VRML V1.0 ascii\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    TWarnings Warnings;
    TShapesOf S(C.Text, C.Header);
    ASSERT_EQ(S.Shapes.size(), 1u);
    if (C.Expected >= 0) {
      EXPECT_EQ(S[0]->TrianglesCount(), C.Expected);
    }
    EXPECT_TRUE(CountIsDelivered(S[0]));
  }
}

// Compares count and triangulation on random faces, including degenerate ones nobody would write
// by hand. No number is expected, just agreement.
TEST(ShapeTest, SeededFuzzTrianglesCountIsWhatTheTriangulationDelivers) {
  // The fixed seed and the plain remainders below repeat the same 60 scenes on each run; the
  // standard distributions may differ between libraries.
  std::mt19937 Rng(4242);
  for (int Round = 0; Round < 60; ++Round) {
    // Points on a few lines and planes, some repeated; faces of every size, some past the points,
    // split by -1 and by other negative values.
    std::vector<TVector3> Points;
    // From 3 to 14 points.
    const int32_t PointCount = 3 + int32_t(Rng() % 12);
    for (int32_t I = 0; I < PointCount; ++I) {
      const uint32_t Kind = Rng() % 8;
      const float X = float(Rng() % 5), Y = float(Rng() % 5);
      // Copies an earlier point only when there is one: for the first point the remainder would
      // divide by zero. Kind 1 puts points on a diagonal, and kind 2 lifts them off the plane by 0
      // to 2.
      Points.push_back(Kind == 0 && I > 0 ? Points[Rng() % Points.size()]
                       : Kind == 1        ? TVector3{X, X, 0}
                                          : TVector3{X, Y, Kind == 2 ? float(Rng() % 3) : 0.0f});
    }
    std::string Index;
    // May be 0, which tests an empty index.
    const int32_t Entries = int32_t(Rng() % 40);
    for (int32_t I = 0; I < Entries; ++I) {
      const uint32_t Kind = Rng() % 10;
      // In each fifth round the range is one larger, so the value PointCount itself can come up,
      // one past the last point. With 5 points, indexes then run from 0 to 5.
      Index += Format("%d ", Kind == 0 ? -1 : Kind == 1 ? -3 : int32_t(Rng() % uint32_t(PointCount + (Round % 5 == 0))));
    }
    const char* const Convex = Rng() % 3 == 0 ? "TRUE" : "FALSE";
    const std::string Text = std::string("Shape { geometry IndexedFaceSet { convex ") + Convex +
                             " coord Coordinate { point [" + ShapePointsText(Points) + "] } coordIndex [" + Index +
                             "] } }";
    SCOPED_TRACE(Text);
    TWarnings Warnings;
    TShapesOf S(Text);
    ASSERT_EQ(S.Shapes.size(), 1u);
    EXPECT_TRUE(CountIsDelivered(S[0]));
  }
}

// Both shapes use the same three points, enough for a triangle, yet nothing may be counted or
// delivered for lines and points.
TEST(ShapeTest, Vrml1LinesAndPointsHaveNoTriangles) {
  TShapesOf S("Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0] } IndexedLineSet { coordIndex [0, 1, -1, 1, 2] } "
              "PointSet { } }",
              "#VRML V1.0 ascii\n");
  ASSERT_EQ(S.Shapes.size(), 2u);
  for (TShape* Shape : S.Shapes) {
    SCOPED_TRACE(Shape->OriginalGeometry()->ClassName());
    EXPECT_EQ(Shape->TrianglesCount(), 0);
    EXPECT_TRUE(CountIsDelivered(Shape));
  }
}

}  // namespace

TEST(ShapeTest, NormalsAreCachedPerKindDirectionAndAngle) {
  // A quad and a triangle over five points. The index has nine entries with its two separators,
  // and the three sizes 9, 2 and 5 below tell the kinds of normals apart.
  TShapesOf S("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1] }"
              " coordIndex [0 1 2 3 -1 0 4 1 -1] } }");
  TShape* Shape = S[0];
  tavrel::testing::TLogLines Log;
  // A global flag: the log lines are the evidence of a computation, and the flag is cleared at the
  // end so that later tests do not log.
  LogShapes = true;
  // This text begins the message of each kind of normals, so the number covers them all.
  const auto Computed = [&] { return Log.LinesContaining("Calculating shape").size(); };
  const TVector3List* First = &Shape->NormalsCreaseAngle(true, 0.5f);
  // The same address, and still one computation, mean that the stored list was returned.
  EXPECT_EQ(&Shape->NormalsCreaseAngle(true, 0.5f), First);
  EXPECT_EQ(Computed(), 1u);
  // One normal per index entry, separators included. The new angle cannot use the list made for
  // 0.5, so a second computation is logged.
  EXPECT_EQ(Shape->NormalsCreaseAngle(true, 0.6f).Count(), 9);
  EXPECT_EQ(Computed(), 2u);
  // One per face, one per coordinate; the other direction is computed again, reversed.
  const TVector3 Up = Shape->NormalsFlat(true)[0];
  EXPECT_EQ(Shape->NormalsFlat(true).Count(), 2);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Shape->NormalsFlat(false)[0], -Up));
  EXPECT_EQ(Shape->NormalsSmooth(true).Count(), 5);
  // Three requests, two computations: the repeated direction came from the cache.
  EXPECT_EQ(Log.LinesContaining("Calculating shape flat normals").size(), 2u);
  EXPECT_EQ(Log.LinesContaining("Calculating shape smooth normals").size(), 1u);
  // A geometry change drops them.
  Shape->NormalsSmooth(true);
  Shape->LocalGeometryChanged(true);
  Shape->NormalsSmooth(true);
  // Three requests again. The second was served from the cache, the third came after the geometry
  // change and had to compute.
  EXPECT_EQ(Log.LinesContaining("Calculating shape smooth normals").size(), 2u);
  LogShapes = false;
}
