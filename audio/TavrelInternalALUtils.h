// OpenAL entry points, loaded at run time from libopenal.so.1, and the OpenAL error checks.
// Internal to the sound library; the OpenAL headers stay out of public headers.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/TavrelDynLib.h"
#include "base/TavrelExceptions.h"

namespace tavrel {

TAVREL_EXCEPTION(EOpenALError, Exception);
TAVREL_EXCEPTION(EOpenALInitError, EOpenALError);

// An OpenAL (al) error with its code.
class EALError : public EOpenALError {
 public:
  EALError(int32_t ErrorCode, const std::string& Message) : EOpenALError(Message), FALErrorCode(ErrorCode) {}
  const char* ClassName() const noexcept override { return "EALError"; }
  int32_t ALErrorCode() const { return FALErrorCode; }

 private:
  int32_t FALErrorCode;
};

// An OpenAL context (alc) error with its code.
class EALCError : public EOpenALError {
 public:
  EALCError(int32_t ErrorCode, const std::string& Message) : EOpenALError(Message), FALCErrorCode(ErrorCode) {}
  const char* ClassName() const noexcept override { return "EALCError"; }
  int32_t ALCErrorCode() const { return FALCErrorCode; }

 private:
  int32_t FALCErrorCode;
};

#define TAVREL_AL_FUNCTIONS(X)                                                                                   \
  X(alGetError) X(alGetString) X(alGenSources) X(alDeleteSources) X(alSourcef) X(alSourcefv) X(alSource3f)       \
  X(alSourcei) X(alGetSourcei) X(alGetSourcef) X(alSourcePlay) X(alSourceStop) X(alGenBuffers) X(alDeleteBuffers) \
  X(alBufferData) X(alSourceQueueBuffers) X(alSourceUnqueueBuffers) X(alListenerf) X(alListenerfv)              \
  X(alDistanceModel) X(alDopplerFactor) X(alcOpenDevice) X(alcCloseDevice) X(alcCreateContext)                   \
  X(alcDestroyContext) X(alcMakeContextCurrent) X(alcGetError) X(alcGetString) X(alcIsExtensionPresent)

struct TOpenALLibrary {
  std::unique_ptr<TDynLib> Lib;
#define TAVREL_AL_FIELD(Name) decltype(&::Name) Name = nullptr;
  TAVREL_AL_FUNCTIONS(TAVREL_AL_FIELD)
#undef TAVREL_AL_FIELD
  // The ALC enumeration constants (other values in the old sample implementation).
  ALCenum DeviceSpecifier = ALC_DEVICE_SPECIFIER;
  ALCenum DefaultDeviceSpecifier = ALC_DEFAULT_DEVICE_SPECIFIER;
  ALCenum Extensions = ALC_EXTENSIONS;

  bool Loaded() const { return Lib != nullptr; }
  void Load();
  void Unload();
};

// The library's entry points (the first call loads it; kept until the process ends).
TOpenALLibrary& OpenAL();
// Whether the loaded implementation is the old OpenAL sample implementation (needs a current
// context to tell).
bool OpenALSampleImplementation();

// alGetError; for an error "OpenAL error when doing %s: (%d) %s", logged when WarningOnly,
// raised as EALError otherwise.
void CheckAL(const std::string& Situation, bool WarningOnly = false);
// alcGetError(Device); raises EALCError "OpenAL error ALC_xxx at SITUATION : TEXT".
void CheckALC(ALCdevice* Device, const std::string& Situation);
// The text of an al error code (alGetString, or a fallback when it gives nothing).
std::string ALErrorText(ALenum Code);

}  // namespace tavrel
