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
