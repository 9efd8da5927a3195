// A closed spline stroke through 2000 points, width 40, rasterized to filled
// spans (solve, sampling, outline, caps, spans); the thin centre line of the
// same spline (solve and pixel stepping); and the closed polyline through the
// points filled as a polygon (the span machinery alone). Each runs against a
// plain reference doing the same job on the same points in the same run: an
// even-odd scanline fill with an active edge list of the band 20 pixels to
// either side of the polyline, Bresenham stepping along the polyline, and the
// even-odd fill of the polyline itself. The counter "ratio" is the
// rasterizer's time over the reference's.
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PathRaster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// --- The plain references --------------------------------------------------

// Even-odd fill of closed polygons: a row's pixels are those whose centre
// lies inside; spans {y, x1, x2 exclusive} come out sorted by row and x.
class CPlainPolygonFill
{
public:
  void Fill(const std::vector<std::vector<DPOINT>>& rings, std::vector<SCANRUN>& spans)
  {
    spans.clear();
    m_edges.clear();
    for (const std::vector<DPOINT>& ring : rings)
      for (std::size_t i = 0; i < ring.size(); ++i)
        AddEdge(ring[i], ring[(i + 1) % ring.size()]);
    std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    m_active.clear();
    std::size_t next = 0;
    int y = 0;
    while (next < m_edges.size() || !m_active.empty())
    {
      if (m_active.empty())
        y = m_edges[next].y0;
      while (next < m_edges.size() && m_edges[next].y0 == y)
        m_active.push_back(next++);
      m_crossings.clear();
      for (std::size_t e : m_active)
        m_crossings.push_back(m_edges[e].x0 + (y - m_edges[e].y0) * m_edges[e].slope);
      std::sort(m_crossings.begin(), m_crossings.end());
      for (std::size_t k = 0; k + 1 < m_crossings.size(); k += 2)
      {
        const int x1 = static_cast<int>(std::ceil(m_crossings[k] - 0.5));
        const int x2 = static_cast<int>(std::ceil(m_crossings[k + 1] - 0.5));
        if (x1 < x2)
          spans.push_back({y, x1, x2});
      }
      std::erase_if(m_active, [&](std::size_t e) { return m_edges[e].y1 == y + 1; });
      ++y;
    }
  }

private:
  // An edge covers the rows y0 .. y1 - 1 whose centres lie between its ends;
  // x0 is its x at the centre of row y0.
  struct Edge
  {
    int y0, y1;
    double x0, slope;
  };

  void AddEdge(DPOINT a, DPOINT b)
  {
    if (a.y > b.y)
      std::swap(a, b);
    const int y0 = static_cast<int>(std::ceil(a.y - 0.5)), y1 = static_cast<int>(std::ceil(b.y - 0.5));
    if (y0 >= y1)
      return;
    const double slope = (b.x - a.x) / (b.y - a.y);
    m_edges.push_back({y0, y1, a.x + (y0 + 0.5 - a.y) * slope, slope});
  }

  std::vector<Edge> m_edges;
  std::vector<std::size_t> m_active;
  std::vector<double> m_crossings;
};

// The band of the given half width around the closed polyline: the polyline
// moved sideways both ways along the normals at its points.
void BandAroundRing(const std::vector<POINT>& pts, double halfWidth, std::vector<std::vector<DPOINT>>& rings)
{
  const std::size_t n = pts.size();
  rings.assign(2, std::vector<DPOINT>(n));
  for (std::size_t i = 0; i < n; ++i)
  {
    const POINT& before = pts[(i + n - 1) % n];
    const POINT& after = pts[(i + 1) % n];
    const double tx = after.x - before.x, ty = after.y - before.y;
    const double len = std::hypot(tx, ty);
    const double nx = len > 0 ? -ty / len : 0, ny = len > 0 ? tx / len : 0;
    rings[0][i] = {pts[i].x + halfWidth * nx, pts[i].y + halfWidth * ny};
    rings[1][i] = {pts[i].x - halfWidth * nx, pts[i].y - halfWidth * ny};
  }
}

// The 8-connected pixels of the closed polyline, each corner once.
void BresenhamRing(const std::vector<POINT>& pts, std::vector<POINT>& out)
{
  out.clear();
  for (std::size_t i = 0; i < pts.size(); ++i)
  {
    int x = pts[i].x, y = pts[i].y;
    const int x1 = pts[(i + 1) % pts.size()].x, y1 = pts[(i + 1) % pts.size()].y;
    const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
    const int stepX = x < x1 ? 1 : -1, stepY = y < y1 ? 1 : -1;
    int err = dx + dy;
    while (x != x1 || y != y1)
    {
      out.push_back({x, y});
      const int e2 = 2 * err;
      if (e2 >= dy)
      {
        err += dy;
        x += stepX;
      }
      if (e2 <= dx)
      {
        err += dx;
        y += stepY;
      }
    }
  }
}

// --- The benchmarks --------------------------------------------------------

void BM_ThickClosedSplineStroke(benchmark::State& state)
{
  Setup();
  const auto& pts = StrokePoints();
  std::vector<SCANRUN> spans(1 << 20), plainSpans;
  std::vector<std::vector<DPOINT>> band;
  CPlainPolygonFill plain;
  int n = 0;
  RunAgainstReference(
    state,
    [&] {
      CPathRaster pr;
      if (pr.RasterizeCurve(pts.data(), kPoints, 40.0, FALSE, TRUE, spans.data(), static_cast<int>(spans.size())) !=
          TR_SUCCESS)
      {
        state.SkipWithError("stroke failed");
        return false;
      }
      n = pr.m_nOut;
      benchmark::DoNotOptimize(spans.data());
      return true;
    },
    [&] {
      BandAroundRing(pts, 20.0, band);
      plain.Fill(band, plainSpans);
      benchmark::DoNotOptimize(plainSpans.data());
    });
  state.counters["spans"] = n;
  state.counters["ref_spans"] = static_cast<double>(plainSpans.size());
  state.counters["strokes/s"] =
    benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThickClosedSplineStroke)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ThinClosedSpline(benchmark::State& state)
{
  Setup();
  const auto& pts = StrokePoints();
  std::vector<SCANRUN> buf(1 << 20);
  std::vector<POINT> plainPoints;
  int n = 0;
  RunAgainstReference(
    state,
    [&] {
      CPathRaster pr;
      if (pr.RasterizeCurve(pts.data(), kPoints, 10.0, FALSE, TRUE, buf.data(), static_cast<int>(buf.size())) !=
          TR_THIN_LINE)
      {
        state.SkipWithError("centre line failed");
        return false;
      }
      n = pr.m_nOut;
      benchmark::DoNotOptimize(buf.data());
      return true;
    },
    [&] {
      BresenhamRing(pts, plainPoints);
      benchmark::DoNotOptimize(plainPoints.data());
    });
  state.counters["points"] = n;
  state.counters["ref_points"] = static_cast<double>(plainPoints.size());
  state.counters["strokes/s"] =
    benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThinClosedSpline)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PolylineFilledToSpans(benchmark::State& state)
{
  Setup();
  std::vector<POINT> ring = StrokePoints();
  std::vector<std::vector<DPOINT>> polygon(1);
  for (const POINT& p : ring)
    polygon[0].push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  ring.push_back(ring.front());
  std::vector<POINT> outline(1 << 20);
  std::vector<SCANRUN> spans(1 << 20), plainSpans;
  CPlainPolygonFill plain;
  int n = 0;
  RunAgainstReference(
    state,
    [&] {
      CPathRaster pr;
      pr.RasterizePolyline(ring.data(), static_cast<int>(ring.size()), outline.data(),
                           static_cast<int>(outline.size()));
      if (pr.OutlineToSpans(outline.data(), pr.m_nOut - 1, spans.data(), static_cast<int>(spans.size())) !=
          TR_SUCCESS)
      {
        state.SkipWithError("polygon failed");
        return false;
      }
      n = pr.m_nOut;
      benchmark::DoNotOptimize(spans.data());
      return true;
    },
    [&] {
      plain.Fill(polygon, plainSpans);
      benchmark::DoNotOptimize(plainSpans.data());
    });
  state.counters["spans"] = n;
  state.counters["ref_spans"] = static_cast<double>(plainSpans.size());
  state.counters["strokes/s"] =
    benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PolylineFilledToSpans)->Unit(benchmark::kMillisecond)->UseManualTime();

// The wide-pen curve alone, as the live curve repaints it: four points
// zigzagging over a 2400 x 1150 layer at pen width 40, mostly steep edges
// with flat stretches at the turns. The rasteriser's own time per curve
// (the live repaint's reference is the fill, timed with the tools).
void BM_WidePenZigzag(benchmark::State& state)
{
  Setup();
  const POINT pts[] = {{100, 1000}, {800, 100}, {1500, 1000}, {2200, 100}};
  std::vector<SCANRUN> spans(1 << 16);
  int n = 0;
  for (auto _ : state)
  {
    CPathRaster pr;
    if (pr.RasterizeCurve(pts, 4, 40.0, FALSE, FALSE, spans.data(), static_cast<int>(spans.size())) != TR_SUCCESS)
    {
      state.SkipWithError("curve failed");
      break;
    }
    n = pr.m_nOut;
    benchmark::DoNotOptimize(spans.data());
  }
  state.counters["spans"] = n;
}
BENCHMARK(BM_WidePenZigzag)->Unit(benchmark::kMicrosecond);

} // namespace
