/*
 * Runs the check bar dialog through its command and follows the accepted values into the layout,
 * then into the drawn view. The bar is asked for on both sides while an image blocks the left one,
 * and the test counts pixels of one patch colour on either side of the image's right edge. A
 * second test only saves pictures of the dialogs, and is skipped when no picture folder is set.
 */
#include "jobs/CheckBar.h"
#include "jobs/gui/AlignIntervalDlg.h"
#include "jobs/gui/CheckBarSettingDlg.h"
#include "jobs/gui/PrintMarksSetDlg.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"
#include "tests/support/LanguagePictures.h"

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
    // A refused accept() leaves the dialog open with its result still Rejected, so the same dialog
    // can be corrected and accepted below.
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
  // The flag is global: its old value is kept and put back right after drawing, so other tests see
  // it unchanged.
  g_bShowCheckBar = TRUE;
  const QImage image = Draw();
  g_bShowCheckBar = shown;
  const auto bgr = BuildTestBarPatches(100)[3]; // cyan
  // Patch bytes are in blue, green, red order, hence the reversed indices; the masks below drop
  // the alpha byte.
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
  // Position 3 asks for both sides; with the left blocked, 2 remains, the right side alone.
  EXPECT_EQ(JobLayTestBars(Layout()).nPrintPos, 2);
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
