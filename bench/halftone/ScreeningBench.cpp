// Screening a 1-bit film of 10000 x 10000 pixels from an 8-bit source, one
// source pixel per film pixel, for every screen method, against a plain
// threshold compare over the same pixels and the same matrix in the same run
// (counter `ratio`: the screening's time over the compare's). Counter `MP/s`:
// film megapixels per second. The matrix is built before timing.
#include "bench/ReferenceTiming.h"
#include "halftone/Screening.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kSize = 10000;    // film width and height
constexpr int kSourceRows = 512; // distinct source rows, used in turn

// A design-like channel: ramps across and down with fine texture and some
// flat runs (every eighth block of 64 pixels white).
const std::vector<BYTE>& Source()
{
  static const std::vector<BYTE> source = [] {
    std::vector<BYTE> v(static_cast<size_t>(kSize) * kSourceRows);
    unsigned noise = 2026;
    for (int y = 0; y < kSourceRows; ++y)
      for (int x = 0; x < kSize; ++x)
      {
        noise = noise * 1103515245u + 12345u;
        const int base = (x * 255 / (kSize - 1) + y * 255 / (kSourceRows - 1)) / 2;
        int value = base + static_cast<int>((noise >> 16) % 9) - 4;
        if ((x / 64) % 8 == 7)
          value = 255;
        v[static_cast<size_t>(y) * kSize + x] = static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    return v;
  }();
  return source;
}

struct METHOD
{
  const char* name;
  int method;
  double angle;
  int reverse;
  double lpi;
};

const METHOD kMethods[] = {
  {"sand", 0, 0.0, 0, 50.0},           {"standard", 1, 0.0, 0, 50.0},
  {"standard45", 1, 45.0, 0, 50.0},     {"reversed", 1, 0.0, 1, 50.0},
  {"reversed30", 1, 30.0, 1, 50.0},     {"nseries", 2, 0.0, 0, 50.0},
  {"nseries30", 2, 30.0, 0, 40.0},      {"beenest", 3, 0.0, 0, 60.0},
  {"beenest20", 3, 20.0, 0, 60.0},      {"pattern", 4, 0.0, 0, 50.0},
};

std::unique_ptr<CScreening> Build(const METHOD& m)
{
  auto s = std::make_unique<CScreening>();
  s->m_nMethod = m.method;
  s->m_dAngle = m.angle;
  s->m_bAutoReverse = m.reverse;
  s->m_dLpi = m.lpi;
  s->m_nSandSizeMin = 5;
  s->SetRandomSeed(1);
  if (m.method == CScreening::METHOD_PATTERN)
  {
    std::vector<BYTE> pixels(64 * 64);
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i)
      grey[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    for (int i = 0; i < 64 * 64; ++i)
      pixels[i] = static_cast<BYTE>((i * 97) % 256);
    s->BuildPatternFromPixels(pixels.data(), 64, 64, 64, grey, 100);
  }
  else
    s->Generate(1);
  return s;
}

void BM_ScreenFilm(benchmark::State& state)
{
  const METHOD& m = kMethods[state.range(0)];
  state.SetLabel(m.name);
  std::unique_ptr<CScreening> s = Build(m);
  if (s->m_nMatrixWidth == 0)
  {
    state.SkipWithError("no matrix");
    return;
  }
  const std::vector<BYTE>& source = Source();
  std::vector<BYTE> film(static_cast<size_t>(kSize + 7) / 8);
  const bool rotated = s->HasRotatedTile();
  const int w = s->m_nMatrixWidth, h = s->m_nMatrixHeight;
  RunAgainstReference(
    state,
    [&] {
      s->SetupFilmMapping(kSize, kSize, kSize, kSize, 0);
      for (int y = 0; y < kSize; ++y)
      {
        const BYTE* row = &source[static_cast<size_t>(y % kSourceRows) * kSize];
        rotated ? s->ScreenFilmRowRotated(row, film.data()) : s->ScreenFilmRow(row, film.data());
        benchmark::DoNotOptimize(film.data());
      }
      return true;
    },
    [&] {
      for (int y = 0; y < kSize; ++y)
      {
        const BYTE* row = &source[static_cast<size_t>(y % kSourceRows) * kSize];
        const BYTE* cells = s->GetMatrix() + static_cast<size_t>(y % h) * w;
        int c = 0;
        for (int x = 0; x < kSize; x += 8)
        {
          BYTE bits = 0;
          for (int b = 0; b < 8 && x + b < kSize; ++b)
          {
            bits |= static_cast<BYTE>((s->m_abLevel[row[x + b]] + cells[c] <= 253) << (7 - b));
            if (++c == w)
              c = 0;
          }
          film[x / 8] = bits;
        }
        benchmark::DoNotOptimize(film.data());
      }
    });
  state.counters["MP/s"] =
    benchmark::Counter(static_cast<double>(kSize) * kSize / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ScreenFilm)->DenseRange(0, 9)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
