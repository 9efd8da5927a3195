// The two-picture join dialog (173) and the join repeat page (344): what
// their controls show and do to their tools, and their pictures in the
// three languages (written to $ORVO_SHOT_DIR when it is set).
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/selection/gui/JoinDialogs.h"
#include "tools/selection/gui/SelectionToolPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// View 0 shows the master layer, view 1 (another document) the slave, both
// at 1:1 with layer pixel (0, 0) at client (20, 20).
class JoinDialogsTest : public ::testing::Test
{
protected:
  // SetView runs once for the master and again after the second document has arrived, so that both
  // views get the same mapping; view 0 is made active last. Centring layer pixel (80, 60) in a 200
  // x 160 client puts pixel (0, 0) at (100 - 80, 80 - 60) = (20, 20), which is the offset At adds.
  void SetUp() override
  {
    m_master = MakeFixture(24, 200, 120);
    m_slave = MakeFixture(24, 100, 250);
    m_bench.SetLayers({m_master.get()});
    m_bench.SetView(1, 80, 60, 200, 160);
    m_bench.Host().NewImageDocument({});
    m_bench.Host().AddLayer(m_slave.get());
    m_bench.SetView(1, 80, 60, 200, 160);
    m_bench.Host().SetActiveView(0);
    RegisterSelectionToolPages();
  }
  // The tool goes first, while the bench and the images it works on still exist. The page
  // factories and the string language outlive the fixture, so they are put back for the next test.
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  static POINT At(int x, int y) { return {x + 20, y + 20}; }
  // Takes layer coordinates. The view is activated first, since the same client point means a
  // master or a slave pixel depending on the view it lands in.
  void Line(int view, POINT from, POINT to)
  {
    m_bench.Play(Script().Activate(view).Drag(At(from.x, from.y), At(to.x, to.y)));
  }
  // Returns at once when the variable is unset, so an ordinary run writes nothing. Events are
  // processed between show and grab so that the layout and the painting at the new size are done.
  static void Shot(QWidget& page, const std::string& name)
  {
    const char* dir = std::getenv("ORVO_SHOT_DIR");
    if (!dir)
      return;
    page.resize(page.sizeHint().expandedTo(page.minimumSize()));
    page.show();
    QApplication::processEvents();
    page.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  }
  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::unique_ptr<CTiledImage> m_master, m_slave;
};
} // namespace

TEST_F(JoinDialogsTest, TheJoinDialogShowsTheLinesAndPassesItsButtonsOn)
{
  auto* tool = m_bench.Start<CJoinTool>(32823);
  auto* dlg = dynamic_cast<CJoinDlgWindow*>(tool->GetDialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->isModal());
  EXPECT_EQ(dlg->m_pMasterLabel->text(), "Master");
  EXPECT_TRUE(dlg->m_pAntiAlias->isChecked());
  Line(0, {10, 10}, {110, 10});
  Line(1, {0, 0}, {0, 200});
  // Each coordinate is padded on the left to five characters, with one more space after the comma,
  // so the spaces are part of the expected text.
  EXPECT_EQ(dlg->m_edits[IDC_JOIN_MASTER_FROM]->text(), "   10,    10");
  EXPECT_EQ(dlg->m_edits[IDC_JOIN_SLAVE_TO]->text(), "    0,   200");
  EXPECT_EQ(dlg->m_edits[IDC_JOIN_RATIO]->text(), "1 : 2.000");
  EXPECT_EQ(dlg->m_edits[IDC_JOIN_ANGLE]->text(), " -90.000");
  EXPECT_TRUE(dlg->m_edits[IDC_JOIN_RATIO]->isReadOnly());
  // Enter does nothing; Join reads the check box, hides the dialog, opens
  // the result and asks for the tool's end.
  QTest::keyClick(dlg, Qt::Key_Return);
  EXPECT_TRUE(dlg->isVisible());
  dlg->m_pAntiAlias->setChecked(false);
  std::vector<std::unique_ptr<CTiledImage>> opened;
  const JoinDocumentOpener old = SetJoinDocumentOpener([&](std::unique_ptr<CTiledImage>& image) {
    opened.push_back(std::move(image));
    return TRUE;
  });
  // The opener is swapped in just before the click and put back before the first ASSERT below: the
  // lambda refers to the local vector, and an early return must not leave it installed.
  QTest::mouseClick(dlg->m_pJoin, Qt::LeftButton);
  SetJoinDocumentOpener(old);
  EXPECT_FALSE(tool->m_dlg.m_bAntiAlias);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_FALSE(dlg->isVisible());
  // The end of the tool is only posted, and the host records it, so tool and dialog can still be
  // used below.
  EXPECT_EQ(m_bench.Host().m_calls.back(), "PostToolCommand 745");
  // Cancel ends the tool as well.
  m_bench.Host().m_calls.clear();
  QTest::mouseClick(dlg->m_pCancel, Qt::LeftButton);
  EXPECT_EQ(m_bench.Host().m_calls.back(), "PostToolCommand 745");
}

// The four edits and their up and down buttons share one index order: 0 left, 1 top, 2 width, 3
// height.
TEST_F(JoinDialogsTest, TheJoinRepeatPageEditsTheRectangleAndTheColours)
{
  auto* tool = m_bench.Start<CJoinRepeatTool>(20031);
  auto* page = dynamic_cast<CCmdJoinRepeatProperty*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_apEdits[2]->text(), "100");
  QTest::mouseClick(page->m_apUp[2], Qt::LeftButton);
  EXPECT_EQ(tool->m_nWidth, 101);
  QTest::mouseClick(page->m_apDown[0], Qt::LeftButton);
  EXPECT_EQ(tool->m_nLeft, -1);
  // Setting the text alone does not count as finished typing, so the handler is called by hand. It
  // skips the letter and reads 25.
  page->m_apEdits[1]->setText("x25");
  page->OnEditDone();
  EXPECT_EQ(tool->m_nTop, 25);
  // Leaving a field takes what it holds.
  page->m_apEdits[3]->setText("40");
  // The event is sent straight to the edit, so the test does not depend on the page really having
  // the keyboard focus.
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(page->m_apEdits[3], &leave);
  EXPECT_EQ(tool->m_nHeight, 40);
  QTest::mouseClick(page->m_pDontMove, Qt::LeftButton);
  EXPECT_EQ(tool->m_nInclude, 1);
  // OK, Preview and Reset do nothing.
  const int left = tool->m_nLeft, width = tool->m_nWidth;
  for (QPushButton* b : {page->m_pOk, page->m_pPreview, page->m_pReset})
    QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(tool->m_nLeft, left);
  EXPECT_EQ(tool->m_nWidth, width);
  // A strip narrower than its colours: a click still removes the cell under it.
  for (int i = 0; i < 32; ++i)
    tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, RGB(i * 8, 0, 0), -1);
  // With 32 colours in 10 pixels a cell is 0.3125 pixels wide, so x = 9 lies at 9 * 32 / 10 =
  // 28.8, in cell 28.
  page->m_pStrip->setFixedWidth(10);
  QTest::mouseClick(page->m_pStrip, Qt::LeftButton, {}, QPoint(9, 5));
  EXPECT_EQ(tool->m_nColors, 31);
  // The colours after the removed one move down by one place, so index 28 now holds what was added
  // as number 29.
  EXPECT_EQ(tool->m_aColors[28], RGB(29 * 8, 0, 0));
}

TEST_F(JoinDialogsTest, PicturesInThreeLanguages)
{
  const struct
  {
    int language;
    const char* name;
  } languages[] = {{LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"},
                   {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
  for (const auto& l : languages)
  {
    // Set before the tools are started, so that the dialog and the page are made with the texts of
    // this language.
    SetStringLanguage(l.language);
    auto* tool = m_bench.Start<CJoinTool>(32823);
    Line(0, {10, 10}, {110, 10});
    Line(1, {0, 0}, {0, 200});
    auto* dlg = dynamic_cast<CJoinDlgWindow*>(tool->GetDialog());
    ASSERT_NE(dlg, nullptr);
    Shot(*dlg, std::string("dialog173_") + l.name);
    auto* repeat = m_bench.Start<CJoinRepeatTool>(20031);
    for (COLORREF c : {RGB(200, 30, 30), RGB(30, 160, 60), RGB(40, 60, 220), RGB(240, 200, 0)})
      repeat->OnNotify(TOOL_NOTIFY_FORE_COLOR, c, -1);
    auto* page = dynamic_cast<CCmdJoinRepeatProperty*>(repeat->GetPage());
    ASSERT_NE(page, nullptr);
    // Without a parent the page is a window of its own, which Shot can size and show by itself. It
    // is hidden again before its tool is deleted.
    page->setParent(nullptr);
    Shot(*page, std::string("page344_") + l.name);
    page->hide();
    g_paintContext.DeleteCurrentTool();
  }
}
