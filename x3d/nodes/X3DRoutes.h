// Routes: an output event of one node feeding an input event of another, every value passed on
// with its time stamp, at most once per time stamp (the guard against loops of routes).
#pragma once

#include <string>

#include "x3d/nodes/X3DNodes.h"

namespace pugi {
class xml_node;
}

namespace tavrel {

class TX3DReaderNames;

// An end of a route cannot be set; always turned into a warning.
TAVREL_EXCEPTION(ERouteSetEndingError, EX3DError);
// A route cannot be written; turned into a warning while saving.
TAVREL_EXCEPTION(EX3DRouteSaveError, EX3DError);

class TX3DRoute : public TX3DFileItem {
  TAVREL_CLASS(TX3DRoute, TX3DFileItem)
 public:
  TX3DRoute();
  ~TX3DRoute() override;

  TX3DNode* SourceNode() const { return FEnds[0].Node; }
  TX3DEvent* SourceEvent() const { return FEnds[0].Event; }
  TX3DNode* DestinationNode() const { return FEnds[1].Node; }
  TX3DEvent* DestinationEvent() const { return FEnds[1].Event; }
  // The stamp of the last value let through.
  TX3DTime LastEventTime;
  // Made by the engine (prototype expansion): no direction check, never saved.
  bool Internal = false;

  // The current token is the keyword ROUTE; leaves the lexer after the statement.
  void Parse(TX3DLexer& Lexer, TX3DReaderNames& Reader);
  void ParseXml(const pugi::xml_node& Element, TX3DReaderNames& Reader);
  // By names in the reader's scopes; failures are warnings leaving the end unset.
  void SetSource(const std::string& NodeName, const std::string& FieldOrEventName, const TX3DReaderNames& Reader);
  void SetDestination(const std::string& NodeName, const std::string& FieldOrEventName, const TX3DReaderNames& Reader);
  void SetSourceDirectly(TX3DNode* Node, TX3DFieldOrEvent* FieldOrEvent);
  void SetDestinationDirectly(TX3DNode* Node, TX3DFieldOrEvent* FieldOrEvent);
  // The node taken from the field's or event's parent.
  void SetSourceDirectly(TX3DFieldOrEvent* FieldOrEvent);
  void SetDestinationDirectly(TX3DFieldOrEvent* FieldOrEvent);
  void ResetLastEventTime() { LastEventTime = OldestX3DTime(); }

  void SaveToStream(TX3DWriter& Writer) override;
  TX3DRoute* DeepCopy(TX3DNodeDeepCopyState* CopyState) const;

 private:
  struct TEnd {
    TX3DNode* Node = nullptr;
    TX3DEvent* Event = nullptr;
  };
  void SetEnd(int End, const std::string& NodeName, const std::string& FieldOrEventName, const TX3DReaderNames& Reader);
  void SetEndDirectly(int End, TX3DNode* Node, TX3DFieldOrEvent* FieldOrEvent);
  void SetEndNode(int End, TX3DNode* Node);
  void SetEndEvent(int End, TX3DFieldOrEvent* FieldOrEvent);
  void ReleaseEnd(int End, bool RemoveNotification);
  void EventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time);
  void DestructionNotification(TX3DNode* Node);
  void EndNames(int End, TX3DWriter& Writer, std::string& NodeName, std::string& EventName) const;

  TEnd FEnds[2];
};

}  // namespace tavrel
