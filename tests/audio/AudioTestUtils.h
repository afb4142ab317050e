// Helpers of the sound tests: temporary folders, WAV and Ogg fixtures written by the tests, log
// capture, environment guards, and a fake backend that records what the engine asks of it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/TavrelSoundBackend.h"
#include "base/PlatformTestUtils.h"
#include "base/ProcessTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "base/TavrelTimeUtils.h"
#include "files/FilesTestUtils.h"

namespace audiotest {

using namespace tavrel;

using tavrel::testing::ReadFile;
using tavrel::testing::RemoveTree;
using tavrel::testing::TTempDir;
using tavrel::testing::WriteFile;

inline std::string Le16(uint32_t V) { return std::string{char(V & 0xFF), char((V >> 8) & 0xFF)}; }
inline std::string Le32(uint32_t V) {
  return std::string{char(V & 0xFF), char((V >> 8) & 0xFF), char((V >> 16) & 0xFF), char((V >> 24) & 0xFF)};
}

// One RIFF chunk with its pad byte.
inline std::string Chunk(const std::string& Id, const std::string& Data) {
  std::string R = Id + Le32(static_cast<uint32_t>(Data.size())) + Data;
  if (Data.size() % 2 != 0) R += '\0';
  return R;
}

inline std::string FmtChunkData(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t Bits) {
  const uint32_t BlockAlign = Channels * ((Bits + 7u) / 8u);
  return Le16(Tag) + Le16(Channels) + Le32(Rate) + Le32(Rate * BlockAlign) + Le16(BlockAlign) + Le16(Bits);
}

// "RIFF", the length of what follows (or RiffLength when given), "WAVE", the chunks.
inline std::string Riff(const std::string& Chunks, int64_t RiffLength = -1) {
  const uint32_t L = RiffLength >= 0 ? static_cast<uint32_t>(RiffLength) : static_cast<uint32_t>(Chunks.size() + 4);
  return "RIFF" + Le32(L) + "WAVE" + Chunks;
}

// Samples of a sine wave as 16-bit little-endian PCM, Channels interleaved.
inline std::string SinePcm16(uint32_t Rate, uint32_t Channels, double Seconds, double Hz = 440, double Amplitude = 0.5) {
  const uint32_t Frames = static_cast<uint32_t>(std::lround(Rate * Seconds));
  std::string R;
  R.reserve(Frames * Channels * 2);
  for (uint32_t I = 0; I < Frames; ++I) {
    const int16_t S = static_cast<int16_t>(std::lround(32767 * Amplitude * std::sin(2 * M_PI * Hz * I / Rate)));
    for (uint32_t C = 0; C < Channels; ++C) R += Le16(static_cast<uint16_t>(S));
  }
  return R;
}

// A complete PCM WAV file.
inline std::string Wav(uint16_t Channels, uint32_t Rate, uint16_t Bits, const std::string& Data) {
  return Riff(Chunk("fmt ", FmtChunkData(1, Channels, Rate, Bits)) + Chunk("data", Data));
}

inline std::string Base64(const std::string& S) {
  static const char* T = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string R;
  size_t I = 0;
  for (; I + 2 < S.size(); I += 3) {
    const uint32_t V = (uint8_t(S[I]) << 16) | (uint8_t(S[I + 1]) << 8) | uint8_t(S[I + 2]);
    R += {T[(V >> 18) & 63], T[(V >> 12) & 63], T[(V >> 6) & 63], T[V & 63]};
  }
  if (I + 1 == S.size()) {
    const uint32_t V = uint8_t(S[I]) << 16;
    R += {T[(V >> 18) & 63], T[(V >> 12) & 63], '=', '='};
  } else if (I + 2 == S.size()) {
    const uint32_t V = (uint8_t(S[I]) << 16) | (uint8_t(S[I + 1]) << 8);
    R += {T[(V >> 18) & 63], T[(V >> 12) & 63], T[(V >> 6) & 63], '='};
  }
  return R;
}

inline std::string DataUri(const std::string& Mime, const std::string& Bytes) {
  return "data:" + Mime + ";base64," + Base64(Bytes);
}

#if !defined(_WIN32)
inline bool HaveProgram(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}
#endif

// Seeded white noise as 16-bit PCM (it encodes into many Ogg pages, unlike a sine).
inline std::string NoisePcm16(uint32_t Rate, uint32_t Channels, double Seconds) {
  const uint32_t Samples = static_cast<uint32_t>(std::lround(Rate * Seconds)) * Channels;
  std::string R;
  uint32_t Seed = 12345;
  for (uint32_t I = 0; I < Samples; ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    R += Le16(static_cast<uint16_t>(static_cast<int16_t>(static_cast<int32_t>(Seed >> 16) - 32768) / 4));
  }
  return R;
}

// The name of the fixture in tests/data/audio that tests/data/audio/make_ogg_fixtures.py makes
// for these parameters.
inline std::string FixtureOggName(uint32_t Rate, uint32_t Channels, double Seconds, double Hz, bool Noise) {
  return (Noise ? std::string("noise") : "sine" + std::to_string(std::lround(Hz))) + "-" + std::to_string(Rate) + "-" +
         std::to_string(Channels) + "-" + std::to_string(std::lround(Seconds * 1000)) + "ms.ogg";
}

#if defined(_WIN32)
// An Ogg Vorbis file of a sine (or noise): Windows has no oggenc, so the fixture that oggenc made
// from the same WAV on Linux (tests/data/audio) is copied; empty (and a failure) when there is none.
inline std::string MakeOgg(const TTempDir& Dir, const std::string& Name, uint32_t Rate, uint32_t Channels,
                           double Seconds, double Hz = 440, bool Noise = false) {
  const std::string Fixture =
      std::string(TAVREL_TEST_DATA) + "/audio/" + FixtureOggName(Rate, Channels, Seconds, Hz, Noise);
  const std::string Bytes = ReadFile(Fixture);
  if (Bytes.empty()) {
    ADD_FAILURE() << "No fixture " << Fixture << " (tests/data/audio/make_ogg_fixtures.py makes it)";
    return std::string();
  }
  const std::string OggName = Dir / Name;
  WriteFile(OggName, Bytes);
  return OggName;
}
#else
// An Ogg Vorbis file made by oggenc from a sine (or noise) WAV; empty when oggenc is missing or
// fails.
inline std::string MakeOgg(const TTempDir& Dir, const std::string& Name, uint32_t Rate, uint32_t Channels,
                           double Seconds, double Hz = 440, bool Noise = false) {
  if (!HaveProgram("oggenc")) return std::string();
  const std::string WavName = Dir / (Name + ".source.wav");
  const std::string OggName = Dir / Name;
  WriteFile(WavName, Wav(static_cast<uint16_t>(Channels), Rate, 16,
                         Noise ? NoisePcm16(Rate, Channels, Seconds) : SinePcm16(Rate, Channels, Seconds, Hz)));
  const std::string Command = "oggenc -Q -q 4 -o '" + OggName + "' '" + WavName + "' >/dev/null 2>&1";
  if (std::system(Command.c_str()) != 0) return std::string();
  return OggName;
}
#endif

// Sets an environment variable while it lives, then restores the old value.
class TEnvGuard {
 public:
  TEnvGuard(const std::string& Name, const std::string& Value) : FName(Name) {
    const char* Old = std::getenv(Name.c_str());
    FHadOld = Old != nullptr;
    if (Old) FOld = Old;
    tavrel::testing::SetEnv(Name, Value);
  }
  ~TEnvGuard() {
    if (FHadOld)
      tavrel::testing::SetEnv(FName, FOld);
    else
      tavrel::testing::UnsetEnv(FName);
  }
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

 private:
  std::string FName, FOld;
  bool FHadOld = false;
};

// The log lines and warnings written while it lives (the log is started into memory once per
// process).
class TLogCapture {
 public:
  TLogCapture() {
    static TMemoryStream* LogStream = new TMemoryStream();
    if (!LogInitialized()) LogStart(LogStream);
    ApplicationProperties()->OnLog().Add(TLogEvent::FromCallable(this, [this](const std::string& Line) {
      std::string L = Line;
      while (!L.empty() && (L.back() == '\n' || L.back() == '\r')) L.pop_back();
      FLines.push_back(L);
    }));
    ApplicationProperties()->OnWarning().Add(
        TWarningEvent::FromCallable(this, [this](const std::string& Category, const std::string& Message) {
          FWarnings.push_back(Category.empty() ? Message : Category + ": " + Message);
        }));
  }
  ~TLogCapture() {
    ApplicationProperties()->OnLog().Remove(TLogEvent::FromCallable(this, [](const std::string&) {}));
    ApplicationProperties()->OnWarning().Remove(
        TWarningEvent::FromCallable(this, [](const std::string&, const std::string&) {}));
  }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return FLines; }
  // Warnings as "Category: Message" (or the message alone).
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  int CountLinesContaining(const std::string& Text) const {
    int N = 0;
    for (const std::string& L : FLines)
      if (L.find(Text) != std::string::npos) ++N;
    return N;
  }
  int CountWarningsContaining(const std::string& Text) const {
    int N = 0;
    for (const std::string& L : FWarnings)
      if (L.find(Text) != std::string::npos) ++N;
    return N;
  }
  bool HasLine(const std::string& Line) const {
    for (const std::string& L : FLines)
      if (L == Line) return true;
    return false;
  }
  std::string AllLines() const {
    std::string R;
    for (const std::string& L : FLines) R += L + "\n";
    return R;
  }

 private:
  std::vector<std::string> FLines;
  std::vector<std::string> FWarnings;
};

// The message of what F raises, or "(nothing raised)".
inline std::string Message(const std::function<void()>& F) {
  try {
    F();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(nothing raised)";
}

// A fake backend -------------------------------------------------------------------------------

struct TFakeAudio {
  bool OpenResult = true;
  int Opens = 0, Closes = 0;
  std::string LastDevice;
  // Sources the backend can have open at once.
  int MaxSources = 1000;
  int OpenSources = 0;
  int BufferLoads = 0;
  float Volume = -1;
  std::vector<std::string> Devices;
};

class TFakeBuffer : public TSoundBufferBackend {
 public:
  TFakeBuffer(TSoundEngineBackend* Engine, TFakeAudio& A) : TSoundBufferBackend(Engine), FAudio(A) {}
  double Duration() override { return 1.5; }
  uint32_t Channels() override { return 1; }
  float Frequency() override { return 22050; }
  void ContextOpen(const std::string& Url) override {
    TSoundBufferBackend::ContextOpen(Url);
    if (Url.find("missing") != std::string::npos) throw ESoundFileError("cannot read " + Url);
    ++FAudio.BufferLoads;
  }

 private:
  TFakeAudio& FAudio;
};

class TFakeSource : public TSoundSourceBackend {
 public:
  TFakeSource(TSoundEngineBackend* Engine, TFakeAudio& A) : TSoundSourceBackend(Engine), FAudio(A) {}
  void ContextOpen() override {
    if (FAudio.OpenSources >= FAudio.MaxSources) throw ENoMoreSources("No more sound sources available");
    ++FAudio.OpenSources;
  }
  void ContextClose() override { --FAudio.OpenSources; }
  bool PlayingOrPaused() override { return Playing; }
  void Play(bool, double InitialOffset) override {
    Playing = Buffer != nullptr;
    Offset = InitialOffset;
    ++Plays;
  }
  void Stop() override { Playing = false; }
  void SetPosition(const TVector3& V) override { Position = V; }
  void SetVelocity(const TVector3& V) override { Velocity = V; }
  void SetLoop(bool V) override { Loop = V; }
  void SetSpatial(bool V) override { Spatial = V; }
  void SetVolume(float V) override { Volume = V; }
  void SetMinGain(float V) override { MinGain = V; }
  void SetMaxGain(float V) override { MaxGain = V; }
  void SetBuffer(TSoundBufferBackend* V) override { Buffer = V; }
  void SetPitch(float V) override { Pitch = V; }
  void SetReferenceDistance(float V) override { ReferenceDistance = V; }
  void SetMaxDistance(float V) override { MaxDistance = V; }
  void SetPriority(float V) override { Priority = V; }
  float GetOffset() override { return 0; }
  void SetOffset(float) override {}

  bool Playing = false;
  double Offset = 0;
  int Plays = 0;
  TVector3 Position, Velocity;
  bool Loop = false, Spatial = false;
  float Volume = -1, MinGain = -1, MaxGain = -1, Pitch = -1, ReferenceDistance = -1, MaxDistance = -1,
        Priority = -1;
  TSoundBufferBackend* Buffer = nullptr;

 private:
  TFakeAudio& FAudio;
};

class TFakeEngineBackend : public TSoundEngineBackend {
 public:
  explicit TFakeEngineBackend(TFakeAudio& A) : FAudio(A) {}
  bool ContextOpen(const std::string& Device, std::string& Information, std::string& InformationSummary) override {
    ++FAudio.Opens;
    FAudio.LastDevice = Device;
    Information = FAudio.OpenResult ? "Fake backend" : "Fake failure";
    InformationSummary = FAudio.OpenResult ? "Fake" : "Fake failure";
    return FAudio.OpenResult;
  }
  void ContextClose() override { ++FAudio.Closes; }
  std::unique_ptr<TSoundBufferBackend> CreateBuffer(TSoundLoading) override {
    return std::make_unique<TFakeBuffer>(this, FAudio);
  }
  std::unique_ptr<TSoundSourceBackend> CreateSource() override { return std::make_unique<TFakeSource>(this, FAudio); }
  void DetectDevices(TSoundDeviceList& Devices) override {
    for (const std::string& D : FAudio.Devices) Devices.Add(D, D);
  }
  void SetVolume(float V) override { FAudio.Volume = V; }
  void SetDistanceModel(TSoundDistanceModel) override {}
  void SetDopplerFactor(float) override {}
  void SetListener(const TVector3&, const TVector3&, const TVector3&) override {}

 private:
  TFakeAudio& FAudio;
};

inline TFakeSource& FakeOf(TSoundSourceBackend* B) { return *static_cast<TFakeSource*>(B); }

// The timer the allocator reads, moved by the tests.
inline TTimerValue& FakeTicks() {
  static TTimerValue T = 1000000000;
  return T;
}
inline TTimerValue FakeClock() { return FakeTicks(); }
inline void AdvanceClock(double Seconds) {
  FakeTicks() += static_cast<TTimerValue>(Seconds * static_cast<double>(TimerFrequency()));
}

// Runs this test executable again with the given test filter and extra environment; its exit
// status (0 when the child's tests passed). The child sees TAVREL_AUDIO_CHILD=1.
inline int RunSelf(const std::string& Filter, const std::vector<std::pair<std::string, std::string>>& Env) {
  std::vector<std::pair<std::string, std::string>> All = {{"TAVREL_AUDIO_CHILD", "1"}};
  All.insert(All.end(), Env.begin(), Env.end());
  return tavrel::testing::RunSelf(Filter, All);
}

inline bool IsChild() { return std::getenv("TAVREL_AUDIO_CHILD") != nullptr; }

}  // namespace audiotest
