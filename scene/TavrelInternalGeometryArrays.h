// Geometry arrays: one shape's geometry in a form independent of the renderer, ready to be
// copied into GPU buffers. A primitive kind, optional 32-bit indexes and two interleaved blocks
// of per-vertex data:
//
// - the coordinate block: per vertex the position (bytes 0-11) and the normal (12-23), and,
//   after AddTangent, a tangent of four floats at TangentOffset (24), 40 bytes in all;
// - the attribute block: every other per-vertex value (texture coordinates, colour, fog
//   coordinate, shader attributes, skin weights and joints), each at its own offset, in the
//   order in which it was added.
//
// Each block is one allocation with a fixed stride, so one GPU buffer per block is filled by one
// copy and bound with strides and offsets. The arrays know nothing of X3D nodes.
//
// Speed: the class only lays memory out. Its per-vertex address routines are inline additions
// and the blocks grow by one reallocation per SetCount; the costs lie in whoever fills and
// uploads the blocks, which their own benchmarks measure, so it has no benchmark of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TFaceIndexList;

enum TGeometryPrimitiveKind : uint8_t {
  pkTriangles,
  pkTriangleFan,
  pkTriangleStrip,
  pkLineStrip,
  pkLineLoop,
  pkLines,
  pkPoints
};

enum TGeometryColorType : uint8_t { ctNone, ctRgb, ctRgbAlpha };

// How a texture unit gets its coordinates. Every value but tgExplicit is computed on the GPU and
// takes no room in the attribute block.
enum TTexCoordGeneration : int32_t {
  tgExplicit,
  tgBounds2D,
  tgBounds3D,
  tgSphere,
  tgCoord,
  tgCoordEye,
  tgCameraSpaceNormal,
  tgWorldSpaceNormal,
  tgCameraSpaceReflectionVector,
  tgWorldSpaceReflectionVector,
  tgProjection,
  tgMirror
};

enum TGeometryAttribType : uint8_t { gaFloat, gaVector2, gaVector3, gaVector4, gaMatrix3, gaMatrix4 };

// "float", "vec2", "vec3", "vec4", "mat3", "mat4".
const char* GeometryAttribTypeName(TGeometryAttribType AttribType);
// The bytes one value of the type takes in the attribute block (4, 8, 12, 16, 36, 64).
int32_t GeometryAttribTypeSize(TGeometryAttribType AttribType);

// The projector's matrix of a tgProjection unit.
using TGetProjectorMatrix = TDelegate<TMatrix4()>;

// The coordinates of one texture unit.
struct TGeometryTexCoord {
  TTexCoordGeneration Generation = tgExplicit;
  // S, T and R: a generated coordinate's components are the dot products of (x, y, z, 1) with
  // them (tgBounds2D, tgBounds3D).
  TVector4 GenerationVectors[3];
  // Empty unless the unit is tgProjection.
  TGetProjectorMatrix GenerationProjectorMatrix;
  // 2, 3 or 4.
  uint8_t Dimensions = 0;
  // Of an explicit coordinate in the attribute item.
  int32_t Offset = 0;
};

// One named shader attribute in the attribute block.
struct TGeometryAttrib {
  std::string Name;
  // Needed by the engine itself, as against one from a user's shader node.
  bool Internal = false;
  TGeometryAttribType AttribType = gaFloat;
  int32_t Offset = 0;
};

// Owns its attributes.
class TGeometryAttribList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TGeometryAttrib* operator[](int32_t Index) const { return FItems[static_cast<size_t>(Index)].get(); }
  // Takes Item over; returns it.
  TGeometryAttrib* Add(std::unique_ptr<TGeometryAttrib> Item);
  // The first attribute named exactly Name (case-sensitive), or nullptr.
  TGeometryAttrib* Find(const std::string& Name) const;

 private:
  std::vector<std::unique_ptr<TGeometryAttrib>> FItems;
};

class TGeometryArrays {
 public:
  TGeometryArrays();
  ~TGeometryArrays();
  TGeometryArrays(const TGeometryArrays&) = delete;
  TGeometryArrays& operator=(const TGeometryArrays&) = delete;

  // -- what the arrays generator sets freely

  // Vertex indexes for indexed drawing, or none.
  std::unique_ptr<TUInt32List> Indexes;
  TGeometryPrimitiveKind Primitive = pkTriangles;
  // For fans, strips, line strips and line loops: the vertex count of each primitive, in order;
  // none for the other kinds.
  std::unique_ptr<TCardinalList> Counts;
  // Vertex i of the blocks is coordinate i of the geometry, so changed coordinates can be written
  // straight into the positions.
  bool CoordinatePreserveGeometryOrder = false;
  // The triangles were found from the coordinates (non-convex faces): other coordinates may make
  // other triangles, so changed coordinates cannot be written into the positions alone.
  bool TrianglesFromCoordinates = false;
  // Drawn unlit in ForcedUnlitColor (wireframe shading, VRML 1.0 point sets).
  bool ForceUnlit = false;
  TVector4 ForcedUnlitColor;
  // The fog coordinates come from a fog-coordinate node, not from the volumetric fog.
  bool FogDirectValues = false;
  // Backface culling and the winding of front faces.
  bool CullFace = false;
  bool FrontFaceCcw = false;
  // One entry per index entry: where its face lies in the geometry's index field, so that
  // triangles found later can be traced back to their face. Or none.
  std::unique_ptr<TFaceIndexList> Faces;

  // -- the layout

  // The vertex count of both blocks.
  int32_t Count() const { return FCount; }
  // Sizes both blocks to NewCount items (existing bytes kept, new ones undefined) and takes
  // HasIndexes and IndexesCount from Indexes. Nothing when NewCount equals Count. Every Add...
  // belongs before the final SetCount.
  void SetCount(int32_t NewCount);
  // Of Indexes at the last SetCount; they stay valid after FreeData.
  int32_t IndexesCount() const { return FIndexesCount; }
  bool HasIndexes() const { return FHasIndexes; }
  bool DataFreed() const { return FDataFreed; }

  // Item sizes of the blocks in bytes.
  int32_t CoordinateSize() const { return FCoordinateSize; }
  int32_t AttributeSize() const { return FAttributeSize; }
  // The block starts (nullptr while a block is empty or after FreeData) and their sizes in bytes.
  uint8_t* CoordinateArray() const { return FCoordinateArray.get(); }
  uint8_t* AttributeArray() const { return FAttributeArray.get(); }
  int64_t CoordinateArraySize() const { return FCoordinateArraySize; }
  int64_t AttributeArraySize() const { return FAttributeArraySize; }

  bool HasTangent() const { return FHasTangent; }
  int32_t TangentOffset() const { return FTangentOffset; }
  TGeometryColorType ColorType() const { return FColorType; }
  // 0 for REPLACE, 1 for MODULATE (the colour node's mode).
  int32_t ColorMode() const { return FColorMode; }
  int32_t ColorOffset() const { return FColorOffset; }
  bool HasFogCoord() const { return FHasFogCoord; }
  int32_t FogCoordOffset() const { return FFogCoordOffset; }
  bool HasSkinWeights() const { return FHasSkinWeights; }
  int32_t SkinWeightsOffset() const { return FSkinWeightsOffset; }
  bool HasSkinJoints() const { return FHasSkinJoints; }
  int32_t SkinJointsOffset() const { return FSkinJointsOffset; }
  // By texture unit; units never allocated are nullptr.
  int32_t TexCoordsCount() const { return static_cast<int32_t>(FTexCoords.size()); }
  TGeometryTexCoord* TexCoords(int32_t TextureUnit) const {
    return TextureUnit >= 0 && TextureUnit < TexCoordsCount() ? FTexCoords[static_cast<size_t>(TextureUnit)].get()
                                                              : nullptr;
  }
  const TGeometryAttribList& Attribs() const { return FAttribs; }

  // -- adding per-vertex values (each at the current end of its item)

  // Each adds its value once; a second call does nothing.
  void AddTangent();
  void AddFogCoord();
  void AddSkinWeights();
  void AddSkinJoints();
  // RGBA (16 bytes) or RGB (12). A second call adds the colour again at a new offset, which then
  // replaces the first.
  void AddColor(int32_t Mode, bool HasAlpha);

  // Allocates TextureUnit for Dimensions-dimensional coordinates made by Generation (explicit
  // ones take room in the attribute block). An allocated unit must agree in both, else raises
  // Exception; an agreeing one is left as it is.
  void AddTexCoord(TTexCoordGeneration Generation, uint8_t Dimensions, int32_t TextureUnit);
  void AddTexCoordGenerated(TTexCoordGeneration Generation, int32_t TextureUnit) {
    AddTexCoord(Generation, 2, TextureUnit);
  }
  void AddTexCoord2D(int32_t TextureUnit) { AddTexCoord(tgExplicit, 2, TextureUnit); }
  void AddTexCoord3D(int32_t TextureUnit) { AddTexCoord(tgExplicit, 3, TextureUnit); }
  void AddTexCoord4D(int32_t TextureUnit) { AddTexCoord(tgExplicit, 4, TextureUnit); }
  // NewUnit like ExistingUnit: a generated unit again with its vectors and projector matrix; an
  // explicit one as a new explicit unit of the same dimensions (the caller copies the values).
  void AddTexCoordCopy(int32_t NewUnit, int32_t ExistingUnit);

  // The attribute named Name: a new one at the end of the attribute item, or the one already
  // there when its type and Internal agree (else raises Exception).
  TGeometryAttrib* AddGLSLAttribute(TGeometryAttribType AttribType, const std::string& Name, bool Internal);
  TGeometryAttrib* AddGLSLAttributeFloat(const std::string& Name, bool Internal) {
    return AddGLSLAttribute(gaFloat, Name, Internal);
  }
  TGeometryAttrib* AddGLSLAttributeVector2(const std::string& Name, bool Internal) {
    return AddGLSLAttribute(gaVector2, Name, Internal);
  }
  TGeometryAttrib* AddGLSLAttributeVector3(const std::string& Name, bool Internal) {
    return AddGLSLAttribute(gaVector3, Name, Internal);
  }
  TGeometryAttrib* AddGLSLAttributeVector4(const std::string& Name, bool Internal) {
    return AddGLSLAttribute(gaVector4, Name, Internal);
  }
  TGeometryAttrib* AddGLSLAttributeMatrix3(const std::string& Name, bool Internal) {
    return AddGLSLAttribute(gaMatrix3, Name, Internal);
  }
  TGeometryAttrib* AddGLSLAttributeMatrix4(const std::string& Name, bool Internal) {
    return AddGLSLAttribute(gaMatrix4, Name, Internal);
  }

  // -- per-vertex addresses (not to be used after FreeData)

  TVector3* Position() const { return reinterpret_cast<TVector3*>(CoordinateArray()); }
  TVector3* Position(int32_t N) const { return reinterpret_cast<TVector3*>(CoordinateItem(N)); }
  TVector3* Normal() const { return reinterpret_cast<TVector3*>(CoordinateArray() + NormalOffset); }
  TVector3* Normal(int32_t N) const { return reinterpret_cast<TVector3*>(CoordinateItem(N) + NormalOffset); }
  // nullptr without AddTangent.
  TVector4* Tangent(int32_t N) const {
    return FHasTangent ? reinterpret_cast<TVector4*>(CoordinateItem(N) + FTangentOffset) : nullptr;
  }
  // The RGBA and the RGB view of the colour; nullptr without AddColor.
  TVector4* Color(int32_t N) const {
    return FColorType != ctNone ? reinterpret_cast<TVector4*>(AttributeItem(N) + FColorOffset) : nullptr;
  }
  TVector3* ColorRgb(int32_t N) const { return reinterpret_cast<TVector3*>(Color(N)); }
  // nullptr when the value was not added.
  float* FogCoord(int32_t N) const {
    return FHasFogCoord ? reinterpret_cast<float*>(AttributeItem(N) + FFogCoordOffset) : nullptr;
  }
  TVector4* SkinWeights(int32_t N) const {
    return FHasSkinWeights ? reinterpret_cast<TVector4*>(AttributeItem(N) + FSkinWeightsOffset) : nullptr;
  }
  TVector4* SkinJoints(int32_t N) const {
    return FHasSkinJoints ? reinterpret_cast<TVector4*>(AttributeItem(N) + FSkinJointsOffset) : nullptr;
  }
  // The explicit coordinate of TextureUnit, viewed as 2, 3 or 4 floats; nullptr when the unit is
  // beyond TexCoords or not allocated.
  void* TexCoord(int32_t TextureUnit, int32_t N) const {
    const TGeometryTexCoord* T = TexCoords(TextureUnit);
    return T ? AttributeItem(N) + T->Offset : nullptr;
  }
  TVector2* TexCoord2D(int32_t TextureUnit, int32_t N) const {
    return static_cast<TVector2*>(TexCoord(TextureUnit, N));
  }
  TVector3* TexCoord3D(int32_t TextureUnit, int32_t N) const {
    return static_cast<TVector3*>(TexCoord(TextureUnit, N));
  }
  TVector4* TexCoord4D(int32_t TextureUnit, int32_t N) const {
    return static_cast<TVector4*>(TexCoord(TextureUnit, N));
  }
  // The value of Attrib in the item at ByteOffset (N x AttributeSize for vertex N).
  void* GLSLAttribute(const TGeometryAttrib& Attrib, int64_t ByteOffset) const {
    return AttributeArray() + Attrib.Offset + ByteOffset;
  }

  // The address of index N (nullptr without Indexes); once DataFreed, the byte offset N x 4 in
  // the index buffer.
  const void* IndexesPtr(int64_t N) const {
    if (FDataFreed) return reinterpret_cast<const void*>(static_cast<uintptr_t>(N) * sizeof(uint32_t));
    return Indexes ? Indexes->ItemsPointer() + N : nullptr;
  }

  // Frees Indexes, both blocks and Faces and sets DataFreed. Counts, offsets, TexCoords and
  // Attribs stay, so the uploaded layout can still be described.
  void FreeData();

 private:
  static constexpr int32_t NormalOffset = 12;
  struct TFreeDeleter {
    void operator()(uint8_t* P) const { std::free(P); }
  };
  using TBlock = std::unique_ptr<uint8_t, TFreeDeleter>;

  uint8_t* CoordinateItem(int32_t N) const {
    return CoordinateArray() + static_cast<int64_t>(N) * FCoordinateSize;
  }
  uint8_t* AttributeItem(int32_t N) const { return AttributeArray() + static_cast<int64_t>(N) * FAttributeSize; }
  // Grows the attribute item by Width bytes; returns the new value's offset.
  int32_t AddAttribute(int32_t Width);
  // Sizes both blocks to the current item sizes and Count.
  void ResizeBlocks();

  int32_t FCount = 0;
  int32_t FIndexesCount = 0;
  bool FHasIndexes = false;
  bool FDataFreed = false;
  TBlock FCoordinateArray;
  TBlock FAttributeArray;
  int64_t FCoordinateArraySize = 0;
  int64_t FAttributeArraySize = 0;
  int32_t FCoordinateSize = 24;
  int32_t FAttributeSize = 0;
  bool FHasTangent = false;
  int32_t FTangentOffset = 0;
  TGeometryColorType FColorType = ctNone;
  int32_t FColorMode = 0;
  int32_t FColorOffset = 0;
  bool FHasFogCoord = false;
  int32_t FFogCoordOffset = 0;
  bool FHasSkinWeights = false;
  int32_t FSkinWeightsOffset = 0;
  bool FHasSkinJoints = false;
  int32_t FSkinJointsOffset = 0;
  std::vector<std::unique_ptr<TGeometryTexCoord>> FTexCoords;
  TGeometryAttribList FAttribs;
};

}  // namespace tavrel
