// Time stamps of X3D events: the world time with a tick count that orders the events caused at
// the same time.
#pragma once

#include <cstdint>

#include "base/TavrelLists.h"

namespace tavrel {

struct TX3DTime {
  // World time in seconds.
  double Seconds = 0;
  // Counts the stamps handed out within the same Seconds.
  uint32_t PlusTicks = 0;
};

// A later than B: more Seconds, or equal Seconds and more PlusTicks (unordered Seconds: false).
inline bool X3DTimeIsLater(const TX3DTime& A, const TX3DTime& B) {
  return A.Seconds > B.Seconds || (A.Seconds == B.Seconds && A.PlusTicks > B.PlusTicks);
}

// The stamp before all others: the most negative finite double, no ticks.
inline constexpr TX3DTime OldestX3DTime() { return TX3DTime{-1.7976931348623157e308, 0}; }

// A list of stamps; interpolating ranges of it raises "AssignLerpRange not implemented for ".
class TX3DTimeList : public TStructList<TX3DTime> {
 public:
  TAVREL_STRUCT_LIST_CONSTRUCTORS(TX3DTimeList, TX3DTime)
};

}  // namespace tavrel
