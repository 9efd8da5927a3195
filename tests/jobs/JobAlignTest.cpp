/*
 * Runs the align and spacing commands on blocks placed at known centimetre positions and checks
 * where they end. For aligning, the last block of the selection is the reference that stays put;
 * the others move to its edge, are held inside the margins and stay where they were if they would
 * overlap something. Spacing orders the blocks by position and reports the gap it used, negative
 * when it refuses. Positions are checked before ExpectOneUndoStep, because that helper itself runs
 * an undo and a redo.
 */
#include "tests/jobs/JobBlockSupport.h"

namespace {

class JobAlignTest : public JobBlockTest
{
protected:
  // The furthest x a block's right edge may reach; the left margin is not taken off.
  double RightLimit() const { return m_layout->m_dMediaWidth - m_layout->m_dRightMargin; }
};

using AlignCommand = void (CJobLayout::*)();

// Just the coordinate across the edge changes. Right edges meet at 60 + 20 = 80, so the block 30
// wide starts at 50; bottoms meet at 40 + 10 = 50, so the block 8 high starts at 42.
TEST_F(JobAlignTest, EachEdgeMeetsTheReferenceWithinTheMedia)
{
  // The reference is 20 x 10 at (60, 40); the moved block 30 x 8 starts at from.
  struct
  {
    const char* name;
    AlignCommand command;
    double fromX, fromY;
    double x, y; // where it ends; NAN: the right limit less its width
  } const cases[] = {
      {"left", &CJobLayout::OnAlignLeft, 10, 80, 60, 80},
      {"right", &CJobLayout::OnAlignRight, 10, 80, 50, 80},
      {"top", &CJobLayout::OnAlignTop, 100, 5, 100, 40},
      {"bottom", &CJobLayout::OnAlignBottom, 100, 5, 100, 42},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* moved = At(c.fromX, c.fromY, 30, 8);
    CPlacedImage* ref = At(60, 40, 20, 10);
    SelectBlocks({moved, ref});
    const std::string before = Text();
    (m_layout.get()->*c.command)();
    EXPECT_DOUBLE_EQ(moved->m_dX, c.x) << c.name;
    EXPECT_DOUBLE_EQ(moved->m_dY, c.y) << c.name;
    // The screen position is stored beside the centimetre one and has to be brought up to date by
    // the command.
    EXPECT_EQ(moved->m_nViewX, CanvasPosition(c.x, m_layout->m_nCanvasDpi)) << c.name;
    EXPECT_DOUBLE_EQ(ref->m_dX, 60) << c.name;
    ExpectOneUndoStep(before);
  }
}

TEST_F(JobAlignTest, TheMovedBlockIsKeptOnThePrintableBand)
{
  struct
  {
    const char* name;
    AlignCommand command;
    double refX, refY, refW, refH;
    // A negative x is a marker whose amount is not read: it stands for the right limit less 30.
    // The other limits work out as 1 + 10 - 30 = -19, held at the margin 1, and 0 + 5 - 8 = -3,
    // held at 0.
    double x, y; // where the 30 x 8 block at (70, 100) ends
  } const cases[] = {
      // Its right edge would cross the right limit: it lies against it.
      {"left", &CJobLayout::OnAlignLeft, 150, 40, 10, 10, -30, 100},
      // Its left edge would be left of the left margin.
      {"right", &CJobLayout::OnAlignRight, 1, 40, 10, 10, 1, 100},
      // Its top would be above the roll.
      {"bottom", &CJobLayout::OnAlignBottom, 1, 0, 10, 5, 70, 0},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* moved = At(70, 100, 30, 8);
    SelectBlocks({moved, At(c.refX, c.refY, c.refW, c.refH)});
    (m_layout.get()->*c.command)();
    EXPECT_DOUBLE_EQ(moved->m_dX, c.x < 0 ? RightLimit() - 30 : c.x) << c.name;
    EXPECT_DOUBLE_EQ(moved->m_dY, c.y) << c.name;
  }
}

TEST_F(JobAlignTest, ABlockThatWouldOverlapStaysAndTheOthersStillMove)
{
  At(1, 0, 20, 20); // in the first block's way
  // Aligned to x = 5 it would cover 5 to 15 both ways, inside the block that lies from (1, 0) to
  // (21, 20).
  CPlacedImage* stuck = At(60, 5, 10, 10);
  CPlacedImage* free = At(90, 60, 10, 10);
  CPlacedImage* ref = At(5, 40, 10, 10);
  SelectBlocks({stuck, free, ref});
  const std::string before = Text();
  m_layout->OnAlignLeft();
  EXPECT_DOUBLE_EQ(stuck->m_dX, 60);
  EXPECT_EQ(stuck->m_nViewX, CanvasPosition(60, m_layout->m_nCanvasDpi));
  EXPECT_DOUBLE_EQ(free->m_dX, 5);
  ExpectOneUndoStep(before);
}

TEST_F(JobAlignTest, OnlyTheReferenceSelectedMakesAStepThatChangesNothing)
{
  CPlacedImage* ref = At(5, 40, 10, 10);
  SelectBlocks({ref});
  const std::string before = Text();
  m_layout->OnAlignTop();
  EXPECT_EQ(Text(), before);
  // The step is recorded even with nothing to move, unlike a refused horizontal spacing, which
  // leaves the history empty.
  EXPECT_EQ(m_layout->m_undo.m_nCount, 1);
}

TEST_F(JobAlignTest, AGroupReferenceMeasuresWithItsMarginsASingleImageWithout)
{
  for (const bool grouped : {true, false})
  {
    m_layout = MakeLayout();
    CPlacedImage* moved = At(100, 80, 10, 10);
    CPlacedImage* ref = At(20, 10, 10, 10);
    // With its margin the image begins at 20 - 2 = 18, and that is the edge a group offers. As a
    // single image it offers its bare edge, 20.
    ref->m_dMarginLeft = 2;
    if (grouped)
    {
      CPlacedImage* mate = At(20, 30, 10, 10);
      SelectBlocks({ref, mate});
      m_layout->OnGroup();
    }
    // After grouping, ref stands for its whole group: one member is enough to name the block.
    SelectBlocks({moved, ref});
    m_layout->OnAlignLeft();
    EXPECT_DOUBLE_EQ(moved->m_dX, grouped ? 18 : 20) << grouped;
  }
}

TEST_F(JobAlignTest, AnImageMovesWithItsColourBarAndAGroupAsAWhole)
{
  CPlacedImage* image = At(100, 80, 10, 10);
  CPlacedImage* bar = At(100, 91, 10, 2);
  bar->m_bIsColorBar = TRUE;
  image->m_pColorBarMark = bar;
  CPlacedImage* a = At(60, 120, 10, 10);
  CPlacedImage* b = At(75, 125, 10, 10);
  SelectBlocks({a, b});
  m_layout->OnGroup();
  CPlacedImage* ref = At(10, 10, 10, 10);
  SelectBlocks({image, m_layout->m_pSelGroup, ref});
  const std::string before = Text();
  // OnGroup has already recorded a step, so the count before the command is not zero here.
  const int steps = m_layout->m_undo.m_nCount;
  m_layout->OnAlignLeft();
  EXPECT_DOUBLE_EQ(image->m_dX, 10);
  EXPECT_DOUBLE_EQ(bar->m_dX, 10);
  EXPECT_DOUBLE_EQ(bar->m_dY, 91);
  // Image and bar travel together but must not come out joined: both still have group number 0.
  EXPECT_EQ(bar->m_nGroup, 0);
  EXPECT_EQ(image->m_nGroup, 0);
  EXPECT_DOUBLE_EQ(a->m_dX, 10);
  // The group's left edge goes from 60 to 10, so b, 15 to the right of a, lands at 25.
  EXPECT_DOUBLE_EQ(b->m_dX, 25);
  ExpectOneUndoStep(before, steps);
}

TEST_F(JobAlignTest, HorizontalSpacingLinesTheBlocksUpByLeftEdge)
{
  struct
  {
    double gap;
    double used;
    // With gap 1 the blocks start at 5, 5 + 10 + 1 = 16 and 27. For gap 100 the band from 1 to 163
    // leaves 162 - 30 = 132 free, 66 for each of two gaps. Starting at 5 would then run past the
    // limit, so the row starts at the margin. A negative gap counts as 0.
    double x[3]; // the blocks from left to right
  } const cases[] = {
      {1, 1, {5, 16, 27}},
      // A gap wider than the room: the widest that fits, run from the margin.
      {100, 66, {1, 77, 153}},
      {-4, 0, {5, 15, 25}},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* middle = At(50, 20, 10, 10);
    CPlacedImage* left = At(5, 0, 10, 10);
    CPlacedImage* right = At(100, 40, 10, 10);
    // Selected out of order on purpose: the row must follow the left edges, not the order of
    // selection.
    SelectBlocks({middle, right, left});
    const std::string before = Text();
    EXPECT_DOUBLE_EQ(m_layout->DistributeHorizontally(c.gap), c.used) << c.gap;
    EXPECT_DOUBLE_EQ(left->m_dX, c.x[0]) << c.gap;
    EXPECT_DOUBLE_EQ(middle->m_dX, c.x[1]) << c.gap;
    EXPECT_DOUBLE_EQ(right->m_dX, c.x[2]) << c.gap;
    EXPECT_DOUBLE_EQ(middle->m_dY, 20) << c.gap;
    // The selection is given back as it was.
    EXPECT_EQ(m_layout->m_aSelBlocks, (std::vector<CPlacedImage*>{middle, right, left}));
    EXPECT_EQ(middle->m_nGroup, 0);
    ExpectOneUndoStep(before);
  }
}

TEST_F(JobAlignTest, BlocksTooWideToStandSideBySideAreLeftAlone)
{
  CPlacedImage* a = At(1, 0, 100, 10);
  CPlacedImage* b = At(1, 20, 100, 10);
  SelectBlocks({a, b});
  const std::string before = Text();
  // Two blocks of 100 cm cannot share a band of 162 cm. A negative result means refused, with no
  // block moved and no undo step.
  EXPECT_LT(m_layout->DistributeHorizontally(1), 0);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(m_layout->m_undo.m_nCount, 0);
}

TEST_F(JobAlignTest, ASingleBlockIsSpreadOverItsWholeRoom)
{
  // No second block to divide the room by: the room itself is the limit.
  CPlacedImage* a = At(20, 0, 10, 10);
  SelectBlocks({a});
  // That is 163 - 10 - 1 = 152, the band less the block's own width.
  EXPECT_DOUBLE_EQ(m_layout->DistributeHorizontally(1000), RightLimit() - 10 - m_layout->m_dLeftMargin);
  EXPECT_DOUBLE_EQ(a->m_dX, 20); // nothing to line up with
  m_layout = MakeLayout();
  // This block fills the band exactly, so the room left, and with it the gap, is 0.
  CPlacedImage* full = At(1, 0, RightLimit() - 1, 10);
  SelectBlocks({full});
  EXPECT_DOUBLE_EQ(m_layout->DistributeHorizontally(1), 0);
}

TEST_F(JobAlignTest, VerticalSpacingStacksFromTheTopmostAndLengthensTheCanvas)
{
  CPlacedImage* low = At(40, 30, 10, 10);
  CPlacedImage* top = At(5, 0, 10, 10);
  CPlacedImage* middle = At(70, 12, 10, 5);
  SelectBlocks({low, top, middle});
  const std::string before = Text();
  // Using the present canvas length as the gap pushes the second block past the old end, so the
  // canvas has to grow.
  const double length = m_layout->GetCanvasLength();
  m_layout->DistributeVertically(length);
  EXPECT_DOUBLE_EQ(top->m_dY, 0);
  EXPECT_DOUBLE_EQ(middle->m_dY, 10 + length);
  // The stack adds up as 10 + gap + 5 + gap, taking the blocks by their tops: top, middle, low.
  // The last one ends 10 further down, which is the least length the canvas may have.
  EXPECT_DOUBLE_EQ(low->m_dY, 15 + 2 * length);
  EXPECT_DOUBLE_EQ(low->m_dX, 40);
  EXPECT_GE(m_layout->GetCanvasLength(), 25 + 2 * length);
  ExpectOneUndoStep(before);
}

} // namespace
