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
#include "tests/support/SourceTree.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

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
    namespace fs = std::filesystem;
    // The RIP file's preview is a tiled image.
    g_tileMemory.Init(GetTotalPhysicalMemory(), 25, BenchFolder());
    const std::string folder = BenchFolder() + "/printjob/";
    fs::create_directories(folder + "profile/input");
    fs::create_directories(folder + "profile/output");
    fs::copy_file(ShippedResource("profile/input/sRGB Color Space Profile.icm"),
                  folder + "profile/input/sRGB Color Space Profile.icm", fs::copy_options::overwrite_existing);
    fs::copy_file(ShippedResource("profile/output/DefaultCMYK.icm"), folder + "profile/output/DefaultCMYK.icm",
                  fs::copy_options::overwrite_existing);
    SetProfilePath(folder + "orvo.ini");
    SetPrinterFolder(folder);
    static CInkDefineTable inks;
    std::ofstream(folder + "InkDefine.dat", std::ios::binary)
      << "\xC4\xAB\xCB\xAE\xB6\xA8\xD2\xE5\xCE\xC4\xBC\xFE\n[DEFINE]\nC\t1\t1\nM\t2\t1\nY\t3\t1\nK\t4\t1\n[/OPTION]\n";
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
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    const int width = SourceWidth(), height = SourceHeight();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y)
    {
      SourceRow(y, width, height, row.data());
      TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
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
  CPlacedImage* list = new CPlacedImage;
  list->m_pszFileName = std::make_shared<std::string>(source);
  list->m_dX = 1.0;
  list->m_dY = 1.0;
  list->m_dWidth = kWidthMm / 10;
  list->m_dHeight = kLengthMm / 10;
  list->m_nSrcRight = SourceWidth() - 1;
  list->m_nSrcBottom = SourceHeight() - 1;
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
  for (auto _ : state)
  {
    CPrintJob job(BenchFolder() + "/printjob/");
    job.SetParameterFile(ShippedResource(CErrorDiffusion::PARAMETER_FILE));
    job.m_nRenderThreads = kRenderThreads;
    const auto t0 = Clock::now();
    job.Run(list, 4.0, 100, 0, 4.0);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!failure.empty())
    {
      state.SkipWithError(failure.c_str());
      break;
    }
    state.SetIterationTime(seconds);
    jobSeconds += seconds;
    pixels += static_cast<double>(job.m_nJobWidthDots) * job.m_nJobRows;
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
  }
}
BENCHMARK(BM_PrintJobCmyk600DpiToRipFile)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
