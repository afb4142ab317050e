// The VRML 1.0 grouping nodes (Group, Separator and its kin, Switch, LOD, TransformSeparator)
// read their children from the body as VRML 1.0 children; Script nodes accept declared fields.
#include "x3d/nodes/generated/X3DNodesVrml10.h"

namespace tavrel {

namespace {
bool Vrml1Version(const TX3DVersion& Version) { return Version.Major <= 1; }
}  // namespace

#define TAVREL_VRML1_GROUPING(ClassT, TypeText)                                                             \
  const TX3DNodeClassInfo& ClassT::StaticClassInfo() {                                                      \
    static const TX3DNodeClassInfo Info{{#ClassT, &ClassT##Gen::StaticClassInfo(), nullptr, nullptr, false}, \
                                        &internal::CreateX3DNode<ClassT>, TypeText, &Vrml1Version};         \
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

const TX3DNodeClassInfo& TAbstractSeparatorNode_1::StaticClassInfo() {
  static const TX3DNodeClassInfo Info{
      {"TAbstractSeparatorNode_1", &TAbstractSeparatorNode_1Gen::StaticClassInfo(), nullptr, nullptr, false}, nullptr,
      "AbstractVrml1Separator"};
  return Info;
}

TAbstractSeparatorNode_1::TAbstractSeparatorNode_1(const std::string& Name, const std::string& BaseUrl)
    : TAbstractSeparatorNode_1Gen(Name, BaseUrl) {
  SetVrml1ChildrenAllowed(true);
  SetVrml1ChildrenParsingAllowed(true);
}

const TX3DNodeClassInfo& TAbstractScriptNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info{
      {"TAbstractScriptNode", &TAbstractScriptNodeGen::StaticClassInfo(), nullptr, nullptr, false}, nullptr,
      "X3DScriptNode"};
  return Info;
}

TAbstractScriptNode::TAbstractScriptNode(const std::string& Name, const std::string& BaseUrl)
    : TAbstractScriptNodeGen(Name, BaseUrl) {
  SetAllowedInterfaceAccess({atInputOnly, atOutputOnly, atInitializeOnly, atInputOutput});
}

}  // namespace tavrel
