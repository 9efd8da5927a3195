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
#include "bench/ReferenceTiming.h"
#include "bench/brushes/BlendLoop.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tools/brushes/CopyPenTool.h"
#include "tools/brushes/SmudgeTool.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
struct Workspace : COneLayerWorkspace
{
  Workspace() : COneLayerWorkspace(2600, 900)
  {
    app.m_nPenOpacity = 60;
    for (int y = 0; y < 900; ++y)
      for (int x = 0; x < 2600; x += 50)
        layer.FillRowSpan(static_cast<DWORD>(x * 0x010203 + y), y, x, 50);
  }
};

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
  RunAgainstReference(
      state,
      [&] {
        tool->Commit(&ws.layer, points);
        return true;
      },
      [&] {
        for (const POINT& p : points)
          BlendRect(ws.layer, static_cast<int>(p.x) - 100, static_cast<int>(p.y) - 100, 200, 200, row);
      },
      [&] { ws.app.m_undo.Clear(); });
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
  long moves = 0;
  const double job = RunAgainstReference(
      state,
      [&] {
        for (int k = 0; k < 100; ++k)
          tool->Move(&ws.layer, {300 + 15 * k, 450}, {315 + 15 * k, 452}, 255, 255);
        return true;
      },
      [&] {
        for (int k = 0; k < 100; ++k)
          for (int s = 0; s < 5; ++s)
            BlendRect(ws.layer, 200 + 15 * k + 3 * s, 350, 200, 200, row);
      },
      [&] { moves += 100; });
  if (job > 0)
    state.counters["moves_per_s"] = moves / job;
}
} // namespace

BENCHMARK(BM_CopyPenCommit2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SmudgeMoves200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
