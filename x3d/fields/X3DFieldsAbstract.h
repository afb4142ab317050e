// X3D fields: the field classes, the abstract field and the abstract event. Included through
// X3DFields.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "math/TavrelVectors.h"
#include "x3d/fields/X3DFieldsItems.h"

namespace tavrel {

// ---------------------------------------------------------------------------------------------
// Field classes

// What the engine knows of a field class: its X3D type name, its virtual constructor, the
// class operation that makes its events and the class of the values its events carry.
struct TX3DFieldClassInfo : TClassInfo {
  const char* X3DTypeName;
  TX3DField* (*CreateWithoutDefaultFn)(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  TX3DEvent* (*MakeEventFn)(const TX3DFieldClassInfo& Self, TX3DNodeInterface* ParentNode, const std::string& Name,
                            bool InEvent);
  const TX3DFieldClassInfo& (*EventFieldClassFn)();  // nullptr: the class itself

  std::string X3DType() const { return X3DTypeName; }
  // nullptr for the abstract classes.
  std::unique_ptr<TX3DField> CreateWithoutDefault(TX3DNodeInterface* ParentNode, bool Exposed,
                                                  const std::string& Name) const;
  std::unique_ptr<TX3DEvent> MakeEvent(TX3DNodeInterface* ParentNode, const std::string& Name, bool InEvent) const;
  const TX3DFieldClassInfo& EventFieldClass() const { return EventFieldClassFn ? EventFieldClassFn() : *this; }
};
using TX3DFieldClass = const TX3DFieldClassInfo*;

namespace internal {
template <class TFieldT>
TX3DField* CreateX3DField(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name) {
  return new TFieldT(ParentNode, Exposed, Name);
}
template <class TEventT>
TX3DEvent* MakeX3DEvent(const TX3DFieldClassInfo&, TX3DNodeInterface* ParentNode, const std::string& Name,
                        bool InEvent) {
  return new TEventT(ParentNode, Name, InEvent);
}
// A plain TX3DEvent carrying the class's EventFieldClass.
TX3DEvent* MakePlainX3DEvent(const TX3DFieldClassInfo& Self, TX3DNodeInterface* ParentNode, const std::string& Name,
                             bool InEvent);
}  // namespace internal

// Put first in the body of every field class; the source defines its class information with
// TAVREL_X3D_FIELD_DEFINE. Leaves the access at private.
#define TAVREL_X3D_FIELD_DECLARE(ClassT)                                                          \
 public:                                                                                          \
  static const ::tavrel::TX3DFieldClassInfo& StaticClassInfo();                                   \
  const ::tavrel::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }            \
  const ::tavrel::TX3DFieldClassInfo& FieldClass() const override { return StaticClassInfo(); }   \
                                                                                                  \
 private:

// The class information of a field class: CreateFn and MakeEventFn as in TX3DFieldClassInfo
// (internal::CreateX3DField<ClassT>, internal::MakeX3DEvent<TEvent> or
// internal::MakePlainX3DEvent).
#define TAVREL_X3D_FIELD_DEFINE(ClassT, ParentT, X3DTypeText, CreateFn, MakeEventFn, EventFieldClassFn) \
  const ::tavrel::TX3DFieldClassInfo& ClassT::StaticClassInfo() {                                     \
    static const ::tavrel::TX3DFieldClassInfo Info{                                                   \
        {#ClassT, &ParentT::StaticClassInfo(), nullptr, nullptr, false}, X3DTypeText, CreateFn, MakeEventFn, \
        EventFieldClassFn};                                                                           \
    return Info;                                                                                      \
  }

// The same inline, for the abstract generic bases (X3D type "XFAny", plain events, no
// constructor).
#define TAVREL_X3D_ABSTRACT_FIELD(ClassT, ParentT)                                                 \
 public:                                                                                          \
  static const ::tavrel::TX3DFieldClassInfo& StaticClassInfo() {                                  \
    static const ::tavrel::TX3DFieldClassInfo Info{                                               \
        {#ClassT, &ParentT::StaticClassInfo(), nullptr, nullptr, false}, "XFAny", nullptr,        \
        &::tavrel::internal::MakePlainX3DEvent, nullptr};                                         \
    return Info;                                                                                  \
  }                                                                                               \
  const ::tavrel::TClassInfo& ClassInfo() const override { return StaticClassInfo(); }            \
  const ::tavrel::TX3DFieldClassInfo& FieldClass() const override { return StaticClassInfo(); }   \
                                                                                                  \
 private:

// The constructors every field class has: without default (the virtual constructor
// CreateWithoutDefault), and the one its descendants build on.
#define TAVREL_X3D_FIELD_CONSTRUCTORS(ClassT, ParentT)                                             \
 public:                                                                                          \
  ClassT(::tavrel::TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name)          \
      : ClassT(StaticClassInfo(), ParentNode, Exposed, Name) {}                                   \
                                                                                                  \
 protected:                                                                                       \
  ClassT(const ::tavrel::TX3DFieldClassInfo& Class, ::tavrel::TX3DNodeInterface* ParentNode, bool Exposed, \
         const std::string& Name)                                                                 \
      : ParentT(Class, ParentNode, Exposed, Name) {}                                              \
                                                                                                  \
 private:

// A delegate member that most objects leave empty: one pointer, the delegate itself made when
// assigned. Assign a delegate or nullptr, test it, call it.
template <class TDelegateT>
class TX3DOptionalDelegate {
 public:
  TX3DOptionalDelegate() = default;
  TX3DOptionalDelegate(const TX3DOptionalDelegate& Source) { *this = Source; }
  TX3DOptionalDelegate& operator=(const TX3DOptionalDelegate& Source) {
    if (this != &Source) {
      if (Source.FDelegate)
        *this = *Source.FDelegate;
      else
        FDelegate.reset();
    }
    return *this;
  }
  TX3DOptionalDelegate& operator=(const TDelegateT& Value) {
    if (!Value)
      FDelegate.reset();
    else if (FDelegate)
      *FDelegate = Value;
    else
      FDelegate = std::make_unique<TDelegateT>(Value);
    return *this;
  }
  TX3DOptionalDelegate& operator=(std::nullptr_t) {
    FDelegate.reset();
    return *this;
  }
  explicit operator bool() const { return FDelegate && *FDelegate; }
  bool Assigned() const { return static_cast<bool>(*this); }
  bool operator==(std::nullptr_t) const { return !*this; }
  template <class... TArgs>
  decltype(auto) operator()(TArgs&&... Args) const {
    return (*FDelegate)(std::forward<TArgs>(Args)...);
  }
  // The delegate, or nullptr when none is assigned.
  const TDelegateT* Delegate() const { return FDelegate.get(); }

 private:
  std::unique_ptr<TDelegateT> FDelegate;
};

using TX3DEventReceive = TDelegate<void(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time)>;
// Answers true to make an exposed field ignore a value arriving at its input event.
using TX3DFieldInputIgnore = TDelegate<bool(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time)>;

TAVREL_EXCEPTION(EX3DFieldAssign, EX3DError);
TAVREL_EXCEPTION(EX3DFieldAssignInvalidClass, EX3DFieldAssign);
// A field, event or node was not found by name.
TAVREL_EXCEPTION(EX3DNotFound, EX3DError);

// The input-ignore hook of a field. It takes no room in the field: the delegate lives in the
// field's rarely used state, made when a delegate is first assigned. Assign a delegate or
// nullptr, test it, call it.
class TX3DFieldInputIgnoreSlot {
 public:
  TX3DFieldInputIgnoreSlot() = default;
  TX3DFieldInputIgnoreSlot(const TX3DFieldInputIgnoreSlot&) = delete;
  // Copies the other field's hook.
  TX3DFieldInputIgnoreSlot& operator=(const TX3DFieldInputIgnoreSlot& Source);
  TX3DFieldInputIgnoreSlot& operator=(const TX3DFieldInputIgnore& Value);
  TX3DFieldInputIgnoreSlot& operator=(std::nullptr_t);
  explicit operator bool() const { return Delegate() != nullptr; }
  bool Assigned() const { return static_cast<bool>(*this); }
  bool operator==(std::nullptr_t) const { return !*this; }
  bool operator()(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) const {
    return (*Delegate())(Event, Value, Time);
  }
  // The delegate, or nullptr when none is assigned.
  const TX3DFieldInputIgnore* Delegate() const;

 private:
  TX3DField& Owner() const;
};

namespace internal {
template <class T>
class TX3DDefaultIndex;
}  // namespace internal

// The abstract field: exposed state with its two events, parsing, saving, defaults, comparison,
// assignment, sending values and the change notification. The value lives in the subclasses.
class TX3DField : public TX3DFieldOrEvent {
 public:
  static const TX3DFieldClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The class of this field (its X3D type, virtual constructor, events).
  virtual const TX3DFieldClassInfo& FieldClass() const { return StaticClassInfo(); }

  ~TX3DField() override;

  // The value being blended in by cross-faded animations.
  class TPartialReceived {
   public:
    float PartialsSum = 0;
    std::unique_ptr<TX3DField> Accumulated;
  };

  // -- exposed state

  bool Exposed() const { return FExposed; }
  // An exposed field has the events "set_" + name (input) and name + "_changed" (output),
  // made on first use (most fields of a loaded file never route); ceasing to be exposed frees them.
  void SetExposed(bool Value);
  TX3DEvent* EventIn() const { return FExposed ? ExposedEvents()->EventIn.get() : nullptr; }
  TX3DEvent* EventOut() const { return FExposed ? ExposedEvents()->EventOut.get() : nullptr; }
  TX3DEvent* ExposedEvent(bool InEvent) const { return InEvent ? EventIn() : EventOut(); }
  // While true (the default), a value arriving at EventIn sets the field.
  bool ExposedEventsLinked() const { return FExposedEventsLinked; }
  void SetExposedEventsLinked(bool Value);
  void SetAlternativeName(const std::string& Name, int32_t Major) override;
  // Registers Receiver on EventOut (of an exposed field).
  void AddChangedReceiver(const TX3DEventReceive& Receiver);

  // The value came from an IS clause of a prototype; such a field is not saved.
  bool ValueFromIsClause() const { return FValueFromIsClause; }
  void SetValueFromIsClause(bool Value) { FValueFromIsClause = Value; }
  virtual TX3DChangeKind ChangeKind() const { return FChangeKind; }
  void SetChangeKind(TX3DChangeKind Value) { FChangeKind = Value; }
  [[no_unique_address]] TX3DFieldInputIgnoreSlot OnInputIgnore;
  // For nodes copied from their class's image: whether Word (an address in this field) is the
  // pointer of a rare record holding nothing but the input-ignore hook (which the node sets again
  // on each copy); forgetting a copied record without freeing it (it is the image's).
  bool RareHoldsOnlyInputIgnoreAt(const void* Word) const;
  void ForgetCopiedInputIgnore() noexcept { ForgetCopiedRare(); }
  // While true (false by default), every write of the value of a vector, rotation or Boolean
  // field (SetValue, Send and events, reading, Assign, CopyValueFrom, blending) calls the parent
  // node's FieldValueWritten afterwards, so the node can keep what it derives from the value
  // until it changes. Not copied by Assign.
  bool NotifiesValueWrites() const { return FNotifiesValueWrites; }
  void SetNotifiesValueWrites(bool Value) { FNotifiesValueWrites = Value; }

  // -- the type-dependent operations

  std::string X3DType() const { return FieldClass().X3DType(); }
  // The class of the values the exposed events carry.
  const TX3DFieldClassInfo& EventFieldClass() const { return FieldClass().EventFieldClass(); }
  // The value alone, in the writer's encoding.
  virtual void SaveToStreamValue(TX3DWriter& Writer) = 0;
  virtual TX3DXmlSaveMode XmlValueSaveMode() const { return xsmAttribute; }
  // The classic value from the lexer.
  virtual void ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) = 0;
  virtual void ReadXmlAttributeValue(TX3DLexer& Lexer, TX3DReader& Reader) { ReadValue(Lexer, Reader); }
  // The value of an XML attribute: plain numbers read in place (ReadXmlAttributePlain), any
  // other text through the classic parser (ReadXmlAttributeClassic).
  virtual void ReadXmlAttribute(std::string_view Value, TX3DReader& Reader);
  // The value of an XML attribute parsed by the classic parser; parse errors become warnings.
  void ReadXmlAttributeClassic(std::string_view Value, TX3DReader& Reader);
  // Reads Value when it is in a plain form (numbers, Boolean words) that the classic parser
  // reads to the same value with no message; false, the field unchanged, otherwise.
  virtual bool ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) { return false; }
  // A value given as child elements: only node-valued fields accept them.
  virtual void ReadXmlElement(const pugi::xml_node& Element, TX3DReader& Reader);
  // The value equals the stored default exactly (false without a default).
  virtual bool IsDefaultValue() const { return false; }
  // Name, class family and value (floats within the default tolerance).
  virtual bool EqualsField(const TX3DField& Other) const { return Other.X3DName() == X3DName(); }
  // Values only, exactly.
  virtual bool SameValue(const TX3DField& Other) const { return false; }
  // The value only, from a field of the class family (else EX3DFieldAssignInvalidClass).
  virtual void CopyValueFrom(const TX3DField& Source);
  virtual void StoreValueAsDefault() {}
  virtual void ClearDefault() {}
  // Nodes made by copying the bytes of their class's ready-made image (x3d/nodes): whether byte
  // Offset of this field lies in a part owning heap memory that the two calls below renew (here:
  // the rare state holding nothing but alternative names).
  virtual bool HeapPartAt(size_t Offset) const;
  // This field being a byte copy of another: makes those parts empty without freeing what the
  // copied bytes refer to (the other field's). Never fails.
  virtual void ClearCopiedHeapParts();
  // Then gives them copies of Source's (the field the bytes came from).
  virtual void CopyHeapPartsFrom(const TX3DField& Source);
  // Value := Value1 + A * (Value2 - Value1), for the classes that CanAssignLerp.
  virtual void AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {}
  virtual bool CanAssignLerp() const { return false; }

  void SaveToStream(TX3DWriter& Writer) override { FieldSaveToStream(Writer, false, false); }
  TX3DXmlSaveMode XmlSaveMode() const override;

  // -- parsing and saving

  // At the keyword IS (when allowed) the IS clause, else the value.
  void Parse(TX3DLexer& Lexer, TX3DReader& Reader, bool IsClauseAllowed);
  // Classic: indentation, name, space, value, CR LF. XML: a new line, indentation, name=, and
  // the value (in double quotes for xsmAttribute). ValueOnly: the caller wrote the name.
  void FieldSaveToStream(TX3DWriter& Writer, bool SaveWhenDefault, bool ValueOnly);

  // -- events and changes

  // Sets the value as an event would: through EventIn at the scene's next event time when the
  // field sends through its scene, else copied with Changed when it changed.
  void Send(TX3DField& Value);
  bool SendsThroughScene() const;
  // Tells the parent node's scene that this field changed; nothing outside a scene.
  void Changed();

  // -- assignment helpers of the subclasses

  void AssignCommonState(const TX3DField& Source);
  // Called by the subclasses after every write of the value.
  void ValueWritten() {
    CountWrite();
    if (FNotifiesValueWrites) NotifyValueWritten();
  }
  // Moves the parent node's change counter (TX3DNodeInterface::ChangeCounter): the value was
  // written, or handed out for writing.
  void CountWrite() {
    if (TX3DNodeInterface* Node = ParentNode()) Node->MoveChangeCounter();
  }
  [[noreturn]] void RaiseAssignInvalidClass(const TX3DField& Source) const;

  // -- blending of animated values

  TPartialSend* PartialSend() const {
    const TFieldRare* R = FieldRare();
    return R ? R->PartialSend : nullptr;
  }
  void SetPartialSend(TPartialSend* Value) {
    if (Value || RareOrNull()) MakeFieldRare().PartialSend = Value;
  }
  const TPartialReceived* PartialReceived() const {
    const TFieldRare* R = FieldRare();
    return R ? R->PartialReceived.get() : nullptr;
  }
  TX3DField* ResetValue() const {
    const TFieldRare* R = FieldRare();
    return R ? R->ResetValue.get() : nullptr;
  }
  // Value carries a partial value of an animation fading out and this field cannot blend.
  bool IgnoresPartial(const TX3DField& Value) const;
  // Remembers the current value as the value at the start of an animation.
  void SaveResetValue();
  // Back to the remembered value, with Changed; nothing without one.
  void RestoreResetValue();
  // Applies the blended value of one animation step.
  void ApplyPartials();
  void ClearPartials();

 protected:
  // The field of class Class (the class being built), with no default.
  TX3DField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name);
  // Words of rarely used state that a subclass keeps in the field's rare record (nullptr until
  // set; setting nullptr makes no record). The subclass frees what they point to.
  static constexpr int RareWordsCount = 3;
  void* RareWord(int Slot) const {
    const TFieldRare* R = FieldRare();
    return R ? R->Words[Slot] : nullptr;
  }
  void SetRareWord(int Slot, const void* Value) {
    if (Value || RareOrNull()) MakeFieldRare().Words[Slot] = const_cast<void*>(Value);
  }
  // Whether the default exists, for the subclasses that keep this flag here (it takes no room
  // of their own).
  bool DefaultExistsFlag() const { return FDefaultExists; }
  void SetDefaultExistsFlag(bool Value) { FDefaultExists = Value; }

 private:
  void ExposedEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  struct TFieldRare;
  TFieldRare* MakeExposedEvents() const;
  void FreeExposedEvents();
  void AccumulatePartial(const TX3DField& Source);
  void NotifyValueWritten();

  friend class TX3DFieldInputIgnoreSlot;
  template <class T>
  friend class internal::TX3DDefaultIndex;
  // The field's rarely used state: the exposed events, the blending state and the input-ignore
  // hook (made on first use, with the names' record of TX3DFieldOrEvent).
  struct TFieldRare : TRare {
    ~TFieldRare() override;
    std::unique_ptr<TX3DEvent> EventIn;
    std::unique_ptr<TX3DEvent> EventOut;
    TPartialSend* PartialSend = nullptr;
    // Animation blending, made when the field first takes part in it.
    std::unique_ptr<TX3DField> ResetValue;
    std::unique_ptr<TPartialReceived> PartialReceived;
    TX3DFieldInputIgnore InputIgnore;
    // Rarely used state of the subclasses (RareWord).
    void* Words[RareWordsCount] = {};
  };
  std::unique_ptr<TRare> MakeRare() const override;
  TFieldRare& MakeFieldRare() { return static_cast<TFieldRare&>(Rare()); }
  // nullptr while the field has no rare state.
  TFieldRare* FieldRare() const { return static_cast<TFieldRare*>(RareOrNull()); }
  // The rare state with the exposed events made (of an exposed field).
  TFieldRare* ExposedEvents() const {
    TFieldRare* R = FieldRare();
    if (!R || !R->EventIn) R = MakeExposedEvents();
    return R;
  }

  // One byte of flags, so that the members of the field classes start in the padding after them.
  bool FExposed : 1 = false;
  bool FExposedEventsLinked : 1 = true;
  bool FValueFromIsClause : 1 = false;
  bool FNotifiesValueWrites : 1 = false;
  bool FDefaultExists : 1 = false;
  TX3DChangeKind FChangeKind = chNone;
};

// The common base of the single-valued fields.
namespace internal {
// Whether byte Offset of Object lies within Member.
template <class TObjectT, class TMemberT>
bool MemberAt(const TObjectT* Object, const TMemberT& Member, size_t Offset) {
  const size_t Begin = static_cast<size_t>(reinterpret_cast<const char*>(&Member) - reinterpret_cast<const char*>(Object));
  return Offset >= Begin && Offset < Begin + sizeof(TMemberT);
}

// Default values kept once for the program's life and shared by every field whose default has
// exactly these bytes (most fields of a node class start with the same default), by a small
// index: SharedDefaultIndex answers the index of Value's shared copy (from 1 on), 0 when the
// store of T is full (or Value is too long to share); SharedDefaultAt the copy of an index.
// Thread safe; a shared copy never changes and is never freed.
template <class T>
uint16_t SharedDefaultIndex(const T& Value);
template <class T>
const T& SharedDefaultAt(uint16_t Index);
// The types whose defaults are shared (instantiated in X3DFields.cpp).
#define TAVREL_X3D_SHARED_DEFAULT_TYPES(X) \
  X(double) \
  X(TVector2) \
  X(TVector3) \
  X(TVector4) \
  X(TVector2Double) \
  X(TVector3Double) \
  X(TVector4Double) \
  X(TMatrix3) \
  X(TMatrix4) \
  X(TMatrix3Double) \
  X(TMatrix4Double) \
  X(std::string)
#define TAVREL_X3D_SHARED_DEFAULT(T)                          \
  extern template uint16_t SharedDefaultIndex(const T&); \
  extern template const T& SharedDefaultAt<T>(uint16_t);
TAVREL_X3D_SHARED_DEFAULT_TYPES(TAVREL_X3D_SHARED_DEFAULT)
#undef TAVREL_X3D_SHARED_DEFAULT

// The default value of a field, kept outside the field in two bytes: nothing for the
// value-initialised T{} (its bytes all zero, or the empty string), the index of a shared copy
// otherwise, and a copy owned by the field, in its rare record, only when the shared store cannot
// take the value. The field passes itself to every call and calls Free in its destructor.
template <class T>
class TX3DDefaultIndex {
 public:
  TX3DDefaultIndex() = default;
  TX3DDefaultIndex(const TX3DDefaultIndex&) = delete;
  TX3DDefaultIndex& operator=(const TX3DDefaultIndex&) = delete;

  const T& Get(const TX3DField& Owner) const {
    if (FIndex == 0) return Zero();
    if (FIndex == Own) return *static_cast<const T*>(Owner.RareWord(OwnSlot));
    return SharedDefaultAt<T>(FIndex);
  }
  // Value may be the current default.
  void Set(TX3DField& Owner, const T& Value) {
    if (FIndex != 0 && Same(Get(Owner), Value)) return;
    if (IsZero(Value)) {
      Free(Owner);
    } else if (const uint16_t Index = SharedDefaultIndex(Value)) {
      Free(Owner);
      FIndex = Index;
    } else if (FIndex == Own) {
      *static_cast<T*>(Owner.RareWord(OwnSlot)) = Value;
    } else {
      auto Copy = std::make_unique<T>(Value);
      Owner.SetRareWord(OwnSlot, Copy.get());
      Copy.release();
      FIndex = Own;
    }
  }
  void CopyFrom(TX3DField& Owner, const TX3DDefaultIndex& Source, const TX3DField& SourceOwner) {
    if (Source.FIndex == Own) {
      Set(Owner, Source.Get(SourceOwner));
    } else {
      const uint16_t Index = Source.FIndex;
      Free(Owner);
      FIndex = Index;
    }
  }
  void Free(TX3DField& Owner) {
    if (FIndex == Own) {
      delete static_cast<T*>(Owner.RareWord(OwnSlot));
      Owner.SetRareWord(OwnSlot, nullptr);
    }
    FIndex = 0;
  }

 private:
  static constexpr uint16_t Own = 0xFFFF;
  // The rare record's word holding an owned copy.
  static constexpr int OwnSlot = 0;
  static const T& Zero() {
    static const T Value{};
    return Value;
  }
  static bool IsZero(const T& Value) {
    if constexpr (std::is_same_v<T, std::string>)
      return Value.empty();
    else
      return Same(Value, Zero());
  }
  static bool Same(const T& A, const T& B) {
    if constexpr (std::is_same_v<T, std::string>)
      return A == B;
    else
      return std::memcmp(&A, &B, sizeof(T)) == 0;
  }
  uint16_t FIndex = 0;
};

// A default small enough to keep in the field itself (the same calls).
template <class T>
class TX3DInlineDefault {
 public:
  const T& Get(const TX3DField&) const { return FValue; }
  void Set(TX3DField&, const T& Value) { FValue = Value; }
  void CopyFrom(TX3DField&, const TX3DInlineDefault& Source, const TX3DField&) { FValue = Source.FValue; }
  void Free(TX3DField&) {}

 private:
  T FValue{};
};

// How a field keeps a default of type T: in itself when it is not larger than its index would be
// with its alignment.
template <class T>
using TX3DDefaultOf = std::conditional_t<(sizeof(T) > 4), TX3DDefaultIndex<T>, TX3DInlineDefault<T>>;
}  // namespace internal

class TX3DSingleField : public TX3DField {
  TAVREL_X3D_ABSTRACT_FIELD(TX3DSingleField, TX3DField)
 protected:
  TX3DSingleField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                  const std::string& Name)
      : TX3DField(Class, ParentNode, Exposed, Name) {}
};

class TX3DFieldList : public TX3DObjectList<TX3DField, TX3DPointerArray<TX3DField*>> {
 public:
  using TX3DObjectList::TX3DObjectList;
  // Starts the list in Buffer (see TX3DPointerArray::UseBuffer).
  void UseBuffer(TX3DField** Buffer, uint32_t Capacity) { FItems.UseBuffer(Buffer, Capacity); }
  // The first field whose IsName(Name) holds, -1.
  int32_t IndexOfName(std::string_view Name) const;
  // "set_" + name or name + "_changed" of an exposed field: its index, and Event its input or
  // output event; -1 (Event untouched) otherwise.
  int32_t IndexOfExposedEvent(std::string_view EventName, TX3DEvent*& Event) const;
};

class TX3DEventList : public TX3DObjectList<TX3DEvent, TX3DPointerArray<TX3DEvent*>> {
 public:
  using TX3DObjectList::TX3DObjectList;
  void UseBuffer(TX3DEvent** Buffer, uint32_t Capacity) { FItems.UseBuffer(Buffer, Capacity); }
  int32_t IndexOfName(std::string_view Name) const;
};

// The weight of the values sent by one animation in one step of a cross-fade.
class TPartialSend {
 public:
  TPartialSend() : AffectedFields(false) {}
  // 0 .. 1.
  float Partial = 0;
  // The values of the animation being faded out.
  bool FadingOut = false;
  // Every field that accumulated a value sent with this marker, once per value (not owned).
  TX3DFieldList AffectedFields;
};

// ---------------------------------------------------------------------------------------------
// Events

namespace internal {
// Field classes by a small index, given on first use (thread safe): the index of Class (0 for
// nullptr), 0xFFFF when the table is full; the class of an index.
uint16_t X3DFieldClassIndex(TX3DFieldClass Class);
TX3DFieldClass X3DFieldClassAt(uint16_t Index);
}  // namespace internal

// One value, as a field object, from the sender to every receiver, with a time stamp.
// Receivers may add and remove receivers while the event sends: a receiver added during a send
// is called from the next send on; a removal waits until the outermost send has finished.
class TX3DEvent : public TX3DFieldOrEvent {
  TAVREL_CLASS(TX3DEvent, TX3DFieldOrEvent)
 public:
  TX3DEvent(TX3DNodeInterface* ParentNode, const std::string& Name, TX3DFieldClass FieldClass, bool InEvent);
  ~TX3DEvent() override;

  // The class of the fields the event carries.
  TX3DFieldClass FieldClass() const {
    return FFieldClassIndex == FieldClassInRare ? EventRare()->FieldClass : internal::X3DFieldClassAt(FFieldClassIndex);
  }
  bool InEvent() const { return FInEvent; }
  // The exposed field whose event this is (not owned), nullptr for other events.
  TX3DField* ParentExposedField() const {
    const TEventRare* R = EventRare();
    return R ? R->ParentExposedField : nullptr;
  }
  void SetParentExposedField(TX3DField* Value) {
    if (Value || RareOrNull()) MakeEventRare().ParentExposedField = Value;
  }
  // Routes count themselves here.
  int32_t RoutesCount() const {
    const TEventRare* R = EventRare();
    return R ? R->RoutesCount : 0;
  }
  void SetRoutesCount(int32_t Value) {
    if (Value || RareOrNull()) MakeEventRare().RoutesCount = Value;
  }
  int32_t SendLevel() const { return static_cast<int32_t>(FSendLevel); }
  bool TempFieldInUse() const { return FTempFieldInUse; }
  TX3DField* TempField() const {
    const TEventRare* R = EventRare();
    return R ? R->TempField.get() : nullptr;
  }

  // Delivers Value (of FieldClass or a descendant) to the receivers, the first slot first, then
  // the others in order of addition.
  void Send(TX3DField* Value, const TX3DTime& Time);
  // Send with the next event time of the parent node's scene; nothing outside a scene.
  void SendAtSceneTime(TX3DField* Value);
  void SendWithSceneTime(TX3DField* Value) { SendAtSceneTime(Value); }
  bool HasReceivers() const;
  // The same receiver added twice is called twice.
  void AddReceiver(const TX3DEventReceive& Receiver);
  // Removes the first registration of Receiver (after the running sends); nothing when absent.
  void RemoveReceiver(const TX3DEventReceive& Receiver);

  // From another event: names, IS names, FieldClass and InEvent; anything else is ignored.
  void Assign(const TX3DFileItem& Source) override;
  // Events appear in files only through IS clauses and routes, written by their owners.
  void SaveToStream(TX3DWriter& Writer) override {}
  TX3DXmlSaveMode XmlSaveMode() const override { return xsmNone; }

 protected:
  // The typed sends: the event's reusable temporary field (a new one inside a nested typed
  // send) gets the partial marker and the value from SetValue, then is sent.
  template <class TFieldT, class TSetter>
  void SendTyped(TSetter&& SetValue, const TX3DTime& Time, TPartialSend* PartialSend);
  // Whether the parent node belongs to a scene; Time its next event time then.
  bool SceneTime(TX3DTime& Time) const;

 private:
  void RemoveNow(const TX3DEventReceive& Receiver);
  TX3DField* AcquireTempField(std::unique_ptr<TX3DField>& Own);

  // The event's receivers and its reusable temporary field, made on first use with the names'
  // record of TX3DFieldOrEvent (most events of a loaded file never send).
  struct TEventRare : TRare {
    ~TEventRare() override;
    TX3DEventReceive FirstReceiver;
    std::unique_ptr<std::vector<TX3DEventReceive>> Receivers;
    std::unique_ptr<std::vector<TX3DEventReceive>> PendingRemovals;
    std::unique_ptr<TX3DField> TempField;
    // The exposed field whose event this is (not owned).
    TX3DField* ParentExposedField = nullptr;
    int32_t RoutesCount = 0;
    // The field class when it has no index (FieldClassInRare).
    TX3DFieldClass FieldClass = nullptr;
  };
  std::unique_ptr<TRare> MakeRare() const override;
  TEventRare& MakeEventRare() { return static_cast<TEventRare&>(Rare()); }
  // nullptr while the event has no rare state.
  TEventRare* EventRare() const { return static_cast<TEventRare*>(RareOrNull()); }

  // The object of a receiver bound to the parent node (the node itself), nullptr without one.
  void* ParentObject() const;
  // The receiver of the first slot, when one is set.
  bool HasFirstReceiver(const TEventRare* R) const { return FFirstMethod || (R && R->FirstReceiver); }
  void ParentNodeChanging(TX3DNodeInterface* NewValue) override;

  void SetFieldClass(TX3DFieldClass Value);

  static constexpr uint16_t FieldClassInRare = 0xFFFF;
  // The field class as internal::X3DFieldClassIndex gives it; FieldClassInRare: in the rare record.
  uint16_t FFieldClassIndex = 0;
  // The first slot's receiver when it is a method of the parent node (most receivers: nodes
  // forward their input events), stored once per method (internal::TX3DNodeMethods); 0: the slot
  // is in the rare record.
  uint16_t FFirstMethod = 0;
  // One word for the nesting of sends (far below the bits it has: each level takes stack) and the
  // flags.
  uint32_t FSendLevel : 30 = 0;
  bool FInEvent : 1 = false;
  bool FTempFieldInUse : 1 = false;
};

template <class TFieldT, class TSetter>
void TX3DEvent::SendTyped(TSetter&& SetValue, const TX3DTime& Time, TPartialSend* PartialSend) {
  std::unique_ptr<TX3DField> Own;
  TX3DField* F = AcquireTempField(Own);
  struct TRelease {
    TX3DEvent* Event;
    TX3DField* Field;
    ~TRelease() {
      if (Field == Event->TempField()) Event->FTempFieldInUse = false;
    }
  } Release{this, F};
  F->SetPartialSend(PartialSend);
  SetValue(static_cast<TFieldT&>(*F));
  Send(F, Time);
}

}  // namespace tavrel
