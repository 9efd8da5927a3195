// The profile choice, ink parameter and colour block measurement dialogs,
// driven offscreen: the lists and keys the profile dialog writes, results
// arriving in the ink table with the max ink value controls following, the
// Return question, .sam files saved and loaded with the embedded profile,
// and screenshots in the three languages.
#include "color/gui/ColorBlockMeasureDlg.h"
#include "color/gui/ColorSetDlg.h"
#include "color/gui/InkParameterMeasureDlg.h"
#include "platform/gui/ColumnListCtrl.h"
#include "tests/color/ProfileFixtures.h"
#include "tests/color_gui/ColorGuiFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

// Runs the profile choice, ink parameter and colour block dialogs without a meter, by handing
// hand-built records to OnMeterResult and calling the other handlers directly. Record and Patch
// build those records, InkCard builds a small ink table with round densities, and ICC files are
// made in the test's own folder. File names are taken from answers in order, m_bAnswerNo decides
// the questions (false means Yes), and messages gather in boxes, so a test sets the first two
// before the handler that uses them. The .sam tests save, remove or change profiles, then load to
// see which profile is in use.
std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// nCount serves as the write index and ends as the number of samples, so the samples lie in list
// order from index 0.
METERRECORD Record(std::initializer_list<ColorMeterSample> samples, int paper = 0)
{
  METERRECORD r;
  for (const ColorMeterSample& s : samples)
    r.samples[r.nCount++] = s;
  r.bPaper = paper;
  return r;
}

// Sets the first density, cyan, and leaves the other inks' densities at their defaults; a test
// that needs another ink fills it in afterwards.
ColorMeterSample Patch(double L, double cyan, double autoDensity = 0)
{
  ColorMeterSample s;
  s.L = L;
  s.dDensity[0] = cyan;
  s.dAutoDensity = autoDensity;
  return s;
}

// The paper at 0.1 and solid cyan at 1.1 span exactly 1.0, so an ink value of p percent means
// density 0.1 + p / 100. Cyan's limit of 0.6 is therefore 50. Magenta has no readings yet, which
// lets a test watch its first one arrive.
INKMEASUREDATA InkCard()
{
  INKMEASUREDATA d;
  d.rows = {{"Paper", "", "  0.1000", "95", "0", "0"},
            {"Cyan 50", "", "  0.6000", "60", "-20", "-30"},
            {"Cyan 100", "", "  1.1000", "50", "-30", "-40"},
            {"Magenta 100", "", "", "", "", ""}};
  d.inks = {{"Cyan", 0.6, 0}, {"Magenta", 0, 0}};
  return d;
}

// The shipped printer profile with a gamma of 2 after its Lab to CMYK
// table: mid tones come out as other ink amounts.
void SaveOtherCmykProfile(const std::string& path)
{
  SaveCmykProfile(path, "Other");
  cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
  ASSERT_TRUE(h);
  // The pipeline from cmsReadTag belongs to the profile, so a duplicate is made to be edited and
  // freed here.
  cmsPipeline* lut = cmsPipelineDup(static_cast<cmsPipeline*>(cmsReadTag(h, cmsSigBToA0Tag)));
  ASSERT_TRUE(lut);
  cmsStage* last = nullptr;
  // Unlinking with a pointer hands the stage over to the caller, who has to free it.
  cmsPipelineUnlinkStage(lut, cmsAT_END, &last);
  cmsStageFree(last);
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.0);
  // One curve serves all four inks: an amount of 0.5 becomes 0.25, while 0 and 1 stay as they are.
  cmsToneCurve* curves[4] = {gamma, gamma, gamma, gamma};
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, curves));
  // The stage made its own copies of the curves, so the shared one is freed once. The inserted
  // stage itself now belongs to the pipeline.
  cmsFreeToneCurve(gamma);
  cmsWriteTag(h, cmsSigBToA0Tag, lut);
  cmsPipelineFree(lut);
  // The profile still reads from the open file at path, so the result goes to a second name and
  // replaces the first after the close.
  ASSERT_TRUE(cmsSaveProfileToFile(h, (path + ".new").c_str()));
  cmsCloseProfile(h);
  std::filesystem::rename(path + ".new", path);
}

class MeasureDialogsTest : public ColorGuiTest
{
protected:
  std::string Output(const std::string& name) const { return m_dir.File("app/profile/output/" + name); }
  std::string Input(const std::string& name) const { return m_dir.File("app/profile/input/" + name); }
  std::string App() const { return m_dir.File("app"); }
};

} // namespace

TEST_F(MeasureDialogsTest, ColorSetListsTheFoldersAndOkWritesTheThreeKeys)
{
  SaveRgbProfile(Input("camera.icm"), "Camera");
  const std::string press = SaveCmykProfile(Output("press.icm"), "Press");
  const std::string rgbOutside = SaveRgbProfile(m_dir.File("x/rgb.icm"), "Outside RGB");
  // The capitals are deliberate: the list shows "none", and OK writes the key back in lower case.
  WriteProfileString(ICC_PROFILE_SECTION, INPUT_CMYK_PROFILE_KEY, "NONE");
  CColorSetDlg dialog(nullptr, App());
  EXPECT_EQ(dialog.m_pCombos[0]->count(), 3); // default, Camera, Open...
  EXPECT_EQ(dialog.m_pCombos[1]->currentText(), "none");
  EXPECT_EQ(dialog.m_pCombos[2]->currentText(), "default") << "a missing key is \"default\"";

  answers = {rgbOutside};
  // The test sets the index and then calls OnChoose itself, as two steps. The RGB profile is
  // refused for this CMYK list, and the selection must return to what it was.
  dialog.m_pCombos[1]->setCurrentIndex(dialog.m_lists[1].GetOpenItem());
  dialog.OnChoose(1, dialog.m_lists[1].GetOpenItem());
  EXPECT_EQ(boxes, (std::vector<std::string>{"Not a CMYK profile!"}));
  EXPECT_EQ(dialog.m_pCombos[1]->currentText(), "none");

  // Item 0 is the default, so item 1 is the press profile found in the output folder.
  dialog.m_pCombos[2]->setCurrentIndex(1);
  dialog.OnChoose(2, 1);
  dialog.accept();
  EXPECT_EQ(GetProfileString(ICC_PROFILE_SECTION, INPUT_RGB_PROFILE_KEY, "?"), "default");
  EXPECT_EQ(GetProfileString(ICC_PROFILE_SECTION, INPUT_CMYK_PROFILE_KEY, "?"), "none");
  EXPECT_EQ(GetProfileString(ICC_PROFILE_SECTION, OUTPUT_CMYK_PROFILE_KEY, "?"), press);

  CColorSetDlg cancelled(nullptr, App());
  // A changed selection followed by reject must leave the key at the press profile written by the
  // first dialog.
  cancelled.m_pCombos[2]->setCurrentIndex(0);
  cancelled.reject();
  EXPECT_EQ(GetProfileString(ICC_PROFILE_SECTION, OUTPUT_CMYK_PROFILE_KEY, "?"), press);
}

TEST_F(MeasureDialogsTest, InkParameterResultsFillTheTableAndTheMaxInkValueFollows)
{
  INKMEASUREDATA data = InkCard();
  // The dialog works on the caller's data, as the checks on data.inks below show, so data has to
  // outlive it.
  CInkParameterMeasureDlg dialog(data);
  EXPECT_EQ(dialog.m_pList->topLevelItemCount(), 4);
  EXPECT_EQ(dialog.m_meter.pConnect->text(), "Connect");
  EXPECT_FALSE(dialog.m_meter.pWhite->isEnabled());
  EXPECT_TRUE(dialog.m_meter.pMode->isHidden());
  EXPECT_EQ(dialog.m_pInkValue->text(), "50") << "(0.6 - 0.1) / (1.1 - 0.1)";
  EXPECT_EQ(dialog.m_pSlider->value(), 50);

  dialog.m_pList->topLevelItem(3)->setSelected(true); // Magenta 100
  // Cyan 0.2, automatic 0.7 and magenta 1.3 all differ, so the table cell shows which one was
  // taken.
  ColorMeterSample magenta = Patch(40, 0.2, 0.7);
  magenta.dDensity[1] = 1.3;
  dialog.OnMeterResult(Record({magenta}));
  EXPECT_EQ(dialog.m_table.GetRows()[3][INKROW_DENSITY], "  1.3000") << "Magenta takes the magenta density";
  EXPECT_EQ(dialog.m_table.GetCurrentRow(), 1);
  EXPECT_DOUBLE_EQ(data.inks[1].dHighest, 1.3);

  // Cyan is still the chosen ink: 0.1 + 0.20 * (1.1 - 0.1) = 0.3.
  dialog.m_pSlider->setValue(20);
  EXPECT_EQ(dialog.m_pDensity->text(), "0.3000");
  dialog.m_pInkValue->setText("150");
  dialog.OnInkValueEdited();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter an integer between 0 and 100."}));
  EXPECT_EQ(dialog.m_pInkValue->text(), "100");
  EXPECT_EQ(dialog.m_pDensity->text(), "1.1000");
  dialog.m_pDensity->setText("5");
  dialog.OnDensityEdited();
  EXPECT_EQ(dialog.m_pDensity->text(), "1.1000") << "held to the highest density";

  // 80 gives 0.1 + 0.8 = 0.9, which must be cyan's limit after the change to magenta.
  dialog.m_pInkValue->setText("80");
  dialog.OnInkValueEdited();
  dialog.OnInkChosen(1);
  EXPECT_DOUBLE_EQ(data.inks[0].dDensityLimit, 0.9);
  // (0 - 0.1) / (1.3 - 0.1) is negative, so the ink value is held at 0.
  EXPECT_EQ(dialog.m_pInkValue->text(), "0") << "Magenta's limit 0 lies below the paper";

  // Magenta 100 is still selected from above; without clearing it, the delete would concern that
  // row too.
  dialog.m_pList->clearSelection();
  dialog.m_pList->topLevelItem(0)->setSelected(true);
  dialog.OnDeleteBlock();
  EXPECT_EQ(dialog.m_pList->topLevelItemCount(), 4) << "the paper row stays";
}

TEST_F(MeasureDialogsTest, ReturnAsksForThePaperWhiteAndCutsTheLimits)
{
  INKMEASUREDATA data = InkCard();
  data.bPaperRequired = 1;
  // Far above the highest cyan reading of 1.1, to which accept must cut it.
  data.inks[0].dDensityLimit = 3.0;
  {
    CInkParameterMeasureDlg dialog(data);
    dialog.accept();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Measure paper white?"}));
    EXPECT_EQ(dialog.result(), 0) << "Yes keeps the dialog open";
    m_bAnswerNo = true;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_DOUBLE_EQ(data.inks[0].dDensityLimit, 1.1);
  EXPECT_EQ(data.rows.size(), 4u);
}

TEST_F(MeasureDialogsTest, BlockMeasureTakesDefaultInAnyCaseAndKeepsSamplesWithTheirProfile)
{
  SaveCmykProfile(Output("DefaultCMYK.icm"), "Shipped");
  WriteProfileString(ICC_PROFILE_SECTION, OUTPUT_CMYK_PROFILE_KEY, "Default");
  CColorBlockMeasureDlg dialog(nullptr, App());
  dialog.OnMeterResult(Record({Patch(30, 0), Patch(60, 0)}));
  ASSERT_EQ(dialog.m_pList->topLevelItemCount(), 3);
  // A dash would mean that no profile was there to compute the inks.
  EXPECT_NE(dialog.m_table.GetRows()[1][8], "-") << "the CMYK columns come from the default profile";
  EXPECT_EQ(dialog.m_bModified, 1);

  // Saved with a profile path of blanks that names no file: loading it
  // restores the profile the file carries as Sample.icm.
  const std::string blanks = m_dir.File("my printer.icm");
  std::filesystem::copy_file(Output("DefaultCMYK.icm"), blanks);
  dialog.m_pProfile->setText(QString::fromStdString(blanks));
  answers = {m_dir.File("a.sam")};
  ASSERT_TRUE(dialog.OnSaveSample());
  EXPECT_EQ(dialog.m_bModified, 0);
  const std::string saved = ReadAll(m_dir.File("a.sam"));
  // The path is stored without its blank: one character fewer, plus CR and LF, gives the length
  // blanks.size() + 1. The stored path names no file, so the load must fall back on the embedded
  // profile.
  EXPECT_EQ(saved.substr(0, blanks.size() + 1), m_dir.File("myprinter.icm") + "\r\n");

  const auto rows = dialog.m_table.GetSampleRows();
  // An unsaved row makes the next load ask about saving first; No then drops it.
  dialog.OnMeterResult(Record({Patch(10, 0)}));
  m_bAnswerNo = true;
  answers = {m_dir.File("a.sam")};
  dialog.OnLoadSample();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Save color sample infomation?"}));
  EXPECT_EQ(dialog.m_strProfilePath, App() + "/Sample.icm");
  EXPECT_EQ(ReadAll(App() + "/Sample.icm"), ReadAll(blanks));
  EXPECT_EQ(dialog.m_table.GetSampleRows().size(), rows.size());
  EXPECT_EQ(dialog.m_bModified, 0);

  // Yes to saving, then the save cancelled: the unsaved rows stay, and no
  // file is loaded over them.
  dialog.OnMeterResult(Record({Patch(20, 0)}));
  m_bAnswerNo = false;
  // The empty answer cancels the save's file dialog. The second must remain in the queue, which
  // shows that the load stopped there.
  answers = {"", m_dir.File("a.sam")};
  dialog.OnLoadSample();
  EXPECT_EQ(dialog.m_table.GetSampleRows().size(), rows.size() + 1);
  EXPECT_EQ(dialog.m_bModified, 1);
  EXPECT_EQ(answers.size(), 1u) << "no file chosen to load";
  answers.clear();
  m_bAnswerNo = true;
  // Cleared by hand so that the next load does not ask about saving, and the added row is taken
  // out to bring the count back to rows.size().
  dialog.m_bModified = 0;
  dialog.m_table.DeleteRow(static_cast<int>(rows.size()));

  std::ofstream(m_dir.File("bad.sam"), std::ios::binary) << "x.icm\r\n0\r\n" << std::string(4, '\0');
  answers = {m_dir.File("bad.sam")};
  dialog.OnLoadSample();
  EXPECT_EQ(boxes.back(), "Open File Fail!");
  EXPECT_EQ(dialog.m_table.GetSampleRows().size(), rows.size());
}

TEST_F(MeasureDialogsTest, BlockMeasureLoadsEachSampleWithTheProfileItCarries)
{
  // Two samples whose profiles are gone: each load makes Sample.icm anew,
  // at the same path, from the profile that sample carries.
  std::filesystem::create_directories(App());
  const std::string first = SaveCmykProfile(m_dir.File("first.icm"), "First");
  const std::string other = m_dir.File("other.icm");
  SaveOtherCmykProfile(other);
  const ColorMeterSample patch = Patch(55, 0);
  // The ink amounts start at column 5; the columns before it are left out of the comparison.
  auto inks = [](const BLOCKMEASUREROW& row) { return std::vector<std::string>(row.begin() + 5, row.end()); };
  auto inksBy = [&](const std::string& profile) {
    CBlockMeasureTable table;
    EXPECT_TRUE(table.SetProfile(profile));
    table.AddMeasurements(&patch, 1, 0);
    return inks(table.GetRows()[1]);
  };
  const std::vector<std::string> expected = inksBy(other);
  // If both profiles gave the same inks, the check after the loads could not tell them apart.
  ASSERT_NE(expected, inksBy(first));
  CColorBlockMeasureDlg dialog(nullptr, App());
  for (const std::string& profile : {first, other})
  {
    dialog.m_pProfile->setText(QString::fromStdString(profile));
    answers = {profile + ".sam"};
    ASSERT_TRUE(dialog.OnSaveSample());
  }
  // A copy for the byte comparison at the end, since the profile itself is removed next.
  std::filesystem::copy_file(other, m_dir.File("other.keep"));
  std::filesystem::remove(first);
  std::filesystem::remove(other);

  // The second load must replace both Sample.icm and the conversion made from it, although the
  // path stays the same. Reusing the first conversion would give the inks of first, not expected.
  for (const std::string& profile : {first, other})
  {
    answers = {profile + ".sam"};
    dialog.OnLoadSample();
    EXPECT_EQ(dialog.m_strProfilePath, App() + "/Sample.icm");
  }
  EXPECT_TRUE(boxes.empty());
  dialog.OnMeterResult(Record({patch}));
  EXPECT_EQ(inks(dialog.m_table.GetRows().back()), expected);

  // A sample that carries no profile and names none that exists keeps the
  // profile in use, and says so.
  SAMPLEFILE bare;
  bare.profilePath = m_dir.File("gone.icm");
  bare.rows = dialog.m_table.GetSampleRows();
  std::ofstream(m_dir.File("bare.sam"), std::ios::binary) << FormatSampleFile(bare);
  answers = {m_dir.File("bare.sam")};
  // The patch measured above is unsaved, so the load asks first; No lets it go on to the missing
  // profile.
  m_bAnswerNo = true;
  dialog.OnLoadSample();
  EXPECT_EQ(boxes, (std::vector<std::string>{"Save color sample infomation?", "Open File Fail!"}));
  EXPECT_EQ(dialog.m_strProfilePath, App() + "/Sample.icm");
  EXPECT_EQ(dialog.m_pProfile->text().toStdString(), App() + "/Sample.icm");
  // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents of both
  // profiles.
  EXPECT_TRUE(ReadAll(App() + "/Sample.icm") == ReadAll(m_dir.File("other.keep"))) << "Sample.icm made anew";
}

TEST_F(MeasureDialogsTest, Screenshots)
{
  // The block dialog needs the default profile for its ink columns, and the press profile gives
  // the choice dialog an entry to list.
  SaveCmykProfile(Output("DefaultCMYK.icm"), "Shipped");
  SaveCmykProfile(Output("press.icm"), "Press CMYK");
  ShotInEachLanguage("color_set_dialog", [this] { return std::make_unique<CColorSetDlg>(nullptr, App()); });
  // Static, so that the data outlives the dialogs that refer to it and the lambda can use it
  // without a capture.
  static INKMEASUREDATA data = InkCard();
  ShotInEachLanguage("ink_parameter_dialog", [] { return std::make_unique<CInkParameterMeasureDlg>(data); });
  ShotInEachLanguage("color_block_dialog", [this] {
    auto d = std::make_unique<CColorBlockMeasureDlg>(nullptr, App());
    d->OnMeterResult(Record({Patch(30, 0), Patch(70, 0)}));
    return d;
  });
}
