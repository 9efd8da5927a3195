// The warps on a 24-bit layer of 4100 x 4100: a mesh apply over a 4000 x
// 4000 rectangle (40 x 40 cells) with every draggable point moved, and 100
// distort steps at half size 100. The reference, in the same run, is a
// plain GetRow/PutRow copy of the same pixels: the outer rectangle of the
// mesh, and each step's 201 x 201 box. The counter "ratio" is the warp's
// time over the copy's; the goal is 4 or less. The argument is the thread
// count the warps get: 0 their own choice, 1 the calling thread alone.
//
// A copy does not interpolate, and both warps must: each of their pixels is
// a bilinear blend of four source pixels in doubles. So each also runs a
// fair reference, untimed by "ratio": the same pixels resampled by a plain
// one-thread bilinear loop (the rectangle's rows read into memory, every
// destination pixel blended from a position stepped along its row, the rows
// written back). The counter "ratio_fair" is the warp's time over it.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/selection/DistortTool.h"
#include "tools/selection/MeshGrid.h"
#include "tools/selection/Warp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kLayer = 4100;

struct Layer
{
  Layer()
  {
    StartBenchTileMemory();
    image.Create(kLayer, kLayer, 24, 0xFFFFFF);
    std::vector<BYTE> row(static_cast<std::size_t>(kLayer) * 3);
    for (int y = 0; y < kLayer; ++y)
    {
      for (int x = 0; x < kLayer; ++x)
      {
        row[x * 3] = static_cast<BYTE>(x + y);
        row[x * 3 + 1] = static_cast<BYTE>(x * 3);
        row[x * 3 + 2] = static_cast<BYTE>(y * 5);
      }
      image.WriteRow(row.data(), y);
    }
  }
  CTiledImage image;
  CAppState app;
};

void CopyRect(CTiledImage& image, int left, int top, int w, int h, std::vector<BYTE>& row)
{
  row.resize(static_cast<std::size_t>(w) * 3);
  for (int y = top; y < top + h; ++y)
  {
    image.GetRow(left, y, w, row.data(), 0);
    image.PutRow(left, y, w, row.data());
  }
}

// The fair reference: the w x h rectangle at (left, top) resampled from the
// (w + 1) x (h + 1) pixels there, at positions shrunk by one pixel over the
// rectangle so that every pixel blends four.
class CPlainBilinear
{
public:
  void Resample(CTiledImage& image, int left, int top, int w, int h)
  {
    const std::size_t stride = static_cast<std::size_t>(w + 1) * 3;
    m_source.resize(stride * (h + 1));
    m_row.resize(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y <= h; ++y)
      image.GetRow(left, top + y, w + 1, m_source.data() + stride * y, 0);
    const double stepX = static_cast<double>(w - 1) / w, stepY = static_cast<double>(h - 1) / h;
    double y = 0.25;
    for (int k = 0; k < h; ++k, y += stepY)
    {
      const int yi = static_cast<int>(y);
      const double fy = y - yi;
      const BYTE* top0 = m_source.data() + stride * yi;
      double x = 0.25;
      for (int i = 0; i < w; ++i, x += stepX)
      {
        const int xi = static_cast<int>(x);
        const double fx = x - xi;
        const double w0 = (1 - fx) * (1 - fy), w1 = fx * (1 - fy), w2 = (1 - fx) * fy, w3 = fx * fy;
        const BYTE* p = top0 + static_cast<std::size_t>(xi) * 3;
        for (int c = 0; c < 3; ++c)
          m_row[static_cast<std::size_t>(i) * 3 + c] =
            static_cast<BYTE>(w0 * p[c] + w1 * p[3 + c] + w2 * p[stride + c] + w3 * p[stride + 3 + c] + 0.5);
      }
      image.PutRow(left, top + k, w, m_row.data());
    }
  }

private:
  std::vector<BYTE> m_source, m_row;
};

// Runs the warp against the copy ("ratio") and, untimed by it, against the
// fair reference ("ratio_fair").
template <class Warp, class Copy, class Fair>
void RunAgainstBoth(benchmark::State& state, Warp&& warp, Copy&& copy, Fair&& fair)
{
  using Clock = std::chrono::steady_clock;
  double fairSeconds = 0;
  const double warpSeconds = RunAgainstReference(state, warp, copy, [&] {
    const auto t0 = Clock::now();
    fair();
    fairSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  });
  if (fairSeconds > 0)
    state.counters["ratio_fair"] = warpSeconds / fairSeconds;
}

void BM_MeshApplyEveryPointMoved(benchmark::State& state)
{
  Layer& in = BenchInput<Layer>();
  SetAppState(&in.app);
  MESHGRID grid;
  if (!LayMeshGrid(in.image, {50, 50}, {4050, 4050}, 40, 40, grid))
  {
    state.SkipWithError("no grid");
    return;
  }
  // Every draggable point moves by a few pixels, well inside its cell.
  for (int r = 1; r <= grid.nRows - 2; ++r)
    for (int c = 1; c <= grid.nCols - 2; ++c)
    {
      POINT& p = grid.At(c, r);
      p.x += (c * 7 + r * 3) % 11 - 5;
      p.y += (c * 5 + r * 11) % 9 - 4;
    }
  const int L = grid.outerTopLeft.x, T = grid.outerTopLeft.y;
  const int W = grid.outerBottomRight.x - L, H = grid.outerBottomRight.y - T;
  std::vector<BYTE> row;
  CPlainBilinear fair;
  RunAgainstBoth(
    state,
    [&] {
      ApplyMeshGrid(in.image, grid, nullptr, nullptr, static_cast<int>(state.range(0)));
      return true;
    },
    [&] { CopyRect(in.image, L, T, W, H, row); }, [&] { fair.Resample(in.image, L, T, W, H); });
  SetAppState(nullptr);
}

void BM_DistortHundredSteps(benchmark::State& state)
{
  Layer& in = BenchInput<Layer>();
  SetAppState(&in.app);
  constexpr int kHalf = 100;
  std::vector<BYTE> row;
  // As in a drag, the steps share one scratch.
  DISTORTSCRATCH scratch;
  // Both walk the same 100 centres, each from {1000, 2000}.
  const auto steps = [](auto&& step) {
    POINT o = {1000, 2000};
    for (int k = 0; k < 100; ++k)
    {
      const POINT n = {o.x + 7, o.y + (k % 5) - 2};
      step(o, n);
      o = n;
    }
  };
  CPlainBilinear fair;
  RunAgainstBoth(
    state,
    [&] {
      steps([&](POINT o, POINT n) { DistortStep(in.image, o, n, kHalf, kHalf, static_cast<int>(state.range(0)), &scratch); });
      return true;
    },
    [&] {
      steps([&](POINT, POINT n) { CopyRect(in.image, n.x - kHalf, n.y - kHalf, 2 * kHalf + 1, 2 * kHalf + 1, row); });
    },
    [&] {
      steps([&](POINT, POINT n) { fair.Resample(in.image, n.x - kHalf, n.y - kHalf, 2 * kHalf + 1, 2 * kHalf + 1); });
    });
  SetAppState(nullptr);
}
} // namespace

// Each build of the 24-bit blend over the spans of a distort quarter: a
// 201 x 201 window, rows of 100 samples stepping 1.07 pixels right and
// 0.02 down, each row starting a little lower. Samples a second.
void BM_WarpBlendBuild(benchmark::State& state, WARPBLENDRUN run)
{
  constexpr int kSide = 201, kRow = 100;
  std::vector<BYTE> pixels(static_cast<std::size_t>(kSide) * kSide * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<BYTE>(i * 7 + i / 613);
  const WARPWINDOW window = {pixels.data(), kSide * 3, 1000, 2000, kSide, kSide};
  std::vector<BYTE> out(kRow * 3);
  std::int64_t samples = 0;
  for (auto _ : state)
    for (int k = 0; k < kSide - 4; ++k)
    {
      double x = 1000.3 + k * 0.05, y = 2000.1 + k * 0.97;
      samples += run(window, &x, &y, 1.07, 0.02, kRow, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}

[[maybe_unused]] const bool kBlendBuildsRegistered = [] {
  for (const WARPBLENDBUILD& build : WarpBlendBuilds())
    benchmark::RegisterBenchmark((std::string("BM_WarpBlendBuild/") + build.name).c_str(), BM_WarpBlendBuild, build.run);
  return true;
}();

BENCHMARK(BM_MeshApplyEveryPointMoved)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DistortHundredSteps)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
