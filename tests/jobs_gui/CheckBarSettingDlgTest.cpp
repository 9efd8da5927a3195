#include "jobs/CheckBar.h"
#include "jobs/gui/AlignPanel.h"
#include "jobs/gui/CheckBarSettingDlg.h"
#include "jobs/gui/PrintMarksSetDlg.h"
#include "platform/core/Profile.h"
#include "shell/DialogData.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "tests/shell/LanguagePictures.h"
#include "tests/jobs_gui/LayoutDlgFieldsFixture.h"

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

using CheckBarSettingDlgTest = LayoutDlgFixture;

TEST_F(CheckBarSettingDlgTest, OkWidensTheMarginsAndTheViewDrawsOnlyTheFreeSide)
{
  Layout().m_dTestBarWidth = 8;
  Layout().m_dTestBarDis = 8;
  ASSERT_TRUE(RunWith<CCheckBarSettingDlg>(20078, [](CCheckBarSettingDlg* d) {
    EXPECT_EQ(d->m_pWidth->text(), "0.8"); // cm
    EXPECT_EQ(d->m_pWidthUnit->text(), "cm");
    d->m_pColor->setText("101");
    d->accept();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    d->m_pColor->setText("100");
    d->m_pPos->setCurrentIndex(3);
    d->accept();
  }));
  EXPECT_DOUBLE_EQ(Layout().m_dLeftMargin, 5.6);
  EXPECT_DOUBLE_EQ(Layout().m_dRightMargin, 5.6);
  EXPECT_EQ(Layout().m_nTestBarPos, 3);
  EXPECT_TRUE(Layout().m_bModified);

  // An image at x 3 (at most the margin less the distance) blocks the left
  // side; the right side is free and drawn right of the images.
  CPlacedImage* p = At(3, 2, 100, 30);
  m_view->OnAdaptWidth();
  const BOOL shown = g_bShowCheckBar;
  g_bShowCheckBar = TRUE;
  const QImage image = Draw();
  g_bShowCheckBar = shown;
  const auto bgr = BuildTestBarPatches(100)[3]; // cyan
  const QRgb cyan = qRgb(bgr[2], bgr[1], bgr[0]);
  JOBPOINT right;
  m_view->CanvasToClient(m_view->CmToCanvas(p->m_dX + p->m_dWidth), 0, &right);
  int left = 0, beyond = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (cyan & 0xFFFFFF))
        ++(x < right.x ? left : beyond);
  EXPECT_EQ(left, 0);
  EXPECT_GT(beyond, 0);
  EXPECT_EQ(JobLayTestBars(Layout()).nPrintPos, 2);
}

class PrintMarksSetDlgTest : public LayoutDlgFixture
{
protected:
  void TearDown() override
  {
    CPrintMarksSetDlg::SetFieldMenuRunner(nullptr);
    SetMenuCommandRunner(20167, nullptr);
    SetPanelBuilder(CAlignPanel::IDD, nullptr);
    LayoutDlgFixture::TearDown();
  }
};

TEST_F(PrintMarksSetDlgTest, FromTheViewFieldsGoInAtTheCaretAndDefaultSettingWritesTheProfile)
{
  CPrintMarksSetDlg::SetFieldMenuRunner([](QMenu* menu, const QPoint&) -> QAction* {
    for (QAction* a : menu->findChildren<QAction*>())
      if (a->data().toUInt() == 20173)
        return a;
    return nullptr;
  });
  Layout().m_szHeadText = "Printed ";
  ASSERT_TRUE(RunWith<CPrintMarksSetDlg>(20176, [this](CPrintMarksSetDlg* d) {
    d->show();
    EXPECT_FALSE(d->m_pDefault->isHidden());
    EXPECT_FALSE(d->m_pHead->isEnabled()); // marks off: the texts are off
    d->m_pPrint->setChecked(true);
    EXPECT_TRUE(d->m_pHead->isEnabled());
    QTextCursor c = d->m_pHead->textCursor();
    c.movePosition(QTextCursor::End);
    d->m_pHead->setTextCursor(c);
    QTest::mouseClick(d->m_pFieldHead, Qt::LeftButton);
    EXPECT_EQ(d->m_pHead->toPlainText(), "Printed {Date}");
    d->m_pDistance->setText("3.5");
    QTest::mouseClick(d->m_pDefault, Qt::LeftButton);
    EXPECT_EQ(GetProfileString("PrintMarkSet", "MarkHeadText"), "Printed {Date}");
    EXPECT_EQ(GetProfileString("PrintMarkSet", "DisToImage"), "3.500000");
    EXPECT_EQ(d->result(), QDialog::Rejected); // still open
    EXPECT_FALSE(Layout().m_bPrintMarksDefault);
    d->accept();
  }));
  EXPECT_TRUE(Layout().m_bPrintMarksDefault);
  EXPECT_EQ(Layout().m_szHeadText, "Printed {Date}");
  EXPECT_DOUBLE_EQ(Layout().m_dMarkDistance, 3.5);
}

TEST_F(PrintMarksSetDlgTest, TheFileMenuHidesDefaultSettingAndWritesOnlyTheProfile)
{
  InstallJobLayoutDialogs();
  WriteProfileString("PrintMarkSet", "MarkFootText", "{FileName}");
  int seen = 0;
  const ModalDialogHook old = SetModalDialogHook([&](QDialog* dialog) {
    auto* d = dynamic_cast<CPrintMarksSetDlg*>(dialog);
    EXPECT_TRUE(d);
    if (!d)
      return IDCANCEL;
    ++seen;
    EXPECT_TRUE(d->m_pDefault->isHidden());
    EXPECT_EQ(d->m_pFoot->toPlainText(), "{FileName}");
    d->m_pFoot->setPlainText("{FilePath}");
    d->accept();
    return IDOK;
  });
  const BOOL sent = SendCommand(dynamic_cast<CMainFrame*>(m_app->m_pMainWnd), 20167);
  SetModalDialogHook(old);
  ASSERT_TRUE(sent);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(GetProfileString("PrintMarkSet", "MarkFootText"), "{FilePath}");
  EXPECT_TRUE(Layout().m_szFootText.empty());
}

class AlignPanelWindowTest : public LayoutDlgFixture
{
protected:
  void SetUp() override
  {
    LayoutDlgFixture::SetUp();
    m_app->m_pActiveView = m_view;
  }
};

TEST_F(AlignPanelWindowTest, ThePanelActsOnTheActiveViewAndWritesBackTheGapUsed)
{
  CAlignPanel panel(nullptr);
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
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);

  panel.m_pHGap->setText("500"); // 50 cm asked, 42 fit
  QTest::mouseClick(panel.m_pHDis, Qt::LeftButton);
  EXPECT_EQ(panel.m_pHGap->text(), "420");
  EXPECT_EQ(GetProfileString("ImagesAlign", "HorDis"), "420.000000");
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

TEST_F(AlignPanelWindowTest, TheMainFramesPanelGetsItsControlsAndPictures)
{
  InstallJobLayoutDialogs();
  auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
  frame->show();
  QApplication::processEvents();
  ASSERT_TRUE(SendCommand(frame, 20126));
  EXPECT_TRUE(frame->m_dlgAlign.isVisible());
  auto* panel = frame->m_dlgAlign.findChild<CAlignPanel*>();
  ASSERT_TRUE(panel);
  for (UINT id : {20093u, 20094u, 20095u, 20096u, 1141u, 1608u})
    EXPECT_TRUE(HasCommandIcon(id)) << id;
  if (PictureFolder())
    SavePicturesInEachLanguage("align_panel", []() -> std::unique_ptr<QWidget> {
      return std::make_unique<CAlignPanel>(nullptr);
    });
  SetPanelBuilder(CAlignPanel::IDD, nullptr);
}

TEST_F(CheckBarSettingDlgTest, PicturesOfCheckBarAndPrintMarks)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  SavePicturesInEachLanguage("checkbar_setting", []() -> std::unique_ptr<QWidget> {
    return std::make_unique<CCheckBarSettingDlg>(CHECKBARSETTING{100, 0.8, 0.8, 3}, 2);
  });
  SavePicturesInEachLanguage("print_marks_set", [this]() -> std::unique_ptr<QWidget> {
    return std::make_unique<CPrintMarksSetDlg>(&Layout());
  });
}

} // namespace
