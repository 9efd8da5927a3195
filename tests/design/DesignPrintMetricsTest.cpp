// The design print dialog on the page a real printer reports: a PDF printer
// of a known page and resolution, so that the page count, the margins that
// give way and the fitted page come from the printer's own metrics rather
// than from numbers the test hands the dialog.
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "design/MyPrintDialog.h"

#include "tests/support/TiledFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QtPrintSupport/QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DesignPrintMetricsTest : public TiledFixture
{
protected:
  void SetUp() override
  {
    TiledFixture::SetUp();
    SetProfilePath(m_dir.Path() + "/Orvo.ini");
    // 8 x 10 inches at 100 dots per inch, all of it printable.
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setOutputFileName(QString::fromStdString(m_dir.Path() + "/page.pdf"));
    m_printer.setResolution(100);
    m_printer.setPageSize(QPageSize(QSizeF(8, 10), QPageSize::Inch));
    m_printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
  }
  void TearDown() override
  {
    SetProfilePath("");
    TiledFixture::TearDown();
  }

  static void Type(QLineEdit* edit, const char* text)
  {
    edit->setText(QString::fromLatin1(text));
    emit edit->editingFinished();
  }

  QPrinter m_printer{QPrinter::HighResolution};
};

TEST_F(DesignPrintMetricsTest, APdfPrintersPageDecidesPagesMarginsAndTheFittedPage)
{
  const PRINTDEVICE dev = PrintDeviceOf(&m_printer);
  EXPECT_EQ(dev.X, 800);
  EXPECT_EQ(dev.Y, 1000);
  EXPECT_EQ(dev.dpx, 100);
  EXPECT_EQ(dev.dpy, 100);

  // A design 12 inches wide, 1-inch margins left and right.
  auto design = std::make_unique<CTiledImage>();
  design->Create(1200, 500, 24, 0);
  design->m_nDpi = 100;
  PRINTSETTINGS s;
  ResetDesignPrintSettings(s);
  s.m_nZoomMode = PRINTZOOM_ACTUAL;
  s.m_dLeft = s.m_dRight = 1;
  s.m_strFootnote = "printed for a test";
  s.m_nColorLabels = -400;
  CMyPrintDialog dlg(design.get(), &s, &m_printer);
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.m_pPrintArea->text(), "8.000 Inch x 10.000 Inch");
  EXPECT_EQ(dlg.m_pRange->m_pAll->text(), "&All 2 pages");
  Type(dlg.m_pOverlap, "0.5"); // ceil((12 - 0.5) / (6 - 0.5))
  EXPECT_EQ(dlg.m_pRange->m_pAll->text(), "&All 3 pages");

  // A left margin of 9 inches, left for the right margin: clearing that one
  // is not enough, so left, right and overlap all go.
  dlg.m_pRight->setFocus();
  Type(dlg.m_pLeft, "9");
  EXPECT_EQ(dlg.m_pLeft->text(), "0");
  EXPECT_EQ(dlg.m_pRight->text(), "0");
  EXPECT_EQ(dlg.m_pOverlap->text(), "0");
  // While the field itself has the focus it alone gives way.
  Type(dlg.m_pRight, "1");
  dlg.m_pLeft->setFocus();
  Type(dlg.m_pLeft, "9");
  EXPECT_EQ(dlg.m_pLeft->text(), "0");
  EXPECT_EQ(dlg.m_pRight->text(), "1");
  EXPECT_EQ(dlg.m_pRange->m_pAll->text(), "&All 2 pages");

  // Fit To Page: one page; 400 labels of 0.2 inch have no room and go off.
  dlg.m_pZoomMode->setCurrentIndex(PRINTZOOM_FIT);
  emit dlg.m_pZoomMode->activated(PRINTZOOM_FIT);
  EXPECT_EQ(dlg.m_pRange->m_pAll->text(), "&All 1 pages");
  ASSERT_TRUE(dlg.m_pColorLabel->isEnabled());
  dlg.m_pColorLabel->click();
  EXPECT_FALSE(dlg.m_pColorLabel->isChecked());

  dlg.m_pOk->setFocus();
  QTest::mouseClick(dlg.m_pOk, Qt::LeftButton);
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(s.m_nMaxPage, 1);
  EXPECT_EQ(s.m_nPageWidth, 800);
  EXPECT_EQ(s.m_nColorLabels, -400);
  // A footnote without "---" names no company: the next one starts "Orvo".
  EXPECT_EQ(GetProfileString("COMPANY", "NAME", "unset"), "Orvo");
}

} // namespace
