// Box, Cone, Cylinder, Sphere and ElevationGrid: boxes and counts from their fields, and proxies
// whose points lie in those boxes and whose faces match those counts.
#include "X3DReaderTestUtils.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace x3dtest {
namespace {

// Triangles of a proxy face set: each face of n indices gives n - 2.
uint32_t ProxyTriangles(TIndexedFaceSetNode* F) { return X3DIndexedRunsTrianglesCount(F->FdCoordIndex->Items()); }

// Every proxy point inside the box computed directly (with a little slack for rounding).
void ExpectPointsInBox(TAbstractGeometryNode* G, TAbstractGeometryNode* P) {
  // G is the primitive and P the proxy made from it. The check runs one way: a box larger than the
  // points would pass. The ASSERT for an empty box leaves this helper only, and the calling test
  // goes on.
  TX3DGraphTraverseState State;
  const TBox3D B = G->LocalBoundingBox(State, nullptr, nullptr);
  ASSERT_FALSE(B.IsEmpty());
  for (const TVector3& V : ProxyPoints(P))
    for (int32_t I = 0; I < 3; ++I) {
      EXPECT_GE(V[I], B.Data[0][I] - 1e-5f) << G->X3DType();
      EXPECT_LE(V[I], B.Data[1][I] + 1e-5f) << G->X3DType();
    }
}

// The numbers follow from six faces with four corners each. The proxy has 6 * 4 = 24 points, 6 * 5
// = 30 indices with the closing -1 of each face, and 6 * 2 = 12 triangles. Corners are not shared
// between faces, because each face needs its own normal and texture points there.
TEST(X3DPrimitives, BoxProxy) {
  auto* Box = new TBoxNode();
  Box->FdSize->SetValue(TVector3(2, 2, 2));
  TX3DGraphTraverseState State;
  EXPECT_EQ(Box->TrianglesCount(State, nullptr, nullptr), 12u);
  auto* P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Box));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->FdCoordIndex->Count(), 30);
  EXPECT_EQ(ProxyTriangles(P), 12u);
  const TVector3List& C = ProxyPoints(P);
  ASSERT_EQ(C.Count(), 24);
  const TVector2List& T = static_cast<TTextureCoordinateNode*>(P->FdTexCoord->Value())->FdPoint->Items();
  // The first four points are the left face, at x = -1. The texture runs along z and y: z = -1
  // gives 0 and z = 1 gives 1 across, and y does the same upwards, so (-1, 1, -1) gets (0, 1).
  const TVector3 LeftPoints[4] = {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}};
  const TVector2 LeftTex[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (int32_t I = 0; I < 4; ++I) {
    EXPECT_TRUE(TVector3::Equals(C[I], LeftPoints[I])) << I;
    EXPECT_TRUE(TVector2::Equals(T[I], LeftTex[I])) << I;
  }
  const TVector3List& N = static_cast<TNormalNode*>(P->FdNormal->Value())->FdVector->Items();
  EXPECT_TRUE(TVector3::Equals(N[0], TVector3(-1, 0, 0)));
  EXPECT_EQ(P->FdCreaseAngle->Value(), 0);
  EXPECT_TRUE(P->FdNormalPerVertex->Value());
  ExpectPointsInBox(Box, P);
  // The proxy belongs to the caller and is a separate node, so it is deleted before P is used for
  // the next one. The box stays alive and is changed for another proxy.
  delete P;
  // With ccw off the proxy must carry the flag over and also turn its normals: the left face's
  // normal changes from -1 to 1 in x. Changing just one of the two would light the faces from the
  // wrong side.
  Box->FdCcw->SetValue(false);
  P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Box));
  EXPECT_FALSE(P->FdCcw->Value());
  EXPECT_TRUE(TVector3::Equals(static_cast<TNormalNode*>(P->FdNormal->Value())->FdVector->Items()[0], TVector3(1, 0, 0)));
  delete P;
  delete Box;
}

TEST(X3DPrimitives, ConeDefaultsAndSharedTextureGenerator) {
  auto* Cone = new TConeNode();
  // Zero stands for "use the default", which gives 30 slices and 20 stacks. The counts below
  // depend on these resolved numbers and not on the fields' raw zeros.
  Cone->FdSlices->SetValue(0);
  Cone->FdStacks->SetValue(0);
  EXPECT_EQ(Cone->CalculateSlices(), 30);
  EXPECT_EQ(Cone->CalculateStacks(), 20);
  TX3DGraphTraverseState State;
  // The side gives 30 * (2 * 20 - 1) = 1170 triangles and the bottom 30 more. The directly
  // computed count and the one taken from the proxy's faces must agree.
  EXPECT_EQ(Cone->TrianglesCount(State, nullptr, nullptr), 1200u);
  EXPECT_TRUE(Cone->AutoGeneratesTexCoords());
  auto* P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Cone));
  EXPECT_EQ(ProxyTriangles(P), 1200u);
  // The largest angle between two normals is pi, about 3.14, so a crease angle of 4 treats no edge
  // as sharp.
  EXPECT_EQ(P->FdCreaseAngle->Value(), 4);
  ExpectPointsInBox(Cone, P);
  delete P;
  // A texture node set by the user ends the automatic coordinates, and the proxy refers to that
  // same node instead of a copy. It is still in use by the cone after the proxy is deleted, so the
  // proxy goes first.
  auto* Gen = new TTextureCoordinateGeneratorNode();
  Cone->FdTexCoord->SetValue(Gen);
  EXPECT_FALSE(Cone->AutoGeneratesTexCoords());
  P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Cone));
  EXPECT_EQ(P->FdTexCoord->Value(), Gen);
  delete P;
  delete Cone;
}

TEST(X3DPrimitives, CylinderAndSphere) {
  auto* Cyl = new TCylinderNode();
  // Two slices cannot enclose a volume, so the value is replaced by the default 30 and not raised
  // to the minimum of 3.
  Cyl->FdSlices->SetValue(2);
  EXPECT_EQ(Cyl->CalculateSlices(), 30);
  TX3DGraphTraverseState State;
  // The side is one ring of 30 quads, or 60 triangles, and the two caps add 30 each.
  EXPECT_EQ(Cyl->TrianglesCount(State, nullptr, nullptr), 120u);
  auto* P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Cyl));
  EXPECT_EQ(ProxyTriangles(P), 120u);
  ExpectPointsInBox(Cyl, P);
  delete P;
  // With the top alone left, the box must shrink to a flat one at y = 1, half the default height
  // of 2. It is not empty: a box without thickness and no box at all are different results.
  Cyl->FdSide->SetValue(false);
  Cyl->FdBottom->SetValue(false);
  const TBox3D B = Cyl->LocalBoundingBox(State, nullptr, nullptr);
  EXPECT_EQ(B.Data[0].Y, 1);
  EXPECT_EQ(B.Data[1].Y, 1);
  Cyl->FdTop->SetValue(false);
  EXPECT_TRUE(Cyl->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
  // With all parts off there is still a proxy, but its index list is empty. Callers do not get
  // null in this case.
  P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Cyl));
  EXPECT_EQ(P->FdCoordIndex->Count(), 0);
  delete P;
  delete Cyl;

  auto* Sphere = new TSphereNode();
  // Two stacks are accepted for a sphere, unlike two slices. They leave two rings of triangles
  // that meet at the poles: 30 * (2 * 2 - 2) = 60.
  Sphere->FdStacks->SetValue(2);
  EXPECT_EQ(Sphere->TrianglesCount(State, nullptr, nullptr), 60u);
  P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Sphere));
  EXPECT_EQ(ProxyTriangles(P), 60u);
  ExpectPointsInBox(Sphere, P);
  delete P;
  // Zero stacks fall back to the default here too. The proxy and the direct count must resolve the
  // zero in the same way, or their numbers would differ.
  Sphere->FdStacks->SetValue(0);
  P = dynamic_cast<TIndexedFaceSetNode*>(ProxyOf(Sphere));
  EXPECT_EQ(ProxyTriangles(P), Sphere->TrianglesCount(State, nullptr, nullptr));
  delete P;
  delete Sphere;
}

TEST(X3DPrimitives, ElevationGrid) {
  auto* G = new TElevationGridNode();
  G->FdXDimension->SetValue(3);
  G->FdZDimension->SetValue(2);
  // Heights are stored row by row, with x changing fastest. Three points along x and two along z
  // need six values, and the 5 at index 4 is a peak at x = 1, z = 1.
  G->FdHeight->Items().AddRange({0, 0, 0, 0, 5, 0});
  TX3DGraphTraverseState State;
  EXPECT_EQ(G->VerticesCount(State, nullptr, nullptr), 6u);
  // Points minus one gives the cells: (3 - 1) * (2 - 1) = 2 quads, each cut into two triangles.
  EXPECT_EQ(G->TrianglesCount(State, nullptr, nullptr), 4u);
  auto* P = dynamic_cast<TIndexedTriangleSetNode*>(ProxyOf(G));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(ProxyPoints(P).Count(), 6);
  const TInt32List& Index = P->FdIndex->Items();
  // The first cell is cut along 1-3 and the second along 1-5. The ends of these diagonals are at
  // equal height, while the other diagonals, 0-4 and 2-4, would climb to the peak at vertex 4. The
  // expected order fixes both this choice and the winding.
  EXPECT_EQ(std::vector<int32_t>(Index.begin(), Index.end()), (std::vector<int32_t>{1, 0, 3, 3, 4, 1, 2, 1, 5, 1, 4, 5}));
  ExpectPointsInBox(G, P);
  const TBox3D B = G->LocalBoundingBox(State, nullptr, nullptr);
  // With the default spacing of 1 the far corner is (3 - 1, highest value, 2 - 1), which is (2, 5,
  // 1).
  EXPECT_TRUE(TVector3::Equals(B.Data[1], TVector3(2, 5, 1)));
  delete P;
  // A spacing of 0 squeezes the grid to no width, so it counts as having no geometry: an empty box
  // and no triangles. The proxy exists but has no coordinate node, so the field must be tested
  // before use.
  G->FdXSpacing->SetValue(0);
  EXPECT_TRUE(G->LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
  EXPECT_EQ(G->TrianglesCount(State, nullptr, nullptr), 0u);
  P = dynamic_cast<TIndexedTriangleSetNode*>(ProxyOf(G));
  EXPECT_EQ(P->FdCoord->Value(), nullptr);
  delete P;
  delete G;
}

TEST(X3DPrimitives, HugeSizesWarnAndBuildNothing) {
  TWarnings W;
  auto* Sphere = new TSphereNode();
  Sphere->FdSlices->SetValue(2147483647);
  Sphere->FdStacks->SetValue(2147483647);
  TX3DGraphTraverseState State;
  // The true count does not fit into 32 bits. It must stop at the largest value, 2^32 - 1, because
  // a wrapped result could look like a small, harmless number.
  EXPECT_EQ(Sphere->TrianglesCount(State, nullptr, nullptr), 4294967295u);
  // Here the proxy is null, unlike that of a primitive with no parts, and one warning tells why.
  // Code that asks for a proxy has to handle both cases.
  EXPECT_EQ(ProxyOf(Sphere), nullptr);
  EXPECT_EQ(W.Count(), 1u);
  delete Sphere;
  auto* G = new TElevationGridNode();
  G->FdXDimension->SetValue(65536);
  // 65536 * 65537 is 2^32 + 65536, more than a 32-bit product can hold. The height list is empty,
  // so the grid lacks its data and gives no triangles.
  G->FdZDimension->SetValue(65537);
  EXPECT_EQ(G->TrianglesCount(State, nullptr, nullptr), 0u);  // too few heights
  delete G;
}

// The VRML 1.0 primitives: boxes from their fields and parts bits, counts with the default
// tessellation.
TEST(X3DPrimitives, Vrml1PrimitivesBoxesAndCounts) {
  TX3DGraphTraverseState State;
  auto Box = [&](TAbstractGeometryNode& G) { return G.LocalBoundingBox(State, nullptr, nullptr); };
  auto Count = [&](TAbstractGeometryNode& G) { return G.TrianglesCount(State, nullptr, nullptr); };
  // An ASSERT inside this lambda returns from the lambda only. After a failure the test goes on
  // with the next primitive.
  auto ExpectBox = [](const TBox3D& B, const TVector3& Lo, const TVector3& Hi) {
    ASSERT_FALSE(B.IsEmpty());
    for (int32_t I = 0; I < 3; ++I) {
      EXPECT_FLOAT_EQ(B.Data[0][I], Lo[I]);
      EXPECT_FLOAT_EQ(B.Data[1][I], Hi[I]);
    }
  };

  TCubeNode_1 Cube;
  Cube.FdWidth->SetValue(4);
  // Just the width was changed. It spreads evenly around the centre, so 4 gives -2 to 2, while the
  // default 2 gives -1 to 1 on the other axes.
  ExpectBox(Box(Cube), TVector3(-2, -1, -1), TVector3(2, 1, 1));
  EXPECT_EQ(Count(Cube), 12u);

  TConeNode_1 Cone;  // all parts, height 2, radius 1
  ExpectBox(Box(Cone), TVector3(-1, -1, -1), TVector3(1, 1, 1));
  // One of the 20 side rows consists of single triangles and the other 19 of quads, so a slice has
  // 19 * 2 + 1 = 39 triangles. The bottom adds 30.
  EXPECT_EQ(Count(Cone), 30u * 39u + 30u);
  // For the cone, bit 0 is the side and bit 1 the bottom. Without the side the box is the flat
  // disc at y = -1.
  Cone.FdParts->SetFlag(0, false);  // bottom only
  ExpectBox(Box(Cone), TVector3(-1, -1, -1), TVector3(1, -1, 1));
  EXPECT_EQ(Count(Cone), 30u);
  Cone.FdParts->SetFlag(1, false);
  EXPECT_TRUE(Box(Cone).IsEmpty());
  EXPECT_EQ(Count(Cone), 0u);

  TCylinderNode_1 Cylinder;
  EXPECT_EQ(Count(Cylinder), 2u * 30u + 30u + 30u);
  Cylinder.FdParts->SetFlag(0, false);
  // The cylinder has three bits: 0 for the side, 1 for the top and 2 for the bottom. The bottom is
  // therefore bit 2 here but bit 1 in the cone.
  Cylinder.FdParts->SetFlag(2, false);  // top only
  ExpectBox(Box(Cylinder), TVector3(-1, 1, -1), TVector3(1, 1, 1));
  EXPECT_EQ(Count(Cylinder), 30u);

  TSphereNode_1 Sphere;
  Sphere.FdRadius->SetValue(3);
  ExpectBox(Box(Sphere), TVector3(-3, -3, -3), TVector3(3, 3, 3));
  // Both pole rows are single triangles, so a slice has 18 * 2 + 2 = 38.
  EXPECT_EQ(Count(Sphere), 30u * 38u);

  // The box transformed by the state's matrix.
  State.Transformation.Transform = TranslationMatrix(TVector3(10, 0, 0));
  // BoundingBox applies the state's matrix, while the LocalBoundingBox used above ignores it.
  // Moving by 10 along x turns -3 to 3 into 7 to 13 and leaves the other axes as they were.
  ExpectBox(Sphere.BoundingBox(State, nullptr, nullptr), TVector3(7, -3, -3), TVector3(13, 3, 3));
}

// The VRML 1.0 primitives' proxies: a VRML 1.0 IndexedFaceSet with a replaced state holding
// its coordinates, normals, texture points, bindings and hints; the vertex count goes through it.
TEST(X3DPrimitives, Vrml1PrimitiveProxies) {
  const int64_t N = 30, M = 20;  // the default slices and stacks
  // One primitive with its expected proxy. Make creates a new node on each call, which the caller
  // owns.
  struct TCase {
    std::string Name;
    std::function<TAbstractGeometryNode*()> Make;
    int64_t Vertices;
    float CreaseAngle;
  };
  auto Cone = [](bool Side, bool Bottom) {
    // Side and Bottom are captured by value because the inner lambda runs long after the outer one
    // has returned. Height and radius differ from the defaults, so a proxy built from default
    // sizes would miss the expected box.
    return [=]() -> TAbstractGeometryNode* {
      auto* C = new TConeNode_1();
      C->FdParts->SetFlag(0, Side);
      C->FdParts->SetFlag(1, Bottom);
      C->FdHeight->SetValue(3);
      C->FdBottomRadius->SetValue(0.5f);
      return C;
    };
  };
  auto Cylinder = [](bool Side, bool Top, bool Bottom) {
    return [=]() -> TAbstractGeometryNode* {
      auto* C = new TCylinderNode_1();
      C->FdParts->SetFlag(0, Side);
      C->FdParts->SetFlag(1, Top);
      C->FdParts->SetFlag(2, Bottom);
      C->FdRadius->SetValue(2);
      return C;
    };
  };
  // A side is stored with one more column than there are slices, so that the texture can end at 1
  // where it began at 0. The full cone has 21 * 31 = 651 side points and 31 for the bottom, 682 in
  // all. The cylinder's side has just two rows, 2 * 31 = 62.
  const std::vector<TCase> Cases = {
      {"Cube",
       [] {
         auto* C = new TCubeNode_1();
         C->FdWidth->SetValue(4);
         C->FdDepth->SetValue(6);
         return C;
       },
       24, 0},
      {"Cone all parts", Cone(true, true), (M + 1) * (N + 1) + N + 1, 4},
      {"Cone side only", Cone(true, false), (M + 1) * (N + 1), 4},
      {"Cone bottom only", Cone(false, true), N + 1, 4},
      {"Cylinder all parts", Cylinder(true, true, true), 2 * (N + 1) + 2 * (N + 1), 4},
      {"Cylinder top only", Cylinder(false, true, false), N + 1, 4},
      {"Cylinder side and bottom", Cylinder(true, false, true), 2 * (N + 1) + N + 1, 4},
      {"Sphere",
       [] {
         auto* S = new TSphereNode_1();
         S->FdRadius->SetValue(2.5f);
         return S;
       },
       (M + 1) * (N + 1), 4},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TAbstractGeometryNode> G(C.Make());
    G->SetX3DName("Prim");
    TX3DGraphTraverseState State;
    TX3DGraphTraverseState* S = &State;
    // S goes in pointing at the caller's state and comes back pointing at a new one made for the
    // proxy. The proxy and that state belong together: the faces hold indices alone, and the
    // points are in the state.
    std::unique_ptr<TAbstractGeometryNode> P(G->Proxy(S));
    ASSERT_NE(S, &State);
    // Ownership is taken only after the check above. If S still pointed at State, the unique_ptr
    // would delete an object on the stack.
    std::unique_ptr<TX3DGraphTraverseState> Owned(S);
    auto* Faces = dynamic_cast<TIndexedFaceSetNode_1*>(P.get());
    ASSERT_TRUE(Faces);
    EXPECT_EQ(Faces->X3DName(), "Prim");
    // The caller's state keeps its default nodes.
    EXPECT_EQ(State.Vrml1State().Coordinate3(), DefaultVrml1State().Coordinate3());

    // V refers into the replaced state and is valid as long as Owned holds it. The casts below
    // show which node type each slot must contain.
    const TVRML1State& V = S->Vrml1State();
    auto* Coord = dynamic_cast<TCoordinate3Node_1*>(V.Coordinate3());
    auto* Normal = dynamic_cast<TNormalNode*>(V.Normal());
    auto* Tex = dynamic_cast<TTextureCoordinate2Node_1*>(V.TextureCoordinate2());
    auto* Hints = dynamic_cast<TShapeHintsNode_1*>(V.ShapeHints());
    auto* NormalBinding = dynamic_cast<TNormalBindingNode_1*>(V.NormalBinding());
    auto* MaterialBinding = dynamic_cast<TMaterialBindingNode_1*>(V.MaterialBinding());
    ASSERT_TRUE(Coord && Normal && Tex && Hints && NormalBinding && MaterialBinding);
    // The new coordinates must have their own node. Writing them into the shared default one would
    // change what other shapes see.
    EXPECT_NE(V.Coordinate3(), DefaultVrml1State().Coordinate3());
    EXPECT_EQ(NormalBinding->FdValue->Value(), 6);  // PER_VERTEX
    EXPECT_EQ(MaterialBinding->FdValue->Value(), 1);  // OVERALL under the default binding
    EXPECT_EQ(Faces->FdMaterialIndex->Count(), 0);
    EXPECT_EQ(Hints->FdVertexOrdering->Value(), 2);  // COUNTERCLOCKWISE
    EXPECT_EQ(Hints->FdShapeType->Value(), 0);  // UNKNOWN_SHAPE_TYPE
    EXPECT_FLOAT_EQ(Hints->FdCreaseAngle->Value(), C.CreaseAngle);

    const int64_t Points = Coord->FdPoint->Count();
    EXPECT_EQ(Points, C.Vertices);
    EXPECT_EQ(Normal->FdVector->Count(), Points);
    EXPECT_EQ(Tex->FdPoint->Count(), Points);
    // Points and texture points are made in pairs, so the same indices serve both. The loop that
    // follows checks that they stay in range; the -1 separators pass it as well.
    EXPECT_TRUE(Faces->FdTextureCoordIndex->Items().Equals(Faces->FdCoordIndex->Items()));
    for (int32_t I = 0; I < Faces->FdCoordIndex->Count(); ++I) EXPECT_LT(Faces->FdCoordIndex->Items()[I], Points);

    const TBox3D Box = G->LocalBoundingBox(State, nullptr, nullptr);
    ASSERT_FALSE(Box.IsEmpty());
    for (const TVector3& Point : Coord->FdPoint->Items())
      for (int32_t I = 0; I < 3; ++I) {
        EXPECT_GE(Point[I], Box.Data[0][I] - 1e-5f);
        EXPECT_LE(Point[I], Box.Data[1][I] + 1e-5f);
      }
    // Counts through the proxy equal those computed directly.
    EXPECT_EQ(G->VerticesCount(State, P.get(), S), uint32_t(C.Vertices));
    EXPECT_EQ(P->TrianglesCount(*S, nullptr, nullptr), G->TrianglesCount(State, nullptr, nullptr));
  }
}

// Per-part material bindings give face materials in the proxy: the Cone's side faces get 0 and
// its bottom 1, the Cube's faces their own numbers; a Sphere stays OVERALL.
TEST(X3DPrimitives, Vrml1ProxyMaterialsPerPart) {
  // One binding node is reused for all calls. It is declared outside the lambda and so outlives
  // each State that refers to it through its slot.
  TMaterialBindingNode_1 Binding;
  auto MaterialsOf = [&](TAbstractGeometryNode& G, int32_t BindingValue, int32_t& ProxyBinding) {
    Binding.FdValue->SetValue(BindingValue);
    TX3DGraphTraverseState State;
    State.Vrml1State().SetSlot(vsMaterialBinding, &Binding);
    TX3DGraphTraverseState* S = &State;
    std::unique_ptr<TAbstractGeometryNode> P(G.Proxy(S));
    std::unique_ptr<TX3DGraphTraverseState> Owned(S);
    // The value has to be read before the lambda returns, since the state holding the binding node
    // is destroyed then. That is why it leaves through a reference parameter.
    ProxyBinding = static_cast<TMaterialBindingNode_1*>(S->Vrml1State().MaterialBinding())->FdValue->Value();
    auto* Faces = static_cast<TIndexedFaceSetNode_1*>(P.get());
    // One material number per face, or none.
    const auto& Index = Faces->FdCoordIndex->Items();
    // Counting the -1 items equals counting faces because the proxy closes its last face as well.
    // For the cube that gives 6 of 30 indices.
    const int64_t FacesCount = std::count(Index.begin(), Index.end(), -1);
    if (Faces->FdMaterialIndex->Count() != 0) {
      EXPECT_EQ(Faces->FdMaterialIndex->Count(), FacesCount);
    }
    // The numbers are copied into a vector, as the list belongs to the proxy, which ends with this
    // call.
    return std::vector<int32_t>(Faces->FdMaterialIndex->Items().begin(), Faces->FdMaterialIndex->Items().end());
  };
  int32_t ProxyBinding = -1;
  TConeNode_1 Cone;
  std::vector<int32_t> Mat = MaterialsOf(Cone, 2, ProxyBinding);  // PER_PART
  EXPECT_EQ(ProxyBinding, 5);  // PER_FACE_INDEXED
  // Materials are per face and not per triangle: 30 faces for the bottom and 30 * 20 for the side
  // make 630, although there are 1200 triangles.
  ASSERT_EQ(Mat.size(), size_t(30 + 30 * 20));
  EXPECT_EQ(Mat.front(), 1);  // the bottom cap comes first
  EXPECT_EQ(Mat.back(), 0);
  EXPECT_TRUE(MaterialsOf(Cone, 4, ProxyBinding).empty());  // PER_FACE: not per part for a Cone
  EXPECT_EQ(ProxyBinding, 1);

  TCylinderNode_1 Cylinder;
  Mat = MaterialsOf(Cylinder, 3, ProxyBinding);  // PER_PART_INDEXED
  EXPECT_EQ(ProxyBinding, 5);
  // The faces come in the order bottom, top, side, while the material numbers follow the part
  // order side 0, top 1, bottom 2. The checks at 0, 30 and 60 hit the first face of each block.
  ASSERT_EQ(Mat.size(), size_t(30 + 30 + 30));
  EXPECT_EQ(Mat[0], 2);   // bottom
  EXPECT_EQ(Mat[30], 1);  // top
  EXPECT_EQ(Mat[60], 0);  // side

  TCubeNode_1 Cube;
  // VRML 1.0 numbers the cube's materials front, back, left, right, top, bottom from 0. The proxy
  // builds its faces in another order, with the left one first, so the list begins with 2 and ends
  // with the front's 0.
  EXPECT_EQ(MaterialsOf(Cube, 4, ProxyBinding), (std::vector<int32_t>{2, 3, 5, 4, 1, 0}));  // PER_FACE
  EXPECT_EQ(ProxyBinding, 5);
  // A binding that cannot be expressed per part falls back to one material for the whole shape:
  // the index list is empty and the binding value is 1.
  EXPECT_TRUE(MaterialsOf(Cube, 6, ProxyBinding).empty());  // PER_VERTEX
  EXPECT_EQ(ProxyBinding, 1);

  TSphereNode_1 Sphere;
  EXPECT_TRUE(MaterialsOf(Sphere, 2, ProxyBinding).empty());
  EXPECT_EQ(ProxyBinding, 1);
}

// A primitive with every part off: an empty box and a proxy without faces.
TEST(X3DPrimitives, Vrml1ProxyWithoutParts) {
  TCylinderNode_1 Cylinder;
  // All three bits have to be cleared, since any part left on would give a box and faces.
  for (int32_t I = 0; I < 3; ++I) Cylinder.FdParts->SetFlag(I, false);
  TX3DGraphTraverseState State;
  TX3DGraphTraverseState* S = &State;
  std::unique_ptr<TAbstractGeometryNode> P(Cylinder.Proxy(S));
  std::unique_ptr<TX3DGraphTraverseState> Owned(S);
  EXPECT_TRUE(Cylinder.LocalBoundingBox(State, nullptr, nullptr).IsEmpty());
  EXPECT_EQ(static_cast<TIndexedFaceSetNode_1*>(P.get())->FdCoordIndex->Count(), 0);
  // The count goes through the proxy's state, so that state must hold a usable, if empty, set of
  // points.
  EXPECT_EQ(Cylinder.VerticesCount(State, P.get(), S), 0u);
  EXPECT_EQ(P->TrianglesCount(*S, nullptr, nullptr), 0u);
}

// The VRML 1.0 IndexedFaceSet takes its points from the state's Coordinate3.
TEST(X3DPrimitives, Vrml1FaceSetCountsFromState) {
  TIndexedFaceSetNode_1 Faces;
  // AddRange appends, so the list is cleared first; items the node starts with would otherwise
  // become part of the first face.
  Faces.FdCoordIndex->Items().Clear();
  // The first run has four indices and gives 4 - 2 = 2 triangles. The second ends with the list
  // and not with -1, and its two indices give none.
  Faces.FdCoordIndex->Items().AddRange({0, 1, 2, 3, -1, 1, 2});
  TX3DGraphTraverseState State;
  TCoordinate3Node_1 Coord;
  Coord.FdPoint->Items().Clear();
  Coord.FdPoint->Items().AddRange({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(1, 1, 0), TVector3(0, 1, 0)});
  State.Vrml1State().SetSlot(vsCoordinate3, &Coord);
  EXPECT_EQ(Faces.VerticesCount(State, nullptr, nullptr), 4u);
  EXPECT_EQ(Faces.TrianglesCount(State, nullptr, nullptr), 2u);  // the two-index face gives none
  // Without a coordinate node both counts are 0 even though the indices are still there. The slot
  // may be null, so the counting code must test it.
  State.Vrml1State().SetSlot(vsCoordinate3, nullptr);
  EXPECT_EQ(Faces.VerticesCount(State, nullptr, nullptr), 0u);
  EXPECT_EQ(Faces.TrianglesCount(State, nullptr, nullptr), 0u);
}

// Coordinate nodes count their points through the common base.
TEST(X3DPrimitives, CoordinatePointCount) {
  TCoordinateNode Coord;
  // The count is asked for through the base type on purpose: code that handles coordinates of
  // several kinds sees just this interface, and the call must reach the derived node's list.
  const TAbstractCoordinateNode& Base = Coord;
  EXPECT_EQ(Base.PointCount(), 0);
  Coord.FdPoint->Items().AddRange({TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)});
  EXPECT_EQ(Base.PointCount(), 3);
  EXPECT_EQ(Coord.X3DType(), "Coordinate");
}

// Input events of the geometry nodes reach their fields; IndexedFaceSet's index fields break the
// classic line after every negative item.
TEST(X3DPrimitives, InputEventsReachTheirFields) {
  const TX3DTime Time{1, 0};
  // Source supplies the value for all the integer events below. It is a separate node, so the
  // receiving fields can be seen to change from empty to four items.
  TIndexedFaceSetNode Source;
  Source.FdCoordIndex->Items().AddRange({0, 1, 2, -1});

  TIndexedFaceSetNode Faces;
  // Send delivers the value of a field of the matching type at the given time, and the receiving
  // field must take it over.
  Faces.EventSet_coordIndex->Send(Source.FdCoordIndex, Time);
  Faces.EventSet_texCoordIndex->Send(Source.FdCoordIndex, Time);
  EXPECT_EQ(Faces.FdCoordIndex->Count(), 4);
  EXPECT_EQ(Faces.FdTexCoordIndex->Count(), 4);
  // A field whose event was not sent stays empty, which shows that the events are not wired to a
  // neighbouring index field.
  EXPECT_EQ(Faces.FdColorIndex->Count(), 0);
  for (TMFInt32* F : {Faces.FdColorIndex, Faces.FdCoordIndex, Faces.FdNormalIndex, Faces.FdTexCoordIndex})
    EXPECT_TRUE(F->LineBreakAfterNegative()) << F->X3DName();

  TIndexedLineSetNode Lines;
  Lines.EventSet_coordIndex->Send(Source.FdCoordIndex, Time);
  EXPECT_EQ(Lines.FdCoordIndex->Count(), 4);

  TIndexedTriangleSetNode Triangles;
  Triangles.EventSet_index->Send(Source.FdCoordIndex, Time);
  EXPECT_EQ(Triangles.FdIndex->Count(), 4);
  TIndexedTriangleStripSetNode Strips;
  Strips.EventSet_index->Send(Source.FdCoordIndex, Time);
  EXPECT_EQ(Strips.FdIndex->Count(), 4);

  TElevationGridNode Grid, GridSource;
  GridSource.FdHeight->Items().AddRange({0, 1, 2, 3});
  Grid.EventSet_height->Send(GridSource.FdHeight, Time);
  EXPECT_EQ(Grid.FdHeight->Count(), 4);

  TExtrusionNode Extrusion, ExtrusionSource;
  // The source's own default section is removed first, so exactly three points are sent. The
  // receiver still has the default of five points from X3D, and its final count of 3, not 8, shows
  // that an event replaces the value.
  ExtrusionSource.FdCrossSection->Items().Clear();
  ExtrusionSource.FdCrossSection->Items().AddRange({TVector2(0, 0), TVector2(1, 0), TVector2(0, 1)});
  Extrusion.EventSet_crossSection->Send(ExtrusionSource.FdCrossSection, Time);
  EXPECT_EQ(Extrusion.FdCrossSection->Count(), 3);
}

}  // namespace
}  // namespace x3dtest
