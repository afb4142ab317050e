// AudioClip and Sound: loading a clip's sound, playing it from the clip's time state through the
// sound source of its Sound node, placing that source in the scene.
#include <cmath>

#include "audio/TavrelSoundEngine.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DSoundSources.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesSound.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace tavrel {

namespace {
// Both node types draw on this one factory pointer: the clip asks it for a playback, the Sound
// node for a source tied to its own transform. A traversal loads the clip and moves the Sound's
// transform, while changes in the clip's time state, enabled or gain lead to UpdatePlaying, which
// joins the two by handing the clip's playback to the parent Sound's source. A null factory leaves
// both objects null, so their users test for that.
TX3DSoundSourceFactory* GSoundSourceFactory = nullptr;
}  // namespace

void SetX3DSoundSourceFactory(TX3DSoundSourceFactory* Factory) { GSoundSourceFactory = Factory; }
TX3DSoundSourceFactory* X3DSoundSourceFactory() { return GSoundSourceFactory; }

// --- TAudioClipNode

TAVREL_X3D_HAND_NODE_DEFINE(TAudioClipNode, "AudioClip")

TAudioClipNode::TAudioClipNode(const std::string& Name, const std::string& BaseUrl)
    : TAudioClipNodeGen(Name, BaseUrl), FSound(std::make_unique<TTavrelSound>(nullptr)) {
  FSound->MakeTransient();
  TimeDependent()->CycleIntervalFunc = TDelegate<double()>(this, &TAudioClipNode::GetCycleInterval);
  // One receiver serves all four sources because PlayingReceive ignores its arguments and works
  // everything out again from the current state.
  const TX3DEventReceive Receive(this, &TAudioClipNode::PlayingReceive);
  EventIsActive->AddReceiver(Receive);
  EventIsPaused->AddReceiver(Receive);
  FdEnabled->AddChangedReceiver(Receive);
  FdGain->AddChangedReceiver(Receive);
  SoundEngine().OnOpenClose().Add(TNotifyEvent(this, &TAudioClipNode::SoundEngineOpenClose));
  FOpenCloseRegistered = true;
}

TAudioClipNode::~TAudioClipNode() {
  if (FOpenCloseRegistered)
    if (TRepoSoundEngine* Engine = SoundEngineIfExists())
      Engine->OnOpenClose().Remove(TNotifyEvent(this, &TAudioClipNode::SoundEngineOpenClose));
  // The playback refers to the sound: it goes first.
  if (FPlayingSound) FPlayingSound->Stop();
  FPlayingSound.reset();
  FSound.reset();
}

// Zero and negative pitch become 1, so GetCycleInterval can't divide by zero.
float TAudioClipNode::PitchSafe() const {
  const float Pitch = FdPitch->Value();
  return Pitch > 0 || std::isnan(Pitch) ? Pitch : 1.0f;
}

// A sound of 6 seconds at pitch 2 gives a cycle of 3 seconds; at pitch 0 it stays 6. Without a
// positive duration the result is 0.
double TAudioClipNode::GetCycleInterval() {
  const double Duration = FSound->Duration();
  return Duration > 0 ? Duration / PitchSafe() : 0.0;
}

void TAudioClipNode::LoadSound(bool Load) {
  // Makes repeated calls cheap: traversals and UpdatePlaying can all ask for the sound, and only a
  // change of state does any work.
  if (SoundLoaded == Load) return;
  SoundLoaded = Load;
  if (!Load) {
    FSound->SetUrl(std::string());
    return;
  }
  if (FdUrl->Count() == 0) return;
  const std::string FullUrl = PathFromBaseUrl(FdUrl->Items()[0]);
  // Held above zero until this function returns, by whatever path, so that a context change raised
  // during loading doesn't make SoundEngineOpenClose unload the sound halfway.
  ++LoadingCount;
  struct TRestore {
    int32_t& Count;
    ~TRestore() { --Count; }
  } Restore{LoadingCount};
  FSound->SetUrl(FullUrl);
  EventDuration_changed->SendAtSceneTime(FSound->Duration());
}

void TAudioClipNode::LoadIfUrl() {
  if (FdUrl->Count() > 0) LoadSound(true);
}

void TAudioClipNode::AfterParse(TX3DReaderNames& Reader) {
  TAudioClipNodeGen::AfterParse(Reader);
  LoadIfUrl();
}

void TAudioClipNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TAudioClipNodeGen::TraverseBegin(StateStack);
  LoadIfUrl();
}

TSoundNode* TAudioClipNode::ParentSound() {
  if (ParentFieldsCount() == 0) return nullptr;
  if (ParentFieldsCount() > 1)
    WarningOnce(FMultipleParentsWarningDone, "Multiple parents of AudioClip node, only the first one will be used");
  // Null when the first parent isn't a Sound node; UpdatePlaying then treats the clip as having
  // nowhere to play.
  return dynamic_cast<TSoundNode*>(ParentFieldNode(0));
}

void TAudioClipNode::UpdateSoundParameters(TSoundNode* S) {
  if (FPlayingSound) FPlayingSound->SetLoop(FdLoop->Value());
  FSound->SetPriority(S->GetPriority());
  // Intensity 0.5 with gain 0.5 gives volume 0.25.
  FSound->SetVolume(S->GetIntensity() * FdGain->Value());
  FSound->SetPitch(PitchSafe());
  // Distances follow the scale of the last traversal: a front of 2 under scale 3 reaches 6.
  FSound->SetReferenceDistance(S->GetMinFront() * S->TransformScale);
  FSound->SetMaxDistance(S->GetMaxFront() * S->TransformScale);
}

void TAudioClipNode::UpdatePlaying() {
  TSoundNode* S = ParentSound();
  const TTimeDependentFunctionality* Time = TimeDependent();
  if (!Time->IsActive() || Time->IsPaused() || !FdEnabled->Value() || !S || !S->GetEnabled()) {
    if (FPlayingSound) FPlayingSound->Stop();
    return;
  }
  // A running playback only gets fresh parameters; falling through would call Play on it again.
  if (FPlayingSound && FPlayingSound->Playing()) {
    UpdateSoundParameters(S);
    return;
  }
  if (!FPlayingSound && GSoundSourceFactory) {
    FPlayingSound = GSoundSourceFactory->CreatePlayingSound();
    if (FPlayingSound) FPlayingSound->SetSound(FSound.get());
  }
  // Loading and parameters come before Play, and after the playback is created, so that the loop
  // flag reaches a new playback too.
  LoadSound(true);
  UpdateSoundParameters(S);
  if (FPlayingSound)
    if (TX3DSoundSource* Source = S->SoundSource()) Source->Play(FPlayingSound.get());
}

void TAudioClipNode::PlayingReceive(TX3DEvent*, TX3DField*, const TX3DTime&) { UpdatePlaying(); }

// After the sound context opened or closed the buffer is made again, once it is wanted.
void TAudioClipNode::SoundEngineOpenClose(TObject* Sender) {
  if (LoadingCount != 0) return;
  TRepoSoundEngine* Engine = SoundEngineIfExists();
  if (!Engine || !Engine->IsContextOpen()) return;
  // Clears the loaded state so the sound can load again: at once if UpdatePlaying finds the clip
  // active, otherwise at a later traversal.
  LoadSound(false);
  UpdatePlaying();
}

// --- TSoundNode

TAVREL_X3D_HAND_NODE_DEFINE(TSoundNode, "Sound")

TSoundNode::TSoundNode(const std::string& Name, const std::string& BaseUrl)
    : TSoundNodeGen(Name, BaseUrl), FTransform(new TTavrelTransform(nullptr)) {
  FTransform->MakeTransient();
  FdLocation->AddChangedReceiver(TX3DEventReceive(this, &TSoundNode::LocationReceive));
  FdEnabled->AddChangedReceiver(TX3DEventReceive(this, &TSoundNode::EnabledReceive));
}

TSoundNode::~TSoundNode() {
  // The source is attached to FTransform, so it must go before the transform is deleted.
  FSoundSource.reset();
  if (TTavrelTransform* Parent = FTransform->UncheckedParent()) Parent->Remove(FTransform);
  delete FTransform;
}

TX3DSoundSource* TSoundNode::SoundSource() {
  // Tested on every call, so a factory registered later is still picked up.
  if (!FSoundSource && GSoundSourceFactory) {
    FSoundSource = GSoundSourceFactory->CreateSoundSource(FTransform);
    if (FSoundSource) FSoundSource->SetSpatial(GetSpatialize());
  }
  return FSoundSource.get();
}

TVector3 TSoundNode::WorldLocation() const { return Transform.TransformPoint(GetLocation()); }

void TSoundNode::UpdateSource() {
  TTavrelTransform* SceneTransform = Scene();
  // Reparents only when the scene differs. With no scene the transform is left without a parent,
  // still owned by this node.
  if (FTransform->UncheckedParent() != SceneTransform) {
    if (TTavrelTransform* Old = FTransform->UncheckedParent()) Old->Remove(FTransform);
    if (SceneTransform) SceneTransform->Add(FTransform);
  }
  FTransform->SetTranslation(WorldLocation());
  if (TX3DSoundSource* Source = SoundSource()) Source->SetSpatial(GetSpatialize());
}

void TSoundNode::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TSoundNodeGen::TraverseBegin(StateStack);
  const TTransformation& T = StateStack->Top()->Transformation;
  // Kept because a location change outside traversal calls UpdateSource, which needs the last
  // known placement.
  Transform = T.Transform;
  TransformScale = T.Scale;
  UpdateSource();
}

void* TSoundNode::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  // A non-null result ends the enumeration early and is handed straight back, so source is
  // skipped.
  if (void* R = TSoundNodeGen::EnumerateActiveChildren(Func)) return R;
  return FdSource->EnumerateValue(Func);
}

void TSoundNode::LocationReceive(TX3DEvent*, TX3DField*, const TX3DTime&) { UpdateSource(); }

void TSoundNode::EnabledReceive(TX3DEvent*, TX3DField*, const TX3DTime&) {
  // Enabled is read by the clip's UpdatePlaying, so the clip must be told to stop or start. A null
  // source or another node type fails the cast and is ignored.
  if (auto* Clip = dynamic_cast<TAudioClipNode*>(FdSource->Value())) Clip->UpdatePlaying();
}

}  // namespace tavrel
