// A whole print job: 4 channels (C, M, Y, K), 1.6 m x 2 m at 600 dpi
// (37795 dots x 47244 rows), from an sRGB TIFF of 150 dpi through the
// shipped CMYK output profile into a RIP file, with the band pipeline, the
// source cache, band rendering, the halftone pool and the writer as a print
// runs them.
//
// Counters:
//   `Mpx/s`    job pixels (width x rows, each of them four channels) a second;
//              goal 155 on 8 cores.
//   `ceiling`  the same run's ceiling over the job's time: the Little CMS
//              transform alone on the source pixels (on the render threads)
//              plus the error diffusion alone on the job's channel pixels
//              (one thread a channel, as the pool has); goal 0.8 or more.
//   `read`, `halftone`, `write`  each stage's busy time over the job's time
//              (halftone: the slowest channel's worker); the stage near 1
//              bounds the run.
//   `first`    the time until the first band was read (the source TIFF
//              converted for reading) over the job's time.
//   `cpus`     the CPUs busy during the job: the process's CPU time over
//              the job's time (8 would be every core of an 8-core machine).
//   `before`, `after`  the time of Run before the pipeline starts (items,
//              RIP file header and preview, device job) and after its last
//              row (ending and closing the device's job), over the job's time.
// The ceiling is measured after the job in the same iteration, so both see
// the same machine load.
#include "bench/BenchFolder.h"
#include "color/InkDefineTable.h"
#include "halftone/ErrorDiffusion.h"
#include "imaging/TileMemory.h"
#include "jobs/PlacedImage.h"
#include "platform/core/Profile.h"
#include "platform/core/SystemInfo.h"
#include "rip/PrintJob.h"
#include "rip/PortPrinter.h"
#include "rip/PrinterFactory.h"
#include "rip/PrinterRegistry.h"
#include "tests/rip/PrintJobSetup.h"
#include "tests/support/SourceTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// CPU seconds of every thread of the process so far.
double ProcessCpuSeconds()
{
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr double kWidthMm = 1600, kLengthMm = 2000;
constexpr int kDpi = 600;
constexpr int kSourceDpi = 150;
constexpr int kRenderThreads = 2;
constexpr int kChannels = 4;

int SourceWidth()
{
  return static_cast<int>(kWidthMm / 25.4 * kSourceDpi);
}
int SourceHeight()
{
  return static_cast<int>(kLengthMm / 25.4 * kSourceDpi);
}

// An RGB design: soft colour ramps with a fine stripe, so every ink is used.
void SourceRow(int y, int width, int height, BYTE* row)
{
  for (int x = 0; x < width; ++x)
  {
    row[x * 3] = static_cast<BYTE>(x * 255 / (width - 1));
    row[x * 3 + 1] = static_cast<BYTE>(y * 255 / (height - 1));
    row[x * 3 + 2] = static_cast<BYTE>(((x / 7 + y / 5) & 1) ? 200 : 40);
  }
}

// The program folder of the benchmark: profiles, ink table, printer settings
// and the source TIFF, made once.
const std::string& Setup()
{
  static const std::string tiff = [] {
    // The RIP file's preview is a tiled image.
    g_tileMemory.Init(GetTotalPhysicalMemory(), 25, BenchFolder());
    const std::string folder = BenchFolder() + "/printjob/";
    printjobtest::MakePrintProgramFolder(folder);
    SetProfilePath(folder + "orvo.ini");
    SetPrinterFolder(folder);
    static CInkDefineTable inks;
    inks.Load(folder + "InkDefine.dat");
    SetPrintInkTable(&inks);
    const char* printer = "Group_File_Printer";
    WriteProfileString("DigitalPrinter", "PrinterName", printer);
    WriteProfileString(printer, "ColorCount", "4");
    WriteProfileString(printer, "HorResolution", std::to_string(kDpi).c_str());
    WriteProfileString(printer, "VerResolution", std::to_string(kDpi).c_str());
    InstallPrinterFactory();
    SetPrinterFileChooser([folder](const PRINTERFILEDIALOG&, std::string& path) {
      path = folder + "job.group";
      return true;
    });

    const std::string path = folder + "design.tif";
    const int width = SourceWidth(), height = SourceHeight();
    if (!printjobtest::WriteRgbTiff(path, width, height, [&](int y, BYTE* row) { SourceRow(y, width, height, row); }))
      std::abort(); // no source: no figure would mean anything
    return path;
  }();
  return tiff;
}

// The ceiling: the job's RGB transform on every source pixel, spread over the
// render threads, then the diffusion of every channel over the job's rows,
// one thread a channel, band by band as the pool gets them.
double CeilingSeconds(CPrintJob& job, int width, int rows)
{
  using Clock = std::chrono::steady_clock;
  const int sourceWidth = SourceWidth(), sourceHeight = SourceHeight();
  const auto t0 = Clock::now();
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kRenderThreads; ++t)
      threads.emplace_back([&, t] {
        std::vector<BYTE> in(static_cast<std::size_t>(sourceWidth) * 3), out(static_cast<std::size_t>(sourceWidth) * 4);
        for (int y = t; y < sourceHeight; y += kRenderThreads)
        {
          SourceRow(y, sourceWidth, sourceHeight, in.data());
          cmsDoTransform(job.m_hRgbTransform, in.data(), out.data(), static_cast<cmsUInt32Number>(sourceWidth));
        }
        benchmark::DoNotOptimize(out.data());
      });
    for (std::thread& t : threads)
      t.join();
  }
  const int band = CBandPipeline::BandHeight(width);
  std::vector<std::thread> threads;
  for (int c = 0; c < kChannels; ++c)
    threads.emplace_back([&, c] {
      std::vector<BYTE> input(static_cast<std::size_t>(width) * band), work(input.size());
      for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<BYTE>((i % static_cast<std::size_t>(width)) * 255 / width / (c + 1) + (i / width) % 7);
      CErrorDiffusion diffusion;
      diffusion.SetParameterFile(ShippedResource(CErrorDiffusion::PARAMETER_FILE));
      diffusion.Init(width, job.m_aChannels[static_cast<std::size_t>(c)].nHalftone);
      // The band is restored before each pass (the diffusion works in
      // place); the copy is small beside the diffusion and stays in.
      for (int first = 0; first < rows; first += band)
      {
        std::copy(input.begin(), input.end(), work.begin());
        diffusion.HalftoneRows(work.data(), width, width, std::min(band, rows - first), 0);
      }
      benchmark::DoNotOptimize(work.data());
    });
  for (std::thread& t : threads)
    t.join();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_PrintJobCmyk600DpiToRipFile(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  const std::string& source = Setup();
  const std::string rip = BenchFolder() + "/printjob/job.rip";
  CPlacedImage* list = nullptr;
  printjobtest::AppendPlacedImage(list, source, 1.0, 1.0, kWidthMm / 10, kLengthMm / 10, SourceWidth(), SourceHeight());
  SetPrintJobDialog([&](PRINTJOBDIALOGDATA& data) {
    data.bPrinter = FALSE;
    data.bRipFile = TRUE;
    data.strRipFile = rip;
    return true;
  });
  std::string failure;
  SetPrintJobMessageBox([&](const std::string& text, bool) {
    failure = text;
    return IDOK;
  });

  double jobSeconds = 0, ceilingSeconds = 0, pixels = 0;
  double readSeconds = 0, writeSeconds = 0, halftoneSeconds = 0, firstBandSeconds = 0;
  double beforeSeconds = 0, afterSeconds = 0, cpuSeconds = 0;
  for (auto _ : state)
  {
    CPrintJob job(BenchFolder() + "/printjob/");
    job.SetParameterFile(ShippedResource(CErrorDiffusion::PARAMETER_FILE));
    job.m_nRenderThreads = kRenderThreads;
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    job.Run(list, 4.0, 100, 0, 4.0);
    const auto t1 = Clock::now();
    cpuSeconds += ProcessCpuSeconds() - cpu0;
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    if (!failure.empty())
    {
      state.SkipWithError(failure.c_str());
      break;
    }
    state.SetIterationTime(seconds);
    jobSeconds += seconds;
    pixels += static_cast<double>(job.m_nJobWidthDots) * job.m_nJobRows;
    readSeconds += job.Pipeline().GetReadSeconds();
    writeSeconds += job.Pipeline().GetWriteSeconds();
    firstBandSeconds += job.Pipeline().GetFirstBandSeconds();
    beforeSeconds += std::chrono::duration<double>(job.Pipeline().GetStartTime() - t0).count();
    afterSeconds += std::chrono::duration<double>(t1 - job.Pipeline().GetEndTime()).count();
    double slowest = 0;
    for (int c = 0; c < kChannels; ++c)
      slowest = std::max(slowest, job.HalftonePool().GetChannelSeconds(c));
    halftoneSeconds += slowest;
    ceilingSeconds += CeilingSeconds(job, job.m_nRowWidth, job.m_nJobRows);
    std::filesystem::remove(rip);
  }
  FreePlacedImageList(list);
  SetPrintJobDialog(nullptr);
  SetPrintJobMessageBox(nullptr);
  if (jobSeconds > 0)
  {
    state.counters["Mpx/s"] = pixels / jobSeconds / 1e6;
    state.counters["ceiling"] = ceilingSeconds / jobSeconds;
    // Where the job's time went, each stage's busy time over the job's time:
    // near 1 for the stage that bounds the run.
    state.counters["read"] = readSeconds / jobSeconds;
    state.counters["halftone"] = halftoneSeconds / jobSeconds;
    state.counters["write"] = writeSeconds / jobSeconds;
    // Until the first band is read (the source converted), nothing else runs.
    state.counters["first"] = firstBandSeconds / jobSeconds;
    state.counters["cpus"] = cpuSeconds / jobSeconds;
    state.counters["before"] = beforeSeconds / jobSeconds;
    state.counters["after"] = afterSeconds / jobSeconds;
  }
}
BENCHMARK(BM_PrintJobCmyk600DpiToRipFile)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
