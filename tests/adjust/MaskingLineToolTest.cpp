// The masking-line tool through the harness (states, keys, hits, drags,
// profile), the run lists it builds (against bands worked out here from the
// stamped line and its copy), the display of the lists, and Create New Image.
#include "adjust/MaskingCut.h"
#include "adjust/MaskingLineTool.h"
#include "adjust/MaskingRuns.h"
#include "fileio/ImageFile.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tests/adjust/ResultLayerSink.h"
#include "tests/support/tools/ToolBenchTest.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace
{
// Plays scripted clicks, moves and keys at the tool and reads the result back from the layer,
// where list 0 holds the runs of a horizontal masking line and list 1 those of a vertical one. A
// test makes a layer, may plant lists in it, starts the tool, draws, and has the lists built by a
// double click or by ApplySavedLines(). The tool takes its first boundary from the lists it finds,
// so lists meant to shape it are planted before Start(). Loops that clear the layers delete the
// tool first, so it is not left on a freed layer.
constexpr UINT kEsc = 27;

// A run in plain numbers, so that whole lists can be compared with ==. SCANRUN records of a mask
// list are read and written through the MaskRun helpers, which keeps these tests independent of
// how the record stores its values.
struct RUNREC
{
  int x, y, length;
  bool operator==(const RUNREC& o) const { return x == o.x && y == o.y && length == o.length; }
};

// Unpacks one list into RUNRECs. A null list gives an empty vector whatever its count says, so
// tests that must tell an absent list from an empty one look at the pointer themselves.
std::vector<RUNREC> ListOf(const CTiledImage& layer, int list)
{
  std::vector<RUNREC> out;
  for (int i = 0; layer.m_pMaskRuns[list] && i < layer.m_nMaskRuns[list]; ++i)
  {
    const SCANRUN& r = layer.m_pMaskRuns[list][i];
    out.push_back({MaskRunX(r), MaskRunY(r), MaskRunLength(r)});
  }
  return out;
}

// Puts a list straight into the layer without the tool, so a test can plant runs that no drawing
// produced, including ones that start left of or above the image.
void GiveList(CTiledImage& layer, int list, const std::vector<RUNREC>& runs)
{
  std::vector<SCANRUN> s;
  for (const RUNREC& r : runs)
    s.push_back(MakeMaskRun(r.x, r.y, r.length));
  SetMaskRuns(&layer, list, s);
}

class MaskingLineToolTest : public ToolBenchTest
{
protected:
  // Adds a layer on top of those already made and makes it the active one. A drop of 1/1 means no
  // drop. Layers pile up in m_layers until a test clears it: three calls give indices 0 to 2 with
  // 2 active.
  CTiledImage* Layer(int w, int h, int repeatType = 1, int num = 1, int den = 1, int bits = 8)
  {
    m_layers.push_back(MakeFixture(bits, w, h));
    // The vector owns the layer through a pointer, so this address stays good when later calls
    // make the vector grow.
    CTiledImage* layer = m_layers.back().get();
    layer->m_nRepeatType = repeatType;
    layer->m_nDropNum = num;
    layer->m_nDropDen = den;
    std::vector<CTiledImage*> all;
    for (auto& l : m_layers)
      all.push_back(l.get());
    // The host gets the complete stack again each time, since the new layer has to be in it before
    // it can be made active by index.
    Host().SetLayers(all);
    Host().SetActiveLayer(Host().Doc(), static_cast<int>(all.size()) - 1, FALSE);
    return layer;
  }
  CMaskingLineTool* Start()
  {
    auto* tool = m_bench.Start<CMaskingLineTool>(32912);
    // A margin would widen the boundary beyond the line. With 0 the tests can expect exact values,
    // such as rows 5 to 25 for a line at row 5 on a 20-row layer.
    tool->m_page.m_nMargin = 0;
    return tool;
  }
  // Clicks the points (layer pixels), ends the segment and finishes the line.
  void Draw(const std::vector<POINT>& points)
  {
    Script s;
    for (POINT p : points)
      s.Click(Host().ClientOf(p.x, p.y));
    // The first space takes the line from state 1 to 2, the second asks for confirmation and, with
    // no other answer queued, gets OK. That stores the line in m_savedLines, where
    // ApplySavedLines() finds it.
    s.Key(kSpace).Key(kSpace);
    m_bench.Play(s);
  }
};

// The band the lists must describe, column by column (horizontal line) or
// row by row (vertical line): from the first pixel of the stamped line to the
// last pixel of its stamped copy, inside the boundary.
void ExpectBandIsOneRunPerLine(const CTiledImage& layer, int dir, const std::vector<POINT>& pixels, RECT b,
                               int drop)
{
  const bool h = dir == MASKING_HORIZONTAL;
  // The line repeats along its own direction: each 40 columns for a horizontal line on a 40 x 20
  // layer, each 20 rows for a vertical one.
  const int step = h ? layer.m_nWidth : layer.m_nHeight;
  // across: column (H) or row (V); along: the other coordinate.
  std::map<int, int> lineTop, copyBottom;
  // Both ends are part of the boundary, hence the <= in the loops below.
  const int lo = h ? b.left : b.top, hi = h ? b.right : b.bottom;
  // Eight copies to each side reach 320 columns at a step of 40, well past the widest boundary
  // used here, -95 to 130.
  for (POINT p : pixels)
    for (int k = -8; k <= 8; ++k)
    {
      const int a = (h ? p.x : p.y) + k * step, v = h ? p.y : p.x;
      // The stamped copy lies one full height (or width) further across and is shifted along the
      // line by the drop.
      const int ca = a + drop, cv = v + (h ? layer.m_nHeight : layer.m_nWidth);
      // A steep line has several pixels in one column. The smallest one opens the band here and
      // the largest one of the copy closes it below, so both lines belong to the band in full.
      if (a >= lo && a <= hi)
        lineTop[a] = lineTop.count(a) ? std::min(lineTop[a], v) : v;
      if (ca >= lo && ca <= hi)
        copyBottom[ca] = copyBottom.count(ca) ? std::max(copyBottom[ca], cv) : cv;
    }
  // Collects the pixels the runs cover, grouped by column or row. Runs are always horizontal, so
  // for a horizontal line each run adds one pixel to many columns, and for a vertical line it
  // fills part of a single row.
  std::map<int, std::set<int>> covered;
  for (const RUNREC& r : ListOf(layer, dir))
    for (int x = r.x; x < r.x + r.length; ++x)
      covered[h ? x : r.y].insert(h ? r.y : x);
  for (int a = lo; a <= hi; ++a)
  {
    // Without a line pixel and a copy pixel the lookups below would create zeros and the expected
    // band would mean nothing, so the helper stops here.
    ASSERT_TRUE(lineTop.count(a) && copyBottom.count(a)) << a;
    std::set<int> want;
    for (int v = lineTop[a]; v <= copyBottom[a]; ++v)
      want.insert(v);
    // Comparing whole sets catches a hole in the band as well as a pixel above the line or below
    // the copy.
    EXPECT_EQ(covered[a], want) << (h ? "column " : "row ") << a;
  }
}

// Walks nState through its values: -1 without a line, 0 with one point, 1 while a segment is being
// drawn, 2 when the segment has been ended but the line is not finished.
TEST_F(MaskingLineToolTest, StateTableAtEveryZoom)
{
  const struct
  {
    int zoom, tolerance;
  } zooms[] = {{1, 8}, {2, 4}, {8, 1}, {-4, 32}};
  // The tolerance is 8 screen pixels expressed in layer pixels: 8 / 2 = 4 at zoom 2, 8 / 8 = 1 at
  // zoom 8, and 8 * 4 = 32 at -4, which is 1:4.
  for (auto z : zooms)
  {
    SCOPED_TRACE(z.zoom);
    Layer(40, 20);
    m_bench.SetView(z.zoom, 20, 10);
    auto* tool = Start();
    EXPECT_EQ(tool->HitTolerance(), z.tolerance);
    // Going through ClientOf() makes the click land on the same layer pixel at each zoom.
    auto click = [&](int x, int y) { m_bench.Play(Script().Click(Host().ClientOf(x, y))); };
    auto key = [&](UINT k) { m_bench.Play(Script().Key(k)); };
    EXPECT_EQ(tool->m_line.nState, -1);
    click(10, 8);
    EXPECT_EQ(tool->m_line.nState, 0);
    key(kSpace); // one point: nothing
    EXPECT_EQ(tool->m_line.nState, 0);
    EXPECT_TRUE(Host().m_messages.empty());
    click(20, 9);
    EXPECT_EQ(tool->m_line.nState, 1);
    key(kSpace);
    EXPECT_EQ(tool->m_line.nState, 2);
    click(25, 7);
    EXPECT_EQ(tool->m_line.nState, 1);
    EXPECT_EQ(tool->m_line.PointCount(), 3); // the joint is shared
    key(kSpace);
    // The queued answer serves one box. Cancel leaves the line in state 2 with nothing saved, and
    // the next space, with the queue used up, is answered OK.
    Host().m_answers = {IDCANCEL};
    key(kSpace);
    EXPECT_EQ(Host().m_messages, std::vector<int>{57});
    EXPECT_EQ(tool->m_line.nState, 2);
    EXPECT_EQ(tool->m_savedLines[0].nLastSegment, -1);
    key(kSpace); // OK
    EXPECT_EQ(tool->m_line.nState, -1);
    EXPECT_EQ(tool->m_savedLines[0].nLastSegment, 2);
    EXPECT_EQ(tool->m_savedLines[0].aPoints.size(), 3u);

    // Ctrl+click takes points back; the last one empties the line.
    click(10, 8);
    click(12, 8);
    m_bench.Play(Script().Ctrl().Click(Host().ClientOf(12, 8)));
    EXPECT_EQ(tool->m_line.PointCount(), 1);
    m_bench.Play(Script().Ctrl().Click(Host().ClientOf(12, 8)));
    EXPECT_EQ(tool->m_line.nState, -1);
    // Shift+click does nothing; Esc and X drop the line.
    m_bench.Play(Script().Shift().Click(Host().ClientOf(12, 8)));
    EXPECT_EQ(tool->m_line.nState, -1);
    for (UINT k : {kEsc, UINT('X')})
    {
      click(10, 8);
      key(k);
      EXPECT_EQ(tool->m_line.nState, -1);
    }
    g_paintContext.DeleteCurrentTool();
    // The next zoom expects an empty message log after its first space.
    Host().m_messages.clear();
    m_layers.clear();
  }
}

// Point 0 sits exactly on the top-left corner of the boundary, so a hover near it could mean
// either, and the hit must be the point's index. Away from points the corner codes apply, and -1
// means nothing is in reach.
TEST_F(MaskingLineToolTest, PointsAreHitBeforeCornersAndACornerDragMovesTheBoundary)
{
  Layer(40, 20);
  auto* tool = Start();
  auto hover = [&](int x, int y) {
    m_bench.Play(Script().Move(x, y));
    return tool->m_nHit;
  };
  m_bench.Play(Script().Click({0, 0}).Click({20, 5}));
  EXPECT_EQ(hover(3, 2), 0);
  EXPECT_EQ(Host().Cursor(), MASKING_CURSOR_HAND);
  EXPECT_EQ(hover(38, 1), MASKING_HIT_TOP_RIGHT);
  EXPECT_EQ(Host().Cursor(), MASKING_CURSOR_MOVE);
  // At least 9 pixels from each corner and 10 from the second point, so just outside the tolerance
  // of 8.
  EXPECT_EQ(hover(30, 10), -1);
  EXPECT_EQ(Host().Cursor(), MASKING_CURSOR_PENCIL);

  // A point follows the right button.
  EXPECT_EQ(hover(20, 5), 1);
  // The point ends where the button is released, (22, 8), not at the last move.
  m_bench.Play(Script().RDown(20, 5).Move(22, 7).RUp(22, 8));
  EXPECT_EQ(tool->m_line.aPoints[1].x, 22);
  EXPECT_EQ(tool->m_line.aPoints[1].y, 8);
  // The bottom-right corner dragged: the whole boundary moves, same size.
  m_bench.Play(Script().Key(kEsc));
  EXPECT_EQ(hover(39, 19), MASKING_HIT_BOTTOM_RIGHT);
  m_bench.Play(Script().RDown(39, 19).Move(41, 20).RUp(44, 22));
  // The drag runs from (39, 19) to (44, 22), so each edge moves by 5 across and 3 down: left 0 to
  // 5, bottom 19 to 22.
  EXPECT_EQ(tool->m_rcBoundary.left, 5);
  EXPECT_EQ(tool->m_rcBoundary.top, 3);
  EXPECT_EQ(tool->m_rcBoundary.right, 44);
  EXPECT_EQ(tool->m_rcBoundary.bottom, 22);
  EXPECT_FALSE(Host().m_bCapture);
}

TEST_F(MaskingLineToolTest, ATrueColourLayerOffersNothingToPick)
{
  Layer(40, 20, 1, 1, 1, 24);
  auto* tool = Start();
  // A stale hit is planted so that the -1 below proves the move has reset it. The pointer goes to
  // (0, 0), a corner that would be hit on an 8-bit layer.
  tool->m_nHit = 3;
  m_bench.Play(Script().Move(0, 0));
  EXPECT_EQ(tool->m_nHit, -1);
}

TEST_F(MaskingLineToolTest, BoundaryComesFromTheListsAndGoesToTheProfile)
{
  CTiledImage* layer = Layer(40, 20);
  GiveList(*layer, 0, {{-3, 2, 10}, {5, 3, 50}});
  GiveList(*layer, 1, {{0, -4, 3}, {2, 30, 3}});
  auto* tool = Start();
  // The boundary encloses the runs of both lists. The right edge is the last pixel of the longest
  // run, 5 + 50 - 1 = 54, and the top and bottom come from rows -4 and 30 of list 1.
  EXPECT_EQ(tool->m_rcBoundary.left, -3);
  EXPECT_EQ(tool->m_rcBoundary.right, 54);
  EXPECT_EQ(tool->m_rcBoundary.top, -4);
  EXPECT_EQ(tool->m_rcBoundary.bottom, 30);

  // OutLine without a stored boundary changes nothing.
  tool->OnKeyDown('G', 0, static_cast<UINT>(-1));
  EXPECT_EQ(tool->m_rcBoundary.left, -3);
  tool->m_rcBoundary = {1, 2, 3, 4};
  // Ending the tool is what writes the boundary to the profile.
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(static_cast<int>(GetProfileInt("KaiLu", "BoundaryLeft", 0)), 1);
  EXPECT_EQ(static_cast<int>(GetProfileInt("KaiLu", "BoundaryBottom", 0)), 4);

  tool = Start();
  tool->m_bShowBoundary = FALSE;
  tool->OnKeyDown('G', 0, 0); // only the page's button reads the profile
  // The new tool took its boundary from the lists again, not from the profile, and the plain key
  // has left it alone.
  EXPECT_EQ(tool->m_rcBoundary.left, -3);
  tool->OnKeyDown('G', 0, static_cast<UINT>(-1));
  EXPECT_EQ(tool->m_rcBoundary.left, 1);
  EXPECT_EQ(tool->m_rcBoundary.bottom, 4);
  EXPECT_TRUE(tool->m_bShowBoundary);
}

TEST_F(MaskingLineToolTest, PageSettingsComeFromTheProfile)
{
  const struct
  {
    int stored, penBefore, penAfter;
  } cases[] = {{60, 20, 5}, {20, 3, 3}, {0, 7, 5}};
  // None of the stored widths becomes the pen width in these cases: a pen of 20 or 7 ends at 5,
  // and a pen of 3 is kept.
  for (auto c : cases)
  {
    Layer(40, 20);
    WriteProfileInt("KaiLu", "m_nWidth", c.stored);
    WriteProfileString("KaiLu", "strMargin", "2");
    WriteProfileInt("KaiLu", "nUnit", 1);
    AppState().m_nPenWidth = c.penBefore;
    // Started without the Start() helper, which would overwrite the margin read from the profile.
    auto* tool = m_bench.Start<CMaskingLineTool>(32912);
    EXPECT_EQ(AppState().m_nPenWidth, c.penAfter) << c.stored;
    EXPECT_EQ(tool->m_page.m_nMargin, 24); // 2 mm at 300 dpi
    EXPECT_EQ(tool->m_page.m_nUnit, 1);
    // Inch shows the same pixels.
    tool->m_page.m_nUnit = 3;
    // A change of unit rewrites the text and keeps the pixels: 24 / 300 = 0.08 inch.
    tool->OnUnitChanged();
    EXPECT_EQ(tool->m_page.m_strMargin, "0.08000");
    EXPECT_EQ(tool->m_page.m_nMargin, 24);
    g_paintContext.DeleteCurrentTool();
    EXPECT_EQ(GetProfileString("KaiLu", "strMargin"), "0.08000");
    EXPECT_EQ(static_cast<int>(GetProfileInt("KaiLu", "nUnit", 0)), 3);
    m_layers.clear();
  }
}

TEST(MaskingMarginTest, UnitsToPixelsAndBack)
{
  // Units are 0 pixels, 1 mm, 2 cm, 3 inch. 2 mm at 300 dpi is 23.6 and rounds to 24, and half a
  // pixel rounds up to 1. Text without a number gives 0, text after a number is ignored, an
  // unknown unit counts as pixels, and a huge value stops at the largest int.
  const struct
  {
    const char* text;
    int unit, dpi, pixels;
  } cases[] = {{"2", 1, 300, 24},   {"0.5", 0, 300, 1}, {"abc", 1, 300, 0}, {"1", 3, 72, 72},
               {"2.54", 2, 100, 100}, {" 3.4px", 0, 0, 3}, {"7", 9, 300, 7},  {"1e300", 3, 300, 2147483647}};
  for (auto c : cases)
    EXPECT_EQ(MarginToPixels(c.text, c.unit, c.dpi), c.pixels) << c.text;
  // The text keeps four significant digits, so the number of decimals varies with the unit.
  EXPECT_EQ(MarginText(24, 0, 300), "24.00");
  EXPECT_EQ(MarginText(24, 1, 300), "2.032");
  EXPECT_EQ(MarginText(24, 2, 300), "0.2032");
  EXPECT_EQ(MarginText(24, 3, 300), "0.08000");
}

// --- Run lists ------------------------------------------------------------------------------------

TEST_F(MaskingLineToolTest, StraightLineGivesTheBandBetweenLineAndCopy)
{
  CTiledImage* layer = Layer(40, 20);
  auto* tool = Start();
  Draw({{0, 5}, {20, 5}});
  EXPECT_EQ(tool->m_rcBoundary.top, 5);
  EXPECT_EQ(tool->m_rcBoundary.bottom, 25);
  // Cleared after the setup, so that the TRUE expected below can come only from the build.
  layer->m_bModified = FALSE;
  m_bench.Play(Script().DblClk(3, 3));
  std::vector<RUNREC> want;
  // Row 5 is the line and row 25 its copy, 20 rows lower. Both are included, which makes 21 runs
  // of the full width 40, the last six of them below the image.
  for (int y = 5; y <= 25; ++y)
    want.push_back({0, y, 40});
  EXPECT_EQ(ListOf(*layer, 0), want);
  EXPECT_EQ(layer->m_nMaskRuns[1], 0);
  EXPECT_TRUE(layer->m_bModified);

  // The lists travel with a copy of the layer and through a file.
  CTiledImage copy(*layer);
  EXPECT_EQ(ListOf(copy, 0), want);
  const std::string path = m_bench.Folder() + "/band.tif";
  CImageFile().Save(path.c_str(), layer, 0);
  CTiledImage back;
  CImageFile().Load(path.c_str(), &back, 0);
  EXPECT_EQ(ListOf(back, 0), want);
}

TEST_F(MaskingLineToolTest, BandsFollowTheDropInBothDirections)
{
  // The drop counts only where the repeat type suits the direction: type 1 for horizontal lines,
  // type 2 for vertical ones. It is rounded down, 40 * 1 / 3 = 13. The last case pairs a vertical
  // line with type 1 and so expects 0.
  const struct
  {
    int dir, repeatType, num, den, drop;
    std::vector<POINT> points;
  } cases[] = {
    {MASKING_HORIZONTAL, 1, 1, 2, 20, {{0, 5}, {20, 10}}}, // half drop: the copy shifted by half the width
    {MASKING_HORIZONTAL, 1, 1, 3, 13, {{0, 5}, {10, 2}, {25, 9}}},
    {MASKING_VERTICAL, 2, 1, 2, 10, {{5, 0}, {12, 10}}}, // brick: the copy half a height down
    {MASKING_VERTICAL, 1, 1, 2, 0, {{5, 0}, {8, 7}, {3, 14}}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.dir * 10 + c.repeatType);
    CTiledImage* layer = Layer(40, 20, c.repeatType, c.num, c.den);
    auto* tool = Start();
    // Set before drawing, because the finished line is stored in the slot of the current
    // direction.
    tool->m_page.m_nDirection = c.dir;
    Draw(c.points);
    tool->ApplySavedLines();
    MASKINGLINE line = tool->m_savedLines[c.dir];
    // The expected band starts from the same rasterised pixels, so this checks how the band is
    // stacked and not the shape of the line.
    ExpectBandIsOneRunPerLine(*layer, c.dir, RasterizeMaskingLine(line, c.dir, 40, 20), tool->m_rcBoundary,
                              c.drop);
    g_paintContext.DeleteCurrentTool();
    m_layers.clear();
  }
}

TEST_F(MaskingLineToolTest, RandomSmoothLinesGiveOneRunPerColumn)
{
  std::mt19937 rng(75);
  for (int round = 0; round < 12; ++round)
  {
    const int den = 1 + static_cast<int>(rng() % 3);
    CTiledImage* layer = Layer(40, 20, 1, 1, den);
    auto* tool = Start();
    AppState().m_nPenWidth = 1 + static_cast<int>(rng() % 2) * 2;
    std::vector<POINT> points;
    for (int x = 0; x < 40; x += 10)
      points.push_back({x, 6 + static_cast<int>(rng() % 5)});
    Draw(points);
    tool->ApplySavedLines();
    // With a pen of one pixel the exact band can be worked out. A denominator of 1 gives 1/1,
    // which is no drop, though the division would yield 40.
    if (AppState().m_nPenWidth == 1)
      ExpectBandIsOneRunPerLine(*layer, 0, RasterizeMaskingLine(tool->m_savedLines[0], 0, 40, 20),
                                tool->m_rcBoundary, den == 1 ? 0 : 40 / den);
    else
    {
      // A wider pen: still one run in every column, over the whole boundary.
      std::map<int, std::vector<int>> rows;
      for (const RUNREC& r : ListOf(*layer, 0))
        for (int x = r.x; x < r.x + r.length; ++x)
          rows[x].push_back(r.y);
      for (int x = 0; x < 40; ++x)
      {
        std::sort(rows[x].begin(), rows[x].end());
        ASSERT_FALSE(rows[x].empty());
        // Sorted rows 5, 6, 7 give 7 - 5 + 1 = 3, equal to their number. A hole makes the number
        // too small and an overlap makes it too large.
        EXPECT_EQ(rows[x].back() - rows[x].front() + 1, static_cast<int>(rows[x].size())) << x;
      }
    }
    g_paintContext.DeleteCurrentTool();
    m_layers.clear();
  }
}

TEST_F(MaskingLineToolTest, ABoundaryWiderThanTheRepeatStaysClosed)
{
  CTiledImage* layer = Layer(40, 20);
  auto* tool = Start();
  Draw({{0, 5}, {20, 8}});
  // Widened after Draw(), because finishing the line sets the boundary. The 226 columns from -95
  // to 130 span more than five repeats.
  tool->m_rcBoundary.left = -95;
  tool->m_rcBoundary.right = 130;
  tool->ApplySavedLines();
  ExpectBandIsOneRunPerLine(*layer, 0, RasterizeMaskingLine(tool->m_savedLines[0], 0, 40, 20), tool->m_rcBoundary,
                            0);
  // Nothing above the line was taken in.
  for (const RUNREC& r : ListOf(*layer, 0))
    EXPECT_GE(r.y, 5);
}

TEST_F(MaskingLineToolTest, NoSeedLeavesNoListAndAFailedBuildKeepsTheOldOne)
{
  CTiledImage* layer = Layer(40, 20);
  auto* tool = Start();
  Draw({{0, 5}, {20, 5}});
  // Drawing has logged the confirmation box, which would spoil the check for an empty log.
  Host().m_messages.clear();
  GiveList(*layer, 0, {{1, 2, 3}});
  // A boundary that ends on the line: nothing below it to seed from.
  tool->m_rcBoundary = {0, 0, 39, 5};
  tool->ApplySavedLines();
  // The planted list is removed, pointer included, and the user is shown no box.
  EXPECT_EQ(layer->m_pMaskRuns[0], nullptr);
  EXPECT_EQ(layer->m_nMaskRuns[0], 0);
  EXPECT_TRUE(Host().m_messages.empty());

  // A working image that cannot be held: the old list stays, the memory box.
  GiveList(*layer, 0, {{1, 2, 3}});
  tool->m_rcBoundary = {0, 0, 1 << 20, 1 << 20};
  tool->ApplySavedLines();
  // The layer's list is replaced only after a build has succeeded.
  EXPECT_EQ(ListOf(*layer, 0), (std::vector<RUNREC>{{1, 2, 3}}));
  EXPECT_EQ(Host().m_messages, std::vector<int>{-1});
}

TEST_F(MaskingLineToolTest, DeleteSetsTheModifiedFlagOnlyWhenAListWent)
{
  for (bool had : {false, true})
  {
    CTiledImage* layer = Layer(40, 20);
    if (had)
      GiveList(*layer, 1, {{0, 0, 4}});
    // The list of the other direction is there in both rounds, so the flag must depend on the
    // selected direction alone.
    GiveList(*layer, 0, {{0, 0, 4}});
    layer->m_bModified = FALSE;
    auto* tool = Start();
    tool->m_page.m_nDirection = 1;
    tool->DeleteRuns();
    EXPECT_EQ(layer->m_bModified, had ? TRUE : FALSE);
    EXPECT_EQ(layer->m_nMaskRuns[1], 0);
    EXPECT_EQ(layer->m_nMaskRuns[0], 1); // the other direction stays
    g_paintContext.DeleteCurrentTool();
    m_layers.clear();
  }
}

TEST_F(MaskingLineToolTest, CopyGoesToTheOtherVisibleLayersOnly)
{
  CTiledImage* a = Layer(40, 20);
  CTiledImage* b = Layer(40, 20);
  CTiledImage* c = Layer(40, 20); // active
  GiveList(*a, 0, {{9, 9, 9}});
  GiveList(*c, 0, {{1, 2, 3}, {1, 3, 4}});
  for (CTiledImage* l : {a, b, c})
    l->m_bModified = FALSE;
  Host().SetLayerVisible(1, false);
  auto* tool = Start();
  tool->CopyRunsToVisibleLayers();
  // The target's own run is replaced, not extended.
  EXPECT_EQ(ListOf(*a, 0), ListOf(*c, 0));
  // Each layer has its own storage, so a later change to one list cannot reach the other.
  EXPECT_NE(a->m_pMaskRuns[0].get(), c->m_pMaskRuns[0].get());
  EXPECT_TRUE(a->m_bModified);
  EXPECT_EQ(b->m_pMaskRuns[0], nullptr);
  EXPECT_FALSE(b->m_bModified);
  EXPECT_FALSE(c->m_bModified);

  // Only the active layer shown: nothing changes.
  Host().SetLayerVisible(0, false);
  a->m_bModified = FALSE;
  GiveList(*c, 0, {{5, 5, 5}});
  tool->CopyRunsToVisibleLayers();
  // Layer a still holds the runs of the first copy although the active layer has a new list, which
  // shows that hidden layers are passed over.
  EXPECT_EQ(ListOf(*a, 0), (std::vector<RUNREC>{{1, 2, 3}, {1, 3, 4}}));
  EXPECT_FALSE(a->m_bModified);
}

TEST_F(MaskingLineToolTest, EveryFourthRowIsDrawnAtOneToFour)
{
  CTiledImage* layer = Layer(40, 20);
  std::vector<RUNREC> runs;
  for (int y = 0; y < 8; ++y)
    runs.push_back({4, y, 8});
  GiveList(*layer, 1, runs);
  m_bench.SetView(-4, 20, 10);
  auto* tool = Start();
  // With the boundary hidden, the canvas shows nothing but the runs.
  tool->m_bShowBoundary = FALSE;
  m_bench.Repaint();
  std::set<int> rows;
  for (const CANVASOP& op : Host().Canvas().ShowsNow())
  {
    EXPECT_EQ(op.rop, HARNESS_R2_XORPEN);
    EXPECT_EQ(op.box.top, op.box.bottom);
    EXPECT_EQ(op.box.right - op.box.left, 2); // 8 pixels at 1:4
    rows.insert(op.box.top);
  }
  const POINT r0 = Host().ImageToClient({4, 0}), r4 = Host().ImageToClient({4, 4});
  // At 1:4 rows 0 to 7 fall on two screen rows. Drawing just rows 0 and 4 touches each once; a
  // second XOR stroke on the same place would erase the first.
  EXPECT_EQ(rows, (std::set<int>{r0.y, r4.y}));
}

TEST_F(MaskingLineToolTest, APartialRepaintBecomesAFullOne)
{
  Layer(40, 20);
  m_bench.SetView(1, 20, 10, 200, 160);
  Start();
  const struct
  {
    const char* name;
    std::optional<RECT> clip;
    bool invalidates;
  } cases[] = {
    {"full paint", std::nullopt, false},
    {"clip box equal to the client area", RECT{0, 0, 200, 160}, false},
    {"part of the view", RECT{10, 20, 60, 80}, true},
    {"one pixel short at the bottom right", RECT{0, 0, 199, 159}, true},
    {"nothing to paint", RECT{0, 0, 0, 0}, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Host().m_dcClipBox = c.clip;
    // The logs add up over repaints, so each case starts with empty ones.
    Host().m_invalidated.clear();
    Host().m_calls.clear();
    m_bench.Repaint();
    if (c.invalidates)
    {
      ASSERT_EQ(Host().m_invalidated.size(), 1u);
      const RECT& r = Host().m_invalidated[0];
      EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) << "the whole view";
      EXPECT_EQ(Host().CountOf("InvalidateView erase"), 1);
    }
    else
      EXPECT_TRUE(Host().m_invalidated.empty());
  }
}

// --- Create New Image -----------------------------------------------------------------------------

TEST_F(MaskingLineToolTest, CutTakesTheBandsAndPenColours)
{
  // Palette entries 2 and 3 equally light; 4 darker than 2.
  const struct
  {
    bool hor, ver;
    int fore, back;
    std::vector<std::string> want;
  } cases[] = {
    {true, false, 4, 2, {"4444", "5555", "4444"}},
    {false, true, 4, 2, {"2552", "2552", "2552"}},
    // Both: the horizontal band alone takes the background, the vertical band
    // alone the foreground, neither the darker of the two.
    {true, true, 4, 2, {"4444", "2552", "4444"}}, // darker: the foreground
    {true, true, 3, 2, {"2332", "2552", "2332"}}, // equally light: the background
  };
  // The source is 5 throughout, so any other digit in the result came from a pen. With both lists,
  // row 1 is the horizontal band and columns 1 and 2 the vertical one. The source survives where
  // they cross, giving 2552 in row 1.
  for (const auto& c : cases)
  {
    m_layers.push_back(MakeTextLayer(8, {"5555", "5555", "5555"}));
    CTiledImage* layer = m_layers.back().get();
    layer->m_pPalette[2] = {100, 100, 100, 0};
    layer->m_pPalette[3] = {100, 100, 100, 0};
    layer->m_pPalette[4] = {10, 10, 10, 0};
    if (c.hor)
      GiveList(*layer, 0, {{0, 1, 4}});
    if (c.ver)
      GiveList(*layer, 1, {{1, 0, 2}, {1, 1, 2}, {1, 2, 2}});
    // The rectangle includes its last column and row, so {0, 0, 3, 2} cuts 4 x 3 pixels.
    auto cut = CreateMaskingCutImage(layer, {0, 0, 3, 2}, c.fore, c.back);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->m_nBits, 8);
    EXPECT_EQ(LayerRows(*cut), c.want) << c.hor << c.ver << c.fore;
    EXPECT_EQ(cut->m_pPalette[4].rgbBlue, 10);
  }
}

TEST_F(MaskingLineToolTest, OneBitLayerCutsToEightBitsWithItsTwoColours)
{
  m_layers.push_back(MakeTextLayer(1, {"0101", "1010"}));
  CTiledImage* layer = m_layers.back().get();
  layer->m_pPalette[0] = {1, 2, 3, 0};
  layer->m_pPalette[1] = {4, 5, 6, 0};
  GiveList(*layer, 0, {{0, 0, 4}});
  auto cut = CreateMaskingCutImage(layer, {0, 0, 3, 1}, 7, 0);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->m_nBits, 8);
  // Row 1 lies outside the band and takes index 7, which one bit could not hold.
  EXPECT_EQ(LayerRows(*cut), (std::vector<std::string>{"0101", "7777"}));
  // Palette entries store blue first, so the red of {1, 2, 3} is 3.
  EXPECT_EQ(cut->m_pPalette[0].rgbRed, 3);
  EXPECT_EQ(cut->m_pPalette[1].rgbRed, 6);
  // Three bytes can add up to 765 only if each of them is 255.
  for (int i = 2; i < 256; ++i)
    ASSERT_EQ(cut->m_pPalette[i].rgbRed + cut->m_pPalette[i].rgbGreen + cut->m_pPalette[i].rgbReserved, 3 * 255);
}

TEST_F(MaskingLineToolTest, WithoutListsTheBoundaryIsCopiedThroughTheRepeat)
{
  CHarnessResultLayers results(m_bench);
  for (int bits : {1, 8})
  {
    CTiledImage* layer = Layer(7, 5, 1, 1, 2, bits);
    const BOOL repeatBefore = layer->m_bRepeat;
    auto* tool = Start();
    // Reaches past the 7 x 5 layer on all four sides: columns -9 to 12 make 22 and rows -4 to 8
    // make 13.
    tool->m_rcBoundary = {-9, -4, 12, 8};
    const int before = Host().GetLayerCount(Host().Doc());
    tool->CreateCutImage();
    ASSERT_EQ(Host().GetLayerCount(Host().Doc()), before + 1);
    CTiledImage* cut = Host().ActiveLayer();
    EXPECT_EQ(cut->m_nBits, bits);
    ASSERT_EQ(cut->m_nWidth, 22);
    ASSERT_EQ(cut->m_nHeight, 13);
    EXPECT_EQ(layer->m_bRepeat, repeatBefore);
    // Switched on for the mapping below and put back afterwards; the check above has shown that
    // the cut itself leaves the flag as it was.
    layer->m_bRepeat = TRUE;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 22; ++x)
      {
        // Pixel (0, 0) of the cut is the boundary's corner (-9, -4), which MapRepeat() folds back
        // into the layer, half drop included.
        int mx = x - 9, my = y - 4;
        layer->MapRepeat(&mx, &my);
        DWORD want = 0, got = 0;
        layer->GetPixelRaw(&want, mx, my);
        cut->GetPixelRaw(&got, x, y);
        ASSERT_EQ(got, want) << x << "," << y;
      }
    layer->m_bRepeat = repeatBefore;
    // The new layer, whose index equals the old count, is the one left visible.
    EXPECT_EQ(Host().m_visibleHistory.back(), std::vector<int>{before});
    g_paintContext.DeleteCurrentTool();
  }
}
} // namespace
