// The outline engine's painting stages on the shared 8000 x 8000 design of 30
// colours, each against a plain job of the same size in the same run:
// - the seed fill (SeedFillImage) of a large region against a plain
//   8-connected span-stack flood fill; goal: "ratio" 2 or less;
// - the refill of a polygon file traced from the whole design into its own
//   rectangle (RefillFromVectorFile) against a plain even-odd scan-line fill
//   of the same polygons; goal: "ratio" 3 or less;
// - Smooth of the whole layer (OutlineProcessRegion: trace in curve mode,
//   refill, work file) against a plain read and write of every row; the
//   ratio and the time are reported, no goal.
#include "bench/BenchFolder.h"
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "bench/tools/OutlineDesign.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineEntry.h"
#include "tools/text/OutlineRefill.h"
#include "tools/text/OutlineSeedFill.h"
#include "tools/text/OutlineTrace.h"
#include "tools/text/VecFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSize = kOutlineDesignSize;

// The design with the program state around it and the engine on it.
struct Bench
{
  COutlineBenchDesign& design = BenchInput<COutlineBenchDesign>();
  // The open document the engine paints in (the span filler paints nothing
  // without one).
  COneLayerBenchHost host{&design.image};
  CAppState app;
  COutlineEngine engine;
  int colours[2] = {128, 0};

  Bench()
  {
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
    SetAppState(&app);
    engine.m_pImage = &design.image;
    engine.m_pColors = colours;
  }
  ~Bench() { SetAppState(nullptr); }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;
};

// --- Seed fill ---------------------------------------------------------------------

// A plain 8-connected span-stack flood fill of the region of (x, y) with
// value, rows read and written span by span as the engine's fill does.
long long PlainFloodFill(CTiledImage& image, int x, int y, BYTE value)
{
  const int w = image.m_nWidth, h = image.m_nHeight;
  std::vector<BYTE> row(static_cast<std::size_t>(w));
  image.ReadRowSpan(row.data() + x, y, x, 1);
  const BYTE old = row[static_cast<std::size_t>(x)];
  if (old == value)
    return 0;
  struct SPAN
  {
    int y, from, to;
  };
  std::vector<SPAN> stack{{y, x, x}};
  long long painted = 0;
  bool seed = true;
  while (!stack.empty())
  {
    const SPAN s = stack.back();
    stack.pop_back();
    // Read the window and grow it while the region goes on.
    int lo = std::max(s.from - (seed ? 0 : 1), 0), hi = std::min(s.to + (seed ? 0 : 1), w - 1);
    image.ReadRowSpan(row.data() + lo, s.y, lo, hi - lo + 1);
    auto reach = [&](int i) {
      if (i < lo)
      {
        const int from = std::max(std::min(i, lo - std::max(hi - lo + 1, 64)), 0);
        image.ReadRowSpan(row.data() + from, s.y, from, lo - from);
        lo = from;
      }
      else if (i > hi)
      {
        const int to = std::min(std::max(i, hi + std::max(hi - lo + 1, 64)), w - 1);
        image.ReadRowSpan(row.data() + hi + 1, s.y, hi + 1, to - hi);
        hi = to;
      }
      return row[static_cast<std::size_t>(i)];
    };
    int dirtyLo = w, dirtyHi = -1;
    const int scanFrom = std::max(s.from - (seed ? 0 : 1), 0), scanTo = std::min(s.to + (seed ? 0 : 1), w - 1);
    for (int i = scanFrom; i <= scanTo; ++i)
    {
      if (reach(i) != old)
        continue;
      int l = i, r = i;
      while (l > 0 && reach(l - 1) == old)
        --l;
      while (r + 1 < w && reach(r + 1) == old)
        ++r;
      std::fill(row.begin() + l, row.begin() + r + 1, value);
      painted += r - l + 1;
      dirtyLo = std::min(dirtyLo, l), dirtyHi = std::max(dirtyHi, r);
      if (s.y > 0)
        stack.push_back({s.y - 1, l, r});
      if (s.y + 1 < h)
        stack.push_back({s.y + 1, l, r});
      i = r;
    }
    seed = false;
    if (dirtyHi >= dirtyLo)
      image.WriteRowSpan(row.data() + dirtyLo, s.y, dirtyLo, dirtyHi - dirtyLo + 1);
  }
  return painted;
}

void BM_OutlineSeedFill(benchmark::State& state)
{
  Bench b;
  // The largest region under a grid of candidate seeds: a stripe of the
  // background that the blobs cut into many spans. Each candidate's region
  // is painted with 63 (no colour of the design) and back.
  int seedX = 0, seedY = 0;
  long long pixels = 0;
  for (int gy = 1; gy < 6; ++gy)
    for (int gx = 1; gx < 6; ++gx)
    {
      const int x = gx * kSize / 6, y = gy * kSize / 6;
      DWORD value = 0;
      b.design.image.GetPixelRaw(&value, x, y);
      const long long n = PlainFloodFill(b.design.image, x, y, 63);
      PlainFloodFill(b.design.image, x, y, static_cast<BYTE>(value));
      if (n > pixels)
        pixels = n, seedX = x, seedY = y;
    }
  int former = 0;
  auto fresh = [&] {
    if (!b.engine.m_marks.SetRect(0, 0, kSize + 1, kSize + 1))
      state.SkipWithError("no memory for the marks");
  };
  fresh();
  const double seconds = RunAgainstReference(
    state,
    [&] {
      int l, t, r, bottom;
      SeedFillImage(b.engine, seedX, seedY, &l, &t, &r, &bottom, &former);
      if (former < 0 || r - l < 100)
      {
        state.SkipWithError("the seed fill found no region");
        return false;
      }
      return true;
    },
    // The job left the region at index 63 (with the mark bit in the marks):
    // the plain fill paints the same pixels back.
    [&] { pixels = PlainFloodFill(b.design.image, seedX, seedY, static_cast<BYTE>(former)); },
    fresh);
  state.counters["pixels"] = static_cast<double>(pixels);
  if (seconds > 0)
    state.counters["Mpixel/s"] = static_cast<double>(pixels) * state.iterations() / seconds / 1e6;
}

// --- Refill ------------------------------------------------------------------------

// The polygon file of the whole design (Special step 0: exact pixel edges),
// traced once.
const std::string& PolygonFile(Bench& b)
{
  static const std::string path = [&b] {
    std::string p = BenchFolder() + "/design.vec";
    if (!b.engine.m_marks.SetRect(0, 0, kSize, kSize) ||
        TraceToVectorFile(b.engine, p.c_str(), 0, 3, 100, 0, 45, 1.5, OUTLINE_OUTSIDE_CODE, OUTLINE_OUTSIDE_CODE, 0,
                          0, kSize, kSize, OUTLINE_NO_FREE_INDEX) != 0)
      p.clear();
    return p;
  }();
  return path;
}

// One edge of the plain fill: x at the centre of its first row and the step
// per row, the colour whose boundary it is.
struct PLAINEDGE
{
  int firstRow, lastRow;
  double x, dxdy;
  BYTE colour;
};

// The plain fill's edges: every non-horizontal segment of every record, once
// for each traced colour on its sides (both colours' boundaries run along it).
std::vector<PLAINEDGE> PlainEdges(const std::string& path)
{
  std::vector<PLAINEDGE> edges;
  FILE* file = std::fopen(path.c_str(), "rb");
  CVecFileWalk walk;
  if (!file || !walk.Open(file))
  {
    if (file)
      std::fclose(file);
    return edges;
  }
  walk.SetCorners(0, 0, kSize, 0, 0, kSize);
  for (int i = 0; i < walk.Records() && walk.NextRecord(); ++i)
  {
    double px, py;
    walk.Map(walk.StartX(), walk.StartY(), &px, &py);
    for (std::size_t k = 0; k < walk.Steps(); ++k)
    {
      double ex, ey;
      walk.Map(walk.Step(k)[0], walk.Step(k)[1], &ex, &ey);
      const double top = std::min(py, ey), bottom = std::max(py, ey);
      const int first = static_cast<int>(std::floor(top + 0.5)), last = static_cast<int>(std::floor(bottom - 0.5));
      if (py != ey && last >= first)
      {
        const double dxdy = (ex - px) / (ey - py);
        const double x = px + (first + 0.5 - py) * dxdy;
        for (int code : {walk.LeftCode(), walk.RightCode()})
          if (code != OUTLINE_OUTSIDE_CODE)
            edges.push_back({first, last, x, dxdy, static_cast<BYTE>(code)});
      }
      px = ex, py = ey;
    }
  }
  std::fclose(file);
  std::sort(edges.begin(), edges.end(), [](const PLAINEDGE& a, const PLAINEDGE& c) { return a.firstRow < c.firstRow; });
  return edges;
}

// The plain even-odd scan-line fill: per row the active edges sorted by
// colour and x, each colour's pairs of crossings filled, the row written.
void PlainEvenOddFill(CTiledImage& image, std::vector<PLAINEDGE> edges)
{
  const int w = image.m_nWidth;
  std::vector<BYTE> row(static_cast<std::size_t>(w));
  std::vector<PLAINEDGE*> active;
  std::size_t next = 0;
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    for (; next < edges.size() && edges[next].firstRow <= y; ++next)
      active.push_back(&edges[next]);
    std::sort(active.begin(), active.end(), [](const PLAINEDGE* a, const PLAINEDGE* c) {
      return a->colour != c->colour ? a->colour < c->colour : a->x < c->x;
    });
    image.ReadRowSpan(row.data(), y, 0, w);
    for (std::size_t i = 0; i + 1 < active.size(); i += 2)
    {
      const int from = std::max(static_cast<int>(std::floor(active[i]->x + 0.5)), 0);
      const int to = std::min(static_cast<int>(std::floor(active[i + 1]->x - 0.5)), w - 1);
      if (to >= from)
        std::fill(row.begin() + from, row.begin() + to + 1, active[i]->colour);
    }
    image.WriteRowSpan(row.data(), y, 0, w);
    std::erase_if(active, [y](const PLAINEDGE* e) { return e->lastRow <= y; });
    for (PLAINEDGE* e : active)
      e->x += e->dxdy;
  }
}

void BM_OutlineRefill(benchmark::State& state)
{
  Bench b;
  const std::string& path = PolygonFile(b);
  if (path.empty())
  {
    state.SkipWithError("the design could not be traced");
    return;
  }
  const std::vector<PLAINEDGE> plain = PlainEdges(path);
  RunAgainstReference(
    state,
    [&] {
      FILE* file = std::fopen(path.c_str(), "rb");
      int x0 = 0, y0 = 0, x1 = kSize, y2 = kSize;
      const int result = file ? RefillFromVectorFile(b.engine, file, &x0, &y0, &x1, 0, 0, &y2) : -1;
      if (file)
        std::fclose(file);
      if (result != 0)
      {
        state.SkipWithError("the refill failed");
        return false;
      }
      return true;
    },
    [&] { PlainEvenOddFill(b.design.image, plain); },
    [&] { b.engine.m_marks.SetRect(0, 0, kSize, kSize); });
  state.counters["edges"] = static_cast<double>(plain.size());
}

// --- Smooth ------------------------------------------------------------------------

void BM_OutlineSmooth(benchmark::State& state)
{
  Bench b;
  const std::string path = BenchFolder() + "/smooth.vec";
  std::vector<BYTE> row(static_cast<std::size_t>(kSize));
  RunAgainstReference(
    state,
    [&] {
      if (OutlineProcessRegion(b.engine, path.c_str(), 1.5, 3, 100, 1, 45, 1.5, 0, 0, kSize, kSize, nullptr) != 0)
      {
        state.SkipWithError("Smooth failed");
        return false;
      }
      return true;
    },
    [&] {
      for (int y = 0; y < kSize; ++y)
      {
        b.design.image.ReadRowSpan(row.data(), y, 0, kSize);
        b.design.image.WriteRowSpan(row.data(), y, 0, kSize);
      }
    });
}

// The seed fill and the refill leave the design as it was; Smooth changes it,
// so it runs last.
BENCHMARK(BM_OutlineSeedFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OutlineRefill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OutlineSmooth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
