// glTF in the model-format registry (binary ".glb" and JSON ".gltf"): the import of glTF 2.0
// models into X3D node graphs (scenes and nodes, meshes, materials and textures, animations,
// skins, punctual lights, extras as metadata) and the export of X3D node graphs to glTF:
// grouping nodes become nodes, shapes of face and triangle sets (and of geometry with such a
// proxy) become meshes with positions, normals and one set of texture coordinates, their
// materials plain colour factors.
#pragma once

#include <string>

namespace tavrel {

class TStream;
class TX3DNode;
class TX3DRootNode;
struct TModelSaveGenerator;

// A glTF model (GLB or JSON text, told by its first bytes) from Stream as a new graph owned by
// the caller: a Group holding the default scene's nodes (Transforms named after the glTF nodes,
// "Node<index>" for unnamed ones), one TimeSensor per animation (named after it), Skin nodes,
// lights, viewpoints and the EXPORTs of the named parts. Buffers and images given by URI load
// through the URL layer relative to BaseUrl. Index errors and unsupported features are warnings;
// EGltfInvalidDocument for a malformed document, the download layer's error for a missing
// resource; on failure nothing is left over.
TX3DRootNode* LoadGltf(TStream& Stream, const std::string& BaseUrl);
// Materials become Phong materials instead of physical ones (false; nothing sets it).
extern bool GltfPhongMaterials;

// Writes Root (a root node: its children; any other node: itself) to Stream as GLB when Binary,
// else as JSON text with the buffer embedded as a data URI (formatted when Generator asks for
// it). Generator may be nullptr: the generator recorded is then "Tavrel Game Engine". Geometry
// and materials that cannot be exported are skipped with a warning.
void SaveGltf(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator, bool Binary);
// The save functions of "model/gltf-binary" and "model/gltf+json".
void SaveGlb(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator);
void SaveGltfJson(TX3DNode* Root, TStream& Stream, const TModelSaveGenerator* Generator);

// Registers the two glTF formats (rows 10 and 11 of the formats table), read by LoadGltf.
void RegisterGltfModelFormats();

}  // namespace tavrel
