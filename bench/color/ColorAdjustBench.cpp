// The colour adjust lattice built from a measured test card: nearest nodes
// over the subdivided patch cubes, filling, four smoothing passes and the
// boundary map, as making a .caf file runs them (the scan analysis is not
// part of it). Reference in the same run: the subdivision's trilinear points,
// 65 per cube edge, written straight into a plain array of nodes without the
// distance comparisons. Counter `ratio`: the build's time over the
// reference's; goals: within 3x and under 30 s on one core. The passes run
// on one thread per core, the reference on one.
//
// The correction of a 24-bit 10000 x 10000 layer with the data built from
// that card: marking, the gamut compression and the mapping pass (with the
// copy of each row it keeps to put the layer back on a failure). Reference
// in the same run: a plain MapPixelThroughLattice walk of the same rows,
// read from the layer and written back. Counters: `ratio` the correction's
// time over the reference's, `fixed_s` the lattice work between the passes
// (timed alone on the same marks), `net_ratio` the correction less that work
// over the reference; goal: net_ratio within 1.5. Two layers: a design with
// runs of one colour, and noise.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"

#include "color/ColorAdjustFile.h"
#include "color/ColorAdjustImage.h"
#include "color/ColorAdjustLattice.h"
#include "color/TestCard.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <chrono>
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

// The data built from the measured card, as a file holds it.
void BuildStoredData(CColorAdjustBlocks& blocks)
{
  float* distances = reinterpret_cast<float*>(blocks.Second());
  BuildAdjustLattice(MeasuredCard(), blocks.First(), distances, nullptr);
  MarkMeasuredNodes(blocks.First(), distances);
  FillEmptyNodes(blocks.First());
  for (int pass = 0; pass < 4; ++pass)
  {
    std::memcpy(blocks.Second(), blocks.First(), ADJUST_BLOCK_BYTES);
    SmoothLattice(blocks.First(), blocks.Second());
  }
  BuildBoundaryMap(blocks.First(), blocks.Second());
}

// Argument 0: a design of smooth gradients over the whole colour cube with
// a fine texture, so that most rows touch nodes inside and outside the
// card's gamut, in runs of a few pixels. Argument 1: noise, every pixel
// another colour, the worst case.
void FillDesign(CTiledImage& img, bool noise)
{
  const int W = img.m_nWidth, H = img.m_nHeight;
  std::vector<BYTE> row(3 * static_cast<std::size_t>(W));
  std::mt19937 rng(8);
  for (int y = 0; y < H; ++y)
  {
    for (int x = 0; x < W; ++x)
    {
      BYTE* p = row.data() + 3 * static_cast<std::size_t>(x);
      if (noise)
      {
        const std::uint32_t r = rng();
        p[0] = static_cast<BYTE>(r), p[1] = static_cast<BYTE>(r >> 8), p[2] = static_cast<BYTE>(r >> 16);
        continue;
      }
      p[0] = static_cast<BYTE>(x * 255 / (W - 1));
      p[1] = static_cast<BYTE>(y * 255 / (H - 1));
      p[2] = static_cast<BYTE>((x / 7 + y / 5) * 3);
    }
    img.WriteRow(row.data(), y);
  }
}

void BM_AdjustImageColors(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); };
  StartBenchTileMemory();
  CColorAdjustBlocks stored, work;
  BuildStoredData(stored);
  CTiledImage img;
  img.Create(10000, 10000, 24, 0xFFFFFF);
  FillDesign(img, state.range(0) != 0);
  const int W = img.m_nWidth, H = img.m_nHeight;
  std::vector<BYTE> row(3 * static_cast<std::size_t>(W));
  auto mark = [&] {
    for (int y = 0; y < H; ++y)
    {
      img.ReadRowRepeat(0, y, W, row.data());
      for (std::size_t x = 0; x < row.size(); x += 3)
        MarkPixelNodes(work.First(), row.data() + x);
    }
  };
  double jobSeconds = 0, referenceSeconds = 0, fixedSeconds = 0;
  RunAgainstReference(
    state,
    [&] {
      // The lattice work alone, on the marks of the layer as it is now.
      std::memcpy(work.First(), stored.First(), ADJUST_BLOCK_BYTES);
      std::memcpy(work.Second(), stored.Second(), ADJUST_BLOCK_BYTES);
      mark();
      auto t0 = Clock::now();
      CompressToGamut(work.First(), work.Second());
      fixedSeconds += since(t0);

      t0 = Clock::now();
      std::memcpy(work.First(), stored.First(), ADJUST_BLOCK_BYTES);
      std::memcpy(work.Second(), stored.Second(), ADJUST_BLOCK_BYTES);
      const int result = AdjustLayerColors(&img, work.First(), work.Second());
      jobSeconds += since(t0);
      if (result != 0)
      {
        state.SkipWithError("no filled grey node");
        return false;
      }
      return true;
    },
    [&] {
      const auto t0 = Clock::now();
      for (int y = 0; y < H; ++y)
      {
        img.ReadRowRepeat(0, y, W, row.data());
        for (std::size_t x = 0; x < row.size(); x += 3)
          MapPixelThroughLattice(stored.First(), row.data() + x, row.data() + x);
        img.WriteRowRepeat(0, y, W, row.data());
      }
      referenceSeconds += since(t0);
    });
  if (referenceSeconds > 0)
  {
    // The ratio above counts the separate timing of the lattice work too;
    // these count the correction alone.
    state.counters["ratio"] = jobSeconds / referenceSeconds;
    state.counters["fixed_s"] = fixedSeconds / static_cast<double>(state.iterations());
    state.counters["net_ratio"] = (jobSeconds - fixedSeconds) / referenceSeconds;
  }
}
BENCHMARK(BM_AdjustImageColors)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
