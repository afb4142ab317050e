// A 9-second stereo WAV and Ogg Vorbis file loaded whole through TSoundFile, against reading the
// WAV's bytes and decoding the Ogg with a bare ov_read loop.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/TavrelOggVorbis.h"
#include "audio/TavrelSoundFile.h"

using namespace tavrel;

namespace {

const uint32_t Rate = 44100;
const double Seconds = 9;

// The process id in the name keeps two runs at the same time from writing to each other's files.
std::string TempName(const char* Name) { return "/tmp/tavrel_bench_audio_" + std::to_string(getpid()) + Name; }

// The size comes from seeking to the end and back. A short read returns an empty vector, not a
// partly filled one.
std::vector<uint8_t> ReadFile(const std::string& Name) {
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  std::fseek(F, 0, SEEK_END);
  std::vector<uint8_t> Data(size_t(std::ftell(F)));
  std::fseek(F, 0, SEEK_SET);
  if (std::fread(Data.data(), 1, Data.size(), F) != Data.size()) Data.clear();
  std::fclose(F);
  return Data;
}

// Shifts and masks put the low byte first whatever the host's byte order, as WAV requires: 44100
// (0xAC44) is stored as 44 AC.
void Put16(std::string& S, uint32_t V) { S += {char(V & 0xFF), char((V >> 8) & 0xFF)}; }
void Put32(std::string& S, uint32_t V) {
  S += {char(V & 0xFF), char((V >> 8) & 0xFF), char((V >> 16) & 0xFF), char((V >> 24) & 0xFF)};
}

// Owns both temporary files: the constructor writes the WAV and has oggenc encode the Ogg from it,
// so both hold the same sound, and the destructor deletes them.
struct TFiles {
  std::string Wav = TempName(".wav"), Ogg = TempName(".ogg");
  TFiles() {
    const uint32_t Frames = static_cast<uint32_t>(Rate * Seconds);
    std::string Data;
    Data.reserve(Frames * 4);
    for (uint32_t I = 0; I < Frames; ++I) {
      const double T = static_cast<double>(I) / Rate;
      // Left sample, then right, 4 bytes per frame. The cast through int16_t keeps the two's
      // complement bits of negative values: -2 becomes 0xFFFE.
      Put16(Data, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * T))));
      Put16(Data, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 660 * T))));
    }
    std::string File = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. With 396900 frames the data is 1587600 bytes, so 1587636 is
    // written.
    Put32(File, static_cast<uint32_t>(36 + Data.size()));
    File += "WAVEfmt ";
    Put32(File, 16);
    Put16(File, 1);
    Put16(File, 2);
    Put32(File, Rate);
    Put32(File, Rate * 4);
    Put16(File, 4);
    Put16(File, 16);
    File += "data";
    Put32(File, static_cast<uint32_t>(Data.size()));
    File += Data;
    std::FILE* F = std::fopen(Wav.c_str(), "wb");
    std::fwrite(File.data(), 1, File.size(), F);
    std::fclose(F);
    const std::string Command = "oggenc -Q -q 4 -o '" + Ogg + "' '" + Wav + "'";
    if (std::system(Command.c_str()) != 0) std::fprintf(stderr, "oggenc failed\n");
    RegisterOggVorbisFormat();
  }
  ~TFiles() {
    std::remove(Wav.c_str());
    std::remove(Ogg.c_str());
  }
};

// Built by the first call and kept until normal exit, so the benchmarks share one pair of files.
TFiles& Files() {
  static TFiles F;
  return F;
}

void BM_SoundFileWav(benchmark::State& State) {
  for (auto _ : State) {
    TSoundFile F(Files().Wav);
    benchmark::DoNotOptimize(F.Data());
  }
}

void BM_ReadWavBytes(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(ReadFile(Files().Wav));
}

void BM_SoundFileOgg(benchmark::State& State) {
  for (auto _ : State) {
    // Files() runs before the TSoundFile constructor, so the Ogg format is registered by the time
    // the file is opened.
    TSoundFile F(Files().Ogg);
    benchmark::DoNotOptimize(F.Data());
  }
}

struct TMemory {
  const std::vector<uint8_t>* Data;
  size_t Pos;
};

// Follows fread's contract for vorbisfile: the copy is cut to the bytes left, and 0 at the end
// means end of file.
size_t MemRead(void* Ptr, size_t Size, size_t Count, void* Source) {
  auto* M = static_cast<TMemory*>(Source);
  const size_t N = std::min(Size * Count, M->Data->size() - M->Pos);
  std::memcpy(Ptr, M->Data->data() + M->Pos, N);
  M->Pos += N;
  return N / Size;
}
int MemSeek(void* Source, ogg_int64_t Offset, int Whence) {
  auto* M = static_cast<TMemory*>(Source);
  const int64_t Base = Whence == SEEK_SET ? 0 : Whence == SEEK_CUR ? int64_t(M->Pos) : int64_t(M->Data->size());
  M->Pos = size_t(std::max<int64_t>(0, Base + Offset));
  return 0;
}
long MemTell(void* Source) { return long(static_cast<TMemory*>(Source)->Pos); }

void BM_OvReadOgg(benchmark::State& State) {
  for (auto _ : State) {
    const std::vector<uint8_t> File = ReadFile(Files().Ogg);
    TMemory M{&File, 0};
    OggVorbis_File V;
    // The null close callback leaves the bytes with File, which must outlive V until ov_clear.
    const ov_callbacks Callbacks{&MemRead, &MemSeek, nullptr, &MemTell};
    if (ov_open_callbacks(&M, &V, nullptr, 0, Callbacks) != 0) State.SkipWithError("ov_open_callbacks");
    std::vector<uint8_t> Pcm;
    char Buffer[65536];
    int Section = 0;
    // ov_read gives at most one packet's worth of bytes per call, here little-endian signed
    // 16-bit, so the loop appends until 0 (end) or a negative error code.
    long R;
    while ((R = ov_read(&V, Buffer, sizeof(Buffer), 0, 2, 1, &Section)) > 0) Pcm.insert(Pcm.end(), Buffer, Buffer + R);
    ov_clear(&V);
    benchmark::DoNotOptimize(Pcm.data());
  }
}

BENCHMARK(BM_SoundFileWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWavBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundFileOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvReadOgg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
