// The node-class registry: its refusals leave it unchanged; lookup by type name and version,
// and by URN (exact, case-sensitive).
#include "X3DNodesTestUtils.h"
#include "x3d/nodes/X3DNodesManager.h"
#include "x3d/nodes/generated/X3DNodesAbstract.h"

namespace x3dtest {
namespace {

// Shares the type name "Transform" with the class below. This one accepts major versions up to 1
// and the other from 2 on, so the ranges do not overlap and a version picks one of them.
class TTransformTestNode_1 : public TX3DNode {
  TAVREL_X3D_NODE(TTransformTestNode_1, TX3DNode)
 public:
  using TX3DNode::TX3DNode;
};
const TX3DNodeClassInfo& TTransformTestNode_1::StaticClassInfo() {
  // A function-local static gives the class one info object at a fixed address. The tests compare
  // classes by that address, so a copy would not count as the same class.
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TTransformTestNode_1", &TX3DNode::StaticClassInfo(), &internal::CreateX3DNode<TTransformTestNode_1>,
      "Transform", [](const TX3DVersion& V) { return V.Major <= 1; });
  return Info;
}

class TTransformTestNode : public TX3DNode {
  TAVREL_X3D_NODE(TTransformTestNode, TX3DNode)
 public:
  using TX3DNode::TX3DNode;
};
const TX3DNodeClassInfo& TTransformTestNode::StaticClassInfo() {
  static const TX3DNodeClassInfo Info = internal::MakeX3DNodeClassInfo(
      "TTransformTestNode", &TX3DNode::StaticClassInfo(), &internal::CreateX3DNode<TTransformTestNode>, "Transform",
      [](const TX3DVersion& V) { return V.Major >= 2; });
  return Info;
}

TEST(X3DNodesManager, RefusalsLeaveTheRegistryUnchanged) {
  TNodesManager M;
  M.RegisterNodeClass(&TTransformTestNode::StaticClassInfo());
  M.RegisterNodeClass(&TAbstractShapeNode::StaticClassInfo());
  // A second class with a type name already in use is accepted. What counts as a duplicate is the
  // same class info, as the refusal further down shows.
  M.RegisterNodeClass(&TTransformTestNode_1::StaticClassInfo());
  ASSERT_EQ(M.Count(), 3);
  // The generated abstract classes carry their type names; an empty one is refused.
  EXPECT_THROW(M.RegisterNodeClass(&TAbstractPositionalLightNodeGen::StaticClassInfo()), ENodesManagerError);
  // The same refusal a second time gives the message about the empty name, not the one about a
  // class already registered, so the first attempt left no trace.
  EXPECT_EQ(ThrownMessage<ENodesManagerError>([&] { M.RegisterNodeClass(&TAbstractPositionalLightNodeGen::StaticClassInfo()); }),
            "Class TAbstractPositionalLightNodeGen has empty ClassX3DType so it cannot be registered in TNodesManager");
  EXPECT_EQ(ThrownMessage<ENodesManagerError>([&] { M.RegisterNodeClass(&TTransformTestNode::StaticClassInfo()); }),
            "Class TTransformTestNode was already registered in TNodesManager");
  EXPECT_EQ(M.Count(), 3);
  EXPECT_EQ(M.NodeClassByType("X3DShapeNode", V3()), &TAbstractShapeNode::StaticClassInfo());
}

TEST(X3DNodesManager, VersionDecidesBetweenNamesakes) {
  TNodesManager M;
  // The VRML 1.0 class is registered first, so lookups for versions 2 and 3 have to pass over a
  // namesake that does not match instead of taking the first hit.
  M.RegisterNodeClasses({&TTransformTestNode_1::StaticClassInfo(), &TTransformTestNode::StaticClassInfo()});
  EXPECT_EQ(M.NodeClassByType("Transform", V1()), &TTransformTestNode_1::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Transform", V2()), &TTransformTestNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("Transform", V3()), &TTransformTestNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByType("transform", V3()), nullptr);
  EXPECT_EQ(M.NodeClassByType("Nothing", V3()), nullptr);
}

TEST(X3DNodesManager, UrnLookupIsExactAndCaseSensitive) {
  TNodesManager M;
  M.RegisterNodeClasses({&TTransformTestNode_1::StaticClassInfo(), &TTransformTestNode::StaticClassInfo()});
  EXPECT_EQ(M.NodeClassByUrn("urn:web3d:x3d:node:Transform", V3()), &TTransformTestNode::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByUrn("urn:web3d:vrml97:node:Transform", V2()), &TTransformTestNode::StaticClassInfo());
  // The URN supplies the type name and the version argument chooses the class: an x3d URN with
  // version 1 still gives the VRML 1.0 class.
  EXPECT_EQ(M.NodeClassByUrn("urn:web3d:x3d:node:Transform", V1()), &TTransformTestNode_1::StaticClassInfo());
  EXPECT_EQ(M.NodeClassByUrn("urn:web3d:x3d:node:transform", V3()), nullptr);
  EXPECT_EQ(M.NodeClassByUrn("URN:WEB3D:X3D:NODE:Transform", V3()), nullptr);
  // The part after the prefix must equal the type name as a whole; a name that merely begins with
  // it does not match.
  EXPECT_EQ(M.NodeClassByUrn("urn:web3d:x3d:node:TransformX", V3()), nullptr);
  EXPECT_TRUE(UrnMatchesNodeType("urn:tavrel.org:node:Transform", "Transform"));
  // An empty name after a valid prefix must not be taken as a match.
  EXPECT_FALSE(UrnMatchesNodeType("urn:web3d:x3d:node:", "Transform"));
}

}  // namespace
}  // namespace x3dtest
