// The Automatic page's design: the ranges it hands the layout (the sign of
// the ideal angle mirroring the angle range, lengths in whole pixels of at
// least 2) and what it writes into the record.
#include "patterns/AutomaticDesign.h"

#include "tests/patterns/Degrees.h"

#include <gtest/gtest.h>

namespace {


// Records the ranges and answers with a design at the ideals.
class CIdealLayout : public CStripeLayout
{
public:
  int m_nResult = 0;
  int Compute() override
  {
    m_dWidth = m_nWidthIdeal;
    m_dHeight = m_nHeightIdeal;
    m_dObliqueWidth = m_dObliqueIdeal;
    m_dAngle = m_dAngleIdeal * kDeg;
    return m_nResult;
  }
};

} // namespace

TEST(AutomaticDesignTest, AngleRangeFollowsTheSignOfTheIdeal)
{
  struct
  {
    QUANTITYRANGE typed;
    double min, ideal, max; // as the layout gets them
    double stored;          // the record's angle, degrees
  } rows[] = {
    {{30, 60, -10}, 0, 30, 60, 30},
    {{0, 10, -10}, 0, 0, 0, 0},
    {{-45, -30, -60}, 30, 45, 60, 45 * -1},
    {{-10, 15, -20}, 0, 10, 20, -10},
  };
  for (const auto& row : rows)
  {
    CAutomaticDesign d;
    d.m_width = {100, 120, 90};
    d.m_height = {100, 120, 90};
    d.m_oblique = {10, 12, 8};
    d.m_angle = row.typed;
    d.m_nRepeatFit = 3;
    CIdealLayout layout;
    StripeDesignRecord r;
    ASSERT_EQ(d.Design(layout, &r), CAutomaticDesign::Found);
    EXPECT_EQ(layout.m_dAngleMin, row.min) << row.typed.dIdeal;
    EXPECT_EQ(layout.m_dAngleIdeal, row.ideal) << row.typed.dIdeal;
    EXPECT_EQ(layout.m_dAngleMax, row.max) << row.typed.dIdeal;
    EXPECT_DOUBLE_EQ(r.dAngle, row.stored * kDeg);
    EXPECT_TRUE(layout.m_bFitHorizontal && layout.m_bFitVertical);
  }
}

TEST(AutomaticDesignTest, SizesAboveTheLargestSideAreInvalid)
{
  CAutomaticDesign d;
  d.m_nUnit = 0;
  d.m_angle = {45, 90, 0}; // ideal, maximum, minimum
  d.m_oblique = {2, 3, 1};
  d.m_height = {20, 30, 10};
  for (auto [max, valid] : {std::pair{STRIPE_MAX_SIDE, true}, std::pair{STRIPE_MAX_SIDE + 1, false}})
  {
    d.m_width = {20, max, 10};
    EXPECT_EQ(d.IsValid(), valid) << max;
  }
}

TEST(AutomaticDesignTest, LengthsBecomePixelsAndFailuresKeepTheRecord)
{
  CAutomaticDesign d;
  d.m_nUnit = 2; // mm at 254 dpi: 10 pixels a mm
  d.m_nResolution = 254;
  d.m_width = {10.05, 20, 0.1};  // 100.5 -> 101 (half away from zero); 1 -> 2
  d.m_height = {5, 5, 5};
  d.m_oblique = {1, 2, 0.05};    // 10 px; minimum 0.5 px raised to 1
  d.m_nDropMode = 1;
  d.m_nDropNum = 1;
  d.m_nDropDen = 4;
  d.m_nRepeatFit = 3;
  d.m_bConstant = TRUE;
  CIdealLayout layout;
  StripeDesignRecord r;
  ASSERT_EQ(d.Design(layout, &r), CAutomaticDesign::Found);
  EXPECT_EQ(layout.m_nWidthIdeal, 101);
  EXPECT_EQ(layout.m_nWidthMin, 2);
  EXPECT_EQ(layout.m_nWidthMax, 200);
  EXPECT_EQ(layout.m_dObliqueMin, 1.0);
  EXPECT_NEAR(layout.m_dObliqueIdeal, 10, 1e-9);
  EXPECT_EQ(r.nWidth, 101);
  EXPECT_EQ(r.nHeight, 50);
  EXPECT_EQ(r.nDropMode, 1);
  EXPECT_EQ(r.nDropDen, 4);
  EXPECT_EQ(r.nConstant, 1);

  const StripeDesignRecord before = r;
  for (int result : {-1, -2})
  {
    layout.m_nResult = result;
    EXPECT_EQ(d.Design(layout, &r), result == -1 ? CAutomaticDesign::Failed : CAutomaticDesign::OutOfMemory);
    EXPECT_EQ(r.nWidth, before.nWidth);
    EXPECT_EQ(r.dObliqueWidth, before.dObliqueWidth);
  }
  d.m_oblique.dIdeal = 0.09; // 0.9 px
  EXPECT_EQ(d.Design(layout, &r), CAutomaticDesign::NoStripes);
  EXPECT_EQ(r.dObliqueWidth, -1.0);
}
