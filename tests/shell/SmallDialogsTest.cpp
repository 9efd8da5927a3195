// The small dialogs: New Picture's unit conversions and checks, Set Repeat
// Mode's table, enabling and drop rules, the About text, and the single
// popup with its message filter. File > New and the popup filter run inside
// a started application. With ORVO_SHOT_DIR set, pictures in each language.
#include "shell/SmallDialogs.h"

#include "imaging/TiledImage.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/View.h"
#include "shell/MemoryCacheSetupDlg.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <climits>

namespace {

// Records the message boxes of one test.
class BoxRecorder
{
public:
  // Puts a hook in place that notes the text and answers OK, so code that raises a box never waits
  // for a user. The hook holds this object's address, so the recorder must stay alive and in place
  // while the hook is installed.
  BoxRecorder()
  {
    m_old = SetMessageBoxHook([this](const MessageBoxCall& call) {
      texts.push_back(call.text);
      return IDOK;
    });
  }
  ~BoxRecorder() { SetMessageBoxHook(m_old); }
  std::vector<std::string> texts;

private:
  // The hook that was active before this recorder. The destructor puts it back, so a recorder
  // inside a ShellFixture test hands over to the fixture's own hook again.
  MessageBoxHook m_old;
};

} // namespace

// --- New Picture ------------------------------------------------------------------------

TEST(NewPictureTest, LengthsShowInEachUnit)
{
  // The rows fix both the factor and the decimals of each unit. Unit 3 is pixels / dpi, so 2000 /
  // 300 shows 6.66667; units 1 and 2 multiply that by 25.4 and 2.54, so 118 pixels give 9.9907,
  // shown as 9.991.
  struct Case
  {
    int pixels, unit, dpi;
    const char* shown;
  } cases[] = {
    {2000, 0, 300, "2000.00"}, {500, 0, 300, "500.00"},  {2000, 3, 300, "6.66667"},
    {300, 1, 300, "25.400"},   {300, 2, 300, "2.5400"},  {1, 3, 3, "0.33333"},
    {118, 1, 300, "9.991"},    {7, 0, 0, "7.00"}, // no resolution: the pixels as they are
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatLengthInUnit(c.pixels, c.unit, c.dpi), c.shown) << c.pixels << " unit " << c.unit;
}

// Shown text has few decimals, yet must lead back to the same pixel count. One pixel at 300 dpi
// shows as 0.085 in unit 1, and 0.085 / 25.4 * 300 = 1.004 rounds to 1 again.
TEST(NewPictureTest, TypedLengthsBecomePixels)
{
  // Results are rounded, not cut: 10 / 25.4 * 300 = 118.11 gives 118 and 12.6 gives 13. Leading
  // blanks and trailing text are ignored, text without a usable number gives 0, and values too
  // large for an int stop at its limits.
  struct Case
  {
    const char* text;
    int unit, dpi, pixels;
  } cases[] = {
    {"10", 1, 300, 118},       {"2.54", 2, 300, 300},  {"6.66667", 3, 300, 2000}, {"1000", 0, 300, 1000},
    {" 12.6 px", 0, 300, 13},  {"+3", 0, 300, 3},      {"abc", 0, 300, 0},        {"", 3, 300, 0},
    {"1e30", 3, 300, INT_MAX}, {"-1e30", 0, 300, INT_MIN}, {"nan", 0, 300, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelsFromLengthText(c.text, c.unit, c.dpi), c.pixels) << '"' << c.text << '"';
  // The round trip through each unit gives the pixels back.
  for (int unit = 0; unit < 4; ++unit)
    for (int pixels : {1, 99, 1000, 2000, 65535})
      EXPECT_EQ(PixelsFromLengthText(FormatLengthInUnit(pixels, unit, 300), unit, 300), pixels) << unit;
}

TEST(NewPictureTest, DialogShowsUnitsConvertsAndChecks)
{
  // Declared before the dialog so that it is destroyed after it; a box raised while the dialog
  // goes away would still be caught here.
  BoxRecorder boxes;
  CNewPictureDlg dlg;
  // The sizes must be set before OnInitDialog, which fills the edits from them.
  dlg.m_nWidth = 2000;
  dlg.m_nHeight = 500;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_pWidth->text(), QStringLiteral("2000.00"));
  EXPECT_EQ(dlg.m_pHeight->text(), QStringLiteral("500.00"));
  EXPECT_EQ(dlg.m_pResolution->text(), QStringLiteral("300"));

  // Changing the index emits the combo box's signal, and the dialog rewrites the width in the new
  // unit: 2000 / 300 = 6.66667. The height has a unit of its own and stays in pixels.
  dlg.m_pWidthUnit->setCurrentIndex(3);
  EXPECT_EQ(dlg.m_pWidth->text(), QStringLiteral("6.66667"));
  EXPECT_EQ(dlg.m_pHeight->text(), QStringLiteral("500.00"));

  dlg.m_pWidthUnit->setCurrentIndex(1);
  dlg.m_pWidth->setText(QStringLiteral("10"));
  // Each edit is read in its own unit: the width is 10 in unit 1, which is 118 pixels, while the
  // height text is still plain pixels.
  EXPECT_TRUE(dlg.ConvertSizes());
  EXPECT_EQ(dlg.m_nWidth, 118);
  EXPECT_EQ(dlg.m_nHeight, 500);

  // No resolution: said, and nothing converted.
  dlg.m_pResolution->setText(QStringLiteral("0"));
  dlg.m_pWidth->setText(QStringLiteral("20"));
  // The refusal comes before anything is stored, so the width is still the 118 of the earlier call
  // although the edit now says 20.
  EXPECT_FALSE(dlg.ConvertSizes());
  EXPECT_EQ(dlg.m_nWidth, 118);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"DPI = 0"});

  // OK checks bits 1..24 and resolution 4..2400 and stays open on a failure.
  struct Case
  {
    // The rejected rows have one bad field each, so a refusal can be put down to that field. The
    // accepted row takes the lowest allowed value of both and comes last, because the checks after
    // the loop read what it stored.
    const char *bits, *dpi;
    bool accepted;
  } cases[] = {{"25", "300", false}, {"0", "300", false}, {"24", "3", false},
               {"8", "2401", false}, {"x", "300", false}, {"1", "4", true}};
  for (const Case& c : cases)
  {
    // Clears the result of the row before; otherwise a refused accept() could still read as
    // Accepted.
    dlg.setResult(0);
    dlg.m_pBits->setText(QString::fromLatin1(c.bits));
    dlg.m_pResolution->setText(QString::fromLatin1(c.dpi));
    dlg.accept();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.bits << " bits at " << c.dpi;
  }
  EXPECT_EQ(dlg.m_nBits, 1);
  EXPECT_EQ(dlg.m_nResolution, 4);
}

// --- Set Repeat Mode ----------------------------------------------------------------------

TEST(SetRepeatModeTest, TableBothWays)
{
  // Types 5 to 20 are all mode 3 and count up as 5 + 8 * direction + 4 * symmetrical + rotation:
  // direction 1, symmetrical, rotation 2 is 5 + 8 + 4 + 2 = 19. Modes 1 and 2 have two types each,
  // told apart by direction in mode 1 and by symmetrical in mode 2.
  struct Case
  {
    int type;
    REPEATCONTROLS controls;
  } cases[] = {
    {0, {0, 0, FALSE, 0}},  {1, {1, 0, FALSE, 0}},  {2, {1, 1, FALSE, 0}},  {3, {2, 0, TRUE, 0}},
    {4, {2, 0, FALSE, 0}},  {5, {3, 0, FALSE, 0}},  {8, {3, 0, FALSE, 3}},  {9, {3, 0, TRUE, 0}},
    {12, {3, 0, TRUE, 3}},  {13, {3, 1, FALSE, 0}}, {14, {3, 1, FALSE, 1}}, {16, {3, 1, FALSE, 3}},
    {17, {3, 1, TRUE, 0}},  {19, {3, 1, TRUE, 2}},  {20, {3, 1, TRUE, 3}},
  };
  for (const Case& c : cases)
  {
    REPEATCONTROLS got;
    SetRepeatControlsFromType(c.type, &got);
    EXPECT_EQ(got.nMode, c.controls.nMode) << c.type;
    // The types below 5 leave controls they don't use as they were, and got was given no values
    // here, so just the mode can be compared for them.
    if (c.type >= 5)
    {
      EXPECT_EQ(got.nDirection, c.controls.nDirection) << c.type;
      EXPECT_EQ(got.bSymmetrical, c.controls.bSymmetrical) << c.type;
      EXPECT_EQ(got.nRotation, c.controls.nRotation) << c.type;
    }
    EXPECT_EQ(RepeatTypeFromControls(c.controls), c.type);
  }
  // Every type survives the trip; unused controls keep their values.
  for (int type = 0; type <= 20; ++type)
  {
    // The starting values are set on purpose so that a control left unwritten shows up: type 5
    // must reset three of them, or it would come back as 19.
    REPEATCONTROLS c{0, 1, TRUE, 2};
    SetRepeatControlsFromType(type, &c);
    EXPECT_EQ(RepeatTypeFromControls(c), type);
  }
  // Type 3 is decided by mode and symmetrical alone, so direction and rotation must come through
  // unchanged.
  REPEATCONTROLS keep{0, 1, TRUE, 2};
  SetRepeatControlsFromType(3, &keep);
  EXPECT_EQ(keep.nDirection, 1);
  EXPECT_EQ(keep.nRotation, 2);
  // Outside the table: Normal, and combinations it lacks give 0.
  REPEATCONTROLS outside{3, 0, FALSE, 0};
  // 21 is the first number past the table. The controls start in mode 3, so a mode of 0 afterwards
  // must have been written by the call.
  SetRepeatControlsFromType(21, &outside);
  EXPECT_EQ(outside.nMode, 0);
  EXPECT_EQ(RepeatTypeFromControls({1, 2, FALSE, 0}), 0);
  EXPECT_EQ(RepeatTypeFromControls({3, 2, FALSE, 0}), 0);
  EXPECT_EQ(RepeatTypeFromControls({3, 0, FALSE, 4}), 0);
  EXPECT_EQ(RepeatTypeFromControls({7, 0, FALSE, 0}), 0);
}

TEST(SetRepeatModeTest, EnablingRules)
{
  // The first four values go in, the next seven are the expected enable states, and the last two
  // are the controls after the call, since the rules may also change the choice itself.
  struct Case
  {
    int mode, rotation;
    BOOL current, nonSquare;
    BOOL drop, symmetrical, direction;
    // Indexes 1 and 3 are the quarter turns. They swap width and height, which is why a layer that
    // is not square loses them and keeps 0 and 2.
    BOOL rotations[4];
    BOOL symmetricalAfter;
    int rotationAfter;
  } cases[] = {
    {0, 0, TRUE, FALSE, FALSE, FALSE, FALSE, {FALSE, FALSE, FALSE, FALSE}, FALSE, 0},
    {1, 0, TRUE, FALSE, TRUE, FALSE, TRUE, {FALSE, FALSE, FALSE, FALSE}, FALSE, 0},
    {2, 0, TRUE, FALSE, FALSE, TRUE, FALSE, {FALSE, FALSE, FALSE, FALSE}, FALSE, 0},
    {3, 1, TRUE, FALSE, FALSE, TRUE, TRUE, {TRUE, TRUE, TRUE, TRUE}, FALSE, 1},
    // A layer that is not square: forced symmetrical scarf, no quarter turns.
    {2, 0, TRUE, TRUE, FALSE, FALSE, FALSE, {FALSE, FALSE, FALSE, FALSE}, TRUE, 0},
    {3, 1, TRUE, TRUE, FALSE, TRUE, TRUE, {TRUE, FALSE, TRUE, FALSE}, FALSE, 0},
    {3, 3, TRUE, TRUE, FALSE, TRUE, TRUE, {TRUE, FALSE, TRUE, FALSE}, FALSE, 0},
    {3, 2, TRUE, TRUE, FALSE, TRUE, TRUE, {TRUE, FALSE, TRUE, FALSE}, FALSE, 2},
    // All layers: each layer is checked when the choice is applied.
    {3, 1, FALSE, TRUE, FALSE, TRUE, TRUE, {TRUE, TRUE, TRUE, TRUE}, FALSE, 1},
  };
  for (const Case& c : cases)
  {
    // Symmetrical starts as FALSE, so a TRUE afterwards can come from the rules alone. A rotation
    // that is no longer allowed falls back to 0, as 1 and 3 do here, while 2 stays.
    REPEATCONTROLS controls{c.mode, 0, FALSE, c.rotation};
    const REPEATENABLE e = ApplyRepeatEnableRules(&controls, c.current, c.nonSquare);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " rotation " << c.rotation << " non-square "
                                    << c.nonSquare << " current " << c.current);
    EXPECT_EQ(e.bDrop, c.drop);
    EXPECT_EQ(e.bSymmetrical, c.symmetrical);
    EXPECT_EQ(e.bDirection, c.direction);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(e.abRotation[i], c.rotations[i]) << i;
    EXPECT_EQ(controls.bSymmetrical, c.symmetricalAfter);
    EXPECT_EQ(controls.nRotation, c.rotationAfter);
  }
}

TEST(SetRepeatModeTest, DropRules)
{
  // A numerator above the denominator becomes denominator - 1 while it changes, but the
  // denominator itself once the edit is left. A denominator below the numerator rises to it, and
  // on leaving it is at least 1. So 3/2 gives 1, 2, 3 and 3, and 5/0 gives -1, 0, 5 and 5.
  struct Case
  {
    int num, den;
    int numChanged, numLeft, denChanged, denLeft;
  } cases[] = {
    {1, 2, 1, 1, 2, 2}, {3, 2, 1, 2, 3, 3}, {2, 1, 0, 1, 2, 2},
    {0, 0, 0, 0, 0, 1}, {5, 0, -1, 0, 5, 5}, {0, -3, -4, -3, 0, 1},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(DropNumeratorChanged(c.num, c.den), c.numChanged) << c.num << "/" << c.den;
    EXPECT_EQ(DropNumeratorLeft(c.num, c.den), c.numLeft) << c.num << "/" << c.den;
    EXPECT_EQ(DropDenominatorChanged(c.num, c.den), c.denChanged) << c.num << "/" << c.den;
    EXPECT_EQ(DropDenominatorLeft(c.num, c.den), c.denLeft) << c.num << "/" << c.den;
  }
}

using SetRepeatModeDlgTest = TileMemoryTest;

TEST_F(SetRepeatModeDlgTest, OpensOnTheLayersTypeAndHonoursItsShape)
{
  CTiledImage square, wide;
  square.Create(16, 16, 8, 0);
  wide.Create(32, 16, 8, 0);
  // Target 0 applies the rules to this layer, so the wide one loses its quarter turn and shows
  // rotation 0. Target 1 means all layers, where the shape of this one sets no limit.
  struct Case
  {
    const CTiledImage* layer;
    int target;
    int rotationShown;
    bool ninetyEnabled;
  } cases[] = {{&square, 0, 1, true}, {&wide, 0, 0, false}, {&wide, 1, 1, true}};
  for (const Case& c : cases)
  {
    CSetRepeatModeDlg dlg;
    // Type 14 is 5 + 8 + 1: mode 3, direction 1, not symmetrical, rotation 1.
    dlg.m_nRepeatType = 14;
    dlg.m_nTarget = c.target;
    dlg.m_pLayer = c.layer;
    dlg.m_nDropNum = 1;
    dlg.m_nDropDen = 2;
    // Turns the type into control values, so it needs the type first and must run before
    // OnInitDialog shows them.
    dlg.SetFromRepeatType();
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.m_apMode[3]->isChecked());
    EXPECT_TRUE(dlg.m_apDirection[1]->isChecked());
    EXPECT_FALSE(dlg.m_pSymmetrical->isChecked());
    EXPECT_TRUE(dlg.m_apRotation[c.rotationShown]->isChecked()) << c.layer->m_nWidth << " target " << c.target;
    EXPECT_EQ(dlg.m_apRotation[1]->isEnabled(), c.ninetyEnabled);
    EXPECT_FALSE(dlg.m_pDropNum->parentWidget()->isEnabled()); // a towel has no drop
    EXPECT_EQ(dlg.m_pDropText->text(), QStringLiteral("1/2"));
  }

  // Choosing Repeat enables the drop; the spin rules keep it a fraction.
  CSetRepeatModeDlg dlg;
  dlg.m_pLayer = &square;
  dlg.m_nDropDen = 4;
  dlg.m_nDropNum = 1;
  dlg.OnInitDialog();
  // click() acts like the user's click and emits clicked, which setChecked() would not do.
  dlg.m_apMode[1]->click();
  EXPECT_TRUE(dlg.m_pDropNum->parentWidget()->isEnabled());
  EXPECT_FALSE(dlg.m_pSymmetrical->isEnabled());
  // 6 is above the denominator 4, so the change rule sets 4 - 1 = 3.
  dlg.m_pDropNum->setValue(6);
  EXPECT_EQ(dlg.m_pDropNum->value(), 3);
  EXPECT_EQ(dlg.m_pDropText->text(), QStringLiteral("3/4"));
  // 2 is below the numerator 3, so the denominator is raised to 3 and the drop reads 3/3.
  dlg.m_pDropDen->setValue(2);
  EXPECT_EQ(dlg.m_pDropDen->value(), 3);
  EXPECT_EQ(dlg.m_pDropText->text(), QStringLiteral("3/3"));

  // OK keeps the dialog open on a denominator or resolution out of range.
  BoxRecorder boxes;
  dlg.m_pResolution->setText(QStringLiteral("300"));
  {
    // With signals on, the change rule would at once raise 0 to the numerator 3, and the check
    // behind OK would never see a bad denominator.
    const QSignalBlocker block(dlg.m_pDropDen);
    dlg.m_pDropDen->setValue(0);
  }
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  {
    const QSignalBlocker block(dlg.m_pDropDen);
    // Back to a valid denominator, so that the resolution is the one reason for the next refusal.
    dlg.m_pDropDen->setValue(3);
  }
  dlg.m_pResolution->setText(QStringLiteral("10001"));
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.texts.size(), 2u);
  dlg.m_pResolution->setText(QStringLiteral("10000"));
  // Mode 1 with direction 1 is type 2, which OK must work out from the controls again.
  dlg.m_apDirection[1]->click();
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nRepeatType, 2);
  EXPECT_EQ(dlg.m_nResolution, 10000);
}

TEST_F(SetRepeatModeDlgTest, RunnerHandsTheChoiceBackOnlyOnOk)
{
  CTiledImage layer;
  layer.Create(16, 16, 8, 0);
  REPEATMODECHOICE choice;
  choice.nRepeatType = 9;
  choice.nResolution = 150;
  choice.nDropNum = 1;
  choice.nDropDen = 3;
  // Installs a hook that plays the user and returns the hook it replaced. The flag is captured by
  // value because the parameter is gone by the time the hook runs.
  auto drive = [](bool ok) {
    return SetModalDialogHook([ok](QDialog* d) {
      auto* dlg = dynamic_cast<CSetRepeatModeDlg*>(d);
      // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
      // returning an int does not allow.
      EXPECT_NE(dlg, nullptr);
      EXPECT_TRUE(dlg->m_apMode[3]->isChecked());
      EXPECT_TRUE(dlg->m_pSymmetrical->isChecked());
      dlg->m_apTarget[1]->click();
      dlg->m_apRotation[2]->click();
      if (!ok)
      {
        dlg->reject();
        return IDCANCEL;
      }
      dlg->accept();
      // accept() may refuse and leave the dialog open, so the answer is taken from the result and
      // not assumed to be OK.
      return dlg->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
  };
  // Keep this return value: the second call to drive returns the cancelling hook, not the one to
  // restore at the end.
  ModalDialogHook old = drive(false);
  // The cancelled run makes the same clicks as the accepted one, so an unchanged choice shows that
  // edits stay inside the dialog.
  EXPECT_EQ(RunSetRepeatModeDialog(choice, &layer, nullptr), IDCANCEL);
  EXPECT_EQ(choice.nRepeatType, 9);
  EXPECT_FALSE(choice.bAllLayers);
  drive(true);
  EXPECT_EQ(RunSetRepeatModeDialog(choice, &layer, nullptr), IDOK);
  // Type 9 has rotation 0; choosing rotation 2 makes it 9 + 2 = 11.
  EXPECT_EQ(choice.nRepeatType, 11);
  EXPECT_TRUE(choice.bAllLayers);
  EXPECT_EQ(choice.nResolution, 150);
  EXPECT_EQ(choice.nDropDen, 3);
  SetModalDialogHook(old);
}

TEST_F(SetRepeatModeDlgTest, DialogsGoWhileAnEditHasTheFocus)
{
  // The focused edit reports that it was left while the dialog is torn down;
  // the dialog must not hear it any more.
  auto closeWithFocus = [](QDialog* dlg, QWidget* edit) {
    // An edit takes the focus only in a window that is shown and active, and the events must be
    // processed first. Without these steps the delete would not reach the case under test.
    dlg->show();
    dlg->activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    // The helper deletes the dialog, so it must come from new, and the caller's pointer is dead
    // afterwards.
    delete dlg;
  };
  auto* newPicture = new CNewPictureDlg;
  newPicture->OnInitDialog();
  closeWithFocus(newPicture, newPicture->m_pWidth);
  auto* repeat = new CSetRepeatModeDlg;
  repeat->OnInitDialog();
  closeWithFocus(repeat, repeat->m_pDropNum);
  auto* memory = new CMemoryCacheSetupDlg(nullptr, std::int64_t(512) << 20);
  memory->OnInitDialog();
  closeWithFocus(memory, memory->m_pFreeMem);
}

// --- About ----------------------------------------------------------------------------------

TEST(AboutTest, TextReportsMachineWithoutOverflow)
{
  // Bytes are divided by 2^20 and rounded down: 10 << 30 gives 10240, and 1048575, one byte short
  // of a megabyte, gives 0. The 5 << 40 row needs a result type and a shift that do not stop at 32
  // bits.
  EXPECT_EQ(MegabytesOf(std::uint64_t(10) << 30), 10240);
  EXPECT_EQ(MegabytesOf(std::uint64_t(5) << 40), std::int64_t(5) << 20);
  EXPECT_EQ(MegabytesOf(1048575), 0);

  ABOUTFACTS f;
  f.strDescription = "Desc";
  f.strProductName = "Orvo";
  f.strVersion = "0.1";
  f.strCopyright = "(C)";
  // Longer than the report shows: the name is cut to 79 characters, which the two searches for
  // runs of h check from both sides.
  f.strComputerName = std::string(100, 'h');
  f.strUserName = "ann";
  f.nTotalPhysKB = std::int64_t(3) << 31; // beyond 32 bits of KB
  f.nAvailPhysKB = 1024;
  f.nAvailPageKB = 2048;
  f.nMemoryLoad = 42;
  f.bDiskKnown = TRUE;
  f.strDisk = "/data";
  // The disk figure is in bytes, unlike the memory figures in KB, and is reported in MB: 10 << 30
  // becomes 10240.
  f.nDiskFreeBytes = std::uint64_t(10) << 30;
  const std::string text = AboutText(f);
  for (const char* part :
       {"Product description: Desc\n", "Product name: Orvo\n", "Product version: 0.1\n", "(C)\n",
        "\nUser Name = ann", "Total Physical Memory:\t\t6442450944 (KB)", "System Resources:\t\t42 %",
        "\nCurrent Disk(/data) Avail Space:\t10240 (MB)"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  EXPECT_NE(text.find("Computer Name = " + std::string(79, 'h') + "\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(80, 'h')), std::string::npos);

  // An unknown disk drops the whole line; it is not reported as 0 MB.
  f.bDiskKnown = FALSE;
  EXPECT_EQ(AboutText(f).find("Current Disk"), std::string::npos);

  // The facts of this machine are sound.
  const ABOUTFACTS here = GatherAboutFacts();
  EXPECT_GT(here.nTotalPhysKB, 0);
  EXPECT_GE(here.nMemoryLoad, 0);
  EXPECT_LE(here.nMemoryLoad, 100);
  EXPECT_TRUE(here.bDiskKnown);
}

// --- Popup ------------------------------------------------------------------------------------

namespace {

// Counts the picks that arrive and keeps the values of the last one, so a test can tell a pick
// that was held back from one that was delivered.
class CTestPopup : public CPopupDialog
{
public:
  explicit CTestPopup(QWidget* parent = nullptr) : CPopupDialog(216, parent) {}
  void OnPaletteColor(int code, COLORREF color, int index) override
  {
    ++m_nPicks;
    m_nCode = code;
    m_crColor = color;
    m_nIndex = index;
  }
  int m_nPicks = 0, m_nCode = 0, m_nIndex = 0;
  COLORREF m_crColor = 0;
};

// A left press on a widget, as the application's filter sees it.
BOOL PressOn(QWidget* w, QEvent::Type type = QEvent::MouseButtonPress)
{
  // The event goes straight to the filter and not through Qt's delivery, so the return value is
  // the filter's own decision: TRUE means the input is swallowed.
  QMouseEvent press(type, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  return FilterPopupMessage(w, &press);
}

} // namespace

class PopupDialogTest : public ShellFixture
{
protected:
  void TearDown() override
  {
    // A test may end with a popup still open and without a parent; it has to go before the base
    // class ends the application.
    ClosePopupDialog();
    ShellFixture::TearDown();
  }
};

TEST_F(PopupDialogTest, OnePopupAtATime)
{
  // A QPointer turns null when its object is deleted, so the deletion can be checked without
  // touching freed memory.
  QPointer<CTestPopup> first = new CTestPopup;
  EXPECT_EQ(GetPopupDialog(), first.data());
  EXPECT_TRUE(IsPopupActive());
  auto* second = new CTestPopup;
  EXPECT_TRUE(first.isNull()) << "the earlier popup was not deleted";
  EXPECT_EQ(GetPopupDialog(), second);

  // Picks go to a visible, active popup only.
  NotifyPopupDialog(1, RGB(1, 2, 3), 7);
  // The popup exists but has not been shown yet, so the pick is dropped.
  EXPECT_EQ(second->m_nPicks, 0);
  second->show();
  NotifyPopupDialog(1, RGB(1, 2, 3), 7);
  EXPECT_EQ(second->m_nPicks, 1);
  EXPECT_EQ(second->m_crColor, RGB(1, 2, 3));
  EXPECT_EQ(second->m_nIndex, 7);
  // Ends the popup's active state but does not delete the object, which is why its counter can
  // still be read below.
  second->DestroyWindow();
  EXPECT_FALSE(IsPopupActive());
  NotifyPopupDialog(1, 0, 0);
  EXPECT_EQ(second->m_nPicks, 1);

  ClosePopupDialog();
  EXPECT_EQ(GetPopupDialog(), nullptr);
  ClosePopupDialog(); // nothing left: harmless
  // A popup deleted with its parent leaves no dangling registration.
  {
    QWidget parent;
    // The parent deletes the popup at the end of the block, without ClosePopupDialog, so the
    // popup's own destruction has to clear the registration.
    new CTestPopup(&parent);
  }
  EXPECT_EQ(GetPopupDialog(), nullptr);
}

TEST_F(PopupDialogTest, FilterSwallowsInputElsewhereWhileVisible)
{
  ASSERT_TRUE(Start());
  static_cast<CMainFrame*>(m_app->m_pMainWnd)->show();
  // The fixture's dialog hook accepts New Picture with its opening values, which provides the
  // active view needed below.
  m_app->OnFileNew();
  QWidget* view = m_app->m_pActiveView;
  ASSERT_NE(view, nullptr);
  QWidget palette, elsewhere;
  auto* paletteChild = new QWidget(&palette);
  // The application keeps a plain pointer to a local widget. It is cleared at the end of the test,
  // because the widget is gone before TearDown ends the application.
  m_app->m_pPaletteDlg = &palette;

  auto* popup = new CTestPopup;
  auto* button = new QLabel(popup);
  popup->show();
  // Presses and double clicks are swallowed, moves and releases pass. The popup, the view and the
  // palette, with their children where tested, still get their presses, although the main frame
  // itself does not.
  struct Case
  {
    QWidget* target;
    QEvent::Type type;
    BOOL swallowed;
  } cases[] = {
    {&elsewhere, QEvent::MouseButtonPress, TRUE},
    {&elsewhere, QEvent::MouseButtonDblClick, TRUE},
    {&elsewhere, QEvent::NonClientAreaMouseButtonPress, TRUE},
    {&elsewhere, QEvent::MouseMove, FALSE},
    {&elsewhere, QEvent::MouseButtonRelease, FALSE},
    {static_cast<CMainFrame*>(m_app->m_pMainWnd), QEvent::MouseButtonPress, TRUE},
    {popup, QEvent::MouseButtonPress, FALSE},
    {button, QEvent::MouseButtonPress, FALSE},
    {view, QEvent::MouseButtonPress, FALSE},
    {&palette, QEvent::MouseButtonPress, FALSE},
    {paletteChild, QEvent::MouseButtonDblClick, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PressOn(c.target, c.type), c.swallowed) << c.type;
  // Keys are held back as well, even from the main frame.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  EXPECT_TRUE(FilterPopupMessage(&elsewhere, &key));
  EXPECT_TRUE(FilterPopupMessage(static_cast<CMainFrame*>(m_app->m_pMainWnd), &key));
  // Qt's window objects come first and carry no widget: they pass.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QObject plain;
  EXPECT_FALSE(FilterPopupMessage(&plain, &press));

  // Hidden, the first input elsewhere ends the filter until a new popup.
  popup->hide();
  // This press passes and also switches the filter off, so showing the same popup again does not
  // bring it back.
  EXPECT_FALSE(PressOn(&elsewhere));
  EXPECT_FALSE(IsPopupActive());
  popup->show();
  EXPECT_FALSE(PressOn(&elsewhere));
  // A new popup arms the filter again and deletes the hidden one, so popup and button must not be
  // used from here on.
  new CTestPopup;
  GetPopupDialog()->show();
  EXPECT_TRUE(PressOn(&elsewhere));
  m_app->m_pPaletteDlg = nullptr;
}

TEST_F(PopupDialogTest, PopupEndsWithTheMainFrame)
{
  ASSERT_TRUE(Start());
  QPointer<CTestPopup> popup = new CTestPopup; // no parent: only the frame's end removes it
  popup->show();
  // Checked straight after Stop, before TearDown calls ClosePopupDialog, so it is the closing of
  // the frame that must have removed the popup.
  Stop();
  EXPECT_TRUE(popup.isNull());
  EXPECT_EQ(GetPopupDialog(), nullptr);
  EXPECT_FALSE(IsPopupActive());
}

// --- File > New -------------------------------------------------------------------------------

using NewPictureCommandTest = ShellFixture;

TEST_F(NewPictureCommandTest, FileNewMakesThePictureTheDialogAsksFor)
{
  ASSERT_TRUE(Start());
  m_app->m_nNewWidth = 2000;
  m_app->m_nNewHeight = 500;
  m_app->m_nNewBits = 8;
  // Captured by reference, so one hook serves both runs: the first cancels, the second accepts.
  bool ok = false;
  ModalDialogHook old = SetModalDialogHook([&ok](QDialog* d) {
    auto* dlg = dynamic_cast<CNewPictureDlg*>(d);
    EXPECT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->m_pWidth->text(), QStringLiteral("2000.00"));
    EXPECT_EQ(dlg->m_pHeight->text(), QStringLiteral("500.00"));
    // The unit comes first, because changing it rewrites the text in the edit and would convert a
    // 10 typed earlier.
    dlg->m_pHeightUnit->setCurrentIndex(1);
    dlg->m_pHeight->setText(QStringLiteral("10"));
    dlg->m_pBits->setText(QStringLiteral("24"));
    if (!ok)
    {
      dlg->reject();
      return IDCANCEL;
    }
    dlg->accept();
    return dlg->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });
  m_app->OnFileNew();
  EXPECT_TRUE(m_app->GetDocTemplate(0)->GetDocuments().empty());
  EXPECT_EQ(m_app->m_nNewHeight, 500);
  ok = true;
  m_app->OnFileNew();
  // The hook refers to the local ok, so it is taken out before the ASSERT lines, which may leave
  // the test early.
  SetModalDialogHook(old);
  ASSERT_EQ(m_app->GetDocTemplate(0)->GetDocuments().size(), 1u);
  auto* doc = dynamic_cast<COstrelDoc*>(m_app->GetDocTemplate(0)->GetDocuments().at(0));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetActiveLayer(), nullptr);
  EXPECT_EQ(doc->GetActiveLayer()->m_nWidth, 2000);
  // 10 in unit 1 at 300 dpi is 10 / 25.4 * 300 = 118.11, so 118 pixels.
  EXPECT_EQ(doc->GetActiveLayer()->m_nHeight, 118);
  EXPECT_EQ(doc->GetActiveLayer()->m_nBits, 24);
}

// --- Pictures ---------------------------------------------------------------------------------

using SmallDialogsPictureTest = TileMemoryTest;

TEST_F(SmallDialogsPictureTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  CTiledImage layer;
  layer.Create(32, 16, 8, 0);
  SavePicturesInEachLanguage("about", [] {
    auto about = std::make_unique<CAboutDlg>();
    ABOUTFACTS facts = GatherAboutFacts();
    // Fixed names replace those of the machine and its user in the picture; the other facts stay
    // real.
    facts.strComputerName = "studio-7";
    facts.strUserName = "designer";
    about->OnInitDialog(facts);
    return about;
  });
  SavePicturesInEachLanguage("new_picture", [] {
    auto dlg = std::make_unique<CNewPictureDlg>();
    dlg->OnInitDialog();
    return dlg;
  });
  SavePicturesInEachLanguage("set_repeat_mode", [&layer] {
    auto dlg = std::make_unique<CSetRepeatModeDlg>();
    dlg->m_nRepeatType = 14;
    dlg->m_nResolution = 300;
    dlg->m_nDropNum = 1;
    dlg->m_nDropDen = 2;
    // The dialog keeps the layer's address, so the layer is created outside the lambda and
    // outlives the dialogs built in it.
    dlg->m_pLayer = &layer;
    dlg->SetFromRepeatType();
    dlg->OnInitDialog();
    return dlg;
  });
}
