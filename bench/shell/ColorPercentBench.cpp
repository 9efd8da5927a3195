// Colour percentage of an 8-bit 20000 x 20000 layer (CountPaletteIndices)
// against a plain histogram loop over the same rows in the same run (goal:
// "ratio" 1.5 or less).
#include "bench/ReferenceTiming.h"
#include "bench/support/LayerFixture.h"
#include "imaging/TiledImage.h"
#include "adjust/gui/ColorPercentDlg.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int kSide = 20000;

// Fills 400,000,000 one-byte pixels with the indices 0 to 19 only, so the other 236 counters stay
// at zero.
struct Indexed
{
  Indexed()
  {
    StartBenchTileMemory();
    image.Create(kSide, kSide, 8, 0xFF);
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      // The index changes every 37 columns and every 53 rows: x = 740, y = 53 gives (20 + 1) % 20
      // = 1.
      for (int x = 0; x < kSide; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<BYTE>((x / 37 + y / 53) % 20);
      image.WriteRow(row.data(), y);
    }
    image.m_nSepType = 1;
  }
  CTiledImage image;
};

void BM_ColorPercentCount(benchmark::State& state)
{
  auto& in = BenchInput<Indexed>();
  std::vector<BYTE> row(kSide + 16);
  // One counter for each value a byte can hold, so a pixel indexes it without a range check.
  std::vector<std::int64_t> plain(256);
  RunAgainstReference(
    state,
    [&] {
      benchmark::DoNotOptimize(CountPaletteIndices(&in.image).data());
      return true;
    },
    [&] {
      // Cleared within the reference run; otherwise the counts would add up over the three
      // iterations.
      std::fill(plain.begin(), plain.end(), 0);
      for (int y = 0; y < kSide; ++y)
      {
        in.image.GetRow(0, y, kSide, row.data(), 0xFFFFFFFF);
        for (int x = 0; x < kSide; ++x)
          ++plain[row[static_cast<std::size_t>(x)]];
      }
      benchmark::DoNotOptimize(plain.data());
    },
    [] {});
}

} // namespace

BENCHMARK(BM_ColorPercentCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
