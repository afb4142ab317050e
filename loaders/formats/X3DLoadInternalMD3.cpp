/*
 * Reads an MD3 model with its side files and rebuilds it as an animated X3D graph. The
 * TMD3Converter constructor gathers the input in a fixed order: URL anchor, skin file, then the
 * model stream. ToX3D turns that into a Switch with one group per frame, a Transform per tag, and
 * time sensors that drive both. Counts and offsets of the file are checked against the stream size
 * before lists are sized by them. With borrowed stream memory the surfaces point into the stream,
 * so ToX3D has to run while the stream still exists.
 */
#include "loaders/formats/X3DLoadInternalMD3.h"

#include "loaders/formats/X3DLoadInternalFormatUtils.h"

#include <algorithm>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "loaders/X3DCameraUtils.h"
#include "loaders/X3DLoadInternalUtils.h"
#include "math/TavrelQuaternions.h"
#include "x3d/nodes/X3DNodesCache.h"
#include "x3d/nodes/X3DRootNode.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

constexpr char Md3Ident[] = "IDP3";
constexpr int32_t Md3Version = 15;
// The per-frame records (bounds, origin, radius, name) that the frames offset points to: not
// read, but a frame count needs them in the file.
constexpr int64_t Md3FrameRecordSize = 56;

// Filled straight from the file by one ReadBuffer, so field order and widths are the file layout.
// Numbers are used without byte swapping, which takes a little-endian machine for granted. Offsets
// count from the start of the file.
struct TMd3Header {
  char Ident[4];
  int32_t Version;
  char Name[64];
  int32_t Flags;
  int32_t NumFrames;
  int32_t NumTags;
  int32_t NumSurfaces;
  int32_t NumSkins;
  int32_t OfsFrames;
  int32_t OfsTags;
  int32_t OfsSurfaces;
  int32_t OfsEof;
};
// 4 + 4 + 64 bytes and nine 4-byte numbers; padding or a changed field would shift everything read
// after it.
static_assert(sizeof(TMd3Header) == 108);

// Read like TMd3Header, but the offsets here count from the start of this header, not of the file.
struct TMd3SurfaceHeader {
  char Ident[4];
  char Name[64];
  int32_t Flags;
  int32_t NumFrames;
  int32_t NumShaders;
  int32_t NumVerts;
  int32_t NumTriangles;
  int32_t OfsTriangles;
  int32_t OfsShaders;
  int32_t OfsSt;
  int32_t OfsXyzNormal;
  int32_t OfsEnd;
};
static_assert(sizeof(TMd3SurfaceHeader) == 108);

void CheckMd3Ident(const char (&Ident)[4]) {
  // Compares four bytes only: the file stores the identifier without a terminating zero. Files and
  // surfaces carry the same one.
  if (std::memcmp(Ident, Md3Ident, 4) != 0)
    throw EInvalidMD3(Format("Identifier of MD3 file/surface must be \"%s\"", Md3Ident));
}

// Zero is allowed. This check must precede CheckMd3Block, whose end test has no meaning for a
// negative count.
void CheckMd3Count(int32_t Count, const char* What) {
  if (Count < 0) throw EInvalidMD3(Format("Invalid MD3 %s count %d", What, Count));
}

// Checks that Count records of RecordSize bytes at Start + Offset lie inside the stream (no
// arithmetic overflows), before a list is sized for them.
void CheckMd3Block(TStream& Stream, int64_t Start, int64_t Offset, int64_t Count, int64_t RecordSize,
                   const char* What) {
  // The block may end exactly at the end of the stream: 10 frame records of 56 bytes at offset 108
  // end at 668, so a stream of 668 bytes passes and one of 667 raises. The offset is checked for a
  // count of 0 too.
  int64_t Bytes, From, To;
  if (Offset < 0 || __builtin_mul_overflow(Count, RecordSize, &Bytes) ||
      __builtin_add_overflow(Start, Offset, &From) || __builtin_add_overflow(From, Bytes, &To) || To > Stream.Size())
    throw EInvalidMD3(Format("MD3 %s (%d records of %d bytes at offset %d) lie outside the file", What, Count,
                             RecordSize, Offset));
}

// Sizes List to Count records and reads them, as one block at Position, when there are any (the
// read fills the list: nothing zeroes it before).
template <class TList>
void ReadMd3Block(TStream& Stream, TList& List, int64_t Count, int64_t Position) {
  List.Clear();
  // Returns before the seek, so an empty block leaves the stream position alone.
  if (Count == 0) return;
  Stream.SetPosition(Position);
  try {
    Stream.ReadBuffer(List.AddUninitialized(Count), Count * static_cast<int64_t>(sizeof(typename TList::TItem)));
  } catch (...) {
    // After a failed read the list would hold items that were never written, so it is emptied
    // before the error goes on.
    List.Clear();
    throw;
  }
}

}  // namespace

// A name that fills all 64 bytes has no terminating zero; the search then stops at the end of the
// array and the whole array is taken.
std::string Md3NameToString(const char (&Name)[64]) {
  return std::string(Name, static_cast<size_t>(std::find(Name, Name + 64, '\0') - Name));
}

// ---------------------------------------------------------------------------------------------
// Reading

void TMd3Surface::Read(TStream& Stream, const uint8_t* StreamMemory) {
  // Taken before the header is read, because every offset of the surface is relative to this
  // position.
  const int64_t Start = Stream.Position();
  TMd3SurfaceHeader H;
  Stream.ReadBuffer(&H, sizeof(H));
  CheckMd3Ident(H.Ident);
  Name = Md3NameToString(H.Name);
  CheckMd3Count(H.NumFrames, "surface frame");
  CheckMd3Count(H.NumShaders, "shader");
  CheckMd3Count(H.NumVerts, "vertex");
  CheckMd3Count(H.NumTriangles, "triangle");
  FramesCount = H.NumFrames;
  VertexesInFrameCount = H.NumVerts;

  CheckMd3Block(Stream, Start, H.OfsTriangles, H.NumTriangles, sizeof(TMd3Triangle), "triangles");
  ReadMd3Block(Stream, Triangles, H.NumTriangles, Start + H.OfsTriangles);

  // The records of all frames follow each other, NumVerts per frame: with 100 vertices and 20
  // frames there are 2000 records, and frame 3 starts at record 300. The product is made in 64
  // bits, as two int32_t counts can exceed 32.
  const int64_t VertexCount = int64_t(H.NumVerts) * H.NumFrames;
  CheckMd3Block(Stream, Start, H.OfsXyzNormal, VertexCount, sizeof(TMd3Vertex), "vertices");
  // VertexBytes is what SurfaceToShape reads, in both cases. Borrowed, it points into the stream's
  // memory and Vertexes stays empty; otherwise it points into Vertexes, which must not be resized
  // afterwards.
  if (StreamMemory) {
    Vertexes.Clear();
    VertexBytes = VertexCount > 0 ? StreamMemory + Start + H.OfsXyzNormal : nullptr;
  } else {
    ReadMd3Block(Stream, Vertexes, VertexCount, Start + H.OfsXyzNormal);
    VertexBytes = reinterpret_cast<const uint8_t*>(Vertexes.ItemsPointer());
  }

  CheckMd3Block(Stream, Start, H.OfsShaders, H.NumShaders, sizeof(TMd3Shader), "shaders");
  ReadMd3Block(Stream, Shaders, H.NumShaders, Start + H.OfsShaders);
  // Without shaders the name is not set here, and SurfaceAppearance goes on to its other sources
  // for a texture.
  if (H.NumShaders > 0) FirstShaderName = Md3NameToString(Shaders.ItemsPointer()[0].Name);

  CheckMd3Block(Stream, Start, H.OfsSt, H.NumVerts, sizeof(TVector2), "texture coordinates");
  ReadMd3Block(Stream, TextureCoords, H.NumVerts, Start + H.OfsSt);

  // The next surface starts after this one's header at least, so surfaces cannot repeat.
  if (H.OfsEnd < int32_t(sizeof(TMd3SurfaceHeader)) || Start + H.OfsEnd > Stream.Size())
    throw EInvalidMD3(Format("MD3 surface \"%s\" has an invalid end offset %d", Name, H.OfsEnd));
  // The block reads above leave the stream at an arbitrary place, while ReadMd3 expects the next
  // surface header at the current position.
  Stream.SetPosition(Start + H.OfsEnd);
}

void TMD3Converter::ReadMd3(TStream& Stream, bool BorrowStreamMemory) {
  const uint8_t* Memory = nullptr;
  // Only the two memory stream classes can lend their bytes. For another stream Memory stays null
  // and each surface reads its own copy of the vertices.
  if (BorrowStreamMemory) {
    if (auto* M = dynamic_cast<TReadOnlyMemoryStream*>(&Stream))
      Memory = M->Memory();
    else if (auto* W = dynamic_cast<TMemoryStream*>(&Stream))
      Memory = W->Memory();
  }
  // File offsets are used as absolute stream positions, so the model must begin at position 0 of
  // the stream.
  Stream.SetPosition(0);
  TMd3Header H;
  Stream.ReadBuffer(&H, sizeof(H));
  CheckMd3Ident(H.Ident);
  if (H.Version != Md3Version)
    throw EInvalidMD3(Format("Only supported version of MD3 file is \"%d\"", Md3Version));
  ModelName = Md3NameToString(H.Name);
  CheckMd3Count(H.NumFrames, "frame");
  CheckMd3Count(H.NumTags, "tag");
  CheckMd3Count(H.NumSurfaces, "surface");
  FramesCount = H.NumFrames;
  // Tag names come from the records of the first frame, so a model without frames has no usable
  // tags.
  TagsCount = FramesCount == 0 ? 0 : H.NumTags;
  CheckMd3Block(Stream, 0, H.OfsFrames, FramesCount, Md3FrameRecordSize, "frames");

  // Tags are stored frame by frame, TagsCount records for each; AddAnimation finds a record by
  // frame and tag number from this order.
  const int64_t TagRecords = int64_t(FramesCount) * TagsCount;
  CheckMd3Block(Stream, 0, H.OfsTags, TagRecords, sizeof(TMd3Tag), "tags");
  ReadMd3Block(Stream, Tags, TagRecords, H.OfsTags);

  if (H.NumSurfaces != 0) {
    if (H.OfsSurfaces < 0 || H.OfsSurfaces > Stream.Size())
      throw EInvalidMD3(Format("MD3 surfaces offset %d lies outside the file", H.OfsSurfaces));
    Stream.SetPosition(H.OfsSurfaces);
    // There is no table of surfaces: each Read leaves the stream at the start of the next one. As
    // every surface takes at least its header, a count too large for the file ends in an
    // exception.
    for (int32_t I = 0; I < H.NumSurfaces; ++I) {
      auto Surface = std::make_unique<TMd3Surface>();
      Surface->Read(Stream, Memory);
      // Kept aside because the move on the next line empties the pointer.
      const int32_t SurfaceFrames = Surface->FramesCount;
      Surfaces.push_back(std::move(Surface));
      // ToX3D asks every surface for each frame of the model, so a surface with fewer frames would
      // be read past its vertices.
      if (SurfaceFrames != FramesCount)
        throw EInvalidMD3(Format("Surface frame count (%d) is different than model's frame count (%d)", SurfaceFrames,
                                 FramesCount));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Side files

void TMd3Animations::ReadAnimationCfg(const std::string& Url) {
  // Lines that start with one of these words are settings, not animations, and are skipped without
  // a warning.
  static const char* const SettingsWords[] = {"sex", "footsteps", "headoffset", "nonsegmented"};
  const std::unique_ptr<TTavrelTextReader> Reader = TTavrelTextReader::CreateFromUrl(Url);
  // Once non-zero, the legs shift holds for the rest of the file.
  int32_t LegsShift = 0;
  // Gives the start of the first animation of that name read so far, or 0 when there is none.
  auto FirstFrameOf = [&](const std::string& Name) -> int64_t {
    for (const auto& A : FItems)
      if (A->Name == Name) return A->FirstFrame;
    return 0;
  };
  while (!Reader->Eof()) {
    const std::string Line = Reader->ReadLine();
    // The animation's name is taken from the comment: "0 31 0 25 // BOTH_DEATH1" gives first frame
    // 0, 31 frames, 0 looping frames, 25 frames per second and the name BOTH_DEATH1. Without "//"
    // the whole line counts as numbers and the name is reported as empty.
    const size_t CommentStart = Line.find("//");
    const std::string Before = Line.substr(0, CommentStart);
    const std::string Comment = CommentStart == std::string::npos ? std::string() : Line.substr(CommentStart + 2);

    const std::unique_ptr<TTavrelStringList> Words = SplitIntoTokens(Before, WhiteSpaces);
    if (Words->Count() == 0 ||
        std::find(std::begin(SettingsWords), std::end(SettingsWords), (*Words)[0]) != std::end(SettingsWords))
      continue;
    if (Words->Count() != 4) {
      LogWarningFormatNoCategory("Unexpected line format in animation.cfg \"%s\", not 4 items before comment", Before);
      continue;
    }
    const std::unique_ptr<TTavrelStringList> CommentWords = SplitIntoTokens(Comment, WhiteSpaces);
    if (CommentWords->Count() == 0) {
      LogWarningNoCategory("Empty animation name in animation.cfg");
      continue;
    }

    auto Animation = std::make_unique<TMd3Animation>();
    Animation->Name = (*CommentWords)[0];
    Animation->FirstFrame = StrToInt((*Words)[0]);
    Animation->NumFrames = StrToInt((*Words)[1]);
    Animation->LoopingFrames = StrToInt((*Words)[2]);
    Animation->FramesPerSecond = StrToInt((*Words)[3]);
    // AddAnimation divides by this rate, so 0 is replaced.
    if (Animation->FramesPerSecond == 0) Animation->FramesPerSecond = 30;
    // The reference stays valid after the move, since only the pointer moves and not the object.
    // The item joins the list before the shift below, so that a LEGS_WALKCR line can find itself
    // there.
    TMd3Animation& A = *Animation;
    FItems.push_back(std::move(Animation));

    // Legs frames follow the torso frames in the model; the file counts them as if the torso
    // animations were not there (Quake 3 convention).
    if (HasPrefix("LEGS_", A.Name, false)) {
      auto Clamp32 = [](int64_t V) {
        return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
      };
      // With TORSO_GESTURE at 90 and LEGS_WALKCR at 153 the shift is 63: LEGS_WALKCR moves to 90,
      // and a later legs animation at 165 moves to 102. It is worked out while the stored
      // LEGS_WALKCR start is still the file's number; the differences are made in 64 bits and
      // clamped because they can leave the int32_t range.
      if (LegsShift == 0) LegsShift = Clamp32(FirstFrameOf("LEGS_WALKCR") - FirstFrameOf("TORSO_GESTURE"));
      A.FirstFrame = Clamp32(int64_t(A.FirstFrame) - LegsShift);
    }
  }
}

// Must run before the animations reach AddAnimation, which uses their frame numbers as indexes
// into Tags without a check.
void TMd3Animations::RemoveOutOfRange(int32_t FramesCount) {
  std::erase_if(FItems, [FramesCount](const std::unique_ptr<TMd3Animation>& A) {
    // A negative count stands for its absolute value. It is negated in 64 bits because -INT32_MIN
    // does not fit in 32.
    const int64_t NumFrames = A->NumFrames < 0 ? -int64_t(A->NumFrames) : int64_t(A->NumFrames);
    // The end is exclusive: an animation of 10 frames from 90 is kept in a model of 100 frames and
    // dropped in one of 99. This drop is silent, unlike the one below.
    if (int64_t(A->FirstFrame) + NumFrames > FramesCount) return true;
    // Its tag records would come before the first.
    if (A->FirstFrame < 0) {
      LogWarning("MD3", Format("Animation \"%s\" of animation.cfg starts at a negative frame (%d), ignoring it",
                               A->Name, A->FirstFrame));
      return true;
    }
    return false;
  });
}

// Keeps only the file name and looks for it in DirUrl, which must end with its separator.
// "models/players/x/head.tga" gives "head.tga" if that file exists, or "head.jpg" if only that one
// does.
std::string FixMd3TextureName(const std::string& TextureName, const std::string& DirUrl) {
  const std::string Name = UrlFileName(TextureName);
  if (UrlIsExistingFile(DirUrl + Name)) return Name;
  for (const char* Extension : {".jpg", ".tga"}) {
    const std::string Changed = ChangeUrlExtension(Name, Extension);
    if (UrlIsExistingFile(DirUrl + Changed)) return Changed;
  }
  // With no file found the plain name is still returned, so the texture node gets a URL all the
  // same.
  return Name;
}

void TMD3Converter::ReadUrlSettings() {
  TStringStringMap Settings;
  UrlAnchorToSettings(BaseUrl, Settings);
  for (const auto& [Name, Value] : Settings) {
    // The setting's name matches in any letter case, while its value is kept as written because it
    // becomes part of the skin's file name.
    if (LowerCase(Name) == "skin")
      SkinName = Value;
    else
      LogWarning("MD3", Format("Unknown setting (%s) in \"%s\" anchor.", Name, UrlForDisplay(BaseUrl)));
  }
}

void TMD3Converter::ReadSkin(const std::string& SkinUrl) {
  // A skin is optional: without the file, Skin stays empty and textures are chosen from the shader
  // names.
  if (!UrlIsExistingFile(SkinUrl)) return;
  const std::string Dir = UrlDirectory(SkinUrl);
  const std::unique_ptr<TTavrelTextReader> Reader = TTavrelTextReader::CreateFromUrl(SkinUrl);
  while (!Reader->Eof()) {
    const std::string Line = Reader->ReadLine();
    const size_t Comma = Line.find(',');
    if (Comma == std::string::npos) {
      LogWarningFormatNoCategory("Unexpected line in MD3 .skin file (no comma): %s", Line);
      continue;
    }
    const std::string Name = Trim(std::string_view(Line).substr(0, Comma));
    std::string Texture = Trim(std::string_view(Line).substr(Comma + 1));
    if (Texture == "gfx/null") Texture = "null";
    if (!Texture.empty() && Texture != "null") Texture = FixMd3TextureName(Texture, Dir);
    // Stored as "name=value" for the lookup by name in SurfaceAppearance:
    // "h_head,models/players/x/head.tga" becomes "h_head=head.tga". A line with nothing after the
    // comma gives an empty value, which the lookups treat as no texture.
    Skin.Add(Name + "=" + Texture);
  }
}

TMD3Converter::TMD3Converter(TStream& Stream, const std::string& ABaseUrl, bool BorrowStreamMemory)
    : BaseUrl(ABaseUrl) {
  // The order matters: the anchor must be read before it is cut off BaseUrl, and SkinName must be
  // known before the skin's URL is formed. For "head.md3#skin:blue" the skin file is
  // "head_blue.skin".
  ReadUrlSettings();
  BaseUrl = UrlWithoutAnchor(BaseUrl);
  Skin.SetCaseSensitive(false);
  ReadSkin(UrlWithoutExtension(BaseUrl) + "_" + SkinName + ".skin");
  ReadMd3(Stream, BorrowStreamMemory);
}

// ---------------------------------------------------------------------------------------------
// Conversion

std::string TMD3Converter::FirstNonEmptySkinValue() const {
  for (int32_t I = 0; I < Skin.Count(); ++I) {
    std::string V = Skin.ValueFromIndex(I);
    if (!V.empty()) return V;
  }
  return std::string();
}

TAppearanceNode* TMD3Converter::SurfaceAppearance(const std::string& ShaderName) {
  // Sources in falling priority: the skin's entry for this shader name, the shader name itself,
  // the first skin entry with a value, and at last the model's own file name without extension.
  // The first one that is not empty wins.
  std::string Texture = Skin.Values(ShaderName);
  if (Texture.empty()) Texture = ShaderName;
  if (Texture.empty()) Texture = FirstNonEmptySkinValue();
  if (Texture.empty()) Texture = UrlWithoutExtension(UrlFileName(BaseUrl));

  // Surfaces and frames with the same texture share one appearance node, so a model of many frames
  // does not repeat it, nor the file lookups, for each shape.
  if (const auto It = FTextures.find(Texture); It != FTextures.end()) return It->second;
  auto* Appearance = new TAppearanceNode(Texture, BaseUrl);
  FTextures[Texture] = Appearance;
  auto* Material = new TMaterialNode(Texture, BaseUrl);
  Appearance->FdMaterial->SetValue(Material);
  if (Texture != "none") {
    auto* Image = new TImageTextureNode(std::string(), BaseUrl);
    // A name taken from a shader has not been through FixMd3TextureName yet, unlike the values of
    // the skin, so it is resolved here against the model's directory.
    Image->FdUrl->Items().AssignArray({FixMd3TextureName(Texture, UrlDirectory(BaseUrl))});
    Material->FdDiffuseTexture->SetValue(Image);
  }
  return Appearance;
}

// What every frame of a surface repeats: the face indexes (for coordIndex and texCoordIndex)
// and the texture coordinates with t flipped, made once; each frame's nodes share their storage
// (a list copies it only when it is changed), so 200 frames cost one set of indexes.
struct TMD3Converter::TSurfaceFrameLists {
  TInt32List Indexes;
  TVector2List TexCoords;
  explicit TSurfaceFrameLists(const TMd3Surface& Surface) {
    // Four entries per triangle: three vertex indexes and the -1 that ends a face in coordIndex.
    // Two triangles make 8 entries.
    Indexes.SetCount(Surface.Triangles.Count() * 4);
    int32_t* I = Indexes.ItemsPointer();
    for (const TMd3Triangle& T : Surface.Triangles) {
      *I++ = T.Indexes[0];
      *I++ = T.Indexes[1];
      *I++ = T.Indexes[2];
      *I++ = -1;
    }
    TexCoords.SetCount(Surface.TextureCoords.Count());
    TVector2* P = TexCoords.ItemsPointer();
    // MD3 counts t from the top of the image and X3D from the bottom, so 0.25 becomes 0.75.
    for (const TVector2& ST : Surface.TextureCoords) *P++ = TVector2(ST.X, 1 - ST.Y);
  }
};

TShapeNode* TMD3Converter::SurfaceToShape(const TMd3Surface& Surface, TSurfaceFrameLists& Lists, int32_t Frame,
                                          TBox3D& Box) {
  // Until it is returned the shape has no parent, so the catch block below has to delete it.
  auto* Shape = new TShapeNode(Surface.Name, BaseUrl);
  try {
    auto* Faces = new TIndexedFaceSetNode(std::string(), BaseUrl);
    Shape->FdGeometry->SetValue(Faces);
    Faces->FdCreaseAngle->SetValue(0.5f);
    Faces->FdSolid->SetValue(false);
    Faces->FdCoordIndex->Items().ShareStorage(Lists.Indexes);
    Faces->FdTexCoordIndex->Items().ShareStorage(Lists.Indexes);

    auto* Coord = new TCoordinateNode(std::string(), BaseUrl);
    Faces->FdCoord->SetValue(Coord);
    TVector3List& Points = Coord->FdPoint->Items();
    const int64_t N = Surface.VertexesInFrameCount;
    Points.Clear();
    TVector3* P = Points.AddUninitialized(N);  // every point is written below
    // Skips the records of the earlier frames: with N = 100, frame 3 starts at record 300. The
    // product is made in 64 bits, as it can outgrow int32_t.
    const uint8_t* VertexRecords = Surface.VertexBytes + int64_t(Frame) * N * int64_t(sizeof(TMd3Vertex));
    // The box of the points in the same pass (what BoundingBoxOfList gives: no NaN here). A
    // coordinate over 64 is exact in single precision, so no double is needed.
    constexpr float Scale = 1.0f / 64;
    // The limits start reversed, so the first vertex replaces both the low and the high ones.
    int32_t Low0 = INT16_MAX, Low1 = INT16_MAX, Low2 = INT16_MAX;
    int32_t High0 = INT16_MIN, High1 = INT16_MIN, High2 = INT16_MIN;
    for (int64_t K = 0; K < N; ++K, VertexRecords += sizeof(TMd3Vertex)) {
      int16_t X, Y, Z;
      // Copied byte by byte because borrowed stream memory need not be aligned for int16_t. Only
      // the three coordinates at the start of the record are used.
      std::memcpy(&X, VertexRecords, 2);
      std::memcpy(&Y, VertexRecords + 2, 2);
      std::memcpy(&Z, VertexRecords + 4, 2);
      Low0 = std::min<int32_t>(Low0, X);
      Low1 = std::min<int32_t>(Low1, Y);
      Low2 = std::min<int32_t>(Low2, Z);
      High0 = std::max<int32_t>(High0, X);
      High1 = std::max<int32_t>(High1, Y);
      High2 = std::max<int32_t>(High2, Z);
      // Coordinates are stored in steps of 1/64: a raw 96 becomes 1.5.
      P[K] = TVector3(static_cast<float>(X) * Scale, static_cast<float>(Y) * Scale, static_cast<float>(Z) * Scale);
    }
    // Without vertices the limits are still reversed and would spoil the common box.
    if (N > 0) {
      TBox3D FrameBox;
      FrameBox.Data[0] = TVector3(static_cast<float>(Low0) * Scale, static_cast<float>(Low1) * Scale,
                                  static_cast<float>(Low2) * Scale);
      FrameBox.Data[1] = TVector3(static_cast<float>(High0) * Scale, static_cast<float>(High1) * Scale,
                                  static_cast<float>(High2) * Scale);
      Box.Add(FrameBox);
    }

    auto* TexCoord = new TTextureCoordinateNode(std::string(), BaseUrl);
    Faces->FdTexCoord->SetValue(TexCoord);
    TexCoord->FdPoint->Items().ShareStorage(Lists.TexCoords);

    Shape->FdAppearance->SetValue(SurfaceAppearance(Surface.FirstShaderName));
  } catch (...) {
    delete Shape;
    throw;
  }
  return Shape;
}

void TMD3Converter::AddAnimation(TX3DRootNode* Root, TSwitchNode* Switch,
                                 const std::vector<TTransformNode*>& TagTransforms, const std::string& Name,
                                 int32_t FirstFrame, int32_t NumFrames, int32_t FramesPerSecond) {
  auto* TimeSensor = new TTimeSensorNode(Name, BaseUrl);
  Root->FdChildren->Add(TimeSensor);
  // The length of one cycle in seconds: 40 frames at 20 per second take 2.
  TimeSensor->FdCycleInterval->SetValue(static_cast<double>(NumFrames) / FramesPerSecond);

  auto* Sequencer = new TIntegerSequencerNode(Name + "_IntegerSequencer", BaseUrl);
  Root->FdChildren->Add(Sequencer);
  Sequencer->FdForceContinuousValue_changed->SetValue(true);
  TSingleList& Key = Sequencer->FdKey->Items();
  TInt32List& KeyValue = Sequencer->FdKeyValue->Items();
  Key.SetCount(NumFrames);
  KeyValue.SetCount(NumFrames);
  for (int32_t I = 0; I < NumFrames; ++I) {
    // Keys divide by NumFrames, not NumFrames - 1, so each frame, the last included, is shown for
    // an equal share: 4 frames get the keys 0, 0.25, 0.5 and 0.75. With no frames the loop, and so
    // the division, is never reached.
    Key.ItemsPointer()[I] = static_cast<float>(static_cast<double>(I) / NumFrames);
    // The value is the index of the frame's group in the Switch, which works because ToX3D adds
    // the groups in frame order.
    KeyValue.ItemsPointer()[I] = FirstFrame + I;
  }
  // The sensor's fraction selects a frame number in the sequencer, and that number selects the
  // visible group. The tags below follow the same fraction, which keeps them in step with the
  // mesh.
  AddRouteFromTo(Root, TimeSensor->EventFraction_changed, Sequencer->EventSet_fraction);
  AddRouteFromTo(Root, Sequencer->EventValue_changed, Switch->FdWhichChoice);
  Root->ExportNode(TimeSensor);

  // Each animation gets its own pair of interpolators per tag, all routed to the one Transform of
  // that tag.
  for (int32_t J = 0; J < TagsCount; ++J) {
    TTransformNode* Tag = TagTransforms[static_cast<size_t>(J)];
    const std::string& TagName = Tag->X3DName();
    auto* Position = new TPositionInterpolatorNode(TagName + "_" + Name + "_Origin");
    Root->FdChildren->Add(Position);
    AddRouteFromTo(Root, TimeSensor->EventFraction_changed, Position->EventSet_fraction);
    AddRouteFromTo(Root, Position->EventValue_changed, Tag->FdTranslation);
    auto* Orientation = new TOrientationInterpolatorNode(TagName + "_" + Name + "_Orientation");
    Root->FdChildren->Add(Orientation);
    // The key values below are written as quaternions, not as axis and angle, and the node has to
    // be told so.
    Orientation->FdKeyValueQuaternions->SetValue(true);
    AddRouteFromTo(Root, TimeSensor->EventFraction_changed, Orientation->EventSet_fraction);
    AddRouteFromTo(Root, Orientation->EventValue_changed, Tag->FdRotation);

    Position->FdKey->Items().Assign(Key);
    Orientation->FdKey->Items().Assign(Key);
    TVector3List& Origins = Position->FdKeyValue->Items();
    TVector4List& Rotations = Orientation->FdKeyValue->Items();
    Origins.SetCount(NumFrames);
    Rotations.SetCount(NumFrames);
    for (int32_t I = 0; I < NumFrames; ++I) {
      const int32_t Frame = FirstFrame + I;
      // With 3 tags, tag 1 of frame 5 is record 5 * 3 + 1 = 16.
      const TMd3Tag& Record = Tags.ItemsPointer()[int64_t(Frame) * TagsCount + J];
      Origins.ItemsPointer()[I] = Record.Origin;
      TMatrix3 Axis;
      // The three vectors of the record are the tag's local axes, so they form the columns of the
      // rotation matrix.
      for (int C = 0; C < 3; ++C) Axis.SetColumn(C, Record.Axis[C]);
      Rotations.ItemsPointer()[I] = QuaternionFromRotationMatrix(Axis).AsVector4();
      const std::string RecordName = Md3NameToString(Record.Name);
      // Tags are matched between frames by their place, not by name; a differing name is only
      // reported and the record is used anyway.
      if (RecordName != TagName)
        LogWarningFormatNoCategory("Inconsistent MD3 tag name, changes between frames: \"%s\", (frame %d) \"%s\"",
                                   TagName, Frame, RecordName);
    }
  }
}

TX3DRootNode* TMD3Converter::ToX3D() {
  // Built here rather than by NewLoadedModelRoot, which leaves the name empty, so that the root
  // carries ModelName.
  std::unique_ptr<TX3DRootNode> Root(new TX3DRootNode(ModelName, BaseUrl));
  Root->HasForceVersion = true;
  Root->ForceVersion = TX3DVersion{4, 1};
  TBox3D Box = TBox3D::Empty();

  auto* Switch = new TSwitchNode(std::string(), BaseUrl);
  Root->FdChildren->Add(Switch);
  // Shows the first frame until an animation sends another number.
  Switch->FdWhichChoice->SetValue(0);
  // Made in place and never moved.
  std::vector<std::unique_ptr<TSurfaceFrameLists>> Lists;
  Lists.reserve(Surfaces.size());
  for (const auto& Surface : Surfaces) Lists.push_back(std::make_unique<TSurfaceFrameLists>(*Surface));
  // One group per frame, in frame order, each with a shape for every surface. Box grows to hold
  // the points of all frames.
  for (int32_t F = 0; F < FramesCount; ++F) {
    auto* Group = new TGroupNode(std::string(), BaseUrl);
    Switch->FdChildren->Add(Group);
    for (size_t S = 0; S < Surfaces.size(); ++S) Group->FdChildren->Add(SurfaceToShape(*Surfaces[S], *Lists[S], F, Box));
  }

  std::vector<TTransformNode*> TagTransforms;
  // The first TagsCount records belong to frame 0 and give the Transforms their names. The place
  // in TagTransforms is the tag number that AddAnimation relies on.
  for (int32_t J = 0; J < TagsCount; ++J) {
    auto* Tag = new TTransformNode(Md3NameToString(Tags.ItemsPointer()[J].Name));
    Root->FdChildren->Add(Tag);
    TagTransforms.push_back(Tag);
  }

  // An animation over all frames is added for every model, so one exists even without an
  // animation.cfg.
  AddAnimation(Root.get(), Switch, TagTransforms, "animation", 0, FramesCount, 30);

  const std::string AnimationCfg = UrlDirectory(BaseUrl) + "animation.cfg";
  if (UrlIsExistingFile(AnimationCfg)) {
    TMd3Animations Animations;
    Animations.ReadAnimationCfg(AnimationCfg);
    Animations.RemoveOutOfRange(FramesCount);
    for (int32_t I = 0; I < Animations.Count(); ++I) {
      const TMd3Animation& A = Animations.Items(I);
      // RemoveOutOfRange has dropped INT32_MIN, whose absolute value exceeds any frame count, so
      // the negation cannot overflow.
      AddAnimation(Root.get(), Switch, TagTransforms, A.Name, A.FirstFrame, A.NumFrames < 0 ? -A.NumFrames : A.NumFrames,
                   A.FramesPerSecond);
    }
  }

  // Comes after the frame loop because the view is fitted to the finished Box.
  Root->FdChildren->Add(CameraNodeForWholeScene(1, BaseUrl, Box, 0, 2, false, true));
  return Root.release();
}

TX3DRootNode* LoadMd3(TStream& Stream, const std::string& BaseUrl) {
  // The converter lives only while the stream does.
  TMD3Converter Converter(Stream, BaseUrl, true);
  // The graph gets converted copies of the vertices, so it does not depend on the stream after the
  // return.
  return Converter.ToX3D();
}

void RegisterMd3ModelFormat() {
  // The last argument asks for a memory stream, the kind from which ReadMd3 can borrow vertices
  // instead of copying them.
  RegisterLoaderModelFormat(9, {"application/x-md3"}, "Quake 3 engine models (*.md3)", {".md3"}, &LoadMd3, true);
}

}  // namespace tavrel
