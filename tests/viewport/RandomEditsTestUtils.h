// Helpers of the randomized edit test of the viewport: a seeded random source, the scenes it
// draws (the fixtures of tests/data and scenes it makes itself), and the snapshot of a scene
// that a rebuilt scene is compared by (its shapes with their nodes, state, boxes and triangles,
// and the answers of rays).
#pragma once

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "render/TavrelScene.h"
#include "scene/TavrelSceneBindable.h"
#include "scene/TavrelShapes.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace tavrel::testing {

// splitmix64: the same sequence for a seed on every platform and library.
class TEditRandom {
 public:
  explicit TEditRandom(uint64_t Seed) : FState(Seed) {}
  uint64_t Next() {
    uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  }
  // Lo .. Hi, both included.
  int32_t Int(int32_t Lo, int32_t Hi) {
    return Hi <= Lo ? Lo : Lo + static_cast<int32_t>(Next() % static_cast<uint64_t>(int64_t{Hi} - Lo + 1));
  }
  // Lo .. Hi in steps of 1/64 (exact in every encoding and in text).
  float Float(float Lo, float Hi) {
    const int32_t Steps = std::max(0, static_cast<int32_t>(std::floor((Hi - Lo) * 64)));
    return Lo + static_cast<float>(Int(0, Steps)) / 64;
  }
  bool Chance(double P) { return static_cast<double>(Next() >> 11) / 9007199254740992.0 < P; }
  template <class T>
  const T& Pick(const std::vector<T>& Items) {
    return Items[static_cast<size_t>(Int(0, static_cast<int32_t>(Items.size()) - 1))];
  }

 private:
  uint64_t FState;
};

// A number as the tests write it: at most four decimals, no "-0".
inline std::string EditNumber(double Value) {
  double R = std::nearbyint(Value * 10000) / 10000;
  if (R == 0) R = 0;
  char Buffer[64];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), R, std::chars_format::fixed, 4);
  std::string S(Buffer, Result.ptr);
  while (S.size() > 1 && S.back() == '0') S.pop_back();
  if (!S.empty() && S.back() == '.') S.pop_back();
  return S;
}
inline std::string EditVector(const TVector3& V) {
  return EditNumber(V.X) + " " + EditNumber(V.Y) + " " + EditNumber(V.Z);
}

// ---------------------------------------------------------------------------------------------
// Scenes made by the test

// The images the generated scenes and the URL edits use, relative to tests/data/render/: opaque,
// opaque, alpha all-or-nothing, partial alpha.
inline const std::vector<std::string>& EditImageUrls() {
  static const std::vector<std::string> Urls = {"red-blue-2x2.png", "unlit-red.png", "../images/gray-trns.png",
                                                "../images/palette-trns.png"};
  return Urls;
}

// The scene's clock: a looping TimeSensor "Clock" whose fraction drives interpolators ("Clocked"
// and a number) that move one of Transforms, turn another, colour one of Colours (a material's
// name and field), bend one of Coordinates (a node's name and its count of points) and, when
// Light names one, move a light. Each target is written by the clock alone.
inline std::string EditClockText(TEditRandom& R, const std::vector<std::string>& Transforms,
                                 const std::vector<std::pair<std::string, std::string>>& Colours,
                                 const std::vector<std::pair<std::string, int32_t>>& Coordinates,
                                 const std::string& Light) {
  auto V = [&](float Lo, float Hi) {
    return EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi));
  };
  // (A cycle of a power of two seconds: the fractions of times in 1/64 s are exact, however the
  // sensor reaches them.)
  std::string S = "DEF Clock TimeSensor { cycleInterval " + std::to_string(2 << R.Int(0, 2)) + " loop TRUE }\n";
  int32_t Id = 0;
  auto Drive = [&](const std::string& Interpolator, const std::string& Keys, const std::string& Values,
                   const std::string& Target) {
    const std::string Name = "Clocked" + std::to_string(++Id);
    S += "DEF " + Name + " " + Interpolator + " { key [ " + Keys + " ] keyValue [ " + Values + " ] }\n";
    S += "ROUTE Clock.fraction_changed TO " + Name + ".set_fraction\nROUTE " + Name + ".value_changed TO " + Target +
         "\n";
  };
  std::vector<std::string> Free = Transforms;
  auto Take = [&]() {
    const size_t I = static_cast<size_t>(R.Int(0, static_cast<int32_t>(Free.size()) - 1));
    const std::string T = Free[I];
    Free.erase(Free.begin() + static_cast<std::ptrdiff_t>(I));
    return T;
  };
  if (!Free.empty()) Drive("PositionInterpolator", "0 0.5 1", V(-4, 4) + ", " + V(-3, 3) + ", " + V(-4, 4), Take() + ".translation");
  if (!Free.empty())
    Drive("OrientationInterpolator", "0 0.5 1", "0 1 0 0, 0 1 0 3, 0 1 0 6.2", Take() + ".rotation");
  if (!Colours.empty()) {
    const auto& [Node, Field] = R.Pick(Colours);
    Drive("ColorInterpolator", "0 0.5 1", V(0, 1) + ", " + V(0, 1) + ", " + V(0, 1), Node + "." + Field);
  }
  if (!Coordinates.empty()) {
    const auto& [Node, Count] = R.Pick(Coordinates);
    std::string Values;
    for (int32_t K = 0; K < 2 * Count; ++K) Values += (K ? ", " : "") + V(-1, 1);
    Drive("CoordinateInterpolator", "0 1", Values, Node + ".point");
  }
  if (!Light.empty()) Drive("PositionInterpolator", "0 0.5 1", V(-3, 3) + ", " + V(-3, 3) + ", " + V(-3, 3), Light + ".location");
  return S;
}

// A scene of every primitive, face, line and point sets, text, textures (images with and
// without alpha and texture properties, pixel textures, multiple texture coordinates), switches,
// LOD, an inline, and (Lit) lights and fog, within a box of about 10 x 8 x 4 at the origin.
// Every node that an edit may look for is named.
inline std::string EditGeneratedScene(TEditRandom& R, bool Lit) {
  std::string S = "#X3D V4.0 utf8\nPROFILE Full\n";
  // What the clock may drive: the transforms, the colours of the materials and the coordinates
  // (with their counts).
  std::vector<std::string> Transforms;
  std::vector<std::pair<std::string, std::string>> Colours;
  std::vector<std::pair<std::string, int32_t>> Coordinates;
  auto V = [&](float Lo, float Hi) {
    return EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi));
  };
  auto Color = [&] { return V(0, 1); };
  int32_t Id = 0;
  auto Name = [&](const char* Prefix) { return std::string(Prefix) + std::to_string(Id); };
  S += std::string("NavigationInfo { headlight ") + (Lit && R.Chance(0.5) ? "TRUE" : "FALSE") + " }\n";
  if (Lit) {
    S += "DEF Sun DirectionalLight { direction " + EditNumber(R.Float(-0.5f, 0.5f)) + " -0.5 -1 intensity " +
         EditNumber(R.Float(0.5f, 1)) + " }\n";
    S += "DEF Lamp PointLight { location " + EditNumber(R.Float(-3, 3)) + " 2 3 color " + Color() +
         " radius 30 global " + (R.Chance(0.5) ? "TRUE" : "FALSE") + " }\n";
    S += "DEF Spot SpotLight { location 0 0 6 direction 0 0 -1 cutOffAngle 0.6 beamWidth 0.4 on " +
         std::string(R.Chance(0.5) ? "TRUE" : "FALSE") + " }\n";
    if (R.Chance(0.5)) S += "DEF Mist Fog { color 0.6 0.6 0.7 visibilityRange 60 }\n";
  }
  // Unlit scenes colour their shapes with emissive colours (the colour an unlit shape shows)
  // and unlit materials; lit scenes with every material.
  auto Material = [&](bool Lines) {
    const int32_t Kind = R.Int(0, Lit ? 3 : 1);
    const std::string Transparency = R.Chance(0.25) ? " transparency " + EditNumber(R.Float(0.2f, 0.7f)) : "";
    Colours.emplace_back(Name("M"), Kind == 1 ? "emissiveColor" : Kind == 3 && !Lines ? "baseColor" : "diffuseColor");
    if (Kind == 0 || Lines) return "DEF " + Name("M") + " Material { emissiveColor " + Color() + " diffuseColor " +
                                   Color() + Transparency + " }";
    if (Kind == 1) return "DEF " + Name("M") + " UnlitMaterial { emissiveColor " + Color() + Transparency + " }";
    if (Kind == 2)
      return "DEF " + Name("M") + " Material { diffuseColor " + Color() + " specularColor " + Color() +
             " shininess " + EditNumber(R.Float(0, 1)) + Transparency + " }";
    return "DEF " + Name("M") + " PhysicalMaterial { baseColor " + Color() + " metallic " + EditNumber(R.Float(0, 1)) +
           " roughness " + EditNumber(R.Float(0, 1)) + Transparency + " }";
  };
  auto Texture = [&]() -> std::string {
    if (!R.Chance(0.45)) return "";
    std::string T = " texture DEF " + Name("Tex");
    if (R.Chance(0.7)) {
      T += " ImageTexture { url \"" + R.Pick(EditImageUrls()) + "\"" +
           (R.Chance(0.4) ? " textureProperties DEF " + Name("TP") +
                                " TextureProperties { magnificationFilter \"NEAREST_PIXEL\" boundaryModeS \"CLAMP_TO_EDGE\" }"
                          : std::string()) +
           " }";
    } else {
      const std::vector<std::string> Pixels = {"0xFF0000FF 0x00FF0080 0x0000FFFF 0xFFFFFF00",
                                               "0xFF0000FF 0x00FF00FF 0x0000FFFF 0xFFFFFFFF",
                                               "0xFF0000FF 0x00FF0000 0x0000FFFF 0xFFFFFF00"};
      T += " PixelTexture { image 2 2 4 " + R.Pick(Pixels) + " }";
    }
    if (R.Chance(0.4))
      T += R.Chance(0.5) ? " textureTransform DEF " + Name("TT") + " TextureTransform { rotation " +
                               EditNumber(R.Float(0, 3)) + " scale 2 1 }"
                         : " textureTransform DEF " + Name("TT") + " TextureTransform3D { rotation 0 0 1 " +
                               EditNumber(R.Float(0, 3)) + " }";
    return T;
  };
  auto Coordinate = [&](int32_t Count) {
    Coordinates.emplace_back(Name("C"), Count);
    std::string C = "coord DEF " + Name("C") + " Coordinate { point [ ";
    for (int32_t I = 0; I < Count; ++I) C += (I ? ", " : "") + V(-1, 1);
    return C + " ] }";
  };
  // The geometry of kind Kind (every kind appears in every scene), and whether it is a line or
  // point set.
  auto Geometry = [&](int32_t Kind, bool& Lines) -> std::string {
    Lines = false;
    const std::string G = "DEF " + Name("G") + " ";
    switch (Kind) {
      case 0: return G + "Box { size " + V(0.5f, 2) + " }";
      case 1: return G + "Sphere { radius " + EditNumber(R.Float(0.4f, 1.2f)) + " }";
      case 2:
        return G + "Cone { bottomRadius " + EditNumber(R.Float(0.4f, 1)) + " height " + EditNumber(R.Float(0.5f, 2)) +
               (R.Chance(0.3) ? " bottom FALSE" : "") + " }";
      case 3:
        return G + "Cylinder { radius " + EditNumber(R.Float(0.4f, 1)) + " height " + EditNumber(R.Float(0.5f, 2)) +
               (R.Chance(0.3) ? " top FALSE" : "") + " }";
      case 4:
        return G + "ElevationGrid { xDimension 3 zDimension 3 xSpacing 0.6 zSpacing 0.6 solid FALSE height [ " + V(0, 1) +
               " " + V(0, 1) + " " + V(0, 1) + " ] }";
      case 5:
        return G + "Extrusion { crossSection [ 0.5 0.5, 0.5 -0.5, -0.5 -0.5, -0.5 0.5, 0.5 0.5 ] spine [ 0 -0.8 0, " +
               EditNumber(R.Float(-0.3f, 0.3f)) + " 0 0, 0 0.8 0 ] scale [ 1 1, 0.6 0.6, 1 1 ] }";
      case 6: {
        const std::vector<std::string> Words = {"Ahoj", "Kůň", "Dorvek", "ěščř"};
        return G + "Text { string [ \"" + R.Pick(Words) + "\" ] fontStyle DEF " + Name("Font") +
               " FontStyle { size 0.6 justify \"MIDDLE\" } }";
      }
      case 7:
        return G + "IndexedFaceSet { " + Coordinate(4) + " coordIndex [ 0 1 2 -1 0 2 3 -1 ] solid FALSE" +
               (R.Chance(0.5) ? " color DEF " + Name("Col") + " Color { color [ " + Color() + ", " + Color() + ", " +
                                    Color() + ", " + Color() + " ] }"
                              : "") +
               (R.Chance(0.5) ? " texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } }"
                              : " texCoord MultiTextureCoordinate { texCoord DEF " + Name("TC") +
                                    " TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } } }");
      case 8:
        return G + "TriangleSet { " + Coordinate(6) + " solid FALSE }";
      case 9:
        Lines = true;
        return G + "IndexedLineSet { " + Coordinate(4) + " coordIndex [ 0 1 2 3 -1 ] }";
      case 10:
        Lines = true;
        return G + "LineSet { vertexCount [ 3 ] " + Coordinate(3) + " }";
      case 11:
        Lines = true;
        return G + "PointSet { " + Coordinate(5) + " }";
      case 12:
        return G + "Rectangle2D { size " + EditNumber(R.Float(0.5f, 2)) + " " + EditNumber(R.Float(0.5f, 2)) +
               " solid FALSE }";
      case 13:
        return G + "Disk2D { innerRadius 0.2 outerRadius " + EditNumber(R.Float(0.5f, 1)) + " solid FALSE }";
      default:
        // Smooth normals made by the shape.
        return G + "IndexedTriangleSet { index [ 0 1 2 0 2 3 1 3 2 ] " + Coordinate(4) + " solid FALSE }";
    }
  };
  constexpr int32_t Kinds = 15;
  auto Shape = [&](int32_t Kind) {
    ++Id;
    bool Lines = false;
    const std::string G = Geometry(Kind, Lines);
    return "DEF " + Name("S") + " Shape { appearance DEF " + Name("A") + " Appearance { material " + Material(Lines) +
           (Lines ? std::string() : Texture()) + " } geometry " + G + " }";
  };
  // Kinds laid out on a grid, in a random order, some of them inside a Switch or LOD with a
  // second shape.
  std::vector<int32_t> Order;
  for (int32_t K = 0; K < Kinds; ++K) Order.push_back(K);
  for (size_t I = Order.size(); I > 1; --I) std::swap(Order[I - 1], Order[static_cast<size_t>(R.Int(0, int32_t(I) - 1))]);
  for (size_t I = 0; I < Order.size(); ++I) {
    const float X = -4.5f + 1.8f * static_cast<float>(I % 6), Y = 2.8f - 2.4f * static_cast<float>(I / 6);
    std::string Child = Shape(Order[I]);
    const int32_t Wrap = R.Int(0, 9);
    if (Wrap == 0)
      Child = "DEF " + Name("Sw") + " Switch { whichChoice " + std::to_string(R.Int(-1, 1)) + " children [ " + Child +
              " " + Shape(R.Int(0, Kinds - 1)) + " ] }";
    else if (Wrap == 1)
      Child = "DEF " + Name("Lod") + " LOD { range [ " + EditNumber(R.Float(8, 16)) + " ] level [ " + Child + " " +
              Shape(R.Int(0, Kinds - 1)) + " ] }";
    else if (Wrap == 2)
      Child = "DEF " + Name("Grp") + " Group { children [ " + Child + " ] }";
    Transforms.push_back(Name("T"));
    S += "DEF " + Name("T") + " Transform { translation " + EditNumber(X) + " " + EditNumber(Y) + " " +
         EditNumber(R.Float(-1, 1)) + " rotation 0 1 0 " + EditNumber(R.Float(0, 1)) + " scale 0.7 0.7 0.7 children [ " +
         Child + " ] }\n";
  }
  S += "DEF InlineHolder Transform { translation 4 -2.5 -1 scale 0.5 0.5 0.5 children DEF Inl Inline { url "
       "\"../scene/inline-content.x3dv\" } }\n";
  return S + EditClockText(R, Transforms, Colours, Coordinates, Lit ? "Lamp" : "");
}

// A world seen through its bound viewpoint: two of each bindable node (navigation infos that
// teleport, backgrounds, fogs, viewpoints, one of them on a transform the clock moves and one on
// a transform of its own), a sun, a floor and a row of shapes (text among them), and the clock
// driving some of them. Within a box of about 12 x 6 x 6 at the origin.
inline std::string EditWorldScene(TEditRandom& R) {
  auto V = [&](float Lo, float Hi) {
    return EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi));
  };
  auto Bool = [&](double P) { return std::string(R.Chance(P) ? "TRUE" : "FALSE"); };
  std::string S = "#X3D V4.0 utf8\nPROFILE Full\n";
  S += "DEF Nav NavigationInfo { headlight " + Bool(0.5) + " transitionType \"TELEPORT\" }\n";
  S += "DEF NavOther NavigationInfo { headlight " + Bool(0.5) + " transitionType \"TELEPORT\" }\n";
  S += "DEF Sky Background { skyColor [ " + V(0, 1) + ", " + V(0, 1) + ", " + V(0, 1) + " ] skyAngle [ 0.9 1.5 ] "
       "groundColor [ " + V(0, 0.6f) + ", " + V(0, 0.6f) + " ] groundAngle [ 1.3 ] }\n";
  S += "DEF SkyOther Background { skyColor [ " + V(0, 1) + " ] }\n";
  S += "DEF Haze Fog { color " + V(0.4f, 1) + " fogType \"LINEAR\" visibilityRange " + EditNumber(R.Float(30, 60)) + " }\n";
  S += "DEF HazeOther Fog { color " + V(0.4f, 1) + " fogType \"EXPONENTIAL\" visibilityRange " +
       EditNumber(R.Float(20, 50)) + " }\n";
  S += "DEF ViewRig Transform { children DEF View Viewpoint { position 0 1 15 fieldOfView " +
       EditNumber(R.Float(0.6f, 0.9f)) + " } }\n";
  S += "DEF ViewStand Transform { translation " + EditNumber(R.Float(-2, 2)) + " 0 0 rotation 0 1 0 " +
       EditNumber(R.Float(-0.3f, 0.3f)) + " children DEF ViewOther Viewpoint { position 0 2 14 orientation 1 0 0 -0.1 } }\n";
  S += "DEF Sun DirectionalLight { direction " + EditNumber(R.Float(-0.5f, 0.5f)) + " -0.5 -1 intensity 0.8 }\n";
  S += "DEF Floor Transform { translation 0 -1.5 0 children Shape { appearance Appearance { material DEF FloorMat "
       "Material { diffuseColor " + V(0.3f, 1) + " } } geometry Box { size 12 0.2 6 } } }\n";
  std::vector<std::string> Transforms;
  std::vector<std::pair<std::string, std::string>> Colours;
  const std::vector<std::string> Geometries = {
      "Box { size 1.2 1.2 1.2 }", "Sphere { radius 0.7 }", "Cone { bottomRadius 0.7 height 1.4 }",
      "Text { string [ \"Wg\" ] fontStyle DEF RowFont FontStyle { size 0.9 justify \"MIDDLE\" } }",
      "Cylinder { radius 0.6 height 1.2 }",
      "DEF RowFace IndexedFaceSet { coord DEF RowCoord Coordinate { point [ -0.7 -0.7 0, 0.7 -0.7 0, 0.7 0.7 0, -0.7 0.7 "
      "0 ] } coordIndex [ 0 1 2 3 -1 ] solid FALSE }"};
  for (size_t I = 0; I < Geometries.size(); ++I) {
    const std::string N = std::to_string(I + 1);
    Transforms.push_back("Row" + N);
    Colours.emplace_back("RowMat" + N, "diffuseColor");
    S += "DEF Row" + N + " Transform { translation " + EditNumber(-5 + 2 * static_cast<float>(I)) + " 0 " +
         EditNumber(R.Float(-1, 1)) + " children DEF RowShape" + N + " Shape { appearance Appearance { material DEF RowMat" +
         N + " Material { diffuseColor " + V(0.2f, 1) + " } } geometry " + Geometries[I] + " } }\n";
  }
  S += EditClockText(R, Transforms, Colours, {{"RowCoord", 4}}, "");
  // The viewpoint's rig moves with the clock.
  S += "DEF ClockedRig PositionInterpolator { key [ 0 0.5 1 ] keyValue [ 0 0 0, " + EditNumber(R.Float(-2, 2)) + " " +
       EditNumber(R.Float(-0.5f, 1)) + " " + EditNumber(R.Float(-3, 1)) + ", 0 0 0 ] }\n"
       "ROUTE Clock.fraction_changed TO ClockedRig.set_fraction\nROUTE ClockedRig.value_changed TO ViewRig.translation\n";
  return S;
}

// ---------------------------------------------------------------------------------------------
// Nodes of a graph

// Every node of Root once, in the order of the first meeting (a deep copy of the graph lists its
// copies in the same order).
inline std::vector<TX3DNode*> EditGraphNodes(TX3DNode* Root) {
  std::vector<TX3DNode*> Nodes;
  std::unordered_set<TX3DNode*> Seen;
  if (!Root) return Nodes;
  Root->EnumerateNodes(TX3DNodeProc::FromCallable(&Nodes,
                                                  [&](TX3DNode* Node) {
                                                    if (Seen.insert(Node).second) Nodes.push_back(Node);
                                                  }),
                       false);
  if (Seen.insert(Root).second) Nodes.insert(Nodes.begin(), Root);
  return Nodes;
}

// "Box 'G3' #12": type, name and place in EditGraphNodes.
inline std::string EditNodeName(TX3DNode* Node, const std::unordered_map<const TX3DNode*, int32_t>& Index) {
  if (!Node) return "NULL";
  std::string S = Node->X3DType();
  if (!Node->X3DName().empty()) S += " '" + Node->X3DName() + "'";
  const auto I = Index.find(Node);
  S += I == Index.end() ? " (not in the graph)" : " #" + std::to_string(I->second);
  return S;
}

// ---------------------------------------------------------------------------------------------
// The snapshot of a scene

// What a scene derived from its graph, one line per item, every node named by its place in the
// graph: the shapes (active or not) with their geometry, proxy and state nodes, transformation,
// lights, boxes, triangle counts and a signature of their triangles; the scene's box and its
// count of active visible shapes; and the answers of rays through the scene. Two scenes of equal
// graphs give equal lines.
inline std::vector<std::string> EditSceneSnapshot(TTavrelScene& Scene, const std::vector<std::pair<TVector3, TVector3>>& Rays) {
  std::vector<std::string> Lines;
  std::unordered_map<const TX3DNode*, int32_t> Index;
  {
    const std::vector<TX3DNode*> Nodes = EditGraphNodes(Scene.RootNode());
    for (size_t I = 0; I < Nodes.size(); ++I) Index.emplace(Nodes[I], static_cast<int32_t>(I));
  }
  auto N = [&](TX3DNode* Node) { return EditNodeName(Node, Index); };
  auto Box = [](const TBox3D& B) {
    return B.IsEmpty() ? std::string("empty") : "(" + EditVector(B.Data[0]) + ")-(" + EditVector(B.Data[1]) + ")";
  };
  auto Matrix = [](const TMatrix4& M) {
    std::string S;
    for (int C = 0; C < 4; ++C)
      for (int R = 0; R < 3; ++R) S += (S.empty() ? "" : " ") + EditNumber(M.Data[C][R]);
    return S;
  };
  auto Light = [&](const TLightInstance& Light) {
    return N(Light.Node) + (Light.Positional ? " at " + EditVector(Light.Location) : "") + " towards " +
           EditVector(Light.Direction) + " radius " + EditNumber(Light.Radius) + " scale " +
           EditNumber(Light.TransformScale) + " transform " + Matrix(Light.Transform) +
           (Light.WorldCoordinates ? " in world coordinates" : "");
  };
  const TShapeList& All = Scene.Shapes()->TraverseList(false);
  const TShapeList& Active = Scene.Shapes()->TraverseList(true);
  std::unordered_map<const TShape*, int32_t> ShapeIndex;
  for (int32_t I = 0; I < All.Count(); ++I) {
    TShape* Shape = All[I];
    ShapeIndex.emplace(Shape, I);
    TX3DGraphTraverseState* State = Shape->OriginalState();
    std::string L = "shape " + std::to_string(I) + (Active.IndexOf(Shape) >= 0 ? " active" : " inactive") + ": " +
                    N(Shape->OriginalGeometry());
    if (TAbstractGeometryNode* Proxy = Shape->ProxyGeometry()) L += " drawn as " + Proxy->X3DType();
    L += "; shape " + N(State->ShapeNode) + ", appearance " + N(State->Appearance);
    if (State->Appearance) {
      if (TX3DField* M = State->Appearance->Field("material"))
        if (auto* F = dynamic_cast<TSFNode*>(M)) L += ", material " + N(F->Value());
    }
    L += ", texture " + N(State->MainTexture()) + ", fog " + N(State->LocalFog);
    L += "; transform " + Matrix(State->Transformation.Transform);
    L += "; texture transform " + Matrix(State->TextureTransform);
    L += "; lights [";
    if (TLightInstancesList* Lights = State->Lights())
      for (int32_t K = 0; K < Lights->Count(); ++K) L += (K ? ", " : "") + Light((*Lights)[K]);
    L += "]";
    Lines.push_back(L);
    // The triangles in the scene's space: their count, area and area-weighted centre.
    double Area = 0;
    TVector3 Centre{0, 0, 0};
    int32_t Count = 0;
    Shape->Triangulate(TTriangleEvent::FromCallable(&Area,
                                                    [&](TShape*, const TTriangle3& P, const TTriangle3&,
                                                        const TTriangle4&, const TFaceIndex&) {
                                                      const float A = P.Area();
                                                      ++Count;
                                                      Area += A;
                                                      Centre = Centre + (P[0] + P[1] + P[2]) * (A / 3);
                                                    }),
                       false);
    if (Area > 0) Centre = Centre * static_cast<float>(1 / Area);
    Lines.push_back("  boxes " + Box(Shape->LocalBoundingBox()) + " " + Box(Shape->BoundingBox()) + "; triangles " +
                    std::to_string(Shape->TrianglesCount()) + " counted, " + std::to_string(Count) + " made, area " +
                    EditNumber(Area) + " at " + EditVector(Centre) + "; alpha " +
                    std::to_string(static_cast<int>(Shape->AlphaChannel())));
  }
  Lines.push_back("scene box " + Box(Scene.LocalBoundingBox()) + ", " + std::to_string(Scene.ShapesActiveVisibleCount()) +
                  " active visible shapes");
  Lines.push_back("bound: background " + N(Scene.BackgroundStack()->Top()) + ", fog " + N(Scene.FogStack()->Top()) +
                  ", navigation info " + N(Scene.NavigationInfoStack()->Top()) + ", viewpoint " +
                  N(Scene.ViewpointStack()->Top()) + "; headlight " + (Scene.HeadlightOn() ? "on" : "off"));
  {
    std::string L = "global lights [";
    for (int32_t K = 0; K < Scene.GlobalLights().Count(); ++K) L += (K ? ", " : "") + Light(Scene.GlobalLights()[K]);
    Lines.push_back(L + "]");
  }
  for (size_t I = 0; I < Rays.size(); ++I) {
    std::unique_ptr<TRayCollision> Hit =
        Scene.RayCollisionLocal(Rays[I].first, Rays[I].second, TTriangleIgnoreFunc());
    std::string L = "ray " + std::to_string(I) + ": ";
    if (!Hit || Hit->Count() == 0 || !(*Hit)[0].Triangle) {
      L += "miss";
    } else {
      const TTriangle* T = (*Hit)[0].Triangle;
      const auto S = ShapeIndex.find(T->Shape);
      L += "shape " + (S == ShapeIndex.end() ? std::string("?") : std::to_string(S->second)) + " at " +
           EditNumber(Hit->Distance);
    }
    Lines.push_back(L);
  }
  return Lines;
}

// Whether two lines of snapshots say the same: equal but for numbers off by the rounding of their
// last decimal (a value computed in another order of the same operations, which the scene's time
// gives transformations at every step, may round to the other side).
inline bool EditSameLine(const std::string& A, const std::string& B) {
  if (A == B) return true;
  auto NumberAt = [](const std::string& S, size_t I) {
    return std::isdigit(static_cast<unsigned char>(S[I])) ||
           (S[I] == '-' && I + 1 < S.size() && std::isdigit(static_cast<unsigned char>(S[I + 1])));
  };
  size_t I = 0, J = 0;
  while (I < A.size() && J < B.size()) {
    if (NumberAt(A, I) && NumberAt(B, J)) {
      char* EndA = nullptr;
      char* EndB = nullptr;
      const double X = std::strtod(A.c_str() + I, &EndA), Y = std::strtod(B.c_str() + J, &EndB);
      if (std::abs(X - Y) > 1.5e-4 + 1e-6 * std::abs(X)) return false;
      I = static_cast<size_t>(EndA - A.c_str());
      J = static_cast<size_t>(EndB - B.c_str());
      continue;
    }
    if (A[I++] != B[J++]) return false;
  }
  return I == A.size() && J == B.size();
}

// The lines of two snapshots that differ (at most Limit of them), "" when they are equal.
inline std::string EditSnapshotDifference(const std::vector<std::string>& Kept, const std::vector<std::string>& Fresh,
                                          int Limit = 6) {
  std::string D;
  int Found = 0;
  const size_t Count = std::max(Kept.size(), Fresh.size());
  for (size_t I = 0; I < Count && Found < Limit; ++I) {
    const std::string K = I < Kept.size() ? Kept[I] : "(none)", F = I < Fresh.size() ? Fresh[I] : "(none)";
    if (EditSameLine(K, F)) continue;
    ++Found;
    // A shape's second line names no shape: the first one, when equal, goes before it.
    if (K.rfind("  ", 0) == 0 && I > 0 && I - 1 < Kept.size() && I - 1 < Fresh.size() && Kept[I - 1] == Fresh[I - 1])
      D += "    of:    " + Kept[I - 1] + "\n";
    D += "    kept:  " + K + "\n    fresh: " + F + "\n";
  }
  if (Kept.size() != Fresh.size())
    D += "    (" + std::to_string(Kept.size()) + " lines kept, " + std::to_string(Fresh.size()) + " fresh)\n";
  return D;
}

}  // namespace tavrel::testing
