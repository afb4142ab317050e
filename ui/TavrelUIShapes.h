// Two plain drawing controls: a rectangle filled with one colour (or a theme image tinted by
// it) that can swallow the pointer input reaching it, and a shape (rectangle, ellipse or one of
// four triangles) filled, outlined, or filled inside a thick outline band.
#pragma once

#include <memory>

#include "base/TavrelPropertyAccess.h"
#include "math/TavrelColors.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIControls.h"

namespace tavrel {

class TTavrelColorPersistent;

class TTavrelRectangleControl : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelRectangleControl, TTavrelUserInterface)

 public:
  explicit TTavrelRectangleControl(TComponent* Owner);
  ~TTavrelRectangleControl() override;
  static void Publish(TPropertyTable& T);

  TTavrelColor Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  TTavrelColorPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  // Public, not stored in design files.
  TThemeImage ThemeImage = tiWindow;
  bool UseTheme = false;
  // Every press, release and motion reaching the control counts as handled.
  bool InterceptInput = false;

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  bool Press(const TInputPressRelease& Event) override;
  bool Release(const TInputPressRelease& Event) override;
  bool Motion(const TInputMotion& Event) override;
  void Render() override;

 private:
  TTavrelColor FColor{1, 1, 1, 1};
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent;
};

enum TShapeType : uint8_t { stRectangle, stCircle, stTriangleUp, stTriangleDown, stTriangleRight, stTriangleLeft };
TAVREL_ENUM(TShapeType, stRectangle, stCircle, stTriangleUp, stTriangleDown, stTriangleRight, stTriangleLeft)

class TTavrelShape : public TTavrelUserInterface {
  TAVREL_COMPONENT(TTavrelShape, TTavrelUserInterface)

 public:
  explicit TTavrelShape(TComponent* Owner);
  ~TTavrelShape() override;
  static void Publish(TPropertyTable& T);

  bool Filled() const { return FFilled; }
  void SetFilled(bool Value);
  bool Outline() const { return FOutline; }
  void SetOutline(bool Value);
  bool OutlineThick() const { return FOutlineThick; }
  void SetOutlineThick(bool Value);
  TTavrelColor Color() const { return FColor; }
  void SetColor(const TTavrelColor& Value);
  TTavrelColor OutlineColor() const { return FOutlineColor; }
  void SetOutlineColor(const TTavrelColor& Value);
  float OutlineWidth() const { return FOutlineWidth; }
  void SetOutlineWidth(float Value);
  TShapeType ShapeType() const { return FShapeType; }
  void SetShapeType(TShapeType Value);
  TTavrelColorPersistent* ColorPersistent() const { return FColorPersistent.get(); }
  TTavrelColorPersistent* OutlineColorPersistent() const { return FOutlineColorPersistent.get(); }

  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override;
  void Render() override;

 private:
  void DrawTriangleCore(const TFloatRectangle& R, const TTavrelColor& C, bool Outline, float LineWidth) const;
  TFloatRectangle OuterTriangleRect(const TFloatRectangle& R, float H) const;

  bool FFilled = true, FOutline = false, FOutlineThick = false;
  TTavrelColor FColor{1, 1, 1, 1};
  TTavrelColor FOutlineColor{0, 0, 0, 1};
  float FOutlineWidth = 1;
  TShapeType FShapeType = stRectangle;
  std::unique_ptr<TTavrelColorPersistent> FColorPersistent, FOutlineColorPersistent;
};

}  // namespace tavrel
