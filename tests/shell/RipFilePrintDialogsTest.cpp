// RIP-file printing and RIP File Info through their commands: 20147 opens
// the RIP File Print dialog and 20190 the RIP File Info dialog; Add New Job
// keeps copies and height together in the display unit; the job preview
// fits its picture and shows the printed part in negative; the job list
// and its popup menu; a job printed to the shipped driver library shows its
// progress and leaves; the ink statistics' texts and chart.
#include "imaging/AppState.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/ModalDialog.h"
#include "rip/PackBits.h"
#include "rip/PrinterFactory.h"
#include "rip/PrinterRegistry.h"
#include "rip/RipFile.h"
#include "rip/gui/AddRipJobDlg.h"
#include "rip/gui/JobImagePreviewWnd.h"
#include "rip/gui/RipFileInfoDlg.h"
#include "rip/gui/RipFilePrintDlg.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

constexpr UINT ID_RIP_FILE_PRINT = 20147;
constexpr UINT ID_RIP_FILE_INFO = 20190;

// A RIP file of rows x width dots whose channel c has dot x of row r set
// when dot(r, c, x) says so.
void WriteRip(const std::string& path, int width, int rows, const std::vector<std::string>& inks,
              const std::function<bool(int, int, int)>& dot, double heightMm = 500, double leftMm = 30,
              double widthMm = 200)
{
  auto h = std::make_unique<CRipFileHeader>();
  h->m_strPrinter = "OrvoPrinter";
  h->m_strMode = "720*720";
  h->m_dXRes = h->m_dYRes = 720;
  h->m_dWidth = widthMm;
  h->m_dHeight = heightMm;
  h->m_dLeft = leftMm;
  h->m_nWidth = width;
  h->m_nRows = rows;
  h->m_nChannels = static_cast<int>(inks.size());
  for (std::size_t c = 0; c < inks.size(); ++c)
    h->m_strChannel[c] = inks[c];
  h->m_nPreviewWidth = 4;
  h->m_nPreviewHeight = 2;
  for (int i = 0; i < 4 * 2; ++i)
    h->m_pPreview.insert(h->m_pPreview.end(), {static_cast<BYTE>(30 * i), 100, 200});
  CRipFile rip;
  ASSERT_TRUE(rip.Open(path, std::move(h)));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < static_cast<int>(inks.size()); ++c)
    {
      std::vector<BYTE> dots(static_cast<std::size_t>(width));
      for (int x = 0; x < width; ++x)
        dots[static_cast<std::size_t>(x)] = dot(r, c, x) ? 1 : 0;
      std::vector<BYTE> bits((dots.size() + 7) / 8);
      PackDotsToBits(dots.data(), dots.size(), bits.data());
      rip.WriteRow(bits.data());
    }
  rip.FinishWrite();
}

class RipFilePrintDialogsTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    m_nOldUnits = AppState().m_nUnits;
    AppState().m_nUnits = 2; // cm
    m_strRip = Path("job.rip");
    WriteRip(m_strRip, 16, 6, {"C", "M", "Y", "K"}, [](int r, int c, int x) { return (x + r + c) % 3 == 0; });
  }
  void TearDown() override
  {
    AppState().m_nUnits = m_nOldUnits;
    CRipFilePrintDlg::SetMenuRunner(nullptr);
    DesignFixture::TearDown();
  }

  // Sends the command; its dialog, which must be a Dialog, is worked on and
  // closed.
  template <class Dialog>
  void Run(UINT command, std::function<void(Dialog&)> work)
  {
    bool opened = false;
    const ModalDialogHook old = SetModalDialogHook([&](QDialog* dlg) {
      auto* dialog = dynamic_cast<Dialog*>(dlg);
      EXPECT_NE(dialog, nullptr) << command;
      if (!dialog)
        return IDCANCEL;
      opened = true;
      work(*dialog);
      dlg->reject();
      return IDCANCEL;
    });
    EXPECT_TRUE(Frame()->SendCommand(command));
    SetModalDialogHook(old);
    EXPECT_TRUE(opened) << command;
  }
  // Add Job on the print dialog with the file chosen through "->".
  void AddJob(CRipFilePrintDlg& d, const std::string& file, const char* copies = nullptr)
  {
    const ModalDialogHook outer = SetModalDialogHook([&](QDialog* dlg) {
      auto* add = dynamic_cast<CAddRipJobDlg*>(dlg);
      EXPECT_NE(add, nullptr);
      if (!add)
        return IDCANCEL;
      m_answers.push_back(file);
      add->m_pBrowse->click();
      if (copies)
      {
        add->m_pCopies->clear();
        QTest::keyClicks(add->m_pCopies, copies);
      }
      static_cast<QDialog*>(add)->accept();
      return add->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    d.m_pAddJob->click();
    SetModalDialogHook(outer);
  }
  static std::vector<std::string> Row(CRipFilePrintDlg& d, int row) { return d.m_pList->GetRowTexts(row); }
  // A right click on the list row of job id, answered with the item of cmd.
  void Menu(CRipFilePrintDlg& d, int id, UINT cmd, std::vector<UINT>* greyed = nullptr)
  {
    CRipFilePrintDlg::SetMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions())
      {
        if (a->isSeparator())
          continue;
        if (!a->isEnabled() && greyed)
          greyed->push_back(a->data().toUInt());
        if (a->data().toUInt() == cmd)
          chosen = a;
      }
      return chosen;
    });
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < d.m_pList->topLevelItemCount(); ++i)
      if (d.m_pList->topLevelItem(i)->text(0).toInt() == id)
        item = d.m_pList->topLevelItem(i);
    ASSERT_NE(item, nullptr) << id;
    d.OnListRightClick(d.m_pList->visualItemRect(item).center());
  }

  // Lets the dialog show what its workers tell it until shown() holds;
  // false when it still does not after 20 seconds.
  static bool ShowsUntil(CRipFilePrintDlg&, const std::function<bool()>& shown)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown())
    {
      if (std::chrono::steady_clock::now() > end)
        return false;
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // No job left: no progress of one, every button of the idle dialog.
  static void ExpectIdleWithoutJob(CRipFilePrintDlg& d)
  {
    EXPECT_TRUE(d.m_pCopy->text().isEmpty()) << d.m_pCopy->text().toStdString();
    EXPECT_TRUE(d.m_pPercent->text().isEmpty()) << d.m_pPercent->text().toStdString();
    EXPECT_TRUE(d.m_pJobFile->text().isEmpty());
    EXPECT_TRUE(d.m_pExit->isEnabled());
    EXPECT_TRUE(d.m_pSetup->isEnabled());
    EXPECT_FALSE(d.m_pCancelCurrent->isEnabled());
    EXPECT_FALSE(d.m_pPrint->isEnabled()) << "nothing to print";
  }

  int m_nOldUnits = 0;
  std::string m_strRip;
};

} // namespace

TEST_F(RipFilePrintDialogsTest, CommandsOpenTheirDialogs)
{
  EXPECT_TRUE(Frame()->OnCmdMsg(ID_RIP_FILE_PRINT, CmdCode::Query, nullptr));
  Run<CRipFilePrintDlg>(ID_RIP_FILE_PRINT, [](CRipFilePrintDlg& d) {
    EXPECT_EQ(d.m_pList->Data().GetColumnCount(), 5);
    EXPECT_EQ(d.m_pContinuous->text().toStdString(), "continuously");
    EXPECT_FALSE(d.m_pCancelCurrent->isEnabled());
  });
  Run<CRipFileInfoDlg>(ID_RIP_FILE_INFO, [](CRipFileInfoDlg& d) { EXPECT_EQ(d.m_pDrop->text().toStdString(), "50"); });
}

TEST_F(RipFilePrintDialogsTest, AddJobKeepsCopiesAndHeightTogetherInTheDisplayUnit)
{
  // A file 50 cm long whose image sits 30 mm from the media's edge.
  CAddRipJobDlg d(nullptr, m_strRip);
  EXPECT_EQ(d.m_pOffset->text().toStdString(), "3");
  EXPECT_EQ(d.m_pCopyDistance->text().toStdString(), "1"); // 10 mm
  EXPECT_EQ(d.m_pFileHeight->text().toStdString(), "50.00cm");
  EXPECT_EQ(d.m_pFileWidth->text().toStdString(), "20.00cm");
  d.m_pCopies->clear();
  QTest::keyClicks(d.m_pCopies, "2");
  EXPECT_EQ(d.m_pHeight->text().toStdString(), "100");
  d.m_pHeight->clear();
  QTest::keyClicks(d.m_pHeight, "125");
  EXPECT_EQ(d.m_pCopies->text().toStdString(), "2.5");
  d.m_pOffset->clear();
  QTest::keyClicks(d.m_pOffset, "-2");
  EXPECT_EQ(d.m_pOffset->text().toStdString(), "0");
  d.m_pOffset->setText("3");

  // Copies 0 stay in the dialog with the range message.
  d.m_pCopies->setText("0");
  static_cast<QDialog&>(d).accept();
  EXPECT_NE(d.result(), QDialog::Accepted);
  ASSERT_FALSE(m_boxes.empty());
  EXPECT_EQ(m_boxes.back().text, "Please enter a number between 0 and 100000.");
  EXPECT_EQ(d.m_pOffset->text().toStdString(), "3");

  d.m_pCopies->setText("2.5");
  static_cast<QDialog&>(d).accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(d.m_dOffset, 30);
  EXPECT_DOUBLE_EQ(d.m_dCopyDistance, 10);
  EXPECT_DOUBLE_EQ(d.m_dCopies, 2.5);
}

TEST_F(RipFilePrintDialogsTest, AddJobWithoutAReadableFile)
{
  std::ofstream(Path("junk.rip")) << "not a RIP file";
  CAddRipJobDlg d;
  // No file length: copies and height are left as typed.
  QTest::keyClicks(d.m_pCopies, "3");
  EXPECT_EQ(d.m_pHeight->text().toStdString(), "0");
  m_answers.push_back(Path("junk.rip"));
  d.m_pBrowse->click();
  EXPECT_TRUE(d.m_strFileName.empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"rip文件读取错误！"});
  // A path that is gone leaves no file either, without a message.
  m_answers.push_back(Path("gone.rip"));
  d.m_pBrowse->click();
  EXPECT_TRUE(d.m_strFileName.empty());
  EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(RipFilePrintDialogsTest, PreviewFitsItsPictureAndShowsThePrintedPartInNegative)
{
  CJobImagePreviewWnd w;
  w.resize(200, 200);
  std::vector<BYTE> pixels(300 * 150 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<BYTE>(i * 7);
  w.SetImage(pixels.data(), 300, 150);
  EXPECT_EQ(w.FittedRect(), QRect(QPoint(0, 50), QPoint(199, 149)));
  const QImage original = w.Displayed().copy();
  EXPECT_EQ(original.pixel(0, 0), qRgb(pixels[2], pixels[1], pixels[0])); // blue, green, red bytes
  w.SetProgress(120);
  for (int y : {0, 119, 120, 149})
  {
    const QRgb shown = w.Displayed().pixel(5, y), own = original.pixel(5, y);
    EXPECT_EQ(shown, y < 120 ? qRgb(255 - qRed(own), 255 - qGreen(own), 255 - qBlue(own)) : own) << y;
  }
  w.SetProgress(0);
  EXPECT_EQ(w.Displayed(), original);
  w.SetProgress(1000); // the last row at most
  EXPECT_EQ(w.GetProgress(), 149);
  // A tall picture is centred across.
  w.SetImage(pixels.data(), 150, 300);
  EXPECT_EQ(w.FittedRect(), QRect(QPoint(50, 0), QPoint(149, 199)));
  w.SetImage(nullptr, 0, 0);
  EXPECT_TRUE(w.Displayed().isNull());
}

TEST_F(RipFilePrintDialogsTest, JobListAndItsMenu)
{
  Run<CRipFilePrintDlg>(ID_RIP_FILE_PRINT, [&](CRipFilePrintDlg& d) {
    AddJob(d, m_strRip, "2");
    AddJob(d, m_strRip);
    ASSERT_EQ(d.m_pList->topLevelItemCount(), 2);
    EXPECT_EQ(d.GetSelectedJob(), 2);
    d.m_pList->Sort(0, TRUE);
    EXPECT_EQ(Row(d, 0), (std::vector<std::string>{"1", m_strRip, "1.00cm", "2.00", "Waiting"}));
    EXPECT_EQ(d.m_pJobSize->text().toStdString(), "20.00cm*50.00cm");
    EXPECT_EQ(d.m_pJobOffset->text().toStdString(), "X:3.00cm  Y:0.00cm");

    // Cancel takes job 1 out of automatic printing; its menu then greys Cancel.
    std::vector<UINT> greyed;
    Menu(d, 1, ID_RIPJOB_CANCEL, &greyed);
    EXPECT_EQ(greyed, std::vector<UINT>{ID_RIPJOB_CONTINUE});
    EXPECT_EQ(Row(d, 0)[4], "Cancel");
    greyed.clear();
    Menu(d, 1, ID_RIPJOB_CONTINUE, &greyed);
    EXPECT_EQ(greyed, std::vector<UINT>{ID_RIPJOB_CANCEL});
    EXPECT_EQ(Row(d, 0)[4], "Waiting");

    // Upgrade: job 2 becomes job 1 and stays selected.
    Menu(d, 2, ID_RIPJOB_UPGRADE);
    EXPECT_EQ(d.GetSelectedJob(), 1);
    EXPECT_EQ(Row(d, 0)[3], "1.00");
    Menu(d, 2, ID_RIPJOB_DELETE);
    ASSERT_EQ(d.m_pList->topLevelItemCount(), 1);
    EXPECT_EQ(d.GetSelectedJob(), 1);

    // Continuous printing's button names what a click does next.
    d.m_pContinuous->click();
    EXPECT_EQ(d.m_pContinuous->text().toStdString(), "Stop print");
    d.m_pContinuous->click();
    EXPECT_EQ(d.m_pContinuous->text().toStdString(), "continuously");
  });
}

// The selected job's copy number is worded in the program's language.
TEST_F(RipFilePrintDialogsTest, CopyNumberIsInTheProgramsLanguage)
{
  const std::pair<int, const char*> cases[] = {
    {LANGUAGE_ENGLISH, "Copy0"}, {LANGUAGE_CHINESE_SIMPLIFIED, "副本0"}, {LANGUAGE_CHINESE_TRADITIONAL, "副本0"}};
  for (const auto& [language, copy] : cases)
  {
    SetStringLanguage(language);
    Run<CRipFilePrintDlg>(ID_RIP_FILE_PRINT, [&](CRipFilePrintDlg& d) {
      AddJob(d, m_strRip);
      EXPECT_EQ(d.m_pCopy->text().toStdString(), copy) << language;
      EXPECT_EQ(d.m_pPercent->text().toStdString(), "0%") << language;
    });
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

TEST_F(RipFilePrintDialogsTest, JobPrintedToTheDriverLibraryShowsProgressThenLeaves)
{
  const std::string printers = m_dir.Path() + "/printers/";
  std::filesystem::create_directories(printers);
  std::filesystem::create_symlink(ORVO_STANDIN_DRIVER, printers + "libOrvoStandInDriver.so");
  std::ofstream(printers + "OrvoPrinter.pmg") << "1\nStandIn\tlibOrvoStandInDriver.so\t4\n";
  std::ofstream(printers + "PrinterList.txt") << "1\nOrvoPrinter\n";
  SetPrinterFolder(printers);
  ::setenv("ORVO_STANDIN_DIR", m_dir.Path().c_str(), 1);
  WriteProfileString("DigitalPrinter", "PrinterName", "OrvoPrinter");
  WriteProfileString("OrvoPrinter", "Model", "StandIn");
  const char* inks[] = {"C", "M", "Y", "K"};
  for (int c = 0; c < 4; ++c)
    WriteProfileString("OrvoPrinter", ("InkName" + std::to_string(c)).c_str(), inks[c]);
  const PrinterDeviceFactory previous = SetPrinterDeviceFactory([] { return MakePrinterDevice(); });

  Run<CRipFilePrintDlg>(ID_RIP_FILE_PRINT, [&](CRipFilePrintDlg& d) {
    EXPECT_EQ(d.m_pPrinter->text().toStdString(), "OrvoPrinter");
    AddJob(d, m_strRip);
    Menu(d, 1, ID_RIPJOB_PRINT);
    // Waits for the end the dialog shows, not for a time.
    EXPECT_TRUE(ShowsUntil(d, [&] { return d.m_pList->topLevelItemCount() == 0 && !d.m_pStatus->text().isEmpty(); }));
    EXPECT_EQ(d.m_pStatus->text().toStdString(), "Job 1 printed: " + m_strRip);
    ExpectIdleWithoutJob(d);
  });
  SetPrinterDeviceFactory(previous);
  ::unsetenv("ORVO_STANDIN_DIR");
  SetPrinterFolder("");
  std::ifstream rows(m_dir.Path() + "/standin-rows.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(rows)), {});
  // 6 rows of 4 channels, each 30 mm (850 dots at 720 dpi) and 16 dots wide.
  EXPECT_EQ(bytes.size(), 6u * 4 * ((850 + 16 + 7) / 8));
  EXPECT_TRUE(BoxTexts().empty());
}

// A printer of the four inks the test files hold.
class CFourInkPrinter : public CPrinterDevice
{
public:
  explicit CFourInkPrinter(const char* name) : CPrinterDevice(name, 4)
  {
    const char* inks[] = {"C", "M", "Y", "K"};
    for (int c = 0; c < 4; ++c)
      m_astrInkName[c] = inks[c];
  }
};

// A printer that goes away at its first row.
class CLostPrinter : public CFourInkPrinter
{
public:
  CLostPrinter() : CFourInkPrinter("LostPrinter") {}
  void WriteRow(const PrintRowHeader&, const BYTE*) override { m_bUsable = FALSE; }
};

// A printer that holds its first row until the test lets it go on.
class CHeldPrinter : public CFourInkPrinter
{
public:
  CHeldPrinter() : CFourInkPrinter("HeldPrinter") {}
  void WriteRow(const PrintRowHeader&, const BYTE*) override
  {
    while (!s_bGo && !m_bCancel)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  static inline std::atomic<bool> s_bGo{false};
};

// The Print button starts the selected job; while it prints its row reads
// Printing with its copy and percent; when it has printed, its progress
// leaves with it and a line says it printed.
TEST_F(RipFilePrintDialogsTest, PrintButtonShowsTheJobsStatusWhilePrintingAndItsEnd)
{
  CHeldPrinter::s_bGo = false;
  const PrinterDeviceFactory previous =
    SetPrinterDeviceFactory([]() -> std::unique_ptr<CPrinterDevice> { return std::make_unique<CHeldPrinter>(); });
  Run<CRipFilePrintDlg>(ID_RIP_FILE_PRINT, [&](CRipFilePrintDlg& d) {
    EXPECT_FALSE(d.m_pPrint->isEnabled()) << "an empty queue";
    AddJob(d, m_strRip);
    AddJob(d, m_strRip, "2");
    ASSERT_TRUE(d.m_pPrint->isEnabled());
    d.m_pList->Sort(0, TRUE);
    d.ShowJobInfo(2);
    d.m_pPrint->click();
    EXPECT_TRUE(ShowsUntil(d, [&] { return Row(d, 1)[4] == "Printing" && d.m_pCopy->text() == "Copy1"; }))
      << Row(d, 1)[4] << " " << d.m_pCopy->text().toStdString();
    EXPECT_EQ(Row(d, 0)[4], "Waiting");
    EXPECT_EQ(d.m_pPercent->text().toStdString(), "0%");
    EXPECT_FALSE(d.m_pPrint->isEnabled()) << "one job at a time";
    EXPECT_FALSE(d.m_pExit->isEnabled());
    // The Status column is in sight without scrolling.
    const QHeaderView* header = d.m_pList->header();
    d.show();
    EXPECT_LE(header->sectionViewportPosition(4) + 40, d.m_pList->viewport()->width());
    EXPECT_FALSE(d.m_pList->horizontalScrollBar()->isVisible());

    CHeldPrinter::s_bGo = true;
    EXPECT_TRUE(ShowsUntil(d, [&] { return d.m_pList->topLevelItemCount() == 1 && !d.m_pStatus->text().isEmpty(); }));
    EXPECT_EQ(d.m_pStatus->text().toStdString(), "Job 2 printed: " + m_strRip);
    // Job 1 is shown now, with no progress of its own.
    EXPECT_EQ(d.GetSelectedJob(), 1);
    EXPECT_EQ(d.m_pCopy->text().toStdString(), "Copy0");
    EXPECT_TRUE(d.m_pPrint->isEnabled());
    Menu(d, 1, ID_RIPJOB_DELETE);
    ExpectIdleWithoutJob(d);
  });
  SetPrinterDeviceFactory(previous);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(RipFilePrintDialogsTest, WorkersFailuresComeAsOneBoxOnTheDialogsThread)
{
  const PrinterDeviceFactory previous =
    SetPrinterDeviceFactory([]() -> std::unique_ptr<CPrinterDevice> { return std::make_unique<CLostPrinter>(); });
  std::vector<bool> onUiThread;
  const MessageBoxHook boxes = SetMessageBoxHook([&](const MessageBoxCall& call) {
    m_boxes.push_back(call);
    onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    return IDNO;
  });
  Run<CRipFilePrintDlg>(ID_RIP_FILE_PRINT, [&](CRipFilePrintDlg& d) {
    AddJob(d, m_strRip);
    Menu(d, 1, ID_RIPJOB_PRINT);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((d.Printer().IsPrinting() || m_boxes.empty() || !d.m_pExit->isEnabled()) &&
           std::chrono::steady_clock::now() < end)
    {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QApplication::processEvents();
    EXPECT_EQ(Row(d, 0)[4], "Waiting");
    // Cancel Current asks first.
    d.m_pCancelCurrent->setEnabled(true);
    d.m_pCancelCurrent->click();
  });
  SetMessageBoxHook(boxes);
  SetPrinterDeviceFactory(previous);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Print error!Please check your printer! ", "Are you cancel printing job?"}));
  EXPECT_EQ(onUiThread, (std::vector<bool>{true, true}));
}

TEST_F(RipFilePrintDialogsTest, SetupWithoutInstalledPrintersAsksForOne)
{
  SetPrinterFolder(m_dir.Path() + "/none/");
  Run<CRipFilePrintDlg>(ID_RIP_FILE_PRINT, [&](CRipFilePrintDlg& d) { d.m_pSetup->click(); });
  SetPrinterFolder("");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please install printer!"});
}

TEST_F(RipFilePrintDialogsTest, RipFileInfoCountsAndShowsAnInk)
{
  // Ink 0: 12 dots of 16 in each of 1000 rows; 2000 mm x 500 mm.
  const std::string path = Path("info.rip");
  WriteRip(path, 16, 1000, {"C", "M"}, [](int, int c, int x) { return c == 0 ? x < 12 : x == 3; }, 500, 0, 2000);
  WriteRip(Path("flat.rip"), 16, 2, {"K"}, [](int, int, int x) { return x < 4; }, 0, 0, 0);
  Run<CRipFileInfoDlg>(ID_RIP_FILE_INFO, [&](CRipFileInfoDlg& d) {
    m_answers.push_back(path);
    d.m_pBrowse->click();
    EXPECT_EQ(d.m_pFile->text().toStdString(), path);
    d.m_pCount->click();
    ASSERT_EQ(d.m_pInk->count(), 2);
    EXPECT_EQ(d.m_pInk->currentText().toStdString(), "C");
    EXPECT_EQ(d.m_pDots->text().toStdString(), "   12.00 KDot");
    // 12000 dots x 50 pl over 1 square metre.
    EXPECT_EQ(d.m_pVolume->text().toStdString(), "   0.0006ml");
    d.m_pDrop->clear();
    QTest::keyClicks(d.m_pDrop, "0");
    EXPECT_EQ(d.m_nDropSize, 50); // refused: the previous size stays
    EXPECT_EQ(BoxTexts().back(), "Please enter an integer between 1 and 300.");
    d.m_pDrop->setText("300");
    d.OnInkChanged();
    EXPECT_EQ(d.m_pVolume->text().toStdString(), "   0.0036ml");
    d.m_pInk->setCurrentIndex(1);
    EXPECT_EQ(d.m_pDots->text().toStdString(), "1000 Dot");

    m_answers.push_back(Path("report.dat"));
    d.m_pSave->click();
    std::ifstream report(Path("report.dat"));
    std::string first;
    std::getline(report, first);
    EXPECT_EQ(first, "Ripfile Name: " + path + "\r");

    // A job of no area puts no ink on a square metre.
    d.m_pFile->setText(QString::fromStdString(Path("flat.rip")));
    d.m_pCount->click();
    EXPECT_EQ(d.m_pVolume->text().toStdString(), "   0.0000ml");
  });
}

TEST_F(RipFilePrintDialogsTest, ChartBarsRiseByTheirCounters)
{
  const std::uint64_t blank[10] = {10, 5, 0, 0, 0, 0, 0, 0, 0, 10};
  const std::uint64_t ink[10] = {};
  const std::vector<RIPCHARTBAR> bars = RipChartBars(blank, ink, 210, 100); // bars 10 wide
  ASSERT_EQ(bars.size(), 20u);
  EXPECT_EQ(bars[0], (RIPCHARTBAR{10, 0, 15, 100}));
  EXPECT_EQ(bars[1], (RIPCHARTBAR{15, 100, 20, 100})); // no ink runs: no bar
  EXPECT_EQ(bars[2], (RIPCHARTBAR{30, 50, 35, 100}));
  EXPECT_EQ(bars[4], (RIPCHARTBAR{50, 100, 55, 100}));
  EXPECT_EQ(bars[18], (RIPCHARTBAR{190, 0, 195, 100}));
}

TEST_F(RipFilePrintDialogsTest, Pictures)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  SavePicturesInEachLanguage("RipFilePrintDlg", [this] {
    auto d = std::make_unique<CRipFilePrintDlg>();
    d->Printer().AddJob(m_strRip, 10, 2, 30);
    d->UpdateJobList();
    d->ShowJobInfo(1);
    d->JobEnded(2, m_strRip, true); // the line under the list
    QApplication::processEvents();
    return d;
  });
  SavePicturesInEachLanguage("AddRipJobDlg", [this] { return std::make_unique<CAddRipJobDlg>(nullptr, m_strRip); });
  SavePicturesInEachLanguage("RipFileInfoDlg", [this] {
    auto d = std::make_unique<CRipFileInfoDlg>();
    d->m_pFile->setText(QString::fromStdString(m_strRip));
    d->OnCount();
    return d;
  });
  SavePicturesInEachLanguage("JobImagePreviewWnd", [] {
    auto w = std::make_unique<CJobImagePreviewWnd>();
    w->resize(200, 150);
    std::vector<BYTE> pixels(120 * 60 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<BYTE>(i % 3 == 0 ? 40 : i % 3 == 1 ? 140 : 230);
    w->SetImage(pixels.data(), 120, 60);
    w->SetProgress(25);
    return w;
  });
}
