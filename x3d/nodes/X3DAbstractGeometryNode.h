// The base of every node that may stand in a Shape's "geometry": the questions the scene runtime
// asks each geometry (boxes, counts, which fields hold coordinates, colours, normals, texture
// coordinates), answered in a way that serves coordinate-based geometry and geometry with a proxy.
// Included by x3d/nodes/generated/X3DNodesAbstract.h after the class it builds on; include that.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "math/TavrelBoxes.h"

namespace tavrel {

class TAbstractColorNode;
class TAbstractSingleTextureCoordinateNode;
class TMFColor;
class TMFColorRGBA;
class TMFFloat;
class TMFInt32;
class TMFVec3f;
class TShapeNode;
class TX3DGraphTraverseState;

TAVREL_EXCEPTION(ENotCoordinateBasedNode, EX3DError);

// Tessellation of the primitives: used when a node's "slices" is below 3 or its "stacks" below 1.
extern int32_t DefaultSlices;
extern int32_t DefaultStacks;
// A proxy that would need more vertices warns and is not built (no file can exhaust memory).
inline constexpr int64_t X3DProxyMaxVertices = int64_t(1) << 24;

// One range of indices, EndIndex exclusive: positions in the index list for indexed geometry,
// coordinate numbers otherwise.
using TCoordRangeHandler = std::function<void(uint32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex)>;
// One polygon (or triangle) as coordinate numbers.
using TIndexedPolygonHandler = std::function<void(std::span<const uint32_t> Indexes)>;

class TAbstractGeometryNode : public TAbstractGeometryNodeGen {
  TAVREL_X3D_NODE(TAbstractGeometryNode, TAbstractGeometryNodeGen)
 public:
  explicit TAbstractGeometryNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());

  // Nodes without a coordinate index that split their coordinates by counts answer TRUE.
  virtual bool InternalCoordRangesCounts(const TInt32List*& Counts, std::string& PrimitiveNoun,
                                         std::string& CountCaption, int32_t& MinCount);
  // In scene coordinates (the state's transformation) and in the node's own. Without a declared
  // Shape box, coordinates or proxy, each base operation falls back on the other; a node that
  // overrides neither gets the empty box.
  virtual TBox3D BoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                             const TX3DGraphTraverseState* ProxyState);
  virtual TBox3D LocalBoundingBox(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                  const TX3DGraphTraverseState* ProxyState);
  virtual uint32_t VerticesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                 const TX3DGraphTraverseState* ProxyState);
  virtual uint32_t TrianglesCount(const TX3DGraphTraverseState& State, TAbstractGeometryNode* ProxyGeometry,
                                  const TX3DGraphTraverseState* ProxyState);
  // FALSE: not coordinate-based. TRUE with Coord nullptr: coordinate-based without usable points.
  virtual bool CoordPoints(const TX3DGraphTraverseState& State, TMFVec3f*& Coord);
  virtual TSFNode* CoordField() const { return nullptr; }
  virtual bool SkinWeightsJoints(TVector4List*& Weights, TInt32List*& Joints);
  virtual TSFNode* NormalField() const { return nullptr; }
  virtual TSFNode* TangentField() const { return nullptr; }
  // The coordinate index list: an MFInt32 field, or the MFLong one of VRML 1.0 geometry.
  virtual TMFLong* CoordIndexField() const { return nullptr; }
  virtual void Polygonize(const TX3DGraphTraverseState& State, const TIndexedPolygonHandler& PolygonHandler);
  virtual bool TexCoordNode(const TX3DGraphTraverseState& State, TX3DNode*& TexCoord);
  virtual TSFNode* TexCoordField() const { return nullptr; }
  // A simpler geometry the runtime processes instead; the caller owns it. May replace State.
  virtual TAbstractGeometryNode* Proxy(TX3DGraphTraverseState*& State);
  virtual TMFFloat* FogCoordValues() const { return nullptr; }
  virtual TMFNode* AttribField() const { return nullptr; }
  virtual TSFNode* ColorField() const { return nullptr; }
  virtual TSFBool* SolidField() const { return nullptr; }
  virtual TSFBool* ConvexField() const { return nullptr; }
  virtual bool AutoGeneratesTexCoords() const { return false; }
  virtual bool Lit() const { return true; }
  // Whether lighting applies to the geometry as State shows it (what the renderer asks): Lit()
  // unless the geometry takes its normals from the state.
  virtual bool LitInState(const TX3DGraphTraverseState& State) const { return Lit(); }
  virtual TX3DNode* FontTextureNode() { return nullptr; }

  // Builds the node with a Shape holding it; the caller owns the Shape.
  template <typename T>
  static T* CreateWithShape(const std::string& Name, const std::string& BaseUrl, TShapeNode*& Shape) {
    T* Node = new T(Name, BaseUrl);
    Shape = ShapeHolding(Node);
    return Node;
  }
  // A new Shape with empty name and base URL whose "geometry" is Geometry.
  static TShapeNode* ShapeHolding(TAbstractGeometryNode* Geometry);

  TMFVec3f* CoordPointsOrRaise(const TX3DGraphTraverseState& State);
  void InternalMakeCoordRanges(const TX3DGraphTraverseState& State, const TCoordRangeHandler& RangeHandler);
  TX3DNode* FindTextureMapping(const std::string& Mapping, int32_t& TexCoordIndex, bool WarnIfNotFound);
  TX3DNode* FindTextureMapping(const std::string& Mapping, bool WarnIfNotFound);
  bool GetSolid() const;
  void SetSolid(bool Value);
  bool GetConvex() const;
  TAbstractColorNode* GetColor() const;
  TMFColor* GetColorRGB() const;
  TMFColorRGBA* GetColorRGBA() const;
  const TVector3List* NormalItems() const;
  const TVector4List* TangentItems() const;
  void TexCoordAxes(const TVector3& BoxSize, int32_t& AxisS, int32_t& AxisT);
  // Whether TexCoordAxes has chosen the axes (they are the node's for its lifetime then).
  bool TexCoordAxesKnown() const { return FTexCoordAxesKnown; }

  // The coordinate count of Coord as the counts operations answer it.
  static uint32_t PointsCount(const TMFVec3f* Coord);

  // While a skin animates the geometry on the CPU: its unskinned points, normals and tangents
  // (nullptr otherwise).
  std::unique_ptr<TVector3List> InternalSkinRestCoords;
  std::unique_ptr<TVector3List> InternalSkinRestNormals;
  std::unique_ptr<TVector4List> InternalSkinRestTangents;

 private:
  bool FTexCoordAxesKnown = false;
  uint8_t FTexCoordAxisS = 0;
  uint8_t FTexCoordAxisT = 0;
  bool FBuiltInSolid = true;
  bool FBuiltInConvex = true;
  bool FTextureMappingWarned = false;
};

// Sum over the runs of Indexes separated by -1 of max(0, run length - 2), in 64 bits, clamped.
uint32_t X3DIndexedRunsTrianglesCount(const TInt32List& Indexes);

}  // namespace tavrel
