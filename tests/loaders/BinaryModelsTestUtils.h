// Binary model files written in code, for the tests and benchmarks of the 3DS and MD3 readers:
// 3DS chunks nested as the file nests them, and MD3 files from frames, tags and surfaces laid out
// as the format stores them. No test framework here, so benchmarks include it too.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace loaderstest {

// Writes the low byte first by shifting, so the files come out the same whatever the byte order of
// the machine.
inline void PutLe16(std::string& S, uint16_t V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>(V >> 8);
}
inline void PutLe32(std::string& S, uint32_t V) {
  for (int I = 0; I < 4; ++I) S += static_cast<char>((V >> (8 * I)) & 0xFF);
}
inline void PutFloat(std::string& S, float F) {
  // Copies the bits of the float into an integer, which PutLe32 then orders; a cast would convert
  // the value instead.
  uint32_t V;
  std::memcpy(&V, &F, 4);
  PutLe32(S, V);
}
// Text in a fixed field of Size bytes, zero-padded.
inline void PutName(std::string& S, const std::string& Name, size_t Size = 64) {
  // A longer name is cut. A name of Size bytes or more fills the field and leaves no terminating
  // zero, which a test can use on purpose.
  std::string Field = Name.substr(0, Size);
  Field.resize(Size, '\0');
  S += Field;
}

// ---------------------------------------------------------------------------------------------
// 3DS

// A chunk: its id and content; Bytes() puts the 6-byte header (id, length) before the content.
struct T3dsChunk {
  uint16_t Id;
  // Held already serialised: adding a sub-chunk copies its bytes, so changes made to the sub-chunk
  // afterwards don't reach the parent. Finish the inner chunks first.
  std::string Content;
  explicit T3dsChunk(uint16_t AId, std::initializer_list<T3dsChunk> Subs = {}) : Id(AId) {
    for (const T3dsChunk& C : Subs) Add(C);
  }
  // Like the other writers here it appends to Content and returns the chunk itself, so calls chain
  // and their order is the order in the file.
  T3dsChunk& U16(uint16_t V) {
    PutLe16(Content, V);
    return *this;
  }
  T3dsChunk& U32(uint32_t V) {
    PutLe32(Content, V);
    return *this;
  }
  T3dsChunk& F32(float V) {
    PutFloat(Content, V);
    return *this;
  }
  T3dsChunk& Vec3(float X, float Y, float Z) { return F32(X).F32(Y).F32(Z); }
  // Zero-terminated.
  T3dsChunk& Str(const std::string& S) {
    Content += S;
    Content += '\0';
    return *this;
  }
  T3dsChunk& Add(const T3dsChunk& Sub) {
    Content += Sub.Bytes();
    return *this;
  }
  // Appends bytes with no header or length, for content the other writers can't express.
  T3dsChunk& Raw(const std::string& Bytes) {
    Content += Bytes;
    return *this;
  }
  std::string Bytes() const {
    // The length covers the header and all nested chunks. It is worked out on each call, so it
    // fits whatever Content holds by then. For example, a chunk with one 16-bit value is 6 + 2 = 8
    // bytes, and a chunk holding just that one is 6 + 8 = 14.
    std::string S;
    PutLe16(S, Id);
    PutLe32(S, static_cast<uint32_t>(6 + Content.size()));
    return S + Content;
  }
};

// The main chunk holding a version chunk and an editor chunk with these sub-chunks.
inline std::string File3ds(std::initializer_list<T3dsChunk> EditorChunks) {
  // The editor chunk must be complete before it goes into the main chunk, because the main chunk
  // copies its bytes.
  T3dsChunk Editor(0x3D3D);
  for (const T3dsChunk& C : EditorChunks) Editor.Add(C);
  return T3dsChunk(0x4D4D, {T3dsChunk(0x0002).U32(3), Editor}).Bytes();
}

inline T3dsChunk Object3ds(const std::string& Name, std::initializer_list<T3dsChunk> Subs) {
  // The name has no header of its own and must come before the sub-chunks: a reader takes it up to
  // its zero byte and expects the first chunk header right after.
  T3dsChunk Object(0x4000);
  Object.Str(Name);
  for (const T3dsChunk& C : Subs) Object.Add(C);
  return Object;
}

struct T3dsVertex {
  float X, Y, Z;
};
struct T3dsFace {
  // Indices into the vertex list of the same mesh, counted from 0.
  uint16_t A, B, C;
};
// A face-material chunk: the material's name and the face numbers it covers.
struct T3dsFaceMaterial {
  std::string Material;
  std::vector<uint16_t> Faces;
};

inline T3dsChunk VertList3ds(const std::vector<T3dsVertex>& Vertices) {
  T3dsChunk C(0x4110);
  // The count is 16 bits wide, so a list can hold at most 65535 vertices; more would wrap the
  // count while all the data is still written. The same goes for texture coordinates and faces.
  C.U16(static_cast<uint16_t>(Vertices.size()));
  for (const T3dsVertex& V : Vertices) C.Vec3(V.X, V.Y, V.Z);
  return C;
}
inline T3dsChunk MapList3ds(const std::vector<std::pair<float, float>>& TexCoords) {
  T3dsChunk C(0x4140);
  C.U16(static_cast<uint16_t>(TexCoords.size()));
  for (const auto& [U, V] : TexCoords) C.F32(U).F32(V);
  return C;
}
inline T3dsChunk FaceList3ds(const std::vector<T3dsFace>& Faces, const std::vector<T3dsFaceMaterial>& Materials = {}) {
  T3dsChunk C(0x4120);
  C.U16(static_cast<uint16_t>(Faces.size()));
  // Each face takes four 16-bit words, the three indices and one more that is the same for every
  // face here.
  for (const T3dsFace& F : Faces) C.U16(F.A).U16(F.B).U16(F.C).U16(7);
  // Material chunks follow the face array inside the same chunk. A reader finds the first of them
  // only by skipping count x 8 bytes, so the count above has to match the faces written.
  for (const T3dsFaceMaterial& M : Materials) {
    T3dsChunk Mat(0x4130);
    Mat.Str(M.Material).U16(static_cast<uint16_t>(M.Faces.size()));
    for (uint16_t F : M.Faces) Mat.U16(F);
    C.Add(Mat);
  }
  return C;
}
// A named mesh object: vertices, optional texture coordinates, faces with their materials.
inline T3dsChunk Trimesh3ds(const std::string& Name, const std::vector<T3dsVertex>& Vertices,
                            const std::vector<T3dsFace>& Faces, const std::vector<T3dsFaceMaterial>& Materials = {},
                            const std::vector<std::pair<float, float>>& TexCoords = {}) {
  T3dsChunk Mesh(0x4100);
  Mesh.Add(VertList3ds(Vertices));
  // Empty texture coordinates or faces leave their chunk out altogether instead of writing one
  // with a count of zero. The vertex list is always written. Materials are written only along with
  // faces.
  if (!TexCoords.empty()) Mesh.Add(MapList3ds(TexCoords));
  if (!Faces.empty()) Mesh.Add(FaceList3ds(Faces, Materials));
  return Object3ds(Name, {Mesh});
}

inline T3dsChunk ColorF3ds(uint16_t Id, float R, float G, float B) {
  // The color sits in a nested chunk of three floats; Id says which property of the material it
  // sets.
  return T3dsChunk(Id, {T3dsChunk(0x0010).Vec3(R, G, B)});
}
inline T3dsChunk Percent3ds(uint16_t Id, uint16_t Percent) { return T3dsChunk(Id, {T3dsChunk(0x0030).U16(Percent)}); }
// A texture map chunk (0xA200 first map, 0xA230 bump map) with its file and scales.
inline T3dsChunk Map3ds(uint16_t Id, const std::string& File, float UScale = 1, float VScale = 1) {
  return T3dsChunk(Id, {T3dsChunk(0xA300).Str(File), T3dsChunk(0xA354).F32(UScale), T3dsChunk(0xA356).F32(VScale)});
}
inline T3dsChunk Material3ds(const std::string& Name, std::initializer_list<T3dsChunk> Subs = {}) {
  T3dsChunk M(0xAFFF);
  // An empty name leaves out the name chunk, which gives a material without a name rather than one
  // with an empty name.
  if (!Name.empty()) M.Add(T3dsChunk(0xA000).Str(Name));
  for (const T3dsChunk& C : Subs) M.Add(C);
  return M;
}
inline T3dsChunk Camera3ds(const std::string& Name, T3dsVertex Pos, T3dsVertex Target, float Bank) {
  // The order is fixed: position, target, bank, then one more float that is the same for every
  // camera written here.
  return Object3ds(Name, {T3dsChunk(0x4700).Vec3(Pos.X, Pos.Y, Pos.Z).Vec3(Target.X, Target.Y, Target.Z).F32(Bank).F32(35)});
}

// A grid mesh of Faces triangles (Faces / 2 quads in a row), for benchmarks.
inline T3dsChunk GridTrimesh3ds(const std::string& Name, int Faces, const std::string& Material) {
  // An odd number loses its last triangle: 7 faces give 3 quads, so 6 triangles. Faces must be at
  // least 2, since U is divided by Quads, and at most 65533, so that the 2 x (Quads + 1) vertices
  // fit the 16-bit count.
  const int Quads = Faces / 2;
  std::vector<T3dsVertex> Vertices;
  for (int I = 0; I <= Quads; ++I) {
    Vertices.push_back({float(I), 0, 0});
    Vertices.push_back({float(I), 1, 0.01f * (I % 7)});
  }
  std::vector<T3dsFace> F;
  for (int I = 0; I < Quads; ++I) {
    const uint16_t A = static_cast<uint16_t>(2 * I);
    F.push_back({A, static_cast<uint16_t>(A + 2), static_cast<uint16_t>(A + 1)});
    F.push_back({static_cast<uint16_t>(A + 1), static_cast<uint16_t>(A + 2), static_cast<uint16_t>(A + 3)});
  }
  // One material covers every face, so its list simply numbers them all.
  std::vector<uint16_t> All(F.size());
  for (size_t I = 0; I < All.size(); ++I) All[I] = static_cast<uint16_t>(I);
  std::vector<std::pair<float, float>> TexCoords;
  // U runs from 0 at the first column to 1 at the last.
  for (const T3dsVertex& V : Vertices) TexCoords.emplace_back(V.X / Quads, V.Y);
  return Trimesh3ds(Name, Vertices, F, {{Material, All}}, TexCoords);
}

// ---------------------------------------------------------------------------------------------
// MD3

struct TMd3TestTag {
  std::string Name;
  float Origin[3] = {0, 0, 0};
  // Columns of the rotation matrix.
  float Axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

struct TMd3TestVertex {
  // Written as they are, without scaling. MD3 stores positions in 1/64 of a unit, so 64 here means
  // 1.
  int16_t X, Y, Z;
};

struct TMd3TestSurface {
  std::string Name = "surface";
  std::vector<std::string> Shaders;
  // Frame by frame, each the same count.
  std::vector<std::vector<TMd3TestVertex>> Frames;
  std::vector<std::pair<float, float>> TexCoords;
  std::vector<int32_t> Triangles;  // three indices each
  // Cut to four bytes but not padded: a shorter value would shift everything after it. Changing it
  // gives a surface with a wrong signature.
  std::string Ident = "IDP3";
  // -1: the number of Frames.
  int32_t FramesCountOverride = -1;
};

struct TMd3TestFile {
  std::string Ident = "IDP3";
  int32_t Version = 15;
  std::string Name = "model";
  // Sets the count in the header and the number of frame records. It isn't derived from Tags or
  // from the surfaces' frames, so the caller keeps them in step, or lets them differ on purpose.
  int32_t Frames = 1;
  // Frame by frame; each frame the same number of tags.
  std::vector<std::vector<TMd3TestTag>> Tags;
  std::vector<TMd3TestSurface> Surfaces;

  std::string Bytes() const {
    // Taken from the first frame. If another frame had a different number of tags, OfsSurfaces
    // would no longer point at the first surface.
    const int32_t TagCount = Tags.empty() ? 0 : static_cast<int32_t>(Tags[0].size());
    // 108 is the size of the header written below: 4 + 4 + 64 bytes and nine 32-bit numbers. A
    // frame record takes 56 bytes and a tag 112 (name 64, origin 12, axes 36). With 2 frames of 1
    // tag, frames start at 108, tags at 108 + 112 = 220 and surfaces at 220 + 224 = 444.
    const uint32_t OfsFrames = 108;
    const uint32_t OfsTags = OfsFrames + 56 * static_cast<uint32_t>(Frames);
    const uint32_t OfsSurfaces = OfsTags + 112 * static_cast<uint32_t>(Tags.size() * TagCount);
    std::string Body;
    // Surfaces are built before the header because the header ends with the offset of the end of
    // the file, which needs their size.
    for (const TMd3TestSurface& S : Surfaces) Body += SurfaceBytes(S);
    std::string H;
    H += Ident.substr(0, 4);
    PutLe32(H, static_cast<uint32_t>(Version));
    PutName(H, Name);
    PutLe32(H, 0);
    PutLe32(H, static_cast<uint32_t>(Frames));
    PutLe32(H, static_cast<uint32_t>(TagCount));
    PutLe32(H, static_cast<uint32_t>(Surfaces.size()));
    PutLe32(H, 0);
    PutLe32(H, OfsFrames);
    PutLe32(H, OfsTags);
    PutLe32(H, OfsSurfaces);
    PutLe32(H, OfsSurfaces + static_cast<uint32_t>(Body.size()));
    // The frame records, with bounds, origin, radius and name, are all zero.
    H += std::string(56 * static_cast<size_t>(Frames), '\0');
    for (const auto& Frame : Tags)
      for (const TMd3TestTag& T : Frame) {
        PutName(H, T.Name);
        for (float V : T.Origin) PutFloat(H, V);
        for (const auto& Column : T.Axis)
          for (float V : Column) PutFloat(H, V);
      }
    return H + Body;
  }

  static std::string SurfaceBytes(const TMd3TestSurface& S) {
    // Without frames the count comes from the texture coordinates, so a surface can still declare
    // vertices while it has no positions.
    const uint32_t Verts = S.Frames.empty() ? static_cast<uint32_t>(S.TexCoords.size())
                                            : static_cast<uint32_t>(S.Frames[0].size());
    // Offsets count from the start of the surface, not of the file. The surface header is 108
    // bytes and a shader 68, name and number. One shader, one triangle, three vertices and one
    // frame give 108, 176, 188, 212 and the end at 236.
    const uint32_t OfsShaders = 108;
    const uint32_t OfsTriangles = OfsShaders + 68 * static_cast<uint32_t>(S.Shaders.size());
    const uint32_t OfsSt = OfsTriangles + 4 * static_cast<uint32_t>(S.Triangles.size());
    const uint32_t OfsXyz = OfsSt + 8 * static_cast<uint32_t>(S.TexCoords.size());
    const uint32_t OfsEnd = OfsXyz + 8 * Verts * static_cast<uint32_t>(S.Frames.size());
    std::string B;
    B += S.Ident.substr(0, 4);
    PutName(B, S.Name);
    PutLe32(B, 0);
    // The override changes only the number stored here; the offsets and data still follow Frames.
    // That lets a test declare a frame count that disagrees with the data.
    PutLe32(B, static_cast<uint32_t>(S.FramesCountOverride >= 0 ? S.FramesCountOverride : int32_t(S.Frames.size())));
    PutLe32(B, static_cast<uint32_t>(S.Shaders.size()));
    PutLe32(B, Verts);
    PutLe32(B, static_cast<uint32_t>(S.Triangles.size() / 3));
    // The offset of the triangles is stored before that of the shaders, although the shaders come
    // first in the data.
    PutLe32(B, OfsTriangles);
    PutLe32(B, OfsShaders);
    PutLe32(B, OfsSt);
    PutLe32(B, OfsXyz);
    PutLe32(B, OfsEnd);
    for (size_t I = 0; I < S.Shaders.size(); ++I) {
      PutName(B, S.Shaders[I]);
      PutLe32(B, static_cast<uint32_t>(I));
    }
    for (int32_t I : S.Triangles) PutLe32(B, static_cast<uint32_t>(I));
    for (const auto& [U, V] : S.TexCoords) {
      PutFloat(B, U);
      PutFloat(B, V);
    }
    for (const auto& Frame : S.Frames)
      for (const TMd3TestVertex& V : Frame) {
        PutLe16(B, static_cast<uint16_t>(V.X));
        PutLe16(B, static_cast<uint16_t>(V.Y));
        PutLe16(B, static_cast<uint16_t>(V.Z));
        // The fourth word of a vertex is its packed normal, left at zero; it completes the 8 bytes
        // per vertex that OfsEnd counts on.
        PutLe16(B, 0);
      }
    return B;
  }
};

// A surface of Frames frames, each a row of Vertices vertices moving along X, with a strip of
// triangles and texture coordinates (for benchmarks).
inline TMd3TestSurface GridMd3Surface(const std::string& Name, int Frames, int Vertices) {
  TMd3TestSurface S;
  S.Name = Name;
  S.Shaders = {"models/players/bench/skin.tga"};
  for (int F = 0; F < Frames; ++F) {
    std::vector<TMd3TestVertex> Frame;
    // Vertices come in pairs at Y 0 and 64, with 4 between pairs along X, and each frame moves X
    // by 1. Frames and Vertices must stay small enough for (V / 2) * 4 + F to fit 16 bits.
    for (int V = 0; V < Vertices; ++V)
      Frame.push_back({static_cast<int16_t>((V / 2) * 4 + F), static_cast<int16_t>((V % 2) * 64),
                       static_cast<int16_t>((V * 7 + F) % 50)});
    S.Frames.push_back(Frame);
  }
  for (int V = 0; V < Vertices; ++V) S.TexCoords.emplace_back(float(V / 2) / Vertices, float(V % 2));
  // Each vertex with two more after it starts a triangle: 6 vertices give 4 triangles, and fewer
  // than 3 give none.
  for (int V = 0; V + 2 < Vertices; ++V) S.Triangles.insert(S.Triangles.end(), {V, V + 1, V + 2});
  return S;
}

}  // namespace loaderstest
