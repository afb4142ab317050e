// A randomized test of what the scene, the renderer and the viewport keep between frames. A
// long-lived viewport draws a scene (a fixture of tests/data, a model of the game or a scene the
// test makes) while a seeded sequence of edits writes its graph through every path a program has:
// setters, reading into a field, sending, routes, lists edited in place, image pixels, the parts of a rotation,
// node fields given another node, a new one or NULL, children deleted, moved and added, events
// into interpolators, the scene's render options and the camera; each told to the scene (an
// event, or the field's Changed) or not. After each edit the kept viewport draws a frame; when
// the edit is one that the next frame must show (every told edit, and untold writes of what the
// renderer reads by itself), the frame must match a fresh viewport's frame of a deep copy of the
// graph. After a ChangedAll, at random steps and at the end, the rebuilt scene must equal the
// fresh one: its shapes with their geometry and state nodes, boxes, triangles, the answers of
// rays, and its frame. At the end the graph is saved in both encodings and read back: a fresh
// viewport of what was read must draw the kept frame. The scenes with skins (the game's glTF
// models) have their joints turned and their animations set among the edits.
//
// A failure names the scene, the seed and the edits so far. To run one alone:
//   TAVREL_RANDOM_EDITS=<scene>[/<seed>]  only that scene (and seed): "lit", "unlit" or a fixture
//                                         ("x3d/vrml2.wrl"); any seed, not only the test's
//   TAVREL_RANDOM_EDITS_LEAVE_OUT=a,b+c   leave out the edits whose description holds a, or b
//                                         and c (e.g. "Box.size", "url+in place", "children delete")
//   TAVREL_RANDOM_EDITS_PICTURES=<dir>    write the two differing frames there, with the kept graph
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

#include "TestWatchdog.h"
#include "base/TavrelStreams.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "loaders/X3DLoad.h"
#include "render/RenderTestUtils.h"
#include "render/TavrelRenderModule.h"
#include "scene/embedded/TavrelEmbeddedTextFont.h"
#include "script/TavrelInternalX3DScript.h"
#include "viewport/RandomEditsTestUtils.h"
#include "viewport/ViewportTestUtils.h"
#include "x3d/fields/X3DLexer.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DRoutes.h"
#include "x3d/nodes/X3DSkinNode.h"
#include "x3d/nodes/X3DWriter.h"
#include "x3d/nodes/X3DXmlReader.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {
namespace {

using testing::EditGraphNodes;
using testing::EditNodeName;
using testing::EditNumber;
using testing::EditVector;
using testing::TEditRandom;

constexpr int32_t EditFrameWidth = 128, EditFrameHeight = 96;

// ---------------------------------------------------------------------------------------------
// The log of the running sequence, printed by a failure and by the sanitizers' death

struct TEditLog {
  std::string Scene;
  uint64_t Seed = 0;
  std::vector<std::string> Edits;
  std::string Text() const {
    std::string S = "scene " + Scene + ", seed " + std::to_string(Seed) + " (replay: TAVREL_RANDOM_EDITS=" + Scene + "/" +
                    std::to_string(Seed) + "), edits:\n";
    for (size_t I = 0; I < Edits.size(); ++I) S += "  " + std::to_string(I + 1) + ". " + Edits[I] + "\n";
    return S;
  }
};
TEditLog* RunningEditLog = nullptr;

[[maybe_unused]] void PrintRunningEditLog() {
  if (!RunningEditLog) return;
  const std::string S = "Random edits when the process died: " + RunningEditLog->Text();
  std::fputs(S.c_str(), stderr);
}

// Has the sanitizers print the log when they end the process: AddressSanitizer and, in its own
// library when it is one, the undefined-behaviour sanitizer.
void SetEditDeathCallback(bool Set) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(Set ? PrintRunningEditLog : nullptr);
  if (void* UBSan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
    using TSetDeathCallback = void (*)(void (*)());
    if (auto* F = reinterpret_cast<TSetDeathCallback>(dlsym(UBSan, "__sanitizer_set_death_callback")))
      F(Set ? PrintRunningEditLog : nullptr);
    dlclose(UBSan);
  }
#endif
}

// ---------------------------------------------------------------------------------------------
// Reading values and nodes from text

std::unique_ptr<TX3DLexer> EditLexer(const std::string& Text, TX3DReader& Reader) {
  return TX3DLexer::CreateForString(Text, Reader.Version());
}
// Field := the value of Text, read into the field itself.
void EditParse(TX3DField* Field, const std::string& Text, const std::string& BaseUrl) {
  TX3DReader Reader(BaseUrl, TX3DVersion{4, 0});
  std::unique_ptr<TX3DLexer> Lexer = EditLexer(Text, Reader);
  Field->Parse(*Lexer, Reader, false);
}
// A field of Field's event class holding the value of Text.
std::unique_ptr<TX3DField> EditValueField(TX3DField* Field, const std::string& Text, const std::string& BaseUrl) {
  std::unique_ptr<TX3DField> Value = Field->EventFieldClass().CreateWithoutDefault(nullptr, false, Field->X3DName());
  EditParse(Value.get(), Text, BaseUrl);
  return Value;
}

// ---------------------------------------------------------------------------------------------
// New values of fields

// The text of a new value for a field the test writes, "" for the others (also when the value
// would be the same or nonsense).
using TEditValueMaker = std::string (*)(TEditRandom& R, TX3DNode* Node, TX3DField* Field);

std::string EditFloats(TEditRandom& R, int Count, float Lo, float Hi) {
  std::string S;
  for (int I = 0; I < Count; ++I) S += (I ? " " : "") + EditNumber(R.Float(Lo, Hi));
  return S;
}
template <class TField>
TField* EditAs(TX3DField* F) {
  return dynamic_cast<TField*>(F);
}
// A list of N items of Per numbers each, item I from Item(I).
template <class F>
std::string EditList(int32_t N, F&& Item) {
  std::string S = "[ ";
  for (int32_t I = 0; I < N; ++I) S += (I ? ", " : "") + Item(I);
  return S + " ]";
}
// One item (at random) of a vector list moved by up to Amount in each component.
template <class TList>
std::string EditNudgedVectors(TEditRandom& R, const TList& Items, float Amount, int Components) {
  if (Items.Count() == 0) return "";
  const int32_t Moved = R.Int(0, Items.Count() - 1);
  return EditList(Items.Count(), [&](int32_t I) {
    std::string S;
    for (int C = 0; C < Components; ++C) {
      float V = Items[I][C];
      if (I == Moved) V += R.Float(-Amount, Amount);
      S += (C ? " " : "") + EditNumber(V);
    }
    return S;
  });
}

struct TEditValueRule {
  const char* Field;
  const char* NodeType;  // "" for any
  TEditValueMaker Make;
};

std::string EditBoolFlip(TEditRandom&, TX3DNode*, TX3DField* F) {
  auto* B = EditAs<TSFBool>(F);
  return B ? (B->Value() ? "FALSE" : "TRUE") : "";
}
std::string EditColors(TEditRandom& R, TX3DNode*, TX3DField* F);
// A colour, or a list of as many (the colours of a VRML 1.0 material).
std::string EditColor(TEditRandom& R, TX3DNode* Node, TX3DField* F) {
  return EditAs<TSFVec3f>(F) ? EditFloats(R, 3, 0, 1) : EditColors(R, Node, F);
}
template <int Lo10, int Hi10>
std::string EditFloat(TEditRandom& R, TX3DNode*, TX3DField* F) {
  return EditAs<TSFFloat>(F) ? EditNumber(R.Float(Lo10 / 10.0f, Hi10 / 10.0f)) : "";
}
template <int Lo10, int Hi10>
std::string EditVec3(TEditRandom& R, TX3DNode*, TX3DField* F) {
  return EditAs<TSFVec3f>(F) ? EditFloats(R, 3, Lo10 / 10.0f, Hi10 / 10.0f) : "";
}
template <int Lo10, int Hi10>
std::string EditVec2(TEditRandom& R, TX3DNode*, TX3DField* F) {
  return EditAs<TSFVec2f>(F) ? EditFloats(R, 2, Lo10 / 10.0f, Hi10 / 10.0f) : "";
}
std::string EditDirection(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TSFVec3f>(F)) return "";
  return EditNumber(R.Float(-0.7f, 0.7f)) + " " + EditNumber(R.Float(-0.7f, 0.7f)) + " " + EditNumber(R.Float(-1, -0.3f));
}
std::string EditRotation(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TSFRotation>(F)) return "";
  TVector3 Axis{R.Float(-1, 1), R.Float(-1, 1), R.Float(0.2f, 1)};
  return EditVector(Axis.Normalize()) + " " + EditNumber(R.Float(0, 6));
}
std::string EditBoxSize(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TSFVec3f>(F)) return "";
  // Now and then the sizes of the faults seen in the wild: 2 to 6.
  return R.Chance(0.2) ? "6 6 6" : EditFloats(R, 3, 0.3f, 2.5f);
}
std::string EditShapeBox(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TSFVec3f>(F)) return "";
  // A declared box encloses the geometry (a smaller one leaves collisions and culling open): the
  // scenes' geometry stays within 3 of its origin.
  return R.Chance(0.5) ? "-1 -1 -1" : EditFloats(R, 3, 6, 10);
}
std::string EditEnum(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* E = EditAs<TSFStringEnum>(F);
  if (!E || E->EnumCount() < 2) return "";
  int32_t I = R.Int(0, E->EnumCount() - 2);
  if (I >= E->EnumValue()) ++I;
  return "\"" + E->EnumNames()[I] + "\"";
}
std::string EditChoice(TEditRandom& R, TX3DNode* Node, TX3DField* F) {
  auto* C = EditAs<TSFInt32>(F);
  auto* Children = dynamic_cast<TMFNode*>(Node->Field("children"));
  if (!C || !Children) return "";
  return std::to_string(R.Int(-1, static_cast<int32_t>(Children->Count()) - 1));
}
std::string EditDivisions(TEditRandom& R, TX3DNode*, TX3DField* F) {
  return EditAs<TSFInt32>(F) ? std::to_string(R.Chance(0.3) ? 0 : R.Int(3, 20)) : "";
}
std::string EditUrl(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* S = EditAs<TMFString>(F);
  if (!S) return "";
  const std::string& Current = S->ConstItems().Count() ? S->ConstItems()[0] : std::string();
  std::string New = R.Pick(testing::EditImageUrls());
  if (New == Current) New = testing::EditImageUrls()[0] == Current ? testing::EditImageUrls()[3] : testing::EditImageUrls()[0];
  return "\"" + New + "\"";
}
std::string EditText(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TMFString>(F)) return "";
  const std::vector<std::string> Lines = {"\"Ahoj\"", "\"Příliš\"", "\"W\" \"iii\"", "\"Ž\"", "\"Dorvek\" \"Quillan\""};
  return "[ " + R.Pick(Lines) + " ]";
}
std::string EditFilter(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* S = EditAs<TSFString>(F);
  if (!S) return "";
  std::vector<std::string> Filters = {"NEAREST_PIXEL", "NICEST", "FASTEST", "DEFAULT"};
  Filters.erase(std::remove(Filters.begin(), Filters.end(), S->Value()), Filters.end());
  return "\"" + R.Pick(Filters) + "\"";
}
std::string EditJustify(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TMFString>(F)) return "";
  return R.Pick(std::vector<std::string>{"[ \"BEGIN\" ]", "[ \"MIDDLE\" ]", "[ \"END\" ]", "[ \"MIDDLE\" \"MIDDLE\" ]"});
}
std::string EditFamily(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TMFString>(F)) return "";
  return R.Pick(std::vector<std::string>{"[ \"SANS\" ]", "[ \"SERIF\" ]", "[ \"TYPEWRITER\" ]"});
}
std::string EditPoints3(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* M = EditAs<TMFVec3f>(F);
  return M ? EditNudgedVectors(R, M->ConstItems(), 0.6f, 3) : "";
}
std::string EditPoints2(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* M = EditAs<TMFVec2f>(F);
  return M ? EditNudgedVectors(R, M->ConstItems(), 0.3f, 2) : "";
}
std::string EditColors(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (auto* M = EditAs<TMFColorRGBA>(F))
    return EditList(M->ConstItems().Count(), [&](int32_t) { return EditFloats(R, 4, 0, 1); });
  if (auto* M = EditAs<TMFColor>(F))
    return EditList(M->ConstItems().Count(), [&](int32_t) { return EditFloats(R, 3, 0, 1); });
  return "";
}
std::string EditHeights(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* M = EditAs<TMFFloat>(F);
  if (!M || M->ConstItems().Count() == 0) return "";
  const int32_t Moved = R.Int(0, M->ConstItems().Count() - 1);
  return EditList(M->ConstItems().Count(), [&](int32_t I) {
    return EditNumber(I == Moved ? R.Float(0, 1.5f) : M->ConstItems()[I]);
  });
}
std::string EditRange(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* M = EditAs<TMFFloat>(F);
  if (!M || M->ConstItems().Count() == 0) return "";
  float Last = 0;
  return EditList(M->ConstItems().Count(), [&](int32_t) { return EditNumber(Last += R.Float(2, 20)); });
}
// One face of a polygon index list turned round.
std::string EditFaceTurned(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* M = EditAs<TMFInt32>(F);
  if (!M || M->ConstItems().Count() < 3) return "";
  std::vector<int32_t> I(M->ConstItems().begin(), M->ConstItems().end());
  std::vector<size_t> Starts = {0};
  for (size_t K = 0; K + 1 < I.size(); ++K)
    if (I[K] < 0) Starts.push_back(K + 1);
  const size_t Start = R.Pick(Starts);
  size_t End = Start;
  while (End < I.size() && I[End] >= 0) ++End;
  std::reverse(I.begin() + static_cast<std::ptrdiff_t>(Start), I.begin() + static_cast<std::ptrdiff_t>(End));
  return EditList(static_cast<int32_t>(I.size()), [&](int32_t K) { return std::to_string(I[size_t(K)]); });
}
std::string EditImage(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* M = EditAs<TSFImage>(F);
  if (!M) return "";
  const TTavrelImage* Image = M->ConstValue();
  const uint32_t W = Image && Image->Width() ? Image->Width() : 2, H = Image && Image->Height() ? Image->Height() : 2;
  const int Components = R.Int(3, 4);
  std::string S = std::to_string(W) + " " + std::to_string(H) + " " + std::to_string(Components);
  const std::vector<uint32_t> Alphas = {0, 0x80, 0xFF, 0xFF};
  for (uint32_t P = 0; P < W * H; ++P) {
    uint32_t V = static_cast<uint32_t>(R.Int(0, 0xFFFFFF));
    if (Components == 4) V = V << 8 | Alphas[static_cast<size_t>(R.Int(0, 3))];
    char Buffer[16];
    std::snprintf(Buffer, sizeof(Buffer), " 0x%X", V);
    S += Buffer;
  }
  return S;
}

// Angles rising within (0, pi/2], as many as the list holds (a background's sky or ground).
std::string EditAngles(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* M = EditAs<TMFFloat>(F);
  if (!M || M->ConstItems().Count() == 0) return "";
  const int32_t N = M->ConstItems().Count();
  float Last = 0;
  return EditList(N, [&](int32_t) { return EditNumber(Last += R.Float(0.2f, 1.5f / static_cast<float>(N))); });
}
// A viewpoint's place and orientation near where the scenes start theirs (the scene in view).
std::string EditViewpointPosition(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TSFVec3f>(F)) return "";
  return EditNumber(R.Float(-3, 3)) + " " + EditNumber(R.Float(-0.5f, 3)) + " " + EditNumber(R.Float(11, 17));
}
std::string EditViewpointOrientation(TEditRandom& R, TX3DNode*, TX3DField* F) {
  if (!EditAs<TSFRotation>(F)) return "";
  return R.Chance(0.5) ? "0 1 0 " + EditNumber(R.Float(-0.3f, 0.3f)) : "1 0 0 " + EditNumber(R.Float(-0.25f, 0.1f));
}
// A number of GLSL: with a decimal point.
std::string EditGlslNumber(float Value) {
  std::string S = EditNumber(Value);
  return S.find('.') == std::string::npos ? S + ".0" : S;
}
// Other code for a fragment part of a shape's shader or of a screen effect (keeping its
// uniform "strength" when it has one); "" for other parts.
std::string EditShaderCode(TEditRandom& R, TX3DNode* Node, TX3DField* F) {
  auto* Part = dynamic_cast<TShaderPartNode*>(Node);
  auto* S = EditAs<TMFString>(F);
  if (!Part || !S || S->ConstItems().Count() != 1 || Part->FdType->Value() != "FRAGMENT") return "";
  const std::string& Old = S->ConstItems()[0];
  const bool Screen = Old.find("screenf_get_original_color") != std::string::npos;
  const bool Strength = Old.find("strength") != std::string::npos;
  const std::string Colour = "vec4(" + EditGlslNumber(R.Float(0, 1)) + ", " + EditGlslNumber(R.Float(0, 1)) + ", " +
                             EditGlslNumber(R.Float(0, 1)) + ", 1.0)";
  std::string Code = Strength ? "uniform float strength;\n" : "";
  Code += "void main(void)\n{ gl_FragColor = ";
  Code += Screen ? "screenf_get_original_color() * " + Colour : Colour;
  if (Strength) Code += " + vec4(0.0, strength * 0.5, 0.0, 0.0)";
  return "\"" + Code + "; }\"";
}

// The fields the test writes, by name (and node type where a name means different things).
const std::vector<TEditValueRule>& EditValueRules() {
  static const std::vector<TEditValueRule> Rules = {
      // geometry
      {"size", "Box", EditBoxSize},
      {"radius", "Sphere", EditFloat<3, 20>},
      {"radius", "Cylinder", EditFloat<3, 15>},
      {"height", "Cylinder", EditFloat<3, 30>},
      {"height", "Cone", EditFloat<3, 30>},
      {"bottomRadius", "", EditFloat<3, 15>},
      {"side", "", EditBoolFlip},
      {"top", "", EditBoolFlip},
      {"bottom", "", EditBoolFlip},
      {"solid", "", EditBoolFlip},
      {"ccw", "", EditBoolFlip},
      {"convex", "", EditBoolFlip},
      {"creaseAngle", "", EditFloat<0, 30>},
      {"slices", "", EditDivisions},
      {"stacks", "", EditDivisions},
      {"height", "ElevationGrid", EditHeights},
      {"xSpacing", "", EditFloat<2, 10>},
      {"zSpacing", "", EditFloat<2, 10>},
      {"spine", "", EditPoints3},
      {"crossSection", "", EditPoints2},
      {"beginCap", "", EditBoolFlip},
      {"endCap", "", EditBoolFlip},
      {"point", "Coordinate", EditPoints3},
      {"point", "TextureCoordinate", EditPoints2},
      {"color", "Color", EditColors},
      {"color", "ColorRGBA", EditColors},
      {"colorPerVertex", "", EditBoolFlip},
      {"coordIndex", "IndexedFaceSet", EditFaceTurned},
      {"index", "IndexedTriangleSet", EditFaceTurned},
      {"vector", "Normal", EditPoints3},
      // VRML 1.0 state (the colours of its materials are lists)
      {"point", "Coordinate3", EditPoints3},
      {"point", "TextureCoordinate2", EditPoints2},
      {"size", "Rectangle2D", EditVec2<5, 30>},
      {"outerRadius", "", EditFloat<6, 15>},
      {"innerRadius", "", EditFloat<0, 5>},
      {"string", "Text", EditText},
      {"size", "FontStyle", EditFloat<3, 15>},
      {"spacing", "FontStyle", EditFloat<8, 16>},
      {"justify", "", EditJustify},
      {"family", "FontStyle", EditFamily},
      {"style", "FontStyle", EditEnum},
      {"blending", "FontStyle", EditBoolFlip},
      // appearance
      {"diffuseColor", "", EditColor},
      {"emissiveColor", "", EditColor},
      {"specularColor", "", EditColor},
      {"baseColor", "", EditColor},
      {"shininess", "", EditFloat<0, 10>},
      {"ambientIntensity", "", EditFloat<0, 10>},
      {"transparency", "", EditFloat<0, 9>},
      {"metallic", "", EditFloat<0, 10>},
      {"roughness", "", EditFloat<0, 10>},
      {"alphaMode", "", EditEnum},
      {"alphaChannel", "", EditEnum},
      {"alphaCutoff", "", EditFloat<1, 9>},
      {"url", "ImageTexture", EditUrl},
      {"magnificationFilter", "TextureProperties", EditFilter},
      {"boundaryModeS", "", EditEnum},
      {"boundaryModeT", "", EditEnum},
      {"repeatS", "", EditBoolFlip},
      {"repeatT", "", EditBoolFlip},
      {"image", "PixelTexture", EditImage},
      {"rotation", "TextureTransform", EditFloat<0, 60>},
      {"scale", "TextureTransform", EditVec2<5, 20>},
      {"translation", "TextureTransform", EditVec2<-10, 10>},
      {"center", "TextureTransform", EditVec2<-10, 10>},
      {"rotation", "TextureTransform3D", EditRotation},
      {"shading", "", EditEnum},
      {"visible", "", EditBoolFlip},
      {"bboxSize", "Shape", EditShapeBox},
      // grouping
      {"translation", "Transform", EditVec3<-20, 20>},
      {"scale", "Transform", EditVec3<5, 15>},
      {"center", "Transform", EditVec3<-10, 10>},
      {"rotation", "Transform", EditRotation},
      {"whichChoice", "Switch", EditChoice},
      {"range", "LOD", EditRange},
      // lights and the environment
      {"on", "", EditBoolFlip},
      {"intensity", "", EditFloat<1, 10>},
      {"color", "DirectionalLight", EditColor},
      {"color", "PointLight", EditColor},
      {"color", "SpotLight", EditColor},
      {"direction", "", EditDirection},
      {"location", "", EditVec3<-30, 30>},
      {"radius", "PointLight", EditFloat<20, 400>},
      {"radius", "SpotLight", EditFloat<20, 400>},
      {"cutOffAngle", "", EditFloat<3, 15>},
      {"beamWidth", "", EditFloat<2, 15>},
      {"global", "", EditBoolFlip},
      {"headlight", "", EditBoolFlip},
      {"color", "Fog", EditColor},
      {"visibilityRange", "", EditFloat<50, 400>},
      {"fogType", "", EditEnum},
      {"skyColor", "", EditColors},
      {"groundColor", "", EditColors},
      {"skyAngle", "", EditAngles},
      {"groundAngle", "", EditAngles},
      {"position", "Viewpoint", EditViewpointPosition},
      {"orientation", "Viewpoint", EditViewpointOrientation},
      {"fieldOfView", "Viewpoint", EditFloat<5, 12>},
      // the scene's time
      {"enabled", "TimeSensor", EditBoolFlip},
  };
  return Rules;
}

// ----- the fields of screen effects, shadows, cube maps, multiple textures and inlines

std::string EditInlineUrl(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* S = EditAs<TMFString>(F);
  if (!S) return "";
  const std::vector<std::string> Urls = {"../scene/inline-content.x3dv", "../scene/anchor-target.x3dv"};
  const std::string& Current = S->ConstItems().Count() ? S->ConstItems()[0] : std::string();
  std::string New = R.Pick(Urls);
  if (New == Current) New = Urls[0] == Current ? Urls[1] : Urls[0];
  return "\"" + New + "\"";
}
std::string EditCubeMapSize(TEditRandom& R, TX3DNode*, TX3DField* F) {
  auto* I = EditAs<TSFInt32>(F);
  if (!I) return "";
  return std::to_string(I->Value() == 32 ? R.Pick(std::vector<int>{16, 64}) : 32);
}
const std::vector<TEditValueRule>& EditEffectValueRules() {
  static const std::vector<TEditValueRule> Rules = {
      {"enabled", "ScreenEffect", EditBoolFlip},
      // The uniform of the screen effect's shader and of a shape's shader.
      {"strength", "ComposedShader", EditFloat<0, 10>},
      {"shadowCaster", "", EditBoolFlip},
      {"shadows", "", EditBoolFlip},
      {"size", "GeneratedCubeMapTexture", EditCubeMapSize},
      {"color", "MultiTexture", EditColor},
      {"alpha", "MultiTexture", EditFloat<2, 10>},
      {"minificationFilter", "TextureProperties", EditFilter},
      {"url", "Inline", EditInlineUrl},
      {"load", "Inline", EditBoolFlip},
      {"url", "ShaderPart", EditShaderCode},
  };
  return Rules;
}

// Whether the next frame must show an untold write of the field, beyond what its change kind
// says: what the renderer reads from the nodes by itself each frame.
bool EditEffectFieldShownUntold(TX3DNode* Node, TX3DField* Field) {
  const std::string Type = Node->X3DType();
  const std::string& Name = Field->X3DName();
  return (Type == "Shape" && Name == "visible") || Name == "shadowCaster" ||
         (Type == "ScreenEffect" && Name == "enabled") || (Type == "ComposedShader" && Name == "strength") ||
         (Type == "ShaderPart" && Name == "url");
}
// The texture slots that the edits of node fields give nodes to, and whether the next frame must
// show an untold write of one: the renderer reads them by itself, unless the texture is
// generated (the scene renders only the generated textures it found at its traversal).
const std::vector<std::string>& EditTextureSlotNames() {
  static const std::vector<std::string> Names = {"normalMap", "diffuseTexture", "emissiveTexture", "baseTexture",
                                                 "front", "back", "left", "right", "top", "bottom", "textureProperties"};
  return Names;
}
bool EditTextureSlotShownUntold(TSFNode* Field) {
  const std::string& Name = Field->X3DName();
  if (Name != "texture" &&
      std::find(EditTextureSlotNames().begin(), EditTextureSlotNames().end(), Name) == EditTextureSlotNames().end())
    return false;
  TX3DNode* V = Field->Value();
  return !V || !(V->InheritsFrom(TGeneratedCubeMapTextureNode::StaticClassInfo()) ||
                 V->InheritsFrom(TRenderedTextureNode::StaticClassInfo()) ||
                 V->InheritsFrom(TGeneratedShadowMapNode::StaticClassInfo()));
}
// The text of a new node for a texture slot, "" for another field.
std::string EditNewTextureSlotText(TEditRandom& R, const std::string& FieldName) {
  if (FieldName == "textureProperties")
    return "TextureProperties { magnificationFilter \"" + R.Pick(std::vector<std::string>{"NEAREST_PIXEL", "NICEST"}) +
           "\" boundaryModeS \"" + R.Pick(std::vector<std::string>{"REPEAT", "MIRRORED_REPEAT", "CLAMP_TO_EDGE"}) + "\" }";
  if (FieldName == "front" || FieldName == "back" || FieldName == "left" || FieldName == "right" || FieldName == "top" ||
      FieldName == "bottom") {
    std::string T = "PixelTexture { image 2 2 3";
    for (int I = 0; I < 4; ++I) T += " 0x" + std::string(R.Chance(0.5) ? "FF" : "20") + (R.Chance(0.5) ? "C0" : "40") + (R.Chance(0.5) ? "FF" : "10");
    return T + " }";
  }
  if (FieldName == "normalMap") return "PixelTexture { image 2 1 3 0xFF8080 0x80FF80 }";
  if (std::find(EditTextureSlotNames().begin(), EditTextureSlotNames().end(), FieldName) != EditTextureSlotNames().end())
    return R.Chance(0.6) ? "ImageTexture { url \"" + R.Pick(testing::EditImageUrls()) + "\" }"
                         : "PixelTexture { image 2 1 3 0xFF0000 0x00FF00 }";
  return "";
}

const TEditValueRule* EditRuleOf(TX3DNode* Node, TX3DField* Field) {
  const std::string Type = Node->X3DType();
  const std::string& Name = Field->X3DName();
  // (The shadow maps of VRML 1.0 lights, which their files hold as the engine's extension, are
  // not written to.)
  if (Name == "shadows" && std::string_view(Node->ClassName()).ends_with("_1")) return nullptr;
  for (const TEditValueRule& Rule : EditValueRules())
    if (Name == Rule.Field && (!*Rule.NodeType || Type == Rule.NodeType)) return &Rule;
  for (const TEditValueRule& Rule : EditEffectValueRules())
    if (Name == Rule.Field && (!*Rule.NodeType || Type == Rule.NodeType)) return &Rule;
  return nullptr;
}

// Field := Value through the typed setter of its class (the one a program calls), else by
// assignment of the value.
template <class T>
bool EditSetGeneric(TX3DField* Field, const TX3DField& Value) {
  auto* F = dynamic_cast<TSFGenericValue<T>*>(Field);
  auto* V = dynamic_cast<const TSFGenericValue<T>*>(&Value);
  if (!F || !V) return false;
  F->SetValue(V->Value());
  return true;
}
template <class TMF>
bool EditSetItems(TX3DField* Field, const TX3DField& Value) {
  auto* F = dynamic_cast<TMF*>(Field);
  auto* V = dynamic_cast<const TMF*>(&Value);
  if (!F || !V) return false;
  F->SetItems(V->ConstItems());
  return true;
}
void EditSet(TX3DField* Field, const TX3DField& Value) {
  if (EditSetGeneric<bool>(Field, Value) || EditSetGeneric<float>(Field, Value) ||
      EditSetGeneric<int32_t>(Field, Value) || EditSetGeneric<TVector2>(Field, Value) ||
      EditSetGeneric<TVector3>(Field, Value) || EditSetGeneric<TVector4>(Field, Value) ||
      EditSetItems<TMFVec3fBase>(Field, Value) || EditSetItems<TMFVec2fBase>(Field, Value) ||
      EditSetItems<TMFVec4fBase>(Field, Value) || EditSetItems<TMFFloatBase>(Field, Value) ||
      EditSetItems<TMFLongBase>(Field, Value))
    return;
  if (auto* F = dynamic_cast<TSFRotation*>(Field)) {
    F->SetValue(dynamic_cast<const TSFRotation&>(Value).Value());
  } else if (auto* F = dynamic_cast<TSFString*>(Field)) {
    F->SetValue(dynamic_cast<const TSFString&>(Value).Value());
  } else if (auto* F = dynamic_cast<TMFString*>(Field)) {
    F->Items() = dynamic_cast<const TMFString&>(Value).ConstItems();
  } else if (auto* F = dynamic_cast<TSFImage*>(Field)) {
    const TTavrelImage* Image = dynamic_cast<const TSFImage&>(Value).ConstValue();
    F->SetValue(Image ? std::unique_ptr<TTavrelImage>(static_cast<TTavrelImage*>(Image->CreateCopy().release()))
                      : nullptr);
  } else {
    Field->CopyValueFrom(Value);
  }
}

// Writes into Field's own storage the items of Value that differ (one, as the rules make them),
// the way code edits a list in place. False when the field has no such storage or the counts
// differ.
template <class TMF>
bool EditItemsInPlace(TX3DField* Field, const TX3DField& Value) {
  auto* F = dynamic_cast<TMF*>(Field);
  auto* V = dynamic_cast<const TMF*>(&Value);
  if (!F || !V || F->ConstItems().Count() != V->ConstItems().Count()) return false;
  for (int32_t I = 0; I < V->ConstItems().Count(); ++I)
    if (std::memcmp(&F->ConstItems()[I], &V->ConstItems()[I], sizeof(V->ConstItems()[I])) != 0)
      F->Items()[I] = V->ConstItems()[I];
  return true;
}
bool EditInPlace(TX3DField* Field, const TX3DField& Value) {
  if (EditItemsInPlace<TMFVec3fBase>(Field, Value) || EditItemsInPlace<TMFVec2fBase>(Field, Value) ||
      EditItemsInPlace<TMFVec4fBase>(Field, Value) || EditItemsInPlace<TMFFloatBase>(Field, Value) ||
      EditItemsInPlace<TMFLongBase>(Field, Value))
    return true;
  if (auto* F = dynamic_cast<TMFString*>(Field)) {
    const auto& V = dynamic_cast<const TMFString&>(Value).ConstItems();
    if (F->ConstItems().Count() != V.Count()) return false;
    for (int32_t I = 0; I < V.Count(); ++I)
      if (F->ConstItems()[I] != V[I]) F->Items().SetStrings(I, V[I]);
    return true;
  }
  if (auto* F = dynamic_cast<TSFImage*>(Field)) {
    const TTavrelImage* New = dynamic_cast<const TSFImage&>(Value).ConstValue();
    const TTavrelImage* Old = F->ConstValue();
    if (!New || !Old || New->Width() != Old->Width() || New->Height() != Old->Height() ||
        New->PixelSize() != Old->PixelSize())
      return false;
    std::memcpy(F->Value()->RawPixels(), New->RawPixels(), New->Size());
    return true;
  }
  return false;
}

// The kinds of change whose untold writes the next frame must show: what the renderer reads
// from the nodes by itself (their change counters key what it keeps). Not what the scene made of
// them at its traversal and follows told changes of (transformations, the placement and reach of
// lights, switches): that shows when it is told, or after ChangedAll.
bool EditShownUntold(TX3DChangeKind Kind) {
  switch (Kind) {
    case chRedrawGeometry:
    case chRedrawNonGeometry:
    case chRedrawOnly:
    case chCoordinates:
    case chNormals:
    case chTangents:
    case chColors:
    case chTexCoords:
    case chTextureTransform:
    case chGeometry:
    case chGeometryFont:
    case chTextureData:
    case chTextureSettings:
    case chTextureProperties:
    case chFontLayout:
    case chFontFace:
    case chShapeLocalGeometry:
      return true;
    default:
      return false;
  }
}
// Whether the next frame must show an untold write of the field: by its change kind and what the
// renderer reads by itself, but not an Inline's url (loaded again at the rebuild).
bool EditFieldShownUntold(TX3DNode* Node, TX3DField* Field) {
  if (Node->X3DType() == "Inline") return false;
  return EditShownUntold(Field->ChangeKind()) || EditEffectFieldShownUntold(Node, Field);
}

// ---------------------------------------------------------------------------------------------
// New nodes

// A node of the text (nullptr when it does not read), held by no field.
TX3DNode* EditReadNode(const std::string& Text, const std::string& BaseUrl) {
  TSFNode Holder(nullptr, false, "holder");
  EditParse(&Holder, Text, BaseUrl);
  TX3DNode* Node = Holder.Value();
  if (Node) Node->KeepExistingBegin();
  Holder.SetValue(nullptr);
  if (Node) Node->KeepExistingEnd();
  return Node;
}

// The text of a new node for an SFNode field of that name, "" for none.
std::string EditNewNodeText(TEditRandom& R, TX3DNode* Node, const std::string& FieldName) {
  if (std::string T = EditNewTextureSlotText(R, FieldName); !T.empty()) return T;
  auto Count = [&](const char* Field) -> int32_t {
    auto* F = dynamic_cast<TSFNode*>(Node->Field(Field));
    if (!F || !F->Value()) return 0;
    auto* P = dynamic_cast<TX3DMultField*>(F->Value()->Field(FieldName == "color" ? "color" : "point"));
    return P ? static_cast<int32_t>(P->Count()) : 0;
  };
  if (FieldName == "material")
    return R.Chance(0.5) ? "Material { diffuseColor " + EditFloats(R, 3, 0, 1) + " emissiveColor " + EditFloats(R, 3, 0, 1) + " }"
                         : "UnlitMaterial { emissiveColor " + EditFloats(R, 3, 0, 1) + " }";
  if (FieldName == "appearance")
    return "Appearance { material Material { diffuseColor " + EditFloats(R, 3, 0, 1) + " emissiveColor " +
           EditFloats(R, 3, 0, 0.5f) + " } }";
  if (FieldName == "texture")
    return R.Chance(0.7) ? "ImageTexture { url \"" + R.Pick(testing::EditImageUrls()) + "\" }"
                         : "PixelTexture { image 2 1 4 0xFF000080 0x00FF00FF }";
  if (FieldName == "textureTransform") return "TextureTransform { rotation " + EditNumber(R.Float(0, 3)) + " }";
  if (FieldName == "geometry")
    return R.Chance(0.5) ? "Box { size " + EditFloats(R, 3, 0.3f, 2) + " }"
                         : "Cone { bottomRadius " + EditNumber(R.Float(0.3f, 1)) + " }";
  if (FieldName == "fontStyle") return "FontStyle { size " + EditNumber(R.Float(0.3f, 1.2f)) + " }";
  if (FieldName == "coord") {
    const int32_t N = Count("coord");
    if (N == 0) return "";
    return "Coordinate { point " + EditList(N, [&](int32_t) { return EditFloats(R, 3, -1, 1); }) + " }";
  }
  if (FieldName == "color") {
    const int32_t N = Count("color");
    if (N == 0) return "";
    return "Color { color " + EditList(N, [&](int32_t) { return EditFloats(R, 3, 0, 1); }) + " }";
  }
  return "";
}
// A new child for a grouping node.
std::string EditNewChildText(TEditRandom& R) {
  switch (R.Int(0, 3)) {
    case 0:
      return "Shape { appearance Appearance { material Material { diffuseColor " + EditFloats(R, 3, 0, 1) +
             " } } geometry Box { size " + EditFloats(R, 3, 0.3f, 1.5f) + " } }";
    case 1:
      return "Transform { translation " + EditFloats(R, 3, -2, 2) +
             " children Shape { appearance Appearance { material UnlitMaterial { emissiveColor " + EditFloats(R, 3, 0, 1) +
             " } } geometry Sphere { radius " + EditNumber(R.Float(0.2f, 1)) + " } } }";
    case 2:
      return "PointLight { location " + EditFloats(R, 3, -3, 3) + " color " + EditFloats(R, 3, 0, 1) + " }";
    default:
      return "Shape { appearance Appearance { material Material { emissiveColor " + EditFloats(R, 3, 0, 1) +
             " } } geometry IndexedLineSet { coord Coordinate { point [ -1 -1 0, 1 1 0, 1 -1 0 ] } coordIndex [ 0 1 2 -1 ] } }";
  }
}

// ---------------------------------------------------------------------------------------------
// The scenes

struct TEditSceneSource {
  std::string Name;
  // The graph for a seed (a fixture ignores it).
  std::function<TX3DRootNode*(uint64_t Seed)> Make;
  std::string BaseUrl;
  // The camera follows the scene's bound viewpoint (else the test places it).
  bool FollowViewpoint = false;
  // The share of the edits given to the code of shader parts and to the wireframe effect (the
  // scenes made for them; the other scenes draw none beyond their own).
  double ShaderAndWireframeShare = 0;
};

std::string EditGeneratedBaseUrl() { return FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/render/generated.x3dv"); }

TX3DRootNode* EditReadScene(const std::string& Text, const std::string& BaseUrl) {
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return ReadX3DClassicStream(S, BaseUrl);
}

TEditSceneSource EditFixture(const std::string& Path) {
  const std::string Url = FilenameToFileUrl(std::string(TAVREL_TEST_DATA) + "/" + Path);
  return {Path, [Url](uint64_t) { return LoadNode(Url); }, Url};
}
TEditSceneSource EditGenerated(const std::string& Name, bool Lit) {
  return {Name,
          [Lit](uint64_t Seed) {
            TEditRandom R(Seed * 7919 + (Lit ? 1 : 2));
            return EditReadScene(testing::EditGeneratedScene(R, Lit), EditGeneratedBaseUrl());
          },
          EditGeneratedBaseUrl()};
}

// The route sources: for some exposed fields that the test writes, a node of the same type
// under a Switch that shows none of its children, whose field is routed to the target's.
constexpr const char* EditRouteHolderName = "RandomEditRouteSources";

void EditAddRouteSources(TX3DRootNode* Root, TEditRandom& R, const std::string& BaseUrl) {
  // VRML 1.0 has no routes: none in its graphs (whose root node has fields the edits write too).
  if (Root->HasForceVersion && Root->ForceVersion.Major <= 1) return;
  std::vector<std::pair<TX3DNode*, TX3DField*>> Targets;
  for (TX3DNode* Node : EditGraphNodes(Root)) {
    // Nor in VRML 1.0 nodes (an empty copy of its LOD would not even traverse).
    const std::string Class = Node->ClassName();
    if (Class.size() > 2 && Class.compare(Class.size() - 2, 2, "_1") == 0) continue;
    for (int32_t I = 0; I < Node->FieldsCount(); ++I) {
      TX3DField* F = Node->Fields(I);
      if (F->Exposed() && EditRuleOf(Node, F) && !Node->IsPrototypeInstance()) Targets.emplace_back(Node, F);
    }
  }
  if (Targets.empty()) return;
  TX3DNode* Holder = EditReadNode(std::string("DEF ") + EditRouteHolderName + " Switch { whichChoice -1 }", BaseUrl);
  auto* Children = dynamic_cast<TMFNode*>(Holder->Field("children"));
  for (int K = 0; K < 8; ++K) {
    const auto [Target, Field] = R.Pick(Targets);
    TX3DNode* Source = Target->CreateCopyInstance();
    Source->SetX3DName(std::string());
    // Where a node of its kind may stand: as a child, else in the slot of a Shape that draws nothing.
    std::string Slot;
    if (Source->InheritsFrom(TAbstractChildNode::StaticClassInfo())) Slot = "";
    else if (Source->InheritsFrom(TAbstractGeometryNode::StaticClassInfo())) Slot = "Shape.geometry";
    else if (Source->InheritsFrom(TAbstractMaterialNode::StaticClassInfo())) Slot = "Appearance.material";
    else if (Source->InheritsFrom(TAbstractTextureTransformNode::StaticClassInfo())) Slot = "Appearance.textureTransform";
    else if (Source->InheritsFrom(TAbstractTextureNode::StaticClassInfo())) Slot = "Appearance.texture";
    else if (Source->InheritsFrom(TAppearanceNode::StaticClassInfo())) Slot = "Shape.appearance";
    else if (Source->InheritsFrom(TAbstractCoordinateNode::StaticClassInfo())) Slot = "IndexedFaceSet.coord";
    else if (Source->InheritsFrom(TAbstractColorNode::StaticClassInfo())) Slot = "IndexedFaceSet.color";
    else if (Source->InheritsFrom(TAbstractTextureCoordinateNode::StaticClassInfo())) Slot = "IndexedFaceSet.texCoord";
    else if (Source->InheritsFrom(TFontStyleNode::StaticClassInfo())) Slot = "Text.fontStyle";
    else {
      delete Source;
      continue;
    }
    TX3DNode* Child = Source;
    if (!Slot.empty()) {
      const std::string Owner = Slot.substr(0, Slot.find('.')), FieldName = Slot.substr(Slot.find('.') + 1);
      const std::string Text = Owner == "Shape" ? "Shape { }"
                               : Owner == "Appearance" ? "Shape { appearance Appearance { } }"
                               : "Shape { geometry " + Owner + " { } }";
      Child = EditReadNode(Text, BaseUrl);
      TX3DNode* Parent = Child;
      if (Owner != "Shape") Parent = dynamic_cast<TSFNode*>(Child->Field(Owner == "Appearance" ? "appearance" : "geometry"))->Value();
      dynamic_cast<TSFNode*>(Parent->Field(FieldName))->SetValue(Source);
    }
    Children->Add(Child);
    auto* Route = new TX3DRoute();
    Route->SetSourceDirectly(Source, Source->Field(Field->X3DName())->EventOut());
    Route->SetDestinationDirectly(Target, Field->EventIn());
    Root->AddRoute(Route);
  }
  dynamic_cast<TMFNode*>(Root->Field("children"))->Add(Holder);
}

// ---------------------------------------------------------------------------------------------
// One viewport of one scene

struct TEditWorld {
  std::unique_ptr<testing::TTestViewport> Viewport;
  TTavrelScene* Scene = nullptr;
};

// FollowViewpoint: the viewport's camera follows the scene's bound viewpoint (else the test
// places it).
TEditWorld EditMakeWorld(TX3DRootNode* Root, bool FollowViewpoint) {
  TEditWorld W;
  W.Viewport = std::make_unique<testing::TTestViewport>(nullptr);
  W.Viewport->SetFullSize(true);
  W.Viewport->SetAutoCamera(FollowViewpoint);
  W.Scene = new TTavrelScene(W.Viewport->Items());
  W.Scene->SetTimePlaying(false);
  W.Scene->SetPreciseCollisions(true);
  W.Scene->LoadFromNode(Root, true);
  W.Scene->SetProcessEvents(true);
  // The time-dependent nodes take up the scene's time now that events run.
  W.Scene->ResetTime(W.Scene->Time().Seconds);
  W.Viewport->Items()->Add(W.Scene);
  W.Viewport->Items()->SetMainScene(W.Scene);
  return W;
}

// Matches the nodes of graph A with those of B at the same places: the nodes of the fields (and
// VRML 1.0 children) of matched nodes of one class, in order (a node that A holds in two places
// is matched where B holds it first: a file may hold two copies of it).
void EditMatchNodes(TX3DNode* A, TX3DNode* B, std::unordered_map<const TX3DNode*, TX3DNode*>& Map) {
  if (!A || !B || &A->ClassInfo() != &B->ClassInfo() || A->FieldsCount() != B->FieldsCount() || !Map.emplace(A, B).second)
    return;
  for (int32_t I = 0; I < A->Vrml1ChildrenCount() && I < B->Vrml1ChildrenCount(); ++I)
    EditMatchNodes(A->Vrml1Child(I), B->Vrml1Child(I), Map);
  for (int32_t I = 0; I < A->FieldsCount(); ++I) {
    TX3DField* FA = A->Fields(I);
    TX3DField* FB = B->Fields(I);
    if (auto* SA = dynamic_cast<TSFNode*>(FA)) {
      if (auto* SB = dynamic_cast<TSFNode*>(FB)) EditMatchNodes(SA->Value(), SB->Value(), Map);
    } else if (auto* MA = dynamic_cast<TMFNode*>(FA)) {
      if (auto* MB = dynamic_cast<TMFNode*>(FB))
        for (int32_t K = 0; K < MA->Count() && K < MB->Count(); ++K) EditMatchNodes(MA->Items(K), MB->Items(K), Map);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A kept viewport of a scene, compared with fresh viewports of copies of its graph

class TEditViewer {
 public:
  // Takes Root; the picture names start with PictureName. FollowViewpoint: the cameras of the
  // kept and the fresh viewports follow the bound viewpoint (MoveCamera does nothing then).
  TEditViewer(testing::TScreenEffectsHarness& Harness, TX3DRootNode* Root, const std::string& PictureName,
              bool FollowViewpoint = false)
      : FHarness(Harness), FPictureName(PictureName), FFollowViewpoint(FollowViewpoint) {
    FKept = EditMakeWorld(Root, FollowViewpoint);
    FHarness.Container.Controls().InsertFront(FKept.Viewport.get());
    PlaceCamera();
  }
  ~TEditViewer() { FHarness.Container.Controls().Remove(FKept.Viewport.get()); }
  TEditViewer(const TEditViewer&) = delete;
  TEditViewer& operator=(const TEditViewer&) = delete;

  TTavrelScene& Scene() const { return *FKept.Scene; }
  testing::TTestViewport& Viewport() const { return *FKept.Viewport; }
  TX3DRootNode* Root() const { return FKept.Scene->RootNode(); }

  std::unique_ptr<TRGBImage> Frame() { return FrameOf(FKept); }

  // The camera at Offset (in units of the scene's size) from where it started.
  void MoveCamera(const TVector3& Offset) {
    FCameraPosition = FCentre + TVector3{0.1f, 0.15f, 1} * FDistance + Offset * FDistance;
    ApplyCamera(FKept);
  }

  // What the kept scene holds besides its graph, given to a fresh world of another copy of the
  // graph (read from a file or copied; Map matches the kept nodes with their copies,
  // EditMatchNodes). Before the copy is loaded: the axes of generated texture coordinates that
  // each geometry chose for its lifetime.
  static void GiveKeptAxes(const std::unordered_map<const TX3DNode*, TX3DNode*>& Map) {
    for (const auto& [K, O] : Map) {
      const auto* G = dynamic_cast<const TAbstractGeometryNode*>(K);
      if (!G || !G->TexCoordAxesKnown()) continue;
      int32_t AxisS = 0, AxisT = 0;
      const_cast<TAbstractGeometryNode*>(G)->TexCoordAxes(TVector3(), AxisS, AxisT);
      TVector3 Size(1, 1, 1);
      Size[AxisS] = 3;
      Size[AxisT] = 2;
      static_cast<TAbstractGeometryNode*>(O)->TexCoordAxes(Size, AxisS, AxisT);
    }
  }
  // After it is loaded: the scene's time (each time-dependent node takes it up as the kept ones
  // did) and the bound node of each kind with the nodes below it in its stack.
  void GiveKeptSceneState(TEditWorld& W, const std::unordered_map<const TX3DNode*, TX3DNode*>& Map) const {
    W.Scene->ResetTime(FKept.Scene->Time().Seconds);
    TX3DBindableStack* const KeptStacks[] = {FKept.Scene->BackgroundStack(), FKept.Scene->FogStack(),
                                             FKept.Scene->NavigationInfoStack(), FKept.Scene->ViewpointStack()};
    TX3DBindableStack* const Stacks[] = {W.Scene->BackgroundStack(), W.Scene->FogStack(),
                                         W.Scene->NavigationInfoStack(), W.Scene->ViewpointStack()};
    for (size_t K = 0; K < std::size(Stacks); ++K) {
      std::vector<TX3DNode*> Want;
      for (int32_t I = 0; I < KeptStacks[K]->Count(); ++I)
        if (const auto It = Map.find(KeptStacks[K]->Items(I)); It != Map.end()) Want.push_back(It->second);
      for (TX3DNode* N : Want) Stacks[K]->Set_Bind(static_cast<TAbstractBindableNode*>(N), true);
      for (int32_t I = Stacks[K]->Count() - 1; I >= 0; --I)
        if (TX3DNode* N = Stacks[K]->Items(I); std::find(Want.begin(), Want.end(), N) == Want.end())
          Stacks[K]->Set_Bind(static_cast<TAbstractBindableNode*>(N), false);
    }
  }


  // What differs between the kept viewport (its frame Kept, or a new frame) and a fresh
  // viewport of a deep copy of the graph with the same camera and render options: the frames
  // (Pixels) and the scenes' snapshots (Scenes); "" when nothing. Suffix names the pictures.
  std::string DifferenceFromFresh(bool Pixels, bool Scenes, const TRGBImage* Kept = nullptr,
                                  const std::string& Suffix = std::string()) {
    TEditWorld Fresh = MakeFresh();
    std::unique_ptr<TRGBImage> Own;
    if (Pixels && !Kept) {
      Own = Frame();
      Kept = Own.get();
    }
    std::string Problem;
    if (Pixels) Problem += FramesDiffer(*Kept, *FreshFrame(Fresh), Suffix);
    if (Scenes) {
      const std::string D = testing::EditSnapshotDifference(testing::EditSceneSnapshot(*FKept.Scene, FRays),
                                                            testing::EditSceneSnapshot(*Fresh.Scene, FRays));
      if (!D.empty()) Problem += "  the rebuilt scene differs from a fresh one:\n" + D;
    }
    return Problem;
  }

  // What differs between the kept viewport's frame and a fresh viewport's of the graph saved in
  // Encoding (a copy of it: saving as X3D may raise the version of what it saves) and read back
  // with BaseUrl; "" when nothing. A failed save or read is a difference too.
  std::string DifferenceFromSaved(TX3DEncoding Encoding, const std::string& BaseUrl, const std::string& Suffix) {
    std::unique_ptr<TX3DRootNode> Copy(static_cast<TX3DRootNode*>(FKept.Scene->RootNode()->DeepCopy()));
    const bool Vrml1 = Copy->HasForceVersion && Copy->ForceVersion.Major <= 1;
    if (Vrml1 && Encoding != encClassic) return "";
    // A VRML 1.0 file holds VRML 1.0 nodes only: one that the edits added of another version (a
    // Transform with its children) is read back as the VRML 1.0 node of its name, or not at all.
    if (Vrml1)
      for (TX3DNode* Node : EditGraphNodes(Copy.get()))
        if (Node != Copy.get() &&
            static_cast<const TClassInfo*>(NodeClassRegistry().NodeClassByType(Node->X3DType(), Copy->ForceVersion)) !=
                &Node->ClassInfo())
          return "";
    TMemoryStream Saved;
    if (Vrml1)
      WriteVrmlStream(Copy.get(), Saved);
    else if (Encoding == encClassic)
      WriteX3DClassicStream(Copy.get(), Saved);
    else
      WriteX3DXmlStream(Copy.get(), Saved);
    const std::string Dir = testing::EnvironmentValue("TAVREL_RANDOM_EDITS_PICTURES");
    if (!Dir.empty()) {
      TFileStream Out(Dir + "/" + FPictureName + Suffix + (Encoding == encClassic ? ".x3dv" : ".x3d"), fmCreate);
      Out.WriteBuffer(Saved.Memory(), Saved.Size());
    }
    TReadOnlyMemoryStream Text(Saved.Memory(), Saved.Size());
    TX3DRootNode* Read = Encoding == encClassic ? ReadX3DClassicStream(Text, BaseUrl) : ReadX3DXmlStream(Text, BaseUrl);
    // A file holds the root's statements, not the fields of the root node itself (the edits
    // write its visible too).
    for (const char* Field : {"visible", "bboxDisplay"})
      if (TX3DField* F = Read->Field(Field)) F->Assign(*Copy->Field(Field));
    TEditWorld Fresh = MakeFresh(Read);
    const std::unique_ptr<TRGBImage> Kept = Frame();
    return FramesDiffer(*Kept, *FreshFrame(Fresh), Suffix);
  }

 private:
  void PlaceCamera() {
    TBox3D Box = FKept.Scene->LocalBoundingBox();
    if (Box.IsEmpty()) Box = TBox3D{{{-1, -1, -1}, {1, 1, 1}}};
    const TVector3 Centre = (Box.Data[0] + Box.Data[1]) * 0.5f, Size = Box.Data[1] - Box.Data[0];
    const float Extent = std::max({Size.X, Size.Y, Size.Z, 1.0f});
    FCentre = Centre;
    FDistance = Extent * 1.3f + 1;
    MoveCamera({0, 0, 0});
    // Rays through the scene: from the camera to a grid over the box, and along two axes.
    for (int I = 0; I < 5; ++I)
      for (int J = 0; J < 5; ++J) {
        const TVector3 Target = Box.Data[0] + TVector3{Size.X * (0.1f + 0.2f * float(I)),
                                                       Size.Y * (0.1f + 0.2f * float(J)), Size.Z * 0.5f};
        FRays.emplace_back(FCameraPosition, (Target - FCameraPosition).Normalize());
      }
    for (int I = 0; I < 5; ++I) {
      const float F = 0.1f + 0.2f * float(I);
      FRays.emplace_back(TVector3{Box.Data[0].X + Size.X * F, Centre.Y, Box.Data[1].Z + 10}, TVector3{0, 0, -1});
      FRays.emplace_back(TVector3{Box.Data[0].X - 10, Box.Data[0].Y + Size.Y * F, Centre.Z}, TVector3{1, 0, 0});
    }
  }
  void ApplyCamera(TEditWorld& W) {
    if (FFollowViewpoint) {
      // Without a bound viewpoint the camera stays where it was placed when the last one went
      // (a view of the scene's box then): a fresh one starts there.
      if (&W != &FKept && FKept.Scene->ViewpointStack()->Count() == 0) {
        W.Viewport->EnsureDefaultCamera();
        W.Viewport->Camera()->Assign(FKept.Viewport->Camera());
      }
      return;
    }
    TTavrelCamera* C = W.Viewport->Camera();
    C->SetProjectionNear(FDistance * 0.02f);
    C->SetProjectionFar(FDistance * 20);
    C->SetWorldView(FCameraPosition, (FCentre - FCameraPosition).Normalize(), {0, 1, 0});
  }
  // A fresh world of Graph (taken), or of a deep copy of the kept graph, with the kept scene's
  // state that no graph holds.
  TEditWorld MakeFresh(TX3DRootNode* Graph = nullptr) {
    auto* Copy = Graph ? Graph : static_cast<TX3DRootNode*>(FKept.Scene->RootNode()->DeepCopy());
    std::unordered_map<const TX3DNode*, TX3DNode*> Map;
    EditMatchNodes(Root(), Copy, Map);
    GiveKeptAxes(Map);
    TEditWorld W = EditMakeWorld(Copy, FFollowViewpoint);
    W.Scene->RenderOptions()->Assign(FKept.Scene->RenderOptions());
    GiveKeptSceneState(W, Map);
    ApplyCamera(W);
    return W;
  }
  // A frame of the world's viewport (in the container) after an update. A camera following a
  // viewpoint bound with a transition (none of the navigation infos that teleport bound) ends
  // it first: a fresh scene's camera starts at the viewpoint.
  std::unique_ptr<TRGBImage> FrameOf(TEditWorld& W) {
    FHarness.Container.EventUpdate();
    if (TTavrelCamera* C = W.Viewport->Camera(); C && C->Animation()) {
      TRemoveRequest Remove = rtNone;
      C->Update(1e6f, Remove);
    }
    return FHarness.Frame();
  }
  std::unique_ptr<TRGBImage> FreshFrame(TEditWorld& Fresh) {
    FKept.Viewport->SetExists(false);
    FHarness.Container.Controls().InsertFront(Fresh.Viewport.get());
    std::unique_ptr<TRGBImage> Image = FrameOf(Fresh);
    FHarness.Container.Controls().Remove(Fresh.Viewport.get());
    FKept.Viewport->SetExists(true);
    return Image;
  }
  // The frames compared pixel by pixel, each channel within the rasterizer's rounding as a picture
  // is with its reference; no pixel may differ more (one renderer draws both).
  std::string FramesDiffer(const TRGBImage& Kept, const TRGBImage& Fresh, const std::string& Suffix) {
    const testing::TPicturesDifference D = testing::PicturesDifference(Kept, Fresh);
    if (D.Matches && D.Differing == 0) return "";
    const std::string Dir = testing::EnvironmentValue("TAVREL_RANDOM_EDITS_PICTURES");
    if (!Dir.empty()) {
      const std::string Base = Dir + "/" + FPictureName + Suffix;
      SaveImage(Kept, FilenameToFileUrl(Base + "-kept.png"));
      SaveImage(Fresh, FilenameToFileUrl(Base + "-fresh.png"));
      TMemoryStream Graph;
      WriteX3DClassicStream(Root(), Graph);
      TFileStream Out(Base + ".x3dv", fmCreate);
      Out.WriteBuffer(Graph.Memory(), Graph.Size());
    }
    return "  " + std::to_string(D.Differing) + " of " + std::to_string(Kept.Width() * Kept.Height()) +
           " pixels differ, channels by up to " + std::to_string(D.MaxDifference) + "\n";
  }

  testing::TScreenEffectsHarness& FHarness;
  std::string FPictureName;
  bool FFollowViewpoint = false;
  TEditWorld FKept;
  TVector3 FCentre, FCameraPosition;
  float FDistance = 10;
  std::vector<std::pair<TVector3, TVector3>> FRays;
};

// ---------------------------------------------------------------------------------------------
// A sequence of edits of one scene

class TEditRun {
 public:
  TEditRun(testing::TScreenEffectsHarness& Harness, const TEditSceneSource& Source, uint64_t Seed,
           const std::vector<std::string>& LeaveOut)
      : FHarness(Harness), FSource(Source), FRandom(Seed), FLeaveOut(LeaveOut) {
    FLog.Scene = Source.Name;
    FLog.Seed = Seed;
  }
  ~TEditRun() {
    if (RunningEditLog == &FLog) RunningEditLog = nullptr;
  }
  TEditRun(const TEditRun&) = delete;
  TEditRun& operator=(const TEditRun&) = delete;

  // Steps edits; false after the first failure (reported).
  bool Run(int32_t Steps) {
    RunningEditLog = &FLog;
    try {
      return RunSteps(Steps);
    } catch (const std::exception& E) {
      ADD_FAILURE() << "Random edits: an exception " << typeid(E).name() << ": " << E.what() << "\n" << FLog.Text();
      return false;
    }
  }

 private:
  bool RunSteps(int32_t Steps) {
    TX3DRootNode* Root = FSource.Make(FLog.Seed);
    EditAddRouteSources(Root, FRandom, FSource.BaseUrl);
    FViewer = std::make_unique<TEditViewer>(FHarness, Root, PictureName(), FSource.FollowViewpoint);
    FViewer->Frame();
    if (!Check("the first frame", FViewer->DifferenceFromFresh(true, true))) return false;
    for (int32_t Step = 0; Step < Steps; ++Step) {
      bool ShowsNow = true;
      if (!Edit(ShowsNow)) continue;
      const std::unique_ptr<TRGBImage> Frame = FViewer->Frame();
      const std::string Suffix = "-" + std::to_string(FLog.Edits.size());
      if (ShowsNow &&
          !Check("the frame after the edit", FViewer->DifferenceFromFresh(true, false, Frame.get(), Suffix)))
        return false;
      // An untold edit that the scene may show only after a rebuild (what it made of the nodes
      // at its traversal: transformations, the placement and reach of lights, switches) is
      // compared after the rebuild, and the frames go on being compared.
      if (!ShowsNow || FRandom.Chance(0.4) || Step + 1 == Steps) {
        FViewer->Scene().ChangedAll();
        FLog.Edits.back() += "; ChangedAll";
        if (!Check("after ChangedAll", FViewer->DifferenceFromFresh(true, true, nullptr, Suffix + "-rebuilt")))
          return false;
      }
    }
    return CheckSaves();
  }

  // The graph saved in both encodings and read back draws as the kept scene does. (A file holds no
  // state of the time-dependent nodes: the kept ones take up the scene's time anew first, as the
  // ones read do.)
  bool CheckSaves() {
    FViewer->Scene().ResetTime(FViewer->Scene().Time().Seconds);
    for (const TX3DEncoding Encoding : {encClassic, encXml}) {
      const char* Name = Encoding == encClassic ? "classic" : "XML";
      if (!Check(std::string("the graph saved (") + Name + ") and read back",
                 FViewer->DifferenceFromSaved(Encoding, FSource.BaseUrl, std::string("-saved-") + Name)))
        return false;
    }
    return true;
  }

  std::string PictureName() const {
    return FSource.Name.substr(FSource.Name.rfind('/') + 1) + "-" + std::to_string(FLog.Seed);
  }
  bool Check(const std::string& When, const std::string& Problem) {
    if (Problem.empty()) return true;
    ADD_FAILURE() << "Random edits: " << When << " differs from a fresh viewport of the same graph:\n"
                  << Problem << FLog.Text();
    return false;
  }

  // ----- edits

  // Nodes the edits leave alone: the route sources, the insides of inlines and prototype
  // instances (a copy of the graph loads and expands those anew).
  std::unordered_set<TX3DNode*> Untouchable(const std::vector<TX3DNode*>& Nodes) {
    std::unordered_set<TX3DNode*> Out;
    for (TX3DNode* Node : Nodes) {
      const bool Holder = Node->X3DName() == EditRouteHolderName;
      if (Holder || Node->IsPrototypeInstance() || Node->InheritsFrom(TInlineNode::StaticClassInfo())) {
        for (TX3DNode* Inside : EditGraphNodes(Node))
          if (Inside != Node || Holder || Node->IsPrototypeInstance()) Out.insert(Inside);
      }
    }
    return Out;
  }

  // Whether Description holds every part ("a+b": a and b) of an entry of the leave-out list.
  bool LeftOut(const std::string& Description) const {
    for (const std::string& L : FLeaveOut) {
      bool All = !L.empty();
      for (size_t Start = 0; All && Start <= L.size();) {
        const size_t End = std::min(L.find('+', Start), L.size());
        All = Description.find(L.substr(Start, End - Start)) != std::string::npos;
        Start = End + 1;
      }
      if (All) return true;
    }
    return false;
  }

  // One edit (false when the edit chosen could not be made or is left out); ShowsNow: the next
  // frame must equal a fresh one.
  bool Edit(bool& ShowsNow) {
    FNodes = EditGraphNodes(FViewer->Root());
    FIndex.clear();
    for (size_t I = 0; I < FNodes.size(); ++I) FIndex.emplace(FNodes[I], static_cast<int32_t>(I));
    FUntouchable = Untouchable(FNodes);
    FindTimed();
    if (FSource.ShaderAndWireframeShare > 0 && FRandom.Chance(FSource.ShaderAndWireframeShare))
      return FRandom.Chance(0.5) ? EditShaderPartCode(ShowsNow) : EditWireframeEffect(ShowsNow);
    // A graph with skins (the other scenes draw the same edits as before).
    if (std::vector<TX3DNode*> Joints = SkinJoints(); !Joints.empty() && FRandom.Chance(0.25))
      return EditJoint(Joints, ShowsNow);
    const int32_t Kind = FRandom.Int(0, 99);
    if (Kind < 45) return EditValue(ShowsNow);
    if (Kind < 52) return EditRoute(ShowsNow);
    if (Kind < 60) return EditNodeField(ShowsNow);
    if (Kind < 69) return EditChildren(ShowsNow);
    if (Kind < 73) return EditEvent(ShowsNow);
    if (Kind < 78) return EditTime(ShowsNow);
    if (Kind < 82) return EditBind(ShowsNow);
    if (Kind < 95) return EditRenderOptions(ShowsNow);
    // A camera that follows the bound viewpoint moves with it (its transforms) or when another is
    // bound.
    if (!FSource.FollowViewpoint) return EditCamera(ShowsNow);
    return FRandom.Chance(0.6) ? EditViewpointTransform(ShowsNow) : EditBind(ShowsNow);
  }

  // A transform above the bound viewpoint moved, turned or scaled.
  bool EditViewpointTransform(bool& ShowsNow) {
    TAbstractViewpointNode* Bound = FViewer->Scene().ViewpointStack()->Top();
    std::vector<std::pair<TX3DNode*, TX3DField*>> Slots;
    std::vector<TX3DNode*> Below = {Bound};
    // (A script's field may name a node above it: each node once.)
    std::unordered_set<TX3DNode*> Seen;
    while (!Below.empty()) {
      TX3DNode* Node = Below.back();
      Below.pop_back();
      if (!Node || !FIndex.count(Node) || !Seen.insert(Node).second) continue;
      for (int32_t I = 0; I < Node->ParentFieldsCount(); ++I) {
        TX3DNodeInterface* P = Node->ParentField(I)->ParentNode();
        TX3DNode* Parent = P ? P->AsX3DNode() : nullptr;
        if (!Parent || FUntouchable.count(Parent)) continue;
        Below.push_back(Parent);
        if (!Parent->InheritsFrom(TTransformNode::StaticClassInfo())) continue;
        for (const char* Name : {"translation", "rotation", "scale", "center"})
          if (TX3DField* F = Parent->Field(Name); F && !FTimedFields.count(F)) Slots.emplace_back(Parent, F);
      }
    }
    if (Slots.empty()) return false;
    const auto [Node, Field] = FRandom.Pick(Slots);
    return EditValueOf(Node, Field, ShowsNow);
  }

  // What the scene's time writes: the nodes that a TimeSensor's routes reach and the fields that
  // their routes reach. The other edits leave those fields alone (a fresh scene at the same time
  // writes them again); the time edits move them.
  void FindTimed() {
    FTimedNodes.clear();
    FTimedFields.clear();
    TX3DRootNode* Root = FViewer->Root();
    std::vector<std::pair<TX3DNode*, TX3DField*>> Routes;
    for (int32_t I = 0; I < Root->RoutesCount(); ++I) {
      auto* Route = dynamic_cast<TX3DRoute*>(Root->Routes(I));
      if (!Route || !Route->SourceNode() || !Route->DestinationNode() || !Route->DestinationEvent()) continue;
      TX3DField* Destination = Route->DestinationNode()->FieldOfInputEvent(Route->DestinationEvent());
      if (Destination) Routes.emplace_back(Route->SourceNode(), Destination);
      if (Route->SourceNode()->InheritsFrom(TTimeSensorNode::StaticClassInfo()))
        FTimedNodes.insert(Route->DestinationNode());
    }
    for (const auto& [Source, Destination] : Routes)
      if (FTimedNodes.count(Source)) FTimedFields.insert(Destination);
  }
  std::string Name(TX3DNode* Node) const { return EditNodeName(Node, FIndex); }
  // "Box.size of 'G3' #12": the field by its node type first, as the leave-out list names it.
  std::string FieldName(TX3DNode* Node, const std::string& Field) const {
    std::string S = Node->X3DType() + "." + Field + " of";
    if (!Node->X3DName().empty()) S += " '" + Node->X3DName() + "'";
    const auto I = FIndex.find(Node);
    return S + (I == FIndex.end() ? " (not in the graph)" : " #" + std::to_string(I->second));
  }
  // Records the edit about to be made; false when it is left out.
  bool Record(const std::string& Description) {
    if (LeftOut(Description)) return false;
    FLog.Edits.push_back(Description);
    return true;
  }

  // A field written: a rule first (each kind of field as likely as another, however many nodes
  // have it), then one of its fields in the graph.
  bool EditValue(bool& ShowsNow) {
    std::unordered_map<const TEditValueRule*, std::vector<std::pair<TX3DNode*, TX3DField*>>> Slots;
    std::vector<const TEditValueRule*> Rules;
    for (TX3DNode* Node : FNodes) {
      if (FUntouchable.count(Node)) continue;
      for (int32_t I = 0; I < Node->FieldsCount(); ++I)
        if (const TEditValueRule* Rule = EditRuleOf(Node, Node->Fields(I)); Rule && !FTimedFields.count(Node->Fields(I))) {
          std::vector<std::pair<TX3DNode*, TX3DField*>>& Of = Slots[Rule];
          if (Of.empty()) Rules.push_back(Rule);
          Of.emplace_back(Node, Node->Fields(I));
        }
    }
    if (Rules.empty()) return false;
    const auto [Node, Field] = FRandom.Pick(Slots[FRandom.Pick(Rules)]);
    return EditValueOf(Node, Field, ShowsNow);
  }
  // Field of Node written by a path picked at random, told or not.
  bool EditValueOf(TX3DNode* Node, TX3DField* Field, bool& ShowsNow) {
    const std::string Text = EditRuleOf(Node, Field)->Make(FRandom, Node, Field);
    if (Text.empty()) return false;
    std::unique_ptr<TX3DField> Value = EditValueField(Field, Text, FSource.BaseUrl);
    std::vector<std::string> Paths = {"setter", "read into the field", "send"};
    if (dynamic_cast<TX3DMultField*>(Field) || dynamic_cast<TSFImage*>(Field)) Paths.push_back("in place");
    if (dynamic_cast<TSFRotation*>(Field)) Paths.push_back("rotation part");
    const std::string Path = FRandom.Pick(Paths);
    const bool Told = Path == "send" || FRandom.Chance(0.5);
    const std::string Target = FieldName(Node, Field->X3DName());
    if (!Record(Target + " := " + Text + " by " + Path + (Path == "send" ? "" : Told ? ", told" : ", untold")))
      return false;
    if (Path == "setter") {
      EditSet(Field, *Value);
    } else if (Path == "read into the field") {
      EditParse(Field, Text, FSource.BaseUrl);
    } else if (Path == "send") {
      Field->Send(*Value);
    } else if (Path == "in place") {
      if (!EditInPlace(Field, *Value)) {
        FLog.Edits.back() += " (by the setter: the counts differ)";
        EditSet(Field, *Value);
      }
    } else {
      auto* R = dynamic_cast<TSFRotation*>(Field);
      const auto* V = dynamic_cast<const TSFRotation*>(Value.get());
      if (FRandom.Chance(0.5)) {
        R->SetAngle(V->Angle());
        FLog.Edits.back() += " (the angle)";
      } else {
        R->SetAxis(V->Axis());
        FLog.Edits.back() += " (the axis)";
      }
    }
    if (Told && Path != "send") Field->Changed();
    ShowsNow = Told || EditFieldShownUntold(Node, Field);
    return true;
  }

  // A value sent to the source of a route (the fields of the route sources, and the fixtures'
  // own routes between fields).
  bool EditRoute(bool& ShowsNow) {
    TX3DRootNode* Root = FViewer->Root();
    std::vector<TX3DRoute*> Routes;
    for (int32_t I = 0; I < Root->RoutesCount(); ++I) {
      auto* Route = dynamic_cast<TX3DRoute*>(Root->Routes(I));
      if (!Route || !Route->SourceNode() || !Route->DestinationNode() || !Route->SourceEvent() ||
          !Route->DestinationEvent() || !FIndex.count(Route->DestinationNode()) ||
          FUntouchable.count(Route->DestinationNode()))
        continue;
      TX3DField* Source = Route->SourceNode()->FieldOfOutputEvent(Route->SourceEvent());
      TX3DField* Destination = Route->DestinationNode()->FieldOfInputEvent(Route->DestinationEvent());
      if (Source && Destination && EditRuleOf(Route->DestinationNode(), Destination) && !FTimedFields.count(Destination))
        Routes.push_back(Route);
    }
    if (Routes.empty()) return false;
    TX3DRoute* Route = FRandom.Pick(Routes);
    TX3DField* Source = Route->SourceNode()->FieldOfOutputEvent(Route->SourceEvent());
    TX3DField* Destination = Route->DestinationNode()->FieldOfInputEvent(Route->DestinationEvent());
    const std::string Text = EditRuleOf(Route->DestinationNode(), Destination)->Make(FRandom, Route->DestinationNode(), Destination);
    if (Text.empty()) return false;
    if (!Record(FieldName(Route->DestinationNode(), Destination->X3DName()) + " := " + Text + " by a route from " +
                FieldName(Route->SourceNode(), Source->X3DName())))
      return false;
    Source->Send(*EditValueField(Source, Text, FSource.BaseUrl));
    ShowsNow = true;
    return true;
  }

  // A node field given another node of the graph, a new node or NULL.
  bool EditNodeField(bool& ShowsNow) {
    static const std::vector<std::string> Names = [] {
      std::vector<std::string> N = {"appearance", "material", "texture", "textureTransform",
                                    "geometry",   "coord",    "color",   "fontStyle"};
      N.insert(N.end(), EditTextureSlotNames().begin(), EditTextureSlotNames().end());
      return N;
    }();
    std::vector<std::pair<TX3DNode*, TSFNode*>> Slots;
    for (TX3DNode* Node : FNodes) {
      if (FUntouchable.count(Node)) continue;
      for (const std::string& N : Names)
        if (auto* F = dynamic_cast<TSFNode*>(Node->Field(N))) Slots.emplace_back(Node, F);
    }
    if (Slots.empty()) return false;
    const auto [Node, Field] = FRandom.Pick(Slots);
    const std::string Target = FieldName(Node, Field->X3DName());
    const bool Told = FRandom.Chance(0.5);
    const std::string Tell = Told ? ", told" : ", untold";
    const int32_t Choice = FRandom.Int(0, 9);
    if (Choice < 4) {
      // Another node of the graph.
      // Coordinates and colours of another count than the old ones would make the geometry
      // invalid (a list too short for its indexes raises when drawn, in a fresh scene too).
      const auto Items = [](TX3DNode* N) -> int64_t {
        auto* List = N ? dynamic_cast<TX3DMultField*>(N->Field(N->Field("point") ? "point" : "color")) : nullptr;
        return List ? List->Count() : -1;
      };
      const bool SameCount = Field->X3DName() == "coord" || Field->X3DName() == "color";
      std::vector<TX3DNode*> Others;
      for (TX3DNode* N : FNodes)
        if (N != Field->Value() && N != Node && !FUntouchable.count(N) && Field->NodeAllowed(N) &&
            !EditGraphNodes(N).empty() && !Contains(N, Node) &&
            (!SameCount || (Field->Value() && Items(N) == Items(Field->Value()))))
          Others.push_back(N);
      if (Others.empty()) return false;
      TX3DNode* Other = FRandom.Pick(Others);
      const bool Send = FRandom.Chance(0.3);
      if (!Record(Target + " := " + Name(Other) + " by " + (Send ? "send" : "setter" + Tell))) return false;
      if (Send) Field->Send(Other); else Field->SetValue(Other);
      if (Told && !Send) Field->Changed();
      ShowsNow = Send || Told || EditTextureSlotShownUntold(Field);
      return true;
    }
    if (Choice < 7) {
      const std::string Text = EditNewNodeText(FRandom, Node, Field->X3DName());
      if (Text.empty()) return false;
      const bool Read = FRandom.Chance(0.5);
      if (!Record(Target + " := new " + Text + " by " + (Read ? "reading into the field" : "setter") + Tell)) return false;
      if (Read) {
        EditParse(Field, Text, FSource.BaseUrl);
      } else {
        Field->SetValue(EditReadNode(Text, FSource.BaseUrl));
      }
      if (Told) Field->Changed();
      ShowsNow = Told || EditTextureSlotShownUntold(Field);
      return true;
    }
    if (!Field->Value()) return false;
    const int32_t Path = FRandom.Int(0, 2);
    if (!Record(Target + " := NULL by " + (Path == 0 ? "send" : Path == 1 ? "setter" + Tell : "reading into the field" + Tell)))
      return false;
    if (Path == 0) Field->Send(static_cast<TX3DNode*>(nullptr));
    else if (Path == 1) Field->SetValue(nullptr);
    else EditParse(Field, "NULL", FSource.BaseUrl);
    if (Told && Path != 0) Field->Changed();
    ShowsNow = Path == 0 || Told || EditTextureSlotShownUntold(Field);
    return true;
  }
  // Whether Inside is Node or below it.
  static bool Contains(TX3DNode* Node, TX3DNode* Inside) {
    for (TX3DNode* N : EditGraphNodes(Node))
      if (N == Inside) return true;
    return false;
  }

  // Children deleted, moved (to another group or within their own), added, or the list sent.
  bool EditChildren(bool& ShowsNow) {
    std::vector<std::pair<TX3DNode*, TMFNode*>> Groups;
    for (TX3DNode* Node : FNodes) {
      if (FUntouchable.count(Node)) continue;
      if (Node->InheritsFrom(TAbstractGroupingNode::StaticClassInfo()))
        if (auto* F = dynamic_cast<TMFNode*>(Node->Field("children"))) Groups.emplace_back(Node, F);
    }
    if (Groups.empty()) return false;
    const auto [Node, Children] = FRandom.Pick(Groups);
    const bool Told = FRandom.Chance(0.6);
    const std::string Tell = Told ? ", told" : ", untold";
    const std::string Target = FieldName(Node, "children");
    const int32_t Count = static_cast<int32_t>(Children->Count());
    const int32_t What = FRandom.Int(0, 4);
    ShowsNow = Told;
    if (What == 4 || Count == 0) {
      const std::string Text = EditNewChildText(FRandom);
      if (!Record(Target + " add " + Text + Tell)) return false;
      Children->Add(EditReadNode(Text, FSource.BaseUrl));
      if (Told) Children->Changed();
      return true;
    }
    const int32_t I = FRandom.Int(0, Count - 1);
    TX3DNode* Child = Children->Items(I);
    if (What == 0) {
      if (!Record(Target + " delete " + std::to_string(I) + " (" + Name(Child) + ")" + Tell)) return false;
      Children->Delete(I);
      if (Told) Children->Changed();
      return true;
    }
    if (What == 1) {
      // Sent: the list without that child.
      if (!Record(Target + " send the list without " + std::to_string(I) + " (" + Name(Child) + ")")) return false;
      TX3DNodeList List;
      for (int32_t K = 0; K < Count; ++K)
        if (K != I) List.Add(Children->Items(K));
      Children->Send(List);
      ShowsNow = true;
      return true;
    }
    std::vector<std::pair<TX3DNode*, TMFNode*>> Destinations;
    for (const auto& G : Groups)
      if (!Contains(Child, G.first)) Destinations.push_back(G);
    if (What == 3 || Destinations.empty()) {
      if (Count < 2) return false;
      int32_t J = FRandom.Int(0, Count - 2);
      if (J >= I) ++J;
      if (!Record(Target + " move " + std::to_string(I) + " (" + Name(Child) + ") to " + std::to_string(J) + Tell))
        return false;
      Child->KeepExistingBegin();
      Children->Extract(I);
      Children->Insert(J, Child);
      Child->KeepExistingEnd();
      if (Told) Children->Changed();
      return true;
    }
    const auto [To, ToChildren] = FRandom.Pick(Destinations);
    if (!Record(Target + " move " + std::to_string(I) + " (" + Name(Child) + ") to " + FieldName(To, "children") + Tell))
      return false;
    Child->KeepExistingBegin();
    Children->Extract(I);
    if (!ToChildren->Add(Child)) Children->Insert(I, Child);
    Child->KeepExistingEnd();
    if (Told) {
      Children->Changed();
      ToChildren->Changed();
    }
    return true;
  }

  // The joints of the graph's skins.
  std::vector<TX3DNode*> SkinJoints() const {
    std::vector<TX3DNode*> Joints;
    for (TX3DNode* Node : FNodes)
      if (auto* Skin = dynamic_cast<TSkinNode*>(Node); Skin && !FUntouchable.count(Node))
        for (int32_t I = 0; I < Skin->FdJoints->Count(); ++I)
          if (auto* T = dynamic_cast<TTransformNode*>(Skin->FdJoints->Items(I))) Joints.push_back(T);
    return Joints;
  }
  // A joint of a skin turned: its rotation sent, or written by the setter, told or not; or an
  // animation of the model (its interpolators) set to a fraction.
  bool EditJoint(const std::vector<TX3DNode*>& Joints, bool& ShowsNow) {
    if (FRandom.Chance(0.3)) return EditEvent(ShowsNow);
    auto* Joint = static_cast<TTransformNode*>(FRandom.Pick(Joints));
    const std::string Text = EditRotation(FRandom, Joint, Joint->FdRotation);
    const std::unique_ptr<TX3DField> Value = EditValueField(Joint->FdRotation, Text, FSource.BaseUrl);
    const int32_t Path = FRandom.Int(0, 2);
    if (!Record(FieldName(Joint, "rotation") + " (a joint) := " + Text + " by " +
                (Path == 0 ? "send" : Path == 1 ? "setter, told" : "setter, untold")))
      return false;
    if (Path == 0) {
      Joint->FdRotation->Send(*Value);
    } else {
      EditSet(Joint->FdRotation, *Value);
      if (Path == 1) Joint->FdRotation->Changed();
    }
    ShowsNow = Path != 2;
    return true;
  }

  // A fraction sent to an interpolator, whose routes carry its value on.
  bool EditEvent(bool& ShowsNow) {
    std::vector<TX3DNode*> Interpolators;
    for (TX3DNode* Node : FNodes)
      if (!FUntouchable.count(Node) && !FTimedNodes.count(Node) &&
          Node->InheritsFrom(TAbstractInterpolatorNode::StaticClassInfo()))
        Interpolators.push_back(Node);
    if (Interpolators.empty()) return false;
    TX3DNode* Node = FRandom.Pick(Interpolators);
    TX3DEvent* Event = Node->AnyEvent("set_fraction", false);
    if (!Event) return false;
    const float Fraction = FRandom.Float(0, 1);
    if (!Record(FieldName(Node, "set_fraction") + " := " + EditNumber(Fraction) + " by an event")) return false;
    TSFFloat Value(nullptr, false, "fraction", Fraction);
    Event->Send(&Value, FViewer->Scene().NextEventTime());
    ShowsNow = true;
    return true;
  }

  // The scene's time advanced, as between two frames of a program: its TimeSensors drive what
  // their routes reach.
  bool EditTime(bool& ShowsNow) {
    if (std::none_of(FNodes.begin(), FNodes.end(), [&](TX3DNode* N) {
          return !FUntouchable.count(N) && N->InheritsFrom(TTimeSensorNode::StaticClassInfo());
        }))
      return false;
    const float Seconds = FRandom.Float(0.1f, 2.5f);
    if (!Record("the scene's time advanced by " + EditNumber(Seconds) + " s")) return false;
    FViewer->Scene().IncreaseTime(Seconds);
    ShowsNow = true;
    return true;
  }

  // A background, fog, navigation info or viewpoint bound or unbound by its set_bind event.
  bool EditBind(bool& ShowsNow) {
    std::vector<TAbstractBindableNode*> Bindables;
    for (TX3DNode* Node : FNodes)
      if (!FUntouchable.count(Node) && Node->InheritsFrom(TAbstractBindableNode::StaticClassInfo()))
        if (auto* B = static_cast<TAbstractBindableNode*>(Node); B->BindableStack(&FViewer->Scene()))
          Bindables.push_back(B);
    if (Bindables.empty()) return false;
    TAbstractBindableNode* Node = FRandom.Pick(Bindables);
    const bool Bind = FRandom.Chance(0.6);
    if (!Record(FieldName(Node, "set_bind") + " := " + (Bind ? "TRUE" : "FALSE") + " by an event")) return false;
    Node->SetBound(Bind);
    ShowsNow = true;
    return true;
  }

  bool EditRenderOptions(bool& ShowsNow) {
    TTavrelRenderOptions* O = FViewer->Scene().RenderOptions();
    const int32_t What = FRandom.Int(0, 14);
    ShowsNow = true;
    switch (What) {
      case 0:
        if (!Record(std::string("render options: lighting ") + (O->Lighting() ? "off" : "on"))) return false;
        O->SetLighting(!O->Lighting());
        return true;
      case 1:
        if (!Record(std::string("render options: textures ") + (O->Textures() ? "off" : "on"))) return false;
        O->SetTextures(!O->Textures());
        return true;
      case 2:
        if (!Record(std::string("render options: Phong shading ") + (O->PhongShading() ? "off" : "on"))) return false;
        O->SetPhongShading(!O->PhongShading());
        return true;
      case 3:
        if (!Record(std::string("render options: blending ") + (O->Blending() ? "off" : "on"))) return false;
        O->SetBlending(!O->Blending());
        return true;
      case 4: {
        const auto N = static_cast<uint32_t>(FRandom.Int(1, 8));
        if (!Record("render options: at most " + std::to_string(N) + " lights per shape")) return false;
        O->SetMaxLightsPerShape(N);
        return true;
      }
      case 5:
      case 6:
      case 12:
      case 13:
        return EditWireframeEffect(ShowsNow);
      case 7: {
        const auto S = static_cast<TShadowSampling>(FRandom.Int(0, 4));
        if (!Record("render options: shadow sampling " + std::to_string(int(S)))) return false;
        O->SetShadowSampling(S);
        return true;
      }
      case 8: {
        const auto F = static_cast<TAutoMinificationFilter>(FRandom.Int(0, 8));
        const auto G = static_cast<TAutoMagnificationFilter>(FRandom.Int(0, 4));
        if (!Record("render options: texture filters " + std::to_string(int(F)) + " and " + std::to_string(int(G))))
          return false;
        O->SetMinificationFilter(F);
        O->SetMagnificationFilter(G);
        return true;
      }
      case 9:
        if (!Record(std::string("render options: the scene's lights received ") + (O->ReceiveSceneLights() ? "no more" : "again")))
          return false;
        O->SetReceiveSceneLights(!O->ReceiveSceneLights());
        return true;
      case 10:
        if (!Record(std::string("render options: global lights received ") + (O->ReceiveGlobalLights() ? "no more" : "again")))
          return false;
        O->SetReceiveGlobalLights(!O->ReceiveGlobalLights());
        return true;
      case 11: {
        const auto B = static_cast<TBumpMapping>(FRandom.Int(0, 4));
        if (!Record("render options: bump mapping " + std::to_string(int(B)))) return false;
        O->SetBumpMapping(B);
        return true;
      }
      default: {
        const float Width = FRandom.Float(1, 4);
        if (!Record("render options: point size and line width " + EditNumber(Width))) return false;
        O->SetPointSize(Width);
        O->SetLineWidth(Width);
        return true;
      }
    }
  }

  // (Half of them solid wireframe: the faces drawn as before, and their wires over them.)
  bool EditWireframeEffect(bool& ShowsNow) {
    const auto E = FRandom.Chance(0.5) ? weSolidWireframe : static_cast<TWireframeEffect>(FRandom.Int(0, 3));
    if (!Record("render options: wireframe effect " + std::to_string(int(E)))) return false;
    FViewer->Scene().RenderOptions()->SetWireframeEffect(E);
    ShowsNow = true;
    return true;
  }

  // The code of a fragment part of a shader (of a shape or a screen effect) written by a path
  // picked at random.
  bool EditShaderPartCode(bool& ShowsNow) {
    std::vector<TX3DNode*> Parts;
    for (TX3DNode* Node : FNodes)
      if (auto* P = dynamic_cast<TShaderPartNode*>(Node); P && !FUntouchable.count(Node) && P->FdType->Value() == "FRAGMENT")
        Parts.push_back(Node);
    if (Parts.empty()) return false;
    TX3DNode* Part = FRandom.Pick(Parts);
    return EditValueOf(Part, Part->Field("url"), ShowsNow);
  }

  bool EditCamera(bool& ShowsNow) {
    const TVector3 Offset{FRandom.Float(-0.4f, 0.4f), FRandom.Float(-0.3f, 0.3f), FRandom.Float(-0.3f, 0.3f)};
    if (!Record("camera moved by " + EditVector(Offset) + " of the scene's size")) return false;
    FViewer->MoveCamera(Offset);
    ShowsNow = true;
    return true;
  }

  testing::TScreenEffectsHarness& FHarness;
  const TEditSceneSource& FSource;
  TEditRandom FRandom;
  std::vector<std::string> FLeaveOut;
  TEditLog FLog;
  std::unique_ptr<TEditViewer> FViewer;
  std::vector<TX3DNode*> FNodes;
  std::unordered_map<const TX3DNode*, int32_t> FIndex;
  std::unordered_set<TX3DNode*> FUntouchable;
  std::unordered_set<TX3DNode*> FTimedNodes;
  std::unordered_set<TX3DField*> FTimedFields;
};

// ---------------------------------------------------------------------------------------------
// One edit of a small scene, as a failure of the sequences is reduced to

// What differs from a fresh viewport of the same graph after Write: in the next frame (unless
// only the rebuild is asked for) and after ChangedAll. "" when nothing.
// Scene is classic X3D (the header is added) or a whole file of another version.
// FollowViewpoint: the cameras follow the bound viewpoint (TEditViewer).
std::string EditOnceWith(testing::TScreenEffectsHarness& Harness, const std::string& Scene,
                         const std::function<void(TEditViewer& Viewer)>& Write, bool NextFrame = true,
                         bool FollowViewpoint = false) {
  const std::string Text = Scene.rfind('#', 0) == 0 ? Scene : "#X3D V4.0 utf8\nPROFILE Full\n" + Scene;
  TEditViewer Viewer(Harness, EditReadScene(Text, EditGeneratedBaseUrl()), "once", FollowViewpoint);
  // A few frames: what the renderer keeps from frame to frame is in use before the write.
  for (int I = 0; I < 3; ++I) Viewer.Frame();
  std::string Problem = Viewer.DifferenceFromFresh(true, true);
  if (!Problem.empty()) return "before the write:\n" + Problem;
  Write(Viewer);
  if (NextFrame) {
    const std::string P = Viewer.DifferenceFromFresh(true, false, nullptr, "-next");
    if (!P.empty()) Problem += "the next frame:\n" + P;
  }
  Viewer.Scene().ChangedAll();
  const std::string P = Viewer.DifferenceFromFresh(true, true, nullptr, "-rebuilt");
  if (!P.empty()) Problem += "after ChangedAll:\n" + P;
  return Problem;
}
std::string EditOnce(testing::TScreenEffectsHarness& Harness, const std::string& Scene,
                     const std::function<void(TX3DRootNode* Root)>& Write, bool NextFrame = true,
                     bool FollowViewpoint = false) {
  return EditOnceWith(Harness, Scene, [&](TEditViewer& Viewer) { Write(Viewer.Root()); }, NextFrame, FollowViewpoint);
}
template <class T>
T* EditNamed(TX3DRootNode* Root, const std::string& Name) {
  return static_cast<T*>(Root->FindNodeByName(T::StaticClassInfo(), Name, TFindNodeOptions{}));
}

// ---------------------------------------------------------------------------------------------
// The tests

class RandomEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    tavrel::testing::AllowTestSeconds(300);  // (some ten to thirty seconds each under the sanitizers)
    std::string Reason;
    if (!HeadlessGLAvailable(&Reason)) GTEST_SKIP() << "No headless OpenGL: " << Reason;
    RegisterX3DNodes();
    RegisterScene();
    RegisterRender();
    RegisterViewport();
    RegisterModelLoaders();
    // The texts draw in the font that programs give them.
    RegisterEmbeddedTextFont();
    Harness = std::make_unique<testing::TScreenEffectsHarness>(EditFrameWidth, EditFrameHeight);
    SetEditDeathCallback(true);
  }
  void TearDown() override {
    SetEditDeathCallback(false);
    Harness.reset();
    FinalizeEmbeddedTextFont();
  }

  // Each source with each seed, Steps edits each; TAVREL_RANDOM_EDITS picks one scene (and seed).
  void Run(const std::vector<TEditSceneSource>& Sources, const std::vector<uint64_t>& Seeds, int32_t Steps) {
    const std::string Only = testing::EnvironmentValue("TAVREL_RANDOM_EDITS");
    // A fixture's name holds slashes too: the seed is a last part of digits.
    const size_t Slash = Only.rfind('/');
    const bool WithSeed = Slash != std::string::npos && Slash + 1 < Only.size() &&
                          Only.find_first_not_of("0123456789", Slash + 1) == std::string::npos;
    const std::string OnlyScene = WithSeed ? Only.substr(0, Slash) : Only;
    const std::string OnlySeed = WithSeed ? Only.substr(Slash + 1) : std::string();
    std::vector<std::string> LeaveOut;
    std::stringstream List(testing::EnvironmentValue("TAVREL_RANDOM_EDITS_LEAVE_OUT"));
    for (std::string Item; std::getline(List, Item, ',');) LeaveOut.push_back(Item);
    int32_t Ran = 0;
    for (const TEditSceneSource& Source : Sources) {
      if (!OnlyScene.empty() && Source.Name != OnlyScene) continue;
      std::vector<uint64_t> Run = Seeds;
      if (!OnlySeed.empty()) Run = {std::stoull(OnlySeed)};
      for (uint64_t Seed : Run) {
        TEditRun R(*Harness, Source, Seed, LeaveOut);
        R.Run(Steps);
        ++Ran;
      }
    }
    if (Ran == 0) GTEST_SKIP() << "TAVREL_RANDOM_EDITS names no scene of this test";
  }

  std::unique_ptr<testing::TScreenEffectsHarness> Harness;
};

// (The slow scenes' seeds, and the fixtures, in two tests each: each within its time on a slow
// machine.)
TEST_F(RandomEdits, Fixtures) {
  Run({EditFixture("scene/scene.x3dv"), EditFixture("scene/scene.x3d"), EditFixture("x3d/x3d.x3dv"),
       EditFixture("x3d/vrml2.wrl")},
      {1, 2}, 20);
}
TEST_F(RandomEdits, MoreFixtures) {
  Run({EditFixture("x3d/proto_bodies.wrl"), EditFixture("scene/sensors.x3dv"), EditFixture("x3d/nurbs.x3dv"),
       EditFixture("x3d/vrml1state.wrl")},
      {1, 2}, 20);
}

TEST_F(RandomEdits, LitScenes) { Run({EditGenerated("lit", true)}, {1, 2, 3}, 30); }
TEST_F(RandomEdits, LitScenesMoreSeeds) { Run({EditGenerated("lit", true)}, {4, 5}, 30); }

TEST_F(RandomEdits, UnlitScenes) { Run({EditGenerated("unlit", false)}, {1, 2, 3}, 30); }
TEST_F(RandomEdits, UnlitScenesMoreSeeds) { Run({EditGenerated("unlit", false)}, {4, 5}, 30); }

// Worlds seen through their bound viewpoints: bindable nodes bound and unbound, their fields, the
// transforms above the viewpoints and the scene's time.
TEST_F(RandomEdits, WorldScenes) {
  const TEditSceneSource World{"world",
                               [](uint64_t Seed) {
                                 TEditRandom R(Seed * 7919 + 4);
                                 return EditReadScene(testing::EditWorldScene(R), EditGeneratedBaseUrl());
                               },
                               EditGeneratedBaseUrl(), true};
  Run({World}, {1, 2, 3, 4, 5}, 30);
}

// ---------------------------------------------------------------------------------------------
// Scenes of shadows, screen effects, cube maps, multiple textures, scripts and inlines

// Lights of every kind casting shadows (some of them) on a floor and a wall, casters, a screen
// effect with a uniform, a generated and a composed cube map, a MultiTexture with texture
// properties, a shape's shader with a uniform, a Script driven by an interpolator that colours
// a material through routes, and an inline. Within a box of about 10 x 8 x 6 at the origin.
std::string EditEffectsScene(TEditRandom& R) {
  auto V = [&](float Lo, float Hi) {
    return EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi));
  };
  auto Bool = [&](double P) { return std::string(R.Chance(P) ? "TRUE" : "FALSE"); };
  std::string S = "#X3D V4.0 utf8\nPROFILE Full\nNavigationInfo { headlight FALSE }\n";
  S += "DEF Sun DirectionalLight { direction " + EditNumber(R.Float(-0.4f, 0.4f)) + " -0.3 -1 intensity 0.6 shadows " +
       Bool(0.6) + " }\n";
  S += "DEF Spot SpotLight { location " + EditNumber(R.Float(-2, 2)) + " 2 7 direction 0 -0.2 -1 cutOffAngle " +
       EditNumber(R.Float(0.4f, 0.9f)) + " beamWidth 0.3 radius 40 shadows " + Bool(0.7) + " }\n";
  S += "DEF Lamp PointLight { location " + V(-2, 2) + " radius 30 intensity 0.5 shadows " + Bool(0.5) + " }\n";
  S += "DEF Effect ScreenEffect { enabled " + Bool(0.7) +
       " shaders DEF EffectShader ComposedShader { language \"GLSL\" inputOutput SFFloat strength " +
       EditNumber(R.Float(0, 0.6f)) +
       " parts ShaderPart { type \"FRAGMENT\" url \"uniform float strength;\nvoid main(void)\n{ gl_FragColor = "
       "screenf_get_original_color() * (1.0 - strength) + vec4(0.0, strength, strength, 0.0); }\" } } }\n";
  // The floor and the wall receive the shadows.
  S += "DEF Floor Shape { appearance DEF FloorLook Appearance { material DEF FloorMat Material { diffuseColor " +
       V(0.5f, 1) + " } } geometry Box { size 10 0.2 6 } }\n";
  S += "Transform { translation 0 2 -3 children DEF Wall Shape { appearance Appearance { material Material { "
       "diffuseColor " + V(0.4f, 1) + " } } geometry Box { size 10 5 0.2 } } }\n";
  // A receiver without texture coordinates (its textures and shadow maps generate none).
  S += "Transform { translation 3 0.15 1.5 children Shape { appearance Appearance { material Material { } texture "
       "PixelTexture { image 2 1 3 0xFFFFFF 0x8080FF } } geometry IndexedFaceSet { coord Coordinate { point [ -1.5 0 -1, "
       "1.5 0 -1, 1.5 0 1, -1.5 0 1 ] } coordIndex [ 3 2 1 0 -1 ] } } }\n";
  // Casters.
  S += "DEF Caster Transform { translation " + EditNumber(R.Float(-3, -1)) + " 1 " + EditNumber(R.Float(-1, 1)) +
       " children DEF CasterShape Shape { appearance DEF CasterLook Appearance { shadowCaster " + Bool(0.8) +
       " material DEF Scripted Material { diffuseColor 1 0.3 0.2 } } geometry Box { size 1 1.5 1 } } }\n";
  S += "DEF Mirror Transform { translation 0.5 1.2 0.5 children DEF MirrorShape Shape { appearance Appearance { "
       "material UnlitMaterial { } texture DEF MirrorTex GeneratedCubeMapTexture { update \"ALWAYS\" size 32 } } "
       "geometry Sphere { radius 0.7 } } }\n";
  S += "DEF Sky Transform { translation 3 1 0 children Shape { appearance DEF SkyLook Appearance { material UnlitMaterial { } "
       "texture DEF SkyTex ComposedCubeMapTexture {";
  for (const char* Side : {"front", "back", "left", "right", "top", "bottom"}) {
    S += std::string(" ") + Side + " PixelTexture { image 2 2 3";
    for (int I = 0; I < 4; ++I) S += " 0x" + std::string(R.Chance(0.5) ? "FF" : "30") + (R.Chance(0.5) ? "E0" : "20") + (R.Chance(0.5) ? "FF" : "40");
    S += " }";
  }
  S += " } } geometry Sphere { radius 0.8 } } }\n";
  S += "DEF Layered Transform { translation -1 3 -1 children Shape { appearance Appearance { material Material { } "
       "texture DEF Multi MultiTexture { mode [ \"MODULATE\" \"ADD\" ] color " + V(0.5f, 1) + " texture [ ImageTexture { url \"red-blue-2x2.png\" "
       "textureProperties DEF MultiProps TextureProperties { magnificationFilter \"NEAREST_PIXEL\" boundaryModeS \"" +
       R.Pick(std::vector<std::string>{"REPEAT", "CLAMP_TO_EDGE"}) + "\" } } "
       "PixelTexture { image 2 2 3 0x200000 0x002000 0x000020 0x202020 } ] } "
       "textureTransform TextureTransform { scale 2 2 } } geometry Box { size 1.5 1.5 1.5 } } }\n";
  S += "DEF Shaded Transform { translation 2.5 3 -1 children Shape { appearance Appearance { shaders DEF ShapeShader "
       "ComposedShader { language \"GLSL\" inputOutput SFFloat strength " + EditNumber(R.Float(0, 1)) + " parts [ "
       "ShaderPart { type \"VERTEX\" url \"attribute vec4 tavrel_Vertex;\nuniform mat4 tavrel_ModelViewMatrix;\n"
       "uniform mat4 tavrel_ProjectionMatrix;\nvoid main(void)\n"
       "{ gl_Position = tavrel_ProjectionMatrix * (tavrel_ModelViewMatrix * tavrel_Vertex); }\" } "
       "ShaderPart { type \"FRAGMENT\" url \"uniform float strength;\nvoid main(void)\n"
       "{ gl_FragColor = vec4(strength, 1.0 - strength, 0.3, 1.0); }\" } ] } } geometry Box { size 1 1 1 } } }\n";
  // The script colours the caster's material from the interpolator's value.
  S += "DEF Fader ScalarInterpolator { key [ 0 1 ] keyValue [ 0 1 ] }\n"
       "DEF Driver Script { inputOnly SFFloat set_fraction outputOnly SFColor color_changed url \"tavrelscript:\n"
       "function set_fraction(value, time) color_changed := vector(value, 1 - value, 0.5)\n\" }\n"
       "ROUTE Fader.value_changed TO Driver.set_fraction\nROUTE Driver.color_changed TO Scripted.diffuseColor\n";
  S += "DEF InlineHolder Transform { translation -3.5 3 -2 scale 0.4 0.4 0.4 children DEF Part Inline { url \"" +
       R.Pick(std::vector<std::string>{"../scene/inline-content.x3dv", "../scene/anchor-target.x3dv"}) + "\" load " +
       Bool(0.8) + " } }\n";
  return S;
}
TEditSceneSource EditEffects(const std::string& Name) {
  return {Name,
          [](uint64_t Seed) {
            TEditRandom R(Seed * 7919 + 3);
            return EditReadScene(EditEffectsScene(R), EditGeneratedBaseUrl());
          },
          EditGeneratedBaseUrl()};
}

TEST_F(RandomEdits, EffectsScenes) {
  RegisterTavrelScriptX3D();
  Run({EditEffects("effects")}, {1, 2, 3}, 40);
}
TEST_F(RandomEdits, EffectsScenesMoreSeeds) {
  RegisterTavrelScriptX3D();
  Run({EditEffects("effects")}, {4, 5}, 40);
}

// A floor and a wall that a sun and a spot light cast shadows on, casters before them, a shape
// of a shader of its own and a screen effect, each of a fragment part whose code colours it
// plainly. Within a box of about 10 x 6 x 6 at the origin.
std::string EditShadedScene(TEditRandom& R) {
  auto V = [&](float Lo, float Hi) {
    return EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi)) + " " + EditNumber(R.Float(Lo, Hi));
  };
  auto Colour = [&] {
    return "vec4(" + EditGlslNumber(R.Float(0.3f, 1)) + ", " + EditGlslNumber(R.Float(0.3f, 1)) + ", " +
           EditGlslNumber(R.Float(0.3f, 1)) + ", 1.0)";
  };
  std::string S = "#X3D V4.0 utf8\nPROFILE Full\nNavigationInfo { headlight FALSE }\n";
  S += "DEF Sun DirectionalLight { direction " + EditNumber(R.Float(-0.3f, 0.3f)) + " -0.4 -1 intensity 0.7 shadows TRUE }\n";
  S += "DEF Spot SpotLight { location " + EditNumber(R.Float(-1.5f, 1.5f)) +
       " 2 7 direction 0 -0.2 -1 cutOffAngle 0.6 beamWidth 0.4 radius 40 shadows TRUE }\n";
  S += "DEF Effect ScreenEffect { shaders DEF EffectShader ComposedShader { language \"GLSL\" parts DEF EffectPart "
       "ShaderPart { type \"FRAGMENT\" url \"void main(void)\n{ gl_FragColor = screenf_get_original_color() * " +
       Colour() + "; }\" } } }\n";
  S += "DEF Floor Shape { appearance Appearance { material Material { diffuseColor " + V(0.6f, 1) +
       " } } geometry Box { size 10 0.2 6 } }\n";
  S += "Transform { translation 0 2 -3 children DEF Wall Shape { appearance Appearance { material Material { "
       "diffuseColor " + V(0.6f, 1) + " } } geometry Box { size 10 5 0.2 } } }\n";
  for (int I = 0; I < 2; ++I)
    S += "DEF Caster" + std::to_string(I + 1) + " Transform { translation " + EditNumber(R.Float(-3, 3)) + " " +
         EditNumber(R.Float(0.8f, 2)) + " " + EditNumber(R.Float(-1, 1.5f)) +
         " children Shape { appearance Appearance { material Material { diffuseColor " + V(0.3f, 1) + " } } geometry " +
         (I ? "Sphere { radius 0.7 }" : "Box { size 1 1.5 1 }") + " } }\n";
  S += "DEF Shaded Transform { translation " + EditNumber(R.Float(-2, 2)) + " 3.5 -1 children Shape { appearance Appearance { "
       "shaders DEF ShapeShader ComposedShader { language \"GLSL\" parts [ "
       "ShaderPart { type \"VERTEX\" url \"attribute vec4 tavrel_Vertex;\nuniform mat4 tavrel_ModelViewMatrix;\n"
       "uniform mat4 tavrel_ProjectionMatrix;\nvoid main(void)\n"
       "{ gl_Position = tavrel_ProjectionMatrix * (tavrel_ModelViewMatrix * tavrel_Vertex); }\" } "
       "DEF ShapePart ShaderPart { type \"FRAGMENT\" url \"void main(void)\n{ gl_FragColor = " + Colour() +
       "; }\" } ] } } geometry Box { size 1.5 1.5 1 } } }\n";
  return S;
}

// The shaded scenes: a third of their edits write the code of a shader part or the wireframe
// effect (by every path, the shadow maps made before in use). Their seeds in two tests.
TEditSceneSource EditShaded() {
  return {"shaded",
          [](uint64_t Seed) {
            TEditRandom R(Seed * 7919 + 5);
            return EditReadScene(EditShadedScene(R), EditGeneratedBaseUrl());
          },
          EditGeneratedBaseUrl(), false, 0.35};
}
TEST_F(RandomEdits, ShadedScenes) { Run({EditShaded()}, {1, 2, 3, 4}, 40); }
TEST_F(RandomEdits, ShadedScenesMoreSeeds) { Run({EditShaded()}, {5, 6, 7, 8}, 40); }

// ---------------------------------------------------------------------------------------------
// Screen effects, shadows, generated textures, texture slots and visibility: one write each

// A case of one write of a small scene that the next frame and the rebuild must show as a fresh
// scene of the graph does.
struct TEditOnceCase {
  std::string What;
  std::string Scene;
  std::function<void(TX3DRootNode*)> Write;
};
void ExpectEachShowsAsFresh(testing::TScreenEffectsHarness& Harness, const std::vector<TEditOnceCase>& Cases) {
  for (const TEditOnceCase& C : Cases) EXPECT_EQ(EditOnce(Harness, C.Scene, C.Write), "") << C.What;
}

// A red box before a grey wall, and a screen effect "E" over them.
std::string EditEffectScene(bool Enabled, const std::string& Effect) {
  return std::string("DEF E ScreenEffect { enabled ") + (Enabled ? "TRUE" : "FALSE") +
         " shaders DEF CS ComposedShader { language \"GLSL\" inputOutput SFFloat strength 0.25 parts ShaderPart { "
         "type \"FRAGMENT\" url \"uniform float strength;\nvoid main(void)\n{ gl_FragColor = " +
         Effect + "; }\" } } }\n"
         "Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0.5 0.5 0.5 } } geometry Box { size 8 6 0.1 } }\n"
         "Transform { translation 0 0 1 children Shape { appearance Appearance { material UnlitMaterial { "
         "emissiveColor 1 0 0 } } geometry Box { } } }\n";
}
const char* const EditInvertingEffect = "vec4(1.0) - screenf_get_original_color()";
const char* const EditGreenEffect = "screenf_get_original_color() + vec4(0.0, strength, 0.0, 0.0)";

TEST_F(RandomEdits, ScreenEffectEnabledShowsInTheNextFrame) {
  auto Effect = [](TX3DRootNode* R) { return EditNamed<TScreenEffectNode>(R, "E"); };
  ExpectEachShowsAsFresh(*Harness, {
      {"disabled by an event", EditEffectScene(true, EditInvertingEffect),
       [&](TX3DRootNode* R) { Effect(R)->FdEnabled->Send(false); }},
      {"disabled by the setter, told", EditEffectScene(true, EditInvertingEffect),
       [&](TX3DRootNode* R) {
         Effect(R)->FdEnabled->SetValue(false);
         Effect(R)->FdEnabled->Changed();
       }},
      {"enabled by an event", EditEffectScene(false, EditInvertingEffect),
       [&](TX3DRootNode* R) { Effect(R)->FdEnabled->Send(true); }},
      {"enabled by the setter, told", EditEffectScene(false, EditInvertingEffect),
       [&](TX3DRootNode* R) {
         Effect(R)->FdEnabled->SetValue(true);
         Effect(R)->FdEnabled->Changed();
       }},
      {"its shader replaced, told", EditEffectScene(true, EditInvertingEffect),
       [&](TX3DRootNode* R) {
         EditParse(Effect(R)->FdShaders,
                   "ComposedShader { language \"GLSL\" parts ShaderPart { type \"FRAGMENT\" url \"void main(void)\n"
                   "{ gl_FragColor = screenf_get_original_color() * vec4(0.0, 1.0, 1.0, 1.0); }\" } }",
                   EditGeneratedBaseUrl());
         Effect(R)->FdShaders->Changed();
       }},
  });
}

// The uniform "strength" of a ComposedShader "CS", written by every path.
std::vector<TEditOnceCase> EditStrengthCases(const std::string& Scene) {
  auto Strength = [](TX3DRootNode* R) {
    return dynamic_cast<TSFFloat*>(EditNamed<TComposedShaderNode>(R, "CS")->Field("strength"));
  };
  return {
      {"sent", Scene, [=](TX3DRootNode* R) { Strength(R)->Send(0.9f); }},
      {"by the setter, told", Scene,
       [=](TX3DRootNode* R) {
         Strength(R)->SetValue(0.9f);
         Strength(R)->Changed();
       }},
      {"by the setter, untold", Scene, [=](TX3DRootNode* R) { Strength(R)->SetValue(0.9f); }},
      {"read into the field, told", Scene,
       [=](TX3DRootNode* R) {
         EditParse(Strength(R), "0.75", EditGeneratedBaseUrl());
         Strength(R)->Changed();
       }},
      {"read into the field, untold", Scene,
       [=](TX3DRootNode* R) { EditParse(Strength(R), "0.75", EditGeneratedBaseUrl()); }},
  };
}

TEST_F(RandomEdits, ScreenEffectUniformFollowsItsField) {
  ExpectEachShowsAsFresh(*Harness, EditStrengthCases(EditEffectScene(true, EditGreenEffect)));
}

TEST_F(RandomEdits, ShapeShaderUniformFollowsItsField) {
  const std::string Scene =
      "Shape { appearance Appearance { shaders DEF CS ComposedShader { language \"GLSL\" "
      "inputOutput SFFloat strength 0.25 parts [ "
      "ShaderPart { type \"VERTEX\" url \"attribute vec4 tavrel_Vertex;\nuniform mat4 tavrel_ModelViewMatrix;\n"
      "uniform mat4 tavrel_ProjectionMatrix;\nvoid main(void)\n"
      "{ gl_Position = tavrel_ProjectionMatrix * (tavrel_ModelViewMatrix * tavrel_Vertex); }\" } "
      "ShaderPart { type \"FRAGMENT\" url \"uniform float strength;\nvoid main(void)\n"
      "{ gl_FragColor = vec4(strength, 1.0 - strength, 0.0, 1.0); }\" } ] } } geometry Box { size 4 3 1 } }\n";
  ExpectEachShowsAsFresh(*Harness, EditStrengthCases(Scene));
}

// A lit quad with texture slots "A" (appearance), "M" (material), a texture "T" with texture
// properties "P", and a composed cube map "CM" on a sphere.
const char* const EditTextureSlotsScene = R"(
DirectionalLight { direction 0.2 -0.3 -1 }
Transform { translation -1.5 0 0 children Shape {
  appearance DEF A Appearance { material DEF M Material { diffuseColor 1 1 1 }
    texture DEF T ImageTexture { url "red-blue-2x2.png"
      textureProperties DEF P TextureProperties { magnificationFilter "NEAREST_PIXEL" boundaryModeS "REPEAT" boundaryModeT "CLAMP_TO_EDGE" } }
    textureTransform TextureTransform { scale 2.5 2.5 translation 0.3 0.2 } }
  geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] }
    texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } coordIndex [ 0 1 2 3 -1 ] } } }
Transform { translation 1.5 0 0 children Shape {
  appearance Appearance { material UnlitMaterial { }
    texture DEF CM ComposedCubeMapTexture {
      front PixelTexture { image 2 2 3 0xFF0000 0x00FF00 0x0000FF 0xFFFFFF }
      back PixelTexture { image 2 2 3 0xFFFF00 0x00FFFF 0xFF00FF 0x808080 }
      left PixelTexture { image 2 2 3 0x00FF00 0x0000FF 0xFF0000 0x000000 }
      right PixelTexture { image 2 2 3 0x0000FF 0xFF0000 0x00FF00 0xFFFFFF }
      top PixelTexture { image 2 2 3 0xFFFFFF 0x000000 0xFFFFFF 0x000000 }
      bottom PixelTexture { image 2 2 3 0x808080 0xFF8000 0x0080FF 0x80FF00 } } }
  geometry Sphere { } } }
)";

TEST_F(RandomEdits, TextureSlotsWrittenUntoldShowInTheNextFrame) {
  const std::string S = EditTextureSlotsScene;
  const std::string Url = EditGeneratedBaseUrl();
  auto Other = [Url] { return EditReadNode("ImageTexture { url \"unlit-red.png\" }", Url); };
  auto OtherSide = [Url] { return EditReadNode("PixelTexture { image 2 2 3 0xFF8080 0x80FF80 0x8080FF 0x404040 }", Url); };
  ExpectEachShowsAsFresh(*Harness, {
      {"Appearance.texture cleared", S, [](TX3DRootNode* R) { EditNamed<TAppearanceNode>(R, "A")->FdTexture->SetValue(nullptr); }},
      {"Appearance.texture given another", S,
       [=](TX3DRootNode* R) { EditNamed<TAppearanceNode>(R, "A")->FdTexture->SetValue(Other()); }},
      // (The shape is drawn blended from the first frame: the texture's alpha is known then.)
      {"Appearance.texture given one of partial alpha", S,
       [=](TX3DRootNode* R) {
         EditNamed<TAppearanceNode>(R, "A")->FdTexture->SetValue(
             EditReadNode("PixelTexture { image 2 1 4 0xFF000080 0x00FF00FF }", Url));
       }},
      {"Appearance.normalMap given", S,
       [=](TX3DRootNode* R) { EditNamed<TAppearanceNode>(R, "A")->FdNormalMap->SetValue(EditReadNode(
           "PixelTexture { image 2 1 3 0xFF8080 0x80FF80 }", Url)); }},
      {"Material.diffuseTexture given", S,
       [=](TX3DRootNode* R) { EditNamed<TMaterialNode>(R, "M")->FdDiffuseTexture->SetValue(Other()); }},
      {"ComposedCubeMapTexture.front given another", S,
       [=](TX3DRootNode* R) { EditNamed<TComposedCubeMapTextureNode>(R, "CM")->FdFront->SetValue(OtherSide()); }},
      {"the images of ComposedCubeMapTexture sides read into their fields", S,
       [=](TX3DRootNode* R) {
         auto* Cube = EditNamed<TComposedCubeMapTextureNode>(R, "CM");
         for (TSFNode* Side : {Cube->FdFront, Cube->FdBack, Cube->FdLeft, Cube->FdRight, Cube->FdTop, Cube->FdBottom})
           EditParse(dynamic_cast<TPixelTextureNode*>(Side->Value())->FdImage, "2 2 3 0xFFFFFF 0xFFFF00 0x000000 0xFFFFFF", Url);
       }},
      {"ComposedCubeMapTexture.back cleared", S,
       [](TX3DRootNode* R) { EditNamed<TComposedCubeMapTextureNode>(R, "CM")->FdBack->SetValue(nullptr); }},
      {"TextureProperties.boundaryModeT by the setter", S,
       [](TX3DRootNode* R) { EditNamed<TTexturePropertiesNode>(R, "P")->FdBoundaryModeT->SetValue(std::string("MIRRORED_REPEAT")); }},
      {"TextureProperties.boundaryModeS read into the field", S,
       [=](TX3DRootNode* R) { EditParse(EditNamed<TTexturePropertiesNode>(R, "P")->FdBoundaryModeS, "\"CLAMP_TO_EDGE\"", Url); }},
      {"ImageTexture.textureProperties cleared", S,
       [](TX3DRootNode* R) { EditNamed<TImageTextureNode>(R, "T")->FdTextureProperties->SetValue(nullptr); }},
  });
}

// A box "B" casting a shadow (by the light "L" of the given kind with shadows on) on a wall.
std::string EditShadowScene(const std::string& Light) {
  return "NavigationInfo { headlight FALSE }\n" + Light +
         "\nShape { appearance Appearance { material Material { diffuseColor 1 1 1 } } geometry Box { size 8 6 0.1 } }\n"
         "DEF B Transform { translation 0.5 0.5 1.5 children Shape { appearance DEF BA Appearance { material Material { "
         "diffuseColor 1 0.2 0.2 } } geometry Box { } } }\n";
}
const char* const EditShadowSpot =
    "DEF L SpotLight { location 1.5 1.5 8 direction -0.1 -0.1 -1 cutOffAngle 0.35 beamWidth 0.3 shadows TRUE }";

TEST_F(RandomEdits, VisibilityWrittenUntoldShowsInTheNextFrame) {
  ExpectEachShowsAsFresh(*Harness, {
      {"Shape.visible FALSE", EditShadowScene(EditShadowSpot),
       [](TX3DRootNode* R) {
         dynamic_cast<TShapeNode*>(EditNamed<TTransformNode>(R, "B")->FdChildren->Items(0))->FdVisible->SetValue(false);
       }},
      {"Appearance.shadowCaster FALSE", EditShadowScene(EditShadowSpot),
       [](TX3DRootNode* R) { EditNamed<TAppearanceNode>(R, "BA")->FdShadowCaster->SetValue(false); }},
  });
}

TEST_F(RandomEdits, GeneratedTexturesShowAChangeInTheNextFrame) {
  const std::string Mirror =
      "Transform { translation -1 0 0 children Shape { appearance Appearance { material UnlitMaterial { } "
      "texture GeneratedCubeMapTexture { update \"ALWAYS\" size 32 } } geometry Sphere { } } }\n"
      "DEF B Transform { translation 1.5 0 0 children Shape { appearance Appearance { material UnlitMaterial { "
      "emissiveColor 0 1 0 } } geometry Box { size 1 3 3 } } }\n";
  auto Moved = [](TX3DRootNode* R) { EditNamed<TTransformNode>(R, "B")->FdTranslation->Send(TVector3{1.5f, 2.5f, 0}); };
  // A sphere of a composed cube map casting a shadow on a wall, one of its sides given alpha: the
  // shadow map draws it as a fresh one does (the cube's alpha is its sides' once they load).
  const std::string Sides =
      "NavigationInfo { headlight FALSE }\n"
      "SpotLight { location -0.2 2 7 direction 0 -0.2 -1 cutOffAngle 0.48 beamWidth 0.3 shadows TRUE }\n"
      "Transform { translation 0 2 -3 children Shape { appearance Appearance { material Material { } } geometry Box { "
      "size 10 5 0.2 } } }\n"
      "Transform { translation 3 1 0 children Shape { appearance Appearance { material UnlitMaterial { } texture "
      "ComposedCubeMapTexture { front DEF Front PixelTexture { image 2 2 3 0x90A0C3 0xCDFC8B 0xF5D90D 0xF91228 } "
      "back PixelTexture { image 1 1 3 0xFFE040 } left PixelTexture { image 1 1 3 0x3020FF } right PixelTexture { "
      "image 1 1 3 0xFF20FF } top PixelTexture { image 1 1 3 0xFF2040 } bottom PixelTexture { image 1 1 3 0x30E0FF } } "
      "} geometry Sphere { radius 1.15 } } }\n";
  auto Alpha = [](TX3DRootNode* R) {
    TX3DField* Image = EditNamed<TPixelTextureNode>(R, "Front")->FdImage;
    EditSet(Image, *EditValueField(Image, "2 2 4 0x90A0C3FF 0xCDFC8B80 0xF5D90DFF 0xF9122800", EditGeneratedBaseUrl()));
    Image->Changed();
  };
  ExpectEachShowsAsFresh(*Harness, {
      {"a generated cube map", Mirror, Moved},
      {"a shadow map", EditShadowScene(EditShadowSpot), Moved},
      {"a shadow map of a composed cube map given alpha", Sides, Alpha},
  });
}

// An inline's url and load, by every path: the next frame shows a told write, the rebuild any.
TEST_F(RandomEdits, InlineUrlAndLoadShowAsInAFreshScene) {
  const std::string S =
      "DEF Part Inline { url \"../scene/inline-content.x3dv\" }\n"
      "Transform { translation 2 0 0 children Shape { appearance Appearance { material UnlitMaterial { "
      "emissiveColor 1 0 0 } } geometry Sphere { } } }\n";
  auto Part = [](TX3DRootNode* R) { return EditNamed<TInlineNode>(R, "Part"); };
  const std::string Url = EditGeneratedBaseUrl();
  struct TCase {
    const char* What;
    std::function<void(TX3DRootNode*)> Write;
    bool Told;
  };
  const TCase Cases[] = {
      {"url sent", [=](TX3DRootNode* R) { Part(R)->FdUrl->Send(std::vector<std::string>{"../scene/anchor-target.x3dv"}); }, true},
      {"url read into the field, told",
       [=](TX3DRootNode* R) {
         EditParse(Part(R)->FdUrl, "\"../scene/anchor-target.x3dv\"", Url);
         Part(R)->FdUrl->Changed();
       }, true},
      {"url read into the field, untold",
       [=](TX3DRootNode* R) { EditParse(Part(R)->FdUrl, "\"../scene/anchor-target.x3dv\"", Url); }, false},
      {"load sent FALSE", [=](TX3DRootNode* R) { Part(R)->FdLoad->Send(false); }, true},
      {"load FALSE by the setter, told",
       [=](TX3DRootNode* R) {
         Part(R)->FdLoad->SetValue(false);
         Part(R)->FdLoad->Changed();
       }, true},
      {"load FALSE by the setter, untold", [=](TX3DRootNode* R) { Part(R)->FdLoad->SetValue(false); }, false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(EditOnce(*Harness, S, C.Write, C.Told), "") << C.What;
  // A file of the graph names the content by the fields: after the rebuild the kept scene draws
  // what the fields name, as the graph saved and read back does (also after a write untold).
  for (const TCase& C : Cases) {
    TEditViewer Viewer(*Harness, EditReadScene("#X3D V4.0 utf8\nPROFILE Full\n" + S, Url), "inline");
    Viewer.Frame();
    C.Write(Viewer.Root());
    Viewer.Scene().ChangedAll();
    EXPECT_EQ(Viewer.DifferenceFromSaved(encClassic, Url, "-saved"), "") << C.What;
  }
}

TEST_F(RandomEdits, ShadowProjectionFollowsTheSpotCutOffAngle) {
  const std::string S = EditShadowScene(EditShadowSpot);
  auto Angle = [](TX3DRootNode* R) { return EditNamed<TSpotLightNode>(R, "L")->FdCutOffAngle; };
  ExpectEachShowsAsFresh(*Harness, {
      {"sent", S, [=](TX3DRootNode* R) { Angle(R)->Send(1.2f); }},
      {"by the setter, told", S,
       [=](TX3DRootNode* R) {
         Angle(R)->SetValue(1.2f);
         Angle(R)->Changed();
       }},
  });
}

// Writes that the sequences found showing otherwise than in a fresh scene, one each.
TEST_F(RandomEdits, OneWriteShowsAsInAFreshScene) {
  struct TCase {
    const char* What;
    std::string Scene;
    std::function<void(TX3DRootNode*)> Write;
    bool NextFrame;
  };
  const std::string Quad = "geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } "
                           "coordIndex [ 0 1 2 3 -1 ] }";
  const TCase Cases[] = {
      {"wireframe shading sent (its lines, no triangles)",
       "DEF S Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } " + Quad + " }",
       [](TX3DRootNode* R) { EditNamed<TShapeNode>(R, "S")->FdShading->Send(std::string("WIREFRAME")); }, true},
      {"the headlight of the navigation info written untold",
       "DEF N NavigationInfo { headlight TRUE }\n"
       "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Sphere { } }",
       [](TX3DRootNode* R) { EditNamed<TNavigationInfoNode>(R, "N")->FdHeadlight->SetValue(false); }, false},
      {"the declared box sent to a shape whose proxy generates its texture coordinates (their axes from the box)",
       "DEF S Shape { appearance Appearance { material UnlitMaterial { } texture ImageTexture { url "
       "\"red-blue-2x2.png\" } } geometry Disk2D { innerRadius 0.2 outerRadius 1.5 } }",
       [](TX3DRootNode* R) { EditNamed<TShapeNode>(R, "S")->FdBboxSize->Send(TVector3{3, 2, 4}); }, true},
      {"a VRML 1.0 spot light on a cube (a proxy made while loading), only rebuilt",
       "#VRML V1.0 ascii\nSeparator { SpotLight { location 0 0 3 direction 0 0 -1 cutOffAngle 0.7 } Cube { } }",
       [](TX3DRootNode*) {}, true},
  };
  for (const TCase& C : Cases) EXPECT_EQ(EditOnce(*Harness, C.Scene, C.Write, C.NextFrame), "") << C.What;
}

// A field written by every path a program has: by the setter (told or not), read into the field
// (told or not) and sent. Value is the new value as the classic encoding writes it.
std::vector<TEditOnceCase> EditEveryPathCases(const std::string& Scene,
                                              const std::function<TX3DField*(TX3DRootNode*)>& FieldOf,
                                              const std::string& Value) {
  const std::string Url = EditGeneratedBaseUrl();
  auto Set = [=](TX3DRootNode* R, bool Told) {
    TX3DField* F = FieldOf(R);
    EditSet(F, *EditValueField(F, Value, Url));
    if (Told) F->Changed();
  };
  auto Read = [=](TX3DRootNode* R, bool Told) {
    TX3DField* F = FieldOf(R);
    EditParse(F, Value, Url);
    if (Told) F->Changed();
  };
  return {
      {"by the setter, untold", Scene, [=](TX3DRootNode* R) { Set(R, false); }},
      {"by the setter, told", Scene, [=](TX3DRootNode* R) { Set(R, true); }},
      {"read into the field, untold", Scene, [=](TX3DRootNode* R) { Read(R, false); }},
      {"read into the field, told", Scene, [=](TX3DRootNode* R) { Read(R, true); }},
      {"sent", Scene, [=](TX3DRootNode* R) { FieldOf(R)->Send(*EditValueField(FieldOf(R), Value, Url)); }},
  };
}

// A text whose font style stops blending at run time draws its glyphs cut out of the font's
// other texture (alpha tested), not as blocks, in the next frame as after a rebuild.
TEST_F(RandomEdits, FontStyleBlendingShowsAsInAFreshScene) {
  const std::string Scene =
      "Transform { translation 0 0 1.1 children Shape { geometry Text { string \"Wg\" fontStyle DEF FS FontStyle { "
      "size 1.4 justify \"MIDDLE\" } } } }\n"
      "Shape { appearance Appearance { material Material { diffuseColor 0 0.5 1 } } geometry Box { } }\n";
  ExpectEachShowsAsFresh(*Harness, EditEveryPathCases(
                                       Scene, [](TX3DRootNode* R) { return EditNamed<TFontStyleNode>(R, "FS")->FdBlending; },
                                       "FALSE"));
}

// A part of a shape's shader and of a screen effect's given other code inline: the next frame
// draws with it, as a fresh scene does, by every path.
TEST_F(RandomEdits, ShaderPartCodeShowsAsInAFreshScene) {
  const std::string Shape =
      "Shape { appearance Appearance { shaders ComposedShader { language \"GLSL\" parts [ "
      "ShaderPart { type \"VERTEX\" url \"attribute vec4 tavrel_Vertex;\nuniform mat4 tavrel_ModelViewMatrix;\n"
      "uniform mat4 tavrel_ProjectionMatrix;\nvoid main(void)\n"
      "{ gl_Position = tavrel_ProjectionMatrix * (tavrel_ModelViewMatrix * tavrel_Vertex); }\" } "
      "DEF FP ShaderPart { type \"FRAGMENT\" url \"void main(void)\n{ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\" } "
      "] } } geometry Box { size 4 3 1 } }\n";
  const std::string Effect =
      "ScreenEffect { shaders ComposedShader { language \"GLSL\" parts DEF FP ShaderPart { type \"FRAGMENT\" url "
      "\"void main(void)\n{ gl_FragColor = screenf_get_original_color() * vec4(1.0, 0.2, 0.2, 1.0); }\" } } }\n"
      "Shape { appearance Appearance { material UnlitMaterial { emissiveColor 0.8 0.8 0.8 } } geometry Box { size 4 3 1 } }\n";
  auto Url = [](TX3DRootNode* R) { return EditNamed<TShaderPartNode>(R, "FP")->FdUrl; };
  for (const auto& [What, Scene, Code] :
       {std::tuple<const char*, std::string, std::string>{
            "a shape's shader", Shape, "\"void main(void)\n{ gl_FragColor = vec4(0.0, 0.3, 1.0, 1.0); }\""},
        {"a screen effect", Effect,
         "\"void main(void)\n{ gl_FragColor = screenf_get_original_color() * vec4(0.2, 1.0, 0.4, 1.0); }\""}}) {
    SCOPED_TRACE(What);
    ExpectEachShowsAsFresh(*Harness, EditEveryPathCases(Scene, Url, Code));
  }
}

// The render options changed at run time in a scene of shadow-casting lights: the shadow maps
// are made as a fresh scene makes them with the new options, in the next frame.
TEST_F(RandomEdits, ShadowMapsFollowTheRenderOptions) {
  const char* const Sun = "DEF L DirectionalLight { direction 0.2 0.1 -1 shadows TRUE }";
  for (const char* Light : {EditShadowSpot, Sun})
    for (const TWireframeEffect Effect : {weSolidWireframe, weSilhouette, weWireframeOnly}) {
      SCOPED_TRACE(std::string(Light) + ", wireframe effect " + std::to_string(int(Effect)));
      EXPECT_EQ(EditOnceWith(*Harness, EditShadowScene(Light),
                             [=](TEditViewer& V) { V.Scene().RenderOptions()->SetWireframeEffect(Effect); }),
                "");
    }
}

// The headlight turned on or off at run time while a shape is lit by one light at most: the
// headlight takes that light or gives it back to the sun, and the sun's shadows are drawn only
// where the sun lights the shape, as in a fresh scene.
TEST_F(RandomEdits, HeadlightTakesTheOnlyLightOfAShapeFromAShadowCaster) {
  const std::string Sun = EditShadowScene("DEF L DirectionalLight { direction 0.2 0.1 -1 shadows TRUE }");
  auto Navigation = [](TEditViewer& V) { return EditNamed<TNavigationInfoNode>(V.Root(), "N"); };
  const std::tuple<const char*, std::string, std::function<void(TEditViewer&)>> Cases[] = {
      {"the headlight sent TRUE", "DEF N " + Sun, [=](TEditViewer& V) { Navigation(V)->FdHeadlight->Send(true); }},
      {"the navigation info unbound", "DEF N " + Sun, [=](TEditViewer& V) { Navigation(V)->SetBound(false); }},
      {"the headlight sent FALSE", "DEF N NavigationInfo { headlight TRUE }\n" + Sun.substr(Sun.find('\n') + 1),
       [=](TEditViewer& V) { Navigation(V)->FdHeadlight->Send(false); }},
  };
  for (const auto& [What, Scene, Write] : Cases)
    EXPECT_EQ(EditOnceWith(*Harness, Scene,
                           [&](TEditViewer& V) {
                             V.Scene().RenderOptions()->SetMaxLightsPerShape(1);
                             V.Frame();
                             Write(V);
                           }),
              "")
        << What;
}

// The bound viewpoint's parent transform moved: the camera that follows the viewpoint shows the
// move in the next frame, as it shows a move of the viewpoint's own position.
TEST_F(RandomEdits, CameraFollowsTheBoundViewpointAtOnce) {
  const std::string Scene =
      "DEF VT Transform { children DEF V Viewpoint { position 0 0 9 } }\n"
      "Shape { appearance Appearance { material Material { diffuseColor 1 0.2 0.2 } } geometry Box { } }\n"
      "Transform { translation 2.5 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0.2 1 "
      "0.2 } } geometry Sphere { } } }\n";
  const std::string Moved = "1.5 0.5 -1";
  std::vector<TEditOnceCase> Cases = EditEveryPathCases(
      Scene, [](TX3DRootNode* R) { return EditNamed<TTransformNode>(R, "VT")->FdTranslation; }, Moved);
  for (TEditOnceCase& C : EditEveryPathCases(
           Scene, [](TX3DRootNode* R) { return EditNamed<TViewpointNode>(R, "V")->FdPosition; }, "1.5 0.5 8"))
    Cases.push_back({"the viewpoint's position " + C.What, C.Scene, C.Write});
  for (TEditOnceCase& C : EditEveryPathCases(
           Scene, [](TX3DRootNode* R) { return EditNamed<TViewpointNode>(R, "V")->FdFieldOfView; }, "0.4"))
    Cases.push_back({"the viewpoint's field of view " + C.What, C.Scene, C.Write});
  for (const TEditOnceCase& C : Cases) {
    // Told: the next frame shows it (an untold transform shows after the rebuild).
    const bool Told = C.What.find("untold") == std::string::npos;
    EXPECT_EQ(EditOnce(*Harness, C.Scene, C.Write, Told, true), "") << C.What;
  }
}

// Geometry that cannot be drawn (a Normal node with fewer vectors than the vertices that use it,
// read from a file or given at run time) is left out of the frame with a warning, in the kept
// scene as in a fresh one; the frame and the other shapes go on.
TEST_F(RandomEdits, GeometryThatCannotBeDrawnIsLeftOut) {
  const std::string Other = "Transform { translation 2.5 0 0 children Shape { appearance Appearance { material "
                            "Material { diffuseColor 0 1 0 } } geometry Box { } } }\n";
  const std::string Face = "DEF S Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } "
                           "geometry DEF F IndexedFaceSet { coord Coordinate { point [ -1 -1 0, 1 -1 0, 1 1 0, -1 1 0 ] } "
                           "coordIndex [ 0 1 2 3 -1 ] ";
  struct TCase {
    const char* What;
    std::string Scene;
    std::function<void(TX3DRootNode*)> Write;
  };
  const TCase Cases[] = {
      {"three normals for four vertices, read from the file",
       Other + Face + "normal Normal { vector [ 0 0 1, 0 0 1, 0 0 1 ] } } }", [](TX3DRootNode*) {}},
      {"three normals for four vertices, sent at run time", Other + Face + "} }",
       [](TX3DRootNode* R) {
         auto* N = new TNormalNode();
         N->FdVector->Items().Assign({TVector3(0, 0, 1), TVector3(0, 0, 1), TVector3(0, 0, 1)});
         EditNamed<TIndexedFaceSetNode>(R, "F")->FdNormal->Send(N);
       }},
      {"three normals for four vertices, by the setter and told", Other + Face + "} }",
       [](TX3DRootNode* R) {
         auto* N = new TNormalNode();
         N->FdVector->Items().Assign({TVector3(0, 0, 1), TVector3(0, 0, 1), TVector3(0, 0, 1)});
         auto* F = EditNamed<TIndexedFaceSetNode>(R, "F");
         F->FdNormal->SetValue(N);
         F->FdNormal->Changed();
       }},
  };
  for (const TCase& C : Cases) {
    testing::TWarningCollector Warnings;
    EXPECT_EQ(EditOnce(*Harness, C.Scene, C.Write), "") << C.What;
    EXPECT_GE(Warnings.CountContaining("cannot be drawn, it is left out"), 1) << C.What;
    // The shape left out, the box beside it drawn.
    TEditViewer Viewer(*Harness, EditReadScene("#X3D V4.0 utf8\nPROFILE Full\n" + C.Scene, EditGeneratedBaseUrl()),
                       "left-out");
    C.Write(Viewer.Root());
    const std::unique_ptr<TRGBImage> Frame = Viewer.Frame();
    int Red = 0, Green = 0;
    for (uint32_t Y = 0; Y < Frame->Height(); ++Y)
      for (uint32_t X = 0; X < Frame->Width(); ++X) {
        const auto P = testing::PixelAt(*Frame, X, Y);
        if (P[0] > 100 && P[1] < 50) ++Red;
        if (P[1] > 100 && P[0] < 50) ++Green;
      }
    EXPECT_EQ(Red, 0) << C.What;
    EXPECT_GT(Green, 0) << C.What;
  }
}

// A non-convex face whose points are moved in place (told or not, in its plane or out of it),
// after its coordinates changed often enough to be updated in place: its triangles and normals
// follow the points, in the next frame and after a rebuild.
TEST_F(RandomEdits, ANonConvexFaceFollowsItsPointsMovedInPlace) {
  // A notch from the top down to the middle.
  const std::string Scene =
      "#X3D V4.0 utf8\nPROFILE Full\nDirectionalLight { direction 0.3 -0.4 -1 }\n"
      "Shape { appearance Appearance { material Material { diffuseColor 1 0.5 0 } } "
      "geometry DEF F IndexedFaceSet { convex FALSE solid FALSE%s coord DEF C Coordinate { point [ -1 -1 0, 1 -1 0, "
      "1 1 0, 0 -0.2 0, -1 1 0 ] } coordIndex [ 0 1 2 3 4 -1 ] } }";
  struct TMove {
    const char* What;
    TVector3 Point;
  };
  const TMove Moves[] = {{"in its plane, the notch becomes a peak", {0, 1.8f, 0}},
                         {"out of its plane", {0, 0.6f, 1.2f}}};
  for (const char* Normals : {"", " normal Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] }"})
    for (const TMove& M : Moves)
      for (const bool Told : {true, false}) {
        SCOPED_TRACE(std::string(M.What) + (Told ? ", told" : ", untold") + (*Normals ? ", with normals" : ""));
        char Text[1024];
        std::snprintf(Text, sizeof(Text), Scene.c_str(), Normals);
        TEditViewer Viewer(*Harness, EditReadScene(Text, EditGeneratedBaseUrl()), "non-convex");
        TMFVec3f* Points = EditNamed<TCoordinateNode>(Viewer.Root(), "C")->FdPoint;
        // Told twice: the coordinates are the shape's changing ones now.
        for (int I = 0; I < 3; ++I) {
          Viewer.Frame();
          if (I < 2) Points->Changed();
        }
        Points->Items()[3] = M.Point;
        if (Told) {
          Points->Changed();
          EXPECT_EQ(Viewer.DifferenceFromFresh(true, false, nullptr, "-next"), "") << "the next frame";
        }
        Viewer.Scene().ChangedAll();
        EXPECT_EQ(Viewer.DifferenceFromFresh(true, true, nullptr, "-rebuilt"), "") << "after ChangedAll";
      }
}

// A light's shadows written TRUE without telling (no shadow maps were used before): the rebuild
// sets up its shadow maps, as a fresh scene does.
TEST_F(RandomEdits, ShadowsWrittenUntoldShowAfterARebuild) {
  const std::string Scene =
      "DEF L SpotLight { location 0 0 6 direction 0 0 -1 cutOffAngle 0.6 beamWidth 0.6 }\n"
      "Transform { translation 0 0 1 children Shape { appearance Appearance { material Material { } } geometry Box { "
      "size 0.6 0.6 0.6 } } }\n"
      "Shape { appearance Appearance { material Material { } } geometry Box { size 4 4 0.1 } }\n";
  const auto Write = [](TX3DRootNode* R) { EditNamed<TSpotLightNode>(R, "L")->FdShadows->SetValue(true); };
  EXPECT_EQ(EditOnce(*Harness, Scene, Write, false), "");
}

// A Collision's proxy replaced by the setter and told, and a screen effect of the root deleted and
// told: no frame, rebuild or closing of the context reads the freed proxy or effect (the
// sanitizers), and the frames are a fresh scene's.
TEST_F(RandomEdits, FreedProxiesAndScreenEffectsAreNeverRead) {
  const std::string Scene =
      "DEF FX ScreenEffect { shaders ComposedShader { language \"GLSL\" parts ShaderPart { type \"FRAGMENT\" url "
      "\"void main(void) { gl_FragColor = screenf_get_original_color() + vec4(0.2, 0.0, 0.0, 0.0); }\" } } }\n"
      "DEF C Collision { children Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } "
      "texture ImageTexture { url \"red-blue-2x2.png\" } } geometry Box { } } "
      "proxy Shape { appearance Appearance { texture ImageTexture { url \"red-blue-2x2.png\" } } geometry Sphere { } } }\n";
  struct TCase {
    const char* What;
    std::function<void(TX3DRootNode*)> Write;
  };
  const TCase Cases[] = {
      {"the proxy replaced by the setter, told",
       [](TX3DRootNode* R) {
         auto* C = EditNamed<TCollisionNode>(R, "C");
         C->FdProxy->SetValue(EditReadNode("Shape { geometry Cone { } }", EditGeneratedBaseUrl()));
         C->FdProxy->Changed();
       }},
      {"the proxy given NULL by the setter, told",
       [](TX3DRootNode* R) {
         auto* C = EditNamed<TCollisionNode>(R, "C");
         C->FdProxy->SetValue(nullptr);
         C->FdProxy->Changed();
       }},
      {"the screen effect deleted from the root, told",
       [](TX3DRootNode* R) {
         TMFNode* Children = R->FdChildren;
         for (int32_t I = 0; I < Children->Count(); ++I)
           if (Children->Items(I)->X3DName() == "FX") {
             Children->Delete(I);
             break;
           }
         Children->Changed();
       }},
  };
  for (const TCase& C : Cases) EXPECT_EQ(EditOnce(*Harness, Scene, C.Write), "") << C.What;
}

// ---------------------------------------------------------------------------------------------
// The game's skinned glTF models

std::string EditGameModelUrl(const std::string& Path) {
  return FilenameToFileUrl(std::string(TAVREL_SOURCE_DIR) + "/data/models/" + Path);
}

TEditSceneSource EditGameModel(const std::string& Path) {
  const std::string Url = EditGameModelUrl(Path);
  return {Path, [Url](uint64_t) { return LoadNode(Url); }, Url};
}

// The game's glTF models: a barrel, a wall and the cow with its skin and seven animations, whose
// joints the edits turn and whose animations they set.
TEST_F(RandomEdits, GameModels) {
  Run({EditGameModel("units/cow.glb"), EditGameModel("furniture/sud.glb"), EditGameModel("furniture/zidka.glb")},
      {1, 2, 3}, 30);
}

// The cow posed by a joint's event: a fresh scene of the posed graph draws the pose (not the bind
// pose), and so does the kept scene after a rebuild (not nothing).
TEST_F(RandomEdits, SkinnedModelDrawsItsPoseAsAFreshSceneDoes) {
  TEditViewer Viewer(*Harness, LoadNode(EditGameModelUrl("units/cow.glb")), "cow");
  for (int I = 0; I < 3; ++I) Viewer.Frame();
  ASSERT_EQ(Viewer.DifferenceFromFresh(true, true), "");
  auto* Head = EditNamed<TTransformNode>(Viewer.Root(), "head");
  ASSERT_NE(Head, nullptr);
  const std::unique_ptr<TRGBImage> Bind = Viewer.Frame();
  Head->FdRotation->Send(TVector4(1, 0, 0, 1.2f));
  const std::unique_ptr<TRGBImage> Posed = Viewer.Frame();
  EXPECT_FALSE(testing::ImagesMatchAsReference(*Bind, *Posed)) << "the head turns";
  EXPECT_EQ(Viewer.DifferenceFromFresh(true, false, Posed.get(), "-posed"), "") << "a fresh scene of the posed graph";
  Viewer.Scene().ChangedAll();
  const std::unique_ptr<TRGBImage> Rebuilt = Viewer.Frame();
  EXPECT_TRUE(testing::ImagesMatchAsReference(*Posed, *Rebuilt)) << "the rebuilt scene draws the pose";
  EXPECT_EQ(Viewer.DifferenceFromFresh(true, true, Rebuilt.get(), "-rebuilt"), "") << "after ChangedAll";
}

}  // namespace
}  // namespace tavrel
