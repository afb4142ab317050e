/*
 * Turns the game's JSON content files into typed records and answers lookups on them. Load reads
 * six files in turn: ReadJsonFile parses each one and keeps the document, and the Read methods
 * build records from its elements. Item and spell records, the rules and the unarmed list hold raw
 * pointers into those documents, so a document must outlive what was read from it. Lookups are
 * linear scans that return pointers to records the database owns, or a fallback where one is
 * defined. The functions at the end keep the one database the program shares, which starts empty
 * until Load is called on it.
 */
#include "game/rules/DorvekData.h"

#include <algorithm>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "game/rules/DorvekCharacter.h"
#include "game/rules/DorvekGrammar.h"
#include "files/TavrelFilesUtils.h"
#include "game/rules/DorvekInternalUtils.h"

namespace quillan {

using namespace internal;

// ---------------------------------------------------------------------------------------------
// Eras

int32_t EraIndex(std::string_view Name) {
  for (int32_t I = 0; I < EraCount; ++I)
    if (EraIds[static_cast<size_t>(I)] == Name) return I;
  // An unknown name counts as the first era, so the result is never negative and ReadEraSet can
  // shift by it without a test.
  return 0;
}

// The set has one bit per era index: names at index 0 and 2 give 1 | 4 = 5, and a repeated name
// changes nothing. A missing value, or one that is no array, means all eras, while an empty array
// means none.
TEraSet ReadEraSet(const TDorvekJson* Array) {
  if (!Array || !Array->is_array()) return AllEras;
  TEraSet Result = 0;
  for (const TDorvekJson& E : *Array) Result |= TEraSet(1) << EraIndex(ExpectText(E, "eras"));
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Item and spell accessors

namespace {
// The area is not copied into the record. The accessors below look it up in the item's JSON
// element at every call, so they work only as long as the document does. An item without an
// element has no area.
const TDorvekJson* ItemArea(const TDorvekJson* Json) { return Json ? GetObject(*Json, "area") : nullptr; }
}  // namespace

bool TItemDef::HasArea() const { return ItemArea(Json) != nullptr; }

float TItemDef::AreaRadius() const {
  const TDorvekJson* A = ItemArea(Json);
  return A ? GetFloat(*A, "radius", 0.0f) : 0.0f;
}

std::string TItemDef::AreaDamageDice() const {
  const TDorvekJson* A = ItemArea(Json);
  return A ? GetText(*A, "damageDice", "") : std::string();
}

std::string TItemDef::AreaDamageType() const {
  const TDorvekJson* A = ItemArea(Json);
  return A ? GetText(*A, "damageType", "D") : std::string("D");
}

bool TItemDef::AreaProneHalf() const {
  const TDorvekJson* A = ItemArea(Json);
  return A ? GetBool(*A, "proneHalf", false) : false;
}

// Armor applies unless the area says otherwise, so both an item without an area and an area
// without the key answer true.
bool TItemDef::AreaArmorApplies() const {
  const TDorvekJson* A = ItemArea(Json);
  return A ? GetBool(*A, "armorApplies", true) : true;
}

// The range test keeps a Kind outside the table from indexing past it; such a value gives an empty
// name.
std::string_view TItemDef::KindName() const {
  const int32_t K = static_cast<int32_t>(Kind);
  return K >= 0 && K < ItemKindCount ? ItemKindNames[static_cast<size_t>(K)] : std::string_view();
}

bool TItemDef::CoversLocation(int32_t Location) const {
  return std::find(Covers.begin(), Covers.end(), Location) != Covers.end();
}

// Whatever is neither "B" nor "S" is answered with ProtD, an unknown type included.
int32_t TItemDef::Protection(std::string_view Type) const {
  if (Type == "B") return ProtB;
  if (Type == "S") return ProtS;
  return ProtD;
}

// Combat is null for a spell without a "combat" object. This accessor and the two after it then
// give the caller's default, so they need no test beforehand.
int32_t TSpellDef::CombatInt(const char* Key, int32_t Default) const {
  return Combat ? GetInt(*Combat, Key, Default) : Default;
}

std::string TSpellDef::CombatText(const char* Key, std::string_view Default) const {
  return Combat ? GetText(*Combat, Key, Default) : std::string(Default);
}

bool TSpellDef::CombatBool(const char* Key, bool Default) const {
  return Combat ? GetBool(*Combat, Key, Default) : Default;
}

// The flag can only add hostility: "hostile": false does not override a kind that is hostile by
// itself. The first comparison looks at six characters only, so every kind that begins with
// "damage" counts.
bool TSpellDef::IsHostile() const {
  if (CombatBool("hostile", false)) return true;
  const std::string K = CombatKind();
  return K.compare(0, 6, "damage") == 0 || K == "drain_fbu" || K == "drain_life" || K == "drain_life_pbu";
}

bool TProfessionDef::HasBonus(std::string_view Id) const {
  for (const std::string& T : Tags)
    if (tavrel::SameText(T, Id)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Reading the files

namespace {

// Without an array under the key the list stays empty. CreateRandomCharacter relies on this for
// magazines, testing for an empty list before it takes the first one.
std::vector<int32_t> ReadIntArray(const TDorvekJson& Obj, const char* Key) {
  std::vector<int32_t> R;
  if (const TDorvekJson* A = GetArray(Obj, Key)) {
    R.reserve(A->size());
    for (const TDorvekJson& E : *A) R.push_back(ExpectInt(E, Key));
  }
  return R;
}

std::vector<std::string> ReadTextArray(const TDorvekJson& Obj, const char* Key) {
  std::vector<std::string> R;
  if (const TDorvekJson* A = GetArray(Obj, Key)) {
    R.reserve(A->size());
    for (const TDorvekJson& E : *A) R.push_back(ExpectText(E, Key));
  }
  return R;
}

// The order of reading matters where one field is the default of another or decides it: Id comes
// before Name, the base combat values before the two-handed ones, and Kind and the protections
// before the slot and ProtectiveAddon. J must be an element of a document that the database keeps,
// because the record stores its address.
std::unique_ptr<TItemDef> ReadItem(const TDorvekJson& J) {
  auto D = std::make_unique<TItemDef>();
  D->Id = GetText(J, "id", "");
  D->Name = GetText(J, "name", D->Id);
  if (const TDorvekJson* K = Member(J, "kind")) {
    // A kind that is not one of the table's ids (or not a text at all) makes a tool.
    D->Kind = ikTool;
    if (K->is_string())
      for (int32_t I = 0; I < ItemKindCount; ++I)
        if (ItemKindIds[static_cast<size_t>(I)] == K->get_ref<const std::string&>()) D->Kind = TItemKind(I);
  } else {
    // A missing kind makes a melee weapon, unlike a kind that is present but unknown.
    D->Kind = ikMelee;
  }
  D->Eras = ReadEraSet(Member(J, "eras"));
  D->PcNavrh = GetBool(J, "pc_navrh", false);
  D->Json = &J;
  D->Attack = GetInt(J, "attack", 0);
  D->Defense = GetInt(J, "defense", 0);
  D->Damage = GetInt(J, "damage", 0);
  D->DamageType = GetText(J, "damageType", "");
  D->Category = GetText(J, "category", "");
  D->MinStrength = GetInt(J, "minStrength", 0);
  D->Reach = GetInt(J, "reach", 1);
  D->Abp = GetInt(J, "abp", 2);
  D->Weight = GetFloat(J, "weight", 0.0f);
  D->Pierce = GetInt(J, "pierce", 0);
  D->IgnoresShield = GetBool(J, "ignoresShield", false);
  D->SecondRow = GetBool(J, "secondRow", false);
  D->TwoHanded = GetBool(J, "twoHanded", false);
  D->CatchWeapon = GetBool(J, "catchWeapon", false);
  D->NeverJams = GetBool(J, "neverJams", false);
  D->Concealable = GetBool(J, "concealable", false);
  D->RequiresMount = GetBool(J, "requiresMount", false);
  D->StrengthRange = GetBool(J, "strengthRange", false);
  D->VsRider = GetInt(J, "vsRider", 0);
  // Values the alternative leaves out are taken from the normal grip read above. With attack 3 and
  // damage 4, an alternative that holds only damage 6 gives AltAttack 3 and AltDamage 6.
  if (const TDorvekJson* Alt = GetObject(J, "twoHandedAlt")) {
    D->HasTwoHandedAlt = true;
    D->AltAttack = GetInt(*Alt, "attack", D->Attack);
    D->AltDefense = GetInt(*Alt, "defense", D->Defense);
    D->AltDamage = GetInt(*Alt, "damage", D->Damage);
    D->AltAbp = GetInt(*Alt, "abp", D->Abp);
  }
  D->Range = GetInt(J, "range", 0);
  {
    // A text under "ammo" wins over "ammoGroup"; an "ammo" of another type is passed over and
    // "ammoGroup" is read instead.
    const TDorvekJson* Ammo = Member(J, "ammo");
    D->AmmoGroup = Ammo && Ammo->is_string() ? Ammo->get_ref<const std::string&>() : GetText(J, "ammoGroup", "");
  }
  D->DamageMod = GetInt(J, "damageMod", 0);
  D->ReloadAbp = GetInt(J, "reloadAbp", 0);
  // The order is kept because the first entry has a meaning: it is the number of rounds a firearm
  // from the start kit is loaded with.
  D->Magazines = ReadIntArray(J, "magazines");
  D->Burst = GetInt(J, "burst", -1);
  D->Spread = GetInt(J, "spread", 0);
  D->MountBonus = GetInt(J, "mountBonus", 0);
  D->WeightPer100 = GetFloat(J, "weightPer100", 0.0f);
  D->ArmorDouble = GetBool(J, "armorDouble", false);
  D->ProtB = GetInt(J, "protB", 0);
  D->ProtS = GetInt(J, "protS", 0);
  D->ProtD = GetInt(J, "protD", 0);
  D->AgilityPenalty = GetInt(J, "agilityPenalty", 0);
  D->CoverFrom = GetInt(J, "coverFrom", 0);
  D->CoverTo = GetInt(J, "coverTo", -1);
  D->Covers = ReadIntArray(J, "covers");
  {
    // An armor add-on without a text slot gets one from its id, with "helma" for every id but the
    // two named here. KitSlot puts an add-on whose slot is neither "helma" nor "ruce" on the legs,
    // so a helmet left without a slot would end up there. Other kinds keep the field's default.
    const TDorvekJson* S = Member(J, "slot");
    if (S && S->is_string())
      D->Slot = S->get_ref<const std::string&>();
    else if (D->Kind == ikArmorAddon)
      D->Slot = D->Id == "chranic_rukou" ? "ruce" : D->Id == "chranic_nohou" ? "nohy" : "helma";
  }
  // Derived from the values above, so it must come after them. One positive protection is enough;
  // zero or negative ones do not count.
  D->ProtectiveAddon = D->Kind == ikArmorAddon && (D->ProtB > 0 || D->ProtS > 0 || D->ProtD > 0);
  D->DefenseCost = GetInt(J, "defenseCost", 0);
  D->Use = GetText(J, "use", "");
  D->Charges = GetInt(J, "charges", 1);
  D->HealBonus = GetInt(J, "healBonus", 0);
  D->TrapBonus = GetInt(J, "trapBonus", 0);
  return D;
}

// The item of one element of "unarmed"; nullptr for an element without a text "id".
std::unique_ptr<TItemDef> ReadUnarmedItem(const TDorvekJson& J) {
  const TDorvekJson* IdValue = Member(J, "id");
  if (!IdValue || !IdValue->is_string()) return nullptr;
  const std::string& Name = IdValue->get_ref<const std::string&>();
  auto D = std::make_unique<TItemDef>();
  D->Json = &J;
  // The prefix keeps these ids apart from ordinary ones and is what UnarmedItem searches for:
  // "kop" is stored as "unarmed_kop". The name falls back to the id without the prefix.
  D->Id = "unarmed_" + Name;
  D->Name = GetText(J, "name", Name);
  D->Kind = ikMelee;
  D->Eras = AllEras;
  D->Attack = GetInt(J, "attack", 0);
  D->Defense = GetInt(J, "defense", -4);
  D->Damage = GetInt(J, "damage", 1);
  D->DamageType = "D";
  D->Category = "beze_zbrane";
  D->Reach = GetInt(J, "reach", 1);
  D->Abp = GetInt(J, "abp", 2);
  // These three are set outright and differ from what ReadItem uses for absent keys, which is -1,
  // -1 and 1.
  D->Burst = 0;
  D->CoverTo = 0;
  D->Charges = 0;
  return D;
}

// Like an item, the spell keeps the address of its JSON element, so J must belong to a stored
// document. Without a "cast" object the three cast fields keep the defaults of the type.
std::unique_ptr<TSpellDef> ReadSpell(const TDorvekJson& J) {
  auto S = std::make_unique<TSpellDef>();
  S->Id = GetText(J, "id", "");
  S->Name = GetText(J, "name", S->Id);
  S->School = GetText(J, "school", "");
  S->Obor = GetText(J, "obor", "");
  S->Original = GetBool(J, "original", false);
  S->Power = GetInt(J, "power", 1);
  S->Difficulty = GetInt(J, "difficulty", 0);
  if (const TDorvekJson* Cast = GetObject(J, "cast")) {
    S->CastAbp = GetInt(*Cast, "abp", 0);
    S->CastRounds = GetInt(*Cast, "rounds", 0);
    S->CastText = GetText(*Cast, "text", "");
  }
  S->Duration = GetText(J, "duration", "");
  S->Range = GetText(J, "range", "");
  S->Area = GetText(J, "area", "");
  S->Concentration = GetText(J, "concentration", "");
  S->Components = GetText(J, "components", "");
  S->Requirements = GetText(J, "requirements", "");
  S->Improve = GetText(J, "improve", "");
  S->Damage = GetText(J, "damage", "");
  S->DamageType = GetText(J, "damageType", "");
  S->Desc = GetText(J, "desc", "");
  S->Combat = GetObject(J, "combat");
  S->Json = &J;
  return S;
}

}  // namespace

TDorvekDB::TDorvekDB() = default;

TDorvekDB::~TDorvekDB() {
  // The records point into the documents: free them first.
  Items.clear();
  UnarmedItems.clear();
  Spells.clear();
  Races.clear();
  Skills.clear();
  Professions.clear();
  Archetypes.clear();
  // Both point into the documents as well, so they are reset before those are freed.
  Rules = nullptr;
  UnarmedDefs = nullptr;
  Documents.clear();
}

// Parses one file and returns a reference to the stored document. Each document has its own heap
// allocation, so its address stays the same when the vector grows, and pointers into files read
// earlier remain valid. On failure nothing is added to Documents.
const TDorvekJson& TDorvekDB::ReadJsonFile(const std::string& Url) {
  const std::string Text = tavrel::ReadUrlToString(Url);
  // The depth is measured on the raw text, so a document nested too deeply is refused before
  // anything is built from it.
  if (tavrel::JsonNestingDepth(Text, MaxJsonDepth) > MaxJsonDepth)
    throw EDorvekJsonError("Soubor " + Url + " není platný JSON: " + JsonTooDeepMessage());
  auto Doc = std::make_unique<TDorvekJson>();
  try {
    *Doc = TDorvekJson::parse(Text);
  } catch (const nlohmann::json::exception& E) {
    // The leading "Soubor " is more than wording: Load tests for it to see that a message already
    // names its file.
    throw EDorvekJsonError("Soubor " + Url + " není platný JSON: " + E.what());
  }
  if (!Doc->is_object()) throw tavrel::Exception("Soubor " + Url + " není objekt JSON");
  Documents.push_back(std::move(Doc));
  return *Documents.back();
}

// Appends to what is there, so a second load adds records instead of replacing them. Both sections
// are optional.
void TDorvekDB::ReadItems(const TDorvekJson& Document) {
  if (const TDorvekJson* A = GetArray(Document, "items")) {
    Items.reserve(Items.size() + A->size());
    for (const TDorvekJson& E : *A) {
      Items.push_back(ReadItem(ExpectObject(E, "items")));
      // Remembers that the ordinary list holds an id with the unarmed prefix. UnarmedItem skips
      // that list while this is false, so an item added in another way would have to set it too.
      if (Items.back()->Id.compare(0, 8, "unarmed_") == 0) FileUnarmedItems = true;
    }
  }
  if (const TDorvekJson* U = GetArray(Document, "unarmed")) {
    UnarmedDefs = U;
    UnarmedItems.reserve(UnarmedItems.size() + U->size());
    // An element without a text id is left out silently, whereas the ordinary items above must
    // each pass ExpectObject.
    for (const TDorvekJson& E : *U)
      if (auto D = ReadUnarmedItem(E)) UnarmedItems.push_back(std::move(D));
  }
}

void TDorvekDB::ReadSpells(const TDorvekJson& Document) {
  if (const TDorvekJson* A = GetArray(Document, "spells")) {
    Spells.reserve(Spells.size() + A->size());
    for (const TDorvekJson& E : *A) Spells.push_back(ReadSpell(ExpectObject(E, "spells")));
  }
}

void TDorvekDB::ReadRaces(const TDorvekJson& Document) {
  const TDorvekJson* A = GetArray(Document, "races");
  if (!A) return;
  for (const TDorvekJson& E : *A) {
    const TDorvekJson& J = ExpectObject(E, "races");
    auto R = std::make_unique<TRaceDef>();
    R->Id = GetText(J, "id", "");
    R->Name = GetText(J, "name", R->Id);
    // The order here must be that of the character's Attributes, since CreateRandomCharacter adds
    // the two arrays index by index. The order of the keys in the file does not matter.
    R->AttributeMods = {GetInt(J, "sila", 0), GetInt(J, "obratnost", 0), GetInt(J, "inteligence", 0),
                        GetInt(J, "charisma", 0)};
    R->LifeMod = GetInt(J, "zivoty", 0);
    // The same rule holds for Senses: swapping two entries would give a race's bonus to the wrong
    // sense. Without the object the modifiers keep their defaults.
    if (const TDorvekJson* S = GetObject(J, "smysly"))
      R->SenseMods = {GetInt(*S, "zrak", 0), GetInt(*S, "chut", 0), GetInt(*S, "cich", 0), GetInt(*S, "sluch", 0),
                      GetInt(*S, "hmat", 0)};
    R->Eras = ReadEraSet(Member(J, "eras"));
    R->NamesM = ReadTextArray(J, "namesM");
    R->NamesF = ReadTextArray(J, "namesF");
    Races.push_back(std::move(R));
  }
}

void TDorvekDB::ReadSkills(const TDorvekJson& Document) {
  const TDorvekJson* A = GetArray(Document, "skills");
  if (!A) return;
  for (const TDorvekJson& E : *A) {
    const TDorvekJson& J = ExpectObject(E, "skills");
    auto S = std::make_unique<TSkillDef>();
    S->Id = GetText(J, "id", "");
    S->Name = GetText(J, "name", S->Id);
    // GoverningAttributeValue caps a skill's level by this attribute, so a skill without the key
    // is limited by "obratnost". A text that method does not know leaves only the cap it was
    // given.
    S->Attr = GetText(J, "attr", "obratnost");
    S->Branch = GetText(J, "branch", "obecne");
    S->Desc = GetText(J, "desc", "");
    Skills.push_back(std::move(S));
  }
}

// One document supplies three optional sections. Professions and tiers are objects whose keys
// become the ids; archetypes form an array whose elements carry their own id.
void TDorvekDB::ReadArchetypes(const TDorvekJson& Document) {
  if (const TDorvekJson* P = GetObject(Document, "professions")) {
    for (const auto& [Key, Value] : P->items()) {
      const TDorvekJson& J = ExpectObject(Value, "professions");
      auto D = std::make_unique<TProfessionDef>();
      D->Id = Key;
      D->Name = GetText(J, "name", D->Id);
      D->Bonus = GetInt(J, "bonus", 1);
      D->Tags = ReadTextArray(J, "tags");
      Professions.push_back(std::move(D));
    }
  }
  if (const TDorvekJson* A = GetArray(Document, "archetypes")) {
    for (const TDorvekJson& E : *A) {
      const TDorvekJson& J = ExpectObject(E, "archetypes");
      auto D = std::make_unique<TArchetypeDef>();
      D->Id = GetText(J, "id", "");
      D->Name = GetText(J, "name", D->Id);
      D->Profession = GetText(J, "profession", "");
      D->School = GetText(J, "school", "");
      D->Notes = GetText(J, "notes", "");
      D->Eras = ReadEraSet(Member(J, "eras"));
      // Each weight becomes a "skill=weight" text, for instance "plavani=3", which SplitWeight
      // later cuts at the last '='. The order of the entries counts: DistributeSkillPoints serves
      // them in turn and stops when the points run out.
      if (const TDorvekJson* W = GetObject(J, "skillWeights")) {
        D->SkillWeights.reserve(W->size());
        for (const auto& [Key, Value] : W->items()) {
          // A weight that is no number keeps only its text, which the distribution reads as 1.
          std::string Entry = Key + "=";
          if (Value.is_number())
            Entry += tavrel::IntToStr(NumberToInt(Value));
          else if (Value.is_string())
            Entry += Value.get_ref<const std::string&>();
          D->SkillWeights.push_back(std::move(Entry));
        }
      }
      // Order matters here too, as CreateRandomCharacter packs the entries one by one and leaves
      // out those that no longer fit the light load.
      if (const TDorvekJson* Kit = GetArray(J, "startKit")) {
        D->StartKit.reserve(Kit->size());
        for (const TDorvekJson& K : *Kit) {
          const TDorvekJson& Pair = ExpectArray(K, "startKit");
          // A shorter pair fails the whole load, since both elements are read below. Elements
          // after the second are ignored.
          if (Pair.size() < 2)
            throw EDorvekJsonError("startKit: položka musí být pole [id předmětu, počet]");
          D->StartKit.push_back(TKitEntry{ExpectText(Pair[0], "startKit"), ExpectInt(Pair[1], "startKit")});
        }
      }
      Archetypes.push_back(std::move(D));
    }
  }
  // The first tier stored serves as the fallback for unknown ids in FindTierRecord, so the
  // iteration order of this object has an effect.
  if (const TDorvekJson* T = GetObject(Document, "tiers")) {
    Tiers.reserve(Tiers.size() + T->size());
    for (const auto& [Key, Value] : T->items()) {
      const TDorvekJson& J = ExpectObject(Value, "tiers");
      TTierDef D;
      D.Id = Key;
      D.Name = GetText(J, "name", D.Id);
      // A tier that gives neither value gets 3 and 10, the same as BuiltInTier.
      D.MaxLevel = GetInt(J, "maxLevel", 3);
      D.Points = GetInt(J, "points", 10);
      Tiers.push_back(std::move(D));
    }
  }
}

// Folder is joined directly to the file names, so it must end with a separator. Loading again
// appends records, and as lookups take the first match, an id loaded earlier hides a later
// duplicate; the rules, in contrast, are replaced by the newest file. Url is set before each read
// so that the handler knows which file failed.
void TDorvekDB::Load(const std::string& Folder) {
  // What this call adds is removed again when it fails, so the database stays as it was and a
  // later retry does not duplicate records. Nothing outside can hold pointers to them yet.
  const size_t NItems = Items.size(), NUnarmed = UnarmedItems.size(), NSpells = Spells.size(),
               NRaces = Races.size(), NSkills = Skills.size(), NProfessions = Professions.size(), NArchetypes = Archetypes.size(), NTiers = Tiers.size(),
               NDocuments = Documents.size();
  const TDorvekJson* OldRules = Rules;
  const TDorvekJson* OldUnarmed = UnarmedDefs;
  const bool OldFileUnarmed = FileUnarmedItems;
  std::string Url;
  try {
    Url = Folder + "items.json";
    ReadItems(ReadJsonFile(Url));
    Url = Folder + "spells.json";
    ReadSpells(ReadJsonFile(Url));
    Url = Folder + "rules.json";
    Rules = &ReadJsonFile(Url);
    Url = Folder + "races.json";
    ReadRaces(ReadJsonFile(Url));
    Url = Folder + "skills.json";
    ReadSkills(ReadJsonFile(Url));
    Url = Folder + "archetypes.json";
    ReadArchetypes(ReadJsonFile(Url));
  } catch (...) {
    // The readers only append, so cutting each list back to its old size removes exactly what this
    // call added: with 40 items before and 12 read, everything from index 40 on goes.
    Items.erase(Items.begin() + static_cast<ptrdiff_t>(NItems), Items.end());
    UnarmedItems.erase(UnarmedItems.begin() + static_cast<ptrdiff_t>(NUnarmed), UnarmedItems.end());
    Spells.erase(Spells.begin() + static_cast<ptrdiff_t>(NSpells), Spells.end());
    Races.erase(Races.begin() + static_cast<ptrdiff_t>(NRaces), Races.end());
    Skills.erase(Skills.begin() + static_cast<ptrdiff_t>(NSkills), Skills.end());
    Professions.erase(Professions.begin() + static_cast<ptrdiff_t>(NProfessions), Professions.end());
    Archetypes.erase(Archetypes.begin() + static_cast<ptrdiff_t>(NArchetypes), Archetypes.end());
    Tiers.erase(Tiers.begin() + static_cast<ptrdiff_t>(NTiers), Tiers.end());
    Rules = OldRules;
    UnarmedDefs = OldUnarmed;
    FileUnarmedItems = OldFileUnarmed;
    // The documents go last, once no record or pointer refers to the ones being freed.
    Documents.erase(Documents.begin() + static_cast<ptrdiff_t>(NDocuments), Documents.end());
    // The rollback has to run for every exception, so the outer handler catches all of them.
    // Throwing again in here picks out the content errors by type; other exceptions leave Load
    // unchanged.
    try {
      throw;
    } catch (const EDorvekJsonError& E) {
      // Content errors of a record name the file; parse errors already do.
      if (E.Message().compare(0, 7, "Soubor ") == 0) throw;
      throw EDorvekJsonError("Soubor " + Url + ": " + E.Message());
    }
  }
  // Reached only when all six files were read; a failed call leaves the flag as it was.
  Loaded = true;
  // The logged counts are totals of the database, including records from earlier loads.
  const auto N = [](size_t Count) { return static_cast<int64_t>(Count); };
  tavrel::LogWrite("Dorvek", "Načteno " + CzechCount(N(Items.size()), "předmět", "předměty", "předmětů") + ", " +
                                 CzechCount(N(Spells.size()), "kouzlo", "kouzla", "kouzel") + ", " +
                                 CzechCount(N(Races.size()), "rasa", "rasy", "ras") + ", " +
                                 CzechCount(N(Skills.size()), "dovednost", "dovednosti", "dovedností") + ", " +
                                 CzechCount(N(Archetypes.size()), "archetyp", "archetypy", "archetypů"));
}

// ---------------------------------------------------------------------------------------------
// Lookups

namespace {
template <class T>
const T* FindById(const std::vector<std::unique_ptr<T>>& List, std::string_view Id) {
  // A record read without an "id" has an empty one. This test keeps an empty search from finding
  // it, so an unset reference in the data resolves to nothing.
  if (Id.empty()) return nullptr;
  for (const auto& R : List)
    if (R->Id == Id) return R.get();
  return nullptr;
}

// The static object lives until the program ends, so FindTierRecord can return its address like
// that of a loaded tier.
const TTierDef& BuiltInTier() {
  static const TTierDef T{"zacatecnik", "Začátečník", 3, 10};
  return T;
}
}  // namespace

// The ordinary items come first, so one with the same id takes precedence over an entry of the
// unarmed list.
const TItemDef* TDorvekDB::FindItem(std::string_view Id) const {
  if (const TItemDef* D = FindById(Items, Id)) return D;
  return FindById(UnarmedItems, Id);
}
const TSpellDef* TDorvekDB::FindSpell(std::string_view Id) const { return FindById(Spells, Id); }
const TRaceDef* TDorvekDB::FindRace(std::string_view Id) const { return FindById(Races, Id); }
const TSkillDef* TDorvekDB::FindSkill(std::string_view Id) const { return FindById(Skills, Id); }
const TProfessionDef* TDorvekDB::FindProfession(std::string_view Id) const { return FindById(Professions, Id); }
const TArchetypeDef* TDorvekDB::FindArchetype(std::string_view Id) const { return FindById(Archetypes, Id); }

// Never returns null, and DistributeSkillPoints dereferences the result without a test. An unknown
// id gives the first tier, or the built-in one if none is loaded. Tiers are stored by value, so a
// later Load that adds some can invalidate the pointer.
const TTierDef* TDorvekDB::FindTierRecord(std::string_view Id) const {
  for (const TTierDef& T : Tiers)
    if (T.Id == Id) return &T;
  return Tiers.empty() ? &BuiltInTier() : &Tiers.front();
}

// Gives a copy, which stays valid whatever happens to the list afterwards.
TTierDef TDorvekDB::FindTier(std::string_view Id) const { return *FindTierRecord(Id); }

// Has no fallback, unlike the search by id: an index out of range throws.
TTierDef TDorvekDB::TierAt(int32_t Index) const {
  if (Index < 0 || Index >= TierCount())
    throw tavrel::EInternalError(tavrel::Format("TierAt: index %d mimo 0..%d", Index, TierCount() - 1));
  return Tiers[static_cast<size_t>(Index)];
}

const TItemDef* TDorvekDB::UnarmedItem(std::string_view Name) const {
  // FindItem of "unarmed_" + Name, without building the text on every attack.
  constexpr std::string_view Prefix = "unarmed_";
  // The length is compared first, and the last substr depends on it: it would throw for an id
  // shorter than the prefix. For the name "kop" only ids of 8 + 3 = 11 characters get as far as
  // the text comparisons.
  auto Matches = [&](const std::unique_ptr<TItemDef>& R) {
    const std::string_view Id = R->Id;
    return Id.size() == Prefix.size() + Name.size() && Id.substr(0, Prefix.size()) == Prefix &&
           Id.substr(Prefix.size()) == Name;
  };
  // Searches in the same order as FindItem, so both give the same record for the same id.
  if (FileUnarmedItems)
    for (const auto& R : Items)
      if (Matches(R)) return R.get();
  for (const auto& R : UnarmedItems)
    if (Matches(R)) return R.get();
  return nullptr;
}

// Follows a dotted path through nested objects, one key per step. For "hitLocations.7" the dot is
// at 12, so the first step enters "hitLocations", the search goes on at 13, and "7" is the last
// key because no dot follows. The result is null without rules, for a missing key, or when the
// path goes on below something that is no object. A key that itself contains a dot cannot be
// reached.
const TDorvekJson* TDorvekDB::FindRulePath(std::string_view Path) const {
  const TDorvekJson* Cur = Rules;
  if (!Cur) return nullptr;
  size_t Start = 0;
  for (;;) {
    const size_t Dot = Path.find('.', Start);
    const std::string_view Name = Path.substr(Start, Dot == std::string_view::npos ? std::string_view::npos : Dot - Start);
    if (!Cur->is_object()) return nullptr;
    const TDorvekJson* Next = nullptr;
    for (const auto& [Key, Value] : Cur->items())
      if (Key == Name) {
        Next = &Value;
        break;
      }
    if (!Next) return nullptr;
    Cur = Next;
    if (Dot == std::string_view::npos) return Cur;
    Start = Dot + 1;
  }
}

// A value of the wrong type is treated like a missing one, so a number written as text yields the
// default. RuleText does the same the other way round.
int32_t TDorvekDB::RuleInt(std::string_view Path, int32_t Default) const {
  const TDorvekJson* V = FindRulePath(Path);
  return V && V->is_number() ? NumberToInt(*V) : Default;
}

std::string TDorvekDB::RuleText(std::string_view Path, std::string_view Default) const {
  const TDorvekJson* V = FindRulePath(Path);
  return V && V->is_string() ? V->get_ref<const std::string&>() : std::string(Default);
}

// The id itself is the default, so a location without a name in the rules still shows something.
std::string TDorvekDB::LocationName(std::string_view Id) const {
  return RuleText("locationNames." + std::string(Id), Id);
}

// Group may be the id of an ammunition item or a group that several share. The id is tried first,
// then the first ammunition item of that group in load order, and finally the text itself is
// returned.
std::string TDorvekDB::AmmoGroupName(std::string_view Group) const {
  if (const TItemDef* D = FindItem(Group); D && D->Kind == ikAmmo) return D->Name;
  for (const auto& I : Items)
    if (I->Kind == ikAmmo && I->AmmoGroup == Group) return I->Name;
  return std::string(Group);
}

std::string TDorvekDB::HitLocationName(int32_t Roll) const {
  // Brings the roll into the range of keys asked for: 15 is looked up as "hitLocations.12" and 0
  // as "hitLocations.2".
  const int32_t R = std::clamp(Roll, 2, 12);
  return RuleText("hitLocations." + tavrel::IntToStr(R), "bricho");
}

// ---------------------------------------------------------------------------------------------
// The program's database

namespace {
struct TGlobalDB {
  std::unique_ptr<TDorvekDB> Value;
  // Tells a database that was not asked for yet from one deliberately set to null, as Value is
  // null in both cases.
  bool Replaced = false;
};
TGlobalDB& GlobalDB() {
  static TGlobalDB G;
  return G;
}
}  // namespace

// Creates an empty database on the first call, unless SetDorvekDB has been used before. After a
// null was set there it returns null instead of making a new one. The caller gets no ownership.
TDorvekDB* DorvekDB() {
  TGlobalDB& G = GlobalDB();
  if (!G.Value && !G.Replaced) G.Value = std::make_unique<TDorvekDB>();
  return G.Value.get();
}

// Ownership of the previous database passes to the caller, so pointers obtained from it stay valid
// only while the caller keeps the result. It is null if none had been created. Setting the old one
// back restores the earlier state, but Replaced stays true, and from then on nothing is created on
// demand.
std::unique_ptr<TDorvekDB> SetDorvekDB(std::unique_ptr<TDorvekDB> Value) {
  TGlobalDB& G = GlobalDB();
  std::unique_ptr<TDorvekDB> Old = std::move(G.Value);
  G.Value = std::move(Value);
  G.Replaced = true;
  return Old;
}

}  // namespace quillan
