// The rectangle and ellipse selection tools, played as the view plays them at
// the zooms 1:1, 2:1 and 1:2.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/BoxSelectTools.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::string>;

class BoxSelectToolTest : public ::testing::TestWithParam<int>
{
protected:
  void SetUp() override
  {
    m_layer = MakeFixture(8, 16, 16);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 8, 8);
    m_bench.App().m_bRegionValid = TRUE;
  }
  CToolHost& Host() { return m_bench.Host(); }
  POINT At(int x, int y) { return Host().ClientOf(x, y); }
  Rows Selection() { return MaskRows(Host().SelectionOnLayer(16, 16), 16, 16); }
  // Rows with '#' over the layer box l..r-1, t..b-1.
  static Rows Box(int l, int t, int r, int b)
  {
    Rows rows(16, std::string(16, '.'));
    for (int y = std::max(t, 0); y < std::min(b, 16); ++y)
      for (int x = std::max(l, 0); x < std::min(r, 16); ++x)
        rows[y][x] = '#';
    return rows;
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};

TEST_P(BoxSelectToolTest, ClickSelectsOnePixel)
{
  m_bench.Start<CMarqueeTool>(603);
  m_bench.Play(Script().Click(At(4, 6)));
  EXPECT_EQ(Selection(), Box(4, 6, 5, 7));
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
  EXPECT_FALSE(Host().m_bCapture);
}

TEST_P(BoxSelectToolTest, ReversedDragEqualsForwardDrag)
{
  for (auto* start : {+[](CToolBench& b) { b.Start<CMarqueeTool>(603); },
                      +[](CToolBench& b) { b.Start<CEllipseSelectTool>(604); }})
  {
    Host().ClearSelection();
    start(m_bench);
    m_bench.Play(Script().Drag(At(2, 4), At(12, 10)));
    const Rows forward = Selection();
    EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
    Host().ClearSelection();
    m_bench.Play(Script().Drag(At(12, 10), At(2, 4)));
    EXPECT_EQ(Selection(), forward);
    EXPECT_NE(forward, Rows(16, std::string(16, '.')));
    EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
  }
  // The rectangle is the whole box, both corners included.
  Host().ClearSelection();
  m_bench.Start<CMarqueeTool>(603);
  m_bench.Play(Script().Drag(At(12, 10), At(2, 4)));
  EXPECT_EQ(Selection(), Box(2, 4, 13, 11));
}

TEST_P(BoxSelectToolTest, RubberBandShowsWhileDraggingInRubberColour)
{
  Host().m_crRubber = 0x123456;
  m_bench.Start<CMarqueeTool>(603);
  m_bench.Play(Script().Down(At(2, 2).x, At(2, 2).y).Move(At(6, 5).x, At(6, 5).y));
  const std::vector<CANVASOP> shown = m_bench.Canvas().ShowsNow();
  ASSERT_EQ(shown.size(), 4u) << m_bench.Canvas().Dump();
  for (const CANVASOP& op : shown)
  {
    EXPECT_EQ(op.rop, HARNESS_R2_XORPEN);
    EXPECT_EQ(op.colour, 0x123456u);
  }
  EXPECT_EQ(Host().Canvas().OpenDCs(), 0);
  m_bench.Play(Script().Up(At(6, 5).x, At(6, 5).y));
  EXPECT_TRUE(m_bench.Canvas().Clean());
}

TEST_P(BoxSelectToolTest, BoxOverTwiceTheLayerIsRefused)
{
  Host().SetSelection(MakeMask({"#"}), {1, 1, 2, 2});
  m_bench.Start<CMarqueeTool>(603);
  // 33 pixels wide from pixel -16: more than twice 16.
  m_bench.Play(Script().Shift().Drag(At(-16, 0), At(16, 2)));
  EXPECT_EQ(Host().m_messages, std::vector<int>{35});
  EXPECT_EQ(Selection(), Box(1, 1, 2, 2));
  EXPECT_TRUE(m_bench.Canvas().Clean());
  // Up to twice the width is taken, the part off the layer included.
  Host().m_messages.clear();
  const int right = GetParam() == 1 ? 23 : 22; // 32 wide where a pixel can be hit, else 31
  m_bench.Play(Script().Drag(At(-8, 0), At(right, 2)));
  EXPECT_TRUE(Host().m_messages.empty());
  const RECT r = Host().SelectionRect();
  EXPECT_EQ((std::vector<LONG>{r.left, r.right}), (std::vector<LONG>{-8, right + 1}));
}

TEST_P(BoxSelectToolTest, EllipseSubtractIsOnePixelSmallerThanAdd)
{
  // Added to an empty corner and subtracted from a full layer with the same
  // drag: the subtracted ellipse is the one of a box one pixel narrower and
  // shorter.
  const POINT from = At(2, 2), to = At(12, 10);
  const RECT box = {2, 2, 13, 11};
  auto expected = [&](int shrink) {
    auto mask = MakeShapeMask({0, 0, 16, 16});
    const BOOL region = g_paintContext.SetRegionValid(FALSE); // not clipped by the selection
    g_paintContext.FillEllipse(mask.get(), 0, box.left, box.top, box.right - shrink, box.bottom - shrink);
    g_paintContext.SetRegionValid(region);
    return MaskRows(*mask);
  };
  Host().SetSelection(MakeMask({"#"}), {15, 15, 16, 16});
  m_bench.Start<CEllipseSelectTool>(604);
  m_bench.Play(Script().Shift().Drag(from, to));
  Rows added = expected(0);
  added[15][15] = '#';
  EXPECT_EQ(Selection(), added);

  Host().SetSelection(MakeMask(Rows(16, std::string(16, '#'))), {0, 0, 16, 16});
  m_bench.Play(Script().Ctrl().Drag(from, to));
  Rows subtracted = expected(1);
  for (std::string& row : subtracted)
    for (char& c : row)
      c = c == '#' ? '.' : '#';
  EXPECT_EQ(Selection(), subtracted);
  EXPECT_TRUE(Host().m_status.empty()); // the ellipse tool shows no status
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

// A selection changes no pixel of the layer, so a hidden active layer is
// selected like a shown one: no refusal, no box.
TEST_P(BoxSelectToolTest, HiddenActiveLayerIsSelectedWithoutTheVisibilityBox)
{
  Host().SetLayerVisible(0, false);
  m_bench.Start<CMarqueeTool>(603);
  m_bench.Play(Script().Drag(At(2, 4), At(12, 10)));
  EXPECT_EQ(Selection(), Box(2, 4, 13, 11));
  EXPECT_EQ(Host().m_nVisibilityChecks, 0);
  EXPECT_TRUE(Host().m_messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Zooms, BoxSelectToolTest, ::testing::Values(1, 2, -2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param < 0 ? "Reduced" + std::to_string(-param.param)
                                                  : "Zoom" + std::to_string(param.param);
                         });

TEST(BoxStatusTextTest, UnitsAndSigns)
{
  EXPECT_EQ(BoxStatusText(0, 0, 300, 150, 300, 0x11), "TL(0.0, 0.0), BR(25.4, 12.7), w=25.4, h=12.7 mm");
  EXPECT_EQ(BoxStatusText(0, 0, 300, 150, 300, 2), "TL(0.00, 0.00), BR(2.54, 1.27), w=2.54, h=1.27 cm");
  EXPECT_EQ(BoxStatusText(0, 0, 300, 150, 300, 3), "TL(0.000, 0.000), BR(1.000, 0.500), w=1.000, h=0.500 inch");
  EXPECT_EQ(BoxStatusText(9, 8, 2, 3, 300, 0x10), "TL(9,8), BR(2,3), w=-7.0, h=-5.0 pixels");
}

TEST(MarqueeStatusTest, MillimetresOfA300DpiLayerDuringTheDrag)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 400, 200);
  bench.SetLayers({layer.get()});
  bench.Host().SetView(1, 200, 100, 400, 200);
  bench.App().m_nUnits = 0x11;
  bench.App().m_bRegionValid = TRUE;
  bench.Start<CMarqueeTool>(603);
  const POINT a = bench.Host().ClientOf(0, 0), b = bench.Host().ClientOf(300, 150);
  bench.Play(Script().Down(a.x, a.y).Move(b.x, b.y));
  EXPECT_EQ(bench.Host().Status(), "TL(0.0, 0.0), BR(25.4, 12.7), w=25.4, h=12.7 mm");
  bench.Play(Script().Up(b.x, b.y));
  EXPECT_TRUE(bench.Canvas().Clean());
}

// The outline process pushes the rectangle or lasso tool and reads the
// selection when it ends.
class CFakeOutlineProcess : public CPaintTool
{
public:
  void OnSubToolDone(int result) override { m_nDone.push_back(result); }
  std::vector<int> m_nDone;
};

TEST(MarqueeSubToolTest, EscAndSpaceReturnToTheOutlineProcessOnlyAsSubTool)
{
  CToolBench bench;
  auto layer = MakeFixture(8, 8, 8);
  bench.SetLayers({layer.get()});
  auto* process = bench.Start<CFakeOutlineProcess>(0);
  for (UINT key : {27u, 32u})
  {
    bench.Host().ClearSelection(); // else the press would move the last one
    g_paintContext.PushTool(new CMarqueeTool);
    bench.App().m_bRegionValid = TRUE;
    bench.Play(Script().Drag(bench.Host().ClientOf(1, 1), bench.Host().ClientOf(3, 2)).Key(key));
    EXPECT_EQ(g_paintContext.m_pTool, process);
    EXPECT_EQ(bench.Host().SelectionRect().right, 4);
  }
  EXPECT_EQ(process->m_nDone, (std::vector<int>{27, 32})); // the ending keys
  // Chosen from the main frame, Esc does nothing.
  auto* marquee = bench.Start<CMarqueeTool>(603);
  bench.Play(Script().Key(27));
  EXPECT_EQ(g_paintContext.m_pTool, marquee);
}

} // namespace
