// The mirror tool driven as the view drives it, at zoom 1, 2 and -2: axis
// and direction rules, colour picks, sizing with the right button, status
// texts, applying in a region and about a pivot, and the marker.
#include "adjust/MirrorTool.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tests/adjust/AdjustTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{


// Runs CMirrorTool on a 160 x 120 RGB layer through scripted mouse and key input, once for each
// zoom in the parameter. The constructor gives the bench the layer and the view; Start then
// creates the tool and clicks, so that the tool takes that layer. Positions are written in image
// coordinates and converted by At, which is why the same expected numbers hold at every zoom.
// Results are read from the tool's settings, the host's status and messages, or the layer's bytes.
class MirrorToolTest : public ::testing::TestWithParam<int>
{
protected:
  MirrorToolTest()
  {
    m_layer = MakeKindFixture(LayerKind::Rgb, 160, 120);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(GetParam(), 80, 60);
  }
  // A destructor body runs before the members are destroyed, so the tool goes while the bench and
  // the layer still exist. Some tests have already deleted it by then.
  ~MirrorToolTest() override { g_paintContext.DeleteCurrentTool(); }
  POINT At(int x, int y) { return m_bench.Host().ClientOf(x, y); }
  CToolHost& Host() { return m_bench.Host(); }
  CMirrorTool* Start()
  {
    auto* tool = m_bench.Start<CMirrorTool>(32905);
    const POINT p = At(40, 40);
    m_bench.Play(Script().Click(p).Move(p.x, p.y)); // takes the layer
    return tool;
  }

  CToolBench m_bench;
  // Owned here; the bench gets only the raw pointer.
  std::unique_ptr<CTiledImage> m_layer;
};

TEST_P(MirrorToolTest, AxesChooseAndLimitTheDirections)
{
  CMirrorTool* tool = Start();
  // Choose itself must ignore a disabled choice, so the direction stays DOWN.
  tool->Choose(6); // ">" is disabled with the horizontal axis
  EXPECT_EQ(tool->m_set.nDirection, MIRROR_DOWN);
  tool->Choose(1);
  EXPECT_EQ(tool->m_set.nDirection, MIRROR_RIGHT);
  EXPECT_FALSE(tool->IsChoiceEnabled(4));
  EXPECT_FALSE(tool->IsChoiceEnabled(5));
  EXPECT_TRUE(tool->IsChoiceEnabled(7));
  tool->Choose(7);
  EXPECT_EQ(tool->m_set.nDirection, MIRROR_LEFT);
  tool->Choose(2); // the diagonals keep the direction
  EXPECT_EQ(tool->m_set.nDirection, MIRROR_LEFT);
  // LEFT came through the diagonals unchanged, but axis 0 does not allow it, so it is replaced by
  // DOWN.
  tool->Choose(0);
  EXPECT_EQ(tool->m_set.nDirection, MIRROR_DOWN);
  EXPECT_FALSE(tool->IsChoiceEnabled(6));
  EXPECT_FALSE(tool->IsChoiceEnabled(7));
}

TEST_P(MirrorToolTest, PicksListAtMostThirtyColoursWithoutDuplicates)
{
  CMirrorTool* tool = Start();
  // Greys 0x000000 to 0x1D1D1D fill the 30 places; the last two find the list full and are
  // dropped.
  for (int i = 0; i < 32; ++i)
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x010101 * i, -1);
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x030303, -1); // listed already
  EXPECT_EQ(tool->m_set.nColors, 30);
  // Removing the black in cell 0 moves the others up, so 29 colours occupy cells 0 to 28 and cell
  // 29 is just past the end.
  tool->ClickStripCell(0);
  EXPECT_EQ(tool->m_set.nColors, 29);
  EXPECT_EQ(tool->m_set.aColors[0].cr, 0x010101u);
  tool->ClickStripCell(29); // beyond the last cell
  EXPECT_EQ(tool->m_set.nColors, 29);
  // One place is free now, so a count still at 29 shows that the duplicate was refused, not that
  // the limit was hit.
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x030303, -1);
  EXPECT_EQ(tool->m_set.nColors, 29);
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0xABCDEF, -1);
  EXPECT_EQ(tool->m_set.nColors, 30);
  // The pen bar's opacity follows.
  m_bench.App().m_nPenOpacity = 40;
  tool->OnNotify(TOOL_NOTIFY_OPACITY, 40, 40);
  EXPECT_EQ(tool->m_set.nOpacity, 40);
}

TEST_P(MirrorToolTest, RightButtonSizesOrTogglesTheEllipse)
{
  CMirrorTool* tool = Start();
  const POINT p = At(50, 50), q = At(60, 56);
  // The drag adds its distance in image pixels to the starting 30 x 30: 30 + 10 = 40 wide, 30 + 6
  // = 36 high.
  m_bench.Play(Script().Move(p.x, p.y).RDown(p.x, p.y).Move(q.x, q.y).RUp(q.x, q.y));
  EXPECT_EQ(tool->m_nWidth, 40);
  EXPECT_EQ(tool->m_nHeight, 36);
  EXPECT_FALSE(tool->m_set.bEllipse); // a drag does not toggle
  const POINT small = At(0, 0);
  // Dragging back by (-60, -56) would give 40 - 60 and 36 - 56, both negative, so each side stops
  // at the minimum of 3.
  m_bench.Play(Script().RDown(q.x, q.y).Move(small.x, small.y).RUp(small.x, small.y));
  EXPECT_EQ(tool->m_nWidth, 3);
  EXPECT_EQ(tool->m_nHeight, 3);
  tool->Choose(2);
  m_bench.Play(Script().RDown(small.x, small.y).Move(q.x, q.y).RUp(q.x, q.y));
  EXPECT_EQ(tool->m_nWidth, tool->m_nHeight); // square for the diagonals
  // Press and release at the same point is what counts as a toggle.
  m_bench.Play(Script().RDown(q.x, q.y).RUp(q.x, q.y));
  EXPECT_TRUE(tool->m_set.bEllipse);
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(MirrorToolTest, StatusShowsTheRegionAClickWouldGive)
{
  CMirrorTool* tool = Start();
  const POINT p = At(100, 50);
  m_bench.Play(Script().Move(p.x, p.y));
  // The pointer is the lower right corner of the 30 x 30 region: 100 - 30 = 70, 50 - 30 = 20, with
  // the centre (85,35) between them.
  EXPECT_EQ(Host().Status(), "(70,20), (85,35), (100,50)");
  tool->m_set.bFullImage = TRUE;
  const POINT r = At(102, 50);
  m_bench.Play(Script().Move(r.x, r.y));
  // With the full image there is no region, so only the pivot under the pointer is shown.
  EXPECT_EQ(Host().Status(), "(102,50)");
}

TEST_P(MirrorToolTest, DoubleClickMirrorsTheRegionAsTheOperationDoes)
{
  auto expected = MakeKindFixture(LayerKind::Rgb, 160, 120);
  m_bench.SetLayers({expected.get()});
  MIRROROPTIONS o;
  o.bSoftCapable = TRUE;
  // The reference result: the same fixture mirrored directly, about row 35, the middle of rows 20
  // to 50.
  ASSERT_TRUE(MirrorHorizontal(expected.get(), MIRROR_DOWN, RECT{70, 20, 100, 50}, 35, o));
  m_bench.SetLayers({m_layer.get()});
  // Set again after the layers change and before At converts the position below.
  m_bench.SetView(GetParam(), 80, 60);
  Start();
  const POINT p = At(100, 50);
  m_bench.Play(Script().Move(p.x, p.y).DblClk(p.x, p.y));
  EXPECT_EQ(ImageBytes(*m_layer), ImageBytes(*expected));
  g_paintContext.DeleteCurrentTool();
  EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
}

TEST_P(MirrorToolTest, PivotOutsideTheImageIsAPointError)
{
  CMirrorTool* tool = Start();
  tool->m_set.bFullImage = TRUE;
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  // A repaint parks the position outside the image.
  m_bench.Repaint();
  m_bench.Play(Script().Key(kSpace));
  // The list is compared whole: Start raised no message and the refused Space raised exactly one.
  EXPECT_EQ(Host().m_messages, (std::vector<int>{32}));
  EXPECT_EQ(ImageBytes(*m_layer), before);
  // About pivot row 70 of 120: rows 69 .. 20 land on 70 .. 119.
  const POINT p = At(10, 70);
  m_bench.Play(Script().Move(p.x, p.y).Key(kSpace));
  DWORD a = 0, b = 0;
  // Only the pivot's row matters for a horizontal axis, so column 5 changes although the pointer
  // is at column 10.
  m_layer->GetPixelRaw(&a, 5, 69);
  m_layer->GetPixelRaw(&b, 5, 70);
  EXPECT_EQ(a, b);
  m_bench.Play(Script().Key(VK_ESCAPE));
  EXPECT_EQ(Host().CountOf("PostToolCommand 745"), 1);
}

TEST_P(MirrorToolTest, SpaceMirrorsTheLayerChosenSinceTheLastClickAndUndoRestoresIt)
{
  auto second = MakeKindFixture(LayerKind::Rgb, 160, 120);
  m_bench.SetLayers({m_layer.get(), second.get()});
  Start();
  const std::vector<BYTE> first = ImageBytes(*m_layer), other = ImageBytes(*second);
  // Chosen in the Layers panel: no click in the view.
  Host().SetActiveLayer(Host().Doc(), 1, TRUE);
  // Start's click took layer 0. Space has to use the layer active now, or the first layer would
  // change instead.
  m_bench.Play(Script().Key(kSpace));
  EXPECT_EQ(ImageBytes(*m_layer), first);
  EXPECT_NE(ImageBytes(*second), other);
  AppState().m_undo.Undo();
  EXPECT_EQ(ImageBytes(*m_layer), first);
  EXPECT_EQ(ImageBytes(*second), other);
}

TEST_P(MirrorToolTest, AHiddenLayerCannotBeMirrored)
{
  // Start() is not used here, as its click would take the layer while it is still visible.
  m_bench.Start<CMirrorTool>(32905);
  Host().SetLayerVisible(0, false);
  const POINT p = At(40, 40);
  m_bench.Play(Script().Click(p));
  EXPECT_EQ(Host().m_messages, (std::vector<int>{89}));
}

INSTANTIATE_TEST_SUITE_P(Zooms, MirrorToolTest, ::testing::Values(1, 2, -2));

} // namespace
