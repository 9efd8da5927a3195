// Position, Output Size and Duplicate without their windows: the values they
// open with, the unit combo, Constrain Proportion, the group width limit and
// what OK does to the layout.
#include "jobs/PlacementRules.h"

#include "tests/jobs/JobCommandSupport.h"

namespace {

using PlacementRulesTest = JobCommandTest;

TEST_F(PlacementRulesTest, PositionOpensRoundedInTheUnitAndConvertsOnTheCombo)
{
  CPlacedImage* p = Add(20, 10);
  p->m_dX = 12.3456;
  p->m_dY = 7.891;
  Select(p);
  JOBPOSITIONDLG dlg;
  // 12.3456 cm is 123.456 mm, shown as 123.46, and 4.8605 inches, shown as 4.86.
  ASSERT_TRUE(JobPositionDialogStart(*m_layout, MM, &dlg));
  EXPECT_EQ(dlg.nUnit, 0);
  EXPECT_DOUBLE_EQ(dlg.dX, 123.46);
  EXPECT_DOUBLE_EQ(dlg.dY, 78.91);
  ASSERT_TRUE(JobPositionDialogStart(*m_layout, INCH, &dlg));
  EXPECT_EQ(dlg.nUnit, 2);
  EXPECT_DOUBLE_EQ(dlg.dX, 4.86);

  ASSERT_TRUE(JobPositionDialogStart(*m_layout, CM, &dlg));
  EXPECT_EQ(dlg.nUnit, 1);
  // The combo converts the value on show, here 12.35 cm after rounding, and does not go back to
  // the image: 123.5 follows, not 123.46. It does not round again either, so the way through
  // inches returns to 12.35.
  JobPositionUnitChange(&dlg, 0);
  EXPECT_NEAR(dlg.dX, 123.5, 1e-9);
  JobPositionUnitChange(&dlg, 2);
  EXPECT_NEAR(dlg.dX, 123.5 / 25.4, 1e-9);
  JobPositionUnitChange(&dlg, 1);
  EXPECT_NEAR(dlg.dX, 12.35, 1e-9);

  Select(nullptr);
  EXPECT_FALSE(JobPositionDialogStart(*m_layout, CM, &dlg));
}

TEST_F(PlacementRulesTest, PositionOkMovesWithinTheMarginsAsOneStep)
{
  CPlacedImage* p = Add(20, 10);
  Select(p);
  struct Case
  {
    double x, y;
    int unit;
    double wantX, wantY;
  };
  // The furthest left edge is 164 - 1 - 20 = 143 cm. Units are combo indexes: 0 mm, 1 cm, 2 inch.
  const Case cases[] = {
    {0, 5, 1, 1, 5},        // left of the margin: at the margin
    {500, -3, 1, 143, 0},   // right edge at media width - right margin; y not negative
    {300, 40, 0, 30, 4},    // mm
    {10, 1, 2, 25.4, 2.54}, // inch
  };
  for (const Case& c : cases)
  {
    // Emptied for each row, so the check below shows that one OK leaves exactly one undo code.
    m_host.m_aUndoCodes.clear();
    JobPositionDialogOk(*m_layout, {c.x, c.y, c.unit});
    EXPECT_DOUBLE_EQ(p->m_dX, c.wantX);
    EXPECT_DOUBLE_EQ(p->m_dY, c.wantY);
    EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_MOVE});
  }
}

TEST_F(PlacementRulesTest, OutputSizeConstrainsFromTheSizeAtOpeningInAnyUnit)
{
  CPlacedImage* p = Add(10, 5);
  Select(p);
  JOBOUTPUTSIZEDLG dlg;
  ASSERT_TRUE(JobOutputSizeStart(*m_layout, CM, &dlg));
  EXPECT_TRUE(dlg.bConstrain);
  // The opening size is 10 by 5 cm, so a width of 20 gives a height of 20 x 5 / 10 = 10.
  JobOutputSizeWidthTyped(&dlg, 20);
  EXPECT_DOUBLE_EQ(dlg.dHeight, 10.00);
  JobOutputSizeUnitChange(&dlg, 0);
  EXPECT_DOUBLE_EQ(dlg.dWidth, 200);
  EXPECT_DOUBLE_EQ(dlg.dHeight, 100);
  // The proportion is the one at opening, whatever the unit now.
  JobOutputSizeHeightTyped(&dlg, 30);
  EXPECT_DOUBLE_EQ(dlg.dWidth, 60);
  dlg.bConstrain = FALSE;
  JobOutputSizeWidthTyped(&dlg, 70);
  EXPECT_DOUBLE_EQ(dlg.dHeight, 30);

  JobOutputSizeOk(*m_layout, dlg);
  // The image is taken from the selection again, so the checks do not depend on the earlier
  // pointer surviving OK.
  p = m_layout->m_pSelImage;
  EXPECT_DOUBLE_EQ(p->m_dBaseWidth, 7);
  EXPECT_DOUBLE_EQ(p->m_dBaseHeight, 3);
  EXPECT_EQ(m_host.m_aUndoCodes.back(), JOB_UNDO_SIZE);
}

TEST_F(PlacementRulesTest, OutputSizeOfAGroupIsCutToWhatThePrintableWidthHolds)
{
  CPlacedImage* a = Add(20, 10);
  CPlacedImage* b = Add(30, 10);
  SelectBlocks({a, b});
  m_layout->OnGroup();
  JOBOUTPUTSIZEDLG dlg;
  ASSERT_TRUE(JobOutputSizeStart(*m_layout, MM, &dlg));
  const double ratio = dlg.dOrigHeight / dlg.dOrigWidth;
  JobOutputSizeWidthTyped(&dlg, 5000);
  // 5000 mm is more than the 162 cm between the margins, so the width drops to 1620 and the height
  // follows by the opening ratio.
  JobOutputSizeLimitGroup(*m_layout, &dlg);
  EXPECT_NEAR(dlg.dWidth, 1620, 1e-9);
  EXPECT_NEAR(dlg.dHeight, 1620 * ratio, 1e-9);
  // A width under the limit passes unchanged, and this is the size OK then applies.
  JobOutputSizeWidthTyped(&dlg, 1000);
  JobOutputSizeLimitGroup(*m_layout, &dlg);
  EXPECT_DOUBLE_EQ(dlg.dWidth, 1000);

  m_host.m_aUndoCodes.clear();
  JobOutputSizeOk(*m_layout, dlg);
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_GROUP_SIZE});
  JOBBOUNDS bounds;
  m_layout->GetBlockBounds(m_layout->m_pSelGroup, &bounds, FALSE);
  // The dialog's 1000 mm are 100 cm in the layout.
  EXPECT_NEAR(bounds.right - bounds.left, 100, 1e-6);
}

TEST_F(PlacementRulesTest, DuplicateTileIsOfferedOnlyForATileOfASet)
{
  CPlacedImage* p = Add(20, 10);
  Select(p);
  EXPECT_FALSE(JobCanDuplicateTile(*m_layout));
  // An image that is its own tile head already counts as a tile of a set.
  p->m_pTileHead = p;
  EXPECT_TRUE(JobCanDuplicateTile(*m_layout));
  p->m_pTileHead = nullptr;
}

} // namespace
