#include "tests/jobs/JobBlockSupport.h"

#include <algorithm>
#include <cmath>

namespace {

class JobRepeatTest : public JobBlockTest
{
protected:
  std::vector<CPlacedImage*> Records() const
  {
    std::vector<CPlacedImage*> all;
    for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      all.push_back(v);
    return all;
  }
};

TEST_F(JobRepeatTest, AGridOrADroppedLayoutOfCopiesSharingTheImage)
{
  struct
  {
    const char* name;
    double width, height, drop;
    BOOL horizontal;
    int records;
    int halves; // tiles half a tile wide (horizontal) or high
  } const cases[] = {
      {"plain grid", 30, 20, 0, TRUE, 6, 0},
      {"half drop in rows", 30, 20, 0.5, TRUE, 7, 2},
      {"half drop in columns", 30, 20, 0.5, FALSE, 7, 2},
      {"part tiles at the end", 25, 10, 0, TRUE, 3, 1},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* s = At(1, 0, 10, 10);
    Select(s);
    const std::string before = Text();
    m_layout->OnRepeat(c.width, c.height, c.drop, c.horizontal);
    const auto all = Records();
    EXPECT_EQ(static_cast<int>(all.size()), c.records) << c.name;
    int halves = 0;
    double area = 0;
    for (const CPlacedImage* v : all)
    {
      EXPECT_EQ(v->m_pImage, s->m_pImage) << c.name;
      EXPECT_EQ(v->m_nGroup, s->m_nGroup) << c.name;
      EXPECT_TRUE(v->m_bRepeatCopy) << c.name;
      halves += std::fabs((c.horizontal ? v->m_dWidth : v->m_dHeight) - 5) < 1e-9;
      area += v->m_dWidth * v->m_dHeight;
    }
    EXPECT_GT(s->m_nGroup, 0) << c.name;
    EXPECT_EQ(halves, c.halves) << c.name;
    EXPECT_NEAR(area, c.width * c.height, 1e-6) << c.name;
    EXPECT_DOUBLE_EQ(s->m_dX, 1) << c.name;
    ExpectOneUndoStep(before);
  }
}

TEST_F(JobRepeatTest, ADroppedRowStartsWithTheFarPartOfTheTile)
{
  CPlacedImage* s = At(1, 0, 10, 10); // 1000 x 1000 pixels
  Select(s);
  m_layout->OnRepeat(20, 20, 0.5, TRUE);
  const auto all = Records();
  const auto half = std::find_if(all.begin(), all.end(), [](const CPlacedImage* v) {
    return v->m_dX == 1 && v->m_dY == 10;
  });
  ASSERT_NE(half, all.end());
  EXPECT_DOUBLE_EQ((*half)->m_dWidth, 5);
  EXPECT_EQ((*half)->m_nSrcLeft, 500);
  EXPECT_EQ((*half)->m_nSrcRight, 999);
}

TEST_F(JobRepeatTest, TheImageSizeMakesNoCopiesAndNoGroup)
{
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  m_layout->OnRepeat(10.005, 10, 0, TRUE);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(s->m_nGroup, 0);
  EXPECT_TRUE(s->m_bRepeatCopy);
  const std::string before = Text();
  m_layout->OnRepeat(0.005, 10, 0, TRUE);
  EXPECT_EQ(Text(), before);
}

TEST_F(JobRepeatTest, TheDropOfALaidRepeatIsFoundAgain)
{
  struct
  {
    double drop;
    BOOL horizontal;
    int numerator, denominator;
  } const cases[] = {{0.5, TRUE, 1, 2}, {1.0 / 3, FALSE, 1, 3}, {2.0 / 3, TRUE, 2, 3}, {0, TRUE, 1, 1}, {0.25, FALSE, 1, 4}};
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* s = At(1, 0, 12, 12);
    Select(s);
    m_layout->OnRepeat(48, 48, c.drop, c.horizontal);
    const JOBREPEATDROP drop = m_layout->FindRepeatDrop(s);
    EXPECT_EQ(drop.nNumerator, c.numerator) << c.drop;
    EXPECT_EQ(drop.nDenominator, c.denominator) << c.drop;
    if (c.drop > 0)
    {
      EXPECT_EQ(drop.bHorizontal, c.horizontal) << c.drop;
    }
  }
}

} // namespace
