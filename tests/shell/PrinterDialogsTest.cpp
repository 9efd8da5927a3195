// The Printer Set dialog through the design view's DigitalPrinter Setup
// command: what opens, the rules between its lists, and what OK and Cancel
// leave in the profile.
#include "color/ColorDataCheck.h"
#include "color/gui/ChannelAdjustDlg.h"
#include "color/gui/ColorSetDlg.h"
#include "color/gui/PrinterChannelSetDlg.h"
#include "platform/core/Profile.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/Resources.h"
#include "rip/PrinterRegistry.h"
#include "rip/gui/EpsonPrinterSetDlg.h"
#include "rip/gui/FilePrinterSetDlg.h"
#include "rip/gui/MimakiMutohSetDlg.h"
#include "rip/gui/OutputSizeAdjustDlg.h"
#include "rip/gui/PackageDialogs.h"
#include "rip/gui/PrinterSetDlg.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "workbench/MyFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Opens the printer dialogs by command from a design window, edits their controls from code and
// checks what reaches the profile. A modal-dialog hook stands where a user would sit: it runs the
// test's edit function on the dialog, then presses OK or Cancel. Dialogs opened from within
// Printer Set pass the same hook, so a test swaps in an inner one around the click and puts the
// outer back. Printer Set is often cancelled at the end on purpose, so that what was stored must
// come from the inner dialog. The printer list and model files are written to a temporary folder
// for each test.
constexpr UINT ID_PRINTER_SET = 20042;
constexpr UINT ID_OUTPUT_SIZE_ADJUST = 20148;
constexpr UINT ID_PACKAGE_GENERATE = 20187;
constexpr UINT ID_INSTALL_PRINTER = 20188;

// Gives each test a printer folder of its own, a running program with an open design, and a hook
// that closes dialogs. Run handles one dialog, Setup a dialog inside Printer Set.
class PrinterDialogsTest : public DesignFixture
{
protected:
  // The base comes first because it provides m_dir. Folder, list files and hook are ready before
  // Start, and the design comes last since the commands are sent to its window.
  void SetUp() override
  {
    DesignFixture::SetUp();
    m_strPrinters = m_dir.Path() + "/printers/";
    std::filesystem::create_directories(m_strPrinters);
    // The first line is the number of names that follow. QPrint heads the list, which makes it the
    // choice when nothing is stored.
    Write("PrinterList.txt", "4\nQPrint\nEpson_Stylus_Photo_750\nGroup_File_Printer\nMutoh8000\n");
    // Again a count, then one model per line with tabs between its parts. A printer with such a
    // file shows the model list.
    Write("QPrint.pmg", "2\nQ1\tlibq.so\t4\nQ2\tlibq.so\t6\n");
    SetPrinterFolder(m_strPrinters);
    m_oldHook = SetModalDialogHook([this](QDialog* dialog) {
      ++m_nOpened;
      // Reset for each dialog, so that the flag describes the last one closed by this hook.
      m_bStayedOpen = false;
      if (m_edit)
        m_edit(dialog);
      // Cancel skips accept altogether, so the dialog's own checks on OK do not run.
      if (!m_bOk)
      {
        dialog->reject();
        return IDCANCEL;
      }
      dialog->accept();
      // A dialog may refuse accept, for instance after a bad number. Its result is then not
      // Accepted, which is how a refusal is told from a success.
      m_bStayedOpen = dialog->result() != QDialog::Accepted;
      return m_bStayedOpen ? IDCANCEL : IDOK;
    });
    ASSERT_TRUE(Start());
    NewDesign(24, 20, 20);
    QApplication::processEvents();
  }
  void TearDown() override
  {
    // The hook holds a pointer to this fixture, so it is put back before the fixture goes away,
    // and the printer folder is set back with it.
    SetModalDialogHook(m_oldHook);
    SetPrinterFolder("");
    DesignFixture::TearDown();
  }

  // Returns the full path, so a call can be used directly as the value of a profile key. An
  // existing file of that name is replaced.
  std::string Write(const std::string& name, const std::string& text) const
  {
    std::ofstream(m_strPrinters + name, std::ios::binary) << text;
    return m_strPrinters + name;
  }
  static std::string Key(const char* section, const char* key) { return GetProfileString(section, key, "<none>"); }
  // A colour file with the given number of inks, named I0, I1 and so on. Only ink 1 has a second
  // y: Clr(2) gives the lines "I0 y n" and "I1 y y" under the header. A test expects
  // TextColorInkNo 1 because of it.
  static std::string Clr(int channels)
  {
    std::string text = "Ver3 QPrint " + std::to_string(channels) + " Diffusion\n";
    for (int c = 0; c < channels; ++c)
      text += "I" + std::to_string(c) + " y " + (c == 1 ? "y" : "n") + "\n";
    return text;
  }
  // Sends the command; its dialog, which must be a Dialog, is edited and
  // closed with OK or Cancel.
  template <class Dialog>
  void Run(UINT command, std::function<void(Dialog&)> edit, bool ok)
  {
    // The function is copied, since it is called later from the hook. A failed ASSERT leaves only
    // this lambda: the edit is skipped and the hook still closes the dialog.
    m_edit = [edit](QDialog* dlg) {
      auto* dialog = dynamic_cast<Dialog*>(dlg);
      ASSERT_NE(dialog, nullptr);
      edit(*dialog);
    };
    m_bOk = ok;
    // The dialog is modal, so this returns only after the hook has edited and closed it.
    EXPECT_TRUE(Frame()->SendCommand(command));
  }
  // Most tests mean Printer Set, so this form leaves out the dialog type and the command.
  void Run(std::function<void(CPrinterSetDlg&)> edit, bool ok) { Run<CPrinterSetDlg>(ID_PRINTER_SET, edit, ok); }
  // Printer Set with printer stored and chosen; its Setup must open a
  // Dialog, which edit works on and closes (a dialog left open counts as
  // cancelled).
  template <class Dialog>
  void Setup(const std::string& printer, std::function<void(Dialog&)> edit)
  {
    // Stored first, so that Printer Set opens with this printer already chosen, which the first
    // check inside confirms. The name must match the list's spelling exactly.
    EXPECT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", printer.c_str()));
    bool opened = false;
    Run(
      [&](CPrinterSetDlg& d) {
        EXPECT_EQ(d.m_pName->currentText().toStdString(), printer);
        // From here to the restore below, dialogs go to this inner hook. Printer Set itself is
        // still inside the outer one.
        const ModalDialogHook outer = SetModalDialogHook([&](QDialog* dlg) {
          auto* dialog = dynamic_cast<Dialog*>(dlg);
          EXPECT_NE(dialog, nullptr) << printer;
          if (!dialog)
            return IDCANCEL;
          opened = true;
          edit(*dialog);
          // Nothing closes the dialog here; edit must do it. One left open, such as after a
          // refused OK, is reported as cancelled.
          return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        d.m_pSetup->click();
        SetModalDialogHook(outer);
      },
      false);
    // If the button opened nothing, no check inside edit would have run, so the opening itself is
    // checked.
    EXPECT_TRUE(opened) << printer;
  }
  // The whole profile as text; comparing it before and after proves that no key at all was
  // written, not just the ones a test thinks of.
  std::string Profile() const { return ReadWhole(ProfileFile()); }
  static std::string ReadWhole(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Ends in a slash, so file names are simply appended.
  std::string m_strPrinters;
  ModalDialogHook m_oldHook;
  // What the hook does to the next dialog before closing it; Run sets it.
  std::function<void(QDialog*)> m_edit;
  bool m_bOk = false;
  // TRUE after an OK that the dialog refused. It stays false after Cancel.
  bool m_bStayedOpen = false;
  // Counts dialogs that reach the fixture's own hook; those caught by an inner hook are not in it.
  int m_nOpened = 0;
};

// A command with a handler is of no use to a user who cannot reach it: the
// printer commands sit in the File menus, the package pair under Printer
// Manage, Import ColorCard where the print job it fills is open.
TEST(PrinterMenus, TheFileMenusOfferThePrinterCommands)
{
  // Searches only the first menu of the bar, the File menu, with its submenus. An unknown menu
  // number or an empty bar counts as not found. It reads the menu tables, so no program needs to
  // run.
  auto holds = [](UINT menu, UINT command) {
    // A std::function rather than auto, because the lambda calls itself for submenus at any depth.
    std::function<bool(const std::vector<MenuItemResource>&)> find = [&](const std::vector<MenuItemResource>& items) {
      return std::any_of(items.begin(), items.end(), [&](const MenuItemResource& i) {
        return i.nID == command || find(i.items);
      });
    };
    const MenuResource* bar = FindMenuResource(menu);
    return bar && !bar->items.empty() && find(bar->items.front().items);
  };
  // UINT(20043) gives all entries one type, which the braced list needs.
  for (UINT command : {ID_PRINTER_SET, UINT(20043), ID_OUTPUT_SIZE_ADJUST, ID_PACKAGE_GENERATE, ID_INSTALL_PRINTER})
    EXPECT_TRUE(holds(129, command)) << command;
  EXPECT_TRUE(holds(406, 20159)) << "Import ColorCard in the print job's File menu";
}

TEST_F(PrinterDialogsTest, AFreshInstallChoosesItsPrinterAndModel)
{
  // Guards the premise: a name left in the profile would make the first-printer check meaningless.
  ASSERT_EQ(Key("DigitalPrinter", "PrinterName"), "<none>");
  Run(
    [](CPrinterSetDlg& d) {
      EXPECT_EQ(d.GetPrinterName(), "QPrint"); // nothing stored: the first printer
      EXPECT_FALSE(d.m_pPort->isEnabled());    // a driver-library printer has no port
      EXPECT_FALSE(d.m_pModel->isHidden());
      EXPECT_EQ(d.m_pModel->count(), 2);
      EXPECT_EQ(d.m_pSetup->text(), "Printer Setup");
      // Picks Q2, the second model, so that the stored value cannot be just the default.
      d.m_pModel->setCurrentIndex(1);
    },
    true);
  EXPECT_EQ(m_nOpened, 1);
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "QPrint");
  EXPECT_EQ(Key("QPrint", "Model"), "Q2");
  // The port is stored although its list was disabled, with LPT1 as its starting value.
  EXPECT_EQ(Key("QPrint", "PrinterPortName"), "LPT1");
}

TEST_F(PrinterDialogsTest, PortAndModelFollowThePrinterAndCancelWritesNothing)
{
  Run(
    [](CPrinterSetDlg& d) {
      // Each choice updates the other controls at once, so the checks follow the selections step
      // by step. An Epson has a port but no model list, and its button reads Properties.
      d.m_pName->setCurrentText("Epson_Stylus_Photo_750");
      EXPECT_TRUE(d.m_pPort->isEnabled());
      EXPECT_TRUE(d.m_pModel->isHidden());
      EXPECT_EQ(d.m_pSetup->text(), "Properties");
      EXPECT_FALSE(d.m_pAddress->isEnabled());
      // Address and network port are open only while NIC is the port; going to Com2 locks the
      // address again.
      d.m_pPort->setCurrentText("NIC");
      EXPECT_TRUE(d.m_pAddress->isEnabled());
      EXPECT_TRUE(d.m_pNetPort->isEnabled());
      d.m_pPort->setCurrentText("Com2");
      EXPECT_FALSE(d.m_pAddress->isEnabled());
      d.m_pName->setCurrentText("Group_File_Printer");
      EXPECT_FALSE(d.m_pPort->isEnabled());
    },
    false);
  // Three printers and ports were picked along the way, yet after Cancel neither the name nor the
  // last printer's port is stored.
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "<none>");
  EXPECT_EQ(Key("Group_File_Printer", "PrinterPortName"), "<none>");
}

TEST_F(PrinterDialogsTest, AStoredNamePrefersTheExactEntryAndAColourFileOfAnotherCountIsNotShown)
{
  // Stored in lower case. The dialog must still find the list's Mutoh8000 and read that section;
  // the port "nic" is matched without case too.
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "mutoh8000"));
  ASSERT_TRUE(WriteProfileString("Mutoh8000", "PrinterPortName", "nic"));
  ASSERT_TRUE(WriteProfileString("Mutoh8000", "ColorFileDir", Write("six.clr", Clr(6)).c_str()));
  // The file holds six inks but the section says 4, so the file does not fit and its field stays
  // empty.
  ASSERT_TRUE(WriteProfileInt("Mutoh8000", "ColorCount", 4));
  ASSERT_TRUE(WriteProfileString("QPrint", "ColorFileDir", Write("four.clr", Clr(4)).c_str()));
  // Here file and count agree at 4, so the path appears once QPrint is chosen.
  ASSERT_TRUE(WriteProfileInt("QPrint", "ColorCount", 4));
  Run(
    [this](CPrinterSetDlg& d) {
      EXPECT_EQ(d.GetPrinterName(), "Mutoh8000");
      EXPECT_EQ(d.GetPortName(), "NIC");
      EXPECT_TRUE(d.m_pAddress->isEnabled());
      EXPECT_EQ(d.m_pColorFile->text(), "");
      d.m_pName->setCurrentText("QPrint");
      EXPECT_EQ(d.m_pColorFile->text().toStdString(), m_strPrinters + "four.clr");
    },
    true);
  // OK copies the ink names out of the colour file into the section; the last of four is I3. The
  // text ink is the number of the ink marked with the second y.
  EXPECT_EQ(Key("QPrint", "InkName3"), "I3");
  EXPECT_EQ(Key("QPrint", "TextColorInkNo"), "1");
}

TEST_F(PrinterDialogsTest, AnElevenChannelColourFileKeepsTheDialogOpenAndWritesNothing)
{
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "QPrint"));
  ASSERT_TRUE(WriteProfileString("QPrint", "ColorFileDir", Write("eleven.clr", Clr(11)).c_str()));
  // The count agrees with the file, so it is the number eleven that OK refuses, not a mismatch.
  ASSERT_TRUE(WriteProfileInt("QPrint", "ColorCount", 11));
  Run([](CPrinterSetDlg& d) { d.m_pModel->setCurrentIndex(1); }, true);
  EXPECT_TRUE(m_bStayedOpen);
  // A new model was picked, but the refusal comes before any key is written. The missing InkName0
  // shows the same for the inks.
  EXPECT_EQ(Key("QPrint", "Model"), "<none>");
  EXPECT_EQ(Key("QPrint", "InkName0"), "<none>");
}

// Color Adjust runs the channel adjust dialog for the printer chosen in the
// list, stored or not; its OK writes that printer's section at once.
TEST_F(PrinterDialogsTest, ColorAdjustRunsTheChannelAdjustDialogOfTheChosenPrinter)
{
  bool opened = false;
  Run(
    [&](CPrinterSetDlg& d) {
      // Chosen in the list only, never stored: the inner dialog must take its section from the
      // list.
      d.m_pName->setCurrentText("Epson_Stylus_Photo_750");
      ASSERT_TRUE(d.m_pColorAdjust->isEnabled());
      const ModalDialogHook outer = SetModalDialogHook([&](QDialog* dlg) {
        auto* adjust = dynamic_cast<CChannelAdjustDlg*>(dlg);
        EXPECT_NE(adjust, nullptr);
        if (!adjust)
          return IDCANCEL;
        opened = true;
        EXPECT_EQ(adjust->m_strSection, "Epson_Stylus_Photo_750");
        // setValue moves the slider and OnLButtonUp plays the release of the mouse. Slider 2 is
        // the one whose value is stored as YAdjust.
        adjust->m_slider[2]->setValue(70);
        adjust->OnLButtonUp();
        // The inner hook closes the dialog itself, as the outer one only closes Printer Set.
        adjust->accept();
        return IDOK;
      });
      d.m_pColorAdjust->click();
      SetModalDialogHook(outer);
    },
    false);
  EXPECT_TRUE(opened);
  EXPECT_EQ(Key("Epson_Stylus_Photo_750", "YAdjust"), "70");
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "<none>"); // Cancel of Printer Set writes nothing else
}

// ICC Profile runs the profile choice while colour management is on; Channel
// Set shows its dialog only for a colour file it can read.
TEST_F(PrinterDialogsTest, IccProfileAndChannelSetRunTheirDialogs)
{
  std::vector<std::string> shown;
  Run(
    [&](CPrinterSetDlg& d) {
      const ModalDialogHook outer = SetModalDialogHook([&](QDialog* dlg) {
        // Notes which kind of dialog came up, in order, then cancels it. An unexpected one appears
        // as "other" and fails the comparison at the end.
        shown.push_back(dynamic_cast<CColorSetDlg*>(dlg)             ? "profiles"
                        : dynamic_cast<CPrinterChannelSetDlg*>(dlg) ? "channels"
                                                                     : "other");
        return IDCANCEL;
      });
      // Ticking this box turns colour management off, and the profile button follows at once in
      // both directions.
      d.m_pNoColorManagement->setChecked(true);
      EXPECT_FALSE(d.m_pIccProfile->isEnabled());
      d.m_pNoColorManagement->setChecked(false);
      ASSERT_TRUE(d.m_pIccProfile->isEnabled());
      d.m_pIccProfile->click();
      ASSERT_TRUE(d.m_pChannelSet->isEnabled());
      d.m_pChannelSet->click(); // the fixture's printer has no colour file
      SetModalDialogHook(outer);
    },
    false);
  // One entry only: the Channel Set button was enabled and clicked, but opened no dialog.
  EXPECT_EQ(shown, std::vector<std::string>{"profiles"});
}

// A Ver3 colour-data file of two channels stored for printer.
std::string Ver3Clr(const std::string& printer)
{
  // Unlike Clr, this carries measured rows. Cyan's block starts with its count of 2 and has two
  // rows; Magenta's starts with 1 and has one.
  return "Ver3\n" + printer +
         "\t2\nDiffusion\nCyan y n \nMagenta y n \n0.05 95 0 0\n"
         "2\n1.5\n0 0.05 95 0 0\n1 1.2 50 -30 -40\n"
         "1\n1.25\n1 1.1 48 70 -5\n";
}

// Density binds a chosen colour file at once, unless its data give no ink
// (what a save of nothing measured wrote): then it says so, and the printer
// keeps the file it had.
TEST_F(PrinterDialogsTest, DensityRefusesAColourFileThatGivesNoInkAndKeepsTheFileBound)
{
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "QPrint"));
  // This file is bound to start with and is what the refused choice must leave in place.
  const std::string kept = Write("four.clr", Clr(4));
  ASSERT_TRUE(WriteProfileString("QPrint", "ColorFileDir", kept.c_str()));
  ASSERT_TRUE(WriteProfileInt("QPrint", "ColorCount", 4));
  // The header is complete and names two inks, C and K, so a refusal must come from the data in
  // the blocks below it.
  std::string blankText = "Ver3 QPrint 2 ErrorDiffusion C y n K y y 0 0 0 0\n";
  for (int c = 0; c < 2; ++c)
    blankText += "2 0 0.5 0 0 0 0 1 0 0 0 0\n";
  const std::string blank = Write("blank.clr", blankText);
  const std::string measured = Write("measured.clr", Ver3Clr("QPrint"));
  // Density's file dialog answered with path; the colour file field after it.
  auto density = [this](const std::string& path) {
    std::string field;
    Run(
      [&](CPrinterSetDlg& d) {
        // The file dialog runs its own event loop and does not pass the modal-dialog hook. The
        // timer must be queued before the click, because the click does not return until the
        // dialog is closed; it then fires inside that loop.
        QTimer::singleShot(0, [path] {
          auto* dialog = dynamic_cast<CMyFileDialog*>(QApplication::activeModalWidget());
          ASSERT_NE(dialog, nullptr);
          dialog->selectFile(QString::fromStdString(path));
          // QFileDialog keeps done protected, so it is called through QDialog.
          static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        d.m_pDensity->click();
        // Read after the click has returned, when the field shows either the new file or the old
        // one.
        field = d.m_pColorFile->text().toStdString();
      },
      true);
    return field;
  };
  // Later checks count from here, so messages from the start-up do not matter.
  const std::size_t boxes = m_boxes.size();
  EXPECT_EQ(density(blank), kept);
  ASSERT_EQ(m_boxes.size(), boxes + 1);
  EXPECT_EQ(m_boxes.back().text, LoadStringWith(IDS_COLOR_FILE_GIVES_NO_INK, {blank}));
  EXPECT_EQ(Key("QPrint", "ColorFileDir"), kept);
  EXPECT_EQ(Key("QPrint", "ColorCount"), "4");
  // Printer Set was closed with OK, so the inks were stored, and they come from the old file: its
  // second ink is I1.
  EXPECT_EQ(Key("QPrint", "InkName1"), "I1");

  EXPECT_EQ(density(measured), measured);
  EXPECT_EQ(m_boxes.size(), boxes + 1);
  // The accepted file changes path, count and ink names together: 4 becomes 2, and I1 becomes
  // Magenta.
  EXPECT_EQ(Key("QPrint", "ColorFileDir"), measured);
  EXPECT_EQ(Key("QPrint", "ColorCount"), "2");
  EXPECT_EQ(Key("QPrint", "InkName1"), "Magenta");
}

#ifdef ORVO_STANDIN_DRIVER
TEST_F(PrinterDialogsTest, SetupOfADriverLibraryPrinterRunsTheDriversSetUpAndStoresItsSizes)
{
  TempDir records; // private, as the stand-in wants its folder
  ::setenv("ORVO_STANDIN_DIR", records.Path().c_str(), 1);
  // The model file names its library without a folder, so the driver is linked into the printer
  // folder under that name.
  std::filesystem::create_symlink(ORVO_STANDIN_DRIVER, m_strPrinters + "libOrvoStandInDriver.so");
  // Replaces the fixture's two models by one that uses this library; it is in place before Printer
  // Set opens.
  Write("QPrint.pmg", "1\nStandIn\tlibOrvoStandInDriver.so\t4\n");
  // Setup is clicked and Printer Set is then cancelled, so the sizes found below were stored by
  // the Setup button itself.
  Run([](CPrinterSetDlg& d) { d.m_pSetup->click(); }, false);
  ::unsetenv("ORVO_STANDIN_DIR");
  std::ifstream calls(records.File("standin-calls.txt"));
  // The driver logs its calls in the folder named by the environment variable; the log shows that
  // its set-up function was really reached.
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(calls), {}).find("ZUPDriverSet"), std::string::npos);
  EXPECT_EQ(Key("QPrint", "ColorCount"), "8");
  EXPECT_EQ(Key("QPrint", "MediaWidth"), "1600");
  EXPECT_EQ(Key("QPrint", "MediaLength"), "800000");
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "<none>"); // Cancel writes nothing else
}
#endif

TEST_F(PrinterDialogsTest, OutputSizeAdjustShowsHundredsAndRefusesAZeroSoftSize)
{
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "QPrint"));
  const std::size_t boxes = m_boxes.size();
  Run<COutputSizeAdjustDlg>(
    ID_OUTPUT_SIZE_ADJUST,
    [](COutputSizeAdjustDlg& d) {
      // Nothing is stored yet, and 100 to 100 in both directions means no adjustment.
      for (QLineEdit* e : {d.m_pSoftWidth, d.m_pTrueWidth, d.m_pSoftLength, d.m_pTrueLength})
        EXPECT_EQ(e->text(), "100");
      EXPECT_EQ(d.m_pUnit->currentText(), "cm");
      // A soft size of zero is refused by OK, with a message.
      d.m_pSoftWidth->setText("0");
    },
    true);
  EXPECT_TRUE(m_bStayedOpen);
  ASSERT_EQ(m_boxes.size(), boxes + 1);
  EXPECT_EQ(m_boxes.back().text, "Please enter a number larger than 0!");
  // The other three fields were good, but nothing is stored when one is refused.
  EXPECT_EQ(Key("QPrint", "SizeAdjustSoftWidth"), "<none>");

  // A second, separate run: only one value changes, and all are stored. Numbers are written with
  // six decimals, so 99.5 becomes 99.500000.
  Run<COutputSizeAdjustDlg>(
    ID_OUTPUT_SIZE_ADJUST, [](COutputSizeAdjustDlg& d) { d.m_pTrueLength->setText("99.5"); }, true);
  EXPECT_FALSE(m_bStayedOpen);
  EXPECT_EQ(Key("QPrint", "SizeAdjustSoftWidth"), "100.000000");
  EXPECT_EQ(Key("QPrint", "SizeAdjustTrueLength"), "99.500000");
}

TEST_F(PrinterDialogsTest, FilePrinterPropertiesTakeOneToTenChannels)
{
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "Group_File_Printer"));
  std::vector<bool> closed;
  const std::size_t boxes = m_boxes.size();
  Run(
    [&closed](CPrinterSetDlg& d) {
      // The File Printer dialog opens inside this one, through the same hook.
      const ModalDialogHook outer = SetModalDialogHook([&closed](QDialog* dlg) {
        auto* file = dynamic_cast<CFilePrinterSetDlg*>(dlg);
        EXPECT_NE(file, nullptr);
        if (!file)
          return IDCANCEL;
        EXPECT_EQ(file->m_pResolution->currentText(), "360");
        EXPECT_EQ(file->m_pColors->text(), "4");
        // The two refused values come first: each leaves the dialog open, so the same dialog can
        // try the next. 11 is one too many, 0 one too few, and 10 is the upper limit and closes
        // it.
        for (const char* colors : {"11", "0", "10"})
        {
          file->m_pColors->setText(colors);
          // Typed, not picked: the text is split at the X into 360 across and 370 down, and the
          // second number is stored as VerResolution.
          file->m_pResolution->setEditText("360 X 370");
          static_cast<QDialog*>(file)->accept();
          closed.push_back(file->result() == QDialog::Accepted);
        }
        return IDOK;
      });
      d.m_pSetup->click();
      SetModalDialogHook(outer);
    },
    false);
  EXPECT_EQ(closed, (std::vector<bool>{false, false, true}));
  // One message for each refusal and none for the accepted value.
  EXPECT_EQ(m_boxes.size(), boxes + 2);
  EXPECT_EQ(Key("Group_File_Printer", "ColorCount"), "10");
  EXPECT_EQ(Key("Group_File_Printer", "VerResolution"), "370");
}

TEST_F(PrinterDialogsTest, PackageGeneratorListsEachClrAndIcmOnceAndWritesThePackageAfterTheSaveDialog)
{
  // Not a full name: the dialog must find the family that goes with "velk".
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "velk"));
  std::ofstream(Path("a.clr")) << Ver3Clr("VelkPrinter");
  std::filesystem::create_directories(Path("other"));
  // The same file name in other case and another folder, which must count as already listed.
  std::ofstream(Path("other/A.CLR")) << Ver3Clr("VelkPrinter");
  std::ofstream(Path("b.icm")) << "profile bytes";
  std::ofstream(Path("c.icc")) << "icc";
  const std::string package = Path("out.pkg");
  Run<CPackageGeneratorDlg>(
    ID_PACKAGE_GENERATE,
    [&](CPackageGeneratorDlg& d) {
      EXPECT_EQ(d.m_pName->currentText(), "VelkPrinter"); // the stored name's family
      EXPECT_EQ(d.m_pName->count(), 10);
      EXPECT_EQ(d.m_pName->itemText(0), "BrolloPrinter"); // sorted
      EXPECT_EQ(d.m_pChannel->currentText(), "4");
      // Each click takes one queued answer. Five files end as one row in each list: the second and
      // fifth repeat a.clr, and the .icc file is not taken.
      for (const char* name : {"a.clr", "other/A.CLR", "b.icm", "c.icc", "a.clr"})
      {
        m_answers.push_back(Path(name));
        static_cast<QPushButton*>(GetDlgItem(&d, CPackageGeneratorDlg::IDC_ADD_FILES))->click();
      }
      ASSERT_EQ(d.m_pClrList->Data().GetRowCount(), 1);
      // A row holds the file name and its folder. The folder is that of the first a.clr, so the
      // later one did not replace it.
      EXPECT_EQ(d.m_pClrList->GetRowTexts(0), (std::vector<std::string>{"a.clr", m_strFiles}));
      ASSERT_EQ(d.m_pIcmList->Data().GetRowCount(), 1);
      EXPECT_TRUE(m_dialogs.back().bMultiSelect);

      auto* generate = static_cast<QPushButton*>(GetDlgItem(&d, CPackageGeneratorDlg::IDC_GENERATE));
      // No answer is queued, which the save dialog takes as Cancel.
      generate->click(); // the save dialog is cancelled: no message, nothing written
      EXPECT_TRUE(m_boxes.empty());
      // The proposed name joins printer and model with an underscore; the model is still empty, so
      // nothing follows it.
      EXPECT_EQ(m_dialogs.back().strFileName, "VelkPrinter_.pkg");
      m_answers.push_back(package);
      // The path is asked for before the fields are checked, so this refusal uses up the queued
      // answer and the next attempt needs a new one.
      generate->click(); // no model name: refused after the save dialog
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes.back().text, "Please check the model name or dll name!");
      EXPECT_FALSE(std::filesystem::exists(package));

      d.m_pModel->setText("V1");
      d.m_pLibrary->setText("libvelk.so");
      // The leading digits count: "6x" gives 6, and "six", with none, gives 0.
      d.m_pChannel->setEditText("6x");
      EXPECT_EQ(d.Header().nChannels, 6);
      d.m_pChannel->setEditText("six");
      EXPECT_EQ(d.Header().nChannels, 0);
      // Back to an entry of the list, its second; the package below shows that it stands for 6.
      d.m_pChannel->setCurrentIndex(1);
      m_answers.push_back(package);
      generate->click();
      EXPECT_EQ(m_boxes.size(), 1u); // a success shows nothing
    },
    false);
  EXPECT_EQ(m_nOpened, 1);
  std::ifstream in(package, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(bytes.rfind("001\r\nVelkPrinter\r\nV1\r\nlibvelk.so\r\n6\r\n2\r\na.clr\r\nb.icm\r\n", 0), 0u) << bytes;
}

TEST_F(PrinterDialogsTest, PackageGeneratorDeletesTheFirstSelectedRow)
{
  Run<CPackageGeneratorDlg>(
    ID_PACKAGE_GENERATE,
    [](CPackageGeneratorDlg& d) {
      EXPECT_EQ(d.m_pName->currentText(), "BrolloPrinter"); // nothing stored: the first family
      // These files do not exist: adding one goes by its name alone and does not open it.
      for (const char* path : {"/x/one.icm", "/x/two.icm", "/x/three.icm"})
        d.AddFile(path);
      // Called directly, as the button would, with nothing selected: the list must stay as it is.
      d.OnDeleteFile(d.m_pIcmList); // no selection: nothing goes
      EXPECT_EQ(d.m_pIcmList->Data().GetRowCount(), 3);
      // Row 2 is selected before row 1. Only one row goes, and it is the upper one in the list,
      // not the one selected first.
      d.m_pIcmList->topLevelItem(2)->setSelected(true);
      d.m_pIcmList->topLevelItem(1)->setSelected(true);
      d.OnDeleteFile(d.m_pIcmList);
      ASSERT_EQ(d.m_pIcmList->Data().GetRowCount(), 2);
      // three.icm has moved up into row 1, so two.icm was deleted.
      EXPECT_EQ(d.m_pIcmList->GetRowTexts(1)[0], "three.icm");
    },
    false);
}

TEST_F(PrinterDialogsTest, InstallPrinterLogsEachLineAndAsksBeforeOverwriting)
{
  std::filesystem::create_directories(m_strPrinters + "clr");
  std::filesystem::create_directories(m_strPrinters + "profile/output");
  std::ofstream(Path("a.clr")) << Ver3Clr("QPrint");
  std::ofstream(Path("b.icm")) << "new profile";
  // Printer, model, library, channel count and the files to pack, given by full path.
  PrinterPackageHeader header{"QPrint", "Q9", "libq.so", 4, {Path("a.clr"), Path("b.icm")}, {}};
  ASSERT_EQ(CPrinterPackage().Generate(Path("p.pkg"), header), PackageResult::Done);
  // Files of the same names are put where the installer will copy to, so that each of the two
  // raises a question.
  Write("clr/a.clr", "old clr");
  Write("profile/output/b.icm", "old profile");

  std::vector<std::string> asked;
  QString log;
  Run<CInstallPrinterDlg>(
    ID_INSTALL_PRINTER,
    [&](CInstallPrinterDlg& d) {
      EXPECT_TRUE(d.m_pOptionalOverwrite->isChecked());
      auto* install = static_cast<QPushButton*>(GetDlgItem(&d, CInstallPrinterDlg::IDC_INSTALL));
      // With the package field empty the button does nothing, which the empty log confirms.
      install->click(); // no package named: nothing happens
      EXPECT_EQ(d.m_pLog->toPlainText(), "");
      m_answers.push_back(Path("p.pkg"));
      static_cast<QPushButton*>(GetDlgItem(&d, CInstallPrinterDlg::IDC_BROWSE))->click();
      EXPECT_EQ(d.m_pPackage->text().toStdString(), Path("p.pkg"));
      // The questions open inside this dialog, through the same hook: the
      // first is answered No, the second closed without a button.
      const ModalDialogHook outer = SetModalDialogHook([&asked](QDialog* dlg) {
        auto* question = dynamic_cast<COverwriteFileDlg*>(dlg);
        EXPECT_NE(question, nullptr);
        if (!question)
          return IDCANCEL;
        // No is already the answer before any button is pressed, which is why closing the question
        // without one keeps the file.
        EXPECT_EQ(question->GetAnswer(), COverwriteFileDlg::ANSWER_NO);
        asked.push_back(question->m_pText->text().toStdString());
        if (asked.size() == 1)
        {
          // Only No, not No to all, so the second file must be asked about as well.
          question->Button(COverwriteFileDlg::ANSWER_NO)->click();
          return IDOK;
        }
        dlg->reject();
        return IDCANCEL;
      });
      // Runs the whole installation, both questions included, before it returns.
      install->click();
      SetModalDialogHook(outer);
      EXPECT_NE(d.result(), QDialog::Accepted); // installing leaves it open
      log = d.m_pLog->toPlainText();
    },
    false);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "File has been found in your computer:\n" + m_strPrinters + "clr/a.clr,\noverwrite it?");
  std::ifstream clr(m_strPrinters + "clr/a.clr");
  // Both files keep their old text: answering No and closing the question have the same effect.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(clr), {}), "old clr");
  std::ifstream icm(m_strPrinters + "profile/output/b.icm");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(icm), {}), "old profile");
  // Every line follows an empty one, the first included.
  EXPECT_EQ(log.toStdString(), "\nQPrint added.\n\nQ9 added.\n\nQPrint Q9 has been installed on your computer .\n");
  // Installing a printer does not choose it.
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "<none>");
}

TEST_F(PrinterDialogsTest, OverwriteAnswersFollowTheirButtons)
{
  // Setting an empty hook is the way to get hold of the fixture's; it is put back after the loop.
  const ModalDialogHook outer = SetModalDialogHook({});
  const std::pair<int, OverwriteAnswer> table[] = {{COverwriteFileDlg::ANSWER_YES, OverwriteAnswer::Yes},
                                                   {COverwriteFileDlg::ANSWER_YES_TO_ALL, OverwriteAnswer::YesToAll},
                                                   {COverwriteFileDlg::ANSWER_NO, OverwriteAnswer::No},
                                                   {COverwriteFileDlg::ANSWER_NO_TO_ALL, OverwriteAnswer::NoToAll}};
  for (const auto& [button, expected] : table)
  {
    SetModalDialogHook([button](QDialog* dlg) {
      auto* question = dynamic_cast<COverwriteFileDlg*>(dlg);
      // The click must both record the answer and close the question, since nothing else closes it
      // here.
      question->Button(button)->click();
      return question->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    // All four buttons close the dialog, so the answer has to tell them apart: Yes and Yes to all
    // differ only in what is returned.
    EXPECT_EQ(AskOverwrite("/f", nullptr), expected) << button;
  }
  SetModalDialogHook(outer);
}

TEST_F(PrinterDialogsTest, EscPPropertiesShowTheStoredKeysFollowTheResolutionAndStoreOnOkOnly)
{
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "Epson_Stylus_Photo_750"));
  // Opens the ESC/P dialog through Printer Set's Properties; edit runs on it
  // and it closes with OK or Cancel.
  auto properties = [](std::function<void(CEpsonPrinterSetDlg&)> edit, bool ok) {
    // edit and ok are copied, because the function built here is called after properties has
    // returned. The inner hook may take them by reference, as it lives only during the click.
    return [edit, ok](CPrinterSetDlg& d) {
      const ModalDialogHook outer = SetModalDialogHook([&](QDialog* dlg) {
        auto* epson = dynamic_cast<CEpsonPrinterSetDlg*>(dlg);
        EXPECT_NE(epson, nullptr);
        if (!epson)
          return IDCANCEL;
        edit(*epson);
        if (!ok)
          return IDCANCEL;
        static_cast<QDialog*>(epson)->accept();
        return IDOK;
      });
      d.m_pSetup->click();
      SetModalDialogHook(outer);
    };
  };
  bool opened = false;
  Run(properties(
        [&opened](CEpsonPrinterSetDlg& e) {
          opened = true;
          // Nothing stored: 360 dpi, weaving, automatic direction, compressed.
          EXPECT_EQ(e.m_pMedia->currentText(), "Paper");
          EXPECT_EQ(e.m_pResolution->currentText(), "360");
          EXPECT_EQ(e.m_pMicroWeave->currentText(), "On");
          EXPECT_TRUE(e.m_apDirection[2]->isChecked());
          EXPECT_TRUE(e.m_pCompression->isChecked());
          // Changed before Cancel, so that a value stored by mistake would show up.
          e.m_pResolution->setCurrentText("720");
          e.OnResolutionCloseUp();
        },
        false),
      false);
  EXPECT_TRUE(opened);
  // The edit chose 720, so any stored value here would have come from the cancelled dialog.
  EXPECT_EQ(Key("Epson_Stylus_Photo_750", "HorResolution"), "<none>"); // Cancel stores nothing

  Run(properties(
        [](CEpsonPrinterSetDlg& e) {
          // Each resolution as its list closes: what micro weave shows and
          // whether it can be changed.
          const struct
          {
            const char* resolution;
            const char* weave;
            // The order is part of the test, as each row starts from the state the last one left.
            // 720 locks the setting and keeps On; 360 frees it, still On; 180 forces Off and locks
            // it; back at 360 it can be changed again but stays Off.
            bool enabled;
          } table[] = {{"720", "On", false}, {"360", "On", true}, {"180", "Off", false}, {"360", "Off", true}};
          for (const auto& row : table)
          {
            e.m_pResolution->setCurrentText(row.resolution);
            // Choosing the text from code does not close a list, so the handler is called by hand.
            e.OnResolutionCloseUp();
            EXPECT_EQ(e.m_pMicroWeave->currentText(), row.weave) << row.resolution;
            EXPECT_EQ(e.m_pMicroWeave->isEnabled(), row.enabled) << row.resolution;
          }
          // After the table the resolution is 360 with micro weave Off; direction and compression
          // are now moved off their starting values too.
          e.m_apDirection[1]->setChecked(true);
          e.m_pCompression->setChecked(false);
        },
        true),
      false);
  // What OK stored although Printer Set was then cancelled. Band 0 is micro weave Off, and
  // ColorCount and the media size were never shown or edited.
  const std::pair<const char*, const char*> keys[] = {
    {"Media", "Paper"},      {"Band", "0"},        {"HorResolution", "360"},   {"BiUniDirection", "1"},
    {"Compression", "0"},    {"ColorCount", "6"},  {"MediaWidth", "210"},      {"MediaLength", "297"}};
  for (const auto& [key, value] : keys)
    EXPECT_EQ(Key("Epson_Stylus_Photo_750", key), value) << key;

  // 7 matches none of the radio buttons.
  ASSERT_TRUE(WriteProfileInt("Epson_Stylus_Photo_750", "BiUniDirection", 7));
  ASSERT_TRUE(WriteProfileInt("Epson_Stylus_Photo_750", "HorResolution", 720));
  Run(properties(
        [](CEpsonPrinterSetDlg& e) {
          EXPECT_TRUE(e.m_apDirection[2]->isChecked()); // any other value is Automatic
          EXPECT_EQ(e.m_pResolution->currentText(), "720");
          // The stored Band of 0 wins: a dialog opened at 720 shows Off, while picking 720 in the
          // list above kept On.
          EXPECT_EQ(e.m_pMicroWeave->currentText(), "Off");
          EXPECT_FALSE(e.m_pCompression->isChecked());
        },
        false),
      false);

  // A resolution the list does not hold would store 0, which the device
  // divides by: the dialog shows and keeps 360.
  ASSERT_TRUE(WriteProfileInt("Epson_Stylus_Photo_750", "HorResolution", 1440));
  Run(properties([](CEpsonPrinterSetDlg& e) { EXPECT_EQ(e.m_pResolution->currentText(), "360"); }, true), false);
  // This run ends with OK and no edit, so the 1440 in the profile has been replaced by 360.
  EXPECT_EQ(Key("Epson_Stylus_Photo_750", "HorResolution"), "360");
}

TEST_F(PrinterDialogsTest, MimakiSetupShowsItsDefaultsAndItsResolutionsFollowTheBand)
{
  // Takes the place of the fixture's list before Printer Set opens, since the printers of this
  // test are not in that one.
  Write("PrinterList.txt", "4\nMiMaki_Tx_1600S\nMiMaki_Tx2_1600\nMutoh\nMutoh8000\n");
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "MiMaki_Tx_1600S"));
  // Taken after the printer name is stored. Setup writes the same name again, which changes
  // nothing in the text.
  const std::string before = Profile();
  Setup<CMimakiSetDlg>("MiMaki_Tx_1600S", [](CMimakiSetDlg& m) {
    EXPECT_EQ(m.windowTitle(), "Mimaki Printer");
    // Never set: the printer's panel decides the direction, the timings
    // show their starting values, 360 is fixed by the band "Control Panel".
    EXPECT_EQ(m.m_pBand->currentText(), "Control Panel");
    EXPECT_EQ(m.m_pResolution->currentText(), "360");
    EXPECT_FALSE(m.m_pResolution->isEnabled());
    EXPECT_TRUE(m.m_apDirection[0]->isChecked());
    EXPECT_TRUE(m.m_pCompression->isChecked());
    // Starting texts in the order of the groups: the first two at 0, the last at 1.
    const char* shown[CMimakiSetDlg::GROUPS] = {"0", "0", "1"};
    for (int g = 0; g < CMimakiSetDlg::GROUPS; ++g)
    {
      EXPECT_TRUE(m.m_aGroups[g].pValue->isChecked()) << g;
      EXPECT_TRUE(m.m_aGroups[g].pEdit->isEnabled()) << g;
      EXPECT_EQ(m.m_aGroups[g].pEdit->text(), shown[g]) << g;
    }
    // Each band as its list closes, with the resolution picked after it.
    const struct
    {
      const char* band;
      const char* pick;
      const char* shown;
      bool enabled;
    } bands[] = {
      {"8 Division & Standard Speed", "720", "720", true},
      {"High Speed", nullptr, "720", true},
      {"2 Division & Standard Speed", nullptr, "360", true},
      {"High Speed", "180", "180", true},
      {"4 Division & Standard Speed", nullptr, "360", true},
      {"Control Panel", nullptr, "360", false},
    };
    for (const auto& row : bands)
    {
      m.m_pBand->setCurrentText(row.band);
      // Called by hand, because a band set from code does not close the list. It adjusts the
      // resolutions, so the pick comes after it.
      m.OnBandCloseUp();
      if (row.pick)
        m.m_pResolution->setCurrentText(row.pick);
      EXPECT_EQ(m.m_pResolution->currentText(), row.shown) << row.band;
      EXPECT_EQ(m.m_pResolution->isEnabled(), row.enabled) << row.band;
    }
    // A Control Panel radio disables its edit and slider.
    m.m_aGroups[CMimakiSetDlg::OverPrinting].pPanel->click();
    // The group's value is now decided at the printer, so neither way of entering one is left
    // open.
    EXPECT_FALSE(m.m_aGroups[CMimakiSetDlg::OverPrinting].pEdit->isEnabled());
    EXPECT_FALSE(m.m_aGroups[CMimakiSetDlg::OverPrinting].pSlider->isEnabled());
    m.reject();
  });
  EXPECT_EQ(Profile(), before); // Cancel stores nothing
}

TEST_F(PrinterDialogsTest, MimakiOkRefusesAValueOutOfRangeWithNothingStored)
{
  Write("PrinterList.txt", "4\nMiMaki_Tx_1600S\nMiMaki_Tx2_1600\nMutoh\nMutoh8000\n");
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "MiMaki_Tx_1600S"));
  const std::string before = Profile();
  const std::size_t boxes = m_boxes.size();
  std::vector<std::string> profiles;
  Setup<CMimakiSetDlg>("MiMaki_Tx_1600S", [&](CMimakiSetDlg& m) {
    using G = CMimakiSetDlg;
    m.m_pBand->setCurrentText("High Speed");
    m.OnBandCloseUp();
    m.m_pResolution->setCurrentText("720");
    // The first radio leaves the direction to the printer's panel, so the stored number is one
    // less than the index: radio 2 is stored as 1.
    m.m_apDirection[2]->setChecked(true);
    // Edits and sliders in step.
    m.m_aGroups[G::ScanDry].pEdit->setText("2.35");
    // Plays the edit losing the focus, which is when the slider takes over its value. The slider
    // counts tenths and drops the rest: 2.35 gives 23.
    m.OnEditLeft(G::ScanDry);
    EXPECT_EQ(m.m_aGroups[G::ScanDry].pSlider->value(), 23);
    m.m_aGroups[G::FileDry].pSlider->setValue(120);
    EXPECT_EQ(m.m_aGroups[G::FileDry].pEdit->text(), "120");
    // Moving one group's slider does not touch another, and the typed 2.35 is not rounded to the
    // slider's step.
    EXPECT_EQ(m.m_aGroups[G::ScanDry].pEdit->text(), "2.35");
    m.m_aGroups[G::OverPrinting].pPanel->click();
    m.m_aGroups[G::OverPrinting].pEdit->setText("12"); // its panel decides: not checked
    // Each refused OK stays open and stores nothing.
    const std::pair<G::Group, const char*> refused[] = {{G::ScanDry, "10"}, {G::FileDry, "1000"}, {G::ScanDry, "x"}};
    for (const auto& [group, text] : refused)
    {
      // The good text is put back after each round, so that each refusal has just one cause and
      // the final OK can succeed.
      const QString good = m.m_aGroups[group].pEdit->text();
      m.m_aGroups[group].pEdit->setText(text);
      static_cast<QDialog&>(m).accept();
      EXPECT_NE(m.result(), QDialog::Accepted) << text;
      // Taken while the dialog is still open, right after the refusal; the final OK would hide an
      // early write.
      profiles.push_back(Profile());
      m.m_aGroups[group].pEdit->setText(good);
    }
    static_cast<QDialog&>(m).accept();
  });
  for (const std::string& profile : profiles)
    EXPECT_EQ(profile, before);
  ASSERT_EQ(m_boxes.size(), boxes + 3);
  // Each group names its own range: tenths up to 9.9 for the scan time, whole numbers up to 999
  // for the file time.
  EXPECT_EQ(m_boxes[boxes].text, "Please enter a number between 0 and 9.9.");
  EXPECT_EQ(m_boxes[boxes + 1].text, "Please enter an integer between 0 and 999.");
  // A group left to the panel is stored as -1, so the 12 in its edit is gone. The scan time is
  // stored in tenths, 23.
  const std::pair<const char*, const char*> keys[] = {
    {"Media", "Paper"},     {"Band", "High Speed"},   {"HorResolution", "720"},      {"BiUniDirection", "1"},
    {"Compression", "1"},   {"OverPrinting", "-1"},   {"ScanDryTime", "23"},         {"FileDryTime", "120"},
    {"ColorCount", "7"},    {"MediaWidth", "1600"},   {"MediaLength", "8388607"}};
  for (const auto& [key, value] : keys)
    EXPECT_EQ(Key("MiMaki_Tx_1600S", key), value) << key;

  // Opened again: what was stored, the scan time in tenths.
  Setup<CMimakiSetDlg>("MiMaki_Tx_1600S", [](CMimakiSetDlg& m) {
    EXPECT_EQ(m.m_pResolution->currentText(), "720");
    EXPECT_TRUE(m.m_apDirection[2]->isChecked());
    EXPECT_TRUE(m.m_aGroups[CMimakiSetDlg::OverPrinting].pPanel->isChecked());
    // The edit shows its starting value of 1 again, since -1 carries no number.
    EXPECT_EQ(m.m_aGroups[CMimakiSetDlg::OverPrinting].pEdit->text(), "1");
    // 2.35 comes back as 2.3: the digit beyond tenths was lost on storing.
    EXPECT_EQ(m.m_aGroups[CMimakiSetDlg::ScanDry].pEdit->text(), "2.3");
    EXPECT_EQ(m.m_aGroups[CMimakiSetDlg::ScanDry].pSlider->value(), 23);
    m.reject();
  });
}

TEST_F(PrinterDialogsTest, MimakiTx2WritesItsModelKeysOnlyToItsExactSection)
{
  Write("PrinterList.txt", "4\nMiMaki_Tx_1600S\nMiMaki_Tx2_1600\nMutoh\nMutoh8000\n");
  // A stored name in another case chooses the list's entry, but the section
  // is not the model's own. (First: sections compare without case.)
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "mimaki_tx2_1600"));
  // Setup cannot be used here: it expects the chosen text to equal the stored name, and these
  // differ in case.
  Run(
    [](CPrinterSetDlg& d) {
      const ModalDialogHook outer = SetModalDialogHook([](QDialog* dlg) {
        EXPECT_NE(dynamic_cast<CMimakiTx2SetDlg*>(dlg), nullptr);
        dlg->accept();
        return IDOK;
      });
      d.m_pSetup->click();
      SetModalDialogHook(outer);
    },
    false);
  // The common settings go to the section under its stored name, but the channel count is left out
  // there.
  EXPECT_EQ(Key("mimaki_tx2_1600", "OverPrinting"), "1");
  EXPECT_EQ(Key("mimaki_tx2_1600", "ColorCount"), "<none>");

  Setup<CMimakiTx2SetDlg>("MiMaki_Tx2_1600", [](CMimakiTx2SetDlg& m) {
    EXPECT_EQ(m.windowTitle(), "MimakiTx2 Printer");
    static_cast<QDialog&>(m).accept();
  });
  // With the exact spelling the model's own keys, channel count and media size, are written as
  // well.
  EXPECT_EQ(Key("MiMaki_Tx2_1600", "ColorCount"), "8");
  EXPECT_EQ(Key("MiMaki_Tx2_1600", "MediaWidth"), "1600");
}

TEST_F(PrinterDialogsTest, MutohDotSizesFollowTheResolutionAndOkStoresTheSection)
{
  Write("PrinterList.txt", "4\nMiMaki_Tx_1600S\nMiMaki_Tx2_1600\nMutoh\nMutoh8000\n");
  // Values that need interpreting: "small" must find Small_Dot, 12 lies past the end of its list,
  // and 3 is none of the numbers the direction radios store for themselves.
  for (const auto& [key, value] : {std::pair{"HorResolution", "720"}, {"VerResolution", "720"},
                                   {"Dot", "small"}, {"Over_Printings", "12"}, {"BiUniDirection", "3"}})
    ASSERT_TRUE(WriteProfileString("Mutoh8000", key, value));
  const QStringList five = {"Normal", "Variable", "Big_Dot", "Middle_Dot", "Small_Dot"};
  // All items of a list in order, so that its whole content can be compared at once.
  auto dots = [](const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
      items << box->itemText(i);
    return items;
  };
  Setup<CMutoh8000SetDlg>("Mutoh8000", [&](CMutoh8000SetDlg& m) {
    EXPECT_EQ(m.windowTitle(), "Mutoh 8000");
    EXPECT_EQ(m.m_pCompression->text(), "Data Compress");
    EXPECT_EQ(m.m_pResolution->currentText(), "720x720");
    EXPECT_EQ(dots(m.m_pDot), five);
    EXPECT_EQ(m.m_pDot->currentText(), "Small_Dot");
    EXPECT_EQ(m.m_pOverlap->currentText(), "1"); // 12 is past the list
    EXPECT_TRUE(m.m_apDirection[1]->isChecked());
    // At 720x360 only Normal is on offer, so the chosen dot has to give way.
    m.m_pResolution->setCurrentText("720x360");
    EXPECT_EQ(dots(m.m_pDot), QStringList{"Normal"});
    m.m_pResolution->setCurrentText("360x360");
    // The full list is back, and the choice returns to the dot read from the profile rather than
    // staying at Normal.
    EXPECT_EQ(m.m_pDot->currentText(), "Small_Dot"); // the stored dot again
    m.m_pOverlap->setCurrentText("4");
    m.m_apDirection[0]->setChecked(true);
    static_cast<QDialog&>(m).accept();
  });
  // "360x360" is stored as two keys. Dot now has the list's spelling instead of "small", and
  // Over_Printings holds the 4 picked in place of the 12.
  const std::pair<const char*, const char*> keys8000[] = {
    {"HorResolution", "360"}, {"VerResolution", "360"}, {"Dot", "Small_Dot"},  {"Band", "1"},
    {"Over_Printings", "4"},  {"BiUniDirection", "0"},  {"Compression", "1"}, {"ColorCount", "8"},
    {"MediaWidth", "2400"},   {"MediaLength", "8388607"}};
  for (const auto& [key, value] : keys8000)
    EXPECT_EQ(Key("Mutoh8000", key), value) << key;

  ASSERT_TRUE(WriteProfileString("Mutoh", "HorResolution", "720"));
  // Matched without regard to case: it shows as "micro" and is stored that way on OK.
  ASSERT_TRUE(WriteProfileString("Mutoh", "Dot", "MICRO"));
  Setup<CMutohSetDlg>("Mutoh", [](CMutohSetDlg& m) {
    EXPECT_EQ(m.windowTitle(), "Mutoh Printer");
    EXPECT_EQ(m.m_pResolution->currentText(), "720");
    EXPECT_EQ(m.m_pDot->currentText(), "micro");
    EXPECT_TRUE(m.m_apDirection[0]->isChecked());
    m.m_pPass->setCurrentText("2");
    m.m_pCompression->setChecked(false);
    static_cast<QDialog&>(m).accept();
  });
  // Band takes the number of passes. This dialog has one resolution and leaves VerResolution
  // unwritten, unlike the 8000's.
  const std::pair<const char*, const char*> keys[] = {
    {"Band", "2"},        {"Dot", "micro"},       {"HorResolution", "720"}, {"VerResolution", "<none>"},
    {"Compression", "0"}, {"ColorCount", "6"},    {"MediaWidth", "1600"}};
  for (const auto& [key, value] : keys)
    EXPECT_EQ(Key("Mutoh", key), value) << key;
}

TEST_F(PrinterDialogsTest, Pictures)
{
  // Without a folder for the pictures there is nothing to do, so the test is skipped, not passed.
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  // The dialogs below are built directly, without Printer Set, so the stored printer is switched
  // between the groups instead of being picked in a list.
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "QPrint"));
  // A function that builds the dialog is passed, not a dialog, so a new one can be made for each
  // language.
  SavePicturesInEachLanguage("PrinterSetDlg", [] { return std::make_unique<CPrinterSetDlg>(); });
  SavePicturesInEachLanguage("OutputSizeAdjustDlg", [] { return std::make_unique<COutputSizeAdjustDlg>(); });
  SavePicturesInEachLanguage("FilePrinterSetDlg", [] { return std::make_unique<CFilePrinterSetDlg>(); });
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "Epson_Stylus_Photo_750"));
  SavePicturesInEachLanguage("EpsonPrinterSetDlg", [] { return std::make_unique<CEpsonPrinterSetDlg>(); });
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "MiMaki_Tx_1600S"));
  SavePicturesInEachLanguage("MimakiSetDlg", [] { return std::make_unique<CMimakiSetDlg>(); });
  SavePicturesInEachLanguage("MutohSetDlg", [] { return std::make_unique<CMutohSetDlg>(); });
  SavePicturesInEachLanguage("Mutoh8000SetDlg", [] { return std::make_unique<CMutoh8000SetDlg>(); });
  SavePicturesInEachLanguage("PackageGeneratorDlg", [] { return std::make_unique<CPackageGeneratorDlg>(); });
  SavePicturesInEachLanguage("InstallPrinterDlg", [] { return std::make_unique<CInstallPrinterDlg>(); });
  // This one takes the path it asks about; the file need not exist, as the question is only drawn.
  SavePicturesInEachLanguage("OverwriteFileDlg",
                             [] { return std::make_unique<COverwriteFileDlg>("/opt/orvo/printers/clr/QPrint4.clr"); });
}

} // namespace
