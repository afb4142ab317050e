// The saved game: writing the document, reading and checking it, and rebuilding a battle from it.
#include "game/battle/GameSave.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelTimeUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/ai/TavrelAIDirector.h"
#include "game/battle/GameAIControl.h"
#include "game/battle/GameBattle.h"
#include "game/battle/GameCamera.h"
#include "game/battle/GameJsonInternal.h"
#include "game/battle/GameMapGen.h"
#include "game/battle/GameUnits.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

// Saved games nest a few levels (the characters' items are the deepest).
constexpr int32_t MaxSaveJsonDepth = 256;

// Being noreturn, it can end a catch block or a failed check: the caller needs no return after it,
// and the code below runs only for a document that passed.
[[noreturn]] void Damaged(const std::string& What) { throw ESavedGameError("Uložená hra je poškozená: " + What); }

// Local time with fixed-width fields, so hour 9 and minute 5 give "09:05"; the milliseconds are
// decoded only because the call wants a place for them.
std::string SavedAtText() {
  int Year, Month, Day, Hour, Minute, Second, Milli;
  DecodeDateTime(LocalNow(), Year, Month, Day, Hour, Minute, Second, Milli);
  return IntToStrZeroPad(Year, 4) + "-" + IntToStrZeroPad(Month, 2) + "-" + IntToStrZeroPad(Day, 2) + " " +
         IntToStrZeroPad(Hour, 2) + ":" + IntToStrZeroPad(Minute, 2) + ":" + IntToStrZeroPad(Second, 2);
}

// A team number key of the battle object, when present as a number, within Low..9.
void CheckTeamKey(const TDorvekJson& Battle, const char* Key, int32_t Low) {
  // A key that is absent or holds no number passes without complaint; only a number outside the
  // range counts as damage.
  const TDorvekJson* V = JsonMember(Battle, Key);
  if (!V || !V->is_number()) return;
  const int32_t T = JsonInt(Battle, Key, 0);
  if (T < Low || T > MaxTeam) Damaged(Format("\"%s\" je %d, má být %d..%d", Key, T, Low, MaxTeam));
}

// Where text that is no JSON went wrong, for the player: the end of a cut file, or the line and
// column of the first byte the reader could not take (Byte counts from 1).
std::string JsonErrorPlace(const std::string& Text, size_t Byte) {
  // Byte counts from 1 and Pos from 0. Byte 0 gives Pos 0, and a Byte beyond the text is held at
  // its end, so the iterators below stay inside Text.
  const size_t Pos = std::min(Byte > 0 ? Byte - 1 : 0, Text.size());
  const auto Begin = Text.begin(), At = Text.begin() + static_cast<std::ptrdiff_t>(Pos);
  const auto Line = static_cast<int64_t>(1 + std::count(Begin, At, '\n'));
  // The parser reports a byte past the last one when it ran out of text: with 10 bytes, Byte 11
  // means a cut file.
  if (Byte > Text.size()) return Format("soubor končí předčasně (na řádku %d)", Line);
  // Searches backwards from the byte before At; base() turns the hit into the position just after
  // that line break, or into the start of the text when there is none. The column therefore counts
  // bytes, not letters.
  const auto LineStart = std::find(std::make_reverse_iterator(At), Text.rend(), '\n').base();
  return Format("zápis není platný JSON (řádek %d, sloupec %d)", Line, static_cast<int64_t>(At - LineStart + 1));
}

// The map of the saved lines (its text errors as damage).
void LoadSavedMap(const TDorvekJson& Document, TGridMap& Map) {
  TTavrelStringList Lines;
  SaveMapLines(Document, Lines);
  // Only the map's own text error is turned into damage here; other exceptions pass on to the
  // caller.
  try {
    Map.LoadFromLines(Lines);
  } catch (const EGridMapError& E) {
    Damaged(E.what());
  }
  // A battle needs a map to stand on.
  if (Map.Cells.empty()) Damaged("mapa nemá žádné pole");
}

}  // namespace

std::string SaveFileUrl() { return "tavrel-config:/save.json"; }

bool SaveGameExists() { return UrlIsExistingFile(SaveFileUrl()); }

std::string SaveFileDisplayName() { return UrlForDisplay(SaveFileUrl(), true); }

std::string FileErrorCause(const std::exception& Error) {
  const std::string Message = Error.what();
  // The last such mark counts, so one inside the quoted file name does not cut the message too
  // early. The 3 characters skipped are the quote, the colon and the blank.
  const size_t Quote = Message.rfind("\": ");
  if (Quote == std::string::npos) return std::string();
  return Trim(Message.substr(Quote + 3));
}

namespace {

// " (reason)" of the error, or nothing.
std::string CauseInParentheses(const std::exception& Error) {
  const std::string Cause = FileErrorCause(Error);
  return Cause.empty() ? std::string() : " (" + Cause + ")";
}

}  // namespace

std::string FileWriteProblem(const std::string& Name, const std::exception& Error) {
  return "soubor „" + Name + "“ nelze zapsat" + CauseInParentheses(Error);
}

std::string FileReadProblem(const std::string& Url, const std::exception& Error) {
  // Stays unknown when the query itself throws, and the general "nelze přečíst" text is then used;
  // the second error must not replace the one being reported.
  TUrlExistence Exists = uxUnknown;
  try {
    Exists = UriExists(Url);
  } catch (const std::exception&) {
  }
  if (Exists == uxMissing) return "soubor „" + Url + "“ neexistuje";
  if (Exists == uxDirectory) return "„" + Url + "“ je složka, ne soubor";
  return "soubor „" + Url + "“ nelze přečíst" + CauseInParentheses(Error);
}

// ---------------------------------------------------------------------------------------------
// Writing

TDorvekJson BuildSaveJson(const TGridMap& Map, const TBattle& Battle, const TAIController* AI, int32_t Level,
                          const TOrbitCamera* Camera, const TSavedLook* Look) {
  TDorvekJson D = TDorvekJson::object();
  D["format"] = SaveFormatVersion;
  D["savedAt"] = SavedAtText();
  TTavrelStringList Lines;
  Map.SaveToLines(Lines);
  TDorvekJson& MapLines = D["map"] = TDorvekJson::array();
  for (const std::string& L : Lines) MapLines.push_back(L);
  D["units"] = Battle.UnitsToJson();
  D["battle"] = Battle.StateToJson();
  // Without a controller these keys are missing, and RestoreSavedBattle then skips both AI states,
  // takes difficulty 1 and, unless its options give a seed, draws a fresh one.
  if (AI) {
    D["ai"] = AI->Director->SaveState();
    D["aiSeed"] = AI->Seed;
    D["aiDifficulty"] = AI->Difficulty;
    D["aiController"] = AI->StateToJson();
  }
  TDorvekJson& View = D["view"] = TDorvekJson::object();
  View["level"] = Level;
  if (Camera) CameraViewToJson(*Camera, View);
  if (Look) {
    View["lookSeed"] = Look->Seed;
    // An empty time is left out; SavedLookFromJson reads the missing key back as empty, so the
    // round trip loses nothing.
    if (!Look->Time.empty()) View["time"] = Look->Time;
  }
  return D;
}

void SaveGameToFile(const std::string& Url, const TGridMap& Map, const TBattle& Battle, const TAIController* AI,
                    int32_t Level, const TOrbitCamera* Camera, const TSavedLook* Look) {
  std::string Text;
  {
    // The document lives only in this block and is freed before the file is written. The whole
    // text exists before the file is touched, so an error while building it leaves the old save
    // alone.
    const TDorvekJson D = BuildSaveJson(Map, Battle, AI, Level, Camera, Look);
    // A byte that is no UTF-8 (a name from an old map) becomes U+FFFD instead of failing the save.
    Text = D.dump(2, ' ', false, TDorvekJson::error_handler_t::replace);
  }
  WriteStringToUrl(Url, Text);
  LogWrite("Save", "Hra uložena do " + Url);
}

// ---------------------------------------------------------------------------------------------
// Reading

void SaveMapLines(const TDorvekJson& Document, TTavrelStringList& Lines) {
  // Cleared first, so a document without a "map" array gives no lines rather than those the caller
  // had before.
  Lines.Clear();
  const TDorvekJson* Map = JsonArray(Document, "map");
  if (!Map) return;
  // An entry that is no string becomes an empty line instead of being dropped, so the lines after
  // it keep their numbers.
  for (const TDorvekJson& L : *Map) Lines.Add(L.is_string() ? L.get_ref<const std::string&>() : std::string());
}

bool SavedLookFromJson(const TDorvekJson& Document, TSavedLook& Look) {
  const TDorvekJson* View = JsonObject(Document, "view");
  // Read into a local first, so that a missing or unfit seed leaves Look untouched.
  uint32_t Seed = 0;
  if (!View || !JsonUInt32Exact(*View, "lookSeed", Seed)) return false;
  Look.Seed = Seed;
  Look.Time = JsonText(*View, "time", "");
  return true;
}

void CheckSavedBattle(const TDorvekJson& Document, const TGridMap& Map) {
  if (const TDorvekJson* Units = JsonArray(Document, "units"))
    for (const TDorvekJson& U : *Units) {
      // Entries that are no objects are passed over. Missing keys take defaults, so a unit without
      // coordinates is checked at [1,1,0] in team 1.
      if (!U.is_object()) continue;
      const std::string Name = JsonText(U, "name", "Jednotka");
      const int32_t Team = JsonInt(U, "team", 1);
      if (Team < 1 || Team > MaxTeam) Damaged(Format("jednotka %s má tým %d, má být 1..%d", Name, Team, MaxTeam));
      const int32_t X = JsonInt(U, "x", 1), Y = JsonInt(U, "y", 1), F = JsonInt(U, "level", 0);
      if (!Map.InBounds(X, Y, F)) Damaged(Format("jednotka %s stojí mimo mapu na [%d,%d,%d]", Name, X, Y, F));
    }
  const TDorvekJson* Battle = JsonObject(Document, "battle");
  if (!Battle) return;
  for (const char* Key : {"currentTeam", "viewTeam", "playerTeam", "teamCount"}) CheckTeamKey(*Battle, Key, 1);
  CheckTeamKey(*Battle, "winner", 0);
  if (const TDorvekJson* Order = JsonArray(*Battle, "teamOrder"))
    for (const TDorvekJson& V : *Order) {
      // Anything but a number counts as 0 and is refused by the next line, unlike the single keys
      // above, where it is let through.
      const int32_t T = V.is_number() ? static_cast<int32_t>(JsonToWhole(V, INT32_MIN, INT32_MAX)) : 0;
      if (T < 1 || T > MaxTeam) Damaged(Format("\"teamOrder\" obsahuje %d, má být 1..%d", T, MaxTeam));
    }
}

TDorvekJson LoadSaveFile(const std::string& Url) {
  std::string Text;
  try {
    Text = ReadUrlToString(Url);
  } catch (const std::exception& E) {
    throw ESavedGameError(FileReadProblem(Url, E));
  }
  // Measured on the raw text before parsing, so a text nested too deeply is refused before a tree
  // is built from it.
  if (JsonNestingDepth(Text, MaxSaveJsonDepth) > MaxSaveJsonDepth)
    Damaged("vnoření hlubší než " + IntToStr(MaxSaveJsonDepth) + " úrovní");
  TDorvekJson D;
  try {
    D = TDorvekJson::parse(Text);
  } catch (const nlohmann::json::out_of_range& E) {
    // Well-formed text with a number beyond the range of a double.
    Damaged(std::string("číslo mimo rozsah (") + E.what() + ")");
  } catch (const nlohmann::json::parse_error& E) {
    Damaged(JsonErrorPlace(Text, E.byte));
  }
  if (!D.is_object()) throw ESavedGameError("Uložená hra není objekt JSON");
  // A missing "format" reads as 0 and is refused like a foreign version.
  if (JsonInt(D, "format", 0) != SaveFormatVersion) throw ESavedGameError("Neznámá verze uložené hry");
  if (!JsonMember(D, "map") || !JsonMember(D, "units") || !JsonMember(D, "battle"))
    throw ESavedGameError("Uložená hra je neúplná (chybí mapa, jednotky nebo bitva)");
  // This map serves only the checks and goes when the function ends; RestoreSavedBattle loads its
  // own from the same lines.
  TGridMap Map;
  LoadSavedMap(D, Map);
  CheckSavedBattle(D, Map);
  return D;
}

void CheckSavedGame(const std::string& Url) {
  const TDorvekJson Document = LoadSaveFile(Url);
  // The trial battle takes the running battle's map out of ActiveGridMap while it lives.
  struct TActiveMapKept {
    // Taken when Kept is made, before the trial starts, and put back by the destructor on every
    // way out, exceptions included.
    TGridMap* const Map = ActiveGridMap;
    ~TActiveMapKept() { ActiveGridMap = Map; }
  } Kept;
  try {
    TRestoreOptions Options;
    Options.AISeed = 1;  // no draw from the game's random generator
    Options.Quiet = true;
    // The result is not kept, so the trial battle is destroyed at the end of this statement,
    // before Kept puts the active map back.
    RestoreSavedBattle(Document, Options);
  } catch (const ESavedGameError&) {
    // Passed on as it is; the handler below would put the "poškozená" prefix before it a second
    // time.
    throw;
  } catch (const std::exception& E) {
    Damaged(E.what());
  }
}

// ---------------------------------------------------------------------------------------------
// Restoring

TRestoredBattle::TRestoredBattle() = default;
// The controller holds a pointer to the battle and the battle one to the map, so each goes before
// what it points to.
TRestoredBattle::~TRestoredBattle() {
  AI.reset();
  Battle.reset();
  Map.reset();
}
// Only the owning pointers change hands; map, battle and controller stay at their addresses, so
// the raw pointers between them remain valid after the move.
TRestoredBattle::TRestoredBattle(TRestoredBattle&&) noexcept = default;
// Written out because a memberwise assignment would replace Map first and free the old map under
// the old battle.
TRestoredBattle& TRestoredBattle::operator=(TRestoredBattle&& Other) noexcept {
  // Without this test, assigning to itself would free everything in the resets below.
  if (this == &Other) return *this;
  // The old battle goes before its map, its controller before it.
  AI.reset();
  Battle.reset();
  Map.reset();
  Map = std::move(Other.Map);
  Battle = std::move(Other.Battle);
  AI = std::move(Other.AI);
  Era = Other.Era;
  Level = Other.Level;
  return *this;
}

TRestoredBattle RestoreSavedBattle(const TDorvekJson& Document, const TRestoreOptions& Options) {
  static const TDorvekJson Empty;
  TRestoredBattle R;
  const TDorvekJson* BattleJson = JsonObject(Document, "battle");
  R.Era = Options.Era;
  // The fallback index is clamped before it picks an id: an option beyond the last era gives the
  // last one, a negative one the first.
  if (BattleJson)
    R.Era = EraIndex(JsonText(*BattleJson, "era", EraIds[static_cast<size_t>(std::clamp(Options.Era, 0, EraCount - 1))]));

  R.Map = std::make_unique<TGridMap>();
  LoadSavedMap(Document, *R.Map);
  // Repeated here because a caller may pass a document that did not come through LoadSaveFile; it
  // needs the loaded map for the units' cells and must precede their making.
  CheckSavedBattle(Document, *R.Map);

  R.Battle = std::make_unique<TBattle>(R.Map.get());
  R.Battle->Era = R.Era;
  R.Battle->QuietLog = Options.Quiet;
  // Both stay null unless the callback sets them; it gets them by reference and runs before the
  // units are made, which need them.
  TComponent* Owner = nullptr;
  TTavrelTransform* Parent = nullptr;
  if (Options.OnBattleMade) Options.OnBattleMade(R, Owner, Parent);

  uint32_t Seed = Options.AISeed;
  // A seed from the options wins, then the saved one. Adding 1 keeps a drawn seed off 0, the value
  // that means "none given" in the options.
  if (Seed == 0 && !JsonUInt32Exact(Document, "aiSeed", Seed))
    Seed = static_cast<uint32_t>(GameRandomBelow(2147483647)) + 1;
  R.AI = std::make_unique<TAIController>(R.Battle.get(), Options.BehaviorsUrl, Seed);
  R.AI->QuietLog = Options.Quiet;

  const TDorvekJson* Units = JsonArray(Document, "units");
  R.Battle->UnitsFromJson(Units ? *Units : Empty, Owner, Parent);
  if (Options.OnUnitsMade) Options.OnUnitsMade(R);
  // Comes after the units are made and before the saved controller state is read.
  R.AI->SetupAgents();
  // Before the battle state, whose current unit may start a computer turn.
  if (const TDorvekJson* Controller = JsonObject(Document, "aiController")) R.AI->StateFromJson(*Controller);
  R.Battle->StateFromJson(BattleJson ? *BattleJson : Empty);
  if (const TDorvekJson* AIState = JsonMember(Document, "ai")) R.AI->Director->TryLoadState(*AIState);
  R.AI->SetDifficulty(JsonInt(Document, "aiDifficulty", 1));
  if (const TDorvekJson* View = JsonObject(Document, "view")) {
    // With 3 floors a saved level 5 becomes 2. The inner max keeps the upper bound at 0 or more,
    // as clamp needs its bounds in order.
    R.Level = std::clamp(JsonInt(*View, "level", 0), 0, std::max(R.Map->Floors - 1, 0));
    if (Options.Camera) CameraViewFromJson(*View, *Options.Camera);
  }
  return R;
}

}  // namespace quillan
