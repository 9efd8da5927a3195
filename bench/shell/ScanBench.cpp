// A scan through the session and the SANE layer: a Color 8-bit picture of
// 20 x 28 cm at 300 dpi (2362 x 3307 pixels, 23 MB) from SANE's test backend,
// from loading the library to the finished 24-bit image, every row through
// the memory transfer. The reference, in the same run after each scan, is
// scanimage scanning the same device with the same settings and writing PNM
// to /dev/null: the same backend work and one plain copy of the data, plus a
// process start. "ratio" is scan time over scanimage time.
#include "bench/BenchFolder.h"
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/TiledImage.h"
#include "platform/core/SaneSource.h"
#include "shell/FrameTwainSession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// No dialogs: enabling the source shows nothing, and the event the
// benchmark offers is the source's Scan.
class CHeadlessSource : public CSaneUserInterface
{
public:
  int SelectSource(const std::vector<SANEDEVICEINFO>&, int current) override { return current; }
  bool EnableSource(CSaneSourceOptions&, void*, bool) override { return true; }
  void DisableSource() override {}
  TW_UINT16 SourceMessage(void* event) override { return event == &m_scan ? MSG_XFERREADY : MSG_NULL; }
  int m_scan = 0;
};

class CBenchSession : public CFrameTwainSession
{
public:
  CBenchSession() : CFrameTwainSession(nullptr) {}
  std::unique_ptr<CTiledImage> m_image;

protected:
  void HandOver(std::unique_ptr<CTiledImage> image) override { m_image = std::move(image); }
};

std::string WriteSaneConfig()
{
  const std::string dir = BenchFolder() + "/sane";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/dll.conf") << "test\n";
  std::ofstream(dir + "/test.conf") << "number_of_devices 1\nmode Color\ndepth 8\nresolution 300\n"
                                       "test-picture \"Color pattern\"\ngeometry_max 300\n"
                                       "tl_x 0\ntl_y 0\nbr_x 200\nbr_y 280\n";
  return dir;
}

void BM_ScanColor300Dpi(benchmark::State& state)
{
  StartBenchTileMemory();
  ::setenv("SANE_CONFIG_DIR", WriteSaneConfig().c_str(), 1);
  CHeadlessSource ui;
  CSaneUserInterface* old = SetSaneUserInterface(&ui);
  int64_t pixels = 0;
  RunAgainstReference(
    state,
    [&] {
      CBenchSession session;
      if (!session.Acquire(nullptr) || !session.ProcessEvent(&ui.m_scan) || !session.m_image)
      {
        state.SkipWithError("the scan made no image");
        return false;
      }
      pixels += static_cast<int64_t>(session.m_image->m_nWidth) * session.m_image->m_nHeight;
      return session.GetState() == 1;
    },
    [] {
      if (std::system("scanimage -d test:0 --format=pnm > /dev/null 2>&1") != 0)
        std::abort(); // without the reference there is no figure
    });
  state.counters["Mpixels"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kAvgIterations);
  SetSaneUserInterface(old);
}
BENCHMARK(BM_ScanColor300Dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
