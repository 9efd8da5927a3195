// The brushes' two heavy paths against a plain blend loop over the same
// pixels in the same run (counter "ratio", goal 3 or less):
// - the soft brush's commit of a 2000-pixel straight stroke at diameter 200
//   on a 24-bit layer: stamping the dabs into the coverage and composing it;
//   the reference reads every row of the stroke rectangle, blends it towards
//   the paint colour by a fixed strength and writes it back;
// - the spray's dab of 200 x 200; the reference blends the same square the
//   same way. Counter "dabs_per_s": the goal is 200 or more (one dab per
//   mouse event at 200 events a second on one core).
// - a long diagonal stroke of the soft brush (999 points, diameter 200)
//   across a 10000 x 10000 8-bit design: counters "coverage_bytes" (what
//   the stroke's coverage held at its peak) and "rect_bytes" (its whole
//   rectangle, which one coverage buffer would take); the goal is a
//   coverage of a tenth of the rectangle or less.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "bench/brushes/BlendLoop.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/SprayTool.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// A design document without a selection.
class CBrushBenchHost : public CPaintHost, public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }
  SELECTIONSTATE m_state;
};

struct Workspace
{
  Workspace()
  {
    StartBenchTileMemory();
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_nPenWidth = 200;
    app.m_nPenOpacity = 100;
    app.m_crForeColor = 0x2040C0;
    SetAppState(&app);
    layer.Create(2600, 600, 24, 0x808080);
    for (int y = 0; y < 600; ++y)
      layer.FillRowSpan(0x808080, y, 0, 2600);
  }
  ~Workspace() { SetAppState(nullptr); }
  CBrushBenchHost host;
  CAppState app;
  CTiledImage layer;
};

void BM_SoftBrushStroke(benchmark::State& state)
{
  Workspace ws;
  CPenBrushTool tool;
  std::vector<BRUSHPOINT> points;
  for (int x = 300; x <= 2300; x += 25)
    points.push_back({x, 300, 255});
  std::vector<BYTE> row;
  RECT r{};
  RunAgainstReference(
      state,
      [&] {
        tool.StampStroke(points);
        r = tool.StrokeRect();
        tool.Composite(&ws.layer);
        return true;
      },
      [&] { BlendRect(ws.layer, r, row); });
}

void BM_SprayDab200(benchmark::State& state)
{
  Workspace ws;
  CSprayTool tool;
  tool.m_nWidth = tool.m_nHeight = 200;
  tool.BuildProfile(200);
  std::vector<BYTE> row;
  long dabs = 0;
  int x = 200;
  const double job = RunAgainstReference(
      state,
      [&] {
        for (int k = 0; k < 20; ++k)
          tool.PaintDab(&ws.layer, 0x2040C0, x + 10 * k, 300, 1.0, 1.0);
        return true;
      },
      [&] {
        for (int k = 0; k < 20; ++k)
          BlendRect(ws.layer, x + 10 * k - 100, 200, 200, 200, row);
      },
      [&] {
        x = x >= 2000 ? 200 : x + 200;
        dabs += 20;
      });
  if (job > 0)
    state.counters["dabs_per_s"] = dabs / job;
}
// The big design of the diagonal stroke, built once.
struct BigDesign
{
  BigDesign()
  {
    StartBenchTileMemory();
    layer.Create(10000, 10000, 8, 0x80);
    for (int y = 0; y < 10000; ++y)
      layer.FillRowSpan(0x80, y, 0, 10000);
    for (int i = 0; i < 256; ++i)
      layer.m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  CTiledImage layer;
};

void BM_SoftBrushLongDiagonal(benchmark::State& state)
{
  CTiledImage& layer = BenchInput<BigDesign>().layer;
  Workspace ws;
  CPenBrushTool tool;
  std::vector<BRUSHPOINT> points;
  for (int i = 0; i < CPenBrushTool::kMaxPoints; ++i)
  {
    const int at = 100 + i * 9800 / (CPenBrushTool::kMaxPoints - 1);
    points.push_back({at, at, 255});
  }
  double coverage = 0, rect = 0;
  for (auto _ : state)
  {
    tool.StampStroke(points);
    coverage = static_cast<double>(tool.CoverageBytes());
    const RECT r = tool.StrokeRect();
    rect = static_cast<double>(r.right - r.left) * static_cast<double>(r.bottom - r.top);
    tool.Composite(&layer);
  }
  state.counters["coverage_bytes"] = coverage;
  state.counters["rect_bytes"] = rect;
}
} // namespace

BENCHMARK(BM_SoftBrushLongDiagonal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SoftBrushStroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SprayDab200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
