#pragma once
// The input of the whole-image row benchmarks: a 24-bit 20000 x 20000 image
// held in memory (1.2 GB) and one contiguous block of the same size, which
// the memcpy references copy rows out of and into. Held as the benchmark
// input (BenchInput.h), so the row benchmarks build it once between them.
#include "bench/BenchInput.h"
#include "imaging/TiledImage.h"

#include <cstring>
#include <memory>

struct RowsInput
{
  static constexpr int kSize = 20000;
  static constexpr std::size_t kRowBytes = 3 * static_cast<std::size_t>(kSize);

  RowsInput() : block(std::make_unique<BYTE[]>(kRowBytes * kSize))
  {
    StartBenchTileMemory();
    image.Create(kSize, kSize, 24, 0x808080);
    std::memset(block.get(), 0x80, kRowBytes * kSize);
  }
  CTiledImage image;
  std::unique_ptr<BYTE[]> block;
};
