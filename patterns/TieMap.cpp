// Tie map generation: the checks and loads before a map, the layout of its
// margin marks, the two mappings and the rows written through the own TIFF
// writer.
#include "patterns/TieArrange.h"

#include "imaging/BitOps.h"
#include "imaging/Label.h"
#include "imaging/MarkScale.h"
#include "imaging/PaintContext.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVO_TIE_VECTOR 1
#include <immintrin.h>
#define ORVO_TIE_AVX2 __attribute__((target("avx2")))
#endif

namespace {

// The factor from degrees to radians the maps were always made with.
constexpr double kDegreeFactor = 0.017453292;

inline void SetBit(BYTE* row, std::int64_t x)
{
  row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
}

inline bool GetBit(const BYTE* row, std::int64_t x)
{
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Sets count bits from bit start on.
void SetBitRange(BYTE* row, std::int64_t start, std::int64_t count)
{
  std::int64_t x = start;
  const std::int64_t end = start + count;
  while (x < end && (x & 7))
    SetBit(row, x++);
  if (end - x >= 8)
  {
    std::memset(row + (x >> 3), 0xFF, static_cast<std::size_t>((end - x) >> 3));
    x += (end - x) & ~std::int64_t{7};
  }
  while (x < end)
    SetBit(row, x++);
}

// Halves away from zero; exact, since v - trunc(v) is. Without branches:
// which way a pixel rounds is as good as random, and a mispredicted branch
// per coordinate would cost more than the rest of the pixel.
inline std::int64_t RoundHalfAway(double v)
{
  const std::int64_t r = static_cast<std::int64_t>(v);
  const double fraction = v - static_cast<double>(r);
  return r + static_cast<std::int64_t>(fraction >= 0.5) - static_cast<std::int64_t>(fraction <= -0.5);
}

inline std::int64_t Wrap(std::int64_t v, std::int64_t size)
{
  if (static_cast<std::uint64_t>(v) < static_cast<std::uint64_t>(size))
    return v;
  v %= size;
  return v < 0 ? v + size : v;
}

// Writes consecutive bits of a row from a start bit on, a byte at a time
// (ORed into the cleared row), so that the pixels of a run do not wait on one
// another's read-modify-write of the same byte.
class CBitWriter
{
public:
  CBitWriter(BYTE* row, std::int64_t start) : m_pRow(row), m_nPos(start) {}
  ~CBitWriter()
  {
    if (m_nPos & 7)
      m_pRow[m_nPos >> 3] |= static_cast<BYTE>(m_nAcc);
  }
  CBitWriter(const CBitWriter&) = delete;
  CBitWriter& operator=(const CBitWriter&) = delete;
  void Push(bool bit)
  {
    m_nAcc |= static_cast<unsigned>(bit) << (7 - (m_nPos & 7));
    if ((++m_nPos & 7) == 0)
    {
      m_pRow[(m_nPos >> 3) - 1] |= static_cast<BYTE>(m_nAcc);
      m_nAcc = 0;
    }
  }

private:
  BYTE* m_pRow;
  std::int64_t m_nPos;
  unsigned m_nAcc = 0;
};

// Wrap along a run, where a coordinate moves by a pixel or two from one map
// pixel to the next: the multiple of the size taken off is carried along, so
// that a division is needed only at the run's start.
class CRunWrap
{
public:
  CRunWrap(std::int64_t first, std::int64_t size) : m_nSize(size), m_nBase(first - Wrap(first, size)) {}
  std::int64_t operator()(std::int64_t v)
  {
    std::int64_t w = v - m_nBase;
    if (static_cast<std::uint64_t>(w) < static_cast<std::uint64_t>(m_nSize))
      return w;
    if (w >= 2 * m_nSize || w < -m_nSize)
    {
      // A long jump (a picture narrower than a step): start over.
      w = Wrap(v, m_nSize);
      m_nBase = v - w;
      return w;
    }
    if (w >= m_nSize)
    {
      m_nBase += m_nSize;
      return w - m_nSize;
    }
    m_nBase -= m_nSize;
    return w + m_nSize;
  }

private:
  std::int64_t m_nSize;
  std::int64_t m_nBase;
};

// A run's coordinates go through 32-bit scratch when all of them lie well
// inside the int range; further out the 64-bit path maps them.
constexpr double kRunLimit = 1 << 30;

inline bool InRunRange(double v)
{
  return v > -kRunLimit && v < kRunLimit;
}

// RoundHalfAway for values inside the run range, in the same operations.
inline std::int32_t RoundHalfAway32(double v)
{
  const std::int32_t r = static_cast<std::int32_t>(v);
  const double fraction = v - static_cast<double>(r);
  return r + static_cast<std::int32_t>(fraction >= 0.5) - static_cast<std::int32_t>(fraction <= -0.5);
}

// out[j] = RoundHalfAway32((a[j] + add) - sub) for j < n, two at a time
// where the vector unit allows; the same IEEE operations as one at a time.
// With sign -1 it is (add - a[j]) - sub.
template <int Sign>
void RoundRun(const double* a, double add, double sub, int n, std::int32_t* out)
{
  int j = 0;
#if defined(__SSE2__)
  const __m128d vAdd = _mm_set1_pd(add), vSub = _mm_set1_pd(sub);
  const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
  for (; j + 2 <= n; j += 2)
  {
    const __m128d x = _mm_loadu_pd(a + j);
    const __m128d v = _mm_sub_pd(Sign > 0 ? _mm_add_pd(x, vAdd) : _mm_sub_pd(vAdd, x), vSub);
    const __m128i r = _mm_cvttpd_epi32(v);
    const __m128d fraction = _mm_sub_pd(v, _mm_cvtepi32_pd(r));
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(fraction, half)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(fraction, minusHalf)), _MM_SHUFFLE(2, 0, 2, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_add_epi32(_mm_sub_epi32(r, up), down));
  }
#endif
  for (; j < n; ++j)
    out[j] = RoundHalfAway32((Sign > 0 ? a[j] + add : add - a[j]) - sub);
}

// The wrap of a run's coordinates v[0..n-1], which rise or fall steadily
// (every operation making them is monotone), so the ends are its extremes.
// A run seldom spans a whole size: then the multiple of the size below its
// lowest value is returned, and every value less that lies within two sizes
// and needs at most one size taken off, with no division and no branch. A
// run spanning a size or more (a picture narrower than the run's walk) is
// wrapped in full in place and the base is 0.
std::int64_t WrapBase(std::int32_t* v, int n, std::int64_t size)
{
  const std::int32_t lo = std::min(v[0], v[n - 1]), hi = std::max(v[0], v[n - 1]);
  if (std::int64_t{hi} - lo >= size || size > (std::int64_t{1} << 30))
  {
    for (int i = 0; i < n; ++i)
      v[i] = static_cast<std::int32_t>(Wrap(v[i], size));
    return 0;
  }
  return lo - Wrap(lo, size);
}

// Picture bits of the points x[0..n-1], y[0..n-1] packed 8 to a byte into
// out. With Repeat the points are wrapped on the way, less the bases of
// WrapBase; without it points outside the picture give 0.
template <bool Repeat>
void GatherBits(const BYTE* picture, std::size_t stride, std::uint32_t wp, std::uint32_t hp, const std::int32_t* x,
                const std::int32_t* y, std::int64_t baseX, std::int64_t baseY, int n, BYTE* out)
{
  const auto bit = [&](int i) -> unsigned {
    if constexpr (Repeat)
    {
      auto px = static_cast<std::uint32_t>(x[i] - baseX), py = static_cast<std::uint32_t>(y[i] - baseY);
      px -= wp & -static_cast<std::uint32_t>(px >= wp);
      py -= hp & -static_cast<std::uint32_t>(py >= hp);
      return (picture[py * stride + (px >> 3)] >> (7 - (px & 7))) & 1u;
    }
    else
    {
      const auto px = static_cast<std::uint32_t>(x[i]), py = static_cast<std::uint32_t>(y[i]);
      const bool inside = px < wp && py < hp;
      const std::size_t at = inside ? py * stride + (px >> 3) : 0;
      return static_cast<unsigned>(inside) & (picture[at] >> (7 - (px & 7)));
    }
  };
  int i = 0;
  for (; i + 8 <= n; i += 8)
  {
    unsigned acc = 0;
    for (int j = 0; j < 8; ++j)
      acc = (acc << 1) | bit(i + j);
    *out++ = static_cast<BYTE>(acc);
  }
  if (i < n)
  {
    unsigned acc = 0;
    for (int j = 0; j < 8; ++j)
      acc = (acc << 1) | (i + j < n ? bit(i + j) : 0u);
    *out = static_cast<BYTE>(acc);
  }
}

// Picture bits of the smooth mapping's run from start in steps of (ax, ay),
// each -1, 0 or 1, packed 8 to a byte into out. With Repeat the point is
// wrapped once at the start and then kept inside by one step back per
// coordinate, without a branch; without it points outside give 0.
template <bool Repeat>
void SmoothBits(const BYTE* picture, std::int64_t stride, std::int64_t wp, std::int64_t hp, TIEPOINT start, int ax,
                int ay, int n, BYTE* out)
{
  std::int64_t x = start.x, y = start.y;
  if constexpr (Repeat)
  {
    x = Wrap(x, wp);
    y = Wrap(y, hp);
  }
  const auto bit = [&]() -> unsigned {
    unsigned b;
    if constexpr (Repeat)
    {
      b = (picture[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1u;
      x += ax;
      x += wp & -static_cast<std::int64_t>(x < 0);
      x -= wp & -static_cast<std::int64_t>(x >= wp);
      y += ay;
      y += hp & -static_cast<std::int64_t>(y < 0);
      y -= hp & -static_cast<std::int64_t>(y >= hp);
    }
    else
    {
      const bool inside = static_cast<std::uint64_t>(x) < static_cast<std::uint64_t>(wp) &&
                          static_cast<std::uint64_t>(y) < static_cast<std::uint64_t>(hp);
      const std::int64_t at = inside ? y * stride + (x >> 3) : 0;
      b = static_cast<unsigned>(inside) & (picture[at] >> (7 - (x & 7)));
      x += ax;
      y += ay;
    }
    return b;
  };
  int i = 0;
  for (; i + 8 <= n; i += 8)
  {
    unsigned acc = 0;
    if constexpr (Repeat)
    {
      // Eight pixels that wrap nowhere lie within two bytes of columns, one
      // row apart each: read them as 16-bit words and pick the bits.
      const std::int64_t xLast = x + 7 * ax, yLast = y + 7 * ay;
      if (xLast >= 0 && xLast < wp && yLast >= 0 && yLast < hp)
      {
        const std::int64_t lo = std::min(x, xLast);
        const std::int64_t first = lo >> 3;
        const std::int64_t second = std::min(first + 1, stride - 1) - first;
        const BYTE* r = picture + y * stride + first;
        const std::int64_t rowStep = ay * stride;
        std::int64_t shift = 15 - (x - 8 * first);
        for (int j = 0; j < 8; ++j)
        {
          const unsigned word = (static_cast<unsigned>(r[0]) << 8) | r[second];
          acc = (acc << 1) | ((word >> shift) & 1u);
          shift -= ax;
          r += rowStep;
        }
        *out++ = static_cast<BYTE>(acc);
        x = xLast + ax;
        x += wp & -static_cast<std::int64_t>(x < 0);
        x -= wp & -static_cast<std::int64_t>(x >= wp);
        y = yLast + ay;
        y += hp & -static_cast<std::int64_t>(y < 0);
        y -= hp & -static_cast<std::int64_t>(y >= hp);
        continue;
      }
    }
    for (int j = 0; j < 8; ++j)
      acc = (acc << 1) | bit();
    *out++ = static_cast<BYTE>(acc);
  }
  if (i < n)
  {
    unsigned acc = 0;
    for (int j = 0; j < 8; ++j)
      acc = (acc << 1) | (i + j < n ? bit() : 0u);
    *out = static_cast<BYTE>(acc);
  }
}

// The picture as the vector paths read it: at least three bytes follow the
// last row, since every pixel is read as the 32-bit word starting at its byte.
struct TIEPICTURE
{
  const BYTE* bits;
  std::int64_t stride;
  std::int64_t wp;
  std::int64_t hp;
  // The blocks of 8 x 8 pixels (one byte of eight rows) above and left of
  // each block corner that are not all clear, and those not all set: rows of
  // blockColumns + 1 counts; null when the picture has too few plain blocks
  // for them to be worth looking at.
  const std::int32_t* notClear = nullptr;
  const std::int32_t* notSet = nullptr;
  std::int64_t blockColumns = 0;
};

inline const std::int32_t* OrNull(const std::vector<std::int32_t>& v)
{
  return v.empty() ? nullptr : v.data();
}

// Map pixels per look at the block counts: a byte of them for each of the
// eight rows of a block.
constexpr int kPlainGroup = 64;

// Whether the pixels of the box x0..x1, y0..y1 all have one value, which
// *fill then repeats eight times. A box reaching outside the picture is not
// looked at.
inline bool PlainBox(const TIEPICTURE& p, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, BYTE* fill)
{
  if (x0 < 0 || y0 < 0 || x1 >= p.wp || y1 >= p.hp)
    return false;
  const std::int64_t w = p.blockColumns + 1;
  const std::int64_t bx0 = x0 >> 3, bx1 = (x1 >> 3) + 1, by0 = y0 >> 3, by1 = (y1 >> 3) + 1;
  const auto count = [&](const std::int32_t* c) {
    return c[by1 * w + bx1] - c[by0 * w + bx1] - c[by1 * w + bx0] + c[by0 * w + bx0];
  };
  if (count(p.notClear) == 0)
  {
    *fill = 0;
    return true;
  }
  if (count(p.notSet) == 0)
  {
    *fill = 0xFF;
    return true;
  }
  return false;
}

// Fills the group of map pixels from j on whole when the box from (xa, ya)
// to (xb, yb) that their points lie in holds only plain blocks. Only at the
// start of a whole group, and only with the block counts.
inline bool FillPlainGroup(const TIEPICTURE& p, int j, std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb,
                           BYTE* out)
{
  BYTE fill;
  if (!PlainBox(p, std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb), &fill))
    return false;
  std::memset(out + (j >> 3), fill, kPlainGroup / 8);
  return true;
}

inline bool AtWholeGroup(const TIEPICTURE& p, int j, int n)
{
  return p.notClear && j % kPlainGroup == 0 && j + kPlainGroup <= n;
}

// FillPlainGroup for the general rotation's run (as RotatedBitsAvx2 takes
// it): its points rise or fall steadily, so the group's ends bound its box.
inline bool RotatedPlainGroup(const TIEPICTURE& p, const double* cosT, const double* sinT, double rowX, double rowY,
                              double c1, double c2, std::int64_t baseX, std::int64_t baseY, int j, int n, BYTE* out)
{
  if (!AtWholeGroup(p, j, n))
    return false;
  const int last = j + kPlainGroup - 1;
  return FillPlainGroup(p, j, RoundHalfAway(cosT[j] + rowX - c1) - baseX, RoundHalfAway(rowY - sinT[j] - c2) - baseY,
                        RoundHalfAway(cosT[last] + rowX - c1) - baseX, RoundHalfAway(rowY - sinT[last] - c2) - baseY,
                        out);
}

// FillPlainGroup for the smooth mapping's run from (x, y) in steps of (ax, ay).
inline bool SmoothPlainGroup(const TIEPICTURE& p, std::int64_t x, std::int64_t y, int ax, int ay, int j, int n, BYTE* out)
{
  if (!AtWholeGroup(p, j, n))
    return false;
  const std::int64_t xa = x + std::int64_t{ax} * j, ya = y + std::int64_t{ay} * j;
  return FillPlainGroup(p, j, xa, ya, xa + std::int64_t{ax} * (kPlainGroup - 1), ya + std::int64_t{ay} * (kPlainGroup - 1),
                        out);
}

// One pixel of a vector run done one at a time (a run's last pixels short
// of a whole byte): with Repeat the point less the run's bases, wrapped by
// one size; without it 0 outside the picture.
template <bool Repeat>
unsigned RunPixel(const TIEPICTURE& p, std::int64_t x, std::int64_t y)
{
  if constexpr (Repeat)
  {
    x -= x >= p.wp ? p.wp : 0;
    y -= y >= p.hp ? p.hp : 0;
  }
  else if (x < 0 || y < 0 || x >= p.wp || y >= p.hp)
  {
    return 0;
  }
  return (p.bits[y * p.stride + (x >> 3)] >> (7 - (x & 7))) & 1u;
}

#ifdef ORVO_TIE_VECTOR

struct AVX2PICTURE
{
  const BYTE* bits;
  __m256i wp, hp, wpLess, hpLess, stride, seven, twentyFour, thirtyTwo, minusOne, reverse;
};

ORVO_TIE_AVX2 inline AVX2PICTURE Avx2Picture(const TIEPICTURE& p)
{
  AVX2PICTURE c;
  c.bits = p.bits;
  c.wp = _mm256_set1_epi32(static_cast<int>(p.wp));
  c.hp = _mm256_set1_epi32(static_cast<int>(p.hp));
  c.wpLess = _mm256_set1_epi32(static_cast<int>(p.wp - 1));
  c.hpLess = _mm256_set1_epi32(static_cast<int>(p.hp - 1));
  c.stride = _mm256_set1_epi32(static_cast<int>(p.stride));
  c.seven = _mm256_set1_epi32(7);
  c.twentyFour = _mm256_set1_epi32(24);
  c.thirtyTwo = _mm256_set1_epi32(32);
  c.minusOne = _mm256_set1_epi32(-1);
  c.reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  return c;
}

// The picture bits of eight points, the first in the high bit: with Repeat
// the points (less the run's bases) are wrapped by one size; without it
// points outside give 0 and are not read. The vector unit works out each
// point's byte; the 32-bit words from those bytes on are loaded one by one
// (a gather instruction is microcoded on many processors and slower), and
// each pixel's bit is shifted to the sign of its lane.
template <bool Repeat>
ORVO_TIE_AVX2 inline BYTE PictureByteAvx2(const AVX2PICTURE& c, __m256i px, __m256i py)
{
  __m256i at, toSign;
  if constexpr (Repeat)
  {
    px = _mm256_sub_epi32(px, _mm256_and_si256(_mm256_cmpgt_epi32(px, c.wpLess), c.wp));
    py = _mm256_sub_epi32(py, _mm256_and_si256(_mm256_cmpgt_epi32(py, c.hpLess), c.hp));
    at = _mm256_add_epi32(_mm256_mullo_epi32(py, c.stride), _mm256_srli_epi32(px, 3));
    toSign = _mm256_add_epi32(_mm256_and_si256(px, c.seven), c.twentyFour);
  }
  else
  {
    // A point outside reads byte 0 with a shift past 31, which leaves nothing.
    const __m256i inside =
      _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(px, c.minusOne), _mm256_cmpgt_epi32(c.wp, px)),
                       _mm256_and_si256(_mm256_cmpgt_epi32(py, c.minusOne), _mm256_cmpgt_epi32(c.hp, py)));
    at = _mm256_and_si256(inside, _mm256_add_epi32(_mm256_mullo_epi32(py, c.stride), _mm256_srli_epi32(px, 3)));
    toSign = _mm256_or_si256(_mm256_add_epi32(_mm256_and_si256(px, c.seven), c.twentyFour),
                             _mm256_andnot_si256(inside, c.thirtyTwo));
  }
  alignas(32) std::int32_t offsets[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), at);
  std::int32_t w[8];
  for (int k = 0; k < 8; ++k)
    std::memcpy(&w[k], c.bits + offsets[k], 4);
  // The first point's lane last, so that the sign mask lists the points most
  // significant first.
  const __m256i words = _mm256_setr_epi32(w[7], w[6], w[5], w[4], w[3], w[2], w[1], w[0]);
  const __m256i bits = _mm256_sllv_epi32(words, _mm256_permutevar8x32_epi32(toSign, c.reverse));
  return static_cast<BYTE>(_mm256_movemask_ps(_mm256_castsi256_ps(bits)));
}

// RoundHalfAway of four values, |v| < 2^30: v + copysign(0.5 - 2^-54, v)
// truncated. Adding the largest double below a half carries into the next
// integer exactly when the fraction is a half or more, so this is the same
// integer as rounding by the fraction.
ORVO_TIE_AVX2 inline __m128i RoundHalfAway4(__m256d v)
{
  const __m256d sign = _mm256_and_pd(v, _mm256_set1_pd(-0.0));
  return _mm256_cvttpd_epi32(_mm256_add_pd(v, _mm256_or_pd(sign, _mm256_set1_pd(0.49999999999999994))));
}

ORVO_TIE_AVX2 inline __m256i RoundHalfAway8(__m256d low, __m256d high)
{
  return _mm256_inserti128_si256(_mm256_castsi128_si256(RoundHalfAway4(low)), RoundHalfAway4(high), 1);
}

// Picture bits of n map pixels of the general rotation, px = round(cosT[j] +
// rowX - C1), py = round(rowY - sinT[j] - C2), less the bases, packed 8 to a
// byte into out.
template <bool Repeat>
ORVO_TIE_AVX2 void RotatedBitsAvx2(const TIEPICTURE& p, const double* cosT, const double* sinT, double rowX, double rowY,
                                   double c1, double c2, std::int64_t baseX, std::int64_t baseY, int n, BYTE* out)
{
  const AVX2PICTURE c = Avx2Picture(p);
  const __m256d vRowX = _mm256_set1_pd(rowX), vRowY = _mm256_set1_pd(rowY);
  const __m256d vC1 = _mm256_set1_pd(c1), vC2 = _mm256_set1_pd(c2);
  const __m256i vBaseX = _mm256_set1_epi32(static_cast<int>(baseX));
  const __m256i vBaseY = _mm256_set1_epi32(static_cast<int>(baseY));
  int j = 0;
  for (; j + 8 <= n; j += 8)
  {
    if (RotatedPlainGroup(p, cosT, sinT, rowX, rowY, c1, c2, baseX, baseY, j, n, out))
    {
      j += kPlainGroup - 8;
      continue;
    }
    const __m256d x0 = _mm256_sub_pd(_mm256_add_pd(_mm256_loadu_pd(cosT + j), vRowX), vC1);
    const __m256d x1 = _mm256_sub_pd(_mm256_add_pd(_mm256_loadu_pd(cosT + j + 4), vRowX), vC1);
    const __m256d y0 = _mm256_sub_pd(_mm256_sub_pd(vRowY, _mm256_loadu_pd(sinT + j)), vC2);
    const __m256d y1 = _mm256_sub_pd(_mm256_sub_pd(vRowY, _mm256_loadu_pd(sinT + j + 4)), vC2);
    const __m256i px = _mm256_sub_epi32(RoundHalfAway8(x0, x1), vBaseX);
    const __m256i py = _mm256_sub_epi32(RoundHalfAway8(y0, y1), vBaseY);
    out[j >> 3] = PictureByteAvx2<Repeat>(c, px, py);
  }
  if (j < n)
  {
    unsigned acc = 0;
    for (int i = j; i < j + 8; ++i)
      acc = (acc << 1) | (i < n ? RunPixel<Repeat>(p, RoundHalfAway(cosT[i] + rowX - c1) - baseX,
                                                   RoundHalfAway(rowY - sinT[i] - c2) - baseY)
                                : 0u);
    out[j >> 3] = static_cast<BYTE>(acc);
  }
}

// Picture bits of n map pixels of the smooth mapping from (x, y), already
// less the bases, in steps of (ax, ay), packed 8 to a byte into out.
template <bool Repeat>
ORVO_TIE_AVX2 void SmoothBitsAvx2(const TIEPICTURE& p, std::int64_t x, std::int64_t y, int ax, int ay, int n, BYTE* out)
{
  const AVX2PICTURE c = Avx2Picture(p);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i px = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(ax)));
  __m256i py = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(y)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(ay)));
  const __m256i stepX = _mm256_set1_epi32(8 * ax), stepY = _mm256_set1_epi32(8 * ay);
  int j = 0;
  for (; j + 8 <= n; j += 8)
  {
    if (SmoothPlainGroup(p, x, y, ax, ay, j, n, out))
    {
      px = _mm256_add_epi32(px, _mm256_set1_epi32(kPlainGroup * ax));
      py = _mm256_add_epi32(py, _mm256_set1_epi32(kPlainGroup * ay));
      j += kPlainGroup - 8;
      continue;
    }
    out[j >> 3] = PictureByteAvx2<Repeat>(c, px, py);
    px = _mm256_add_epi32(px, stepX);
    py = _mm256_add_epi32(py, stepY);
  }
  if (j < n)
  {
    unsigned acc = 0;
    for (int i = j; i < j + 8; ++i)
      acc = (acc << 1) | (i < n ? RunPixel<Repeat>(p, x + std::int64_t{ax} * i, y + std::int64_t{ay} * i) : 0u);
    out[j >> 3] = static_cast<BYTE>(acc);
  }
}


#endif // ORVO_TIE_VECTOR

// Splits a run of n map pixels for the vector paths: with Repeat into
// pieces, each a whole number of bytes but the last, whose points span less
// than the picture both ways, so that one size taken off wraps them (all of
// the run when it does; else pieces shorter than the picture). ends(j, len,
// a, b) gives the unwrapped points of pixels j and j + len - 1, piece(j, len,
// baseX, baseY) maps a piece into scratch. False when a piece spans the
// picture anyway (a picture under nine pixels), and the run is mapped
// another way.
template <class Ends, class Piece>
bool SplitRepeatRun(const TIEPICTURE& p, int n, Ends ends, Piece piece)
{
  const std::int64_t shortest = std::min(p.wp, p.hp);
  const int maxPiece = static_cast<int>(std::min<std::int64_t>(shortest - 1, 1 << 20) & ~std::int64_t{7});
  for (int j = 0; j < n;)
  {
    int len = n - j;
    TIEPOINT a, b;
    for (;;)
    {
      ends(j, len, a, b);
      if (std::max(a.x, b.x) - std::min(a.x, b.x) < p.wp && std::max(a.y, b.y) - std::min(a.y, b.y) < p.hp)
        break;
      if (len <= maxPiece || maxPiece < 8)
        return false;
      len = maxPiece;
    }
    const std::int64_t loX = std::min(a.x, b.x), loY = std::min(a.y, b.y);
    piece(j, len, loX - Wrap(loX, p.wp), loY - Wrap(loY, p.hp));
    j += len;
  }
  return true;
}

// The smooth mapping's steps: px = FromX + ax dx + bx dy, py = FromY + ay dx + by dy.
struct SMOOTHSTEPS
{
  int ax, bx, ay, by;
};

SMOOTHSTEPS SmoothSteps(double angle)
{
  long long a = static_cast<long long>(std::trunc(angle)) % 360;
  if (a < 0)
    a += 360;
  switch (a)
  {
  // Quarter turns at full size, agreeing with the general rotation.
  case 0: return {1, 0, 0, 1};
  case 90: return {0, 1, -1, 0};
  case 180: return {-1, 0, 0, -1};
  case 270: return {0, -1, 1, 0};
  case 135: return {-1, 1, -1, -1};
  case 225: return {-1, -1, 1, -1};
  case 315: return {1, -1, 1, 1};
  default: return {1, 1, -1, 1}; // 45
  }
}

std::string Trimmed(const std::string& text)
{
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// String 186 with the number in place of its %d and %% as %; the table is
// data, so it never reaches printf as a format.
std::string CoverageText(int coverage)
{
  std::string format = LoadString(IDS_TIE_COVERAGE);
  if (format.empty())
    format = "Coverage : %d %%";
  std::string out;
  bool numberDone = false;
  for (std::size_t i = 0; i < format.size(); ++i)
  {
    if (format[i] == '%' && i + 1 < format.size())
    {
      if (format[i + 1] == '%')
      {
        out.push_back('%');
        ++i;
        continue;
      }
      if (format[i + 1] == 'd' && !numberDone)
      {
        out += std::to_string(coverage);
        numberDone = true;
        ++i;
        continue;
      }
    }
    out.push_back(format[i]);
  }
  return out;
}

TIEBITMAP RenderLabel(const std::string& text, bool* ok)
{
  TIEBITMAP label;
  int height = 0, width = 0;
  *ok = RenderLabelRotated(text, &label.bits, &height, &width) != FALSE && height > 0 && width > 0;
  // Turned a quarter: the text's height is the row's width in bits and
  // every text column a row.
  label.nWidth = height;
  label.nHeight = width;
  return label;
}

TIEBITMAP PaintContextMark(const std::unique_ptr<BYTE[]>& bits, int width, int height)
{
  TIEBITMAP mark;
  mark.nWidth = width;
  mark.nHeight = height;
  mark.bits.assign(bits.get(), bits.get() + static_cast<std::size_t>(mark.RowBytes()) * height);
  return mark;
}

int CheckedInt(std::int64_t v)
{
  if (v < 0 || v > INT_MAX / 2)
    ThrowMemoryException();
  return static_cast<int>(v);
}

} // namespace

int TieMarkScale(int dpi)
{
  return MarkScaleForDpi(dpi);
}

TIEBITMAP ScaleTieMark(const TIEBITMAP& source, int scale)
{
  if (scale == 1 || scale == 0 || source.Empty())
    return source;
  TIEBITMAP out;
  out.bits = ScaleMarkBits(source.bits.data(), source.bits.size(), source.nWidth, source.nHeight, scale, out.nWidth,
                           out.nHeight);
  return out;
}

std::int64_t CountTieSetPixels(const BYTE* rows, int width, int height, int stride)
{
  std::int64_t set = 0;
  const int fullBytes = width / 8, tailBits = width & 7;
  const BYTE tailMask = static_cast<BYTE>(0xFF << (8 - tailBits));
  for (int y = 0; y < height; ++y)
  {
    const BYTE* row = rows + static_cast<std::size_t>(y) * stride;
    for (int b = 0; b < fullBytes; ++b)
      set += std::popcount(static_cast<unsigned>(row[b]));
    if (tailBits)
      set += std::popcount(static_cast<unsigned>(row[fullBytes] & tailMask));
  }
  return set;
}

int TieCoverage(std::int64_t set, std::int64_t pixels)
{
  if (pixels <= 0)
    return 0;
  return std::min(100, static_cast<int>(static_cast<double>(set) * 100.0 / static_cast<double>(pixels) + 0.5));
}

TIEROTATION MakeTieRotation(const TieLayoutMethod& method, int factor, int tableSize)
{
  TIEROTATION r;
  double angle = std::fmod(method.dAngle, 360.0);
  if (angle < 0)
    angle += 360.0;
  if (angle >= 360.0)
    angle = 0;
  const double a = angle * kDegreeFactor;
  const double c = std::cos(a), s = std::sin(a);
  const double toX = static_cast<double>(factor) * method.nToX;
  const double toY = static_cast<double>(factor) * method.nToY;
  r.dC1 = toY * s + toX * c - method.nFromX;
  r.dC2 = toY * c - toX * s - method.nFromY;
  r.cosTable.resize(static_cast<std::size_t>(std::max(tableSize, 1)));
  r.sinTable.resize(r.cosTable.size());
  for (std::size_t j = 0; j < r.cosTable.size(); ++j)
  {
    r.cosTable[j] = c * static_cast<double>(j);
    r.sinTable[j] = s * static_cast<double>(j);
  }
  return r;
}

TIEPOINT TieRotatedPoint(const TIEROTATION& r, int i, int t)
{
  return {RoundHalfAway(r.cosTable[i] + r.sinTable[t] - r.dC1), RoundHalfAway(r.cosTable[t] - r.sinTable[i] - r.dC2)};
}

TIEPOINT TieSmoothPoint(const TieLayoutMethod& m, int factor, int i, int t)
{
  const SMOOTHSTEPS s = SmoothSteps(m.dAngle);
  const std::int64_t dx = i - static_cast<std::int64_t>(factor) * m.nToX;
  const std::int64_t dy = t - static_cast<std::int64_t>(factor) * m.nToY;
  return {m.nFromX + s.ax * dx + s.bx * dy, m.nFromY + s.ay * dx + s.by * dy};
}

// --- Checks and loading ---------------------------------------------------------------

void CTieArrangeDlg::PrepareArrangement()
{
  ReleaseImages();
  for (int n : m_solid.n)
  {
    if (n > 0 && m_list.Contains(n))
      throw CMessageException(kTieColorError);
  }

  m_pictureFile.ReadHeaderInfo(m_strPictureFile.c_str(), 0);
  m_pictureFile.Close();
  const int pictureBits = m_pictureFile.m_nBits;
  if (pictureBits == 8 && m_bSmooth)
    m_b8BitOutput = true;
  else if (pictureBits == 1)
    m_b8BitOutput = false;
  else
    throw CMessageException(kTiePictureError);

  m_patternFile.ReadHeaderInfo(m_strPatternFile.c_str(), 0);
  m_patternFile.Close();
  if (m_patternFile.m_nBits != 8)
    throw CMessageException(kTiePatternError);
  const LAYERSETTINGS& sep = m_patternFile.m_LayerSettings;
  if (sep.nSepType != 1)
    throw IDS_TIE_NOT_SEPARATED;

  auto checkFactor = [](int pictureDpi, int patternDpi) {
    if (patternDpi <= 0 || pictureDpi % patternDpi != 0 || pictureDpi / patternDpi < 2 || pictureDpi / patternDpi > 8)
      throw CMessageException(kTieResolutionError);
    return pictureDpi / patternDpi;
  };
  checkFactor(m_pictureFile.m_nDpi, m_patternFile.m_nDpi);

  const int separated = std::clamp(sep.nSepColors, 0, 50);
  auto isSeparatedColor = [&](int n) {
    for (int k = 0; k < separated; ++k)
    {
      if (sep.aSepRange[k][0] == n)
        return true;
    }
    return false;
  };
  for (const TieLayoutMethod& m : m_list.Methods())
  {
    if (!isSeparatedColor(m.nColorNo))
      throw CMessageException(kTieColorError);
  }
  for (int n : m_solid.n)
  {
    if (n > 0 && !isSeparatedColor(n))
      throw CMessageException(kTieColorError);
  }

  {
    CTiledImage picture;
    m_pictureFile.Load(m_strPictureFile.c_str(), &picture, 0);
    // A file whose header reads as 1 or 8 bits but loads otherwise (a
    // compression only the colour-managed reader takes) is refused as such.
    if (picture.m_nBits != pictureBits)
      throw CMessageException(kTiePictureError);
    m_nPictureWidth = picture.m_nWidth;
    m_nPictureHeight = picture.m_nHeight;
    m_nPictureDpi = picture.m_nDpi;
    m_nPictureBits = picture.m_nBits;
    m_nPictureStride = m_nPictureBits == 1 ? (m_nPictureWidth + 7) / 8 : m_nPictureWidth;
    m_picture.assign(static_cast<std::size_t>(m_nPictureStride) * m_nPictureHeight, 0);
    for (int y = 0; y < m_nPictureHeight; ++y)
    {
      BYTE* row = m_picture.data() + static_cast<std::size_t>(y) * m_nPictureStride;
      if (m_nPictureBits == 1)
        picture.ReadRowBits(row, y);
      else
        picture.ReadRow(row, y);
    }
    if (m_nPictureBits == 8 && picture.m_pPalette)
      std::memcpy(m_picturePalette, picture.m_pPalette, sizeof m_picturePalette);
  }

  if (!m_b8BitOutput)
  {
    bool ok = false;
    const std::string hint = Trimmed(m_strHints);
    TIELABEL& hintLabel = m_labels[TIE_LABEL_HINT];
    if (!hint.empty())
    {
      hintLabel.source = RenderLabel(hint, &ok);
      hintLabel.bPresent = ok;
    }
    m_nCoverage = 0;
    if (m_bCoverage)
    {
      m_nCoverage = TieCoverage(CountTieSetPixels(m_picture.data(), m_nPictureWidth, m_nPictureHeight, m_nPictureStride),
                                static_cast<std::int64_t>(m_nPictureWidth) * m_nPictureHeight);
      if (m_nCoverage > 0)
      {
        TIELABEL& coverage = m_labels[TIE_LABEL_COVERAGE];
        coverage.source = RenderLabel(CoverageText(m_nCoverage), &ok);
        coverage.bPresent = ok;
        if (!ok)
          m_bCoverage = FALSE;
      }
    }
  }

  m_pPattern = std::make_unique<CTiledImage>();
  m_patternFile.Load(m_strPatternFile.c_str(), m_pPattern.get(), 0);
  if (m_pPattern->m_nBits != 8)
    throw CMessageException(kTiePatternError);
  m_nPatternWidth = m_pPattern->m_nWidth;
  m_nPatternHeight = m_pPattern->m_nHeight;
  m_nPatternDpi = m_pPattern->m_nDpi;
  m_nFactor = checkFactor(m_nPictureDpi, m_nPatternDpi);
  m_nMapWidth = CheckedInt(static_cast<std::int64_t>(m_nFactor) * m_nPatternWidth);
  m_nMapHeight = CheckedInt(static_cast<std::int64_t>(m_nFactor) * m_nPatternHeight);
  if (m_b8BitOutput)
  {
    m_nOutWidth = m_nMapWidth;
    m_nOutHeight = m_nMapHeight;
    m_nLeftMargin = m_nTopMargin = m_nExtraRight = m_nExtraBottom = 0;
  }
  else
  {
    LayoutMarks();
  }
}

// --- Layout -------------------------------------------------------------------------------

void CTieArrangeDlg::LayoutMarks()
{
  const int rp = m_nPictureDpi;
  const int s = TieMarkScale(rp);
  m_nMarkScale = s;
  CPaintContext& pc = g_paintContext;

  m_cross = {};
  const bool crosses = (m_bCross || m_bCrossInner) && HasCross();
  if (crosses)
    m_cross = ScaleTieMark(PaintContextMark(pc.m_pCrossBits, pc.m_nCrossWidth, pc.m_nCrossHeight), s);

  TIELABEL& mark = m_labels[TIE_LABEL_TRADEMARK];
  mark.bPresent = m_bTradeMark && HasLogo();
  if (mark.bPresent)
    mark.source = PaintContextMark(pc.m_pLogoBits, pc.m_nLogoWidth, pc.m_nLogoHeight);

  std::int64_t widest = 0;
  bool anyLabel = false;
  std::int64_t next = 0; // where the hint starts
  for (int k = 0; k < TIE_LABEL_COUNT; ++k)
  {
    TIELABEL& label = m_labels[k];
    if (!label.bPresent)
      continue;
    label.scaled = ScaleTieMark(label.source, s);
    label.nByteOffset = 0;
    std::int64_t first = 0;
    if (k == TIE_LABEL_HINT)
      first = next;
    else if (k == TIE_LABEL_COVERAGE)
      first = m_labels[TIE_LABEL_HINT].bPresent ? m_labels[TIE_LABEL_HINT].nEndRow + 3 * rp / 4 : next;
    label.nFirstRow = CheckedInt(first);
    label.nEndRow = CheckedInt(first + label.scaled.nHeight);
    if (k == TIE_LABEL_TRADEMARK)
      next = label.nEndRow + rp / 2;
    widest = std::max<std::int64_t>(widest, label.scaled.nWidth + rp / 2);
    anyLabel = true;
  }
  std::int64_t left = anyLabel ? (widest + 7) / 8 : 0;

  const std::int64_t W = m_nMapWidth, H = m_nMapHeight;
  m_crosses.clear();
  if (crosses)
  {
    const std::int64_t cw = m_cross.nWidth, ch = m_cross.nHeight;
    std::int64_t pos[8][2];
    if (m_bCrossInner)
    {
      const std::int64_t p[8][2] = {{0, 0}, {0, H / 2}, {0, H}, {W, 0}, {W, H}, {W, H / 2}, {W / 2, 0}, {W / 2, H}};
      std::memcpy(pos, p, sizeof pos);
    }
    else
    {
      const std::int64_t dx = cw + cw / 2, dy = ch + ch / 2;
      const std::int64_t p[8][2] = {{-dx, 0},    {-dx, H / 2},   {-dx, H},       {W + dx, 0},
                                    {W + dx, H}, {W + dx, H / 2}, {W / 2, -dy}, {W / 2, H + dy}};
      std::memcpy(pos, p, sizeof pos);
    }
    // W and H are at most INT_MAX / 2, a cross a few hundred pixels.
    for (const auto& p : pos)
      m_crosses.push_back({static_cast<LONG>(p[0]), static_cast<LONG>(p[1])});
  }

  std::int64_t minX = 0, minY = 0, maxX = W, maxY = H;
  for (const POINT& c : m_crosses)
  {
    const std::int64_t cw = m_cross.nWidth, ch = m_cross.nHeight;
    minX = std::min<std::int64_t>(minX, c.x - cw / 2);
    maxX = std::max<std::int64_t>(maxX, c.x + (cw + 1) / 2);
    minY = std::min<std::int64_t>(minY, c.y - ch / 2);
    maxY = std::max<std::int64_t>(maxY, c.y + (ch + 1) / 2);
  }
  const std::int64_t u = -minX, v = -minY;
  if (u > 0)
  {
    const std::int64_t grown = std::max(left, (7 + u) / 8);
    for (TIELABEL& label : m_labels)
      label.nByteOffset += static_cast<int>(grown - left);
    left = grown;
  }
  m_nTopMargin = CheckedInt(v);
  for (TIELABEL& label : m_labels)
  {
    if (!label.bPresent)
      continue;
    maxY = std::max<std::int64_t>(maxY, label.nEndRow); // in map rows, before the move below
    label.nFirstRow += m_nTopMargin;
    label.nEndRow += m_nTopMargin;
  }
  m_nLeftMargin = CheckedInt(left);
  m_nExtraRight = CheckedInt(maxX - W);
  m_nExtraBottom = CheckedInt(maxY - H);
  m_nOutWidth = CheckedInt(8 * left + W + m_nExtraRight);
  m_nOutHeight = CheckedInt(m_nTopMargin + H + m_nExtraBottom);
}

// --- Rows ---------------------------------------------------------------------------------

TIEVECTORPATH TieBestVectorPath()
{
#ifdef ORVO_TIE_VECTOR
  static const TIEVECTORPATH best = __builtin_cpu_supports("avx2") ? TIE_VECTOR_AVX2 : TIE_VECTOR_NONE;
  return best;
#else
  return TIE_VECTOR_NONE;
#endif
}

void CTieArrangeDlg::PrepareRows(bool rotation)
{
  m_scratch.nPatternRowIndex = -1;
  // The vector paths read each pixel as the 32-bit word from its byte on, so
  // the picture gets three bytes more; indices and coordinates stay in 32
  // bits.
  const std::int64_t pictureBytes = std::int64_t{m_nPictureStride} * m_nPictureHeight;
  m_vectorPath = TIE_VECTOR_NONE;
  if (m_nPictureBits == 1 && m_nPictureWidth > 0 && m_nPictureHeight > 0 && m_nPictureWidth <= kRunLimit &&
      m_nPictureHeight <= kRunLimit && pictureBytes + 3 < INT_MAX && m_picture.size() >= static_cast<std::size_t>(pictureBytes))
  {
    m_picture.resize(std::max(m_picture.size(), static_cast<std::size_t>(pictureBytes) + 3));
    m_vectorPath = TieBestVectorPath();
  }
  CountPlainBlocks();
  m_rotations.clear();
  if (rotation)
    PrepareRotation();
  std::fill(std::begin(m_indexKind), std::end(m_indexKind), 0);
  for (int k = m_list.GetCount() - 1; k >= 0; --k)
  {
    const int n = m_list[k].nColorNo;
    if (n >= 0 && n < 256)
      m_indexKind[n] = 2 + k;
  }
  for (int n : m_solid.n)
  {
    if (n > 0 && n < 256)
      m_indexKind[n] = 1;
  }
}

void CTieArrangeDlg::CountPlainBlocks()
{
  std::vector<std::int32_t>().swap(m_blockNotClear);
  std::vector<std::int32_t>().swap(m_blockNotSet);
  m_nBlockColumns = 0;
  // The vector paths alone look at the counts; a picture over 64 MiB goes
  // without them rather than take as much again.
  if (m_vectorPath == TIE_VECTOR_NONE || std::int64_t{m_nPictureStride} * m_nPictureHeight > (std::int64_t{64} << 20))
    return;
  const int columns = m_nPictureStride, rows = (m_nPictureHeight + 7) / 8;
  const auto w = static_cast<std::size_t>(columns) + 1;
  std::vector<std::int32_t> notClear(w * (static_cast<std::size_t>(rows) + 1), 0), notSet(notClear.size(), 0);
  // The bits past the width do not count: cleared for the one test, set for the other.
  const int tail = m_nPictureWidth & 7;
  const BYTE padding = tail ? static_cast<BYTE>(0xFF >> tail) : 0;
  std::int64_t plain = 0;
  for (int by = 0; by < rows; ++by)
  {
    std::int32_t clearLeft = 0, setLeft = 0; // along this block row
    for (int bx = 0; bx < columns; ++bx)
    {
      unsigned any = 0, all = 0xFF;
      const BYTE pad = bx == columns - 1 ? padding : 0;
      for (int y = 8 * by; y < std::min(8 * by + 8, m_nPictureHeight); ++y)
      {
        const BYTE b = m_picture[static_cast<std::size_t>(y) * m_nPictureStride + bx];
        any |= b & static_cast<BYTE>(~pad);
        all &= b | pad;
      }
      clearLeft += any != 0;
      setLeft += all != 0xFF;
      plain += any == 0 || all == 0xFF;
      const std::size_t at = (static_cast<std::size_t>(by) + 1) * w + bx + 1;
      notClear[at] = notClear[at - w] + clearLeft;
      notSet[at] = notSet[at - w] + setLeft;
    }
  }
  // A group of map pixels spans some forty blocks; with few plain ones a
  // look would nearly always be in vain.
  if (plain * 4 < std::int64_t{columns} * rows)
    return;
  m_blockNotClear = std::move(notClear);
  m_blockNotSet = std::move(notSet);
  m_nBlockColumns = columns;
}

const std::vector<CTieArrangeDlg::TIERUN>& CTieArrangeDlg::PatternRunsFor(int t, TIESCRATCH& s) const
{
  const int r = t / m_nFactor;
  if (r != s.nPatternRowIndex)
  {
    s.patternRow.resize(static_cast<std::size_t>(m_nPatternWidth));
    m_pPattern->ReadRow(s.patternRow.data(), r);
    s.nPatternRowIndex = r;
    s.patternRuns.clear();
    const BYTE* pattern = s.patternRow.data();
    for (int x = 0; x < m_nPatternWidth;)
    {
      const BYTE index = pattern[x];
      int end = x + 1;
      while (end < m_nPatternWidth && pattern[end] == index)
        ++end;
      if (m_indexKind[index] != 0)
        s.patternRuns.push_back({m_indexKind[index], x, end});
      x = end;
    }
  }
  return s.patternRuns;
}

// Walks the runs of the map row's pattern row: solid runs are set (1-bit
// maps), and mapRun(k, t, from, to) fills map pixels from..to-1 of a run of
// method k's colour.
template <class MapRun>
void CTieArrangeDlg::FillMapRow(int y, BYTE* row, TIESCRATCH& s, MapRun mapRun) const
{
  const int t = y - m_nTopMargin;
  if (t < 0 || t >= m_nMapHeight)
    return;
  const std::int64_t f = m_nFactor;
  for (const TIERUN& run : PatternRunsFor(t, s))
  {
    if (run.nKind >= 2)
      mapRun(run.nKind - 2, t, static_cast<int>(f * run.nFrom), static_cast<int>(f * run.nTo));
    else if (!m_b8BitOutput)
      SetBitRange(row, 8 * std::int64_t{m_nLeftMargin} + f * run.nFrom, f * (run.nTo - run.nFrom));
  }
}

void CTieArrangeDlg::DrawMarks(int y, BYTE* row) const
{
  const std::int64_t rowBits = std::int64_t{(m_nOutWidth + 7) / 8} * 8;
  for (const TIELABEL& label : m_labels)
  {
    if (!label.bPresent || y < label.nFirstRow || y >= label.nEndRow)
      continue;
    const BYTE* src = label.scaled.bits.data() + static_cast<std::size_t>(y - label.nFirstRow) * label.scaled.RowBytes();
    const std::int64_t base = 8 * std::int64_t{label.nByteOffset};
    const std::int64_t count = std::min<std::int64_t>(label.scaled.nWidth, rowBits - base);
    if (count > 0)
      OrBitsAt(row + label.nByteOffset, src, 0, 0, static_cast<int>(count));
  }
  const int cw = m_cross.nWidth, ch = m_cross.nHeight;
  for (const POINT& c : m_crosses)
  {
    const std::int64_t crossRow = ch / 2 + std::int64_t{y} - c.y - m_nTopMargin;
    if (crossRow < 0 || crossRow >= ch)
      continue;
    const BYTE* src = m_cross.bits.data() + static_cast<std::size_t>(crossRow) * m_cross.RowBytes();
    // Inverted over what lies below, clipped to the output row.
    const std::int64_t base = 8 * std::int64_t{m_nLeftMargin} + c.x - cw / 2;
    const std::int64_t start = std::max<std::int64_t>(base, 0), end = std::min<std::int64_t>(base + cw, m_nOutWidth);
    if (end > start)
      XorBitsAt(row + (start >> 3), src, static_cast<int>(start & 7), static_cast<int>(start - base),
                static_cast<int>(end - start));
  }
}

std::int32_t* CTieArrangeDlg::RunScratch(int n, TIESCRATCH& s)
{
  if (s.runX.size() < static_cast<std::size_t>(n))
  {
    s.runX.resize(static_cast<std::size_t>(n));
    s.runY.resize(static_cast<std::size_t>(n));
    s.runBits.resize(static_cast<std::size_t>(n) / 8 + 1);
  }
  return s.runX.data();
}

void CTieArrangeDlg::GatherRun(BYTE* row, std::int64_t pos, int n, TIESCRATCH& s) const
{
  if (n <= 0)
    return;
  std::int32_t* px = s.runX.data();
  std::int32_t* py = s.runY.data();
  const auto stride = static_cast<std::size_t>(m_nPictureStride);
  const auto wp = static_cast<std::uint32_t>(m_nPictureWidth), hp = static_cast<std::uint32_t>(m_nPictureHeight);
  if (m_bRepeat)
  {
    const std::int64_t baseX = WrapBase(px, n, m_nPictureWidth);
    const std::int64_t baseY = WrapBase(py, n, m_nPictureHeight);
    GatherBits<true>(m_picture.data(), stride, wp, hp, px, py, baseX, baseY, n, s.runBits.data());
  }
  else
  {
    GatherBits<false>(m_picture.data(), stride, wp, hp, px, py, 0, 0, n, s.runBits.data());
  }
  OrBitsAt(row + (pos >> 3), s.runBits.data(), static_cast<int>(pos & 7), 0, n);
}

bool CTieArrangeDlg::RotatedRunVector(const TIEROTATION& r, int t, int from, int n, TIESCRATCH& s) const
{
#ifdef ORVO_TIE_VECTOR
  if (m_vectorPath == TIE_VECTOR_NONE)
    return false;
  const TIEPICTURE p{m_picture.data(), m_nPictureStride, m_nPictureWidth, m_nPictureHeight,
                     OrNull(m_blockNotClear), OrNull(m_blockNotSet), m_nBlockColumns};
  const double* cosT = r.cosTable.data() + from;
  const double* sinT = r.sinTable.data() + from;
  const double rowX = r.sinTable[t], rowY = r.cosTable[t], c1 = r.dC1, c2 = r.dC2;
  BYTE* out = s.runBits.data();
  if (!m_bRepeat)
  {
    RotatedBitsAvx2<false>(p, cosT, sinT, rowX, rowY, c1, c2, 0, 0, n, out);
    return true;
  }
  return SplitRepeatRun(
    p, n,
    [&](int j, int len, TIEPOINT& a, TIEPOINT& b) {
      a = {RoundHalfAway(cosT[j] + rowX - c1), RoundHalfAway(rowY - sinT[j] - c2)};
      b = {RoundHalfAway(cosT[j + len - 1] + rowX - c1), RoundHalfAway(rowY - sinT[j + len - 1] - c2)};
    },
    [&](int j, int len, std::int64_t baseX, std::int64_t baseY) {
      RotatedBitsAvx2<true>(p, cosT + j, sinT + j, rowX, rowY, c1, c2, baseX, baseY, len, out + j / 8);
    });
#else
  (void)r, (void)t, (void)from, (void)n, (void)s;
  return false;
#endif
}

bool CTieArrangeDlg::SmoothRunVector(const TieLayoutMethod& m, int t, int from, int n, TIESCRATCH& scratch) const
{
#ifdef ORVO_TIE_VECTOR
  if (m_vectorPath == TIE_VECTOR_NONE)
    return false;
  const TIEPICTURE p{m_picture.data(), m_nPictureStride, m_nPictureWidth, m_nPictureHeight,
                     OrNull(m_blockNotClear), OrNull(m_blockNotSet), m_nBlockColumns};
  const SMOOTHSTEPS s = SmoothSteps(m.dAngle);
  TIEPOINT start = TieSmoothPoint(m, m_nFactor, from, t);
  BYTE* out = scratch.runBits.data();
  if (!m_bRepeat)
  {
    // Points far outside go the 64-bit way.
    const std::int64_t lastX = start.x + std::int64_t{s.ax} * (n - 1), lastY = start.y + std::int64_t{s.ay} * (n - 1);
    if (std::min({start.x, start.y, lastX, lastY}) <= -kRunLimit || std::max({start.x, start.y, lastX, lastY}) >= kRunLimit)
      return false;
    SmoothBitsAvx2<false>(p, start.x, start.y, s.ax, s.ay, n, out);
    return true;
  }
  start = {Wrap(start.x, p.wp), Wrap(start.y, p.hp)};
  return SplitRepeatRun(
    p, n,
    [&](int j, int len, TIEPOINT& a, TIEPOINT& b) {
      a = {start.x + std::int64_t{s.ax} * j, start.y + std::int64_t{s.ay} * j};
      b = {a.x + std::int64_t{s.ax} * (len - 1), a.y + std::int64_t{s.ay} * (len - 1)};
    },
    [&](int j, int len, std::int64_t baseX, std::int64_t baseY) {
      SmoothBitsAvx2<true>(p, start.x + std::int64_t{s.ax} * j - baseX, start.y + std::int64_t{s.ay} * j - baseY, s.ax,
                           s.ay, len, out + j / 8);
    });
#else
  (void)m, (void)t, (void)from, (void)n, (void)scratch;
  return false;
#endif
}

void CTieArrangeDlg::BuildMapRow(int y, BYTE* row, TIESCRATCH& s) const
{
  std::memset(row, 0, static_cast<std::size_t>((m_nOutWidth + 7) / 8));
  const std::int64_t base = 8 * std::int64_t{m_nLeftMargin};
  FillMapRow(y, row, s, [&](int k, int t, int from, int to) {
    const TIEROTATION& r = m_rotations[k];
    const double* cosTable = r.cosTable.data();
    const double* sinTable = r.sinTable.data();
    const double rowX = sinTable[t], rowY = cosTable[t];
    const double c1 = r.dC1, c2 = r.dC2;
    const std::int64_t wp = m_nPictureWidth, hp = m_nPictureHeight;
    const BYTE* picture = m_picture.data();
    const std::size_t stride = static_cast<std::size_t>(m_nPictureStride);
    if (InRunRange(cosTable[from] + rowX - c1) && InRunRange(cosTable[to - 1] + rowX - c1) &&
        InRunRange(rowY - sinTable[from] - c2) && InRunRange(rowY - sinTable[to - 1] - c2))
    {
      const int n = to - from;
      std::int32_t* px = RunScratch(n, s);
      if (RotatedRunVector(r, t, from, n, s))
      {
        const std::int64_t pos = base + from;
        OrBitsAt(row + (pos >> 3), s.runBits.data(), static_cast<int>(pos & 7), 0, n);
        return;
      }
      std::int32_t* py = s.runY.data();
      RoundRun<1>(cosTable + from, rowX, c1, n, px);
      RoundRun<-1>(sinTable + from, rowY, c2, n, py);
      GatherRun(row, base + from, n, s);
      return;
    }
    CBitWriter bits(row, base + from);
    if (m_bRepeat)
    {
      CRunWrap wrapX(RoundHalfAway(cosTable[from] + rowX - c1), wp);
      CRunWrap wrapY(RoundHalfAway(rowY - sinTable[from] - c2), hp);
      for (int i = from; i < to; ++i)
      {
        const std::int64_t px = wrapX(RoundHalfAway(cosTable[i] + rowX - c1));
        const std::int64_t py = wrapY(RoundHalfAway(rowY - sinTable[i] - c2));
        bits.Push(GetBit(picture + static_cast<std::size_t>(py) * stride, px));
      }
      return;
    }
    for (int i = from; i < to; ++i)
    {
      const std::int64_t px = RoundHalfAway(cosTable[i] + rowX - c1);
      const std::int64_t py = RoundHalfAway(rowY - sinTable[i] - c2);
      bits.Push(px >= 0 && py >= 0 && px < wp && py < hp && GetBit(picture + static_cast<std::size_t>(py) * stride, px));
    }
  });
  DrawMarks(y, row);
}

// Map pixels from..to-1 of map row t through the smooth mapping of m, in
// order: pixel(i, px, py, inside), the picture point wrapped with Repeat;
// without it inside is false (and the point meaningless) outside the picture.
template <class Pixel>
void CTieArrangeDlg::SmoothRun(const TieLayoutMethod& m, int t, int from, int to, Pixel pixel) const
{
  const SMOOTHSTEPS s = SmoothSteps(m.dAngle);
  const TIEPOINT start = TieSmoothPoint(m, m_nFactor, from, t);
  const std::int64_t wp = m_nPictureWidth, hp = m_nPictureHeight;
  if (m_bRepeat)
  {
    CRunWrap wrapX(start.x, wp), wrapY(start.y, hp);
    for (int i = from; i < to; ++i)
      pixel(i, wrapX(start.x + s.ax * std::int64_t{i - from}), wrapY(start.y + s.ay * std::int64_t{i - from}), true);
    return;
  }
  for (int i = from; i < to; ++i)
  {
    const std::int64_t px = start.x + s.ax * std::int64_t{i - from}, py = start.y + s.ay * std::int64_t{i - from};
    pixel(i, px, py, px >= 0 && py >= 0 && px < wp && py < hp);
  }
}

void CTieArrangeDlg::BuildSmoothMapRow(int y, BYTE* row, TIESCRATCH& scratch) const
{
  std::memset(row, 0, static_cast<std::size_t>((m_nOutWidth + 7) / 8));
  const std::int64_t base = 8 * std::int64_t{m_nLeftMargin};
  FillMapRow(y, row, scratch, [&](int k, int t, int from, int to) {
    const TieLayoutMethod& m = m_list[k];
    const SMOOTHSTEPS s = SmoothSteps(m.dAngle);
    const TIEPOINT start = TieSmoothPoint(m, m_nFactor, from, t);
    const int n = to - from;
    RunScratch(n, scratch);
    BYTE* bits = scratch.runBits.data();
    if (!SmoothRunVector(m, t, from, n, scratch))
    {
      if (m_bRepeat)
        SmoothBits<true>(m_picture.data(), m_nPictureStride, m_nPictureWidth, m_nPictureHeight, start, s.ax, s.ay, n,
                         bits);
      else
        SmoothBits<false>(m_picture.data(), m_nPictureStride, m_nPictureWidth, m_nPictureHeight, start, s.ax, s.ay, n,
                          bits);
    }
    const std::int64_t pos = base + from;
    OrBitsAt(row + (pos >> 3), bits, static_cast<int>(pos & 7), 0, n);
  });
  DrawMarks(y, row);
}

void CTieArrangeDlg::BuildSmoothMapRow8(int y, BYTE* row, TIESCRATCH& s) const
{
  std::memset(row, 0, static_cast<std::size_t>(m_nMapWidth));
  FillMapRow(y, row, s, [&](int k, int t, int from, int to) {
    const TieLayoutMethod& m = m_list[k];
    SmoothRun(m, t, from, to, [&](int i, std::int64_t px, std::int64_t py, bool inside) {
      if (inside)
        row[i] = m_picture[static_cast<std::size_t>(py) * m_nPictureStride + static_cast<std::size_t>(px)];
    });
  });
}

// --- Writing ------------------------------------------------------------------------------

void CTieArrangeDlg::PrepareRotation()
{
  m_rotations.clear();
  const int size = std::max(m_nMapWidth, m_nMapHeight);
  for (const TieLayoutMethod& m : m_list.Methods())
    m_rotations.push_back(MakeTieRotation(m, m_nFactor, size));
}

namespace {

// Threads a map is built on by default, the calling one included.
int DefaultMapThreads()
{
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

// Builds rows 0 .. height - 1 (each rowBytes long, with 8 bytes to spare) on
// up to `threads` threads, the calling one included, each with a scratch of
// its own from makeScratch(), and hands every row to put(y, row) on the
// calling thread, in order.
//
// On one thread each row is built and put at once. On more, the other
// threads build bands of consecutive rows (about 64 KiB each, and at least
// four per thread) into a ring of slots, and a band is taken only while
// fewer than `slots` are built or being built ahead of the next one put, so
// the rows held stay within a budget. The calling thread puts the bands in
// order; while the band it needs is not built it builds a band of its own a
// row at a time, looking after each row whether the band it needs has come,
// so it goes back to putting within a row's time. A worker wakes the calling
// thread only when it finished the band that thread waits for, and a band
// put wakes one idle worker: with bands this large the handing over costs
// nothing next to the building, and no thread wakes to find nothing to do.
//
// A failure in put (the writer, or the progress at Esc) or on any thread
// stops the others before their next band; every thread is joined before the
// failure goes on from the calling thread. A thread that cannot be started
// leaves its bands to the others.
template <class MakeScratch, class Build, class Put>
void BuildRowsInOrder(int height, std::size_t rowBytes, int threads, MakeScratch makeScratch, Build build, Put put)
{
  if (height <= 0)
    return;
  constexpr std::size_t kBudget = std::size_t{64} << 20;
  constexpr std::size_t kBandBytes = std::size_t{64} << 10;
  constexpr int kBandsPerThread = 4;
  const std::size_t rowStride = rowBytes + 8;
  threads = std::clamp(threads, 1, 64);
  const int perThread = (height - 1) / (kBandsPerThread * threads) + 1;
  const int bandRows = static_cast<int>(std::clamp<std::size_t>(kBandBytes / rowStride, 1, static_cast<std::size_t>(perThread)));
  const int bands = (height - 1) / bandRows + 1;
  const std::size_t bandBytes = static_cast<std::size_t>(bandRows) * rowStride;
  const int slots =
    static_cast<int>(std::clamp<std::size_t>(kBudget / bandBytes, 1, 2 * static_cast<std::size_t>(threads)));
  threads = std::min({threads, slots, bands});
  if (threads == 1)
  {
    std::vector<BYTE> row(rowStride);
    auto scratch = makeScratch();
    for (int y = 0; y < height; ++y)
    {
      build(y, row.data(), scratch);
      put(y, row.data());
    }
    return;
  }

  std::vector<BYTE> buffer(static_cast<std::size_t>(slots) * bandBytes);
  auto rowAt = [&](int y) {
    const int band = y / bandRows;
    return buffer.data() + static_cast<std::size_t>(band % slots) * bandBytes +
           static_cast<std::size_t>(y - band * bandRows) * rowStride;
  };
  auto bandEnd = [&](int band) { return std::min(height, (band + 1) * bandRows); };

  std::mutex lock;
  std::condition_variable slotFree;  // idle workers wait here for a band to take
  std::condition_variable bandBuilt; // the calling thread waits here for the band it puts next
  int next = 0;                      // the next band to take
  int putBands = 0;                  // bands put so far
  int idleWorkers = 0;
  int awaited = -1; // the band the calling thread waits for
  std::vector<int> built(static_cast<std::size_t>(slots), -1); // the band a slot holds built
  bool stop = false;
  std::exception_ptr failure;
  auto isBuilt = [&](int band) { return built[static_cast<std::size_t>(band % slots)] == band; };
  auto mayTake = [&] { return !stop && next < bands && next < putBands + slots; };
  auto work = [&] {
    try
    {
      auto scratch = makeScratch();
      std::unique_lock<std::mutex> hold(lock);
      for (;;)
      {
        if (!mayTake())
        {
          if (stop || next >= bands)
            return;
          ++idleWorkers;
          slotFree.wait(hold, [&] { return stop || next >= bands || mayTake(); });
          --idleWorkers;
          continue;
        }
        const int band = next++;
        hold.unlock();
        for (int y = band * bandRows; y < bandEnd(band); ++y)
          build(y, rowAt(y), scratch);
        hold.lock();
        built[static_cast<std::size_t>(band % slots)] = band;
        if (band == awaited)
          bandBuilt.notify_one();
      }
    }
    catch (...)
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (!failure)
        failure = std::current_exception();
      stop = true;
      slotFree.notify_all();
      bandBuilt.notify_all();
    }
  };

  std::vector<std::thread> workers;
  // Reserved, so that adding a started thread never reallocates: a throw
  // there would drop joinable threads while they build.
  workers.reserve(static_cast<std::size_t>(threads - 1));
  auto joinAll = [&] {
    {
      const std::lock_guard<std::mutex> hold(lock);
      stop = true;
    }
    slotFree.notify_all();
    for (std::thread& worker : workers)
      worker.join();
    workers.clear();
  };
  try
  {
    for (int t = 1; t < threads; ++t)
      workers.emplace_back(work);
  }
  catch (const std::system_error&)
  {
    // Fewer threads to be had: the others share the work.
  }
  catch (...)
  {
    joinAll();
    throw;
  }
  try
  {
    auto scratch = makeScratch();
    int ownBand = -1; // the band the calling thread builds, and its next row
    int ownRow = 0;
    for (int band = 0; band < bands; ++band)
    {
      for (;;)
      {
        {
          std::unique_lock<std::mutex> hold(lock);
          if (failure)
            std::rethrow_exception(failure);
          if (isBuilt(band))
            break;
          if (ownBand < 0 && mayTake())
          {
            ownBand = next++;
            ownRow = ownBand * bandRows;
          }
          if (ownBand < 0)
          {
            // Taken by a worker, which wakes this thread when it is built.
            awaited = band;
            bandBuilt.wait(hold, [&] { return failure || isBuilt(band); });
            awaited = -1;
            continue;
          }
        }
        build(ownRow, rowAt(ownRow), scratch);
        if (++ownRow == bandEnd(ownBand))
        {
          const std::lock_guard<std::mutex> hold(lock);
          built[static_cast<std::size_t>(ownBand % slots)] = ownBand;
          ownBand = -1;
        }
      }
      for (int y = band * bandRows; y < bandEnd(band); ++y)
        put(y, rowAt(y));
      const std::lock_guard<std::mutex> hold(lock);
      built[static_cast<std::size_t>(band % slots)] = -1;
      putBands = band + 1;
      if (idleWorkers > 0)
        slotFree.notify_one();
    }
  }
  catch (...)
  {
    joinAll();
    throw;
  }
  joinAll();
}

} // namespace

template <class Build>
void CTieArrangeDlg::WriteRows(int width, int height, int bits, const RGBQUAD* palette, Build build)
{
  if (CImageFile::GetFileType(m_strDestFile.c_str()) != IMAGEFILE_TIFF)
    throw IDS_FILE_TYPE_ERROR;
  CImageFile& file = m_mapFile;
  file.m_nWidth = width;
  file.m_nHeight = height;
  file.m_nBits = bits;
  file.m_nDpi = m_nPictureDpi;
  file.m_nPlanes = 1;
  file.m_nCompression = g_nPlexoTiff != 0 ? 32773 : 1;
  file.m_pSavePalette = palette;
  file.BeginTiffWrite(m_strDestFile.c_str());
  const std::size_t rowBytes = static_cast<std::size_t>(bits == 1 ? (width + 7) / 8 : width);
  CTimedProgressCtrl progress(height, kTieProgressText);
  BuildRowsInOrder(
    height, rowBytes, m_nThreads > 0 ? m_nThreads : DefaultMapThreads(), [] { return TIESCRATCH{}; }, build,
    [&](int y, BYTE* row) {
      file.WriteTiffRow(row);
      StepOrBreak(progress, y);
    });
  file.EndTiffWrite();
}

void CTieArrangeDlg::WriteMapFile()
{
  PrepareRows(true);
  WriteRows(m_nOutWidth, m_nOutHeight, 1, nullptr,
            [this](int y, BYTE* row, TIESCRATCH& s) { BuildMapRow(y, row, s); });
}

void CTieArrangeDlg::WriteSmoothMapFile()
{
  PrepareRows(false);
  if (m_b8BitOutput)
    WriteRows(m_nMapWidth, m_nMapHeight, 8, m_picturePalette,
              [this](int y, BYTE* row, TIESCRATCH& s) { BuildSmoothMapRow8(y, row, s); });
  else
    WriteRows(m_nOutWidth, m_nOutHeight, 1, nullptr,
              [this](int y, BYTE* row, TIESCRATCH& s) { BuildSmoothMapRow(y, row, s); });
}

void CTieArrangeDlg::ReleaseImages()
{
  m_pPattern.reset();
  std::vector<BYTE>().swap(m_picture);
  m_scratch = {};
  std::vector<std::int32_t>().swap(m_blockNotClear);
  std::vector<std::int32_t>().swap(m_blockNotSet);
  m_vectorPath = TIE_VECTOR_NONE;
  m_rotations.clear();
  for (TIELABEL& label : m_labels)
    label = {};
  m_cross = {};
  m_crosses.clear();
  m_pictureFile.Close();
  m_pictureFile.FreeBuffers();
  m_patternFile.Close();
  m_patternFile.FreeBuffers();
  m_mapFile.Close();
  m_mapFile.FreeBuffers();
}
