// The engine's string vocabulary: the string list, the string-to-string map, numbered-name
// patterns ("@counter(N)") and the string routines.
//
// Strings are byte strings holding UTF-8. The routines below that take or return positions
// count them from 1, 0 meaning "none"; out-of-range positions are safe (they select nothing).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/TavrelDelegates.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"

namespace tavrel {

// A list index out of bounds, a duplicate in a list that forbids them, a missing map key.
TAVREL_EXCEPTION(EListError, Exception);
TAVREL_EXCEPTION(EStringListError, EListError);

// Space, tab, CR and LF.
inline constexpr TSetOfChars WhiteSpaces{' ', '\t', '\r', '\n'};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// ---------------------------------------------------------------------------------------------
// TTavrelStringList: an ordered list of strings, each with an optional object pointer (not
// owned), optional sorting, the whole text with line breaks, delimited text and name=value
// access. Comparisons (search, sort, equality) are case-sensitive unless SetCaseSensitive(false).
class TTavrelStringList {
 public:
  TTavrelStringList() = default;
  TTavrelStringList(std::initializer_list<std::string> Items) { AddArray(Items); }
  TTavrelStringList(const TTavrelStringList& Source);
  TTavrelStringList& operator=(const TTavrelStringList& Source);
  TTavrelStringList(TTavrelStringList&&) noexcept = default;
  TTavrelStringList& operator=(TTavrelStringList&&) noexcept = default;
  virtual ~TTavrelStringList() = default;

  int32_t Count() const { return static_cast<int32_t>(FStrings.size()); }
  // Deletes strings from the end or appends empty strings until Count is N.
  void SetCount(int32_t N);
  int32_t Capacity() const { return static_cast<int32_t>(FStrings.capacity()); }
  void SetCapacity(int32_t N);
  bool Empty() const { return FStrings.empty(); }
  void Clear();

  const std::string& operator[](int32_t Index) const { return Strings(Index); }
  const std::string& Strings(int32_t Index) const;
  void SetStrings(int32_t Index, const std::string& Value);
  void* Objects(int32_t Index) const;
  void SetObjects(int32_t Index, void* Value);

  // Appends (or, in a sorted list, inserts in order, honouring Duplicates); returns the index
  // (with dupIgnore, of the string already there).
  int32_t Add(const std::string& S);
  int32_t AddObject(const std::string& S, void* Object);
  void Insert(int32_t Index, const std::string& S);
  void InsertObject(int32_t Index, const std::string& S, void* Object);
  void Delete(int32_t Index);
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Index of the first string equal to S under this list's comparison, -1 if none.
  int32_t IndexOf(std::string_view S) const;
  int32_t IndexOfObject(const void* Object) const;
  bool Contains(std::string_view S) const { return IndexOf(S) != -1; }
  // In a sorted list: true when S is there; Index is its position or where it would go.
  bool Find(std::string_view S, int32_t& Index) const;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  // Sorts ascending under this list's comparison (stable).
  void Sort();
  // Compare returns < 0, 0 or > 0.
  void CustomSort(int (*Compare)(const TTavrelStringList& List, int32_t Index1, int32_t Index2));
  // The comparison of this list: byte order, or ASCII-case-folded byte order.
  int CompareStrings(std::string_view A, std::string_view B) const;

  // The strings each followed by LineBreak ("\n" by default).
  std::string Text() const;
  // Replaces the strings by the lines of Value (CR, LF or CR LF end a line; no empty string
  // after a final line break, none at all for an empty text).
  void SetText(std::string_view Value);
  const std::string& LineBreak() const { return FLineBreak; }
  void SetLineBreak(const std::string& Value) { FLineBreak = Value; }

  // Delimited text: strings joined by Delimiter, quoted with QuoteChar where needed. Without
  // StrictDelimiter, characters up to space also separate and are quoted.
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char Value) { FQuoteChar = Value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view Value);
  // Delimited text with ",", '"' and without StrictDelimiter.
  std::string CommaText() const;
  void SetCommaText(std::string_view Value);

  // name=value access.
  char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }
  // The part before the separator; empty when the string has none.
  std::string Names(int32_t Index) const;
  // The part after the separator; empty when the string has none.
  std::string ValueFromIndex(int32_t Index) const;
  int32_t IndexOfName(std::string_view Name) const;
  std::string Values(std::string_view Name) const;
  // Sets the value of Name (appending "Name=Value" when missing); an empty Value deletes it.
  void SetValues(std::string_view Name, const std::string& Value);

  std::vector<std::string> ToArray() const { return FStrings; }
  // Appends the lines of S (as SetText splits them); an empty S appends one empty string.
  void AddMultiLine(std::string_view S);
  // Appends all strings (and their objects) of Source.
  void AddRange(const TTavrelStringList& Source);
  void AddStrings(const TTavrelStringList& Source) { AddRange(Source); }
  void AddArray(const std::vector<std::string>& Items);
  void AddArray(std::initializer_list<std::string> Items);
  void AssignArray(const std::vector<std::string>& Items);
  void AssignArray(std::initializer_list<std::string> Items);
  // Copies the strings and objects of Source.
  void Assign(const TTavrelStringList& Source);
  // The same count and every pair equal under this list's comparison.
  bool Equals(const TTavrelStringList& Other) const;
  // The same count and every pair equal byte for byte.
  bool EqualsExactly(const TTavrelStringList& Other) const;

  // OnChange is called after every change of the content, except between BeginUpdate and
  // EndUpdate (then once by the last EndUpdate when something changed).
  TSimpleNotifyEvent OnChange;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  std::vector<std::string>::const_iterator begin() const { return FStrings.begin(); }
  std::vector<std::string>::const_iterator end() const { return FStrings.end(); }

 protected:
  void CheckIndex(int32_t Index) const;
  void Changed();

 private:
  void InsertItem(int32_t Index, const std::string& S, void* Object);
  std::string DelimitedTextWith(char Delim, char Quote, bool Strict) const;
  void SetDelimitedTextWith(std::string_view Value, char Delim, char Quote, bool Strict);

  std::vector<std::string> FStrings;
  std::vector<void*> FObjects;
  bool FCaseSensitive = true;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  std::string FLineBreak = "\n";
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
  char FNameValueSeparator = '=';
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;
};

// ---------------------------------------------------------------------------------------------
// TStringStringMap: a dictionary from string to string with exact (case-sensitive) keys.
class TStringStringMap {
 public:
  using TMap = std::unordered_map<std::string, std::string>;

  int32_t Count() const { return static_cast<int32_t>(FMap.size()); }
  void Clear() { FMap.clear(); }
  // Adds the pair or replaces the value.
  void PutValue(const std::string& Key, const std::string& Value) { FMap[Key] = Value; }
  void AddOrSetValue(const std::string& Key, const std::string& Value) { PutValue(Key, Value); }
  // Adds the pair; raises EListError when the key is already there.
  void Add(const std::string& Key, const std::string& Value);
  bool ContainsKey(const std::string& Key) const { return FMap.find(Key) != FMap.end(); }
  bool TryGetValue(const std::string& Key, std::string& Value) const;
  // The value of Key; raises EListError when the key is missing.
  const std::string& Items(const std::string& Key) const;
  void Remove(const std::string& Key) { FMap.erase(Key); }
  // Clears, then puts every pair of Source.
  void Assign(const TStringStringMap& Source);
  // When Key maps to a different value, that value first goes to Key + "-previous".
  void SetKeepingPrevious(const std::string& Key, const std::string& Value);

  TMap::const_iterator begin() const { return FMap.begin(); }
  TMap::const_iterator end() const { return FMap.end(); }
  const TMap& Map() const { return FMap; }

 private:
  TMap FMap;
};

// ---------------------------------------------------------------------------------------------
// Counter patterns: "@counter(N)" replaced by a number zero-padded to N digits.

class TRegExprCounter {
 public:
  int32_t Counter = 0;
  int32_t ReplacementsDone = 0;
  // The text for one "@counter(N)" whose N is Digits; counts the replacement. Raises
  // EConvertError when N does not fit a 32-bit integer.
  std::string Replace(std::string_view Digits);
};

// Replaces each "@counter(N)" of S by Counter zero-padded to N digits. When there is none and
// AllowOldPercentSyntax: "%d" and "%Nd" become the counter, "%%" becomes "%".
std::string ApplyCounterPatternEx(const std::string& S, int32_t Counter, bool AllowOldPercentSyntax,
                                  int32_t& ReplacementsDone);
std::string ApplyCounterPattern(const std::string& S, int32_t Counter, bool AllowOldPercentSyntax);
// False unless S contains "@counter"; then whether a replacement with counter 0 happens.
bool HasCounterPattern(const std::string& S, bool AllowOldPercentSyntax);

// ---------------------------------------------------------------------------------------------
// String routines. IgnoreCase compares with ASCII case folding; otherwise comparisons are exact.

// Basic conversions (ASCII case).
std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
bool SameText(std::string_view A, std::string_view B);
std::string Trim(std::string_view S);
// Trim without a copy: the part of S between its leading and trailing characters up to space.
std::string_view TrimView(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
// Decimal integers: optional leading spaces, an optional sign, digits, nothing after.
bool TryStrToInt(std::string_view S, int32_t& Value);
bool TryStrToInt64(std::string_view S, int64_t& Value);
// Raise EConvertError ""<S>" is an invalid integer".
int32_t StrToInt(std::string_view S);
int64_t StrToInt64(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t Default);

bool HasPrefix(std::string_view Prefix, std::string_view S, bool IgnoreCase);
bool HasSuffix(std::string_view Suffix, std::string_view S, bool IgnoreCase);
std::string StripPrefix(std::string_view Prefix, std::string_view S, bool IgnoreCase);
std::string StripSuffix(std::string_view Suffix, std::string_view S, bool IgnoreCase);
bool HasPrefixAndSuffix(std::string_view Prefix, std::string_view Suffix, std::string_view S, bool IgnoreCase);
std::string StripPrefixAndSuffix(std::string_view Prefix, std::string_view Suffix, std::string_view S,
                                 bool IgnoreCase);

// S from Pos to the end.
std::string StrFromPos(std::string_view S, int64_t Pos);
// Characters First to Last inclusive.
std::string StrRange(std::string_view S, int64_t First, int64_t Last);
// The last N characters; S when it is shorter.
std::string LastChars(std::string_view S, int64_t N);
bool CharAtPosIs(std::string_view S, int64_t Pos, char C);
bool CharAtPosInSet(std::string_view S, int64_t Pos, const TSetOfChars& Chars);
int64_t FirstPosOfChars(const TSetOfChars& Chars, std::string_view S);
int64_t LastPosOfChars(const TSetOfChars& Chars, std::string_view S);
int64_t LastPosOfChar(char C, std::string_view S);
int64_t CountCharsInSet(std::string_view S, const TSetOfChars& Chars);
std::string DeleteChars(std::string_view S, const TSetOfChars& Chars);
std::string ReplaceCharsInSet(std::string_view S, const TSetOfChars& Chars, char NewChar);
std::string ReplaceChar(std::string_view S, char FromChar, char ToChar);
// Every occurrence of From replaced, left to right, replaced text not rescanned (an empty From
// replaces nothing).
void ReplaceInPlace(std::string& S, std::string_view From, std::string_view To, bool IgnoreCase);
// Several substrings replaced in one pass; raises Exception "Amount of search and replace
// strings don't match" when the arrays differ in length.
std::string ReplaceAllPatterns(std::string_view S, const std::vector<std::string>& Patterns,
                               const std::vector<std::string>& Values, bool IgnoreCase);

// The next token from Pos: skips delimiters, returns the run of non-delimiters and moves Pos past
// the delimiter that ended it. Empty means no more tokens.
std::string TakeNextToken(std::string_view S, int64_t& Pos, const TSetOfChars& Delimiters);
std::string TakeTokenFrom(std::string_view S, int64_t Pos, const TSetOfChars& Delimiters);
// All tokens (runs of delimiters never give empty tokens).
std::unique_ptr<TTavrelStringList> SplitIntoTokens(std::string_view S, const TSetOfChars& Delimiters);
// The parts between single delimiters, empty parts kept: "a," gives "a" and "", "" gives "".
std::unique_ptr<TTavrelStringList> SplitString(std::string_view S, char Delimiter);
std::string JoinStrings(const std::vector<std::string>& Items, char Delimiter);
std::string JoinStrings(std::initializer_list<std::string_view> Items, char Delimiter);
std::string JoinStringList(const TTavrelStringList& List, std::string_view Delimiter);
// Part when S is empty, else S + Separator + Part.
std::string AppendWithSeparator(std::string_view S, std::string_view Separator, std::string_view Part);
// Without one final CR LF, else without one final LF.
std::string StripTrailingNewline(std::string_view S);
// S up to the first "#".
std::string StripFromHash(std::string_view S);

std::string PadLeft(std::string_view S, int64_t Length, char C);
inline std::string ZeroPad(std::string_view S, int64_t Length) { return PadLeft(S, Length, '0'); }
inline char LowerCaseChar(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }
inline char DigitToChar(int D) { return static_cast<char>(48 + D); }
inline int CharToDigit(char C) { return static_cast<unsigned char>(C) - 48; }
// Decimal text zero-padded on the left (the sign is not treated specially: -5 to 4 is "00-5").
std::string IntToStrZeroPad(int32_t Value, int64_t MinLength);
// Digits of Value in Base (2 .. 36, else EConvertError), "A" upward for 10 and more.
std::string IntToStrBase(uint64_t Value, int Base);
std::string IntToStrBase(uint64_t Value, int Base, int64_t MinLength);
std::string IntToStrHex(uint64_t Value, int64_t MinLength);
// "0x" and 16 upper-case hexadecimal digits.
std::string PointerToHex(const void* P);
// An optional "-" or "+" (skipped, it does not negate), then hexadecimal digits in either case,
// at most 16 significant ones: 16 digits give the 64-bit pattern (FFFFFFFFFFFFFFFF is -1).
// Raises EConvertError for no digits, a non-hexadecimal character or more than 64 bits.
int64_t StrHexToInt(std::string_view S);
// "#" and the decimal code for bytes below 32 or from 128 on, else the character.
std::string ReadableChar(char C);
std::string ReadableString(std::string_view S);
// "N bytes", "N.NN KB", "N.NN MB", "N.NN GB"; a negative count as a plain number.
std::string SizeToText(int64_t ByteCount);
// Lines of at most MaxCol characters of S, broken at BreakChars (dropped at a break) or, when
// a line has none, after MaxCol characters; each break emits NewLine and Indent. Line ends in
// S are kept and followed by Indent.
std::string WrapLines(std::string_view S, int64_t MaxCol, const TSetOfChars& BreakChars, std::string_view NewLine,
                      std::string_view Indent);
// The deepest nesting of arrays and objects in the JSON text S (brackets inside strings do not
// count), counted no further than Limit + 1. Readers refuse deep documents with it before they
// parse them: parsed documents are copied and destroyed level by level.
int32_t JsonNestingDepth(std::string_view S, int32_t Limit);

// The characters of S, or nullptr for an empty S.
inline const char* StrOrNilPointer(const std::string& S) { return S.empty() ? nullptr : S.c_str(); }
inline const char16_t* StrOrNilPointer(const std::u16string& S) { return S.empty() ? nullptr : S.c_str(); }
// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view S);
std::string Utf16ToUtf8(std::u16string_view S);

}  // namespace tavrel
