// Dynamic batching: two alike boxes become one draw of world-space points with a face separator
// between them; blended shapes merge only when adjacent; which geometries can be merged (never
// per-vertex colours or explicit normals, never texture coordinates that do not match the
// points); the ninth group is drawn unbatched with one hint in the log; a shape without a partner
// is drawn as itself.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "glbase/GLBaseTestUtils.h"
#include "glbase/GLCallRecorder.h"
#include "render/GLShapesTestUtils.h"
#include "render/TavrelInternalBatchShapes.h"

namespace tavrel {
namespace {

using testing::TGLCallRecorder;

// A unit square in the XY plane, as a face set (Extra: more fields of the geometry).
std::string Square(const std::string& Extra = std::string()) {
  // The corners lie at -0.25 and 0.25, so a square moved to X = -0.5 covers -0.75 to -0.25 and one
  // moved to X = 0.5 covers 0.25 to 0.75, which leaves a gap around the centre. Extra goes after
  // the last field, so it can add fields but needs no leading space.
  return "IndexedFaceSet { coord Coordinate { point [ -0.25 -0.25 0, 0.25 -0.25 0, 0.25 0.25 0, -0.25 0.25 0 ] } "
         "coordIndex [ 0 1 2 3 ] " +
         Extra + " }";
}

// Material is put inside the Material node, after a black diffuse colour, so the emissive colour
// given there decides the pixels. Shapes count as alike when their Material and Geometry texts are
// the same; X and Z only move them.
std::string ShapeAt(float X, float Z, const std::string& Material, const std::string& Geometry = Square()) {
  return "Transform { translation " + std::to_string(X) + " 0 " + std::to_string(Z) +
         " children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 " + Material +
         " } } geometry " + Geometry + " } }\n";
}

// Gives each test its own batching pool and a pass harness that uses it. Batch owns the pool and
// the harness has only a raw pointer to it, so the pool must live as long as the harness.
class BatchShapes : public testing::GLShapesTest {
 protected:
  void SetUp() override {
    GLShapesTest::SetUp();
    // Without a context both pointers stay null, and the resets in TearDown do nothing.
    if (!Context) return;
    Batch = std::make_unique<TBatchShapes>();
    Harness = std::make_unique<testing::TPassHarness>(*Renderer, Camera->Camera);
    Harness->Batch = Batch.get();
    // The tests give the shapes in their drawing order.
    Harness->Sort = sortNone;
  }
  void TearDown() override {
    // The harness goes first because it points at the pool; the base fixture is torn down last.
    Harness.reset();
    Batch.reset();
    GLShapesTest::TearDown();
  }
  // One pass of the scene's shapes; the draw calls.
  int Draws(testing::TGLShapesTestScene& Scene, bool UsingBlending = false) {
    TCollectedShapeList List(true);
    testing::CollectShapes(List, Scene);
    RenderContext()->Clear(TClearBuffers{cbColor, cbDepth}, TTavrelColor{0, 0, 0, 1});
    // Recording starts after the clear and ends with the function, so the count covers this one
    // pass. Both kinds of draw call are added up, whichever way a geometry is drawn.
    TGLCallRecorder Recorder;
    Harness->Pass(List, UsingBlending);
    return Recorder.Count("glDrawArrays") + Recorder.Count("glDrawElements");
  }
  std::unique_ptr<TBatchShapes> Batch;
  std::unique_ptr<testing::TPassHarness> Harness;
};

TEST_F(BatchShapes, TwoAlikeBoxesBecomeOneDrawOfWorldPoints) {
  auto& Scene = Load(ShapeAt(-0.5f, 0, "emissiveColor 1 0 0") + ShapeAt(0.5f, 0, "emissiveColor 1 0 0"));
  // The second frame shows that the pool shape can be filled again after a pass: points and
  // indexes must be replaced, not appended to those of the first frame.
  for (int Frame = 0; Frame < 2; ++Frame) {
    EXPECT_EQ(Draws(Scene), 1) << Frame;
    auto* Geometry = static_cast<TIndexedFaceSetNode*>(Batch->PoolShape(0)->OriginalGeometry());
    const TInt32List& Indexes = Geometry->FdCoordIndex->Items();
    // The second square's indexes are moved up by the 4 points of the first, so 0 1 2 3 becomes 4
    // 5 6 7. The -1 ends the first face; without it all eight indexes would form one polygon.
    EXPECT_EQ(std::vector<int32_t>(Indexes.ItemsPointer(), Indexes.ItemsPointer() + Indexes.Count()),
              (std::vector<int32_t>{0, 1, 2, 3, -1, 4, 5, 6, 7}));
    const TVector3List& Points = static_cast<TCoordinateNode*>(Geometry->FdCoord->Value())->FdPoint->Items();
    ASSERT_EQ(Points.Count(), 8);
    // Each shape's translation is already in its points, as one draw cannot have two
    // transformations: -0.5 - 0.25 = -0.75 for the first square and 0.5 - 0.25 = 0.25 for the
    // second.
    EXPECT_FLOAT_EQ(Points[0].X, -0.75f);
    EXPECT_FLOAT_EQ(Points[4].X, 0.25f);
    const auto Image = Read();
    EXPECT_GT(testing::PixelAt(*Image, 8, 16)[0], 200);
    EXPECT_GT(testing::PixelAt(*Image, 24, 16)[0], 200);
    // The middle column lies in the gap between the squares, so red here would mean that the two
    // faces were joined.
    EXPECT_EQ(testing::PixelAt(*Image, 16, 16)[0], 0);
  }
  // The pool shape's appearance and options are forgotten after the pass.
  EXPECT_EQ(Batch->PoolShape(0)->OriginalState()->Appearance, nullptr);
  EXPECT_EQ(Batch->PoolShape(0)->RenderOptionsOverride, nullptr);
  EXPECT_EQ(static_cast<TShapeNode*>(Batch->PoolShape(0)->OriginalState()->ShapeNode)->FdAppearance->Value(), nullptr);
}

TEST_F(BatchShapes, BlendedShapesMergeOnlyWhenAdjacent) {
  const std::string A = "emissiveColor 1 0 0 transparency 0.5", B = "emissiveColor 0 0 1 transparency 0.5";
  // The order is A, B, A. One draw of both A shapes would put B before or after the two of them
  // and change the blended colour, so all three stay separate.
  auto& Separated = Load(ShapeAt(-0.5f, -1, A) + ShapeAt(0, -0.5f, B) + ShapeAt(0.5f, 0, A));
  EXPECT_EQ(Draws(Separated, true), 3);
  // Now the two A shapes follow each other, and merging them leaves B's place in the order as it
  // was: one draw for the pair and one for B.
  auto& Adjacent = Load(ShapeAt(-0.5f, -1, A) + ShapeAt(0.5f, -0.5f, A) + ShapeAt(0, 0, B));
  EXPECT_EQ(Draws(Adjacent, true), 2);
  // Opaque shapes merge whatever their order.
  auto& Opaque = Load(ShapeAt(-0.5f, -1, "emissiveColor 1 0 0") + ShapeAt(0, -0.5f, "emissiveColor 0 0 1") +
                      ShapeAt(0.5f, 0, "emissiveColor 1 0 0"));
  // The depth test settles which opaque surface is seen, so the red shapes can merge across the
  // blue one: 2 draws.
  EXPECT_EQ(Draws(Opaque), 2);
}

TEST_F(BatchShapes, WhichGeometriesCanBeMerged) {
  // One texture coordinate for each of the square's four points, which is what merging by a common
  // index needs.
  const std::string TexCoord4 = "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }";
  const struct {
    const char* Name;
    std::string Shape;
    // The expected GeometryKind: 0 and 1 are face sets without and with texture coordinates, 2 and
    // 3 the same for triangle sets, and -1 is a geometry that cannot be merged.
    int32_t Kind;
  } Cases[] = {
      {"face set", "Shape { geometry " + Square() + " }", 0},
      {"face set with texture coordinates", "Shape { geometry " + Square(TexCoord4) + " }", 1},
      {"triangle set", "Shape { geometry IndexedTriangleSet { index [ 0 1 2 ] coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } } }", 2},
      {"triangle set with texture coordinates",
       "Shape { geometry IndexedTriangleSet { index [ 0 1 2 ] coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } "
       "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] } } }",
       3},
      {"box", "Shape { geometry Box { } }", -1},
      {"per-vertex colours", "Shape { geometry " + Square("color Color { color [ 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] }") + " }", -1},
      {"explicit normals", "Shape { geometry " + Square("normal Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] }") + " }", -1},
      {"texture coordinate indexes", "Shape { geometry " + Square(TexCoord4 + " texCoordIndex [ 0 1 2 3 ]") + " }", -1},
      {"texture without coordinates",
       "Shape { appearance Appearance { texture ImageTexture { url \"red-blue-2x2.png\" } } geometry " + Square() + " }",
       -1},
      {"generated texture coordinates", "Shape { geometry " + Square("texCoord TextureCoordinateGenerator { }") + " }", -1},
      {"fewer texture coordinates than points",
       "Shape { geometry " + Square("texCoord TextureCoordinate { point [ 0 0, 1 0 ] }") + " }", -1},
  };
  for (const auto& C : Cases) {
    auto Scene = testing::LoadGLShapesScene(testing::X3DHeader + C.Shape);
    TCollectedShapeList List(true);
    testing::CollectShapes(List, *Scene);
    // Stops before List[0] is read if the scene did not give exactly one shape.
    ASSERT_EQ(List.Count(), 1) << C.Name;
    EXPECT_EQ(TBatchShapes::GeometryKind(List[0]), C.Kind) << C.Name;
  }
}

TEST_F(BatchShapes, ShapesFailingAPreconditionAreDrawnAlone) {
  // Two of each: per-vertex colours, and texture coordinates shorter than the points.
  const std::string Colored = Square("color Color { color [ 1 0 0, 1 0 0, 1 0 0, 1 0 0 ] }");
  const std::string ShortTexCoords = Square("texCoord TextureCoordinate { point [ 0 0, 1 0 ] }");
  // The shapes of each pair are alike and adjacent, so only their geometry can keep them from
  // merging.
  auto& Scene = Load(ShapeAt(-0.5f, 0, "", Colored) + ShapeAt(0.5f, 0, "", Colored) +
                     ShapeAt(-0.5f, -1, "", ShortTexCoords) + ShapeAt(0.5f, -1, "", ShortTexCoords));
  testing::TWarningCollector Warnings;
  // Merged pairs would give 2 draws; 4 means that each shape was drawn by itself, here in the
  // opaque pass and below in the blended one.
  EXPECT_EQ(Draws(Scene), 4);
  EXPECT_EQ(Draws(Scene, true), 4);
}

TEST_F(BatchShapes, NinthGroupIsDrawnUnbatchedWithOneHint) {
  std::string Text;
  for (int Group = 0; Group < 9; ++Group) {
    // The green value runs from 0 to 0.8 in steps of 0.1, so the nine materials differ and no
    // group can merge with another.
    const std::string Material = "emissiveColor 0 " + std::to_string(Group / 10.0) + " 0";
    Text += ShapeAt(-0.5f, -Group * 0.1f, Material) + ShapeAt(0.5f, -Group * 0.1f, Material);
  }
  auto& Scene = Load(Text);
  testing::TLogCollector Log;
  // Eight groups take one draw each and the two shapes of the ninth are drawn singly: 10 draws
  // instead of 18. The second pass gives the same count, so the slots are free again after a pass.
  EXPECT_EQ(Draws(Scene), 8 + 2);
  EXPECT_EQ(Draws(Scene), 8 + 2);
  int Hints = 0;
  for (const std::string& Line : Log.Lines)
    if (Line.find("Consider increasing MergeSlots, to allow more batching") != std::string::npos) ++Hints;
  // The log was collected over both passes, so the hint is not repeated for every frame.
  EXPECT_EQ(Hints, 1);
}

TEST_F(BatchShapes, ShapeWithoutPartnerIsDrawnAsItself) {
  auto& Scene = Load(ShapeAt(0.5f, 0, "emissiveColor 0 1 0") + "Shape { geometry Box { size 0.2 0.2 0.2 } }");
  TCollectedShapeList List(true);
  testing::CollectShapes(List, Scene);
  // True means that the batch has taken the shape and will hand it back through Collected; false,
  // as for the Box, leaves the drawing to the caller.
  EXPECT_TRUE(Batch->Collect(List[0]));
  EXPECT_FALSE(Batch->Collect(List[1]));
  Batch->Commit();
  ASSERT_EQ(Batch->Collected.Count(), 1);
  // A group of one comes back as the very shape that was collected, not as a pool shape with
  // copied points.
  EXPECT_EQ(Batch->Collected[0], List[0]);
  // Empties the batch before Draws, whose harness uses the same one for a full pass.
  Batch->FreeCollected();
  EXPECT_EQ(Draws(Scene), 2);
  // The box reaches only from -0.1 to 0.1, so the green in this column comes from the square at X
  // = 0.5.
  EXPECT_GT(testing::PixelAt(*Read(), 24, 16)[1], 200);
}

}  // namespace
}  // namespace tavrel
