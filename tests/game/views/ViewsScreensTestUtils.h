// Helpers of the screen and panel tests: the texts and picture URLs of a control tree, a button
// found by its caption, tiny pictures written into a data folder, and the headless drawing of a
// 1600 x 900 screen with a font that has the Czech letters.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/TavrelUriUtils.h"
#include "glbase/TavrelGLContextEGL.h"
#include "glbase/TavrelGLUtils.h"
#include "images/TavrelImageFormats.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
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

// The first label under Control whose caption starts with Prefix, or null.
inline tavrel::TTavrelLabel* FindLabel(tavrel::TTavrelUserInterface* Control, const std::string& Prefix) {
  if (auto* L = dynamic_cast<tavrel::TTavrelLabel*>(Control); L && L->Caption().rfind(Prefix, 0) == 0) return L;
  for (tavrel::TTavrelUserInterface* C : *Control)
    if (tavrel::TTavrelLabel* L = FindLabel(C, Prefix)) return L;
  return nullptr;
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

// The folders of RelativeName under Folder.
inline void MakePictureFolders(const std::string& Folder, const std::string& RelativeName) {
  for (size_t Slash = RelativeName.find('/'); Slash != std::string::npos; Slash = RelativeName.find('/', Slash + 1))
    tavrel::testing::MakeDir((Folder + "/" + RelativeName.substr(0, Slash)));
}

// The HUD's log faces, DejaVu Sans and Sans Bold of the installed fonts, as Folder/fonts/ (links).
inline void LinkDejaVuFonts(const std::string& Folder) {
  tavrel::testing::MakeDir((Folder + "/fonts"));
  for (const char* Face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
#if defined(_WIN32)
    // (Links are for the administrator on Windows: copies.)
    tavrel::testing::WriteFile(Folder + "/fonts/" + Face,
                               tavrel::testing::ReadFile(std::string("Z:/usr/share/fonts/truetype/dejavu/") + Face));
#else
    (void)::symlink((std::string("/usr/share/fonts/truetype/dejavu/") + Face).c_str(),
                    (Folder + "/fonts/" + Face).c_str());
#endif
  }
}

// A W x H JPEG of one colour at Folder/RelativeName, its folders made on the way.
inline void WritePicture(const std::string& Folder, const std::string& RelativeName, uint32_t W = 8, uint32_t H = 6,
                         const tavrel::TVector3Byte& Colour = {200, 120, 40}) {
  MakePictureFolders(Folder, RelativeName);
  tavrel::TRGBImage Image(W, H);
  Image.Clear(tavrel::TVector4Byte{Colour.X, Colour.Y, Colour.Z, 255});
  tavrel::SaveImage(Image, Folder + "/" + RelativeName);
}

// A W x H picture at Folder/RelativeName (JPEG or PNG by its extension) of a diagonal gradient
// from one colour to another, its folders made on the way; with Alpha a PNG whose opacity falls
// from 1 at the left to 0 at the right.
inline void WriteGradient(const std::string& Folder, const std::string& RelativeName, uint32_t W, uint32_t H,
                          const tavrel::TVector3Byte& From, const tavrel::TVector3Byte& To, bool Alpha = false) {
  MakePictureFolders(Folder, RelativeName);
  const auto Mix = [](uint8_t A, uint8_t B, float T) { return static_cast<uint8_t>(A + (B - A) * T); };
  tavrel::TRGBAlphaImage Image(W, H);
  for (uint32_t Y = 0; Y < H; ++Y)
    for (uint32_t X = 0; X < W; ++X) {
      const float T =
          (static_cast<float>(X) / static_cast<float>(W) + static_cast<float>(Y) / static_cast<float>(H)) / 2;
      const float Fade = 1 - static_cast<float>(X) / static_cast<float>(W - 1);
      *Image.PixelPtr(X, Y) = {Mix(From.X, To.X, T), Mix(From.Y, To.Y, T), Mix(From.Z, To.Z, T),
                               Alpha ? static_cast<uint8_t>(255 * Fade) : uint8_t{255}};
    }
  if (Alpha) {
    tavrel::SaveImage(Image, Folder + "/" + RelativeName);
  } else {
    tavrel::TRGBImage Rgb(W, H);
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X) {
        const tavrel::TVector4Byte P = *Image.PixelPtr(X, Y);
        *Rgb.PixelPtr(X, Y) = {P.X, P.Y, P.Z};
      }
    tavrel::SaveImage(Rgb, Folder + "/" + RelativeName);
  }
}

// A 1600 x 900 headless context, open while it lives, and DejaVu Sans with Characters (the game's
// texts need Czech letters and signs that the compiled-in font leaves out) as Container's default
// font. Owner() owns the font and should own the controls drawn: they all go before the context
// closes.
class TScreenDrawing {
 public:
  TScreenDrawing(tavrel::TTavrelContainer& AContainer, const char* Characters) : FContainer(AContainer) {
    tavrel::RegisterUIControls();
    FContext.Width = 1600;
    FContext.Height = 900;
    tavrel::TGLContextRequirements Req(nullptr);
    FContext.Open(&Req);
    FOwner = std::make_unique<tavrel::TComponent>(nullptr);
    auto* Font = new tavrel::TTavrelFont(FOwner.get());
    Font->SetOptimalSize(24);
    Font->SetLoadCharacters(Characters);
    Font->SetUrl(tavrel::FilenameToFileUrl(QUILLAN_DEJAVU_SANS));
    FContainer.SetDefaultFont(Font);
  }
  ~TScreenDrawing() {
    FContainer.SetDefaultFont(nullptr);
    FOwner.reset();
    FContext.Close();
    tavrel::FreeDefaultUIFont();
  }
  TScreenDrawing(const TScreenDrawing&) = delete;
  TScreenDrawing& operator=(const TScreenDrawing&) = delete;

  tavrel::TComponent* Owner() const { return FOwner.get(); }

 private:
  tavrel::TTavrelContainer& FContainer;
  tavrel::TGLContextEGL FContext;
  std::unique_ptr<tavrel::TComponent> FOwner;
};

}  // namespace quillan::test
