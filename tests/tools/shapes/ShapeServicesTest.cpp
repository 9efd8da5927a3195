// What the line and shape tools rely on of the paint engine, where a value is
// pinned: the random sequence, the circle outline's run count and box, the
// nearest inner point's tie rule and the repeat extent by repeat type.
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
TEST(ShapeServicesTest, RandomSequenceModuloAndOffset)
{
  CToolBench bench; // a fresh paint context
  g_paintContext.SeedRandom(0);
  // state x 214013 + 2531011, value (state >> 16) & 0x7FFF.
  EXPECT_EQ(g_paintContext.NextRandom(), 38);
  EXPECT_EQ(g_paintContext.NextRandom(), 7719);
  EXPECT_EQ(g_paintContext.Random(0), 21238); // the raw value
  EXPECT_EQ(g_paintContext.Random(100), 2437 % 100);
  EXPECT_EQ(g_paintContext.RandomOffset(10), 8855 % 20 - 10);
  EXPECT_EQ(g_paintContext.RandomOffset(0), 0);
}

TEST(ShapeServicesTest, CircleOutlineRunsCountAndBox)
{
  CToolBench bench;
  bench.App().AllocateScreenBuffer(1 << 16); // the default output of the rasteriser
  struct Case
  {
    int cx, cy, d;
  };
  for (const Case& c : {Case{10, 10, 1}, Case{10, 10, 2}, Case{50, 40, 7}, Case{0, 0, 20}, Case{-5, 3, 33}})
  {
    CPathRaster raster;
    raster.CircleOutlineRuns(c.cx, c.cy, c.d, nullptr, -1);
    ASSERT_EQ(raster.m_nResult, TR_SUCCESS);
    EXPECT_EQ(raster.m_nOut, 2 * c.d - 1) << c.d;
    const RECT want{c.cx - c.d / 2 - 1, c.cy - c.d / 2 - 1, c.cx + c.d / 2 + 1, c.cy + c.d / 2 + 1};
    EXPECT_EQ(raster.m_rcBounds.left, want.left) << c.d;
    EXPECT_EQ(raster.m_rcBounds.top, want.top) << c.d;
    EXPECT_EQ(raster.m_rcBounds.right, want.right) << c.d;
    EXPECT_EQ(raster.m_rcBounds.bottom, want.bottom) << c.d;
  }
}

TEST(ShapeServicesTest, NearestInnerPointTakesTheFirstOnTies)
{
  const POINT pts[] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {20, 20}};
  struct Case
  {
    int n, x, y, want;
  };
  const Case cases[] = {
      {5, 10, 1, 1},  // nearest inner point
      {5, 5, 5, 1},   // 1, 2 and 3 tie: the first
      {5, 0, 0, 1},   // the end points are never taken
      {5, 20, 20, 3}, // nor the last one
      {2, 0, 0, -1},
      {1, 0, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CPaintContext::FindNearestInnerPoint(pts, c.n, c.x, c.y), c.want) << c.x << "," << c.y << " n " << c.n;
}

TEST(ShapeServicesTest, RepeatExtentByType)
{
  CToolBench bench;
  struct Case
  {
    BOOL repeat;
    int type;
    int w, h; // 0: unbounded
  };
  const Case cases[] = {{FALSE, 3, 30, 20}, {TRUE, 0, 30, 20}, {TRUE, 1, 0, 0},   {TRUE, 2, 0, 0},
                        {TRUE, 3, 60, 40},  {TRUE, 4, 60, 40}, {TRUE, 5, 30, 40}, {TRUE, 12, 30, 40},
                        {TRUE, 13, 60, 20}, {TRUE, 20, 60, 20}};
  auto layer = MakeFixture(8, 30, 20);
  for (const Case& c : cases)
  {
    layer->m_bRepeat = c.repeat;
    layer->m_nRepeatType = c.type;
    const RECT r = layer->GetRepeatExtent();
    if (c.w == 0)
    {
      EXPECT_LE(r.left, -1000000) << c.type;
      EXPECT_GE(r.right, 1000000) << c.type;
      EXPECT_LE(r.top, -1000000) << c.type;
      EXPECT_GE(r.bottom, 1000000) << c.type;
      continue;
    }
    EXPECT_EQ(r.left, 0) << c.type;
    EXPECT_EQ(r.top, 0) << c.type;
    EXPECT_EQ(r.right, c.w) << c.repeat << " " << c.type;
    EXPECT_EQ(r.bottom, c.h) << c.repeat << " " << c.type;
  }
}
} // namespace
