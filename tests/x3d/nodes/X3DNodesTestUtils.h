// Helpers of the X3D node tests: three small node classes, a fake events engine and a double of
// the VRML 1.0 Material's information. Warnings are caught with the fields' TWarnings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "x3d/fields/X3DFieldsTestUtils.h"
#include "x3d/nodes/X3DMaterialInfo.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DTraverseState.h"

namespace x3dtest {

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

// Records changed fields and change kinds, hands out rising time stamps.
class TFakeEventsEngine : public TX3DEventsEngine {
 public:
  TFakeEventsEngine() : TX3DEventsEngine(nullptr) {}
  double Time = 5;
  uint32_t Ticks = 0;
  std::vector<std::pair<TX3DField*, TX3DChangeKind>> Changes;
  void RunCompiledScriptHandler(const std::string&, TX3DField*) override {}
  void ReassociateNode(TX3DNode*, TX3DNode*, void*) override {}
  TObject* EffectiveRenderOptions() override { return nullptr; }
  TX3DBindableStackBasic* GetBackgroundStack() override { return nullptr; }
  TX3DBindableStackBasic* GetFogStack() override { return nullptr; }
  TX3DBindableStackBasic* GetNavigationInfoStack() override { return nullptr; }
  TX3DBindableStackBasic* GetViewpointStack() override { return nullptr; }
  double GetTime() override { return Time; }
  TX3DTime NextEventTime() override { return TX3DTime{Time, ++Ticks}; }
  void ChangedAll(bool) override {}
  void ClearNodeDerivedState(bool) override {}
  void InternalChangedField(TX3DField* Field, TX3DChangeKind Kind) override { Changes.emplace_back(Field, Kind); }
  bool CastsShadowVolumes() override { return false; }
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
