// Undo, Redo and Copy Selected in both workspaces as the user reaches them:
// Ctrl+Z, Ctrl+Y and Ctrl+V through the main window's accelerators, the Edit
// menu's commands and the view bar's buttons. A print job's drags, deletes,
// imports and copies go back and come again; so does a design's cut.
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/gui/CmdTarget.h"
#include "shell/MainFrame.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/PrintViewFixture.h"
#include "workbench/DesignFileDialog.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace {

CCmdUI StateOf(CCmdTarget* route, UINT id)
{
  CCmdUI ui;
  ui.m_nID = id;
  ui.DoUpdate(route, TRUE);
  return ui;
}

class JobUndoKeysTest : public PrintViewFixture
{
protected:
  void SetUp() override
  {
    m_oldDialog = SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      request.aChosenPaths = m_answers;
      return m_answers.empty() ? std::string() : m_answers.front();
    });
    PrintViewFixture::SetUp();
    if (HasFatalFailure())
      return;
    ShowView();
  }
  void TearDown() override
  {
    PrintViewFixture::TearDown();
    SetFileDialogHook(m_oldDialog);
  }

  CJobLayout& Layout() { return m_view->m_layout; }
  CMainFrame* Frame() { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }
  int Records() { return CountPlacedImages(Layout().m_pImages); }
  // The state the Edit menu and the view bar show: the frame's route.
  bool Enabled(UINT id) { return StateOf(Frame(), id).m_bEnabled != FALSE; }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
  {
    QTest::keyClick(m_view, static_cast<Qt::Key>(key), mods);
  }

  // An image file about w / 10 cm wide.
  std::string ImageFile(const std::string& name, int w, int h) { return NewJobFixture::ImageFile(name, w, h, 25); }
  QPoint Centre(const CPlacedImage* p)
  {
    JOBPOINT c;
    m_view->CanvasToClient(m_view->CmToCanvas(p->m_dX + p->m_dWidth / 2),
                           m_view->CmToCanvas(p->m_dY + p->m_dHeight / 2), &c);
    return QPoint(static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.y)));
  }
  // Press, hold past the view's drag timer, move, release.
  void HoldDrag(QPoint from, QPoint to)
  {
    QTest::mouseMove(m_view, from);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, from);
    // The drag starts on the view's hold timer, which a busy machine can
    // deliver late: wait for the drag itself, not for a fixed time.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_view->m_bDragging != FALSE; }, 10000))
        << "the hold did not start a drag";
    QTest::mouseMove(m_view, (from + to) / 2);
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, to);
  }

  std::vector<std::string> m_answers;
  FileDialogHook m_oldDialog;
};

TEST_F(JobUndoKeysTest, DragDeleteAndImportGoBackWithCtrlZAndComeAgainWithCtrlY)
{
  for (UINT id : {20097u, 20098u, 20119u})
    EXPECT_FALSE(Enabled(id)) << id;
  Layout().AddImageFile(ImageFile("a.bmp", 120, 80), FALSE);
  CPlacedImage* a = Layout().m_pImages;
  ASSERT_NE(a, nullptr);
  const double x0 = a->m_dX, y0 = a->m_dY;

  // A drag, undone and redone by the keys.
  QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, Centre(a));
  HoldDrag(Centre(a), Centre(a) + QPoint(150, 90));
  const double x1 = a->m_dX, y1 = a->m_dY;
  ASSERT_NE(x1, x0);
  ASSERT_EQ(Layout().m_undo.m_nCount, 1);
  EXPECT_TRUE(Enabled(20097));
  EXPECT_FALSE(Enabled(20098));
  Layout().m_bModified = FALSE;
  Key(Qt::Key_Z);
  ASSERT_EQ(Records(), 1);
  EXPECT_DOUBLE_EQ(Layout().m_pImages->m_dX, x0);
  EXPECT_DOUBLE_EQ(Layout().m_pImages->m_dY, y0);
  EXPECT_TRUE(Layout().m_bModified);
  EXPECT_FALSE(Enabled(20097));
  EXPECT_TRUE(Enabled(20098));
  Key(Qt::Key_Y);
  EXPECT_DOUBLE_EQ(Layout().m_pImages->m_dX, x1);
  EXPECT_DOUBLE_EQ(Layout().m_pImages->m_dY, y1);

  // Edit > Delete, then Edit > Undo and Edit > Redo as the menu sends them.
  Layout().m_pSelImage = Layout().m_pImages;
  ASSERT_TRUE(Frame()->SendCommand(20055));
  ASSERT_EQ(Records(), 0);
  ASSERT_TRUE(Frame()->SendCommand(20097));
  ASSERT_EQ(Records(), 1);
  EXPECT_DOUBLE_EQ(Layout().m_pImages->m_dX, x1);
  ASSERT_TRUE(Frame()->SendCommand(20098));
  EXPECT_EQ(Records(), 0);
  Key(Qt::Key_Z);
  ASSERT_EQ(Records(), 1);

  // An import, then the view bar's Undo and Redo buttons.
  m_answers = {ImageFile("b.bmp", 60, 40)};
  ASSERT_TRUE(Frame()->SendCommand(20054));
  ASSERT_EQ(Records(), 2);
  CToolBar& bar = Frame()->m_wndViewBar;
  QAction* undo = bar.GetButtonAction(bar.CommandToIndex(20097));
  QAction* redo = bar.GetButtonAction(bar.CommandToIndex(20098));
  ASSERT_TRUE(undo && redo);
  bar.OnUpdateCmdUI(Frame(), TRUE);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  undo->trigger();
  EXPECT_EQ(Records(), 1);
  bar.OnUpdateCmdUI(Frame(), TRUE);
  EXPECT_TRUE(redo->isEnabled());
  redo->trigger();
  ASSERT_EQ(Records(), 2);
  EXPECT_EQ(*Layout().m_pImages->m_pszFileName, m_answers[0]);
  EXPECT_TRUE(m_boxes.empty());
}

// Ctrl+V (Edit > Copy Selected) copies the selected image or group as one
// step, and undo takes the copy away again.
TEST_F(JobUndoKeysTest, CtrlVCopiesTheSelectionAsOneStep)
{
  Layout().AddImageFile(ImageFile("a.bmp", 60, 40), FALSE);
  Layout().m_pSelImage = nullptr;
  EXPECT_FALSE(Enabled(20119));
  Layout().m_pSelImage = Layout().m_pImages;
  ASSERT_TRUE(Enabled(20119));
  Layout().m_bModified = FALSE;
  Key(Qt::Key_V);
  ASSERT_EQ(Records(), 2);
  EXPECT_EQ(Layout().m_pSelImage, Layout().m_pImages);
  EXPECT_TRUE(Layout().m_bModified);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  Key(Qt::Key_Z);
  EXPECT_EQ(Records(), 1);
  Key(Qt::Key_Y);
  EXPECT_EQ(Records(), 2);

  // Both images as one group: the copy is a second group.
  Layout().m_pSelImage = nullptr;
  Layout().OnSelectAll();
  Layout().OnGroup();
  ASSERT_NE(Layout().m_pSelGroup, nullptr);
  const int groups = Layout().m_nLastGroup;
  ASSERT_TRUE(Frame()->SendCommand(20119));
  EXPECT_EQ(Records(), 4);
  EXPECT_EQ(Layout().m_nLastGroup, groups + 1);
  Key(Qt::Key_Z);
  EXPECT_EQ(Records(), 2);
  EXPECT_EQ(Layout().m_nLastGroup, groups);
  EXPECT_TRUE(m_boxes.empty());
}

class DesignUndoKeysTest : public DesignFixture
{
};

// The palette promises Ctrl+Z and Ctrl+Y for the design's undo and redo;
// Alt+Backspace stays an undo too.
TEST_F(DesignUndoKeysTest, CtrlZAndCtrlYUndoAndRedoACut)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = Open(WritePattern("p.bmp", 24, 7));
  ASSERT_NE(doc, nullptr);
  Frame()->show();
  QApplication::processEvents();
  m_app->m_crBackColor = 0; // a cut leaves black
  CTiledImage* layer = doc->GetActiveLayer();
  QWidget* view = doc->GetFirstDesignView();
  const std::vector<BYTE> before = Pixels(layer);
  EXPECT_FALSE(StateOf(Frame(), 20097).m_bEnabled);
  EXPECT_FALSE(StateOf(Frame(), 20098).m_bEnabled);

  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); // Select all
  QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier); // Cut
  const std::vector<BYTE> cut = Pixels(layer);
  ASSERT_NE(cut, before);
  EXPECT_TRUE(StateOf(Frame(), 20097).m_bEnabled);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Pixels(layer), before);
  EXPECT_TRUE(StateOf(Frame(), 20098).m_bEnabled);
  QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Pixels(layer), cut);
  QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(Pixels(layer), before);
  EXPECT_TRUE(m_boxes.empty());
}

// A design closed takes its steps out of the history: Undo never asks about
// layers that are gone.
TEST_F(DesignUndoKeysTest, AClosedDesignTakesItsStepsOutOfTheHistory)
{
  ASSERT_TRUE(Start());
  COstrelDoc* first = Open(WritePattern("a.bmp", 24, 7));
  COstrelDoc* second = Open(WritePattern("b.bmp", 24, 9));
  ASSERT_TRUE(first && second);
  Frame()->show();
  QApplication::processEvents();
  m_app->m_crBackColor = 0;
  const std::vector<BYTE> before = Pixels(second->GetActiveLayer());
  for (COstrelDoc* doc : {first, second, first})
  {
    QWidget* view = doc->GetFirstDesignView();
    view->activateWindow();
    view->setFocus();
    QApplication::processEvents();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
  }
  ASSERT_NE(Pixels(second->GetActiveLayer()), before);
  first->OnCloseDocument();
  QApplication::processEvents();
  QWidget* view = second->GetFirstDesignView();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Pixels(second->GetActiveLayer()), before);
  EXPECT_FALSE(StateOf(Frame(), 20097).m_bEnabled) << "nothing of the closed design is left to undo";
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(m_boxes.empty());
}

} // namespace
