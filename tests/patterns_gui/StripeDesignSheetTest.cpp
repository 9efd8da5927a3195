// The stripe design sheet offscreen: page start from the active layer, the
// Design button's validation, units and resolution, the focused control on
// Apply, Load and Save, and what OK hands on after an Interactive design.
// Screenshots of both pages in English and Chinese go to the folder ORVO_SHOT_DIR
// names, when it is set.
#include "patterns/DesignTexts.h"
#include "patterns/gui/StripeDesignSheet.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "tests/patterns_gui/PageControls.h"
#include "tests/support/EscAtStep.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/tools/ToolHarness.h"
#include "workbench/DesignFileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "tests/patterns/Degrees.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// setText sends neither key events nor a focus change, so whatever a page does when a field is
// left has to be triggered separately.
void Type(QWidget* page, UINT id, const char* text)
{
  Find<QLineEdit>(page, id)->setText(QString::fromLatin1(text));
}

// The edit field is looked up with findChild, not Find, because a miss is normal here: the design
// texts are labels, and Find would record a test failure.
QString Text(QWidget* page, UINT id)
{
  if (auto* edit = page->findChild<QLineEdit*>(QString::number(id)))
    return edit->text();
  return Find<QLabel>(page, id)->text();
}

// Both calls are needed: setCurrentIndex changes the selection, but Qt emits activated only when a
// user makes the choice.
void Choose(QWidget* page, UINT id, int index)
{
  auto* combo = Find<QComboBox>(page, id);
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// Gives each test a 64 x 48 layer at 300 dpi as the active one, and collects message texts while
// answering OK. Tests drive the pages directly and go through DoModal only where the handover on
// OK matters.
class StripeDesignSheetTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_layer = MakeFixture(8, 64, 48);
    m_layer->m_nDpi = 300;
    m_bench.SetLayers({m_layer.get()});
    m_oldBoxes = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call.text);
      return IDOK;
    });
  }
  void TearDown() override
  {
    SetMessageBoxHook(m_oldBoxes);
    SetFileDialogHook({});
    SetModalDialogHook({});
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // BeginRun prepares the sheet without a modal loop, so the test keeps control and can type into
  // the pages. Mode 0 is the stripe design, 1 the check design. The layer's values must be set
  // beforehand, as the pages start from them.
  std::unique_ptr<CStripeDesignSheet> Run(int mode)
  {
    auto sheet = std::make_unique<CStripeDesignSheet>(mode);
    sheet->BeginRun();
    return sheet;
  }
  bool DesignEnabled(CStripeDesignSheet& s) { return s.GetApplyButton()->isEnabled(); }
  // The path is captured by value, so a temporary string may be passed. The answer stays in force
  // for every later file dialog until it is replaced.
  void FileAnswer(const std::string& path)
  {
    SetFileDialogHook([path](DESIGNFILEDIALOG&) { return path; });
  }
  // An Interactive design of a 300 x 200 tile, oblique width 20, width and
  // height modifiable, repeating both ways: a list of several designs.
  void DesignSmallTile(CStripeDesignSheet& sheet)
  {
    QWidget* fast = sheet.m_pageFast.get();
    Type(fast, IDC_STRIPE_WIDTH, "300");
    Type(fast, IDC_STRIPE_HEIGHT, "200");
    Type(fast, IDC_STRIPE_OBLIQUE, "20");
    for (UINT id : {IDC_STRIPE_WIDTH_MODIFY, IDC_STRIPE_HEIGHT_MODIFY})
      Find<QCheckBox>(fast, id)->setChecked(true);
    Choose(fast, IDC_STRIPE_REPEAT, 3);
    // The button passed in decides the action: the Apply button, labelled Design, searches for
    // designs, while the OK button accepts the sheet.
    sheet.OnApplyNow(sheet.GetApplyButton());
    // A fatal assertion leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. The streamed front() is evaluated only on failure,
    // when the list is not empty.
    ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  std::vector<std::string> m_boxes;
  MessageBoxHook m_oldBoxes;
};

} // namespace

TEST_F(StripeDesignSheetTest, PagesStartFromTheActiveLayer)
{
  struct
  {
    // The first two values are input; dropMode, num, den and repeat are what the page should show.
    int repeatType, mode, dropMode;
    const char* num;
    const char* den;
    int repeat;
  } rows[] = {
    {0, 0, 0, "1", "1", 1}, // no drop: ratio 1/1, the page's own repeat fit
    {1, 0, 1, "2", "5", 3}, // a drop forces Both
    {2, 0, 2, "2", "5", 3},
    {2, 1, 0, "1", "1", 1}, // check mode: never a drop
    {5, 0, 0, "1", "1", 1}, // mirrored repeats have no drop
  };
  for (const auto& row : rows)
  {
    m_layer->m_nRepeatType = row.repeatType;
    // The layer carries 2/5 in every row, so the rows expecting 1/1 show that the ratio is ignored
    // when no drop applies.
    m_layer->m_nDropNum = 2;
    m_layer->m_nDropDen = 5;
    m_layer->m_nDpi = 150;
    auto sheet = Run(row.mode);
    QWidget* page = sheet->m_pageFast.get();
    // Names the failing row in the output: repeat type 2 in mode 1 shows as 21.
    SCOPED_TRACE(row.repeatType * 10 + row.mode);
    EXPECT_EQ(Text(page, IDC_STRIPE_WIDTH), "64");
    EXPECT_EQ(Text(page, IDC_STRIPE_HEIGHT), "48");
    EXPECT_EQ(Text(page, IDC_STRIPE_RESOLUTION), "150");
    EXPECT_EQ(Find<QComboBox>(page, IDC_STRIPE_MODE)->currentIndex(), row.dropMode);
    EXPECT_EQ(Find<QComboBox>(page, IDC_STRIPE_MODE)->isEnabled(), row.mode == 0);
    EXPECT_EQ(Find<QLabel>(page, IDC_STRIPE_MODE_LABEL)->isEnabled(), row.mode == 0);
    EXPECT_EQ(Text(page, IDC_STRIPE_DROP_NUM), row.num);
    EXPECT_EQ(Text(page, IDC_STRIPE_DROP_DEN), row.den);
    // The drop fields and the repeat choice exclude each other: with a drop the ratio can be
    // edited and the repeat is locked, without one it is the reverse.
    EXPECT_EQ(Find<QLineEdit>(page, IDC_STRIPE_DROP_NUM)->isEnabled(), row.dropMode != 0);
    EXPECT_EQ(Find<QComboBox>(page, IDC_STRIPE_REPEAT)->currentIndex(), row.repeat);
    EXPECT_EQ(Find<QComboBox>(page, IDC_STRIPE_REPEAT)->isEnabled(), row.dropMode == 0);
    // No design has been made yet, so there is no result to choose from.
    EXPECT_FALSE(Find<QComboBox>(page, IDC_STRIPE_RESULT)->isEnabled());
    EXPECT_EQ(sheet->GetApplyButton()->text(), "Design");
    // The Automatic page starts when it first becomes active: all three
    // sizes from the layer.
    sheet->GetPropertySheet()->SetActivePage(1);
    QWidget* normal = sheet->m_pageNormal.get();
    for (UINT id : {IDC_STRIPE_WIDTH, IDC_STRIPE_WIDTH_MIN, IDC_STRIPE_WIDTH_MAX})
      EXPECT_EQ(Text(normal, id), "64");
    for (UINT id : {IDC_STRIPE_HEIGHT, IDC_STRIPE_HEIGHT_MIN, IDC_STRIPE_HEIGHT_MAX})
      EXPECT_EQ(Text(normal, id), "48");
    EXPECT_EQ(Find<QComboBox>(normal, IDC_STRIPE_MODE)->currentIndex(), row.dropMode);
  }
}

TEST_F(StripeDesignSheetTest, DesignButtonFollowsTheInput)
{
  auto sheet = Run(0);
  QWidget* fast = sheet->m_pageFast.get();
  // The button needs valid input in every field, so the oblique width is filled in before the rows
  // change one field at a time.
  Type(fast, IDC_STRIPE_OBLIQUE, "10");
  ASSERT_TRUE(DesignEnabled(*sheet));
  struct
  {
    // Each bad value is followed by a good one for the same field, so the next row starts from
    // valid input and a failure points to a single field. The angle limits are inclusive at -90
    // and 90; an oblique width may be 0, but sizes and resolution must be above it.
    UINT id;
    const char* bad;
    const char* good;
  } fastRows[] = {
    {IDC_STRIPE_ANGLE, "90.5", "-90"}, {IDC_STRIPE_ANGLE, "-91", "90"}, {IDC_STRIPE_OBLIQUE, "-0.1", "0"},
    {IDC_STRIPE_HEIGHT, "0", "0.5"},   {IDC_STRIPE_WIDTH, "-3", "1"},   {IDC_STRIPE_RESOLUTION, "0", "72"},
    {IDC_STRIPE_WIDTH, "12x", "12"},
  };
  for (const auto& row : fastRows)
  {
    Type(fast, row.id, row.bad);
    EXPECT_FALSE(DesignEnabled(*sheet)) << row.id << " " << row.bad;
    Type(fast, row.id, row.good);
    EXPECT_TRUE(DesignEnabled(*sheet)) << row.id << " " << row.good;
  }
  sheet->GetPropertySheet()->SetActivePage(1);
  QWidget* normal = sheet->m_pageNormal.get();
  // On this page minimum, ideal and maximum must be in order, here 10, 15 and 20. The state in
  // between does not matter, as the button is checked only after all three.
  Type(normal, IDC_STRIPE_OBLIQUE_MAX, "20");
  Type(normal, IDC_STRIPE_OBLIQUE, "15");
  Type(normal, IDC_STRIPE_OBLIQUE_MIN, "10");
  ASSERT_TRUE(DesignEnabled(*sheet));
  struct
  {
    // The ideal sizes are still the layer's 64 x 48, so a minimum width of 65 or a maximum height
    // of 47 breaks the order although each is a valid length by itself.
    UINT id;
    const char* bad;
    const char* good;
  } normalRows[] = {
    {IDC_STRIPE_ANGLE_MIN, "-91", "-90"}, {IDC_STRIPE_ANGLE_MAX, "91", "90"},  {IDC_STRIPE_ANGLE, "95", "45"},
    {IDC_STRIPE_WIDTH_MIN, "65", "1"},    {IDC_STRIPE_WIDTH_MIN, "0", "0.1"}, {IDC_STRIPE_HEIGHT_MAX, "47", "48"},
    {IDC_STRIPE_OBLIQUE_MIN, "-1", "0"},  {IDC_STRIPE_RESOLUTION, "0", "300"},
  };
  for (const auto& row : normalRows)
  {
    Type(normal, row.id, row.bad);
    EXPECT_FALSE(DesignEnabled(*sheet)) << row.id << " " << row.bad;
    Type(normal, row.id, row.good);
    EXPECT_TRUE(DesignEnabled(*sheet)) << row.id << " " << row.good;
  }
}

TEST_F(StripeDesignSheetTest, UnitsKeepWholePixelsAndResolutionKeepsPixelSizes)
{
  auto sheet = Run(0);
  QWidget* fast = sheet->m_pageFast.get();
  // At 300 dpi, 1001 pixels are 3.3367 inches, shown as 3.34, and 333 pixels are 1.11 inches or
  // 28.194 mm, shown as 28.19.
  Type(fast, IDC_STRIPE_WIDTH, "1001");
  Type(fast, IDC_STRIPE_HEIGHT, "333");
  Type(fast, IDC_STRIPE_OBLIQUE, "7.5");
  // Lengths in inches and millimetres show two decimals (more for one that
  // would show as 0), though the exact values stay behind them.
  Choose(fast, IDC_STRIPE_UNIT, 1); // Inch
  EXPECT_EQ(Text(fast, IDC_STRIPE_WIDTH), "3.34");
  EXPECT_EQ(Text(fast, IDC_STRIPE_HEIGHT), "1.11");
  Choose(fast, IDC_STRIPE_UNIT, 2); // mm
  EXPECT_EQ(Text(fast, IDC_STRIPE_HEIGHT), "28.19");
  EXPECT_EQ(Text(fast, IDC_STRIPE_ANGLE), "45");
  Choose(fast, IDC_STRIPE_UNIT, 0);
  // Had the value been read back from the text, 3.34 * 300 would give 1002. Getting 1001 shows
  // that the conversion starts from the exact length.
  EXPECT_EQ(Text(fast, IDC_STRIPE_WIDTH), "1001");
  EXPECT_EQ(Text(fast, IDC_STRIPE_HEIGHT), "333");
  EXPECT_NEAR(Text(fast, IDC_STRIPE_OBLIQUE).toDouble(), 7.5, 1e-9);
  EXPECT_EQ(Text(fast, IDC_STRIPE_ANGLE), "45");
  Type(fast, IDC_STRIPE_OBLIQUE, "1");
  Choose(fast, IDC_STRIPE_UNIT, 1);
  // One pixel is 0.00333 inch, which two decimals would show as 0.00, so a third is added.
  EXPECT_EQ(Text(fast, IDC_STRIPE_OBLIQUE), "0.003");
  Choose(fast, IDC_STRIPE_UNIT, 0);
  EXPECT_EQ(Text(fast, IDC_STRIPE_OBLIQUE), "1");

  // A new resolution with Inch: the inches follow so the pixels stay.
  Choose(fast, IDC_STRIPE_UNIT, 1);
  // Two inches at 300 dpi are 600 pixels, which at 600 dpi take 1 inch.
  Type(fast, IDC_STRIPE_WIDTH, "2");
  auto* resolution = Find<QLineEdit>(fast, IDC_STRIPE_RESOLUTION);
  resolution->setText("600");
  QFocusEvent out(QEvent::FocusOut);
  // The new resolution is taken when the field loses focus, so the event is sent directly and no
  // window has to be shown.
  QApplication::sendEvent(resolution, &out);
  EXPECT_EQ(Text(fast, IDC_STRIPE_WIDTH), "1");
  EXPECT_EQ(Text(fast, IDC_STRIPE_ANGLE), "45");
  EXPECT_TRUE(m_boxes.empty());
  // Resolution 0 is refused and the old value comes back.
  resolution->setText("0");
  QApplication::sendEvent(resolution, &out);
  EXPECT_EQ(m_boxes, std::vector<std::string>{"Resolution(DPI) must be positive."});
  EXPECT_EQ(resolution->text(), "600");
  EXPECT_EQ(Text(fast, IDC_STRIPE_WIDTH), "1");
}

TEST_F(StripeDesignSheetTest, FocusedControlDecidesWhatApplyDoes)
{
  auto sheet = Run(0);
  // Keyboard focus needs a visible, active window, so this test shows the sheet and waits for it
  // before sending keys.
  sheet->show();
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
  QWidget* fast = sheet->m_pageFast.get();
  auto* width = Find<QLineEdit>(fast, IDC_STRIPE_WIDTH);
  width->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), width);
  QTest::keyClick(width, Qt::Key_Return);
  // Enter in an edit field only moves the focus away and leaves the sheet open.
  EXPECT_NE(QApplication::focusWidget(), width);
  EXPECT_TRUE(sheet->isVisible());
  // Rejected is also 0 in Qt, so it takes the visibility check above to tell an open sheet from a
  // cancelled one.
  EXPECT_EQ(sheet->result(), 0);
  // Enter on the OK button accepts and closes; on Cancel it cancels.
  sheet->GetOkButton()->setFocus();
  QTest::keyClick(sheet->GetOkButton(), Qt::Key_Return);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->result(), QDialog::Accepted);
  // The same sheet is shown again. Its last result was Accepted, so Rejected at the end can only
  // come from the Cancel button.
  sheet->show();
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
  sheet->GetCancelButton()->setFocus();
  QTest::keyClick(sheet->GetCancelButton(), Qt::Key_Return);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(sheet->result(), QDialog::Rejected);
}

TEST_F(StripeDesignSheetTest, DesignsOnBothPages)
{
  auto sheet = Run(0);
  QWidget* fast = sheet->m_pageFast.get();
  // An oblique width below a pixel: no design, empty texts.
  sheet->m_record = {100, 100, 0, 1, 0, 0.5, 10.0, 1, 0};
  // Fills the labels from the record just set, so that the empty texts checked later show they
  // were cleared and not merely never filled.
  sheet->m_pageFast->RefreshTexts();
  ASSERT_FALSE(Text(fast, IDC_STRIPE_IMAGE_TEXT).isEmpty());
  Type(fast, IDC_STRIPE_OBLIQUE, "0.5");
  sheet->OnApplyNow(sheet->GetApplyButton());
  // An oblique width of -1 marks the record as holding no design, which also keeps Save disabled.
  EXPECT_EQ(sheet->m_record.dObliqueWidth, -1.0);
  for (UINT id : {IDC_STRIPE_IMAGE_TEXT, IDC_STRIPE_STRIPE_TEXT, IDC_STRIPE_ANGLE_TEXT})
    EXPECT_TRUE(Text(fast, id).isEmpty()) << id;
  EXPECT_FALSE(Find<QPushButton>(fast, IDC_STRIPE_SAVE)->isEnabled());

  // Automatic, a negative ideal angle: the mirrored range, stored negative.
  sheet->GetPropertySheet()->SetActivePage(1);
  QWidget* normal = sheet->m_pageNormal.get();
  Choose(normal, IDC_STRIPE_REPEAT, 3);
  // Each row holds the minimum and maximum for the same row of ids, whose order is ideal, minimum,
  // maximum. For the angle that means -60 to -30 with an ideal of -45.
  const char* values[][2] = {
    {"100", "200"}, {"100", "200"}, {"-60", "-30"}, {"10", "20"}};
  const UINT ids[][3] = {{IDC_STRIPE_WIDTH, IDC_STRIPE_WIDTH_MIN, IDC_STRIPE_WIDTH_MAX},
                         {IDC_STRIPE_HEIGHT, IDC_STRIPE_HEIGHT_MIN, IDC_STRIPE_HEIGHT_MAX},
                         {IDC_STRIPE_ANGLE, IDC_STRIPE_ANGLE_MIN, IDC_STRIPE_ANGLE_MAX},
                         {IDC_STRIPE_OBLIQUE, IDC_STRIPE_OBLIQUE_MIN, IDC_STRIPE_OBLIQUE_MAX}};
  const char* ideals[] = {"150", "150", "-45", "15"};
  for (int k = 0; k < 4; ++k)
  {
    Type(normal, ids[k][2], values[k][1]);
    Type(normal, ids[k][1], values[k][0]);
    Type(normal, ids[k][0], ideals[k]);
  }
  ASSERT_TRUE(DesignEnabled(*sheet));
  sheet->OnApplyNow(sheet->GetApplyButton());
  ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
  const StripeDesignRecord& r = sheet->m_record;
  // dAngle is not in degrees, so the limits are multiplied by kDeg; the 1e-9 allows for rounding
  // at the ends of the range.
  EXPECT_LT(r.dAngle, -30 * kDeg + 1e-9);
  EXPECT_GT(r.dAngle, -60 * kDeg - 1e-9);
  EXPECT_GE(r.nWidth, 100);
  EXPECT_LE(r.nHeight, 200);
  EXPECT_EQ(r.nRepeatFit, 3);
  EXPECT_TRUE(sheet->isHidden()); // Design keeps the sheet open (never shown here)
  // The label must match the formatter's text for unit 0, pixels, at the layer's 300 dpi.
  EXPECT_EQ(Text(normal, IDC_STRIPE_IMAGE_TEXT).toStdString(), FormatDesignData(r, 0, 300).strImage);
  EXPECT_TRUE(Find<QPushButton>(normal, IDC_STRIPE_SAVE)->isEnabled());
}

TEST_F(StripeDesignSheetTest, LoadTakesTheRecordOfAnyMember)
{
  TempDir dir;
  StripeBorderDesign stripe;
  // Height comes first, then width: 300 and 600 read back as "600 x 300". The third value, 1,
  // makes it a design with a drop, shown as "Hor 1:3", which matters to the check sheet below.
  stripe.record = {300, 600, 1, 3, 1, 0.5, 12.5, 3, 1};
  stripe.entries = {{1, 0, 2.0, 5}};
  stripe.widths = {3.0, 4.0};
  stripe.colours = {7, 8};
  ASSERT_TRUE(SaveStripeBorderFile(dir.File("b.stp"), stripe));
  // A second kind of design file with no drop. Loading either kind takes only its record into the
  // sheet.
  CheckDesign check;
  check.record = {200, 100, 0, 1, 0, 0.25, 8.0, 1, 0};
  check.rows = {{4.0, 1}};
  check.columns = {{5.0, 2}};
  check.cells = {{1, 2}};
  ASSERT_TRUE(SaveCheckFile(dir.File("c.stp"), check));

  auto sheet = Run(0);
  QWidget* fast = sheet->m_pageFast.get();
  FileAnswer(dir.File("b.stp"));
  sheet->m_pageFast->OnLoad();
  EXPECT_EQ(sheet->m_record.nWidth, 600);
  EXPECT_EQ(sheet->m_record.dObliqueWidth, 12.5);
  EXPECT_EQ(Text(fast, IDC_STRIPE_IMAGE_TEXT), "600 x 300, Hor 1:3");
  FileAnswer(dir.File("c.stp"));
  sheet->m_pageFast->OnLoad();
  EXPECT_EQ(sheet->m_record.nWidth, 100);
  EXPECT_EQ(Text(fast, IDC_STRIPE_STRIPE_TEXT), "8.00");

  // Check mode leaves out a record with a drop.
  auto checkSheet = Run(1);
  // Gives the sheet a known width of 100, so that taking the stripe file by mistake would show as
  // 600.
  checkSheet->m_record = check.record;
  FileAnswer(dir.File("b.stp"));
  checkSheet->m_pageFast->OnLoad();
  EXPECT_EQ(checkSheet->m_record.nWidth, 100);
  // A record that does not suit the mode is passed over without a message, unlike a file that
  // cannot be read.
  EXPECT_TRUE(m_boxes.empty());

  // Not a design file: 152, nothing changes.
  {
    std::ofstream junk(dir.File("junk.stp"), std::ios::binary);
    // Sixty bytes of one letter cannot pass as a design file. The width stays at 100, from the
    // check file loaded before.
    junk << std::string(60, 'j');
  }
  FileAnswer(dir.File("junk.stp"));
  sheet->m_pageFast->OnLoad();
  EXPECT_EQ(m_boxes, std::vector<std::string>{"Failure in load!"});
  EXPECT_EQ(sheet->m_record.nWidth, 100);

  // Save writes the record-only member.
  std::string asked;
  SetFileDialogHook([&](DESIGNFILEDIALOG& request) {
    asked = request.strFileName;
    return dir.File("saved.stp");
  });
  sheet->m_pageFast->OnSave();
  // The name suggested to the file dialog when saving from the sheet.
  EXPECT_EQ(asked, "Normal");
  // The file is exactly as long as the head, so no entries, widths or colours follow the record.
  EXPECT_EQ(std::filesystem::file_size(dir.File("saved.stp")), STP_HEAD_SIZE);
}

TEST_F(StripeDesignSheetTest, OkAfterAnInteractiveDesignHandsOnTheDesignShown)
{
  auto sheet = Run(0);
  QWidget* fast = sheet->m_pageFast.get();
  ASSERT_NO_FATAL_FAILURE(DesignSmallTile(*sheet));
  auto* combo = Find<QComboBox>(fast, IDC_STRIPE_RESULT);
  // A reference to the page's own list, so the combo is compared with the results the page holds
  // now.
  const std::vector<StripeDesignRecord>& list = sheet->m_pageFast->m_design.m_aResults;
  ASSERT_GE(list.size(), 2u); // the exploration met further designs
  ASSERT_EQ(combo->count(), static_cast<int>(list.size()));
  EXPECT_TRUE(combo->isEnabled());
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(combo->itemText(0).toStdString(), FormatResultLine(list[0], 0, 300));
  EXPECT_EQ(Text(fast, IDC_STRIPE_STRIPE_TEXT).toStdString(), FormatDesignData(list[0], 0, 300).strStripe);
  EXPECT_EQ(Text(fast, IDC_STRIPE_ANGLE_TEXT).toStdString(), FormatDesignData(list[0], 0, 300).strAngle);

  // Stands in for the modal loop: it presses OK through OnApplyNow and turns the dialog's result
  // into the code DoModal returns.
  SetModalDialogHook([](QDialog* dialog) {
    static_cast<CStripeDesignSheet*>(dialog)->OnApplyNow(static_cast<CStripeDesignSheet*>(dialog)->GetOkButton());
    return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });
  ASSERT_EQ(sheet->DoModal(), IDOK);
  const StripeDesignRecord& r = sheet->m_record;
  // Without a choice in the combo, OK hands on the first design of the list, the one whose texts
  // are shown.
  EXPECT_EQ(r.nWidth, list[0].nWidth);
  EXPECT_EQ(r.nHeight, list[0].nHeight);
  EXPECT_EQ(r.dObliqueWidth, list[0].dObliqueWidth);
  EXPECT_EQ(r.dAngle, list[0].dAngle);
  // A choice in the combo is what OK hands on then.
  Choose(fast, IDC_STRIPE_RESULT, 1);
  // The choice reaches the record at once, before OK is pressed.
  EXPECT_EQ(sheet->m_record.dObliqueWidth, list[1].dObliqueWidth);
  EXPECT_EQ(Text(fast, IDC_STRIPE_IMAGE_TEXT).toStdString(), FormatDesignData(list[1], 0, 300).strImage);
}

TEST_F(StripeDesignSheetTest, UnitAndResolutionChangesKeepTheChosenOrLoadedDesign)
{
  auto sheet = Run(0);
  QWidget* fast = sheet->m_pageFast.get();
  ASSERT_NO_FATAL_FAILURE(DesignSmallTile(*sheet));
  // A copy, unlike in the test before: the expected designs must not follow changes the page makes
  // to its list.
  const std::vector<StripeDesignRecord> list = sheet->m_pageFast->m_design.m_aResults;
  ASSERT_GE(list.size(), 3u);
  auto* combo = Find<QComboBox>(fast, IDC_STRIPE_RESULT);
  // Neither the first entry nor the default, so a selection reset by the unit change would be
  // noticed. It needs the three results asserted above.
  Choose(fast, IDC_STRIPE_RESULT, 2);

  Choose(fast, IDC_STRIPE_UNIT, 1); // Pixel -> Inch
  EXPECT_EQ(combo->currentIndex(), 2);
  // The lines are written again in the new unit, while the designs behind them keep their pixel
  // values.
  EXPECT_EQ(combo->itemText(2).toStdString(), FormatResultLine(list[2], 1, 300));
  EXPECT_EQ(sheet->m_record.dObliqueWidth, list[2].dObliqueWidth);
  EXPECT_EQ(sheet->m_record.nWidth, list[2].nWidth);
  EXPECT_EQ(Text(fast, IDC_STRIPE_IMAGE_TEXT).toStdString(), FormatDesignData(list[2], 1, 300).strImage);

  // A design loaded from a file stays through a new resolution.
  TempDir dir;
  StripeBorderDesign stripe;
  stripe.record = {300, 600, 1, 3, 1, 0.5, 12.5, 3, 1};
  stripe.entries = {{1, 0, 2.0, 5}};
  stripe.widths = {3.0, 4.0};
  stripe.colours = {7, 8};
  ASSERT_TRUE(SaveStripeBorderFile(dir.File("b.stp"), stripe));
  FileAnswer(dir.File("b.stp"));
  // From here on the current design is the loaded one, which is not in the result list.
  sheet->m_pageFast->OnLoad();
  auto* resolution = Find<QLineEdit>(fast, IDC_STRIPE_RESOLUTION);
  resolution->setText("600");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(resolution, &out);
  // The list survives the load, and its lines follow the new resolution of 600.
  EXPECT_EQ(combo->itemText(2).toStdString(), FormatResultLine(list[2], 1, 600));
  // Rewriting the list must not put its selected entry back into the record: 600 is the loaded
  // width.
  EXPECT_EQ(sheet->m_record.nWidth, 600);
  EXPECT_EQ(sheet->m_record.dObliqueWidth, 12.5);

  SetModalDialogHook([](QDialog* dialog) {
    static_cast<CStripeDesignSheet*>(dialog)->OnApplyNow(static_cast<CStripeDesignSheet*>(dialog)->GetOkButton());
    return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });
  ASSERT_EQ(sheet->DoModal(), IDOK);
  // OK, too, hands on the loaded design and not the entry selected in the combo.
  EXPECT_EQ(sheet->m_record.nWidth, 600);
  EXPECT_EQ(sheet->m_record.nHeight, 300);
  EXPECT_EQ(sheet->m_record.dObliqueWidth, 12.5);
}

TEST_F(StripeDesignSheetTest, EscDuringADesignSearchChangesNothing)
{
  auto sheet = Run(0);
  QWidget* fast = sheet->m_pageFast.get();
  ASSERT_NO_FATAL_FAILURE(DesignSmallTile(*sheet));
  const std::vector<StripeDesignRecord> list = sheet->m_pageFast->m_design.m_aResults;
  ASSERT_GE(list.size(), 2u);
  // Entry 1 is chosen because a list rebuilt after the break would fall back to entry 0.
  Choose(fast, IDC_STRIPE_RESULT, 1);
  auto* combo = Find<QComboBox>(fast, IDC_STRIPE_RESULT);

  // A long search (3000 x 2000, angle and oblique width fixed) stopped by
  // Esc: "User Break", and the list, the entry chosen and the design stay.
  Type(fast, IDC_STRIPE_WIDTH, "3000");
  Type(fast, IDC_STRIPE_HEIGHT, "2000");
  for (UINT id : {IDC_STRIPE_ANGLE_MODIFY, IDC_STRIPE_OBLIQUE_MODIFY})
    Find<QCheckBox>(fast, id)->setChecked(false);
  {
    // The step count has to fall inside the search: if the search ended first, there would be no
    // "User Break" and the old list would be replaced.
    CEscAtStep esc(2000);
    sheet->OnApplyNow(sheet->GetApplyButton());
  }
  // The helper asserted that no box had come before, so this is the only message of the test.
  EXPECT_EQ(m_boxes, std::vector<std::string>{"User Break"});
  EXPECT_EQ(sheet->m_pageFast->m_design.m_aResults.size(), list.size());
  EXPECT_EQ(combo->count(), static_cast<int>(list.size()));
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(sheet->m_record.dObliqueWidth, list[1].dObliqueWidth);
  EXPECT_EQ(sheet->m_record.nWidth, list[1].nWidth);
}

TEST_F(StripeDesignSheetTest, Screenshots)
{
  const char* folder = PictureFolder();
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  // Without a drop on the layer the repeat choice is enabled, so the Both chosen below is one a
  // user could make.
  m_layer->m_nRepeatType = 0;
  // Three languages with two pages and one inch view each make nine pictures, named like
  // sheet_page0_en.png and sheet_inch_zhTW.png.
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    auto sheet = Run(0);
    Type(sheet->m_pageFast.get(), IDC_STRIPE_OBLIQUE, "16");
    Choose(sheet->m_pageFast.get(), IDC_STRIPE_REPEAT, 3);
    sheet->OnApplyNow(sheet->GetApplyButton());
    const char* lang = language == LANGUAGE_ENGLISH ? "en" : language == LANGUAGE_CHINESE_SIMPLIFIED ? "zhCN" : "zhTW";
    for (int page = 0; page < 2; ++page)
    {
      sheet->GetPropertySheet()->SetActivePage(page);
      sheet->adjustSize();
      sheet->grab().save(QString("%1/sheet_page%2_%3.png").arg(folder).arg(page).arg(lang));
    }
    // The last design chosen, then the unit changed to Inch: the choice
    // and its Design Data stay, in the new unit.
    sheet->GetPropertySheet()->SetActivePage(0);
    // The page belongs to the sheet made in this pass of the loop, so the pointer is fetched anew
    // for each language.
    QWidget* fast = sheet->m_pageFast.get();
    Choose(fast, IDC_STRIPE_RESULT, Find<QComboBox>(fast, IDC_STRIPE_RESULT)->count() - 1);
    Choose(fast, IDC_STRIPE_UNIT, 1);
    sheet->adjustSize();
    sheet->grab().save(QString("%1/sheet_inch_%2.png").arg(folder).arg(lang));
  }
}
