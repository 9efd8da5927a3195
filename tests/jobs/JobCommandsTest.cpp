/*
 * Drives the layout's editing commands, from positioning and turning to mirroring, scaling,
 * duplicating and deleting, on single images, groups and images cut into tiles. A test selects a
 * record, runs the command and reads the results from the layout's lists. Tiles of one image point
 * to a common head record, and tiles deleted singly wait in a second list, so commands on a set
 * have to reach both. The undo count shows whether a command was recorded or refused. Where a test
 * undoes, it reads the list afresh instead of using its old record pointers.
 */
#include "tests/jobs/JobCommandSupport.h"

#include <cmath>

namespace {

using JobCommandsTest = JobCommandTest;

TEST_F(JobCommandsTest, PositionIsClampedIntoThePrintableBand)
{
  // 164 cm media with 1 cm margins; a 10 cm wide image.
  struct
  {
    double x, y, expectX, expectY;
  } const cases[] = {
    {50, 7, 50, 7},       // inside: as asked
    {0, 5, 1, 5},         // left of the margin: on the margin
    {-3, -2, 1, 0},       // negative y: 0
    {200, 3, 153, 3},     // past the right limit: ends on it
    {153.5, 0, 153, 0},   // just past
    {153, 0, 153, 0},     // exactly at the limit
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* p = Add(10, 4);
    Select(p);
    m_layout->SetSelImagePosition(c.x, c.y);
    EXPECT_DOUBLE_EQ(p->m_dX, c.expectX) << c.x;
    EXPECT_DOUBLE_EQ(p->m_dY, c.expectY) << c.y;
    EXPECT_EQ(p->m_nViewX, CanvasPosition(c.expectX, m_layout->m_nCanvasDpi));
    // A request that had to be clamped still counts as a change and takes one undo step, the same
    // as one carried out as asked.
    EXPECT_TRUE(m_layout->m_bModified);
    EXPECT_EQ(m_layout->m_undo.m_nCount, 1);
  }
}

TEST_F(JobCommandsTest, AGroupIsPositionedByItsBoundsAndClampedLikeAnImage)
{
  CPlacedImage* a = Add(10, 4);
  CPlacedImage* b = Add(20, 6);
  SelectBlocks({a, b});
  m_layout->OnGroup();
  const double dx = b->m_dX - a->m_dX, dy = b->m_dY - a->m_dY;
  JOBBOUNDS bounds;
  m_layout->GetBlockBounds(a, &bounds, FALSE);
  const double width = bounds.right - bounds.left;
  // OnGroup leaves the new group selected, so no Select is needed. The request is beyond both
  // limits: the right edge must stop at 164 - 1 = 163 and the top at 0.
  m_layout->SetSelGroupPosition(500, -4);
  m_layout->GetBlockBounds(a, &bounds, FALSE);
  EXPECT_DOUBLE_EQ(bounds.right, 163);
  EXPECT_DOUBLE_EQ(bounds.right - bounds.left, width);
  EXPECT_DOUBLE_EQ(bounds.top, 0);
  EXPECT_DOUBLE_EQ(b->m_dX - a->m_dX, dx); // members keep their places in the group
  EXPECT_DOUBLE_EQ(b->m_dY - a->m_dY, dy);
  // The canvas must reach at least to the bottom of the moved group; it may be longer.
  EXPECT_GE(m_layout->m_nCanvasHeight, CanvasLength(bounds.bottom, m_layout->m_nCanvasDpi));
}

// Members' boxes and display pixels, to compare a group before and after.
struct MEMBER
{
  double x, y, w, h, bw, bh;
  int angle, imageAngle;
  std::vector<BYTE> pixels;
};

// Entries follow the order of the record list, and two results are compared index by index, so a
// command that reordered the list would fail the comparison. The pixels come from the turned
// display copy where there is one, since that is what the record shows.
std::vector<MEMBER> Members(CJobLayout& layout)
{
  std::vector<MEMBER> list;
  for (CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
    list.push_back({v->m_dX, v->m_dY, v->m_dWidth, v->m_dHeight, v->m_dBaseWidth, v->m_dBaseHeight, v->m_nAngle,
                    v->m_nImageAngle, JobCommandTest::Pixels(v->m_pRotatedImage ? v->m_pRotatedImage : v->m_pImage)});
  return list;
}

void ExpectSameMembers(const std::vector<MEMBER>& a, const std::vector<MEMBER>& b, const char* what)
{
  // A failed ASSERT leaves just this helper, not the calling test. It is needed because the loop
  // reads both lists by the first one's size.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    // Positions are worked out anew from the group's bounds at every turn and may gather rounding,
    // hence the tolerance. Sizes merely change places and are held to a stricter comparison.
    EXPECT_NEAR(a[i].x, b[i].x, 1e-9) << what << " member " << i;
    EXPECT_NEAR(a[i].y, b[i].y, 1e-9) << what << " member " << i;
    EXPECT_DOUBLE_EQ(a[i].w, b[i].w) << what;
    EXPECT_DOUBLE_EQ(a[i].h, b[i].h) << what;
    EXPECT_DOUBLE_EQ(a[i].bw, b[i].bw) << what;
    EXPECT_DOUBLE_EQ(a[i].bh, b[i].bh) << what;
    // Four quarter turns may be stored as 360 or as 0; both mean upright.
    EXPECT_EQ(a[i].angle % 360, b[i].angle % 360) << what;
    EXPECT_EQ(a[i].pixels, b[i].pixels) << what << " member " << i;
  }
}

TEST_F(JobCommandsTest, GroupTurnsThatMakeAFullCircleAreTheIdentity)
{
  struct
  {
    const char* name;
    std::vector<int> turns;
  } const cases[] = {
    {"four quarter turns", {90, 90, 90, 90}},
    {"two half turns", {180, 180}},
    {"90 then 270", {90, 270}},
    {"three quarters back", {270, 270, 270, 270}},
  };
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    // Different names give the members display images of their own; records of one name would
    // share a single image.
    CPlacedImage* a = Add(10, 4, "a.bmp");
    CPlacedImage* b = Add(20, 6, "b.bmp");
    CPlacedImage* d = Add(7, 9, "d.bmp");
    SelectBlocks({a, b, d});
    m_layout->OnGroup();
    const std::vector<MEMBER> before = Members(*m_layout);
    for (int t : c.turns)
    {
      // Selecting one member selects the group through it, so the whole group turns.
      Select(a);
      m_layout->OnRotate(t);
    }
    ExpectSameMembers(Members(*m_layout), before, c.name);
  }
}

TEST_F(JobCommandsTest, AGroupQuarterTurnSwapsSizesAndTurnsPositionsAboutTheBounds)
{
  CPlacedImage* a = Add(10, 4);
  CPlacedImage* b = Add(20, 6);
  SelectBlocks({a, b});
  m_layout->OnGroup();
  JOBBOUNDS before;
  m_layout->GetBlockBounds(a, &before, FALSE);
  const double ax = a->m_dX, ay = a->m_dY;
  Select(a);
  m_layout->OnRotate(90);
  EXPECT_DOUBLE_EQ(a->m_dWidth, 4);
  EXPECT_DOUBLE_EQ(a->m_dHeight, 10);
  EXPECT_EQ(a->m_nAngle, 90);
  EXPECT_EQ(a->m_nImageAngle, 90);
  EXPECT_EQ(a->m_pImage->m_nWidth, 4); // the 6 x 4 display image turned
  // A clockwise turn: distance from the bottom becomes distance from the left, and distance from
  // the left becomes distance from the top. With bounds from (0, 0) to (30, 6), a 10 x 4 member at
  // the origin lands at x = 6 - 0 - 4 = 2, y = 0.
  EXPECT_DOUBLE_EQ(a->m_dX, before.left + (before.bottom - ay - 4));
  EXPECT_DOUBLE_EQ(a->m_dY, before.top + (ax - before.left));
  EXPECT_EQ(m_layout->m_undo.Entry(1).m_nOperation, JOB_UNDO_GROUP_ROTATE90);
}

TEST_F(JobCommandsTest, MirroringTwiceRestoresPixelsAndSourceRectangles)
{
  CPlacedImage* p = Add(10, 4, "a.bmp");
  // A source rectangle that does not start at 0 shows whether mirroring moves it. With a last
  // column of 999, the part 100 to 999 becomes 0 to 899.
  p->m_nSrcLeft = 100; // a part of the image
  CPlacedImage* a = Add(12, 5, "b.bmp");
  CPlacedImage* b = Add(8, 3, "c.bmp");
  SelectBlocks({a, b});
  m_layout->OnGroup();
  const std::vector<MEMBER> before = Members(*m_layout);
  const int left = p->m_nSrcLeft, right = p->m_nSrcRight;
  // The single image and the group, named by its member a, take the same command; b is mirrored
  // through the group.
  for (CPlacedImage* s : {p, a})
  {
    Select(s);
    m_layout->OnMirror();
  }
  EXPECT_TRUE(p->m_bMirror);
  EXPECT_TRUE(a->m_bMirror);
  EXPECT_TRUE(b->m_bMirror);
  EXPECT_EQ(p->m_nSrcLeft, p->m_nImageRight - right);
  // Without this, a mirror that left the pixels alone would also pass the comparison after the
  // second round.
  EXPECT_NE(Members(*m_layout)[0].pixels, before[0].pixels);
  for (CPlacedImage* s : {p, a})
  {
    Select(s);
    m_layout->OnMirror();
  }
  ExpectSameMembers(Members(*m_layout), before, "mirrored twice");
  EXPECT_EQ(p->m_nSrcLeft, left);
  EXPECT_FALSE(a->m_bMirror || b->m_bMirror || p->m_bMirror);
}

// Undo must not show an image that a later command changed in place: the
// history keeps the display image it restores.
TEST_F(JobCommandsTest, UndoOfAMirrorShowsTheUnmirroredPixels)
{
  CPlacedImage* p = Add(10, 4);
  const std::vector<BYTE> upright = Pixels(p->m_pImage);
  Select(p);
  m_layout->OnMirror();
  const std::vector<BYTE> mirrored = Pixels(p->m_pImage);
  // The comparisons after undo and redo mean something only if the two states differ. The numbered
  // pixels see to that, as no row reads the same backwards.
  ASSERT_NE(mirrored, upright);
  m_layout->OnUndo();
  EXPECT_FALSE(m_layout->m_pImages->m_bMirror);
  EXPECT_EQ(Pixels(m_layout->m_pImages->m_pImage), upright);
  m_layout->OnRedo();
  EXPECT_EQ(Pixels(m_layout->m_pImages->m_pImage), mirrored);
}

TEST_F(JobCommandsTest, MirroringATileMirrorsItsWholeSetWithTheRemovedTiles)
{
  CPlacedImage* wide = Add(300, 20);
  m_layout->FitToPrintableWidth(wide);
  Select(m_layout->m_pImages);
  m_layout->OnDeleteTile();
  // The 300 cm image was cut into two tiles; the deleted one now waits in the removed list and
  // still belongs to the set.
  ASSERT_EQ(Removed(), 1);
  Select(m_layout->m_pImages);
  m_layout->OnMirror();
  // Both lists must carry the flag: a removed tile left unmirrored would no longer match the rest
  // of its image.
  for (const CPlacedImage* list : {m_layout->m_pImages, m_layout->m_pRemovedTiles})
    for (const CPlacedImage* v = list; v; v = v->m_pNext)
      EXPECT_TRUE(v->m_bMirror);
}

TEST_F(JobCommandsTest, AGroupHoldingTwoTilesOfOneSetMirrorsTheSetOnce)
{
  CPlacedImage* wide = Add(300, 20);
  m_layout->FitToPrintableWidth(wide);
  ASSERT_EQ(Count(), 2);
  SelectBlocks({m_layout->m_pImages, m_layout->m_pImages->m_pNext});
  m_layout->OnGroup();
  // Mirroring once per member would flip the shared set twice and leave the flags FALSE again.
  m_layout->OnMirror();
  for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    EXPECT_TRUE(v->m_bMirror);
}

TEST_F(JobCommandsTest, RotatePartRefusesABoxThatWouldNotFitAcross)
{
  // Turned, this box would be 170 cm wide, over the 162 cm between the margins. The command is
  // refused without an undo step and the size stays.
  CPlacedImage* tall = Add(20, 170);
  Select(tall);
  m_layout->OnRotatePart();
  EXPECT_EQ(m_layout->m_undo.m_nCount, 0);
  EXPECT_DOUBLE_EQ(tall->m_dWidth, 20);
  CPlacedImage* p = Add(20, 10);
  Select(p);
  m_layout->OnRotatePart();
  EXPECT_EQ(m_layout->m_undo.m_nCount, 1);
  EXPECT_DOUBLE_EQ(p->m_dWidth, 10);
  EXPECT_EQ(p->m_nAngle, 90);
  EXPECT_EQ(p->m_nImageAngle, 0); // only the box and its display turn
  ASSERT_TRUE(p->m_pRotatedImage);
  // The 6 x 4 display image becomes 4 wide in a separate turned copy, so the image that records of
  // the same file share is left as it is.
  EXPECT_EQ(p->m_pRotatedImage->m_nWidth, 4);
}

TEST_F(JobCommandsTest, TurningAnImageWiderThanThePrintableWidthCutsItIntoTiles)
{
  CPlacedImage* p = Add(100, 180);
  Select(p);
  m_layout->OnRotate(90);
  // The turn makes the image 180 cm wide, more than one strip can hold, so it is cut as part of
  // the same command, and a single undo takes back both.
  EXPECT_EQ(Count(), 2);
  for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
  {
    // Every strip names p as its head and keeps the full 180 cm as its base width; its own width
    // is just the part it shows.
    EXPECT_EQ(v->m_pTileHead, p);
    EXPECT_DOUBLE_EQ(v->m_dBaseWidth, 180);
    EXPECT_LE(v->m_dWidth, m_layout->GetPrintableWidth());
  }
  m_layout->OnUndo();
  EXPECT_EQ(Count(), 1);
  EXPECT_DOUBLE_EQ(m_layout->m_pImages->m_dWidth, 100);
}

TEST_F(JobCommandsTest, ScalingOneTileScalesTheWholeImageAndCutsItAgain)
{
  CPlacedImage* wide = Add(300, 20);
  m_layout->FitToPrintableWidth(wide);
  ASSERT_EQ(Count(), 2);
  Select(m_layout->m_pImages);
  // The size asked for is that of the whole image, not of the selected tile. Two strips of at most
  // 162 cm reach 324 and cannot hold 400, so the new cut needs three.
  m_layout->SetSelImageSize(400, 10);
  EXPECT_EQ(Count(), 3);
  double total = 0;
  for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
  {
    EXPECT_DOUBLE_EQ(v->m_dBaseWidth, 400);
    EXPECT_EQ(v->m_pTileHead, m_layout->m_pSelImage);
    total += v->m_dWidth;
  }
  EXPECT_GT(total, 400);      // the strips overlap
  m_layout->SetSelImageSize(50, 10);
  EXPECT_EQ(Count(), 1);      // narrow enough: one record again
  // An uncut image has no head, not even itself, which is how it differs from a set.
  EXPECT_EQ(m_layout->m_pImages->m_pTileHead, nullptr);
}

TEST_F(JobCommandsTest, DuplicateCopiesAWholeTileSetOrOneTile)
{
  struct
  {
    BOOL tile;
    // Copying the set puts three more records on the media, 3 + 3 = 6. Copying one tile adds just
    // that one, 3 + 1 = 4, while the copies of its two neighbours go to the removed list, so that
    // the new set is still complete.
    int onMedia, removed;
  } const cases[] = {{FALSE, 6, 0}, {TRUE, 4, 2}};
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* wide = Add(400, 20);
    m_layout->FitToPrintableWidth(wide);
    ASSERT_EQ(Count(), 3);
    Select(m_layout->m_pImages);
    m_layout->OnDuplicate(1, c.tile);
    EXPECT_EQ(Count(), c.onMedia) << c.tile;
    EXPECT_EQ(Removed(), c.removed) << c.tile;
    // The copies form a set of their own: the newest copy is selected.
    CPlacedImage* copy = m_layout->m_pSelImage;
    ASSERT_EQ(copy, m_layout->m_pImages);
    // The copies must point to a head of their own. If they kept the original's, later commands on
    // one set would change the other as well.
    const CPlacedImage* head = copy->m_pTileHead;
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head, wide);
    int members = 0;
    for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
      members += v->m_pTileHead == head;
    EXPECT_EQ(members, c.onMedia - 3) << c.tile;
    for (const CPlacedImage* v = m_layout->m_pRemovedTiles; v; v = v->m_pNext)
      EXPECT_EQ(v->m_pTileHead, head);
    // The cut into tiles was a direct call that records nothing, so the copy is the one step.
    EXPECT_EQ(m_layout->m_undo.m_nCount, 1);
    m_layout->OnUndo();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Removed(), 0);
  }
}

TEST_F(JobCommandsTest, DeleteTakesTheSetAndDeleteTileOnlyTheTile)
{
  CPlacedImage* wide = Add(400, 20);
  m_layout->FitToPrintableWidth(wide);
  Add(10, 10);
  ASSERT_EQ(Count(), 4);
  // The plain image was added last and sits at the head, so the next record is a tile.
  Select(m_layout->m_pImages->m_pNext);
  m_layout->OnDeleteTile();
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Removed(), 1);
  Select(m_layout->m_pImages->m_pNext);
  m_layout->OnDelete();
  EXPECT_EQ(Count(), 1);
  // Deleting the image takes its removed tile too; a leftover would belong to a set that no longer
  // exists.
  EXPECT_EQ(Removed(), 0);
  EXPECT_EQ(m_layout->m_pSelImage, m_layout->m_pImages); // the one left is the lowest
  // No Select is needed, as the command before it chose the remaining image itself.
  m_layout->OnDelete();
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(m_layout->m_pSelImage, nullptr);
  EXPECT_EQ(m_layout->m_pSelGroup, nullptr);
}

TEST_F(JobCommandsTest, AfterADeleteTheLowestImageIsSelectedOrItsGroup)
{
  CPlacedImage* low = Add(160, 30);
  CPlacedImage* high = Add(40, 10);
  CPlacedImage* other = Add(40, 10);
  // Lowest means furthest down the media. The other image was added later and stands nearer the
  // head of the list, so a choice by list order would fail here.
  low->m_dY = 100;
  Select(high);
  m_layout->OnDelete();
  EXPECT_EQ(m_layout->m_pSelImage, low);
  SelectBlocks({low});
  m_layout->OnGroup();
  Select(other);
  m_layout->OnDelete();
  // An image in a group is selected as the group: one of the two pointers is set and the other is
  // null, even for a group with a single member.
  EXPECT_EQ(m_layout->m_pSelImage, nullptr);
  EXPECT_EQ(m_layout->m_pSelGroup, low);
}

} // namespace
