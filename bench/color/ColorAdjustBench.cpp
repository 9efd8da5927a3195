// The colour adjust lattice built from a measured test card: nearest nodes
// over the subdivided patch cubes, filling, four smoothing passes and the
// boundary map, as making a .caf file runs them (the scan analysis is not
// part of it). Reference in the same run: the subdivision's trilinear points,
// 65 per cube edge, written straight into a plain array of nodes without the
// distance comparisons. Counter `ratio`: the build's time over the
// reference's; goals: within 3x and under 30 s on one core.
#include "bench/ReferenceTiming.h"

#include "color/ColorAdjustFile.h"
#include "color/ColorAdjustLattice.h"
#include "color/TestCard.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The card as a scanner with a slight cast and noise might see it.
std::vector<MEASUREDCOLOR> MeasuredCard()
{
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> noise(-1.5, 1.5);
  std::vector<MEASUREDCOLOR> patches(TESTCARD_COLORS);
  for (int c = 0; c < TESTCARD_COLORS; ++c)
  {
    const double nominal[3] = {double(TESTCARD_LEVELS[c / 81]), double(TESTCARD_LEVELS[c / 9 % 9]),
                               double(TESTCARD_LEVELS[c % 9])};
    for (int ch = 0; ch < 3; ++ch)
      patches[static_cast<std::size_t>(c)][static_cast<std::size_t>(ch)] =
        std::clamp(12 + nominal[ch] * 0.9 + noise(rng), 0.0, 255.0);
  }
  return patches;
}

void TrilinearPoints(const std::vector<MEASUREDCOLOR>& patches, BYTE* nodes)
{
  auto patch = [&](int a, int b, int c) -> const MEASUREDCOLOR& {
    return patches[static_cast<std::size_t>(81 * a + 9 * b + c)];
  };
  for (int a = 1; a < 9; ++a)
    for (int b = 1; b < 9; ++b)
      for (int c = 1; c < 9; ++c)
        for (int x = 0; x <= 64; ++x)
          for (int y = 0; y <= 64; ++y)
            for (int z = 0; z <= 64; ++z)
            {
              const double fx = x / 64.0, fy = y / 64.0, fz = z / 64.0;
              double m[3] = {};
              for (int cx = 0; cx < 2; ++cx)
                for (int cy = 0; cy < 2; ++cy)
                  for (int cz = 0; cz < 2; ++cz)
                  {
                    const double w = (cx ? fx : 1 - fx) * (cy ? fy : 1 - fy) * (cz ? fz : 1 - fz);
                    const MEASUREDCOLOR& p = patch(a - 1 + cx, b - 1 + cy, c - 1 + cz);
                    for (int ch = 0; ch < 3; ++ch)
                      m[ch] += w * p[static_cast<std::size_t>(ch)];
                  }
              BYTE* n = nodes + 4 * AdjustNodeIndex(static_cast<int>(m[0]) / 2, static_cast<int>(m[1]) / 2,
                                                    static_cast<int>(m[2]) / 2);
              n[0] = static_cast<BYTE>(c * 32 - 32 + z / 2);
              n[1] = static_cast<BYTE>(b * 32 - 32 + y / 2);
              n[2] = static_cast<BYTE>(a * 32 - 32 + x / 2);
            }
}

void BM_BuildColorAdjustData(benchmark::State& state)
{
  const std::vector<MEASUREDCOLOR> patches = MeasuredCard();
  CColorAdjustBlocks blocks;
  std::vector<BYTE> plain(ADJUST_BLOCK_BYTES);
  RunAgainstReference(
    state,
    [&] {
      std::memset(blocks.First(), 0, ADJUST_BLOCK_BYTES);
      float* distances = reinterpret_cast<float*>(blocks.Second());
      BuildAdjustLattice(patches, blocks.First(), distances, nullptr);
      MarkMeasuredNodes(blocks.First(), distances);
      FillEmptyNodes(blocks.First());
      for (int pass = 0; pass < 4; ++pass)
      {
        std::memcpy(blocks.Second(), blocks.First(), ADJUST_BLOCK_BYTES);
        SmoothLattice(blocks.First(), blocks.Second());
      }
      if (!BuildBoundaryMap(blocks.First(), blocks.Second()))
      {
        state.SkipWithError("no filled grey node");
        return false;
      }
      benchmark::DoNotOptimize(blocks.Second()[ADJUST_BLOCK_BYTES - 1]);
      return true;
    },
    [&] {
      TrilinearPoints(patches, plain.data());
      benchmark::DoNotOptimize(plain.data());
    });
}
BENCHMARK(BM_BuildColorAdjustData)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
