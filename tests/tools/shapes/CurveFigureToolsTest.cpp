// The figure tools: curve block fills and outlines, curve region selections
// by the modifiers, and parallel lines with their copies. Pieces share their
// end points; Space closes and commits.
#include "tools/shapes/CurveFigureTools.h"
#include "tools/shapes/ParallelLineTool.h"

#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "tests/tools/shapes/CurveTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Rows = std::vector<std::string>;

class CurveFigureToolsTest : public CurveBenchTest
{
protected:
  template <class T>
  T* Start(UINT command, int mode)
  {
    T* tool = m_bench.Start<T>(command);
    tool->m_entry.m_nMode = mode;
    return tool;
  }
  // Three polylines round the square 5..20 (the last one left open).
  static Script ThreeSides()
  {
    return Script().Drag({5, 5}, {20, 5}, 3).Drag({20, 5}, {20, 20}, 3).Drag({20, 20}, {5, 20}, 3);
  }
};

TEST_F(CurveFigureToolsTest, PolylinesAndSpaceFillTheClosedArea)
{
  CTiledImage* layer = Layer(30, 30);
  CCurveBlockTool* tool = Start<CCurveBlockTool>(691, 2);
  m_bench.Play(ThreeSides());
  EXPECT_EQ(Count(*layer, '7'), 0) << "nothing is painted before Space";
  EXPECT_EQ(tool->m_entry.m_figure.m_nCurrent, 3);
  const CUndoCheck blank(*layer);
  m_bench.Play(Script().Key(' '));
  const Rows rows = LayerRows(*layer);
  EXPECT_EQ(rows[12], std::string(5, '0') + std::string(16, '7') + std::string(9, '0'));
  EXPECT_EQ(rows[4], std::string(30, '0'));
  EXPECT_EQ(rows[21], std::string(30, '0'));
  EXPECT_EQ(tool->m_entry.m_figure.m_nPoints, 0);
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_TRUE(blank.Restored());
  EXPECT_TRUE(m_bench.Canvas().Clean());

  // A last point on the first adds no closing segment: the same fill.
  CTiledImage* closed = Layer(30, 30);
  Start<CCurveBlockTool>(691, 2);
  m_bench.Play(ThreeSides().Drag({5, 20}, {5, 5}, 3).Key(' '));
  EXPECT_EQ(LayerRows(*closed), rows);
}

TEST_F(CurveFigureToolsTest, MultiPointCurveEndsAtTheFirstSpaceAndFillsAtTheSecond)
{
  CTiledImage* layer = Layer(40, 40);
  CCurveBlockTool* tool = Start<CCurveBlockTool>(691, 3);
  m_bench.Play(Script().Click({5, 5}).Click({35, 8}).Click({20, 35}).Key(' '));
  EXPECT_EQ(Count(*layer, '7'), 0);
  EXPECT_EQ(tool->m_entry.m_figure.m_nCurrent, 1);
  const int records = Undo().GetUndoCount();
  m_bench.Play(Script().Key(' '));
  EXPECT_EQ(Undo().GetUndoCount(), records + 1);
  EXPECT_EQ(LayerRows(*layer)[15][20], '7');
  EXPECT_EQ(LayerRows(*layer)[2][2], '0');
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(CurveFigureToolsTest, OutlineStrokesInTheBackgroundColourWithinTheSavedArea)
{
  for (const BOOL outline : {FALSE, TRUE})
  {
    CTiledImage* layer = Layer(50, 50, 5);
    CCurveBlockTool* tool = Start<CCurveBlockTool>(691, 3);
    tool->m_bOutline = outline;
    const CUndoCheck blank(*layer);
    m_bench.Play(Script().Click({10, 10}).Click({40, 12}).Click({25, 40}).Key(' ').Key(' '));
    EXPECT_EQ(Count(*layer, '3') > 0, outline == TRUE);
    EXPECT_GT(Count(*layer, '7'), 0);
    if (outline)
    {
      // The round-ended border of width 5 around the closing segment's end.
      EXPECT_EQ(LayerRows(*layer)[10][10], '3');
      EXPECT_EQ(LayerRows(*layer)[10][8], '3');
    }
    ASSERT_EQ(Undo().Undo(), 0);
    EXPECT_TRUE(blank.Restored()) << outline << " " << blank.Difference();
  }
}

TEST_F(CurveFigureToolsTest, ShortStrokeLeavesItsPieceAtThePreviousEnd)
{
  Layer(60, 40);
  CCurveBlockTool* tool = Start<CCurveBlockTool>(691, 0);
  CCurveFigure& fig = tool->m_entry.m_figure;
  m_bench.Play(Stroke({5, 5}, {40, 5}));
  ASSERT_EQ(fig.m_nCurrent, 1);
  ASSERT_EQ(fig.m_nPoints, 3);
  m_bench.Play(Stroke({45, 10}, {48, 10}));
  EXPECT_EQ(fig.m_nCurrent, 1);
  EXPECT_EQ(fig.m_pieces[1].nCount, 1);
  EXPECT_EQ(fig.m_nPoints, 3);
  // The next stroke, freehand or polyline, goes on from the previous
  // piece's end point and leaves it where it was.
  m_bench.Play(Stroke({42, 20}, {42, 35}));
  EXPECT_EQ(fig.m_points[2].x, 40);
  EXPECT_EQ(fig.m_points[2].y, 5);
  EXPECT_EQ(fig.m_pieces[0].nCount, 3);
  EXPECT_EQ(fig.m_nCurrent, 2);
  const auto firstTwo = [&] {
    std::vector<std::pair<int, int>> out;
    for (const POINT p : fig.PiecePoints(2))
      out.emplace_back(p.x, p.y);
    return out;
  };
  const std::vector<std::pair<int, int>> before = firstTwo();
  m_bench.Play(Stroke({43, 35}, {45, 35}).Key('5').Click({10, 35}));
  EXPECT_EQ(firstTwo(), before);
  EXPECT_EQ(fig.m_pieces[2].nCount, 2);
  EXPECT_EQ(fig.Last().x, 10);
}

TEST_F(CurveFigureToolsTest, EscTakesTheStartedPieceFirstThenOnePieceAtATime)
{
  Layer(60, 40);
  CCurveBlockTool* tool = Start<CCurveBlockTool>(691, 2);
  CCurveFigure& fig = tool->m_entry.m_figure;
  m_bench.Play(Script().Drag({5, 5}, {30, 5}, 3).Drag({30, 5}, {30, 30}, 3).Key('6').Click({10, 30}).Click({5, 20}));
  ASSERT_EQ(fig.m_nCurrent, 2);
  ASSERT_EQ(fig.m_pieces[2].nCount, 3);
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(fig.m_nCurrent, 2);
  EXPECT_EQ(fig.m_pieces[2].nCount, 1);
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(fig.m_nCurrent, 1);
  EXPECT_EQ(fig.m_pieces[1].nCount, 1);
  EXPECT_EQ(fig.m_nPoints, fig.m_pieces[1].nStart + 1);
  m_bench.Play(Script().Key(27).Key(27).Key(27));
  EXPECT_EQ(fig.m_nPoints, 0);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(CurveFigureToolsTest, PieceAndPointLimitsHoldUpToTheClosingPoint)
{
  // 5000 pieces at most: later points extend the last one, and the piece
  // the closing point makes is counted but never recorded.
  CCurveFigure fig(17999);
  for (int i = 0; i < 6000; ++i)
  {
    ASSERT_TRUE(fig.AppendToPiece(POINT{i % 100, 2 * (i / 100) + (i % 2)}, TRUE));
    fig.StartNextPiece();
  }
  EXPECT_EQ(fig.m_nCurrent, CCurveFigure::kMaxPieces - 1);
  EXPECT_EQ(fig.m_pieces.back().nCount, 6000 - 4999);
  EXPECT_EQ(fig.Close(TRUE), CCurveFigure::kMaxPieces);
  std::vector<SCANRUN> spans;
  RECT r{};
  EXPECT_TRUE(FigureSpans(fig, CCurveFigure::kMaxPieces, spans, &r));

  // The point limit refuses further points; the closing point still fits.
  CCurveFigure small(3);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(small.AppendToPiece(POINT{i * 5, i * 7}, TRUE));
  EXPECT_FALSE(small.AppendToPiece(POINT{30, 0}, TRUE));
  EXPECT_EQ(small.Close(TRUE), 1);
  EXPECT_EQ(small.m_nPoints, 4);
  EXPECT_EQ(small.Last().x, 0);
}

// --- Curve region --------------------------------------------------------------------------

TEST_F(CurveFigureToolsTest, RegionCombinesByTheModifiersHeldAtTheKey)
{
  struct Case
  {
    const char* name;
    bool shift, ctrl;
    char inOld, inBoth, inNew;
  };
  // The old selection is the band of columns 8..12, the square 5..20 the new
  // figure; no press lands on a selected pixel (that would move the
  // selection).
  const Case cases[] = {
      {"replace", false, false, '.', '#', '#'},
      {"add", true, false, '#', '#', '#'},
      {"subtract", false, true, '#', '.', '.'},
      {"intersect", true, true, '.', '#', '.'},
  };
  for (const Case& c : cases)
  {
    Layer(30, 30);
    App().m_bRegionValid = TRUE;
    std::vector<POINT> old;
    for (int y = 0; y < 30; ++y)
      for (int x = 8; x <= 12; ++x)
        old.push_back({x, y});
    SetSelection(RECT{0, 0, 30, 30}, old);
    Start<CCurveRegionTool>(32976, 2);
    Script s = ThreeSides();
    if (c.shift)
      s.Shift();
    if (c.ctrl)
      s.Ctrl();
    m_bench.Play(s.Key(' ').Release());
    const Rows sel = MaskRows(Host().SelectionOnLayer(30, 30), 30, 30);
    EXPECT_EQ(sel[25][10], c.inOld) << c.name;
    EXPECT_EQ(sel[12][10], c.inBoth) << c.name;
    EXPECT_EQ(sel[12][18], c.inNew) << c.name;
    EXPECT_EQ(sel[12][25], '.') << c.name;
  }
}

TEST_F(CurveFigureToolsTest, RegionRightClickAwayShowsThePopupAndOnAPointMovesIt)
{
  Layer(40, 40);
  App().m_bRegionValid = TRUE;
  SetSelection(RECT{0, 0, 10, 10}, {{1, 1}});
  CCurveRegionTool* tool = Start<CCurveRegionTool>(32976, 3);
  m_bench.Play(Script().Click({10, 10}).Click({30, 10}).Click({20, 30}));
  m_bench.Play(Script().RDown(35, 35).RUp(35, 35));
  EXPECT_EQ(Host().m_popups.size(), 1u);
  EXPECT_EQ(Host().m_popups.back().first, IDR_SELECTION_POPUP);
  m_bench.Play(Script().Move(30, 10).RDown(30, 10).Move(32, 14).RUp(33, 15));
  EXPECT_EQ(Host().m_popups.size(), 1u);
  EXPECT_EQ(tool->m_entry.m_figure.m_points[1].x, 33);
  EXPECT_EQ(tool->m_entry.m_figure.m_points[1].y, 15);
  m_bench.Play(Script().Key(27).Key(27));
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(CurveFigureToolsTest, RegionModeComesFromTheProfileEachTime)
{
  Layer(20, 20);
  CCurveRegionTool* tool = m_bench.Start<CCurveRegionTool>(32976);
  EXPECT_EQ(tool->m_entry.m_nMode, 0);
  m_bench.Play(Script().Key('6'));
  EXPECT_EQ(tool->m_entry.m_nMode, 3);
  tool = m_bench.Start<CCurveRegionTool>(32976);
  EXPECT_EQ(tool->m_entry.m_nMode, 0) << "the tool never writes its mode";
  WriteProfileInt("CurveRegion", "m_nMode", 2);
  EXPECT_EQ(m_bench.Start<CCurveRegionTool>(32976)->m_entry.m_nMode, 2);
}

// --- Parallel lines ------------------------------------------------------------------------

TEST_F(CurveFigureToolsTest, OffsetIsTheHorizontalDistanceFromTheLastPoint)
{
  Layer(160, 100);
  CParallelTool* tool = Start<CParallelTool>(32966, 2);
  m_bench.Play(Script().Click({20, 50}).Click({60, 30}).Click({100, 50}).Key(' ').Key(' '));
  ASSERT_TRUE(tool->m_bParallelState);
  for (const int y : {10, 50, 90})
  {
    m_bench.Play(Script().Move(70, y));
    EXPECT_EQ(tool->m_nOffset, -30);
    EXPECT_EQ(Host().Status(), "Offset = -30 pixels.");
  }
  m_bench.Play(Script().Key(27));
  EXPECT_FALSE(tool->m_bParallelState);
  EXPECT_EQ(tool->m_entry.m_figure.m_nPoints, 0);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

// Without room to undo them the fill and the parallel tool's line paint
// nothing, and no copies are offered of a line that is not there.
TEST_F(CurveFigureToolsTest, FiguresWithoutRoomToUndoPaintNothing)
{
  CTiledImage* block = Layer(30, 30);
  NoRoomToUndo();
  Start<CCurveBlockTool>(691, 2);
  m_bench.Play(ThreeSides().Key(' '));
  EXPECT_EQ(Count(*block, '7'), 0);

  CTiledImage* layer = Layer(60, 30);
  CParallelTool* tool = Start<CParallelTool>(32966, 2);
  m_bench.Play(Script().Click({10, 15}).Click({30, 10}).Click({50, 15}).Key(' ').Key(' '));
  EXPECT_EQ(Count(*layer, '7'), 0);
  EXPECT_FALSE(tool->m_bParallelState);
  EXPECT_EQ(tool->m_entry.m_figure.m_nPoints, 0);
}

// A figure too long to rasterise leaves no empty step behind to eat the
// user's next Undo.
TEST_F(CurveFigureToolsTest, FigureThatCannotBeFilledMakesNoUndoStep)
{
  CTiledImage* layer = Layer(30, 30);
  CCurveFigure figure(100);
  for (const POINT p : {POINT{5, 5}, POINT{9000000, 5}, POINT{5, 20}})
    ASSERT_TRUE(figure.AppendToPiece(p, FALSE));
  figure.m_pieces[0].bCurve = FALSE;
  const int records = Undo().GetUndoCount();
  EXPECT_FALSE(FillCurveFigure(*layer, figure, 1, TRUE, 3));
  EXPECT_EQ(Undo().GetUndoCount(), records);
  EXPECT_EQ(Count(*layer, '0'), 30 * 30);
}

// Each piece of a line saves its undo area into the one step of the line;
// pieces that zigzag across many bands must together stay within the undo
// ring, or the step is dropped and the painted line cannot be undone.
TEST_F(CurveFigureToolsTest, LineOfManyDensePiecesIsUndoneCompletely)
{
  constexpr int kW = 1640, kH = 660, kTeeth = 16, kPieces = 24;
  CTiledImage* layer = Layer(kW, kH);
  // Bytes enough for the line: what runs out is the ring's records.
  Undo().ResizePool(48 << 20);
  const CUndoCheck blank(*layer);
  CParallelTool* tool = Start<CParallelTool>(32966, 2);
  // Multi-point curves through teeth 100 pixels apart from the top band to
  // the bottom one, left to right and back; Space ends each piece.
  Script s;
  for (int piece = 0; piece < kPieces; ++piece)
  {
    for (int i = piece == 0 ? 0 : 1; i <= kTeeth; ++i)
    {
      const int k = piece % 2 ? kTeeth - i : i;
      s.Click(Host().ClientOf(20 + 100 * k, k % 2 ? kH - 20 : 20));
    }
    s.Key(' ');
  }
  m_bench.Play(s);
  ASSERT_EQ(tool->m_entry.m_figure.m_nCurrent, kPieces);
  m_bench.Play(Script().Key(' '));
  ASSERT_TRUE(tool->m_bParallelState);
  ASSERT_GT(Count(*layer, '7'), kTeeth * kH / 2);
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_TRUE(blank.Restored()) << blank.Difference();
}

TEST_F(CurveFigureToolsTest, ThinLinesStampSquareDotsWhateverTheTip)
{
  struct Case
  {
    int pen;
    bool sameAsSquare;
  };
  for (const Case c : {Case{3, true}, Case{4, false}})
  {
    Rows byTip[2];
    for (const BOOL square : {FALSE, TRUE})
    {
      CTiledImage* layer = Layer(60, 30, c.pen);
      App().m_bSquareTip = square;
      Start<CParallelTool>(32966, 2);
      m_bench.Play(Script().Click({10, 15}).Click({30, 10}).Click({50, 15}).Key(' ').Key(' '));
      byTip[square ? 1 : 0] = LayerRows(*layer);
      EXPECT_EQ(App().m_bSquareTip, square) << "the tip comes back";
      m_bench.Play(Script().Key(27));
    }
    EXPECT_EQ(byTip[0] == byTip[1], c.sameAsSquare) << c.pen;
  }
}

TEST_F(CurveFigureToolsTest, EachCopyIsAStepAfterTheLinesAndPiecesAreSubPaths)
{
  CTiledImage* layer = Layer(120, 120);
  const CUndoCheck blank(*layer);
  CParallelTool* tool = Start<CParallelTool>(32966, 0);
  // Two freehand pieces: along y = 20, then down x = 80.
  m_bench.Play(Stroke({10, 20}, {80, 20}));
  m_bench.Play(Stroke({80, 20}, {80, 100}));
  ASSERT_EQ(tool->m_entry.m_figure.m_nCurrent, 2);
  m_bench.Play(Script().Key(' '));
  const Rows line = LayerRows(*layer);
  m_bench.Play(Script().Move(100, 60).Down(100, 60).Up(100, 60));
  EXPECT_EQ(tool->m_nOffset, 20);
  const Rows first = LayerRows(*layer);
  EXPECT_NE(first, line);
  m_bench.Play(Script().Move(60, 60).Down(60, 60).Up(60, 60));
  EXPECT_EQ(tool->m_nOffset, -20);
  // The copies run beside each piece: rows 0 and 40 for the first, columns
  // 60 and 100 for the second (by the sign of the offset).
  const Rows both = LayerRows(*layer);
  auto painted = [&](int x, int y) { return both[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '7'; };
  EXPECT_TRUE(painted(40, 0) || painted(40, 40));
  EXPECT_TRUE(painted(60, 60) && painted(100, 60));
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_EQ(LayerRows(*layer), first);
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_EQ(LayerRows(*layer), line);
  ASSERT_EQ(Undo().Undo(), 0);
  EXPECT_TRUE(blank.Restored());
  m_bench.Play(Script().RDown(5, 5).RUp(5, 5));
  EXPECT_FALSE(tool->m_bParallelState);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}
} // namespace
