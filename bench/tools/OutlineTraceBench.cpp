// The outline engine's trace (TraceToVectorFile) of a whole 8000 x 8000
// design of 30 colours, blobs over stripes, every colour traced, in polygon
// mode and in curve mode. Goals: "ratio" 3 or less for polygons, 6 or less
// for curves.
//
// The reference, in the same run on the same image, is a plain tracer: it
// reads the rows, marks every pixel edge between two unequal pixels and
// chains the marked edges into loops (the step before fitting that potrace
// takes), keeping the loops' points in memory.
#include "bench/BenchFolder.h"
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "bench/tools/OutlineDesign.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/OutlineTrace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSize = kOutlineDesignSize;
using Design = COutlineBenchDesign;

// The plain tracer: edge marks per vertex (bit 0 the edge right of it, bit 1
// the edge below it), then loops walked over unused edges.
std::size_t PlainTrace(CTiledImage& image)
{
  const int w = image.m_nWidth, h = image.m_nHeight;
  const std::size_t vw = static_cast<std::size_t>(w) + 1;
  std::vector<BYTE> edges(vw * (static_cast<std::size_t>(h) + 1), 0);
  std::vector<BYTE> above(static_cast<std::size_t>(w), 0), row(static_cast<std::size_t>(w));
  for (int y = 0; y <= h; ++y)
  {
    if (y < h)
      image.ReadRow(row.data(), y);
    BYTE* e = &edges[static_cast<std::size_t>(y) * vw];
    for (int x = 0; x <= w; ++x)
    {
      // Outside the image counts as a colour of its own (256).
      const int cur = y < h && x < w ? row[static_cast<std::size_t>(x)] : 256;
      const int up = y > 0 && x < w ? above[static_cast<std::size_t>(x)] : 256;
      const int left = y < h && x > 0 ? row[static_cast<std::size_t>(x - 1)] : 256;
      e[x] = static_cast<BYTE>((x < w && cur != up) | ((y < h && cur != left) << 1));
    }
    std::swap(above, row);
  }
  std::vector<std::int32_t> points;
  std::size_t loops = 0;
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x)
    {
      if (!edges[static_cast<std::size_t>(y) * vw + x])
        continue;
      int cx = x, cy = y;
      ++loops;
      for (;;)
      {
        BYTE& here = edges[static_cast<std::size_t>(cy) * vw + cx];
        points.push_back(cx);
        points.push_back(cy);
        if (here & 1)
          here &= ~1, ++cx;
        else if (here & 2)
          here &= ~2, ++cy;
        else if (cx > 0 && (edges[static_cast<std::size_t>(cy) * vw + cx - 1] & 1))
          edges[static_cast<std::size_t>(cy) * vw + cx - 1] &= ~1, --cx;
        else if (cy > 0 && (edges[static_cast<std::size_t>(cy - 1) * vw + cx] & 2))
          edges[static_cast<std::size_t>(cy - 1) * vw + cx] &= ~2, --cy;
        else
          break;
      }
    }
  benchmark::DoNotOptimize(points.data());
  return loops + points.size();
}

void Trace(benchmark::State& state, double difference)
{
  Design& design = BenchInput<Design>();
  const std::string path = BenchFolder() + "/trace.vec";
  int colours[1] = {128};
  RunAgainstReference(
    state,
    [&] {
      COutlineEngine engine;
      engine.m_pImage = &design.image;
      engine.m_pColors = colours;
      if (!engine.m_marks.SetRect(0, 0, kSize, kSize) ||
          TraceToVectorFile(engine, path.c_str(), difference, 3, 100, 1, 45, 1.5, OUTLINE_OUTSIDE_CODE,
                            OUTLINE_OUTSIDE_CODE, 0, 0, kSize, kSize, OUTLINE_NO_FREE_INDEX) != 0)
      {
        state.SkipWithError("trace failed");
        return false;
      }
      return true;
    },
    [&] { benchmark::DoNotOptimize(PlainTrace(design.image)); });
}

void BM_OutlineTracePolygons(benchmark::State& state)
{
  Trace(state, 0);
}

void BM_OutlineTraceCurves(benchmark::State& state)
{
  Trace(state, 1.0);
}

BENCHMARK(BM_OutlineTracePolygons)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OutlineTraceCurves)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
