// Helpers of the loading and result screen tests: the texts and picture URLs of a control tree,
// a button found by its caption, and tiny JPEG pictures written into a data folder.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"

namespace quillan::test {

// The captions of the existing labels under Control, depth first in child order.
inline void CollectLabelTexts(const tavrel::TTavrelUserInterface* Control, std::vector<std::string>& Out) {
  if (!Control->Exists()) return;
  if (const auto* L = dynamic_cast<const tavrel::TTavrelLabel*>(Control)) Out.push_back(L->Caption());
  for (const tavrel::TTavrelUserInterface* C : *Control) CollectLabelTexts(C, Out);
}

inline std::vector<std::string> LabelTexts(const tavrel::TTavrelUserInterface* Control) {
  std::vector<std::string> R;
  CollectLabelTexts(Control, R);
  return R;
}

// The URLs of the image controls under Control.
inline void CollectImageUrls(const tavrel::TTavrelUserInterface* Control, std::vector<std::string>& Out) {
  if (const auto* I = dynamic_cast<const tavrel::TTavrelImageControl*>(Control)) Out.push_back(I->Url());
  for (const tavrel::TTavrelUserInterface* C : *Control) CollectImageUrls(C, Out);
}

inline std::vector<std::string> ImageUrls(const tavrel::TTavrelUserInterface* Control) {
  std::vector<std::string> R;
  CollectImageUrls(Control, R);
  return R;
}

inline tavrel::TTavrelButton* FindButton(tavrel::TTavrelUserInterface* Control, const std::string& Caption) {
  if (auto* B = dynamic_cast<tavrel::TTavrelButton*>(Control); B && B->Caption() == Caption) return B;
  for (tavrel::TTavrelUserInterface* C : *Control)
    if (tavrel::TTavrelButton* B = FindButton(C, Caption)) return B;
  return nullptr;
}

// A W x H JPEG of one colour at Folder/RelativeName, its folders made on the way.
inline void WritePicture(const std::string& Folder, const std::string& RelativeName, int W = 8, int H = 6,
                         const tavrel::TVector3Byte& Colour = {200, 120, 40}) {
  std::string Path = Folder;
  size_t From = 0;
  for (size_t Slash = RelativeName.find('/'); Slash != std::string::npos; Slash = RelativeName.find('/', From)) {
    ::mkdir((Folder + "/" + RelativeName.substr(0, Slash)).c_str(), 0755);
    From = Slash + 1;
  }
  tavrel::TRGBImage Image(W, H);
  Image.Clear(tavrel::TVector4Byte{Colour.X, Colour.Y, Colour.Z, 255});
  tavrel::SaveImage(Image, Folder + "/" + RelativeName);
}

}  // namespace quillan::test
