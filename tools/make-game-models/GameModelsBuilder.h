// Building glTF documents of coloured boxes: meshes (optionally skinned, every vertex following one
// joint), materials, nodes, a skin and named animations, all in buffer 0 of one document, written
// as GLB or as glTF text with the buffer embedded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/TavrelImages.h"
#include "loaders/gltf/TavrelGltfModel.h"
#include "math/TavrelVectors.h"

namespace gamemodels {

using tavrel::TVector3;
using tavrel::TVector4;

// The triangles of one material: boxes with flat normals, each vertex on one joint (or none).
struct TBoxPart {
  int64_t Material = -1;
  // The boxes get texture coordinates: on each face, the two coordinates that span it (in model
  // units, the cell's centre at 0.5), so that one texture covers one cell of a face.
  bool Textured = false;
  std::vector<float> Positions, Normals, Weights, TexCoords;
  std::vector<uint8_t> Joints;
  std::vector<uint16_t> Indices;
  // A box of Size centred at Center (in the model's bind pose), on Joint (-1: unskinned).
  void AddBox(const TVector3& Center, const TVector3& Size, int32_t Joint = -1);
};

// The rotation of Angle radians about Axis as a glTF quaternion (x, y, z, w).
TVector4 AxisAngle(const TVector3& Axis, float Angle);

class TModelBuilder {
 public:
  TModelBuilder();

  // A PBR material of that colour, not metallic.
  int64_t Material(const std::string& Name, const TVector4& Color, float Roughness = 0.8f);
  // A PBR material showing the picture at ImageUri (relative to the model), repeated and
  // mipmapped, not metallic.
  int64_t TexturedMaterial(const std::string& Name, const std::string& ImageUri, float Roughness = 0.9f);
  // A mesh of the parts (one primitive each); textured parts write TEXCOORD_0, skinned parts
  // JOINTS_0 and WEIGHTS_0.
  int64_t Mesh(const std::string& Name, const std::vector<TBoxPart>& Parts, bool Skinned);
  // A node; Parent -1 makes it a root of the scene.
  int64_t Node(const std::string& Name, const TVector3& Translation, int64_t Parent = -1);
  // The skin over Joints, their bind poses being plain translations to the given points.
  int64_t Skin(const std::vector<int64_t>& Joints, const std::vector<TVector3>& BindPositions);
  // One named animation of the channels added to it.
  int64_t Animation(const std::string& Name);
  // Keys of a node's "translation" (Vec3 values) or "rotation" (quaternions) in the animation.
  void Channel(int64_t AnimationIndex, int64_t NodeIndex, const std::vector<float>& Times,
               const std::vector<TVector3>& Translations);
  void Channel(int64_t AnimationIndex, int64_t NodeIndex, const std::vector<float>& Times,
               const std::vector<TVector4>& Rotations);

  // GLB bytes.
  std::string Binary();
  // glTF text (CR LF, two spaces per level) with the buffer as a data URI.
  std::string Text();

  tavrel::TGltfDocument D;

 private:
  int64_t View(const void* Data, size_t Size, tavrel::TGltfBufferView::TTargetType Target);
  int64_t Floats(const std::vector<float>& Values, tavrel::TGltfAccessor::TType Type, bool MinMax,
                 tavrel::TGltfBufferView::TTargetType Target);
  void Finish();
};

// A written file: its path below the output folder and its bytes.
struct TOutputFile {
  std::string Path;
  std::string Bytes;
};

// A written picture: its path below the output folder and its pixels.
struct TOutputPicture {
  std::string Path;
  std::unique_ptr<tavrel::TTavrelImage> Image;
};

// The skinned figures ("units/figure*.glb": bones "hand_r" and "weapon_grip", named clips).
std::vector<TOutputFile> FigureFiles();
// The weapon models ("items/ak47.glb", "items/glock.glb", "items/nuz.glb").
std::vector<TOutputFile> WeaponFiles();
// One-cell terrain tiles of each era ("models/terrain/<era>/<name>.gltf").
std::vector<TOutputFile> TileFiles();
// The game's unit figures ("models/units/<kind>.glb" for every unit kind, the soldier uniforms
// "soldier_<era>_<uniform>_<m|f>.glb" and a second head "soldier_moderna_army_m2.glb").
std::vector<TOutputFile> GameUnitFiles();
// The default weapon models of the weapon categories and the models of the rules' weapons that
// none of those stands for ("models/items/<name>.glb", "models/items/<item id>.glb").
std::vector<TOutputFile> GameWeaponFiles();
// A model of every furniture definition ("models/furniture/<id>.glb").
std::vector<TOutputFile> FurnitureFiles();
// Everything of the data folder: tiles, units, weapons and furniture.
std::vector<TOutputFile> DataFiles();
// The pictures of the tiles' ground ("models/terrain/<era>/<name>.png").
std::vector<TOutputPicture> TilePictures();

}  // namespace gamemodels
