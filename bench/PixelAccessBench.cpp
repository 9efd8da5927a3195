// Whole-image row access on a 24-bit 20000 x 20000 image held in memory,
// against memcpy of the same bytes between a row buffer and one contiguous
// block (the reference).
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 20000;
constexpr std::size_t kRowBytes = 3 * static_cast<std::size_t>(kSize);

CTiledImage& Image()
{
  static std::unique_ptr<CTiledImage> image = [] {
    g_tileMemory.Init(GetTotalPhysicalMemory(), 25, GetTempFolder());
    auto img = std::make_unique<CTiledImage>();
    img->Create(kSize, kSize, 24, 0x808080);
    return img;
  }();
  return *image;
}

BYTE* Block()
{
  static std::unique_ptr<BYTE[]> block = [] {
    auto b = std::make_unique<BYTE[]>(kRowBytes * kSize);
    std::memset(b.get(), 0x80, kRowBytes * kSize);
    return b;
  }();
  return block.get();
}

void BM_GetRow(benchmark::State& state)
{
  CTiledImage& img = Image();
  std::vector<BYTE> row(kRowBytes);
  for (auto _ : state)
    for (int y = 0; y < kSize; ++y)
    {
      img.GetRow(0, y, kSize, row.data(), 0);
      benchmark::DoNotOptimize(row.data());
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRowBytes * kSize);
}
BENCHMARK(BM_GetRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PutRow(benchmark::State& state)
{
  CTiledImage& img = Image();
  std::vector<BYTE> row(kRowBytes, 0x40);
  for (auto _ : state)
    for (int y = 0; y < kSize; ++y)
      img.PutRow(0, y, kSize, row.data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRowBytes * kSize);
}
BENCHMARK(BM_PutRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyRowsOut(benchmark::State& state)
{
  BYTE* block = Block();
  std::vector<BYTE> row(kRowBytes);
  for (auto _ : state)
    for (int y = 0; y < kSize; ++y)
    {
      std::memcpy(row.data(), block + y * kRowBytes, kRowBytes);
      benchmark::DoNotOptimize(row.data());
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRowBytes * kSize);
}
BENCHMARK(BM_MemcpyRowsOut)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyRowsIn(benchmark::State& state)
{
  BYTE* block = Block();
  std::vector<BYTE> row(kRowBytes, 0x40);
  for (auto _ : state)
  {
    for (int y = 0; y < kSize; ++y)
      std::memcpy(block + y * kRowBytes, row.data(), kRowBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRowBytes * kSize);
}
BENCHMARK(BM_MemcpyRowsIn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
