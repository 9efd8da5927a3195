// Printing a RIP file again: an 8-channel RIP file 1.6 m wide at 720 dpi
// (45354 dots a row, one inch of rows) is replayed through CRipFilePrinter
// (the job's geometry, the row reader on the print worker, the packed rows
// coded by the port device) to a TCP printer on the loopback interface that
// reads and drops. The reference sends the RIP file's own bytes with cat to
// the same sink (bash's /dev/tcp) in the same run; counter `ratio` is the
// replay's time over cat's. Goal: within 1.5x.
#include "bench/BenchFolder.h"
#include "bench/ReferenceTiming.h"
#include "bench/rip/LoopbackSink.h"
#include "platform/core/Profile.h"
#include "rip/PackBits.h"
#include "rip/PortPrinter.h"
#include "rip/RipFile.h"
#include "rip/RipFilePrint.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDots = 45354; // 1600 mm at 720 dpi
constexpr int kChannels = 8;
constexpr int kRows = 720;
constexpr char kPrinter[] = "ReplayPrinter";
const char* const kInks[kChannels] = {"C", "M", "Y", "K", "Lc", "Lm", "O", "G"};

// The device every printer builds on, sending coded rows to its port.
class CReplayPrinter : public CPortPrinter
{
public:
  CReplayPrinter() : CPortPrinter(kPrinter, kChannels)
  {
    m_nMediaWidth = kDots;
    for (int c = 0; c < kChannels; ++c)
      m_astrInkName[c] = kInks[c];
  }
  void StartJob(int rows, int width) override { PreparePage(MakePageInfo(rows, width)); }
  void WriteRowToDevice(const PrintRowHeader& header, const BYTE* row) override
  {
    if (m_bUsable)
      EmitRow(header, row, nullptr, 0);
  }
};

// Halftoned rows, each channel its own coverage; the file is written once.
const std::string& RipFile()
{
  static const std::string path = [] {
    const std::string file = BenchFolder() + "/replay.rip";
    auto h = std::make_unique<CRipFileHeader>();
    h->m_strPrinter = kPrinter;
    h->m_strMode = "720*720";
    h->m_dXRes = h->m_dYRes = 720;
    h->m_dWidth = 1600;
    h->m_dHeight = 25.4;
    h->m_nWidth = kDots;
    h->m_nRows = kRows;
    h->m_nChannels = kChannels;
    for (int c = 0; c < kChannels; ++c)
      h->m_strChannel[c] = kInks[c];
    CRipFile rip;
    if (!rip.Open(file, std::move(h)))
      std::abort();
    std::vector<BYTE> dots(kDots), bits((kDots + 7) / 8);
    std::uint32_t state = 0x2545F491u;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kChannels; ++c)
      {
        for (BYTE& d : dots)
        {
          state ^= state << 13;
          state ^= state >> 17;
          state ^= state << 5;
          d = (state & 255) < 32u * static_cast<unsigned>(c + 1) ? 1 : 0;
        }
        PackDotsToBits(dots.data(), dots.size(), bits.data());
        rip.WriteRow(bits.data());
      }
    rip.FinishWrite();
    return file;
  }();
  return path;
}

TcpSink& Sink()
{
  static TcpSink sink;
  return sink;
}

void BM_ReplayToTcpPrinter(benchmark::State& state)
{
  SetProfilePath(BenchFolder() + "/bench.ini");
  WriteProfileString(kPrinter, "PrinterPortName", "NIC");
  WriteProfileString(kPrinter, "HorResolution", "720");
  WriteProfileString("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
  WriteProfileString("DigitalPrinter", "PrinterPortNumber", std::to_string(Sink().Port()).c_str());
  SetPrinterDeviceFactory([]() -> std::unique_ptr<CPrinterDevice> { return std::make_unique<CReplayPrinter>(); });
  const std::string path = RipFile();
  const std::string command =
    "bash -c \"cat '" + path + "' > /dev/tcp/127.0.0.1/" + std::to_string(Sink().Port()) + "\"";
  CRipFilePrinter printer(nullptr, 1);
  RunAgainstReference(
    state,
    [&] {
      if (printer.AddJob(path, 0, 1, 0) == 0)
      {
        state.SkipWithError("the RIP file did not queue");
        return false;
      }
      printer.StartNextJob();
      while (printer.IsPrinting())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (!printer.Queue().Empty())
      {
        state.SkipWithError("the replay did not complete");
        return false;
      }
      return true;
    },
    [&] {
      if (std::system(command.c_str()) != 0)
        state.SkipWithError("cat failed");
    });
  printer.Stop();
  SetPrinterDeviceFactory(nullptr);
  state.counters["MB"] = benchmark::Counter(static_cast<double>(kRows) * kChannels * ((kDots + 7) / 8) / 1e6 *
                                              static_cast<double>(state.iterations()),
                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayToTcpPrinter)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
