// Image values of TavrelScript and the functions that create, load, measure, read and write
// them pixel by pixel. Colours are floats in 0..1: one float for one component, the vector
// values for two to four.
#pragma once

#include <memory>

#include "images/TavrelImages.h"
#include "script/TavrelScript.h"

namespace tavrel {

class TTavScriptImage : public TTavScriptValue {
 public:
  static const TTavScriptClassInfo ClassInfo;
  static TTavScriptClass StaticClass() { return &ClassInfo; }
  // An empty TRGBImage (0 x 0 x 1).
  explicit TTavScriptImage(bool Writeable);
  ~TTavScriptImage() override;

  const TTavrelImage& Value() const { return *FValue; }
  TTavrelImage& ValueRef() { return *FValue; }
  // Stores a copy of Value (never the caller's object) and sets Modified.
  void SetValue(const TTavrelImage& Value);
  // Stores Value itself, without copying, and sets Modified.
  void SetValueOwned(std::unique_ptr<TTavrelImage> Value);
  void AssignValue(TTavScriptValue* Source) override;

 private:
  std::unique_ptr<TTavrelImage> FValue;
};

TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageFun);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageLoad);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageWidth);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageHeight);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageComponents);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageGet);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageGetColor);
TAVSCRIPT_FUNCTION_CLASS(TTavScriptImageGetAlpha);

// The setters change their first argument, which must be a writeable value (a variable): they
// check it when the node is built.
#define TAVSCRIPT_IMAGE_SETTER_CLASS(NAME)                                                       \
  class NAME : public TTavScriptFunction {                                                       \
   public:                                                                                       \
    static const TTavScriptClassInfo ClassInfo;                                                  \
    static TTavScriptClass StaticClass() { return &ClassInfo; }                                  \
    explicit NAME(TTavScriptExpressionList&& Args) : TTavScriptFunction(&ClassInfo, std::move(Args)) { \
      CheckFirstArgumentWriteable(*this);                                                        \
    }                                                                                            \
  }
// ETavScriptFunctionArgumentsError "First argument of "<name>" function is not a writeable operand".
void CheckFirstArgumentWriteable(const TTavScriptFunction& Node);
TAVSCRIPT_IMAGE_SETTER_CLASS(TTavScriptImageSet);
TAVSCRIPT_IMAGE_SETTER_CLASS(TTavScriptImageSetColor);
TAVSCRIPT_IMAGE_SETTER_CLASS(TTavScriptImageSetAlpha);
#undef TAVSCRIPT_IMAGE_SETTER_CLASS

// Images larger than this (in bytes of pixels) are refused by "image" before allocating.
inline constexpr uint64_t MaxTavScriptImageBytes = uint64_t(256) << 20;

// The handlers of the image functions, in their fixed order.
void RegisterTavScriptImageFunctions(TTavScriptFunctionHandlers& Handlers);

}  // namespace tavrel
