/*
 * Parses a 3DS file, a tree of length-prefixed chunks, into a TScene3DS and converts that into an
 * X3D graph. For3dsSubChunks walks each level and calls a handler per chunk; the handlers build
 * materials, trimeshes, cameras and lights, checking sizes against the chunk's end before bulk
 * reads. Faces refer to materials by their index in the scene's material list, which hands out
 * indexes by name even before the material has been read. Load3DS then makes one appearance per
 * material, in the same order, and the shapes pick theirs by that index.
 */
#include "loaders/formats/X3DLoadInternal3DS.h"

#include "loaders/formats/X3DLoadInternalFormatUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "base/TavrelUtils.h"
#include "loaders/X3DCameraUtils.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Chunk identifiers.
constexpr uint16_t CHUNK_MAIN = 0x4D4D;
constexpr uint16_t CHUNK_VERSION = 0x0002;
constexpr uint16_t CHUNK_EDITOR = 0x3D3D;
constexpr uint16_t CHUNK_OBJECT = 0x4000;
constexpr uint16_t CHUNK_TRIMESH = 0x4100;
constexpr uint16_t CHUNK_VERTLIST = 0x4110;
constexpr uint16_t CHUNK_FACELIST = 0x4120;
constexpr uint16_t CHUNK_FACEMAT = 0x4130;
constexpr uint16_t CHUNK_MAPLIST = 0x4140;
constexpr uint16_t CHUNK_LIGHT = 0x4600;
constexpr uint16_t CHUNK_CAMERA = 0x4700;
constexpr uint16_t CHUNK_MATERIAL = 0xAFFF;
constexpr uint16_t CHUNK_MAT_NAME = 0xA000;
constexpr uint16_t CHUNK_MAT_AMBIENT = 0xA010;
constexpr uint16_t CHUNK_MAT_DIFFUSE = 0xA020;
constexpr uint16_t CHUNK_MAT_SPECULAR = 0xA030;
constexpr uint16_t CHUNK_MAT_SHININESS = 0xA040;
constexpr uint16_t CHUNK_MAT_SHININESS_STRENGTH = 0xA041;
constexpr uint16_t CHUNK_MAT_TRANSPARENCY = 0xA050;
constexpr uint16_t CHUNK_MAT_TRANSPARENCY_FALLOFF = 0xA052;
constexpr uint16_t CHUNK_MAT_REFLECT_BLUR = 0xA053;
constexpr uint16_t CHUNK_MAT_TEXMAP = 0xA200;
constexpr uint16_t CHUNK_MAT_BUMPMAP = 0xA230;
constexpr uint16_t CHUNK_MAT_TEXMAP2 = 0xA33A;
constexpr uint16_t CHUNK_MAP_FILE = 0xA300;
constexpr uint16_t CHUNK_MAP_USCALE = 0xA354;
constexpr uint16_t CHUNK_MAP_VSCALE = 0xA356;
constexpr uint16_t CHUNK_MAP_UOFFSET = 0xA358;
constexpr uint16_t CHUNK_MAP_VOFFSET = 0xA35A;
constexpr uint16_t CHUNK_RGBF = 0x0010;
constexpr uint16_t CHUNK_RGBB = 0x0011;
constexpr uint16_t CHUNK_RGBB_GAMMA = 0x0012;
constexpr uint16_t CHUNK_RGBF_GAMMA = 0x0013;
constexpr uint16_t CHUNK_PERCENT_INT = 0x0030;

// A header is a 16-bit id followed by a 32-bit length, and the length counts these 6 bytes too.
constexpr int64_t ChunkHeaderSize3ds = 6;

// The bytes are first put together as a little-endian integer and then reinterpreted, so the
// result does not depend on the byte order or alignment rules of the machine: 0x3F800000 gives
// 1.0.
float Float3dsAt(const uint8_t* P) { return std::bit_cast<float>(Le32(P)); }

uint16_t Read3dsWord(TStream& Stream) {
  uint8_t B[2];
  Stream.ReadBuffer(B, 2);
  return Le16(B);
}

uint32_t Read3dsDWord(TStream& Stream) {
  uint8_t B[4];
  Stream.ReadBuffer(B, 4);
  return Le32(B);
}

float Read3dsFloat(TStream& Stream) { return std::bit_cast<float>(Read3dsDWord(Stream)); }

TVector3 Read3dsVector3(TStream& Stream) {
  uint8_t B[12];
  Stream.ReadBuffer(B, 12);
  return {Float3dsAt(B), Float3dsAt(B + 4), Float3dsAt(B + 8)};
}

// Reads the header of the chunk at the stream position, which lies inside a parent ending at
// ParentEnd; returns the chunk's end. A length below the header's own size (a skip that would
// never advance) or a chunk running past its parent is refused at once.
int64_t Read3dsChunk(TStream& Stream, int64_t ParentEnd, TChunkHeader3ds& Header) {
  const int64_t Start = Stream.Position();
  uint8_t B[ChunkHeaderSize3ds];
  Stream.ReadBuffer(B, ChunkHeaderSize3ds);
  Header.Id = Le16(B);
  Header.Length = Le32(B + 2);
  if (Header.Length < ChunkHeaderSize3ds)
    throw EInvalid3dsFile(Format("3DS chunk 0x%.4x has length %u, less than its header", Header.Id, Header.Length));
  // The sum is made in 64 bits, so a length near 4 GB cannot wrap round and pass the test against
  // the parent. A chunk starting at 100 with length 20 ends at 120, leaving 14 bytes of content.
  const int64_t End = Start + Header.Length;
  if (End > ParentEnd)
    throw EInvalid3dsFile(
        Format("3DS chunk 0x%.4x (length %u) runs past the end of its parent chunk", Header.Id, Header.Length));
  return End;
}

// Checks that Bytes more bytes of chunk Id's content lie before ChunkEnd.
void Require3dsContent(TStream& Stream, int64_t ChunkEnd, int64_t Bytes, uint16_t Id) {
  // Called before reading counted data, so that a false count in the file is refused before memory
  // is taken for it or bytes of the next chunk are read as content.
  if (Stream.Position() + Bytes > ChunkEnd)
    throw EInvalid3dsFile(Format("3DS chunk 0x%.4x is too short for its content", Id));
}

// Calls Handle(Header, ChunkEnd) for every sub-chunk up to End; after each, the stream goes to
// that sub-chunk's end (so unknown chunks are skipped). Handle returns false to end the loop.
template <class THandle>
void For3dsSubChunks(TStream& Stream, int64_t End, THandle&& Handle) {
  // Leftover bytes too few for a header are an error, not padding: even the least length, 6, would
  // end past End and be refused. An empty range runs no handler at all.
  while (Stream.Position() < End) {
    TChunkHeader3ds Header;
    const int64_t ChunkEnd = Read3dsChunk(Stream, End, Header);
    const bool Continue = Handle(Header, ChunkEnd);
    // The position is set whatever the handler did, so a handler may read part of a chunk, or
    // nothing, without upsetting the walk.
    Stream.SetPosition(ChunkEnd);
    if (!Continue) break;
  }
}

// The first colour sub-chunk up to End sets Color (it keeps its value when there is none); the
// stream ends at End.
void Read3dsColor(TStream& Stream, int64_t End, TVector3& Color) {
  For3dsSubChunks(Stream, End, [&](const TChunkHeader3ds& H, int64_t ChunkEnd) {
    switch (H.Id) {
      case CHUNK_RGBF:
      case CHUNK_RGBF_GAMMA:
        Require3dsContent(Stream, ChunkEnd, 12, H.Id);
        Color = Read3dsVector3(Stream);
        return false;
      case CHUNK_RGBB:
      case CHUNK_RGBB_GAMMA: {
        Require3dsContent(Stream, ChunkEnd, 3, H.Id);
        uint8_t B[3];
        Stream.ReadBuffer(B, 3);
        // Bytes map 0 .. 255 onto 0 .. 1, for example 51 to 0.2. The float forms above are taken
        // as they stand, without clamping.
        Color = TVector3(B[0] / 255.0f, B[1] / 255.0f, B[2] / 255.0f);
        return false;
      }
      default: return true;
    }
  });
  // The walk stops right after the first colour, so any sub-chunks behind it have to be jumped
  // over here.
  Stream.SetPosition(End);
}

void Read3dsColor(TStream& Stream, int64_t End, TVector4& Color) {
  TVector3 RGB = Color.XYZ();
  Read3dsColor(Stream, End, RGB);
  // The file's colours have three components; the fourth becomes 1 whatever Color held before,
  // even when no colour was found.
  Color = TVector4(RGB.X, RGB.Y, RGB.Z, 1);
}

// The first integer percentage sub-chunk up to End sets Value (0 .. 1); float percentages are
// not read.
void Read3dsPercent(TStream& Stream, int64_t End, float& Value) {
  For3dsSubChunks(Stream, End, [&](const TChunkHeader3ds& H, int64_t ChunkEnd) {
    if (H.Id != CHUNK_PERCENT_INT) return true;
    Require3dsContent(Stream, ChunkEnd, 2, H.Id);
    // A stored 35 gives 0.35 and a stored 250 is cut to 1. The word is unsigned, so no lower limit
    // is needed. When there is no such sub-chunk, Value keeps what the caller put there.
    Value = std::min(Read3dsWord(Stream) / 100.0f, 1.0f);
    return false;
  });
  Stream.SetPosition(End);
}

TMaterialMap3ds Read3dsMap(TStream& Stream, int64_t End) {
  TMaterialMap3ds Map;
  // The presence of the map chunk is what counts, even if it names no file. Scale and offset start
  // at values that change nothing, for files that leave them out.
  Map.Exists = true;
  Map.Scale = TVector2(1, 1);
  Map.Offset = TVector2(0, 0);
  For3dsSubChunks(Stream, End, [&](const TChunkHeader3ds& H, int64_t ChunkEnd) {
    auto ReadFloat = [&]() {
      Require3dsContent(Stream, ChunkEnd, 4, H.Id);
      return Read3dsFloat(Stream);
    };
    switch (H.Id) {
      case CHUNK_MAP_FILE: Map.MapFilename = StreamReadZeroEndString(Stream); break;
      case CHUNK_MAP_USCALE: Map.Scale.Y = ReadFloat(); break;
      case CHUNK_MAP_VSCALE: Map.Scale.X = ReadFloat(); break;
      case CHUNK_MAP_UOFFSET: Map.Offset.X = ReadFloat(); break;
      case CHUNK_MAP_VOFFSET: Map.Offset.Y = ReadFloat(); break;
      default: break;
    }
    // All sub-chunks are visited, as the settings may come in any order; a repeated one overrides
    // the earlier value.
    return true;
  });
  return Map;
}

// Two scale pairs equal within 0.0001, relative to the smaller magnitude above 1.
bool SameMapScale3ds(const TVector2& A, const TVector2& B) {
  auto Same = [](float X, float Y) {
    // Small values get a fixed tolerance, larger ones a relative one: 0.5 and 0.50005 are equal,
    // and so are 100 and 100.005, where the tolerance is 0.01. Exact comparison would warn about
    // mere rounding differences.
    return std::fabs(X - Y) <= std::max(0.0001f, 0.0001f * std::min(std::fabs(X), std::fabs(Y)));
  };
  return Same(A.X, B.X) && Same(A.Y, B.Y);
}

TImageTextureNode* Texture3ds(const TMaterialMap3ds& Map, const std::string& BaseUrl) {
  auto* Texture = new TImageTextureNode(std::string(), BaseUrl);
  Texture->FdUrl->Items().AssignArray({SearchTextureFile(BaseUrl, Map.MapFilename)});
  return Texture;
}

TAppearanceNode* MaterialToAppearance(const TMaterial3ds& Material, const std::string& BaseUrl) {
  auto* Appearance = new TAppearanceNode("Material_" + Material.Name, BaseUrl);
  auto* Mat = new TMaterialNode(std::string(), BaseUrl);
  // Each node is attached to its parent soon after it is made, so that freeing the appearance
  // later takes its material and textures along.
  Appearance->FdMaterial->SetValue(Mat);
  Mat->FdDiffuseColor->SetValue(Material.DiffuseColor.XYZ());
  // An X3D material has a single ambient factor applied to the diffuse colour, so the two colours
  // are reduced to one number here.
  Mat->FdAmbientIntensity->SetValue(AmbientIntensity(Material.AmbientColor, Material.DiffuseColor));
  Mat->FdSpecularColor->SetValue(Material.SpecularColor.XYZ());
  Mat->FdShininess->SetValue(Material.Shininess);
  Mat->FdTransparency->SetValue(Material.Transparency);
  if (Material.TextureMap1.Exists) {
    Appearance->FdTexture->SetValue(Texture3ds(Material.TextureMap1, BaseUrl));
    auto* Transform = new TTextureTransformNode(std::string(), BaseUrl);
    Transform->FdScale->SetValue(Material.TextureMap1.Scale);
    Appearance->FdTextureTransform->SetValue(Transform);
    // A bump map is converted just for materials that also have a first texture map. The single
    // texture transform carries the scale of that first map, hence the warning when the bump map's
    // scale differs.
    if (Material.TextureMapBump.Exists) {
      Appearance->FdNormalMap->SetValue(Texture3ds(Material.TextureMapBump, BaseUrl));
      if (!SameMapScale3ds(Material.TextureMap1.Scale, Material.TextureMapBump.Scale))
        LogWarning("VRML/X3D",
                   "Texture scale for diffuse and normal (bump) maps is different in the 3DS file. Currently this is "
                   "not correctly handled when converting to X3D");
    }
  }
  return Appearance;
}

// The number of faces from Start on that share the material of face Start.
int32_t CountFacesWithSameMaterial(const TTrimesh3ds& Trimesh, int32_t Start) {
  // Start must be below FacesCount, since its face is read before any test; the result is
  // therefore at least 1 and the caller's loop moves on. Materials 0 0 1 1 1 0 give runs of 2, 3
  // and 1: a material that comes back later starts another run, so there can be more shapes than
  // materials.
  const TFace3ds* Faces = Trimesh.Faces->ItemsPointer();
  const int32_t Material = Faces[Start].FaceMaterialIndex;
  int32_t End = Start + 1;
  while (End < Trimesh.FacesCount && Faces[End].FaceMaterialIndex == Material) ++End;
  return End - Start;
}

// The shapes of a trimesh, one per run of faces with the same material, added to Root.
void TrimeshToX3D(const TTrimesh3ds& Trimesh, TX3DRootNode* Root, const std::vector<TAppearanceNode*>& Appearances) {
  const std::string& BaseUrl = Root->BaseUrl();
  // Held while the shapes are made: what no face set took is freed at the end.
  TX3DNode* Coord = nullptr;
  TX3DNode* TexCoord = nullptr;
  // Ends the hold on the shared nodes. They survive if a face set refers to them; a trimesh
  // without faces leaves them unused, and they are freed here. The pointers may still be null when
  // an exception comes early.
  auto FreeUnused = [&] {
    if (Coord) {
      Coord->KeepExistingEnd();
      Coord->FreeIfUnused();
    }
    if (TexCoord) {
      TexCoord->KeepExistingEnd();
      TexCoord->FreeIfUnused();
    }
  };
  try {
    auto* CoordNode = new TCoordinateNode("Coord_Trimesh_" + Trimesh.Name, BaseUrl);
    Coord = CoordNode;
    // The coordinates are shared by all shapes of the trimesh. The hold keeps them alive until the
    // first face set takes them, and through the whole loop.
    Coord->KeepExistingBegin();
    // The fields' lists are new: their items are written straight, every one.
    TVector3* P = CoordNode->FdPoint->Items().AddUninitialized(Trimesh.VertsCount);
    for (const TVertex3ds& V : *Trimesh.Verts) *P++ = V.Pos;

    TTextureCoordinateNode* TexCoordNode = nullptr;
    if (Trimesh.HasTexCoords) {
      TexCoordNode = new TTextureCoordinateNode("TexCoord_Trimesh_" + Trimesh.Name, BaseUrl);
      TexCoord = TexCoordNode;
      TexCoord->KeepExistingBegin();
      TVector2* T = TexCoordNode->FdPoint->Items().AddUninitialized(Trimesh.VertsCount);
      for (const TVertex3ds& V : *Trimesh.Verts) *T++ = V.TexCoord;
    }

    for (int32_t Start = 0; Start < Trimesh.FacesCount;) {
      const int32_t Count = CountFacesWithSameMaterial(Trimesh, Start);
      auto* Shape = new TShapeNode(std::string(), BaseUrl);
      // The shape joins the root before it is filled, so if a later step throws it is freed
      // together with the root.
      Root->FdChildren->Add(Shape);
      auto* Faces = new TIndexedFaceSetNode(std::string(), BaseUrl);
      Shape->FdGeometry->SetValue(Faces);
      if (TexCoordNode) Faces->FdTexCoord->SetValue(TexCoordNode);
      Faces->FdCoord->SetValue(CoordNode);
      // In radians, about 28.6 degrees: edges between faces at a smaller angle are shaded
      // smoothly, sharper ones stay visible.
      Faces->FdCreaseAngle->SetValue(0.5f);
      // Both sides of the faces are to be drawn, so the order of the vertices does not hide any of
      // them.
      Faces->FdSolid->SetValue(false);
      // Four entries per triangle, three vertex numbers and the closing -1: a run of 2 faces takes
      // 8. All entries must be written below, as the memory comes uninitialized.
      int32_t* I = Faces->FdCoordIndex->Items().AddUninitialized(int64_t(Count) * 4);
      const TFace3ds* MeshFaces = Trimesh.Faces->ItemsPointer();
      for (int32_t F = Start; F < Start + Count; ++F) {
        const TFace3ds& Face = MeshFaces[F];
        *I++ = static_cast<int32_t>(Face.VertsIndices[0]);
        *I++ = static_cast<int32_t>(Face.VertsIndices[1]);
        *I++ = static_cast<int32_t>(Face.VertsIndices[2]);
        *I++ = -1;
      }
      const int32_t Material = MeshFaces[Start].FaceMaterialIndex;
      // -1 marks faces that no material chunk named; their shape stays without an appearance.
      // Other values index Appearances directly, which holds one entry per material in list order.
      if (Material != -1) Shape->FdAppearance->SetValue(Appearances[static_cast<size_t>(Material)]);
      Start += Count;
    }
  } catch (...) {
    FreeUnused();
    throw;
  }
  FreeUnused();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Materials

int32_t TMaterial3dsList::MaterialIndex(const std::string& Name) {
  // Looks the name up and, if it is new, appends an uninitialized entry for it, so a face list may
  // name a material that comes later in the file. Entries are neither moved nor removed here, so
  // an index stays valid once handed out.
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I]->Name == Name) return static_cast<int32_t>(I);
  FItems.push_back(std::make_unique<TMaterial3ds>(Name));
  return Count() - 1;
}

void TMaterial3dsList::ReadMaterial(TStream& Stream, int64_t ChunkEnd) {
  // The chunk is walked twice: the first pass looks for the name alone, as it need not be the
  // first sub-chunk, and the second fills the entry found under that name.
  const int64_t Start = Stream.Position();
  std::string Name;
  For3dsSubChunks(Stream, ChunkEnd, [&](const TChunkHeader3ds& H, int64_t) {
    if (H.Id != CHUNK_MAT_NAME) return true;
    Name = StreamReadZeroEndString(Stream);
    return false;
  });
  Stream.SetPosition(Start);
  // Covers both a missing name chunk and an empty name.
  if (Name.empty()) throw EInvalid3dsFile("Unnamed material");

  // The entry may already exist because a face list named it; that is fine as long as it has not
  // been filled. Entries are held by pointer, so M stays valid even if the list grows.
  TMaterial3ds& M = Items(MaterialIndex(Name));
  if (M.Initialized) throw EInvalid3dsFile("Duplicate material " + Name + " specification");
  For3dsSubChunks(Stream, ChunkEnd, [&](const TChunkHeader3ds& H, int64_t End) {
    switch (H.Id) {
      case CHUNK_MAT_AMBIENT: Read3dsColor(Stream, End, M.AmbientColor); break;
      case CHUNK_MAT_DIFFUSE: Read3dsColor(Stream, End, M.DiffuseColor); break;
      case CHUNK_MAT_SPECULAR: Read3dsColor(Stream, End, M.SpecularColor); break;
      case CHUNK_MAT_SHININESS: Read3dsPercent(Stream, End, M.Shininess); break;
      case CHUNK_MAT_SHININESS_STRENGTH: Read3dsPercent(Stream, End, M.ShininessStrength); break;
      case CHUNK_MAT_TRANSPARENCY: Read3dsPercent(Stream, End, M.Transparency); break;
      case CHUNK_MAT_TRANSPARENCY_FALLOFF: Read3dsPercent(Stream, End, M.TransparencyFalloff); break;
      case CHUNK_MAT_REFLECT_BLUR: Read3dsPercent(Stream, End, M.ReflectBlur); break;
      case CHUNK_MAT_TEXMAP: M.TextureMap1 = Read3dsMap(Stream, End); break;
      case CHUNK_MAT_TEXMAP2: M.TextureMap2 = Read3dsMap(Stream, End); break;
      case CHUNK_MAT_BUMPMAP: M.TextureMapBump = Read3dsMap(Stream, End); break;
      default: break;
    }
    return true;
  });
  M.Initialized = true;
}

void TMaterial3dsList::CheckAllInitialized() const {
  // Has to wait until the whole file is read, because before that an entry without data may just
  // be one whose chunk is still to come.
  for (const auto& M : FItems)
    if (!M->Initialized) throw EMaterialNotInitialized("Material \"" + M->Name + "\" used but does not exist");
}

// ---------------------------------------------------------------------------------------------
// Objects

TTrimesh3ds::TTrimesh3ds(const std::string& AName, TScene3DS* AScene, TStream& Stream, int64_t ChunkEnd)
    : TObject3DS(AName, AScene) {
  bool VertsCountRead = false;
  // Positions and texture coordinates each bring their own vertex count, in either order. The
  // first count sizes the list; the second has to match it, since both fill the same vertices: 8
  // positions with 6 texture coordinates are refused.
  auto ReadVertsCount = [&](uint16_t Id, int64_t End, int64_t BytesPerVertex) {
    Require3dsContent(Stream, End, 2, Id);
    const uint16_t Count = Read3dsWord(Stream);
    // A separate flag is used because 0 is a valid count: VertsCount alone could not tell an empty
    // list from one not read yet.
    if (!VertsCountRead) {
      SetVertsCount(Count);
      VertsCountRead = true;
    } else if (Count != VertsCount) {
      throw EInvalid3dsFile("Different VertexCount info for 3ds object " + Name);
    }
    Require3dsContent(Stream, End, int64_t(Count) * BytesPerVertex, Id);
  };
  TScratchList<uint8_t> Buffer;
  // Reads a block in one go into a buffer shared by the handlers below. The returned pointer is
  // good until the next call, which reuses the memory.
  auto ReadBlock = [&](int64_t Bytes) {
    Buffer->SetCount(0);
    uint8_t* P = Buffer->AddUninitialized(Bytes);
    if (Bytes > 0) Stream.ReadBuffer(P, Bytes);
    return static_cast<const uint8_t*>(P);
  };

  For3dsSubChunks(Stream, ChunkEnd, [&](const TChunkHeader3ds& H, int64_t End) {
    switch (H.Id) {
      case CHUNK_VERTLIST: {
        ReadVertsCount(H.Id, End, 12);
        const uint8_t* P = ReadBlock(int64_t(VertsCount) * 12);
        for (TVertex3ds& V : *Verts) {
          V.Pos = TVector3(Float3dsAt(P), Float3dsAt(P + 4), Float3dsAt(P + 8));
          P += 12;
        }
        break;
      }
      case CHUNK_FACELIST: {
        if (FacesCount != 0) throw EInvalid3dsFile("Duplicate faces specification for 3ds object " + Name);
        Require3dsContent(Stream, End, 2, H.Id);
        const uint16_t Count = Read3dsWord(Stream);
        Require3dsContent(Stream, End, int64_t(Count) * 8, H.Id);
        // Set before the sub-chunks are walked, because ReadFaceMaterial checks face numbers
        // against it.
        FacesCount = Count;
        const uint8_t* P = ReadBlock(int64_t(Count) * 8);
        Faces->SetCount(0);
        TFace3ds* Face = Faces->AddUninitialized(Count);
        for (TFace3ds& F : std::span(Face, Count)) {
          // The memory is raw, so each face is first given its defaults. The material index relies
          // on this: nothing below sets it, and ReadFaceMaterial takes anything but -1 as already
          // assigned.
          F = TFace3ds();
          F.VertsIndices[0] = Le16(P);
          F.VertsIndices[1] = Le16(P + 2);
          F.VertsIndices[2] = Le16(P + 4);
          // The edge bits run opposite to the edge numbers: 4, 2 and 1 belong to edges 0, 1 and 2.
          // Flags of 5 therefore set edges 0 and 2, and 8 and 16 are the two wrap flags.
          const uint16_t Flags = Le16(P + 6);
          F.EdgeFlags[0] = (Flags & 4) != 0;
          F.EdgeFlags[1] = (Flags & 2) != 0;
          F.EdgeFlags[2] = (Flags & 1) != 0;
          F.WrapFlags[0] = (Flags & 8) != 0;
          F.WrapFlags[1] = (Flags & 16) != 0;
          P += 8;
        }
        // Material assignments are nested in the face list, right behind the faces, where the
        // stream now stands.
        For3dsSubChunks(Stream, End, [&](const TChunkHeader3ds& Sub, int64_t SubEnd) {
          if (Sub.Id == CHUNK_FACEMAT) ReadFaceMaterial(Stream, SubEnd);
          return true;
        });
        break;
      }
      case CHUNK_MAPLIST: {
        HasTexCoords = true;
        ReadVertsCount(H.Id, End, 8);
        const uint8_t* P = ReadBlock(int64_t(VertsCount) * 8);
        for (TVertex3ds& V : *Verts) {
          V.TexCoord = TVector2(Float3dsAt(P), Float3dsAt(P + 4));
          P += 8;
        }
        break;
      }
      default: break;
    }
    return true;
  });
}

void TTrimesh3ds::SetVertsCount(uint16_t Count) {
  VertsCount = Count;
  Verts->SetCount(0);
  Verts->SetCount(Count);
}

void TTrimesh3ds::ReadFaceMaterial(TStream& Stream, int64_t ChunkEnd) {
  const std::string MaterialName = StreamReadZeroEndString(Stream);
  // The name is entered even if the face count turns out to be 0, so a material that is named but
  // never defined makes the file fail in CheckAllInitialized.
  const int32_t Material = Scene->Materials.MaterialIndex(MaterialName);
  Require3dsContent(Stream, ChunkEnd, 2, CHUNK_FACEMAT);
  const uint16_t Count = Read3dsWord(Stream);
  Require3dsContent(Stream, ChunkEnd, int64_t(Count) * 2, CHUNK_FACEMAT);
  TScratchList<uint8_t> Numbers;
  uint8_t* Bytes = Numbers->AddUninitialized(int64_t(Count) * 2);
  if (Count > 0) Stream.ReadBuffer(Bytes, int64_t(Count) * 2);
  TFace3ds* MeshFaces = Faces->ItemsPointer();
  for (uint16_t I = 0; I < Count; ++I) {
    const uint16_t Face = Le16(Bytes + size_t(I) * 2);
    // Numbers run from 0 to FacesCount - 1; this test guards the write into the face array below.
    if (Face >= FacesCount) throw EInvalid3dsFile("Invalid face number for material " + MaterialName);
    int32_t& FaceMaterial = MeshFaces[Face].FaceMaterialIndex;
    // A face can have one material: listing it twice is an error, even with the same name. Faces
    // listed nowhere keep -1.
    if (FaceMaterial != -1) throw EInvalid3dsFile("Duplicate material specification for face");
    FaceMaterial = Material;
  }
}

TCamera3ds::TCamera3ds(const std::string& AName, TScene3DS* AScene, TStream& Stream, int64_t ChunkEnd)
    : TObject3DS(AName, AScene) {
  // Position and target take 12 bytes each, bank and lens 4 each, 32 in all. The reads below must
  // keep this order.
  Require3dsContent(Stream, ChunkEnd, 32, CHUNK_CAMERA);
  Pos = Read3dsVector3(Stream);
  Target = Read3dsVector3(Stream);
  Bank = Read3dsFloat(Stream);
  Lens = Read3dsFloat(Stream);
}

TLight3ds::TLight3ds(const std::string& AName, TScene3DS* AScene, TStream& Stream, int64_t ChunkEnd)
    : TObject3DS(AName, AScene) {
  Require3dsContent(Stream, ChunkEnd, 12, CHUNK_LIGHT);
  Pos = Read3dsVector3(Stream);
  // The colour follows the position as sub-chunks; without one, Col keeps its initial value.
  Read3dsColor(Stream, ChunkEnd, Col);
}

std::unique_ptr<TObject3DS> CreateObject3DS(TScene3DS* Scene, TStream& Stream, int64_t ChunkEnd) {
  // An object chunk starts with its name; the sub-chunk after it tells the kind, and the matching
  // constructor reads its content up to that sub-chunk's end.
  const std::string Name = StreamReadZeroEndString(Stream);
  std::unique_ptr<TObject3DS> Result;
  For3dsSubChunks(Stream, ChunkEnd, [&](const TChunkHeader3ds& H, int64_t End) {
    switch (H.Id) {
      case CHUNK_TRIMESH: Result = std::make_unique<TTrimesh3ds>(Name, Scene, Stream, End); break;
      case CHUNK_LIGHT: Result = std::make_unique<TLight3ds>(Name, Scene, Stream, End); break;
      case CHUNK_CAMERA: Result = std::make_unique<TCamera3ds>(Name, Scene, Stream, End); break;
      default: break;
    }
    // The walk goes on past unknown sub-chunks and stops at the first known kind, so one object
    // chunk yields one object.
    return Result == nullptr;
  });
  if (!Result) throw EInvalid3dsFile("No object recorded under the name " + Name);
  Stream.SetPosition(ChunkEnd);
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Scene

TScene3DS::TScene3DS(TStream& Stream) {
  Stream.SetPosition(0);
  TChunkHeader3ds Main;
  // The main chunk must fit in the stream, but it may be shorter: data behind it is not read.
  const int64_t MainEnd = Read3dsChunk(Stream, Stream.Size(), Main);
  if (Main.Id != CHUNK_MAIN) throw EInvalid3dsFile("First chunk id <> CHUNK_MAIN");
  For3dsSubChunks(Stream, MainEnd, [&](const TChunkHeader3ds& H, int64_t End) {
    if (H.Id == CHUNK_VERSION) {
      Require3dsContent(Stream, End, 4, H.Id);
      Version = Read3dsDWord(Stream);
    } else if (H.Id == CHUNK_EDITOR) {
      For3dsSubChunks(Stream, End, [&](const TChunkHeader3ds& Sub, int64_t SubEnd) {
        if (Sub.Id == CHUNK_OBJECT) {
          std::unique_ptr<TObject3DS> Object = CreateObject3DS(this, Stream, SubEnd);
          if (auto* T = dynamic_cast<TTrimesh3ds*>(Object.get())) {
            // Ownership moves in two steps: if the list cannot grow, Object still owns the trimesh
            // and frees it; once the list has it, Object lets go. Cameras and lights follow the
            // same pattern.
            Trimeshes.emplace_back(T);
            Object.release();
          } else if (auto* C = dynamic_cast<TCamera3ds*>(Object.get())) {
            Cameras.emplace_back(C);
            Object.release();
          } else if (auto* L = dynamic_cast<TLight3ds*>(Object.get())) {
            Lights.emplace_back(L);
            Object.release();
          }
        } else if (Sub.Id == CHUNK_MATERIAL) {
          Materials.ReadMaterial(Stream, SubEnd);
        }
        return true;
      });
    }
    return true;
  });
  // Trimeshes may stand before the materials they name, so the check comes after the last chunk.
  Materials.CheckAllInitialized();
}

// ---------------------------------------------------------------------------------------------
// Conversion

TX3DRootNode* Load3DS(TStream& Stream, const std::string& BaseUrl) {
  const TScene3DS Scene(Stream);
  std::unique_ptr<TX3DRootNode> Root(new TX3DRootNode(std::string(), BaseUrl));
  Root->HasForceVersion = true;
  Root->ForceVersion = TX3DVersion{4, 1};

  for (const auto& Camera : Scene.Cameras) {
    const TVector3 Direction = Camera->Target - Camera->Pos;
    // Z is up, unless the camera looks along Z, where that vector would give no usable up
    // direction; then Y is taken. A camera at (0, 0, 10) aimed at (0, 0, 20) has direction (0, 0,
    // 10) and so gets Y.
    TVector3 Up = VectorsParallel(Direction, TVector3(0, 0, 1)) ? TVector3(0, 1, 0) : TVector3(0, 0, 1);
    // Bank is in degrees and the factor is pi / 180, so 90 becomes about 1.5708. Turning around
    // the viewing direction rolls the camera without changing where it looks.
    Up = RotatePointAroundAxisRad(static_cast<float>(Camera->Bank * 0.017453292519943295), Up, Direction);
    TX3DNode* Viewpoint = MakeCameraNodeFromView(1, BaseUrl, Camera->Pos, Direction, Up, Up);
    // The name goes to the top node, which is a transform around the viewpoint when the up vector
    // is off the Y axis.
    Viewpoint->SetX3DName("Camera_" + Camera->Name);
    Root->FdChildren->Add(Viewpoint);
  }

  for (const auto& Light : Scene.Lights) {
    auto* Node = new TPointLightNode("Light_" + Light->Name, BaseUrl);
    Root->FdChildren->Add(Node);
    Node->FdOn->SetValue(Light->Enabled);
    Node->FdLocation->SetValue(Light->Pos);
    Node->FdColor->SetValue(Light->Col);
  }

  // The appearances live on through the shapes that use them; the others are freed.
  std::vector<TAppearanceNode*> Appearances;
  auto FreeUnusedAppearances = [&] {
    for (TAppearanceNode* A : Appearances) {
      A->KeepExistingEnd();
      A->FreeIfUnused();
    }
  };
  try {
    // With the space reserved, adding an appearance below cannot fail for lack of memory and so
    // lose a node that is already held.
    Appearances.reserve(static_cast<size_t>(Scene.Materials.Count()));
    // The order must stay that of the material list, as TrimeshToX3D uses a face's material index
    // on this vector.
    for (int32_t I = 0; I < Scene.Materials.Count(); ++I) {
      TAppearanceNode* A = MaterialToAppearance(Scene.Materials.Items(I), BaseUrl);
      A->KeepExistingBegin();
      Appearances.push_back(A);
    }
    for (const auto& Trimesh : Scene.Trimeshes) TrimeshToX3D(*Trimesh, Root.get(), Appearances);
  } catch (...) {
    // The root goes first, taking away the shapes' use of the appearances; the holds keep those
    // alive until the next call ends them and frees what is unused.
    Root.reset();
    FreeUnusedAppearances();
    throw;
  }
  FreeUnusedAppearances();
  return Root.release();
}

void Register3DSModelFormat() {
  RegisterLoaderModelFormat(3, {"image/x-3ds"}, "3D Studio (*.3ds)", {".3ds"}, &Load3DS, true);
}

}  // namespace tavrel
