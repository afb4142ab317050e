// The OpenAL backend of the sound engine (OpenAL Soft, loaded at run time as libopenal.so.1),
// with streaming of slStreaming buffers through a feed thread per playing source.
#pragma once

#include <memory>

#include "audio/TavrelSoundBackend.h"

namespace tavrel {

// A new OpenAL engine backend.
std::unique_ptr<TSoundEngineBackend> CreateOpenALSoundEngineBackend();
// Installs a new OpenAL engine backend into the global engine.
void UseOpenALSoundBackend();
// Whether the OpenAL library is loaded (the first call loads it).
bool OpenALLibraryAvailable();
// Unloads the OpenAL library, waits WaitMilliseconds and loads it again (DynamicLibrariesDisabled
// makes it missing). Only while no context is open.
void OpenALLibraryReload(int WaitMilliseconds = 500);

}  // namespace tavrel
