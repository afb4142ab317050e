// Vector and matrix values of TavrelScript: 2, 3 and 4 components (3 and 4 columns) in single
// and double precision, their arithmetic through the handler registry, the vector and matrix
// functions, the cross product, grayscale and the rotation functions.
//
// Type tests (handler argument classes, AssignValue) name the template instance, so any
// descendant is accepted; values that handlers create are of the named class (TTavScriptVec3f
// ...) on which RegisterFunctions was called.
#pragma once

#include <cstdint>
#include <type_traits>

#include "math/TavrelVectors.h"
#include "script/TavrelScript.h"

namespace tavrel {

TAVSCRIPT_FUNCTION_CLASS(TTavScriptVector);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorD);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorGet);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorSet);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorGetCount);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorLength);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorSqrLength);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorDot);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptMatrixFun);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptMatrixGet);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptMatrixSet);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptMatrixGetCount);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptVectorCross);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptGrayscale);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptOrientationFromDirectionUp);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptRotate);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptOrientationToDirection);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptOrientationToUp);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptSlerp);

// Class descriptors of the template instances (their names are only seen in debugging: every
// value made by the language is of a named class).
namespace tavscript_detail {
template <class TRecord>
struct TVecTraits;
template <> struct TVecTraits<TVector2> { static constexpr const char* Name = "TTavScriptVec<TVector2>"; };
template <> struct TVecTraits<TVector3> { static constexpr const char* Name = "TTavScriptVec<TVector3>"; };
template <> struct TVecTraits<TVector4> { static constexpr const char* Name = "TTavScriptVec<TVector4>"; };
template <> struct TVecTraits<TVector2Double> { static constexpr const char* Name = "TTavScriptVec<TVector2Double>"; };
template <> struct TVecTraits<TVector3Double> { static constexpr const char* Name = "TTavScriptVec<TVector3Double>"; };
template <> struct TVecTraits<TVector4Double> { static constexpr const char* Name = "TTavScriptVec<TVector4Double>"; };
template <> struct TVecTraits<TMatrix3> { static constexpr const char* Name = "TTavScriptMatrix<TMatrix3>"; };
template <> struct TVecTraits<TMatrix4> { static constexpr const char* Name = "TTavScriptMatrix<TMatrix4>"; };
template <> struct TVecTraits<TMatrix3Double> { static constexpr const char* Name = "TTavScriptMatrix<TMatrix3Double>"; };
template <> struct TVecTraits<TMatrix4Double> { static constexpr const char* Name = "TTavScriptMatrix<TMatrix4Double>"; };
}  // namespace tavscript_detail

template <class TRecord, class TConstructorFunction>
class TTavScriptVec : public TTavScriptValue {
 public:
  using TRecordType = TRecord;
  using TScalar = std::remove_cvref_t<decltype(TRecord{}.X)>;
  static constexpr int32_t Count = static_cast<int32_t>(sizeof(TRecord) / sizeof(TScalar));
  static constexpr TTavScriptClassInfo ClassInfo = {tavscript_detail::TVecTraits<TRecord>::Name,
                                                    &TTavScriptValue::ClassInfo};
  static TTavScriptClass StaticClass() { return &ClassInfo; }

  const TRecord& Value() const { return FValue; }
  void SetValue(const TRecord& Value) {
    FValue = Value;
    SetModified(true);
  }
  // Direct access for handlers that write in place (they set Modified themselves).
  TRecord& ValueRef() { return FValue; }
  void AssignValue(TTavScriptValue* Source) override {
    if (!Source->ClassType()->InheritsFrom(&ClassInfo)) AssignError(Source);
    SetValue(static_cast<TTavScriptVec*>(Source)->FValue);
  }

  // The eighteen registrations of the named class NamedClass (a descendant of this instance).
  static void RegisterFunctions(TTavScriptFunctionHandlers& Handlers, TTavScriptClass NamedClass);

 protected:
  TTavScriptVec(TTavScriptClass Class, bool Writeable) : TTavScriptValue(Class, Writeable) {}

 private:
  TRecord FValue{};
};

#define TAVSCRIPT_VEC_CLASS(NAME, RECORD, FUN)                                                   \
  class NAME : public TTavScriptVec<RECORD, FUN> {                                               \
   public:                                                                                       \
    static const TTavScriptClassInfo ClassInfo;                                                  \
    static TTavScriptClass StaticClass() { return &ClassInfo; }                                  \
    explicit NAME(bool Writeable) : TTavScriptVec<RECORD, FUN>(&ClassInfo, Writeable) {}         \
    NAME(bool Writeable, const RECORD& V) : NAME(Writeable) { SetValue(V); }                     \
  }

TAVSCRIPT_VEC_CLASS(TTavScriptVec2f, TVector2, TTavScriptVector);
TAVSCRIPT_VEC_CLASS(TTavScriptVec3f, TVector3, TTavScriptVector);
TAVSCRIPT_VEC_CLASS(TTavScriptVec4f, TVector4, TTavScriptVector);
TAVSCRIPT_VEC_CLASS(TTavScriptVec2d, TVector2Double, TTavScriptVectorD);
TAVSCRIPT_VEC_CLASS(TTavScriptVec3d, TVector3Double, TTavScriptVectorD);
TAVSCRIPT_VEC_CLASS(TTavScriptVec4d, TVector4Double, TTavScriptVectorD);
#undef TAVSCRIPT_VEC_CLASS

template <class TColumnClass, class TMatrixRecord, class TColumnRecord>
class TTavScriptMatrix : public TTavScriptValue {
 public:
  using TRecordType = TMatrixRecord;
  using TColumnClassType = TColumnClass;
  using TScalar = std::remove_cvref_t<decltype(TColumnRecord{}.X)>;
  static constexpr int32_t Count = static_cast<int32_t>(sizeof(TColumnRecord) / sizeof(TScalar));
  static constexpr TTavScriptClassInfo ClassInfo = {tavscript_detail::TVecTraits<TMatrixRecord>::Name,
                                                    &TTavScriptValue::ClassInfo};
  static TTavScriptClass StaticClass() { return &ClassInfo; }

  const TMatrixRecord& Value() const { return FValue; }
  void SetValue(const TMatrixRecord& Value) {
    FValue = Value;
    SetModified(true);
  }
  TMatrixRecord& ValueRef() { return FValue; }
  void AssignValue(TTavScriptValue* Source) override {
    if (!Source->ClassType()->InheritsFrom(&ClassInfo)) AssignError(Source);
    SetValue(static_cast<TTavScriptMatrix*>(Source)->FValue);
  }

  // The fifteen registrations of the named class NamedClass.
  static void RegisterFunctions(TTavScriptFunctionHandlers& Handlers, TTavScriptClass NamedClass);

 protected:
  TTavScriptMatrix(TTavScriptClass Class, bool Writeable) : TTavScriptValue(Class, Writeable) {}

 private:
  TMatrixRecord FValue{};
};

#define TAVSCRIPT_MATRIX_CLASS(NAME, COLUMN, RECORD, COLUMN_RECORD)                                   \
  class NAME : public TTavScriptMatrix<COLUMN, RECORD, COLUMN_RECORD> {                               \
   public:                                                                                            \
    static const TTavScriptClassInfo ClassInfo;                                                       \
    static TTavScriptClass StaticClass() { return &ClassInfo; }                                       \
    explicit NAME(bool Writeable) : TTavScriptMatrix<COLUMN, RECORD, COLUMN_RECORD>(&ClassInfo, Writeable) {} \
    NAME(bool Writeable, const RECORD& V) : NAME(Writeable) { SetValue(V); }                          \
  }

TAVSCRIPT_MATRIX_CLASS(TTavScriptMatrix3f, TTavScriptVec3f, TMatrix3, TVector3);
TAVSCRIPT_MATRIX_CLASS(TTavScriptMatrix4f, TTavScriptVec4f, TMatrix4, TVector4);
TAVSCRIPT_MATRIX_CLASS(TTavScriptMatrix3d, TTavScriptVec3d, TMatrix3Double, TVector3Double);
TAVSCRIPT_MATRIX_CLASS(TTavScriptMatrix4d, TTavScriptVec4d, TMatrix4Double, TVector4Double);
#undef TAVSCRIPT_MATRIX_CLASS

// The module start-up: every vector, matrix, cross product, grayscale and rotation handler in
// its fixed order (RegisterTavrelScript calls it after the scalar functions).
void RegisterTavScriptVectorFunctions(TTavScriptFunctionHandlers& Handlers);

}  // namespace tavrel
