// The global engine: the repository of named sounds and the looping channels.
#include <cmath>

#include "audio/TavrelOggVorbis.h"
#include "audio/TavrelSoundEngine.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelComponentSerialize.h"
#include "files/TavrelUriUtils.h"
#include "files/TavrelXmlUtils.h"

namespace tavrel {

namespace {

TRepoSoundEngine* GlobalSoundEngine = nullptr;

}  // namespace

// The divisor is the square root of 100000, so an importance of 100000 gives 1, 1000 gives 0.1 and
// 10 gives 0.01. The root keeps small importances apart that a linear scale would press towards
// zero.
float ImportanceToPriority(uint32_t Importance) {
  return static_cast<float>(std::sqrt(static_cast<double>(Importance)) / 316.22776601683796);
}

// Entries ---------------------------------------------------------------------------------------

void TRepoSoundEngine::TSoundInfo::ReadElement(const pugi::xml_node& Element, TSoundGroup* ParentGroup,
                                               const std::string& BaseUrl, TRepoSoundEngine* Engine) {
  FEngine = Engine;
  FName = XmlRequiredAttribute(Element, "name");
  FFullName = FName;
  FParentGroup = ParentGroup;
  // The full name is the key FindSound searches by: "click" in a group with the full name
  // "ui/menu" becomes "ui/menu/click". The group's own name must be complete before its sounds are
  // read.
  if (ParentGroup) FFullName = ParentGroup->FullName + "/" + FName;
}

void TRepoSoundEngine::TSoundInfoBuffer::ReadElement(const pugi::xml_node& Element, TSoundGroup* ParentGroup,
                                                     const std::string& BaseUrl, TRepoSoundEngine* Engine) {
  TSoundInfo::ReadElement(Element, ParentGroup, BaseUrl, Engine);
  FSound.reset();
  FSound = std::make_unique<TTavrelSound>(nullptr);

  std::string Url;
  bool Found = XmlTryAttribute(Element, "url", Url);
  if (!Found) Found = XmlTryAttribute(Element, "file_name", Url);
  if (Found && !Url.empty()) {
    Url = ResolveRelativeUrl(BaseUrl, Url);
  } else {
    // Without a URL the name serves as file name, relative to BaseUrl: sound "shot" tries
    // shot.ogg, then shot.wav, so the .ogg wins when both exist.
    const std::string Base = ResolveRelativeUrl(BaseUrl, FName);
    if (UrlIsExistingFile(Base + ".ogg"))
      Url = Base + ".ogg";
    else if (UrlIsExistingFile(Base + ".wav"))
      Url = Base + ".wav";
    else {
      LogWarningNoCategory(Format("No matching sound file found for sound \"%s\"", FFullName));
      Url.clear();
    }
  }

  std::string Text;
  if (XmlTryAttribute(Element, "gain", Text)) {
    FSound->SetVolume(XmlAttributeSingleDef(Element, "gain", 1.0f));
    LogWarningNoCategory(Format("Sound \"%s\": \"gain\" has been deprecated in sounds XML, use \"volume\" now", FFullName));
  } else {
    FSound->SetVolume(XmlAttributeSingleDef(Element, "volume", 1.0f));
  }

  FSound->SetMinGain(XmlAttributeSingleDef(Element, "min_gain", 0.0f));
  FSound->SetMaxGain(XmlAttributeSingleDef(Element, "max_gain", 1.0f));
  if (FSound->MaxGain() > 1.0f) {
    LogWarningNoCategory(Format("Sound \"%s\": \"max_gain\" max value is 1.0", FFullName));
    FSound->SetMaxGain(1.0f);
  }

  if (XmlTryAttribute(Element, "default_importance", Text)) {
    LogWarningNoCategory(Format(
        "Sound \"%s\": Use \"priority\" (float, in 0..1 range) instead of \"importance\" in sounds XML file", FFullName));
    int32_t Importance = 0;
    bool Named = false;
    // A known name is looked up first and other text is parsed as a number: "player" becomes 10000
    // and so a priority of about 0.316, the same as the text "10000".
    for (const TImportanceName& N : Engine->SoundImportanceNames())
      if (N.Name == Text) {
        Importance = N.Value;
        Named = true;
        break;
      }
    if (!Named) Importance = StrToInt(Text);
    FSound->SetPriority(ImportanceToPriority(static_cast<uint32_t>(Importance)));
  } else {
    FSound->SetPriority(XmlAttributeSingleDef(Element, "priority", 0.5f));
  }

  // Set while the sound has no URL yet, so a ReloadBuffer triggered here has nothing to load.
  FSound->SetStream(XmlAttributeBooleanDef(Element, "stream", false));
  // Last: loads the buffer once, with the right loading mode.
  FSound->SetUrl(Url);
}

// TRepoSoundEngine ------------------------------------------------------------------------------

TRepoSoundEngine::TRepoSoundEngine() {
  GlobalSoundEngine = this;
  FSoundImportanceNames = {
      {"max", 2147483647},   {"level_event", 100000},     {"player", 10000},
      {"default_creature", 1000}, {"minor_non_spatial", 100}, {"default", 10},
  };
  // Entry 0: no name, no sound.
  FSounds.push_back(std::make_unique<TSoundInfoBuffer>());
}

TRepoSoundEngine::~TRepoSoundEngine() {
  // Cleared before the sounds go. TTavrelSound::Finish then gets null from SoundEngineIfExists and
  // drops its buffer pointer without calling FreeBuffer on an engine that is being destroyed.
  if (GlobalSoundEngine == this) GlobalSoundEngine = nullptr;
  FSoundImportanceNames.clear();
  // Channels watch their sounds: freeing a sound silences its channels first.
  FSounds.clear();
  FGroups.clear();
  FLoopingChannels.clear();
}

void TRepoSoundEngine::ContextOpenCore() {
  TSoundEngine::ContextOpenCore();
  if (!FIsContextOpenSuccess) return;
  // Starts the channels whose sound was set while no source could be had. One that already has a
  // source is skipped: a second AllocateSource would overwrite FAllocatedSource, and the first
  // loop would play on out of the channel's reach.
  for (size_t I = 0; I < FLoopingChannels.size(); ++I)
    if (!FLoopingChannels[I]->AllocatedSource()) FLoopingChannels[I]->AllocateSource();
}

TRepoSoundEngine::TSoundInfoBuffer* TRepoSoundEngine::ReadSoundInfo(const pugi::xml_node& Element,
                                                                    TSoundGroup* ParentGroup,
                                                                    const std::string& BaseUrl) {
  // The entry joins the lists after ReadElement has succeeded; if that throws, the unique_ptr
  // frees the entry and neither list has seen it. FSounds owns it, while the group and the caller
  // get borrowed pointers.
  auto Info = std::make_unique<TSoundInfoBuffer>();
  Info->ReadElement(Element, ParentGroup, BaseUrl, this);
  TSoundInfoBuffer* Result = Info.get();
  if (ParentGroup) {
    ParentGroup->Sounds.push_back(Result);
  }
  FSounds.push_back(std::move(Info));
  return Result;
}

// The returned pointer stays valid while FGroups grows, since the vector holds pointers to the
// groups. FullName is stored as given, so a nested group must be passed its whole path.
TRepoSoundEngine::TSoundGroup* TRepoSoundEngine::AddGroup(const std::string& FullName) {
  FGroups.push_back(std::make_unique<TSoundGroup>());
  FGroups.back()->FullName = FullName;
  return FGroups.back().get();
}

// Linear search where the first entry with the name wins. Entries with an empty name are skipped,
// so entry 0 is never returned, and an unknown name gives null.
TTavrelSound* TRepoSoundEngine::FindSound(const std::string& FullName) const {
  for (const auto& S : FSounds)
    if (S && !S->Name().empty() && S->FullName() == FullName) return S->SoundInfoBuffer()->Sound();
  return nullptr;
}

TLoopingChannel* TRepoSoundEngine::AddLoopingChannel() {
  FLoopingChannels.push_back(std::make_unique<TLoopingChannel>(nullptr, this));
  return FLoopingChannels.back().get();
}

// TLoopingChannel -------------------------------------------------------------------------------

TLoopingChannel::TLoopingChannel(TComponent* Owner, TRepoSoundEngine* Engine) : TComponent(Owner), FEngine(Engine) {}

TLoopingChannel::~TLoopingChannel() { SetSound(nullptr); }

void TLoopingChannel::BeforeDestruction() {
  SetSound(nullptr);
  TComponent::BeforeDestruction();
}

void TLoopingChannel::ReleaseSource() {
  // FAllocatedSource is cleared in SourceRelease, through the OnRelease event bound in
  // AllocateSource, so a release started elsewhere leaves no stale pointer either.
  if (FAllocatedSource) FAllocatedSource->Release();
}

void TLoopingChannel::SetSound(TTavrelSound* Value) {
  if (Value == FSound) return;
  if (FSound) {
    // Matched by value: a new event with the same object and method equals the one that was added.
    // The old sound is let go, source included, before FSound changes.
    FSound->RemoveChangeNotification(TTavrelSoundChangeEvent(this, &TLoopingChannel::SoundChange));
    RemoveFreeNotification(FSound);
    ReleaseSource();
  }
  FSound = Value;
  if (FSound) {
    FSound->AddChangeNotification(TTavrelSoundChangeEvent(this, &TLoopingChannel::SoundChange));
    FreeNotification(FSound);
    AllocateSource();
  }
}

void TLoopingChannel::AllocateSource() {
  if (!FSound || !FSound->InternalBuffer()) return;
  TPlaySoundParameters Parameters;
  Parameters.Buffer = FSound->InternalBuffer();
  Parameters.Spatial = false;
  Parameters.Loop = true;
  Parameters.SetPriority(FSound->Priority());
  // Channel and sound values multiply: channel volume 0.5 with sound volume 0.8 plays at 0.4.
  // SoundChange must use the same products, or a running loop would jump at the next change.
  Parameters.Pitch = FPitch * FSound->Pitch();
  Parameters.Volume = FVolume * FSound->Volume();
  Parameters.MinGain = FSound->MinGain();
  Parameters.MaxGain = FSound->MaxGain();
  // A null result leaves the channel silent. The warning is kept for an enabled engine, where a
  // missing source is not expected.
  FAllocatedSource = FEngine->PlaySound(Parameters);
  if (FAllocatedSource)
    FAllocatedSource->OnRelease = TSoundSourceEvent(this, &TLoopingChannel::SourceRelease);
  else if (FEngine->Enabled())
    LogWarningNoCategory(Format("Could not allocate sound source, to play looping sound %s", FSound->Name()));
}

void TLoopingChannel::SourceRelease(TInternalSoundSource*) { FAllocatedSource = nullptr; }

void TLoopingChannel::SoundChange(TTavrelSound*, TSoundChange Change) {
  switch (Change) {
    case scAfterBufferCreated:
      AllocateSource();
      break;
    case scBeforeBufferDestroyed:
      ReleaseSource();
      break;
    case scAfterOther:
      if (FAllocatedSource) {
        FAllocatedSource->SetPriority(FSound->Priority());
        FAllocatedSource->SetPitch(FPitch * FSound->Pitch());
        FAllocatedSource->SetVolume(FVolume * FSound->Volume());
        FAllocatedSource->SetMinGain(FSound->MinGain());
        FAllocatedSource->SetMaxGain(FSound->MaxGain());
      }
      break;
    default:
      throw EInternalError("TLoopingChannel.SoundChange:Change");
  }
}

void TLoopingChannel::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // The sound may have run Finish by now; its RemoveChangeNotification then does nothing, because
  // the listener list is gone.
  if (Operation == opRemove && Component == FSound) SetSound(nullptr);
}

// The global engine -----------------------------------------------------------------------------

TRepoSoundEngine& SoundEngine() {
  if (!GlobalSoundEngine) new TRepoSoundEngine();  // stores itself as the global
  return *GlobalSoundEngine;
}

// For clean-up code such as TTavrelSound::Finish, where SoundEngine() would create a new engine
// just to free a buffer.
TRepoSoundEngine* SoundEngineIfExists() { return GlobalSoundEngine; }

void RegisterSound() {
  RegisterOggVorbisFormat();
  // Looked up in the registry itself: FindSerializableClass warns about a class it does not find.
  for (const auto& E : RegisteredComponents())
    if (E->ComponentClass == &TTavrelSound::StaticClassInfo()) return;
  // Not reached when the loop above finds the class, so a repeated RegisterSound adds no second
  // component entry.
  RegisterSerializableComponentCaption(TTavrelSound::StaticClassInfo(), "Sound");
}

void FinalizeSound() {
  delete GlobalSoundEngine;
  GlobalSoundEngine = nullptr;
  FinalizeSoundFormats();
}

}  // namespace tavrel
