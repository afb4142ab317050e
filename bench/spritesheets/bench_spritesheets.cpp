// LoadSpriteSheet of a generated Starling texture atlas of 20,000 frames in 200 animations (every
// other frame trimmed), the whole model load with its X3D graph, beside the bare peer: pugixml
// parsing the same bytes and reading every SubTexture's attributes with std::from_chars.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <string>

#include "base/TavrelStreams.h"
#include "loaders/2d/X3DLoadInternalSpriteSheet.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

using namespace tavrel;

namespace {

constexpr int Animations = 200, FramesPerAnimation = 100;

std::string MakeFile() {
  std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"atlas.png\" width=\"4096\" "
                  "height=\"4096\">\n";
  S.reserve(2u * 1024 * 1024);
  for (int A = 0; A < Animations; ++A)
    for (int F = 0; F < FramesPerAnimation; ++F) {
      // Frames are numbered through all animations and laid out 128 to a row in cells of 32
      // pixels: animation 3, frame 7 is number 307, at x = 1632, y = 64. Rows wrap after 128, so
      // number 16384 is back at 0, 0 and later frames reuse earlier positions.
      const int I = A * FramesPerAnimation + F;
      S += "  <SubTexture name=\"hero_anim" + std::to_string(A) + "_" + std::to_string(1000 + F) + ".png\" x=\"" +
           std::to_string(I % 128 * 32) + "\" y=\"" + std::to_string(I / 128 % 128 * 32) +
           "\" width=\"30\" height=\"31\"";
      // The trimmed frames are the odd ones: a 30 x 31 region set 1 pixel into a 32 x 32 frame.
      if (F % 2) S += " frameX=\"-1\" frameY=\"-1\" frameWidth=\"32\" frameHeight=\"32\"";
      // The rate stands on the first frame of an animation only, so readers must cope with its
      // absence.
      if (F == 0) S += " fps=\"12\"";
      S += "/>\n";
    }
  S += "</TextureAtlas>\n";
  return S;
}

const std::string& File() {
  static const std::string Text = MakeFile();
  return Text;
}

// Default comes back for a missing attribute and also for text that is no number or does not fit,
// since std::from_chars leaves Result untouched when it fails.
int32_t IntAttribute(const pugi::xml_node& N, const char* Name, int32_t Default) {
  const pugi::xml_attribute A = N.attribute(Name);
  if (!A) return Default;
  const char* V = A.value();
  int32_t Result = Default;
  std::from_chars(V, V + std::strlen(V), Result);
  return Result;
}

void BM_PugixmlAttributes(benchmark::State& State) {
  const std::string& Text = File();
  for (auto _ : State) {
    // The document lives for one iteration, so building and freeing its tree are both timed.
    // load_buffer parses a copy, which leaves the shared text intact for the next round.
    pugi::xml_document Doc;
    pugi::xml_parse_result R = Doc.load_buffer(Text.data(), Text.size());
    benchmark::DoNotOptimize(R);
    // Adding everything into one sum that is handed to DoNotOptimize keeps the compiler from
    // dropping the attribute reads.
    int64_t Sum = 0;
    for (pugi::xml_node N = Doc.document_element().child("SubTexture"); N; N = N.next_sibling("SubTexture")) {
      Sum += std::strlen(N.attribute("name").value());
      Sum += IntAttribute(N, "x", 0) + IntAttribute(N, "y", 0) + IntAttribute(N, "width", 0) +
             IntAttribute(N, "height", 0) + IntAttribute(N, "frameX", 0) + IntAttribute(N, "frameY", 0) +
             IntAttribute(N, "frameWidth", 0) + IntAttribute(N, "frameHeight", 0);
      const pugi::xml_attribute Fps = N.attribute("fps");
      if (Fps) {
        float F = 0;
        std::from_chars(Fps.value(), Fps.value() + std::strlen(Fps.value()), F);
        Sum += static_cast<int64_t>(F);
      }
    }
    benchmark::DoNotOptimize(Sum);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

void BM_LoadSpriteSheet(benchmark::State& State) {
  RegisterX3DNodes();
  const std::string& Text = File();
  for (auto _ : State) {
    TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
    TX3DRootNode* Root = LoadSpriteSheet(S, "file:///bench/sheet.starling-xml");
    benchmark::DoNotOptimize(Root);
    delete Root;
  }
  // Both benchmarks divide the same byte count by their time, so their throughputs compare
  // directly.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Text.size()));
}

}  // namespace

// Process CPU time includes any worker threads, not just the main one; only the aggregates of the
// three repetitions are printed.
BENCHMARK(BM_PugixmlAttributes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadSpriteSheet)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
