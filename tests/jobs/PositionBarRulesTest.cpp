// The position/size bar's Enter, the Image Block Information texts and the
// unit Image Metric leaves, on a layout without a window.
#include "jobs/PositionBarRules.h"

#include "tests/jobs/JobCommandSupport.h"

namespace {

// Gives the tests a selected group on the layout. Group clears the recorded undo codes after
// grouping, so a test that compares the codes sees just those of the command it runs.
class PositionBarRulesTest : public JobCommandTest
{
protected:
  // Two images grouped; the group selected.
  CPlacedImage* Group()
  {
    CPlacedImage* a = Add(20, 10);
    CPlacedImage* b = Add(30, 10);
    SelectBlocks({a, b});
    // Grouping works on the selection, so the blocks must be selected first. The group is then
    // reached through m_pSelGroup.
    m_layout->OnGroup();
    m_host.m_aUndoCodes.clear();
    return m_layout->m_pSelGroup;
  }
};

// The image is 20 x 10, a proportion of 2 to 1. A typed width of 10 gives height 5 and the 99 in
// the other field is ignored; a height of 2 inches is 5.08 cm and gives width 10.16.
TEST_F(PositionBarRulesTest, TheFocusedSizeFieldWinsAndTheOtherFollowsTheProportion)
{
  struct Case
  {
    JobBarField focus;
    int units;
    JOBBARVALUES typed;
    double width, height; // cm afterwards
  };
  const Case cases[] = {
    {JobBarField::Width, CM, {0, 0, 10, 99}, 10, 5},
    {JobBarField::Height, CM, {0, 0, 99, 4}, 8, 4},
    {JobBarField::Width, MM, {0, 0, 100, 0}, 10, 5},
    {JobBarField::Height, INCH, {0, 0, 0, 2}, 10.16, 5.08},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.focus) * 10 + c.units);
    m_layout = MakeLayout();
    CPlacedImage* p = Add(20, 10);
    Select(p);
    m_host.m_aUndoCodes.clear();
    ASSERT_TRUE(JobApplyPositionBar(*m_layout, c.focus, c.typed, c.units));
    // The record is fetched again from the selection, so the checks do not depend on the old
    // pointer surviving the command.
    p = m_layout->m_pSelImage;
    EXPECT_NEAR(p->m_dBaseWidth, c.width, 1e-9);
    EXPECT_NEAR(p->m_dBaseHeight, c.height, 1e-9);
    EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_SIZE});
  }
}

TEST_F(PositionBarRulesTest, PositionFieldsMoveTheImageOrTheWholeGroup)
{
  CPlacedImage* p = Add(20, 10);
  Select(p);
  // Focus on one position field applies both: 300 and 25 mm become 30 and 2.5 cm.
  ASSERT_TRUE(JobApplyPositionBar(*m_layout, JobBarField::Y0, {300, 25, 0, 0}, MM));
  EXPECT_DOUBLE_EQ(p->m_dX, 30);
  EXPECT_DOUBLE_EQ(p->m_dY, 2.5);

  CPlacedImage* g = Group();
  JOBBOUNDS before;
  m_layout->GetBlockBounds(g, &before, FALSE);
  // Offsets from the group's corner are stored in list order and compared by index after the move.
  // This relies on the move leaving the order of the list unchanged.
  std::vector<std::pair<double, double>> offsets;
  for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == g->m_nGroup)
      offsets.emplace_back(v->m_dX - before.left, v->m_dY - before.top);
  ASSERT_TRUE(JobApplyPositionBar(*m_layout, JobBarField::X0, {40, 50, 0, 0}, CM));
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_MOVE});
  JOBBOUNDS after;
  m_layout->GetBlockBounds(g, &after, FALSE);
  EXPECT_DOUBLE_EQ(after.left, 40);
  EXPECT_DOUBLE_EQ(after.top, 50);
  std::size_t i = 0;
  for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == g->m_nGroup)
    {
      EXPECT_DOUBLE_EQ(v->m_dX - after.left, offsets[i].first);
      EXPECT_DOUBLE_EQ(v->m_dY - after.top, offsets[i].second);
      ++i;
    }
}

TEST_F(PositionBarRulesTest, AGroupTakesAtMostThePrintableWidthWithItsHeightInProportion)
{
  CPlacedImage* g = Group();
  JOBBOUNDS b;
  m_layout->GetBlockBounds(g, &b, FALSE);
  // The proportion is taken before the command, because b is reused for the new bounds. A typed
  // width of 300 cm is cut to the printable width, and the height must follow the cut width, not
  // the typed one.
  const double ratio = (b.bottom - b.top) / (b.right - b.left);
  ASSERT_TRUE(JobApplyPositionBar(*m_layout, JobBarField::Width, {0, 0, 300, 0}, CM));
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_GROUP_SIZE});
  m_layout->GetBlockBounds(m_layout->m_pSelGroup, &b, FALSE);
  EXPECT_NEAR(b.right - b.left, m_layout->GetPrintableWidth(), 1e-6);
  EXPECT_NEAR(b.bottom - b.top, m_layout->GetPrintableWidth() * ratio, 1e-6);
}

TEST_F(PositionBarRulesTest, EnterDoesNothingWithoutSelectionOrFocusedField)
{
  Add(20, 10);
  Select(nullptr);
  // One snapshot serves both refused calls, first without a selection and then without a focused
  // field. Both must return false and leave no undo step.
  const std::string before = Text();
  EXPECT_FALSE(JobApplyPositionBar(*m_layout, JobBarField::X0, {30, 30, 0, 0}, CM));
  Select(m_layout->m_pImages);
  EXPECT_FALSE(JobApplyPositionBar(*m_layout, JobBarField::None, {30, 30, 10, 10}, CM));
  EXPECT_EQ(Text(), before);
  EXPECT_TRUE(m_host.m_aUndoCodes.empty());
}

TEST_F(PositionBarRulesTest, BlockInformationTextsAreInTheProgramsUnit)
{
  CPlacedImage* p = Add(20, 10, "/jobs/a.bmp");
  p->m_dX = 2.5;
  p->m_dY = 0;
  p->m_dWidth = 12.7;
  struct Case
  {
    int units;
    const char* position;
    const char* size;
  };
  const Case cases[] = {
    {MM, "x0:25.00   y0:0.00 mm", "127.00 x 100.00 mm"},
    {CM, "x0:2.50   y0:0.00 cm", "12.70 x 10.00 cm"},
    {INCH, "x0:0.98   y0:0.00 inch", "5.00 x 3.94 inch"},
    {0, "x0:2.50   y0:0.00 cm", "12.70 x 10.00 cm"},
  };
  for (const Case& c : cases)
  {
    // The extra bits 0x30 must not affect the unit. A unit of 0 falls back to centimetres. In
    // inches, 2.5 / 2.54 shows as 0.98 and 10 / 2.54 as 3.94.
    const JOBBLOCKINFO info = JobBlockInfo(*p, c.units | 0x30);
    EXPECT_EQ(info.strInfo, "/jobs/a.bmp");
    EXPECT_EQ(info.strPosition, c.position);
    EXPECT_EQ(info.strSize, c.size);
  }
}

TEST(ImageMetricRulesTest, TheDialogOpensOnTheUnitAndKeepsItWhenClosedUnchosen)
{
  // The radio index is the unit less one. Unit 0 has no radio of its own and opens on index 1,
  // centimetres; higher bits such as 0x40 are ignored here.
  EXPECT_EQ(JobMetricRadio(1), 0);
  EXPECT_EQ(JobMetricRadio(3), 2);
  EXPECT_EQ(JobMetricRadio(0), 1);
  EXPECT_EQ(JobMetricRadio(0x40 | 2), 1);
  // Closed with its close box: the radio it opened with comes back.
  for (int units : {0x41, 0x42, 0x43})
    EXPECT_EQ(JobMetricUnits(units, JobMetricRadio(units)), units);
  // Writing the unit back keeps the higher bits. With no unit set, closing the dialog stores the
  // centimetres it showed, so 0x40 becomes 0x42, while choosing radio 2 stores unit 3.
  EXPECT_EQ(JobMetricUnits(0x40, JobMetricRadio(0x40)), 0x42);
  EXPECT_EQ(JobMetricUnits(0x42, 2), 0x43);
}

} // namespace
