/*
 * Names sample formats for display and appends devices, whose addresses stay valid as the list
 * grows.
 */
#include "audio/TavrelSoundBase.h"

namespace tavrel {

std::string SoundDataFormatToStr(TSoundDataFormat Value) { return Value == sfPcm8 ? "PCM 8-bit" : "PCM 16-bit"; }

TSoundDevice& TSoundDeviceList::Add(const std::string& Name, const std::string& Caption) {
  FItems.push_back(std::make_unique<TSoundDevice>(TSoundDevice{Name, Caption}));
  return *FItems.back();
}

}  // namespace tavrel
