// Row reads of a 24-bit 20000 x 20000 image held in memory (1.2 GB) by 1, 2,
// 4 and 8 threads, each reading its own band of rows through the pixel
// operations, which pin every tile they copy from. The reference, in the same
// run: as many threads copying the same rows out of one contiguous block. The
// counter `ratio` is the tiled reads' time over the reference's: when it stays
// level from 1 to 8 threads, the pins scale as well as the memory does. The
// speed-up of n threads over one is the ratio of their times.
#include "bench/ReferenceTiming.h"
#include "bench/RowsInput.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int kSize = RowsInput::kSize;
constexpr std::size_t kRowBytes = RowsInput::kRowBytes;

// Runs read(top, bottom) on `threads` threads, each over its own band of rows.
template <class Read>
void OnBands(int threads, Read read)
{
  if (threads == 1)
  {
    read(0, kSize);
    return;
  }
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back(read, kSize * i / threads, kSize * (i + 1) / threads);
  for (std::thread& t : pool)
    t.join();
}

void BM_RowReadThreads(benchmark::State& state)
{
  RowsInput& input = BenchInput<RowsInput>();
  const int threads = static_cast<int>(state.range(0));
  RunAgainstReference(
    state,
    [&] {
      OnBands(threads, [&](int top, int bottom) {
        std::vector<BYTE> row(kRowBytes);
        for (int y = top; y < bottom; ++y)
        {
          input.image.ReadRow(row.data(), y);
          benchmark::DoNotOptimize(row.data());
        }
      });
      return true;
    },
    [&] {
      OnBands(threads, [&](int top, int bottom) {
        std::vector<BYTE> row(kRowBytes);
        for (int y = top; y < bottom; ++y)
        {
          std::memcpy(row.data(), input.block.get() + y * kRowBytes, kRowBytes);
          benchmark::DoNotOptimize(row.data());
        }
      });
    });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRowBytes * kSize);
}
BENCHMARK(BM_RowReadThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
