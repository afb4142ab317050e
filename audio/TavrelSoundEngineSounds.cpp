// Sounds and their playbacks.
#include <cmath>

#include "audio/TavrelSoundEngine.h"

namespace tavrel {

// Walks backwards because a listener may remove itself during its call: with three listeners, the
// removal of index 2 leaves 1 and 0 in place. The check against Count() covers a call that removes
// several.
void TTavrelSoundChangeEventList::ExecuteAll(TTavrelSound* Sender, TSoundChange Change) {
  for (int I = Count() - 1; I >= 0; --I)
    if (I < Count()) {
      const TTavrelSoundChangeEvent Event = Items(I);  // the call may remove it
      if (Event) Event(Sender, Change);
    }
}

// TTavrelSound ----------------------------------------------------------------------------------

TTavrelSound::TTavrelSound(TComponent* Owner)
    : TTavrelComponent(Owner), FChangeNotifications(std::make_unique<TTavrelSoundChangeEventList>()) {}

TTavrelSound::~TTavrelSound() { Finish(); }

void TTavrelSound::BeforeDestruction() {
  Finish();
  TTavrelComponent::BeforeDestruction();
}

// Order matters: listeners release their sources first, then the buffer they played is freed, and
// last the list goes. FFinished is set up front, so the second call, from the destructor after
// BeforeDestruction, returns at once.
void TTavrelSound::Finish() {
  if (FFinished) return;
  FFinished = true;
  DoChange(scBeforeBufferDestroyed);
  if (TRepoSoundEngine* E = SoundEngineIfExists()) {
    if (FBuffer) E->FreeBuffer(FBuffer);
  }
  FBuffer = nullptr;
  FChangeNotifications.reset();
}

void TTavrelSound::Loaded() {
  TTavrelComponent::Loaded();
  // While loading, SetUrl and SetStream just store their values; this one load then sees both,
  // whatever order they were read in.
  ReloadBuffer();
}

void TTavrelSound::ReloadBuffer() {
  if (FBuffer) {
    DoChange(scBeforeBufferDestroyed);
    SoundEngine().FreeBuffer(FBuffer);
  }
  if (!FUrl.empty()) {
    FBuffer = SoundEngine().LoadBuffer(FUrl, FStream ? slStreaming : slComplete, false);
    // Sent whatever LoadBuffer returned, so a listener has to check InternalBuffer() itself, as
    // TLoopingChannel::AllocateSource does.
    DoChange(scAfterBufferCreated);
  }
}

void TTavrelSound::SetUrl(const std::string& Value) {
  if (Value == FUrl) return;
  FUrl = Value;
  if (!IsLoading()) ReloadBuffer();
}

void TTavrelSound::SetStream(bool Value) {
  if (Value == FStream) return;
  FStream = Value;
  // The mode is fixed when a buffer is loaded, so a change needs a new one: looping channels
  // restart, while other playbacks stop and stay stopped.
  if (!IsLoading()) ReloadBuffer();
}

void TTavrelSound::ChangeFloat(float& Field, float Value) {
  // A NaN always counts as a change.
  if (Field == Value) return;
  // Stored before the event goes out, because listeners read the new value back through the
  // getters.
  Field = Value;
  DoChange(scAfterOther);
}

void TTavrelSound::SetVolume(float Value) { ChangeFloat(FVolume, Value); }
void TTavrelSound::SetPitch(float Value) { ChangeFloat(FPitch, Value); }
void TTavrelSound::SetPriority(float Value) { ChangeFloat(FPriority, Value); }
// Reaches running playbacks through their SoundChange; looping channels play with Spatial false
// and ignore both distances.
void TTavrelSound::SetReferenceDistance(float Value) { ChangeFloat(FReferenceDistance, Value); }
void TTavrelSound::SetMaxDistance(float Value) { ChangeFloat(FMaxDistance, Value); }
void TTavrelSound::SetMinGain(float Value) { ChangeFloat(FMinGain, Value); }
void TTavrelSound::SetMaxGain(float Value) { ChangeFloat(FMaxGain, Value); }

double TTavrelSound::Duration() const { return FBuffer ? FBuffer->Duration() : -1; }

void TTavrelSound::AddChangeNotification(const TTavrelSoundChangeEvent& Event) {
  if (FChangeNotifications) FChangeNotifications->Add(Event);
}

void TTavrelSound::RemoveChangeNotification(const TTavrelSoundChangeEvent& Event) {
  // The list is gone after Finish; a listener that detaches late, from its free notification, is
  // then ignored.
  if (FChangeNotifications) FChangeNotifications->Remove(Event);
}

void TTavrelSound::DoChange(TSoundChange Change) {
  if (FChangeNotifications) FChangeNotifications->ExecuteAll(this, Change);
}

TPropertyGroups TTavrelSound::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Url" || PropertyName == "Stream" || PropertyName == "Volume" || PropertyName == "Pitch" ||
      PropertyName == "Priority" || PropertyName == "ReferenceDistance" || PropertyName == "MaxDistance")
    return TPropertyGroups{pgBasic};
  return TTavrelComponent::PropertyGroups(PropertyName);
}

// TTavrelPlayingSound ---------------------------------------------------------------------------

TTavrelPlayingSound::TTavrelPlayingSound(TComponent* Owner) : TComponent(Owner) {}

TTavrelPlayingSound::~TTavrelPlayingSound() { Finish(); }

void TTavrelPlayingSound::BeforeDestruction() {
  Finish();
  TComponent::BeforeDestruction();
}

void TTavrelPlayingSound::Finish() {
  if (FFinished) return;
  FFinished = true;
  // Being freed already: the stop must not free it again.
  FFreeOnStop = false;
  // Still ends a running playback in full, OnStop included. It comes before FSound is cleared,
  // since SourceRelease needs the sound to take its listener off it.
  Stop();
  if (FSound) {
    RemoveFreeNotification(FSound);
    FSound = nullptr;
  }
}

void TTavrelPlayingSound::SetSound(TTavrelSound* Value) {
  if (Value == FSound) return;
  // During playback the change listener sits on the old sound; swapping the pointer would leave it
  // there.
  if (Playing()) throw Exception("Cannot change TTavrelPlayingSound.Sound during playback");
  if (FSound) RemoveFreeNotification(FSound);
  FSound = Value;
  if (FSound) FreeNotification(FSound);
}

void TTavrelPlayingSound::SetFreeOnStop(bool Value) {
  if (Value == FFreeOnStop) return;
  if (Playing()) throw Exception("Cannot change TTavrelPlayingSound.FreeOnStop during playback");
  FFreeOnStop = Value;
}

void TTavrelPlayingSound::SetLoop(bool Value) {
  FLoop = Value;
  if (FInternalSource) FInternalSource->SetLoop(Value);
}

void TTavrelPlayingSound::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation == opRemove && Component == FSound) {
    // The sound stopped its playbacks before it went (scBeforeBufferDestroyed); a playback that
    // is still bound ends here, so that no source plays a freed sound.
    Stop();
    FSound = nullptr;
  }
}

void TTavrelPlayingSound::Stop() {
  if (FInternalSource) FInternalSource->Release();
}

void TTavrelPlayingSound::DoStop() {
  // The handler gets an object that is still alive. With FFreeOnStop set, the object no longer
  // exists when DoStop returns.
  if (OnStop) OnStop(this);
  if (FFreeOnStop) delete this;
}

// The product of both settings: volume 0.5 here and 0.5 on the sound give 0.25. Play and
// SoundChange both use these three methods, so a fresh source and a running one agree.
float TTavrelPlayingSound::EffectiveVolume() const { return FSound ? FVolume * FSound->Volume() : FVolume; }
float TTavrelPlayingSound::EffectivePitch() const { return FSound ? FPitch * FSound->Pitch() : FPitch; }
float TTavrelPlayingSound::EffectivePriority() const { return FSound ? FPriority * FSound->Priority() : FPriority; }

void TTavrelPlayingSound::InternalStart(TInternalSoundSource* Source) {
  if (FInternalSource) throw Exception("Cannot start new TTavrelPlayingSound playback before previous one finished");
  FInternalSource = Source;
  Source->OnRelease = TSoundSourceEvent(this, &TTavrelPlayingSound::SourceRelease);
  if (FSound) FSound->AddChangeNotification(TTavrelSoundChangeEvent(this, &TTavrelPlayingSound::SoundChange));
}

void TTavrelPlayingSound::SourceRelease(TInternalSoundSource* Sender) {
  if (FSound) FSound->RemoveChangeNotification(TTavrelSoundChangeEvent(this, &TTavrelPlayingSound::SoundChange));
  // Unbound so that a source later reused for another sound does not call this object.
  Sender->OnRelease = nullptr;
  // Cleared before DoStop, so an OnStop handler can start this object again without running into
  // InternalStart's check.
  FInternalSource = nullptr;
  // Last, because it may delete this object.
  DoStop();
}

void TTavrelPlayingSound::SoundChange(TTavrelSound* Sender, TSoundChange Change) {
  switch (Change) {
    case scAfterBufferCreated:
      // Nothing to resume: the playback ended when the old buffer went, and unlike a looping
      // channel it is not restarted.
      break;
    case scBeforeBufferDestroyed:
      // May end in deleting this object; no member is read after it.
      Stop();
      break;
    case scAfterOther:
      if (FInternalSource && FSound) {
        FInternalSource->SetVolume(EffectiveVolume());
        FInternalSource->SetPitch(EffectivePitch());
        FInternalSource->SetPriority(EffectivePriority());
        FInternalSource->SetMinGain(FSound->MinGain());
        FInternalSource->SetMaxGain(FSound->MaxGain());
        FInternalSource->SetReferenceDistance(FSound->ReferenceDistance());
        FInternalSource->SetMaxDistance(FSound->MaxDistance());
      }
      break;
  }
}

// Playing ---------------------------------------------------------------------------------------

void TSoundEngine::Play(TTavrelSound* Sound) {
  auto* PlayingSound = new TTavrelPlayingSound(nullptr);
  // Until Play takes over, nothing else would free the object if a setter threw, hence the
  // explicit delete.
  try {
    PlayingSound->SetSound(Sound);
    PlayingSound->SetFreeOnStop(true);
  } catch (...) {
    delete PlayingSound;
    throw;
  }
  // Frees itself when the sound ends or cannot start.
  Play(PlayingSound);
}

void TSoundEngine::Play(TTavrelPlayingSound* PlayingSound) { Play(PlayingSound, false, TVector3{0, 0, 0}); }

void TSoundEngine::Play(TTavrelPlayingSound* PlayingSound, bool Spatial, const TVector3& Position) {
  // Refused before a source is taken, so that no source plays on without an owner.
  if (PlayingSound->Playing())
    throw Exception("Cannot start new TTavrelPlayingSound playback before previous one finished");
  TTavrelSound* Sound = PlayingSound->Sound();
  // Counts as a playback that ended at once: OnStop fires and a free-on-stop object is deleted,
  // just as when PlaySound gives no source below. PlayingSound may therefore be gone when Play
  // returns.
  if (!Sound || !Sound->InternalBuffer()) {
    PlayingSound->DoStop();
    return;
  }
  TPlaySoundParameters Parameters;
  Parameters.Buffer = Sound->InternalBuffer();
  Parameters.Spatial = Spatial;
  Parameters.Position = Position;
  Parameters.Loop = PlayingSound->Loop();
  Parameters.SetPriority(PlayingSound->EffectivePriority());
  Parameters.Pitch = PlayingSound->EffectivePitch();
  Parameters.Volume = PlayingSound->EffectiveVolume();
  Parameters.MinGain = Sound->MinGain();
  Parameters.MaxGain = Sound->MaxGain();
  Parameters.ReferenceDistance = Sound->ReferenceDistance();
  Parameters.MaxDistance = Sound->MaxDistance();
  Parameters.Offset = PlayingSound->InitialOffset();
  TInternalSoundSource* Source = PlaySound(Parameters);
  if (Source)
    PlayingSound->InternalStart(Source);
  else
    PlayingSound->DoStop();
}

}  // namespace tavrel
