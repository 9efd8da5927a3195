/*
 * Tests the rules behind the repeat dialog. JobRepeatDialogOpen() fills a JOBREPEATDLG from the
 * selection, rule functions bring a count and its size into line after an edit, and
 * JobApplyRepeat() makes the repeat from the result. Opening the dialog on a group reads the
 * values back from that group.
 */
#include "jobs/RepeatDialogRules.h"
#include "tests/jobs/JobBlockSupport.h"

namespace {

using RepeatDialogRulesTest = JobBlockTest;

TEST_F(RepeatDialogRulesTest, CountsAndSizesFollowEachOtherWithinThePrintableWidth)
{
  CPlacedImage* s = At(1, 0, 10, 4.12345);
  Select(s);
  JOBREPEATDLG d;
  ASSERT_TRUE(JobRepeatDialogOpen(*m_layout, &d));
  EXPECT_FALSE(d.bGroup);
  EXPECT_DOUBLE_EQ(d.dWidth, 10);
  EXPECT_DOUBLE_EQ(d.dHeight, 4.1235); // to 0.0001 cm
  EXPECT_DOUBLE_EQ(d.dPrintableWidth, 162);
  EXPECT_EQ(d.nNumerator, 1);
  EXPECT_EQ(d.nDenominator, 1);

  d.dCountX = 3;
  JobRepeatCountXLeft(&d);
  EXPECT_DOUBLE_EQ(d.dWidth, 30);
  d.dCountX = 20; // 200 cm: the printable width and the count it holds
  JobRepeatCountXLeft(&d);
  EXPECT_DOUBLE_EQ(d.dWidth, 162);
  // The count is cut down with the width, 162 / 10 = 16.2, so it need not be whole.
  EXPECT_DOUBLE_EQ(d.dCountX, 16.2);
  d.dWidth = 170;
  JobRepeatWidthLeft(&d);
  EXPECT_DOUBLE_EQ(d.dWidth, 162);
  EXPECT_DOUBLE_EQ(d.dCountX, 16.2);
  d.dWidth = 25;
  JobRepeatWidthLeft(&d);
  EXPECT_DOUBLE_EQ(d.dCountX, 2.5);
  d.dCountY = 300; // no limit along the roll
  JobRepeatCountYLeft(&d);
  // Counts use the exact height, not the rounded one shown: 300 * 4.12345 = 1237.035, while 4.1235
  // would give 1237.05.
  EXPECT_NEAR(d.dHeight, 1237.035, 1e-9);
  d.dHeight = 8.2469;
  JobRepeatHeightLeft(&d);
  EXPECT_NEAR(d.dCountY, 8.2469 / 4.12345, 1e-12);
}

// A rule returns the new value of the field being edited. A numerator above the denominator
// becomes the excess while typing (5 over 3 gives 2) and the denominator on leaving. A denominator
// is raised to the numerator, and on leaving to at least 1.
TEST_F(RepeatDialogRulesTest, NumeratorAndDenominatorRules)
{
  struct
  {
    int (*rule)(int, int);
    int numerator, denominator, result;
  } const cases[] = {
      {JobRepeatNumeratorTyped, 5, 3, 2},   {JobRepeatNumeratorTyped, 2, 3, 2},
      {JobRepeatNumeratorLeft, 5, 3, 3},    {JobRepeatNumeratorLeft, 3, 3, 3},
      {JobRepeatDenominatorTyped, 4, 2, 4}, {JobRepeatDenominatorTyped, 1, 9, 9},
      {JobRepeatDenominatorLeft, 0, 0, 1},  {JobRepeatDenominatorLeft, 3, 0, 3},
      {JobRepeatDenominatorLeft, 2, 5, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.rule(c.numerator, c.denominator), c.result) << c.numerator << "/" << c.denominator;

  struct
  {
    int numerator, denominator;
    BOOL valid;
  } const terms[] = {{0, 1, TRUE}, {999, 999, TRUE}, {-1, 1, FALSE}, {1, 0, FALSE}, {1, 1000, FALSE}};
  for (const auto& t : terms)
  {
    JOBREPEATDLG d;
    d.nNumerator = t.numerator;
    d.nDenominator = t.denominator;
    EXPECT_EQ(JobRepeatTermsValid(d), t.valid) << t.numerator << "/" << t.denominator;
  }
}

TEST_F(RepeatDialogRulesTest, AGroupReopensWithItsBoxCountsAndDrop)
{
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  JOBREPEATDLG d;
  ASSERT_TRUE(JobRepeatDialogOpen(*m_layout, &d));
  // With a 10 by 10 source, 30 by 20 makes 3 columns and 2 rows.
  d.dWidth = 30;
  d.dHeight = 20;
  d.nNumerator = 1;
  d.nDenominator = 2;
  ASSERT_TRUE(JobApplyRepeat(*m_layout, d));
  EXPECT_EQ(m_layout->m_undo.m_nCount, 1);

  Select(s);
  ASSERT_NE(m_layout->m_pSelGroup, nullptr);
  JOBREPEATDLG again;
  ASSERT_TRUE(JobRepeatDialogOpen(*m_layout, &again));
  EXPECT_TRUE(again.bGroup);
  EXPECT_DOUBLE_EQ(again.dWidth, 30);
  EXPECT_DOUBLE_EQ(again.dHeight, 20);
  EXPECT_DOUBLE_EQ(again.dCountX, 3);
  EXPECT_DOUBLE_EQ(again.dCountY, 2);
  EXPECT_FALSE(again.bVertical);
  EXPECT_EQ(again.nNumerator, 1);
  EXPECT_EQ(again.nDenominator, 2);

  // A total below 0.01 cm is "Image is too small!" and changes nothing.
  again.dHeight = 0.005;
  EXPECT_FALSE(JobApplyRepeat(*m_layout, again));
  EXPECT_EQ(m_layout->m_undo.m_nCount, 1);
}

TEST_F(RepeatDialogRulesTest, RepeatDoesNotOpenForATileOfASet)
{
  CPlacedImage* s = At(1, 0, 10, 10);
  // Pointing at itself makes the record the head of a tile set. The EXPECT below is not fatal, so
  // the link is cleared again in either case.
  s->m_pTileHead = s;
  Select(s);
  JOBREPEATDLG d;
  EXPECT_FALSE(JobRepeatDialogOpen(*m_layout, &d));
  s->m_pTileHead = nullptr;
}

} // namespace
