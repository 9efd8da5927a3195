// The design view's scroll model and mappings, without a window.
#include "imaging/TiledImage.h"
#include "platform/gui/WinInput.h"
#include "design/ViewMapping.h"
#include "tests/shell/ViewGeometry.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Sets the size, resolution and repeat fields directly, without Create, so the layer serves the
// mappings but has had no pixels written to it. The drop is 1/2 unless given.
CTiledImage Layer(int w, int h, int dpi = 300, int repeatType = 0, BOOL repeat = FALSE, int dropNum = 1,
                  int dropDen = 2)
{
  CTiledImage img;
  img.m_nWidth = w;
  img.m_nHeight = h;
  img.m_nDpi = dpi;
  img.m_nRepeatType = repeatType;
  img.m_bRepeat = repeat;
  img.m_nDropNum = dropNum;
  img.m_nDropDen = dropDen;
  return img;
}

} // namespace

TEST(ViewZoomTest, StepsRunFrom64To1Over64AndStopAtTheEnds)
{
  // There is no step at 0 or -1: 1 is followed by -2, and a step of -n shows the layer at 1:n.
  const std::vector<int> steps = {64, 32, 16, 8, 4, 2, 1, -2, -4, -8, -16, -32, -64};
  for (size_t i = 0; i + 1 < steps.size(); ++i)
  {
    EXPECT_EQ(ZoomOut(steps[i]), steps[i + 1]) << steps[i];
    EXPECT_EQ(ZoomIn(steps[i + 1]), steps[i]) << steps[i + 1];
  }
  EXPECT_EQ(ZoomIn(64), 64);
  EXPECT_EQ(ZoomOut(-64), -64);
  // Values that are not steps still land on one.
  EXPECT_EQ(ZoomOut(0), -2);
  EXPECT_EQ(ZoomIn(-1), 1);
  EXPECT_EQ(ZoomIn(0), 1);
}

TEST(ViewMappingTest, ExtentDoublesForTheRepeatCopies)
{
  struct Case
  {
    // Types 3 and 4 double both sides, 5 and 12 the height, 13 and 20 the width, while 0 to 2 keep
    // the tile size. With the repeat off, type 3 doubles nothing either.
    int type;
    BOOL repeat;
    int w, h;
  } cases[] = {{0, TRUE, 10, 20}, {1, TRUE, 10, 20}, {2, TRUE, 10, 20}, {3, TRUE, 20, 40}, {4, TRUE, 20, 40},
               {5, TRUE, 10, 40}, {12, TRUE, 10, 40}, {13, TRUE, 20, 20}, {20, TRUE, 20, 20}, {3, FALSE, 10, 20}};
  for (const Case& c : cases)
  {
    CTiledImage img = Layer(10, 20, 300, c.type, c.repeat);
    const SIZE s = DisplayedExtent(&img);
    EXPECT_EQ(s.cx, c.w) << c.type;
    EXPECT_EQ(s.cy, c.h) << c.type;
  }
}

TEST(ViewMappingTest, ANewViewCentresASmallImageAndShowsALargeOneFromItsCorner)
{
  // The position is the layer pixel shown at the client centre: half of the extent when the image
  // fits, 100 / 2 = 50, else half of the client, 400 / 2 = 200, which puts the image's edge at
  // client 0.
  EXPECT_EQ(InitialScrollPos(1, 400, 100), 50);
  EXPECT_EQ(InitialScrollPos(1, 300, 100), 50);
  EXPECT_EQ(InitialScrollPos(1, 400, 5000), 200);
  CTiledImage img = Layer(100, 100);
  const VIEWGEOMETRY g = Geo(1, 400, 300, 50, 50);
  RECT client, source;
  EXPECT_EQ(MapVisibleImageRect(g, {0, 0, 400, 300}, &client, &source, &img), 1 | 2 | 4 | 8);
  EXPECT_EQ(client.left, 150);
  EXPECT_EQ(client.top, 100);
  EXPECT_EQ(client.right, 250);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(source.left, 0);
  EXPECT_EQ(source.right, 100);
  POINT p;
  EXPECT_EQ(MapClientToImage(g, &img, 200, 150, &p, &img), 1);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 50);
}

TEST(ViewMappingTest, ClientPointsMapAtEveryKindOfZoom)
{
  CTiledImage img = Layer(1000, 800);
  struct Case
  {
    int zoom, x, y, ix, iy;
  } cases[] = {
    {1, 200, 150, 500, 400},  // the centre shows (hpos, vpos)
    {1, 0, 0, 300, 250},      // hpos - CW / 2
    {4, 0, 0, 450, 363},      // vw = 100, vh = 75: 500 - 50, 400 - 37
    {4, 7, 3, 451, 363},      // x / Z
    {-4, 0, 0, -300, -200},   // n (x - CW / 2) + n trunc(hpos / n)
    {-4, 1, 1, -296, -196},
  };
  for (const Case& c : cases)
  {
    POINT p;
    // The return value is not checked, since points such as (-300, -200) lie outside the layer and
    // still have to be computed.
    MapClientToImage(Geo(c.zoom, 400, 300, 500, 400), &img, c.x, c.y, &p, &img);
    EXPECT_EQ(p.x, c.ix) << c.zoom << " " << c.x;
    EXPECT_EQ(p.y, c.iy) << c.zoom << " " << c.y;
  }
}

TEST(ViewMappingTest, ImageToClientRoundsTowardsMinusInfinityWhenReduced)
{
  CTiledImage img = Layer(1000, 800);
  const VIEWGEOMETRY g = Geo(-4, 400, 300, 1000, 800);
  POINT left;
  // Client x 0 is image x -800 + 1000 = 200. Image x 199 lies a quarter of a client pixel further
  // left; cutting towards zero would put it on client 0 as well.
  MapClientToImage(g, &img, 0, 0, &left, &img);
  POINT c;
  MapImageToClient(g, &img, left.x - 1, left.y, &c, &img);
  EXPECT_EQ(c.x, -1);
  MapImageToClient(g, &img, left.x, left.y, &c, &img);
  EXPECT_EQ(c.x, 0);
}

TEST(ViewMappingTest, TheClientSizeDecidesWhetherAPointIsInside)
{
  CTiledImage img = Layer(1000, 1000);
  POINT c;
  // vpos 150 sits at cy 150 in a client 300 high: a point 200 further down
  // lands at 350.
  EXPECT_EQ(MapImageToClient(Geo(1, 400, 300, 200, 150), &img, 200, 350, &c, &img), 0);
  EXPECT_EQ(c.y, 350);
  // The point lands at 350 again, but this client is 400 high and holds it. If the check took the
  // width for the height, the two results would change places.
  EXPECT_EQ(MapImageToClient(Geo(1, 300, 400, 150, 200), &img, 150, 350, &c, &img), 1);
  EXPECT_EQ(c.y, 350);
}

TEST(ViewMappingTest, MappingsAgreeBothWaysAtEveryZoom)
{
  // A client point maps to a layer pixel whose client block holds the point.
  CTiledImage img = Layer(5000, 4000);
  std::mt19937 rng(7);
  for (int zoom : {64, 8, 2, 1, -2, -4, -64})
    for (int i = 0; i < 200; ++i)
    {
      const VIEWGEOMETRY g = Geo(zoom, 317, 241, static_cast<int>(rng() % 5000), static_cast<int>(rng() % 4000));
      const int x = static_cast<int>(rng() % 317), y = static_cast<int>(rng() % 241);
      POINT p, c;
      MapClientToImage(g, &img, x, y, &p, &img);
      MapImageToClient(g, &img, p.x, p.y, &c, &img);
      // Enlarged, a layer pixel covers zoom client pixels; at 1:1 and below, a block is one client
      // pixel. At zoom 8 the checks ask for c.x <= x <= c.x + 7, and the same for y.
      const int block = zoom >= 2 ? zoom : 1;
      EXPECT_LE(c.x, x) << zoom;
      EXPECT_GT(c.x + block, x) << zoom;
      EXPECT_LE(c.y, y) << zoom;
      EXPECT_GT(c.y + block, y) << zoom;
    }
}

TEST(ViewMappingTest, ALayerOfAnotherResolutionIsScaled)
{
  CTiledImage active = Layer(1000, 1000, 300);
  CTiledImage half = Layer(500, 500, 150);
  POINT p;
  EXPECT_EQ(MapClientToImage(Geo(1, 400, 300, 500, 500), &active, 200, 150, &p, &half), 1);
  // The client centre is active pixel 500, and 500 * 150 / 300 = 250 in the other layer. The way
  // back doubles 250 to 500 and so returns to client x 200.
  EXPECT_EQ(p.x, 250);
  EXPECT_EQ(p.y, 250);
  POINT c;
  MapImageToClient(Geo(1, 400, 300, 500, 500), &active, 250, 250, &c, &half);
  EXPECT_EQ(c.x, 200);
  // Outside the active layer: 0, the point still scaled.
  EXPECT_EQ(MapClientToImage(Geo(1, 400, 300, 0, 0), &active, 0, 0, &p, &half), 0);
  EXPECT_EQ(p.x, -99); // trunc(-200 x 0.5 + 0.5)
}

TEST(ViewMappingTest, ClientToTileFoldsTheRepeatCopiesBack)
{
  const int W = 10, H = 20;
  struct Case
  {
    int type;
    POINT in;
    // 1 is the tile itself, 2 the copy below, 3 the copy to the right, 4 the one across the
    // corner, and 0 no copy at all, with the point left as it was.
    int result;
    // With W = 10 and H = 20, type 3 mirrors: y 23 becomes 39 - 23 = 16 and x 12 becomes 19 - 12 =
    // 7. Type 13 just shifts x 12 to 2, type 19 also turns y 5 into 14, and type 11 turns x 4 into
    // 5 in the lower copy.
    POINT out;
  } cases[] = {
    {5, {4, H + 3}, 2, {4, 3}},
    {3, {2 * W - 1, 2 * H - 1}, 4, {0, 0}},
    {3, {4, H + 3}, 2, {4, 2 * H - 1 - (H + 3)}},
    {3, {W + 2, 5}, 3, {2 * W - 1 - (W + 2), 5}},
    {13, {W + 2, 5}, 3, {2, 5}},
    {19, {W + 2, 5}, 3, {2, H - 1 - 5}},
    {11, {4, H + 3}, 2, {W - 1 - 4, 3}},
    {0, {4, 5}, 1, {4, 5}},
    {0, {W, 5}, 0, {W, 5}},
  };
  for (const Case& c : cases)
  {
    CTiledImage img = Layer(W, H, 300, c.type, TRUE);
    // Without repeats, x = W has no copy to fall into; the expected result 0 relies on this.
    if (c.type == 0)
      img.m_bRepeat = FALSE;
    POINT p = c.in;
    EXPECT_EQ(FoldIntoTile(&img, &p), c.result) << c.type;
    EXPECT_EQ(p.x, c.out.x) << c.type;
    EXPECT_EQ(p.y, c.out.y) << c.type;
  }
}

TEST(ViewMappingTest, EndlessRepeatsFoldWithTheirDrop)
{
  // Half-drop 1/2 of 200 x 100: the copy below is moved 100 to the side.
  CTiledImage halfDrop = Layer(200, 100, 300, 1, TRUE, 1, 2);
  POINT p = {30, 150};
  EXPECT_EQ(FoldIntoTile(&halfDrop, &p), 1);
  EXPECT_EQ(p.x, 130); // 30 - 100 wrapped
  EXPECT_EQ(p.y, 50);
  p = {30, -10};
  FoldIntoTile(&halfDrop, &p);
  // One copy up, the drop works the other way: 30 + 100 = 130, and y is -10 + 100 = 90.
  EXPECT_EQ(p.x, 130);
  EXPECT_EQ(p.y, 90);
  // Brick 1/2 of 200 x 100: the copy to the right moves 50 down.
  CTiledImage brick = Layer(200, 100, 300, 2, TRUE, 1, 2);
  p = {230, 10};
  FoldIntoTile(&brick, &p);
  EXPECT_EQ(p.x, 30);
  // The drop is taken off, 10 - 50 = -40, and the result wrapped into the height of 100.
  EXPECT_EQ(p.y, 60);
}

TEST(ViewScrollTest, LinesPagesAndEndsAlongAnAxis)
{
  struct Case
  {
    int code, thumb, old, zoom, extent, span;
    // delta is the move of the picture in client pixels, old minus new scaled by the zoom: 10 to 9
    // at zoom 2 is 2, and 10 to 6 at -4 is 1. Positions, extent and span count layer pixels, so a
    // line at -4 is a step of 4.
    int expected, delta;
  } cases[] = {
    {SB_LINEDOWN, 0, 10, 1, 1000, 400, 11, -1},
    {SB_LINEUP, 0, 10, 2, 1000, 200, 9, 2},
    {SB_LINEUP, 0, 10, -4, 1000, 1600, 6, 1},
    {SB_PAGEDOWN, 0, 0, 1, 1000, 200, 150, -150}, // span < extent / 3: 0.75 span
    {SB_PAGEDOWN, 0, 0, 1, 1000, 400, 250, -250}, // else extent / 4
    {SB_PAGEUP, 0, 5, 1, 1000, 400, 0, 5},        // kept inside
    {SB_BOTTOM, 0, 5, 1, 1000, 400, 999, -994},
    {SB_TOP, 0, 5, 1, 1000, 400, 0, 5},
    {SB_THUMBTRACK, 700, 5, 1, 1000, 400, 700, -695},
    {SB_THUMBPOSITION, -20, 5, 1, 1000, 400, 0, 5},
  };
  for (const Case& c : cases)
  {
    const SCROLLSTEP s = ComputeScroll(c.code, c.thumb, c.old, c.zoom, c.extent, c.span, false, 0);
    EXPECT_FALSE(s.bEnd);
    EXPECT_EQ(s.nNew, c.expected) << c.code;
    EXPECT_EQ(s.nDelta, c.delta) << c.code;
  }
  const SCROLLSTEP end = ComputeScroll(SB_ENDSCROLL, 0, 42, 1, 1000, 400, false, 0);
  EXPECT_TRUE(end.bEnd);
  EXPECT_EQ(end.nNew, 42);
}

TEST(ViewScrollTest, AHalfDropWrapsAndMovesTheOtherAxisByTheDrop)
{
  // 200 x 100 half-drop 1/2: one line up from vpos 0 wraps to 99 and moves
  // hpos by near(drop x width) = 100.
  const SCROLLSTEP s = ComputeScroll(SB_LINEUP, 0, 0, 1, 100, 300, true, 100);
  EXPECT_EQ(s.nNew, 99);
  EXPECT_EQ(s.nOtherMove, 100);
  // The picture moves by one line, not by the 99 that the old and new positions differ by.
  EXPECT_EQ(s.nDelta, 1);
  EXPECT_EQ(WrapPosition(60 + s.nOtherMove, 200), 160);
  const SCROLLSTEP down = ComputeScroll(SB_LINEDOWN, 0, 99, 1, 100, 300, true, 100);
  EXPECT_EQ(down.nNew, 0);
  // Crossing the edge the other way takes the drop back, so a line up and a line down end where
  // they began.
  EXPECT_EQ(down.nOtherMove, -100);
}

TEST(ViewScrollTest, PagesAndRangesKeepEveryPositionReachable)
{
  EXPECT_EQ(ScrollPageSize(1, 400, 1000), 400);
  EXPECT_EQ(ScrollPageSize(1, 400, 100), 100);
  EXPECT_EQ(ScrollPageSize(4, 400, 1000), 100);
  // The page is the client span in layer pixels, 400 * 4, and here it exceeds the extent of 1000.
  // For a page of 400 ScrollMax gives 1398, because a Windows scroll bar stops its thumb at max -
  // page + 1.
  EXPECT_EQ(ScrollPageSize(-4, 400, 1000), 1600);
  // Positions run 0 .. extent - 1 whatever the page: max - page + 1.
  EXPECT_EQ(ScrollMax(400, 1000) - 400 + 1, 999);
}

TEST(ViewScrollTest, JumpCommandsSetOrScrollAsTheirKeysSay)
{
  const VIEWGEOMETRY g = Geo(1, 400, 300, 500, 500);
  const SIZE ext = {2000, 1000};
  JUMPACTION a = JumpCommand(32798, g, true, ext, false); // bottom-right
  EXPECT_EQ(a.kind, JumpKind::Set);
  // The end position brings the layer's far corner to the client's: 2000 - 400 / 2 = 1800 and 1000
  // - 300 / 2 = 850.
  EXPECT_EQ(a.hpos, 1800);
  EXPECT_EQ(a.vpos, 850);
  a = JumpCommand(32794, g, true, ext, false); // centred
  EXPECT_EQ(a.hpos, 1000);
  EXPECT_EQ(a.vpos, 500);
  a = JumpCommand(32778, g, true, ext, false); // Ctrl+Down: thumb + 10
  EXPECT_EQ(a.kind, JumpKind::Scroll);
  EXPECT_TRUE(a.bVertical);
  EXPECT_EQ(a.nCode, SB_THUMBPOSITION);
  EXPECT_EQ(a.nThumb, 510);
  // The arrows page with Scroll Lock and go to the key handler without.
  a = JumpCommand(32788, g, true, ext, true);
  EXPECT_EQ(a.nCode, SB_PAGELEFT);
  a = JumpCommand(32788, g, true, ext, false);
  EXPECT_TRUE(a.bArrowKey);
  EXPECT_EQ(a.nKey, VK_LEFT);
  // Without a layer only the jumps that need no extent act.
  EXPECT_EQ(JumpCommand(32798, g, false, {0, 0}, false).kind, JumpKind::None);
  EXPECT_EQ(JumpCommand(32795, g, false, {0, 0}, false).kind, JumpKind::Set);
  // Negative ends become 0.
  a = JumpCommand(32800, g, true, {100, 100}, false);
  // An extent of 100 in a client 300 high would give 100 - 150 = -50.
  EXPECT_EQ(a.vpos, 0);
}
