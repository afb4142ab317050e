// Sound files named by URL turned into PCM data: a whole file decoded into memory (TSoundFile)
// or a file decoded piece by piece on request (TStreamedSoundFile). The decoder is chosen by the
// MIME type the URL layer reports, through the registry of sound formats; WAV is known from the
// start, Ogg Vorbis registers itself (audio/TavrelOggVorbis.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/TavrelSoundBase.h"
#include "base/TavrelStreams.h"

namespace tavrel {

// Every failure of the WAV reader.
TAVREL_EXCEPTION(EWavLoadError, ESoundFileError);
// A MIME type registered twice.
TAVREL_EXCEPTION(ESoundFormatAlreadyRegistered, Exception);

// A decoder: reads Stream (the file's bytes, still the caller's; Url serves for messages) and
// returns a new stream of PCM data that the caller owns, with its format.
using TSoundReadEvent = std::unique_ptr<TStream> (*)(const std::string& Url, TStream& Stream,
                                                     TSoundDataFormat& DataFormat, uint32_t& Channels,
                                                     float& Frequency, double& Duration);

struct TRegisteredSoundFormat {
  std::string MimeType;
  TSoundReadEvent ReadEvent = nullptr;
};

class TRegisteredSoundFormats {
 public:
  // ESoundFormatAlreadyRegistered "Sound format "%s" is already registered" when MimeType is
  // known (the first registration stays).
  void Add(const std::string& MimeType, TSoundReadEvent ReadEvent);
  // The first entry with exactly this MIME type (case-sensitive), or nullptr.
  const TRegisteredSoundFormat* FindMime(const std::string& MimeType) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  const TRegisteredSoundFormat& Items(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }

 private:
  std::vector<std::unique_ptr<TRegisteredSoundFormat>> FItems;
};

// The registry, created on first use with "audio/x-wav" and "audio/wav" (both the WAV reader).
TRegisteredSoundFormats& RegisteredSoundFormats();
void RegisterSoundFormat(const std::string& MimeType, TSoundReadEvent ReadEvent);
// Module finalisation: frees the registry (the next use makes it anew).
void FinalizeSoundFormats();

// Log every loaded sound file (and every buffer-cache hit of the sound engine). False.
extern bool LogSoundLoading;

// A read-only stream over a window of a block of memory that it owns: the data chunk inside a
// whole file's bytes, handed over by the WAV reader without copying.
class TMemoryWindowStream : public TStream {
 public:
  TMemoryWindowStream(std::vector<uint8_t> Block, int64_t Offset, int64_t Size);
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Position() override { return FPosition; }
  int64_t Size() override { return FSize; }
  // The first byte of the window.
  const uint8_t* Memory() const { return FBlock.data() + FOffset; }

 private:
  std::vector<uint8_t> FBlock;
  int64_t FOffset;
  int64_t FSize;
  int64_t FPosition = 0;
};

// The WAV reader: uncompressed PCM, 8 or 16 bits, any number of channels. Returns a stream of the
// data chunk's bytes; from a memory stream it takes the memory over (leaving Stream empty).
std::unique_ptr<TStream> WavReadStream(const std::string& Url, TStream& Stream, TSoundDataFormat& DataFormat,
                                       uint32_t& Channels, float& Frequency, double& Duration);

// A whole sound file decoded into memory.
class TSoundFile {
 public:
  // Reads and decodes Url. Raises ESoundFileError (and descendants) for files that cannot be
  // read or decoded, EDownloadError and the like when the URL itself cannot be read.
  explicit TSoundFile(const std::string& Url);
  TSoundFile(const TSoundFile&) = delete;
  TSoundFile& operator=(const TSoundFile&) = delete;

  const std::string& Url() const { return FUrl; }
  // The first sample byte and the byte count.
  const void* Data() const { return FDataPointer; }
  int64_t DataSize() const { return FDataSize; }
  TSoundDataFormat DataFormat() const { return FDataFormat; }
  uint32_t Channels() const { return FChannels; }
  float Frequency() const { return FFrequency; }
  double Duration() const { return FDuration; }

 private:
  std::string FUrl;
  // A memory stream or a memory window.
  std::unique_ptr<TStream> FData;
  const uint8_t* FDataPointer = nullptr;
  int64_t FDataSize = 0;
  TSoundDataFormat FDataFormat = sfPcm16;
  uint32_t FChannels = 0;
  float FFrequency = 0;
  double FDuration = 0;
};

// A sound file opened for decoding piece by piece. Used by one thread at a time.
class TStreamedSoundFile {
 public:
  explicit TStreamedSoundFile(const std::string& Url);
  TStreamedSoundFile(const TStreamedSoundFile&) = delete;
  TStreamedSoundFile& operator=(const TStreamedSoundFile&) = delete;
  ~TStreamedSoundFile();

  // Up to Count bytes of PCM data into Buffer; how many came, 0 at the end.
  int32_t Read(void* Buffer, int32_t Count);
  // Decoding starts again from the beginning.
  void Rewind();

  const std::string& Url() const { return FUrl; }
  TSoundDataFormat DataFormat() const { return FDataFormat; }
  uint32_t Channels() const { return FChannels; }
  float Frequency() const { return FFrequency; }
  double Duration() const { return FDuration; }

 private:
  std::string FUrl;
  std::unique_ptr<TStream> FSourceStream;
  std::unique_ptr<TStream> FPcmStream;
  TSoundDataFormat FDataFormat = sfPcm16;
  uint32_t FChannels = 0;
  float FFrequency = 0;
  double FDuration = 0;
};

}  // namespace tavrel
