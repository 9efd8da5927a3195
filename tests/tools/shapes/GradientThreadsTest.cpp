// The linear renderers laid on several threads: each tile block starts its
// jitter where the blocks before it leave the sequence, so the layer and the
// generator state after are those of one thread.
#include "tools/shapes/Gradient.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kW = 157, kH = 93;

struct LINEARCASE
{
  int bits;
  int sepType; // 2: the template's palette-range renderer on 8 bits
  int style;
  int command;
  int opacity;
  bool masked;
};

struct RUNRESULT
{
  GradientResult result;
  std::vector<BYTE> bytes;
  int state;
};

class GradientThreadsTest : public ::testing::Test
{
protected:
  // One render of the case on a fresh layer of 10 x 12 blocks (the last of
  // each way narrower), the generator seeded alike; Esc at the given step of
  // the progress, or none.
  RUNRESULT Run(const LINEARCASE& c, int threads, int escAt)
  {
    auto layer = std::make_unique<CTiledImage>();
    layer->AllocateTiles(kW, kH, c.bits, 2, 16, 4);
    auto pattern = MakeFixture(c.bits, kW, kH);
    layer->CopyPixelsFrom(pattern.get(), FALSE);
    layer->m_nSepType = c.sepType;
    m_bench.SetLayers({layer.get()});
    CAppState& app = m_bench.App();
    app.m_crForeColor = RGB(200, 30, 10);
    app.m_crBackColor = RGB(20, 90, 240);
    app.m_nForeIndex = 40;
    if (c.masked)
    {
      // Every mask value the renderers tell apart: shut, open and partly open.
      auto mask = std::make_unique<CTiledImage>();
      mask->AllocateTiles(120, 70, 8, 1, 32, 8);
      std::vector<BYTE> row(120);
      for (int y = 0; y < 70; ++y)
      {
        for (int x = 0; x < 120; ++x)
        {
          const int k = (x * 7 + y * 13) % 5;
          row[static_cast<std::size_t>(x)] = static_cast<BYTE>(k == 0 ? 0 : k == 1 ? 128 : 255);
        }
        mask->WriteRow(row.data(), y);
      }
      m_bench.Host().SetSelection(std::move(mask), RECT{5, 7, 125, 77});
      app.m_bRegionValid = TRUE;
    }
    else
    {
      m_bench.Host().ClearSelection();
      app.m_bRegionValid = FALSE;
    }
    m_bench.Progress().m_nEscAt = escAt;
    m_bench.Progress().m_nSteps = 0;
    GRADIENTSETTINGS s;
    s.nDither = 3;
    s.nStyle = c.style;
    s.nCommand = c.command;
    s.nOpacity = c.opacity;
    s.nPaletteBegin = 20;
    s.nPaletteLen = 100;
    s.curve = {{0, 0}, {40, 70}, {100, 100}};
    s.pTemplate = m_template.get();
    g_paintContext.SeedRandom(19);
    RUNRESULT r;
    r.result = RenderLinearGradient(*layer, s, {-7, 11}, {140, 80}, ChooseGradientRenderer(s, *layer), threads);
    r.bytes = ImageBytes(*layer);
    r.state = g_paintContext.m_nRandState;
    m_bench.SetLayers({});
    return r;
  }
  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_template = MakeFixture(8, 23, 17);
};
} // namespace

TEST_F(GradientThreadsTest, ThreadedRenderEqualsOneThread)
{
  const LINEARCASE cases[] = {
      // 24-bit Gradient: the full-opacity copy, a blend, Darken and a mask.
      {24, 0, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 100, false},
      {24, 0, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 60, false},
      {24, 0, GRADIENT_STYLE_GRADIENT, GRADIENT_DARKEN, 100, true},
      {24, 0, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 100, true},
      // Indexed Gradient, and the three Template renderers (two draws a
      // pixel on indexed layers), open and masked.
      {8, 0, GRADIENT_STYLE_GRADIENT, GRADIENT_LIGHTEN, 80, false},
      {8, 0, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 100, true},
      {24, 0, GRADIENT_STYLE_TEMPLATE, GRADIENT_OVERLAID, 70, true},
      {8, 0, GRADIENT_STYLE_TEMPLATE, GRADIENT_OVERLAID, 100, false},
      {8, 2, GRADIENT_STYLE_TEMPLATE, GRADIENT_DARKEN, 90, true},
  };
  for (const LINEARCASE& c : cases)
  {
    const std::string what = std::to_string(c.bits) + " bits, style " + std::to_string(c.style) + ", command " +
                             std::to_string(c.command) + (c.masked ? ", masked" : "");
    const RUNRESULT one = Run(c, 1, 0);
    ASSERT_EQ(one.result, GradientResult::Drawn) << what;
    for (int threads : {2, 5})
    {
      const RUNRESULT many = Run(c, threads, 0);
      ASSERT_EQ(many.result, GradientResult::Drawn) << what;
      EXPECT_EQ(many.bytes, one.bytes) << what << ", " << threads << " threads";
      EXPECT_EQ(many.state, one.state) << what << ", " << threads << " threads";
    }
  }
}

// Esc lays the bands before the one it came at, however many threads lay
// them: at the first band, inside the first group of bands and in a later one.
TEST_F(GradientThreadsTest, EscLaysTheBandsBeforeItAsOneThreadDoes)
{
  const LINEARCASE c{24, 0, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 60, true};
  for (int escAt : {1, 3, 8})
  {
    const RUNRESULT one = Run(c, 1, escAt);
    ASSERT_EQ(one.result, GradientResult::UserBreak) << escAt;
    const RUNRESULT many = Run(c, 3, escAt);
    ASSERT_EQ(many.result, GradientResult::UserBreak) << escAt;
    EXPECT_EQ(many.bytes, one.bytes) << escAt;
    EXPECT_EQ(many.state, one.state) << escAt;
  }
}
