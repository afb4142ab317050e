// The sound-source behaviour, its playbacks and the factory through which the X3D sound nodes
// play.
#include <algorithm>

#include "viewport/behaviors/TavrelBehaviors.h"
#include "x3d/nodes/X3DSoundSources.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// TTavrelPlayingSoundSource

TTavrelPlayingSoundSource::TTavrelPlayingSoundSource(TComponent* Owner) : TTavrelPlayingSound(Owner) {}

TTavrelPlayingSoundSource::~TTavrelPlayingSoundSource() {
  // A playback destroyed without being torn down (one on the stack) leaves its source here,
  // before the base part stops it through the base's DoStop.
  DetachFromSource();
}

// Breaks both directions of the link: the source's list and loop reference, and the playback's own
// pointer. It may be called repeatedly, since a null FSource ends it at once.
void TTavrelPlayingSoundSource::DetachFromSource() {
  if (!FSource) return;
  std::vector<TTavrelPlayingSoundSource*>& List = FSource->FPlayingSounds;
  const auto It = std::find(List.begin(), List.end(), this);
  if (It != List.end()) List.erase(It);
  // Clearing this reference lets StartLoop create a new loop later; it refuses while one is
  // recorded.
  if (FSource->FLoopPlayback == this) FSource->FLoopPlayback = nullptr;
  FSource = nullptr;
}

void TTavrelPlayingSoundSource::DoStop() {
  // Detaching comes first because the inherited stop may free a FreeOnStop playback, and the
  // source must not keep a pointer to it.
  DetachFromSource();
  TTavrelPlayingSound::DoStop();
}

float TTavrelPlayingSoundSource::EffectiveVolume() const {
  const float Result = TTavrelPlayingSound::EffectiveVolume();
  // The source's volume is a factor: an inherited 0.5 with a source volume of 0.8 gives 0.4. Once
  // detached, the playback falls back to the inherited value alone. Pitch and priority work the
  // same way.
  return FSource ? Result * FSource->Volume() : Result;
}

float TTavrelPlayingSoundSource::EffectivePitch() const {
  const float Result = TTavrelPlayingSound::EffectivePitch();
  return FSource ? Result * FSource->Pitch() : Result;
}

float TTavrelPlayingSoundSource::EffectivePriority() const {
  const float Result = TTavrelPlayingSound::EffectivePriority();
  return FSource ? Result * FSource->Priority() : Result;
}

void TTavrelPlayingSoundSource::UpdatePosition(float SecondsPassed) {
  TInternalSoundSource* S = InternalSource();
  // When the sound does not follow, the old position is marked unusable, so that a later return to
  // following does not turn the whole gap into a velocity.
  if (!FSource || !S || !S->Spatial() || !FFollowParent) {
    FLastPositionValid = false;
    return;
  }
  const TVector3 P = FSource->SoundPosition(FHeightFraction);
  S->SetPosition(P);
  // Very short steps are left out because dividing by them would give huge speeds. The position is
  // still updated, and the engine source keeps its former velocity.
  if (FLastPositionValid && SecondsPassed > 0.0001f) {
    TVector3 V = (P - FLastPosition) / SecondsPassed;
    // Teleports and jumps of the parent are no real speed: at most 20 units per second.
    if (V.LengthSqr() > 400) V = V.Normalize() * 20.0f;
    S->SetVelocity(V);
  }
  FLastPositionValid = true;
  FLastPosition = P;
}

// ---------------------------------------------------------------------------------------------
// TTavrelSoundSource

TTavrelSoundSource::TTavrelSoundSource(TComponent* Owner) : TTavrelBehavior(Owner) {}

// Covers a source destroyed without BeforeDestruction, such as one on the stack. After a normal
// teardown FFinished makes this second call do nothing.
TTavrelSoundSource::~TTavrelSoundSource() { Finish(); }

void TTavrelSoundSource::BeforeDestruction() {
  Finish();
  TTavrelBehavior::BeforeDestruction();
}

void TTavrelSoundSource::Finish() {
  if (FFinished) return;
  FFinished = true;
  // Following playbacks end with their source; the others keep playing where they are.
  std::vector<TTavrelPlayingSoundSource*> Playbacks;
  // The list is taken over before anything stops, because stopping a playback normally removes it
  // from FPlayingSounds and would disturb the loop.
  Playbacks.swap(FPlayingSounds);
  FLoopPlayback = nullptr;
  // All links are cut before the first Stop, so DetachFromSource returns at once and no playback
  // reaches back into this source. Stop may free P, so P is not used after it.
  for (TTavrelPlayingSoundSource* P : Playbacks) P->FSource = nullptr;
  for (TTavrelPlayingSoundSource* P : Playbacks)
    if (P->FollowParent()) P->Stop();
  // Also removes the change and free notifications from the sound. FLoopPlayback is already null,
  // so StopLoop has nothing left to do.
  SetSound(nullptr);
}

TPropertyGroups TTavrelSoundSource::PropertyGroups(const std::string& PropertyName) const {
  if (PropertyName == "Sound" || PropertyName == "Spatial" || PropertyName == "Volume" || PropertyName == "Pitch" ||
      PropertyName == "Priority" || PropertyName == "SoundPlaying")
    return TPropertyGroups{pgBasic};
  return TTavrelBehavior::PropertyGroups(PropertyName);
}

// Starts in the space of the parent's parent and ends in world space if that transform has one.
// Without a parent the result is the origin.
TVector3 TTavrelSoundSource::SoundPosition(float Fraction) const {
  const TTavrelTransform* P = Parent();
  if (!P) return TVector3{0, 0, 0};
  TVector3 Result = P->Translation();
  // With a translation at Y 2, a middle point at Y 4 and a Fraction of 0.5, the sound sits at Y 3.
  // The middle point is asked for only when the parent is in a world.
  if (P->World() && Fraction != 0) Result = Result + (P->MiddlePoint() - Result) * Fraction;
  if (const TTavrelTransform* Above = P->UncheckedParent())
    if (Above->HasWorldTransform()) Result = Above->LocalToWorld(Result);
  return Result;
}

void TTavrelSoundSource::Play(TTavrelPlayingSoundSource* Playback) {
  if (!Parent())
    throw Exception(
        "Do not play sounds from a TTavrelSoundSource not attached to any TTavrelTransform; use SoundEngine.Play for "
        "sound playback without TTavrelSoundSource");
  const TVector3 Position = SoundPosition(Playback->HeightFraction());
  // A playback played again starts its velocity afresh.
  Playback->FLastPositionValid = false;
  // A playback belongs to one source at a time. Detaching also keeps a replayed one from standing
  // twice in the list. For a new loop FSource is still null, so the FLoopPlayback set by StartLoop
  // survives this call.
  Playback->DetachFromSource();
  Playback->FSource = this;
  // Registered before the engine starts it, so that an immediate stop finds the entry and removes
  // it. Playback may be freed by then and must not be used after a successful return of the engine
  // call.
  FPlayingSounds.push_back(Playback);
  try {
    // Stops (and may free) the playback at once when its sound cannot play.
    SoundEngine().Play(Playback, FSpatial, Position);
  } catch (...) {
    // Refused before it started: it does not play here.
    Playback->DetachFromSource();
    throw;
  }
}

void TTavrelSoundSource::StartLoop() {
  // Every condition for the loop is checked here, so callers may simply try whenever one of them
  // changes. An existing loop is never doubled.
  if (!FSound || !FSoundPlaying || !Parent() || FLoopPlayback) return;
  auto* Playback = new TTavrelPlayingSoundSource(nullptr);
  Playback->SetSound(FSound);
  Playback->SetFreeOnStop(true);
  Playback->SetLoop(true);
  // Recorded before Play, since a sound that cannot play is stopped at once and its DoStop must
  // find the reference to clear. Set afterwards, it could point to a freed object.
  FLoopPlayback = Playback;
  Play(Playback);
}

void TTavrelSoundSource::StopLoop() {
  // Its DoStop clears the reference.
  if (FLoopPlayback) FLoopPlayback->Stop();
}

void TTavrelSoundSource::SetSound(TTavrelSound* Value) {
  if (FSound == Value) return;
  if (FSound) {
    // The old loop ends while FSound still names its sound; StartLoop below then finds no loop and
    // can begin the new one.
    StopLoop();
    // The event is built anew from the same object and method as in AddChangeNotification, which
    // is what identifies the entry to remove.
    FSound->RemoveChangeNotification(TTavrelSoundChangeEvent(this, &TTavrelSoundSource::SoundChange));
    RemoveFreeNotification(FSound);
  }
  FSound = Value;
  if (FSound) {
    FSound->AddChangeNotification(TTavrelSoundChangeEvent(this, &TTavrelSoundSource::SoundChange));
    FreeNotification(FSound);
    StartLoop();
  }
}

void TTavrelSoundSource::SoundChange(TTavrelSound* Sender, TSoundChange Change) {
  // Gives the loop another chance once the buffer exists, for instance after an earlier attempt
  // was stopped at once. A loop that is already running is kept.
  if (Change == scAfterBufferCreated) StartLoop();
}

void TTavrelSoundSource::Notification(TComponent* Component, TOperation Operation) {
  TTavrelBehavior::Notification(Component, Operation);
  // The sound is not owned, so its death has to clear FSound; SetSound also stops the loop that
  // plays it.
  if (Operation == opRemove && Component == FSound && Component->ComponentState().Contains(csDestroying))
    SetSound(nullptr);
}

void TTavrelSoundSource::SetSoundPlaying(bool Value) {
  if (FSoundPlaying == Value) return;
  FSoundPlaying = Value;
  if (Value)
    StartLoop();
  else
    StopLoop();
}

void TTavrelSoundSource::SetSpatial(bool Value) {
  if (FSpatial == Value) return;
  FSpatial = Value;
  // A loop need not have an engine source at the moment, so both pointers are checked. The next
  // Play reads FSpatial itself.
  if (FLoopPlayback && FLoopPlayback->InternalSource()) FLoopPlayback->InternalSource()->SetSpatial(Value);
}

void TTavrelSoundSource::SetVolume(float Value) {
  if (FVolume == Value) return;
  // The field is stored first because EffectiveVolume reads it back through the source; the same
  // order matters for pitch and priority.
  FVolume = Value;
  if (FLoopPlayback && FLoopPlayback->InternalSource())
    FLoopPlayback->InternalSource()->SetVolume(FLoopPlayback->EffectiveVolume());
}

void TTavrelSoundSource::SetPitch(float Value) {
  if (FPitch == Value) return;
  FPitch = Value;
  if (FLoopPlayback && FLoopPlayback->InternalSource())
    FLoopPlayback->InternalSource()->SetPitch(FLoopPlayback->EffectivePitch());
}

void TTavrelSoundSource::SetPriority(float Value) {
  if (FPriority == Value) return;
  FPriority = Value;
  if (FLoopPlayback && FLoopPlayback->InternalSource())
    FLoopPlayback->InternalSource()->SetPriority(FLoopPlayback->EffectivePriority());
}

void TTavrelSoundSource::Update(float SecondsPassed, TRemoveRequest& RemoveMe) {
  TTavrelBehavior::Update(SecondsPassed, RemoveMe);
  for (size_t I = 0; I < FPlayingSounds.size(); ++I) FPlayingSounds[I]->UpdatePosition(SecondsPassed);
}

void TTavrelSoundSource::AttachedToParent() {
  TTavrelBehavior::AttachedToParent();
  // A sound set before there was a parent could not start its loop, so this is done on attaching.
  if (!FLoopPlayback) StartLoop();
  // The jump to the new parent's place must not count as movement, so the next update sets a
  // position without a velocity.
  for (TTavrelPlayingSoundSource* P : FPlayingSounds) P->FLastPositionValid = false;
}

void TTavrelSoundSource::DetachingFromParent() {
  // The loop needs a parent to play at, so it ends here, and AttachedToParent starts a new one.
  // Other playbacks are not stopped by this call.
  StopLoop();
  TTavrelBehavior::DetachingFromParent();
}

// ---------------------------------------------------------------------------------------------
// The X3D sound nodes' factory

namespace {

class TBehaviorsX3DPlayingSound : public TX3DPlayingSound {
 public:
  TTavrelSound* Sound() const override { return FPlayback->Sound(); }
  void SetSound(TTavrelSound* Value) override { FPlayback->SetSound(Value); }
  bool Loop() const override { return FPlayback->Loop(); }
  void SetLoop(bool Value) override { FPlayback->SetLoop(Value); }
  bool Playing() const override { return FPlayback->Playing(); }
  void Stop() override { FPlayback->Stop(); }
  TTavrelPlayingSoundSource* Playback() const { return FPlayback.get(); }

 private:
  // The wrapper owns the playback, so FreeOnStop must stay off for it: a playback that freed
  // itself would be deleted a second time here.
  std::unique_ptr<TTavrelPlayingSoundSource> FPlayback = std::make_unique<TTavrelPlayingSoundSource>(nullptr);
};

class TBehaviorsX3DSoundSource : public TX3DSoundSource {
 public:
  explicit TBehaviorsX3DSoundSource(TTavrelTransform* Transform) {
    // The node's sound is played only through Play.
    FSource->SetSoundPlaying(false);
    // Attaching calls AttachedToParent, which tries to start the loop, so SoundPlaying has to be
    // off before this line.
    Transform->AddBehavior(FSource.get());
  }
  void Play(TX3DPlayingSound* PlayingSound) override {
    // Only playing sounds made by this factory carry a playback that can be played here; another
    // kind, or null, is ignored.
    if (auto* P = dynamic_cast<TBehaviorsX3DPlayingSound*>(PlayingSound)) FSource->Play(P->Playback());
  }
  bool Spatial() const override { return FSource->Spatial(); }
  void SetSpatial(bool Value) override { FSource->SetSpatial(Value); }
  TTavrelSoundSource* Source() const { return FSource.get(); }

 private:
  std::unique_ptr<TTavrelSoundSource> FSource = std::make_unique<TTavrelSoundSource>(nullptr);
};

class TBehaviorsSoundSourceFactory : public TX3DSoundSourceFactory {
 public:
  std::unique_ptr<TX3DPlayingSound> CreatePlayingSound() override {
    return std::make_unique<TBehaviorsX3DPlayingSound>();
  }
  std::unique_ptr<TX3DSoundSource> CreateSoundSource(TTavrelTransform* Transform) override {
    return std::make_unique<TBehaviorsX3DSoundSource>(Transform);
  }
};

}  // namespace

TX3DSoundSourceFactory& BehaviorsSoundSourceFactory() {
  // Created at the first call and kept until the program ends, so callers may hold the reference
  // but do not own the object.
  static TBehaviorsSoundSourceFactory Factory;
  return Factory;
}

}  // namespace tavrel
