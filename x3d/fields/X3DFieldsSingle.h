// X3D fields: the single-valued fields of numbers, vectors, matrices and rotations, and the typed
// events. Included through X3DFields.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "math/TavrelVectors.h"
#include "x3d/fields/X3DFieldsAbstract.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Single-valued fields

// Comparison and interpolation of the value types of the single-valued fields.
namespace x3dvalues {
inline bool Exact(bool A, bool B) { return A == B; }
inline bool Exact(int32_t A, int32_t B) { return A == B; }
inline bool Exact(float A, float B) { return A == B; }
inline bool Exact(double A, double B) { return A == B; }
template <class T>
bool Exact(const T& A, const T& B) {
  return std::memcmp(&A, &B, sizeof(T)) == 0;
}
inline bool Exact(const TVector2& A, const TVector2& B) { return TVector2::PerfectlyEquals(A, B); }
inline bool Exact(const TVector3& A, const TVector3& B) { return TVector3::PerfectlyEquals(A, B); }
inline bool Exact(const TVector4& A, const TVector4& B) { return TVector4::PerfectlyEquals(A, B); }
inline bool Exact(const TVector2Double& A, const TVector2Double& B) { return A.X == B.X && A.Y == B.Y; }
inline bool Exact(const TVector3Double& A, const TVector3Double& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
inline bool Exact(const TVector4Double& A, const TVector4Double& B) {
  return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
}

inline bool Tolerant(bool A, bool B) { return A == B; }
inline bool Tolerant(int32_t A, int32_t B) { return A == B; }
inline bool Tolerant(float A, float B) { return FloatsEqual(A, B); }
inline bool Tolerant(double A, double B) { return FloatsEqual(A, B); }
template <class T>
bool Tolerant(const T& A, const T& B) {
  return T::Equals(A, B);
}

template <class T>
inline constexpr bool CanLerp = !std::is_same_v<T, bool> && !std::is_same_v<T, int32_t>;
inline float Lerp(double A, float V1, float V2) { return V1 + (V2 - V1) * static_cast<float>(A); }
inline double Lerp(double A, double V1, double V2) { return V1 + (V2 - V1) * A; }
// Single-precision types interpolate with A as a single.
inline TVector2 Lerp(double A, const TVector2& V1, const TVector2& V2) { return TVector2::Lerp(float(A), V1, V2); }
inline TVector3 Lerp(double A, const TVector3& V1, const TVector3& V2) { return TVector3::Lerp(float(A), V1, V2); }
inline TVector4 Lerp(double A, const TVector4& V1, const TVector4& V2) { return TVector4::Lerp(float(A), V1, V2); }
inline TMatrix3 Lerp(double A, const TMatrix3& V1, const TMatrix3& V2) { return TMatrix3::Lerp(float(A), V1, V2); }
inline TMatrix4 Lerp(double A, const TMatrix4& V1, const TMatrix4& V2) { return TMatrix4::Lerp(float(A), V1, V2); }
template <class T>
T Lerp(double A, const T& V1, const T& V2) {
  return T::Lerp(A, V1, V2);
}
inline bool Lerp(double, bool V1, bool) { return V1; }
inline int32_t Lerp(double, int32_t V1, int32_t) { return V1; }
}  // namespace x3dvalues

// The pattern of the single-valued fields: a value of type T stored inline, its default, and
// the comparison, assignment and interpolation of values. The class family (what Assign,
// CopyValueFrom, EqualsField and SameValue accept) is this class and its descendants.
// AssignCopiesDefault: whether Assign copies the default too.
template <class T, bool AssignCopiesDefault = true>
class TSFGenericValue : public TX3DSingleField {
  TAVREL_X3D_ABSTRACT_FIELD(TSFGenericValue, TX3DSingleField)
 public:
  using TValue = T;

  const T& Value() const { return FValue; }
  virtual void SetValue(const T& Value) {
    FValue = Value;
    this->ValueWritten();
  }
  const T& DefaultValue() const { return FDefault.Get(*this); }
  bool DefaultValueExists() const { return DefaultExistsFlag(); }

  void Assign(const TX3DFileItem& Source) override;
  bool IsDefaultValue() const override { return DefaultExistsFlag() && x3dvalues::Exact(FDefault.Get(*this), FValue); }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    FDefault.Set(*this, FValue);
    SetDefaultExistsFlag(true);
  }
  void ClearDefault() override { SetDefaultExistsFlag(false); }
  void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) override;
  bool CanAssignLerp() const override { return x3dvalues::CanLerp<T>; }

 protected:
  TSFGenericValue(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                  const std::string& Name)
      : TX3DSingleField(Class, ParentNode, Exposed, Name) {}
  ~TSFGenericValue() override { FDefault.Free(*this); }
  // Stores Default as value (unchanged) and as default: the constructors with a default.
  void InitDefault(const T& Default) {
    FValue = Default;
    StoreValueAsDefault();
  }
  // Extra state that Assign copies and EqualsField compares.
  virtual void AssignExtra(const TSFGenericValue& Source) {}
  virtual bool EqualsExtra(const TSFGenericValue& Other) const { return true; }
  // The family member Source, or RaiseAssignInvalidClass / nullptr.
  const TSFGenericValue* Family(const TX3DField& Source) const { return dynamic_cast<const TSFGenericValue*>(&Source); }

  // First: it fills the room the field base leaves at its end.
  internal::TX3DDefaultOf<T> FDefault;
  T FValue{};
};

class TSFBool : public TSFGenericValue<bool> {
  TAVREL_X3D_FIELD_DECLARE(TSFBool)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFBool, TSFGenericValue<bool>)
 public:
  TSFBool(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, bool DefaultValue)
      : TSFBool(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  void Send(bool Value, TPartialSend* PartialSend = nullptr);
};

class TSFFloat : public TSFGenericValue<float> {
  TAVREL_X3D_FIELD_DECLARE(TSFFloat)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFFloat, TSFGenericValue<float>)
 public:
  TSFFloat(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, float DefaultValue)
      : TSFFloat(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  // With MustBeNonnegative, a negative value warns and is stored negated.
  void SetValue(const float& Value) override;
  bool MustBeNonnegative() const { return FMustBeNonnegative; }
  void SetMustBeNonnegative(bool Value);
  // Values read from files are multiplied by the reader's angle factor.
  bool Angle() const { return FAngle; }
  void SetAngle(bool Value) { FAngle = Value; }
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  void Send(float Value);

 protected:
  void AssignExtra(const TSFGenericValue& Source) override;
  bool EqualsExtra(const TSFGenericValue& Other) const override;

 private:
  bool FMustBeNonnegative = false;
  bool FAngle = false;
};

class TSFDouble : public TSFGenericValue<double> {
  TAVREL_X3D_FIELD_DECLARE(TSFDouble)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFDouble, TSFGenericValue<double>)
 public:
  TSFDouble(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, double DefaultValue)
      : TSFDouble(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  bool Angle() const { return FAngle; }
  void SetAngle(bool Value) { FAngle = Value; }
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  void Send(double Value);

 protected:
  TSFDouble(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
            double DefaultValue)
      : TSFDouble(Class, ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }

 private:
  bool FAngle = false;
};

class TSFTime : public TSFDouble {
  TAVREL_X3D_FIELD_DECLARE(TSFTime)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFTime, TSFDouble)
 public:
  TSFTime(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, double DefaultValue)
      : TSFDouble(StaticClassInfo(), ParentNode, Exposed, Name, DefaultValue) {}
  using TX3DField::Send;
  void Send(double Value);
};

class TSFLong : public TSFGenericValue<int32_t> {
  TAVREL_X3D_FIELD_DECLARE(TSFLong)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFLong, TSFGenericValue<int32_t>)
 public:
  TSFLong(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, int32_t DefaultValue)
      : TSFLong(ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  // With MustBeNonnegative, a negative value warns and is stored negated.
  void SetValue(const int32_t& Value) override;
  bool MustBeNonnegative() const { return FMustBeNonnegative; }
  void SetMustBeNonnegative(bool Value);
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  using TX3DField::Send;
  virtual void Send(int32_t Value);
  void SendValue(int32_t Value) { Send(Value); }

 protected:
  TSFLong(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
          int32_t DefaultValue)
      : TSFLong(Class, ParentNode, Exposed, Name) {
    InitDefault(DefaultValue);
  }
  void AssignExtra(const TSFGenericValue& Source) override;
  bool EqualsExtra(const TSFGenericValue& Other) const override;

 private:
  bool FMustBeNonnegative = false;
};

class TSFInt32 : public TSFLong {
  TAVREL_X3D_FIELD_DECLARE(TSFInt32)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFInt32, TSFLong)
 public:
  TSFInt32(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, int32_t DefaultValue)
      : TSFLong(StaticClassInfo(), ParentNode, Exposed, Name, DefaultValue) {}
  using TSFLong::Send;
  void Send(int32_t Value) override;
};

// The vector fields: 2, 3 or 4 components read and written in order, "%g" separated by spaces.
template <class TVec>
class TSFGenericVector : public TSFGenericValue<TVec> {
  TAVREL_X3D_ABSTRACT_FIELD(TSFGenericVector, TSFGenericValue<TVec>)
 public:
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;

 protected:
  TSFGenericVector(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                   const std::string& Name)
      : TSFGenericValue<TVec>(Class, ParentNode, Exposed, Name) {}
};

// The matrix fields: N x N numbers, column after column.
template <class TMat>
class TSFGenericMatrix : public TSFGenericValue<TMat, false> {
  using TInherited = TSFGenericValue<TMat, false>;
  TAVREL_X3D_ABSTRACT_FIELD(TSFGenericMatrix, TInherited)
 public:
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;

 protected:
  TSFGenericMatrix(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                   const std::string& Name)
      : TSFGenericValue<TMat, false>(Class, ParentNode, Exposed, Name) {}
};

// Declares a vector or matrix field class NAME on BASE with a constructor taking the default.
#define TAVREL_X3D_VALUE_FIELD(NAME, BASE, VALUE)                                                     \
  class NAME : public BASE {                                                                          \
    TAVREL_X3D_FIELD_DECLARE(NAME)                                                                    \
    TAVREL_X3D_FIELD_CONSTRUCTORS(NAME, BASE)                                                         \
   public:                                                                                            \
    NAME(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const VALUE& DefaultValue) \
        : NAME(ParentNode, Exposed, Name) {                                                           \
      this->InitDefault(DefaultValue);                                                                \
    }

class TSFVec2f;
TAVREL_X3D_VALUE_FIELD(TSFVec2f, TSFGenericVector<TVector2>, TVector2)
 public:
  using TX3DField::Send;
  void Send(const TVector2& Value);
};
TAVREL_X3D_VALUE_FIELD(TSFVec3f, TSFGenericVector<TVector3>, TVector3)
 public:
  using TX3DField::Send;
  void Send(const TVector3& Value);
};
TAVREL_X3D_VALUE_FIELD(TSFVec4f, TSFGenericVector<TVector4>, TVector4)
 public:
  using TX3DField::Send;
  void Send(const TVector4& Value);
};
TAVREL_X3D_VALUE_FIELD(TSFColor, TSFVec3f, TVector3)
};
TAVREL_X3D_VALUE_FIELD(TSFColorRGBA, TSFVec4f, TVector4)
};
TAVREL_X3D_VALUE_FIELD(TSFVec2d, TSFGenericVector<TVector2Double>, TVector2Double)
};
TAVREL_X3D_VALUE_FIELD(TSFVec3d, TSFGenericVector<TVector3Double>, TVector3Double)
};
TAVREL_X3D_VALUE_FIELD(TSFVec4d, TSFGenericVector<TVector4Double>, TVector4Double)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix3f, TSFGenericMatrix<TMatrix3>, TMatrix3)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix3d, TSFGenericMatrix<TMatrix3Double>, TMatrix3Double)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix4f, TSFGenericMatrix<TMatrix4>, TMatrix4)
};
TAVREL_X3D_VALUE_FIELD(TSFMatrix4d, TSFGenericMatrix<TMatrix4Double>, TMatrix4Double)
};
// The VRML 1.0 name of the 4x4 matrix type.
TAVREL_X3D_VALUE_FIELD(TSFMatrix, TSFMatrix4f, TMatrix4)
};

#undef TAVREL_X3D_VALUE_FIELD

// A rotation: an axis (not normalised by the field) and an angle in radians.
class TSFRotation : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFRotation)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFRotation, TX3DSingleField)
 public:
  TSFRotation(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const TVector3& DefaultAxis,
              float DefaultAngle);
  // The angle in W.
  TSFRotation(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const TVector4& DefaultValue)
      : TSFRotation(ParentNode, Exposed, Name, DefaultValue.XYZ(), DefaultValue.W) {}

  // The value's parts; each setter counts as a write of the value (no change notification).
  const TVector3& Axis() const { return FAxis; }
  float Angle() const { return FAngle; }
  void SetAxis(const TVector3& Value) {
    FAxis = Value;
    ValueWritten();
  }
  void SetAngle(float Value) {
    FAngle = Value;
    ValueWritten();
  }
  TVector3 DefaultAxis;
  float DefaultAngle = 0;
  bool DefaultValueExists() const { return FDefaultValueExists; }

  // Axis x, y, z and the angle.
  TVector4 GetValue() const { return Vector4FromVector3(FAxis, FAngle); }
  TVector4 Value() const { return GetValue(); }
  void SetValue(const TVector4& Value) {
    FAxis = Value.XYZ();
    FAngle = Value.W;
    ValueWritten();
  }
  // The angle given in degrees.
  void SetValueDegrees(const TVector4& Value);
  // Point rotated; a zero axis warns and gives Point.
  TVector3 RotatedPoint(const TVector3& Point) const;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;
  bool IsDefaultValue() const override;
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override;
  void ClearDefault() override { FDefaultValueExists = false; }
  void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) override;
  bool CanAssignLerp() const override { return true; }
  using TX3DField::Send;
  void Send(const TVector4& Value);

 private:
  TVector3 FAxis;
  float FAngle = 0;
  bool FDefaultValueExists = false;
};

// ---------------------------------------------------------------------------------------------
// Typed events

// An event class NAME carrying values of FIELD.
#define TAVREL_X3D_EVENT(NAME, FIELD)                                                     \
  class NAME : public TX3DEvent {                                                         \
    TAVREL_CLASS(NAME, TX3DEvent)                                                         \
   public:                                                                                \
    NAME(TX3DNodeInterface* ParentNode, const std::string& Name, bool InEvent)            \
        : TX3DEvent(ParentNode, Name, &FIELD::StaticClassInfo(), InEvent) {}

// Adds the typed send of VALUE through the field's value setter (or direct store).
#define TAVREL_X3D_EVENT_SEND(FIELD, VALUE, STORE)                                                    \
 public:                                                                                              \
  using TX3DEvent::Send;                                                                              \
  void Send(const VALUE& Value, const TX3DTime& Time, TPartialSend* PartialSend = nullptr) {          \
    SendTyped<FIELD>([&](FIELD& F) { STORE; }, Time, PartialSend);                                    \
  }

#define TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(VALUE)        \
 public:                                                  \
  void SendAtSceneTime(const VALUE& Value) {              \
    TX3DTime Time;                                        \
    if (SceneTime(Time)) Send(Value, Time);               \
  }                                                       \
  using TX3DEvent::SendAtSceneTime;

TAVREL_X3D_EVENT(TSFBoolEvent, TSFBool)
  TAVREL_X3D_EVENT_SEND(TSFBool, bool, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(bool)
};
TAVREL_X3D_EVENT(TSFDoubleEvent, TSFDouble)
};
TAVREL_X3D_EVENT(TSFTimeEvent, TSFTime)
  TAVREL_X3D_EVENT_SEND(TSFTime, double, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(double)
};
TAVREL_X3D_EVENT(TSFFloatEvent, TSFFloat)
  TAVREL_X3D_EVENT_SEND(TSFFloat, float, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFLongEvent, TSFLong)
};
TAVREL_X3D_EVENT(TSFInt32Event, TSFInt32)
  TAVREL_X3D_EVENT_SEND(TSFInt32, int32_t, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(int32_t)
};
TAVREL_X3D_EVENT(TSFMatrix3dEvent, TSFMatrix3d)
};
TAVREL_X3D_EVENT(TSFMatrix3fEvent, TSFMatrix3f)
  TAVREL_X3D_EVENT_SEND(TSFMatrix3f, TMatrix3, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFMatrix4dEvent, TSFMatrix4d)
};
TAVREL_X3D_EVENT(TSFMatrix4fEvent, TSFMatrix4f)
  TAVREL_X3D_EVENT_SEND(TSFMatrix4f, TMatrix4, F.SetValue(Value))
  TAVREL_X3D_EVENT_SEND_AT_SCENE_TIME(TMatrix4)
};
TAVREL_X3D_EVENT(TSFRotationEvent, TSFRotation)
  TAVREL_X3D_EVENT_SEND(TSFRotation, TVector4, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFVec2dEvent, TSFVec2d)
};
TAVREL_X3D_EVENT(TSFVec2fEvent, TSFVec2f)
  TAVREL_X3D_EVENT_SEND(TSFVec2f, TVector2, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFVec3dEvent, TSFVec3d)
};
TAVREL_X3D_EVENT(TSFVec3fEvent, TSFVec3f)
  TAVREL_X3D_EVENT_SEND(TSFVec3f, TVector3, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFVec4dEvent, TSFVec4d)
};
TAVREL_X3D_EVENT(TSFVec4fEvent, TSFVec4f)
};
TAVREL_X3D_EVENT(TSFColorEvent, TSFColor)
};
TAVREL_X3D_EVENT(TSFColorRGBAEvent, TSFColorRGBA)
};
// Carries values of any field class.
TAVREL_X3D_EVENT(TXFAnyEvent, TX3DField)
};

}  // namespace tavrel
