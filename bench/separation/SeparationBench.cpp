// The separation passes on a 24-bit 10000 x 10000 layer and their previews on
// a 1920 x 1080 display buffer. Each pass runs, in the same run, a plain walk
// over the same tile blocks (GetRect, one byte per pixel out, PutRect into an
// 8-bit layer) as its reference; the counter "ratio" is the pass's time over
// the reference's (goal: 3 or less). The passes spread each block row over
// one thread a core, the reference walks on one thread; a loaded machine
// gives the passes fewer cores, so their ratio rises with the load. The
// previews report "fps" (goal: 30 on one core).
#include "bench/ReferenceTiming.h"
#include "bench/support/LayerFixture.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "separation/ChannelSeparation.h"
#include "separation/ColorFilter.h"
#include "separation/SelectColor.h"
#include "separation/SeparationCommon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

// The same blocks as a pass, one 8-bit output byte per pixel.
void PlainWalk(CTiledImage& src)
{
  CTiledImage out;
  out.Create(src.m_nWidth, src.m_nHeight, 8, 0xFF);
  std::vector<BYTE> in, o;
  ForEachSourceBlock(src, [&](int x, int y, int w, int h) {
    const size_t n = size_t(w) * h;
    in.resize(n * 3);
    o.resize(n);
    src.GetRect(x, y, w, h, in.data(), 0xFFFFFF);
    for (size_t i = 0; i < n; ++i)
      o[i] = BYTE(in[i * 3] ^ in[i * 3 + 2]);
    out.PutRect(x, y, w, h, o.data());
  });
}

// The argument is the passes' thread count (0: one a core).
template <class Pass>
void RunPass(benchmark::State& state, Pass&& pass)
{
  BenchLayer24& in = BenchInput<BenchLayer24>();
  SetSeparationThreads(static_cast<int>(state.range(0)));
  RunAgainstReference(
    state,
    [&] {
      pass(in.image);
      return true;
    },
    [&] { PlainWalk(in.image); });
  SetSeparationThreads(0);
}

void BM_SelectColorNewLayer(benchmark::State& state)
{
  SelectColorRanges r;
  r.hueLow = 200, r.hueHigh = 280;
  RunPass(state, [&](CTiledImage& src) { benchmark::DoNotOptimize(SeparateSelectColor(src, r, FALSE)); });
}

void BM_ChannelCmyk(benchmark::State& state)
{
  const unsigned cmyk = ModelChannels(kModelCmyk);
  RunPass(state, [&](CTiledImage& src) {
    benchmark::DoNotOptimize(SeparateChannelModel(src, kModelCmyk, cmyk, g_paintContext));
  });
}

void BM_ColorFilter(benchmark::State& state)
{
  CColorFilter filter;
  filter.SetGrayscale(20);
  RunPass(state, [&](CTiledImage& src) { benchmark::DoNotOptimize(filter.Separate(src)); });
}

// The floor of the passes that make several layers: the plain walk writing
// four 8-bit layers instead of one (the tile memory fills, maps and unmaps
// each new layer's tiles), against the plain walk.
void BM_PlainWalkFourLayers(benchmark::State& state)
{
  BenchLayer24& in = BenchInput<BenchLayer24>();
  RunAgainstReference(
    state,
    [&] {
      CTiledImage out[4];
      for (CTiledImage& o : out)
        o.Create(in.image.m_nWidth, in.image.m_nHeight, 8, 0xFF);
      std::vector<BYTE> px, o;
      ForEachSourceBlock(in.image, [&](int x, int y, int w, int h) {
        const size_t n = size_t(w) * h;
        px.resize(n * 3);
        o.resize(n);
        in.image.GetRect(x, y, w, h, px.data(), 0xFFFFFF);
        for (size_t i = 0; i < n; ++i)
          o[i] = BYTE(px[i * 3] ^ px[i * 3 + 2]);
        for (CTiledImage& layer : out)
          layer.PutRect(x, y, w, h, o.data());
      });
      return true;
    },
    [&] { PlainWalk(in.image); });
}

// A 1920 x 1080 24-bit display buffer restored before each frame.
template <class Render>
void RunPreview(benchmark::State& state, Render&& render)
{
  BenchDisplay24 display;
  using Clock = std::chrono::steady_clock;
  double seconds = 0;
  int64_t frames = 0;
  for (auto _ : state)
  {
    display.Restore();
    const auto t0 = Clock::now();
    render(display.Info(), display.bits.data());
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
    ++frames;
  }
  if (seconds > 0)
    state.counters["fps"] = double(frames) / seconds;
}

void BM_SelectColorPreview(benchmark::State& state)
{
  SelectColorPreview p;
  p.ranges.hueLow = 200, p.ranges.hueHigh = 280;
  p.matte = kMatteQuickMask;
  RunPreview(state, [&](BITMAPINFO* info, BYTE* bits) { RenderSelectColorPreview(p, info, bits); });
}

void BM_ChannelPreview(benchmark::State& state)
{
  RunPreview(state, [&](BITMAPINFO* info, BYTE* bits) { RenderChannelPreview(kChanM, g_paintContext, info, bits); });
}

void BM_BlackPlatePreview(benchmark::State& state)
{
  CColorFilter filter;
  RunPreview(state, [&](BITMAPINFO* info, BYTE* bits) { filter.RenderPreview(info, bits); });
}

} // namespace

BENCHMARK(BM_SelectColorNewLayer)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ChannelCmyk)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ColorFilter)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainWalkFourLayers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SelectColorPreview)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelPreview)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackPlatePreview)->UseManualTime()->Unit(benchmark::kMillisecond);
