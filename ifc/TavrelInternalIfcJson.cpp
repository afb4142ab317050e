// The JSON tree of the IFC code: access, conversions, the parser (over the JSON library's event
// parser, so that objects keep their members in order, duplicates too) and the printer.
#include "ifc/TavrelInternalIfcJson.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/TavrelFormat.h"
#include "base/TavrelStringUtils.h"
#include "base/TavrelUtils.h"

namespace tavrel {

namespace {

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

[[noreturn]] void RaiseIfcJsonConvert(TIfcJsonKind Kind, const char* Target) {
  throw EJsonError(Format("Cannot convert JSON %s to %s", IfcJsonKindName(Kind), Target));
}

// Appends the shortest text that reads back as Value; Whole adds ".0" to a whole number, so
// that the text stays a float.
void AppendIfcJsonFloatText(std::string& Out, double Value, bool Whole) {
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
  const double R = std::nearbyint(Value);
  // 2^63 is exact as a double; NaN fails both comparisons.
  if (!(R >= -9223372036854775808.0 && R < 9223372036854775808.0)) return false;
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
  auto* Items = std::get_if<std::vector<TIfcJson>>(&FValue);
  if (!Items) throw EJsonError(Format("Cannot add an item to a JSON %s", IfcJsonKindName(Kind())));
  return Items->emplace_back(std::move(Item));
}

TIfcJson& TIfcJson::Add(std::string Name, TIfcJson Value) {
  auto* Members = std::get_if<std::vector<TIfcJsonMember>>(&FValue);
  if (!Members) throw EJsonError(Format("Cannot add a member to a JSON %s", IfcJsonKindName(Kind())));
  return Members->emplace_back(TIfcJsonMember{std::move(Name), std::move(Value)}).Value;
}

bool operator==(const TIfcJson& A, const TIfcJson& B) {
  if (A.FValue.index() != B.FValue.index()) return false;
  switch (A.Kind()) {
    case jkNull: return true;
    case jkBoolean: return std::get<bool>(A.FValue) == std::get<bool>(B.FValue);
    case jkInteger: return std::get<int64_t>(A.FValue) == std::get<int64_t>(B.FValue);
    case jkFloat: return std::get<double>(A.FValue) == std::get<double>(B.FValue);
    case jkString: return std::get<std::string>(A.FValue) == std::get<std::string>(B.FValue);
    case jkArray: return std::get<std::vector<TIfcJson>>(A.FValue) == std::get<std::vector<TIfcJson>>(B.FValue);
    case jkObject:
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

  explicit TIfcJsonBuilder(TIfcJson& Root) : FRoot(Root) {}

  bool null() { return Place(TIfcJson()); }
  bool boolean(bool V) { return Place(TIfcJson(V)); }
  bool number_integer(number_integer_t V) { return Place(TIfcJson(static_cast<int64_t>(V))); }
  bool number_unsigned(number_unsigned_t V) {
    if (V <= static_cast<number_unsigned_t>(INT64_MAX)) return Place(TIfcJson(static_cast<int64_t>(V)));
    return Place(TIfcJson(static_cast<double>(V)));
  }
  bool number_float(number_float_t V, const string_t&) { return Place(TIfcJson(static_cast<double>(V))); }
  bool string(string_t& V) { return Place(TIfcJson(std::move(V))); }
  // Only the binary formats give these; JSON text never does.
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return Open(TIfcJson::Object()); }
  bool start_array(std::size_t) { return Open(TIfcJson::Array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(string_t& Key) {
    FKey = std::move(Key);
    return true;
  }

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
  TIfcJson* Put(TIfcJson&& V) {
    if (FStack.empty()) {
      FRoot = std::move(V);
      return &FRoot;
    }
    TIfcJson& Parent = *FStack.back();
    if (auto* Items = std::get_if<std::vector<TIfcJson>>(&Parent.FValue)) return &Items->emplace_back(std::move(V));
    auto& Members = std::get<std::vector<TIfcJsonMember>>(Parent.FValue);
    return &Members.emplace_back(TIfcJsonMember{std::move(FKey), std::move(V)}).Value;
  }
  bool Place(TIfcJson&& V) {
    Put(std::move(V));
    return true;
  }
  // A container stays where it is placed while it is open: only the innermost one grows.
  bool Open(TIfcJson&& V) {
    FStack.push_back(Put(std::move(V)));
    return true;
  }
  bool Close() {
    FStack.pop_back();
    return true;
  }

  TIfcJson& FRoot;
  std::vector<TIfcJson*> FStack;
  std::string FKey;
};

TIfcJson ParseIfcJson(std::string_view Text) {
  if (JsonNestingDepth(Text, IfcJsonMaxDepth) > IfcJsonMaxDepth)
    throw EJsonError(Format("Invalid JSON: nested deeper than %d levels", IfcJsonMaxDepth));
  TIfcJson Root;
  TIfcJsonBuilder Builder(Root);
  nlohmann::json::sax_parse(Text.begin(), Text.end(), &Builder, nlohmann::detail::input_format_t::json, true, true);
  return Root;
}

// ---------------------------------------------------------------------------------------------
// Printing

namespace {

void AppendIfcJsonString(std::string& Out, std::string_view S) {
  static constexpr char Hex[] = "0123456789abcdef";
  Out += '"';
  // Runs that need no escape are appended whole.
  size_t Run = 0;
  for (size_t I = 0; I < S.size(); ++I) {
    const char C = S[I];
    if (C != '"' && C != '\\' && static_cast<unsigned char>(C) >= 0x20) continue;
    Out.append(S, Run, I - Run);
    Run = I + 1;
    switch (C) {
      case '"': Out += "\\\""; break;
      case '\\': Out += "\\\\"; break;
      case '\b': Out += "\\b"; break;
      case '\f': Out += "\\f"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        Out += "\\u00";
        Out += Hex[static_cast<unsigned char>(C) >> 4];
        Out += Hex[static_cast<unsigned char>(C) & 0x0F];
    }
  }
  Out.append(S, Run, S.size() - Run);
  Out += '"';
}

}  // namespace

void TIfcJsonTextWriter::Begin() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (FClosing.empty()) return;
  FText += FFilled.back() ? ",\n" : "\n";
  FFilled.back() = true;
  FText.append(2 * FClosing.size(), ' ');
}

void TIfcJsonTextWriter::Open(char Bracket) {
  Begin();
  FText += Bracket;
  FClosing.push_back(Bracket == '{' ? '}' : ']');
  FFilled.push_back(false);
}

void TIfcJsonTextWriter::End() {
  const char Bracket = FClosing.back();
  const bool Filled = FFilled.back();
  FClosing.pop_back();
  FFilled.pop_back();
  if (Filled) {
    FText += '\n';
    FText.append(2 * FClosing.size(), ' ');
  }
  FText += Bracket;
}

void TIfcJsonTextWriter::Key(std::string_view Name) {
  Begin();
  AppendIfcJsonString(FText, Name);
  FText += ": ";
  FAfterKey = true;
}

void TIfcJsonTextWriter::Integer(int64_t Value) {
  Begin();
  char Buffer[24];
  const char* End = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value).ptr;
  FText.append(Buffer, static_cast<size_t>(End - Buffer));
}

void TIfcJsonTextWriter::Float(double Value) {
  Begin();
  if (std::isfinite(Value))
    AppendIfcJsonFloatText(FText, Value, true);
  else
    FText += "null";
}

void TIfcJsonTextWriter::String(std::string_view Value) {
  Begin();
  AppendIfcJsonString(FText, Value);
}

TIfcJsonTreeWriter::TIfcJsonTreeWriter() : FBuilder(std::make_unique<TIfcJsonBuilder>(FRoot)) {}
TIfcJsonTreeWriter::~TIfcJsonTreeWriter() = default;
void TIfcJsonTreeWriter::StartObject() { FBuilder->start_object(0); }
void TIfcJsonTreeWriter::StartArray() { FBuilder->start_array(0); }
void TIfcJsonTreeWriter::End() { FBuilder->end_object(); }
void TIfcJsonTreeWriter::Key(std::string_view Name) {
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
  return std::move(Out.Text());
}

}  // namespace tavrel
