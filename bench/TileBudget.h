#pragma once
// A tile-memory budget of a benchmark's own, held as the benchmark input
// (BenchInput.h): asking for it frees the input held before (so no image of
// another benchmark is paged out into this one's figures, or loses its swap
// file), and when the next input is asked for, the machine's budget of
// StartBenchTileMemory comes back. The swap file lies in the program's own
// folder.
#include "bench/BenchInput.h"

#include <cstdint>

template <std::int64_t BudgetMB>
struct TileBudget
{
  static constexpr int kReserveMB = 20;
  TileBudget() { g_tileMemory.Init((BudgetMB + kReserveMB) << 20, kReserveMB, BenchFolder()); }
  ~TileBudget() { g_tileMemory.Init(GetTotalPhysicalMemory(), 25, BenchFolder()); }
};
