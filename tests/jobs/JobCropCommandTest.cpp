// The Crop command: a single image (or its tile set) replaced by one cropped
// record, and a repeat group cut to a box.
#include "jobs/JobCrop.h"
#include "tests/jobs/JobBlockSupport.h"

#include <cmath>

namespace {

// Checks the Crop command on a layout the fixture holds: each test places records, selects one,
// calls OnCrop with a box in cm and inspects the records left in the layout's linked list. Single
// images and tile sets must come back as a cut measured in the whole image, repeat groups as
// members trimmed to the box. Successful crops are mostly also checked as one undo step, while
// refused ones must leave the layout's text and undo count alone. Since OnCrop can replace
// records, tests read the selection or list again instead of trusting pointers taken before the
// call.
class JobCropCommandTest : public JobBlockTest
{
protected:
  // Walks the layout's list and returns one group's records in list order. Marks share that list,
  // so they are left out; otherwise they could count as tiles.
  std::vector<CPlacedImage*> Members(int group) const
  {
    std::vector<CPlacedImage*> all;
    for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      if (v->m_nGroup == group && !v->IsMark())
        all.push_back(v);
    return all;
  }
};

TEST_F(JobCropCommandTest, ACropCutsTheImageAndASecondCropIsMeasuredInTheWholeImage)
{
  Select(Add(20, 10)); // 2000 x 1000 pixels
  const std::string before = Text();
  ASSERT_TRUE(m_layout->OnCrop({5, 2, 10, 6}));
  ASSERT_EQ(Count(), 1);
  CPlacedImage* c = m_layout->m_pSelImage;
  ASSERT_EQ(c, m_layout->m_pImages);
  // At 100 pixels per cm, x 5 to 15 covers columns 500 to 1499, because the right edge is
  // inclusive: 15 * 100 - 1. Likewise y 2 to 8 gives rows 200 to 799.
  EXPECT_EQ(c->m_nSrcLeft, 500);
  EXPECT_EQ(c->m_nSrcRight, 1499);
  EXPECT_EQ(c->m_nSrcTop, 200);
  EXPECT_EQ(c->m_nSrcBottom, 799);
  EXPECT_DOUBLE_EQ(c->m_dWidth, 10);
  EXPECT_DOUBLE_EQ(c->m_dHeight, 6);
  EXPECT_DOUBLE_EQ(c->m_dBaseWidth, 10);
  EXPECT_DOUBLE_EQ(c->m_dCropWidth, 20);
  // The image fields take on the cut, while the crop fields keep the whole frame of columns up to
  // 1999. That kept frame lets the next crop reach pixels this one removed.
  EXPECT_EQ(c->m_nImageLeft, 500);
  EXPECT_EQ(c->m_nCropRight, 1999);
  ExpectOneUndoStep(before);

  // The window opens on the whole image with the cut as its box.
  double w = 0, h = 0;
  JOBCROPBOX start;
  ASSERT_TRUE(m_layout->GetCropFrame(&w, &h, &start));
  EXPECT_DOUBLE_EQ(w, 20);
  EXPECT_DOUBLE_EQ(h, 10);
  // One pixel is 0.01 cm here, so the box may be off by about a pixel after going through whole
  // pixel numbers.
  EXPECT_NEAR(start.x, 5, 0.01);
  EXPECT_NEAR(start.y, 2, 0.01);
  EXPECT_DOUBLE_EQ(start.width, 10);
  ASSERT_TRUE(m_layout->OnCrop({1, 0, 19, 10}));
  c = m_layout->m_pSelImage;
  // Column 100 lies outside the first cut, which began at 500, so this box was measured in the
  // whole image and not in the earlier cut.
  EXPECT_EQ(c->m_nSrcLeft, 100);
  EXPECT_EQ(c->m_nSrcRight, 1999);
  EXPECT_EQ(c->m_nSrcBottom, 999);
  // A width typed beyond the frame prints as typed; the pixels stop at the edge.
  ASSERT_TRUE(m_layout->OnCrop({10, 0, 30, 10}));
  c = m_layout->m_pSelImage;
  EXPECT_DOUBLE_EQ(c->m_dWidth, 30);
  // The box runs from 10 to 40 in a frame that ends at 20, so only columns 1000 to 1999 exist to
  // be printed.
  EXPECT_EQ(c->m_nSrcRight, 1999);
  EXPECT_DOUBLE_EQ(c->m_dCropWidth, 30);
}

TEST_F(JobCropCommandTest, BoxesThatLeaveNoPixelAreRefused)
{
  // In order: zero width, zero height, negative width, not a number, a start right of the 20 cm
  // image, a start below its 10 cm height, a box of a tenth of a pixel each way, and an endless
  // width.
  const JOBCROPBOX boxes[] = {{5, 2, 0, 6},  {5, 2, 10, 0},       {5, 2, -3, 6},         {NAN, 2, 10, 6},
                              {25, 0, 5, 5}, {5, 12, 5, 5},       {5, 5, 0.001, 0.001}, {0, 0, INFINITY, 1}};
  Select(Add(20, 10));
  const std::string before = Text();
  for (const JOBCROPBOX& b : boxes)
  {
    EXPECT_FALSE(m_layout->OnCrop(b)) << b.x << " " << b.y << " " << b.width << " " << b.height;
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(m_layout->m_undo.m_nCount, 0);
  }
}

TEST_F(JobCropCommandTest, ACutFoundAgainAtEveryTurnAndMirror)
{
  for (int angle : {0, 90, 180, 270})
    for (BOOL mirror : {FALSE, TRUE})
    {
      m_layout = MakeLayout();
      CPlacedImage* p = Add(20, 10);
      // Only the angles change; the record stays 20 x 10 cm. At a quarter turn the 20 cm run
      // across the 1000 pixel rows, making one pixel 0.02 cm, which is the tolerance used below.
      p->m_nImageAngle = p->m_nAngle = angle;
      p->m_bMirror = mirror;
      Select(p);
      ASSERT_TRUE(m_layout->OnCrop({3, 1, 8, 5})) << angle;
      double w = 0, h = 0;
      JOBCROPBOX start;
      m_layout->GetCropFrame(&w, &h, &start);
      EXPECT_NEAR(start.x, 3, 0.02) << angle << " mirror " << mirror;
      EXPECT_NEAR(start.y, 1, 0.02) << angle << " mirror " << mirror;
      EXPECT_NEAR(start.width, 8, 0.02) << angle << " mirror " << mirror;
      EXPECT_NEAR(start.height, 5, 0.02) << angle << " mirror " << mirror;
      // Cropped again to the whole frame: every pixel is printed again.
      ASSERT_TRUE(m_layout->OnCrop({0, 0, w, h}));
      const CPlacedImage* c = m_layout->m_pSelImage;
      EXPECT_EQ(c->m_nSrcLeft, 0) << angle << " mirror " << mirror;
      EXPECT_EQ(c->m_nSrcRight, 1999) << angle << " mirror " << mirror;
      EXPECT_EQ(c->m_nSrcBottom, 999) << angle << " mirror " << mirror;
    }
}

TEST_F(JobCropCommandTest, CroppingATileReplacesTheWholeSetAndCutsAgainWhenStillTooWide)
{
  CPlacedImage* wide = Add(240, 30);
  m_layout->FitToPrintableWidth(wide);
  ASSERT_GT(Count(), 1);
  // Selecting one tile is enough: the box is measured across the whole 240 cm set.
  Select(m_layout->m_pImages);
  const std::string before = Text();
  ASSERT_TRUE(m_layout->OnCrop({0, 0, 100, 30}));
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Removed(), 0);
  EXPECT_EQ(m_layout->m_pImages->m_pTileHead, nullptr);
  EXPECT_DOUBLE_EQ(m_layout->m_pImages->m_dWidth, 100);
  ExpectOneUndoStep(before);

  m_layout->OnUndo();
  // The undo has put the tile set back, so the selection is taken from the list again.
  Select(m_layout->m_pImages);
  ASSERT_TRUE(m_layout->OnCrop({0, 0, 200, 30}));
  EXPECT_GT(Count(), 1);
  for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
  {
    // 200 cm must be split once more, and each new strip has to belong to a set and still count as
    // cropped.
    EXPECT_NE(v->m_pTileHead, nullptr);
    EXPECT_TRUE(v->IsCropped());
  }
}

TEST_F(JobCropCommandTest, ACroppedRepeatGroupKeepsEveryMemberCutAlikeInOneGroupAtItsCorner)
{
  // The repeat below fills 30 x 20 cm with 10 cm tiles. The first box spans x 5 to 25 and y 5 to
  // 15, meeting three columns and two rows, hence six members. The second only touches its
  // neighbours' edges, which does not count, hence one.
  struct
  {
    const char* name;
    double drop;
    JOBCROPBOX box;
    int members;
  } const cases[] = {
      {"grid, box across six tiles", 0, {5, 5, 20, 10}, 6},
      {"grid, box on one tile exactly", 0, {10, 0, 10, 10}, 1},
      {"half drop, box across rows", 0.5, {2.5, 4, 20, 12}, 6},
      {"box past the group's edge", 0, {22, 12, 20, 20}, 1},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* s = At(1, 0, 10, 10);
    Select(s);
    m_layout->OnRepeat(30, 20, c.drop, TRUE);
    ASSERT_EQ(m_layout->m_pSelGroup, s) << c.name;
    const int group = s->m_nGroup;
    const SharedImage image = s->m_pImage; // s itself goes when the box misses it
    const int lastGroup = m_layout->m_nLastGroup;
    JOBBOUNDS g;
    m_layout->GetBlockBounds(s, &g, FALSE);
    const std::string before = Text();
    // Repeating has already changed the undo history, so the crop's single step is counted from
    // here and not from zero.
    const int steps = m_layout->m_undo.m_nCount;
    ASSERT_TRUE(m_layout->OnCrop(c.box)) << c.name;
    const auto members = Members(group);
    EXPECT_EQ(static_cast<int>(members.size()), c.members) << c.name;
    // The crop keeps the old group number and must not use up a new one.
    EXPECT_EQ(m_layout->m_nLastGroup, lastGroup) << c.name;
    ASSERT_NE(m_layout->m_pSelGroup, nullptr) << c.name;
    EXPECT_EQ(m_layout->m_pSelGroup->m_nGroup, group) << c.name;
    // What is left fills the box (cut to the group), its corner on the
    // group's old corner, every member a real part of the shared image.
    const double w = std::min(c.box.x + c.box.width, g.right - g.left) - c.box.x;
    const double h = std::min(c.box.y + c.box.height, g.bottom - g.top) - c.box.y;
    double area = 0;
    for (const CPlacedImage* v : members)
    {
      EXPECT_GT(v->m_dWidth, 0) << c.name;
      EXPECT_GT(v->m_dHeight, 0) << c.name;
      EXPECT_LE(v->m_nSrcLeft, v->m_nSrcRight) << c.name;
      EXPECT_LE(v->m_nSrcTop, v->m_nSrcBottom) << c.name;
      EXPECT_EQ(v->m_pImage, image) << c.name;
      EXPECT_GE(v->m_dX, g.left - 1e-9) << c.name;
      EXPECT_LE(v->m_dX + v->m_dWidth, g.left + w + 1e-9) << c.name;
      EXPECT_GE(v->m_dY, g.top - 1e-9) << c.name;
      EXPECT_LE(v->m_dY + v->m_dHeight, g.top + h + 1e-9) << c.name;
      area += v->m_dWidth * v->m_dHeight;
    }
    // Each member was found inside the box above, so a total short of w * h means a gap, and a
    // larger one means overlapping tiles.
    EXPECT_NEAR(area, w * h, 1e-6) << c.name;
    JOBBOUNDS cut;
    m_layout->GetBlockBounds(m_layout->m_pSelGroup, &cut, FALSE);
    EXPECT_DOUBLE_EQ(cut.left, g.left) << c.name;
    EXPECT_DOUBLE_EQ(cut.top, g.top) << c.name;
    ExpectOneUndoStep(before, steps);
  }
}

TEST_F(JobCropCommandTest, AGroupBoxMeetingNoMemberAndAGroupThatIsNoRepeatAreRefused)
{
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  m_layout->OnRepeat(20, 10, 0, TRUE);
  const std::string before = Text();
  const int steps = m_layout->m_undo.m_nCount;
  EXPECT_FALSE(m_layout->OnCrop({40, 0, 5, 5}));
  EXPECT_FALSE(m_layout->OnCrop({20, 0, 5, 5})); // touches the last tile's edge only
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(m_layout->m_undo.m_nCount, steps);

  m_layout = MakeLayout();
  CPlacedImage* a = At(1, 0, 10, 10);
  CPlacedImage* b = At(20, 0, 10, 10);
  SelectBlocks({a, b});
  m_layout->OnGroup();
  Select(a);
  // Two separate images joined by hand are a group but no repeat. OnCrop must refuse by itself
  // too, not rely on the caller asking CanCrop first.
  EXPECT_FALSE(m_layout->CanCrop());
  EXPECT_FALSE(m_layout->OnCrop({0, 0, 5, 5}));
}

TEST_F(JobCropCommandTest, TheTextMarksOfACutAwaySourceStayWithTheGroup)
{
  CPlacedImage* s = At(1, 5, 10, 10);
  const auto [head, foot] = AddTextMarks(s);
  Select(s);
  m_layout->OnRepeat(30, 10, 0, TRUE);
  const int group = s->m_nGroup;
  const std::string before = Text();
  const int steps = m_layout->m_undo.m_nCount;
  ASSERT_TRUE(m_layout->OnCrop({10, 0, 10, 10})); // the middle tile only
  const auto members = Members(group);
  ASSERT_EQ(members.size(), 1u);
  CPlacedImage* kept = members.front();
  EXPECT_EQ(m_layout->m_pSelGroup, kept);
  // The surviving tile takes over the very same mark records, not copies, although the source they
  // were attached to has been cut away.
  EXPECT_EQ(kept->m_pHeadTextMark, head);
  EXPECT_EQ(kept->m_pFootTextMark, foot);
  EXPECT_TRUE(kept->m_bPrintMarks);
  // The marks must also move with their new owner: both vertical positions are worked out from the
  // kept tile's edges and the layout's mark distance.
  EXPECT_DOUBLE_EQ(head->m_dX, kept->m_dX);
  EXPECT_DOUBLE_EQ(head->m_dY, kept->m_dY - m_layout->m_dMarkDistance - 1);
  EXPECT_DOUBLE_EQ(foot->m_dY, kept->m_dY + kept->m_dHeight + m_layout->m_dMarkDistance);
  ExpectOneUndoStep(before, steps);
}

} // namespace
