// What the sound nodes need of the viewport: a playback of a sound and the behaviour that plays
// it at the place of a transform. The viewport implements them and registers its factory; tests
// register a recording one. Without a factory the nodes load and place their sounds but play
// nothing.
#pragma once

#include <memory>

namespace tavrel {

class TTavrelSound;
class TTavrelTransform;

// One playback of a sound asset.
class TX3DPlayingSound {
 public:
  virtual ~TX3DPlayingSound() = default;
  // What to play (not owned).
  virtual TTavrelSound* Sound() const = 0;
  virtual void SetSound(TTavrelSound* Value) = 0;
  virtual bool Loop() const = 0;
  virtual void SetLoop(bool Value) = 0;
  virtual bool Playing() const = 0;
  virtual void Stop() = 0;
};

// The sound-source behaviour of a transform: plays at the transform's position.
class TX3DSoundSource {
 public:
  virtual ~TX3DSoundSource() = default;
  virtual void Play(TX3DPlayingSound* PlayingSound) = 0;
  virtual bool Spatial() const = 0;
  virtual void SetSpatial(bool Value) = 0;
};

class TX3DSoundSourceFactory {
 public:
  virtual ~TX3DSoundSourceFactory() = default;
  virtual std::unique_ptr<TX3DPlayingSound> CreatePlayingSound() = 0;
  // A sound source attached to Transform; destroyed (detaching it) before Transform is.
  virtual std::unique_ptr<TX3DSoundSource> CreateSoundSource(TTavrelTransform* Transform) = 0;
};

// The factory in use (nullptr: none, the default); not owned.
void SetX3DSoundSourceFactory(TX3DSoundSourceFactory* Factory);
TX3DSoundSourceFactory* X3DSoundSourceFactory();

}  // namespace tavrel
