// Turning a whole image by an arbitrary angle. Angles within 0.005 degrees of
// a quarter turn take exact paths: whole rows for the half and whole turns;
// for the quarter turns, 8-bit blocks of 64 destination rows by one
// destination tile's width turned in squares of eight by eight bytes, and
// 24-bit bands of 64 source columns. Every other angle walks the destination
// tile by tile in fixed point (nearest: eighths, bilinear: sixteenths), each
// tile in blocks of 64 x 64 pixels read from a copy of the source under the
// block.
//
// The source is read straight from its tiles: the tiles under a block are
// pinned and their row starts kept in a table, so no pixel goes through a
// tile lookup or a call. The general path clips each row of a block to the
// part whose source lies inside once, by bisecting the monotone source
// coordinates, instead of testing every pixel. The general path's bands of
// destination tiles and the 24-bit quarter turns' bands of rows go to several
// threads; only the calling thread steps the progress.
#include "imaging/ImageRotate.h"
#include "imaging/PaintContext.h"
#include "imaging/ShareUnits.h"
#include "imaging/TileMemory.h"
#include "imaging/TileRows.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = kTwoPi / 4;
constexpr double kTolerance = 0.00008726646259971648; // 0.005 degrees
constexpr int IDS_ROTATE = 46;                        // "Rotate..."

bool Near(double a, double b) { return std::fabs(a - b) <= kTolerance; }

int RoundAway(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }

void FillBackground(BYTE* buf, int n, int bpp, int background)
{
  if (n <= 0)
    return;
  if (bpp == 1)
  {
    std::fill(buf, buf + n, static_cast<BYTE>(background));
    return;
  }
  buf[0] = static_cast<BYTE>(background);
  buf[1] = static_cast<BYTE>(background >> 8);
  buf[2] = static_cast<BYTE>(background >> 16);
  // The pixels filled so far copied after themselves, doubling each time.
  const std::size_t total = static_cast<std::size_t>(n) * 3;
  for (std::size_t done = 3; done < total; done *= 2)
    std::memcpy(buf + done, buf, std::min(done, total - done));
}

// Bytes a window has to spare after its last pixel, for reads of whole words.
constexpr std::size_t kWindowSpare = 8;

// A window pixel in one read: 24-bit ones as a word of four bytes.
template <int Bpp>
inline std::uint32_t Word(const BYTE* p)
{
  if constexpr (Bpp == 1)
    return p[0];
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A 24-bit pixel value (blue, green, red from the low byte; any fourth byte
// is ignored) with its bytes 16 bits apart, blue, red, green from the low end,
// so that one multiplication weighs all three: a lane holds at most
// 16 x 16 x 255 + 128 < 65536.
inline std::uint64_t Lanes(std::uint32_t v)
{
  return (v & 0xFF00FF) | (static_cast<std::uint64_t>(v & 0xFF00) << 24);
}

// The bilinear sample from the four neighbours with weights in sixteenths.
// Indices are interpolated as numbers too; the caller only offers it where
// they are grey levels.
template <int Bpp>
inline void Blend(BYTE* out, std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11, int fx,
                  int fy)
{
  if constexpr (Bpp == 1)
  {
    const int upper = fx * static_cast<int>(p10) + (16 - fx) * static_cast<int>(p00);
    const int lower = fx * static_cast<int>(p11) + (16 - fx) * static_cast<int>(p01);
    out[0] = static_cast<BYTE>((lower * fy + upper * (16 - fy) + 16) >> 8);
  }
  else
  {
    const std::uint64_t upper = fx * Lanes(p10) + (16 - fx) * Lanes(p00);
    const std::uint64_t lower = fx * Lanes(p11) + (16 - fx) * Lanes(p01);
    const std::uint64_t sum = lower * fy + upper * (16 - fy) + 0x008000800080;
    out[0] = static_cast<BYTE>(sum >> 8);
    out[1] = static_cast<BYTE>(sum >> 40);
    out[2] = static_cast<BYTE>(sum >> 24);
  }
}

template <int Bpp>
inline void Put(BYTE* out, DWORD v)
{
  out[0] = static_cast<BYTE>(v);
  if constexpr (Bpp == 3)
  {
    out[1] = static_cast<BYTE>(v >> 8);
    out[2] = static_cast<BYTE>(v >> 16);
  }
}

#if defined(__SSE2__)
// The weights 0 .. 16 in every 16-bit lane.
struct WEIGHTS
{
  __m128i w[17];
  WEIGHTS()
  {
    for (int k = 0; k <= 16; ++k)
      w[k] = _mm_set1_epi16(static_cast<short>(k));
  }
};
const WEIGHTS kWeights;

// The bilinear 24-bit sample from a window, the two pixels of a row in one
// read of eight bytes (the window has bytes to spare after its last pixel):
// the rows weighed first, then the columns. Every sum is exact and below
// 65536, so the order gives what Blend gives. Answers blue, green, red from
// the low byte, and a fourth byte of no meaning.
inline std::uint32_t Blend24(const BYTE* upper, const BYTE* lower, int fx, int fy)
{
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
  const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)), zero);
  const __m128i column =
    _mm_add_epi16(_mm_mullo_epi16(a, kWeights.w[16 - fy]), _mm_mullo_epi16(b, kWeights.w[fy]));
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(column, kWeights.w[16 - fx]),
                              _mm_mullo_epi16(_mm_srli_si128(column, 6), kWeights.w[fx]));
  sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}
#endif

// Destination pixels j .. end - 1 of one row, each source pixel through
// read(x, y). u and v are the source coordinates relative to the centre in
// eighths (nearest, rounded) or sixteenths (bilinear) of a pixel: colU[j] +
// rowU and colV[j] + rowV.
template <int Bpp, bool Smooth, class Read>
void TurnPixels(BYTE* out, int j, int end, const int* colU, const int* colV, int rowU, int rowV, int cx, int cy,
                Read read)
{
  for (; j < end; ++j, out += Bpp)
  {
    const int u = colU[j] + rowU, v = colV[j] + rowV;
    if constexpr (!Smooth)
      Put<Bpp>(out, read(cx + ((u + 4) >> 3), cy + ((v + 4) >> 3)));
    else
    {
      const int sx = cx + (u >> 4), sy = cy + (v >> 4);
      Blend<Bpp>(out, read(sx, sy), read(sx + 1, sy), read(sx, sy + 1), read(sx + 1, sy + 1), u & 15, v & 15);
    }
  }
}

#if defined(__x86_64__)
// Runs of a window turned eight pixels at a time where the processor has
// AVX2: the eight positions from the column tables in one register, the
// pixels read four bytes each (the window has bytes to spare after its last
// pixel), the bilinear weights applied as pairs of 16-bit products with
// the same sums as Blend, so the bytes are the scalar loop's. Each answers
// the first pixel it left to the scalar loop.
#define ORVO_TURN_AVX2 __attribute__((target("avx2")))

bool TurnsWithAvx2()
{
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Byte 0 of every dword of each 128-bit half, then the halves' four bytes
// side by side: eight one-byte pixels in the low eight bytes.
ORVO_TURN_AVX2 inline __m128i LowBytes(__m256i v)
{
  const __m256i pick = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i picked = _mm256_shuffle_epi8(v, pick);
  return _mm_unpacklo_epi32(_mm256_castsi256_si128(picked), _mm256_extracti128_si256(picked, 1));
}

// Eight pixels of blue, green, red and a spare byte, one a dword, written as
// 24 bytes; the two 16-byte stores write four bytes past them, which the
// caller's next pixels overwrite.
ORVO_TURN_AVX2 inline void Store24(BYTE* out, __m256i v)
{
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                        10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(v, pack);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(packed, 1));
}

// Four bytes at each of the eight offsets from base. Plain loads put
// together: a gather instruction ran slower on the machines measured.
ORVO_TURN_AVX2 inline __m256i Gather8(const BYTE* base, __m256i at)
{
  alignas(32) int offset[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offset), at);
  int v[8];
  for (int k = 0; k < 8; ++k)
    std::memcpy(&v[k], base + offset[k], 4);
  return _mm256_setr_epi32(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

// One row's eight pixels (left) and their right neighbours (next), blue,
// green, red and a spare byte each, as channel pairs of 16-bit halves weighed
// by the column weights wx: pixels k and k + 4 in out4[k], a dword a channel.
ORVO_TURN_AVX2 inline void Weigh24(__m256i left, __m256i next, __m256i wx, __m256i out4[4])
{
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_unpacklo_epi8(left, next), hi = _mm256_unpackhi_epi8(left, next);
  out4[0] = _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), _mm256_shuffle_epi32(wx, 0x00));
  out4[1] = _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), _mm256_shuffle_epi32(wx, 0x55));
  out4[2] = _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), _mm256_shuffle_epi32(wx, 0xAA));
  out4[3] = _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), _mm256_shuffle_epi32(wx, 0xFF));
}

template <int Bpp, bool Smooth>
ORVO_TURN_AVX2 int TurnRunAvx2(BYTE* out, int j, int end, const int* colU, const int* colV, int rowU, int rowV,
                               const BYTE* window, std::size_t stride)
{
  // A 24-bit run stops two pixels short of its end, for the stores' overrun.
  const int last = end - (Bpp == 3 ? 10 : 8);
  if (j > last)
    return j; // also keeps an empty window's pointer out of the sums below
  const int shift = Smooth ? 4 : 3;
  const __m256i ru = _mm256_set1_epi32(rowU), rv = _mm256_set1_epi32(rowV);
  const __m256i pitch = _mm256_set1_epi32(static_cast<int>(stride));
  const __m256i fraction = _mm256_set1_epi32(15), sixteen = _mm256_set1_epi32(16);
  const BYTE* base = window;
  const BYTE* below = window + stride;
  for (; j <= last; j += 8, out += 8 * Bpp)
  {
    const __m256i u = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colU + j)), ru);
    const __m256i v = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(colV + j)), rv);
    __m256i x = _mm256_srai_epi32(u, shift);
    if constexpr (Bpp == 3)
      x = _mm256_add_epi32(x, _mm256_slli_epi32(x, 1));
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(v, shift), pitch), x);
    __m256i pixels;
    if constexpr (!Smooth)
      pixels = Gather8(base, at);
    else
    {
      const __m256i fx = _mm256_and_si256(u, fraction), fy = _mm256_and_si256(v, fraction);
      // (16 - f) in the low half of each dword, f in the high half.
      const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(sixteen, fx), _mm256_slli_epi32(fx, 16));
      const __m256i wy = _mm256_or_si256(_mm256_sub_epi32(sixteen, fy), _mm256_slli_epi32(fy, 16));
      const __m256i round = _mm256_set1_epi32(Bpp == 1 ? 16 : 128);
      if constexpr (Bpp == 1)
      {
        // Each dword's bytes 0 and 1 (the pixel and its right neighbour) as 16-bit halves.
        const __m256i pair = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1,
                                              4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
        const __m256i upper =
          _mm256_madd_epi16(_mm256_shuffle_epi8(Gather8(base, at), pair), wx);
        const __m256i lower =
          _mm256_madd_epi16(_mm256_shuffle_epi8(Gather8(below, at), pair), wx);
        const __m256i sum = _mm256_madd_epi16(_mm256_or_si256(upper, _mm256_slli_epi32(lower, 16)), wy);
        pixels = _mm256_srli_epi32(_mm256_add_epi32(sum, round), 8);
      }
      else
      {
        const BYTE* right = window + 3;
        const BYTE* belowRight = window + stride + 3;
        __m256i upper[4], lower[4];
        Weigh24(Gather8(base, at), Gather8(right, at), wx, upper);
        Weigh24(Gather8(below, at), Gather8(belowRight, at), wx, lower);
        __m256i value[4];
        const __m256i wyk[4] = {_mm256_shuffle_epi32(wy, 0x00), _mm256_shuffle_epi32(wy, 0x55),
                                _mm256_shuffle_epi32(wy, 0xAA), _mm256_shuffle_epi32(wy, 0xFF)};
        for (int k = 0; k < 4; ++k)
        {
          const __m256i sum = _mm256_madd_epi16(_mm256_or_si256(upper[k], _mm256_slli_epi32(lower[k], 16)), wyk[k]);
          value[k] = _mm256_srli_epi32(_mm256_add_epi32(sum, round), 8);
        }
        // Back to one dword a pixel, in order within each half.
        pixels = _mm256_packus_epi16(_mm256_packus_epi32(value[0], value[1]), _mm256_packus_epi32(value[2], value[3]));
      }
    }
    if constexpr (Bpp == 1)
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), LowBytes(pixels));
    else
      Store24(out, pixels);
  }
  return j;
}
#endif

// The same from a window, a copy of the source rectangle the samples lie in
// with rows stride bytes apart: u and v are already relative to its top-left
// pixel (nearest: with the half for rounding), so each pixel costs two table
// reads and its bytes.
template <int Bpp, bool Smooth>
void TurnRun(BYTE* out, int j, int end, const int* colU, const int* colV, int rowU, int rowV, const BYTE* window,
             std::size_t stride)
{
#if defined(__x86_64__)
  if (TurnsWithAvx2())
  {
    const int done = TurnRunAvx2<Bpp, Smooth>(out, j, end, colU, colV, rowU, rowV, window, stride);
    out += static_cast<std::size_t>(done - j) * Bpp;
    j = done;
  }
#endif
  for (; j < end; ++j, out += Bpp)
  {
    const int u = colU[j] + rowU, v = colV[j] + rowV;
    if constexpr (!Smooth)
    {
      const BYTE* p = window + static_cast<std::size_t>(v >> 3) * stride + static_cast<std::size_t>(u >> 3) * Bpp;
      // A 24-bit pixel as four bytes, the fourth written again by the next
      // pixel of the run; the run's last one byte by byte.
      if constexpr (Bpp == 3)
        if (j + 1 < end)
        {
          std::memcpy(out, p, 4);
          continue;
        }
      out[0] = p[0];
      if constexpr (Bpp == 3)
      {
        out[1] = p[1];
        out[2] = p[2];
      }
    }
    else
    {
      const BYTE* upper = window + static_cast<std::size_t>(v >> 4) * stride + static_cast<std::size_t>(u >> 4) * Bpp;
      const BYTE* lower = upper + stride;
#if defined(__SSE2__)
      if constexpr (Bpp == 3)
      {
        const std::uint32_t p = Blend24(upper, lower, u & 15, v & 15);
        if (j + 1 < end)
          std::memcpy(out, &p, 4);
        else
          Put<3>(out, p);
        continue;
      }
#endif
      Blend<Bpp>(out, Word<Bpp>(upper), Word<Bpp>(upper + Bpp), Word<Bpp>(lower), Word<Bpp>(lower + Bpp), u & 15,
                 v & 15);
    }
  }
}

// The j of [lo, hi) where low <= coord(j) <= high, coord monotone in j: an
// interval, found by bisection at both of its ends.
template <class Coord>
std::pair<int, int> Within(int lo, int hi, int low, int high, Coord coord)
{
  auto firstTrue = [&](auto pred) {
    int a = lo, b = hi;
    while (a < b)
    {
      const int m = a + (b - a) / 2;
      if (pred(m))
        b = m;
      else
        a = m + 1;
    }
    return a;
  };
  int a, b;
  if (coord(hi - 1) >= coord(lo))
  {
    a = firstTrue([&](int j) { return coord(j) >= low; });
    b = firstTrue([&](int j) { return coord(j) > high; });
  }
  else
  {
    a = firstTrue([&](int j) { return coord(j) <= high; });
    b = firstTrue([&](int j) { return coord(j) < low; });
  }
  return {a, std::max(a, b)};
}

// Threads the general path turns destination tiles on, the calling one
// included.
int TurnThreads()
{
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

// Tile columns and tile rows of an image of width x height laid out in dst's
// tiles and interleave.
std::pair<int, int> TileGrid(const CTiledImage& dst, int width, int height)
{
  const int il = std::max(dst.m_nInterleave, 1);
  const int tileW = std::max(dst.m_nTileWidth, 1), band = il * std::max(dst.m_nTileHeight, 1);
  return {(width + tileW - 1) / tileW, height / band * il + std::min(height % band, il)};
}

// Source column ranges and row ranges allowed for a sample's top-left pixel.
struct Limits
{
  int left, top, right, bottom; // inclusive
};

template <int Bpp, bool Smooth>
void TurnGeneral(double angle, const RECT& bounds, const Limits& rect, int cx, int cy, CTiledImage* src,
                 CTiledImage* dst, int background, CTimedProgressCtrl& progress)
{
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  const double sine = std::sin(angle), cosine = std::cos(angle);
  const double factor = Smooth ? 16 : 8;
  // Each of the two terms is truncated on its own, so the tables are exact.
  std::vector<int> colU(static_cast<std::size_t>(width)), colV(static_cast<std::size_t>(width));
  for (int j = 0; j < width; ++j)
  {
    const double x = bounds.left - cx + j;
    colU[j] = static_cast<int>(x * cosine * factor);
    colV[j] = static_cast<int>(-x * sine * factor);
  }
  auto rowU = [&](int i) { return static_cast<int>((bounds.top - cy + i) * sine * factor); };
  auto rowV = [&](int i) { return static_cast<int>((bounds.top - cy + i) * cosine * factor); };
  auto toX = [&](int u) { return cx + (Smooth ? u >> 4 : (u + 4) >> 3); };
  auto toY = [&](int v) { return cy + (Smooth ? v >> 4 : (v + 4) >> 3); };

  // A bilinear sample also reads the pixels right of and below its own.
  const int reach = Smooth ? 1 : 0;
  const Limits inRect{rect.left, rect.top, rect.right - reach, rect.bottom - reach};
  const Limits inImage{std::max(inRect.left, 0), std::max(inRect.top, 0),
                       std::min(rect.right, src->m_nWidth - 1) - reach, std::min(rect.bottom, src->m_nHeight - 1) - reach};
  const bool sameLimits = inRect.left == inImage.left && inRect.top == inImage.top && inRect.right == inImage.right &&
                          inRect.bottom == inImage.bottom;

  constexpr int kBlock = 64;
  const int il = std::max(dst->m_nInterleave, 1);
  const int tileW = std::max(dst->m_nTileWidth, 1), tileH = std::max(dst->m_nTileHeight, 1);
  const int band = il * tileH;
  // The source pixels under destination columns j0 .. j1 - 1 and rows
  // i0 .. i1 - 1 (inclusive): source x and y are monotone along rows and
  // along columns, so the extremes are at the corners.
  auto extremes = [&](int j0, int i0, int j1, int i1) {
    Limits e{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i : {i0, i1 - 1})
      for (int j : {j0, j1 - 1})
      {
        const int x = toX(colU[j] + rowU(i)), y = toY(colV[j] + rowV(i));
        e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x), std::max(e.bottom, y)};
      }
    return e;
  };
  // Those of them in the image, half-open, with the bilinear neighbours.
  auto under = [&](const Limits& e) {
    return RECT{std::max(e.left, inImage.left), std::max(e.top, inImage.top), std::min(e.right, inImage.right) + reach + 1,
                std::min(e.bottom, inImage.bottom) + reach + 1};
  };
  auto outside = [&](int x, int y) {
    DWORD p = 0;
    src->GetPixelRaw(&p, x, y); // 0 outside the image
    return p;
  };

  // Destination rows i0Rect .. i1Rect - 1 of columns j0Rect .. j1Rect - 1,
  // row i into starts[i - i0Rect] (column j0Rect): blocks of kBlock x kBlock
  // pixels, each turned from a window, a copy of the source rectangle under
  // the block small enough for the first-level cache. Read in place, the
  // source rows a destination row crosses would each lie in a page of its
  // own. The source tiles under the rows are pinned in `rows`.
  auto turnRect = [&](int j0Rect, int i0Rect, int j1Rect, int i1Rect, BYTE* const* starts, const CTileRows& rows,
                      std::vector<BYTE>& window) {
    for (int i0 = i0Rect; i0 < i1Rect; i0 += kBlock)
      for (int j0 = j0Rect; j0 < j1Rect; j0 += kBlock)
      {
        const int i1 = std::min(i0 + kBlock, i1Rect), j1 = std::min(j0 + kBlock, j1Rect);
        const Limits e = extremes(j0, i0, j1, i1);
        // A block whose every sample lies outside the rectangle (the corners
        // of the bounds) is background throughout.
        if (e.right < inRect.left || e.left > inRect.right || e.bottom < inRect.top || e.top > inRect.bottom)
        {
          for (int i = i0; i < i1; ++i)
            FillBackground(starts[i - i0Rect] + static_cast<std::size_t>(j0 - j0Rect) * Bpp, j1 - j0, Bpp, background);
          continue;
        }
        const RECT w = under(e);
        // A block whose every sample lies inside needs no clipping.
        const bool whole = e.left >= inImage.left && e.right <= inImage.right && e.top >= inImage.top &&
                           e.bottom <= inImage.bottom;
        const bool inside = w.left < w.right && w.top < w.bottom;
        const std::size_t stride = static_cast<std::size_t>(w.right - w.left) * Bpp;
        if (inside)
        {
          window.resize(std::max(window.size(), stride * (w.bottom - w.top) + kWindowSpare));
          rows.Copy<Bpp>(w.left, w.top, w.right, w.bottom, window.data(), static_cast<std::ptrdiff_t>(stride));
        }
        for (int i = i0; i < i1; ++i)
        {
          const int u = rowU(i), v = rowV(i);
          auto span = [&](const Limits& l) {
            const auto [xa, xb] = Within(j0, j1, l.left, l.right, [&](int j) { return toX(colU[j] + u); });
            const auto [ya, yb] = Within(j0, j1, l.top, l.bottom, [&](int j) { return toY(colV[j] + v); });
            const int a = std::max(xa, ya), b = std::min(xb, yb);
            return a < b ? std::pair{a, b} : std::pair{j0, j0};
          };
          // ra .. rb - 1 sample the rectangle, fa .. fb - 1 of them the
          // image within it: the rest of the rectangle reads as 0.
          const auto [ra, rb] = whole ? std::pair{j0, j1} : span(inRect);
          auto [fa, fb] = whole || sameLimits ? std::pair{ra, rb} : span(inImage);
          if (fa == fb || !inside)
            fa = fb = rb;
          BYTE* row = starts[i - i0Rect];
          auto out = [&](int j) { return row + static_cast<std::size_t>(j - j0Rect) * Bpp; };
          FillBackground(out(j0), ra - j0, Bpp, background);
          TurnPixels<Bpp, Smooth>(out(ra), ra, fa, colU.data(), colV.data(), u, v, cx, cy, outside);
          const int half = Smooth ? 0 : 4, one = Smooth ? 16 : 8;
          TurnRun<Bpp, Smooth>(out(fa), fa, fb, colU.data(), colV.data(), u + half + one * (cx - w.left),
                               v + half + one * (cy - w.top), window.data(), stride);
          TurnPixels<Bpp, Smooth>(out(fb), fb, rb, colU.data(), colV.data(), u, v, cx, cy, outside);
          FillBackground(out(rb), j1 - rb, Bpp, background);
        }
      }
  };

  // What one thread holds: the pinned source tiles and the block window, and
  // where a destination image of another depth is turned before its write.
  struct SCRATCH
  {
    CTileRows rows;
    std::vector<BYTE> window;
    std::vector<BYTE> lines;
    std::vector<BYTE*> starts; // destination row starts of the unit
  };
  // A unit of work: the destination tiles of one band of il x tileH rows in
  // one tile column of the bounds. A destination of the kernel's depth and
  // the bounds' size is written straight into its tiles, pinned for
  // overwriting (a new tile needs no blank fill first); any other goes
  // through the row writes, which convert and clip. The source under each
  // tile height of rows is pinned as it comes.
  const bool straight = dst->m_nBits == 8 * Bpp && dst->m_nWidth == width && dst->m_nHeight == height;
  const auto [tilesAcross, tileRows] = TileGrid(*dst, width, height);
  const int bandsDown = (height + band - 1) / band;
  const int units = tilesAcross * bandsDown;
  auto tilesIn = [&, tileRows = tileRows](int unit) { return std::min(il, tileRows - unit % bandsDown * il); };
  auto runUnit = [&](int unit, SCRATCH& s) {
    const int tileColumn = unit / bandsDown, bandIndex = unit % bandsDown;
    const int left = tileColumn * tileW, right = std::min(left + tileW, width);
    const int top = bandIndex * band, bottom = std::min(top + band, height);
    const std::size_t pitch = static_cast<std::size_t>(right - left) * Bpp;
    std::vector<std::unique_ptr<CTileOverwritePin>> pins;
    s.starts.assign(static_cast<std::size_t>(bottom - top), nullptr);
    if (straight)
      for (int k = 0; k < tilesIn(unit); ++k)
      {
        IMAGETILE* t = dst->GetTile((bandIndex * il + k) * dst->m_nTilesX + tileColumn);
        BYTE* data = pins.emplace_back(std::make_unique<CTileOverwritePin>(t))->Data();
        for (int m = 0; m < t->rows; ++m)
          s.starts[static_cast<std::size_t>(t->y + m * il - top)] = data + static_cast<std::size_t>(m) * t->stride;
      }
    else
    {
      s.lines.resize(pitch * (bottom - top));
      for (int i = top; i < bottom; ++i)
        s.starts[static_cast<std::size_t>(i - top)] = s.lines.data() + (i - top) * pitch;
    }
    for (int tileTop = top; tileTop < bottom; tileTop += tileH)
    {
      const int tileBottom = std::min(tileTop + tileH, bottom);
      const RECT pin = under(extremes(left, tileTop, right, tileBottom));
      if (pin.left < pin.right && pin.top < pin.bottom)
        s.rows.Pin(*src, pin.left, pin.top, pin.right, pin.bottom);
      turnRect(left, tileTop, right, tileBottom, s.starts.data() + (tileTop - top), s.rows, s.window);
    }
    s.rows.Release();
    for (int i = top; i < bottom; ++i)
    {
      BYTE* row = s.starts[static_cast<std::size_t>(i - top)];
      if (straight)
        dst->UpdatePreview(i, left, right - left, row);
      else
        dst->WriteRowSpan(row, i, left, right - left);
    }
    for (auto& p : pins)
    {
      dst->MarkTileWritten(p->Tile());
      p->Written();
    }
  };

  ShareUnits(units, TurnThreads(), [] { return SCRATCH{}; }, runUnit, [&, stepped = 0](int unit) mutable {
    for (int k = 0; k < tilesIn(unit); ++k)
      StepOrBreak(progress, stepped++);
  });
}

// Eight bytes of eight rows, a row a word, turned so that word m holds byte m
// of each row in order: three rounds of exchanges of ever larger squares.
inline void Transpose8(std::uint64_t a[8])
{
  for (int i = 0; i < 8; i += 2)
  {
    const std::uint64_t t = ((a[i] >> 8) ^ a[i + 1]) & 0x00FF00FF00FF00FF;
    a[i + 1] ^= t;
    a[i] ^= t << 8;
  }
  for (int i : {0, 1, 4, 5})
  {
    const std::uint64_t t = ((a[i] >> 16) ^ a[i + 2]) & 0x0000FFFF0000FFFF;
    a[i + 2] ^= t;
    a[i] ^= t << 16;
  }
  for (int i = 0; i < 4; ++i)
  {
    const std::uint64_t t = ((a[i] >> 32) ^ a[i + 4]) & 0x00000000FFFFFFFF;
    a[i + 4] ^= t;
    a[i] ^= t << 32;
  }
}

// Eight 8-bit source rows r, r + step, ... (columns c0 .. c1) into eight
// neighbouring columns of the quarter turn's block, from `out` on: source
// column c goes to block row colStep (c - colBase) - k0. Squares of eight by
// eight go as words, the rest byte by byte.
void TurnEightRows(const CTileRows& rows, BYTE* out, std::size_t pitch, int r, int step, int c0, int c1, int colBase,
                   int colStep, int k0)
{
  auto to = [&](int c) { return out + (colStep * (c - colBase) - k0) * static_cast<std::ptrdiff_t>(pitch); };
  for (int c = c0; c <= c1;)
  {
    const int end = std::min(c1 + 1, (c / rows.TileWidth() + 1) * rows.TileWidth());
    const BYTE* from[8];
    for (int m = 0; m < 8; ++m)
      from[m] = rows.At<1>(c, r + step * m);
    int x = 0;
    for (; c + 8 <= end; c += 8, x += 8)
    {
      std::uint64_t a[8];
      for (int m = 0; m < 8; ++m)
        std::memcpy(&a[m], from[m] + x, 8);
      Transpose8(a);
      for (int m = 0; m < 8; ++m)
        std::memcpy(to(c + m), &a[m], 8);
    }
    for (; c < end; ++c, ++x)
      for (int m = 0; m < 8; ++m)
        to(c)[m] = from[m][x];
  }
}

// A quarter turn of an 8-bit image: destination row k is source column
// colBase + colStep k and destination column j source row rowBase + rowStep j
// (steps of +-1).
void TurnQuarter8(int width, int height, int colBase, int colStep, int rowBase, int rowStep, CTiledImage* src,
                  CTiledImage* dst, int background, CTimedProgressCtrl& progress)
{
  // A block of kRows destination rows by one destination tile's width: the
  // source rows it reads are short runs of kRows pixels, and every line of
  // the block stays in the cache while the runs are turned into it.
  constexpr int kRows = 64;
  const int chunk = std::min(std::max(dst->m_nTileWidth, 1), width);
  // Block rows a power of two apart would all fall in a few sets of the
  // cache while a source row is spread down them: an odd count of lines.
  const std::size_t pitch = ((static_cast<std::size_t>(chunk) + 63) / 64 | 1) * 64;
  std::vector<BYTE> block(pitch * kRows);
  CTileRows rows;
  for (int k0 = 0; k0 < height; k0 += kRows)
  {
    StepOrBreak(progress, k0);
    const int k1 = std::min(k0 + kRows, height);
    const int colA = colBase + colStep * k0, colB = colBase + colStep * (k1 - 1);
    const int c0 = std::max(std::min(colA, colB), 0), c1 = std::min(std::max(colA, colB), src->m_nWidth - 1);
    for (int j0 = 0; j0 < width; j0 += chunk)
    {
      const int j1 = std::min(j0 + chunk, width);
      const int rowA = rowBase + rowStep * j0, rowB = rowBase + rowStep * (j1 - 1);
      const int r0 = std::max(std::min(rowA, rowB), 0), r1 = std::min(std::max(rowA, rowB), src->m_nHeight - 1);
      // Pixels whose source lies outside the image keep the background.
      if (c1 - c0 + 1 < k1 - k0 || r1 - r0 + 1 < j1 - j0)
        for (int k = k0; k < k1; ++k)
          FillBackground(block.data() + static_cast<std::size_t>(k - k0) * pitch, j1 - j0, 1, background);
      if (c0 <= c1 && r0 <= r1)
      {
        rows.Pin(*src, c0, r0, c1 + 1, r1 + 1);
        const std::ptrdiff_t down = colStep * static_cast<std::ptrdiff_t>(pitch); // next source column
        // The source rows in the order of rising j, eight at a time.
        const int first = rowStep > 0 ? r0 : r1, count = r1 - r0 + 1;
        for (int n = 0; n < std::min(CTileRows::kAhead, count); ++n)
          rows.Prefetch<1>(c0, c1 + 1, first + rowStep * n);
        for (int n = 0; n < count; ++n)
        {
          const int r = first + rowStep * n;
          if (n + 8 <= count)
          {
            for (int m = 0; m < 8 && n + CTileRows::kAhead + m < count; ++m)
              rows.Prefetch<1>(c0, c1 + 1, r + rowStep * (CTileRows::kAhead + m));
            TurnEightRows(rows, block.data() + (rowStep * (r - rowBase) - j0), pitch, r, rowStep, c0, c1, colBase,
                          colStep, k0);
            n += 7;
            continue;
          }
          if (n + CTileRows::kAhead < count)
            rows.Prefetch<1>(c0, c1 + 1, r + rowStep * CTileRows::kAhead);
          const int j = rowStep * (r - rowBase);
          BYTE* column = block.data() + (j - j0);
          for (int c = c0; c <= c1;)
          {
            // One tile column of the source row at a time.
            const int end = std::min(c1 + 1, (c / rows.TileWidth() + 1) * rows.TileWidth());
            const BYTE* from = rows.At<1>(c, r);
            BYTE* to = column + (colStep * (c - colBase) - k0) * static_cast<std::ptrdiff_t>(pitch);
            for (; c < end; ++c, ++from, to += down)
              *to = *from;
          }
        }
      }
      for (int k = k0; k < k1; ++k)
        dst->WriteRowSpan(block.data() + static_cast<std::size_t>(k - k0) * pitch, k, j0, j1 - j0);
    }
  }
}

// A quarter turn of a 24-bit image, the same mapping: bands of kRows source
// columns copied from the pinned source rows, and each destination row
// gathered from its column of the band. Gathering three-byte pixels runs
// better than spreading them down the rows of a block.
void TurnQuarter24(int width, int height, int colBase, int colStep, int rowBase, int rowStep, CTiledImage* src,
                   CTiledImage* dst, int background, CTimedProgressCtrl& progress)
{
  constexpr int kRows = 64;
  constexpr int kPinRows = 1024; // source rows pinned at a time
  const int rowA = rowBase, rowB = rowBase + rowStep * (width - 1);
  const int r0 = std::max(std::min(rowA, rowB), 0), r1 = std::min(std::max(rowA, rowB), src->m_nHeight - 1);
  struct SCRATCH
  {
    std::vector<BYTE> band, row;
    CTileRows rows;
  };
  // One unit: the kRows destination rows from k0 on, which different
  // threads write side by side (different rows of one tile).
  auto runUnit = [&](int unit, SCRATCH& s) {
    // One byte to spare for the four-byte read of the last pixel.
    s.band.resize(static_cast<std::size_t>(width) * kRows * 3 + 1);
    s.row.resize(static_cast<std::size_t>(width) * 3);
    const int k0 = unit * kRows;
    const int n = std::min(kRows, height - k0);
    const int first = std::min(colBase + colStep * k0, colBase + colStep * (k0 + n - 1));
    const int c0 = std::max(first, 0), c1 = std::min(first + n, src->m_nWidth);
    const std::ptrdiff_t pitch = static_cast<std::ptrdiff_t>(n) * 3; // band row of destination column j
    // Pixels whose source lies outside the image keep the background.
    if (r1 - r0 + 1 < width || c1 - c0 < n)
      FillBackground(s.band.data(), width * n, 3, background);
    for (int y0 = r0; c0 < c1 && y0 <= r1; y0 += kPinRows)
    {
      const int y1 = std::min(y0 + kPinRows, r1 + 1);
      s.rows.Pin(*src, c0, y0, c1, y1);
      const int j = rowStep * (y0 - rowBase);
      s.rows.Copy<3>(c0, y0, c1, y1, s.band.data() + j * pitch + (c0 - first) * 3, rowStep * pitch);
    }
    s.rows.Release();
    for (int k = k0; k < k0 + n; ++k)
    {
      const BYTE* from = s.band.data() + static_cast<std::size_t>(colBase + colStep * k - first) * 3;
      BYTE* to = s.row.data();
      // Four bytes a pixel, the fourth written again by the next one.
      for (int j = 0; j < width - 1; ++j, from += pitch, to += 3)
        std::memcpy(to, from, 4);
      std::memcpy(to, from, 3);
      dst->WriteRowSpan(s.row.data(), k, 0, width);
    }
  };
  ShareUnits((height + kRows - 1) / kRows, TurnThreads(), [] { return SCRATCH{}; }, runUnit,
             [&](int unit) { StepOrBreak(progress, unit * kRows); });
}

// The kernels read the source's tiles as pixels of their own depth. A source
// of another depth is turned from a copy at that depth, made of its rows as
// the row reads give them: a 1-bit layer through the 8-bit kernel turns its
// pixels as the values 0 and 1.
std::unique_ptr<CTiledImage> AtDepth(CTiledImage* src, int bits)
{
  auto copy = std::make_unique<CTiledImage>();
  copy->Create(src->m_nWidth, src->m_nHeight, static_cast<WORD>(bits), 0xFFFFFF);
  std::vector<BYTE> row(static_cast<std::size_t>(src->m_nWidth) * 3, 0xFF);
  for (int y = 0; y < src->m_nHeight; ++y)
  {
    src->ReadRowSpan(row.data(), y, 0, src->m_nWidth);
    copy->WriteRowSpan(row.data(), y, 0, src->m_nWidth);
  }
  return copy;
}

template <int Bpp>
void Rotate(double angle, int left, int top, int right, int bottom, int cx, int cy, CTiledImage* src,
            CTiledImage* dst, BOOL antiAlias, int background)
{
  std::unique_ptr<CTiledImage> converted;
  if (src->m_nBits != 8 * Bpp)
  {
    converted = AtDepth(src, 8 * Bpp);
    src = converted.get();
  }
  RECT bounds;
  CPaintContext::GetRotatedBounds(&bounds, angle, left, top, right, bottom, cx, cy);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  const std::string caption = LoadString(IDS_ROTATE);

  const bool copy = Near(angle, 0) || Near(angle, kTwoPi);
  const bool quarter = Near(angle, kHalfPi), half = Near(angle, 2 * kHalfPi), threeQuarter = Near(angle, 3 * kHalfPi);
  if (copy || half)
  {
    std::vector<BYTE> row(static_cast<std::size_t>(width) * Bpp);
    BYTE* buf = row.data();
    CTimedProgressCtrl progress(height, caption.c_str());
    for (int k = 0; k < height; ++k)
    {
      StepOrBreak(progress, k);
      FillBackground(buf, width, Bpp, background);
      if (copy)
        src->ReadRowSpan(buf, top + k, bounds.left, width);
      else
      {
        src->ReadRowSpan(buf, 2 * cy - (bounds.top + k), 2 * cx - width - bounds.left + 1, width);
        ReversePixels(buf, width, Bpp);
      }
      dst->WriteRow(buf, k);
    }
    return;
  }
  if (quarter || threeQuarter)
  {
    CTimedProgressCtrl progress(height, caption.c_str());
    // A quarter turn clockwise reads the source columns left to right, each
    // upwards; three quarters reads them right to left, each downwards.
    auto turn = Bpp == 1 ? TurnQuarter8 : TurnQuarter24;
    if (quarter)
      turn(width, height, cx + bounds.top - cy, 1, cx + cy - bounds.left, -1, src, dst, background, progress);
    else
      turn(width, height, cx + cy - bounds.top, -1, bounds.left + cy - cx, 1, src, dst, background, progress);
    return;
  }

  const auto [tilesAcross, tileRows] = TileGrid(*dst, width, height);
  CTimedProgressCtrl progress(tilesAcross * tileRows, caption.c_str());
  const Limits rect{left, top, right, bottom};
  if (antiAlias)
    TurnGeneral<Bpp, true>(angle, bounds, rect, cx, cy, src, dst, background, progress);
  else
    TurnGeneral<Bpp, false>(angle, bounds, rect, cx, cy, src, dst, background, progress);
}

} // namespace

void CPaintContext::GetRotatedBounds(RECT* out, double angle, int left, int top, int right, int bottom, int cx,
                                     int cy)
{
  while (angle >= kTwoPi)
    angle -= kTwoPi;
  while (angle < 0)
    angle += kTwoPi;
  int px[4] = {left - cx, right - cx, right - cx, left - cx};
  int py[4] = {top - cy, top - cy, bottom - cy, bottom - cy};
  const bool keep = Near(angle, 0) || Near(angle, kTwoPi);
  const double sine = std::sin(angle), cosine = std::cos(angle);
  for (int k = 0; k < 4; ++k)
  {
    const int x = px[k], y = py[k];
    if (keep)
      continue;
    if (Near(angle, kHalfPi))
      px[k] = -y, py[k] = x;
    else if (Near(angle, 2 * kHalfPi))
      px[k] = -x, py[k] = -y;
    else if (Near(angle, 3 * kHalfPi))
      px[k] = y, py[k] = -x;
    else
    {
      px[k] = RoundAway(x * cosine - y * sine);
      py[k] = RoundAway(x * sine + y * cosine);
    }
  }
  out->left = *std::min_element(px, px + 4) + cx;
  out->top = *std::min_element(py, py + 4) + cy;
  out->right = *std::max_element(px, px + 4) + cx + 1;
  out->bottom = *std::max_element(py, py + 4) + cy + 1;
}

void CPaintContext::RotateImage8(double angle, int left, int top, int right, int bottom, int cx, int cy,
                                 CTiledImage* src, CTiledImage* dst, int, BOOL antiAlias, int background)
{
  Rotate<1>(angle, left, top, right, bottom, cx, cy, src, dst, antiAlias, background);
}

void CPaintContext::RotateImage24(double angle, int left, int top, int right, int bottom, int cx, int cy,
                                  CTiledImage* src, CTiledImage* dst, int, BOOL antiAlias, int background)
{
  Rotate<3>(angle, left, top, right, bottom, cx, cy, src, dst, antiAlias, background);
}
