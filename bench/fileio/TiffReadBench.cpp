// The own TIFF strip reader on a 24-bit 20000 x 20000 uncompressed file (1.2
// GB of pixels), against libtiff reading the same file's strips into memory
// in the same process (TIFFReadEncodedStrip). Both read into memory the
// benchmark allocates anew for every pass (fresh: the first touch of every
// page is part of the job) or into one buffer kept across passes (reused).
// The counter "ratio" is the own reader's time over libtiff's: 1.2 means 20 %
// slower. Loading into a layer (tiles) is timed against libtiff into fresh
// memory, and against ImageMagick's decoder as a second reference.
#include "bench/fileio/BenchDesign.h"
#include "fileio/ImageFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 20000;
constexpr std::int64_t kRowBytes = std::int64_t(kSide) * 3;
constexpr std::int64_t kPixelBytes = kRowBytes * kSide;
const char* const kConvert = "/usr/bin/convert";

// The file, written once by the own writer row by row (no layer in memory).
class CTiffFile : public CBenchFolder
{
public:
  CTiffFile() : CBenchFolder("tiffread")
  {
    m_path = Path("design.tif");
    WriteWovenCheckTiff(m_path, kSide);
  }
  std::string m_path;
};

CTiffFile& File()
{
  static CTiffFile file;
  return file;
}

void Finish(benchmark::State& state)
{
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}

// Like RunAgainstReference, with the file warmed before each side and the
// order of the two sides alternating, so that neither profits from the
// other's reading.
template <class Job, class Reference>
void RunAgainstLibtiff(benchmark::State& state, const std::string& path, Job&& job, Reference&& reference)
{
  using Clock = std::chrono::steady_clock;
  auto timed = [&](auto&& f) {
    WarmFile(path);
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  double jobSeconds = 0, referenceSeconds = 0;
  bool jobFirst = true;
  for (auto _ : state)
  {
    double own = 0, lib = 0;
    if (jobFirst)
    {
      own = timed(job);
      lib = timed(reference);
    }
    else
    {
      lib = timed(reference);
      own = timed(job);
    }
    jobFirst = !jobFirst;
    state.SetIterationTime(own);
    jobSeconds += own;
    referenceSeconds += lib;
  }
  if (referenceSeconds > 0)
    state.counters["ratio"] = jobSeconds / referenceSeconds;
  state.counters["libtiff_MBps"] = referenceSeconds > 0 ? state.iterations() * kPixelBytes / referenceSeconds / 1e6 : 0;
}

void BM_OwnReaderIntoFreshMemory(benchmark::State& state)
{
  const std::string path = File().m_path;
  RunAgainstLibtiff(
    state, path,
    [&] {
      std::unique_ptr<BYTE[]> bits;
      std::unique_ptr<RGBQUAD[]> palette;
      int w = 0, h = 0, b = 0, dpi = 0;
      CImageFile().ReadTiffRaster(path.c_str(), &bits, &palette, &w, &h, &b, &dpi);
      benchmark::DoNotOptimize(bits[kPixelBytes - 1]);
    },
    [&] {
      std::unique_ptr<BYTE[]> memory(new BYTE[kPixelBytes]);
      if (!LibtiffReadStrips(path, memory.get(), kPixelBytes))
        state.SkipWithError("libtiff failed");
      benchmark::DoNotOptimize(memory[kPixelBytes - 1]);
    });
  Finish(state);
}

void BM_OwnReaderIntoReusedMemory(benchmark::State& state)
{
  const std::string path = File().m_path;
  std::unique_ptr<BYTE[]> memory(new BYTE[kPixelBytes]);
  std::unique_ptr<BYTE[]> reference(new BYTE[kPixelBytes]);
  // Both buffers are touched once before timing.
  std::memset(memory.get(), 0, kPixelBytes);
  std::memset(reference.get(), 0, kPixelBytes);
  RunAgainstLibtiff(
    state, path,
    [&] {
      CImageFile f;
      f.OpenTiffForRead(path.c_str(), TRUE);
      for (int y = 0; y < kSide; ++y)
        f.ReadTiffRow(memory.get() + y * kRowBytes);
      f.FinishRead();
      benchmark::DoNotOptimize(memory[kPixelBytes - 1]);
    },
    [&] {
      if (!LibtiffReadStrips(path, reference.get(), kPixelBytes))
        state.SkipWithError("libtiff failed");
      benchmark::DoNotOptimize(reference[kPixelBytes - 1]);
    });
  Finish(state);
}

// A layer (fresh tiles) loaded from the file, against libtiff into fresh
// memory; ImageMagick's decoding of the same file gives the counter
// "ratio_convert".
void BM_OwnReaderIntoFreshLayer(benchmark::State& state)
{
  CTiffFile& f = File();
  RunAgainstLibtiff(
    state, f.m_path,
    [&] {
      CTiledImage img;
      CImageFile file;
      file.m_bShowProgress = FALSE;
      file.LoadTiff(f.m_path.c_str(), &img);
      benchmark::DoNotOptimize(img.m_nWidth);
    },
    [&] {
      std::unique_ptr<BYTE[]> memory(new BYTE[kPixelBytes]);
      if (!LibtiffReadStrips(f.m_path, memory.get(), kPixelBytes))
        state.SkipWithError("libtiff failed");
      benchmark::DoNotOptimize(memory[kPixelBytes - 1]);
    });
  Finish(state);
  if (::access(kConvert, X_OK) != 0 || state.iterations() == 0)
    return;
  // convert's own resource policy allows too little for this image.
  std::ofstream(f.Path("policy.xml")) << "<policymap>\n"
                                         "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                                         "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                                         "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                                         "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                                         "</policymap>\n";
  const std::string command = "MAGICK_CONFIGURE_PATH='" + f.m_dir + "' " + kConvert + " '" + f.m_path +
                              "' null: >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = std::system(command.c_str()) == 0;
  const double convertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  CTiledImage img;
  CImageFile file;
  file.m_bShowProgress = FALSE;
  const auto t1 = std::chrono::steady_clock::now();
  file.LoadTiff(f.m_path.c_str(), &img);
  const double ownSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  if (ok && convertSeconds > 0)
    state.counters["ratio_convert"] = ownSeconds / convertSeconds;
}

} // namespace

BENCHMARK(BM_OwnReaderIntoFreshMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OwnReaderIntoReusedMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OwnReaderIntoFreshLayer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
