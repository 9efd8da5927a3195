// Rotate and join on small pictures: the side rule, scaling, the turn's
// threshold, the enlarged result and the sampling of indexed layers.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/JoinTool.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
DWORD Raw(CTiledImage& image, int x, int y)
{
  DWORD v = 0;
  image.GetPixelRaw(&v, x, y);
  return v;
}
} // namespace

TEST(JoinRotateTest, TheMasterKeepsTheRightHandSideOfItsLine)
{
  CToolBench bench;
  auto M = MakeFixture(24, 200, 200);
  auto S = MakeFixture(24, 200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      S->SetPixelRaw(Raw(*S, x, y) ^ 0x808080, x, y);
  // A line pointing down: side 1, the master keeps x <= 100; the slave
  // (placed exactly over the master) fills the columns to the right.
  auto R = RotateJoinImages(M.get(), S.get(), {100, 50}, {100, 150}, {100, 50}, 1.0, 0, FALSE);
  ASSERT_EQ(R->m_nWidth, 200);
  EXPECT_EQ(Raw(*R, 100, 70), Raw(*M, 100, 70));
  EXPECT_EQ(Raw(*R, 101, 70), Raw(*S, 101, 70));
  EXPECT_EQ(Raw(*R, 30, 190), Raw(*M, 30, 190));
  // A level line pointing right: side 0, rows above it from the slave.
  R = RotateJoinImages(M.get(), S.get(), {0, 100}, {200, 100}, {0, 100}, 1.0, 0, FALSE);
  EXPECT_EQ(Raw(*R, 5, 99), Raw(*S, 5, 99));
  EXPECT_EQ(Raw(*R, 5, 100), Raw(*M, 5, 100));
}

TEST(JoinRotateTest, RatioTwoTakesEverySecondPixelUnmixed)
{
  CToolBench bench;
  auto M = MakeFixture(24, 60, 60);
  auto S = MakeFixture(24, 120, 120);
  auto R = RotateJoinImages(M.get(), S.get(), {0, 30}, {60, 30}, {0, 60}, 2.0, 0, TRUE);
  // c = (0, 30): result (x, y) above the line samples S at 2 (x, y).
  for (int y = 1; y < 29; ++y)
    for (int x = 0; x < 60; ++x)
      ASSERT_EQ(Raw(*R, x, y), Raw(*S, 2 * x, 2 * y)) << x << "," << y;
}

TEST(JoinRotateTest, TurnsBelowFiveThousandthsOfADegreeCountAsNone)
{
  CToolBench bench;
  auto M = MakeFixture(24, 1200, 20);
  auto S = MakeFixture(24, 1200, 20);
  // At u = 1100 a turn of 0.006 degrees moves the sample 0.115 rows: mixed.
  auto still = RotateJoinImages(M.get(), S.get(), {0, 10}, {1199, 10}, {0, 10}, 1.0, 0.004f, TRUE);
  auto turned = RotateJoinImages(M.get(), S.get(), {0, 10}, {1199, 10}, {0, 10}, 1.0, 0.006f, TRUE);
  EXPECT_EQ(Raw(*still, 1100, 5), Raw(*S, 1100, 5));
  EXPECT_NE(Raw(*turned, 1100, 5), Raw(*S, 1100, 5));
}

TEST(JoinRotateTest, CornersLeftOfTheMasterEnlargeTheResult)
{
  CToolBench bench;
  auto M = MakeFixture(24, 50, 50);
  auto S = MakeFixture(24, 50, 50);
  auto R = RotateJoinImages(M.get(), S.get(), {10, 10}, {10, 40}, {40, 40}, 1.0, 0, FALSE);
  // The slave's corner lands at (-30, -30): everything moves by (30, 30).
  EXPECT_EQ(R->m_nWidth, 80);
  EXPECT_EQ(R->m_nHeight, 80);
  EXPECT_EQ(Raw(*R, 35, 45), Raw(*M, 5, 15));
  EXPECT_EQ(Raw(*R, 45, 45), Raw(*S, 45, 45));
  // Outside both pictures: white.
  EXPECT_EQ(Raw(*R, 79, 5), 0xFFFFFFu);
}

TEST(JoinRotateTest, ColourPaletteIndicesAreNeverMixed)
{
  CToolBench bench;
  for (int sepType : {0, 2})
  {
    SCOPED_TRACE(sepType);
    auto M = MakeFixture(8, 60, 60);
    auto S = MakeFixture(8, 90, 90);
    M->m_nSepType = S->m_nSepType = sepType;
    // A ratio of 1.5 and a turn put the samples between pixels.
    auto mixed = RotateJoinImages(M.get(), S.get(), {0, 30}, {60, 31}, {0, 45}, 1.5, 10, TRUE);
    auto nearest = RotateJoinImages(M.get(), S.get(), {0, 30}, {60, 31}, {0, 45}, 1.5, 10, FALSE);
    EXPECT_EQ(ImageBytes(*mixed) == ImageBytes(*nearest), sepType == 0);
    EXPECT_EQ(mixed->m_nSepType, sepType);
  }
}

TEST(JoinRotateTest, SeamsOnTheEdgeAreNotSoftened)
{
  CToolBench bench;
  auto M = MakeFixture(24, 40, 40);
  auto S = MakeFixture(24, 40, 40);
  // A level line on the first row and a vertical one in column 0 have no
  // neighbour beyond the edge: the joins run and leave the seam as sampled.
  auto level = RotateJoinImages(M.get(), S.get(), {0, 0}, {30, 0}, {0, 0}, 1.0, 0, TRUE);
  auto plain = RotateJoinImages(M.get(), S.get(), {0, 0}, {30, 0}, {0, 0}, 1.0, 0, FALSE);
  EXPECT_EQ(ImageBytes(*level), ImageBytes(*plain));
  auto column = RotateJoinImages(M.get(), S.get(), {0, 5}, {0, 35}, {0, 5}, 1.0, 0, TRUE);
  auto flat = RotateJoinImages(M.get(), S.get(), {0, 5}, {0, 35}, {0, 5}, 1.0, 0, FALSE);
  EXPECT_EQ(ImageBytes(*column), ImageBytes(*flat));
}
