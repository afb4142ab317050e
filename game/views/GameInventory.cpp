// The inventory's texts of items, spells and skills.
#include "game/views/GameInventory.h"
#include "game/views/GameViewsPalette.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <string>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "base/TavrelFormat.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameUnits.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekGrammar.h"
#include "math/TavrelBorder.h"
#include "ui/TavrelKeysMouse.h"
#include "ui/TavrelUIButton.h"
#include "ui/TavrelUIControls.h"
#include "ui/TavrelUIGroups.h"
#include "ui/TavrelUIImageControl.h"
#include "ui/TavrelUILabel.h"
#include "ui/TavrelUIScrollView.h"
#include "ui/TavrelUIShapes.h"

namespace quillan {

namespace {

using tavrel::Format;

const std::string InvNewLine = "\r\n";

std::string Signed(int32_t V) { return FormatSigned(V); }

// The largest length not above Limit that does not end inside a UTF-8 character of S.
size_t InvCharBoundary(std::string_view S, size_t Limit) {
  // Returning early here also keeps the loop below from reading S[N] past the last byte.
  if (Limit >= S.size()) return S.size();
  // S[N] is the first byte that would be cut off. While it is a continuation byte (binary
  // 10xxxxxx) the cut lies inside a character, so N steps back to that character's first byte.
  // With a two-byte "č" at bytes 166 and 167, Limit 167 gives 166 and the letter is dropped whole.
  size_t N = Limit;
  while (N > 0 && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return N;
}

// The display name of a skill category: the skill's name, else the id as written.
std::string InvSkillName(const std::string& Id) {
  // The texts can be built without a database: the lookup then yields the raw id instead of
  // failing.
  const TDorvekDB* Db = DorvekDB();
  const TSkillDef* S = Db ? Db->FindSkill(Id) : nullptr;
  return S ? S->Name : Id;
}

// Two lookups: the roll gives the location's key, and the key gives the name to display. Without a
// database the result is empty.
std::string InvLocationOfRoll(int32_t Roll) {
  const TDorvekDB* Db = DorvekDB();
  if (!Db) return std::string();
  return Db->LocationName(Db->HitLocationName(Roll));
}

// A whole number of an effect object, rounded; Default when missing or not a number.
int32_t InvEffectInt(const TDorvekJson& Effect, const char* Key, int32_t Default) {
  auto It = Effect.find(Key);
  if (It == Effect.end() || !It->is_number()) return Default;
  if (It->is_number_integer()) {
    // An unsigned value is capped before the cast to int64_t. One above the int64_t range would
    // otherwise turn negative and be clamped to INT32_MIN, the wrong end.
    const int64_t V = It->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(It->get<uint64_t>(), INT32_MAX))
                                               : It->get<int64_t>();
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  }
  // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  const double D = std::nearbyint(It->get<double>());
  // Only NaN differs from itself. It would pass through the clamp unchanged, and casting it to an
  // integer is undefined.
  if (!(D == D)) return Default;
  // The clamp has to come before the cast, because converting a double outside the int32_t range
  // is undefined.
  return static_cast<int32_t>(std::clamp<double>(D, INT32_MIN, INT32_MAX));
}

// A value of the wrong type counts as missing, so get<std::string>() is reached only for a string
// and cannot throw a type error.
std::string InvEffectText(const TDorvekJson& Effect, const char* Key, std::string_view Default) {
  auto It = Effect.find(Key);
  if (It == Effect.end() || !It->is_string()) return std::string(Default);
  return It->get<std::string>();
}

// Joins the lines with a break between them and none at the end. The test looks at the text so
// far, so an empty first line leaves no blank line: {"", "a"} gives just "a".
std::string InvLines(std::initializer_list<std::string> Lines) {
  std::string R;
  for (const std::string& L : Lines) {
    if (!R.empty()) R += InvNewLine;
    R += L;
  }
  return R;
}

// The break is added unconditionally, so Text should already hold its first line; an empty Text
// would come out starting with a blank line.
void InvAddLine(std::string& Text, const std::string& Line) { Text += InvNewLine + Line; }

// "Ignoruje 3 body ochrany zbroje."
std::string PierceLine(int32_t Pierce) {
  return "Ignoruje " + CzechCount(Pierce, "bod", "body", "bodů") + " ochrany zbroje.";
}

// "na 1 kolo", "na 3 kola", "na 5 kol"
std::string InvForRounds(int32_t Rounds) { return "na " + CzechCount(Rounds, "kolo", "kola", "kol"); }

// substr cuts its count to the text's length, so an S shorter than Prefix just compares unequal.
bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

}  // namespace

// Codes are compared whole and case-sensitively, so "E" does not catch "Eo" or "Ev". A code
// outside the table comes back as written, which keeps it visible in the text.
std::string DamageTypeName(std::string_view Code) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> Names = {{
      {"B", "bodné"},
      {"S", "sečné"},
      {"D", "drtivé"},
      {"E", "elementární"},
      {"Eo", "oheň"},
      {"Ev", "voda a led"},
      {"Ee", "elektřina"},
      {"Ez", "země"},
      {"Ed", "mentální"},
      {"Mm", "materiální magie"},
      {"Mz", "zaklínání"},
  }};
  for (const auto& [K, V] : Names)
    if (K == Code) return std::string(V);
  return std::string(Code);
}

std::string AmmoGroupText(std::string_view Group) {
  const TDorvekDB* Db = DorvekDB();
  return Db ? Db->AmmoGroupName(Group) : std::string(Group);
}

// Turns the "effect" object of the item's JSON into one sentence. "kind" picks the sentence, and a
// missing number takes the default written at its use: an "abp" effect with no other keys reads
// "+1 ABP hned a na 5 kol." No JSON, no effect object or an unknown kind gives an empty text.
std::string PotionEffectText(const TItemDef& Item) {
  // The null test must come first, since the second half dereferences the pointer.
  if (!Item.Json || !Item.Json->is_object()) return std::string();
  auto It = Item.Json->find("effect");
  if (It == Item.Json->end() || !It->is_object()) return std::string();
  const TDorvekJson& E = *It;
  const std::string Kind = InvEffectText(E, "kind", "");
  if (Kind == "heal")
    return "Vyléčí až " + CzechCount(InvEffectInt(E, "amount", 10), "život", "životy", "životů") +
           " (první pomoc: zranění ulehčí o jeden stupeň závažnosti).";
  if (Kind == "abp")
    return Format("+%d ABP hned a %s.", InvEffectInt(E, "amount", 1), InvForRounds(InvEffectInt(E, "rounds", 5)));
  if (Kind == "all_rolls")
    return Format("+%d ke všem hodům %s (útok, obrana, dovednosti).", InvEffectInt(E, "amount", 1),
                  InvForRounds(InvEffectInt(E, "rounds", 5)));
  if (Kind == "fbu")
    return "Vrátí až " + CzechCount(InvEffectInt(E, "amount", 5), "bod", "body", "bodů") + " fyzické únavy (FBU).";
  if (Kind == "pbu")
    return "Vrátí až " + CzechCount(InvEffectInt(E, "amount", 5), "bod", "body", "bodů") +
           " psychické únavy (PBU) – na kouzlení.";
  if (Kind == "buff") {
    // Only the two known ids get a proper Czech name; another attribute id is printed as it stands
    // in the data. A missing one counts as "sila".
    std::string Attr = InvEffectText(E, "attr", "sila");
    if (Attr == "sila")
      Attr = "Síla";
    else if (Attr == "obratnost")
      Attr = "Obratnost";
    return Format("%s +%d %s (útok, zranění, únava podle vlastnosti).", Attr, InvEffectInt(E, "amount", 1),
                  InvForRounds(InvEffectInt(E, "rounds", 10)));
  }
  return std::string();
}

// Builds the long text by the item's kind. Every case returns from inside the switch; kinds with
// optional traits collect them in T, one extra line for each trait that is set, while the others
// return their lines directly. InvItemHint puts the result under the item's name for the tooltip.
std::string ItemDetailsText(const TItemDef& I) {
  const std::string Skill = InvSkillName(I.Category);
  const double W = I.Weight;
  std::string T;
  switch (I.Kind) {
    case ikMelee:
      T = InvLines({Format("Útok %s   Obrana %s   Zranění %d %s   Dosah %d m   Útok za %d ABP", Signed(I.Attack),
                              Signed(I.Defense), I.Damage, DamageTypeName(I.DamageType), I.Reach,
                              I.Abp),
                    Format("Minimální Síla %d   Dovednost: %s   Váha %.1f kg", I.MinStrength, Skill, W)});
      if (I.TwoHanded) InvAddLine(T, "Obouruční zbraň.");
      if (I.Pierce > 0) InvAddLine(T, PierceLine(I.Pierce));
      if (I.IgnoresShield) InvAddLine(T, "Obchází štít.");
      if (I.SecondRow) InvAddLine(T, "Útočí z druhé řady.");
      if (I.VsRider > 0) InvAddLine(T, Format("Proti jezdci +%d.", I.VsRider));
      if (I.CatchWeapon) InvAddLine(T, "Zachycuje zbraň soupeře.");
      // The alternative values mean something only when HasTwoHandedAlt is set, so they are
      // printed only then.
      if (I.HasTwoHandedAlt)
        InvAddLine(T, Format("Obouruč: útok %d / obrana %d / zranění %d.", I.AltAttack, I.AltDefense, I.AltDamage));
      return T;
    case ikRanged:
      return InvLines({Format("Útok %s   Optimální dostřel %d m (−4 do 2×, −8 do 3×)   Výstřel za %d ABP",
                                 Signed(I.Attack), I.Range, I.Abp),
                       Format("Minimální Síla %d   Dovednost: %s   Střelivo: %s   Váha %.1f kg", I.MinStrength,
                                 Skill, AmmoGroupText(I.AmmoGroup), W),
                       "Zranění dává projektil; dostřel upravuje Síla (±1 m za bod nad/pod 7)."});
    case ikThrown:
      T = InvLines({Format("Útok %s   Zranění %d %s   Dostřel %d m   Hod za %d ABP", Signed(I.Attack), I.Damage,
                              DamageTypeName(I.DamageType), I.Range, I.Abp),
                    Format("Minimální Síla %d   Dovednost: %s   Váha %.1f kg", I.MinStrength, Skill, W)});
      // The area figures come from methods of the item and are asked for only when it has an area.
      if (I.HasArea())
        InvAddLine(T, Format("Výbuch: %s %s v okruhu %.0f m, ležící polovinu.", I.AreaDamageDice(),
                                I.AreaDamageType(), static_cast<double>(I.AreaRadius())));
      return T;
    case ikFirearm:
      // An empty Magazines list shows a capacity of 1, because front() on an empty vector is
      // undefined. AddItemRow uses the same fallback for the loaded count, so the tooltip and the
      // row agree.
      T = InvLines({Format("Útok %s   Zranění střeliva %s   Dostřel %d m   Výstřel %d ABP, nabití %d ABP",
                              Signed(I.Attack), Signed(I.DamageMod), I.Range, I.Abp, ReloadAbpCost(&I)),
                    Format("Minimální Síla %d   Dovednost: %s   Zásobník %d   Váha %.1f kg", I.MinStrength,
                              Skill, I.Magazines.empty() ? 1 : I.Magazines.front(), W)});
      if (I.Burst > 0 || I.Spread > 0)
        InvAddLine(T, Format("Dávka %d, rozptyl %d (zásahy = přesnost / rozptyl, nejvýš třetina dávky a 5).",
                                I.Burst, I.Spread));
      if (I.NeverJams) InvAddLine(T, "Nikdy se nezasekne.");
      if (I.Pierce > 0) InvAddLine(T, PierceLine(I.Pierce));
      if (I.MountBonus > 0) InvAddLine(T, Format("Z podstavce / opřená útok +%d.", I.MountBonus));
      return T;
    case ikAmmo:
      // Ammunition shows its weight per hundred pieces, not the W that the other kinds print.
      T = Format("Zranění %d %s   Váha %.1f kg / 100 ks   (bere se po 20 kusech)", I.Damage,
                    DamageTypeName(I.DamageType), static_cast<double>(I.WeightPer100));
      if (I.Pierce > 0) InvAddLine(T, PierceLine(I.Pierce));
      if (I.ArmorDouble) InvAddLine(T, "Proti zbroji se ochrana počítá dvojnásobně.");
      return T;
    case ikArmor: {
      // Only the two ends of the covered range get a name. CoverFrom 2 and CoverTo 5 print "2–5"
      // and, in brackets, the names of locations 2 and 5 joined by "…".
      const std::string Where = InvLocationOfRoll(I.CoverFrom) + " … " + InvLocationOfRoll(I.CoverTo);
      return InvLines({Format("Ochrana bodné %d / sečné %d / drtivé %d   Postih k Obratnosti %d", I.ProtB, I.ProtS,
                                 I.ProtD, I.AgilityPenalty),
                       Format("Kryje hody 2k6 %d–%d (%s)   Minimální Síla %d   Dovednost: %s   Váha %.1f kg",
                                 I.CoverFrom, I.CoverTo, Where, I.MinStrength, Skill, W)});
    }
    case ikArmorAddon:
      // An addon prints protection numbers only when it has its own; otherwise the text refers to
      // the armour worn with it.
      if (I.ProtectiveAddon)
        return Format("Doplněk zbroje s vlastní ochranou: bodné %d / sečné %d / drtivé %d.   Váha %.1f kg", I.ProtB,
                         I.ProtS, I.ProtD, W);
      return Format("Doplněk zbroje: na dané části těla stejná ochrana jako nošená zbroj.   Váha %.1f kg", W);
    case ikShield:
      return InvLines({Format("Obrana +%d   Obrana stojí 1 + %d ABP   Minimální Síla %d   Váha %.1f kg", I.Defense,
                                 I.DefenseCost, I.MinStrength, W),
                       "Proti střelbě se počítá štít nebo kryt, vyšší z obou."});
    case ikPotion:
      return InvLines({Format("Lektvar, vypití %d ABP (z batohu +2).   Váha %.1f kg", I.Abp, W),
                       "Účinek: " + PotionEffectText(I)});
    case ikTool:
      // A trap tool is described by its bonus alone, without a use cost or a number of uses; the
      // other tools share the healing text below.
      if (I.Use == "pasti")
        return Format("Pomůcka na pasti: +%d k zneškodnění (Páčení zámků), stačí ji mít u sebe.   Váha %.1f kg",
                         I.TrapBonus, W);
      return InvLines({Format("Pomůcka, použití %d ABP, %d použití.   Váha %.1f kg", I.Abp, I.Charges, W),
                       "Léčení: vyléčí úroveň dovednosti Léčení + bonus pomůcky, jen jako první pomoc (o jeden stupeň "
                       "závažnosti)."});
  }
  // Reached only when Kind holds a value that has no case above.
  return std::string();
}

// The one-line counterpart of ItemDetailsText, used in the item rows, where AddItemRow appends the
// weight. To stay short it prints the raw damage code, "S" for example, and not the name from
// DamageTypeName.
std::string ItemSummaryText(const TItemDef& I) {
  switch (I.Kind) {
    case ikMelee:
      return Format("útok %s · obrana %s · zranění %d %s · %d ABP", Signed(I.Attack), Signed(I.Defense),
                       I.Damage, I.DamageType, I.Abp);
    case ikRanged:
      return Format("útok %s · dostřel %d m · %d ABP", Signed(I.Attack), I.Range, I.Abp);
    case ikThrown:
      return Format("útok %s · zranění %d %s · dostřel %d m · %d ABP", Signed(I.Attack), I.Damage,
                       I.DamageType, I.Range, I.Abp);
    case ikFirearm:
      // The pair at the end is the cost of a shot and the cost of reloading: "2/4 ABP" means 2 to
      // fire and 4 to load.
      return Format("útok %s · zranění %s · dostřel %d m · %d/%d ABP", Signed(I.Attack),
                       Signed(I.DamageMod), I.Range, I.Abp, ReloadAbpCost(&I));
    case ikAmmo:
      return Format("zranění %d %s", I.Damage, I.DamageType);
    case ikArmor:
      return Format("B %d / S %d / D %d · Obr %d · kryje %d–%d", I.ProtB, I.ProtS, I.ProtD, I.AgilityPenalty,
                       I.CoverFrom, I.CoverTo);
    case ikArmorAddon:
      if (I.ProtectiveAddon) return Format("B %d / S %d / D %d", I.ProtB, I.ProtS, I.ProtD);
      return "ochrana jako zbroj";
    case ikShield:
      return Format("obrana +%d · 1+%d ABP", I.Defense, I.DefenseCost);
    case ikPotion:
      return Format("lektvar · %d ABP", I.Abp);
    case ikTool:
      if (I.Use == "pasti") return Format("pasti +%d", I.TrapBonus);
      return Format("%d ABP · %d použití", I.Abp, I.Charges);
  }
  return std::string();
}

// The first match wins: exact ids and prefixes are tried from top to bottom, and the database is
// asked only when none of them fits. A new special note therefore has to stand above the general
// weapon note, or its skill would get the general one.
std::string SkillGameNote(std::string_view Id) {
  // Compares whole ids. Id is a view captured by value, and the lambda is used only within this
  // call, while the caller's text is alive.
  auto In = [Id](std::initializer_list<std::string_view> Ids) {
    for (std::string_view S : Ids)
      if (S == Id) return true;
    return false;
  };
  // Kept as a C string, so its uses wrap it in std::string first: two character pointers cannot be
  // joined with +.
  const char* const AttackDefence = "Přičítá se k útoku i obraně. ";
  if (Id == "tupe_zbrane")
    return std::string(AttackDefence) + "Finta Vyražení zbraně od 5. úrovně (panel Finty [Y]).";
  if (Id == "drevcove")
    return std::string(AttackDefence) +
           "Finta Opřít dřevec od 4. úrovně (panel Finty [Y]): šelma, která přiběhne, dostane první ránu s "
           "dvojnásobným bonusem zbraně.";
  if (Id == "boj_dvema")
    return "Půlka úrovně maže postih −6 za dvě zbraně. Finta Útok na dva od 6. úrovně (panel Finty [Y]).";
  if (Id == "zakladni_sermirske") return "Automaticky proti soupeři s mečem: bonus k útoku, od 3. úrovně i k obraně.";
  if (Id == "bojovy_pokrik") return "Automaticky v prvním kole boje: bonus k útoku ve výši úrovně.";
  if (In({"schopnost_reagovat", "bojova_ekonomie", "strelba_davkou", "kriticky_zasah", "extremni_cinnosti",
          "lehke_zbroje", "tezke_zbroje", "stit", "magicka_vydrz", "odolej_bolesti", "zakladni_lukostrelba"}))
    return "Hra ji počítá automaticky (viz popis).";
  if (In({"mireni_kontakt", "mireni_strelba"})) return "Při mířeném zásahu (M) snižuje postih o polovinu úrovně.";
  // Prefix tests cover a whole family of ids, so a further "styl_k…" skill in the data gets this
  // note without a change here.
  if (StartsWith(Id, "styl_k"))
    return "Bojový styl kontaktního boje: hra ho vybere sama podle počtu bojujících a přičte k útoku i obraně.";
  if (StartsWith(Id, "styl_s"))
    return "Bojový styl střelby: hra ho vybere sama podle počtu bojujících a přičte k útoku i obraně.";
  if (Id == "akrobacie")
    return "Hod při přeskoku, vyskočení a seskoku; polovina úrovně zlevňuje manévr. Proskok oknem (bojové postavy).";
  if (Id == "splh") return "Hod při šplhání na překážku nebo zeď (do 2 m); polovina úrovně zlevňuje šplhání.";
  if (In({"tichy_pohyb", "skryti_ve_stinu"}))
    return "V šeru a ve tmě: postavu nepřítel zahlédne až z menší vzdálenosti (½ součtu Tichého pohybu a Skrytí ve "
           "stínu, klek +1, leh +2).";
  if (Id == "hledani") return "Prohledat okolí (O): hledání pastí do 3 polí.";
  if (In({"pacani_zamku", "elektrotechnika"}))
    return "Zneškodnění pasti (Interakce na známou past); paklíče / sada dávají bonus.";
  if (Id == "znalost_kouzel") return "Hledání a rušení magických pastí.";
  if (Id == "leceni") return "S lékárničkou / obvazy (Předmět [4]) vyléčí úroveň + bonus pomůcky.";
  if (In({"kouzleni", "magicke_runy"}) || StartsWith(Id, "magie_"))
    return "Přičítá se k hodu na vyvolání kouzla (Seslat kouzlo [6]), znalost školy k účinku.";
  if (Id == "uprk") return "Ve hře zatím jen u zvířat (útěk).";
  const TDorvekDB* Db = DorvekDB();
  const TSkillDef* S = Db ? Db->FindSkill(Id) : nullptr;
  // The general note for weapon skills. Those with a text of their own, such as "tupe_zbrane",
  // have already returned above.
  if (S && S->Branch == "zbranove")
    return "Přičítá se k útoku (u zbraní nablízko i k obraně) se zbraní této kategorie; v boji dává zářezy.";
  return "Ve hře zatím nevyužito (mimo boj).";
}

// The long text of a skill: name, description, a blank line and the note on its use in the game.
// An id that is not in the database gives the bare id, without a note.
std::string SkillDescription(std::string_view Id) {
  const TDorvekDB* Db = DorvekDB();
  const TSkillDef* S = Db ? Db->FindSkill(Id) : nullptr;
  if (!S) return std::string(Id);
  return S->Name + InvNewLine + S->Desc + InvNewLine + InvNewLine + "Ve hře: " + SkillGameNote(Id);
}

// Shortens the description for the skill list in two steps: first to its first sentence, if that
// has a reasonable length, then to a hard limit with an ellipsis. Lengths are in bytes, so a Czech
// text holds fewer letters than the numbers suggest.
std::string SkillShortDescription(std::string_view Id) {
  const TDorvekDB* Db = DorvekDB();
  const TSkillDef* S = Db ? Db->FindSkill(Id) : nullptr;
  if (!S || S->Desc.empty()) return std::string();
  std::string R = S->Desc;
  // P counts from 1: the text keeps its first P bytes, up to and with the full stop.
  const size_t Stop = R.find(". ");
  // Stop is the index of the full stop, so Stop + 1 is the sentence's length with it. Only 21 to
  // 159 bytes are accepted: a stop at index 45 keeps 46 bytes, while an early one at index 3, as
  // after an abbreviation, is passed over and the text stays whole.
  if (Stop != std::string::npos && Stop + 1 > 20 && Stop + 1 < 160) R.resize(Stop + 1);
  if (R.size() > 170) {
    // The ellipsis takes three bytes in UTF-8, so 167 plus 3 stays within 170. The cut moves back
    // to a character boundary, since half a letter would make the text invalid UTF-8.
    R.resize(InvCharBoundary(R, 167));
    R += "…";
  }
  return R;
}

// Puts together name and numbers, description, casting line, improvement and the effect in battle.
// Optional parts are left out when empty, and a null spell gives an empty text.
std::string SpellDescription(const TSpellDef* Spell) {
  if (!Spell) return std::string();
  const TSpellDef& S = *Spell;
  std::string R = S.Name + Format(" (síla %d, náročnost %d)", S.Power, S.Difficulty) + InvNewLine;
  if (!S.Desc.empty()) R += S.Desc + InvNewLine;
  // The casting time comes from the first source that is set: ABP, then whole rounds, then the
  // free text. CastAbp 0 with CastRounds 3 gives "3 kola".
  std::string Cast;
  if (S.CastAbp >= 1)
    Cast = Format("%d ABP", S.CastAbp);
  else if (S.CastRounds >= 1)
    Cast = CzechCount(S.CastRounds, "kolo", "kola", "kol");
  else
    Cast = S.CastText;
  R += "Vyvolání " + Cast + " · trvání " + S.Duration + " · dosah " + S.Range + " · oblast " + S.Area;
  if (!S.Damage.empty()) R += " · zranění " + S.Damage + " " + DamageTypeName(S.DamageType);
  if (!S.Improve.empty()) R += InvNewLine + "Zlepšování: " + S.Improve;
  R += InvNewLine;
  if (!S.HasCombatEffect()) {
    R += "V bitvě: bez účinku (kouzlo mimo boj).";
  } else {
    const std::string Kind = S.CombatKind();
    // A prefix test, so any kind that begins with "damage" counts as an attack spell. A kind that
    // is neither this nor "heal" is printed as its raw id.
    if (StartsWith(Kind, "damage"))
      R += "V bitvě: útočné kouzlo – sesláním na nepřítele začne boj.";
    else if (Kind == "heal")
      R += "V bitvě: léčí cíl.";
    else
      R += "V bitvě: " + Kind + ".";
  }
  return R;
}

// Raises ASCII letters and the accented Czech letters of the table; everything else is copied as
// it is. It works on the bytes of the UTF-8 text and does not depend on the locale.
std::string UpperCaseCzech(std::string_view Text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> Letters = {{
      {"á", "Á"}, {"č", "Č"}, {"ď", "Ď"}, {"é", "É"}, {"ě", "Ě"}, {"í", "Í"}, {"ň", "Ň"}, {"ó", "Ó"},
      {"ř", "Ř"}, {"š", "Š"}, {"ť", "Ť"}, {"ú", "Ú"}, {"ů", "Ů"}, {"ý", "Ý"}, {"ž", "Ž"},
  }};
  std::string R;
  // Each pair in the table has two bytes in both cases, so the result is exactly as long as the
  // input and the text never has to grow.
  R.reserve(Text.size());
  size_t I = 0;
  while (I < Text.size()) {
    const char C = Text[I];
    if (C >= 'a' && C <= 'z') {
      R += static_cast<char>(C - 'a' + 'A');
      ++I;
      continue;
    }
    // A character outside the table goes through byte by byte: the two bytes of "ö" are copied in
    // two turns and still form the same letter. Neither can be mistaken for an ASCII letter,
    // because bytes of multi-byte characters are above 127.
    bool Replaced = false;
    for (const auto& [Lower, Upper] : Letters) {
      if (Text.substr(I, Lower.size()) == Lower) {
        R += Upper;
        I += Lower.size();
        Replaced = true;
        break;
      }
    }
    if (!Replaced) {
      R += C;
      ++I;
    }
  }
  return R;
}

}  // namespace quillan

// ---------------------------------------------------------------------------------------------
// The inventory panel

namespace quillan {

using namespace tavrel;

namespace {

const TTavrelColor InvPanelFill{0.11f, 0.12f, 0.15f, 1};
const TTavrelColor InvBandFill{0.14f, 0.15f, 0.19f, 1};
// Used for the wound text and also for the load bar once the load level reaches 2.
const TTavrelColor InvWound{1, 0.55f, 0.50f, 1};
const TTavrelColor InvLoadFill{0.45f, 0.85f, 0.50f, 1};
const TTavrelColor InvEmptyBorder{0.30f, 0.32f, 0.38f, 1};

// Indexed by the unit's facing, 0 to 7; two neighbouring facings share a letter, so 2 and 3 both
// show "Z".
constexpr std::array<const char*, 8> InvFacingLetters = {"J", "J", "Z", "Z", "S", "S", "V", "V"};

// Whether a picture file is there; a URL that cannot be read (a portrait id of a damaged save,
// say) counts as a missing picture.
bool InvFileExists(const std::string& Url) {
  if (Url.empty()) return false;
  try {
    // Only an existing file counts; any other answer of UriExists is treated like a missing
    // picture.
    return UriExists(Url) == uxFile;
  } catch (const std::exception&) {
    return false;
  }
}

std::string InvIcon(const char* Name) { return std::string("tavrel-data:/images/ui/") + Name + ".png"; }

// The characters of a UTF-8 text (its bytes that start a character).
size_t InvCharCount(const std::string& S) {
  size_t N = 0;
  // Continuation bytes are skipped, so "Síla" has five bytes but counts as four characters.
  for (const char C : S)
    if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++N;
  return N;
}

// Estimates how many lines a wrapped text takes, at 0.55 of the font size per character.
// AddItemRow needs this to set a row's height before its labels exist. 80 characters at size 12 in
// a width of 388 come to 528 / 388 = 1.36, so two lines. It is unrelated to the overload above
// that joins lines.
int32_t InvLines(size_t Chars, float FontSize, float Width) {
  if (Width <= 0) return 1;
  // Width is positive here thanks to the test above, so the division is sound. The cap on the next
  // line keeps the cast in range for a very long text or a tiny width.
  const double L = std::ceil(static_cast<double>(Chars) * FontSize * 0.55 / Width);
  return std::max(1, static_cast<int32_t>(std::min(L, 100000.0)));
}

// Lets the layout be written as distances from the parent's upper left corner. Vertical offsets
// grow upwards in the interface, so Top is negated.
void InvPlace(TTavrelUserInterface* C, float Left, float Top) {
  C->AnchorHorizontal(hpLeft, Left);
  C->AnchorVertical(vpTop, -Top);
}

// Item.Def must not be null; SlotBox and AddItemRow call this only after testing it.
std::string InvItemHint(const TInventoryItem& Item) {
  return Item.Def->Name + " – " + std::string(Item.Def->KindName()) + "\r\n" + ItemDetailsText(*Item.Def);
}

// The kinds that cannot be put on or taken off during combat. AddItemRow joins this with InCombat
// to hide the buttons concerned.
bool InvLockedKind(const TItemDef& Def) { return Def.Kind == ikArmor || Def.Kind == ikArmorAddon; }

// The battle's chosen belt item and spell as its own choices give them, read without setting
// the battle's indexes back to the first entry.
const TInventoryItem* InvSelectedBeltItem(const TBattle& Battle) {
  if (!Battle.Selected || !Battle.Selected->Character) return nullptr;
  const std::vector<TInventoryItem*> Belt = Battle.Selected->Character->BeltItems();
  if (Belt.empty()) return nullptr;
  // An index outside the belt falls back to the first item for display only: BeltIndex 4 with
  // three items reads as 0, and the battle's own index stays untouched.
  const int32_t I = Battle.BeltIndex >= 0 && Battle.BeltIndex < static_cast<int32_t>(Belt.size()) ? Battle.BeltIndex : 0;
  return Belt[static_cast<size_t>(I)];
}

const TSpellDef* InvSelectedSpell(const TBattle& Battle) {
  if (!Battle.Selected || !Battle.Selected->Character) return nullptr;
  const std::vector<std::string>& Known = Battle.Selected->Character->KnownSpells;
  if (Known.empty()) return nullptr;
  const int32_t I =
      Battle.SpellIndex >= 0 && Battle.SpellIndex < static_cast<int32_t>(Known.size()) ? Battle.SpellIndex : 0;
  const TDorvekDB* Db = DorvekDB();
  // The result is null as well when the database does not hold the known id, and then no spell is
  // marked in the list.
  return Db ? Db->FindSpell(Known[static_cast<size_t>(I)]) : nullptr;
}

}  // namespace

// Builds the lasting frame: the dimming overlay, the two halves and the tooltip. What the halves
// show is made anew by each Rebuild. The overlay stays hidden until SetShown(true).
TInventoryPanel::TInventoryPanel(TComponent* AOwner, TTavrelUserInterface* AParent)
    : Owner(AOwner),
      Parent(AParent),
      CommandList(std::make_unique<TTavrelStringList>()),
      FSelf(std::make_shared<TInventoryPanel*>(this)) {
  Overlay = new TTavrelRectangleControl(Owner);
  Overlay->SetFullSize(true);
  Overlay->SetColor(TTavrelColor{0, 0, 0, 0.45f});
  Overlay->SetExists(false);
  // The handlers keep their own share of FSelf, a pointer to the panel that the destructor sets to
  // null. The controls belong to Owner and may outlive the panel; an event that comes late then
  // finds null and does nothing.
  Overlay->OnPress = TUiPressReleaseEvent::FromCallable(
      FSelf.get(), [Self = FSelf](TTavrelUserInterface*, const TInputPressRelease& E, bool& Handled) {
        if (*Self) (*Self)->OverlayPress(E, Handled);
      });
  Overlay->OnMotion = TUiMotionEvent::FromCallable(
      FSelf.get(), [Self = FSelf](TTavrelUserInterface*, const TInputMotion& E, bool& Handled) {
        if (*Self) (*Self)->OverlayMotion(E, Handled);
      });
  Overlay->OnRelease = TUiPressReleaseEvent::FromCallable(
      FSelf.get(), [Self = FSelf](TTavrelUserInterface*, const TInputPressRelease& E, bool& Handled) {
        if (*Self) (*Self)->OverlayRelease(E, Handled);
      });
  if (Parent) Parent->InsertFront(Overlay);

  const auto Half = [this](float Left) {
    auto* P = new TTavrelRectangleControl(Overlay);
    // Left also tells the halves apart: 20 gives the sheet 660, so it ends at 680, and 696 gives
    // the equipment 884, leaving a gap of 16 between them.
    P->SetWidth(Left < 100 ? 660 : 884);
    P->SetHeight(830);
    P->SetColor(InvPanelFill);
    P->Border()->SetAllSides(1);
    P->SetBorderColor(PanelBorder);
    InvPlace(P, Left, 48);
    Overlay->InsertFront(P);
    return P;
  };
  SheetPanel = Half(20);
  EquipPanel = Half(696);

  // Only created here, not yet inserted into the overlay; UpdateTooltip does that when it first
  // has a hint to show.
  Tooltip = new TTavrelRectangleControl(Overlay);
  Tooltip->SetColor(TTavrelColor{0.10f, 0.11f, 0.14f, 0.97f});
  Tooltip->Border()->SetAllSides(1);
  Tooltip->SetBorderColor(PanelBorder);
  Tooltip->SetAutoSizeToChildren(true);
  Tooltip->SetAutoSizeToChildrenPaddingRight(10);
  Tooltip->SetAutoSizeToChildrenPaddingTop(8);
  Tooltip->SetExists(false);
  TooltipLabel = new TTavrelLabel(Tooltip);
  TooltipLabel->SetFontSize(14);
  TooltipLabel->SetColor(PanelText);
  TooltipLabel->SetMaxWidth(560);
  // The left and bottom offsets equal the right and top padding set above, so the text has
  // matching margins on opposite sides.
  TooltipLabel->AnchorHorizontal(hpLeft, 10);
  TooltipLabel->AnchorVertical(vpBottom, 8);
  Tooltip->InsertFront(TooltipLabel);
}

// Does not free the controls, it only cuts the handlers off from the panel.
TInventoryPanel::~TInventoryPanel() { *FSelf = nullptr; }

// Hiding the panel also ends a drag in progress, so no ghost or half-finished move is left for the
// next opening. Showing it does not refresh the contents; that is the work of Rebuild.
void TInventoryPanel::SetShown(bool Value) {
  Shown = Value;
  Overlay->SetExists(Value);
  if (!Value) {
    DragItem = -1;
    Dragging = false;
    FreeGhost();
    Tooltip->SetExists(false);
  }
}

// May be called at any time: deleting null does nothing, and clearing the pointer prevents a
// second delete.
void TInventoryPanel::FreeGhost() {
  delete DragGhost;
  DragGhost = nullptr;
}

// -- helpers

TTavrelRectangleControl* TInventoryPanel::MakeBox(TTavrelUserInterface* AParent, float Left, float Top, float Width,
                                                  float Height, const TTavrelColor& Colour) {
  auto* B = new TTavrelRectangleControl(AParent);
  B->SetWidth(Width);
  B->SetHeight(Height);
  B->SetColor(Colour);
  InvPlace(B, Left, Top);
  AParent->InsertFront(B);
  return B;
}

TTavrelLabel* TInventoryPanel::MakeText(TTavrelUserInterface* AParent, const std::string& Caption, float FontSize,
                                        const TTavrelColor& Colour, float MaxWidth) {
  auto* L = new TTavrelLabel(AParent);
  L->SetCaption(Caption);
  L->SetFontSize(FontSize);
  L->SetColor(Colour);
  // Zero or less means no limit, so the text does not wrap. A caller with a computed width has to
  // keep it above zero for the limit to apply.
  if (MaxWidth > 0) L->SetMaxWidth(MaxWidth);
  AParent->InsertFront(L);
  return L;
}

TTavrelImageControl* TInventoryPanel::MakePicture(TTavrelUserInterface* AParent, const std::string& Url, float Left,
                                                  float Top, float Width, float Height) {
  // A missing picture leaves its place empty, without a warning.
  if (!InvFileExists(Url)) return nullptr;
  // Gets here only when the file exists. The result is null otherwise, so a caller that goes on to
  // use the picture has to test it, as those that tint the silhouette do.
  auto* I = new TTavrelImageControl(AParent);
  I->SetStretch(true);
  I->SetWidth(Width);
  I->SetHeight(Height);
  I->SetUrl(Url);
  InvPlace(I, Left, Top);
  AParent->InsertFront(I);
  return I;
}

// Gives back two controls: the returned scroll area, which holds the rows, and through List the
// view that shows a part of it. The caller has to set the area's height once its rows are known.
TTavrelScrollArea* TInventoryPanel::MakeScrollList(TTavrelUserInterface* AParent, float Left, float Top, float Width,
                                                   float Height, TTavrelUserInterface*& List) {
  auto* S = new TTavrelScrollView(AParent);
  S->SetWidth(Width);
  S->SetHeight(Height);
  S->ScrollBarWidth = 10;
  InvPlace(S, Left, Top);
  AParent->InsertFront(S);
  // The area is narrower than the view by the width of the scroll bar, so the bar does not cover
  // the rows.
  S->ScrollArea()->SetWidth(Width - 10);
  List = S;
  return S->ScrollArea();
}

void TInventoryPanel::SectionTitle(TTavrelUserInterface* AParent, float Left, float Top, float Width,
                                   const std::string& Text) {
  InvPlace(MakeText(AParent, UpperCaseCzech(Text), 18, PanelTitle, 0), Left, Top);
  MakeBox(AParent, Left, Top + 26, Width, 1, PanelBorder);
}

void TInventoryPanel::SectionBand(TTavrelUserInterface* AParent, float Left, float Top, float Width,
                                  const std::string& Text) {
  auto* Band = MakeBox(AParent, Left, Top, Width, 24, InvBandFill);
  auto* L = MakeText(Band, UpperCaseCzech(Text), 14, PanelTitle, 0);
  L->AnchorHorizontal(hpLeft, 8);
  L->AnchorVertical(vpMiddle);
}

// Makes a button that carries a text command. It is returned without being inserted, so the caller
// decides where it goes. The command is kept in CommandList and the button's tag holds its
// position there.
TTavrelButton* TInventoryPanel::MakeActionButton(const std::string& Caption, const std::string& Command,
                                                 float FontSize) {
  // The buttons belong to the equipment half, which the next rebuild frees.
  auto* B = new TTavrelButton(EquipContent ? static_cast<TComponent*>(EquipContent) : Owner);
  B->SetCaption(Caption);
  B->SetFontSize(FontSize);
  B->SetPaddingHorizontal(8);
  B->SetPaddingVertical(3);
  B->CustomBackground = true;
  B->SetCustomColorNormal(TTavrelColor{0.24f, 0.26f, 0.32f, 1});
  B->SetCustomColorFocused(TTavrelColor{0.32f, 0.35f, 0.42f, 1});
  B->SetCustomColorPressed(TTavrelColor{0.55f, 0.48f, 0.25f, 1});
  B->CustomTextColorUse = true;
  B->CustomTextColor = PanelText;
  // Assumes the list is cleared together with the buttons, as Rebuild does; clearing it alone
  // would leave old buttons pointing at other commands.
  B->SetTag(CommandList->Add(Command));
  B->OnClick = TNotifyEvent::FromCallable(FSelf.get(), [Self = FSelf](TObject* Sender) {
    if (*Self) (*Self)->ActionClick(Sender);
  });
  return B;
}

// The item's position in the character's inventory, or -1. Drag sources and button commands carry
// this number instead of a pointer, so it is good only as long as the inventory keeps its order;
// Rebuild gathers the numbers afresh.
int32_t TInventoryPanel::ItemIndex(const TInventoryItem* Item) const {
  if (!Character || !Item) return -1;
  const auto& Items = Character->Inventory;
  for (size_t I = 0; I < Items.size(); ++I)
    if (Items[I].get() == Item) return static_cast<int32_t>(I);
  return -1;
}

void TInventoryPanel::AddDragSource(TTavrelUserInterface* Control, const TInventoryItem* Item) {
  const int32_t Index = ItemIndex(Item);
  // An item that is not in the inventory has no index to send with a move, so it cannot be
  // dragged.
  if (Control && Index >= 0) DragSources.push_back(TDragSource{Control, Index});
}

void TInventoryPanel::AddDropTarget(TTavrelUserInterface* Control, int32_t Slot) {
  if (Control) DropTargets.push_back(TDropTarget{Control, Slot});
}

void TInventoryPanel::AddHintRegion(TTavrelUserInterface* Control, const std::string& Text) {
  // Empty texts are not registered, so they cannot cover another hint or open an empty tooltip.
  if (Control && !Text.empty()) HintRegions.push_back(THintRegion{Control, Text});
}

void TInventoryPanel::ActionClick(TObject* Sender) {
  const auto* C = dynamic_cast<const TComponent*>(Sender);
  if (!C || !OnCommand) return;
  const int64_t Index = C->Tag();
  // The tag is checked against the list before use, so a number without a command does nothing.
  if (Index >= 0 && Index < CommandList->Count()) OnCommand((*CommandList)[static_cast<int32_t>(Index)]);
}

// -- rebuild

void TInventoryPanel::Rebuild(const TBattle& Battle, const TTacticalUnit* Unit) {
  if (!Unit || !Unit->Character) return;
  // A plain pointer that owns nothing: the character must live until the next Rebuild or until the
  // panel is no longer used.
  Character = Unit->Character.get();
  InCombat = Battle.Combat;
  // These lists hold plain pointers to controls that are deleted a few lines below, so they are
  // emptied before anything could look them up.
  DragSources.clear();
  DropTargets.clear();
  HintRegions.clear();
  Tooltip->SetExists(false);
  // The index of a dragged item belongs to the old build and might now mean another item, so the
  // drag is dropped.
  DragItem = -1;
  Dragging = false;
  // The sheet stays where the player scrolled it to.
  const auto* OldSheet = dynamic_cast<TTavrelScrollView*>(SheetContent);
  const float SheetScroll = OldSheet ? OldSheet->GetScroll() : 0;
  delete SheetContent;
  delete EquipContent;
  FreeGhost();
  CommandList->Clear();

  auto* SheetView = new TTavrelScrollView(Owner);
  SheetView->SetFullSize(true);
  SheetView->ScrollBarWidth = 10;
  SheetPanel->InsertFront(SheetView);
  // The sheet half is 660 wide and the scroll bar takes 10 of it.
  SheetView->ScrollArea()->SetWidth(650);
  SheetContent = SheetView;
  SheetArea = SheetView->ScrollArea();
  // Set before BuildEquipment runs, because MakeActionButton takes it as the owner of the buttons.
  // Deleting it at the next rebuild then frees them too.
  EquipContent = new TTavrelUserInterface(Owner);
  EquipContent->SetFullSize(true);
  EquipPanel->InsertFront(EquipContent);

  BuildSheet(Battle, *Unit);
  // The scroll can be restored only now, after BuildSheet has set the area's height. A shorter
  // sheet pulls it back to the new maximum; the inner max keeps the upper bound from falling below
  // 0, which std::clamp requires.
  SheetView->SetScroll(std::clamp(SheetScroll, 0.0f, std::max(0.0f, SheetView->GetScrollMax())));
  BuildEquipment(Battle);
}

// Lays the sheet out from top to bottom. Y is the running upper edge: a section draws its band,
// moves Y by 30 to its rows and leaves Y below them, so sections that are left out take no space.
void TInventoryPanel::BuildSheet(const TBattle& Battle, const TTacticalUnit& Unit) {
  TTavrelUserInterface* P = SheetArea;
  const TCharacter& C = *Character;
  const TDorvekDB& Db = *DorvekDB();

  SectionTitle(P, 14, 10, 632, "Postava");
  auto* Frame = MakeBox(P, 14, 48, 120, 150, PanelRowFill);
  // Without a portrait the URL stays empty, MakePicture returns null and the silhouette takes the
  // place. The same happens when the portrait's file is missing.
  const std::string Portrait = C.Portrait.empty() ? std::string() : PortraitUrl(C.Portrait);
  if (!MakePicture(Frame, Portrait, 2, 2, 116, 146))
    if (auto* S = MakePicture(Frame, "tavrel-data:/images/silhouette.png", 20, 8, 80, 134))
      S->SetColor(TTavrelColor{0.85f, 0.9f, 1, 0.9f});
  InvPlace(MakeText(P, C.Name, 26, PanelGold, 0), 148, 48);

  std::string Identity;
  if (const TRaceDef* R = Db.FindRace(C.Race)) Identity = R->Name + ", ";
  if (const TArchetypeDef* A = Db.FindArchetype(C.Archetype)) Identity += A->Name;
  // An unknown tier falls back to another one: only a tier of this very id is shown.
  if (!C.Tier.empty())
    if (const TTierDef T = Db.FindTier(C.Tier); T.Id == C.Tier) Identity += " (" + T.Name + ")";
  InvPlace(MakeText(P, Identity, 15, PanelTitle, 0), 148, 82);

  // Kept within 0 to 2 because it indexes StanceNames.
  const size_t Stance = static_cast<size_t>(std::clamp(Unit.Stance, 0, 2));
  // The remainder of a negative number is negative in C++, so 8 is added before the second one: -1
  // becomes 7 and 9 becomes 1.
  const size_t Facing = static_cast<size_t>(((Unit.Facing % 8) + 8) % 8);
  InvPlace(MakeText(P,
                    Format("%s, natočení %s  ·  pole [%d,%d]", std::string(StanceNames[Stance]),
                           InvFacingLetters[Facing], Unit.X, Unit.Y),
                    12, PanelDim, 0),
           148, 106);

  const float Carried = C.CarriedWeight();
  const float Heavy = C.HeavyLoadLimit();
  InvPlace(MakeText(P, Format("Naložení %.1f / %.0f kg", static_cast<double>(Carried),
                              static_cast<double>(C.LightLoadLimit())),
                    12, PanelDim, 0),
           460, 50);
  auto* Bar = MakeBox(P, 460, 68, 180, 10, TTavrelColor{0.04f, 0.04f, 0.06f, 1});
  // The bar is measured against the heavy limit, although the text above it names the light one.
  // 30 kg of 60 gives 0.5, a fill 90 wide out of 180. A limit of 0 gives an empty bar instead of a
  // division by zero.
  const float Share = Heavy > 0 ? std::min(1.0f, Carried / Heavy) : 0.0f;
  const int32_t Level = C.LoadLevel();
  auto* Fill = new TTavrelRectangleControl(Bar);
  // At least one unit wide, so even an empty load leaves a visible mark.
  Fill->SetWidth(std::max(1.0f, 180 * Share));
  Fill->SetHeight(10);
  Fill->SetColor(Level >= 2   ? InvWound
                 : Level == 1 ? TTavrelColor{0.95f, 0.70f, 0.30f, 1}
                              : InvLoadFill);
  Fill->AnchorHorizontal(hpLeft);
  Fill->AnchorVertical(vpBottom);
  Bar->InsertFront(Fill);
  InvPlace(MakeText(P, Format("maximum %.0f kg", static_cast<double>(Heavy)), 11, PanelDim, 0), 460, 82);

  // Attributes.
  float Y = 212;
  SectionBand(P, 14, Y, 632, "Vlastnosti");
  Y += 30;
  // The order matters: the loop passes the positions 0 to 3 to EffectiveAttribute, so moving an
  // entry would put a value beside the wrong name. The fifth value comes from Perception().
  const std::array<std::pair<const char*, const char*>, 5> Attributes = {{{"Síla", "stat_sila"},
                                                                          {"Obratnost", "stat_obratnost"},
                                                                          {"Inteligence", "stat_inteligence"},
                                                                          {"Charisma", "stat_charisma"},
                                                                          {"Postřeh", "stat_postreh"}}};
  for (int32_t I = 0; I < 5; ++I) {
    const auto& [Name, Icon] = Attributes[static_cast<size_t>(I)];
    // Two columns 316 apart with rows 32 apart: entry 3 goes to the right column of the second
    // row, and entry 4 starts the third.
    auto* Row = MakeBox(P, static_cast<float>(I % 2) * 316 + 14, Y + static_cast<float>(I / 2) * 32, 300, 28,
                        PanelRowFill);
    MakePicture(Row, InvIcon(Icon), 4, 4, 20, 20);
    auto* L = MakeText(Row, Name, 14, PanelText, 0);
    L->AnchorHorizontal(hpLeft, 32);
    L->AnchorVertical(vpMiddle);
    auto* V = MakeText(Row, Format("%d", I < 4 ? C.EffectiveAttribute(I) : C.Perception()), 15, PanelGold, 0);
    V->AnchorHorizontal(hpRight, -8);
    V->AnchorVertical(vpMiddle);
  }
  // Five entries fill three rows of 32, which makes 96, and 6 more separate the next band.
  Y += 102;

  // Life and action pools.
  SectionBand(P, 14, Y, 632, "Životy a akce");
  Y += 30;
  const std::array<std::tuple<const char*, const char*, int32_t, int32_t>, 5> Pools = {
      {{"Životy", "stat_zivoty", C.Hp, C.MaxHp},
       {"FBU", "stat_fbu", C.Fbu, C.MaxFbu},
       {"PBU", "stat_pbu", C.Pbu, C.MaxPbu},
       {"ABP", "stat_abp", C.AbpPool, C.AbpPerRound()},
       {"Štěstí", "luck", C.Luck, C.LuckMax}}};
  for (size_t K = 0; K < Pools.size(); ++K) {
    const auto& [Caption, Icon, Now, Max] = Pools[K];
    // Five tiles with a step of 127.6 end at 14 + 4 × 127.6 + 121.6 = 646, the right edge of the
    // 632 wide band.
    auto* Tile = MakeBox(P, 14 + static_cast<float>(K) * 127.6f, Y, 121.6f, 48, PanelRowFill);
    MakePicture(Tile, InvIcon(Icon), 6, 12, 24, 24);
    InvPlace(MakeText(Tile, Caption, 12, PanelDim, 0), 36, 4);
    // In exploration no pool limits the unit (it is filled before every order).
    const bool Unlimited = std::string_view(Caption) == "ABP" && !InCombat;
    const std::string Value = Unlimited ? std::string("průzkum") : Format("%d / %d", Now, Max);
    InvPlace(MakeText(Tile, Value, 16, PanelText, 0), 36, 22);
  }
  Y += 56;

  // Combat values without the dice.
  SectionBand(P, 14, Y, 632, "Boj (bez hodu 2k6)");
  Y += 30;
  // Draws one value with the sum it is made of and moves Y below it. Y is captured by reference,
  // so the rows stack in the order of the calls.
  const auto CombatRow = [&](const char* Icon, const char* Name, int32_t Value, const TRollParts& Parts) {
    MakePicture(P, InvIcon(Icon), 8, Y, 18, 18);
    InvPlace(MakeText(P, Name, 13, PanelText, 0), 32, Y);
    InvPlace(MakeText(P, Format("%d", Value), 14, PanelGold, 0), 170, Y);
    auto* Sum = MakeText(P, "=  " + FormatRollParts(Parts), 12, PanelDim, 430);
    InvPlace(Sum, 200, Y);
    // A long sum wraps: the row grows with it.
    Y += std::max(22.0f, Sum->EffectiveHeight() + 6);
  };
  TSituation Situation;
  InitSituation(Situation);
  {
    // Every row has its own Parts, so the terms of one value do not run into the sum of the next.
    TRollParts Parts;
    std::string Reason;
    const int32_t V = PrepareAttack(C, amMelee, Situation, Parts, Reason);
    CombatRow("stat_utok", "Útok zblízka", V, Parts);
  }
  {
    TRollParts Parts;
    bool CanDefend = false;
    const int32_t V = DefenceValue(C, false, Situation, Parts, CanDefend, true);
    CombatRow("stat_obrana", "Obrana zblízka", V, Parts);
  }
  // Mode 0 means there is nothing to shoot with, and the row is left out.
  if (const int32_t Mode = Battle.ShootModeFor(&Unit); Mode != 0) {
    // A copy, so the distance of 5 counts for this row only and does not reach the defence against
    // shooting below.
    TSituation Shot = Situation;
    Shot.Distance = 5;
    TRollParts Parts;
    std::string Reason;
    const int32_t V = PrepareAttack(C, static_cast<TAttackMode>(Mode), Shot, Parts, Reason);
    CombatRow("stat_strelba", "Střelba", V, Parts);
  }
  {
    TRollParts Parts;
    bool CanDefend = false;
    const int32_t V = DefenceValue(C, true, Situation, Parts, CanDefend, true);
    CombatRow("stat_obrana", "Obrana proti střelbě", V, Parts);
  }
  if (const TInventoryItem* Armour = C.BodyArmor(); Armour && Armour->Def) {
    // Both ends are brought into 2 to 12, the results of two dice, and the upper end is never
    // below the lower: 6 and 4 become 6–6. The three protection values are those of the first
    // covered location.
    const int32_t From = std::clamp(Armour->Def->CoverFrom, 2, 12);
    const int32_t To = std::clamp(Armour->Def->CoverTo < From ? From : Armour->Def->CoverTo, 2, 12);
    MakePicture(P, InvIcon("stat_zbroj"), 8, Y, 18, 18);
    InvPlace(MakeText(P,
                      Format("Zbroj %s: B %d / S %d / D %d, kryje %s–%s", Armour->Def->Name,
                             C.ArmorValue(From, "B"), C.ArmorValue(From, "S"), C.ArmorValue(From, "D"),
                             Db.LocationName(Db.HitLocationName(From)), Db.LocationName(Db.HitLocationName(To))),
                      12, PanelText, 600),
             32, Y);
    Y += 22;
  }
  Y += 4;

  // Skills, two columns.
  SectionBand(P, 14, Y, 632, "Dovednosti");
  Y += 30;
  const std::vector<std::string> Skills = C.SkillIds();
  for (size_t I = 0; I < Skills.size(); ++I) {
    const std::string& Id = Skills[I];
    // Even positions go left and odd ones right. Y moves only after a right-hand entry or the last
    // one, so three skills take two rows, 92 in all.
    const float X = I % 2 ? 330.0f : 14.0f;
    const TSkillDef* Def = Db.FindSkill(Id);
    MakePicture(P, InvIcon("stat_dovednost"), X, Y + 2, 16, 16);
    auto* Name = MakeText(P, Format("%s %d", Def ? Def->Name : Id, C.SkillLevel(Id)), 13, PanelGold, 0);
    InvPlace(Name, X + 22, Y);
    auto* Short = MakeText(P, SkillShortDescription(Id), 11, PanelDim, 290);
    InvPlace(Short, X + 22, Y + 17);
    const std::string Hint = SkillDescription(Id);
    // Name and short text are separate controls, so both get the hint and it appears over either.
    AddHintRegion(Name, Hint);
    AddHintRegion(Short, Hint);
    if (I % 2 == 1 || I + 1 == Skills.size()) Y += 46;
  }

  // Spells.
  if (!C.KnownSpells.empty()) {
    SectionBand(P, 14, Y, 632, "Kouzla (J vybírá)");
    Y += 30;
    const TSpellDef* Selected = InvSelectedSpell(Battle);
    for (size_t I = 0; I < C.KnownSpells.size(); ++I) {
      const TSpellDef* S = Db.FindSpell(C.KnownSpells[I]);
      if (!S) continue;
      // The place follows from the position in KnownSpells, so an id missing from the database
      // leaves its cell empty and the others stay where they are.
      const float X = static_cast<float>(I % 2) * 316 + 14;
      const float SY = Y + static_cast<float>(I / 2) * 24;
      MakePicture(P, S->IconUrl(), X, SY, 20, 20);
      // Compares pointers, which works because both come from FindSpell of the same database.
      const bool Chosen = S == Selected;
      auto* L = MakeText(P,
                         Format("%s%s (síla %d, %d PBU, %d ABP)", Chosen ? "> " : "", S->Name, S->Power,
                                SpellPbuCost(C, *S), SpellAbpCost(C, *S)),
                         12, Chosen ? PanelGold : PanelText, 290);
      InvPlace(L, X + 26, SY + 2);
      AddHintRegion(L, SpellDescription(S));
    }
    // The number of rows is rounded up: five spells take three rows, 3 × 24 + 6 = 78.
    Y += static_cast<float>((C.KnownSpells.size() + 1) / 2) * 24 + 6;
  }

  // Wounds, every level.
  std::string Wounds;
  // Wounds is indexed directly by the 2k6 roll, so places 2 to 12 are read. Rolls that share a
  // location are listed one by one.
  for (int32_t Roll = 2; Roll <= 12; ++Roll) {
    const int32_t W = C.Wounds[Roll];
    if (W == 0) continue;
    Wounds += Db.LocationName(Db.HitLocationName(Roll)) + ": " +
              std::string(WoundSeverityNames[static_cast<size_t>(std::clamp(W, 0, 4))]) + "; ";
  }
  if (!Wounds.empty()) {
    SectionBand(P, 14, Y, 632, "Zranění");
    Y += 30;
    MakePicture(P, InvIcon("stat_zraneni"), 14, Y, 18, 18);
    InvPlace(MakeText(P, Wounds, 12, InvWound, 600), 38, Y);
    Y += 24;
  }

  // Statuses.
  float Bottom = Y;
  if (!C.Statuses.empty()) {
    SectionBand(P, 14, Y, 632, "Stavy");
    Y += 30;
    std::string Text;
    for (const auto& S : C.Statuses) Text += S->DisplayText() + "; ";
    MakePicture(P, InvIcon("stat_stav"), 14, Y, 18, 18);
    auto* L = MakeText(P, Text, 12, PanelText, 600);
    InvPlace(L, 38, Y);
    Bottom = Y + std::max(24.0f, L->EffectiveHeight() + 6);
  }
  SheetEndY = Y;
  // The rows scroll when they reach below the half.
  SheetArea->SetHeight(Bottom + 12);
}

// Fills the equipment half: the figure with its seven slot boxes, the same slots as a list, and
// below them the belt and the pack. Boxes and lists register their drop targets and the items
// their drag sources, so a move works between all of them.
void TInventoryPanel::BuildEquipment(const TBattle& Battle) {
  TTavrelUserInterface* P = EquipContent;
  const TCharacter& C = *Character;

  SectionTitle(P, 14, 10, 856, "Vybavení");
  auto* Close = MakeActionButton("✕", "close", 16);
  Close->AnchorHorizontal(hpRight, -10);
  Close->AnchorVertical(vpTop, -6);
  P->InsertFront(Close);

  // Kept within 0 to 3 because it indexes EraIds, whose entry is part of the picture's name.
  const size_t Era = static_cast<size_t>(std::clamp(Battle.Era, 0, 3));
  if (!MakePicture(P, "tavrel-data:/images/ui/doll_" + std::string(EraIds[Era]) + ".png", 112, 56, 190, 285))
    if (auto* S = MakePicture(P, "tavrel-data:/images/silhouette.png", 132, 60, 150, 225))
      S->SetColor(TTavrelColor{0.85f, 0.9f, 1, 0.7f});

  struct TSlotPlace {
    int32_t Slot;
    float Left, Top;
  };
  const std::array<TSlotPlace, 7> Places = {{{SlotMainHand, 30, 72},
                                             {SlotArmor, 30, 170},
                                             {SlotArms, 30, 268},
                                             {SlotHelmet, 316, 72},
                                             {SlotOffHand, 316, 170},
                                             {SlotLegs, 316, 268},
                                             {SlotRanged, 173, 356}}};
  for (const TSlotPlace& S : Places)
    SlotBox(P, S.Left, S.Top, C.ItemInSlot(S.Slot), std::string(SlotNames[static_cast<size_t>(S.Slot)]), S.Slot);

  // The slots as a list.
  TTavrelUserInterface* View = nullptr;
  TTavrelScrollArea* Slots = MakeScrollList(P, 410, 40, 466, 400, View);
  float Y = 4;
  for (const int32_t Slot : {SlotMainHand, SlotOffHand, SlotRanged, SlotArmor, SlotHelmet, SlotArms, SlotLegs}) {
    InvPlace(MakeText(Slots, UpperCaseCzech(SlotNames[static_cast<size_t>(Slot)]), 11, PanelTitle, 0), 0, Y);
    // The 14 taken off the width leaves room for the scroll bar's 10 and a gap of 4. Section 0
    // marks the row as a worn slot. The returned height places the next one, because rows with
    // long texts are taller.
    const float H = AddItemRow(Slots, 0, Y + 14, 466 - 14, C.ItemInSlot(Slot), "— prázdné —", 0, false);
    Y += 14 + H + 8;
  }
  Slots->SetHeight(Y);

  SectionBand(P, 14, 448, 380, "Opasek (H vybírá, 2 ABP)");
  SectionBand(P, 410, 448, 460, "Batoh (4 ABP)");
  // The lists fill the rest of the 830 high half below 478 and stop 12 above its edge, which gives
  // 340.
  constexpr float ListTop = 478, ListHeight = 830 - 478 - 12;
  TTavrelUserInterface* BeltView = nullptr;
  TTavrelUserInterface* PackView = nullptr;
  TTavrelScrollArea* Belt = MakeScrollList(P, 14, ListTop, 380, ListHeight, BeltView);
  TTavrelScrollArea* Pack = MakeScrollList(P, 410, ListTop, 460, ListHeight, PackView);
  // The targets are the views, not the rows, so an item can also be dropped on the free space of a
  // short list.
  AddDropTarget(BeltView, SlotBelt);
  AddDropTarget(PackView, SlotPack);

  const TInventoryItem* SelectedBelt = InvSelectedBeltItem(Battle);
  // Stacks the items of one slot from the top with a gap of 6 between rows, none before the first.
  // LY ends as the height of the contents, which the scroll area needs. An empty list shows a
  // single row with the given text.
  const auto Fill = [&](TTavrelScrollArea* List, float Width, int32_t Slot, int32_t Section, const char* Empty) {
    float LY = 0;
    bool Any = false;
    for (const auto& Item : C.Inventory) {
      if (!Item || !Item->Def || Item->Slot != Slot) continue;
      if (Any) LY += 6;
      // Only the belt, section 1, can show a marked row; it is the item the battle would use next.
      LY += AddItemRow(List, 0, LY, Width - 14, Item.get(), "", Section,
                       Section == 1 && Item.get() == SelectedBelt);
      Any = true;
    }
    if (!Any) LY = AddItemRow(List, 0, 0, Width - 14, nullptr, Empty, Section, false);
    List->SetHeight(LY);
  };
  Fill(Belt, 380, SlotBelt, 1, "opasek je prázdný – přetáhni sem");
  Fill(Pack, 460, SlotPack, 2, "batoh je prázdný");
}

void TInventoryPanel::SlotBox(TTavrelUserInterface* AParent, float Left, float Top, const TInventoryItem* Item,
                              const std::string& SlotName, int32_t Slot) {
  // The name is centred over its box: the longer ones ("Chránič rukou") reach past it, but neither
  // into the figure nor into the slot list.
  auto* Head = new TTavrelUserInterface(AParent);
  Head->SetWidth(66);
  Head->SetHeight(16);
  // The name sits in a strip of its own, 16 high, directly above the box.
  InvPlace(Head, Left, Top - 16);
  AParent->InsertFront(Head);
  auto* Name = MakeText(Head, SlotName, 12, PanelDim, 0);
  Name->AnchorHorizontal(hpMiddle);
  Name->AnchorVertical(vpTop);
  auto* Box = MakeBox(AParent, Left, Top, 66, 66, PanelRowFill);
  Box->Border()->SetAllSides(1);
  const bool Has = Item && Item->Def;
  Box->SetBorderColor(Has ? PanelBorder : InvEmptyBorder);
  if (Has) {
    MakePicture(Box, Item->Def->IconUrl(), 3, 3, 60, 60);
    AddHintRegion(Box, InvItemHint(*Item));
  }
  // An empty box is a target as well, otherwise nothing could be dragged into a free slot; only a
  // filled one is a drag source.
  AddDropTarget(Box, Slot);
  if (Has) AddDragSource(Box, Item);
}

// Draws one row and returns its height, which the caller needs to place the next. Section decides
// the buttons: 0 for a worn slot, 1 for the belt, 2 for the pack. Without an item the row is a
// fixed 28 high and shows EmptyText.
float TInventoryPanel::AddItemRow(TTavrelUserInterface* AParent, float Left, float Top, float Width,
                                  const TInventoryItem* Item, const std::string& EmptyText, int32_t Section,
                                  bool Selected) {
  if (!Item || !Item->Def) {
    auto* Box = MakeBox(AParent, Left, Top, Width, 28, PanelRowFill);
    auto* L = MakeText(Box, EmptyText, 13, PanelDim, 0);
    L->AnchorHorizontal(hpMiddle);
    L->AnchorVertical(vpMiddle);
    return 28;
  }
  const TItemDef& Def = *Item->Def;
  const TCharacter& C = *Character;

  const TInventoryItem* Firearm = nullptr;
  if (Def.Kind == ikAmmo) {
    // Firearm is set only when this ammunition fits the character's firearm, and it then adds the
    // reload button. An empty ammo group matches nothing, so two items without a group are not
    // taken for a pair.
    const TInventoryItem* F = WeaponForMode(C, amFirearm);
    if (F && F->Def && !F->Def->AmmoGroup.empty() && F->Def->AmmoGroup == Def.AmmoGroup) Firearm = F;
  }

  std::string Title = Def.Name;
  if (Item->Count > 1) Title += Format(" ×%d", Item->Count);
  if (Def.Kind == ikTool) Title += Format(" [%d použití]", Item->Charges);
  if (Def.Kind == ikFirearm) {
    const TItemDef* Loaded = Item->LoadedAmmo.empty() ? nullptr : DorvekDB()->FindItem(Item->LoadedAmmo);
    // Counts as loaded only with a known ammunition and at least one round left; otherwise the
    // magazine is shown as empty.
    if (Loaded && Item->Rounds >= 1)
      Title += Format(" – nabito: %s %d/%d", Loaded->Name, Item->Rounds,
                      Def.Magazines.empty() ? 1 : Def.Magazines.front());
    else
      Title += " – prázdný zásobník";
    if (Item->Jammed)
      Title += " (" + std::string(ByItemGender(Def, "ZASEKNUTÝ", "ZASEKNUTÁ", "ZASEKNUTÉ", "ZASEKNUTÉ")) + ")";
  }
  const std::string Summary =
      ItemSummaryText(Def) + Format(" · %.1f kg", static_cast<double>(Item->TotalWeight()));

  // 58 to the left for the picture and 6 to the right make the 64; the reload button takes 170
  // more. In a belt row 366 wide the title has 302, or 132 beside that button.
  const float T = Width - 64 - (Firearm ? 170.0f : 0.0f);
  const int32_t L1 = InvLines(InvCharCount(Title), 15, T);
  const int32_t L2 = InvLines(InvCharCount(Summary), 12, Width - 64);
  // 86 fits one line of each text, and further lines add 19 for the title and 15 for the summary.
  // A title of two lines with a summary of one makes 105, and the summary moves down by the same
  // 19.
  const float Height = static_cast<float>(L1 - 1) * 19 + static_cast<float>(L2 - 1) * 15 + 86;

  auto* Row = MakeBox(AParent, Left, Top, Width, Height, PanelRowFill);
  if (Selected) {
    Row->Border()->SetAllSides(1);
    Row->SetBorderColor(PanelGold);
  }
  MakePicture(Row, Def.IconUrl(), 4, 4, 48, 48);
  AddHintRegion(Row, InvItemHint(*Item));
  // The width is kept at 1 or more, because MakeText reads 0 or less as no limit and the title
  // would run out of the row.
  InvPlace(MakeText(Row, Title, 15, PanelText, std::max(1.0f, T)), 58, 6);
  InvPlace(MakeText(Row, Summary, 12, PanelDim, std::max(1.0f, Width - 64)), 58, static_cast<float>(L1 - 1) * 19 + 30);
  AddDragSource(Row, Item);

  auto* Buttons = new TTavrelHorizontalGroup(Row);
  Buttons->SetSpacing(6);
  Buttons->AnchorHorizontal(hpLeft, 58);
  Buttons->AnchorVertical(vpBottom, 5);
  Row->InsertFront(Buttons);
  const int32_t Index = ItemIndex(Item);
  // Armour and its addons cannot be changed in combat. A locked item gets no button to equip it
  // and, while worn, none to take it off or drop it.
  const bool Locked = InvLockedKind(Def) && InCombat;
  const auto Button = [&](const char* Caption, const char* Verb) {
    // A command is a verb with the inventory index, "pack:3" for the fourth item.
    Buttons->InsertFront(MakeActionButton(Caption, Format("%s:%d", Verb, Index), 12));
  };
  const bool Equippable = DefaultSlotForItem(Item) != 0 && !Locked;
  if (Section == 0) {
    if (!Locked) Button("Sundat do batohu", "pack");
  } else if (Section == 1) {
    if (Equippable) Button("Vybavit", "equip");
    Button("Do batohu", "pack");
  } else {
    if (Equippable) Button("Vybavit", "equip");
    if (Def.Kind == ikMelee || Def.Kind == ikThrown || Def.Kind == ikAmmo || Def.Kind == ikPotion ||
        Def.Kind == ikTool)
      Button("Na opasek", "belt");
  }
  if (!(Section == 0 && Locked)) Button("Zahodit", "drop");

  if (Firearm) {
    const std::string Caption =
        Format(Firearm->LoadedAmmo == Def.Id ? "Dobít (%d ABP)" : "Nabít tímto (%d ABP)", ReloadAbpCost(Firearm->Def));
    auto* B = MakeActionButton(Caption, "reload:" + Def.Id, 13);
    B->AnchorHorizontal(hpRight, -6);
    B->AnchorVertical(vpTop, -6);
    Row->InsertFront(B);
  }
  return Height;
}

// -- tooltip, drag and drop

void TInventoryPanel::UpdateTooltip(const TVector2& Position) {
  // Goes backwards, so where regions overlap the one registered last wins.
  for (auto It = HintRegions.rbegin(); It != HintRegions.rend(); ++It) {
    if (!It->Control || !It->Control->Exists() || !It->Control->RenderRectWithBorder().Contains(Position)) continue;
    // Inserted at the first hint and then kept; from there on it is only shown and hidden.
    if (!Tooltip->Parent()) Overlay->InsertFront(Tooltip);
    TooltipLabel->SetCaption(It->Text);
    // Text and visibility are set before the position, because the tooltip takes its size from the
    // label and that size is read below.
    Tooltip->SetExists(true);
    const TVector2 Local = Overlay->ContainerToLocalPosition(Position);
    // Normally 18 to the right of the pointer, but never past 8 from the right edge: with an
    // overlay 1600 wide, a tooltip 400 wide and the pointer at 1300, X is 1192 instead of 1318.
    const float X = std::min(Local.X + 18, Overlay->EffectiveWidth() - Tooltip->EffectiveWidth() - 8);
    // Y counts from the bottom, so the tooltip hangs 12 below the pointer. At 300 with a height of
    // 200 it starts at 88; at 150 it would leave the overlay and is held at 4.
    const float Y = std::max(Local.Y - Tooltip->EffectiveHeight() - 12, 4.0f);
    Tooltip->AnchorHorizontal(hpLeft, X);
    Tooltip->AnchorVertical(vpBottom, Y);
    return;
  }
  Tooltip->SetExists(false);
}

void TInventoryPanel::OverlayPress(const TInputPressRelease& Event, bool& Handled) {
  // The panel takes every press of the mouse that its buttons leave; keys go on to the battle
  // view's key table (Escape and I close the panel there).
  if (Event.EventType == itKey) return;
  // Set before the test for the left button, so presses of other mouse buttons do not reach what
  // lies behind the panel either.
  Handled = true;
  if (!Event.IsMouseButton(buttonLeft)) return;
  DragItem = -1;
  Dragging = false;
  for (auto It = DragSources.rbegin(); It != DragSources.rend(); ++It) {
    if (!It->Control || !It->Control->Exists() || !It->Control->RenderRectWithBorder().Contains(Event.Position))
      continue;
    // A press only remembers the item and the place. The drag itself begins in OverlayMotion, so a
    // plain click does not start a move.
    DragItem = It->ItemIndex;
    PressPosition = Event.Position;
    return;
  }
}

void TInventoryPanel::OverlayMotion(const TInputMotion& Event, bool& Handled) {
  // Without a pressed item, or with an index the inventory no longer has, the motion just serves
  // the tooltip and is not marked as handled.
  if (DragItem < 0 || !Character || static_cast<size_t>(DragItem) >= Character->Inventory.size()) {
    UpdateTooltip(Event.Position);
    return;
  }
  Tooltip->SetExists(false);
  Handled = true;
  // The pointer has to leave the pressed place by more than 6 units: a shift of 3 and 4 has length
  // 5 and is still a click, while 5 and 5 gives about 7.1 and starts the drag. The ghost is
  // created once, at this moment.
  if (!Dragging && (Event.Position - PressPosition).Length() > 6) {
    Dragging = true;
    FreeGhost();
    DragGhost = new TTavrelImageControl(Overlay);
    DragGhost->SetStretch(true);
    DragGhost->SetWidth(56);
    DragGhost->SetHeight(56);
    DragGhost->SetColor(TTavrelColor{1, 1, 1, 0.85f});
    const TInventoryItem* Item = Character->Inventory[static_cast<size_t>(DragItem)].get();
    // Without a picture file the ghost is left without a URL, and the drag works all the same.
    if (Item && Item->Def && InvFileExists(Item->Def->IconUrl())) DragGhost->SetUrl(Item->Def->IconUrl());
    Overlay->InsertFront(DragGhost);
  }
  if (Dragging && DragGhost) {
    const TVector2 Local = Overlay->ContainerToLocalPosition(Event.Position);
    // 28 is half of the ghost's 56, which centres it on the pointer.
    DragGhost->AnchorHorizontal(hpLeft, Local.X - 28);
    DragGhost->AnchorVertical(vpBottom, Local.Y - 28);
  }
}

void TInventoryPanel::OverlayRelease(const TInputPressRelease& Event, bool& Handled) {
  if (!Event.IsMouseButton(buttonLeft)) return;
  // The state is copied and then cleared, so the drag is over on every path below, also when the
  // drop hits no target or the command rebuilds the panel.
  const int32_t Item = DragItem;
  const bool WasDragging = Dragging;
  DragItem = -1;
  Dragging = false;
  FreeGhost();
  if (Item < 0) return;
  Handled = true;
  // A press released where it began is a click, not a move.
  if (!WasDragging) return;
  for (auto It = DropTargets.rbegin(); It != DropTargets.rend(); ++It) {
    if (!It->Control || !It->Control->Exists() || !It->Control->RenderRectWithBorder().Contains(Event.Position))
      continue;
    // Sends the inventory index and the target slot as "move:index:slot"; whether the move is
    // allowed is not decided here. The return right after it matters, since a Rebuild inside
    // OnCommand empties DropTargets and the iterator would no longer be valid.
    if (OnCommand) OnCommand(Format("move:%d:%d", Item, It->Slot));
    return;
  }
}

}  // namespace quillan
