// Source allocation by priority.
#include "audio/TavrelOpenALBackend.h"
#include "audio/TavrelSoundEngine.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"

namespace tavrel {

// TInternalSoundSource --------------------------------------------------------------------------

TInternalSoundSource::TInternalSoundSource(TSoundEngineBackend& EngineBackend)
    : FBackend(EngineBackend.CreateSource()) {
  // A failing open leaves nothing behind: the unique_ptr frees the unopened backend source.
  FBackend->ContextOpen();
  // Set only once the open has returned. The destructor reads this flag to decide whether there is
  // anything to close.
  FBackendIsOpen = true;
}

TInternalSoundSource::~TInternalSoundSource() {
  // OnRelease is not called here, so a source still in use has to go through Release first, as
  // ContextCloseCore does, for its user to hear that it is gone.
  if (FBackend && FBackendIsOpen) FBackend->ContextClose();
}

// The order matters: the source is marked free, stopped and stripped of its buffer before the
// callback runs, so the handler sees a finished source and may start another sound.
void TInternalSoundSource::Release() {
  FUsed = false;
  FBackend->Stop();
  SetBuffer(nullptr);
  if (OnRelease) {
    // The handler runs from a copy because the member is cleared first. A handler it installs for
    // a new playback therefore survives, and a second Release does not notify the old user again.
    const TSoundSourceEvent Call = OnRelease;
    OnRelease = nullptr;
    Call(this);
  }
}

// Like the plain setters below, this forwards the value without comparing it to the old one, so
// the backend also receives repeats.
void TInternalSoundSource::SetPriority(float Value) {
  FPriority = Value;
  FBackend->SetPriority(Value);
}

void TInternalSoundSource::SetPosition(const TVector3& Value) {
  FPosition = Value;
  FBackend->SetPosition(Value);
}

void TInternalSoundSource::SetVelocity(const TVector3& Value) {
  FVelocity = Value;
  FBackend->SetVelocity(Value);
}

void TInternalSoundSource::SetLoop(bool Value) {
  FLoop = Value;
  FBackend->SetLoop(Value);
}

void TInternalSoundSource::SetSpatial(bool Value) {
  FSpatial = Value;
  FBackend->SetSpatial(Value);
}

void TInternalSoundSource::SetVolume(float Value) {
  FVolume = Value;
  FBackend->SetVolume(Value);
}

void TInternalSoundSource::SetMinGain(float Value) {
  FMinGain = Value;
  FBackend->SetMinGain(Value);
}

void TInternalSoundSource::SetMaxGain(float Value) {
  FMaxGain = Value;
  FBackend->SetMaxGain(Value);
}

void TInternalSoundSource::SetPitch(float Value) {
  FPitch = Value;
  FBackend->SetPitch(Value);
}

void TInternalSoundSource::SetReferenceDistance(float Value) {
  FReferenceDistance = Value;
  FBackend->SetReferenceDistance(Value);
}

void TInternalSoundSource::SetMaxDistance(float Value) {
  FMaxDistance = Value;
  FBackend->SetMaxDistance(Value);
}

// Only the pointer is kept; the buffer's reference count is not touched. Null detaches the current
// buffer.
void TInternalSoundSource::SetBuffer(TInternalSoundBuffer* Value) {
  FBuffer = Value;
  FBackend->SetBuffer(Value && FBackendIsOpen ? Value->Backend() : nullptr);
}

bool TInternalSoundSource::PlayingOrPaused() { return FBackend->PlayingOrPaused(); }

void TInternalSoundSource::Update(double SecondsPassed) {
  if (!FUsed) return;
  if (!FBackendIsOpen) {
    Release();
    return;
  }
  // The backend is updated before it is asked whether it still plays, so the decision to release
  // rests on its state after this update.
  FBackend->Update(SecondsPassed);
  if (!FBackend->PlayingOrPaused()) Release();
}

// TPlaySoundParameters --------------------------------------------------------------------------

void TPlaySoundParameters::SetPriority(float Value) {
  // For example, 0.7 is stored as it is, while -0.2 warns and becomes 0, and 1.5 warns and becomes
  // 1.
  if (Value >= 0 && Value <= 1) {
    FPriority = Value;
    return;
  }
  LogWarningFormatNoCategory("Sound priority must be within 0..1 range, but is %f", Value);
  // NaN is neither below 0 nor above 1: it counts as above, like any value outside the range.
  FPriority = Value < 0 ? 0.0f : 1.0f;
}

// TSoundAllocator -------------------------------------------------------------------------------

TSoundAllocator::TSoundAllocator() : TComponent(nullptr), FBackend(CreateOpenALSoundEngineBackend()) {}

TSoundAllocator::~TSoundAllocator() {
  if (FListensToUpdate)
    if (TTavrelApplicationProperties* P = ApplicationProperties(false)) P->OnUpdate().Remove(TNotifyEvent(this, &TSoundAllocator::Update));
  // The sources go before the backend that created them, since their destructors still close their
  // backend halves.
  FSources.reset();
  FBackend.reset();
}

void TSoundAllocator::ContextOpenCore() {
  FSources = std::make_unique<std::vector<std::unique_ptr<TInternalSoundSource>>>();
  for (int32_t I = 0; I < MinAllocatedSources; ++I)
    FSources->push_back(std::make_unique<TInternalSoundSource>(*FBackend));
  // Starts the interval that Update measures, so time spent with the context closed does not count
  // towards the first check.
  FLastSoundRefresh = ReadTimer();
  // The flag keeps the listener registered at most once.
  if (!FListensToUpdate) {
    ApplicationProperties(true)->OnUpdate().Add(TNotifyEvent(this, &TSoundAllocator::Update));
    FListensToUpdate = true;
  }
}

void TSoundAllocator::ContextCloseCore() {
  if (FSources) {
    // Releasing may call back into the pool's owners; the pool stays whole until every source
    // was released.
    for (size_t I = 0; I < FSources->size(); ++I) {
      TInternalSoundSource* S = (*FSources)[I].get();
      if (S->Used()) S->Release();
    }
    // A null pool is the closed state: AllocateSound then returns nullptr and Update skips its
    // scan.
    FSources.reset();
  }
  if (FListensToUpdate) {
    if (TTavrelApplicationProperties* P = ApplicationProperties(false)) P->OnUpdate().Remove(TNotifyEvent(this, &TSoundAllocator::Update));
    FListensToUpdate = false;
  }
}

TInternalSoundSource* TSoundAllocator::AllocateSound(float Priority) {
  if (!FSources) return nullptr;
  TInternalSoundSource* Result = nullptr;
  int MinPriorityIndex = -1;
  for (size_t I = 0; I < FSources->size(); ++I) {
    TInternalSoundSource* S = (*FSources)[I].get();
    if (!S->Used()) {
      Result = S;
      break;
    }
    // The strict comparison keeps the earliest of equals: priorities 0.5, 0.2, 0.2 select index 1.
    if (MinPriorityIndex == -1 || S->Priority() < (*FSources)[static_cast<size_t>(MinPriorityIndex)]->Priority())
      MinPriorityIndex = static_cast<int>(I);
  }
  // A sound that ended but was not released by the periodic check yet.
  if (!Result)
    for (const auto& S : *FSources)
      if (!S->PlayingOrPaused()) {
        Result = S.get();
        break;
      }
  if (!Result && static_cast<uint32_t>(FSources->size()) < static_cast<uint32_t>(MaxAllocatedSources)) {
    try {
      // The source is built before the vector receives it, so a failed open leaves the pool as it
      // was. Exceptions other than ENoMoreSources pass to the caller.
      FSources->push_back(std::make_unique<TInternalSoundSource>(*FBackend));
      Result = FSources->back().get();
    } catch (const ENoMoreSources&) {
      // The backend has no more: steal below.
    }
  }
  if (!Result && MinPriorityIndex != -1) {
    TInternalSoundSource* Candidate = (*FSources)[static_cast<size_t>(MinPriorityIndex)].get();
    if (Candidate->Priority() <= Priority) Result = Candidate;
  }
  if (Result) {
    // An ended or stolen source still belongs to its former user, who must learn of the loss
    // through OnRelease. Release also clears FUsed, so it has to precede the assignments below.
    if (Result->Used()) Result->Release();
    // Only the field is written, which is all the comparison above reads; SetPriority would also
    // inform the backend.
    Result->FPriority = Priority;
    Result->FUsed = true;
  }
  return Result;
}

// The backend is updated on every call, the sources only after more than 0.1 s. With calls every
// 0.016 s the scan runs on the seventh, passing about 0.112 s. An ended source can thus stay
// marked as used for a while, which is why AllocateSound looks for such sources itself.
void TSoundAllocator::Update(TObject* Sender) {
  if (FIsContextOpenSuccess) FBackend->Update();
  if (FSources) {
    const TTimerValue Now = ReadTimer();
    const double Elapsed = TimerDifferenceSeconds(Now, FLastSoundRefresh);
    if (Elapsed > 0.1) {
      FLastSoundRefresh = Now;
      // A release may start another sound (a channel), never change the pool's size.
      for (size_t I = 0; FSources && I < FSources->size(); ++I) (*FSources)[I]->Update(Elapsed);
    }
  }
}

}  // namespace tavrel
