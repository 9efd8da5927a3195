// The live curve's repaint: every change of a control point takes the
// curve's undo step back and paints it again. Here a smooth curve of about
// 3000 pixels at pen width 40 on a 24-bit layer (the undo of the last paint,
// the undo save and the spans), and a row of dots along it (undo, save,
// dots). The references, in the same run, fill the same spans, and the
// dots' squares row by row, with the plain span primitive. The counter
// "ratio" is the repaint's time over the reference's; the goal is 3 or less.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/PathRaster.h"
#include "imaging/UndoManager.h"
#include "tools/common/CurveEntry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPen = 40;

struct CurveInput
{
  CurveInput() : ws(2400, 1150)
  {
    ws.app.m_undo.ResizePool(3 * 2400 * 1150 + 1);
    ws.app.m_nPenWidth = kPen;
    ws.app.m_crForeColor = 0x3060A0;
    std::vector<SCANRUN> buf;
    CPathRaster raster;
    RasterIntoBuffer(buf, [&](SCANRUN* out, int cap) {
      return raster.RasterizeCurve(points.data(), static_cast<int>(points.size()), kPen, FALSE, FALSE, out, cap);
    });
    spans.assign(buf.begin(), buf.begin() + raster.m_nOut);
    std::vector<POINT> pts = points;
    int n = static_cast<int>(pts.size());
    std::vector<POINT> line;
    RasterIntoBuffer(line, [&](POINT* out, int cap) {
      pts = points;
      n = static_cast<int>(pts.size());
      return raster.RasterizeThroughPoints(pts.data(), &n, FALSE, out, cap);
    });
    pixels.assign(line.begin(), line.begin() + raster.m_nOut);
    dots = PlanDotRow(static_cast<int>(pixels.size()), DOTROW{});
  }
  COneLayerWorkspace ws;
  std::vector<POINT> points{{100, 1000}, {800, 100}, {1500, 1000}, {2200, 100}};
  std::vector<SCANRUN> spans;
  std::vector<POINT> pixels;
  std::vector<DOTPLACE> dots;
};

void BM_LiveCurveRepaint(benchmark::State& state)
{
  CurveInput& in = BenchInput<CurveInput>();
  SetAppState(&in.ws.app);
  CLiveStep step;
  const int colour = static_cast<int>(in.ws.app.m_crForeColor);
  RunAgainstReference(
    state,
    [&] {
      step.TakeForRepaint();
      if (!PaintCurvePiece(in.ws.layer, colour, in.points.data(), static_cast<int>(in.points.size()), kPen, FALSE,
                           FALSE, FALSE, &step))
      {
        state.SkipWithError("the curve was not painted");
        return false;
      }
      return true;
    },
    [&] {
      for (const SCANRUN& s : in.spans)
        g_paintContext.FillSpan(&in.ws.layer, 0x60A030, std::min(s.x1, s.x2), s.y, std::abs(s.x2 - s.x1));
    });
  step.Take();
  state.counters["pixels"] = static_cast<double>(in.pixels.size());
}

void BM_LiveDotRowRepaint(benchmark::State& state)
{
  CurveInput& in = BenchInput<CurveInput>();
  SetAppState(&in.ws.app);
  in.ws.app.m_bSquareTip = TRUE;
  CLiveStep step;
  RunAgainstReference(
    state,
    [&] {
      step.TakeForRepaint();
      if (!StampDotsAlongCurve(in.ws.layer, in.points.data(), static_cast<int>(in.points.size()), DOTROW{}, FALSE,
                               kPen, &step))
      {
        state.SkipWithError("the row was not stamped");
        return false;
      }
      return true;
    },
    [&] {
      for (const DOTPLACE& d : in.dots)
      {
        const POINT p = in.pixels[static_cast<std::size_t>(d.nIndex)];
        for (int r = 0; r < d.nSize; ++r)
          g_paintContext.FillSpan(&in.ws.layer, 0x60A030, p.x - d.nSize / 2, p.y - d.nSize / 2 + r, d.nSize);
      }
    });
  step.Take();
  in.ws.app.m_bSquareTip = FALSE;
  state.counters["dots"] = static_cast<double>(in.dots.size());
}

// Where the repaint's time goes: the rasteriser (the spans of the curve), the
// undo save (the layout of the undo area and the copies of its rows) and
// the undo that takes the paint back, each as a counter over the time of
// filling the spans, the part the reference does too.
void BM_LiveCurveRepaintParts(benchmark::State& state)
{
  CurveInput& in = BenchInput<CurveInput>();
  SetAppState(&in.ws.app);
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  double raster = 0, save = 0, fill = 0, take = 0;
  std::vector<SCANRUN> spans(in.spans.size() * 2 + 1024);
  CLiveStep step;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    CPathRaster pr;
    if (pr.RasterizeCurve(in.points.data(), static_cast<int>(in.points.size()), kPen, FALSE, FALSE, spans.data(),
                          static_cast<int>(spans.size())) != TR_SUCCESS)
    {
      state.SkipWithError("the curve was not rasterised");
      break;
    }
    const auto t1 = Clock::now();
    step.Begin();
    const BOOL whole = SaveSpansArea(spans.data(), pr.m_nOut, RECT{3, 3, 3, 3});
    if (!step.End(whole))
    {
      state.SkipWithError("the undo area was not saved");
      break;
    }
    const auto t2 = Clock::now();
    for (int i = 0; i < pr.m_nOut; ++i)
      g_paintContext.FillSpan(&in.ws.layer, 0x3060A0, spans[i].x1, spans[i].y, spans[i].x2 - spans[i].x1);
    const auto t3 = Clock::now();
    step.TakeForRepaint();
    const auto t4 = Clock::now();
    raster += seconds(t0, t1);
    save += seconds(t1, t2);
    fill += seconds(t2, t3);
    take += seconds(t3, t4);
    state.SetIterationTime(seconds(t0, t4));
  }
  if (fill > 0)
  {
    state.counters["raster"] = raster / fill;
    state.counters["save"] = save / fill;
    state.counters["take"] = take / fill;
  }
}

} // namespace

BENCHMARK(BM_LiveCurveRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LiveDotRowRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LiveCurveRepaintParts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
