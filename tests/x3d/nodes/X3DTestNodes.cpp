/*
 * Defines, once for the whole test program, the node types used by these tests, tying each class
 * to its parent class and to its X3D node name.
 */
#include "X3DNodesTestUtils.h"

namespace x3dtest {
TAVREL_X3D_NODE_DEFINE(TTestGroupNode, TX3DNode, "TestGroup")
TAVREL_X3D_NODE_DEFINE(TTestTransformNode, TX3DNode, "TestTransform")
TAVREL_X3D_NODE_DEFINE(TTestLeafNode, TX3DNode, "TestLeaf")
}  // namespace x3dtest

#include "X3DReaderTestUtils.h"

namespace x3dtest {
TAVREL_X3D_NODE_DEFINE(TTestEventsNode, TAbstractChildNode, "TestEvents")
TAVREL_X3D_NODE_DEFINE(TTestScriptNode, TAbstractChildNode, "TestScript")
TAVREL_X3D_NODE_DEFINE(TTestSeparatorNode, TAbstractChildNode, "TestSeparator")
}  // namespace x3dtest
