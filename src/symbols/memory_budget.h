// The run's budget for the memory that lives in it (symbols, macro bodies,
// queued expansion lines): each is charged when it is made, so that a runaway
// macro ends the run with run-time error 203 (out of memory) long before the
// machine runs short.
#pragma once

#include <cstddef>
#include <vector>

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

// Makes room for `needed` elements in a vector whose whole block the budget
// pays for, used or not. The block doubles, or near the bound takes what is
// left when that fits (once: the next growth cannot fit). While the elements
// move, the old block still exists, so the new one is charged before the
// move and the old one given back after it.
template <typename T>
void ReserveCharged(std::vector<T>& items, std::size_t needed, MemoryBudget& budget) {
  if (needed <= items.capacity()) return;
  std::size_t grown = 2 * items.capacity();
  if (grown < needed) grown = needed;
  const std::size_t room = budget.used < budget.limit ? (budget.limit - budget.used) / sizeof(T) : 0;
  if (grown > room && needed <= room) grown = room;
  const std::size_t held = items.capacity() * sizeof(T);
  ChargeMemory(budget, grown * sizeof(T));
  items.reserve(grown);
  ReleaseMemory(budget, held);
}
