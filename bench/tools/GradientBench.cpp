// Gradients over a whole 10000 x 10000 24-bit layer. RenderGradientRgb: the
// linear renderer (a diagonal drag, dither 2) worked in tile blocks;
// RenderBetweenBoundaries: the map between the left and the right column
// built and laid (its rungs run along the rows). The reference of each, in the same run, reads every row span of
// the same region with GetRow and writes it back with PutSpanMasked over the
// same blocks: the plain pass the renderer's per-pixel work sits in. The
// counter "ratio" is the gradient's time over that pass; the goal is 2 or
// less. The undo pool is kept small, so the save of the region is refused
// and both sides time the pass alone.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tools/shapes/Gradient.h"
#include "tools/shapes/GradientMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int kSize = 10000;

struct GradientInput
{
  GradientInput() : host(&layer)
  {
    StartBenchTileMemory();
    layer.Create(kSize, kSize, 24, 0x405060);
    std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3, 0x50);
    for (int y = 0; y < kSize; ++y)
      layer.WriteRow(row.data(), y);
    CAppState& app = AppState();
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_undo.ResizePool(1 << 20);
    // A record larger than the pool would grow it and copy the whole layer
    // into the history inside the timed render.
    app.m_undo.m_bEnableAdd = FALSE;
    app.m_crForeColor = RGB(200, 20, 20);
    app.m_crBackColor = RGB(20, 20, 200);
    app.AllocateScreenBuffer(1 << 24);
    for (int y = 0; y < kSize; ++y)
    {
      left.push_back({0, y});
      right.push_back({kSize - 1, y});
    }
  }
  ~GradientInput()
  {
    AppState().m_pPaintHost = nullptr;
    AppState().m_pSelectionSource = nullptr;
  }
  // GetRow and PutSpanMasked over the layer in the renderer's blocks: row
  // blocks of a tile band, column blocks of a tile.
  void PlainPass()
  {
    const int tileW = layer.m_nTileWidth, band = layer.m_nTileHeight * layer.m_nInterleave;
    std::vector<BYTE> row(static_cast<std::size_t>(tileW) * 3);
    for (int by = 0; by < kSize; by += band)
      for (int bx = 0; bx < kSize; bx += tileW)
      {
        const int count = std::min(tileW, kSize - bx);
        for (int y = by; y < std::min(kSize, by + band); ++y)
        {
          layer.GetRow(bx, y, count, row.data(), 0xFFFFFFFF);
          CPaintContext::PutSpanMasked(&layer, bx, y, count, row.data());
        }
      }
  }
  // The between-boundaries pass: rows of the whole width.
  void PlainRowPass()
  {
    std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3);
    for (int y = 0; y < kSize; ++y)
    {
      layer.GetRow(0, y, kSize, row.data(), 0xFFFFFFFF);
      CPaintContext::PutSpanMasked(&layer, 0, y, kSize, row.data());
    }
  }
  CTiledImage layer;
  COneLayerBenchHost host;
  std::vector<POINT> left, right;
};

// The gradient (job answers whether it was laid) against the plain pass.
template <class Job, class Pass>
void TimeAgainstPass(benchmark::State& state, Job&& job, Pass&& pass)
{
  RunAgainstReference(
      state,
      [&] {
        if (!job())
        {
          state.SkipWithError("the gradient was not laid");
          return false;
        }
        return true;
      },
      pass);
  state.counters["Mpixel"] = benchmark::Counter(static_cast<double>(kSize) * kSize / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderGradientRgb(benchmark::State& state)
{
  GradientInput& input = BenchInput<GradientInput>();
  GRADIENTSETTINGS s;
  s.nDither = 2;
  TimeAgainstPass(
      state,
      [&] {
        return RenderLinearGradient(input.layer, s, {100, 200}, {9000, 8000}, GradientRenderer::GradientRgb) ==
               GradientResult::Drawn;
      },
      [&] { input.PlainPass(); });
}
BENCHMARK(BM_RenderGradientRgb)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_RenderBetweenBoundaries(benchmark::State& state)
{
  GradientInput& input = BenchInput<GradientInput>();
  GRADIENTSETTINGS s;
  s.nDither = 2;
  TimeAgainstPass(
      state,
      [&] {
        return RenderBetweenBoundaries(&input.layer, s, input.left.data(), kSize, input.right.data(), kSize) != FALSE;
      },
      [&] { input.PlainRowPass(); });
}
BENCHMARK(BM_RenderBetweenBoundaries)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
} // namespace
