// Sending a print through the printer device: the halftoned rows of a 1.6 m
// wide job at 720 dpi (45354 dots a row) in 8 ink channels are packed one
// bit per dot and written, uncompressed, through the port device, to a TCP
// printer on the loopback interface (a sink that reads and drops) and to a
// file. The reference sends the same bytes (the job as the device wrote it
// to a file once) with cat to the same sink (through bash's /dev/tcp) or to
// a file, in the same run (counter `ratio`: the device's time over cat's). Both rates count the bytes of the 1-bit
// rows. Goal: the device is never the print's bottleneck, at least 300 MB/s
// to a file.
#include "bench/BenchFolder.h"
#include "bench/ReferenceTiming.h"
#include "bench/rip/LoopbackSink.h"
#include "platform/core/Profile.h"
#include "rip/PortPrinter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDots = 45354;      // 1600 mm at 720 dpi
constexpr int kChannels = 8;
constexpr int kRows = 720;        // one inch of the job
constexpr int kDistinctRows = 32; // rows of dots cycled through
constexpr std::size_t kRowBytes = (kDots + 7) / 8;
constexpr char kPrinter[] = "BenchPrinter";

// Halftoned dots: each channel a different coverage, from light to solid.
const std::vector<BYTE>& Dots()
{
  static const std::vector<BYTE> dots = [] {
    std::vector<BYTE> d(static_cast<std::size_t>(kDistinctRows) * kChannels * kDots);
    std::uint32_t state = 0x2545F491u;
    for (std::size_t i = 0; i < d.size(); ++i)
    {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const auto channel = static_cast<std::uint32_t>(i / kDots % kChannels);
      d[i] = (state & 255) < 32 * (channel + 1) ? 1 : 0;
    }
    return d;
  }();
  return dots;
}

const BYTE* DotRow(int row, int channel)
{
  return Dots().data() + (static_cast<std::size_t>(row % kDistinctRows) * kChannels + channel) * kDots;
}

// The device as every printer sends rows: packed, no prefix, no coding.
class CRowPrinter : public CPortPrinter
{
public:
  CRowPrinter() : CPortPrinter(kPrinter, kChannels) { m_nMediaWidth = kDots; }
  void StartJob(int rows, int width) override { PreparePage(MakePageInfo(rows, width)); }
  void WriteRowToDevice(const PrintRowHeader& header, const BYTE* row) override
  {
    if (m_bUsable)
      EmitRow(header, row, nullptr, 0);
  }
};

TcpSink& Sink()
{
  static TcpSink sink;
  return sink;
}

// Where the bench printer's "PRN" port writes.
std::string g_strPrnFile;

// The profile of the bench printer: plain rows to port.
void UsePort(const char* port)
{
  static const bool ready = [] {
    SetProfilePath(BenchFolder() + "/bench.ini");
    WriteProfileString(kPrinter, "Compression", "0");
    WriteProfileString(kPrinter, "HorResolution", "720");
    WriteProfileString("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
    WriteProfileString("DigitalPrinter", "PrinterPortNumber", std::to_string(Sink().Port()).c_str());
    SetPrinterFileChooser([](const PRINTERFILEDIALOG&, std::string& path) {
      path = g_strPrnFile;
      return true;
    });
    return true;
  }();
  (void)ready;
  WriteProfileString(kPrinter, "PrinterPortName", port);
}

void PrintJob(CRowPrinter& device)
{
  device.Reopen();
  device.StartJob(kRows, kDots);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kChannels; ++c)
      device.WriteRow({kDots, r, static_cast<BYTE>(c), -1}, DotRow(r, c));
  device.EndJob();
  device.Close();
}

// The bytes the device sends, for cat: the job printed once to a file.
const std::string& RowsFile()
{
  static const std::string path = [] {
    g_strPrnFile = BenchFolder() + "/device-rows.bin";
    UsePort("PRN");
    CRowPrinter device;
    PrintJob(device);
    return g_strPrnFile;
  }();
  return path;
}

void PrintThroughDevice(benchmark::State& state, const char* port, const std::string& catCommand)
{
  RowsFile();
  g_strPrnFile = BenchFolder() + "/job.prn";
  UsePort(port);
  CRowPrinter device;
  RunAgainstReference(
    state,
    [&] {
      try
      {
        PrintJob(device);
      }
      catch (...)
      {
        state.SkipWithError("the device failed");
        return false;
      }
      return true;
    },
    [&] {
      if (std::system(catCommand.c_str()) != 0)
        state.SkipWithError("cat failed");
    });
  const double bytes = static_cast<double>(kRowBytes) * kRows * kChannels;
  state.counters["MB"] = benchmark::Counter(bytes / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

void BM_DeviceToTcpPrinter(benchmark::State& state)
{
  const std::string command = "bash -c \"cat '" + RowsFile() + "' > /dev/tcp/127.0.0.1/" +
                              std::to_string(Sink().Port()) + "\"";
  PrintThroughDevice(state, "NIC", command);
}
BENCHMARK(BM_DeviceToTcpPrinter)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeviceToFile(benchmark::State& state)
{
  const std::string command = "cat '" + RowsFile() + "' > '" + BenchFolder() + "/cat.prn'";
  PrintThroughDevice(state, "PRN", command);
}
BENCHMARK(BM_DeviceToFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
