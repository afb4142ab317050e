// Message dialogs inside a running window: a dialog view (a themed box with word-wrapped text,
// an optional input line and a row of buttons over a dimmed screenshot of the last frame) is
// put in front of the window's controls while a modal mode holds the window's own state, and a
// nested loop runs until the user answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/TavrelStringUtils.h"
#include "math/TavrelVectorsPersistent.h"
#include "ui/TavrelUITextControl.h"
#include "ui/TavrelUIView.h"

namespace tavrel {

class TTavrelWindow;
class TTavrelButton;
class TTavrelScrollView;
class TRichText;
class TRGBImage;

// The buttons of a dialog, left to right.
using TDialogButtons = std::vector<TTavrelButton*>;

// The captions of the yes/no buttons; a program may translate them.
std::string& DialogCaptionNo();
std::string& DialogCaptionYes();

class TViewDialog : public TTavrelView {
  TAVREL_COMPONENT(TViewDialog, TTavrelView)

 public:
  class TDialog;

  explicit TViewDialog(TComponent* Owner);
  ~TViewDialog() override;
  static void Publish(TPropertyTable& T);

  // The message lines.
  TTavrelStringList& Text() { return FText; }
  THorizontalPosition Alignment = hpLeft;
  // The lines carry rich-text markup.
  bool Html = false;
  // Dim everything behind the box.
  bool Background = true;
  TTavrelColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(const TTavrelColor& Value) { FBackgroundColor = Value; }
  TTavrelColorPersistent* BackgroundColorPersistent() const { return FBackgroundColorPersistent.get(); }
  // The screen as it was before the dialog, shown under a background that is not opaque.
  TRGBImage* BackgroundScreenshot() const { return FBackgroundScreenshot.get(); }
  void SetBackgroundScreenshot(std::unique_ptr<TRGBImage> Value);
  // Set by the runner: capture the screen for a background that is not opaque.
  bool TakeScreenshot = false;
  // Pop this view from the container's view stack when answered.
  bool PopOnAnswered = true;
  bool Answered() const { return FAnswered; }
  bool Answer() const { return FAnswer; }
  // Records the answer (true is yes) and, with PopOnAnswered, pops the view.
  void DoAnswer(bool Value);
  TDialog* Dialog() const { return FDialog; }

 protected:
  // The row of buttons, left to right; the view owns them.
  virtual void InitializeButtons(TDialogButtons& Buttons) {}
  // Whether the box shows an input line under the text.
  virtual bool DrawInputText() const { return false; }
  // The input line's text (an input dialog keeps it).
  virtual std::string InputText() const { return ""; }
  void Start() override;
  void Stop() override;

 private:
  TTavrelStringList FText;
  TTavrelColor FBackgroundColor;
  std::unique_ptr<TTavrelColorPersistent> FBackgroundColorPersistent;
  std::unique_ptr<TRGBImage> FBackgroundScreenshot;
  bool FAnswered = false;
  bool FAnswer = false;
  TDialog* FDialog = nullptr;
};

// The box in the middle of a dialog view: the text in a scroll view above the buttons, drawn
// over the theme's dialog-window image, with margins of 10 UI units.
class TViewDialog::TDialog : public TTavrelUserInterfaceFont {
  TAVREL_COMPONENT(TDialog, TTavrelUserInterfaceFont)

 public:
  class TDialogScrollArea;

  explicit TDialog(TComponent* Owner);
  ~TDialog() override;

  void Initialize(const TTavrelStringList& Text, THorizontalPosition Alignment, bool Html,
                  const TDialogButtons& Buttons, bool DrawInputText);
  // The input line's text; its wrapped lines follow at the next layout.
  const std::string& InputText() const { return FInputText; }
  void SetInputText(const std::string& Value);

  TTavrelScrollView* ScrollView() const { return FScrollView; }
  TDialogScrollArea* ScrollArea() const { return FScrollArea; }
  const TDialogButtons& Buttons() const { return FButtons; }
  // The widest line (text, buttons row or input line) and the line count, in pixels and lines.
  float MaxLineWidth() const { return FMaxLineWidth; }
  int32_t LinesCount() const { return FLinesCount; }
  TRichText* Broken() const { return FBroken.get(); }
  // Seconds shown so far (the caret blinks with it).
  double Time() const { return FTime; }

  void PreferredSize(float& PreferredWidth, float& PreferredHeight) const override;
  void Resize() override;
  void Render() override;
  void Update(float SecondsPassed, bool& HandleInput) override;
  void FontChanged() override;
  bool CapturesEventsAtPosition(const TVector2& Position) const override { return true; }

 private:
  friend class TDialogScrollArea;
  float Margin() const { return 10 * UIScale(); }
  float ScrollBarWidthScaled() const;
  // The highest button's height in UI units.
  float ButtonsHeight() const;
  // Wraps the text (and the input line) to the width the parent leaves.
  void UpdateSizes() const;
  void UpdateLayout();

  TTavrelStringList FText;
  THorizontalPosition FAlignment = hpLeft;
  bool FHtml = false;
  bool FDrawInputText = false;
  std::string FInputText;
  TDialogButtons FButtons;
  TTavrelScrollView* FScrollView = nullptr;
  TDialogScrollArea* FScrollArea = nullptr;
  double FTime = 0;
  // The layout of the text, remade when the parent width or the font changes.
  mutable std::unique_ptr<TRichText> FBroken;
  mutable TTavrelStringList FInputTextLines;
  mutable float FMaxLineWidth = 0;
  mutable int32_t FLinesCount = 0;
  mutable float FSizesForWidth = -1;
};

// What the scroll view moves: draws the input line and the text.
class TViewDialog::TDialog::TDialogScrollArea : public TTavrelUserInterface {
  TAVREL_COMPONENT(TDialogScrollArea, TTavrelUserInterface)

 public:
  TDialogScrollArea(TComponent* Owner, TDialog* Dialog);
  void Render() override;

 private:
  TDialog* FDialog;
};

// A question answered with Yes or No: Y and Enter say yes, N and Escape say no.
class TViewDialogYesNo : public TViewDialog {
  TAVREL_COMPONENT(TViewDialogYesNo, TViewDialog)

 public:
  explicit TViewDialogYesNo(TComponent* Owner) : TViewDialog(Owner) {}
  bool Press(const TInputPressRelease& Event) override;

 protected:
  void InitializeButtons(TDialogButtons& Buttons) override;

 private:
  void NoClick(TObject*) { DoAnswer(false); }
  void YesClick(TObject*) { DoAnswer(true); }
};

// Runs Dialog in front of Window's controls until it is answered: the window's state is saved
// and reset for the time (close requests ignored, the menu disabled), the loop keeps running
// (other windows, update listeners), and the window is restored however the loop ends.
void RunDialog(TTavrelWindow& Window, TViewDialog& Dialog);
// Asks Text (lines split at line breaks) with Yes and No buttons; true for yes.
bool MessageYesNo(TTavrelWindow& Window, const std::string& Text);

}  // namespace tavrel
