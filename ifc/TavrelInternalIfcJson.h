// The JSON layer of the IFC code: a tree of JSON values whose objects keep their members in
// document order (duplicate names included), its parser and printer, and the readers that turn
// one IFC-JSON attribute value into a string, number, Boolean or small vector, and the reader and
// writer of whole models over that tree. Only the IFC code, its tests and its benchmark include
// it; the JSON library stays inside its sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/TavrelExceptions.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// A failed access or conversion of a JSON value, or text that is no JSON.
TAVREL_EXCEPTION(EJsonError, Exception);

enum TIfcJsonKind : uint8_t { jkNull, jkBoolean, jkInteger, jkFloat, jkString, jkArray, jkObject };

struct TIfcJsonMember;

// One JSON value. Integers that a signed 64-bit integer holds are kept apart from floats (a
// larger whole number becomes a float). Objects are member lists: the order is the document's
// (or the insertion order) and a name may repeat; lookups by name take the first member.
class TIfcJson {
 public:
  TIfcJson() = default;  // null
  TIfcJson(std::nullptr_t) {}
  explicit TIfcJson(bool Value) : FValue(Value) {}
  explicit TIfcJson(int64_t Value) : FValue(Value) {}
  explicit TIfcJson(int32_t Value) : FValue(int64_t{Value}) {}
  explicit TIfcJson(double Value) : FValue(Value) {}
  explicit TIfcJson(std::string Value) : FValue(std::move(Value)) {}
  explicit TIfcJson(const char* Value) : FValue(std::string(Value)) {}
  static TIfcJson Array() { return TIfcJson(std::vector<TIfcJson>()); }
  static TIfcJson Object() { return TIfcJson(std::vector<TIfcJsonMember>()); }

  TIfcJsonKind Kind() const { return static_cast<TIfcJsonKind>(FValue.index()); }
  bool IsNull() const { return Kind() == jkNull; }
  bool IsBoolean() const { return Kind() == jkBoolean; }
  bool IsNumber() const { return Kind() == jkInteger || Kind() == jkFloat; }
  bool IsString() const { return Kind() == jkString; }
  bool IsArray() const { return Kind() == jkArray; }
  bool IsObject() const { return Kind() == jkObject; }

  // The items of an array or the members of an object; 0 for other values.
  int32_t Count() const;
  // An array's item; EJsonError for another value or an index outside 0 .. Count - 1.
  const TIfcJson& Items(int32_t Index) const;
  // An object's member by position; EJsonError for another value or an index out of range.
  const TIfcJsonMember& Members(int32_t Index) const;
  // The first member named exactly Name; null when there is none or this is no object.
  const TIfcJson* Find(std::string_view Name) const;

  // The first member named Name when it is of the asked kind (any number for the numbers, which
  // are converted), else Default.
  std::string GetString(std::string_view Name, const std::string& Default) const;
  int64_t GetInteger(std::string_view Name, int64_t Default) const;
  double GetFloat(std::string_view Name, double Default) const;
  bool GetBoolean(std::string_view Name, bool Default) const;
  // The first member named Name when it is an array (an object); else null.
  const TIfcJson* GetArray(std::string_view Name) const;
  const TIfcJson* GetObject(std::string_view Name) const;

  // Conversions. Null, arrays and objects raise EJsonError; a string that spells no number (no
  // Boolean) raises EConvertError. A float becomes an integer rounded to nearest (halves to
  // even); one that no 64-bit integer holds raises EJsonError. Booleans are 1 and 0 as numbers,
  // "true" and "false" as strings; a string is true or false in any letter case, a number is
  // true when not 0.
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;

  // Building. Add(Item) appends to an array, Add(Name, Value) appends a member to an object (a
  // repeated name too); both return the added value and raise EJsonError for another value.
  TIfcJson& Add(TIfcJson Item);
  TIfcJson& Add(std::string Name, TIfcJson Value);

  friend bool operator==(const TIfcJson& A, const TIfcJson& B);

 private:
  friend class TIfcJsonBuilder;
  friend class TIfcJsonPrinter;
  explicit TIfcJson(std::vector<TIfcJson>&& Items) : FValue(std::move(Items)) {}
  explicit TIfcJson(std::vector<TIfcJsonMember>&& Members) : FValue(std::move(Members)) {}

  // The alternatives stand in the order of TIfcJsonKind.
  std::variant<std::monostate, bool, int64_t, double, std::string, std::vector<TIfcJson>, std::vector<TIfcJsonMember>>
      FValue;
};

struct TIfcJsonMember {
  std::string Name;
  TIfcJson Value;
  friend bool operator==(const TIfcJsonMember& A, const TIfcJsonMember& B) {
    return A.Name == B.Name && A.Value == B.Value;
  }
};

// The deepest nesting of arrays and objects that ParseIfcJson accepts.
inline constexpr int32_t IfcJsonMaxDepth = 256;

// Parses UTF-8 JSON text, comments accepted. EJsonError for text that is no JSON (the message
// gives the line and column) or that nests deeper than IfcJsonMaxDepth.
TIfcJson ParseIfcJson(std::string_view Text);
// The text of a value: members and items on lines of their own, indented by two spaces per
// level. Floats print in their shortest exact form (with ".0" when whole, null when not finite).
std::string IfcJsonToText(const TIfcJson& Value);

// Prints JSON text as it is told the values, in the form of IfcJsonToText, with no tree between:
// a container is opened, filled (inside an object, each value after its Key) and closed. The
// text goes into one buffer that grows by doubling (Reserve sizes it up front).
class TIfcJsonTextWriter {
 public:
  void StartObject() { Open('{'); }
  void StartArray() { Open('['); }
  // Closes the innermost open object or array.
  void End();
  void Key(std::string_view Name);
  // A key given as it prints: quoted, escaped and followed by ": " (PrintedIfcJsonKey of Name).
  void Key(std::string_view Name, std::string_view Printed) {
    Begin();
    Append(Printed);
    FAfterKey = true;
  }
  void Null() { Place("null"); }
  void Boolean(bool Value) { Place(Value ? "true" : "false"); }
  void Integer(int64_t Value);
  void Float(double Value);
  void String(std::string_view Value);
  // Room for Bytes of text in all, so that the buffer does not grow before that.
  void Reserve(size_t Bytes);
  // The text so far (all of it once every container is closed).
  std::string& Text() {
    FText.resize(FLength);
    return FText;
  }

 private:
  // Starts a value: after a key in place, else on a line of its own in the open container.
  void Begin() {
    if (FAfterKey) {
      FAfterKey = false;
      return;
    }
    if (!FClosing.empty()) NewLine(FFilled);
    FFilled = true;
  }
  // A comma when Comma, then a line break and the indentation of the open containers.
  void NewLine(bool Comma);
  void Place(std::string_view Text) {
    Begin();
    Append(Text);
  }
  void Open(char Bracket);
  // Value quoted and escaped.
  void PutString(std::string_view Value);
  // The end of the text, with room for Bytes more after it.
  char* Room(size_t Bytes) {
    if (FText.size() - FLength < Bytes) Grow(Bytes);
    return FText.data() + FLength;
  }
  void Grow(size_t Bytes);
  void Append(std::string_view Text) {
    std::memcpy(Room(Text.size()), Text.data(), Text.size());
    FLength += Text.size();
  }

  // The buffer; its first FLength bytes are the text.
  std::string FText;
  size_t FLength = 0;
  // The closing bracket of every open container.
  std::string FClosing;
  // Whether the innermost open container holds a value yet (the ones around it always do).
  bool FFilled = false;
  bool FAfterKey = false;
};

// Name as TIfcJsonTextWriter prints a key: quoted and escaped, then ": ".
std::string PrintedIfcJsonKey(std::string_view Name);

class TIfcJsonBuilder;

// Builds a tree from the same calls as TIfcJsonTextWriter.
class TIfcJsonTreeWriter {
 public:
  TIfcJsonTreeWriter();
  ~TIfcJsonTreeWriter();
  void StartObject();
  void StartArray();
  void End();
  void Key(std::string_view Name);
  void Key(std::string_view Name, std::string_view) { Key(Name); }
  void Reserve(size_t) {}
  void Null();
  void Boolean(bool Value);
  void Integer(int64_t Value);
  void Float(double Value);
  void String(std::string_view Value);
  // The value built (whole once every container is closed).
  TIfcJson& Tree() { return FRoot; }

 private:
  TIfcJson FRoot;
  std::unique_ptr<TIfcJsonBuilder> FBuilder;
};

// ---------------------------------------------------------------------------------------------
// Value readers

// One attribute value, bare or as a typed value object {"type": ..., "value": ...}. FieldPath
// names the member in warnings ("IfcWall.name"). A typed value of a type the reader does not take
// is logged (category "IFC") and read as the empty or zero value; an accepted type whose value is
// of another JSON kind gives that value without a message. A bare value is converted (see
// TIfcJson::AsString ...), its errors passed on.
std::string ReadIfcString(const TIfcJson& V, const std::string& FieldPath);
int64_t ReadIfcInteger(const TIfcJson& V, const std::string& FieldPath);
bool ReadIfcLogical(const TIfcJson& V, const std::string& FieldPath);
double ReadIfcFloat(const TIfcJson& V, const std::string& FieldPath);
// ReadIfcFloat narrowed to single precision, as the models keep their floats: a number beyond its
// range (it would become infinite, which a saved model cannot hold) raises EJsonError.
float ReadIfcSingle(const TIfcJson& V, const std::string& FieldPath);

// A vector from an array (surplus items ignored, missing ones 0) or a vector object
// ({"type": "IfcCartesianPoint", "coordinates": [...]} or {"parameterValues": [...]} for floats,
// {"positiveIntegers": [...]} for integers); anything else is logged and gives zeros. The size
// of Components is the vector's.
void ReadIfcFloatVector(const TIfcJson& V, const std::string& FieldPath, std::span<float> Components);
TVector2 ReadIfcVector2(const TIfcJson& V, const std::string& FieldPath);
TVector3 ReadIfcVector3(const TIfcJson& V, const std::string& FieldPath);
TVector4 ReadIfcVector4(const TIfcJson& V, const std::string& FieldPath);
// Each item's low 32 bits.
void ReadIfcIntegerVector(const TIfcJson& V, const std::string& FieldPath, std::span<int32_t> Components);
TVector3Integer ReadIfcVector3Integer(const TIfcJson& V, const std::string& FieldPath);

}  // namespace tavrel

// ---------------------------------------------------------------------------------------------
// Models

namespace tavrel {

class TIfcFile;

// Reads a whole model from the top-level value of an IFC-JSON document: the file form
// ({"type": "IFC.JSON", header members, "data": [...]}) or the project form ({"type":
// "IfcProject", ...}). Members match the published properties ignoring ASCII case; references by
// GlobalId may point forwards or backwards. Recoverable problems are "IFC" warnings; invalid
// input raises EInvalidIfc (a value that cannot be converted names its member's field path), and
// every object made so far goes with the file. The tree is not changed.
std::unique_ptr<TIfcFile> JsonToIfc(const TIfcJson& Json);

// The IFC-JSON document of a model: the header object with "data", the top-level instances that
// TIfcFile::CollectDataInstances gives, each written in full once and as {"type", "ref"}
// elsewhere. Members follow in byte order of the property names. An object that is written in
// full and met again elsewhere without a GlobalId gets a new one (with an "IFC" warning), so that
// the other places refer to it. EInvalidIfc for a file without project. GlobalIds given to
// objects stay.
TIfcJson IfcToJson(TIfcFile& IfcFile);
// The same document as text, printed while the model is walked: IfcJsonToText(IfcToJson(File)),
// byte for byte, without the tree.
std::string IfcToJsonText(TIfcFile& IfcFile);

}  // namespace tavrel

