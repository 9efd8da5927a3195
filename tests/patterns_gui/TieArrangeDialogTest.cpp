// The tie arrangement dialog offscreen: from the profile's files to a map,
// the file edits and buttons, the method editor and its states, and a failed
// Arrange that keeps the dialog open. Screenshots in the three languages go
// to the folder ORVO_SHOT_DIR names, when it is set.
#include "patterns/gui/TieArrangeDialog.h"

#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"
#include "tests/patterns/TieTestFiles.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "workbench/ProgramRegistries.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Drives the tie arrangement dialog through its widgets and checks list rows, edit texts, button
// states, message boxes and the map it writes. The fixture puts a scripted file chooser in place
// of the dialog's own: a test queues answers in m_chosen, presses a button, then reads what was
// asked from m_requests. Modal runs and message boxes go through m_dialogs, whose handlers have to
// be set up before the call that opens the dialog. Test files are made in the folder of m_bench.
const std::vector<std::string> kPattern = {"1111222333", "1144445551", "4411122244", "1111111111"};

// Holds the state a chooser call shares with the test body. English is set for each test because
// titles and messages are compared letter by letter.
class TieArrangeDialogTest : public ::testing::Test
{
protected:
  TieArrangeDialogTest()
  {
    SetStringLanguage(LANGUAGE_ENGLISH);
    // The chooser is static and outlives a dialog, so the previous one is kept for the destructor.
    // Answers are taken from the front in order, and an empty queue gives an empty name, which the
    // dialog treats as a cancelled choice.
    m_oldChooser = CTieArrangeDialog::SetTieFileChooser([this](QWidget*, const TIEFILEREQUEST& request) {
      m_requests.push_back(request);
      std::string answer = m_chosen.empty() ? std::string() : m_chosen.front();
      if (!m_chosen.empty())
        m_chosen.erase(m_chosen.begin());
      return answer;
    });
  }
  // The installed lambda captures this, so it has to be replaced before the fixture's members go
  // away.
  ~TieArrangeDialogTest() override { CTieArrangeDialog::SetTieFileChooser(m_oldChooser); }
  std::string File(const std::string& name) const { return m_bench.Folder() + "/" + name; }
  // setText alone does not emit editingFinished, so the signal is sent by hand to run what the
  // dialog does when the user leaves the edit.
  void Leave(QLineEdit* edit, const QString& text)
  {
    edit->setText(text);
    emit edit->editingFinished();
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  std::vector<TIEFILEREQUEST> m_requests;
  std::vector<std::string> m_chosen;
  CTieArrangeDialog::TieFileChooser m_oldChooser;
};

} // namespace

TEST_F(TieArrangeDialogTest, ArrangesFromTheProfilesFilesToTheMap)
{
  MakeTiePicture(File("pic.tif"), 21, 13, 1, 600);
  MakeTiePattern(File("pat.pcx"), kPattern, 200, {{1, 1}, {2, 1}, {3, 1}, {4, 1}});
  CTieMethodList methods;
  // The first value is the colour number and the second the angle, as the 7 and -45 in
  // FileEditsAndBrowseButtons show.
  methods.Insert({1, 30, 0, 0, 0, 0});
  methods.Insert({4, -120, 3, 3, 1, 1});
  ASSERT_TRUE(methods.WriteMethodFile(File("m.tie")));
  WriteProfileString("Tie", "PictureFile", File("pic.tif").c_str());
  WriteProfileString("Tie", "DestFile", File("map.tif").c_str());
  WriteProfileString("Tie", "PatternFile", File("pat.pcx").c_str());
  WriteProfileString("Tie", "methodFile", File("m.tie").c_str());
  WriteProfileString("Tie", "SolidColor", "2");
  // Stored as on, so that the 0 read back after the run shows the dialog wrote its own unticked
  // state.
  WriteProfileString("Tie", "TradeMark", "1");

  RegisterTieArrangeCommand();
  EXPECT_TRUE(HasMenuCommandRunner(32969));
  // These checks run while RunTieArrangeDialog below has the dialog open, so they must be queued
  // before that call.
  m_dialogs.Answer<CTieArrangeDialog>([](CTieArrangeDialog& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Tie  Arrangement");
    EXPECT_EQ(dlg.m_pList->count(), 2);
    EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_SOLID_COLOR)->text(), "2");
    // No trade-mark image beside the test program: the box is off and greyed.
    EXPECT_FALSE(dlg.Check(CTieArrangeDialog::IDC_TRADE_MARK)->isEnabled());
    EXPECT_FALSE(dlg.Check(CTieArrangeDialog::IDC_TRADE_MARK)->isChecked());
    // Load is off because the list already holds the two methods read from the profile's file; it
    // needs an empty list.
    EXPECT_FALSE(dlg.Button(CTieArrangeDialog::IDC_LOAD)->isEnabled());
    dlg.Button(CTieArrangeDialog::IDC_ARRANGE)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << "success closes the dialog";
  });
  RunTieArrangeDialog(nullptr);
  EXPECT_TRUE(m_dialogs.BoxTexts().empty());
  CImageFile map;
  map.ReadHeaderInfo(File("map.tif").c_str(), 0);
  // The size does not follow the picture's 21 by 13. It equals the pattern's 10 by 4 cells times
  // 3, the ratio of the 600 and 200 passed to the two makers: 30 by 12.
  EXPECT_EQ(map.m_nWidth, 30);
  EXPECT_EQ(map.m_nHeight, 12);
  EXPECT_EQ(map.m_nBits, 1);
  // The default of 5 tells a stored 0 from a missing key.
  EXPECT_EQ(GetProfileInt("Tie", "TradeMark", 5), 0u);

  // The engine given the same settings directly writes the very same file:
  // the dialog handed over every setting and the method list unchanged.
  CTieArrangeDlg engine;
  engine.m_strPictureFile = File("pic.tif");
  engine.m_strDestFile = File("engine.tif");
  engine.m_strPatternFile = File("pat.pcx");
  engine.m_strMethodFile = File("engine.tie");
  engine.m_list = methods;
  engine.SetSolidColorText("2");
  ASSERT_NO_THROW(engine.Arrange());
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<char> fromDialog = bytes(File("map.tif"));
  // A file that cannot be opened reads as an empty vector, so without this check two missing maps
  // would compare as equal.
  EXPECT_FALSE(fromDialog.empty());
  EXPECT_TRUE(fromDialog == bytes(File("engine.tif"))) << "the dialog's map differs from the engine's";
}

TEST_F(TieArrangeDialogTest, FileEditsAndBrowseButtons)
{
  CTieArrangeDialog dlg;
  // The dot in the folder name must not be taken for the start of an extension: "/d.x/map" gains
  // ".tif", while "pic.bmp" has its ending replaced.
  Leave(dlg.Edit(CTieArrangeDialog::IDC_PICTURE_FILE), "/d.x/pic.bmp");
  Leave(dlg.Edit(CTieArrangeDialog::IDC_DEST_FILE), "/d.x/map");
  Leave(dlg.Edit(CTieArrangeDialog::IDC_PATTERN_FILE), "pat.tif");
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_PICTURE_FILE)->text(), "/d.x/pic.tif");
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_DEST_FILE)->text(), "/d.x/map.tif");
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_PATTERN_FILE)->text(), "pat.pcx");
  // The 0 is dropped and the remaining numbers are joined by commas.
  Leave(dlg.Edit(CTieArrangeDialog::IDC_SOLID_COLOR), "0 5 7");
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_SOLID_COLOR)->text(), "5,7");

  // Enter leaves an edit for the next control and presses no button.
  dlg.show();
  // A widget gets keyboard focus only in the active window, and the focus check below depends on
  // it.
  QApplication::setActiveWindow(&dlg);
  QLineEdit* solid = dlg.Edit(CTieArrangeDialog::IDC_SOLID_COLOR);
  solid->setFocus();
  solid->setText("3 4 2");
  QTest::keyClick(solid, Qt::Key_Return);
  EXPECT_NE(QApplication::focusWidget(), solid);
  EXPECT_EQ(solid->text(), "3,4,2") << "leaving it wrote the normal form";
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(m_dialogs.BoxTexts().empty()) << "Arrange was not pressed";
  dlg.hide();

  // One answer for each click in the loop below; the empty fourth one cancels the second picture
  // Browse.
  m_chosen = {"/a/p.TIFF", "/a/out.bmp", "/a/pat.PCX", ""};
  for (int id : {CTieArrangeDialog::IDC_BROWSE_PICTURE, CTieArrangeDialog::IDC_BROWSE_DEST,
                 CTieArrangeDialog::IDC_BROWSE_PATTERN, CTieArrangeDialog::IDC_BROWSE_PICTURE})
    dlg.Button(id)->click();
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_PICTURE_FILE)->text(), "/a/p.tif") << "a cancelled Browse keeps the name";
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_DEST_FILE)->text(), "/a/out.tif");
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_PATTERN_FILE)->text(), "/a/pat.PCX") << "taken as chosen";
  // An assertion, because the loop below indexes the requests. The cancelled Browse is counted
  // too, and as it repeats the first request only three are compared.
  ASSERT_EQ(m_requests.size(), 4u);
  const struct
  {
    const char* title;
    const char* filter;
    const char* pattern;
    bool open;
  } requests[] = {{"Select Picture File", "TIFF Files (*.tif)", "*.tif", true},
                  {"Select Dest File", "TIFF Files (*.tif)", "*.tif", false},
                  {"Select Pattern File", "PCX Files (*.pcx)", "*.pcx", true}};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(m_requests[i].title, requests[i].title);
    EXPECT_EQ(m_requests[i].filterName, requests[i].filter);
    EXPECT_EQ(m_requests[i].pattern, requests[i].pattern);
    EXPECT_EQ(m_requests[i].bOpen, requests[i].open);
  }

  // Save... and Load... of the method file.
  dlg.m_pColorNo->setValue(7);
  // 315 is brought to 315 - 360 = -45, the angle expected in the list line after the reload.
  dlg.Edit(CTieArrangeDialog::IDC_ANGLE)->setText("315");
  dlg.Button(CTieArrangeDialog::IDC_ADD)->click();
  // Saving turns ".txt" into ".tie", and loading adds ".tie" to the bare name, so both reach the
  // same file.
  m_chosen = {File("methods.txt")};
  dlg.Button(CTieArrangeDialog::IDC_SAVE)->click();
  EXPECT_EQ(m_requests.back().title, "Select Tie Method File");
  EXPECT_EQ(m_requests.back().filterName, "TIFF Files (*.tie)");
  EXPECT_FALSE(m_requests.back().bOpen);
  EXPECT_EQ(dlg.m_model.m_strMethodFile, File("methods.tie"));
  // Emptying the list enables Load and ensures that the line found afterwards came from the file.
  dlg.Button(CTieArrangeDialog::IDC_RESET)->click();
  EXPECT_EQ(dlg.m_pList->count(), 0);
  m_chosen = {File("methods")};
  dlg.Button(CTieArrangeDialog::IDC_LOAD)->click();
  EXPECT_TRUE(m_requests.back().bOpen);
  ASSERT_EQ(dlg.m_pList->count(), 1);
  EXPECT_EQ(dlg.m_pList->item(0)->text().toStdString(), FormatTieMethodLine({7, -45, 0, 0, 0, 0}));
}

TEST_F(TieArrangeDialogTest, MethodEditorAndStates)
{
  CTieArrangeDialog dlg;
  EXPECT_EQ(dlg.m_pColorNo->minimum(), 1);
  EXPECT_EQ(dlg.m_pColorNo->maximum(), 50);
  EXPECT_FALSE(dlg.Button(CTieArrangeDialog::IDC_REMOVE)->isEnabled());
  EXPECT_FALSE(dlg.Check(CTieArrangeDialog::IDC_CROSS)->isEnabled()) << "no cross image";
  EXPECT_TRUE(dlg.Check(CTieArrangeDialog::IDC_REPEAT)->isChecked());
  // Added out of order to show that the list sorts by colour: 2, 3, 5. The new line is selected at
  // row 1 and the spin box moves on to 3 + 1 = 4.
  for (int color : {2, 5, 3})
  {
    dlg.m_pColorNo->setValue(color);
    dlg.Edit(CTieArrangeDialog::IDC_ANGLE)->setText("270");
    dlg.Button(CTieArrangeDialog::IDC_ADD)->click();
  }
  ASSERT_EQ(dlg.m_pList->count(), 3);
  EXPECT_EQ(dlg.m_pList->currentRow(), 1) << "3 went between 2 and 5";
  EXPECT_EQ(dlg.m_pColorNo->value(), 4);
  EXPECT_NE(dlg.m_pList->item(1)->text().indexOf("-90.00"), -1);
  // Colour 5 is already in the list, and a colour can be added only once.
  dlg.m_pColorNo->setValue(5);
  EXPECT_FALSE(dlg.Button(CTieArrangeDialog::IDC_ADD)->isEnabled());
  EXPECT_FALSE(dlg.Button(CTieArrangeDialog::IDC_LOAD)->isEnabled());

  // A number that does not read is boxed and adds nothing.
  dlg.m_pColorNo->setValue(9);
  dlg.Edit(CTieArrangeDialog::IDC_ANGLE)->setText("4x");
  dlg.Button(CTieArrangeDialog::IDC_ADD)->click();
  EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>{"Please enter a number."});
  EXPECT_EQ(dlg.m_pList->count(), 3);

  dlg.Edit(CTieArrangeDialog::IDC_ANGLE)->setText("10");
  // Starts from three lines, so 17 more are added, colours 10 to 26. The loop ends on the line
  // count, so each pass has to add one. At 20 lines the list is full and the editor is disabled.
  for (int color = 10; dlg.m_pList->count() < 20; ++color)
  {
    dlg.m_pColorNo->setValue(color);
    dlg.Button(CTieArrangeDialog::IDC_ADD)->click();
  }
  EXPECT_FALSE(dlg.Button(CTieArrangeDialog::IDC_ADD)->isEnabled());
  EXPECT_FALSE(dlg.Edit(CTieArrangeDialog::IDC_ANGLE)->isEnabled());
  EXPECT_FALSE(dlg.m_pColorNo->isEnabled());

  // Removing the last line selects the new last line and shows the values.
  dlg.m_pList->setCurrentRow(19);
  dlg.Button(CTieArrangeDialog::IDC_REMOVE)->click();
  EXPECT_EQ(dlg.m_pList->count(), 19);
  EXPECT_EQ(dlg.m_pList->currentRow(), 18);
  // Row 18 holds colour 25, but the spin box shows 26, which the removal has just freed. That is
  // why Add is enabled here, unlike with the listed colour 5 above.
  EXPECT_EQ(dlg.m_pColorNo->value(), 26);
  EXPECT_EQ(dlg.Edit(CTieArrangeDialog::IDC_ANGLE)->text(), "10");
  EXPECT_TRUE(dlg.Button(CTieArrangeDialog::IDC_ADD)->isEnabled());
  EXPECT_TRUE(dlg.m_pColorNo->isEnabled());

  // A failed Arrange shows its message and the dialog stays open.
  dlg.Edit(CTieArrangeDialog::IDC_PICTURE_FILE)->setText("");
  dlg.Button(CTieArrangeDialog::IDC_ARRANGE)->click();
  // The two spaces are part of the message text.
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "Source File  must be specified");
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  dlg.Edit(CTieArrangeDialog::IDC_PICTURE_FILE)->setText("p.tif");
  dlg.Edit(CTieArrangeDialog::IDC_DEST_FILE)->setText("m.tif");
  dlg.Edit(CTieArrangeDialog::IDC_PATTERN_FILE)->setText("q.pcx");
  // With Smooth ticked, the lines at angle 10 are refused. The test creates none of the three
  // named files, so the angle check answers before their absence does.
  dlg.Check(CTieArrangeDialog::IDC_SMOOTH)->setChecked(true);
  dlg.Button(CTieArrangeDialog::IDC_ARRANGE)->click();
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "The Angle is not a multiple of 45");
}

TEST_F(TieArrangeDialogTest, Screenshots)
{
  const char* folder = PictureFolder();
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  const std::pair<int, const char*> languages[] = {
    {LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}, {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
  for (const auto& [language, name] : languages)
  {
    SetStringLanguage(language);
    // Built anew after each language switch, so that its texts are in that language.
    CTieArrangeDialog dlg;
    dlg.Edit(CTieArrangeDialog::IDC_PICTURE_FILE)->setText("/home/design/tie/picture.tif");
    dlg.Edit(CTieArrangeDialog::IDC_DEST_FILE)->setText("/home/design/tie/map.tif");
    dlg.Edit(CTieArrangeDialog::IDC_PATTERN_FILE)->setText("/home/design/tie/pattern.pcx");
    for (int color : {1, 4, 7})
    {
      dlg.m_pColorNo->setValue(color);
      dlg.Button(CTieArrangeDialog::IDC_ADD)->click();
    }
    // The dialog is never shown, so it is sized to its contents before grab renders it.
    dlg.adjustSize();
    dlg.grab().save(QString("%1/tie_arrange_%2.png").arg(folder).arg(name));
  }
  // The language is global, and tests outside this fixture may not set it themselves.
  SetStringLanguage(LANGUAGE_ENGLISH);
}
