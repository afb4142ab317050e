// TDrawableImage: drawing, batching and the shared programs and buffers.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"
#include "math/TavrelVectorGeometry.h"

namespace tavrel {

namespace {

// Draws images as textured quads in window pixels, by shaders or by the fixed-function pipeline.
// Draw either queues its rectangles in the batch or passes them to DrawNoBatch, which turns them
// into vertices, sets up blending and program, and sends one draw call. The batch, programs,
// buffers and statistics live in one TShared that every image uses. The batch stores only
// rectangles, while colour, rotation and the like are read when it is drawn, so a setter must
// flush before it changes them. Textures and shared GL objects are made on demand and made anew
// after a context closes.
enum TColorTreatment : uint8_t { ctPureTexture, ctColorMultipliesTexture, ctColorMultipliesTextureAlpha };

// The locations belong to one linked program and are looked up once for the built-in ones. For a
// custom shader a temporary one is filled at each draw, with Prog left empty because the shader is
// not owned.
struct TImageProgram {
  std::unique_ptr<TGLSLProgram> Prog;
  TGLSLUniform UniformViewportSize, UniformColor, UniformClipLine;
  TGLSLAttribute AttribVertex, AttribTexCoord;
};

// Successive draws take the slots in turn, so a buffer is written again only after nine other
// draws: from slot 9 the next is (9 + 1) % 10 = 0.
constexpr int RingSize = 10;

struct TRingSlot {
  uint32_t Vbo = 0, Ibo = 0;
  // Sizes of the storage now in the buffers. IboBytes decides whether the index buffer has to be
  // uploaded again, so it must be 0 for a new buffer.
  size_t VboBytes = 0, IboBytes = 0;
  std::unique_ptr<TVertexArrayObject> Vao;
};

// Everything the drawable images share in the current context, and the batch.
struct TShared {
  // Indexed by alpha test, clip line and TColorTreatment, which makes 2 * 2 * 3 = 12 programs.
  TImageProgram Programs[2][2][3];
  bool Prepared = false;
  TRingSlot Ring[RingSize];
  int NextSlot = 0;
  // Scratch memory kept between draws and only ever grown: 16 floats and 6 indexes for a quad.
  std::vector<float> Points;
  std::vector<uint32_t> Indexes;
  // Counts nested BatchingBegin calls; draws are queued while it is above 0.
  uint32_t BatchingDepth = 0;
  // The image that the queued rectangles belong to, null when nothing is queued. It is not owned;
  // the destructor of the image flushes the batch, so no dangling pointer stays here.
  TDrawableImage* Batched = nullptr;
  std::vector<TFloatRectangle> BatchScreenRects, BatchImageRects;
  TDrawableImageStatistics Statistics;
  // What a custom shader's lookups give; made per draw.
};

TShared& Shared() {
  static TShared S;
  return S;
}

// Turns window pixels into clip coordinates: with a viewport 800 wide, x = 0 gives -1, x = 600
// gives 600 * 2 / 800 - 1 = 0.5 and x = 800 gives 1. The defines have to come before the body,
// whose #ifdef lines test them.
std::string VertexShaderText(bool ClipLine) {
  std::string S;
  if (ClipLine) S += "#define CLIP_LINE\r\n";
  S +=
      "attribute vec2 vertex;\r\n"
      "attribute vec2 tex_coord;\r\n"
      "uniform vec2 viewport_size;\r\n"
      "varying vec2 tex_coord_frag;\r\n"
      "#ifdef CLIP_LINE\r\nvarying vec2 frag_coord;\r\n#endif\r\n"
      "void main(void)\r\n{\r\n"
      "  gl_Position = vec4(vertex * 2.0 / viewport_size - vec2(1.0), 0.0, 1.0);\r\n"
      "  #ifdef CLIP_LINE\r\n  frag_coord = vertex;\r\n  #endif\r\n"
      "  tex_coord_frag = tex_coord;\r\n}";
  return S;
}

// The alpha test comes after the colour is applied, so it judges the product: a texture alpha of
// 0.8 under a colour alpha of 0.5 gives 0.4 and the pixel is dropped. With TEXTURE_HAS_ONLY_ALPHA
// the red, green and blue come from the colour alone.
std::string FragmentShaderText(bool AlphaTest, bool ClipLine, TColorTreatment Treatment) {
  std::string S;
  if (AlphaTest) S += "#define ALPHA_TEST\r\n";
  if (ClipLine) S += "#define CLIP_LINE\r\n";
  if (Treatment != ctPureTexture) S += "#define COLOR_UNIFORM\r\n";
  if (Treatment == ctColorMultipliesTextureAlpha) S += "#define TEXTURE_HAS_ONLY_ALPHA\r\n";
  S +=
      "varying vec2 tex_coord_frag;\r\n"
      "uniform sampler2D image_texture;\r\n"
      "#ifdef COLOR_UNIFORM\r\nuniform vec4 color;\r\n#endif\r\n"
      "#ifdef CLIP_LINE\r\nuniform vec3 clip_line;\r\nvarying vec2 frag_coord;\r\n#endif\r\n"
      "void main(void)\r\n{\r\n"
      "#ifdef COLOR_UNIFORM\r\n  gl_FragColor = color;\r\n#ifdef TEXTURE_HAS_ONLY_ALPHA\r\n"
      "  gl_FragColor.a *= texture2D(image_texture, tex_coord_frag).a;\r\n#else\r\n"
      "  gl_FragColor *= texture2D(image_texture, tex_coord_frag);\r\n#endif\r\n#else\r\n"
      "  gl_FragColor = texture2D(image_texture, tex_coord_frag);\r\n#endif\r\n"
      "#ifdef ALPHA_TEST\r\n  if (gl_FragColor.a < 0.5) discard;\r\n#endif\r\n"
      "#ifdef CLIP_LINE\r\n  if (dot(clip_line.xy, tex_coord_frag) + clip_line.z < 0.0) discard;\r\n#endif\r\n"
      "}";
  return S;
}

// Looks up the colour and the clip line only in variants that declare them. DrawNoBatch sets these
// uniforms under the same two conditions, so the conditions here and there must change together.
void LookUp(TImageProgram& P, TGLSLProgram& Prog, bool ClipLine, TColorTreatment Treatment) {
  P.UniformViewportSize = Prog.Uniform("viewport_size");
  P.UniformColor = Treatment != ctPureTexture ? Prog.Uniform("color") : TGLSLUniform{};
  P.UniformClipLine = ClipLine ? Prog.Uniform("clip_line") : TGLSLUniform{};
  P.AttribVertex = Prog.Attribute("vertex");
  P.AttribTexCoord = Prog.Attribute("tex_coord");
}

void PrepareShared() {
  const TGLFeatures* F = GLFeatures();
  // The fixed-function path draws from client memory and needs none of these objects; without a
  // context there are no features and nothing can be made.
  if (!F || F->EnableFixedFunction) return;
  TShared& S = Shared();
  if (S.Prepared) return;
  for (TRingSlot& Slot : S.Ring) {
    if (Slot.Vbo == 0) Slot.Vbo = GLCreateBuffer();
    if (Slot.Ibo == 0) Slot.Ibo = GLCreateBuffer();
    if (!Slot.Vao) Slot.Vao = std::make_unique<TVertexArrayObject>(nullptr);
  }
  for (int AlphaTest = 0; AlphaTest < 2; ++AlphaTest)
    for (int Clip = 0; Clip < 2; ++Clip)
      for (int T = 0; T < 3; ++T) {
        TImageProgram& P = S.Programs[AlphaTest][Clip][T];
        // Objects that exist already are kept, so a run that was broken off by an exception is
        // completed by the next one. For this a program is stored only after it has linked, and
        // Prepared is set last.
        if (P.Prog) continue;
        auto Prog = std::make_unique<TGLSLProgram>();
        Prog->Name = "TDrawableImage";
        Prog->AttachVertexShader(VertexShaderText(Clip != 0));
        Prog->AttachFragmentShader(FragmentShaderText(AlphaTest != 0, Clip != 0, static_cast<TColorTreatment>(T)));
        Prog->Link();
        LookUp(P, *Prog, Clip != 0, static_cast<TColorTreatment>(T));
        P.Prog = std::move(Prog);
      }
  S.Prepared = true;
}

// Tells DrawNoBatch whether the blending constant colour matters and has to be set.
bool IsConstantSource(TBlendingSourceFactor F) {
  return F == bsConstantColor || F == bsOneMinusConstantColor || F == bsConstantAlpha || F == bsOneMinusConstantAlpha;
}
bool IsConstantDestination(TBlendingDestinationFactor F) {
  return F == bdConstantColor || F == bdOneMinusConstantColor || F == bdConstantAlpha || F == bdOneMinusConstantAlpha;
}

// Uploads Bytes to the buffer bound to Target in new storage: rewriting storage that a draw of
// this frame still reads would make the driver wait for (or copy) it, and a ring slot is reused
// many times a frame when text draws a few hundred runs. The storage is dropped without data
// first: Mesa makes a glBufferData of the same size with data an overwrite in place, for which
// llvmpipe waits until everything drawn before is rasterized.
void UploadBuffer(GLenum Target, const void* Data, size_t Bytes, size_t& Allocated) {
  glBufferData(Target, static_cast<GLsizeiptr>(Bytes), nullptr, GL_STREAM_DRAW);
  glBufferSubData(Target, 0, static_cast<GLsizeiptr>(Bytes), Data);
  Allocated = Bytes;
}

}  // namespace

void FreeDrawableImageResources() {
  TShared& S = Shared();
  for (TRingSlot& Slot : S.Ring) {
    FreeBuffer(Slot.Vbo);
    FreeBuffer(Slot.Ibo);
    // Without this reset the next context would get a new, empty index buffer that still counts as
    // large enough, and draws of several quads would read indexes that were never uploaded.
    Slot.VboBytes = Slot.IboBytes = 0;
    Slot.Vao.reset();
  }
  for (auto& A : S.Programs)
    for (auto& B : A)
      for (TImageProgram& P : B) P = TImageProgram{};
  // Makes the next PrepareShared build everything again. The index list and the point array stay,
  // as they are plain memory and hold nothing of the context.
  S.Prepared = false;
  S.NextSlot = 0;
}

std::string TDrawableImageStatistics::ToString() const {
  return Format("Draw calls: %d, Image draws: %d", DrawCalls, ImageDraws);
}

TDrawableImageStatistics& TDrawableImage::Statistics() { return Shared().Statistics; }

// ---------------------------------------------------------------------------------------------
// Life

TDrawableImage::TDrawableImage(TEncodedImage* Image, bool SmoothScaling, bool AOwnsImage)
    : FSmoothScaling(SmoothScaling) {
  // The image is taken over (and freed on failure) only once it is ours.
  OwnsImage = AOwnsImage;
  try {
    LoadFromImage(Image);
  } catch (...) {
    // The destructor does not run for a constructor that threw, so the image and the texture are
    // freed here. An image that is not owned stays with the caller.
    if (OwnsImage) delete Image;
    FImage = nullptr;
    FreeTexture(FTexture);
    throw;
  }
  // Registered last, so that a failed construction leaves no callback to a dead object.
  ApplicationProperties()->OnGLContextCloseNotify().Add({this, &TDrawableImage::ContextClose});
}

namespace {
const TImageClasses& DefaultDrawableClasses() {
  static const TImageClasses Classes = {&TRGBImage::StaticClass(),          &TRGBAlphaImage::StaticClass(),
                                        &TGrayscaleImage::StaticClass(),    &TGrayscaleAlphaImage::StaticClass(),
                                        &TGPUCompressedImage::StaticClass(), &TGrayscaleFloatImage::StaticClass(),
                                        &TGrayscaleAlphaFloatImage::StaticClass(), &TRGBFloatImage::StaticClass(),
                                        &TRGBAlphaFloatImage::StaticClass()};
  return Classes;
}
std::unique_ptr<TEncodedImage> LoadForDrawing(const std::string& Url, const TImageClasses& Classes) {
  return LoadEncodedImage(Url, Classes.empty() ? DefaultDrawableClasses() : Classes);
}
}  // namespace

TDrawableImage::TDrawableImage(const std::string& Url, bool SmoothScaling)
    : TDrawableImage(Url, TImageClasses{}, SmoothScaling) {}

TDrawableImage::TDrawableImage(const std::string& Url, const TImageClasses& LoadAsClass, bool SmoothScaling)
    : TDrawableImage(LoadForDrawing(Url, LoadAsClass).release(), SmoothScaling, true) {
  URL = Url;
}

TDrawableImage::~TDrawableImage() {
  TShared& S = Shared();
  // Queued rectangles still need this image's texture and settings, so they are drawn before
  // anything is freed.
  if (S.Batched == this) BatchingFlush();
  if (OwnsImage) delete FImage;
  FImage = nullptr;
  if (TTavrelApplicationProperties* A = ApplicationProperties(false))
    A->OnGLContextCloseNotify().Remove({this, &TDrawableImage::ContextClose});
  FreeTexture(FTexture);
}

// Only the texture goes. FImage stays, and as the name is now 0, the next PrepareResources uploads
// it again in the new context.
void TDrawableImage::ContextClose(TObject*) { FreeTexture(FTexture); }

void TDrawableImage::FlushIfBatched() {
  if (Shared().Batched == this) BatchingFlush();
}

// The flush comes first, because the queued rectangles were meant for the old picture. Passing the
// current image again is allowed: it is not deleted, and its size, alpha and texture are renewed,
// which serves after its pixels changed.
void TDrawableImage::LoadFromImage(TEncodedImage* Image) {
  FlushIfBatched();
  if (OwnsImage && FImage && FImage != Image) delete FImage;
  FImage = Image;
  if (Image) {
    FWidth = Image->Width();
    FHeight = Image->Height();
    FImageAlpha = Image->AlphaChannel(5);
    // The class is tested before the cast; only grayscale images can serve as a pure alpha mask.
    FTextureHasOnlyAlpha = Image->InheritsFrom(TGrayscaleImage::StaticClass()) &&
                           static_cast<const TGrayscaleImage*>(Image)->ValuesAsAlpha();
  } else {
    FWidth = FHeight = 0;
    FImageAlpha = acNone;
    FTextureHasOnlyAlpha = false;
  }
  // Without an open context only the fields are set, and the texture is made by the first draw
  // through PrepareResources.
  TTavrelApplicationProperties* A = ApplicationProperties(false);
  if (A && A->IsGLContextOpen() && GLFeatures()) {
    UploadTexture();
    PrepareShared();
  }
}

void TDrawableImage::UploadTexture() {
  if (!FImage) return;
  // An existing texture name is filled again, so Texture() stays the same when the image is
  // replaced.
  if (FTexture == 0) FTexture = GLCreateTexture();
  const TTextureFilter Filter = FSmoothScaling ? TextureFilter(minLinear, magLinear) : TextureFilter(minNearest, magNearest);
  const uint32_t Clamp = GLFeatures()->ClampToEdge;
  // The repeat flags are read at this moment; a change made later shows after the next upload.
  const TTextureWrap2D Wrap{RepeatS ? static_cast<uint32_t>(GL_REPEAT) : Clamp,
                            RepeatT ? static_cast<uint32_t>(GL_REPEAT) : Clamp};
  LoadGLTexture(FTexture, *FImage, Filter, Wrap, nullptr, true);
}

// Runs at every DrawNoBatch, so it has to be cheap when all is ready: PrepareShared then returns
// at its flag and the texture is not touched.
void TDrawableImage::PrepareResources() {
  TTavrelApplicationProperties* A = ApplicationProperties(false);
  if (!A || !A->IsGLContextOpen() || !GLFeatures()) return;
  PrepareShared();
  if (FTexture == 0) UploadTexture();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TDrawableImage::SetAlpha(TAutoAlphaChannel Value) {
  if (FAlpha == Value) return;
  FlushIfBatched();
  FAlpha = Value;
}

void TDrawableImage::SetColor(const TTavrelColor& Value) {
  // Setting an equal colour returns before the flush, so code that sets the same colour before
  // each draw does not break up the batch. The other setters do the same.
  if (FColor.X == Value.X && FColor.Y == Value.Y && FColor.Z == Value.Z && FColor.W == Value.W) return;
  FlushIfBatched();
  FColor = Value;
}

void TDrawableImage::SetRotation(float Value) {
  if (FRotation == Value) return;
  FlushIfBatched();
  FRotation = Value;
}

void TDrawableImage::SetRotationCenter(const TVector2& Value) {
  if (FRotationCenter.X == Value.X && FRotationCenter.Y == Value.Y) return;
  FlushIfBatched();
  FRotationCenter = Value;
}

void TDrawableImage::SetClip(bool Value) {
  if (FClip == Value) return;
  FlushIfBatched();
  FClip = Value;
}

void TDrawableImage::SetClipLine(const TVector3& Value) {
  if (FClipLine.X == Value.X && FClipLine.Y == Value.Y && FClipLine.Z == Value.Z) return;
  FlushIfBatched();
  FClipLine = Value;
}

void TDrawableImage::SetSmoothScaling(bool Value) {
  if (FSmoothScaling == Value) return;
  FlushIfBatched();
  FSmoothScaling = Value;
  // Only the filter of the existing texture changes, with no new upload. Without a texture the
  // value waits for UploadTexture.
  if (FTexture != 0) {
    glBindTexture(GL_TEXTURE_2D, FTexture);
    SetTextureFilter(GL_TEXTURE_2D,
                     Value ? TextureFilter(minLinear, magLinear) : TextureFilter(minNearest, magNearest));
  }
}

TAutoAlphaChannel TDrawableImage::EffectiveAlpha() const {
  if (FAlpha != acAuto) return FAlpha;
  // A colour with alpha 0.5 thus blends even an image whose own channel is opaque, because
  // otherwise the translucency would not show.
  if (FColor.W < 1) return acBlending;
  return FImageAlpha;
}

// ---------------------------------------------------------------------------------------------
// Batching

void TDrawableImage::BatchingBegin() {
  TShared& S = Shared();
  // Only the outermost call starts with an empty queue; a nested one must not lose what is already
  // waiting.
  if (S.BatchingDepth == 0) {
    S.BatchScreenRects.clear();
    S.BatchImageRects.clear();
  }
  ++S.BatchingDepth;
}

void TDrawableImage::BatchingEnd() {
  TShared& S = Shared();
  if (S.BatchingDepth == 0) throw Exception("Calling BatchingEnd without matching BatchingBegin");
  // The outermost end draws what is left and gives the memory back. Inner ends only count down, so
  // their draws can still join those that follow.
  if (S.BatchingDepth == 1) {
    BatchingFlush();
    S.BatchScreenRects.clear();
    S.BatchScreenRects.shrink_to_fit();
    S.BatchImageRects.clear();
    S.BatchImageRects.shrink_to_fit();
  }
  --S.BatchingDepth;
}

void TDrawableImage::BatchingFlush() {
  TShared& S = Shared();
  TDrawableImage* Image = S.Batched;
  if (!Image) return;
  // Forgotten first: drawing flushes nothing more.
  S.Batched = nullptr;
  // DrawNoBatch and not Draw: Draw would queue the rectangles again while batching is on, and
  // would count them as a second image draw.
  Image->DrawNoBatch(S.BatchScreenRects.data(), S.BatchImageRects.data(),
                     static_cast<int32_t>(S.BatchScreenRects.size()));
  S.BatchScreenRects.clear();
  S.BatchImageRects.clear();
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {
TDrawableImage::TDrawObserver GDrawObserver = nullptr;
}

void TDrawableImage::SetDrawObserver(TDrawObserver Observer) { GDrawObserver = Observer; }

// The rectangles are copied into the queue, so the caller's arrays need not outlive the call.
// Inside a batch, single draws of images A, A, B, A count as 4 image draws but 3 draw calls, since
// each change of image flushes the one before.
void TDrawableImage::Draw(const TFloatRectangle* ScreenRects, const TFloatRectangle* ImageRects, int32_t Count) {
  TShared& S = Shared();
  ++S.Statistics.ImageDraws;
  if (GDrawObserver) GDrawObserver(this, ScreenRects, ImageRects, Count);
  if (S.BatchingDepth > 0) {
    if (S.Batched != this) {
      if (S.Batched) BatchingFlush();
      S.Batched = this;
    }
    S.BatchScreenRects.insert(S.BatchScreenRects.end(), ScreenRects, ScreenRects + Count);
    S.BatchImageRects.insert(S.BatchImageRects.end(), ImageRects, ImageRects + Count);
    return;
  }
  DrawNoBatch(ScreenRects, ImageRects, Count);
}

void TDrawableImage::DrawFlipped(const TFloatRectangle& ScreenRect, TFloatRectangle ImageRect, bool FlipHorizontal,
                                 bool FlipVertical) {
  // Flips by starting at the far edge with a negative size: Left 10 and Width 20 become Left 30
  // and Width -20, so AddPoints computes the texture edges 30 and 30 - 20 = 10, in reverse order.
  if (FlipHorizontal) {
    ImageRect.Left += ImageRect.Width;
    ImageRect.Width = -ImageRect.Width;
  }
  if (FlipVertical) {
    ImageRect.Bottom += ImageRect.Height;
    ImageRect.Height = -ImageRect.Height;
  }
  Draw(&ScreenRect, &ImageRect, 1);
}

// Writes 16 floats to Out: four corners of x, y, s, t each, in the order bottom left, bottom
// right, top right, top left. The triangle fan and the index list both rely on this order.
void TDrawableImage::AddPoints(const TFloatRectangle& Sc, const TFloatRectangle& I, float* Out) const {
  const float W = static_cast<float>(FWidth), H = static_cast<float>(FHeight);
  const float S0 = I.Left / W, T0 = I.Bottom / H;
  const float S1 = (I.Left + I.Width) / W, T1 = (I.Bottom + I.Height) / H;
  TVector2 P[4] = {{Sc.Left, Sc.Bottom},
                   {Sc.Left + Sc.Width, Sc.Bottom},
                   {Sc.Left + Sc.Width, Sc.Bottom + Sc.Height},
                   {Sc.Left, Sc.Bottom + Sc.Height}};
  if (FRotation != 0) {
    // The centre is given as a fraction of the rectangle: with Left 100, Width 40 and X 0.5 it
    // lies at 120. Draw3x3 sets an absolute one instead.
    const TVector2 Center = FUseAbsoluteRotationCenter
                                ? FAbsoluteRotationCenter
                                : TVector2{Sc.Left + FRotationCenter.X * Sc.Width, Sc.Bottom + FRotationCenter.Y * Sc.Height};
    for (TVector2& V : P) {
      const TVector2 R = RotatePoint2D({V.X - Center.X, V.Y - Center.Y}, FRotation);
      V = {R.X + Center.X, R.Y + Center.Y};
    }
  }
  const float Tex[4][2] = {{S0, T0}, {S1, T0}, {S1, T1}, {S0, T1}};
  for (int K = 0; K < 4; ++K) {
    Out[4 * K + 0] = P[K].X;
    Out[4 * K + 1] = P[K].Y;
    Out[4 * K + 2] = Tex[K][0];
    Out[4 * K + 3] = Tex[K][1];
  }
}

void TDrawableImage::DrawNoBatch(const TFloatRectangle* ScreenRects, const TFloatRectangle* ImageRects,
                                 int32_t Count) {
  if (Count <= 0) return;
  // A single empty rectangle is dropped before any GL work and does not count as a draw call. In
  // longer lists empty ones stay, as a quad without area covers no pixel.
  if (Count == 1 && (ScreenRects[0].Width == 0 || ScreenRects[0].Height == 0)) return;
  TRenderContext* C = RenderContext();
  const TGLFeatures* F = GLFeatures();
  if (!C || !F) throw EInternalError("TDrawableImage.DrawNoBatch needs an open OpenGL context and its RenderContext");
  TTavrelFrameProfiler& Profiler = FrameProfiler();
  Profiler.StartMetric(fmRenderDrawableImage);
  PrepareResources();
  TShared& S = Shared();

  // The sampler uniform is not set for the built-in programs and so keeps its initial value 0,
  // which means texture unit 0.
  if (F->UseMultiTexturing) glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, FTexture);
  GLEnableTexture(et2D);

  const size_t N = static_cast<size_t>(Count);
  // The indexes of quad I are always the same, so one list serves every draw of up to its count.
  if (Count != 1 && S.Indexes.size() < 6 * N) {
    // At least doubles the list, so that slowly growing batches do not rebuild it each time: with
    // 24 indexes (4 quads) and N = 5 it takes max(5, 48 / 6) = 8 quads, or 48 indexes.
    const size_t Quads = std::max<size_t>(N, 2 * S.Indexes.size() / 6);
    S.Indexes.resize(6 * Quads);
    for (uint32_t I = 0; I < static_cast<uint32_t>(Quads); ++I) {
      uint32_t* X = S.Indexes.data() + 6 * I;
      // Two triangles that share a diagonal: quad 1 has the corners 4 to 7 and gives 4, 5, 6 and
      // 4, 6, 7.
      X[0] = 4 * I;
      X[1] = 4 * I + 1;
      X[2] = 4 * I + 2;
      X[3] = 4 * I;
      X[4] = 4 * I + 2;
      X[5] = 4 * I + 3;
    }
  }
  if (S.Points.size() < 16 * N) S.Points.resize(16 * N);
  for (size_t I = 0; I < N; ++I) AddPoints(ScreenRects[I], ImageRects[I], S.Points.data() + 16 * I);

  const TAutoAlphaChannel AlphaMode = EffectiveAlpha();
  if (AlphaMode == acTest) {
    C->FixedFunctionAlphaTestEnable(0.5f);
  } else if (AlphaMode == acBlending) {
    // The constant colour is GL state shared by all drawing, so it is set only when one of the
    // factors reads it and the driver supports it.
    if (F->BlendConstant && (IsConstantSource(BlendingSourceFactor) || IsConstantDestination(BlendingDestinationFactor)))
      glBlendColor(BlendingConstantColor.X, BlendingConstantColor.Y, BlendingConstantColor.Z, BlendingConstantColor.W);
    C->BlendingEnable(BlendingSourceFactor, BlendingDestinationFactor);
  }

  const bool Shaders = !F->EnableFixedFunction;
  TImageProgram CustomProgram;
  TImageProgram* Program = nullptr;
  TRingSlot* Slot = nullptr;
  // The bytes used by this draw, 64 for a quad; the vector itself may be larger from an earlier,
  // longer draw.
  const size_t PointBytes = 16 * N * sizeof(float);
  if (Shaders) {
    Slot = &S.Ring[S.NextSlot];
    S.NextSlot = (S.NextSlot + 1) % RingSize;
    // The vertex array object has to be bound first, because the element buffer binding below is
    // stored in it.
    C->SetCurrentVao(Slot->Vao.get());
    C->BindBuffer(btArray, Slot->Vbo);
    UploadBuffer(GL_ARRAY_BUFFER, S.Points.data(), PointBytes, Slot->VboBytes);
    if (Count != 1) {
      C->BindBuffer(btElementArray, Slot->Ibo);
      // Never rewritten, only grown: a buffer holding more quads than drawn serves as well.
      if (Slot->IboBytes < 6 * N * sizeof(uint32_t))
        UploadBuffer(GL_ELEMENT_ARRAY_BUFFER, S.Indexes.data(), S.Indexes.size() * sizeof(uint32_t), Slot->IboBytes);
    }
    // A texture with only alpha needs the colour even when that is white, since its own red, green
    // and blue are not used. Otherwise plain white changes nothing and the cheaper program serves.
    const TColorTreatment Treatment = FTextureHasOnlyAlpha ? ctColorMultipliesTextureAlpha
                                      : (FColor.X == 1 && FColor.Y == 1 && FColor.Z == 1 && FColor.W == 1)
                                          ? ctPureTexture
                                          : ctColorMultipliesTexture;
    // The custom shader has to use the same uniform and attribute names as the built-in programs,
    // since LookUp asks for those.
    if (CustomShader) {
      LookUp(CustomProgram, *CustomShader, FClip, Treatment);
      Program = &CustomProgram;
      C->SetCurrentProgram(CustomShader);
    } else {
      Program = &S.Programs[AlphaMode == acTest][FClip][Treatment];
      C->SetCurrentProgram(Program->Prog.get());
    }
    // One vertex takes 16 bytes: x and y at offset 0, s and t at offset 8, as AddPoints wrote
    // them.
    Program->AttribVertex.EnableArrayVector2(Slot->Vao.get(), 16, nullptr);
    Program->AttribTexCoord.EnableArrayVector2(Slot->Vao.get(), 16, reinterpret_cast<const void*>(8));
    const TRectangle& V = C->Viewport();
    if (V.Left != 0 || V.Bottom != 0)
      LogWarningNoCategory("Drawing TDrawableImage when viewport (left,bottom) is not (0,0) is undefined now");
    Program->UniformViewportSize.SetVector2({static_cast<float>(V.Width), static_cast<float>(V.Height)});
    if (Treatment != ctPureTexture) Program->UniformColor.SetVector4(FColor);
    if (FClip) Program->UniformClipLine.SetVector3(FClipLine);
  } else {
    glLoadIdentity();
    GLColor(FColor);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The pointers lead straight into S.Points, which must not be resized before the draw call
    // below has read it. The texture coordinates start 2 floats in.
    glVertexPointer(2, GL_FLOAT, 16, S.Points.data());
    glTexCoordPointer(2, GL_FLOAT, 16, S.Points.data() + 2);
  }

  ++S.Statistics.DrawCalls;
  // A single quad is drawn as a fan of its four corners and needs no indexes, which is why the
  // index list and buffer above are skipped for a count of 1.
  if (Count == 1)
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  else
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(6 * N), GL_UNSIGNED_INT, Shaders ? nullptr : S.Indexes.data());

  if (Shaders) {
    Program->AttribVertex.DisableArray();
    Program->AttribTexCoord.DisableArray();
    C->BindBuffer(btArray, 0);
    if (Count != 1) C->BindBuffer(btElementArray, 0);
  } else {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    GLEnableTexture(etNone);
  }
  // Tests the mode saved before drawing, so that exactly what was switched on is switched off.
  if (AlphaMode == acTest)
    C->FixedFunctionAlphaTestDisable();
  else if (AlphaMode == acBlending)
    C->BlendingDisable();
  Profiler.StopMetric(fmRenderDrawableImage);
}

// Cuts both rectangles into nine matching pieces and draws them with one Draw, so they count as
// one image draw and can share a draw call.
void TDrawableImage::Draw3x3(const TFloatRectangle& S, const TVector4& Corners, TFloatRectangle I) {
  // How far the middle piece keeps away from its borders in the image. Linear filtering mixes in
  // the neighbouring texel closer than half a texel to a border, so the distance is just above
  // 0.5; nearest filtering needs only a margin for rounding.
  const float Eps = FSmoothScaling ? 0.51f : 0.01f;
  if (I.Width < 0 || I.Height < 0) I = FloatRectangle(0, 0, static_cast<float>(FWidth), static_cast<float>(FHeight));
  float T = Corners.X, R = Corners.Y, B = Corners.Z, L = Corners.W;
  // Shrinks two opposite corners in proportion when they do not fit: 30 and 10 in a size of 20
  // become 20 * 30 / 40 = 15 and 20 * 10 / 40 = 5. Sum is taken beforehand, as A is overwritten
  // first.
  auto Fit = [](float& A, float& Bv, float Size) {
    const float Sum = A + Bv;
    if (Sum > Size) {
      A = Size * A / Sum;
      Bv = Size * Bv / Sum;
    }
  };
  Fit(L, R, I.Width);
  Fit(B, T, I.Height);
  // Fitted a second time, now in screen pixels: corners of 10 with ScaleCorners 2 take 20 each,
  // and on a rectangle 30 wide they are cut to 15 each, which leaves a middle of width 0 and never
  // a negative one.
  float TS = T * ScaleCorners, RS = R * ScaleCorners, BS = B * ScaleCorners, LS = L * ScaleCorners;
  Fit(LS, RS, S.Width);
  Fit(BS, TS, S.Height);
  // Otherwise each piece would turn around its own centre and the picture would fall apart.
  if (FRotation != 0) {
    FAbsoluteRotationCenter = {S.Left + FRotationCenter.X * S.Width, S.Bottom + FRotationCenter.Y * S.Height};
    FUseAbsoluteRotationCenter = true;
  }
  const float XR = S.Left + S.Width - RS, YT = S.Bottom + S.Height - TS;
  const float IXR = I.Left + I.Width - R, IYT = I.Bottom + I.Height - T;
  const float CW = S.Width - LS - RS, CH = S.Height - TS - BS;
  const float ICW = I.Width - L - R, ICH = I.Height - T - B;
  // The margin applies only on sides that have a corner; without one the middle reaches the edge
  // of the image and must show all of it.
  const float EL = L > 0 ? Eps : 0, ER = R > 0 ? Eps : 0, ET = T > 0 ? Eps : 0, EB = B > 0 ? Eps : 0;
  // Corners first, then the bottom, top, left and right edges, then the middle. Image below has to
  // keep the same order, because the pieces are paired by index.
  const TFloatRectangle Screen[9] = {
      {S.Left, S.Bottom, LS, BS},      {XR, S.Bottom, RS, BS},     {XR, YT, RS, TS},
      {S.Left, YT, LS, TS},            {S.Left + LS, S.Bottom, CW, BS}, {S.Left + LS, YT, CW, TS},
      {S.Left, S.Bottom + BS, LS, CH}, {XR, S.Bottom + BS, RS, CH},     {S.Left + LS, S.Bottom + BS, CW, CH}};
  // Only the middle gets the margin: for a smooth image 100 wide with left and right corners of 10
  // it starts at 10.51 and is 80 - 1.02 = 78.98 wide.
  const TFloatRectangle Image[9] = {{I.Left, I.Bottom, L, B},
                                    {IXR, I.Bottom, R, B},
                                    {IXR, IYT, R, T},
                                    {I.Left, IYT, L, T},
                                    {I.Left + L, I.Bottom, ICW, B},
                                    {I.Left + L, IYT, ICW, T},
                                    {I.Left, I.Bottom + B, L, ICH},
                                    {IXR, I.Bottom + B, R, ICH},
                                    {I.Left + L + EL, I.Bottom + B + EB, ICW - EL - ER, ICH - ET - EB}};
  try {
    Draw(Screen, Image, 9);
    // The pieces turn around the common centre only while it is set: a batch holding them is
    // drawn now.
    if (FUseAbsoluteRotationCenter && Shared().Batched == this) BatchingFlush();
  } catch (...) {
    // Reset on failure too, or later draws of this image would turn around the centre of this
    // rectangle.
    FUseAbsoluteRotationCenter = false;
    throw;
  }
  FUseAbsoluteRotationCenter = false;
}

}  // namespace tavrel
