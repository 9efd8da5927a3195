// The hue-band and colour-range tools in the tool harness: their hooks as
// the design view calls them, at zoom 1 and 2, with the screen left clean.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "separation/RangeSeparate.h"
#include "separation/HueBandSeparate.h"
#include "separation/gui/RangeSeparateDlg.h"
#include "separation/gui/HueBandSeparateDlg.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/shapes/GetSeedColorTool.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Each test gets its own bench, which plays mouse scripts to the tool and records what the host
// and canvas were asked to do: cursors, tones, visible layer lists and frames drawn.
class HueRangeToolsTest : public ::testing::Test
{
protected:
  int DragFramesShown()
  {
    // ShowsNow lists what is on the canvas at this moment, so a frame that has been erased is not
    // counted.
    const std::vector<CANVASOP> shown = m_bench.Canvas().ShowsNow();
    return static_cast<int>(
      std::count_if(shown.begin(), shown.end(), [](const CANVASOP& op) { return op.kind == CANVASOP::DragFrame; }));
  }

  // The preview the view would show: its composed buffer with the
  // headless preview over it.
  template <class Preview>
  std::vector<BYTE> HeadlessPreview(Preview preview)
  {
    // The callable gets the buffer by reference and paints over it in place; the bytes are read
    // only afterwards. A tool's own preview must equal this result byte for byte.
    CDisplayBuffer shown = m_bench.Compose();
    preview(shown);
    return shown.Bytes();
  }

  // Events are processed after the click, so callers can check at once that the tool has gone.
  static void Cancel(QWidget* dlg)
  {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Cancel"))
        b->click();
    QApplication::processEvents();
  }

  CToolBench m_bench;
};

TEST_F(HueRangeToolsTest, ColourRangePicksInTheViewAtEachZoom)
{
  auto layer = MakeFixture(24, 24, 20);
  auto other = MakeFixture(24, 24, 20);
  m_bench.SetLayers({layer.get(), other.get()});
  CToolHost& host = m_bench.Host();
  // Recorded before a tool starts; each pick has to bring the view back to exactly this list.
  const std::vector<int> shownBefore = host.GetVisibleLayerList(host.View());
  for (int zoom : {1, 2})
  {
    SCOPED_TRACE(zoom);
    // The layer points used below stay the same at both zooms; ClientOf turns them into window
    // points for the current view.
    m_bench.SetView(zoom, 12, 10);
    auto* tool = m_bench.Start<CRangeSeparateTool>(20008);
    CRangeSeparateDlg* dlg = tool->Dialog();

    // The pick cursor over the pick area only; a press outside beeps.
    const POINT inside = host.ClientOf(3, 5), edge = host.ClientOf(0, 5);
    m_bench.Play(Script().Move(inside.x, inside.y));
    EXPECT_EQ(host.Cursor(), CRangeSeparateTool::kPickCursor);
    m_bench.Play(Script().Move(edge.x, edge.y));
    EXPECT_NE(host.Cursor(), CRangeSeparateTool::kPickCursor);
    m_bench.Play(Script().Click(edge));
    // Reading the last tone needs a non-empty list, hence the fatal assertion.
    ASSERT_FALSE(host.m_tones.empty());
    EXPECT_EQ(host.m_tones.back(), std::make_pair(3000, 150));
    // The values still equal a default-constructed set, so the press on the edge picked nothing.
    EXPECT_EQ(dlg->m_values, RANGESEPARATION{});

    // A drag shows the pick rectangle, which outlives a repaint of the
    // view, and only the active layer while it lasts.
    const POINT a = host.ClientOf(4, 3), b = host.ClientOf(10, 8);
    // No release is played yet, which keeps the pick in progress while the layer list and the
    // frame are checked.
    m_bench.Play(Script().Down(a.x, a.y).Move(b.x, b.y));
    EXPECT_EQ(host.m_visibleHistory.back(), std::vector<int>{0});
    EXPECT_EQ(DragFramesShown(), 1);
    m_bench.Repaint();
    EXPECT_EQ(DragFramesShown(), 1) << m_bench.Canvas().Dump();
    m_bench.Play(Script().Up(b.x, b.y));

    COLORREF mean = 0;
    // The expected centre comes straight from the layer's pixels between the same two corners, so
    // it does not depend on the zoom or on the mouse path.
    ASSERT_TRUE(AverageLayerColor(*layer, {4, 3}, {10, 8}, &mean));
    RANGESEPARATION want;
    // Starting from default values is right because this pass opened a new dialog and the press
    // outside left it unchanged.
    PickRangeCentre(want, mean);
    EXPECT_EQ(dlg->m_values, want);
    EXPECT_EQ(host.m_visibleHistory.back(), shownBefore);
    EXPECT_FALSE(host.m_bCapture);
    EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();

    dlg->m_pPreviewBox->setChecked(true);
    const std::vector<BYTE> expected = HeadlessPreview([&](CDisplayBuffer& d) {
      RangePreview(dlg->m_values, FALSE, d.Header(), d.Palette(), d.Bits());
    });
    EXPECT_EQ(m_bench.RenderPreview().Bytes(), expected);
    // Without this check the comparison above would also pass if neither preview changed a pixel.
    EXPECT_NE(expected, m_bench.Compose().Bytes()) << "the preview changes what the view shows";

    // Ends the tool inside the loop, so the next zoom starts with a new dialog and default values.
    Cancel(dlg);
    EXPECT_EQ(g_paintContext.m_pTool, nullptr);
    EXPECT_TRUE(m_bench.Canvas().Clean());
  }
}

TEST_F(HueRangeToolsTest, ToolEndedDuringAPickGivesTheViewItsLayersBack)
{
  auto layer = MakeFixture(24, 16, 16);
  auto other = MakeFixture(24, 16, 16);
  m_bench.SetLayers({layer.get(), other.get()});
  m_bench.SetView(2, 8, 8);
  CToolHost& host = m_bench.Host();
  const std::vector<int> shownBefore = host.GetVisibleLayerList(host.View());
  m_bench.Start<CRangeSeparateTool>(20008);
  const POINT p = host.ClientOf(5, 5);
  // A press without a release: the tool holds the capture and the other layer is hidden when it is
  // deleted two lines on. Deleting it must therefore undo both.
  m_bench.Play(Script().Down(p.x, p.y));
  ASSERT_TRUE(host.m_bCapture);
  g_paintContext.DeleteCurrentTool();
  EXPECT_FALSE(host.m_bCapture);
  EXPECT_EQ(host.m_visibleHistory.back(), shownBefore);
}

// The layer list a pick hides goes back into the view it was taken from,
// even when another view is active at the release or the capture went
// elsewhere meanwhile; the other view keeps its own list.
TEST_F(HueRangeToolsTest, PickGivesTheLayersBackToItsOwnView)
{
  auto layer = MakeFixture(24, 16, 16);
  auto other = MakeFixture(24, 16, 16);
  m_bench.SetLayers({layer.get(), other.get()});
  m_bench.SetView(2, 8, 8);
  CToolHost& host = m_bench.Host();
  const int second = host.AddView(0);
  // Layer 0 is hidden while the second view is active, so the change lands in that view's list
  // only. The assertion below makes sure the two lists differ; with equal lists, a restore into
  // the wrong view would go unnoticed.
  host.SetActiveView(second);
  host.SetLayerVisible(0, false);
  host.SetActiveView(0);
  const std::vector<int> first = host.GetVisibleLayerList(host.ViewAt(0));
  const std::vector<int> own = host.GetVisibleLayerList(host.ViewAt(second));
  ASSERT_NE(first, own);
  m_bench.Start<CRangeSeparateTool>(20008);
  // The first pass activates the second view before the release, the second pass clears the
  // capture flag instead. Both must end with the same two lists.
  for (const bool captureLost : {false, true})
  {
    SCOPED_TRACE(captureLost);
    // The first pass leaves the second view active, so each pass goes back to view 0 before it
    // presses.
    m_bench.Play(Script().Activate(0));
    const POINT p = host.ClientOf(5, 5);
    m_bench.Play(Script().Down(p.x, p.y));
    // Proves that the press changed the list, so the equality after the release is a real restore.
    ASSERT_NE(host.GetVisibleLayerList(host.ViewAt(0)), first);
    if (captureLost)
      host.m_bCapture = false;
    else
      m_bench.Play(Script().Activate(second));
    m_bench.Play(Script().Up(p.x, p.y));
    EXPECT_EQ(host.GetVisibleLayerList(host.ViewAt(0)), first);
    EXPECT_EQ(host.GetVisibleLayerList(host.ViewAt(second)), own);
  }
}

TEST_F(HueRangeToolsTest, HueBandToolLeavesTheViewAloneAndPreviewsAtEachZoom)
{
  auto layer = MakeFixture(24, 24, 20);
  m_bench.SetLayers({layer.get()});
  // A copy of the pixels, against which the layer is compared after the drag and click at each
  // zoom.
  const std::vector<BYTE> pixels = ImageBytes(*layer);
  CToolHost& host = m_bench.Host();
  for (int zoom : {1, 2})
  {
    SCOPED_TRACE(zoom);
    m_bench.SetView(zoom, 12, 10);
    auto* tool = m_bench.Start<CSpectrumSeparateTool>(32968);
    CSpectrumSeparateDlg* dlg = tool->Dialog();
    // Unlike the colour-range tool, this one takes no colour from the view, so a drag and a click
    // inside the image must leave ranges, pixels and canvas as they were.
    m_bench.Play(Script().Drag(host.ClientOf(2, 2), host.ClientOf(9, 9)).Click(host.ClientOf(5, 5)));
    EXPECT_EQ(dlg->m_list.m_nRangeCount, 0) << "the view's mouse adds no range";
    EXPECT_EQ(ImageBytes(*layer), pixels);
    EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();

    // A colour picked in a panel adds its range once.
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, static_cast<int>(RGB(250, 20, 20)), 0);
    EXPECT_EQ(dlg->m_list.m_nRangeCount, 1);

    // Raises the total from the one picked range to four, so the preview is compared with several
    // ranges at work.
    dlg->OnTotal(4);
    dlg->m_pPreviewBox->setChecked(true);
    const std::vector<BYTE> expected = HeadlessPreview([&](CDisplayBuffer& d) {
      SpectrumPreview(dlg->m_list.m_aRanges, dlg->m_list.m_nRangeCount, d.Header(), d.Bits());
    });
    EXPECT_EQ(m_bench.RenderPreview().Bytes(), expected);
    EXPECT_NE(expected, m_bench.Compose().Bytes());

    Cancel(dlg);
    EXPECT_EQ(g_paintContext.m_pTool, nullptr);
    EXPECT_TRUE(m_bench.Canvas().Clean());
  }
}

} // namespace
