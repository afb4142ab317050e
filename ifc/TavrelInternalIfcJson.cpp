// The JSON tree of the IFC code: access, conversions, the parser (over the JSON library's event
// parser, so that objects keep their members in order, duplicates too) and the printer.
#include "ifc/TavrelInternalIfcJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"

namespace tavrel {

namespace {

// Holds a JSON value as a variant tree and moves it between text, tree and printer calls. Parsed
// text reaches the tree as events: a builder keeps a stack of the open containers and puts each
// value into the innermost one. The tree writer feeds that same builder by hand, so both routes
// give the same kind of tree. Printing walks the tree and tells a text writer each value; the
// writer tracks commas, indentation and closing brackets itself. Both writers need balanced calls:
// a key before each value inside an object, and one end for each start.
const char* IfcJsonKindName(TIfcJsonKind Kind) {
  switch (Kind) {
    case jkNull: return "null";
    case jkBoolean: return "boolean";
    case jkInteger: return "integer";
    case jkFloat: return "float";
    case jkString: return "string";
    case jkArray: return "array";
    case jkObject: return "object";
  }
  return "value";
}

// Being noreturn, it can stand as the default case of the conversion switches, which then need no
// return value after it.
[[noreturn]] void RaiseIfcJsonConvert(TIfcJsonKind Kind, const char* Target) {
  throw EJsonError(Format("Cannot convert JSON %s to %s", IfcJsonKindName(Kind), Target));
}

// Appends the shortest text that reads back as Value; Whole adds ".0" to a whole number, so
// that the text stays a float.
void AppendIfcJsonFloatText(std::string& Out, double Value, bool Whole) {
  // The shortest exact form of a double takes at most 24 characters, as in
  // -2.2250738585072014e-308, so 32 are enough.
  char Buffer[32];
  const char* End = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value).ptr;
  const std::string_view Text(Buffer, static_cast<size_t>(End - Buffer));
  Out += Text;
  if (Whole && Text.find_first_of(".eE") == std::string_view::npos) Out += ".0";
}

std::string IfcJsonFloatText(double Value, bool Whole) {
  std::string Result;
  AppendIfcJsonFloatText(Result, Value, Whole);
  return Result;
}

// Value rounded to nearest (halves to even), when a 64-bit integer holds it.
bool IfcJsonFloatToInteger(double Value, int64_t& Result) {
  // Uses the current rounding mode, which is to nearest even unless the program changes it: 2.5
  // gives 2 and 3.5 gives 4.
  const double R = std::nearbyint(Value);
  // 2^63 is exact as a double; NaN fails both comparisons.
  if (!(R >= -9223372036854775808.0 && R < 9223372036854775808.0)) return false;
  // The cast must follow the range check, because converting a double outside the integer's range
  // is undefined behaviour.
  Result = static_cast<int64_t>(R);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Access

int32_t TIfcJson::Count() const {
  if (const auto* Items = std::get_if<std::vector<TIfcJson>>(&FValue)) return static_cast<int32_t>(Items->size());
  if (const auto* Members = std::get_if<std::vector<TIfcJsonMember>>(&FValue))
    return static_cast<int32_t>(Members->size());
  return 0;
}

const TIfcJson& TIfcJson::Items(int32_t Index) const {
  const auto* Items = std::get_if<std::vector<TIfcJson>>(&FValue);
  if (!Items) throw EJsonError(Format("Cannot take an item of a JSON %s", IfcJsonKindName(Kind())));
  // The sign is tested before the cast to size_t, which would turn a negative index into a huge
  // one.
  if (Index < 0 || static_cast<size_t>(Index) >= Items->size())
    throw EJsonError(Format("JSON array index %d out of range (count %d)", Index, Count()));
  return (*Items)[static_cast<size_t>(Index)];
}

const TIfcJsonMember& TIfcJson::Members(int32_t Index) const {
  const auto* Members = std::get_if<std::vector<TIfcJsonMember>>(&FValue);
  if (!Members) throw EJsonError(Format("Cannot take a member of a JSON %s", IfcJsonKindName(Kind())));
  if (Index < 0 || static_cast<size_t>(Index) >= Members->size())
    throw EJsonError(Format("JSON member index %d out of range (count %d)", Index, Count()));
  return (*Members)[static_cast<size_t>(Index)];
}

// Scans the members in order, so the cost grows with their number. The pointer leads into this
// tree and is good until the object's members change.
const TIfcJson* TIfcJson::Find(std::string_view Name) const {
  if (const auto* Members = std::get_if<std::vector<TIfcJsonMember>>(&FValue))
    for (const TIfcJsonMember& M : *Members)
      if (M.Name == Name) return &M.Value;
  return nullptr;
}

std::string TIfcJson::GetString(std::string_view Name, const std::string& Default) const {
  const TIfcJson* V = Find(Name);
  if (V && V->IsString()) return std::get<std::string>(V->FValue);
  return Default;
}

// A string is not converted here: a member "5" gives Default, although AsInteger would read it as
// 5. A float beyond the 64-bit range still raises EJsonError from AsInteger instead of giving
// Default.
int64_t TIfcJson::GetInteger(std::string_view Name, int64_t Default) const {
  const TIfcJson* V = Find(Name);
  return V && V->IsNumber() ? V->AsInteger() : Default;
}

double TIfcJson::GetFloat(std::string_view Name, double Default) const {
  const TIfcJson* V = Find(Name);
  return V && V->IsNumber() ? V->AsFloat() : Default;
}

bool TIfcJson::GetBoolean(std::string_view Name, bool Default) const {
  const TIfcJson* V = Find(Name);
  return V && V->IsBoolean() ? std::get<bool>(V->FValue) : Default;
}

// The kind is tested on the first member of that name alone. With {"a": 1, "a": [2]} the result is
// null, as the number hides the array behind it.
const TIfcJson* TIfcJson::GetArray(std::string_view Name) const {
  const TIfcJson* V = Find(Name);
  return V && V->IsArray() ? V : nullptr;
}

const TIfcJson* TIfcJson::GetObject(std::string_view Name) const {
  const TIfcJson* V = Find(Name);
  return V && V->IsObject() ? V : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Conversions

std::string TIfcJson::AsString() const {
  switch (Kind()) {
    case jkString: return std::get<std::string>(FValue);
    case jkInteger: return std::to_string(std::get<int64_t>(FValue));
    // No ".0" is added here, so the float 2.0 becomes "2" as a string, while the printer writes it
    // as 2.0.
    case jkFloat: return IfcJsonFloatText(std::get<double>(FValue), false);
    case jkBoolean: return std::get<bool>(FValue) ? "true" : "false";
    default: RaiseIfcJsonConvert(Kind(), "a string");
  }
}

int64_t TIfcJson::AsInteger() const {
  switch (Kind()) {
    case jkInteger: return std::get<int64_t>(FValue);
    case jkFloat: {
      int64_t Result;
      if (!IfcJsonFloatToInteger(std::get<double>(FValue), Result))
        throw EJsonError(Format("Cannot convert JSON float %s to a 64-bit integer",
                                IfcJsonFloatText(std::get<double>(FValue), false)));
      return Result;
    }
    case jkBoolean: return std::get<bool>(FValue) ? 1 : 0;
    case jkString: return StrToInt64(std::get<std::string>(FValue));
    default: RaiseIfcJsonConvert(Kind(), "an integer");
  }
}

double TIfcJson::AsFloat() const {
  switch (Kind()) {
    case jkFloat: return std::get<double>(FValue);
    // Integers beyond 2^53 in magnitude may be rounded: 9007199254740993 becomes 9007199254740992.
    case jkInteger: return static_cast<double>(std::get<int64_t>(FValue));
    case jkBoolean: return std::get<bool>(FValue) ? 1.0 : 0.0;
    case jkString: return StrToFloatWithDot(std::get<std::string>(FValue));
    default: RaiseIfcJsonConvert(Kind(), "a float");
  }
}

bool TIfcJson::AsBoolean() const {
  switch (Kind()) {
    case jkBoolean: return std::get<bool>(FValue);
    case jkInteger: return std::get<int64_t>(FValue) != 0;
    case jkFloat: return std::get<double>(FValue) != 0;
    // Just the two words count. A string such as "1" raises EConvertError, although the number 1
    // is true.
    case jkString: {
      const std::string& S = std::get<std::string>(FValue);
      if (SameText(S, "true")) return true;
      if (SameText(S, "false")) return false;
      throw EConvertError(Format("\"%s\" is not a valid boolean", S));
    }
    default: RaiseIfcJsonConvert(Kind(), "a boolean");
  }
}

// ---------------------------------------------------------------------------------------------
// Building and comparing

TIfcJson& TIfcJson::Add(TIfcJson Item) {
  // The returned reference points into the array's vector. A later Add to the same array may move
  // its items, so finish with the reference before adding a sibling.
  auto* Items = std::get_if<std::vector<TIfcJson>>(&FValue);
  if (!Items) throw EJsonError(Format("Cannot add an item to a JSON %s", IfcJsonKindName(Kind())));
  return Items->emplace_back(std::move(Item));
}

// Appends without looking for the name, so a repeated name stays behind the first one, where Find
// does not reach it. The returned reference has the same limit as for items: the next Add to this
// object may invalidate it.
TIfcJson& TIfcJson::Add(std::string Name, TIfcJson Value) {
  auto* Members = std::get_if<std::vector<TIfcJsonMember>>(&FValue);
  if (!Members) throw EJsonError(Format("Cannot add a member to a JSON %s", IfcJsonKindName(Kind())));
  return Members->emplace_back(TIfcJsonMember{std::move(Name), std::move(Value)}).Value;
}

bool operator==(const TIfcJson& A, const TIfcJson& B) {
  // Kinds must match before values are compared, so the integer 1 and the float 1.0 are unequal.
  if (A.FValue.index() != B.FValue.index()) return false;
  switch (A.Kind()) {
    case jkNull: return true;
    case jkBoolean: return std::get<bool>(A.FValue) == std::get<bool>(B.FValue);
    case jkInteger: return std::get<int64_t>(A.FValue) == std::get<int64_t>(B.FValue);
    case jkFloat: return std::get<double>(A.FValue) == std::get<double>(B.FValue);
    case jkString: return std::get<std::string>(A.FValue) == std::get<std::string>(B.FValue);
    case jkArray: return std::get<std::vector<TIfcJson>>(A.FValue) == std::get<std::vector<TIfcJson>>(B.FValue);
    case jkObject:
      // Members are compared pairwise by position, so the order counts: {"a": 1, "b": 2} differs
      // from {"b": 2, "a": 1}. Nested values come back to this operator through the member
      // comparison.
      return std::get<std::vector<TIfcJsonMember>>(A.FValue) == std::get<std::vector<TIfcJsonMember>>(B.FValue);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Parsing

// The receiver of the JSON library's parse events: puts each value where the parser stands.
class TIfcJsonBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  // Keeps a reference to Root and writes into it directly, so Root must outlive the builder and
  // stay at its address.
  explicit TIfcJsonBuilder(TIfcJson& Root) : FRoot(Root) {}

  bool null() { return Place(TIfcJson()); }
  bool boolean(bool V) { return Place(TIfcJson(V)); }
  bool number_integer(number_integer_t V) { return Place(TIfcJson(static_cast<int64_t>(V))); }
  // The library reports whole numbers without a minus sign here, so this is where the upper limit
  // is checked. 9223372036854775807 stays an integer; 9223372036854775808 becomes a float.
  bool number_unsigned(number_unsigned_t V) {
    if (V <= static_cast<number_unsigned_t>(INT64_MAX)) return Place(TIfcJson(static_cast<int64_t>(V)));
    return Place(TIfcJson(static_cast<double>(V)));
  }
  // The second argument is the number's spelling in the text. It is dropped, so 1.50 prints again
  // as 1.5.
  bool number_float(number_float_t V, const string_t&) { return Place(TIfcJson(static_cast<double>(V))); }
  // Takes the characters out of the caller's string, which must not be relied on afterwards.
  bool string(string_t& V) { return Place(TIfcJson(std::move(V))); }
  // Only the binary formats give these; JSON text never does.
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return Open(TIfcJson::Object()); }
  bool start_array(std::size_t) { return Open(TIfcJson::Array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  // One slot is enough for nested objects, because placing a value uses up its key first. In {"a":
  // {"b": 1}} the key "a" moves into the outer object when the inner one opens, before "b"
  // arrives.
  bool key(string_t& Key) {
    FKey = std::move(Key);
    return true;
  }

  // Leaves the parser by exception instead of returning false, so the caller need not test the
  // parser's result for syntax errors.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& E) {
    // The library's message, without its "[json.exception....] " tag; it gives line and column.
    std::string_view Message = E.what();
    if (Message.starts_with('[')) {
      const size_t Close = Message.find("] ");
      if (Close != std::string_view::npos) Message.remove_prefix(Close + 2);
    }
    throw EJsonError(Format("Invalid JSON: %s", Message));
  }

 private:
  // Stores V where the parser stands and returns its address in the tree, which Open needs for the
  // stack. With no container open, V replaces the root.
  TIfcJson* Put(TIfcJson&& V) {
    if (FStack.empty()) {
      FRoot = std::move(V);
      return &FRoot;
    }
    TIfcJson& Parent = *FStack.back();
    if (auto* Items = std::get_if<std::vector<TIfcJson>>(&Parent.FValue)) return &Items->emplace_back(std::move(V));
    // Open stacks arrays and objects alone, so a parent that is no array is an object here.
    auto& Members = std::get<std::vector<TIfcJsonMember>>(Parent.FValue);
    return &Members.emplace_back(TIfcJsonMember{std::move(FKey), std::move(V)}).Value;
  }
  bool Place(TIfcJson&& V) {
    Put(std::move(V));
    return true;
  }
  // A container stays where it is placed while it is open: only the innermost one grows.
  bool Open(TIfcJson&& V) {
    // In [[1], [2]] the outer vector may move its items when [2] is placed, but the pointer to [1]
    // has been popped by then. The outer array's own address does not change.
    FStack.push_back(Put(std::move(V)));
    return true;
  }
  bool Close() {
    // Needs an open container. Nothing is checked or moved, since the finished container already
    // sits in its parent.
    FStack.pop_back();
    return true;
  }

  TIfcJson& FRoot;
  std::vector<TIfcJson*> FStack;
  std::string FKey;
};

TIfcJson ParseIfcJson(std::string_view Text) {
  // Checked before any tree is built. Printing, comparing and destroying a tree recurse once per
  // level, so this limit also bounds their stack use for parsed values.
  if (JsonNestingDepth(Text, IfcJsonMaxDepth) > IfcJsonMaxDepth)
    throw EJsonError(Format("Invalid JSON: nested deeper than %d levels", IfcJsonMaxDepth));
  TIfcJson Root;
  TIfcJsonBuilder Builder(Root);
  // The first true makes the parser refuse anything but whitespace and comments after the value;
  // the second makes it skip comments.
  nlohmann::json::sax_parse(Text.begin(), Text.end(), &Builder, nlohmann::detail::input_format_t::json, true, true);
  return Root;
}

// ---------------------------------------------------------------------------------------------
// Printing

namespace {

// The bytes that a JSON string cannot hold as they are: the control characters, the quote and the
// backslash.
constexpr std::array<bool, 256> IfcJsonEscapedBytes = [] {
  std::array<bool, 256> Result{};
  // Bytes from 0x80 up stay unmarked, so UTF-8 sequences are copied unchanged.
  for (int C = 0; C < 0x20; ++C) Result[static_cast<size_t>(C)] = true;
  Result['"'] = Result['\\'] = true;
  return Result;
}();

// Writes S escaped (without quotes) at Out, which has room for 6 bytes per byte of S; returns
// the end. Runs that need no escape are copied whole.
char* PutIfcJsonEscaped(char* Out, std::string_view S) {
  static constexpr char Hex[] = "0123456789abcdef";
  const char* P = S.data();
  const char* const End = P + S.size();
  while (P < End) {
    const char* const Run = P;
    while (P < End && !IfcJsonEscapedBytes[static_cast<unsigned char>(*P)]) ++P;
    // Out must not overlap S. The run may be empty, as when two escapes follow each other.
    std::memcpy(Out, Run, static_cast<size_t>(P - Run));
    Out += P - Run;
    if (P == End) break;
    const char C = *P++;
    *Out++ = '\\';
    switch (C) {
      case '"': *Out++ = '"'; break;
      case '\\': *Out++ = '\\'; break;
      case '\b': *Out++ = 'b'; break;
      case '\f': *Out++ = 'f'; break;
      case '\n': *Out++ = 'n'; break;
      case '\r': *Out++ = 'r'; break;
      case '\t': *Out++ = 't'; break;
      default:
        std::memcpy(Out, "u00", 3);
        Out[3] = Hex[static_cast<unsigned char>(C) >> 4];
        Out[4] = Hex[static_cast<unsigned char>(C) & 0x0F];
        Out += 5;
    }
  }
  return Out;
}

void AppendIfcJsonString(std::string& Out, std::string_view S) {
  const size_t Start = Out.size();
  // Sized for the worst case, then cut back to what was written. A two-byte S of a letter and a
  // quote gets 14 bytes and uses 5.
  Out.resize(Start + 2 + 6 * S.size());
  char* P = Out.data() + Start;
  *P++ = '"';
  P = PutIfcJsonEscaped(P, S);
  *P++ = '"';
  Out.resize(static_cast<size_t>(P - Out.data()));
}

}  // namespace

// Must give the same bytes as TIfcJsonTextWriter::Key(Name), because the overload that takes a
// printed key appends this text unchanged.
std::string PrintedIfcJsonKey(std::string_view Name) {
  std::string Result;
  AppendIfcJsonString(Result, Name);
  Result += ": ";
  return Result;
}

// Raises the capacity alone; Grow still extends the size within it step by step, and the text
// length is unaffected.
void TIfcJsonTextWriter::Reserve(size_t Bytes) { FText.reserve(Bytes); }

void TIfcJsonTextWriter::Grow(size_t Bytes) {
  // The buffer's size runs ahead of the text by a step at most, so that the bytes it clears are
  // written soon after; its capacity doubles.
  constexpr size_t Step = 64 * 1024;
  const size_t Needed = FLength + Bytes;
  if (Needed > FText.capacity()) {
    // Drops the unused tail first, so that the reallocation copies just the text.
    FText.resize(FLength);
    FText.reserve(std::max(Needed, 2 * FText.capacity()));
  }
  // With 70000 bytes in use, a capacity of 200000 and 100 more needed, the size becomes 135536.
  // The capacity caps it, so this resize does not reallocate. Pointers from an earlier Room may be
  // stale after Grow.
  FText.resize(std::min(FText.capacity(), std::max(Needed, FText.size() + Step)));
}

void TIfcJsonTextWriter::NewLine(bool Comma) {
  // Each open container adds two spaces. With two open and a comma wanted, the comma, the line
  // break and four spaces take all 6 bytes of the room.
  const size_t Indent = 2 * FClosing.size();
  char* P = Room(2 + Indent);
  if (Comma) *P++ = ',';
  *P++ = '\n';
  std::memset(P, ' ', Indent);
  FLength = static_cast<size_t>(P + Indent - FText.data());
}

void TIfcJsonTextWriter::Open(char Bracket) {
  // Begin has to come before the push: the bracket is placed by the state of the container around
  // it, and the deeper indentation starts with its contents.
  Begin();
  *Room(1) = Bracket;
  ++FLength;
  FClosing.push_back(Bracket == '{' ? '}' : ']');
  FFilled = false;
}

void TIfcJsonTextWriter::End() {
  // Needs an open container. The pop precedes NewLine so that the closing bracket lines up with
  // the line that opened it. An empty container gets no line break and prints as {} or [].
  const char Bracket = FClosing.back();
  FClosing.pop_back();
  if (FFilled) NewLine(false);
  *Room(1) = Bracket;
  ++FLength;
  // The container around holds the one just closed.
  FFilled = true;
}

void TIfcJsonTextWriter::Key(std::string_view Name) {
  // Begin writes the comma and the line for the whole member here. FAfterKey then makes the
  // value's own Begin skip both, so the value follows on the same line.
  Begin();
  PutString(Name);
  Append(": ");
  FAfterKey = true;
}

void TIfcJsonTextWriter::Integer(int64_t Value) {
  Begin();
  // The longest value, -9223372036854775808, has 20 characters, so the conversion cannot run out
  // of room.
  char* P = Room(24);
  FLength = static_cast<size_t>(std::to_chars(P, P + 24, Value).ptr - FText.data());
}

void TIfcJsonTextWriter::Float(double Value) {
  Begin();
  // JSON has no spelling for infinity or NaN, so such a float reads back as null and no longer as
  // a number.
  if (!std::isfinite(Value)) {
    Append("null");
    return;
  }
  // The shortest text that reads back as Value, with ".0" when it has neither point nor exponent
  // (so that it stays a float).
  char* const P = Room(32);
  // Stops two bytes short of the room, which leaves space for ".0". So 3.0 gives "3" and then
  // "3.0", while 1e+22 has an exponent and stays as it is.
  char* const End = std::to_chars(P, P + 30, Value).ptr;
  if (std::find_if(P, End, [](char C) { return C == '.' || C == 'e' || C == 'E'; }) == End) {
    std::memcpy(End, ".0", 2);
    FLength = static_cast<size_t>(End + 2 - FText.data());
  } else {
    FLength = static_cast<size_t>(End - FText.data());
  }
}

void TIfcJsonTextWriter::String(std::string_view Value) {
  Begin();
  PutString(Value);
}

void TIfcJsonTextWriter::PutString(std::string_view Value) {
  // Long strings go in pieces, so that the room asked stays small.
  constexpr size_t Piece = 4096;
  char* P = Room(1);
  *P = '"';
  ++FLength;
  // A cut may fall inside a UTF-8 sequence without harm, because escaping works on single bytes
  // and the pieces join up again. An empty string skips the loop and prints as two quotes.
  for (size_t At = 0; At < Value.size(); At += Piece) {
    const std::string_view Part = Value.substr(At, Piece);
    // The pointer is fetched anew for each piece, since Room may move the buffer. A full piece
    // asks for 24576 bytes.
    char* Start = Room(6 * Part.size());
    FLength = static_cast<size_t>(PutIfcJsonEscaped(Start, Part) - FText.data());
  }
  *Room(1) = '"';
  ++FLength;
}

// The builder refers to FRoot, which is declared before FBuilder and so exists first.
TIfcJsonTreeWriter::TIfcJsonTreeWriter() : FBuilder(std::make_unique<TIfcJsonBuilder>(FRoot)) {}
// Defined here because destroying the unique_ptr needs the complete builder class, which the
// header just declares.
TIfcJsonTreeWriter::~TIfcJsonTreeWriter() = default;
void TIfcJsonTreeWriter::StartObject() { FBuilder->start_object(0); }
void TIfcJsonTreeWriter::StartArray() { FBuilder->start_array(0); }
// Serves arrays as well: both end events of the builder do the same pop.
void TIfcJsonTreeWriter::End() { FBuilder->end_object(); }
void TIfcJsonTreeWriter::Key(std::string_view Name) {
  // The builder moves from the string it is given, so it gets a copy of its own.
  std::string K(Name);
  FBuilder->key(K);
}
void TIfcJsonTreeWriter::Null() { FBuilder->null(); }
void TIfcJsonTreeWriter::Boolean(bool Value) { FBuilder->boolean(Value); }
void TIfcJsonTreeWriter::Integer(int64_t Value) { FBuilder->number_integer(Value); }
void TIfcJsonTreeWriter::Float(double Value) { FBuilder->number_float(Value, std::string()); }
void TIfcJsonTreeWriter::String(std::string_view Value) {
  std::string V(Value);
  FBuilder->string(V);
}

// The tree told to a text writer, value by value.
class TIfcJsonPrinter {
 public:
  // Calls itself for nested values, one stack frame per level. The writer handles all layout, so
  // the order of calls alone decides the text.
  static void Print(TIfcJsonTextWriter& Out, const TIfcJson& V) {
    switch (V.Kind()) {
      case jkNull: Out.Null(); break;
      case jkBoolean: Out.Boolean(std::get<bool>(V.FValue)); break;
      case jkInteger: Out.Integer(std::get<int64_t>(V.FValue)); break;
      case jkFloat: Out.Float(std::get<double>(V.FValue)); break;
      case jkString: Out.String(std::get<std::string>(V.FValue)); break;
      case jkArray:
        Out.StartArray();
        for (const TIfcJson& Item : std::get<std::vector<TIfcJson>>(V.FValue)) Print(Out, Item);
        Out.End();
        break;
      case jkObject:
        Out.StartObject();
        for (const TIfcJsonMember& Member : std::get<std::vector<TIfcJsonMember>>(V.FValue)) {
          // Names are printed as stored, in order and with repeats, so parsing the text gives the
          // same members again.
          Out.Key(Member.Name);
          Print(Out, Member.Value);
        }
        Out.End();
        break;
    }
  }
};

std::string IfcJsonToText(const TIfcJson& Value) {
  TIfcJsonTextWriter Out;
  TIfcJsonPrinter::Print(Out, Value);
  // Text first trims the buffer to the real length; the move then hands that buffer over instead
  // of copying it.
  return std::move(Out.Text());
}

}  // namespace tavrel
