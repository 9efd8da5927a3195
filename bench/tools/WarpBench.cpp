// The warps on a 24-bit layer of 4100 x 4100: a mesh apply over a 4000 x
// 4000 rectangle (40 x 40 cells) with every draggable point moved, and 100
// distort steps at half size 100. The reference, in the same run, is a
// plain GetRow/PutRow copy of the same pixels: the outer rectangle of the
// mesh, and each step's 201 x 201 box. The counter "ratio" is the warp's
// time over the copy's; the goal is 4 or less. The argument is the thread
// count the warps get: 0 their own choice, 1 the calling thread alone.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/selection/DistortTool.h"
#include "tools/selection/MeshGrid.h"

#include <benchmark/benchmark.h>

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
  RunAgainstReference(
    state,
    [&] {
      ApplyMeshGrid(in.image, grid, nullptr, nullptr, static_cast<int>(state.range(0)));
      return true;
    },
    [&] { CopyRect(in.image, L, T, W, H, row); });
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
  RunAgainstReference(
    state,
    [&] {
      steps([&](POINT o, POINT n) { DistortStep(in.image, o, n, kHalf, kHalf, static_cast<int>(state.range(0)), &scratch); });
      return true;
    },
    [&] {
      steps([&](POINT, POINT n) { CopyRect(in.image, n.x - kHalf, n.y - kHalf, 2 * kHalf + 1, 2 * kHalf + 1, row); });
    });
  SetAppState(nullptr);
}
} // namespace

BENCHMARK(BM_MeshApplyEveryPointMoved)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DistortHundredSteps)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
