// Tile fetch through the tile memory. In memory: every tile of a 61 MB image
// fetched (GetTileData, which relinks under the lock) or pinned (CTilePin,
// lock-free for a tile in memory), against touching the same bytes in plain
// buffers. Paging: every fetch reads a tile from the swap file and evicts a
// changed one into it, against a plain sequential write and read of the same
// bytes in the same folder. The counter `ratio` is the job's time over the
// reference's.
#include "bench/ReferenceTiming.h"
#include "bench/TileBudget.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/File.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr int kWidth = 576 * 8;   // 8 tile columns
constexpr int kHeight = 144 * 32; // 32 tile rows: 256 tiles of 243 KB, 61 MB

void FillAllTiles(CTiledImage& img)
{
  for (int i = 0; i < img.GetTileCount(); ++i)
  {
    IMAGETILE* t = img.GetTile(i);
    CTilePin pin(t);
    std::memset(pin.Data(), i, t->nBytes);
    img.MarkTileWritten(t);
  }
}

// An image whose tiles are all in memory, and plain buffers of the same sizes.
struct InMemoryInput
{
  InMemoryInput()
  {
    StartBenchTileMemory();
    image.Create(kWidth, kHeight, 24, 0xFFFFFF);
    FillAllTiles(image);
    for (int i = 0; i < image.GetTileCount(); ++i)
      plain.emplace_back(image.GetTile(i)->nBytes, static_cast<BYTE>(i));
  }
  CTiledImage image;
  std::vector<std::vector<BYTE>> plain;
};

// Arg 0: GetTileData; 1: a pin per tile.
void BM_TileFetchInMemory(benchmark::State& state)
{
  InMemoryInput& input = BenchInput<InMemoryInput>();
  CTiledImage& img = input.image;
  const bool pinned = state.range(0) == 1;
  constexpr int kRounds = 100;
  RunAgainstReference(
    state,
    [&] {
      for (int r = 0; r < kRounds; ++r)
        for (int i = 0; i < img.GetTileCount(); ++i)
        {
          IMAGETILE* t = img.GetTile(i);
          if (pinned)
          {
            CTilePin pin(t);
            benchmark::DoNotOptimize(pin.Data()[t->nBytes - 1]);
          }
          else
            benchmark::DoNotOptimize(img.GetTileData(t)[t->nBytes - 1]);
        }
      return true;
    },
    [&] {
      for (int r = 0; r < kRounds; ++r)
        for (const std::vector<BYTE>& tile : input.plain)
          benchmark::DoNotOptimize(tile.data()[tile.size() - 1]);
    });
  state.SetItemsProcessed(state.iterations() * kRounds * img.GetTileCount());
}
BENCHMARK(BM_TileFetchInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// A budget of 4 MB: a few tiles of the 61 MB image fit.
struct SwappingInput
{
  SwappingInput()
  {
    image.Create(kWidth, kHeight, 24, 0xFFFFFF);
    FillAllTiles(image);
  }
  TileBudget<4> budget;
  CTiledImage image;
};

// Every fetch reads a tile from the swap file and evicts a changed one into it.
void BM_TileFetchSwapping(benchmark::State& state)
{
  SwappingInput& input = BenchInput<SwappingInput>();
  CTiledImage& img = input.image;
  const int tileBytes = img.GetTile(0)->nBytes;
  std::vector<BYTE> buffer(tileBytes, 7);
  const std::string path = BenchFolder() + "/reference.bin";
  CFile f;
  f.Open(path, CFile::modeCreate | CFile::modeReadWrite);
  RunAgainstReference(
    state,
    [&] {
      for (int i = 0; i < img.GetTileCount(); ++i)
      {
        IMAGETILE* t = img.GetTile(i);
        CTilePin pin(t);
        pin.Data()[0] ^= 1; // a change, so the tile is written again when it goes out
        img.MarkTileWritten(t);
      }
      return true;
    },
    [&] {
      // The same bytes written over a file and read back sequentially, as the
      // swap file is rewritten in place.
      f.SeekToBegin();
      for (int i = 0; i < img.GetTileCount(); ++i)
        f.Write(buffer.data(), tileBytes);
      f.SeekToBegin();
      for (int i = 0; i < img.GetTileCount(); ++i)
        f.ReadExact(buffer.data(), tileBytes);
    });
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(tileBytes) * img.GetTileCount());
  state.counters["swap_writes"] = static_cast<double>(g_tileMemory.GetSwapWrites());
  f.Close();
  std::filesystem::remove(path);
}
BENCHMARK(BM_TileFetchSwapping)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
