// The distort tool through the tool harness.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/DistortTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
// Drives the distort tool with scripted mouse input and checks its drag limit, its handling of the
// layer's edges, resizing, undo steps and preview outline. Each test hands a fixture layer to Use,
// which puts it in the bench at 1:1, then starts the tool and plays scripts whose points come from
// C. The fixture owns the layer and the bench gets a raw pointer to it, so the layer has to
// outlive the tool that works on it.
class DistortToolTest : public ::testing::Test
{
protected:
  void Use(std::unique_ptr<CTiledImage> layer)
  {
    m_layer = std::move(layer);
    m_bench.SetLayers({m_layer.get()});
    // The view is centred on the layer and 40 pixels larger each way, which leaves about 20 client
    // pixels on each side. Scripts use that margin for points outside the layer, such as row -10.
    m_bench.SetView(1, m_layer->m_nWidth / 2, m_layer->m_nHeight / 2, m_layer->m_nWidth + 40,
                    m_layer->m_nHeight + 40);
  }
  // Runs before the fixture's members are destroyed, so the tool ends while the bench and the
  // layer still exist.
  void TearDown() override { g_paintContext.DeleteCurrentTool(); }
  POINT C(int x, int y) { return m_bench.Host().ClientOf(x, y); }
  int Undos() { return m_bench.App().m_undo.GetUndoCount(); }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};
} // namespace

TEST_F(DistortToolTest, AFastMoveShiftsTheCentreByLessThanAHalfSize)
{
  Use(MakeFixture(24, 200, 100));
  CDistortTool* tool = m_bench.Start<CDistortTool>(32911);
  ASSERT_EQ(tool->m_XPixel, 30);
  m_bench.Play(Script().Move(C(50, 50).x, C(50, 50).y).Down(C(50, 50).x, C(50, 50).y));
  ASSERT_TRUE(tool->m_bLButtonDown);
  EXPECT_EQ(m_bench.Host().Cursor(), WARP_NO_CURSOR);
  m_bench.Play(Script().Move(C(150, 50).x, C(150, 50).y));
  // The pointer jumped 100 pixels, but the centre goes from 50 to 79: a single move is held to 29,
  // one less than the half-size of 30. The row stays at 50 because the pointer did not change
  // rows.
  EXPECT_EQ(tool->m_ptCentre.x, 79);
  EXPECT_EQ(tool->m_ptCentre.y, 50);
  m_bench.Play(Script().Up(C(150, 50).x, C(150, 50).y));
  EXPECT_FALSE(tool->m_bLButtonDown);
  EXPECT_EQ(m_bench.Host().Cursor(), IDC_ARROW);
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_F(DistortToolTest, ABoxAtTheRightEndRepeatsTheLastColumn)
{
  for (int bits : {8, 24})
  {
    SCOPED_TRACE(bits);
    Use(MakeFixture(bits, 80, 60));
    m_bench.Start<CDistortTool>(32911);
    m_bench.Play(Script().Move(C(70, 30).x, C(70, 30).y).Down(C(70, 30).x, C(70, 30).y).Move(C(74, 33).x,
                                                                                               C(74, 33).y));
    const int bpp = bits / 8;
    // Row 3 lies 30 above the pointer's new row 33, and row 59 is the layer's last. Columns 78 and
    // 79 must agree on each of these rows.
    for (int y = 3; y <= 59; ++y)
    {
      BYTE a[3] = {}, b[3] = {};
      m_layer->GetRow(78, y, 1, a, 0);
      m_layer->GetRow(79, y, 1, b, 0);
      // Compares one byte for 8 bits and three for 24; the rest of the arrays stays zero.
      EXPECT_TRUE(std::equal(a, a + bpp, b)) << "row " << y;
    }
    m_bench.Play(Script().Up(C(74, 33).x, C(74, 33).y));
  }
}

TEST_F(DistortToolTest, AResizeCollapsedToNothingStartsNoDrag)
{
  Use(MakeFixture(24, 120, 100));
  CDistortTool* tool = m_bench.Start<CDistortTool>(32911);
  // The right button resizes the box. The pointer travels 60 pixels left and 60 up, which brings
  // both half-sizes down to 0.
  m_bench.Play(Script()
                   .Move(C(60, 50).x, C(60, 50).y)
                   .RDown(C(60, 50).x, C(60, 50).y)
                   .Move(C(20, 20).x, C(20, 20).y)
                   .Move(C(0, -10).x, C(0, -10).y)
                   .RUp(C(0, -10).x, C(0, -10).y));
  EXPECT_EQ(tool->m_XPixel, 0);
  EXPECT_EQ(tool->m_YPixel, 0);
  // Counted after the resize, so the comparison below covers the left drag alone.
  const int undos = Undos();
  m_bench.Play(Script().Move(C(60, 50).x, C(60, 50).y).Down(C(60, 50).x, C(60, 50).y).Move(C(65, 50).x, C(65, 50).y));
  // Checked before the release is played: the flag is clear because the press was refused, not
  // because a release ended the drag.
  EXPECT_FALSE(tool->m_bLButtonDown);
  EXPECT_EQ(Undos(), undos);
  m_bench.Play(Script().Up(C(65, 50).x, C(65, 50).y));
}

TEST_F(DistortToolTest, OneLongDragMakesSeveralStepsAndUndoingThemRestoresTheLayer)
{
  for (int bits : {8, 24})
  {
    SCOPED_TRACE(bits);
    Use(MakeFixture(bits, 200, 100));
    CUndoCheck check(*m_layer);
    CDistortTool* tool = m_bench.Start<CDistortTool>(32911);
    // A small box, so that a drag of 120 pixels leaves its first area and needs more than one undo
    // step.
    tool->m_XPixel = tool->m_YPixel = 10;
    const int undos = Undos();
    Script s;
    s.Move(C(30, 50).x, C(30, 50).y).Down(C(30, 50).x, C(30, 50).y);
    // Moves of 5 columns stay below the box's half-size of 10. The row wavers between 50 and 52: x
    // = 35 gives 52, 40 gives 51 and 45 gives 50.
    for (int x = 35; x <= 150; x += 5)
      s.Move(C(x, 50 + (x % 3)).x, C(x, 50 + (x % 3)).y);
    s.Up(C(150, 50).x, C(150, 50).y);
    m_bench.Play(s);
    const int steps = Undos() - undos;
    EXPECT_GT(steps, 1);
    // Without this a drag that changed nothing would pass the restore check below.
    EXPECT_NE(ImageBytes(*m_layer), check.Before());
    // Undoes exactly the steps this drag added, since one drag may record several.
    for (int k = 0; k < steps; ++k)
      m_bench.App().m_undo.Undo();
    EXPECT_TRUE(check.Restored()) << check.Difference();
    EXPECT_TRUE(m_bench.Canvas().Clean());
  }
}

TEST_F(DistortToolTest, RandomDragsAlongTheEdgesAreUndoneByteForByte)
{
  // Boxes clamped at the right and bottom ends write their last column and
  // row; each must have been saved before.
  std::mt19937 rng(17);
  for (int bits : {8, 24})
    for (int drag = 0; drag < 6; ++drag)
    {
      SCOPED_TRACE(testing::Message() << bits << " bits, drag " << drag);
      Use(MakeFixture(bits, 88, 44));
      CUndoCheck check(*m_layer);
      CDistortTool* tool = m_bench.Start<CDistortTool>(32911);
      // Half-sizes from 4 to 15.
      tool->m_XPixel = 4 + static_cast<int>(rng() % 12);
      tool->m_YPixel = 4 + static_cast<int>(rng() % 12);
      const int undos = Undos();
      // Zig-zags hugging the right or bottom edge, sometimes beyond it.
      const bool right = drag % 2 == 0;
      // Swaps the coordinates so one loop serves both edges: along the right edge "along" is the
      // row, along the bottom edge it is the column.
      auto at = [&](int along, int across) { return right ? C(across, along) : C(along, across); };
      const int length = right ? 44 : 88, edge = right ? 87 : 43;
      Script s;
      // The press lands 0 to 5 pixels inside the edge, so the drag starts on the layer.
      POINT p = at(static_cast<int>(rng() % length), edge - static_cast<int>(rng() % 6));
      s.Move(p.x, p.y).Down(p.x, p.y);
      for (int k = 0; k < 24; ++k)
      {
        // Ranges from 5 pixels inside the edge to 4 beyond it: columns 82 to 91 for the right edge
        // at 87, rows 38 to 47 for the bottom edge at 43.
        p = at(static_cast<int>(rng() % length), edge - 5 + static_cast<int>(rng() % 10));
        s.Move(p.x, p.y);
      }
      s.Up(p.x, p.y);
      m_bench.Play(s);
      const int steps = Undos() - undos;
      for (int k = 0; k < steps; ++k)
        m_bench.App().m_undo.Undo();
      EXPECT_TRUE(check.Restored()) << check.Difference();
      // The next round's Use destroys this layer, so the tool is ended first.
      g_paintContext.DeleteCurrentTool();
    }
}

TEST_F(DistortToolTest, ADragOnAOneBitLayerChangesNothingAndRecordsNoStep)
{
  Use(MakeFixture(1, 100, 60));
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  m_bench.Start<CDistortTool>(32911);
  const int undos = Undos();
  m_bench.Play(Script()
                   .Move(C(50, 30).x, C(50, 30).y)
                   .Down(C(50, 30).x, C(50, 30).y)
                   .Move(C(60, 30).x, C(60, 30).y)
                   .Up(C(60, 30).x, C(60, 30).y));
  EXPECT_EQ(Undos(), undos);
  EXPECT_EQ(ImageBytes(*m_layer), before);
}

TEST_F(DistortToolTest, ThePreviewBoxFollowsThePointerAndLeavesTheCanvasClean)
{
  Use(MakeFixture(8, 100, 60));
  m_bench.Start<CDistortTool>(32911);
  m_bench.Play(Script().Move(C(20, 20).x, C(20, 20).y).Move(C(40, 30).x, C(40, 30).y));
  // Still four after two moves, not eight: the outline at the first position came off before the
  // second was drawn.
  EXPECT_EQ(m_bench.Canvas().ShowsNow().size(), 4u);
  m_bench.Repaint();
  EXPECT_EQ(m_bench.Canvas().ShowsNow().size(), 4u);
  g_paintContext.DeleteCurrentTool();
  m_bench.Repaint();
  EXPECT_TRUE(m_bench.Canvas().Clean());
}
