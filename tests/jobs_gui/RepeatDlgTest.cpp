/*
 * Drives the Repeat dialog through its fields and checks the tiles it lays on the job, then the
 * undo step and Cancel. Count and size are tied together in the dialog: finishing one field
 * recalculates the other, so the order of typing matters. A second test only saves pictures and is
 * skipped when no folder is set.
 */
#include "jobs/gui/ImageMarginDlg.h" // for the pictures
#include "jobs/gui/RepeatDlg.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {

using RepeatDlgTest = LayoutDlgFixture;

// Typed into the field, which is then left.
void TypeAndFinish(QLineEdit* e, const QString& text)
{
  e->selectAll();
  QTest::keyClicks(e, text);
  // Key clicks alone do not end the editing, so the signal is sent by hand; the checks that follow
  // each call rely on the recalculated partner field.
  emit e->editingFinished();
}

TEST_F(RepeatDlgTest, CountsTypedInTheDialogLayAGroupAsOneStep)
{
  m_app->m_nUnits = 1; // mm
  CPlacedImage* s = At(1, 0, 10, 10);
  Select(s);
  EXPECT_TRUE(Enabled(20155));
  const std::string before = Text();
  ASSERT_TRUE(RunWith<CRepeatDlg>(20155, [](CRepeatDlg* d) {
    EXPECT_EQ(d->m_pWidth->text(), "100"); // 10 cm in mm
    EXPECT_EQ(d->m_pCountX->text(), "1");
    d->show();
    TypeAndFinish(d->m_pCountX, "3");
    // 3 tiles of 100 mm. Further down the size drives the count instead: 1620 / 100 = 16.2, so a
    // count need not be whole.
    EXPECT_EQ(d->m_pWidth->text(), "300");
    TypeAndFinish(d->m_pCountY, "2");
    EXPECT_EQ(d->m_pHeight->text(), "200");
    TypeAndFinish(d->m_pWidth, "2000"); // cut to the printable width, 162 cm
    EXPECT_EQ(d->m_pWidth->text(), "1620");
    EXPECT_EQ(d->m_pCountX->text(), "16.2");
    // Back to 300 mm, three tiles across, before OK.
    TypeAndFinish(d->m_pWidth, "300");
    d->m_pDenominator->setValue(2);
    d->m_pNumerator->setValue(5); // typed past the denominator: one below it
    EXPECT_EQ(d->m_pNumerator->value(), 1);
    d->accept();
  }));
  int copies = 0;
  for (CPlacedImage* v = Layout().m_pImages; v; v = v->m_pNext)
    copies += v->m_nGroup == s->m_nGroup;
  // Rules out group number 0, under which images without a group could have been counted too.
  EXPECT_GT(s->m_nGroup, 0);
  // Three columns by two rows would be 6, but the shift of 1/2 opens a gap at the start of the
  // second row: 3 + 4 = 7.
  EXPECT_EQ(copies, 7); // a half tile leads every second row
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  Layout().OnUndo();
  EXPECT_EQ(Text(), before);

  // Cancel changes nothing.
  Select(s);
  ASSERT_TRUE(RunWith<CRepeatDlg>(20155, [](CRepeatDlg* d) { d->reject(); }));
  EXPECT_EQ(Text(), before);
}

TEST_F(RepeatDlgTest, PicturesOfRepeatAndImageMargin)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  JOBREPEATDLG values;
  values.dImageWidth = values.dImageHeight = values.dWidth = values.dHeight = 10;
  values.dPrintableWidth = 162;
  // Passes a function that builds the dialog rather than a finished one, so each picture can show
  // a dialog made in its own language.
  SavePicturesInEachLanguage("repeat", [&]() -> std::unique_ptr<QWidget> {
    return std::make_unique<CRepeatDlg>(values, 2);
  });
  SavePicturesInEachLanguage("image_margin", []() -> std::unique_ptr<QWidget> {
    return std::make_unique<CImageMarginDlg>(JOBMARGINS{{1, 1, 0.5, 0.5}}, 2);
  });
}

} // namespace
