// The line, seed fill and palette copy tools in the running program: each
// command makes its tool with its page or dialog, a line chain and a fill
// played on the real view at 2:1 paint what the same script paints headless,
// the pages' controls edit their tools, and pictures of the pages in English
// and Chinese (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/shapes/CopyPaletteTool.h"
#include "tools/shapes/MeasureTools.h"
#include "tools/shapes/SeedFillTool.h"
#include "tools/shapes/ZLineTool.h"
#include "tools/shapes/gui/LinePages.h"
#include "tools/shapes/gui/ShapeToolPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using ViewReplay::PlayOnView;

// Returns before it touches the widget when the variable is unset, so an ordinary run shows no
// window. With a directory set, the widget is left visible after the grab.
void LineShot(QWidget& w, const std::string& name)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    return;
  // expandedTo takes the larger value in each direction: a hint of 200 x 300 becomes 280 x 300.
  w.resize(w.sizeHint().expandedTo(QSize(280, 140)));
  w.show();
  // Lets the waiting show and layout events run first, so that the grab sees the widget at its new
  // size.
  QApplication::processEvents();
  w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// Runs the tool commands in the started program that DesignFixture provides. The current tool
// lives in the global g_paintContext, so the tests look for it there after each command.
class LineCommandsTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    // The context outlives the test, so a tool left in it would reach the next one. It goes before
    // the base class takes the program down. The call must also cope with no current tool, since
    // some tests have already deleted theirs.
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
};

// Each check reads m_pTool straight after its command, because the next command puts another tool
// there. dynamic_cast gives null for a missing tool and for one of another class, so one check
// covers both.
TEST_F(LineCommandsTest, EachCommandMakesItsToolAndPage)
{
  ASSERT_TRUE(Start());
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(WritePattern("a.bmp", 8, 1)));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Frame()->SendCommand(671));
  auto* line = dynamic_cast<CZLineTool*>(g_paintContext.m_pTool);
  ASSERT_NE(line, nullptr);
  EXPECT_NE(dynamic_cast<CCmdZLineProperty*>(line->GetPage()), nullptr);
  EXPECT_TRUE(Frame()->SendCommand(650));
  auto* fill = dynamic_cast<CSeedFillTool*>(g_paintContext.m_pTool);
  ASSERT_NE(fill, nullptr);
  EXPECT_NE(dynamic_cast<CCmdFillProperty*>(fill->GetPage()), nullptr);
  EXPECT_TRUE(Frame()->SendCommand(20028));
  EXPECT_NE(dynamic_cast<CRulerTool*>(g_paintContext.m_pTool), nullptr);
  EXPECT_TRUE(Frame()->SendCommand(20016));
  EXPECT_NE(dynamic_cast<CHandMoveTool*>(g_paintContext.m_pTool), nullptr);
  EXPECT_TRUE(Frame()->SendCommand(32940));
  auto* copy = dynamic_cast<CCopyPaletteTool*>(g_paintContext.m_pTool);
  ASSERT_NE(copy, nullptr);
  // A show that still waits in the event queue is handled here, before the windows are searched.
  QApplication::processEvents();
  // The dialog is looked for among the application's windows and not asked of the tool, so the
  // search itself cannot be what brings it up.
  bool shown = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = dynamic_cast<CCmdCopyPaletteDlg*>(w))
      shown = shown || dlg->isVisible();
  EXPECT_TRUE(shown) << "the copy palette dialog shows on its own";
}

// The content follows the pointer, so a drag to the right lowers the horizontal scroll position:
// 200 - 100 = 100. The drag stays at y = 60, so the vertical position must remain 150.
TEST_F(LineCommandsTest, HandMoveDragScrollsTheRealViewWithTheContent)
{
  ASSERT_TRUE(Start());
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(WritePattern("hand.bmp", 8, 3, 400, 300)));
  ASSERT_NE(view, nullptr);
  view->SetZoom(1);
  // The start lies away from the left edge, which leaves the drag 100 pixels to scroll back.
  view->SetScrollPositions(200, 150);
  QApplication::processEvents();
  // Switched on before the tool exists, so the last check can tell whether the drag gave the
  // setting back.
  m_app->m_bShowRuler = TRUE;
  EXPECT_TRUE(Frame()->SendCommand(20016));
  ASSERT_NE(dynamic_cast<CHandMoveTool*>(g_paintContext.m_pTool), nullptr);
  PlayOnView(view, Script().Drag({50, 60}, {150, 60}, 4));
  EXPECT_EQ(view->GetGeometry().hpos, 100) << "100 pixels to the right at 1:1";
  EXPECT_EQ(view->GetGeometry().vpos, 150);
  EXPECT_TRUE(m_app->m_bShowRuler) << "the rulers come back after the drag's repaints";
}

// What a script played on the real view leaves for the headless run.
void SetLinePen(CAppState& app)
{
  // Both runs take their pen from here. A difference in width or colour would make the painted
  // bytes differ even if the tools worked alike.
  app.m_nPenWidth = 3;
  app.m_nForeIndex = 201;
  app.m_crForeColor = 0x3050F0;
}

// The tool of the command on a fresh view of the file at 2:1: clicks at the
// layer points (each after a move there when chain is set), then Esc.
template <class T>
VIEWRUN RunOnView(CMainFrame* frame, COstrelDoc* doc, const std::string& file, UINT command,
                  const std::vector<POINT>& layerPoints, bool chain, CAppState& app)
{
  VIEWRUN out;
  out.file = file;
  COstrelView* view = ViewReplay::ShowView(frame, doc);
  // The result then has an empty "after", which the calling test takes as a failed run.
  if (!view)
    return out;
  // Zoom and scroll must be final before MatchView copies them, because the client points of the
  // script are worked out from that copy.
  view->SetZoom(2);
  view->SetScrollPositions(30, 24);
  QApplication::processEvents();
  CTiledImage* layer = view->GetActiveLayer();
  // Serves for its coordinate conversion: once matched to the view, ClientOf turns a layer point
  // into the client point where the view shows it.
  CToolHost fake;
  ViewReplay::MatchView(fake, view, layer);
  for (const POINT& p : layerPoints)
  {
    const POINT c = fake.ClientOf(p.x, p.y);
    // The pointer reaches the point before the button goes down, so the tool sees a move between
    // two clicks of the chain.
    if (chain)
      out.script.Move(c.x, c.y);
    out.script.Click(c);
  }
  out.script.Key(27);
  // Geometry and bytes are taken before the tool is made. They are the state from which the
  // headless run has to start.
  out.geo = view->GetGeometry();
  out.before = ImageBytes(*layer);
  // The pen is set before the command, in the same order as in RunHeadless, so that both tools
  // start with it.
  SetLinePen(app);
  EXPECT_TRUE(frame->SendCommand(command));
  EXPECT_NE(dynamic_cast<T*>(g_paintContext.m_pTool), nullptr);
  PlayOnView(view, out.script);
  // Read while the tool still exists, as RunHeadless does, so both results are taken at the same
  // stage.
  out.after = ImageBytes(*layer);
  g_paintContext.DeleteCurrentTool();
  return out;
}

// The same script headless on a fresh load of the file.
template <class T> std::vector<BYTE> RunHeadless(UINT command, const VIEWRUN& run)
{
  CToolBench bench;
  CTiledImage layer;
  // The first run painted the layer in memory, so the file should still hold the plain pattern.
  // The comparison with run.before confirms it.
  layer.LoadFile(run.file.c_str());
  EXPECT_EQ(ImageBytes(layer), run.before) << "both start from the same layer";
  bench.SetLayers({&layer});
  // The script holds client points, so zoom, scroll and window size must equal the view's or the
  // clicks would land on other layer pixels.
  bench.SetView(run.geo.nZoom, run.geo.hpos, run.geo.vpos, run.geo.cx, run.geo.cy);
  SetLinePen(bench.App());
  bench.Start<T>(command);
  bench.Play(run.script);
  EXPECT_TRUE(bench.Canvas().Clean());
  std::vector<BYTE> painted = ImageBytes(layer);
  // The tool sits in the global context and would otherwise outlive the local bench and layer it
  // worked on.
  g_paintContext.DeleteCurrentTool();
  return painted;
}

// Both view runs come first, then the program is taken down, then both headless runs follow. The
// order matters because the two sides cannot share the tile memory.
TEST_F(LineCommandsTest, LineChainAndFillOnTheViewAtTwoToOnePaintAsHeadless)
{
  ASSERT_TRUE(Start());
  // Stored before the first command, since a tool can pick up at its start just what the profile
  // holds by then.
  WriteProfileInt("PenZLine", "m_bStraight", 1);
  const std::string lineFile = WritePattern("line.bmp", 8, 2, 60, 50);
  const std::string fillFile = WritePattern("fill.bmp", 8, 0, 60, 50);
  // Three clicks give two joined lines, (10,10) to (40,12) to (35,40), all inside the 60 x 50
  // picture.
  const VIEWRUN line =
      RunOnView<CZLineTool>(Frame(), Open(lineFile), lineFile, 671, {{10, 10}, {40, 12}, {35, 40}}, true, *m_app);
  const VIEWRUN fill = RunOnView<CSeedFillTool>(Frame(), Open(fillFile), fillFile, 650, {{20, 20}}, false, *m_app);
  ASSERT_FALSE(line.after.empty());
  ASSERT_FALSE(fill.after.empty());
  // Without these two checks, a tool that painted nothing on either side would pass the comparison
  // below.
  EXPECT_NE(line.after, line.before);
  EXPECT_NE(fill.after, fill.before);
  EXPECT_EQ(line.geo.nZoom, 2);
  // The harness starts fresh tile memory: the program's documents go first.
  m_app->CloseAllDocuments(TRUE);
  // Frame() and the views must not be used from here on. The two runs hold their own copies of
  // script, geometry and bytes, so they stay valid.
  m_app.reset();
  // Compared inside EXPECT_TRUE, so a failure prints the message and not two long byte lists.
  EXPECT_TRUE(RunHeadless<CZLineTool>(671, line) == line.after) << "the line: view and harness paint alike";
  EXPECT_TRUE(RunHeadless<CSeedFillTool>(650, fill) == fill.after) << "the fill: view and harness paint alike";
}

// --- Pages ------------------------------------------------------------------------------

class LinePagesTest : public ::testing::Test
{
protected:
  // Page factories are global: registered here so that GetPage can deliver the Qt pages, and
  // cleared again in TearDown.
  void SetUp() override { RegisterShapeToolPages(); }
  void TearDown() override
  {
    // TearDown runs before the members are destroyed, so the tool goes while m_bench still exists.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    // The picture test ends in Chinese, and the language is shared by the whole process.
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  CToolBench m_bench;
};

TEST_F(LinePagesTest, StripNarrowerThanItsColoursHitsEachOfThem)
{
  auto layer = MakeFixture(24, 8, 8);
  m_bench.SetLayers({layer.get()});
  auto* tool = m_bench.Start<CSeedFillTool>(650);
  auto* page = dynamic_cast<CCmdFillProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  // The red value equals the index, so the entry left at the end of the list can be recognised
  // after the click.
  for (int i = 0; i < 30; ++i)
    tool->m_settings.AddBoundary(RGB(i, 0, 0), i, false);
  page->m_pStrip->setFixedWidth(20); // 30 colours in 20 pixels: less than one pixel a cell
  // Starting at -1 makes the first comparison demand an entry of 0 or more. Twenty pixels can name
  // at most 20 of the 30 entries, so the loop checks order and range, and the last entry is
  // checked on its own.
  int last = -1;
  for (int x = 0; x < 20; ++x)
  {
    const int k = page->m_pStrip->EntryAt(x);
    EXPECT_GE(k, last) << x;
    EXPECT_LT(k, 30) << x;
    last = k;
  }
  // The right end must reach the last colour. Plain scaling by the left edge, 19 * 30 / 20, would
  // stop at 28.
  EXPECT_EQ(page->m_pStrip->EntryAt(19), 29);
  // The click takes entry 29 out of the list: 29 colours remain, and the last is number 28 with
  // red 28.
  QTest::mouseClick(page->m_pStrip, Qt::LeftButton, {}, QPoint(19, 5));
  EXPECT_EQ(tool->m_settings.nBoundaryCount, 29);
  EXPECT_EQ(tool->m_settings.aBoundary[28].cr, RGB(28, 0, 0));
  // The tolerance is read only while the list is empty; Reset empties it.
  EXPECT_FALSE(page->m_pTolerance->isEnabled());
  page->m_pReset->click();
  EXPECT_EQ(tool->m_settings.nBoundaryCount, 0);
  EXPECT_TRUE(page->m_pTolerance->isEnabled());
  page->m_pTolerance->setValue(17);
  EXPECT_EQ(tool->m_settings.nTolerance, 17);
}

TEST_F(LinePagesTest, StraightBoxSetsTheMode)
{
  auto layer = MakeFixture(8, 8, 8);
  m_bench.SetLayers({layer.get()});
  auto* tool = m_bench.Start<CZLineTool>(671);
  auto* page = dynamic_cast<CCmdZLineProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  // Checked first because a click toggles the box: the false below then proves a change and not a
  // starting value.
  EXPECT_TRUE(page->m_pStraight->isChecked());
  page->m_pStraight->click();
  EXPECT_FALSE(tool->m_bStraight);
}

TEST_F(LinePagesTest, CopyDialogRefusesStartOutsideTheRangeAndCopiesOtherwise)
{
  auto a = MakeFixture(8, 4, 4), b = MakeFixture(8, 4, 4);
  a->m_pszTitle = "alpha";
  b->m_pszTitle = "beta";
  m_bench.SetLayers({a.get(), b.get()});
  auto* tool = m_bench.Start<CCopyPaletteTool>(32940);
  // Has to exist before a click can raise a message box; m_boxes then lists the boxes for the
  // checks.
  CToolDialogs dialogs;
  auto* dlg = dynamic_cast<CCmdCopyPaletteDlg*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(dlg->m_pCopy->isEnabled());
  // A click takes the active layer, the first one as source and the second as target, so the
  // active layer is changed between them.
  m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), 0, FALSE);
  m_bench.Play(Script().Click({0, 0}));
  m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), 1, FALSE);
  m_bench.Play(Script().Click({0, 0}));
  EXPECT_EQ(dlg->m_pSourceBox->title(), "Source: alpha");
  EXPECT_EQ(dlg->m_pTargetBox->title(), "Target: beta");
  EXPECT_TRUE(dlg->m_pCopy->isEnabled());
  // 300 lies above 255, so the dialog must answer with one box and post no command.
  dlg->m_pStart->setText("300");
  dlg->m_pCopy->click();
  ASSERT_EQ(dialogs.m_boxes.size(), 1u);
  EXPECT_EQ(dialogs.m_boxes[0].text, "Please enter an integer between 0 and 255.");
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 0);
  // The range 250 to 255 has six colours, but from 253 the target has room for three: 253, 254 and
  // 255. The checks look at the first of them.
  dlg->m_pStart->setText("250");
  dlg->m_pEnd->setText("255");
  dlg->m_pTargetStart->setText("253");
  // A copy of the source colour, taken before the button is pressed.
  const RGBQUAD want = a->m_pPalette[250];
  dlg->m_pCopy->click();
  EXPECT_EQ(b->m_pPalette[253].rgbRed, want.rgbRed);
  EXPECT_EQ(b->m_pPalette[253].rgbGreen, want.rgbGreen);
  // Still one in total, so the refused attempt added nothing.
  EXPECT_EQ(m_bench.Host().CountOf("PostToolCommand 745"), 1);
}

TEST_F(LinePagesTest, PicturesInEnglishAndChinese)
{
  auto a = MakeFixture(8, 4, 4), b = MakeFixture(8, 4, 4);
  a->m_pszTitle = "design1";
  b->m_pszTitle = "design2";
  m_bench.SetLayers({a.get(), b.get()});
  const struct
  {
    int language;
    const char* name;
  } languages[] = {{LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}};
  for (const auto& l : languages)
  {
    // The language is set before the tools start, so that their pages are built with its strings.
    SetStringLanguage(l.language);
    auto* line = m_bench.Start<CZLineTool>(671);
    auto* linePage = dynamic_cast<CCmdZLineProperty*>(line->GetPage());
    ASSERT_NE(linePage, nullptr);
    // Without a parent the page is a window of its own, which LineShot can size freely. Qt hides a
    // widget when its parent changes, and LineShot shows it again.
    linePage->setParent(nullptr);
    LineShot(*linePage, std::string("page150_") + l.name);

    auto* fill = m_bench.Start<CSeedFillTool>(650);
    // The colours run from (0, 255, 90) at i = 0 to (200, 95, 90) at i = 4, so neighbouring cells
    // are easy to tell apart.
    for (int i = 0; i < 5; ++i)
      fill->m_settings.AddBoundary(RGB(i * 50, 255 - i * 40, 90), i, false);
    auto* fillPage = dynamic_cast<CCmdFillProperty*>(fill->GetPage());
    ASSERT_NE(fillPage, nullptr);
    // The colours went straight into the settings, so the page has to be told to read them again.
    fillPage->RefreshControls();
    fillPage->setParent(nullptr);
    LineShot(*fillPage, std::string("page181_") + l.name);

    auto* copy = m_bench.Start<CCopyPaletteTool>(32940);
    // Two clicks fill both source and target. The active layer is not changed between them, so
    // both name the same one.
    m_bench.Play(Script().Click({0, 0}).Click({0, 0}));
    auto* dlg = dynamic_cast<CCmdCopyPaletteDlg*>(copy->GetDialog());
    ASSERT_NE(dlg, nullptr);
    LineShot(*dlg, std::string("dialog237_") + l.name);
  }
}
} // namespace
