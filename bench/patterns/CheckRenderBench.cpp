// The check renderings on an 8-bit 10000 x 10000 layer with 40 x 40 stripes
// of unequal widths, each against writing one constant row into every row of
// the same layer through CPaintContext::PutSpanMasked in the same run (the
// least any rendering through the masked span writer can cost).
//
// RenderPlain: the plain check. RenderOblique: oblique bands at 40 degrees,
// period 40 pixels split 1 : 2. Each starts from the constant rows the
// reference left, so it changes every row and saves it first so that Esc
// could put the image back; rows equal to the one saved before them cost a
// compare there. Goal: both within 2x.
//
// RenderObliqueOverOblique: the oblique rendering over the other grid's
// oblique rendering, where no two old rows are alike and every one is
// copied to the scratch: what saving for Esc costs at worst.
//
// The renderings share their bands out to as many threads as the process
// may run on (one per usable processor, up to 8); the reference is one
// thread. Pin the program (taskset) to compare on a given number of cores.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "patterns/CheckGrid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSide = 10000;
constexpr int kStripes = 40;

// A design document without a selection: the span writer writes.
class CNoSelection : public CSelectionSource
{
public:
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }
  SELECTIONSTATE m_state;
};

struct CheckInput
{
  CheckInput()
  {
    StartBenchTileMemory();
    AppState().m_pSelectionSource = &selection;
    AppState().m_bRegionValid = FALSE;
    image.Create(kSide, kSide, 8, 0xFF);
  }
  CNoSelection selection;
  CTiledImage image;
};

// shift moves every colour, so that two grids differ in every row.
CCheckGrid MakeGrid(double obliqueWidth, int shift)
{
  CheckDesign d;
  d.record.nWidth = kSide;
  d.record.nHeight = kSide;
  d.record.dAngle = 40 * 3.14159265358979323846 / 180;
  d.record.dObliqueWidth = obliqueWidth;
  d.dObliqueWidth1 = 1;
  d.dObliqueWidth2 = 2;
  // Widths 1, 2, 3 ... scaled to the side: unequal stripes.
  const double unit = kSide / (kStripes * (kStripes + 1) / 2.0);
  for (int k = 0; k < kStripes; ++k)
  {
    d.rows.push_back({unit * (k + 1), static_cast<BYTE>(shift + k % 7)});
    d.columns.push_back({unit * (kStripes - k), static_cast<BYTE>(shift + 10 + k % 5)});
  }
  CCheckGrid grid(std::move(d));
  grid.Start(nullptr);
  return grid;
}

void ConstantRows(CTiledImage& image)
{
  const std::vector<BYTE> row(kSide, 3);
  for (int y = 0; y < kSide; ++y)
    CPaintContext::PutSpanMasked(&image, 0, y, kSide, row.data());
}

void Run(benchmark::State& state, double obliqueWidth, bool overOtherGrid)
{
  CheckInput& in = BenchInput<CheckInput>();
  CCheckGrid grids[2] = {MakeGrid(obliqueWidth, 0), MakeGrid(obliqueWidth, 20)};
  int turn = 0;
  // Every tile, and the rows each grid saves for Esc, are in memory before
  // the first timing.
  ConstantRows(in.image);
  grids[0].Render(&in.image);
  grids[1].Render(&in.image);
  // What the next rendering starts from: the reference's constant rows, or
  // the other grid's rendering.
  auto untimed = [&] {
    if (overOtherGrid)
      grids[turn].Render(&in.image);
    else
      ConstantRows(in.image);
  };
  untimed();
  RunAgainstReference(
    state,
    [&] {
      if (!grids[turn ^= 1].Render(&in.image))
      {
        state.SkipWithError("rendering stopped");
        return false;
      }
      return true;
    },
    [&] { ConstantRows(in.image); }, untimed);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}

void RenderPlain(benchmark::State& state)
{
  Run(state, -1, false);
}

void RenderOblique(benchmark::State& state)
{
  Run(state, 40, false);
}

void RenderObliqueOverOblique(benchmark::State& state)
{
  Run(state, 40, true);
}

} // namespace

BENCHMARK(RenderPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RenderOblique)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RenderObliqueOverOblique)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
