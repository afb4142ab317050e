// The inventory's texts of items, spells and skills.
#include "game/views/GameInventory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cmath>
#include <utility>

#include "base/TavrelFormat.h"
#include "game/rules/DorvekCombat.h"

namespace quillan {

namespace {

using tavrel::Format;

const std::string InvNewLine = "\r\n";

std::string Signed(int32_t V) { return FormatSigned(V); }

// The largest length not above Limit that does not end inside a UTF-8 character of S.
size_t InvCharBoundary(std::string_view S, size_t Limit) {
  if (Limit >= S.size()) return S.size();
  size_t N = Limit;
  while (N > 0 && (static_cast<unsigned char>(S[N]) & 0xC0) == 0x80) --N;
  return N;
}

// The display name of a skill category: the skill's name, else the id as written.
std::string InvSkillName(const std::string& Id) {
  const TDorvekDB* Db = DorvekDB();
  const TSkillDef* S = Db ? Db->FindSkill(Id) : nullptr;
  return S ? S->Name : Id;
}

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
    const int64_t V = It->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(It->get<uint64_t>(), INT32_MAX))
                                               : It->get<int64_t>();
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  }
  const double D = std::nearbyint(It->get<double>());
  if (!(D == D)) return Default;
  return static_cast<int32_t>(std::clamp<double>(D, INT32_MIN, INT32_MAX));
}

std::string InvEffectText(const TDorvekJson& Effect, const char* Key, std::string_view Default) {
  auto It = Effect.find(Key);
  if (It == Effect.end() || !It->is_string()) return std::string(Default);
  return It->get<std::string>();
}

std::string InvLines(std::initializer_list<std::string> Lines) {
  std::string R;
  for (const std::string& L : Lines) {
    if (!R.empty()) R += InvNewLine;
    R += L;
  }
  return R;
}

void InvAddLine(std::string& Text, const std::string& Line) { Text += InvNewLine + Line; }

const char* const PierceLine = "Ignoruje %d bodů ochrany zbroje.";

bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

}  // namespace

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

std::string PotionEffectText(const TItemDef& Item) {
  if (!Item.Json || !Item.Json->is_object()) return std::string();
  auto It = Item.Json->find("effect");
  if (It == Item.Json->end() || !It->is_object()) return std::string();
  const TDorvekJson& E = *It;
  const std::string Kind = InvEffectText(E, "kind", "");
  if (Kind == "heal")
    return Format("Vyléčí až %d životů (první pomoc: zranění ulehčí o jeden stupeň závažnosti).",
                     InvEffectInt(E, "amount", 10));
  if (Kind == "abp")
    return Format("+%d ABP hned a na %d kol.", InvEffectInt(E, "amount", 1), InvEffectInt(E, "rounds", 5));
  if (Kind == "all_rolls")
    return Format("+%d ke všem hodům na %d kol (útok, obrana, dovednosti).", InvEffectInt(E, "amount", 1),
                     InvEffectInt(E, "rounds", 5));
  if (Kind == "fbu") return Format("Vrátí až %d bodů fyzické únavy (FBU).", InvEffectInt(E, "amount", 5));
  if (Kind == "pbu")
    return Format("Vrátí až %d bodů psychické únavy (PBU) – na kouzlení.", InvEffectInt(E, "amount", 5));
  if (Kind == "buff") {
    std::string Attr = InvEffectText(E, "attr", "sila");
    if (Attr == "sila")
      Attr = "Síla";
    else if (Attr == "obratnost")
      Attr = "Obratnost";
    return Format("%s +%d na %d kol (útok, zranění, únava podle vlastnosti).", Attr,
                     InvEffectInt(E, "amount", 1), InvEffectInt(E, "rounds", 10));
  }
  return std::string();
}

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
      if (I.Pierce > 0) InvAddLine(T, Format(PierceLine, I.Pierce));
      if (I.IgnoresShield) InvAddLine(T, "Obchází štít.");
      if (I.SecondRow) InvAddLine(T, "Útočí z druhé řady.");
      if (I.VsRider > 0) InvAddLine(T, Format("Proti jezdci +%d.", I.VsRider));
      if (I.CatchWeapon) InvAddLine(T, "Zachycuje zbraň soupeře.");
      if (I.HasTwoHandedAlt)
        InvAddLine(T, Format("Obouruč: útok %d / obrana %d / zranění %d.", I.AltAttack, I.AltDefense, I.AltDamage));
      return T;
    case ikRanged:
      return InvLines({Format("Útok %s   Optimální dostřel %d m (−4 do 2×, −8 do 3×)   Výstřel za %d ABP",
                                 Signed(I.Attack), I.Range, I.Abp),
                       Format("Minimální Síla %d   Dovednost: %s   Střelivo: %s   Váha %.1f kg", I.MinStrength,
                                 Skill, I.AmmoGroup, W),
                       "Zranění dává projektil; dostřel upravuje Síla (±1 m za bod nad/pod 7)."});
    case ikThrown:
      T = InvLines({Format("Útok %s   Zranění %d %s   Dostřel %d m   Hod za %d ABP", Signed(I.Attack), I.Damage,
                              DamageTypeName(I.DamageType), I.Range, I.Abp),
                    Format("Minimální Síla %d   Dovednost: %s   Váha %.1f kg", I.MinStrength, Skill, W)});
      if (I.HasArea())
        InvAddLine(T, Format("Výbuch: %s %s v okruhu %.0f m, ležící polovinu.", I.AreaDamageDice(),
                                I.AreaDamageType(), static_cast<double>(I.AreaRadius())));
      return T;
    case ikFirearm:
      T = InvLines({Format("Útok %s   Zranění střeliva %s   Dostřel %d m   Výstřel %d ABP, nabití %d ABP",
                              Signed(I.Attack), Signed(I.DamageMod), I.Range, I.Abp, ReloadAbpCost(&I)),
                    Format("Minimální Síla %d   Dovednost: %s   Zásobník %d   Váha %.1f kg", I.MinStrength,
                              Skill, I.Magazines.empty() ? 1 : I.Magazines.front(), W)});
      if (I.Burst > 0 || I.Spread > 0)
        InvAddLine(T, Format("Dávka %d, rozptyl %d (zásahy = přesnost / rozptyl, nejvýš třetina dávky a 5).",
                                I.Burst, I.Spread));
      if (I.NeverJams) InvAddLine(T, "Nikdy se nezasekne.");
      if (I.Pierce > 0) InvAddLine(T, Format(PierceLine, I.Pierce));
      if (I.MountBonus > 0) InvAddLine(T, Format("Z podstavce / opřená útok +%d.", I.MountBonus));
      return T;
    case ikAmmo:
      T = Format("Zranění %d %s   Váha %.1f kg / 100 ks   (bere se po 20 kusech)", I.Damage,
                    DamageTypeName(I.DamageType), static_cast<double>(I.WeightPer100));
      if (I.Pierce > 0) InvAddLine(T, Format(PierceLine, I.Pierce));
      if (I.ArmorDouble) InvAddLine(T, "Proti zbroji se ochrana počítá dvojnásobně.");
      return T;
    case ikArmor: {
      const std::string Where = InvLocationOfRoll(I.CoverFrom) + " … " + InvLocationOfRoll(I.CoverTo);
      return InvLines({Format("Ochrana bodné %d / sečné %d / drtivé %d   Postih k Obratnosti %d", I.ProtB, I.ProtS,
                                 I.ProtD, I.AgilityPenalty),
                       Format("Kryje hody 2k6 %d–%d (%s)   Minimální Síla %d   Dovednost: %s   Váha %.1f kg",
                                 I.CoverFrom, I.CoverTo, Where, I.MinStrength, Skill, W)});
    }
    case ikArmorAddon:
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
      if (I.Use == "pasti")
        return Format("Pomůcka na pasti: +%d k zneškodnění (Páčení zámků), stačí ji mít u sebe.   Váha %.1f kg",
                         I.TrapBonus, W);
      return InvLines({Format("Pomůcka, použití %d ABP, %d použití.   Váha %.1f kg", I.Abp, I.Charges, W),
                       "Léčení: vyléčí úroveň dovednosti Léčení + bonus pomůcky, jen jako první pomoc (o jeden stupeň "
                       "závažnosti)."});
  }
  return std::string();
}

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

std::string SkillGameNote(std::string_view Id) {
  auto In = [Id](std::initializer_list<std::string_view> Ids) {
    for (std::string_view S : Ids)
      if (S == Id) return true;
    return false;
  };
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
  if (S && S->Branch == "zbranove")
    return "Přičítá se k útoku (u zbraní nablízko i k obraně) se zbraní této kategorie; v boji dává zářezy.";
  return "Ve hře zatím nevyužito (mimo boj).";
}

std::string SkillDescription(std::string_view Id) {
  const TDorvekDB* Db = DorvekDB();
  const TSkillDef* S = Db ? Db->FindSkill(Id) : nullptr;
  if (!S) return std::string(Id);
  return S->Name + InvNewLine + S->Desc + InvNewLine + InvNewLine + "Ve hře: " + SkillGameNote(Id);
}

std::string SkillShortDescription(std::string_view Id) {
  const TDorvekDB* Db = DorvekDB();
  const TSkillDef* S = Db ? Db->FindSkill(Id) : nullptr;
  if (!S || S->Desc.empty()) return std::string();
  std::string R = S->Desc;
  // P counts from 1: the text keeps its first P bytes, up to and with the full stop.
  const size_t Stop = R.find(". ");
  if (Stop != std::string::npos && Stop + 1 > 20 && Stop + 1 < 160) R.resize(Stop + 1);
  if (R.size() > 170) {
    R.resize(InvCharBoundary(R, 167));
    R += "…";
  }
  return R;
}

std::string SpellDescription(const TSpellDef* Spell) {
  if (!Spell) return std::string();
  const TSpellDef& S = *Spell;
  std::string R = S.Name + Format(" (síla %d, náročnost %d)", S.Power, S.Difficulty) + InvNewLine;
  if (!S.Desc.empty()) R += S.Desc + InvNewLine;
  std::string Cast;
  if (S.CastAbp >= 1)
    Cast = Format("%d ABP", S.CastAbp);
  else if (S.CastRounds >= 1)
    Cast = Format("%d kol", S.CastRounds);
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
    if (StartsWith(Kind, "damage"))
      R += "V bitvě: útočné kouzlo – sesláním na nepřítele začne boj.";
    else if (Kind == "heal")
      R += "V bitvě: léčí cíl.";
    else
      R += "V bitvě: " + Kind + ".";
  }
  return R;
}

std::string UpperCaseCzech(std::string_view Text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> Letters = {{
      {"á", "Á"}, {"č", "Č"}, {"ď", "Ď"}, {"é", "É"}, {"ě", "Ě"}, {"í", "Í"}, {"ň", "Ň"}, {"ó", "Ó"},
      {"ř", "Ř"}, {"š", "Š"}, {"ť", "Ť"}, {"ú", "Ú"}, {"ů", "Ů"}, {"ý", "Ý"}, {"ž", "Ž"},
  }};
  std::string R;
  R.reserve(Text.size());
  size_t I = 0;
  while (I < Text.size()) {
    const char C = Text[I];
    if (C >= 'a' && C <= 'z') {
      R += static_cast<char>(C - 'a' + 'A');
      ++I;
      continue;
    }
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
