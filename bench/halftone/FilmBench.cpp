// Film generators against plain work on the same data in the same run
// (counter `ratio`: the job's time over the reference's).
//
// - Trans: an 8-bit 6000 x 6000 colour-set design, repeated 2 x 2 with
//   masking and Smooth, written as a 1-bit TIFF; the reference packs the
//   design's rows with PackColorMask1 and writes as many 1-bit rows of the
//   film's width with the TIFF writer, on one thread. Goal: ratio within 2.
//   The generator packs, doubles and smooths on the usable processors (the
//   smoothing tiles apart, one a thread) and builds the film's rows on a
//   thread beside the writing one, so the ratio compares a job that uses
//   several cores with a single-threaded reference: it says how far the
//   generator is from the plain packing and writing a user waits for, not
//   how much work each does.
// - Catalogue: two 1-bit 20000 x 20000 films at 300 and 400 dpi combined at
//   1200 dpi; the reference reads both films and writes an output of the same
//   size plainly (no widening, no combining). Goal: ratio within 1.5.
// - Smoothing alone: both passes over a 4000 x 4000 doubled block as the
//   pipeline runs them (the column pass on the transposed block); counter
//   `MP/s` in megapixels of the doubled block per second, against one pass
//   that only reads every byte.
// The smoothing walks bands on as many threads as the process may run on
// (one per usable processor, up to 8); pin the program (taskset) to compare
// on a given number of cores.
#include "bench/BenchFolder.h"
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "fileio/ImageFile.h"
#include "halftone/BitSmooth.h"
#include "halftone/FilmCatalogue.h"
#include "halftone/FilmTrans.h"
#include "imaging/ColorIndexOps.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kDesign = 6000;

// A colour-set design of four colours in shapes with diagonal edges, so that
// smoothing has steps to work on.
std::unique_ptr<CTiledImage> MakeDesign()
{
  StartBenchTileMemory();
  auto image = std::make_unique<CTiledImage>();
  image->Create(kDesign, kDesign, 8, 255);
  image->m_nRepeatType = 1;
  image->m_nSepType = 1;
  image->m_nSepColors = 4;
  for (int j = 0; j < 4; ++j)
    image->m_aSepRange[j] = SEPRANGE{10 + j, 1};
  std::vector<BYTE> row(kDesign);
  for (int y = 0; y < kDesign; ++y)
  {
    for (int x = 0; x < kDesign; ++x)
    {
      const int cell = ((x + y / 3) / 150 + (y - x / 5 + kDesign) / 170) % 5;
      row[x] = cell == 4 ? 255 : static_cast<BYTE>(10 + cell);
    }
    image->WriteRow(row.data(), y);
  }
  // Both run lists cover the whole design: a masked unit of its full size.
  for (int list = 0; list < 2; ++list)
  {
    image->m_nMaskRuns[list] = kDesign;
    image->m_pMaskRuns[list] = std::make_unique<SCANRUN[]>(kDesign);
    for (int y = 0; y < kDesign; ++y)
      image->m_pMaskRuns[list][y] = SCANRUN{0, y, kDesign};
  }
  return image;
}

void BM_TransToTiff(benchmark::State& state)
{
  static const auto design = MakeDesign();
  const std::string dest = BenchFolder() + "/film.tif";
  const std::string plain = BenchFolder() + "/plain.tif";
  int filmW = 0, filmH = 0;
  RunAgainstReference(
      state,
      [&] {
        CTransDlg dlg;
        dlg.SetDocumentSource(design.get());
        dlg.m_anColorState[0] = dlg.m_anColorState[2] = 1;
        dlg.m_nOperateMode = FILM_REPEAT_MASK;
        dlg.m_nMaskModeLR = dlg.m_nMaskModeTD = MASK_WHITE;
        dlg.m_dTimesX = dlg.m_dTimesY = 2;
        dlg.m_bSmooth = TRUE;
        dlg.m_bDestFile = TRUE;
        dlg.m_strDestFile = dest;
        dlg.Run([] { return true; }, nullptr);
        filmW = dlg.m_nTotalWidth;
        filmH = dlg.m_nTotalHeight;
        return true;
      },
      [&] {
        std::vector<BYTE> bytes(kDesign), bits((kDesign + 7) / 8);
        const BYTE list[] = {10, 12};
        for (int y = 0; y < kDesign; ++y)
        {
          design->ReadRow(bytes.data(), y);
          PackColorMask1(bits.data(), bytes.data(), kDesign, list, 2);
          benchmark::DoNotOptimize(bits.data());
        }
        CImageFile file;
        file.m_bShowProgress = FALSE;
        file.m_nWidth = filmW;
        file.m_nHeight = filmH;
        file.m_nBits = 1;
        file.m_nCompression = 1;
        file.BeginTiffWrite(plain.c_str());
        std::vector<BYTE> row((filmW + 7) / 8, 0x5A);
        for (int y = 0; y < filmH; ++y)
          file.WriteTiffRow(row.data());
        file.EndTiffWrite();
      });
  state.counters["film_MP"] = static_cast<double>(filmW) * filmH / 1e6;
}
BENCHMARK(BM_TransToTiff)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void WriteFilm(const std::string& path, int side, int dpi)
{
  CImageFile file;
  file.m_bShowProgress = FALSE;
  file.m_nWidth = file.m_nHeight = side;
  file.m_nBits = 1;
  file.m_nDpi = dpi;
  file.m_nCompression = 1;
  file.BeginTiffWrite(path.c_str());
  std::vector<BYTE> row((side + 7) / 8);
  for (int y = 0; y < side; ++y)
  {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<BYTE>(((i / 40 + y / 300) % 3 == 0) ? 0xFF : (i * 7 + y) % 5 == 0 ? 0x3C : 0x00);
    file.WriteTiffRow(row.data());
  }
  file.EndTiffWrite();
}

void BM_Catalogue(benchmark::State& state)
{
  const int side = static_cast<int>(state.range(0));
  const std::string a = BenchFolder() + "/a.tif", b = BenchFolder() + "/b.tif";
  const std::string out = BenchFolder() + "/catalogue.tif", plain = BenchFolder() + "/plain.tif";
  WriteFilm(a, side, 300);
  WriteFilm(b, side, 400);
  int outW = 0, outH = 0;
  RunAgainstReference(
      state,
      [&] {
        CFilmCatalogueDlg dlg;
        dlg.m_strSource1 = a;
        dlg.m_strSource2 = b;
        dlg.m_strDestFile = out;
        dlg.m_nOperator = 1;
        dlg.Ok();
        outW = dlg.m_nOutWidth;
        outH = dlg.m_nOutHeight;
        return true;
      },
      [&] {
        CImageFile r1, r2, w;
        for (CImageFile* f : {&r1, &r2, &w})
          f->m_bShowProgress = FALSE;
        r1.OpenTiffForRead(a.c_str(), TRUE);
        r2.OpenTiffForRead(b.c_str(), TRUE);
        w.m_nWidth = outW;
        w.m_nHeight = outH;
        w.m_nBits = 1;
        w.m_nDpi = 1200;
        w.m_nCompression = 1;
        w.BeginTiffWrite(plain.c_str());
        std::vector<BYTE> in((side + 7) / 8), row((outW + 7) / 8);
        for (int y = 0; y < side; ++y)
        {
          r1.ReadTiffRow(in.data());
          r2.ReadTiffRow(in.data());
        }
        for (int y = 0; y < outH; ++y)
        {
          row[y % row.size()] ^= 1;
          w.WriteTiffRow(row.data());
        }
        w.EndTiffWrite();
        r1.FinishRead();
        r2.FinishRead();
      });
  state.counters["out_MP"] = static_cast<double>(outW) * outH / 1e6;
  std::error_code ec;
  for (const std::string& p : {a, b, out, plain})
    std::filesystem::remove(p, ec);
}
BENCHMARK(BM_Catalogue)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SmoothBlock(benchmark::State& state)
{
  constexpr int kBlocks = 2000, kStride = 2 * kBlocks / 8;
  std::vector<BYTE> picture(static_cast<size_t>(kStride) * 2 * kBlocks);
  for (int y = 0; y < kBlocks; ++y)
    for (int i = 0; i < kBlocks; ++i)
      if (((i + y / 3) / 37 + (y + 2 * kBlocks - i / 4) / 41) % 3 == 0)
        for (int dy = 0; dy < 2; ++dy)
          picture[(2 * y + dy) * kStride + (2 * i) / 8] |= static_cast<BYTE>(0xC0 >> ((2 * i) & 7));
  std::vector<BYTE> work(picture.size()), scratch(picture.size());
  RunAgainstReference(
      state,
      [&] {
        std::memcpy(work.data(), picture.data(), picture.size());
        SmoothBitsWithScratch(work.data(), scratch.data(), kBlocks, kBlocks);
        benchmark::DoNotOptimize(work.data());
        return true;
      },
      [&] {
        unsigned sum = 0;
        for (BYTE v : picture)
          sum += v;
        benchmark::DoNotOptimize(sum);
      });
  state.counters["MP/s"] = benchmark::Counter(4.0 * kBlocks * kBlocks / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmoothBlock)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
