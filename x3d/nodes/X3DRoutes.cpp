// Routes: setting their ends by name or directly with the checks, forwarding values with the
// time-stamp guard, saving and the deep copy.
#include "x3d/nodes/X3DRoutes.h"

#include <pugixml.hpp>

#include "base/TavrelLog.h"
#include "x3d/fields/X3DNames.h"
#include "x3d/nodes/X3DNodeNames.h"

namespace tavrel {

namespace {
// End indexes FEnds throughout: 0 is the source, 1 the destination. The result only fills in
// warning and error texts.
const char* EndWord(int End) { return End == 0 ? "source" : "destination"; }

// Returns the attribute with its X3D name encoding decoded. An attribute that is present but empty
// gives an empty string with Missing false, so only a truly absent one sets Missing.
std::string XmlAttr(const pugi::xml_node& Element, const char* Name, bool& Missing) {
  const pugi::xml_attribute A = Element.attribute(Name);
  Missing = !A;
  return A ? DecodeX3DName(A.value()) : std::string();
}
}  // namespace

// Starting from the oldest time lets the first event through whatever its stamp.
TX3DRoute::TX3DRoute() { ResetLastEventTime(); }

// Both ends hold registrations pointing at this route (destruction notification, event receiver),
// so they are withdrawn here; otherwise the nodes would call into a deleted object.
TX3DRoute::~TX3DRoute() {
  ReleaseEnd(0, true);
  ReleaseEnd(1, true);
}

// Reads "ROUTE Node.event TO Node.event". All four names are consumed before either end is set, so
// a name that cannot be resolved gives a warning while the lexer already stands after the
// statement. Wrong syntax is left to the Require calls.
void TX3DRoute::Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader) {
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "VRML node name");
  const std::string SourceNodeName = Lexer.TokenX3DName();
  Lexer.NextToken();
  Lexer.RequireToken(tokPeriod);
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "VRML field/event name");
  const std::string SourceEventName = Lexer.TokenX3DName();
  Lexer.NextToken();
  Lexer.RequireKeyword(kwTO);
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "VRML node name");
  const std::string DestinationNodeName = Lexer.TokenX3DName();
  Lexer.NextToken();
  Lexer.RequireToken(tokPeriod);
  Lexer.NextToken();
  Lexer.RequireToken(tokName, "VRML field/event name");
  const std::string DestinationEventName = Lexer.TokenX3DName();
  Lexer.NextToken();
  SetSource(SourceNodeName, SourceEventName, Reader);
  SetDestination(DestinationNodeName, DestinationEventName, Reader);
}

// A missing attribute is warned about but does not stop the work: its empty name goes on to
// SetSource or SetDestination like any other.
void TX3DRoute::ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader) {
  static const char* const Names[4] = {"fromNode", "fromField", "toNode", "toField"};
  std::string Values[4];
  for (int I = 0; I < 4; ++I) {
    bool Missing;
    Values[I] = XmlAttr(Element, Names[I], Missing);
    if (Missing) LogWarning("X3D", std::string("Missing ROUTE ") + Names[I] + " attribute");
  }
  SetSource(Values[0], Values[1], Reader);
  SetDestination(Values[2], Values[3], Reader);
}

void TX3DRoute::SetSource(const std::string& NodeName, const std::string& FieldOrEventName,
                          const TX3DReaderNames& Reader) {
  SetEnd(0, NodeName, FieldOrEventName, Reader);
}

void TX3DRoute::SetDestination(const std::string& NodeName, const std::string& FieldOrEventName,
                               const TX3DReaderNames& Reader) {
  SetEnd(1, NodeName, FieldOrEventName, Reader);
}

namespace {
// Whether a file of Version may name FieldOrEvent by Name: its own name always, an alternative
// one (of the field, or of the exposed field an event belongs to, with its "set_" or "_changed")
// as the node allows for that version.
bool RouteNameSuitsVersion(const TX3DNode& Node, const TX3DFieldOrEvent& FieldOrEvent, std::string_view Name,
                           const TX3DVersion& Version) {
  if (FieldOrEvent.X3DName() == Name) return true;
  // Fields and events take different paths: a field's alternative names can be checked as they
  // are, an event's only after its prefix or suffix is removed.
  if (const auto* Field = dynamic_cast<const TX3DField*>(&FieldOrEvent))
    return Node.ReadsAlternativeName(*Field, Name, Version);
  const auto* Event = dynamic_cast<const TX3DEvent*>(&FieldOrEvent);
  const TX3DField* Field = Event ? Event->ParentExposedField() : nullptr;
  // An event that belongs to no exposed field has no alternative names to check against the
  // version, so it is accepted.
  if (!Field) return true;
  std::string_view Base = Name;
  // For example, input event name "set_foo" is checked as "foo", and output event name
  // "foo_changed" also as "foo". A name without the affix is checked unchanged.
  if (Event->InEvent() && Base.starts_with("set_"))
    Base.remove_prefix(4);
  else if (!Event->InEvent() && Base.ends_with("_changed"))
    Base.remove_suffix(8);
  // The first comparison accepts the field's own name with or without the affix; only other names
  // depend on the version.
  return Base == Field->X3DName() || Node.ReadsAlternativeName(*Field, Base, Version);
}
}  // namespace

// Sets one end from names looked up in the reader's scopes. Every ERouteSetEndingError ends as a
// warning here, so a bad route does not stop the reading of the file; other exceptions pass
// through.
void TX3DRoute::SetEnd(int End, const std::string& NodeName, const std::string& FieldOrEventName,
                       const TX3DReaderNames& Reader) {
  // The old end goes first, so a failed call leaves the end empty rather than at its former value.
  ReleaseEnd(End, true);
  try {
    bool Finished;
    TX3DNode* Node = Reader.FindNode(NodeName, Finished, false);
    if (!Node) throw ERouteSetEndingError(Format("Route %s node name \"%s\" not found", EndWord(End), NodeName));
    // The expansion of a prototype instance stands for the instance node.
    if (Node->PrototypeSourceNode()) Node = Node->PrototypeSourceNode();
    // The node is stored before the event is looked up, so that the catch block, through
    // ReleaseEnd, also takes back its destruction notification.
    SetEndNode(End, Node);
    TX3DFieldOrEvent* FieldOrEvent = Node->FieldOrEvent(FieldOrEventName, false);
    // The node may find the field under a name that this file version does not allow; such a match
    // is treated as not found.
    if (FieldOrEvent && !RouteNameSuitsVersion(*Node, *FieldOrEvent, FieldOrEventName, Reader.Version()))
      FieldOrEvent = nullptr;
    if (!FieldOrEvent)
      throw ERouteSetEndingError(Format("Route %s field/event name \"%s\" (for node \"%s\", type \"%s\") not found",
                                        EndWord(End), FieldOrEventName, NodeName, Node->X3DType()));
    SetEndEvent(End, FieldOrEvent);
  } catch (const ERouteSetEndingError& E) {
    ReleaseEnd(End, true);
    LogWarning("X3D", E.Message());
  }
}

void TX3DRoute::SetSourceDirectly(TX3DNode* Node, TX3DFieldOrEvent* FieldOrEvent) { SetEndDirectly(0, Node, FieldOrEvent); }

void TX3DRoute::SetDestinationDirectly(TX3DNode* Node, TX3DFieldOrEvent* FieldOrEvent) {
  SetEndDirectly(1, Node, FieldOrEvent);
}

// A null FieldOrEvent, or a parent that is not a node, gives a null node, which SetEndDirectly
// reports as a warning.
void TX3DRoute::SetSourceDirectly(TX3DFieldOrEvent* FieldOrEvent) {
  SetEndDirectly(0, FieldOrEvent ? dynamic_cast<TX3DNode*>(FieldOrEvent->ParentNode()) : nullptr, FieldOrEvent);
}

void TX3DRoute::SetDestinationDirectly(TX3DFieldOrEvent* FieldOrEvent) {
  SetEndDirectly(1, FieldOrEvent ? dynamic_cast<TX3DNode*>(FieldOrEvent->ParentNode()) : nullptr, FieldOrEvent);
}

// The counterpart of SetEnd for callers that already hold the objects: no name lookup, no version
// check and no replacement of a prototype expansion by its instance node. Failures are handled the
// same way.
void TX3DRoute::SetEndDirectly(int End, TX3DNode* Node, TX3DFieldOrEvent* FieldOrEvent) {
  ReleaseEnd(End, true);
  try {
    if (!Node) throw ERouteSetEndingError(Format("Route %s node not assigned", EndWord(End)));
    SetEndNode(End, Node);
    if (!FieldOrEvent) throw ERouteSetEndingError(Format("Route %s field/event not assigned", EndWord(End)));
    SetEndEvent(End, FieldOrEvent);
  } catch (const ERouteSetEndingError& E) {
    ReleaseEnd(End, true);
    LogWarning("X3D", E.Message());
  }
}

// Node must not be null. The notification lets the route drop its pointer when the node is
// destroyed first.
void TX3DRoute::SetEndNode(int End, TX3DNode* Node) {
  FEnds[End].Node = Node;
  Node->AddDestructionNotification(TNodeDestructionNotification(this, &TX3DRoute::DestructionNotification));
}

// Binds the event of an end whose node is already set, as the error texts read FEnds[End].Node. It
// throws with the end partly set; the callers then undo that with ReleaseEnd.
void TX3DRoute::SetEndEvent(int End, TX3DFieldOrEvent* FieldOrEvent) {
  TX3DEvent* Event;
  if (auto* F = dynamic_cast<TX3DField*>(FieldOrEvent)) {
    if (!F->Exposed())
      throw ERouteSetEndingError(Format("Route %s specifies field \"%s\" (for node \"%s\"), but this is not an exposed "
                                        "field (cannot generate/receive events)",
                                        EndWord(End), F->X3DName(), FEnds[End].Node->X3DName()));
    // An exposed field has an event for each direction: a destination takes the input one, a
    // source the output one.
    Event = F->ExposedEvent(End == 1);
  } else {
    // What is not a field must be an event; the cast is unchecked and relies on that.
    Event = static_cast<TX3DEvent*>(FieldOrEvent);
  }
  // The event is stored and its route count raised together, before the checks, so ReleaseEnd can
  // lower the count by one whenever Event is set.
  FEnds[End].Event = Event;
  Event->SetRoutesCount(Event->RoutesCount() + 1);
  // Internal must therefore be set before the ends are; DeepCopy does so.
  if (!Internal) {
    if (End == 1 && !Event->InEvent())
      throw ERouteSetEndingError(Format("Route uses wrong event: destination of the route (%s, type %s) can only be "
                                        "output event",
                                        Event->X3DName(), Event->FieldClass()->X3DType()));
    if (End == 0 && Event->InEvent())
      throw ERouteSetEndingError(Format("Route uses wrong event: source of the route (%s, type %s) can only be input "
                                        "event",
                                        Event->X3DName(), Event->FieldClass()->X3DType()));
  }
  TX3DEvent* S = FEnds[0].Event;
  TX3DEvent* D = FEnds[1].Event;
  // Types can be compared only once both ends are set, so the check takes effect on whichever end
  // is set second, and a mismatch clears that end alone. A destination whose class is the base
  // TX3DField accepts every type.
  if (S && D && S->FieldClass() != D->FieldClass() && D->FieldClass() != &TX3DField::StaticClassInfo())
    throw ERouteSetEndingError(Format("Route has different event types for source (%s, type %s) and destination (%s, "
                                      "type %s)",
                                      S->X3DName(), S->FieldClass()->X3DType(), D->X3DName(),
                                      D->FieldClass()->X3DType()));
  // Only the source listens, since values enter the route there. Registering comes last, so an end
  // that failed a check never starts to forward.
  if (End == 0) Event->AddReceiver(TX3DEventReceive(this, &TX3DRoute::EventReceive));
}

// Undoes SetEndNode and SetEndEvent, and does nothing for an empty end, so it may be called
// repeatedly. RemoveNotification is false when the node itself is announcing its destruction.
void TX3DRoute::ReleaseEnd(int End, bool RemoveNotification) {
  TEnd& E = FEnds[End];
  if (E.Event) {
    E.Event->SetRoutesCount(E.Event->RoutesCount() - 1);
    if (End == 0) E.Event->RemoveReceiver(TX3DEventReceive(this, &TX3DRoute::EventReceive));
  }
  if (E.Node && RemoveNotification)
    E.Node->RemoveDestructionNotification(TNodeDestructionNotification(this, &TX3DRoute::DestructionNotification));
  E.Node = nullptr;
  E.Event = nullptr;
}

// Two separate tests, because a route may start and end at the same node; then both ends are
// cleared.
void TX3DRoute::DestructionNotification(TX3DNode* Node) {
  if (FEnds[0].Node == Node) ReleaseEnd(0, false);
  if (FEnds[1].Node == Node) ReleaseEnd(1, false);
}

void TX3DRoute::EventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
  if (X3DTimeIsLater(Time, LastEventTime)) {
    // The stamp is stored before sending, because Send may lead back here through other routes.
    // With a loop A to B to A at time 5, the second arrival finds 5 not later than 5 and stops.
    LastEventTime = Time;
    // A route without a destination swallows the value, yet its stamp has moved on.
    if (FEnds[1].Event) FEnds[1].Event->Send(Value, Time);
    return;
  }
  auto NodeName = [](const TX3DNode* N) { return N ? N->X3DName() : std::string("<none>"); };
  auto EventName = [](const TX3DEvent* E) { return E ? E->X3DName() : std::string("<none>"); };
  LogWrite("X3D", FormatWithDot("Route %s.%s -> %s.%s ignored another event at <= timestamp (%f.%d, while last event "
                                "was on %f.%d). Potential routes loop avoided",
                                NodeName(FEnds[0].Node), EventName(FEnds[0].Event), NodeName(FEnds[1].Node),
                                EventName(FEnds[1].Event), Time.Seconds, static_cast<int64_t>(Time.PlusTicks),
                                LastEventTime.Seconds, static_cast<int64_t>(LastEventTime.PlusTicks)));
}

// Gets the names to write for one end, or throws EX3DRouteSaveError when they would not lead a
// reader back to this node and event.
void TX3DRoute::EndNames(int End, TX3DWriter& Writer, std::string& NodeName, std::string& EventName) const {
  const TEnd& E = FEnds[End];
  if (!E.Node)
    throw EX3DRouteSaveError(Format("Cannot save X3D route: %s node not assigned (look for warnings when reading this "
                                    "VRML file)",
                                    EndWord(End)));
  NodeName = E.Node->X3DName();
  if (NodeName.empty()) throw EX3DRouteSaveError(Format("Cannot save X3D route: %s node not named", EndWord(End)));
  // With a writer that tracks names, the name must currently be bound to this very node. If two
  // nodes share a name and the other was bound last, the route would connect to the wrong one, so
  // it is refused.
  if (auto* W = dynamic_cast<TX3DWriterNames*>(&Writer)) {
    TX3DNode* Bound = W->NodeNames ? W->NodeNames->Bound(NodeName) : nullptr;
    if (!Bound)
      throw EX3DRouteSaveError(
          Format("Cannot save X3D route: %s node name \"%s\" not bound", EndWord(End), NodeName));
    // The same replacement as in SetEnd, since E.Node holds the instance node rather than its
    // expansion.
    if (Bound->PrototypeSourceNode()) Bound = Bound->PrototypeSourceNode();
    if (Bound != E.Node)
      throw EX3DRouteSaveError(Format("Cannot save X3D route: %s node name \"%s\" not bound (another node bound to the "
                                      "same name)",
                                      EndWord(End), NodeName));
  }
  if (!E.Event) throw EX3DRouteSaveError(Format("Cannot save X3D route: %s event not assigned", EndWord(End)));
  EventName = E.Event->X3DName();
  if (EventName.empty()) throw EX3DRouteSaveError(Format("Cannot save X3D route: %s event not named", EndWord(End)));
}

void TX3DRoute::SaveToStream(TX3DWriter& Writer) {
  if (Internal) return;
  std::string SN, SE, DN, DE;
  try {
    // Both ends are resolved before anything is written, so a route with one bad end leaves no
    // partial statement in the output.
    EndNames(0, Writer, SN, SE);
    EndNames(1, Writer, DN, DE);
  } catch (const EX3DRouteSaveError& E) {
    LogWarning("X3D", E.Message());
    return;
  }
  switch (Writer.Encoding()) {
    case encClassic:
      Writer.WritelnIndent(Format("ROUTE %s.%s TO %s.%s", X3DClassicName(SN, Writer.Version()),
                                  X3DClassicName(SE, Writer.Version()), X3DClassicName(DN, Writer.Version()),
                                  X3DClassicName(DE, Writer.Version())));
      break;
    case encXml:
      Writer.WritelnIndent(Format("<ROUTE fromNode=%s fromField=%s toNode=%s toField=%s />",
                                  X3DStringXml(EncodeX3DName(SN)), X3DStringXml(EncodeX3DName(SE)),
                                  X3DStringXml(EncodeX3DName(DN)), X3DStringXml(EncodeX3DName(DE))));
      break;
    default: throw EInternalError("TX3DRoute.SaveToStream Encoding?");
  }
}

// Copies the route between the copies of its nodes, which CopyState supplies. LastEventTime is not
// carried over, so the copy starts with a fresh guard. The caller owns the result.
TX3DRoute* TX3DRoute::DeepCopy(TX3DNodeDeepCopyState* CopyState) const {
  auto Result = std::make_unique<TX3DRoute>();
  Result->Internal = Internal;
  for (int End = 0; End < 2; ++End) {
    const TEnd& E = FEnds[End];
    // An end that is only partly set stays empty in the copy.
    if (!E.Node || !E.Event) continue;
    TX3DNode* NodeCopy = CopyState->DeepCopy(E.Node);
    // The event is found again by name, as the original pointer belongs to the original node.
    TX3DEvent* EventCopy = NodeCopy->AnyEvent(E.Event->X3DName(), false);
    if (!EventCopy)
      throw EInternalError(Format("Route %s node \"%s\" (%s) has event \"%s\", which is not found in this node's deep "
                                  "copy",
                                  EndWord(End), E.Node->X3DName(), E.Node->X3DType(), E.Event->X3DName()));
    Result->SetEndDirectly(End, NodeCopy, EventCopy);
  }
  Result->SetPositionInParent(PositionInParent());
  return Result.release();
}

}  // namespace tavrel
