// Random scripts for the block, ellipse, polygon and star tools at 1:1, 2:1
// and 1:2 on 8- and 24-bit layers: every change to the layer is one undo step
// that puts it back byte for byte (so nothing changed outside what was
// saved), and no feedback stays on screen once the tool ends.
#include "tools/shapes/BlockTool.h"
#include "tools/shapes/EllipseTool.h"
#include "tools/shapes/PolygonTools.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

namespace
{
// The suite's first parameter, 0 to 3, indexes both kTools and the kNames table in Name(), so the
// order here, there and in kTools must agree. A new tool also needs a case in StartTool.
enum Kind { Block, Ellipse, Polygon, Star };

struct TOOLCASE
{
  Kind kind;
  const char* keys; // the tool's keys the scripts press
};

// The Polygon literal is split after \x1b because E and F are hex digits and would be read as part
// of the escape. X is not one, so the Star row needs no split.
const TOOLCASE kTools[] = {
  {Block, " \x10"},
  {Ellipse, " ORD0"},
  {Polygon, " \x1b" "EFGH"},
  {Star, " \x1bX123456789ABEFGIJ0"},
};

class ShapeToolsPropertyTest : public ::testing::TestWithParam<std::tuple<int, int, int>>
{
};

void StartTool(CToolBench& bench, Kind kind)
{
  switch (kind)
  {
  case Block: bench.Start<CBlockTool>(690); break;
  case Ellipse: bench.Start<CEllipseTool>(32946); break;
  case Polygon: bench.Start<CPolygonTool>(32963); break;
  case Star: bench.Start<CStarTool>(32964); break;
  }
}

TEST_P(ShapeToolsPropertyTest, EveryChangeIsOneExactUndoStepAndTheScreenEndsClean)
{
  const auto [toolIndex, zoom, bits] = GetParam();
  const TOOLCASE& tc = kTools[toolIndex];
  // Counted over all four seeds, so that scripts which never paint cannot pass unnoticed.
  int changes = 0;
  for (unsigned seed = 1; seed <= 4; ++seed)
  {
    CToolBench bench;
    auto layer = MakeFixture(bits, 90, 70);
    bench.SetLayers({layer.get()});
    bench.SetView(zoom, 45, 35);
    // The thick pens build their outlines in the screen-sized scratch buffer.
    std::vector<BYTE> scratch(4 << 20);
    bench.App().m_pScreenBuf = scratch.data();
    bench.App().m_nScreenBufSize = static_cast<int>(scratch.size());
    StartTool(bench, tc.kind);
    if (tc.kind == Block)
    {
      auto* block = static_cast<CBlockTool*>(g_paintContext.m_pTool);
      block->m_nBlockWidth = 12;
      block->m_nBlockHeight = 9;
    }
    else if (tc.kind == Ellipse)
    {
      auto* e = static_cast<CEllipseTool*>(g_paintContext.m_pTool);
      e->m_nEllipseWidth = 40;
      e->m_nEllipseHeight = 24;
    }
    // The seed depends only on the loop and the parameters, so a reported seed and step come up
    // again on a rerun. The int part may be negative: tool 0 at zoom -2 with 8 bits gives -2,
    // which wraps in the unsigned sum to 7919 - 2 = 7917 for seed 1.
    std::mt19937 rng(seed * 7919u + static_cast<unsigned>(toolIndex * 31 + zoom * 5 + bits));
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The range is wider than the 90 x 70 layer, so gestures also start or end off it.
    const auto point = [&] { return POINT{pick(200), pick(160)}; };
    for (int step = 0; step < 40; ++step)
    {
      CAppState& app = bench.App();
      // Widths run from 1 to 1 + 3 * 5 = 16; a zero from either factor gives 1, so thin pens are
      // frequent.
      app.m_nPenWidth = 1 + pick(4) * pick(6);
      app.m_nPenOpacity = pick(3) == 0 ? 50 : 100;
      app.m_bSquareTip = pick(2);
      app.m_nForeIndex = pick(256);
      app.m_nBackIndex = pick(256);
      app.m_crForeColor = static_cast<COLORREF>(rng() & 0xFFFFFF);
      app.m_crBackColor = static_cast<COLORREF>(rng() & 0xFFFFFF);
      const CUndoCheck before(*layer);
      const std::vector<BYTE> bytes = ImageBytes(*layer);
      Script s;
      if (pick(3) == 0)
        s.Ctrl();
      if (pick(4) == 0)
        s.Shift();
      const POINT a = point(), b = point();
      // 4 and 5 both reach the default, so a third of the steps press a key.
      switch (pick(6))
      {
      case 0: s.Move(static_cast<int>(a.x), static_cast<int>(a.y)); break;
      case 1: s.Click(a); break;
      case 2: s.Drag(a, b, 1 + pick(5)); break;
      case 3:
        s.RDown(static_cast<int>(a.x), static_cast<int>(a.y)).Move(static_cast<int>(b.x), static_cast<int>(b.y));
        s.RUp(static_cast<int>(b.x), static_cast<int>(b.y));
        break;
      default:
      {
        const std::string keys = tc.keys;
        s.Key(static_cast<unsigned char>(keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))]));
        break;
      }
      }
      bench.Play(s);
      // A single Undo has to restore everything; a gesture that left two steps would still differ
      // here. As each change is taken back at once, every script step starts from the same pixels.
      if (ImageBytes(*layer) != bytes)
      {
        ++changes;
        ASSERT_EQ(app.m_undo.Undo(), 0) << "seed " << seed << " step " << step;
        ASSERT_TRUE(before.Restored()) << "seed " << seed << " step " << step << ": " << before.Difference();
      }
    }
    // Ending the tool must come before the screen check, since feedback may still be showing while
    // it runs.
    g_paintContext.DeleteCurrentTool();
    EXPECT_TRUE(bench.Canvas().Clean()) << "seed " << seed << "\n" << bench.Canvas().Dump();
  }
  EXPECT_GT(changes, 0) << "the scripts painted something to take back";
}

std::string Name(const ::testing::TestParamInfo<std::tuple<int, int, int>>& info)
{
  static const char* const kNames[] = {"Block", "Ellipse", "Polygon", "Star"};
  const int zoom = std::get<1>(info.param);
  // Test names may hold only letters, digits and underscores, so a minus becomes "m": (2, -2, 24)
  // gives "Polygon_zoomm2_24bit".
  return std::string(kNames[std::get<0>(info.param)]) + "_zoom" + (zoom < 0 ? "m" : "") + std::to_string(std::abs(zoom)) +
         "_" + std::to_string(std::get<2>(info.param)) + "bit";
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShapeToolsPropertyTest,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3), ::testing::Values(1, 2, -2),
                                            ::testing::Values(8, 24)),
                         Name);
} // namespace
