// The run's budget for the memory that lives in it (symbols, macro bodies,
// queued expansion lines): each is charged when it is made, so that a runaway
// macro ends the run with run-time error 203 (out of memory) long before the
// machine runs short.
#pragma once

#include <cstddef>

#include "common/types.h"

struct MemoryBudget {
  std::size_t used = 0;
  std::size_t limit = std::size_t{512} << 20;
};

// Past the limit the run ends with run-time error 203.
inline void ChargeMemory(MemoryBudget& budget, std::size_t bytes) {
  budget.used += bytes;
  if (budget.used > budget.limit) throw RuntimeFailure{rtOutOfMemory, RunBound::Memory};
}
inline void ReleaseMemory(MemoryBudget& budget, std::size_t bytes) {
  budget.used = bytes > budget.used ? 0 : budget.used - bytes;
}
