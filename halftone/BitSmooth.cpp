// The two smoothing passes share one walk, written once along the edge
// between an "upper" and a "lower" line of blocks: the row pass walks block
// columns along block rows, the column pass is the same walk on the
// transposed picture (along = block rows, across = block columns).
#include "halftone/BitSmooth.h"

#include "imaging/ShareUnits.h"
#include "platform/core/Processors.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int MAX_RAMP = 15;

template <bool Transposed>
class CSmoothWalk
{
public:
  // A ramp drawn: pixels from .. to - 1 of the half-line `across`.
  struct FILLED
  {
    int across, from, to;
  };

  // fills, when given, gets every ramp drawn, in order.
  // buffer holds the picture's pixel rows from firstRow on (all of them
  // when 0); a walk along the edge below block line y reads pixel rows
  // 2y - 2 .. 2y + 5 and draws into rows 2y + 1 and 2y + 2.
  CSmoothWalk(BYTE* buffer, int w, int h, std::vector<FILLED>* fills = nullptr, int firstRow = 0)
      : m_pBuffer(buffer), m_nStride((2 * w + 7) / 8), m_nPixelWidth(2 * w), m_nPixelHeight(2 * h),
        m_nAlong(Transposed ? h : w), m_nAcross(Transposed ? w : h), m_nFirstRow(firstRow), m_pFills(fills)
  {
  }

  void Run() { RunLines(0, m_nAcross - 1); }

  // The walks along the edges below block lines from .. to - 1.
  void RunLines(int from, int to)
  {
    if (m_pBuffer == nullptr || m_nAlong <= 0 || m_nAcross < 2)
      return;
    for (int y = std::max(from, 0); y < to && y + 1 < m_nAcross; ++y)
      Walk(y);
  }

private:
  // Block a along, c across is black; blocks outside the picture are white.
  bool Black(int a, int c) const
  {
    if (a < 0 || c < 0 || a >= m_nAlong || c >= m_nAcross)
      return false;
    const int x = Transposed ? c : a;
    const int y = Transposed ? a : c;
    const BYTE mask = static_cast<BYTE>(0xC0 >> ((2 * x) & 7));
    const BYTE* p = m_pBuffer + static_cast<std::ptrdiff_t>(2 * y - m_nFirstRow) * m_nStride + ((2 * x) >> 3);
    return (p[0] & mask) == mask && (p[m_nStride] & mask) == mask;
  }

  // Sets pixels along = from .. from + n - 1 of the half-line `across`.
  void Fill(int across, int from, int n)
  {
    const int limit = Transposed ? m_nPixelHeight : m_nPixelWidth;
    const int lineLimit = Transposed ? m_nPixelWidth : m_nPixelHeight;
    if (across < 0 || across >= lineLimit)
      return;
    const int first = std::max(from, 0);
    const int last = std::min(from + n, limit);
    if (m_pFills && first < last)
      m_pFills->push_back({across, first, last});
    for (int p = first; p < last; ++p)
    {
      const int x = Transposed ? across : p;
      const int y = Transposed ? p : across;
      m_pBuffer[static_cast<std::ptrdiff_t>(y - m_nFirstRow) * m_nStride + (x >> 3)] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
  }

  // Blocks of line c that are black, with the block of line `beside` not
  // black, counted from block a in direction step; stops at 16, which is all
  // a caller needs to tell "at least 15" and "more than 15".
  int CountRun(int c, int beside, int a, int step) const
  {
    int n = 0;
    for (; a >= 0 && a < m_nAlong && n <= MAX_RAMP; a += step, ++n)
      if (!Black(a, c) || Black(a, beside))
        break;
    return n;
  }

  // A ramp of n pixels rightwards (leftwards) from pixel position x on the
  // half-line `row`; a longer one is made with 15 pixels when the run beside
  // it (on block line c, checked against `beside`) reaches 15 blocks.
  void RampRight(int row, int c, int beside, int x, int n)
  {
    if (n > MAX_RAMP)
      n = CountRun(c, beside, x / 2 - 1, -1) >= MAX_RAMP ? MAX_RAMP : 0;
    Fill(row, x, n);
  }
  void RampLeft(int row, int c, int beside, int x, int n)
  {
    if (n > MAX_RAMP)
      n = CountRun(c, beside, x / 2, 1) >= MAX_RAMP ? MAX_RAMP : 0;
    Fill(row, x - n, n);
  }

  // R2 (upper) and R5 (lower): a ramp rightwards from P2 and one leftwards
  // from P3, each d = (P3 - P2) / 4 long, d counted on the run when longer.
  void DoubleRamp(int row, int c, int beside, bool guardLeft, bool guardRight)
  {
    int d = (m_P3 - m_P2) / 4;
    if (d > MAX_RAMP)
    {
      d = CountRun(c, beside, m_P2 / 2 - 1, -1);
      if (guardLeft && d >= MAX_RAMP)
        Fill(row, m_P2, MAX_RAMP);
    }
    else if (guardLeft)
      Fill(row, m_P2, d);
    if (!guardRight)
      return;
    if (d <= MAX_RAMP)
      Fill(row, m_P3 - d, d);
    else if (CountRun(c, beside, m_P3 / 2, 1) >= MAX_RAMP)
      Fill(row, m_P3 - MAX_RAMP, MAX_RAMP);
  }

  void Ramp(int kind, int y)
  {
    const int upperRow = 2 * y + 1;
    const int lowerRow = 2 * y + 2;
    const int above = y - 1;
    const int below = y + 2;
    switch (kind)
    {
    case 1:
      if (!Black(m_P2 / 2 - 1, above))
        RampRight(upperRow, y, above, m_P2, (m_P4 - m_P2) / 2);
      break;
    case 2:
      DoubleRamp(upperRow, y, above, !Black(m_P2 / 2 - 1, above), !Black(m_P3 / 2, above));
      break;
    case 3:
      if (!Black(m_P3 / 2, above))
        RampLeft(upperRow, y, above, m_P3, (m_P3 - m_P1) / 2);
      break;
    case 4:
      if (!Black(m_P2 / 2 - 1, below))
        RampRight(lowerRow, y + 1, below, m_P2, (m_P4 - m_P2) / 2);
      break;
    case 5:
      DoubleRamp(lowerRow, y + 1, below, !Black(m_P2 / 2 - 1, below), !Black(m_P3 / 2, below));
      break;
    case 6:
      if (!Black(m_P3 / 2, below))
        RampLeft(lowerRow, y + 1, below, m_P3, (m_P3 - m_P1) / 2);
      break;
    default:
      break;
    }
  }

  // The first ramp whose pattern bit is set, in the given order of bits.
  void FirstRamp(int pattern, int y, std::initializer_list<std::pair<int, int>> order)
  {
    for (const auto& [bit, ramp] : order)
      if (pattern & bit)
      {
        Ramp(ramp, y);
        return;
      }
  }

  // As FirstRamp, the ramp ending at `cur`; `cur` then starts the next run
  // whether or not a ramp was drawn.
  void RampEndingAt(int cur, int pattern, int y, std::initializer_list<std::pair<int, int>> order)
  {
    for (const auto& [bit, ramp] : order)
      if (pattern & bit)
      {
        m_P3 = cur;
        Ramp(ramp, y);
        break;
      }
    m_P2 = cur;
  }

  // A row's bits from p on as one word, the first pixel in the top bit;
  // the bytes past `bytes` read as 0.
  std::uint64_t RowWord(const BYTE* p, int bytes) const
  {
    std::uint64_t w = 0;
    if (bytes == 8)
      std::memcpy(&w, p, 8);
    else
      std::memcpy(&w, p, static_cast<std::size_t>(bytes));
    if constexpr (std::endian::native == std::endian::little)
      w = __builtin_bswap64(w);
    return w;
  }

  // How many blocks from block i on (at most `left`) keep the upper state u
  // in both pixel rows of the upper block row and the lower state l in both
  // of the lower one: they change nothing and raise no event. Up to 32
  // blocks are looked at in one step.
  int FlatBlocks(const BYTE* rows, int i, bool u, bool l, int left) const
  {
    const std::ptrdiff_t s = m_nStride;
    const std::uint64_t fu = u ? ~std::uint64_t{0} : 0, fl = l ? ~std::uint64_t{0} : 0;
    int n = 0;
    while (n < left)
    {
      const int at = i + n;
      const int byte = at >> 2;
      const int bytes = std::min(8, m_nStride - byte);
      const BYTE* p = rows + byte;
      const int before = 2 * (at & 3); // pixels of the blocks before `at` in the first byte
      const std::uint64_t differ = ((RowWord(p, bytes) ^ fu) | (RowWord(p + s, bytes) ^ fu) |
                                    (RowWord(p + 2 * s, bytes) ^ fl) | (RowWord(p + 3 * s, bytes) ^ fl))
                                   << before;
      const int valid = 8 * bytes - before;
      if (differ != 0 && std::countl_zero(differ) < valid)
        return std::min(left, n + std::countl_zero(differ) / 2);
      n += valid / 2;
    }
    return left;
  }

  enum Change { STAY_WHITE, STAY_BLACK, FALLS, RISES };
  static Change ChangeOf(bool before, bool now)
  {
    if (before == now)
      return now ? STAY_BLACK : STAY_WHITE;
    return now ? RISES : FALLS;
  }

  void Walk(int y)
  {
    int a = 0;
    int b = 0;
    bool pu = false;
    bool pl = false;
    m_P1 = m_P2 = m_P3 = m_P4 = 0;
    const BYTE* rows = m_pBuffer + static_cast<std::ptrdiff_t>(2 * y - m_nFirstRow) * m_nStride;
    for (int i = 0; i <= m_nAlong; ++i)
    {
      // Along a row, four blocks share a byte: where both pixel rows of the
      // upper block row hold its last state and both of the lower one its
      // own, no block changes and no event is raised, so such blocks pass
      // a word at a time. Ramps are only ever drawn behind the current
      // block, so the bytes ahead read the same now as block by block later.
      if (!Transposed && i < m_nAlong)
      {
        const int skip = FlatBlocks(rows, i, pu, pl, m_nAlong - i);
        if (skip)
        {
          i += skip - 1;
          continue;
        }
      }
      const bool u = Black(i, y);
      const bool l = Black(i, y + 1);
      const Change cu = ChangeOf(pu, u);
      const Change cl = ChangeOf(pl, l);
      pu = u;
      pl = l;
      if (cu < FALLS && cl < FALLS)
        continue;
      const int cur = 2 * i;
      const int pattern = a & b;
      if (cu == FALLS)
      {
        if (cl == STAY_BLACK)
        {
          const int ramp = pattern == 2 ? 2 : pattern == 4 ? 3 : pattern == 16 ? 5 : pattern == 32 ? 6 : 0;
          Ramp(ramp, y);
          m_P2 = cur;
          a = b = 3;
        }
        else if (cl == STAY_WHITE)
        {
          if (pattern & 8)
          {
            m_P4 = cur;
            Ramp(4, y);
          }
          a = b = 0;
        }
        else if (cl == FALLS)
        {
          FirstRamp(pattern, y, {{2, 2}, {16, 5}, {4, 3}, {32, 6}});
          a = b = 0;
        }
        else
        {
          RampEndingAt(cur, pattern, y, {{16, 5}, {32, 6}});
          a = b = 3;
        }
      }
      else if (cu == RISES)
      {
        if (cl == STAY_BLACK)
        {
          m_P3 = cur;
          a = 6;
        }
        else if (cl == STAY_WHITE)
        {
          m_P1 = cur;
          b = 32;
        }
        else if (cl == FALLS)
        {
          RampEndingAt(cur, pattern, y, {{2, 2}, {4, 3}});
          a = b = 24;
        }
        else
          b = 27;
      }
      else if (cu == STAY_BLACK)
      {
        if (cl == FALLS)
        {
          FirstRamp(pattern, y, {{2, 2}, {4, 3}, {16, 5}, {32, 6}});
          m_P2 = cur;
          a = b = 24;
        }
        else
        {
          m_P3 = cur;
          a = 48;
        }
      }
      else if (cl == FALLS)
      {
        if (pattern & 1)
        {
          m_P4 = cur;
          Ramp(1, y);
        }
        a = b = 0;
      }
      else
      {
        m_P1 = cur;
        b = 4;
      }
    }
  }

  BYTE* m_pBuffer;
  int m_nStride;
  int m_nPixelWidth;
  int m_nPixelHeight;
  int m_nAlong;  // blocks along the walk
  int m_nAcross; // block lines across it
  int m_nFirstRow; // the pixel row at m_pBuffer
  int m_P1 = 0, m_P2 = 0, m_P3 = 0, m_P4 = 0;
  std::vector<FILLED>* m_pFills;
};

} // namespace

void CBitSmoothRows::Run()
{
  CSmoothWalk<false>(m_pBuffer, m_nWidth, m_nHeight).Run();
}

void CBitSmoothColumns::Run()
{
  CSmoothWalk<true>(m_pBuffer, m_nWidth, m_nHeight).Run();
}

namespace {

// One 8 x 8 tile of TransposeBits: the 8 source bytes of rows by .. by + 7
// (rows from `height` on read as 0) at byte column bx / 8 gathered into a
// 64-bit word and transposed with three swap steps.
void TransposeTile(const BYTE* src, int width, int height, int srcStride, BYTE* dst, int dstStride, int bx, int by)
{
  std::uint64_t m = 0;
  for (int r = 0; r < 8; ++r)
    m |= static_cast<std::uint64_t>(by + r < height ? src[static_cast<std::ptrdiff_t>(by + r) * srcStride + bx / 8] : 0)
         << (56 - 8 * r);
  std::uint64_t t = (m ^ (m >> 7)) & 0x00AA00AA00AA00AAull;
  m ^= t ^ (t << 7);
  t = (m ^ (m >> 14)) & 0x0000CCCC0000CCCCull;
  m ^= t ^ (t << 14);
  t = (m ^ (m >> 28)) & 0x00000000F0F0F0F0ull;
  m ^= t ^ (t << 28);
  for (int c = 0; c < 8 && bx + c < width; ++c)
    dst[static_cast<std::ptrdiff_t>(bx + c) * dstStride + by / 8] = static_cast<BYTE>(m >> (56 - 8 * c));
}

#if defined(__SSE2__)
// 16 rows of 128 pixels at once: the 16 x 16 bytes are transposed so that
// each register holds one byte column of the 16 rows, the last row in its
// first byte; then the sign bits of the bytes are one pixel column, MSB
// first, and doubling the bytes brings up the next column.
void TransposeBlock16(const BYTE* src, int srcStride, BYTE* dst, int dstStride)
{
  __m128i v[16];
  for (int r = 0; r < 16; ++r)
    v[15 - r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<std::ptrdiff_t>(r) * srcStride));
  // Four rounds of interleaving turn rows into columns.
  for (int round = 0; round < 4; ++round)
  {
    __m128i t[16];
    for (int k = 0; k < 8; ++k)
    {
      t[2 * k] = _mm_unpacklo_epi8(v[k], v[k + 8]);
      t[2 * k + 1] = _mm_unpackhi_epi8(v[k], v[k + 8]);
    }
    for (int k = 0; k < 16; ++k)
      v[k] = t[k];
  }
  for (int c = 0; c < 16; ++c)
  {
    __m128i col = v[c];
    BYTE* out = dst + static_cast<std::ptrdiff_t>(8 * c) * dstStride;
    for (int bit = 0; bit < 8; ++bit)
    {
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(col));
      out[0] = static_cast<BYTE>(mask >> 8);
      out[1] = static_cast<BYTE>(mask);
      out += dstStride;
      col = _mm_add_epi8(col, col);
    }
  }
}
#endif

// dst = the transpose of the 1-bit picture src of width x height pixels,
// rows of the given strides.
void TransposeBits(const BYTE* src, int width, int height, int srcStride, BYTE* dst, int dstStride)
{
  int fullRows = 0, fullCols = 0;
#if defined(__SSE2__)
  fullRows = height / 16 * 16;
  fullCols = width / 128 * 128;
  for (int by = 0; by < fullRows; by += 16)
    for (int bx = 0; bx < fullCols; bx += 128)
      TransposeBlock16(src + static_cast<std::ptrdiff_t>(by) * srcStride + bx / 8, srcStride,
                       dst + static_cast<std::ptrdiff_t>(bx) * dstStride + by / 8, dstStride);
#endif
  for (int by = 0; by < height; by += 8)
    for (int bx = by < fullRows ? fullCols : 0; bx < width; bx += 8)
      TransposeTile(src, width, height, srcStride, dst, dstStride, bx, by);
}

} // namespace

namespace {

using FILLED = CSmoothWalk<false>::FILLED;

constexpr int kBandsPerThread = 4;

// The 2 x 2 blocks of a byte of a pixel row whose two pixels are both set,
// each as its left bit.
inline unsigned FullPairs(BYTE b)
{
  return b & (b << 1) & 0xAAu;
}

// The row pass over the picture of w x h blocks in bands of block lines, on
// up to `threads` threads: the same pixels (and, with fills, the same ramps
// in the same order) as one walk over the whole picture.
//
// A walk reads pixel rows 2y - 2 .. 2y + 5 and draws into 2y + 1 and
// 2y + 2, so a band's first walks read three rows the band above draws into.
// Every band is walked at once on a copy of the picture's rows it reads, as
// they were before the pass; then, band after band, the three rows as the
// band above left them are compared with those: only the blocks they make
// black are read, so where no block reads differently the band stands, and
// otherwise it is walked again from the rows above as they now are. A
// ramp never completes a block, so that is not expected to happen.
class CBandedRowPass
{
public:
  CBandedRowPass(BYTE* buffer, int w, int h, std::vector<FILLED>* fills, CSmoothBuffers& buffers)
      : m_pBuffer(buffer), m_nWidth(w), m_nHeight(h), m_nStride((2 * w + 7) / 8), m_pFills(fills), m_buffers(buffers)
  {
  }

  // keepFrom, keepTo: the pixel rows (of this pass's picture) whose ramps
  // are wanted; one band walks only the lines that draw into them.
  int Run(const SMOOTHTHREADS& how, int keepFrom, int keepTo)
  {
    const int walks = m_nHeight - 1;
    if (m_pBuffer == nullptr || m_nWidth <= 0 || walks <= 0)
      return 0;
    const int threads = how.threads > 0 ? how.threads : std::min(GetUsableProcessorCount(), 8);
    // A few bands a thread: a thread the system holds back leaves its
    // bands to the others instead of keeping them all waiting.
    const int lines = how.bandLines > 0 ? how.bandLines : (walks + kBandsPerThread * threads - 1) / (kBandsPerThread * threads);
    // Every band takes at least two walks, so the rows a band's first walks
    // read from above are all drawn by the one band above it.
    const int bands = std::min((walks + std::max(lines, 2) - 1) / std::max(lines, 2), walks / 2);
    if (bands < 2)
    {
      // Walk y draws into pixel rows 2y + 1 and 2y + 2 only.
      CSmoothWalk<false>(m_pBuffer, m_nWidth, m_nHeight, m_pFills)
          .RunLines(std::max(keepFrom / 2 - 1, 0), std::min(keepTo / 2 + 1, walks));
      return 0;
    }
    m_bands.resize(static_cast<std::size_t>(bands));
    for (int k = 0; k < bands; ++k)
    {
      BAND& b = m_bands[static_cast<std::size_t>(k)];
      b.from = static_cast<int>(static_cast<long long>(walks) * k / bands);
      b.to = static_cast<int>(static_cast<long long>(walks) * (k + 1) / bands);
      b.first = std::max(0, 2 * b.from - 2);
      b.last = std::min(2 * m_nHeight, 2 * b.to + 4);
      b.rows = m_buffers.Get(k, static_cast<std::size_t>(Offset(b.last - b.first)));
    }
    ShareUnits(
        bands, threads, [] { return 0; },
        [&](int k, int&) {
          BAND& b = m_bands[static_cast<std::size_t>(k)];
          Copy(b, b.first, b.last, m_pBuffer + Offset(b.first));
          Walk(b);
        },
        [](int) {});
    int redone = 0;
    for (int k = 1; k < bands; ++k)
    {
      BAND& b = m_bands[static_cast<std::size_t>(k)];
      const BAND& above = m_bands[static_cast<std::size_t>(k) - 1];
      if (!how.redoEveryBand && !ReadsDifferently(above, b))
        continue;
      // The rows down to 2Y as the band above drew them, the rest as they
      // were before the pass (no band has written the picture yet).
      const int top = 2 * b.from + 1;
      Copy(b, b.first, top, above.rows + Offset(above, b.first));
      Copy(b, top, b.last, m_pBuffer + Offset(top));
      b.fills.clear();
      Walk(b);
      ++redone;
    }
    // Each band gives back the rows it draws into: 2 from + 1 .. 2 to.
    for (const BAND& b : m_bands)
    {
      const int top = 2 * b.from + 1, bottom = std::min(2 * b.to + 1, b.last);
      if (m_pFills == nullptr)
        std::memcpy(m_pBuffer + Offset(top), b.rows + Offset(b, top),
                    static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(m_nStride));
      else
        m_pFills->insert(m_pFills->end(), b.fills.begin(), b.fills.end());
    }
    return redone;
  }

private:
  struct BAND
  {
    int from = 0, to = 0;    // the walks: edges below block lines from .. to - 1
    int first = 0, last = 0; // the pixel rows held
    BYTE* rows = nullptr; // pixel rows first .. last - 1
    std::vector<FILLED> fills;
  };

  std::ptrdiff_t Offset(int row) const { return static_cast<std::ptrdiff_t>(row) * m_nStride; }
  std::ptrdiff_t Offset(const BAND& b, int row) const { return Offset(row - b.first); }

  // Pixel rows from .. to - 1 of b's copy from src, which holds them from
  // its start.
  void Copy(BAND& b, int from, int to, const BYTE* src) const
  {
    if (to > from)
      std::memcpy(b.rows + Offset(b, from), src, static_cast<std::size_t>(Offset(to - from)));
  }

  void Walk(BAND& b) const
  {
    CSmoothWalk<false>(b.rows, m_nWidth, m_nHeight, m_pFills ? &b.fills : nullptr, b.first)
        .RunLines(b.from, b.to);
  }

  // Whether b's walks could read a block of block lines Y - 1 or Y (Y =
  // b.from) differently from the rows the band above left: line Y - 1 is
  // pixel rows 2Y - 2 and 2Y - 1, which only the band above draws into;
  // line Y is row 2Y, drawn by the band above, and row 2Y + 1, drawn by b's
  // own first walk (pixels are only ever added, so a block not full in b's
  // last state of that row never was).
  bool ReadsDifferently(const BAND& above, const BAND& b) const
  {
    const int Y = b.from;
    const BYTE* was = m_pBuffer + Offset(2 * Y - 2);
    const BYTE* now = above.rows + Offset(above, 2 * Y - 2);
    const BYTE* next = b.rows + Offset(b, 2 * Y + 1);
    const std::ptrdiff_t s = m_nStride;
    for (int i = 0; i < m_nStride; ++i)
    {
      const unsigned line1Was = FullPairs(was[i]) & FullPairs(was[s + i]);
      const unsigned line1Now = FullPairs(now[i]) & FullPairs(now[s + i]);
      const unsigned line2Changed = (FullPairs(was[2 * s + i]) ^ FullPairs(now[2 * s + i])) & FullPairs(next[i]);
      if (line1Was != line1Now || line2Changed != 0)
        return true;
    }
    return false;
  }

  BYTE* m_pBuffer;
  int m_nWidth, m_nHeight, m_nStride;
  std::vector<FILLED>* m_pFills;
  CSmoothBuffers& m_buffers;
  std::vector<BAND> m_bands;
};

} // namespace

BYTE* CSmoothBuffers::Get(int k, std::size_t bytes)
{
  const auto at = static_cast<std::size_t>(k);
  if (m_rows.size() <= at)
  {
    m_rows.resize(at + 1);
    m_sizes.resize(at + 1);
  }
  if (m_sizes[at] < bytes)
  {
    m_rows[at].reset();
    m_rows[at] = std::make_unique_for_overwrite<BYTE[]>(bytes);
    m_sizes[at] = bytes;
  }
  return m_rows[at].get();
}

int SmoothBitsWithScratch(BYTE* buffer, BYTE* scratch, int w, int h, const SMOOTHTHREADS& how)
{
  CSmoothBuffers own;
  CSmoothBuffers& buffers = how.buffers ? *how.buffers : own;
  int redone = CBandedRowPass(buffer, w, h, nullptr, buffers).Run(how, how.keepTop, std::min(how.keepBottom, 2 * h));
  const int stride = (2 * w + 7) / 8, tStride = (2 * h + 7) / 8;
  // The transpose writes every byte of the scratch.
  TransposeBits(buffer, 2 * w, 2 * h, stride, scratch, tStride);
  // The column pass walks the transposed picture; it only adds the ramps it
  // draws, so those go straight back into the picture, each a run down one
  // pixel column, instead of transposing the whole picture back.
  std::vector<FILLED> fills;
  redone += CBandedRowPass(scratch, h, w, &fills, buffers).Run(how, how.keepLeft, std::min(how.keepRight, 2 * w));
  for (const auto& f : fills)
  {
    const BYTE bit = static_cast<BYTE>(0x80 >> (f.across & 7));
    BYTE* p = buffer + static_cast<std::ptrdiff_t>(f.from) * stride + (f.across >> 3);
    for (int y = f.from; y < f.to; ++y, p += stride)
      *p |= bit;
  }
  return redone;
}
