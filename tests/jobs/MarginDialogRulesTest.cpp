/*
 * Checks the margin dialog's conversions between stored centimetres and the chosen unit, and its
 * refusal of bad entries. JobMarginDialogOpen gives the values to show; JobMarginDialogOk turns
 * them back into centimetres and returns -1, or the index of the refused field, and the caller
 * passes them to the layout only on -1.
 */
#include "jobs/MarginDialogRules.h"
#include "tests/jobs/JobBlockSupport.h"

#include <cmath>

namespace {

using MarginDialogRulesTest = JobBlockTest;

TEST_F(MarginDialogRulesTest, MarginsShowInTheUnitAndReturnUnchanged)
{
  CPlacedImage* p = At(10, 10, 20, 20);
  p->m_dMarginLeft = 1;
  p->m_dMarginRight = 2.54;
  p->m_dMarginTop = 0;
  p->m_dMarginBottom = 0.35;
  // Unit 0 is shown as centimetres; 2.54 cm reads 25.4 in millimetres and 1 in inches.
  struct
  {
    int nUnits;
    int textId;
    double right;
  } const cases[] = {{1, 61465, 25.4}, {2, 61466, 2.54}, {3, 61467, 1}, {0, 61466, 2.54}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(JobUnitNameId(c.nUnits), c.textId);
    const JOBMARGINS shown = JobMarginDialogOpen(p, c.nUnits);
    EXPECT_NEAR(shown.aValue[1], c.right, 1e-12) << c.nUnits;
    JOBMARGINS cm;
    ASSERT_EQ(JobMarginDialogOk(shown, c.nUnits, &cm), -1);
    EXPECT_NEAR(cm.aValue[0], 1, 1e-12);
    EXPECT_NEAR(cm.aValue[1], 2.54, 1e-12);
    EXPECT_NEAR(cm.aValue[3], 0.35, 1e-12);
  }
}

TEST_F(MarginDialogRulesTest, NegativeOrNoNumberIsRefusedAndTheImageKeepsItsMargins)
{
  // A negative margin made the margin box smaller than the image, so two
  // images could be placed overlapping on the print.
  CPlacedImage* p = At(10, 10, 20, 20);
  Select(p);
  struct
  {
    JOBMARGINS shown;
    int refused;
  } const cases[] = {
      {{{0, 0, 0, 0}}, -1},
      {{{-0.01, 0, 0, 0}}, 0},
      {{{1, 1, -5, 1}}, 2},
      {{{1, NAN, 1, 1}}, 1},
      {{{1, 1, 1, 2e7}}, 3},
  };
  for (const auto& c : cases)
  {
    JOBMARGINS cm;
    const int refused = JobMarginDialogOk(c.shown, 1, &cm);
    EXPECT_EQ(refused, c.refused);
    if (refused < 0)
      m_layout->SetSelImageMargins(cm.aValue[0], cm.aValue[1], cm.aValue[2], cm.aValue[3]);
  }
  // Only the first row is accepted and reaches the layout, hence a single undo step.
  EXPECT_EQ(m_layout->m_undo.m_nCount, 1);
  EXPECT_DOUBLE_EQ(p->m_dMarginLeft, 0);
}

} // namespace
