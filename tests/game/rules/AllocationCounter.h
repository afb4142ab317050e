// Counts the calls of the global operator new while CountAllocations is set.
#pragma once

#include <atomic>

namespace quillan::test {
extern std::atomic<bool> CountAllocations;
extern std::atomic<long> Allocations;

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
