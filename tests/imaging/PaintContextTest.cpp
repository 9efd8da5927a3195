/*
 * Tests the painting context on small images by painting and reading the pixels back: ellipses,
 * dots, lines, spans and rectangles, then the limits set by a selection or by protected colours,
 * and last the services for tools and views. The context is one global object that keeps target,
 * fill colour, current tool and dot cache between calls, so both fixtures reset it before and
 * after each test. The first fixture supplies the application state and a selection; the second
 * works with a fake workspace whose host records calls and lines.
 */
#include "imaging/AppState.h"
#include "imaging/DotShapes.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "tests/imaging/FakePaintHost.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The active design document's selection, as the design document will give it.
class CTestSelection : public CSelectionSource
{
public:
  // Null means that no document is open, which differs from a document without a mask: with null,
  // spans, dots and ellipses paint nothing at all.
  const SELECTIONSTATE* GetActiveSelection() override { return m_bDocument ? &m_state : nullptr; }
  bool m_bDocument = true;
  SELECTIONSTATE m_state;
};

class PaintContextTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    // Must come before Reset, which copies the application directory from the registered state.
    SetAppState(&m_app);
    m_app.m_pSelectionSource = &m_selection;
    g_paintContext.Reset();
  }
  void TearDown() override
  {
    // Reset runs while the state is still registered. The state is then withdrawn, because m_app
    // is destroyed together with the fixture.
    g_paintContext.Reset();
    SetAppState(nullptr);
  }

  // Selects rc with a mask whose value at mask column k, row j is value(k, j).
  void Select(RECT rc, const std::function<BYTE(int, int)>& value)
  {
    // The right and bottom edges are exclusive, so {2, 1, 12, 4} makes a mask of 10 x 3 for
    // columns 2 to 11 and rows 1 to 3.
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    m_mask.Create(w, h, 8, 255);
    std::vector<BYTE> row(w);
    for (int j = 0; j < h; ++j)
    {
      for (int k = 0; k < w; ++k)
        row[k] = value(k, j);
      m_mask.WriteRow(row.data(), j);
    }
    m_selection.m_state.m_rcSelection = rc;
    // The selection holds only a pointer to the fixture's mask, so a second call of Select
    // replaces the mask of the first.
    m_selection.m_state.m_pSelectionMask = &m_mask;
    m_app.m_bRegionValid = TRUE;
  }

  CAppState m_app;
  CTestSelection m_selection;
  CTiledImage m_mask;
};

DWORD Pixel(CTiledImage& img, int x, int y)
{
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return v;
}

// The painted (value != background) pixels of each row as {first, width};
// {-1, 0} for an unpainted row. Fails the test when a row's paint has a gap.
std::vector<std::pair<int, int>> PaintedRows(CTiledImage& img, DWORD background)
{
  std::vector<std::pair<int, int>> rows;
  for (int y = 0; y < img.m_nHeight; ++y)
  {
    int first = -1, last = -1, count = 0;
    // A pixel painted in the background value cannot be told from an untouched one, so callers
    // must paint in another colour.
    for (int x = 0; x < img.m_nWidth; ++x)
      if (Pixel(img, x, y) != background)
      {
        if (first < 0)
          first = x;
        last = x;
        ++count;
      }
    if (first >= 0)
    {
      // Columns 3, 4 and 6 would give a count of 3 over an extent of 4 and fail; without this
      // check the returned width would hide the hole.
      EXPECT_EQ(count, last - first + 1) << "gap in row " << y;
    }
    rows.emplace_back(first, count);
  }
  return rows;
}

// Loops over the size of a only, so both images must have the same size.
bool SameImage(CTiledImage& a, CTiledImage& b)
{
  for (int y = 0; y < a.m_nHeight; ++y)
    for (int x = 0; x < a.m_nWidth; ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y))
        return false;
  return true;
}

// --- Ellipses ------------------------------------------------------------------

TEST_F(PaintContextTest, FillEllipseRowWidths)
{
  // The widths are listed from the top row down and read the same backwards.
  struct Case
  {
    int size;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {10, {4, 8, 8, 10, 10, 10, 10, 8, 8, 4}},
      {11, {5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}},
  };
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.Create(30, 30, 8, 255);
    // The box (5, 7) .. (5 + size, 7 + size), corners given in reverse.
    g_paintContext.FillEllipse(&img, 0, 5 + c.size, 7 + c.size, 5, 7);
    auto rows = PaintedRows(img, 255);
    for (int y = 0; y < 30; ++y)
    {
      const int i = y - 7;
      if (i < 0 || i >= c.size)
      {
        EXPECT_EQ(rows[y].second, 0) << "size " << c.size << " row " << y;
        continue;
      }
      EXPECT_EQ(rows[y].second, c.widths[i]) << "size " << c.size << " row " << i;
      // Each row is centred in the box: the top row of size 10 is 4 wide and starts at 5 + (10 -
      // 4) / 2 = 8.
      EXPECT_EQ(rows[y].first, 5 + (c.size - c.widths[i]) / 2) << "size " << c.size << " row " << i;
    }
  }

  CTiledImage img;
  img.Create(30, 30, 8, 255);
  g_paintContext.FillEllipse(&img, 0, 5, 5, 5, 20); // zero width
  g_paintContext.FillEllipse(&img, 0, 5, 5, 20, 5); // zero height
  for (auto& r : PaintedRows(img, 255))
    EXPECT_EQ(r.second, 0);
}

// The table holds the left offset of each row and the return value is the number of rows. A row's
// width follows from both sides: offset 3 at width 10 leaves 10 - 2 * 3 = 4, the top row of the
// test above.
TEST_F(PaintContextTest, EllipseSpanTableGivesTheLeftOffsets)
{
  int out[16] = {};
  ASSERT_EQ(CPaintContext::EllipseSpanTable(out, 10, 10), 10);
  const int expected[10] = {3, 1, 1, 0, 0, 0, 0, 1, 1, 3};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(out[i], expected[i]);

  // A negative width lies left of 0; a negative height counts by magnitude.
  ASSERT_EQ(CPaintContext::EllipseSpanTable(out, -10, -10), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(out[i], expected[i] - 10);

  ASSERT_EQ(CPaintContext::EllipseSpanTable(out, 11, 11), 11);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[5], 0);
  // An empty box has no rows, so callers get 0 and no entries to read.
  EXPECT_EQ(CPaintContext::EllipseSpanTable(out, 0, 5), 0);
}

// --- Dots ------------------------------------------------------------------------

TEST_F(PaintContextTest, RoundDotShapesOneToTen)
{
  // Rows from the top as {start offset from c, width}.
  const std::vector<std::pair<int, int>> shapes[11] = {
      {},
      {{0, 1}},
      {{0, 2}, {0, 2}},
      {{1, 1}, {0, 3}, {0, 3}},
      {{1, 2}, {0, 4}, {0, 4}, {1, 2}},
      {{1, 3}, {0, 5}, {0, 5}, {0, 5}, {1, 3}},
      {{2, 2}, {1, 4}, {0, 6}, {0, 6}, {1, 4}, {2, 2}},
      {{2, 3}, {1, 5}, {0, 7}, {0, 7}, {0, 7}, {1, 5}, {2, 3}},
      {{2, 4}, {1, 6}, {0, 8}, {0, 8}, {0, 8}, {0, 8}, {1, 6}, {2, 4}},
      {{2, 5}, {1, 7}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {1, 7}, {2, 5}},
      {{3, 4}, {1, 8}, {1, 8}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {1, 8}, {1, 8}, {3, 4}},
  };
  for (int size = 1; size <= 10; ++size)
  {
    CTiledImage img;
    img.Create(40, 40, 8, 255);
    g_paintContext.DrawDot(&img, 7, 20, 20, size);
    // Integer halving sets where a dot sits around its point: size 3 at 20 covers 19 to 21, while
    // size 2 covers 19 and 20, so even sizes reach one pixel further to the left and top.
    const int c = 20 - size / 2, d = 20 - size / 2;
    auto rows = PaintedRows(img, 255);
    for (int y = 0; y < 40; ++y)
    {
      const int i = y - d;
      if (i < 0 || i >= size)
      {
        EXPECT_EQ(rows[y].second, 0) << "size " << size << " row " << y;
        continue;
      }
      EXPECT_EQ(rows[y].first, c + shapes[size][i].first) << "size " << size << " row " << i;
      EXPECT_EQ(rows[y].second, shapes[size][i].second) << "size " << size << " row " << i;
    }
    // The path rasterizer stamps the same shapes.
    int offsets[10], widths[10];
    // Both sources of the shape are held against one table, so a change to one of them alone fails
    // here.
    ASSERT_EQ(GetRoundDotRows(size, offsets, widths), size);
    for (int i = 0; i < size; ++i)
    {
      EXPECT_EQ(offsets[i], shapes[size][i].first);
      EXPECT_EQ(widths[i], shapes[size][i].second);
    }
  }

  // Size 3 at (10, 10): (10, 9), then 9..11 of rows 10 and 11.
  CTiledImage img;
  img.Create(20, 20, 8, 255);
  g_paintContext.DrawDot(&img, 0, 10, 10, 3);
  auto rows = PaintedRows(img, 255);
  // Row 0 of size 3 is {1, 1} and the dot begins at column 10 - 3 / 2 = 9, which puts its single
  // pixel at column 10.
  EXPECT_EQ(rows[9], std::make_pair(10, 1));
  EXPECT_EQ(rows[10], std::make_pair(9, 3));
  EXPECT_EQ(rows[11], std::make_pair(9, 3));
  EXPECT_EQ(rows[12].second, 0);
}

TEST_F(PaintContextTest, LargerRoundDotsComeFromTheCache)
{
  // The largest size fills the cache to its last row.
  for (int size : {11, 40, DOT_CACHE_ROWS})
  {
    CTiledImage img;
    img.Create(300, 300, 8, 255);
    // FillTargetDot takes neither image nor colour, so both must be set in the context beforehand.
    g_paintContext.m_pTarget = &img;
    g_paintContext.m_nFillColor = 0;
    g_paintContext.FillTargetDot(150, 150, size);
    // This global names the dot size whose rows the cache holds at the moment.
    EXPECT_EQ(g_nDotSpanSize, size);
    std::vector<int> offsets(size), widths(size);
    ASSERT_EQ(GetRoundDotRows(size, offsets.data(), widths.data()), size);
    auto rows = PaintedRows(img, 255);
    const int c = 150 - size / 2, d = 150 - size / 2;
    for (int i = 0; i < size; ++i)
    {
      EXPECT_EQ(rows[d + i].first, c + offsets[i]) << size << " row " << i;
      EXPECT_EQ(rows[d + i].second, widths[i]) << size << " row " << i;
      EXPECT_EQ(widths[i], widths[size - 1 - i]) << "round dots are symmetric";
    }
    // The rows just above and below the dot must be untouched, which the loop over the dot's own
    // rows would not notice.
    EXPECT_EQ(rows[d - 1].second, 0);
    EXPECT_EQ(rows[d + size].second, 0);
  }
}

TEST_F(PaintContextTest, RoundDotsAbove120AreEllipses)
{
  CTiledImage dot, ellipse;
  dot.Create(200, 200, 8, 255);
  ellipse.Create(200, 200, 8, 255);
  g_paintContext.DrawDot(&dot, 0, 100, 100, 121);
  // The same box as the dot of 121: it starts at 100 - 121 / 2 = 40 and ends before 40 + 121 =
  // 161.
  g_paintContext.FillEllipse(&ellipse, 0, 40, 40, 161, 161);
  EXPECT_TRUE(SameImage(dot, ellipse));
}

TEST_F(PaintContextTest, SquareTipDots)
{
  m_app.m_bSquareTip = TRUE;
  // 130 is more than the dot cache has rows; square dots must keep their exact size there too.
  for (int size : {1, 2, 5, 130})
  {
    CTiledImage img;
    img.Create(300, 300, 8, 255);
    g_paintContext.DrawDot(&img, 0, 150, 150, size);
    auto rows = PaintedRows(img, 255);
    const int c = 150 - size / 2;
    for (int y = 0; y < 300; ++y)
    {
      const bool inside = y >= c && y < c + size;
      EXPECT_EQ(rows[y].second, inside ? size : 0) << size << " row " << y;
      if (inside)
      {
        EXPECT_EQ(rows[y].first, c);
      }
    }
  }
  CTiledImage img;
  img.Create(10, 10, 8, 255);
  // Size 0 is the boundary below the single-pixel dot and paints nothing.
  g_paintContext.DrawDot(&img, 0, 5, 5, 0);
  for (auto& r : PaintedRows(img, 255))
    EXPECT_EQ(r.second, 0);
}

// --- Lines -------------------------------------------------------------------------

// A tool that records the points a traced line hands it.
class CTracingTool : public CPaintTool
{
public:
  // Each call must report one point; the return value 0 matches what the trace itself returns when
  // it has run to its end.
  int OnTracePoint(int x, int y, int n) override
  {
    EXPECT_EQ(n, 1);
    m_traced.push_back({x, y});
    return 0;
  }
  std::vector<POINT> m_traced;
};

TEST_F(PaintContextTest, ThickLineOfWidthOne)
{
  CTiledImage img;
  img.Create(10, 4, 8, 255);
  // Both ends belong to the line, so 0 to 3 paints four pixels.
  g_paintContext.DrawThickLine(&img, 0, 0, 0, 3, 0, 1);
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(Pixel(img, x, 0), x <= 3 ? 0u : 255u) << x;
  auto rows = PaintedRows(img, 255);
  for (int y = 1; y < 4; ++y)
    EXPECT_EQ(rows[y].second, 0);
}

TEST_F(PaintContextTest, TraceHandsEveryPointToTheCurrentTool)
{
  auto* tool = new CTracingTool;
  // Never made the current tool, so a trace addressed to it must be refused.
  CTracingTool other;
  g_paintContext.m_pTool = tool;

  struct Case
  {
    POINT a, b;
    std::vector<std::pair<int, int>> points;
  };
  // In the second case the exact row is 0.5 at x = 1 and 1.5 at x = 3; both ties stay on the
  // earlier row, giving 0 and 1.
  const Case cases[] = {
      // The first position twice, then every step to the end point.
      {{0, 0}, {3, 0}, {{0, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{0, 0}, {4, 2}, {{0, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{5, 5}, {5, 2}, {{5, 5}, {5, 5}, {5, 4}, {5, 3}, {5, 2}}},
      // A single point: reported once, then by the two rounds of the loop.
      {{7, 7}, {7, 7}, {{7, 7}, {7, 7}, {7, 7}}},
  };
  for (const Case& c : cases)
  {
    tool->m_traced.clear();
    EXPECT_EQ(g_paintContext.TraceLineToTool(c.a.x, c.a.y, c.b.x, c.b.y, tool), 0);
    ASSERT_EQ(tool->m_traced.size(), c.points.size());
    for (std::size_t i = 0; i < tool->m_traced.size(); ++i)
    {
      EXPECT_EQ(tool->m_traced[i].x, c.points[i].first) << i;
      EXPECT_EQ(tool->m_traced[i].y, c.points[i].second) << i;
    }
    // The flag that sends points to the tool instead of the image must be down again, or the next
    // line would be traced and not painted.
    EXPECT_FALSE(g_paintContext.m_bTraceToTool);
  }

  tool->m_traced.clear();
  // Only the current tool may be traced to: another one or null gives -1, and neither tool sees a
  // point.
  EXPECT_EQ(g_paintContext.TraceLineToTool(0, 0, 5, 5, &other), -1);
  EXPECT_EQ(g_paintContext.TraceLineToTool(0, 0, 5, 5, nullptr), -1);
  EXPECT_TRUE(tool->m_traced.empty());
  EXPECT_TRUE(other.m_traced.empty());
}

TEST_F(PaintContextTest, TraceWithAnotherToolPaintsNothing)
{
  g_paintContext.m_pTool = new CTracingTool;
  CTracingTool other;
  CTiledImage img;
  img.Create(10, 10, 8, 255);
  g_paintContext.FillSpan(&img, 3, 0, 0, 0); // make img the target
  // The refusal must come before any point is handled; otherwise the line would be painted on the
  // image made the target above.
  EXPECT_EQ(g_paintContext.TraceLineToTool(0, 0, 9, 9, &other), -1);
  for (auto& r : PaintedRows(img, 255))
    EXPECT_EQ(r.second, 0);
}

// Pen widths reach 200, the dot cache holds 125 rows: a wide round line is
// stamped with ellipses and never writes past the cache.
TEST_F(PaintContextTest, ThickLineWiderThanTheDotCache)
{
  CTiledImage line, expected;
  line.Create(400, 400, 8, 255);
  expected.Create(400, 400, 8, 255);
  // The line has three points, 150 to 152, and the pen reaches 100 to each side, so the expected
  // image is three ellipses in boxes of 200 x 200.
  g_paintContext.DrawThickLine(&line, 0, 150, 150, 152, 150, 200);
  // SetUp left the cache at -1, its empty state, so any use of it would show here.
  EXPECT_EQ(g_nDotSpanSize, -1) << "the cache was not touched";
  for (int x : {150, 151, 152})
    g_paintContext.FillEllipse(&expected, 0, x - 100, 50, x + 100, 250);
  EXPECT_TRUE(SameImage(line, expected));

  CTiledImage dot;
  dot.Create(400, 400, 8, 255);
  g_paintContext.m_pTarget = &dot;
  g_paintContext.m_nFillColor = 0;
  // One more than the cache holds. Half of 126 is 63, so the dot begins at row 137 and row 136
  // must stay empty.
  g_paintContext.FillTargetDot(200, 200, DOT_CACHE_ROWS + 1);
  auto rows = PaintedRows(dot, 255);
  EXPECT_EQ(rows[200 - 64].second, 0);
  EXPECT_GT(rows[200 - 63].second, 0);
  EXPECT_EQ(rows[200].second, DOT_CACHE_ROWS + 1);
  EXPECT_EQ(g_nDotSpanSize, -1);
}

TEST_F(PaintContextTest, WideLinesStampBothEnds)
{
  // Width 21: the ends get full dots of the pen, the line between is the
  // same dot stepped along.
  CTiledImage line, expected;
  line.Create(100, 60, 8, 255);
  expected.Create(100, 60, 8, 255);
  g_paintContext.DrawThickLine(&line, 0, 20, 30, 70, 30, 21);
  // Painting is opaque, so the heavy overlap of the 51 dots does not change the result and the
  // order of stamping does not matter.
  for (int x = 20; x <= 70; ++x)
    g_paintContext.DrawDot(&expected, 0, x, 30, 21);
  EXPECT_TRUE(SameImage(line, expected));
}

// --- Selection and protected colours ------------------------------------------------

// Mask columns cycle 0 (selected), 128 (partly), 255 (not selected).
BYTE CyclingMask(int k, int)
{
  return k % 3 == 0 ? 0 : k % 3 == 1 ? 128 : 255;
}

TEST_F(PaintContextTest, SpansHonourTheSelectionPerDepth)
{
  struct Case
  {
    int bits;
    int sepType;
    bool paintsPartly; // a mask value of 128 paints
  };
  // Blending weight (255 - m) div 255: only m = 0 paints on 24-bit images and
  // on separated grey images; other indexed images paint wherever selected.
  const Case cases[] = {{24, 0, false}, {8, 0, true}, {8, 2, false}, {1, 0, true}};
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.Create(20, 6, static_cast<WORD>(c.bits), c.bits == 1 ? 0 : 0xFFFFFF);
    img.m_nSepType = c.sepType;
    // Selects columns 2 to 11 of rows 1 to 3; everything outside must keep its value.
    Select({2, 1, 12, 4}, CyclingMask);
    // The fill colour has red in its low byte, while the raw 24-bit pixel has red in its high
    // byte. Pure red is therefore 0x0000FF going in and 0xFF0000 coming out.
    const int colour = c.bits == 24 ? static_cast<int>(RGB(255, 0, 0)) : 1;
    const DWORD before = Pixel(img, 0, 0);
    const DWORD painted = c.bits == 24 ? 0xFF0000u : 1u;
    // The spans cover columns -5 to 24 of a 20-wide image, so cutting to the image and masking act
    // together. A mask read that forgot the cut pixels would shift the pattern.
    for (int y = 0; y < 6; ++y)
      g_paintContext.FillSpan(&img, colour, -5, y, 30);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 20; ++x)
      {
        bool expectPaint = false;
        if (y >= 1 && y < 4 && x >= 2 && x < 12)
        {
          // The mask is addressed from the corner of the selection: column 4 of the image is mask
          // column 2, value 255, and stays unpainted.
          const BYTE m = CyclingMask(x - 2, y - 1);
          expectPaint = m == 0 || (m == 128 && c.paintsPartly);
        }
        EXPECT_EQ(Pixel(img, x, y), expectPaint ? painted : before)
            << c.bits << "-bit sep " << c.sepType << " at " << x << "," << y;
      }
  }
}

TEST_F(PaintContextTest, SelectionCountsOnlyWhileRegionValidAndMasked)
{
  CTiledImage img;
  img.Create(20, 4, 8, 255);
  Select({2, 0, 12, 4}, CyclingMask);
  // The mask is still attached, but without the flag it must have no effect.
  m_app.m_bRegionValid = FALSE;
  g_paintContext.FillSpan(&img, 0, 0, 0, 20);
  EXPECT_EQ(PaintedRows(img, 255)[0], std::make_pair(0, 20));

  m_app.m_bRegionValid = TRUE;
  // The reverse case: the flag is up but there is no mask, which counts as no restriction.
  m_selection.m_state.m_pSelectionMask = nullptr;
  g_paintContext.FillSpan(&img, 0, 0, 1, 20);
  EXPECT_EQ(PaintedRows(img, 255)[1], std::make_pair(0, 20));
}

TEST_F(PaintContextTest, RectanglesThroughTheSelection)
{
  CTiledImage img;
  img.Create(20, 8, 8, 255);
  Select({2, 1, 12, 4}, [](int, int) -> BYTE { return 0; });
  // The rectangle covers the whole image, so what remains is the selection itself: ten pixels from
  // column 2 in rows 1 to 3.
  g_paintContext.FillRect(&img, 0, 0, 0, 20, 8);
  auto rows = PaintedRows(img, 255);
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(rows[y], y >= 1 && y < 4 ? std::make_pair(2, 10) : std::make_pair(-1, 0)) << y;
}

TEST_F(PaintContextTest, WithoutADocumentOnlyRectanglesPaint)
{
  // Spans, dots, ellipses and masked pixels ask for the selection state and give up when there is
  // none; PutSpanMasked reports this as -1. A rectangle is painted regardless, as the last part
  // shows.
  m_selection.m_bDocument = false;
  CTiledImage img;
  img.Create(20, 20, 8, 255);
  g_paintContext.FillSpan(&img, 0, 0, 0, 20);
  g_paintContext.DrawDot(&img, 0, 10, 10, 5);
  g_paintContext.FillEllipse(&img, 0, 0, 0, 10, 10);
  const BYTE px[3] = {0, 0, 0};
  EXPECT_EQ(CPaintContext::PutSpanMasked(&img, 0, 19, 3, px), -1);
  for (auto& r : PaintedRows(img, 255))
    EXPECT_EQ(r.second, 0);

  g_paintContext.FillRect(&img, 0, 0, 0, 4, 2);
  auto rows = PaintedRows(img, 255);
  EXPECT_EQ(rows[0], std::make_pair(0, 4));
  EXPECT_EQ(rows[1], std::make_pair(0, 4));
  EXPECT_EQ(rows[2].second, 0);
}

TEST_F(PaintContextTest, ProtectedColoursPerMode)
{
  // Mode 1 replaces only pixels whose index is in the target list, mode 2 all but those in the
  // protect list, and mode 0 ignores both. An empty list lifts the limit of its mode instead of
  // blocking everything.
  struct Case
  {
    int mode;
    std::vector<BYTE> targets;
    std::vector<BYTE> protects;
    const char* fill;   // which of the indices 0..9 FillSpan and FillRect replace
    const char* put;    // which PutSpanMasked replaces
  };
  const Case cases[] = {
      {0, {2, 5}, {3, 7}, "1111111111", "1111111111"},
      {1, {2, 5}, {}, "0010010000", "0010010000"},
      {1, {}, {3, 7}, "1111111111", "1111111111"}, // empty target list: everywhere
      {2, {}, {3, 7}, "1110111011", "1110111011"},
      {2, {2, 5}, {}, "1111111111", "1111111111"}, // empty protect list: everywhere
      {3, {2, 5}, {3, 7}, "0000000000", "1111111111"}, // unknown mode: fills leave it, pixels write
  };
  for (const Case& c : cases)
  {
    // The three ways of painting run on fresh images, because each overwrites the indices that the
    // rule is judged by.
    for (int op = 0; op < 3; ++op)
    {
      CTiledImage img;
      img.Create(10, 1, 8, 255);
      // Column x holds index x, so position x in the expected strings stands for both the column
      // and the index. With targets 2 and 5, mode 1 changes just columns 2 and 5.
      const BYTE ramp[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
      img.WriteRow(ramp, 0);
      img.m_nColorMaskMode = c.mode;
      img.m_nTargetCount = static_cast<int>(c.targets.size());
      std::copy(c.targets.begin(), c.targets.end(), img.m_aTargetColors);
      img.m_nProtectCount = static_cast<int>(c.protects.size());
      std::copy(c.protects.begin(), c.protects.end(), img.m_aProtectColors);
      const BYTE pixels[10] = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
      if (op == 0)
        g_paintContext.FillSpan(&img, 200, 0, 0, 10);
      else if (op == 1)
        g_paintContext.FillRect(&img, 200, 0, 0, 10, 1);
      else
        EXPECT_EQ(CPaintContext::PutSpanMasked(&img, 0, 0, 10, pixels), 0);
      const char* expected = op == 2 ? c.put : c.fill;
      for (int x = 0; x < 10; ++x)
        EXPECT_EQ(Pixel(img, x, 0), expected[x] == '1' ? 200u : static_cast<DWORD>(x))
            << "mode " << c.mode << " op " << op << " x " << x;
    }
  }
}

TEST_F(PaintContextTest, TwentyFourBitImagesIgnoreProtectedColours)
{
  CTiledImage img;
  img.Create(6, 2, 24, 0xFFFFFF);
  // Modes 2, 1 and 3 are tried in turn. On an 8-bit image the unknown mode 3 keeps fills out; here
  // it must not.
  img.m_nColorMaskMode = 2;
  img.m_nProtectCount = 1;
  img.m_aProtectColors[0] = 255;
  img.m_nTargetCount = 1;
  g_paintContext.FillSpan(&img, RGB(1, 2, 3), 0, 0, 6);
  EXPECT_EQ(Pixel(img, 5, 0), 0x010203u);
  img.m_nColorMaskMode = 1;
  g_paintContext.FillRect(&img, RGB(4, 5, 6), 0, 1, 6, 2);
  EXPECT_EQ(Pixel(img, 0, 1), 0x040506u);
  img.m_nColorMaskMode = 3;
  g_paintContext.FillRect(&img, RGB(7, 8, 9), 0, 1, 6, 2);
  EXPECT_EQ(Pixel(img, 0, 1), 0x070809u);
}

// Unlike a fill on a plain 8-bit image, writing pixels skips the partly selected ones: a mask
// value of 128 leaves the old pixel.
TEST_F(PaintContextTest, PutSpanMaskedWritesOnlyFullySelectedPixels)
{
  CTiledImage img;
  img.Create(12, 2, 8, 255);
  Select({0, 0, 12, 2}, CyclingMask);
  BYTE pixels[16];
  for (int i = 0; i < 16; ++i)
    pixels[i] = static_cast<BYTE>(10 + i);
  // Starts left of the image: the source is advanced by the cut pixels.
  EXPECT_EQ(CPaintContext::PutSpanMasked(&img, -2, 0, 14, pixels), 0);
  // Columns -2 and -1 are cut off together with their source values 10 and 11, so column 0 gets 12
  // and column 3 gets 15.
  for (int x = 0; x < 12; ++x)
    EXPECT_EQ(Pixel(img, x, 0), x % 3 == 0 ? static_cast<DWORD>(12 + x) : 255u) << x;

  CTiledImage rgb;
  rgb.Create(3, 1, 24, 0xFFFFFF);
  Select({0, 0, 3, 1}, [](int k, int) -> BYTE { return k == 1 ? 255 : 0; });
  // Source pixels are three bytes each, blue first. The masked middle pixel still uses up its
  // bytes 4, 5, 6, so the last pixel gets 7, 8, 9 and reads as 0x090807.
  const BYTE bgr[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(CPaintContext::PutSpanMasked(&rgb, 0, 0, 3, bgr), 0);
  EXPECT_EQ(Pixel(rgb, 0, 0), 0x030201u);
  EXPECT_EQ(Pixel(rgb, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(rgb, 2, 0), 0x090807u);
  EXPECT_EQ(CPaintContext::PutSpanMasked(&rgb, 0, 0, 0, bgr), 0);
}

// A selection mask of 0 everywhere keeps every pixel on the masked path; it
// must write exactly what the unmasked path writes, through every repeat.
// The selection lives in the plane of the repeat, so the mask covers every
// plane column the spans reach, left of the image and past its right edge.
TEST_F(PaintContextTest, PutSpanMaskedWithAFullMaskEqualsNoSelection)
{
  struct Span
  {
    int x, y, len;
  };
  const Span spans[] = {{3, 1, 6}, {9, 2, 8}, {-4, 3, 7}}; // inside, past the right edge, left of 0
  for (const int bits : {1, 8, 24})
    for (const int repeat : {0, 2, 3, 13})
      for (const Span& span : spans)
      {
        CTiledImage plain, masked;
        // Both images start equal and with differing pixels, so a write to the wrong place shows
        // even where the span's values happen to repeat.
        for (CTiledImage* img : {&plain, &masked})
        {
          img->Create(12, 5, static_cast<WORD>(bits), 0);
          for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 12; ++x)
              img->SetPixelRaw(bits == 1 ? static_cast<DWORD>((x + y) % 2) : static_cast<DWORD>(x * 17 + y * 5), x, y);
          img->m_bRepeat = repeat != 0;
          img->m_nRepeatType = repeat;
        }
        const int bytes = bits == 24 ? 3 : 1;
        // Only 24-bit pixels take three bytes; a 1-bit pixel arrives as a whole byte of 0 or 1.
        std::vector<BYTE> pixels(static_cast<std::size_t>(span.len * bytes));
        for (std::size_t i = 0; i < pixels.size(); ++i)
          pixels[i] = bits == 1 ? static_cast<BYTE>(i % 3 == 0) : static_cast<BYTE>(200 - i * 7);
        // Needed in every round, since Select raised the flag in the round before and the first
        // image must take the unmasked path.
        m_app.m_bRegionValid = FALSE;
        const int unmasked = CPaintContext::PutSpanMasked(&plain, span.x, span.y, span.len, pixels.data());
        // Covers plane columns -8 to 23. The spans reach from -4 to 16, so no pixel is lost for
        // lying outside the selection.
        Select({-8, 0, 24, 5}, [](int, int) -> BYTE { return 0; });
        // The return values are compared with each other and not with a fixed number, so both
        // paths must also agree on how they report each repeat.
        EXPECT_EQ(CPaintContext::PutSpanMasked(&masked, span.x, span.y, span.len, pixels.data()), unmasked);
        EXPECT_TRUE(SameImage(plain, masked)) << bits << "-bit, repeat " << repeat << ", span at " << span.x;
      }
}

TEST_F(PaintContextTest, EmptyRectanglesPaintNothing)
{
  CTiledImage img;
  img.Create(20, 20, 8, 255);
  g_paintContext.FillRect(&img, 0, 5, 5, 5, 9);
  g_paintContext.FillRect(&img, 0, 5, 5, 9, 5);
  g_paintContext.FillRect(&img, 0, 30, 30, 40, 40); // outside
  for (auto& r : PaintedRows(img, 255))
    EXPECT_EQ(r.second, 0);
  // The corners are put in order first and the larger ones are exclusive, so this paints 5 to 8 in
  // both directions.
  g_paintContext.FillRect(&img, 0, 9, 9, 5, 5); // corners in any order
  auto rows = PaintedRows(img, 255);
  EXPECT_EQ(rows[4].second, 0);
  EXPECT_EQ(rows[5], std::make_pair(5, 4));
  EXPECT_EQ(rows[8], std::make_pair(5, 4));
  EXPECT_EQ(rows[9].second, 0);
}

// An index fill used to cut m_nFillColor down to its low byte for good, so a
// 24-bit fill through the same colour afterwards painted the wrong colour.
TEST_F(PaintContextTest, IndexedFillKeepsTheFullFillColour)
{
  CTiledImage indexed, rgb;
  indexed.Create(4, 1, 8, 255);
  rgb.Create(4, 1, 24, 0xFFFFFF);
  // The packed value is 0x1E140A, whose low byte 10 is the index painted on the 8-bit image.
  const int colour = static_cast<int>(RGB(10, 20, 30));
  g_paintContext.FillSpan(&indexed, colour, 0, 0, 4);
  EXPECT_EQ(Pixel(indexed, 0, 0), 10u) << "the index is the low byte";
  EXPECT_EQ(g_paintContext.m_nFillColor, colour);
  g_paintContext.m_pTarget = &rgb;
  // Paints with the colour remembered from the indexed fill; if only the low byte had been kept,
  // green and blue would be lost.
  g_paintContext.FillTargetSpan(0, 0, 4);
  EXPECT_EQ(Pixel(rgb, 3, 0), 0x0A141Eu) << "blue 30, green 20, red 10";

  g_paintContext.FillRect(&indexed, colour, 0, 0, 4, 1);
  g_paintContext.m_pTarget = &rgb;
  // The same check after a rectangle, since that is a separate way into the indexed fill.
  g_paintContext.FillTargetDot(1, 0, 1);
  EXPECT_EQ(Pixel(rgb, 1, 0), 0x0A141Eu);
}

TEST_F(PaintContextTest, SpansGoThroughTheRepeat)
{
  // Mirror repeat: the copy right of the image runs backwards.
  CTiledImage img;
  img.Create(10, 10, 8, 255);
  img.m_bRepeat = TRUE;
  // With this type the repeating unit is 20 wide: the image, then its mirror image. Plane column p
  // from 10 to 19 shows column 19 - p, so 12 and 13 reach 7 and 6, and columns 25 to 27 reach
  // nothing.
  img.m_nRepeatType = 3;
  g_paintContext.FillSpan(&img, 0, 12, 0, 2); // plane 12..13 shows columns 7, 6
  g_paintContext.FillSpan(&img, 0, 25, 1, 3); // beyond the 20-wide unit
  auto rows = PaintedRows(img, 255);
  EXPECT_EQ(rows[0], std::make_pair(6, 2));
  EXPECT_EQ(rows[1].second, 0);

  // Without repeat the span is cut to the image.
  CTiledImage plain;
  // Without a repeat, a span of 5 from column 8 keeps 2 pixels at the right edge, and one from
  // column -3 keeps 2 at the left.
  plain.Create(10, 2, 8, 255);
  g_paintContext.FillSpan(&plain, 0, 8, 0, 5);
  g_paintContext.FillSpan(&plain, 0, -3, 1, 5);
  rows = PaintedRows(plain, 255);
  EXPECT_EQ(rows[0], std::make_pair(8, 2));
  EXPECT_EQ(rows[1], std::make_pair(0, 2));
}

TEST_F(PaintContextTest, ResetAndRandomSequence)
{
  // The exact numbers are fixed, so a different generator would fail even if its output looked
  // just as random.
  g_paintContext.SeedRandom(1);
  EXPECT_EQ(g_paintContext.NextRandom(), 41);
  EXPECT_EQ(g_paintContext.NextRandom(), 18467);
  EXPECT_EQ(g_paintContext.NextRandom(), 6334);

  m_app.m_szAppDir = "/opt/orvo";
  g_paintContext.m_nFillColor = 5;
  // Reset must bring this entry back to its own index 3, not to zero as it does for the fill
  // colour.
  g_paintContext.m_abBlackGeneration[3] = 99;
  g_paintContext.m_pLogoBits = std::make_unique<BYTE[]>(4);
  g_paintContext.Reset();
  EXPECT_EQ(g_paintContext.m_nFillColor, 0);
  EXPECT_EQ(g_paintContext.m_abBlackGeneration[3], 3);
  EXPECT_EQ(g_paintContext.m_pLogoBits, nullptr);
  EXPECT_EQ(g_paintContext.m_strAppDir, "/opt/orvo");
  EXPECT_EQ(g_nDotSpanSize, -1);
}

// --- Services for tools and views ---------------------------------------------------

// The services against a workspace of one view and one document.
class PaintServicesTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    g_paintContext.Reset();
    for (auto& layer : m_layers)
      layer.Create(40, 30, 8, 255);
    // The host gets pointers to the fixture's layers, not copies, so tests can compare the
    // addresses it hands back.
    m_ws.m_host.SetLayers({&m_layers[0], &m_layers[1], &m_layers[2]});
  }
  void TearDown() override { g_paintContext.Reset(); }

  CFakeWorkspace m_ws;
  CTiledImage m_layers[3];
};

TEST_F(PaintServicesTest, RandomNumbers)
{
  g_paintContext.SeedRandom(1);
  // The sequence runs 41, 18467, 6334, 26500, 19169, 15724.
  EXPECT_EQ(g_paintContext.Random(10), 1);
  // The offset is a number modulo twice the range, less the range, so 5 gives -5 to 4 and never
  // +5. Here 18467 % 10 = 7, and 7 - 5 = 2.
  EXPECT_EQ(g_paintContext.RandomOffset(5), 2);  // 18467 % 10 - 5
  EXPECT_EQ(g_paintContext.Random(0), 6334);     // no modulo
  EXPECT_EQ(g_paintContext.RandomOffset(0), 0);  // draws nothing
  // The fourth number of the sequence, which proves that the offset with range 0 did not use one
  // up.
  EXPECT_EQ(g_paintContext.NextRandom(), 26500);
  EXPECT_EQ(g_paintContext.Random(7), 19169 % 7);

  int lowest = 0, highest = 0;
  // With ten possible values, 2000 draws reach both ends; the seed is fixed, so the outcome is the
  // same on every run.
  for (int i = 0; i < 2000; ++i)
  {
    const int v = g_paintContext.RandomOffset(5);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_EQ(lowest, -5);
  EXPECT_EQ(highest, 4);
}

TEST_F(PaintServicesTest, RoundToDecimals)
{
  // Halves go away from zero, in both signs: 2.25 becomes 2.3 and -1.5 becomes -2. The scaled
  // result is the rounded value without its decimal point, 1234.57 giving 123457. Negative digits
  // count as 0, and a result too large for an int stops at INT_MAX or INT_MIN while the double
  // keeps its value.
  struct Case
  {
    double value;
    int digits;
    double rounded;
    int scaled;
  };
  const Case cases[] = {
      {2.25, 1, 2.3, 23},          {-1.5, 0, -2.0, -2},         {2.5, 0, 3.0, 3},
      {-2.25, 1, -2.3, -23},       {1234.5678, 2, 1234.57, 123457}, {7.4, -3, 7.0, 7},
      {0.0, 3, 0.0, 0},            {3e12, 0, 3e12, INT_MAX},     {-3e12, 0, -3e12, INT_MIN},
  };
  for (const Case& c : cases)
  {
    // The value is rounded in place, so it is copied out of the constant table first.
    double v = c.value;
    EXPECT_EQ(CPaintContext::RoundToDecimals(&v, c.digits), c.scaled) << c.value;
    EXPECT_DOUBLE_EQ(v, c.rounded) << c.value;
  }
}

TEST_F(PaintServicesTest, PixelsToUnits)
{
  CTiledImage image;
  image.Create(10, 10, 8, 255);
  image.m_nDpi = 300;
  // 300 pixels at 300 dpi are one inch, so the lengths are one inch in millimetres, centimetres
  // and inches, or the pixel count itself. 0x12 has the low bits 2 and gives 2.54; 0x37 gives code
  // 7, which has no unit and stays in pixels.
  struct Case
  {
    int units;
    double length;
    int code;
  };
  // Only the low four bits choose the unit; the others are colour readouts.
  const Case cases[] = {{1, 25.4, 1}, {2, 2.54, 2}, {3, 1.0, 3}, {0, 300.0, 0}, {0x12, 2.54, 2}, {0x37, 300.0, 7}};
  for (const Case& c : cases)
  {
    m_ws.m_app.m_nUnits = c.units;
    int code = -1;
    EXPECT_DOUBLE_EQ(CPaintContext::PixelsToUnits(300, &image, &code), c.length) << c.units;
    EXPECT_EQ(code, c.code);
    // The place for the code is optional, and leaving it out must not change the length.
    EXPECT_DOUBLE_EQ(CPaintContext::PixelsToUnits(300, &image, nullptr), c.length);
  }
}

TEST_F(PaintServicesTest, DrawClippedLine)
{
  // Only an address to be passed along. No CDC lies behind it, so code reached from these tests
  // must not use it as one.
  CDC* dc = reinterpret_cast<CDC*>(&m_layers[0]);
  struct Case
  {
    RECT client;
    RECT segment;
    int drawn;
    RECT line;
  };
  const Case cases[] = {
      // The last column and row of the client area are the clip's edges.
      {{0, 0, 100, 50}, {-10, 10, 200, 10}, 1, {0, 10, 99, 10}},
      {{0, 0, 100, 50}, {50, -20, 50, 80}, 1, {50, 0, 50, 49}},
      {{0, 0, 100, 50}, {10, 10, 20, 20}, 1, {10, 10, 20, 20}},
      // A diagonal through the top-left corner region: integer intersections.
      {{0, 0, 100, 50}, {-10, -5, 30, 15}, 1, {0, 0, 30, 15}},
      {{0, 0, 100, 50}, {-10, 60, 120, 60}, 0, {}},
      {{0, 0, 100, 50}, {-10, 0, -1, 49}, 0, {}},
      // A tiny window clips at one past its last column and row.
      {{0, 0, 4, 4}, {-5, 4, 10, 4}, 1, {0, 4, 4, 4}},
      {{0, 0, 4, 4}, {2, -3, 2, 9}, 1, {2, 0, 2, 4}},
  };
  for (const Case& c : cases)
  {
    m_ws.m_host.m_rcClient = c.client;
    m_ws.m_host.m_lines.clear();
    const RECT& s = c.segment;
    // The return value tells whether anything was left to draw, and the host must have received
    // exactly that many lines.
    EXPECT_EQ(CPaintContext::DrawClippedLine(s.left, s.top, s.right, s.bottom, dc), c.drawn);
    ASSERT_EQ(m_ws.m_host.m_lines.size(), static_cast<std::size_t>(c.drawn));
    if (c.drawn)
    {
      const RECT& l = m_ws.m_host.m_lines[0];
      EXPECT_EQ(l.left, c.line.left);
      EXPECT_EQ(l.top, c.line.top);
      EXPECT_EQ(l.right, c.line.right);
      EXPECT_EQ(l.bottom, c.line.bottom);
    }
  }
  // The client area set by the last case is still in place, so it is the null DC alone that stops
  // this line.
  EXPECT_EQ(CPaintContext::DrawClippedLine(0, 0, 10, 10, nullptr), 0);
}

TEST_F(PaintServicesTest, RubberBandLineKeepsOnlyTheLastDc)
{
  CDC* a = reinterpret_cast<CDC*>(&m_layers[0]);
  CDC* b = reinterpret_cast<CDC*>(&m_layers[1]);
  g_paintContext.MoveTo(10, 10, a);
  EXPECT_EQ(g_paintContext.LineTo(20, 20, a), 1);
  // The refused call still stores its end point and its DC. That is why the next line on b is
  // drawn, and why it starts at (30, 25).
  EXPECT_EQ(g_paintContext.LineTo(30, 25, b), 0) << "another DC draws nothing";
  EXPECT_EQ(g_paintContext.LineToClient(40, 25, b), 1);
  const std::vector<RECT>& lines = m_ws.m_host.m_lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].left, 10);
  EXPECT_EQ(lines[0].right, 20);
  EXPECT_EQ(lines[1].left, 30) << "the second line starts where the refused one ended";
  EXPECT_EQ(lines[1].top, 25);
  EXPECT_EQ(lines[1].right, 40);
}

// The size is the full side of the square, so 4 reaches 2 pixels each way and touching the edge
// counts as a hit. A segment that ends at y = 7 just misses, one that ends at y = 8 hits.
TEST_F(PaintServicesTest, HitTests)
{
  struct Hit
  {
    RECT segment;
    int hits;
  };
  // The square of size 4 around (10, 10) covers 8..12 in both directions.
  const Hit hits[] = {
      {{0, 8, 20, 8}, 1},   {{0, 12, 20, 12}, 1}, {{0, 13, 20, 13}, 0}, {{10, 0, 10, 7}, 0},
      {{10, 0, 10, 8}, 1},  {{0, 0, 20, 20}, 1},  {{0, 20, 20, 0}, 1},  {{0, 5, 5, 0}, 0},
      {{11, 11, 11, 11}, 1},
  };
  for (const Hit& h : hits)
    EXPECT_EQ(CPaintContext::SegmentHitsSquare(10, 10, h.segment.left, h.segment.top, h.segment.right,
                                               h.segment.bottom, 4),
              h.hits)
        << h.segment.left << "," << h.segment.top << " " << h.segment.right << "," << h.segment.bottom;

  const POINT pts[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {0, 1}};
  // There is no limit on the distance: with three points the middle one is found from anywhere.
  // With two points there is no inner one, hence the -1 below.
  EXPECT_EQ(CPaintContext::FindNearestInnerPoint(pts, 3, 1000, 1000), 1);
  EXPECT_EQ(CPaintContext::FindNearestInnerPoint(pts, 2, 10, 0), -1);
  EXPECT_EQ(CPaintContext::FindNearestInnerPoint(pts, 5, 0, 0), 1) << "the ends are never chosen";
  // From (25, 3) both (20, 0) and (30, 0) have the squared distance 34, and the lower index wins.
  EXPECT_EQ(CPaintContext::FindNearestInnerPoint(pts, 5, 25, 3), 2) << "the first of two equal distances";
  EXPECT_EQ(CPaintContext::FindNearestInnerPoint(pts, 5, 29, 0), 3);
}

TEST_F(PaintServicesTest, ActiveDocumentAndImage)
{
  CFakePaintHost& host = m_ws.m_host;
  EXPECT_EQ(g_paintContext.GetDocument(nullptr), host.Doc());
  EXPECT_EQ(g_paintContext.GetActiveImage(nullptr), &m_layers[0]);
  EXPECT_EQ(g_paintContext.GetActiveImage(host.View()), &m_layers[0]);

  // Another layer becomes active without notifications.
  EXPECT_EQ(g_paintContext.SetActiveLayerIndex(1, host.View()), 0);
  EXPECT_EQ(g_paintContext.GetActiveImage(nullptr), &m_layers[1]);
  EXPECT_EQ(host.CountOf("SetActiveLayer"), 1);
  EXPECT_EQ(g_paintContext.SetActiveLayerIndex(3, host.View()), 1) << "outside the layers: no change";
  EXPECT_EQ(g_paintContext.GetActiveImage(nullptr), &m_layers[1]);

  // Mapping client points: zoom 2, inside and outside the image.
  host.m_nZoom = 2;
  POINT p = {};
  // At zoom 2, (30, 20) is image pixel (15, 10). (100, -8) falls at (50, -4), outside the 40 x 30
  // layer, and the clamped call moves it to (39, 0) but still returns 0.
  const POINT inside = {30, 20}, outside = {100, -8};
  EXPECT_EQ(g_paintContext.ClientToImage(&inside, &p), 1);
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 10);
  EXPECT_EQ(g_paintContext.ClientToImage(&outside, &p), 0);
  EXPECT_EQ(g_paintContext.ClientToImageClamped(&outside, &p), 0);
  EXPECT_EQ(p.x, 39);
  EXPECT_EQ(p.y, 0);

  // The selection flag changes only with a document.
  m_ws.m_app.m_bRegionValid = FALSE;
  // The return value is the flag's previous state, so a caller can restore it later.
  EXPECT_EQ(g_paintContext.SetRegionValid(TRUE), FALSE);
  EXPECT_EQ(g_paintContext.SetRegionValid(FALSE), TRUE);

  // No active layer: -2; no view, or its window gone: -1 and nulls.
  host.m_nActive = -1;
  EXPECT_EQ(g_paintContext.ClientToImage(&inside, &p), -2);
  EXPECT_EQ(g_paintContext.ClientToImageClamped(&inside, &p), -2);
  EXPECT_EQ(g_paintContext.GetActiveImage(nullptr), nullptr);
  host.m_nActive = 0;
  // A view whose window is gone is treated like no view at all, even when the caller passes the
  // view itself.
  host.m_bViewWindow = false;
  EXPECT_EQ(g_paintContext.GetDocument(host.View()), nullptr);
  EXPECT_EQ(g_paintContext.GetActiveImage(nullptr), nullptr);
  EXPECT_EQ(g_paintContext.ClientToImage(&inside, &p), -1);
  host.m_bViewWindow = true;
  host.m_bHasView = false;
  EXPECT_EQ(g_paintContext.GetDocument(nullptr), nullptr);
  EXPECT_EQ(g_paintContext.ClientToImage(&inside, &p), -1);
  EXPECT_EQ(g_paintContext.SetActiveLayerIndex(1, nullptr), -2);
  m_ws.m_app.m_bRegionValid = TRUE;
  // Without a document the result is 0 and the flag stays as it was; the return value alone cannot
  // be told from a previous FALSE.
  EXPECT_EQ(g_paintContext.SetRegionValid(FALSE), 0);
  EXPECT_TRUE(m_ws.m_app.m_bRegionValid);
}

TEST_F(PaintServicesTest, LayersOfTheDocumentAndTheView)
{
  CTiledImage stranger;
  stranger.Create(4, 4, 8, 255);
  // All three layers belong to the document but only 0 and 2 are visible, so layer 1 tells the two
  // questions apart.
  m_ws.m_host.m_visible = {0, 2};
  struct Case
  {
    CTiledImage* image;
    BOOL ofDocument;
    BOOL shown;
  };
  const Case cases[] = {
      {&m_layers[0], TRUE, TRUE},
      {&m_layers[1], TRUE, FALSE},
      {&m_layers[2], TRUE, TRUE},
      {&stranger, FALSE, FALSE},
      {nullptr, FALSE, FALSE},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(g_paintContext.IsLayerOfActiveDocument(c.image), c.ofDocument);
    EXPECT_EQ(g_paintContext.IsLayerShown(c.image), c.shown);
  }
}

// A tool that counts its own end and the sub-tools that ended under it.
class CCountingTool : public CPaintTool
{
public:
  explicit CCountingTool(std::vector<std::string>* log, std::string name) : m_pLog(log), m_name(std::move(name)) {}
  // The destructor writes to the log, so the log must outlive every tool that points to it. The
  // test below ends by deleting its last tools while its log still exists.
  ~CCountingTool() override { m_pLog->push_back("delete " + m_name); }
  void OnSubToolDone(int result) override { m_pLog->push_back(m_name + " sub-tool done " + std::to_string(result)); }
  std::vector<std::string>* m_pLog;
  std::string m_name;
};

TEST_F(PaintServicesTest, ParkingToolsBehindSubTools)
{
  std::vector<std::string> log;
  auto* main = new CCountingTool(&log, "main");
  g_paintContext.m_pTool = main;
  // With nothing parked the current tool must stay, or popping once too often would leave no tool.
  EXPECT_EQ(g_paintContext.PopTool(), nullptr) << "nothing parked";
  EXPECT_EQ(g_paintContext.m_pTool, main);

  g_paintContext.PushTool(nullptr);
  EXPECT_EQ(g_paintContext.m_pTool, main);
  auto* sub = new CCountingTool(&log, "sub");
  // The main tool is set aside and not deleted, so that it can go on later with its state intact.
  g_paintContext.PushTool(sub);
  EXPECT_EQ(g_paintContext.m_pTool, sub);
  EXPECT_EQ(g_paintContext.m_pParkedTool, main);
  // Sub-tools do not nest: a second one takes the first one's place.
  auto* other = new CCountingTool(&log, "other");
  g_paintContext.PushTool(other);
  EXPECT_EQ(g_paintContext.m_pTool, other);
  EXPECT_EQ(g_paintContext.m_pParkedTool, main);

  // The sub-tool is deleted first and only then does the main tool hear that it is done, as the
  // order in the log shows.
  EXPECT_EQ(g_paintContext.PopTool(), main);
  EXPECT_EQ(g_paintContext.m_pTool, main);
  EXPECT_EQ(g_paintContext.m_pParkedTool, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"delete sub", "delete other", "main sub-tool done 0"}));

  log.clear();
  g_paintContext.PushTool(new CCountingTool(&log, "sub"));
  // With a tool parked, both are deleted, the sub-tool first, and the main tool gets no notice
  // that its sub-tool is done.
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(log, (std::vector<std::string>{"delete sub", "delete main"}));
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(g_paintContext.m_pParkedTool, nullptr);
  // Counted over the whole test, so the pushes and pops before must not have ended the pick modes.
  EXPECT_EQ(m_ws.m_host.CountOf("EndPickModes"), 1);
}

TEST_F(PaintServicesTest, PenBarAndLayerSelection)
{
  CFakePaintHost& host = m_ws.m_host;
  m_ws.m_app.m_nPenWidth = 7;
  m_ws.m_app.m_nPenOpacity = 80;
  // Each value is judged on its own: the width 0 is ignored while the opacity 40 is taken.
  g_paintContext.SetPenWidthOpacity(0, 40);
  EXPECT_EQ(m_ws.m_app.m_nPenWidth, 7) << "only positive values are taken";
  EXPECT_EQ(m_ws.m_app.m_nPenOpacity, 40);
  g_paintContext.SetPenWidth(0);
  EXPECT_EQ(m_ws.m_app.m_nPenWidth, 0) << "any width";

  // Drops whatever the pen calls above left in the record, because the whole list is compared
  // below.
  host.m_calls.clear();
  g_paintContext.EnablePenBar(TRUE, FALSE);
  g_paintContext.EnablePenTipShape(TRUE);
  EXPECT_EQ(host.m_calls,
            (std::vector<std::string>{"EnablePenBarControls 10", "EnablePenTip 0", "EnablePenTip 1"}));

  // Layer selection reaches the host only for a layer of the document.
  int shown = -1;
  struct SelectHost : CFakePaintHost
  {
    int* pShown = nullptr;
    int nImageShown = 0;
    void ShowSingleLayer(COstrelView*, int index) override { *pShown = index; }
    void OnSingleLayerImageShown(COstrelView*) override { ++nImageShown; }
  } selectHost;
  selectHost.pShown = &shown;
  // Only two layers, so index 2 and the fixture's third layer are both foreign to this document.
  selectHost.SetLayers({&m_layers[0], &m_layers[1]});
  m_ws.m_app.m_pPaintHost = &selectHost;
  g_paintContext.SelectSingleLayer(2);
  EXPECT_EQ(shown, -1);
  g_paintContext.SelectSingleLayer(1);
  EXPECT_EQ(shown, 1);
  g_paintContext.SelectSingleLayerImage(&m_layers[2]);
  EXPECT_EQ(selectHost.nImageShown, 0);
  // Selecting by image finds the index and shows that layer, then also reports the image as shown,
  // which selecting by index did not do.
  g_paintContext.SelectSingleLayerImage(&m_layers[0]);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(selectHost.nImageShown, 1);
  // selectHost ends with this function, so the state must not go on pointing to it when TearDown
  // runs.
  m_ws.m_app.m_pPaintHost = &m_ws.m_host;
}

// The mark reader stands in for the TIFF reader of the image files.
std::string g_strMarkPath;
// The depth that ReadMark reports as its result; the tests below show that 1 is taken while 8 and
// 24 are refused.
int g_nMarkBits = 1;
bool g_bMarkThrows = false;

// The bitmap is 12 x 4 at one bit, two bytes per row and so 8 in all. Bits and size are handed out
// even when the reported depth will be refused, so a caller that took them too early would show.
int ReadMark(const char* path, std::unique_ptr<BYTE[]>* bits, int* width, int* height)
{
  g_strMarkPath = path;
  // Leaves before any output is set; the exception must end in a failed load and not reach the
  // caller.
  if (g_bMarkThrows)
    throw 57368;
  *bits = std::make_unique<BYTE[]>(8);
  (*bits)[0] = 0xA5;
  *width = 12;
  *height = 4;
  return g_nMarkBits;
}

TEST_F(PaintServicesTest, LoadingMarkBitmaps)
{
  g_paintContext.m_strAppDir = "/opt/orvo";
  EXPECT_FALSE(g_paintContext.LoadLogoImage("\\_@logo.tif")) << "no reader installed";
  SetTiffRasterReader(ReadMark);

  struct Case
  {
    int bits;
    bool throws;
    BOOL loaded;
  };
  for (const Case c : {Case{8, false, FALSE}, Case{1, true, FALSE}, Case{1, false, TRUE}})
  {
    g_nMarkBits = c.bits;
    g_bMarkThrows = c.throws;
    // Clears the result of the previous case, so that the pointer checked below belongs to this
    // one.
    g_paintContext.m_pLogoBits.reset();
    EXPECT_EQ(g_paintContext.LoadLogoImage("\\_@logo.tif"), c.loaded);
    // The directory is put in front of the name and the backslash becomes a slash.
    EXPECT_EQ(g_strMarkPath, "/opt/orvo/_@logo.tif");
    EXPECT_EQ(g_paintContext.m_pLogoBits != nullptr, c.loaded == TRUE);
  }
  EXPECT_EQ(g_paintContext.m_nLogoWidth, 12);
  EXPECT_EQ(g_paintContext.m_pLogoBits[0], 0xA5);

  // Into the caller's variables: a failed load keeps what they held.
  std::unique_ptr<BYTE[]> bits = std::make_unique<BYTE[]>(1);
  // Remembers the address only, to show later that the buffer was neither replaced nor released.
  BYTE* held = bits.get();
  int w = 0, h = 0;
  g_nMarkBits = 24;
  EXPECT_FALSE(LoadMonoImage("/_@cross.tif", bits, &w, &h));
  EXPECT_EQ(bits.get(), held);
  g_nMarkBits = 1;
  EXPECT_TRUE(LoadMonoImage("/_@cross.tif", bits, &w, &h));
  EXPECT_EQ(g_strMarkPath, "/opt/orvo/_@cross.tif");
  EXPECT_EQ(h, 4);
  // The reader is global and would stay installed for later tests, while this one begins by
  // expecting that there is none.
  SetTiffRasterReader(nullptr);
}

} // namespace
