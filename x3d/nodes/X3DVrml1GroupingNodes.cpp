// The VRML 1.0 grouping nodes (Group, Separator and its kin, Switch, LOD, TransformSeparator)
// read their children from the body as VRML 1.0 children.
#include "x3d/nodes/X3DTraverseState.h"
#include "x3d/nodes/generated/X3DNodesEnvironmentalEffects.h"
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

namespace {
// Gives the VRML 1.0 grouping nodes their children and decides how far state changes reach and
// which children are visited. A separator pushes a state in TraverseBegin and pops it in
// TraverseEnd, so its children's changes stay inside, while TransformSeparator puts back the
// transformation alone. Switch and LOD pick children by overriding EnumerateActiveChildren. Each
// TraverseBegin here needs its matching TraverseEnd.
bool Vrml1Version(const TX3DVersion& Version) { return Version.Major <= 1; }
}  // namespace

// Defines the class information and the constructor together. Vrml1Version limits the type text to
// major version 1 or less, since names such as "Group" also exist in later versions. The
// constructor must switch on both holding and parsing of VRML 1.0 children.
#define TAVREL_VRML1_GROUPING(ClassT, TypeText)                                                             \
  const TX3DNodeClassInfo& ClassT::StaticClassInfo() {                                                      \
    static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(                                 \
        #ClassT, &ClassT##Gen::StaticClassInfo(), &internal::CreateX3DNode<ClassT>, TypeText, &Vrml1Version);  \
    return Info;                                                                                            \
  }                                                                                                         \
  ClassT::ClassT(const std::string& Name, const std::string& BaseUrl) : ClassT##Gen(Name, BaseUrl) {        \
    SetVrml1ChildrenAllowed(true);                                                                          \
    SetVrml1ChildrenParsingAllowed(true);                                                                   \
  }

TAVREL_VRML1_GROUPING(TGroupNode_1, "Group")
TAVREL_VRML1_GROUPING(TSwitchNode_1, "Switch")
TAVREL_VRML1_GROUPING(TLODNode_1, "LOD")
TAVREL_VRML1_GROUPING(TTransformSeparatorNode_1, "TransformSeparator")
TAVREL_X3D_HAND_NODE_DEFINE(TWWWInlineNode_1, "WWWInline")

const TX3DNodeClassInfo& TAbstractSeparatorNode_1::StaticClassInfo() {
  // Written out by hand because the macro above would register a factory, and this class is
  // registered without one.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TAbstractSeparatorNode_1", &TAbstractSeparatorNode_1Gen::StaticClassInfo(), nullptr, "AbstractVrml1Separator");
  return Info;
}

TAbstractSeparatorNode_1::TAbstractSeparatorNode_1(const std::string& Name, const std::string& BaseUrl)
    : TAbstractSeparatorNode_1Gen(Name, BaseUrl) {
  SetVrml1ChildrenAllowed(true);
  SetVrml1ChildrenParsingAllowed(true);
}

void TAbstractSeparatorNode_1::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TAbstractSeparatorNode_1Gen::TraverseBegin(StateStack);
  // The push comes before any change, so that LocalFog and whatever the children alter land in the
  // pushed state and vanish with Pop.
  StateStack->Push();
  // The fog is looked up before the children are traversed, so it also covers children that stand
  // before it; with several LocalFog children the last one wins.
  TX3DGraphTraverseState* State = StateStack->Top();
  // The active children of a separator are all its VRML 1.0 children.
  for (int32_t I = 0; I < Vrml1ChildrenCount(); ++I)
    if (auto* Fog = dynamic_cast<TLocalFogNode*>(Vrml1Child(I))) State->LocalFog = Fog;
}

void TAbstractSeparatorNode_1::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  // Undoes TraverseBegin in reverse order: the pushed state goes first, then the base class
  // finishes.
  StateStack->Pop();
  TAbstractSeparatorNode_1Gen::TraverseEnd(StateStack);
}

void TTransformSeparatorNode_1::TraverseBegin(TX3DGraphTraverseStateStack* StateStack) {
  TTransformSeparatorNode_1Gen::TraverseBegin(StateStack);
  // Only the transformation is saved; a material or texture set by a child stays in force after
  // this node. The node has a single slot for it, so it must not be entered again before its
  // TraverseEnd.
  FSavedTransformation = StateStack->Top()->Transformation;
}

void TTransformSeparatorNode_1::TraverseEnd(TX3DGraphTraverseStateStack* StateStack) {
  StateStack->Top()->Transformation = FSavedTransformation;
  TTransformSeparatorNode_1Gen::TraverseEnd(StateStack);
}

void* TSwitchNode_1::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  const int32_t Which = FdWhichChild->Value();
  // -3 means all children. Otherwise with 3 children 0 to 2 select one, and -1 or 3 selects none,
  // giving nullptr.
  if (Which == -3) return TSwitchNode_1Gen::EnumerateActiveChildren(Func);
  if (Which >= 0 && Which < Vrml1ChildrenCount()) return Func(this, Vrml1Child(Which));
  return nullptr;
}

// The first child is taken whatever the distance, and a node without children raises an error.
void* TLODNode_1::EnumerateActiveChildren(const TEnumerateChildrenFunction& Func) {
  if (Vrml1ChildrenCount() == 0) throw EX3DError("LOD node must have at least one child");
  return Func(this, Vrml1Child(0));
}

}  // namespace tavrel
