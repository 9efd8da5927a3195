// A tapered stroke 2000 pixels long at width 100 with the default profile,
// painted as the stroke tool paints it: the outline made, then each row saved
// for undo just before its spans are filled (the rows below the arch hold the
// two arms, saved side by side); each stroke is undone, untimed, before the
// next iteration. The reference, in the same run, fills
// the same spans with FillSpan. The counter "ratio" is the stroke's time
// over the reference's; the goal is 3 or less.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/ScanRun.h"
#include "tools/common/CurveEntry.h"
#include "tools/shapes/Stroke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct StrokeInput
{
  StrokeInput() : ws(2200, 400)
  {
    ws.app.m_undo.ResizePool(3 * 2200 * 400 + 1);
    shape = ParseStrokeShape(kDefaultStrokeShape);
    StrokeOutline(points.data(), static_cast<int>(points.size()), 100, shape, &spans, nullptr);
  }
  COneLayerWorkspace ws;
  std::vector<POINT> shape;
  // About 2000 pixels of curve.
  std::vector<POINT> points{{100, 200}, {1100, 150}, {2100, 200}};
  std::vector<SCANRUN> spans;
};

void BM_StrokeAgainstFillSpan(benchmark::State& state)
{
  StrokeInput& in = BenchInput<StrokeInput>();
  SetAppState(&in.ws.app);
  CLiveStep step;
  const int n = static_cast<int>(in.points.size());
  long long pixels = 0;
  for (const SCANRUN& s : in.spans)
    pixels += std::abs(s.x2 - s.x1);
  RunAgainstReference(
    state,
    [&] {
      if (!PaintStrokeStep(in.ws.layer, in.points.data(), n, 100, in.shape, step))
      {
        state.SkipWithError("the stroke was not painted");
        return false;
      }
      return true;
    },
    [&] {
      for (const SCANRUN& s : in.spans)
        g_paintContext.FillSpan(&in.ws.layer, 0x60A030, std::min(s.x1, s.x2), s.y, std::abs(s.x2 - s.x1));
    },
    [&] { step.Take(); });
  step.Take();
  state.counters["pixels"] = static_cast<double>(pixels);
}

} // namespace

BENCHMARK(BM_StrokeAgainstFillSpan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
