// The block tool's commit of a dragged chain: 2000 stamps of 64 x 64 blocks,
// one pixel right and half a pixel down apart, on a 24-bit layer, filled in
// the foreground colour (the undo save of the chain's area included). The
// reference, in the same run, paints the same spans with the plain span
// primitive, one FillSpan per block row. The counter "ratio" is the commit's
// time over the reference's; the goal is 2 or less.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "tools/shapes/BlockCommit.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kStamps = 2000;
constexpr int kBlock = 64;

struct BlockInput
{
  BlockInput() : host(&layer)
  {
    StartBenchTileMemory();
    layer.Create(2400, 1400, 24, 0xFFFFFF);
    std::vector<BYTE> row(static_cast<std::size_t>(layer.m_nWidth) * 3);
    for (int y = 0; y < layer.m_nHeight; ++y)
    {
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(i * 7 + y);
      layer.WriteRow(row.data(), y);
    }
    for (int i = 0; i < kStamps; ++i)
      stamps.push_back({100 + i, 100 + i / 2});
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    app.m_undo.ResizePool(3 * 2300 * 1300 + 1);
    app.m_crForeColor = 0x3060A0;
  }
  CTiledImage layer;
  COneLayerBenchHost host;
  CAppState app;
  std::vector<POINT> stamps;
};

void BM_BlockChainCommit(benchmark::State& state)
{
  BlockInput& in = BenchInput<BlockInput>();
  SetAppState(&in.app);
  BLOCKSHAPE shape;
  shape.w = shape.h = kBlock;
  const BLOCKSOURCE source;
  RunAgainstReference(
    state,
    [&] {
      const RECT area = CommitBlocks(in.stamps.data(), kStamps, shape, in.layer, source);
      benchmark::DoNotOptimize(area);
      return true;
    },
    [&] {
      for (const POINT& p : in.stamps)
        for (int r = 0; r < kBlock; ++r)
          g_paintContext.FillSpan(&in.layer, 0x60A030, static_cast<int>(p.x) - kBlock,
                                  static_cast<int>(p.y) - kBlock + r, kBlock);
    });
  SetAppState(nullptr);
}

} // namespace

BENCHMARK(BM_BlockChainCommit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
