// Whole-image turns of an 8-bit 6000 x 4000 image held in memory (24 MB),
// each against the same turn of one contiguous block of the same pixels (the
// reference, in the same run). The counter "ratio" is the turn's time over
// the block turn's: what the tiles, the column reads and the pixel writes
// through the repeat cost.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/ImageRotate.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct TurnInput
{
  static constexpr int kWidth = 6000;
  static constexpr int kHeight = 4000;

  static constexpr int kSide = (kWidth + kHeight) / 2; // of the 45-degree turn, the largest

  TurnInput()
    : block(static_cast<std::size_t>(kWidth) * kHeight), turned(static_cast<std::size_t>(kSide) * kSide, 255)
  {
    StartBenchTileMemory();
    image.Create(kWidth, kHeight, 8, 0xFF);
    std::vector<BYTE> row(kWidth);
    for (int y = 0; y < kHeight; ++y)
    {
      for (int x = 0; x < kWidth; ++x)
        row[x] = block[static_cast<std::size_t>(y) * kWidth + x] = static_cast<BYTE>(x * 7 + y * 3);
      image.WriteRow(row.data(), y);
    }
  }
  CTiledImage image;
  std::vector<BYTE> block;
  std::vector<BYTE> turned; // the reference's output, big enough for every turn
};

void BM_Rotate90Clockwise(benchmark::State& state)
{
  TurnInput& in = BenchInput<TurnInput>();
  constexpr int w = TurnInput::kWidth, h = TurnInput::kHeight;
  RunAgainstReference(
    state,
    [&] {
      std::unique_ptr<CTiledImage> turned = RotateImage90(&in.image, TRUE);
      benchmark::DoNotOptimize(turned.get());
      return true;
    },
    [&] {
      // Destination row i is source column i from the bottom up.
      for (int i = 0; i < w; ++i)
        for (int x = 0; x < h; ++x)
          in.turned[static_cast<std::size_t>(i) * h + x] = in.block[static_cast<std::size_t>(h - 1 - x) * w + i];
      benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Rotate90Clockwise)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Rotate180(benchmark::State& state)
{
  TurnInput& in = BenchInput<TurnInput>();
  constexpr int w = TurnInput::kWidth, h = TurnInput::kHeight;
  RunAgainstReference(
    state,
    [&] {
      std::unique_ptr<CTiledImage> turned = RotateImage180(&in.image);
      benchmark::DoNotOptimize(turned.get());
      return true;
    },
    [&] {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          in.turned[static_cast<std::size_t>(y) * w + x] =
            in.block[static_cast<std::size_t>(h - 1 - y) * w + (w - 1 - x)];
      benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Rotate180)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Rotate45Smooth(benchmark::State& state)
{
  TurnInput& in = BenchInput<TurnInput>();
  constexpr int w = TurnInput::kWidth, h = TurnInput::kHeight, s = (w + h) / 2;
  RunAgainstReference(
    state,
    [&] {
      std::unique_ptr<CTiledImage> turned = RotateImage45Smooth(&in.image);
      benchmark::DoNotOptimize(turned.get());
      return true;
    },
    [&] {
      // The same pixel pairs into an S x S block.
      for (int i = 0; i < h / 2; ++i)
        for (int k = 0; k < w / 2; ++k)
        {
          const int x = h / 2 - i + k, y = i + k;
          in.turned[static_cast<std::size_t>(y) * s + x] = in.block[static_cast<std::size_t>(2 * i) * w + 2 * k];
          in.turned[static_cast<std::size_t>(y + 1) * s + x] =
            in.block[static_cast<std::size_t>(2 * i + 1) * w + 2 * k + 1];
        }
      benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_Rotate45Smooth)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
