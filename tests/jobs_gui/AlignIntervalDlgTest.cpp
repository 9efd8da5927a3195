/*
 * Drives the align and interval panel in two ways: built directly over a job with placed blocks,
 * and opened through the main frame's command. The panel works on the application's active view,
 * so the first test changes the selection or that view and calls UpdatePanelState before reading
 * which controls are enabled. Clicks on its buttons reach the layout, where block positions and
 * the undo count show the result.
 */
#include "jobs/CheckBar.h"
#include "jobs/gui/AlignIntervalDlg.h"
#include "jobs/gui/CheckBarSettingDlg.h"
#include "jobs/gui/PrintMarksSetDlg.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "shell/MainFrame.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"
#include "tests/support/LanguagePictures.h"
#include "workbench/ProgramRegistries.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

namespace {

class AlignIntervalDlgTest : public LayoutDlgFixture
{
protected:
  void SetUp() override
  {
    LayoutDlgFixture::SetUp();
    // The panel finds its job through this pointer; the first test ends by setting it to null and
    // finding a control disabled.
    m_app->m_pActiveView = m_view;
  }
};

TEST_F(AlignIntervalDlgTest, ThePanelActsOnTheActiveViewAndWritesBackTheGapUsed)
{
  CAlignIntervalDlg panel(nullptr);
  panel.show();
  for (QToolButton* b : panel.m_apAlign)
    EXPECT_FALSE(b->isEnabled());
  EXPECT_FALSE(panel.m_pHGap->isEnabled());
  EXPECT_FALSE(panel.m_pVGap->isEnabled());

  CPlacedImage* a = At(1, 0, 60, 5);
  CPlacedImage* b = At(1, 10, 60, 5);
  Layout().m_aSelBlocks = {a, b};
  panel.UpdatePanelState();
  EXPECT_TRUE(panel.m_pHDis->isEnabled());
  EXPECT_TRUE(panel.m_pHGap->isEnabled());
  EXPECT_TRUE(panel.m_pVGap->isEnabled());

  panel.m_pHGap->setText("-1");
  QTest::mouseClick(panel.m_pHDis, Qt::LeftButton);
  ASSERT_FALSE(m_boxes.empty());
  EXPECT_EQ(m_boxes.back().text, "Input a positive number please");
  // A refused gap must leave no undo step, or a later Undo would appear to do nothing.
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);

  panel.m_pHGap->setText("500"); // 50 cm asked, 42 fit
  QTest::mouseClick(panel.m_pHDis, Qt::LeftButton);
  EXPECT_EQ(panel.m_pHGap->text(), "420");
  EXPECT_EQ(GetProfileString("ImagesAlign", "HorDis"), "420.000000");
  // The gap field is in millimetres, positions in centimetres. Two blocks of 60 in the printable
  // 162 leave 162 - 120 = 42, so the right block starts at 1 + 60 + 42 = 103.
  EXPECT_DOUBLE_EQ(std::max(a->m_dX, b->m_dX), 103);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);

  // The top button aligns the first block's top to the reference's.
  QTest::mouseClick(panel.m_apAlign[2], Qt::LeftButton);
  EXPECT_DOUBLE_EQ(a->m_dY, b->m_dY);
  EXPECT_EQ(Layout().m_undo.m_nCount, 2);

  // One block filling the printable band leaves no horizontal gap.
  a->m_dWidth = 162;
  Layout().m_aSelBlocks = {a};
  panel.UpdatePanelState();
  EXPECT_FALSE(panel.m_pHGap->isEnabled());
  EXPECT_TRUE(panel.m_pVGap->isEnabled());

  // Another view active: nothing happens.
  m_app->m_pActiveView = nullptr;
  panel.UpdatePanelState();
  EXPECT_FALSE(panel.m_pVDis->isEnabled());
}

TEST_F(AlignIntervalDlgTest, TheMainFramesPanelGetsItsControlsAndPictures)
{
  InstallJobLayoutDialogs();
  auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
  frame->show();
  QApplication::processEvents();
  ASSERT_TRUE(SendCommand(frame, 20126));
  EXPECT_TRUE(frame->m_dlgAlign.isVisible());
  auto* panel = frame->m_dlgAlign.findChild<CAlignIntervalDlg*>();
  ASSERT_TRUE(panel);
  for (UINT id : {20093u, 20094u, 20095u, 20096u, 1141u, 1608u})
    EXPECT_TRUE(HasCommandIcon(id)) << id;
  if (PictureFolder())
    SavePicturesInEachLanguage("align_panel", []() -> std::unique_ptr<QWidget> {
      return std::make_unique<CAlignIntervalDlg>(nullptr);
    });
  // Clears the builder held for this panel id, so that it does not carry over into later tests.
  SetPanelBuilder(CAlignIntervalDlg::IDD, nullptr);
}

} // namespace
