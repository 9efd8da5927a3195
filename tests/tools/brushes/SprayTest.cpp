// The spray: its fall-off table, the dab's blend, the walk along a move,
// pressure factors, the right-button resize and the stroke's undo step.
#include "tools/brushes/SprayTool.h"

#include "tests/tools/brushes/BrushTestBench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace
{
TEST(SprayTest, ProfileHasAFullCoreARimOfAboutOneAndNoGaps)
{
  CBrushBench b(24, 10, 10, 0xFFFFFF);
  auto* tool = b.Start<CSprayTool>(32967);
  const std::vector<BYTE>& p = tool->m_profile;
  EXPECT_EQ(p[0], 255);
  EXPECT_LE(p[624], 2) << "rim at the radius 25";
  EXPECT_GE(p[576], 1) << "radius 24";
  EXPECT_EQ(p[626 * 2], 0) << "beyond the brush";
  int low = p[0];
  for (int q = 1; q < 625; ++q)
  {
    EXPECT_LE(p[q], low + 3) << q << ": falls, up to the gap noise";
    if (q < 500)
    {
      EXPECT_GT(p[q], 0) << q << ": no gap left";
    }
    low = std::min<int>(low, p[q]);
  }
  // 3 is no sum of two squares: filled from 2 with noise -2..1.
  EXPECT_GE(p[3], p[2] - 2);
  EXPECT_LE(p[3], p[2] + 1);

  tool->m_settings.m_nHardness = 100;
  tool->OnNotify(TOOL_NOTIFY_SPRAY, 0, 0);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[400], 255) << "flat core of the full radius";
  EXPECT_EQ(p[625], 255);
  EXPECT_EQ(p[626], 0) << "an edge of no width";
  EXPECT_EQ(p[700], 0);
}

TEST(SprayTest, FirstDabMovesTheCentreAFifthOfTheWayAndPressureBelowFiftyCountsAsFifty)
{
  const struct
  {
    BOOL tablet;
    int pressure;
    BYTE centre;
  } cases[] = {{FALSE, 0, 204}, {TRUE, 20, 245}, {TRUE, 50, 245}, {TRUE, 255, 204}};
  for (const auto& c : cases)
  {
    CBrushBench b(24, 80, 80, 0xFFFFFF);
    auto* tool = b.Start<CSprayTool>(32967);
    tool->m_settings.m_bColor = TRUE;
    b.Pressure(c.tablet ? c.pressure : -1);
    const int undo = b.App().m_undo.GetUndoCount();
    b.Down(40, 40);
    b.Up(40, 40);
    EXPECT_EQ(b.Pixel(40, 40), static_cast<DWORD>(c.centre) * 0x010101U) << c.pressure;
    EXPECT_EQ(b.Pixel(2, 2), 0xFFFFFFU);
    EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo + 1);
  }
}

TEST(SprayTest, WalkStartsOneStepAfterThePressAndRepeatedDabsOnlyApproachThePaint)
{
  CBrushBench b(24, 200, 80, 0x3080C0);
  b.App().m_crForeColor = 0x20E040;
  CUndoCheck check(b.Layer());
  auto* tool = b.Start<CSprayTool>(32967);
  b.Down(20, 40);
  std::vector<BYTE> before = ImageBytes(b.Layer());
  b.Move(70, 40);
  // step = trunc(50 x 255 x 25 / 25500) = 12
  std::vector<POINT> want;
  for (int d = 12; d < 50; d += 12)
    want.push_back({20 + d, 40});
  ASSERT_EQ(tool->m_lastDabs.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(tool->m_lastDabs[i].x, want[i].x) << i;
  // A short move accumulates from the last dab.
  b.Move(60, 40);
  EXPECT_TRUE(tool->m_lastDabs.empty());
  b.Move(90, 40);
  ASSERT_EQ(tool->m_lastDabs.size(), 1U) << "from the last dab at 68, 22 pixels";
  EXPECT_EQ(tool->m_lastDabs[0].x, 80);

  std::mt19937 gen(7);
  for (int k = 0; k < 20; ++k)
  {
    b.Move(static_cast<int>(gen() % 200), static_cast<int>(gen() % 80));
    const std::vector<BYTE> now = ImageBytes(b.Layer());
    const BYTE paint[3] = {0x20, 0xE0, 0x40}; // blue, green, red
    for (std::size_t i = 0; i < now.size(); ++i)
    {
      const int t = paint[i % 3];
      ASSERT_LE(std::abs(now[i] - t), std::abs(before[i] - t)) << "byte " << i << " after move " << k;
    }
    before = now;
  }
  b.Up(0, 0);
  b.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored()) << "one merged step";
}

TEST(SprayTest, RisingPressureGivesStrongerDabs)
{
  CBrushBench b(8, 300, 60, 255);
  auto* tool = b.Start<CSprayTool>(32967);
  tool->m_settings.m_bColor = TRUE;
  b.Pressure(50);
  b.Down(20, 30);
  for (int k = 1; k <= 4; ++k)
  {
    b.Pressure(50 + 50 * k);
    b.Move(20 + 60 * k, 30);
  }
  b.Up(260, 30);
  // Each spot where only its own neighbourhood's dabs land is darker further on.
  int last = 256;
  for (int x : {50, 110, 170, 230})
  {
    const int v = static_cast<int>(b.Pixel(x, 5 + 25));
    EXPECT_LT(v, last) << x;
    last = v;
  }
}

TEST(SprayTest, RightDragResizesWithinTwoAndAThousandAndTheOutlineIsXor)
{
  CBrushBench b(24, 100, 100, 0xFFFFFF);
  auto* tool = b.Start<CSprayTool>(32967);
  CToolCanvas& canvas = b.Host().Canvas();
  tool->OnRButtonDown(2, 50, 50);
  EXPECT_EQ(canvas.ShowsNow().size(), 4U) << "ellipse as two arcs and a cross";
  tool->OnMouseMove(2, 60, 55);
  EXPECT_EQ(tool->m_nWidth, 60);
  EXPECT_EQ(tool->m_nHeight, 55);
  EXPECT_EQ(canvas.ShowsNow().size(), 4U) << "the old outline is gone";
  for (const CANVASOP& op : canvas.Log())
    EXPECT_EQ(op.rop, HARNESS_R2_XORPEN);
  tool->OnMouseMove(2, 5000, -5000);
  EXPECT_EQ(tool->m_nWidth, 1000);
  EXPECT_EQ(tool->m_nHeight, 2);
  tool->OnRButtonUp(0, 5000, -5000);
  EXPECT_EQ(tool->m_profile[250000], 1) << "rebuilt for 1000: rim at radius 500";
}

// A stroke from the image's corner into the copies beside and below it, on
// every repeat type: the dabs in mirrored and turned copies change pixels an
// earlier dab of the stroke changed already, and undo still gives back the
// layer exactly.
TEST(SprayTest, StrokeIntoTheRepeatCopiesUndoesExactly)
{
  for (int bits : {8, 24})
    for (int type = 0; type <= 20; ++type)
    {
      CBrushBench b(bits, 48, 48, bits == 24 ? 0x3080C0 : 200);
      b.Layer().m_nRepeatType = type;
      b.Layer().m_bRepeat = TRUE;
      b.App().m_crForeColor = 0x20E040;
      CUndoCheck check(b.Layer());
      auto* tool = b.Start<CSprayTool>(32967);
      tool->m_nWidth = tool->m_nHeight = 14;
      tool->OnNotify(TOOL_NOTIFY_SPRAY, 0, 0);
      // The view shows layer pixel (x, y) at client (x, y), copies included.
      b.Down(40, 40);
      b.Move(53, 42);
      b.Move(42, 54);
      b.Move(55, 55);
      b.Move(38, 44);
      b.Up(38, 44);
      ASSERT_FALSE(check.Restored()) << type;
      b.App().m_undo.Undo();
      EXPECT_TRUE(check.Restored()) << bits << " bits, repeat type " << type;
    }
}

TEST(SprayTest, OneBitLayerRecordsAStepAndStaysUnchanged)
{
  CBrushBench b(1, 60, 60, 1);
  CUndoCheck check(b.Layer());
  b.Start<CSprayTool>(32967);
  const int undo = b.App().m_undo.GetUndoCount();
  b.Down(30, 30);
  b.Move(40, 30);
  b.Up(40, 30);
  EXPECT_TRUE(check.Restored());
  EXPECT_GT(b.App().m_undo.GetUndoCount(), undo);
}
} // namespace
