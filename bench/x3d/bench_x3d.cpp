// Lexing a large classic-encoding file through TX3DLexer beside a bare tokenizer of the same
// text (a byte-class table and memchr for the runs, fast_float for the numbers); parsing and
// saving an MFVec3f of 1,000,000 values beside bare fast_float and std::to_chars loops.
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <charconv>
#include <cstring>
#include <vector>
#include <string>

#include "base/TavrelStreamUtils.h"
#include "base/TavrelStreams.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/fields/X3DLexer.h"

using namespace tavrel;

namespace {

// About 16 MB of nodes, fields, numbers, strings and comments.
const std::string& ClassicFile() {
  // Built once, on the first call. The benchmarks call this before their timed loops, so
  // generation is not measured, and both get the very same text.
  static const std::string Text = [] {
    std::string S = "#X3D V3.2 utf8\nPROFILE Interchange\n";
    uint32_t Seed = 7;
    auto Next = [&] {
      // A linear congruential step that wraps modulo 2^32. The shift drops the low eight bits,
      // which repeat with short periods in such a generator, and leaves 24 bits.
      Seed = Seed * 1664525u + 1013904223u;
      return Seed >> 8;
    };
    // The size is tested only between nodes, so the text ends with a whole node a little past 16
    // MB.
    while (S.size() < 16u * 1024 * 1024) {
      S += "DEF Shape_" + std::to_string(Next() % 100000) + " Transform {\n";
      S += "  # a comment about the transform\n";
      S += "  translation " + std::to_string(Next() % 1000) + "." + std::to_string(Next() % 1000) + " -" +
           std::to_string(Next() % 100) + ".5 0.25e1\n";
      S += "  children Shape { appearance Appearance { material Material { diffuseColor 0.8 0.2 0.1 } }\n";
      S += "    geometry IndexedFaceSet { solid FALSE coordIndex [";
      // Every fourth index is followed by -1, which ends a face: the 24 indices make six quads,
      // the last one closed as well.
      for (int I = 0; I < 24; ++I)
        S.append(" ").append(std::to_string(Next() % 5000)).append(I % 4 == 3 ? ", -1," : ",");
      S += " ]\n      coord Coordinate { point [";
      for (int I = 0; I < 24; ++I)
        S.append(" ").append(std::to_string(Next() % 100)).append(".").append(std::to_string(Next() % 10000))
            .append(" ").append(std::to_string(Next() % 10)).append(".0625 -")
            .append(std::to_string(Next() % 1000)).append(".125,");
      S += " ] } } }\n";
      // The escaped quotes make both tokenizers go through their handling of a quote that does not
      // end the string.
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
    // The first token is already there once the lexer is constructed, so it is examined before the
    // first NextToken.
    while (Lexer.Token != tokEnd) {
      // Integers are summed through TokenFloat too, so the sum covers every number, as it does in
      // the bare tokenizer.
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
  // Bit 1 marks separators, the comma included, and bit 2 the characters of a name. Digits and
  // signs carry bit 2 as well, so that Shape_12 is taken as one name.
  static uint8_t Class[256];
  for (int C = 0; C < 256; ++C) {
    Class[C] = (C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == ',') ? 1 : 0;
    if (C > 32 && !std::strchr("\"#',.[]\\{}", C) && C < 256) Class[C] |= 2;
  }
  for (auto _ : State) {
    // Starts after the header line.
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
        // Stops at the newline itself, which the separator loop then skips. A comment on an
        // unterminated last line runs to the end.
        P = E ? static_cast<const char*>(E) : End;
        continue;
      }
      ++Tokens;
      if (C == '"') {
        Token.clear();
        ++P;
        // A quote after a backslash does not end the string. For "a \"quoted\" text" the loop
        // appends three pieces, dropping the inner quotes and keeping the backslashes. In an empty
        // string Q[-1] is the opening quote, so it ends at once. With no closing quote, P lands
        // past End and the outer loop stops.
        for (;;) {
          const char* Q = static_cast<const char*>(std::memchr(P, '"', size_t(End - P)));
          if (!Q) Q = End;
          Token.append(P, size_t(Q - P));
          P = Q + 1;
          if (Q == End || Q[-1] != '\\') break;
        }
      } else if ((C >= '0' && C <= '9') || C == '-' || C == '+' || C == '.') {
        double V = 0;
        // from_chars does not accept a leading plus, so it is stepped over; a minus is parsed with
        // the number. This branch has to precede the one for names, because digits and signs are
        // in that class too.
        const auto R = fast_float::from_chars(C == '+' ? P + 1 : P, End, V);
        P = R.ptr;
        Sum += V;
      } else if (Class[uint8_t(C)] & 2) {
        const char* Q = P;
        while (Q < End && (Class[uint8_t(*Q)] & 2)) ++Q;
        Token.assign(P, size_t(Q - P));
        P = Q;
      } else {
        // A bracket or brace is a token of one character, already counted above.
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

// ---------------------------------------------------------------------------------------------
// A classic-encoding MFVec3f of 1,000,000 values.

const int VectorCount = 1000000;

const TVector3List& Vectors() {
  static const TVector3List L = [] {
    TVector3List R;
    uint32_t Seed = 11;
    auto Next = [&] {
      Seed = Seed * 1664525u + 1013904223u;
      // Gives multiples of 1/1024 from -900 up to about 1053.12: a remainder of 1024 becomes 1 -
      // 900 = -899. Floats hold these values exactly, while many of them need several decimals in
      // the text.
      return static_cast<float>(static_cast<int32_t>(Seed >> 8) % 2000000) / 1024.0f - 900.0f;
    };
    // The braces guarantee that the three calls run from left to right, so the components follow
    // the generator's order with any compiler.
    for (int I = 0; I < VectorCount; ++I) R.Add(TVector3{Next(), Next(), Next()});
    return R;
  }();
  return L;
}

// The field's own classic text of the vectors.
const std::string& VectorsText() {
  static const std::string Text = [] {
    TMFVec3f F(nullptr, false, "point", {});
    F.Items().Assign(Vectors());
    TMemoryStream S;
    TX3DWriter W(&S, TX3DVersion{3, 2}, encClassic);
    F.SaveToStreamValue(W);
    // The writer has to be flushed before the stream's memory is read, or the end of the text
    // could be absent.
    W.Flush();
    // The length is passed because the stream's bytes carry no terminator, and the string takes a
    // copy because S ends with the lambda.
    return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
  }();
  return Text;
}

void BM_MFVec3fParse(benchmark::State& State) {
  const std::string& Text = VectorsText();
  TX3DReader Reader("", TX3DVersion{3, 2});
  // One field serves all the passes, so each ReadValue has to replace the values of the pass
  // before; if they added up, the count check after the loop would fail.
  TMFVec3f F(nullptr, false, "point", {});
  for (auto _ : State) {
    TReadOnlyMemoryStream Source(Text.data(), static_cast<int64_t>(Text.size()));
    TBufferedReadStream Stream(&Source, false);
    TX3DLexer Lexer(&Stream, false, TX3DVersion{3, 2});
    F.ReadValue(Lexer, Reader);
    benchmark::DoNotOptimize(F.Items().ItemsPointer());
  }
  if (F.Count() != VectorCount) State.SkipWithError("wrong count");
  State.SetItemsProcessed(int64_t(State.iterations()) * VectorCount);
}
BENCHMARK(BM_MFVec3fParse)->Unit(benchmark::kMillisecond);

// The bare loop: skip brackets, commas and whitespace, fast_float for each number.
void BM_BareFastFloatParse(benchmark::State& State) {
  const std::string& Text = VectorsText();
  std::vector<TVector3> Out;
  for (auto _ : State) {
    Out.clear();
    // The final count is deliberately not reserved, so the first pass grows the vector as the
    // values arrive. clear() keeps the capacity, so later passes do not allocate.
    Out.reserve(64);
    const char* P = Text.data();
    const char* End = P + Text.size();
    float C[3];
    // Counts the components of the vector being filled. Separators do not affect it: any three
    // numbers in a row make a vector, wherever the commas stand.
    int K = 0;
    while (P < End) {
      const char Ch = *P;
      if (Ch == ' ' || Ch == '\n' || Ch == '\r' || Ch == '\t' || Ch == ',' || Ch == '[' || Ch == ']') {
        ++P;
        continue;
      }
      double V = 0;
      const auto R = fast_float::from_chars(P, End, V);
      P = R.ptr;
      // Parsed as a double and then narrowed to the float that is stored.
      C[K++] = static_cast<float>(V);
      if (K == 3) {
        Out.push_back(TVector3{C[0], C[1], C[2]});
        K = 0;
      }
    }
    benchmark::DoNotOptimize(Out.data());
  }
  // Looks at the last pass only, since Out is cleared at the start of each.
  if (Out.size() != size_t(VectorCount)) State.SkipWithError("wrong count");
  State.SetItemsProcessed(int64_t(State.iterations()) * VectorCount);
}
BENCHMARK(BM_BareFastFloatParse)->Unit(benchmark::kMillisecond);

void BM_MFVec3fSave(benchmark::State& State) {
  TMFVec3f F(nullptr, false, "point", {});
  F.Items().Assign(Vectors());
  TMemoryStream S;
  for (auto _ : State) {
    // Without this the saves would follow one another in the stream, and the bytes counter would
    // give their sum instead of the size of one save.
    S.Clear();
    TX3DWriter W(&S, TX3DVersion{3, 2}, encClassic);
    F.SaveToStreamValue(W);
    W.Flush();
    benchmark::DoNotOptimize(S.Memory());
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * VectorCount);
  State.counters["bytes"] = static_cast<double>(S.Size());
}
BENCHMARK(BM_MFVec3fSave)->Unit(benchmark::kMillisecond);

// The bare loop: the same text with std::to_chars into a growing buffer, then into the stream.
void BM_BareToCharsSave(benchmark::State& State) {
  const TVector3List& L = Vectors();
  TMemoryStream S;
  std::string Out;
  for (auto _ : State) {
    S.Clear();
    // Keeps the capacity, so the text buffer grows only in the first pass.
    Out.clear();
    Out += "[\r\n";
    // Room for one vector: a number with 15 significant digits takes at most 22 characters with
    // its sign, point and exponent, so three of them, two spaces and the line's ending need at
    // most 71.
    char Buf[128];
    for (const TVector3& V : L) {
      char* P = Buf;
      for (int I = 0; I < 3; ++I) {
        if (I > 0) *P++ = ' ';
        // With 15 significant digits the general format leaves out trailing zeros, so -899 is
        // written as "-899", while a float 0.1 widened to double would show its error as
        // 0.100000001490116.
        P = std::to_chars(P, Buf + sizeof(Buf), static_cast<double>(V[I]), std::chars_format::general, 15).ptr;
      }
      *P++ = ',';
      *P++ = '\r';
      *P++ = '\n';
      // Each vector ends with a comma, the last one too, so the closing bracket follows a comma
      // and a line break.
      Out.append(Buf, P);
    }
    Out += "]";
    S.WriteBuffer(Out.data(), static_cast<int64_t>(Out.size()));
    benchmark::DoNotOptimize(S.Memory());
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * VectorCount);
  // Comparable with the counter of BM_MFVec3fSave: equal numbers suggest that both wrote the same
  // text.
  State.counters["bytes"] = static_cast<double>(S.Size());
}
BENCHMARK(BM_BareToCharsSave)->Unit(benchmark::kMillisecond);

}  // namespace

// Benchmarks run in the order they are registered, and the shared texts and vectors are made by
// the first one that asks for them.
BENCHMARK_MAIN();
