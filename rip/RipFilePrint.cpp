/*
 * Turns queued RIP files into rows on the printer device and keeps the queue, the sink and two
 * threads in step while it does so. A job passes from AddJob through the queue to StartNextJob,
 * which has OpenJob prepare device, file, geometry and channel map, then hands them to
 * PrintThread; FinishJob closes every begun job, whichever of the two ends it. The current job's
 * fields carry no lock: they belong to the job's starter, then to its print worker, until
 * FinishJob calls EndPrint. Three mutexes split the rest: one for the device pointer, one for the
 * worker objects, one for sleeping and waking.
 */
#include "rip/RipFilePrint.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// The extern declarations in the header give these constants external linkage; without them a
// namespace-scope const would be local to this source file.
const char* const RIP_READ_ERROR = "rip文件读取错误！";
const char* const RIP_CHANNEL_FORMAT = "通道格式不支持";
const char* const RIP_PRINTER_CHANNEL = "打印机通道不支持";

namespace {

// The most bytes one output row of all channels may take: far beyond any
// printer's width, and the bound on what a hostile header or offset asks.
constexpr std::int64_t kMaxRowBuffer = 64 << 20;

// A length in dots or rows, truncated; a length no printer number holds is
// refused as memory the job cannot have.
int Dots(double resolution, double mm)
{
  // At 360 dpi, 10 mm gives 141.7 and so 141 dots. The range is tested while the value is still a
  // double, because converting an oversized or non-finite double to int is undefined. A negative
  // length becomes 0.
  const double dots = resolution * mm / 25.4;
  if (!std::isfinite(dots) || dots >= INT_MAX)
    ThrowMemoryException();
  return dots > 0 ? static_cast<int>(dots) : 0;
}

class CSteadyClock : public CRipClock
{
public:
  std::int64_t NowMs() override
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
  }
  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::int64_t ms) override
  {
    // The wait may end early, on a notify or spuriously; Sleep measures the time again and goes on
    // waiting.
    cv.wait_for(lock, std::chrono::milliseconds(ms));
  }
};

} // namespace

RIPUNIT RipDisplayUnit(int units)
{
  if (units == 1)
    return {LoadString(61465), 1};
  if (units == 3)
    return {LoadString(61467), 25.4};
  return {LoadString(61466), 10};
}

std::string RipLengthText(double mm, const RIPUNIT& unit, const char* format)
{
  // The default format pads to ten characters, so 1270 mm in inches comes out as five blanks and
  // "50.00", and the blanks are cut.
  std::string text = CLocaleFormat(format, mm / unit.dMm);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

RIPJOBGEOMETRY ComputeRipJobGeometry(const CRipFileHeader& h, double copies, double gapMm, double offsetMm,
                                     double xres, double yres)
{
  RIPJOBGEOMETRY g;
  g.nFileRows = std::max(h.m_nRows, 0);
  g.nFileWidth = std::max(h.m_nWidth, 0);
  g.nTop = std::max(h.m_nTop, 0);
  g.nPreviewHeight = std::max(h.m_nPreviewHeight, 0);
  g.nChannels = h.m_nChannels;
  g.nGapRows = Dots(yres, gapMm);
  g.nOffsetDots = Dots(xres, offsetMm);

  // Rows are moved by whole bytes, so the margin's last left % 8 dots travel with the image and
  // count in the width. With left 20, width 1000 and offset 100, the source starts at byte 2 and
  // gives 126 bytes, ending at the file row's 128; they go to byte 12 of a row of 1104 dots, 138
  // bytes. Destination start plus copied bytes never exceeds nOutBytes, which the copy in
  // ReadJobRow relies on.
  const std::int64_t left = std::max(h.m_nLeft, 0);
  const std::int64_t outWidth = g.nOffsetDots - 8 * (left / 8) + left + g.nFileWidth;
  const std::int64_t outBytes = (outWidth + 7) / 8;
  // The 100 extra bytes match the stride CRipJobReader allocates for each channel, so this bounds
  // its real buffer. The two must change together.
  if (outWidth > INT_MAX || (outBytes + 100) * std::max(g.nChannels, 1) > kMaxRowBuffer)
    ThrowMemoryException();
  g.nSourceByte = static_cast<int>(left / 8);
  g.nDestByte = g.nOffsetDots / 8;
  g.nSourceBytes = static_cast<int>((g.nFileWidth + left + 7) / 8 - left / 8);
  g.nOutWidth = static_cast<int>(outWidth);
  g.nOutBytes = static_cast<int>(outBytes);

  // A fraction of a copy prints that part of the last copy; within 0.00001
  // of a whole number it is no copy and takes no gap.
  if (!(copies > 0) || !std::isfinite(copies))
    copies = 0;
  // With 1000 file rows, a gap of 50 and a top of 10, 2.5 copies take 2 gaps and 2610 rows, 2
  // copies take 1 gap and 2060 rows, and half a copy takes no gap.
  const double whole = std::floor(copies);
  const std::int64_t gaps = std::max<std::int64_t>(
    static_cast<std::int64_t>(whole) - 1 + (copies - whole > 0.00001 ? 1 : 0), 0);
  const double total = static_cast<double>(gaps) * g.nGapRows + static_cast<double>(g.nFileRows) * copies + g.nTop;
  // The sum is kept in double so that too many rows are caught here, before the conversion to int
  // could overflow.
  if (!(total < INT_MAX))
    ThrowMemoryException();
  g.nTotalRows = static_cast<int>(total);
  return g;
}

std::vector<int> MapRipChannels(const CRipFileHeader& h, const std::function<int(const std::string&)>& find)
{
  // The result is indexed by file channel and holds printer channels. A negative answer from find
  // always ends in a throw, so callers may use the entries as indexes. The count must not exceed
  // the 32 names a header holds.
  const int n = h.m_nChannels;
  std::vector<int> map(static_cast<std::size_t>(std::max(n, 0)));
  if (h.m_strVersion == "002")
  {
    for (int c = 0; c < n; ++c)
      if ((map[static_cast<std::size_t>(c)] = find(h.m_strChannel[c])) < 0)
        throw IDS_INK_CONFIGURE_ERROR;
    return map;
  }
  // An old file names no inks: they follow from its channel count.
  std::vector<const char*> names;
  // The order matters, not just the set: the fifth channel is Lc in a file of six but B in a file
  // of seven.
  if (n == 4)
    names = {"C", "M", "Y", "K"};
  else if (n == 6)
    names = {"C", "M", "Y", "K", "Lc", "Lm"};
  else if (n == 7)
    names = {"C", "M", "Y", "K", "B", "Lc", "Lm"};
  else
    throw CMessageException(RIP_CHANNEL_FORMAT);
  for (int c = 0; c < n; ++c)
    if ((map[static_cast<std::size_t>(c)] = find(names[static_cast<std::size_t>(c)])) < 0)
      throw CMessageException(RIP_PRINTER_CHANNEL);
  return map;
}

// The buffer's size is computed from m_nStride, so m_nStride must stay declared before m_buffer in
// the class.
CRipJobReader::CRipJobReader(CRipFile& file, const RIPJOBGEOMETRY& geometry)
  : m_file(file), m_geo(geometry), m_nStride(static_cast<std::size_t>(geometry.nOutBytes) + 100),
    m_buffer(m_nStride * static_cast<std::size_t>(std::max(geometry.nChannels, 0)))
{
}

bool CRipJobReader::ReadJobRow(int row, PROGRESS* progress)
{
  // The copy below need not cover the whole output row, and gap rows copy nothing, so dots of the
  // previous row would show through without this clearing.
  for (int c = 0; c < m_geo.nChannels; ++c)
    std::memset(Channel(c), 0, static_cast<std::size_t>(m_geo.nOutBytes));
  if (row > m_geo.nTotalRows - 1)
    return false;
  // The test for no file rows also keeps the cycle below from being zero as a divisor.
  if (row < m_geo.nTop || m_geo.nFileRows <= 0)
    return true;
  // One cycle is a copy and the gap after it. With top 10, 1000 file rows and a gap of 50, output
  // row 1100 is 1090 rows in, which is file row 40 of copy 2; row 1030 gives 1020 and lies in the
  // gap. A partial last copy needs no case of its own, as nTotalRows cuts it off.
  const std::int64_t cycle = static_cast<std::int64_t>(m_geo.nFileRows) + m_geo.nGapRows;
  const std::int64_t rel = row - m_geo.nTop;
  const int f = static_cast<int>(rel % cycle);
  if (f >= m_geo.nFileRows)
    return true;
  if (progress)
  {
    progress->nCopy = static_cast<int>(rel / cycle + 1);
    // The row is always below nTotalRows, so the percentage stops at 99. The 64-bit product keeps
    // long jobs from overflowing.
    progress->nPercent = static_cast<int>(static_cast<std::int64_t>(row) * 100 / m_geo.nTotalRows);
    progress->nPreviewRow = static_cast<int>(static_cast<std::int64_t>(m_geo.nPreviewHeight) * f / m_geo.nFileRows);
  }
  for (int c = 0; c < m_geo.nChannels; ++c)
  {
    // The pointer is valid only until the next ReadRow, so each channel is copied out before the
    // next is read.
    const BYTE* source = m_file.ReadRow(f, c);
    if (!source)
      throw CMessageException(RIP_READ_ERROR);
    std::memcpy(Channel(c) + m_geo.nDestByte, source + m_geo.nSourceByte, static_cast<std::size_t>(m_geo.nSourceBytes));
  }
  return true;
}

// ---------------------------------------------------------------------------

CRipFilePrinter::CRipFilePrinter(CRipPrintSink* sink, int units, CRipClock* clock)
  : m_pSink(sink), m_unit(RipDisplayUnit(units))
{
  if (!clock)
  {
    m_ownClock = std::make_unique<CSteadyClock>();
    clock = m_ownClock.get();
  }
  m_pClock = clock;
}

CRipFilePrinter::~CRipFilePrinter()
{
  // The workers use this object's members, so they must be joined before any member is destroyed.
  Stop();
}

bool CRipFilePrinter::LoadPrinter(const std::function<void()>& setup)
{
  if (!m_queue.ReserveDevice())
    return false;
  // Gives the reservation back on every way out, including an exception from setup or from the
  // colour settings.
  struct Release
  {
    CRipJobQueue& queue;
    ~Release() { queue.ReleaseDevice(); }
  } release{m_queue};
  // Runs before m_deviceMutex is taken, so a long set-up dialog does not block GetPrinterName,
  // GetModeText or CancelCurrent.
  if (setup)
    setup();
  {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    // Cleared first so that a throw while loading leaves no device rather than a pointer to the
    // former one.
    m_pDevice = nullptr;
    m_session.LoadColorSettings();
    m_pDevice = m_session.GetPrinterDevice();
  }
  return m_pDevice != nullptr;
}

std::string CRipFilePrinter::GetPrinterName()
{
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  return m_pDevice ? m_pDevice->m_strPrinterName : std::string();
}

std::string CRipFilePrinter::GetModeText()
{
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  return m_pDevice ? m_pDevice->GetModeText() : std::string();
}

int CRipFilePrinter::AddJob(const std::string& path, double copyDistanceMm, double copies, double offsetMm)
{
  // Written as a negated comparison so that NaN copies are refused as well.
  if (path.empty() || !(copies > 0) || !std::isfinite(copies))
    return 0;
  // The file is opened here only to check it and take its texts and preview; OpenJob opens it
  // again when the job's turn comes.
  CRipFile file;
  if (!file.Open(path))
    return 0;
  const CRipFileHeader& h = *file.GetHeader();
  CRipJob job;
  job.m_strFileName = path;
  job.m_dCopies = copies;
  job.m_dCopyDistance = copyDistanceMm;
  job.m_dOffset = offsetMm;
  job.m_strPrinter = h.m_strPrinter;
  job.m_strMode = h.m_strMode;
  job.m_strSize = RipLengthText(h.m_dWidth, m_unit) + m_unit.strText + "*" + RipLengthText(h.m_dHeight, m_unit) +
                  m_unit.strText;
  job.m_strOffset = "X:" + RipLengthText(offsetMm, m_unit) + m_unit.strText + "  Y:" +
                    RipLengthText(h.m_dTop, m_unit) + m_unit.strText;
  job.m_nPreviewWidth = h.m_nPreviewWidth;
  job.m_nPreviewHeight = h.m_nPreviewHeight;
  job.m_pPreview = std::make_shared<const std::vector<BYTE>>(h.m_pPreview);
  const int id = m_queue.Add(std::move(job));
  if (m_pSink)
    m_pSink->JobsChanged();
  return id;
}

void CRipFilePrinter::Report(std::exception_ptr failure)
{
  if (m_pSink)
    m_pSink->Failure(std::move(failure));
}

void CRipFilePrinter::StartNextJob(int id)
{
  if (m_bStopping)
    return;
  const std::optional<CRipJob> job = m_queue.BeginPrint(id);
  if (!job)
  {
    // An empty answer can also mean that another job is printing. Only a search that found nothing
    // sets the flag, which spares the poll worker its long pause.
    if (!m_queue.IsPrinting())
      m_bNoJobFound = true;
    return;
  }
  m_bNoJobFound = false;
  m_bPause = false;
  m_bComplete = false;
  m_strCurrentFile = job->m_strFileName;
  m_bDeviceOpen = false;
  if (m_pSink)
  {
    m_pSink->JobsChanged();
    m_pSink->PrintingChanged(true);
  }
  bool opened = false;
  try
  {
    opened = OpenJob(*job);
    if (opened)
    {
      // Stop sets m_bStopping before it takes this mutex, so either the flag is seen here and no
      // thread starts, or Stop finds the new worker and joins it.
      std::lock_guard<std::mutex> lock(m_workerMutex);
      if (m_bStopping)
        opened = false;
      else
      {
        if (m_pPrintWorker)
        {
          // The last job's worker has ended its job; its thread is leaving.
          m_pPrintWorker->WaitFor(std::chrono::milliseconds(1000));
          try
          {
            m_pPrintWorker->Join();
          }
          catch (...)
          {
          }
        }
        m_pPrintWorker = std::make_unique<CWorkerThread>();
        m_pPrintWorker->Start([this] { PrintThread(); });
        // From here the print worker owns the job and calls FinishJob itself; running on to the
        // call below would end the job twice.
        return;
      }
    }
  }
  catch (...)
  {
    Report(std::current_exception());
  }
  FinishJob(m_bDeviceOpen);
}

bool CRipFilePrinter::OpenJob(const CRipJob& job)
{
  {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    m_pDevice = nullptr;
    m_session.LoadColorSettings();
    m_pDevice = m_session.GetPrinterDevice();
  }
  if (!m_pDevice)
    return false;
  CPrinterDevice& device = *m_pDevice;
  // FinishJob leaves the flag set after an incomplete job, and PrintThread would stop at its first
  // row if it stayed.
  device.m_bCancel = FALSE;
  if (!m_ripFile.Open(job.m_strFileName))
    throw CMessageException(RIP_READ_ERROR);
  const CRipFileHeader& h = *m_ripFile.GetHeader();
  double xres = 360, yres = 360;
  device.GetResolution(&xres, &yres);
  // Channels the printer does not have cannot be printed: the job ends
  // like the other refusals instead of staying current.
  if (h.m_nChannels > device.GetChannelCount())
    throw CMessageException(RIP_PRINTER_CHANNEL);
  m_geo = ComputeRipJobGeometry(h, job.m_dCopies, job.m_dCopyDistance, job.m_dOffset, xres, yres);
  m_channelMap = MapRipChannels(h, [this](const std::string& ink) { return m_session.FindChannel(ink); });
  m_partners.clear();
  // Keeps one entry per file channel, parallel to m_channelMap; -1 stands where the session has no
  // entry for the printer channel.
  for (int c : m_channelMap)
    m_partners.push_back(static_cast<std::size_t>(c) < m_session.m_aChannels.size()
                           ? m_session.m_aChannels[static_cast<std::size_t>(c)].nSameInk
                           : -1);
  device.SetOutputTargets(FALSE, TRUE);
  device.SetPackedInput(TRUE);
  // Set before Reopen, so that a throw from Reopen or StartJob still makes FinishJob end and close
  // the device.
  m_bDeviceOpen = true;
  device.Reopen();
  device.StartJob(m_geo.nTotalRows, m_geo.nOutWidth);
  return true;
}

void CRipFilePrinter::PrintThread()
{
  CPrinterDevice& device = *m_pDevice;
  // Blank top rows are not sent, only counted in the row numbers: with top 10 and 2060 rows in
  // total, the loop sends rows 10 to 2059. Starting one below the top also lets a job without
  // image rows count as complete.
  int lastWritten = m_geo.nTop - 1;
  try
  {
    CRipJobReader reader(m_ripFile, m_geo);
    PrintRowHeader header;
    header.nWidth = m_geo.nOutBytes;
    header.nRow = m_geo.nTop - 1;
    CRipJobReader::PROGRESS shown{-1, -1, -1};
    for (int i = 0; i < m_geo.nTotalRows - m_geo.nTop; ++i)
    {
      if (device.m_bCancel || !device.m_bUsable || m_bStopping)
        break;
      ++header.nRow;
      // Starts as a copy of what was last shown, so gap rows, which leave it untouched, report
      // nothing. The initial -1 values make the first file row report.
      CRipJobReader::PROGRESS progress = shown;
      if (!reader.ReadJobRow(header.nRow, &progress))
        break;
      if (progress.nCopy != shown.nCopy || progress.nPercent != shown.nPercent ||
          progress.nPreviewRow != shown.nPreviewRow)
      {
        shown = progress;
        m_queue.SetProgress(progress.nCopy, progress.nPercent, progress.nPreviewRow);
        // The job's id as it is now: Upgrade may have swapped it.
        if (m_pSink)
          m_pSink->Progress(m_queue.GetCurrentJob(), progress.nCopy, progress.nPercent, progress.nPreviewRow);
      }
      bool whole = true;
      for (std::size_t j = 0; j < m_channelMap.size(); ++j)
      {
        if (device.m_bCancel || !device.m_bUsable)
        {
          whole = false;
          break;
        }
        header.byChannel = static_cast<BYTE>(m_channelMap[j]);
        header.nPartner = m_partners[j];
        device.WriteRow(header, reader.Channel(static_cast<int>(j)));
      }
      if (!device.m_bUsable)
      {
        Report(std::make_exception_ptr(IDS_RIP_PRINT_ERROR));
        break;
      }
      // A row cut short by a cancel between channels does not count as written, so the job cannot
      // pass for complete.
      if (whole && !device.m_bCancel)
        lastWritten = header.nRow;
      // A question on screen holds the rows back until it is answered.
      std::unique_lock<std::mutex> lock(m_waitMutex);
      while (m_bPause && !m_bStopping)
        m_wake.wait_for(lock, std::chrono::milliseconds(kQuestionSleepMs));
    }
  }
  catch (...)
  {
    Report(std::current_exception());
  }
  // Also reached after an exception, where the last whole row decides in the same way.
  m_bComplete = lastWritten == m_geo.nTotalRows - 1;
  FinishJob(true);
}

void CRipFilePrinter::FinishJob(bool endDevice)
{
  if (m_pDevice)
  {
    // The cancel flag is raised before EndJob, so the device already knows the job is incomplete
    // when it is ended.
    if (!m_bComplete)
      m_pDevice->m_bCancel = TRUE;
    if (endDevice)
    {
      try
      {
        m_pDevice->EndJob();
        m_pDevice->Close();
      }
      catch (...)
      {
        Report(std::current_exception());
      }
    }
  }
  m_ripFile.CloseRead();
  m_bDeviceOpen = false;
  // From here another start may take the device.
  const int id = m_queue.GetCurrentJob();
  // Taken into locals before EndPrint, because a new job may overwrite these members as soon as
  // the queue is free. Nothing after that call may read the current job's fields.
  const std::string file = std::move(m_strCurrentFile);
  const bool complete = m_bComplete;
  m_queue.EndPrint(complete);
  if (m_pSink)
  {
    m_pSink->PrintingChanged(false);
    m_pSink->JobsChanged();
    m_pSink->JobEnded(id, file, complete);
  }
  Wake();
}

void CRipFilePrinter::Wake()
{
  {
    // The flags change without this mutex. Passing through it means a waiter that has just tested
    // a flag is already waiting when the notify comes, so the wake is not lost.
    std::lock_guard<std::mutex> lock(m_waitMutex);
  }
  m_wake.notify_all();
}

bool CRipFilePrinter::Sleep(std::int64_t ms)
{
  std::unique_lock<std::mutex> lock(m_waitMutex);
  const std::int64_t deadline = m_pClock->NowMs() + ms;
  // Waking early does not shorten the sleep: only the deadline or Stop ends it.
  while (!m_bStopping)
  {
    const std::int64_t now = m_pClock->NowMs();
    if (now >= deadline)
      return true;
    m_pClock->Wait(lock, m_wake, deadline - now);
  }
  return false;
}

void CRipFilePrinter::PollThread()
{
  while (!m_bStopping)
  {
    if (!m_queue.IsPrinting() && m_bContinuous)
    {
      // The flag starts true, so the first job starts without the pause. Continuous printing is
      // tested again afterwards because it may have been switched off during those 20 seconds.
      if (!m_bNoJobFound && !Sleep(kJobPauseMs))
        break;
      if (m_bContinuous)
        StartNextJob(0);
    }
    if (!Sleep(kPollMs))
      break;
  }
}

void CRipFilePrinter::StartPoll()
{
  std::lock_guard<std::mutex> lock(m_workerMutex);
  if (m_pPollWorker || m_bStopping)
    return;
  m_pPollWorker = std::make_unique<CWorkerThread>();
  m_pPollWorker->Start([this] { PollThread(); });
}

void CRipFilePrinter::Stop()
{
  // The flag goes up before the cancel and the wake, so that a thread they release finds it set
  // and leaves.
  m_bStopping = true;
  m_bContinuous = false;
  CancelCurrent();
  Wake();
  std::unique_ptr<CWorkerThread> print, poll;
  {
    // The workers are moved out and joined without the mutex, since the poll worker may need it
    // inside StartNextJob and a join under it would deadlock.
    std::lock_guard<std::mutex> lock(m_workerMutex);
    print = std::move(m_pPrintWorker);
    poll = std::move(m_pPollWorker);
  }
  for (auto* worker : {print.get(), poll.get()})
    if (worker)
    {
      try
      {
        worker->Join();
      }
      catch (...)
      {
      }
    }
  // A start that raced the poll worker's end has its worker here now.
  std::lock_guard<std::mutex> lock(m_workerMutex);
  if (m_pPrintWorker)
  {
    try
    {
      m_pPrintWorker->Join();
    }
    catch (...)
    {
    }
    m_pPrintWorker.reset();
  }
}

void CRipFilePrinter::SetContinuous(bool on)
{
  // Switching on takes effect at the poll worker's next look, as the wake does not cut its sleep
  // short.
  m_bContinuous = on;
  Wake();
}

void CRipFilePrinter::SetPause(bool on)
{
  m_bPause = on;
  if (!on)
    Wake();
}

void CRipFilePrinter::CancelCurrent()
{
  // The lock keeps OpenJob or LoadPrinter from replacing the device meanwhile. Only the flag is
  // set here; the print worker sees it before its next channel row and ends the job itself.
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  if (m_queue.IsPrinting() && m_pDevice)
    m_pDevice->m_bCancel = TRUE;
}
