// The floating paste image of a 24-bit 4000 x 3000 source turned by 30
// degrees (4964 x 4598), and its stamp into a 24-bit layer of that size as
// one undo step. The reference, in the same run, reads every row of a layer
// of the floating image's size with GetRow and writes it with PutRow into a
// second one. The counter "ratio" is the job's time over the copy's; the
// goals are 4 or less for the transform and 1.5 or less for the stamp. The
// transform runs with a mask of zeros (a plain clip) and, apart from the
// goal, with the mask of an elliptic shape, which it reads pixel by pixel;
// each with the threads the size chooses (threads:0, the goal's) and, apart
// from the goal, on one thread.
//
// The stamp saves, row by row just before it stamps them, bands of the
// layer as wide as the turned image's rows reach (about 40 of the 68 MB the
// whole rectangle takes) in the undo pool. The first save into a pool that
// was never written pays the kernel's first-touch faults of those pages, which on these machines cost more
// than the stamp itself; the pool is a ring that is reused from then on.
// BM_PasteStampCopy times stamps into a pool that has been written before
// (the input stamps once before the timing); BM_PasteStampFirst times the
// first stamp into a newly allocated pool, apart from the goal.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/selection/PasteImage.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kAngle = 3.14159265358979323846 / 6;

struct PasteInput
{
  PasteInput() : ws(1, 1)
  {
    source.Create(kWidth, kHeight, 24, 0xFFFFFF);
    mask.Create(kWidth, kHeight, 8, 0);
    shaped.Create(kWidth, kHeight, 8, 0);
    std::vector<BYTE> row(static_cast<std::size_t>(kWidth) * 3), shape(static_cast<std::size_t>(kWidth));
    for (int y = 0; y < kHeight; ++y)
    {
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(i * 7 + y * 3);
      source.WriteRow(row.data(), y);
      // The ellipse inside the source, as a lasso copy leaves it.
      const double v = (y - kHeight / 2.0) / (kHeight / 2.0);
      for (int x = 0; x < kWidth; ++x)
      {
        const double u = (x - kWidth / 2.0) / (kWidth / 2.0);
        shape[x] = u * u + v * v <= 1 ? 0 : PASTE_OUTSIDE;
      }
      shaped.WriteRow(shape.data(), y);
    }
    FloatingSize(kWidth, kHeight, 1.0, 1.0, kAngle, &width, &height);
    ws.layer.Create(width, height, 24, 0x808080);
    from.Create(width, height, 24, 0x404040);
    to.Create(width, height, 24, 0xFFFFFF);
    ws.app.m_undo.ResizePool(PoolBytes());
    TransformPasteSource(&source, &mask, 1.0, 1.0, kAngle, &floating, &floatMask);
    if (floating)
      StampPasteImage(ws.layer, *floating, *floatMask, 0, 0, FALSE);
    ws.app.m_undo.Clear();
  }
  int PoolBytes() const { return width * height * 3 + (1 << 20); }
  COneLayerWorkspace ws;
  CTiledImage source, mask, shaped, from, to;
  std::unique_ptr<CTiledImage> floating, floatMask;
  int width = 0, height = 0;
};

void CopyRows(PasteInput& in)
{
  std::vector<BYTE> row(static_cast<std::size_t>(in.width) * 3);
  for (int y = 0; y < in.height; ++y)
  {
    in.from.GetRow(0, y, in.width, row.data(), 0);
    in.to.PutRow(0, y, in.width, row.data());
  }
  benchmark::ClobberMemory();
}

// The transform of the source with a mask of zeros (a plain clip, the goal's
// case), or with the mask of an elliptic shape, read pixel by pixel; on the
// threads the size chooses (0) or on the count given.
void BM_PasteTransform30(benchmark::State& state)
{
  PasteInput& in = BenchInput<PasteInput>();
  CTiledImage& sourceMask = state.range(0) ? in.shaped : in.mask;
  const int oldThreads = SetPasteThreads(static_cast<int>(state.range(1)));
  RunAgainstReference(
      state,
      [&] {
        std::unique_ptr<CTiledImage> image, mask;
        TransformPasteSource(&in.source, &sourceMask, 1.0, 1.0, kAngle, &image, &mask);
        if (!image || image->m_nWidth != in.width)
        {
          state.SkipWithError("no floating image of the turned size");
          return false;
        }
        benchmark::DoNotOptimize(image.get());
        return true;
      },
      [&] { CopyRows(in); });
  SetPasteThreads(oldThreads);
}
BENCHMARK(BM_PasteTransform30)
    ->ArgNames({"shaped", "threads"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The floating image stamped at the layer's top-left corner as one undo step;
// false (the benchmark stopped) when there is nothing to stamp or the undo
// save was refused.
bool Stamp(benchmark::State& state, PasteInput& in)
{
  if (!in.floating)
  {
    state.SkipWithError("no floating image");
    return false;
  }
  StampPasteImage(in.ws.layer, *in.floating, *in.floatMask, 0, 0, FALSE);
  if (in.ws.app.m_undo.GetUndoCount() == 0)
  {
    state.SkipWithError("the undo save was refused");
    return false;
  }
  return true;
}

void BM_PasteStampCopy(benchmark::State& state)
{
  PasteInput& in = BenchInput<PasteInput>();
  RunAgainstReference(
      state,
      [&] { return Stamp(state, in); },
      [&] { CopyRows(in); }, [&] { in.ws.app.m_undo.Clear(); });
}
BENCHMARK(BM_PasteStampCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasteStampFirst(benchmark::State& state)
{
  PasteInput& in = BenchInput<PasteInput>();
  // Another size makes the undo manager allocate a new pool.
  int extra = 1;
  in.ws.app.m_undo.ResizePool(in.PoolBytes() + 4096);
  RunAgainstReference(
      state,
      [&] { return Stamp(state, in); },
      [&] { CopyRows(in); }, [&] { in.ws.app.m_undo.ResizePool(in.PoolBytes() + (++extra % 2) * 4096); });
  in.ws.app.m_undo.ResizePool(in.PoolBytes());
}
BENCHMARK(BM_PasteStampFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
