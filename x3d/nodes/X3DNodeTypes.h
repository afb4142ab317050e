// What the generated node-type declarations (x3d/nodes/generated/, made by tools/x3d-node-types
// from x3d/nodes/X3DNodeTypes.json) give of each group: its classes in registration order, each
// with a constructor that works for abstract classes too (tests and tools build those).
//
// Hand-written behaviour joins a generated class by a flag of the type in the JSON: with "hand"
// true the generator names its class T...NodeGen, and the hand-written T...Node derives from it;
// generated classes always derive from the public T...Node names, so the flag changes nothing
// below.
#pragma once

#include <vector>

#include "x3d/nodes/X3DNodes.h"

namespace tavrel {

// The class information of a hand-written concrete class T...Node over its generated
// T...NodeGen: its virtual constructor, X3DTypeText and the version rule of the generated class.
// Its header declares it with TAVREL_X3D_NODE(T...Node, T...NodeGen); the generated header of
// the group includes x3d/nodes/X3D<Class without T>.h right after T...NodeGen.
#define TAVREL_X3D_HAND_NODE_DEFINE(ClassT, X3DTypeText)                                         \
  const ::tavrel::TX3DNodeClassInfo& ClassT::StaticClassInfo() {                                 \
    static const ::tavrel::TX3DNodeClassInfo Info = ::tavrel::internal::MakeX3DNodeClassInfo(    \
        #ClassT, &ClassT##Gen::StaticClassInfo(), &::tavrel::internal::CreateX3DNodeFromImage<ClassT>, \
        X3DTypeText, ClassT##Gen::StaticClassInfo().SuitsVersionFn);                             \
    return Info;                                                                                 \
  }

struct TX3DGeneratedNodeType {
  TX3DNodeClass Class;
  TX3DNode* (*Create)();
};
using TX3DGeneratedNodeTypes = std::vector<TX3DGeneratedNodeType>;

// A registration group: its name in the node-type data and its classes.
struct TX3DGeneratedNodeGroup {
  const char* Name;
  const TX3DGeneratedNodeTypes& (*Types)();
};

}  // namespace tavrel
