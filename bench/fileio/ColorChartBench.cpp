// A colour-block chart page of 254 blocks at 600 dpi (127 rows of 2 blocks of
// 10 x 5 mm with their labels, about 700 x 36000 pixels) made from its .CCI
// file and saved as .zus, against saving the same image alone (the chart
// read back from the first run, with its ink table) in the same iteration.
// The counter "ratio" is the whole page over the save; the goal is 2 at most.
#include "bench/ReferenceTiming.h"
#include "bench/fileio/BenchDesign.h"
#include "color/ColorBlockInfo.h"
#include "color/ColorChart.h"
#include "fileio/ColorChartFile.h"
#include "fileio/ImageFile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

class CChartFiles : public CBenchFolder
{
public:
  CChartFiles() : CBenchFolder("chart")
  {
    InstallColorChartWriter();
    std::ofstream cci(Path("page.cci"));
    cci << "DUVODERE COLOR BLOCK INFOMATION FILE\n[OPTION]\nNDPI=600\nNBLOCKWIDTH=10\nNBLOCKHEIGHT=5\n"
           "NBLOCKFONTHEIGHT=3\nNTITLEFONTHEIGHT=8\n[/OPTION]\n[PAGE] 1\nSTRPAGETITLE=BENCH PAGE\nNROW=127\nNCOL=2\n";
    for (int r = 1; r <= 127; ++r)
      for (int c = 1; c <= 2; ++c)
        cci << "VALUE " << r << " " << c << " " << (r * 7) % 101 << " " << (r * 13) % 101 << " " << c * 20 << " "
            << r % 11 << " C" << (r * 7) % 101 << "M" << (r * 13) % 101 << "Y" << c * 20 << "\n";
    cci << "[/PAGE]\n";
    cci.close();
    m_cci = Path("page.cci");
    // The reference image: the chart as the page makes it, read back.
    CColorBlockInfoFile reader;
    reader.Load(m_cci);
    CImageFile file;
    m_image = std::make_unique<CTiledImage>();
    file.Load(reader.GetGeneratedFiles().at(0).c_str(), m_image.get(), 0);
    m_table.bPresent = TRUE;
    std::memcpy(m_table.aChannels, file.m_InkChannels, sizeof m_table.aChannels);
    std::memcpy(m_table.aEntries, file.m_InkTable, sizeof m_table.aEntries);
  }
  ~CChartFiles() { m_image.reset(); }

  std::string m_cci;
  std::unique_ptr<CTiledImage> m_image;
  CHARTINKTABLE m_table;
};

CChartFiles& Files()
{
  static CChartFiles files;
  return files;
}

void BM_ChartPage254Blocks600Dpi(benchmark::State& state)
{
  CChartFiles& f = Files();
  state.counters["pixels"] = static_cast<double>(f.m_image->m_nWidth) * f.m_image->m_nHeight;
  RunAgainstReference(
    state,
    [&] {
      CColorBlockInfoFile reader;
      reader.Load(f.m_cci);
      if (reader.GetGeneratedFiles().size() != 1)
      {
        state.SkipWithError("the page made no chart");
        return false;
      }
      return true;
    },
    [&] { WriteColorChartFile(f.Path("alone.zus").c_str(), f.m_image.get(), f.m_table); });
}
BENCHMARK(BM_ChartPage254Blocks600Dpi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
