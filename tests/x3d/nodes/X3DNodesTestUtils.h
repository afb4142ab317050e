// Helpers of the X3D node tests: three small node classes, a fake events engine and a double of
// the VRML 1.0 Material's information. Warnings are caught with the fields' TWarnings.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DInterfaceDeclaration.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"
#include "x3d/nodes/generated/X3DNodesRendering.h"
#include "x3d/nodes/X3DEventsEngine.h"

namespace x3dtest {

inline const float HalfPi = static_cast<float>(M_PI / 2);

// A time of S seconds at the first part of a frame.
constexpr TX3DTime At(double S) { return TX3DTime{S, 0}; }

// The proxy of a geometry node, made in a fresh traversal state.
inline TAbstractGeometryNode* ProxyOf(TAbstractGeometryNode* G) {
  TX3DGraphTraverseState State;
  TX3DGraphTraverseState* S = &State;
  return G->Proxy(S);
}

// The points of a geometry node's coordinates (a proxy's, say).
inline const TVector3List& ProxyPoints(TAbstractGeometryNode* P) {
  return static_cast<TCoordinateNode*>(P->CoordField()->Value())->FdPoint->Items();
}

// Counts constructions of the test node classes.
inline int NodesConstructed = 0;

// A group: exposed children (its active children) and an SFNode "metadata".
class TTestGroupNode : public TX3DNode {
  TAVREL_X3D_NODE(TTestGroupNode, TX3DNode)
 public:
  TTestGroupNode(const std::string& Name = "", const std::string& BaseUrl = "") : TX3DNode(Name, BaseUrl) {
    ++NodesConstructed;
    Children = new TMFNode(this, true, "children", {});
    AddField(Children);
    Metadata = new TSFNode(this, true, "metadata", {});
    AddField(Metadata);
  }
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override {
    if (void* R = TX3DNode::EnumerateActiveChildren(Func)) return R;
    return Children->EnumerateItems(Func);
  }
  void TraverseBegin(TX3DGraphTraverseStateStack* Stack) override {
    TX3DNode::TraverseBegin(Stack);
    Stack->Push();
  }
  void TraverseEnd(TX3DGraphTraverseStateStack* Stack) override {
    Stack->Pop();
    TX3DNode::TraverseEnd(Stack);
  }
  TMFNode* Children;
  TSFNode* Metadata;
  static void AllowVrml1Children(TX3DNode* N) { static_cast<TTestGroupNode*>(N)->SetVrml1ChildrenAllowed(true); }
};

// A transform: an exposed translation and exposed children.
class TTestTransformNode : public TX3DNode {
  TAVREL_X3D_NODE(TTestTransformNode, TX3DNode)
 public:
  TTestTransformNode(const std::string& Name = "", const std::string& BaseUrl = "") : TX3DNode(Name, BaseUrl) {
    ++NodesConstructed;
    Translation = new TSFVec3f(this, true, "translation", TVector3(0, 0, 0));
    Translation->SetChangeKind(chTransform);
    AddField(Translation);
    Children = new TMFNode(this, true, "children", {});
    AddField(Children);
    AddEvent(new TSFBoolEvent(this, "set_bind", true));
  }
  void* EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) override { return Children->EnumerateItems(Func); }
  TSFVec3f* Translation;
  TMFNode* Children;
};

// A leaf: an initializeOnly translation and a weak SFNode "ref"; counts its traversal ends.
class TTestLeafNode : public TX3DNode {
  TAVREL_X3D_NODE(TTestLeafNode, TX3DNode)
 public:
  TTestLeafNode(const std::string& Name = "", const std::string& BaseUrl = "") : TX3DNode(Name, BaseUrl) {
    ++NodesConstructed;
    Translation = new TSFVec3f(this, false, "translation", TVector3(0, 0, 0));
    AddField(Translation);
    Ref = new TSFNode(static_cast<TX3DNodeInterface*>(this), false, "ref");
    Ref->SetWeakLink(true);
    AddField(Ref);
  }
  void TraverseEnd(TX3DGraphTraverseStateStack* Stack) override {
    ++TraverseEnds;
    TX3DNode::TraverseEnd(Stack);
  }
  TSFVec3f* Translation;
  TSFNode* Ref;
  int TraverseEnds = 0;
};

// A bindable stack with the scene's rules: binding a node not on top unbinds the old top and
// moves or pushes the node to the top; unbinding the top binds the one below it, unbinding a
// lower node removes it silently. isBound and then bindTime (the engine's time) are sent with
// the engine's time stamps. Records every Set_Bind call.
class TFakeBindableStack : public TX3DBindableStackBasic {
 public:
  explicit TFakeBindableStack(TX3DEventsEngine* Engine) : FEngine(Engine) {}
  std::vector<std::pair<TAbstractBindableNode*, bool>> Calls;
  int TopChanges = 0;
  void Set_Bind(TAbstractBindableNode* Node, bool Value) override {
    Calls.emplace_back(Node, Value);
    const int32_t I = IndexOf(Node);
    if (Value) {
      if (I >= 0 && I == Count() - 1) return;
      SendBindEvents(Top(), false);
      if (I >= 0) Extract(Node);
      Add(Node);
      SendBindEvents(Node, true);
      ++TopChanges;
    } else {
      if (I < 0) return;
      if (I < Count() - 1) {
        Extract(Node);
        return;
      }
      SendBindEvents(Node, false);
      Extract(Node);
      SendBindEvents(Top(), true);
      ++TopChanges;
    }
  }

 private:
  void SendBindEvents(TAbstractBindableNode* Node, bool Value) {
    if (!Node) return;
    Node->EventIsBound->Send(Value, FEngine->NextEventTime());
    Node->EventBindTime->Send(FEngine->GetTime(), FEngine->NextEventTime());
  }
  TX3DEventsEngine* FEngine;
};

// Records changed fields and change kinds, hands out rising time stamps, gives the four
// bindable stacks and counts visible changes.
class TFakeEventsEngine : public TX3DEventsEngine {
 public:
  TFakeEventsEngine() : TX3DEventsEngine(nullptr) {}
  double Time = 5;
  uint32_t Ticks = 0;
  std::vector<std::pair<TX3DField*, TX3DChangeKind>> Changes;
  TFakeBindableStack BackgroundStack{this}, FogStack{this}, NavigationInfoStack{this}, ViewpointStack{this};
  std::vector<TVisibleChanges> VisibleChanges;
  void VisibleChange(TVisibleChanges Changes) override {
    VisibleChanges.push_back(Changes);
    TX3DEventsEngine::VisibleChange(Changes);
  }
  // The compiled-script handlers, as the scene keeps them: the first of the name runs, with the
  // value and a new time stamp.
  std::vector<std::pair<std::string, std::function<void(TX3DField*, const TX3DTime&)>>> CompiledScripts;
  void RegisterCompiledScript(const std::string& Name, std::function<void(TX3DField*, const TX3DTime&)> Handler) {
    CompiledScripts.emplace_back(Name, std::move(Handler));
  }
  void RunCompiledScriptHandler(const std::string& Name, TX3DField* Value) override {
    for (const auto& [N, Handler] : CompiledScripts)
      if (N == Name) return Handler(Value, NextEventTime());
  }
  void ReassociateNode(TX3DNode*, TX3DNode*, void*) override {}
  TObject* EffectiveRenderOptions() override { return nullptr; }
  TX3DBindableStackBasic* GetBackgroundStack() override { return &BackgroundStack; }
  TX3DBindableStackBasic* GetFogStack() override { return &FogStack; }
  TX3DBindableStackBasic* GetNavigationInfoStack() override { return &NavigationInfoStack; }
  TX3DBindableStackBasic* GetViewpointStack() override { return &ViewpointStack; }
  double GetTime() override { return Time; }
  TX3DTime NextEventTime() override { return TX3DTime{Time, ++Ticks}; }
  void ChangedAll(bool) override {}
  void ClearNodeDerivedState(bool) override {}
  void InternalChangedField(TX3DField* Field, TX3DChangeKind Kind) override { Changes.emplace_back(Field, Kind); }
  bool CastsShadowVolumes() override { return false; }

  // The clock: time-dependent nodes registered here get SetTime at every step, with the time
  // increase since the previous step (0 at the first).
  std::vector<TX3DNode*> TimeNodes;
  bool Started = false;
  void AddTimeNode(TX3DNode* Node) {
    Node->SetScene(this);
    TimeNodes.push_back(Node);
  }
  void StepTo(double NewTime, bool ResetTime = false) {
    const double Increase = Started && !ResetTime ? NewTime - Time : 0;
    Started = true;
    Time = NewTime;
    for (TX3DNode* N : TimeNodes) N->TimeFunctionality()->SetTime(NewTime, Increase, ResetTime);
  }

  // The shape-tree items of nodes, as transformations (H-Anim asks for the humanoid's).
  std::vector<std::pair<const TX3DNode*, TTransformation>> Associations;
  const TTransformation* NodeTransformation(const TX3DNode* Node, int32_t& Count) override {
    Count = 0;
    const TTransformation* First = nullptr;
    for (const auto& A : Associations)
      if (A.first == Node) {
        if (!First) First = &A.second;
        ++Count;
      }
    return First;
  }
};

// Adds a declared field or event (owned by its declaration) to Node, as the readers do.
template <class T>
T* DeclareInterface(TX3DNode& Node, T* FieldOrEvent) {
  auto* D = new TX3DInterfaceDeclaration(&Node);
  D->SetFieldOrEvent(FieldOrEvent);
  FieldOrEvent->SetParentInterfaceDeclaration(D);
  Node.InterfaceDeclarations()->Add(D);
  Node.AddInterfaceDeclaration(D);
  return FieldOrEvent;
}

// Records the values sent on events as "name=value" texts.
class TEventLog {
 public:
  std::vector<std::string> Items;
  // Listens on the event or exposed field's output event Name of Node.
  void Listen(TX3DNode* Node, const std::string& Name) {
    TX3DFieldOrEvent* F = Node->FieldOrEvent(Name);
    TX3DEvent* E = dynamic_cast<TX3DEvent*>(F);
    if (!E) E = static_cast<TX3DField*>(F)->EventOut();
    Listen(E, Name);
  }
  void Listen(TX3DEvent* E, const std::string& Name) {
    E->AddReceiver(TX3DEventReceive::FromCallable(this, [this, Name](TX3DEvent*, TX3DField* V, const TX3DTime& T) {
      Items.push_back(Name + "=" + Text(V));
      Times.push_back(T);
    }));
  }
  std::vector<TX3DTime> Times;
  // The time stamps as "seconds+ticks" texts.
  std::vector<std::string> Stamps() const {
    std::vector<std::string> R;
    for (const TX3DTime& T : Times) R.push_back(Stamp(T));
    return R;
  }
  static std::string Stamp(const TX3DTime& T) { return Num(T.Seconds) + "+" + std::to_string(T.PlusTicks); }
  void Clear() {
    Items.clear();
    Times.clear();
  }
  // Only the items of Name, their values.
  std::vector<std::string> Of(const std::string& Name) const {
    std::vector<std::string> R;
    for (const std::string& I : Items)
      if (I.compare(0, Name.size() + 1, Name + "=") == 0) R.push_back(I.substr(Name.size() + 1));
    return R;
  }
  static std::string Num(double V) {
    char B[64];
    std::snprintf(B, sizeof(B), "%g", V);
    return B;
  }
  static std::string Text(TX3DField* V) {
    if (auto* B = dynamic_cast<TSFBool*>(V)) return B->Value() ? "TRUE" : "FALSE";
    if (auto* D = dynamic_cast<TSFDouble*>(V)) return Num(D->Value());
    if (auto* F = dynamic_cast<TSFFloat*>(V)) return Num(F->Value());
    if (auto* I = dynamic_cast<TSFLong*>(V)) return std::to_string(I->Value());
    if (auto* S = dynamic_cast<TSFString*>(V)) return S->Value();
    if (auto* V3 = dynamic_cast<TSFVec3f*>(V)) {
      const TVector3 X = V3->Value();
      return Num(X.X) + " " + Num(X.Y) + " " + Num(X.Z);
    }
    if (auto* V2 = dynamic_cast<TSFVec2f*>(V)) return Num(V2->Value().X) + " " + Num(V2->Value().Y);
    if (auto* R = dynamic_cast<TSFRotation*>(V)) {
      const TVector4 X = R->Value();
      return Num(X.X) + " " + Num(X.Y) + " " + Num(X.Z) + " " + Num(X.W);
    }
    return "?";
  }
};

// A Phong material double with plain values.
class TTestPhongInfo : public TPhongMaterialInfo {
 public:
  using TPhongMaterialInfo::TPhongMaterialInfo;
  TVector3 Diffuse{0.8f, 0.8f, 0.8f}, Specular{0, 0, 0}, Ambient{0.2f, 0.2f, 0.2f}, Emissive{0, 0, 0};
  float Shine = 0.2f, Transp = 0;
  TVector3 DiffuseLikeColor() const override { return Diffuse; }
  void SetDiffuseLikeColor(const TVector3& V) override { Diffuse = V; }
  TVector3 SpecularLikeColor() const override { return Specular; }
  void SetSpecularLikeColor(const TVector3& V) override { Specular = V; }
  TVector3 AmbientColor() const override { return Ambient; }
  float Shininess() const override { return Shine; }
  TVector3 ReflectionColor() const override { return TVector3(0, 0, 0); }
  TVector3 EmissiveLikeColor() const override { return Emissive; }
  void SetEmissiveLikeColor(const TVector3& V) override { Emissive = V; }
  float Transparency() const override { return Transp; }
  void SetTransparency(float V) override { Transp = V; }
  TX3DNode* MainTexture(TAppearanceNode*, TVRML1State*) override { return nullptr; }
  TX3DNode* MainTextureMapping(TAppearanceNode*, TVRML1State*, TX3DNode*, int32_t& I) override {
    I = -1;
    return nullptr;
  }
};

// Counts live test nodes through the global destruction notifications.
class TNodeDeaths {
 public:
  TNodeDeaths() { TX3DNode::AnyNodeDestructionNotifications().Add(TNodeDestructionNotification(this, &TNodeDeaths::Died)); }
  ~TNodeDeaths() { TX3DNode::AnyNodeDestructionNotifications().Remove(TNodeDestructionNotification(this, &TNodeDeaths::Died)); }
  std::vector<TX3DNode*> Dead;
  bool IsDead(TX3DNode* N) const { return std::find(Dead.begin(), Dead.end(), N) != Dead.end(); }

 private:
  void Died(TX3DNode* N) { Dead.push_back(N); }
};

}  // namespace x3dtest
