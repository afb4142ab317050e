/*
 * Loads a video as a list of images in memory and maps a playing time to one of them.
 * TVideo::LoadFromFile chooses by MIME type: the listed movie types go through an external
 * converter that writes numbered PNG files to a private temporary folder, anything else is read
 * directly as images. Both ways end in LoadImageSequence, which appends to FItems. FLoaded is set
 * only once the whole load has succeeded.
 */
#include "images/TavrelVideos.h"

#include "images/TavrelInternalVideoConverter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelInternalFilesPlatform.h"

namespace tavrel {

// At the default 25 frames per second, 1500 frames last 60 seconds. With 0, a URL with a counter
// loads no frame and raises ECannotOpenFirstVideoFrame.
uint32_t VideoFramesLimit = 1500;

namespace {

const TImageClasses& VideoFrameClasses() {
  static const TImageClasses Classes = {&TRGBImage::StaticClass(), &TRGBAlphaImage::StaticClass(),
                                        &TGrayscaleImage::StaticClass(), &TGrayscaleAlphaImage::StaticClass()};
  return Classes;
}

std::unique_ptr<TTavrelImage> LoadFrame(const std::string& Url, uint32_t ResizeToX, uint32_t ResizeToY,
                                        TResizeInterpolation Interpolation, TLoadImageOptions LoadOptions) {
  return LoadImage(Url, VideoFrameClasses(), ResizeToX, ResizeToY, Interpolation, LoadOptions);
}

void DeleteLoadedFrameFile(const std::string& Url) {
  const std::string FileName = UrlToLocalFilename(Url);
  // A URL without a local file name gives an empty string, and nothing is deleted.
  if (!FileName.empty()) DeleteFileChecked(FileName, true);
}

bool IsBatchFile(const std::string& FileName) {
  const std::string Lower = LowerCase(FileName);
  auto EndsWith = [&](const char* Ext) {
    const size_t N = std::strlen(Ext);
    // The size test comes first because Lower.size() - N is unsigned and would wrap around for
    // names shorter than the extension.
    return Lower.size() >= N && Lower.compare(Lower.size() - N, N, Ext) == 0;
  };
  return EndsWith(".bat") || EndsWith(".cmd");
}

std::string FindConverter(const std::string& Name) {
  std::string Result = FindExecutable(Name);
  // A batch file counts as not found, so FindFfmpegExecutable goes on to its next candidate name.
  if (Result.empty() || IsBatchFile(Result)) return std::string();
  return Result;
}

// A new private folder (mode 0700) in the temporary directory; removed with everything in it
// when this object dies, also after an exception.
class TPrivateTempFolder {
 public:
  TPrivateTempFolder() {
    const std::string Prefix = platform::TemporaryFolder() + "tavrel_video_";
    FPath = platform::CreateUniqueFolder(Prefix);
    // When the constructor throws, the destructor does not run, so remove_all never gets an empty
    // path.
    if (FPath.empty())
      throw Exception(Format("Cannot create temporary directory \"%s\": %s", Prefix + "XXXXXX", std::strerror(errno)));
  }
  ~TPrivateTempFolder() {
    std::error_code Ec;
    // FPath is taken as UTF-8 through u8string, since Windows would read a narrow string in its
    // own code page. Errors come back in Ec because this may run while another exception unwinds
    // the stack.
    std::filesystem::remove_all(std::filesystem::path(std::u8string(FPath.begin(), FPath.end())), Ec);
    if (Ec) LogWarning("File", Format("Cannot delete directory \"%s\"", FPath));
  }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

}  // namespace

bool IsFfmpegVideoMimeType(const std::string& MimeType) {
  static const char* const Types[] = {"video/x-msvideo", "video/mpeg",  "video/ogg",
                                      "video/quicktime", "video/x-flv", "application/x-shockwave-flash",
                                      "video/mp4"};
  for (const char* T : Types)
    if (MimeType == T) return true;
  return false;
}

void FindFfmpegExecutable(std::string& Executable, bool ExceptionOnError) {
  Executable = FindConverter("ffmpeg");
  if (Executable.empty()) Executable = FindConverter("avconv");
  if (Executable.empty() && ExceptionOnError)
    throw EVideoConverterError(
        "You must have \"ffmpeg\" [https://ffmpeg.org/] (or \"avconv\" [https://libav.org/]) program installed "
        "and available on $PATH to be able to load movie files");
}

void ExecuteFfmpeg(const std::string& Executable, const std::vector<std::string>& Arguments) {
  // Checked here too, as a caller may pass a name that did not come from FindFfmpegExecutable.
  // Windows runs batch files through its command interpreter, which parses the arguments again.
  if (IsBatchFile(Executable))
    throw EVideoConverterError(Format("Refusing to run the batch file \"%s\" as a video converter", Executable));
  LogWriteNoCategory("FFMpeg found, executing...");
  // This text is only for the log: the quotes make it readable, while the program receives the
  // Arguments vector itself.
  std::string CommandLine = Executable;
  for (const std::string& A : Arguments) {
    CommandLine += ' ';
    if (A.find(' ') != std::string::npos) CommandLine += '"' + A + '"';
    else CommandLine += A;
  }
  LogWriteNoCategory(CommandLine);

  RunVideoConverter(Executable, Arguments);
}

void TVideo::Close() {
  FItems.clear();
  FLoaded = false;
}

void TVideo::LoadFromFile(const std::string& Url, uint32_t ResizeToX, uint32_t ResizeToY,
                          TResizeInterpolation Interpolation, TLoadImageOptions LoadOptions) {
  Close();
  try {
    if (IsFfmpegVideoMimeType(MimeTypeOfUrl(Url)))
      LoadThroughConverter(Url, ResizeToX, ResizeToY, Interpolation, LoadOptions);
    else
      LoadImageSequence(Url, false, ResizeToX, ResizeToY, Interpolation, LoadOptions);
  } catch (...) {
    Close();
    throw;
  }
  FLoaded = true;
}

void TVideo::LoadImageSequence(const std::string& Url, bool RemoveLoadedFiles, uint32_t ResizeToX,
                               uint32_t ResizeToY, TResizeInterpolation Interpolation,
                               TLoadImageOptions LoadOptions) {
  int32_t Replacements = 0;
  // Called only for the number of counters in the URL; the resulting name is dropped.
  ApplyCounterPatternEx(Url, 0, false, Replacements);
  if (Replacements == 0) {
    // Without a counter the video is a single frame, and a loading error reaches the caller
    // unchanged instead of becoming ECannotOpenFirstVideoFrame.
    FItems.push_back(LoadFrame(Url, ResizeToX, ResizeToY, Interpolation, LoadOptions));
    if (RemoveLoadedFiles) DeleteLoadedFrameFile(Url);
    return;
  }

  auto TryFrame = [&](int32_t Number) -> bool {
    const std::string FrameUrl = ApplyCounterPattern(Url, Number, false);
    std::unique_ptr<TTavrelImage> Frame;
    try {
      Frame = LoadFrame(FrameUrl, ResizeToX, ResizeToY, Interpolation, LoadOptions);
    } catch (const std::exception&) {
      // A missing file and an unreadable one look the same here. From number 1 on, either ends the
      // sequence.
      return false;
    }
    FItems.push_back(std::move(Frame));
    if (RemoveLoadedFiles) DeleteLoadedFrameFile(FrameUrl);
    return true;
  };

  if (VideoFramesLimit > 0) {
    // The result is ignored because a sequence may start at 0 or at 1. If 0 is absent but 1 to 3
    // exist, three frames are loaded and the failure at 4 stops the loop.
    TryFrame(0);
    for (int32_t Number = 1; FItems.size() < VideoFramesLimit; ++Number)
      if (!TryFrame(Number)) break;
  }

  if (FItems.empty())
    throw ECannotOpenFirstVideoFrame(
        Format("First video image (\"%s\" or \"%s\") cannot be loaded (not found, or not supported image format). "
               "Cannot load the video",
               ApplyCounterPattern(Url, 0, false), ApplyCounterPattern(Url, 1, false)));
}

void TVideo::LoadThroughConverter(const std::string& Url, uint32_t ResizeToX, uint32_t ResizeToY,
                                  TResizeInterpolation Interpolation, TLoadImageOptions LoadOptions) {
  std::string Executable;
  // Done first, so that a missing converter is reported before a folder is made or anything is
  // downloaded.
  FindFfmpegExecutable(Executable, true);

  // Everything the conversion writes (frames, a downloaded copy of the input) lives in a
  // private folder that is removed at the end, whatever happens.
  TPrivateTempFolder Folder;
  const std::string Prefix = Folder.Path() + "/frame_";
  // Both patterns must name the same files. The converter numbers its images from 1, so the reader
  // finds nothing at 0 and starts with frame_1.png.
  const std::string OutputPattern = Prefix + "%d.png";
  const std::string SequenceUrl = Prefix + "@counter(1).png";

  std::string InputFile = UrlToLocalFilename(Url);
  if (InputFile.empty()) {
    InputFile = Folder.Path() + "/input";
    std::unique_ptr<TStream> Source = DownloadUrl(Url);
    StreamSaveToUrl(*Source, InputFile);
  } else if (InputFile[0] != '/') {
    // An absolute name, so the converter never reads "name:..." as one of its own protocols.
    std::error_code Ec;
    const std::filesystem::path Absolute = std::filesystem::absolute(InputFile, Ec);
    if (!Ec) InputFile = Absolute.string();
  }

  // "-y" keeps the converter from stopping to ask about overwriting, and "-vframes" bounds how
  // many files it writes.
  const std::vector<std::string> Arguments = {"-i",      InputFile, "-y",  "-qscale", "1",          "-vframes",
                                              Format("%d", VideoFramesLimit), "-f", "image2", OutputPattern};
  ExecuteFfmpeg(Executable, Arguments);

  // Each PNG is deleted once loaded, so disk use shrinks as memory fills. LoadFromFile passes
  // false for sequences it reads directly, which keeps the user's own files.
  LoadImageSequence(SequenceUrl, true, ResizeToX, ResizeToY, Interpolation, LoadOptions);
}

int32_t TVideo::FrameIndexFromTime(double Time, int32_t FramesCount, float FramesPerSecond, bool Loop,
                                   bool BackAndForth) {
  // An empty video counts as one frame, which keeps the divisions below from dividing by zero.
  if (FramesCount < 1) FramesCount = 1;
  const double Scaled = std::floor(static_cast<double>(FramesPerSecond) * Time);
  // Keep far-away times inside the 32-bit range instead of overflowing.
  int32_t Index;
  // The negated comparisons also catch NaN, which ends up as INT32_MIN.
  if (!(Scaled > -2147483648.0)) Index = INT32_MIN;
  else if (!(Scaled < 2147483647.0)) Index = INT32_MAX;
  else Index = static_cast<int32_t>(Scaled);

  int32_t Division = Index / FramesCount;
  int32_t Modulo = Index % FramesCount;
  // C++ division rounds toward zero, but negative times need rounding down. With 10 frames, index
  // -1 gives 0 and -1, corrected to Division -1 and Modulo 9, the last frame of the previous pass.
  if (Modulo < 0) {
    Division -= 1;
    Modulo += FramesCount;
  }

  if (Loop) {
    // Odd passes run backwards. With 10 frames, index 37 is Division 3 and Modulo 7, so frame 2 is
    // shown.
    if (BackAndForth && (Division & 1) != 0) return FramesCount - 1 - Modulo;
    return Modulo;
  }
  // Plays forward once, back once, then rests on frame 0. With 10 frames, index 12 gives frame 7
  // and index 25 gives frame 0.
  if (BackAndForth) {
    if (Division < 0) return 0;
    if (Division == 0) return Index;
    if (Division == 1) return FramesCount - 1 - Modulo;
    return 0;
  }
  // One forward pass: the first frame before the start, the last frame after the end.
  if (Division < 0) return 0;
  if (Division == 0) return Index;
  return FramesCount - 1;
}

}  // namespace tavrel
