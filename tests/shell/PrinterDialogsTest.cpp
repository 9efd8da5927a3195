// The Printer Set dialog through the design view's DigitalPrinter Setup
// command: what opens, the rules between its lists, and what OK and Cancel
// leave in the profile.
#include "platform/core/Profile.h"
#include "rip/PrinterRegistry.h"
#include "rip/gui/FilePrinterSetDlg.h"
#include "rip/gui/OutputSizeAdjustDlg.h"
#include "rip/gui/PrinterSetDlg.h"
#include "shell/ModalDialog.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/LanguagePictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr UINT ID_PRINTER_SET = 20042;
constexpr UINT ID_OUTPUT_SIZE_ADJUST = 20148;

class PrinterDialogsTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    m_strPrinters = m_dir.Path() + "/printers/";
    std::filesystem::create_directories(m_strPrinters);
    Write("PrinterList.txt", "4\nQPrint\nEpson_Stylus_Photo_750\nGroup_File_Printer\nMutoh8000\n");
    Write("QPrint.pmg", "2\nQ1\tlibq.so\t4\nQ2\tlibq.so\t6\n");
    SetPrinterFolder(m_strPrinters);
    m_oldHook = SetModalDialogHook([this](QDialog* dialog) {
      ++m_nOpened;
      m_bStayedOpen = false;
      if (m_edit)
        m_edit(dialog);
      if (!m_bOk)
      {
        dialog->reject();
        return IDCANCEL;
      }
      dialog->accept();
      m_bStayedOpen = dialog->result() != QDialog::Accepted;
      return m_bStayedOpen ? IDCANCEL : IDOK;
    });
    ASSERT_TRUE(Start());
    NewDesign(24, 20, 20);
    QApplication::processEvents();
  }
  void TearDown() override
  {
    SetModalDialogHook(m_oldHook);
    SetPrinterFolder("");
    DesignFixture::TearDown();
  }

  std::string Write(const std::string& name, const std::string& text) const
  {
    std::ofstream(m_strPrinters + name, std::ios::binary) << text;
    return m_strPrinters + name;
  }
  static std::string Key(const char* section, const char* key) { return GetProfileString(section, key, "<none>"); }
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
    m_edit = [edit](QDialog* dlg) {
      auto* dialog = dynamic_cast<Dialog*>(dlg);
      ASSERT_NE(dialog, nullptr);
      edit(*dialog);
    };
    m_bOk = ok;
    EXPECT_TRUE(Frame()->SendCommand(command));
  }
  void Run(std::function<void(CPrinterSetDlg&)> edit, bool ok) { Run<CPrinterSetDlg>(ID_PRINTER_SET, edit, ok); }

  std::string m_strPrinters;
  ModalDialogHook m_oldHook;
  std::function<void(QDialog*)> m_edit;
  bool m_bOk = false;
  bool m_bStayedOpen = false;
  int m_nOpened = 0;
};

TEST_F(PrinterDialogsTest, AFreshInstallChoosesItsPrinterAndModel)
{
  ASSERT_EQ(Key("DigitalPrinter", "PrinterName"), "<none>");
  Run(
    [](CPrinterSetDlg& d) {
      EXPECT_EQ(d.GetPrinterName(), "QPrint"); // nothing stored: the first printer
      EXPECT_FALSE(d.m_pPort->isEnabled());    // a driver-library printer has no port
      EXPECT_FALSE(d.m_pModel->isHidden());
      EXPECT_EQ(d.m_pModel->count(), 2);
      EXPECT_EQ(d.m_pSetup->text(), "Printer Setup");
      d.m_pModel->setCurrentIndex(1);
    },
    true);
  EXPECT_EQ(m_nOpened, 1);
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "QPrint");
  EXPECT_EQ(Key("QPrint", "Model"), "Q2");
  EXPECT_EQ(Key("QPrint", "PrinterPortName"), "LPT1");
}

TEST_F(PrinterDialogsTest, PortAndModelFollowThePrinterAndCancelWritesNothing)
{
  Run(
    [](CPrinterSetDlg& d) {
      d.m_pName->setCurrentText("Epson_Stylus_Photo_750");
      EXPECT_TRUE(d.m_pPort->isEnabled());
      EXPECT_TRUE(d.m_pModel->isHidden());
      EXPECT_EQ(d.m_pSetup->text(), "Properties");
      EXPECT_FALSE(d.m_pAddress->isEnabled());
      d.m_pPort->setCurrentText("NIC");
      EXPECT_TRUE(d.m_pAddress->isEnabled());
      EXPECT_TRUE(d.m_pNetPort->isEnabled());
      d.m_pPort->setCurrentText("Com2");
      EXPECT_FALSE(d.m_pAddress->isEnabled());
      d.m_pName->setCurrentText("Group_File_Printer");
      EXPECT_FALSE(d.m_pPort->isEnabled());
    },
    false);
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "<none>");
  EXPECT_EQ(Key("Group_File_Printer", "PrinterPortName"), "<none>");
}

TEST_F(PrinterDialogsTest, AStoredNamePrefersTheExactEntryAndAColourFileOfAnotherCountIsNotShown)
{
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "mutoh8000"));
  ASSERT_TRUE(WriteProfileString("Mutoh8000", "PrinterPortName", "nic"));
  ASSERT_TRUE(WriteProfileString("Mutoh8000", "ColorFileDir", Write("six.clr", Clr(6)).c_str()));
  ASSERT_TRUE(WriteProfileInt("Mutoh8000", "ColorCount", 4));
  ASSERT_TRUE(WriteProfileString("QPrint", "ColorFileDir", Write("four.clr", Clr(4)).c_str()));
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
  EXPECT_EQ(Key("QPrint", "InkName3"), "I3");
  EXPECT_EQ(Key("QPrint", "TextColorInkNo"), "1");
}

TEST_F(PrinterDialogsTest, AnElevenChannelColourFileKeepsTheDialogOpenAndWritesNothing)
{
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "QPrint"));
  ASSERT_TRUE(WriteProfileString("QPrint", "ColorFileDir", Write("eleven.clr", Clr(11)).c_str()));
  ASSERT_TRUE(WriteProfileInt("QPrint", "ColorCount", 11));
  Run([](CPrinterSetDlg& d) { d.m_pModel->setCurrentIndex(1); }, true);
  EXPECT_TRUE(m_bStayedOpen);
  EXPECT_EQ(Key("QPrint", "Model"), "<none>");
  EXPECT_EQ(Key("QPrint", "InkName0"), "<none>");
}

#ifdef ORVO_STANDIN_DRIVER
TEST_F(PrinterDialogsTest, SetupOfADriverLibraryPrinterRunsTheDriversSetUpAndStoresItsSizes)
{
  TempDir records; // private, as the stand-in wants its folder
  ::setenv("ORVO_STANDIN_DIR", records.Path().c_str(), 1);
  std::filesystem::create_symlink(ORVO_STANDIN_DRIVER, m_strPrinters + "libOrvoStandInDriver.so");
  Write("QPrint.pmg", "1\nStandIn\tlibOrvoStandInDriver.so\t4\n");
  Run([](CPrinterSetDlg& d) { d.m_pSetup->click(); }, false);
  ::unsetenv("ORVO_STANDIN_DIR");
  std::ifstream calls(records.File("standin-calls.txt"));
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
      for (QLineEdit* e : {d.m_pSoftWidth, d.m_pTrueWidth, d.m_pSoftLength, d.m_pTrueLength})
        EXPECT_EQ(e->text(), "100");
      EXPECT_EQ(d.m_pUnit->currentText(), "cm");
      d.m_pSoftWidth->setText("0");
    },
    true);
  EXPECT_TRUE(m_bStayedOpen);
  ASSERT_EQ(m_boxes.size(), boxes + 1);
  EXPECT_EQ(m_boxes.back().text, "Please enter a number larger than 0!");
  EXPECT_EQ(Key("QPrint", "SizeAdjustSoftWidth"), "<none>");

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
        for (const char* colors : {"11", "0", "10"})
        {
          file->m_pColors->setText(colors);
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
  EXPECT_EQ(m_boxes.size(), boxes + 2);
  EXPECT_EQ(Key("Group_File_Printer", "ColorCount"), "10");
  EXPECT_EQ(Key("Group_File_Printer", "VerResolution"), "370");
}

TEST_F(PrinterDialogsTest, Pictures)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  ASSERT_TRUE(WriteProfileString("DigitalPrinter", "PrinterName", "QPrint"));
  SavePicturesInEachLanguage("PrinterSetDlg", [] { return std::make_unique<CPrinterSetDlg>(); });
  SavePicturesInEachLanguage("OutputSizeAdjustDlg", [] { return std::make_unique<COutputSizeAdjustDlg>(); });
  SavePicturesInEachLanguage("FilePrinterSetDlg", [] { return std::make_unique<CFilePrinterSetDlg>(); });
}

} // namespace
