// Helpers of the reader, route and grouping tests: child node classes with events of several
// types registered under test type names, reading a text as a classic file, saving a node.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "X3DNodesTestUtils.h"
#include "base/LogTestUtils.h"
#include "base/TavrelApplicationProperties.h"
#include "base/TavrelLog.h"
#include "x3d/nodes/X3DClassicReader.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DWriter.h"

namespace x3dtest {

// The header of a classic X3D file, and how the reader's errors that end a read begin.
inline const std::string X3DHead = "#X3D V3.3 utf8\nPROFILE Interchange\n";
inline const char* const SkipPrefix = "Error when reading, will skip the rest of X3D file: ";

// A child node with events: exposed SFFloat "fraction", exposed SFTime "startTime", the
// initializeOnly SFFloat "fixed", the output SFFloat "value_changed", the inputs SFTime
// "set_time" and any-type "set_any", and an SFNode "ref" and MFNode "items". Records what
// arrives at its inputs.
class TTestEventsNode : public TAbstractChildNode {
  TAVREL_X3D_NODE(TTestEventsNode, TAbstractChildNode)
 public:
  TTestEventsNode(const std::string& Name = "", const std::string& BaseUrl = "") : TAbstractChildNode(Name, BaseUrl) {
    Fraction = new TSFFloat(this, true, "fraction", 0);
    AddField(Fraction);
    StartTime = new TSFTime(this, true, "startTime", 0);
    AddField(StartTime);
    Fixed = new TSFFloat(this, false, "fixed", 0);
    AddField(Fixed);
    Ref = new TSFNode(this, true, "ref", {});
    AddField(Ref);
    Items = new TMFNode(this, true, "items", {});
    AddField(Items);
    ValueChanged = new TSFFloatEvent(this, "value_changed", false);
    AddEvent(ValueChanged);
    SetTime = new TSFTimeEvent(this, "set_time", true);
    AddEvent(SetTime);
    SetAny = new TX3DEvent(this, "set_any", &TX3DField::StaticClassInfo(), true);
    AddEvent(SetAny);
    for (TX3DEvent* E : {static_cast<TX3DEvent*>(SetTime), SetAny, Fraction->EventIn()})
      E->AddReceiver(TX3DEventReceive(this, &TTestEventsNode::Received));
  }
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override { return Items->EnumerateItems(Func); }
  TSFFloat* Fraction;
  TSFTime* StartTime;
  TSFFloat* Fixed;
  TSFNode* Ref;
  TMFNode* Items;
  TSFFloatEvent* ValueChanged;
  TSFTimeEvent* SetTime;
  TX3DEvent* SetAny;
  std::vector<std::pair<std::string, TX3DTime>> Arrived;

 private:
  void Received(TX3DEvent* Event, TX3DField*, const TX3DTime& Time) { Arrived.emplace_back(Event->X3DName(), Time); }
};

// A node accepting user-defined fields and events (like Script).
class TTestScriptNode : public TAbstractChildNode {
  TAVREL_X3D_NODE(TTestScriptNode, TAbstractChildNode)
 public:
  TTestScriptNode(const std::string& Name = "", const std::string& BaseUrl = "") : TAbstractChildNode(Name, BaseUrl) {
    SetAllowedInterfaceAccess({atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput});
  }
};

// A VRML 1.0 style separator: SFString "label", reads VRML 1.0 children.
class TTestSeparatorNode : public TAbstractChildNode {
  TAVREL_X3D_NODE(TTestSeparatorNode, TAbstractChildNode)
 public:
  TTestSeparatorNode(const std::string& Name = "", const std::string& BaseUrl = "") : TAbstractChildNode(Name, BaseUrl) {
    Label = new TSFString(this, false, "label", "");
    AddField(Label);
    SetVrml1ChildrenAllowed(true);
    SetVrml1ChildrenParsingAllowed(true);
  }
  TSFString* Label;
};

// The node module (with its model formats) and the test types registered once.
inline void RegisterTestNodeTypes() {
  RegisterX3DNodes();
  RegisterX3DModelFormats();
  TNodesManager& M = NodeClassRegistry();
  if (!M.NodeClassByType("TestEvents", TX3DVersion{3, 0}))
    M.RegisterNodeClasses({&TTestEventsNode::StaticClassInfo(), &TTestScriptNode::StaticClassInfo(),
                           &TTestSeparatorNode::StaticClassInfo()});
}

// Text read as a classic file (signature line included); the caller deletes the root.
inline TX3DRootNode* ReadText(const std::string& Text, const std::string& BaseUrl = "file:///test.x3dv") {
  RegisterTestNodeTypes();
  TReadOnlyMemoryStream S(Text.data(), static_cast<int64_t>(Text.size()));
  return ReadX3DClassicStream(S, BaseUrl);
}

// A classic file read in the constructor, its root deleted with it.
struct TRoot {
  explicit TRoot(const std::string& Text) : Node(ReadText(Text)) {}
  ~TRoot() { delete Node; }
  TRoot(const TRoot&) = delete;
  TRoot& operator=(const TRoot&) = delete;
  TX3DRootNode* operator->() const { return Node; }
  TX3DNode* Child(int32_t I) const { return Node->FdChildren->Items(I); }
  int64_t Count() const { return Node->FdChildren->Count(); }
  TX3DRootNode* Node;
};

using tavrel::testing::TLogLines;

// A fixture of tests/data/x3d.
inline std::string FileText(const std::string& Name) {
  std::ifstream F(std::string(TAVREL_TEST_DATA) + "/x3d/" + Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// What a writer makes of Node, in each encoding.
inline std::string Saved(TX3DNode* Node, void (*Fn)(TX3DNode*, TStream&, const TX3DSaveOptions*)) {
  TMemoryStream S;
  Fn(Node, S, nullptr);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}
inline std::string Classic(TX3DNode* N) { return Saved(N, &WriteX3DClassicStream); }
inline std::string Xml(TX3DNode* N) { return Saved(N, &WriteX3DXmlStream); }
inline std::string Vrml(TX3DNode* N) { return Saved(N, &WriteVrmlStream); }

// Warnings whose message contains Part.
inline int WarningsContaining(const TWarnings& W, const std::string& Part) {
  int N = 0;
  for (const auto& I : W.Items)
    if (I.second.find(Part) != std::string::npos) ++N;
  return N;
}

}  // namespace x3dtest
