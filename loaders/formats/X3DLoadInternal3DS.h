// 3D Studio files (.3ds): the binary chunk format of that modeller, read in two stages. The
// whole file is parsed into TScene3DS (meshes with vertices, texture coordinates, faces and their
// materials, cameras, omni lights, materials with up to three texture maps); then Load3DS turns
// it into X3D nodes: viewpoints, point lights, then one Shape per run of faces sharing a
// material. Keyframer animation, smoothing groups, spot parameters, backgrounds and mesh
// matrices are skipped. Axes and units stay as in the file (+Z up).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelScratch.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TX3DRootNode;

// Bad content of a 3DS file (an early end of the stream raises the stream's read error).
TAVREL_EXCEPTION(EInvalid3dsFile, Exception);
// A face names a material that no material chunk defines.
TAVREL_EXCEPTION(EMaterialNotInitialized, EInvalid3dsFile);

// The 6 bytes starting every chunk: the length counts the whole chunk, these bytes included.
struct TChunkHeader3ds {
  uint16_t Id = 0;
  uint32_t Length = 0;
};

struct TVertex3ds {
  TVector3 Pos;
  TVector2 TexCoord;
};

struct TFace3ds {
  uint32_t VertsIndices[3] = {0, 0, 0};
  // Edges AB, BC, CA (flag bits 4, 2, 1).
  bool EdgeFlags[3] = {false, false, false};
  // U and V (flag bits 8, 16).
  bool WrapFlags[2] = {false, false};
  // Into the scene's materials; -1 for none.
  int32_t FaceMaterialIndex = -1;
};

// A texture map of a material. A map whose chunk is present starts as exists, scale (1, 1),
// offset (0, 0); an absent one stays all zero.
struct TMaterialMap3ds {
  bool Exists = false;
  std::string MapFilename;
  // The first component comes from the V scale chunk, the second from the U scale chunk.
  TVector2 Scale;
  TVector2 Offset;
};

class TMaterial3ds {
 public:
  explicit TMaterial3ds(const std::string& AName) : Name(AName) {}

  std::string Name;
  // False until the material's own chunk has been read (faces may name it before).
  bool Initialized = false;
  TVector4 AmbientColor{0.2f, 0.2f, 0.2f, 1};
  TVector4 DiffuseColor{0.8f, 0.8f, 0.8f, 1};
  TVector4 SpecularColor{0, 0, 0, 1};
  TMaterialMap3ds TextureMap1, TextureMap2, TextureMapBump;
  // 0 .. 1.
  float Shininess = 0.2f;
  float ShininessStrength = 0, Transparency = 0, TransparencyFalloff = 0, ReflectBlur = 0;
};

class TMaterial3dsList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TMaterial3ds& Items(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  // The index of the material with exactly this name; when there is none, a new uninitialized
  // material of that name is appended.
  int32_t MaterialIndex(const std::string& Name);
  // Reads a material chunk whose content runs from the stream position to ChunkEnd.
  // EInvalid3dsFile for a material without a name or a second chunk of the same name.
  void ReadMaterial(TStream& Stream, int64_t ChunkEnd);
  // EMaterialNotInitialized for the first material that faces name but no chunk defines.
  void CheckAllInitialized() const;

 private:
  std::vector<std::unique_ptr<TMaterial3ds>> FItems;
};

class TScene3DS;

// A named object of the editor chunk: its kind is the first of a mesh, light or camera chunk.
class TObject3DS {
 public:
  TObject3DS(const std::string& AName, TScene3DS* AScene) : Name(AName), Scene(AScene) {}
  virtual ~TObject3DS() = default;
  TObject3DS(const TObject3DS&) = delete;
  TObject3DS& operator=(const TObject3DS&) = delete;

  std::string Name;
  TScene3DS* Scene;  // not owned
};

class TTrimesh3ds : public TObject3DS {
 public:
  // Reads the mesh chunk whose content runs from the stream position to ChunkEnd.
  TTrimesh3ds(const std::string& AName, TScene3DS* AScene, TStream& Stream, int64_t ChunkEnd);

  uint16_t VertsCount = 0;
  uint16_t FacesCount = 0;
  bool HasTexCoords = false;
  // Scratch storage of the reading thread, given back with the mesh.
  TScratchList<TVertex3ds> Verts;
  TScratchList<TFace3ds> Faces;

 private:
  void SetVertsCount(uint16_t Count);
  void ReadFaceMaterial(TStream& Stream, int64_t ChunkEnd);
};

class TCamera3ds : public TObject3DS {
 public:
  TCamera3ds(const std::string& AName, TScene3DS* AScene, TStream& Stream, int64_t ChunkEnd);

  TVector3 Pos, Target;
  // Degrees.
  float Bank = 0;
  float Lens = 0;
};

class TLight3ds : public TObject3DS {
 public:
  TLight3ds(const std::string& AName, TScene3DS* AScene, TStream& Stream, int64_t ChunkEnd);

  TVector3 Pos;
  // Black when the light has no colour chunk.
  TVector3 Col;
  bool Enabled = true;
};

// Reads one named-object chunk (content from the stream position to ChunkEnd): a new trimesh,
// camera or light. EInvalid3dsFile when it holds none of them.
std::unique_ptr<TObject3DS> CreateObject3DS(TScene3DS* Scene, TStream& Stream, int64_t ChunkEnd);

class TScene3DS {
 public:
  // Parses the whole file from stream position 0. EInvalid3dsFile or EMaterialNotInitialized on
  // bad content.
  explicit TScene3DS(TStream& Stream);

  std::vector<std::unique_ptr<TTrimesh3ds>> Trimeshes;
  std::vector<std::unique_ptr<TCamera3ds>> Cameras;
  std::vector<std::unique_ptr<TLight3ds>> Lights;
  TMaterial3dsList Materials;
  uint32_t Version = 0;
};

// The registered reader: a new root that the caller owns (nothing when it fails). The stream
// must be seekable.
TX3DRootNode* Load3DS(TStream& Stream, const std::string& BaseUrl);

// Registers the format (row 3 of the formats table).
void Register3DSModelFormat();

}  // namespace tavrel
