// Quadrilateral warps, the three samplers, the 8-bit clean-up, the
// neighbour polygon test, the clamps into the repeat extent and the
// rectangle skew's row and column shifts.
#include "tools/selection/Warp.h"

#include "imaging/AppState.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

// --- The 24-bit blend ---------------------------------------------------------------------

namespace
{
// One sample from its block (p the top-left pixel, the pixel below it
// stride bytes on): each colour's sum of weight times value, from 0, in the
// order top-left, top-right, bottom-left, bottom-right, + 0.5 truncated.
struct PLAINBLEND
{
  static void Blend(const BYTE* p, std::size_t stride, double fx, double fy, BYTE* out)
  {
    const double wgt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const BYTE* px[4] = {p, p + 3, p + stride, p + stride + 3};
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
      sum[0] += wgt[k] * px[k][0];
      sum[1] += wgt[k] * px[k][1];
      sum[2] += wgt[k] * px[k][2];
    }
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<BYTE>(static_cast<int>(sum[c] + 0.5));
  }
};

template <class Blender>
inline int BlendRunBody(const WARPWINDOW& w, double* px, double* py, double stepX, double stepY, int n, BYTE* out)
{
  double x = *px, y = *py;
  int k = 0;
  for (; k < n; ++k, x += stepX, y += stepY, out += 3)
  {
    const double fxi = std::floor(x), fyi = std::floor(y);
    const int wx = static_cast<int>(fxi) - w.left, wy = static_cast<int>(fyi) - w.top;
    if (wx < 0 || wy < 0 || wx + 1 >= w.width || wy + 1 >= w.height)
      break;
    Blender::Blend(w.pixels + static_cast<std::size_t>(wy) * w.stride + static_cast<std::size_t>(wx) * 3, w.stride,
                   x - fxi, y - fyi, out);
  }
  *px = x;
  *py = y;
  return k;
}

int BlendRunPlain(const WARPWINDOW& w, double* x, double* y, double stepX, double stepY, int n, BYTE* out)
{
  return BlendRunBody<PLAINBLEND>(w, x, y, stepX, stepY, n, out);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVO_WARP_DISPATCH 1
// The same sums with the three colours in the lanes of one vector (the
// fourth lane holds a byte not used): each lane does one colour's
// operations in the plain build's order. 0 + a is a for the non-negative
// products, so each sum starts at its first product.
#define ORVO_AVX2 __attribute__((target("avx2")))

// The three bytes of the four read at p from byte shift / 8 on, one a lane.
ORVO_AVX2 inline __m256d PixelLanes(const BYTE* p, int shift)
{
  std::uint32_t u;
  std::memcpy(&u, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(u >> shift))));
}

struct AVX2BLEND
{
  ORVO_AVX2 static void Blend(const BYTE* p, std::size_t stride, double fx, double fy, BYTE* out)
  {
    const double gx = 1 - fx, gy = 1 - fy;
    // The right pixel is read from the left one's last byte, so that no
    // byte past the block is touched.
    __m256d s = _mm256_mul_pd(_mm256_set1_pd(gx * gy), PixelLanes(p, 0));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_set1_pd(fx * gy), PixelLanes(p + 2, 8)));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_set1_pd(gx * fy), PixelLanes(p + stride, 0)));
    s = _mm256_add_pd(s, _mm256_mul_pd(_mm256_set1_pd(fx * fy), PixelLanes(p + stride + 2, 8)));
    s = _mm256_add_pd(s, _mm256_set1_pd(0.5));
    // The sums lie in 0.5 .. 255.5, so the saturating packs keep them.
    const __m128i i32 = _mm256_cvttpd_epi32(s);
    const std::uint32_t bytes =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i32, i32), i32)));
    out[0] = static_cast<BYTE>(bytes);
    out[1] = static_cast<BYTE>(bytes >> 8);
    out[2] = static_cast<BYTE>(bytes >> 16);
  }
};

__attribute__((target("avx2"), flatten)) int BlendRunAvx2(const WARPWINDOW& w, double* x, double* y, double stepX,
                                                           double stepY, int n, BYTE* out)
{
  return BlendRunBody<AVX2BLEND>(w, x, y, stepX, stepY, n, out);
}

// Four samples at a time, one in each lane, with no gathers. Each sample's
// top row is read as 8 bytes from its top-left pixel (left B G R, right
// B G R, 2 bytes not used) and its bottom row as 8 bytes ending at its
// bottom-right pixel's last byte, so that no byte outside the block's rows
// is touched. A byte shuffle moves one colour of one corner into the low
// byte of each sample's 64-bit lane, beside the high bytes of 2^52 put into
// the bytes not used; taking 2^52 away gives the byte's value as a double
// exactly. The weights and sums are the plain build's operations in its
// order, lane by lane, and the positions advance by the same additions.
// Where any of the four blocks leaves the window, the rest goes sample by
// sample.
ORVO_AVX2 inline __m256d ByteLanes(__m256i rows, __m256i pick, __m256d twoTo52)
{
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_shuffle_epi8(rows, pick)), twoTo52);
}

// The shuffles taking byte `from` of each 64-bit lane to its low byte and
// bytes `magicAt` .. magicAt + 1 (where 2^52's high bytes were blended in)
// to its top two, clearing the rest: six for the top rows' bytes, six for
// the bottom rows'.
struct PICKMASKS
{
  alignas(32) signed char top[6][32];
  alignas(32) signed char bottom[6][32];
};

constexpr void MakePick(signed char* m, int from, int magicAt)
{
  for (int b = 0; b < 32; ++b)
  {
    const int half = b & 8; // the byte's 64-bit lane within its 128-bit half
    const int at = b & 7;
    m[b] = at == 0 ? static_cast<signed char>(half + from)
           : at >= 6 ? static_cast<signed char>(half + magicAt + at - 6)
                     : static_cast<signed char>(-128);
  }
}

constexpr PICKMASKS MakePickMasks()
{
  PICKMASKS p{};
  for (int j = 0; j < 6; ++j)
  {
    MakePick(p.top[j], j, 6);        // left B G R at 0 .. 2, right at 3 .. 5
    MakePick(p.bottom[j], 2 + j, 0); // left at 2 .. 4, right at 5 .. 7
  }
  return p;
}

constexpr PICKMASKS kPick = MakePickMasks();

__attribute__((target("avx2"), flatten)) int BlendRunAvx2Four(const WARPWINDOW& w, double* px, double* py,
                                                               double stepX, double stepY, int n, BYTE* out)
{
  double x = *px, y = *py;
  int k = 0;
  if (n >= 4)
  {
    // The high bytes of 2^52 (0x4330) in every 16-bit word, blended into
    // the bytes a row does not use: the top rows' 6 .. 7, the bottom
    // rows' 0 .. 1.
    const __m256i magic = _mm256_set1_epi64x(static_cast<long long>(0x4330433043304330ULL));
    const __m256d twoTo52 = _mm256_set1_pd(4503599627370496.0);
    __m256i pickTop[6], pickBottom[6];
    for (int j = 0; j < 6; ++j)
    {
      pickTop[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPick.top[j]));
      pickBottom[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPick.bottom[j]));
    }
    const __m256d lo = _mm256_set1_pd(w.left), hiX = _mm256_set1_pd(static_cast<double>(w.left) + w.width - 1);
    const __m256d top = _mm256_set1_pd(w.top), hiY = _mm256_set1_pd(static_cast<double>(w.top) + w.height - 1);
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m128i order = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
    for (; k + 4 <= n; k += 4, out += 12)
    {
      const double x1 = x + stepX, x2 = x1 + stepX, x3 = x2 + stepX;
      const double y1 = y + stepY, y2 = y1 + stepY, y3 = y2 + stepY;
      const __m256d X = _mm256_setr_pd(x, x1, x2, x3), Y = _mm256_setr_pd(y, y1, y2, y3);
      const __m256d FX = _mm256_floor_pd(X), FY = _mm256_floor_pd(Y);
      // Inside: left <= floor x < left + width - 1, the same down; a NaN
      // is outside.
      const __m256d in = _mm256_and_pd(
          _mm256_and_pd(_mm256_cmp_pd(FX, lo, _CMP_GE_OQ), _mm256_cmp_pd(FX, hiX, _CMP_LT_OQ)),
          _mm256_and_pd(_mm256_cmp_pd(FY, top, _CMP_GE_OQ), _mm256_cmp_pd(FY, hiY, _CMP_LT_OQ)));
      if (_mm256_movemask_pd(in) != 0xF)
        break;
      alignas(16) int ix[4], iy[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(ix), _mm256_cvttpd_epi32(_mm256_sub_pd(FX, lo)));
      _mm_store_si128(reinterpret_cast<__m128i*>(iy), _mm256_cvttpd_epi32(_mm256_sub_pd(FY, top)));
      long long t[4], b[4];
      for (int s = 0; s < 4; ++s)
      {
        const BYTE* p = w.pixels + static_cast<std::size_t>(iy[s]) * w.stride + static_cast<std::size_t>(ix[s]) * 3;
        std::memcpy(&t[s], p, 8);
        std::memcpy(&b[s], p + w.stride - 2, 8);
      }
      const __m256i T = _mm256_blend_epi16(_mm256_setr_epi64x(t[0], t[1], t[2], t[3]), magic, 0x88);
      const __m256i B = _mm256_blend_epi16(_mm256_setr_epi64x(b[0], b[1], b[2], b[3]), magic, 0x11);
      const __m256d fx = _mm256_sub_pd(X, FX), fy = _mm256_sub_pd(Y, FY);
      const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
      const __m256d w0 = _mm256_mul_pd(gx, gy), w1 = _mm256_mul_pd(fx, gy), w2 = _mm256_mul_pd(gx, fy),
                    w3 = _mm256_mul_pd(fx, fy);
      __m128i c[3];
      for (int ch = 0; ch < 3; ++ch)
      {
        __m256d s = _mm256_mul_pd(w0, ByteLanes(T, pickTop[ch], twoTo52));
        s = _mm256_add_pd(s, _mm256_mul_pd(w1, ByteLanes(T, pickTop[3 + ch], twoTo52)));
        s = _mm256_add_pd(s, _mm256_mul_pd(w2, ByteLanes(B, pickBottom[ch], twoTo52)));
        s = _mm256_add_pd(s, _mm256_mul_pd(w3, ByteLanes(B, pickBottom[3 + ch], twoTo52)));
        c[ch] = _mm256_cvttpd_epi32(_mm256_add_pd(s, half));
      }
      // B0..3 G0..3 R0..3 as bytes, then B G R sample by sample.
      const __m128i bytes = _mm_shuffle_epi8(
          _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[2])), order);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
      const int last = _mm_extract_epi32(bytes, 2);
      std::memcpy(out + 8, &last, 4);
      x = x3 + stepX;
      y = y3 + stepY;
    }
  }
  *px = x;
  *py = y;
  return k + BlendRunBody<AVX2BLEND>(w, px, py, stepX, stepY, n - k, out);
}

// Eight positions by the chain of additions from (*x, *y), which move on
// past them.
inline void ChainEight(double* x, double* y, double stepX, double stepY, double* xs, double* ys)
{
  for (int s = 0; s < 8; ++s, *x += stepX, *y += stepY)
  {
    xs[s] = *x;
    ys[s] = *y;
  }
}

// Positions p + i * step taken by repeated addition, without the chain of
// additions where that gives the same numbers: while p and every later
// position lie in one binade [b, 2b) of positive numbers, two spacings u
// away from its ends, and step is not halfway between two multiples of u,
// every addition rounds to the same multiple d of u, and each product and
// sum of p + i * d is a multiple of u inside the binade, so exact. The
// margin of two spacings covers the rounding of the test's own arithmetic.
// The binade and d are kept from block to block and found again only where
// the positions leave it.
struct EVENSTEPS
{
  explicit EVENSTEPS(double s) : step(s) {}

  // Whether the positions i = 0 .. m from p are p + i * d.
  bool Covers(double p, int m)
  {
    if (!(p >= lo && p <= hi) && !Fit(p))
      return false;
    const double last = p + m * d; // exact when inside; outside it fails either way
    return last >= lo && last <= hi;
  }

  // After Covers(p, 8): how many blocks of eight from p, at least 1 and at
  // most `most`, keep their positions p + i * d.
  int Blocks(double p, int most) const
  {
    if (d == 0)
      return most;
    const double room = ((d > 0 ? hi : lo) - p) / (8 * d);
    int j = room >= most ? most : std::max(static_cast<int>(room), 1);
    for (; j > 1; --j)
      if (const double last = p + 8.0 * j * d; last >= lo && last <= hi)
        break;
    return j;
  }

  bool Fit(double p)
  {
    lo = 1;
    hi = 0; // nothing fits until a binade is found
    if (step == 0)
    {
      // p + 0 is p for every finite p (-0 gives +0 either way).
      if (!std::isfinite(p))
        return false;
      d = 0;
      lo = -HUGE_VAL;
      hi = HUGE_VAL;
      return true;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &p, sizeof bits);
    const std::uint64_t e = bits >> 52; // the sign bit is 0 for positive p
    if (e <= 53 || e >= 0x7FF || !std::isfinite(step))
      return false;
    const std::uint64_t bBits = e << 52, uBits = (e - 52) << 52;
    double b = 0, u = 0;
    std::memcpy(&b, &bBits, sizeof b);
    std::memcpy(&u, &uBits, sizeof u);
    const double first = p + step, marginLo = b + 2 * u, marginHi = 2 * b - 2 * u;
    if (!(first >= marginLo && first <= marginHi))
      return false;
    d = first - p; // exact: both lie in the binade
    if (std::fabs(step - d) == u / 2)
      return false;
    lo = marginLo;
    hi = marginHi;
    return true;
  }

  double step, d = 0, lo = 1, hi = 0;
};

// Eight samples at a time in single-precision lanes, each checked against
// the plain build's result. The float sum differs from the exact bilinear
// value by less than 2^-12: the fractions rounded to float move it by at
// most 255 * 2^-24, the weights' three roundings by 255 * 4 * 3 * 2^-25,
// the four fused multiply-adds below 256 by 4 * 2^-17, about 1.4e-4 in
// all, and the plain build's doubles are within 1e-12 of it. So where the
// float sum + 0.5 lies at least 2^-10 from a whole number, both truncate to
// the same byte; a sample nearer to one (about one in 170 on random
// pixels, and every blend that lands on x.5 exactly) is taken again by the
// plain build. Positions come from the same chain of additions, or
// without it where EVENSTEPS finds them equal; the blocks' reads are the
// four-at-a-time build's, two 8-byte loads a block. Where a block leaves
// the window the rest goes four and one at a time.
#define ORVO_FMA __attribute__((target("avx2,fma")))

struct PICKMASKS8
{
  // Each 128-bit half of a register holds two samples' 8-byte rows: byte
  // j of each row goes to the low byte of 32-bit lane 0 or 1 of the half
  // (first) or 2 or 3 (second), the rest cleared.
  alignas(32) signed char first[6][32];
  alignas(32) signed char second[6][32];
};

constexpr PICKMASKS8 MakePickMasks8(int offset)
{
  PICKMASKS8 p{};
  for (int j = 0; j < 6; ++j)
    for (int b = 0; b < 32; ++b)
    {
      const int lane = (b & 15) >> 2, at = b & 3;
      const bool mine = lane < 2;
      p.first[j][b] = at == 0 && mine ? static_cast<signed char>(lane * 8 + offset + j) : static_cast<signed char>(-128);
      p.second[j][b] =
          at == 0 && !mine ? static_cast<signed char>((lane - 2) * 8 + offset + j) : static_cast<signed char>(-128);
    }
  return p;
}

constexpr PICKMASKS8 kPickTop8 = MakePickMasks8(0);    // left B G R at 0 .. 2, right at 3 .. 5
constexpr PICKMASKS8 kPickBottom8 = MakePickMasks8(2); // left at 2 .. 4, right at 5 .. 7

ORVO_FMA inline __m256 ByteFloats(__m256i a, __m256i b, const PICKMASKS8& m, int j)
{
  const __m256i pa = _mm256_load_si256(reinterpret_cast<const __m256i*>(m.first[j]));
  const __m256i pb = _mm256_load_si256(reinterpret_cast<const __m256i*>(m.second[j]));
  return _mm256_cvtepi32_ps(_mm256_or_si256(_mm256_shuffle_epi8(a, pa), _mm256_shuffle_epi8(b, pb)));
}

inline long long Load8(const BYTE* p)
{
  long long v;
  std::memcpy(&v, p, 8);
  return v;
}

__attribute__((target("avx2,fma"), flatten)) int BlendRunFloatEight(const WARPWINDOW& w, double* px, double* py,
                                                                    double stepX, double stepY, int n, BYTE* out)
{
  double x = *px, y = *py;
  int k = 0;
  // Offsets within the window are taken in 32-bit lanes; a window narrower
  // or lower than a block holds none.
  if (n >= 8 && w.width >= 2 && w.height >= 2 &&
      w.stride * static_cast<std::size_t>(w.height) <= static_cast<std::size_t>(INT32_MAX))
  {
    EVENSTEPS evenX(stepX), evenY(stepY);
    const __m256i stride = _mm256_set1_epi32(static_cast<int>(w.stride));
    const __m256d lo = _mm256_set1_pd(w.left), top = _mm256_set1_pd(w.top);
    const __m256d lanesLow = _mm256_setr_pd(0, 1, 2, 3), lanesHigh = _mm256_setr_pd(4, 5, 6, 7);
    const __m256i lastX = _mm256_set1_epi32(w.width - 2), lastY = _mm256_set1_epi32(w.height - 2);
    const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f), sign = _mm256_set1_ps(-0.0f);
    const __m256 nearWhole = _mm256_set1_ps(1.0f / 1024);
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1, 5, 9, 2,
                                           6, 10, 3, 7, 11, -1, -1, -1, -1);
    // Blocks left whose positions are the last block's + 8 d, each exact.
    int even = 0;
    __m256d X0 = _mm256_setzero_pd(), X1 = X0, Y0 = X0, Y1 = X0, eightX = X0, eightY = X0;
    for (; k + 8 <= n; k += 8, out += 24)
    {
      double nx = x, ny = y;
      if (even > 0)
      {
        X0 = _mm256_add_pd(X0, eightX);
        X1 = _mm256_add_pd(X1, eightX);
        Y0 = _mm256_add_pd(Y0, eightY);
        Y1 = _mm256_add_pd(Y1, eightY);
      }
      else if (evenX.Covers(x, 8) && evenY.Covers(y, 8))
      {
        even = std::min(evenX.Blocks(x, (n - k) / 8), evenY.Blocks(y, (n - k) / 8));
        const __m256d dX = _mm256_set1_pd(evenX.d), dY = _mm256_set1_pd(evenY.d);
        X0 = _mm256_add_pd(_mm256_set1_pd(x), _mm256_mul_pd(lanesLow, dX));
        X1 = _mm256_add_pd(_mm256_set1_pd(x), _mm256_mul_pd(lanesHigh, dX));
        Y0 = _mm256_add_pd(_mm256_set1_pd(y), _mm256_mul_pd(lanesLow, dY));
        Y1 = _mm256_add_pd(_mm256_set1_pd(y), _mm256_mul_pd(lanesHigh, dY));
        eightX = _mm256_set1_pd(8 * evenX.d);
        eightY = _mm256_set1_pd(8 * evenY.d);
      }
      if (even > 0)
      {
        --even;
        nx = x + 8 * evenX.d;
        ny = y + 8 * evenY.d;
      }
      else
      {
        alignas(32) double xs[8], ys[8];
        ChainEight(&nx, &ny, stepX, stepY, xs, ys);
        X0 = _mm256_load_pd(xs);
        X1 = _mm256_load_pd(xs + 4);
        Y0 = _mm256_load_pd(ys);
        Y1 = _mm256_load_pd(ys + 4);
      }
      const __m256d FX0 = _mm256_floor_pd(X0), FX1 = _mm256_floor_pd(X1);
      const __m256d FY0 = _mm256_floor_pd(Y0), FY1 = _mm256_floor_pd(Y1);
      // Window columns and rows of the blocks' top-left pixels; a position
      // out of int's range or a NaN converts to INT_MIN, outside. Taken as
      // unsigned, a negative one is outside too.
      const __m256i ix = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_sub_pd(FX1, lo)),
                                          _mm256_cvttpd_epi32(_mm256_sub_pd(FX0, lo)));
      const __m256i iy = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_sub_pd(FY1, top)),
                                          _mm256_cvttpd_epi32(_mm256_sub_pd(FY0, top)));
      const __m256i in = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(ix, lastX), ix),
                                          _mm256_cmpeq_epi32(_mm256_min_epu32(iy, lastY), iy));
      if (_mm256_movemask_epi8(in) != -1)
        break;
      alignas(32) int at[8];
      const __m256i offsets =
          _mm256_add_epi32(_mm256_mullo_epi32(iy, stride), _mm256_add_epi32(ix, _mm256_add_epi32(ix, ix)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
      const BYTE* p[8];
      for (int s = 0; s < 8; ++s)
        p[s] = w.pixels + at[s];
      const std::size_t down = w.stride - 2;
      // Samples 0, 1, 4, 5 in the first registers, 2, 3, 6, 7 in the
      // second: the picks put them in lanes 0 .. 7 in order.
      const __m256i T0 = _mm256_setr_epi64x(Load8(p[0]), Load8(p[1]), Load8(p[4]), Load8(p[5]));
      const __m256i T1 = _mm256_setr_epi64x(Load8(p[2]), Load8(p[3]), Load8(p[6]), Load8(p[7]));
      const __m256i B0 =
          _mm256_setr_epi64x(Load8(p[0] + down), Load8(p[1] + down), Load8(p[4] + down), Load8(p[5] + down));
      const __m256i B1 =
          _mm256_setr_epi64x(Load8(p[2] + down), Load8(p[3] + down), Load8(p[6] + down), Load8(p[7] + down));
      const __m256 fx = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(X1, FX1)), _mm256_cvtpd_ps(_mm256_sub_pd(X0, FX0)));
      const __m256 fy = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(Y1, FY1)), _mm256_cvtpd_ps(_mm256_sub_pd(Y0, FY0)));
      const __m256 gx = _mm256_sub_ps(one, fx), gy = _mm256_sub_ps(one, fy);
      const __m256 w0 = _mm256_mul_ps(gx, gy), w1 = _mm256_mul_ps(fx, gy), w2 = _mm256_mul_ps(gx, fy),
                   w3 = _mm256_mul_ps(fx, fy);
      __m256i c[3];
      __m256 close = _mm256_setzero_ps();
      for (int ch = 0; ch < 3; ++ch)
      {
        __m256 s = _mm256_fmadd_ps(w0, ByteFloats(T0, T1, kPickTop8, ch), half);
        s = _mm256_fmadd_ps(w1, ByteFloats(T0, T1, kPickTop8, 3 + ch), s);
        s = _mm256_fmadd_ps(w2, ByteFloats(B0, B1, kPickBottom8, ch), s);
        s = _mm256_fmadd_ps(w3, ByteFloats(B0, B1, kPickBottom8, 3 + ch), s);
        const __m256 off = _mm256_andnot_ps(sign, _mm256_sub_ps(s, _mm256_round_ps(s, _MM_FROUND_TO_NEAREST_INT |
                                                                                          _MM_FROUND_NO_EXC)));
        close = _mm256_or_ps(close, _mm256_cmp_ps(off, nearWhole, _CMP_LT_OQ));
        c[ch] = _mm256_cvttps_epi32(s);
      }
      // B0..3 G0..3 R0..3 in each half's bytes, then B G R sample by sample.
      const __m256i bytes = _mm256_shuffle_epi8(
          _mm256_packus_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[2])), order);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
      const __m128i high = _mm256_extracti128_si256(bytes, 1);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), high);
      const int last = _mm_extract_epi32(high, 2);
      std::memcpy(out + 20, &last, 4);
      if (const int redo = _mm256_movemask_ps(close))
      {
        alignas(32) double xs[8], ys[8];
        _mm256_store_pd(xs, X0);
        _mm256_store_pd(xs + 4, X1);
        _mm256_store_pd(ys, Y0);
        _mm256_store_pd(ys + 4, Y1);
        for (int s = 0; s < 8; ++s)
          if (redo & (1 << s))
            PLAINBLEND::Blend(p[s], w.stride, xs[s] - std::floor(xs[s]), ys[s] - std::floor(ys[s]), out + 3 * s);
      }
      x = nx;
      y = ny;
    }
  }
  *px = x;
  *py = y;
  return k + BlendRunAvx2Four(w, px, py, stepX, stepY, n - k, out);
}

// Eight samples at a time in the lanes of 512-bit vectors, where the
// processor has AVX-512: the four-at-a-time build's reads (each block's rows
// as two 8-byte loads, here gathered), its weights and its sums, lane by
// lane in the plain build's order. A byte is picked into the low byte of a
// cleared 64-bit lane and converted exactly. The eight positions come from
// the same chain of additions, run ahead in scalars, or without it where
// EVENSTEPS finds them equal; the rest of a run goes four and one at a time.
#define ORVO_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

struct PICKMASKS512
{
  alignas(64) signed char top[6][64];
  alignas(64) signed char bottom[6][64];
};

constexpr void MakePick512(signed char* m, int from)
{
  for (int b = 0; b < 64; ++b)
    m[b] = (b & 7) == 0 ? static_cast<signed char>((b & 8) + from) : static_cast<signed char>(-128);
}

constexpr PICKMASKS512 MakePickMasks512()
{
  PICKMASKS512 p{};
  for (int j = 0; j < 6; ++j)
  {
    MakePick512(p.top[j], j);        // left B G R at 0 .. 2, right at 3 .. 5
    MakePick512(p.bottom[j], 2 + j); // left at 2 .. 4, right at 5 .. 7
  }
  return p;
}

constexpr PICKMASKS512 kPick512 = MakePickMasks512();

ORVO_AVX512 inline __m512d ByteLanes512(__m512i rows, __m512i pick)
{
  return _mm512_cvtepi64_pd(_mm512_shuffle_epi8(rows, pick));
}

// With RowLoads, a block of eight whose samples all start on one window row
// and within 20 pixels of each other (a warp that moves its pixels a little,
// as the distort and the mesh do) is read as that row's and the next row's
// 64 bytes from its leftmost sample, each load masked to the row so that no
// byte beyond it is touched, and each sample's bytes are picked by a byte
// permutation: no gathers. Other blocks are gathered.
template <bool RowLoads>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi"), flatten)) int
BlendRunAvx512(const WARPWINDOW& w, double* px, double* py, double stepX, double stepY, int n, BYTE* out)
{
  double x = *px, y = *py;
  int k = 0;
  if (n >= 8)
  {
    __m512i pickTop[6], pickBottom[6];
    for (int j = 0; j < 6; ++j)
    {
      pickTop[j] = _mm512_load_si512(kPick512.top[j]);
      pickBottom[j] = _mm512_load_si512(kPick512.bottom[j]);
    }
    const __m512d lo = _mm512_set1_pd(w.left), hiX = _mm512_set1_pd(static_cast<double>(w.left) + w.width - 1);
    const __m512d top = _mm512_set1_pd(w.top), hiY = _mm512_set1_pd(static_cast<double>(w.top) + w.height - 1);
    const __m512d one = _mm512_set1_pd(1.0), half = _mm512_set1_pd(0.5);
    // The forms with an explicit source or zeroing: the plain ones start
    // from an undefined vector, which this compiler warns of.
    const __mmask8 all = 0xFF;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i stride = _mm512_set1_epi64(static_cast<long long>(w.stride));
    const __m512i toBottom = _mm512_set1_epi64(static_cast<long long>(w.stride) - 2);
    // B0..7 G0..7 R0..7 to B G R sample by sample.
    const __m256i order = _mm256_setr_epi8(0, 8, 16, 1, 9, 17, 2, 10, 18, 3, 11, 19, 4, 12, 20, 5, 13, 21, 6, 14, 22, 7,
                                           15, 23, 0, 0, 0, 0, 0, 0, 0, 0);
    // Positions without the chain of additions wherever EVENSTEPS finds
    // them equal, found again block by block, so that a run crossing a
    // power of two takes the chain only for the blocks around the crossing.
    EVENSTEPS evenX(stepX), evenY(stepY);
    int even = 0; // blocks left whose positions are the last block's + 8 d
    const __m512d lane = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
    __m512d X = _mm512_setzero_pd(), Y = X, eightX = X, eightY = X;
    for (; k + 8 <= n; k += 8, out += 24)
    {
      double cx = x, cy = y;
      if (even > 0)
      {
        X = _mm512_add_pd(X, eightX);
        Y = _mm512_add_pd(Y, eightY);
      }
      else if (evenX.Covers(x, 8) && evenY.Covers(y, 8))
      {
        even = std::min(evenX.Blocks(x, (n - k) / 8), evenY.Blocks(y, (n - k) / 8));
        // x + lane * d: every product and sum exact, no chain.
        X = _mm512_add_pd(_mm512_set1_pd(x), _mm512_mul_pd(lane, _mm512_set1_pd(evenX.d)));
        Y = _mm512_add_pd(_mm512_set1_pd(y), _mm512_mul_pd(lane, _mm512_set1_pd(evenY.d)));
        eightX = _mm512_set1_pd(8 * evenX.d);
        eightY = _mm512_set1_pd(8 * evenY.d);
      }
      if (even > 0)
      {
        --even;
        cx = x + 8 * evenX.d;
        cy = y + 8 * evenY.d;
      }
      else
      {
        alignas(64) double xs[8], ys[8];
        ChainEight(&cx, &cy, stepX, stepY, xs, ys);
        X = _mm512_load_pd(xs);
        Y = _mm512_load_pd(ys);
      }
      const __m512d FX = _mm512_maskz_roundscale_pd(all, X, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
      const __m512d FY = _mm512_maskz_roundscale_pd(all, Y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
      // Inside: left <= floor x < left + width - 1, the same down; a NaN
      // is outside.
      const __mmask8 in = _mm512_cmp_pd_mask(FX, lo, _CMP_GE_OQ) & _mm512_cmp_pd_mask(FX, hiX, _CMP_LT_OQ) &
                          _mm512_cmp_pd_mask(FY, top, _CMP_GE_OQ) & _mm512_cmp_pd_mask(FY, hiY, _CMP_LT_OQ);
      if (in != 0xFF)
        break;
      const __m512i ix = _mm512_cvttpd_epi64(_mm512_sub_pd(FX, lo)), iy = _mm512_cvttpd_epi64(_mm512_sub_pd(FY, top));
      // The corners' bytes of colour ch, one a lane: top-left, top-right,
      // bottom-left, bottom-right.
      __m512d corner[3][4];
      bool rowLoaded = false;
      if constexpr (RowLoads)
      {
        const long long row = _mm_cvtsi128_si64(_mm512_maskz_extracti64x2_epi64(0x3, iy, 0));
        const long long first = _mm_cvtsi128_si64(_mm512_maskz_extracti64x2_epi64(0x3, ix, 0));
        const long long last = _mm_extract_epi64(_mm512_maskz_extracti64x2_epi64(0x3, ix, 3), 1);
        const long long from = std::min(first, last);
        const __m512i rel = _mm512_sub_epi64(ix, _mm512_set1_epi64(from));
        if (_mm512_cmpeq_epi64_mask(iy, _mm512_set1_epi64(row)) == 0xFF &&
            _mm512_cmple_epu64_mask(rel, _mm512_set1_epi64(19)) == 0xFF)
        {
          // Every block lies inside the window, so its row holds the bytes
          // from the leftmost block on that the samples use.
          const long long rowBytes = (w.width - from) * 3;
          const __mmask64 keep = rowBytes >= 64 ? ~0ULL : (1ULL << rowBytes) - 1;
          const BYTE* p = w.pixels + static_cast<std::size_t>(row) * w.stride + static_cast<std::size_t>(from) * 3;
          const __m512i T = _mm512_maskz_loadu_epi8(keep, p), B = _mm512_maskz_loadu_epi8(keep, p + w.stride);
          const __m512i at = _mm512_add_epi64(rel, _mm512_add_epi64(rel, rel));
          // Only the low byte of each 64-bit lane is picked; the rest is 0.
          const __mmask64 low = 0x0101010101010101ULL;
          for (int ch = 0; ch < 3; ++ch)
          {
            const __m512i left = _mm512_add_epi64(at, _mm512_set1_epi64(ch));
            const __m512i right = _mm512_add_epi64(at, _mm512_set1_epi64(3 + ch));
            corner[ch][0] = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi8(low, left, T));
            corner[ch][1] = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi8(low, right, T));
            corner[ch][2] = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi8(low, left, B));
            corner[ch][3] = _mm512_cvtepi64_pd(_mm512_maskz_permutexvar_epi8(low, right, B));
          }
          rowLoaded = true;
        }
      }
      if (!rowLoaded)
      {
        const __m512i at = _mm512_add_epi64(_mm512_maskz_mul_epu32(all, iy, stride), _mm512_add_epi64(ix, _mm512_add_epi64(ix, ix)));
        const __m512i T = _mm512_mask_i64gather_epi64(zero, all, at, w.pixels, 1);
        const __m512i B = _mm512_mask_i64gather_epi64(zero, all, _mm512_add_epi64(at, toBottom), w.pixels, 1);
        for (int ch = 0; ch < 3; ++ch)
        {
          corner[ch][0] = ByteLanes512(T, pickTop[ch]);
          corner[ch][1] = ByteLanes512(T, pickTop[3 + ch]);
          corner[ch][2] = ByteLanes512(B, pickBottom[ch]);
          corner[ch][3] = ByteLanes512(B, pickBottom[3 + ch]);
        }
      }
      const __m512d fx = _mm512_sub_pd(X, FX), fy = _mm512_sub_pd(Y, FY);
      const __m512d gx = _mm512_sub_pd(one, fx), gy = _mm512_sub_pd(one, fy);
      const __m512d w0 = _mm512_mul_pd(gx, gy), w1 = _mm512_mul_pd(fx, gy), w2 = _mm512_mul_pd(gx, fy),
                    w3 = _mm512_mul_pd(fx, fy);
      __m128i c[3];
      for (int ch = 0; ch < 3; ++ch)
      {
        __m512d s = _mm512_mul_pd(w0, corner[ch][0]);
        s = _mm512_add_pd(s, _mm512_mul_pd(w1, corner[ch][1]));
        s = _mm512_add_pd(s, _mm512_mul_pd(w2, corner[ch][2]));
        s = _mm512_add_pd(s, _mm512_mul_pd(w3, corner[ch][3]));
        // The sums lie in 0.5 .. 255.5: the truncating narrowing keeps them.
        c[ch] = _mm256_maskz_cvtepi32_epi8(all, _mm512_maskz_cvttpd_epi32(all, _mm512_add_pd(s, half)));
      }
      const __m256i planes = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(c[0], c[1])), c[2], 1);
      _mm256_mask_storeu_epi8(out, 0x00FFFFFF, _mm256_maskz_permutexvar_epi8(~0u, order, planes));
      x = cx;
      y = cy;
    }
  }
  *px = x;
  *py = y;
  return k + BlendRunAvx2Four(w, px, py, stepX, stepY, n - k, out);
}

// B0..15 G0..15 R0..15 to B G R sample by sample.
struct ORDERSIXTEEN
{
  alignas(64) signed char bytes[64];
};
constexpr ORDERSIXTEEN MakeOrderSixteen()
{
  ORDERSIXTEEN o{};
  for (int i = 0; i < 48; ++i)
    o.bytes[i] = static_cast<signed char>((i % 3) * 16 + i / 3);
  return o;
}
constexpr ORDERSIXTEEN kOrderSixteen = MakeOrderSixteen();

// Sixteen samples at a time in the single-precision lanes of 512-bit
// vectors, each checked against the plain build's result as in the eight-
// float build (the same operations in the same order, so the same bound:
// a sum + 0.5 at least 2^-10 from a whole number truncates to the plain
// build's byte; a nearer one is taken again by the plain build). A block
// whose samples all start on one window row within 20 pixels of each other
// reads that row's and the next row's bytes by masked loads and picks them
// by byte permutation; any other block goes to the eight-at-a-time build.
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi"), flatten)) int
BlendRunAvx512Floats(const WARPWINDOW& w, double* px, double* py, double stepX, double stepY, int n, BYTE* out)
{
  double x = *px, y = *py;
  int k = 0;
  // Offsets within the window are taken in 32-bit lanes.
  if (n >= 16 && w.width >= 2 && w.height >= 2 &&
      w.stride * static_cast<std::size_t>(w.height) <= static_cast<std::size_t>(INT32_MAX))
  {
    const __mmask16 all = 0xFFFF;
    const __m512d lo = _mm512_set1_pd(w.left), top = _mm512_set1_pd(w.top);
    const __m512i lastX = _mm512_set1_epi32(w.width - 2), lastY = _mm512_set1_epi32(w.height - 2);
    const __m512i nineteen = _mm512_set1_epi32(19);
    const __m512 one = _mm512_set1_ps(1.0f), half = _mm512_set1_ps(0.5f);
    const __m512 nearWhole = _mm512_set1_ps(1.0f / 1024);
    // Only the low byte of each 32-bit lane is picked; the rest is 0.
    const __mmask64 low = 0x1111111111111111ULL;
    const __m512i order = _mm512_load_si512(kOrderSixteen.bytes);
    const __m512d laneLow = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7), laneHigh = _mm512_setr_pd(8, 9, 10, 11, 12, 13, 14, 15);
    EVENSTEPS evenX(stepX), evenY(stepY);
    int even = 0; // blocks left whose positions are the last block's + 16 d
    __m512d X0 = _mm512_setzero_pd(), X1 = X0, Y0 = X0, Y1 = X0, sixteenX = X0, sixteenY = X0;
    while (k + 16 <= n)
    {
      double nx = x, ny = y;
      if (even > 0)
      {
        X0 = _mm512_add_pd(X0, sixteenX);
        X1 = _mm512_add_pd(X1, sixteenX);
        Y0 = _mm512_add_pd(Y0, sixteenY);
        Y1 = _mm512_add_pd(Y1, sixteenY);
      }
      else if (evenX.Covers(x, 16) && evenY.Covers(y, 16))
      {
        // Blocks of eight, two a block here.
        even = std::min(evenX.Blocks(x, 2 * ((n - k) / 16)), evenY.Blocks(y, 2 * ((n - k) / 16))) / 2;
        if (even > 0)
        {
          const __m512d dX = _mm512_set1_pd(evenX.d), dY = _mm512_set1_pd(evenY.d);
          X0 = _mm512_add_pd(_mm512_set1_pd(x), _mm512_mul_pd(laneLow, dX));
          X1 = _mm512_add_pd(_mm512_set1_pd(x), _mm512_mul_pd(laneHigh, dX));
          Y0 = _mm512_add_pd(_mm512_set1_pd(y), _mm512_mul_pd(laneLow, dY));
          Y1 = _mm512_add_pd(_mm512_set1_pd(y), _mm512_mul_pd(laneHigh, dY));
          sixteenX = _mm512_set1_pd(16 * evenX.d);
          sixteenY = _mm512_set1_pd(16 * evenY.d);
        }
      }
      if (even > 0)
      {
        --even;
        nx = x + 16 * evenX.d;
        ny = y + 16 * evenY.d;
      }
      else
      {
        alignas(64) double xs[16], ys[16];
        ChainEight(&nx, &ny, stepX, stepY, xs, ys);
        ChainEight(&nx, &ny, stepX, stepY, xs + 8, ys + 8);
        X0 = _mm512_load_pd(xs);
        X1 = _mm512_load_pd(xs + 8);
        Y0 = _mm512_load_pd(ys);
        Y1 = _mm512_load_pd(ys + 8);
      }
      const int round = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
      const __m512d FX0 = _mm512_maskz_roundscale_pd(0xFF, X0, round), FX1 = _mm512_maskz_roundscale_pd(0xFF, X1, round);
      const __m512d FY0 = _mm512_maskz_roundscale_pd(0xFF, Y0, round), FY1 = _mm512_maskz_roundscale_pd(0xFF, Y1, round);
      // Window columns and rows of the blocks' top-left pixels; a position
      // out of int's range or a NaN converts to INT_MIN, outside. Taken as
      // unsigned, a negative one is outside too.
      const __m512i ix = _mm512_maskz_inserti64x4(
          0xFF, _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), _mm512_maskz_cvttpd_epi32(0xFF, _mm512_sub_pd(FX0, lo)), 0),
          _mm512_maskz_cvttpd_epi32(0xFF, _mm512_sub_pd(FX1, lo)), 1);
      const __m512i iy = _mm512_maskz_inserti64x4(
          0xFF, _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), _mm512_maskz_cvttpd_epi32(0xFF, _mm512_sub_pd(FY0, top)), 0),
          _mm512_maskz_cvttpd_epi32(0xFF, _mm512_sub_pd(FY1, top)), 1);
      if ((_mm512_cmple_epu32_mask(ix, lastX) & _mm512_cmple_epu32_mask(iy, lastY)) != all)
        break;
      alignas(64) int cols[16], rows[16];
      _mm512_store_si512(cols, ix);
      _mm512_store_si512(rows, iy);
      const int from = std::min(cols[0], cols[15]), row = std::min(rows[0], rows[15]);
      const __m512i rel = _mm512_sub_epi32(ix, _mm512_set1_epi32(from));
      const __m512i down = _mm512_sub_epi32(iy, _mm512_set1_epi32(row));
      if (_mm512_cmple_epu32_mask(down, _mm512_set1_epi32(1)) != all || _mm512_cmple_epu32_mask(rel, nineteen) != all)
      {
        // Not one row: eight at a time, from the same positions.
        const int done = BlendRunAvx512<true>(w, &x, &y, stepX, stepY, 16, out);
        k += done;
        out += static_cast<std::size_t>(done) * 3;
        even = 0;
        if (done < 16)
          break;
        continue;
      }
      // Every block lies inside the window, so its row holds the bytes from
      // the leftmost block on that the samples use.
      const long long rowBytes = static_cast<long long>(w.width - from) * 3;
      const __mmask64 keep = rowBytes >= 64 ? ~0ULL : (1ULL << rowBytes) - 1;
      // Samples on the row below take their bytes from the second table
      // of each pair (index + 64): its top row is the first's bottom row.
      // The third row is read only when a sample starts on the second, so
      // that it lies inside the window.
      const __mmask16 lower = _mm512_cmpeq_epi32_mask(down, _mm512_set1_epi32(1));
      const BYTE* p = w.pixels + static_cast<std::size_t>(row) * w.stride + static_cast<std::size_t>(from) * 3;
      const __m512i T = _mm512_maskz_loadu_epi8(keep, p), B = _mm512_maskz_loadu_epi8(keep, p + w.stride);
      const __m512i B2 = _mm512_maskz_loadu_epi8(lower ? keep : 0, p + 2 * w.stride);
      const __m512i at = _mm512_add_epi32(_mm512_add_epi32(rel, _mm512_add_epi32(rel, rel)),
                                          _mm512_maskz_mov_epi32(lower, _mm512_set1_epi32(64)));
      const __m512 fx = _mm512_maskz_insertf32x8(
          all, _mm512_maskz_insertf32x8(all, _mm512_setzero_ps(), _mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(X0, FX0)), 0),
                                           _mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(X1, FX1)), 1);
      const __m512 fy = _mm512_maskz_insertf32x8(
          all, _mm512_maskz_insertf32x8(all, _mm512_setzero_ps(), _mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(Y0, FY0)), 0),
                                           _mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(Y1, FY1)), 1);
      const __m512 gx = _mm512_sub_ps(one, fx), gy = _mm512_sub_ps(one, fy);
      const __m512 w0 = _mm512_mul_ps(gx, gy), w1 = _mm512_mul_ps(fx, gy), w2 = _mm512_mul_ps(gx, fy),
                   w3 = _mm512_mul_ps(fx, fy);
      __m128i c[3];
      __mmask16 close = 0;
      for (int ch = 0; ch < 3; ++ch)
      {
        const __m512i left = _mm512_add_epi32(at, _mm512_set1_epi32(ch));
        const __m512i right = _mm512_add_epi32(at, _mm512_set1_epi32(3 + ch));
        __m512 s = _mm512_fmadd_ps(w0, _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_permutex2var_epi8(low, T, left, B)), half);
        s = _mm512_fmadd_ps(w1, _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_permutex2var_epi8(low, T, right, B)), s);
        s = _mm512_fmadd_ps(w2, _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_permutex2var_epi8(low, B, left, B2)), s);
        s = _mm512_fmadd_ps(w3, _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_permutex2var_epi8(low, B, right, B2)), s);
        const __m512 off = _mm512_abs_ps(_mm512_sub_ps(s, _mm512_maskz_roundscale_ps(all, s, _MM_FROUND_TO_NEAREST_INT |
                                                                                                 _MM_FROUND_NO_EXC)));
        close |= _mm512_cmp_ps_mask(off, nearWhole, _CMP_LT_OQ);
        // The sums lie in 0.5 .. 255.5 and a little: the narrowing keeps them.
        c[ch] = _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_cvttps_epi32(all, s));
      }
      const __m512i planes = _mm512_maskz_inserti32x4(
          all, _mm512_maskz_inserti32x4(all, _mm512_zextsi128_si512(c[0]), c[1], 1), c[2], 2);
      _mm512_mask_storeu_epi8(out, (1ULL << 48) - 1, _mm512_maskz_permutexvar_epi8(~0ULL, order, planes));
      if (close)
      {
        alignas(64) double xs[16], ys[16];
        _mm512_store_pd(xs, X0);
        _mm512_store_pd(xs + 8, X1);
        _mm512_store_pd(ys, Y0);
        _mm512_store_pd(ys + 8, Y1);
        for (int s = 0; s < 16; ++s)
          if (close & (1u << s))
            PLAINBLEND::Blend(w.pixels + static_cast<std::size_t>(rows[s]) * w.stride + static_cast<std::size_t>(cols[s]) * 3,
                              w.stride, xs[s] - std::floor(xs[s]), ys[s] - std::floor(ys[s]), out + 3 * s);
      }
      x = nx;
      y = ny;
      k += 16;
      out += 48;
    }
  }
  *px = x;
  *py = y;
  return k + BlendRunAvx512<true>(w, px, py, stepX, stepY, n - k, out);
}
#endif

WARPBLENDRUN WidestBlend()
{
  static const WARPBLENDRUN run = WarpBlendBuilds().back().run;
  return run;
}
} // namespace

std::vector<WARPBLENDBUILD> WarpBlendBuilds()
{
  std::vector<WARPBLENDBUILD> builds{{"plain", BlendRunPlain}};
#ifdef ORVO_WARP_DISPATCH
  if (__builtin_cpu_supports("avx2"))
  {
    builds.push_back({"avx2", BlendRunAvx2});
    builds.push_back({"avx2, four at a time", BlendRunAvx2Four});
    if (__builtin_cpu_supports("fma"))
      builds.push_back({"avx2 and fma, eight at a time in floats, checked", BlendRunFloatEight});
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi"))
    {
      builds.push_back({"avx512, eight at a time", BlendRunAvx512<false>});
      builds.push_back({"avx512, eight at a time, row loads", BlendRunAvx512<true>});
      builds.push_back({"avx512, sixteen at a time in floats, checked", BlendRunAvx512Floats});
    }
  }
#endif
  return builds;
}

WARPEXTENT GetWarpExtent(const CTiledImage& image)
{
  WARPEXTENT e;
  const int W = image.m_nWidth, H = image.m_nHeight;
  e.width = W;
  e.height = H;
  if (!image.m_bRepeat)
    return e;
  const int type = image.m_nRepeatType;
  if (type == 1 || type == 2)
  {
    e.bBounded = FALSE;
    e.bDrop = TRUE;
  }
  else if (type == 3 || type == 4)
  {
    e.width = 2 * W;
    e.height = 2 * H;
  }
  else if (type >= 5 && type <= 12)
    e.height = 2 * H;
  else if (type >= 13 && type <= 20)
    e.width = 2 * W;
  else if (type > 20)
    e.bBounded = FALSE;
  return e;
}

int ClassifyQuad(POINT p00, POINT p10, POINT p01, POINT p11)
{
  // Corner K between its neighbours F and G, in the order P00, P01, P11,
  // P10. The angle of (dx, dy) is atan2(dx, dy); y grows downward, so an
  // undistorted corner gives +pi/2. The constants are the decimal values
  // the reflex test has always used, not pi and 2 pi.
  const POINT corners[4][3] = {{p00, p10, p01}, {p01, p00, p11}, {p11, p01, p10}, {p10, p11, p00}};
  for (int k = 0; k < 4; ++k)
  {
    const POINT K = corners[k][0], F = corners[k][1], G = corners[k][2];
    const double d = std::atan2(static_cast<double>(F.x - K.x), static_cast<double>(F.y - K.y)) -
                     std::atan2(static_cast<double>(G.x - K.x), static_cast<double>(G.y - K.y));
    if (d > 3.1415926 || (d < 0 && d + 6.2831852 > 3.1415926))
      return k + 1;
  }
  return 0;
}

void WarpQuadToRect(POINT p00, POINT p10, POINT p01, POINT p11, int x0, int y0, int w, int h, CWarpSampler& sampler)
{
  if (w <= 0 || h <= 0)
    return;
  double lx = p00.x, ly = p00.y, rx = p10.x, ry = p10.y;
  const double dlx = static_cast<double>(p01.x - p00.x) / h, dly = static_cast<double>(p01.y - p00.y) / h;
  const double drx = static_cast<double>(p11.x - p10.x) / h, dry = static_cast<double>(p11.y - p10.y) / h;
  for (int k = 0; k < h; ++k)
  {
    sampler.SampleSpan(x0, y0 + k, lx, ly, rx, ry, w);
    lx += dlx;
    ly += dly;
    rx += drx;
    ry += dry;
  }
}

void WarpTriangle(int type, POINT a, POINT c, POINT b, int x0, int y0, int w, int h, CWarpSampler& sampler)
{
  if (w <= 0 || h <= 0 || type < 1 || type > 4)
    return;
  const POINT l0 = b.x >= a.x ? a : b, r0 = b.x >= a.x ? b : a;
  double lx = l0.x, ly = l0.y, rx = r0.x, ry = r0.y;
  const double dlx = static_cast<double>(c.x - l0.x) / h, dly = static_cast<double>(c.y - l0.y) / h;
  const double drx = static_cast<double>(c.x - r0.x) / h, dry = static_cast<double>(c.y - r0.y) / h;
  // The span shrinks by d after each row; the running K keeps the sum of
  // the d at round(k * w / h) without recomputing it.
  const double q = static_cast<double>(w) / h;
  double K = q + 0.5;
  int d = static_cast<int>(K);
  int width = w;
  int start = x0;
  const bool down = type == 1 || type == 4;
  const bool rightAligned = type == 1 || type == 3;
  for (int k = 0; k < h; ++k)
  {
    const int y = down ? y0 + k : y0 + h - 1 - k;
    if (!down)
    {
      lx += dlx;
      ly += dly;
      rx += drx;
      ry += dry;
    }
    if (width > 0)
      sampler.SampleSpan(start, y, lx, ly, rx, ry, width);
    if (down)
    {
      lx += dlx;
      ly += dly;
      rx += drx;
      ry += dry;
    }
    width -= d;
    if (rightAligned)
      start += d;
    K += q - d;
    d = static_cast<int>(K);
  }
}

void WarpCell(POINT p00, POINT p10, POINT p01, POINT p11, int x0, int y0, int w, int h, CWarpSampler& sampler)
{
  switch (ClassifyQuad(p00, p10, p01, p11))
  {
  case 0: WarpQuadToRect(p00, p10, p01, p11, x0, y0, w, h, sampler); break;
  case 1:
  case 3:
    WarpTriangle(1, p10, p11, p00, x0, y0, w, h, sampler);
    WarpTriangle(2, p01, p00, p11, x0, y0, w, h, sampler);
    break;
  default:
    WarpTriangle(3, p11, p10, p01, x0, y0, w, h, sampler);
    WarpTriangle(4, p00, p01, p10, x0, y0, w, h, sampler);
    break;
  }
}

// --- Source pixels ------------------------------------------------------------------------

CWarpSource::CWarpSource(CTiledImage& image, BOOL nearestOutside)
    : m_image(image), m_extent(GetWarpExtent(image)), m_bNearest(nearestOutside), m_nBpp(image.GetBytesPerPixel())
{
}

void CWarpSource::Load(int left, int top, int right, int bottom)
{
  if (m_extent.bBounded)
  {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_extent.width - 1);
    bottom = std::min(bottom, m_extent.height - 1);
  }
  m_nWidth = m_nHeight = 0;
  if (right < left || bottom < top)
    return;
  const std::size_t rowBytes = static_cast<std::size_t>(right - left + 1) * m_nBpp;
  const std::size_t bytes = rowBytes * (bottom - top + 1);
  if (bytes > m_nCapacity)
  {
    // Bands differ a little in height: some room to spare saves a new
    // buffer for each. A failed allocation leaves an empty window.
    m_window.reset();
    m_nCapacity = 0;
    const std::size_t capacity = bytes + bytes / 4;
    m_window.reset(AllocTileBytes(capacity));
    m_nCapacity = capacity;
  }
  m_nLeft = left;
  m_nTop = top;
  m_nWidth = right - left + 1;
  m_nHeight = bottom - top + 1;
  for (int y = 0; y < m_nHeight; ++y)
    m_image.GetRow(m_nLeft, m_nTop + y, m_nWidth, m_window.get() + rowBytes * y, 0);
}

const BYTE* CWarpSource::Pixel(int x, int y, BOOL nearest)
{
  if (!m_extent.IsInside(x, y))
  {
    if (!nearest && !m_bNearest)
    {
      std::memset(m_scratch, 0, sizeof m_scratch);
      return m_scratch;
    }
    x = std::clamp(x, 0, std::max(m_extent.width - 1, 0));
    y = std::clamp(y, 0, std::max(m_extent.height - 1, 0));
  }
  const unsigned wx = static_cast<unsigned>(x - m_nLeft), wy = static_cast<unsigned>(y - m_nTop);
  if (wx < static_cast<unsigned>(m_nWidth) && wy < static_cast<unsigned>(m_nHeight))
    return m_window.get() + (static_cast<std::size_t>(wy) * m_nWidth + wx) * m_nBpp;
  std::memset(m_scratch, 0, sizeof m_scratch);
  int cx = x, count = 1;
  m_image.GetRowClipped(&cx, y, &count, m_scratch);
  return m_scratch;
}

// --- Variants M and K ---------------------------------------------------------------------

CBufferSampler::CBufferSampler(CTiledImage& image, BOOL extentTest, BYTE* buffer, int originX, int originY, int width,
                               int height)
    : m_source(image, !extentTest), m_pBlend(WidestBlend()), m_bExtentTest(extentTest), m_pBuffer(buffer), m_nOriginX(originX),
      m_nOriginY(originY), m_nWidth(width), m_nHeight(height)
{
}

void CBufferSampler::SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n)
{
  const int bpp = m_source.Bpp();
  const int by = dy - m_nOriginY;
  if (n <= 0 || (m_source.Extent().width <= 0 && m_source.Extent().bBounded))
    return;
  const bool rowInside = by >= 0 && by < m_nHeight;
  const double stepX = (ex - sx) / n, stepY = (ey - sy) / n;
  const WARPEXTENT& ext = m_source.Extent();
  double x = sx, y = sy;
  if (bpp == 1)
  {
    // A sample that interrupts a run for one position shows the run's
    // value: prev is the sample before, last the value written last.
    // The first remembered sample is read without the extent test: outside
    // the extent it is the nearest pixel inside.
    BYTE prev = *m_source.Pixel(WarpRound(x), WarpRound(y), TRUE);
    BYTE last = 0;
    for (int i = 0; i < n; ++i)
    {
      const int bx = dx + i - m_nOriginX;
      if (bx >= m_nWidth)
        continue;
      x += stepX;
      y += stepY;
      const int rx = WarpRound(x), ry = WarpRound(y);
      BYTE out;
      if (m_bExtentTest && !ext.IsInside(rx, ry))
        out = prev;
      else
      {
        const BYTE cur = *m_source.Pixel(rx, ry);
        if (cur == last)
          out = cur;
        else
        {
          out = prev;
          last = prev;
        }
        prev = cur;
      }
      if (rowInside && bx >= 0)
        m_pBuffer[static_cast<std::size_t>(by) * m_nWidth + bx] = out;
    }
    return;
  }
  if (bpp != 3 || !rowInside)
    return;
  // Samples beyond the buffer's ends are not taken; their positions are
  // still passed by addition.
  const int first = std::clamp(m_nOriginX - dx, 0, n), end = std::clamp(m_nOriginX + m_nWidth - dx, first, n);
  for (int i = 0; i < first; ++i)
  {
    x += stepX;
    y += stepY;
  }
  BYTE* out = m_pBuffer + (static_cast<std::size_t>(by) * m_nWidth + (dx + first - m_nOriginX)) * 3;
  const WARPWINDOW window = m_source.Window();
  for (int i = first; i < end; ++i, x += stepX, y += stepY, out += 3)
  {
    // The window holds only pixels inside the extent: a block found there
    // needs no extent test.
    const int done = m_pBlend(window, &x, &y, stepX, stepY, end - i, out);
    i += done;
    out += static_cast<std::size_t>(done) * 3;
    if (i == end)
      break;
    SamplePixelByPixel(x, y, out);
  }
}

void CBufferSampler::SamplePixelByPixel(double x, double y, BYTE* out)
{
  const WARPEXTENT& ext = m_source.Extent();
  const double fxi = std::floor(x), fyi = std::floor(y);
  const int xi = static_cast<int>(fxi), yi = static_cast<int>(fyi);
  const double fx = x - fxi, fy = y - fyi;
  const double wgt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const int nx[4] = {xi, xi + 1, xi, xi + 1}, ny[4] = {yi, yi, yi + 1, yi + 1};
  double sum[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k)
  {
    // A neighbour beyond the extent is not read and weighs 0; the rest are
    // not renormalised, so the edge of the extent darkens.
    if (m_bExtentTest && !ext.IsInside(nx[k], ny[k]))
      continue;
    const BYTE* p = m_source.Pixel(nx[k], ny[k]);
    sum[0] += wgt[k] * p[0];
    sum[1] += wgt[k] * p[1];
    sum[2] += wgt[k] * p[2];
  }
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<BYTE>(static_cast<int>(sum[c] + 0.5));
}

// --- Variant D ----------------------------------------------------------------------------

CSnapshotSampler::CSnapshotSampler(CTiledImage& image, const BYTE* snapshot, int originX, int originY,
                                   int snapWidth, int snapHeight)
    : m_image(image), m_pBlend(WidestBlend()), m_pSnap(snapshot), m_nOriginX(originX), m_nOriginY(originY), m_nSnapWidth(snapWidth),
      m_nSnapHeight(snapHeight), m_nBpp(image.GetBytesPerPixel())
{
}

void CSnapshotSampler::SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n)
{
  if (n <= 0 || (m_image.m_nBits != 8 && m_image.m_nBits != 24))
    return;
  m_row.resize(static_cast<std::size_t>(n) * m_nBpp);
  Sample(sx, sy, ex, ey, n, m_row.data());
  m_image.PutRow(dx, dy, n, m_row.data());
}

void CSnapshotSampler::Sample(double sx, double sy, double ex, double ey, int n, BYTE* out)
{
  const double stepX = (ex - sx) / n, stepY = (ey - sy) / n;
  const int rowLen = m_nSnapWidth + 1;
  double x = sx, y = sy;
  if (m_nBpp == 1)
  {
    for (int i = 0; i < n; ++i, x += stepX, y += stepY)
    {
      const int px = std::clamp(WarpRound(x) - m_nOriginX, 0, m_nSnapWidth);
      const int py = std::clamp(WarpRound(y) - m_nOriginY, 0, m_nSnapHeight);
      out[i] = m_pSnap[static_cast<std::size_t>(py) * rowLen + px];
    }
    return;
  }
  const WARPWINDOW window = {m_pSnap, static_cast<std::size_t>(rowLen) * 3, m_nOriginX, m_nOriginY, rowLen,
                             m_nSnapHeight + 1};
  for (int i = 0; i < n; ++i, x += stepX, y += stepY)
  {
    i += m_pBlend(window, &x, &y, stepX, stepY, n - i, out + static_cast<std::size_t>(i) * 3);
    if (i == n)
      break;
    // A block reaching past the snapshot's right or bottom end: the
    // corner is clamped into it and a neighbour beyond it weighs 0.
    const double fxi = std::floor(x), fyi = std::floor(y);
    const int xi = std::clamp(static_cast<int>(fxi) - m_nOriginX, 0, m_nSnapWidth);
    const int yi = std::clamp(static_cast<int>(fyi) - m_nOriginY, 0, m_nSnapHeight);
    const double fx = x - fxi, fy = y - fyi;
    const double wgt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
      const int px = xi + (k & 1), py = yi + (k >> 1);
      if (px > m_nSnapWidth || py > m_nSnapHeight)
        continue;
      const BYTE* p = m_pSnap + (static_cast<std::size_t>(py) * rowLen + px) * 3;
      sum[0] += wgt[k] * p[0];
      sum[1] += wgt[k] * p[1];
      sum[2] += wgt[k] * p[2];
    }
    for (int c = 0; c < 3; ++c)
      out[static_cast<std::size_t>(i) * 3 + c] = static_cast<BYTE>(static_cast<int>(sum[c] + 0.5));
  }
}

CSnapshotBoxSampler::CSnapshotBoxSampler(CTiledImage& image, const BYTE* snapshot, int originX, int originY,
                                         int snapWidth, int snapHeight, BYTE* box, std::size_t stride, int boxX,
                                         int boxY, SNAPSHOTSPANS* spans, int rowFrom, int rowTo)
    : CSnapshotSampler(image, snapshot, originX, originY, snapWidth, snapHeight), m_pBox(box), m_nStride(stride),
      m_nBoxX(boxX), m_nBoxY(boxY), m_pSpans(spans), m_nRowFrom(rowFrom), m_nRowTo(rowTo)
{
}

void CSnapshotBoxSampler::SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n)
{
  if (n <= 0 || dy < m_nRowFrom || dy >= m_nRowTo || (m_image.m_nBits != 8 && m_image.m_nBits != 24))
    return;
  SNAPSHOTSPANS& spans = m_pSpans[dy - m_nBoxY];
  if (spans.count == SNAPSHOTSPANS::kMaxSpans)
    throw std::logic_error("too many spans in a box row");
  spans.x[spans.count] = dx;
  spans.n[spans.count] = n;
  ++spans.count;
  Sample(sx, sy, ex, ey, n,
         m_pBox + static_cast<std::size_t>(dy - m_nBoxY) * m_nStride +
             static_cast<std::size_t>(dx - m_nBoxX) * m_image.GetBytesPerPixel());
}

// --- 8-bit clean-up -----------------------------------------------------------------------

namespace
{
template <class Get, class Set>
void DropStrayPixelsInLine(int n, Get get, Set set)
{
  if (n < 3)
    return;
  BYTE run = get(0);
  for (int k = 1; k < n - 1; ++k)
  {
    const BYTE v = get(k);
    if (v == run)
      continue;
    if (get(k + 1) == run)
      set(k, run);
    else
      run = v;
  }
}
} // namespace

void DropStrayPixelsInBuffer(BYTE* pixels, int width, int height)
{
  if (!pixels || width <= 0 || height <= 0)
    return;
  const std::size_t W = static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y)
  {
    BYTE* row = pixels + W * y;
    DropStrayPixelsInLine(width, [row](int k) { return row[k]; }, [row](int k, BYTE v) { row[k] = v; });
  }
  for (int x = 0; x < width; ++x)
  {
    BYTE* col = pixels + x;
    DropStrayPixelsInLine(
        height, [col, W](int k) { return col[W * k]; }, [col, W](int k, BYTE v) { col[W * k] = v; });
  }
}

void DropStrayPixelsInLayerBox(CTiledImage& image, int left, int top, int right, int bottom)
{
  if (image.m_nBits != 8 || right < left || bottom < top)
    return;
  const int w = right - left + 1, h = bottom - top + 1;
  const std::size_t W = static_cast<std::size_t>(w);
  std::vector<BYTE> box(W * h), before;
  for (int y = 0; y < h; ++y)
    image.GetRow(left, top + y, w, box.data() + W * y, 0);
  before = box;
  for (int y = 0; y < h - 1; ++y)
  {
    BYTE* row = box.data() + W * y;
    DropStrayPixelsInLine(w, [row](int k) { return row[k]; }, [row](int k, BYTE v) { row[k] = v; });
  }
  for (int x = 0; x < w - 1; ++x)
  {
    BYTE* col = box.data() + x;
    DropStrayPixelsInLine(
        h, [col, W](int k) { return col[W * k]; }, [col, W](int k, BYTE v) { col[W * k] = v; });
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const std::size_t i = W * y + x;
      if (box[i] != before[i])
        image.PutRow(left + x, top + y, 1, &box[i]);
    }
}

// --- Neighbour polygon --------------------------------------------------------------------

namespace
{
int Quadrant(POINT v, POINT p)
{
  if (v.x > p.x && v.y <= p.y)
    return 0;
  if (v.x <= p.x && v.y < p.y)
    return 1;
  if (v.x < p.x && v.y >= p.y)
    return 2;
  return 3;
}

int Turn(int d)
{
  if (d == 1 || d == -3)
    return 1;
  if (d == -1 || d == 3)
    return -1;
  return 0;
}
} // namespace

BOOL PointInNeighbourPolygon(POINT p, const POINT* v)
{
  for (int k = 0; k < 8; ++k)
    if (v[k].x == p.x && v[k].y == p.y)
      return TRUE;
  int n = 0;
  for (int e = 1; e <= 8; ++e)
  {
    const POINT a = v[e - 1], b = v[e % 8];
    const int qa = Quadrant(a, p), qb = Quadrant(b, p);
    const int d = qb - qa;
    if (d != 2 && d != -2)
    {
      n += Turn(d);
      continue;
    }
    if (a.x == b.x)
      return TRUE;
    const long long m =
        a.y + static_cast<long long>(b.y - a.y) * (a.x - p.x) / static_cast<long long>(a.x - b.x);
    if (m == p.y)
      return TRUE;
    int r;
    if (qb == 0 || qb == 2)
      r = m >= p.y ? 3 : 1;
    else
      r = m >= p.y ? 2 : 0;
    n += Turn(qb - r) + Turn(r - qa);
  }
  return n != 0;
}

// --- Clamps -------------------------------------------------------------------------------

void ClampRectToExtent(const CTiledImage& image, POINT* tl, POINT* br, BOOL centre, BOOL* clampedRight,
                       BOOL* clampedBottom)
{
  const WARPEXTENT e = GetWarpExtent(image);
  if (e.bDrop)
  {
    auto limit = [centre](LONG& lo, LONG& hi, int size) {
      if (lo + size >= hi)
        return;
      if (centre)
      {
        const LONG half = (hi - (lo + size)) / 2;
        lo += half;
        hi -= half;
      }
      else
        hi = lo + size;
    };
    limit(tl->x, br->x, image.m_nWidth);
    limit(tl->y, br->y, image.m_nHeight);
    return;
  }
  if (!e.bBounded)
    return;
  tl->x = std::max<LONG>(tl->x, 0);
  tl->y = std::max<LONG>(tl->y, 0);
  if (br->x >= e.width)
  {
    br->x = e.width - 1;
    if (clampedRight)
      *clampedRight = TRUE;
  }
  if (br->y >= e.height)
  {
    br->y = e.height - 1;
    if (clampedBottom)
      *clampedBottom = TRUE;
  }
}

BOOL ClampPointToExtent(const CTiledImage& image, POINT* p)
{
  const WARPEXTENT e = GetWarpExtent(image);
  if (!e.bBounded)
    return TRUE;
  const POINT was = *p;
  p->x = std::clamp<LONG>(p->x, 0, e.width - 1);
  p->y = std::clamp<LONG>(p->y, 0, e.height - 1);
  return was.x == p->x && was.y == p->y;
}

// --- Rectangle skew -----------------------------------------------------------------------

BOOL ShiftRows(CTiledImage& image, RECT rect, POINT tl, POINT bl, int a)
{
  if ((image.m_nBits != 8 && image.m_nBits != 24) || bl.y == tl.y)
    return FALSE;
  const int w = rect.right - rect.left + 1;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(a, rect.top, a + w, rect.bottom + 1);
  undo.EndStep();
  const double slope = static_cast<double>(bl.x - tl.x) / (bl.y - tl.y);
  std::vector<BYTE> row(static_cast<std::size_t>(w) * image.GetBytesPerPixel());
  for (int y = rect.top; y <= rect.bottom; ++y)
  {
    const int xs = static_cast<int>((y - tl.y) * slope + tl.x + 0.5);
    image.GetRow(xs, y, w, row.data(), 0);
    image.PutRow(a, y, w, row.data());
  }
  return TRUE;
}

BOOL ShiftColumns(CTiledImage& image, RECT rect, POINT tl, POINT tr, int a)
{
  if ((image.m_nBits != 8 && image.m_nBits != 24) || tr.x == tl.x)
    return FALSE;
  const int h = rect.bottom - rect.top;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(rect.left, a, rect.right + 1, a + h + 1);
  undo.EndStep();
  const double slope = static_cast<double>(tr.y - tl.y) / (tr.x - tl.x);
  BYTE px[3];
  for (int x = rect.left; x <= rect.right; ++x)
  {
    const int ys = static_cast<int>((x - tl.x) * slope + tl.y + 0.5);
    for (int k = 0; k <= h; ++k)
    {
      image.GetRow(x, ys + k, 1, px, 0);
      image.PutRow(x, a + k, 1, px);
    }
  }
  return TRUE;
}
