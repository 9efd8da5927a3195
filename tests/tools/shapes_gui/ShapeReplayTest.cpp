// A block chain dragged and an ellipse sized and painted with the mouse and
// keys over the real design view in the offscreen main window, at 2:1, paint
// what the same script fed to the tool headless through the tool harness
// paints, pixel for pixel; the view then shows what a fresh redraw shows, and
// undo gives the layer back.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/shapes/BlockTool.h"
#include "tools/shapes/EllipseTool.h"

#include <QApplication>

#include <functional>

namespace
{
using ViewReplay::PlayOnView;
using ViewReplay::Shot;

class ShapeReplayTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
  static void SetPen(CAppState& app)
  {
    app.m_nPenWidth = 3;
    app.m_nPenOpacity = 100;
    app.m_crForeColor = 0x2040E0;
    app.m_nForeIndex = 200;
  }
  // The script is made from the view and the tool the command made there.
  using ScriptFn = std::function<Script(CToolHost& fake, CPaintTool* tool)>;

  VIEWRUN RunOnView(UINT command, const ScriptFn& make)
  {
    VIEWRUN out;
    if (!Start())
      return out;
    out.file = WritePattern("shape.bmp", 24, 5, 60, 50);
    COstrelView* view = ViewReplay::ShowView(Frame(), Open(out.file));
    if (!view)
      return out;
    view->SetZoom(2);
    view->SetScrollPositions(30, 24);
    QApplication::processEvents();
    out.geo = view->GetGeometry();
    CTiledImage* layer = view->GetActiveLayer();
    CToolHost fake;
    ViewReplay::MatchView(fake, view, layer);
    SetPen(*m_app);
    EXPECT_TRUE(Frame()->SendCommand(command));
    QApplication::processEvents();
    out.script = make(fake, g_paintContext.m_pTool);
    out.before = Pixels(layer);
    PlayOnView(view, out.script);
    out.after = Pixels(layer);
    g_paintContext.DeleteCurrentTool();
    QApplication::processEvents();
    // Nothing of the feedback stays on screen once the tool ends.
    const QImage shown = Shot(view);
    view->Invalidate(TRUE);
    EXPECT_EQ(shown, Shot(view));
    m_app->m_undo.Undo();
    EXPECT_EQ(Pixels(layer), out.before) << "undo restores the layer";
    m_app->CloseAllDocuments(TRUE);
    m_app.reset();
    return out;
  }
  template <class T> std::vector<BYTE> RunHeadless(UINT command, const VIEWRUN& s)
  {
    CToolBench bench;
    CTiledImage layer;
    layer.LoadFile(s.file.c_str());
    EXPECT_EQ(Pixels(&layer), s.before) << "both start from the same layer";
    bench.SetLayers({&layer});
    bench.SetView(s.geo.nZoom, s.geo.hpos, s.geo.vpos, s.geo.cx, s.geo.cy);
    bench.App().m_undo.LoadSettings();
    SetPen(bench.App());
    bench.Start<T>(command);
    CUndoCheck check(layer);
    bench.Play(s.script);
    std::vector<BYTE> painted = Pixels(&layer);
    bench.App().m_undo.Undo();
    EXPECT_TRUE(check.Restored()) << "undo restores the layer";
    g_paintContext.DeleteCurrentTool(); // while its layer still exists
    return painted;
  }
};

TEST_F(ShapeReplayTest, BlockChainDraggedOnTheViewPaintsAsTheHeadlessChain)
{
  const VIEWRUN s = RunOnView(690, [](CToolHost& fake, CPaintTool*) {
    Script script;
    const POINT path[] = {{20, 20}, {24, 22}, {30, 25}, {37, 30}, {45, 33}, {52, 40}};
    for (const POINT& p : path)
    {
      const POINT c = fake.ClientOf(static_cast<int>(p.x), static_cast<int>(p.y));
      if (&p == path)
        script.Down(static_cast<int>(c.x), static_cast<int>(c.y));
      else
        script.Move(static_cast<int>(c.x), static_cast<int>(c.y));
    }
    const POINT end = fake.ClientOf(52, 40);
    return script.Up(static_cast<int>(end.x), static_cast<int>(end.y));
  });
  ASSERT_FALSE(s.after.empty());
  ASSERT_NE(s.after, s.before) << "the chain painted";
  EXPECT_TRUE(RunHeadless<CBlockTool>(690, s) == s.after) << "view and harness paint alike";
}

TEST_F(ShapeReplayTest, EllipseSizedAndPaintedOnTheViewPaintsAsTheHeadlessEllipse)
{
  const VIEWRUN s = RunOnView(32946, [](CToolHost& fake, CPaintTool* tool) {
    auto* ellipse = dynamic_cast<CEllipseTool*>(tool);
    EXPECT_NE(ellipse, nullptr);
    Script script;
    if (!ellipse)
      return script;
    const POINT c = ellipse->m_ptCenter;
    // The width handle of the 100 x 100 start lies 50 pixels right of the centre.
    const POINT h1 = fake.ImageToClient({c.x + 50, c.y});
    const POINT to = fake.ClientOf(static_cast<int>(c.x) + 20, static_cast<int>(c.y));
    return script.Move(static_cast<int>(h1.x), static_cast<int>(h1.y))
      .Down(static_cast<int>(h1.x), static_cast<int>(h1.y))
      .Move(static_cast<int>(to.x), static_cast<int>(to.y))
      .Up(static_cast<int>(to.x), static_cast<int>(to.y))
      .Key(' ');
  });
  ASSERT_FALSE(s.after.empty());
  ASSERT_NE(s.after, s.before) << "the ellipse painted";
  EXPECT_TRUE(RunHeadless<CEllipseTool>(32946, s) == s.after) << "view and harness paint alike";
}
} // namespace
