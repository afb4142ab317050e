// The module initialisation of the user interface: the global input inspector, the themes, the
// global shortcut lists and the classes that design files may name.
#include "base/TavrelApplicationProperties.h"
#include "files/TavrelComponentSerialize.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelGameControllers.h"
#include "ui/TavrelInputs.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUIClipboard.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIDesign.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUICrosshair.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIPointerLock.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUISliders.h"
#include "ui/TavrelUITextControl.h"
#include "ui/TavrelUITimer.h"
#include "ui/TavrelUIView.h"

namespace tavrel {

namespace {
// Owns the objects behind the accessors below, which hand out raw pointers: null before
// RegisterUIControls and again after FinalizeUIControls. Registered is not cleared on finalising,
// so a later RegisterUIControls makes new objects without registering the classes twice.
struct TUIGlobals {
  std::unique_ptr<TInputInspector> Inspector;
  std::unique_ptr<TTavrelTheme> Theme;
  std::unique_ptr<TTavrelTheme> FallbackTheme;
  bool Registered = false;
};

// A function-local static is built on the first call, so the globals are ready whichever
// translation unit asks first.
TUIGlobals& Globals() {
  static TUIGlobals G;
  return G;
}

// Looks the inspector up when it runs, not when it is registered, so it does nothing once the
// inspector is gone. PressTime is left as it is, by default one second for the three fingers.
void DebugInitialize() {
  if (TInputInspector* I = InputInspector()) {
    I->Key = keyF8;
    I->KeyModifiers = {};
    I->PressFingers = 3;
  }
}
}  // namespace

TInputInspector* InputInspector() { return Globals().Inspector.get(); }
TTavrelTheme* Theme() { return Globals().Theme.get(); }
TTavrelTheme* FallbackTheme() { return Globals().FallbackTheme.get(); }

// May be called again: each object is made only if it is null, so existing settings and pointers
// survive a repeated call.
void RegisterUIControls() {
  TUIGlobals& G = Globals();
  if (!G.Inspector) G.Inspector = std::make_unique<TInputInspector>(nullptr);
  if (!G.Theme) G.Theme = std::make_unique<TTavrelTheme>(nullptr);
  if (!G.FallbackTheme) G.FallbackTheme = std::make_unique<TTavrelTheme>(nullptr);
  // These two run on every call, ahead of the guard below.
  RegisterInputs();
  RegisterRichTextHooks();
  if (G.Registered) return;
  G.Registered = true;
  ApplicationProperties()->AddInitializeDebugProcedure(TProcedure(&DebugInitialize));
  // TTavrelScrollArea stays out of this list because its constructor throws unless a scroll view
  // owns it, and TTavrelScrollViewCustom because it is abstract.
  RegisterSerializableComponent<TTavrelUserInterface>("Empty Rectangle");
  RegisterSerializableComponent<TTavrelButton>("Button");
  RegisterSerializableComponent<TTavrelImageControl>("Image");
  RegisterSerializableComponent<TTavrelRectangleControl>("Color Rectangle");
  RegisterSerializableComponent<TTavrelLabel>("Label");
  RegisterSerializableComponent<TTavrelShape>("Shape");
  RegisterSerializableComponent<TTavrelIntegerSlider>("Integer Slider");
  RegisterSerializableComponent<TTavrelFloatSlider>("Float Slider");
  RegisterSerializableComponent<TTavrelTimer>("Timer");
  RegisterSerializableComponent<TTavrelEdit>("Edit");
  RegisterSerializableComponent<TTavrelFloatEdit>("Edit (Float)");
  RegisterSerializableComponent<TTavrelIntegerEdit>("Edit (Integer)");
  RegisterSerializableComponent<TTavrelVerticalGroup>("Vertical Group");
  RegisterSerializableComponent<TTavrelHorizontalGroup>("Horizontal Group");
  RegisterSerializableComponent<TTavrelCrosshair>("Crosshair");
  RegisterSerializableComponent<TTavrelScrollView>("Scroll View");
  RegisterSerializableComponent<TTavrelScrollViewManual>("Scroll View Manual");
  RegisterSerializableComponent<TTavrelCheckbox>("Checkbox");
  RegisterSerializableComponent<TTavrelDesign>("Design (Use Another tavrel-user-interface File)");
  RegisterSerializableComponent<TTavrelMask>("Mask");
}

// Destroys what RegisterUIControls made, so pointers taken earlier from InputInspector, Theme or
// FallbackTheme dangle afterwards. The themes go last, after the inputs, the default font and the
// clipboard.
void FinalizeUIControls() {
  TUIGlobals& G = Globals();
  FinalizeGameControllers();
  FinalizeInputs();
  G.Inspector.reset();
  FreeDefaultUIFont();
  FreeClipboard();
  G.FallbackTheme.reset();
  G.Theme.reset();
}

}  // namespace tavrel
