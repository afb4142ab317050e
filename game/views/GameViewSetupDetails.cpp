// The team set-up view: the detail panel of the selected item definition (title, kind and skill,
// the stat card, the rows of the values that matter for its kind, the picture, and whether the
// selected member may take it).
#include <algorithm>

#include "base/TavrelFormat.h"
#include "files/TavrelUriUtils.h"
#include "game/rules/DorvekCombat.h"
#include "game/views/GameInventory.h"
#include "game/views/GameViewSetup.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

using namespace tavrel;

namespace {

// An empty address, a thrown std::exception and every answer other than uxFile count as no file,
// so callers can leave out a picture instead of failing on it.
bool DetailsFileExists(const std::string& Url) {
  if (Url.empty()) return false;
  try {
    return UriExists(Url) == uxFile;
  } catch (const std::exception&) {
    return false;
  }
}

std::string DetailsInt(int64_t V) { return Format("%d", V); }

// Two lookups: the roll gives the id of a hit location, the id gives its name. Without a database
// the text is empty.
std::string DetailsLocation(int32_t Roll) {
  const TDorvekDB* Db = DorvekDB();
  return Db ? Db->LocationName(Db->HitLocationName(Roll)) : std::string();
}

}  // namespace

// Rows can be added only after RefreshDetails has made FStatRowsOwner; before that the call does
// nothing.
void TViewSetup::AddStatRow(const std::string& IconName, const std::string& Caption, const std::string& Value) {
  if (!FStatRows || !FStatRowsOwner) return;
  // The controls made below belong to FStatRowsOwner instead of the page, so the next refresh can
  // discard all rows at once. Without this scope they would pile up until the page goes.
  TMakeOwnerScope Scope(FMakeOwner, FStatRowsOwner);
  TTavrelRectangleControl* Row = MakeRect(FStatRows, 0, 0, 300, 24, FPalette.Box);
  const std::string Url = "tavrel-data:/images/ui/" + IconName + ".png";
  if (DetailsFileExists(Url)) {
    TTavrelImageControl* Icon = MakeImage(Row, 16, 16);
    Icon->SetUrl(Url);
    Icon->AnchorHorizontal(hpLeft, 4);
    Icon->AnchorVertical(vpTop, -4);
  }
  TTavrelLabel* C = MakeLabel(Row, Caption, 13, FPalette.Dim);
  // The icon covers 4 to 20, so the caption starts 8 further on. A row without an icon keeps the
  // same column and the captions stay aligned.
  C->AnchorHorizontal(hpLeft, 28);
  C->AnchorVertical(vpTop, -4);
  TTavrelLabel* V = MakeLabel(Row, Value, 13, FPalette.Text);
  V->AnchorHorizontal(hpRight, -8);
  V->AnchorVertical(vpTop, -4);
}

void TViewSetup::RefreshDetails() {
  // The other detail controls are used unchecked below, so they have to exist whenever the panel
  // does.
  if (!FDetailPanel || !FPage) return;
  // The old rows go through DiscardOwner, because a handler of theirs may be running. The new
  // owner must be in place before the first AddStatRow.
  if (FStatRowsOwner) DiscardOwner(FStatRowsOwner);
  FStatRowsOwner = new TComponent(FPage);
  const TItemDef* D = FSelectedDef;
  // Set on each refresh, otherwise the red of an item that could not be taken would stay on the
  // next title.
  FDetailTitle->SetColor(FPalette.Accent);
  // The rows are already discarded here, so an empty selection also leaves the stat list empty.
  if (!D) {
    FDetailTitle->SetCaption("Klikni na předmět v katalogu nebo ve slotu.");
    FDetailSubtitle->SetCaption("");
    FDetailDescription->SetCaption("");
    FDetailPicture->SetExists(false);
    FTakeButton->SetExists(false);
    FPutBackButton->SetExists(false);
    return;
  }
  const TDorvekDB* Db = DorvekDB();
  FDetailTitle->SetCaption(D->Name);
  std::string Subtitle(D->KindName());
  // The category serves as the skill's id; an item without one, or with an unknown one, shows only
  // its kind.
  if (const TSkillDef* Skill = Db && !D->Category.empty() ? Db->FindSkill(D->Category) : nullptr)
    Subtitle += "  ·  dovednost: " + Skill->Name;
  FDetailSubtitle->SetCaption(Subtitle);
  std::string Description = ItemDetailsText(*D);
  std::string Reason;
  // CanTake also refuses when there is no member, but then gives no reason; testing the member
  // first keeps an empty refusal out of the description.
  if (SelectedMember() && !CanTake(D, Reason)) {
    Description += "\r\nNelze vzít: " + Reason;
    FDetailTitle->SetColor(TTavrelColor{1, 0.5f, 0.45f, 1});
  }
  FDetailDescription->SetCaption(Description);

  const auto Range = [D] { return Format("%d m", D->Range); };
  const auto Protection = [this, D] {
    AddStatRow("stat_zbroj", "Ochrana B / S / D", Format("%d / %d / %d", D->ProtB, D->ProtS, D->ProtD));
  };
  // Each kind adds its own rows in display order. The weight row after the switch is common to all
  // kinds.
  switch (D->Kind) {
    case ikMelee:
      AddStatRow("stat_utok", "Útok", FormatSigned(D->Attack));
      AddStatRow("stat_obrana", "Obrana", FormatSigned(D->Defense));
      AddStatRow("melee", "Zranění", Format("%d %s", D->Damage, D->DamageType));
      AddStatRow("move", "Dosah", Format("%d m", D->Reach));
      AddStatRow("stat_abp", "ABP", DetailsInt(D->Abp));
      AddStatRow("stat_sila", "Min. Síla", DetailsInt(D->MinStrength));
      break;
    case ikRanged:
      AddStatRow("stat_utok", "Útok", FormatSigned(D->Attack));
      AddStatRow("stat_strelba", "Dostřel", Range());
      AddStatRow("reload", "Střelivo", AmmoGroupText(D->AmmoGroup));
      AddStatRow("stat_abp", "ABP", DetailsInt(D->Abp));
      AddStatRow("stat_sila", "Min. Síla", DetailsInt(D->MinStrength));
      break;
    case ikThrown:
      AddStatRow("stat_utok", "Útok", FormatSigned(D->Attack));
      // A weapon with an area shows the dice, type and radius of the blast in place of the plain
      // damage.
      if (D->HasArea())
        AddStatRow("throw", "Výbuch",
                   Format("%s %s, %.0f m", D->AreaDamageDice(), D->AreaDamageType(), double(D->AreaRadius())));
      else
        AddStatRow("melee", "Zranění", Format("%d %s", D->Damage, D->DamageType));
      AddStatRow("stat_strelba", "Dostřel", Range());
      AddStatRow("stat_abp", "ABP", DetailsInt(D->Abp));
      break;
    case ikFirearm:
      AddStatRow("stat_utok", "Útok", FormatSigned(D->Attack));
      AddStatRow("melee", "Zranění", FormatSigned(D->DamageMod) + " k náboji");
      AddStatRow("stat_strelba", "Dostřel", Range());
      // The first magazine size is shown, the same one TakeItem loads: sizes 8 and 20 give 8. A
      // weapon with no sizes listed shows 1.
      AddStatRow("reload", "Zásobník", DetailsInt(D->Magazines.empty() ? 1 : D->Magazines.front()));
      AddStatRow("stat_abp", "ABP výstřel / nabití", Format("%d / %d", D->Abp, ReloadAbpCost(D)));
      // One positive value is enough for the row, so a burst of 3 without spread reads "3 / 0".
      if (D->Burst > 0 || D->Spread > 0) AddStatRow("burst", "Dávka / rozptyl", Format("%d / %d", D->Burst, D->Spread));
      AddStatRow("stat_sila", "Min. Síla", DetailsInt(D->MinStrength));
      break;
    case ikAmmo:
      AddStatRow("melee", "Zranění", Format("%d %s", D->Damage, D->DamageType));
      if (D->Pierce > 0) AddStatRow("aim", "Průraz", DetailsInt(D->Pierce));
      if (D->ArmorDouble) AddStatRow("stat_zbroj", "Proti zbroji", "2× ochrana");
      break;
    case ikArmor:
      Protection();
      AddStatRow("stat_obratnost", "Obratnost", DetailsInt(D->AgilityPenalty));
      // CoverFrom and CoverTo are hit location rolls, turned into names for the range.
      AddStatRow("cover", "Kryje", Format("%s – %s", DetailsLocation(D->CoverFrom), DetailsLocation(D->CoverTo)));
      AddStatRow("stat_sila", "Min. Síla", DetailsInt(D->MinStrength));
      break;
    case ikArmorAddon:
      // An addon without protection of its own shows a text that refers to the worn armour instead
      // of three numbers.
      if (D->ProtectiveAddon)
        Protection();
      else
        AddStatRow("stat_zbroj", "Ochrana", "jako nošená zbroj");
      break;
    case ikShield:
      AddStatRow("stat_obrana", "Obrana", "+" + DetailsInt(D->Defense));
      AddStatRow("stat_abp", "Obrana stojí", Format("1 + %d ABP", D->DefenseCost));
      AddStatRow("stat_sila", "Min. Síla", DetailsInt(D->MinStrength));
      break;
    case ikPotion: AddStatRow("stat_abp", "Vypití", Format("%d ABP", D->Abp)); break;
    case ikTool:
      AddStatRow("stat_abp", "Použití", Format("%d ABP", D->Abp));
      AddStatRow("item", "Počet použití", DetailsInt(D->Charges));
      break;
  }
  // Ammunition is weighed per hundred pieces: a WeightPer100 of 4 gives 0.04 kg a piece, which
  // needs the second decimal to be seen at all.
  AddStatRow("stat_naklad", "Hmotnost",
             D->Kind == ikAmmo ? Format("%.2f kg / ks", double(D->WeightPer100) / 100)
                               : Format("%.1f kg", double(D->Weight)));

  // The address is set only for an existing file; otherwise the control is hidden, so the picture
  // of the previous item does not show.
  const bool Picture = DetailsFileExists(D->IconUrl());
  FDetailPicture->SetExists(Picture);
  if (Picture) FDetailPicture->SetUrl(D->IconUrl());
  // Exactly one of the two buttons shows: a definition picked from the catalogue can be taken, an
  // item the member carries can be put back.
  FTakeButton->SetExists(FSelectedItem == nullptr);
  FPutBackButton->SetExists(FSelectedItem != nullptr);
}

}  // namespace quillan
