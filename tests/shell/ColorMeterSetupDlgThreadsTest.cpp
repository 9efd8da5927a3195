// The colour meter setup dialog: which buttons each type allows, what a type
// change and Connect do to the meter, what OK leaves in the settings, and the
// design view's command with the Eye-One stand-in.
#include "color/ColorMeterFactory.h"
#include "color/EyeOneMeter.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "color/gui/ColorMeterSetupDlg.h"
#include "platform/gui/ModalDialog.h"
#include "tests/color/TestMeterMessages.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/PtyPeer.h"

#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr UINT ID_COLOR_METER_SETUP = 20043;

// The stand-in library as built beside the program; tests run in the build
// folder.
std::string StandIn()
{
  // Resolved against the current folder at the time of the call; the settings then hold a full
  // path.
  return std::filesystem::absolute("app/libOrvoEyeOne.so").string();
}

// A file that cannot be opened reads as an empty string, so a log that was never written counts as
// no calls.
std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// For tests that make the dialog directly, without the main window. The environment variable set
// here belongs to the whole process, so TearDown removes it.
struct ColorMeterSetupDlgThreadsTest : ::testing::Test
{
  PtyPeer peer; // "Com1" leads to the peer; the profile is the peer's
  TestMeterMessages messages;
  void SetUp() override
  {
    ASSERT_TRUE(peer.Ok());
    WriteProfileString("ColorMeter", "EyeOneLibrary", StandIn().c_str());
    setenv("ORVO_EYEONE_SCRIPT", peer.Dir().File("script.txt").c_str(), 1);
    std::ofstream(peer.Dir().File("script.txt")) << "present=0\n";
  }
  void TearDown() override { unsetenv("ORVO_EYEONE_SCRIPT"); }

  // Picks a type as a user would. Qt emits activated only for a user's choice, not for
  // setCurrentText, so it is emitted by hand; without it the dialog would not learn of the new
  // type. The port is set first so that it is already in place when the type's handler runs. A
  // null port leaves the port as it is.
  static void Choose(CColorMeterSetupDlg& dialog, const char* type, const char* port = nullptr)
  {
    if (port)
      dialog.m_pPort->setCurrentText(QString::fromLatin1(port));
    dialog.m_pType->setCurrentText(QString::fromLatin1(type));
    emit dialog.m_pType->activated(dialog.m_pType->currentIndex());
  }
  static std::string Key(const char* section, const char* key) { return GetProfileString(section, key, "<none>"); }
};

} // namespace

TEST_F(ColorMeterSetupDlgThreadsTest, ManualAllowsNoConnectionAndOkWritesOnlyTheType)
{
  // Written before the dialog is made, because it shows the saved type and port from the start.
  WriteProfileString("Minolta_CR-10", "ColorMeterPort", "Com3");
  WriteProfileString("ColorMeter", "ColorMeterName", "Minolta_CR-10");
  CColorMeterSetupDlg dialog;
  EXPECT_TRUE(dialog.m_pConnect->isEnabled());
  EXPECT_EQ(dialog.m_pPort->currentText(), "Com3") << "the saved type's own port";

  Choose(dialog, "Manual", "Com2");
  EXPECT_FALSE(dialog.m_pConnect->isEnabled());
  EXPECT_FALSE(dialog.m_pPort->isEnabled());
  EXPECT_FALSE(dialog.m_pWhite->isEnabled());
  EXPECT_FALSE(dialog.m_pZero->isEnabled());
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Key("ColorMeter", "ColorMeterName"), "Manual");
  // Com2 was picked in the dialog, yet Manual gets no port key and the port saved for the other
  // type stays Com3.
  EXPECT_EQ(Key("Manual", "ColorMeterPort"), "<none>");
  EXPECT_EQ(Key("Minolta_CR-10", "ColorMeterPort"), "Com3");
  EXPECT_EQ(peer.Drain(), "") << "nothing was tried";
}

TEST_F(ColorMeterSetupDlgThreadsTest, ConnectEnablesTheCalibrationsTheTypeHas)
{
  struct CASE
  {
    const char* type;
    bool zero;
    std::string sent; // what the serial peer sees
  };
  for (const CASE& c : {CASE{"Eye_One", false, ""}, CASE{"Minolta_CR-10", true, "??\r\n"}})
  {
    // A new dialog for each type, so that each case starts without a meter.
    CColorMeterSetupDlg dialog;
    Choose(dialog, c.type, "Com1");
    EXPECT_FALSE(dialog.m_pWhite->isEnabled()) << c.type;
    dialog.m_pConnect->click();
    ASSERT_NE(dialog.GetMeter(), nullptr) << c.type;
    EXPECT_TRUE(dialog.GetMeter()->IsRunning()) << c.type;
    EXPECT_TRUE(dialog.m_pWhite->isEnabled()) << c.type;
    EXPECT_EQ(dialog.m_pZero->isEnabled(), c.zero) << c.type;
    EXPECT_EQ(dialog.m_pConnect->text(), "Disconnect") << c.type;
    // Minolta_CR-10 sends 4 bytes at Connect, so the arguments are 4 and 2000. Eye_One sends
    // nothing on the serial line, and both are 0.
    EXPECT_EQ(peer.Receive(c.sent.size(), c.sent.empty() ? 0 : 2000), c.sent) << c.type;

    // The same button now disconnects; the meter is gone and the calibration buttons are disabled
    // again.
    dialog.m_pConnect->click();
    EXPECT_EQ(dialog.GetMeter(), nullptr) << c.type;
    EXPECT_FALSE(dialog.m_pWhite->isEnabled()) << c.type;
    EXPECT_FALSE(dialog.m_pZero->isEnabled()) << c.type;
    EXPECT_EQ(dialog.m_pConnect->text(), "Connect") << c.type;
  }
}

TEST_F(ColorMeterSetupDlgThreadsTest, TypeChangeDisconnectsAtOnceAndTheSameTypeKeepsTheMeter)
{
  CColorMeterSetupDlg dialog;
  Choose(dialog, "Minolta_CR-10", "Com1");
  dialog.m_pConnect->click();
  ASSERT_NE(dialog.GetMeter(), nullptr);
  // Emits activated with the type unchanged, so the dialog has to compare types before it drops
  // the meter.
  Choose(dialog, "Minolta_CR-10");
  EXPECT_NE(dialog.GetMeter(), nullptr) << "the list closed on the same type";

  Choose(dialog, "Eye_One");
  EXPECT_EQ(dialog.GetMeter(), nullptr);
  EXPECT_FALSE(dialog.m_pWhite->isEnabled());
  EXPECT_FALSE(dialog.m_pZero->isEnabled());
  EXPECT_TRUE(dialog.m_pConnect->isEnabled());
  EXPECT_EQ(dialog.m_pConnect->text(), "Connect");
}

TEST_F(ColorMeterSetupDlgThreadsTest, OkWritesThePortInTheTypesSectionAndCancelNothing)
{
  {
    // The inner block ends this dialog before the second one reads the settings it wrote.
    CColorMeterSetupDlg dialog;
    Choose(dialog, "Minolta_CR-10", "Com2");
    dialog.accept();
  }
  EXPECT_EQ(Key("ColorMeter", "ColorMeterName"), "Minolta_CR-10");
  EXPECT_EQ(Key("Minolta_CR-10", "ColorMeterPort"), "Com2");
  EXPECT_EQ(Key("ColorMeter", "ColorMeterPort"), "<none>");

  // The whole settings file is kept as text, so a write to any key by the type change, Connect or
  // Cancel would show in the last comparison.
  const std::string before = ReadText(peer.Dir().File("orvo.ini"));
  {
    CColorMeterSetupDlg dialog;
    EXPECT_EQ(dialog.m_pType->currentText(), "Minolta_CR-10");
    EXPECT_EQ(dialog.m_pPort->currentText(), "Com2");
    Choose(dialog, "Eye_One", "USB");
    dialog.m_pConnect->click();
    ASSERT_NE(dialog.GetMeter(), nullptr);
    // Rejected while still connected, to show that closing the dialog lets go of the meter without
    // a click on Disconnect.
    dialog.reject();
    EXPECT_EQ(dialog.GetMeter(), nullptr) << "Cancel disconnects";
  }
  EXPECT_EQ(ReadText(peer.Dir().File("orvo.ini")), before);
}

TEST(ColorMeterSetupSelectTest, SavedTextIsFoundByPrefixFromTheSecondEntryOn)
{
  QComboBox combo;
  combo.addItems({"Manual", "Minolta_CR-10", "Eye_One"});
  // The search ignores case, starts at entry 1 and wraps round to entry 0. "manual" fits neither
  // entry 1 nor entry 2 and is found last, at 0. "Eye_One_Pro" is longer than the entry it
  // resembles, so no entry begins with it, and no match selects 0. An empty text would fit entry 1
  // as a prefix but must also give 0.
  const std::pair<const char*, int> cases[] = {
    {"Eye_One", 2}, {"eye", 2}, {"manual", 0}, {"M", 1}, // "M" finds the second entry first
    {"", 0},        {"Unknown", 0}, {"Eye_One_Pro", 0},
  };
  for (const auto& [text, index] : cases)
  {
    // Starts away from 0, so that an expected 0 shows the function selected it.
    combo.setCurrentIndex(1);
    SelectComboPrefix(&combo, QString::fromLatin1(text));
    EXPECT_EQ(combo.currentIndex(), index) << text;
  }
}

using ColorMeterSetupCommandThreadsTest = DesignFixture;

// As a user without an instrument: the command opens the dialog, Connect
// finds the stand-in Eye-One and calibrates it, White Calibration
// calibrates again, and Disconnect and Cancel leave no meter.
TEST_F(ColorMeterSetupCommandThreadsTest, CommandConnectsCalibratesAndDisconnectsTheSpectrophotometer)
{
  const std::string script = m_dir.Path() + "/script.txt";
  const std::string log = m_dir.Path() + "/calls.txt";
  std::ofstream(script) << "present=0\n";
  setenv("ORVO_EYEONE_SCRIPT", script.c_str(), 1);
  setenv("ORVO_EYEONE_LOG", log.c_str(), 1);
  ASSERT_TRUE(Start());
  NewDesign(24, 20, 20);
  // Both keys must be set before the command is sent, since the dialog opens with Eye_One already
  // chosen.
  WriteProfileString("ColorMeter", "EyeOneLibrary", StandIn().c_str());
  WriteProfileString("ColorMeter", "ColorMeterName", "Eye_One");

  std::vector<std::string> boxes;
  // Keeps each box's text and answers OK at once, so no box waits for a user. Both hooks hold
  // references to locals of this test and are put back before it ends.
  const MessageBoxHook oldBoxes = SetMessageBoxHook([&](const MessageBoxCall& call) {
    boxes.push_back(call.text);
    return IDOK;
  });
  bool opened = false;
  // Called with the dialog in place of showing it, so the whole visit takes place inside
  // SendCommand below, and the value returned stands as the dialog's result.
  const ModalDialogHook oldHook = SetModalDialogHook([&](QDialog* dlg) {
    auto* dialog = dynamic_cast<CColorMeterSetupDlg*>(dlg);
    // The ASSERT macros return without a value, which a lambda returning int cannot do; hence
    // EXPECT and a return by hand.
    EXPECT_NE(dialog, nullptr);
    if (!dialog)
      return IDCANCEL;
    opened = true;
    EXPECT_EQ(dialog->m_pType->currentText(), "Eye_One");
    dialog->m_pConnect->click();
    EXPECT_NE(dialog->GetMeter(), nullptr);
    // EXPECT goes on after a failure, so the pointer is tested again before it is used.
    EXPECT_TRUE(dialog->GetMeter() && dialog->GetMeter()->IsCalibrated());
    EXPECT_TRUE(dialog->m_pWhite->isEnabled());
    EXPECT_FALSE(dialog->m_pZero->isEnabled());
    // White Calibration needs the connected meter, so it comes before the second click on Connect,
    // which disconnects.
    dialog->m_pWhite->click();
    dialog->m_pConnect->click();
    EXPECT_EQ(dialog->GetMeter(), nullptr);
    dialog->reject();
    return IDCANCEL;
  });
  EXPECT_TRUE(Frame()->SendCommand(ID_COLOR_METER_SETUP));
  SetModalDialogHook(oldHook);
  SetMessageBoxHook(oldBoxes);
  unsetenv("ORVO_EYEONE_SCRIPT");
  unsetenv("ORVO_EYEONE_LOG");

  // Without this, a command that opened no dialog would skip the checks in the hook unnoticed.
  EXPECT_TRUE(opened);
  const auto& file = FindMenuResource(129)->items.at(0).items;
  EXPECT_TRUE(std::any_of(file.begin(), file.end(), [](const MenuItemResource& i) { return i.nID == ID_COLOR_METER_SETUP; }))
    << "the design workspace's File menu offers the command";
  const std::string calls = ReadText(log);
  size_t calibrations = 0;
  // Counts the log lines that end in "Calibrate". Two modes at Connect and two at White
  // Calibration make 4, while the user sees one box for each pair, so 2 below.
  for (size_t at = calls.find("Calibrate\n"); at != std::string::npos; at = calls.find("Calibrate\n", at + 1))
    ++calibrations;
  EXPECT_EQ(calibrations, 4u) << "both modes at Connect and again at White Calibration\n" << calls;
  const std::string ok = LoadString(IDS_EYEONE_CALIBRATE_OK);
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), ok), 2) << "one confirmation per calibration";
  // The dialog was cancelled, so the type saved before the command is still there.
  EXPECT_EQ(GetProfileString("ColorMeter", "ColorMeterName", ""), "Eye_One");
}

TEST_F(ColorMeterSetupCommandThreadsTest, Pictures)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  // Takes a function that makes the dialog rather than a finished one, so a new dialog can be
  // built after each change of language.
  SavePicturesInEachLanguage("ColorMeterSetupDlg", [] { return std::make_unique<CColorMeterSetupDlg>(); });
}
