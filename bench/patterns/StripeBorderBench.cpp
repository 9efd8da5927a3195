// The stripe-and-border generation on an 8-bit 10000 x 10000 layer of 16
// image colours in blocks of 400 x 400 pixels, each against a plain copy of
// the same layer row by row (ReadRowRepeat, then WriteRowRepeat into the
// destination) in the same run.
//
// StripePass: oblique stripes (40 degrees, oblique width 40 pixels, three
// items), no borders. Goal: within 3x the copy.
//
// BorderPass: no stripes (the pass starts with a copy of the layer) and a
// 10-pixel Inner border on every image colour; the ratio is reported.
#include "bench/BenchInput.h"
#include "bench/ReferenceTiming.h"
#include "imaging/TiledImage.h"
#include "patterns/StripeBorder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kSide = 10000;

struct StripeBorderInput
{
  StripeBorderInput()
  {
    StartBenchTileMemory();
    src.Create(kSide, kSide, 8, 0xFF);
    dst.Create(kSide, kSide, 8, 0xFF);
    copy.Create(kSide, kSide, 8, 0xFF);
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      for (int x = 0; x < kSide; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<BYTE>((x / 400 + 3 * (y / 400)) % 16);
      src.WriteRow(row.data(), y);
    }
  }
  CTiledImage src;
  CTiledImage dst;
  CTiledImage copy;
};

void CopyRows(StripeBorderInput& in)
{
  std::vector<BYTE> row(kSide);
  for (int y = 0; y < kSide; ++y)
  {
    in.src.ReadRowRepeat(0, y, kSide, row.data());
    in.copy.WriteRowRepeat(0, y, kSide, row.data());
  }
}

void Run(benchmark::State& state, CStripeBorderModel& model)
{
  StripeBorderInput& in = BenchInput<StripeBorderInput>();
  // Both destinations are in memory before the first timing.
  CopyRows(in);
  model.Generate(&in.dst, &in.src, model.m_nFreeColor);
  RunAgainstReference(
    state,
    [&] {
      const int r = model.Generate(&in.dst, &in.src, model.m_nFreeColor);
      if (r != 0)
      {
        state.SkipWithError("generation refused");
        return false;
      }
      return true;
    },
    [&] { CopyRows(in); });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide);
}

void StripePass(benchmark::State& state)
{
  StripeBorderInput& in = BenchInput<StripeBorderInput>();
  CStripeBorderModel model;
  model.m_record = {kSide, kSide, 0, 1, 1, 0.6981317007977318, 40.0, 0, 0};
  if (model.Start(in.src) != 0 || !model.ResizeStripeItems(3))
  {
    state.SkipWithError("no model");
    return;
  }
  model.m_widths = {1, 2, 3};
  for (std::size_t i = 0; i < model.Count(); ++i)
    for (unsigned k = 0; k < 3; ++k)
      model.StripeColors(i)[k] = static_cast<BYTE>(16 + 3 * i + k);
  Run(state, model);
}
BENCHMARK(StripePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BorderPass(benchmark::State& state)
{
  StripeBorderInput& in = BenchInput<StripeBorderInput>();
  CStripeBorderModel model;
  model.m_record = {kSide, kSide, 0, 1, 1, 0, -1.0, 0, 0};
  if (model.Start(in.src) != 0)
  {
    state.SkipWithError("no model");
    return;
  }
  for (StripeColorItem& e : model.m_items)
  {
    e.dBorderWidth = 10;
    e.nBorderColor = static_cast<BYTE>(100 + e.nImageColor);
  }
  Run(state, model);
}
BENCHMARK(BorderPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
