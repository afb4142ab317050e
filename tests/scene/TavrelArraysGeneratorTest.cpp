/*
 * Reads small X3D and VRML 1.0 texts, turns their shapes into vertex arrays and checks layout,
 * attributes, warnings and errors. TGenShapes does the common work: it parses the text, makes the
 * shapes, picks a generator by geometry class and returns the arrays, which GenTriangles can turn
 * back into triangles. Requests such as texture units, faces, tangents or fog go into the
 * generator's fields before GenerateArrays runs. Warning and log collectors have to be made before
 * the step they observe. Two fuzz tests add random input, where an interleaved range error counts
 * as a proper outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "scene/TavrelInternalArraysGenerator.h"
#include "scene/TavrelInternalGeometryArrays.h"
#include "scene/TavrelShapesTestUtils.h"
#include "x3d/nodes/X3DTraverseState.h"

using namespace scenetest;

namespace {

// Vectors equal within 1e-5 in every component.
template <class TVector, int N>
::testing::AssertionResult GenNearN(const TVector& A, const TVector& B) {
  // The components are read as an array starting at X, so the vector types must keep their floats
  // next to each other in the order X, Y, Z, W.
  const float* PA = &A.X;
  const float* PB = &B.X;
  // The comparison is a negated "less or equal" so that NaN fails: any comparison with NaN is
  // false, and a plain "greater than" would let it through.
  for (int I = 0; I < N; ++I)
    if (!(std::fabs(PA[I] - PB[I]) <= 1e-5f))
      return ::testing::AssertionFailure() << "component " << I << ": " << PA[I] << " vs " << PB[I];
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult Near(const TVector2& A, const TVector2& B) { return GenNearN<TVector2, 2>(A, B); }
::testing::AssertionResult Near(const TVector3& A, const TVector3& B) { return GenNearN<TVector3, 3>(A, B); }
::testing::AssertionResult Near(const TVector4& A, const TVector4& B) { return GenNearN<TVector4, 4>(A, B); }

// The shapes of a classic text and the arrays their generators make.
struct TGenShapes {
  // The header decides the language of the body, so VRML 1.0 texts have to pass their own. Root is
  // built before Scene because members are initialised in the order of their declaration, and the
  // shapes come last as they need both.
  explicit TGenShapes(const std::string& Body, const std::string& Header = "#X3D V3.3 utf8\n")
      : Root(ReadClassic(Body, Header)), Scene(std::make_unique<TRecordingScene>()) {
    Shapes = AddShapes(Root.get(), Scene.get(), *Scene->Shapes());
  }
  // The generator of shape I (kept in Generator) and its arrays.
  std::unique_ptr<TGeometryArrays> Arrays(size_t I = 0, int32_t TexCoords = 0, bool Faces = false) {
    // Geometry without a generator gives null arrays instead of an error, so tests that expect
    // arrays check the pointer first.
    TArraysGeneratorClass Class = ArraysGeneratorClass(Shapes.at(I)->Geometry());
    if (!Class) return nullptr;
    // The generator is kept as a member because some tests question it after the arrays are made.
    // The next call replaces it, and a pointer taken from it earlier is then dangling.
    Generator = Class->Create(Shapes.at(I));
    Generator->TexCoordsNeeded = TexCoords;
    Generator->FacesNeeded = Faces;
    return Generator->GenerateArrays();
  }
  // Destruction runs in reverse order: the generator goes first, then the scene, and the nodes
  // last, so nothing that may point at a node outlives it.
  std::unique_ptr<TX3DRootNode> Root;
  std::unique_ptr<TRecordingScene> Scene;
  std::vector<TShape*> Shapes;
  std::unique_ptr<TArraysGenerator> Generator;
};

struct TGenTriangle {
  TTriangle3 Position;
  TFaceIndex Face;
};

// Works from the arrays alone, with a null shape, so it shows what the arrays themselves describe.
// Lines and points yield no triangles.
std::vector<TGenTriangle> GenTriangles(const TGeometryArrays& Arrays) {
  std::vector<TGenTriangle> Result;
  TriangulateGeometryArrays(
      Arrays, nullptr,
      TTriangleEvent::FromCallable(&Result, [&](TShape*, const TTriangle3& P, const TTriangle3&, const TTriangle4&,
                                                const TFaceIndex& F) { Result.push_back({P, F}); }),
      false);
  return Result;
}

bool GenHasWarning(const TWarnings& W, const std::string& Text) {
  for (const auto& [Category, Message] : W.Items)
    if (Message.find(Text) != std::string::npos) return true;
  return false;
}

// Six quads over eight shared corners. Drawn as triangles that is 6 * 2 * 3 = 36 corners, a number
// several tests below rely on.
const char* const GenCube =
    "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1] } "
    "coordIndex [0 3 2 1 -1, 4 5 6 7 -1, 0 1 5 4 -1, 1 2 6 5 -1, 2 3 7 6 -1, 3 0 4 7 -1]";

// Extra goes inside the IndexedFaceSet, so it can set any of its fields, such as creaseAngle or
// texCoord.
std::string GenCubeShape(const std::string& Extra) {
  return std::string("Shape { geometry IndexedFaceSet { ") + GenCube + " " + Extra + " } }";
}

TEST(ArraysGeneratorTest, GeometryKindsChooseTheirLayout) {
  // Count is the number of vertices stored, IndexesCount the number of entries drawn through them,
  // and Counts the lengths of the separate fans, strips or lines.
  struct TCase {
    std::string Shape;
    TGeometryPrimitiveKind Primitive;
    int32_t Count;
    int32_t IndexesCount;  // -1: no indexes
    bool PreserveOrder;
    std::vector<uint32_t> Counts;
    int32_t Triangles;
  };
  // A crease angle of 0.5 is below the cube's right angles, so corners need a normal per face and
  // the arrays expand to 36 vertices; 4 is above pi, so the 8 corners stay shared through 36
  // indexes. Leftovers are dropped: the seventh index of the triangle set, the last two points of
  // the quad set, and a fan or strip of two. Lines of two are kept.
  const TCase Cases[] = {
      {GenCubeShape("creaseAngle 0.5"), pkTriangles, 36, -1, false, {}, 12},
      {GenCubeShape("creaseAngle 4"), pkTriangles, 8, 36, true, {}, 12},
      {"Shape { geometry IndexedTriangleSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "index [0 1 2, 0 2 3, 1] } }",
       pkTriangles, 4, 6, true, {}, 2},
      {"Shape { geometry QuadSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, "
       "0 1 1, 5 5 5, 6 6 6] } } }",
       pkTriangles, 10, 12, true, {}, 4},
      {"Shape { geometry IndexedQuadSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "index [0 1 2 3, 0 1] } }",
       pkTriangles, 4, 6, true, {}, 2},
      {"Shape { geometry TriangleFanSet { fanCount [4 2] coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, "
       "5 5 5, 6 6 6] } } }",
       pkTriangleFan, 6, -1, true, {4}, 2},
      {"Shape { geometry TriangleStripSet { stripCount [5] coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, "
       "1 1 0, 0 2 0] } } }",
       pkTriangleStrip, 5, -1, true, {5}, 3},
      {"Shape { geometry IndexedTriangleStripSet { index [0 1 2 3 -1 1 2] coord Coordinate { point [0 0 0, "
       "1 0 0, 0 1 0, 1 1 0] } } }",
       pkTriangleStrip, 4, 4, true, {4}, 2},
      {"Shape { geometry LineSet { mode \"LOOP\" vertexCount [3 2] coord Coordinate { point [0 0 0, 1 0 0, "
       "1 1 0, 0 1 0, 0 2 0] } } }",
       pkLineLoop, 5, -1, true, {3, 2}, 0},
      {"Shape { geometry IndexedLineSet { coordIndex [0 1 2 -1 2 3] coord Coordinate { point [0 0 0, 1 0 0, "
       "1 1 0, 0 1 0] } } }",
       pkLineStrip, 4, 5, true, {3, 2}, 0},
      {"Shape { geometry PointSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } } }", pkPoints, 3, -1, true,
       {}, 0},
  };
  for (const TCase& C : Cases) {
    TGenShapes S(C.Shape);
    const auto A = S.Arrays();
    ASSERT_TRUE(A) << C.Shape;
    EXPECT_EQ(A->Primitive, C.Primitive) << C.Shape;
    EXPECT_EQ(A->Count(), C.Count) << C.Shape;
    EXPECT_EQ(A->HasIndexes() ? A->IndexesCount() : -1, C.IndexesCount) << C.Shape;
    EXPECT_EQ(A->CoordinatePreserveGeometryOrder, C.PreserveOrder) << C.Shape;
    std::vector<uint32_t> Counts;
    // Counts is null for kinds without runs, and the loop condition tests that first, so such
    // kinds compare as an empty list.
    for (int64_t I = 0; A->Counts && I < A->Counts->Count(); ++I) Counts.push_back((*A->Counts)[I]);
    EXPECT_EQ(Counts, C.Counts) << C.Shape;
    EXPECT_EQ(int32_t(GenTriangles(*A).size()), C.Triangles) << C.Shape;
  }
}

TEST(ArraysGeneratorTest, StripAlternatesWindingAndFanWarnsOfShortFans) {
  TGenShapes Strip(
      "Shape { geometry TriangleStripSet { stripCount [5] coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, "
      "1 1 0, 0 2 0] } } }");
  // Strip triangles share edges, so taken in plain order every second one would face backwards.
  // The expected orders swap its first two corners to keep the direction.
  const auto A = Strip.Arrays();
  const std::vector<TGenTriangle> T = GenTriangles(*A);
  ASSERT_EQ(T.size(), 3u);
  // Listed as (0 1 2), (2 1 3), (2 3 4): every one faces +Z.
  for (const TGenTriangle& Tri : T) EXPECT_GT(Tri.Position.Normal().Z, 0.99f);
  // Computed face normals follow the same turns.
  for (int32_t V = 0; V < A->Count(); ++V) EXPECT_GT(A->Normal(V)->Z, 0.99f) << V;

  // Declared before the arrays are made, as the short fan is reported while they are generated.
  TWarnings W;
  TGenShapes Fan("Shape { geometry TriangleFanSet { fanCount [2 3] coord Coordinate { point [0 0 0, 1 0 0, "
                 "0 0 0, 1 0 0, 1 1 0] } } }");
  const auto F = Fan.Arrays();
  EXPECT_TRUE(GenHasWarning(W, "Triangle fan has less than 3 vertexes."));
  ASSERT_TRUE(F->Counts);
  // The fan of two disappears from Counts, but its two vertices must still be skipped: the
  // remaining fan starts at coordinate 2, and its last corner is coordinate 4, (1, 1, 0).
  ASSERT_EQ(F->Counts->Count(), 1);
  EXPECT_EQ((*F->Counts)[0], 3u);
  // The fan drawn is the second one, on coordinates 2 to 4.
  const std::vector<TGenTriangle> FanTriangles = GenTriangles(*F);
  ASSERT_EQ(FanTriangles.size(), 1u);
  EXPECT_TRUE(Near(FanTriangles[0].Position[2], TVector3(1, 1, 0)));
}

TEST(ArraysGeneratorTest, TriangulateMovesLocalTrianglesByTheTransform) {
  TGenShapes S("Transform { translation 2 0 0 children Shape { geometry IndexedFaceSet { "
               "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 3] } } }");
  std::vector<TTriangle3> Local, Scene;
  // LocalTriangulate stays in the shape's own space, while Triangulate applies the transform. Both
  // are expected in the same order, so the triangles can be compared pair by pair and differ by
  // the translation (2, 0, 0) alone.
  S.Shapes[0]->LocalTriangulate(
      TTriangleEvent::FromCallable(&Local, [&](TShape*, const TTriangle3& P, const TTriangle3&, const TTriangle4&,
                                               const TFaceIndex&) { Local.push_back(P); }),
      false);
  S.Shapes[0]->Triangulate(
      TTriangleEvent::FromCallable(&Scene, [&](TShape*, const TTriangle3& P, const TTriangle3&, const TTriangle4&,
                                               const TFaceIndex&) { Scene.push_back(P); }),
      false);
  // The sizes are asserted first because the loop below reads both lists by position.
  ASSERT_EQ(Local.size(), 2u);
  ASSERT_EQ(Scene.size(), 2u);
  for (size_t I = 0; I < 2; ++I)
    for (int K = 0; K < 3; ++K) EXPECT_TRUE(Near(Scene[I][K], Local[I][K] + TVector3(2, 0, 0)));
}

TEST(ArraysGeneratorTest, FacesAreFirstAndPastLastPositionsForEveryKind) {
  struct TCase {
    const char* Shape;
    std::vector<std::pair<int32_t, int32_t>> Faces;  // per triangle
  };
  // FirstIndex is the position of the face's first corner in the index list and LastIndex is one
  // past its last. Separators take up positions: in the third case the -1 is at 3, so the second
  // face is 4 to 7. Both triangles of a quad carry the quad's own range, 0 to 4. Without an index
  // list the positions are those of the vertices.
  const TCase Cases[] = {
      {"Shape { geometry IndexedTriangleSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "index [0 1 2, 0 2 3] } }",
       {{0, 3}, {3, 6}}},
      {"Shape { geometry TriangleSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 0 0, 1 1 0, 0 1 0] } } }",
       {{0, 3}, {3, 6}}},
      {"Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "coordIndex [0 1 2 -1 0 2 3 -1] creaseAngle 4 } }",
       {{0, 3}, {4, 7}}},
      {"Shape { geometry IndexedQuadSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "index [0 1 2 3] } }",
       {{0, 4}, {0, 4}}},
  };
  for (const TCase& C : Cases) {
    TGenShapes S(C.Shape);
    // Faces are made on request, hence the true.
    const auto A = S.Arrays(0, 0, true);
    std::vector<std::pair<int32_t, int32_t>> Faces;
    for (const TGenTriangle& T : GenTriangles(*A)) Faces.emplace_back(T.Face.FirstIndex, T.Face.LastIndex);
    EXPECT_EQ(Faces, C.Faces) << C.Shape;
  }
}

// Faces of 4, 7 and 20 corners drawn as lines, expanded by per-face colours: one vertex per
// line-pair entry, each with its own corner and its face's colour.
TEST(ArraysGeneratorTest, WireframeWritesOneVertexPerLinePairEntry) {
  // The sizes go from a small face to a large one, so the line pairs are checked well beyond a
  // quad. The corners lie on a unit circle, followed by a triangle over the first three.
  for (const int32_t N : {4, 7, 20}) {
    std::string Points, Index;
    for (int32_t I = 0; I < N; ++I) {
      const double A = 2 * 3.14159265 * I / N;
      Points += Format("%g %g 0, ", std::cos(A), std::sin(A));
      Index += Format("%d ", I);
    }
    TGenShapes S("Shape { shading \"WIREFRAME\" appearance Appearance { material Material { emissiveColor 0 1 0 "
                 "transparency 0.25 } } geometry IndexedFaceSet { coord Coordinate { point [" +
                 Points + "] } coordIndex [" + Index + "-1 0 1 2] colorPerVertex FALSE color Color { color [1 0 0, "
                 "0 0 1] } } }");
    const auto A = S.Arrays(0, 0, true);
    ASSERT_EQ(A->Primitive, pkLines);
    EXPECT_TRUE(A->ForceUnlit);
    // Wireframe ignores light and takes the emissive colour, with an alpha of 1 minus the
    // transparency: 1 - 0.25 = 0.75.
    EXPECT_TRUE(Near(A->ForcedUnlitColor, TVector4(0, 1, 0, 0.75f)));
    ASSERT_FALSE(A->HasIndexes());
    // A closed outline of N corners has N lines and so 2 * N entries; the triangle adds 6. For N =
    // 4 that makes 14.
    ASSERT_EQ(A->Count(), 2 * N + 6) << N;
    // The expected corners are read from the parsed node and not computed again, so the rounding
    // of "%g" in the text plays no part.
    const TMFVec3f* Coord = static_cast<TCoordinateNode*>(
                                static_cast<TIndexedFaceSetNode*>(S.Shapes[0]->Geometry())->FdCoord->Value())
                                ->FdPoint;
    for (int32_t E = 0; E < 2 * N; ++E) {
      // Even entries start a line at corner E / 2, odd ones end it at the next corner, with the
      // remainder closing the outline. N = 4 gives 0 1, 1 2, 2 3, 3 0.
      const int32_t Corner = E % 2 == 0 ? E / 2 : (E / 2 + 1) % N;
      EXPECT_TRUE(Near(*A->Position(E), Coord->Items()[Corner])) << N << " " << E;
      EXPECT_TRUE(Near(*A->ColorRgb(E), TVector3(1, 0, 0))) << N << " " << E;
    }
    const int32_t Tail[6] = {0, 1, 1, 2, 2, 0};
    for (int32_t E = 0; E < 6; ++E) {
      EXPECT_TRUE(Near(*A->Position(2 * N + E), Coord->Items()[Tail[E]]));
      EXPECT_TRUE(Near(*A->ColorRgb(2 * N + E), TVector3(0, 0, 1)));
      // The separator after the first face is at position N, so the triangle's corners begin at N
      // + 1 and end before N + 4. For N = 4 that is 5 and 8.
      EXPECT_EQ((*A->Faces)[2 * N + E].FirstIndex, N + 1);
      EXPECT_EQ((*A->Faces)[2 * N + E].LastIndex, N + 4);
    }
  }
  // Indexed drawing keeps the coordinates and draws 4 line pairs through 8 indexes.
  TGenShapes Square("Shape { shading \"WIREFRAME\" geometry IndexedFaceSet { coord Coordinate { point [0 0 0, "
                    "1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 3] creaseAngle 4 } }");
  const auto Q = Square.Arrays();
  EXPECT_EQ(Q->Count(), 4);
  EXPECT_EQ(Q->IndexesCount(), 8);
  // With no material there is no emissive colour to take, and the lines come out opaque white.
  EXPECT_TRUE(Near(Q->ForcedUnlitColor, TVector4(1, 1, 1, 1)));
}

// The flat normal of a face after an empty one (two separators in a row) is that face's own.
TEST(ArraysGeneratorTest, FlatNormalsAfterAnEmptyFaceStayInPlace) {
  // The empty faces stand between and before real ones, so a count of separators would not match
  // the count of drawn faces. Three faces of three corners remain, which makes 9 vertices.
  TGenShapes S("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0, 0 0 1] } "
               "coordIndex [0 1 2 -1 -1 0 3 2 -1 -1 -1 0 1 3] } }");
  const auto A = S.Arrays();
  ASSERT_EQ(A->Count(), 9);
  // V / 3 is the drawn face. The corners 0 3 2 span the edges (0, 0, 1) and (0, 1, 0), whose cross
  // product is (-1, 0, 0). A normal taken from an empty face, or from a neighbour, would differ in
  // direction.
  const TVector3 Expected[3] = {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}};
  for (int32_t V = 0; V < 9; ++V) EXPECT_TRUE(Near(*A->Normal(V), Expected[V / 3])) << V;
}

TEST(ArraysGeneratorTest, TextureCoordinatesIndexedByCoordIndexOrTheirOwn) {
  struct TCase {
    const char* Extra;
    TTexImplementation Implementation;
    bool Indexed;
  };
  // With no texture index the points follow coordIndex, and one index list can serve both. A
  // separate texCoordIndex pairs a coordinate with different texture points in different faces,
  // which a single index cannot express, so the arrays are expanded.
  const TCase Cases[] = {
      {"", tcCoordIndexed, true},
      {"texCoordIndex [3 2 1 0 -1 0 1 2 3 -1 0 1 2 3 -1 0 1 2 3 -1 0 1 2 3 -1 0 1 2 3 -1]", tcTexIndexed, false},
  };
  for (const TCase& C : Cases) {
    TGenShapes S(GenCubeShape(std::string("creaseAngle 4 texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1, "
                                          "0 0.5, 0.5 0, 0.5 0.5, 1 0.5] } ") +
                              C.Extra));
    const auto A = S.Arrays(0, 1);
    // The cast relies on the generator S keeps, and on an IndexedFaceSet generator being one that
    // handles texture coordinates.
    const auto* G = static_cast<TAbstractTextureCoordinateGenerator*>(S.Generator.get());
    EXPECT_EQ(G->TexImplementation(), C.Implementation) << C.Extra;
    EXPECT_EQ(A->HasIndexes(), C.Indexed) << C.Extra;
    if (C.Indexed) {
      // In the shared layout vertex 6 is coordinate 6 and takes texture point 6.
      EXPECT_TRUE(Near(*A->TexCoord2D(0, 6), TVector2(0.5f, 0.5f)));
    }
    // The first corner of the first face, coordinate 0, takes texture point 3 by its own index.
    if (!C.Indexed) {
      EXPECT_TRUE(Near(*A->TexCoord2D(0, 0), TVector2(0, 1)));
    }
  }
}

TEST(ArraysGeneratorTest, MissingUnitsRepeatTheLastAndBoundsFollowTheBox) {
  TGenShapes S("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 2 0 0, 2 1 0.5, 0 1 0.5] } "
               "coordIndex [0 1 2 3] creaseAngle 4 texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] } } "
               "} Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 2 0 0, 2 1 0.5, 0 1 0.5] } "
               "coordIndex [0 1 2 3] creaseAngle 4 } }");
  // Three units are asked for where the node gives coordinates for one, so units 1 and 2 have to
  // repeat unit 0 and not stay unset.
  const auto A = S.Arrays(0, 3);
  for (int32_t U = 1; U < 3; ++U)
    for (int32_t V = 0; V < 4; ++V) EXPECT_TRUE(Near(*A->TexCoord2D(U, V), *A->TexCoord2D(0, V))) << U << " " << V;

  const auto B = S.Arrays(1, 1);
  const TGeometryTexCoord* T = B->TexCoords(0);
  ASSERT_TRUE(T);
  EXPECT_EQ(T->Generation, tgBounds2D);
  // The dot product with (x, y, z, 1) is how the generated coordinate is computed from a position.
  // The box is 2 by 1 by 0.5: the first coordinate runs from 0 to 1 along X, and the second is
  // divided by the same 2, so it ends at 0.5 and the texture keeps its proportions.
  auto Gen = [&](int K, const TVector3& P) { return TVector4::DotProduct(T->GenerationVectors[K], TVector4(P.X, P.Y, P.Z, 1)); };
  EXPECT_FLOAT_EQ(Gen(0, {0, 0, 0}), 0);
  EXPECT_FLOAT_EQ(Gen(0, {2, 1, 0.5f}), 1);
  EXPECT_FLOAT_EQ(Gen(1, {0, 0, 0}), 0);
  EXPECT_FLOAT_EQ(Gen(1, {2, 1, 0.5f}), 0.5f);
}

TEST(ArraysGeneratorTest, AttributeSourcesWarnAndFallBack) {
  struct TCase {
    std::string Shape;
    int32_t TexCoords;
    const char* Warning;
  };
  const TCase Cases[] = {
      {GenCubeShape("texCoord TextureCoordinateGenerator { mode \"sphere\" }"), 1,
       "Unsupported TextureCoordinateGenerator.mode: \"sphere\", will use \"COORD\" instead"},
      {GenCubeShape("texCoord TextureCoordinateGenerator { mode \"PROJECTION\" }"), 1,
       "Using TextureCoordinateGenerator.mode = \"PROJECTION\", but TextureCoordinateGenerator.projectedLight is "
       "NULL or incorrect"},
      {"Shape { geometry PointSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } color Color { color [1 0 0, "
       "0 1 0] } } }",
       0, "Not enough colors specified for PointSet"},
      {GenCubeShape("attrib [FloatVertexAttribute { name \"bad\" numComponents 5 value [1 2 3 4 5] } "
                    "FloatVertexAttribute { name \"good\" numComponents 1 value [0 1 2 3 4 5 6 7] }] creaseAngle 4"),
       0, "Invalid FloatVertexAttribute.numComponents: 5 (should be between 1..4)"},
  };
  for (const TCase& C : Cases) {
    // The collector comes before the shapes, so warnings are caught whether they arise while
    // reading or while generating.
    TWarnings W;
    TGenShapes S(C.Shape);
    const auto A = S.Arrays(0, C.TexCoords);
    EXPECT_TRUE(GenHasWarning(W, C.Warning)) << C.Shape;
    // In the PointSet case two colours for three points are dropped altogether: the arrays carry
    // no colour instead of a partly filled one.
    EXPECT_EQ(A->ColorType(), ctNone) << C.Shape;
  }
  TGenShapes Sphere(GenCubeShape("texCoord TextureCoordinateGenerator { mode \"sphere\" }"));
  // An unknown mode still gives usable coordinates, taken from the position.
  EXPECT_EQ(Sphere.Arrays(0, 1)->TexCoords(0)->Generation, tgCoord);

  TGenShapes Attribs(GenCubeShape("attrib [FloatVertexAttribute { name \"bad\" numComponents 5 value [1 2 3 4 5] } "
                                  "FloatVertexAttribute { name \"good\" numComponents 1 value [0 1 2 3 4 5 6 7] }] "
                                  "creaseAngle 4"));
  // A bad attribute must not take the good one beside it down: the first is left out, the second
  // is stored in full.
  const auto A = Attribs.Arrays();
  EXPECT_FALSE(A->Attribs().Find("bad"));
  const TGeometryAttrib* Good = A->Attribs().Find("good");
  ASSERT_TRUE(Good);
  // Attributes are interleaved, so the value of vertex V lies V * AttributeSize bytes after the
  // first. The shared layout keeps the coordinate order, hence the value equals V.
  for (int32_t V = 0; V < 8; ++V)
    EXPECT_EQ(*static_cast<float*>(A->GLSLAttribute(*Good, int64_t(V) * A->AttributeSize())), float(V));
}

TEST(ArraysGeneratorTest, PerFaceColoursAndVrml1MaterialsExpand) {
  // The crease angle is large so that the normals would allow shared vertices. The colour per face
  // alone then forces the expansion: corners 0 and 2 belong to both faces and need both colours.
  TGenShapes X3D("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
                 "coordIndex [0 1 2 -1 0 2 3] colorPerVertex FALSE color Color { color [1 0 0, 0 1 0] } "
                 "creaseAngle 4 } }");
  // Declared between the two, so it collects what the VRML 1.0 text causes and nothing from the
  // X3D one.
  TWarnings W;
  TGenShapes Vrml1("Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } Material { diffuseColor "
                   "[1 0 0, 0 1 0] } MaterialBinding { value PER_FACE } IndexedFaceSet { coordIndex [0, 1, 2, -1, 0, 2, "
                   "3] } }",
                   "#VRML V1.0 ascii\n");
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  for (TGenShapes* S : {&X3D, &Vrml1}) {
    ASSERT_EQ(S->Shapes.size(), 1u);
    const auto A = S->Arrays();
    ASSERT_FALSE(A->HasIndexes());
    ASSERT_EQ(A->Count(), 6);
    ASSERT_NE(A->ColorType(), ctNone);
    for (int32_t V = 0; V < 6; ++V) {
      // Each face has three vertices of its own after the expansion, so the first three are red
      // and the rest green.
      const TVector3 C = *A->ColorRgb(V);
      EXPECT_TRUE(Near(C, V < 3 ? TVector3(1, 0, 0) : TVector3(0, 1, 0))) << V;
    }
  }
}

TEST(ArraysGeneratorTest, FogDepthsClampAtZeroAndRepeatTheLast) {
  // Two depths serve four vertices: -1 is raised to 0, and the vertices after the second repeat
  // the last depth, 2.
  TGenShapes S("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
               "coordIndex [0 1 2 3] creaseAngle 4 fogCoord FogCoordinate { depth [-1 2] } } }");
  const auto A = S.Arrays();
  ASSERT_TRUE(A->HasFogCoord());
  EXPECT_TRUE(A->FogDirectValues);
  const float Expected[4] = {0, 2, 2, 2};
  for (int32_t V = 0; V < 4; ++V) EXPECT_EQ(*A->FogCoord(V), Expected[V]) << V;
}

TEST(ArraysGeneratorTest, SkinJointsBecomeFloatQuadruples) {
  // The index is empty on purpose: no triangle is drawn, yet both coordinates become vertices, and
  // their skin data can be read back.
  TGenShapes S("Shape { geometry IndexedTriangleSet { coord Coordinate { point [0 0 0, 1 0 0] } index [] "
               "skinWeights0 [0.5 0.5 0 0, 1 0 0 0] skinJoints0 [0 1 2 3 4 5 6 7] } }");
  // The skin node installs its own membership test when made: this one replaces it after.
  TSkinNode Skin;
  TX3DMaterialInfoHooks& Hooks = X3DMaterialInfoHooks();
  // The hook is shared by the whole process. It is saved here and put back before the first
  // ASSERT, so that a failure cannot leave the replacement in place.
  const auto Saved = Hooks.SkinContainsShape;
  Hooks.SkinContainsShape = [](TSkinNode*, TAbstractShapeNode*) { return true; };
  S.Shapes[0]->State()->Skin = &Skin;
  const auto A = S.Arrays();
  // Skin is a local that is destroyed before S, so the shape's state must let go of it before the
  // test ends.
  S.Shapes[0]->State()->Skin = nullptr;
  Hooks.SkinContainsShape = Saved;
  ASSERT_TRUE(A->HasSkinJoints());
  ASSERT_EQ(A->Count(), 2);
  // Four joints and four weights belong to a vertex, so the eight joint numbers divide into two
  // quadruples. They are stored as floats, although the field holds whole numbers.
  EXPECT_TRUE(Near(*A->SkinJoints(0), TVector4(0, 1, 2, 3)));
  EXPECT_TRUE(Near(*A->SkinJoints(1), TVector4(4, 5, 6, 7)));
  EXPECT_TRUE(Near(*A->SkinWeights(0), TVector4(0.5f, 0.5f, 0, 0)));
}

TEST(ArraysGeneratorTest, BadIndexesAndShortNormals) {
  {
    TWarnings W;
    // Three points allow the indexes 0 to 2. Index 3 is answered with a warning and empty arrays,
    // not with an exception.
    TGenShapes S("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } "
                 "coordIndex [0 1 3] } }");
    const auto A = S.Arrays();
    EXPECT_EQ(A->Count(), 0);
    EXPECT_TRUE(GenHasWarning(W, "Wrong vertex index")) << W.Last();
  }
  // Too few normals are handled more strictly than a bad index: eight coordinates need eight
  // normals, and three end in an exception that names both numbers.
  TGenShapes S(GenCubeShape("normal Normal { vector [0 0 1, 0 1 0, 1 0 0] }"));
  try {
    S.Arrays();
    // Reached when nothing was thrown; without it the test would pass silently in that case.
    FAIL() << "no error";
  } catch (const EAssignInterleavedRangeError& E) {
    EXPECT_STREQ(E.what(), "Not enough items in normals: 3, but at least 8 required");
  }
}

// Random indexes and counts over every geometry kind, lit and wireframe: the arrays come out or
// the range error says what was short, and nothing is read or written out of bounds.
TEST(ArraysGeneratorTest, SeededFuzzOfIndexesAndCounts) {
  // The fixed seed repeats the same rounds on a given toolchain. The distribution's algorithm and
  // the order in which call arguments are evaluated are left to the implementation, so another
  // toolchain may see different rounds.
  std::mt19937 Random(57);
  auto Int = [&](int32_t Lo, int32_t Hi) { return std::uniform_int_distribution<int32_t>(Lo, Hi)(Random); };
  auto List = [&](int32_t N, int32_t Lo, int32_t Hi) {
    std::string S;
    for (int32_t I = 0; I < N; ++I) S += std::to_string(Int(Lo, Hi)) + " ";
    return S;
  };
  const char* const Kinds[] = {"IndexedFaceSet",      "IndexedTriangleSet", "TriangleSet",   "QuadSet",
                               "IndexedQuadSet",      "TriangleFanSet",     "IndexedTriangleFanSet",
                               "TriangleStripSet",    "IndexedTriangleStripSet",
                               "LineSet",             "IndexedLineSet",     "PointSet"};
  int32_t Made = 0;
  for (int32_t Round = 0; Round < 240; ++Round) {
    const std::string Kind = Kinds[Round % std::size(Kinds)];
    // Zero points are allowed on purpose, as empty coordinates are an edge case for every kind.
    const int32_t Points = Int(0, 24);
    std::string Fields = "coord Coordinate { point [" + List(Points * 3, -3, 3) + "] } ";
    const int32_t Indexes = Round % 20 == 0 ? Int(7, 20) : Int(0, 40);
    // A match at position 0 makes this a test for the prefix. Kinds without it get no index list,
    // and three of them get a list of counts instead.
    const bool Indexed = Kind.rfind("Indexed", 0) == 0;
    const std::string IndexName = Kind == "IndexedFaceSet" || Kind == "IndexedLineSet" ? "coordIndex" : "index";
    // The range gives separators and also two indexes past the end. With 10 points the values run
    // from -1 to 11, of which 10 and 11 name no point.
    if (Indexed) Fields += IndexName + " [" + List(Indexes, -1, Points + 1) + "] ";
    // Counts of 0 to 2 give runs too short for a triangle, and larger ones may ask for more points
    // than there are.
    if (Kind == "TriangleFanSet") Fields += "fanCount [" + List(Int(0, 5), 0, 8) + "] ";
    if (Kind == "TriangleStripSet") Fields += "stripCount [" + List(Int(0, 5), 0, 8) + "] ";
    if (Kind == "LineSet") Fields += "vertexCount [" + List(Int(0, 5), 0, 8) + "] ";
    if (Int(0, 2) == 0) Fields += "color Color { color [" + List(Int(0, 30) * 3, 0, 1) + "] } ";
    if (Kind == "IndexedFaceSet") {
      Fields += Int(0, 1) ? "colorPerVertex FALSE " : "";
      Fields += Int(0, 1) ? "convex FALSE " : "";
      Fields += "creaseAngle " + std::to_string(Int(0, 4)) + " ";
      if (Int(0, 2) == 0) Fields += "colorIndex [" + List(Int(0, 20), -1, 30) + "] ";
      if (Int(0, 2) == 0) Fields += "texCoordIndex [" + List(Int(0, 40), -1, 30) + "] ";
      if (Int(0, 3) == 0) Fields += "normalIndex [" + List(Int(0, 40), -1, 30) + "] normalPerVertex FALSE ";
    }
    // Texture coordinates, normals, fog depths and ccw are written for the surface kinds, not for
    // points or lines.
    if (Kind != "PointSet" && Kind.find("Line") == std::string::npos) {
      if (Int(0, 2) == 0) Fields += "texCoord TextureCoordinate { point [" + List(Int(0, 30) * 2, 0, 1) + "] } ";
      if (Int(0, 3) == 0) Fields += "normal Normal { vector [" + List(Int(0, 30) * 3, -1, 1) + "] } ";
      if (Int(0, 3) == 0) Fields += "fogCoord FogCoordinate { depth [" + List(Int(0, 30), -2, 5) + "] } ";
      if (Int(0, 1) == 0) Fields += "ccw FALSE ";
    }
    const std::string Shading = Int(0, 1) ? "shading \"WIREFRAME\" " : "";
    TWarnings W;
    TGenShapes S("Shape { " + Shading + "geometry " + Kind + " { " + Fields + "} }");
    ASSERT_EQ(S.Shapes.size(), 1u) << Fields;
    try {
      // Units and faces are drawn at random too, since they change what a vertex holds and which
      // side lists are made.
      const auto A = S.Arrays(0, Int(0, 2), Int(0, 1) == 1);
      ASSERT_TRUE(A);
      // Every entry drawn names a vertex and has its face.
      int64_t Drawn = A->HasIndexes() ? A->IndexesCount() : A->Count();
      // An index equal to Count() would already read past the last vertex, hence the strict
      // comparison.
      for (int64_t I = 0; A->HasIndexes() && I < Drawn; ++I) ASSERT_LT(int64_t((*A->Indexes)[I]), A->Count());
      if (A->Counts) {
        // Where runs exist, they decide what is drawn. Their sum may be below the number of
        // entries, because short runs are dropped while their vertices remain, but it must not
        // exceed it.
        int64_t Sum = 0;
        for (int64_t I = 0; I < A->Counts->Count(); ++I) Sum += (*A->Counts)[I];
        ASSERT_LE(Sum, Drawn) << Kind << " " << Fields;
        Drawn = Sum;
      } else if (A->Primitive == pkTriangles) {
        // One or two entries after the last full triangle are not drawn, so they need no face: 8
        // entries count as 6.
        Drawn -= Drawn % 3;
      }
      if (A->Faces) {
        EXPECT_GE(A->Faces->Count(), Drawn) << Kind << " " << Fields;
      }
      // The result is not used; the call walks the triangles, so that their vertices are read as
      // well.
      GenTriangles(*A);
      // Adds 1 for arrays that have vertices. Rounds that end in a range error or come out empty
      // do not count.
      Made += A->Count() > 0;
    } catch (const EAssignInterleavedRangeError&) {
    }
  }
  // A good share of the rounds reach the arrays (many indexes lie past the coordinates).
  EXPECT_GT(Made, 100);
}

}  // namespace

namespace {

// A dart (concave at its last corner) in a face set not declared convex: its triangles cover it
// exactly, all facing the same way, whichever corner the face starts at.
TEST(ArraysGeneratorTest, ConcaveQuadTrianglesStayInside) {
  // The same corners in the same direction, started at each of the four in turn. Cutting from the
  // first corner works for some starts and fails for others, so a single start would prove little.
  const char* const Darts[] = {"0 1 2 3", "1 2 3 0", "2 3 0 1", "3 0 1 2"};
  for (const char* Index : Darts) {
    TGenShapes S(std::string("Shape { geometry IndexedFaceSet { convex FALSE coord Coordinate { point [0 0 0, "
                             "2 1 0, 0 2 0, 0.5 1 0] } coordIndex [") +
                 Index + "] } }");
    const auto A = S.Arrays();
    float Area = 0;
    for (const TGenTriangle& T : GenTriangles(*A)) {
      // The unnormalised normal is the cross product of two edges, twice as long as the triangle's
      // area, hence the division by 2.
      const TVector3 D = T.Position.NormalDirection();
      EXPECT_GT(D.Z, 0) << Index;
      Area += D.Length() / 2;
    }
    // The outer triangle has an area of 2 * 2 / 2 = 2, and the notch takes away 2 * 0.5 / 2 = 0.5.
    // A cut along the wrong diagonal would give 2.5 in sum and one triangle facing backwards.
    EXPECT_NEAR(Area, 1.5f, 1e-5f) << Index;
  }
}

}  // namespace

namespace {

TEST(ArraysGeneratorTest, GeneratorClassFollowsTheNodeClass) {
  struct TCase {
    std::unique_ptr<TAbstractGeometryNode> Node;
    const char* Generator;  // nullptr: none
  };
  // The choice goes by node class, and related nodes may part ways: a quad set uses the triangle
  // set generator, an indexed quad set one of its own. Box and teapot have none.
  TCase Cases[] = {
      {std::make_unique<TIndexedTriangleMeshNode_1>(), "TTriangleStripSetGenerator"},
      {std::make_unique<TIndexedFaceSetNode_1>(), "TIndexedFaceSet_1Generator"},
      {std::make_unique<TIndexedFaceSetNode>(), "TIndexedFaceSetGenerator"},
      {std::make_unique<TIndexedLineSetNode_1>(), "TIndexedLineSet_1Generator"},
      {std::make_unique<TIndexedLineSetNode>(), "TLineSetGenerator"},
      {std::make_unique<TLineSetNode>(), "TLineSetGenerator"},
      {std::make_unique<TPointSetNode_1>(), "TPointSet_1Generator"},
      {std::make_unique<TPointSetNode>(), "TPointSetGenerator"},
      {std::make_unique<TTriangleSetNode>(), "TTriangleSetGenerator"},
      {std::make_unique<TIndexedTriangleSetNode>(), "TTriangleSetGenerator"},
      {std::make_unique<TQuadSetNode>(), "TTriangleSetGenerator"},
      {std::make_unique<TTriangleFanSetNode>(), "TTriangleFanSetGenerator"},
      {std::make_unique<TIndexedTriangleFanSetNode>(), "TTriangleFanSetGenerator"},
      {std::make_unique<TTriangleStripSetNode>(), "TTriangleStripSetGenerator"},
      {std::make_unique<TIndexedTriangleStripSetNode>(), "TTriangleStripSetGenerator"},
      {std::make_unique<TIndexedQuadSetNode>(), "TQuadSetGenerator"},
      {std::make_unique<TBoxNode>(), nullptr},
      {std::make_unique<TTeapotNode>(), nullptr},
  };
  for (const TCase& C : Cases) {
    TArraysGeneratorClass Class = ArraysGeneratorClass(C.Node.get());
    // EXPECT_STREQ accepts two null pointers as equal and a null beside a string as different, so
    // "no generator" needs no separate check.
    EXPECT_STREQ(Class ? Class->ClassName : nullptr, C.Generator) << C.Node->X3DType();
  }
}

// Culling and winding: the composed geometry's solid and ccw, VRML 1.0 ShapeHints' ordering and
// shape type.
TEST(ArraysGeneratorTest, CullingAndWindingFollowTheGeometryOrShapeHints) {
  struct TCase {
    std::string Text;
    const char* Header;
    bool CullFace, FrontFaceCcw;
  };
  // Holds the closing brace of the geometry node, so the cases add just the brace of the
  // Separator.
  const std::string Face = "coordIndex [0, 1, 2] }";
  const std::string Points = "Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] } ";
  // Culling needs both a known vertex ordering and a solid shape: SOLID with an unknown ordering
  // does not cull, nor does CLOCKWISE without SOLID. The ordering alone sets the winding, and an
  // unknown one counts as counterclockwise. X3D states both directly and starts with both true.
  const TCase Cases[] = {
      {"Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [0 1 2] } }",
       "#X3D V3.3 utf8\n", true, true},
      {"Shape { geometry TriangleSet { solid FALSE ccw FALSE coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } } }",
       "#X3D V3.3 utf8\n", false, false},
      {"Separator { " + Points + "IndexedFaceSet { " + Face + " }", "#VRML V1.0 ascii\n", false, true},
      {"Separator { ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID } " + Points + "IndexedFaceSet { " +
           Face + " }",
       "#VRML V1.0 ascii\n", true, true},
      {"Separator { ShapeHints { vertexOrdering CLOCKWISE } " + Points + "IndexedFaceSet { " + Face + " }",
       "#VRML V1.0 ascii\n", false, false},
      {"Separator { ShapeHints { vertexOrdering UNKNOWN_ORDERING shapeType SOLID } " + Points +
           "IndexedTriangleMesh { " + Face + " }",
       "#VRML V1.0 ascii\n", false, true},
  };
  for (const TCase& C : Cases) {
    TGenShapes S(C.Text, C.Header);
    ASSERT_EQ(S.Shapes.size(), 1u) << C.Text;
    const auto A = S.Arrays();
    EXPECT_EQ(A->CullFace, C.CullFace) << C.Text;
    EXPECT_EQ(A->FrontFaceCcw, C.FrontFaceCcw) << C.Text;
  }
}

// Given normals per face, per vertex through normalIndex, and the VRML 1.0 state's normals.
TEST(ArraysGeneratorTest, GivenNormalsFollowTheirBinding) {
  const std::string Quad = "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 -1 0 2 3] ";
  struct TCase {
    std::string Text;
    const char* Header;
    std::vector<TVector3> Expected;  // per vertex of the expanded arrays
  };
  const TVector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  // Expected normals are listed per drawn corner. In the second case the index 2 2 1 picks Z, Z, Y
  // for the first face and 0 0 0 picks X for the second; the separator takes no corner. OVERALL
  // uses the first normal throughout, and the second stays unused.
  const TCase Cases[] = {
      {"Shape { geometry IndexedFaceSet { " + Quad + "normalPerVertex FALSE normal Normal { vector [1 0 0, 0 1 0] } } }",
       "#X3D V3.3 utf8\n", {X, X, X, Y, Y, Y}},
      {"Shape { geometry IndexedFaceSet { " + Quad +
           "normalIndex [2 2 1 -1 0 0 0] normal Normal { vector [1 0 0, 0 1 0, 0 0 1] } } }",
       "#X3D V3.3 utf8\n", {Z, Z, Y, X, X, X}},
      {"Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } Normal { vector [1 0 0, 0 1 0] } "
       "NormalBinding { value PER_FACE } IndexedFaceSet { coordIndex [0, 1, 2, -1, 0, 2, 3] } }",
       "#VRML V1.0 ascii\n", {X, X, X, Y, Y, Y}},
      {"Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } Normal { vector [1 0 0, 0 1 0] } "
       "NormalBinding { value OVERALL } IndexedFaceSet { coordIndex [0, 1, 2, -1, 0, 2, 3] } }",
       "#VRML V1.0 ascii\n", {X, X, X, X, X, X}},
  };
  for (const TCase& C : Cases) {
    TGenShapes S(C.Text, C.Header);
    ASSERT_EQ(S.Shapes.size(), 1u) << C.Text;
    const auto A = S.Arrays();
    ASSERT_EQ(A->HasIndexes() ? A->IndexesCount() : A->Count(), 6) << C.Text;
    for (int32_t V = 0; V < 6; ++V) {
      // The layouts may differ between the bindings: corner V is a vertex itself in expanded
      // arrays, but has to be looked up when they are indexed.
      const int32_t Vertex = A->HasIndexes() ? int32_t((*A->Indexes)[V]) : V;
      EXPECT_TRUE(Near(*A->Normal(Vertex), C.Expected[size_t(V)])) << C.Text << " " << V;
    }
  }
}

}  // namespace

namespace {

// Tangents follow the direction in which the first texture coordinate grows, or come from a
// Tangent node when the normals follow the vertices.
TEST(ArraysGeneratorTest, TangentsFromTextureCoordinatesOrTheTangentNode) {
  struct TCase {
    const char* Extra;
    TVector4 Expected;
  };
  // In the second case the first texture coordinate is minus Y, so it grows along (0, -1, 0). In
  // the third all points coincide, no direction can be derived, and the fallback is X. The last
  // case has smooth normals, so the Tangent node's vectors are taken as given.
  const TCase Cases[] = {
      {"texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] }", {1, 0, 0, 1}},
      {"texCoord TextureCoordinate { point [0 0, 0 1, -1 1, -1 0] }", {0, -1, 0, 1}},
      {"texCoord TextureCoordinate { point [0 0, 0 0, 0 0, 0 0] }", {1, 0, 0, 1}},
      {"creaseAngle 4 tangent Tangent { vector [0 1 0 1, 0 1 0 1, 0 1 0 1, 0 1 0 1] }", {0, 1, 0, 1}},
  };
  for (const TCase& C : Cases) {
    TGenShapes S(std::string("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, "
                             "0 1 0] } coordIndex [0 1 2 3] ") +
                 C.Extra + " } }");
    // The generator is made by hand here, because TGenShapes::Arrays has no way to ask for bump
    // mapping, and the flag has to be set before the arrays are generated.
    TArraysGeneratorClass Class = ArraysGeneratorClass(S.Shapes[0]->Geometry());
    ASSERT_TRUE(Class->BumpMappingAllowed);
    auto G = Class->Create(S.Shapes[0]);
    G->TexCoordsNeeded = 1;
    G->BumpMappingUsed = true;
    const auto A = G->GenerateArrays();
    ASSERT_TRUE(A->HasTangent());
    for (int32_t V = 0; V < A->Count(); ++V) EXPECT_TRUE(Near(*A->Tangent(V), C.Expected)) << C.Extra << " " << V;
  }
}

// Volumetric fog: the distance along the fog direction past the visibility start, never below 0.
TEST(ArraysGeneratorTest, VolumetricFogMeasuresAlongItsDirection) {
  TGenShapes S("Transform { translation 0 0 1 children Shape { geometry IndexedFaceSet { coord Coordinate { "
               "point [0 0 0, 1 0 2, 1 1 4, 0 1 -3] } coordIndex [0 1 2 3] creaseAngle 4 } } }");
  // Made directly for the same reason as with tangents: the fog fields must be set before
  // GenerateArrays.
  auto G = ArraysGeneratorClass(S.Shapes[0]->Geometry())->Create(S.Shapes[0]);
  G->FogVolumetric = true;
  G->FogVolumetricDirection = TVector3(0, 0, 1);
  G->FogVolumetricVisibilityStart = 2;
  const auto A = G->GenerateArrays();
  ASSERT_TRUE(A->HasFogCoord());
  EXPECT_FALSE(A->FogDirectValues);
  // The transform counts: the local depths 0, 2, 4 and -3 become 1, 3, 5 and -2. Less the start of
  // 2 that is -1, 1, 3 and -4, and the negative ones are raised to 0.
  const float Expected[4] = {0, 1, 3, 0};
  for (int32_t V = 0; V < 4; ++V) EXPECT_FLOAT_EQ(*A->FogCoord(V), Expected[V]) << V;
}

}  // namespace

namespace {

// The same over the VRML 1.0 generators, with random bindings, hints and index fields.
TEST(ArraysGeneratorTest, SeededFuzzOfVrml1Geometry) {
  // A seed of its own keeps these rounds independent of the X3D fuzz above.
  std::mt19937 Random(1057);
  auto Int = [&](int32_t Lo, int32_t Hi) { return std::uniform_int_distribution<int32_t>(Lo, Hi)(Random); };
  auto List = [&](int32_t N, int32_t Lo, int32_t Hi) {
    std::string S;
    for (int32_t I = 0; I < N; ++I) S += (I ? ", " : "") + std::to_string(Int(Lo, Hi));
    return S;
  };
  // N vectors of Dim components: components apart by spaces, vectors by commas.
  auto Vectors = [&](int32_t N, int32_t Dim, int32_t Lo, int32_t Hi) {
    std::string S;
    for (int32_t I = 0; I < N; ++I) {
      S += I ? ", " : "";
      for (int32_t K = 0; K < Dim; ++K) S += std::to_string(Int(Lo, Hi)) + " ";
    }
    return S;
  };
  const char* const Kinds[] = {"IndexedFaceSet", "IndexedLineSet", "IndexedTriangleMesh", "PointSet"};
  const char* const Bindings[] = {"DEFAULT",  "OVERALL",          "PER_PART",   "PER_PART_INDEXED",
                                  "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED"};
  const char* const Orderings[] = {"UNKNOWN_ORDERING", "CLOCKWISE", "COUNTERCLOCKWISE"};
  int32_t Made = 0;
  for (int32_t Round = 0; Round < 120; ++Round) {
    // Four kinds over 120 rounds give 30 rounds for each.
    const std::string Kind = Kinds[Round % std::size(Kinds)];
    const int32_t Points = Int(0, 16);
    std::string Text = "Separator { Coordinate3 { point [";
    Text += Vectors(Points, 3, -3, 3);
    Text += "] } ";
    // The hints vary what decides culling, winding, the splitting of faces and the kind of
    // normals, so combinations arise that a written table would hardly cover.
    Text += std::string("ShapeHints { vertexOrdering ") + Orderings[Int(0, 2)] +
            (Int(0, 1) ? " shapeType SOLID" : "") + (Int(0, 1) ? " faceType CONVEX" : "") +
            " creaseAngle " + std::to_string(Int(0, 4)) + " } ";
    if (Int(0, 1)) Text += "Material { diffuseColor [" + Vectors(Int(0, 6), 3, 0, 1) + "] } ";
    // The binding is written even when no Material node was, and the same goes for normals below.
    // A binding per face or vertex may thus meet a list that is short or absent.
    Text += std::string("MaterialBinding { value ") + Bindings[Int(0, 7)] + " } ";
    if (Int(0, 1)) Text += "Normal { vector [" + Vectors(Int(0, 6), 3, -1, 1) + "] } ";
    Text += std::string("NormalBinding { value ") + Bindings[Int(0, 7)] + " } ";
    if (Int(0, 1)) Text += "TextureCoordinate2 { point [" + Vectors(Int(0, 6), 2, 0, 1) + "] } ";
    Text += Kind + " { ";
    if (Kind != "PointSet") {
      // As in the X3D fuzz, the two highest values lie past the last point.
      Text += "coordIndex [" + List(Int(0, 30), -1, Points + 1) + "] ";
      if (Int(0, 1)) Text += "materialIndex [" + List(Int(0, 20), -1, 8) + "] ";
      if (Int(0, 1)) Text += "normalIndex [" + List(Int(0, 20), -1, 8) + "] ";
      if (Int(0, 1)) Text += "textureCoordIndex [" + List(Int(0, 30), -1, 8) + "] ";
    }
    Text += "} }";
    TWarnings W;
    TGenShapes S(Text, "#VRML V1.0 ascii\n");
    // Any random text has to parse to exactly one shape, even with no points. The text is printed
    // because the round cannot be rebuilt from its number alone.
    ASSERT_EQ(S.Shapes.size(), 1u) << Text << "\n" << W.Last();
    try {
      const auto A = S.Arrays(0, Int(0, 2), Int(0, 1) == 1);
      ASSERT_TRUE(A);
      for (int64_t I = 0; A->HasIndexes() && I < A->IndexesCount(); ++I)
        ASSERT_LT(int64_t((*A->Indexes)[I]), A->Count()) << Text;
      GenTriangles(*A);
      Made += A->Count() > 0;
    } catch (const EAssignInterleavedRangeError&) {
    }
  }
  // A quarter of the 120 rounds must be exceeded, so the test cannot pass on range errors and
  // empty arrays alone.
  EXPECT_GT(Made, 30);
}

}  // namespace

namespace {

// A shape's own arrays: the texture units its appearance needs, and faces for its triangles.
TEST(ArraysGeneratorTest, ShapeArraysCarryTheTexturesUnitsAndFaces) {
  // The texture has no URL and loads nothing, yet its presence in the appearance is enough for one
  // unit of coordinates to be made.
  TGenShapes S("Shape { appearance Appearance { texture ImageTexture { } } geometry IndexedFaceSet { "
               "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 3] "
               "texCoord TextureCoordinate { point [0 0, 0.5 0, 0.5 0.5, 0 0.5] } } }");
  std::vector<TTriangle4> TexCoords;
  std::vector<TFaceIndex> Faces;
  // No unit count or face request is passed here, unlike in TGenShapes::Arrays: the shape has to
  // work both out itself.
  S.Shapes[0]->LocalTriangulate(
      TTriangleEvent::FromCallable(&TexCoords, [&](TShape*, const TTriangle3&, const TTriangle3&, const TTriangle4& T,
                                                   const TFaceIndex& F) {
        TexCoords.push_back(T);
        Faces.push_back(F);
      }),
      false);
  ASSERT_EQ(TexCoords.size(), 2u);
  // Texture coordinates arrive as four components, filled up with 0 and 1. The quad is cut into 0
  // 1 2 and 0 2 3, so corner 1 of the first triangle is point 1 and corner 2 of the second is
  // point 3.
  EXPECT_TRUE(Near(TexCoords[0][1], TVector4(0.5f, 0, 0, 1)));
  EXPECT_TRUE(Near(TexCoords[1][2], TVector4(0, 0.5f, 0, 1)));
  for (const TFaceIndex& F : Faces) {
    EXPECT_EQ(F.FirstIndex, 0);
    EXPECT_EQ(F.LastIndex, 4);
  }
}

}  // namespace

namespace {

// The log lines written while it lives.
class GenLogLines {
 public:
  GenLogLines() {
    if (!LogInitialized()) {
      // The sink is made once and deliberately not deleted, because the log keeps writing to it
      // after this object is gone.
      static TMemoryStream* Sink = new TMemoryStream;
      LogStart(Sink);
    }
    // The event holds this object's address, so the object must not move or be copied; that is why
    // copying is deleted below.
    ApplicationProperties()->OnLog().Add(TLogEvent::FromCallable(this, [this](const std::string& L) { Lines.push_back(L); }));
  }
  // Removal relies on the event being recognised by its owner, this, and not by its code, so an
  // empty callable serves as the key. Without the removal, later log lines would be written into a
  // destroyed list.
  ~GenLogLines() { ApplicationProperties()->OnLog().Remove(TLogEvent::FromCallable(this, [](const std::string&) {})); }
  GenLogLines(const GenLogLines&) = delete;
  GenLogLines& operator=(const GenLogLines&) = delete;
  int CountContaining(const std::string& Text) const {
    int N = 0;
    for (const std::string& L : Lines) N += L.find(Text) != std::string::npos;
    return N;
  }
  std::vector<std::string> Lines;
};

// The shapes' log switch, on while it lives.
struct TShapesLogOn {
  // The destructor sets the switch to false and does not restore an earlier value, so two of these
  // must not be nested: the end of the inner one would switch the log off for the outer.
  TShapesLogOn() { LogShapes = true; }
  ~TShapesLogOn() { LogShapes = false; }
};

// With the shapes' log switch on, each generation tells whether it kept the original indexes and
// the geometry order, and how many vertices it made.
TEST(ArraysGeneratorTest, ShapesLogTellsTheLayoutChosen) {
  GenLogLines Log;
  TShapesLogOn On;
  TGenShapes S(GenCubeShape("creaseAngle 0.5"));
  S.Arrays();
  // The three statements are searched as one text, so they have to arrive in a single log message
  // with these line ends. The 36 is the expanded cube, whose creases forbid shared vertices.
  EXPECT_EQ(Log.CountContaining("- using original indexes (desired, makes more compact GPU representation (array "
                                "count)): False\r\n- preserving geometry order (desired, makes updating "
                                "CoordinateInterpolator faster): False\r\n- array count: 36"),
            1);
}


// Automatic normals are the shape's cached ones: the generations of a shape and its triangulation
// compute them once, a geometry change once more; the arrays carry the shape's list.
TEST(ArraysGeneratorTest, AutomaticNormalsComeFromTheShapesCache) {
  struct TCase {
    std::string Shape;
    std::string Header;
    const char* Kind;
  };
  const std::string X3D = "#X3D V3.3 utf8\n";
  // A crease angle of 0 asks for flat normals and 4 for smooth ones, with 0.5 needing the real
  // computation between them. The TriangleSet has no crease angle and gets smooth normals; the
  // VRML 1.0 case takes its angle from ShapeHints.
  const TCase Cases[] = {
      {GenCubeShape("creaseAngle 0"), X3D, "flat"},
      {GenCubeShape("creaseAngle 0.5"), X3D, "CreaseAngle"},
      {GenCubeShape("creaseAngle 4"), X3D, "smooth"},
      {"Shape { geometry TriangleSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 0 1, 1 0 1, 1 1 1] } } }", X3D,
       "smooth"},
      {"Separator { ShapeHints { creaseAngle 0 } Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } "
       "IndexedFaceSet { coordIndex [0, 1, 2, 3, -1, 0, 2, 1] } }",
       "#VRML V1.0 ascii\n", "flat"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Shape);
    // A new collector per case starts the counts at zero, and it must exist before the shapes are
    // made.
    GenLogLines Log;
    TShapesLogOn On;
    TGenShapes S(C.Shape, C.Header);
    TShape* Shape = S.Shapes.at(0);
    const std::string Line = std::string("Calculating shape ") + C.Kind + " normals";
    const std::unique_ptr<TGeometryArrays> First = S.Arrays();
    ASSERT_TRUE(First);
    // The second generation and the triangulation below ask for the same normals again. With a
    // working cache neither writes another "Calculating" line.
    S.Arrays();
    Shape->LocalTriangulate(TTriangleEvent::FromCallable(&Log, [](TShape*, const TTriangle3&, const TTriangle3&,
                                                                  const TTriangle4&, const TFaceIndex&) {}),
                            false);
    EXPECT_EQ(Log.CountContaining("Calculating shape"), 1);
    EXPECT_EQ(Log.CountContaining(Line), 1);
    // Every vertex's normal is one of the shape's list.
    const TVector3List& Cached = std::string(C.Kind) == "flat"       ? Shape->NormalsFlat(true)
                                 : std::string(C.Kind) == "smooth"   ? Shape->NormalsSmooth(true)
                                                                     : Shape->NormalsCreaseAngle(true, 0.5f);
    // Fetching the list for the comparison must itself be answered from the cache; a third
    // argument set or a different angle would compute anew and raise this count.
    EXPECT_EQ(Log.CountContaining("Calculating shape"), 1);
    for (int32_t V = 0; V < First->Count(); ++V) {
      bool Found = false;
      // The comparison is exact, because the arrays should hold copies of the cached vectors and
      // not values computed a second time.
      for (int64_t I = 0; I < Cached.Count() && !Found; ++I) Found = TVector3::PerfectlyEquals(*First->Normal(V), Cached[I]);
      EXPECT_TRUE(Found) << "vertex " << V;
    }
    // The change makes the cached normals stale. One more line, two in total, shows that they were
    // computed again, and just once. Cached must not be used past this point, since it refers to
    // the old list.
    Shape->LocalGeometryChanged(true);
    S.Arrays();
    EXPECT_EQ(Log.CountContaining(Line), 2);
  }
}

}  // namespace
