/*
 * Lists what lies near a unit on the left and the unit's own equipment on the right, and turns
 * button presses into command texts. Rebuild deletes the Content control with all it owns and
 * creates the rows anew from the current battle state. Each button carries in its Tag the index of
 * its text in Commands, so the list is cleared together with the buttons. A click goes through
 * ButtonClick to OnCommand; the panel itself moves no item and spends no points.
 */
#include "game/views/GameLoot.h"
#include "game/views/GameViewsPalette.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/TavrelFormat.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameObjects.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekData.h"
#include "game/rules/DorvekGrammar.h"
#include "game/views/GameInventory.h"
#include "math/TavrelBorder.h"
#include "math/TavrelRectangles.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

const TTavrelColor LootFill{0.08f, 0.09f, 0.11f, 0.97f};

// Indexed by Item.Slot, so the order of the names has to follow the slot numbers.
constexpr std::array<std::string_view, 9> LootSlotNames = {"batoh", "hlavní ruka", "druhá ruka", "zbroj", "helma",
                                                           "ruce",  "nohy",        "střelná",    "opasek"};

// These costs are for the labels and for enabling the buttons; nothing is deducted here.
constexpr int32_t LootTakeCost = 2;
constexpr int32_t LootDropCost = 1;
constexpr int32_t LootMaxSourceItems = 10;
// The own list starts at 92 and each row takes 46, so eleven rows end at 598, inside the panel's
// height of 640.
constexpr size_t LootMaxOwnItems = 11;

// Callers count Top downwards from the upper edge while the anchor offset grows upwards, hence the
// minus.
void LootPlace(TTavrelUserInterface* Control, float Left, float Top) {
  Control->AnchorHorizontal(hpLeft, Left);
  Control->AnchorVertical(vpTop, -Top);
}

}  // namespace

// A stack of three gets " (3)" after its name. An item without a definition has no name and shows
// at most its count.
std::string LootItemTitle(const TInventoryItem& Item) {
  std::string T = Item.Def ? Item.Def->Name : std::string();
  if (Item.Count > 1) T += Format(" (%d)", Item.Count);
  if (Item.Def && Item.Def->Kind == ikFirearm) {
    const TDorvekDB* Db = DorvekDB();
    // A firearm counts as loaded only when it has rounds and the database knows the ammunition.
    // Otherwise it is called empty, in the form that agrees with the item's grammatical gender.
    const bool Known = Item.Rounds > 0 && !Item.LoadedAmmo.empty() && Db && Db->FindItem(Item.LoadedAmmo);
    T += Known ? Format(" – nabito %d", Item.Rounds)
               : " – " + std::string(ByItemGender(*Item.Def, "prázdný", "prázdná", "prázdné", "prázdné"));
  }
  return T;
}

// FSelf is a shared cell holding the panel's address, which the click handlers copy. Root is
// created hidden, and without a Parent it is not inserted anywhere.
TLootPanel::TLootPanel(TComponent* AOwner, TTavrelUserInterface* AParent)
    : Owner(AOwner), Parent(AParent), Commands(std::make_unique<TTavrelStringList>()),
      FSelf(std::make_shared<TLootPanel*>(this)) {
  Root = new TTavrelRectangleControl(Owner);
  Root->SetWidth(1060);
  Root->SetHeight(640);
  Root->SetColor(LootFill);
  Root->Border()->SetAllSides(1);
  Root->SetBorderColor(PanelBorder);
  Root->AnchorHorizontal(hpMiddle, 0);
  Root->AnchorVertical(vpMiddle, 40);
  Root->SetExists(false);
  if (Parent) Parent->InsertFront(Root);
}

// The controls belong to Owner and may outlive the panel; clearing the cell makes their later
// clicks do nothing.
TLootPanel::~TLootPanel() { *FSelf = nullptr; }

// Only visibility changes here; what appears is the result of the last Rebuild.
void TLootPanel::SetShown(bool Value) {
  Shown = Value;
  Root->SetExists(Value);
}

// The rectangle is meaningful only within the container that holds Root, so a point from another
// container never hits.
bool TLootPanel::HitTest(const TVector2& Point, const TTavrelContainer* Container) const {
  if (!Shown || !Container || Root->Container() != Container) return false;
  return Root->RenderRectangle().Contains(Point);
}

// Content owns the label once it exists, so deleting Content in Rebuild frees it too. A MaxWidth
// of 0 sets no limit.
TTavrelLabel* TLootPanel::AddLabel(TTavrelUserInterface* Into, const std::string& Text, float FontSize,
                                   const TTavrelColor& Colour, float MaxWidth) {
  auto* L = new TTavrelLabel(Content ? static_cast<TComponent*>(Content) : Owner);
  L->SetCaption(Text);
  L->SetFontSize(FontSize);
  L->SetColor(Colour);
  if (MaxWidth > 0) L->SetMaxWidth(MaxWidth);
  Into->InsertFront(L);
  return L;
}

TTavrelRectangleControl* TLootPanel::AddRect(TTavrelUserInterface* Into, float Left, float Top, float Width,
                                             float Height, const TTavrelColor& Colour) {
  auto* R = new TTavrelRectangleControl(Content ? static_cast<TComponent*>(Content) : Owner);
  R->SetWidth(Width);
  R->SetHeight(Height);
  R->SetColor(Colour);
  LootPlace(R, Left, Top);
  Into->InsertFront(R);
  return R;
}

// Command is the text sent on a click, such as "take:0:2". The Commands list must not be reordered
// while the button exists.
TTavrelButton* TLootPanel::AddButton(TTavrelUserInterface* Into, const std::string& Caption,
                                     const std::string& Command, bool Enabled) {
  auto* B = new TTavrelButton(Content ? static_cast<TComponent*>(Content) : Owner);
  B->SetCaption(Caption);
  B->SetFontSize(13);
  B->SetPaddingHorizontal(8);
  B->SetPaddingVertical(3);
  B->CustomBackground = true;
  B->SetCustomColorNormal(TTavrelColor{0.24f, 0.26f, 0.32f, 1});
  B->SetCustomColorFocused(TTavrelColor{0.32f, 0.35f, 0.42f, 1});
  B->SetCustomColorPressed(TTavrelColor{0.55f, 0.48f, 0.25f, 1});
  B->SetCustomColorDisabled(TTavrelColor{0.16f, 0.17f, 0.2f, 1});
  B->CustomTextColorUse = true;
  B->CustomTextColor = PanelText;
  B->SetEnabled(Enabled);
  B->SetTag(Commands->Add(Command));
  // The handler keeps the shared cell alive, not the panel, and checks it before calling.
  B->OnClick = TNotifyEvent::FromCallable(FSelf.get(), [Self = FSelf](TObject* Sender) {
    if (*Self) (*Self)->ButtonClick(Sender);
  });
  Into->InsertFront(B);
  return B;
}

TTavrelRectangleControl* TLootPanel::AddItemRow(TTavrelUserInterface* Into, float Left, float Top, float Width,
                                                const TInventoryItem& Item, const std::string& SlotText) {
  TTavrelRectangleControl* Row = AddRect(Into, Left, Top, Width, 42, PanelRowFill);
  TComponent* RowOwner = Content ? static_cast<TComponent*>(Content) : Owner;
  if (Item.Def) {
    const std::string Icon = Item.Def->IconUrl();
    // Without an icon file the space stays empty; the texts start at 44 either way, so all rows
    // line up.
    if (UriExists(Icon) == uxFile) {
      auto* Image = new TTavrelImageControl(RowOwner);
      Image->SetUrl(Icon);
      Image->SetStretch(true);
      Image->SetWidth(36);
      Image->SetHeight(36);
      Image->AnchorHorizontal(hpLeft, 3);
      Image->AnchorVertical(vpMiddle, 0);
      Row->InsertFront(Image);
    }
  }
  TTavrelLabel* Name = AddLabel(Row, LootItemTitle(Item), 14, PanelText, 0);
  LootPlace(Name, 44, 3);
  std::string Second = Item.Def ? ItemSummaryText(*Item.Def) : std::string();
  Second += Format(" · %.1f kg", static_cast<double>(Item.TotalWeight()));
  // The slot name comes first and is passed only for the unit's own items; rows from the ground
  // leave it empty.
  if (!SlotText.empty()) Second = SlotText + " · " + Second;
  TTavrelLabel* Line = AddLabel(Row, Second, 11, PanelDim, 0);
  Line->AnchorHorizontal(hpLeft, 44);
  Line->AnchorVertical(vpBottom, 3);
  return Row;
}

void TLootPanel::Rebuild(const TBattle* Battle, const TTacticalUnit* Unit) {
  // Deleting Content removes the old buttons, whose tags would otherwise point into the list
  // cleared next.
  if (Content) {
    delete Content;
    Content = nullptr;
  }
  Commands->Clear();
  // Without a battle, unit or character the panel stays empty and Content remains null.
  if (!Battle || !Unit || !Unit->Character) return;
  const TCharacter& C = *Unit->Character;

  Content = new TTavrelUserInterface(Owner);
  Content->SetFullSize(true);
  Root->InsertFront(Content);
  // False while another unit or the AI is on turn. The panel can then still be read and closed,
  // but the item buttons are disabled.
  const bool Active = Battle->CurrentUnit == Unit && !Battle->IsAITurn() && Unit->CanAct();

  LootPlace(AddLabel(Content, "PŘEDMĚTY NA ZEMI A V BEDNÁCH", 18, PanelTitle, 0), 16, 12);
  // In exploration no pool limits the unit (it is filled before every order), as its card says:
  // the buttons tell no price.
  const auto Price = [Battle](const char* Caption, int32_t Cost) {
    return Battle->Combat ? Format("%s (%d)", Caption, Cost) : std::string(Caption);
  };
  const std::string Pool = Battle->Combat ? Format("zbývá %d ABP  ·  vzít %d ABP, upustit / vložit %d ABP", C.AbpPool,
                                                   LootTakeCost, LootDropCost)
                                          : std::string(ExplorationAbpText);
  std::string Info = Format("%s  ·  %s  ·  naložení %.1f / %.0f kg", Unit->DisplayName(), Pool,
                            static_cast<double>(C.CarriedWeight()), static_cast<double>(C.LightLoadLimit()));
  if (!Active) Info += "  ·  (jen prohlížení – postava není na tahu)";
  LootPlace(AddLabel(Content, Info, 13, PanelDim, 0), 16, 38);

  TTavrelButton* Close = AddButton(Content, "✕", "close", true);
  Close->SetFontSize(16);
  Close->AnchorHorizontal(hpRight, -10);
  Close->AnchorVertical(vpTop, -8);

  AddRect(Content, 16, 60, 1028, 1, PanelBorder);

  // Ground and chests.
  const std::vector<TMapObject*> Sources = Battle->NearbyContainers(Unit);
  // Index of the first furniture source, the target of "Do bedny"; at -1 those buttons are left
  // out.
  int32_t Chest = -1;
  float Y = 70;
  if (Sources.empty()) {
    LootPlace(AddLabel(Content, "Na tvém ani sousedních polích nic neleží. Bednu nejdřív otevři interakcí [5].", 14,
                       PanelDim, 510),
              16, 70);
  } else {
    const bool CanTake = Active && C.CanSpendAbp(LootTakeCost);
    int32_t ShownItems = 0;
    for (size_t J = 0; J < Sources.size(); ++J) {
      const TMapObject& S = *Sources[J];
      // Tested before the break below, so the source at which the listing stops can still become
      // the target.
      if (Chest < 0 && S.Kind == okFurniture) Chest = static_cast<int32_t>(J);
      if (ShownItems >= LootMaxSourceItems) break;
      LootPlace(AddLabel(Content, UpperCaseCzech(S.Caption()) + Format("  [%d,%d]", S.X, S.Y), 13, PanelGold, 0), 16,
                Y);
      const auto Count = static_cast<int32_t>(S.Items.size());
      // Offered from two items on. In combat the price covers the whole source, so three items
      // read 6 ABP, even if fewer rows fit.
      if (Count > 1) {
        TTavrelButton* All = AddButton(
            Content, Battle->Combat ? Format("Vzít vše (%d ABP)", LootTakeCost * Count) : std::string("Vzít vše"),
            Format("takeall:%d", J), Active);
        LootPlace(All, 376, Y - 3);
      }
      Y += 22;
      if (Count == 0) {
        LootPlace(AddLabel(Content, "prázdné", 12, PanelDim, 0), 24, Y);
        Y += 20;
      }
      // ShownItems runs across all sources: after one with seven items the next shows at most
      // three.
      for (int32_t K = 0; K < Count && ShownItems < LootMaxSourceItems; ++K) {
        AddItemRow(Content, 16, Y, 510, *S.Items[static_cast<size_t>(K)], std::string());
        // "take:0:2" means the third item of the first source. Both numbers are positions at the
        // time of Rebuild, so the panel has to be rebuilt after any change to the sources or their
        // items.
        LootPlace(AddButton(Content, Price("Vzít", LootTakeCost), Format("take:%d:%d", J, K), CanTake), 440, Y + 9);
        Y += 46;
        ++ShownItems;
      }
      Y += 6;
    }
    if (ShownItems >= LootMaxSourceItems)
      LootPlace(AddLabel(Content, "další předměty se ukážou, až něco vezmeš", 12, PanelDim, 0), 16, Y);
  }

  // The unit's own equipment.
  Y = 70;
  LootPlace(AddLabel(Content, "TVOJE VÝBAVA", 13, PanelGold, 0), 544, Y);
  Y += 22;
  const bool CanDrop = Active && C.CanSpendAbp(LootDropCost);
  for (size_t K = 0; K < C.Inventory.size() && K < LootMaxOwnItems; ++K) {
    const TInventoryItem& Item = *C.Inventory[K];
    // A slot number outside the table gives an empty text, and the row then shows no slot.
    const std::string Slot = Item.Slot >= 0 && static_cast<size_t>(Item.Slot) < LootSlotNames.size()
                                 ? std::string(LootSlotNames[static_cast<size_t>(Item.Slot)])
                                 : std::string();
    AddItemRow(Content, 544, Y, 510, Item, Slot);
    // "put:3:0" names the fourth inventory item and the first source. Storing and dropping share
    // one cost, so both use CanDrop.
    if (Chest >= 0) LootPlace(AddButton(Content, "Do bedny", Format("put:%d:%d", K, Chest), CanDrop), 884, Y + 9);
    LootPlace(AddButton(Content, Price("Upustit", LootDropCost), Format("drop:%d", K), CanDrop), 962, Y + 9);
    Y += 46;
  }
  if (C.Inventory.empty()) LootPlace(AddLabel(Content, "nic u sebe nemáš", 14, PanelDim, 0), 544, Y);
}

// Looks up the text by the button's Tag. A sender that is not a button, an index outside the list
// or an unset OnCommand ends without effect.
void TLootPanel::ButtonClick(TObject* Sender) {
  const auto* B = dynamic_cast<const TTavrelButton*>(Sender);
  if (!B || !OnCommand) return;
  const int64_t Index = B->Tag();
  if (Index >= 0 && Index < Commands->Count()) OnCommand((*Commands)[static_cast<int32_t>(Index)]);
}

}  // namespace quillan
