// Region traces over 10-megapixel regions of a 3200 x 3200 image held in
// memory, each against a plain scanline flood fill over a std::vector of the
// same pixels (the reference, in the same run), which also delivers sorted
// runs. The counter "ratio" is the trace's time over the reference's.
//
// Solid: one colour everywhere, 3200 long runs. Comb: every fourth row is
// open, the three rows between are cut every 8 pixels, so the region (9.3
// megapixels) comes in about 960000 short runs: more than a 1920 x 1080
// screen buffer holds, so the benchmark gives the screen buffer room for the
// region it traces.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kSize = 3200;
constexpr int kSeed = kSize / 2;

bool CombWall(int x, int y)
{
  return y % 4 != 0 && x % 8 == 7;
}

// The image, and the same pixels row after row, 1 or 3 bytes each.
template <int Bits, bool Comb>
struct Picture
{
  static constexpr int kBpp = Bits == 24 ? 3 : 1;

  Picture()
  {
    StartBenchTileMemory();
    image.Create(kSize, kSize, static_cast<WORD>(Bits), Bits == 24 ? 0x404040 : 0);
    pixels.assign(static_cast<std::size_t>(kSize) * kSize * kBpp, Bits == 24 ? 0x40 : 0);
    if constexpr (Comb)
    {
      for (int y = 0; y < kSize; ++y)
      {
        BYTE* row = &pixels[static_cast<std::size_t>(y) * kSize * kBpp];
        for (int x = 0; x < kSize; ++x)
          if (CombWall(x, y))
            std::fill(row + x * kBpp, row + (x + 1) * kBpp, BYTE(0xC0));
        image.WriteRow(row, y);
      }
    }
  }

  CTiledImage image;
  std::vector<BYTE> pixels;
};

// The reference: a stack of seed pixels, a visited mask, and for every run
// found a look at the rows above and below it for runs not yet visited.
template <int Bpp, class Inside>
std::vector<SCANRUN> NaiveScanlineFill(const std::vector<BYTE>& px, int w, int h, int sx, int sy, Inside inside)
{
  std::vector<BYTE> visited(static_cast<std::size_t>(w) * h, 0);
  std::vector<SCANRUN> runs;
  std::vector<std::pair<int, int>> stack{{sx, sy}};
  auto in = [&](int x, int y) {
    std::size_t i = static_cast<std::size_t>(y) * w + x;
    return !visited[i] && inside(&px[i * Bpp]);
  };
  while (!stack.empty())
  {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (!in(x, y))
      continue;
    int x1 = x, x2 = x;
    while (x1 > 0 && in(x1 - 1, y))
      --x1;
    while (x2 < w - 1 && in(x2 + 1, y))
      ++x2;
    std::fill(visited.begin() + static_cast<std::ptrdiff_t>(y) * w + x1,
              visited.begin() + static_cast<std::ptrdiff_t>(y) * w + x2 + 1, BYTE(1));
    runs.push_back({y, x1, x2 + 1});
    for (int ny : {y - 1, y + 1})
    {
      if (ny < 0 || ny >= h)
        continue;
      for (int nx = x1; nx <= x2; ++nx)
        if (in(nx, ny) && (nx == x1 || !in(nx - 1, ny)))
          stack.push_back({nx, ny});
    }
  }
  std::sort(runs.begin(), runs.end(), [](const SCANRUN& a, const SCANRUN& b) { return CompareScanRuns(&a, &b) < 0; });
  return runs;
}

std::int64_t PixelCount(const SCANRUN* first, const SCANRUN* last)
{
  std::int64_t n = 0;
  for (; first != last; ++first)
    n += first->x2 - first->x1;
  return n;
}

// Times trace(tracer, rect) against reference(), which returns the runs of
// the same region. The tracer keeps as many runs as the application's screen
// buffer has room for: the buffer is sized for this region, as it would be on
// a screen large enough for it.
template <class Trace, class Reference>
void TraceAgainstReference(benchmark::State& state, CTiledImage& image, Trace trace, Reference reference)
{
  const std::vector<SCANRUN> region = reference();
  AppState().AllocateScreenBuffer(static_cast<int>(region.size() * sizeof(SCANRUN)));
  std::int64_t runs = 0, pixels = 0;
  RunAgainstReference(
    state,
    [&] {
      CRegionTracer t;
      RECT rc;
      if (trace(t, &image, &rc) != TRACE_COMPLETE)
      {
        state.SkipWithError("trace incomplete");
        return false;
      }
      runs = t.GetRunCount();
      pixels = PixelCount(t.m_pRunStart, t.m_pRunEnd);
      return true;
    },
    [&] {
      std::vector<SCANRUN> found = reference();
      benchmark::DoNotOptimize(found.data());
    });
  if (state.iterations() > 0 && pixels != PixelCount(region.data(), region.data() + region.size()))
    state.SkipWithError("the trace and the reference found different regions");
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["runs/s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["Mpixel"] =
    benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

template <class P>
void TraceSameValue8(benchmark::State& state)
{
  P& p = BenchInput<P>();
  TraceAgainstReference(
    state, p.image,
    [](CRegionTracer& t, CTiledImage* image, RECT* rc) { return t.TraceSameColor(rc, image, kSeed, kSeed); },
    [&p] {
      const BYTE seed = p.pixels[static_cast<std::size_t>(kSeed) * kSize + kSeed];
      return NaiveScanlineFill<1>(p.pixels, kSize, kSize, kSeed, kSeed, [seed](const BYTE* q) { return *q == seed; });
    });
}

void BM_TraceSolid8(benchmark::State& state)
{
  TraceSameValue8<Picture<8, false>>(state);
}
BENCHMARK(BM_TraceSolid8)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TraceComb8(benchmark::State& state)
{
  TraceSameValue8<Picture<8, true>>(state);
}
BENCHMARK(BM_TraceComb8)->Unit(benchmark::kMillisecond)->UseManualTime();

// 24-bit by tolerance: the distance test on every pixel.
void BM_TraceToleranceComb24(benchmark::State& state)
{
  constexpr double kTolerance = 30.0;
  auto& p = BenchInput<Picture<24, true>>();
  TraceAgainstReference(
    state, p.image,
    [](CRegionTracer& t, CTiledImage* image, RECT* rc) {
      return t.TraceByTolerance(rc, image, kSeed, kSeed, kTolerance);
    },
    [&p] {
      const BYTE* s = &p.pixels[(static_cast<std::size_t>(kSeed) * kSize + kSeed) * 3];
      const int b = s[0], g = s[1], r = s[2];
      return NaiveScanlineFill<3>(p.pixels, kSize, kSize, kSeed, kSeed, [=](const BYTE* q) {
        const double db = q[0] - b, dg = q[1] - g, dr = q[2] - r;
        return std::sqrt(db * db + dg * dg + dr * dr) < kTolerance;
      });
    });
}
BENCHMARK(BM_TraceToleranceComb24)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
