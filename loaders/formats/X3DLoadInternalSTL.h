// STL (stereolithography) files: the ASCII and the binary form are read into one shape of a
// TriangleSet with a normal per triangle (given three times, one per vertex); any node graph is
// written as binary STL. The form of a file is told by its size alone: a binary file is exactly
// 84 + 50 x N bytes for the N it declares at offset 80.
#pragma once

#include <cstdint>
#include <string>

#include "x3d/nodes/X3DNodesCache.h"

namespace tavrel {

class TStream;
class TX3DNode;
class TX3DRootNode;
class TVector3List;
class TShape;
struct TTriangle3;
struct TTriangle4;
struct TFaceIndex;

// The format's reader; Stream is seekable and in memory (the format asks for a memory stream).
// BaseUrl is not used.
TX3DRootNode* LoadStl(TStream& Stream, const std::string& BaseUrl);
// Writes Root as binary STL: every triangle of the active shapes, in world coordinates, with
// counter-clockwise front faces. Generator (may be nullptr) names the program in the header. A
// graph that a scene shows is written from a copy, so that scene is left alone.
void SaveStl(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator);

// True unless the size is 84 + 50 x N for the N at offset 80 (shorter files are ASCII). Leaves
// the stream at position 0 when it moved it.
bool IsAsciiStl(TStream& Stream);
// Fill the point list of the Coordinate node and the vector list of the Normal node: three
// entries per triangle. A zero facet normal becomes the triangle's unit normal.
void ReadAsciiStl(TStream& Stream, TVector3List& Coordinates, TVector3List& Normals);
void ReadBinaryStl(TStream& Stream, TVector3List& Coordinates, TVector3List& Normals);

// The state of one binary write.
class TSaveStlHelper {
 public:
  // Triangles are written in blocks: Flush writes what is still buffered.
  explicit TSaveStlHelper(TStream& AStream) : Stream(AStream) {}
  TSaveStlHelper(const TSaveStlHelper&) = delete;
  TSaveStlHelper& operator=(const TSaveStlHelper&) = delete;
  // The triangle callback of TShape::Triangulate: Position is in world coordinates.
  void AddTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal, const TTriangle4& TexCoord,
                   const TFaceIndex& Face);
  // Writes the buffered triangles.
  void Flush();

  TStream& Stream;
  int32_t TriangleCount = 0;

 private:
  static constexpr size_t BufferTriangles = 1024;
  uint8_t FBuffer[BufferTriangles * 50];
  size_t FBuffered = 0;
};

// Registers the format (row 7 of the formats table), with the writer.
void RegisterStlModelFormat();

}  // namespace tavrel
