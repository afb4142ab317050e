// Wavefront OBJ files with their MTL material libraries: positions, texture coordinates,
// normals, polygonal faces and materials become shapes of indexed face sets that share one
// Coordinate "ObjCoordinates", one TextureCoordinate "ObjTextureCoordinates" and one Normal
// "ObjNormals". Groups, objects, smoothing groups, lines, points and curves are ignored.
//
// Reading has two stages: TObject3DOBJ reads the OBJ text (and each MTL file it names) into
// lists that already belong to the three shared nodes; LoadWavefrontObj cuts the faces into runs
// of the same material and the same present indices, one shape each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TavrelExceptions.h"
#include "base/TavrelLists.h"
#include "base/TavrelScratch.h"
#include "math/TavrelVectorLists.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TStream;
class TX3DRootNode;
class TCoordinateNode;
class TTextureCoordinateNode;
class TNormalNode;
class TTavrelTextReader;

// A content error of an OBJ or MTL file.
TAVREL_EXCEPTION(EInvalidOBJFile, Exception);

// Materials are Phong Material nodes (true, the default) or PhysicalMaterial nodes.
extern bool WavefrontPhongMaterials;

// One texture statement of a material ("map_Kd", "map_bump" ...) with its options. Only URL,
// Clamp, Offset and Scale reach the graph; the others are read and kept.
struct TWavefrontTexture {
  // Empty: no texture.
  std::string URL;
  bool BlendU = true;           // -blendu
  bool BlendV = true;           // -blendv
  bool Clamp = false;           // -clamp
  bool ColorCorrection = true;  // -cc
  TVector3 Offset{0, 0, 0};     // -o
  TVector3 Scale{1, 1, 1};      // -s
  TVector3 Turbulence{0, 0, 0}; // -t
  float BumpMultiplier = 1;     // -bm
};

// One "newmtl" block of an MTL file.
class TWavefrontMaterial {
 public:
  explicit TWavefrontMaterial(std::string AName) : Name(std::move(AName)) {}
  std::string Name;
  TVector3 AmbientColor{0.2f, 0.2f, 0.2f};      // Ka
  TVector3 DiffuseColor{0.8f, 0.8f, 0.8f};      // Kd
  TVector3 SpecularColor{0, 0, 0};              // Ks
  TVector3 TransmissionFilterColor{0, 0, 0};    // Tf
  float IlluminationModel = 2;                  // illum
  float Opacity = 1;                            // d
  float SpecularExponent = 1;                   // Ns
  float Sharpness = 60;                         // sharpness
  float IndexOfRefraction = 1;                  // Ni
  TWavefrontTexture DiffuseTexture;             // map_Kd
  TWavefrontTexture NormalTexture;              // map_bump, bump
  TWavefrontTexture RoughnessTexture;           // map_Pr, Pr
};

// The materials in reading order (owned).
class TWavefrontMaterialList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TWavefrontMaterial* Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  TWavefrontMaterial* Add(std::unique_ptr<TWavefrontMaterial> Material);
  // The first material of exactly that name (case-sensitive); nullptr when none.
  TWavefrontMaterial* FindName(std::string_view Name) const;
  // The index of Material in the list; -1 when it is not there.
  int32_t IndexOf(const TWavefrontMaterial* Material) const;

 private:
  std::vector<std::unique_ptr<TWavefrontMaterial>> FItems;
};

// One face. Its vertices are the entries FirstIndex .. FirstIndex + IndexCount - 1 of the
// reader's three index lists (zero-based indices into Verts, TexCoords and Normals); the texture
// coordinate and normal entries mean something only while HasTexCoords and HasNormals are set
// (any vertex without that index clears them).
struct TWavefrontFace {
  int32_t FirstIndex = 0;
  int32_t IndexCount = 0;
  bool HasTexCoords = true;
  bool HasNormals = true;
  // Not owned; nullptr: no material.
  TWavefrontMaterial* Material = nullptr;
};

// An OBJ file read whole.
class TObject3DOBJ {
 public:
  // Reads the whole stream (the MTL libraries it names relative to BaseUrl). EInvalidOBJFile
  // and the number conversion errors end reading; what was made is freed then.
  TObject3DOBJ(TStream& Stream, const std::string& BaseUrl);
  // Frees the faces and the materials; frees each shared node that nothing uses.
  ~TObject3DOBJ();
  TObject3DOBJ(const TObject3DOBJ&) = delete;
  TObject3DOBJ& operator=(const TObject3DOBJ&) = delete;

  // The values of the shared nodes ("point" and "vector" of the three nodes).
  TVector3List& Verts();
  TVector2List& TexCoords();
  TVector3List& Normals();
  TCoordinateNode* CoordNode() const { return FCoordNode; }
  TTextureCoordinateNode* TexCoordNode() const { return FTexCoordNode; }
  TNormalNode* NormalNode() const { return FNormalNode; }

  // The faces and the vertex entries of every face, face after face, each face's entries followed
  // by -1 (as an IndexedFaceSet's indices end a face): the thread's scratch lists, which keep
  // their room from file to file.
  TScratchList<TWavefrontFace> Faces;
  TScratchList<int32_t> VertIndices;
  TScratchList<int32_t> TexCoordIndices;
  TScratchList<int32_t> NormalIndices;
  TWavefrontMaterialList Materials;

 private:
  void FreeSharedNodes();
  void ReadObj(TStream& Stream);
  void ReadVertex(std::string_view Rest);
  void ReadTexCoord(std::string_view Rest);
  void ReadFace(std::string_view Rest);
  void UseMaterial(std::string_view Rest);
  void ReadMaterialLibrary(std::string_view Rest);
  void ReadMtl(TTavrelTextReader& Reader);

  std::string FBaseUrl;
  TCoordinateNode* FCoordNode = nullptr;
  TTextureCoordinateNode* FTexCoordNode = nullptr;
  TNormalNode* FNormalNode = nullptr;
  TWavefrontMaterial* FCurrentMaterial = nullptr;
  bool FWarnedVertexColors = false;
  bool FWarnedNaN = false;
};

// The format's reader: a new graph owned by the caller.
TX3DRootNode* LoadWavefrontObj(TStream& Stream, const std::string& BaseUrl);

// Registers the format (row 4 of the formats table).
void RegisterWavefrontObjModelFormat();

}  // namespace tavrel
