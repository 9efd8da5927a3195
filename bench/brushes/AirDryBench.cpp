// The air brush's dabs and the dry pen's stroke against a plain loop over
// the same pixels in the same run (counter "ratio", goal 3 or less):
// - a Randomize Dots dab of 400 x 400 (density 4 Airbrush, dots of 3) and a
//   Template Dots dab of 400 x 400 (the sand texture, and a template under
//   the radial curve) on a 24-bit layer; the reference reads every row of
//   the dab's rectangle, blends it towards the paint colour and writes it
//   back. Counter "dabs_per_s": the goal is 200 or more (one dab per mouse
//   event at 200 events a second on one core).
// - a dry pen stroke 2000 pixels long at width 200 (Gradient); the
//   reference blends the stroke's rectangle the same way.
#include "bench/BenchInput.h"
#include "bench/brushes/BlendLoop.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/ProgramRandom.h"
#include "imaging/TiledImage.h"
#include "tools/brushes/AirBrushTool.h"
#include "tools/brushes/DryPenTool.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
struct Workspace : COneLayerWorkspace
{
  Workspace() : COneLayerWorkspace(2600, 700)
  {
    app.m_crForeColor = 0x2040C0;
    for (int y = 0; y < 700; ++y)
      layer.FillRowSpan(0x808080, y, 0, 2600);
  }
};

// kind 0: Randomize Dots; 1: sand texture; 2: template.
void BM_AirBrushDab400(benchmark::State& state)
{
  Workspace ws;
  auto* tool = new CAirBrushTool;
  g_paintContext.m_pTool = tool;
  tool->m_nWidth = tool->m_nHeight = 400;
  tool->m_dots.m_nDensity = 4;
  tool->m_dots.m_nSize = 3;
  tool->m_nPaint = 0x2040C0;
  const int kind = static_cast<int>(state.range(0));
  if (kind == 2)
  {
    // A made template: every third pixel dark.
    auto made = std::make_unique<CTiledImage>();
    made->Create(97, 89, 8, 0);
    for (int y = 0; y < 89; ++y)
      for (int x = 0; x < 97; ++x)
        made->SetPixel(x, y, (x + y) % 3 == 0 ? 1u : 0u);
    tool->SetTexture(std::move(made));
    tool->m_template.m_bCustom = TRUE;
  }
  tool->RebuildRadialTable();
  ProgramRandom().Seed(1);
  std::vector<BYTE> row;
  long dabs = 0;
  int x = 300;
  const double job = RunAgainstReference(
      state,
      [&] {
        for (int k = 0; k < 10; ++k)
        {
          if (kind == 0)
            tool->SprayRandomDots(&ws.layer, x + 10 * k - 200, 150, x + 10 * k + 200, 550, 0, 4, 4, 3, 0);
          else if (kind == 1)
            tool->PaintTextureDab(&ws.layer, x + 10 * k, 350);
          else
            tool->PaintTemplateDab(&ws.layer, x + 10 * k, 350);
        }
        return true;
      },
      [&] {
        for (int k = 0; k < 10; ++k)
          BlendRect(ws.layer, x + 10 * k - 200, 150, 400, 400, row);
      },
      [&] {
        x = x >= 2000 ? 300 : x + 200;
        dabs += 10;
      });
  if (job > 0)
    state.counters["dabs_per_s"] = dabs / job;
}

void BM_DryPenStroke2000(benchmark::State& state)
{
  Workspace ws;
  auto* tool = new CDryPenTool;
  g_paintContext.m_pTool = tool;
  tool->m_nWidth = 200;
  tool->m_paint.m_nDither = 0;
  tool->m_points = {{300, 350}, {1300, 330}, {2300, 360}};
  const RECT r = CDryPenStroke::Bounds(tool->m_points.data(), 3, 200, tool->m_paint.m_shape);
  std::vector<BYTE> row;
  RunAgainstReference(
      state,
      [&] {
        tool->m_stroke.Paint(&ws.layer, tool->m_points.data(), 3, 200, tool->m_paint, tool);
        return true;
      },
      [&] { BlendRect(ws.layer, r, row); });
}
} // namespace

BENCHMARK(BM_AirBrushDab400)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DryPenStroke2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
