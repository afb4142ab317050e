// Handlers of the image functions.
#include "script/TavrelScriptImages.h"

#include <cmath>
#include <cstring>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "files/TavrelUriUtils.h"
#include "images/TavrelImageFormats.h"
#include "script/TavrelScriptVectors.h"

namespace tavrel {

// constinit has these tables built at compile time, so their addresses can be taken while other
// statics are still being initialised. The lambda lets code that holds only the class pointer
// create an image value, and such a value starts with the constructor's empty RGB image.
constinit const TTavScriptClassInfo TTavScriptImage::ClassInfo = {
    "TTavScriptImage", &TTavScriptValue::ClassInfo, [](bool W) -> TTavScriptValue* { return new TTavScriptImage(W); }};

// FValue is given an object from the start because Value and ValueRef dereference it without a
// test. The rest of the class must keep it non-null.
TTavScriptImage::TTavScriptImage(bool Writeable)
    : TTavScriptValue(&ClassInfo, Writeable), FValue(TRGBImage::StaticClass().CreateEmpty()) {}

TTavScriptImage::~TTavScriptImage() = default;

void TTavScriptImage::SetValue(const TTavrelImage& Value) {
  // The copy is complete before the old image is freed, so a Value that refers to this object's
  // own image is handled as well.
  FValue = Value.MakeCopy();
  SetModified(true);
}

// The caller gives up ownership. Value must not be null, since the next call to Value or ValueRef
// would dereference it.
void TTavScriptImage::SetValueOwned(std::unique_ptr<TTavrelImage> Value) {
  FValue = std::move(Value);
  SetModified(true);
}

void TTavScriptImage::AssignValue(TTavScriptValue* Source) {
  // The static_cast that follows is valid only for this class and its descendants, so the class
  // test has to come first.
  if (!Source->ClassType()->InheritsFrom(&ClassInfo)) AssignError(Source);
  SetValue(static_cast<TTavScriptImage*>(Source)->Value());
}

// Defines the ClassInfo of one function node. The third entry, which creates a value in the table
// of TTavScriptImage, is null here; a node is made from its arguments through
// CreateTavScriptFunction instead. SCRIPT is the name under which scripts call the function.
#define TAVSCRIPT_IMAGE_FUNCTION(NAME, SCRIPT)                                                      \
  constinit const TTavScriptClassInfo NAME::ClassInfo = {#NAME, &TTavScriptFunctionRoot::ClassInfo, \
                                                         nullptr, CreateTavScriptFunction<NAME>, SCRIPT}
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageFun, "image");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageLoad, "image_load");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageWidth, "image_width");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageHeight, "image_height");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageComponents, "image_components");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageGet, "image_get");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageGetColor, "image_get_color");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageGetAlpha, "image_get_alpha");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageSet, "image_set");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageSetColor, "image_set_color");
TAVSCRIPT_IMAGE_FUNCTION(TTavScriptImageSetAlpha, "image_set_alpha");
#undef TAVSCRIPT_IMAGE_FUNCTION

void CheckFirstArgumentWriteable(const TTavScriptFunction& Node) {
  const TTavScriptExpressionList& Args = Node.Args();
  // The order of the tests matters: the list must have an element before Args[0] is read, and the
  // element must be a value before the cast. A literal is refused too, because the parser builds
  // constants with Writeable false.
  if (Args.empty() || !Args[0]->IsValue() || !static_cast<TTavScriptValue*>(Args[0])->Writeable())
    throw ETavScriptFunctionArgumentsError(
        Format("First argument of \"%s\" function is not a writeable operand", Node.ClassType()->ScriptName()));
}

namespace {

using TArgs = TTavScriptArguments;

// These casts are unchecked. They rely on the argument classes listed for each handler in
// RegisterTavScriptImageFunctions, so a change to a list there must be matched by the handler that
// reads the arguments.
TTavScriptImage* ImageOf(TTavScriptValue* V) { return static_cast<TTavScriptImage*>(V); }
int64_t ImageIntOf(const TTavScriptValue* V) { return static_cast<const TTavScriptInteger*>(V)->Value(); }
// Keeps the low 32 bits and reads them as a signed number: -1 stays -1, while 4294967297 becomes
// 1. Callers therefore test for negative values after this conversion.
int32_t CoordinateOf(const TTavScriptValue* V) {
  return static_cast<int32_t>(static_cast<uint32_t>(ImageIntOf(V)));
}

void HandleImage(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  int64_t Components = ImageIntOf(A[2]);
  // An unsuitable count is corrected with a warning and does not stop the script: 0 gives a
  // one-component image and 7 gives a four-component one. The clamp also keeps the index into
  // Classes within 0 to 3.
  if (Components < 1 || Components > 4) {
    Components = Components < 1 ? 1 : 4;
    LogWarning("TavrelScript", "\"image\" function 3rd parameter (components) must be between 1 and 4");
  }
  const int32_t SignedWidth = CoordinateOf(A[0]), SignedHeight = CoordinateOf(A[1]);
  // The sign tests must precede the casts to unsigned, which would turn -1 into a huge size. The
  // product cannot overflow: two sides of at most 2147483647 times 4 components stay just below 2
  // to the 64th. For example, 8192 x 8192 x 4 is exactly the 268435456 bytes allowed and passes,
  // and one more row is refused.
  if (SignedWidth < 0 || SignedHeight < 0 ||
      static_cast<uint64_t>(SignedWidth) * static_cast<uint64_t>(SignedHeight) * static_cast<uint64_t>(Components) >
          MaxTavScriptImageBytes)
    throw ETavScriptError(Format("Invalid image size for \"image\" function: %d x %d with %d components (sizes must "
                                 "be non-negative and the image at most 256 MiB)",
                                 SignedWidth, SignedHeight, Components));
  // Indexed by the component count minus one, so the order must stay grey, grey with alpha, RGB,
  // RGB with alpha.
  static const TImageClass* const Classes[4] = {&TGrayscaleImage::StaticClass(), &TGrayscaleAlphaImage::StaticClass(),
                                                &TRGBImage::StaticClass(), &TRGBAlphaImage::StaticClass()};
  std::unique_ptr<TTavrelImage> Image;
  try {
    Image = Classes[Components - 1]->Create(static_cast<uint32_t>(SignedWidth), static_cast<uint32_t>(SignedHeight));
  } catch (const ETavScriptError&) {
    // A script error passes through unchanged; the clause below turns other exceptions into script
    // errors carrying the same message.
    throw;
  } catch (const Exception& E) {
    throw ETavScriptError(E.Message());  // a side over the image limits
  }
  // New pixels start at zero in all components, alpha included. An image with a zero side has no
  // pixels to clear, so the call is skipped.
  if (!Image->IsEmpty()) std::memset(Image->RawPixels(), 0, Image->Size());
  // The result is touched only after the image exists, so a refused size leaves R and Owned as
  // they were.
  PrepareResultOf<TTavScriptImage>(R, Owned)->SetValueOwned(std::move(Image));
}

void HandleImageLoad(void*, TTavScriptFunction& Node, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  // Prepared ahead of the load, unlike in HandleImage: when loading fails, R has already been
  // prepared but has not received a new image.
  TTavScriptImage* Result = PrepareResultOf<TTavScriptImage>(R, Owned);
  std::string Url = static_cast<const TTavScriptString*>(A[0])->Value();
  std::unique_ptr<TTavrelImage> Image;
  try {
    // A relative URL is resolved against the base URL of the program's environment. A node without
    // an environment uses the text as it stands.
    if (Node.Environment()) Url = ResolveRelativeUrl(Node.Environment()->BaseUrl, Url);
    // The list names the same four classes that HandleImage creates, one for each component count
    // that the pixel functions accept.
    Image = LoadImage(Url, {&TGrayscaleImage::StaticClass(), &TGrayscaleAlphaImage::StaticClass(),
                            &TRGBImage::StaticClass(), &TRGBAlphaImage::StaticClass()});
  } catch (const Exception& E) {
    // Url holds the resolved address by now if resolving succeeded, so the message shows what was
    // really requested.
    throw ETavScriptError(Format("Exception %s occurred when trying to load image from URL \"%s\" : %s", E.ClassName(),
                                 Url, E.Message()));
  }
  Result->SetValueOwned(std::move(Image));
}

void HandleImageWidth(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(ImageOf(A[0])->Value().Width());
}
void HandleImageHeight(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(ImageOf(A[0])->Value().Height());
}
void HandleImageComponents(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  PrepareResultOf<TTavScriptInteger>(R, Owned)->SetValue(ImageOf(A[0])->Value().ColorComponentsCount());
}

// The pixel at (A[1], A[2]) after the bounds check, and the component count (1 to 4).
uint8_t* CheckedPixel(const TArgs& A, uint32_t& Components) {
  // The pointer returned below leads into the pixels of this image itself, so the setters write in
  // place. It is valid only while A[0] keeps the same image object.
  TTavrelImage& Image = ImageOf(A[0])->ValueRef();
  // Signed 64-bit values make the test right for empty images: with a width of 0, W - 1 is -1 and
  // even X = 0 is refused, where unsigned 32-bit arithmetic would wrap to 4294967295.
  const int64_t X = CoordinateOf(A[1]), Y = CoordinateOf(A[2]);
  const int64_t W = Image.Width(), H = Image.Height();
  if (X < 0 || X > W - 1 || Y < 0 || Y > H - 1)
    throw ETavScriptError(Format("Invalid image coordinates: (%d, %d), while image size is (%d, %d)", X, Y, W, H));
  Components = Image.ColorComponentsCount();
  // SetBytesOut and WriteBytes treat counts outside 1 to 3 as four, so a larger or zero count must
  // not get past this point.
  if (Components < 1 || Components > 4) throw EInternalError("TTavScriptImage: invalid components count");
  return Image.PixelPtr(static_cast<uint32_t>(X), static_cast<uint32_t>(Y));
}

double ByteToFloat(uint8_t B) { return static_cast<double>(B) / 255.0; }
template <class T>
uint8_t FloatToByte(T F) {
  // Rounds to the nearest byte, so a value read by ByteToFloat is written back unchanged: 100
  // becomes about 0.392 and then 100 again. An input of 0.5 gives 127.5, which the default
  // rounding mode takes to the even 128.
  const T V = std::nearbyint(F * T(255));
  if (!(V > 0)) return 0;  // NaN too
  // Tested before the cast, because converting a floating-point value outside the byte's range is
  // undefined. An input of 1.7 is stored as 255.
  if (V >= 255) return 255;
  return static_cast<uint8_t>(V);
}

void SetFloatOut(TTavScriptValue*& R, bool& Owned, double V) { PrepareResultOf<TTavScriptFloat>(R, Owned)->SetValue(V); }
// Bytes as a float (one) or a single-precision vector (two to four).
void SetBytesOut(TTavScriptValue*& R, bool& Owned, const uint8_t* P, uint32_t N) {
  switch (N) {
    case 1: SetFloatOut(R, Owned, ByteToFloat(P[0])); break;
    case 2:
      PrepareResultOf<TTavScriptVec2f>(R, Owned)->SetValue(
          {static_cast<float>(ByteToFloat(P[0])), static_cast<float>(ByteToFloat(P[1]))});
      break;
    case 3:
      PrepareResultOf<TTavScriptVec3f>(R, Owned)->SetValue({static_cast<float>(ByteToFloat(P[0])),
                                                             static_cast<float>(ByteToFloat(P[1])),
                                                             static_cast<float>(ByteToFloat(P[2]))});
      break;
    default:
      PrepareResultOf<TTavScriptVec4f>(R, Owned)->SetValue(
          {static_cast<float>(ByteToFloat(P[0])), static_cast<float>(ByteToFloat(P[1])),
           static_cast<float>(ByteToFloat(P[2])), static_cast<float>(ByteToFloat(P[3]))});
      break;
  }
}

void HandleImageGet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  uint32_t C;
  const uint8_t* P = CheckedPixel(A, C);
  SetBytesOut(R, Owned, P, C);
}
void HandleImageGetColor(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  uint32_t C;
  const uint8_t* P = CheckedPixel(A, C);
  // Leaves out alpha, which is the last component: one or two components give a single grey float,
  // three or four give a three-part vector.
  SetBytesOut(R, Owned, P, C <= 2 ? 1 : 3);
}
void HandleImageGetAlpha(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  uint32_t C;
  const uint8_t* P = CheckedPixel(A, C);
  TTavScriptFloat* Result = PrepareResultOf<TTavScriptFloat>(R, Owned);
  // Only two- and four-component pixels have alpha, and it is their last byte: P[1] or P[3].
  if (C == 2 || C == 4)
    Result->SetValue(ByteToFloat(P[C - 1]));
  else
    LogWarning("TavrelScript", "\"image_get_alpha\" not allowed on image without alpha channel");
}

// Writes the colour V of N components (a float for one, a vector otherwise) to P; false when V
// is not of that form.
bool WriteBytes(uint8_t* P, const TTavScriptValue* V, uint32_t N, bool DryRun) {
  // With DryRun the type is checked and nothing is written. The setters call this once to validate
  // and again to write, so a colour of the wrong type raises before the result or a pixel has
  // changed. N need not equal the image's count: image_set_color passes 3 for a four-component
  // image, which leaves P[3] alone.
  const TTavScriptClass C = V->ClassType();
  switch (N) {
    case 1:
      if (!C->InheritsFrom(&TTavScriptFloat::ClassInfo)) return false;
      if (!DryRun) P[0] = FloatToByte(static_cast<const TTavScriptFloat*>(V)->Value());
      return true;
    case 2:
      if (!C->InheritsFrom(TTavScriptVec2f::StaticClass())) return false;
      if (!DryRun)
        for (int I = 0; I < 2; ++I) P[I] = FloatToByte(static_cast<const TTavScriptVec2f*>(V)->Value()[I]);
      return true;
    case 3:
      if (!C->InheritsFrom(TTavScriptVec3f::StaticClass())) return false;
      if (!DryRun)
        for (int I = 0; I < 3; ++I) P[I] = FloatToByte(static_cast<const TTavScriptVec3f*>(V)->Value()[I]);
      return true;
    default:
      if (!C->InheritsFrom(TTavScriptVec4f::StaticClass())) return false;
      if (!DryRun)
        for (int I = 0; I < 4; ++I) P[I] = FloatToByte(static_cast<const TTavScriptVec4f*>(V)->Value()[I]);
      return true;
  }
}

void HandleImageSet(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  uint32_t C;
  uint8_t* P = CheckedPixel(A, C);
  if (!WriteBytes(P, A[3], C, true))
    throw ETavScriptError(Format("Invalid image color (with alpha) type: %s, but image has %d components",
                                 A[3]->ClassType()->Name, C));
  // The setters return their first argument itself, not a copy. The previous result has to be
  // released before R is overwritten with a pointer to an object that belongs to the argument.
  ReleaseResult(R, Owned);
  R = A[0];
  WriteBytes(P, A[3], C, false);
  // Writing through P bypasses SetValue, so the change must be recorded by hand.
  A[0]->SetModified(true);
}
void HandleImageSetColor(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  uint32_t C;
  uint8_t* P = CheckedPixel(A, C);
  // The colour part without alpha, with the same split as in HandleImageGetColor: a grey image
  // with alpha takes a single float, and its alpha byte keeps its value.
  const uint32_t N = C <= 2 ? 1 : 3;
  if (!WriteBytes(P, A[3], N, true))
    throw ETavScriptError(Format("Invalid image color (without alpha) type: %s, but image has %d components",
                                 A[3]->ClassType()->Name, C));
  ReleaseResult(R, Owned);
  R = A[0];
  WriteBytes(P, A[3], N, false);
  A[0]->SetModified(true);
}
void HandleImageSetAlpha(void*, TTavScriptFunction&, const TArgs& A, TTavScriptValue*& R, bool& Owned) {
  uint32_t C;
  uint8_t* P = CheckedPixel(A, C);
  // Checked ahead of the alpha test, so a wrong type raises even for an image that has no alpha
  // channel.
  if (!A[3]->ClassType()->InheritsFrom(&TTavScriptFloat::ClassInfo))
    throw ETavScriptError(
        Format("Invalid image alpha type: %s, but should be a single float", A[3]->ClassType()->Name));
  ReleaseResult(R, Owned);
  R = A[0];
  // Without an alpha channel the call only logs a warning. It still returns the first argument,
  // unmodified, so an enclosing expression can go on.
  if (C == 2 || C == 4) {
    P[C - 1] = FloatToByte(static_cast<const TTavScriptFloat*>(A[3])->Value());
    A[0]->SetModified(true);
  } else {
    LogWarning("TavrelScript", "\"image_set_alpha\" not allowed on image without alpha channel");
  }
}

}  // namespace

void RegisterTavScriptImageFunctions(TTavScriptFunctionHandlers& H) {
  // The braces after each ClassInfo list the argument classes in the order in which the handler
  // indexes A. The setters take any value (V) as the fourth argument and check its type
  // themselves, because the accepted type depends on the image's components.
  const TTavScriptClass I = &TTavScriptInteger::ClassInfo, S = &TTavScriptString::ClassInfo,
                        Img = &TTavScriptImage::ClassInfo, V = &TTavScriptValue::ClassInfo,
                        F = &TTavScriptFloat::ClassInfo;
  // Shared by the three setters, whose handlers put A[0] in R and create no value of their own.
  const TTavScriptHandlerTraits GivesFirstArgument{nullptr, 0};
  H.AddHandler(HandleImage, &TTavScriptImageFun::ClassInfo, {I, I, I}, false, nullptr, {Img});
  H.AddHandler(HandleImageLoad, &TTavScriptImageLoad::ClassInfo, {S}, false, nullptr, {Img});
  H.AddHandler(HandleImageWidth, &TTavScriptImageWidth::ClassInfo, {Img}, false, nullptr, {I});
  H.AddHandler(HandleImageHeight, &TTavScriptImageHeight::ClassInfo, {Img}, false, nullptr, {I});
  H.AddHandler(HandleImageComponents, &TTavScriptImageComponents::ClassInfo, {Img}, false, nullptr, {I});
  // image_get and image_get_color give a float or a vector, as the image's components say.
  H.AddHandler(HandleImageGet, &TTavScriptImageGet::ClassInfo, {Img, I, I}, false);
  H.AddHandler(HandleImageGetColor, &TTavScriptImageGetColor::ClassInfo, {Img, I, I}, false);
  H.AddHandler(HandleImageGetAlpha, &TTavScriptImageGetAlpha::ClassInfo, {Img, I, I}, false, nullptr, {F});
  H.AddHandler(HandleImageSet, &TTavScriptImageSet::ClassInfo, {Img, I, I, V}, false, nullptr, GivesFirstArgument);
  H.AddHandler(HandleImageSetColor, &TTavScriptImageSetColor::ClassInfo, {Img, I, I, V}, false, nullptr, GivesFirstArgument);
  H.AddHandler(HandleImageSetAlpha, &TTavScriptImageSetAlpha::ClassInfo, {Img, I, I, V}, false, nullptr, GivesFirstArgument);
}

}  // namespace tavrel
