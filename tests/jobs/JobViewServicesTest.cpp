/*
 * Checks the values a job view derives from its layout: the byte block built from the test bar
 * settings, the commands a selection allows, and the numbers a position bar shows. A case places
 * images with At, may join them with Group, and picks one with Select. JobSelectionState then
 * reads the layout and JobCommandState works from that result alone, while JobPositionBarState
 * reads the layout directly. Tables that need fresh images replace m_layout before placing them,
 * so pointers from one row must not be used in the next.
 */
#include "jobs/JobViewServices.h"
#include "tests/jobs/JobBlockSupport.h"

namespace {

class JobViewServicesTest : public JobBlockTest
{
protected:
  // Members of one group, numbered as the layout numbers groups.
  int Group(std::initializer_list<CPlacedImage*> members)
  {
    // The counter is raised first, so it ends at the number last given and a second call gets a
    // different group.
    const int group = ++m_layout->m_nLastGroup;
    for (CPlacedImage* p : members)
      p->m_nGroup = group;
    return group;
  }
};

TEST_F(JobViewServicesTest, TestBarBlockIsFortyLittleEndianBytesFieldByField)
{
  m_layout->m_dPrintTestBarWidth = 8.5; // 0x4021000000000000
  m_layout->m_nPrintTestBarColor = 60;
  m_layout->m_nPrintTestBarPos = 3;
  m_layout->m_dPrintTestBarDis = -2; // 0xC000000000000000
  // The working copy is what the check-bar dialog edits, not what prints.
  m_layout->m_dTestBarWidth = 99;
  m_layout->m_nTestBarPos = 1;
  const JOBTESTBARBLOCK block = JobPrintTestBarBlock(*m_layout);
  // Width fills bytes 0 to 7, colour 8 to 11, position 12 to 15 and distance 16 to 23; bytes 24 to
  // 39 stay zero. With the low byte first, 8.5 shows only as 0x21, 0x40 at bytes 6 and 7, and -2
  // only as 0xC0 at byte 23.
  const JOBTESTBARBLOCK expected = {0, 0, 0, 0, 0, 0, 0x21, 0x40, 60, 0, 0, 0, 3, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0,    0xC0, 0,  0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0,    0};
  EXPECT_EQ(block, expected);
  const JOBPRINTTESTBAR bar = JobReadTestBarBlock(block);
  EXPECT_EQ(bar.dWidth, 8.5);
  EXPECT_EQ(bar.nColor, 60);
  EXPECT_EQ(bar.nPos, 3);
  EXPECT_EQ(bar.dDis, -2);
}

TEST_F(JobViewServicesTest, ScaleOfAGroupFollowsTheGroupScalingRule)
{
  const struct
  {
    const char* what;
    bool tile, copyA, copyB, stackA;
    bool scalable;
  } cases[] = {
    {"plain members", false, false, false, false, true},
    {"a tile", true, false, false, false, false},
    {"every member a repeat copy", false, true, true, false, true},
    {"a repeat copy among plain members", false, true, false, false, false},
    {"repeat copies, one grouped before", false, true, true, true, false},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* a = At(1, 0, 10, 10);
    CPlacedImage* b = At(20, 0, 10, 10);
    Group({a, b});
    // A head pointer is what marks a tile, so an image that points to itself counts as one.
    a->m_pTileHead = c.tile ? a : nullptr;
    a->m_bRepeatCopy = c.copyA;
    b->m_bRepeatCopy = c.copyB;
    if (c.stackA)
      a->m_pGroupStack = {7};
    Select(a);
    EXPECT_EQ(JobCommandState(JobSelectionState(*m_layout)).bScale, c.scalable) << c.what;
  }
}

// A group turned by 90 degrees must fit across the printable width (164 cm
// media, 1 cm margins: 162 cm), measured with margins and attached marks.
TEST_F(JobViewServicesTest, QuarterTurnOfAGroupNeedsItsHeightAcrossTheMedia)
{
  const struct
  {
    const char* what;
    double height, marginBottom, footMarkBelow;
    bool turns;
  } cases[] = {
    {"150 cm", 150, 0, 0, true},
    {"162.1 cm", 162.1, 0, 0, false},
    {"162 cm exactly", 162, 0, 0, true},
    {"150 cm with a 12.5 cm image margin", 150, 12.5, 0, false},
    {"150 cm with a text mark ending 13 cm under it", 150, 0, 13, false},
    {"150 cm with a text mark 5 cm under it", 150, 0, 5, true},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* tall = At(1, 0, 20, c.height);
    tall->m_dMarginBottom = c.marginBottom;
    CPlacedImage* other = At(30, 0, 20, 10);
    Group({tall, other});
    if (c.footMarkBelow > 0)
    {
      // The mark is 1 cm high and starts 1 cm short of the distance, so its bottom edge lies
      // footMarkBelow under the image: 150 + 13 = 163 cm is too much for 162, while 150 + 5 = 155
      // cm fits.
      CPlacedImage* foot = At(1, c.height + c.footMarkBelow - 1, 8, 1);
      foot->m_bIsTextMark = TRUE;
      tall->m_pFootTextMark = foot;
    }
    // The short member is selected, so the answer has to come from the whole group's height, not
    // the selected image's.
    Select(other);
    const JOBSELECTIONSTATE sel = JobSelectionState(*m_layout);
    ASSERT_TRUE(sel.bGroup);
    const JOBCOMMANDSTATE state = JobCommandState(sel);
    EXPECT_EQ(state.bRotate90, c.turns) << c.what;
    EXPECT_TRUE(state.bRotate180) << c.what;
  }
}

TEST_F(JobViewServicesTest, SelectionStateOfASingleImage)
{
  CPlacedImage* p = At(1, 0, 10, 10);
  Select(p);
  JOBSELECTIONSTATE sel = JobSelectionState(*m_layout);
  EXPECT_TRUE(sel.bImage);
  EXPECT_FALSE(sel.bGroup || sel.bImageInTileSet || sel.bImageHasGroup);
  EXPECT_EQ(sel.dPrintableWidth, 162);
  p->m_pTileHead = p;
  EXPECT_TRUE(JobSelectionState(*m_layout).bImageInTileSet);
  Select(nullptr);
  sel = JobSelectionState(*m_layout);
  EXPECT_FALSE(sel.bImage || sel.bGroup);
}

TEST_F(JobViewServicesTest, PositionBarValuesInTheUnitRoundedToHundredths)
{
  CPlacedImage* p = At(1.234, 2, 10.5, 20);
  Select(p);
  const struct
  {
    double x;
    int units;
    double shownX, shownWidth;
  } cases[] = {
    {1.234, 1, 12.34, 105},         // mm
    {1.2346, 1, 12.35, 105},        // mm, rounded up
    {1.2346, 2, 1.23, 10.5},        // cm
    {2.54, 3, 1, 4.13},             // inch: 10.5 cm is 4.1338...
    {1.2346, 0x12, 1.23, 10.5},     // only the low four bits name the unit
  };
  for (const auto& c : cases)
  {
    p->m_dX = c.x;
    const JOBPOSITIONBARSTATE bar = JobPositionBarState(*m_layout, c.units);
    EXPECT_TRUE(bar.bSelection);
    EXPECT_DOUBLE_EQ(bar.dX, c.shownX) << c.x << " " << c.units;
    EXPECT_DOUBLE_EQ(bar.dWidth, c.shownWidth) << c.x << " " << c.units;
    EXPECT_TRUE(bar.bSizeEnabled);
  }
  p->m_pTileHead = p; // a tile keeps its set's size
  EXPECT_FALSE(JobPositionBarState(*m_layout, 2).bSizeEnabled);
  Select(nullptr);
  const JOBPOSITIONBARSTATE none = JobPositionBarState(*m_layout, 2);
  EXPECT_FALSE(none.bSelection || none.bSizeEnabled);
}

TEST_F(JobViewServicesTest, PositionBarShowsAGroupsBoundsWithoutMargins)
{
  CPlacedImage* a = At(2, 3, 10, 5);
  CPlacedImage* b = At(20, 1, 4, 4);
  a->m_dMarginLeft = a->m_dMarginTop = 1;
  Group({a, b});
  Select(b);
  // Edges run from 2 to 24 across (20 + 4) and from 1 to 8 down (3 + 5), giving 22 by 7. Counting
  // the margin of a would move the left edge to 1.
  JOBPOSITIONBARSTATE bar = JobPositionBarState(*m_layout, 2);
  EXPECT_DOUBLE_EQ(bar.dX, 2);
  EXPECT_DOUBLE_EQ(bar.dY, 1);
  EXPECT_DOUBLE_EQ(bar.dWidth, 22);
  EXPECT_DOUBLE_EQ(bar.dHeight, 7);
  EXPECT_TRUE(bar.bSizeEnabled);
  a->m_bRepeatCopy = TRUE; // any repeat copy or tile among the members fixes the size
  EXPECT_FALSE(JobPositionBarState(*m_layout, 2).bSizeEnabled);
  // Cleared first so that the tile alone has to fix the size.
  a->m_bRepeatCopy = FALSE;
  b->m_pTileHead = b;
  EXPECT_FALSE(JobPositionBarState(*m_layout, 2).bSizeEnabled);
}

} // namespace
