// The proxy (a QuadSet with its Coordinate and the atlas and whole-text texture points) of a Text
// of 100 lines of 100 glyphs, beside a bare loop that looks up the same glyphs and writes the same
// quads and texture points into std::vectors.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/TavrelUnicode.h"
#include "tests/x3d/nodes/X3DTestFontData.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesCADGeometry.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/generated/X3DNodesText.h"

using namespace tavrel;

namespace {

constexpr int LineCount = 100;
constexpr int LineLength = 100;

std::vector<std::string> Lines() {
  std::vector<std::string> R;
  for (int L = 0; L < LineCount; ++L) {
    std::string S;
    for (int C = 0; C < LineLength; ++C) S += static_cast<char>('A' + (L * 7 + C * 3) % 58);
    R.push_back(S);
  }
  return R;
}

void BM_TextProxy(benchmark::State& State) {
  x3dtest::TTestDefaultFonts Fonts;
  auto* Text = new TTextNode();
  Text->FdString->Send(Lines());
  auto* Style = new TFontStyleNode();
  Style->FdSize->SetValue(2);
  Text->FdFontStyle->SetValue(Style);
  TX3DGraphTraverseState TraverseState;
  for (auto _ : State) {
    TX3DGraphTraverseState* S = &TraverseState;
    TAbstractGeometryNode* Proxy = Text->Proxy(S);
    benchmark::DoNotOptimize(Proxy);
    delete Proxy;
  }
  delete Text;
}
BENCHMARK(BM_TextProxy)->Unit(benchmark::kMicrosecond);

void BM_BareText(benchmark::State& State) {
  auto Data = x3dtest::TestGlyphFont();
  const std::vector<std::string> L = Lines();
  const float Height = 8, Descender = 2, Size = 2, Spacing = 1;
  const float AtlasWidth = 128, AtlasHeight = 8;
  for (auto _ : State) {
    const float K = Size / Height;
    const float H = Height * Spacing * K;
    std::vector<TVector3> Points;
    std::vector<TVector2> Atlas, Whole;
    Points.reserve(LineCount * LineLength * 4);
    Atlas.reserve(LineCount * LineLength * 4);
    Whole.reserve(LineCount * LineLength * 4);
    TUtf8Iterator It;
    for (int I = 0; I < LineCount; ++I) {
      float X = 0, Y = -static_cast<float>(I) * Height * Spacing;
      (void)Descender;
      It.Start(L[static_cast<size_t>(I)]);
      while (It.GetNext()) {
        const TTextureFontData::TGlyph* G = Data->Glyph(It.Current, true);
        if (!G) continue;
        if (G->Width != 0 && G->Height != 0) {
          const float QL = (X - float(G->X) - 0.5f) * K, QB = (Y - float(G->Y) - 0.5f) * K;
          const float QR = QL + (float(G->Width) + 1) * K, QT = QB + (float(G->Height) + 1) * K;
          Points.emplace_back(QL, QB, 0);
          Points.emplace_back(QR, QB, 0);
          Points.emplace_back(QR, QT, 0);
          Points.emplace_back(QL, QT, 0);
          const float AL = (float(G->ImageX) - 0.5f) / AtlasWidth, AB = (float(G->ImageY) - 0.5f) / AtlasHeight;
          const float AR = AL + (float(G->Width) + 1) / AtlasWidth, AT = AB + (float(G->Height) + 1) / AtlasHeight;
          Atlas.emplace_back(AL, AB);
          Atlas.emplace_back(AR, AB);
          Atlas.emplace_back(AR, AT);
          Atlas.emplace_back(AL, AT);
          Whole.emplace_back(QL / H, QB / H);
          Whole.emplace_back(QR / H, QB / H);
          Whole.emplace_back(QR / H, QT / H);
          Whole.emplace_back(QL / H, QT / H);
        }
        X += float(G->AdvanceX);
        Y += float(G->AdvanceY);
      }
    }
    benchmark::DoNotOptimize(Points.data());
    benchmark::DoNotOptimize(Atlas.data());
    benchmark::DoNotOptimize(Whole.data());
  }
}
BENCHMARK(BM_BareText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
