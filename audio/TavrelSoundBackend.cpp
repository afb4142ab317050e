/*
 * Fills in the duration, sample format, channels and frequency of both buffer kinds. A whole-file
 * buffer copies them while opening; a streamed one takes them at the first query or from a
 * stream's open file, whichever comes first.
 */
#include "audio/TavrelSoundBackend.h"

namespace tavrel {

void TSoundBufferBackendFromSoundFile::ContextOpen(const std::string& Url) {
  TSoundBufferBackend::ContextOpen(Url);
  TSoundFile File(Url);
  // Runs before the fields are copied, so changes the hook makes to the format show up in them.
  PrepareSoundFile(File);
  FDuration = File.Duration();
  FDataFormat = File.DataFormat();
  FChannels = File.Channels();
  FFrequency = File.Frequency();
  LoadSoundFileData(File);
}

void TSoundBufferBackendFromStreamedFile::CheckReadHeader() {
  if (FHeaderRead) return;
  TStreamedSoundFile File(Url());
  ReadHeader(File);
}

double TSoundBufferBackendFromStreamedFile::Duration() {
  CheckReadHeader();
  return FDuration;
}

uint32_t TSoundBufferBackendFromStreamedFile::Channels() {
  CheckReadHeader();
  return FChannels;
}

float TSoundBufferBackendFromStreamedFile::Frequency() {
  CheckReadHeader();
  return FFrequency;
}

TSoundDataFormat TSoundBufferBackendFromStreamedFile::DataFormat() {
  CheckReadHeader();
  return FDataFormat;
}

void TSoundBufferBackendFromStreamedFile::ReadHeader(const TStreamedSoundFile& StreamedFile) {
  if (FHeaderRead) return;
  FDuration = StreamedFile.Duration();
  FDataFormat = StreamedFile.DataFormat();
  FChannels = StreamedFile.Channels();
  FFrequency = StreamedFile.Frequency();
  FHeaderRead = true;
}

}  // namespace tavrel
