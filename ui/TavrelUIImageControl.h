// The image control: one image (all its drawing settings in the owned Content) shown in a
// rectangle, sized by the image times the UI scale, or freely when stretched (optionally keeping
// the image's proportions).
#pragma once

#include <string>

#include "glbase/TavrelImagePersistent.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TEncodedImage;

// How a stretched control treats the image's ratio; without Stretch it has no effect. psNone takes
// the base size as it is, psFit shrinks one side so the result stays inside the base size, and
// psEnclose grows one side so the result covers it.
enum TProportionalScaling : uint8_t { psNone, psEnclose, psFit };
TAVREL_ENUM(TProportionalScaling, psNone, psEnclose, psFit)

class TTavrelImageControl : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelImageControl, TTavrelUserInterface)

 public:
  explicit TTavrelImageControl(TComponent* Owner);
  ~TTavrelImageControl() override;

  // The image settings are not listed one by one here, because they belong to the published
  // Content object. The defaults repeat the initial values of the fields below; change both
  // together, or the table would declare a default that a new control does not have.
  static void Publish(TPropertyTable& T) {
    using C = TTavrelImageControl;
    T.Object("Content", &C::Content);
    T.Bool("Stretch", &C::Stretch, &C::SetStretch, false);
    T.Enum("ProportionalScaling", &C::ProportionalScaling, &C::SetProportionalScaling, psNone);
    T.Bool("DetectScaleFromUrl", &C::DetectScaleFromUrl, &C::SetDetectScaleFromUrl, false);
  }

  // Owned by the control and present from constructor to destructor, which is why the forwarding
  // methods below use it without a null check. Callers must not delete it or keep the pointer
  // longer than the control.
  TTavrelImagePersistent* Content() const { return FContent.get(); }

  // When false, the preferred size is the image size times the UI scale and the editor refuses
  // resizing; when true, it starts from the size the base class gives.
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  TProportionalScaling ProportionalScaling() const { return FProportionalScaling; }
  void SetProportionalScaling(TProportionalScaling Value);
  // Divides the image size by the scale found in the URL when the preferred size is computed; the
  // drawing settings in Content are not touched.
  bool DetectScaleFromUrl() const { return FDetectScaleFromUrl; }
  void SetDetectScaleFromUrl(bool Value);

  // Forwarded to Content, which compares and reports changes itself.
  const std::string& Url() const { return FContent->Url(); }
  void SetUrl(const std::string& Value) { FContent->SetUrl(Value); }
  TAutoAlphaChannel AlphaChannel() const { return FContent->AlphaChannel(); }
  void SetAlphaChannel(TAutoAlphaChannel Value) { FContent->SetAlphaChannel(Value); }
  bool SmoothScaling() const { return FContent->SmoothScaling(); }
  void SetSmoothScaling(bool Value) { FContent->SetSmoothScaling(Value); }
  bool Cache() const { return FContent->Cache(); }
  void SetCache(bool Value) { FContent->SetCache(Value); }
  bool FlipHorizontal() const { return FContent->FlipHorizontal(); }
  void SetFlipHorizontal(bool Value) { FContent->SetFlipHorizontal(Value); }
  bool FlipVertical() const { return FContent->FlipVertical(); }
  void SetFlipVertical(bool Value) { FContent->SetFlipVertical(Value); }
  float Rotation() const { return FContent->Rotation(); }
  void SetRotation(float Value) { FContent->SetRotation(Value); }
  bool Clip() const { return FContent->Clip(); }
  void SetClip(bool Value) { FContent->SetClip(Value); }
  TBorder* ProtectedSides() const { return FContent->ProtectedSides(); }
  TTavrelColor Color() const { return FContent->Color(); }
  void SetColor(const TTavrelColor& Value) { FContent->SetColor(Value); }
  TVector3 ClipLine() const { return FContent->ClipLine(); }
  void SetClipLine(const TVector3& Value) { FContent->SetClipLine(Value); }
  TVector2 RotationCenter() const { return FContent->RotationCenter(); }
  void SetRotationCenter(const TVector2& Value) { FContent->SetRotationCenter(Value); }
  TFloatRectangle Region() const { return FContent->Region(); }
  void SetRegion(const TFloatRectangle& Value) { FContent->SetRegion(Value); }
  // This object and the persistent ones after it belong to Content, so they live only as long as
  // it does.
  TTavrelColorPersistent* ColorPersistent() const { return FContent->ColorPersistent(); }
  TTavrelVector3Persistent* ClipLinePersistent() const { return FContent->ClipLinePersistent(); }
  TTavrelVector2Persistent* RotationCenterPersistent() const { return FContent->RotationCenterPersistent(); }
  TFloatRectanglePersistent* RegionPersistent() const { return FContent->RegionPersistent(); }

  // An already loaded image instead of a URL; ImageChanged after modifying its pixels.
  void SetImage(TEncodedImage* Value) { FContent->SetImage(Value); }
  void SetOwnsImage(bool Value) { FContent->SetOwnsImage(Value); }
  void ImageChanged() { FContent->ImageChanged(); }

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void Render() override;
  void GLContextOpen() override;
  void EditorAllowResize(bool& ResizeWidth, bool& ResizeHeight, std::string& Reason) const override;

 private:
  // Handler of Content's OnChange. It asks for a new rectangle whatever changed, since a different
  // image may change the preferred size.
  void ContentChanged(TObject* Sender);

  bool FStretch = false;
  TProportionalScaling FProportionalScaling = psNone;
  bool FDetectScaleFromUrl = false;
  std::unique_ptr<TTavrelImagePersistent> FContent;
};

}  // namespace tavrel
