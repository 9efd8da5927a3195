// The lasso and polygon selection tool: vertices by clicks and strokes,
// commit by double click or key, and the even-odd fill of its polygon.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/LassoTool.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Rows = std::vector<std::string>;

// Fills pts into a w x h mask at the origin and returns its rows.
Rows Filled(const std::vector<POINT>& pts, int w, int h)
{
  auto mask = MakeShapeMask({0, 0, w, h});
  EXPECT_TRUE(FillPolygonEvenOdd(mask.get(), {0, 0}, pts));
  return MaskRows(*mask);
}

TEST(FillPolygonEvenOddTest, PixelCentresDecide)
{
  CToolBench bench; // tile memory for the masks
  struct CASE
  {
    const char* name;
    std::vector<POINT> pts;
    Rows expected;
  } cases[] = {
      // Vertices on pixel corners: the pixels inside, right and bottom edges out.
      {"square", {{1, 1}, {4, 1}, {4, 4}, {1, 4}}, {"......", ".###..", ".###..", ".###..", "......"}},
      // A centre on an edge is outside on the right and bottom, inside on
      // the left and top, as a region's own rectangles are.
      {"triangle", {{0, 0}, {6, 0}, {0, 6}}, {"#####.", "####..", "###...", "##....", "#.....", "......"}},
      {"bow tie", {{0, 0}, {6, 6}, {6, 0}, {0, 6}}, {".....#", "#...##", "##.###", "##.###", "#...##", ".....#"}},
      // A star drawn in one stroke: its centre is enclosed twice and stays out.
      {"pentagram",
       {{5, 0}, {8, 10}, {0, 4}, {10, 4}, {2, 10}},
       {"..........", "..........", "....##....", "....##....", ".###..###.", "..#....#..", "..........",
        "...####...", "..##..##..", "..#....#.."}},
      {"degenerate", {{2, 2}, {2, 2}, {2, 2}}, Rows(4, "....")},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Filled(c.pts, static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size())), c.expected);
  }
}

class LassoToolTest : public ::testing::TestWithParam<int>
{
protected:
  void SetUp() override
  {
    m_layer = MakeFixture(24, 16, 16);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 8, 8);
    m_bench.App().m_bRegionValid = TRUE;
    m_tool = m_bench.Start<CLassoTool>(601);
  }
  CToolHost& Host() { return m_bench.Host(); }
  POINT At(int x, int y) { return Host().ClientOf(x, y); }
  Rows Selection() { return MaskRows(Host().SelectionOnLayer(16, 16), 16, 16); }
  // Clicks at the layer pixels given.
  void ClickAll(const std::vector<POINT>& pts)
  {
    for (POINT p : pts)
      m_bench.Play(Script().Click(At(p.x, p.y)));
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  CLassoTool* m_tool = nullptr;
};

TEST_P(LassoToolTest, ClickedStarCommitsOnDoubleClickByEvenOdd)
{
  // A star of clicks; the last click and the double click add nothing new.
  const std::vector<POINT> star = {{6, 0}, {10, 14}, {0, 4}, {14, 4}, {2, 14}};
  ClickAll({star.begin(), star.end() - 1});
  const POINT last = At(star.back().x, star.back().y);
  m_bench.Play(Script().Click(last).DblClk(last.x, last.y));
  EXPECT_TRUE(m_tool->Points().empty());
  // Every click stored its vertex twice; the shape is the same polygon.
  const Rows expected = Filled(star, 16, 16);
  EXPECT_EQ(Selection(), expected);
  EXPECT_EQ(expected[7][6], '.'); // the centre, enclosed twice
  EXPECT_EQ(expected[4][1], '#'); // an arm
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(LassoToolTest, CommitRunsUnderTheWaitCursor)
{
  ClickAll({{2, 2}, {10, 2}});
  const POINT p = At(6, 10);
  m_bench.Play(Script().Click(p).DblClk(p.x, p.y));
  const std::vector<std::string>& calls = Host().m_calls;
  const auto on = std::find(calls.begin(), calls.end(), "WaitCursor on");
  const auto set = std::find(calls.begin(), calls.end(), "SetSelectionMask");
  const auto off = std::find(calls.begin(), calls.end(), "WaitCursor off");
  EXPECT_TRUE(on < set && set < off && off != calls.end());
  EXPECT_EQ(Host().m_nWaitCursor, 0);
  // A refused polygon gives the cursor back too.
  ClickAll({{-10, 0}, {30, 0}, {30, 4}});
  m_bench.Play(Script().Key(32));
  EXPECT_EQ(Host().m_messages, std::vector<int>{35});
  EXPECT_EQ(Host().m_nWaitCursor, 0);
}

TEST_P(LassoToolTest, DoubleVertexGivesEmptyShapeAndNoSelection)
{
  Host().SetSelection(MakeMask({"##"}), {3, 3, 5, 4});
  const POINT p = At(6, 6);
  m_bench.Play(Script().Click(p).DblClk(p.x, p.y));
  EXPECT_EQ(Host().SelectionMask(), nullptr);
  EXPECT_TRUE(Host().m_messages.empty());
}

TEST_P(LassoToolTest, StrokeAddsAPointPerMoveAndRightButtonTakesThemBack)
{
  m_bench.Play(Script().Drag(At(2, 2), At(10, 10), 4));
  // The press, four moves and the release.
  EXPECT_EQ(m_tool->Points().size(), 6u);
  m_bench.Play(Script().RDown(At(4, 4).x, At(4, 4).y).RUp(At(4, 4).x, At(4, 4).y));
  EXPECT_EQ(m_tool->Points().size(), 5u);
  EXPECT_TRUE(Host().m_popups.empty());
  for (int i = 0; i < 5; ++i)
    m_bench.Play(Script().RDown(At(4, 4).x, At(4, 4).y).RUp(At(4, 4).x, At(4, 4).y));
  EXPECT_TRUE(m_tool->Points().empty());
  // No point left: the right button is the popup's (only with a mask).
  Host().SetSelection(MakeMask({"#"}), {1, 1, 2, 2});
  m_bench.Play(Script().RDown(At(4, 4).x, At(4, 4).y).RUp(At(4, 4).x, At(4, 4).y));
  EXPECT_EQ(Host().m_popups.size(), 1u);
}

TEST_P(LassoToolTest, KeysCommitWithHeldModifiersOrDropThePolygon)
{
  Host().SetSelection(MakeMask({"#"}), {15, 15, 16, 16});
  ClickAll({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
  m_bench.Play(Script().Shift().KeyDown(13));
  Rows expected = Filled({{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 16, 16);
  expected[15][15] = '#';
  EXPECT_EQ(Selection(), expected);
  m_bench.Play(Script().KeyUp(13));
  // Esc and X drop the polygon without touching the selection.
  for (UINT key : {27u, 88u})
  {
    ClickAll({{1, 1}, {5, 1}, {5, 5}});
    m_bench.Play(Script().Key(key));
    EXPECT_TRUE(m_tool->Points().empty());
    EXPECT_EQ(Selection(), expected);
  }
  // Enter without points only repaints.
  const int sets = Host().m_nSelectionSets;
  m_bench.Play(Script().Key(13));
  EXPECT_EQ(Host().m_nSelectionSets, sets);
}

TEST_P(LassoToolTest, PolygonOverTwiceTheLayerStaysOpen)
{
  ClickAll({{-10, 0}, {30, 0}, {30, 4}});
  m_bench.Play(Script().Key(32));
  EXPECT_EQ(Host().m_messages, std::vector<int>{35});
  EXPECT_FALSE(m_tool->Points().empty());
}

TEST_P(LassoToolTest, RepaintRedrawsPolygonAndRubberSegmentToThePointer)
{
  ClickAll({{2, 2}, {8, 2}});
  m_bench.Canvas().Clear(); // the view repainted: nothing of the feedback is left
  Host().m_ptCursor = At(8, 8);
  m_tool->OnViewDraw(1, Host().View(), nullptr);
  // Four stored points (each click twice) and the pointer: four segments,
  // two of them empty.
  const std::vector<CANVASOP> shown = m_bench.Canvas().ShowsNow();
  ASSERT_FALSE(shown.empty());
  const CANVASOP& last = shown.back();
  EXPECT_EQ((POINT{last.box.right, last.box.bottom}).x, At(8, 8).x - (GetParam() >= 2 ? GetParam() / 2 : 0));
  m_tool->OnViewDraw(2, Host().View(), nullptr);
  EXPECT_GT(Host().CountOf("InvalidateView erase"), 0);
}

INSTANTIATE_TEST_SUITE_P(Zooms, LassoToolTest, ::testing::Values(1, 2, -2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param < 0 ? "Reduced" + std::to_string(-param.param)
                                                  : "Zoom" + std::to_string(param.param);
                         });

TEST(LassoToolLimitsTest, PointsStopAt8000)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 16, 16);
  bench.SetLayers({layer.get()});
  auto* tool = bench.Start<CLassoTool>(32903);
  Script s;
  s.Down(0, 0);
  for (int i = 0; i < 8100; ++i)
    s.Move(i % 16, i / 16 % 16);
  s.Up(1, 1);
  bench.Play(s);
  EXPECT_EQ(tool->Points().size(), static_cast<std::size_t>(LASSO_MAX_POINTS));
  bench.Play(Script().Click({3, 3})); // ignored
  EXPECT_EQ(tool->Points().size(), static_cast<std::size_t>(LASSO_MAX_POINTS));
}

// A polygon whose shape cannot be built must not silently remove the
// selection: the box says so, the selection and the polygon stay.
class CLassoNoRegion : public CLassoTool
{
protected:
  BOOL BuildShape(CTiledImage*, POINT) override { return FALSE; }
};

TEST(LassoToolLimitsTest, ShapeNotBuiltKeepsTheSelection)
{
  CToolBench bench;
  auto layer = MakeFixture(1, 16, 16);
  bench.SetLayers({layer.get()});
  bench.App().m_bRegionValid = TRUE;
  bench.Host().SetSelection(MakeMask({"##", "##"}), {5, 5, 7, 7});
  auto* tool = bench.Start<CLassoNoRegion>(601);
  for (POINT p : {POINT{1, 1}, POINT{9, 1}, POINT{9, 9}})
    bench.Play(Script().Click(bench.Host().ClientOf(p.x, p.y)));
  const POINT last = bench.Host().ClientOf(1, 9);
  bench.Play(Script().Click(last).DblClk(last.x, last.y));
  EXPECT_EQ(bench.Host().m_messages, std::vector<int>{35});
  ASSERT_NE(bench.Host().SelectionMask(), nullptr);
  EXPECT_EQ(bench.Host().SelectionRect().left, 5);
  EXPECT_FALSE(tool->Points().empty());
  EXPECT_EQ(bench.Host().m_nSelectionSets, 0);
}

TEST(LassoToolLimitsTest, SubToolReturnsOnCommitAndDrop)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 16, 16);
  bench.SetLayers({layer.get()});
  class CProcess : public CPaintTool
  {
  public:
    void OnSubToolDone(int key) override { m_nDone.push_back(key); }
    std::vector<int> m_nDone;
  };
  auto* process = bench.Start<CProcess>(0);
  for (UINT key : {13u, 27u})
  {
    g_paintContext.PushTool(new CLassoTool);
    for (POINT p : {POINT{1, 1}, POINT{6, 1}, POINT{6, 6}})
      bench.Play(Script().Click(bench.Host().ClientOf(p.x, p.y)));
    bench.Play(Script().KeyDown(key));
    EXPECT_EQ(g_paintContext.m_pTool, process);
  }
  EXPECT_EQ(process->m_nDone, (std::vector<int>{13, 27})); // the ending keys
  EXPECT_EQ(bench.Host().SelectionRect().right, 7); // the Enter commit stayed
}

} // namespace
