// The Measure Color dialog driven offscreen: the ink list's cells and clicks,
// the settings read and stored per printer, Load and Save of the .clr file,
// and Measure Ink Card by hand and with a meter.
#include "color/CardFile.h"
#include "color/ColorDataCheck.h"
#include "color/ColorMeterFactory.h"
#include "color/gui/InkListCtrl.h"
#include "color/gui/ManualInkMeasureDlg.h"
#include "color/gui/MeasureColorDlg.h"
#include "platform/gui/ModalDialog.h"
#include "tests/color_gui/ColorGuiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

// Exercises CMeasureColorDlg by real mouse clicks on its ink list and by direct calls to its
// command handlers. SetUp fills the printer's profile section and registers MakeDevice, and both
// must happen before Dialog() builds a dialog, because the device is made from that section. A
// test queues file names in answers, runs a handler, then reads the messages in boxes and the file
// dialogs in choices. Manual and meter measurements are played by lambdas installed as hooks,
// which TearDown takes out again. Saved files are checked by loading them into a fresh CColorData.
constexpr const char* kPrinter = "Jet";

// The device of the printer the profile names, with its section's inks.
std::unique_ptr<CPrinterDevice> MakeDevice()
{
  const std::string name = GetProfileString("DigitalPrinter", "PrinterName", "");
  // A name other than kPrinter yields no device, which is how the first test gets OnInitDialog to
  // fail with "None".
  if (name != kPrinter)
    return nullptr;
  auto device = std::make_unique<CPrinterDevice>(name, GetProfileInt(name.c_str(), "ChannelCount", 0));
  // 1000 dots * 25.4 / 360 = 70.56 mm, which the page width field rounds to 71.
  device->m_nMediaWidth = 1000; // dots at 360 dpi: 70.56 mm
  device->LoadInkTable();
  return device;
}

class MeasureColorDlgTest : public ColorGuiTest
{
protected:
  void SetUp() override
  {
    ColorGuiTest::SetUp();
    // The previous factory is kept so that TearDown can put it back for tests of other fixtures.
    m_oldFactory = SetPrinterDeviceFactory(&MakeDevice);
    WriteProfileString("DigitalPrinter", "PrinterName", kPrinter);
    SetInks({"C", "M", "Y", "K"});
    // The number is a zero-based ink index: 3 marks K, so the fourth row shows Y in the Text Color
    // column.
    WriteProfileString(kPrinter, "TextColorInkNo", "3");
  }
  void TearDown() override
  {
    // The hooks capture locals of the test body by reference, and those are gone by now, so the
    // hooks must not outlive the test.
    SetModalDialogHook(nullptr);
    SetInkParameterMeasure(nullptr);
    SetPrinterDeviceFactory(m_oldFactory);
    ColorGuiTest::TearDown();
  }

  // Writes the count and the zero-based keys InkName0, InkUsed0 and so on, with every ink marked
  // used. Call it before Dialog(), since MakeDevice reads ChannelCount when the device is made. A
  // shorter list leaves the higher keys of a longer one in place, and the count is then what
  // bounds the list.
  void SetInks(const std::vector<std::string>& names)
  {
    WriteProfileString(kPrinter, "ChannelCount", std::to_string(names.size()).c_str());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
      WriteProfileString(kPrinter, ("InkName" + std::to_string(i)).c_str(), names[i].c_str());
      WriteProfileString(kPrinter, ("InkUsed" + std::to_string(i)).c_str(), "1");
    }
  }

  // Returns an opened and shown dialog of fixed size, so that the cells have a place on screen for
  // Click. The check is an EXPECT because a googletest ASSERT cannot be used in a function that
  // returns a value.
  std::unique_ptr<CMeasureColorDlg> Dialog()
  {
    auto d = std::make_unique<CMeasureColorDlg>();
    EXPECT_TRUE(d->OnInitDialog());
    d->resize(700, 420);
    d->show();
    return d;
  }

  // Clicks the cell (release of the left button).
  static void Click(CInkListCtrl* list, int row, int column)
  {
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // list widget itself.
    const QRect r = list->visualRect(list->model()->index(row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }

  static std::string Cell(CInkListCtrl* list, int row, int column)
  {
    return list->item(row, column)->text().toStdString();
  }

  std::string WriteText(const std::string& name, const std::string& text)
  {
    const std::string path = m_dir.File(name);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a handler opens it. Binary mode keeps the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  PrinterDeviceFactory m_oldFactory = nullptr;
};

TEST_F(MeasureColorDlgTest, OpeningReadsTheSettingsAndShowsTheInkList)
{
  auto d = Dialog();
  EXPECT_EQ(d->m_pPageWidth->text(), "71"); // 1000 dots at 360 dpi, rounded
  EXPECT_TRUE(d->m_pMirror->isChecked());
  EXPECT_EQ(d->m_pPermitTotal->text(), "400");
  EXPECT_EQ(d->windowTitle(), "MeasureColor - Jet - Manual");
  CInkListCtrl* list = d->m_pInkList;
  ASSERT_EQ(list->rowCount(), 4);
  EXPECT_EQ(list->horizontalHeaderItem(3)->text(), "Text Color");
  EXPECT_EQ(Cell(list, 0, 0), "1");
  EXPECT_EQ(Cell(list, 2, 1), "Y");
  EXPECT_EQ(Cell(list, 2, 2), "Y");
  EXPECT_EQ(Cell(list, 3, 3), "Y");
  EXPECT_EQ(Cell(list, 0, 3), "N");
  // No colour data file: the halftone list keeps its first item.
  EXPECT_EQ(d->HalftoneName(), "ErrorDiffusion");

  // Without a printer the dialog is not shown.
  WriteProfileString("DigitalPrinter", "PrinterName", "None");
  CMeasureColorDlg none;
  EXPECT_FALSE(none.OnInitDialog());
}

TEST_F(MeasureColorDlgTest, InkListMarksReadFiveYesSpellingsAndClicksToggleMoveOrEdit)
{
  CInkListCtrl list;
  list.resize(300, 200);
  list.show();
  // The cells run row by row, starting with the header row: the cell of list row r and column c
  // sits at 4 * (r + 1) + c.
  std::vector<std::string> cells = {"H", "Ink", "Used", "Text"};
  // The first five spellings count as yes. "YEs" does not, so the comparison is with fixed
  // spellings and is not simply blind to case.
  const char* marks[] = {"y", "Y", "yes", "YES", "Yes", "YEs", "n"};
  for (int r = 0; r < 7; ++r)
    cells.insert(cells.end(), {std::to_string(r + 1), "Ink" + std::to_string(r), marks[r], r == 6 ? "y" : "n"});
  // The clicks below show what the column kinds do: 0 holds text, 3 toggles between Y and N, and 4
  // keeps a single Y that moves to the clicked row. The flag true makes the first column
  // read-only.
  list.SetupColumns(7, 4, {0, 0, 3, 4}, {true, false, false, false}, cells);
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(Cell(&list, r, 2), r < 5 ? "Y" : "N") << marks[r];
  // The radio column: the first yes is in the last row, which also gets it
  // when no row before it says yes.
  EXPECT_EQ(Cell(&list, 6, 3), "Y");

  Click(&list, 0, 0); // read-only
  EXPECT_FALSE(list.IsEditing());
  Click(&list, 1, 2);
  EXPECT_EQ(Cell(&list, 1, 2), "N");
  Click(&list, 2, 3);
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(Cell(&list, r, 3), r == 2 ? "Y" : "N");

  Click(&list, 4, 1);
  ASSERT_TRUE(list.IsEditing());
  // Opening the editor selects the whole text, so the typed "Lc" replaces "Ink4" instead of being
  // added to it.
  EXPECT_EQ(list.Editor()->selectedText(), "Ink4");
  QTest::keyClicks(list.Editor(), "Lc");
  const std::vector<std::string> got = list.GetCells(); // commits the edit
  EXPECT_FALSE(list.IsEditing());
  // Index 4 * 5 + 1 is list row 4, column 1, because the header takes the first four cells. The
  // marks come back as lower case y and n, although the list shows capitals.
  EXPECT_EQ(got[4 * 5 + 1], "Lc");
  EXPECT_EQ(got[4 * 2 + 2], "n");
  EXPECT_EQ(got[4 * 3 + 3], "y");
  EXPECT_EQ(got[4 * 7 + 3], "n");
}

TEST_F(MeasureColorDlgTest, ReturnStoresTheListAndTheSettingsAndARangeFailureKeepsTheDialogOpen)
{
  auto d = Dialog();
  Click(d->m_pInkList, 1, 1);
  QTest::keyClicks(d->m_pInkList->Editor(), "Magenta");
  Click(d->m_pInkList, 2, 2); // Y unused; also commits the edit
  Click(d->m_pInkList, 0, 3); // text ink C
  // One above the upper end of the range, so the first accept must refuse it.
  d->m_pIdealTotal->setText("1001");
  d->accept();
  // A dialog that has not been closed still has result 0.
  EXPECT_EQ(d->result(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please enter an integer between 1 and 1000.");
  // The range check comes before any write, so even the valid edit of ink 1 has not reached the
  // profile.
  EXPECT_EQ(GetProfileString(kPrinter, "InkName1", ""), "M"); // nothing written yet

  d->m_pIdealTotal->setText("150");
  d->m_pPageWidth->setText("-5"); // no range
  d->m_pMirror->setChecked(false);
  d->accept();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(GetProfileString(kPrinter, "InkName1", ""), "Magenta");
  // The default 9 differs from the expected 0, so a key that was never written fails the check.
  EXPECT_EQ(GetProfileInt(kPrinter, "InkUsed2", 9), 0u);
  EXPECT_EQ(GetProfileInt(kPrinter, "TextColorInkNo", 9), 0u);
  // GetProfileInt returns an unsigned value; the cast brings back the negative number that was
  // stored.
  EXPECT_EQ(static_cast<int>(GetProfileInt(kPrinter, "PageWidth", 0)), -5);
  EXPECT_EQ(GetProfileInt(kPrinter, "Mirror", 9), 0u);
  EXPECT_EQ(GetProfileInt(kPrinter, "IdealUpperLimitOfTotal", 0), 150u);
}

TEST_F(MeasureColorDlgTest, LoadOfAnotherPrintersFileChangesNothingAndSaysSo)
{
  auto d = Dialog();
  CColorData& data = d->Session();
  const double L = data.m_dPaperL;
  // After the version come the printer, the ink count and the halftone, then a name, a used mark
  // and a text mark for each ink, then the paper's L a b. A paper L of 90 would show in m_dPaperL
  // if any of this file were taken over.
  answers.push_back(WriteText("other.clr", "Ver2 Other 4 ED C y n M y n Y y n K y y 90 0 0 "
                                           "1 1 1 1 20 0 0 1 1 1 1 20 0 0 1 1 1 1 20 0 0 1 1 1 1 20 0 0"));
  d->OnLoad();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("another printer"), std::string::npos);
  EXPECT_DOUBLE_EQ(data.m_dPaperL, L);
  EXPECT_EQ(d->m_pInkList->rowCount(), 4);
  EXPECT_EQ(Cell(d->m_pInkList, 0, 1), "C");

  // A file of this printer: its texts fill the list, "Yes" reads Y, and a
  // halftone no item begins with leaves no selection (the commands pass
  // ErrorDiffusion then).
  answers.push_back(WriteText("jet.clr", "Ver2 Jet 4 Advance Cyan Yes n M YES n Y no y K y n 91 0 0 "
                                         "1 1 1 1 20 0 0 1 1 1 1 20 0 0 1 1 1 1 20 0 0 1 1 1 1 20 0 0"));
  d->OnLoad();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(data.m_dPaperL, 91);
  EXPECT_EQ(Cell(d->m_pInkList, 0, 1), "Cyan");
  EXPECT_EQ(Cell(d->m_pInkList, 0, 2), "Y");
  EXPECT_EQ(Cell(d->m_pInkList, 1, 2), "Y");
  EXPECT_EQ(Cell(d->m_pInkList, 2, 2), "N");
  EXPECT_EQ(Cell(d->m_pInkList, 2, 3), "Y");
  EXPECT_EQ(d->m_pHalftone->currentIndex(), -1);
  EXPECT_EQ(d->HalftoneName(), "ErrorDiffusion");

  // The folder does not exist, so the open itself fails and not the reading of the contents.
  answers.push_back(m_dir.File("missing/x.clr"));
  d->OnLoad();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Open File Fail!");
}

TEST_F(MeasureColorDlgTest, ManualMeasurementOffersNoFileDialogAndNamesTheInksLeftOut)
{
  // Eight inks are one more than the manual dialog takes, so Gr is left out and has to be named in
  // the message.
  SetInks({"C", "M", "Y", "K", "Lc", "Lm", "Or", "Gr"});
  auto d = Dialog();
  int manualRuns = 0;
  SetModalDialogHook([&](QDialog* dialog) {
    auto* manual = dynamic_cast<CManualInkMeasureDlg*>(dialog);
    // The hook sees whichever modal dialog is run; anything but the manual one is cancelled, and
    // manualRuns counts the real ones.
    if (!manual)
      return IDCANCEL;
    ++manualRuns;
    EXPECT_EQ(manual->m_model.m_astrInkNames[6], "Or");
    EXPECT_EQ(manual->m_model.m_astrInkNames[7], "");
    manual->m_model.m_aPoints[0][0] = {88, 1, 1};
    // Entry 0 is the paper, so entry 1 feeds channel 0: the L of 85 set here comes back as
    // dLab[0][0].
    manual->m_model.m_adInkAmount[1][0] = 0.02;
    manual->m_model.m_aInkTable[1][0] = {85, -3, -4};
    dialog->accept();
    return IDOK;
  });
  d->OnMeasureInkCard();
  EXPECT_EQ(manualRuns, 1);
  EXPECT_TRUE(choices.empty()); // "Manual" never asks for a card file
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("seven"), std::string::npos);
  EXPECT_NE(boxes[0].find("\nGr"), std::string::npos);
  EXPECT_DOUBLE_EQ(d->Session().m_dPaperL, 88);
  EXPECT_DOUBLE_EQ(d->Session().m_aChannels[0].dLab[0][0], 85);
}

TEST_F(MeasureColorDlgTest, MeterMeasurementOfACardMeasuresEachPatchOnceAndSaveWritesTheSteps)
{
  // With a meter named in the profile, OnMeasureInkCard asks for a card file and runs the measure
  // hook in place of the manual dialog.
  WriteProfileString(METER_SECTION, METER_NAME_KEY, "Eye-One");
  auto d = Dialog();
  // C 10, 50 and 100 and K 30 are four distinct patches; the second C 50 adds no row. With the
  // paper that makes five rows.
  answers.push_back(WriteText("Ink.crd", "INPUT INK SingleCard C 10, 50, 100 SingleCard C 50 SingleCard K 30"));
  std::vector<std::string> seen;
  SetInkParameterMeasure([&](QWidget*, INKMEASUREDATA& set) {
    for (const INKMEASUREROW& row : set.rows)
      seen.push_back(row[0]);
    EXPECT_EQ(set.bPaperRequired, 1);
    // The meter's values: paper, then each patch a little darker.
    set.rows[0] = {"Paper", "", "0.05", "94", "0", "-2"};
    for (std::size_t r = 1; r < set.rows.size(); ++r)
    {
      // Row r gets density 0.05 + 0.3r and L 90 - 10r: C 10 has 0.35 and 80, C 50 has 0.65 and 70,
      // C 100 has 0.95 and 60.
      set.rows[r][2] = std::to_string(0.05 + 0.3 * static_cast<double>(r));
      set.rows[r][3] = std::to_string(90.0 - 10.0 * static_cast<double>(r));
      set.rows[r][4] = "1";
      set.rows[r][5] = "2";
    }
    // 0.95 is the density of C 100 itself, so the limit leaves all three cyan steps in place.
    set.inks[0].dDensityLimit = 0.95;
    return IDOK;
  });
  d->OnMeasureInkCard();
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_NE(choices[0].strProposed.find("Ink.crd"), std::string::npos);
  ASSERT_EQ(seen.size(), 5u) << "the paper and four distinct patches"; // "C  50.00" listed twice
  EXPECT_EQ(seen[0], "Paper");

  const std::string out = m_dir.File("measured.clr");
  answers.push_back(out);
  d->OnSave();
  EXPECT_TRUE(boxes.empty());
  CColorData back;
  ASSERT_EQ(back.InitDefault(), 0);
  ASSERT_EQ(back.Load(out), 0);
  const INKCHANNEL& c = back.m_aChannels[0];
  ASSERT_EQ(c.nSteps, 3);
  EXPECT_NEAR(c.dInk[0], 0.10, 1e-6);
  EXPECT_NEAR(c.dInk[2], 1.00, 1e-6);
  // The curve holds density above the paper, so the paper's base is added back to reach the
  // measured 0.65 of C 50.
  EXPECT_NEAR(c.dCurve[0][1] + back.m_dPaperBase, 0.05 + 0.3 * 2, 1e-4);
  EXPECT_NEAR(c.dLab[2][0], 60, 1e-4);
  EXPECT_NEAR(back.m_dPaperL, 94, 1e-4);
}

// Nothing read in a measurement leaves every ink at L a b 0: Save refuses
// before a file is named, and Print Color Card says why instead of taking
// every ink for a light grey. With some used inks read, Save names the
// others and asks; the Used cells decide which inks count.
TEST_F(MeasureColorDlgTest, SaveRefusesDataNobodyMeasuredAndAsksWhenSomeUsedInksWereNot)
{
  auto d = Dialog();
  CColorData& data = d->Session();
  // Rows with a name and blank readings stand for patches that were listed but never read.
  const INKMEASUREROW paper = {"Paper", "", "", "", "", ""};
  const INKMEASUREROW c = {"C 100", "", "", "", "", ""}, m = {"M 100", "", "", "", "", ""},
                      y = {"Y 100", "", "", "", "", ""}, k = {"K 100", "", "", "", "", ""};
  ApplyMeasuredRows(data, {paper, c, m, y, k}, {});
  const std::string out = m_dir.File("measured.clr");
  // This answer stays queued while Save refuses, because no file dialog opens; the last OnSave
  // takes it.
  answers.push_back(out);
  d->OnSave();
  EXPECT_EQ(boxes, std::vector<std::string>{LoadString(IDS_INKS_NOT_MEASURED)});
  EXPECT_TRUE(choices.empty());
  EXPECT_FALSE(std::filesystem::exists(out));
  d->OnPrintColorCard();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], LoadString(IDS_CARD_INKS_NOT_MEASURED));

  ApplyMeasuredRows(data, {{"Paper", "", "0.07", "95", "0", "0"}, {"C 100", "", "1.3", "55", "-37", "-50"}, m, y, k},
                    {});
  // Answering No to the question about M, Y and K stops the save before a file is chosen.
  m_bAnswerNo = true;
  d->OnSave();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2], LoadStringWith(IDS_SOME_INKS_NOT_MEASURED, {"M, Y, K"}));
  EXPECT_TRUE(choices.empty());
  EXPECT_FALSE(std::filesystem::exists(out));

  // M, Y and K not used: C alone counts, and it is measured.
  for (int row : {1, 2, 3})
    Click(d->m_pInkList, row, 2);
  // m_bAnswerNo is still true, so a question here would stop the save; the file loaded below shows
  // that none was asked.
  d->OnSave();
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_EQ(choices.size(), 1u);
  CColorData back;
  ASSERT_EQ(back.InitDefault(), 0);
  ASSERT_EQ(back.Load(out), 0);
  EXPECT_NEAR(back.m_aChannels[0].dLab[0][0], 55, 1e-4);
}

TEST_F(MeasureColorDlgTest, PrintingACardKeepsTheMeasurementsNotYetSaved)
{
  auto d = Dialog();
  CColorData& data = d->Session();
  ApplyMeasuredRows(data, {{"Paper", "", "0.07", "95.5", "0", "0"}, {"K 100", "", "1.5", "12", "0", "0"}}, {});
  ASSERT_EQ(data.m_aChannels[3].nSteps, 1);
  int printed = 0;
  // The three prompts supply the card's path, confirm the printing and take messages. Returning
  // true from the first two lets the card go through to printed.
  SetCardPrompts({[&](const std::string& name, std::string* path) {
                    *path = m_dir.File(name);
                    return true;
                  },
                  [&](const std::string&) {
                    ++printed;
                    return true;
                  },
                  [&](const std::string& text) { boxes.push_back(text); }});
  d->OnPrintInkCard();
  // TearDown does not reset these prompts, and they refer to the local counter, so they are
  // cleared here.
  SetCardPrompts({});
  EXPECT_EQ(printed, 1);
  EXPECT_DOUBLE_EQ(data.m_dPaperL, 95.5);
  EXPECT_DOUBLE_EQ(data.m_dPaperBase, 0.07);
  EXPECT_EQ(data.m_aChannels[3].nSteps, 1);
  // The stored curve value is the density less the paper's: 1.5 - 0.07 = 1.43. Rereading a file or
  // the defaults while printing would lose it.
  EXPECT_NEAR(data.m_aChannels[3].dCurve[0][0], 1.5 - 0.07, 1e-12);
}

TEST_F(MeasureColorDlgTest, AnUnparsableCardGivesThePaperRowOnly)
{
  WriteProfileString(METER_SECTION, METER_NAME_KEY, "Eye-One");
  auto d = Dialog();
  answers.push_back(WriteText("bad.crd", "INPUT NONSENSE"));
  // Starting at 0 makes the test fail if the hook is never reached, since the paper row alone
  // gives 1.
  std::size_t rows = 0;
  SetInkParameterMeasure([&](QWidget*, INKMEASUREDATA& set) {
    rows = set.rows.size();
    return IDCANCEL;
  });
  d->OnMeasureInkCard();
  EXPECT_EQ(rows, 1u);
}

TEST_F(MeasureColorDlgTest, Screenshots)
{
  ShotInEachLanguage("measure_color", [&] { return Dialog(); });
}

} // namespace
