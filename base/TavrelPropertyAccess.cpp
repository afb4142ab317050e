/*
 * Describes the published properties of classes and reads, writes, compares and prints them by
 * description instead of by direct member access. TClassInfo::Properties builds one sorted table
 * per class on first use, by running the Publish functions from the root ancestor down;
 * FindPropertyInfo and TPropInfoList then hand out pointers into it. The PropertyGet and
 * PropertySet functions take such a description with an instance, check both, and call the stored
 * accessor. PropertyIsAtDefault and PropertyGetText sit on top of these and choose the getter by
 * the property's kind.
 */
#include "base/TavrelPropertyAccess.h"

#include <algorithm>

#include "base/TavrelFormat.h"

namespace tavrel {

namespace {

// Accepts ASCII letters, digits and underscores, with no digit first; an empty string is refused,
// which also keeps S[0] valid.
bool IsIdentifier(std::string_view S) {
  if (S.empty()) return false;
  const auto Start = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
  if (!Start(S[0])) return false;
  return std::all_of(S.begin() + 1, S.end(), [&](char C) { return Start(C) || (C >= '0' && C <= '9'); });
}

// Returns a narrower view of the same characters, so the result lives no longer than the text
// behind S.
std::string_view TrimSpaces(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '\n' || S.front() == '\r'))
    S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\n' || S.back() == '\r'))
    S.remove_suffix(1);
  return S;
}

// Being noreturn, this and NotWritable let callers invoke the accessor on the next line without an
// else.
[[noreturn]] void NotReadable(const TPropInfo& Prop) {
  throw EPropertyError(Format("Property \"%s\" cannot be read", Prop.Name()));
}

[[noreturn]] void NotWritable(const TPropInfo& Prop) {
  throw EPropertyError(Format("Property \"%s\" is read-only", Prop.Name()));
}

// A property used on an object of another class would reinterpret its memory.
void CheckInstance(const TObject* Instance, const TPropInfo& Prop) {
  if (!Instance) throw EInternalError(Format("Property \"%s\" accessed on nil", Prop.Name()));
  // The test is against the class that published the property, so instances of its descendants
  // pass. A property with no declaring class skips it.
  if (Prop.DeclaringClass() && !Instance->InheritsFrom(*Prop.DeclaringClass()))
    throw EInternalError(Format("Property \"%s\" of %s accessed on an instance of %s", Prop.Name(),
                                Prop.DeclaringClass()->Name, Instance->ClassName()));
}

// These kinds share the GetOrdinal and SetOrdinal accessors, with the value carried as int64_t.
// tkMethod is included for reading only; PropertySetOrdinal refuses it.
bool IsOrdinalKind(TTypeKind K) {
  return K == tkInteger || K == tkInt64 || K == tkQWord || K == tkEnumeration || K == tkSet || K == tkBool ||
         K == tkMethod;
}

bool IsIntegerKind(TTypeKind K) { return K == tkInteger || K == tkInt64 || K == tkQWord; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TEnumTypeInfo

TEnumTypeInfo::TEnumTypeInfo(const char* TypeName, const char* Names) : FTypeName(TypeName) {
  // Splits at commas, and the position becomes the ordinal: "a, b,c" gives a = 0, b = 1, c = 2. A
  // blank item between two commas is no identifier and throws.
  std::string_view Rest(Names);
  while (!Rest.empty()) {
    const size_t Comma = Rest.find(',');
    const std::string_view Item = TrimSpaces(Rest.substr(0, Comma));
    if (!IsIdentifier(Item))
      throw EInternalError(Format("Enumeration %s: \"%s\" is not a value name", FTypeName, std::string(Item)));
    FNames.emplace_back(Item);
    // Without a comma, substr above already took the whole remainder, and npos + 1 would wrap to 0
    // and repeat the same item for ever.
    if (Comma == std::string_view::npos) break;
    Rest.remove_prefix(Comma + 1);
  }
}

// The names are the ordinals as text: Count 3 gives "0", "1" and "2", so Names and IndexOf work as
// for named values.
TEnumTypeInfo::TEnumTypeInfo(const char* TypeName, int32_t Count) : FTypeName(TypeName), FWritesOrdinals(true) {
  for (int32_t I = 0; I < Count; ++I) FNames.push_back(IntToStr(I));
}

const std::string& TEnumTypeInfo::Names(int32_t Ordinal) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string Empty;
  if (Ordinal < 0 || Ordinal >= Count()) return Empty;
  return FNames[static_cast<size_t>(Ordinal)];
}

// Searches in ordinal order, so the first match wins; -1 means not found.
int32_t TEnumTypeInfo::IndexOf(std::string_view Name) const {
  if (Name.empty()) return -1;
  for (size_t I = 0; I < FNames.size(); ++I)
    if (SameText(FNames[I], Name)) return static_cast<int32_t>(I);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TPropInfo, TPropertyTable, the class's property list

bool TPropInfo::CanRead() const {
  switch (FKind) {
    case tkFloat: return static_cast<bool>(GetFloat);
    case tkString: return static_cast<bool>(GetString);
    case tkClass: return static_cast<bool>(GetObject);
    case tkStringList: return static_cast<bool>(GetStrings);
    // All remaining kinds, tkMethod among them, go through the ordinal accessor.
    default: return static_cast<bool>(GetOrdinal);
  }
}

bool TPropInfo::CanWrite() const {
  switch (FKind) {
    case tkFloat: return static_cast<bool>(SetFloat);
    case tkString: return static_cast<bool>(SetString);
    case tkClass: return static_cast<bool>(SetObject);
    case tkStringList: return static_cast<bool>(SetStrings);
    default: return static_cast<bool>(SetOrdinal);
  }
}

// Adds a property, or replaces the one of the same name in its place. As ancestors publish first,
// a class that publishes an inherited name again ends up with its own version, and names stay
// unique in the table.
TPropInfo& TPropertyTable::Add(const char* Name, TTypeKind Kind) {
  auto P = std::make_unique<TPropInfo>(Name, Kind);
  P->FDeclaringClass = FPublishing;
  // Taken before P is moved from; the object stays at its address when the unique_ptr moves, so
  // the reference remains good for the caller to fill in.
  TPropInfo& Result = *P;
  for (auto& Existing : FItems)
    if (Existing->Name() == Result.Name()) {
      Existing = std::move(P);
      return Result;
    }
  FItems.push_back(std::move(P));
  return Result;
}

void TPropertyTable::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& A, const auto& B) { return A->Name() < B->Name(); });
}

// Binary search, so it is valid only after Sort and must use the same ordering. The comparison is
// exact, including case.
const TPropInfo* TPropertyTable::Find(std::string_view Name) const {
  const auto It = std::lower_bound(FItems.begin(), FItems.end(), Name,
                                   [](const auto& P, std::string_view N) { return P->Name() < N; });
  return (It != FItems.end() && (*It)->Name() == Name) ? It->get() : nullptr;
}

const TPropertyTable& TClassInfo::Properties() const {
  if (!FProperties) {
    std::vector<const TClassInfo*> Chain;
    // Collected from this class up to the root, then walked backwards so that ancestors publish
    // before descendants.
    for (const TClassInfo* C = this; C; C = C->Parent) Chain.push_back(C);
    auto Table = std::make_shared<TPropertyTable>();
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
      if ((*It)->Publish) {
        // Add copies this into each new property, and CheckInstance later relies on it, so it must
        // be set before Publish runs.
        Table->FPublishing = *It;
        (*It)->Publish(*Table);
      }
    Table->FPublishing = nullptr;
    Table->Sort();
    // Cached only when complete: if a Publish function throws, FProperties stays empty and the
    // next call builds the table anew.
    FProperties = std::move(Table);
  }
  return *FProperties;
}

void TComponent::Publish(TPropertyTable& T) {
  T.String("Name", &TComponent::Name, &TComponent::SetName).NotStored();
  T.Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
}

// ---------------------------------------------------------------------------------------------
// Generic access

TPropInfoList::TPropInfoList(const TObject* Instance, TTypeKinds Kinds) {
  // A null instance gives an empty list. The stored pointers refer to the class's cached table, so
  // they are shared, not owned, and come in name order.
  if (!Instance) return;
  for (const TPropInfo& P : Instance->ClassInfo().Properties())
    if (Kinds.Contains(P.Kind())) FItems.push_back(&P);
}

TPropertyValueKind PropertyValueKind(const TPropInfo& Prop) {
  switch (Prop.Kind()) {
    case tkInteger:
    case tkInt64:
    case tkQWord: return pkInteger;
    case tkFloat: return pkFloat;
    case tkString: return pkString;
    case tkBool: return pkBoolean;
    case tkClass: return pkObject;
    case tkEnumeration: return pkEnumeration;
    // Sets, methods and string lists end here, which is why PropertyGetText returns false for
    // them.
    default: return pkOther;
  }
}

int64_t PropertyGetOrdinal(const TObject* Instance, const TPropInfo& Prop) {
  // The typed getters and setters check in this order: kind, instance, accessor. A wrong kind or
  // instance raises EInternalError, a missing accessor EPropertyError.
  if (!IsOrdinalKind(Prop.Kind()))
    throw EInternalError(Format("PropertyGetOrdinal called for non-ordinal property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.GetOrdinal) NotReadable(Prop);
  return Prop.GetOrdinal(Instance);
}

void PropertySetOrdinal(TObject* Instance, const TPropInfo& Prop, int64_t Value) {
  if (!IsOrdinalKind(Prop.Kind()) || Prop.Kind() == tkMethod)
    throw EInternalError(Format("PropertySetOrdinal called for non-ordinal property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.SetOrdinal) NotWritable(Prop);
  // An enumeration variable holds only its own values.
  if (Prop.Kind() == tkEnumeration && (Value < 0 || Value >= Prop.EnumType()->Count()))
    throw EConvertError(
        Format("Ordinal %d is not a value of the enumerated property \"%s\"", Value, Prop.Name()));
  // Of the ordinal kinds, only enumerations are range-checked above: with three values, 0 to 2
  // pass and 3 throws. Other values go to the setter as given.
  Prop.SetOrdinal(Instance, Value);
}

int64_t PropertyGetInteger(const TObject* Instance, const TPropInfo& Prop) {
  // Narrower than PropertyGetOrdinal: enumerations, sets, booleans and methods are refused.
  if (!IsIntegerKind(Prop.Kind()))
    throw EInternalError(Format("PropertyGetInteger called for non-integer property \"%s\"", Prop.Name()));
  return PropertyGetOrdinal(Instance, Prop);
}

void PropertySetInteger(TObject* Instance, const TPropInfo& Prop, int64_t Value) {
  if (!IsIntegerKind(Prop.Kind()))
    throw EInternalError(Format("PropertySetInteger called for non-integer property \"%s\"", Prop.Name()));
  PropertySetOrdinal(Instance, Prop, Value);
}

bool PropertyGetBoolean(const TObject* Instance, const TPropInfo& Prop) {
  // Any non-zero ordinal counts as true, while PropertySetBoolean writes exactly 1 or 0.
  return PropertyGetOrdinal(Instance, Prop) != 0;
}

void PropertySetBoolean(TObject* Instance, const TPropInfo& Prop, bool Value) {
  PropertySetOrdinal(Instance, Prop, Value ? 1 : 0);
}

double PropertyGetDouble(const TObject* Instance, const TPropInfo& Prop) {
  if (Prop.Kind() != tkFloat)
    throw EInternalError(Format("PropertyGetFloat called for non-float property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.GetFloat) NotReadable(Prop);
  return Prop.GetFloat(Instance);
}

void PropertySetDouble(TObject* Instance, const TPropInfo& Prop, double Value) {
  if (Prop.Kind() != tkFloat)
    throw EInternalError(Format("PropertySetFloat called for non-float property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.SetFloat) NotWritable(Prop);
  Prop.SetFloat(Instance, Value);
}

float PropertyGetFloat(const TObject* Instance, const TPropInfo& Prop) {
  // Narrows to single precision, so a double property can lose digits here; PropertyGetDouble
  // keeps them.
  return static_cast<float>(PropertyGetDouble(Instance, Prop));
}

void PropertySetFloat(TObject* Instance, const TPropInfo& Prop, float Value) {
  PropertySetDouble(Instance, Prop, Value);
}

std::string PropertyGetString(const TObject* Instance, const TPropInfo& Prop) {
  if (Prop.Kind() != tkString)
    throw EInternalError(Format("PropertyGetString called for non-string property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.GetString) NotReadable(Prop);
  return Prop.GetString(Instance);
}

void PropertySetString(TObject* Instance, const TPropInfo& Prop, const std::string& Value) {
  if (Prop.Kind() != tkString)
    throw EInternalError(Format("PropertySetString called for non-string property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.SetString) NotWritable(Prop);
  Prop.SetString(Instance, Value);
}

TObject* PropertyGetObject(const TObject* Instance, const TPropInfo& Prop) {
  if (Prop.Kind() != tkClass)
    throw EInternalError(Format("PropertyGetObject called for non-object property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.GetObject) NotReadable(Prop);
  return Prop.GetObject(Instance);
}

void PropertySetObject(TObject* Instance, const TPropInfo& Prop, TObject* Value) {
  if (Prop.Kind() != tkClass)
    throw EInternalError(Format("PropertySetObject called for non-object property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.SetObject) NotWritable(Prop);
  // Null skips the class test, so a reference can be cleared. Other values must be of the
  // property's class or a descendant, since the setter receives a plain TObject pointer.
  if (Value && !Value->InheritsFrom(*Prop.ClassType()))
    throw EConvertError(Format("Cannot set property \"%s\" of class %s to an instance of %s", Prop.Name(),
                               Prop.ClassType()->Name, Value->ClassName()));
  Prop.SetObject(Instance, Value);
}

const TTavrelStringList* PropertyGetStrings(const TObject* Instance, const TPropInfo& Prop) {
  if (Prop.Kind() != tkStringList)
    throw EInternalError(Format("PropertyGetStrings called for non-string-list property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.GetStrings) NotReadable(Prop);
  return Prop.GetStrings(Instance);
}

void PropertySetStrings(TObject* Instance, const TPropInfo& Prop, const TTavrelStringList& Value) {
  if (Prop.Kind() != tkStringList)
    throw EInternalError(Format("PropertySetStrings called for non-string-list property \"%s\"", Prop.Name()));
  CheckInstance(Instance, Prop);
  if (!Prop.SetStrings) NotWritable(Prop);
  Prop.SetStrings(Instance, Value);
}

std::string PropertyGetEnumName(const TObject* Instance, const TPropInfo& Prop) {
  if (Prop.Kind() != tkEnumeration)
    throw EInternalError(Format("PropertyGetEnumName called for non-enumerated property \"%s\"", Prop.Name()));
  const int64_t V = PropertyGetOrdinal(Instance, Prop);
  // The range test comes before the cast because narrowing could hit a real value: 4294967297
  // would become 1 and return the wrong name. Ordinals that fit but have no name also give an
  // empty string.
  return (V < 0 || V > INT32_MAX) ? std::string() : Prop.EnumType()->Names(static_cast<int32_t>(V));
}

void PropertySetEnumName(TObject* Instance, const TPropInfo& Prop, const std::string& Name) {
  if (Prop.Kind() != tkEnumeration)
    throw EInternalError(Format("PropertySetEnumName called for non-enumerated property \"%s\"", Prop.Name()));
  // The name is resolved to an ordinal first, so an unknown name throws before the instance is
  // touched.
  const int32_t V = Prop.EnumType()->IndexOf(Name);
  if (V < 0)
    throw Exception(
        Format("Setting enumerated property \"%s\" to \"%s\" that is not a valid enum value", Prop.Name(), Name));
  PropertySetOrdinal(Instance, Prop, V);
}

const TPropInfo* FindPropertyInfo(const TObject* Instance, std::string_view Name) {
  return Instance ? Instance->ClassInfo().Properties().Find(Name) : nullptr;
}

// Looks the property up again by name in the instance's own class, which may have published its
// own version. Null when the instance is null or has no such property.
const TPropInfo* PropertyInfoOnInstance(const TObject* Instance, const TPropInfo& Prop) {
  return FindPropertyInfo(Instance, Prop.Name());
}

bool OverridesHasValueToStore(const TObject* Instance) {
  // The class test comes first, so null and objects outside TTavrelComponent give false without
  // consulting the flag.
  if (!Instance || !Instance->InheritsFrom(TTavrelComponent::StaticClassInfo())) return false;
  return Instance->ClassInfo().OverridesHasValueToStore;
}

bool PropertyIsAtDefault(const TObject* Instance, const TPropInfo& Prop, bool TreatSubComponentAsDefault) {
  // A property without a declared default never counts as being at it. Object properties go on,
  // because their state is judged from the object itself.
  if (!Prop.HasDefault() && Prop.Kind() != tkClass) return false;
  switch (Prop.Kind()) {
    case tkInteger:
    case tkEnumeration:
    case tkSet:
      // Comparing 32 bits makes a set with its top bit on match whether the getter returns
      // 2147483648 or -2147483648.
      return static_cast<int32_t>(PropertyGetOrdinal(Instance, Prop)) == Prop.Default();
    case tkInt64:
    case tkQWord:
      // The declared default (not always 0), so that a value equal to a non-zero default is
      // the one left out, and reading the design gives it back.
      return PropertyGetOrdinal(Instance, Prop) == static_cast<int64_t>(Prop.Default());
    case tkFloat:
      // Exact comparison without tolerance: a value that differs only by rounding is not at its
      // default, and neither is NaN.
      return PropertyGetDouble(Instance, Prop) == static_cast<double>(Prop.DefaultFloat());
    case tkMethod:
      return PropertyGetOrdinal(Instance, Prop) == 0;
    case tkString:
      // For strings, and for lists below, the default tested is always emptiness, with a null list
      // counting as empty.
      return PropertyGetString(Instance, Prop).empty();
    case tkStringList: {
      const TTavrelStringList* L = PropertyGetStrings(Instance, Prop);
      return !L || L->Empty();
    }
    case tkBool:
      // Both sides are reduced to bool, so an ordinal of 2 matches a default of 1.
      return (PropertyGetOrdinal(Instance, Prop) != 0) == (Prop.Default() != 0);
    case tkClass: {
      const TObject* V = PropertyGetObject(Instance, Prop);
      if (!V) return true;
      const auto* C = dynamic_cast<const TComponent*>(V);
      // Shortcut on request: a subcomponent counts as default without being asked, unless its
      // class overrides HasValueToStore, in which case the answer comes from that method below.
      if (TreatSubComponentAsDefault && C && C->ComponentStyle().Contains(csSubComponent) &&
          !OverridesHasValueToStore(V))
        return true;
      const auto* TC = dynamic_cast<const TTavrelComponent*>(V);
      // Objects that are not a TTavrelComponent cannot be asked, so they count as not at default.
      return TC && !TC->HasValueToStore();
    }
    default:
      return false;
  }
}

bool PropertyGetText(const TObject* Instance, const TPropInfo& Prop, std::string& Name, std::string& Value) {
  // Both outputs are set before the kind is known, so on a false result Name is filled in and
  // Value is empty.
  Name = Prop.Name();
  Value.clear();
  switch (PropertyValueKind(Prop)) {
    case pkInteger:
      // Unsigned 64-bit values travel as int64_t: 18446744073709551615 arrives as -1, and the cast
      // back restores it for printing.
      Value = Prop.Kind() == tkQWord ? UIntToStr(static_cast<uint64_t>(PropertyGetOrdinal(Instance, Prop)))
                                     : IntToStr(PropertyGetInteger(Instance, Prop));
      return true;
    case pkFloat:
      Value = FloatToStrWithDot(PropertyGetFloat(Instance, Prop));
      return true;
    case pkString:
      Value = PropertyGetString(Instance, Prop);
      return true;
    case pkBoolean:
      Value = PropertyGetBoolean(Instance, Prop) ? "True" : "False";
      return true;
    case pkObject: {
      const TObject* O = PropertyGetObject(Instance, Prop);
      if (!O) {
        Value = "nil";
      } else if (OverridesHasValueToStore(O)) {
        Value = O->ToString();
        static constexpr std::string_view Suffix = "persistent";
        // The size test keeps the subtraction from wrapping below zero for short names.
        // "TranslationPersistent" is shown as "Translation".
        if (Name.size() >= Suffix.size() && SameText(std::string_view(Name).substr(Name.size() - Suffix.size()), Suffix))
          Name.erase(Name.size() - Suffix.size());
      } else if (const auto* C = dynamic_cast<const TComponent*>(O)) {
        Value = C->Name() + ": " + C->ClassName();
      } else {
        Value = O->ClassName();
      }
      return true;
    }
    case pkEnumeration:
      // An ordinal without a name leaves Value empty, yet the result is still true.
      Value = PropertyGetEnumName(Instance, Prop);
      return true;
    default:
      return false;
  }
}

}  // namespace tavrel
