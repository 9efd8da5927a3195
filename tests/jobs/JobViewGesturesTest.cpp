/*
 * Drives the job view's gestures by calling their functions directly: hit tests, drops, moves,
 * handle resizes, selection, menu and key choices. A test places records in centimetres, selects
 * some, passes the gesture canvas pixels or a frame in client pixels, and reads the records back
 * in centimetres. The selection is spread over three members of the layout, m_pSelImage for a lone
 * image, m_pSelGroup for a group and m_aSelBlocks for several blocks, so the tests check which of
 * them is filled and which is empty. Gestures that change the job are also checked through m_host,
 * which collects undo codes and counts scroll updates, while selecting must leave m_bModified
 * false.
 */
#include "jobs/JobViewGestures.h"

#include "tests/jobs/JobBlockSupport.h"

#include <cmath>

namespace {

// Adds unit conversion and grouping to the block fixture. Positions in these tests are written in
// centimetres, but the gestures take canvas pixels, so distances go through Px, which follows the
// layout's own resolution rather than a fixed one.
class JobViewGesturesTest : public JobBlockTest
{
protected:
  // Canvas pixels of a length in cm at the layout's resolution.
  double Px(double cm) const { return cm * m_layout->m_nCanvasDpi / 2.54; }

  // Records that form group n (the layout's counter follows).
  void Group(std::vector<CPlacedImage*> members, int n)
  {
    for (CPlacedImage* v : members)
      v->m_nGroup = n;
    // The counter is only ever raised, so forming a group with a low number cannot bring it below
    // a number already in use.
    m_layout->m_nLastGroup = std::max(m_layout->m_nLastGroup, n);
  }
};

// The older record covers 10 to 30 cm both ways and the newer one 20 to 40, so (25, 25) lies in
// both and must give the later one, while (15, 15) lies in the older alone.
TEST_F(JobViewGesturesTest, TheNewestRecordUnderThePointIsHitEdgesIncludedMarksNever)
{
  CPlacedImage* older = At(10, 10, 20, 20);
  CPlacedImage* newer = At(20, 20, 20, 20);
  CPlacedImage* mark = At(50, 10, 5, 5);
  mark->m_bIsTextMark = TRUE;
  const int dpi = m_layout->m_nCanvasDpi;
  EXPECT_EQ(JobHitRecord(m_layout->m_pImages, Px(25), Px(25), dpi), newer);
  EXPECT_EQ(JobHitRecord(m_layout->m_pImages, Px(15), Px(15), dpi), older);
  // A point exactly on an edge has no slack for rounding, and multiplying by JOB_INCH_PER_CM can
  // differ in the last bit from the division by 2.54 in Px. The scale is therefore formed from the
  // constant here. The point (10, 30) is the older record's bottom-left corner.
  const double d = dpi * JOB_INCH_PER_CM;
  EXPECT_EQ(JobHitRecord(m_layout->m_pImages, 10 * d, 30 * d, dpi), older); // corner
  // This point is well inside the mark, which covers 50 to 55 by 10 to 15, and still hits nothing.
  EXPECT_EQ(JobHitRecord(m_layout->m_pImages, Px(52), Px(12), dpi), nullptr);
  EXPECT_EQ(JobHitRecord(m_layout->m_pImages, Px(45), Px(45), dpi), nullptr);
}

TEST_F(JobViewGesturesTest, ADropOnAnOccupiedBoxGoesToTheNearerSide)
{
  // q stands at (50, 50), 20 x 20; the dropped image is 10 x 10 and aimed
  // at a top-left that overlaps q.
  struct
  {
    const char* name;
    double aimX, aimY, x, y;
  } const cases[] = {
      {"right of it from below-right", 65, 55, 70, 55},
      {"below it from below-right", 52, 65, 52, 70.01},
      {"left of it from below-left", 45, 55, 39.99, 55},
      {"below it from below-left", 49, 65, 49, 70.01},
      {"right of it from above-right", 66, 45, 70, 45},
      {"above it from above-right", 52, 45, 52, 39.99},
      {"left of it from above-left", 42, 48, 39.99, 48},
      {"above it from above-left", 48, 45, 48, 39.99},
  };
  for (const auto& c : cases)
  {
    // A fresh layout for each case keeps the records of earlier cases from standing in the way of
    // the drop.
    m_layout = MakeLayout();
    At(50, 50, 20, 20);
    CPlacedImage* p = At(10, 10, 10, 10);
    Select(p);
    // The drop takes a shift, not a target, so the start position of 10 is taken off the aimed
    // position.
    JobDropSelection(*m_layout, Px(c.aimX - 10), Px(c.aimY - 10));
    EXPECT_NEAR(p->m_dX, c.x, 1e-9) << c.name;
    EXPECT_NEAR(p->m_dY, c.y, 1e-9) << c.name;
    // The pixel position is stored beside the centimetre position and has to be brought up to date
    // by the drop as well.
    EXPECT_EQ(p->m_nViewX, CanvasPosition(p->m_dX, m_layout->m_nCanvasDpi)) << c.name;
  }
}

TEST_F(JobViewGesturesTest, ADropBesideAnotherBoxSlidesRightPastTheNextOne)
{
  At(50, 50, 20, 20);
  // Starts half a centimetre right of q, so a 10 cm wide image put against q's right edge, at 70
  // to 80, would overlap it.
  CPlacedImage* next = At(70.5, 55, 5, 5);
  CPlacedImage* p = At(10, 10, 10, 10);
  Select(p);
  JobDropSelection(*m_layout, Px(65 - 10), Px(55 - 10)); // right of q, where next stands
  // The second move goes along the row only: X ends 0.01 past the margin box of the next record,
  // and Y keeps the aimed 55.
  EXPECT_NEAR(p->m_dX, MarginBounds(next).right + 0.01, 1e-9);
  EXPECT_NEAR(p->m_dY, 55, 1e-9);
}

TEST_F(JobViewGesturesTest, ADropStaysInsideTheMarginsAndGrowsTheCanvasBelowItsEnd)
{
  CPlacedImage* p = At(10, 10, 10, 10);
  Select(p);
  // Aims at (-20, -20). Both axes are held back separately, X at the left margin and Y at the
  // canvas start.
  JobDropSelection(*m_layout, Px(-30), Px(-30));
  EXPECT_DOUBLE_EQ(p->m_dX, m_layout->m_dLeftMargin);
  EXPECT_DOUBLE_EQ(p->m_dY, 0);
  JobDropSelection(*m_layout, Px(500), 0);
  EXPECT_NEAR(p->m_dX + p->m_dWidth, m_layout->m_dMediaWidth - m_layout->m_dRightMargin, 1e-9);

  // The image now has its top at 0, so a shift of length + 5 puts its top 5 cm past the canvas end
  // and its bottom another 10 cm further down.
  const double length = m_layout->GetCanvasLength();
  // The earlier drops may have counted too, so the update caused by the growing canvas is measured
  // against the count so far.
  const int scrolls = m_host.m_nScrollUpdates;
  JobDropSelection(*m_layout, 0, Px(length + 5));
  const double bottom = length + 5 + 10;
  EXPECT_NEAR(p->m_dY + p->m_dHeight, bottom, 1e-9);
  // The 10 is added after the conversion, so it is 10 canvas pixels and not centimetres; the sum
  // is then cut to a whole number.
  EXPECT_EQ(m_layout->m_nCanvasHeight, static_cast<int>(bottom * m_layout->m_nCanvasDpi * JOB_INCH_PER_CM + 10));
  EXPECT_EQ(m_host.m_nScrollUpdates, scrolls + 1);
}

TEST_F(JobViewGesturesTest, AMoveOfAnImageWithMarksIsOneStepAndTakesTheMarksAlong)
{
  CPlacedImage* p = At(10, 10, 10, 10);
  auto [head, foot] = AddTextMarks(p);
  Select(p);
  const std::string before = Text();
  JobMoveSelection(*m_layout, Px(20), Px(5));
  EXPECT_NEAR(p->m_dX, 30, 1e-9);
  EXPECT_NEAR(p->m_dY, 15, 1e-9);
  EXPECT_NEAR(head->m_dX, 80, 1e-9);
  EXPECT_NEAR(foot->m_dX, 100, 1e-9);
  // The image and its marks move together but must not come out as a group, and the selection has
  // to remain that of a lone image.
  EXPECT_EQ(p->m_nGroup, 0);
  EXPECT_EQ(head->m_nGroup, 0);
  EXPECT_EQ(m_layout->m_pSelImage, p);
  EXPECT_EQ(m_layout->m_pSelGroup, nullptr);
  EXPECT_TRUE(m_layout->m_bModified);
  // Comparing the whole vector shows that moving the marks adds no undo code of its own.
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_MOVE});
  ExpectOneUndoStep(before);
}

TEST_F(JobViewGesturesTest, ABlockMoveStopsAtTheLeftMarginAndGrowsTheCanvasByTheOvershootPlusTen)
{
  CPlacedImage* a = At(5, 10, 10, 10);
  CPlacedImage* g1 = At(40, 10, 10, 10);
  CPlacedImage* g2 = At(55, 15, 10, 10);
  Group({g1, g2}, 1);
  // One member stands for its whole group in the block list: g2 is not listed, yet it has to move
  // along with g1.
  SelectBlocks({a, g1});
  const std::string before = Text();
  JobMoveBlocks(*m_layout, Px(-20), Px(2));
  // A full shift would take this block to 5 - 20 = -15, so it stops at the margin. The limit holds
  // for this block alone: the group still moves the full 20, from 40 to 20 and from 55 to 35, and
  // the distances between the blocks change.
  EXPECT_DOUBLE_EQ(a->m_dX, m_layout->m_dLeftMargin);
  EXPECT_NEAR(a->m_dY, 12, 1e-9);
  EXPECT_NEAR(g1->m_dX, 20, 1e-9);
  EXPECT_NEAR(g2->m_dX, 35, 1e-9);
  EXPECT_NEAR(g2->m_dY, 17, 1e-9);
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_MOVE_BLOCKS});
  ExpectOneUndoStep(before);

  const double length = m_layout->GetCanvasLength();
  JobMoveBlocks(*m_layout, 0, Px(length));
  // After the first move g2 ends at 27 and the other two at 22, so g2 is the lowest and decides
  // the new canvas height.
  const double bottom = g2->m_dY + g2->m_dHeight;
  EXPECT_GT(bottom, length);
  EXPECT_EQ(m_layout->m_nCanvasHeight, static_cast<int>(bottom * m_layout->m_nCanvasDpi * JOB_INCH_PER_CM + 10));
}

// The dragged x alone sets the width, and the height follows as half of it. The corner opposite
// the handle stays put: bottom-left for 1, bottom-right for 2, top-right for 3, top-left for 4.
// Handle 1 at 400 would be 300 wide and 150 high, with its top at 0; the top is held at 20, which
// leaves a height of 130, a width of 260 and a right edge of 360. Handle 4 at 201 gives a width of
// 101 and a bottom of 150.5, rounded to 151.
TEST_F(JobViewGesturesTest, TheHandleFrameFollowsXAndKeepsTheRatio)
{
  const JOBFRAME f{100, 100, 200, 150}; // ratio 0.5
  struct
  {
    const char* name;
    int handle, x;
    JOBFRAME expected;
  } const cases[] = {
      {"1 widens upwards", 1, 220, {100, 90, 220, 150}},
      {"1 past row 0 keeps the top and narrows", 1, 400, {100, 20, 360, 150}},
      {"1 at the right limit", 1, 900, {100, 20, 360, 150}},
      {"2 narrows from the left", 2, 140, {140, 120, 200, 150}},
      {"2 never passes the right edge", 2, 300, {199, 150, 200, 150}},
      {"2 stops at the left limit", 2, -200, {30, 65, 200, 150}},
      {"3 stops at the left limit", 3, 10, {30, 100, 200, 185}},
      {"4 rounds half away from zero", 4, 201, {100, 100, 201, 151}},
  };
  for (const auto& c : cases)
  {
    // The last three arguments are the left limit, the right limit and the topmost row the frame
    // may reach.
    const JOBFRAME r = JobResizeFrame(f, c.handle, c.x, 0.5, 30, 600, 20);
    EXPECT_EQ(r.left, c.expected.left) << c.name;
    EXPECT_EQ(r.top, c.expected.top) << c.name;
    EXPECT_EQ(r.right, c.expected.right) << c.name;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
  }
}

TEST_F(JobViewGesturesTest, AResizeFromHandleOnePastRowZeroKeepsTheTopAndNarrowsTheWidth)
{
  CPlacedImage* p = At(20, 4, 20, 10);
  Select(p);
  JOBVIEWGEOMETRY geo; // zoom 1, canvas origin (48, 20), no scroll
  geo.cx = 1200;
  geo.cy = 800;
  const JOBPOINT tl = JobCanvasToClient(geo, Px(20), Px(4));
  const JOBPOINT br = JobCanvasToClient(geo, Px(40), Px(14));
  const JOBFRAME frame{static_cast<int>(tl.x), static_cast<int>(tl.y), static_cast<int>(br.x), static_cast<int>(br.y)};
  // Widening by 200 px at ratio 0.5 raises the top by 100 px, which has to be more than the
  // image's 4 cm distance from row 0. The assertion below stops the test if the resolution ever
  // makes that untrue.
  const JOBFRAME dragged = JobResizeFrame(frame, 1, frame.right + 200, 0.5, 0, 2000, geo.nCanvasTop);
  ASSERT_EQ(dragged.top, geo.nCanvasTop);
  const std::string before = Text();
  JobResizeSelection(*m_layout, geo, 1, dragged);
  // X must still be exactly 20 although the frame's corners were cut to whole pixels.
  EXPECT_DOUBLE_EQ(p->m_dX, 20);
  EXPECT_DOUBLE_EQ(p->m_dY, 0);
  // At zoom 1 a client pixel is a canvas pixel, so the resolution alone turns the frame's width
  // into centimetres.
  const double width = (dragged.right - dragged.left) * 2.54 / m_layout->m_nCanvasDpi;
  EXPECT_NEAR(p->m_dWidth, width, 1e-9);
  EXPECT_NEAR(p->m_dHeight, width / 2, 1e-9);
  EXPECT_NEAR(p->m_dBaseWidth, width, 1e-9);
  EXPECT_LT(p->m_dY + p->m_dHeight, 14.0 + 1e-9); // the bottom stays where it was, or above
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_SIZE});
  ExpectOneUndoStep(before);
}

TEST_F(JobViewGesturesTest, AGroupResizeScalesAboutItsCornerWithinTheMarginsAsOneStep)
{
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* b = At(20, 10, 10, 20);
  Group({a, b}, 1);
  Select(a);
  EXPECT_TRUE(JobHandlesOffered(*m_layout));
  // The members together cover 10 to 30 both ways, a box of 20 x 20, so the ratio is that of the
  // group's box and not of the selected member.
  EXPECT_DOUBLE_EQ(JobSelectionRatio(*m_layout), 1.0);
  JOBVIEWGEOMETRY geo;
  geo.dZoom = -2; // two canvas px per client px
  const JOBPOINT tl = JobCanvasToClient(geo, Px(10), Px(10));
  const JOBFRAME frame{static_cast<int>(std::lround(tl.x)), static_cast<int>(std::lround(tl.y)),
                       static_cast<int>(std::lround(tl.x + Px(40) / 2)), static_cast<int>(std::lround(tl.y + Px(40) / 2))};
  const std::string before = Text();
  JobResizeSelection(*m_layout, geo, 4, frame);
  // The frame was rounded to whole client pixels, so the factor is only close to 2 and is worked
  // out from the frame: client pixels times 2 canvas pixels, to centimetres, over the old width of
  // 20. Distances from the corner at 10 scale with it, so b goes from 20 to about 30.
  const double f = (frame.right - frame.left) * 2 * 2.54 / m_layout->m_nCanvasDpi / 20;
  EXPECT_NEAR(a->m_dX, 10, 1e-9);
  EXPECT_NEAR(b->m_dX, 10 + 10 * f, 1e-9);
  EXPECT_NEAR(b->m_dHeight, 20 * f, 1e-9);
  EXPECT_EQ(m_host.m_aUndoCodes, std::vector<int>{JOB_UNDO_GROUP_SIZE});
  ExpectOneUndoStep(before);
}

TEST_F(JobViewGesturesTest, TheGroupWidthRuleLeavesRoomForTheMarksBesideIt)
{
  CPlacedImage* a = At(10, 10, 40, 10);
  Group({a}, 1);
  CPlacedImage* bar = At(50, 10, 6, 10);
  bar->m_bIsColorBar = TRUE;
  a->m_pColorBarMark = bar;
  Select(a);
  const double printable = m_layout->GetPrintableWidth();
  // A width is cut only when it leaves too little room: 100 comes back unchanged, while the full
  // printable width loses the 6 cm of the colour bar.
  EXPECT_DOUBLE_EQ(JobGroupAllowedWidth(*m_layout, 100), 100);
  EXPECT_DOUBLE_EQ(JobGroupAllowedWidth(*m_layout, printable), printable - 6);
}

TEST_F(JobViewGesturesTest, ARubberBandGivesOneEntryPerGroupOrTheSingleSelection)
{
  CPlacedImage* g1 = At(10, 10, 10, 10);
  CPlacedImage* g2 = At(25, 10, 10, 10);
  CPlacedImage* g3 = At(100, 100, 10, 10); // outside the band
  CPlacedImage* loose = At(40, 10, 10, 10);
  Group({g1, g2, g3}, 1);
  // The band is dragged from bottom-right to top-left, so its corners have to be accepted in
  // either order. It misses g3, which does not keep the group from being selected.
  JobRubberBandSelect(*m_layout, Px(60), Px(30), Px(5), Px(5));
  ASSERT_EQ(m_layout->m_aSelBlocks.size(), 2u);
  EXPECT_EQ(m_layout->m_aSelBlocks[0], loose);
  EXPECT_EQ(m_layout->m_aSelBlocks[1]->m_nGroup, 1);
  EXPECT_EQ(m_layout->m_pSelImage, nullptr);

  // When the band finds a single block, the block list stays empty and the block becomes the
  // ordinary selection, in m_pSelImage for a loose image or in m_pSelGroup for a group.
  JobRubberBandSelect(*m_layout, Px(39), Px(9), Px(51), Px(21));
  EXPECT_TRUE(m_layout->m_aSelBlocks.empty());
  EXPECT_EQ(m_layout->m_pSelImage, loose);
  JobRubberBandSelect(*m_layout, Px(9), Px(9), Px(21), Px(21));
  EXPECT_EQ(m_layout->m_pSelGroup, g1);
  EXPECT_EQ(m_layout->m_pSelImage, nullptr);
  EXPECT_FALSE(m_layout->m_bModified);
}

TEST_F(JobViewGesturesTest, CtrlClickTogglesTheEntryOfTheHitBlock)
{
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* g1 = At(30, 10, 10, 10);
  CPlacedImage* g2 = At(45, 10, 10, 10);
  Group({g1, g2}, 1);
  Select(a);
  // The image selected before the click is carried over as the first entry of the list, and the
  // single selection is cleared.
  JobCtrlClick(*m_layout, g1);
  EXPECT_EQ(m_layout->m_aSelBlocks, (std::vector<CPlacedImage*>{a, g1}));
  EXPECT_EQ(m_layout->m_pSelImage, nullptr);
  JobCtrlClick(*m_layout, g2); // another member: the group's entry goes
  EXPECT_EQ(m_layout->m_aSelBlocks, std::vector<CPlacedImage*>{a});
  // A click on nothing leaves the list as it is, and a list with one entry left is not turned back
  // into a single selection.
  JobCtrlClick(*m_layout, nullptr);
  EXPECT_EQ(m_layout->m_aSelBlocks, std::vector<CPlacedImage*>{a});
  EXPECT_FALSE(m_layout->m_bModified);
}

TEST_F(JobViewGesturesTest, APlainClickInTheBlockSelectionSelectsWithoutChangingTheJob)
{
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* b = At(30, 10, 10, 10);
  SelectBlocks({a, b});
  // Releasing on a block without having moved it reduces the selection to that block and records
  // no undo step.
  JobReleaseInBlocks(*m_layout, b);
  EXPECT_TRUE(m_layout->m_aSelBlocks.empty());
  EXPECT_EQ(m_layout->m_pSelImage, b);
  EXPECT_FALSE(m_layout->m_bModified);
  EXPECT_TRUE(m_host.m_aUndoCodes.empty());
}

TEST_F(JobViewGesturesTest, APlainClickSaysWhetherTheSelectionChanged)
{
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* g1 = At(30, 10, 10, 10);
  CPlacedImage* g2 = At(45, 10, 10, 10);
  Group({g1, g2}, 1);
  EXPECT_TRUE(JobSelectClicked(*m_layout, a));
  EXPECT_FALSE(JobSelectClicked(*m_layout, a));
  EXPECT_TRUE(JobSelectClicked(*m_layout, g1));
  // The answer goes by group and not by record: false here, although m_pSelGroup moves on to the
  // member clicked last.
  EXPECT_FALSE(JobSelectClicked(*m_layout, g2)); // the same group
  EXPECT_EQ(m_layout->m_pSelGroup, g2);
  EXPECT_TRUE(JobSelectClicked(*m_layout, nullptr));
  EXPECT_EQ(m_layout->m_pSelGroup, nullptr);
}

TEST_F(JobViewGesturesTest, DeleteSendsDeleteTileBlockDeleteOrDelete)
{
  CPlacedImage* a = At(10, 10, 10, 10);
  CPlacedImage* g = At(30, 10, 10, 10);
  // A group of one member still counts as a group, so the key sends a different command for g than
  // for the loose image.
  Group({g}, 1);
  EXPECT_EQ(JobDeleteKeyCommand(*m_layout), 0u);
  Select(a);
  EXPECT_EQ(JobDeleteKeyCommand(*m_layout), ID_JOB_DELETE_TILE);
  SelectBlocks({a, g});
  EXPECT_EQ(JobDeleteKeyCommand(*m_layout), ID_JOB_BLOCK_DELETE);
  Select(g);
  EXPECT_EQ(JobDeleteKeyCommand(*m_layout), ID_JOB_DELETE);

  BOOL in = TRUE, out = FALSE;
  // The two flags trade places, so with both off nothing is switched on.
  JobSwapZoomTool(&in, &out);
  EXPECT_TRUE(!in && out);
  in = out = FALSE;
  JobSwapZoomTool(&in, &out);
  EXPECT_TRUE(!in && !out);
}

TEST_F(JobViewGesturesTest, TheRightClickSelectsAndChoosesTheMenuWithItsItemStates)
{
  CPlacedImage* a = At(10, 10, 10, 10);
  a->m_bMirror = TRUE;
  a->m_bPrintMarks = TRUE;
  JOBMENUSTATE m = JobRightClick(*m_layout, a);
  EXPECT_EQ(m_layout->m_pSelImage, a);
  EXPECT_EQ(m.nMenu, IDR_JOB_PRINT_MENU);
  // The mirror and print-marks flags set above have to show up as the two checked items.
  EXPECT_TRUE(m.IsChecked(20057));
  EXPECT_TRUE(m.IsChecked(20166));
  EXPECT_TRUE(m.IsGray(20061) && m.IsGray(20056) && m.IsGray(20158));
  EXPECT_FALSE(m.IsGray(20155));

  // A tile of a set: Print Marks and Repeat gray, Delete Tile not.
  CPlacedImage* tile = At(30, 10, 10, 10);
  // Being its own head is enough to make the record part of a tile set.
  tile->m_pTileHead = tile;
  tile->m_pszFileName = std::make_shared<std::string>("s.zus");
  m = JobRightClick(*m_layout, tile);
  EXPECT_TRUE(m.IsGray(20166) && m.IsGray(20155));
  EXPECT_FALSE(m.IsGray(20056));
  ASSERT_EQ(m.texts.size(), 1u);
  EXPECT_EQ(m.texts[0], (std::pair<UINT, int>{20158, IDS_COLOR_SAMPLE}));

  // A group that is no repeat: menu 411, Scale gray with a repeat member.
  CPlacedImage* g1 = At(50, 10, 10, 10);
  CPlacedImage* g2 = At(65, 10, 10, 10);
  Group({g1, g2}, 1);
  m = JobRightClick(*m_layout, g2);
  EXPECT_EQ(m_layout->m_pSelGroup, g2);
  EXPECT_EQ(m.nMenu, IDR_JOB_GROUP_MENU);
  EXPECT_FALSE(m.IsGray(20052));
  g1->m_bRepeatCopy = TRUE;
  m = JobRightClick(*m_layout, g2);
  EXPECT_TRUE(m.IsGray(20052) && m.IsGray(20058) && m.IsGray(20059));

  // Every member a repeat copy: the Print menu for the text-mark holder.
  g2->m_bRepeatCopy = TRUE;
  // The marks make g1 the holder, so a right click on g2 has to select the group through g1.
  AddTextMarks(g1);
  m = JobRightClick(*m_layout, g2);
  EXPECT_EQ(m.nMenu, IDR_JOB_PRINT_MENU);
  EXPECT_EQ(m_layout->m_pSelGroup, g1);
  EXPECT_TRUE(m.IsChecked(20166));
  EXPECT_TRUE(m.IsGray(20065) && m.IsGray(20162) && m.IsGray(20048));

  // Blocks: the block menu on one of them, no menu elsewhere; the
  // selection stays.
  SelectBlocks({a, tile});
  EXPECT_EQ(JobRightClick(*m_layout, tile).nMenu, IDR_JOB_BLOCKS_MENU);
  EXPECT_EQ(JobRightClick(*m_layout, g1).nMenu, 0u);
  EXPECT_EQ(m_layout->m_aSelBlocks.size(), 2u);
  // A block list with a single entry is treated like a plain selection: the image's own menu
  // appears and the list is emptied.
  SelectBlocks({a});
  EXPECT_EQ(JobRightClick(*m_layout, a).nMenu, IDR_JOB_PRINT_MENU);
  EXPECT_TRUE(m_layout->m_aSelBlocks.empty());
  EXPECT_FALSE(m_layout->m_bModified);
}

TEST_F(JobViewGesturesTest, TheBackgroundMenuListsRecentImagesAndTheTemplateTexts)
{
  const std::string longPath = "/home/user/textiles/2026/spring/collection/panel-12.tif"; // 55 characters
  AddToRecentImages("/tmp/a.tif");
  AddToRecentImages(longPath);
  JOBMENUSTATE m = JobRightClick(*m_layout, nullptr);
  EXPECT_EQ(m.nMenu, IDR_JOB_BACKGROUND_MENU);
  // The newest path comes first. The long one is shortened to its first folder and file name, the
  // short one is shown whole. Comparing the full list needs the recent images to be empty when the
  // test starts.
  EXPECT_EQ(m.recent, (std::vector<std::string>{"/home/.../panel-12.tif", "/tmp/a.tif"}));
  EXPECT_TRUE(m.gray.empty());
  m_layout->m_bTemplate = TRUE;
  m = JobBackgroundMenu(*m_layout);
  EXPECT_TRUE(m.IsGray(20176) && m.IsGray(20181));
  EXPECT_EQ(m.texts, (std::vector<std::pair<UINT, int>>{{20063, IDS_SAVE_TEMPLATE}, {20092, IDS_SAVE_TEMPLATE_AS}}));
}

TEST_F(JobViewGesturesTest, TheSelectionBoxAndTheLowestBottomForScrollingAndCanvasLength)
{
  JOBBOUNDS box;
  EXPECT_FALSE(JobSelectionBox(*m_layout, &box));
  // With no records there is no bottom to report, and -100 is returned instead, a value below any
  // real position on the canvas.
  EXPECT_DOUBLE_EQ(JobLowestBottom(*m_layout), -100);
  CPlacedImage* a = At(10, 30, 10, 10);
  CPlacedImage* g1 = At(30, 20, 10, 10);
  CPlacedImage* g2 = At(45, 25, 10, 30);
  Group({g1, g2}, 1);
  // g2 reaches 25 + 30 = 55, lower than a at 40 and g1 at 30.
  EXPECT_DOUBLE_EQ(JobLowestBottom(*m_layout), 55);
  SelectBlocks({a, g2});
  ASSERT_TRUE(JobSelectionBox(*m_layout, &box));
  // The box is not the union of the blocks, which would start at 10, nor that of the listed member
  // g2, which starts at 45. The group's top at 20 lies above a's at 30, so the whole group's box
  // is returned.
  EXPECT_DOUBLE_EQ(box.left, 30); // the topmost block is the group
  EXPECT_DOUBLE_EQ(box.bottom, 55);
  Select(a);
  ASSERT_TRUE(JobSelectionBox(*m_layout, &box));
  EXPECT_DOUBLE_EQ(box.top, 30);
}

} // namespace
