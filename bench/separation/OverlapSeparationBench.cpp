// The Center Color passes, graded and colour block, on the 24-bit 10000 x
// 10000 layer with 19 plain samples (19 new layers), each against a plain
// walk over the same tile blocks in the same run that reads each block
// (GetRect), gives every pixel to one of 19 layer buffers filled with white
// and writes all 19 (PutRect). The counter "ratio" is the pass's time over
// the walk's (goal: 3 or less). Argument: the pass's thread count (0 one a
// core, 1 one thread like the walk).
#include "bench/ReferenceTiming.h"
#include "bench/separation/PlainLayerWalk.h"
#include "bench/support/LayerFixture.h"
#include "imaging/ColorPickPage.h"
#include "separation/OverlapSeparation.h"
#include "separation/SeparationCommon.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kLayers = 19;

// 19 saturated samples around the hue circle at several lightnesses.
COverlapSamples NineteenSamples()
{
  COverlapSamples s;
  for (int i = 0; i < kLayers; ++i)
  {
    BYTE bgr[3];
    PageHslToBytes(i * 360 / kLayers, 200, 60 + i * 7, bgr);
    s.Pick(RGB(bgr[2], bgr[1], bgr[0]), SEED_PICK_PRESS, FALSE);
  }
  return s;
}

void RunOverlap(benchmark::State& state, OverlapPass pass)
{
  BenchLayer24& in = BenchInput<BenchLayer24>();
  const COverlapSamples samples = NineteenSamples();
  // The first 19 layers of a process grow the tile memory; whichever
  // benchmark came first would pay for it alone.
  static const bool warm = (PlainWalkLayers(in.image, kLayers), true);
  benchmark::DoNotOptimize(warm);
  SetSeparationThreads(static_cast<int>(state.range(0)));
  RunAgainstReference(
    state,
    [&] {
      OverlapLayers layers = SeparateOverlap(in.image, samples, OVERLAPOPTIONS{}, pass);
      benchmark::DoNotOptimize(layers.data());
      return layers.size() == kLayers;
    },
    [&] { PlainWalkLayers(in.image, kLayers); });
  SetSeparationThreads(0);
}

void BM_OverlapGraded(benchmark::State& state)
{
  RunOverlap(state, OverlapPass::Graded24);
}

void BM_OverlapColorBlock(benchmark::State& state)
{
  RunOverlap(state, OverlapPass::ColorBlock24);
}

} // namespace

BENCHMARK(BM_OverlapGraded)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OverlapColorBlock)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
