// X3D fields: the string, enumeration, bit-mask and image fields. Included through X3DFields.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "x3d/fields/X3DFieldsSingle.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// String, enumeration, bit-mask and image fields

// A UTF-8 string. Every change of Value or DefaultValue made by the class goes through SetValue
// and SetDefaultValue, so that TSFStringEnum can follow.
class TSFString : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFString)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFString, TX3DSingleField)
 public:
  TSFString(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const std::string& DefaultValue)
      : TSFString(ParentNode, Exposed, Name) {
    SetValue(DefaultValue);
    StoreValueAsDefault();
  }
  ~TSFString() override { FDefault.Free(*this); }

  const std::string& Value() const { return FValue; }
  virtual void SetValue(const std::string& Value) {
    FValue = Value;
    CountWrite();
  }
  const std::string& DefaultValue() const { return FDefault.Get(*this); }
  virtual void SetDefaultValue(const std::string& Value) { FDefault.Set(*this, Value); }
  bool DefaultValueExists() const { return DefaultExistsFlag(); }

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  TX3DXmlSaveMode XmlValueSaveMode() const override { return xsmAttributeOwnQuotes; }
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  // The attribute's text is the value; extra double quotes around it warn and are stripped.
  void ReadXmlAttribute(std::string_view Value, TX3DReader& Reader) override;
  bool IsDefaultValue() const override { return DefaultExistsFlag() && FDefault.Get(*this) == FValue; }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    SetDefaultValue(FValue);
    SetDefaultExistsFlag(true);
  }
  void ClearDefault() override { SetDefaultExistsFlag(false); }
  bool HeapPartAt(size_t Offset) const override {
    return internal::MemberAt(this, FValue, Offset) || TX3DSingleField::HeapPartAt(Offset);
  }
  void ClearCopiedHeapParts() override {
    TX3DSingleField::ClearCopiedHeapParts();
    ::new (&FValue) std::string();
  }
  void CopyHeapPartsFrom(const TX3DField& Source) override {
    TX3DSingleField::CopyHeapPartsFrom(Source);
    FValue = static_cast<const TSFString&>(Source).FValue;
  }
  using TX3DField::Send;
  void Send(const std::string& Value);

 protected:
  // First: it fills the room the field base leaves at its end.
  internal::TX3DDefaultIndex<std::string> FDefault;
  std::string FValue;
};

// A string limited to a fixed list of names (X3D mode fields). EnumValue is the index of Value
// among the names; an unknown value warns, keeps its text and takes the default's index. Its
// events carry plain TSFString values; it saves itself as SFString.
class TSFStringEnum : public TSFString {
  TAVREL_X3D_FIELD_DECLARE(TSFStringEnum)
 public:
  // EnumNames (Count names) stay owned by the caller and must outlive the field.
  TSFStringEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const std::string* EnumNames,
                int32_t EnumCount, int32_t DefaultIndex);
  // The virtual constructor: no names until the caller gives them with SetEnumNames.
  TSFStringEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)
      : TSFString(StaticClassInfo(), ParentNode, Exposed, Name) {}

  void SetEnumNames(const std::string* EnumNames, int32_t EnumCount);
  const std::string* EnumNames() const { return FEnumNames; }
  int32_t EnumCount() const { return FEnumCount; }
  int32_t EnumValue() const { return FEnumValue; }
  int32_t DefaultEnumValue() const { return FDefaultEnumValue; }
  bool AllUppercase() const { return FAllUppercase; }
  void SetValue(const std::string& Value) override;
  void SetDefaultValue(const std::string& Value) override;
  // Sends EnumNames[Index] as the string value.
  void SendEnumValue(int32_t Index);

 private:
  int32_t IndexOfValue(const std::string& Value) const;
  // Some character of S differs in upper case.
  static bool ChangesInUpperCase(const std::string& S);
  const std::string* FEnumNames = nullptr;
  int32_t FEnumCount = 0;
  int32_t FEnumValue = 0;
  int32_t FDefaultEnumValue = 0;
  bool FAllUppercase = false;
};

// The VRML 1.0 enumeration: an index into a fixed list of names, written as the name.
class TSFEnum : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFEnum)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFEnum, TX3DSingleField)
 public:
  // EnumNames (Count names) stay owned by the caller and must outlive the field.
  TSFEnum(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, const std::string* EnumNames,
          int32_t EnumCount, int32_t DefaultValue);

  void SetEnumNames(const std::string* EnumNames, int32_t EnumCount) {
    FEnumNames = EnumNames;
    FEnumCount = EnumCount;
  }
  int32_t EnumCount() const { return FEnumCount; }
  std::string EnumName(int32_t Index) const;
  int32_t Value() const { return FValue; }
  void SetValue(int32_t Value) {
    FValue = Value;
    CountWrite();
  }
  int32_t DefaultValue() const { return FDefaultValue; }
  bool DefaultValueExists() const { return FDefaultValueExists; }

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool IsDefaultValue() const override { return FDefaultValueExists && FDefaultValue == FValue; }
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override {
    FDefaultValue = FValue;
    FDefaultValueExists = true;
  }
  void ClearDefault() override { FDefaultValueExists = false; }

 private:
  const std::string* FEnumNames = nullptr;
  int32_t FEnumCount = 0;
  int32_t FValue = 0;
  int32_t FDefaultValue = 0;
  bool FDefaultValueExists = false;
};

// The VRML 1.0 bit mask: up to 32 named flags, written as one word or as (A|B|C). It has no
// default and is always saved.
class TSFBitMask : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFBitMask)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TSFBitMask, TX3DSingleField)
 public:
  // Flag i is Flags[i] (Flags has at least as many entries as FlagNames).
  TSFBitMask(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
             const std::vector<std::string>& FlagNames, const std::string& NoneString, const std::string& AllString,
             const std::vector<bool>& Flags);

  const TTavrelStringList& FlagNames() const { return FFlagNames; }
  const std::string& NoneString() const { return FNoneString; }
  const std::string& AllString() const { return FAllString; }
  // False for Index 32 and above.
  bool GetFlag(int32_t Index) const { return Index >= 0 && Index < 32 && ((FFlags >> Index) & 1u); }
  bool Flags(int32_t Index) const { return GetFlag(Index); }
  // For Index below the number of names.
  void SetFlag(int32_t Index, bool Value);
  uint32_t FlagBits() const { return FFlags; }
  // Every flag below the number of names equals Value.
  bool AreAllFlags(bool Value) const;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool EqualsField(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;

 private:
  void ReadFlagWord(TX3DLexer& Lexer);
  TTavrelStringList FFlagNames;
  uint32_t FFlags = 0;
  std::string FNoneString;
  std::string FAllString;
};

// A small uncompressed image written as numbers (pixel textures): width, height, components
// (1 gray, 2 gray and alpha, 3 RGB, 4 RGBA), then one number per pixel in memory order, the
// first component in the most significant used byte. Never without an image; no default.
class TSFImage : public TX3DSingleField {
  TAVREL_X3D_FIELD_DECLARE(TSFImage)
 public:
  // Holds an empty TRGBImage.
  TSFImage(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  // Takes Value (may be nullptr: the empty image).
  TSFImage(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name, std::unique_ptr<TTavrelImage> Value);
  ~TSFImage() override;

  // The image for writing: handing it out counts as a write (TX3DField::CountWrite). Code that
  // only reads takes the constant one (ConstValue from a mutable field).
  TTavrelImage* Value() {
    CountWrite();
    return FValue.get();
  }
  const TTavrelImage* Value() const { return FValue.get(); }
  const TTavrelImage* ConstValue() const { return FValue.get(); }
  // Takes ownership of Image (the old image is freed); nullptr gives an empty TRGBImage.
  void SetValue(std::unique_ptr<TTavrelImage> Image);

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool EqualsField(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;

 private:
  std::unique_ptr<TTavrelImage> FValue;
};

// The low 1, 2, 3 or 4 bytes of Value at Dest, most significant first (SFImage pixels).
inline void StoreBigEndian8(uint32_t Value, uint8_t* Dest) { Dest[0] = static_cast<uint8_t>(Value); }
inline void StoreBigEndian16(uint32_t Value, uint8_t* Dest) {
  Dest[0] = static_cast<uint8_t>(Value >> 8);
  Dest[1] = static_cast<uint8_t>(Value);
}
inline void StoreBigEndian24(uint32_t Value, uint8_t* Dest) {
  Dest[0] = static_cast<uint8_t>(Value >> 16);
  Dest[1] = static_cast<uint8_t>(Value >> 8);
  Dest[2] = static_cast<uint8_t>(Value);
}
inline void StoreBigEndian32(uint32_t Value, uint8_t* Dest) {
  Dest[0] = static_cast<uint8_t>(Value >> 24);
  Dest[1] = static_cast<uint8_t>(Value >> 16);
  Dest[2] = static_cast<uint8_t>(Value >> 8);
  Dest[3] = static_cast<uint8_t>(Value);
}

TAVREL_X3D_EVENT(TSFStringEvent, TSFString)
  TAVREL_X3D_EVENT_SEND(TSFString, std::string, F.SetValue(Value))
};
TAVREL_X3D_EVENT(TSFImageEvent, TSFImage)
};

}  // namespace tavrel
