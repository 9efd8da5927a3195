/*
 * Checks how a layout finds room for images on the roll, decides whether an image must move, and
 * splits images wider than the printable width. Tests add records through PlaceRecord or
 * AddImageFile, and many then overwrite positions or sizes directly to set up an arrangement the
 * search would not have chosen. With the default settings, images lie between x = 1 and x = 163
 * cm. Both the search and the check for a new place can lengthen the canvas, so its length or
 * height is read beforehand where it matters. One test compares the search with a separate
 * reference implementation.
 */
#include "tests/jobs/JobTestSupport.h"
#include "tests/jobs/PlacementReference.h"

#include <random>

namespace {

class PlacementTest : public JobTest
{
protected:
  // Makes the layout see an image of the given size and resolution whatever the file on disk
  // holds. The small file from AnyFile can therefore stand for one of 40000 pixels. Call it before
  // AddImageFile.
  void FakeLoader(CJobLayout& layout, int width, int height, int dpi = 300)
  {
    layout.SetImageLoader(SizeReportingLoader(width, height, dpi));
  }
  // An existing file for the records' streams.
  std::string AnyFile(const std::string& name) { return WriteImage(name, 4, 4, 8); }

  // Returns the records in list order, newest first, because new records are pushed at the head.
  // Tests that number strips from left to right must reverse the result or index it from the back.
  static std::vector<CPlacedImage*> Records(const CJobLayout& layout)
  {
    std::vector<CPlacedImage*> list;
    for (CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
      list.push_back(v);
    return list;
  }
};

TEST_F(PlacementTest, EmptyJobTakesTheLargerLeftMarginAndTheTopMargin)
{
  const struct
  {
    double imageLeft, imageTop, x, y;
  } cases[] = {{0, 0, 1, 0}, {0.5, 0.25, 1, 0.25}, {2.5, 1, 2.5, 1}};
  for (const auto& c : cases)
  {
    JOBSETTINGS s;
    s.dImageMarginLeft = c.imageLeft;
    s.dImageMarginTop = c.imageTop;
    auto layout = MakeLayout(s);
    CPlacedImage* p = PlaceRecord(*layout, 20, 10);
    EXPECT_DOUBLE_EQ(p->m_dX, c.x);
    EXPECT_DOUBLE_EQ(p->m_dY, c.y);
    EXPECT_EQ(p->m_nViewX, CanvasPosition(c.x, 14));
  }
}

TEST_F(PlacementTest, ImagesFillARowThenGoBelow)
{
  auto layout = MakeLayout();
  // Each image starts where the previous one ends: 1 + 50 = 51, then 101. A fourth would start at
  // 151 and end at 201, so it opens a new row.
  CPlacedImage* a = PlaceRecord(*layout, 50, 30);
  CPlacedImage* b = PlaceRecord(*layout, 50, 30);
  CPlacedImage* c = PlaceRecord(*layout, 50, 30);
  CPlacedImage* d = PlaceRecord(*layout, 50, 30); // 151 + 50 passes the right limit 163
  EXPECT_DOUBLE_EQ(a->m_dX, 1);
  EXPECT_DOUBLE_EQ(b->m_dX, 51); // touching edges do not collide
  EXPECT_DOUBLE_EQ(c->m_dX, 101);
  EXPECT_DOUBLE_EQ(d->m_dX, 1);
  // Rows touching along the roll do collide: the first row below is 30.1.
  EXPECT_NEAR(d->m_dY, 30.1, 1e-9);
  EXPECT_EQ(d->m_nViewY, CanvasPosition(d->m_dY, 14));
}

TEST_F(PlacementTest, OverlapAcrossTheRollCountsAboveOneTenThousandth)
{
  const struct
  {
    double overlap;
    bool pushed;
  } cases[] = {{0, false}, {0.00005, false}, {0.0002, true}, {1, true}};
  for (const auto& c : cases)
  {
    JOBSETTINGS s;
    s.dMediaWidth = 100;
    s.dLeftMargin = s.dRightMargin = 0;
    auto layout = MakeLayout(s);
    CPlacedImage* first = PlaceRecord(*layout, 10, 10);
    // Moving the record after it was placed creates the overlap. With zero margins the new 10 cm
    // box is tried first at 0 .. 10, so an overlap of 0.0002 puts the obstacle's left edge at
    // 9.9998.
    first->m_dX = 10 - c.overlap; // the new box would end at 10
    CPlacedImage* p = PlaceRecord(*layout, 10, 5);
    // A collision pushes the box to the obstacle's right edge in the same row, so y stays 0 either
    // way.
    EXPECT_EQ(p->m_dX, c.pushed ? first->m_dX + 10 : 0) << c.overlap;
    EXPECT_EQ(p->m_dY, 0) << c.overlap;
  }
}

TEST_F(PlacementTest, MarginBoxesAreKeptFreeAndMayTouch)
{
  JOBSETTINGS s;
  s.dImageMarginLeft = s.dImageMarginRight = 2;
  auto layout = MakeLayout(s);
  CPlacedImage* a = PlaceRecord(*layout, 20, 10);
  CPlacedImage* b = PlaceRecord(*layout, 20, 10);
  EXPECT_DOUBLE_EQ(a->m_dX, 2);
  // The first margin box covers 0 .. 24: 2 margin, 20 image, 2 margin. The second box starts at 24
  // and its image 2 further on, at 26.
  EXPECT_DOUBLE_EQ(b->m_dX, a->m_dX + 20 + 2 + 2); // margin boxes touch
}

TEST_F(PlacementTest, TooWideABoxGoesBelowEverythingAndGrowsTheCanvas)
{
  auto layout = MakeLayout();
  PlaceRecord(*layout, 30, 20);
  // Read before the search, because a search that finds no room lengthens the canvas and would
  // change the expected y.
  const double length = layout->GetCanvasLength();
  const int scrolls = m_host.m_nScrollUpdates;
  auto wide = MakeRecord(170, 10); // wider than 1 .. 163
  double x = 0, y = 0;
  // A box of 170 cm cannot fit in the 162 cm between the limits in any row. The search then
  // answers with a place 1 cm below the canvas end and grows the canvas, although it was asked
  // just for a position.
  layout->FindFreePlace(&x, &y, wide.get(), nullptr);
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, length + 1.0);
  EXPECT_EQ(layout->m_nCanvasHeight, static_cast<int>((length + 1.0 + 10) * 14 / 2.54 + 10));
  EXPECT_GT(m_host.m_nScrollUpdates, scrolls);
}

TEST_F(PlacementTest, PlacingBelowTheCanvasLengthensIt)
{
  auto layout = MakeLayout();
  const int before = layout->m_nCanvasHeight; // 328 cm at 14 dpi
  CPlacedImage* tall = PlaceRecord(*layout, 100, 300);
  // Beside the tall image this one would end at 101 + 100 = 201, past 163, so it goes below at
  // 300.1. Its lower edge at 350.1 cm lies beyond the 328 cm canvas: 350.1 * 14 / 2.54 + 10 gives
  // 1939 pixels.
  CPlacedImage* next = PlaceRecord(*layout, 100, 50);
  EXPECT_NEAR(next->m_dY, 300.1, 1e-9);
  EXPECT_EQ(layout->m_nCanvasHeight, static_cast<int>((next->m_dY + 50) * 14 / 2.54 + 10));
  EXPECT_GT(layout->m_nCanvasHeight, before);
  EXPECT_EQ(tall->m_dY, 0);
}

TEST_F(PlacementTest, SkipRecordIsNoObstacle)
{
  auto layout = MakeLayout();
  CPlacedImage* a = PlaceRecord(*layout, 100, 30);
  auto same = MakeRecord(100, 30);
  double x = 0, y = 0;
  // Skipping a record lets an image be placed as if its present copy were gone. Without the skip
  // the same box collides at x = 1 and has no room beside a, since 101 + 100 passes 163.
  layout->FindFreePlace(&x, &y, same.get(), a);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
  layout->FindFreePlace(&x, &y, same.get(), nullptr);
  EXPECT_NEAR(y, 30.1, 1e-9);
}

TEST_F(PlacementTest, SelectedGroupIsPlacedAsOneBoxAvoidingOthers)
{
  auto layout = MakeLayout();
  CPlacedImage* other = PlaceRecord(*layout, 40, 40);
  CPlacedImage* g1 = PlaceRecord(*layout, 20, 10);
  CPlacedImage* g2 = PlaceRecord(*layout, 20, 10);
  g1->m_nGroup = g2->m_nGroup = 1;
  g1->m_dX = 100;
  g1->m_dY = 0;
  g2->m_dX = 130;
  g2->m_dY = 5; // group bounds 100 .. 150 x 0 .. 15
  // With a selected group, the search measures the bounds of all members instead of the one record
  // passed in. Here that is a box of 50 x 15 cm, not 20 x 10.
  layout->m_pSelGroup = g2;
  double x = 0, y = 0;
  layout->FindFreePlace(&x, &y, g2, nullptr);
  EXPECT_DOUBLE_EQ(x, other->m_dX + 40); // beside the other image, members ignored
  EXPECT_EQ(y, 0);
}

// The scan that passes over unchanged rows finds what the row-by-row rule
// finds, on random layouts.
TEST_F(PlacementTest, AgreesWithTheRowByRowScan)
{
  // A fixed seed repeats the same layouts on each run with the same library, so the round and
  // probe numbers in a failure message lead back to the case.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> size(1, 60), pos(0, 150), ypos(0, 250);
  for (int round = 0; round < 60; ++round)
  {
    JOBSETTINGS s;
    s.dImageMarginLeft = round % 3 == 0 ? 0.7 : 0;
    s.dImageMarginBottom = round % 4 == 0 ? 0.35 : 0;
    auto layout = MakeLayout(s);
    std::vector<REFBOX> boxes;
    const int n = 1 + round % 25;
    for (int i = 0; i < n; ++i)
    {
      CPlacedImage* r = PlaceRecord(*layout, size(rng), size(rng));
      // Random positions let images overlap each other or pass the right limit, which normal
      // placement would avoid. The search has to cope with such obstacles too.
      r->m_dX = pos(rng);
      r->m_dY = ypos(rng);
    }
    // Boxes are collected after the moves and include the margins, since the search keeps margin
    // boxes apart, not bare images.
    for (CPlacedImage* v = layout->m_pImages; v; v = v->m_pNext)
      boxes.push_back({v->m_dX - v->m_dMarginLeft, v->m_dX + v->m_dWidth + v->m_dMarginRight, v->m_dY - v->m_dMarginTop,
                       v->m_dY + v->m_dHeight + v->m_dMarginBottom});
    for (int t = 0; t < 5; ++t)
    {
      auto probe = MakeRecord(size(rng), size(rng));
      probe->m_dMarginLeft = s.dImageMarginLeft;
      probe->m_dMarginBottom = s.dImageMarginBottom;
      const double length = layout->GetCanvasLength();
      const double w = probe->m_dMarginLeft + probe->m_dWidth;
      const double h = probe->m_dHeight + probe->m_dMarginBottom;
      // The reference works with the left edge of the margin box, not of the image. For an image
      // margin of 0.7 the box may start at 1 - 0.7 = 0.3, which puts the image itself at the media
      // margin. Below, the margin is added back to compare image positions.
      REFPLACE expected =
        ReferenceFreePlace(boxes, std::max(0.0, 1 - probe->m_dMarginLeft), w, h, 163, length);
      double x = 0, y = 0;
      layout->FindFreePlace(&x, &y, probe.get(), nullptr);
      if (expected.found)
      {
        EXPECT_EQ(x, expected.x + probe->m_dMarginLeft) << round << "/" << t;
        EXPECT_EQ(y, expected.y) << round << "/" << t;
      }
      else
        EXPECT_DOUBLE_EQ(y, length + 1.0) << round << "/" << t;
      // A probe that found no room has lengthened the canvas. Setting the height back, rounded to
      // the nearest pixel, gives the next probe the same conditions.
      layout->m_nCanvasHeight = static_cast<int>(length * 14 / 2.54 + 0.5);
    }
  }
}

// The rows at y = 40 are clear of the other image at 40 .. 50, so the media limits alone decide
// there: 155 + 10 = 165 passes 163. The overlap tolerance is tighter than in the search, which
// accepts 0.00005 while this check already rejects 0.00002.
TEST_F(PlacementTest, NeedsNewPlaceRules)
{
  const struct
  {
    const char* what;
    double x, y, w, h;
    bool expected;
  } cases[] = {
    {"free", 60, 0, 10, 10, false},
    {"left of the media margin", 0.5, 40, 10, 10, true},
    {"past the right limit", 155, 40, 10, 10, true},
    {"above the roll", 60, -0.5, 10, 10, true},
    {"touching the other", 50, 0, 10, 10, false},
    {"overlapping by 0.00002", 50 - 0.00002, 0, 10, 10, true},
    {"overlapping by 0.000005", 50 - 0.000005, 0, 10, 10, false},
  };
  for (const auto& c : cases)
  {
    auto layout = MakeLayout();
    CPlacedImage* other = PlaceRecord(*layout, 10, 10);
    other->m_dX = 40;
    CPlacedImage* p = PlaceRecord(*layout, c.w, c.h);
    p->m_dX = c.x;
    p->m_dY = c.y;
    EXPECT_EQ(layout->NeedsNewPlace(p) != FALSE, c.expected) << c.what;
  }
}

TEST_F(PlacementTest, NeedsNewPlaceLengthensTheCanvasForAnImageThatStays)
{
  auto layout = MakeLayout();
  CPlacedImage* p = PlaceRecord(*layout, 10, 10);
  p->m_dY = 400;
  // The answer is no, yet the call has a side effect: the image ends at 410 cm, beyond the canvas,
  // so the height grows to 2269 pixels.
  EXPECT_FALSE(layout->NeedsNewPlace(p));
  EXPECT_EQ(layout->m_nCanvasHeight, static_cast<int>(410 * 14 / 2.54 + 10));
}

// 200 cm TIFF at 300 dpi on 164 cm media with 1 cm margins (P = 162) and a
// 5 cm overlap.
TEST_F(PlacementTest, ImportSplitOfAWideImage)
{
  auto layout = MakeLayout();
  FakeLoader(*layout, 23622, 600);
  layout->AddImageFile(AnyFile("wide.pcx"), FALSE);
  std::vector<CPlacedImage*> tiles = Records(*layout);
  ASSERT_EQ(tiles.size(), 2u);
  CPlacedImage* first = tiles[1]; // pushed first
  CPlacedImage* second = tiles[0];
  EXPECT_EQ(first->m_nSrcLeft, 0);
  // 162 cm at 300 dpi is 19133.86 pixels, less one for the inclusive right column, cut to 19132.
  // The next strip starts one step of 162 - 5 = 157 cm on, at 18543.3, cut to 18543. The strips
  // thus share 590 columns, about 5 cm.
  EXPECT_EQ(first->m_nSrcRight, 19132);
  EXPECT_EQ(second->m_nSrcLeft, 18543);
  EXPECT_EQ(second->m_nSrcRight, 23621);
  for (CPlacedImage* t : tiles)
  {
    EXPECT_EQ(t->m_pTileHead, first);
    EXPECT_EQ(t->m_dTileOverlapX, 5);
    EXPECT_EQ(t->m_nImageRight, 23621);
    EXPECT_DOUBLE_EQ(t->m_dBaseWidth, 23622 * 2.54 / 300);
    EXPECT_DOUBLE_EQ(t->m_dWidth, (t->m_nSrcRight - t->m_nSrcLeft + 1) * 2.54 / 300);
    // The strips share the source instead of loading it again. They differ in the range of source
    // columns they show.
    EXPECT_EQ(t->m_pszFileName, first->m_pszFileName);
    EXPECT_EQ(t->m_pFile, first->m_pFile);
    EXPECT_EQ(t->m_pImage, first->m_pImage);
  }
  EXPECT_EQ(layout->m_pSelImage, first);
  // The second strip avoids the first.
  EXPECT_GE(second->m_dY, first->m_dY + first->m_dHeight);
}

TEST_F(PlacementTest, ImportSplitCountsAndEnds)
{
  const struct
  {
    int widthPx; // at 254 dpi: 100 pixels a centimetre
    std::size_t tiles;
  } cases[] = {
    {16200, 1},        // exactly the printable width: not split
    {16201, 2},        // a pixel more
    {37260, 3},        // 2.3 printable widths
  };
  for (const auto& c : cases)
  {
    auto layout = MakeLayout();
    FakeLoader(*layout, c.widthPx, 100, 254);
    layout->AddImageFile(AnyFile("img.pcx"), FALSE);
    std::vector<CPlacedImage*> tiles = Records(*layout);
    ASSERT_EQ(tiles.size(), c.tiles) << c.widthPx;
    std::reverse(tiles.begin(), tiles.end());
    EXPECT_EQ(tiles.front()->m_nSrcLeft, 0);
    EXPECT_EQ(tiles.back()->m_nSrcRight, c.widthPx - 1);
    // Strip k starts k steps of 157 cm into the image, here at pixels 15700 and 31400. For 372.6
    // cm the third strip begins at 314 cm and reaches the end.
    for (std::size_t k = 1; k < tiles.size(); ++k)
      EXPECT_EQ(tiles[k]->m_nSrcLeft, static_cast<int>(static_cast<double>(k) * 157 * 254 / 2.54)) << k;
  }
}

TEST_F(PlacementTest, OverlapOfThePrintableWidthStillEnds)
{
  JOBSETTINGS s;
  // A step of 162 - 500 would run backwards and never reach the end of the image. The full 162 cm
  // is used instead, so 400 cm gives strips starting at 0, 162 and 324.
  s.dAutoTileOverlap = 500; // no step left: strips only touch
  auto layout = MakeLayout(s);
  FakeLoader(*layout, 40000, 100, 254);
  layout->AddImageFile(AnyFile("img.pcx"), FALSE);
  std::vector<CPlacedImage*> tiles = Records(*layout);
  ASSERT_EQ(tiles.size(), 3u);
  std::reverse(tiles.begin(), tiles.end());
  EXPECT_EQ(tiles[1]->m_nSrcLeft, static_cast<int>(162.0 * 254 / 2.54));
  EXPECT_EQ(tiles[2]->m_nSrcRight, 39999);
}

TEST_F(PlacementTest, RefitSplitsAlongColumnsAndKeepsTheRecordAsLastPiece)
{
  for (BOOL mirrored : {FALSE, TRUE})
  {
    auto layout = MakeLayout();
    CPlacedImage* p = PlaceRecord(*layout, 100, 20); // 10000 x 2000 source pixels
    p->m_bMirror = mirrored;
    // Scaled up to 340 cm: 2.3 printable widths in three pieces.
    p->m_dWidth = p->m_dBaseWidth = 340;
    // The record passed in is kept and becomes the rightmost piece as well as the tile head.
    // Pointers to it stay valid, but its source range shrinks.
    layout->FitToPrintableWidth(p);
    std::vector<CPlacedImage*> pieces = Records(*layout);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces.back(), p);
    for (CPlacedImage* r : pieces)
    {
      EXPECT_EQ(r->m_pTileHead, p);
      EXPECT_EQ(r->m_dTileOverlapX, 5);
      EXPECT_LE(r->m_dWidth, 162 + 1e-9);
      EXPECT_FALSE(layout->NeedsNewPlace(r));
    }
    // Pieces k = 0, 1 are the new records (pushed in order), the last is p.
    const int n = 10000;
    // Starts are cut to whole pixels: 0, 4617 and 9235. The right columns follow from the cut
    // starts: 4763 and 9380, and the last piece runs to 9999.
    const int x0[3] = {0, static_cast<int>(n * 157.0 / 340), static_cast<int>(n * 157.0 / 340 * 2)};
    const int x1[2] = {static_cast<int>(x0[0] + n * 162.0 / 340 - 1.0), static_cast<int>(x0[1] + n * 162.0 / 340 - 1.0)};
    CPlacedImage* ordered[3] = {pieces[1], pieces[0], p};
    for (int k = 0; k < 3; ++k)
    {
      const int left = x0[k], right = k < 2 ? x1[k] : n - 1;
      // A mirrored image shows its source columns from right to left, so the leftmost piece needs
      // the last ones. Piece 0 takes 5236 .. 9999 instead of 0 .. 4763, and left and right swap
      // roles in the formula.
      EXPECT_EQ(ordered[k]->m_nSrcLeft, mirrored ? n - 1 - right : left) << k;
      EXPECT_EQ(ordered[k]->m_nSrcRight, mirrored ? n - 1 - left : right) << k;
    }
  }
}

TEST_F(PlacementTest, RefitOfANarrowImageMovesItOnlyWhenItMust)
{
  auto layout = MakeLayout();
  CPlacedImage* a = PlaceRecord(*layout, 50, 50);
  CPlacedImage* b = PlaceRecord(*layout, 50, 50);
  layout->FitToPrintableWidth(b);
  EXPECT_DOUBLE_EQ(b->m_dX, 51); // fits where it is
  a->m_dWidth = a->m_dBaseWidth = 70; // now reaches into b
  // a now covers 1 .. 71 and b 51 .. 101. Neither side of b has 70 cm free, so a has to leave the
  // row. At 70 cm it is still narrower than the printable width and stays in one piece.
  layout->FitToPrintableWidth(a);
  EXPECT_FALSE(layout->NeedsNewPlace(a));
  EXPECT_EQ(a->m_pTileHead, nullptr);
}

} // namespace
