// Fuzz target: RIP-file printing of hostile RIP files. A file that opens is
// queued and printed twice through CRipFilePrinter (OpenJob, the print
// worker, FinishJob) to a device that keeps nothing: once as Add New Job
// proposes it (one copy at the file's own left position) and once with 2.5
// copies, the file's top as the gap and its width as the offset, so every
// length the header declares reaches the job's geometry. Every failure must
// be one of the program's own, told once to the sink, with the job back to
// Waiting. Then the rows are replayed through CRipJobReader directly: each
// output row holds the file row at its byte offset and nothing else.
#include "fuzz/FuzzSupport.h"

#include "rip/PrinterDevice.h"
#include "platform/core/Profile.h"
#include "rip/RipFile.h"
#include "rip/RipFilePrint.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace fuzzsupport;

namespace {

// The most output rows and bytes one input may make the printer send.
constexpr int kMaxRows = 4000;
constexpr std::int64_t kMaxBytes = 32 << 20;

// A printer of eight inks that drops its rows, and cancels a long job.
class CDropDevice : public CPrinterDevice
{
public:
  CDropDevice() : CPrinterDevice("FuzzPrinter", 8)
  {
    const char* inks[] = {"C", "M", "Y", "K", "Lc", "Lm", "B", "O"};
    for (int c = 0; c < 8; ++c)
      m_astrInkName[c] = inks[c];
  }
  void WriteRow(const PrintRowHeader& header, const BYTE* row) override
  {
    TouchAll(row, static_cast<std::size_t>(header.nWidth));
    m_nBytes += header.nWidth;
    if (++m_nRows > kMaxRows * 8 || m_nBytes > kMaxBytes)
      m_bCancel = TRUE;
  }

private:
  int m_nRows = 0;
  std::int64_t m_nBytes = 0;
};

class CCheckingSink : public CRipPrintSink
{
public:
  void JobsChanged() override {}
  void Progress(int, int, int, int) override {}
  void PrintingChanged(bool) override {}
  void JobEnded(int, const std::string&, bool) override {}
  void Failure(std::exception_ptr failure) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nFailures;
    const int allowed[] = {IDS_INK_CONFIGURE_ERROR, IDS_RIP_PRINT_ERROR};
    Accepts([&] { std::rethrow_exception(failure); }, allowed);
  }
  int Failures()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFailures;
  }

private:
  std::mutex m_mutex;
  int m_nFailures = 0;
};

void Print(const std::string& path, double copies, double gapMm, double offsetMm)
{
  CCheckingSink sink;
  CRipFilePrinter printer(&sink, 1);
  const int id = printer.AddJob(path, gapMm, copies, offsetMm);
  Check(id == 1, "a file that opens was not queued");
  printer.StartNextJob();
  while (printer.IsPrinting())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  printer.Stop();
  Check(sink.Failures() <= 1, "one job told more than one failure");
  // A refused job waits again; a printed one is gone.
  const int state = printer.Queue().GetJobState(id);
  Check(state == 0 || state == RIPJOB_WAITING, "a job left neither done nor waiting");
  Check(printer.Queue().GetCurrentJob() == 0, "a job stayed current");
}

void Replay(CRipFile& rip, double copies, double gapMm, double offsetMm)
{
  const CRipFileHeader& h = *rip.GetHeader();
  RIPJOBGEOMETRY g;
  if (!Accepts([&] { g = ComputeRipJobGeometry(h, copies, gapMm, offsetMm, 360, 360); }, {}))
    return;
  Check(g.nTotalRows >= g.nTop, "fewer rows than the top offset");
  Check(g.nDestByte + g.nSourceBytes <= g.nOutBytes, "the image does not fit its output row");
  Check(static_cast<std::int64_t>(g.nSourceByte) + g.nSourceBytes <= h.RowBytes(), "bytes taken past the file row");
  CRipJobReader reader(rip, g);
  std::int64_t bytes = 0;
  for (int row = g.nTop; row < g.nTotalRows && row < g.nTop + kMaxRows && bytes < kMaxBytes; ++row)
  {
    bool read = false;
    if (!Accepts([&] { read = reader.ReadJobRow(row, nullptr); }, {}))
      return;
    Check(read, "a row inside the job reported the end");
    bytes += static_cast<std::int64_t>(g.nOutBytes) * std::max(g.nChannels, 1);
    const std::int64_t cycle = static_cast<std::int64_t>(g.nFileRows) + g.nGapRows;
    const int f = cycle ? static_cast<int>((row - g.nTop) % cycle) : 0;
    for (int c = 0; c < g.nChannels; ++c)
    {
      const BYTE* out = reader.Channel(c);
      for (int i = 0; i < g.nDestByte; ++i)
        Check(out[i] == 0, "ink left of the image");
      if (f < g.nFileRows)
      {
        const BYTE* source = rip.ReadRow(f, c);
        Check(source != nullptr, "a row the reader took cannot be read again");
        Check(std::memcmp(out + g.nDestByte, source + g.nSourceByte, static_cast<std::size_t>(g.nSourceBytes)) == 0,
              "the image is not the file row");
      }
      for (int i = g.nDestByte + (f < g.nFileRows ? g.nSourceBytes : 0); i < g.nOutBytes; ++i)
        Check(out[i] == 0, "ink outside the image");
    }
  }
  Check(!reader.ReadJobRow(g.nTotalRows, nullptr), "a row past the job");
}

} // namespace

ORVO_FUZZ_TARGET(rip_print)
{
  if (size > kMaxImageInput)
    return 0;
  static const bool once = [] {
    SetProfilePath(PrivatePath("orvo.ini"));
    SetPrinterDeviceFactory([]() -> std::unique_ptr<CPrinterDevice> { return std::make_unique<CDropDevice>(); });
    return true;
  }();
  (void)once;
  static const std::string path = PrivatePath("input.rip");
  WriteFile(path, data, size);

  CRipFile rip;
  bool opened = false;
  Check(Accepts([&] { opened = rip.Open(path) != FALSE; }, {}), "the reader threw on a file it should refuse");
  if (!opened)
    return 0;
  const CRipFileHeader h = *rip.GetHeader();
  Replay(rip, 1, 0, h.m_dLeft);
  Replay(rip, 2.5, h.m_dTop, h.m_dWidth);
  rip.CloseRead();

  const std::string inks[] = {"C", "M", "Y", "K", "Lc", "Lm", "B", "O"};
  const int allowed[] = {IDS_INK_CONFIGURE_ERROR};
  Accepts(
    [&] {
      const std::vector<int> map = MapRipChannels(h, [&](const std::string& ink) {
        for (int c = 0; c < 8; ++c)
          if (ink == inks[c])
            return c;
        return -1;
      });
      Check(map.size() == static_cast<std::size_t>(h.m_nChannels), "a map of another size than the channels");
      for (int c : map)
        Check(c >= 0 && c < 8, "a channel the printer does not have");
    },
    allowed);
  Print(path, 1, 0, h.m_dLeft);
  Print(path, 2.5, h.m_dTop, h.m_dWidth);
  return 0;
}
