// The layer's own tiled format (.zuf) and the TIFF writer and own strip
// reader on a 24-bit 20000 x 20000 layer (1.2 GB of pixels), in MB/s of
// pixels. libtiff's tiffcp copying the same uncompressed TIFF (reading and
// writing every strip) runs in the same process as the reference: a TIFF
// write plus a TIFF read of ours does the work of one tiffcp copy.
#include "fileio/ImageFile.h"
#include "imaging/TileMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include "bench/fileio/BenchDesign.h"

#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 20000;
constexpr std::int64_t kPixelBytes = std::int64_t(kSide) * kSide * 3;
const char* const kTiffCp = "/usr/bin/tiffcp";

// One layer and its files, made once for all benchmarks of this file.
class CLayerFiles : public CBenchFolder
{
public:
  CLayerFiles() : CBenchFolder("orvo-bench-zuf")
  {
    m_image = std::make_unique<CTiledImage>();
    m_image->AllocateTiles(kSide, kSide, 24, 4, 0, 0);
    std::vector<BYTE> row(static_cast<std::size_t>(kSide) * 3);
    for (int y = 0; y < kSide; ++y)
    {
      WovenCheckRow(y, kSide, row.data());
      m_image->WriteRow(row.data(), y);
    }
    CImageFile tif;
    tif.m_bShowProgress = FALSE;
    tif.SaveTiff(Path("layer.tif").c_str(), m_image.get(), 1);
    CImageFile().SaveZuf(Path("layer.zuf").c_str(), m_image.get(), 2);
  }
  ~CLayerFiles() { m_image.reset(); }

  std::unique_ptr<CTiledImage> m_image;
};

CLayerFiles& Files()
{
  static CLayerFiles files;
  return files;
}

void Finish(benchmark::State& state, const std::string& file)
{
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
  std::error_code ec;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file, ec)) / 1e6;
}

// A copy to a new file: every tile written, then the table and directory.
void BM_ZufSave(benchmark::State& state)
{
  CLayerFiles& f = Files();
  for (auto _ : state)
    CImageFile().SaveZuf(f.Path("save.zuf").c_str(), f.m_image.get(), 2);
  Finish(state, f.Path("save.zuf"));
}

// Binding a layer to its file reads the directory and the tile table only.
void BM_ZufOpen(benchmark::State& state)
{
  CLayerFiles& f = Files();
  for (auto _ : state)
  {
    CTiledImage img;
    img.LoadFile(f.Path("layer.zuf").c_str());
    benchmark::DoNotOptimize(img.m_nWidth);
  }
}

// Binding, then bringing every tile in.
void BM_ZufLoad(benchmark::State& state)
{
  CLayerFiles& f = Files();
  for (auto _ : state)
  {
    CTiledImage img;
    img.LoadFile(f.Path("layer.zuf").c_str());
    for (int i = 0, n = img.GetTileCount(); i < n; ++i)
      benchmark::DoNotOptimize(img.GetTileData(img.GetTile(i)));
  }
  Finish(state, f.Path("layer.zuf"));
}

void BM_TiffWrite(benchmark::State& state)
{
  CLayerFiles& f = Files();
  for (auto _ : state)
  {
    CImageFile file;
    file.SaveTiff(f.Path("write.tif").c_str(), f.m_image.get(), 1);
  }
  Finish(state, f.Path("write.tif"));
}

void BM_TiffRead(benchmark::State& state)
{
  CLayerFiles& f = Files();
  for (auto _ : state)
  {
    CTiledImage img;
    CImageFile file;
    file.m_bShowProgress = FALSE;
    file.LoadTiff(f.Path("layer.tif").c_str(), &img);
    benchmark::DoNotOptimize(img.m_nWidth);
  }
  Finish(state, f.Path("layer.tif"));
}

// The reference: libtiff reads every strip of the same file and writes it
// to a new one.
void BM_TiffcpCopy(benchmark::State& state)
{
  CLayerFiles& f = Files();
  if (::access(kTiffCp, X_OK) != 0)
  {
    state.SkipWithError("tiffcp is missing");
    return;
  }
  std::string command = std::string(kTiffCp) + " -c none '" + f.Path("layer.tif") + "' '" + f.Path("copy.tif") +
                        "' >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0)
    {
      state.SkipWithError("tiffcp failed");
      return;
    }
  Finish(state, f.Path("copy.tif"));
}

} // namespace

BENCHMARK(BM_ZufSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ZufOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZufLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TiffWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TiffRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TiffcpCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
