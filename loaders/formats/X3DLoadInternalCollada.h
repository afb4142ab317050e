// COLLADA documents (XML, versions 1.3, 1.4 and 1.5) read into X3D: images become ImageTexture
// nodes, COMMON effects and materials Appearance nodes with a Material, mesh primitives
// IndexedFaceSet or IndexedLineSet nodes, scene nodes Transform chains, cameras a Viewpoint or
// OrthoViewpoint with a NavigationInfo, lights X3D lights. Animations, physics, skin weights and
// joints are not read.
//
// One TColladaReader holds the state of one load. Images and effects are read first, then
// materials, geometries, cameras, lights and controllers (first pass), library nodes (second
// pass), visual scenes and the scene (third pass). Recoverable problems are warnings of the
// category "Collada"; malformed XML or numbers, a wrong root and text where child elements are
// found end the load with an exception, and nothing made by it is left behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "files/TavrelXmlUtils.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TX3DNode;
class TX3DRootNode;
class TAbstractChildNode;
class TAppearanceNode;
class TCoordinateNode;
class TGroupNode;
class TImageTextureNode;
class TIndexedFaceSetNode;
class TNormalNode;
class TSwitchNode;
class TTextureCoordinateNode;
class TVector2List;
class TVector3List;
class TAbstractGroupingNode;
class TX3DNodeList;

// Nodes nested deeper than the X3D readers allow (through node elements, transformations and
// library node instances): the graph could not be walked or freed safely.
TAVREL_EXCEPTION(EColladaReadError, Exception);

// A reflectivity value becomes the Material's mirror field (true); false reads and drops it.
extern bool ColladaReflectivityAsMirror;

// Nodes collected while reading, not owned: the nodes free themselves once held, FreeUnused
// frees the rest.
class TX3DChildrenList {
 public:
  void Add(TX3DNode* Node) { FItems.push_back(Node); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TX3DNode* Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  // The first node of exactly that name; nullptr for an empty name or none.
  TX3DNode* FindNodeName(std::string_view Name) const;
  // Frees every listed node that nothing holds, then empties the list.
  void FreeUnused();

 private:
  std::vector<TX3DNode*> FItems;
};

// One effect: its Appearance (with a Material). Freed with the effect when nothing holds it.
class TColladaEffect {
 public:
  explicit TColladaEffect(TAppearanceNode* Appearance) : AppearanceNode(Appearance) {}
  ~TColladaEffect();
  TColladaEffect(const TColladaEffect&) = delete;
  TColladaEffect& operator=(const TColladaEffect&) = delete;
  TAppearanceNode* AppearanceNode;
};

class TColladaEffectList {
 public:
  TColladaEffect* Add(std::unique_ptr<TColladaEffect> Effect);
  // The first effect whose appearance is named Name; nullptr when none.
  TColladaEffect* FindAppearanceName(std::string_view Name) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TColladaEffect>> FItems;
};

// One primitive element of a mesh: its material (name or symbol) and the geometry node made for
// it (IndexedFaceSet or IndexedLineSet), freed with the primitive when nothing holds it.
class TColladaPrimitive {
 public:
  TColladaPrimitive() = default;
  ~TColladaPrimitive();
  TColladaPrimitive(const TColladaPrimitive&) = delete;
  TColladaPrimitive& operator=(const TColladaPrimitive&) = delete;
  std::string MaterialName;
  TX3DNode* GeometryNode = nullptr;
};

class TColladaGeometry {
 public:
  explicit TColladaGeometry(std::string AId) : Id(std::move(AId)) {}
  std::string Id;
  std::vector<std::unique_ptr<TColladaPrimitive>> Primitives;
};

class TColladaGeometryList {
 public:
  TColladaGeometry* Add(std::unique_ptr<TColladaGeometry> Geometry);
  TColladaGeometry* FindId(std::string_view Id) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TColladaGeometry>> FItems;
};

// One source of a mesh: the values of its float_array and how its accessor reads them.
class TColladaSource {
 public:
  std::string Id;
  TSingleList FloatValues;
  // The names of the float params of the accessor, in order.
  std::vector<std::string> ParamNames;
  int32_t AccessorCount = 0;
  int32_t AccessorStride = 0;
  int32_t AccessorOffset = 0;

  // The "X", "Y", "Z" components of each accessed item. False (with a warning) when a component
  // is missing (nothing read then) or the array is short (the accessor repaired, what fits read).
  // Reads stay inside the array: an item never reaches past it (a component there is 0, with a
  // warning), and no more items are made than the array has values.
  bool ReadVectorsXYZ(TVector3List& Target);
  // The "S" (or "U") and "T" (or "V") components, the same way.
  bool ReadVectorsST(TVector2List& Target);

 private:
  int32_t ParamIndex(std::string_view Name) const;
  // Checks the float values needed for components at Positions (repairing the accessor when
  // short); the count of items to read, and false when the data was incomplete.
  bool PrepareRead(int32_t* Positions, int32_t Components, int64_t& Count);
};

class TColladaSourceList {
 public:
  TColladaSource* Add(std::unique_ptr<TColladaSource> Source);
  TColladaSource* FindId(std::string_view Id) const;

 private:
  std::vector<std::unique_ptr<TColladaSource>> FItems;
};

// The whitespace-separated integers of one element's text.
class TIntegersParser {
 public:
  explicit TIntegersParser(TDOMElement Element);
  // The next integer into Value; false at the end of the text.
  bool Next();
  int64_t Value = 0;

 private:
  std::string FStorage;
  std::string_view FText;
  size_t FPosition = 0;
  bool FFinished = false;
};

// A vertex of a primitive: its coordinate, texture coordinate and normal indexes (-1: none).
struct TColladaVertex {
  int32_t Coord = -1, TexCoord = -1, Normal = -1;
};

// The integers of a primitive's p elements turned into the index fields of its geometry node.
class TColladaIndexes {
 public:
  TColladaIndexes(TX3DNode* TargetGeometry, int32_t IntegersPerVertex, int32_t VertexOffset, int32_t TexCoordOffset,
                  int32_t NormalOffset);
  void StartData(TDOMElement Element);
  bool ReadVertex(TColladaVertex& Vertex);
  void AddVertex(const TColladaVertex& Vertex);
  bool ReadAddVertex();
  void AddSeparator() { AddVertex(TColladaVertex()); }

  std::unique_ptr<TIntegersParser> Reader;
  TX3DNode* TargetGeometry;
  int32_t IntegersPerVertex, VertexOffset, TexCoordOffset, NormalOffset;

 private:
  TInt32List* FCoordIndex;
  TInt32List* FTexCoordIndex = nullptr;
  TInt32List* FNormalIndex = nullptr;
};

// A skin controller: the geometry it deforms and its bind-shape matrix.
class TColladaController {
 public:
  std::string Id;
  std::string SkinSource;
  TMatrix4 BindShapeMatrix = IdentityMatrix4;
  bool BindShapeIsIdentity = true;
};

class TColladaControllerList {
 public:
  TColladaController* Add(std::unique_ptr<TColladaController> Controller);
  TColladaController* FindId(std::string_view Id) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TColladaController>> FItems;
};

// The state of one load.
class TColladaReader {
 public:
  explicit TColladaReader(const std::string& ABaseUrl);
  // The clean-up: frees what nothing holds (and Result, unless Read handed it over).
  ~TColladaReader();
  TColladaReader(const TColladaReader&) = delete;
  TColladaReader& operator=(const TColladaReader&) = delete;

  // Reads the document; the new root belongs to the caller.
  TX3DRootNode* Read(TStream& Stream);

  std::string BaseUrl;
  std::string Version;
  bool Version14 = false;
  TColladaEffectList Effects;
  std::unordered_map<std::string, TColladaEffect*> Materials;
  TColladaGeometryList Geometries;
  TX3DChildrenList VisualScenes;
  TColladaControllerList Controllers;
  std::unique_ptr<TX3DNodeList> Images;
  TX3DChildrenList Cameras;
  TX3DChildrenList Lights;
  TSwitchNode* LibraryNodesSwitch = nullptr;
  TX3DRootNode* Result = nullptr;

  // Document (X3DLoadInternalCollada.cpp).
  void ReadColladaLibrary13(TDOMElement Library);
  void ReadColladaScene(TDOMElement Scene);
  // Geometry (X3DLoadInternalColladaGeometry.cpp).
  void ReadColladaGeometries(TDOMElement Library);
  // Images, effects, materials (X3DLoadInternalColladaEffects.cpp).
  void ReadColladaImages(TDOMElement Library);
  void ReadColladaEffects(TDOMElement Library);
  void ReadColladaMaterials(TDOMElement Library);
  // Nodes, controllers, instancing (X3DLoadInternalColladaNodes.cpp).
  void ReadColladaVisualScenes(TDOMElement Library);
  void ReadColladaLibraryNodes(TDOMElement Library);
  void ReadColladaControllers(TDOMElement Library);
  // The levels of grouping nodes of the subtree made. A node element read before (at an instance
  // that came first) is not read again: its node is shared here.
  int32_t ReadColladaNode(TAbstractGroupingNode* Parent, TDOMElement NodeElement);
  // Cameras and lights (X3DLoadInternalColladaCameras.cpp).
  void ReadColladaCameras(TDOMElement Library);
  void ReadColladaLights(TDOMElement Library);

 private:
  void ReadColladaGeometry(TDOMElement GeometryElement);
  void ReadColladaNewParam(TDOMElement NewParam, std::unordered_map<std::string, TX3DNode*>& Surfaces,
                           std::unordered_map<std::string, TX3DNode*>& Samplers);
  void ReadColladaShading(TDOMElement Technique, TAppearanceNode* Appearance,
                          const std::unordered_map<std::string, TX3DNode*>& Samplers);
  void ReadColladaInstanceGeometry(TAbstractGroupingNode* Current, TDOMElement Instance);
  void ReadColladaInstanceController(TAbstractGroupingNode* Current, TDOMElement Instance);
  // The node elements of the library nodes, the visual scenes and the old scene, by id.
  void IndexColladaNodes(TDOMElement Root);
  // The levels of the instantiated node (0 when none). The node may be defined anywhere in the
  // document: one not read yet is read here.
  int32_t ReadColladaInstanceNode(TAbstractGroupingNode* Current, TDOMElement Instance);
  // Adds a node read before to Parent, refusing a node being read (it would hold itself).
  int32_t AddColladaReadNode(TAbstractGroupingNode* Parent, TX3DNode* Node, const std::string& Id);
  TSwitchNode* ColladaLibraryNodesSwitch();
  // One level deeper on the current path; EColladaReadError beyond the nesting limit.
  void ColladaEnterLevels(int32_t Levels);
  void ReadColladaInstanceFromList(TAbstractGroupingNode* Current, TDOMElement Instance, const TX3DChildrenList& List);
  void AddColladaGeometryShapes(TAbstractGroupingNode* Parent, TColladaGeometry* Geometry, TDOMElement Instance);
  TAppearanceNode* ColladaBoundAppearance(std::string MaterialName, TDOMElement Instance);
  void ReadColladaNavigationInfo(TGroupNode* Group, const std::string& Id, TDOMElement Projection);

  std::unique_ptr<TXMLDocument> FDocument;
  bool FResultTaken = false;
  // The node elements being read, outermost first, with their Transform nodes: a library node
  // found here is an ancestor of the one instantiating it.
  std::vector<TX3DNode*> FNodePath;
  // The levels of grouping nodes above the node being made, and the height of each node read.
  int32_t FDepth = 0;
  std::unordered_map<TX3DNode*, int32_t> FNodeHeights;
  // Every node element by id (the first of an id), the nodes made of the elements read (or being
  // read), and the elements that are library nodes (made inside LibraryNodesSwitch).
  std::unordered_map<std::string, TDOMElement> FNodeElements;
  std::unordered_map<const void*, TX3DNode*> FNodesRead;
  std::unordered_set<const void*> FLibraryNodeElements;
};

// The format's load function: a new graph owned by the caller.
TX3DRootNode* ReadColladaStream(TStream& Stream, const std::string& BaseUrl);

// Shared readers of the single child Name of Element.
std::string ReadColladaChildText(TDOMElement Element, const std::string& Name);
bool ReadColladaChildFloat(TDOMElement Element, const std::string& Name, double& Value);
bool ReadColladaChildVector3(TDOMElement Element, const std::string& Name, TVector3& Value);
// The single child Name (nil when none or several, the duplicate warned about).
TDOMElement ColladaChild(TDOMElement Element, const std::string& Name);
// The text of Element without a copy when it is one text node (Storage holds it otherwise).
std::string_view ColladaTextView(TDOMElement Element, std::string& Storage);
// The next token of Text from Pos on (space, tab, line feed, carriage return delimit).
std::string_view NextColladaToken(std::string_view Text, size_t& Pos);
// A float token (StrToFloatWithDot's rules and error).
double ColladaTokenToFloat(std::string_view Token);
// An integer token (StrToInt's rules and error).
int32_t ColladaTokenToInt(std::string_view Token);
// The 16 numbers of a matrix or bind_shape_matrix element, row by row.
TMatrix4 ReadColladaMatrix(TDOMElement Element);

// Registers the format (row 5 of the formats table).
void RegisterColladaModelFormat();

}  // namespace tavrel
