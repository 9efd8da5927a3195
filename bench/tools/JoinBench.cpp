// The joins on large pictures: the anti-aliased seam warp of a vertical join
// of two 24-bit 6000 x 4000 images (a stacked 6000 x 8000 layer, three pairs
// that scale and turn the second image slightly and bend it at the middle
// pair), and rotate and join of two 24-bit 5000 x 5000 pictures turned by
// 30 degrees. The reference, in the same run, reads every row of a layer of
// the result's size with GetRow and writes it with PutRow into a second one.
// The counter "ratio" is the job's time over the copy's; the goal is 3 or
// less for both.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/TiledImage.h"
#include "tools/selection/JoinTool.h"
#include "tools/selection/JoinTools.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void FillPattern(CTiledImage& image, int seed)
{
  std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth) * 3);
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    for (std::size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<BYTE>(i * 7 + y * 3 + seed);
    image.WriteRow(row.data(), y);
  }
}

// Two layers of the result's size for the reference copy.
struct COPYPAIR
{
  CTiledImage from, to;
  int width = 0, height = 0;
  void Make(int w, int h)
  {
    width = w;
    height = h;
    from.Create(w, h, 24, 0x404040);
    to.Create(w, h, 24, 0xFFFFFF);
  }
  void Copy()
  {
    std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y)
    {
      from.GetRow(0, y, width, row.data(), 0);
      to.PutRow(0, y, width, row.data());
    }
    benchmark::ClobberMemory();
  }
};

struct SeamInput
{
  SeamInput() : ws(1, 1)
  {
    g.nFirstWidth = g.nSecondWidth = 6000;
    g.nFirstHeight = g.nSecondHeight = 4000;
    g.ptSecondOrigin = {0, 4000};
    stacked.Create(6000, 8000, 24, 0xFFFFFF);
    FillPattern(stacked, 0);
    const std::unique_ptr<CTiledImage> once = Run();
    copy.Make(once->m_nWidth, once->m_nHeight);
  }
  std::unique_ptr<CTiledImage> Run()
  {
    const POINT P[3] = {{100, 3990}, {3000, 3995}, {5900, 3990}};
    const POINT Q[3] = {{110, 4010}, {3000, 4025}, {5890, 4040}};
    return WarpJoinSeam(&stacked, g, P, Q, 3, TRUE);
  }
  COneLayerWorkspace ws;
  CTiledImage stacked;
  JOINGEOMETRY g;
  COPYPAIR copy;
};

struct RotateInput
{
  RotateInput() : ws(1, 1)
  {
    master.Create(5000, 5000, 24, 0xFFFFFF);
    slave.Create(5000, 5000, 24, 0xFFFFFF);
    FillPattern(master, 0);
    FillPattern(slave, 91);
    const std::unique_ptr<CTiledImage> once = Run();
    copy.Make(once->m_nWidth, once->m_nHeight);
  }
  std::unique_ptr<CTiledImage> Run()
  {
    return RotateJoinImages(&master, &slave, {2500, 2500}, {2500, 4500}, {2500, 2500}, 1.0, 30.0f, TRUE);
  }
  COneLayerWorkspace ws;
  CTiledImage master, slave;
  COPYPAIR copy;
};

template <class Input>
void RunJoin(benchmark::State& state)
{
  Input& in = BenchInput<Input>();
  RunAgainstReference(
      state,
      [&] {
        std::unique_ptr<CTiledImage> result = in.Run();
        if (!result || result->m_nWidth != in.copy.width)
        {
          state.SkipWithError("no result of the expected size");
          return false;
        }
        benchmark::DoNotOptimize(result.get());
        return true;
      },
      [&] { in.copy.Copy(); });
}

void BM_JoinSeamWarpAntiAliased(benchmark::State& state) { RunJoin<SeamInput>(state); }
BENCHMARK(BM_JoinSeamWarpAntiAliased)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RotateAndJoin30(benchmark::State& state) { RunJoin<RotateInput>(state); }
BENCHMARK(BM_RotateAndJoin30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
