// glTF in the model-format registry (binary ".glb" and JSON ".gltf") and the export of X3D node
// graphs to glTF: grouping nodes become nodes, shapes of face and triangle sets (and of geometry
// with such a proxy) become meshes with positions, normals and one set of texture coordinates,
// their materials plain colour factors.
#pragma once

namespace tavrel {

class TStream;
class TX3DNode;
struct TModelSaveGenerator;

// Writes Root (a root node: its children; any other node: itself) to Stream as GLB when Binary,
// else as JSON text with the buffer embedded as a data URI (formatted when Generator asks for
// it). Generator may be nullptr: the generator recorded is then "Tavrel Game Engine". Geometry
// and materials that cannot be exported are skipped with a warning.
void SaveGltf(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator, bool Binary);
// The save functions of "model/gltf-binary" and "model/gltf+json".
void SaveGlb(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator);
void SaveGltfJson(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator);

// Registers the two glTF formats (rows 10 and 11 of the formats table).
void RegisterGltfModelFormats();

}  // namespace tavrel
