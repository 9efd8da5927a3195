// A closed spline stroke through 2000 points, width 40, rasterized to filled
// spans (solve, sampling, outline, caps, spans), against two simpler jobs on
// the same points: the thin centre line of the same spline (solve and pixel
// stepping only) and the closed polyline through the points filled as a
// polygon (the span machinery alone).
#include "imaging/AppState.h"
#include "imaging/PathRaster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 2000;

// A wobbly ring of radius about 3000 pixels: neighbouring points ~9 pixels
// apart, with the small turns of a hand-drawn stroke.
const std::vector<POINT>& StrokePoints()
{
  static const std::vector<POINT> pts = [] {
    std::mt19937 rng(2000);
    std::uniform_real_distribution<double> wobble(-6.0, 6.0);
    std::vector<POINT> v(kPoints);
    for (int i = 0; i < kPoints; ++i)
    {
      const double a = 2.0 * M_PI * i / kPoints;
      const double r = 3000.0 + 40.0 * std::sin(7.0 * a) + wobble(rng);
      v[i] = {static_cast<LONG>(std::lround(4000.0 + r * std::cos(a))),
              static_cast<LONG>(std::lround(4000.0 + r * std::sin(a)))};
    }
    return v;
  }();
  return pts;
}

void Setup()
{
  if (AppState().m_nScreenBufSize < 8 * 1024 * 1024)
    AppState().AllocateScreenBuffer(8 * 1024 * 1024); // a screen's 24-bit scratch buffer
}

void BM_ThickClosedSplineStroke(benchmark::State& state)
{
  Setup();
  const auto& pts = StrokePoints();
  std::vector<SCANRUN> spans(1 << 20);
  int n = 0;
  for (auto _ : state)
  {
    CPathRaster pr;
    if (pr.RasterizeCurve(pts.data(), kPoints, 40.0, FALSE, TRUE, spans.data(), static_cast<int>(spans.size())) !=
        TR_SUCCESS)
    {
      state.SkipWithError("stroke failed");
      break;
    }
    n = pr.m_nOut;
    benchmark::DoNotOptimize(spans.data());
  }
  state.counters["spans"] = n;
  state.counters["strokes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThickClosedSplineStroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThinClosedSplineSameCurve(benchmark::State& state)
{
  Setup();
  const auto& pts = StrokePoints();
  std::vector<SCANRUN> buf(1 << 20);
  int n = 0;
  for (auto _ : state)
  {
    CPathRaster pr;
    if (pr.RasterizeCurve(pts.data(), kPoints, 10.0, FALSE, TRUE, buf.data(), static_cast<int>(buf.size())) !=
        TR_THIN_LINE)
    {
      state.SkipWithError("centre line failed");
      break;
    }
    n = pr.m_nOut;
    benchmark::DoNotOptimize(buf.data());
  }
  state.counters["points"] = n;
  state.counters["strokes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThinClosedSplineSameCurve)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferencePolylineFilledToSpans(benchmark::State& state)
{
  Setup();
  std::vector<POINT> ring = StrokePoints();
  ring.push_back(ring.front());
  std::vector<POINT> outline(1 << 20);
  std::vector<SCANRUN> spans(1 << 20);
  int n = 0;
  for (auto _ : state)
  {
    CPathRaster pr;
    pr.RasterizePolyline(ring.data(), static_cast<int>(ring.size()), outline.data(), static_cast<int>(outline.size()));
    if (pr.OutlineToSpans(outline.data(), pr.m_nOut - 1, spans.data(), static_cast<int>(spans.size())) != TR_SUCCESS)
    {
      state.SkipWithError("polygon failed");
      break;
    }
    n = pr.m_nOut;
    benchmark::DoNotOptimize(spans.data());
  }
  state.counters["spans"] = n;
  state.counters["strokes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferencePolylineFilledToSpans)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
