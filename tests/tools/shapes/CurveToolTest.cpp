// The curve tool and the dotted line tool: freehand fits, the drag curve's
// press and release table, closing and opening, the pen's tips, the pick
// square at every zoom, right drags, and the live step that is taken back
// only while it is the tool's own newest step.
#include "tools/shapes/CurveTool.h"
#include "tools/shapes/DottedLineTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "tests/tools/shapes/CurveTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
class CurveToolTest : public CurveBenchTest
{
protected:
  template <class T>
  T* Start(UINT command, int mode)
  {
    T* tool = m_bench.Start<T>(command);
    tool->m_nMode = mode;
    return tool;
  }
  // The canvas once the pointer has left the view: the curve tool's pen
  // outline follows the pointer while it is over the view.
  bool CleanOnceLeft()
  {
    m_bench.Play(Script().Leave());
    return m_bench.Canvas().Clean();
  }
  // A step of its own before the script: one pixel of colour 9 at (x, y).
  void MarkerStep(CTiledImage& layer, int x, int y)
  {
    Undo().BeginStep(FALSE);
    Undo().SaveRectLTRB(x, y, x + 1, y + 1);
    Undo().EndStep();
    g_paintContext.FillSpan(&layer, 9, x, y, 1);
  }
  // The box of the pixels of colour c: left, top, right, bottom inclusive.
  static RECT Box(CTiledImage& layer, char c)
  {
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const std::vector<std::string> rows = LayerRows(layer);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
      for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x)
        if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == c)
          r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x),
                   std::max<LONG>(r.bottom, y)};
    return r;
  }
};

TEST_F(CurveToolTest, FreehandStrokeFitsToThreeOrFourPointsAboveTenPixels)
{
  struct Case
  {
    int mode, length;
    std::vector<POINT> want; // empty: nothing painted
  };
  const Case cases[] = {
      {0, 11, {{0, 5}, {5, 5}, {10, 5}}},
      {0, 10, {}},
      {1, 12, {{0, 5}, {4, 5}, {8, 5}, {11, 5}}},
  };
  for (const Case& c : cases)
  {
    CTiledImage* layer = Layer(20, 10);
    CCurveTool* tool = Start<CCurveTool>(673, c.mode);
    const int records = Undo().GetUndoCount();
    m_bench.Play(Stroke({0, 5}, {c.length - 1, 5}));
    ASSERT_EQ(tool->m_nPoints, static_cast<int>(c.want.size())) << c.length;
    for (std::size_t i = 0; i < c.want.size(); ++i)
    {
      EXPECT_EQ(tool->m_aPoints[i].x, c.want[i].x) << c.length << " #" << i;
      EXPECT_EQ(tool->m_aPoints[i].y, c.want[i].y) << c.length << " #" << i;
    }
    EXPECT_EQ(Count(*layer, '7'), c.want.empty() ? 0 : c.length);
    EXPECT_EQ(Undo().GetUndoCount(), records + (c.want.empty() ? 0 : 1));
    EXPECT_EQ(tool->IsCurveLive(), !c.want.empty());
    m_bench.Play(Script().Key('X'));
    EXPECT_EQ(Count(*layer, '7'), 0) << "Esc takes the live curve away";
    EXPECT_TRUE(CleanOnceLeft());
  }
}

TEST_F(CurveToolTest, DragCurvePressAndReleaseByPointCount)
{
  CTiledImage* layer = Layer(60, 40);
  CCurveTool* tool = Start<CCurveTool>(673, 2);
  // 0 points: a click only sets the start point.
  m_bench.Play(Script().Click({10, 30}));
  EXPECT_EQ(tool->m_nPoints, 1);
  EXPECT_EQ(Count(*layer, '7'), 0);
  // 1 point: the press adds the end, the release paints the straight curve.
  m_bench.Play(Script().Drag({20, 30}, {40, 30}));
  ASSERT_EQ(tool->m_nPoints, 2);
  EXPECT_EQ(tool->m_aPoints[1].x, 40);
  EXPECT_EQ(Count(*layer, '7'), 31);
  EXPECT_TRUE(tool->IsCurveLive());
  // 2 points: a middle point bends it; 3: a second middle point.
  m_bench.Play(Script().Drag({25, 20}, {25, 10}));
  ASSERT_EQ(tool->m_nPoints, 3);
  EXPECT_EQ(tool->m_aPoints[1].y, 10);
  EXPECT_EQ(LayerRows(*layer)[30][25], '0') << "the old straight curve is taken back";
  m_bench.Play(Script().Drag({35, 20}, {35, 12}));
  ASSERT_EQ(tool->m_nPoints, 4);
  EXPECT_EQ(tool->m_aPoints[2].y, 12);
  EXPECT_EQ(tool->m_aPoints[3].x, 40);
  const std::vector<std::string> bent = LayerRows(*layer);
  // 4 points: the fifth press leaves the old curve and starts at its end.
  m_bench.Play(Script().Drag({50, 35}, {55, 35}));
  ASSERT_EQ(tool->m_nPoints, 2);
  EXPECT_EQ(tool->m_aPoints[0].x, 40);
  EXPECT_EQ(tool->m_aPoints[0].y, 30);
  const std::vector<std::string> both = LayerRows(*layer);
  for (std::size_t y = 0; y < bent.size(); ++y)
    for (std::size_t x = 0; x < bent[y].size(); ++x)
    {
      if (bent[y][x] == '7' && both[y][x] != '7')
        ADD_FAILURE() << "old curve lost at " << x << "," << y;
    }
  // The right button steps back: the second curve goes, then its start.
  m_bench.Play(Script().RDown(0, 0).RUp(0, 0));
  EXPECT_EQ(tool->m_nPoints, 1);
  EXPECT_EQ(LayerRows(*layer), bent);
  m_bench.Play(Script().Key(27));
  EXPECT_TRUE(CleanOnceLeft());
}

TEST_F(CurveToolTest, AutomaticCloseClosesAndQOpensWithOneStepTakenAndOneMade)
{
  CTiledImage* layer = Layer(60, 60);
  CCurveTool* tool = Start<CCurveTool>(673, 3);
  tool->m_bAutoClose = TRUE;
  const int before = Undo().GetUndoCount();
  m_bench.Play(Script().Click({10, 10}).Click({50, 15}).Click({30, 50}));
  const std::vector<std::string> closed = LayerRows(*layer);
  m_bench.Play(Script().Key('Q'));
  EXPECT_FALSE(tool->m_bAutoClose);
  EXPECT_GT(Undo().GetUndoCount(), before);
  const std::vector<std::string> open = LayerRows(*layer);
  EXPECT_NE(open, closed);
  EXPECT_LT(Count(*layer, '7'), [&] {
    int n = 0;
    for (const std::string& row : closed)
      n += static_cast<int>(std::count(row.begin(), row.end(), '7'));
    return n;
  }());
  // Open again: one step on top of what was there before the curve.
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_EQ(Count(*layer, '7'), 0);
  EXPECT_EQ(Undo().GetUndoCount(), before);
  m_bench.Play(Script().Key(27));
  EXPECT_TRUE(CleanOnceLeft());
}

TEST_F(CurveToolTest, WideSquarePenIsAFlatStrokeNarrowOneSquareDots)
{
  struct Case
  {
    int pen;
    RECT box; // painted pixels, inclusive
  };
  // A straight curve from (20, 20) to (40, 20): at 11 the stroke of width 10
  // (its edges y = 15 and 25 filled) ends flat at the end points, at 10
  // squares of side 10 (x - 5 .. x + 4) sit at every pixel.
  const Case cases[] = {{11, {20, 15, 40, 25}}, {10, {15, 15, 44, 24}}};
  for (const Case& c : cases)
  {
    CTiledImage* layer = Layer(60, 40, c.pen);
    App().m_bSquareTip = TRUE;
    Start<CCurveTool>(673, 2);
    m_bench.Play(Script().Drag({20, 20}, {40, 20}));
    const RECT box = Box(*layer, '7');
    ASSERT_GT(Count(*layer, '7'), 0) << c.pen;
    EXPECT_EQ(box.left, c.box.left) << c.pen;
    EXPECT_EQ(box.top, c.box.top) << c.pen;
    EXPECT_EQ(box.right, c.box.right) << c.pen;
    EXPECT_EQ(box.bottom, c.box.bottom) << c.pen;
    // Filled: the box holds nothing else.
    EXPECT_EQ(Count(*layer, '7'), (box.right - box.left + 1) * (box.bottom - box.top + 1)) << c.pen;
    App().m_bSquareTip = FALSE;
  }
}

TEST_F(CurveToolTest, PickSquareByZoomLowSideInHighSideOut)
{
  const std::pair<int, int> table[] = {{1, 8},  {2, 4},   {4, 2},   {8, 1},    {64, 1},  {3, 8},
                                       {-2, 16}, {-4, 32}, {-64, 512}, {-3, 8}, {128, 8}};
  for (const auto& [zoom, t] : table)
    EXPECT_EQ(ControlPointTolerance(zoom), t) << zoom;
  const POINT pts[] = {{100, 100}};
  EXPECT_EQ(HitControlPoint(pts, 1, {108, 108}, 8), 0);
  EXPECT_EQ(HitControlPoint(pts, 1, {92, 100}, 8), -1);
  EXPECT_EQ(HitControlPoint(pts, 1, {93, 93}, 8), 0);

  // Through the tool: 32 layer pixels at 1:4, one at 8:1.
  Layer(300, 300);
  CCurveTool* tool = Start<CCurveTool>(673, 3);
  m_bench.Play(Script().Click({100, 100}));
  struct Probe
  {
    int zoom;
    POINT at;
    int hot;
  };
  const Probe probes[] = {{-4, {132, 100}, 0}, {-4, {68, 100}, -1}, {8, {101, 101}, 0}, {8, {99, 100}, -1}};
  for (const Probe& p : probes)
  {
    m_bench.SetView(p.zoom, 0, 0);
    const POINT c = Host().ClientOf(p.at.x, p.at.y);
    m_bench.Play(Script().Move(c.x, c.y));
    EXPECT_EQ(tool->m_nHotPoint, p.hot) << p.zoom << " " << p.at.x;
    EXPECT_EQ(Host().Cursor(), p.hot >= 0 ? CURVE_CURSOR_HAND : CURVE_CURSOR_DRAW);
  }
}

TEST_F(CurveToolTest, RightDragMovesTheHitPointOrPullsTheNearestInnerOne)
{
  Layer(80, 40);
  CCurveTool* tool = Start<CCurveTool>(673, 1);
  m_bench.Play(Stroke({0, 20}, {60, 20}));
  ASSERT_EQ(tool->m_nPoints, 4);
  // The end point under the pointer follows the right drag.
  m_bench.Play(Script().Move(60, 20).RDown(60, 20).Move(65, 30).RUp(70, 30));
  EXPECT_EQ(tool->m_aPoints[3].x, 70);
  EXPECT_EQ(tool->m_aPoints[3].y, 30);
  EXPECT_EQ(tool->m_aPoints[0].x, 0);
  // Away from every point: the nearest inner point (index 2 at x = 40) comes.
  m_bench.Play(Script().Move(45, 5).RDown(45, 5).RUp(45, 5));
  EXPECT_EQ(tool->m_aPoints[2].x, 45);
  EXPECT_EQ(tool->m_aPoints[2].y, 5);
  EXPECT_EQ(tool->m_aPoints[1].x, 20);
  EXPECT_TRUE(tool->IsCurveLive());
  m_bench.Play(Script().Key(27));
  EXPECT_TRUE(CleanOnceLeft());
}

// Dropping the points ends the curve: a later change makes a new one and
// never takes back what the user saw finished.
TEST_F(CurveToolTest, DroppedPointsLeaveTheCurvePermanent)
{
  struct Case
  {
    const char* name;
    UINT drop;
  };
  const Case cases[] = {{"Space", ' '}, {"mode key", '5'}};
  for (const Case& c : cases)
  {
    CTiledImage* layer = Layer(40, 40);
    CCurveTool* tool = Start<CCurveTool>(673, 0);
    tool->m_bAutoClose = FALSE;
    m_bench.Play(Stroke({0, 5}, {30, 5}));
    ASSERT_EQ(Count(*layer, '7'), 31);
    m_bench.Play(Script().Key(c.drop));
    EXPECT_FALSE(tool->IsCurveLive()) << c.name;
    // Q, then a drag curve: the first curve stays.
    m_bench.Play(Script().Key('Q').Key('5').Drag({0, 30}, {30, 30}));
    EXPECT_EQ(LayerRows(*layer)[5], std::string(31, '7') + std::string(9, '0')) << c.name;
    EXPECT_EQ(LayerRows(*layer)[30], std::string(31, '7') + std::string(9, '0')) << c.name;
  }
  // A stroke too short to fit: the curve before it stays too.
  CTiledImage* layer = Layer(40, 40);
  Start<CCurveTool>(673, 0)->m_bAutoClose = FALSE;
  m_bench.Play(Stroke({0, 5}, {30, 5}).Down(0, 20).Up(2, 20).Key('Q'));
  EXPECT_EQ(LayerRows(*layer)[5], std::string(31, '7') + std::string(9, '0'));
}

// A key during a freehand stroke ends it: the later moves and the release
// add nothing and paint nothing. A held Ctrl leaves the stroke alone.
TEST_F(CurveToolTest, KeyDuringFreehandStrokeEndsIt)
{
  struct Case
  {
    UINT key;
    int painted;
  };
  const Case cases[] = {{27, 0}, {'X', 0}, {' ', 0}, {'4', 0}, {'Q', 0}, {17, 31}};
  for (const Case& c : cases)
  {
    CTiledImage* layer = Layer(40, 20);
    CCurveTool* tool = Start<CCurveTool>(673, 0);
    tool->m_bAutoClose = FALSE;
    Script s;
    s.Down(0, 5);
    for (int x = 1; x <= 30; ++x)
    {
      if (x == 10)
        s.Key(c.key);
      s.Move(x, 5);
    }
    m_bench.Play(s.Up(30, 5));
    EXPECT_EQ(tool->m_nPoints, c.painted ? 3 : 0) << c.key;
    EXPECT_EQ(Count(*layer, '7'), c.painted) << c.key;
  }
}

// A save the undo pool cannot hold leaves the layer alone: nothing painted
// that no undo could take back, and nothing left behind by the next change.
// The live step saves only the surroundings of what it paints; whatever the
// figure (curves crossing themselves, running off the layer, thin and wide
// pens, rows of jittered dots over a base line), one Undo gives the layer
// back pixel for pixel.
TEST_F(CurveToolTest, LiveStepUndoGivesEveryPaintedPixelBack)
{
  std::vector<std::string> rows(120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 150; ++x)
      rows[static_cast<std::size_t>(y)] += static_cast<char>('0' + (x / 3 + y / 5) % 7);
  CTiledImage* layer = AddLayer(8, rows);
  App().AllocateScreenBuffer(1 << 22);
  App().m_nForeIndex = 8;
  App().m_nBackIndex = 9;
  std::mt19937 rng(11);
  const auto coordinate = [&](int size) { return static_cast<int>(rng() % static_cast<unsigned>(size + 40)) - 20; };
  for (int k = 0; k < 24; ++k)
  {
    std::vector<POINT> points(3 + rng() % 5);
    for (POINT& p : points)
      p = POINT{coordinate(150), coordinate(120)};
    static constexpr int kPens[] = {1, 3, 8, 11, 25, 40};
    const int pen = kPens[k % 6];
    App().m_bSquareTip = (k / 6) % 2 == 0;
    CLiveStep step;
    BOOL painted = FALSE;
    if (k < 12)
      painted = PaintCurvePiece(*layer, 8, points.data(), static_cast<int>(points.size()), pen, App().m_bSquareTip,
                                k % 3 == 0, TRUE, &step);
    else
    {
      DOTROW row;
      row.nSize1 = 2 + static_cast<int>(rng() % 25);
      row.nSize2 = 1 + static_cast<int>(rng() % 25);
      row.nSizeJitter = static_cast<int>(rng() % 8);
      row.nStep1 = 1 + static_cast<int>(rng() % 12);
      row.nStep2 = 1 + static_cast<int>(rng() % 12);
      row.nStepJitter = static_cast<int>(rng() % 6);
      painted = StampDotsAlongCurve(*layer, points.data(), static_cast<int>(points.size()), row, k % 2 == 0, pen,
                                    &step);
    }
    ASSERT_TRUE(painted) << k;
    EXPECT_NE(LayerRows(*layer), rows) << k;
    ASSERT_TRUE(step.Take()) << k;
    ASSERT_EQ(LayerRows(*layer), rows) << k;
  }
  App().m_bSquareTip = FALSE;
}

// The live step saves each painted span grown by 3 (each dot's square with
// its margin), as short runs of rows instead of a figure's bounding box; a
// tall figure still fits the undo ring in a bounded number of records.
TEST_F(CurveToolTest, LiveStepSavesThePaintedAreaAndLittleElse)
{
  // The step's records as a mask over the layer.
  const auto savedMask = [&](const CTiledImage& layer, int* records) {
    std::vector<char> saved(static_cast<std::size_t>(layer.m_nWidth) * layer.m_nHeight, 0);
    CUndoManager& undo = Undo();
    *records = 0;
    const int group = undo.GetNewestRecord()->nGroup;
    for (int slot = undo.m_nHead; slot != undo.m_nTail;)
    {
      slot = (slot + UNDO_SLOTS - 1) % UNDO_SLOTS;
      const CUndoRecord& r = undo.m_pRecords[slot];
      if (r.nGroup != group)
        break;
      ++*records;
      for (int y = std::max(0, r.y); y < std::min(layer.m_nHeight, r.y + r.cy); ++y)
        for (int x = std::max(0, r.x); x < std::min(layer.m_nWidth, r.x + r.cx); ++x)
          saved[static_cast<std::size_t>(y) * layer.m_nWidth + x] = 1;
    }
    return saved;
  };
  const auto mark = [](std::vector<char>& mask, const CTiledImage& layer, RECT r) {
    for (LONG y = std::max<LONG>(0, r.top); y < std::min<LONG>(layer.m_nHeight, r.bottom); ++y)
      for (LONG x = std::max<LONG>(0, r.left); x < std::min<LONG>(layer.m_nWidth, r.right); ++x)
        mask[static_cast<std::size_t>(y) * layer.m_nWidth + x] = 1;
  };
  struct Case
  {
    std::vector<POINT> points;
    int pen;
    bool dots;
  } cases[] = {
      {{{10, 280}, {100, 20}, {200, 280}, {290, 30}}, 40, false},
      {{{5, 150}, {150, 5}, {295, 150}, {150, 295}}, 11, false},
      {{{10, 280}, {100, 20}, {200, 280}, {290, 30}}, 5, true},
  };
  for (const Case& c : cases)
  {
    CTiledImage* layer = Layer(300, 300);
    std::vector<char> needed(300 * 300, 0);
    CLiveStep step;
    if (c.dots)
    {
      const DOTROW row;
      ASSERT_TRUE(StampDotsAlongCurve(*layer, c.points.data(), 4, row, FALSE, c.pen, &step));
      std::vector<POINT> ctrl = c.points, pixels(20000);
      int n = 4;
      CPathRaster raster;
      ASSERT_EQ(raster.RasterizeThroughPoints(ctrl.data(), &n, FALSE, pixels.data(), 20000), TR_SUCCESS);
      for (const DOTPLACE& d : PlanDotRow(raster.m_nOut, row))
      {
        const POINT p = pixels[static_cast<std::size_t>(d.nIndex)];
        const int by = d.nSize / 2 + 2;
        mark(needed, *layer, RECT{p.x - by, p.y - by, p.x + 1 + by, p.y + 1 + by});
      }
    }
    else
    {
      ASSERT_TRUE(PaintCurvePiece(*layer, 7, c.points.data(), 4, c.pen, FALSE, FALSE, FALSE, &step));
      std::vector<SCANRUN> spans(20000);
      CPathRaster raster;
      ASSERT_EQ(raster.RasterizeCurve(c.points.data(), 4, c.pen, FALSE, FALSE, spans.data(), 20000), TR_SUCCESS);
      for (int i = 0; i < raster.m_nOut; ++i)
        mark(needed, *layer, RECT{spans[i].x1 - 3, spans[i].y - 3, spans[i].x2 + 3, spans[i].y + 4});
    }
    int records = 0;
    const std::vector<char> saved = savedMask(*layer, &records);
    long long neededCount = 0, savedCount = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
    {
      ASSERT_TRUE(saved[i] || !needed[i]) << "pixel " << i % 300 << ", " << i / 300 << " pen " << c.pen;
      neededCount += needed[i];
      savedCount += saved[i];
    }
    EXPECT_LT(savedCount, neededCount * 4 / 3) << c.pen;
    EXPECT_TRUE(step.Take());
  }

  // A zigzag down 12000 rows: at most 1024 records, and Undo takes it all.
  CTiledImage* tall = Layer(60, 12000);
  std::vector<POINT> zigzag;
  for (int y = 0; y <= 12000; y += 1000)
    zigzag.push_back({y % 2000 == 0 ? 5 : 55, y});
  CLiveStep step;
  ASSERT_TRUE(PaintCurvePiece(*tall, 7, zigzag.data(), static_cast<int>(zigzag.size()), 11, FALSE, FALSE, FALSE,
                              &step));
  int records = 0;
  savedMask(*tall, &records);
  EXPECT_GT(records, 64);
  EXPECT_LE(records, 1024);
  ASSERT_TRUE(step.Take());
  EXPECT_EQ(Count(*tall, '7'), 0);
}

// Spans in row order (the rasteriser's) take a quicker layout of the undo
// area: it must save the very records the layout of spans in any order
// saves. The same spans shuffled go through the general layout, with
// margins of several shapes (the last leaves narrow spans no area).
TEST_F(CurveToolTest, SpansInRowOrderSaveTheRecordsOfAnyOrder)
{
  CTiledImage* layer = Layer(700, 900);
  const auto records = [&](const std::vector<SCANRUN>& spans, RECT grow) {
    std::vector<RECT> out;
    Undo().BeginStep(FALSE);
    const int token = Undo().GetStepToken();
    EXPECT_TRUE(SaveSpansArea(spans.data(), static_cast<int>(spans.size()), grow));
    Undo().EndStep();
    if (!Undo().IsNewestStep(token))
      return out;
    for (int slot = Undo().m_nTail; slot != Undo().m_nHead; slot = (slot + 1) % UNDO_SLOTS)
    {
      const CUndoRecord& r = Undo().m_pRecords[slot];
      if (r.nGroup == token)
        out.push_back(RECT{r.x, r.y, r.x + r.cx, r.y + r.cy});
    }
    Undo().UndoWithoutRedo();
    return out;
  };
  std::mt19937 rng(57);
  const auto random = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  std::vector<std::vector<SCANRUN>> cases;
  // Wide and thin strokes of curves, also running off the layer.
  for (int k = 0; k < 6; ++k)
  {
    std::vector<POINT> points(static_cast<std::size_t>(random(3, 6)));
    for (POINT& p : points)
      p = POINT{random(-40, 740), random(-40, 940)};
    std::vector<SCANRUN> spans(200000);
    CPathRaster raster;
    ASSERT_EQ(raster.RasterizeCurve(points.data(), static_cast<int>(points.size()), k % 2 ? 40 : 12, FALSE, FALSE,
                                    spans.data(), 200000),
              TR_SUCCESS);
    spans.resize(static_cast<std::size_t>(raster.m_nOut));
    cases.push_back(spans);
  }
  // Rows with several spans, rows skipped, spans of no length; tall sets
  // whose records need taller bands, and a small one saved as one box.
  for (int rowsPerSpan : {1, 3, 40})
    for (int perRow : {1, 4, 30})
    {
      std::vector<SCANRUN> spans;
      for (int y = random(-10, 5); y < 900; y += random(1, rowsPerSpan))
        for (int i = random(1, perRow); i > 0; --i)
        {
          const int x = random(-20, 700);
          spans.push_back(SCANRUN{y, x, x + random(0, 60)});
        }
      cases.push_back(spans);
    }
  cases.push_back({{5, 10, 30}, {6, 12, 28}, {9, 40, 41}});
  int joined = 0;
  for (std::size_t k = 0; k < cases.size(); ++k)
    for (RECT grow : {RECT{3, 3, 3, 3}, RECT{0, 0, 1, 0}, RECT{2, 0, 5, 4}, RECT{1, 9, 0, 12}, RECT{-3, 1, -2, 0}})
    {
      std::vector<SCANRUN> shuffled = cases[k];
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      const std::vector<RECT> want = records(shuffled, grow);
      ASSERT_FALSE(want.empty()) << k;
      const std::vector<RECT> got = records(cases[k], grow);
      ASSERT_EQ(got.size(), want.size()) << k;
      for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_TRUE(got[i].left == want[i].left && got[i].top == want[i].top && got[i].right == want[i].right &&
                    got[i].bottom == want[i].bottom)
            << k << " record " << i;
      joined += want.size() < 200 && cases[k].size() > 5000;
    }
  EXPECT_GT(joined, 0);
  EXPECT_EQ(Count(*layer, '7'), 0);
}

// Pools that hold some of a curve's records but not its largest (growth
// off): the curve is painted with an undo that gives every pixel back, or
// not at all and without a step.
TEST_F(CurveToolTest, ACurveSavedInPartIsNotPainted)
{
  CTiledImage* layer = Layer(200, 120);
  const std::vector<std::string> blank = LayerRows(*layer);
  UNDOCONFIG config = Undo().GetConfig();
  config.m_bEnableAdd = FALSE;
  Undo().ApplyConfig(config);
  int painted = 0, refused = 0;
  // Shifted down row by row, the curve's last rows fall into a band of their
  // own: a small record after the large ones.
  for (int dy = 0; dy < 8; ++dy)
    for (int pen : {25, 5})
      for (int pool = 64; pool <= 16384; pool *= 2)
      {
        const std::vector<POINT> points = {{5, 100 + dy}, {60, 5 + dy}, {120, 100 + dy}, {190, 10 + dy}};
        ASSERT_EQ(Undo().ResizePool(pool), pool);
        CLiveStep step;
        if (PaintCurvePiece(*layer, 7, points.data(), 4, pen, FALSE, FALSE, FALSE, &step))
        {
          ++painted;
          EXPECT_GT(Count(*layer, '7'), 0);
          EXPECT_TRUE(step.Take()) << pen << " " << pool << " " << dy;
        }
        else
        {
          ++refused;
          EXPECT_EQ(Undo().GetUndoCount(), 0) << pen << " " << pool << " " << dy;
        }
        ASSERT_TRUE(LayerRows(*layer) == blank) << pen << " " << pool << " " << dy;
      }
  EXPECT_GT(painted, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(CurveToolTest, NothingIsPaintedWithoutRoomToUndo)
{
  CTiledImage* curve = Layer(60, 40);
  NoRoomToUndo();
  CCurveTool* tool = Start<CCurveTool>(673, 2);
  m_bench.Play(Script().Drag({0, 5}, {30, 5}).Drag({15, 10}, {15, 20}));
  EXPECT_EQ(tool->m_nPoints, 3);
  EXPECT_EQ(Count(*curve, '7'), 0);
  EXPECT_FALSE(tool->IsCurveLive());

  CTiledImage* dots = Layer(120, 40);
  Start<CPointLineTool>(701, 3);
  m_bench.Play(Script().Click({10, 20}).Click({109, 20}));
  EXPECT_EQ(Count(*dots, '7'), 0);
}

// The rasteriser's buffer grows by four while the call answers full, and no
// further than 64 MB: the last call gets exactly that much.
TEST_F(CurveToolTest, RasterBufferGrowsToTheLimitAndNoFurther)
{
  std::vector<POINT> buf;
  std::vector<int> caps;
  EXPECT_EQ(RasterIntoBuffer(buf, [&](POINT*, int cap) {
              caps.push_back(cap);
              return caps.size() < 3 ? TR_BUFFER_FULL : TR_SUCCESS;
            }),
            TR_SUCCESS);
  EXPECT_EQ(caps, (std::vector<int>{4096, 16384, 65536}));

  constexpr int kLimit = (1 << 26) / static_cast<int>(sizeof(POINT));
  caps.clear();
  EXPECT_EQ(RasterIntoBuffer(buf, [&](POINT*, int cap) {
              caps.push_back(cap);
              return TR_BUFFER_FULL;
            }),
            TR_BUFFER_FULL);
  ASSERT_FALSE(caps.empty());
  EXPECT_EQ(caps.back(), kLimit);
  EXPECT_EQ(std::count(caps.begin(), caps.end(), kLimit), 1);
  EXPECT_EQ(buf.size(), static_cast<std::size_t>(kLimit));
}

TEST_F(CurveToolTest, UndoneOrBuriedLiveStepIsNeverTakenBack)
{
  CTiledImage* layer = Layer(40, 40);
  MarkerStep(*layer, 39, 39);
  CCurveTool* tool = Start<CCurveTool>(673, 2);
  m_bench.Play(Script().Drag({0, 5}, {30, 5}));
  // Edit > Undo takes the curve; the next change must not undo the marker.
  ASSERT_EQ(Undo().Undo(), 0);
  m_bench.Play(Script().Drag({15, 10}, {15, 20}));
  EXPECT_EQ(LayerRows(*layer)[39][39], '9');
  EXPECT_TRUE(tool->IsCurveLive());
  // Another command's step on top: Q paints anew and leaves both.
  MarkerStep(*layer, 0, 39);
  const int before = Count(*layer, '7');
  m_bench.Play(Script().Key('Q'));
  EXPECT_EQ(LayerRows(*layer)[39][0], '9');
  EXPECT_GE(Count(*layer, '7'), before);
}

// Random scripts of everything the tools take, at three zooms: the step made
// before stays unless the script's own Edit > Undo reached it, undoing all
// brings the layer back, and nothing is left on the screen.
TEST_F(CurveToolTest, RandomScriptsKeepOtherStepsAndUndoToTheStart)
{
  std::mt19937 rng(57);
  for (int round = 0; round < 36; ++round)
  {
    const int zoom = round % 3 == 0 ? 1 : round % 3 == 1 ? 2 : -2;
    CTiledImage* layer = Layer(48, 48, 1 + round % 12);
    m_bench.SetView(zoom, 0, 0);
    const CUndoCheck blank(*layer);
    MarkerStep(*layer, 47, 47);
    const bool dotted = round % 2 == 1;
    if (dotted)
      Start<CPointLineTool>(701, static_cast<int>(rng() % 4));
    else
      Start<CCurveTool>(673, static_cast<int>(rng() % 4));
    bool undoneMarker = false;
    auto at = [&] {
      const POINT p{static_cast<int>(rng() % 48), static_cast<int>(rng() % 48)};
      return Host().ClientOf(p.x, p.y);
    };
    for (int e = 0; e < 25; ++e)
    {
      Script s;
      switch (rng() % 9)
      {
      case 0: s.Click(at()); break;
      case 1: s.Drag(at(), at(), 6); break;
      case 2:
      {
        const POINT a = at(), b = at();
        s.Move(a.x, a.y).RDown(a.x, a.y).Move(b.x, b.y).RUp(b.x, b.y);
        break;
      }
      case 3: s.Key('Q'); break;
      case 4: s.Key(' '); break;
      case 5: s.Key(17); break;
      case 6: s.Key(27); break;
      case 7: s.Key('3' + rng() % 4); break;
      default:
        // Edit > Undo: counts whether it may have reached the marker.
        if (Undo().GetUndoCount() == 1)
          undoneMarker = true;
        Undo().Undo();
        break;
      }
      m_bench.Play(s);
    }
    if (!undoneMarker)
    {
      EXPECT_EQ(LayerRows(*layer)[47][47], '9') << "round " << round;
    }
    while (Undo().Undo() == 0)
    {
    }
    EXPECT_TRUE(blank.Restored()) << "round " << round << " " << blank.Difference();
    m_bench.Play(Script().Key(27));
    EXPECT_TRUE(CleanOnceLeft()) << "round " << round;
    g_paintContext.DeleteCurrentTool();
  }
}

// After every paint the curve tool outlines the pen at the pointer: the
// layer square of the pen width round the pixel under it, a rectangle for the
// square tip, two arcs for the round one, after the control feedback. It
// goes with the pointer leaving the view; the dotted line draws none.
TEST_F(CurveToolTest, PenOutlineFollowsThePointerAfterEachPaint)
{
  CTiledImage* layer = Layer(200, 160, 9);
  m_bench.SetView(2, 0, 0);
  CCurveTool* tool = Start<CCurveTool>(673, 3);
  m_bench.Play(Script().Click(Host().ClientOf(20, 20)));
  for (const BOOL square : {TRUE, FALSE})
  {
    App().m_bSquareTip = square;
    const POINT at = Host().ClientOf(50, 40);
    m_bench.Play(Script().Move(at.x, at.y));
    // The square's corners as the view maps layer pixels, not their centres.
    POINT a{46, 36}, b{55, 45};
    Host().ViewImageToClient(Host().View(), layer, &a, &a);
    Host().ViewImageToClient(Host().View(), layer, &b, &b);
    const std::vector<CANVASOP> shown = m_bench.Canvas().ShowsNow();
    ASSERT_GE(shown.size(), square ? 2u : 3u) << m_bench.Canvas().Dump();
    const std::vector<CANVASOP> outline(shown.end() - (square ? 1 : 2), shown.end());
    for (const CANVASOP& op : outline)
    {
      EXPECT_EQ(op.kind, square ? CANVASOP::Rect : CANVASOP::Arc) << op.Text();
      EXPECT_EQ(op.rop, 7) << op.Text();
      EXPECT_EQ(op.box.left, a.x) << op.Text();
      EXPECT_EQ(op.box.top, a.y) << op.Text();
      EXPECT_EQ(op.box.right, b.x) << op.Text();
      EXPECT_EQ(op.box.bottom, b.y) << op.Text();
    }
  }
  EXPECT_FALSE(m_bench.Canvas().Clean());
  m_bench.Play(Script().Key(27));
  EXPECT_TRUE(CleanOnceLeft());
  EXPECT_EQ(tool->m_nPoints, 0);
  App().m_bSquareTip = FALSE;

  Start<CPointLineTool>(701, 3);
  const POINT at = Host().ClientOf(50, 40);
  m_bench.Play(Script().Move(at.x, at.y));
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

// --- Dotted line ---------------------------------------------------------------------------

TEST_F(CurveToolTest, DotRowIndexesAndSizesRunFromBeginToEnd)
{
  const std::vector<DOTPLACE> dots = PlanDotRow(100, DOTROW{});
  ASSERT_GE(dots.size(), 6u);
  const int index[] = {0, 8, 16, 24, 31, 38};
  const int size[] = {12, 11, 10, 10, 9};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(dots[static_cast<std::size_t>(k)].nIndex, index[k]) << k;
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(dots[static_cast<std::size_t>(k)].nSize, size[k]) << k;
  for (const DOTPLACE& d : dots)
    EXPECT_LT(d.nIndex, 100);
  // Equal begin and end: even steps of one size, N + 1 dots at most.
  const std::vector<DOTPLACE> even = PlanDotRow(100, DOTROW{5, 5, 0, 10, 10, 0});
  ASSERT_EQ(even.size(), 10u); // N = 10, index 100 is past the end
  for (std::size_t k = 0; k < even.size(); ++k)
  {
    EXPECT_EQ(even[k].nIndex, static_cast<int>(k) * 10);
    EXPECT_EQ(even[k].nSize, 5);
  }
}

TEST_F(CurveToolTest, JitteredRowFollowsTheGeneratorAndSkipsDotsBeforeTheCurve)
{
  g_paintContext.SeedRandom(0);
  const std::vector<DOTPLACE> a = PlanDotRow(60, DOTROW{12, 3, 4, 8, 4, 3});
  g_paintContext.SeedRandom(0);
  const std::vector<DOTPLACE> b = PlanDotRow(60, DOTROW{12, 3, 4, 8, 4, 3});
  ASSERT_EQ(a.size(), b.size());
  std::vector<std::pair<int, int>> got;
  for (std::size_t k = 0; k < a.size(); ++k)
  {
    EXPECT_EQ(a[k].nIndex, b[k].nIndex);
    EXPECT_EQ(a[k].nSize, b[k].nSize);
    got.emplace_back(a[k].nIndex, a[k].nSize);
  }
  const std::vector<std::pair<int, int>> golden = {{0, 14}, {8, 13},  {14, 13}, {21, 10}, {32, 6},
                                                     {33, 8}, {41, 8}, {50, 2},   {53, 1}};
  EXPECT_EQ(got, golden);

  // A step jitter of 20 on a begin step of 8: with a seed whose first draw
  // is below -8 the dot k = 1 falls before pixel 0. It is left out, and the
  // row goes on.
  const DOTROW row{3, 3, 0, 8, 8, 20};
  int seed = 0;
  for (;; ++seed)
  {
    g_paintContext.SeedRandom(seed);
    if (g_paintContext.RandomOffset(20) < -8)
      break;
  }
  g_paintContext.SeedRandom(seed);
  const std::vector<DOTPLACE> dots = PlanDotRow(70, row);
  ASSERT_GE(dots.size(), 3u);
  EXPECT_EQ(dots[0].nIndex, 0);
  for (const DOTPLACE& d : dots)
    EXPECT_GE(d.nIndex, 0);
  // Through the tool on a curve of 71 pixels: stamped without a read
  // before the curve's first pixel.
  CTiledImage* layer = Layer(80, 20);
  CPointLineTool* tool = Start<CPointLineTool>(701, 3);
  tool->m_row = row;
  g_paintContext.SeedRandom(seed);
  m_bench.Play(Script().Click({5, 10}).Click({75, 10}));
  EXPECT_GT(Count(*layer, '7'), 0);
}

TEST_F(CurveToolTest, OkStampsAgainAsANewStepOverTheEarlierRow)
{
  CTiledImage* layer = Layer(120, 40);
  CPointLineTool* tool = Start<CPointLineTool>(701, 3);
  m_bench.Play(Script().Click({10, 20}).Click({109, 20}));
  const std::vector<std::string> once = LayerRows(*layer);
  ASSERT_GT(Count(*layer, '7'), 0);
  const int records = Undo().GetUndoCount();
  tool->Restamp();
  tool->Restamp();
  EXPECT_EQ(Undo().GetUndoCount(), records + 2);
  ASSERT_EQ(Undo().Undo(), 0);
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_EQ(LayerRows(*layer), once);
  ASSERT_EQ(Undo().Undo(), 0);
  // The base line in the background colour lies under the dots; the square
  // tip makes each dot an s x s square.
  tool->m_bBasicLine = TRUE;
  tool->m_row = DOTROW{3, 3, 0, 20, 20, 0};
  App().m_bSquareTip = TRUE;
  tool->Restamp();
  const std::vector<std::string> rows = LayerRows(*layer);
  EXPECT_EQ(rows[20].substr(8, 25), "0777333333333333333337773") << "3 x 3 squares at 10 and 30 on the base line";
  EXPECT_EQ(rows[19].substr(8, 25), "0777000000000000000007770");
  EXPECT_EQ(rows[22].substr(8, 25), std::string(25, '0'));
  App().m_bSquareTip = FALSE;
  m_bench.Play(Script().Key(27));
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(CurveToolTest, OutOfRangeRowValuesAreReplaced)
{
  DOTROW row{0, 301, -1, 500, 300, 101};
  ValidateDotRow(row);
  EXPECT_EQ(row.nSize1, 100);
  EXPECT_EQ(row.nSize2, 100);
  EXPECT_EQ(row.nSizeJitter, 0);
  EXPECT_EQ(row.nStep1, 100);
  EXPECT_EQ(row.nStep2, 300);
  EXPECT_EQ(row.nStepJitter, 0);
}
// Before the view scrolls both live curve tools have the whole view
// repainted, erased first, so that neither their feedback nor the pen
// outline moves with the picture; the repaint after the scroll draws them
// where the points and the pointer are.
TEST_F(CurveToolTest, ScrollRepaintsTheWholeViewAndLeavesNoFeedbackBehind)
{
  Layer(200, 160, 3);
  for (const UINT command : {673u, 701u})
  {
    SCOPED_TRACE(command);
    if (command == 673u)
      Start<CCurveTool>(command, 3);
    else
      Start<CPointLineTool>(command, 3);
    m_bench.Play(Script().Click({30, 30}).Click({90, 60}).Move(120, 100));
    Host().m_calls.clear();
    Host().m_invalidated.clear();
    m_bench.Play(Script().Scroll(6, 0));
    ASSERT_FALSE(Host().m_calls.empty());
    EXPECT_EQ(Host().m_calls.front(), "InvalidateView erase");
    ASSERT_FALSE(Host().m_invalidated.empty());
    EXPECT_EQ(Host().m_invalidated.front().right, 0) << "the whole view";
    m_bench.Play(Script().Key(27));
    EXPECT_TRUE(CleanOnceLeft()) << m_bench.Canvas().Dump();
  }
}

// The pen outline belongs to the view the pointer is over: another view's
// paint neither forgets it nor draws one of its own, and leaving the view
// takes it off.
TEST_F(CurveToolTest, PenOutlineStaysWithTheViewItIsDrawnIn)
{
  Layer(200, 160, 3);
  const int other = Host().AddView(0);
  Host().SetActiveView(0);
  CCurveTool* tool = Start<CCurveTool>(673, 3);
  m_bench.Play(Script().Move(120, 100));
  ASSERT_FALSE(m_bench.Canvas().Clean());
  const std::size_t drawn = m_bench.Canvas().Log().size();
  tool->OnViewDraw(0, Host().ViewAt(other), Host().Dc());
  tool->OnViewDraw(1, Host().ViewAt(other), Host().Dc());
  tool->OnCursorLeftView(Host().ViewAt(other));
  tool->m_pView = Host().View();
  std::size_t outlines = 0;
  for (std::size_t i = drawn; i < m_bench.Canvas().Log().size(); ++i)
    outlines += m_bench.Canvas().Log()[i].rop == 7 ? 1 : 0;
  EXPECT_EQ(outlines, 0u) << "no outline in the other view";
  EXPECT_TRUE(CleanOnceLeft()) << m_bench.Canvas().Dump();
}
} // namespace

// A live curve's spans inside the layer go straight to its tiles when
// nothing selects or protects: the pixels the span fill gives them. A
// curve that runs off the layer and one under a selection take the span
// fill itself; each must leave the layer as painting the raster's spans one
// by one does.
TEST_F(CurveToolTest, LiveCurvePaintsThePixelsOfItsSpansFilledOneByOne)
{
  struct Case
  {
    std::vector<POINT> points;
    int pen;
    bool selection;
  };
  const Case cases[] = {
      {{{10, 150}, {60, 20}, {130, 160}, {190, 30}}, 21, false},
      {{{-30, 100}, {60, 20}, {130, 190}, {230, 30}}, 33, false},
      {{{10, 150}, {60, 20}, {130, 160}, {190, 30}}, 21, true},
  };
  for (const Case& c : cases)
  {
    CTiledImage* layer = Layer(200, 180);
    if (c.selection)
    {
      std::vector<POINT> selected;
      for (int y = 40; y < 120; ++y)
        for (int x = 50 + y % 7; x < 150; x += 2)
          selected.push_back({x, y});
      SetSelection(RECT{50, 40, 150, 120}, selected);
      App().m_bRegionValid = TRUE;
    }
    CLiveStep step;
    ASSERT_TRUE(PaintCurvePiece(*layer, 7, c.points.data(), 4, c.pen, FALSE, FALSE, FALSE, &step));
    const std::vector<std::string> painted = LayerRows(*layer);
    ASSERT_TRUE(step.Take());
    ASSERT_EQ(Count(*layer, '7'), 0);
    std::vector<SCANRUN> spans(20000);
    CPathRaster raster;
    ASSERT_EQ(raster.RasterizeCurve(c.points.data(), 4, c.pen, FALSE, FALSE, spans.data(), 20000), TR_SUCCESS);
    for (int i = 0; i < raster.m_nOut; ++i)
      g_paintContext.FillSpan(layer, 7, spans[i].x1, spans[i].y, spans[i].x2 - spans[i].x1);
    EXPECT_EQ(LayerRows(*layer), painted) << c.pen << (c.selection ? " under a selection" : "");
    EXPECT_GT(Count(*layer, '7'), 100);
  }
}
