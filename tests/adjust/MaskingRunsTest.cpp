// The run-list build against the same build done the long way: the line
// stamped on a tiled 1-bit image, the band traced by CRegionTracer and
// painted run by run, and the band with its lines traced again. Random lines
// (fixed seed) that wander up and down and back, so the band has holes,
// overhangs and several runs in a row; wide and square pens, drops in both
// directions, boundaries wider than the repeat, and Esc at every point of
// the painting.
#include "adjust/MaskingLine.h"
#include "adjust/MaskingRuns.h"
#include "imaging/AppState.h"
#include "imaging/DotShapes.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// Records as {x, y, length} for comparing and printing.
std::vector<std::tuple<int, int, int>> Records(const std::vector<SCANRUN>& runs)
{
  std::vector<std::tuple<int, int, int>> out;
  for (const SCANRUN& r : runs)
    out.emplace_back(MaskRunX(r), MaskRunY(r), MaskRunLength(r));
  return out;
}

// The long way, step by step as the build is defined.
std::vector<SCANRUN> TracedBuild(const std::vector<POINT>& pixels, const MASKBUILD& b, BOOL* seedFound)
{
  *seedFound = FALSE;
  const RECT r{b.rcBoundary.left, b.rcBoundary.top, b.rcBoundary.right + 1, b.rcBoundary.bottom + 1};
  const int w = r.right - r.left, h = r.bottom - r.top;
  CTiledImage work;
  work.Create(w, h, 1, 1);
  const int size = b.nPenWidth;
  std::vector<int> offsets(static_cast<std::size_t>(size), 0), widths(static_cast<std::size_t>(size), size);
  if (!AppState().m_bSquareTip)
    GetRoundDotRows(size, offsets.data(), widths.data());
  const bool horizontal = b.nDirection == MASKING_HORIZONTAL;
  const long long step = horizontal ? b.nWidth : b.nHeight;
  // Every copy one repeat step apart that lands inside the boundary.
  auto stamp = [&](long long px, long long py) {
    for (long long k = -40; k <= 40; ++k)
    {
      const long long x = horizontal ? px + k * step : px, y = horizontal ? py : py + k * step;
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        continue;
      const int c = static_cast<int>(x - r.left) - size / 2, d = static_cast<int>(y - r.top) - size / 2;
      for (int i = 0; i < size; ++i)
        work.FillRowSpan(0, d + i, c + offsets[static_cast<std::size_t>(i)], widths[static_cast<std::size_t>(i)]);
    }
  };
  long long drop = 0;
  if (horizontal && b.nRepeatType == 1 && b.nDropNum != b.nDropDen)
    drop = static_cast<long long>(b.nDropNum) * b.nWidth / b.nDropDen;
  if (!horizontal && b.nRepeatType == 2 && b.nDropNum != b.nDropDen)
    drop = static_cast<long long>(b.nDropNum) * b.nHeight / b.nDropDen;
  POINT seed = pixels[0];
  {
    CTimedProgressCtrl progress(static_cast<int>(pixels.size()), nullptr);
    int position = 0;
    for (const POINT& p : pixels)
    {
      progress.Step(++position);
      stamp(p.x, p.y);
      if (horizontal)
        stamp(p.x + drop, static_cast<long long>(p.y) + b.nHeight);
      else
        stamp(static_cast<long long>(p.x) + b.nWidth, p.y + drop);
      if (horizontal ? p.y > seed.y : p.x > seed.x)
        seed = p;
    }
  }
  int sx = seed.x - r.left, sy = seed.y - r.top;
  for (;; (horizontal ? sy : sx) += 1)
  {
    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
      return {};
    DWORD v = 0;
    work.GetPixelRaw(&v, sx, sy);
    if (v == 1)
      break;
  }
  *seedFound = TRUE;
  RECT box;
  CRegionTracer first;
  EXPECT_EQ(first.TraceSameColor(&box, &work, sx, sy), TRACE_COMPLETE);
  {
    CTimedProgressCtrl progress(first.GetRunCount(), nullptr);
    int position = 0;
    for (const SCANRUN* run = first.m_pRunStart; run < first.m_pRunEnd; ++run)
    {
      if (progress.Step(++position) == VK_ESCAPE)
        break;
      work.FillRowSpan(0, run->y, run->x1, run->x2 - run->x1);
    }
  }
  CRegionTracer second;
  EXPECT_EQ(second.TraceSameColor(&box, &work, sx, sy), TRACE_COMPLETE);
  std::vector<SCANRUN> records;
  for (const SCANRUN* run = second.m_pRunStart; run < second.m_pRunEnd; ++run)
    records.push_back(MakeMaskRun(run->x1 + r.left, run->y + r.top, run->x2 - run->x1));
  return records;
}

struct BUILDCASE
{
  int direction, repeatType, num, den, pen;
  bool square;
  int margin, reach; // the boundary widened across the line by margin, along it by reach
};

TEST(MaskingRunsTest, BuildEqualsTheTracedBuildOnWanderingLines)
{
  constexpr int W = 48, H = 30;
  const BUILDCASE cases[] = {
    {MASKING_HORIZONTAL, 1, 1, 1, 1, false, 0, 0},  {MASKING_HORIZONTAL, 1, 1, 2, 3, false, 2, 0},
    {MASKING_HORIZONTAL, 1, 1, 3, 5, true, 0, 70},  {MASKING_HORIZONTAL, 2, 1, 2, 6, false, 4, 100},
    {MASKING_VERTICAL, 2, 1, 2, 1, false, 0, 0},    {MASKING_VERTICAL, 2, 2, 3, 4, true, 3, 45},
    {MASKING_VERTICAL, 1, 1, 2, 7, false, 0, 0},    {MASKING_HORIZONTAL, 1, 1, 1, 2, true, 5, 0},
  };
  std::mt19937 rng(7579);
  for (const BUILDCASE& c : cases)
    for (int round = 0; round < 6; ++round)
    {
      SCOPED_TRACE("direction " + std::to_string(c.direction) + " pen " + std::to_string(c.pen) + " round " +
                   std::to_string(round));
      CToolBench bench;
      AppState().m_bSquareTip = c.square ? TRUE : FALSE;
      const bool horizontal = c.direction == MASKING_HORIZONTAL;
      const int along = horizontal ? W : H, across = horizontal ? H : W;
      // Points that wander far across the line and, in later rounds, back
      // along it as well, so the band folds.
      MASKINGLINE line;
      const int count = 3 + static_cast<int>(rng() % 6);
      for (int i = 0; i < count; ++i)
      {
        int a = i * along / count;
        if (round >= 3)
          a = static_cast<int>(rng() % along);
        const int v = static_cast<int>(rng() % across);
        line.AddPoint(horizontal ? POINT{a, v} : POINT{v, a});
      }
      const std::vector<POINT> pixels = RasterizeMaskingLine(line, c.direction, W, H);
      MASKBUILD build;
      build.nDirection = c.direction;
      build.nPenWidth = c.pen;
      build.nWidth = W;
      build.nHeight = H;
      build.nRepeatType = c.repeatType;
      build.nDropNum = c.num;
      build.nDropDen = c.den;
      build.rcBoundary = horizontal ? RECT{-c.reach, 0, W - 1 + c.reach, 0} : RECT{0, -c.reach, 0, H - 1 + c.reach};
      SetBoundaryFromLine(build.rcBoundary, pixels, c.direction, W, H, c.margin);

      BOOL fastSeed = FALSE, tracedSeed = FALSE;
      const std::vector<SCANRUN> fast = BuildMaskRuns(pixels, build, &fastSeed);
      const std::vector<SCANRUN> traced = TracedBuild(pixels, build, &tracedSeed);
      ASSERT_EQ(fastSeed, tracedSeed);
      ASSERT_EQ(Records(fast), Records(traced));
      if (!fastSeed)
        continue;

      // Esc at the painting's first, second, middle and last run: the
      // stamping steps once per pixel first.
      const int stamping = static_cast<int>(pixels.size());
      BOOL seed = FALSE;
      for (int escAt : {1, 2, 5, 40, 1000})
      {
        SCOPED_TRACE("Esc at run " + std::to_string(escAt));
        bench.Progress().m_nEscAt = stamping + escAt;
        bench.Progress().m_nSteps = 0;
        const std::vector<SCANRUN> cut = BuildMaskRuns(pixels, build, &seed);
        bench.Progress().m_nSteps = 0;
        EXPECT_EQ(Records(cut), Records(TracedBuild(pixels, build, &seed)));
      }
    }
}

// A band with more runs than a trace can hold is a memory failure, as the
// trace's own cap makes it; one run fewer than the cap still builds.
TEST(MaskingRunsTest, ARegionBeyondTheTraceCapIsAMemoryFailure)
{
  CToolBench bench;
  MASKINGLINE line;
  line.AddPoint({0, 2});
  line.AddPoint({9, 2});
  const std::vector<POINT> pixels = RasterizeMaskingLine(line, MASKING_HORIZONTAL, 10, 6);
  MASKBUILD build;
  build.nWidth = 10;
  build.nHeight = 6;
  build.rcBoundary = {0, 0, 9, 0};
  SetBoundaryFromLine(build.rcBoundary, pixels, MASKING_HORIZONTAL, 10, 6, 0);
  // Rows 3 .. 7 between the line and its copy: five runs of the band, seven
  // with the lines.
  const int saved = AppState().m_nScreenBufSize;
  BOOL seed = FALSE;
  AppState().m_nScreenBufSize = 7 * static_cast<int>(sizeof(SCANRUN));
  EXPECT_EQ(BuildMaskRuns(pixels, build, &seed).size(), 7u);
  AppState().m_nScreenBufSize = 6 * static_cast<int>(sizeof(SCANRUN));
  EXPECT_THROW(BuildMaskRuns(pixels, build, &seed), CMemoryException);
  AppState().m_nScreenBufSize = saved;
}

} // namespace
