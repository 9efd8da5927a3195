// CombineWithSelection on 8000 x 8000 masks: the selection and a shape of
// the same size lying 1000 pixels down and to the right, added (the result
// spans 9000 x 9000) and intersected (7000 x 7000, then cropped). The
// reference, in the same run, reads the same rows of both masks with GetRow
// and writes the result's rows with PutRow into a new mask of the result's
// size: the plain row traffic of the combination. The counter "ratio" is the
// combination's time over the copy's; the goal is 2 or less.
#include "bench/BenchInput.h"
#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "tools/selection/RegionTool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 8000;
constexpr int kOffset = 1000;

// A document with the selection, which keeps the old selection for the next
// round and drops the result.
class CBenchHost : public CPaintHost, public CSelectionSource
{
public:
  COstrelView* GetActiveView() override { return reinterpret_cast<COstrelView*>(&m_tag); }
  BOOL IsViewWindow(COstrelView*) override { return TRUE; }
  COstrelDoc* GetViewDocument(COstrelView*) override { return reinterpret_cast<COstrelDoc*>(&m_tag); }
  const SELECTIONSTATE* GetActiveSelection() override { return &m_state; }
  // The result is kept until the next round, so that freeing it is not timed.
  void SetSelectionMask(COstrelDoc*, CTiledImage* mask, int, int) override
  {
    m_nResultWidth = mask->m_nWidth;
    if (mask != m_state.m_pSelectionMask)
      m_result.reset(mask);
  }
  SELECTIONSTATE m_state;
  std::unique_ptr<CTiledImage> m_result;
  int m_nResultWidth = 0;

private:
  int m_tag = 0;
};

// A mask of kSize with a diagonal band selected in every row, so that every
// tile holds pixels.
void FillBand(CTiledImage& mask, int shift)
{
  std::vector<BYTE> row(kSize);
  for (int y = 0; y < kSize; ++y)
  {
    for (int x = 0; x < kSize; ++x)
      row[x] = ((x + y + shift) / 64) % 3 ? 0 : 255;
    mask.WriteRow(row.data(), y);
  }
}

struct Masks
{
  Masks()
  {
    StartBenchTileMemory();
    old.Create(kSize, kSize, 8, 0xFF);
    FillBand(old, 0);
    shape.Create(kSize, kSize, 8, 0xFF);
    FillBand(shape, 17);
    host.m_state.m_rcSelection = {0, 0, kSize, kSize};
    host.m_state.m_pSelectionMask = &old;
    app.m_pPaintHost = &host;
    app.m_pSelectionSource = &host;
  }
  CTiledImage old, shape;
  CBenchHost host;
  CAppState app;
};

// The shape as CombineWithSelection takes it: a copy the call owns.
std::unique_ptr<CTiledImage> ShapeCopy(CTiledImage& shape)
{
  auto copy = std::make_unique<CTiledImage>();
  copy->Create(kSize, kSize, 8, 0xFF);
  std::vector<BYTE> row(kSize);
  for (int y = 0; y < kSize; ++y)
  {
    shape.ReadRow(row.data(), y);
    copy->WriteRow(row.data(), y);
  }
  return copy;
}

void Combine(benchmark::State& state, UINT flags, RECT result)
{
  Masks& in = BenchInput<Masks>();
  SetAppState(&in.app);
  const int w = result.right - result.left, h = result.bottom - result.top;
  std::unique_ptr<CTiledImage> out;
  std::vector<BYTE> a(w), b(w);
  using Clock = std::chrono::steady_clock;
  double jobSeconds = 0, referenceSeconds = 0;
  for (auto _ : state)
  {
    in.host.m_result.reset();
    auto shape = ShapeCopy(in.shape); // not timed: the tool paints it
    const auto t0 = Clock::now();
    CombineWithSelection(std::move(shape), RECT{kOffset, kOffset, kOffset + kSize, kOffset + kSize}, flags);
    const auto t1 = Clock::now();
    // The copy makes a mask and then frees one (the last round's), in the
    // order in which the combination makes its result and frees the shape:
    // memory given back just before would come ready from the tile pool,
    // which the combination never gets for its result.
    auto next = std::make_unique<CTiledImage>();
    next->Create(w, h, 8, 0xFF);
    for (int y = 0; y < h; ++y)
    {
      in.old.GetRow(result.left, result.top + y, w, a.data(), 0xFFFFFFFF);
      in.shape.GetRow(result.left - kOffset, result.top + y - kOffset, w, b.data(), 0xFFFFFFFF);
      next->PutRow(0, y, w, a.data());
    }
    out = std::move(next);
    const auto t2 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    jobSeconds += seconds;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  if (in.host.m_nResultWidth <= 0 || in.host.m_nResultWidth > w)
    state.SkipWithError("the result has not the expected size");
  if (referenceSeconds > 0)
    state.counters["ratio"] = jobSeconds / referenceSeconds;
  in.host.m_result.reset();
  SetAppState(nullptr);
}

void BM_CombineAdd(benchmark::State& state)
{
  Combine(state, REGION_MK_SHIFT, {0, 0, kSize + kOffset, kSize + kOffset});
}

void BM_CombineIntersect(benchmark::State& state)
{
  Combine(state, REGION_MK_SHIFT | REGION_MK_CONTROL, {kOffset, kOffset, kSize, kSize});
}

} // namespace

BENCHMARK(BM_CombineAdd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CombineIntersect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
