// The arrays generator: turns the geometry node of one shape into TGeometryArrays. A generator is
// made for one shape (by the class that ArraysGeneratorClass picks for its geometry), told what
// the caller needs (texture units, fog, bump mapping, faces), asked once for the arrays and freed.
//
// The class tree follows the work: TArraysGenerator does the flow (indexes, the choice between
// indexed drawing and expanded arrays, positions); a chain of layers adds one kind of per-vertex
// value each (texture coordinates, VRML 1.0 material colours, colours, normals, fog coordinates,
// shader attributes, tangents, skin), and the geometry generators at the leaves walk their faces.
// Every layer override calls the inherited operation first.
//
// Indexed drawing (one vertex per coordinate) is kept while every value follows the coordinates;
// per-face values or separate indexes expand the arrays to one vertex per index entry. Values in
// coordinate order are copied in bulk before the walk; only face-dependent and separately indexed
// values are written while walking.
//
// Face ranges (TGeometryArrays.Faces) are always (first position, position after the last) in the
// geometry's index field, whatever the geometry kind.
//
// Wireframe shading draws line pairs; the walk then writes its vertices pair by pair, in the order
// of the line-pair entries, so expanded arrays hold exactly one vertex per entry. Every vertex
// written is checked against the arrays' count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelComponents.h"
#include "base/TavrelLists.h"
#include "math/TavrelTriangles.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"
#include "scene/TavrelInternalGeometryArrays.h"

namespace tavrel {

class TShape;
class TX3DGraphTraverseState;
class TAbstractGeometryNode;
class TAbstractColorNode;
class TX3DNode;
class TMFVec2f;
class TMFVec3f;
class TMFVec4f;
class TMFColor;
class TMFColorRGBA;
class TMFFloat;
class TMFLong;
class TMaterialNode_1;

// A source list too short, or an index past its end, while copying into the arrays.
TAVREL_EXCEPTION(EAssignInterleavedRangeError, Exception);

enum TTexImplementation : int32_t { tcNone, tcAllGenerated, tcTexIndexed, tcCoordIndexed, tcNonIndexed };
enum TMat1Implementation : int32_t {
  miNone,
  miPerVertexCoordIndexed,
  miPerVertexMatIndexed,
  miPerFace,
  miPerFaceMatIndexed
};
enum TNorImplementation : int32_t {
  niNone,
  niOverall,
  niZero,
  niPerPosition,
  niPerCoordinate,
  niPerVertexIndexed,
  niPerFace,
  niPerFaceIndexed
};

class TArraysGenerator : public TObject {
  TAVREL_CLASS(TArraysGenerator, TObject)
 public:
  explicit TArraysGenerator(TShape* Shape);
  ~TArraysGenerator() override;
  TArraysGenerator(const TArraysGenerator&) = delete;
  TArraysGenerator& operator=(const TArraysGenerator&) = delete;

  // Texture units the renderer will sample.
  int32_t TexCoordsNeeded = 0;
  bool FogVolumetric = false;
  TVector3 FogVolumetricDirection;
  float FogVolumetricVisibilityStart = 0;
  bool BumpMappingUsed = false;
  int32_t BumpMappingTextureCoordinatesId = 0;
  // Fill TGeometryArrays.Faces.
  bool FacesNeeded = false;

  // The new arrays, owned by the caller. May raise EAssignInterleavedRangeError.
  std::unique_ptr<TGeometryArrays> GenerateArrays();
  // The same, but geometry whose lists do not fit together (fewer normals than its vertices)
  // gives a warning and empty arrays: the shape is left out, the frame goes on.
  std::unique_ptr<TGeometryArrays> GenerateArraysOrWarn();

  TShape* Shape() const { return FShape; }
  TX3DGraphTraverseState* State() const { return FState; }
  TAbstractGeometryNode* Geometry() const { return FGeometry; }

 protected:
  // Writes one vertex; IndexNum is a position in CoordIndex (a coordinate number without one).
  virtual void GenerateVertex(int32_t IndexNum);
  virtual void GenerateCoordinate() = 0;
  virtual void GenerateCoordinateBegin() {}
  virtual void GenerateCoordinateEnd() {}
  // One face or primitive: positions BeginIndex to EndIndex - 1.
  virtual void GenerateCoordsRange(int32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex);
  virtual void PrepareIndexesPrimitives() = 0;
  virtual void PrepareAttributes(bool& AllowIndexed);

  // --- the copies

  void AssignToInterleaved(const char* InfoName, void* Target, int32_t TargetStride, int32_t TargetCount,
                           const void* Source, int32_t ItemSize, int64_t SourceCount);
  void AssignToInterleavedIndexed(const char* InfoName, void* Target, int32_t TargetStride, int32_t TargetCount,
                                  const void* Source, int32_t ItemSize, int64_t SourceCount,
                                  const TUInt32List& Indexes);
  static void AssignToInterleavedConstant(void* Target, int32_t TargetStride, int32_t Count, const void* Value,
                                          int32_t ItemSize);
  // Arrays.Count items: by CoordIndexPositions (ByPosition), in order (preserving the geometry
  // order), or through IndexesFromCoordIndex.
  void AssignToInterleavedArrays(const char* InfoName, void* Target, int32_t TargetStride, const void* Source,
                                 int32_t ItemSize, int64_t SourceCount, bool ByPosition);
  void AssignCoordinate(const char* InfoName, int32_t Offset, const void* Source, int32_t ItemSize,
                        int64_t SourceCount, bool ByPosition);
  void AssignAttribute(const char* InfoName, int32_t Offset, const void* Source, int32_t ItemSize,
                       int64_t SourceCount, bool ByPosition);

  // --- reading the geometry

  // The coordinate at a position (through CoordIndex; a missing one is the zero vector).
  TVector3 GetVertex(int32_t IndexNum);
  // Positions in CoordIndex, or coordinates without one.
  int32_t CoordCount() const;
  // The CoordIndex value at a position (range-checked: 0 when missing).
  int32_t CoordIndexAt(int32_t IndexNum) const;
  // Faces or primitives in order: runs of non-negative CoordIndex values, or the geometry's
  // counts. FaceNumber counts every face of the index field, empty ones included.
  void MakeCoordRanges(const std::function<void(int32_t RangeNumber, int32_t FaceNumber, int32_t BeginIndex,
                                                int32_t EndIndex)>& Handler);
  bool WireframeShading();
  // Lines, unlit in the material's emissive-like colour.
  void PrepareWireframe();
  // ForceUnlit in the state's emissive-like colour and opacity, or white.
  void ForceUnlitEmissive();
  // The coordIndex values at the position pairs of WirePositions, or the positions themselves
  // as Arrays.Indexes without a CoordIndex.
  void PutWirePositions();
  void AddFace(int32_t FirstIndex, int32_t PastLastIndex, int64_t Entries);

  TShape* FShape;
  TX3DGraphTraverseState* FState;
  TAbstractGeometryNode* FGeometry;
  int32_t CurrentRangeNumber = 0;
  // Of the face being walked among all faces of the index field (empty ones included).
  int32_t CurrentFaceNumber = 0;
  TMFVec3f* Coord = nullptr;
  std::unique_ptr<TUInt32List> IndexesFromCoordIndex;
  std::unique_ptr<TUInt32List> CoordIndexPositions;
  int32_t ArrayIndexNum = -1;
  std::unique_ptr<TGeometryArrays> Arrays;
  TMFLong* CoordIndex = nullptr;
  // Positions in pairs, for wireframe shading.
  std::unique_ptr<TUInt32List> WirePositions;
  bool Wireframe = false;
};

class TAbstractTextureCoordinateGenerator : public TArraysGenerator {
  TAVREL_CLASS(TAbstractTextureCoordinateGenerator, TArraysGenerator)
 public:
  explicit TAbstractTextureCoordinateGenerator(TShape* Shape);
  TTexImplementation TexImplementation() const { return FTexImplementation; }

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateCoordinateBegin() override;
  void GenerateVertex(int32_t IndexNum) override;
  // Missing components 0, the fourth 1; false without coordinates on the unit.
  bool GetTextureCoord(int32_t IndexNum, int32_t TextureUnit, TVector4& TexCoord);
  bool GetTextureCoord2D(int32_t IndexNum, int32_t TextureUnit, TVector2& TexCoord);

  TTexImplementation FTexImplementation = tcNone;
  std::vector<TMFVec2f*> TexCoordArray2D;
  std::vector<TMFVec3f*> TexCoordArray3D;
  std::vector<TMFVec4f*> TexCoordArray4D;
  TX3DNode* TexCoordNode = nullptr;
  TMFLong* TexCoordIndex = nullptr;

 private:
  void AddUnitsFromNode(TX3DNode* Node, bool UnitTexture3D);
  void AddUnit(TX3DNode* Node, int32_t Unit, bool UnitTexture3D);
  void SetBounds2D(int32_t Unit);
  void SetBounds3D(int32_t Unit);
  void SetProjector(TX3DNode* Node, int32_t Unit);
  void AddGeneratedUnit(TTexCoordGeneration Generation, int32_t Unit);
  bool Texture3DUsed();
  void GrowSources(int32_t Units);
  bool FGeneratedWarned = false;
};

class TAbstractMaterial1Generator : public TAbstractTextureCoordinateGenerator {
  TAVREL_CLASS(TAbstractMaterial1Generator, TAbstractTextureCoordinateGenerator)
 public:
  using TAbstractTextureCoordinateGenerator::TAbstractTextureCoordinateGenerator;

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateCoordsRange(int32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex) override;
  void GenerateVertex(int32_t IndexNum) override;
  TVector4 GetMaterial1Color(int32_t MaterialNum);

  TMat1Implementation Mat1Implementation = miNone;
  TVector4 FaceMaterial1Color;
  TMFLong* MaterialIndex = nullptr;
  int32_t MaterialBinding = 0;
};

class TAbstractColorGenerator : public TAbstractMaterial1Generator {
  TAVREL_CLASS(TAbstractColorGenerator, TAbstractMaterial1Generator)
 public:
  using TAbstractMaterial1Generator::TAbstractMaterial1Generator;

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateCoordinateBegin() override;
  void GenerateCoordsRange(int32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex) override;
  void GenerateVertex(int32_t IndexNum) override;
  // ColorNode, ColorRGB and ColorRGBA from a Color or ColorRGBA node (nullptr: none).
  void SetColorNode(TX3DNode* Node);

  TVector4 FaceColor;
  TVector3 FaceColorRGB;
  TMFColor* ColorRGB = nullptr;
  TMFColorRGBA* ColorRGBA = nullptr;
  bool ColorPerVertex = true;
  TMFLong* ColorIndex = nullptr;
  TAbstractColorNode* ColorNode = nullptr;
};

class TAbstractNormalGenerator : public TAbstractColorGenerator {
  TAVREL_CLASS(TAbstractNormalGenerator, TAbstractColorGenerator)
 public:
  using TAbstractColorGenerator::TAbstractColorGenerator;
  TNorImplementation NorImplementation() const { return FNorImplementation; }

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateCoordinateBegin() override;
  void GenerateCoordsRange(int32_t RangeNumber, int32_t BeginIndex, int32_t EndIndex) override;
  void GenerateVertex(int32_t IndexNum) override;
  virtual TVector3 GetNormal(int32_t IndexNum, int32_t RangeNumber);
  virtual bool HasFlatNormals() const;
  // The normals the shape computes and caches: flat (0), crease-angle, or smooth (pi and more),
  // as the automatic normals of face sets are chosen; the shape's convexity is the geometry's.
  void AutomaticNormals(float CreaseAngle);
  void SmoothNormals();
  // A face's entry in per-face normals.
  int32_t FaceNormalNumber(int32_t RangeNumber) const;
  // The sources of the VRML 1.0 indexed geometry: texture-coordinate, material and normal
  // indexes, the material binding, the state's normals and their binding.
  void Vrml1Sources();

  TVector3 FaceNormal;
  TMFLong* NormalIndex = nullptr;
  const TVector3List* Normals = nullptr;
  bool FromCcw = true;
  TNorImplementation FNorImplementation = niNone;
  // Per-face normals are numbered by every face of the index field, empty ones included.
  bool NormalsByFaceNumber = false;

 private:
  TVector3 NormalAt(int64_t Index) const;
};

class TAbstractFogGenerator : public TAbstractNormalGenerator {
  TAVREL_CLASS(TAbstractFogGenerator, TAbstractNormalGenerator)
 public:
  explicit TAbstractFogGenerator(TShape* Shape);

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateVertex(int32_t IndexNum) override;
  TMFFloat* FogCoordValues = nullptr;
};

class TAbstractShaderAttribGenerator : public TAbstractFogGenerator {
  TAVREL_CLASS(TAbstractShaderAttribGenerator, TAbstractFogGenerator)
 public:
  explicit TAbstractShaderAttribGenerator(TShape* Shape);

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateCoordinateBegin() override;

 private:
  struct TAttribPair {
    TX3DNode* Node = nullptr;
    TGeometryAttrib* Attrib = nullptr;
  };
  std::vector<TAttribPair> FAttribs;
};

class TAbstractBumpMappingGenerator : public TAbstractShaderAttribGenerator {
  TAVREL_CLASS(TAbstractBumpMappingGenerator, TAbstractShaderAttribGenerator)
 public:
  using TAbstractShaderAttribGenerator::TAbstractShaderAttribGenerator;

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateCoordinateBegin() override;
  void GenerateVertex(int32_t IndexNum) override;
  // The tangent of the face whose three positions are given.
  void CalculateTangentVectors(int32_t TriangleIndex1, int32_t TriangleIndex2, int32_t TriangleIndex3);

  TVector4 FaceTangent{1, 0, 0, 1};
  bool CalculateTangents = false;
  const TVector4List* Tangents = nullptr;
};

class TAbstractSkinWeightsJointsGenerator : public TAbstractBumpMappingGenerator {
  TAVREL_CLASS(TAbstractSkinWeightsJointsGenerator, TAbstractBumpMappingGenerator)
 public:
  using TAbstractBumpMappingGenerator::TAbstractBumpMappingGenerator;

 protected:
  void PrepareAttributes(bool& AllowIndexed) override;
  void GenerateCoordinateBegin() override;

 private:
  TVector4List* FSkinWeights = nullptr;
  TInt32List* FSkinJoints = nullptr;
};

// --- geometry kinds

class TPointSet_1Generator : public TArraysGenerator {
  TAVREL_CLASS(TPointSet_1Generator, TArraysGenerator)
 public:
  using TArraysGenerator::TArraysGenerator;

 protected:
  void PrepareIndexesPrimitives() override;
  void GenerateCoordinate() override;
  void GenerateCoordinateBegin() override;
};

class TPointSetGenerator : public TAbstractColorGenerator {
  TAVREL_CLASS(TPointSetGenerator, TAbstractColorGenerator)
 public:
  explicit TPointSetGenerator(TShape* Shape);

 protected:
  void PrepareIndexesPrimitives() override;
  void GenerateCoordinate() override;
  void GenerateCoordinateBegin() override;
};

// The X3D composed geometry's common sources (colour, normal, tangent, ccw).
class TAbstractCompleteGenerator : public TAbstractSkinWeightsJointsGenerator {
  TAVREL_CLASS(TAbstractCompleteGenerator, TAbstractSkinWeightsJointsGenerator)
 public:
  using TAbstractSkinWeightsJointsGenerator::TAbstractSkinWeightsJointsGenerator;

 protected:
  void GenerateVertex(int32_t IndexNum) override;
  TVector3 GetNormal(int32_t IndexNum, int32_t RangeNumber) override;
  // Colour node, tangents and ccw from an X3D composed geometry; normals: the normal node with
  // Given, or the smooth ones (normalPerVertex) with Smooth, or face normals computed on the way.
  void ComposedSources(TNorImplementation Given, TNorImplementation Smooth);
  // The computed face normal (only without other normals), negated when Negate.
  void ComputeFaceNormal(int32_t A, int32_t B, int32_t C, bool Negate);
  void ComputeQuadNormal(int32_t I);
  // Generates the pairs of WirePositions from position Begin to End - 1.
  void GenerateWirePairs(int64_t Begin, int64_t End);
  TVector3 ComputedFaceNormal;
};

class TTriangleSetGenerator : public TAbstractCompleteGenerator {
  TAVREL_CLASS(TTriangleSetGenerator, TAbstractCompleteGenerator)
 public:
  explicit TTriangleSetGenerator(TShape* Shape);

 protected:
  void PrepareIndexesPrimitives() override;
  void GenerateCoordinate() override;

 private:
  bool FQuads = false;
};

// Fans and strips: ranges of positions.
class TTriangleFanSetGenerator : public TAbstractCompleteGenerator {
  TAVREL_CLASS(TTriangleFanSetGenerator, TAbstractCompleteGenerator)
 public:
  explicit TTriangleFanSetGenerator(TShape* Shape);

 protected:
  void PrepareIndexesPrimitives() override;
  void GenerateCoordinate() override;
  virtual bool Strip() const { return false; }
  // VRML 1.0 culling and winding (strips of an IndexedTriangleMesh).
  bool FVrml1 = false;
  bool FVrml1Ccw = true;
  bool FVrml1Solid = false;
};

class TTriangleStripSetGenerator : public TTriangleFanSetGenerator {
  TAVREL_CLASS(TTriangleStripSetGenerator, TTriangleFanSetGenerator)
 public:
  explicit TTriangleStripSetGenerator(TShape* Shape);

 protected:
  bool Strip() const override { return true; }
  void GenerateCoordinateBegin() override;
};

class TQuadSetGenerator : public TAbstractCompleteGenerator {
  TAVREL_CLASS(TQuadSetGenerator, TAbstractCompleteGenerator)
 public:
  explicit TQuadSetGenerator(TShape* Shape);

 protected:
  void PrepareIndexesPrimitives() override;
  void GenerateCoordinate() override;
};

class TAbstractLineSetGenerator : public TAbstractSkinWeightsJointsGenerator {
  TAVREL_CLASS(TAbstractLineSetGenerator, TAbstractSkinWeightsJointsGenerator)
 public:
  using TAbstractSkinWeightsJointsGenerator::TAbstractSkinWeightsJointsGenerator;

 protected:
  void PrepareIndexesPrimitives() override;
  void GenerateCoordinate() override;
  TGeometryPrimitiveKind LinePrimitive = pkLineStrip;
};

class TLineSetGenerator : public TAbstractLineSetGenerator {
  TAVREL_CLASS(TLineSetGenerator, TAbstractLineSetGenerator)
 public:
  explicit TLineSetGenerator(TShape* Shape);

 protected:
  void GenerateCoordinateBegin() override;
};

class TIndexedLineSet_1Generator : public TAbstractLineSetGenerator {
  TAVREL_CLASS(TIndexedLineSet_1Generator, TAbstractLineSetGenerator)
 public:
  explicit TIndexedLineSet_1Generator(TShape* Shape);
};

class TAbstractIndexedFaceSetGenerator : public TAbstractSkinWeightsJointsGenerator {
  TAVREL_CLASS(TAbstractIndexedFaceSetGenerator, TAbstractSkinWeightsJointsGenerator)
 public:
  using TAbstractSkinWeightsJointsGenerator::TAbstractSkinWeightsJointsGenerator;

 protected:
  void PrepareIndexesPrimitives() override;
  void GenerateCoordinate() override;
  // The triangles of a non-convex face, as positions (offset by Begin).
  void FaceTriangles(int32_t Begin, int32_t End, std::vector<int32_t>& Triangles);
  bool Convex = true;
  float CreaseAngle = 0;

 private:
  std::vector<int32_t> FTriangles;
  std::vector<int32_t> FFaceIndices;
};

class TIndexedFaceSetGenerator : public TAbstractIndexedFaceSetGenerator {
  TAVREL_CLASS(TIndexedFaceSetGenerator, TAbstractIndexedFaceSetGenerator)
 public:
  explicit TIndexedFaceSetGenerator(TShape* Shape);
};

class TIndexedFaceSet_1Generator : public TAbstractIndexedFaceSetGenerator {
  TAVREL_CLASS(TIndexedFaceSet_1Generator, TAbstractIndexedFaceSetGenerator)
 public:
  explicit TIndexedFaceSet_1Generator(TShape* Shape);

 protected:
  void GenerateCoordinateBegin() override;

 private:
  bool FCcw = true;
  bool FSolid = false;
};

// --- choosing the generator

struct TArraysGeneratorClassInfo {
  const char* ClassName;
  std::unique_ptr<TArraysGenerator> (*Create)(TShape* Shape);
  // The generator computes tangents.
  bool BumpMappingAllowed;
};
using TArraysGeneratorClass = const TArraysGeneratorClassInfo*;

// The generator class for a geometry node, nullptr when the node type has none.
TArraysGeneratorClass ArraysGeneratorClass(TAbstractGeometryNode* Geometry);

namespace internal {
// The VRML 1.0 sources every VRML 1.0 indexed geometry shares: ShapeHints' winding, culling,
// convexity and crease angle.
struct TVrml1Hints {
  bool Ccw = true;
  bool Solid = false;
  bool Convex = false;
  float CreaseAngle = 0.5f;
};
TVrml1Hints Vrml1Hints(TX3DGraphTraverseState* State);

// The triangles of one non-convex face: positions Begin to End - 1 of Index, whose values name
// Points, cut by the triangulation; each triangle as three positions in Index. Faces is scratch.
void FaceSetFaceTriangles(const TInt32List& Index, const TVector3List& Points, int32_t Begin, int32_t End,
                          std::vector<int32_t>& Faces, const std::function<void(const TVector3Integer&)>& Triangle);

// How many triangles the shape's arrays (BuildGeometryArrays) hold, so as many as LocalTriangulate
// delivers, counted without building them: none in wireframe or when an index names a coordinate
// past the points (the arrays are empty then), face sets as their faces are cut (a collinear
// corner drops its triangle), fans and strips over the ranges the generator draws, and the
// fallback face (two triangles) of a geometry without a generator whose local box is not empty.
int64_t ArraysTrianglesCount(TShape* Shape);
}  // namespace internal

}  // namespace tavrel
