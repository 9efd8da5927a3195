/*
 * Checks the check bar setting from dialog to layout. Opening converts the layout's millimetres to
 * the program unit, the refusal check takes values in that unit, and applying expects them
 * converted back to millimetres, together with media margins in centimetres.
 */
#include "jobs/CheckBar.h"
#include "jobs/CheckBarSetting.h"
#include "tests/jobs/JobBlockSupport.h"

#include <cmath>

namespace {

using CheckBarSettingTest = JobBlockTest;

TEST_F(CheckBarSettingTest, WidthAndDistanceShowInTheProgramUnitAndComeBackInMillimetres)
{
  m_layout->m_dTestBarWidth = 8;
  m_layout->m_dTestBarDis = 12.7;
  // Unit 1 is millimetres, 2 centimetres and 3 inches, so 12.7 mm reads 1.27 or 0.5. Unit 0 gives
  // the same as 1, and 0x12 the same as 2.
  struct
  {
    int nUnits;
    double width, distance;
  } const cases[] = {{1, 8, 12.7}, {2, 0.8, 1.27}, {3, 8 / 25.4, 0.5}, {0, 8, 12.7}, {0x12, 0.8, 1.27}};
  for (const auto& c : cases)
  {
    const CHECKBARSETTING s = JobCheckBarDialogOpen(*m_layout, c.nUnits);
    EXPECT_NEAR(s.dWidth, c.width, 1e-12) << c.nUnits;
    EXPECT_NEAR(s.dDistance, c.distance, 1e-12) << c.nUnits;
    EXPECT_NEAR(JobCheckBarToMm(s.dWidth, c.nUnits), 8, 1e-9) << c.nUnits;
  }
  // 0.8 typed with cm stores 8 mm, and opens again as 0.8.
  CHECKBARSETTING typed = JobCheckBarDialogOpen(*m_layout, 2);
  typed.dWidth = JobCheckBarToMm(0.8, 2);
  // The distance was opened in centimetres too, so it must also go back to millimetres before
  // applying.
  typed.dDistance = JobCheckBarToMm(typed.dDistance, 2);
  JobApplyCheckBarSetting(*m_layout, typed, 1, 1);
  EXPECT_DOUBLE_EQ(m_layout->m_dTestBarWidth, 8);
  EXPECT_DOUBLE_EQ(JobCheckBarDialogOpen(*m_layout, 2).dWidth, 0.8);
}

TEST_F(CheckBarSettingTest, OkTakesTheProfileMarginsAndWidensTheChosenSides)
{
  WriteProfileString("PrintSetting", "MetricFlag", "1");
  WriteProfileString("PrintSetting", "MediaLeftMargin", "10");  // mm
  WriteProfileString("PrintSetting", "MediaRightMargin", "70"); // mm
  double left = 0, right = 0;
  JobProfileMediaMargins(&left, &right);
  EXPECT_DOUBLE_EQ(left, 1);
  EXPECT_DOUBLE_EQ(right, 7);

  // Widening must start from the profile margins: 20 already exceeds what the bar needs and would
  // otherwise stay.
  m_layout->m_dLeftMargin = m_layout->m_dRightMargin = 20; // what an earlier bar left
  m_layout->m_bModified = FALSE;
  CHECKBARSETTING mm;
  mm.nColor = 60;
  mm.dWidth = 8;
  mm.dDistance = 8;
  mm.nPos = 3;
  JobApplyCheckBarSetting(*m_layout, mm, left, right);
  // 0.8 cm distance plus the 4.8 cm the bar takes up makes 5.6, more than the profile's 1.
  EXPECT_DOUBLE_EQ(m_layout->m_dLeftMargin, 5.6);
  EXPECT_DOUBLE_EQ(m_layout->m_dRightMargin, 7); // already wider than the bar needs
  EXPECT_TRUE(m_layout->m_bModified);
  EXPECT_EQ(m_layout->m_nPrintTestBarPos, 3);
  EXPECT_EQ(m_layout->m_nPrintTestBarColor, 60);
  EXPECT_DOUBLE_EQ(m_layout->m_dPrintTestBarWidth, 8);
  EXPECT_DOUBLE_EQ(m_layout->m_dPrintTestBarDis, 8);
  EXPECT_EQ(m_layout->m_undo.m_nCount, 0);

  // An image at x <= margin - distance blocks the left side only.
  At(4.8, 0, 10, 10);
  // 5.6 - 0.8 = 4.8, so equality already blocks; of both sides (3) only the right (2) remains.
  EXPECT_EQ(JobLayTestBars(*m_layout).nPrintPos, 2);
}

TEST_F(CheckBarSettingTest, OutOfRangeValuesAreRefusedInTheirOrder)
{
  // Colour is checked before width and width before distance, so {-1, -8} reports the colour. 0
  // and 100 are both accepted, and NAN is refused like a negative width.
  struct
  {
    CHECKBARSETTING s;
    int nUnits;
    CheckBarField refused;
  } const cases[] = {
      {{100, 8, 8, 1}, 1, CHECKBAR_OK},
      {{0, 0, 0, 0}, 1, CHECKBAR_OK},
      {{101, 8, 8, 1}, 1, CHECKBAR_COLOR},
      {{-1, -8, 8, 1}, 1, CHECKBAR_COLOR},
      {{50, -0.1, 8, 1}, 2, CHECKBAR_WIDTH},
      {{50, NAN, 8, 1}, 1, CHECKBAR_WIDTH},
      {{50, 8, 2e5, 1}, 2, CHECKBAR_DISTANCE}, // 2e6 mm: more than a job file carries
      {{50, 8, -1, 1}, 3, CHECKBAR_DISTANCE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JobCheckBarRefusal(c.s, c.nUnits), c.refused) << c.s.nColor << " " << c.s.dWidth << " " << c.s.dDistance;
}

} // namespace
