/*
 * Keeps the furniture, item piles and traps of a battle map, together with the definitions they
 * are made from. Definitions are read from a JSON file when the layer is built; placed objects and
 * traps hold plain pointers into them, so reloading clears the map first. Populate turns the map's
 * letters and trap entries into objects, loot and traps, drawing from one seeded generator, while
 * ToJson and FromJson save and restore the result. Furniture also sets an obstacle in the grid
 * map, which has to be taken back when the piece goes. ChangeCount grows with changes made through
 * the layer's methods.
 */
#include "game/battle/GameObjects.h"

#include <algorithm>
#include <limits>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameJsonInternal.h"
#include "game/rules/DorvekCombat.h"
#include "game/rules/DorvekDice.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// Deeper nesting than this makes LoadDefinitions reject the whole file.
constexpr int32_t MaxObjectsJsonDepth = 256;
// Loot counts beyond this are no loot a container holds.
constexpr int32_t MaxLootCount = 1000;

// An era list: all eras when the member is missing or not an array of texts.
TEraSet ObjectEras(const TDorvekJson& Obj) {
  const TDorvekJson* A = JsonArray(Obj, "eras");
  if (!A) return AllEras;
  // One element that is no text voids the whole list, even when the others are good: ["a", 5]
  // gives all eras, not just "a".
  for (const TDorvekJson& E : *A)
    if (!E.is_string()) return AllEras;
  return ReadEraSet(A);
}

// Elements 0 .. N − 1 of a number array; false (Values unchanged) when it is shorter or holds
// something else there.
template <size_t N>
void ReadFloats(const TDorvekJson& Obj, const char* Key, std::array<float, N>& Values) {
  const TDorvekJson* A = JsonArray(Obj, Key);
  if (!A || A->size() < N) return;
  // Read into a copy first, so that a bad element in the middle can't leave Values half old and
  // half new. Elements after the first N are ignored.
  std::array<float, N> R;
  for (size_t I = 0; I < N; ++I)
    if (!JsonToFloat((*A)[I], R[I])) return;
  Values = R;
}

// [minimum, maximum]: used only with exactly two numbers, each kept within 0..MaxLootCount.
void ReadPair(const TDorvekJson& Obj, const char* Key, TCountRange& Range) {
  const TDorvekJson* A = JsonArray(Obj, Key);
  if (!A || A->size() != 2 || !(*A)[0].is_number() || !(*A)[1].is_number()) return;
  Range.Min = static_cast<int32_t>(JsonToWhole((*A)[0], 0, MaxLootCount));
  Range.Max = static_cast<int32_t>(JsonToWhole((*A)[1], 0, MaxLootCount));
}

// Both ends are included: for {10, 30} it is Below(21) + 10, so 10 to 30.
int32_t DrawInRange(const TCountRange& R, TDorvekRandom& Random) { return Random.Below(R.Max - R.Min + 1) + R.Min; }

// The range check keeps the shift defined. An era outside 0..31 gives the empty set, which matches
// no definition, not even one for all eras: FindFurnitureByChar then falls back on the letter
// alone, while RandomTrapDef and FillContainer find no candidates.
TEraSet EraBit(int32_t Era) { return Era >= 0 && Era < 32 ? TEraSet(1) << Era : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Objects and traps

std::string TMapObject::Caption() const {
  // Furniture shows its definition's name even when a caption is stored; the stored one serves
  // piles and furniture without a definition.
  if (Kind == okFurniture && Def) return Def->Name;
  if (Kind == okPile && StoredCaption.empty()) return "Předměty na zemi";
  return StoredCaption;
}

std::string TMapObject::CaptionAccusative() const {
  // Piles, and definitions without an accusative form, fall back on the plain caption.
  if (Kind == okFurniture && Def && !Def->Accusative.empty()) return Def->Accusative;
  return Caption();
}

std::string TMapObject::CaptionWithHp() const {
  // Gives "name (12/20)" for a piece with 12 of its 20 hit points left; piles have no such suffix.
  if (Kind == okFurniture) return Caption() + Format(" (%d/%d)", Hp, MaxHp());
  return Caption();
}

TTrap::TTrap() {
  // Adding a text that is already in the list leaves a single entry, so repeated checks by the
  // same name don't pile up.
  Checked.SetSorted(true);
  Checked.SetDuplicates(dupIgnore);
}

// ---------------------------------------------------------------------------------------------
// Definitions

TObjectLayer::TObjectLayer(TGridMap* AMap) : Map(AMap) { LoadDefinitions(); }

TObjectLayer::~TObjectLayer() = default;

// Resets the definitions and loot settings before it looks at the file, so each early return
// leaves a usable state: no furniture, no traps, no loot kinds and the count ranges below.
void TObjectLayer::LoadDefinitions() {
  // Placed objects point at the definitions: they go first.
  Clear();
  FurnitureDefs.clear();
  TrapDefs.clear();
  LootKinds.Clear();
  // These ranges stay in force when the file lacks a pair or holds a malformed one, because
  // ReadPair then leaves its target alone.
  AmmoCount = {10, 30};
  ThrownCount = {1, 3};
  ItemsPerContainer = {1, 3};

  const std::string Url = ObjectsUrl;
  if (!UrlIsExistingFile(Url)) {
    LogWarning("Objects", "Chybí " + Url + " - mapa bude bez nábytku a pastí.");
    return;
  }
  // The battle goes on without furniture whatever is wrong with the file.
  TDorvekJson Document;
  try {
    const std::string Text = ReadUrlToString(Url);
    // The depth is measured on the raw text, before the parser sees it. The exception goes to the
    // handler below, so a file nested too deep ends like an unparsable one: a warning and no
    // definitions.
    if (JsonNestingDepth(Text, MaxObjectsJsonDepth) > MaxObjectsJsonDepth)
      throw Exception(Format("vnoření hlubší než %d úrovní", MaxObjectsJsonDepth));
    Document = TDorvekJson::parse(Text);
  } catch (const std::exception& E) {
    LogWarning("Objects", std::string("objects.json nejde načíst: ") + E.what());
    return;
  }
  ReadDefinitions(Document);
}

// Appends to the lists and doesn't empty them; LoadDefinitions does that beforehand. Each
// definition is allocated on its own, so pointers handed out by the Find methods survive the
// growth of the vectors. Entries that are not objects are skipped and the rest still load.
void TObjectLayer::ReadDefinitions(const TDorvekJson& Document) {
  if (!Document.is_object()) return;
  if (const TDorvekJson* List = JsonArray(Document, "furniture")) {
    for (const TDorvekJson& E : *List) {
      if (!E.is_object()) continue;
      auto D = std::make_unique<TFurnitureDef>();
      D->Id = JsonText(E, "id", "");
      // A definition without a name shows its id instead.
      D->Name = JsonText(E, "name", D->Id);
      D->Gender = JsonText(E, "gender", "");
      D->Accusative = JsonText(E, "accusative", "");
      D->Char = JsonText(E, "char", "");
      D->Height = JsonFloat(E, "height", 0.9f);
      D->Hp = JsonInt(E, "hp", 20);
      D->Armor = JsonInt(E, "armor", 2);
      D->Container = JsonBool(E, "container", false);
      D->Round = JsonBool(E, "round", false);
      D->Eras = ObjectEras(E);
      ReadFloats(E, "color", D->Color);
      ReadFloats(E, "size", D->Size);
      FurnitureDefs.push_back(std::move(D));
    }
  }
  if (const TDorvekJson* List = JsonArray(Document, "traps")) {
    for (const TDorvekJson& E : *List) {
      if (!E.is_object()) continue;
      auto D = std::make_unique<TTrapDef>();
      D->Id = JsonText(E, "id", "");
      D->Name = JsonText(E, "name", D->Id);
      D->Gender = JsonText(E, "gender", "");
      D->Dice = JsonText(E, "dice", "1k6");
      D->DamageType = JsonText(E, "damageType", "B");
      D->Detect = JsonInt(E, "detect", 5);
      D->Disarm = JsonInt(E, "disarm", 5);
      D->Radius = JsonFloat(E, "radius", 0);
      D->ArmorApplies = JsonBool(E, "armor", true);
      D->ProneHalf = JsonBool(E, "proneHalf", false);
      D->Electronic = JsonBool(E, "electronic", false);
      D->Magic = JsonBool(E, "magic", false);
      D->Eras = ObjectEras(E);
      if (const TDorvekJson* T = JsonArray(E, "targets")) {
        for (const TDorvekJson& P : *T) {
          if (!P.is_string()) continue;
          const std::string& S = P.get_ref<const std::string&>();
          // Targets is a bit set indexed by TTrapPlace, so ["tile", "door"] sets two bits. Unknown
          // words add nothing.
          if (S == "tile") D->Targets |= 1u << tplFloor;
          if (S == "door") D->Targets |= 1u << tplDoor;
          if (S == "container") D->Targets |= 1u << tplContainer;
        }
      }
      TrapDefs.push_back(std::move(D));
    }
  }
  if (const TDorvekJson* Loot = JsonObject(Document, "loot")) {
    if (const TDorvekJson* Kinds = JsonObject(*Loot, "kinds")) {
      for (auto It = Kinds->begin(); It != Kinds->end(); ++It) {
        if (!It->is_number()) continue;
        const int64_t Weight =
            JsonToWhole(*It, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        // Stored as "kind=weight" text, for example "ammo=3"; FillContainer reads the weight back
        // from it.
        LootKinds.Add(It.key() + "=" + IntToStr(Weight));
      }
    }
    if (const TDorvekJson* Count = JsonObject(*Loot, "count")) {
      ReadPair(*Count, "ammo", AmmoCount);
      ReadPair(*Count, "thrown", ThrownCount);
    }
    ReadPair(*Loot, "itemsPerContainer", ItemsPerContainer);
  }
}

// The id must match exactly, and the first match wins. FromJson relies on the null result to tell
// piles from furniture.
const TFurnitureDef* TObjectLayer::FindFurnitureById(std::string_view Id) const {
  for (const auto& D : FurnitureDefs)
    if (D->Id == Id) return D.get();
  return nullptr;
}

const TTrapDef* TObjectLayer::FindTrapDef(std::string_view Id) const {
  for (const auto& D : TrapDefs)
    if (D->Id == Id) return D.get();
  return nullptr;
}

// Prefers the first definition with this letter that belongs to the era; failing that, the first
// with the letter in any era. A letter on the map is therefore dropped only when no definition
// uses it at all.
const TFurnitureDef* TObjectLayer::FindFurnitureByChar(std::string_view Letter, int32_t Era) const {
  const TFurnitureDef* Any = nullptr;
  for (const auto& D : FurnitureDefs) {
    if (D->Char != Letter) continue;
    if (D->Eras & EraBit(Era)) return D.get();
    if (!Any) Any = D.get();
  }
  return Any;
}

const TTrapDef* TObjectLayer::RandomTrapDef(TTrapPlace Place, int32_t Era, TDorvekRandom& Random) const {
  std::vector<const TTrapDef*> Candidates;
  for (const auto& D : TrapDefs)
    if (D->HasTarget(Place) && (D->Eras & EraBit(Era))) Candidates.push_back(D.get());
  // Returns before drawing, so a cell without candidates doesn't advance Random.
  if (Candidates.empty()) return nullptr;
  return Candidates[static_cast<size_t>(Random.Below(static_cast<int32_t>(Candidates.size())))];
}

// ---------------------------------------------------------------------------------------------
// Queries

TMapObject* TObjectLayer::ObjectAt(int32_t X, int32_t Y, int32_t Level) const {
  // Piles are passed over: a pile and a piece of furniture may share a cell, and PileAt finds the
  // other one.
  for (const auto& O : Objects)
    if (O->Kind == okFurniture && O->X == X && O->Y == Y && O->Level == Level) return O.get();
  return nullptr;
}

TMapObject* TObjectLayer::PileAt(int32_t X, int32_t Y, int32_t Level) const {
  for (const auto& O : Objects)
    if (O->Kind == okPile && O->X == X && O->Y == Y && O->Level == Level) return O.get();
  return nullptr;
}

// Finds disarmed traps too; ArmedTrapAt is the one that filters them out.
TTrap* TObjectLayer::TrapAt(int32_t X, int32_t Y, int32_t Level) const {
  for (const auto& T : Traps)
    if (T->X == X && T->Y == Y && T->Level == Level) return T.get();
  return nullptr;
}

TTrap* TObjectLayer::ArmedTrapAt(int32_t X, int32_t Y, int32_t Level) const {
  TTrap* T = TrapAt(X, Y, Level);
  return T && T->Armed ? T : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Changes

void TObjectLayer::Clear() {
  // Runs before the lists are emptied, since the cells to free are known only from the objects.
  // Piles set no obstacle and need no such step.
  if (Map)
    for (const auto& O : Objects)
      if (O->Kind == okFurniture) Map->SetObstacle(O->X, O->Y, O->Level, 0, false);
  Objects.clear();
  Traps.clear();
  ++ChangeCount;
}

// The layer owns the new object and the returned pointer is good until that object is removed. The
// cell isn't checked here; Populate and FromJson check it before they call. Without a definition
// the piece has 0 hit points and sets no obstacle.
TMapObject* TObjectLayer::AddObject(const TFurnitureDef* Def, int32_t X, int32_t Y, int32_t Level) {
  auto O = std::make_unique<TMapObject>();
  O->Kind = okFurniture;
  O->Def = Def;
  O->X = X;
  O->Y = Y;
  O->Level = Level;
  O->Hp = Def ? Def->Hp : 0;
  if (Map && Def) Map->SetObstacle(X, Y, Level, Def->Height, Def->IsStandable());
  Objects.push_back(std::move(O));
  ++ChangeCount;
  return Objects.back().get();
}

// Keeps one pile to a cell. ChangeCount grows even when the pile was already there.
TMapObject* TObjectLayer::GetOrCreatePile(int32_t X, int32_t Y, int32_t Level, const std::string& Caption) {
  ++ChangeCount;
  if (TMapObject* P = PileAt(X, Y, Level)) {
    // A caption only fills an empty one: when a second piece falls apart on the same cell, the
    // pile keeps the name of the first wreck.
    if (P->StoredCaption.empty() && !Caption.empty()) P->StoredCaption = Caption;
    return P;
  }
  auto O = std::make_unique<TMapObject>();
  O->Kind = okPile;
  O->X = X;
  O->Y = Y;
  O->Level = Level;
  // A pile has nothing to open, so it counts as opened from the start.
  O->Opened = true;
  O->StoredCaption = Caption;
  Objects.push_back(std::move(O));
  return Objects.back().get();
}

// Takes ownership of the item. With a null Target the item is destroyed on return.
void TObjectLayer::PutItem(TMapObject* Target, std::unique_ptr<TInventoryItem> Item) {
  if (!Target || !Item) return;
  ++ChangeCount;
  Item->Slot = SlotPack;
  // Ammunition and thrown weapons stack by definition: 12 put onto 20 of the same kind leaves one
  // entry of 32. The incoming item is then destroyed, so callers must not keep a pointer to it.
  // Other kinds get an entry each.
  if (Item->Def && (Item->Def->Kind == ikAmmo || Item->Def->Kind == ikThrown)) {
    for (const auto& I : Target->Items)
      if (I->Def == Item->Def) {
        // Added in 64 bits and clamped, so that two huge counts can't overflow.
        I->Count = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(I->Count) + Item->Count, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max()));
        return;
      }
  }
  Target->Items.push_back(std::move(Item));
}

// Hands ownership to the caller, or gives null and changes nothing when Source doesn't hold the
// item.
std::unique_ptr<TInventoryItem> TObjectLayer::TakeItem(TMapObject* Source, TInventoryItem* Item) {
  if (!Source) return nullptr;
  auto It = std::find_if(Source->Items.begin(), Source->Items.end(), [Item](const auto& P) { return P.get() == Item; });
  if (It == Source->Items.end()) return nullptr;
  std::unique_ptr<TInventoryItem> Taken = std::move(*It);
  Source->Items.erase(It);
  ++ChangeCount;
  // Taking the last item deletes the pile, so Source may be dangling once this method returns.
  // Emptied furniture stays.
  if (Source->Kind == okPile && Source->Items.empty()) RemoveObject(Source);
  return Taken;
}

// Deletes the object only. The map's obstacle and ChangeCount are left to the callers;
// DestroyObject frees the obstacle before it calls this.
void TObjectLayer::RemoveObject(TMapObject* Object) {
  auto It = std::find_if(Objects.begin(), Objects.end(), [Object](const auto& P) { return P.get() == Object; });
  if (It != Objects.end()) Objects.erase(It);
}

void TObjectLayer::RemoveTrap(TTrap* Trap) {
  auto It = std::find_if(Traps.begin(), Traps.end(), [Trap](const auto& P) { return P.get() == Trap; });
  if (It == Traps.end()) return;
  Traps.erase(It);
  ++ChangeCount;
}

// Turns furniture into rubble: frees the cell, drops the container's traps, moves the contents to
// a pile and deletes the object. The caller's pointer is invalid afterwards.
void TObjectLayer::DestroyObject(TMapObject* Object) {
  // Only furniture is destroyed; a pile has nothing to fall apart.
  if (!Object || Object->Kind != okFurniture) return;
  const int32_t X = Object->X, Y = Object->Y, L = Object->Level;
  if (Map) {
    Map->SetObstacle(X, Y, L, 0, false);
    // Only plain floor becomes rough ground; other terrain under the piece keeps its kind.
    if (Map->KindAt(X, Y, L) == tkFloor) Map->SetTerrain(X, Y, L, tkRough);
  }
  // Traps on the container go with it, while one set on the floor or a door of the same cell
  // stays.
  std::erase_if(Traps, [&](const std::unique_ptr<TTrap>& T) {
    return T->X == X && T->Y == Y && T->Level == L && T->Place == tplContainer;
  });
  if (!Object->Items.empty()) {
    // PileAt ignores furniture, so this can't return the object being destroyed. The caption is
    // read while the object still exists.
    TMapObject* Pile = GetOrCreatePile(X, Y, L, "Trosky: " + Object->Caption());
    // The items are moved out first and pass through PutItem, which lets ammunition join stacks
    // already lying in the pile.
    TOwnedList<TInventoryItem> Items = std::move(Object->Items);
    Object->Items.clear();
    for (auto& I : Items) PutItem(Pile, std::move(I));
  }
  RemoveObject(Object);
  ++ChangeCount;
}

std::unique_ptr<TTrap> TObjectLayer::NewTrap(const TTrapDef* Def, int32_t X, int32_t Y, int32_t Level,
                                             TTrapPlace Place) const {
  auto T = std::make_unique<TTrap>();
  T->Def = Def;
  T->X = X;
  T->Y = Y;
  T->Level = Level;
  T->Place = Place;
  T->Armed = true;
  if (Def) {
    // Both difficulties come from a hash of the trap's id and cell, not from a random generator.
    // The same trap on the same cell gets the same values again, which is why ToJson needn't save
    // them. Shifting by 8 gives the second draw a different number from the same hash.
    const uint32_t H = HashText(Format("past|%s|%d|%d|%d", Def->Id, X, Y, Level));
    T->DetectDifficulty = LevelScaledRandom(Def->Detect, H);
    T->DisarmDifficulty = LevelScaledRandom(Def->Disarm, H >> 8);
  }
  return T;
}

// Derives the place from what is on the cell: a door comes first, then a container, otherwise the
// floor. Furniture therefore has to be placed before its trap.
TTrap* TObjectLayer::AddTrapAt(const TTrapDef* Def, int32_t X, int32_t Y, int32_t Level) {
  TTrapPlace Place = tplFloor;
  const TTerrainKind K = Map ? Map->KindAt(X, Y, Level) : tkVoid;
  if (K == tkDoorClosed || K == tkDoorOpen) {
    Place = tplDoor;
  } else if (const TMapObject* O = ObjectAt(X, Y, Level); O && O->IsContainer()) {
    Place = tplContainer;
  }
  Traps.push_back(NewTrap(Def, X, Y, Level, Place));
  ++ChangeCount;
  return Traps.back().get();
}

// ---------------------------------------------------------------------------------------------
// Placing and loot

bool TObjectLayer::ParseCell(const std::string& Entry, int32_t& X, int32_t& Y, int32_t& Level) const {
  // Entries look like "3,7,1=value": X 3, Y 7, level 1. Both commas are required, so "3,7" fails,
  // but an empty or unreadable level counts as 0. Unreadable X or Y becomes -1. The outputs mean a
  // cell only when the result is true.
  X = Y = Level = -1;
  if (!Map) return false;
  const std::string_view Name = std::string_view(Entry).substr(0, Entry.find('='));
  std::string_view Parts[3];
  std::string_view Rest = Name;
  for (int32_t I = 0; I < 3; ++I) {
    const size_t Comma = Rest.find(',');
    if (Comma == std::string_view::npos && I < 2) return false;
    Parts[I] = TrimView(Rest.substr(0, Comma));
    Rest = Comma == std::string_view::npos ? std::string_view() : Rest.substr(Comma + 1);
  }
  X = StrToIntDef(Parts[0], -1);
  Y = StrToIntDef(Parts[1], -1);
  Level = StrToIntDef(Parts[2], 0);
  return Map->InBounds(X, Y, Level);
}

// Replaces everything on the map. All draws come from one generator in a fixed order, so the same
// seed, era, map, definitions and item database give the same furniture, loot and traps. Adding a
// draw anywhere shifts the results after it.
void TObjectLayer::Populate(int32_t Era, uint32_t Seed) {
  Clear();
  TDorvekRandom Random(HashText(Format("objekty|%u", Seed)));
  if (Map) {
    int32_t X, Y, L;
    for (int32_t I = 0; I < Map->ObjectLetters.Count(); ++I) {
      if (!ParseCell(Map->ObjectLetters[I], X, Y, L)) continue;
      const TFurnitureDef* Def = FindFurnitureByChar(Map->ObjectLetters.ValueFromIndex(I), Era);
      if (!Def) continue;
      TMapObject* O = AddObject(Def, X, Y, L);
      if (Def->Container) FillContainer(O, Era, Random);
    }
    // Comes after the furniture, because the place of a trap depends on the object standing on its
    // cell.
    for (int32_t I = 0; I < Map->Traps.Count(); ++I) {
      if (!ParseCell(Map->Traps[I], X, Y, L)) continue;
      const std::string Id = Trim(Map->Traps.ValueFromIndex(I));
      const TTerrainKind K = Map->KindAt(X, Y, L);
      const TTrapPlace Place = K == tkDoorClosed || K == tkDoorOpen ? tplDoor
                               : ObjectAt(X, Y, L)                 ? tplContainer
                                                                   : tplFloor;
      // An empty id or "?" asks for a random trap that fits the place and era. A named id is used
      // whatever its era, and an unknown one places nothing.
      const TTrapDef* Def = !Id.empty() && Id != "?" ? FindTrapDef(Id) : RandomTrapDef(Place, Era, Random);
      if (Def) AddTrapAt(Def, X, Y, L);
    }
  }
  ++ChangeCount;
}

void TObjectLayer::FillContainer(TMapObject* Container, int32_t Era, TDorvekRandom& Random) {
  const TDorvekDB* Db = DorvekDB();
  if (!Container || !Db || !Db->Loaded || LootKinds.Empty()) return;
  // Summed in 64 bits, then capped to what Below can take.
  int64_t Total = 0;
  for (int32_t I = 0; I < LootKinds.Count(); ++I) Total += StrToIntDef(LootKinds.ValueFromIndex(I), 0);
  if (Total <= 0) return;
  Total = std::min<int64_t>(Total, std::numeric_limits<int32_t>::max());

  const int32_t Rounds = DrawInRange(ItemsPerContainer, Random);
  std::vector<const TItemDef*> Candidates;
  for (int32_t Round = 0; Round < Rounds; ++Round) {
    // Weighted choice: the weights are subtracted in turn until the rest falls below one. With
    // weights 3 and 5 the draw is 0..7; a 4 isn't below 3, leaves 1, and 1 is below 5, so the
    // second kind is taken.
    int64_t R = Random.Below(static_cast<int32_t>(Total));
    std::string Kind = LootKinds.Names(0);
    for (int32_t I = 0; I < LootKinds.Count(); ++I) {
      const int32_t Weight = StrToIntDef(LootKinds.ValueFromIndex(I), 0);
      if (R < Weight) {
        Kind = LootKinds.Names(I);
        break;
      }
      R -= Weight;
    }
    Candidates.clear();
    for (const auto& D : Db->Items) {
      if (!(D->Eras & EraBit(Era)) || D->Kind < 0 || D->Kind >= ItemKindCount || ItemKindIds[D->Kind] != Kind)
        continue;
      // Trap kits are rarer than the other tools.
      if (D->Kind == ikTool && D->Category == "pasti" && Random.Below(3) != 0) continue;
      Candidates.push_back(D.get());
    }
    // The round is lost when the chosen kind has no item for this era, so a container can end up
    // with fewer items than drawn, or none.
    if (Candidates.empty()) continue;
    const TItemDef* Def = Candidates[static_cast<size_t>(Random.Below(static_cast<int32_t>(Candidates.size())))];
    int32_t Count = 1;
    if (Kind == "ammo") Count = DrawInRange(AmmoCount, Random);
    if (Kind == "thrown") Count = DrawInRange(ThrownCount, Random);
    PutItem(Container, TInventoryItem::CreateFor(Def, Count, true));
  }
}

// ---------------------------------------------------------------------------------------------
// The state

TDorvekJson TObjectLayer::ToJson() const {
  TDorvekJson J = TDorvekJson::object();
  TDorvekJson& ObjectList = J["objects"] = TDorvekJson::array();
  for (const auto& O : Objects) {
    TDorvekJson E = TDorvekJson::object();
    // Definitions are saved by id, not by content: loading takes the texts and properties from the
    // definitions loaded at that time.
    E["def"] = O->Def ? O->Def->Id : std::string();
    E["x"] = O->X;
    E["y"] = O->Y;
    E["level"] = O->Level;
    E["hp"] = O->Hp;
    E["opened"] = O->Opened;
    E["caption"] = O->StoredCaption;
    TDorvekJson& Items = E["items"] = TDorvekJson::array();
    for (const auto& I : O->Items) Items.push_back(I->ToJson());
    ObjectList.push_back(std::move(E));
  }
  TDorvekJson& TrapList = J["traps"] = TDorvekJson::array();
  for (const auto& T : Traps) {
    TDorvekJson E = TDorvekJson::object();
    E["def"] = T->Def ? T->Def->Id : std::string();
    E["x"] = T->X;
    E["y"] = T->Y;
    E["level"] = T->Level;
    // Saved as a number, so reordering TTrapPlace would change the meaning of existing saves.
    E["target"] = static_cast<int32_t>(T->Place);
    E["armed"] = T->Armed;
    E["known"] = T->KnownBy;
    TDorvekJson& Checked = E["checked"] = TDorvekJson::array();
    for (int32_t I = 0; I < T->Checked.Count(); ++I) Checked.push_back(T->Checked[I]);
    TrapList.push_back(std::move(E));
  }
  return J;
}

// Rebuilds the state from ToJson's form after clearing the present one. Entries with a cell
// outside the map, and traps with an unknown definition, are skipped. AddObject sets the obstacles
// again.
void TObjectLayer::FromJson(const TDorvekJson& Json) {
  Clear();
  if (!Json.is_object()) return;
  // A saved cell outside this map holds nothing that could be placed.
  const auto Cell = [this](const TDorvekJson& E, int32_t& X, int32_t& Y, int32_t& L) {
    X = JsonInt(E, "x", 0);
    Y = JsonInt(E, "y", 0);
    L = JsonInt(E, "level", 0);
    return Map && Map->InBounds(X, Y, L);
  };
  int32_t X, Y, L;
  if (const TDorvekJson* List = JsonArray(Json, "objects")) {
    for (const TDorvekJson& E : *List) {
      if (!E.is_object() || !Cell(E, X, Y, L)) continue;
      const std::string Caption = JsonText(E, "caption", "");
      const TFurnitureDef* Def = FindFurnitureById(JsonText(E, "def", ""));
      // An object whose definition isn't found, as with a saved pile, becomes a pile, so its
      // contents aren't lost. Two such entries on one cell share a single pile.
      TMapObject* O = Def ? AddObject(Def, X, Y, L) : GetOrCreatePile(X, Y, L, Caption);
      O->Hp = JsonInt(E, "hp", O->MaxHp());
      O->Opened = JsonBool(E, "opened", O->Kind == okPile);
      O->StoredCaption = Caption;
      // Items are appended directly, without PutItem, which would merge stacks and overwrite each
      // item's slot.
      if (const TDorvekJson* Items = JsonArray(E, "items"))
        for (const TDorvekJson& I : *Items)
          if (I.is_object())
            if (auto Item = TInventoryItem::FromJson(I)) O->Items.push_back(std::move(Item));
    }
  }
  if (const TDorvekJson* List = JsonArray(Json, "traps")) {
    for (const TDorvekJson& E : *List) {
      if (!E.is_object()) continue;
      const TTrapDef* Def = FindTrapDef(JsonText(E, "def", ""));
      if (!Def || !Cell(E, X, Y, L)) continue;
      // Clamped to 0..2 before the cast, so a damaged number still gives one of the three places.
      // NewTrap takes the saved place, where AddTrapAt would derive it from the cell afresh.
      const auto Place = static_cast<TTrapPlace>(std::clamp(JsonInt(E, "target", tplFloor), 0, 2));
      std::unique_ptr<TTrap> T = NewTrap(Def, X, Y, L, Place);
      T->Armed = JsonBool(E, "armed", true);
      T->KnownBy = JsonUInt(E, "known", 0);
      if (const TDorvekJson* Checked = JsonArray(E, "checked"))
        for (const TDorvekJson& N : *Checked)
          if (N.is_string()) T->Checked.Add(N.get_ref<const std::string&>());
      Traps.push_back(std::move(T));
    }
  }
  // Empty piles are dropped only at the end, since a later entry may still have filled one. Going
  // backwards keeps the indices yet to be visited valid after an erase.
  for (size_t I = Objects.size(); I-- > 0;)
    if (Objects[I]->Kind == okPile && Objects[I]->Items.empty())
      Objects.erase(Objects.begin() + static_cast<ptrdiff_t>(I));
  ++ChangeCount;
}

}  // namespace quillan
