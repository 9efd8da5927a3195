// The halftone pool on the bands of a 600 dpi job 1.6 m wide (37795 dots,
// 92-row bands as the band pipeline cuts them), four ink channels, against
// the same four diffusions one after another on one thread, in the same run.
// Counters: `Mpx/s`, the pool's dots per second (all channels, millions);
// `ratio`, the pool's time over the single thread's (1/4 would be perfect
// scaling; the goal is 0.35 or less on an idle machine).
//
// Each iteration first restores the input (untimed): the diffusion works in
// place. The single-threaded reference keeps its own four diffusion states,
// so both run on across bands exactly as a job does.
#include "halftone/ErrorDiffusion.h"
#include "rip/HalftonePool.h"
#include "tests/support/SourceTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 37795;                       // 1.6 m at 600 dpi
constexpr int kBandRows = 10485760 / (3 * kWidth);  // 92
constexpr int kBands = 4, kChannels = 4;
constexpr std::size_t kChannelBytes = static_cast<std::size_t>(kWidth) * kBandRows * kBands;

std::string SelectorFile()
{
  return ShippedResource(CErrorDiffusion::PARAMETER_FILE);
}

// Smooth ramps with a little texture, a different one per channel.
const std::vector<std::vector<BYTE>>& Input()
{
  static const std::vector<std::vector<BYTE>> input = [] {
    std::vector<std::vector<BYTE>> v(kChannels, std::vector<BYTE>(kChannelBytes));
    unsigned noise = 4711;
    const int rows = kBandRows * kBands;
    for (int c = 0; c < kChannels; ++c)
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
          noise = noise * 1103515245u + 12345u;
          const int base = (x * 255 / (kWidth - 1) * (c + 1) / kChannels + y * 255 / (rows - 1)) / 2;
          const int value = base + static_cast<int>((noise >> 16) % 13) - 6;
          v[static_cast<std::size_t>(c)][static_cast<std::size_t>(y) * kWidth + x] =
              static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    return v;
  }();
  return input;
}

// A light-ink style level table per channel.
std::vector<std::vector<short>> Tables()
{
  std::vector<std::vector<short>> tables(kChannels, std::vector<short>(256));
  for (int c = 0; c < kChannels; ++c)
    for (int j = 0; j < 256; ++j)
      tables[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)] = static_cast<short>(j * 10 * (12 - c) / 12);
  return tables;
}

void BM_HalftonePoolFourChannels600Dpi(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  const auto& input = Input();
  const auto tables = Tables();
  std::vector<const short*> tablePointers;
  for (const auto& t : tables)
    tablePointers.push_back(t.data());

  std::vector<std::vector<BYTE>> work(kChannels, std::vector<BYTE>(kChannelBytes));
  auto restore = [&] {
    for (int c = 0; c < kChannels; ++c)
      std::memcpy(work[static_cast<std::size_t>(c)].data(), input[static_cast<std::size_t>(c)].data(), kChannelBytes);
  };

  CHalftonePool pool;
  pool.SetParameterFile(SelectorFile());
  pool.Start(kWidth, kChannels, tablePointers.data());
  std::vector<std::unique_ptr<CErrorDiffusion>> single;
  for (int c = 0; c < kChannels; ++c)
  {
    single.push_back(std::make_unique<CErrorDiffusion>());
    single.back()->SetParameterFile(SelectorFile());
    single.back()->Init(kWidth, tablePointers[static_cast<std::size_t>(c)]);
  }

  double poolSeconds = 0, singleSeconds = 0;
  for (auto _ : state)
  {
    restore();
    const auto t0 = Clock::now();
    for (int band = 0; band < kBands; ++band)
    {
      BYTE* buffers[kChannels];
      for (int c = 0; c < kChannels; ++c)
        buffers[c] = work[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(band) * kBandRows * kWidth;
      if (!pool.Run(buffers, kWidth, kWidth, kBandRows, 0))
      {
        state.SkipWithError("the pool stopped");
        return;
      }
    }
    benchmark::DoNotOptimize(work.data());
    const auto t1 = Clock::now();
    restore();
    const auto t2 = Clock::now();
    for (int band = 0; band < kBands; ++band)
      for (int c = 0; c < kChannels; ++c)
        single[static_cast<std::size_t>(c)]->HalftoneRows(
            work[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(band) * kBandRows * kWidth, kWidth,
            kWidth, kBandRows, 0);
    benchmark::DoNotOptimize(work.data());
    const auto t3 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    poolSeconds += seconds;
    singleSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  const double pixels = static_cast<double>(state.iterations()) * kChannels * static_cast<double>(kChannelBytes);
  if (poolSeconds > 0 && singleSeconds > 0)
  {
    state.counters["Mpx/s"] = pixels / poolSeconds / 1e6;
    state.counters["ratio"] = poolSeconds / singleSeconds;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(pixels));
}
BENCHMARK(BM_HalftonePoolFourChannels600Dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
