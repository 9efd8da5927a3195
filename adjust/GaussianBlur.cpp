#include "adjust/GaussianBlur.h"

#include "adjust/FilterRestore.h"
#include "adjust/GaussianLanes.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

// The bytes filtered side by side in a strip: enough independent lanes to
// keep the widest vector unit busy while a strip's lines stay in the cache.
constexpr int kLaneBytes = 96;

// Pixel counts of large layers pass the progress window's int.
int ProgressTotal(long long steps)
{
  return int(std::min<long long>(steps, 2147483647LL));
}

// The filter below is compiled once per instruction set and picked at run
// time: the same operations in the same order, so every build and machine
// gives the same bytes (the source file is built without contracting a
// multiply and an add into one rounding). Its helpers are always inlined so
// that they take the instruction set of the function they land in.
#define ORVO_GAUSS_INLINE inline __attribute__((always_inline))

// The steady-state step of either pass over all lanes of one line:
// out = a0 x0 + a1 x1 + a2 x2 + a3 x3 - d1 y1 - d2 y2 - d3 y3 - d4 y4,
// summed left to right as a single line's filter does. The lanes are
// independent, so the loop runs in vector registers.
struct RECURSION
{
  double a[4];
  double d[4];
};

ORVO_GAUSS_INLINE void RecurLanes(double* __restrict out, const double* __restrict x0, const double* __restrict x1,
                                  const double* __restrict x2, const double* __restrict x3,
                                  const double* __restrict y1, const double* __restrict y2,
                                  const double* __restrict y3, const double* __restrict y4, size_t lanes,
                                  const RECURSION& r)
{
  const double a0 = r.a[0], a1 = r.a[1], a2 = r.a[2], a3 = r.a[3];
  const double d1 = r.d[0], d2 = r.d[1], d3 = r.d[2], d4 = r.d[3];
  for (size_t l = 0; l < lanes; ++l)
    out[l] = a0 * x0[l] + a1 * x1[l] + a2 * x2[l] + a3 * x3[l] - d1 * y1[l] - d2 * y2[l] - d3 * y3[l] - d4 * y4[l];
}

ORVO_GAUSS_INLINE void BytesToDoubles(double* __restrict out, const BYTE* __restrict in, size_t lanes)
{
  for (size_t l = 0; l < lanes; ++l)
    out[l] = double(in[l]);
}

// The causal and anticausal sums of a line's sample, clamped to 0..255 and
// truncated. Selects rather than branches, so that the lanes stay in
// vectors; a NaN fails the second test and gives 0.
ORVO_GAUSS_INLINE void SumsToBytes(BYTE* __restrict out, const double* __restrict causal,
                                   const double* __restrict anticausal, size_t lanes)
{
  for (size_t l = 0; l < lanes; ++l)
  {
    const double v = causal[l] + anticausal[l];
    const double high = v > 255 ? 255.0 : v;
    const double level = high >= 0 ? high : 0.0;
    out[l] = BYTE(int(level));
  }
}

// Both passes over lanes lines at once. Only the causal pass is kept whole
// (count rows of lanes doubles); the samples and the anticausal values live
// in rings of the last five rows, and each output row is stored as soon as
// its anticausal value is known, after its sample was taken into the ring.
// Fixed is the lane count when it is known at compile time (0: lanes): the
// strips, and the single lines of a grey or colour layer's blur.
template <int Fixed>
ORVO_GAUSS_INLINE void FilterLanesBody(BYTE* data, int count, int lanes, size_t step, const GAUSSCOEFFS& c,
                                       double* work)
{
  const size_t L = Fixed ? size_t(Fixed) : size_t(lanes);
  const size_t ringRows = size_t(std::min(count, 5));
  double* const yp = work;
  double* const xr = yp + size_t(count) * L;
  double* const mr = xr + ringRows * L;
  auto y = [&](int i) { return yp + size_t(i) * L; };
  auto x = [&](int i) { return xr + size_t(i % 5) * L; };
  auto m = [&](int i) { return mr + size_t(i % 5) * L; };
  auto at = [&](int i) { return data + size_t(i) * step; };

  // Causal pass. The terms of samples before the start are the edge terms;
  // lines of 4 samples and fewer run the general form throughout.
  for (int i = 0; i < std::min(count, 4); ++i)
  {
    BytesToDoubles(x(i), at(i), L);
    for (size_t l = 0; l < L; ++l)
    {
      const double first = x(0)[l];
      double s = c.N[0] * x(i)[l]; // D[0] is 0: no term of the output itself
      for (int k = 1; k <= i; ++k)
        s += c.N[k] * x(i - k)[l] - c.D[k] * y(i - k)[l];
      for (int k = i + 1; k <= 4; ++k)
        s += first * (c.N[k] - c.P[k]);
      y(i)[l] = s;
    }
  }
  const RECURSION causal{{c.N[0], c.N[1], c.N[2], c.N[3]}, {c.D[1], c.D[2], c.D[3], c.D[4]}};
  // The steady steps turn the ring by pointers: xs[k] is sample i - k's
  // row, and sample i + 1 takes the row of sample i - 4.
  double* xs[5] = {};
  if (count > 4) // then all five rows exist
    for (int k = 0; k < 5; ++k)
      xs[k] = x(4 - k);
  auto turn = [](double** ring) {
    double* oldest = ring[4];
    for (int k = 4; k > 0; --k)
      ring[k] = ring[k - 1];
    ring[0] = oldest;
  };
  for (int i = 4; i < count; ++i, turn(xs))
  {
    BytesToDoubles(xs[0], at(i), L);
    RecurLanes(y(i), xs[0], xs[1], xs[2], xs[3], y(i - 1), y(i - 2), y(i - 3), y(i - 4), L, causal);
  }

  // Anticausal pass, from the end: the last four samples run the general
  // form with the edge terms; their outputs are stored once all four
  // samples are in the ring.
  const int edgeEnd = std::max(count - 4, 0);
  for (int j = count - 1; j >= edgeEnd; --j)
    BytesToDoubles(x(j), at(j), L);
  for (int j = count - 1; j >= edgeEnd; --j)
  {
    const int reach = count - 1 - j;
    for (size_t l = 0; l < L; ++l)
    {
      const double last = x(count - 1)[l];
      double s = 0;
      for (int k = 1; k <= reach; ++k)
        s += c.M[k] * x(j + k)[l] - c.D[k] * m(j + k)[l];
      for (int k = reach + 1; k <= 4; ++k)
        s += last * (c.M[k] - c.Q[k]);
      m(j)[l] = s;
    }
  }
  for (int j = count - 1; j >= edgeEnd; --j)
    SumsToBytes(at(j), y(j), m(j), L);
  const RECURSION anticausal{{c.M[1], c.M[2], c.M[3], c.M[4]}, {c.D[1], c.D[2], c.D[3], c.D[4]}};
  // xs[k] and ms[k] are the rows of sample j + k; sample j takes the row
  // of sample j + 5, which no step needs any more, before its output
  // overwrites it.
  double* ms[5] = {};
  if (count > 4)
    for (int k = 0; k < 5; ++k)
    {
      xs[k] = x(count - 5 + k);
      ms[k] = m(count - 5 + k);
    }
  for (int j = count - 5; j >= 0; --j, turn(xs), turn(ms))
  {
    BytesToDoubles(xs[0], at(j), L);
    RecurLanes(ms[0], xs[1], xs[2], xs[3], xs[4], ms[1], ms[2], ms[3], ms[4], L, anticausal);
    SumsToBytes(at(j), y(j), ms[0], L);
  }
}

// The helpers take and give vectors by reference: a vector wider than the
// base instruction set's would otherwise be passed differently by each
// build.
typedef double GAUSSVEC2 __attribute__((vector_size(16)));
typedef double GAUSSVEC4 __attribute__((vector_size(32)));
typedef double GAUSSVEC8 __attribute__((vector_size(64)));

// A vector's samples from their bytes, and whole levels 0..255 (already
// clamped) truncated into bytes: element by element in the plain build, by
// the widening and narrowing instructions in the wider ones (inlined where
// the builds below flatten their calls, the instruction set being theirs).
ORVO_GAUSS_INLINE void LoadSamples(GAUSSVEC2& v, const BYTE* p)
{
  v = GAUSSVEC2{double(p[0]), double(p[1])};
}

ORVO_GAUSS_INLINE void StoreLevels(BYTE* p, const GAUSSVEC2& level)
{
  p[0] = BYTE(int(level[0]));
  p[1] = BYTE(int(level[1]));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVO_GAUSS_DISPATCH 1

__attribute__((target("avx2"))) inline void LoadSamples(GAUSSVEC4& v, const BYTE* p)
{
  std::int32_t four;
  std::memcpy(&four, p, sizeof four);
  v = GAUSSVEC4(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four))));
}

__attribute__((target("avx2"))) inline void StoreLevels(BYTE* p, const GAUSSVEC4& level)
{
  const __m128i ints = _mm256_cvttpd_epi32(__m256d(level));
  const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(ints, ints), _mm_setzero_si128());
  const std::int32_t four = _mm_cvtsi128_si32(bytes);
  std::memcpy(p, &four, sizeof four);
}

__attribute__((target("avx512f"))) inline void LoadSamples(GAUSSVEC8& v, const BYTE* p)
{
  // The zero-masked forms with every lane kept: the plain ones start from
  // an undefined register that the compiler's flow check flags.
  v = GAUSSVEC8(
    _mm512_maskz_cvtepi32_pd(0xFF, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))));
}

__attribute__((target("avx512f"))) inline void StoreLevels(BYTE* p, const GAUSSVEC8& level)
{
  const __m256i ints = _mm512_maskz_cvttpd_epi32(0xFF, __m512d(level));
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(ints), _mm256_extracti128_si256(ints, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, _mm_setzero_si128()));
}
#endif

template <class Vec>
ORVO_GAUSS_INLINE void LoadDoubles(Vec& v, const double* p)
{
  std::memcpy(&v, p, sizeof v);
}

template <class Vec>
ORVO_GAUSS_INLINE void StoreDoubles(double* p, const Vec& v)
{
  std::memcpy(p, &v, sizeof v);
}

// The newest value into a register ring, each older one a place on.
template <class Vec>
ORVO_GAUSS_INLINE void Push(const Vec& newest, Vec& r1, Vec& r2, Vec& r3)
{
  r3 = r2;
  r2 = r1;
  r1 = newest;
}

template <class Vec>
ORVO_GAUSS_INLINE void Push(const Vec& newest, Vec& r1, Vec& r2, Vec& r3, Vec& r4)
{
  r4 = r3;
  Push(newest, r1, r2, r3);
}

// causal + anticausal, clamped to 0..255 (NaN gives 0) and truncated, as
// SumsToBytes does.
template <class Vec>
ORVO_GAUSS_INLINE void StoreSums(BYTE* p, const Vec& causal, const Vec& anticausal)
{
  const Vec zero{}, top = zero + 255.0;
  const Vec v = causal + anticausal;
  const Vec high = v > top ? top : v;
  const Vec level = high >= zero ? high : zero;
  StoreLevels(p, level);
}

// A block of lanes filtered with its recursion state in vector registers:
// Vec holds Width doubles and V of them make the block, so the steady steps
// load only the new samples and store only the causal values, and the
// several vectors' recursions overlap. The edge rows and every sum are those
// of FilterLanesBody, in the same order, so the bytes are the same. Lines of
// at least five samples; work holds count x Width x V doubles.
template <class Vec, int V>
ORVO_GAUSS_INLINE void FilterBlock(BYTE* data, int count, size_t step, const GAUSSCOEFFS& c, double* work)
{
  constexpr int Width = int(sizeof(Vec) / sizeof(double));
  constexpr int B = Width * V;
  auto at = [&](int i) { return data + size_t(i) * step; };
  auto y = [&](int i) { return work + size_t(i) * B; };

  // Causal edge rows, as the general form of FilterLanesBody.
  double xe[4][B];
  for (int i = 0; i < 4; ++i)
    for (int l = 0; l < B; ++l)
      xe[i][l] = double(at(i)[l]);
  for (int i = 0; i < 4; ++i)
    for (int l = 0; l < B; ++l)
    {
      const double first = xe[0][l];
      double s = c.N[0] * xe[i][l];
      for (int k = 1; k <= i; ++k)
        s += c.N[k] * xe[i - k][l] - c.D[k] * y(i - k)[l];
      for (int k = i + 1; k <= 4; ++k)
        s += first * (c.N[k] - c.P[k]);
      y(i)[l] = s;
    }

  const double n0 = c.N[0], n1 = c.N[1], n2 = c.N[2], n3 = c.N[3];
  const double d1 = c.D[1], d2 = c.D[2], d3 = c.D[3], d4 = c.D[4];
  {
    Vec x1[V], x2[V], x3[V], y1[V], y2[V], y3[V], y4[V];
    for (int v = 0; v < V; ++v)
    {
      LoadDoubles(x1[v], &xe[3][v * Width]);
      LoadDoubles(x2[v], &xe[2][v * Width]);
      LoadDoubles(x3[v], &xe[1][v * Width]);
      LoadDoubles(y1[v], y(3) + v * Width);
      LoadDoubles(y2[v], y(2) + v * Width);
      LoadDoubles(y3[v], y(1) + v * Width);
      LoadDoubles(y4[v], y(0) + v * Width);
    }
    for (int i = 4; i < count; ++i)
      for (int v = 0; v < V; ++v)
      {
        Vec x0;
        LoadSamples(x0, at(i) + v * Width);
        const Vec out = n0 * x0 + n1 * x1[v] + n2 * x2[v] + n3 * x3[v] - d1 * y1[v] - d2 * y2[v] - d3 * y3[v] -
                        d4 * y4[v];
        StoreDoubles(y(i) + v * Width, out);
        Push(x0, x1[v], x2[v], x3[v]);
        Push(out, y1[v], y2[v], y3[v], y4[v]);
      }
  }

  // Anticausal edge rows (the last four samples), then the steady steps
  // from count - 5 down; a sample is read before its output replaces it.
  double xl[4][B], me[4][B]; // [k]: sample count - 4 + k
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < B; ++l)
      xl[k][l] = double(at(count - 4 + k)[l]);
  for (int k = 3; k >= 0; --k)
  {
    const int reach = 3 - k;
    for (int l = 0; l < B; ++l)
    {
      const double last = xl[3][l];
      double s = 0;
      for (int q = 1; q <= reach; ++q)
        s += c.M[q] * xl[k + q][l] - c.D[q] * me[k + q][l];
      for (int q = reach + 1; q <= 4; ++q)
        s += last * (c.M[q] - c.Q[q]);
      me[k][l] = s;
    }
  }
  for (int k = 3; k >= 0; --k)
    for (int v = 0; v < V; ++v)
    {
      Vec causal, anticausal;
      LoadDoubles(causal, y(count - 4 + k) + v * Width);
      LoadDoubles(anticausal, &me[k][v * Width]);
      StoreSums(at(count - 4 + k) + v * Width, causal, anticausal);
    }

  const double m1 = c.M[1], m2 = c.M[2], m3 = c.M[3], m4 = c.M[4];
  Vec x1[V], x2[V], x3[V], x4[V], a1[V], a2[V], a3[V], a4[V];
  for (int v = 0; v < V; ++v)
  {
    LoadDoubles(x1[v], &xl[0][v * Width]);
    LoadDoubles(x2[v], &xl[1][v * Width]);
    LoadDoubles(x3[v], &xl[2][v * Width]);
    LoadDoubles(x4[v], &xl[3][v * Width]);
    LoadDoubles(a1[v], &me[0][v * Width]);
    LoadDoubles(a2[v], &me[1][v * Width]);
    LoadDoubles(a3[v], &me[2][v * Width]);
    LoadDoubles(a4[v], &me[3][v * Width]);
  }
  for (int j = count - 5; j >= 0; --j)
    for (int v = 0; v < V; ++v)
    {
      BYTE* const p = at(j) + v * Width;
      Vec x0, causal;
      LoadSamples(x0, p);
      LoadDoubles(causal, y(j) + v * Width);
      const Vec out = m1 * x1[v] + m2 * x2[v] + m3 * x3[v] + m4 * x4[v] - d1 * a1[v] - d2 * a2[v] - d3 * a3[v] -
                      d4 * a4[v];
      StoreSums(p, causal, out);
      Push(x0, x1[v], x2[v], x3[v], x4[v]);
      Push(out, a1[v], a2[v], a3[v], a4[v]);
    }
}

// Whole blocks of the lanes in registers, the rest (and lines too short
// for the steady steps) row by row.
template <class Vec, int V>
ORVO_GAUSS_INLINE void FilterLanesBlocks(BYTE* data, int count, int lanes, size_t step, const GAUSSCOEFFS& c,
                                         double* work)
{
  constexpr int B = int(sizeof(Vec) / sizeof(double)) * V;
  int done = 0;
  if (count >= 5)
    for (; done + B <= lanes; done += B)
      FilterBlock<Vec, V>(data + done, count, step, c, work);
  if (done == lanes)
    return;
  if (lanes - done == 1)
    FilterLanesBody<1>(data + done, count, 1, step, c, work);
  else if (lanes - done == 3)
    FilterLanesBody<3>(data + done, count, 3, step, c, work);
  else
    FilterLanesBody<0>(data + done, count, lanes - done, step, c, work);
}

// The row-by-row filter alone: the plain reference the block builds are
// held to.
void FilterLanesRows(BYTE* data, int count, int lanes, size_t step, const GAUSSCOEFFS& c, double* work)
{
  if (lanes == 1)
    FilterLanesBody<1>(data, count, lanes, step, c, work);
  else if (lanes == 3)
    FilterLanesBody<3>(data, count, lanes, step, c, work);
  else
    FilterLanesBody<0>(data, count, lanes, step, c, work);
}

#define ORVO_GAUSS_VARIANT(name, attributes, Vec, V)                                                               \
  attributes void name(BYTE* data, int count, int lanes, size_t step, const GAUSSCOEFFS& c, double* work)          \
  {                                                                                                                \
    FilterLanesBlocks<Vec, V>(data, count, lanes, step, c, work);                                                  \
  }

ORVO_GAUSS_VARIANT(FilterLanesBaseline, , GAUSSVEC2, 4)
#ifdef ORVO_GAUSS_DISPATCH
ORVO_GAUSS_VARIANT(FilterLanesAvx2, __attribute__((target("avx2"), flatten)), GAUSSVEC4, 3)
ORVO_GAUSS_VARIANT(FilterLanesAvx512, __attribute__((target("avx512f"), flatten)), GAUSSVEC8, 3)
#endif

// Turns a band of n rows (Bpp bytes a pixel, rowBytes apart) on its side:
// pixel k of row r goes to turned[k * n * Bpp + r * Bpp], so that each
// sample of the band's lines is contiguous; back puts them into the rows
// again. Sample by sample, so that the turned side is written in order.
template <int Bpp>
void TurnBand(BYTE* rows, size_t rowBytes, BYTE* turned, int width, int n, bool onItsSide)
{
  const size_t lanes = size_t(n) * Bpp;
  for (int k = 0; k < width; ++k)
  {
    BYTE* sample = turned + size_t(k) * lanes;
    BYTE* pixel = rows + size_t(k) * Bpp;
    for (int r = 0; r < n; ++r, pixel += rowBytes, sample += Bpp)
      if (onItsSide)
        std::memcpy(sample, pixel, Bpp);
      else
        std::memcpy(pixel, sample, Bpp);
  }
}

using FILTERLANES = void (*)(BYTE*, int, int, size_t, const GAUSSCOEFFS&, double*);

FILTERLANES PickFilterLanes()
{
  return GaussianLanesBuilds().back().filter;
}

} // namespace

std::vector<GAUSSLANESBUILD> GaussianLanesBuilds()
{
  std::vector<GAUSSLANESBUILD> builds{{"baseline", FilterLanesRows}, {"blocks", FilterLanesBaseline}};
#ifdef ORVO_GAUSS_DISPATCH
  if (__builtin_cpu_supports("avx2"))
    builds.push_back({"avx2", FilterLanesAvx2});
  if (__builtin_cpu_supports("avx512f"))
    builds.push_back({"avx512f", FilterLanesAvx512});
#endif
  return builds;
}

double GaussianSigma(int radius)
{
  return (radius + 1.1) / std::sqrt(2.0 * std::log(255.0));
}

GAUSSCOEFFS GaussianCoefficients(double sigma)
{
  constexpr double a0 = 1.6803, a1 = 3.735, c0 = -0.6803, c1 = -0.2598;
  constexpr double b0 = 1.783, b1 = 1.723, w0 = 0.6318, w1 = 1.997;
  const double k = 1.0 / (sigma * std::sqrt(2.0 * std::numbers::pi));
  const double A0 = a0 * k, A1 = a1 * k, C0 = c0 * k, C1 = c1 * k;
  const double E0 = std::exp(-b0 / sigma), E1 = std::exp(-b1 / sigma);
  const double cos0 = std::cos(w0 / sigma), sin0 = std::sin(w0 / sigma);
  const double cos1 = std::cos(w1 / sigma), sin1 = std::sin(w1 / sigma);

  GAUSSCOEFFS c{};
  c.N[0] = A0 + C0;
  c.N[1] = E0 * (A1 * sin0 - (A0 + 2 * C0) * cos0) + E1 * (C1 * sin1 - (C0 + 2 * A0) * cos1);
  c.N[2] = 2 * E0 * E1 * ((A0 + C0) * cos1 * cos0 - A1 * cos1 * sin0 - C1 * cos0 * sin1) + A0 * E1 * E1 +
           C0 * E0 * E0;
  c.N[3] = E0 * E1 * E1 * (A1 * sin0 - A0 * cos0) + E1 * E0 * E0 * (C1 * sin1 - C0 * cos1);
  c.N[4] = 0;
  c.D[0] = 0;
  c.D[1] = -2 * E1 * cos1 - 2 * E0 * cos0;
  c.D[2] = E0 * E0 + E1 * E1 + 4 * cos1 * cos0 * E0 * E1;
  c.D[3] = -2 * cos0 * E0 * E1 * E1 - 2 * cos1 * E1 * E0 * E0;
  c.D[4] = E0 * E0 * E1 * E1;
  c.M[0] = 0;
  for (int i = 1; i < 5; ++i)
    c.M[i] = c.N[i] - c.D[i] * c.N[0];
  const double S = 1 + c.D[1] + c.D[2] + c.D[3] + c.D[4];
  const double sumN = c.N[0] + c.N[1] + c.N[2] + c.N[3] + c.N[4];
  const double sumM = c.M[1] + c.M[2] + c.M[3] + c.M[4];
  for (int i = 0; i < 5; ++i)
  {
    c.P[i] = c.D[i] * sumN / S;
    c.Q[i] = c.D[i] * sumM / S;
  }
  return c;
}

void GaussianFilterLanes(BYTE* data, int count, int lanes, size_t step, const GAUSSCOEFFS& c, double* work)
{
  if (count <= 0 || lanes <= 0)
    return;
  static const FILTERLANES filter = PickFilterLanes();
  filter(data, count, lanes, step, c, work);
}

void GaussianFilterLine(const BYTE* src, BYTE* dst, int count, int step, const GAUSSCOEFFS& c, double* work)
{
  if (count <= 0)
    return;
  if (src != dst)
    for (int i = 0; i < count; ++i)
      dst[size_t(i) * size_t(step)] = src[size_t(i) * size_t(step)];
  GaussianFilterLanes(dst, count, 1, size_t(step), c, work);
}

void GaussianFilterPicture(BYTE* pixels, int width, int height, int rowBytes, int bytesPerPixel, BOOL rows,
                           BOOL columns, double sigma)
{
  if (!pixels || width <= 0 || height <= 0)
    return;
  const GAUSSCOEFFS c = GaussianCoefficients(sigma);
  const size_t bpp = size_t(bytesPerPixel);
  const long long passes = (rows ? 1 : 0) + (columns ? 1 : 0);
  CTimedProgressCtrl progress(ProgressTotal(passes * width * height), "");
  long long position = 0;
  std::vector<double> work;
  if (columns)
  {
    // A strip of neighbouring columns is filtered at once: each of its rows
    // is contiguous, and every byte of it is a lane of its own.
    const int strip = std::max(1, kLaneBytes / bytesPerPixel);
    work.resize(size_t(2 * height + 5) * size_t(strip) * bpp);
    for (int x = 0; x < width; x += strip)
    {
      const int n = std::min(strip, width - x);
      GaussianFilterLanes(pixels + size_t(x) * bpp, height, n * bytesPerPixel, size_t(rowBytes), c, work.data());
      progress.Step(ProgressTotal(position += (long long)height * n));
    }
  }
  if (rows)
  {
    // A band of rows is turned on its side so that its rows become lanes.
    const int band = std::max(1, kLaneBytes / bytesPerPixel);
    const size_t rowLen = size_t(width) * bpp;
    std::vector<BYTE> turned(rowLen * size_t(band));
    work.resize(size_t(2 * width + 5) * size_t(band) * bpp);
    for (int y = 0; y < height; y += band)
    {
      const int n = std::min(band, height - y);
      const size_t lanes = size_t(n) * bpp;
      BYTE* band0 = pixels + size_t(y) * size_t(rowBytes);
      if (bpp == 3)
        TurnBand<3>(band0, size_t(rowBytes), turned.data(), width, n, true);
      else
        TurnBand<1>(band0, size_t(rowBytes), turned.data(), width, n, true);
      GaussianFilterLanes(turned.data(), width, int(lanes), lanes, c, work.data());
      if (bpp == 3)
        TurnBand<3>(band0, size_t(rowBytes), turned.data(), width, n, false);
      else
        TurnBand<1>(band0, size_t(rowBytes), turned.data(), width, n, false);
      progress.Step(ProgressTotal(position += (long long)width * n));
    }
  }
}

BOOL CanGaussianBlur(const CTiledImage* image)
{
  return image && image->m_bTilesAllocated &&
         (image->m_nBits == 24 || (image->m_nBits == 8 && image->m_nSepType == 2));
}

void GaussianBlurLayer(CTiledImage* image, double sigma)
{
  if (!CanGaussianBlur(image) || image->m_nWidth <= 0 || image->m_nHeight <= 0)
    return;
  const int W = image->m_nWidth, H = image->m_nHeight;
  const int bpp = image->GetBytesPerPixel();
  const GAUSSCOEFFS c = GaussianCoefficients(sigma);

  CTiledImage work;
  work.Create(W, H, WORD(image->m_nBits), image->m_nBits == 24 ? 0xFFFFFF : 255);
  CPaintContext::CopyImageSettings(&work, image);

  const int longest = std::max(W, H);
  std::vector<double> acc(size_t(2 * longest + 5) * size_t(bpp));
  std::vector<BYTE> line(size_t(longest) * size_t(bpp));
  CTimedProgressCtrl progress(ProgressTotal(2LL * W * H), "");
  long long position = 0;

  // Columns: the layer's column, filtered, into the working image.
  for (int x = 0; x < W; ++x)
  {
    image->ReadColumnSpan(line.data(), x, 0, H);
    GaussianFilterLanes(line.data(), H, bpp, size_t(bpp), c, acc.data());
    work.WriteColumnSpan(line.data(), x, 0, H);
    progress.Step(ProgressTotal(position += H));
  }

  // Rows: the working image's row, filtered, into the layer where the
  // selection and the protected colours let it.
  CFilterRestore restore(image);
  RestoreOnFailure(restore, [&] {
    for (int y = 0; y < H; ++y)
    {
      work.ReadRowSpan(line.data(), y, 0, W);
      GaussianFilterLanes(line.data(), W, bpp, size_t(bpp), c, acc.data());
      restore.Save(0, y, W);
      CPaintContext::PutSpanMasked(image, 0, y, W, line.data());
      progress.Step(ProgressTotal(position += W));
    }
  });
  // No undo step: older records of the layer would put unblurred pixels
  // into the blurred picture.
  AppState().m_undo.ForgetImage(image);
}
