// A brush stroke dragged with the mouse over the real design view in the
// offscreen main window paints what the same stroke fed to the tool headless
// through the tool harness paints, pixel for pixel; the view then shows what
// a fresh redraw shows, and undo gives the layer back.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/SprayTool.h"
#include "tools/brushes/gui/PressurePenAdjustDlg.h"

#include <QApplication>
#include <QTimer>

#include <type_traits>

namespace {

using ViewReplay::PlayOnView;
using ViewReplay::Shot;

// What the stroke on the real view leaves for the headless run to repeat.
struct VIEWSTROKE
{
  std::string file;
  VIEWGEOMETRY geo{};
  Script script;
  std::vector<BYTE> before, after;
};

class BrushReplayTest : public DesignFixture
{
protected:
  static constexpr int kSeed = 11; // the spray's profile noise comes from the paint context's sequence

  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
  // The pen and the settings both runs start from; the pressure pen's size
  // follows the pressure by default, which paints nothing without a tablet.
  static void SetPen(CAppState& app)
  {
    app.m_nPenWidth = 9;
    app.m_nPenOpacity = 100;
    app.m_crForeColor = 0x2040E0;
    app.m_nForeIndex = 200;
    WriteProfileInt("Pencil", "bSize", 0);
  }
  // The brush command makes the pressure pen on 8-bit layers that are not a
  // colour set; an 8-bit file with a grey palette loads as one.
  template <class T> static void PrepareLayer(CTiledImage* layer)
  {
    if constexpr (std::is_same_v<T, CPencilTool>)
      layer->m_nSepType = 0;
  }
  // A curved stroke over the layer at the zoom, made through the brush's
  // command on the running program.
  template <class T> VIEWSTROKE StrokeOnView(int bits, UINT command, int zoom)
  {
    VIEWSTROKE out;
    if (!Start())
      return out;
    out.file = WritePattern("brush.bmp", bits, 5, 60, 50);
    COstrelView* view = ViewReplay::ShowView(Frame(), Open(out.file));
    if (!view)
      return out;
    view->SetZoom(zoom);
    view->SetScrollPositions(30, 24);
    QApplication::processEvents();
    out.geo = view->GetGeometry();
    CTiledImage* layer = view->GetActiveLayer();
    PrepareLayer<T>(layer);
    CToolHost fake;
    ViewReplay::MatchView(fake, view, layer);
    const POINT path[] = {{6, 10}, {9, 12}, {14, 15}, {20, 16}, {27, 14}, {33, 20},
                          {38, 29}, {44, 33}, {52, 30}, {55, 22}};
    for (const POINT& p : path)
    {
      const POINT c = fake.ClientOf(p.x, p.y);
      if (&p == path)
        out.script.Down(c.x, c.y);
      else
        out.script.Move(c.x, c.y);
    }
    const POINT end = fake.ClientOf(55, 22);
    out.script.Up(end.x, end.y);

    SetPen(*m_app);
    g_paintContext.SeedRandom(kSeed);
    EXPECT_TRUE(Frame()->SendCommand(command));
    EXPECT_NE(dynamic_cast<T*>(g_paintContext.m_pTool), nullptr) << "the command makes the brush";
    out.before = Pixels(layer);
    PlayOnView(view, out.script);
    out.after = Pixels(layer);
    // Nothing of the stroke's feedback stays on screen.
    const QImage shown = Shot(view);
    view->Invalidate(TRUE);
    EXPECT_EQ(shown, Shot(view));
    m_app->m_undo.Undo();
    EXPECT_EQ(Pixels(layer), out.before) << "undo restores the layer";
    g_paintContext.DeleteCurrentTool();
    m_app->CloseAllDocuments(TRUE);
    m_app.reset();
    return out;
  }
  // The same script played headless into a fresh load of the same file.
  template <class T> std::vector<BYTE> StrokeHeadless(UINT command, const VIEWSTROKE& s)
  {
    CToolBench bench;
    CTiledImage layer;
    layer.LoadFile(s.file.c_str());
    PrepareLayer<T>(&layer);
    EXPECT_EQ(Pixels(&layer), s.before) << "both start from the same layer";
    bench.SetLayers({&layer});
    bench.SetView(s.geo.nZoom, s.geo.hpos, s.geo.vpos, s.geo.cx, s.geo.cy);
    bench.App().m_undo.LoadSettings();
    SetPen(bench.App());
    g_paintContext.SeedRandom(kSeed);
    bench.Start<T>(command);
    CUndoCheck check(layer);
    bench.Play(s.script);
    std::vector<BYTE> painted = Pixels(&layer);
    bench.App().m_undo.Undo();
    EXPECT_TRUE(check.Restored()) << "undo restores the layer";
    return painted;
  }
  template <class T> void Compare(int bits, UINT command)
  {
    for (int zoom : {2, 1})
    {
      SCOPED_TRACE(zoom);
      const VIEWSTROKE s = StrokeOnView<T>(bits, command, zoom);
      ASSERT_FALSE(s.after.empty());
      ASSERT_NE(s.after, s.before) << "the stroke painted";
      EXPECT_EQ(s.geo.nZoom, zoom);
      EXPECT_TRUE(StrokeHeadless<T>(command, s) == s.after) << "view and harness paint alike";
    }
  }
};

TEST_F(BrushReplayTest, SoftBrushDraggedOnTheViewPaintsAsTheHeadlessStroke)
{
  Compare<CPenBrushTool>(24, 661);
}

TEST_F(BrushReplayTest, PressurePenDraggedOnTheViewPaintsAsTheHeadlessStroke)
{
  Compare<CPencilTool>(8, 661);
}

TEST_F(BrushReplayTest, SprayWithTheSequenceFixedPaintsAsTheHeadlessStrokeOnBothDepths)
{
  for (int bits : {24, 8})
  {
    SCOPED_TRACE(bits);
    Compare<CSprayTool>(bits, 32967);
  }
}

// The dialog's library leaves its menu command to the program: the started
// program enables command 20009 and runs it into the modal dialog.
TEST_F(BrushReplayTest, PressurePenAdjustCommandOpensItsDialog)
{
  ASSERT_TRUE(Start());
  QString shown;
  QObject guard; // a timer left unfired when no dialog came ends with the test
  QTimer::singleShot(0, &guard, [&] {
    auto* dlg = dynamic_cast<CPressurePenAdjustDlg*>(QApplication::activeModalWidget());
    if (dlg)
    {
      shown = dlg->windowTitle();
      dlg->reject();
    }
  });
  EXPECT_TRUE(Frame()->SendCommand(20009));
  EXPECT_FALSE(shown.isEmpty()) << "the command opened the Pressure Pen Adjust dialog";
}

} // namespace
