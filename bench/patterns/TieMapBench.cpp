// The tie map of a 2000 x 2000 pattern at f = 4 (an 8000 x 8000 map plus
// margins, 1 bit) from a 1500 x 1100 1-bit picture, each against writing as
// many rows of the same width through the same TIFF writer without mapping,
// in the same run.
//
// TieMapGeneral: methods at 30, 45 and 120 degrees through the general
// rotation, a solid colour, a colour nobody takes, trade mark, hint and
// coverage labels and crosses. TieMapSmooth: the same pattern through the
// smooth mapping (45, 135 and 225 degrees). Goal: the general map within 3x.
// TieMapGeneralPlainPicture: the general map of a picture of random bits
// only in one rectangle and plain elsewhere, whose plain parts the map fills
// in groups.
// The rows are built on threads and written in order by the calling thread,
// so on a loaded machine the ratio follows the cores to be had.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "fileio/ImageFile.h"
#include "imaging/PaintContext.h"
#include "patterns/TieArrange.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPatternSide = 2000;
constexpr int kFactor = 4;

TIEBITMAP Filled(int w, int h)
{
  TIEBITMAP b;
  b.nWidth = w;
  b.nHeight = h;
  b.bits.assign(static_cast<std::size_t>(b.RowBytes()) * h, 0x5A);
  return b;
}

struct TieInput
{
  TieInput()
  {
    StartBenchTileMemory();
    folder = (std::filesystem::temp_directory_path() / "orvo-tie-bench").string();
    std::filesystem::create_directories(folder);
    // Cells of 100 x 100 pattern pixels in colours 1..5: three methods, one
    // solid colour, one nobody takes.
    pattern.Create(kPatternSide, kPatternSide, 8, 0xFFFFFF);
    std::vector<BYTE> row(kPatternSide);
    for (int y = 0; y < kPatternSide; ++y)
    {
      for (int x = 0; x < kPatternSide; ++x)
        row[x] = static_cast<BYTE>(1 + (x / 100 + y / 100 * 3) % 5);
      pattern.WriteRow(row.data(), y);
    }
    std::mt19937 random(7);
    picture.resize(static_cast<std::size_t>((1500 + 7) / 8) * 1100);
    for (BYTE& b : picture)
      b = static_cast<BYTE>(random());
    // A picture plain in large parts, as a logo on a clear ground: set
    // rectangles, one of them of noise.
    plainPicture.assign(picture.size(), 0);
    const int rects[4][4] = {{100, 100, 500, 300}, {700, 150, 1400, 500}, {200, 600, 900, 1000}, {1000, 700, 1300, 900}};
    for (int k = 0; k < 4; ++k)
      for (int y = rects[k][1]; y < rects[k][3]; ++y)
        for (int x = rects[k][0]; x < rects[k][2]; ++x)
          if (k < 3 || (random() & 1))
            plainPicture[static_cast<std::size_t>(y) * ((1500 + 7) / 8) + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    CPaintContext& pc = g_paintContext;
    const TIEBITMAP cross = Filled(200, 200);
    pc.m_pCrossBits = std::make_unique<BYTE[]>(cross.bits.size());
    std::copy(cross.bits.begin(), cross.bits.end(), pc.m_pCrossBits.get());
    pc.m_nCrossWidth = pc.m_nCrossHeight = 200;
    const TIEBITMAP logo = Filled(240, 600);
    pc.m_pLogoBits = std::make_unique<BYTE[]>(logo.bits.size());
    std::copy(logo.bits.begin(), logo.bits.end(), pc.m_pLogoBits.get());
    pc.m_nLogoWidth = 240;
    pc.m_nLogoHeight = 600;
  }
  ~TieInput()
  {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string folder;
  CTiledImage pattern;
  std::vector<BYTE> picture;
  std::vector<BYTE> plainPicture;
};

// A model as PrepareArrangement leaves it, over the shared pattern.
void Prepare(CTieArrangeDlg& dlg, TieInput& in, bool smooth, bool plain)
{
  dlg.m_strDestFile = in.folder + "/map.tif";
  dlg.m_nPictureWidth = 1500;
  dlg.m_nPictureHeight = 1100;
  dlg.m_nPictureDpi = 600;
  dlg.m_nPictureBits = 1;
  dlg.m_nPictureStride = (1500 + 7) / 8;
  dlg.m_picture = plain ? in.plainPicture : in.picture;
  dlg.m_pPattern.reset(new CTiledImage(in.pattern));
  dlg.m_nPatternWidth = dlg.m_nPatternHeight = kPatternSide;
  dlg.m_nPatternDpi = 150;
  dlg.m_nFactor = kFactor;
  dlg.m_nMapWidth = dlg.m_nMapHeight = kPatternSide * kFactor;
  dlg.m_bSmooth = smooth;
  dlg.m_bRepeat = TRUE;
  const double angles[3] = {smooth ? 45.0 : 30.0, smooth ? 135.0 : 45.0, smooth ? 225.0 : 120.0};
  for (int k = 0; k < 3; ++k)
    dlg.m_list.Insert({1 + k, angles[k], 100 * k, 50, 300, 700});
  dlg.SetSolidColorText("4");
  dlg.m_bTradeMark = TRUE;
  dlg.m_bCross = TRUE;
  dlg.m_labels[TIE_LABEL_HINT].bPresent = true;
  dlg.m_labels[TIE_LABEL_HINT].source = Filled(200, 1800);
  dlg.m_labels[TIE_LABEL_COVERAGE].bPresent = true;
  dlg.m_labels[TIE_LABEL_COVERAGE].source = Filled(200, 1200);
  dlg.LayoutMarks();
}

// The same rows through the same writer, built by nobody.
void WritePlainRows(const std::string& path, int width, int height)
{
  CImageFile file;
  file.m_nWidth = width;
  file.m_nHeight = height;
  file.m_nBits = 1;
  file.m_nDpi = 600;
  file.m_nCompression = 1;
  file.BeginTiffWrite(path.c_str());
  const std::vector<BYTE> row(static_cast<std::size_t>((width + 7) / 8) + 8, 0x5A);
  for (int y = 0; y < height; ++y)
    file.WriteTiffRow(row.data());
  file.EndTiffWrite();
}

void Run(benchmark::State& state, bool smooth, bool plain = false)
{
  TieInput& in = BenchInput<TieInput>();
  CTieArrangeDlg dlg;
  Prepare(dlg, in, smooth, plain);
  dlg.m_nThreads = static_cast<int>(state.range(0));
  const std::string reference = in.folder + "/plain.tif";
  RunAgainstReference(
    state,
    [&] {
      smooth ? dlg.WriteSmoothMapFile() : dlg.WriteMapFile();
      return true;
    },
    [&] { WritePlainRows(reference, dlg.m_nOutWidth, dlg.m_nOutHeight); });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * dlg.m_nOutWidth / 8 * dlg.m_nOutHeight);
}

void TieMapGeneral(benchmark::State& state)
{
  Run(state, false);
}

void TieMapSmooth(benchmark::State& state)
{
  Run(state, true);
}

void TieMapGeneralPlainPicture(benchmark::State& state)
{
  Run(state, false, true);
}

} // namespace

// Argument: threads, 0 for one per processor (as Arrange builds maps); 1
// shows the row builders alone.
BENCHMARK(TieMapGeneral)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TieMapSmooth)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TieMapGeneralPlainPicture)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
