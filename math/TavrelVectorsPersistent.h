// Persistent wrappers: the small sub-components through which a component publishes a vector or
// colour property in design files, one float property per component of the value.
//
// An owner with a vector property Translation sets one up in its constructor:
//
//   FTranslationPersistent = std::make_unique<TTavrelVector3Persistent>(nullptr);
//   FTranslationPersistent->OnGetValue = {this, &TMyOwner::GetTranslationForPersistent};
//   FTranslationPersistent->OnSetValue = {this, &TMyOwner::SetTranslationForPersistent};
//   FTranslationPersistent->DefaultValue = Translation();
//
// and publishes it read-only: T.Object("TranslationPersistent", &TMyOwner::TranslationPersistent).
// The wrapper marks itself a sub-component, so design files hold it inline, with only the
// components that differ from DefaultValue. While a design is read into it, writes collect in
// a batch that reaches the owner once, in Loaded.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "base/TavrelComponents.h"
#include "base/TavrelPropertyAccess.h"
#include "math/TavrelColors.h"
#include "math/TavrelVectors.h"

namespace tavrel {

// The common part of the wrappers of a value V with N float components.
template <class V, int N>
class TTavrelValuePersistent : public TTavrelComponent {
 public:
  using TValue = V;
  using TGetValueEvent = TDelegate<V()>;
  using TSetValueEvent = TDelegate<void(const V& Value)>;

  explicit TTavrelValuePersistent(TComponent* Owner) : TTavrelComponent(Owner) { SetSubComponent(true); }

  // Read and write the owner's value; the owner sets both right after creating the wrapper.
  TGetValueEvent OnGetValue;
  TSetValueEvent OnSetValue;
  // The value that needs no storing.
  V DefaultValue{};

  V GetValue() const {
    if (!OnGetValue) throw EInternalError(Format("%s.OnGetValue not assigned", ClassName()));
    return OnGetValue();
  }
  void SetValue(const V& Value) {
    if (!OnSetValue) throw EInternalError(Format("%s.OnSetValue not assigned", ClassName()));
    OnSetValue(Value);
  }

  // Component I (0 .. N-1): its value, writing it, and whether it differs from the default
  // (exactly; a NaN always differs).
  template <int I>
  float Get() const {
    return GetValue()[I];
  }
  template <int I>
  void Set(float Value) {
    SetComponent(I, Value);
  }
  template <int I>
  bool Stored() const {
    return !(GetValue()[I] == DefaultValue[I]);
  }

  bool HasValueToStore() const override {
    const V Value = GetValue();
    for (int I = 0; I < N; ++I)
      if (!(Value[I] == DefaultValue[I])) return true;
    return false;
  }
  // The value's text form (components with at most 5 decimals, separated by spaces).
  std::string ToString() const override { return GetValue().ToString(); }

 protected:
  void Loaded() override {
    TTavrelComponent::Loaded();
    if (FBatchedValid) {
      FBatchedValid = false;
      SetValue(FBatched);
    }
  }

  // Publishes the components as float properties named Names, without declared defaults,
  // stored when they differ from DefaultValue.
  static void PublishComponents(TPropertyTable& T, const char* const (&Names)[N]) {
    PublishAll(T, Names, std::make_index_sequence<N>());
  }
  // {pgBasic, pgLayout} for the wrapper's own property names (exact), else the base answer.
  TPropertyGroups ComponentPropertyGroups(const std::string& PropertyName, const char* const (&Names)[N]) const {
    for (const char* Name : Names)
      if (PropertyName == Name) return TPropertyGroups{pgBasic, pgLayout};
    return TTavrelComponent::PropertyGroups(PropertyName);
  }

 private:
  template <size_t... I>
  static void PublishAll(TPropertyTable& T, const char* const (&Names)[N], std::index_sequence<I...>) {
    using TSelf = TTavrelValuePersistent<V, N>;
    (T.Float(Names[I], &TSelf::template Get<int(I)>, &TSelf::template Set<int(I)>)
         .StoredWhen(&TSelf::template Stored<int(I)>),
     ...);
  }

  void SetComponent(int I, float Value) {
    if (IsLoading()) {
      if (!FBatchedValid) {
        FBatched = GetValue();
        FBatchedValid = true;
      }
      FBatched[I] = Value;
    } else {
      V NewValue = GetValue();
      NewValue[I] = Value;
      SetValue(NewValue);
    }
  }

  V FBatched{};
  bool FBatchedValid = false;
};

#define TAVREL_VALUE_PERSISTENT_COMMON(ClassT, BaseT)                                       \
 public:                                                                                   \
  using BaseT::BaseT;                                                                      \
  static void Publish(TPropertyTable& T) { PublishComponents(T, ComponentNames); }        \
  TPropertyGroups PropertyGroups(const std::string& PropertyName) const override {        \
    return ComponentPropertyGroups(PropertyName, ComponentNames);                          \
  }

class TTavrelVector2Persistent : public TTavrelValuePersistent<TVector2, 2> {
  TAVREL_COMPONENT(TTavrelVector2Persistent, TTavrelComponent)
  TAVREL_VALUE_PERSISTENT_COMMON(TTavrelVector2Persistent, TTavrelValuePersistent)
  static constexpr const char* ComponentNames[2] = {"X", "Y"};
};

class TTavrelVector3Persistent : public TTavrelValuePersistent<TVector3, 3> {
  TAVREL_COMPONENT(TTavrelVector3Persistent, TTavrelComponent)
  TAVREL_VALUE_PERSISTENT_COMMON(TTavrelVector3Persistent, TTavrelValuePersistent)
  static constexpr const char* ComponentNames[3] = {"X", "Y", "Z"};
};

class TTavrelVector4Persistent : public TTavrelValuePersistent<TVector4, 4> {
  TAVREL_COMPONENT(TTavrelVector4Persistent, TTavrelComponent)
  TAVREL_VALUE_PERSISTENT_COMMON(TTavrelVector4Persistent, TTavrelValuePersistent)
  static constexpr const char* ComponentNames[4] = {"X", "Y", "Z", "W"};
};

// A TVector4 holding an axis-angle rotation (axis in X, Y, Z, angle in W); editors show it as a
// rotation.
class TTavrelVector4RotationPersistent : public TTavrelVector4Persistent {
  TAVREL_COMPONENT(TTavrelVector4RotationPersistent, TTavrelVector4Persistent)

 public:
  using TTavrelVector4Persistent::TTavrelVector4Persistent;
};

// A vector wrapper that keeps its value itself (Value), usable without an owner.
class TTavrelVector3PersistentSimple : public TTavrelVector3Persistent {
  TAVREL_COMPONENT(TTavrelVector3PersistentSimple, TTavrelVector3Persistent)

 public:
  explicit TTavrelVector3PersistentSimple(TComponent* Owner);
  TVector3 Value;

 private:
  TVector3 GetSimpleValue() const { return Value; }
  void SetSimpleValue(const TVector3& V) { Value = V; }
};

class TTavrelColorRGBPersistent : public TTavrelValuePersistent<TTavrelColorRGB, 3> {
  TAVREL_COMPONENT(TTavrelColorRGBPersistent, TTavrelComponent)
  TAVREL_VALUE_PERSISTENT_COMMON(TTavrelColorRGBPersistent, TTavrelValuePersistent)
  static constexpr const char* ComponentNames[3] = {"Red", "Green", "Blue"};
};

class TTavrelColorPersistent : public TTavrelValuePersistent<TTavrelColor, 4> {
  TAVREL_COMPONENT(TTavrelColorPersistent, TTavrelComponent)
  TAVREL_VALUE_PERSISTENT_COMMON(TTavrelColorPersistent, TTavrelValuePersistent)
  static constexpr const char* ComponentNames[4] = {"Red", "Green", "Blue", "Alpha"};
};

#undef TAVREL_VALUE_PERSISTENT_COMMON

// Reads or writes a vector under Key through SerializeExtra: the reader fills Value from the
// object under Key when there is one; the writer writes the components that differ from
// DefaultValue when IsStored.
void SerializeVector3(TSerializationProcess& Process, const std::string& Key, TVector3& Value,
                      const TVector3& DefaultValue, bool IsStored);

}  // namespace tavrel
