// The stripe layout's searches against the exhaustive evaluation they stand
// for, and the Interactive design of a large tile.
//
// StripeLayoutCompute: Compute on width and height ranges of 100..400 pixels
// (both fits); the reference evaluates every width-height pair of the
// ranges, which the candidate order and the early stops are to spare. The
// ratio is Compute's time over the reference's.
//
// InteractiveDesign: the Design button's whole search (tolerance boxes, then
// the rings of alternatives) for a 3000 x 2000 tile at 45 degrees with an
// oblique width of 40 pixels, every quantity modifiable, both fits. Goal:
// within 200 ms on one core. The reference is one calculation of the
// search's first box, so the ratio counts how many such calculations the
// whole design costs.
#include "bench/ReferenceTiming.h"
#include "patterns/InteractiveDesign.h"
#include "patterns/StripeLayout.h"

#include <benchmark/benchmark.h>

namespace {

CStripeLayout WideRanges()
{
  CStripeLayout l;
  l.m_bFitHorizontal = l.m_bFitVertical = TRUE;
  l.m_nWidthMin = l.m_nHeightMin = 100;
  l.m_nWidthMax = l.m_nHeightMax = 400;
  l.m_nWidthIdeal = 250;
  l.m_nHeightIdeal = 220;
  l.m_dObliqueMin = 20;
  l.m_dObliqueMax = 30;
  l.m_dObliqueIdeal = 24.3;
  l.m_dAngleMin = 30;
  l.m_dAngleMax = 60;
  l.m_dAngleIdeal = 41;
  return l;
}

void StripeLayoutCompute(benchmark::State& state)
{
  double score = 0, reference = 0;
  RunAgainstReference(
    state,
    [&] {
      CStripeLayout l = WideRanges();
      if (l.Compute() != 0)
      {
        state.SkipWithError("no design");
        return false;
      }
      score = l.m_dScore;
      return true;
    },
    [&] {
      CStripeLayout l = WideRanges();
      l.Prepare();
      l.ComputeCountRanges();
      for (int W = l.m_nWidthMin; W <= l.m_nWidthMax; ++W)
        for (int H = l.m_nHeightMin; H <= l.m_nHeightMax; ++H)
          l.EvaluatePair({W, CStripeLayout::Deviation(W, l.m_nWidthMin, l.m_nWidthIdeal, l.m_nWidthMax)},
                         {H, CStripeLayout::Deviation(H, l.m_nHeightMin, l.m_nHeightIdeal, l.m_nHeightMax)});
      reference = l.m_dScore;
    });
  if (score != reference)
    state.SkipWithError("the search and the exhaustive evaluation disagree");
}
BENCHMARK(StripeLayoutCompute)->UseManualTime()->Unit(benchmark::kMillisecond);

CInteractiveDesign LargeTile()
{
  CInteractiveDesign d;
  d.m_dWidth = 3000;
  d.m_dHeight = 2000;
  d.m_dAngle = 45;
  d.m_dObliqueWidth = 40;
  d.m_bModifyWidth = d.m_bModifyHeight = d.m_bModifyAngle = d.m_bModifyOblique = TRUE;
  d.m_nRepeatFit = 3;
  return d;
}

void InteractiveDesign(benchmark::State& state)
{
  size_t designs = 0;
  RunAgainstReference(
    state,
    [&] {
      CInteractiveDesign d = LargeTile();
      StripeDesignRecord record;
      d.m_pRecord = &record;
      CStripeLayout layout;
      if (d.Design(layout) != CInteractiveDesign::Found)
      {
        state.SkipWithError("no design");
        return false;
      }
      designs = d.m_aResults.size();
      return true;
    },
    [&] {
      // The first box of the search: angle +-1.875, oblique width +-5,
      // width +-75, height +-50.
      CStripeLayout l;
      l.m_bFitHorizontal = l.m_bFitVertical = TRUE;
      l.m_nWidthMin = 2925, l.m_nWidthMax = 3075, l.m_nWidthIdeal = 3000;
      l.m_nHeightMin = 1950, l.m_nHeightMax = 2050, l.m_nHeightIdeal = 2000;
      l.m_dObliqueMin = 35, l.m_dObliqueMax = 45, l.m_dObliqueIdeal = 40;
      l.m_dAngleMin = 43.125, l.m_dAngleMax = 46.875, l.m_dAngleIdeal = 45;
      benchmark::DoNotOptimize(l.Compute());
    });
  state.counters["designs"] = static_cast<double>(designs);
}
BENCHMARK(InteractiveDesign)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
