// The OpenAL backend: device, context, listener, whole buffers and sources.
#include "audio/TavrelOpenALBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio/TavrelInternalOpenAL.h"
#include "audio/TavrelSoundEngine.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

std::unique_ptr<TSoundEngineBackend> CreateOpenALSoundEngineBackend() {
  return std::make_unique<TOpenALSoundEngineBackend>();
}

void UseOpenALSoundBackend() { SoundEngine().SetBackend(CreateOpenALSoundEngineBackend()); }

// Loads the library if nothing has asked for it yet.
bool OpenALLibraryAvailable() { return OpenAL().Loaded(); }

// Replaces the function pointers inside the one shared table, so references to it stay valid.
// Devices, contexts, buffers and sources made through the old library must be gone before this is
// called.
void OpenALLibraryReload(int WaitMilliseconds) {
  OpenAL().Unload();
  if (WaitMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(WaitMilliseconds));
  OpenAL().Load();
}

ALenum ALDataFormat(uint32_t Channels, TSoundDataFormat DataFormat) {
  // Any format other than sfPcm8 is passed on as 16-bit.
  if (Channels == 1) return DataFormat == sfPcm8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  if (Channels == 2) return DataFormat == sfPcm8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
  throw ESoundFileError(Format("OpenAL backend supports only 1 or 2 channels (got %d)", Channels));
}

// Engine backend --------------------------------------------------------------------------------

void TOpenALSoundEngineBackend::ParseVersion(const std::string& Version, int32_t& Major, int32_t& Minor) {
  Major = 0;
  Minor = 0;
  const size_t Dot = Version.find('.');
  if (Dot == std::string::npos) return;
  // For "1.1 ALSOFT 1.19.1" the dot is at 1 and the blank at 3, so the texts are "1" and "1". The
  // search for the blank starts after the dot, and without a blank the minor number runs to the
  // end of the text.
  const size_t Blank = Version.find(' ', Dot + 1);
  const std::string MajorText = Trim(Version.substr(0, Dot));
  const std::string MinorText =
      Trim(Blank == std::string::npos ? Version.substr(Dot + 1) : Version.substr(Dot + 1, Blank - Dot - 1));
  // Both numbers are parsed into locals first, so a text such as "1.x" leaves 0, 0 and not 1, 0.
  int32_t A, B;
  if (!TryStrToInt(MajorText, A) || !TryStrToInt(MinorText, B)) return;
  Major = A;
  Minor = B;
}

// Reports an OpenAL failure by returning false with the message in both texts. Only EOpenALError
// and its descendants, which include the errors from CheckALC, are turned into a result; other
// exceptions pass on to the caller.
bool TOpenALSoundEngineBackend::ContextOpen(const std::string& Device, std::string& Information,
                                            std::string& InformationSummary) {
  // A change of device reloads the library, but only once an earlier open has succeeded. This has
  // to come before any call through the table, since it replaces the pointers.
  if (FOpenedOnce && Device != FLastDevice) OpenALLibraryReload();
  bool Result = false;
  Information.clear();
  InformationSummary.clear();
  FVersionMajor = 0;
  FVersionMinor = 0;
  FVersion11 = false;
  // Now() counts from here, so play start times stored by sources under an earlier open do not
  // carry over.
  FStartTime = ReadTimer();
  TOpenALLibrary& AL = OpenAL();
  try {
    if (!AL.Loaded()) throw EOpenALInitError("OpenAL library is not available");
    // A null name asks OpenAL for the default device.
    FDevice = AL.alcOpenDevice(Device.empty() ? nullptr : Device.c_str());
    if (!FDevice) {
      std::string Message = Format("OpenAL audio device \"%s\" is not available", Device);
      if (Device.empty())
        Message +=
            ".\r\nNote: It seems that even the default audio device is unavailable. Please check that you have all "
            "the necessary OpenAL DLL files present (alongside the exe file, or on $PATH). In case of standard "
            "Windows OpenAL implementation, you should have OpenAL32.dll and wrap_oal.dll present.";
      throw EOpenALError(Message);
    }
    FContext = AL.alcCreateContext(FDevice, nullptr);
    CheckALC(FDevice, "initializing OpenAL (alcCreateContext)");
    // Covers a null context that came without an error code, which CheckALC would let through.
    if (!FContext) throw EOpenALError("OpenAL error ALC_xxx at initializing OpenAL (alcCreateContext) : no context");
    AL.alcMakeContextCurrent(FContext);
    CheckALC(FDevice, "initializing OpenAL (alcMakeContextCurrent)");

    const char* Version = AL.alGetString(AL_VERSION);
    const std::string VersionText = Version ? Version : "";
    ParseVersion(VersionText, FVersionMajor, FVersionMinor);
    // True for 1.1 and for 2.0, false for 1.0 and for a version that did not parse (0, 0).
    FVersion11 = FVersionMajor > 1 || (FVersionMajor == 1 && FVersionMinor >= 1);
    auto Text = [&](ALenum Name) {
      const char* S = AL.alGetString(Name);
      return std::string(S ? S : "");
    };
    Result = true;
    Information = Format("OpenAL version: %s (major: %d, minor: %d)\r\nRenderer: %s\r\nVendor: %s\r\nExtensions: %s",
                         VersionText, FVersionMajor, FVersionMinor, Text(AL_RENDERER), Text(AL_VENDOR),
                         Text(AL_EXTENSIONS));
    InformationSummary = Format("OpenAL %d.%d", FVersionMajor, FVersionMinor);
    // Remembered only after full success, so a failed open does not change the device that the
    // next open is compared with.
    FOpenedOnce = true;
    FLastDevice = Device;
  } catch (const EOpenALError& E) {
    Information = E.Message();
    InformationSummary = E.Message();
    Result = false;
    // Nothing stays open after a failed open: a context that was made, then the device.
    if (FContext) {
      // The context is detached before it is destroyed, and the device comes last because OpenAL
      // refuses to close one that still has a context.
      AL.alcMakeContextCurrent(nullptr);
      AL.alcDestroyContext(FContext);
      FContext = nullptr;
    }
    if (FDevice) {
      AL.alcCloseDevice(FDevice);
      FDevice = nullptr;
    }
  }
  return Result;
}

void TOpenALSoundEngineBackend::ContextClose() {
  TOpenALLibrary& AL = OpenAL();
  if (!AL.Loaded()) return;
  CheckALC(FDevice, "right before closing OpenAL context");
  if (FContext) {
    // The implementation is asked while the context is still current, since alGetString needs one.
    // The sample implementation gets its context destroyed without the detaching call.
    if (!OpenALSampleImplementation()) AL.alcMakeContextCurrent(nullptr);
    AL.alcDestroyContext(FContext);
    FContext = nullptr;
    CheckALC(FDevice, "closing OpenAL context");
  }
  if (FDevice) {
    AL.alcCloseDevice(FDevice);
    FDevice = nullptr;
  }
}

// The class chosen here decides how a source later handles the buffer: SetBuffer, Play and
// ApplyLoop recognise it by dynamic_cast.
std::unique_ptr<TSoundBufferBackend> TOpenALSoundEngineBackend::CreateBuffer(TSoundLoading SoundLoading) {
  switch (SoundLoading) {
    case slComplete:
      return std::make_unique<TOpenALSoundBufferBackend>(this);
    case slStreaming:
      return std::make_unique<TOpenALStreamBufferBackend>(this);
  }
  // Reached only with a value outside the enumeration.
  throw EInternalError("TOpenALSoundEngineBackend.CreateBuffer: Invalid SoundLoading");
}

std::unique_ptr<TSoundSourceBackend> TOpenALSoundEngineBackend::CreateSource() {
  return std::make_unique<TOpenALSoundSourceBackend>(this);
}

void TOpenALSoundEngineBackend::DetectDevices(TSoundDeviceList& Devices) {
  TOpenALLibrary& AL = OpenAL();
  if (!AL.Loaded()) {
    LogWarning("Sound", "OpenAL is not available, cannot list available audio devices");
    return;
  }
  if (AL.alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT")) {
    const char* P = AL.alcGetString(nullptr, AL.DeviceSpecifier);
    // The names come as one block, each ended by a zero, with an empty name closing the list. For
    // "A", "BC" the pointer moves by 2, then by 3, and then meets the closing zero.
    while (P && *P) {
      const std::string Name = P;
      Devices.Add(Name, Name);
      P += Name.size() + 1;
    }
    return;
  }
  LogWarning("Sound",
             "OpenAL does not support getting the list of available audio devices (missing ALC_ENUMERATION_EXT), "
             "probably old OpenAL.");
  if (OpenALSampleImplementation()) {
    static const char* const Short[] = {"native", "sdl", "esd", "alsa", "waveout", "null"};
    static const char* const Captions[] = {"Operating System Native",
                                           "SDL (Simple DirectMedia Layer)",
                                           "Esound (Enlightened Sound Daemon)",
                                           "ALSA (Advanced Linux Sound Architecture)",
                                           "WAVE File Output",
                                           "Null Device (No Output)"};
    // The sample implementation takes a device as a Lisp-like expression; the first entry becomes
    // '(( devices '(native) )). The two arrays run in parallel and must keep the same length as
    // the loop bound.
    for (int I = 0; I < 6; ++I) Devices.Add(std::string("'(( devices '(") + Short[I] + ") ))", Captions[I]);
  }
}

void TOpenALSoundEngineBackend::SetVolume(float Value) { OpenAL().alListenerf(AL_GAIN, Value); }

void TOpenALSoundEngineBackend::SetDistanceModel(TSoundDistanceModel Value) {
  // The linear model exists only from OpenAL 1.1 on, so an older version gets the inverse model
  // instead. FVersion11 is set by ContextOpen, so the choice is meaningful only after it.
  const ALenum Model =
      Value == dmLinearDistanceClamped && FVersion11 ? AL_LINEAR_DISTANCE_CLAMPED : AL_INVERSE_DISTANCE_CLAMPED;
  OpenAL().alDistanceModel(Model);
}

void TOpenALSoundEngineBackend::SetDopplerFactor(float Value) { OpenAL().alDopplerFactor(Value); }

void TOpenALSoundEngineBackend::SetListener(const TVector3& Position, const TVector3& Direction, const TVector3& Up) {
  const ALfloat P[3] = {Position.X, Position.Y, Position.Z};
  // OpenAL expects the six orientation values in this order: the viewing direction, then the up
  // vector.
  const ALfloat O[6] = {Direction.X, Direction.Y, Direction.Z, Up.X, Up.Y, Up.Z};
  OpenAL().alListenerfv(AL_POSITION, P);
  OpenAL().alListenerfv(AL_ORIENTATION, O);
}

// Whole buffers ---------------------------------------------------------------------------------

void TOpenALSoundBufferBackend::LoadSoundFileData(TSoundFile& SoundFile) {
  TOpenALLibrary& AL = OpenAL();
  AL.alGenBuffers(1, &FALBuffer);
  // ALDataFormat raises for anything but 1 or 2 channels, after the buffer name has been
  // generated. The name is given back and set to 0, so that ContextClose does not delete it a
  // second time.
  try {
    const ALenum Format = ALDataFormat(SoundFile.Channels(), SoundFile.DataFormat());
    AL.alBufferData(FALBuffer, Format, SoundFile.Data(), static_cast<ALsizei>(SoundFile.DataSize()),
                    static_cast<ALsizei>(std::lround(SoundFile.Frequency())));
  } catch (...) {
    AL.alDeleteBuffers(1, &FALBuffer);
    FALBuffer = 0;
    throw;
  }
}

void TOpenALSoundBufferBackend::ContextClose() {
  // 0 marks that there is no buffer, which makes a repeated call harmless, such as the one from
  // the destructor after an explicit close.
  if (FALBuffer != 0) {
    OpenAL().alDeleteBuffers(1, &FALBuffer);
    FALBuffer = 0;
  }
}

// Sources ---------------------------------------------------------------------------------------

TOpenALSoundSourceBackend::~TOpenALSoundSourceBackend() { FreeStreaming(); }

void TOpenALSoundSourceBackend::ContextOpen() {
  TOpenALLibrary& AL = OpenAL();
  // OpenAL keeps an error until it is read, so an older one is raised here and cannot be mistaken
  // for a failure to create the source.
  CheckAL("Checking before TOpenALSoundSourceBackend.ContextOpen");
  AL.alGenSources(1, &FALSource);
  // A zero direction makes the source radiate equally to all sides.
  AL.alSource3f(FALSource, AL_DIRECTION, 0, 0, 0);
  AL.alSourcef(FALSource, AL_CONE_OUTER_GAIN, 0);
  const ALenum Error = AL.alGetError();
  // This code is taken to mean that OpenAL has run out of sources, and it gets its own exception
  // so that the caller can tell it from a real error. FALSourceExists stays false in both failing
  // cases.
  if (Error == AL_INVALID_VALUE) {
    FALSource = 0;
    throw ENoMoreSources("No more sound sources available");
  }
  if (Error != AL_NO_ERROR) {
    FALSource = 0;
    throw EALError(Error, "OpenAL error AL_xxx at creation of sound : " + ALErrorText(Error));
  }
  FALSourceExists = true;
}

void TOpenALSoundSourceBackend::FreeStreaming() {
  // Ends and joins the feed thread, empties the source's queue.
  FStreaming.reset();
}

void TOpenALSoundSourceBackend::ContextClose() {
  // Streaming goes first: its feed thread uses the source, and its buffers are on the source's
  // queue.
  FreeStreaming();
  if (FALSourceExists) {
    OpenAL().alDeleteSources(1, &FALSource);
    FALSourceExists = false;
    FALSource = 0;
  }
}

bool TOpenALSoundSourceBackend::PlayingOrPaused() {
  // Starts at 0, which is neither state, so the answer is false if OpenAL writes nothing.
  ALint State = 0;
  OpenAL().alGetSourcei(FALSource, AL_SOURCE_STATE, &State);
  return State == AL_PLAYING || State == AL_PAUSED;
}

// Starts the assigned buffer in the way its class asks for and notes the start time that GetOffset
// works from. A streamed sound starts through FStreaming, a whole one directly on the source.
// Without a buffer nothing happens.
void TOpenALSoundSourceBackend::Play(bool BufferChangedRecently, double InitialOffset) {
  TOpenALLibrary& AL = OpenAL();
  if (FSpatial && FBuffer && FBuffer->Channels() > 1)
    LogWarningFormatNoCategory(
        "Stereo sound files are *never* played as spatial by OpenAL. Convert sound file \"%s\" to mono (e.g. by "
        "Audacity or SOX).",
        UrlForDisplay(FBuffer->Url()));
  double StartedOffset = 0;
  if (!FBuffer) return;
  if (dynamic_cast<TOpenALStreamBufferBackend*>(FBuffer)) {
    if (!FStreaming) return;
    // The feed thread must be down before TopUp, as both work on the same buffers and decoder.
    // PlaySource comes before the new thread because it lifts the ban on restarts that StopSource
    // set.
    FStreaming->StopFeedThread();
    // The loop flag comes after the buffer: a looping sound shorter than the queue gets its
    // further passes queued now, so that its first end is not a gap.
    FStreaming->TopUp();
    FStreaming->PlaySource();
    FStreaming->StartFeedThread();
    if (InitialOffset > 0)
      LogWarningFormatOnce(FStreamingOffsetWarningDone,
                           "Starting streaming sound with non-zero offset is not supported by OpenAL backend. Sound "
                           "\"%s\" will be played from the beginning.",
                           UrlForDisplay(FBuffer->Url()));
  } else if (auto* B = dynamic_cast<TOpenALSoundBufferBackend*>(FBuffer)) {
    // Waits until the source reports the new buffer, at most 100 times 10 ms, about one second.
    // After that the sound is started regardless.
    if (BufferChangedRecently && B->ALBuffer() != 0) {
      CheckAL("TOpenALSoundSourceBackend.Play");
      // The assignment shows at once in OpenAL Soft; others may need a moment. Bounded, so that
      // starting a sound never hangs on an implementation that never reports it.
      for (int Try = 0; Try < 100; ++Try) {
        ALint Current = 0;
        AL.alGetSourcei(FALSource, AL_BUFFER, &Current);
        if (static_cast<ALuint>(Current) == B->ALBuffer()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (InitialOffset > 0) {
      StartedOffset = InitialOffset;
      SetOffset(static_cast<float>(InitialOffset));
    }
    AL.alSourcePlay(FALSource);
  } else {
    throw EInternalError(Format("Cannot play buffer class type %s", typeid(*FBuffer).name()));
  }
  // Moves the start back by the real time that the offset would have taken. With offset 3 and
  // pitch 2 the start lies 1.5 seconds in the past, and GetOffset then computes 1.5 * 2 = 3.
  FPlayStart = Engine()->Now() - StartedOffset / std::max(FPitch, 0.001f);
}

void TOpenALSoundSourceBackend::Stop() {
  // A streamed source has to be stopped through FStreaming, otherwise the feed thread would take
  // it for a source that ran dry and start it again.
  if (FStreaming)
    FStreaming->StopSource();
  else
    OpenAL().alSourceStop(FALSource);
}

void TOpenALSoundSourceBackend::SetPosition(const TVector3& Value) {
  // Stored even while the sound is not spatial, so that SetSpatial(true) can put it back.
  FPosition = Value;
  if (FSpatial) OpenAL().alSource3f(FALSource, AL_POSITION, Value.X, Value.Y, Value.Z);
}

void TOpenALSoundSourceBackend::SetVelocity(const TVector3& Value) {
  FVelocity = Value;
  if (FSpatial) OpenAL().alSource3f(FALSource, AL_VELOCITY, Value.X, Value.Y, Value.Z);
}

void TOpenALSoundSourceBackend::ApplyLoop() {
  // A streamed buffer loops by rewinding its decoder, never through OpenAL.
  const bool Streamed = dynamic_cast<TOpenALStreamBufferBackend*>(FBuffer) != nullptr;
  // With AL_LOOPING on, OpenAL would repeat the queue without releasing its buffers, and the feed
  // thread would get none to refill. Without a buffer the cast gives null and the flag is passed
  // on as it is.
  OpenAL().alSourcei(FALSource, AL_LOOPING, !Streamed && FLoop.load() ? AL_TRUE : AL_FALSE);
}

void TOpenALSoundSourceBackend::SetLoop(bool Value) {
  // Stored before ApplyLoop, which reads it. For a streamed sound this store is what counts: the
  // feed thread looks at the flag when the data ends.
  FLoop.store(Value);
  ApplyLoop();
}

// A sound that is not spatial is pinned to the listener: its position is relative, at zero, with
// no fading by distance. FPosition and FVelocity keep the real values meanwhile.
void TOpenALSoundSourceBackend::SetSpatial(bool Value) {
  TOpenALLibrary& AL = OpenAL();
  FSpatial = Value;
  AL.alSourcei(FALSource, AL_SOURCE_RELATIVE, Value ? AL_FALSE : AL_TRUE);
  if (!Value) {
    AL.alSourcef(FALSource, AL_ROLLOFF_FACTOR, 0);
    AL.alSource3f(FALSource, AL_POSITION, 0, 0, 0);
    AL.alSource3f(FALSource, AL_VELOCITY, 0, 0, 0);
  } else {
    AL.alSourcef(FALSource, AL_ROLLOFF_FACTOR, 1);
    // The setters pass a value on to OpenAL only when FSpatial is true, so they work here because
    // it was set above.
    SetPosition(FPosition);
    SetVelocity(FVelocity);
    SetReferenceDistance(FReferenceDistance);
    SetMaxDistance(FMaxDistance);
  }
}

void TOpenALSoundSourceBackend::SetVolume(float Value) { OpenAL().alSourcef(FALSource, AL_GAIN, Value); }
void TOpenALSoundSourceBackend::SetMinGain(float Value) { OpenAL().alSourcef(FALSource, AL_MIN_GAIN, Value); }
void TOpenALSoundSourceBackend::SetMaxGain(float Value) { OpenAL().alSourcef(FALSource, AL_MAX_GAIN, Value); }

// Replaces the buffer and, for a streamed one, opens the file and fills the queue at once. OpenAL
// refuses to change the buffer of a playing or paused source, so the source should be stopped
// first.
void TOpenALSoundSourceBackend::SetBuffer(TSoundBufferBackend* Value) {
  TOpenALLibrary& AL = OpenAL();
  // The old stream ends before FBuffer changes, since its thread and queue still belong to the old
  // buffer.
  FreeStreaming();
  FBuffer = Value;
  if (!Value) {
    AL.alSourcei(FALSource, AL_BUFFER, 0);
  } else if (auto* B = dynamic_cast<TOpenALSoundBufferBackend*>(Value)) {
    // Needs the new FBuffer, because the class of the buffer decides whether OpenAL may loop it.
    ApplyLoop();
    AL.alSourcei(FALSource, AL_BUFFER, static_cast<ALint>(B->ALBuffer()));
  } else if (auto* S = dynamic_cast<TOpenALStreamBufferBackend*>(Value)) {
    ApplyLoop();
    // A queue only goes onto a source without a static buffer.
    AL.alSourcei(FALSource, AL_BUFFER, 0);
    try {
      FStreaming = std::make_unique<TOpenALStreaming>(this, S);
    } catch (const ESoundFileError& E) {
      LogWarning("Sound", Format("Sound file \"%s\" cannot be loaded (with streaming): %s", UrlForDisplay(S->Url()),
                                 E.Message()));
      FBuffer = nullptr;
      AL.alSourcei(FALSource, AL_BUFFER, 0);
    }
  } else {
    throw EInternalError(Format("Cannot assign buffer class type %s", typeid(*Value).name()));
  }
}

void TOpenALSoundSourceBackend::SetPitch(float Value) {
  // Written as a negated test so that NaN is reported too. NaN, zero and negative values all
  // become 0.001, which keeps the division below finite; a value between 0 and 0.001 is raised
  // without a warning.
  if (!(Value > 0)) LogWarningFormatNoCategory("Invalid pitch value %f, should be > 0", Value);
  const float P = Value > 0.001f ? Value : 0.001f;
  // The play position stays continuous.
  const double Offset = FBuffer ? GetOffset() : 0.0;
  FPitch = P;
  FPlayStart = Engine()->Now() - Offset / P;
  OpenAL().alSourcef(FALSource, AL_PITCH, P);
}

void TOpenALSoundSourceBackend::SetReferenceDistance(float Value) {
  FReferenceDistance = Value;
  if (FSpatial) OpenAL().alSourcef(FALSource, AL_REFERENCE_DISTANCE, Value);
}

void TOpenALSoundSourceBackend::SetMaxDistance(float Value) {
  FMaxDistance = Value;
  if (FSpatial) OpenAL().alSourcef(FALSource, AL_MAX_DISTANCE, Value);
}

// Asks OpenAL for a whole buffer on version 1.1 or later. In other cases the position is worked
// out from the clock, the start time and the pitch, so it is an estimate.
float TOpenALSoundSourceBackend::GetOffset() {
  if (!FBuffer) {
    LogWarningNoCategory("TOpenALSoundSourceBackend.GetOffset called with FBuffer = nil, should not happen");
    return 0;
  }
  const bool Whole = dynamic_cast<TOpenALSoundBufferBackend*>(FBuffer) != nullptr;
  if (Engine()->Version11() && Whole) {
    ALfloat Seconds = 0;
    OpenAL().alGetSourcef(FALSource, AL_SEC_OFFSET, &Seconds);
    return Seconds;
  }
  if (!PlayingOrPaused()) return 0;
  double Result = (Engine()->Now() - FPlayStart) * FPitch;
  const double Duration = FBuffer->Duration();
  // Wraps the position of a looping sound: 25 seconds into a sound of 10 seconds gives 5. A
  // duration of 0 means unknown, and then nothing is wrapped.
  if (Duration != 0) Result = FloatModuloPositive(Result, Duration);
  return static_cast<float>(Result);
}

void TOpenALSoundSourceBackend::SetOffset(float Value) {
  // Streamed sounds and versions before 1.1 ignore the call; the warning flags are members, so
  // each source keeps its own.
  if (dynamic_cast<TOpenALStreamBufferBackend*>(FBuffer)) {
    LogWarningOnce(FStreamingOffsetWarningDone, "TOpenALSoundSourceBackend.SetOffset is not supported for streaming sounds");
    return;
  }
  if (!Engine()->Version11()) {
    LogWarningOnce(FOldVersionOffsetWarningDone, "TOpenALSoundSourceBackend.SetOffset is not supported for OpenAL < 1.1");
    return;
  }
  TOpenALLibrary& AL = OpenAL();
  // Clears an older error with no more than a warning, so that the code read after the next call
  // belongs to that call.
  CheckAL("Checking before TOpenALSoundSourceBackend.SetOffset work", true);
  AL.alSourcef(FALSource, AL_SEC_OFFSET, Value);
  const ALenum Error = AL.alGetError();
  // OpenAL rejects an offset outside the sound with this code. It is only logged and playback goes
  // on, while any other error is raised.
  if (Error == AL_INVALID_VALUE)
    LogWarningFormatNoCategory("Ignoring TOpenALSoundSourceBackend.SetOffset with offset %f", Value);
  else if (Error != AL_NO_ERROR)
    throw EALError(Error, "OpenAL error AL_xxx at setting sound offset : " + ALErrorText(Error));
}

}  // namespace tavrel
