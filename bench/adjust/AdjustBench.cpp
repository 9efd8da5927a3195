// The adjustment tools' commits on a 24-bit 10000 x 10000 layer and their
// previews on a 1920 x 1080 display buffer. Each commit runs, in the same
// run, a plain table lookup over the same rows (GetRow, one table per
// component, PutRow) as its reference; the counter "ratio" is the commit's
// time over the reference's (goal: 2 or less). The previews report "fps"
// (goals: 30, colour replace 10, on one core) and "ratio" to the plain
// lookup over the same buffer. The commit's time includes its undo step,
// which saves the whole layer.
#include "adjust/AdjustCommit.h"
#include "adjust/AdjustPreview.h"
#include "adjust/ColorReplace.h"
#include "adjust/Curves.h"
#include "adjust/Levels.h"
#include "bench/ReferenceTiming.h"
#include "bench/support/LayerFixture.h"
#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr int kSize = kBenchLayerSize;

// A document whose only layer is the benchmark's layer; no selection.
class CBenchHost : public CPaintHost
{
public:
  COstrelView* GetActiveView() override { return reinterpret_cast<COstrelView*>(&m_tag); }
  BOOL IsViewWindow(COstrelView*) override { return TRUE; }
  COstrelDoc* GetViewDocument(COstrelView*) override { return reinterpret_cast<COstrelDoc*>(&m_tag); }
  int GetLayerCount(COstrelDoc*) override { return 1; }
  CTiledImage* GetLayer(COstrelDoc*, int index) override { return index == 0 ? m_pLayer : nullptr; }
  int GetActiveLayerIndex(COstrelDoc*) override { return 0; }
  CTiledImage* m_pLayer = nullptr;

private:
  int m_tag = 0;
};

struct Layer : BenchLayer24
{
  Layer()
  {
    host.m_pLayer = &image;
    app.m_pPaintHost = &host;
  }
  CBenchHost host;
  CAppState app;
};

void PlainLookup(BYTE* p, size_t n, const BYTE table[256])
{
  for (size_t i = 0; i < n; ++i)
    p[i] = table[p[i]];
}

void Commit(benchmark::State& state, const CAdjustMap& map, ADJUSTBLOCK block)
{
  Layer& in = BenchInput<Layer>();
  SetAppState(&in.app);
  BYTE table[256];
  for (int v = 0; v < 256; ++v)
    table[v] = BYTE(255 - v);
  std::vector<BYTE> row(size_t(kSize) * 3);
  // The first commit of a session grows the undo pool to hold the whole
  // layer (a one-time allocation of 300 MB); the timed rounds are the
  // steady state, where the step still saves the layer.
  CommitAdjustment(&in.image, map, block);
  RunAgainstReference(
      state,
      [&] {
        CommitAdjustment(&in.image, map, block);
        return true;
      },
      [&] {
        for (int y = 0; y < kSize; ++y)
        {
          in.image.GetRow(0, y, kSize, row.data(), 0xFFFFFFFF);
          PlainLookup(row.data(), row.size(), table);
          in.image.PutRow(0, y, kSize, row.data());
        }
      });
  SetAppState(nullptr);
}

LEVELSSETTINGS BenchLevels()
{
  return LEVELSSETTINGS{20, 1.4, 230, 5, 250};
}

void BM_LevelsCommit(benchmark::State& state)
{
  Commit(state, CLevelsMap(BenchLevels(), nullptr), ADJUSTBLOCK{256, 256});
}

void BM_CurvesCommit(benchmark::State& state)
{
  int table[257];
  for (int v = 0; v < 257; ++v)
    table[v] = std::min(255, v * v / 255);
  Layer& in = BenchInput<Layer>();
  Commit(state, CurveTableMap(table, ADJUST_CHANNEL_ALL), TileBandBlock(in.image));
}

void Preview(benchmark::State& state, const CAdjustMap& map)
{
  BenchDisplay24 display;
  constexpr int w = BenchDisplay24::kWidth, h = BenchDisplay24::kHeight;
  BITMAPINFO* info = display.Info();
  std::vector<BYTE>& bits = display.bits;
  CTiledImage layer; // the single layer the view shows (24-bit)
  layer.Create(4, 4, 24, 0xFFFFFF);
  CAppState app;
  SetAppState(&app);
  BYTE table[256];
  for (int v = 0; v < 256; ++v)
    table[v] = BYTE(255 - v);
  using Clock = std::chrono::steady_clock;
  double job = 0, reference = 0;
  for (auto _ : state)
  {
    display.Restore(); // the view composes a fresh buffer for every paint
    const auto t0 = Clock::now();
    RenderAdjustPreview(nullptr, &layer, info, bits.data(), RECT{0, 0, w, h}, map);
    const auto t1 = Clock::now();
    PlainLookup(bits.data(), bits.size(), table);
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    job += seconds;
    reference += std::chrono::duration<double>(t2 - t1).count();
  }
  if (job > 0)
  {
    state.counters["fps"] = double(state.iterations()) / job;
    state.counters["ratio"] = job / reference;
  }
  SetAppState(nullptr);
}

void BM_LevelsPreview(benchmark::State& state)
{
  Preview(state, CLevelsMap(BenchLevels(), nullptr));
}

void BM_CurvesPreview(benchmark::State& state)
{
  int table[257];
  for (int v = 0; v < 257; ++v)
    table[v] = std::min(255, v * v / 255);
  Preview(state, CurveTableMap(table, ADJUST_CHANNEL_RED));
}

void BM_ColorReplacePreview(benchmark::State& state)
{
  COLORREPLACESTATE s;
  s.nSourceHue = 120;
  s.nHueLow = 60;
  s.nHueHigh = 180;
  s.nTargetHue = 240;
  s.nBaseRadius = 20;
  s.nRadius = 30;
  Preview(state, CColorReplaceMap(s));
}

} // namespace

BENCHMARK(BM_LevelsCommit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CurvesCommit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LevelsPreview)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesPreview)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorReplacePreview)->UseManualTime()->Unit(benchmark::kMillisecond);
