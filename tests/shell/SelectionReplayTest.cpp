// The tool harness's scripts played on a real design view in the offscreen
// main window: the harness's view mapping agrees with the view's at every
// zoom, a rectangle selection made with mouse events selects what the
// harness says, and afterwards the view shows what a fresh redraw shows (no
// rubber band left behind).
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/gui/Resources.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/BoxSelectTools.h"

#include <QApplication>
#include <QMenu>

namespace {

using ViewReplay::PlayOnView;
using ViewReplay::Shot;

class SelectionReplayTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
  COstrelView* OpenView(const std::string& path) { return ViewReplay::ShowView(Frame(), Open(path)); }
};

TEST_F(SelectionReplayTest, RectangleSelectionAgreesWithTheHarnessAndLeavesNothingOnScreen)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("replay.bmp", 24, 2, 60, 50));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  CTiledImage* layer = view->GetActiveLayer();
  // The marching ants move on their timer, never in a redraw: a tick between
  // the two pictures below would tell them apart.
  view->KillTimer(VIEW_TIMER_ID);
  for (int zoom : {1, 2, -2})
  {
    SCOPED_TRACE(zoom);
    view->SetZoom(zoom);
    view->SetScrollPositions(30, 24);
    QApplication::processEvents();
    // The harness's view with the real view's geometry maps alike.
    CToolHost fake;
    ViewReplay::MatchView(fake, view, layer);
    for (int x = 0; x < 60; x += 2)
    {
      const int y = (x * 5 / 6) & ~1; // even: at 1:2 only every second pixel can be hit
      const POINT c = fake.ClientOf(x, y);
      POINT real;
      view->ImageToClient(x, y, &real, layer);
      const POINT harness = fake.ImageToClient({x, y});
      EXPECT_EQ(harness.x, real.x);
      EXPECT_EQ(harness.y, real.y);
      POINT back;
      view->ClientToImage(static_cast<int>(c.x), static_cast<int>(c.y), &back, layer);
      EXPECT_EQ(back.x, x);
      EXPECT_EQ(back.y, y);
    }
    // A reversed drag from pixel (20, 16) to (8, 4), played as mouse events.
    doc->SetSelectionMask(nullptr, 0, 0);
    g_paintContext.DeleteCurrentTool();
    g_paintContext.m_pTool = new CMarqueeTool;
    m_app->m_bRegionValid = TRUE;
    PlayOnView(view, Script().Drag(fake.ClientOf(20, 16), fake.ClientOf(8, 4)));
    ASSERT_NE(doc->m_pSelectionMask, nullptr);
    EXPECT_EQ((std::vector<LONG>{doc->m_rcSelection.left, doc->m_rcSelection.top, doc->m_rcSelection.right,
                                 doc->m_rcSelection.bottom}),
              (std::vector<LONG>{8, 4, 21, 17}));
    const QImage after = Shot(view);
    view->Invalidate(TRUE);
    EXPECT_EQ(after, Shot(view));
  }
}

TEST_F(SelectionReplayTest, EscDuringTheOutlineTraceRemovesTheSelectionAndSaysSo)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenView(WritePattern("esc.bmp", 8, 1, 60, 50));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  g_paintContext.DeleteCurrentTool();
  g_paintContext.m_pTool = new CMarqueeTool;
  m_app->m_bRegionValid = TRUE;
  CToolHost fake;
  ViewReplay::MatchView(fake, view, view->GetActiveLayer());
  m_boxes.clear();
  {
    CEscAtStep esc(1);
    PlayOnView(view, Script().Drag(fake.ClientOf(2, 2), fake.ClientOf(30, 30)));
  }
  EXPECT_EQ(doc->m_pSelectionMask, nullptr);
  EXPECT_EQ(doc->m_nOutlinePoints, 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"User Break"});
}

TEST(SelectionPopupTest, MenuHoldsSelectSimilarAndCancelSelection)
{
  std::unique_ptr<QMenu> menu(MakePopupMenu(354, nullptr));
  ASSERT_NE(menu, nullptr);
  std::vector<UINT> ids;
  for (QAction* action : menu->actions())
    ids.push_back(action->data().toUInt());
  EXPECT_EQ(ids, (std::vector<UINT>{20034, 20036}));
  if (PictureFolder())
    SavePicturesInEachLanguage("selection_popup", [] { return std::unique_ptr<QWidget>(MakePopupMenu(354, nullptr)); });
}

} // namespace
