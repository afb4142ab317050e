// Streaming of slStreaming buffers: four queued OpenAL buffers refilled by a feed thread.
#include <chrono>
#include <cmath>
#include <cstring>

#include "audio/TavrelInternalOpenAL.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelUtils.h"
#include "files/TavrelUriUtils.h"

namespace tavrel {

// Feed thread -----------------------------------------------------------------------------------

TOpenALStreamFeedThread::~TOpenALStreamFeedThread() {
  Terminate();
  WaitFor();
}

// Must be called at most once per object. A 4194304-byte (4 MiB) stack is requested. FStarted is
// set only after creation succeeded, so after a throw WaitFor does not try to join a thread that
// never existed.
void TOpenALStreamFeedThread::Start() {
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, 4194304);
  const int R = pthread_create(&FHandle, &Attr, &ThreadBody, this);
  pthread_attr_destroy(&Attr);
  if (R != 0) throw EOSError(Format("Cannot create the sound streaming thread: error %d", R), R);
  FStarted = true;
}

void TOpenALStreamFeedThread::Terminate() {
  {
    std::lock_guard<std::mutex> G(FLock);
    FTerminated = true;
  }
  FWake.notify_all();
}

// Calling it again is harmless: FJoined prevents a second pthread_join on the same handle, which
// would be undefined behaviour.
void TOpenALStreamFeedThread::WaitFor() {
  if (!FStarted || FJoined) return;
  pthread_join(FHandle, nullptr);
  FJoined = true;
}

void* TOpenALStreamFeedThread::ThreadBody(void* Self) {
  auto* T = static_cast<TOpenALStreamFeedThread*>(Self);
  T->Execute();
  T->FFinished.store(true);
  return nullptr;
}

// The predicate is tested under FLock before waiting, so a Terminate that came earlier is not
// missed and a spurious wakeup does not cut the 10 ms short.
bool TOpenALStreamFeedThread::SleepOrTerminated() {
  std::unique_lock<std::mutex> G(FLock);
  FWake.wait_for(G, std::chrono::milliseconds(10), [this] { return FTerminated; });
  return FTerminated;
}

void TOpenALStreamFeedThread::Execute() {
  // No exception may leave the thread: a decoding error ends it, the queued audio plays out, and
  // the warning goes to the log from the main thread.
  std::string Url;
  try {
    Url = FStreaming->Url();
    TOpenALLibrary& AL = OpenAL();
    const ALuint Source = FStreaming->SourceName();
    while (!SleepOrTerminated()) {
      ALint Processed = 0;
      AL.alGetSourcei(Source, AL_BUFFERS_PROCESSED, &Processed);
      while (Processed > 0) {
        // Returning here also skips RestartIfStarved, so the source stops by itself once the
        // buffers still queued have played.
        if (!FStreaming->RequeueProcessed()) return;  // the end of a non-looping sound
        --Processed;
      }
      // A source that ran dry before the refill has stopped, and queueing buffers alone does not
      // start it again.
      FStreaming->RestartIfStarved();
    }
  } catch (const std::exception& E) {
    const std::string Message =
        Format("Streaming sound file \"%s\" stopped: %s", UrlForDisplay(Url), ExceptionMessageText(E));
    // Message is captured by value because this thread may be gone when the call runs.
    QueueMainThreadCall([Message] { LogWarning("Sound", Message); });
  } catch (...) {
    const std::string Message = Format("Streaming sound file \"%s\" stopped", UrlForDisplay(Url));
    QueueMainThreadCall([Message] { LogWarning("Sound", Message); });
  }
}

// Streaming -------------------------------------------------------------------------------------

TOpenALStreaming::TOpenALStreaming(TOpenALSoundSourceBackend* Source, TOpenALStreamBufferBackend* StreamBuffer)
    : FStreamBuffer(StreamBuffer),
      FDataBlock(BufferSize),
      FSource(Source),
      FSourceName(Source->ALSource()),
      FUrl(StreamBuffer->Url()) {
  FStreamedFile = std::make_unique<TStreamedSoundFile>(FUrl);
  // Passes on the file that is open anyway, so the buffer need not open it a second time for its
  // format.
  FStreamBuffer->ReadHeader(*FStreamedFile);
  TOpenALLibrary& AL = OpenAL();
  AL.alGenBuffers(BufferCount, FBuffers);
  FBuffersGenerated = true;
  int Filled = 0;
  try {
    while (Filled < BufferCount && FillBuffer(FBuffers[Filled]) > 0) ++Filled;
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the generated names are
    // released here.
    DeleteBuffers();
    throw;
  }
  // A short sound fills fewer buffers: with data for two blocks, Filled is 2, and only the first
  // two are queued and marked in FInQueue.
  if (Filled > 0) AL.alSourceQueueBuffers(FSourceName, Filled, FBuffers);
  for (int I = 0; I < Filled; ++I) FInQueue[I] = true;
}

TOpenALStreaming::~TOpenALStreaming() {
  // Must come first: the thread uses the source, the buffers and the file released below.
  FFeedThread.reset();  // asks it to end and joins it
  TOpenALLibrary& AL = OpenAL();
  if (AL.Loaded()) {
    // Stopping turns all queued buffers into processed ones, the only kind that may be unqueued.
    AL.alSourceStop(FSourceName);
    ALint Processed = 0;
    AL.alGetSourcei(FSourceName, AL_BUFFERS_PROCESSED, &Processed);
    for (ALint I = 0; I < Processed; ++I) {
      ALuint Buffer = 0;
      AL.alSourceUnqueueBuffers(FSourceName, 1, &Buffer);
    }
    // Whatever stayed queued goes with the source's buffer, so that the buffers can be deleted.
    AL.alSourcei(FSourceName, AL_BUFFER, 0);
  }
  DeleteBuffers();
  FStreamedFile.reset();
}

void TOpenALStreaming::DeleteBuffers() {
  if (!FBuffersGenerated || !OpenAL().Loaded()) return;
  OpenAL().alDeleteBuffers(BufferCount, FBuffers);
  FBuffersGenerated = false;
  std::memset(FBuffers, 0, sizeof(FBuffers));
}

// If Start throws, FFeedThread keeps a thread object that never ran, and destroying it later joins
// nothing.
void TOpenALStreaming::StartFeedThread() {
  FFeedThread.reset();  // a running thread ends and is joined first
  FFeedThread = std::make_unique<TOpenALStreamFeedThread>(this);
  FFeedThread->Start();
}

void TOpenALStreaming::StopFeedThread() { FFeedThread.reset(); }

// Refills the buffers that RequeueProcessed left out of the queue at the end of the sound. It
// changes FInQueue and reads the file without a lock, so the feed thread must not be running.
void TOpenALStreaming::TopUp() {
  for (int I = 0; I < BufferCount; ++I) {
    if (FInQueue[I]) continue;
    if (FillBuffer(FBuffers[I]) <= 0) break;
    OpenAL().alSourceQueueBuffers(FSourceName, 1, &FBuffers[I]);
    FInQueue[I] = true;
  }
}

// Needs at least one processed buffer. The order matters: OpenAL refuses new data for a buffer
// that is still queued. At the end of the sound the buffer stays unqueued with its FInQueue entry
// false, ready for TopUp.
bool TOpenALStreaming::RequeueProcessed() {
  TOpenALLibrary& AL = OpenAL();
  ALuint Buffer = 0;
  AL.alSourceUnqueueBuffers(FSourceName, 1, &Buffer);
  int Index = 0;
  while (Index < BufferCount && FBuffers[Index] != Buffer) ++Index;
  if (Index < BufferCount) FInQueue[Index] = false;
  if (FillBuffer(Buffer) <= 0) return false;
  AL.alSourceQueueBuffers(FSourceName, 1, &Buffer);
  if (Index < BufferCount) FInQueue[Index] = true;
  return true;
}

// Returns the number of bytes uploaded; at 0 the buffer is left untouched. A looping sound rewinds
// only when a read gives nothing, so its last block may be shorter than BufferSize. A file without
// data gives 0 even when looping, which keeps callers from spinning.
int32_t TOpenALStreaming::FillBuffer(ALuint ALBuffer) {
  int32_t Count = FStreamedFile->Read(FDataBlock.data(), BufferSize);
  if (Count == 0 && FSource->Loop()) {
    FStreamedFile->Rewind();
    Count = FStreamedFile->Read(FDataBlock.data(), BufferSize);
  }
  if (Count > 0) {
    const ALenum Format = ALDataFormat(FStreamedFile->Channels(), FStreamedFile->DataFormat());
    // Rounded, not truncated: 44099.6 Hz becomes 44100.
    OpenAL().alBufferData(ALBuffer, Format, FDataBlock.data(), Count,
                          static_cast<ALsizei>(std::lround(FStreamedFile->Frequency())));
  }
  return Count;
}

void TOpenALStreaming::PlaySource() {
  std::lock_guard<std::mutex> G(FPlayLock);
  FStopped = false;
  OpenAL().alSourcePlay(FSourceName);
}

void TOpenALStreaming::StopSource() {
  std::lock_guard<std::mutex> G(FPlayLock);
  FStopped = true;
  OpenAL().alSourceStop(FSourceName);
}

// FPlayLock makes the check and the play one step. Without it, a StopSource between them would be
// undone by the feed thread. A paused source is left alone, so it does not resume by itself.
void TOpenALStreaming::RestartIfStarved() {
  std::lock_guard<std::mutex> G(FPlayLock);
  if (FStopped) return;
  TOpenALLibrary& AL = OpenAL();
  ALint State = 0;
  AL.alGetSourcei(FSourceName, AL_SOURCE_STATE, &State);
  if (State != AL_PLAYING && State != AL_PAUSED) AL.alSourcePlay(FSourceName);
}

}  // namespace tavrel
