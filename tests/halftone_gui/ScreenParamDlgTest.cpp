// The Raster Parameter and Correction Table dialogs driven through their
// widgets, offscreen: the controls each method enables, "Auto Reverse"
// forced by the method, the range checks stopping Ok before any generation,
// the pattern file choice, the correction table's check, and the paint
// context's preview screening around the callers' sequence (run under
// AddressSanitizer, a preview left pointing at a freed screening shows).
// Screenshots of both dialogs in the three languages go to the folder ORVO_SHOT_DIR
// names, when it is set.
#include "halftone/gui/CorrectionTableDlg.h"
#include "halftone/gui/ScreenParamDlg.h"

#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"
#include "tests/halftone_gui/BmpFixture.h"
#include "tests/halftone_gui/Boxes.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using ScreenDlg = CScreenParamDlg;

// Fixture that gives each test an empty profile in its own folder and a paint context without
// screenings. Run opens the dialog with a script as the user, and the tests then look at the paint
// context, the profile and the collected message boxes.
class ScreenParamDlgTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
    // Notices are swallowed during a test. The former handler is kept so that TearDown can put it
    // back.
    m_oldNotice = CScreening::SetNoticeHandler([](const char*) {});
  }
  void TearDown() override
  {
    SetModalDialogHook({});
    CScreening::SetNoticeHandler(m_oldNotice);
    CScreenParamDlg::SetPatternFileChooser({});
    CPaintContext& pc = g_paintContext;
    // The order matters: the preview pointer may name the screening deleted next, so it is cleared
    // first.
    pc.m_pPreviewScreening = nullptr;
    delete pc.m_pScreening;
    pc.m_pScreening = nullptr;
    pc.m_bRipPreview = FALSE;
    SetProfilePath("");
  }

  // Opens Raster Parameter through the callers' sequence with script
  // playing the user; returns the sequence's result.
  int Run(std::function<void(ScreenDlg&)> script)
  {
    SetModalDialogHook([script](QDialog* dialog) {
      // The cast is unchecked, so a script run this way must open no dialog other than Raster
      // Parameter.
      auto& dlg = static_cast<ScreenDlg&>(*dialog);
      script(dlg);
      return dlg.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    return RunScreenParamDlg(nullptr, nullptr);
  }

  static void Click(ScreenDlg& dlg, int id) { QTest::mouseClick(static_cast<QAbstractButton*>(dlg.Item(id)), Qt::LeftButton); }
  // Sets the text without emitting editingFinished, so the value has to be picked up when a button
  // is clicked.
  static void Type(ScreenDlg& dlg, int id, const char* text) { static_cast<QLineEdit*>(dlg.Item(id))->setText(text); }
  static QCheckBox* AutoReverse(ScreenDlg& dlg) { return static_cast<QCheckBox*>(dlg.Item(ScreenDlg::IDC_AUTO_REVERSE)); }

  TempDir m_dir;
  // Holds the texts of the message boxes shown. Tests with several rows clear it before each row.
  CBoxes m_boxes;
  CScreening::MessageHandler m_oldNotice = nullptr;
};

TEST_F(ScreenParamDlgTest, StandardOpensWithAutoReverseCheckedWhateverTheProfileHolds)
{
  // The profile holds the opposite of what is expected, autoReverse 0, so a dialog that took the
  // stored value would open unchecked.
  WriteProfileString("Screening", "screenNo", "1");
  WriteProfileString("Screening", "autoReverse", "0");
  // The checks sit inside the script and would be skipped in silence if the dialog did not open,
  // so the flag proves that it ran.
  bool seen = false;
  Run([&](ScreenDlg& dlg) {
    seen = true;
    EXPECT_TRUE(AutoReverse(dlg)->isChecked());
    EXPECT_TRUE(AutoReverse(dlg)->isEnabled());
    // Sand both clears and disables the box. Going back to Standard has to check it again, not
    // merely enable it.
    Click(dlg, ScreenDlg::IDC_SAND);
    EXPECT_FALSE(AutoReverse(dlg)->isChecked());
    EXPECT_FALSE(AutoReverse(dlg)->isEnabled());
    Click(dlg, ScreenDlg::IDC_STANDARD);
    EXPECT_TRUE(AutoReverse(dlg)->isChecked());
    // Bee nest clears it, so Ok cannot save bee nest with auto reverse.
    Click(dlg, ScreenDlg::IDC_BEENEST);
    EXPECT_FALSE(AutoReverse(dlg)->isChecked());
    dlg.reject();
  });
  EXPECT_TRUE(seen);
}

TEST_F(ScreenParamDlgTest, EachMethodEnablesItsControls)
{
  // Per method: sand group and edits, LPI edit, Degree label, angle edit,
  // shape list, Browse and ratio edits.
  struct Row
  {
    int radio;
    bool sand, lpi, degree, angle, shape, pattern;
  };
  // Pattern is the odd row: its angle edit is enabled while the Degree label is not, so the two
  // need separate columns.
  const Row rows[] = {
    {ScreenDlg::IDC_SAND, true, false, false, false, false, false},
    {ScreenDlg::IDC_STANDARD, false, true, true, true, true, false},
    {ScreenDlg::IDC_NSERIES, false, true, true, true, false, false},
    {ScreenDlg::IDC_BEENEST, false, true, true, true, false, false},
    {ScreenDlg::IDC_PATTERN, false, false, false, true, false, true},
  };
  Run([&](ScreenDlg& dlg) {
    // All rows run in one dialog, so each click must also turn off what the method before it had
    // enabled. After Sand, for example, Standard has to disable the sand edits again.
    for (const Row& r : rows)
    {
      SCOPED_TRACE(r.radio);
      Click(dlg, r.radio);
      for (int id : {ScreenDlg::IDC_SAND_SIZE, ScreenDlg::IDC_SAND_MAX, ScreenDlg::IDC_SAND_MIN, ScreenDlg::IDC_MAX_LABEL})
        EXPECT_EQ(dlg.Item(id)->isEnabled(), r.sand) << id;
      EXPECT_EQ(dlg.Item(ScreenDlg::IDC_LPI)->isEnabled(), r.lpi);
      EXPECT_EQ(dlg.Item(ScreenDlg::IDC_DEGREE_LABEL)->isEnabled(), r.degree);
      EXPECT_EQ(dlg.Item(ScreenDlg::IDC_ANGLE)->isEnabled(), r.angle);
      EXPECT_EQ(dlg.Item(ScreenDlg::IDC_SHAPE)->isEnabled(), r.shape);
      for (int id : {ScreenDlg::IDC_BROWSE, ScreenDlg::IDC_RATIO_X, ScreenDlg::IDC_RATIO_Y, ScreenDlg::IDC_PATTERN_FILE, ScreenDlg::IDC_PATTERN_GROUP})
        EXPECT_EQ(dlg.Item(id)->isEnabled(), r.pattern) << id;
    }
    dlg.reject();
  });
}

TEST_F(ScreenParamDlgTest, RangeChecksStopOkBeforeAnyGeneration)
{
  struct Row
  {
    int id;
    const char* text;
    const char* box;
  };
  // No row picks a method, and no method enables the LPI, sand and ratio edits together. Some rows
  // therefore show that a disabled edit is range-checked too. The value 201 lies just past its
  // limit of 200, and "abc" gets the message for text that is no number.
  const Row rows[] = {
    {ScreenDlg::IDC_LPI, "300", "Please enter a number between 10 and 250."},
    {ScreenDlg::IDC_OUT, "40", "Please enter an integer between 50 and 5000."},
    {ScreenDlg::IDC_SAND_MAX, "201", "Please enter an integer between 1 and 200."},
    {ScreenDlg::IDC_RATIO_X, "0.1", "Please enter a number between 0.2 and 5."},
    {ScreenDlg::IDC_LPI, "abc", "Please enter a number."},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.text);
    m_boxes.texts.clear();
    CScreening* screening = nullptr;
    // Each row opens a new dialog, so a bad value from one row cannot set off the check in the
    // next.
    const int result = Run([&](ScreenDlg& dlg) {
      Type(dlg, r.id, r.text);
      Click(dlg, ScreenDlg::IDC_OK);
      screening = dlg.GetScreening();
      // Looked at while the dialog is still open, because a cancelled dialog's screening must not
      // be used after Run returns.
      EXPECT_EQ(screening->m_bMatrixReady, 0);
      EXPECT_FALSE(dlg.result() == QDialog::Accepted);
      dlg.reject();
    });
    EXPECT_EQ(result, IDCANCEL);
    // Comparing the whole list also shows that exactly one box appeared.
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{r.box});
    EXPECT_EQ(g_paintContext.m_pScreening, nullptr);
  }
}

TEST_F(ScreenParamDlgTest, PatternFileMustBeAnEightBitBmp)
{
  const std::string eight = m_dir.File("eight.bmp"), deep = m_dir.File("deep.bmp"), jpeg = m_dir.File("p.jpg"),
                    coarse = m_dir.File("coarse.bmp");
  WriteBmp(eight, 8, 300);
  WriteBmp(deep, 24, 300);
  WriteBmp(coarse, 8, 5);
  std::ofstream(jpeg) << "not read";
  struct Row
  {
    std::string path;
    std::vector<std::string> boxes;
    std::string taken;
  };
  // The refused files come first, while the file edit is still empty, so an empty edit afterwards
  // shows that nothing was taken. The accepted file comes twice, to cover choosing the current
  // pattern again.
  const Row rows[] = {
    {deep, {"We need 8 bit template."}, ""},
    {jpeg, {"Only support 8-bit BMP File"}, ""},
    {coarse, {}, ""}, // below 10 dpi: ignored without a word
    {eight, {}, eight},
    {eight, {}, eight}, // the current pattern again: nothing
  };
  Run([&](ScreenDlg& dlg) {
    Click(dlg, ScreenDlg::IDC_PATTERN);
    for (const Row& r : rows)
    {
      SCOPED_TRACE(r.path);
      m_boxes.texts.clear();
      // The chooser stands in for the file dialog and returns this row's path. It refers to the
      // row and stays installed after the loop, until TearDown removes it.
      CScreenParamDlg::SetPatternFileChooser([&](QWidget*) { return r.path; });
      Click(dlg, ScreenDlg::IDC_BROWSE);
      EXPECT_EQ(m_boxes.texts, r.boxes);
      EXPECT_EQ(static_cast<QLineEdit*>(dlg.Item(ScreenDlg::IDC_PATTERN_FILE))->text().toStdString(), r.taken);
    }
    dlg.reject();
  });
}

TEST_F(ScreenParamDlgTest, PreviewPointerNeverOutlivesTheDialogsScreening)
{
  CPaintContext& pc = g_paintContext;
  // Cancel after Preview, RIP preview off: no preview afterwards.
  int result = Run([&](ScreenDlg& dlg) {
    EXPECT_FALSE(dlg.Item(ScreenDlg::IDC_UNPREVIEW)->isEnabled());
    Click(dlg, ScreenDlg::IDC_PREVIEW);
    EXPECT_EQ(pc.m_pPreviewScreening, dlg.GetScreening());
    EXPECT_TRUE(dlg.Item(ScreenDlg::IDC_UNPREVIEW)->isEnabled());
    Click(dlg, ScreenDlg::IDC_UNPREVIEW);
    EXPECT_EQ(pc.m_pPreviewScreening, nullptr);
    EXPECT_FALSE(dlg.Item(ScreenDlg::IDC_UNPREVIEW)->isEnabled());
    // Previewed once more so that Cancel happens with the paint context pointing at the dialog's
    // screening, the case in which the pointer could be left dangling.
    Click(dlg, ScreenDlg::IDC_PREVIEW);
    dlg.reject();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(pc.m_pPreviewScreening, nullptr);
  EXPECT_EQ(pc.m_pScreening, nullptr);

  // With the RIP preview on, Cancel after Preview goes back to the paint
  // context's own screening, which stays.
  pc.m_bRipPreview = TRUE;
  auto* old = new CScreening;
  // Generated beforehand, so that a ready matrix after Cancel shows the old screening is still
  // intact.
  old->Generate(0);
  pc.m_pScreening = old;
  pc.m_pPreviewScreening = old;
  result = Run([&](ScreenDlg& dlg) {
    // Enabled as soon as the dialog opens, unlike in the first run, because a preview is already
    // being shown.
    EXPECT_TRUE(dlg.Item(ScreenDlg::IDC_UNPREVIEW)->isEnabled());
    Click(dlg, ScreenDlg::IDC_PREVIEW);
    dlg.reject();
  });
  EXPECT_EQ(pc.m_pScreening, old);
  EXPECT_EQ(pc.m_pPreviewScreening, old);
  EXPECT_EQ(pc.m_pPreviewScreening->m_bMatrixReady, 1);

  // Ok: the dialog's screening, saved, takes the old one's place and is
  // what the preview shows.
  CScreening* mine = nullptr;
  result = Run([&](ScreenDlg& dlg) {
    // The pointer is taken while the dialog is open. On Ok the paint context takes this screening
    // over, so it may still be used after Run, whereas old is not touched again.
    mine = dlg.GetScreening();
    Type(dlg, ScreenDlg::IDC_LPI, "60");
    Click(dlg, ScreenDlg::IDC_PREVIEW);
    Click(dlg, ScreenDlg::IDC_OK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(pc.m_pScreening, mine);
  EXPECT_EQ(pc.m_pPreviewScreening, mine);
  EXPECT_EQ(mine->m_bMatrixReady, 1);
  // Compared as a number, so the way the profile writes 60 does not matter.
  EXPECT_DOUBLE_EQ(std::stod(GetProfileString("Screening", "lpi", "0")), 60.0);
  EXPECT_EQ(pc.m_pPreviewScreening->MatrixAt(0, 0), mine->MatrixAt(0, 0)); // still alive
}

TEST_F(ScreenParamDlgTest, OkThatCannotGenerateKeepsTheDialogOpen)
{
  std::vector<std::string> messages;
  // The handler is a lambda without captures, so it reaches the local vector through this static
  // pointer. The pointer is set again on each run of the test.
  static std::vector<std::string>* s_messages;
  s_messages = &messages;
  const CScreening::MessageHandler old = CScreening::SetMessageHandler([](const char* t) { s_messages->push_back(t); });
  Run([&](ScreenDlg& dlg) {
    // An angle of 90 passes the dialog's checks but fails at generation, which gives one message
    // and leaves the dialog open. The same dialog then succeeds with 45.
    Type(dlg, ScreenDlg::IDC_ANGLE, "90");
    Click(dlg, ScreenDlg::IDC_OK);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(messages.size(), 1u);
    Type(dlg, ScreenDlg::IDC_ANGLE, "45");
    Click(dlg, ScreenDlg::IDC_OK);
  });
  // Only an accepted dialog hands its screening over, so this shows that the second Ok went
  // through.
  EXPECT_NE(g_paintContext.m_pScreening, nullptr);
  // Put back before messages goes out of scope, since the test's handler writes to it.
  CScreening::SetMessageHandler(old);
}

TEST_F(ScreenParamDlgTest, CorrectionTableWritesOnlyARisingTableWithinRange)
{
  struct Row
  {
    std::vector<int> outputs;
    std::vector<std::string> boxes;
    bool accepted;
  };
  // The first row has 10 twice and is accepted, so equal neighbours are allowed and only a fall is
  // refused, such as 30 to 20 in the second row. The third rises all the way but ends at 101, so
  // it fails on the range alone.
  const Row rows[] = {
    {{0, 10, 10, 30, 40, 50, 60, 70, 80, 85, 90, 95, 100}, {}, true},
    {{0, 10, 30, 20, 40, 50, 60, 70, 80, 85, 90, 95, 100}, {"Invalid Parameter"}, false},
    {{0, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 101}, {"Please enter an integer between 0 and 100."}, false},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.outputs[3]);
    m_boxes.texts.clear();
    // Set before the dialog is made, because its edits already hold the profile's table once it is
    // constructed. Both refused rows share bad.ini, so the identity found by the third row also
    // shows that the second wrote nothing.
    SetProfilePath(m_dir.File(r.accepted ? "ok.ini" : "bad.ini"));
    CCorrectionTableDlg dlg;
    for (int i = 0; i < SCREEN_CORRECTION_POINTS; ++i)
    {
      EXPECT_EQ(dlg.Edit(i)->text().toInt(), kScreenCorrectionInputs[i]); // the identity from an empty profile
      dlg.Edit(i)->setText(QString::number(r.outputs[static_cast<size_t>(i)]));
    }
    QTest::mouseClick(static_cast<QPushButton*>(GetDlgItem(&dlg, CCorrectionTableDlg::IDC_OK)), Qt::LeftButton);
    EXPECT_EQ(m_boxes.texts, r.boxes);
    EXPECT_EQ(dlg.result() == QDialog::Accepted, r.accepted);
    SCREENCORRECTPOINT saved[SCREEN_CORRECTION_POINTS];
    // -7 lies outside the 0 to 100 range, so an output the read fails to fill in shows up in the
    // comparison below.
    for (int i = 0; i < SCREEN_CORRECTION_POINTS; ++i)
      saved[i] = {kScreenCorrectionInputs[i], -7};
    ReadScreenCorrection(saved, SCREEN_CORRECTION_POINTS);
    // A refused table must read back as the identity, each output equal to its input.
    for (int i = 0; i < SCREEN_CORRECTION_POINTS; ++i)
      EXPECT_EQ(saved[i].nOutput, r.accepted ? r.outputs[static_cast<size_t>(i)] : kScreenCorrectionInputs[i]) << i;
  }
  // The edits are in the order of the inputs under their ids.
  CCorrectionTableDlg dlg;
  EXPECT_EQ(GetDlgItem(&dlg, 1312), dlg.Edit(0));
  // The thirteen edits do not have consecutive ids: the last is 1319, only 7 above the first, so
  // code must go through Edit(i) and not count up from 1312.
  EXPECT_EQ(GetDlgItem(&dlg, 1319), dlg.Edit(12));
  ShotInEachLanguage("correction_table", [] { return std::make_unique<CCorrectionTableDlg>(); });
  ShotInEachLanguage("raster_parameter", [] {
    auto params = std::make_unique<CScreenParamDlg>();
    // Called by hand because this dialog is not opened through its usual sequence here. The
    // correction table needs no such call, as its edits are filled on construction.
    params->OnInitDialog();
    return params;
  });
}


} // namespace
