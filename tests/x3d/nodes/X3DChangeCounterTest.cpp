// The change counter of nodes: every path that writes a field moves the counter of the field's
// node, and counters of different nodes never meet (also for a node made where a freed one was).
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "X3DReaderTestUtils.h"
#include "x3d/nodes/generated/X3DNodesGeometry2D.h"
#include "x3d/nodes/generated/X3DNodesGeometry3D.h"
#include "x3d/nodes/generated/X3DNodesGrouping.h"
#include "x3d/nodes/generated/X3DNodesLighting.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesShape.h"
#include "x3d/nodes/generated/X3DNodesText.h"
#include "x3d/nodes/generated/X3DNodesTexturing.h"

namespace x3dtest {
namespace {

// Reads Text into Field as the classic reader does with a field of a node being read.
void ParseClassic(TX3DField* Field, const std::string& Text) {
  TX3DReader Reader("", TX3DVersion{3, 3});
  std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString(Text, Reader.Version());
  Field->Parse(*Lexer, Reader, false);
}

void ReadXml(TX3DField* Field, const std::string& Text) {
  TX3DReader Reader("", TX3DVersion{3, 3});
  Field->ReadXmlAttribute(Text, Reader);
}

// Delivers Value to the field's input event, as a route does.
void Receive(TX3DField* Field, TX3DField& Value) { Field->EventIn()->Send(&Value, TX3DTime{1, 0}); }

TEST(X3DChangeCounter, EveryFieldWritePathMovesTheNodeCounter) {
  struct TCase {
    const char* Path;
    std::function<TX3DNode*()> Make;
    std::function<void(TX3DNode*)> Write;
  };
  auto MakeMaterial = [] { return new TMaterialNode(); };
  auto M = [](TX3DNode* N) { return static_cast<TMaterialNode*>(N); };
  auto MakeCoord = [] {
    auto* C = new TCoordinateNode();
    C->FdPoint->Send({TVector3(0, 0, 0), TVector3(1, 0, 0)});
    return C;
  };
  auto C = [](TX3DNode* N) { return static_cast<TCoordinateNode*>(N); };
  auto MakeShape = [] { return new TShapeNode(); };
  auto S = [](TX3DNode* N) { return static_cast<TShapeNode*>(N); };
  auto MakeTexture = [] { return new TImageTextureNode(); };
  auto T = [](TX3DNode* N) { return static_cast<TImageTextureNode*>(N); };
  const TCase Cases[] = {
      // setters of each field kind
      {"SFColor setter", MakeMaterial, [=](TX3DNode* N) { M(N)->FdDiffuseColor->SetValue(TVector3(1, 0, 0)); }},
      {"SFFloat setter", MakeMaterial, [=](TX3DNode* N) { M(N)->FdTransparency->SetValue(0.5f); }},
      {"SFBool setter", [] { return new TPointLightNode(); },
       [](TX3DNode* N) { static_cast<TPointLightNode*>(N)->FdOn->SetValue(false); }},
      {"SFRotation setter", [] { return new TTransformNode(); },
       [](TX3DNode* N) { static_cast<TTransformNode*>(N)->FdRotation->SetValue(TVector4(0, 1, 0, 1)); }},
      {"SFString enum setter", [] { return new TFontStyleNode(); },
       [](TX3DNode* N) { static_cast<TFontStyleNode*>(N)->FdStyle->SetValue("BOLD"); }},
      {"SFImage setter", [] { return new TPixelTextureNode(); },
       [](TX3DNode* N) { static_cast<TPixelTextureNode*>(N)->FdImage->SetValue(std::make_unique<TRGBImage>(2, 2)); }},
      {"SFRotation axis setter", [] { return new TTransformNode(); },
       [](TX3DNode* N) { static_cast<TTransformNode*>(N)->FdRotation->SetAxis(TVector3(1, 0, 0)); }},
      {"SFRotation angle setter", [] { return new TTransformNode(); },
       [](TX3DNode* N) { static_cast<TTransformNode*>(N)->FdRotation->SetAngle(1); }},
      {"MF SetItems", MakeCoord, [=](TX3DNode* N) { C(N)->FdPoint->SetItems(TVector3List()); }},
      {"MF SetCount", MakeCoord, [=](TX3DNode* N) { C(N)->FdPoint->SetCount(1); }},
      // in-place edits of a list handed out for writing
      {"MFVec3f in place", MakeCoord, [=](TX3DNode* N) { C(N)->FdPoint->Items()[1] = TVector3(2, 0, 0); }},
      {"MFInt32 in place", [] { return new TIndexedFaceSetNode(); },
       [](TX3DNode* N) { static_cast<TIndexedFaceSetNode*>(N)->FdCoordIndex->Items().Add(0); }},
      {"MFString in place", MakeTexture, [=](TX3DNode* N) { T(N)->FdUrl->Items().Add("a.png"); }},
      {"SFImage pixels in place", [] {
         auto* P = new TPixelTextureNode();
         P->FdImage->SetValue(std::make_unique<TRGBImage>(1, 1));
         return P;
       },
       [](TX3DNode* N) {
         TTavrelImage* Image = static_cast<TPixelTextureNode*>(N)->FdImage->Value();
         static_cast<uint8_t*>(Image->RawPixels())[0] = 9;
       }},
      // sends and events
      {"SF Send", MakeMaterial, [=](TX3DNode* N) { M(N)->FdDiffuseColor->Send(TVector3(0, 1, 0)); }},
      {"MF Send", MakeTexture, [=](TX3DNode* N) { T(N)->FdUrl->Send({"b.png"}); }},
      {"SF event", MakeMaterial,
       [=](TX3DNode* N) {
         TSFColor V(nullptr, false, "", TVector3(0, 0, 1));
         Receive(M(N)->FdDiffuseColor, V);
       }},
      {"MF event", MakeCoord,
       [=](TX3DNode* N) {
         TMFVec3f V(nullptr, false, "", {TVector3(5, 5, 5)});
         Receive(C(N)->FdPoint, V);
       }},
      {"Assign", MakeMaterial,
       [=](TX3DNode* N) { M(N)->FdShininess->Assign(TSFFloat(nullptr, false, "shininess", 0.9f)); }},
      {"AssignLerp", MakeCoord,
       [=](TX3DNode* N) {
         TMFVec3f A(nullptr, false, "", {TVector3(0, 0, 0)}), B(nullptr, false, "", {TVector3(2, 2, 2)});
         C(N)->FdPoint->AssignLerp(0.5, A, B);
       }},
      // node-valued fields taking and dropping a child
      {"SFNode set", MakeShape, [=](TX3DNode* N) { S(N)->FdAppearance->SetValue(new TAppearanceNode()); }},
      {"SFNode clear", [] {
         auto* Shape = new TShapeNode();
         Shape->FdAppearance->SetValue(new TAppearanceNode());
         return Shape;
       },
       [=](TX3DNode* N) { S(N)->FdAppearance->SetValue(nullptr); }},
      {"MFNode add", [] { return new TGroupNode(); },
       [](TX3DNode* N) { static_cast<TGroupNode*>(N)->FdChildren->Add(new TShapeNode()); }},
      {"MFNode delete", [] {
         auto* G = new TGroupNode();
         G->FdChildren->Add(new TShapeNode());
         return G;
       },
       [](TX3DNode* N) { static_cast<TGroupNode*>(N)->FdChildren->Delete(0); }},
      // reading into an existing node
      {"classic read SF", MakeMaterial, [=](TX3DNode* N) { ParseClassic(M(N)->FdDiffuseColor, "0 0 1"); }},
      {"classic read MF", MakeCoord, [=](TX3DNode* N) { ParseClassic(C(N)->FdPoint, "[ 1 2 3 ]"); }},
      {"classic read MFString", MakeTexture, [=](TX3DNode* N) { ParseClassic(T(N)->FdUrl, "\"c.png\""); }},
      {"XML read SF", MakeMaterial, [=](TX3DNode* N) { ReadXml(M(N)->FdTransparency, "0.25"); }},
      {"XML read MF", MakeCoord, [=](TX3DNode* N) { ReadXml(C(N)->FdPoint, "4 5 6"); }},
      {"XML read MFString", MakeTexture, [=](TX3DNode* N) { ReadXml(T(N)->FdUrl, "\"d.png\""); }},
      // a change told to the field after an edit it did not see
      {"Changed", MakeMaterial, [=](TX3DNode* N) { M(N)->FdDiffuseColor->Changed(); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Path);
    std::unique_ptr<TX3DNode> Node(Case.Make());
    const uint64_t Before = Node->ChangeCounter();
    Case.Write(Node.get());
    EXPECT_NE(Node->ChangeCounter(), Before);
  }
}

TEST(X3DChangeCounter, ReadingAndConstAccessLeaveTheCounter) {
  std::unique_ptr<TCoordinateNode> Coord(new TCoordinateNode());
  Coord->FdPoint->Send({TVector3(1, 2, 3)});
  std::unique_ptr<TShapeNode> Shape(new TShapeNode());
  Shape->FdAppearance->SetValue(new TAppearanceNode());
  std::unique_ptr<TPixelTextureNode> Pixel(new TPixelTextureNode());
  Pixel->FdImage->SetValue(std::make_unique<TRGBImage>(1, 1));
  std::unique_ptr<TTransformNode> Transform(new TTransformNode());
  Transform->FdRotation->SetValue(TVector4(0, 1, 0, 2));
  const uint64_t CoordBefore = Coord->ChangeCounter(), ShapeBefore = Shape->ChangeCounter();
  const uint64_t PixelBefore = Pixel->ChangeCounter(), TransformBefore = Transform->ChangeCounter();
  EXPECT_EQ(Pixel->FdImage->ConstValue()->Width(), 1u);
  EXPECT_EQ(std::as_const(*Pixel->FdImage).Value()->Height(), 1u);
  EXPECT_EQ(Transform->FdRotation->Axis().Y, 1);
  EXPECT_EQ(Transform->FdRotation->Angle(), 2);
  EXPECT_EQ(Transform->FdRotation->Value().W, 2);
  EXPECT_EQ(Pixel->ChangeCounter(), PixelBefore);
  EXPECT_EQ(Transform->ChangeCounter(), TransformBefore);
  EXPECT_EQ(Coord->FdPoint->ConstItems().Count(), 1);
  EXPECT_TRUE(TVector3::PerfectlyEquals(std::as_const(*Coord->FdPoint).Items()[0], TVector3(1, 2, 3)));
  EXPECT_EQ(Coord->FdPoint->Count(), 1);
  EXPECT_NE(Shape->FdAppearance->Value(), nullptr);
  // Setting the node a field already holds changes nothing.
  Shape->FdAppearance->SetValue(Shape->FdAppearance->Value());
  EXPECT_EQ(Coord->ChangeCounter(), CoordBefore);
  EXPECT_EQ(Shape->ChangeCounter(), ShapeBefore);
  // A child's change is its own: the parent's counter stays.
  static_cast<TAppearanceNode*>(Shape->FdAppearance->Value())->FdMaterial->SetValue(new TMaterialNode());
  EXPECT_EQ(Shape->ChangeCounter(), ShapeBefore);
}

// What a proxy is made from is read, never written: making the proxy of each geometry that makes
// one, and its box and triangle count, leave the counters of the geometry and its nodes; a write
// to any of them changes the words those counters give.
TEST(X3DChangeCounter, MakingAProxyLeavesTheCountersOfItsSources) {
  const char* const Geometries[] = {
      "Box { size 2 3 4 texCoord TextureCoordinate { point [ 0 0 ] } }",
      "Cone { bottomRadius 2 }",
      "Cylinder { side FALSE }",
      "Sphere { radius 3 }",
      "ElevationGrid { xDimension 2 zDimension 2 height [ 0 1 2 3 ] color Color { color [ 1 0 0 ] } }",
      "Extrusion { spine [ 0 0 0, 0 1 0, 1 2 0 ] scale [ 1 1, 2 2, 1 1 ] orientation [ 0 1 0 0.5 ] }",
      "Text { string [ \"a\" \"bc\" ] fontStyle FontStyle { family [ \"SANS\" ] justify [ \"MIDDLE\" ] } }",
      "Polyline2D { lineSegments [ 0 0, 1 1, 2 0 ] }",
      "Polypoint2D { point [ 0 0, 1 1 ] }",
      "TriangleSet2D { vertices [ 0 0, 1 0, 0 1 ] }",
      "Circle2D { radius 2 }",
      "Rectangle2D { size 2 1 }",
  };
  for (const char* Text : Geometries) {
    SCOPED_TRACE(Text);
    TRoot Root(X3DHead + "Shape { geometry " + Text + " }");
    auto* Shape = dynamic_cast<TShapeNode*>(Root.Child(0));
    ASSERT_NE(Shape, nullptr);
    auto* Geometry = dynamic_cast<TAbstractGeometryNode*>(Shape->FdGeometry->Value());
    ASSERT_NE(Geometry, nullptr);
    std::vector<uint64_t> Words;
    AddChangeCounterWords(Words, Geometry, 3);
    TX3DGraphTraverseState State;
    TX3DGraphTraverseState* ProxyState = &State;
    std::unique_ptr<TAbstractGeometryNode> Proxy(Geometry->Proxy(ProxyState));
    ASSERT_NE(Proxy, nullptr);
    ASSERT_EQ(ProxyState, &State);
    Geometry->LocalBoundingBox(State, Proxy.get(), &State);
    Geometry->BoundingBox(State, Proxy.get(), &State);
    Geometry->TrianglesCount(State, Proxy.get(), &State);
    EXPECT_TRUE(SameChangeCounterWords(Words, Geometry, 3));
    // The nodes it holds count too, and so does a node given in place of one.
    for (int32_t I = 0; I < Geometry->SFNodeFieldsCount(); ++I)
      if (TX3DNode* Child = Geometry->SFNodeFields(I)->Value()) {
        Child->MoveChangeCounter();
        EXPECT_FALSE(SameChangeCounterWords(Words, Geometry, 3));
        Words.clear();
        AddChangeCounterWords(Words, Geometry, 3);
      }
    Geometry->MoveChangeCounter();
    EXPECT_FALSE(SameChangeCounterWords(Words, Geometry, 3));
  }
}

TEST(X3DChangeCounter, CountersOfDifferentNodesNeverMeet) {
  // Made by the constructors and by copies of the class's image alike (node images are on by
  // default), also where a freed node was: every node starts far from every other's counter.
  std::set<uint64_t> Starts;
  for (int I = 0; I < 64; ++I) {
    std::unique_ptr<TMaterialNode> N(new TMaterialNode());
    const uint64_t Start = N->ChangeCounter();
    for (uint64_t S : Starts) EXPECT_GE(Start > S ? Start - S : S - Start, uint64_t{1} << 32);
    Starts.insert(Start);
  }
  EXPECT_EQ(Starts.size(), 64u);
  std::unique_ptr<TMaterialNode> Source(new TMaterialNode());
  std::unique_ptr<TX3DNode> Copy(Source->DeepCopy());
  EXPECT_NE(Copy->ChangeCounter(), Source->ChangeCounter());
  EXPECT_EQ(Starts.count(Copy->ChangeCounter()), 0u);
}

}  // namespace
}  // namespace x3dtest
