// The engine: context, buffer cache, listener, devices, options.
#include "audio/TavrelSoundEngine.h"

#include "audio/TavrelOggVorbis.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelParameters.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

// True logs the full FInformation at each opening, false only the summary.
bool TSoundEngine::LogVerbose = false;

namespace {

// Above zero only while the engine itself destroys buffers.
int BufferFreePermission = 0;

// A scope guard, so the count also drops when an exception leaves the scope; being a counter, it
// allows nesting.
class TBufferFreePermission {
 public:
  TBufferFreePermission() { ++BufferFreePermission; }
  ~TBufferFreePermission() { --BufferFreePermission; }
  TBufferFreePermission(const TBufferFreePermission&) = delete;
  TBufferFreePermission& operator=(const TBufferFreePermission&) = delete;
};

}  // namespace

// TInternalSoundBuffer --------------------------------------------------------------------------

TInternalSoundBuffer::TInternalSoundBuffer(TSoundEngineBackend& Backend, TSoundLoading SoundLoading,
                                           const std::string& Url)
    : FUrl(Url), FSoundLoading(SoundLoading), FBackend(Backend.CreateBuffer(SoundLoading)) {}

TInternalSoundBuffer::~TInternalSoundBuffer() {
  // Only the engine deletes buffers (the destructor is private to it), under its permission.
  ContextClose();
}

// -1 stands for unknown, as the backend buffer is not open.
double TInternalSoundBuffer::Duration() const { return FBackendIsOpen ? FBackend->Duration() : -1; }

// With ExceptionOnError false, a failed load is only logged. The buffer stays cached but closed,
// PlaySound refuses it, and the next opening of the engine's context tries it again.
void TInternalSoundBuffer::ContextOpen(bool ExceptionOnError) {
  if (FBackendIsOpen) return;
  if (ExceptionOnError) {
    FBackend->ContextOpen(FUrl);
    FBackendIsOpen = true;
    return;
  }
  try {
    FBackend->ContextOpen(FUrl);
    FBackendIsOpen = true;
  } catch (const std::exception& E) {
    LogWarning("Sound", Format("Sound file \"%s\" cannot be loaded: %s", UrlForDisplay(FUrl), E.what()));
  }
}

void TInternalSoundBuffer::ContextClose() {
  if (!FBackendIsOpen) return;
  FBackend->ContextClose();
  FBackendIsOpen = false;
}

// TSoundEngine ----------------------------------------------------------------------------------

TSoundEngine::TSoundEngine() {
  TTavrelApplicationProperties* P = ApplicationProperties(true);
  P->OnInitializeJavaActivity().Add(TNotifyEvent(this, &TSoundEngine::ApplicationResume));
  P->OnResume().Add(TNotifyEvent(this, &TSoundEngine::ApplicationResume));
  P->OnPause().Add(TNotifyEvent(this, &TSoundEngine::ApplicationPause));
  P->OnUserInput().Add(TNotifyEvent(this, &TSoundEngine::ApplicationUserInput));
}

TSoundEngine::~TSoundEngine() {
  // Each Add of the constructor needs its Remove here, or an event would call into a destroyed
  // engine. The properties object may not exist at this point.
  if (TTavrelApplicationProperties* P = ApplicationProperties(false)) {
    P->OnInitializeJavaActivity().Remove(TNotifyEvent(this, &TSoundEngine::ApplicationResume));
    P->OnResume().Remove(TNotifyEvent(this, &TSoundEngine::ApplicationResume));
    P->OnPause().Remove(TNotifyEvent(this, &TSoundEngine::ApplicationPause));
    P->OnUserInput().Remove(TNotifyEvent(this, &TSoundEngine::ApplicationUserInput));
  }
  // Comes after the handlers are removed, so a resume event cannot reopen the context, and before
  // the buffers that sources may still refer to are deleted.
  ContextClose();
  {
    TBufferFreePermission Permission;
    while (!FBuffers.empty()) DeleteBuffer(FBuffers.size() - 1);
  }
  FDevices.reset();
}

// Ignores the reference count, which FreeBuffer checks beforehand. The entry leaves the cache
// before the delete, so FBuffers does not hold a dangling pointer while the destructor closes the
// buffer.
void TSoundEngine::DeleteBuffer(size_t Index) {
  TInternalSoundBuffer* B = FBuffers[Index];
  FBuffers.erase(FBuffers.begin() + static_cast<std::ptrdiff_t>(Index));
  delete B;
}

void TSoundEngine::ApplicationResume(TObject*) { SetPaused(false); }
void TSoundEngine::ApplicationPause(TObject*) { SetPaused(true); }
void TSoundEngine::ApplicationUserInput(TObject*) {
  if (FIsContextOpenSuccess) FBackend->NotifyUserInput();
}

// FIsContextOpen means that opening was attempted, FIsContextOpenSuccess that it worked. When a
// device fails, the first is true and the second false, so later PlaySound calls return nullptr
// without trying the device again. While paused, the call does nothing.
void TSoundEngine::ContextOpen() {
  if (FPaused || FIsContextOpen) return;
  FIsContextOpen = true;
  ContextOpenCore();
}

void TSoundEngine::ContextClose() {
  if (!FIsContextOpen) return;
  FIsContextOpen = false;
  ContextCloseCore();
}

void TSoundEngine::ContextOpenCore() {
  if (!FEnabled) {
    FInformation = "Sound initialization aborted: Sound engine is disabled";
    FInformationSummary = "Disabled";
  } else {
    std::string BackendInformation, BackendSummary;
    FIsContextOpenSuccess = FBackend->ContextOpen(FDevice, BackendInformation, BackendSummary);
    if (!FIsContextOpenSuccess) {
      FInformation = "Sound backend initialization failed:\r\n" + BackendInformation;
      FInformationSummary = "Failed: " + BackendSummary;
    } else {
      FInformation = "Sound backend initialized successfully:\r\n" + BackendInformation + "\r\n\r\n" +
                     Format("Allocated sound sources: min %d, max %d\r\n\r\nLibrary to decode OggVorbis available: %s",
                            MinAllocatedSources, MaxAllocatedSources, VorbisFileInitialized() ? "True" : "False");
      FInformationSummary = "Initialized: " + BackendSummary;
      try {
        // While the context is closed the setters only store their values, so they are all handed
        // to the backend here.
        FBackend->SetVolume(FVolume);
        FBackend->SetDistanceModel(FDistanceModel);
        FBackend->SetDopplerFactor(FDopplerFactor);
        FBackend->SetListener(FListenerPosition, FListenerDirection, FListenerUp);
        TSoundAllocator::ContextOpenCore();
        // False, so that one unreadable file costs a warning and not the whole context.
        for (size_t I = 0; I < FBuffers.size(); ++I) FBuffers[I]->ContextOpen(false);
      } catch (...) {
        // The full ContextClose resets both flags and closes sources, buffers and backend, so that
        // a later ContextOpen starts afresh.
        ContextClose();
        throw;
      }
    }
  }
  if (LogVerbose)
    LogWriteMultiline("Sound", FInformation);
  else
    LogWrite("Sound", FInformationSummary + " (for more info: TSoundEngine.LogVerbose:=true)");
  // Handlers are also called after a failed or disabled opening, so they cannot take a working
  // context for granted.
  FOnOpenClose.CallAll(this);
}

void TSoundEngine::ContextCloseCore() {
  if (FIsContextOpenSuccess) {
    // The reverse of opening: sources go first because they refer to buffers, and the backend's
    // context goes last because both depend on it.
    TSoundAllocator::ContextCloseCore();
    for (size_t I = 0; I < FBuffers.size(); ++I) FBuffers[I]->ContextClose();
    // The context counts as closed also when the backend's close raises.
    FIsContextOpenSuccess = false;
    FBackend->ContextClose();
  }
  LogWrite("Sound", "Sound backend closed");
  FOnOpenClose.CallAll(this);
}

// Every call adds one reference that needs its own FreeBuffer. A cached buffer is returned as it
// is, so SoundLoading and ExceptionOnError have no effect then: a sound first loaded with
// slComplete stays complete when asked for with slStreaming.
TInternalSoundBuffer* TSoundEngine::LoadBuffer(const std::string& Url, TSoundLoading SoundLoading,
                                               bool ExceptionOnError) {
  ContextOpen();
  // The cache compares absolute URLs, so a relative and a full spelling of the same file share one
  // buffer.
  const std::string FullUrl = MakeAbsoluteUrl(Url);
  for (TInternalSoundBuffer* B : FBuffers)
    if (B->Url() == FullUrl) {
      ++B->FReferences;
      if (LogSoundLoading)
        LogWrite("Sound", Format("Loaded sound buffer \"%s\" from cache, now it has %d references",
                                 UrlForDisplay(FullUrl), B->FReferences));
      return B;
    }
  TInternalSoundBuffer* B = new TInternalSoundBuffer(*FBackend, SoundLoading, FullUrl);
  B->FReferences = 1;
  FBuffers.push_back(B);
  // Without a working context the buffer stays closed until ContextOpenCore opens it.
  if (FIsContextOpenSuccess) B->ContextOpen(ExceptionOnError);
  return B;
}

// Clears the caller's pointer even when other references keep the buffer alive. With two
// references, the first call leaves one and the second deletes the buffer. A null pointer is
// ignored; one that is not in the cache raises ESoundBufferNotLoaded.
void TSoundEngine::FreeBuffer(TInternalSoundBuffer*& Buffer) {
  if (!Buffer) return;
  size_t Index = 0;
  while (Index < FBuffers.size() && FBuffers[Index] != Buffer) ++Index;
  if (Index == FBuffers.size())
    throw ESoundBufferNotLoaded(
        Format("Sound buffer \"%s\" not loaded by this sound engine", UrlForDisplay(Buffer->Url())));
  if (--Buffer->FReferences == 0) {
    TBufferFreePermission Permission;
    DeleteBuffer(Index);
  }
  Buffer = nullptr;
}

// Returns nullptr when there is no working context, when the buffer is missing or failed to load,
// or when no source can be had for this priority. Callers must expect that.
TInternalSoundSource* TSoundEngine::PlaySound(const TPlaySoundParameters& Parameters) {
  ContextOpen();
  if (!FIsContextOpenSuccess || !Parameters.Buffer || !Parameters.Buffer->BackendIsOpen()) return nullptr;
  TInternalSoundSource* S = AllocateSound(Parameters.Priority());
  if (!S) return nullptr;
  S->SetBuffer(Parameters.Buffer);
  S->SetLoop(Parameters.Loop);
  S->SetPitch(Parameters.Pitch);
  S->SetVolume(Parameters.Volume);
  S->SetMinGain(Parameters.MinGain);
  S->SetMaxGain(Parameters.MaxGain);
  S->SetSpatial(Parameters.Spatial);
  S->SetPosition(Parameters.Position);
  S->SetReferenceDistance(Parameters.ReferenceDistance);
  S->SetMaxDistance(Parameters.MaxDistance);
  // Comes last, so that the sound starts with its own volume, pitch and position and not those of
  // the source's previous sound.
  S->Backend()->Play(true, static_cast<double>(Parameters.Offset));
  return S;
}

// The device name is read only while opening, so an open context is closed under the old name and
// reopened under the new one. Otherwise the name just waits for the next opening.
void TSoundEngine::SetDevice(const std::string& Value) {
  if (Value == FDevice) return;
  if (FIsContextOpen) {
    ContextClose();
    FDevice = Value;
    ContextOpen();
  } else {
    FDevice = Value;
  }
}

// Disabling still ends in ContextOpen, which takes the disabled branch and leaves FIsContextOpen
// true. That is why enabling later reopens the backend at once.
void TSoundEngine::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  if (FIsContextOpen) {
    ContextClose();
    FEnabled = Value;
    ContextOpen();
  } else {
    FEnabled = Value;
  }
}

void TSoundEngine::SetVolume(float Value) {
  FVolume = Value;
  if (FIsContextOpenSuccess) FBackend->SetVolume(Value);
}

void TSoundEngine::SetDistanceModel(TSoundDistanceModel Value) {
  FDistanceModel = Value;
  if (FIsContextOpenSuccess) FBackend->SetDistanceModel(Value);
}

void TSoundEngine::SetDopplerFactor(float Value) {
  FDopplerFactor = Value;
  if (FIsContextOpenSuccess) FBackend->SetDopplerFactor(Value);
}

// Detected at first use and kept until SetBackend discards the list, which ends the life of the
// returned reference. The default device, with the empty name, comes first.
TSoundDeviceList& TSoundEngine::Devices() {
  if (!FDevices) {
    FDevices = std::make_unique<TSoundDeviceList>();
    FDevices->Add("", "Default Device");
    FBackend->DetectDevices(*FDevices);
  }
  return *FDevices;
}

void TSoundEngine::UpdateListener(const TVector3& Position, const TVector3& Direction, const TVector3& Up) {
  FListenerPosition = Position;
  FListenerDirection = Direction;
  FListenerUp = Up;
  if (FIsContextOpenSuccess) FBackend->SetListener(Position, Direction, Up);
}

void TSoundEngine::SetInteractionFailedSound(TTavrelSound* Value) {
  if (FInteractionFailedSound == Value) return;
  if (!FInteractionFailedSoundObserver) {
    FInteractionFailedSoundObserver = std::make_unique<TFreeNotificationObserver>(nullptr);
    // The observer clears the pointer when the sound is freed elsewhere, so the engine does not
    // keep a dangling one.
    FInteractionFailedSoundObserver->OnFreeNotification = TFreeNotificationObserver::TFreeNotificationEvent::FromCallable(
        this, [this](TFreeNotificationObserver*) { FInteractionFailedSound = nullptr; });
  }
  FInteractionFailedSound = Value;
  FInteractionFailedSoundObserver->SetObserved(Value);
}

void TSoundEngine::SetPaused(bool Value) {
  if (Value == FPaused) return;
  // Must be set before ContextOpen below, which returns at once while FPaused is true.
  FPaused = Value;
  if (Value) {
    // Remembers whether there is anything to restore: a context that was open before the pause is
    // reopened on resume, one that was never opened stays closed.
    FResumeToInitialized = FIsContextOpen;
    ContextClose();
  } else if (FResumeToInitialized) {
    ContextOpen();
  }
}

// Leaves the context closed; the next ContextOpen uses the new backend.
void TSoundEngine::SetBackend(std::unique_ptr<TSoundEngineBackend> Backend) {
  ContextClose();
  FDevices.reset();
  // The cached buffers get backend buffers of the new backend (they are closed now).
  for (TInternalSoundBuffer* B : FBuffers) B->FBackend.reset();
  // Destroys the previous backend, so its buffers, which hold a pointer to it, had to be released
  // before.
  FBackend = std::move(Backend);
  for (TInternalSoundBuffer* B : FBuffers) B->FBackend = FBackend->CreateBuffer(B->FSoundLoading);
}

void TSoundEngine::ParseParameters() {
  static const std::vector<TCommandLineOption> Options = {
      {0, "audio-device", RequiredArgument},
      {0, "no-sound", NoArgument},
  };
  // The lambda captures nothing and gets the engine through Data, which is the this passed below.
  Parameters().ParseOptions(
      Options,
      [](int32_t OptionNumber, bool, const std::string& Argument, const TSeparateArgs&, void* Data) {
        static_cast<TSoundEngine*>(Data)->OptionProc(OptionNumber, Argument);
      },
      this, true);
}

// OptionNumber is the position in the Options list of ParseParameters, so both must change
// together; an entry without a case here ends in EInternalError.
void TSoundEngine::OptionProc(int32_t OptionNumber, const std::string& Argument) {
  switch (OptionNumber) {
    case 0:
      SetDevice(Argument);
      break;
    case 1:
      SetEnabled(false);
      break;
    default:
      throw EInternalError("TavrelSoundEngine.OptionProc");
  }
}

std::string TSoundEngine::ParseParametersHelp() {
  std::string Result =
      "  --audio-device DEVICE-NAME\r\n"
      "                        Choose sound output device.\r\n";
  // Asking for the help text therefore runs device detection if the list does not exist yet.
  TSoundDeviceList& List = Devices();
  Result += Format("                        Available devices (%d):", List.Count()) + "\r\n";
  for (const auto& D : List) {
    Result += "                          " + D->Caption;
    // For the default device the empty name differs from "Default Device", so the line ends in
    // (internal name: "").
    if (D->Name != D->Caption) Result += " (internal name: \"" + D->Name + "\")";
    Result += "\r\n";
  }
  Result += "  --no-sound            Turn off sound.";
  return Result;
}

}  // namespace tavrel
