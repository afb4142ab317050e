// The X3D Script bridge of TavrelScript and the language object that Script nodes call.
#include "script/TavrelInternalX3DScript.h"

#include <memory>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "script/TavrelScriptArrays.h"
#include "script/TavrelScriptImages.h"
#include "script/TavrelScriptVectors.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/nodes/X3DScriptLanguage.h"

namespace tavrel {

namespace {

// The value class for a field class, by the rows in their order (the first ancestor decides);
// nullptr for types that scripts cannot handle.
TTavScriptClass ScriptClassForX3D(const TX3DFieldClassInfo& C) {
  // Field holds a function, not a class reference, so the field class is looked up when a row is
  // tested and not when the table is built.
  struct TRow {
    const TX3DFieldClassInfo& (*Field)();
    TTavScriptClass Value;
  };
  // Several field classes may share a value class: SFEnum and SFLong both give an integer, SFVec4f
  // and SFRotation both a Vec4f. A field class added here also needs a branch in ReadField and in
  // WriteField, or its variable is created but its payload is never transferred.
  static const TRow Rows[] = {
      {&TSFEnum::StaticClassInfo, &TTavScriptInteger::ClassInfo},
      {&TSFLong::StaticClassInfo, &TTavScriptInteger::ClassInfo},
      {&TMFLong::StaticClassInfo, &TTavScriptInt32Array::ClassInfo},
      {&TSFFloat::StaticClassInfo, &TTavScriptFloat::ClassInfo},
      {&TSFDouble::StaticClassInfo, &TTavScriptFloat::ClassInfo},
      {&TMFFloat::StaticClassInfo, &TTavScriptSingleArray::ClassInfo},
      {&TMFDouble::StaticClassInfo, &TTavScriptDoubleArray::ClassInfo},
      {&TSFBool::StaticClassInfo, &TTavScriptBoolean::ClassInfo},
      {&TMFBool::StaticClassInfo, &TTavScriptBooleanArray::ClassInfo},
      {&TSFString::StaticClassInfo, &TTavScriptString::ClassInfo},
      {&TMFString::StaticClassInfo, &TTavScriptStringArray::ClassInfo},
      {&TSFVec2f::StaticClassInfo, &TTavScriptVec2f::ClassInfo},
      {&TMFVec2f::StaticClassInfo, &TTavScriptVec2fArray::ClassInfo},
      {&TSFVec3f::StaticClassInfo, &TTavScriptVec3f::ClassInfo},
      {&TMFVec3f::StaticClassInfo, &TTavScriptVec3fArray::ClassInfo},
      {&TSFVec4f::StaticClassInfo, &TTavScriptVec4f::ClassInfo},
      {&TMFVec4f::StaticClassInfo, &TTavScriptVec4fArray::ClassInfo},
      {&TSFVec2d::StaticClassInfo, &TTavScriptVec2d::ClassInfo},
      {&TMFVec2d::StaticClassInfo, &TTavScriptVec2dArray::ClassInfo},
      {&TSFVec3d::StaticClassInfo, &TTavScriptVec3d::ClassInfo},
      {&TMFVec3d::StaticClassInfo, &TTavScriptVec3dArray::ClassInfo},
      {&TSFVec4d::StaticClassInfo, &TTavScriptVec4d::ClassInfo},
      {&TMFVec4d::StaticClassInfo, &TTavScriptVec4dArray::ClassInfo},
      {&TSFRotation::StaticClassInfo, &TTavScriptVec4f::ClassInfo},
      {&TMFRotation::StaticClassInfo, &TTavScriptVec4fArray::ClassInfo},
      {&TSFMatrix3f::StaticClassInfo, &TTavScriptMatrix3f::ClassInfo},
      {&TMFMatrix3f::StaticClassInfo, &TTavScriptMatrix3fArray::ClassInfo},
      {&TSFMatrix4f::StaticClassInfo, &TTavScriptMatrix4f::ClassInfo},
      {&TMFMatrix4f::StaticClassInfo, &TTavScriptMatrix4fArray::ClassInfo},
      {&TSFMatrix3d::StaticClassInfo, &TTavScriptMatrix3d::ClassInfo},
      {&TMFMatrix3d::StaticClassInfo, &TTavScriptMatrix3dArray::ClassInfo},
      {&TSFMatrix4d::StaticClassInfo, &TTavScriptMatrix4d::ClassInfo},
      {&TMFMatrix4d::StaticClassInfo, &TTavScriptMatrix4dArray::ClassInfo},
      {&TSFImage::StaticClassInfo, &TTavScriptImage::ClassInfo},
  };
  // A row also matches classes derived from its field class, so a derived class that needs another
  // value class must stand above its ancestor.
  for (const TRow& R : Rows)
    if (C.InheritsFrom(R.Field())) return R.Value;
  return nullptr;
}

// Anything that is not an event is taken to be a field, without a check.
const TX3DFieldClassInfo& FieldClassOf(TX3DFieldOrEvent* FieldOrEvent) {
  if (auto* E = dynamic_cast<TX3DEvent*>(FieldOrEvent)) return *E->FieldClass();
  return static_cast<TX3DField*>(FieldOrEvent)->FieldClass();
}

// True for derived field classes too. The static_casts of fields in the helpers below rely on this
// test having passed.
template <class TField>
bool Is(const TX3DField& F) {
  return F.FieldClass().InheritsFrom(TField::StaticClassInfo());
}

// The array value of a multiple field: its list becomes a copy of the field's items.
template <class TArray, class TField>
bool ReadArray(TTavScriptValue* V, const TX3DField& F) {
  // False means "not this field type", which lets ReadField try the types one after another in an
  // || chain that stops at the first match.
  if (!Is<TField>(F)) return false;
  static_cast<TArray*>(V)->SetValue(static_cast<const TField&>(F).Items());
  return true;
}
// The counterpart of ReadArray for single values, with the same meaning of the result.
template <class TValue, class TField>
bool ReadRecord(TTavScriptValue* V, const TX3DField& F) {
  if (!Is<TField>(F)) return false;
  static_cast<TValue*>(V)->SetValue(static_cast<const TField&>(F).Value());
  return true;
}

// Copies F's payload into V, with the branch chosen by the field's class and not by V's, because
// different field classes share one value class.
void ReadField(TTavScriptValue* V, const TX3DField& F) {
  // The casts of V below are unchecked and depend on this test: V must be of the class that the
  // table gives for the field.
  if (!V->ClassType()->InheritsFrom(ScriptClassForX3D(F.FieldClass()))) return;  // the float of row 33
  if (Is<TSFEnum>(F)) {
    static_cast<TTavScriptInteger*>(V)->SetValue(static_cast<const TSFEnum&>(F).Value());
  } else if (Is<TSFLong>(F)) {
    static_cast<TTavScriptInteger*>(V)->SetValue(static_cast<const TSFLong&>(F).Value());
  } else if (Is<TSFFloat>(F)) {
    static_cast<TTavScriptFloat*>(V)->SetValue(static_cast<const TSFFloat&>(F).Value());
  } else if (Is<TSFDouble>(F)) {
    static_cast<TTavScriptFloat*>(V)->SetValue(static_cast<const TSFDouble&>(F).Value());
  } else if (Is<TSFBool>(F)) {
    static_cast<TTavScriptBoolean*>(V)->SetValue(static_cast<const TSFBool&>(F).Value());
  } else if (Is<TSFString>(F)) {
    static_cast<TTavScriptString*>(V)->SetValue(static_cast<const TSFString&>(F).Value());
  } else if (Is<TSFRotation>(F)) {
    static_cast<TTavScriptVec4f*>(V)->SetValue(static_cast<const TSFRotation&>(F).GetValue());
  } else if (Is<TSFImage>(F)) {
    // An image field may hold no image. The script then gets an empty one, so its value always has
    // an image to work on.
    if (const TTavrelImage* I = static_cast<const TSFImage&>(F).Value())
      static_cast<TTavScriptImage*>(V)->SetValue(*I);
    else
      static_cast<TTavScriptImage*>(V)->SetValueOwned(TRGBImage::StaticClass().CreateEmpty());
  } else if (ReadArray<TTavScriptInt32Array, TMFLong>(V, F) || ReadArray<TTavScriptSingleArray, TMFFloat>(V, F) ||
             ReadArray<TTavScriptDoubleArray, TMFDouble>(V, F) || ReadArray<TTavScriptBooleanArray, TMFBool>(V, F) ||
             ReadArray<TTavScriptStringArray, TMFString>(V, F) || ReadArray<TTavScriptVec2fArray, TMFVec2f>(V, F) ||
             ReadArray<TTavScriptVec3fArray, TMFVec3f>(V, F) || ReadArray<TTavScriptVec4fArray, TMFVec4f>(V, F) ||
             ReadArray<TTavScriptVec2dArray, TMFVec2d>(V, F) || ReadArray<TTavScriptVec3dArray, TMFVec3d>(V, F) ||
             ReadArray<TTavScriptVec4dArray, TMFVec4d>(V, F) || ReadArray<TTavScriptVec4fArray, TMFRotation>(V, F) ||
             ReadArray<TTavScriptMatrix3fArray, TMFMatrix3f>(V, F) ||
             ReadArray<TTavScriptMatrix4fArray, TMFMatrix4f>(V, F) ||
             ReadArray<TTavScriptMatrix3dArray, TMFMatrix3d>(V, F) ||
             ReadArray<TTavScriptMatrix4dArray, TMFMatrix4d>(V, F)) {
  } else {
    (void)(ReadRecord<TTavScriptVec2f, TSFVec2f>(V, F) || ReadRecord<TTavScriptVec3f, TSFVec3f>(V, F) ||
           ReadRecord<TTavScriptVec4f, TSFVec4f>(V, F) || ReadRecord<TTavScriptVec2d, TSFVec2d>(V, F) ||
           ReadRecord<TTavScriptVec3d, TSFVec3d>(V, F) || ReadRecord<TTavScriptVec4d, TSFVec4d>(V, F) ||
           ReadRecord<TTavScriptMatrix3f, TSFMatrix3f>(V, F) || ReadRecord<TTavScriptMatrix4f, TSFMatrix4f>(V, F) ||
           ReadRecord<TTavScriptMatrix3d, TSFMatrix3d>(V, F) || ReadRecord<TTavScriptMatrix4d, TSFMatrix4d>(V, F));
  }
}

// The reverse of ReadArray: the field's items are replaced by the script's list. False again means
// that F is of another type.
template <class TArray, class TField>
bool WriteArray(const TTavScriptValue* V, TX3DField& F) {
  if (!Is<TField>(F)) return false;
  static_cast<TField&>(F).SetItems(static_cast<const TArray*>(V)->Value());
  return true;
}
template <class TValue, class TField>
bool WriteRecord(const TTavScriptValue* V, TX3DField& F) {
  if (!Is<TField>(F)) return false;
  static_cast<TField&>(F).SetValue(static_cast<const TValue*>(V)->Value());
  return true;
}

// Writes V into F; false for the types scripts cannot handle (and for an SFEnum index outside
// its names, which is not written).
bool WriteField(const TTavScriptValue* V, TX3DField& F) {
  const TTavScriptClass Expected = ScriptClassForX3D(F.FieldClass());
  // The null test must come first: an unsupported field type has no class to compare with. After
  // this line the casts of V are valid.
  if (!Expected || !V->ClassType()->InheritsFrom(Expected)) return false;
  if (Is<TSFEnum>(F)) {
    auto& E = static_cast<TSFEnum&>(F);
    const int32_t Index = static_cast<int32_t>(static_cast<const TTavScriptInteger*>(V)->Value());
    // With three names, 0 to 2 are written, while -1 and 3 are logged and refused. The false
    // result also keeps SendScriptValueToX3D from sending an event for such an index.
    if (Index < 0 || Index >= E.EnumCount()) {
      LogWarning("X3D", Format("Value %d from TavrelScript is not an index of the names of SFEnum field \"%s\" "
                               "(%d names): not written",
                               Index, F.X3DName(), E.EnumCount()));
      return false;
    }
    E.SetValue(Index);
  } else if (Is<TSFLong>(F)) {
    static_cast<TSFLong&>(F).SetValue(static_cast<int32_t>(static_cast<const TTavScriptInteger*>(V)->Value()));
  } else if (Is<TSFFloat>(F)) {
    // Rounded to single precision, so a script that assigns 0.1 finds about 0.1000000015 after the
    // next read of the field.
    static_cast<TSFFloat&>(F).SetValue(static_cast<float>(static_cast<const TTavScriptFloat*>(V)->Value()));
  } else if (Is<TSFDouble>(F)) {
    static_cast<TSFDouble&>(F).SetValue(static_cast<const TTavScriptFloat*>(V)->Value());
  } else if (Is<TSFBool>(F)) {
    static_cast<TSFBool&>(F).SetValue(static_cast<const TTavScriptBoolean*>(V)->Value());
  } else if (Is<TSFString>(F)) {
    static_cast<TSFString&>(F).SetValue(static_cast<const TTavScriptString*>(V)->Value());
  } else if (Is<TMFString>(F)) {
    // String lists are handed over by AssignStrings instead of SetItems, which is why TMFString is
    // not in the chain of WriteArray calls below.
    static_cast<TMFString&>(F).AssignStrings(static_cast<const TTavScriptStringArray*>(V)->Value());
  } else if (Is<TSFRotation>(F)) {
    static_cast<TSFRotation&>(F).SetValue(static_cast<const TTavScriptVec4f*>(V)->Value());
  } else if (Is<TSFImage>(F)) {
    // The field gets a copy, so later changes of the script's image do not reach the field until
    // it is written again.
    static_cast<TSFImage&>(F).SetValue(static_cast<const TTavScriptImage*>(V)->Value().MakeCopy());
  } else {
    // Vec4f values and arrays serve both vectors and rotations; the field's class decides which of
    // them is written. When no type matches, the chain gives false and nothing is written.
    return WriteArray<TTavScriptInt32Array, TMFLong>(V, F) || WriteArray<TTavScriptSingleArray, TMFFloat>(V, F) ||
           WriteArray<TTavScriptDoubleArray, TMFDouble>(V, F) || WriteArray<TTavScriptBooleanArray, TMFBool>(V, F) ||
           WriteArray<TTavScriptVec2fArray, TMFVec2f>(V, F) || WriteArray<TTavScriptVec3fArray, TMFVec3f>(V, F) ||
           WriteArray<TTavScriptVec4fArray, TMFVec4f>(V, F) || WriteArray<TTavScriptVec2dArray, TMFVec2d>(V, F) ||
           WriteArray<TTavScriptVec3dArray, TMFVec3d>(V, F) || WriteArray<TTavScriptVec4dArray, TMFVec4d>(V, F) ||
           WriteArray<TTavScriptVec4fArray, TMFRotation>(V, F) ||
           WriteArray<TTavScriptMatrix3fArray, TMFMatrix3f>(V, F) ||
           WriteArray<TTavScriptMatrix4fArray, TMFMatrix4f>(V, F) ||
           WriteArray<TTavScriptMatrix3dArray, TMFMatrix3d>(V, F) ||
           WriteArray<TTavScriptMatrix4dArray, TMFMatrix4d>(V, F) || WriteRecord<TTavScriptVec2f, TSFVec2f>(V, F) ||
           WriteRecord<TTavScriptVec3f, TSFVec3f>(V, F) || WriteRecord<TTavScriptVec4f, TSFVec4f>(V, F) ||
           WriteRecord<TTavScriptVec2d, TSFVec2d>(V, F) || WriteRecord<TTavScriptVec3d, TSFVec3d>(V, F) ||
           WriteRecord<TTavScriptVec4d, TSFVec4d>(V, F) || WriteRecord<TTavScriptMatrix3f, TSFMatrix3f>(V, F) ||
           WriteRecord<TTavScriptMatrix4f, TSFMatrix4f>(V, F) || WriteRecord<TTavScriptMatrix3d, TSFMatrix3d>(V, F) ||
           WriteRecord<TTavScriptMatrix4d, TSFMatrix4d>(V, F);
  }
  return true;
}

}  // namespace

// The caller owns the new value, which carries the name of the field or event so that the script
// can refer to it. Its payload is not filled here; that is the work of SetScriptValueFromX3D.
TTavScriptValue* CreateScriptValueForX3D(TX3DFieldOrEvent* FieldOrEvent) {
  const TX3DFieldClassInfo& C = FieldClassOf(FieldOrEvent);
  TTavScriptClass ValueClass = ScriptClassForX3D(C);
  if (!ValueClass) {
    LogWarning("X3D", "Note that TavrelScript is not yet suitable to process values of type " + C.X3DType());
    // A float stands in for an unsupported type, so the name still exists for the script.
    // WriteField refuses such a field, so nothing assigned to this value is written or sent.
    ValueClass = &TTavScriptFloat::ClassInfo;
  }
  // Created writeable, because scripts assign to it.
  TTavScriptValue* V = ValueClass->Create(true);
  V->SetName(FieldOrEvent->X3DName());
  return V;
}

// An event has no stored value to read, so for an event Value keeps its payload and only the
// Modified flag is cleared.
void SetScriptValueFromX3D(TTavScriptValue* Value, TX3DFieldOrEvent* FieldOrEvent) {
  if (auto* F = dynamic_cast<TX3DField*>(FieldOrEvent)) ReadField(Value, *F);
  // Cleared after the read, so that loading a value never counts as an assignment by the script.
  Value->SetModified(false);
}

// Passes an assigned value on, in one of two ways: a plain field is written in place, while an
// event, or the input event of an exposed field, is sent a temporary field holding the value.
void SendScriptValueToX3D(TTavScriptValue* Value, TX3DFieldOrEvent* FieldOrEvent, TX3DTime& LastEventTime,
                          const TX3DTime& Timestamp) {
  if (!Value->Modified()) return;
  TX3DEvent* Event = nullptr;
  TX3DField* Field = nullptr;
  std::unique_ptr<TX3DField> Temporary;
  if (auto* E = dynamic_cast<TX3DEvent*>(FieldOrEvent)) {
    Event = E;
  } else {
    auto* F = static_cast<TX3DField*>(FieldOrEvent);
    // The exposed field itself is not written here. It changes only through what its input event
    // does, so a send that the time test below rejects leaves it as it was.
    if (F->Exposed())
      Event = F->EventIn();
    else
      Field = F;
  }
  if (Event) {
    // The temporary lives until this function returns, so receivers of the event must not keep a
    // pointer to it.
    Temporary = Event->FieldClass()->CreateWithoutDefault(Event->ParentNode(), false, Event->X3DName());
    Field = Temporary.get();
  }
  // Clearing before the send also matters for nested runs: if a receiver makes the script assign
  // this variable again, the new flag survives and AfterExecute sees it in its next pass.
  Value->SetModified(false);  // also when a setter or a receiver raises below
  const bool Supported = WriteField(Value, *Field);
  if (Event && Supported) {
    // The time must be strictly later: after a send at 5.0, another at 5.0 is dropped and logged,
    // and one at 5.1 goes out. LastEventTime is the variable's own, so variables do not block each
    // other.
    if (X3DTimeIsLater(Timestamp, LastEventTime)) {
      // Stored before Send, so that a send of the same variable caused by the receivers at this
      // timestamp is already refused.
      LastEventTime = Timestamp;
      Event->Send(Field, Timestamp);
    } else {
      LogWrite("X3D Script", Format("Sending event %s from Script ignored at <= timestamp (%f, while last event was "
                                    "on %f). Potential loop avoided",
                                    Event->X3DName(), Timestamp.Seconds, LastEventTime.Seconds));
    }
  }
}

// The values, the fields or events and the last times are parallel lists that share one index, so
// they must grow together and in the same order. The oldest time lets the first send of a variable
// through.
void TTavScriptX3DValueList::Add(TX3DFieldOrEvent* FieldOrEvent) {
  TTavScriptValueList::Add(CreateScriptValueForX3D(FieldOrEvent));
  FFieldOrEvents.push_back(FieldOrEvent);
  FLastEventTimes.Add(OldestX3DTime());
}

void TTavScriptX3DValueList::BeforeExecute() {
  // While AfterExecute is sending, a nested run must not reload: that would overwrite assigned
  // values still waiting to be sent and clear their flags.
  if (FInsideAfterExecute) return;
  for (int32_t I = 0; I < Count(); ++I) SetScriptValueFromX3D((*this)[I], FFieldOrEvents[static_cast<size_t>(I)]);
}

void TTavScriptX3DValueList::AfterExecute(const TX3DTime& Timestamp) {
  // A nested run leaves its assignments flagged and returns here; the loop of the outer call sends
  // them.
  if (FInsideAfterExecute) return;
  FInsideAfterExecute = true;
  // Resets the flag also when a send raises. Otherwise BeforeExecute and AfterExecute would do
  // nothing from then on.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } Guard{FInsideAfterExecute};
  bool Found;
  // Sending one variable may run the script again and assign another that this pass has already
  // gone by. Say variable 1's event makes the script assign variable 0: the second pass sends
  // variable 0, and the third finds nothing and ends the loop. Variables that trigger each other
  // do not go on forever, as a second event of a variable at the same Timestamp is dropped.
  do {
    Found = false;
    const int32_t N = Count();
    for (int32_t I = 0; I < N; ++I) {
      TTavScriptValue* V = (*this)[I];
      // Read before the call below, which clears the flag.
      if (V->Modified()) Found = true;
      SendScriptValueToX3D(V, FFieldOrEvents[static_cast<size_t>(I)], FLastEventTimes[I], Timestamp);
    }
  } while (Found);
}

// Needed when time starts again from a lower value: with a last time of 100, events at 3 would be
// dropped until the clock had passed 100.
void TTavScriptX3DValueList::ResetLastEventTimes() {
  for (int64_t I = 0; I < FLastEventTimes.Count(); ++I) FLastEventTimes[I] = OldestX3DTime();
}

// ---------------------------------------------------------------------------------------------
// The language of Script nodes

namespace {

// One parsed script with the values of its node's variables. Call loads the values, runs a
// function and leaves the assigned ones flagged; nothing reaches the fields or events before
// SendAssigned.
class TTavScriptX3DProgram : public TX3DScriptProgram {
 public:
  TTavScriptX3DProgram(const std::string& Source, const std::vector<TX3DFieldOrEvent*>& Variables,
                       const std::string& BaseUrl)
      : FValues(true) {
    // The variables must be in the list before the parse, which resolves the script's names
    // against it. The list keeps the pointers, so the fields and events must outlive this program.
    for (TX3DFieldOrEvent* V : Variables) FValues.Add(V);
    FProgram = ParseProgram(Source, FValues);
    FProgram->Environment()->BaseUrl = BaseUrl;
  }

  void Call(const std::string& FunctionName, const TX3DField* ReceivedValue, double Time) override {
    std::unique_ptr<TTavScriptValue> Received;
    if (ReceivedValue) {
      // The helpers take a non-const pointer, but they only read the field's class, name and
      // value.
      auto* Field = const_cast<TX3DField*>(ReceivedValue);
      Received.reset(CreateScriptValueForX3D(Field));
      SetScriptValueFromX3D(Received.get(), Field);
    }
    TTavScriptFloat TimeValue(true, Time);
    TTavScriptArguments Arguments;
    // The script function gets the received value first and the time last; without a received
    // value the time is its only argument.
    if (Received) Arguments.push_back(Received.get());
    Arguments.push_back(&TimeValue);
    // Outside a send this clears each variable's flag, so the flags found after the run are the
    // run's own.
    FValues.BeforeExecute();
    // Which variables were assigned before the run (a nested run keeps the outer ones').
    FWasModified.assign(static_cast<size_t>(FValues.Count()), false);
    // In a nested run some flags may already be set by the outer one. Those variables are left out
    // of the read-back below, which would lose assignments still waiting to be sent.
    for (int32_t I = 0; I < FValues.Count(); ++I) FWasModified[static_cast<size_t>(I)] = FValues[I]->Modified();
    try {
      FProgram->CallFunction(FunctionName, Arguments, true);
    } catch (const Exception& E) {
      // A failed run sends nothing: what it assigned is read back from the fields.
      for (int32_t I = 0; I < FValues.Count(); ++I)
        if (!FWasModified[static_cast<size_t>(I)] && FValues[I]->Modified())
          SetScriptValueFromX3D(FValues[I], FValues.FieldOrEvents()[static_cast<size_t>(I)]);
      // Script errors pass through unchanged and other Exception types are wrapped with their
      // message, so the caller has one error type to handle.
      if (dynamic_cast<const EX3DScriptError*>(&E)) throw;
      throw EX3DScriptError(E.Message());
    }
  }
  void SendAssigned(const TX3DTime& TimeStamp) override { FValues.AfterExecute(TimeStamp); }
  void ResetLastEventTimes() override { FValues.ResetLastEventTimes(); }

 private:
  // Declared first: the program's nodes refer to the values.
  TTavScriptX3DValueList FValues;
  // Members are destroyed in reverse order, so the program goes before the values that its nodes
  // point to.
  std::unique_ptr<TTavScriptProgram> FProgram;
  // Indexed like FValues and filled anew by each Call.
  std::vector<bool> FWasModified;
};

class TTavScriptX3DLanguage : public TX3DScriptLanguage {
 public:
  std::unique_ptr<TX3DScriptProgram> Compile(const std::string& Source, const std::vector<TX3DFieldOrEvent*>& Variables,
                                             const std::string& BaseUrl) override {
    return std::make_unique<TTavScriptX3DProgram>(Source, Variables, BaseUrl);
  }
};

// Made at the first use and the same object from then on, which the comparison in
// UnregisterTavrelScriptX3D needs.
TTavScriptX3DLanguage& TheX3DLanguage() {
  static TTavScriptX3DLanguage L;
  return L;
}

}  // namespace

void RegisterTavrelScriptX3D() { RegisterX3DScriptLanguage(&TheX3DLanguage()); }

void UnregisterTavrelScriptX3D() {
  // Clears the registration only while it is still this language, so another one registered since
  // then stays in place.
  if (X3DScriptLanguage() == &TheX3DLanguage()) RegisterX3DScriptLanguage(nullptr);
}

}  // namespace tavrel
