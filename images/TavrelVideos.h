// Videos held in memory as lists of frames: loaded from numbered image sequences
// ("@counter(N)" in the URL) or, for real video files, converted by ffmpeg (or avconv)
// into a temporary PNG sequence first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"

namespace tavrel {

TAVREL_EXCEPTION(ECannotOpenFirstVideoFrame, Exception);
// The video converter could not be run or reported a failure.
TAVREL_EXCEPTION(EVideoConverterError, Exception);

// Caps the frames read from a sequence and the frames the converter is asked to write.
extern uint32_t VideoFramesLimit;

class TVideo {
 public:
  TVideo() = default;
  ~TVideo() { Close(); }
  TVideo(const TVideo&) = delete;
  TVideo& operator=(const TVideo&) = delete;

  // Frees every frame; not loaded afterwards.
  void Close();
  // Closes, then loads the sequence or the video file. On an exception the video stays closed.
  // ResizeToX and ResizeToY 0 mean no resizing.
  void LoadFromFile(const std::string& Url, uint32_t ResizeToX = 0, uint32_t ResizeToY = 0,
                    TResizeInterpolation Interpolation = riBilinear, TLoadImageOptions LoadOptions = {});

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The frame; the video keeps owning it.
  TTavrelImage* Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  bool Loaded() const { return FLoaded; }

  // Size and alpha channel kind of the first frame; only for a loaded video.
  uint32_t Width() const { return Items(0)->Width(); }
  uint32_t Height() const { return Items(0)->Height(); }
  TAutoAlphaChannel AlphaChannel(uint8_t AlphaTolerance) const { return Items(0)->AlphaChannel(AlphaTolerance); }

  float Duration() const { return static_cast<float>(Count()) / FramesPerSecond; }

  static int32_t FrameIndexFromTime(double Time, int32_t FramesCount, float FramesPerSecond, bool Loop,
                                    bool BackAndForth);
  int32_t FrameIndexFromTime(double Time) const {
    return FrameIndexFromTime(Time, Count(), FramesPerSecond, Loop, BackAndForth);
  }

  bool Loop = false;
  bool BackAndForth = false;
  float FramesPerSecond = 25;

 private:
  void LoadImageSequence(const std::string& Url, bool RemoveLoadedFiles, uint32_t ResizeToX, uint32_t ResizeToY,
                         TResizeInterpolation Interpolation, TLoadImageOptions LoadOptions);
  void LoadThroughConverter(const std::string& Url, uint32_t ResizeToX, uint32_t ResizeToY,
                            TResizeInterpolation Interpolation, TLoadImageOptions LoadOptions);

  std::vector<std::unique_ptr<TTavrelImage>> FItems;
  bool FLoaded = false;
};

// True for the MIME types of video files that go through the converter.
bool IsFfmpegVideoMimeType(const std::string& MimeType);

// Looks for "ffmpeg", then "avconv", along the search path. Batch files (".bat", ".cmd") are
// never accepted. Empty result when not found and not ExceptionOnError.
void FindFfmpegExecutable(std::string& Executable, bool ExceptionOnError);

// Runs Executable with the arguments passed separately (no shell) and waits for it.
// EVideoConverterError when it cannot start, is a batch file, or does not end with status 0.
void ExecuteFfmpeg(const std::string& Executable, const std::vector<std::string>& Arguments);

}  // namespace tavrel
