// Finds the fields that time sensors with detectAffectedFields can change: through the
// interpolators and sequencers that their fraction drives, and through the triggers that their
// isActive drives. Each found field keeps its value from before any animation as reset value.
#pragma once

#include <vector>

namespace tavrel {

class TX3DNode;
class TX3DField;

using TX3DFieldPtrList = std::vector<TX3DField*>;

// Appends the affected fields of the graph under Root to Fields (each once) and saves their reset
// values.
void DetectAffectedFields(TX3DNode* Root, TX3DFieldPtrList& Fields);

}  // namespace tavrel
