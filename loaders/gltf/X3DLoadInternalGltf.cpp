#include "loaders/gltf/X3DLoadInternalGltf.h"

#include "x3d/nodes/X3DNodesCache.h"

namespace tavrel {

void RegisterGltfModelFormats() {
  if (FindModelFormat("model/gltf-binary") || FindModelFormat("model/gltf+json")) return;
  TModelFormat Glb;
  Glb.MimeTypes = {"model/gltf-binary"};
  Glb.FileFilterName = "glTF Binary (*.glb)";
  Glb.Extensions = {".glb"};
  Glb.ForceMemoryStream = true;
  Glb.Save = &SaveGlb;
  Glb.Row = 10;
  RegisterModelFormat(Glb);

  TModelFormat Json;
  Json.MimeTypes = {"model/gltf+json"};
  Json.FileFilterName = "glTF JSON (*.gltf)";
  Json.Extensions = {".gltf"};
  Json.ForceMemoryStream = true;
  Json.Save = &SaveGltfJson;
  Json.Row = 11;
  RegisterModelFormat(Json);
}

}  // namespace tavrel
