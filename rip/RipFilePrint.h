#pragma once
// RIP-file printing: recorded RIP files sent to the current printer again,
// without rendering or halftoning, one job of a CRipJobQueue at a time.
//
// CRipFilePrinter is the engine of the RIP File Print dialog. It owns the
// queue, the printer session whose device prints, and two workers
// (platform/core/WorkerThread.h):
// - the print worker, one per job: reads the job's rows (ReadJobRow: copies,
//   blank gaps, the job's own horizontal offset in place of the file's left
//   margin) and writes them packed to the device, channel by channel; it
//   stops at the device's cancel flag or when the device is lost, and sleeps
//   while the dialog asks a question (SetPause);
// - the poll worker, for the life of the dialog: in continuous printing it
//   waits 20 s after a job (none when the last start found no job), starts
//   the next, and looks again every second.
// Whether a job starts is decided by the queue under its lock, so a start
// from the menu and one from the poll worker never open one job twice.
// Workers never touch a widget: every change, progress step and failure
// reaches the sink (CRipPrintSink), which the dialog implements by posting
// to the user-interface thread. Stop (Exit) cancels the print, wakes every
// wait and joins both workers; rows are bounded writes, so it returns
// within a second.
#include "rip/PrinterSession.h"
#include "platform/core/StringIds.h"
#include "platform/core/WorkerThread.h"
#include "rip/RipFile.h"
#include "rip/RipJobQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Texts thrown while opening and printing a job.
extern const char* const RIP_READ_ERROR;        // "rip文件读取错误！"
extern const char* const RIP_CHANNEL_FORMAT;    // "通道格式不支持"
extern const char* const RIP_PRINTER_CHANNEL;   // "打印机通道不支持"
constexpr int IDS_RIP_CANCEL_QUESTION = 216;
constexpr int IDS_RIP_PRINT_ERROR = 217;

// The display unit of the printer dialogs: its text and its size in mm.
struct RIPUNIT
{
  std::string strText;
  double dMm = 10;
};
// From the program-wide unit: 1 mm, 3 inch, anything else cm.
RIPUNIT RipDisplayUnit(int units);
// "%10.2f" of mm in the unit, leading blanks removed.
std::string RipLengthText(double mm, const RIPUNIT& unit, const char* format = "%10.2f");

// Where one job's rows come from and go to.
struct RIPJOBGEOMETRY
{
  int nFileRows = 0;
  int nFileWidth = 0;     // dots
  int nTop = 0;           // blank rows before the first
  int nGapRows = 0;       // between copies
  int nOffsetDots = 0;    // the job's horizontal offset
  int nTotalRows = 0;     // top, copies and gaps
  int nOutWidth = 0;      // dots of an output row
  int nOutBytes = 0;
  int nSourceByte = 0;    // where the taken bytes start in a file row
  int nSourceBytes = 0;   // bytes taken from each file row
  int nDestByte = 0;      // where they go in an output row
  int nPreviewHeight = 0;
  int nChannels = 0;
};

// The geometry of a job of copies copies with gapMm between them and the
// image offsetMm from the media's left edge, on a printer of the given
// resolutions. Copies must be above 0 (below 1 prints that part of one copy,
// no gap). Throws CMemoryException for a job whose rows or row width do not
// fit the printer's numbers (a hostile header or offset).
RIPJOBGEOMETRY ComputeRipJobGeometry(const CRipFileHeader& header, double copies, double gapMm,
                                     double offsetMm, double xres, double yres);

// The printer channel of each file channel. A "002" file names its inks
// (215 when the printer lacks one); an old file has 4, 6 or 7 channels in a
// fixed order. find answers the printer channel of an ink name, or -1.
// Throws RIP_CHANNEL_FORMAT or RIP_PRINTER_CHANNEL as texts.
std::vector<int> MapRipChannels(const CRipFileHeader& header, const std::function<int(const std::string&)>& find);

// Fills output rows of one job from its open RIP file.
class CRipJobReader
{
public:
  struct PROGRESS
  {
    int nCopy = 0, nPercent = 0, nPreviewRow = 0;
  };

  CRipJobReader(CRipFile& file, const RIPJOBGEOMETRY& geometry);
  // Channel c's part of the output row, nOutBytes bytes.
  BYTE* Channel(int c) { return m_buffer.data() + static_cast<std::size_t>(c) * m_nStride; }
  // Row row of the output into the buffer: false past the last row. Rows
  // before the top and in the gaps stay blank. Throws RIP_READ_ERROR when a
  // file row cannot be read. progress, when a file row was read, receives
  // the copy, percent and preview row.
  bool ReadJobRow(int row, PROGRESS* progress);

private:
  CRipFile& m_file;
  RIPJOBGEOMETRY m_geo;
  std::size_t m_nStride;
  std::vector<BYTE> m_buffer;
};

// What the printer tells its dialog. Called from any thread; an
// implementation that shows things posts them to the user-interface thread.
class CRipPrintSink
{
public:
  virtual ~CRipPrintSink() = default;
  // The queue changed (a state, a job added or removed).
  virtual void JobsChanged() = 0;
  // The current job's progress.
  virtual void Progress(int id, int copy, int percent, int previewRow) = 0;
  // A job began (true) or ended (false): Setup and Exit follow it.
  virtual void PrintingChanged(bool printing) = 0;
  // A failure to show, once, in the command handlers' catch row.
  virtual void Failure(std::exception_ptr failure) = 0;
  // A job that began has ended: printed whole (complete) or stopped, its
  // job back to Waiting.
  virtual void JobEnded(int id, const std::string& file, bool complete) = 0;
};

// Time for the poll worker; tests give one they move by hand.
class CRipClock
{
public:
  virtual ~CRipClock() = default;
  virtual std::int64_t NowMs() = 0;
  // Waits on cv at most ms (a fake clock waits a real moment and lets the
  // caller look at its time again).
  virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::int64_t ms) = 0;
};

class CRipFilePrinter
{
public:
  // Pause after a job in continuous printing, and between two looks.
  static constexpr std::int64_t kJobPauseMs = 20000;
  static constexpr std::int64_t kPollMs = 1000;
  static constexpr std::int64_t kQuestionSleepMs = 500;

  // sink may be null (nothing is told); clock null is the steady clock.
  CRipFilePrinter(CRipPrintSink* sink, int units, CRipClock* clock = nullptr);
  // Stop.
  ~CRipFilePrinter();
  CRipFilePrinter(const CRipFilePrinter&) = delete;
  CRipFilePrinter& operator=(const CRipFilePrinter&) = delete;

  // Reloads the printer's colour settings and device, after setup when one
  // is given (the printer set-up dialog): no job starts meanwhile. False
  // without a device, and false, doing nothing, while a job prints.
  bool LoadPrinter(const std::function<void()>& setup = nullptr);
  std::string GetPrinterName();
  std::string GetModeText();

  // Queues a job; 0, nothing queued, when the file is empty or cannot be
  // read as a RIP file, or copies are not above 0.
  int AddJob(const std::string& path, double copyDistanceMm, double copies, double offsetMm);

  // Starts the next job (id 0) or the given one when no job prints; on a
  // failure the job ends incomplete after its message. The job prints on
  // the print worker.
  void StartNextJob(int id = 0);
  // Starts the poll worker.
  void StartPoll();
  // Exit: continuous printing off, the print cancelled, every wait woken,
  // both workers joined.
  void Stop();

  void SetContinuous(bool on);
  bool IsContinuous() const { return m_bContinuous; }
  // A question is on screen: the print worker sends nothing until cleared.
  void SetPause(bool on);
  // Cancels the job that prints.
  void CancelCurrent();
  bool IsPrinting() const { return m_queue.IsPrinting(); }
  bool NoJobFound() const { return m_bNoJobFound; }

  CRipJobQueue& Queue() { return m_queue; }
  const RIPUNIT& Unit() const { return m_unit; }
  CPrinterSession& Session() { return m_session; }

private:
  // Opens the current job: false with no job; throws on a refusal.
  bool OpenJob(const CRipJob& job);
  void PrintThread();
  void PollThread();
  // Ends the current job: cancelled unless complete, device job ended and
  // closed when asked, back to Waiting or deleted.
  void FinishJob(bool endDevice);
  void Report(std::exception_ptr failure);
  // Waits ms on the clock; false when Stop came first.
  bool Sleep(std::int64_t ms);
  void Wake();

  CRipPrintSink* m_pSink;
  RIPUNIT m_unit;
  std::unique_ptr<CRipClock> m_ownClock;
  CRipClock* m_pClock;

  CRipJobQueue m_queue;
  std::mutex m_deviceMutex; // the session's device pointer and its flags from other threads
  CPrinterSession m_session;
  CPrinterDevice* m_pDevice = nullptr; // the device of the job that prints

  // The current job's file and geometry, owned by whoever started it and
  // then by its print worker.
  CRipFile m_ripFile;
  RIPJOBGEOMETRY m_geo;
  std::vector<int> m_channelMap;
  std::vector<int> m_partners;
  bool m_bComplete = false;
  bool m_bDeviceOpen = false; // Reopen ran for the current job
  std::string m_strCurrentFile; // the current job's file, for its end

  std::atomic<bool> m_bPause{false};
  std::atomic<bool> m_bContinuous{false};
  std::atomic<bool> m_bNoJobFound{true};
  std::atomic<bool> m_bStopping{false};

  std::mutex m_waitMutex;
  std::condition_variable m_wake;

  std::mutex m_workerMutex; // the two worker objects
  std::unique_ptr<CWorkerThread> m_pPrintWorker;
  std::unique_ptr<CWorkerThread> m_pPollWorker;
};
