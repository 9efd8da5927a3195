// Tile fetch through the tile memory: tiles already in memory, and tiles that
// page through the swap file under a small budget, against a plain sequential
// write and read of the same bytes in the same folder (the reference).
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/File.h"
#include "platform/core/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t MB = std::int64_t(1) << 20;
constexpr int kWidth = 576 * 8;   // 8 tile columns
constexpr int kHeight = 144 * 32; // 32 tile rows: 256 tiles of 243 KB, 61 MB

std::string BenchFolder()
{
  static std::string folder = [] {
    std::string f = GetTempFolder() + "orvo-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

void FillAllTiles(CTiledImage& img)
{
  for (int i = 0; i < img.GetTileCount(); ++i)
  {
    IMAGETILE* t = img.GetTile(i);
    std::memset(img.GetTileData(t), i, t->nBytes);
    img.MarkTileWritten(t);
  }
}

void BM_TileFetchInMemory(benchmark::State& state)
{
  g_tileMemory.Init(std::int64_t(64) << 30, 25, BenchFolder());
  CTiledImage img;
  img.Create(kWidth, kHeight, 24, 0xFFFFFF);
  FillAllTiles(img);
  std::int64_t tiles = 0;
  for (auto _ : state)
    for (int i = 0; i < img.GetTileCount(); ++i)
    {
      IMAGETILE* t = img.GetTile(i);
      BYTE* p = img.GetTileData(t);
      benchmark::DoNotOptimize(p[t->nBytes - 1]);
      ++tiles;
    }
  state.SetItemsProcessed(tiles);
}
BENCHMARK(BM_TileFetchInMemory)->Unit(benchmark::kMillisecond);

// Every fetch reads a tile from the swap file and evicts a changed one into it.
void BM_TileFetchSwapping(benchmark::State& state)
{
  g_tileMemory.Init((std::int64_t(20) << 20) + 4 * MB, 20, BenchFolder());
  CTiledImage img;
  img.Create(kWidth, kHeight, 24, 0xFFFFFF);
  FillAllTiles(img);
  std::int64_t bytes = 0;
  for (auto _ : state)
    for (int i = 0; i < img.GetTileCount(); ++i)
    {
      IMAGETILE* t = img.GetTile(i);
      BYTE* p = img.GetTileData(t);
      p[0] ^= 1; // a change, so the tile is written again when it goes out
      img.MarkTileWritten(t);
      bytes += 2 * static_cast<std::int64_t>(t->nBytes); // one read, one write
    }
  state.SetBytesProcessed(bytes);
  state.counters["swap_writes"] = static_cast<double>(g_tileMemory.GetSwapWrites());
}
BENCHMARK(BM_TileFetchSwapping)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same bytes written over a file and read back
// sequentially, as the swap file is rewritten in place.
void BM_SequentialFileWriteRead(benchmark::State& state)
{
  CTiledImage layout;
  layout.AllocateTiles(kWidth, kHeight, 24, 4, 0, 0);
  const int tileBytes = layout.GetTile(0)->nBytes;
  const int tiles = layout.GetTileCount();
  std::vector<BYTE> buffer(tileBytes, 7);
  std::string path = BenchFolder() + "/reference.bin";
  std::int64_t bytes = 0;
  CFile f;
  f.Open(path, CFile::modeCreate | CFile::modeReadWrite);
  for (auto _ : state)
  {
    f.SeekToBegin();
    for (int i = 0; i < tiles; ++i)
      f.Write(buffer.data(), tileBytes);
    f.SeekToBegin();
    for (int i = 0; i < tiles; ++i)
      f.ReadExact(buffer.data(), tileBytes);
    bytes += 2 * static_cast<std::int64_t>(tileBytes) * tiles;
  }
  state.SetBytesProcessed(bytes);
  f.Close();
  std::filesystem::remove(path);
}
BENCHMARK(BM_SequentialFileWriteRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
