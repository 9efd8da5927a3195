/*
 * Runs the image margin dialog in millimetres over a job stored in centimetres, checking that a
 * refused or cancelled entry changes nothing and an accepted one is a single undo step.
 */
#include "jobs/gui/ImageMarginDlg.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"

#include <QLineEdit>

namespace {

using ImageMarginDlgTest = LayoutDlgFixture;

TEST_F(ImageMarginDlgTest, ImageMarginShowsTheUnitAndRefusesANegativeMargin)
{
  m_app->m_nUnits = 1; // mm
  CPlacedImage* p = At(1, 0, 10, 10);
  p->m_dMarginLeft = 0.5;
  Select(p);
  EXPECT_TRUE(Enabled(20162));
  const std::string before = Text();
  ASSERT_TRUE(RunWith<CImageMarginDlg>(20162, [this](CImageMarginDlg* d) {
    // The stored 0.5 cm shows as 5 mm; the other way, 12.5 typed below is stored as 1.25.
    EXPECT_EQ(d->m_apEdit[0]->text(), "5");
    d->m_apEdit[2]->setText("-3");
    d->accept();
    EXPECT_EQ(d->result(), QDialog::Rejected); // refused, still open
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, "Please enter a number between 0 and 10000000.");
    d->reject();
  }));
  EXPECT_EQ(Text(), before);

  ASSERT_TRUE(RunWith<CImageMarginDlg>(20162, [](CImageMarginDlg* d) {
    d->m_apEdit[1]->setText("12.5");
    d->accept();
  }));
  EXPECT_DOUBLE_EQ(p->m_dMarginRight, 1.25);
  EXPECT_DOUBLE_EQ(p->m_dMarginLeft, 0.5);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  Select(nullptr);
  EXPECT_FALSE(Enabled(20162));
}

} // namespace
