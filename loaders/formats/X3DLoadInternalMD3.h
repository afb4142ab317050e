// Quake 3 engine models (.md3, "IDP3" version 15). Every stored frame becomes a complete copy of
// the geometry under a Switch, every animation a TimeSensor (named after it) driving the Switch
// through an IntegerSequencer; tags (attachment points) become empty Transforms animated by
// interpolators. Two optional text files next to the model add named animations (animation.cfg)
// and textures (<model>_<skin>.skin, the skin chosen by the URL anchor "skin:<name>").
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelBoxes.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TX3DRootNode;
class TX3DNode;
class TAppearanceNode;
class TShapeNode;
class TSwitchNode;
class TTransformNode;

// Bad content of an MD3 file (an early end of the stream raises the stream's read error).
TAVREL_EXCEPTION(EInvalidMD3, Exception);

// The records below have exactly the file's layout, so that a whole block is read in one call
// straight into a list's storage.
static_assert(std::endian::native == std::endian::little, "MD3 records are read as stored (little-endian)");

struct TMd3Triangle {
  int32_t Indexes[3];
};
static_assert(sizeof(TMd3Triangle) == 12);

struct TMd3Vertex {
  // Multiplied by 1/64 for the position.
  int16_t Position[3];
  // Encoded latitude and longitude; not used.
  int16_t Normal;
};
static_assert(sizeof(TMd3Vertex) == 8);

struct TMd3Shader {
  char Name[64];
  int32_t ShaderIndex;
};
static_assert(sizeof(TMd3Shader) == 68);

struct TMd3Tag {
  char Name[64];
  TVector3 Origin;
  // The columns of the rotation matrix.
  TVector3 Axis[3];
};
static_assert(sizeof(TMd3Tag) == 112);

using TMd3TriangleList = TStructList<TMd3Triangle>;
using TMd3VertexList = TStructList<TMd3Vertex>;
using TMd3ShaderList = TStructList<TMd3Shader>;
using TMd3TagList = TStructList<TMd3Tag>;

// The text of a 64-byte name field, up to its first zero byte.
std::string Md3NameToString(const char (&Name)[64]);

class TMd3Surface {
 public:
  // Reads the surface starting at the stream position. EInvalidMD3 for another identifier, a
  // negative count or a block lying outside the stream. With StreamMemory (the stream's whole
  // contents, in memory) the vertices are not copied: VertexBytes points into that memory.
  void Read(TStream& Stream, const uint8_t* StreamMemory = nullptr);

  std::string Name;
  TMd3ShaderList Shaders;
  // FramesCount x VertexesInFrameCount, frame by frame; empty when the vertices stay where the
  // stream holds them.
  TMd3VertexList Vertexes;
  // The bytes of those vertex records (unaligned): Vertexes' storage, or the stream's memory
  // (valid only while the stream is, and unchanged); nullptr without vertices.
  const uint8_t* VertexBytes = nullptr;
  TVector2List TextureCoords;
  TMd3TriangleList Triangles;
  // The name of shader 0; empty without shaders.
  std::string FirstShaderName;
  int32_t FramesCount = 0;
  int32_t VertexesInFrameCount = 0;
};

// A named frame range of animation.cfg.
class TMd3Animation {
 public:
  std::string Name;
  int32_t FirstFrame = 0;
  // May be negative in the file; its absolute value counts.
  int32_t NumFrames = 0;
  int32_t LoopingFrames = 0;
  int32_t FramesPerSecond = 0;
};

class TMd3Animations {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TMd3Animation& Items(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  // Appends the animations of an animation.cfg file: lines of first frame, number of frames,
  // looping frames and frames per second, then "// NAME". Odd lines warn and are skipped; a
  // word that is no integer fails with the conversion error. Legs animations move down so that
  // LEGS_WALKCR starts where TORSO_GESTURE does.
  void ReadAnimationCfg(const std::string& Url);
  // Removes the animations running past frame FramesCount, and (with a warning) those starting
  // before frame 0.
  void RemoveOutOfRange(int32_t FramesCount);

 private:
  std::vector<std::unique_ptr<TMd3Animation>> FItems;
};

// The file name of TextureName (directories dropped) as it exists in directory DirUrl (ending
// in a slash): as written, else with extension ".jpg", else ".tga", else as written. Relative
// to DirUrl.
std::string FixMd3TextureName(const std::string& TextureName, const std::string& DirUrl);

// Reads the model, its skin and settings in the constructor; ToX3D converts.
class TMD3Converter {
 public:
  // EInvalidMD3 for bad content; read errors pass through. BorrowStreamMemory: a stream held in
  // memory keeps its vertex data there, unchanged, until ToX3D is done (no copy of it is made).
  TMD3Converter(TStream& Stream, const std::string& ABaseUrl, bool BorrowStreamMemory = false);
  TMD3Converter(const TMD3Converter&) = delete;
  TMD3Converter& operator=(const TMD3Converter&) = delete;

  // A new graph owned by the caller.
  TX3DRootNode* ToX3D();

  // Without its anchor (after the settings were read from it).
  std::string BaseUrl;
  std::string SkinName = "default";
  std::string ModelName;
  std::vector<std::unique_ptr<TMd3Surface>> Surfaces;
  // FramesCount x TagsCount, frame by frame.
  TMd3TagList Tags;
  int32_t FramesCount = 0;
  // 0 when there are no frames.
  int32_t TagsCount = 0;
  // name=texture entries of the .skin file; names compared ignoring case.
  TTavrelStringList Skin;

 private:
  void ReadUrlSettings();
  void ReadSkin(const std::string& SkinUrl);
  void ReadMd3(TStream& Stream, bool BorrowStreamMemory);
  std::string FirstNonEmptySkinValue() const;
  TAppearanceNode* SurfaceAppearance(const std::string& ShaderName);
  struct TSurfaceFrameLists;
  TShapeNode* SurfaceToShape(const TMd3Surface& Surface, TSurfaceFrameLists& Lists, int32_t Frame, TBox3D& Box);
  void AddAnimation(TX3DRootNode* Root, TSwitchNode* Switch, const std::vector<TTransformNode*>& TagTransforms,
                    const std::string& Name, int32_t FirstFrame, int32_t NumFrames, int32_t FramesPerSecond);

  // Texture name to the appearance made for it (the shapes own the nodes).
  std::map<std::string, TAppearanceNode*> FTextures;
};

// The registered reader: a new root that the caller owns (nothing when it fails). The stream
// must be seekable.
TX3DRootNode* LoadMd3(TStream& Stream, const std::string& BaseUrl);

// Registers the format (row 9 of the formats table).
void RegisterMd3ModelFormat();

}  // namespace tavrel
