// The string, enumeration, bit-mask and image fields.
#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreamUtils.h"
#include "images/TavrelImages.h"
#include "x3d/fields/X3DFields.h"

namespace tavrel {

// Implements the values of the string, string-enumeration, enumeration, bit-mask and image fields:
// copying, comparing, reading from the lexer and writing to the writer. Assign hands a source of
// another class to TX3DFileItem::Assign, while CopyValueFrom demands a matching class and moves
// the value without the defaults or name lists. The enumerations keep an index into a name array
// owned elsewhere, and the bit mask keeps one bit per flag name, so the names have to be in place
// before text can be turned into a value. TSFStringEnum also keeps the text itself and sends it as
// an ordinary string. The image field owns its image and replaces it whole.
TAVREL_X3D_FIELD_DEFINE(TSFString, TX3DSingleField, "SFString", &internal::CreateX3DField<TSFString>,
                        &internal::MakeX3DEvent<TSFStringEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFStringEnum, TSFString, "SFString", &internal::CreateX3DField<TSFStringEnum>,
                        &internal::MakeX3DEvent<TSFStringEvent>, &TSFString::StaticClassInfo)
TAVREL_X3D_FIELD_DEFINE(TSFEnum, TX3DSingleField, "SFEnum", &internal::CreateX3DField<TSFEnum>,
                        &internal::MakePlainX3DEvent, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFBitMask, TX3DSingleField, "SFBitMask", &internal::CreateX3DField<TSFBitMask>,
                        &internal::MakePlainX3DEvent, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFImage, TX3DSingleField, "SFImage", &internal::CreateX3DField<TSFImage>,
                        &internal::MakeX3DEvent<TSFImageEvent>, nullptr)

// ---------------------------------------------------------------------------------------------
// Strings

void TSFString::Assign(const TX3DFileItem& Source) {
  const auto* S = dynamic_cast<const TSFString*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  // The default goes in before the value because TSFStringEnum falls back on its default index
  // when the value is not a known name. The exists flag is set after the default, so the source's
  // flag has the last word.
  SetDefaultValue(S->DefaultValue());
  SetDefaultExistsFlag(S->DefaultExistsFlag());
  SetValue(S->FValue);
  AssignCommonState(*S);
}

void TSFString::SaveToStreamValue(TX3DWriter& Writer) {
  switch (Writer.Encoding()) {
    case encClassic: Writer.Write(X3DStringClassic(FValue, true)); break;
    case encXml: Writer.Write(X3DStringXml(FValue)); break;
    default: throw EInternalError("TSFString.SaveToStreamValue Encoding?");
  }
}

void TSFString::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  Lexer.RequireToken(tokString);
  // The text is taken before NextToken, because TokenString describes the current token.
  SetValue(Lexer.TokenString);
  Lexer.NextToken();
}

void TSFString::ReadXmlAttribute(std::string_view Value, TX3DReader& Reader) {
  (void)Reader;
  // The size test keeps a lone quote character as it is; without it, one character would count as
  // both the opening and the closing quote. The value "abc" with its quotes becomes abc, and a
  // bare pair of quotes becomes the empty string.
  if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') {
    LogWarning("X3D", "X3D XML: found extra quotes around SFString value. Assuming this is a mistake, and stripping "
                      "quotes from '" +
                          std::string(Value) +
                          "'. Fix your model: SFString field values should not be enclosed in extra quotes!");
    SetValue(std::string(Value.substr(1, Value.size() - 2)));
  } else {
    SetValue(std::string(Value));
  }
}

bool TSFString::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFString*>(&Other);
  return TX3DSingleField::EqualsField(Other) && O && O->FValue == FValue;
}

// Compares the text alone, whereas EqualsField also requires the base class comparison to succeed.
bool TSFString::SameValue(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFString*>(&Other);
  return O && O->FValue == FValue;
}

void TSFString::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TSFString*>(&Source);
  // S is dereferenced further down, so this relies on RaiseAssignInvalidClass not returning.
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DSingleField::CopyValueFrom(Source);
  SetValue(S->FValue);
}

// Wraps the text in a temporary field with the same parent and name and sends that. FValue of this
// field is not touched here.
void TSFString::Send(const std::string& Value) {
  TSFString Temp(ParentNode(), false, X3DName(), Value);
  TX3DField::Send(Temp);
}

TSFStringEnum::TSFStringEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
                             const std::string* EnumNames, int32_t EnumCount, int32_t DefaultIndex)
    : TSFString(StaticClassInfo(), ParentNode, Exposed, Name) {
  // The names must be set first: SetValue looks up the index only when FEnumNames is present, and
  // StoreValueAsDefault then takes over the value just set.
  SetEnumNames(EnumNames, EnumCount);
  SetValue(EnumNames[DefaultIndex]);
  StoreValueAsDefault();
}

// Keeps the pointer without copying the strings, so the array must outlive the field.
// FAllUppercase ends up true only if no name holds a lower-case ASCII letter, and it decides
// whether IndexOfValue tolerates a value in the wrong case.
void TSFStringEnum::SetEnumNames(const std::string* EnumNames, int32_t EnumCount) {
  FEnumNames = EnumNames;
  FEnumCount = EnumCount;
  FAllUppercase = true;
  for (int32_t I = 0; I < EnumCount && FAllUppercase; ++I)
    if (ChangesInUpperCase(EnumNames[I])) FAllUppercase = false;
}

// True if the text holds a letter from a to z. Digits, underscores and non-ASCII bytes do not
// count.
bool TSFStringEnum::ChangesInUpperCase(const std::string& S) {
  for (const char C : S)
    if (C >= 'a' && C <= 'z') return true;
  return false;
}

// Finds the index for a text and never fails: an unknown value is logged and yields the default
// index. With the names REPEAT and CLAMP, the value "clamp" is logged, looked up as CLAMP and
// gives 1. If any name contains lower case, the comparison is exact.
int32_t TSFStringEnum::IndexOfValue(const std::string& Value) const {
  const std::string* U = &Value;
  std::string Upper;
  if (FAllUppercase && ChangesInUpperCase(Value)) {
    Upper = UpperCase(Value);
    U = &Upper;
    LogWarningFormat("X3D", "Field \"%s\" value should be uppercase, but is not: \"%s\"", X3DName(), Value);
  }
  for (int32_t I = 0; I < FEnumCount; ++I)
    if (FEnumNames[I] == *U) return I;
  LogWarningFormat("X3D", "Unknown \"%s\" field value: \"%s\"", X3DName(), Value);
  return FDefaultEnumValue;
}

void TSFStringEnum::SetValue(const std::string& Value) {
  // A field made by the virtual constructor has no names yet: the text alone.
  if (FEnumNames) FEnumValue = IndexOfValue(Value);
  // The text is kept as given, even when it was matched in upper case or is unknown, so FValue and
  // the name at FEnumValue can differ. Saving writes this text.
  FValue = Value;
  CountWrite();
}

void TSFStringEnum::SetDefaultValue(const std::string& Value) {
  // An unknown default leaves FDefaultEnumValue as it was, since IndexOfValue returns that same
  // index.
  if (FEnumNames) FDefaultEnumValue = IndexOfValue(Value);
  FDefault.Set(*this, Value);
}

void TSFStringEnum::SendEnumValue(int32_t Index) {
  if (Index < 0 || Index >= FEnumCount) RaiseArgumentOutOfRange();
  TSFString::Send(FEnumNames[Index]);
}

// ---------------------------------------------------------------------------------------------
// Enumerations

TSFEnum::TSFEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const std::string* EnumNames,
                 int32_t EnumCount, int32_t DefaultValue)
    : TSFEnum(ParentNode, Exposed, Name) {
  SetEnumNames(EnumNames, EnumCount);
  FValue = DefaultValue;
  StoreValueAsDefault();
}

std::string TSFEnum::EnumName(int32_t Index) const {
  if (Index < 0 || Index >= FEnumCount) RaiseArgumentOutOfRange();
  return FEnumNames[Index];
}

// Copies indexes but not the names, so both fields need the same name list for the index to mean
// the same constant.
void TSFEnum::Assign(const TX3DFileItem& Source) {
  const auto* S = dynamic_cast<const TSFEnum*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  FValue = S->FValue;
  FDefaultValue = S->FDefaultValue;
  FDefaultValueExists = S->FDefaultValueExists;
  AssignCommonState(*S);
}

void TSFEnum::SaveToStreamValue(TX3DWriter& Writer) { Writer.Write(EnumName(FValue)); }

// Matches the name exactly, with no case correction as in TSFStringEnum. FValue changes only on a
// match, so an unknown constant throws and leaves the old value in place.
void TSFEnum::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  Lexer.RequireToken(tokName, "enumerated type constant");
  for (int32_t I = 0; I < FEnumCount; ++I)
    if (FEnumNames[I] == Lexer.TokenName) {
      FValue = I;
      Lexer.NextToken();
      return;
    }
  throw EX3DParserError(Lexer, "Expected enumerated type constant, got " + Lexer.DescribeToken());
}

bool TSFEnum::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFEnum*>(&Other);
  return TX3DSingleField::EqualsField(Other) && O && O->FValue == FValue;
}

bool TSFEnum::SameValue(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFEnum*>(&Other);
  return O && O->FValue == FValue;
}

void TSFEnum::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TSFEnum*>(&Source);
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DSingleField::CopyValueFrom(Source);
  FValue = S->FValue;
}

// ---------------------------------------------------------------------------------------------
// Bit masks

TSFBitMask::TSFBitMask(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
                       const std::vector<std::string>& FlagNames, const std::string& NoneString,
                       const std::string& AllString, const std::vector<bool>& Flags)
    : TSFBitMask(ParentNode, Exposed, Name) {
  // Each flag is a bit of a 32-bit mask, and shifting 1u by 32 or more is undefined, so longer
  // lists are refused.
  if (FlagNames.size() > 32) throw EInternalError("TSFBitMask supports at most 32 flag names");
  FFlagNames.AddArray(FlagNames);
  // Flags may be shorter than FlagNames; the flags without an entry stay clear. Three names with
  // the values false, true give the mask 2.
  for (size_t I = 0; I < FlagNames.size(); ++I)
    if (I < Flags.size() && Flags[I]) FFlags |= 1u << I;
  FNoneString = NoneString;
  FAllString = AllString;
}

void TSFBitMask::SetFlag(int32_t Index, bool Value) {
  if (Index < 0 || Index >= FFlagNames.Count()) RaiseArgumentOutOfRange();
  if (Value)
    FFlags |= 1u << Index;
  else
    FFlags &= ~(1u << Index);
  CountWrite();
}

// With no flag names the loop does not run, and the answer is true for either Value.
bool TSFBitMask::AreAllFlags(bool Value) const {
  for (int32_t I = 0; I < FFlagNames.Count(); ++I)
    if (GetFlag(I) != Value) return false;
  return true;
}

// Takes over the names and the two special words along with the bits, so the copied mask keeps its
// meaning. CopyValueFrom moves the bits alone and needs both fields to list their flags in the
// same order.
void TSFBitMask::Assign(const TX3DFileItem& Source) {
  const auto* S = dynamic_cast<const TSFBitMask*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  FAllString = S->FAllString;
  FNoneString = S->FNoneString;
  FFlags = S->FFlags;
  FFlagNames.Assign(S->FFlagNames);
  AssignCommonState(*S);
}

void TSFBitMask::SaveToStreamValue(TX3DWriter& Writer) {
  // Tested before the all-flags case, so a field without flag names is written as FNoneString. For
  // the names A, B, C and the mask 5, neither test holds and the result is (A|C).
  if (AreAllFlags(false)) {
    Writer.Write(FNoneString);
  } else if (!FAllString.empty() && AreAllFlags(true)) {
    Writer.Write(FAllString);
  } else {
    std::string S = "(";
    bool First = true;
    for (int32_t I = 0; I < FFlagNames.Count(); ++I)
      if (GetFlag(I)) {
        if (!First) S += "|";
        S += FFlagNames[I];
        First = false;
      }
    Writer.Write(S + ")");
  }
}

void TSFBitMask::ReadFlagWord(TX3DLexer& Lexer) {
  Lexer.RequireToken(tokName, "bit mask constant");
  // Flag names come first: if a flag has the same name as FAllString, the word sets only that
  // flag's bit. FNoneString adds no bits, so within a list it leaves the other flags alone. The
  // token is left for ReadValue to step past.
  const int32_t I = FFlagNames.IndexOf(Lexer.TokenName);
  if (I >= 0) {
    FFlags |= 1u << I;
  } else if (!FAllString.empty() && Lexer.TokenName == FAllString) {
    for (int32_t K = 0; K < FFlagNames.Count(); ++K) FFlags |= 1u << K;
  } else if (Lexer.TokenName != FNoneString) {
    throw EX3DParserError(Lexer, "Expected bit mask constant, got " + Lexer.DescribeToken());
  }
}

void TSFBitMask::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  FFlags = 0;
  if (Lexer.Token == tokOpenParen) {
    // Each pass steps over the opening parenthesis or the bar, reads one word and moves to what
    // follows it. At least one word is required, so empty parentheses are an error. (A|C) sets
    // bits 0 and 2, giving 5.
    do {
      Lexer.NextToken();
      ReadFlagWord(Lexer);
      Lexer.NextToken();
    } while (Lexer.Token == tokBar);
    Lexer.RequireToken(tokCloseParen);
  } else {
    ReadFlagWord(Lexer);
  }
  Lexer.NextToken();
}

bool TSFBitMask::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFBitMask*>(&Other);
  // The names are compared as well as the bits, since the same mask stands for other flags under
  // another list.
  return TX3DSingleField::EqualsField(Other) && O && O->FFlagNames.EqualsExactly(FFlagNames) &&
         O->FFlags == FFlags && O->FAllString == FAllString && O->FNoneString == FNoneString;
}

void TSFBitMask::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TSFBitMask*>(&Source);
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DSingleField::CopyValueFrom(Source);
  FFlags = S->FFlags;
}

// ---------------------------------------------------------------------------------------------
// Images

TSFImage::TSFImage(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)
    : TX3DSingleField(StaticClassInfo(), ParentNode, Exposed, Name), FValue(std::make_unique<TRGBImage>()) {}

TSFImage::TSFImage(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
                   std::unique_ptr<TTavrelImage> Value)
    : TSFImage(ParentNode, Exposed, Name) {
  if (Value) SetValue(std::move(Value));
}

TSFImage::~TSFImage() = default;

void TSFImage::SetValue(std::unique_ptr<TTavrelImage> Image) {
  // FValue is never left null: a missing image becomes an empty one, and the other methods
  // dereference FValue without a test.
  if (!Image) Image = std::make_unique<TRGBImage>();
  if (Image.get() != FValue.get()) FValue = std::move(Image);
  CountWrite();
}

void TSFImage::Assign(const TX3DFileItem& Source) {
  const auto* S = dynamic_cast<const TSFImage*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  // The source keeps its own image. Each field must own a separate one, because both unique_ptrs
  // delete what they hold.
  SetValue(S->FValue->MakeCopy());
  AssignCommonState(*S);
}

void TSFImage::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TSFImage*>(&Source);
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DSingleField::CopyValueFrom(Source);
  SetValue(S->FValue->MakeCopy());
}

bool TSFImage::EqualsField(const TX3DField& Other) const {
  return TX3DSingleField::EqualsField(Other) && dynamic_cast<const TSFImage*>(&Other) != nullptr;
}

namespace {

// The components of the byte image classes, 0 for the others.
uint32_t ByteComponents(const TTavrelImage& Image) {
  if (dynamic_cast<const TGrayscaleImage*>(&Image)) return 1;
  if (dynamic_cast<const TGrayscaleAlphaImage*>(&Image)) return 2;
  if (dynamic_cast<const TRGBAlphaImage*>(&Image)) return 4;
  if (dynamic_cast<const TRGBImage*>(&Image)) return 3;
  return 0;
}

// Expects 1 to 4 components; the default branch serves 4, and ReadValue has rejected other counts
// before calling.
std::unique_ptr<TTavrelImage> NewImage(uint32_t Components, uint32_t Width, uint32_t Height) {
  switch (Components) {
    case 1: return std::make_unique<TGrayscaleImage>(Width, Height, 1);
    case 2: return std::make_unique<TGrayscaleAlphaImage>(Width, Height, 1);
    case 3: return std::make_unique<TRGBImage>(Width, Height, 1);
    default: return std::make_unique<TRGBAlphaImage>(Width, Height, 1);
  }
}

// Bytes of text left in the lexer's stream, -1 when the stream cannot tell.
int64_t RemainingBytes(TPeekCharStream& Stream) {
  try {
    return Stream.Size() - Stream.Position();
  } catch (const Exception&) {
    // A negative result makes ReadValue skip its size check, leaving the step-by-step growth of
    // its buffer as the limit on memory.
    return -1;
  }
}

}  // namespace

void TSFImage::SaveToStreamValue(TX3DWriter& Writer) {
  if (FValue->IsEmpty()) {
    // ReadValue stops at a zero width or height, so this reads back as an empty image.
    Writer.Write("0 0 1");
    return;
  }
  const uint32_t C = ByteComponents(*FValue);
  // The loop below treats the raw pixels as one byte per component, which holds only for the
  // classes ByteComponents knows.
  if (C == 0) throw Exception("TSFImage.SaveToStreamValue - not implemented TTavrelImage descendant");
  Writer.Writeln(Format("%d %d %d", FValue->Width(), FValue->Height(), C));
  Writer.IncIndent();
  Writer.WriteIndent("");
  static const char Hex[] = "0123456789ABCDEF";
  const auto* P = static_cast<const uint8_t*>(FValue->RawPixels());
  const size_t Pixels = size_t(FValue->Width()) * FValue->Height();
  std::string S;
  // Each pixel takes two characters for 0x, two hex digits per component and one space: 9
  // characters for RGB. The bytes 255, 128, 0 become 0xFF8000. Pixels go out in memory order, the
  // same order in which ReadValue stores them.
  S.reserve(Pixels * (2 * C + 3));
  for (size_t I = 0; I < Pixels; ++I, P += C) {
    S += "0x";
    for (uint32_t K = 0; K < C; ++K) {
      S.push_back(Hex[P[K] >> 4]);
      S.push_back(Hex[P[K] & 15]);
    }
    S.push_back(' ');
  }
  Writer.Write(S);
  Writer.DecIndent();
}

void TSFImage::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  // Emptied up front, so a zero size leaves an empty image, and so does an exception thrown later
  // in the read.
  FValue->Empty();
  const uint32_t Width = Lexer.ReadUnsigned32();
  const uint32_t Height = Lexer.ReadUnsigned32();
  const uint32_t Components = Lexer.ReadUnsigned32();
  // All three numbers are read before this return, and the component count of an empty image is
  // not checked. Past this point Pixels is at least 1, so Pixels - 1 below cannot wrap around.
  if (Width == 0 || Height == 0) return;
  if (Components < 1 || Components > 4)
    throw EX3DParserError(Lexer, Format("Invalid components count for SFImage : is %d, should be 1, 2, 3 or 4.",
                                        Components));
  // Width x Height pixel numbers follow, each at least one digit and one separator: a size
  // that the rest of the text cannot hold is refused before anything is allocated.
  const uint64_t Pixels = uint64_t(Width) * Height;
  const int64_t Remaining = RemainingBytes(Lexer.Stream());
  // The last pixel needs no separator, hence the minus one. With 5 bytes left, 5 / 2 is 2, so 3
  // pixels pass, as in "0 0 0", and 4 are refused.
  if (Remaining >= 0 && (Pixels - 1) > static_cast<uint64_t>(Remaining) / 2)
    throw EX3DParserError(Lexer, Format("SFImage size %d x %d is too large: the rest of the data holds at most %d "
                                        "pixels",
                                        Width, Height, Remaining / 2 + 1));
  // The pixels are collected as they are read, so that memory grows only with the data.
  std::vector<uint8_t> Bytes;
  // Reserves room for at most 1048576 pixels, whatever size the header claims; a larger image
  // grows the vector as its numbers arrive.
  Bytes.reserve(static_cast<size_t>(std::min<uint64_t>(Pixels, 1u << 20) * Components));
  uint8_t Pixel[4];
  for (uint64_t I = 0; I < Pixels; ++I) {
    const uint32_t V = Lexer.ReadUnsigned32();
    // The highest of the used bytes comes first, matching SaveToStreamValue: with 3 components
    // 0xFF8000 is stored as FF, 80, 00.
    switch (Components) {
      case 1: StoreBigEndian8(V, Pixel); break;
      case 2: StoreBigEndian16(V, Pixel); break;
      case 3: StoreBigEndian24(V, Pixel); break;
      default: StoreBigEndian32(V, Pixel); break;
    }
    Bytes.insert(Bytes.end(), Pixel, Pixel + Components);
  }
  std::unique_ptr<TTavrelImage> Image = NewImage(Components, Width, Height);
  // Bytes holds exactly Width x Height x Components bytes here, because the loop either completes
  // or throws. The image is created only after that, so a broken pixel list never reaches
  // SetValue.
  std::memcpy(Image->RawPixels(), Bytes.data(), Bytes.size());
  SetValue(std::move(Image));
}

}  // namespace tavrel
