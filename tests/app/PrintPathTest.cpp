// A new user's first print, through the program's own commands: File > New
// Job, Import and File > Print on a fresh install print to the group-file
// printer the default settings name, the output files are the ones chosen in
// the printers' file dialog, and the end of the print says where they are.
#include "color/ColorDataCheck.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/app/PrintPathFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QMessageBox>
#include <QPixmap>

#include <tiffio.h>

#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Width, height and whether any dot is set in a 1-bit TIFF; false when it
// cannot be read.
bool ReadChannelTiff(const std::string& path, std::uint32_t& width, std::uint32_t& height, bool& ink)
{
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif)
    return false;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  ink = false;
  bool ok = true;
  for (std::uint32_t y = 0; y < height && ok; ++y)
  {
    ok = TIFFReadScanline(tif, row.data(), y, 0) >= 0;
    for (unsigned char b : row)
      ink = ink || b != 0;
  }
  TIFFClose(tif);
  return ok;
}

class PrintPathTest : public PrintPathFixture
{
};

TEST_F(PrintPathTest, FreshInstallPrintsANewJobToTheGroupFilePrinterAndSaysWhereTheFilesAre)
{
  m_strSaveAnswer = m_strOut + "/first.group";
  StartProgramAsMainDoes();
  NewJobWithAnImage();
  Print();

  // The printer asked for its group file on the user-interface thread.
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_FALSE(m_requests[0].bOpen);
  EXPECT_EQ(m_requests[0].strTitle, "Save Group As");
  EXPECT_EQ(m_requests[0].strFileName, "GroupFilePrint.group");
  ASSERT_EQ(m_requests[0].aFilters.size(), 1u);
  EXPECT_EQ(m_requests[0].aFilters[0].second, "*.group");
  EXPECT_EQ(m_dialogOnUserInterfaceThread, std::vector<bool>{true});
  // The next print's dialog opens where this one's file went.
  EXPECT_EQ(GetProfileString("PrinterFile", "RecentDir", ""), m_strOut);

  // One box: where the files are.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The print is finished. Its files are in the folder\n" + m_strOut +
                                                 "\n\nfirst.group\nfirst1.tif\nfirst2.tif\nfirst3.tif\nfirst4.tif"});
  // The settings now name the printer, and the files are there: four process
  // inks, each channel as tall and wide as the job, one at least inked.
  EXPECT_EQ(GetProfileString("DigitalPrinter", "PrinterName", ""), "Group_File_Printer");
  EXPECT_NE(ReadBytes(m_strOut + "/first.group").size(), 0u);
  int inked = 0;
  for (int n = 1; n <= 4; ++n)
  {
    SCOPED_TRACE(n);
    std::uint32_t width = 0, height = 0;
    bool ink = false;
    ASSERT_TRUE(ReadChannelTiff(m_strOut + "/first" + std::to_string(n) + ".tif", width, height, ink));
    EXPECT_GE(width, 283u);  // 2 cm at 360 dpi
    EXPECT_GE(height, 141u); // 1 cm
    inked += ink ? 1 : 0;
  }
  EXPECT_GT(inked, 0);
}

// A colour file saved before anything was measured, bound to the printer:
// every ink is at 0, so File > Print says so before its dialog, sends
// nothing, and no print ends as finished.
TEST_F(PrintPathTest, ColourDataThatGiveNoInkStopThePrintBeforeAnythingIsSent)
{
  m_strSaveAnswer = m_strOut + "/blank.group";
  const std::string clr = m_dir.File("blank.clr");
  {
    std::ofstream out(clr, std::ios::binary);
    out << "Ver3 Group_File_Printer 4 ErrorDiffusion C y n M y n Y y n K y y 0 0 0 0\n";
    for (int c = 0; c < 4; ++c)
      out << "1 0 1 0 0 0 0\n";
  }
  WritePrivateProfileString("Group_File_Printer", "ColorFileDir", clr.c_str(), ProfileFile().c_str());
  StartProgramAsMainDoes();
  NewJobWithAnImage();
  Print();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadStringWith(IDS_JOB_GIVES_NO_INK, {clr})});
  EXPECT_TRUE(m_requests.empty()) << "the printer never asked for its file";
  EXPECT_TRUE(std::filesystem::is_empty(m_strOut));
}

TEST_F(PrintPathTest, SettingsTheUserHasStayAndTheMissingOnesAreAdded)
{
  WritePrivateProfileString("DigitalPrinter", "PrinterName", "", ProfileFile().c_str());
  WritePrivateProfileString("Group_File_Printer", "colorcount", "7", ProfileFile().c_str());
  StartProgramAsMainDoes();
  EXPECT_EQ(GetProfileString("DigitalPrinter", "PrinterName", "unset"), "");
  EXPECT_EQ(GetProfileInt("Group_File_Printer", "ColorCount", 0), 7u);
  EXPECT_EQ(GetProfileInt("Group_File_Printer", "HorResolution", 0), 360u);
  EXPECT_EQ(GetPrivateProfileKeys("Group_File_Printer", ProfileFile().c_str()).size(), 7u);
}

TEST_F(PrintPathTest, EscpPrinterOnPrnWritesTheChosenFile)
{
  WritePrivateProfileString("DigitalPrinter", "PrinterName", "Epson_Stylus_Photo_750", ProfileFile().c_str());
  WritePrivateProfileString("Epson_Stylus_Photo_750", "PrinterPortName", "PRN", ProfileFile().c_str());
  m_strSaveAnswer = m_strOut + "/desk.prn";
  StartProgramAsMainDoes();
  NewJobWithAnImage();
  Print();

  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_FALSE(m_requests[0].bOpen);
  EXPECT_EQ(m_requests[0].strFileName, "Epson_Stylus_Photo_750.prn");
  ASSERT_EQ(m_requests[0].aFilters.size(), 1u);
  EXPECT_EQ(m_requests[0].aFilters[0], (std::pair<std::string, std::string>{"Prn Files (*.prn)", "*.prn"}));
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"The print is finished. Its files are in the folder\n" + m_strOut + "\n\ndesk.prn"});
  // ESC/P from the printer's reset to the page's form feed and the reset at
  // the close.
  const Bytes prn = ReadBytes(m_strOut + "/desk.prn");
  ASSERT_GT(prn.size(), 100u);
  EXPECT_EQ(Bytes(prn.begin(), prn.begin() + 2), (Bytes{0x1B, 0x40}));
  EXPECT_EQ(Bytes(prn.end() - 3, prn.end()), (Bytes{0x0C, 0x1B, 0x40}));
}

TEST_F(PrintPathTest, CancellingTheGroupFileDialogEndsThePrintWithoutABox)
{
  m_strSaveAnswer.clear();
  StartProgramAsMainDoes();
  NewJobWithAnImage();
  Print();
  EXPECT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>());
  EXPECT_TRUE(std::filesystem::is_empty(m_strOut));
}

TEST_F(PrintPathTest, FilesOutsideTheFirstFilesFolderAreNamedInFull)
{
  EXPECT_EQ(PrintedFilesMessage({"/jobs/a.prn", "/jobs/rip/a.rip"}),
            "The print is finished. Its files are in the folder\n/jobs\n\na.prn\n/jobs/rip/a.rip");
  EXPECT_EQ(PrintedFilesMessage({}), "");
  EXPECT_EQ(ParsePrinterFileFilter("Prn Files (*.prn)|*.prn||"),
            (FILEDIALOGFILTERS{{"Prn Files (*.prn)", "*.prn"}}));
  EXPECT_EQ(ParsePrinterFileFilter("A|*.a|B|*.b||"), (FILEDIALOGFILTERS{{"A", "*.a"}, {"B", "*.b"}}));
  EXPECT_EQ(ParsePrinterFileFilter(""), FILEDIALOGFILTERS{});
}

// The way there, to look at: the print dialog and the box at the end.
TEST_F(PrintPathTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  int language = LANGUAGE_ENGLISH;
  auto save = [&](QWidget* window, const char* what) {
    window->show();
    QApplication::processEvents();
    const QString path =
      QStringLiteral("%1/%2_%3.png").arg(QString::fromUtf8(PictureFolder()), what, names[language]);
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
  };
  SetModalDialogHook([&](QDialog* dialog) {
    save(dialog, "first_print_dialog");
    dialog->accept();
    return IDOK;
  });
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    m_boxes.push_back(call);
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(call.caption));
    box.setText(QString::fromStdString(call.text));
    box.setIcon((call.nType & 0xF0) == MB_ICONINFORMATION ? QMessageBox::Information : QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    save(&box, "first_print_done");
    return IDOK;
  });
  m_strSaveAnswer = m_strOut + "/GroupFilePrint.group";
  StartProgramAsMainDoes();
  NewJobWithAnImage();
  for (language = LANGUAGE_ENGLISH; language <= LANGUAGE_CHINESE_TRADITIONAL; ++language)
  {
    SetStringLanguage(language);
    Print();
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(m_boxes.size(), 3u);
}

} // namespace
