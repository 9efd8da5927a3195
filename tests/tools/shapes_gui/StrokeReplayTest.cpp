// A tapered stroke clicked on the real design view at 2:1 in the offscreen
// main window paints what the same script paints headless through the tool
// harness, pixel for pixel, and one Undo gives the layer back.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/shapes/StrokeTool.h"

#include <QApplication>

namespace
{
// Puts one pen into both runs and removes the tool after each test. The tool hangs on the global
// g_paintContext, which outlives the test body.
class StrokeReplayTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    // A test that stops at a failed ASSERT has not reached its own delete, so the tool goes here,
    // before the base class takes down the shell.
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
  static void SetPen(CAppState& app)
  {
    app.m_nPenWidth = 9;
    app.m_nForeIndex = 201;
    app.m_crForeColor = 0x3050F0;
  }
};

TEST_F(StrokeReplayTest, StrokeClickedAtTwoToOnePaintsAsHeadless)
{
  ASSERT_TRUE(Start());
  WriteProfileInt("Stroke", "m_type1", 3);
  const std::string file = WritePattern("stroke.bmp", 24, 3, 60, 50);
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(file));
  ASSERT_NE(view, nullptr);
  view->SetZoom(2);
  view->SetScrollPositions(30, 24);
  QApplication::processEvents();
  CTiledImage* layer = view->GetActiveLayer();
  CToolHost fake;
  ViewReplay::MatchView(fake, view, layer);
  // The clicks are image points turned into client points by the fake host, so it has to match the
  // view after zoom and scroll are set. Both runs then play the same client coordinates.
  Script script;
  script.Click(fake.ClientOf(8, 30)).Click(fake.ClientOf(30, 12)).Click(fake.ClientOf(52, 34));
  const VIEWGEOMETRY geo = view->GetGeometry();
  const std::vector<BYTE> before = ImageBytes(*layer);
  SetPen(*m_app);
  ASSERT_TRUE(Frame()->SendCommand(680));
  ASSERT_NE(dynamic_cast<CStrokeTool*>(g_paintContext.m_pTool), nullptr);
  ViewReplay::PlayOnView(view, script);
  const std::vector<BYTE> after = ImageBytes(*layer);
  g_paintContext.DeleteCurrentTool();
  EXPECT_NE(after, before);
  m_app->m_undo.Undo();
  EXPECT_EQ(ImageBytes(*layer), before) << "one Undo takes the stroke back";
  // The shell's app is closed and released before the bench brings its own.
  m_app->CloseAllDocuments(TRUE);
  m_app.reset();

  CToolBench bench;
  CTiledImage headless;
  headless.LoadFile(file.c_str());
  ASSERT_EQ(ImageBytes(headless), before);
  bench.SetLayers({&headless});
  bench.SetView(geo.nZoom, geo.hpos, geo.vpos, geo.cx, geo.cy);
  bench.App().AllocateScreenBuffer(1 << 22);
  SetPen(bench.App());
  WriteProfileInt("Stroke", "m_type1", 3);
  bench.Start<CStrokeTool>(680);
  bench.Play(script);
  EXPECT_TRUE(ImageBytes(headless) == after) << "view and harness paint the stroke alike";
  // The bench and the headless layer are locals that die before TearDown runs, so the tool must go
  // while they still exist.
  g_paintContext.DeleteCurrentTool();
}
} // namespace
