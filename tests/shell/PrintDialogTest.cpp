// The Print dialog of the job layout: the texts of size and position in each
// unit, the gap in millimetres, the RIP file's name and folder, and what the
// output choice does to the other controls and to OK.
#include "rip/gui/PrintDialog.h"

#include "rip/PrinterDevice.h"
#include "imaging/AppState.h"
#include "platform/core/Profile.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/TempDir.h"
#include "workbench/DesignFileDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The name doubles as the profile section in which SetUp writes HorResolution and VerResolution,
// so the dialog can show a mode of 720*360. Renaming the device means renaming that section too.
std::unique_ptr<CPrinterDevice> MakeDevice()
{
  return std::make_unique<CPrinterDevice>("Test Printer", 4);
}

class PrintDialogTest : public ::testing::Test
{
protected:
  // Points the profile, the printer factory, the application state and both dialog hooks at test
  // values. The profile path comes first, so the two resolutions land in the temporary orvo.ini.
  // The other old values are kept for TearDown because this state outlives a single test.
  void SetUp() override
  {
    SetProfilePath(m_dir.File("orvo.ini"));
    WriteProfileString("Test Printer", "HorResolution", "720");
    WriteProfileString("Test Printer", "VerResolution", "360");
    m_oldFactory = SetPrinterDeviceFactory(&MakeDevice);
    m_nOldUnits = AppState().m_nUnits;
    m_strOldAppDir = AppState().m_szAppDir;
    AppState().m_nUnits = 0x12; // cm, with readout bits above
    AppState().m_szAppDir = m_dir.Path();
    // Answers each message box with IDOK at once and keeps its text, so no test waits for a user
    // and m_boxes tells how many boxes appeared and in what order.
    m_oldBoxes = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call.text);
      return IDOK;
    });
    // Keeps a copy of the request, which lets a test check the folder and file name proposed, and
    // answers with whatever m_strChosen holds at that moment.
    m_oldFiles = SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      m_requests.push_back(request);
      return m_strChosen;
    });
  }
  // Both hooks capture this fixture, so they have to be taken out before it is destroyed. The
  // profile path was not saved and goes back to an empty string.
  void TearDown() override
  {
    SetFileDialogHook(m_oldFiles);
    SetMessageBoxHook(m_oldBoxes);
    AppState().m_nUnits = m_nOldUnits;
    AppState().m_szAppDir = m_strOldAppDir;
    SetPrinterDeviceFactory(m_oldFactory);
    SetProfilePath("");
  }

  TempDir m_dir;
  PrinterDeviceFactory m_oldFactory = nullptr;
  int m_nOldUnits = 0;
  std::string m_strOldAppDir;
  MessageBoxHook m_oldBoxes;
  FileDialogHook m_oldFiles;
  std::vector<std::string> m_boxes;
  std::vector<DESIGNFILEDIALOG> m_requests;
  // The file dialog's answer, set by a test before it clicks the chooser. Empty stands for Cancel.
  std::string m_strChosen;
};

} // namespace

// Input is in millimetres throughout and only the text is converted: 1234.5 mm gives 123.45cm, and
// 1234.5 / 25.4 = 48.602 gives 48.60inch. An offset of 10.4 mm rounds to 0.41inch.
TEST(PrintDialogRules, SizeAndPositionInEachUnit)
{
  struct
  {
    int units;
    const char* size;
    const char* offset;
  } cases[] = {
    {1, "1234.50mm*600.00mm", "X:10.40mm  Y:0.00mm"},
    {2, "123.45cm*60.00cm", "X:1.04cm  Y:0.00cm"},
    {0x10, "123.45cm*60.00cm", "X:1.04cm  Y:0.00cm"}, // the readout bits do not count
    {3, "48.60inch*23.62inch", "X:0.41inch  Y:0.00inch"},
    {4, "", ""}, // pixels: nothing to show
  };
  for (const auto& c : cases)
  {
    // Both strings start with old text, so the pixel case proves that they are emptied and not
    // merely left alone. The result must be true exactly when there is a text to show.
    std::string size = "old", offset = "old";
    EXPECT_EQ(FormatJobInfo(c.units, 1234.5, 600, 10.4, 0, size, offset), *c.size != '\0') << c.units;
    EXPECT_EQ(size, c.size) << c.units;
    EXPECT_EQ(offset, c.offset) << c.units;
  }
}

TEST(PrintDialogRules, GapInMillimetresAndRipExtension)
{
  // Centimetres multiply by 10 and inches by 25.4, so 0.5 inch is 12.7 mm. Unit 0 counts as
  // centimetres, while millimetres and pixels pass through unchanged.
  struct
  {
    double gap;
    int units;
    double mm;
  } gaps[] = {{1.5, 2, 15.0}, {1.5, 0, 15.0}, {0.5, 3, 12.7}, {3.0, 1, 3.0}, {2.0, 4, 2.0}};
  for (const auto& c : gaps)
    EXPECT_DOUBLE_EQ(GapToMillimetres(c.gap, c.units), c.mm) << c.units;
  // The print job keeps whole millimetres: half an inch is 12.
  EXPECT_EQ(static_cast<int>(GapToMillimetres(0.5, 3)), 12);

  // Only the end of the name counts, and its case does not matter: a.RIP stays as it is, but
  // a.rip.txt gains a second extension. A bare "rip" has no dot, so it is a name and becomes
  // rip.rip.
  struct
  {
    const char* chosen;
    const char* kept;
  } names[] = {
    {"/jobs/a.RIP", "/jobs/a.RIP"}, {"/jobs/a.rip", "/jobs/a.rip"}, {"/jobs/a", "/jobs/a.rip"},
    {"/jobs/a.rip.txt", "/jobs/a.rip.txt.rip"}, {"rip", "rip.rip"},
  };
  for (const auto& c : names)
    EXPECT_EQ(WithRipExtension(c.chosen), c.kept);
}

// The job's numbers are handed over before OnInitDialog, which fills the labels. Printer output is
// the starting choice, so the RIP file's field and its button start disabled while the gap can be
// edited.
TEST_F(PrintDialogTest, OpeningShowsThePrinterAndTheJob)
{
  CPrintJobDlg dlg;
  dlg.SetJobInfo(1234.5, 600, 10.4, 0);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_pPrinterName->text(), QStringLiteral("Test Printer"));
  EXPECT_EQ(dlg.m_pMode->text(), QStringLiteral("720*360"));
  EXPECT_EQ(dlg.m_pJobSize->text(), QStringLiteral("123.45cm*60.00cm"));
  EXPECT_EQ(dlg.m_pJobOffset->text(), QStringLiteral("X:1.04cm  Y:0.00cm"));
  EXPECT_EQ(dlg.m_pGapUnit->text(), QStringLiteral("cm"));
  EXPECT_TRUE(dlg.m_pToPrinter->isChecked());
  EXPECT_FALSE(dlg.m_pRipFile->isEnabled());
  EXPECT_FALSE(dlg.m_pChooseRip->isEnabled());
  EXPECT_TRUE(dlg.m_pRipFile->text().isEmpty());
  EXPECT_TRUE(dlg.m_pGap->isEnabled());
  EXPECT_EQ(dlg.m_pCopies->value(), 1);
}

TEST_F(PrintDialogTest, OutputChoiceRules)
{
  CPrintJobDlg dlg;
  dlg.OnInitDialog();
  // Three copies are set while the printer is still chosen. The first click on the RIP file drops
  // them to 1, and going back to the printer enables the box again without bringing the 3 back.
  dlg.m_pCopies->setValue(3);
  // The rows run in order on one dialog, so each starts from the state the row before it left. The
  // printer comes twice, once after each of the two choices that write a file.
  struct
  {
    QRadioButton* radio;
    bool chooser, gap, copies;
    int copiesShown;
  } cases[] = {
    {dlg.m_pToRip, true, false, false, 1},
    {dlg.m_pToPrinter, false, true, true, 1},
    {dlg.m_pToBoth, true, false, false, 1},
    {dlg.m_pToPrinter, false, true, true, 1},
  };
  for (const auto& c : cases)
  {
    c.radio->click();
    EXPECT_EQ(dlg.m_pChooseRip->isEnabled(), c.chooser) << c.radio->text().toStdString();
    EXPECT_EQ(dlg.m_pRipFile->isEnabled(), c.chooser);
    EXPECT_EQ(dlg.m_pGap->isEnabled(), c.gap);
    EXPECT_EQ(dlg.m_pCopies->isEnabled(), c.copies);
    EXPECT_EQ(dlg.m_pCopies->value(), c.copiesShown);
  }
}

// "Both" sets all three flags, while the RIP file alone clears the printer flag. Spaces around the
// gap are accepted, and so is a gap of 0.
TEST_F(PrintDialogTest, OkTakesTheGapInMillimetresAndTheOutputFlags)
{
  struct
  {
    int units;
    const char* gap;
    int radio; // 0 printer, 1 RIP file, 2 both
    double gapMm;
    BOOL printer, rip, both;
  } cases[] = {
    {2, "1.5", 0, 15.0, TRUE, FALSE, FALSE},
    {3, "0.5", 0, 12.7, TRUE, FALSE, FALSE},
    {1, " 4 ", 0, 4.0, TRUE, FALSE, FALSE},
    {1, "0", 1, 0.0, FALSE, TRUE, FALSE},
    {2, "2", 2, 20.0, TRUE, TRUE, TRUE},
  };
  m_strChosen = m_dir.File("out");
  for (const auto& c : cases)
  {
    // The unit is set before the dialog is built, since the typed gap is read in that unit: 1.5
    // becomes 15 mm under centimetres, and 0.5 becomes 12.7 mm under inches.
    AppState().m_nUnits = c.units;
    CPrintJobDlg dlg;
    dlg.OnInitDialog();
    // Set before the output choice on purpose. Clicking the printer, which is already chosen,
    // keeps the 4, and either of the other choices resets it to 1.
    dlg.m_pCopies->setValue(4);
    dlg.m_pGap->setText(QString::fromLatin1(c.gap));
    (c.radio == 0 ? dlg.m_pToPrinter : c.radio == 1 ? dlg.m_pToRip : dlg.m_pToBoth)->click();
    // OK refuses an output with a RIP file as long as no file is chosen, and the chooser is
    // enabled only after the radio click above.
    if (c.radio != 0)
      dlg.m_pChooseRip->click();
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << c.gap;
    EXPECT_DOUBLE_EQ(dlg.m_dGap, c.gapMm) << c.gap;
    EXPECT_EQ(dlg.m_bPrinter, c.printer);
    EXPECT_EQ(dlg.m_bRip, c.rip);
    EXPECT_EQ(dlg.m_bBoth, c.both);
    EXPECT_EQ(dlg.m_nCopies, c.radio == 0 ? 4 : 1);
  }
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PrintDialogTest, OkStaysOpenWithoutARipFileOrWithAGapThatIsNoNumber)
{
  CPrintJobDlg dlg;
  dlg.OnInitDialog();
  // A comma is not taken as the decimal sign, so this is no number, and the dialog must stay open
  // with one message.
  dlg.m_pGap->setText(QStringLiteral("1,5"));
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], "Please enter a number.");

  dlg.m_pGap->setText(QStringLiteral("1.5"));
  dlg.m_pToBoth->click();
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[1], "Please select a file!");
  // The refused OK converted nothing: the next one gives 15 mm, not 150.
  m_strChosen = m_dir.File("job.rip");
  dlg.m_pChooseRip->click();
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(dlg.m_dGap, 15.0);
  EXPECT_EQ(dlg.m_strRipFile, m_dir.File("job.rip"));
}

// The chooser's folder comes from RecentDir in the profile's RIPFile section, and from the program
// folder while that is unset. Each accepted name updates it, so the second request starts in
// /media/jobs.
TEST_F(PrintDialogTest, TheRipFileChooserStartsInTheLastFolder)
{
  CPrintJobDlg dlg;
  dlg.OnInitDialog();
  dlg.m_pToRip->click();

  // First time: the program folder, "default.rip" proposed.
  m_strChosen = "/media/jobs/Summer.RIP";
  dlg.m_pChooseRip->click();
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_FALSE(m_requests[0].bOpen);
  EXPECT_EQ(m_requests[0].strInitialDir, m_dir.Path());
  EXPECT_EQ(m_requests[0].strFileName, m_dir.File("default.rip"));
  ASSERT_EQ(m_requests[0].aFilters.size(), 2u);
  EXPECT_EQ(m_requests[0].aFilters[0].second, "*.rip");
  EXPECT_EQ(dlg.m_pRipFile->text(), QStringLiteral("/media/jobs/Summer.RIP"));
  EXPECT_EQ(GetProfileString("RIPFile", "RecentDir", ""), "/media/jobs");

  // Then the folder of the last file; a name without extension gets one, and
  // Cancel keeps the name shown.
  m_strChosen = "/media/other/autumn";
  dlg.m_pChooseRip->click();
  EXPECT_EQ(m_requests[1].strInitialDir, "/media/jobs");
  EXPECT_EQ(m_requests[1].strFileName, "/media/jobs/default.rip");
  EXPECT_EQ(dlg.m_pRipFile->text(), QStringLiteral("/media/other/autumn.rip"));
  // With an empty answer the click must change neither the name shown nor the remembered folder.
  m_strChosen.clear();
  dlg.m_pChooseRip->click();
  EXPECT_EQ(dlg.m_pRipFile->text(), QStringLiteral("/media/other/autumn.rip"));
  EXPECT_EQ(GetProfileString("RIPFile", "RecentDir", ""), "/media/other");
}

// The hook plays the user inside the modal run and ends it with Cancel in the first pass and OK in
// the second. It is set anew in each pass because it captures ok by value.
TEST_F(PrintDialogTest, TheRunHandsBackTheAnswerOnlyOnOk)
{
  m_strChosen = m_dir.File("run");
  for (const bool ok : {false, true})
  {
    const ModalDialogHook old = SetModalDialogHook([ok](QDialog* d) {
      auto* dlg = dynamic_cast<CPrintJobDlg*>(d);
      EXPECT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->m_pJobSize->text(), QStringLiteral("2.00cm*3.00cm"));
      dlg->m_pToBoth->click();
      dlg->m_pChooseRip->click();
      if (!ok)
      {
        dlg->reject();
        return IDCANCEL;
      }
      dlg->accept();
      return dlg->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    PRINTJOBANSWER answer;
    // 7 marks an answer nobody touched: it survives Cancel, while OK replaces it with 1, the copy
    // count that goes with a RIP file. bPrinter is TRUE in both passes and cannot tell them apart.
    answer.nCopies = 7;
    EXPECT_EQ(RunPrintJobDlg(20, 30, 1, 2, answer), ok);
    SetModalDialogHook(old);
    EXPECT_EQ(answer.nCopies, ok ? 1 : 7);
    EXPECT_EQ(answer.bPrinter, TRUE);
    EXPECT_EQ(answer.bRipFile, ok ? TRUE : FALSE);
    EXPECT_EQ(answer.strRipFile, ok ? m_dir.File("run.rip") : "");
  }
}

TEST_F(PrintDialogTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  SavePicturesInEachLanguage("print_job", [] {
    auto dlg = std::make_unique<CPrintJobDlg>();
    dlg->SetJobInfo(1620.4, 2250.75, 12.5, 30);
    dlg->OnInitDialog();
    return dlg;
  });
  SavePicturesInEachLanguage("print_job_rip", [] {
    auto dlg = std::make_unique<CPrintJobDlg>();
    dlg->SetJobInfo(1620.4, 2250.75, 12.5, 30);
    dlg->OnInitDialog();
    dlg->m_pToBoth->click();
    // The name is written straight into the field, so the picture shows a filled dialog without
    // running the file chooser.
    dlg->m_pRipFile->setText(QStringLiteral("/home/designer/jobs/summer-collection.rip"));
    return dlg;
  });
}
