// The register of the textures on the GPU with their estimated memory, its report, and the
// warnings about textures released too late or left at context close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class TEncodedImage;

class TTextureMemoryProfiler {
 public:
  struct TAllocatedTexture {
    uint32_t TextureId = 0;
    std::string URL;
    uint32_t Width = 0, Height = 0, Depth = 0;
    bool Mipmaps = false;
    int64_t Size = 0;
    std::string ImageFormat;
  };

  // Only while enabled are uploads recorded and releases matched. Initially false.
  bool Enabled = false;

  // An uploaded texture (replacing an entry of the same name).
  void Allocate(uint32_t TextureId, const std::string& URL, const std::string& ImageFormat, int64_t Size,
                bool Mipmaps, uint32_t Width, uint32_t Height, uint32_t Depth);
  // A released texture; warns when no context is open or (enabled) when it was not recorded.
  void Deallocate(uint32_t TextureId);
  // Warns when textures are still recorded (one entry of a non-zero name is tolerated).
  void CheckLeaks();
  // The bytes of the mipmap levels below level 0 of Image.
  static int64_t MipmapsSize(const TEncodedImage& Image);
  // The report; sorts the entries by size, largest first.
  std::string Summary();
  const std::vector<std::unique_ptr<TAllocatedTexture>>& Textures() const { return FTextures; }

 private:
  std::vector<std::unique_ptr<TAllocatedTexture>> FTextures;
};

// The process's profiler, made on first use.
TTextureMemoryProfiler& TextureMemoryProfiler();
// Every upload report also writes a log line ("Texture Loading"). Initially false.
bool LogTextureLoading();
void SetLogTextureLoading(bool Value);

}  // namespace tavrel
