// The in-place geometry on a 24-bit 10000 x 10000 layer: Full Image mirrors
// about a horizontal and a vertical axis, flip, repeat scroll and split, each
// against a plain GetRow / PutRow walk over the same rows in the same run
// (goal: "ratio" 2 or less); and a falling-diagonal mirror of a 6000 x 6000
// square against a plain transpose of it written here (goal: 3 or less). The
// mirrors' times include their undo step, which saves what they change.
#include "adjust/Mirror.h"
#include "adjust/RepeatScroll.h"
#include "adjust/SplitImage.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "bench/support/LayerFixture.h"
#include "imaging/PaintContext.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kSize = kBenchLayerSize;
constexpr int kSquare = 6000;

// The benchmark's layer as the only layer of the active document.
template <int N>
struct Workspace
{
  Workspace() : host(&image)
  {
    StartBenchTileMemory();
    image.Create(N, N, 24, 0xFFFFFF);
    std::vector<BYTE> row(static_cast<size_t>(N) * 3);
    for (int y = 0; y < N; ++y)
    {
      for (int x = 0; x < N * 3; ++x)
        row[size_t(x)] = BYTE(x * 7 + y * 3);
      image.WriteRow(row.data(), y);
    }
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
  }
  CTiledImage image;
  COneLayerBenchHost host;
  CAppState app;
};

// Every row read and written back, as a pass over the layer at the least.
void PlainWalk(CTiledImage& image, std::vector<BYTE>& row)
{
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    image.GetRow(0, y, image.m_nWidth, row.data(), 0xFFFFFFFF);
    image.PutRow(0, y, image.m_nWidth, row.data());
  }
}

template <class Job>
void AgainstWalk(benchmark::State& state, Job&& job)
{
  auto& in = BenchInput<Workspace<kSize>>();
  SetAppState(&in.app);
  std::vector<BYTE> row(size_t(kSize) * 3);
  job(in.image); // the undo pool grows once; the timed rounds are the steady state
  RunAgainstReference(
      state,
      [&] {
        job(in.image);
        return true;
      },
      [&] { PlainWalk(in.image, row); });
  SetAppState(nullptr);
}

const MIRROROPTIONS kCopy{};

void BM_MirrorFullImageHorizontal(benchmark::State& state)
{
  AgainstWalk(state, [](CTiledImage& image) {
    MirrorHorizontal(&image, MIRROR_DOWN, RECT{0, 0, kSize, kSize}, kSize / 2, kCopy);
  });
}

void BM_MirrorFullImageVertical(benchmark::State& state)
{
  AgainstWalk(state, [](CTiledImage& image) {
    MirrorVertical(&image, MIRROR_RIGHT, RECT{0, 0, kSize, kSize}, kSize / 2, kCopy);
  });
}

void BM_Flip(benchmark::State& state)
{
  const BOOL vertical = state.range(0) != 0;
  AgainstWalk(state, [vertical](CTiledImage& image) { g_paintContext.MirrorImage(&image, vertical); });
}

void BM_RepeatScroll(benchmark::State& state)
{
  AgainstWalk(state, [](CTiledImage& image) { RepeatScrollLayer(&image, kSize / 3, TRUE); });
}

void BM_Split(benchmark::State& state)
{
  const BOOL horizontal = state.range(0) != 0;
  AgainstWalk(state, [horizontal](CTiledImage& image) {
    SPLITPARTS parts = SplitLayer(&image, kSize / 3, horizontal);
    benchmark::DoNotOptimize(parts.b.get());
  });
}

void BM_MirrorFallingDiagonal(benchmark::State& state)
{
  auto& in = BenchInput<Workspace<kSquare>>();
  SetAppState(&in.app);
  std::vector<BYTE> all(size_t(kSquare) * kSquare * 3), turned(all.size());
  const RECT square{0, 0, kSquare, kSquare};
  MirrorFallingDiagonal(&in.image, MIRROR_RIGHT, square, kCopy);
  RunAgainstReference(
      state,
      [&] {
        MirrorFallingDiagonal(&in.image, MIRROR_RIGHT, square, kCopy);
        return true;
      },
      [&] {
        // Read the square, transpose it in 64 x 64 blocks, write it back.
        const size_t stride = size_t(kSquare) * 3;
        for (int y = 0; y < kSquare; ++y)
          in.image.GetRow(0, y, kSquare, &all[y * stride], 0xFFFFFFFF);
        for (int by = 0; by < kSquare; by += 64)
          for (int bx = 0; bx < kSquare; bx += 64)
            for (int y = by; y < std::min(by + 64, kSquare); ++y)
              for (int x = bx; x < std::min(bx + 64, kSquare); ++x)
                for (int b = 0; b < 3; ++b)
                  turned[x * stride + size_t(y) * 3 + b] = all[y * stride + size_t(x) * 3 + b];
        for (int y = 0; y < kSquare; ++y)
          in.image.PutRow(0, y, kSquare, &turned[y * stride]);
      });
  SetAppState(nullptr);
}

} // namespace

BENCHMARK(BM_MirrorFullImageHorizontal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MirrorFullImageVertical)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Flip)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RepeatScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Split)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MirrorFallingDiagonal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
