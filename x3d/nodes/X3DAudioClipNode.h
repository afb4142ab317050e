// "AudioClip": a time-dependent node holding a sound loaded from its first URL, played through
// its parent Sound node while it is active. Included by x3d/nodes/generated/X3DNodesSound.h
// after the class it builds on; include that.
#pragma once

#include <memory>

namespace tavrel {

class TTavrelSound;
class TX3DPlayingSound;
class TSoundNode;

class TAudioClipNode : public TAudioClipNodeGen {
  TAVREL_X3D_NODE(TAudioClipNode, TAudioClipNodeGen)
 public:
  explicit TAudioClipNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TAudioClipNode() override;

  // The sound was loaded (LoadSound(true)) and not unloaded since.
  bool SoundLoaded = false;
  // Above 0 while the sound's URL is being set.
  int32_t LoadingCount = 0;

  // pitch when above 0 (or not a number), else 1.
  float PitchSafe() const;
  // Loads the first URL (sending duration_changed) or unloads; nothing when already so.
  void LoadSound(bool Load);
  // Stops, updates or starts the playback from the clip's time state and its parent Sound.
  void UpdatePlaying();
  void UpdateSoundParameters(TSoundNode* S);
  // The Sound node holding the clip in its first parent field, else nullptr (more parent
  // fields warn once).
  TSoundNode* ParentSound();

  // The sound asset (owned).
  TTavrelSound* Sound() const { return FSound.get(); }
  // The playback (owned), nullptr until a sound-source factory made one.
  TX3DPlayingSound* PlayingSound() const { return FPlayingSound.get(); }

  void AfterParse(TX3DReaderNames& Reader) override;
  void TraverseBegin(TX3DGraphTraverseStateStack* StateStack) override;

 private:
  double GetCycleInterval();
  void PlayingReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void SoundEngineOpenClose(TObject* Sender);
  void LoadIfUrl();

  std::unique_ptr<TTavrelSound> FSound;
  std::unique_ptr<TX3DPlayingSound> FPlayingSound;
  bool FMultipleParentsWarningDone = false;
  bool FOpenCloseRegistered = false;
};

}  // namespace tavrel
