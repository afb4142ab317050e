// The sound subsystem's shared types: loading modes, distance models, PCM sample formats, output
// devices, and the two exceptions that every sound layer knows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelExceptions.h"

namespace tavrel {

// A buffer is decoded whole when loaded, or piece by piece while it plays.
enum TSoundLoading { slComplete, slStreaming };
// Attenuation of spatial sounds with distance.
enum TSoundDistanceModel { dmInverseDistanceClamped, dmLinearDistanceClamped };
// The sample width of decoded PCM data: unsigned 8-bit, or signed 16-bit little-endian samples;
// channels interleaved sample by sample.
enum TSoundDataFormat { sfPcm8, sfPcm16 };

// "PCM 8-bit", "PCM 16-bit".
std::string SoundDataFormatToStr(TSoundDataFormat Value);
// 1 or 2.
inline uint32_t SoundDataFormatBytesPerSample(TSoundDataFormat Value) { return Value == sfPcm8 ? 1 : 2; }

// A sound file cannot be read or decoded.
TAVREL_EXCEPTION(ESoundFileError, Exception);
// The backend cannot create another source.
TAVREL_EXCEPTION(ENoMoreSources, Exception);

// One audio output device: the name given to the backend (empty: the system's default device)
// and the text shown to people.
struct TSoundDevice {
  std::string Name;
  std::string Caption;
};

// The devices, in the order they were added.
class TSoundDeviceList {
 public:
  TSoundDevice& Add(const std::string& Name, const std::string& Caption);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TSoundDevice& Items(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  std::vector<std::unique_ptr<TSoundDevice>>::const_iterator begin() const { return FItems.begin(); }
  std::vector<std::unique_ptr<TSoundDevice>>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<std::unique_ptr<TSoundDevice>> FItems;
};

}  // namespace tavrel
