// The abstract interface between the sound engine and audio output: an engine backend (device,
// context, listener, factories), a buffer backend (one loaded sound) and a source backend (one
// playing voice). Two buffer classes fix how a buffer gets its data: decoded whole from a
// TSoundFile, or read on demand from a TStreamedSoundFile. The OpenAL backend implements them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/TavrelSoundBase.h"
#include "audio/TavrelSoundFile.h"
#include "math/TavrelVectors.h"

namespace tavrel {

class TSoundBufferBackend;
class TSoundSourceBackend;

class TSoundEngineBackend {
 public:
  TSoundEngineBackend() = default;
  virtual ~TSoundEngineBackend() = default;
  TSoundEngineBackend(const TSoundEngineBackend&) = delete;
  TSoundEngineBackend& operator=(const TSoundEngineBackend&) = delete;

  // Opens the device (the empty name is the default device) and the context; on failure false
  // with the reason in both texts.
  virtual bool ContextOpen(const std::string& Device, std::string& Information, std::string& InformationSummary) = 0;
  // Closes context and device.
  virtual void ContextClose() = 0;
  // A new, unopened buffer for complete or streamed loading; the caller owns it.
  virtual std::unique_ptr<TSoundBufferBackend> CreateBuffer(TSoundLoading SoundLoading) = 0;
  // A new, unopened source; the caller owns it.
  virtual std::unique_ptr<TSoundSourceBackend> CreateSource() = 0;
  // Appends the devices this backend can open; base: nothing.
  virtual void DetectDevices(TSoundDeviceList& Devices) {}
  // At every application update while the context is open; base: nothing.
  virtual void Update() {}
  virtual void SetVolume(float Value) = 0;
  virtual void SetDistanceModel(TSoundDistanceModel Value) = 0;
  virtual void SetDopplerFactor(float Value) = 0;
  virtual void SetListener(const TVector3& Position, const TVector3& Direction, const TVector3& Up) = 0;
  // At every key or mouse press or release while the context is open; base: nothing.
  virtual void NotifyUserInput() {}
};

class TSoundBufferBackend {
 public:
  explicit TSoundBufferBackend(TSoundEngineBackend* SoundEngine) : FSoundEngine(SoundEngine) {}
  virtual ~TSoundBufferBackend() = default;
  TSoundBufferBackend(const TSoundBufferBackend&) = delete;
  TSoundBufferBackend& operator=(const TSoundBufferBackend&) = delete;

  // Seconds, interleaved channels, Hz.
  virtual double Duration() = 0;
  virtual uint32_t Channels() = 0;
  virtual float Frequency() = 0;
  // Loads the sound; base: stores Url.
  virtual void ContextOpen(const std::string& Url) { FUrl = Url; }
  // Releases what ContextOpen loaded; base: nothing.
  virtual void ContextClose() {}

  const std::string& Url() const { return FUrl; }
  TSoundEngineBackend* SoundEngine() const { return FSoundEngine; }

 private:
  std::string FUrl;
  TSoundEngineBackend* FSoundEngine;
};

// A buffer whose data is decoded whole when it is loaded.
class TSoundBufferBackendFromSoundFile : public TSoundBufferBackend {
 public:
  using TSoundBufferBackend::TSoundBufferBackend;

  double Duration() override { return FDuration; }
  uint32_t Channels() override { return FChannels; }
  float Frequency() override { return FFrequency; }
  // Stores Url, decodes the file (its exceptions pass on), then PrepareSoundFile, copies the
  // format, LoadSoundFileData; the decoded file is freed in every case.
  void ContextOpen(const std::string& Url) override;
  // A hook to adjust the decoded data before use; base: nothing.
  virtual void PrepareSoundFile(TSoundFile& SoundFile) {}
  // Hands the decoded data to the backend; base: nothing.
  virtual void LoadSoundFileData(TSoundFile& SoundFile) {}

  TSoundDataFormat DataFormat() const { return FDataFormat; }

 private:
  double FDuration = 0;
  TSoundDataFormat FDataFormat = sfPcm16;
  uint32_t FChannels = 0;
  float FFrequency = 0;
};

// A buffer read on demand while it plays; loading it touches no file.
class TSoundBufferBackendFromStreamedFile : public TSoundBufferBackend {
 public:
  using TSoundBufferBackend::TSoundBufferBackend;

  // Each first reads the header (opening the file once) when it was not read yet.
  double Duration() override;
  uint32_t Channels() override;
  float Frequency() override;
  TSoundDataFormat DataFormat();
  // Copies the format of StreamedFile, unless it was read already.
  void ReadHeader(const TStreamedSoundFile& StreamedFile);
  bool HeaderRead() const { return FHeaderRead; }

 private:
  void CheckReadHeader();

  bool FHeaderRead = false;
  double FDuration = 0;
  TSoundDataFormat FDataFormat = sfPcm16;
  uint32_t FChannels = 0;
  float FFrequency = 0;
};

class TSoundSourceBackend {
 public:
  explicit TSoundSourceBackend(TSoundEngineBackend* SoundEngine) : FSoundEngine(SoundEngine) {}
  virtual ~TSoundSourceBackend() = default;
  TSoundSourceBackend(const TSoundSourceBackend&) = delete;
  TSoundSourceBackend& operator=(const TSoundSourceBackend&) = delete;

  // Acquires the voice; ENoMoreSources when the backend has none left.
  virtual void ContextOpen() = 0;
  virtual void ContextClose() = 0;
  virtual bool PlayingOrPaused() = 0;
  // Starts the assigned buffer from InitialOffset seconds.
  virtual void Play(bool BufferChangedRecently, double InitialOffset) = 0;
  virtual void Stop() = 0;
  // Periodic work, about ten times per second; base: nothing.
  virtual void Update(double SecondsPassed) {}
  virtual void SetPosition(const TVector3& Value) = 0;
  virtual void SetVelocity(const TVector3& Value) = 0;
  virtual void SetLoop(bool Value) = 0;
  // False: plays at the listener without attenuation.
  virtual void SetSpatial(bool Value) = 0;
  virtual void SetVolume(float Value) = 0;
  virtual void SetMinGain(float Value) = 0;
  virtual void SetMaxGain(float Value) = 0;
  // Assigns or (nullptr) detaches the buffer, which the source does not own.
  virtual void SetBuffer(TSoundBufferBackend* Value) = 0;
  virtual void SetPitch(float Value) = 0;
  virtual void SetReferenceDistance(float Value) = 0;
  virtual void SetMaxDistance(float Value) = 0;
  virtual void SetPriority(float Value) = 0;
  // The playback position in seconds.
  virtual float GetOffset() = 0;
  virtual void SetOffset(float Value) = 0;

  TSoundEngineBackend* SoundEngine() const { return FSoundEngine; }

 private:
  TSoundEngineBackend* FSoundEngine;
};

}  // namespace tavrel
