// The curve tools in the running program: each command makes its tool with
// its page, the radios and the list switch the mode through the tool's keys,
// the point line page replaces numbers out of range and stamps again on
// Enter, a drag curve bent on the real view at 2:1 paints what the same
// script paints headless, and pictures of the pages in English and Chinese
// (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/StringTable.h"
#include "shell/ToolCommands.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/shapes/CurveFigureTools.h"
#include "tools/shapes/CurveTool.h"
#include "tools/shapes/DottedLineTool.h"
#include "tools/shapes/ParallelLineTool.h"
#include "tools/shapes/ShapeTools.h"
#include "tools/shapes/gui/CurvePages.h"
#include "tools/shapes/gui/ShapeToolPages.h"
#include "tests/tools/shapes_gui/PageShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Every case here works without a main window: the bench stands in for the host, while the tools
// and their pages are the real classes. The bench refers to the layer by bare pointer, so m_layer
// has to stay alive as long as a tool may paint.
class CurvePagesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Tools and pages come from separate factories, and a command needs both to give a usable
    // pair. TearDown empties both again, so no test relies on what another one registered.
    RegisterShapeTools();
    RegisterShapeToolPages();
    m_layer = MakeFixture(8, 120, 90);
    m_bench.SetLayers({m_layer.get()});
    m_bench.App().AllocateScreenBuffer(1 << 22);
  }
  void TearDown() override
  {
    // The tool goes first, while the layer and the host it was started on still exist; both are
    // members and outlive TearDown.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    // The string language is shared by the whole process, and the picture test ends on Chinese.
    // Without this a later test would read Chinese texts.
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // Runs command id and casts the results to the expected types. A null half means that nothing,
  // or something of another type, was made, so callers check both before use. The pair owns
  // neither object.
  template <class Tool, class Page> std::pair<Tool*, Page*> Run(UINT id)
  {
    CPaintTool* tool = RunToolCommand(id, [](BOOL) {});
    auto* t = dynamic_cast<Tool*>(tool);
    auto* p = tool ? dynamic_cast<Page*>(tool->GetPage()) : nullptr;
    return {t, p};
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};

TEST_F(CurvePagesTest, EachCommandMakesItsToolAndPage)
{
  auto [curve, curvePage] = Run<CCurveTool, CCmdSline1Property>(673);
  EXPECT_TRUE(curve && curvePage);
  auto [block, blockPage] = Run<CCurveBlockTool, CCmdSBlock1Property>(691);
  EXPECT_TRUE(block && blockPage);
  auto [region, regionPage] = Run<CCurveRegionTool, CCmdSelectCurveProperty>(32976);
  EXPECT_TRUE(region && regionPage);
  // isVisibleTo asks whether the box would show if the page did, so it works on a page that is not
  // on screen. With a null page the condition is false and passes; the line above reports that
  // case.
  EXPECT_FALSE(regionPage && regionPage->m_pOption->isVisibleTo(regionPage)) << "nothing reads the box: hidden";
  auto [parallel, parallelPage] = Run<CParallelTool, CCmdParallelProperty>(32966);
  EXPECT_TRUE(parallel && parallelPage);
  EXPECT_FALSE(parallelPage && parallelPage->m_pOption->isVisibleTo(parallelPage)) << "auto close stays hidden";
  auto [dots, dotsPage] = Run<CPointLineTool, CCmdPointLineProperty>(701);
  EXPECT_TRUE(dots && dotsPage);
}

TEST_F(CurvePagesTest, RadiosSwitchTheModeThroughTheKeyAndShowTheKeysChoice)
{
  auto [curve, page] = Run<CCurveTool, CCmdSline1Property>(673);
  ASSERT_TRUE(curve && page);
  curve->m_pView = m_bench.Host().View();
  // Neighbouring modes differ, so each click after the first has to change something. The order
  // ends on 0, which leaves key 6 below a real change to make.
  for (int mode : {3, 1, 2, 0})
  {
    QTest::mouseClick(page->m_radios[static_cast<std::size_t>(mode)], Qt::LeftButton);
    EXPECT_EQ(curve->m_nMode, mode);
  }
  // Now the other direction: the key changes the tool, and the radio has to follow without a
  // click.
  curve->OnKeyDown('6', 1, 0);
  EXPECT_TRUE(page->m_radios[3]->isChecked());
  // The click can only turn auto close on if the tool starts with it off. Q then turns it off, and
  // the box must follow.
  QTest::mouseClick(page->m_pOption, Qt::LeftButton);
  EXPECT_TRUE(curve->m_bAutoClose);
  curve->OnKeyDown('Q', 1, 0);
  EXPECT_FALSE(page->m_pOption->isChecked());

  // The parallel page has three radios for modes 0, 1 and 2 (keys 3, 4, 6).
  auto [parallel, ppage] = Run<CParallelTool, CCmdParallelProperty>(32966);
  ASSERT_TRUE(parallel && ppage);
  parallel->m_pView = m_bench.Host().View();
  // This has to stop the test, as m_radios[2] below would otherwise index past the end.
  ASSERT_EQ(ppage->m_radios.size(), 3u);
  QTest::mouseClick(ppage->m_radios[2], Qt::LeftButton);
  EXPECT_EQ(parallel->m_entry.m_nMode, 2);
  parallel->OnKeyDown('3', 1, 0);
  EXPECT_TRUE(ppage->m_radios[0]->isChecked());
}

TEST_F(CurvePagesTest, PointLinePageReplacesOutOfRangeNumbersAndStampsOnEnter)
{
  auto [tool, page] = Run<CPointLineTool, CCmdPointLineProperty>(701);
  ASSERT_TRUE(tool && page);
  tool->m_pView = m_bench.Host().View();
  // The list: entries 0, 1, 2 send 3, 4, 6; mode 2 shows no entry.
  page->m_pMode->setCurrentIndex(2);
  // Qt sends activated only for a choice by the user, not for setCurrentIndex, so the test sends
  // it by hand.
  emit page->m_pMode->activated(2);
  EXPECT_EQ(tool->m_nMode, 3);
  tool->OnKeyDown('5', 1, 0);
  EXPECT_EQ(page->m_pMode->currentIndex(), -1);
  tool->OnKeyDown('4', 1, 0);
  EXPECT_EQ(page->m_pMode->currentIndex(), 1);

  // A refused number falls back to its field's default and is not clamped: 301 becomes 100, not
  // 300. The default is 0 for the edits at 2 and 5 and 100 for the others; 300 itself is still
  // accepted.
  const char* typed[6] = {"0", "301", "101", "abc", "300", "-1"};
  for (int i = 0; i < 6; ++i)
    page->m_apEdits[i]->setText(typed[i]);
  page->ReadControls();
  const char* shown[6] = {"100", "100", "0", "100", "300", "0"};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(page->m_apEdits[i]->text().toStdString(), shown[i]) << i;
  EXPECT_EQ(tool->m_row.nStep2, 300);

  // Enter twice: two more steps. The row's dot lands on the layer, as a
  // stamp that paints nothing there makes no step.
  tool->OnKeyDown('6', 1, 0);
  // These clicks lay the row that Enter stamps again. The count is read after them, so their own
  // undo steps stay out of the comparison.
  m_bench.Play(Script().Click(m_bench.Host().ClientOf(10, 40)).Click(m_bench.Host().ClientOf(100, 45)));
  const int records = m_bench.App().m_undo.GetUndoCount();
  QTest::keyClick(page, Qt::Key_Return);
  // Qt tells the main Return key from the keypad's Enter, and both must stamp.
  QTest::keyClick(page, Qt::Key_Enter);
  EXPECT_EQ(m_bench.App().m_undo.GetUndoCount(), records + 2);
}

TEST_F(CurvePagesTest, PicturesInEachLanguage)
{
  for (const int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED})
  {
    // Set before the commands run, so that the pages are built with the texts of this language.
    SetStringLanguage(language);
    const std::string suffix = language == LANGUAGE_ENGLISH ? "en" : "zh";
    auto [curve, curvePage] = Run<CCurveTool, CCmdSline1Property>(673);
    ASSERT_TRUE(curvePage);
    Shot(*curvePage, "curve_page_" + suffix);
    auto [block, blockPage] = Run<CCurveBlockTool, CCmdSBlock1Property>(691);
    ASSERT_TRUE(blockPage);
    Shot(*blockPage, "curve_block_page_" + suffix);
    auto [region, regionPage] = Run<CCurveRegionTool, CCmdSelectCurveProperty>(32976);
    ASSERT_TRUE(regionPage);
    Shot(*regionPage, "curve_region_page_" + suffix);
    auto [parallel, parallelPage] = Run<CParallelTool, CCmdParallelProperty>(32966);
    ASSERT_TRUE(parallelPage);
    Shot(*parallelPage, "parallel_page_" + suffix);
    auto [dots, dotsPage] = Run<CPointLineTool, CCmdPointLineProperty>(701);
    ASSERT_TRUE(dotsPage);
    Shot(*dotsPage, "point_line_page_" + suffix);
    const QString caption = QString::fromStdString(dotsPage->GetCaption());
    EXPECT_EQ(caption, language == LANGUAGE_ENGLISH ? QString("Point Line") : QString::fromUtf8("点线"));
  }
}

// --- On the real view ----------------------------------------------------------------------

class CurveViewTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    // An ASSERT may leave the test with the tool still active; it must go before the base fixture
    // takes down the program.
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
};

void SetPen(CAppState& app)
{
  app.m_nPenWidth = 3;
  app.m_nForeIndex = 201;
  app.m_crForeColor = 0x3050F0;
  app.m_bSquareTip = FALSE;
}

TEST_F(CurveViewTest, DragCurveBentAtTwoToOnePaintsAsHeadless)
{
  ASSERT_TRUE(Start());
  // Written before the command runs, since the tool takes its mode from the profile. The headless
  // run sets m_nMode directly instead.
  WriteProfileInt("Curve", "m_nMode", 2);
  WriteProfileInt("Curve", "m_bAutoClose", 0);
  const std::string file = WritePattern("curve.bmp", 8, 2, 60, 50);
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(file));
  ASSERT_NE(view, nullptr);
  view->SetZoom(2);
  view->SetScrollPositions(30, 24);
  QApplication::processEvents();
  CTiledImage* layer = view->GetActiveLayer();
  CToolHost fake;
  // Gives the fake host the view's geometry, so that ClientOf turns layer points into the client
  // points the real view expects.
  ViewReplay::MatchView(fake, view, layer);
  Script script;
  script.Drag(fake.ClientOf(10, 10), fake.ClientOf(45, 12), 5);
  script.Drag(fake.ClientOf(25, 20), fake.ClientOf(28, 40), 5);
  script.Key(17);
  // Geometry and pixels are copied out now because the document is closed before the headless run
  // needs them.
  const VIEWGEOMETRY geo = view->GetGeometry();
  const std::vector<BYTE> before = ImageBytes(*layer);
  SetPen(*m_app);
  ASSERT_TRUE(Frame()->SendCommand(673));
  ASSERT_NE(dynamic_cast<CCurveTool*>(g_paintContext.m_pTool), nullptr);
  ViewReplay::PlayOnView(view, script);
  const std::vector<BYTE> after = ImageBytes(*layer);
  g_paintContext.DeleteCurrentTool();
  // Two runs that both painted nothing would also agree, so the curve must be seen to change the
  // layer.
  EXPECT_NE(after, before);
  m_app->CloseAllDocuments(TRUE);
  m_app.reset();

  CToolBench bench;
  CTiledImage headless;
  headless.LoadFile(file.c_str());
  // Both runs have to start from the same pixels, or comparing their results would prove nothing.
  ASSERT_EQ(ImageBytes(headless), before);
  bench.SetLayers({&headless});
  bench.SetView(geo.nZoom, geo.hpos, geo.vpos, geo.cx, geo.cy);
  bench.App().AllocateScreenBuffer(1 << 22);
  SetPen(bench.App());
  bench.Start<CCurveTool>(673)->m_nMode = 2;
  bench.Play(script);
  EXPECT_TRUE(ImageBytes(headless) == after) << "view and harness paint the bent curve alike";
  // The tool must go before headless, a local that the bench knows only by pointer.
  g_paintContext.DeleteCurrentTool();
}
} // namespace
