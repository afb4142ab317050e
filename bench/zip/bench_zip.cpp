// Reading every entry of a 100 MiB ZIP archive through its URL protocol (DownloadUrl of
// "benchzip:/..."), beside libzip's own zip_fread loop over the same archive. The protocol
// should stay within 1.2x of the libzip loop.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelZip.h"

using namespace tavrel;

namespace {

const char* const ArchiveName = "/tmp/tavrel_bench_zip_100mib.zip";
// 100 << 20 is 104857600 bytes.
constexpr int64_t ArchiveSize = int64_t(100) << 20;  // about: text deflates to a third

// Advances the caller's state in place and returns its upper 31 bits, so a fixed seed gives the
// same sequence on each run.
uint64_t Lcg(uint64_t& S) {
  S = S * 6364136223846793005ULL + 1442695040888963407ULL;
  return S >> 33;
}

// Half of the archive is deflated text (words and numbers), half stored random bytes (as
// images and sounds come into archives), in entries of 512 KiB to 8 MiB.
void CreateArchiveOnce() {
  struct stat St;
  // An archive from an earlier run is used again when it has at least nine tenths of the target,
  // since the loop below only estimates how far text shrinks.
  if (stat(ArchiveName, &St) == 0 && St.st_size >= ArchiveSize * 9 / 10) return;
  // The archive is written under another name and renamed when complete, so an interrupted run
  // leaves no partial file that the check above could accept.
  const std::string Temp = std::string(ArchiveName) + ".tmp.zip";
  int Error = 0;
  zip_t* Z = zip_open(Temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Error);
  if (!Z) std::abort();
  // zip_source_buffer does not copy the data, and libzip reads it only in zip_close, so every
  // buffer must live until then. Holding the strings by pointer keeps them in place while the
  // vector grows.
  std::vector<std::unique_ptr<std::string>> Keep;
  static const char* const Words[] = {"tavrel", "quillan", "dorvek", "sword", "shield", "arrow", "mage",
                                      "goblin", "tower", "river", "stone", "torch", "potion", "scroll"};
  uint64_t Seed = 12345;
  int64_t Stored = 0, TextBytes = 0;
  for (int I = 0; Stored + TextBytes / 3 < ArchiveSize; ++I) {
    auto Data = std::make_unique<std::string>();
    // Sizes cycle through 512 KiB, 1, 2, 4 and 8 MiB; I = 3 gives 4 MiB. As the kind alternates
    // with period two, both kinds get all five sizes within ten entries.
    const size_t Size = (size_t(512) << 10) << (I % 5);
    const bool Text = I % 2 == 0;
    Data->reserve(Size + 32);
    while (Data->size() < Size) {
      if (Text) {
        *Data += Words[Lcg(Seed) % 14];
        *Data += ' ';
        *Data += std::to_string(Lcg(Seed) % 1000);
        *Data += (Lcg(Seed) % 8 == 0) ? '\n' : ' ';
      } else {
        const uint64_t V = Lcg(Seed);
        // Lcg returns 31 bits, so on a little-endian machine the other four bytes of V would be
        // zeros and compressible.
        Data->append(reinterpret_cast<const char*>(&V), 4);
      }
    }
    (Text ? TextBytes : Stored) += static_cast<int64_t>(Data->size());
    zip_source_t* S = zip_source_buffer(Z, Data->data(), Data->size(), 0);
    const std::string Name = std::string(Text ? "text/" : "bin/") + "entry " + std::to_string(I) + (Text ? ".txt" : ".bin");
    const zip_int64_t Index = zip_file_add(Z, Name.c_str(), S, ZIP_FL_ENC_UTF_8);
    if (Index < 0) std::abort();
    zip_set_file_compression(Z, static_cast<zip_uint64_t>(Index), Text ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 6);
    Keep.push_back(std::move(Data));
  }
  // Compression and writing happen here, not in zip_file_add.
  if (zip_close(Z) != 0) std::abort();
  std::rename(Temp.c_str(), ArchiveName);
}

void BM_ZipReadThroughProtocol(benchmark::State& State) {
  CreateArchiveOnce();
  TTavrelZip Zip;
  Zip.Open(FilenameToFileUrl(ArchiveName));
  Zip.RegisterUrlProtocol("benchzip");
  std::vector<std::string> Urls;
  // Entry names contain a space, so they are encoded before they become URLs.
  for (const std::string& Name : Zip.Files()) Urls.push_back("benchzip:/" + UrlEncodePath(Name));
  int64_t Bytes = 0;
  for (auto _ : State) {
    for (const std::string& Url : Urls) {
      std::unique_ptr<TStream> S = DownloadUrl(Url);
      // Bytes adds up over all iterations, so it is the total that SetBytesProcessed expects.
      Bytes += S->Size();
      benchmark::DoNotOptimize(S.get());
    }
  }
  State.SetBytesProcessed(Bytes);
}
// The rate is taken against wall-clock time here and in the libzip loop, so the two compare
// directly.
BENCHMARK(BM_ZipReadThroughProtocol)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibzipFreadLoop(benchmark::State& State) {
  CreateArchiveOnce();
  int Error = 0;
  zip_t* Z = zip_open(ArchiveName, ZIP_RDONLY, &Error);
  if (!Z) std::abort();
  const zip_int64_t N = zip_get_num_entries(Z, 0);
  int64_t Bytes = 0;
  for (auto _ : State) {
    for (zip_int64_t I = 0; I < N; ++I) {
      zip_stat_t St;
      zip_stat_index(Z, static_cast<zip_uint64_t>(I), 0, &St);
      // A new buffer for each entry puts the allocation into the timing, as the protocol also
      // hands out a new stream per entry.
      std::vector<uint8_t> Buffer(St.size);
      zip_file_t* F = zip_fopen_index(Z, static_cast<zip_uint64_t>(I), 0);
      zip_uint64_t Done = 0;
      // zip_fread may deliver less than was asked, so reading goes on from Done until the entry is
      // full, or stops at end of data or an error.
      while (Done < St.size) {
        const zip_int64_t R = zip_fread(F, Buffer.data() + Done, St.size - Done);
        if (R <= 0) break;
        Done += static_cast<zip_uint64_t>(R);
      }
      zip_fclose(F);
      Bytes += static_cast<int64_t>(Done);
      benchmark::DoNotOptimize(Buffer.data());
    }
  }
  zip_close(Z);
  State.SetBytesProcessed(Bytes);
}
BENCHMARK(BM_LibzipFreadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
