// Whole print jobs, 1.6 m x 2 m at 600 dpi (37795 dots x 47244 rows), into a
// RIP file, with the band pipeline, the source cache, band rendering, the
// halftone pool and the writer as a print runs them:
//   Cmyk      4 channels (C, M, Y, K) from an sRGB TIFF of 150 dpi through
//             the shipped CMYK output profile;
//   EightInks 8 channels (C, M, Y, K, light cyan, light magenta and two spot
//             colours, orange and blue) from an 8-ink .zus of 150 dpi: more
//             diffusion chains than the job has other work, as many as an
//             8-core machine has cores.
//
// Counters:
//   `Mpx/s`    job pixels (width x rows, each of them every channel) a
//              second; goals on 8 cores: 240 for Cmyk, 155 for EightInks.
//   `ceiling`  the same run's ceiling over the job's time: the Little CMS
//              transform alone on the source pixels (on the render threads;
//              the .zus needs none) plus the error diffusion alone on the
//              job's channel pixels (one thread a channel, as the pool has).
//   `read`, `halftone`, `write`  each stage's busy time over the job's time
//              (halftone: the slowest channel's worker); the stage near 1
//              bounds the run.
//   `halftone_min`  the fastest channel worker's busy time over the job's
//              time: its gap to `halftone` is how far the channels drift
//              apart, time the fast ones spend waiting for the slowest, whose
//              band holds its block (a band goes to the writer only whole).
//   `read_wait`, `halftone_wait`, `write_wait`  each stage's waits over the
//              job's time: the reader's for a free block, the channel
//              workers' for a band (their mean), the writer's for a
//              halftoned band. A stage that waits while cores are idle is
//              held up by its neighbour.
//   `first`    the time until the first band was read (the source
//              converted for reading) over the job's time.
//   `cpus`     the CPUs busy during the job: the process's CPU time over
//              the job's time (8 would be every core of an 8-core machine).
//   `before`, `after`  the time of Run before the pipeline starts (items,
//              RIP file header and preview, device job) and after its last
//              row (ending and closing the device's job), over the job's time.
// The ceiling is measured after the job in the same iteration, so both see
// the same machine load.
//
// BM_RenderBand: the reader's work on one band of the job alone, on one
// thread: the band's source rows (RGB through the job's transform, or eight
// inks as they are) separated into the job's channels and spread to dots.
// Counter `Mpx/s`: the band's job pixels a second.
#include "bench/BenchFolder.h"
#include "color/InkDefineTable.h"
#include "fileio/ImageFile.h"
#include "halftone/ErrorDiffusion.h"
#include "imaging/TiledImage.h"
#include "imaging/TileMemory.h"
#include "jobs/PlacedImage.h"
#include "platform/core/Profile.h"
#include "platform/core/SystemInfo.h"
#include "rip/BandRender.h"
#include "rip/PrintJob.h"
#include "rip/PrintSourceCache.h"
#include "fileio/RawImage.h"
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
#include <fstream>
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
// The printer's channels, as the file printer names them: four process
// inks, two spot colours and the two light inks.
constexpr int kPrinterChannels = 8;
constexpr char kInkDefinition[] = "\xC4\xAB\xCB\xAE\xB6\xA8\xD2\xE5\xCE\xC4\xBC\xFE\n[DEFINE]\nC\t1\t1\nM\t2\t1\nY\t3\t1\n"
                                  "K\t4\t1\nOR\t5\t1\nB\t6\t1\nLC\t7\t1\nLM\t8\t1\n[/OPTION]\n";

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

// An 8-ink design: palette index from soft ramps with a fine stripe, and
// each ink a ramp of the index of its own phase, so every ink is used.
void WriteEightInkZus(const std::string& path, int width, int height)
{
  CTiledImage image;
  image.Create(width, height, 8, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] =
        static_cast<BYTE>((x * 255 / (width - 1) + y * 255 / (height - 1)) / 2 + (((x / 7 + y / 5) & 1) ? 9 : 0));
    image.PutRow(0, y, width, row.data());
  }
  CImageFile file;
  file.m_InkChannels[0] = kPrinterChannels;
  for (int j = 0; j < kPrinterChannels; ++j)
    file.m_InkChannels[1 + j] = static_cast<BYTE>(j + 1);
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < kPrinterChannels; ++j)
      file.m_InkTable[i * ZUS_INK_ENTRY_SIZE + 5 + j] = static_cast<BYTE>((i + 32 * j) % 256 * 100 / 255);
  file.SaveZus(path.c_str(), &image, 32773);
}

struct SOURCES
{
  std::string strRgbTiff;
  std::string strEightInkZus;
};

// The program folder of the benchmark: profiles, ink table, printer settings
// and the sources, made once.
const SOURCES& Setup()
{
  static const SOURCES sources = [] {
    // The RIP file's preview is a tiled image.
    g_tileMemory.Init(GetTotalPhysicalMemory(), 25, BenchFolder());
    const std::string folder = BenchFolder() + "/printjob/";
    printjobtest::MakePrintProgramFolder(folder);
    std::ofstream(folder + "InkDefine.dat", std::ios::binary | std::ios::trunc) << kInkDefinition;
    SetProfilePath(folder + "orvo.ini");
    SetPrinterFolder(folder);
    static CInkDefineTable inks;
    inks.Load(folder + "InkDefine.dat");
    SetPrintInkTable(&inks);
    const char* printer = "Group_File_Printer";
    WriteProfileString("DigitalPrinter", "PrinterName", printer);
    WriteProfileString(printer, "ColorCount", std::to_string(kPrinterChannels).c_str());
    WriteProfileString(printer, "HorResolution", std::to_string(kDpi).c_str());
    WriteProfileString(printer, "VerResolution", std::to_string(kDpi).c_str());
    InstallPrinterFactory();
    SetPrinterFileChooser([folder](const PRINTERFILEDIALOG&, std::string& path) {
      path = folder + "job.group";
      return true;
    });

    SOURCES made;
    made.strRgbTiff = folder + "design.tif";
    const int width = SourceWidth(), height = SourceHeight();
    if (!printjobtest::WriteRgbTiff(made.strRgbTiff, width, height,
                                    [&](int y, BYTE* row) { SourceRow(y, width, height, row); }))
      std::abort(); // no source: no figure would mean anything
    made.strEightInkZus = folder + "design.zus";
    WriteEightInkZus(made.strEightInkZus, width, height);
    return made;
  }();
  return sources;
}

// The ceiling: the job's RGB transform on every source pixel, spread over the
// render threads, then the diffusion of every channel over the job's rows,
// one thread a channel, band by band as the pool gets them.
double CeilingSeconds(CPrintJob& job, int width, int rows, int channels, bool rgb)
{
  using Clock = std::chrono::steady_clock;
  const int sourceWidth = SourceWidth(), sourceHeight = SourceHeight();
  const auto t0 = Clock::now();
  if (rgb)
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
  for (int c = 0; c < channels; ++c)
    threads.emplace_back([&, c] {
      std::vector<BYTE> input(static_cast<std::size_t>(width) * band), work(input.size());
      for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<BYTE>((i % static_cast<std::size_t>(width)) * 255 / width / (c + 1) + (i / width) % 7);
      CErrorDiffusion diffusion;
      diffusion.SetParameterFile(ShippedResource(CErrorDiffusion::PARAMETER_FILE));
      diffusion.Init(width, job.m_aChannels[static_cast<std::size_t>(job.m_aJobChannels[static_cast<std::size_t>(c)].nPrinterChannel)].nHalftone);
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

void RunPrintJob(benchmark::State& state, bool rgb)
{
  using Clock = std::chrono::steady_clock;
  const std::string& source = rgb ? Setup().strRgbTiff : Setup().strEightInkZus;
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
  double beforeSeconds = 0, afterSeconds = 0, cpuSeconds = 0, fastestSeconds = 0;
  double readWaitSeconds = 0, writeWaitSeconds = 0, halftoneWaitSeconds = 0;
  int jobChannels = 0;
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
    const int channels = job.GetJobChannelCount();
    double slowest = 0, fastest = channels > 0 ? job.HalftonePool().GetChannelSeconds(0) : 0;
    for (int c = 0; c < channels; ++c)
    {
      slowest = std::max(slowest, job.HalftonePool().GetChannelSeconds(c));
      fastest = std::min(fastest, job.HalftonePool().GetChannelSeconds(c));
      halftoneWaitSeconds += job.HalftonePool().GetChannelWaitSeconds(c) / std::max(channels, 1);
    }
    halftoneSeconds += slowest;
    fastestSeconds += fastest;
    readWaitSeconds += job.Pipeline().GetReaderWaitSeconds();
    writeWaitSeconds += job.Pipeline().GetWriterWaitSeconds();
    ceilingSeconds += CeilingSeconds(job, job.m_nRowWidth, job.m_nJobRows, channels, rgb);
    jobChannels = channels;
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
    state.counters["halftone_min"] = fastestSeconds / jobSeconds;
    state.counters["write"] = writeSeconds / jobSeconds;
    state.counters["read_wait"] = readWaitSeconds / jobSeconds;
    state.counters["halftone_wait"] = halftoneWaitSeconds / jobSeconds;
    state.counters["write_wait"] = writeWaitSeconds / jobSeconds;
    // Until the first band is read (the source converted), nothing else runs.
    state.counters["first"] = firstBandSeconds / jobSeconds;
    state.counters["cpus"] = cpuSeconds / jobSeconds;
    state.counters["before"] = beforeSeconds / jobSeconds;
    state.counters["after"] = afterSeconds / jobSeconds;
    state.counters["channels"] = jobChannels;
  }
}

void BM_RenderBand(benchmark::State& state)
{
  const bool rgb = state.range(0) != 0;
  Setup();
  CPrintJob job(BenchFolder() + "/printjob/");
  const int sourceWidth = SourceWidth(), sourceHeight = SourceHeight();
  const int width = static_cast<int>(kWidthMm / 25.4 * kDpi), length = static_cast<int>(kLengthMm / 25.4 * kDpi);
  const int channels = rgb ? 4 : kPrinterChannels, bytes = rgb ? 3 : kPrinterChannels;
  const int band = CBandPipeline::BandHeight(width);
  // The source rows of the job's first band, as the cache hands them over.
  const int sourceRows = static_cast<int>(static_cast<long long>(band - 1) * sourceHeight / length) + 1;
  auto pixels = std::make_unique<BYTE[]>(static_cast<std::size_t>(sourceWidth) * sourceRows * bytes);
  std::vector<BYTE> rgbRow(static_cast<std::size_t>(sourceWidth) * 3);
  for (int y = 0; y < sourceRows; ++y)
  {
    BYTE* row = pixels.get() + static_cast<std::size_t>(y) * sourceWidth * bytes;
    SourceRow(y, sourceWidth, sourceHeight, rgbRow.data());
    for (int x = 0; x < sourceWidth; ++x)
      for (int b = 0; b < bytes; ++b)
        row[x * bytes + b] = rgb ? rgbRow[static_cast<std::size_t>(x) * 3 + b] : rgbRow[static_cast<std::size_t>(x) * 3] + 32 * b;
  }
  CRawImage piece;
  piece.Attach(sourceWidth, sourceRows, bytes, nullptr, 0, rgb ? RAW_KIND_COLOR : RAW_KIND_INK, std::move(pixels));
  BANDITEM item;
  item.x1 = sourceWidth - 1;
  item.y1 = sourceHeight - 1;
  item.nWidth = width;
  item.nLength = length;
  item.nPairs = channels;
  for (int c = 0; c < channels; ++c)
    item.aPairs[c][0] = item.aPairs[c][1] = c;
  BANDCOLOR color;
  color.hRgbToCmyk = job.m_hRgbTransform;
  CPrintSourceCache cache(BenchFolder() + "/printjob/");
  CBandRenderer renderer(cache, color);
  std::vector<std::vector<BYTE>> buffers(static_cast<std::size_t>(channels),
                                         std::vector<BYTE>(static_cast<std::size_t>(band + 1) * width));
  BANDTARGET target;
  target.nChannels = channels;
  for (int c = 0; c < channels; ++c)
    target.apChannels[c] = buffers[static_cast<std::size_t>(c)].data();
  target.nStride = width;
  target.nRows = band + 1;
  const BANDWINDOW window{0, 0, sourceWidth - 1, sourceRows - 1};
  for (auto _ : state)
  {
    renderer.ConvertAndSeparateRows(piece, item, window, 0, band - 1, 0, 0, target);
    benchmark::DoNotOptimize(buffers.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(width) * band * static_cast<double>(state.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBand)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PrintJobCmyk600DpiToRipFile(benchmark::State& state)
{
  RunPrintJob(state, true);
}
BENCHMARK(BM_PrintJobCmyk600DpiToRipFile)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_PrintJobEightInks600DpiToRipFile(benchmark::State& state)
{
  RunPrintJob(state, false);
}
BENCHMARK(BM_PrintJobEightInks600DpiToRipFile)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
