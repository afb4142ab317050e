// TavrelScript in X3D Script nodes: one script value per declared field and output event,
// refreshed from the fields before a run and written back or sent as events after it, with a
// per-variable time stamp that breaks event loops; and the language that Script nodes call.
#pragma once

#include <vector>

#include "script/TavrelScript.h"
#include "x3d/fields/X3DTime.h"

namespace tavrel {

// Seen only through pointers here, so that this header stays clear of the X3D lexer's names.
class TX3DFieldOrEvent;

class TTavScriptX3DValueList : public TTavScriptValueList {
 public:
  explicit TTavScriptX3DValueList(bool OwnsValues) : TTavScriptValueList(OwnsValues) {}

  // Appends the script value for FieldOrEvent (not refreshed yet) with the oldest stamp.
  void Add(TX3DFieldOrEvent* FieldOrEvent);
  const std::vector<TX3DFieldOrEvent*>& FieldOrEvents() const { return FFieldOrEvents; }
  const TX3DTimeList& LastEventTimes() const { return FLastEventTimes; }
  bool InsideAfterExecute() const { return FInsideAfterExecute; }

  // Refreshes every value from its field (none while AfterExecute runs).
  void BeforeExecute();
  // Writes back or sends each assigned value, pass after pass until none is assigned (nested
  // runs of the same node leave their assignments to the next pass).
  void AfterExecute(const TX3DTime& Timestamp);
  void ResetLastEventTimes();

 private:
  std::vector<TX3DFieldOrEvent*> FFieldOrEvents;  // not owned
  TX3DTimeList FLastEventTimes;
  bool FInsideAfterExecute = false;
};

// A new writeable value of the class for the field's (or event's) type, named after it; the
// caller owns it. Types without a value class (SFNode ...) warn and give a float.
TTavScriptValue* CreateScriptValueForX3D(TX3DFieldOrEvent* FieldOrEvent);
// Copies a field's value into Value (nothing for an event); Value's Modified becomes false.
void SetScriptValueFromX3D(TTavScriptValue* Value, TX3DFieldOrEvent* FieldOrEvent);
// When Value is assigned: writes it into a field that is not exposed, or sends it to the event
// (an exposed field's set_<name>) unless LastEventTime is not older than Timestamp.
void SendScriptValueToX3D(TTavScriptValue* Value, TX3DFieldOrEvent* FieldOrEvent, TX3DTime& LastEventTime,
                          const TX3DTime& Timestamp);

// Makes TavrelScript the language of Script nodes (RegisterTavrelScript calls it);
// UnregisterTavrelScriptX3D removes it again when it is the registered one.
void RegisterTavrelScriptX3D();
void UnregisterTavrelScriptX3D();

}  // namespace tavrel
