/*
 * Checks when the align panel offers its gap fields and how the interval commands spread selected
 * blocks over the printable band. Each test places blocks on the fixture's layout, selects them,
 * then reads the panel state or runs an interval. Widths are in cm and gaps in mm, so expected
 * values differ by a factor of ten.
 */
#include "jobs/AlignPanel.h"
#include "tests/jobs/JobBlockSupport.h"

#include <algorithm>

namespace {

using AlignPanelTest = JobBlockTest;

TEST_F(AlignPanelTest, TheHorizontalGapIsOfferedOnlyWhenTheBlocksLeaveRoom)
{
  EXPECT_FALSE(JobAlignPanelState(nullptr).bActive);
  EXPECT_FALSE(JobAlignPanelState(m_layout.get()).bActive); // nothing selected
  EXPECT_FALSE(JobAlignPanelState(m_layout.get()).bVerticalGap);

  // Printable band 1 .. 163: 162 cm.
  struct
  {
    std::vector<double> widths;
    bool horizontal;
  } const cases[] = {
      {{100}, true}, {{162}, false}, {{170}, false}, {{81, 81}, true}, {{81, 82}, false}, {{50, 50, 50}, true},
  };
  // A single block must be narrower than the band (162 is refused), while several may fill it
  // exactly: 81 + 81 = 162 passes, 81 + 82 = 163 does not.
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    std::vector<CPlacedImage*> blocks;
    double y = 0;
    for (double w : c.widths)
    {
      blocks.push_back(At(1, y, w, 5));
      y += 10;
    }
    SelectBlocks(blocks);
    const JOBALIGNPANELSTATE s = JobAlignPanelState(m_layout.get());
    EXPECT_TRUE(s.bActive);
    EXPECT_TRUE(s.bVerticalGap);
    EXPECT_EQ(s.bHorizontalGap, c.horizontal) << c.widths.size() << " " << c.widths[0];
  }
}

TEST_F(AlignPanelTest, AGroupCountsWithItsMargins)
{
  CPlacedImage* a = At(1, 0, 70, 5);
  a->m_nGroup = m_layout->m_nLastGroup = 1;
  a->m_dMarginLeft = a->m_dMarginRight = 6; // 82 wide with margins
  CPlacedImage* c = At(1, 20, 81, 5);
  SelectBlocks({a, c});
  // With margins 82 + 81 = 163 exceeds 162; without them 70 + 81 = 151 fits.
  EXPECT_FALSE(JobAlignPanelState(m_layout.get()).bHorizontalGap);
  a->m_dMarginLeft = a->m_dMarginRight = 0;
  EXPECT_TRUE(JobAlignPanelState(m_layout.get()).bHorizontalGap);
}

TEST_F(AlignPanelTest, IntervalsWriteBackTheGapUsedAndKeepItInTheProfile)
{
  CPlacedImage* a = At(1, 0, 60, 5);
  CPlacedImage* b = At(1, 10, 60, 5);
  SelectBlocks({a, b});

  double gap = -1;
  // A negative gap is refused before anything is recorded: no undo step, and the stored gap keeps
  // its default.
  EXPECT_EQ(JobAlignHorizontalInterval(m_layout.get(), &gap), JobIntervalResult::Negative);
  EXPECT_EQ(m_layout->m_undo.m_nCount, 0);
  EXPECT_DOUBLE_EQ(JobAlignStoredGap(false), 1.0); // the default

  gap = 500; // 50 cm asked, 42 fit
  EXPECT_EQ(JobAlignHorizontalInterval(m_layout.get(), &gap), JobIntervalResult::Done);
  EXPECT_DOUBLE_EQ(gap, 420);
  // Min and max leave open which block ends up on the left.
  EXPECT_DOUBLE_EQ(std::min(a->m_dX, b->m_dX), 1);
  EXPECT_DOUBLE_EQ(std::max(a->m_dX, b->m_dX), 1 + 60 + 42);
  EXPECT_EQ(GetProfileString("ImagesAlign", "HorDis"), "420.000000");
  EXPECT_DOUBLE_EQ(JobAlignStoredGap(false), 420);

  // Blocks that cannot stand side by side: nothing moves, the typed gap stays.
  b->m_dWidth = 150;
  const std::string before = Text();
  gap = 12.5;
  // 60 + 150 = 210 exceeds 162, yet the result is still Done, so callers cannot tell from it that
  // nothing moved.
  EXPECT_EQ(JobAlignHorizontalInterval(m_layout.get(), &gap), JobIntervalResult::Done);
  EXPECT_DOUBLE_EQ(gap, 12.5);
  EXPECT_EQ(Text(), before);

  EXPECT_EQ(JobAlignVerticalInterval(m_layout.get(), 20), JobIntervalResult::Done);
  EXPECT_DOUBLE_EQ(JobAlignStoredGap(true), 20);
  EXPECT_EQ(JobAlignVerticalInterval(m_layout.get(), -0.1), JobIntervalResult::Negative);
  SelectBlocks({});
  EXPECT_EQ(JobAlignVerticalInterval(m_layout.get(), 1), JobIntervalResult::Idle);
}

} // namespace
