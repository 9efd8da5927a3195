// Pattern stamping of an image pattern: 50 copies of a 24-bit 200 x 200
// layer along a curve into a 24-bit layer, each undone before the next
// iteration. The references, in the same run, write the same 50 blocks of
// 200 x 200 pixels with the plain span primitives: a copy row by row
// (PutSpanMasked of the source's rows) and a fill (FillSpan). The counter
// "ratio" is the stamping's time over the reference's; the goal is 3 or less.
// A third run turns the copies by 30 degrees against the same plain copy.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/PathRaster.h"
#include "tools/common/CurveEntry.h"
#include "tools/shapes/PatternLine.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSide = 200;

struct PatternInput
{
  PatternInput() : ws(5400, 500)
  {
    ws.app.m_undo.ResizePool(3 * 5400 * 500 + 1);
    source.Create(kSide, kSide, 24, 0x204080);
    std::vector<BYTE> row(3 * kSide);
    for (int y = 0; y < kSide; ++y)
    {
      for (int x = 0; x < 3 * kSide; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<BYTE>(x * 7 + y * 3);
      source.PutRow(0, y, kSide, row.data());
    }
    image.pSource = &source;
    pattern.nKind = 0;
    pattern.pImage = &image;
    pattern.ptBase = {kSide / 2, kSide / 2};
    std::vector<POINT> pts = points, buf;
    int n = static_cast<int>(pts.size());
    CPathRaster raster;
    RasterIntoBuffer(buf, [&](POINT* out, int cap) {
      pts = points;
      n = static_cast<int>(pts.size());
      return raster.RasterizeThroughPoints(pts.data(), &n, FALSE, out, cap);
    });
    const std::vector<POINT> pixels(buf.begin(), buf.begin() + raster.m_nOut);
    for (const PATTERNPLACE& p : PlanPatternLine(pixels.data(), static_cast<int>(pixels.size()), line))
      centres.push_back(pixels[static_cast<std::size_t>(p.nIndex)]);
  }
  COneLayerWorkspace ws;
  CTiledImage source;
  PATTERNIMAGE image;
  PATTERNSOURCE pattern;
  PATTERNLINE line; // sizes and steps 100, angle 0
  std::vector<POINT> points{{100, 250}, {2700, 230}, {5300, 250}};
  std::vector<POINT> centres;
};

template <class Reference>
void RunStamping(benchmark::State& state, Reference&& reference, int angle = 0)
{
  PatternInput& in = BenchInput<PatternInput>();
  PATTERNLINE line = in.line;
  line.nAngle1 = line.nAngle2 = angle;
  SetAppState(&in.ws.app);
  CLiveStep step;
  RunAgainstReference(
    state,
    [&] {
      step.Take();
      if (!StampPatternAlongCurve(in.ws.layer, in.points.data(), static_cast<int>(in.points.size()), line,
                                  in.pattern, 1, &step))
      {
        state.SkipWithError("the pattern was not stamped");
        return false;
      }
      return true;
    },
    [&] { reference(in); });
  step.Take();
  state.counters["copies"] = static_cast<double>(in.centres.size());
}

void CopyRows(PatternInput& in, std::vector<BYTE>& row)
{
  for (const POINT c : in.centres)
    for (int y = 0; y < kSide; ++y)
    {
      in.source.GetRow(0, y, kSide, row.data(), -1);
      g_paintContext.PutSpanMasked(&in.ws.layer, c.x - kSide / 2, c.y - kSide / 2 + y, kSide, row.data());
    }
}

void BM_PatternImageCopiesAgainstCopy(benchmark::State& state)
{
  std::vector<BYTE> row(3 * kSide);
  RunStamping(state, [&](PatternInput& in) { CopyRows(in, row); });
}

// The same copies turned by 30 degrees: every row of a copy maps back
// through the turn, so no row is a plain stretch of the source.
void BM_PatternImageTurnedCopiesAgainstCopy(benchmark::State& state)
{
  std::vector<BYTE> row(3 * kSide);
  RunStamping(state, [&](PatternInput& in) { CopyRows(in, row); }, 30);
}

void BM_PatternImageCopiesAgainstFill(benchmark::State& state)
{
  RunStamping(state, [](PatternInput& in) {
    for (const POINT c : in.centres)
      for (int y = 0; y < kSide; ++y)
        g_paintContext.FillSpan(&in.ws.layer, 0x60A030, c.x - kSide / 2, c.y - kSide / 2 + y, kSide);
  });
}

} // namespace

BENCHMARK(BM_PatternImageCopiesAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PatternImageTurnedCopiesAgainstCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PatternImageCopiesAgainstFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
