// Turning 10000 x 10000 layers of 8 and 24 bits by 30 degrees (nearest and
// interpolated) and by 90 degrees, each against a plain row-by-row copy of
// the same layer into a new image of its size (the reference, in the same
// run). The counter "ratio" is the turn's time over the copy's. Goals: the
// general path within 4, the quarter turns within 3.
//
// The turn and the copy each run once untimed first, so that both take their
// tiles from the tile memory's pool: otherwise whichever runs first meets
// memory new from the system, whose first touch costs more than the turn
// itself on some machines.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kSide = 10000;

template <int Bits>
struct LayerInput
{
  LayerInput()
  {
    StartBenchTileMemory();
    image.Create(kSide, kSide, Bits, 0xFFFFFF);
    const int bpp = Bits == 24 ? 3 : 1;
    std::vector<BYTE> row(static_cast<std::size_t>(kSide) * bpp);
    for (int y = 0; y < kSide; ++y)
    {
      for (std::size_t k = 0; k < row.size(); ++k)
        row[k] = static_cast<BYTE>(k * 7 + y * 3);
      image.WriteRow(row.data(), y);
    }
  }
  CTiledImage image;
};

template <int Bits>
void Turn(benchmark::State& state, double degrees, BOOL antiAlias)
{
  CTiledImage& src = BenchInput<LayerInput<Bits>>().image;
  const double r = degrees * 0.017453292519943295;
  const int bpp = Bits == 24 ? 3 : 1;
  auto turn = [&] {
    RECT b;
    CPaintContext::GetRotatedBounds(&b, r, 0, 0, kSide - 1, kSide - 1, 0, 0);
    auto dst = std::make_unique<CTiledImage>();
    dst->Create(b.right - b.left, b.bottom - b.top, Bits, 0xFFFFFF);
    if (Bits == 24)
      g_paintContext.RotateImage24(r, 0, 0, kSide - 1, kSide - 1, 0, 0, &src, dst.get(), 3 * kSide, antiAlias, -1);
    else
      g_paintContext.RotateImage8(r, 0, 0, kSide - 1, kSide - 1, 0, 0, &src, dst.get(), kSide, antiAlias, 255);
    benchmark::DoNotOptimize(dst.get());
    return true;
  };
  auto copy = [&] {
    auto dst = std::make_unique<CTiledImage>();
    dst->Create(kSide, kSide, Bits, 0xFFFFFF);
    std::vector<BYTE> row(static_cast<std::size_t>(kSide) * bpp);
    for (int y = 0; y < kSide; ++y)
    {
      src.ReadRowSpan(row.data(), y, 0, kSide);
      dst->WriteRowSpan(row.data(), y, 0, kSide);
    }
    benchmark::DoNotOptimize(dst.get());
  };
  turn();
  copy();
  RunAgainstReference(state, turn, copy);
}

void BM_Turn24Bit30Nearest(benchmark::State& state) { Turn<24>(state, 30, FALSE); }
void BM_Turn24Bit30Smooth(benchmark::State& state) { Turn<24>(state, 30, TRUE); }
void BM_Turn24Bit90(benchmark::State& state) { Turn<24>(state, 90, FALSE); }
void BM_Turn8Bit30Nearest(benchmark::State& state) { Turn<8>(state, 30, FALSE); }
void BM_Turn8Bit30Smooth(benchmark::State& state) { Turn<8>(state, 30, TRUE); }
void BM_Turn8Bit90(benchmark::State& state) { Turn<8>(state, 90, FALSE); }

BENCHMARK(BM_Turn24Bit30Nearest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Turn24Bit30Smooth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Turn24Bit90)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Turn8Bit30Nearest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Turn8Bit30Smooth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Turn8Bit90)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
