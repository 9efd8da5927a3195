// Masking run lists. BuildRuns: the band of a smooth horizontal line across a
// 16000 x 8000 layer (stamping the line and its copy with a pen of 5, the
// seed search, the two traces and the painting between them), against one
// TraceSameColor of a 1-bit image of the same size holding the same band.
// Cut: Create New Image of a 10000 x 10000 8-bit layer with both lists,
// against a plain walk over the same rows (GetRow of the layer, PutRow into a
// new layer). The counter "ratio" is the job's time over the reference's.
// Goal: within 2 for both.
#include "adjust/MaskingCut.h"
#include "adjust/MaskingLine.h"
#include "adjust/MaskingRuns.h"
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct BuildInput
{
  BuildInput()
  {
    StartBenchTileMemory();
    SetAppState(&app);
    app.m_bSquareTip = FALSE;
    for (POINT p : {POINT{0, 2000}, POINT{4000, 2600}, POINT{8000, 1500}, POINT{12000, 2300}, POINT{15500, 2050}})
      line.AddPoint(p);
    pixels = RasterizeMaskingLine(line, MASKING_HORIZONTAL, 16000, 8000);
    build.nWidth = 16000;
    build.nHeight = 8000;
    build.nPenWidth = 5;
    build.rcBoundary = {0, 0, 15999, 0};
    SetBoundaryFromLine(build.rcBoundary, pixels, MASKING_HORIZONTAL, 16000, 8000, 0);
    // The reference image: the band the build gives, as value 1.
    BOOL seed = FALSE;
    const std::vector<SCANRUN> runs = BuildMaskRuns(pixels, build, &seed);
    const RECT& b = build.rcBoundary;
    band.Create(b.right + 1 - b.left, b.bottom + 1 - b.top, 1, 0);
    for (const SCANRUN& r : runs)
      band.FillRowSpan(1, MaskRunY(r) - b.top, MaskRunX(r) - b.left, MaskRunLength(r));
    seedX = MaskRunX(runs[runs.size() / 2]) - b.left;
    seedY = MaskRunY(runs[runs.size() / 2]) - b.top;
  }
  ~BuildInput() { SetAppState(nullptr); }
  CAppState app;
  MASKINGLINE line;
  std::vector<POINT> pixels;
  MASKBUILD build;
  CTiledImage band;
  int seedX = 0, seedY = 0;
};

void BM_BuildRuns(benchmark::State& state)
{
  BuildInput& in = BenchInput<BuildInput>();
  auto job = [&] {
    BOOL seed = FALSE;
    std::vector<SCANRUN> runs = BuildMaskRuns(in.pixels, in.build, &seed);
    if (!seed || runs.empty())
    {
      state.SkipWithError("no band");
      return false;
    }
    benchmark::DoNotOptimize(runs.data());
    return true;
  };
  auto trace = [&] {
    CRegionTracer tracer;
    RECT box;
    tracer.TraceSameColor(&box, &in.band, in.seedX, in.seedY);
    benchmark::DoNotOptimize(tracer.m_pRunStart);
  };
  RunAgainstReference(state, job, trace);
}

constexpr int kSide = 10000;

struct CutInput
{
  CutInput()
  {
    StartBenchTileMemory();
    layer.Create(kSide, kSide, 8, 0xFF);
    layer.m_nRepeatType = 1;
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      for (int x = 0; x < kSide; ++x)
        row[x] = static_cast<BYTE>((x / 97 + y / 89 * 7) % 100);
      layer.WriteRow(row.data(), y);
    }
    // A band between two waves across, and one between two waves down.
    std::vector<SCANRUN> hor, ver;
    for (int y = 0; y < kSide; ++y)
    {
      const int left = 1000 + static_cast<int>(600 * std::sin(y / 700.0));
      ver.push_back(MakeMaskRun(left, y, 8000));
      if (y % 3 != 0)
        hor.push_back(MakeMaskRun(0, y, kSide));
      else
      {
        hor.push_back(MakeMaskRun(0, y, 4000));
        hor.push_back(MakeMaskRun(5000, y, 5000));
      }
    }
    SetMaskRuns(&layer, 0, hor);
    SetMaskRuns(&layer, 1, ver);
  }
  CTiledImage layer;
};

void BM_CutBothLists(benchmark::State& state)
{
  CutInput& in = BenchInput<CutInput>();
  auto job = [&] {
    std::unique_ptr<CTiledImage> cut = CreateMaskingCutImage(&in.layer, {0, 0, kSide - 1, kSide - 1}, 3, 7);
    benchmark::DoNotOptimize(cut.get());
    return cut != nullptr;
  };
  auto walk = [&] {
    auto dst = std::make_unique<CTiledImage>();
    dst->Create(kSide, kSide, 8, 0);
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      in.layer.GetRow(0, y, kSide, row.data(), 0xFF);
      dst->PutRow(0, y, kSide, row.data());
    }
    benchmark::DoNotOptimize(dst.get());
  };
  job();
  walk();
  RunAgainstReference(state, job, walk);
}

BENCHMARK(BM_BuildRuns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_CutBothLists)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
} // namespace
