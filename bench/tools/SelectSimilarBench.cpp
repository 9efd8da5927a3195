// Select similar on a 24-bit 10000 x 10000 layer held in memory (300 MB):
// the selection holds two colours, and the new mask covers the whole layer.
// The reference, in the same run, reads every row of the layer with GetRow
// and writes it with PutRow into a second layer of the same size: the plain
// row traffic any whole-layer pass pays. The counter "ratio" is Select
// similar's time over the copy's; the goal is 2 or less.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/selection/SelectSimilar.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSize = 10000;

struct Layers
{
  Layers()
  {
    StartBenchTileMemory();
    // Stripes of three colours; the selection over the first two columns
    // takes two of them, so the mask marks two thirds of the layer.
    layer.Create(kSize, kSize, 24, 0xFFFFFF);
    copy.Create(kSize, kSize, 24, 0xFFFFFF);
    std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3);
    const BYTE colours[3][3] = {{0x20, 0x40, 0x60}, {0x30, 0x50, 0x70}, {0x90, 0x10, 0x10}};
    for (int y = 0; y < kSize; ++y)
    {
      for (int x = 0; x < kSize; ++x)
        for (int c = 0; c < 3; ++c)
          row[static_cast<std::size_t>(x) * 3 + c] = colours[(x + y) % 3][c];
      layer.WriteRow(row.data(), y);
    }
    mask.Create(2, 2, 8, 0);
    selection.m_rcSelection = {0, 0, 2, 2};
    selection.m_pSelectionMask = &mask;
  }
  CTiledImage layer, copy, mask;
  SELECTIONSTATE selection;
};

void BM_SelectSimilarTrueColor(benchmark::State& state)
{
  Layers& in = BenchInput<Layers>();
  std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3);
  RunAgainstReference(
      state,
      [&] {
        POINT origin;
        std::unique_ptr<CTiledImage> result = BuildSimilarSelection(&in.layer, in.selection, &origin);
        if (!result || result->m_nWidth != kSize)
        {
          state.SkipWithError("no mask of the layer's size");
          return false;
        }
        benchmark::DoNotOptimize(result.get());
        return true;
      },
      [&] {
        for (int y = 0; y < kSize; ++y)
        {
          in.layer.GetRow(0, y, kSize, row.data(), 0);
          in.copy.PutRow(0, y, kSize, row.data());
        }
        benchmark::ClobberMemory();
      });
}
BENCHMARK(BM_SelectSimilarTrueColor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
