// The layer's own tiled format (.zuf) and the TIFF writer on a 24-bit 20000 x
// 20000 layer (1.2 GB of pixels), in MB/s of pixels, each against libtiff
// doing the same job in the same process; the counter "ratio" is our time
// over libtiff's (1.2: 20 % slower):
//  - a .zuf copy of the layer against libtiff writing the layer's rows as
//    uncompressed strips (TIFFWriteEncodedStrip);
//  - binding a layer to its .zuf (directory and tile table only) against
//    libtiff opening the layer's TIFF (its directory only);
//  - binding and bringing every tile in against libtiff reading every strip
//    of the layer's TIFF into memory;
//  - the own TIFF writer against libtiff writing the same strips.
// The own TIFF reader has its benchmarks in TiffReadBench.cpp.
#include "bench/ReferenceTiming.h"
#include "bench/fileio/BenchDesign.h"
#include "fileio/ImageFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kSide = 20000;
constexpr std::int64_t kRowBytes = std::int64_t(kSide) * 3;
constexpr std::int64_t kPixelBytes = kRowBytes * kSide;

// One layer and its files, made once for all benchmarks of this file.
class CLayerFiles : public CBenchFolder
{
public:
  CLayerFiles() : CBenchFolder("zuf")
  {
    m_image = std::make_unique<CTiledImage>();
    m_image->AllocateTiles(kSide, kSide, 24, 4, 0, 0);
    std::vector<BYTE> row(static_cast<std::size_t>(kRowBytes));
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

// libtiff writes the layer's rows (red, green, blue) as uncompressed strips
// of the own writer's size.
bool LibtiffWriteLayer(CTiledImage& image, const std::string& path)
{
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif)
    return false;
  const uint32_t rowsPerStrip = std::max<uint32_t>(1, 30720 / kRowBytes);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kSide));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kSide));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  std::vector<BYTE> strip(static_cast<std::size_t>(kRowBytes * rowsPerStrip));
  bool ok = true;
  for (int y = 0, s = 0; y < kSide && ok; y += static_cast<int>(rowsPerStrip), ++s)
  {
    const int rows = std::min<int>(static_cast<int>(rowsPerStrip), kSide - y);
    for (int r = 0; r < rows; ++r)
    {
      BYTE* row = strip.data() + r * kRowBytes;
      image.ReadRow(row, y + r);
      for (int x = 0; x < kSide; ++x)
        std::swap(row[3 * x], row[3 * x + 2]);
    }
    ok = TIFFWriteEncodedStrip(tif, static_cast<uint32_t>(s), strip.data(), rows * kRowBytes) >= 0;
  }
  TIFFClose(tif);
  return ok;
}

// A copy to a new file: every tile written, then the table and directory.
void BM_ZufSave(benchmark::State& state)
{
  CLayerFiles& f = Files();
  RunAgainstReference(
    state,
    [&] {
      CImageFile().SaveZuf(f.Path("save.zuf").c_str(), f.m_image.get(), 2);
      return true;
    },
    [&] {
      if (!LibtiffWriteLayer(*f.m_image, f.Path("libtiff-save.tif")))
        state.SkipWithError("libtiff failed");
    });
  Finish(state, f.Path("save.zuf"));
}

// Binding a layer to its file reads the directory and the tile table only.
void BM_ZufOpen(benchmark::State& state)
{
  CLayerFiles& f = Files();
  RunAgainstReference(
    state,
    [&] {
      CTiledImage img;
      img.LoadFile(f.Path("layer.zuf").c_str());
      benchmark::DoNotOptimize(img.m_nWidth);
      return true;
    },
    [&] {
      TIFF* tif = TiffOpenReadOnly(f.Path("layer.tif").c_str(), "r");
      if (!tif)
        state.SkipWithError("libtiff failed");
      else
        TIFFClose(tif);
    });
}

// Binding, then bringing every tile in.
void BM_ZufLoad(benchmark::State& state)
{
  CLayerFiles& f = Files();
  RunAgainstReference(
    state,
    [&] {
      CTiledImage img;
      img.LoadFile(f.Path("layer.zuf").c_str());
      for (int i = 0, n = img.GetTileCount(); i < n; ++i)
        benchmark::DoNotOptimize(img.GetTileData(img.GetTile(i)));
      return true;
    },
    [&] {
      std::unique_ptr<BYTE[]> memory(new BYTE[kPixelBytes]);
      if (!LibtiffReadStrips(f.Path("layer.tif"), memory.get(), kPixelBytes))
        state.SkipWithError("libtiff failed");
      benchmark::DoNotOptimize(memory[kPixelBytes - 1]);
    });
  Finish(state, f.Path("layer.zuf"));
}

void BM_TiffWrite(benchmark::State& state)
{
  CLayerFiles& f = Files();
  RunAgainstReference(
    state,
    [&] {
      CImageFile file;
      file.m_bShowProgress = FALSE;
      file.SaveTiff(f.Path("write.tif").c_str(), f.m_image.get(), 1);
      return true;
    },
    [&] {
      if (!LibtiffWriteLayer(*f.m_image, f.Path("libtiff-write.tif")))
        state.SkipWithError("libtiff failed");
    });
  Finish(state, f.Path("write.tif"));
}

} // namespace

BENCHMARK(BM_ZufSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ZufOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ZufLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_TiffWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
