// The colour-managed TIFF load on a 10000 x 10000 CMYK file carrying its
// profile (made by tificc from an sRGB design with the default CMYK profile),
// loaded into a layer as sRGB, against tificc converting the same file to
// sRGB in the same run. The counter "ratio" is the load's time over tificc's
// (1.5 means 50 % slower; tificc also writes its output file, the load fills
// the layer's tiles). Goal: at most 1.5.
#include "bench/fileio/BenchDesign.h"
#include "fileio/IccTiffReader.h"
#include "tests/support/SourceTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 10000;
const char* const kTificc = "/usr/bin/tificc";

// The program's default CMYK profile from the source tree.
std::string CmykProfile()
{
  return ShippedResource("profile/output/DefaultCMYK.icm");
}

class CCmykFile : public CBenchFolder
{
public:
  CCmykFile() : CBenchFolder("icctiff")
  {
    const std::string rgb = Path("design.tif");
    m_path = Path("cmyk.tif");
    m_out = Path("tificc-out.tif");
    WriteWovenCheckTiff(rgb, kSide);
    m_ok = ::access(kTificc, X_OK) == 0 &&
           std::system((std::string(kTificc) + " -o '" + CmykProfile() + "' -e '" + rgb + "' '" + m_path +
                        "' >/dev/null 2>&1")
                         .c_str()) == 0;
    std::remove(rgb.c_str());
  }
  std::string m_path, m_out;
  bool m_ok = false;
};

CCmykFile& File()
{
  static CCmykFile file;
  return file;
}

void BM_ColorManagedLoadAgainstTificc(benchmark::State& state)
{
  CCmykFile& f = File();
  if (!f.m_ok)
  {
    state.SkipWithError("tificc is missing or failed (scripts/deps.sh installs liblcms2-utils)");
    return;
  }
  using Clock = std::chrono::steady_clock;
  const std::string command = std::string(kTificc) + " -o '*sRGB' '" + f.m_path + "' '" + f.m_out + "' >/dev/null 2>&1";
  double own = 0, reference = 0;
  bool ownFirst = true;
  for (auto _ : state)
  {
    auto load = [&] {
      WarmFile(f.m_path);
      const auto t0 = Clock::now();
      CTiledImage img;
      CIccTiffReader reader;
      reader.m_bShowProgress = FALSE;
      int w = 0, h = 0;
      reader.LoadImage(f.m_path.c_str(), &img, &w, &h);
      benchmark::DoNotOptimize(img.m_nWidth);
      return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto tificc = [&] {
      WarmFile(f.m_path);
      const auto t0 = Clock::now();
      const bool ok = std::system(command.c_str()) == 0;
      const double s = std::chrono::duration<double>(Clock::now() - t0).count();
      std::remove(f.m_out.c_str());
      return ok ? s : 0.0;
    };
    double a, b;
    if (ownFirst)
    {
      a = load();
      b = tificc();
    }
    else
    {
      b = tificc();
      a = load();
    }
    ownFirst = !ownFirst;
    state.SetIterationTime(a);
    own += a;
    reference += b;
  }
  if (reference > 0)
    state.counters["ratio"] = own / reference;
  state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide * 4);
}

} // namespace

BENCHMARK(BM_ColorManagedLoadAgainstTificc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
