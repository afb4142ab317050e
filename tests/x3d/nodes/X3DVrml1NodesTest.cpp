// The VRML 1.0 nodes: geometry reading the traverse state, transformations and separators,
// lights, ShapeHints' "hints", Material's per-index information; the older H-Anim names.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>

#include "files/TavrelUriUtils.h"
#include "X3DReaderTestUtils.h"
#include "X3DTestFontData.h"
#include "files/FilesTestUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesHAnim.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesText.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"
#include "x3d/nodes/generated/X3DNodesVrml10EngineAdditions.h"

namespace x3dtest {
namespace {

// The reader chooses the VRML 1.0 grammar by this header line, so it must come first in each text.
// Being a std::string, it also lets the tests append literals with +.
const std::string Vrml1Head = "#VRML V1.0 ascii\n";

// What a traversal saw at each node of class Seen: the state's transformation and material.
struct TVrml1Seen {
  TMatrix4 Transform;
  TX3DNode* Material = nullptr;
};

// The matrix is copied because the state belongs to the walk and changes after the visitor
// returns. The material is only a pointer into the graph, so the graph must outlive the result.
// Returning nullptr from the visitor lets the walk go on to the next node.
std::vector<TVrml1Seen> Vrml1TraverseSeen(TX3DNode* Root, const TX3DNodeClassInfo& Seen) {
  std::vector<TVrml1Seen> Result;
  Root->Traverse(Seen, TTraversingFunc::FromCallable(&Result, [&](TX3DNode*, TX3DGraphTraverseStateStack* St,
                                                                   const TTraverseParentInfo*, bool&) -> void* {
                   Result.push_back({St->Top()->Transformation.Transform, St->Top()->Vrml1State().Material()});
                   return nullptr;
                 }));
  return Result;
}

TEST(X3DVrml1Nodes, PointSetTakesItsRangeOfTheStatePoints) {
  TCoordinate3Node_1 Coord3;
  TCoordinate3Node_1* Coord = &Coord3;
  // The default list must go first, or its entries would stand before the ten points, whose X
  // equals their index.
  Coord->FdPoint->Items().Clear();
  for (int I = 0; I < 10; ++I) Coord->FdPoint->Items().Add(TVector3(static_cast<float>(I), 0, 0));
  TX3DGraphTraverseState State;
  State.Vrml1State().SetSlot(vsCoordinate3, Coord);
  struct TCase {
    int32_t Start, Num;
    std::vector<float> Xs;
  };
  // A negative start loses the part of the range before zero: -2 with 5 points covers -2 to 2,
  // which leaves 0, 1, 2. A count of -1 runs to the end of the list. A start past the end gives an
  // empty list, yet CoordPoints still returns true and a list that is not null.
  const TCase Cases[] = {
      {-2, 5, {0, 1, 2}}, {8, -1, {8, 9}}, {12, 3, {}}, {0, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, 2, {3, 4}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Start << " " << C.Num);
    TPointSetNode_1 P;
    P.FdStartIndex->SetValue(C.Start);
    P.FdNumPoints->SetValue(C.Num);
    TMFVec3f* Points = nullptr;
    ASSERT_TRUE(P.CoordPoints(State, Points));
    ASSERT_NE(Points, nullptr);
    std::vector<float> Xs;
    for (int64_t I = 0; I < Points->Count(); ++I) Xs.push_back(Points->Items()[I].X);
    EXPECT_EQ(Xs, C.Xs);
    // The whole list is the state's own.
    EXPECT_EQ(Points == Coord->FdPoint, C.Xs.size() == 10);
  }
  EXPECT_FALSE(TPointSetNode_1().Lit());
  // Indexed geometry takes its texture coordinates from the state too; primitives make theirs.
  TTextureCoordinate2Node_1 TexCoord2;
  State.Vrml1State().SetSlot(vsTextureCoordinate2, &TexCoord2);
  TX3DNode* TexCoord = nullptr;
  EXPECT_TRUE(TIndexedFaceSetNode_1().TexCoordNode(State, TexCoord));
  EXPECT_EQ(TexCoord, &TexCoord2);
  // TexCoord2 is declared after State and so destroyed before it; the slot is emptied while the
  // node still exists.
  State.Vrml1State().SetSlot(vsTextureCoordinate2, nullptr);
  EXPECT_TRUE(TCubeNode_1().AutoGeneratesTexCoords());
  EXPECT_TRUE(TSphereNode_1().AutoGeneratesTexCoords());
  State.Vrml1State().SetSlot(vsCoordinate3, nullptr);
}

TEST(X3DVrml1Nodes, SpotAndPointLights) {
  TSpotLightNode_1 Spot;
  TPointLightNode_1 Point;
  EXPECT_TRUE(TVector3::PerfectlyEquals(Point.FdLocation->Value(), TVector3(0, 0, 1)));
  EXPECT_TRUE(Point.FdLocation->IsDefaultValue());
  EXPECT_TRUE(TVector3::PerfectlyEquals(Spot.FdLocation->Value(), TVector3(0, 0, 1)));
  EXPECT_FALSE(Spot.HasRadius());
  EXPECT_FALSE(Point.HasRadius());
  struct TCase {
    float DropOffRate, CutOffAngle, Exponent, CutOffDeg;
  };
  // The exponent is the drop-off rate times 128, kept within 0 to 128: 0.5 gives 64, 2 would give
  // 256 and is held at 128, -1 gives 0. The cut-off is converted from radians and held at 90
  // degrees, so 2 radians, about 114.6 degrees, gives 90.
  for (const TCase& C : {TCase{0.5f, 2, 64, 90}, TCase{2, 0.5f, 128, 28.647890f}, TCase{-1, 0, 0, 0}}) {
    Spot.FdDropOffRate->SetValue(C.DropOffRate);
    Spot.FdCutOffAngle->SetValue(C.CutOffAngle);
    EXPECT_FLOAT_EQ(Spot.SpotExponent(), C.Exponent);
    EXPECT_NEAR(Spot.SpotCutOffDeg(), C.CutOffDeg, 1e-4);
    // The cosine takes the field's angle without the 90 degree limit: for 2 radians it is
    // negative, though SpotCutOffDeg answers 90.
    EXPECT_FLOAT_EQ(Spot.SpotCosCutOffAngle(), std::cos(C.CutOffAngle));
  }
  // Not global: the light shines on what follows it in its separator.
  Spot.FdGlobal->SetValue(false);
  EXPECT_EQ(Spot.LightScope(), 2);
  Spot.FdGlobal->SetValue(true);
  EXPECT_EQ(Spot.LightScope(), 0);
  // The instance direction is transformed and normalised.
  TTransformation T;
  // The quarter turn about +Y takes the light's direction (0, 0, -1) to -X and the scale makes it
  // two long, so -1 rather than -2 shows that it was normalised.
  T.MultiplyTranslationRotationScale(TVector4(0, 1, 0, static_cast<float>(M_PI / 2)), TVector3(2, 2, 2), TVector3());
  TLightInstance Instance;
  Spot.TransformLightInstance(Instance, T);
  EXPECT_NEAR(Instance.Direction.X, -1, 1e-5);
  EXPECT_NEAR(Instance.Direction.Z, 0, 1e-5);
}

TEST(X3DVrml1Nodes, ShapeHintsReadTheOlderHints) {
  struct TCase {
    const char* Hints;
    const char *ShapeType, *Ordering, *FaceType;
  };
  // One "hints" value is spread over three newer fields, and a field that no hint speaks of stays
  // at its unknown value. ORDERED maps to COUNTERCLOCKWISE, as the old hint has no direction of
  // its own. The last case takes two hints from a bracketed list.
  const TCase Cases[] = {
      {"SOLID", "SOLID", "UNKNOWN_ORDERING", "UNKNOWN_FACE_TYPE"},
      {"NONE", "UNKNOWN_SHAPE_TYPE", "UNKNOWN_ORDERING", "UNKNOWN_FACE_TYPE"},
      {"(ORDERED | CONVEX)", "UNKNOWN_SHAPE_TYPE", "COUNTERCLOCKWISE", "CONVEX"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Hints);
    TRoot Root(Vrml1Head + "ShapeHints { hints " + C.Hints + " creaseAngle 1 }\n");
    auto* H = dynamic_cast<TShapeHintsNode_1*>(Root.Child(0));
    ASSERT_NE(H, nullptr);
    EXPECT_EQ(H->FdShapeType->EnumName(H->FdShapeType->Value()), C.ShapeType);
    EXPECT_EQ(H->FdVertexOrdering->EnumName(H->FdVertexOrdering->Value()), C.Ordering);
    EXPECT_EQ(H->FdFaceType->EnumName(H->FdFaceType->Value()), C.FaceType);
    // creaseAngle follows "hints" in the text, so its value shows that the reader consumed the
    // whole hints value, brackets included, and went on at the right token.
    EXPECT_FLOAT_EQ(H->FdCreaseAngle->Value(), 1);
  }
  // Other unknown fields still end the read with an error.
  TRoot Bad(Vrml1Head + "ShapeHints { hintz SOLID }\n");
  EXPECT_EQ(Bad.Count(), 0);
}

TEST(X3DVrml1Nodes, SwitchAndLodChooseTheirActiveChildren) {
  TRoot Root(Vrml1Head +
             "Separator {\n"
             "  Switch { whichChild -3 Cube { } Cube { } Cube { } }\n"
             "  Switch { whichChild 5 Cube { } Cube { } Cube { } }\n"
             "  Switch { whichChild 1 Cube { } Cube { } Cube { } }\n"
             "  LOD { range [ 10 ] Cube { } Sphere { } }\n"
             "}\n");
  // The terms follow the order of the file: whichChild -3 shows all three cubes, 5 is out of range
  // and shows none, 1 shows the second alone, and the LOD shows its first level, a cube.
  EXPECT_EQ(Vrml1TraverseSeen(Root.Node, TCubeNode_1::StaticClassInfo()).size(), 3u + 0u + 1u + 1u);
  // The sphere is the LOD's second level, which this walk does not choose.
  EXPECT_TRUE(Vrml1TraverseSeen(Root.Node, TSphereNode_1::StaticClassInfo()).empty());

  // Reading an LOD without children succeeds. The error comes only when a walk has to choose a
  // level, so the read stands outside the try block.
  TRoot Empty(Vrml1Head + "Separator { LOD { } }\n");
  try {
    Vrml1TraverseSeen(Empty.Node, TCubeNode_1::StaticClassInfo());
    ADD_FAILURE() << "no exception";
  } catch (const EX3DError& E) {
    EXPECT_STREQ(E.what(), "LOD node must have at least one child");
  }
}

TEST(X3DVrml1Nodes, TransformationsAndSeparatorsShapeTheState) {
  TRoot Root(Vrml1Head +
             "Separator {\n"
             "  DEF Green Material { diffuseColor 0 1 0 }\n"
             "  TransformSeparator { DEF Red Material { diffuseColor 1 0 0 } Translation { translation 5 0 0 } }\n"
             "  Cube { }\n"
             "  Separator { Material { } Scale { scaleFactor 2 2 2 } Cube { } }\n"
             "  Cube { }\n"
             "  Translation { translation 0 3 0 } Rotation { rotation 0 0 1 1.5707963 } Cube { }\n"
             "  MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  1 2 3 1 } Cube { }\n"
             "  Transform { translation 1 0 0 scaleFactor 3 3 3 } Cube { }\n"
             "}\n");
  TX3DNode* Sep = Root.Child(0);
  // Child 1 of the outer Separator is the TransformSeparator, and the red Material is its first
  // child.
  TX3DNode* Red = Sep->Vrml1Child(1)->Vrml1Child(0);
  const std::vector<TVrml1Seen> Seen = Vrml1TraverseSeen(Root.Node, TCubeNode_1::StaticClassInfo());
  ASSERT_EQ(Seen.size(), 6u);
  // The TransformSeparator keeps its material for later siblings, not its translation.
  EXPECT_EQ(Seen[0].Material, Red);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Seen[0].Transform, IdentityMatrix4));
  // A Separator keeps both to itself.
  EXPECT_NE(Seen[1].Material, Red);
  // The Scale inside the inner Separator doubles (1, 1, 1). The next cube, outside it, is back at
  // the identity and the red material.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Seen[1].Transform.TransformPoint(TVector3(1, 1, 1)), TVector3(2, 2, 2)));
  EXPECT_EQ(Seen[2].Material, Red);
  EXPECT_TRUE(TMatrix4::PerfectlyEquals(Seen[2].Transform, IdentityMatrix4));
  // Translation then rotation: (1, 0, 0) turns to (0, 1, 0), then moves up by 3.
  const TVector3 P = Seen[3].Transform.TransformPoint(TVector3(1, 0, 0));
  EXPECT_NEAR(P.X, 0, 1e-5);
  EXPECT_NEAR(P.Y, 4, 1e-5);
  // Transformations accumulate, and the latest acts on the point first. The matrix moves the
  // origin to (1, 2, 3), the quarter turn about Z makes that (-2, 1, 3), and the translation by 3
  // in Y gives (-2, 4, 3).
  const TVector3 Q = Seen[4].Transform.TransformPoint(TVector3(0, 0, 0));
  EXPECT_NEAR(Q.X, -2, 1e-5);
  EXPECT_NEAR(Q.Y, 4, 1e-5);
  EXPECT_NEAR(Q.Z, 3, 1e-5);
  // One step more comes first here: the Transform puts the origin at (1, 0, 0), its scale having
  // no effect on a zero vector. The matrix then gives (2, 2, 3), the turn (-2, 2, 3) and the
  // translation (-2, 5, 3).
  const TVector3 R = Seen[5].Transform.TransformPoint(TVector3(0, 0, 0));
  EXPECT_NEAR(R.X, -2, 1e-5);
  EXPECT_NEAR(R.Y, 5, 1e-5);
}

TEST(X3DVrml1Nodes, MaterialInformationPerIndex) {
  TMaterialNode_1 M;
  M.FdDiffuseColor->Items().Clear();
  M.FdDiffuseColor->Items().AddRange({TVector3(1, 0, 0), TVector3(0, 1, 0)});
  M.FdTransparency->Items().Clear();
  M.FdAmbientColor->Items().Clear();
  // An index past the end of a list uses its last entry, so index 5 over two colours gives the
  // second one, while Index() still reports the 5 that was asked for.
  TMaterialNode_1::TMaterialInfo_1* Info = M.MaterialInfo(5);
  EXPECT_EQ(Info->Index(), 5);
  // Asking again for an index returns the same object, so a caller may compare the pointers, as
  // the State check at the end of this test does.
  EXPECT_EQ(M.MaterialInfo(5), Info);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Info->DiffuseLikeColor(), TVector3(0, 1, 0)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(M.MaterialInfo(0)->DiffuseLikeColor(), TVector3(1, 0, 0)));
  // The transparency and ambient lists were emptied above, so these answers are the fallbacks for
  // an empty list: 0 and a grey of 0.2.
  EXPECT_EQ(Info->Transparency(), 0);
  EXPECT_TRUE(TVector3::PerfectlyEquals(Info->AmbientColor(), TVector3(0.2f, 0.2f, 0.2f)));
  EXPECT_FLOAT_EQ(Info->Shininess(), 0.2f);
  M.FdMirror->Items().Clear();
  M.FdMirror->Items().Add(0.5f);
  // Info was made before the mirror list changed, so it reads the fields at each call and keeps no
  // copy. The single mirror number becomes a grey colour.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Info->ReflectionColor(), TVector3(0.5f, 0.5f, 0.5f)));
  // Setters send the single value.
  Info->SetDiffuseLikeColor(TVector3(0, 0, 1));
  // Info stands for index 5, but its setter replaces the whole list by one value. Index 0
  // therefore changes with it, and the colours of the other indices are lost.
  EXPECT_EQ(M.FdDiffuseColor->Count(), 1);
  EXPECT_TRUE(TVector3::PerfectlyEquals(M.MaterialInfo(0)->DiffuseLikeColor(), TVector3(0, 0, 1)));
  Info->SetTransparency(0.25f);
  // The setter also works on a list that was empty and had been answering with its fallback.
  EXPECT_FLOAT_EQ(M.MaterialInfo(0)->Transparency(), 0.25f);

  // Outside shapes the traverse state answers with the current Material's first material.
  TX3DGraphTraverseState State;
  State.Vrml1State().SetSlot(vsMaterial, &M);
  EXPECT_EQ(State.MaterialInfo(), M.MaterialInfo(0));
  State.Vrml1State().SetSlot(vsMaterial, nullptr);
}

TEST(X3DVrml1Nodes, AsciiTextProxyHasOneFacePerGlyph) {
  x3dtest::TTestDefaultFonts Fonts;
  TAsciiTextNode_1 Text("Hello", "file:///ascii.wrl");
  Text.FdString->Items() = TTavrelStringList{"Hi", "A"};
  Text.FdJustification->SetValue(1);
  TX3DGraphTraverseState Original;
  // Proxy takes this pointer by reference. When the proxy geometry needs nodes of its own in the
  // state, Proxy points it at a new state, which the caller then has to free; Copy does that here.
  TX3DGraphTraverseState* State = &Original;
  std::unique_ptr<TAbstractGeometryNode> Proxy(Text.Proxy(State));
  std::unique_ptr<TX3DGraphTraverseState> Copy(State);
  auto* Faces = dynamic_cast<TIndexedFaceSetNode_1*>(Proxy.get());
  ASSERT_NE(Faces, nullptr);
  // The proxy carries the name and base URL of the text node it stands for.
  EXPECT_EQ(Faces->X3DName(), "Hello");
  EXPECT_EQ(Faces->BaseUrl(), "file:///ascii.wrl");
  ASSERT_NE(State, &Original);
  // The new state owns the coordinate nodes made for the proxy, so they live as long as that state
  // and not as long as the proxy geometry.
  EXPECT_TRUE(State->Vrml1State().SlotOwned(vsCoordinate3));
  EXPECT_TRUE(State->Vrml1State().SlotOwned(vsTextureCoordinate2));
  auto* Coord = dynamic_cast<TCoordinate3Node_1*>(State->Vrml1State().Coordinate3());
  auto* TexCoord = dynamic_cast<TTextureCoordinate2Node_1*>(State->Vrml1State().TextureCoordinate2());
  ASSERT_NE(Coord, nullptr);
  ASSERT_NE(TexCoord, nullptr);
  const int64_t Points = Coord->FdPoint->Count();
  EXPECT_GT(Points, 0);
  // Each glyph is one quad with four points of its own, and none are shared between neighbours.
  EXPECT_EQ(Points % 4, 0);
  EXPECT_EQ(TexCoord->FdPoint->Count(), Points);
  std::vector<int32_t> Expected;
  for (int32_t I = 0; I < Points / 4; ++I) Expected.insert(Expected.end(), {4 * I, 4 * I + 1, 4 * I + 2, 4 * I + 3, -1});
  std::vector<int32_t> Index, TexIndex;
  for (int64_t I = 0; I < Faces->FdCoordIndex->Count(); ++I) Index.push_back(Faces->FdCoordIndex->Items()[I]);
  for (int64_t I = 0; I < Faces->FdTextureCoordIndex->Count(); ++I)
    TexIndex.push_back(Faces->FdTextureCoordIndex->Items()[I]);
  EXPECT_EQ(Index, Expected);
  EXPECT_EQ(TexIndex, Expected);
  // The proxy takes its points from the new state.
  TMFVec3f* Seen = nullptr;
  // The points are not stored in the face set: given a state without these slots it would not find
  // them, so the proxy and its state have to be used together.
  ASSERT_TRUE(Faces->CoordPoints(*State, Seen));
  EXPECT_EQ(Seen, Coord->FdPoint);
}

TEST(X3DVrml1Nodes, OlderHAnimNamesBehaveAsTheNewer) {
  TRoot Root("#VRML V2.0 utf8\nHumanoid { name \"h\" }\nJoint { center 1 2 3 children [ Segment { } Site { } ] }\n"
             "Displacer { }\n");
  ASSERT_EQ(Root.Count(), 3);
  // The casts show that the older names create the newer classes, so code that handles those needs
  // no second case.
  EXPECT_NE(dynamic_cast<THAnimHumanoidNode*>(Root.Child(0)), nullptr);
  auto* J = dynamic_cast<THAnimJointNode*>(Root.Child(1));
  ASSERT_NE(J, nullptr);
  // The node still reports the type name it was read under, not the newer one.
  EXPECT_EQ(J->X3DType(), "Joint");
  EXPECT_TRUE(TVector3::PerfectlyEquals(J->FdCenter->Value(), TVector3(1, 2, 3)));
  ASSERT_EQ(J->FdChildren->Count(), 2);
  EXPECT_NE(dynamic_cast<THAnimSegmentNode*>(J->FdChildren->Items(0)), nullptr);
  EXPECT_NE(dynamic_cast<THAnimSiteNode*>(J->FdChildren->Items(1)), nullptr);
  EXPECT_NE(dynamic_cast<THAnimDisplacerNode*>(Root.Child(2)), nullptr);
}

// The value of an enumerated field by name.
void SetVrml1Enum(TSFEnum& Field, const std::string& Name) {
  for (int32_t I = 0; I < Field.EnumCount(); ++I)
    if (Field.EnumName(I) == Name) return Field.SetValue(I);
  // FAIL returns from this helper only, which must therefore be void. The calling test goes on
  // with the field's old value, and is reported as failed.
  FAIL() << Name;
}

TEST(X3DVrml1Nodes, IndexedLineSetLitOnlyWithNormalsToUse) {
  struct TCase {
    int Normals;
    const char* Binding;  // nullptr: no NormalBinding in the state
    std::vector<int32_t> NormalIndex;
    bool Lit;
  };
  // Without normals nothing is lit, whatever the binding. With no binding, DEFAULT or an indexed
  // binding, the first entry of normalIndex decides: {-1, 0} and an empty list are not lit, {2,
  // -1} is. The entry is not checked against the number of normals, since 2 passes with a single
  // one. PER_VERTEX and OVERALL do not look at the index at all.
  const TCase Cases[] = {
      {0, "PER_VERTEX", {0}, false},          {1, nullptr, {-1}, false},
      {1, nullptr, {0}, true},                {1, "DEFAULT", {}, false},
      {1, "PER_VERTEX_INDEXED", {-1, 0}, false}, {1, "PER_FACE_INDEXED", {2, -1}, true},
      {1, "PER_PART_INDEXED", {0}, true},     {1, "PER_VERTEX", {-1}, true},
      {1, "OVERALL", {}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Normals << " " << (C.Binding ? C.Binding : "-") << " "
                                      << C.NormalIndex.size());
    TNormalNode Normal;
    Normal.FdVector->Items().Clear();
    for (int I = 0; I < C.Normals; ++I) Normal.FdVector->Items().Add(TVector3(0, 0, 1));
    TNormalBindingNode_1 Binding;
    TX3DGraphTraverseState State;
    State.Vrml1State().SetSlot(vsNormal, &Normal);
    // The slot is emptied explicitly, so that the cases without a binding do not depend on what a
    // fresh state holds.
    State.Vrml1State().SetSlot(vsNormalBinding, nullptr);
    if (C.Binding) {
      SetVrml1Enum(*Binding.FdValue, C.Binding);
      State.Vrml1State().SetSlot(vsNormalBinding, &Binding);
    }
    TIndexedLineSetNode_1 Lines;
    // AddRange appends, so a default entry left in the list would be the first one, and the first
    // one decides the answer.
    Lines.FdNormalIndex->Items().Clear();
    Lines.FdNormalIndex->Items().AddRange(C.NormalIndex);
    EXPECT_EQ(Lines.LitInState(State), C.Lit);
    State.Vrml1State().SetSlot(vsNormal, nullptr);
    State.Vrml1State().SetSlot(vsNormalBinding, nullptr);
  }
}

// The VRML 1.0 index lists are polygons of the state's points, and they are written one polygon
// per line.
TEST(X3DVrml1Nodes, IndexedGeometrySplitsAndSavesItsPolygons) {
  TCoordinate3Node_1 Coord;
  TX3DGraphTraverseState State;
  State.Vrml1State().SetSlot(vsCoordinate3, &Coord);
  TIndexedFaceSetNode_1 Faces;
  Faces.FdCoordIndex->Items().Clear();
  // Three things are packed into this list: two closed polygons, an empty one made by the doubled
  // -1, and a last one without its closing -1.
  Faces.FdCoordIndex->Items().AddRange({0, 1, 2, -1, 2, 3, 0, -1, -1, 1, 3});
  EXPECT_EQ(Faces.CoordIndexField(), Faces.FdCoordIndex);
  std::vector<std::array<int32_t, 3>> Ranges;
  Faces.InternalMakeCoordRanges(
      State, [&](uint32_t N, int32_t B, int32_t E) { Ranges.push_back({int32_t(N), B, E}); });
  // Each entry is the polygon's number, its begin and its end, with the end exclusive and standing
  // on the -1. The empty polygon at position 8 is left out and uses up no number, so the open one
  // at 9 to 11 is number 2. It is reported although it has only two points.
  EXPECT_EQ(Ranges, (std::vector<std::array<int32_t, 3>>{{0, 0, 3}, {1, 4, 7}, {2, 9, 11}}));
  State.Vrml1State().SetSlot(vsCoordinate3, nullptr);
  EXPECT_EQ(TIndexedLineSetNode_1().CoordIndexField()->X3DName(), "coordIndex");

  TRoot Root(Vrml1Head +
             "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 2, 3, 0, -1 ] textureCoordIndex [ 0, 1, 2, -1, 3, 2, 1, -1 ] "
             "materialIndex [ 0, -1, 1, -1 ] }\n");
  const std::string Text = Vrml(Root.Node);
  // The last polygon of a list has no comma after its -1. materialIndex holds one number per face,
  // so a -1 in it does not start a new line and the whole list is found as one piece.
  for (const char* Line : {"0, 1, 2, -1,", "2, 3, 0, -1", "3, 2, 1, -1", "0, -1, 1, -1"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n" << Text;
  // These two pieces would appear only if coordIndex or textureCoordIndex ran on past a -1 on the
  // same line.
  EXPECT_EQ(Text.find("-1, 2"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("-1, 3"), std::string::npos) << Text;
}

TEST(X3DVrml1Nodes, RotationXYZTurnsAroundItsAxis) {
  struct TCase {
    const char* Axis;
    TVector3 From, To;
  };
  // Each case turns one axis into the next by the right-hand rule: Y to Z about X, Z to X about Y,
  // X to Y about Z. A reversed angle would give the opposite sign, and a wrong axis would leave
  // the point elsewhere.
  const TCase Cases[] = {{"X", TVector3(0, 1, 0), TVector3(0, 0, 1)},
                         {"Y", TVector3(0, 0, 1), TVector3(1, 0, 0)},
                         {"Z", TVector3(1, 0, 0), TVector3(0, 1, 0)}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Axis);
    // The first operand has to be a std::string, as two character pointers cannot be added.
    TRoot Root(std::string("#Inventor V1.0 ascii\nSeparator { RotationXYZ { axis ") + C.Axis +
               " angle 1.5707963 } Cube { } }\n");
    ASSERT_EQ(Root.Count(), 1);
    const std::vector<TVrml1Seen> Seen = Vrml1TraverseSeen(Root.Node, TCubeNode_1::StaticClassInfo());
    ASSERT_EQ(Seen.size(), 1u);
    const TVector3 P = Seen[0].Transform.TransformPoint(C.From);
    EXPECT_NEAR(P.X, C.To.X, 1e-5);
    EXPECT_NEAR(P.Y, C.To.Y, 1e-5);
    EXPECT_NEAR(P.Z, C.To.Z, 1e-5);
  }
}

TEST(X3DVrml1Nodes, FontStyleChoosesTheFontOfItsFamilyAndStyle) {
  x3dtest::TTestDefaultFonts Fonts;
  struct TCase {
    const char* Family;
    bool Bold, Italic;
    TX3DFontFamily Expected;
  };
  const TCase Cases[] = {{"SERIF", false, false, ffSerif},
                         {"SANS", true, false, ffSans},
                         {"TYPEWRITER", false, true, ffTypewriter},
                         {"SANS", true, true, ffSans}};
  std::set<TTavrelAbstractFont*> Chosen;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Family << C.Bold << C.Italic);
    TFontStyleNode_1 Style;
    SetVrml1Enum(*Style.FdFamily, C.Family);
    // Flag 0 of the style field is bold and flag 1 is italic; they are set independently, so both
    // may be on.
    Style.FdStyle->SetFlag(0, C.Bold);
    Style.FdStyle->SetFlag(1, C.Italic);
    EXPECT_EQ(Style.Font(), TFontStyleNode::DefaultFont(C.Expected, C.Bold, C.Italic));
    Chosen.insert(Style.Font());
  }
  // Each family and style has a font of its own.
  EXPECT_EQ(Chosen.size(), 4u);
  EXPECT_EQ(Chosen.count(nullptr), 0u);
}

// Texture2 from a file and inline, WWWInline with its VRML 1.0 "name", and the two cameras, read
// from a VRML 1.0 file.
TEST(X3DVrml1Nodes, TextureInlineAndCamerasOfAFile) {
  tavrel::testing::TTempDir Dir;
  tavrel::testing::WriteFile(Dir / "in.wrl", Vrml1Head + "Cube { }\n");
  // Its size differs from the 2 by 1 inline image below, so the width alone tells which of the two
  // was loaded.
  TRGBImage Png(3, 2);
  SaveImage(Png, Dir / "tex.png");
  TWarnings W;
  // The trailing slash makes this a directory URL, against which the relative names in the text
  // resolve.
  const std::string Base = FilenameToFileUrl(Dir.Path() + "/");
  std::unique_ptr<TX3DRootNode> Root(ReadText(Vrml1Head +
                                                  "Separator {\n"
                                                  "  DEF In WWWInline { name \"in.wrl\" separate FALSE }\n"
                                                  "  Texture2 { filename \"tex.png\" wrapT CLAMP }\n"
                                                  "  Texture2 { wrapS CLAMP image 2 1 4 0xFF0000FF 0x00FF0080 }\n"
                                                  "  Texture2 { }\n"
                                                  "  OrthographicCamera { position 1 2 3 }\n"
                                                  "  PerspectiveCamera { }\n"
                                                  "}\n",
                                              Base + "main.wrl"));
  EXPECT_EQ(W.Count(), 0u) << W.Last();
  ASSERT_EQ(Root->FdChildren->Count(), 1);
  TX3DNode* Sep = Root->FdChildren->Items(0);
  ASSERT_EQ(Sep->Vrml1ChildrenCount(), 6);

  auto* In = dynamic_cast<TWWWInlineNode_1*>(Sep->Vrml1Child(0));
  ASSERT_NE(In, nullptr);
  ASSERT_EQ(In->FdUrl->Count(), 1);
  // The text gives the file under "name", and the node offers it through the url field that newer
  // inlines use.
  EXPECT_EQ(In->FdUrl->Items()[0], "in.wrl");
  ASSERT_NE(In->Inlined(), nullptr);
  // The sum accepts the cube in either list of the inlined root, VRML 1.0 children or ordinary
  // ones.
  EXPECT_EQ(In->Inlined()->Vrml1ChildrenCount() + In->Inlined()->FdChildren->Count(), 1);
  EXPECT_FALSE(In->SeparateTraverseState());
  EXPECT_TRUE(TWWWInlineNode_1().SeparateTraverseState());
  EXPECT_TRUE(TVector3::PerfectlyEquals(In->FdBboxSize->Value(), TVector3(0, 0, 0)));
  EXPECT_TRUE(In->FdBboxSize->IsDefaultValue());
  EXPECT_EQ(TWWWInlineNode_1().FdUrl->Count(), 0);

  auto* File = dynamic_cast<TTexture2Node_1*>(Sep->Vrml1Child(1));
  auto* Inline = dynamic_cast<TTexture2Node_1*>(Sep->Vrml1Child(2));
  auto* Empty = dynamic_cast<TTexture2Node_1*>(Sep->Vrml1Child(3));
  ASSERT_TRUE(File && Inline && Empty);
  // The repeat flags come from the wrap fields: CLAMP gives false, and a wrap field missing from
  // the text leaves true.
  EXPECT_TRUE(File->FdRepeatS->Value());
  EXPECT_FALSE(File->FdRepeatT->Value());
  EXPECT_FALSE(Inline->FdRepeatS->Value());
  EXPECT_TRUE(Inline->FdRepeatT->Value());
  ASSERT_TRUE(File->IsTextureImage());
  EXPECT_EQ(File->GetTextureImage()->Width(), 3u);
  EXPECT_EQ(File->TextureUsedFullUrl(), Base + "tex.png");
  EXPECT_EQ(File->TextureDescription(), "file \"" + Base + "tex.png\"");
  ASSERT_TRUE(Inline->IsTextureImage());
  EXPECT_EQ(Inline->GetTextureImage()->Width(), 2u);
  EXPECT_EQ(Inline->GetTextureImage()->Height(), 1u);
  // The image has four components, and the second pixel's alpha of 0x80 is neither clear nor
  // opaque, so a yes-or-no alpha test would not be enough.
  EXPECT_EQ(Inline->AlphaChannelData(), acBlending);
  EXPECT_EQ(Inline->TextureUsedFullUrl(), "");
  EXPECT_EQ(Inline->TextureDescription(), "inlined (width = 2; height = 1; with alpha = True)");
  EXPECT_FALSE(Empty->IsTextureImage());
  EXPECT_EQ(Empty->TextureDescription(), "none");
  // A file name wins over the inline image; the repeat flags do not follow later wrap changes.
  Inline->FdFilename->SetValue("tex.png");
  EXPECT_EQ(Inline->TextureDescription(),
            "file \"" + Base + "tex.png\" (and inlined (width = 2; height = 1; with alpha = True))");
  // The inline image is already loaded, so the node is marked as not loaded to make the next query
  // choose its source again; the width then is the file's 3. The description above follows the new
  // file name without this.
  Inline->SetTextureLoaded(false);
  ASSERT_TRUE(Inline->IsTextureImage());
  EXPECT_EQ(Inline->GetTextureImage()->Width(), 3u);
  SetVrml1Enum(*Inline->FdWrapS, "REPEAT");
  EXPECT_FALSE(Inline->FdRepeatS->Value());

  auto* Ortho = dynamic_cast<TOrthographicCameraNode_1*>(Sep->Vrml1Child(4));
  auto* Persp = dynamic_cast<TPerspectiveCameraNode_1*>(Sep->Vrml1Child(5));
  ASSERT_TRUE(Ortho && Persp);
  EXPECT_EQ(Ortho->ProjectionType(), ptOrthographic);
  EXPECT_EQ(Persp->ProjectionType(), ptPerspective);
  EXPECT_EQ(Ortho->PositionField(), Ortho->FdPosition);
  // Both cameras answer through the shared viewpoint methods. The second has no position in the
  // text and so shows the VRML 1.0 default, (0, 0, 1), not the (0, 0, 10) of a Viewpoint.
  EXPECT_TRUE(TVector3::PerfectlyEquals(Ortho->GetPosition(), TVector3(1, 2, 3)));
  EXPECT_TRUE(TVector3::PerfectlyEquals(Persp->GetPosition(), TVector3(0, 0, 1)));
}

// A WWWInline with "separate" FALSE lets the state its file sets reach its later siblings.
TEST(X3DVrml1Nodes, WWWInlineSeparatesItsStateOnlyWhenAsked) {
  tavrel::testing::TTempDir Dir;
  tavrel::testing::WriteFile(Dir / "material.wrl", Vrml1Head + "Material { diffuseColor 0 0 1 }\n");
  for (const bool Separate : {true, false}) {
    SCOPED_TRACE(Separate);
    TWarnings W;
    std::unique_ptr<TX3DRootNode> Root(ReadText(Vrml1Head + "Separator { DEF M Material { } WWWInline { name \"material.wrl\" "
                                                                "separate " + (Separate ? "TRUE" : "FALSE") +
                                                    " } Cube { } }\n",
                                                FilenameToFileUrl(Dir / "main.wrl")));
    ASSERT_EQ(Root->FdChildren->Count(), 1);
    TX3DNode* Own = Root->FdChildren->Items(0)->Vrml1Child(0);
    const std::vector<TVrml1Seen> Seen = Vrml1TraverseSeen(Root.get(), TCubeNode_1::StaticClassInfo());
    // Checked after the walk, so that warnings raised while traversing the inlined file count too.
    EXPECT_EQ(W.Count(), 0u) << W.Last();
    ASSERT_EQ(Seen.size(), 1u);
    // With TRUE the inlined Material ends with the inline, and the cube sees the Separator's own
    // one. With FALSE the inlined one replaces it, so the pointers differ; the next check makes
    // sure that a material is still there.
    EXPECT_EQ(Seen[0].Material == Own, Separate);
    EXPECT_NE(dynamic_cast<TMaterialNode_1*>(Seen[0].Material), nullptr);
  }
}

// What the renderer asks of each VRML 1.0 geometry under Root, as the traversal meets it: its
// points, lighting, box, polygons and proxy, and the image of the state's texture.
int Vrml1TestExercise(TX3DNode* Root) {
  int Geometries = 0;
  Root->Traverse(TAbstractGeometryNode::StaticClassInfo(),
                 TTraversingFunc::FromCallable(&Geometries, [&](TX3DNode* Node, TX3DGraphTraverseStateStack* St,
                                                                const TTraverseParentInfo*, bool&) -> void* {
                   auto* G = static_cast<TAbstractGeometryNode*>(Node);
                   const TX3DGraphTraverseState& State = *St->Top();
                   TMFVec3f* Coord = nullptr;
                   // Splitting into polygons makes sense only for geometry that has both points in
                   // the state and an index list, which primitives such as a cube lack.
                   if (G->CoordPoints(State, Coord) && Coord && G->CoordIndexField())
                     G->InternalMakeCoordRanges(State, [](uint32_t, int32_t, int32_t) {});
                   // The results here and below are dropped on purpose: the calls only have to
                   // finish or throw one of the reader's errors.
                   G->LitInState(State);
                   G->LocalBoundingBox(State, nullptr, nullptr);
                   // Proxy may replace this pointer with a state of its own. Only then is it
                   // deleted, because otherwise it is still the state on the walk's stack.
                   TX3DGraphTraverseState* ProxyState = St->Top();
                   std::unique_ptr<TAbstractGeometryNode> Proxy(G->Proxy(ProxyState));
                   if (ProxyState != St->Top()) delete ProxyState;
                   if (auto* Texture = dynamic_cast<TTexture2Node_1*>(State.Vrml1State().Texture2()))
                     Texture->GetTextureImage();
                   ++Geometries;
                   return nullptr;
                 }));
  return Geometries;
}

// The state fixture reads without warnings and shows its geometry; seeded truncations and byte
// flips of it and of the first VRML 1.0 fixture end in warnings or the reader's errors.
TEST(X3DVrml1Nodes, FixturesAndDamagedCopiesEndCleanly) {
  x3dtest::TTestDefaultFonts Fonts;
  {
    // This block has its own warning counter, apart from the later one, as damaged copies are free
    // to warn.
    TWarnings W;
    TRoot Root(FileText("vrml1state.wrl"));
    EXPECT_EQ(W.Count(), 0u) << W.Last();
    // Faces, lines, points, the cone, the LOD's cylinder, the Switch's two, the anchor's cube, text.
    EXPECT_EQ(Vrml1TestExercise(Root.Node), 9);
  }
  // The fixed seed makes the damaged copies the same on each run with the same standard library,
  // so a failure can be repeated.
  std::mt19937 Random(20261217);
  TWarnings W;
  for (const char* Name : {"vrml1state.wrl", "vrml1.wrl"}) {
    SCOPED_TRACE(Name);
    const std::string Text = FileText(Name);
    for (int I = 0; I < 150; ++I) {
      std::string Damaged = Text;
      // The first 40 copies are cut at a random length, from nothing to the full text. The other
      // 110 keep their length and have one to four bytes replaced by random values.
      if (I < 40) {
        Damaged.resize(std::uniform_int_distribution<size_t>(0, Text.size())(Random));
      } else {
        const int Flips = std::uniform_int_distribution<int>(1, 4)(Random);
        for (int J = 0; J < Flips; ++J)
          Damaged[std::uniform_int_distribution<size_t>(0, Damaged.size() - 1)(Random)] =
              static_cast<char>(std::uniform_int_distribution<int>(0, 255)(Random));
      }
      // A walk can throw as well as a read, for example at an LOD that lost its children, so both
      // stand in the try block. An exception of another type is not caught here and fails the
      // test.
      try {
        std::unique_ptr<TX3DRootNode> Root(ReadText(Damaged));
        Vrml1TestExercise(Root.get());
      } catch (const EX3DError&) {
      } catch (const EGzipCompressed&) {
      }
    }
  }
}

}  // namespace
}  // namespace x3dtest
