// Region traces over 10-megapixel regions of a 3200 x 3200 image held in
// memory, against a plain scanline flood fill over a std::vector of the same
// pixels (the reference), which also delivers sorted runs.
//
// Solid: one colour everywhere, 3200 long runs. Comb: every fourth row is
// open, the three rows between are cut every 8 pixels, so the region (9.3
// megapixels) comes in about 960000 short runs.
#include "imaging/RegionTracer.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 3200;

bool CombWall(int x, int y)
{
  return y % 4 != 0 && x % 8 == 7;
}

struct Picture
{
  std::unique_ptr<CTiledImage> image;
  std::vector<BYTE> pixels; // the same pixels, row after row, 1 or 3 bytes each
};

Picture MakePicture(int bits, bool comb)
{
  static bool started = [] {
    g_tileMemory.Init(GetTotalPhysicalMemory(), 25, GetTempFolder());
    return true;
  }();
  (void)started;
  const int bpp = bits == 24 ? 3 : 1;
  Picture p;
  p.image = std::make_unique<CTiledImage>();
  p.image->Create(kSize, kSize, static_cast<WORD>(bits), bits == 24 ? 0x404040 : 0);
  p.pixels.assign(static_cast<std::size_t>(kSize) * kSize * bpp, bits == 24 ? 0x40 : 0);
  if (comb)
  {
    for (int y = 0; y < kSize; ++y)
    {
      BYTE* row = &p.pixels[static_cast<std::size_t>(y) * kSize * bpp];
      for (int x = 0; x < kSize; ++x)
        if (CombWall(x, y))
          std::fill(row + x * bpp, row + (x + 1) * bpp, BYTE(0xC0));
      p.image->WriteRow(row, y);
    }
  }
  return p;
}

Picture& Solid8()
{
  static Picture p = MakePicture(8, false);
  return p;
}

Picture& Comb8()
{
  static Picture p = MakePicture(8, true);
  return p;
}

Picture& Comb24()
{
  static Picture p = MakePicture(24, true);
  return p;
}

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

void ReportRates(benchmark::State& state, std::int64_t runs, std::int64_t pixels)
{
  state.counters["runs"] = static_cast<double>(runs);
  state.counters["runs/s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["Mpixel"] =
    benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

std::int64_t PixelCount(const SCANRUN* first, const SCANRUN* last)
{
  std::int64_t n = 0;
  for (; first != last; ++first)
    n += first->x2 - first->x1;
  return n;
}

void TraceSame8(benchmark::State& state, Picture& p)
{
  int runs = 0;
  std::int64_t pixels = 0;
  for (auto _ : state)
  {
    CRegionTracer t;
    RECT rc;
    if (t.TraceSameColor(&rc, p.image.get(), kSize / 2, kSize / 2) != TRACE_COMPLETE)
      state.SkipWithError("trace incomplete");
    runs = t.GetRunCount();
    pixels = PixelCount(t.m_pRunStart, t.m_pRunEnd);
  }
  ReportRates(state, runs, pixels);
}

void NaiveSame8(benchmark::State& state, Picture& p)
{
  std::size_t runs = 0;
  std::int64_t pixels = 0;
  for (auto _ : state)
  {
    BYTE seed = p.pixels[static_cast<std::size_t>(kSize / 2) * kSize + kSize / 2];
    auto r = NaiveScanlineFill<1>(p.pixels, kSize, kSize, kSize / 2, kSize / 2, [seed](const BYTE* q) { return *q == seed; });
    runs = r.size();
    pixels = PixelCount(r.data(), r.data() + r.size());
    benchmark::DoNotOptimize(r.data());
  }
  ReportRates(state, static_cast<std::int64_t>(runs), pixels);
}

void BM_TraceSolid8(benchmark::State& state)
{
  TraceSame8(state, Solid8());
}
BENCHMARK(BM_TraceSolid8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NaiveFillSolid8(benchmark::State& state)
{
  NaiveSame8(state, Solid8());
}
BENCHMARK(BM_NaiveFillSolid8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TraceComb8(benchmark::State& state)
{
  TraceSame8(state, Comb8());
}
BENCHMARK(BM_TraceComb8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NaiveFillComb8(benchmark::State& state)
{
  NaiveSame8(state, Comb8());
}
BENCHMARK(BM_NaiveFillComb8)->Unit(benchmark::kMillisecond)->UseRealTime();

// 24-bit by tolerance: the distance test on every pixel.
constexpr double kTolerance = 30.0;

void BM_TraceToleranceComb24(benchmark::State& state)
{
  Picture& p = Comb24();
  int runs = 0;
  std::int64_t pixels = 0;
  for (auto _ : state)
  {
    CRegionTracer t;
    RECT rc;
    if (t.TraceByTolerance(&rc, p.image.get(), kSize / 2, kSize / 2, kTolerance) != TRACE_COMPLETE)
      state.SkipWithError("trace incomplete");
    runs = t.GetRunCount();
    pixels = PixelCount(t.m_pRunStart, t.m_pRunEnd);
  }
  ReportRates(state, runs, pixels);
}
BENCHMARK(BM_TraceToleranceComb24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NaiveFillToleranceComb24(benchmark::State& state)
{
  Picture& p = Comb24();
  std::size_t runs = 0;
  std::int64_t pixels = 0;
  for (auto _ : state)
  {
    const BYTE* s = &p.pixels[(static_cast<std::size_t>(kSize / 2) * kSize + kSize / 2) * 3];
    const int b = s[0], g = s[1], r = s[2];
    auto found = NaiveScanlineFill<3>(p.pixels, kSize, kSize, kSize / 2, kSize / 2, [=](const BYTE* q) {
      double db = q[0] - b, dg = q[1] - g, dr = q[2] - r;
      return std::sqrt(db * db + dg * dg + dr * dr) < kTolerance;
    });
    runs = found.size();
    pixels = PixelCount(found.data(), found.data() + found.size());
    benchmark::DoNotOptimize(found.data());
  }
  ReportRates(state, static_cast<std::int64_t>(runs), pixels);
}
BENCHMARK(BM_NaiveFillToleranceComb24)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
