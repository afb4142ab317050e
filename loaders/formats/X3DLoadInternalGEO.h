// Videoscape GEO files: vertices and polygons as one shape of an IndexedFaceSet of triangles.
// Three header variants: the lines "3DG1" and "GOUR" (vertex count on line 2, 0-based indices,
// polygons to the end of the file) and a plain line of three numbers (vertex count V, polygon
// count P, total index count S; 1-based indices, P polygon lines). Colours and everything else
// in the file are ignored.
#pragma once

#include <string>

#include "math/TavrelVectorLists.h"

namespace tavrel {

class TStream;
class TX3DRootNode;

// A GEO file read whole: vertices, and the polygons cut into fans of triangles.
class TObject3DGEO {
 public:
  // Parses the whole stream; a malformed header, count, vertex or number raises, a wrong
  // polygon line is skipped with a warning (category "GEO").
  explicit TObject3DGEO(TStream& Stream);
  virtual ~TObject3DGEO() = default;

  TVector3List Verts;
  // Triangles: 0-based indices into Verts, in file order.
  TVector3CardinalList Faces;

 private:
  // Cuts the polygon of one line into triangles; IndexOffset is subtracted from each index.
  void ReadPolygon(std::string_view Line, int64_t IndexOffset);
};

// The format's reader: a new graph owned by the caller. BaseUrl is not used.
TX3DRootNode* LoadGeo(TStream& Stream, const std::string& BaseUrl);

// Registers the format (row 2 of the formats table).
void RegisterGeoModelFormat();

}  // namespace tavrel
