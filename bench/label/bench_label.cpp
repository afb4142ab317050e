// 2,000 glyphs a frame: a label with bold and coloured runs (its layout cached) drawn by the
// container, beside a bare peer that places the same glyphs from the same atlases and draws them
// with raw GL: one upload per frame and one draw call per run.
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
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUILabel.h"
#include "ui/fontdata/TavrelInternalFreeType.h"
#include "ui/fontdata/TavrelTextureFontData.h"

namespace {

using namespace tavrel;

// Times one frame of the same 2,000-glyph text drawn in two ways. Runs() builds the text;
// BM_RichLabel2000 turns it into HTML with Markup() and renders it as a label in a container,
// while BM_RawGLQuads2000 walks the runs itself and fills its own vertex and index buffers. Each
// benchmark calls Available() first, opens its own EGL context and works in an inner block that
// ends before the context closes. Both report VisibleGlyphs() of the same runs, so their results
// can be compared.
const char* const RegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const BoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int Lines = 40, Size = 1024;
const TTavrelColor Colors[3] = {{0.1f, 0.1f, 0.3f, 1}, {0.8f, 0.1f, 0.1f, 1}, {0.1f, 0.5f, 0.1f, 1}};

struct TRun {
  std::string Text;
  bool Bold;
  int Color;
};

// 40 lines of five runs: plain, bold, plain, red, green bold; 50 visible glyphs a line.
std::vector<std::vector<TRun>> Runs() {
  std::vector<std::vector<TRun>> R;
  // Spaces come on top of Count, one before each sixth letter: Letters(0, 6) gives "anana n".
  auto Letters = [](int Seed, int Count) {
    std::string S;
    for (int I = 0; I < Count; ++I) {
      if (I % 6 == 5) S += ' ';
      S += char('a' + (Seed * 7 + I * 13) % 26);
    }
    return S;
  };
  for (int L = 0; L < Lines; ++L)
    R.push_back({{Letters(L, 12) + " ", false, 0},
                 {Letters(L + 1, 10), true, 0},
                 {std::string(" ").append(Letters(L + 2, 10)).append(" "), false, 0},
                 {Letters(L + 3, 10), false, 1},
                 {std::string(" ").append(Letters(L + 4, 8)), true, 2}});
  return R;
}

// Rounds each channel to 0..255 and drops alpha: 0.8, 0.1, 0.1 becomes 204, 26, 26 and so
// "#cc1a1a". Channels must lie in 0..1, or V / 16 would index past the sixteen digits.
std::string Hex(const TTavrelColor& C) {
  static const char* const D = "0123456789abcdef";
  std::string S = "#";
  for (int K = 0; K < 3; ++K) {
    const int V = int(C[K] * 255 + 0.5f);
    S += D[V / 16];
    S += D[V % 16];
  }
  return S;
}

TTavrelStringList Markup(const std::vector<std::vector<TRun>>& R) {
  TTavrelStringList Result;
  for (const auto& Line : R) {
    std::string S;
    for (const TRun& Run : Line) {
      std::string T = Run.Text;
      // Color 0 gets no tag because the label's own colour is set to Colors[0]. The text goes in
      // unescaped, which works as Runs() produces only letters and spaces.
      if (Run.Color != 0) T = "<font color=\"" + Hex(Colors[Run.Color]) + "\">" + T + "</font>";
      if (Run.Bold) T = "<b>" + T + "</b>";
      S += T;
    }
    Result.Add(S);
  }
  return Result;
}

int VisibleGlyphs(const std::vector<std::vector<TRun>>& R) {
  int N = 0;
  for (const auto& Line : R)
    for (const TRun& Run : Line)
      for (char Ch : Run.Text) N += Ch != ' ';
  return N;
}

// SkipWithError() only marks the benchmark as skipped and does not leave the function, so callers
// must return on false, before they open a context.
bool Available(benchmark::State& State) {
  if (!HeadlessGLAvailable()) {
    State.SkipWithError("no headless OpenGL");
    return false;
  }
  if (::access(RegularFile, R_OK) != 0 || ::access(BoldFile, R_OK) != 0) {
    State.SkipWithError("fonts-dejavu-core is not installed");
    return false;
  }
  return true;
}

class TBenchContainer : public TTavrelContainer {
 public:
  TBenchContainer() : TTavrelContainer(nullptr) {}
  int32_t Width() const override { return Size; }
  int32_t Height() const override { return Size; }
};

void BM_RichLabel2000(benchmark::State& State) {
  if (!Available(State)) return;
  TGLContextEGL C;
  C.Width = C.Height = Size;
  C.Open();
  {
    // The fonts, container and label live in this block so that their destructors run while the
    // context is still open.
    RegisterUIControls();
    const auto R = Runs();
    TTavrelFont Regular(nullptr), Bold(nullptr);
    Regular.Load(RegularFile, 20, true, nullptr, true);
    Bold.Load(BoldFile, 20, true, nullptr, true);
    TTavrelFontFamily Family(nullptr);
    Family.SetRegular(&Regular);
    Family.SetBold(&Bold);
    TBenchContainer Container;
    Container.BackgroundEnable = false;
    TTavrelLabel Label(nullptr);
    Label.SetCustomFont(&Family);
    Label.SetHtml(true);
    Label.SetText(Markup(R));
    Label.SetColor(Colors[0]);
    Label.SetTranslation({10, 10});
    Container.Controls().InsertFront(&Label);
    // This untimed frame lets the label build its layout, so the loop measures drawing from the
    // cache. If nothing was cached, the skip below keeps the loop body from running.
    Container.EventRender();
    if (!Label.CachedText()) State.SkipWithError("the label did not cache its layout");
    for (auto _ : State) {
      Container.EventRender();
      // Waits for the GPU, so that an iteration covers the drawing and not just the queuing of
      // commands.
      glFinish();
    }
    State.counters["glyphs"] = VisibleGlyphs(R);
    // Cleared after the loop and followed by exactly one render, so the counter holds the draw
    // calls of a single frame.
    TDrawableImage::Statistics() = {};
    Container.EventRender();
    State.counters["draws"] = TDrawableImage::Statistics().DrawCalls;
    // The container was given the address of a local that is destroyed before it, so the label is
    // taken out first.
    Container.Controls().Remove(&Label);
    Label.SetCustomFont(nullptr);
    FinalizeUIControls();
  }
  C.Close();
}
BENCHMARK(BM_RichLabel2000)->Unit(benchmark::kMillisecond);

void BM_RawGLQuads2000(benchmark::State& State) {
  if (!Available(State)) return;
  TGLContextEGL C;
  C.Width = C.Height = Size;
  C.Open();
  {
    const auto R = Runs();
    // Index 0 is regular and 1 is bold, here and in Glyphs, Textures and TDrawnRun::Font.
    TTextureFontData Data[2] = {TTextureFontData(RegularFile, 20, true), TTextureFontData(BoldFile, 20, true)};
    // The glyph tables of the printable characters, looked up by byte.
    struct TQuadGlyph {
      float X, Y, AdvanceX, W, H, S0, T0, S1, T1;
      bool Visible;
    };
    std::vector<TQuadGlyph> Glyphs[2];
    GLuint Textures[2] = {};
    glGenTextures(2, Textures);
    for (int F = 0; F < 2; ++F) {
      const float AW = float(Data[F].Image()->Width()), AH = float(Data[F].Image()->Height());
      // Slots outside 32..126 stay zeroed: not visible and with no advance. With 128 slots, the &
      // 127 in the lookup cannot leave the table.
      Glyphs[F].resize(128);
      for (uint32_t Ch = 32; Ch < 127; ++Ch) {
        const TTextureFontData::TGlyph* G = Data[F].Glyph(Ch, true);
        const TRectangle Rc = Data[F].GlyphImageRect(*G);
        // Atlas pixels become texture coordinates by dividing by the atlas size: a left edge at 32
        // in an atlas 256 wide gives S0 = 0.125.
        Glyphs[F][Ch] = {float(G->X), float(G->Y), float(G->AdvanceX), float(Rc.Width), float(Rc.Height),
                         float(Rc.Left) / AW, float(Rc.Bottom) / AH, float(Rc.Left + int32_t(Rc.Width)) / AW,
                         float(Rc.Bottom + int32_t(Rc.Height)) / AH, G->Width != 0 && G->Height != 0};
      }
      glBindTexture(GL_TEXTURE_2D, Textures[F]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // Rows of one-byte texels are tightly packed; the default alignment of 4 would skew an atlas
      // whose width is not a multiple of 4.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GLsizei(AW), GLsizei(AH), 0, GL_RED, GL_UNSIGNED_BYTE,
                   Data[F].Image()->RawPixels());
    }
    const char* VS = bench::RawQuadVertexShader;
    const char* FS = bench::RawGlyphFragmentShader;
    GLuint P = bench::RawGLProgram(VS, FS);
    // glUniform acts on the program in use, and this function never binds P itself, so it relies
    // on RawGLProgram() leaving P current.
    glUniform2f(glGetUniformLocation(P, "viewport_size"), Size, Size);
    const GLint ColorLocation = glGetUniformLocation(P, "color");
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLuint Vao = 0, Buffers[2] = {};
    glGenVertexArrays(1, &Vao);
    glBindVertexArray(Vao);
    glGenBuffers(2, Buffers);
    glBindBuffer(GL_ARRAY_BUFFER, Buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffers[1]);
    const GLuint V = static_cast<GLuint>(glGetAttribLocation(P, "vertex"));
    const GLuint TC = static_cast<GLuint>(glGetAttribLocation(P, "tex_coord"));
    glEnableVertexAttribArray(V);
    glEnableVertexAttribArray(TC);
    glVertexAttribPointer(V, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(TC, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    const int Total = VisibleGlyphs(R);
    // A quad takes four corners of four floats (x, y, s, t) and six indexes. Room is made for
    // non-space characters only, so a space must have an empty glyph.
    std::vector<float> Points(16 * size_t(Total));
    std::vector<uint32_t> Indexes(6 * size_t(Total));
    // First and Count are in glyphs, not in indexes or bytes.
    struct TDrawnRun {
      uint32_t First, Count;
      int Font, Color;
    };
    std::vector<TDrawnRun> Drawn;
    const float LineHeight = 24;
    for (auto _ : State) {
      uint32_t N = 0;
      Drawn.clear();
      for (int L = 0; L < Lines; ++L) {
        float PenX = 10;
        // Y grows upwards, so the first line has the highest baseline: 15 + 39 * 24 = 951, and the
        // last has 15.
        const float PenY = 15 + float(Lines - 1 - L) * LineHeight;
        for (const TRun& Run : R[size_t(L)]) {
          const uint32_t First = N;
          const std::vector<TQuadGlyph>& Table = Glyphs[Run.Bold ? 1 : 0];
          for (const char Ch : Run.Text) {
            const TQuadGlyph& G = Table[size_t(uint8_t(Ch)) & 127];
            if (G.Visible) {
              const float L0 = PenX - G.X, B0 = PenY - G.Y, L1 = L0 + G.W, B1 = B0 + G.H;
              const float Q[16] = {L0, B0, G.S0, G.T0, L1, B0, G.S1, G.T0, L1, B1, G.S1, G.T1, L0, B1, G.S0, G.T1};
              std::memcpy(Points.data() + 16 * N, Q, sizeof(Q));
              // Glyph 3 owns vertices 12 to 15 and gets the triangles 12, 13, 14 and 12, 14, 15.
              const uint32_t B = 4 * N;
              const uint32_t X[6] = {B, B + 1, B + 2, B, B + 2, B + 3};
              std::memcpy(Indexes.data() + 6 * N, X, sizeof(X));
              ++N;
            }
            // Outside the visibility test, since spaces must move the pen too.
            PenX += G.AdvanceX;
          }
          Drawn.push_back({First, N - First, Run.Bold ? 1 : 0, Run.Color});
        }
      }
      // 64 bytes are 16 floats and 24 bytes are six 32-bit indexes, so 2,000 glyphs upload 128,000
      // and 48,000 bytes.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(N * 64), Points.data(), GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(N * 24), Indexes.data(), GL_STREAM_DRAW);
      for (const TDrawnRun& D : Drawn) {
        glBindTexture(GL_TEXTURE_2D, Textures[D.Font]);
        const TTavrelColor& Cl = Colors[D.Color];
        glUniform4f(ColorLocation, Cl.X, Cl.Y, Cl.Z, Cl.W);
        // The last argument is a byte offset into the bound index buffer: the second run starts at
        // glyph 12, so at byte 288, and draws 10 * 6 indexes.
        glDrawElements(GL_TRIANGLES, GLsizei(D.Count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(D.First) * 24));
      }
      glFinish();
    }
    State.counters["glyphs"] = Total;
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &Vao);
    glDeleteBuffers(2, Buffers);
    glDeleteTextures(2, Textures);
    glUseProgram(0);
    glDeleteProgram(P);
  }
  C.Close();
}
BENCHMARK(BM_RawGLQuads2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Comes after both benchmarks have run, as each of them loads fonts.
  FinalizeFreeType();
  return 0;
}
