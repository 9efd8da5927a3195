/*
 * Checks how changing the margins of a selected image affects its place on the layout. Each test
 * puts records at fixed positions, selects one and sets its margins, then compares positions, the
 * text dump of the layout and the undo count. An accepted change must add exactly one undo step; a
 * rejected one must add none.
 */
#include "tests/jobs/JobBlockSupport.h"

#include <cmath>

namespace {

class JobMarginTest : public JobBlockTest
{
protected:
  // The comparisons are strict, so boxes that merely touch at an edge do not count as overlapping.
  static bool Overlap(const CPlacedImage* a, const CPlacedImage* b)
  {
    const JOBBOUNDS p = MarginBounds(a), q = MarginBounds(b);
    return p.right > q.left && q.right > p.left && p.bottom > q.top && q.bottom > p.top;
  }
};

// The neighbour ends at x = 11 and the image starts at 13. A left margin of 3 reaches back to 10
// and collides, while 1.5 reaches 11.5 and stays clear.
TEST_F(JobMarginTest, AnImageWhoseMarginsNowCollideMovesElseItStays)
{
  struct
  {
    const char* name;
    double left, right, top, bottom;
    bool moves;
  } const cases[] = {
      {"left margin into the neighbour", 3, 0, 0, 0, true},
      {"margins that stay clear", 1.5, 1, 1, 1, false},
      {"negative margins shrink the box", -1, -1, -1, -1, false},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* neighbour = At(1, 5, 10, 10);
    CPlacedImage* p = At(13, 5, 10, 10);
    Select(p);
    const std::string before = Text();
    m_layout->SetSelImageMargins(c.left, c.right, c.top, c.bottom);
    EXPECT_DOUBLE_EQ(p->m_dMarginLeft, c.left) << c.name;
    EXPECT_DOUBLE_EQ(p->m_dMarginBottom, c.bottom) << c.name;
    EXPECT_EQ(p->m_dX != 13 || p->m_dY != 5, c.moves) << c.name;
    EXPECT_FALSE(Overlap(p, neighbour)) << c.name;
    EXPECT_EQ(p->m_nViewX, CanvasPosition(p->m_dX, m_layout->m_nCanvasDpi)) << c.name;
    ExpectOneUndoStep(before);
  }
}

TEST_F(JobMarginTest, AnImageMovesWithItsColourBar)
{
  At(1, 5, 10, 10);
  CPlacedImage* p = At(13, 5, 10, 10);
  CPlacedImage* bar = At(13, 16, 10, 2);
  bar->m_bIsColorBar = TRUE;
  p->m_pColorBarMark = bar;
  Select(p);
  m_layout->SetSelImageMargins(3, 0, 0, 0);
  EXPECT_NE(p->m_dX, 13);
  // The bar began 11 cm below the image's top (16 - 5) and must keep that offset wherever the
  // image goes.
  EXPECT_DOUBLE_EQ(bar->m_dX - p->m_dX, 0);
  EXPECT_DOUBLE_EQ(bar->m_dY - p->m_dY, 11);
  EXPECT_EQ(p->m_nGroup, 0);
  EXPECT_EQ(bar->m_nGroup, 0);
}

TEST_F(JobMarginTest, AMarginThatIsNoNumberChangesNothing)
{
  CPlacedImage* p = At(13, 5, 10, 10);
  Select(p);
  const std::string before = Text();
  for (double bad : {NAN, INFINITY})
    m_layout->SetSelImageMargins(1, bad, 1, 1);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(m_layout->m_undo.m_nCount, 0);
}

} // namespace
