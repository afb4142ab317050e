/*
 * Loads sound files as PCM samples, either decoded in full into memory (TSoundFile) or decoded
 * while being read (TStreamedSoundFile). Both go through OpenAndDecode: it downloads the URL into
 * memory, finds the reader for its MIME type in the registry, and gets back a stream of samples
 * along with format, channels, frequency and duration. The registry is built on first use with the
 * WAV reader in it; further formats must be registered before a file of that type is loaded. A WAV
 * held in memory is handed on uncopied, as a window into the downloaded block.
 */
#include "audio/TavrelSoundFile.h"

#include <algorithm>
#include <cstring>

#include "base/TavrelLog.h"
#include "base/TavrelProfiler.h"
#include "base/TavrelStreamUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelDownload.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

bool LogSoundLoading = false;

// Registry ------------------------------------------------------------------------------------

void TRegisteredSoundFormats::Add(const std::string& MimeType, TSoundReadEvent ReadEvent) {
  if (FindMime(MimeType)) throw ESoundFormatAlreadyRegistered(Format("Sound format \"%s\" is already registered", MimeType));
  FItems.push_back(std::make_unique<TRegisteredSoundFormat>(TRegisteredSoundFormat{MimeType, ReadEvent}));
}

// An exact, case-sensitive comparison. The returned pointer stays valid while more formats are
// added, as each item is a separate allocation, but not beyond FinalizeSoundFormats.
const TRegisteredSoundFormat* TRegisteredSoundFormats::FindMime(const std::string& MimeType) const {
  for (const auto& F : FItems)
    if (F->MimeType == MimeType) return F.get();
  return nullptr;
}

namespace {

// A static inside a function exists from its first use on, so formats can be registered even from
// the static initializers of other source files.
std::unique_ptr<TRegisteredSoundFormats>& RegistryHolder() {
  static std::unique_ptr<TRegisteredSoundFormats> R;
  return R;
}

}  // namespace

TRegisteredSoundFormats& RegisteredSoundFormats() {
  std::unique_ptr<TRegisteredSoundFormats>& R = RegistryHolder();
  if (!R) {
    R = std::make_unique<TRegisteredSoundFormats>();
    R->Add("audio/x-wav", &WavReadStream);
    R->Add("audio/wav", &WavReadStream);
  }
  return *R;
}

void RegisterSoundFormat(const std::string& MimeType, TSoundReadEvent ReadEvent) {
  RegisteredSoundFormats().Add(MimeType, ReadEvent);
}

// The next call of RegisteredSoundFormats builds a new registry with the WAV entries alone; other
// formats have to be registered again.
void FinalizeSoundFormats() { RegistryHolder().reset(); }

// WAV -----------------------------------------------------------------------------------------

namespace {

// The stream's size, or -1 when it cannot tell.
int64_t KnownSize(TStream& Stream) {
  try {
    return Stream.Size();
  } catch (const Exception&) {
    // Equals no RIFF length and switches off the check of the data length in WavReadStream.
    return -1;
  }
}

}  // namespace

// Walks the chunks and notes where the samples lie. Since Duration is computed after the loop,
// "fmt " and "data" may come in either order, with unknown chunks between them.
std::unique_ptr<TStream> WavReadStream(const std::string& Url, TStream& Stream, TSoundDataFormat& DataFormat,
                                       uint32_t& Channels, float& Frequency, double& Duration) {
  uint8_t Header[12];
  Stream.ReadBuffer(Header, sizeof(Header));
  if (std::memcmp(Header, "RIFF", 4) != 0 || std::memcmp(Header + 8, "WAVE", 4) != 0)
    throw EWavLoadError("WAV file must start with RIFF....WAVE signature");
  const int64_t StreamSize = KnownSize(Stream);
  // In 64 bits: a RiffLength near 2^32 must not wrap around.
  int64_t RiffLength = Le32(Header + 4);
  // The length should leave out the 8 bytes of "RIFF" and the length field. A 1044-byte file that
  // states 1044 would put RiffEnd at 1052 and make the loop read a chunk past the end; with 8
  // taken off, RiffEnd is 1044.
  if (RiffLength == StreamSize) {
    RiffLength -= 8;
    LogWarning("WAV",
               "Invalid WAV file: Riff.Header.Len equals Stream.Size, but it should be <= Stream.Size - "
               "SizeOf(TWavChunkHeader). Reading anyway.");
  }
  const int64_t RiffEnd = RiffLength + 8;

  auto* Memory = dynamic_cast<TMemoryStream*>(&Stream);
  std::unique_ptr<TMemoryStream> Data;
  bool DataSeen = false;
  int64_t DataOffset = 0, DataLength = 0;
  uint32_t SampleRate = 0;
  bool FormatSeen = false;
  while (Stream.Position() < RiffEnd) {
    uint8_t Chunk[8];
    Stream.ReadBuffer(Chunk, sizeof(Chunk));
    const uint32_t Length = Le32(Chunk + 4);
    const int64_t DataStart = Stream.Position();
    if (std::memcmp(Chunk, "fmt ", 4) == 0) {
      // Only the first 16 bytes matter here: encoding at offset 0, channels at 2, sample rate at
      // 4, bits per sample at 14. The SetPosition below skips what a longer chunk adds.
      uint8_t Fmt[16];
      Stream.ReadBuffer(Fmt, sizeof(Fmt));
      if (Le16(Fmt) != 1)
        throw EWavLoadError(Format(
            "Not supported format of \"%s\". Only uncompressed (PCM) WAV files are supported. Convert WAV files "
            "to uncompressed e.g. using Audacity or Sox.",
            UrlForDisplay(Url)));
      Channels = Le16(Fmt + 2);
      // Zero would make the divisor of Duration zero, as would a zero sample rate, which is
      // checked after the loop.
      if (Channels == 0) throw EWavLoadError(Format("Zero channels in WAV file \"%s\"", UrlForDisplay(Url)));
      const uint16_t Bits = Le16(Fmt + 14);
      if (Bits == 8)
        DataFormat = sfPcm8;
      else if (Bits == 16)
        DataFormat = sfPcm16;
      else
        throw EWavLoadError(
            Format("Unsupported WAV file \"%s\": Only 8 or 16-bit encodings are supported", UrlForDisplay(Url)));
      SampleRate = Le32(Fmt + 4);
      Frequency = static_cast<float>(SampleRate);
      FormatSeen = true;
      Stream.SetPosition(DataStart + Length);
    } else if (std::memcmp(Chunk, "data", 4) == 0) {
      if (DataSeen) throw EWavLoadError("WAV file must not contain multiple data chunks");
      DataSeen = true;
      // A length beyond the file's end fails as a short read, before anything is allocated.
      if (StreamSize >= 0 && static_cast<int64_t>(Length) > StreamSize - DataStart)
        throw EReadError("Stream read error");
      DataOffset = DataStart;
      DataLength = Length;
      if (Memory) {
        // Taken over at the end, without copying.
        Stream.SetPosition(DataStart + Length);
      } else {
        Data = std::make_unique<TMemoryStream>();
        Data->SetSize(Length);
        Stream.ReadBuffer(Data->Memory(), Length);
      }
    } else {
      Stream.SetPosition(DataStart + Length);
    }
    // Chunks are padded to an even size: after 5 bytes of content the next header starts at
    // DataStart + 6.
    if (Length % 2 != 0) Stream.Seek(1, soCurrent);
  }
  if (!FormatSeen) throw EWavLoadError("WAV file has no \"format\" chunk");
  if (!DataSeen) throw EWavLoadError("WAV file has no \"data\" chunk");
  if (SampleRate == 0 || DataLength == 0) throw EWavLoadError("WAV file has \"Frequency\" or \"DataSize\" equal zero");
  // Bytes divided by bytes per second: 176400 bytes of 16-bit stereo at 44100 Hz are 176400 / (2 *
  // 44100 * 2) = 1 second.
  Duration = static_cast<double>(DataLength) /
             (static_cast<double>(SoundDataFormatBytesPerSample(DataFormat)) * SampleRate * Channels);
  if (Memory) {
    // Moves the whole downloaded block into the window, headers included; with a plain 16-byte
    // format chunk first and the data next, DataOffset is 12 + 8 + 16 + 8 = 44. The source is then
    // cleared because its bytes are gone, so it must not be read for samples afterwards.
    auto Window = std::make_unique<TMemoryWindowStream>(std::move(Memory->Data()), DataOffset, DataLength);
    Memory->Clear();
    return Window;
  }
  Data->SetPosition(0);
  return Data;
}

TMemoryWindowStream::TMemoryWindowStream(std::vector<uint8_t> Block, int64_t Offset, int64_t Size)
    : FBlock(std::move(Block)), FOffset(Offset), FSize(Size) {
  // Tests FBlock, as Block has been moved from. Size is compared with the room after Offset
  // instead of adding the two, so large values cannot overflow.
  if (Offset < 0 || Size < 0 || Offset > static_cast<int64_t>(FBlock.size()) ||
      Size > static_cast<int64_t>(FBlock.size()) - Offset)
    throw EInternalError("TMemoryWindowStream: window outside the block");
}

int64_t TMemoryWindowStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  // With 100 bytes and the position at 90, a request for 64 returns 10 and the next one 0.
  const int64_t N = std::min(Count, FSize - FPosition);
  std::memcpy(Buffer, FBlock.data() + FOffset + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemoryWindowStream::Write(const void*, int64_t) { throw EWriteError("Stream write error"); }

int64_t TMemoryWindowStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t P = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : FSize + Offset;
  // A position before the start becomes 0; one past the end is kept, and Read then returns 0.
  if (P < 0) P = 0;
  FPosition = P;
  return P;
}

// Loading -------------------------------------------------------------------------------------

namespace {

// Stops a profiler measurement without logging when the loader ends, also on failure.
class TProfilerScope {
 public:
  explicit TProfilerScope(const std::string& Description) : FTime(Profiler().Start(Description)) {}
  ~TProfilerScope() { Profiler().Stop(FTime, false); }
  TProfilerScope(const TProfilerScope&) = delete;
  TProfilerScope& operator=(const TProfilerScope&) = delete;

 private:
  TTavrelProfilerTime FTime;
};

// Runs Load, turning the file layer's open and stream errors into ESoundFileError.
template <class F>
void TranslateErrors(const std::string& Url, F&& Load) {
  try {
    Load();
  } catch (const EFOpenError& E) {
    throw ESoundFileError("Error while opening URL \"" + UrlForDisplay(Url) + "\": " + E.Message());
  } catch (const EStreamError& E) {
    throw ESoundFileError("Error while reading URL \"" + UrlForDisplay(Url) + "\": " + E.Message());
  }
}

// Steps shared by both loaders: the file in memory, its format, and the decoder's stream.
std::unique_ptr<TStream> OpenAndDecode(const std::string& Url, std::unique_ptr<TStream>& FileStream,
                                       std::string& MimeType, TSoundDataFormat& DataFormat, uint32_t& Channels,
                                       float& Frequency, double& Duration) {
  // Forced into memory so that WavReadStream can take its path without copying. The caller holds
  // FileStream, because a decoder may go on reading from it.
  FileStream = DownloadUrlWithMime(Url, TUrlReadOptions{uroForceMemoryStream}, MimeType);
  const TRegisteredSoundFormat* F = RegisteredSoundFormats().FindMime(MimeType);
  if (!F)
    throw ESoundFileError(Format("Not recognized (not supported) sound file format: %s for file \"%s\"", MimeType,
                                 UrlForDisplay(Url)));
  return F->ReadEvent(Url, *FileStream, DataFormat, Channels, Frequency, Duration);
}

// The decoded size the header promises, as a first allocation: never more than 64 times the
// encoded size (no codec packs better; a lying header then only costs more steps).
int64_t ExpectedPcmBytes(TStream& FileStream, TSoundDataFormat DataFormat, uint32_t Channels, float Frequency,
                         double Duration) {
  int64_t FileSize = -1;
  try {
    FileSize = FileStream.Size();
  } catch (const Exception&) {
  }
  const double Bytes = Duration * Frequency * Channels * SoundDataFormatBytesPerSample(DataFormat);
  // Written as !(Bytes > 0) to catch a NaN too, next to a zero or negative duration.
  if (FileSize <= 0 || !(Bytes > 0)) return 1000000;
  // For 352800 expected bytes (2 seconds of 16-bit stereo at 44100 Hz) and a 40000-byte file the
  // hint is 418336, the smallest of the three limits. The extra 65536 let ReadDecodedToMemory find
  // the end without doubling its buffer.
  return static_cast<int64_t>(std::min({Bytes + 65536.0, 64.0 * static_cast<double>(FileSize), 1073741824.0}));
}

// Reads the decoder's stream to its end straight into Dest (no intermediate buffer), starting
// with Hint bytes of room and doubling it as needed; Dest's position ends at 0.
void ReadDecodedToMemory(TStream& Decoded, TMemoryStream& Dest, int64_t Hint) {
  std::vector<uint8_t>& V = Dest.Data();
  V.resize(static_cast<size_t>(std::max<int64_t>(Hint, 65536)));
  size_t Total = 0;
  for (;;) {
    // Keeps at least 65536 bytes free, so Read is never asked for 0 bytes, whose answer of 0 would
    // look like the end.
    if (V.size() - Total < 65536) V.resize(V.size() * 2);
    const int64_t N = Decoded.Read(V.data() + Total, static_cast<int64_t>(V.size() - Total));
    if (N <= 0) break;
    Total += static_cast<size_t>(N);
  }
  V.resize(Total);
  Dest.SetPosition(0);
}

}  // namespace

TSoundFile::TSoundFile(const std::string& Url) : FUrl(Url) {
  TProfilerScope Measure("Loading \"" + UrlForDisplay(Url) + "\" (TSoundFile)");
  TranslateErrors(Url, [&] {
    std::string MimeType;
    // Declared before Decoded: if anything below throws, a decoder still held there is destroyed
    // first, while the file it reads exists.
    std::unique_ptr<TStream> FileStream;
    std::unique_ptr<TStream> Decoded =
        OpenAndDecode(Url, FileStream, MimeType, FDataFormat, FChannels, FFrequency, FDuration);
    if (auto* W = dynamic_cast<TMemoryWindowStream*>(Decoded.get())) {
      FDataPointer = W->Memory();
      FDataSize = W->Size();
      FData = std::move(Decoded);
    } else if (auto* M = dynamic_cast<TMemoryStream*>(Decoded.get())) {
      FDataPointer = M->Memory();
      FDataSize = M->Size();
      FData = std::move(Decoded);
    } else {
      auto Copy = std::make_unique<TMemoryStream>();
      ReadDecodedToMemory(*Decoded, *Copy, ExpectedPcmBytes(*FileStream, FDataFormat, FChannels, FFrequency, FDuration));
      Decoded.reset();
      FDataPointer = Copy->Memory();
      FDataSize = Copy->Size();
      FData = std::move(Copy);
    }
    FileStream.reset();
    const int64_t Size = FDataSize;
    const uint32_t BytesPerSample = SoundDataFormatBytesPerSample(FDataFormat);
    // Samples must fill whole frames: 16-bit stereo has 4 bytes per frame, so 10 bytes are
    // refused, as 10 % 4 is 2. The test for zero channels comes first to avoid a division by zero.
    if (FChannels == 0 || Size % (static_cast<int64_t>(BytesPerSample) * FChannels) != 0)
      throw ESoundFileError(Format(
          "Invalid size for the sound file \"%s\": %d is not a multiple of sample size * channels (%d * %d)",
          UrlForDisplay(Url), Size, BytesPerSample, FChannels));
    // Zero passes the test above, being a multiple of any frame size.
    if (Size == 0)
      throw ESoundFileError(Format("Invalid size for the sound file \"%s\": size cannot be zero", UrlForDisplay(Url)));
    if (LogSoundLoading)
      LogWriteFormat("Sound", "Loaded \"%s\": %s, %s, channels: %d, size: %d, frequency: %f, duration: %f",
                     UrlForDisplay(Url), MimeType, SoundDataFormatToStr(FDataFormat), FChannels, Size, FFrequency,
                     FDuration);
    if (FDuration > 10)
      LogWriteFormat("Sound", "Consider using streaming when loading long sound file \"%s\" (duration %f)",
                     UrlForDisplay(Url), FDuration);
  });
}

TStreamedSoundFile::TStreamedSoundFile(const std::string& Url) : FUrl(Url) {
  TProfilerScope Measure("Loading \"" + UrlForDisplay(Url) + "\" (TStreamedSoundFile)");
  TranslateErrors(Url, [&] {
    std::string MimeType;
    std::unique_ptr<TStream> FileStream;
    std::unique_ptr<TStream> Pcm =
        OpenAndDecode(Url, FileStream, MimeType, FDataFormat, FChannels, FFrequency, FDuration);
    // Both streams are kept, since decoding goes on in Read. The decoded size is not known here,
    // so it is not checked as in TSoundFile.
    FSourceStream = std::move(FileStream);
    FPcmStream = std::move(Pcm);
    if (LogSoundLoading)
      LogWriteFormat("Sound", "Loaded \"%s\": %s, %s, channels: %d, frequency: %f, duration: %f", UrlForDisplay(Url),
                     MimeType, SoundDataFormatToStr(FDataFormat), FChannels, FFrequency, FDuration);
  });
}

TStreamedSoundFile::~TStreamedSoundFile() {
  // The decoder reads the source: it goes first.
  FPcmStream.reset();
  FSourceStream.reset();
}

int32_t TStreamedSoundFile::Read(void* Buffer, int32_t Count) {
  return static_cast<int32_t>(FPcmStream->Read(Buffer, Count));
}

// Depends on the decoder's stream being able to seek back to 0; reading then begins anew.
void TStreamedSoundFile::Rewind() { FPcmStream->SetPosition(0); }

}  // namespace tavrel
