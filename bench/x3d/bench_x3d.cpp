// Lexing a large classic-encoding file through TX3DLexer beside a bare tokenizer of the same
// text (a byte-class table and memchr for the runs, fast_float for the numbers).
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <cstring>
#include <string>

#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/fields/X3DLexer.h"

using namespace tavrel;

namespace {

// About 16 MB of nodes, fields, numbers, strings and comments.
const std::string& ClassicFile() {
  static const std::string Text = [] {
    std::string S = "#X3D V3.2 utf8\nPROFILE Interchange\n";
    uint32_t Seed = 7;
    auto Next = [&] {
      Seed = Seed * 1664525u + 1013904223u;
      return Seed >> 8;
    };
    while (S.size() < 16u * 1024 * 1024) {
      S += "DEF Shape_" + std::to_string(Next() % 100000) + " Transform {\n";
      S += "  # a comment about the transform\n";
      S += "  translation " + std::to_string(Next() % 1000) + "." + std::to_string(Next() % 1000) + " -" +
           std::to_string(Next() % 100) + ".5 0.25e1\n";
      S += "  children Shape { appearance Appearance { material Material { diffuseColor 0.8 0.2 0.1 } }\n";
      S += "    geometry IndexedFaceSet { solid FALSE coordIndex [";
      for (int I = 0; I < 24; ++I) S += " " + std::to_string(Next() % 5000) + (I % 4 == 3 ? ", -1," : ",");
      S += " ]\n      coord Coordinate { point [";
      for (int I = 0; I < 24; ++I)
        S += " " + std::to_string(Next() % 100) + "." + std::to_string(Next() % 10000) + " " +
             std::to_string(Next() % 10) + ".0625 -" + std::to_string(Next() % 1000) + ".125,";
      S += " ] } } }\n";
      S += "  metadata MetadataString { name \"info\" value [ \"a \\\"quoted\\\" text\" \"second\" ] }\n}\n";
    }
    return S;
  }();
  return Text;
}

void BM_LexerClassicFile(benchmark::State& State) {
  const std::string& Text = ClassicFile();
  for (auto _ : State) {
    TReadOnlyMemoryStream Source(Text.data(), static_cast<int64_t>(Text.size()));
    TBufferedReadStream Stream(&Source, false);
    TX3DLexer Lexer(&Stream, false);
    int64_t Tokens = 0;
    double Sum = 0;
    while (Lexer.Token != tokEnd) {
      if (Lexer.Token == tokFloat || Lexer.Token == tokInteger) Sum += Lexer.TokenFloat;
      ++Tokens;
      Lexer.NextToken();
    }
    benchmark::DoNotOptimize(Sum);
    benchmark::DoNotOptimize(Tokens);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(BM_LexerClassicFile)->Unit(benchmark::kMillisecond);

// The same tokens by a bare tokenizer: whitespace, names and digits by a class table, comments
// and strings by memchr, numbers by fast_float; no keywords, no positions, no messages.
void BM_BareTokenizer(benchmark::State& State) {
  const std::string& Text = ClassicFile();
  static uint8_t Class[256];
  for (int C = 0; C < 256; ++C) {
    Class[C] = (C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == ',') ? 1 : 0;
    if (C > 32 && !std::strchr("\"#',.[]\\{}", C) && C < 256) Class[C] |= 2;
  }
  for (auto _ : State) {
    const char* P = Text.data() + Text.find('\n') + 1;
    const char* End = Text.data() + Text.size();
    int64_t Tokens = 0;
    double Sum = 0;
    std::string Token;
    while (P < End) {
      while (P < End && (Class[uint8_t(*P)] & 1)) ++P;
      if (P >= End) break;
      const char C = *P;
      if (C == '#') {
        const void* E = std::memchr(P, '\n', size_t(End - P));
        P = E ? static_cast<const char*>(E) : End;
        continue;
      }
      ++Tokens;
      if (C == '"') {
        Token.clear();
        ++P;
        for (;;) {
          const char* Q = static_cast<const char*>(std::memchr(P, '"', size_t(End - P)));
          if (!Q) Q = End;
          Token.append(P, size_t(Q - P));
          P = Q + 1;
          if (Q == End || Q[-1] != '\\') break;
        }
      } else if ((C >= '0' && C <= '9') || C == '-' || C == '+' || C == '.') {
        double V = 0;
        const auto R = fast_float::from_chars(C == '+' ? P + 1 : P, End, V);
        P = R.ptr;
        Sum += V;
      } else if (Class[uint8_t(C)] & 2) {
        const char* Q = P;
        while (Q < End && (Class[uint8_t(*Q)] & 2)) ++Q;
        Token.assign(P, size_t(Q - P));
        P = Q;
      } else {
        ++P;
      }
    }
    benchmark::DoNotOptimize(Sum);
    benchmark::DoNotOptimize(Tokens);
    benchmark::DoNotOptimize(Token);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(BM_BareTokenizer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
