// Redrawing the outline process tool's paste frame with the outline preview
// of a .VEC file of about 200,000 segments, as every step of a drag does:
// the frame and its handles in NOT and the file's outlines in XOR, drawn by
// the tool onto a full-HD view's back buffer (the platform's DC over a
// QImage). As in a drag, the redraws take turns: one draws the outlines from
// the file, the next erases them from the lines the tool holds. The reference, in the same run on the same buffer, draws the same
// lines from a list in memory with the same pen and XOR, handed to the DC as
// the same polylines in one call: the redraw's cost beyond the drawing itself
// is reading and mapping the file, and the frame. "ratio" is the
// frame's redraw over the reference; "redraws_per_s" the frame's redraws per
// second on one core; "segments" the file's. Goals: 30 redraws per second or
// more, ratio 2 or less.
#if __has_include("platform/gui/Dc.h")
#include "bench/BenchFolder.h"
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "bench/support/OffscreenViewHost.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineEntry.h"
#include "tools/text/OutlinePolylines.h"
#include "tools/text/OutlineProcessTool.h"
#include "tools/text/VecFile.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kClientWidth = 1920;
constexpr int kClientHeight = 1080;
// Cells of 5 x 5 pixels in eight colours: their borders trace to about
// 200,000 polygon segments.
constexpr int kCell = 5;
constexpr int kLayerWidth = 2200, kLayerHeight = 1320;
// The frame at 0.8 of the layer fits the client area.
constexpr double kFrameScale = 0.8;

struct FrameInput : COffscreenView
{
  FrameInput() : COffscreenView(kClientWidth, kClientHeight)
  {
    StartBenchTileMemory();
    layer.Create(kLayerWidth, kLayerHeight, 8, 0);
    std::mt19937 rng(71);
    std::vector<BYTE> cells(static_cast<std::size_t>(kLayerWidth / kCell + 1));
    std::vector<BYTE> row(static_cast<std::size_t>(kLayerWidth));
    for (int y = 0; y < kLayerHeight; ++y)
    {
      if (y % kCell == 0)
        for (BYTE& c : cells)
          c = static_cast<BYTE>(rng() % 8);
      for (int x = 0; x < kLayerWidth; ++x)
        row[static_cast<std::size_t>(x)] = cells[static_cast<std::size_t>(x / kCell)];
      layer.WriteRow(row.data(), y);
    }
    surface.fill(Qt::gray);
    Show();
    folder = BenchFolder() + "/";
    COutlineEngine engine;
    int colours[2] = {0, 0};
    engine.m_pImage = &layer;
    engine.m_pColors = colours;
    ok = OutlineTraceToFile(engine, (folder + "FRAME.VEC").c_str(), 0, 3, 100, 1, 45, 1.5, 0, 0, kLayerWidth,
                            kLayerHeight) == 0;
    if (FILE* f = std::fopen((folder + "FRAME.VEC").c_str(), "rb"))
    {
      int records = 0;
      ReadVectorFileCounts(f, &records, &segments);
      std::fclose(f);
    }
  }
  std::string folder;
  bool ok = false;
  int segments = 0;
};

void BM_OutlinePasteFrameRedraw(benchmark::State& state)
{
  FrameInput& in = BenchInput<FrameInput>();
  if (!in.ok)
  {
    state.SkipWithError("the vector file was not traced");
    return;
  }
  g_paintContext.DeleteCurrentTool();
  auto* tool = new COutlineProcessTool;
  g_paintContext.m_pTool = tool;
  tool->m_data.m_strFolder = in.folder;
  tool->m_data.m_strVecName = "FRAME.VEC";
  tool->m_data.m_nMode = 9;
  tool->m_frame.Setup(0, 0, kLayerWidth, kLayerHeight, kFrameScale, kLayerWidth, kLayerHeight);
  tool->m_frame.MoveBy(60, 10);
  tool->m_frame.Turn(0.1); // a turned frame: no line runs along the pixels

  // The same lines, collected once as the polylines the preview hands to
  // the view's DC, for the reference.
  std::vector<POINT> points;
  std::vector<int> counts;
  std::size_t lines = 0;
  {
    const FRAMECLIENT c = tool->m_frame.Client([](POINT p) { return p; });
    FILE* f = std::fopen((in.folder + "FRAME.VEC").c_str(), "rb");
    COutlinePolylines join;
    join.Begin([&](const POINT* p, const int* n, int count) {
      for (int i = 0; i < count; p += n[i++])
      {
        points.insert(points.end(), p, p + n[i]);
        counts.push_back(n[i]);
      }
    });
    DrawVectorFile(f, c.p0.x, c.p0.y, c.p1.x, c.p1.y, c.p2.x, c.p2.y, 1, [&](int x1, int y1, int x2, int y2) {
      join.Line(x1, y1, x2, y2);
      ++lines;
    });
    join.End();
    std::fclose(f);
  }
  long long redraws = 0;
  const double seconds = RunAgainstReference(
    state,
    [&] {
      tool->DrawFrame();
      ++redraws;
      return true;
    },
    [&] {
      CDC* ref = in.host.GetViewDC(nullptr, R2_XORPEN, in.host.GetRubberBandColor());
      in.host.DrawDCPolylines(ref, points.data(), counts.data(), static_cast<int>(counts.size()));
      in.host.ReleaseViewDC(nullptr, ref);
    });
  if (seconds > 0)
    state.counters["redraws_per_s"] = static_cast<double>(redraws) / seconds;
  state.counters["segments"] = in.segments;
  state.counters["lines"] = static_cast<double>(lines);
  g_paintContext.DeleteCurrentTool();
}

} // namespace

BENCHMARK(BM_OutlinePasteFrameRedraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
