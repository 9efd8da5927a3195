// The box tools against a plain loop over the same pixels in the same run
// (counter "ratio", goal 3 or less):
// - a clone pen commit of 2000 positions with a 200 x 200 soft elliptic box
//   on a 24-bit layer; the reference blends each position's box.
// - smudge moves of 15 pixels (5 dab steps each) at diameter 200 on a 24-bit
//   layer; the reference blends each step's dab square. Counter
//   "moves_per_s": the goal is 200 or more (200 mouse events a second on
//   one core).
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/brushes/BlendLoop.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tools/brushes/CopyPenTool.h"
#include "tools/brushes/SmudgeTool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
struct Workspace
{
  Workspace() : host(&layer)
  {
    StartBenchTileMemory();
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_nPenWidth = 200;
    app.m_nPenOpacity = 60;
    app.AllocateScreenBuffer(1 << 22);
    SetAppState(&app);
    layer.Create(2600, 900, 24, 0x808080);
    for (int y = 0; y < 900; ++y)
      for (int x = 0; x < 2600; x += 50)
        layer.FillRowSpan(static_cast<DWORD>(x * 0x010203 + y), y, x, 50);
  }
  ~Workspace()
  {
    g_paintContext.DeleteCurrentTool();
    SetAppState(nullptr);
  }
  CTiledImage layer;
  COneLayerBenchHost host;
  CAppState app;
};

using Clock = std::chrono::steady_clock;

void BM_CopyPenCommit2000(benchmark::State& state)
{
  Workspace ws;
  auto* tool = new CCopyPenTool;
  g_paintContext.m_pTool = tool;
  tool->m_nBoxW = tool->m_nBoxH = 200;
  tool->m_ptOffset = {150, 40};
  std::vector<POINT> points(2000);
  for (int i = 0; i < 2000; ++i)
    points[i] = {400 + i, 450 + (i % 200) - 100};
  std::vector<BYTE> row;
  double job = 0, reference = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    tool->Commit(&ws.layer, points);
    const auto t1 = Clock::now();
    for (const POINT& p : points)
      BlendRect(ws.layer, static_cast<int>(p.x) - 100, static_cast<int>(p.y) - 100, 200, 200, row);
    const auto t2 = Clock::now();
    ws.app.m_undo.Clear();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    job += seconds;
    reference += std::chrono::duration<double>(t2 - t1).count();
  }
  if (reference > 0)
    state.counters["ratio"] = job / reference;
}

void BM_SmudgeMoves200(benchmark::State& state)
{
  Workspace ws;
  auto* tool = new CSmudgeTool;
  g_paintContext.m_pTool = tool;
  tool->m_nDiameter = 200;
  tool->m_nHardness = 40;
  tool->BuildProfile();
  std::vector<BYTE> row;
  double job = 0, reference = 0;
  long moves = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    for (int k = 0; k < 100; ++k)
      tool->Move(&ws.layer, {300 + 15 * k, 450}, {315 + 15 * k, 452}, 255, 255);
    const auto t1 = Clock::now();
    for (int k = 0; k < 100; ++k)
      for (int s = 0; s < 5; ++s)
        BlendRect(ws.layer, 200 + 15 * k + 3 * s, 350, 200, 200, row);
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    job += seconds;
    reference += std::chrono::duration<double>(t2 - t1).count();
    moves += 100;
  }
  if (reference > 0)
    state.counters["ratio"] = job / reference;
  if (job > 0)
    state.counters["moves_per_s"] = moves / job;
}
} // namespace

BENCHMARK(BM_CopyPenCommit2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SmudgeMoves200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
