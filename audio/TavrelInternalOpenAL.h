// The OpenAL backend classes and the streaming of slStreaming buffers. Internal to the sound
// library (tests use it too).
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/TavrelInternalALUtils.h"
#include "audio/TavrelSoundBackend.h"
#include "base/TavrelTimeUtils.h"

namespace tavrel {

class TOpenALSoundSourceBackend;
class TOpenALStreamBufferBackend;

class TOpenALSoundEngineBackend : public TSoundEngineBackend {
 public:
  bool ContextOpen(const std::string& Device, std::string& Information, std::string& InformationSummary) override;
  void ContextClose() override;
  std::unique_ptr<TSoundBufferBackend> CreateBuffer(TSoundLoading SoundLoading) override;
  std::unique_ptr<TSoundSourceBackend> CreateSource() override;
  void DetectDevices(TSoundDeviceList& Devices) override;
  void SetVolume(float Value) override;
  void SetDistanceModel(TSoundDistanceModel Value) override;
  void SetDopplerFactor(float Value) override;
  void SetListener(const TVector3& Position, const TVector3& Direction, const TVector3& Up) override;

  // Seconds since the last open.
  double Now() const { return TimerSecondsSince(FStartTime); }
  bool Version11() const { return FVersion11; }
  int32_t VersionMajor() const { return FVersionMajor; }
  int32_t VersionMinor() const { return FVersionMinor; }
  ALCdevice* Device() const { return FDevice; }

  // Major and minor numbers of an AL_VERSION text ("1.1 ALSOFT 1.19.1" gives 1, 1); 0, 0 when it
  // does not parse.
  static void ParseVersion(const std::string& Version, int32_t& Major, int32_t& Minor);

 private:
  int32_t FVersionMajor = 0;
  int32_t FVersionMinor = 0;
  ALCdevice* FDevice = nullptr;
  ALCcontext* FContext = nullptr;
  bool FOpenedOnce = false;
  std::string FLastDevice;
  TTimerValue FStartTime = 0;
  bool FVersion11 = false;
};

// A whole decoded file in one OpenAL buffer.
class TOpenALSoundBufferBackend : public TSoundBufferBackendFromSoundFile {
 public:
  using TSoundBufferBackendFromSoundFile::TSoundBufferBackendFromSoundFile;
  ~TOpenALSoundBufferBackend() override { ContextClose(); }
  void LoadSoundFileData(TSoundFile& SoundFile) override;
  void ContextClose() override;
  ALuint ALBuffer() const { return FALBuffer; }

 private:
  ALuint FALBuffer = 0;
};

// A file played through streaming; its class tells the source to stream.
class TOpenALStreamBufferBackend : public TSoundBufferBackendFromStreamedFile {
 public:
  using TSoundBufferBackendFromStreamedFile::TSoundBufferBackendFromStreamedFile;
};

class TOpenALStreaming;

// Refills the buffers of one streamed source every 10 ms, on its own thread (4 MiB stack). The
// thread ends when asked, at the end of a non-looping sound, or when decoding fails (with a
// warning that reaches the log through the main thread).
class TOpenALStreamFeedThread {
 public:
  explicit TOpenALStreamFeedThread(TOpenALStreaming* Streaming) : FStreaming(Streaming) {}
  // Asks the thread to end and waits for it.
  ~TOpenALStreamFeedThread();
  TOpenALStreamFeedThread(const TOpenALStreamFeedThread&) = delete;
  TOpenALStreamFeedThread& operator=(const TOpenALStreamFeedThread&) = delete;

  // Raises EOSError when the thread cannot be created.
  void Start();
  void Terminate();
  void WaitFor();
  // Whether Execute has returned.
  bool Finished() const { return FFinished.load(); }

 private:
  static void* ThreadBody(void* Self);
  void Execute();
  // Sleeps 10 ms, less when asked to end; true when asked to end.
  bool SleepOrTerminated();

  TOpenALStreaming* FStreaming;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FTerminated = false;  // guarded by FLock
  std::atomic<bool> FFinished{false};
  pthread_t FHandle{};
  bool FStarted = false;
  bool FJoined = false;
};

// The decoding of one streamed buffer into four queued OpenAL buffers of a source.
//
// Threads: the main thread creates, starts, stops and destroys it; the feed thread fills and
// requeues buffers and restarts a source whose queue ran dry. The streamed file, the data block
// and the four buffers are the feed thread's while it runs: every path that frees or replaces
// them first ends the thread and joins it. The source's loop flag is atomic. Stopping the source
// and restarting it go through one lock, so the feed thread never restarts a source that the
// main thread stopped.
class TOpenALStreaming {
 public:
  static constexpr int BufferCount = 4;
  static constexpr int32_t BufferSize = 32768;

  // Opens the file (its errors pass on), reads the header into StreamBuffer, fills and queues
  // the buffers.
  TOpenALStreaming(TOpenALSoundSourceBackend* Source, TOpenALStreamBufferBackend* StreamBuffer);
  ~TOpenALStreaming();
  TOpenALStreaming(const TOpenALStreaming&) = delete;
  TOpenALStreaming& operator=(const TOpenALStreaming&) = delete;

  // Ends the running feed thread (if any) and starts a new one.
  void StartFeedThread();
  // Ends the running feed thread (if any) and waits for it.
  void StopFeedThread();
  // With the feed thread stopped: fills and queues the buffers that are off the queue (a sound
  // whose loop flag was set after the streaming was made queued only its first pieces).
  void TopUp();
  // Decodes the next piece into ALBuffer: its byte count, 0 at the end of a non-looping sound.
  int32_t FillBuffer(ALuint ALBuffer);

  // alSourcePlay, allowing the feed thread's restarts again.
  void PlaySource();
  // alSourceStop; the feed thread no longer restarts the source.
  void StopSource();
  // On the feed thread: restarts the source when its queue ran dry, unless it was stopped.
  void RestartIfStarved();

  // On the feed thread: takes the oldest processed buffer off the queue, refills it and queues
  // it again; false at the end of a non-looping sound (the buffer stays off the queue).
  bool RequeueProcessed();

  ALuint SourceName() const { return FSourceName; }
  const std::string& Url() const { return FUrl; }
  TOpenALStreamFeedThread* FeedThread() const { return FFeedThread.get(); }

 private:
  void DeleteBuffers();

  TOpenALStreamBufferBackend* FStreamBuffer;
  ALuint FBuffers[BufferCount] = {};
  // Which buffers are on the source's queue; the feed thread's while it runs.
  bool FInQueue[BufferCount] = {};
  bool FBuffersGenerated = false;
  std::unique_ptr<TStreamedSoundFile> FStreamedFile;
  std::unique_ptr<TOpenALStreamFeedThread> FFeedThread;
  std::vector<uint8_t> FDataBlock;
  TOpenALSoundSourceBackend* FSource;
  ALuint FSourceName;
  std::string FUrl;
  std::mutex FPlayLock;
  bool FStopped = false;  // guarded by FPlayLock
};

class TOpenALSoundSourceBackend : public TSoundSourceBackend {
 public:
  explicit TOpenALSoundSourceBackend(TSoundEngineBackend* SoundEngine) : TSoundSourceBackend(SoundEngine) {}
  ~TOpenALSoundSourceBackend() override;

  void ContextOpen() override;
  void ContextClose() override;
  bool PlayingOrPaused() override;
  void Play(bool BufferChangedRecently, double InitialOffset) override;
  void Stop() override;
  void SetPosition(const TVector3& Value) override;
  void SetVelocity(const TVector3& Value) override;
  void SetLoop(bool Value) override;
  void SetSpatial(bool Value) override;
  void SetVolume(float Value) override;
  void SetMinGain(float Value) override;
  void SetMaxGain(float Value) override;
  void SetBuffer(TSoundBufferBackend* Value) override;
  void SetPitch(float Value) override;
  void SetReferenceDistance(float Value) override;
  void SetMaxDistance(float Value) override;
  void SetPriority(float Value) override {}
  float GetOffset() override;
  void SetOffset(float Value) override;

  ALuint ALSource() const { return FALSource; }
  // Read by the feed thread whenever the stream ends.
  bool Loop() const { return FLoop.load(); }
  TOpenALStreaming* Streaming() const { return FStreaming.get(); }
  TSoundBufferBackend* Buffer() const { return FBuffer; }

 private:
  TOpenALSoundEngineBackend* Engine() const { return static_cast<TOpenALSoundEngineBackend*>(SoundEngine()); }
  void ApplyLoop();
  void FreeStreaming();

  std::unique_ptr<TOpenALStreaming> FStreaming;
  bool FSpatial = true;
  TVector3 FPosition;
  TVector3 FVelocity;
  float FReferenceDistance = 1.0f;
  float FMaxDistance = 3.4028235e38f;
  double FPlayStart = 0;
  float FPitch = 1.0f;
  bool FStreamingOffsetWarningDone = false;
  bool FOldVersionOffsetWarningDone = false;
  TSoundBufferBackend* FBuffer = nullptr;
  ALuint FALSource = 0;
  bool FALSourceExists = false;
  std::atomic<bool> FLoop{false};
};

// The OpenAL format for Channels (1 or 2) and DataFormat; ESoundFileError "OpenAL backend
// supports only 1 or 2 channels (got %d)" otherwise.
ALenum ALDataFormat(uint32_t Channels, TSoundDataFormat DataFormat);

}  // namespace tavrel
