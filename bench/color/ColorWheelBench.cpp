// The colour wheel's paint: the boundary search of every hue and the 352 x
// 352 disc, against a plain LabToBgrChecked loop over the same pixels (the
// conversion that dominates it). Goal: within 1.5x of the loop and under
// 50 ms a paint ("ms_per_paint").
#include "bench/ReferenceTiming.h"

#include "color/ColorWheel.h"
#include "imaging/ColorModels.h"

#include <vector>

namespace {

void BM_ColorWheelPaint(benchmark::State& state)
{
  CColorWheel wheel;
  wheel.m_nLightness = static_cast<int>(state.range(0));
  std::vector<BYTE> plain(static_cast<std::size_t>(CColorWheel::SIZE) * CColorWheel::SIZE * 3);
  int displayed = 0;
  const double seconds = RunAgainstReference(
    state,
    [&] {
      wheel.Paint();
      benchmark::DoNotOptimize(wheel.m_image.data());
      return true;
    },
    [&] {
      // Every pixel of the square converted once at the rim's chroma scale.
      const double perPixel = 128.0 / wheel.m_radius;
      BYTE* out = plain.data();
      for (int y = 0; y < CColorWheel::SIZE; ++y)
        for (int x = 0; x < CColorWheel::SIZE; ++x, out += 3)
        {
          int inGamut = 0;
          LabToBgrChecked(wheel.m_nLightness, perPixel * (x - 176), perPixel * (176 - y), out, &inGamut);
          displayed += inGamut;
        }
      benchmark::DoNotOptimize(plain.data());
    });
  state.counters["ms_per_paint"] = state.iterations() ? seconds * 1000 / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_ColorWheelPaint)->Arg(30)->Arg(65)->Arg(90)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
