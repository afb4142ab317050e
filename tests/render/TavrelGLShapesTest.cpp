// GL shapes and the sorting of collected shapes: the sort modes in both directions, shapes
// without a box, vertical billboards, custom sorting, which blended shapes go to the blended
// pass, the buffers reloaded and textures prepared again by change kind, and the GL objects
// given back when the context closes.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/TavrelTimeUtils.h"
#include "game/rules/AllocationCounter.h"
#include "math/TavrelTransformMatrices.h"

#include "render/GLShapesTestUtils.h"
#include "render/TavrelGLShapes.h"

namespace tavrel {
namespace {

using testing::CollectShapes;
using testing::LoadGLShapesScene;
using testing::X3DHeader;

// Boxes named by their DEF names at the given places.
std::string BoxesAt(const std::vector<std::pair<std::string, TVector3>>& Boxes) {
  // The DEF name goes on the Box, not on the Shape, because the tests tell shapes apart by the
  // name of their original geometry. The Transforms are written in the order of the pairs, which
  // fixes the order a sort starts from.
  std::string R = X3DHeader;
  for (const auto& [Name, P] : Boxes)
    R += "Transform { translation " + std::to_string(P.X) + " " + std::to_string(P.Y) + " " + std::to_string(P.Z) +
         " children Shape { geometry DEF " + Name + " Box { size 0.5 0.5 0.5 } } }\n";
  return R;
}

std::string Order(const TCollectedShapeList& List) {
  std::string R;
  for (TCollectedShape* C : List) R += C->Shape->OriginalGeometry()->X3DName();
  return R;
}

// Seen from Z 10 along -Z, the depths are 15 for A, 11 for C and 8 for B, which gives ACB back to
// front. The 2D sort compares minimum corners, half a box size below the centers: -5.25 for A,
// -1.25 for C and 1.75 for B, so the order is the same.
TEST(ShapeSort, ModesInBothDirections) {
  // A far, B near, C between, seen from +Z looking down -Z; A is low, C high.
  auto Scene = LoadGLShapesScene(BoxesAt({{"A", {0, -10, -5}}, {"B", {0, 0, 2}}, {"C", {3, 4, -1}}}));
  const TViewVectors Camera{{0, 0, 10}, {0, 0, -1}, {0, 1, 0}};
  // For the tilted view the depth is the offset from (0, 10, 10) times the direction (0, -1,
  // -0.2). A gets 20 + 3 = 23, B 10 + 1.6 = 11.6 and C 6 + 2.2 = 8.2, hence ABC. With heights left
  // out only the Z part remains: A 3, C 2.2, B 1.6, hence ACB.
  const struct {
    TShapeSort Sort;
    TViewVectors View;
    const char* BackToFront;
  } Cases[] = {
      {sort3D, Camera, "ACB"},
      // 2D: the smaller Z of the box's minimum corner first.
      {sort2D, Camera, "ACB"},
      {sort3DOrigin, Camera, "ACB"},
      // Looking down at the ground: C, high up, comes nearer than B along the view...
      {sort3D, {{0, 10, 10}, {0, -1, -0.2f}, {0, 0, -1}}, "ABC"},
      // ... but a vertical billboard sort and a ground sort ignore heights.
      {sort3DVerticalBillboards, {{0, 10, 10}, {0, -1, -0.2f}, {0, 0, -1}}, "ACB"},
      {sort3DGround, {{0, 10, 10}, {0, -1, -0.2f}, {0, 0, -1}}, "ACB"},
  };
  for (const auto& C : Cases) {
    TCollectedShapeList List(true);
    CollectShapes(List, *Scene);
    List.SortBackToFront(C.View, C.Sort);
    EXPECT_EQ(Order(List), C.BackToFront) << int(C.Sort);
    List.SortFrontToBack(C.View, C.Sort);
    const std::string Expected = C.BackToFront;
    // Front to back must be the exact mirror image. That can be demanded here because no two boxes
    // share a key in any of the cases; with ties the mirrored order would not be certain.
    const std::string Reversed(Expected.rbegin(), Expected.rend());
    EXPECT_EQ(Order(List), Reversed) << int(C.Sort);
  }
  // The copied view of a vertical-billboard sort is level.
  TCollectedShapeList List(true);
  CollectShapes(List, *Scene);
  // Only the height is dropped from the direction. It is not brought back to unit length, so Z
  // keeps its -0.2; the keys shrink by a common factor and their order stays the same.
  List.SortBackToFront({{0, 10, 10}, {0, -1, -0.2f}, {0, 0, -1}}, sort3DVerticalBillboards);
  EXPECT_EQ(List.Camera.Direction.Y, 0);
  EXPECT_FLOAT_EQ(List.Camera.Direction.Z, -0.2f);
}

// From the front the depths are A 15, C 11, and 8 for both B and D. Given as ABCD or as DCBA, the
// keys of each shape are equal but the tied pair must come out differently, so an order kept from
// the previous sort may not be reused on equal keys alone. From the side A and B tie instead, at
// 10.
TEST(ShapeSort, AKeptOrderServesOnlyTheSameKeysInTheSameOrder) {
  // B and D are equally far along the view from the front: their order follows the order given.
  auto Scene = LoadGLShapesScene(BoxesAt({{"A", {0, 0, -5}}, {"B", {0, 0, 2}}, {"C", {3, 4, -1}}, {"D", {-3, 0, 2}}}));
  // Owns the records that the other lists of this test merely point to, so it has to be declared
  // before them and outlive them.
  TCollectedShapeList Records(true);
  CollectShapes(Records, *Scene);
  // Refills a list in the order of the letters: the outer loop runs over the names, not over the
  // records. Names are matched by their first letter only, so each box needs a different one.
  auto Give = [&](TCollectedShapeList& List, const std::string& Names) {
    List.Clear();
    for (char Name : Names)
      for (TCollectedShape* C : Records)
        if (C->Shape->OriginalGeometry()->X3DName()[0] == Name) List.Add(C);
  };
  const TViewVectors Front{{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, Side{{10, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
  const struct {
    const char* Given;
    TViewVectors View;
    TShapeSort Sort;
    bool BackToFront;
  } Steps[] = {
      {"ABCD", Front, sort3D, true},       {"ABCD", Front, sort3D, true},  {"DCBA", Front, sort3D, true},
      {"ABCD", Front, sort3D, true},       {"ABCD", Front, sort3D, false}, {"ABCD", Side, sort3D, false},
      {"ABCD", Side, sort3DOrigin, false}, {"ABCD", Front, sort2D, true},  {"BADC", Front, sort3DOrigin, true},
      {"BADC", Front, sort3DOrigin, true},
  };
  // Lives through all the steps, so every sort can meet what the step before left behind. Changing
  // the order given, the view, the mode or the direction between steps tries each reason for which
  // a kept order stops being valid.
  TCollectedShapeList Kept(false);
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Given + std::string(" ") + std::to_string(int(S.Sort)) + (S.BackToFront ? " back" : " front"));
    // A new list has no earlier sort to lean on, so its result is the reference for the kept list.
    TCollectedShapeList Fresh(false);
    Give(Kept, S.Given);
    Give(Fresh, S.Given);
    for (TCollectedShapeList* L : {&Kept, &Fresh})
      if (S.BackToFront)
        L->SortBackToFront(S.View, S.Sort);
      else
        L->SortFrontToBack(S.View, S.Sort);
    EXPECT_EQ(Order(Kept), Order(Fresh));
  }
}

// Both boxes sit at the origin of their own scenes, so without the scene transforms their keys
// would tie. With them A lies at Z 5 and B at Z -5, at depths 5 and 15 from the camera, and B
// comes first although it was collected last.
TEST(ShapeSort, SceneTransformMovesTheKeys) {
  auto Scene = LoadGLShapesScene(BoxesAt({{"A", {0, 0, 0}}}));
  auto Other = LoadGLShapesScene(BoxesAt({{"B", {0, 0, 0}}}));
  TCollectedShapeList List(true);
  CollectShapes(List, *Scene, TranslationMatrix({0, 0, 5}));
  CollectShapes(List, *Other, TranslationMatrix({0, 0, -5}));
  List.SortBackToFront({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, sort3D);
  EXPECT_EQ(Order(List), "BA");
  List.SortBackToFront({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, sort3DOrigin);
  EXPECT_EQ(Order(List), "BA");
}

TEST(ShapeSort, ShapesWithoutBoxGoLastBackToFrontAndFirstFrontToBack) {
  auto Scene = LoadGLShapesScene(
      X3DHeader + "Shape { geometry DEF E IndexedFaceSet { coord Coordinate { } } }\n" +
      "Shape { geometry DEF A Box { } }\nShape { geometry DEF F IndexedFaceSet { coord Coordinate { } } }\n");
  for (TShapeSort Sort : {sort2D, sort3D}) {
    TCollectedShapeList List(true);
    CollectShapes(List, *Scene);
    List.SortBackToFront({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, Sort);
    ASSERT_EQ(List.Count(), 3);
    // Just the place of A is checked, since the order of E and F between themselves is left open.
    // A stands between them in the scene, so it has to move in both directions.
    EXPECT_EQ(Order(List)[0], 'A');
    List.SortFrontToBack({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, Sort);
    EXPECT_EQ(Order(List)[2], 'A');
  }
}

TEST(ShapeSort, CustomSortOnlyWithAHandlerAndOtherModesKeepTheOrder) {
  auto Scene = LoadGLShapesScene(BoxesAt({{"B", {0, 0, 0}}, {"C", {0, 0, 1}}, {"A", {0, 0, 2}}}));
  TCollectedShapeList List(true);
  CollectShapes(List, *Scene);
  for (TShapeSort Sort : {sortAuto, sortNone, sortCustom}) {
    // No handler is set yet, so sortCustom too must leave the order of collection alone.
    List.SortBackToFront({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, Sort);
    EXPECT_EQ(Order(List), "BCA");
  }
  int Calls = 0;
  List.OnCustomShapeSort = TShapeSortEvent::FromCallable(
      &Calls, [&Calls](const TViewVectors& View, TShape* A, TShape* B, TTavrelRenderOptions*, TTavrelRenderOptions*,
                       const TMatrix4&, const TMatrix4&) -> int32_t {
        ++Calls;
        EXPECT_EQ(View.Position.Z, 10);
        // The factor 7 makes the results differ from -1, 0 and 1: the sort may look at the sign
        // only. A negative result puts the first shape earlier back to front, and the opposite
        // direction turns that around.
        return A->OriginalGeometry()->X3DName().compare(B->OriginalGeometry()->X3DName()) * 7;
      });
  List.SortBackToFront({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, sortCustom);
  EXPECT_EQ(Order(List), "ABC");
  List.SortFrontToBack({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, sortCustom);
  EXPECT_EQ(Order(List), "CBA");
  EXPECT_GT(Calls, 0);
  // A handler that contradicts itself leaves every shape in the list.
  List.OnCustomShapeSort = TShapeSortEvent::FromCallable(
      &List, [](const TViewVectors&, TShape*, TShape*, TTavrelRenderOptions*, TTavrelRenderOptions*, const TMatrix4&,
                const TMatrix4&) -> int32_t { return 1; });
  List.SortBackToFront({{0, 0, 10}, {0, 0, -1}, {0, 1, 0}}, sortCustom);
  // The answer 1 for both (A, B) and (B, A) allows no correct order, so the letters are sorted
  // before comparing: the check is that no shape is lost or doubled.
  std::string Sorted = Order(List);
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(Sorted, "ABC");
}

TEST(CollectedShapeList, OwningListReusesItsRecords) {
  auto Scene = LoadGLShapesScene(BoxesAt({{"A", {0, 0, 0}}, {"B", {0, 0, 1}}}));
  TCollectedShapeList List(true);
  CollectShapes(List, *Scene);
  const TCollectedShape* First = List[0];
  // Marks the record so that a leftover value would show: a record handed out again after Clear
  // must be back at its defaults.
  List[0]->SceneTransformDynamic = true;
  List.Clear();
  CollectShapes(List, *Scene);
  EXPECT_EQ(List.Count(), 2);
  EXPECT_TRUE(List[0] == First || List[1] == First);
  EXPECT_FALSE(List[0]->SceneTransformDynamic);
  TCollectedShapeList References(false);
  // The two ways of filling a list exclude each other. AddNew makes a record the list must own, so
  // a list of references refuses it; Add takes a record owned elsewhere, so an owning list refuses
  // it.
  EXPECT_THROW(References.AddNew(), EInternalError);
  EXPECT_THROW(List.Add(List[0]), EInternalError);
}

TEST(ShapeBlending, UseBlendingByAlphaAndOptions) {
  auto Scene = LoadGLShapesScene(
      X3DHeader + "Shape { appearance Appearance { material Material { transparency 0.5 } } geometry Box { } }\n" +
      "Shape { appearance Appearance { material Material { } } geometry Box { } }\n");
  TCollectedShapeList List(true);
  CollectShapes(List, *Scene);
  EXPECT_TRUE(UseBlending(*List[0]));
  EXPECT_FALSE(UseBlending(*List[1]));
  Scene->Options->SetInternalRenderingMode(rmSolidColor);
  EXPECT_FALSE(UseBlending(*List[0]));
  // Full rendering is restored first, so that the last check depends on the blending option alone.
  // The records are not collected again: a change of the options shows through them at the next
  // call.
  Scene->Options->SetInternalRenderingMode(rmFull);
  Scene->Options->SetBlending(false);
  EXPECT_FALSE(UseBlending(*List[0]));
}

class GLShape : public testing::GLShapesTest {
 protected:
  // Brings the first shape of the scene up to date: textures prepared, then one draw that fills
  // its buffers and clears the pending reloads. Tests call it again after a change to get back to
  // that state. A scene without shapes makes at() throw.
  TGLShape* DrawnShape(testing::TGLShapesTestScene& Scene) {
    TGLShape* S = Scene.GLShapes().at(0);
    S->PrepareResources();
    testing::RenderShapes(*Renderer, {S}, *Scene.Options, Camera->Camera, nullptr);
    return S;
  }
};

TEST_F(GLShape, ChangesReloadTheirBuffersAndPrepareTexturesAgain) {
  auto& Scene = Load("Shape { appearance Appearance { texture DEF T ImageTexture { url \"red-blue-2x2.png\" } } "
                     "geometry " + testing::QuadGeometry() + " }");
  TGLShape* S = DrawnShape(Scene);
  ASSERT_NE(S->Cache, nullptr);
  EXPECT_TRUE(S->PreparedForRenderer);
  auto* Texture = Scene.Named<TImageTextureNode>("T");
  // The resource must exist before the loop, or finding it null after a texture change would prove
  // nothing.
  EXPECT_NE(Texture->RendererResource(), nullptr);
  // Normals are expected to reload the coordinate buffer, while texture coordinates reload every
  // buffer. New texture data does both kinds of work, new texture settings leave the buffers
  // alone, and a transform needs neither.
  const struct {
    TX3DChangeKind Change;
    TVboTypes Reloaded;
    bool TexturesAgain;
  } Cases[] = {
      {chCoordinates, {vtCoordinate}, false},  {chNormals, {vtCoordinate}, false},
      {chTexCoords, AllVboTypes, false},       {chShapeLocalGeometry, AllVboTypes, false},
      {chTextureData, AllVboTypes, true},      {chTextureSettings, {}, true},
      {chTransform, {}, false},
  };
  for (const auto& C : Cases) {
    // Each case starts from a freshly drawn shape, because the case before may have left buffers
    // to reload or textures to prepare.
    S = DrawnShape(Scene);
    ASSERT_TRUE(S->Cache->VboToReload.Empty());
    // Set by hand, so that each case can see whether ApplyChanges clears the flag of the whole
    // scene together with that of the shape.
    Scene.PreparedShapesResources = true;
    S->ApplyChanges(true, TX3DChangeKinds{C.Change});
    EXPECT_EQ(S->Cache->VboToReload, C.Reloaded) << int(C.Change);
    EXPECT_EQ(S->PreparedForRenderer, !C.TexturesAgain) << int(C.Change);
    EXPECT_EQ(Scene.PreparedShapesResources, !C.TexturesAgain) << int(C.Change);
    if (C.TexturesAgain) {
      EXPECT_EQ(Texture->RendererResource(), nullptr) << int(C.Change);
    }
  }
}

// Animating a geometry that the shape draws through a proxy replaces the proxy at every change:
// an interpolator on an Extrusion's spine, new control points of a NURBS patch (a change of the
// coordinates only, which the buffers take in place when there is no proxy). The vertex data
// never names a freed proxy (its description reads the node, and so does every release), and
// the next frame draws from the new proxy.
TEST_F(GLShape, ReplacedProxiesLeaveNoVertexDataNamingThem) {
  const struct {
    const char* Text;
    std::function<void(testing::TGLShapesTestScene&, float Height)> Change;
  } Cases[] = {
      {"Shape { geometry DEF E Extrusion { spine [ 0 0 0, 0 1 0 ] } }\n"
       "DEF I CoordinateInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 0 1 0, 0 0 0, 0 2 0 ] }\n"
       "ROUTE I.value_changed TO E.set_spine\n",
       [](testing::TGLShapesTestScene& Scene, float Height) {
         // The key values hold two spines of two points each, whose tops are at 1 and 2. The
         // fraction Height - 1 therefore puts the top at Height: for 1.5 the fraction is 0.5 and
         // the top lies halfway, at 1.5.
         Scene.Named<TCoordinateInterpolatorNode>("I")->EventSet_fraction->Send(Height - 1, TX3DTime{Height, 0});
       }},
      {"Shape { geometry NurbsPatchSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2\n"
       "  controlPoint DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] } } }\n",
       [](testing::TGLShapesTestScene& Scene, float Height) {
         Scene.Named<TCoordinateNode>("C")->FdPoint->Send(TVector3List{{0, 0, 0}, {1, 0, 0}, {0, Height, 0}, {1, Height, 0}});
       }},
  };
  for (const auto& C : Cases) {
    auto& Scene = Load(C.Text);
    Scene.SetProcessEvents(true);
    TGLShape* S = DrawnShape(Scene);
    ASSERT_NE(S->Cache, nullptr);
    // The cases are worth running only if the shape really draws through a proxy, that is, if its
    // geometry is not the node written in the scene.
    ASSERT_NE(S->Geometry(), S->OriginalGeometry()) << C.Text;
    EXPECT_EQ(S->Cache->Geometry, S->Geometry());
    const std::string ProxyType = "(" + S->Geometry()->X3DType() + ")";
    for (float Height : {1.5f, 2.0f}) {
      C.Change(Scene, Height);
      // The vertex data outlives the change of geometry. Between the change and the next draw it
      // must not mention the type of the proxy; after the draw it must do so again.
      ASSERT_NE(S->Cache, nullptr);
      EXPECT_EQ(S->Cache->ToString().find(ProxyType), std::string::npos) << C.Text << Height;
      S = DrawnShape(Scene);
      EXPECT_EQ(S->Cache->Geometry, S->Geometry()) << C.Text << Height;
      EXPECT_NE(S->Cache->ToString().find(ProxyType), std::string::npos) << C.Text << Height;
      // The lower edge stays at Y 0 in both cases, so the height of the box equals the Height just
      // sent. This shows that the shape follows the new proxy and not the first one.
      const TBox3D Box = S->LocalBoundingBox();
      EXPECT_NEAR(Box.Data[1].Y - Box.Data[0].Y, Height, 1e-4f) << C.Text;
    }
    // Changed and released without a frame between.
    C.Change(Scene, 1.25f);
    S->GLContextClose();
    EXPECT_EQ(S->Cache, nullptr);
  }
}

TEST_F(GLShape, ContextCloseGivesBackEverythingAndTheNextQueryMakesANewObject) {
  auto& Scene = Load("Shape { appearance Appearance { material Material { } } geometry Box { } }");
  TGLShape* S = DrawnShape(Scene);
  glGenQueries(1, &S->OcclusionQueryId);
  // A name from glGenQueries becomes a query object only when a query is first begun with it.
  // Without this empty begin and end, glIsQuery would return false before the close as well.
  glBeginQuery(GL_SAMPLES_PASSED, S->OcclusionQueryId);
  glEndQuery(GL_SAMPLES_PASSED);
  // The number is copied because GLContextClose sets the field to 0, and the old name is still
  // needed to ask GL whether the object is gone.
  const uint32_t Query = S->OcclusionQueryId;
  ASSERT_TRUE(glIsQuery(Query));
  ASSERT_NE(S->ProgramCache[0], nullptr);
  S->GLContextClose();
  EXPECT_EQ(S->OcclusionQueryId, 0u);
  EXPECT_FALSE(glIsQuery(Query));
  EXPECT_EQ(S->Cache, nullptr);
  for (auto* P : S->ProgramCache) EXPECT_EQ(P, nullptr);
  EXPECT_FALSE(S->PreparedForRenderer);
  // Drawn again, the shape gets its buffers back.
  S = DrawnShape(Scene);
  EXPECT_NE(S->Cache, nullptr);
}

TEST_F(GLShape, CollectingSortingAndDrawingAThousandShapesAllocatesNothing) {
  std::string Text;
  // A grid of 40 columns and 25 rows in seven depths. Shape 999 lands in column 39 and row 24, at
  // (0.95, 0.92, -0.5). Every fifth box is transparent, which makes 200 of them.
  for (int I = 0; I < 1000; ++I)
    Text += "Transform { translation " + std::to_string((I % 40) * 0.05f - 1) + " " + std::to_string((I / 40) * 0.08f - 1) +
            " " + std::to_string(-(I % 7) * 0.1f) + " children Shape { appearance Appearance { material Material { " +
            (I % 5 == 0 ? "transparency 0.5" : "") + " } } geometry Box { size 0.04 0.04 0.04 } } }\n";
  auto& Scene = Load(Text);
  // Taken once, outside the frame, so that the counted frame does not ask the scene for its shapes
  // again.
  const std::vector<TGLShape*> Shapes = Scene.GLShapes();
  ASSERT_EQ(Shapes.size(), 1000u);
  // Collected owns the records; the other two lists point into it. Clearing Collected gives its
  // records up for reuse, so both must be emptied and filled again in every frame.
  TCollectedShapeList Collected(true), Opaque(false), Blended(false);
  testing::TPassHarness Harness(*Renderer, Camera->Camera);
  const TGLFeatures* F = GLFeatures();
  Harness.OcclusionCulling = F->OcclusionQuery && F->QueryCounterBits > 0;
  TFramesPerSecond Fps;
  auto Frame = [&] {
    Fps.UpdateBegin();
    Fps.RenderBegin();
    Collected.Clear();
    Opaque.Clear();
    Blended.Clear();
    for (TGLShape* S : Shapes) {
      TCollectedShape* C = Collected.AddNew();
      C->Shape = S;
      C->RenderOptions = Scene.Options.get();
    }
    for (TCollectedShape* C : Collected) (UseBlending(*C) ? Blended : Opaque).Add(C);
    Harness.Pass(Opaque, false);
    Harness.Pass(Blended, true);
    Fps.RenderEnd();
  };
  // The first frames may allocate, as lists grow to their size and objects are made on first use.
  // The counted frame is the fourth and repeats the same work.
  for (int I = 0; I < 3; ++I) Frame();
  EXPECT_EQ(quillan::test::AllocationsDuring(Frame), 0);
  EXPECT_EQ(Blended.Count(), 200);
  EXPECT_GT(Harness.Drawn, 0);
}

}  // namespace
}  // namespace tavrel
