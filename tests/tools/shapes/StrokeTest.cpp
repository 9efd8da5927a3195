// Tapered strokes: the width profile texts, the rendering's taper and the
// stroke tool's input types, keys and undo; the multi-stroke tool's families
// between two edges and along three, their count and their undo.
#include "tools/shapes/MultiStrokeTool.h"
#include "tools/shapes/Stroke.h"
#include "tools/shapes/StrokeGenerators.h"
#include "tools/shapes/StrokeTool.h"

#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolBenchTest.h"
#include "tests/tools/shapes/ShapeLayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace
{
int Painted(CTiledImage& layer)
{
  int n = 0;
  for (int y = 0; y < layer.m_nHeight; ++y)
    for (int x = 0; x < layer.m_nWidth; ++x)
    {
      DWORD v = 0;
      layer.GetPixel(x, y, &v);
      n += v != 0;
    }
  return n;
}

int ColumnHeight(CTiledImage& layer, int x)
{
  int n = 0;
  for (int y = 0; y < layer.m_nHeight; ++y)
  {
    DWORD v = 0;
    layer.GetPixel(x, y, &v);
    n += v != 0;
  }
  return n;
}

bool IsSet(CTiledImage& layer, int x, int y)
{
  DWORD v = 0;
  layer.GetPixel(x, y, &v);
  return v != 0;
}

TEST(StrokeShapeTest, ProfileTextsReadAndWrite)
{
  struct CASE
  {
    std::string text;
    std::vector<POINT> points; // y = 100 - width
  };
  std::string many = "99";
  for (int i = 0; i < 40; ++i)
    many += " " + std::to_string(i) + " 50";
  const CASE cases[] = {
    {"2 0 100 100 0", {{0, 0}, {100, 100}}},
    {"3,0,50, 50 100 100", {{0, 50}, {50, 0}, {100, 100}}},
    {"3 0 100 50", {{0, 0}, {50, 100}}}, // fewer pairs than the count, a width missing
    {many, std::vector<POINT>(10)},      // at most 10 points whatever the count
    {"-4 1 2", {}},
    {"", {}},
    {"2 0 99999999999999999999 5", {{0, 100 - 100000}, {5, 100}}},
  };
  for (const CASE& c : cases)
  {
    const std::vector<POINT> got = ParseStrokeShape(c.text);
    ASSERT_EQ(got.size(), c.points.size()) << c.text;
    if (c.text == many)
      continue;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i].x == c.points[i].x && got[i].y == c.points[i].y) << c.text << " point " << i;
  }
  const POINT shape[] = {{0, 0}, {40, 30}, {100, 100}};
  EXPECT_EQ(FormatStrokeShape(shape, 3), "3 0 100 40 70 100 0 ");
  EXPECT_EQ(ParseStrokeShape(FormatStrokeShape(shape, 3)).size(), 3u);
}

// The outline of a stroke is built in the application's screen buffer, as
// the program has it.
class StrokeBenchTest : public ToolBenchTest
{
protected:
  StrokeBenchTest() { App().AllocateScreenBuffer(1 << 22); }
};

using StrokeRenderTest = StrokeBenchTest;

// The default profile starts at the pen width and ends in a point; the box
// asked for holds every pixel painted.
TEST_F(StrokeRenderTest, DefaultProfileNarrowsToAPoint)
{
  CTiledImage* layer = AddLayer(8, Blank(130, 60));
  App().m_nForeIndex = 3;
  const POINT line[] = {{10, 30}, {110, 30}};
  const std::vector<POINT> shape = ParseStrokeShape(kDefaultStrokeShape);
  RECT box{};
  ASSERT_TRUE(RenderStroke(*layer, line, 2, 20, shape, &box));
  EXPECT_EQ(Painted(*layer), 0) << "asking for the box paints nothing";
  ASSERT_TRUE(RenderStroke(*layer, line, 2, 20, shape, nullptr));
  EXPECT_GE(ColumnHeight(*layer, 14), 17);
  EXPECT_NEAR(ColumnHeight(*layer, 60), 10, 2);
  EXPECT_LE(ColumnHeight(*layer, 106), 3);
  for (int x = 14; x < 100; x += 8)
    EXPECT_GE(ColumnHeight(*layer, x), ColumnHeight(*layer, x + 8)) << x;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 130; ++x)
    {
      if (IsSet(*layer, x, y))
      {
        ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << x << "," << y;
      }
    }
  EXPECT_FALSE(RenderStroke(*layer, line, 1, 20, shape, nullptr)) << "one point is no stroke";
}

// A stroke paints only what its step can take back: in pools that hold part
// of its area it paints nothing and leaves no step, else Undo restores the
// layer. Two strokes over the same pixels save those pixels once, so the
// smallest pool that takes one stroke also takes the family of both. A flat
// stroke saves each row as it paints it, a bent one each row's two arms.
TEST_F(StrokeRenderTest, StrokesPaintOnlyWhatTheyCanUndoAndSaveSharedRowsOnce)
{
  const std::vector<POINT> lines[] = {{{10, 100}, {100, 20}, {190, 90}}, {{5, 40}, {100, 55}, {195, 70}}};
  for (const std::vector<POINT>& line : lines)
  {
    CTiledImage* layer = AddLayer(8, Blank(200, 120));
    App().m_nForeIndex = 5;
    const std::vector<BYTE> blank = ImageBytes(*layer);
    const std::vector<POINT> shape = ParseStrokeShape(kDefaultStrokeShape);
    int painted = 0, refused = 0, smallest = 0;
    for (int pool = 256; pool <= 65536; pool += 256)
    {
      ASSERT_EQ(App().m_undo.ResizePool(pool), pool);
      CLiveStep step;
      if (PaintStrokeStep(*layer, line.data(), 3, 24, shape, step))
      {
        ++painted;
        smallest = smallest ? smallest : pool;
        EXPECT_GT(Painted(*layer), 0);
        EXPECT_TRUE(step.Take()) << pool;
      }
      else
      {
        ++refused;
        EXPECT_EQ(App().m_undo.GetUndoCount(), 0) << pool;
      }
      ASSERT_EQ(ImageBytes(*layer), blank) << pool;
    }
    ASSERT_GT(painted, 0);
    ASSERT_GT(refused, 0);
    ASSERT_EQ(App().m_undo.ResizePool(smallest), smallest);
    CLiveStep step;
    ASSERT_TRUE(PaintStrokeFamily(*layer, STROKEFAMILY{line, line}, 24, shape, step));
    EXPECT_GT(Painted(*layer), 0);
    EXPECT_TRUE(step.Take());
    EXPECT_EQ(ImageBytes(*layer), blank);
  }
}

// A stroke step paints exactly what the strokes' plain fill paints, stroke
// after stroke, whether it saves each row as it paints it (a flat stroke, one
// partly off the layer, a family over each other, through a selection, a bent
// stroke whose arms lie apart, strokes side by side) or saves the area first
// (a repeating layer); one Undo gives the layer back.
TEST_F(StrokeRenderTest, StrokeStepsPaintAsThePlainFillAndUndoWhole)
{
  struct CASE
  {
    const char* what;
    STROKEFAMILY strokes;
    int width;
    bool repeat;
    bool select;
  };
  const CASE cases[] = {
    {"flat", {{{5, 40}, {100, 30}, {195, 45}}}, 30, false, false},
    {"off the layer", {{{-20, 10}, {100, 0}, {230, 15}}}, 40, false, false},
    {"bent", {{{10, 100}, {100, 20}, {190, 90}}}, 24, false, false},
    {"family over each other", {{{10, 20}, {100, 25}, {190, 20}}, {{10, 26}, {100, 31}, {190, 26}}}, 14, false, false},
    {"family side by side", {{{10, 20}, {100, 25}, {190, 20}}, {{10, 80}, {100, 70}, {190, 85}}, {{20, 30}, {25, 70}, {20, 110}}},
     14, false, false},
    {"repeat", {{{-30, 50}, {100, 60}, {230, 40}}}, 30, true, false},
    {"selection", {{{5, 40}, {100, 30}, {195, 45}}}, 30, false, true},
  };
  std::vector<std::string> rows;
  for (int y = 0; y < 120; ++y)
  {
    std::string row;
    for (int x = 0; x < 200; ++x)
      row += static_cast<char>('0' + (x / 3 + y) % 5);
    rows.push_back(row);
  }
  const std::vector<POINT> shape = ParseStrokeShape(kDefaultStrokeShape);
  App().m_nForeIndex = 7;
  for (const CASE& c : cases)
  {
    std::vector<POINT> selected;
    for (int y = 0; y < 120 && c.select; ++y)
      for (int x = (y * 7) % 3; x < 200; x += 3)
        selected.push_back({x, y});
    if (c.select)
      SetSelection(RECT{0, 0, 200, 120}, selected);
    CTiledImage* plain = AddLayer(8, rows);
    plain->m_bRepeat = c.repeat;
    for (const std::vector<POINT>& line : c.strokes)
      ASSERT_TRUE(RenderStroke(*plain, line.data(), static_cast<int>(line.size()), c.width, shape, nullptr)) << c.what;
    CTiledImage* layer = AddLayer(8, rows);
    layer->m_bRepeat = c.repeat;
    const CUndoCheck before(*layer);
    CLiveStep step;
    ASSERT_TRUE(c.strokes.size() == 1 ? PaintStrokeStep(*layer, c.strokes[0].data(), 3, c.width, shape, step)
                                      : PaintStrokeFamily(*layer, c.strokes, c.width, shape, step))
        << c.what;
    EXPECT_EQ(ImageBytes(*layer), ImageBytes(*plain)) << c.what;
    EXPECT_NE(ImageBytes(*layer), before.Before()) << c.what;
    EXPECT_TRUE(step.Take()) << c.what;
    EXPECT_TRUE(before.Restored()) << c.what << ": " << before.Difference();
    if (c.select)
      Host().SetSelection(nullptr, RECT{});
  }
}

// Random strokes and families, slanted, bent, wide and partly off the layer,
// whose rows the step saves in bands grown over edges that move from row to
// row: each step paints what the plain fill paints, and Undo gives the
// layer back.
TEST_F(StrokeRenderTest, RandomStrokeStepsPaintAsThePlainFillAndUndoWhole)
{
  std::vector<std::string> rows;
  for (int y = 0; y < 120; ++y)
  {
    std::string row;
    for (int x = 0; x < 200; ++x)
      row += static_cast<char>('0' + (x / 5 + y / 3) % 6);
    rows.push_back(row);
  }
  const std::vector<POINT> shape = ParseStrokeShape(kDefaultStrokeShape);
  App().m_nForeIndex = 8;
  std::mt19937 random(67);
  const auto coordinate = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  for (int round = 0; round < 60; ++round)
  {
    STROKEFAMILY strokes(static_cast<std::size_t>(round % 3 == 2 ? coordinate(2, 3) : 1));
    for (std::vector<POINT>& line : strokes)
      for (int k = 0; k < 3; ++k)
        line.push_back({coordinate(-40, 240), coordinate(-30, 150)});
    const int width = coordinate(3, 140);
    CTiledImage* plain = AddLayer(8, rows);
    bool made = true;
    for (const std::vector<POINT>& line : strokes)
      made = RenderStroke(*plain, line.data(), 3, width, shape, nullptr) && made;
    if (!made)
      continue; // a degenerate outline: the step paints nothing either
    CTiledImage* layer = AddLayer(8, rows);
    const CUndoCheck before(*layer);
    CLiveStep step;
    ASSERT_TRUE(strokes.size() == 1 ? PaintStrokeStep(*layer, strokes[0].data(), 3, width, shape, step)
                                    : PaintStrokeFamily(*layer, strokes, width, shape, step))
        << round;
    ASSERT_EQ(ImageBytes(*layer), ImageBytes(*plain)) << round;
    if (ImageBytes(*layer) != before.Before())
    {
      EXPECT_TRUE(step.Take()) << round;
    }
    EXPECT_TRUE(before.Restored()) << round << ": " << before.Difference();
  }
}

class StrokeToolTest : public StrokeBenchTest
{
protected:
  CStrokeTool* StartTool(int type, int pen)
  {
    WriteProfileInt("Stroke", "m_type1", type);
    App().m_nPenWidth = pen;
    App().m_nForeIndex = 7;
    return m_bench.Start<CStrokeTool>(680);
  }
};

TEST_F(StrokeToolTest, ClickedPointsPaintOneReplaceableStrokeAndPenBelowThreePaintsAsThree)
{
  const auto run = [&](int pen) {
    CTiledImage* layer = AddLayer(8, Blank(130, 60));
    StartTool(3, pen);
    m_bench.Play(Script().Click({10, 30}));
    EXPECT_EQ(Painted(*layer), 0) << "one point paints nothing";
    m_bench.Play(Script().Click({110, 30}));
    return ImageBytes(*layer);
  };
  const std::vector<BYTE> three = run(3);
  EXPECT_EQ(run(1), three);
  EXPECT_NE(run(6), three);

  // A third point replaces the stroke by one through all three: nothing of
  // the straight version is left, and one Undo gives the blank layer back.
  CTiledImage* direct = AddLayer(8, Blank(130, 60));
  const POINT corners[] = {{10, 30}, {60, 5}, {110, 30}};
  App().m_nForeIndex = 7;
  ASSERT_TRUE(RenderStroke(*direct, corners, 3, 12, ParseStrokeShape(kDefaultStrokeShape), nullptr));
  const std::vector<BYTE> fresh = ImageBytes(*direct);
  CTiledImage* layer = AddLayer(8, Blank(130, 60));
  const CUndoCheck blank(*layer);
  StartTool(3, 12);
  m_bench.Play(Script().Click({10, 30}).Click({60, 5}));
  m_bench.Play(Script().Click({110, 30}));
  EXPECT_EQ(ImageBytes(*layer), fresh);
  App().m_undo.Undo();
  EXPECT_TRUE(blank.Restored()) << blank.Difference();
}

TEST_F(StrokeToolTest, FreehandFlickShiftOriginAndKeys)
{
  CTiledImage* layer = AddLayer(8, Blank(130, 60));
  CStrokeTool* tool = StartTool(0, 10);
  m_bench.Play(Script().Drag({20, 20}, {26, 23}, 3));
  EXPECT_EQ(Painted(*layer), 0) << "a flick under 11 pixels of curve paints nothing";
  EXPECT_EQ(tool->m_nPoints, 0);

  m_bench.Play(Script().Drag({10, 10}, {100, 40}, 12));
  ASSERT_EQ(tool->m_nPoints, 3);
  EXPECT_GT(Painted(*layer), 0);
  const std::vector<BYTE> first = ImageBytes(*layer);
  // Shift: the stroke starts where the last stroke without Shift started.
  m_bench.Play(Script().Shift().Drag({60, 50}, {120, 50}, 12).Release());
  ASSERT_EQ(tool->m_nPoints, 3);
  EXPECT_EQ(tool->m_aPoints[0].x, 10);
  EXPECT_EQ(tool->m_aPoints[0].y, 10);
  // Esc takes the second stroke back, the first stays.
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(ImageBytes(*layer), first);
  EXPECT_EQ(tool->m_nPoints, 0);

  // Space keeps a stroke: a later Esc removes nothing.
  m_bench.Play(Script().Drag({10, 50}, {120, 45}, 12).Key(' '));
  const std::vector<BYTE> kept = ImageBytes(*layer);
  EXPECT_NE(kept, first);
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(ImageBytes(*layer), kept);
}

// After Ctrl, dragging a control point paints a second stroke next to the
// first; without it the stroke is replaced.
TEST_F(StrokeToolTest, RightDragReplacesTheStrokeUnlessCtrlFixedIt)
{
  for (const bool fixed : {false, true})
  {
    CTiledImage* layer = AddLayer(8, Blank(130, 60));
    StartTool(3, 12);
    Script s;
    s.Click({10, 40}).Click({60, 40}).Click({110, 40});
    if (fixed)
      s.Key(17);
    s.Move(60, 40).RDown(60, 40).Move(60, 20).RUp(60, 12);
    m_bench.Play(s);
    EXPECT_TRUE(IsSet(*layer, 60, 14)) << "the stroke through the moved point";
    EXPECT_EQ(IsSet(*layer, 60, 40), fixed) << "the first stroke stays only when fixed";
  }
}

// A stroke whose area could not be saved (it lies off the layer) is not
// painted and is not the tool's to undo: the next click must not undo the
// step before it.
TEST_F(StrokeToolTest, StrokeWithNothingSavedIsNotTakenBackLater)
{
  CTiledImage* layer = AddLayer(8, Blank(130, 60));
  StartTool(3, 12);
  m_bench.Play(Script().Click({10, 30}).Click({110, 30}).Key(' '));
  const std::vector<BYTE> kept = ImageBytes(*layer);
  ASSERT_GT(Painted(*layer), 0);
  m_bench.Play(Script().Click({150, 100}).Click({190, 150}).Click({170, 140}));
  EXPECT_EQ(ImageBytes(*layer), kept) << "the kept stroke survives";
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(ImageBytes(*layer), kept);
}

// --- Multi-stroke ---------------------------------------------------------------------

TEST(StrokeGeneratorTest, TwoEdgesSpreadAndJitterInTheirDrawOrder)
{
  CToolBench bench;
  const POINT e0[] = {{10, 10}, {60, 12}, {110, 10}};
  const POINT e1[] = {{10, 60}, {60, 62}, {110, 60}};
  g_paintContext.SeedRandom(77);
  const STROKEFAMILY family = GenerateBetweenTwoEdges(e0, e1, 3, 6);
  ASSERT_EQ(family.size(), 6u);
  // The same draws, by the rule: per point x then y, then the length factor,
  // then one unused offset.
  g_paintContext.SeedRandom(77);
  for (int i = 0; i < 6; ++i)
  {
    std::vector<POINT> s(3);
    const auto coord = [&](LONG a, LONG b) {
      const int r = g_paintContext.RandomOffset(3);
      const double t = i + (i > 0 && i < 5 ? 0.1 * r : 0.0);
      return static_cast<LONG>(std::trunc(t * (b - a) / 5 + a));
    };
    for (int j = 0; j < 3; ++j)
    {
      s[j].x = coord(e0[j].x, e1[j].x);
      s[j].y = coord(e0[j].y, e1[j].y);
    }
    const double f = 1.0 + 0.1 * g_paintContext.Random(3);
    s[2] = {static_cast<LONG>(std::trunc(s[0].x + (s[2].x - s[0].x) * f)),
            static_cast<LONG>(std::trunc(s[0].y + (s[2].y - s[0].y) * f))};
    g_paintContext.RandomOffset(5);
    for (int j = 0; j < 3; ++j)
      EXPECT_TRUE(family[i][j].x == s[j].x && family[i][j].y == s[j].y) << "stroke " << i << " point " << j;
  }
  EXPECT_EQ(family[0][0].x, 10);
  EXPECT_EQ(family[0][0].y, 10) << "the first stroke starts on the first edge";
  EXPECT_EQ(family[5][0].y, 60) << "the last on the second";
}

TEST(StrokeGeneratorTest, ThreeEdgesFollowTheCurvesAndDifferOneGivesNinetyPercent)
{
  CToolBench bench;
  bench.App().AllocateScreenBuffer(1 << 22);
  const POINT e0[] = {{10, 10}, {60, 10}, {110, 10}};
  const POINT e1[] = {{20, 40}, {70, 40}, {120, 40}};
  const POINT e2[] = {{10, 70}, {60, 70}, {110, 70}};
  const STROKEFAMILY plain = GenerateAlongThreeEdges(e0, e1, e2, 3, 5, 0);
  ASSERT_EQ(plain.size(), 5u);
  EXPECT_TRUE(plain[0][0].x == 10 && plain[0][0].y == 10);
  EXPECT_TRUE(plain[4][2].x == 110 && plain[4][2].y == 70);
  EXPECT_GT(plain[2][1].x, 62) << "the middle stroke bends out towards the middle edge";
  const STROKEFAMILY shorter = GenerateAlongThreeEdges(e0, e1, e2, 3, 5, 1);
  ASSERT_EQ(shorter.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k)
  {
    const POINT a = plain[k][0], b = plain[k][2];
    EXPECT_EQ(shorter[k][2].x, static_cast<LONG>(std::trunc(a.x + (b.x - a.x) * 0.9))) << k;
    EXPECT_EQ(shorter[k][2].y, static_cast<LONG>(std::trunc(a.y + (b.y - a.y) * 0.9))) << k;
  }
}

class MultiStrokeToolTest : public StrokeBenchTest
{
protected:
  CMultiStrokeTool* StartTool()
  {
    App().m_nPenWidth = 4;
    App().m_nForeIndex = 5;
    return m_bench.Start<CMultiStrokeTool>(681);
  }
  // The two edges of a set: across the top and across the bottom.
  static Script Edges() { return Script().Drag({10, 10}, {110, 12}, 20).Drag({10, 60}, {110, 62}, 20); }
};

TEST_F(MultiStrokeToolTest, TwoEdgesPaintSixStrokesInOneStep)
{
  CTiledImage* layer = AddLayer(8, Blank(130, 80));
  const CUndoCheck blank(*layer);
  CMultiStrokeTool* tool = StartTool();
  m_bench.Play(Script().Drag({10, 10}, {110, 12}, 20));
  EXPECT_EQ(Painted(*layer), 0) << "one edge paints nothing";
  EXPECT_EQ(tool->m_nEdges, 1);
  m_bench.Play(Script().Drag({10, 60}, {110, 62}, 20));
  EXPECT_TRUE(tool->m_bPainted);
  // Golden pixels: the first stroke starts on the first edge, the last on
  // the second, four more lie in between, nothing below the set.
  EXPECT_TRUE(IsSet(*layer, 12, 10));
  EXPECT_TRUE(IsSet(*layer, 12, 60));
  int rows = 0;
  for (int y = 14; y < 58; ++y)
    rows += IsSet(*layer, 12, y) && !IsSet(*layer, 12, y - 1);
  EXPECT_EQ(rows, 4) << "four inner strokes cross column 12";
  for (int x = 0; x < 130; ++x)
    EXPECT_FALSE(IsSet(*layer, x, 72));
  App().m_undo.Undo();
  EXPECT_TRUE(blank.Restored()) << "one Undo takes all six back: " << blank.Difference();

  // An edge too short for its control points does not count.
  m_bench.Play(Script().Key(27).Click({40, 40}));
  EXPECT_EQ(tool->m_nEdges, 0);
}

TEST_F(MultiStrokeToolTest, ShiftClicksMoveTheCountWithinThreeToTwenty)
{
  CTiledImage* layer = AddLayer(8, Blank(130, 80));
  CMultiStrokeTool* tool = StartTool();
  m_bench.Play(Edges());
  Script up;
  up.Shift();
  for (int i = 0; i < 20; ++i)
    up.Click({60, 40});
  m_bench.Play(up.Release());
  EXPECT_EQ(tool->m_nCount, 20);
  EXPECT_TRUE(tool->m_bPainted);
  Script down;
  down.Shift();
  for (int i = 0; i < 20; ++i)
    down.RDown(60, 40).RUp(60, 40);
  m_bench.Play(down.Release());
  EXPECT_EQ(tool->m_nCount, 3);
  EXPECT_GT(Painted(*layer), 0);
}

// Once Ctrl fixed the family, neither Shift-clicks nor Esc take it back:
// they only replace or remove the family painted after it.
TEST_F(MultiStrokeToolTest, FixedFamilySurvivesShiftClicksAndEsc)
{
  CTiledImage* layer = AddLayer(8, Blank(130, 80));
  CMultiStrokeTool* tool = StartTool();
  m_bench.Play(Edges().Key(17));
  const std::vector<BYTE> fixed = ImageBytes(*layer);
  ASSERT_GT(Painted(*layer), 0);
  m_bench.Play(Script().Shift().Click({60, 40}).Release());
  EXPECT_EQ(tool->m_nCount, 7);
  const std::vector<BYTE> both = ImageBytes(*layer);
  for (std::size_t i = 0; i < fixed.size(); ++i)
  {
    if (fixed[i])
    {
      ASSERT_EQ(both[i], fixed[i]) << "the fixed family stays under the new one, byte " << i;
    }
  }
  m_bench.Play(Script().Shift().RDown(60, 40).RUp(60, 40).Release());
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(ImageBytes(*layer), fixed);
}
} // namespace
