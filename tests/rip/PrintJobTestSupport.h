#pragma once
// What the print job tests share: a program folder of the test's own with the
// shipped colour profiles, the ink table C M Y K (ids 1..4), a printer of four
// channels C M Y K that keeps every row it is sent (or holds, fails or goes
// away at a chosen row), the print dialog and message boxes answered by the
// test, a progress display that presses Esc when told, and placed images over
// raw source files.
#include "color/InkDefineTable.h"
#include "fileio/RawImage.h"
#include "jobs/PlacedImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "platform/core/TimedProgress.h"
#include "rip/PrintJob.h"
#include "rip/PrinterRegistry.h"
#include "rip/RipFile.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/rip/PrintJobSetup.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace printjobtest
{

constexpr char kPrinter[] = "PrintJobTestPrinter";

struct SentRow
{
  int nRow;
  int nChannel;
  int nPartner;
  std::vector<BYTE> dots;
};

// A raw colour source (.zut, 3 bytes a pixel, red green blue) with a smooth
// pattern that gives every channel some ink.
inline void WriteRawSource(const std::string& path, int width, int height)
{
  RAWHEADER header;
  header.nWidth = width;
  header.nHeight = height;
  header.nBytesPerPixel = 3;
  header.nKind = RAW_KIND_COLOR;
  BYTE head[RAW_HEADER_SIZE];
  EncodeRawHeader(header, head);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head), RAW_HEADER_SIZE);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
    {
      row[static_cast<std::size_t>(x) * 3] = static_cast<BYTE>(x * 255 / std::max(1, width - 1));
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<BYTE>(y * 255 / std::max(1, height - 1));
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<BYTE>((x + y) * 97);
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

// How the next printer made behaves.
struct PRINTERBEHAVIOUR
{
  int nStallAt = -100;   // holds at this row until cancelled (a stalled printer)
  int nLoseAt = -100;    // goes away at this row, on channel nLoseChannel
  int nLoseChannel = 0;
  int nThrowAt = -100;   // throws "failed write printerport" at this row
  BOOL bHonoursCancel = FALSE;
  int nMediaWidth = 2000; // dots
};

// The printer of the tests: keeps what it is sent. One at a time.
class CRecordingPrinter : public CPrinterDevice
{
public:
  CRecordingPrinter() : CPrinterDevice(kPrinter, 4)
  {
    const char* names[] = {"C", "M", "Y", "K"};
    for (int c = 0; c < 4; ++c)
    {
      m_astrInkName[c] = names[c];
      m_anInkUsed[c] = 1;
    }
    m_nMediaWidth = Behaviour().nMediaWidth;
    m_bHonoursCancel = Behaviour().bHonoursCancel;
    Last() = this;
  }
  ~CRecordingPrinter() override
  {
    if (Last() == this)
      Last() = nullptr;
  }

  void StartJob(int rows, int width) override
  {
    ++m_nJobs;
    m_nJobRows = rows;
    m_nJobWidth = width;
    CPrinterDevice::StartJob(rows, width);
  }
  void EndJob() override
  {
    ++m_nEnds;
    CPrinterDevice::EndJob();
  }
  void Close() override
  {
    ++m_nCloses;
    CPrinterDevice::Close();
  }
  void WriteRow(const PrintRowHeader& header, const BYTE* row) override
  {
    const PRINTERBEHAVIOUR& b = Behaviour();
    if (header.nRow == b.nStallAt)
    {
      m_bStalled = true;
      // A printer that takes nothing: only a cancel ends the wait, as the
      // ports' bounded writes do.
      while (!m_bCancel && m_bUsable)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return;
    }
    if (header.nRow == b.nThrowAt)
      throw CMessageException("failed write printerport");
    if (header.nRow == b.nLoseAt && header.byChannel == b.nLoseChannel)
    {
      m_bUsable = FALSE;
      return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rows.push_back({header.nRow, header.byChannel, header.nPartner, std::vector<BYTE>(row, row + header.nWidth)});
  }
  BOOL OpenRipFile(const std::string& path, const CRipFileHeader& header) override
  {
    m_strRipPath = path;
    m_ripHeader = std::make_unique<CRipFileHeader>(header);
    return TRUE;
  }

  std::vector<SentRow> Rows()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows;
  }
  std::size_t Count()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows.size();
  }

  static PRINTERBEHAVIOUR& Behaviour()
  {
    static PRINTERBEHAVIOUR behaviour;
    return behaviour;
  }
  static CRecordingPrinter*& Last()
  {
    static CRecordingPrinter* last = nullptr;
    return last;
  }
  static std::unique_ptr<CPrinterDevice> Make() { return std::make_unique<CRecordingPrinter>(); }

  int m_nJobs = 0, m_nEnds = 0, m_nCloses = 0;
  int m_nJobRows = 0, m_nJobWidth = 0;
  std::atomic<bool> m_bStalled{false};
  std::string m_strRipPath;
  std::unique_ptr<CRipFileHeader> m_ripHeader;

private:
  std::mutex m_mutex;
  std::vector<SentRow> m_rows;
};

// A print job converting in the test's folder, with the shipped diffusion
// selector file.
class CTestPrintJob : public CPrintJob
{
public:
  explicit CTestPrintJob(const TempDir& folder) : CPrintJob(folder.Path() + "/")
  {
    SetParameterFile(ShippedResource("EDPar.txt"));
  }
};

// The progress display of the user-interface thread: presses Esc at the
// chosen step (or whenever the test sets m_bEsc), and counts steps.
class CEscBackend : public CProgressBackend
{
public:
  void Begin(CTimedProgressCtrl* progress) override
  {
    ++m_nBegins;
    m_nTotal = progress->GetTotal();
    m_strCaption = progress->GetCaption() ? progress->GetCaption() : "";
  }
  int Step(CTimedProgressCtrl* progress) override
  {
    ++m_nSteps;
    m_nLastPosition = progress->GetPosition();
    if (m_nSteps == m_nEscAtStep || m_bEsc.exchange(false))
      return VK_ESCAPE;
    return 0;
  }
  void End(CTimedProgressCtrl*) override { ++m_nEnds; }

  int m_nEscAtStep = -1;
  std::atomic<bool> m_bEsc{false};
  int m_nBegins = 0, m_nSteps = 0, m_nEnds = 0, m_nTotal = 0, m_nLastPosition = 0;
  std::string m_strCaption;
};

class PrintJobFixture : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    CRecordingPrinter::Behaviour() = PRINTERBEHAVIOUR{};
    SetProfilePath(m_folder.File("orvo.ini"));
    SetPrinterFolder(m_folder.Path());
    MakePrintProgramFolder(m_folder.Path() + "/");
    ASSERT_TRUE(m_inks.Load(m_folder.File("InkDefine.dat")));
    m_previousInks = SetPrintInkTable(&m_inks);

    Set("DigitalPrinter", "PrinterName", kPrinter);
    Set(kPrinter, "HorResolution", "72");
    Set(kPrinter, "VerResolution", "72");
    m_previousFactory = SetPrinterDeviceFactory(&CRecordingPrinter::Make);

    m_previousDialog = SetPrintJobDialog([this](PRINTJOBDIALOGDATA& data) {
      ++m_nDialogs;
      m_shown = data;
      if (!m_bDialogOk)
        return false;
      data.nCopies = m_choice.nCopies;
      data.dGap = m_choice.dGap;
      data.bPrinter = m_choice.bPrinter;
      data.bRipFile = m_choice.bRipFile;
      data.strRipFile = m_choice.strRipFile;
      return true;
    });
    m_previousBox = SetPrintJobMessageBox([this](const std::string& text, bool yesNo) {
      std::lock_guard<std::mutex> lock(m_messageMutex);
      m_messages.push_back(text);
      if (!yesNo)
        return IDOK;
      ++m_nQuestions;
      return m_bAnswerYes ? IDYES : IDNO;
    });
    m_previousBackend = SetProgressBackend(&m_progress);
  }
  void TearDown() override
  {
    SetProgressBackend(m_previousBackend);
    SetPrintJobMessageBox(m_previousBox);
    SetPrintJobDialog(m_previousDialog);
    SetPrinterDeviceFactory(m_previousFactory);
    SetPrintInkTable(m_previousInks);
    SetPrinterFolder("");
    FreePlacedImageList(m_pList);
  }

  static void Set(const std::string& section, const char* key, const std::string& value)
  {
    ASSERT_TRUE(WriteProfileString(section.c_str(), key, value.c_str()));
  }

  // Appends a placed image of file (its whole width x height source pixels)
  // at x, y with size w x h, all in centimetres.
  CPlacedImage* Place(const std::string& file, double x, double y, double w, double h, int width, int height,
                      int angle = 0, BOOL mirror = FALSE)
  {
    return AppendPlacedImage(m_pList, file, x, y, w, h, width, height, angle, mirror);
  }
  // A raw colour source (3 bytes a pixel) in the test's folder.
  std::string RawSource(const std::string& name, int width, int height)
  {
    const std::string path = m_folder.File(name);
    WriteRawSource(path, width, height);
    return path;
  }

  std::vector<std::string> Messages()
  {
    std::lock_guard<std::mutex> lock(m_messageMutex);
    return m_messages;
  }

  TempDir m_folder;
  CInkDefineTable m_inks;
  CPlacedImage* m_pList = nullptr;
  CEscBackend m_progress;

  PRINTJOBDIALOGDATA m_choice;
  PRINTJOBDIALOGDATA m_shown;
  bool m_bDialogOk = true;
  int m_nDialogs = 0;
  bool m_bAnswerYes = false;
  int m_nQuestions = 0;

private:
  std::mutex m_messageMutex;
  std::vector<std::string> m_messages;
  const CInkDefineTable* m_previousInks = nullptr;
  PrinterDeviceFactory m_previousFactory = nullptr;
  PrintJobDialog m_previousDialog;
  PrintJobMessageBox m_previousBox;
  CProgressBackend* m_previousBackend = nullptr;
};

} // namespace printjobtest
