// Converting an IFC model into an X3D node graph: the mapping that carries one conversion, the
// groups of a product's representations, the metadata the conversion writes and the recolouring
// of a subtree's shapes. The conversions of objects, placements and items are members of the IFC
// classes (ifc/hand/); they live in TavrelIfcX3D.cpp (objects, placements, representations) and
// TavrelIfcX3DGeometry.cpp (curves, profiles, solids, face sets, text, mapped items).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ifc/TavrelIfc.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TX3DNode;
class TX3DRootNode;
class TAbstractShapeNode;
class TAbstractChildNode;
class TAppearanceNode;
class TGroupNode;
class TTransformNode;
class TFontStyleNode;
enum TX3DFontJustify : uint8_t;

// A dictionary keyed by object identity that enumerates its pairs in insertion order (a replaced
// value keeps its place), so a conversion repeats its output.
template <class K, class V>
class TIfcIdentityMap {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void Put(K Key, V Value) {
    auto [It, Added] = FIndex.try_emplace(Key, FItems.size());
    if (Added)
      FItems.emplace_back(Key, Value);
    else
      FItems[It->second].second = Value;
  }
  // Null when missing.
  V Find(K Key) const {
    auto It = FIndex.find(Key);
    return It == FIndex.end() ? nullptr : FItems[It->second].second;
  }
  const std::pair<K, V>& Pair(int32_t Index) const { return FItems[static_cast<size_t>(Index)]; }

 private:
  std::vector<std::pair<K, V>> FItems;
  std::unordered_map<K, size_t> FIndex;
};

// One conversion of an IFC model into X3D nodes.
class TTavrelIfcMapping : public TObject {
  TAVREL_CLASS(TTavrelIfcMapping, TObject)

 public:
  // Aggregations, containments and openings nested deeper than this end the build with
  // EInvalidIfc.
  static constexpr int32_t MaxNesting = 200;
  // So do placements whose chain of PlacementRelTo is longer than this: the transforms would nest
  // as deep (as deep as an X3D file may nest its nodes).
  static constexpr int32_t MaxPlacementNesting = 1000;

  TTavrelIfcMapping() = default;
  // Unhooks the shapes still registered (a shape freed later calls nothing here) and frees a root
  // that nobody took.
  ~TTavrelIfcMapping() override;
  TTavrelIfcMapping(const TTavrelIfcMapping&) = delete;
  TTavrelIfcMapping& operator=(const TTavrelIfcMapping&) = delete;

  // Given to every node the conversion makes (with an empty node name); empty until Load.
  const std::string& BaseUrl() const { return FBaseUrl; }
  // The root made by the last Load, still held by the mapping; null before.
  TX3DRootNode* RootNode() const { return FRootNode; }
  // Hands the root over: the caller owns it, the mapping forgets it.
  TX3DRootNode* TakeRootNode();

  // Which product each registered shape was built for (neither side owned).
  const std::unordered_map<TAbstractShapeNode*, TIfcProduct*>& ShapeToProduct() const { return FShapeToProduct; }
  // The transform of each placement met, and the PlacementRelTo of each such transform; both
  // exist only while BuildRootNode runs (null otherwise).
  TIfcIdentityMap<TIfcObjectPlacement*, TTransformNode*>* PlacementToNode() const { return FPlacementToNode; }
  TIfcIdentityMap<TTransformNode*, TIfcObjectPlacement*>* NodeToPlacement() const { return FNodeToPlacement; }

  // Records Shape -> Product and hooks the shape's destruction; nothing when Product is null.
  void RegisterShape(TAbstractShapeNode* Shape, TIfcProduct* Product);
  // The destruction hook of registered shapes.
  void ShapeNodeFreed(TX3DNode* Node);

  // BaseUrl := BaseUrl, then RootNode := BuildRootNode. A root of an earlier Load that nobody took
  // is freed. Raises what the build raises (RootNode then unchanged, the partial graph freed).
  void Load(TIfcFile& IfcFile, const std::string& BaseUrl);
  // The root of the whole model with the placements re-parented to follow PlacementRelTo; the
  // caller owns it. EInvalidIfc "IFC file does not contain any TIfcProject" without a project.
  TX3DRootNode* BuildRootNode(TIfcFile& IfcFile);
  // Moves every recorded transform under the transform of its PlacementRelTo, first making
  // transforms for placements that only others name.
  void ResolvePlacementRelTo(TX3DRootNode* Root);

  // The guards of one object build: false (with a warning) when Obj is already being built, or
  // EInvalidIfc when the nesting is too deep. EndBuild pairs a true BeginBuild.
  bool BeginBuild(const TIfcObjectDefinition* Obj);
  // The same for a representation item that builds the items it names (a Boolean result, a
  // trimmed curve, a mapped item, a curve collection), so that an item inside itself ends.
  bool BeginBuild(const TIfcRepresentationItem* Item);
  void EndBuild(const TIfcPersistent* Obj);

 private:
  void AddTransformForPlacement(TX3DRootNode* Root, TIfcObjectPlacement* Placement);

  std::string FBaseUrl;
  TX3DRootNode* FRootNode = nullptr;
  std::unordered_map<TAbstractShapeNode*, TIfcProduct*> FShapeToProduct;
  TIfcIdentityMap<TIfcObjectPlacement*, TTransformNode*>* FPlacementToNode = nullptr;
  TIfcIdentityMap<TTransformNode*, TIfcObjectPlacement*>* FNodeToPlacement = nullptr;
  // The objects and items being built, outermost first.
  std::unordered_set<const TIfcPersistent*> FBuilding;
  bool EnterBuild(const TIfcPersistent* Obj);
};

// The groups of a product's representations (new nodes the caller owns); Product and both
// appearances go unchanged to every item's BuildNode.
TGroupNode* BuildNode(const TIfcProductRepresentation& Representation, TTavrelIfcMapping& Mapping,
                      TIfcProduct* Product, TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance);
TGroupNode* BuildNode(const TIfcRepresentationList& List, TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                      TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance);
TGroupNode* BuildNode(const TIfcRepresentationItemList& List, TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                      TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance);
// The curve of a grid axis, or null without one.
TAbstractChildNode* BuildNode(const TIfcGridAxis& Axis, TTavrelIfcMapping& Mapping, TIfcProduct* Product,
                              TAppearanceNode* SurfaceAppearance, TAppearanceNode* CurveAppearance);
// The groups of the relationships that collect objects (new nodes the caller owns).
TGroupNode* BuildNode(const TIfcRelAggregates& Rel, TTavrelIfcMapping& Mapping);
TGroupNode* BuildNode(const TIfcRelContainedInSpatialStructure& Rel, TTavrelIfcMapping& Mapping);
TGroupNode* BuildNode(const TIfcRelVoidsElement& Rel, TTavrelIfcMapping& Mapping);
// The root with the header in its meta and the project's transform as its only child.
TX3DRootNode* BuildNode(const TIfcFile& File, TTavrelIfcMapping& Mapping);

// Key = Value in the root's meta map, or as string metadata of another node; nothing for an
// empty Value.
void SetIfcMetadata(TX3DNode* Node, const std::string& Key, const std::string& Value);
// Recolours every Shape of the subtree (following only the children of grouping nodes): main
// colour times ColorMultiplier, opacity at most MaxOpacity, optionally wireframe with the
// emissive colour set to the main colour. A shape without appearance or material gets an unlit
// one. Each distinct material is changed once per call, however many shapes share it.
void AdjustShapesAppearance(TX3DNode* Node, const TVector3& ColorMultiplier, float MaxOpacity, bool Wireframe);

// Where a text box is anchored along one axis: not given, at the low end (left, bottom), in the
// middle, at the high end (right, top).
enum class TAlignEdge : uint8_t { None, Low, Middle, High };

// A new FontStyle (the caller owns it) for text written along Path, justified by BoxAlignment
// ("center" or "<vertical>-<horizontal>"; empty for none). EInternalError for a Path outside
// its enumeration.
TFontStyleNode* TextLiteralFontStyle(const std::string& BaseUrl, TIfcTextPath Path, const std::string& BoxAlignment);
// The justification that anchors text at Edge when it runs forward (or backward) along that
// axis; Default for TAlignEdge::None. EInternalError for an Edge outside its enumeration.
TX3DFontJustify EdgeToJustify(TAlignEdge Edge, bool Forward, TX3DFontJustify Default);
// The (horizontal, vertical) edges of a box alignment, trimmed and read ignoring case; a word
// that names no edge warns and leaves its edge None.
std::pair<TAlignEdge, TAlignEdge> ParseBoxAlignment(const std::string& BoxAlignment);

}  // namespace tavrel
