// The sound engine: the allocator of backend sources by priority (TSoundAllocator), the engine
// with its lazily opened context, buffer cache, listener, devices and options (TSoundEngine),
// sounds and their playbacks (TTavrelSound, TTavrelPlayingSound), and the global engine class
// with its repository of named sounds and looping channels (TRepoSoundEngine). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/TavrelSoundBackend.h"
#include "audio/TavrelSoundBase.h"
#include "base/TavrelCallbacks.h"
#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"
#include "base/TavrelTimeUtils.h"
#include "math/TavrelVectors.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TSoundEngine;
class TTavrelSound;
class TTavrelPlayingSound;

// FreeBuffer of a buffer that this engine did not load.
TAVREL_EXCEPTION(ESoundBufferNotLoaded, Exception);
// A buffer destroyed other than through FreeBuffer. Buffers cannot be deleted from outside the
// engine (their destructor is private); the class stays for callers that name it.
TAVREL_EXCEPTION(EInvalidSoundBufferFree, Exception);

// One loaded sound, shared by everything that plays its URL. Held only through LoadBuffer and
// FreeBuffer.
class TInternalSoundBuffer {
 public:
  // The absolute URL, the cache key.
  const std::string& Url() const { return FUrl; }
  TSoundLoading SoundLoading() const { return FSoundLoading; }
  TSoundBufferBackend* Backend() const { return FBackend.get(); }
  // The backend buffer is loaded and usable.
  bool BackendIsOpen() const { return FBackendIsOpen; }
  // LoadBuffer calls not yet matched by FreeBuffer.
  int32_t References() const { return FReferences; }
  // Seconds when loaded, else -1.
  double Duration() const;

  // Loads the backend buffer unless it is loaded. Without ExceptionOnError a failure becomes the
  // warning "Sound file "%s" cannot be loaded: %s" and the buffer stays unloaded.
  void ContextOpen(bool ExceptionOnError);
  void ContextClose();

 private:
  friend class TSoundEngine;
  TInternalSoundBuffer(TSoundEngineBackend& Backend, TSoundLoading SoundLoading, const std::string& Url);
  ~TInternalSoundBuffer();
  TInternalSoundBuffer(const TInternalSoundBuffer&) = delete;
  TInternalSoundBuffer& operator=(const TInternalSoundBuffer&) = delete;

  std::string FUrl;
  TSoundLoading FSoundLoading;
  std::unique_ptr<TSoundBufferBackend> FBackend;
  bool FBackendIsOpen = false;
  int32_t FReferences = 0;
};

class TInternalSoundSource;
using TSoundSourceEvent = TDelegate<void(TInternalSoundSource* Sender)>;

// One backend source with the settings last given to it.
class TInternalSoundSource {
 public:
  // Creates the backend source and opens it; an exception of the open (ENoMoreSources among
  // them) passes on.
  explicit TInternalSoundSource(TSoundEngineBackend& EngineBackend);
  virtual ~TInternalSoundSource();
  TInternalSoundSource(const TInternalSoundSource&) = delete;
  TInternalSoundSource& operator=(const TInternalSoundSource&) = delete;

  // Allocated to a playing sound.
  bool Used() const { return FUsed; }
  // Called once when the source is released; cleared before the call.
  TSoundSourceEvent OnRelease;
  // Stops the source, detaches its buffer and calls (a copy of) OnRelease.
  virtual void Release();

  float Priority() const { return FPriority; }
  void SetPriority(float Value);
  const TVector3& Position() const { return FPosition; }
  void SetPosition(const TVector3& Value);
  const TVector3& Velocity() const { return FVelocity; }
  void SetVelocity(const TVector3& Value);
  bool Loop() const { return FLoop; }
  void SetLoop(bool Value);
  bool Spatial() const { return FSpatial; }
  void SetSpatial(bool Value);
  float Volume() const { return FVolume; }
  void SetVolume(float Value);
  float MinGain() const { return FMinGain; }
  void SetMinGain(float Value);
  float MaxGain() const { return FMaxGain; }
  void SetMaxGain(float Value);
  float Pitch() const { return FPitch; }
  void SetPitch(float Value);
  TInternalSoundBuffer* Buffer() const { return FBuffer; }
  // The backend gets the buffer's backend buffer when it is assigned and this source is open.
  void SetBuffer(TInternalSoundBuffer* Value);
  float ReferenceDistance() const { return FReferenceDistance; }
  void SetReferenceDistance(float Value);
  float MaxDistance() const { return FMaxDistance; }
  void SetMaxDistance(float Value);

  TSoundSourceBackend* Backend() const { return FBackend.get(); }
  bool BackendIsOpen() const { return FBackendIsOpen; }
  bool PlayingOrPaused();
  // For a used source: released when the backend is not open or no longer plays.
  void Update(double SecondsPassed);

 private:
  friend class TSoundAllocator;
  bool FUsed = false;
  float FPriority = 0;
  TVector3 FPosition;
  TVector3 FVelocity;
  bool FLoop = false;
  bool FSpatial = false;
  float FVolume = 0;
  float FMinGain = 0;
  float FMaxGain = 0;
  float FPitch = 0;
  TInternalSoundBuffer* FBuffer = nullptr;
  float FReferenceDistance = 0;
  float FMaxDistance = 0;
  std::unique_ptr<TSoundSourceBackend> FBackend;
  bool FBackendIsOpen = false;
};

// Everything one play request needs.
class TPlaySoundParameters {
 public:
  float Priority() const { return FPriority; }
  // 0 .. 1 is stored unchanged; other values warn "Sound priority must be within 0..1 range, but
  // is %f" and store 0 or 1.
  void SetPriority(float Value);

  TInternalSoundBuffer* Buffer = nullptr;
  bool Spatial = false;
  bool Loop = false;
  float Volume = 1.0f;
  float MinGain = 0.0f;
  float MaxGain = 1.0f;
  TVector3 Position;
  float Pitch = 1.0f;
  float ReferenceDistance = 1.0f;
  float MaxDistance = 10000.0f;
  // Seconds.
  float Offset = 0.0f;

 private:
  float FPriority = 0.5f;
};

// The pool of backend sources: hands one out for every sound to be played, reuses finished
// ones, grows up to MaxAllocatedSources and steals the least important one when the new sound
// matters at least as much.
class TSoundAllocator : public TComponent {
  TAVREL_COMPONENT(TSoundAllocator, TComponent)

 public:
  // Installs the default backend (OpenAL).
  TSoundAllocator();
  ~TSoundAllocator() override;

  static constexpr int32_t MinAllocatedSources = 4;
  static constexpr int32_t MaxAllocatedSources = 16;

  TSoundEngineBackend* Backend() const { return FBackend.get(); }
  // The backend context is open and working.
  bool IsContextOpenSuccess() const { return FIsContextOpenSuccess; }

  // A source for a sound of Priority, or nullptr.
  TInternalSoundSource* AllocateSound(float Priority);
  // The periodic check, an application update listener while the context is open.
  void Update(TObject* Sender);

  // The pool (empty while the context is closed or failed).
  int AllocatedSourcesCount() const { return FSources ? static_cast<int>(FSources->size()) : 0; }
  TInternalSoundSource* AllocatedSources(int Index) const { return FSources->at(static_cast<size_t>(Index)).get(); }

 protected:
  // After a successful backend open: the first MinAllocatedSources sources.
  virtual void ContextOpenCore();
  // Releases and frees every source.
  virtual void ContextCloseCore();

  std::unique_ptr<TSoundEngineBackend> FBackend;
  bool FIsContextOpenSuccess = false;

 private:
  std::unique_ptr<std::vector<std::unique_ptr<TInternalSoundSource>>> FSources;
  TTimerValue FLastSoundRefresh = 0;
  bool FListensToUpdate = false;
};

class TSoundEngine : public TSoundAllocator {
  TAVREL_COMPONENT(TSoundEngine, TSoundAllocator)

 public:
  TSoundEngine();
  ~TSoundEngine() override;

  // Log the whole Information at every context open. False.
  static bool LogVerbose;

  // Description of the last context open, several lines and one line.
  const std::string& Information() const { return FInformation; }
  const std::string& InformationSummary() const { return FInformationSummary; }
  // The output device (empty: the default); a change while open reopens the context.
  const std::string& Device() const { return FDevice; }
  void SetDevice(const std::string& Value);
  // False keeps the context from opening any backend; a change while open reopens it.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Master volume, distance model and Doppler factor; a change reaches an open backend at once.
  float Volume() const { return FVolume; }
  void SetVolume(float Value);
  TSoundDistanceModel DistanceModel() const { return FDistanceModel; }
  void SetDistanceModel(TSoundDistanceModel Value);
  float DopplerFactor() const { return FDopplerFactor; }
  void SetDopplerFactor(float Value);
  // The context is open (it may still have failed: IsContextOpenSuccess).
  bool IsContextOpen() const { return FIsContextOpen; }

  void ContextOpen();
  void ContextClose();

  // The cached buffer of Url (made absolute), loaded on a miss; the first load opens the context.
  TInternalSoundBuffer* LoadBuffer(const std::string& Url, TSoundLoading SoundLoading = slComplete,
                                   bool ExceptionOnError = true);
  // One reference less (the last frees the buffer); Buffer becomes nullptr. ESoundBufferNotLoaded
  // for a buffer of another engine (Buffer then stays).
  void FreeBuffer(TInternalSoundBuffer*& Buffer);
  int BuffersCount() const { return static_cast<int>(FBuffers.size()); }
  TInternalSoundBuffer* Buffers(int Index) const { return FBuffers.at(static_cast<size_t>(Index)); }

  // A playing source for the request, or nullptr (no context, no loaded buffer, no free source).
  TInternalSoundSource* PlaySound(const TPlaySoundParameters& Parameters);
  // Plays Sound once, non-spatially, through a playing sound that frees itself when it ends.
  void Play(TTavrelSound* Sound);
  void Play(TTavrelPlayingSound* PlayingSound);
  // Raises "Cannot start new TTavrelPlayingSound playback before previous one finished" when
  // PlayingSound still plays (no source is taken then).
  void Play(TTavrelPlayingSound* PlayingSound, bool Spatial, const TVector3& Position);

  // The default device and what the backend finds; built on first request.
  TSoundDeviceList& Devices();
  void UpdateListener(const TVector3& Position, const TVector3& Direction, const TVector3& Up);
  // The listener of the last UpdateListener.
  const TVector3& ListenerPosition() const { return FListenerPosition; }
  const TVector3& ListenerDirection() const { return FListenerDirection; }
  const TVector3& ListenerUp() const { return FListenerUp; }
  // Pausing closes the context; resuming reopens it when it was open at the pause.
  void SetPaused(bool Value);
  bool Paused() const { return FPaused; }
  // Closes the context and replaces the backend (the device list is rebuilt on demand).
  void SetBackend(std::unique_ptr<TSoundEngineBackend> Backend);

  // Takes --audio-device and --no-sound out of the program's parameters.
  void ParseParameters();
  // 0: Device := Argument; 1: Enabled := false.
  void OptionProc(int32_t OptionNumber, const std::string& Argument);
  // The help text of the sound options.
  std::string ParseParametersHelp();

  // Called with the engine after every context open and close.
  TNotifyEventList& OnOpenClose() { return FOnOpenClose; }

  // Played when a user's interaction (a press on the world) was handled by nothing; none by
  // default. Forgotten when the sound is freed.
  TTavrelSound* InteractionFailedSound() const { return FInteractionFailedSound; }
  void SetInteractionFailedSound(TTavrelSound* Value);

 protected:
  void ContextOpenCore() override;
  void ContextCloseCore() override;

 private:
  void ApplicationResume(TObject* Sender);
  void ApplicationPause(TObject* Sender);
  void ApplicationUserInput(TObject* Sender);
  void DeleteBuffer(size_t Index);

  std::string FInformation;
  std::string FInformationSummary;
  std::string FDevice;
  float FVolume = 1.0f;
  bool FEnabled = true;
  bool FIsContextOpen = false;
  TSoundDistanceModel FDistanceModel = dmInverseDistanceClamped;
  std::vector<TInternalSoundBuffer*> FBuffers;
  std::unique_ptr<TSoundDeviceList> FDevices;
  TNotifyEventList FOnOpenClose;
  bool FResumeToInitialized = false;
  bool FPaused = false;
  TVector3 FListenerPosition{0, 0, 0};
  TVector3 FListenerDirection{0, 0, -1};
  TVector3 FListenerUp{0, 1, 0};
  TTavrelSound* FInteractionFailedSound = nullptr;
  std::unique_ptr<TFreeNotificationObserver> FInteractionFailedSoundObserver;
  float FDopplerFactor = 0.0f;
};

// Sounds ----------------------------------------------------------------------------------------

enum TSoundChange { scAfterBufferCreated, scBeforeBufferDestroyed, scAfterOther };
using TTavrelSoundChangeEvent = TDelegate<void(TTavrelSound* Sender, TSoundChange Change)>;

class TTavrelSoundChangeEventList : public TCallbackList<TTavrelSoundChangeEvent> {
 public:
  // From the last to the first, skipping an index no longer below the count.
  void ExecuteAll(TTavrelSound* Sender, TSoundChange Change);
};

// A sound asset: a sound file by URL with the settings every playback of it shares.
class TTavrelSound : public TTavrelComponent {
  TAVREL_COMPONENT(TTavrelSound, TTavrelComponent)

 public:
  explicit TTavrelSound(TComponent* Owner);
  ~TTavrelSound() override;

  static void Publish(TPropertyTable& T) {
    T.String("Url", &TTavrelSound::Url, &TTavrelSound::SetUrl);
    T.Bool("Stream", &TTavrelSound::Stream, &TTavrelSound::SetStream, false);
    T.Float("Volume", &TTavrelSound::Volume, &TTavrelSound::SetVolume, 1.0f);
    T.Float("Pitch", &TTavrelSound::Pitch, &TTavrelSound::SetPitch, 1.0f);
    T.Float("Priority", &TTavrelSound::Priority, &TTavrelSound::SetPriority, 0.5f);
    T.Float("ReferenceDistance", &TTavrelSound::ReferenceDistance, &TTavrelSound::SetReferenceDistance, 1.0f);
    T.Float("MaxDistance", &TTavrelSound::MaxDistance, &TTavrelSound::SetMaxDistance, 10000.0f);
  }

  const std::string& Url() const { return FUrl; }
  void SetUrl(const std::string& Value);
  bool Stream() const { return FStream; }
  void SetStream(bool Value);
  float Volume() const { return FVolume; }
  void SetVolume(float Value);
  float Pitch() const { return FPitch; }
  void SetPitch(float Value);
  // 0 .. 1.
  float Priority() const { return FPriority; }
  void SetPriority(float Value);
  float ReferenceDistance() const { return FReferenceDistance; }
  void SetReferenceDistance(float Value);
  float MaxDistance() const { return FMaxDistance; }
  void SetMaxDistance(float Value);
  float MinGain() const { return FMinGain; }
  void SetMinGain(float Value);
  float MaxGain() const { return FMaxGain; }
  void SetMaxGain(float Value);

  // The buffer of the current Url, or nullptr.
  TInternalSoundBuffer* InternalBuffer() const { return FBuffer; }
  // Seconds; -1 without a loaded buffer.
  double Duration() const;
  // Frees the buffer (telling the listeners first) and loads the one of Url.
  void ReloadBuffer();

  void AddChangeNotification(const TTavrelSoundChangeEvent& Event);
  void RemoveChangeNotification(const TTavrelSoundChangeEvent& Event);

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;

 protected:
  void Loaded() override;
  void BeforeDestruction() override;
  void DoChange(TSoundChange Change);

 private:
  void Finish();
  // Stores Value and tells the listeners, unless it equals the current value.
  void ChangeFloat(float& Field, float Value);

  std::string FUrl;
  bool FStream = false;
  float FVolume = 1.0f;
  float FPitch = 1.0f;
  float FPriority = 0.5f;
  float FReferenceDistance = 1.0f;
  float FMaxDistance = 10000.0f;
  float FMinGain = 0.0f;
  float FMaxGain = 1.0f;
  TInternalSoundBuffer* FBuffer = nullptr;
  std::unique_ptr<TTavrelSoundChangeEventList> FChangeNotifications;
  bool FFinished = false;
};

// One playback of a TTavrelSound.
class TTavrelPlayingSound : public TComponent {
  TAVREL_COMPONENT(TTavrelPlayingSound, TComponent)

 public:
  explicit TTavrelPlayingSound(TComponent* Owner);
  ~TTavrelPlayingSound() override;

  // What to play (not owned; a freed sound stops the playback and leaves nullptr here). Raises
  // "Cannot change TTavrelPlayingSound.Sound during playback" for a change while playing.
  TTavrelSound* Sound() const { return FSound; }
  void SetSound(TTavrelSound* Value);
  // The object frees itself when the playback ends. Raises "Cannot change
  // TTavrelPlayingSound.FreeOnStop during playback" for a change while playing.
  bool FreeOnStop() const { return FFreeOnStop; }
  void SetFreeOnStop(bool Value);
  // Called when the playback ends.
  TNotifyEvent OnStop;
  bool Loop() const { return FLoop; }
  // Applied to a running playback at once.
  void SetLoop(bool Value);
  // Seconds into the sound where the playback starts.
  float InitialOffset() const { return FInitialOffset; }
  void SetInitialOffset(float Value) { FInitialOffset = Value; }
  // Multipliers of the sound's own values.
  float Volume() const { return FVolume; }
  void SetVolume(float Value) { FVolume = Value; }
  float Pitch() const { return FPitch; }
  void SetPitch(float Value) { FPitch = Value; }
  float Priority() const { return FPriority; }
  void SetPriority(float Value) { FPriority = Value; }

  // A source is bound.
  bool Playing() const { return FInternalSource != nullptr; }
  TInternalSoundSource* InternalSource() const { return FInternalSource; }
  // Releases the source when playing; ends in DoStop.
  void Stop();

  // Calls OnStop, then frees this object when FreeOnStop.
  virtual void DoStop();
  virtual float EffectiveVolume() const;
  virtual float EffectivePitch() const;
  virtual float EffectivePriority() const;

  // Binds Source (used by the engine); raises when a source is already bound.
  void InternalStart(TInternalSoundSource* Source);

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  void SourceRelease(TInternalSoundSource* Sender);
  void SoundChange(TTavrelSound* Sender, TSoundChange Change);
  void Finish();

  TTavrelSound* FSound = nullptr;
  TInternalSoundSource* FInternalSource = nullptr;
  bool FFreeOnStop = false;
  bool FLoop = false;
  float FInitialOffset = 0.0f;
  float FVolume = 1.0f;
  float FPitch = 1.0f;
  float FPriority = 1.0f;
  bool FFinished = false;
};

// The repository and looping channels ---------------------------------------------------------

class TRepoSoundEngine;

// sqrt(Importance) / sqrt(100000), not clamped.
float ImportanceToPriority(uint32_t Importance);

// A continuously playing non-spatial sound that restarts whenever the sound context reopens or
// its sound's buffer is created anew.
class TLoopingChannel : public TComponent {
  TAVREL_COMPONENT(TLoopingChannel, TComponent)

 public:
  TLoopingChannel(TComponent* Owner, TRepoSoundEngine* Engine);
  ~TLoopingChannel() override;

  TTavrelSound* Sound() const { return FSound; }
  void SetSound(TTavrelSound* Value);
  float Volume() const { return FVolume; }
  void SetVolume(float Value) { FVolume = Value; }
  float Pitch() const { return FPitch; }
  void SetPitch(float Value) { FPitch = Value; }
  TInternalSoundSource* AllocatedSource() const { return FAllocatedSource; }
  // Starts the loop when there is a loaded sound and no source yet.
  void AllocateSource();

 protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  void BeforeDestruction() override;

 private:
  void SourceRelease(TInternalSoundSource* Sender);
  void SoundChange(TTavrelSound* Sender, TSoundChange Change);
  void ReleaseSource();

  TRepoSoundEngine* FEngine;
  TInternalSoundSource* FAllocatedSource = nullptr;
  float FVolume = 1.0f;
  float FPitch = 1.0f;
  TTavrelSound* FSound = nullptr;
};

class TRepoSoundEngine : public TSoundEngine {
  TAVREL_COMPONENT(TRepoSoundEngine, TSoundEngine)

 public:
  class TSoundGroup;
  class TSoundInfoBuffer;

  // One named entry of the repository.
  class TSoundInfo {
   public:
    virtual ~TSoundInfo() = default;
    // Name (the required attribute "name"), full name (with the group's), parent group.
    virtual void ReadElement(const pugi::xml_node& Element, TSoundGroup* ParentGroup, const std::string& BaseUrl,
                             TRepoSoundEngine* Engine);
    // The entry that carries the playable sound.
    virtual TSoundInfoBuffer* SoundInfoBuffer() = 0;

    TRepoSoundEngine* Engine() const { return FEngine; }
    const std::string& FullName() const { return FFullName; }
    const std::string& Name() const { return FName; }
    TSoundGroup* ParentGroup() const { return FParentGroup; }

   protected:
    TRepoSoundEngine* FEngine = nullptr;
    std::string FFullName;
    std::string FName;
    TSoundGroup* FParentGroup = nullptr;
  };

  class TSoundInfoBuffer : public TSoundInfo {
   public:
    // Reads the URL (or guesses it from the name), volume, gains, priority and streaming.
    void ReadElement(const pugi::xml_node& Element, TSoundGroup* ParentGroup, const std::string& BaseUrl,
                     TRepoSoundEngine* Engine) override;
    TSoundInfoBuffer* SoundInfoBuffer() override { return this; }
    TTavrelSound* Sound() const { return FSound.get(); }

   private:
    std::unique_ptr<TTavrelSound> FSound;
  };

  using TSoundInfoList = std::vector<std::unique_ptr<TSoundInfo>>;

  class TSoundGroup {
   public:
    std::string FullName;
    // The entries read inside the group (owned by the repository).
    std::vector<TSoundInfo*> Sounds;
  };

  // A named importance level of older repository files.
  struct TImportanceName {
    std::string Name;
    int32_t Value;
  };

  TRepoSoundEngine();
  ~TRepoSoundEngine() override;

  // "max", "level_event", "player", "default_creature", "minor_non_spatial", "default".
  const std::vector<TImportanceName>& SoundImportanceNames() const { return FSoundImportanceNames; }
  // Entry 0 is an empty entry without name or sound.
  const TSoundInfoList& Sounds() const { return FSounds; }
  const std::vector<std::unique_ptr<TSoundGroup>>& Groups() const { return FGroups; }
  // Reads one sound entry (inside ParentGroup when given) and appends it to the repository (and
  // to the group).
  TSoundInfoBuffer* ReadSoundInfo(const pugi::xml_node& Element, TSoundGroup* ParentGroup,
                                  const std::string& BaseUrl);
  // A new, empty group appended to the repository.
  TSoundGroup* AddGroup(const std::string& FullName);
  // The sound of the entry with this full name, or nullptr.
  TTavrelSound* FindSound(const std::string& FullName) const;

  // A new silent channel (volume and pitch 1), owned by the engine.
  TLoopingChannel* AddLoopingChannel();
  int LoopingChannelsCount() const { return static_cast<int>(FLoopingChannels.size()); }
  TLoopingChannel* LoopingChannels(int Index) const { return FLoopingChannels.at(static_cast<size_t>(Index)).get(); }

 protected:
  void ContextOpenCore() override;

 private:
  std::vector<TImportanceName> FSoundImportanceNames;
  TSoundInfoList FSounds;
  std::vector<std::unique_ptr<TSoundGroup>> FGroups;
  std::vector<std::unique_ptr<TLoopingChannel>> FLoopingChannels;
};

// The global engine, made on first use.
TRepoSoundEngine& SoundEngine();
// The global engine when it exists, without making it.
TRepoSoundEngine* SoundEngineIfExists();

// Module initialisation: the Ogg Vorbis reader and TTavrelSound as the design class "Sound".
void RegisterSound();
// Module finalisation: frees the global engine and the sound-format registry.
void FinalizeSound();

}  // namespace tavrel
