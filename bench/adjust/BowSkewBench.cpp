// Bow and skew correction of a 1-bit 20000 x 10000 layer (10 mm at 300 dpi)
// at zoom 1 and 3, against a plain ReadRowBits / WriteRowBits copy of as
// many rows into an image of the result's size in the same run (goal:
// "ratio" 4 or less); and the column pass alone against the same copy.
#include "adjust/BowSkew.h"
#include "bench/ReferenceTiming.h"
#include "bench/support/LayerFixture.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kWidth = 20000;
constexpr int kHeight = 10000;

struct Source
{
  Source()
  {
    StartBenchTileMemory();
    image.AllocateTiles(kWidth, kHeight, 1, 4, 0, 0);
    image.m_nDpi = 300;
    std::vector<BYTE> row(kWidth / 8 + 8);
    for (int y = 0; y < kHeight; ++y)
    {
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(i * 37 + y * 11);
      image.WriteRowBits(row.data(), y);
    }
  }
  CTiledImage image;
};

BOWSKEWPLAN Plan(int op, int zoom)
{
  BOWSKEWPARAMS params;
  params.nOperator = op;
  params.dDistance = 10.0;
  params.nZoom = zoom;
  BOWSKEWPLAN plan;
  PlanBowSkew(params, kWidth, kHeight, 300, &plan);
  return plan;
}

// Every row of the result written once from a source row: the least a
// build of that size can do.
void PlainCopy(CTiledImage& source, CTiledImage& target, std::vector<BYTE>& row)
{
  for (int y = 0; y < target.m_nHeight; ++y)
  {
    source.ReadRowBits(row.data(), y % source.m_nHeight);
    target.WriteRowBits(row.data(), y);
  }
}

void BM_BowSkew(benchmark::State& state)
{
  auto& in = BenchInput<Source>();
  const BOWSKEWPLAN plan = Plan(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  CTiledImage copy;
  copy.AllocateTiles(plan.nWidth, plan.nHeight, 1, 4, 0, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(plan.nWidth) / 8 + 16);
  RunAgainstReference(
    state,
    [&] {
      auto result = BuildBowSkewFromLayer(&in.image, plan);
      benchmark::DoNotOptimize(result.get());
      return true;
    },
    [&] { PlainCopy(in.image, copy, row); }, [] {});
}

void BM_BowSkewColumnPass(benchmark::State& state)
{
  auto& in = BenchInput<Source>();
  const BOWSKEWPLAN plan = Plan(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto result = BuildBowSkewFromLayer(&in.image, plan);
  CTiledImage copy;
  copy.AllocateTiles(plan.nWidth, plan.nHeight, 1, 4, 0, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(plan.nWidth) / 8 + 16);
  RunAgainstReference(
    state,
    [&] {
      ShiftBowSkewColumns(result.get(), plan);
      return true;
    },
    [&] { PlainCopy(in.image, copy, row); }, [] {});
}

} // namespace

BENCHMARK(BM_BowSkew)->Args({BOWSKEW_BOW, 1})->Args({BOWSKEW_SKEW, 1})->Args({BOWSKEW_BOW, 3})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BowSkewColumnPass)->Args({BOWSKEW_BOW, 1})->Args({BOWSKEW_SKEW, 1})->Args({BOWSKEW_BOW, 3})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
