/*
 * Keeps a list of the textures uploaded to the GPU and turns it into log output. Allocate adds or
 * replaces an entry and Deallocate erases it, both matching by texture id, so an id has at most
 * one entry. Summary reads that list and also reorders it, while CheckLeaks judges what is left in
 * it. Enabled gates the recording and a separate flag gates the upload log lines, so either works
 * without the other. Enabled has to be on before the first upload, or the later release of an
 * unrecorded texture draws a warning.
 */
#include "glbase/TavrelTextureMemoryProfiler.h"

#include <algorithm>

#include "base/TavrelApplicationProperties.h"
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImages.h"

namespace tavrel {

namespace {
bool LogLoading = false;

// The largest unit that B reaches is chosen, with each threshold belonging to the larger unit:
// 1023 stays "1023 B", 1024 becomes 1 KB and 1536 becomes 1.5 KB.
std::string SizeText(int64_t B) {
  if (B >= 1073741824) return Format("%f GB", static_cast<double>(B) / 1073741824.0);
  if (B >= 1048576) return Format("%f MB", static_cast<double>(B) / 1048576.0);
  if (B >= 1024) return Format("%f KB", static_cast<double>(B) / 1024.0);
  return IntToStr(B) + " B";
}
}  // namespace

bool LogTextureLoading() { return LogLoading; }
void SetLogTextureLoading(bool Value) { LogLoading = Value; }

TTextureMemoryProfiler& TextureMemoryProfiler() {
  static TTextureMemoryProfiler P;
  return P;
}

void TTextureMemoryProfiler::Allocate(uint32_t TextureId, const std::string& URL, const std::string& ImageFormat,
                                      int64_t Size, bool Mipmaps, uint32_t Width, uint32_t Height, uint32_t Depth) {
  if (Enabled) {
    auto T = std::make_unique<TAllocatedTexture>();
    T->TextureId = TextureId;
    T->URL = URL;
    T->ImageFormat = ImageFormat;
    T->Size = Size;
    T->Mipmaps = Mipmaps;
    T->Width = Width;
    T->Height = Height;
    T->Depth = Depth;
    // A second upload under the same id overwrites the entry in place, so the texture is not
    // counted twice: id 7 recorded with 1000 bytes and then with 4000 adds 4000 to the total.
    auto It = std::find_if(FTextures.begin(), FTextures.end(),
                           [TextureId](const auto& E) { return E->TextureId == TextureId; });
    if (It != FTextures.end())
      *It = std::move(T);
    else
      FTextures.push_back(std::move(T));
  }
  // Independent of Enabled: with the profiler off, the upload line is still written but no summary
  // follows. Summary runs after the entry is stored, so the new texture is part of the report.
  if (LogLoading) {
    LogWrite("Texture Loading", Format("Loaded to GPU texture \"%s\" size %d x %d", UrlForDisplay(URL), Width, Height));
    if (Enabled) LogWriteMultiline("Texture Loading", Summary());
  }
}

void TTextureMemoryProfiler::Deallocate(uint32_t TextureId) {
  TTavrelApplicationProperties* A = ApplicationProperties(false);
  // This check comes before the test of Enabled, so a late release is reported even with the
  // profiler off. A null A counts as a closed context. There is no return here, so the entry is
  // still removed below.
  if (!A || !A->IsGLContextOpen())
    LogWarning("Textures",
               Format("Releasing texture id %d after the rendering context has been closed. You release some "
                      "rendering resources too late. You should release (at the latest) in an event registered on "
                      "\"ApplicationProperties.OnGLContextClose\".",
                      TextureId) +
                   "\r\nThat said, all classes (like TDrawableImage, TTavrelScene, TTavrelImageControl, "
                   "TTavrelImageTransform) should do this management correctly automatically, so this warning should "
                   "never happen. If you see this -> please submit a bug to Tavrel Game Engine with a testcase to "
                   "reproduce this problem.");
  if (!Enabled) return;
  auto It = std::find_if(FTextures.begin(), FTextures.end(),
                         [TextureId](const auto& E) { return E->TextureId == TextureId; });
  // The return matters: erasing the end iterator would be undefined behaviour.
  if (It == FTextures.end()) {
    LogWarning("Textures",
               Format("Texture id %d is released, but was not reported as allocated to TextureMemoryProfiler. "
                      "Probably TextureMemoryProfiler was not enabled when the texture was created, which may mean "
                      "TextureMemoryProfiler was enabled too late to accurately capture everything.",
                      TextureId));
    return;
  }
  FTextures.erase(It);
}

// Enabled is not consulted, so entries recorded before the profiler was switched off still count.
void TTextureMemoryProfiler::CheckLeaks() {
  if (FTextures.empty()) return;
  // A single entry with id 0 does warn, and so do two or more entries whatever their ids.
  if (FTextures.size() == 1 && FTextures[0]->TextureId != 0) return;
  // The entry named as the first is the oldest slot in the list, or the largest texture if Summary
  // has sorted the list since.
  LogWarning("Textures",
             Format("TextureMemoryProfiler contains some textures when closing the rendering context. Possibly we "
                    "have texture memory leak (textures will be freed anyway when closing rendering context, but "
                    "possibly we could free them earlier). Or TextureMemoryProfiler was only enabled for part of "
                    "program's code. We have %d textures, 1st one is \"%s\"",
                    static_cast<int64_t>(FTextures.size()), FTextures[0]->URL));
}

int64_t TTextureMemoryProfiler::MipmapsSize(const TEncodedImage& Image) {
  uint32_t W = Image.Width(), H = Image.Height(), D = Image.Depth();
  int64_t S = Image.Size();
  int64_t Result = 0;
  if (W == 0 || H == 0 || D == 0) return 0;
  // Each round steps down one level: every dimension still above 1 is halved, and the byte size is
  // halved with it. A 4 x 4 x 1 image of 64 bytes gives 16 for 2 x 2 and 4 for 1 x 1, so 20; level
  // 0 itself is not counted.
  while (W > 1 || H > 1 || D > 1) {
    if (W > 1) {
      W /= 2;
      S /= 2;
    }
    if (H > 1) {
      H /= 2;
      S /= 2;
    }
    if (D > 1) {
      D /= 2;
      S /= 2;
    }
    Result += S;
  }
  return Result;
}

std::string TTextureMemoryProfiler::Summary() {
  int64_t Total = 0;
  for (const auto& T : FTextures) Total += T->Size;
  std::string R = Format("Texture memory used: %s (%d bytes in %d textures)", SizeText(Total), Total,
                         static_cast<int64_t>(FTextures.size())) +
                  "\r\n";
  // The sort changes FTextures itself, so indexes and iterators into Textures() do not keep their
  // meaning across a call. Being stable, it leaves textures of equal size in their previous order.
  std::stable_sort(FTextures.begin(), FTextures.end(), [](const auto& A, const auto& B) { return A->Size > B->Size; });
  // The leading number is a share between 0 and 1, not a percentage: sizes 3000 and 1000 print
  // 0.75 and 0.25. The test of Total avoids dividing zero by zero when the recorded sizes are all
  // 0.
  for (const auto& T : FTextures)
    R += Format("  %f - %s (size %d : format %s, dimensions %d x %d x %d, mipmaps: %s)",
                Total > 0 ? static_cast<double>(T->Size) / static_cast<double>(Total) : 0.0, T->URL, T->Size,
                T->ImageFormat, T->Width, T->Height, T->Depth, T->Mipmaps ? "True" : "False") +
         "\r\n";
  return R;
}

}  // namespace tavrel
