// X3D fields: the multi-valued fields. Included through X3DFields.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TavrelLists.h"
#include "math/TavrelVectorLists.h"
#include "x3d/fields/X3DFieldsString.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Multi-valued fields

// The common base of the multi-valued fields.
class TX3DMultField : public TX3DField {
  TAVREL_X3D_ABSTRACT_FIELD(TX3DMultField, TX3DField)
 public:
  virtual int64_t Count() const = 0;
  // Appends zero items or drops items from the end.
  virtual void SetCount(int64_t N) = 0;

 protected:
  TX3DMultField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)
      : TX3DField(Class, ParentNode, Exposed, Name) {}
};

// The multi-valued fields of items of type T stored contiguously in a TList, parsed one by one
// with a TSF item field. Items is the list itself: node code reads, fills and changes it in
// place and calls Changed on its own. A default of zero or one item is remembered
// (DefaultValuesCount 0 or 1); with more the field has none (-1).
template <class T, class TSF, class TList>
class TX3DSimpleMultField : public TX3DMultField {
  TAVREL_X3D_ABSTRACT_FIELD(TX3DSimpleMultField, TX3DMultField)
 protected:
  // First: they fill the room the field base leaves at its end.
  int8_t FDefaultValuesCount = -1;
  bool FInvalidIndexWarned : 1 = false;
  // Flags and a small counter of the subclasses, kept in the same byte (TMFLong, TMFFloat).
  bool FSubclassFlag : 1 = false;
  uint8_t FSubclassCounter : 6 = 0;
  // The remembered item of a one-item default.
  internal::TX3DDefaultOf<T> FDefault;

 public:
  using TItem = T;
  using TItemField = TSF;
  using TItemList = TList;

  // The list for writing: handing it out counts as a write (TX3DField::CountWrite). Code that
  // only reads takes the constant one (ConstItems from a mutable field).
  TList& Items() {
    CountWrite();
    return FItems;
  }
  const TList& Items() const { return FItems; }
  const TList& ConstItems() const { return FItems; }
  // Copies the contents of Value (no change notification).
  void SetItems(const TList& Value) {
    FItems.Assign(Value);
    CountWrite();
  }
  int64_t Count() const override { return FItems.Count(); }
  void SetCount(int64_t N) override {
    FItems.SetCount(N);
    CountWrite();
  }
  // Item Index, or the zero value outside the list (warning once per field).
  T ItemsSafe(int64_t Index);
  int32_t DefaultValuesCount() const { return FDefaultValuesCount; }
  const T& DefaultValue() const { return FDefault.Get(*this); }

  // Sets the value as an event would: through the input event when the field sends through its
  // scene, else the items are replaced and Changed is called (also for equal values).
  void Send(std::initializer_list<T> Values) { Send(std::vector<T>(Values)); }
  void Send(const std::vector<T>& Values);
  void Send(const TList& Values);
  using TX3DField::Send;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  void ReadXmlAttributeValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  bool IsDefaultValue() const override;
  bool EqualsField(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override;
  void ClearDefault() override { FDefaultValuesCount = -1; }
  bool HeapPartAt(size_t Offset) const override {
    return internal::MemberAt(this, FItems, Offset) || TX3DMultField::HeapPartAt(Offset);
  }
  void ClearCopiedHeapParts() override {
    TX3DMultField::ClearCopiedHeapParts();
    ::new (&FItems) TList();
  }
  void CopyHeapPartsFrom(const TX3DField& Source) override {
    TX3DMultField::CopyHeapPartsFrom(Source);
    FItems.Assign(static_cast<const TX3DSimpleMultField&>(Source).FItems);
  }

  // A new item field (not exposed, no name, this field's parent node) that parses one item.
  virtual std::unique_ptr<TSF> CreateItemField() const {
    return std::make_unique<TSF>(ParentNode(), false, std::string());
  }
  // Appends the item field's value.
  virtual void AddItemFromField(const TSF& ItemField) { FItems.Add(ItemField.Value()); }
  // The text of item Index in Encoding.
  virtual std::string RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const = 0;
  // Whether the classic writer ends the line after item Index.
  virtual bool BreakLineAfterItem(int64_t Index) const { return true; }

 protected:
  TX3DSimpleMultField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                      const std::string& Name)
      : TX3DMultField(Class, ParentNode, Exposed, Name) {}
  ~TX3DSimpleMultField() override { FDefault.Free(*this); }
  // The items as value and default: the constructors with defaults.
  void InitDefault(const std::vector<T>& Values) {
    FItems.AddRange(Values);
    StoreValueAsDefault();
  }
  // Writes item Index (RawItemToString; the number lists write straight into the writer).
  virtual void WriteItem(TX3DWriter& Writer, int64_t Index) const {
    Writer.Write(RawItemToString(Index, Writer.Encoding(), Writer.Version()));
  }
  // Parses items up to "]" (Bracketed) or to the end of the lexer's text.
  void ReadItems(TX3DLexer& Lexer, TX3DReader& Reader, bool Bracketed);
  // Reads one item into the list through ItemField, made on first use; the number lists read
  // their numbers directly.
  virtual void ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TSF>& ItemField) {
    if (!ItemField) ItemField = CreateItemField();
    ItemField->ReadValue(Lexer, Reader);
    AddItemFromField(*ItemField);
  }
  // The number lists: reads the items whose tokens follow from the current one on as ReadItem
  // would one by one, up to the first token no item can start with, which stays current (a
  // partial item raises ReadItem's error). Nothing in the others.
  virtual void ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {}

  TList FItems;
};

// Declares a multi-valued class NAME on BASE (holding items of VALUE). Leaves the access public.
#define TAVREL_X3D_MULT_FIELD(NAME, BASE, VALUE)                                                      \
  class NAME : public BASE {                                                                          \
    TAVREL_X3D_FIELD_DECLARE(NAME)                                                                    \
    TAVREL_X3D_FIELD_CONSTRUCTORS(NAME, BASE)                                                         \
   public:                                                                                            \
    NAME(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,                        \
         const std::vector<VALUE>& DefaultValues)                                                     \
        : NAME(ParentNode, Exposed, Name) {                                                           \
      this->InitDefault(DefaultValues);                                                               \
    }

// The float-based classes interpolate item by item.
#define TAVREL_X3D_MULT_FIELD_LERP                                                                    \
  void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) override;               \
  bool CanAssignLerp() const override { return true; }

// The number-based classes write and read their items straight through the writer and lexer.
#define TAVREL_X3D_MULT_FIELD_NUMBERS                                                                 \
  std::string RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const override; \
                                                                                                      \
 protected:                                                                                           \
  void WriteItem(TX3DWriter& Writer, int64_t Index) const override;                                   \
  void ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TItemField>& ItemField) override; \
  void ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) override;                                    \
                                                                                                      \
 public:                                                                                              \
  bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) override;

using TMFBoolBase = TX3DSimpleMultField<bool, TSFBool, TBooleanList>;
TAVREL_X3D_MULT_FIELD(TMFBool, TMFBoolBase, bool)
  std::string RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const override;
};

using TMFLongBase = TX3DSimpleMultField<int32_t, TSFLong, TInt32List>;
TAVREL_X3D_MULT_FIELD(TMFLong, TMFLongBase, int32_t)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  bool BreakLineAfterItem(int64_t Index) const override;
  // A line break after every negative item (polygon index lists).
  bool LineBreakAfterNegative() const { return FSubclassFlag; }
  void SetLineBreakAfterNegative(bool Value) { FSubclassFlag = Value; }
  int32_t WrongVertexIndexWarnings() const {
    return FSubclassCounter < WarningsCounted ? FSubclassCounter
                                              : static_cast<int32_t>(reinterpret_cast<intptr_t>(RareWord(1)));
  }
  // Reports an index past the coordinates, at most ten times per field.
  void WarnWrongVertexIndex(const std::string& NodeName, int32_t VertexIndex, int32_t CoordCount);

 private:
  // The warnings are counted in the field up to this many, from then on in its rare record.
  static constexpr uint8_t WarningsCounted = 63;
};
TAVREL_X3D_MULT_FIELD(TMFInt32, TMFLong, int32_t)
};

using TMFFloatBase = TX3DSimpleMultField<float, TSFFloat, TSingleList>;
TAVREL_X3D_MULT_FIELD(TMFFloat, TMFFloatBase, float)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  TAVREL_X3D_MULT_FIELD_LERP
  bool BreakLineAfterItem(int64_t Index) const override { return false; }
  std::unique_ptr<TSFFloat> CreateItemField() const override;
  // Every value read is multiplied by the reader's angle factor.
  bool Angle() const { return FSubclassFlag; }
  void SetAngle(bool Value) { FSubclassFlag = Value; }
};

using TMFDoubleBase = TX3DSimpleMultField<double, TSFDouble, TDoubleList>;
TAVREL_X3D_MULT_FIELD(TMFDouble, TMFDoubleBase, double)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  TAVREL_X3D_MULT_FIELD_LERP
  bool BreakLineAfterItem(int64_t Index) const override { return false; }
};
TAVREL_X3D_MULT_FIELD(TMFTime, TMFDouble, double)
};

#define TAVREL_X3D_MULT_VECTOR_FIELD(NAME, VALUE, ITEM_FIELD, LIST)                                   \
  using NAME##Base = TX3DSimpleMultField<VALUE, ITEM_FIELD, LIST>;                                    \
  TAVREL_X3D_MULT_FIELD(NAME, NAME##Base, VALUE)                                                      \
    TAVREL_X3D_MULT_FIELD_NUMBERS                                                                     \
    TAVREL_X3D_MULT_FIELD_LERP                                                                        \
  };

TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec2f, TVector2, TSFVec2f, TVector2List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec3f, TVector3, TSFVec3f, TVector3List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec4f, TVector4, TSFVec4f, TVector4List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec2d, TVector2Double, TSFVec2d, TVector2DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec3d, TVector3Double, TSFVec3d, TVector3DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFVec4d, TVector4Double, TSFVec4d, TVector4DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix3f, TMatrix3, TSFMatrix3f, TMatrix3List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix3d, TMatrix3Double, TSFMatrix3d, TMatrix3DoubleList)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix4f, TMatrix4, TSFMatrix4f, TMatrix4List)
TAVREL_X3D_MULT_VECTOR_FIELD(TMFMatrix4d, TMatrix4Double, TSFMatrix4d, TMatrix4DoubleList)
#undef TAVREL_X3D_MULT_VECTOR_FIELD

TAVREL_X3D_MULT_FIELD(TMFColor, TMFVec3f, TVector3)
};
TAVREL_X3D_MULT_FIELD(TMFColorRGBA, TMFVec4f, TVector4)
};

// Rotations as 4-vectors (axis x, y, z, angle in radians), interpolated as plain vectors.
using TMFRotationBase = TX3DSimpleMultField<TVector4, TSFRotation, TVector4List>;
TAVREL_X3D_MULT_FIELD(TMFRotation, TMFRotationBase, TVector4)
  TAVREL_X3D_MULT_FIELD_NUMBERS
  TAVREL_X3D_MULT_FIELD_LERP
  void AddItemFromField(const TSFRotation& ItemField) override { FItems.Add(ItemField.GetValue()); }
};

#undef TAVREL_X3D_MULT_FIELD_NUMBERS
#undef TAVREL_X3D_MULT_FIELD_LERP

// A list of strings, with the algorithms of the simple multi-valued fields over a string list.
class TMFString : public TX3DMultField {
  TAVREL_X3D_FIELD_DECLARE(TMFString)
  TAVREL_X3D_FIELD_CONSTRUCTORS(TMFString, TX3DMultField)
  // First: they fill the room the field base leaves at its end.
  int8_t FDefaultValuesCount = -1;
  // The remembered string of a one-item default.
  internal::TX3DDefaultIndex<std::string> FDefault;
  // FList is the list of the image this field was copied from (a node made from its class's
  // image, which lives as long as the program): the field makes a list of its own before it
  // changes the strings, and never frees the image's.
  bool FSharedItems = false;

 public:
  TMFString(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
            const std::vector<std::string>& DefaultValues);
  ~TMFString() override {
    FDefault.Free(*this);
    ForgetSharedItems();
    delete FList;
  }

  // The list is made on first change (most string lists of a node stay empty); until then the
  // constant Items is an empty list shared by all.
  // Handing the list out for writing counts as a write (TX3DField::CountWrite).
  TTavrelStringList& Items() { return WritableItems(); }
  const TTavrelStringList& Items() const { return FList ? *FList : NoItems(); }
  const TTavrelStringList& ConstItems() const { return FList ? *FList : NoItems(); }
  // Copies the strings (no notification; ValueFromIsClause untouched).
  void AssignStrings(const TTavrelStringList& Strings);
  int64_t Count() const override { return FList ? FList->Count() : 0; }
  void SetCount(int64_t N) override {
    if (N != 0 || FList) WritableItems().SetCount(static_cast<int32_t>(N));
  }
  int32_t DefaultValuesCount() const { return FDefaultValuesCount; }
  const std::string& DefaultValue() const { return FDefault.Get(*this); }
  void Send(std::initializer_list<std::string> Values) { Send(std::vector<std::string>(Values)); }
  void Send(const std::vector<std::string>& Values);
  void Send(const TTavrelStringList& Values);
  using TX3DField::Send;

  void Assign(const TX3DFileItem& Source) override;
  void SaveToStreamValue(TX3DWriter& Writer) override;
  TX3DXmlSaveMode XmlValueSaveMode() const override { return xsmAttributeOwnQuotes; }
  void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) override;
  // Strings until the end of the text; any error warns and makes the whole text one string.
  void ReadXmlAttribute(std::string_view Value, TX3DReader& Reader) override;
  bool IsDefaultValue() const override;
  bool EqualsField(const TX3DField& Other) const override;
  bool SameValue(const TX3DField& Other) const override;
  void CopyValueFrom(const TX3DField& Source) override;
  void StoreValueAsDefault() override;
  void ClearDefault() override { FDefaultValuesCount = -1; }
  bool HeapPartAt(size_t Offset) const override {
    return internal::MemberAt(this, FList, Offset) || TX3DMultField::HeapPartAt(Offset);
  }
  // The copied strings stay a view of the image's until they change (only images are copied
  // this way: they are never changed or freed).
  void ClearCopiedHeapParts() override {
    TX3DMultField::ClearCopiedHeapParts();
    FSharedItems = FList != nullptr;
  }
  void CopyHeapPartsFrom(const TX3DField& Source) override {
    TX3DMultField::CopyHeapPartsFrom(Source);
    if (FSharedItems) return;
    const TTavrelStringList* L = static_cast<const TMFString&>(Source).FList;
    FList = L ? new TTavrelStringList(*L) : nullptr;
  }
  std::string RawItemToString(int64_t Index, TX3DEncoding Encoding) const;
  // Whether the strings are still the image's (for tests).
  bool SharesImageItems() const { return FSharedItems; }

 private:
  TTavrelStringList& WritableItems() {
    CountWrite();
    if (FSharedItems) OwnSharedItems();
    if (!FList) FList = new TTavrelStringList();
    return *FList;
  }
  // FList becomes a list of its own with the same strings.
  void OwnSharedItems();
  // The image's list is let go of (the strings are to be replaced).
  void ForgetSharedItems() noexcept {
    if (!FSharedItems) return;
    FList = nullptr;
    FSharedItems = false;
  }
  static const TTavrelStringList& NoItems();

  TTavrelStringList* FList = nullptr;
};

TAVREL_X3D_EVENT(TMFBoolEvent, TMFBool)
};
TAVREL_X3D_EVENT(TMFDoubleEvent, TMFDouble)
};
TAVREL_X3D_EVENT(TMFTimeEvent, TMFTime)
};
TAVREL_X3D_EVENT(TMFFloatEvent, TMFFloat)
};
TAVREL_X3D_EVENT(TMFLongEvent, TMFLong)
};
TAVREL_X3D_EVENT(TMFInt32Event, TMFInt32)
};
TAVREL_X3D_EVENT(TMFMatrix3dEvent, TMFMatrix3d)
};
TAVREL_X3D_EVENT(TMFMatrix3fEvent, TMFMatrix3f)
};
TAVREL_X3D_EVENT(TMFMatrix4dEvent, TMFMatrix4d)
};
TAVREL_X3D_EVENT(TMFMatrix4fEvent, TMFMatrix4f)
};
TAVREL_X3D_EVENT(TMFRotationEvent, TMFRotation)
};
TAVREL_X3D_EVENT(TMFStringEvent, TMFString)
};
TAVREL_X3D_EVENT(TMFVec2dEvent, TMFVec2d)
};
TAVREL_X3D_EVENT(TMFVec2fEvent, TMFVec2f)
};
TAVREL_X3D_EVENT(TMFVec3dEvent, TMFVec3d)
};
TAVREL_X3D_EVENT(TMFVec3fEvent, TMFVec3f)
};
TAVREL_X3D_EVENT(TMFVec4dEvent, TMFVec4d)
};
TAVREL_X3D_EVENT(TMFVec4fEvent, TMFVec4f)
};
TAVREL_X3D_EVENT(TMFColorEvent, TMFColor)
};
TAVREL_X3D_EVENT(TMFColorRGBAEvent, TMFColorRGBA)
};

}  // namespace tavrel
