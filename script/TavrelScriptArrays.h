// Array values of TavrelScript (integers, single and double floats, Booleans, strings, the six
// vector and four matrix classes), the array functions, which also treat a string as an array
// of bytes, and the spline functions over single-precision arrays.
//
// As with vectors, type tests name the template instance while created arrays are of the named
// class (TTavScriptSingleArray ...).
#pragma once

#include <cstdint>

#include "base/TavrelLists.h"
#include "base/TavrelStringUtils.h"
#include "math/TavrelVectorLists.h"
#include "script/TavrelScript.h"
#include "script/TavrelScriptVectors.h"

namespace tavrel {

TAVSCRIPT_FUNCTION_CLASS(TTavScriptArrayFun);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArrayD);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArrayGetCount);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArraySetCount);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArrayGet);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptArraySet);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptCatmullRomSpline);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptHermiteSpline);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptHermiteTenseSpline);

// array_set_count refuses counts whose elements would take more bytes than this, before
// allocating (strings count their bytes).
inline constexpr uint64_t MaxTavScriptArrayBytes = uint64_t(256) << 20;

namespace tavscript_detail {
template <class TList>
struct TArrayTraits;
#define TAVSCRIPT_ARRAY_TRAITS(LIST)                                     \
  template <>                                                            \
  struct TArrayTraits<LIST> {                                            \
    static constexpr const char* Name = "TTavScriptArray<" #LIST ">"; \
  }
TAVSCRIPT_ARRAY_TRAITS(TInt32List);
TAVSCRIPT_ARRAY_TRAITS(TSingleList);
TAVSCRIPT_ARRAY_TRAITS(TDoubleList);
TAVSCRIPT_ARRAY_TRAITS(TBooleanList);
TAVSCRIPT_ARRAY_TRAITS(TTavrelStringList);
TAVSCRIPT_ARRAY_TRAITS(TVector2List);
TAVSCRIPT_ARRAY_TRAITS(TVector3List);
TAVSCRIPT_ARRAY_TRAITS(TVector4List);
TAVSCRIPT_ARRAY_TRAITS(TVector2DoubleList);
TAVSCRIPT_ARRAY_TRAITS(TVector3DoubleList);
TAVSCRIPT_ARRAY_TRAITS(TVector4DoubleList);
TAVSCRIPT_ARRAY_TRAITS(TMatrix3List);
TAVSCRIPT_ARRAY_TRAITS(TMatrix4List);
TAVSCRIPT_ARRAY_TRAITS(TMatrix3DoubleList);
TAVSCRIPT_ARRAY_TRAITS(TMatrix4DoubleList);
#undef TAVSCRIPT_ARRAY_TRAITS
}  // namespace tavscript_detail

template <class TList, class TElementValue, class TConstructorFunction>
class TTavScriptArray : public TTavScriptValue {
 public:
  using TListType = TList;
  using TElementValueType = TElementValue;
  static constexpr TTavScriptClassInfo ClassInfo = {tavscript_detail::TArrayTraits<TList>::Name,
                                                    &TTavScriptValue::ClassInfo};
  static TTavScriptClass StaticClass() { return &ClassInfo; }

  const TList& Value() const { return FValue; }
  // Copies the elements of Value and sets Modified.
  void SetValue(const TList& Value) {
    if (&Value != &FValue) FValue = Value;
    SetModified(true);
  }
  TList& ValueRef() { return FValue; }
  void AssignValue(TTavScriptValue* Source) override {
    if (!Source->ClassType()->InheritsFrom(&ClassInfo)) AssignError(Source);
    SetValue(static_cast<TTavScriptArray*>(Source)->FValue);
  }

  // The six registrations of the named class NamedClass.
  static void RegisterFunctions(TTavScriptFunctionHandlers& Handlers, TTavScriptClass NamedClass);

 protected:
  TTavScriptArray(TTavScriptClass Class, bool Writeable) : TTavScriptValue(Class, Writeable) {}

 private:
  TList FValue;
};

#define TAVSCRIPT_ARRAY_CLASS(NAME, LIST, ELEMENT, FUN)                                  \
  class NAME : public TTavScriptArray<LIST, ELEMENT, FUN> {                              \
   public:                                                                               \
    static const TTavScriptClassInfo ClassInfo;                                          \
    static TTavScriptClass StaticClass() { return &ClassInfo; }                          \
    explicit NAME(bool Writeable) : TTavScriptArray<LIST, ELEMENT, FUN>(&ClassInfo, Writeable) {} \
  }

TAVSCRIPT_ARRAY_CLASS(TTavScriptInt32Array, TInt32List, TTavScriptInteger, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptSingleArray, TSingleList, TTavScriptFloat, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptDoubleArray, TDoubleList, TTavScriptFloat, TTavScriptArrayD);
TAVSCRIPT_ARRAY_CLASS(TTavScriptBooleanArray, TBooleanList, TTavScriptBoolean, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptStringArray, TTavrelStringList, TTavScriptString, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptVec2fArray, TVector2List, TTavScriptVec2f, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptVec3fArray, TVector3List, TTavScriptVec3f, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptVec4fArray, TVector4List, TTavScriptVec4f, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptVec2dArray, TVector2DoubleList, TTavScriptVec2d, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptVec3dArray, TVector3DoubleList, TTavScriptVec3d, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptVec4dArray, TVector4DoubleList, TTavScriptVec4d, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptMatrix3fArray, TMatrix3List, TTavScriptMatrix3f, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptMatrix4fArray, TMatrix4List, TTavScriptMatrix4f, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptMatrix3dArray, TMatrix3DoubleList, TTavScriptMatrix3d, TTavScriptArrayFun);
TAVSCRIPT_ARRAY_CLASS(TTavScriptMatrix4dArray, TMatrix4DoubleList, TTavScriptMatrix4d, TTavScriptArrayFun);
#undef TAVSCRIPT_ARRAY_CLASS

// The array classes, the spline functions, then the string handlers, in their fixed order.
void RegisterTavScriptArrayFunctions(TTavScriptFunctionHandlers& Handlers);

}  // namespace tavrel
