// The renderer cache: textures, videos, cube maps, 3D, depth and float textures, the vertex data
// of shapes and the linked programs, shared by key and counted by references.
#include <epoxy/gl.h>

#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelUriUtils.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelTextureMemoryProfiler.h"
#include "render/TavrelRenderer.h"
#include "x3d/nodes/generated/X3DNodesAll.h"

namespace tavrel {

namespace {

// Shared instance, created on first use by RendererCache and handed out by reference through
// RendererCacheVariable, so that a cache which deletes itself can set it back to null.
TRendererCache* RendererCacheInstance = nullptr;

// Turns a null GLFeatures result into an exception. The texture methods call it before they create
// a texture, so without a context they fail with nothing allocated and no entry added.
const TGLFeatures& CacheFeatures() {
  const TGLFeatures* F = GLFeatures();
  if (!F) throw EInternalError("The renderer cache needs an open OpenGL context");
  return *F;
}

// The flag is tested only here, after the caller has already built the message. The shape code
// therefore tests LogRendererCache itself before it calls ToString.
void CacheLog(const char* Category, const std::string& Message) {
  if (LogRendererCache) LogWrite(Category, Message);
}

// True for the four float image classes and their descendants. TextureImage_IncReference uses it
// to decide whether the float texture limits of the context apply.
bool IsFloatImage(const TEncodedImage& Image) {
  return Image.InheritsFrom(TRGBFloatImage::StaticClass()) || Image.InheritsFrom(TGrayscaleFloatImage::StaticClass()) ||
         Image.InheritsFrom(TGrayscaleAlphaFloatImage::StaticClass()) ||
         Image.InheritsFrom(TRGBAlphaFloatImage::StaticClass());
}

// The non-mipmap counterpart of a mipmap minification (nearest stays nearest).
TTextureFilter WithoutMipmaps(TTextureFilter Filter) {
  // Both mipmap variants of a filter fall back to the same plain one, for example
  // minLinearMipmapNearest and minLinearMipmapLinear both become minLinear. A filter that uses no
  // mipmaps passes through unchanged, and magnification is not touched.
  switch (Filter.Minification) {
    case minNearestMipmapNearest:
    case minNearestMipmapLinear: Filter.Minification = minNearest; break;
    case minLinearMipmapNearest:
    case minLinearMipmapLinear: Filter.Minification = minLinear; break;
    default: break;
  }
  return Filter;
}

// Deletes the texture again when the rest of its creation fails.
struct TTextureGuard {
  // The guard owns this texture name until Keep is set. After that the cache entry is responsible
  // for it and the destructor does nothing.
  uint32_t Name;
  bool Keep = false;
  ~TTextureGuard() {
    if (!Keep) GLDeleteTexture(Name);
  }
};

// Erasing destroys the entry and shifts later ones down by one, so references to the entry and
// indexes past it are stale afterwards. The callers leave their search loop right after the
// removal.
template <class T>
void RemoveEntry(std::vector<std::unique_ptr<T>>& List, size_t Index) {
  List.erase(List.begin() + static_cast<std::ptrdiff_t>(Index));
}

}  // namespace

// Gives a readable list for the log: a set with vtCoordinate and vtIndex becomes
// "[Coordinate,Index]", and an empty set becomes "[]".
std::string VboTypesToStr(TVboTypes Types) {
  static const char* const Names[] = {"Coordinate", "Attribute", "Index"};
  std::string R = "[";
  bool First = true;
  // The loop casts 0 to 2 to TVboType, so the order of Names must match the numeric values of the
  // enum.
  for (int I = 0; I < 3; ++I)
    if (Types.Contains(static_cast<TVboType>(I))) {
      if (!First) R += ',';
      R += Names[I];
      First = false;
    }
  return R + "]";
}

// ---------------------------------------------------------------------------------------------
// Entries

TTextureVideoCache::TTextureVideoCache() = default;
// The entry owns its GLVideo, so destroying the entry also destroys the video object whose pointer
// was given to the callers.
TTextureVideoCache::~TTextureVideoCache() = default;
TShaderProgramCache::TShaderProgramCache() = default;
TShaderProgramCache::~TShaderProgramCache() = default;

TShapeCache::TShapeCache() = default;

// Releases the CPU arrays, all the buffers and the vertex array object. It runs when
// Shape_DecReference removes the entry at zero references, so the buffers must not be in use by
// any shape by then.
TShapeCache::~TShapeCache() {
  Arrays.reset();
  for (uint32_t& B : Vbo) FreeBuffer(B);
  Vao.reset();
}

// ShapeName is either empty or starts with a space, which is why the format has no space after
// "Shape".
std::string TShapeCache::ToString() const {
  return Format("Shape%s %s (%s): %d", ShapeName, PointerToHex(this), GeometryType, References);
}

// Uploads one buffer by the cheapest route. A buffer is skipped if it exists, is not marked in
// VboToReload and keeps its size. With the same size and usage its contents are overwritten in
// place. Otherwise its storage is allocated anew and the size recorded. For example, a marked
// buffer growing from 2400 to 4800 bytes takes the glBufferData route.
void TShapeCache::LoadVbo(TVboType Type, TBufferTarget Target, int64_t Size, const void* Data, bool FirstTime,
                          uint32_t Usage) {
  // Null data leaves both the buffer and its recorded size as they were.
  if (!Data) return;
  if (!FirstTime && !VboToReload.Contains(Type) && Size == int64_t{VboAllocatedSize[Type]}) return;
  RenderContext()->BindBuffer(Target, Vbo[Type]);
  const GLenum GLTarget = Target == btArray ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
  // VboUsage still holds the usage of the previous load here, because LoadArraysToVbo updates it
  // only after all its LoadVbo calls. Updating it earlier would hide a change between static and
  // stream usage.
  if (!FirstTime && Usage == VboUsage && Size == int64_t{VboAllocatedSize[Type]}) {
    glBufferSubData(GLTarget, 0, static_cast<GLsizeiptr>(Size), Data);
  } else {
    glBufferData(GLTarget, static_cast<GLsizeiptr>(Size), Data, Usage);
    VboAllocatedSize[Type] = static_cast<uint32_t>(Size);
  }
}

// Moves the contents of Arrays into the buffers, creating them on the first call. Arrays must be
// set. Later calls depend on VboToReload to tell which buffers of unchanged size still need new
// contents.
void TShapeCache::LoadArraysToVbo(bool DynamicGeometry) {
  // Raised before the early return, so the stamp changes on every load, even when there are no
  // buffers to fill.
  ++ArraysStamp;
  const TGLFeatures& F = CacheFeatures();
  // Without buffer objects the data stays in Arrays, so this path must not reach FreeData below.
  // Only the reload marks are cleared.
  if (!F.VertexBufferObject) {
    VboToReload.Clear();
    return;
  }
  // OpenGL never generates the buffer name 0, so a zero coordinate buffer means that none of them
  // has been created. They are all created together, even if the shape turns out to have no
  // indexes.
  const bool FirstTime = Vbo[vtCoordinate] == 0;
  if (FirstTime) {
    for (uint32_t& B : Vbo) B = GLCreateBuffer();
    if (LogRenderer)
      LogWrite("Renderer", Format("Creating and loading data to VBOs (%d,%d,%d)", Vbo[0], Vbo[1], Vbo[2]));
  } else if (LogRenderer) {
    LogWrite("Renderer", Format("Loading data to existing VBOs (%d,%d,%d), reloading %s", Vbo[0], Vbo[1], Vbo[2],
                                VboTypesToStr(VboToReload)));
  }
  // The choice also matters later: UpdateCoordinatesOnly accepts only buffers loaded with
  // GL_STREAM_DRAW, that is with DynamicGeometry true.
  const uint32_t Usage = DynamicGeometry ? GL_STREAM_DRAW : GL_STATIC_DRAW;
  // These two flags are copied to the entry because UpdateCoordinatesOnly needs them at a later
  // time to judge whether the existing buffer layout can be kept.
  CoordinatePreserveGeometryOrder = Arrays->CoordinatePreserveGeometryOrder;
  TrianglesFromCoordinates = Arrays->TrianglesFromCoordinates;
  const int64_t Count = Arrays->Count();
  LoadVbo(vtCoordinate, btArray, Count * Arrays->CoordinateSize(), Arrays->CoordinateArray(), FirstTime, Usage);
  LoadVbo(vtAttribute, btArray, Count * Arrays->AttributeSize(), Arrays->AttributeArray(), FirstTime, Usage);
  // Each index takes four bytes, so 300 indexes give 1200 bytes. Non-indexed shapes skip this
  // buffer.
  if (Arrays->HasIndexes() && Arrays->Indexes)
    LoadVbo(vtIndex, btElementArray, int64_t{4} * Arrays->IndexesCount(), Arrays->Indexes->ItemsPointer(), FirstTime,
            Usage);
  VboUsage = Usage;
  // The vertex data can go once it is uploaded, so this has to follow the LoadVbo calls. The
  // Arrays object itself stays, and UpdateCoordinatesOnly still asks it about tangents.
  Arrays->FreeData();
  // Created once and kept over reloads, because the buffer names it works with stay the same too.
  if (F.VertexArrayObject && !Vao) Vao = std::make_unique<TVertexArrayObject>(nullptr);
  VboToReload.Clear();
}

// Fast path for animated coordinates: writes points, normals and tangents straight from the nodes
// into the existing buffer, without generating Arrays again. It returns false when any condition
// fails. Every such exit comes before the first change of state, so VboToReload is still set and
// the caller can do a full load instead.
bool TShapeCache::UpdateCoordinatesOnly() {
  // Only the case where coordinates are the sole pending change qualifies. If attributes or
  // indexes are marked too, or nothing is marked, the method declines.
  if (VboToReload != TVboTypes{vtCoordinate} || Vbo[vtCoordinate] == 0 || !Arrays || !Geometry) return false;
  TSFNode* CoordField = Geometry->CoordField();
  TSFNode* NormalField = Geometry->NormalField();
  TX3DNode* CoordNode = CoordField ? CoordField->Value() : nullptr;
  TX3DNode* NormalNode = NormalField ? NormalField->Value() : nullptr;
  if (!CoordNode || !CoordNode->InheritsFrom(TCoordinateNode::StaticClassInfo())) return false;
  if (!NormalNode || !NormalNode->InheritsFrom(TNormalNode::StaticClassInfo())) return false;
  // The tangent layout is taken from the arrays that filled the buffer. If they had tangents, the
  // geometry must supply a tangent node now, or the interleaved data could not be rebuilt.
  const bool Tangents = Arrays->HasTangent();
  TX3DNode* TangentNode = nullptr;
  if (Tangents) {
    TSFNode* TangentField = Geometry->TangentField();
    TangentNode = TangentField ? TangentField->Value() : nullptr;
    if (!TangentNode || !TangentNode->InheritsFrom(TTangentNode::StaticClassInfo())) return false;
  }
  // Triangles found from the old coordinates would join the new ones wrongly.
  if (!CoordinatePreserveGeometryOrder || TrianglesFromCoordinates) return false;
  const TVector3List& Points = static_cast<TCoordinateNode*>(CoordNode)->FdPoint->Items();
  const TVector3List& Normals = static_cast<TNormalNode*>(NormalNode)->FdVector->Items();
  const TVector4List* TangentList = Tangents ? &static_cast<TTangentNode*>(TangentNode)->FdVector->Items() : nullptr;
  const int64_t Count = Points.Count();
  // Vertices are built by pairing items with the same index, so the lists must have equal lengths.
  // For example, 8 points with 6 normals are refused.
  if (Normals.Count() != Count || (TangentList && TangentList->Count() != Count)) return false;
  if (VboUsage != GL_STREAM_DRAW) return false;
  // Bytes per vertex: 12 for the position and 12 for the normal make 24, and a tangent of four
  // floats adds 16 to make 40.
  const int64_t Stride = Tangents ? 40 : 24;
  // The new data must fill the buffer exactly, since glBufferSubData cannot resize it. With 100
  // vertices and no tangents, the recorded size has to be 2400 bytes. A different vertex count
  // therefore goes through the full load.
  if (int64_t{VboAllocatedSize[vtCoordinate]} != Count * Stride) return false;

  // From here the update is certain to succeed. The set held only vtCoordinate, so it is now
  // empty.
  VboToReload.Exclude(vtCoordinate);
  if (Count == 0) return true;
  // The staging buffer is a member, so its memory can be reused by the next update instead of
  // being allocated for each one.
  FCoordinates.resize(static_cast<size_t>(Count * Stride));
  uint8_t* Out = FCoordinates.data();
  // Writes one interleaved vertex per step: position at offset 0, normal at 12, tangent at 24.
  // With tangents, vertex 2 starts at byte 80, its normal at 92 and its tangent at 104.
  for (int64_t I = 0; I < Count; ++I, Out += Stride) {
    std::memcpy(Out, &Points.ItemsPointer()[I], 12);
    std::memcpy(Out + 12, &Normals.ItemsPointer()[I], 12);
    if (TangentList) std::memcpy(Out + 24, &TangentList->ItemsPointer()[I], 16);
  }
  RenderContext()->BindBuffer(btArray, Vbo[vtCoordinate]);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(FCoordinates.size()), FCoordinates.data());
  return true;
}

// ---------------------------------------------------------------------------------------------
// The cache

TRendererCache::TRendererCache() = default;
TRendererCache::~TRendererCache() = default;

// Has to cover every list, including both shape lists. CheckFreeWhenEmpty deletes the cache on
// this answer, so a list left out here could lose entries that are still referenced.
bool TRendererCache::Empty() const {
  return FTextureImageCaches.empty() && FTextureVideoCaches.empty() && FTextureCubeMapCaches.empty() &&
         FTexture3DCaches.empty() && FTextureDepthOrFloatCaches.empty() && FShapeCaches[0].empty() &&
         FShapeCaches[1].empty() && FProgramCaches.empty();
}

// Deletes the cache once FreeWhenEmpty was asked for and the last entry is gone. The object may no
// longer exist after the call, so the release methods make it their last step and touch no member
// afterwards.
bool TRendererCache::CheckFreeWhenEmpty() {
  if (!FFreeWhenEmptyFlag || !Empty()) return false;
  TRendererCache** Variable = FFreeWhenEmptyVariable;
  // The variable is cleared only if it still points to this cache, so a different cache stored
  // there in the meantime is left alone. It must come before the delete, while the members can
  // still be read.
  if (Variable && *Variable == this) *Variable = nullptr;
  delete this;
  return true;
}

// Common release for the texture lists whose entries are found by GL name. It lowers the count,
// and at zero frees the texture and then removes the entry. LogName is a format string that takes
// the URL and the remaining count. A name not in the list raises EInternalError, which exposes
// unbalanced calls.
template <class TEntry>
void TRendererCache::TextureDecReference(std::vector<std::unique_ptr<TEntry>>& List, uint32_t GLName,
                                         const char* Operation, const char* LogName) {
  for (size_t I = 0; I < List.size(); ++I) {
    TEntry& E = *List[I];
    if (E.GLName != GLName) continue;
    --E.References;
    // Logged before the removal, because E refers to the entry that RemoveEntry destroys.
    CacheLog("--", Format(LogName, E.Url, E.References));
    if (E.References == 0) {
      FreeTexture(E.GLName);
      RemoveEntry(List, I);
    }
    CheckFreeWhenEmpty();
    return;
  }
  throw EInternalError(Format("TRendererCache.%s: no reference found to texture %d", Operation, GLName));
}

// Asks the cache to delete itself as soon as it is empty, at once if it already is. Otherwise it
// lives on until the last release. The address of the caller's variable is kept for clearing, so
// that variable must outlive the cache. Null is accepted and ignored.
void TRendererCache::FreeWhenEmpty(TRendererCache*& Cache) {
  if (!Cache) return;
  Cache->FFreeWhenEmptyFlag = true;
  Cache->FFreeWhenEmptyVariable = &Cache;
  Cache->CheckFreeWhenEmpty();
}

TRendererCache*& RendererCacheVariable() { return RendererCacheInstance; }

// Creates the cache on demand. If the previous one deleted itself and cleared this variable, the
// next call starts a new, empty cache.
TRendererCache* RendererCache() {
  if (!RendererCacheInstance) RendererCacheInstance = new TRendererCache();
  return RendererCacheInstance;
}

// --- images

uint32_t TRendererCache::TextureImage_IncReference(const TEncodedImage& Image, const std::string& Url,
                                                   TTextureFilter Filter, float Anisotropy, const TTextureWrap2D& Wrap,
                                                   const TCompositeImage* CompositeImage, bool GUITexture,
                                                   bool FlipVertically) {
  // An empty URL cannot identify contents, so such images are never shared and each call uploads
  // its own texture. For the rest the URL stands for the contents: the pixels are not compared,
  // and all the sampling settings must match exactly.
  if (!Url.empty())
    for (const auto& E : FTextureImageCaches)
      if (E->Url == Url && E->FlipVertically == FlipVertically && TextureFiltersEqual(E->Filter, Filter) &&
          E->Anisotropy == Anisotropy && E->Wrap == Wrap && E->GUITexture == GUITexture) {
        ++E->References;
        CacheLog("++", Format("TextureImage %s: %d", Url, E->References));
        return E->GLName;
      }

  // Past this point nothing matched and a new texture is needed. Float images may first be adapted
  // to what the context supports.
  const TGLFeatures& F = CacheFeatures();
  const TEncodedImage* Uploaded = &Image;
  std::unique_ptr<TRGBImage> Dummy;
  if (IsFloatImage(Image)) {
    if (!F.TextureFloat) {
      LogWarningNoCategory(Format("Trying to prepare a float texture \"%s\" (%d x %d), but it is not supported by "
                                  "current renderer. Replacing with dummy 1x1 non-float texture.",
                                  UrlForDisplay(Url), Image.Width(), Image.Height()));
      // One white pixel takes the place of the float image, so rendering can go on. Dummy is
      // declared outside this block because Uploaded still points to it during the upload.
      Dummy = std::make_unique<TRGBImage>(1, 1, 1);
      Dummy->Clear(TVector4Byte{255, 255, 255, 255});
      Uploaded = Dummy.get();
      // The composite image belongs to the original contents, so it must not be used with the
      // replacement pixel.
      CompositeImage = nullptr;
    } else if (!F.TextureFloatLinear && !(Filter.Minification == minNearest && Filter.Magnification == magNearest)) {
      LogWarningNoCategory(Format("Trying to prepare a float texture \"%s\" (%d x %d) with non-nearest filtering, but "
                                  "it is not supported by current renderer. Replacing with nearest filtering.",
                                  UrlForDisplay(Url), Image.Width(), Image.Height()));
      Filter = TextureFilter(minNearest, magNearest);
    }
  }
  const uint32_t GLName = LoadGLTexture(*Uploaded, Filter, Wrap, CompositeImage, GUITexture);
  // Takes a target rather than a texture name, so it relies on the new texture still being bound
  // to GL_TEXTURE_2D after LoadGLTexture.
  TexParameterMaxAnisotropy(GL_TEXTURE_2D, Anisotropy);

  auto E = std::make_unique<TTextureImageCache>();
  E->Url = Url;
  E->FlipVertically = FlipVertically;
  E->Filter = Filter;
  E->Anisotropy = Anisotropy;
  E->Wrap = Wrap;
  E->GUITexture = GUITexture;
  E->References = 1;
  E->GLName = GLName;
  FTextureImageCaches.push_back(std::move(E));
  CacheLog("++", Format("TextureImage %s: %d", Url, 1));
  return GLName;
}

void TRendererCache::TextureImage_DecReference(uint32_t GLName) {
  TextureDecReference(FTextureImageCaches, GLName, "TextureImage_DecReference", "TextureImage %s: %d");
}

// --- videos

TGLVideo3D* TRendererCache::TextureVideo_IncReference(const TVideo& Video, const std::string& Url,
                                                      bool FlipVertically, const TTextureFilter& Filter,
                                                      float Anisotropy, const TTextureWrap2D& Wrap, bool GUITexture) {
  // Same sharing rule as for images: the URL and the settings form the key, and a video with an
  // empty URL gets its own entry each time.
  if (!Url.empty())
    for (const auto& E : FTextureVideoCaches)
      if (E->Url == Url && E->FlipVertically == FlipVertically && TextureFiltersEqual(E->Filter, Filter) &&
          E->Anisotropy == Anisotropy && E->Wrap == Wrap && E->GUITexture == GUITexture) {
        ++E->References;
        CacheLog("++", Format("TextureVideo %s: %d", Url, E->References));
        return E->GLVideo.get();
      }
  auto E = std::make_unique<TTextureVideoCache>();
  E->GLVideo = std::make_unique<TGLVideo3D>(Video, Filter, Anisotropy, Wrap, GUITexture);
  E->Url = Url;
  E->FlipVertically = FlipVertically;
  E->Filter = Filter;
  E->Anisotropy = Anisotropy;
  E->Wrap = Wrap;
  E->GUITexture = GUITexture;
  E->References = 1;
  // The entry keeps ownership and the caller gets a plain pointer. It stays valid while the entry
  // exists, even when the list grows, because the list holds pointers to entries.
  TGLVideo3D* R = E->GLVideo.get();
  FTextureVideoCaches.push_back(std::move(E));
  CacheLog("++", Format("TextureVideo %s: %d", Url, 1));
  return R;
}

// Finds the entry by the address of its video object. The last release destroys the entry together
// with the TGLVideo3D it owns, so no separate texture release is needed here.
void TRendererCache::TextureVideo_DecReference(TGLVideo3D* GLVideo) {
  for (size_t I = 0; I < FTextureVideoCaches.size(); ++I) {
    TTextureVideoCache& E = *FTextureVideoCaches[I];
    if (E.GLVideo.get() != GLVideo) continue;
    --E.References;
    CacheLog("--", Format("TextureVideo %s: %d", E.Url, E.References));
    if (E.References == 0) RemoveEntry(FTextureVideoCaches, I);
    CheckFreeWhenEmpty();
    return;
  }
  throw EInternalError(
      Format("TRendererCache.TextureVideo_DecReference: no reference found to texture %s", PointerToHex(GLVideo)));
}

// --- cube maps

uint32_t TRendererCache::TextureCubeMap_IncReference(const std::string& Url, TTextureFilter Filter, float Anisotropy,
                                                     const TEncodedImage& PositiveX, const TEncodedImage& NegativeX,
                                                     const TEncodedImage& PositiveY, const TEncodedImage& NegativeY,
                                                     const TEncodedImage& PositiveZ, const TEncodedImage& NegativeZ,
                                                     const TCompositeImage* CompositeImage) {
  if (!Url.empty())
    for (const auto& E : FTextureCubeMapCaches)
      if (E->Url == Url && TextureFiltersEqual(E->Filter, Filter) && E->Anisotropy == Anisotropy) {
        ++E->References;
        CacheLog("++", Format("Cube map %s: %d", Url, E->References));
        return E->GLName;
      }
  const TGLFeatures& F = CacheFeatures();
  // The guard deletes the texture if one of the following steps throws, for example while the six
  // sides are loaded.
  TTextureGuard Guard{GLCreateTexture()};
  glBindTexture(GL_TEXTURE_CUBE_MAP, Guard.Name);
  SetTextureFilter(GL_TEXTURE_CUBE_MAP, Filter);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, static_cast<GLint>(F.ClampToEdge));
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, static_cast<GLint>(F.ClampToEdge));
  bool MipmapsFailed = false;
  LoadGLCubeMap(Guard.Name, PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ, CompositeImage,
                Filter.NeedsMipmaps(), MipmapsFailed);
  // OpenGL treats a texture with a mipmap filter but without its mipmap levels as incomplete, so
  // the filter is lowered and set again. For example, minLinearMipmapLinear becomes minLinear.
  if (MipmapsFailed) {
    Filter = WithoutMipmaps(Filter);
    SetTextureFilter(GL_TEXTURE_CUBE_MAP, Filter);
  }
  TexParameterMaxAnisotropy(GL_TEXTURE_CUBE_MAP, Anisotropy);
  // The texture is complete, so the guard hands it over to the entry made below.
  Guard.Keep = true;

  auto E = std::make_unique<TTextureCubeMapCache>();
  E->Url = Url;
  E->Filter = Filter;
  E->Anisotropy = Anisotropy;
  E->References = 1;
  E->GLName = Guard.Name;
  FTextureCubeMapCaches.push_back(std::move(E));
  CacheLog("++", Format("Cube map %s: %d", Url, 1));
  return Guard.Name;
}

void TRendererCache::TextureCubeMap_DecReference(uint32_t GLName) {
  TextureDecReference(FTextureCubeMapCaches, GLName, "TextureCubeMap_DecReference", "Cube map %s: %d");
}

// --- 3D

uint32_t TRendererCache::Texture3D_IncReference(const std::string& Url, const TTextureFilter& Filter,
                                                float Anisotropy, const TTextureWrap3D& Wrap,
                                                const TEncodedImage& Image, const TCompositeImage* CompositeImage) {
  if (!Url.empty())
    for (const auto& E : FTexture3DCaches)
      if (E->Url == Url && TextureFiltersEqual(E->Filter, Filter) && E->Anisotropy == Anisotropy && E->Wrap == Wrap) {
        ++E->References;
        CacheLog("++", Format("Texture3D %s: %d", Url, E->References));
        return E->GLName;
      }
  const TGLFeatures& F = CacheFeatures();
  // Checked before a texture name is created, so an unsupported request leaves nothing to undo. A
  // cached entry is returned earlier, without this check.
  if (!F.Texture3D) throw Exception("3D textures not supported by OpenGL(ES)");
  TTextureGuard Guard{GLCreateTexture()};
  glBindTexture(GL_TEXTURE_3D, Guard.Name);
  // The filter is passed along to the loader, so only the three wrap modes and the anisotropy
  // remain to be set here.
  LoadGLTexture3D(Guard.Name, Image, Filter, CompositeImage);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, static_cast<GLint>(Wrap.S));
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, static_cast<GLint>(Wrap.T));
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, static_cast<GLint>(Wrap.R));
  TexParameterMaxAnisotropy(GL_TEXTURE_3D, Anisotropy);
  Guard.Keep = true;

  auto E = std::make_unique<TTexture3DCache>();
  E->Url = Url;
  E->Filter = Filter;
  E->Anisotropy = Anisotropy;
  E->Wrap = Wrap;
  E->References = 1;
  E->GLName = Guard.Name;
  FTexture3DCaches.push_back(std::move(E));
  CacheLog("++", Format("Texture3D %s: %d", Url, 1));
  return Guard.Name;
}

void TRendererCache::Texture3D_DecReference(uint32_t GLName) {
  TextureDecReference(FTexture3DCaches, GLName, "Texture3D_DecReference", "Texture3D %s: %d");
}

// --- depth and float

uint32_t TRendererCache::DepthOrFloat_IncReference(const std::string& Url, const TTextureWrap2D& Wrap, uint32_t Width,
                                                   uint32_t Height, TTextureDepthOrFloatCache::TKind Kind,
                                                   const TTextureFilter& Filter) {
  // Depth and float textures share one list and this one method, so the kind is part of the key
  // and also selects the log text.
  const char* LogName = Kind == TTextureDepthOrFloatCache::kDepth ? "Depth texture %s: %d" : "Float texture %s: %d";
  if (!Url.empty())
    for (const auto& E : FTextureDepthOrFloatCaches)
      if (E->Url == Url && E->Wrap == Wrap && E->Kind == Kind && E->Width == Width && E->Height == Height) {
        ++E->References;
        CacheLog("++", Format(LogName, Url, E->References));
        return E->GLName;
      }
  const TGLFeatures& F = CacheFeatures();
  TTextureGuard Guard{GLCreateTexture()};
  glBindTexture(GL_TEXTURE_2D, Guard.Name);
  // Depth textures use linear filtering whatever the caller passes, and only the float kinds use
  // the Filter argument.
  SetTextureFilter(GL_TEXTURE_2D,
                   Kind == TTextureDepthOrFloatCache::kDepth ? TextureFilter(minLinear, magLinear) : Filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(Wrap.S));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(Wrap.T));
  // Widened before multiplying: 65536 x 65536 is 4294967296, which would wrap to 0 in 32 bits.
  const int64_t Pixels = int64_t{Width} * Height;
  if (Kind == TTextureDepthOrFloatCache::kDepth) {
    // The null data pointer reserves storage without uploading anything, so the contents are
    // undefined until something is rendered or copied into the texture.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(F.TextureDepthFormat), static_cast<GLsizei>(Width),
                 static_cast<GLsizei>(Height), 0, GL_DEPTH_COMPONENT, F.TextureDepthType, nullptr);
    std::string FormatName;
    // Starts at one byte per pixel, which is kept for byte depth and for an unexpected type. A
    // 1024 x 1024 texture counts as 1048576 bytes, or 2097152 with short depth.
    int64_t Size = Pixels;
    switch (F.TextureDepthType) {
      case GL_UNSIGNED_BYTE: FormatName = "depth-byte"; break;
      case GL_UNSIGNED_SHORT:
        FormatName = "depth-short";
        Size = 2 * Pixels;
        break;
      case GL_UNSIGNED_INT:
        FormatName = "depth-int";
        Size = 4 * Pixels;
        break;
      default:
        LogWarningNoCategory(Format("Unexpected depth texture image type: %d", F.TextureDepthType));
        FormatName = "unknown";
        break;
    }
    TextureMemoryProfiler().Allocate(Guard.Name, Url, FormatName, Size, false, Width, Height, 1);
    // With comparison on, sampling gives the result of the test "reference depth is less than or
    // equal to stored depth" instead of the depth itself. Where it is not supported, the texture
    // is still created and only a warning is logged.
    if (F.TextureDepthCompare) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    } else {
      LogWarning("VRML/X3D", "OpenGL doesn't support GL_ARB_shadow, we cannot set depth comparison for depth texture");
    }
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, Kind == TTextureDepthOrFloatCache::kFloat32 ? GL_RGB32F : GL_RGB16F,
                 static_cast<GLsizei>(Width), static_cast<GLsizei>(Height), 0, GL_RGB, GL_FLOAT, nullptr);
    TextureMemoryProfiler().Allocate(Guard.Name, Url, "rgb-float", 12 * Pixels, false, Width, Height, 1);
  }
  Guard.Keep = true;

  auto E = std::make_unique<TTextureDepthOrFloatCache>();
  E->Url = Url;
  E->Wrap = Wrap;
  E->Kind = Kind;
  E->Width = Width;
  E->Height = Height;
  E->References = 1;
  E->GLName = Guard.Name;
  FTextureDepthOrFloatCaches.push_back(std::move(E));
  CacheLog("++", Format(LogName, Url, 1));
  return Guard.Name;
}

uint32_t TRendererCache::TextureDepth_IncReference(const std::string& Url, const TTextureWrap2D& Wrap, uint32_t Width,
                                                   uint32_t Height) {
  // The default filter only fills the parameter, as the depth kind sets its own.
  return DepthOrFloat_IncReference(Url, Wrap, Width, Height, TTextureDepthOrFloatCache::kDepth, TTextureFilter());
}

void TRendererCache::TextureDepth_DecReference(uint32_t GLName) {
  TextureDecReference(FTextureDepthOrFloatCaches, GLName, "TextureDepth_DecReference", "Depth texture %s: %d");
}

uint32_t TRendererCache::TextureFloat_IncReference(const std::string& Url, const TTextureFilter& Filter,
                                                   const TTextureWrap2D& Wrap, uint32_t Width, uint32_t Height,
                                                   bool Precision32) {
  return DepthOrFloat_IncReference(Url, Wrap, Width, Height,
                                   Precision32 ? TTextureDepthOrFloatCache::kFloat32 : TTextureDepthOrFloatCache::kFloat16,
                                   Filter);
}

void TRendererCache::TextureFloat_DecReference(uint32_t GLName) {
  TextureDecReference(FTextureDepthOrFloatCaches, GLName, "TextureFloat_DecReference", "Float texture %s: %d");
}

// --- shapes

TShapeCache* TRendererCache::Shape_IncReference(TX3DRendererShape* Shape, TTavrelRenderOptions* RenderOptions) {
  // ShapeFog fills these through references. The volumetric flag, direction and start take part in
  // the search below, since they decide whether two shapes can share vertex data.
  bool FogEnabled = false, FogVolumetric = false;
  TVector3 FogDirection;
  float FogStart = 0;
  TRenderer::ShapeFog(Shape->Fog, RenderOptions, FogEnabled, FogVolumetric, FogDirection, FogStart);
  TAbstractGeometryNode* Geometry = Shape->Geometry();
  TX3DGraphTraverseState* State = Shape->State();

  // A shape with sharing disabled skips the search and gets an entry of its own in the second
  // list, which is never searched for matches.
  if (!Shape->DisableSharedCache) {
    TAppearanceNode* Appearance = State->Appearance;
    // Shapes that differ only in their transformation can share an entry, unless the appearance
    // has shaders or the fog is volumetric. In those two cases the transformation must be equal as
    // well.
    const bool IgnoreTransform = !(Appearance && Appearance->FdShaders->Count() > 0) && !FogVolumetric;
    for (const auto& E : FShapeCaches[0]) {
      // The address alone could match a new node placed where an old one was freed, so the stored
      // serial number must agree too.
      if (E->Geometry != Geometry || E->GeometrySerialNumber != Geometry->SerialNumber()) continue;
      if (E->RenderOptionsTextures != RenderOptions->Textures()) continue;
      if (!E->State->Equals(*State, IgnoreTransform)) continue;
      if (E->FogVolumetric != FogVolumetric) continue;
      // Direction and start are compared only for volumetric fog, and exactly, so even a tiny
      // difference gives a separate entry.
      if (FogVolumetric && !(TVector3::PerfectlyEquals(E->FogVolumetricDirection, FogDirection) &&
                             E->FogVolumetricVisibilityStart == FogStart))
        continue;
      ++E->References;
      if (LogRendererCache) CacheLog("++", E->ToString());
      return E.get();
    }
  }

  auto E = std::make_unique<TShapeCache>();
  E->RenderOptions = RenderOptions;
  E->RenderOptionsTextures = RenderOptions->Textures();
  E->Geometry = Geometry;
  E->GeometrySerialNumber = Geometry->SerialNumber();
  // The entry takes its own copy, so later searches compare against the state as it was at
  // creation, whatever happens to the state of the shape.
  E->State = std::make_unique<TX3DGraphTraverseState>(*State);
  E->FogVolumetric = FogVolumetric;
  E->FogVolumetricDirection = FogDirection;
  E->FogVolumetricVisibilityStart = FogStart;
  E->References = 1;
  if (State->ShapeNode) E->ShapeName = " " + State->ShapeNode->X3DName();
  E->GeometryType = Geometry->X3DType();
  TShapeCache* R = E.get();
  FShapeCaches[Shape->DisableSharedCache ? 1 : 0].push_back(std::move(E));
  if (LogRendererCache) CacheLog("++", R->ToString());
  return R;
}

void TRendererCache::Shape_DecReference(TX3DRendererShape*, TShapeCache*& ShapeCache) {
  // Both lists are searched by entry address, since the shape argument is not consulted. This way
  // the release works even if DisableSharedCache changed after the entry was taken.
  for (auto& List : FShapeCaches)
    for (size_t I = 0; I < List.size(); ++I) {
      if (List[I].get() != ShapeCache) continue;
      --ShapeCache->References;
      if (LogRendererCache) CacheLog("--", ShapeCache->ToString());
      if (ShapeCache->References == 0) RemoveEntry(List, I);
      // After the removal the pointer would dangle. It is also cleared when other references
      // remain, because this holder has given up its own.
      ShapeCache = nullptr;
      CheckFreeWhenEmpty();
      return;
    }
  throw EInternalError("TRendererCache.Shape_DecReference: no reference found");
}

// --- programs

TShaderProgramCache* TRendererCache::Program_IncReference(TShader& Shader, const std::string& ShapeNiceName) {
  const TShaderCodeHash& Hash = Shader.CodeHash();
  const TShaderCodeHashTerms& Terms = Shader.CodeHashTerms();
  // The hash and its terms must both agree, so two shaders with equal hashes but different terms
  // get separate programs.
  for (const auto& E : FProgramCaches)
    if (E->Hash == Hash && E->HashTerms == Terms) {
      ++E->References;
      CacheLog("++", Format("Shader program (hash %s): %d", Hash.ToString(), E->References));
      return E.get();
    }

  auto E = std::make_unique<TShaderProgramCache>();
  E->Hash = Hash;
  E->HashTerms = Terms;
  E->References = 1;
  // Making a program fails too without shader support: inside the try blocks.
  std::unique_ptr<TX3DGLSLProgram> Program;
  // Linking goes in steps: the shader of the shape first, then the fallback program, then none at
  // all. A EGLSLError becomes a warning at each step, while other exceptions pass through before
  // an entry is added.
  try {
    Program = std::make_unique<TX3DGLSLProgram>();
    Shader.LinkProgram(*Program, ShapeNiceName);
  } catch (const EGLSLError& Error) {
    Program.reset();
    LogWarning("VRML/X3D", Format("Cannot use GLSL shader for shape \"%s\": %s", ShapeNiceName, Error.what()));
  }
  // Asked directly rather than through CacheFeatures, so a null result leads to the fallback
  // attempt instead of an exception. With fixed-function rendering enabled the fallback is skipped
  // and the program stays null.
  const TGLFeatures* F = GLFeatures();
  if (!Program && !(F && F->EnableFixedFunction)) {
    try {
      Program = std::make_unique<TX3DGLSLProgram>();
      Shader.LinkFallbackProgram(*Program);
    } catch (const EGLSLError& Error) {
      Program.reset();
      LogWarning("VRML/X3D",
                 Format("Cannot use even fallback GLSL shader for shape \"%s\": %s", ShapeNiceName, Error.what()));
    }
  }
  // May be null, so callers have to check it. The entry is cached even then, and later requests
  // with the same hash get it without trying to link again and repeating the warnings.
  E->ShaderProgram = std::move(Program);
  TShaderProgramCache* R = E.get();
  FProgramCaches.push_back(std::move(E));
  CacheLog("++", Format("Shader program (hash %s): %d", Hash.ToString(), 1));
  return R;
}

// Drops one reference and clears the caller's pointer. The program is destroyed with its entry
// when the last reference goes, and an entry that is not in the list raises EInternalError.
void TRendererCache::Program_DecReference(TShaderProgramCache*& ProgramCache) {
  for (size_t I = 0; I < FProgramCaches.size(); ++I) {
    if (FProgramCaches[I].get() != ProgramCache) continue;
    --ProgramCache->References;
    CacheLog("--", Format("Shader program (hash %s): %d", ProgramCache->Hash.ToString(), ProgramCache->References));
    if (ProgramCache->References == 0) {
      // The render context must not keep a freed program as its current one.
      if (TRenderContext* C = RenderContext(); C && ProgramCache->ShaderProgram &&
                                               C->CurrentProgram() == ProgramCache->ShaderProgram.get())
        C->SetCurrentProgram(nullptr);
      // Must come after the check of the current program, which still reads ProgramCache.
      RemoveEntry(FProgramCaches, I);
    }
    ProgramCache = nullptr;
    CheckFreeWhenEmpty();
    return;
  }
  throw EInternalError("TRendererCache.Program_DecReference: no reference found");
}

}  // namespace tavrel
