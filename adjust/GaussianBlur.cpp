#include "adjust/GaussianBlur.h"

#include "adjust/FilterRestore.h"
#include "adjust/GaussianLanes.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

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

#define ORVO_GAUSS_VARIANT(name, attributes)                                                                       \
  attributes void name(BYTE* data, int count, int lanes, size_t step, const GAUSSCOEFFS& c, double* work)          \
  {                                                                                                                \
    if (lanes == kLaneBytes)                                                                                       \
      FilterLanesBody<kLaneBytes>(data, count, lanes, step, c, work);                                              \
    else if (lanes == 1)                                                                                           \
      FilterLanesBody<1>(data, count, lanes, step, c, work);                                                       \
    else if (lanes == 3)                                                                                           \
      FilterLanesBody<3>(data, count, lanes, step, c, work);                                                       \
    else                                                                                                           \
      FilterLanesBody<0>(data, count, lanes, step, c, work);                                                       \
  }

ORVO_GAUSS_VARIANT(FilterLanesBaseline, )
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVO_GAUSS_DISPATCH 1
ORVO_GAUSS_VARIANT(FilterLanesAvx2, __attribute__((target("avx2"))))
ORVO_GAUSS_VARIANT(FilterLanesAvx512, __attribute__((target("avx512f"))))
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
  std::vector<GAUSSLANESBUILD> builds{{"baseline", FilterLanesBaseline}};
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
}
