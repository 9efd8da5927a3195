// Whole-image row access on a 24-bit 20000 x 20000 image held in memory
// (1.2 GB), each against memcpy of the same bytes between a row buffer and
// one contiguous block of the same size (the reference, in the same run). The
// counter "ratio" is the row access's time over the memcpy's.
#include "bench/ReferenceTiming.h"
#include "bench/RowsInput.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSize = RowsInput::kSize;
constexpr std::size_t kRowBytes = RowsInput::kRowBytes;

void BM_GetRow(benchmark::State& state)
{
  RowsInput& rows = BenchInput<RowsInput>();
  std::vector<BYTE> row(kRowBytes);
  RunAgainstReference(
    state,
    [&] {
      for (int y = 0; y < kSize; ++y)
      {
        rows.image.GetRow(0, y, kSize, row.data(), 0);
        benchmark::DoNotOptimize(row.data());
      }
      return true;
    },
    [&] {
      for (int y = 0; y < kSize; ++y)
      {
        std::memcpy(row.data(), rows.block.get() + y * kRowBytes, kRowBytes);
        benchmark::DoNotOptimize(row.data());
      }
    });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRowBytes * kSize);
}
BENCHMARK(BM_GetRow)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PutRow(benchmark::State& state)
{
  RowsInput& rows = BenchInput<RowsInput>();
  std::vector<BYTE> row(kRowBytes, 0x40);
  RunAgainstReference(
    state,
    [&] {
      for (int y = 0; y < kSize; ++y)
        rows.image.PutRow(0, y, kSize, row.data());
      return true;
    },
    [&] {
      for (int y = 0; y < kSize; ++y)
        std::memcpy(rows.block.get() + y * kRowBytes, row.data(), kRowBytes);
      benchmark::ClobberMemory();
    });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRowBytes * kSize);
}
BENCHMARK(BM_PutRow)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
