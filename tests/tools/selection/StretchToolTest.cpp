// The mesh stretch through the tool harness: the rectangle phase, the grid,
// point and group drags, the apply step and its undo.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/StretchTool.h"
#include "tools/selection/Warp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

namespace
{
class StretchToolTest : public ::testing::TestWithParam<int>
{
protected:
  void Use(std::unique_ptr<CTiledImage> layer, int zoom = 1)
  {
    m_layer = std::move(layer);
    m_bench.SetLayers({m_layer.get()});
    // The whole layer on screen, so that every layer point has its own
    // client point at every zoom.
    m_bench.SetView(zoom, m_layer->m_nWidth / 2, m_layer->m_nHeight / 2, m_layer->m_nWidth * zoom + 40,
                    m_layer->m_nHeight * zoom + 40);
  }
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }
  POINT C(int x, int y) { return m_bench.Host().ClientOf(x, y); }
  Script& Move(Script& s, int x, int y) { return s.Move(C(x, y).x, C(x, y).y); }
  // Drags from layer pixel a to b.
  void Drag(POINT a, POINT b)
  {
    Script s;
    Move(s, a.x, a.y).Down(C(a.x, a.y).x, C(a.x, a.y).y);
    Move(s, b.x, b.y).Up(C(b.x, b.y).x, C(b.x, b.y).y);
    m_bench.Play(s);
  }
  void RightClick(POINT a)
  {
    Script s;
    Move(s, a.x, a.y).RDown(C(a.x, a.y).x, C(a.x, a.y).y).RUp(C(a.x, a.y).x, C(a.x, a.y).y);
    m_bench.Play(s);
  }
  CStretchTool* Start(int xCells, int yCells)
  {
    CStretchTool* tool = m_bench.Start<CStretchTool>(32910);
    tool->m_XPointNum = xCells;
    tool->m_YPointNum = yCells;
    return tool;
  }
  // A rectangle and Space.
  CStretchTool* Grid(RECT r, int xCells, int yCells)
  {
    CStretchTool* tool = Start(xCells, yCells);
    Drag({r.left, r.top}, {r.right, r.bottom});
    m_bench.Play(Script().Key(32));
    return tool;
  }
  int Undos() { return m_bench.App().m_undo.GetUndoCount(); }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};

INSTANTIATE_TEST_SUITE_P(Zoom, StretchToolTest, ::testing::Values(1, 2));
} // namespace

TEST_P(StretchToolTest, OnePixelRectanglesAreDiscardedAndThinOnesLayNoGrid)
{
  Use(MakeFixture(24, 40, 30), GetParam());
  CStretchTool* tool = Start(3, 3);
  Drag({10, 10}, {10, 10});
  EXPECT_FALSE(tool->m_rect.m_bDone);
  // Zero width but some height: the rectangle stays, Space does nothing.
  Drag({12, 5}, {12, 25});
  EXPECT_TRUE(tool->m_rect.m_bDone);
  m_bench.Play(Script().Key(32));
  EXPECT_TRUE(tool->m_bRectMode);
  EXPECT_TRUE(tool->m_grid.points.empty());
}

TEST_P(StretchToolTest, OneByOneCellsGiveFourByFourPointsWithOnlyTheCornersDraggable)
{
  Use(MakeFixture(24, 40, 30), GetParam());
  CStretchTool* tool = Grid({10, 8, 30, 20}, 1, 1);
  ASSERT_FALSE(tool->m_bRectMode);
  EXPECT_EQ(tool->m_grid.nCols, 4);
  EXPECT_EQ(tool->m_grid.nRows, 4);
  const MESHGRID& g = tool->m_grid;
  EXPECT_EQ(g.At(1, 1).x, 10);
  EXPECT_EQ(g.At(1, 1).y, 8);
  EXPECT_EQ(g.At(2, 2).x, 30);
  EXPECT_EQ(g.At(2, 2).y, 20);
  EXPECT_EQ(g.At(0, 0).x, 0); // the outer ring, one cell out, clamped
  EXPECT_EQ(g.At(3, 3).x, 39);
  EXPECT_EQ(g.At(3, 3).y, 29);
  // Hovering a corner makes it hot; the middle of the cell and the points
  // of the outer ring never are.
  const struct
  {
    POINT at;
    int col, row;
  } hovers[] = {{{10, 8}, 1, 1}, {{30, 20}, 2, 2}, {{20, 14}, -1, -1}, {{0, 0}, -1, -1}};
  for (auto h : hovers)
  {
    Script s;
    m_bench.Play(Move(s, h.at.x, h.at.y));
    EXPECT_EQ(tool->m_nHotCol, h.col);
    EXPECT_EQ(tool->m_nHotRow, h.row);
    EXPECT_EQ(m_bench.Host().Cursor(), h.col >= 0 ? WARP_HAND_CURSOR : IDC_ARROW);
  }
}

TEST(StretchHandleTest, HandleZonesGiveTheirCodesAndCursors)
{
  const POINT tl = {100, 100}, br = {200, 160};
  const struct
  {
    POINT p;
    int code, cursor;
  } cases[] = {
      {{100, 100}, 3, WARP_IDC_SIZENWSE}, {{95, 95}, 3, WARP_IDC_SIZENWSE}, {{105, 100}, 0, IDC_ARROW},
      {{204, 164}, 1, WARP_IDC_SIZENWSE}, {{200, 100}, 4, WARP_IDC_SIZENESW}, {{100, 160}, 2, WARP_IDC_SIZENESW},
      {{102, 130}, 7, WARP_IDC_SIZEWE},   {{198, 130}, 5, WARP_IDC_SIZEWE},   {{150, 103}, 8, WARP_IDC_SIZENS},
      {{150, 157}, 6, WARP_IDC_SIZENS},   {{150, 130}, 0, WARP_IDC_CROSS},    {{300, 300}, 0, IDC_ARROW},
      {{102, 105}, 0, IDC_ARROW}, // edge zones are open at the corners' ends
  };
  for (auto c : cases)
  {
    int cursor = -1;
    EXPECT_EQ(WarpHandleAt(c.p, tl, br, &cursor), c.code) << c.p.x << "," << c.p.y;
    EXPECT_EQ(cursor, c.cursor) << c.p.x << "," << c.p.y;
  }
}

TEST_P(StretchToolTest, HandlesMoveTheirSidesAndTheRectangleStaysInTheExtent)
{
  Use(MakeFixture(24, 40, 30), GetParam());
  CStretchTool* tool = Start(2, 2);
  Drag({10, 10}, {20, 20});
  // The bottom-right corner dragged past the layer's end is clamped.
  Drag({20, 20}, {45, 35});
  EXPECT_EQ(tool->m_rect.m_br.x, 39);
  EXPECT_EQ(tool->m_rect.m_br.y, 29);
  EXPECT_TRUE(tool->m_rect.m_bClampedRight);
  // The top edge (code 8) moves only the top.
  Drag({25, 10}, {25, 4});
  EXPECT_EQ(tool->m_rect.m_tl.y, 4);
  EXPECT_EQ(tool->m_rect.m_tl.x, 10);
}

TEST_P(StretchToolTest, NotSameMovesAFiveRowGroupByThirds)
{
  Use(MakeFixture(24, 160, 120), GetParam());
  CStretchTool* tool = Grid({20, 10, 120, 90}, 1, 4);
  ASSERT_EQ(tool->m_grid.nRows, 7);
  tool->m_nSame = 1;
  RightClick({20, 10});
  RightClick({20, 90});
  ASSERT_TRUE(tool->GroupComplete());
  EXPECT_EQ(tool->m_nGroupRow0, 1);
  EXPECT_EQ(tool->m_nGroupRow1, 5);
  Drag({20, 50}, {50, 50});
  const int want[5] = {10, 20, 30, 20, 10};
  for (int r = 1; r <= 5; ++r)
  {
    EXPECT_EQ(tool->m_grid.At(1, r).x, 20 + want[r - 1]) << "row " << r;
    EXPECT_EQ(tool->m_grid.At(1, r).y, 10 + 20 * (r - 1));
  }
  EXPECT_EQ(tool->m_grid.At(2, 3).x, 120); // outside the group
}

TEST_P(StretchToolTest, EndPiecesCloseEachRowAndColumnAndMoveWithTheirPoint)
{
  // 2 x 2 cells: 3 x 3 draggable points, 6 segments each way, and a
  // one-pixel piece at the end of each row (along x) and column (along y).
  Use(MakeFixture(24, 160, 120), GetParam());
  CStretchTool* tool = Grid({20, 10, 120, 90}, 2, 2);
  tool->m_bGroup = FALSE;
  auto shownLines = [this] {
    std::set<std::string> lines;
    for (const CANVASOP& op : m_bench.Canvas().ShowsNow())
      if (op.kind == CANVASOP::Line)
        lines.insert(op.Text());
    return lines;
  };
  auto piece = [this](int x, int y, bool alongX) {
    // Where the tool draws the point: the view's mapping of the layer point.
    const POINT c = WarpLayerToClient(m_bench.Host().GetActiveView(), m_layer.get(), {x, y});
    return RECT{c.x, c.y, alongX ? c.x + 1 : c.x, alongX ? c.y : c.y + 1};
  };
  auto shows = [this](RECT box) {
    for (const CANVASOP& op : m_bench.Canvas().ShowsNow())
      if (op.kind == CANVASOP::Line && op.box.left == box.left && op.box.top == box.top &&
          op.box.right == box.right && op.box.bottom == box.bottom)
        return true;
    return false;
  };
  EXPECT_EQ(shownLines().size(), 12u + 6u);
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_TRUE(shows(piece(120, 10 + 40 * k, true))) << "row " << k;
    EXPECT_TRUE(shows(piece(20 + 50 * k, 90, false))) << "column " << k;
  }
  EXPECT_FALSE(shows(piece(70, 50, true)));
  // The last point of the middle row moves: its piece goes with it, and the
  // overlay drawn anew shows the same lines as the one kept up by the drag.
  Drag({120, 50}, {116, 54});
  ASSERT_EQ(tool->m_grid.At(3, 2).x, 116);
  EXPECT_FALSE(shows(piece(120, 50, true)));
  EXPECT_TRUE(shows(piece(116, 54, true)));
  const std::set<std::string> kept = shownLines();
  m_bench.Repaint();
  EXPECT_EQ(shownLines(), kept);
  tool->Reset();
  m_bench.Repaint();
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_P(StretchToolTest, RightDoubleClickClearsTheGroupAndItsMarks)
{
  // The view sends a double click as press, release, double click,
  // release; the first press may complete a half-built group, and the
  // double click then takes every mark away with the group.
  Use(MakeFixture(24, 160, 120), GetParam());
  CStretchTool* tool = Grid({20, 10, 120, 90}, 2, 2);
  auto shown = [this] {
    std::vector<CANVASOP> ops = m_bench.Canvas().ShowsNow();
    std::sort(ops.begin(), ops.end());
    return ops;
  };
  const std::vector<CANVASOP> gridOnly = shown();
  for (const bool complete : {false, true})
  {
    SCOPED_TRACE(complete ? "complete group" : "first corner only");
    RightClick({20, 10});
    if (complete)
      RightClick({70, 50});
    EXPECT_EQ(tool->GroupComplete(), complete);
    EXPECT_NE(shown(), gridOnly);
    const POINT c = C(120, 90);
    Script s;
    Move(s, 120, 90).RDown(c.x, c.y).RUp(c.x, c.y).RDblClk(c.x, c.y).RUp(c.x, c.y);
    m_bench.Play(s);
    EXPECT_FALSE(tool->GroupComplete());
    EXPECT_EQ(tool->m_nGroupCol0, -1);
    EXPECT_EQ(tool->m_nGroupRow0, -1);
    EXPECT_TRUE(tool->m_bGroup);
    EXPECT_EQ(shown(), gridOnly);
  }
}

TEST_P(StretchToolTest, PointsStayInsideTheirNeighboursAndAFoldingGroupMoveIsRefusedWhole)
{
  Use(MakeFixture(24, 160, 120), GetParam());
  CStretchTool* tool = Grid({20, 10, 120, 90}, 2, 2);
  // A single point dragged over its right neighbour stays at its last
  // accepted place.
  tool->m_bGroup = FALSE;
  Script s;
  Move(s, 70, 50).Down(C(70, 50).x, C(70, 50).y);
  Move(s, 90, 50);
  Move(s, 200, 50).Up(C(200, 50).x, C(200, 50).y);
  m_bench.Play(s);
  EXPECT_EQ(tool->m_grid.At(2, 2).x, 90);
  EXPECT_TRUE(m_bench.Canvas().ShowsNow().size() > 0u);
  // A "Same" group of the middle column moved right past the right column
  // folds the grid: every point keeps its place.
  tool->m_bGroup = TRUE;
  RightClick({70, 10});
  RightClick({70, 90});
  ASSERT_TRUE(tool->GroupComplete());
  Drag({90, 50}, {140, 50});
  EXPECT_EQ(tool->m_grid.At(2, 1).x, 70);
  EXPECT_EQ(tool->m_grid.At(2, 2).x, 90);
  EXPECT_EQ(tool->m_grid.At(2, 3).x, 70);
}

TEST_P(StretchToolTest, OneMovedPointChangesOnlyItsFourCellsAndUndoRestoresThem)
{
  for (int bits : {8, 24})
  {
    SCOPED_TRACE(bits);
    Use(MakeFixture(bits, 60, 60), GetParam());
    CUndoCheck check(*m_layer);
    const std::vector<BYTE> before = ImageBytes(*m_layer);
    CStretchTool* tool = Grid({10, 10, 40, 40}, 3, 3);
    tool->m_bGroup = FALSE;
    Drag({20, 20}, {23, 22});
    const int undos = Undos();
    tool->Apply();
    EXPECT_EQ(Undos(), undos + 1);
    const std::vector<BYTE> after = ImageBytes(*m_layer);
    const int bpp = bits / 8;
    int changed = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        for (int c = 0; c < bpp; ++c)
        {
          const std::size_t i = (static_cast<std::size_t>(y) * 60 + x) * bpp + c;
          if (after[i] == before[i])
            continue;
          ++changed;
          EXPECT_TRUE(x >= 10 && x < 30 && y >= 10 && y < 30) << x << "," << y;
        }
    EXPECT_GT(changed, 0);
    EXPECT_TRUE(tool->m_bRectMode);
    m_bench.Repaint();
    EXPECT_TRUE(m_bench.Canvas().Clean());
    m_bench.App().m_undo.Undo();
    EXPECT_TRUE(check.Restored()) << check.Difference();
  }
}

TEST_P(StretchToolTest, OkWithoutMovesChangesNothingButRecordsAStep)
{
  Use(MakeFixture(24, 40, 30), GetParam());
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  CStretchTool* tool = Grid({5, 5, 30, 20}, 2, 2);
  const int undos = Undos();
  tool->Apply();
  EXPECT_EQ(ImageBytes(*m_layer), before);
  EXPECT_EQ(Undos(), undos + 1);
}

TEST_P(StretchToolTest, AtTheRightEndTheUndoGrowsByAColumnAndTheLastColumnRepeatsItsNeighbour)
{
  Use(MakeFixture(24, 40, 30), GetParam());
  CUndoCheck check(*m_layer);
  CStretchTool* tool = Grid({10, 6, 39, 26}, 2, 2);
  ASSERT_TRUE(tool->m_grid.bClampedRight);
  ASSERT_EQ(tool->m_grid.outerBottomRight.x, 39);
  tool->m_bGroup = FALSE;
  const POINT right = tool->m_grid.At(3, 2); // the middle of the right edge
  Drag(right, {right.x - 4, right.y});
  tool->Apply();
  // Every row of the changed cells of the last column: column 39 = 38.
  for (int y = 6; y < 26; ++y)
  {
    BYTE a[3], b[3];
    m_layer->GetRow(38, y, 1, a, 0);
    m_layer->GetRow(39, y, 1, b, 0);
    EXPECT_EQ(std::vector<BYTE>(a, a + 3), std::vector<BYTE>(b, b + 3)) << "row " << y;
  }
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored()) << check.Difference();
}

TEST_P(StretchToolTest, EscInPassOneWritesNothingAndInPassTwoOneUndoRestoresAll)
{
  Use(MakeFixture(24, 40, 30), GetParam());
  CUndoCheck check(*m_layer);
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  CStretchTool* tool = Grid({5, 5, 30, 20}, 2, 2);
  tool->m_bGroup = FALSE;
  const POINT p = tool->m_grid.At(2, 2);
  Drag(p, {p.x + 2, p.y + 1});
  const MESHGRID grid = tool->m_grid;
  const int cells = (grid.nCols - 1) * (grid.nRows - 1);
  const int undos = Undos();
  m_bench.Progress().m_nEscAt = 2;
  tool->Apply();
  EXPECT_EQ(ImageBytes(*m_layer), before);
  EXPECT_EQ(Undos(), undos);
  EXPECT_TRUE(tool->m_bRectMode);
  // The same grid again, Esc in pass two.
  tool->m_grid = grid;
  tool->m_bRectMode = FALSE;
  m_bench.Progress().m_nSteps = 0;
  m_bench.Progress().m_nEscAt = cells + cells - 1;
  tool->Apply();
  EXPECT_EQ(Undos(), undos + 1);
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored()) << check.Difference();
}

TEST_P(StretchToolTest, EightBitCleanUpReadsTheLayerAcrossUnchangedCells)
{
  // Rows above 11 are index 3, the rest 0. The changed cell's first row is
  // index 3 like the unchanged cell above it; had the result buffer not
  // started as the layer, the clean-up would see that row as a one-pixel
  // interruption of a run of unset bytes and wipe it.
  std::vector<std::string> rows(40, std::string(40, '0'));
  for (int y = 0; y < 11; ++y)
    rows[y] = std::string(40, '3');
  Use(MakeTextLayer(8, rows), GetParam());
  CStretchTool* tool = Grid({10, 10, 30, 30}, 2, 2);
  tool->m_bGroup = FALSE;
  Drag({20, 20}, {21, 20});
  tool->Apply();
  EXPECT_EQ(LayerRows(*m_layer)[10], std::string(40, '3'));
}

TEST_P(StretchToolTest, RandomDragsKeepEachMovedPointInsideItsNeighboursAndUndoRestoresEveryApply)
{
  // The rule holds for the point being dragged: it never crosses the
  // polygon of its eight neighbours. (It does not keep a neighbour inside
  // its own polygon: a point may pass round a neighbour's concave corner.)
  Use(MakeFixture(24, 80, 60), GetParam());
  std::mt19937 rng(7);
  CUndoCheck check(*m_layer);
  for (int round = 0; round < 3; ++round)
  {
    CStretchTool* tool = Grid({10, 10, 70, 50}, 3, 2);
    tool->m_bGroup = FALSE;
    for (int k = 0; k < 12; ++k)
    {
      const int c = 1 + static_cast<int>(rng() % (tool->m_grid.nCols - 2));
      const int r = 1 + static_cast<int>(rng() % (tool->m_grid.nRows - 2));
      const POINT p = tool->m_grid.At(c, r);
      const POINT q = {p.x + static_cast<int>(rng() % 41) - 20, p.y + static_cast<int>(rng() % 41) - 20};
      const std::vector<POINT> before = tool->m_grid.points;
      Drag(p, q);
      for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i].x != tool->m_grid.points[i].x || before[i].y != tool->m_grid.points[i].y)
        {
          const int cc = static_cast<int>(i) % tool->m_grid.nCols, rr = static_cast<int>(i) / tool->m_grid.nCols;
          ASSERT_TRUE(tool->m_grid.IsDraggable(cc, rr));
          POINT around[8];
          tool->m_grid.Neighbours(cc, rr, around);
          EXPECT_TRUE(PointInNeighbourPolygon(tool->m_grid.At(cc, rr), around)) << cc << "," << rr;
        }
    }
    tool->Apply();
    m_bench.Repaint();
    EXPECT_TRUE(m_bench.Canvas().Clean());
    m_bench.App().m_undo.Undo();
    EXPECT_TRUE(check.Restored()) << check.Difference();
  }
}
