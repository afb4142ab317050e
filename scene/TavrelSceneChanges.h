// What the scene writes about changes of its graph (the change-kind names and the change-log
// line), the kinds of geometry change, and the bookkeeping of a changes schedule: a block of work
// in which a requested full rebuild waits until the outermost block ends.
#pragma once

#include <cstdint>
#include <string>

#include "base/TavrelSets.h"
#include "x3d/fields/X3DFields.h"

namespace tavrel {

class TX3DNode;

// Switches of the scene's diagnostic logs, off unless a program turns them on: the change log
// (a line for every changed field and transform processed, and for every full rebuild) and the
// shape-tree description written by every full rebuild.
inline bool LogChanges = false;
inline bool LogShapes = false;

// The name a change kind has in the change log ("Visible Geometry" ...); "" beyond the kinds.
const char* ChangeKindDisplayName(TX3DChangeKind Kind);

// One change-log line, without category: "InternalChangedField: <kind>, node: <name> (<X3D type>
// <class>) at 0x<address>", then ", field <name> (<X3D type>)" for a field and ". <Extra>" for a
// non-empty Extra. Node may be nullptr (an unparented field): then the node part is empty.
std::string ChangedFieldLogLine(const TX3DNode* Node, const TX3DField* Field, TX3DChangeKind Kind,
                                const std::string& Extra = std::string());
// Writes that line for Field (its parent node) in the category "X3D change".
void LogChangedField(TX3DField* Field, TX3DChangeKind Kind, const std::string& Extra = std::string());

// What kind of geometry change DoGeometryChanged reports.
enum TGeometryChange : uint8_t {
  gcAll,
  gcVisibleTransformChanged,
  gcCollidableTransformChanged,
  gcLocalGeometryChanged,
  gcLocalGeometryChangedCoord,
  gcActiveShapesChanged
};
using TGeometryChanges = TEnumSet<TGeometryChange>;

// The depth and the pending full rebuild of a changes schedule. Begin and End bracket a block;
// Schedule answers whether the rebuild must run now (outside every block); End answers whether
// it must run at the end of the outermost block, with OnlyAdditions from ScheduledOnlyAdditions
// (then the request is taken: call Take before running it).
class TChangesSchedule {
 public:
  void Begin() {
    FScheduledOnlyAdditions = true;
    ++FDepth;
  }
  // True: run the rebuild now (with OnlyAdditions false). False: it waits for the block's end.
  bool Schedule(bool OnlyAdditions) {
    if (FDepth == 0) return true;
    FScheduled = true;
    FScheduledOnlyAdditions = FScheduledOnlyAdditions && OnlyAdditions;
    return false;
  }
  // True when the outermost block ended with a rebuild pending.
  bool End() {
    --FDepth;
    return FDepth == 0 && FScheduled;
  }
  void Take() { FScheduled = false; }
  int32_t Depth() const { return FDepth; }
  bool Scheduled() const { return FScheduled; }
  bool ScheduledOnlyAdditions() const { return FScheduledOnlyAdditions; }

 private:
  int32_t FDepth = 0;
  bool FScheduled = false;
  bool FScheduledOnlyAdditions = false;
};

}  // namespace tavrel
