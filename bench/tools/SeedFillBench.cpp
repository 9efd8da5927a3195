// One seed fill of a whole 8000 x 8000 24-bit layer (one colour, so the
// region is every pixel, 8000 runs): the trace, the undo save of the traced
// rectangle and the painting of the runs, as a click does, after a first
// fill has grown the undo pool. The reference, in the same run, writes the
// same runs into the same layer with PutRow from a row of the fill colour:
// the plain tile walk of the paint. The counter "ratio" is the fill's time over the walk's; the
// goal is 2 or less. "trace_ratio" gives the trace's own part of it.
//
// That walk is not all a fill must do: every fill first saves the traced
// rectangle for its undo, here the whole layer. "ratio_fair" is the fill's
// time over the walk's and a plain copy's of the same rows (ReadRowSpan row
// by row into a buffer of their size), timed in the same iterations.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "tools/shapes/SeedFill.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kSize = 8000;

struct FillInput
{
  FillInput() : host(&layer)
  {
    StartBenchTileMemory();
    layer.Create(kSize, kSize, 24, 0x405060);
    std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3);
    for (std::size_t i = 0; i < row.size(); i += 3)
      row[i] = 0x60, row[i + 1] = 0x50, row[i + 2] = 0x40;
    for (int y = 0; y < kSize; ++y)
      layer.WriteRow(row.data(), y);
    CAppState& app = AppState();
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_undo.ResizePool(kSize * kSize * 3 + (1 << 20));
    CRegionTracer tracer;
    RECT rc;
    tracer.TraceSameColor(&rc, &layer, kSize / 2, kSize / 2);
    runs.assign(tracer.m_pRunStart, tracer.m_pRunEnd);
    // The program's pool, once grown for a step this large, stays grown:
    // one fill before the timings maps it in, so that they show every fill
    // after the session's first.
    SEEDFILLSETTINGS s;
    s.crFill = 0x405060;
    SeedFillAt(layer, POINT{kSize / 2, kSize / 2}, s);
  }
  ~FillInput()
  {
    AppState().m_pPaintHost = nullptr;
    AppState().m_pSelectionSource = nullptr;
  }
  CTiledImage layer;
  COneLayerBenchHost host;
  std::vector<SCANRUN> runs;
};

void BM_SeedFillWholeLayer24(benchmark::State& state)
{
  FillInput& input = BenchInput<FillInput>();
  // Each round fills with the other colour, so the region stays the layer.
  const COLORREF colours[2] = {0x102030, 0x405060};
  int round = 0;
  std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3);
  const auto walk = [&] {
    const COLORREF c = colours[round % 2];
    for (std::size_t i = 0; i < row.size(); i += 3)
      row[i] = GetBValue(c), row[i + 1] = GetGValue(c), row[i + 2] = GetRValue(c);
    for (const SCANRUN& r : input.runs)
      input.layer.PutRow(r.x1, r.y, r.x2 - r.x1, row.data());
    ++round;
  };
  using Clock = std::chrono::steady_clock;
  std::vector<BYTE> copy(static_cast<std::size_t>(kSize) * kSize * 3);
  double copySeconds = 0;
  const double fillSeconds = RunAgainstReference(
    state,
    [&] {
      SEEDFILLSETTINGS s;
      s.crFill = colours[round % 2];
      int runs = 0;
      if (SeedFillAt(input.layer, POINT{kSize / 2, kSize / 2}, s, &runs) != SEEDFILL_PAINTED || runs != kSize)
      {
        state.SkipWithError("the fill did not paint the whole layer");
        return false;
      }
      return true;
    },
    walk,
    [&] {
      const auto t0 = Clock::now();
      for (int y = 0; y < kSize; ++y)
        input.layer.ReadRowSpan(copy.data() + static_cast<std::size_t>(y) * kSize * 3, y, 0, kSize);
      benchmark::DoNotOptimize(copy.data());
      copySeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    });
  if (state.counters.count("ratio") && copySeconds > 0)
  {
    const double walkTotal = fillSeconds / state.counters["ratio"];
    state.counters["ratio_fair"] = fillSeconds / (walkTotal + copySeconds);
  }
  // The trace's share, outside the timed loop: "trace_ratio" is the trace of
  // the whole layer alone over the same walk.
  double traceSeconds = 0, walkSeconds = 0;
  for (int k = 0; k < 4; ++k)
  {
    const auto t0 = Clock::now();
    CRegionTracer tracer;
    RECT rc;
    tracer.TraceSameColor(&rc, &input.layer, kSize / 2, kSize / 2);
    benchmark::DoNotOptimize(tracer.m_pRunStart);
    const auto t1 = Clock::now();
    walk();
    const auto t2 = Clock::now();
    traceSeconds += std::chrono::duration<double>(t1 - t0).count();
    walkSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["trace_ratio"] = traceSeconds / walkSeconds;
  state.counters["Mpixel"] = benchmark::Counter(static_cast<double>(kSize) * kSize / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SeedFillWholeLayer24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// The fill's paint alone: the same runs through the paint context's FillSpan
// (clipping, selection and colour tests per span) against the PutRow walk.
void BM_SeedFillPaintRuns24(benchmark::State& state)
{
  FillInput& input = BenchInput<FillInput>();
  std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3, 0x30);
  RunAgainstReference(
    state,
    [&] {
      for (const SCANRUN& r : input.runs)
        g_paintContext.FillSpan(&input.layer, 0x303030, r.x1, r.y, r.x2 - r.x1);
      return true;
    },
    [&] {
      for (const SCANRUN& r : input.runs)
        input.layer.PutRow(r.x1, r.y, r.x2 - r.x1, row.data());
    });
}
BENCHMARK(BM_SeedFillPaintRuns24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// The undo save of the traced rectangle, which a fill makes before it paints.
void BM_SeedFillUndoSave24(benchmark::State& state)
{
  FillInput& input = BenchInput<FillInput>();
  std::vector<BYTE> row(static_cast<std::size_t>(kSize) * 3, 0x30);
  CUndoManager& undo = AppState().m_undo;
  RunAgainstReference(
    state,
    [&] {
      undo.BeginStep(FALSE);
      undo.SaveRectLTRB(0, 0, kSize, kSize);
      undo.EndStep();
      return true;
    },
    [&] {
      for (const SCANRUN& r : input.runs)
        input.layer.PutRow(r.x1, r.y, r.x2 - r.x1, row.data());
    });
}
BENCHMARK(BM_SeedFillUndoSave24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

} // namespace
