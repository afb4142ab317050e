// FontStyle: the font (family and style, or a font set by code), size, spacing and
// justification of a Text. Included by x3d/nodes/generated/X3DNodesText.h after the class it
// builds on; include that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "x3d/nodes/X3DDefaultFonts.h"

namespace tavrel {

class TFreeNotificationObserver;
class TTavrelAbstractFont;

// In the order of FontStyle's justify names (the layout tables index by it).
enum TX3DFontJustify : uint8_t { fjFirst, fjBegin, fjMiddle, fjEnd };
// In the order of FontStyle's style names.
enum TX3DFontStyle : uint8_t { fsPlain, fsBold, fsItalic, fsBoldItalic };

// "SERIF", "SANS", "TYPEWRITER".
const std::string& FontFamilyName(TX3DFontFamily Family);
// "FIRST", "BEGIN", "MIDDLE", "END".
const std::string& FontJustifyName(TX3DFontJustify Justify);

class TFontStyleNode : public TFontStyleNodeGen {
  TAVREL_X3D_NODE(TFontStyleNode, TFontStyleNodeGen)
 public:
  explicit TFontStyleNode(const std::string& Name = std::string(), const std::string& BaseUrl = std::string());
  ~TFontStyleNode() override;

  // Each justify warning is logged once per node.
  bool WarnedJustifyCase = false;
  bool WarnedOldJustify = false;
  bool WarnedUnsupportedJustify = false;

  // A font (not owned) used instead of the default fonts while it is loaded; forgotten when
  // it is freed.
  TTavrelAbstractFont* CustomFont() const { return FCustomFont; }
  void SetCustomFont(TTavrelAbstractFont* Value);

  // The first item of "family" naming a family (exact case); the unknown items before it warn;
  // "SERIF" without one.
  TX3DFontFamily GetFamily() const;
  void SetFamily(TX3DFontFamily Value);
  bool GetBold() const;
  bool GetItalic() const;
  // The major justification ("BEGIN" by default) and the minor one ("FIRST" by default).
  TX3DFontJustify GetJustify();
  TX3DFontJustify GetJustifyMinor();
  void SetJustify(TX3DFontJustify Value);
  void SetJustifyMinor(TX3DFontJustify Value);
  // A justify name (upper case expected; the old LEFT, CENTER, RIGHT mapped), Default for an
  // empty or unsupported one; the warnings once per node.
  TX3DFontJustify StringToJustify(const std::string& Name, TX3DFontJustify Default);

  // CustomFont when set and loaded, else the default font of the family and style.
  TTavrelAbstractFont* Font() const;
  // The process-wide font of that family and style (shared by every FontStyle).
  static TTavrelAbstractFont* DefaultFont(TX3DFontFamily Family, bool Bold, bool Italic);

 private:
  void CustomFontFreed(TFreeNotificationObserver* Sender);

  TTavrelAbstractFont* FCustomFont = nullptr;
  std::unique_ptr<TFreeNotificationObserver> FCustomFontObserver;
};

}  // namespace tavrel
