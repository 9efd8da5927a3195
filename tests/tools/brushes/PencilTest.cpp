// The pressure pen: dot sizes along a segment, the pressure carried to the
// next segment, the Size toggle and the stroke's single undo step.
#include "tools/brushes/PencilTool.h"

#include "tests/tools/brushes/BrushTestBench.h"

#include "platform/core/Profile.h"

#include <gtest/gtest.h>

namespace
{
int Painted(CBrushBench& b, DWORD fill)
{
  int n = 0;
  for (int y = 0; y < b.Layer().m_nHeight; ++y)
    for (int x = 0; x < b.Layer().m_nWidth; ++x)
      n += b.Pixel(x, y) != fill;
  return n;
}

TEST(PencilTest, SizeWithoutTabletPaintsNothingUntilPOrYTogglesIt)
{
  CBrushBench b(8, 40, 40, 200);
  b.App().m_nPenWidth = 5;
  auto* tool = b.Start<CPencilTool>(661);
  ASSERT_TRUE(tool->m_bSize) << "stored default 1";
  const int undo = b.App().m_undo.GetUndoCount();
  b.Down(10, 10);
  b.Move(30, 10);
  b.Up(30, 10);
  EXPECT_EQ(Painted(b, 200), 0);
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo) << "nothing to save";

  tool->OnKeyDown('P', 1, 0);
  EXPECT_FALSE(tool->m_bSize);
  CUndoCheck check(b.Layer());
  b.Down(10, 20);
  b.Move(20, 20);
  b.Move(30, 20);
  b.Up(30, 20);
  for (int x = 10; x <= 30; ++x)
    for (int y = 19; y <= 21; ++y)
      EXPECT_EQ(b.Pixel(x, y), 0U) << "solid line of width 5 at " << x << "," << y;
  EXPECT_EQ(b.Pixel(10, 30), 200U);
  EXPECT_GT(b.App().m_undo.GetUndoCount(), undo);
  b.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored()) << "one step takes back the whole stroke";

  tool->OnKeyDown('Y', 1, 0);
  EXPECT_TRUE(tool->m_bSize);
  tool->OnKeyDown('Q', 1, 0);
  EXPECT_TRUE(tool->m_bSize);
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(GetProfileInt("Pencil", "bSize", 0), 1U);
}

TEST(PencilTest, DotSizesRiseAlongTheSegmentAndThePressureCarriedNeverOvershoots)
{
  CBrushBench b(24, 80, 40, 0xFFFFFF);
  b.App().m_nPenWidth = 20;
  auto* tool = b.Start<CPencilTool>(661);
  b.Pressure(255);
  b.Down(10, 20);
  ASSERT_EQ(tool->m_lastSizes, std::vector<int>{0}) << "a pressure stroke starts at pressure 1";
  b.Move(20, 20);
  // g = 1 (pressure 1), l = 20, dist 10, 11 dots.
  std::vector<int> want;
  for (int i = 0; i <= 10; ++i)
    want.push_back(static_cast<int>(19.0 * i / 10 + 1 + 0.5));
  EXPECT_EQ(tool->m_lastSizes, want);
  EXPECT_EQ(tool->m_nLastPressure, 255) << "reached the pen's pressure, not beyond";
  // A short move at full pressure: every dot of the pen width.
  b.Move(22, 20);
  EXPECT_EQ(tool->m_lastSizes, std::vector<int>(3, 20));
  // Falling pressure on a diagonal stays between the two ends.
  b.Pressure(100);
  b.Move(30, 26);
  EXPECT_GE(tool->m_nLastPressure, 100);
  EXPECT_LE(tool->m_nLastPressure, 255);
  for (int s : tool->m_lastSizes)
    EXPECT_LE(s, 20);
  // A move that does not move paints its point once, with size g.
  b.Move(30, 26);
  EXPECT_EQ(tool->m_lastSizes.size(), 1U);
  b.Up(30, 26);
}

TEST(PencilTest, RisingTabletPressureGivesRisingDots)
{
  CBrushBench b(8, 120, 40, 255);
  b.App().m_nPenWidth = 16;
  auto* tool = b.Start<CPencilTool>(661);
  b.Pressure(0);
  b.Down(10, 20);
  int last = 0;
  for (int k = 1; k <= 5; ++k)
  {
    b.Pressure(50 * k);
    b.Move(10 + 20 * k, 20);
    for (int s : tool->m_lastSizes)
    {
      EXPECT_GE(s, last) << "segment " << k;
      last = s;
    }
  }
  b.Up(110, 20);
  EXPECT_EQ(last, 16 * 250 / 255 + 1) << "trunc(250 x 16 / 255 + 0.5)";
}

TEST(PencilTest, HiddenLayerShowsTheMessage)
{
  CBrushBench b(1, 20, 20, 0);
  b.Host().SetLayerVisible(0, false);
  const int undo = b.App().m_undo.GetUndoCount();
  b.Start<CPencilTool>(661);
  b.Down(5, 5);
  b.Up(5, 5);
  EXPECT_EQ(b.Host().m_messages, std::vector<int>{89});
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo);
}
} // namespace
