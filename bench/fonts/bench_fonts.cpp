// 10,000 glyphs a frame: printed through TTavrelFont (100 lines of 100 characters), beside a bare
// peer that places the same glyphs from the same atlas and draws them with one raw GL call.
#include <benchmark/benchmark.h>

#include "bench/BenchRawGL.h"
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLImages.h"
#include "ui/TavrelFonts.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace {

using namespace tavrel;

// Two benchmarks draw the same 100 lines of text each frame, one through TTavrelFont and one
// through hand-built quads. Texts supplies the strings and Available skips a run where the context
// or the font file is missing. The raw version builds its glyph table and uploads the atlas once,
// then lays out, uploads and draws the quads in each iteration. Both keep their GL objects in an
// inner block that ends before the context is closed.
const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int Lines = 100, Columns = 100;

std::vector<std::string> Texts() {
  std::vector<std::string> R;
  for (int L = 0; L < Lines; ++L) {
    std::string S;
    for (int C = 0; C < Columns; ++C) S += char(33 + (L * 7 + C * 13) % 94);
    R.push_back(S);
  }
  return R;
}

bool Available(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return false;
  }
  if (::access(FontFile, R_OK) != 0) {
    State.SkipWithError("fonts-dejavu-core is not installed");
    return false;
  }
  return true;
}

void BM_Glyphs10000_Font(benchmark::State& State) {
  if (!Available(State)) return;
  TGLContextEGL C;
  C.Width = C.Height = 1024;
  C.Open();
  {
    const std::vector<std::string> T = Texts();
    TTavrelFont F(nullptr);
    F.Load(FontFile, 20, true, nullptr, true);
    // Prepared before the loop, to keep this work out of the timed frames.
    F.PrepareResources();
    for (auto _ : State) {
      TDrawableImage::BatchingBegin();
      for (int L = 0; L < Lines; ++L) F.Print(0, float(L * 10), {1, 1, 1, 1}, T[size_t(L)]);
      TDrawableImage::BatchingEnd();
      // Waits until the GL has finished drawing, so the frame's time includes the rendering and
      // not just the issuing of commands.
      glFinish();
    }
  }
  C.Close();
}
BENCHMARK(BM_Glyphs10000_Font)->Unit(benchmark::kMillisecond);

void BM_Glyphs10000_RawGL(benchmark::State& State) {
  if (!Available(State)) return;
  TGLContextEGL C;
  C.Width = C.Height = 1024;
  C.Open();
  {
    const std::vector<std::string> T = Texts();
    TTextureFontData Data(FontFile, 20, true);
    // The glyph table of the printable characters, looked up by byte.
    struct TQuadGlyph {
      float X, Y, AdvanceX, W, H, S0, T0, S1, T1;
      bool Visible;
    };
    // Texture coordinates run from 0 to 1, so the atlas rectangles are divided by its size in
    // pixels.
    const float AW = float(Data.Image()->Width()), AH = float(Data.Image()->Height());
    std::vector<TQuadGlyph> Glyphs(128);
    for (uint32_t Ch = 32; Ch < 127; ++Ch) {
      const TTextureFontData::TGlyph* G = Data.Glyph(Ch, true);
      const TRectangle R = Data.GlyphImageRect(*G);
      Glyphs[Ch] = {float(G->X), float(G->Y), float(G->AdvanceX), float(R.Width), float(R.Height),
                    float(R.Left) / AW, float(R.Bottom) / AH, float(R.Left + int32_t(R.Width)) / AW,
                    float(R.Bottom + int32_t(R.Height)) / AH, G->Width != 0 && G->Height != 0};
    }
    const char* VS = bench::RawQuadVertexShader;
    const char* FS = bench::RawGlyphFragmentShader;
    GLuint P = bench::RawGLProgram(VS, FS);
    // glUniform acts on the program in use, and there is no glUseProgram here, so this relies on
    // RawGLProgram having made P current.
    glUniform2f(glGetUniformLocation(P, "viewport_size"), 1024, 1024);
    glUniform4f(glGetUniformLocation(P, "color"), 1, 1, 1, 1);
    GLuint Tex = 0;
    glGenTextures(1, &Tex);
    glBindTexture(GL_TEXTURE_2D, Tex);
    // The default minifying filter needs mipmaps. With just level 0 uploaded, the texture would be
    // incomplete without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Pixels are one byte each and rows are packed. The default alignment of 4 would shift the
    // rows of an atlas whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GLsizei(AW), GLsizei(AH), 0, GL_RED, GL_UNSIGNED_BYTE,
                 Data.Image()->RawPixels());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint Vao = 0, Buffers[2] = {};
    glGenVertexArrays(1, &Vao);
    glBindVertexArray(Vao);
    glGenBuffers(2, Buffers);
    glBindBuffer(GL_ARRAY_BUFFER, Buffers[0]);
    // The vertex array records the element buffer binding, so it has to be bound before this.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffers[1]);
    const GLuint V = static_cast<GLuint>(glGetAttribLocation(P, "vertex"));
    const GLuint TC = static_cast<GLuint>(glGetAttribLocation(P, "tex_coord"));
    glEnableVertexAttribArray(V);
    glEnableVertexAttribArray(TC);
    // A vertex is four floats, 16 bytes: the position first, then the texture coordinates at byte
    // 8.
    glVertexAttribPointer(V, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(TC, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    std::vector<float> Points(16 * Lines * Columns);
    std::vector<uint32_t> Indexes(6 * Lines * Columns);
    for (auto _ : State) {
      uint32_t N = 0;
      for (int L = 0; L < Lines; ++L) {
        float PenX = 0;
        const float PenY = float(L * 10);
        for (const char Ch : T[size_t(L)]) {
          // The mask keeps the index inside the 128 entries; the codes from Texts pass through
          // unchanged.
          const TQuadGlyph& G = Glyphs[size_t(uint8_t(Ch)) & 127];
          if (G.Visible) {
            const float L0 = PenX - G.X, B0 = PenY - G.Y, L1 = L0 + G.W, B1 = B0 + G.H;
            const float Q[16] = {L0, B0, G.S0, G.T0, L1, B0, G.S1, G.T0, L1, B1, G.S1, G.T1, L0, B1, G.S0, G.T1};
            std::memcpy(Points.data() + 16 * N, Q, sizeof(Q));
            const uint32_t B = 4 * N;
            // Two triangles share the diagonal from corner 0 to corner 2. For the second glyph B
            // is 4 and the indices are 4, 5, 6, 4, 6, 7.
            const uint32_t X[6] = {B, B + 1, B + 2, B, B + 2, B + 3};
            std::memcpy(Indexes.data() + 6 * N, X, sizeof(X));
            ++N;
          }
          // The pen moves on for an invisible glyph too, though it adds no quad.
          PenX += G.AdvanceX;
        }
      }
      // N counts the quads written, so just the filled part is sent: 4 vertices of 16 bytes and 6
      // indices of 4 bytes for each.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(N * 64), Points.data(), GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(N * 24), Indexes.data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, GLsizei(N * 6), GL_UNSIGNED_INT, nullptr);
      glFinish();
    }
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &Vao);
    glDeleteBuffers(2, Buffers);
    glDeleteTextures(1, &Tex);
    glUseProgram(0);
    glDeleteProgram(P);
  }
  C.Close();
}
BENCHMARK(BM_Glyphs10000_RawGL)->Unit(benchmark::kMillisecond);

}  // namespace

// A main of its own, in place of the library's macro, lets FinalizeFreeType run after the last
// benchmark.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinalizeFreeType();
  return 0;
}
