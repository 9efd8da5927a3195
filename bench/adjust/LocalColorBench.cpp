// The local colour change. OK on a 24-bit 10000 x 10000 layer of about 1000
// distinct colours (patches), against a plain ReadRowRepeat / WriteRowRepeat
// walk over the same rows in the same run; goal: within 3 ("ratio"). The
// preview on a 1920 x 1080 display buffer of the same colours; goal: 10
// frames a second on one core ("fps"). The change turns and brightens about
// half of the colours, so both the rule's cache and the row writes work.
#include "adjust/LocalColor.h"
#include "adjust/LocalColorTool.h"
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "bench/ReferenceTiming.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kSide = 10000;

// Colour c of the 1000: a spread over the cube.
void PatchColour(int c, BYTE* bgr)
{
  bgr[0] = BYTE(c * 37 % 256);
  bgr[1] = BYTE(c * 101 % 256);
  bgr[2] = BYTE(c * 7 % 256);
}

int PatchAt(int x, int y)
{
  return (x / 61 + y / 53 * 11) % 1000;
}

LOCALCOLORPARAMS Change()
{
  LOCALCOLORPARAMS p;
  p.crReference = 0x3070D0;
  p.dWindow = 90;
  p.dLow = 5;
  p.dHigh = 95;
  p.dChange = 30;
  p.dAngleR = 25;
  p.dAngleB = -10;
  p.dAngleG = 15;
  return p;
}

struct LocalColorInput
{
  LocalColorInput() : work(kSide, kSide)
  {
    std::vector<BYTE> row(std::size_t(kSide) * 3);
    for (int y = 0; y < kSide; ++y)
    {
      for (int x = 0; x < kSide; ++x)
        PatchColour(PatchAt(x, y), &row[std::size_t(x) * 3]);
      work.layer.WriteRow(row.data(), y);
    }
  }
  COneLayerWorkspace work;
};

void BM_LocalColorOk(benchmark::State& state)
{
  LocalColorInput& in = BenchInput<LocalColorInput>();
  CTiledImage& layer = in.work.layer;
  const LOCALCOLORPARAMS change = Change();
  // The change of the same parameters twice gives other colours: every
  // iteration starts from the patches again (untimed).
  auto job = [&] {
    ApplyLocalColor(change, &layer, nullptr);
    return true;
  };
  std::vector<BYTE> row(std::size_t(kSide) * 3);
  auto walk = [&] {
    for (int y = 0; y < kSide; ++y)
    {
      layer.ReadRowRepeat(0, y, kSide, row.data());
      layer.WriteRowRepeat(0, y, kSide, row.data());
    }
  };
  auto restore = [&] {
    for (int y = 0; y < kSide; ++y)
    {
      for (int x = 0; x < kSide; ++x)
        PatchColour(PatchAt(x, y), &row[std::size_t(x) * 3]);
      layer.WriteRowRepeat(0, y, kSide, row.data());
    }
  };
  RunAgainstReference(state, job, walk, restore);
}

void BM_LocalColorPreview(benchmark::State& state)
{
  LocalColorInput& in = BenchInput<LocalColorInput>();
  const int w = 1920, h = 1080, stride = (w * 3 + 3) / 4 * 4;
  std::vector<BYTE> shown(std::size_t(stride) * h), bits(shown.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      PatchColour(PatchAt(x, y), &shown[std::size_t(h - 1 - y) * stride + std::size_t(x) * 3]);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biBitCount = 24;
  const LOCALCOLORPARAMS change = Change();
  int frames = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    bits = shown;
    state.ResumeTiming();
    RenderLocalColorPreview(nullptr, &in.work.layer, &info, bits.data(), RECT{0, 0, w, h}, change, FALSE);
    benchmark::DoNotOptimize(bits.data());
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LocalColorOk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_LocalColorPreview)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
