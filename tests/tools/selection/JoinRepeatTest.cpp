// The join repeat tool: the rectangle and its flips, the seam pieces, the
// colour list and its profile; nothing it does changes the layer or undo.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/ImageInsertTool.h"
#include "tools/selection/JoinRepeatTool.h"

#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<POINT> g_moves;
void SpyMover(POINT screen) { g_moves.push_back(screen); }

// A 24-bit 80 x 60 layer at 1:1 with pixel (0, 0) at client (60, 50).
class JoinRepeatTest : public ::testing::Test
{
protected:
  JoinRepeatTest()
  {
    m_layer = MakeFixture(24, 80, 60);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 40, 30, 200, 160);
    m_before = ImageBytes(*m_layer);
    g_moves.clear();
    m_oldMover = SetPointerMover(SpyMover);
  }
  ~JoinRepeatTest() override
  {
    g_paintContext.DeleteCurrentTool();
    SetPointerMover(m_oldMover);
  }
  static POINT At(int x, int y) { return {x + 60, y + 50}; }
  CJoinRepeatTool* Start() { return m_bench.Start<CJoinRepeatTool>(20031); }
  void Drag(POINT from, POINT to) { m_bench.Play(Script().Drag(At(from.x, from.y), At(to.x, to.y))); }
  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  std::vector<BYTE> m_before;
  PointerMover m_oldMover = nullptr;
};
} // namespace

TEST_F(JoinRepeatTest, TheFrameIsDrawnFlippedAndMoved)
{
  CJoinRepeatTool* tool = Start();
  Drag({20, 10}, {50, 40});
  EXPECT_EQ(tool->m_nLeft, 20);
  EXPECT_EQ(tool->m_nTop, 10);
  EXPECT_EQ(tool->m_nWidth, 30);
  EXPECT_EQ(tool->m_nHeight, 30);
  // The bottom-right handle dragged left past the left side: flipped.
  Drag({50, 40}, {-10, 45});
  EXPECT_EQ(tool->m_nLeft, -10);
  EXPECT_EQ(tool->m_nWidth, 30);
  EXPECT_EQ(tool->m_nHeight, 35);
  EXPECT_EQ(tool->m_nMode, 6);
  // A press on the top side (between handles) moves the whole frame.
  Drag({12, 10}, {15, 14});
  EXPECT_EQ(tool->m_nLeft, -7);
  EXPECT_EQ(tool->m_nTop, 14);
  EXPECT_EQ(tool->m_nWidth, 30);
  // Frame: four sides and eight handle squares of four lines, XOR.
  m_bench.Repaint();
  EXPECT_EQ(m_bench.Canvas().ShowsNow().size(), 36u);
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(ImageBytes(*m_layer), m_before);
  EXPECT_EQ(m_bench.App().m_undo.Undo(), -1);
}

TEST_F(JoinRepeatTest, SeamPiecesChainCloseAndGoBack)
{
  CJoinRepeatTool* tool = Start();
  Drag({70, 50}, {75, 55}); // the rectangle first
  // Presses away from everything add pieces; the pointer jumps onto each
  // new middle point.
  m_bench.Play(Script().Move(At(5, 5).x, At(5, 5).y).Drag(At(5, 5), At(25, 5)));
  ASSERT_EQ(tool->m_nPieces, 1);
  EXPECT_EQ(tool->m_aSeam[1].x, 15);
  ASSERT_EQ(g_moves.size(), 1u);
  EXPECT_EQ(g_moves[0].x, At(15, 5).x + 1000);
  m_bench.Play(Script().Move(At(30, 30).x, At(30, 30).y).Click(At(30, 30)));
  ASSERT_EQ(tool->m_nPieces, 2);
  EXPECT_EQ(tool->m_aSeam[2].x, 25); // joined at their common point
  EXPECT_EQ(tool->m_aSeam[4].y, 30);
  // Pressing on point 0 and releasing closes the seam back to it.
  m_bench.Play(Script().Move(At(5, 5).x, At(5, 5).y).Click(At(5, 5)));
  ASSERT_EQ(tool->m_nPieces, 3);
  EXPECT_EQ(tool->m_aSeam[6].x, 5);
  EXPECT_EQ(tool->m_aSeam[6].y, 5);
  m_bench.Play(Script().Key(27));
  EXPECT_EQ(tool->m_nPieces, 2);
  m_bench.Play(Script().Key('J'));
  EXPECT_EQ(tool->m_aSeam[4].x, 5);
  EXPECT_EQ(tool->m_aSeam[4].y, 5);
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(ImageBytes(*m_layer), m_before);
}

TEST_F(JoinRepeatTest, ColoursAreListedOnceAtMostThirtyTwoAndKeptInTheProfile)
{
  CJoinRepeatTool* tool = Start();
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, RGB(1, 2, 3), -1);
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, RGB(1, 2, 3), -1);
  EXPECT_EQ(tool->m_nColors, 1);
  for (int i = 0; i < 40; ++i)
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, RGB(i, 100, 200), -1);
  EXPECT_EQ(tool->m_nColors, 32);
  tool->RemoveColor(0);
  EXPECT_EQ(tool->m_nColors, 31);
  EXPECT_EQ(tool->m_aColors[0], RGB(0, 100, 200));
  tool->m_nInclude = 1;
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(GetProfileString("JoinRepeat", "Color0", ""), "0 100 200");
  tool = Start();
  EXPECT_EQ(tool->m_nColors, 31);
  EXPECT_EQ(tool->m_nInclude, 1);
  EXPECT_EQ(tool->m_aColors[30], RGB(30, 100, 200));
}

TEST_F(JoinRepeatTest, HostileColourCountsReadAtMostThirtyTwoKeys)
{
  struct CASE
  {
    const char* count;
    int keys; // "Color%d" keys written
    int expected;
  };
  const CASE cases[] = {{"-5", 3, 0}, {"2147483647", 40, 32}, {"3", 2, 2}, {"40", 40, 32}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.count);
    WriteProfileString("JoinRepeat", "Colors", c.count);
    for (int i = 0; i < c.keys; ++i)
      WriteProfileString("JoinRepeat", ("Color" + std::to_string(i)).c_str(), "10 20 30");
    WriteProfileString("JoinRepeat", ("Color" + std::to_string(c.keys)).c_str(), "");
    CJoinRepeatTool* tool = Start();
    EXPECT_EQ(tool->m_nColors, c.expected);
    g_paintContext.DeleteCurrentTool();
  }
}

TEST(JoinRepeatStripTest, CellsShareTheStripInProportion)
{
  struct CASE
  {
    int x, w, n, cell;
  };
  // A strip narrower than its colour count still maps every pixel.
  const CASE cases[] = {{0, 100, 4, 0}, {24, 100, 4, 0}, {25, 100, 4, 1}, {99, 100, 4, 3}, {100, 100, 4, -1},
                        {-1, 100, 4, -1}, {0, 10, 32, 0}, {9, 10, 32, 28}, {5, 10, 0, -1}, {0, 0, 3, -1}};
  for (const CASE& c : cases)
    EXPECT_EQ(JoinRepeatColorAt(c.x, c.w, c.n), c.cell) << c.x << " " << c.w << " " << c.n;
}
