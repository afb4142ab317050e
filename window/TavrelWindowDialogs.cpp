/*
 * Shows a modal message inside a running window and hands back the user's answer. RunDialog
 * captures the screen, starts the view, swaps the window into a reset mode and pumps messages
 * until an answer is recorded or the window closes. Starting the view stacks screenshot, colour
 * and box in that order. The box wraps its text for the parent's width and caches the
 * measurements, which sizing, layout and the scroll area's drawing share, so whatever affects
 * wrapping must invalidate that cache.
 */
#include "window/TavrelWindowDialogs.h"

#include <algorithm>
#include <cmath>

#include "glbase/TavrelRenderContext.h"
#include "images/TavrelImages.h"
#include "ui/TavrelFonts.h"
#include "ui/TavrelInternalRichText.h"
#include "ui/TavrelTheme.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIContainer.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "window/TavrelWindow.h"
#include "window/TavrelWindowModes.h"

namespace tavrel {

// Returns a reference to the stored string, so a program assigns to it to translate the caption.
// Buttons read it when a dialog starts, so set it before then.
std::string& DialogCaptionNo() {
  static std::string S = "No";
  return S;
}

std::string& DialogCaptionYes() {
  static std::string S = "Yes";
  return S;
}

namespace {

TTavrelButton* MakeDialogButton(TComponent* Owner, const std::string& Caption, const TNotifyEvent& OnClick) {
  auto* B = new TTavrelButton(Owner);
  B->SetCaption(Caption);
  B->OnClick = OnClick;
  return B;
}

// A capture of what Container shows now; null when it cannot draw (no OpenGL context).
std::unique_ptr<TRGBImage> CaptureScreen(TTavrelContainer* Container) {
  if (Container == nullptr || !Container->GLInitialized()) return nullptr;
  // GLInitialized alone is not enough for a container tied to a window: the window must also still
  // have its OpenGL context before the screen is read.
  if (auto* W = dynamic_cast<TWindowContainer*>(Container))
    if (!W->Window().HasOpenGL()) return nullptr;
  return Container->SaveScreenAll();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TViewDialog

TViewDialog::TViewDialog(TComponent* Owner) : TTavrelView(Owner) {
  TTavrelTheme* T = Theme();
  // The colour is chosen at construction, so ErrorDialogActive has to be set before the view is
  // created to matter here. The forced alpha of 1 also makes Start skip the screenshot.
  if (T != nullptr && T->ErrorDialogActive)
    FBackgroundColor = TTavrelColor(T->DialogOpaqueBackgroundColor.X, T->DialogOpaqueBackgroundColor.Y,
                                    T->DialogOpaqueBackgroundColor.Z, 1);
  else if (T != nullptr)
    FBackgroundColor = T->DialogBackgroundColor;
  else
    FBackgroundColor = TTavrelColor(0, 0, 0, 0.25f);
  FBackgroundColorPersistent = std::make_unique<TTavrelColorPersistent>(nullptr);
  FBackgroundColorPersistent->OnGetValue = {this, &TViewDialog::BackgroundColor};
  FBackgroundColorPersistent->OnSetValue = {this, &TViewDialog::SetBackgroundColor};
  FBackgroundColorPersistent->DefaultValue = FBackgroundColor;
  FDialog = new TDialog(this);
}

TViewDialog::~TViewDialog() = default;

void TViewDialog::Publish(TPropertyTable& T) {
  T.Object("BackgroundColorPersistent", &TViewDialog::BackgroundColorPersistent);
}

void TViewDialog::SetBackgroundScreenshot(std::unique_ptr<TRGBImage> Value) { FBackgroundScreenshot = std::move(Value); }

void TViewDialog::Start() {
  TTavrelView::Start();
  if (Background) {
    if (TakeScreenshot && FBackgroundColor.W != 1) {
      // RunDialog normally supplies the capture beforehand; this covers a view started without
      // one. A null result just leaves the colour rectangle with no picture under it.
      if (!FBackgroundScreenshot) FBackgroundScreenshot = CaptureScreen(GetContainer());
      if (FBackgroundScreenshot) {
        auto* Image = new TTavrelImageControl(GetFreeAtStop());
        Image->SetFullSize(true);
        Image->SetStretch(true);
        // The unique_ptr in this view keeps ownership; if the control owned the image too, it
        // would be deleted twice.
        Image->SetOwnsImage(false);
        Image->SetImage(FBackgroundScreenshot.get());
        InsertFront(Image);
      }
    }
    auto* Rect = new TTavrelRectangleControl(GetFreeAtStop());
    Rect->SetFullSize(true);
    Rect->SetColor(FBackgroundColor);
    InsertFront(Rect);
  }
  TDialogButtons Buttons;
  InitializeButtons(Buttons);
  for (TTavrelButton* B : Buttons) B->SetMinWidth(100);
  FDialog->Initialize(FText, Alignment, Html, Buttons, DrawInputText());
  if (DrawInputText()) FDialog->SetInputText(InputText());
  InsertFront(FDialog);
  if (Theme() != nullptr && Theme()->ErrorDialogActive) ApplyFallbackLook(FDialog);
  InterceptInput = true;
}

void TViewDialog::Stop() {
  // The box belongs to the view rather than to one start, so it is taken out of the children here
  // and Start can insert it again.
  RemoveChild(FDialog);
  TTavrelView::Stop();
}

void TViewDialog::DoAnswer(bool Value) {
  // The answer is stored before the pop, so code run by PopView already sees it. Under RunDialog
  // no pop happens: its loop notices the flag instead.
  FAnswered = true;
  FAnswer = Value;
  if (PopOnAnswered && StartContainer() != nullptr) StartContainer()->PopView(this);
}

// ---------------------------------------------------------------------------------------------
// TViewDialog::TDialog

TViewDialog::TDialog::TDialog(TComponent* Owner) : TTavrelUserInterfaceFont(Owner) {
  AnchorHorizontal(hpMiddle);
  AnchorVertical(vpMiddle);
  if (Theme() != nullptr && Theme()->MessageFont() != nullptr) SetCustomFont(Theme()->MessageFont());
  FScrollView = new TTavrelScrollView(this);
  FScrollView->EnableDragging = true;
  // UpdateLayout sets the scrolled area's size itself, from the line count and font height.
  FScrollView->ScrollArea()->SetAutoSizeToChildren(false);
  FScrollArea = new TDialogScrollArea(this, this);
  FScrollView->ScrollArea()->InsertFront(FScrollArea);
  InsertFront(FScrollView);
}

TViewDialog::TDialog::~TDialog() = default;

void TViewDialog::TDialog::Initialize(const TTavrelStringList& Text, THorizontalPosition Alignment, bool Html,
                                      const TDialogButtons& Buttons, bool DrawInputText) {
  for (TTavrelButton* B : FButtons) RemoveChild(B);
  FText.Assign(Text);
  FAlignment = Alignment;
  FHtml = Html;
  FDrawInputText = DrawInputText;
  FButtons = Buttons;
  for (TTavrelButton* B : FButtons) InsertFront(B);
  // Text widths are clamped to zero or more, so -1 matches none of them and forces the next
  // UpdateSizes to wrap again.
  FSizesForWidth = -1;
  FTime = 0;
  VisibleChange(TUiChanges{ucRectangle});
}

void TViewDialog::TDialog::SetInputText(const std::string& Value) {
  if (FInputText == Value) return;
  FInputText = Value;
  FSizesForWidth = -1;
  VisibleChange(TUiChanges{ucRectangle});
}

float TViewDialog::TDialog::ScrollBarWidthScaled() const { return UIScale() * FScrollView->EffectiveScrollBarWidth(); }

float TViewDialog::TDialog::ButtonsHeight() const {
  float Result = 0;
  for (TTavrelButton* B : FButtons) Result = std::max(Result, B->EffectiveHeight());
  return Result;
}

void TViewDialog::TDialog::UpdateSizes() const {
  const TFloatRectangle Parent = ParentRect();
  const float M = Margin();
  // Four margins go: two between parent and box, two inside the box. At scale 1 with a parent 800
  // wide and a 20 wide scroll bar, 800 - 20 - 20 - 20 leaves 740 for text.
  const float TextWidth = std::max(0.0f, Parent.Width - 2 * M - 2 * M - ScrollBarWidthScaled());
  if (FBroken && FSizesForWidth == TextWidth) return;
  FSizesForWidth = TextWidth;
  TTavrelAbstractFont* Font = GetFont();
  FBroken.reset();
  FMaxLineWidth = 0;
  FLinesCount = 0;
  FInputTextLines.Clear();
  // Without a font the measurements stay zero and FBroken stays null, so a later call tries again
  // even at the same width.
  if (Font == nullptr) return;

  FBroken = std::make_unique<TRichText>(Font, FText, FHtml);
  FBroken->Wrap(TextWidth);
  FMaxLineWidth = FBroken->Width();
  FLinesCount = FBroken->Count();

  float ButtonsWidth = 0;
  // Gaps go between buttons, so the last one is taken off below: two 100-unit buttons at scale 1
  // give 110 + 110 - 10 = 210 pixels.
  for (TTavrelButton* B : FButtons) ButtonsWidth += UIScale() * B->EffectiveWidth() + M;
  if (!FButtons.empty()) ButtonsWidth -= M;
  FMaxLineWidth = std::max(FMaxLineWidth, ButtonsWidth);

  if (FDrawInputText) {
    Font->BreakLines(FInputText, FInputTextLines, TextWidth);
    // Empty input still needs one line, to give the caret a place and be counted in the box's
    // height.
    if (FInputTextLines.Count() == 0) FInputTextLines.Add("");
    const float Caret = Font->TextWidth("|");
    for (int32_t I = 0; I < FInputTextLines.Count(); ++I)
      FMaxLineWidth = std::max(FMaxLineWidth, Font->TextWidth(FInputTextLines[I]) + Caret);
    FLinesCount += FInputTextLines.Count();
  }
}

void TViewDialog::TDialog::PreferredSize(float& PreferredWidth, float& PreferredHeight) const {
  UpdateSizes();
  const TFloatRectangle Parent = ParentRect();
  const float M = Margin();
  TTavrelAbstractFont* Font = GetFont();
  const float FontHeight = Font ? Font->Height() : 0;
  const float Descender = Font ? Font->DescenderHeight() : 0;
  PreferredWidth = std::max(0.0f, std::min(Parent.Width - 2 * M, 2 * M + FMaxLineWidth + ScrollBarWidthScaled()));
  const float ButtonsScaled = UIScale() * ButtonsHeight() + 2 * M;
  // Works in pixels. Three 20-pixel lines, a descender of 5 and 30-unit buttons at scale 1 give 60
  // + 5 + 20 + 50 + 2 = 137. UpdateLayout then leaves the scroll view 137 - 50 = 87 for an area of
  // 85, so the extra 2 is slack against needless scrolling. Taller text is cut to the parent's
  // height less margins and scrolls.
  PreferredHeight = std::max(
      0.0f, std::min(Parent.Height - 2 * M,
                     static_cast<float>(FLinesCount) * FontHeight + Descender + 2 * M + ButtonsScaled + 2));
}

void TViewDialog::TDialog::UpdateLayout() {
  UpdateSizes();
  const float S = UIScale();
  const float ButtonsArea = ButtonsHeight() + 20;
  TTavrelAbstractFont* Font = GetFont();
  const float FontHeight = Font ? Font->Height() : 0;
  const float Descender = Font ? Font->DescenderHeight() : 0;
  const float W = EffectiveWidth();
  const float H = EffectiveHeight();

  FScrollView->AnchorHorizontal(hpLeft);
  FScrollView->AnchorVertical(vpBottom, ButtonsArea);
  FScrollView->SetWidth(W);
  FScrollView->SetHeight(std::max(0.0f, H - ButtonsArea));
  // Font measurements are in pixels while control sizes are in UI units, hence the division; the
  // 20 is the top and bottom margin.
  const float AreaHeight = (static_cast<float>(FLinesCount) * FontHeight + Descender) / S + 20;
  FScrollView->ScrollArea()->SetWidth(W);
  FScrollView->ScrollArea()->SetHeight(AreaHeight);
  FScrollArea->SetWidth(W);
  FScrollArea->SetHeight(AreaHeight);

  float Right = 10;
  // Placed from the right edge inwards, so the last button in the list ends up rightmost. With two
  // 100-unit buttons the offsets are -10 and then -120.
  for (auto It = FButtons.rbegin(); It != FButtons.rend(); ++It) {
    TTavrelButton* B = *It;
    B->SetHorizontalAnchorSelf(hpRight);
    B->SetHorizontalAnchorParent(hpRight);
    B->SetVerticalAnchorSelf(vpBottom);
    B->SetVerticalAnchorParent(vpBottom);
    B->SetTranslation({-Right, 10});
    Right += B->EffectiveWidth() + 10;
  }
}

void TViewDialog::TDialog::Resize() {
  TTavrelUserInterfaceFont::Resize();
  // Dropped even if the parent width is unchanged, since a different UI scale changes the font and
  // margins too.
  FSizesForWidth = -1;
  UpdateLayout();
}

void TViewDialog::TDialog::FontChanged() {
  TTavrelUserInterfaceFont::FontChanged();
  FSizesForWidth = -1;
  if (Container() != nullptr) UpdateLayout();
}

void TViewDialog::TDialog::Render() {
  TTavrelUserInterfaceFont::Render();
  if (RenderContext() == nullptr) return;
  if (TTavrelTheme* T = GetTheme()) T->Draw(RenderRectangle(), tiWindow, UIScale());
}

void TViewDialog::TDialog::Update(float SecondsPassed, bool& HandleInput) {
  TTavrelUserInterfaceFont::Update(SecondsPassed, HandleInput);
  FTime += SecondsPassed;
  // The blinking caret needs constant repainting; a box without an input line asks for none here.
  if (FDrawInputText) VisibleChange(TUiChanges{ucRender});
}

// ---------------------------------------------------------------------------------------------
// TViewDialog::TDialog::TDialogScrollArea

TViewDialog::TDialog::TDialogScrollArea::TDialogScrollArea(TComponent* Owner, TDialog* Dialog)
    : TTavrelUserInterface(Owner), FDialog(Dialog) {}

void TViewDialog::TDialog::TDialogScrollArea::Render() {
  TTavrelUserInterface::Render();
  if (RenderContext() == nullptr) return;
  TDialog& D = *FDialog;
  D.UpdateSizes();
  TTavrelAbstractFont* Font = D.GetFont();
  TTavrelTheme* T = D.GetTheme();
  if (Font == nullptr || !D.FBroken) return;
  const TFloatRectangle R = RenderRectangle();
  const float M = D.Margin();
  const float X = R.Left + M;
  float Y = R.Bottom + M;
  if (D.FDrawInputText) {
    const TTavrelColor Color = T ? T->MessageInputTextColor : TTavrelColor(0.33f, 1, 1, 1);
    const float Caret = Font->TextWidth("|");
    // The caret shows in the first half of each second: at 3.2 it is visible, at 3.7 hidden.
    const bool CaretShown = D.FTime - std::floor(D.FTime) < 0.5;
    // Drawn upwards from the bottom, last line first, so Y ends where the message goes. With a
    // bottom of 0, margin 10 and 20-pixel font, two input lines sit at 10 and 30 and the message
    // starts at 50.
    for (int32_t I = D.FInputTextLines.Count() - 1; I >= 0; --I) {
      const bool Last = I == D.FInputTextLines.Count() - 1;
      std::string S = D.FInputTextLines[I];
      // The caret's width counts even while it is hidden; otherwise a centred or right-aligned
      // last line would shift at every blink.
      const float LineWidth = Font->TextWidth(S) + (Last ? Caret : 0);
      if (Last && CaretShown) S += "|";
      float PX = X;
      if (D.FAlignment == hpMiddle)
        PX = X + (D.FMaxLineWidth - LineWidth) / 2;
      else if (D.FAlignment == hpRight)
        PX = X + (D.FMaxLineWidth - LineWidth);
      Font->Print(PX, Y, Color, S);
      Y += Font->Height();
    }
  }
  // For the message, TX is the point that the alignment refers to (left edge, centre or right
  // edge), not the left edge of a line as PX is above.
  float TX = R.Left + M;
  if (D.FAlignment == hpMiddle)
    TX = R.Left + R.Width / 2;
  else if (D.FAlignment == hpRight)
    TX = R.Left + R.Width - M;
  D.FBroken->Print(TX, Y, T ? T->MessageTextColor : TTavrelColor(1, 1, 1, 1), 0, D.FAlignment);
}

// ---------------------------------------------------------------------------------------------
// TViewDialogYesNo

void TViewDialogYesNo::InitializeButtons(TDialogButtons& Buttons) {
  Buttons.push_back(MakeDialogButton(this, DialogCaptionNo(), TNotifyEvent(this, &TViewDialogYesNo::NoClick)));
  Buttons.push_back(MakeDialogButton(this, DialogCaptionYes(), TNotifyEvent(this, &TViewDialogYesNo::YesClick)));
}

bool TViewDialogYesNo::Press(const TInputPressRelease& Event) {
  // The base class sees the press first, but its result is returned only for keys that do not
  // answer. DoAnswer may pop this view, so nothing follows it except the return.
  const bool Handled = TViewDialog::Press(Event);
  if (Event.IsKey(keyY) || Event.IsKey(keyEnter)) {
    DoAnswer(true);
    return true;
  }
  if (Event.IsKey(keyN) || Event.IsKey(keyEscape)) {
    DoAnswer(false);
    return true;
  }
  return Handled;
}

// ---------------------------------------------------------------------------------------------
// Running dialogs

void RunDialog(TTavrelWindow& Window, TViewDialog& Dialog) {
  Dialog.TakeScreenshot = true;
  Dialog.PopOnAnswered = false;
  // Captured before CreateReset, while the window still shows its own controls. Start finds the
  // image already set and does not capture again.
  if (Dialog.Background && Dialog.BackgroundColor().W != 1)
    Dialog.SetBackgroundScreenshot(CaptureScreen(&Window.Container()));
  Dialog.InternalStart(&Window.Container());

  // Cleans up on any exit, including an exception out of the message loop. It exists before the
  // mode is created, so a failure there still stops the dialog.
  struct TFinish {
    TTavrelWindow& Window;
    TViewDialog& Dialog;
    std::unique_ptr<TGLMode> Mode;
    ~TFinish() {
      // Restoring the window's controls takes the dialog out of them.
      Mode.reset();
      // The key or mouse button that gave the answer may still be down; clearing keeps it from
      // being seen as held by the restored controls.
      Window.Container().Pressed()->Clear();
      Dialog.InternalStop();
    }
  } Finish{Window, Dialog, nullptr};
  Finish.Mode = TGLMode::CreateReset(Window);
  // Inserted after the reset, so the dialog joins the temporary controls and not the saved ones.
  Window.Controls().InsertFront(&Dialog);
  TTavrelApplication& App = Application();
  // Nobody can answer once the window is gone (the program quit meanwhile): that counts as no.
  while (!Dialog.Answered() && !Window.Closed()) App.ProcessMessage(false, true);
}

bool MessageYesNo(TTavrelWindow& Window, const std::string& Text) {
  // Lives on the stack without an owner, which works because RunDialog has taken it out of the
  // window's controls before returning.
  TViewDialogYesNo Dialog(nullptr);
  Dialog.Text().SetText(Text);
  Dialog.Alignment = hpLeft;
  Dialog.Html = false;
  RunDialog(Window, Dialog);
  // If the window closed unanswered, this is still the initial false, meaning no.
  return Dialog.Answer();
}

}  // namespace tavrel
