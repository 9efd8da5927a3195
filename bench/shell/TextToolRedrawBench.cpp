// Repaints of a full-HD design view at zoom 1 on a 24-bit 8000 x 6000
// design while the text tool is active on a 40-character line: each frame
// composes the layer into the screen buffer, blits it into the view's back
// buffer and runs the tool's view-draw hook with modes 0 and 1, which lays
// the line out again and draws the box and the green preview in XOR. The
// reference, in the same run after each frame, is the same view's redraw
// without a tool (compose and blit). "ratio" is the repaint with the tool
// over the one without; "fps" the repaints with the tool per second on one
// core; "layouts" the layouts per repaint. Goal: 30 fps or more with the
// tool.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "bench/support/OffscreenViewHost.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/gui/Dc.h"
#include "design/ViewCompose.h"
#include "tools/text/TextTool.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kClientWidth = 1920;
constexpr int kClientHeight = 1080;
constexpr int kWidth = 8000, kHeight = 6000;
const char* const kLine = "The quick brown fox jumps over a lazy cat";

// The view's client centre shows the design's centre.
constexpr POINT kViewOrigin = {kWidth / 2 - kClientWidth / 2, kHeight / 2 - kClientHeight / 2};

struct TextViewInput : COffscreenView
{
  TextViewInput() : COffscreenView(kClientWidth, kClientHeight, kViewOrigin)
  {
    StartBenchTileMemory();
    layer.Create(kWidth, kHeight, 24, 0xFFFFFF);
    layer.m_nDpi = 150;
    // Every row written, so no tile is blank.
    const int bpp = layer.GetBytesPerPixel();
    std::vector<BYTE> base(static_cast<std::size_t>(kWidth + 256) * bpp);
    for (std::size_t i = 0; i < base.size(); ++i)
      base[i] = static_cast<BYTE>(i * 7 + i / 997);
    for (int y = 0; y < kHeight; ++y)
      layer.WriteRow(base.data() + static_cast<std::size_t>(y % 256) * bpp, y);
    Show();
  }
};

void BM_TextToolRepaint(benchmark::State& state)
{
  TextViewInput& in = BenchInput<TextViewInput>();
  CAppState& app = AppState();
  std::vector<CTiledImage*> layers = {&in.layer};
  COMPOSEINPUT compose;
  compose.geo.nZoom = 1;
  compose.geo.cx = kClientWidth;
  compose.geo.cy = kClientHeight;
  compose.geo.hpos = kWidth / 2;
  compose.geo.vpos = kHeight / 2;
  compose.area = {0, 0, kClientWidth, kClientHeight};
  compose.layers = &layers;
  compose.nActive = 0;
  compose.visible = {0};
  compose.nLayerMode = 1;
  struct
  {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } bmi{};
  CDC screen(&in.surface);
  const auto redraw = [&] {
    COMPOSEOUTPUT out;
    if (ComposeLayers(compose, &bmi.header, bmi.colors, app, &out) != 0)
      return false;
    screen.SetDIBitsToDevice(out.vis.left, out.vis.top, bmi.header.biWidth, bmi.header.biHeight, 0, 0, 0,
                             bmi.header.biHeight, app.m_pScreenBuf, reinterpret_cast<BITMAPINFO*>(&bmi),
                             DIB_RGB_COLORS);
    return true;
  };

  g_paintContext.DeleteCurrentTool();
  auto* tool = new CTextTool;
  g_paintContext.m_pTool = tool;
  std::strcpy(tool->m_logFont.lfFaceName, "Arial");
  tool->m_logFont.lfHeight = -24;
  tool->m_strText = kLine;
  COstrelView* view = in.host.GetActiveView();
  redraw();
  tool->OnViewDraw(0, view, &screen);
  tool->OnKeyDown('D', 0, 0);
  if (!tool->m_bActive || tool->m_aPreview.empty())
  {
    state.SkipWithError("the line does not lay out");
    return;
  }
  long long frames = 0;
  const int layoutsBefore = tool->m_nLayouts;
  const double seconds = RunAgainstReference(
    state,
    [&] {
      if (!redraw())
      {
        state.SkipWithError("nothing composed");
        return false;
      }
      tool->OnViewDraw(0, view, &screen);
      tool->OnViewDraw(1, view, &screen);
      ++frames;
      return true;
    },
    [&] { redraw(); });
  if (seconds > 0)
    state.counters["fps"] = static_cast<double>(frames) / seconds;
  // Each repaint lays the line out again: 1.
  if (frames > 0)
    state.counters["layouts"] = static_cast<double>(tool->m_nLayouts - layoutsBefore) / static_cast<double>(frames);
  g_paintContext.DeleteCurrentTool();
}

} // namespace

BENCHMARK(BM_TextToolRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);
