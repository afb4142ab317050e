// Counts the calls of the global operator new while CountAllocations is set.
#pragma once

#include <atomic>
#include <cstddef>

namespace quillan::test {
extern std::atomic<bool> CountAllocations;
extern std::atomic<long> Allocations;
// The sizes of the first MaxRecordedSizes allocations counted since Allocations was last 0
// (benchmarks give their bare peers the same blocks).
inline constexpr long MaxRecordedSizes = 1024;
extern std::size_t RecordedSizes[MaxRecordedSizes];

// Allocations made while F runs.
template <class F>
long AllocationsDuring(F&& Fn) {
  Allocations = 0;
  CountAllocations = true;
  Fn();
  CountAllocations = false;
  return Allocations.load();
}
}  // namespace quillan::test
