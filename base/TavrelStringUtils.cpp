/*
 * Handles text as bytes: a string list with an object beside each string, a string map, counter
 * patterns, number conversions, searching, splitting, wrapping and UTF-8/UTF-16 conversion. The
 * list keeps FStrings and FObjects equally long and reports modifications through Changed, which
 * holds the notification back while an update is open. In a sorted list Find serves both lookup
 * and insertion, so the strings must stay in the order CompareStrings defines. Case is ignored by
 * folding a to z alone, through UpCase. Free functions that take or return a position count from
 * 1, and searches return 0 for not found.
 */
#include "base/TavrelStringUtils.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "base/TavrelFormat.h"

namespace tavrel {

namespace {

// Only ASCII letters are folded, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
char UpCase(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }

bool SameChars(std::string_view A, std::string_view B, bool IgnoreCase) {
  // Folding replaces byte for byte, so texts of different length cannot match in either mode.
  if (A.size() != B.size()) return false;
  if (!IgnoreCase) return A == B;
  for (size_t I = 0; I < A.size(); ++I)
    if (UpCase(A[I]) != UpCase(B[I])) return false;
  return true;
}

int CompareBytes(std::string_view A, std::string_view B, bool IgnoreCase) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    // Comparing as unsigned puts bytes from 0x80 up after ASCII, even where char is signed.
    unsigned char CA = static_cast<unsigned char>(A[I]);
    unsigned char CB = static_cast<unsigned char>(B[I]);
    if (IgnoreCase) {
      // Folding goes to upper case, which also fixes where punctuation sorts: "_" (95) comes after
      // the letters (65 to 90) when case is ignored.
      CA = static_cast<unsigned char>(UpCase(static_cast<char>(CA)));
      CB = static_cast<unsigned char>(UpCase(static_cast<char>(CB)));
    }
    if (CA != CB) return CA < CB ? -1 : 1;
  }
  // All shared bytes are equal, so the shorter text comes first: "ab" before "abc".
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

// The lines of a text: CR, LF or CR LF end a line, a final line break adds no empty line.
template <class F>
void ForEachLine(std::string_view S, F&& Fn) {
  size_t Start = 0;
  size_t I = 0;
  while (I < S.size()) {
    const char C = S[I];
    if (C == '\r' || C == '\n') {
      Fn(S.substr(Start, I - Start));
      // CR LF is consumed as one break; otherwise the LF would produce an extra empty line.
      if (C == '\r' && I + 1 < S.size() && S[I + 1] == '\n') ++I;
      ++I;
      Start = I;
    } else {
      ++I;
    }
  }
  if (Start < S.size()) Fn(S.substr(Start));
}

// Pascal's Copy: Count characters from the 1-based Index; safe for any arguments.
std::string Copy(std::string_view S, int64_t Index, int64_t Count) {
  // Raising Index does not shorten Count: Index -1 with Count 2 still gives the first two
  // characters. StrRange handles this differently.
  if (Index < 1) Index = 1;
  const int64_t Len = static_cast<int64_t>(S.size());
  if (Index > Len || Count <= 0) return std::string();
  // Len - Index + 1 characters remain from Index on. For "abcde", Index 4 and Count 10, Count
  // becomes 2. Comparing this way avoids adding Index and Count, which could overflow.
  if (Count > Len - Index + 1) Count = Len - Index + 1;
  return std::string(S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
}

template <class T>
bool TryStrToIntegral(std::string_view S, T& Value) {
  size_t I = 0;
  while (I < S.size() && S[I] == ' ') ++I;
  // std::from_chars does not accept a leading "+", so it is skipped here. The following check
  // rejects "+-5", which would otherwise be read as -5.
  if (I < S.size() && S[I] == '+') {
    ++I;
    if (I < S.size() && S[I] == '-') return false;
  }
  if (I >= S.size()) return false;
  const char* First = S.data() + I;
  const char* Last = S.data() + S.size();
  T Result{};
  const auto R = std::from_chars(First, Last, Result, 10);
  // The number must fit T and reach the end of the text, so "12 " and "12x" fail although leading
  // spaces are allowed. Value is left untouched on failure.
  if (R.ec != std::errc() || R.ptr != Last) return false;
  Value = Result;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TTavrelStringList

TTavrelStringList::TTavrelStringList(const TTavrelStringList& Source)
    : FStrings(Source.FStrings),
      FObjects(Source.FObjects),
      FCaseSensitive(Source.FCaseSensitive),
      FSorted(Source.FSorted),
      FDuplicates(Source.FDuplicates),
      FLineBreak(Source.FLineBreak),
      FDelimiter(Source.FDelimiter),
      FQuoteChar(Source.FQuoteChar),
      FStrictDelimiter(Source.FStrictDelimiter),
      FNameValueSeparator(Source.FNameValueSeparator) {}

// Copies contents and settings as they are, without Add, so order and duplicates arrive exactly as
// in Source. OnChange and the state of an open update stay those of the receiving list. Assign, in
// contrast, keeps the receiver's settings.
TTavrelStringList& TTavrelStringList::operator=(const TTavrelStringList& Source) {
  if (this != &Source) {
    FCaseSensitive = Source.FCaseSensitive;
    FSorted = Source.FSorted;
    FDuplicates = Source.FDuplicates;
    FLineBreak = Source.FLineBreak;
    FDelimiter = Source.FDelimiter;
    FQuoteChar = Source.FQuoteChar;
    FStrictDelimiter = Source.FStrictDelimiter;
    FNameValueSeparator = Source.FNameValueSeparator;
    FStrings = Source.FStrings;
    FObjects = Source.FObjects;
    Changed();
  }
  return *this;
}

void TTavrelStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(Format("List index (%d) out of bounds", Index));
}

void TTavrelStringList::Changed() {
  // Inside an update the change is just remembered, so many modifications lead to a single
  // OnChange from the outermost EndUpdate.
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChange) OnChange();
}

void TTavrelStringList::EndUpdate() {
  // A surplus EndUpdate is ignored because the count is tested before it is lowered.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
    // The flag is cleared before the handler runs, so an update opened by the handler starts with
    // a clear one.
    FChangedInUpdate = false;
    Changed();
  }
}

void TTavrelStringList::SetCount(int32_t N) {
  if (N < 0) throw EStringListError(Format("List count (%d) out of bounds", N));
  if (N == Count()) return;
  // Growing adds empty strings with null objects, and shrinking drops items from the end. Both
  // vectors must be resized together.
  FStrings.resize(static_cast<size_t>(N));
  FObjects.resize(static_cast<size_t>(N), nullptr);
  Changed();
}

void TTavrelStringList::SetCapacity(int32_t N) {
  // Capacity may not go below the current count. Contents do not change, so OnChange is not
  // called.
  if (N < Count()) throw EStringListError(Format("List capacity (%d) exceeded.", N));
  FStrings.reserve(static_cast<size_t>(N));
  FObjects.reserve(static_cast<size_t>(N));
}

void TTavrelStringList::Clear() {
  // Clearing an empty list is no change and sends no notification.
  if (FStrings.empty()) return;
  FStrings.clear();
  FObjects.clear();
  Changed();
}

const std::string& TTavrelStringList::Strings(int32_t Index) const {
  CheckIndex(Index);
  return FStrings[static_cast<size_t>(Index)];
}

void TTavrelStringList::SetStrings(int32_t Index, const std::string& Value) {
  // Overwriting in place could break the order that the binary search in Find relies on. SetValues
  // therefore deletes and adds again in a sorted list.
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(Index);
  FStrings[static_cast<size_t>(Index)] = Value;
  Changed();
}

void* TTavrelStringList::Objects(int32_t Index) const {
  CheckIndex(Index);
  return FObjects[static_cast<size_t>(Index)];
}

void TTavrelStringList::SetObjects(int32_t Index, void* Value) {
  // This is allowed in a sorted list too, because CompareStrings looks at strings alone.
  CheckIndex(Index);
  FObjects[static_cast<size_t>(Index)] = Value;
  Changed();
}

// Callers have already checked or computed Index, which may run from 0 to Count(); Count()
// appends. Both vectors get their entry before Changed runs, so a handler sees them in step.
void TTavrelStringList::InsertItem(int32_t Index, const std::string& S, void* Object) {
  FStrings.insert(FStrings.begin() + Index, S);
  FObjects.insert(FObjects.begin() + Index, Object);
  Changed();
}

int32_t TTavrelStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int32_t TTavrelStringList::AddObject(const std::string& S, void* Object) {
  int32_t Index = Count();
  if (FSorted) {
    // Find sets Index to the insertion place whether or not S is present. An accepted duplicate
    // thus goes in front of its equals. An unsorted list appends and does not consult FDuplicates.
    if (Find(S, Index)) {
      // The existing item keeps its own object; the one passed in is not stored.
      if (FDuplicates == dupIgnore) return Index;
      if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  InsertItem(Index, S, Object);
  return Index;
}

void TTavrelStringList::Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TTavrelStringList::InsertObject(int32_t Index, const std::string& S, void* Object) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  // Unlike CheckIndex, this accepts Index equal to Count(), which appends.
  if (Index < 0 || Index > Count()) throw EStringListError(Format("List index (%d) out of bounds", Index));
  InsertItem(Index, S, Object);
}

void TTavrelStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  FStrings.erase(FStrings.begin() + Index);
  FObjects.erase(FObjects.begin() + Index);
  Changed();
}

void TTavrelStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FStrings[static_cast<size_t>(Index1)], FStrings[static_cast<size_t>(Index2)]);
  std::swap(FObjects[static_cast<size_t>(Index1)], FObjects[static_cast<size_t>(Index2)]);
  Changed();
}

void TTavrelStringList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  // NewIndex is the final position, counted after the item has been taken out. Moving 0 to 2 in A,
  // B, C, D first leaves B, C, D and then gives B, C, A, D.
  std::string S = std::move(FStrings[static_cast<size_t>(CurIndex)]);
  void* O = FObjects[static_cast<size_t>(CurIndex)];
  FStrings.erase(FStrings.begin() + CurIndex);
  FObjects.erase(FObjects.begin() + CurIndex);
  FStrings.insert(FStrings.begin() + NewIndex, std::move(S));
  FObjects.insert(FObjects.begin() + NewIndex, O);
  Changed();
}

int TTavrelStringList::CompareStrings(std::string_view A, std::string_view B) const {
  return CompareBytes(A, B, !FCaseSensitive);
}

int32_t TTavrelStringList::IndexOf(std::string_view S) const {
  if (FSorted) {
    // A sorted list is searched by halving, an unsorted one from the front. Either way the first
    // match is returned, under the list's own case rule.
    int32_t Index;
    return Find(S, Index) ? Index : -1;
  }
  for (size_t I = 0; I < FStrings.size(); ++I)
    if (SameChars(FStrings[I], S, !FCaseSensitive)) return static_cast<int32_t>(I);
  return -1;
}

int32_t TTavrelStringList::IndexOfObject(const void* Object) const {
  for (size_t I = 0; I < FObjects.size(); ++I)
    if (FObjects[I] == Object) return static_cast<int32_t>(I);
  return -1;
}

bool TTavrelStringList::Find(std::string_view S, int32_t& Index) const {
  // The first position whose string is not less than S.
  int32_t Lo = 0, Hi = Count();
  // Everything before Lo is less than S, and everything from Hi on is not. Looking for "d" in a,
  // c, e: Mid 1 is less, so Lo becomes 2; Mid 2 is not, so Hi becomes 2. Index is 2 and the result
  // false.
  while (Lo < Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    if (CompareStrings(FStrings[static_cast<size_t>(Mid)], S) < 0)
      Lo = Mid + 1;
    else
      Hi = Mid;
  }
  // Index is set even when S is missing, since AddObject inserts there. Among equal strings it is
  // the first.
  Index = Lo;
  return Lo < Count() && CompareStrings(FStrings[static_cast<size_t>(Lo)], S) == 0;
}

void TTavrelStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // The case rule is part of the order: "B" comes before "a" when case counts and after it when it
  // does not. Without sorting again, Find would search a list in the wrong order.
  if (FSorted) Sort();
}

void TTavrelStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Existing strings are put in order before the flag makes IndexOf and AddObject depend on it.
  // Sorting removes nothing, so duplicates already present stay. Turning the flag off leaves the
  // order as it is.
  if (Value) Sort();
  FSorted = Value;
}

void TTavrelStringList::Sort() {
  CustomSort([](const TTavrelStringList& L, int32_t A, int32_t B) {
    return L.CompareStrings(L.FStrings[static_cast<size_t>(A)], L.FStrings[static_cast<size_t>(B)]);
  });
}

void TTavrelStringList::CustomSort(int (*Compare)(const TTavrelStringList& List, int32_t Index1, int32_t Index2)) {
  if (Count() < 2) return;
  // Compare receives positions in this list, so the strings must stay in place while sorting; a
  // list of indexes is sorted instead. For c, a, b the order becomes 1, 2, 0.
  std::vector<int32_t> Order(FStrings.size());
  std::iota(Order.begin(), Order.end(), 0);
  // The stable sort keeps items that compare equal in their previous relative order. Compare must
  // be consistent, with a negative result meaning that the first goes before the second.
  std::stable_sort(Order.begin(), Order.end(),
                   [&](int32_t A, int32_t B) { return Compare(*this, A, B) < 0; });
  std::vector<std::string> Strings;
  std::vector<void*> Objects;
  Strings.reserve(Order.size());
  Objects.reserve(Order.size());
  for (int32_t I : Order) {
    // Strings can be moved out now because Compare is not called any more. Each object follows its
    // string.
    Strings.push_back(std::move(FStrings[static_cast<size_t>(I)]));
    Objects.push_back(FObjects[static_cast<size_t>(I)]);
  }
  FStrings = std::move(Strings);
  FObjects = std::move(Objects);
  Changed();
}

std::string TTavrelStringList::Text() const {
  std::string Result;
  for (const std::string& S : FStrings) {
    Result += S;
    // The last string gets a line break too. SetText adds no empty line for it, so the list
    // survives the round trip if no string contains a line break of its own.
    Result += FLineBreak;
  }
  return Result;
}

void TTavrelStringList::SetText(std::string_view Value) {
  BeginUpdate();
  Clear();
  // Lines go through Add, so a sorted list orders them and applies FDuplicates. Value must not
  // view this list's own strings, since Clear has already run.
  ForEachLine(Value, [&](std::string_view Line) { Add(std::string(Line)); });
  EndUpdate();
}

std::string TTavrelStringList::DelimitedTextWith(char Delim, char Quote, bool Strict) const {
  // Without the quotes, a list holding one empty string would look the same as an empty list.
  if (Count() == 1 && FStrings[0].empty()) return std::string(2, Quote);
  auto NeedsQuoting = [&](const std::string& S) {
    for (char C : S)
      if (C == Quote || C == Delim || (!Strict && static_cast<unsigned char>(C) <= ' ')) return true;
    return false;
  };
  std::string Result;
  for (size_t I = 0; I < FStrings.size(); ++I) {
    if (I > 0) Result += Delim;
    const std::string& S = FStrings[I];
    if (!NeedsQuoting(S)) {
      Result += S;
      continue;
    }
    Result += Quote;
    for (char C : S) {
      // A quote inside a quoted string is doubled, so a"b is written as "a""b" when the quote
      // character is ".
      if (C == Quote) Result += Quote;
      Result += C;
    }
    Result += Quote;
  }
  return Result;
}

void TTavrelStringList::SetDelimitedTextWith(std::string_view Value, char Delim, char Quote, bool Strict) {
  BeginUpdate();
  Clear();
  // In strict mode spaces belong to the items, and Delim alone separates them.
  auto IsSpace = [&](char C) { return !Strict && static_cast<unsigned char>(C) <= ' '; };
  const size_t N = Value.size();
  size_t I = 0;
  // Each round reads one item and the delimiter after it. When not Strict, blanks separate as
  // well: a, "b,c" d gives the three items a, then b,c and then d.
  while (I < N) {
    while (I < N && IsSpace(Value[I])) ++I;
    if (I >= N) break;
    std::string Item;
    if (Value[I] == Quote) {
      ++I;
      while (I < N) {
        if (Value[I] == Quote) {
          // Two quotes in a row stand for one quote in the item. A single one closes the quoted
          // part, and a part that is not closed runs to the end of the text.
          if (I + 1 < N && Value[I + 1] == Quote) {
            Item += Quote;
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        Item += Value[I++];
      }
    }
    while (I < N && Value[I] != Delim && !IsSpace(Value[I])) Item += Value[I++];
    // Text directly after a closing quote has joined the same item, so "a"b gives ab. Empty items
    // are added as well: a,,b gives three.
    Add(Item);
    while (I < N && IsSpace(Value[I])) ++I;
    if (I < N && Value[I] == Delim) {
      ++I;
      if (I >= N) Add(std::string());  // a final delimiter ends an empty item
    }
  }
  EndUpdate();
}

std::string TTavrelStringList::DelimitedText() const {
  return DelimitedTextWith(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TTavrelStringList::SetDelimitedText(std::string_view Value) {
  SetDelimitedTextWith(Value, FDelimiter, FQuoteChar, FStrictDelimiter);
}

std::string TTavrelStringList::CommaText() const { return DelimitedTextWith(',', '"', false); }

void TTavrelStringList::SetCommaText(std::string_view Value) { SetDelimitedTextWith(Value, ',', '"', false); }

std::string TTavrelStringList::Names(int32_t Index) const {
  const std::string& S = Strings(Index);
  // The split is at the first separator, so with "=" the entry a=b=c has the name a and the value
  // b=c. An entry without a separator has an empty name here and an empty value in ValueFromIndex.
  const size_t P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(0, P);
}

std::string TTavrelStringList::ValueFromIndex(int32_t Index) const {
  const std::string& S = Strings(Index);
  const size_t P = S.find(FNameValueSeparator);
  return P == std::string::npos ? std::string() : S.substr(P + 1);
}

int32_t TTavrelStringList::IndexOfName(std::string_view Name) const {
  // The scan is linear even in a sorted list, because the order covers whole entries and not just
  // names. Entries without a separator are skipped, even when Name is empty.
  for (size_t I = 0; I < FStrings.size(); ++I) {
    const std::string& S = FStrings[I];
    const size_t P = S.find(FNameValueSeparator);
    if (P != std::string::npos && SameChars(std::string_view(S).substr(0, P), Name, !FCaseSensitive))
      return static_cast<int32_t>(I);
  }
  return -1;
}

std::string TTavrelStringList::Values(std::string_view Name) const {
  const int32_t I = IndexOfName(Name);
  // A missing name and an entry with nothing after the separator both give an empty string;
  // IndexOfName tells them apart.
  return I == -1 ? std::string() : ValueFromIndex(I);
}

void TTavrelStringList::SetValues(std::string_view Name, const std::string& Value) {
  const int32_t I = IndexOfName(Name);
  // Setting an empty value removes the first entry with that name, or does nothing if there is
  // none.
  if (Value.empty()) {
    if (I != -1) Delete(I);
    return;
  }
  const std::string Entry = std::string(Name) + FNameValueSeparator + Value;
  if (I == -1) {
    Add(Entry);
  } else if (FSorted) {
    // The new text may belong at another position, and SetStrings refuses sorted lists. The
    // entry's object is dropped on this path, whereas SetStrings keeps it. Outside an update
    // OnChange is called for both steps.
    Delete(I);
    Add(Entry);
  } else {
    SetStrings(I, Entry);
  }
}

void TTavrelStringList::AddMultiLine(std::string_view S) {
  // ForEachLine reports no line for empty text, so the empty string is added explicitly.
  if (S.empty()) {
    Add(std::string());
    return;
  }
  BeginUpdate();
  ForEachLine(S, [&](std::string_view Line) { Add(std::string(Line)); });
  EndUpdate();
}

void TTavrelStringList::AddRange(const TTavrelStringList& Source) {
  if (&Source == this) {
    // Adding a list to itself would extend the very vectors being read and move the loop's end, so
    // a copy serves as the source.
    const TTavrelStringList Copy(Source);
    AddRange(Copy);
    return;
  }
  BeginUpdate();
  // The objects come along, while sorting and duplicate handling follow this list's settings and
  // not those of Source.
  for (int32_t I = 0; I < Source.Count(); ++I)
    AddObject(Source.FStrings[static_cast<size_t>(I)], Source.FObjects[static_cast<size_t>(I)]);
  EndUpdate();
}

void TTavrelStringList::AddArray(const std::vector<std::string>& Items) {
  BeginUpdate();
  for (const std::string& S : Items) Add(S);
  EndUpdate();
}

void TTavrelStringList::AddArray(std::initializer_list<std::string> Items) {
  BeginUpdate();
  for (const std::string& S : Items) Add(S);
  EndUpdate();
}

void TTavrelStringList::AssignArray(const std::vector<std::string>& Items) {
  BeginUpdate();
  Clear();
  // AddArray opens and closes an update of its own inside this one, so OnChange waits for the
  // outer EndUpdate.
  AddArray(Items);
  EndUpdate();
}

void TTavrelStringList::AssignArray(std::initializer_list<std::string> Items) {
  BeginUpdate();
  Clear();
  AddArray(Items);
  EndUpdate();
}

void TTavrelStringList::Assign(const TTavrelStringList& Source) {
  // Without this test Clear would empty the source before it is read.
  if (&Source == this) return;
  BeginUpdate();
  Clear();
  AddRange(Source);
  EndUpdate();
}

// Compares strings in order under this list's case rule, not that of Other, so swapping the two
// lists can change the answer. Objects and settings are not compared.
bool TTavrelStringList::Equals(const TTavrelStringList& Other) const {
  if (Count() != Other.Count()) return false;
  for (size_t I = 0; I < FStrings.size(); ++I)
    if (!SameChars(FStrings[I], Other.FStrings[I], !FCaseSensitive)) return false;
  return true;
}

// Byte for byte, regardless of either list's case rule.
bool TTavrelStringList::EqualsExactly(const TTavrelStringList& Other) const { return FStrings == Other.FStrings; }

// ---------------------------------------------------------------------------------------------
// TStringStringMap

void TStringStringMap::Add(const std::string& Key, const std::string& Value) {
  // emplace leaves an existing entry as it was, so the old value is still there after the
  // exception.
  if (!FMap.emplace(Key, Value).second) throw EListError("Duplicate key \"" + Key + "\" in the map");
}

bool TStringStringMap::TryGetValue(const std::string& Key, std::string& Value) const {
  const auto It = FMap.find(Key);
  // Value is not touched when the key is missing, so a caller can set a default beforehand.
  if (It == FMap.end()) return false;
  Value = It->second;
  return true;
}

const std::string& TStringStringMap::Items(const std::string& Key) const {
  const auto It = FMap.find(Key);
  if (It == FMap.end()) throw EListError("Key \"" + Key + "\" not found in the map");
  return It->second;
}

void TStringStringMap::Assign(const TStringStringMap& Source) {
  // Clearing first would lose the contents if Source were this map.
  if (&Source == this) return;
  FMap.clear();
  for (const auto& [K, V] : Source.FMap) PutValue(K, V);
}

void TStringStringMap::SetKeepingPrevious(const std::string& Key, const std::string& Value) {
  const auto It = FMap.find(Key);
  // If "color" holds red and becomes blue, "color-previous" gets red and "color" gets blue.
  // Setting the same value again leaves the remembered one alone, and a further change overwrites
  // it.
  if (It != FMap.end() && It->second != Value) {
    // The old value is copied out before PutValue modifies the map it lives in.
    const std::string Previous = It->second;
    PutValue(Key + "-previous", Previous);
  }
  PutValue(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Counter patterns

std::string TRegExprCounter::Replace(std::string_view Digits) {
  // Digits is the minimum width, not the number to print. The callers pass digits alone, but a
  // width beyond the int32_t range still makes StrToInt throw EConvertError.
  const int32_t MinLength = StrToInt(Digits);
  ++ReplacementsDone;
  return IntToStrZeroPad(Counter, MinLength);
}

std::string ApplyCounterPatternEx(const std::string& S, int32_t Counter, bool AllowOldPercentSyntax,
                                  int32_t& ReplacementsDone) {
  // The count is set on each path, including the return for empty input.
  ReplacementsDone = 0;
  if (S.empty()) return std::string();
  static constexpr std::string_view Prefix = "@counter(";
  TRegExprCounter R;
  R.Counter = Counter;
  std::string Result;
  size_t I = 0;
  while (I < S.size()) {
    const size_t P = S.find(Prefix, I);
    if (P == std::string::npos) break;
    size_t J = P + Prefix.size();
    const size_t DigitsStart = J;
    while (J < S.size() && S[J] >= '0' && S[J] <= '9') ++J;
    // A match needs at least one digit and the closing parenthesis. In "@counter(@counter(2)" the
    // first prefix fails, its "@" is copied, and the search then finds the second one.
    if (J > DigitsStart && J < S.size() && S[J] == ')') {
      // First the text between the last match and this one, then the number. With Counter 7,
      // "img@counter(4)" gives "img0007".
      Result.append(S, I, P - I);
      Result += R.Replace(std::string_view(S).substr(DigitsStart, J - DigitsStart));
      I = J + 1;
    } else {
      Result.append(S, I, P + 1 - I);  // no match here: go on after the "@"
      I = P + 1;
    }
  }
  // Adds what follows the last match, or the whole of S if there was none.
  Result.append(S, I, std::string::npos);
  ReplacementsDone = R.ReplacementsDone;
  // The percent form is a fallback: once one "@counter(...)" has been replaced, a "%d" in the same
  // text stays as it is.
  if (ReplacementsDone > 0 || !AllowOldPercentSyntax) return Result;

  // The old percent form, over the input.
  Result.clear();
  const size_t N = S.size();
  I = 0;
  while (I < N) {
    const char C = S[I];
    if (C != '%' || I + 1 >= N) {
      Result += C;
      ++I;
      continue;
    }
    // An escaped percent sign is not counted as a replacement, so "100%%" gives "100%" with a
    // count of 0.
    if (S[I + 1] == '%') {
      Result += '%';
      I += 2;
      continue;
    }
    if (S[I + 1] == 'd') {
      Result += IntToStr(Counter);
      ++ReplacementsDone;
      I += 2;
      continue;
    }
    size_t J = I + 1;
    while (J < N && S[J] >= '0' && S[J] <= '9') ++J;
    // For "%4d" at I = 0, J stops at 2 on the "d" and the width is the one character between.
    // Without a digit or the "d", the percent sign is copied below.
    if (J > I + 1 && J < N && S[J] == 'd') {
      Result += IntToStrZeroPad(Counter, StrToInt(std::string_view(S).substr(I + 1, J - I - 1)));
      ++ReplacementsDone;
      I = J + 1;
      continue;
    }
    Result += C;  // "%" and any other character: kept as they are
    ++I;
  }
  return Result;
}

std::string ApplyCounterPattern(const std::string& S, int32_t Counter, bool AllowOldPercentSyntax) {
  int32_t Done;
  return ApplyCounterPatternEx(S, Counter, AllowOldPercentSyntax, Done);
}

bool HasCounterPattern(const std::string& S, bool AllowOldPercentSyntax) {
  if (S.find("@counter") == std::string::npos) return false;
  int32_t Done;
  // Runs the substitution for its count alone and throws the text away, so the counter value does
  // not matter.
  ApplyCounterPatternEx(S, 0, AllowOldPercentSyntax, Done);
  return Done > 0;
}

// ---------------------------------------------------------------------------------------------
// Basic conversions

std::string UpperCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = UpCase(C);
  return R;
}

std::string LowerCase(std::string_view S) {
  std::string R(S);
  for (char& C : R) C = LowerCaseChar(C);
  return R;
}

bool SameText(std::string_view A, std::string_view B) { return SameChars(A, B, true); }

std::string Trim(std::string_view S) { return std::string(TrimView(S)); }

std::string_view TrimView(std::string_view S) {
  // Bytes up to the space count as blank, including tabs, line breaks and other control
  // characters. The unsigned cast keeps bytes from 0x80 up from looking negative and being
  // trimmed. The result is a view into S and must not outlive its storage.
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return S.substr(B, E - B);
}

std::string TrimLeft(std::string_view S) {
  size_t I = 0;
  while (I < S.size() && static_cast<unsigned char>(S[I]) <= ' ') ++I;
  return std::string(S.substr(I));
}

std::string TrimRight(std::string_view S) {
  size_t N = S.size();
  while (N > 0 && static_cast<unsigned char>(S[N - 1]) <= ' ') --N;
  return std::string(S.substr(0, N));
}

bool TryStrToInt(std::string_view S, int32_t& Value) { return TryStrToIntegral(S, Value); }
bool TryStrToInt64(std::string_view S, int64_t& Value) { return TryStrToIntegral(S, Value); }

int32_t StrToInt(std::string_view S) {
  int32_t V;
  // Empty, malformed and out-of-range text all end in this same exception.
  if (!TryStrToInt(S, V)) throw EConvertError("\"" + std::string(S) + "\" is an invalid integer");
  return V;
}

int64_t StrToInt64(std::string_view S) {
  int64_t V;
  if (!TryStrToInt64(S, V)) throw EConvertError("\"" + std::string(S) + "\" is an invalid integer");
  return V;
}

int32_t StrToIntDef(std::string_view S, int32_t Default) {
  int32_t V;
  // Default also covers numbers that do not fit, not just text that is no number.
  return TryStrToInt(S, V) ? V : Default;
}

// ---------------------------------------------------------------------------------------------
// Prefixes and suffixes

bool HasPrefix(std::string_view Prefix, std::string_view S, bool IgnoreCase) {
  // An empty prefix matches any text. The length test comes first so that a short S is rejected
  // without comparing characters.
  return S.size() >= Prefix.size() && SameChars(S.substr(0, Prefix.size()), Prefix, IgnoreCase);
}

bool HasSuffix(std::string_view Suffix, std::string_view S, bool IgnoreCase) {
  // The length test must come first: the subtraction is unsigned and would wrap around for a
  // suffix longer than S.
  return S.size() >= Suffix.size() && SameChars(S.substr(S.size() - Suffix.size()), Suffix, IgnoreCase);
}

std::string StripPrefix(std::string_view Prefix, std::string_view S, bool IgnoreCase) {
  // Removes one occurrence at most: stripping "a" from "aab" gives "ab".
  return std::string(HasPrefix(Prefix, S, IgnoreCase) ? S.substr(Prefix.size()) : S);
}

std::string StripSuffix(std::string_view Suffix, std::string_view S, bool IgnoreCase) {
  return std::string(HasSuffix(Suffix, S, IgnoreCase) ? S.substr(0, S.size() - Suffix.size()) : S);
}

bool HasPrefixAndSuffix(std::string_view Prefix, std::string_view Suffix, std::string_view S, bool IgnoreCase) {
  // The summed lengths rule out an overlap. "aba" starts with "ab" and ends with "ba", but 3 is
  // less than 4, so the two do not both fit.
  return S.size() >= Prefix.size() + Suffix.size() && HasPrefix(Prefix, S, IgnoreCase) &&
         HasSuffix(Suffix, S, IgnoreCase);
}

std::string StripPrefixAndSuffix(std::string_view Prefix, std::string_view Suffix, std::string_view S,
                                 bool IgnoreCase) {
  // Both ends are removed or neither is.
  if (!HasPrefixAndSuffix(Prefix, Suffix, S, IgnoreCase)) return std::string(S);
  return std::string(S.substr(Prefix.size(), S.size() - Prefix.size() - Suffix.size()));
}

// ---------------------------------------------------------------------------------------------
// Positions and characters

std::string StrFromPos(std::string_view S, int64_t Pos) {
  // The count is larger than any possible remainder, and Copy cuts it to what is there.
  return Copy(S, Pos, static_cast<int64_t>(S.size()) + 1);
}

std::string StrRange(std::string_view S, int64_t First, int64_t Last) {
  if (Last < First) return std::string();
  // Both ends are inclusive, and raising First shortens the range: -1 to 3 becomes 1 to 3, three
  // characters. If Last is below 1, the count passed to Copy is not positive and the result is
  // empty.
  if (First < 1) First = 1;
  return Copy(S, First, Last - First + 1);
}

std::string LastChars(std::string_view S, int64_t N) {
  if (N <= 0) return std::string();
  // Asking for more characters than S has returns all of it.
  if (N >= static_cast<int64_t>(S.size())) return std::string(S);
  return std::string(S.substr(S.size() - static_cast<size_t>(N)));
}

bool CharAtPosIs(std::string_view S, int64_t Pos, char C) {
  // Positions outside 1 to the length give false instead of reading out of bounds.
  return Pos >= 1 && Pos <= static_cast<int64_t>(S.size()) && S[static_cast<size_t>(Pos - 1)] == C;
}

bool CharAtPosInSet(std::string_view S, int64_t Pos, const TSetOfChars& Chars) {
  return Pos >= 1 && Pos <= static_cast<int64_t>(S.size()) && Chars.Contains(S[static_cast<size_t>(Pos - 1)]);
}

int64_t FirstPosOfChars(const TSetOfChars& Chars, std::string_view S) {
  for (size_t I = 0; I < S.size(); ++I)
    if (Chars.Contains(S[I])) return static_cast<int64_t>(I) + 1;
  return 0;
}

int64_t LastPosOfChars(const TSetOfChars& Chars, std::string_view S) {
  for (size_t I = S.size(); I > 0; --I)
    if (Chars.Contains(S[I - 1])) return static_cast<int64_t>(I);
  return 0;
}

int64_t LastPosOfChar(char C, std::string_view S) {
  const size_t P = S.rfind(C);
  return P == std::string_view::npos ? 0 : static_cast<int64_t>(P) + 1;
}

int64_t CountCharsInSet(std::string_view S, const TSetOfChars& Chars) {
  int64_t N = 0;
  for (char C : S)
    if (Chars.Contains(C)) ++N;
  return N;
}

std::string DeleteChars(std::string_view S, const TSetOfChars& Chars) {
  std::string R;
  R.reserve(S.size());
  for (char C : S)
    if (!Chars.Contains(C)) R += C;
  return R;
}

std::string ReplaceCharsInSet(std::string_view S, const TSetOfChars& Chars, char NewChar) {
  std::string R(S);
  for (char& C : R)
    if (Chars.Contains(C)) C = NewChar;
  return R;
}

std::string ReplaceChar(std::string_view S, char FromChar, char ToChar) {
  std::string R(S);
  for (char& C : R)
    if (C == FromChar) C = ToChar;
  return R;
}

void ReplaceInPlace(std::string& S, std::string_view From, std::string_view To, bool IgnoreCase) {
  if (From.empty() || S.size() < From.size()) return;
  std::string R;
  size_t I = 0;
  bool Any = false;
  while (I + From.size() <= S.size()) {
    // Matches are taken from left to right without overlap, and the inserted text is not searched
    // again: replacing "aa" by "b" turns "aaa" into "ba".
    if (SameChars(std::string_view(S).substr(I, From.size()), From, IgnoreCase)) {
      R += To;
      I += From.size();
      Any = true;
    } else {
      R += S[I++];
    }
  }
  // Without a match S is not assigned at all.
  if (!Any) return;
  // The loop stops when fewer characters than From remain; they are appended here.
  R.append(S, I, std::string::npos);
  S = std::move(R);
}

std::string ReplaceAllPatterns(std::string_view S, const std::vector<std::string>& Patterns,
                               const std::vector<std::string>& Values, bool IgnoreCase) {
  if (Patterns.size() != Values.size()) throw Exception("Amount of search and replace strings don't match");
  std::string R;
  size_t I = 0;
  while (I < S.size()) {
    bool Matched = false;
    // At a given position the earlier pattern wins. Replacements are not searched again, so
    // swapping "a" and "b" turns "ab" into "ba".
    for (size_t P = 0; P < Patterns.size(); ++P) {
      const std::string& Pattern = Patterns[P];
      // An empty pattern would match without moving forward, and one that reaches past the end
      // cannot match.
      if (Pattern.empty() || I + Pattern.size() > S.size()) continue;
      if (SameChars(S.substr(I, Pattern.size()), Pattern, IgnoreCase)) {
        R += Values[P];
        I += Pattern.size();
        Matched = true;
        // the later patterns are tried at the new position
        if (I >= S.size()) break;
      }
    }
    if (!Matched) R += S[I++];
  }
  return R;
}

// ---------------------------------------------------------------------------------------------
// Tokens, splitting and joining

std::string TakeNextToken(std::string_view S, int64_t& Pos, const TSetOfChars& Delimiters) {
  const int64_t Len = static_cast<int64_t>(S.size());
  // Pos is 1-based and is both input and output, so a caller starts at 1 and passes the same
  // variable again for the next token.
  if (Pos < 1) Pos = 1;
  while (Pos <= Len && Delimiters.Contains(S[static_cast<size_t>(Pos - 1)])) ++Pos;
  // Tokens have at least one character, so an empty result means that nothing but delimiters was
  // left.
  if (Pos > Len) return std::string();
  const int64_t Start = Pos;
  while (Pos <= Len && !Delimiters.Contains(S[static_cast<size_t>(Pos - 1)])) ++Pos;
  std::string Token(S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(Pos - Start)));
  // Steps over the delimiter that ended the token. For ",,ab,c" the token starts at 3, the scan
  // stops at 5, and Pos becomes 6, where "c" begins.
  ++Pos;
  return Token;
}

std::string TakeTokenFrom(std::string_view S, int64_t Pos, const TSetOfChars& Delimiters) {
  // Pos is a copy here, so the caller's position does not move.
  return TakeNextToken(S, Pos, Delimiters);
}

std::unique_ptr<TTavrelStringList> SplitIntoTokens(std::string_view S, const TSetOfChars& Delimiters) {
  auto Result = std::make_unique<TTavrelStringList>();
  int64_t Pos = 1;
  for (;;) {
    std::string Token = TakeNextToken(S, Pos, Delimiters);
    // Runs of delimiters count as one, so the list has no empty items. SplitString keeps them.
    if (Token.empty()) break;
    Result->Add(Token);
  }
  return Result;
}

std::unique_ptr<TTavrelStringList> SplitString(std::string_view S, char Delimiter) {
  auto Result = std::make_unique<TTavrelStringList>();
  size_t Pos = 0;
  for (;;) {
    if (Pos > S.size()) break;
    // Here the text is empty or has just ended in a delimiter, so one more empty item follows:
    // "a,b," gives three. The result has one item more than S has delimiters.
    if (Pos == S.size()) {
      Result->Add(std::string());
      break;
    }
    const size_t D = S.find(Delimiter, Pos);
    if (D == std::string_view::npos) {
      Result->Add(std::string(S.substr(Pos)));
      break;
    }
    Result->Add(std::string(S.substr(Pos, D - Pos)));
    Pos = D + 1;
  }
  return Result;
}

std::string JoinStrings(const std::vector<std::string>& Items, char Delimiter) {
  std::string R;
  for (size_t I = 0; I < Items.size(); ++I) {
    // The delimiter goes between items and empty items keep theirs, so SplitString can undo this
    // for a non-empty list whose items do not contain the delimiter.
    if (I > 0) R += Delimiter;
    R += Items[I];
  }
  return R;
}

std::string JoinStrings(std::initializer_list<std::string_view> Items, char Delimiter) {
  std::string R;
  bool First = true;
  for (std::string_view S : Items) {
    // Testing the position rather than whether R is empty keeps the delimiter after a leading
    // empty item.
    if (!First) R += Delimiter;
    R += S;
    First = false;
  }
  return R;
}

std::string JoinStringList(const TTavrelStringList& List, std::string_view Delimiter) {
  std::string R;
  for (int32_t I = 0; I < List.Count(); ++I) {
    if (I > 0) R += Delimiter;
    R += List[I];
  }
  return R;
}

std::string AppendWithSeparator(std::string_view S, std::string_view Separator, std::string_view Part) {
  // The separator is left out only when S is empty; an empty Part still leaves it at the end.
  if (S.empty()) return std::string(Part);
  std::string R(S);
  R += Separator;
  R += Part;
  return R;
}

std::string StripTrailingNewline(std::string_view S) {
  // Removes a single line break, with CR LF tested first so that no CR is left behind. A lone CR
  // at the end stays.
  if (S.size() >= 2 && S.substr(S.size() - 2) == "\r\n") return std::string(S.substr(0, S.size() - 2));
  if (!S.empty() && S.back() == '\n') return std::string(S.substr(0, S.size() - 1));
  return std::string(S);
}

// Without a "#", find returns npos and substr takes the whole text.
std::string StripFromHash(std::string_view S) { return std::string(S.substr(0, S.find('#'))); }

// ---------------------------------------------------------------------------------------------
// Numbers and characters

std::string PadLeft(std::string_view S, int64_t Length, char C) {
  std::string R;
  // The length is compared as signed, so a zero or negative Length adds nothing. Text that is
  // already longer is not cut.
  if (Length > static_cast<int64_t>(S.size())) R.assign(static_cast<size_t>(Length) - S.size(), C);
  R += S;
  return R;
}

std::string IntToStrZeroPad(int32_t Value, int64_t MinLength) { return ZeroPad(IntToStr(Value), MinLength); }

std::string IntToStrBase(uint64_t Value, int Base) {
  // The digits are 0 to 9 and A to Z, which is enough for 36 values.
  if (Base < 2 || Base > 36) throw EConvertError(Format("Invalid number base %d", Base));
  // The loop below produces no digit for 0.
  if (Value == 0) return "0";
  // Base 2 needs the most digits, 64 for a 64-bit value, so the buffer fits each permitted base.
  char Buf[64];
  size_t N = 0;
  while (Value != 0) {
    const int D = static_cast<int>(Value % static_cast<uint64_t>(Base));
    Buf[N++] = static_cast<char>(D < 10 ? '0' + D : 'A' + D - 10);
    Value /= static_cast<uint64_t>(Base);
  }
  std::string R(N, '0');
  // The digits came out lowest first and are reversed here. In base 16, 26 fills the buffer with
  // A, 1 and becomes "1A".
  for (size_t I = 0; I < N; ++I) R[I] = Buf[N - 1 - I];
  return R;
}

std::string IntToStrBase(uint64_t Value, int Base, int64_t MinLength) {
  return ZeroPad(IntToStrBase(Value, Base), MinLength);
}

std::string IntToStrHex(uint64_t Value, int64_t MinLength) { return IntToStrBase(Value, 16, MinLength); }

std::string PointerToHex(const void* P) {
  return "0x" + IntToStrHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(P)), 16);
}

int64_t StrHexToInt(std::string_view S) {
  size_t I = 0;
  if (!S.empty() && (S[0] == '-' || S[0] == '+')) I = 1;
  if (I >= S.size()) throw EConvertError("StrHexToInt found unexpected end of string: no digits");
  uint64_t Value = 0;
  int Significant = 0;
  for (; I < S.size(); ++I) {
    const char C = S[I];
    int D;
    if (C >= '0' && C <= '9') D = C - '0';
    else if (C >= 'a' && C <= 'f') D = C - 'a' + 10;
    else if (C >= 'A' && C <= 'F') D = C - 'A' + 10;
    else throw EConvertError(std::string("Character \"") + C + "\" is not a hexadecimal digit");
    // Leading zeros are not counted, so a number may carry as many as it likes; 16 digits from the
    // first non-zero one fill exactly 64 bits.
    if (Significant > 0 || D != 0) ++Significant;
    if (Significant > 16)
      throw EConvertError("StrHexToInt: hexadecimal number \"" + std::string(S) + "\" does not fit in 64 bits");
    Value = Value * 16 + static_cast<uint64_t>(D);
  }
  // Values with the top bit set come out negative: sixteen F digits give -1.
  return static_cast<int64_t>(Value);
}

std::string ReadableChar(char C) {
  const unsigned char B = static_cast<unsigned char>(C);
  // A line feed becomes "#10". Bytes from 128 up are written one by one, so a multi-byte UTF-8
  // character shows as several numbers. A "#" in the input is not marked, so the result cannot be
  // converted back reliably.
  if (B < 32 || B >= 128) return std::string("#").append(IntToStr(B));
  return std::string(1, C);
}

std::string ReadableString(std::string_view S) {
  std::string R;
  for (char C : S) R += ReadableChar(C);
  return R;
}

std::string SizeToText(int64_t ByteCount) {
  const double N = static_cast<double>(ByteCount);
  // Negative counts are printed as plain numbers without a unit.
  if (ByteCount < 0) return IntToStr(ByteCount);
  if (ByteCount < 1024) return IntToStr(ByteCount) + " bytes";
  // The unit is chosen before rounding: 1536 gives "1.50 KB", and 1048575 gives "1024.00 KB"
  // rather than megabytes.
  if (ByteCount < 1048576) return Format("%.2f KB", N / 1024.0);
  if (ByteCount < 1073741824) return Format("%.2f MB", N / 1048576.0);
  return Format("%.2f GB", N / 1073741824.0);
}

std::string WrapLines(std::string_view S, int64_t MaxCol, const TSetOfChars& BreakChars, std::string_view NewLine,
                      std::string_view Indent) {
  // A column limit of at least 1 makes sure the forced cut below moves forward.
  if (MaxCol < 1) MaxCol = 1;
  const int64_t Len = static_cast<int64_t>(S.size());
  auto At = [&](int64_t Pos) { return S[static_cast<size_t>(Pos - 1)]; };  // 1-based
  auto Emit = [&](std::string& R, int64_t First, int64_t Last) {   // characters First .. Last
    if (Last >= First) R.append(S.substr(static_cast<size_t>(First - 1), static_cast<size_t>(Last - First + 1)));
  };
  std::string R;
  int64_t L = 0;  // the last character already emitted
  for (int64_t I = 1; I <= Len; ++I) {
    const char C = At(I);
    if (C == '\r' || C == '\n') {
      // CR LF and LF CR count as one break, so Indent is not inserted between the two characters.
      if (I < Len && ((C == '\r' && At(I + 1) == '\n') || (C == '\n' && At(I + 1) == '\r'))) ++I;
      // The text's own break is copied as it stands, without NewLine, and Indent starts the next
      // line.
      Emit(R, L + 1, I);
      R += Indent;
      L = I;
    } else if (I - L > MaxCol) {
      // Looks back for a break character, starting at the one just past the limit so that a line
      // can use all MaxCol columns. The width of Indent is not counted.
      int64_t J = I;
      while (J > L && !BreakChars.Contains(At(J))) --J;
      if (J > L) {
        // The break character itself is dropped in favour of NewLine. For "aaa bbb" with MaxCol 4
        // and a space as break character, I = 5 finds J = 4: "aaa" is emitted, and "bbb" follows
        // on the next line.
        Emit(R, L + 1, J - 1);
        R += NewLine;
        R += Indent;
        L = J;
      } else {
        // With no break character the line is cut at MaxCol: "abcdef" with 4 gives "abcd" and
        // "ef".
        Emit(R, L + 1, L + MaxCol);
        R += NewLine;
        R += Indent;
        L += MaxCol;
      }
    }
  }
  // Emits the last line, which did not reach the limit. If nothing is left, Emit adds nothing.
  Emit(R, L + 1, Len);
  return R;
}

// ---------------------------------------------------------------------------------------------
// UTF-8 and UTF-16

std::u16string Utf8ToUtf16(std::string_view S) {
  std::u16string R;
  // UTF-16 needs no more units than UTF-8 has bytes, so R does not have to grow.
  R.reserve(S.size());
  const size_t N = S.size();
  size_t I = 0;
  // The bounds test makes a sequence cut off at the end of S count as invalid.
  auto Cont = [&](size_t J) { return J < N && (static_cast<unsigned char>(S[J]) & 0xC0) == 0x80; };
  while (I < N) {
    const unsigned char B = static_cast<unsigned char>(S[I]);
    uint32_t CP;
    size_t Len;
    if (B < 0x80) {
      CP = B;
      Len = 1;
    } else if (B >= 0xC2 && B <= 0xDF && Cont(I + 1)) {
      // Lead bytes 0xC0 and 0xC1 were excluded because they could just encode ASCII in two bytes.
      // C3 A9 gives 3 * 64 + 0x29 = 0xE9.
      CP = ((B & 0x1Fu) << 6) | (static_cast<unsigned char>(S[I + 1]) & 0x3Fu);
      Len = 2;
    } else if (B >= 0xE0 && B <= 0xEF && Cont(I + 1) && Cont(I + 2)) {
      CP = ((B & 0x0Fu) << 12) | ((static_cast<unsigned char>(S[I + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(S[I + 2]) & 0x3Fu);
      Len = 3;
      // Rejects values that would fit in fewer bytes, and surrogates. Len 1 skips the lead byte
      // alone, so the continuation bytes are judged next: ED A0 80 gives three U+FFFD.
      if (CP < 0x800 || (CP >= 0xD800 && CP <= 0xDFFF)) CP = 0xFFFD, Len = 1;
    } else if (B >= 0xF0 && B <= 0xF4 && Cont(I + 1) && Cont(I + 2) && Cont(I + 3)) {
      CP = ((B & 0x07u) << 18) | ((static_cast<unsigned char>(S[I + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(S[I + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(S[I + 3]) & 0x3Fu);
      Len = 4;
      // F0 can start a value that needs fewer bytes, and F4 one above the Unicode range, so both
      // limits are checked after decoding.
      if (CP < 0x10000 || CP > 0x10FFFF) CP = 0xFFFD, Len = 1;
    } else {
      // A stray or incomplete byte becomes one U+FFFD, and decoding resumes at the next byte.
      CP = 0xFFFD;
      Len = 1;
    }
    if (CP >= 0x10000) {
      // Splits the value into a surrogate pair of ten bits each: 0x1F600 leaves 0xF600, which
      // gives D83D and DE00.
      CP -= 0x10000;
      R += static_cast<char16_t>(0xD800 + (CP >> 10));
      R += static_cast<char16_t>(0xDC00 + (CP & 0x3FF));
    } else {
      R += static_cast<char16_t>(CP);
    }
    I += Len;
  }
  return R;
}

std::string Utf16ToUtf8(std::u16string_view S) {
  std::string R;
  // Just a starting size; a unit can need up to three bytes.
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    uint32_t CP = S[I];
    if (CP >= 0xD800 && CP <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
      CP = 0x10000 + ((CP - 0xD800) << 10) + (S[I + 1] - 0xDC00u);
      ++I;
    } else if (CP >= 0xD800 && CP <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form and is replaced.
      CP = 0xFFFD;
    }
    // The limits 0x80, 0x800 and 0x10000 are where UTF-8 goes from one to two, three and four
    // bytes; each continuation byte carries six bits.
    if (CP < 0x80) {
      R += static_cast<char>(CP);
    } else if (CP < 0x800) {
      R += static_cast<char>(0xC0 | (CP >> 6));
      R += static_cast<char>(0x80 | (CP & 0x3F));
    } else if (CP < 0x10000) {
      R += static_cast<char>(0xE0 | (CP >> 12));
      R += static_cast<char>(0x80 | ((CP >> 6) & 0x3F));
      R += static_cast<char>(0x80 | (CP & 0x3F));
    } else {
      R += static_cast<char>(0xF0 | (CP >> 18));
      R += static_cast<char>(0x80 | ((CP >> 12) & 0x3F));
      R += static_cast<char>(0x80 | ((CP >> 6) & 0x3F));
      R += static_cast<char>(0x80 | (CP & 0x3F));
    }
  }
  return R;
}

int32_t JsonNestingDepth(std::string_view S, int32_t Limit) {
  int32_t Depth = 0, Deepest = 0;
  bool InString = false;
  for (size_t I = 0; I < S.size(); ++I) {
    const char C = S[I];
    // Brackets inside strings do not nest. After a backslash the next character is skipped, so an
    // escaped quote does not end the string.
    if (InString) {
      if (C == '\\')
        ++I;
      else if (C == '"')
        InString = false;
    } else if (C == '"') {
      InString = true;
    } else if (C == '[' || C == '{') {
      if (++Depth > Deepest) {
        Deepest = Depth;
        // Stops at the first level beyond Limit, without scanning the rest. A result above Limit
        // therefore means too deep, not the full depth: "[[[[" with Limit 2 returns 3.
        if (Deepest > Limit) return Deepest;
      }
    } else if ((C == ']' || C == '}') && Depth > 0) {
      // An unmatched closing bracket is ignored, so Depth does not go below 0. The kinds are not
      // paired: "}" also closes "[". The scan measures depth and does not validate the JSON.
      --Depth;
    }
  }
  return Deepest;
}

}  // namespace tavrel
