#include "jobs/CheckBar.h"
#include "jobs/JobViewServices.h"
#include "tests/jobs/JobTestSupport.h"

#include <cmath>

namespace {

class CheckBarTest : public JobTest
{
protected:
  void SetUp() override
  {
    JobTest::SetUp();
    NewLayout(3);
  }
  // 164 cm media with 1 cm margins widened for an 8 mm bar 8 mm away.
  void NewLayout(int chosen)
  {
    m_layout = MakeLayout();
    m_layout->m_dTestBarWidth = 8; // mm
    m_layout->m_dTestBarDis = 8;
    m_layout->m_nTestBarPos = m_layout->m_nPrintTestBarPos = chosen;
    m_layout->m_dLeftMargin = m_layout->m_dRightMargin = 1;
    JobWidenMarginsForTestBar(8, 8, 3, &m_layout->m_dLeftMargin, &m_layout->m_dRightMargin);
  }
  CPlacedImage* Image(double x, double y, double w, double h)
  {
    CPlacedImage* p = PlaceRecord(*m_layout, w, h);
    p->m_dX = x;
    p->m_dY = y;
    return p;
  }
  std::unique_ptr<CJobLayout> m_layout;
};

TEST_F(CheckBarTest, EightMillimetreBarAndDistanceWidenAOneCentimetreMargin)
{
  EXPECT_NEAR(m_layout->m_dLeftMargin, 5.6, 1e-12);
  EXPECT_NEAR(m_layout->m_dRightMargin, 5.6, 1e-12);
  double left = 7, right = 1;
  JobWidenMarginsForTestBar(8, 8, 2, &left, &right);
  EXPECT_EQ(left, 7);
  EXPECT_NEAR(right, 5.6, 1e-12);
}

TEST_F(CheckBarTest, SidesFollowWhereTheImagesStand)
{
  // b = 0.8 cm, c = 4.8 cm; left limit = 5.6 - 0.8 = 4.8; right start =
  // 164 - 5.6 + 0.8 = 159.2.
  struct Case
  {
    double x, w;
    int chosen, printPos;
    bool drawLeft, drawRight;
  } cases[] = {
      {20, 30, 3, 3, true, true},         // free on both sides
      {4.8, 30, 3, 2, false, true},       // at the margin less the distance: left blocked
      {5, 30, 3, 3, false, true},         // left free, but no room to draw between margin and image
      {100, 59.2, 3, 1, true, false},     // right edge reaches the bar's start
      {100, 58.5, 2, 2, false, false},    // right free, too close to draw
      {4.8, 160, 1, 0, false, false},     // chosen left only and blocked
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " w " << c.w << " chosen " << c.chosen);
    NewLayout(c.chosen);
    Image(c.x, 3, c.w, 10);
    Image(c.x + 1, 20, 5, 4);
    const JOBTESTBARPLACE place = JobLayTestBars(*m_layout);
    EXPECT_EQ(place.nPrintPos, c.printPos);
    EXPECT_EQ(place.bDrawLeft, c.drawLeft);
    EXPECT_EQ(place.bDrawRight, c.drawRight);
    EXPECT_EQ(place.dTop, 3);
    EXPECT_EQ(place.dBottom, 24);
    if (place.bDrawLeft)
    {
      EXPECT_NEAR(place.dLeftX, c.x - 0.8 - 4.8, 1e-9);
    }
    if (place.bDrawRight)
    {
      EXPECT_NEAR(place.dRightX, c.x + c.w + 0.8, 1e-9);
    }
  }
}

// The sides handed to the print are decided by the layout when the job goes
// to the print, not left over from the last repaint.
TEST_F(CheckBarTest, PrintedSidesDoNotDependOnARepaint)
{
  CPlacedImage* p = Image(20, 0, 30, 10);
  EXPECT_EQ(JobReadTestBarBlock(JobPrintTestBarBlock(*m_layout)).nPos, 3);
  p->m_dX = 2; // moved into the left bar's room, no repaint since
  EXPECT_EQ(JobReadTestBarBlock(JobPrintTestBarBlock(*m_layout)).nPos, 2);
  p->m_dX = 20;
  EXPECT_EQ(JobReadTestBarBlock(JobPrintTestBarBlock(*m_layout)).nPos, 3);
}

// A side the images block is told when it becomes blocked, not again while
// it stays so, and again once it was free in between; a side not chosen is
// never told.
TEST_F(CheckBarTest, ABlockedSideIsToldOnceUntilItIsFreeAgain)
{
  CJobTestBarWatch watch;
  EXPECT_EQ(watch.TakeNewlyBlocked(*m_layout), 0); // no image blocks anything
  CPlacedImage* p = Image(20, 0, 30, 10);
  CPlacedImage* q = Image(60, 0, 30, 10);
  EXPECT_EQ(watch.TakeNewlyBlocked(*m_layout), 0);
  const double right = m_layout->m_dMediaWidth - 30;
  struct Step
  {
    double px, qx;
    int told;
  } steps[] = {
      {2, 60, 1},    // p into the left room
      {3, 60, 0},    // moved within it: not told again
      {3, right, 2}, // q into the right room: only the new side
      {20, right, 0},
      {2, right, 1}, // the left side was free in between
      {20, 60, 0},
      {2, right, 3},
  };
  for (const Step& s : steps)
  {
    p->m_dX = s.px;
    q->m_dX = s.qx;
    EXPECT_EQ(watch.TakeNewlyBlocked(*m_layout), s.told) << s.px << " " << s.qx;
  }
  EXPECT_EQ(JobBlockedTestBarSides(*m_layout), 3);
  watch.Forget(); // the bar set again: told again
  EXPECT_EQ(watch.TakeNewlyBlocked(*m_layout), 3);

  NewLayout(2); // the right side chosen only: the left room is no bar's
  Image(2, 0, 30, 10);
  CJobTestBarWatch rightOnly;
  EXPECT_EQ(rightOnly.TakeNewlyBlocked(*m_layout), 0);
}

TEST_F(CheckBarTest, PatchesAreTheThreeInksAndBlackAtTheColourStrength)
{
  for (int colour : {0, 40, 100})
  {
    const JOBTESTBARPATCHES patches = BuildTestBarPatches(colour);
    const long v = std::lround(colour * 2.55);
    for (BYTE b : patches[0])
      EXPECT_EQ(b, 255 - v);
    // Order black, yellow, magenta, cyan: each ink darkens its own
    // complementary channel (B for yellow, G for magenta, R for cyan).
    EXPECT_EQ(patches[1][1], 255);
    EXPECT_EQ(patches[2][0], 255);
    EXPECT_EQ(patches[3][0], 255);
    if (colour == 0)
    {
      for (const auto& patch : patches)
        EXPECT_EQ(patch, (std::array<BYTE, 3>{255, 255, 255}));
    }
    else
    {
      EXPECT_LT(patches[1][0], 255);
      EXPECT_LT(patches[2][1], 255);
      EXPECT_LT(patches[3][2], 255);
    }
  }
}

} // namespace
