// Ogg Vorbis decoding through libvorbisfile, loaded at run time (libvorbisfile.so.3).
// TOggVorbisStream decodes a source stream into signed 16-bit little-endian PCM on every read; it
// is what the sound-format registry returns for "audio/ogg".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/TavrelSoundFile.h"
#include "base/TavrelStreams.h"

namespace tavrel {

TAVREL_EXCEPTION(EOggVorbisLoadError, ESoundFileError);
// libvorbisfile is not available.
TAVREL_EXCEPTION(EOggVorbisMissingLibraryError, EOggVorbisLoadError);
// libvorbisfile reported an error; the message names the code and the function.
TAVREL_EXCEPTION(EOggVorbisFileError, EOggVorbisLoadError);

// Whether libvorbisfile is loaded (the first call loads it).
bool VorbisFileInitialized();
// Unloads libvorbisfile and loads it again (DynamicLibrariesDisabled makes it missing). Only
// while no decoder exists.
void VorbisFileReload();

// The text of a vorbisfile error code ("(unknown vorbisfile error code)" for others).
std::string VorbisErrorDescription(int Code);

// A read-only stream decoding the Ogg Vorbis data of Source, which it does not own (whoever made
// the source frees it after the decoder). Only two seeks work: 0 from the current position
// (nothing happens) and 0 from the beginning (decoding starts again); its position always reads
// as 0 and its size cannot be asked. Used by one thread at a time.
class TOggVorbisStream : public TStream {
 public:
  // Opens the decoder: EOggVorbisMissingLibraryError without the library, EOggVorbisFileError
  // for data that libvorbisfile does not take.
  TOggVorbisStream(TStream* Source, TSoundDataFormat& DataFormat, uint32_t& Channels, float& Frequency,
                   double& Duration);
  ~TOggVorbisStream() override;

  // Decoded bytes: at most Count, and at least Count - 4096 unless the stream ends; 0 at the end.
  // EOggVorbisFileError for corrupt data.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

 private:
  struct TDecoder;
  void OpenDecoder(TSoundDataFormat& DataFormat, uint32_t& Channels, float& Frequency, double& Duration);
  void CloseDecoder();

  TStream* FSource;
  std::unique_ptr<TDecoder> FDecoder;
  bool FOpened = false;
};

// The read function of "audio/ogg": a new TOggVorbisStream over Stream.
std::unique_ptr<TStream> OggVorbisReadStream(const std::string& Url, TStream& Stream, TSoundDataFormat& DataFormat,
                                             uint32_t& Channels, float& Frequency, double& Duration);

// Module initialisation: registers "audio/ogg" with the sound formats (once; a second call does
// nothing).
void RegisterOggVorbisFormat();

}  // namespace tavrel
