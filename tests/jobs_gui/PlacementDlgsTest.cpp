// Position, Scale (Output Size), Duplicate and Image Block Information on a
// real print-job view: the commands enabled with the selection, the values
// the dialogs open with, typing, OK as one undo step and Cancel changing
// nothing.
#include "jobs/gui/BlockInfoDlgs.h"
#include "jobs/gui/PlacementDlgs.h"
#include "tests/jobs_gui/PlacementDlgsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Asks the view about a command the way a menu does: a CCmdUI carrying the id is routed to the
// view, whose update handler sets the enabled flag. In MFC the TRUE argument also disables a
// command that has no handler.
bool Enabled(CPrintInterfaceView* view, UINT id)
{
  CCmdUI ui;
  ui.m_nID = id;
  ui.DoUpdate(view, TRUE);
  return ui.m_bEnabled != FALSE;
}

void Type(QLineEdit* edit, const QString& text)
{
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

TEST_F(PlacementDlgsTest, TheDialogCommandsAreOnWithASelectedImage)
{
  // The job is still empty here, so nothing can be selected. Import below both adds the image and
  // selects it.
  for (UINT id : {20048u, 20050u, 20052u, 20053u, 20065u})
    EXPECT_FALSE(Enabled(m_view, id)) << id;
  Import("a.bmp", 20, 10);
  for (UINT id : {20048u, 20050u, 20052u, 20053u, 20065u})
    EXPECT_TRUE(Enabled(m_view, id)) << id;
}

TEST_F(PlacementDlgsTest, PositionOpensInTheUnitAndOkMovesTheImageAsOneStep)
{
  m_app->m_nUnits = (m_app->m_nUnits & ~0xF) | 1; // mm
  CPlacedImage* p = Import("a.bmp", 20, 10);
  const int steps = Steps();
  Answer<CPositionDlg>([&](CPositionDlg* d) {
    // The unit list counts from 0 while the units count from 1, so unit 1 is entry 0.
    EXPECT_EQ(d->m_pUnit->currentIndex(), 0);
    // The layout keeps lengths in centimetres; the dialog shows ten times the value in
    // millimetres.
    EXPECT_EQ(d->m_pH->text().toDouble(), p->m_dX * 10);
    d->m_pUnit->setCurrentIndex(1); // cm: both values / 10
    EXPECT_DOUBLE_EQ(d->m_pH->text().toDouble(), p->m_dX);
    // Typed after the switch to centimetres, so 30 and 12.5 must reach the image unconverted
    // although the dialog opened in millimetres.
    Type(d->m_pH, "30");
    Type(d->m_pV, "12.5");
    return IDOK;
  });
  ASSERT_TRUE(SendCommand(m_view, 20050));
  EXPECT_EQ(m_nDialogs, 1);
  EXPECT_DOUBLE_EQ(p->m_dX, 30);
  EXPECT_DOUBLE_EQ(p->m_dY, 12.5);
  // Both coordinates changed, yet only one step may be added, so that a single Undo takes the
  // whole move back.
  EXPECT_EQ(Steps(), steps + 1);

  Answer<CPositionDlg>([](CPositionDlg* d) {
    Type(d->m_pH, "50");
    return IDCANCEL;
  });
  ASSERT_TRUE(SendCommand(m_view, 20050));
  EXPECT_DOUBLE_EQ(p->m_dX, 30);
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(PlacementDlgsTest, OutputSizeKeepsTheProportionWhileTypingAndScalesOnOk)
{
  Import("a.bmp", 10, 5);
  const int steps = Steps();
  Answer<COutputSizeDlg>([](COutputSizeDlg* d) {
    EXPECT_TRUE(d->m_pConstrain->isChecked());
    EXPECT_EQ(d->m_pWidth->text(), "10");
    Type(d->m_pWidth, "20");
    // The image is 10 x 5, so width 20 gives height 20 * 5 / 10 = 10. The computed field is
    // written with two decimals, while a typed one keeps its text.
    EXPECT_EQ(d->m_pHeight->text(), "10.00");
    // Changing the unit converts the fields but not the size: 200 x 100 mm must still be stored as
    // 20 x 10 cm below.
    d->m_pUnit->setCurrentIndex(0); // mm
    EXPECT_DOUBLE_EQ(d->m_pWidth->text().toDouble(), 200);
    EXPECT_DOUBLE_EQ(d->m_pHeight->text().toDouble(), 100);
    return IDOK;
  });
  ASSERT_TRUE(SendCommand(m_view, 20052));
  // The selection is read again after the command, so the checks hold even if scaling put another
  // object in the image's place.
  const CPlacedImage* p = Layout().m_pSelImage;
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->m_dBaseWidth, 20);
  EXPECT_DOUBLE_EQ(p->m_dBaseHeight, 10);
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(PlacementDlgsTest, OutputSizeRefusesASizeOfZeroOrLess)
{
  Import("a.bmp", 10, 5);
  const int steps = Steps();
  for (const char* bad : {"0", "-4", "x"})
  {
    m_boxes.clear();
    Answer<COutputSizeDlg>([&](COutputSizeDlg* d) {
      // With the proportion kept, typing a height would also rewrite the width. Switched off, the
      // height is the only bad value.
      d->m_pConstrain->setChecked(false);
      Type(d->m_pHeight, bad);
      return IDOK;
    });
    ASSERT_TRUE(SendCommand(m_view, 20052));
    // An assertion that stops the test, because BoxTexts()[0] is read after the loop and needs an
    // entry.
    ASSERT_EQ(m_boxes.size(), 1u) << bad;
    EXPECT_DOUBLE_EQ(Layout().m_pSelImage->m_dBaseHeight, 5);
  }
  // The boxes are cleared at the start of each pass, so this is the message for the last input,
  // "x".
  EXPECT_EQ(BoxTexts()[0], "Please enter a number.");
  EXPECT_EQ(Steps(), steps);
}

TEST_F(PlacementDlgsTest, DuplicateMakesItsCopiesAsOneStepAndZeroCopiesRecordNothing)
{
  Import("a.bmp", 10, 5);
  const int steps = Steps();
  Answer<CDuplicateDlg>([](CDuplicateDlg* d) {
    EXPECT_EQ(d->m_pTimes->text(), "1");
    EXPECT_FALSE(d->m_pTile->isEnabled()); // no tile set
    Type(d->m_pTimes, "3");
    return IDOK;
  });
  ASSERT_TRUE(SendCommand(m_view, 20053));
  // Three copies and the original make 4.
  EXPECT_EQ(CountPlacedImages(Layout().m_pImages), 4);
  EXPECT_EQ(Steps(), steps + 1);
  m_view->OnUndo();
  EXPECT_EQ(CountPlacedImages(Layout().m_pImages), 1);

  // The Undo above left a step that can be redone. Recording a new step would discard it, so
  // CanRedo at the end shows that zero copies recorded nothing, which the step count alone would
  // not prove.
  const std::string before = Layout().FormatJobFile();
  const int stepsBefore = Steps();
  Answer<CDuplicateDlg>([](CDuplicateDlg* d) {
    Type(d->m_pTimes, "0");
    return IDOK;
  });
  ASSERT_TRUE(SendCommand(m_view, 20053));
  EXPECT_EQ(Steps(), stepsBefore);
  EXPECT_EQ(Layout().FormatJobFile(), before);
  // The step before is still the one Undo takes.
  EXPECT_TRUE(Layout().CanRedo());
}

TEST_F(PlacementDlgsTest, BlockInformationShowsTheSelectedImageInTheUnit)
{
  m_app->m_nUnits = (m_app->m_nUnits & ~0xF) | 1;
  CPlacedImage* p = Import("info.bmp", 10, 5);
  Layout().SetSelImagePosition(2.5, 0);
  Answer<CBlockInfoDlg>([&](CBlockInfoDlg* d) {
    // The shown path contains zero-width spaces (U+200B), which let a long name wrap. They are
    // taken out before it is compared with the real file name.
    EXPECT_EQ(d->m_pFile->text().remove(QChar(0x200B)).toStdString(), *p->m_pszFileName);
    // 2.5 cm is shown as 25.00 mm, and the 10 x 5 cm size below as 100.00 x 50.00 mm.
    EXPECT_EQ(d->m_pPosition->text(), "x0:25.00   y0:0.00 mm");
    EXPECT_EQ(d->m_pSize->text(), "100.00 x 50.00 mm");
    return IDOK;
  });
  ASSERT_TRUE(SendCommand(m_view, 20065));
  EXPECT_EQ(m_nDialogs, 1);
}

} // namespace
