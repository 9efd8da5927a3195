// The hue-band separation into layers with 8 ranges and the colour-range
// OK, each on a 24-bit 10000 x 10000 layer, against a plain walk over the
// same tile blocks in the same run that reads each block (GetRect), fills as
// many 8-bit layer buffers with white, gives every pixel to one of them and
// writes them all (PutRect, PlainLayerWalk.h); the hue-band run also writes
// its residual back into the source, as the walk does not. The counter
// "ratio" is the run's time over the walk's (goal: 3 or less). Then both
// previews on a 1920 x 1080 display buffer (goal: 30 frames a second, one
// core; the counter "fps").
#include "bench/ReferenceTiming.h"
#include "bench/separation/PlainLayerWalk.h"
#include "bench/support/LayerFixture.h"
#include "separation/RangeSeparate.h"
#include "separation/SeparationCommon.h"
#include "separation/HueBandSeparate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr int kRanges = 8;

// Eight ranges around the circle at several saturations and lightnesses.
void EightRanges(SpectrumRange* ranges)
{
  for (int i = 0; i < kRanges; ++i)
  {
    SpectrumRange& r = ranges[i];
    r.hue = i * 45;
    r.saturation = 160 + i * 10;
    r.lightness = 70 + i * 12;
    r.enabled = TRUE;
    PageHslToBytes(r.hue, r.saturation, r.lightness, r.colour);
  }
}

// A layer of its own: the hue-band run changes its source, which the other
// benchmarks' shared layer must not see.
struct SpectrumLayer : BenchLayer24
{
};

void BM_SpectrumToLayers(benchmark::State& state)
{
  SpectrumLayer& in = BenchInput<SpectrumLayer>();
  static const bool warm = (PlainWalkLayers(in.image, kRanges), true);
  benchmark::DoNotOptimize(warm);
  SpectrumRange ranges[kSpectrumSlots];
  EightRanges(ranges);
  RunAgainstReference(
    state,
    [&] {
      SpectrumLayers layers = SeparateSpectrum(in.image, ranges, kRanges);
      benchmark::DoNotOptimize(layers.data());
      return layers.size() == kRanges;
    },
    [&] { PlainWalkLayers(in.image, kRanges); });
}

void BM_RangeSeparateOk(benchmark::State& state)
{
  BenchLayer24& in = BenchInput<BenchLayer24>();
  static const bool warm = (PlainWalkLayers(in.image, 1), true);
  benchmark::DoNotOptimize(warm);
  RANGESEPARATION r;
  PickRangeCentre(r, RGB(40, 120, 200));
  RunAgainstReference(
    state,
    [&] {
      auto layer = SeparateRange(in.image, r);
      benchmark::DoNotOptimize(layer.get());
      return layer != nullptr;
    },
    [&] { PlainWalkLayers(in.image, 1); });
}

// Frames of a preview, each on the display buffer as composed afresh.
template <class Render>
void PreviewFrames(benchmark::State& state, Render&& render)
{
  BenchDisplay24 display;
  double total = 0;
  for (auto _ : state)
  {
    display.Restore();
    const auto start = std::chrono::steady_clock::now();
    render(display.Info()->bmiHeader, display.bits.data());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(took);
    total += took;
  }
  if (total > 0)
    state.counters["fps"] = double(state.iterations()) / total;
}

void BM_SpectrumPreview(benchmark::State& state)
{
  SpectrumRange ranges[kSpectrumSlots];
  EightRanges(ranges);
  PreviewFrames(state, [&](const BITMAPINFOHEADER& h, BYTE* bits) { SpectrumPreview(ranges, kRanges, h, bits); });
}

void BM_RangePreview(benchmark::State& state)
{
  RANGESEPARATION r;
  PickRangeCentre(r, RGB(40, 120, 200));
  PreviewFrames(state, [&](const BITMAPINFOHEADER& h, BYTE* bits) { RangePreview(r, FALSE, h, nullptr, bits); });
}

} // namespace

BENCHMARK(BM_SpectrumToLayers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RangeSeparateOk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SpectrumPreview)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangePreview)->UseManualTime()->Unit(benchmark::kMillisecond);
