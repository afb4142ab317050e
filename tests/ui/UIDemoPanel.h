// A panel of the standard controls, as the reference image test and the benchmark draw it.
#pragma once

#include "math/TavrelBorder.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUICheckbox.h"
#include "ui/TavrelUICrosshair.h"
#include "ui/TavrelUIEdits.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"
#include "ui/TavrelUISliders.h"

namespace tavrel::test {

// Everything owned by Owner; the root fills its parent.
inline TTavrelUserInterface* BuildDemoPanel(TComponent* Owner) {
  // Owner controls lifetime and InsertFront only sets the place in the tree, so each control needs
  // both. The caller must keep Owner alive for as long as the returned root is in use.
  auto* Root = new TTavrelRectangleControl(Owner);
  Root->SetFullSize(true);
  Root->SetColor({0.85f, 0.87f, 0.9f, 1});

  auto* Column = new TTavrelVerticalGroup(Owner);
  Column->SetPadding(10);
  Column->SetSpacing(8);
  Column->AnchorVertical(vpTop, 0);
  Root->InsertFront(Column);

  auto* Title = new TTavrelLabel(Owner);
  // The accented letters take more than one byte in UTF-8 and need a font that has them.
  Title->SetCaption("Nastavení hry");
  Column->InsertFront(Title);

  auto* Buttons = new TTavrelHorizontalGroup(Owner);
  Buttons->SetSpacing(6);
  Column->InsertFront(Buttons);
  auto* Start = new TTavrelButton(Owner);
  Start->SetCaption("Spustit");
  Buttons->InsertFront(Start);
  auto* Quit = new TTavrelButton(Owner);
  Quit->SetCaption("Konec");
  // The three buttons show the enabled, disabled and pressed looks side by side.
  Quit->SetEnabled(false);
  Buttons->InsertFront(Quit);
  auto* Pressed = new TTavrelButton(Owner);
  Pressed->SetCaption("Ok");
  Pressed->SetPressed(true);
  Buttons->InsertFront(Pressed);

  auto* Sound = new TTavrelCheckbox(Owner);
  Sound->SetCaption("Zvuk");
  Sound->SetChecked(true);
  Column->InsertFront(Sound);
  auto* Music = new TTavrelCheckbox(Owner);
  Music->SetCaption("Hudba");
  Column->InsertFront(Music);

  auto* Volume = new TTavrelFloatSlider(Owner);
  // With a caption the slider shows "Hlasitost: 0.5"; the one below has none and shows just its
  // number.
  Volume->SetCaption("Hlasitost");
  Volume->SetValue(0.5f);
  Column->InsertFront(Volume);
  auto* Level = new TTavrelIntegerSlider(Owner);
  Level->SetValue(7);
  Column->InsertFront(Level);

  auto* Name = new TTavrelEdit(Owner);
  Name->SetWidth(200);
  Name->SetText("Voják");
  Column->InsertFront(Name);
  auto* Empty = new TTavrelEdit(Owner);
  Empty->SetWidth(200);
  // This field gets no text, so the placeholder is what there is to draw.
  Empty->SetPlaceholder("Heslo");
  Column->InsertFront(Empty);

  auto* Shapes = new TTavrelHorizontalGroup(Owner);
  Shapes->SetSpacing(10);
  Column->InsertFront(Shapes);
  const TShapeType Types[] = {stCircle, stTriangleUp, stRectangle, stTriangleRight};
  // The bound must match the length of Types. Colours run from (0.2, 0.4, 0.8) to (0.8, 0.4, 0.2);
  // shapes 0 and 2 get an outline, and only 2 a thick one.
  for (int I = 0; I < 4; ++I) {
    auto* S = new TTavrelShape(Owner);
    S->SetWidth(30);
    S->SetHeight(30);
    S->SetShapeType(Types[I]);
    S->SetColor({0.2f + 0.2f * static_cast<float>(I), 0.4f, 0.8f - 0.2f * static_cast<float>(I), 1});
    S->SetOutline(I % 2 == 0);
    S->SetOutlineThick(I == 2);
    S->SetOutlineWidth(4);
    Shapes->InsertFront(S);
  }

  // The right side: a themed window with a scroll view of labels.
  auto* Window = new TTavrelRectangleControl(Owner);
  Window->UseTheme = true;
  Window->SetWidth(150);
  Window->SetHeight(200);
  // Negative offsets move the window inwards from the right and top edges.
  Window->AnchorHorizontal(hpRight, -10);
  Window->AnchorVertical(vpTop, -10);
  Root->InsertFront(Window);
  auto* Scroll = new TTavrelScrollView(Owner);
  Scroll->SetFullSize(true);
  Scroll->Border()->SetAllSides(4);
  Window->InsertFront(Scroll);
  auto* List = new TTavrelVerticalGroup(Owner);
  List->SetPadding(4);
  // The list goes into the scroll area, the part that moves, not into the scroll view itself.
  Scroll->ScrollArea()->InsertFront(List);
  // Twelve rows at about 20 units each in the default UI font come to some 240, more than the
  // window's 200, so there is something to scroll.
  for (int I = 0; I < 12; ++I) {
    auto* L = new TTavrelLabel(Owner);
    L->SetCaption("Voják " + std::to_string(I + 1));
    L->SetColor({1, 1, 1, 1});
    List->InsertFront(L);
  }
  auto* Cross = new TTavrelCrosshair(Owner);
  Cross->AnchorHorizontal(hpRight, -80);
  // From the bottom edge a positive offset points inwards, so the crosshair stands 40 units up.
  Cross->AnchorVertical(vpBottom, 40);
  Root->InsertFront(Cross);
  return Root;
}

}  // namespace tavrel::test
