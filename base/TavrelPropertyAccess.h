// Published properties: how a class lists the settings that design files store, the editors
// show and the IFC code copies, and the generic access to them by name and kind.
//
// A class publishes its properties in one static function, one line per property:
//
//   class TTavrelButton : public TTavrelUserInterface {
//     TAVREL_COMPONENT(TTavrelButton, TTavrelUserInterface)
//    public:
//     static void Publish(TPropertyTable& T) {
//       T.String("Caption", &TTavrelButton::Caption, &TTavrelButton::SetCaption);
//       T.Enum("Alignment", &TTavrelButton::Alignment, &TTavrelButton::SetAlignment, hpMiddle);
//       T.Bool("AutoSize", &TTavrelButton::AutoSize, &TTavrelButton::SetAutoSize, true);
//       T.Object("ColorPersistent", &TTavrelButton::ColorPersistent);
//       T.Float("Padding", &TTavrelButton::Padding, &TTavrelButton::SetPadding, 0.0f)
//           .StoredWhen(&TTavrelButton::IsPaddingStored);
//     }
//   };
//
// Each call gives the name as written in design files, the getter (a const member function or
// a data member), the setter (a member function taking the value, a data member, or nullptr
// for none) and, last and optional, the declared default. The kind follows from the getter's
// type. What is published is what the design-file reader and writer, the inspector and the
// IFC code see; nothing else is needed per class.
//
// Declared defaults follow the design format: integers (up to 32 bits), enumerations, sets,
// floats and Booleans have no default unless one is given (then they are always written);
// 64-bit integers default to 0; strings and string lists are at their default when empty;
// object references when absent.
//
// Enumeration and set properties need the names of their enumeration's values:
//
//   enum THorizontalPosition : uint8_t { hpLeft, hpMiddle, hpRight };
//   TAVREL_ENUM(THorizontalPosition, hpLeft, hpMiddle, hpRight)
//
// (values 0, 1, 2 ... in the order given; inside a class use TAVREL_NESTED_ENUM). A set of small
// numbers that design files store as ordinals, not names, declares its element with
// TAVREL_ENUM_ORDINALS(T3DCoord, 3).
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/TavrelComponents.h"
#include "base/TavrelExceptions.h"
#include "base/TavrelSets.h"
#include "base/TavrelStringUtils.h"

namespace tavrel {

// Reading a property without getter or writing one without setter.
TAVREL_EXCEPTION(EPropertyError, Exception);

// ---------------------------------------------------------------------------------------------
// Names of enumeration values

class TEnumTypeInfo {
 public:
  // Names: the enumerators as written in the declaration, separated by commas.
  TEnumTypeInfo(const char* TypeName, const char* Names);
  // The set element 0 .. Count - 1 whose members design files store as ordinals.
  TEnumTypeInfo(const char* TypeName, int32_t Count);

  const std::string& TypeName() const { return FTypeName; }
  int32_t Count() const { return static_cast<int32_t>(FNames.size()); }
  // The name of the value with this ordinal; "" outside 0 .. Count - 1.
  const std::string& Names(int32_t Ordinal) const;
  // The ordinal of the value named Name (ASCII case-insensitively); -1 when none (also for "").
  int32_t IndexOf(std::string_view Name) const;
  // Whether sets of this element are stored as arrays of ordinals.
  bool WritesOrdinals() const { return FWritesOrdinals; }

 private:
  std::string FTypeName;
  std::vector<std::string> FNames;
  bool FWritesOrdinals = false;
};

#define TAVREL_ENUM(EnumT, ...)                                                         \
  inline const ::tavrel::TEnumTypeInfo& TavrelEnumTypeInfo(EnumT*) {                  \
    static const ::tavrel::TEnumTypeInfo Info(#EnumT, #__VA_ARGS__);                  \
    return Info;                                                                      \
  }
#define TAVREL_NESTED_ENUM(EnumT, ...)                                                  \
  friend const ::tavrel::TEnumTypeInfo& TavrelEnumTypeInfo(EnumT*) {                  \
    static const ::tavrel::TEnumTypeInfo Info(#EnumT, #__VA_ARGS__);                  \
    return Info;                                                                      \
  }
// The same, split: a header declares
//   class TEnumTypeInfo;
//   const TEnumTypeInfo& TavrelEnumTypeInfo(EnumT*);
// and one source file defines it with TAVREL_ENUM_DEFINE, so that the header need not include
// this one.
#define TAVREL_ENUM_DEFINE(EnumT, ...)                                                  \
  const ::tavrel::TEnumTypeInfo& TavrelEnumTypeInfo(EnumT*) {                         \
    static const ::tavrel::TEnumTypeInfo Info(#EnumT, #__VA_ARGS__);                  \
    return Info;                                                                      \
  }
#define TAVREL_ENUM_ORDINALS(EnumT, Count)                                              \
  inline const ::tavrel::TEnumTypeInfo& TavrelEnumTypeInfo(EnumT*) {                  \
    static const ::tavrel::TEnumTypeInfo Info(#EnumT, static_cast<int32_t>(Count));   \
    return Info;                                                                      \
  }

// The names of the enumeration E (found through TAVREL_ENUM).
template <class E>
const TEnumTypeInfo& EnumTypeInfo() {
  return TavrelEnumTypeInfo(static_cast<E*>(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Property information

enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,      // up to 32 bits, signed or unsigned
  tkInt64,
  tkQWord,        // 64-bit unsigned
  tkEnumeration,
  tkSet,          // TEnumSet of an enumeration with names
  tkFloat,        // single or double precision
  tkMethod,       // an event (a delegate); never stored
  tkString,       // UTF-8
  tkStringList,   // a TTavrelStringList
  tkClass,        // an object reference or an owned sub-object
  tkBool
};
using TTypeKinds = TEnumSet<TTypeKind>;
// Every kind but events.
inline constexpr TTypeKinds tkProperties{tkInteger, tkInt64,  tkQWord,      tkEnumeration, tkSet, tkFloat,
                                         tkString,  tkStringList, tkClass, tkBool};
inline constexpr TTypeKinds tkAny = tkProperties + tkMethod;

// The kinds grouped for generic code.
enum TPropertyValueKind : uint8_t { pkInteger, pkFloat, pkString, pkBoolean, pkObject, pkEnumeration, pkOther };

enum TFloatType : uint8_t { ftSingle, ftDouble };

// Whether a property is stored in design files at all.
enum TPropertyStorage : uint8_t { psAlways, psNever, psFunction };

// The declared-default marker meaning "no default".
inline constexpr int32_t NoDefault = INT32_MIN;

class TPropInfo {
 public:
  TPropInfo(std::string Name, TTypeKind Kind) : FName(std::move(Name)), FKind(Kind) {}

  const std::string& Name() const { return FName; }
  TTypeKind Kind() const { return FKind; }
  // The class whose Publish added the property.
  const TClassInfo* DeclaringClass() const { return FDeclaringClass; }
  TFloatType FloatType() const { return FFloatType; }
  // For enumerations and sets.
  const TEnumTypeInfo* EnumType() const { return FEnumType; }
  // For object references: the declared class.
  const TClassInfo* ClassType() const { return FClassType; }
  // The declared default: a 32-bit value (the bits of a single for floats) or NoDefault.
  int32_t Default() const { return FDefault; }
  bool HasDefault() const { return FDefault != NoDefault; }
  float DefaultFloat() const { return std::bit_cast<float>(FDefault); }
  // For integers up to 32 bits: the range of the property's type.
  int64_t MinValue() const { return FMinValue; }
  int64_t MaxValue() const { return FMaxValue; }
  bool CanRead() const;
  bool CanWrite() const;
  TPropertyStorage Storage() const { return FStorage; }
  // The storage condition for Instance.
  bool IsStored(const TObject* Instance) const {
    return FStorage == psAlways || (FStorage == psFunction && FStoredFunction(Instance));
  }

  // Modifiers, for Publish.
  TPropInfo& NotStored() {
    FStorage = psNever;
    FStoredFunction = nullptr;
    return *this;
  }
  // Stored as the const member function (or function of the object) answers.
  template <class C>
  TPropInfo& StoredWhen(bool (C::*Function)() const) {
    FStorage = psFunction;
    FStoredFunction = [Function](const TObject* O) { return (static_cast<const C*>(O)->*Function)(); };
    return *this;
  }
  TPropInfo& SetDefault(int32_t Value) {
    FDefault = Value;
    return *this;
  }

  // The typed accessors, in the canonical value type of each kind group; empty when absent.
  // Ordinal: integers, enumerations (ordinal), sets (bits), Booleans (0, 1), events (assigned).
  std::function<int64_t(const TObject*)> GetOrdinal;
  std::function<void(TObject*, int64_t)> SetOrdinal;
  std::function<double(const TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<std::string(const TObject*)> GetString;
  std::function<void(TObject*, const std::string&)> SetString;
  std::function<TObject*(const TObject*)> GetObject;
  std::function<void(TObject*, TObject*)> SetObject;
  std::function<const TTavrelStringList*(const TObject*)> GetStrings;
  std::function<void(TObject*, const TTavrelStringList&)> SetStrings;

 private:
  friend class TPropertyTable;
  std::string FName;
  TTypeKind FKind;
  TFloatType FFloatType = ftSingle;
  TPropertyStorage FStorage = psAlways;
  int32_t FDefault = NoDefault;
  int64_t FMinValue = INT32_MIN, FMaxValue = INT32_MAX;
  const TClassInfo* FDeclaringClass = nullptr;
  const TEnumTypeInfo* FEnumType = nullptr;
  const TClassInfo* FClassType = nullptr;
  std::function<bool(const TObject*)> FStoredFunction;
};

namespace internal {

// Getter forms: R (C::*)() const [noexcept], or a data member R C::*.
template <class G>
struct TGetter;
template <class C, class R>
struct TGetter<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
  static decltype(auto) Get(R (C::*G)() const, const TObject* O) { return (static_cast<const C*>(O)->*G)(); }
};
template <class C, class R>
struct TGetter<R (C::*)() const noexcept> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
  static decltype(auto) Get(R (C::*G)() const noexcept, const TObject* O) {
    return (static_cast<const C*>(O)->*G)();
  }
};
template <class C, class R>
  requires(!std::is_function_v<R>)
struct TGetter<R C::*> {
  using Class = C;
  using Value = std::remove_cv_t<R>;
  static const R& Get(R C::*G, const TObject* O) { return static_cast<const C*>(O)->*G; }
};

// Setter forms: void (C::*)(V) [noexcept], a data member, or nullptr.
template <class S>
struct TSetter;
template <>
struct TSetter<std::nullptr_t> {
  static constexpr bool Present = false;
};
template <class C, class V>
struct TSetter<void (C::*)(V)> {
  static constexpr bool Present = true;
  template <class X>
  static void Set(void (C::*S)(V), TObject* O, X&& Value) {
    (static_cast<C*>(O)->*S)(std::forward<X>(Value));
  }
};
template <class C, class V>
struct TSetter<void (C::*)(V) noexcept> {
  static constexpr bool Present = true;
  template <class X>
  static void Set(void (C::*S)(V) noexcept, TObject* O, X&& Value) {
    (static_cast<C*>(O)->*S)(std::forward<X>(Value));
  }
};
template <class C, class R>
  requires(!std::is_function_v<R>)
struct TSetter<R C::*> {
  static constexpr bool Present = true;
  template <class X>
  static void Set(R C::*S, TObject* O, X&& Value) {
    static_cast<C*>(O)->*S = std::forward<X>(Value);
  }
};

template <class T>
struct TIsEnumSet : std::false_type {};
template <class E>
struct TIsEnumSet<TEnumSet<E>> : std::true_type {
  using Element = E;
};

}  // namespace internal

// ---------------------------------------------------------------------------------------------
// The property table of a class

class TPropertyTable {
 public:
  TPropertyTable() = default;
  TPropertyTable(const TPropertyTable&) = delete;
  TPropertyTable& operator=(const TPropertyTable&) = delete;

  // Integers of any width; 64-bit ones default to 0, others have no default unless given.
  template <class G, class S>
  TPropInfo& Integer(const char* Name, G Get, S Set, std::optional<int32_t> Default = std::nullopt) {
    using V = typename internal::TGetter<G>::Value;
    static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>, "Integer needs an integer getter");
    const TTypeKind K = sizeof(V) <= 4 ? tkInteger : (std::is_signed_v<V> ? tkInt64 : tkQWord);
    TPropInfo& P = Add(Name, K);
    P.FDefault = Default ? *Default : (K == tkInteger ? NoDefault : 0);
    if constexpr (sizeof(V) <= 4) {
      P.FMinValue = std::numeric_limits<V>::min();
      P.FMaxValue = std::numeric_limits<V>::max();
    }
    P.GetOrdinal = [Get](const TObject* O) { return static_cast<int64_t>(internal::TGetter<G>::Get(Get, O)); };
    if constexpr (internal::TSetter<S>::Present)
      P.SetOrdinal = [Set](TObject* O, int64_t Value) { internal::TSetter<S>::Set(Set, O, static_cast<V>(Value)); };
    return P;
  }

  template <class G, class S>
  TPropInfo& Float(const char* Name, G Get, S Set, std::optional<float> Default = std::nullopt) {
    using V = typename internal::TGetter<G>::Value;
    static_assert(std::is_floating_point_v<V>, "Float needs a float or double getter");
    TPropInfo& P = Add(Name, tkFloat);
    P.FFloatType = std::is_same_v<V, float> ? ftSingle : ftDouble;
    if (Default) P.FDefault = std::bit_cast<int32_t>(*Default);
    P.GetFloat = [Get](const TObject* O) { return static_cast<double>(internal::TGetter<G>::Get(Get, O)); };
    if constexpr (internal::TSetter<S>::Present)
      P.SetFloat = [Set](TObject* O, double Value) { internal::TSetter<S>::Set(Set, O, static_cast<V>(Value)); };
    return P;
  }

  template <class G, class S>
  TPropInfo& Bool(const char* Name, G Get, S Set, std::optional<bool> Default = std::nullopt) {
    static_assert(std::is_same_v<typename internal::TGetter<G>::Value, bool>, "Bool needs a bool getter");
    TPropInfo& P = Add(Name, tkBool);
    if (Default) P.FDefault = *Default ? 1 : 0;
    P.GetOrdinal = [Get](const TObject* O) { return int64_t(internal::TGetter<G>::Get(Get, O) ? 1 : 0); };
    if constexpr (internal::TSetter<S>::Present)
      P.SetOrdinal = [Set](TObject* O, int64_t Value) { internal::TSetter<S>::Set(Set, O, Value != 0); };
    return P;
  }

  // A UTF-8 string; at its default when empty.
  template <class G, class S>
  TPropInfo& String(const char* Name, G Get, S Set) {
    static_assert(std::is_same_v<typename internal::TGetter<G>::Value, std::string>, "String needs a string getter");
    TPropInfo& P = Add(Name, tkString);
    P.FDefault = 0;
    P.GetString = [Get](const TObject* O) { return std::string(internal::TGetter<G>::Get(Get, O)); };
    if constexpr (internal::TSetter<S>::Present)
      P.SetString = [Set](TObject* O, const std::string& Value) { internal::TSetter<S>::Set(Set, O, Value); };
    return P;
  }

  // An enumeration declared with TAVREL_ENUM.
  template <class G, class S>
  TPropInfo& Enum(const char* Name, G Get, S Set,
                  std::optional<typename internal::TGetter<G>::Value> Default = std::nullopt) {
    using V = typename internal::TGetter<G>::Value;
    static_assert(std::is_enum_v<V>, "Enum needs an enumeration getter");
    TPropInfo& P = Add(Name, tkEnumeration);
    P.FEnumType = &EnumTypeInfo<V>();
    if (Default) P.FDefault = static_cast<int32_t>(*Default);
    P.GetOrdinal = [Get](const TObject* O) { return static_cast<int64_t>(internal::TGetter<G>::Get(Get, O)); };
    if constexpr (internal::TSetter<S>::Present)
      P.SetOrdinal = [Set](TObject* O, int64_t Value) { internal::TSetter<S>::Set(Set, O, static_cast<V>(Value)); };
    return P;
  }

  // A TEnumSet of an enumeration declared with TAVREL_ENUM (members 0 .. 31 in design files).
  template <class G, class S>
  TPropInfo& Set(const char* Name, G Get, S Setter,
                 std::optional<typename internal::TGetter<G>::Value> Default = std::nullopt) {
    using V = typename internal::TGetter<G>::Value;
    static_assert(internal::TIsEnumSet<V>::value, "Set needs a TEnumSet getter");
    TPropInfo& P = Add(Name, tkSet);
    P.FEnumType = &EnumTypeInfo<typename internal::TIsEnumSet<V>::Element>();
    if (Default) P.FDefault = static_cast<int32_t>(static_cast<uint32_t>(Default->Bits()));
    P.GetOrdinal = [Get](const TObject* O) {
      return static_cast<int64_t>(internal::TGetter<G>::Get(Get, O).Bits());
    };
    if constexpr (internal::TSetter<S>::Present)
      P.SetOrdinal = [Setter](TObject* O, int64_t Value) {
        internal::TSetter<S>::Set(Setter, O, V::FromBits(static_cast<uint64_t>(Value)));
      };
    return P;
  }

  // A reference to an object (a component, or an owned sub-object such as a value wrapper).
  template <class G, class S = std::nullptr_t>
  TPropInfo& Object(const char* Name, G Get, S Set = nullptr) {
    using V = typename internal::TGetter<G>::Value;
    static_assert(std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>,
                  "Object needs a getter returning a pointer to a TObject");
    using TClass = std::remove_cv_t<std::remove_pointer_t<V>>;
    TPropInfo& P = Add(Name, tkClass);
    P.FClassType = &TClass::StaticClassInfo();
    P.GetObject = [Get](const TObject* O) -> TObject* {
      return const_cast<TClass*>(static_cast<const TClass*>(internal::TGetter<G>::Get(Get, O)));
    };
    if constexpr (internal::TSetter<S>::Present)
      P.SetObject = [Set](TObject* O, TObject* Value) {
        internal::TSetter<S>::Set(Set, O, static_cast<TClass*>(Value));
      };
    return P;
  }

  // A list of strings: the getter returns the list (a reference or a pointer), the setter copies
  // a list. At its default when empty.
  template <class G, class S>
  TPropInfo& StringList(const char* Name, G Get, S Set) {
    TPropInfo& P = Add(Name, tkStringList);
    P.FDefault = 0;
    P.GetStrings = [Get](const TObject* O) -> const TTavrelStringList* {
      const auto& V = internal::TGetter<G>::Get(Get, O);
      if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(V)>>)
        return V;
      else
        return &V;
    };
    if constexpr (internal::TSetter<S>::Present)
      P.SetStrings = [Set](TObject* O, const TTavrelStringList& Value) { internal::TSetter<S>::Set(Set, O, Value); };
    return P;
  }

  // An event (a TDelegate data member); listed for editors, never stored.
  template <class C, class D>
  TPropInfo& Event(const char* Name, D C::*Field) {
    TPropInfo& P = Add(Name, tkMethod);
    P.FDefault = 0;
    P.FStorage = psNever;
    P.GetOrdinal = [Field](const TObject* O) { return int64_t((static_cast<const C*>(O)->*Field) ? 1 : 0); };
    return P;
  }

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TPropInfo& Items(int32_t Index) const { return *FItems[static_cast<size_t>(Index)]; }
  const TPropInfo& operator[](int32_t Index) const { return Items(Index); }
  // The property of exactly this name, or null.
  const TPropInfo* Find(std::string_view Name) const;

  struct TIterator {
    std::vector<std::unique_ptr<TPropInfo>>::const_iterator It;
    const TPropInfo& operator*() const { return **It; }
    TIterator& operator++() {
      ++It;
      return *this;
    }
    bool operator!=(const TIterator& O) const { return It != O.It; }
  };
  TIterator begin() const { return {FItems.begin()}; }
  TIterator end() const { return {FItems.end()}; }

 private:
  friend struct TClassInfo;
  // A new property; one of the same name made before (by a base class) is replaced.
  TPropInfo& Add(const char* Name, TTypeKind Kind);
  void Sort();

  std::vector<std::unique_ptr<TPropInfo>> FItems;
  const TClassInfo* FPublishing = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Generic access

// The stored properties of Instance's class whose kind is in Kinds, sorted by name in byte
// order; empty for no object.
class TPropInfoList {
 public:
  TPropInfoList(const TObject* Instance, TTypeKinds Kinds);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TPropInfo& Items(int32_t Index) const { return *FItems[static_cast<size_t>(Index)]; }
  const TPropInfo& operator[](int32_t Index) const { return Items(Index); }
  std::vector<const TPropInfo*>::const_iterator begin() const { return FItems.begin(); }
  std::vector<const TPropInfo*>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<const TPropInfo*> FItems;
};

TPropertyValueKind PropertyValueKind(const TPropInfo& Prop);

// Integers (32-bit and 64-bit); EInternalError for another kind.
int64_t PropertyGetInteger(const TObject* Instance, const TPropInfo& Prop);
void PropertySetInteger(TObject* Instance, const TPropInfo& Prop, int64_t Value);
// True when the ordinal value is not 0; writes 1 or 0.
bool PropertyGetBoolean(const TObject* Instance, const TPropInfo& Prop);
void PropertySetBoolean(TObject* Instance, const TPropInfo& Prop, bool Value);
// The value as a single; and at full precision.
float PropertyGetFloat(const TObject* Instance, const TPropInfo& Prop);
void PropertySetFloat(TObject* Instance, const TPropInfo& Prop, float Value);
double PropertyGetDouble(const TObject* Instance, const TPropInfo& Prop);
void PropertySetDouble(TObject* Instance, const TPropInfo& Prop, double Value);
// Strings; EInternalError for another kind.
std::string PropertyGetString(const TObject* Instance, const TPropInfo& Prop);
void PropertySetString(TObject* Instance, const TPropInfo& Prop, const std::string& Value);
TObject* PropertyGetObject(const TObject* Instance, const TPropInfo& Prop);
void PropertySetObject(TObject* Instance, const TPropInfo& Prop, TObject* Value);
// The ordinal of an integer, enumeration, set (its bits), Boolean or event (assigned) property.
int64_t PropertyGetOrdinal(const TObject* Instance, const TPropInfo& Prop);
void PropertySetOrdinal(TObject* Instance, const TPropInfo& Prop, int64_t Value);
// The name of the current enumeration value ("" for an ordinal without a name).
std::string PropertyGetEnumName(const TObject* Instance, const TPropInfo& Prop);
// Sets the value named Name (ASCII case-insensitively); Exception "Setting enumerated property
// ... that is not a valid enum value" otherwise, leaving the property unchanged.
void PropertySetEnumName(TObject* Instance, const TPropInfo& Prop, const std::string& Name);
const TTavrelStringList* PropertyGetStrings(const TObject* Instance, const TPropInfo& Prop);
void PropertySetStrings(TObject* Instance, const TPropInfo& Prop, const TTavrelStringList& Value);

// The property of the same name on Instance's own class, or null.
const TPropInfo* PropertyInfoOnInstance(const TObject* Instance, const TPropInfo& Prop);
// The property named Name (exactly) on Instance's class, or null.
const TPropInfo* FindPropertyInfo(const TObject* Instance, std::string_view Name);
// True when Instance is a TTavrelComponent whose class provides its own HasValueToStore.
bool OverridesHasValueToStore(const TObject* Instance);
// Whether the property holds its declared default. TreatSubComponentAsDefault: a sub-component
// that does not override HasValueToStore counts as default (the inspector asks so, the
// design-file writer does not).
bool PropertyIsAtDefault(const TObject* Instance, const TPropInfo& Prop, bool TreatSubComponentAsDefault);
// The name and the value as text, for editors; false when the kind has no text form.
bool PropertyGetText(const TObject* Instance, const TPropInfo& Prop, std::string& Name, std::string& Value);

}  // namespace tavrel
