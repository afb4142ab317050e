// Loading 4096 x 4096 images through LoadImage against the bare decoders (libpng, libjpeg, and
// stb_image for BMP, TGA, RGBE and GIF, which the engine reads with its own readers or giflib),
// and a DXT5 DDS with mipmaps against reading its bytes.
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "images/TavrelCompositeImage.h"
#include "images/TavrelImageFormats.h"

using namespace tavrel;

namespace {

const uint32_t Side = 4096;

// The process id in the name keeps two runs at the same time from overwriting or deleting each
// other's files.
std::string TempName(const char* Name) { return "/tmp/tavrel_bench_images_" + std::to_string(getpid()) + Name; }

// Finds the size by seeking to the end, then rewinds and reads everything in one call. A short
// read gives an empty vector, not a partly filled one.
std::vector<uint8_t> ReadFile(const std::string& Name) {
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  std::fseek(F, 0, SEEK_END);
  std::vector<uint8_t> Data(size_t(std::ftell(F)));
  std::fseek(F, 0, SEEK_SET);
  if (std::fread(Data.data(), 1, Data.size(), F) != Data.size()) Data.clear();
  std::fclose(F);
  return Data;
}

// The paths are member initializers, so they are set before the constructor body writes to them.
// The destructor removes the same seven files.
struct TFiles {
  std::string Png = TempName(".png"), Jpeg = TempName(".jpg"), Dds = TempName(".dds"), Bmp = TempName(".bmp"),
              Tga = TempName(".tga"), Hdr = TempName(".hdr"), Gif = TempName(".gif");
  TFiles() {
    TRGBImage I(Side, Side);
    uint32_t Seed = 1;
    for (uint32_t Y = 0; Y < Side; ++Y)
      for (uint32_t X = 0; X < Side; ++X) {
        // Red and green are smooth ramps: X / 16 runs from 0 to 255 over 4096 pixels, so X = 40
        // gives 2. Blue is noise from 0 to 31, taken from the high bits of the generator because
        // its low bits repeat quickly. The picture thus neither compresses to almost nothing nor
        // is pure noise.
        Seed = Seed * 1664525u + 1013904223u;
        *I.PixelPtr(X, Y) = TVector3Byte{uint8_t(X / 16), uint8_t(Y / 16), uint8_t((Seed >> 24) & 0x1F)};
      }
    SaveImage(I, Png);
    SaveImage(I, Jpeg);
    SaveImage(I, Bmp);
    TRGBAlphaImage A;
    A.Assign(I);
    SaveImage(A, Tga);  // run-length encoded by stb_image_write
    TRGBFloatImage Float;
    Float.Assign(I);
    SaveImage(Float, Hdr);
    // The GIF is 1024 x 1024, a sixteenth of the pixels of the other pictures, so its times
    // compare only with the other GIF benchmark.
    SaveImage(*I.MakeResized(1024, 1024, riNearest), Gif);
    TCompositeImage C;
    C.Width = C.Height = Side;
    C.Mipmaps = true;
    C.CompositeType = ctTexture;
    // Halves the side from 4096 down to 1, which makes 13 levels. At S = 1 the unsigned division
    // gives 0 and the loop ends.
    for (uint32_t S = Side; S >= 1; S /= 2) {
      auto G = std::make_unique<TGPUCompressedImage>(S, S, 1, tcDxt5);
      auto* P = static_cast<uint8_t*>(G->RawPixels());
      // Filler instead of a compressed picture: K * 31 is cut to a byte, so K = 9 stores 279 - 256
      // = 23. It must be written before the move below, which leaves G empty.
      for (uint32_t K = 0; K < G->DataSize(); ++K) P[K] = uint8_t(K * 31);
      C.AddImage(std::move(G));
      ++C.MipmapsCount;
    }
    // F is a local, so the stream is destroyed when the constructor ends, before a benchmark opens
    // the file.
    TFileStream F(Dds, fmCreate);
    C.SaveToStream(F, "image/x-dds");
  }
  ~TFiles() {
    std::remove(Png.c_str());
    std::remove(Jpeg.c_str());
    std::remove(Dds.c_str());
    for (const std::string* N : {&Bmp, &Tga, &Hdr, &Gif}) std::remove(N->c_str());
  }
};

// Built on the first call and destroyed at normal program exit, which is when the temporary files
// are deleted. Later calls inside timed loops only return the reference.
TFiles& Files() {
  static TFiles F;
  return F;
}

// The time covers reading the file as well as decoding it, which is why the bare decoders call
// ReadFile inside their loops too.
void BM_LoadImagePng(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadImage(Files().Png));
}

// Read cursor over a PNG held in memory. Data is borrowed, so the vector behind it must live until
// reading ends.
struct TPngReadState {
  const uint8_t* Data;
  size_t Pos;
};

void BM_BareLibPng(benchmark::State& State) {
  for (auto _ : State) {
    std::vector<uint8_t> Data = ReadFile(Files().Png);
    png_structp P = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop I = png_create_info_struct(P);
    TPngReadState S{Data.data(), 0};
    // libpng takes a plain function pointer, so the lambda captures nothing and gets its cursor
    // back through png_get_io_ptr. Moving Pos on by N makes the next request continue where this
    // one stopped.
    png_set_read_fn(P, &S, [](png_structp P, png_bytep Out, size_t N) {
      auto* S = static_cast<TPngReadState*>(png_get_io_ptr(P));
      std::memcpy(Out, S->Data + S->Pos, N);
      S->Pos += N;
    });
    png_read_info(P, I);
    const uint32_t W = png_get_image_width(P, I), H = png_get_image_height(P, I);
    // Three bytes per pixel fit because the file was saved from an RGB image; no libpng
    // transformation is requested that would change the row size.
    std::vector<uint8_t> Pixels(size_t(W) * H * 3);
    std::vector<png_bytep> Rows(H);
    // Row pointers run backwards, so the top row of the file lands last in memory. With W = H =
    // 4096, row 0 starts at byte 4095 * 12288 = 50319360 and row 4095 at byte 0.
    for (uint32_t Y = 0; Y < H; ++Y) Rows[Y] = Pixels.data() + size_t(H - 1 - Y) * W * 3;
    png_read_image(P, Rows.data());
    png_read_end(P, nullptr);
    png_destroy_read_struct(&P, &I, nullptr);
    benchmark::DoNotOptimize(Pixels.data());
  }
}

void BM_LoadImageJpeg(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadImage(Files().Jpeg));
}

void BM_BareLibJpeg(benchmark::State& State) {
  for (auto _ : State) {
    std::vector<uint8_t> Data = ReadFile(Files().Jpeg);
    jpeg_decompress_struct D;
    jpeg_error_mgr E;
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // through it.
    D.err = jpeg_std_error(&E);
    jpeg_create_decompress(&D);
    jpeg_mem_src(&D, Data.data(), Data.size());
    jpeg_read_header(&D, TRUE);
    // Set between the two calls around it: jpeg_read_header fills in a default output color space,
    // and jpeg_start_decompress fixes the choice. The output size read below is valid only after
    // that start.
    D.out_color_space = JCS_RGB;
    jpeg_start_decompress(&D);
    const uint32_t W = D.output_width, H = D.output_height;
    std::vector<uint8_t> Pixels(size_t(W) * H * 3);
    std::vector<uint8_t*> Rows(H);
    // Bottom-up rows as in the PNG benchmark. jpeg_read_scanlines may return fewer rows than asked
    // for, so the loop resumes at output_scanline until all H are done; jpeg_finish_decompress
    // needs every row to have been read.
    for (uint32_t Y = 0; Y < H; ++Y) Rows[Y] = Pixels.data() + size_t(H - 1 - Y) * W * 3;
    while (D.output_scanline < H) jpeg_read_scanlines(&D, Rows.data() + D.output_scanline, H - D.output_scanline);
    jpeg_finish_decompress(&D);
    jpeg_destroy_decompress(&D);
    benchmark::DoNotOptimize(Pixels.data());
  }
}

// Shared body of the stb_image benchmarks. Float selects stbi_loadf, which returns float samples,
// as the RGBE file needs; the 8-bit loader would convert them to bytes. The final 0 keeps the
// number of channels stored in the file.
void BareStb(benchmark::State& State, const std::string& Name, bool Float) {
  for (auto _ : State) {
    std::vector<uint8_t> Data = ReadFile(Name);
    int W, H, N;
    void* P = Float ? static_cast<void*>(stbi_loadf_from_memory(Data.data(), int(Data.size()), &W, &H, &N, 0))
                    : static_cast<void*>(stbi_load_from_memory(Data.data(), int(Data.size()), &W, &H, &N, 0));
    benchmark::DoNotOptimize(P);
    // The decoded buffer belongs to the caller, so it is released in every iteration and the
    // release counts in the time.
    stbi_image_free(P);
  }
}

void BM_LoadImageBmp(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadImage(Files().Bmp));
}
void BM_BareStbBmp(benchmark::State& State) { BareStb(State, Files().Bmp, false); }
void BM_LoadImageTgaRle(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadImage(Files().Tga));
}
void BM_BareStbTgaRle(benchmark::State& State) { BareStb(State, Files().Tga, false); }
void BM_LoadImageRgbe(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadImage(Files().Hdr));
}
void BM_BareStbRgbe(benchmark::State& State) { BareStb(State, Files().Hdr, true); }
void BM_LoadImageGif(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(LoadImage(Files().Gif));
}
void BM_BareStbGif(benchmark::State& State) { BareStb(State, Files().Gif, false); }

// A new composite is made in each iteration, so allocating and destroying the levels is timed
// along with the parsing.
void BM_LoadDdsDxt5Mipmaps(benchmark::State& State) {
  for (auto _ : State) {
    TCompositeImage C;
    C.LoadFromFile(Files().Dds);
    benchmark::DoNotOptimize(C.Images.data());
  }
}

// Baseline for the DDS load: the same file read into memory with no parsing. The temporary vector
// lives until the end of the full statement, so the pointer is valid while DoNotOptimize takes it.
void BM_ReadDdsBytes(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(ReadFile(Files().Dds).data());
}

}  // namespace

BENCHMARK(BM_LoadImagePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStbBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageTgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStbTgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageRgbe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStbRgbe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStbGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDdsDxt5Mipmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDdsBytes)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  // Write the files before any timing.
  Files();
  // Comes after the files are written, so even a run that only lists or filters benchmarks first
  // creates all seven.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
