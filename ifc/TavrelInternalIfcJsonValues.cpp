// The readers of plain IFC-JSON attribute values: bare values and the typed value objects
// {"type": ..., "value": ...} of the defined types each reader takes, and vectors as arrays or
// vector objects.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/TavrelLog.h"
#include "ifc/TavrelInternalIfcJson.h"

namespace tavrel {

namespace {

// Turns one JSON value into a C++ string, integer, bool, double, float or small vector. A scalar
// reader passes a value that is not an object straight to the JSON accessor; for an object it
// checks "type" against one of these tables, then takes "value". An object of an unlisted type
// gives a warning and an empty, zero or false result, so loading goes on. The vector readers fill
// a caller's span and send each element through the scalar readers, so elements may be typed
// objects too. FieldPath names the field in warnings and, in the string reader, also affects which
// objects are accepted.
constexpr std::string_view IfcStringTypes[] = {"IfcLabel", "IfcText", "IfcIdentifier", "IfcPresentableText",
                                               "IfcBoxAlignment"};
constexpr std::string_view IfcIntegerTypes[] = {"IfcTimeStamp", "IfcDimensionCount", "IfcCardinalPointReference",
                                                "IfcInteger", "IfcPositiveInteger"};
constexpr std::string_view IfcLogicalTypes[] = {"IfcLogical", "IfcBoolean"};
// Integer types are not listed here, so {"type": "IfcInteger", "value": 3} read as a float gives
// 0.0 and a warning.
constexpr std::string_view IfcFloatTypes[] = {"IfcPositiveLengthMeasure", "IfcNonNegativeLengthMeasure",
                                              "IfcLengthMeasure", "IfcReal", "IfcAreaMeasure", "IfcParameterValue"};

// N is deduced from the table, so a type name can be added to a table without changing a caller.
// The match is exact and case-sensitive, and an empty name matches none of the tables.
template <size_t N>
bool IsIfcValueType(std::string_view Type, const std::string_view (&Types)[N]) {
  return std::find(std::begin(Types), std::end(Types), Type) != std::end(Types);
}

// The "type" of an object when it is a string, else empty.
std::string IfcValueObjectType(const TIfcJson& V) {
  const TIfcJson* Type = V.Find("type");
  return Type && Type->IsString() ? Type->AsString() : std::string();
}

}  // namespace

std::string ReadIfcString(const TIfcJson& V, const std::string& FieldPath) {
  // The accessor alone decides what happens to a bare value of another kind; no warning is given
  // here.
  if (!V.IsObject()) return V.AsString();
  // A property's nominal value is a string of any type that holds one.
  if (IsIfcValueType(IfcValueObjectType(V), IfcStringTypes) || FieldPath == "IfcPropertySingleValue.nominalValue") {
    const TIfcJson* Value = V.Find("value");
    // With an accepted type, a missing or non-string "value" gives an empty string without a
    // warning.
    return Value && Value->IsString() ? Value->AsString() : std::string();
  }
  LogWarningFormat("IFC",
                   "IFC field \"%s\" is a JSON object, but not of a type we recognize as a string (like \"IfcLabel\" "
                   "or \"IfcText\"), ignoring",
                   FieldPath);
  return std::string();
}

int64_t ReadIfcInteger(const TIfcJson& V, const std::string& FieldPath) {
  if (!V.IsObject()) return V.AsInteger();
  if (IsIfcValueType(IfcValueObjectType(V), IfcIntegerTypes)) {
    const TIfcJson* Value = V.Find("value");
    // A quoted number such as "5" is not a number here, so it silently gives 0.
    return Value && Value->IsNumber() ? Value->AsInteger() : 0;
  }
  LogWarningFormat("IFC",
                   "IFC field \"%s\" is a JSON object, but not of type \"IfcTimeStamp\" or \"IfcDimensionCount\", "
                   "ignoring",
                   FieldPath);
  return 0;
}

bool ReadIfcLogical(const TIfcJson& V, const std::string& FieldPath) {
  if (!V.IsObject()) return V.AsBoolean();
  if (IsIfcValueType(IfcValueObjectType(V), IfcLogicalTypes)) {
    const TIfcJson* Value = V.Find("value");
    // False can mean a stored false, a missing "value" or one that is not a boolean; callers
    // cannot tell these apart.
    return Value && Value->IsBoolean() && Value->AsBoolean();
  }
  LogWarningFormat("IFC", "IFC field \"%s\" is a JSON object, but not of type \"IfcLogical\", ignoring", FieldPath);
  return false;
}

double ReadIfcFloat(const TIfcJson& V, const std::string& FieldPath) {
  if (!V.IsObject()) return V.AsFloat();
  if (IsIfcValueType(IfcValueObjectType(V), IfcFloatTypes)) {
    const TIfcJson* Value = V.Find("value");
    return Value && Value->IsNumber() ? Value->AsFloat() : 0.0;
  }
  LogWarningFormat("IFC",
                   "IFC field \"%s\" is a JSON object, but not of type \"IfcReal\" or \"IfcLengthMeasure\" or "
                   "\"IfcPositiveLengthMeasure\", ignoring",
                   FieldPath);
  return 0.0;
}

float ReadIfcSingle(const TIfcJson& V, const std::string& FieldPath) {
  const double D = ReadIfcFloat(V, FieldPath);
  // Written as a negated <= so that NaN, which fails every comparison, is rejected along with
  // infinities and values such as 1e39. The check must come before the cast, which is undefined
  // for finite values beyond the float range.
  if (!(std::fabs(D) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    char Text[32];
    // The shortest form of a double takes at most 24 characters, so it fits. to_chars writes no
    // terminating zero, hence the length taken from End.
    const char* End = std::to_chars(Text, Text + sizeof(Text), D).ptr;
    throw EJsonError("Cannot convert JSON float " + std::string(Text, static_cast<size_t>(End - Text)) +
                     " to a single-precision float");
  }
  return static_cast<float>(D);
}

void ReadIfcFloatVector(const TIfcJson& V, const std::string& FieldPath, std::span<float> Components) {
  // Zeroing first covers the early returns and short arrays: [1, 2] read into three components
  // gives (1, 2, 0).
  std::fill(Components.begin(), Components.end(), 0.0f);
  const TIfcJson* Items = nullptr;
  if (V.IsArray()) {
    Items = &V;
  } else if (V.IsObject()) {
    const std::string Type = IfcValueObjectType(V);
    // "parameterValues" is tried only when "type" is missing, empty or not a string; an object
    // with any other type name ends in the warning below.
    if (Type == "IfcCartesianPoint") Items = V.GetArray("coordinates");
    else if (Type.empty()) Items = V.GetArray("parameterValues");
    if (!Items) {
      LogWarningFormat("IFC",
                       "Cannot read vector: IFC field \"%s\" is a JSON object, but not of type \"IfcCartesianPoint\" "
                       "or with \"parameterValues\"",
                       FieldPath);
      return;
    }
  } else {
    LogWarningFormat("IFC", "Cannot read vector: IFC field \"%s\" is not a JSON array or object", FieldPath);
    return;
  }
  // Elements beyond the span are ignored, so a 3D point read into two components loses its Z.
  const size_t N = std::min(Components.size(), static_cast<size_t>(Items->Count()));
  for (size_t I = 0; I < N; ++I)
    Components[I] = ReadIfcSingle(Items->Items(static_cast<int32_t>(I)), FieldPath);
}

TVector2 ReadIfcVector2(const TIfcJson& V, const std::string& FieldPath) {
  // Left uninitialised on purpose: the reader zeroes the whole span before anything can return.
  std::array<float, 2> C;
  ReadIfcFloatVector(V, FieldPath, C);
  return TVector2(C[0], C[1]);
}

TVector3 ReadIfcVector3(const TIfcJson& V, const std::string& FieldPath) {
  std::array<float, 3> C;
  ReadIfcFloatVector(V, FieldPath, C);
  return TVector3(C[0], C[1], C[2]);
}

TVector4 ReadIfcVector4(const TIfcJson& V, const std::string& FieldPath) {
  std::array<float, 4> C;
  ReadIfcFloatVector(V, FieldPath, C);
  return TVector4(C[0], C[1], C[2], C[3]);
}

// Works like ReadIfcFloatVector, except that the only object form taken is an untyped one with
// "positiveIntegers".
void ReadIfcIntegerVector(const TIfcJson& V, const std::string& FieldPath, std::span<int32_t> Components) {
  std::fill(Components.begin(), Components.end(), 0);
  const TIfcJson* Items = nullptr;
  if (V.IsArray()) {
    Items = &V;
  } else if (V.IsObject()) {
    if (IfcValueObjectType(V).empty()) Items = V.GetArray("positiveIntegers");
    if (!Items) {
      LogWarningFormat("IFC",
                       "Cannot read vector: IFC field \"%s\" is a JSON object, but not of type \"IfcCartesianPoint\"",
                       FieldPath);
      return;
    }
  } else {
    LogWarningFormat("IFC", "Cannot read vector: IFC field \"%s\" is not a JSON array or object", FieldPath);
    return;
  }
  const size_t N = std::min(Components.size(), static_cast<size_t>(Items->Count()));
  for (size_t I = 0; I < N; ++I) {
    const uint64_t Value = static_cast<uint64_t>(ReadIfcInteger(Items->Items(static_cast<int32_t>(I)), FieldPath));
    // Keeps the low 32 bits instead of raising an error as ReadIfcSingle does: 4294967297 becomes
    // 1 and 2147483648 becomes -2147483648. Going through unsigned types makes the wrap explicit.
    Components[I] = static_cast<int32_t>(static_cast<uint32_t>(Value));
  }
}

TVector3Integer ReadIfcVector3Integer(const TIfcJson& V, const std::string& FieldPath) {
  std::array<int32_t, 3> C;
  ReadIfcIntegerVector(V, FieldPath, C);
  return TVector3Integer{C[0], C[1], C[2]};
}

}  // namespace tavrel
