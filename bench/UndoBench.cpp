// The undo history on a 2000 x 2000 rectangle of a 24-bit layer (12 MB):
// saving it as a record, and taking it back and bringing it again (each a swap
// of the record with the layer's pixels), against memcpy of the same bytes
// between plain buffers. The counter `ratio` is the job's time over the
// reference's; bytes_per_second counts the rectangle's bytes once.
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 2000;
constexpr int kRectBytes = kSide * kSide * 3;

// A 2400 x 2400 24-bit layer with every tile written, a history whose pool
// holds the rectangle, and two plain buffers of the rectangle's size.
struct UndoInput
{
  UndoInput() : host(&layer), source(kRectBytes), target(kRectBytes)
  {
    StartBenchTileMemory();
    layer.Create(kSide + 400, kSide + 400, 24, 0xFFFFFF);
    std::vector<BYTE> row(static_cast<std::size_t>(layer.m_nWidth) * 3);
    for (int y = 0; y < layer.m_nHeight; ++y)
    {
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<BYTE>(i * 7 + y);
      layer.WriteRow(row.data(), y);
    }
    for (std::size_t i = 0; i < source.size(); ++i)
      source[i] = static_cast<BYTE>(i * 13);
    AppState().m_pPaintHost = &host;
    undo.ResizePool(kRectBytes + 1);
  }
  ~UndoInput() { AppState().m_pPaintHost = nullptr; }

  CTiledImage layer;
  COneLayerBenchHost host;
  CUndoManager undo;
  std::vector<BYTE> source;
  std::vector<BYTE> target;
};

// The reference: the rectangle's bytes copied once between plain buffers.
void CopyRectBytes(UndoInput& input)
{
  std::memcpy(input.target.data(), input.source.data(), kRectBytes);
  benchmark::DoNotOptimize(input.target.data());
}

void BM_UndoSaveRect(benchmark::State& state)
{
  UndoInput& input = BenchInput<UndoInput>();
  RunAgainstReference(
    state,
    [&] {
      input.undo.BeginStep(FALSE);
      if (input.undo.SaveRectLTRB(200, 200, 200 + kSide, 200 + kSide) != 0)
      {
        state.SkipWithError("the rectangle was not saved");
        return false;
      }
      input.undo.EndStep();
      return true;
    },
    [&] { CopyRectBytes(input); });
  state.SetBytesProcessed(state.iterations() * std::int64_t(kRectBytes));
}
BENCHMARK(BM_UndoSaveRect)->UseManualTime()->Unit(benchmark::kMillisecond);

// Undo and Redo in turn: each exchanges the record with the layer's pixels.
void BM_UndoRestoreRect(benchmark::State& state)
{
  UndoInput& input = BenchInput<UndoInput>();
  input.undo.Clear();
  input.undo.BeginStep(FALSE);
  input.undo.SaveRectLTRB(200, 200, 200 + kSide, 200 + kSide);
  input.undo.EndStep();
  bool undone = false;
  RunAgainstReference(
    state,
    [&] {
      if ((undone ? input.undo.Redo() : input.undo.Undo()) != 0)
      {
        state.SkipWithError("nothing to take back or bring back");
        return false;
      }
      undone = !undone;
      return true;
    },
    [&] { CopyRectBytes(input); });
  state.SetBytesProcessed(state.iterations() * std::int64_t(kRectBytes));
}
BENCHMARK(BM_UndoRestoreRect)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
