// GL base benchmarks on the headless EGL context, each beside a bare peer doing the same work
// with raw EGL and GL calls.
#include <benchmark/benchmark.h>

#include "bench/BenchRawGL.h"
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLImages.h"
#include "glbase/TavrelGLShaders.h"
#include "glbase/TavrelGLUtils.h"
#include "glbase/TavrelInternalGLUtils.h"
#include "glbase/TavrelRenderContext.h"

namespace {

using namespace tavrel;

// Pairs of benchmarks time context creation, feature queries, rectangles, atlas images and a large
// texture upload, once through the engine and once through raw calls. The raw side of the first
// pair makes its own EGL contexts on this display, while the other raw versions borrow a
// TGLContextEGL and issue plain GL inside it. FrameRectangle, FrameColor, MakeAtlas and Cell feed
// both sides of a pair, so the two draw the same content. A benchmark is skipped when no headless
// OpenGL is present. The drawing and upload loops end each iteration with glFinish, and GL objects
// are released before their context closes.
EGLDisplay BareDisplay() {
  // The engine's context makes the display first; the bare peer uses the same one.
  static EGLDisplay D = [] {
    if (!HeadlessGLAvailable()) return EGL_NO_DISPLAY;
    EGLDisplay Display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    eglInitialize(Display, nullptr, nullptr);
    return Display;
  }();
  return D;
}

// The queries of GLInitialize, written out with raw calls.
int BareQueries() {
  // The answers are added up so that the caller has one value to pass to DoNotOptimize.
  int Sum = 0;
  auto I = [&](GLenum Name) {
    // Four elements leave room for queries that return more than one number, such as
    // GL_MAX_VIEWPORT_DIMS, which writes two. The first goes into the sum.
    GLint V[4] = {};
    glGetIntegerv(Name, V);
    Sum += V[0];
  };
  Sum += static_cast<int>(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).size());
  Sum += static_cast<int>(std::string(reinterpret_cast<const char*>(glGetString(GL_VENDOR))).size());
  Sum += static_cast<int>(std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))).size());
  GLint Count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &Count);
  // Each extension name is copied into a string, and those allocations are part of the measured
  // time.
  std::vector<std::string> Extensions;
  for (GLint E = 0; E < Count; ++E)
    Extensions.emplace_back(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(E))));
  // The extension names that the detection asks for.
  static const char* const Asked[] = {
      "GL_NV_multisample_filter_hint", "GL_EXT_texture_filter_anisotropic", "GL_ARB_multisample",
      "GL_EXT_packed_depth_stencil", "GL_OES_texture_compression_S3TC", "GL_EXT_texture_compression_s3tc",
      "GL_NV_texture_compression_s3tc", "GL_EXT_texture_compression_dxt1", "GL_EXT_texture_compression_dxt3",
      "GL_EXT_texture_compression_dxt5", "GL_IMG_texture_compression_pvrtc", "GL_IMG_texture_compression_pvrtc2",
      "GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc", "GL_OES_compressed_ETC1_RGB8_texture",
      "GL_KHR_texture_compression_astc_ldr", "GL_KHR_texture_compression_astc_hdr", "GL_ATI_texture_float",
      "GL_ARB_texture_float", "GL_ARB_depth_texture", "GL_ARB_shadow", "GL_ARB_texture_swizzle",
      "GL_EXT_texture_swizzle", "GL_NVX_gpu_memory_info", "GL_ATI_meminfo", "GL_ARB_texture_non_power_of_two"};
  for (const char* Name : Asked)
    for (const std::string& E : Extensions)
      if (E == Name) {
        // A name counts once, and the search stops at the first match. A name that is absent costs
        // a walk through the whole list.
        ++Sum;
        break;
      }
  for (GLenum Name : {GL_MAX_TEXTURE_SIZE, GL_MAX_CUBE_MAP_TEXTURE_SIZE, GL_MAX_3D_TEXTURE_SIZE,
                      GL_MAX_RENDERBUFFER_SIZE, GL_SAMPLE_BUFFERS, GL_MAX_TEXTURE_IMAGE_UNITS, GL_MAX_CLIP_PLANES,
                      GL_MAX_VIEWPORT_DIMS, GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, GL_MAX_VERTEX_UNIFORM_COMPONENTS})
    I(Name);
  GLfloat F[4] = {};
  glGetFloatv(0x84FF, F);
  glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, F);
  GLint Bits = 0;
  glGetQueryiv(GL_SAMPLES_PASSED, GL_QUERY_COUNTER_BITS, &Bits);
  // These attachment names belong to the default framebuffer, so the pbuffer surface must be the
  // one bound for drawing when the queries run.
  const std::pair<GLenum, GLenum> Attachments[] = {
      {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE},   {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE},
      {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE},  {GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE},
      {GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE}, {GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE}};
  for (const auto& [A, P] : Attachments) {
    GLint V = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, A, P, &V);
    Sum += V;
  }
  // Reading the error also resets its flag, so one raised by a query above is not left for a later
  // check.
  Sum += static_cast<int>(glGetError());
  return Sum;
}

// Our context bring-up: EGL context, GLInitialize, notifications, close.
void BM_GLInitialize_Context(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  for (auto _ : State) {
    // The context is a new object in each iteration, so opening and closing are both inside the
    // measured time.
    TGLContextEGL C;
    C.Open();
    benchmark::DoNotOptimize(GLFeatures());
    C.Close();
  }
}
BENCHMARK(BM_GLInitialize_Context)->Unit(benchmark::kMillisecond);

void BM_GLInitialize_BareEGL(benchmark::State& State) {
  EGLDisplay D = BareDisplay();
  if (D == EGL_NO_DISPLAY) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  // Selects desktop OpenGL for the eglCreateContext calls below. EGL starts with OpenGL ES as the
  // current API.
  eglBindAPI(EGL_OPENGL_API);
  // The depth and stencil sizes are minimums, so the chosen config may have more bits. EGL_NONE
  // ends the list.
  const EGLint ConfigAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
  for (auto _ : State) {
    EGLConfig Config;
    EGLint N = 0;
    eglChooseConfig(D, ConfigAttributes, &Config, 1, &N);
    const EGLint SurfaceAttributes[] = {EGL_WIDTH, 256, EGL_HEIGHT, 256, EGL_NONE};
    EGLSurface S = eglCreatePbufferSurface(D, Config, SurfaceAttributes);
    const EGLint ContextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext C = eglCreateContext(D, Config, EGL_NO_CONTEXT, ContextAttributes);
    eglMakeCurrent(D, S, S, C);
    benchmark::DoNotOptimize(BareQueries());
    // The context is released first, because EGL puts off destroying a context or surface while it
    // is current.
    eglMakeCurrent(D, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(D, C);
    eglDestroySurface(D, S);
  }
}
BENCHMARK(BM_GLInitialize_BareEGL)->Unit(benchmark::kMillisecond);

// GLInitialize alone on a current context, beside the bare queries alone.
void BM_GLInitialize_Only(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  // One context serves the whole run, so its creation stays out of the figures and GLInitialize is
  // repeated on it.
  C.Open();
  for (auto _ : State) {
    GLInitialize();
    benchmark::DoNotOptimize(GLFeatures());
  }
  C.Close();
}
BENCHMARK(BM_GLInitialize_Only)->Unit(benchmark::kMicrosecond);

void BM_GLInitialize_BareQueriesOnly(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  C.Open();
  // The context is opened through the engine here as well, so this run and the one above query the
  // same kind of context.
  for (auto _ : State) benchmark::DoNotOptimize(BareQueries());
  C.Close();
}
BENCHMARK(BM_GLInitialize_BareQueriesOnly)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// 10,000 rectangles a frame

constexpr int RectanglesPerFrame = 10000;

// Spreads the rectangles over a 256 x 256 area: left and bottom stay below 240, so the right edge
// is at most 247 and the top 245. For I = 7 the corner is (19, 131). Positions repeat after 240
// rectangles.
TFloatRectangle FrameRectangle(int I) {
  return FloatRectangle(static_cast<float>((I * 37) % 240), static_cast<float>((I * 53) % 240), 8, 6);
}
// The casts come before the divisions, which would otherwise be integer divisions giving 0. I = 8
// gives red 1/7 and green 3/5. The colours repeat every 35 rectangles, and alpha is 1 throughout.
TTavrelColor FrameColor(int I) { return {static_cast<float>(I % 7) / 7, static_cast<float>(I % 5) / 5, 0.5f, 1}; }

void BM_DrawRectangle_Engine(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  C.Open();
  for (auto _ : State) {
    // Each rectangle is a separate engine call with its own colour, which the raw version matches
    // with one upload and one draw per rectangle.
    for (int I = 0; I < RectanglesPerFrame; ++I) DrawRectangle(FrameRectangle(I), FrameColor(I));
    glFinish();
  }
  C.Close();
}
BENCHMARK(BM_DrawRectangle_Engine)->Unit(benchmark::kMillisecond);

// The same rectangles through a raw GL loop: one program and vertex array, the four corners
// uploaded and drawn per rectangle with its colour.
void BM_DrawRectangle_RawGL(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  C.Open();
  // The shader maps pixels to clip space: with a viewport of 256, x = 0 becomes -1, 128 becomes 0
  // and 256 becomes 1.
  const char* VS =
      "#version 140\nin vec2 vertex;\nuniform vec2 viewport_size;\nvoid main(void) { gl_Position = vec4(vertex * 2.0 / "
      "viewport_size - vec2(1.0), 0.0, 1.0); }\n";
  const char* FS = "#version 140\nuniform vec4 color;\nout vec4 o;\nvoid main(void) { o = color; }\n";
  GLuint P = bench::RawGLProgram(VS, FS);
  const GLint Size = glGetUniformLocation(P, "viewport_size");
  const GLint Color = glGetUniformLocation(P, "color");
  const GLint Vertex = glGetAttribLocation(P, "vertex");
  GLuint Vao = 0, Vbo = 0;
  glGenVertexArrays(1, &Vao);
  glBindVertexArray(Vao);
  glGenBuffers(1, &Vbo);
  glBindBuffer(GL_ARRAY_BUFFER, Vbo);
  glEnableVertexAttribArray(static_cast<GLuint>(Vertex));
  // A vertex is two floats, so the stride is 8 bytes. The call records the buffer bound at that
  // moment, so Vbo must be bound first.
  glVertexAttribPointer(static_cast<GLuint>(Vertex), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
  glUniform2f(Size, 256, 256);
  for (auto _ : State) {
    for (int I = 0; I < RectanglesPerFrame; ++I) {
      const TFloatRectangle R = FrameRectangle(I);
      const TTavrelColor Col = FrameColor(I);
      // The corners go round the rectangle, as the triangle fan needs: it draws corners 0, 1, 2
      // and then 0, 2, 3.
      const float Points[8] = {R.Left, R.Bottom, R.Left + R.Width, R.Bottom, R.Left + R.Width, R.Bottom + R.Height,
                               R.Left, R.Bottom + R.Height};
      glBufferData(GL_ARRAY_BUFFER, sizeof(Points), Points, GL_STREAM_DRAW);
      // Reads four floats in a row from X on, so the colour's components must lie next to each
      // other in memory.
      glUniform4fv(Color, 1, &Col.X);
      glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    glFinish();
  }
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &Vao);
  glDeleteBuffers(1, &Vbo);
  glUseProgram(0);
  glDeleteProgram(P);
  C.Close();
}
BENCHMARK(BM_DrawRectangle_RawGL)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// 10,000 small images a frame from one 256x256 atlas of 16x16 cells

constexpr int ImagesPerFrame = 10000;

// Fills the atlas with a repeating byte pattern and then sets each fourth byte to 255, which makes
// every pixel opaque. The order matters, since the first loop writes the alpha bytes too. Values
// wrap at 256: byte 40 would be 280 and is stored as 24.
std::unique_ptr<TRGBAlphaImage> MakeAtlas() {
  auto A = std::make_unique<TRGBAlphaImage>(256, 256);
  auto* P = static_cast<uint8_t*>(A->RawPixels());
  for (uint32_t I = 0; I < 256 * 256 * 4; ++I) P[I] = static_cast<uint8_t>(I * 7);
  for (uint32_t I = 3; I < 256 * 256 * 4; I += 4) P[I] = 255;
  return A;
}
// Walks the 16 x 16 cells row by row and starts again after 256. I = 17 is column 1, row 1, so its
// corner is (16, 16).
TFloatRectangle Cell(int I) { return FloatRectangle(static_cast<float>((I % 16) * 16), static_cast<float>(((I / 16) % 16) * 16), 16, 16); }

void BM_AtlasImages_Engine(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  C.Open();
  {
    TDrawableImage Atlas(MakeAtlas(), false);
    // The raw version draws without enabling blending, so alpha handling is turned off here to
    // match.
    Atlas.SetAlpha(acNone);
    for (auto _ : State) {
      // The draws between begin and end can be gathered, which makes this comparable to the single
      // draw call of the raw version.
      TDrawableImage::BatchingBegin();
      for (int I = 0; I < ImagesPerFrame; ++I) Atlas.Draw(FrameRectangle(I), Cell(I));
      TDrawableImage::BatchingEnd();
      glFinish();
    }
  }
  C.Close();
}
BENCHMARK(BM_AtlasImages_Engine)->Unit(benchmark::kMillisecond);

// The same textured quads through one raw GL draw of indexed triangles.
void BM_AtlasImages_RawGL(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  C.Open();
  const char* VS =
      "#version 140\nin vec2 vertex;\nin vec2 tex_coord;\nuniform vec2 viewport_size;\nout vec2 t;\nvoid main(void) "
      "{ gl_Position = vec4(vertex * 2.0 / viewport_size - vec2(1.0), 0.0, 1.0); t = tex_coord; }\n";
  const char* FS =
      "#version 140\nin vec2 t;\nuniform sampler2D image_texture;\nout vec4 o;\nvoid main(void) { o = texture(image_texture, t); }\n";
  GLuint P = bench::RawGLProgram(VS, FS);
  glUniform2f(glGetUniformLocation(P, "viewport_size"), 256, 256);
  const auto Atlas = MakeAtlas();
  GLuint Tex = 0;
  glGenTextures(1, &Tex);
  glBindTexture(GL_TEXTURE_2D, Tex);
  // Nearest filtering needs no mipmaps, so the one level uploaded below is enough for a complete
  // texture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, Atlas->RawPixels());
  GLuint Vao = 0, Buffers[2] = {};
  glGenVertexArrays(1, &Vao);
  glBindVertexArray(Vao);
  glGenBuffers(2, Buffers);
  glBindBuffer(GL_ARRAY_BUFFER, Buffers[0]);
  // This binding is stored in the vertex array, which therefore has to be bound already.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffers[1]);
  const GLuint V = static_cast<GLuint>(glGetAttribLocation(P, "vertex"));
  const GLuint T = static_cast<GLuint>(glGetAttribLocation(P, "tex_coord"));
  glEnableVertexAttribArray(V);
  glEnableVertexAttribArray(T);
  glVertexAttribPointer(V, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
  glVertexAttribPointer(T, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
  // The sizes are fixed, as every image gives a quad: 16 floats for four corners of position and
  // texture coordinates, and 6 indices. Both vectors are reused from frame to frame.
  std::vector<float> Points(16 * ImagesPerFrame);
  std::vector<uint32_t> Indexes(6 * ImagesPerFrame);
  for (auto _ : State) {
    for (int I = 0; I < ImagesPerFrame; ++I) {
      const TFloatRectangle S = FrameRectangle(I), R = Cell(I);
      // Divides by the atlas size to get coordinates from 0 to 1. Cell 1 spans 0.0625 to 0.125 in
      // S.
      const float S0 = R.Left / 256, T0 = R.Bottom / 256, S1 = (R.Left + R.Width) / 256, T1 = (R.Bottom + R.Height) / 256;
      const float Q[16] = {S.Left, S.Bottom, S0, T0, S.Left + S.Width, S.Bottom, S1, T0,
                           S.Left + S.Width, S.Bottom + S.Height, S1, T1, S.Left, S.Bottom + S.Height, S0, T1};
      std::memcpy(Points.data() + 16 * I, Q, sizeof(Q));
      // Each quad has four vertices, so image 2 starts at vertex 8 and uses the indices 8, 9, 10,
      // 8, 10, 11.
      const uint32_t B = 4 * static_cast<uint32_t>(I);
      const uint32_t X[6] = {B, B + 1, B + 2, B, B + 2, B + 3};
      std::memcpy(Indexes.data() + 6 * I, X, sizeof(X));
    }
    // The data is built and uploaded anew in each frame, 640,000 bytes of vertices and 240,000 of
    // indices, so the timing includes this work as well as the draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Points.size() * 4), Points.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Indexes.size() * 4), Indexes.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(Indexes.size()), GL_UNSIGNED_INT, nullptr);
    glFinish();
  }
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &Vao);
  glDeleteBuffers(2, Buffers);
  glDeleteTextures(1, &Tex);
  glUseProgram(0);
  glDeleteProgram(P);
  C.Close();
}
BENCHMARK(BM_AtlasImages_RawGL)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// A 4096x4096 upload

void BM_Upload4096_Engine(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  C.Open();
  TRGBAlphaImage Image(4096, 4096);
  // Writing the 64 MiB before the loop also brings the memory pages in, so the first upload does
  // not pay for that.
  std::memset(Image.RawPixels(), 0x55, Image.Size());
  uint32_t Texture = GLCreateTexture();
  for (auto _ : State) {
    // The same texture name is loaded again in each iteration, so its creation is not measured.
    LoadGLTexture(Texture, Image, TextureFilter(minLinear, magLinear), TTextureWrap2D{}, nullptr, true);
    glFinish();
  }
  FreeTexture(Texture);
  C.Close();
}
BENCHMARK(BM_Upload4096_Engine)->Unit(benchmark::kMillisecond);

void BM_Upload4096_RawGL(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return;
  }
  TGLContextEGL C;
  C.Open();
  TRGBAlphaImage Image(4096, 4096);
  std::memset(Image.RawPixels(), 0x55, Image.Size());
  GLuint Texture = 0;
  glGenTextures(1, &Texture);
  // The texture stays bound through the loop, so glTexImage2D replaces its level 0 each time.
  glBindTexture(GL_TEXTURE_2D, Texture);
  for (auto _ : State) {
    // No filters are set, since the texture is never drawn here. Rows of four-byte pixels also fit
    // the default unpack alignment.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4096, 4096, 0, GL_RGBA, GL_UNSIGNED_BYTE, Image.RawPixels());
    glFinish();
  }
  glDeleteTextures(1, &Texture);
  C.Close();
}
BENCHMARK(BM_Upload4096_RawGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
