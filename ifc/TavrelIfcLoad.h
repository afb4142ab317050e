// IFC-JSON models through the engine's model formats: loading a model into a new X3D graph,
// turning a scene's triangles into a new model and saving it, and the format's registration.
#pragma once

#include <memory>
#include <string>

#include "ifc/TavrelIfc.h"
#include "math/TavrelVectorLists.h"

namespace tavrel {

class TStream;
class TX3DNode;
class TX3DRootNode;
class TShape;
struct TTriangle3;
struct TTriangle4;
struct TFaceIndex;

// The X3D graph of a model (a new root the caller owns), converted with a mapping that goes
// before this returns; the model is not changed. Raises what the conversion raises.
TX3DRootNode* ConvertIfcToX3D(TIfcFile& IfcFile, const std::string& BaseUrl);
// Reads an IFC-JSON document (comments accepted) from Stream into a new graph the caller owns.
// EJsonError for text that is no JSON, EInvalidIfc for JSON that is no model; nothing is left
// behind then.
TX3DRootNode* LoadIfcModel(TStream& Stream, const std::string& BaseUrl);

// Collects the triangles of a scene as a mesh: every corner a vertex of its own, in scene
// coordinates, and per triangle its three vertex numbers then -1.
class TSaveTriangulateHelper {
 public:
  TVector3List Vertices;
  TIntegerList Indexes;
  // The triangle callback of TShape.Triangulate; only the positions count.
  void AddTriangle(TShape* Shape, const TTriangle3& Position, const TTriangle3& Normal, const TTriangle4& TexCoord,
                   const TFaceIndex& Face);
};

// A new model (no owner; the caller owns it) of one project, site, building and storey holding
// one building element proxy whose body is the mesh of every active shape of Root, triangulated
// in a temporary scene: Root itself when it belongs to no scene (it comes back free of the
// temporary one), else a deep copy, so that a running scene is not touched. Everything made is
// freed when loading or triangulating fails.
std::unique_ptr<TIfcFile> ConvertX3DToIfc(TX3DNode* Root);
// Writes the model of Root as IFC-JSON text (indented by two spaces, UTF-8 without a byte-order
// mark) to Stream from its position, only once the whole text is made.
void SaveIfcModel(TX3DNode* Root, TStream& Stream);

// Registers the IFC-JSON format ("application/x-ifc-json", ".ifcjson") with the model formats
// and the extension with the MIME types of URLs. A second call changes nothing.
void RegisterIfc();

}  // namespace tavrel
