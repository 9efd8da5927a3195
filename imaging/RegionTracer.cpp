#include "imaging/RegionTracer.h"

#include "imaging/AppState.h"
#include "imaging/ByteWords.h"
#include "imaging/RepeatMapper.h"
#include "imaging/ShareUnits.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Processors.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum
{
  ENTRY_SAME,
  ENTRY_BOUNDARY,
  ENTRY_TOLERANCE,
};

// Inside tests over one pixel as the image's span readers give it: one byte
// (0 or 1 for 1-bit images, an index for 8-bit ones) or blue, green, red.
//
// Besides the one-pixel test, each gives the length of the inside run at the
// start of n pixels (Forward) and at the end of n pixels whose last one is at
// q (Backward). The plain ones below test pixel by pixel; the tests of one
// stored value compare eight pixels at a time, the bulk of every trace of a
// large even area (sixteen where the processor compares sixteen bytes at
// once).
template <class Test>
int ForwardByPixel(const Test& test, const BYTE* q, int n)
{
  int i = 0;
  for (; i < n && test(q); ++i)
    q += Test::kBpp;
  return i;
}

template <class Test>
int BackwardByPixel(const Test& test, const BYTE* q, int n)
{
  int i = 0;
  for (; i < n && test(q); ++i)
    q -= Test::kBpp;
  return i;
}

#if defined(__SSE2__)
// Bit k set where byte k of the sixteen at p equals byte k of v.
inline unsigned EqualMask16(const BYTE* p, __m128i v)
{
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v)));
}
#endif

struct SameByte
{
  static constexpr int kBpp = 1;
  explicit SameByte(BYTE v) : value(v), word(0x0101010101010101ull * v) {}
  BYTE value;
  std::uint64_t word; // the value in every byte
  bool operator()(const BYTE* p) const { return *p == value; }

  int Forward(const BYTE* q, int n) const
  {
    int i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (; i + 16 <= n; i += 16)
      if (const unsigned m = EqualMask16(q + i, v); m != 0xFFFF)
        return i + __builtin_ctz(~m);
#endif
    for (; i + 8 <= n; i += 8)
      if (std::uint64_t d = LoadWord(q + i) ^ word)
        return i + FirstSetByte(d);
    return i + ForwardByPixel(*this, q + i, n - i);
  }

  int Backward(const BYTE* q, int n) const
  {
    int i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (; i + 16 <= n; i += 16)
      if (const unsigned m = EqualMask16(q - i - 15, v); m != 0xFFFF)
        return i + 15 - (31 - __builtin_clz(~m & 0xFFFF));
#endif
    for (; i + 8 <= n; i += 8)
      if (std::uint64_t d = LoadWord(q - i - 7) ^ word)
        return i + 7 - LastSetByte(d);
    return i + BackwardByPixel(*this, q - i, n - i);
  }
};

struct StopTable
{
  static constexpr int kBpp = 1;
  const BYTE* stop; // 256 entries, non-zero where an index ends the region
  bool operator()(const BYTE* p) const { return stop[*p] == 0; }
  int Forward(const BYTE* q, int n) const { return ForwardByPixel(*this, q, n); }
  int Backward(const BYTE* q, int n) const { return BackwardByPixel(*this, q, n); }
};

struct SameColor24
{
  static constexpr int kBpp = 3;
  SameColor24(BYTE blue, BYTE green, BYTE red) : b(blue), g(green), r(red)
  {
    BYTE pattern[24];
    for (int i = 0; i < 24; i += 3)
      pattern[i] = b, pattern[i + 1] = g, pattern[i + 2] = r;
    for (int k = 0; k < 3; ++k)
      words[k] = LoadWord(pattern + 8 * k);
#if defined(__SSE2__)
    BYTE wide[48];
    for (int i = 0; i < 48; i += 3)
      wide[i] = b, wide[i + 1] = g, wide[i + 2] = r;
    for (int k = 0; k < 3; ++k)
      vectors[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + 16 * k));
#endif
  }
  BYTE b, g, r;
  std::uint64_t words[3]; // eight pixels of the colour
#if defined(__SSE2__)
  __m128i vectors[3]; // sixteen pixels of the colour

  // Bit k set where byte k of the sixteen pixels at p has the colour's.
  std::uint64_t EqualMask48(const BYTE* p) const
  {
    return EqualMask16(p, vectors[0]) | static_cast<std::uint64_t>(EqualMask16(p + 16, vectors[1])) << 16 |
           static_cast<std::uint64_t>(EqualMask16(p + 32, vectors[2])) << 32;
  }
  static constexpr std::uint64_t kAll48 = (std::uint64_t(1) << 48) - 1;
#endif
  bool operator()(const BYTE* p) const { return p[0] == b && p[1] == g && p[2] == r; }

  // The place (0..23) of the first or last differing byte of eight pixels at
  // p, or -1 when all eight have the colour.
  int FirstDifference(const BYTE* p) const
  {
    const std::uint64_t d0 = LoadWord(p) ^ words[0], d1 = LoadWord(p + 8) ^ words[1],
                        d2 = LoadWord(p + 16) ^ words[2];
    if (!(d0 | d1 | d2))
      return -1;
    return d0 ? FirstSetByte(d0) : d1 ? 8 + FirstSetByte(d1) : 16 + FirstSetByte(d2);
  }

  int LastDifference(const BYTE* p) const
  {
    const std::uint64_t d0 = LoadWord(p) ^ words[0], d1 = LoadWord(p + 8) ^ words[1],
                        d2 = LoadWord(p + 16) ^ words[2];
    if (!(d0 | d1 | d2))
      return -1;
    return d2 ? 16 + LastSetByte(d2) : d1 ? 8 + LastSetByte(d1) : LastSetByte(d0);
  }

  int Forward(const BYTE* q, int n) const
  {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
      if (const std::uint64_t m = EqualMask48(q + 3 * i); m != kAll48)
        return i + __builtin_ctzll(~m) / 3;
#endif
    for (; i + 8 <= n; i += 8)
      if (int at = FirstDifference(q + 3 * i); at >= 0)
        return i + at / 3;
    return i + ForwardByPixel(*this, q + 3 * i, n - i);
  }

  int Backward(const BYTE* q, int n) const
  {
    // Eight pixels ending with the one at q - 3i start 21 bytes before it,
    // sixteen 45 bytes before it.
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
      if (const std::uint64_t m = EqualMask48(q - 3 * i - 45); m != kAll48)
        return i + 15 - (63 - __builtin_clzll(~m & kAll48)) / 3;
#endif
    for (; i + 8 <= n; i += 8)
      if (int at = LastDifference(q - 3 * i - 21); at >= 0)
        return i + 7 - at / 3;
    return i + BackwardByPixel(*this, q - 3 * i, n - i);
  }
};

struct BoundaryList24
{
  static constexpr int kBpp = 3;
  const DWORD* first; // sorted raw values (blue low)
  const DWORD* last;
  bool operator()(const BYTE* p) const
  {
    DWORD c = p[0] | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16);
    return !std::binary_search(first, last, c);
  }
  int Forward(const BYTE* q, int n) const { return ForwardByPixel(*this, q, n); }
  int Backward(const BYTE* q, int n) const { return BackwardByPixel(*this, q, n); }
};

struct Tolerance24
{
  static constexpr int kBpp = 3;
  int b, g, r;
  int limit; // squared distances below it are inside
  bool operator()(const BYTE* p) const
  {
    int db = p[0] - b, dg = p[1] - g, dr = p[2] - r;
    return db * db + dg * dg + dr * dr < limit;
  }
  int Forward(const BYTE* q, int n) const { return ForwardByPixel(*this, q, n); }
  int Backward(const BYTE* q, int n) const { return BackwardByPixel(*this, q, n); }
};

// The squared distances d (whole numbers up to 3 x 255^2) with sqrt(d) below
// the tolerance are exactly those below the returned limit. Worked out once so
// that the per-pixel test needs no square root and agrees with it at the edge.
int ToleranceLimit(double tolerance)
{
  constexpr int kMaxDistance = 3 * 255 * 255;
  if (!(tolerance > 0)) // also NaN
    return 0;
  if (tolerance > 450)
    return kMaxDistance + 1;
  int limit = std::max(0, static_cast<int>(tolerance * tolerance) - 2);
  while (std::sqrt(static_cast<double>(limit)) < tolerance)
    ++limit;
  return limit;
}

int SquaredDistance(const RGBQUAD& a, const RGBQUAD& b)
{
  int db = a.rgbBlue - b.rgbBlue, dg = a.rgbGreen - b.rgbGreen, dr = a.rgbRed - b.rgbRed;
  return db * db + dg * dg + dr * dr;
}

// A set of 63-bit keys with open addressing; the all-ones word marks a free slot.
class CKeySet
{
public:
  // True when the key was not in the set before.
  bool Insert(std::uint64_t key)
  {
    if ((m_count + 1) * 2 > m_slots.size())
      Grow();
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask)
    {
      if (m_slots[i] == key)
        return false;
      if (m_slots[i] == kFree)
      {
        m_slots[i] = key;
        ++m_count;
        return true;
      }
    }
  }

  bool Contains(std::uint64_t key) const
  {
    if (m_slots.empty())
      return false;
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask)
    {
      if (m_slots[i] == key)
        return true;
      if (m_slots[i] == kFree)
        return false;
    }
  }

private:
  static constexpr std::uint64_t kFree = ~std::uint64_t(0);

  static std::size_t Hash(std::uint64_t k)
  {
    k ^= k >> 31;
    k *= 0x9E3779B97F4A7C15ull;
    k ^= k >> 29;
    return static_cast<std::size_t>(k);
  }

  void Grow()
  {
    // Built aside first: running out of memory here leaves the set as it was.
    std::vector<std::uint64_t> bigger(std::max<std::size_t>(64, m_slots.size() * 2), kFree);
    std::size_t mask = bigger.size() - 1;
    for (std::uint64_t k : m_slots)
      if (k != kFree)
      {
        std::size_t i = Hash(k) & mask;
        while (bigger[i] != kFree)
          i = (i + 1) & mask;
        bigger[i] = k;
      }
    m_slots.swap(bigger);
  }

  std::vector<std::uint64_t> m_slots;
  std::size_t m_count = 0;
};

// The runs a trace has recorded, by line and first position: one bit per
// position, kept in pieces of 4096 positions that exist only where runs
// start. Lookups stay near each other as the fill moves line by line.
class CRunStarts
{
public:
  void Init(int lines, int length)
  {
    m_lines.clear();
    m_lines.resize(static_cast<std::size_t>(lines));
    m_nChunks = (length + kChunkBits - 1) / kChunkBits;
  }

  bool IsReady() const { return !m_lines.empty(); }

  // True when no run of the line started at pos before.
  bool Insert(int line, int pos)
  {
    auto& chunks = m_lines[static_cast<std::size_t>(line)];
    if (!chunks)
      chunks = std::make_unique<Chunk[]>(static_cast<std::size_t>(m_nChunks));
    Chunk& chunk = chunks[pos / kChunkBits];
    if (!chunk)
      chunk = std::make_unique<std::uint64_t[]>(kChunkBits / 64);
    std::uint64_t& word = chunk[(pos % kChunkBits) / 64];
    const std::uint64_t bit = std::uint64_t(1) << (pos % 64);
    if (word & bit)
      return false;
    word |= bit;
    return true;
  }

  bool Contains(int line, int pos) const
  {
    const auto& chunks = m_lines[static_cast<std::size_t>(line)];
    if (!chunks)
      return false;
    const Chunk& chunk = chunks[pos / kChunkBits];
    return chunk && (chunk[(pos % kChunkBits) / 64] >> (pos % 64) & 1);
  }

private:
  static constexpr int kChunkBits = 4096;
  using Chunk = std::unique_ptr<std::uint64_t[]>;
  std::vector<std::unique_ptr<Chunk[]>> m_lines;
  int m_nChunks = 0;
};

// One image row (Columns false) or column (true) seen through a window that
// holds a tile-wide piece of it, so that scans read whole pieces, never single
// pixels. Positions run along the line; lines across it. Rows of 8-bit and
// 24-bit images are read in place in their tile, which the window keeps
// pinned; columns and 1-bit rows are copied out.
template <bool Columns>
class CLineWindow
{
public:
  void Init(CTiledImage* image)
  {
    m_image = image;
    m_nBpp = image->GetBytesPerPixel();
    m_nLength = Columns ? image->m_nHeight : image->m_nWidth;
    m_bInPlace = !Columns && image->m_nBits != 1 && image->m_nTileWidth > 0;
    int piece = image->m_nTileWidth > 0 ? image->m_nTileWidth : 1024;
    m_nPiece = std::max(1, std::min(m_nLength, piece));
    if (!m_bInPlace)
      m_buffer.assign(static_cast<std::size_t>(m_nPiece) * m_nBpp, 0);
    m_nLine = -1;
  }

  // The pixel at pos of the line; the window then holds m_nLo .. m_nHi.
  const BYTE* Load(int line, int pos)
  {
    if (line != m_nLine || pos < m_nLo || pos > m_nHi)
      Read(line, pos);
    return m_pPiece + static_cast<std::size_t>(pos - m_nLo) * m_nBpp;
  }

  bool InPlace() const { return m_bInPlace; }

  int m_nLo = 0;
  int m_nHi = -1;
  int m_nLength = 0;

private:
  void Read(int line, int pos)
  {
    m_nLine = -1; // a read that throws leaves no window behind
    if (m_bInPlace)
    {
      IMAGETILE* t = m_image->TileAt(pos, line);
      m_pin = CTilePin(t);
      m_nLo = t->x;
      m_nHi = std::min(m_nLength, t->x + t->width) - 1;
      m_pPiece = m_pin.Data() + static_cast<std::size_t>((line - t->y) / m_image->m_nInterleave) * t->stride;
      const std::size_t bytes = static_cast<std::size_t>(m_nHi - m_nLo + 1) * m_nBpp;
      Prefetch(m_pPiece, bytes);
      const int row = (line - t->y) / m_image->m_nInterleave;
      if (row + 1 < t->rows)
        Prefetch(m_pPiece + t->stride, bytes);
      if (row > 0)
        Prefetch(m_pPiece - t->stride, bytes);
    }
    else
    {
      m_nLo = pos - pos % m_nPiece;
      m_nHi = std::min(m_nLength, m_nLo + m_nPiece) - 1;
      if (Columns)
        m_image->ReadColumnSpan(m_buffer.data(), line, m_nLo, m_nHi - m_nLo + 1);
      else
        m_image->ReadRowSpan(m_buffer.data(), line, m_nLo, m_nHi - m_nLo + 1);
      m_pPiece = m_buffer.data();
    }
    m_nLine = line;
  }

  // Asks for every cache line of the piece at once, so that the scan does
  // not wait for them one after another.
  static void Prefetch(const BYTE* p, std::size_t bytes)
  {
    for (std::size_t i = 0; i < bytes; i += 64)
      __builtin_prefetch(p + i);
  }

  CTiledImage* m_image = nullptr;
  std::vector<BYTE> m_buffer;
  CTilePin m_pin; // the tile of an in-place row piece
  const BYTE* m_pPiece = nullptr;
  bool m_bInPlace = false;
  int m_nBpp = 1;
  int m_nPiece = 1;
  int m_nLine = -1;
};

// The scanning routines of one inside test along rows or columns. The test
// and the direction are fixed at compile time, so no scan asks for depth,
// mode or orientation per pixel.
template <class Test, bool Columns>
class CScanner
{
public:
  static constexpr int B = Test::kBpp;

  CScanner(Test test, CLineWindow<Columns>* window) : m_test(test), m_window(window) {}

  // From an inside pixel: the last inside position toward the line's end.
  int ScanEnd(int line, int p)
  {
    const int last = m_window->m_nLength - 1;
    for (;;)
    {
      const BYTE* q = m_window->Load(line, p);
      const int hi = m_window->m_nHi;
      p += m_test.Forward(q + B, hi - p);
      if (p < hi || p == last)
        return p;
      if (!m_test(m_window->Load(line, p + 1))) // the run goes on into the next piece?
        return p;
      ++p;
    }
  }

  // From an inside pixel: the first inside position toward the line's start.
  int ScanStart(int line, int p)
  {
    for (;;)
    {
      const BYTE* q = m_window->Load(line, p);
      const int lo = m_window->m_nLo;
      p -= m_test.Backward(q - B, p - lo);
      if (p > lo || p == 0)
        return p;
      if (!m_test(m_window->Load(line, p - 1)))
        return p;
      --p;
    }
  }

  // The first inside position in p .. limit, or -1.
  int Find(int line, int p, int limit)
  {
    while (p <= limit)
    {
      const BYTE* q = m_window->Load(line, p);
      const int stop = std::min(limit, m_window->m_nHi);
      for (; p <= stop; ++p, q += B)
        if (m_test(q))
          return p;
    }
    return -1;
  }

private:
  Test m_test;
  CLineWindow<Columns>* m_window;
};

enum
{
  SIDE_LEFT,
  SIDE_TOP,
  SIDE_RIGHT,
  SIDE_BOTTOM,
};

// A piece of a line still to be searched: positions lo .. hi of `line`, found
// from the run plo .. phi of the line at line - dir.
struct PENDINGSPAN
{
  int line;
  int lo;
  int hi;
  int plo;
  int phi;
  int dir;
};

// One trace with one inside test: the fills of every seed, the walks along
// the image's border and the seeds they find in neighbouring copies.
template <class Test>
class CTrace
{
public:
  CTrace(CTiledImage* image, Test test, std::vector<SCANRUN>& runs, int cap)
    : m_image(image), m_test(test), m_runs(runs), m_nCap(cap), m_rowScan(test, &m_rows), m_colScan(test, &m_cols)
  {
    m_nWidth = image->m_nWidth;
    m_nHeight = image->m_nHeight;
    m_rows.Init(image);
    m_cols.Init(image);
    // Without a repeat nothing lies beyond the image's edge: no border walks.
    int type = image->m_bRepeat ? image->m_nRepeatType : 0;
    m_bAcross = type >= 1 && type <= 20;
    if (m_bAcross)
    {
      m_borderDone[SIDE_LEFT].assign(m_nHeight, 0);
      m_borderDone[SIDE_RIGHT].assign(m_nHeight, 0);
      m_borderDone[SIDE_TOP].assign(m_nWidth, 0);
      m_borderDone[SIDE_BOTTOM].assign(m_nWidth, 0);
    }
  }

  // Traces from (x, y) in repeat space. False when the trace stopped early
  // (run cap or memory); the runs found until then are kept. Other failures
  // pass through.
  bool Run(int x, int y)
  {
    POINT seed = {x, y};
    for (;;)
    {
      std::size_t before = m_runs.size();
      bool outOfMemory = false;
      try
      {
        FillFromSeed(seed);
      }
      catch (const CMemoryException&)
      {
        outOfMemory = true;
      }
      catch (const std::bad_alloc&)
      {
        outOfMemory = true;
      }
      Unmap(before);
      if (m_bFull || outOfMemory)
        return false;
      if (!NextSeed(&seed))
        return true;
    }
  }

  // The bounding box of the runs (inclusive); meaningful when runs exist.
  RECT m_box = {0, 0, -1, -1};

private:
  void FillFromSeed(POINT seed)
  {
    int x = seed.x, y = seed.y;
    int code = m_mapper.MapPoint(m_image, &x, &y);
    // A quarter-turned copy of a non-square image can map beyond the image.
    if (code == 4 || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
      return;
    if (!InsideAt(x, y) || AlreadyTraced(x, y))
      return;
    // Transposed copies show image columns along repeat rows: fill along them
    // so that every run comes back as a row of repeat space.
    if (code == 2 || code == 3)
    {
      if (!m_colStarts.IsReady())
        m_colStarts.Init(m_nWidth, m_nHeight);
      Fill<true>(m_colScan, x, y);
    }
    else
    {
      if (!m_rowStarts.IsReady())
        m_rowStarts.Init(m_nHeight, m_nWidth);
      if (!WorthSharing())
      {
        Fill<false>(m_rowScan, y, x);
        return;
      }
      // A region that turns out large is found again by threads: the fill
      // stops once it has found a budget of pixels, and what it found goes.
      const std::size_t before = m_runs.size();
      m_nPixelBudget = std::max<std::int64_t>(kSharedTraceBudget,
                                              static_cast<std::int64_t>(m_nWidth) * m_nHeight / 16);
      m_nTracedPixels = 0;
      Fill<false>(m_rowScan, y, x);
      m_nPixelBudget = -1;
      if (!m_bOverBudget)
        return;
      m_bOverBudget = false;
      m_runs.resize(before);
      m_rowStarts.Init(m_nHeight, m_nWidth);
      if (!TraceOnThreads(x, y, before))
        Fill<false>(m_rowScan, y, x);
    }
  }

  // Images this large, without a repeat to follow, may have a large region
  // traced by several threads (see TraceOnThreads).
  static constexpr std::int64_t kSharedTracePixels = std::int64_t{1} << 23;
  // The pixels the plain fill finds first: most regions are smaller, and
  // their trace reads no more of the image than they cover.
  static constexpr std::int64_t kSharedTraceBudget = std::int64_t{1} << 21;
  // Rows a thread scans at a time, and the most runs the scan keeps (12
  // bytes each) before the plain fill takes over again.
  static constexpr int kSharedBandRows = 64;
  static constexpr std::size_t kSharedRunLimit = std::size_t{1} << 22;

  bool WorthSharing() const
  {
    return !m_bAcross && m_rows.InPlace() &&
           static_cast<std::int64_t>(m_nWidth) * m_nHeight >= kSharedTracePixels && GetUsableProcessorCount() > 1;
  }

  // The region of the image pixel (x, y) found by threads: bands of rows
  // scanned at once for every inside run, then the runs that touch from
  // row to row followed from the seed's run. The region's runs are the
  // maximal inside runs the plain fill records, so the sorted result is
  // the same. False (nothing added) where the plain fill must do it
  // instead: too many runs in the image, the run cap reached, memory or a
  // read failing anywhere in the image (the region itself may not need
  // the part that failed).
  bool TraceOnThreads(int x, int y, std::size_t before)
  {
    struct Band
    {
      std::vector<int> first;   // of each row of the band, its first run; then the end
      std::vector<SCANRUN> runs; // {row, start, last}
    };
    const int bands = (m_nHeight + kSharedBandRows - 1) / kSharedBandRows;
    std::vector<Band> found;
    struct CTooMany
    {
    };
    try
    {
      found.resize(static_cast<std::size_t>(bands));
      std::atomic<std::size_t> total{0};
      const int threads = std::min(8, GetUsableProcessorCount());
      ShareUnits(
        bands, threads,
        [&] {
          auto window = std::make_unique<CLineWindow<false>>();
          window->Init(m_image);
          return window;
        },
        [&](int b, std::unique_ptr<CLineWindow<false>>& window) {
          CScanner<Test, false> scan(m_test, window.get());
          Band& band = found[static_cast<std::size_t>(b)];
          const int top = b * kSharedBandRows, bottom = std::min(m_nHeight, top + kSharedBandRows);
          for (int row = top; row < bottom; ++row)
          {
            band.first.push_back(static_cast<int>(band.runs.size()));
            for (int p = 0; p < m_nWidth;)
            {
              p = scan.Find(row, p, m_nWidth - 1);
              if (p < 0)
                break;
              const int e = scan.ScanEnd(row, p);
              band.runs.push_back({row, p, e});
              p = e + 2; // e + 1 is outside
            }
          }
          band.first.push_back(static_cast<int>(band.runs.size()));
          if (total.fetch_add(band.runs.size()) + band.runs.size() > kSharedRunLimit)
            throw CTooMany{};
        },
        [](int) {});

      // A row's runs, sorted and apart, and their places in `seen`.
      std::vector<std::size_t> base(static_cast<std::size_t>(bands) + 1, 0);
      for (int b = 0; b < bands; ++b)
        base[static_cast<std::size_t>(b) + 1] = base[static_cast<std::size_t>(b)] + found[static_cast<std::size_t>(b)].runs.size();
      const auto rowRuns = [&](int row, const SCANRUN*& first, const SCANRUN*& end, std::size_t& at) {
        const Band& band = found[static_cast<std::size_t>(row / kSharedBandRows)];
        const int k = row % kSharedBandRows;
        first = band.runs.data() + band.first[static_cast<std::size_t>(k)];
        end = band.runs.data() + band.first[static_cast<std::size_t>(k) + 1];
        at = base[static_cast<std::size_t>(row / kSharedBandRows)] + static_cast<std::size_t>(band.first[static_cast<std::size_t>(k)]);
      };
      std::vector<char> seen(base.back(), 0);
      std::vector<std::size_t> todo;
      const auto visitTouching = [&](int row, int s, int e) {
        // The runs of row that share a column with s .. e.
        const SCANRUN *first, *end;
        std::size_t at;
        rowRuns(row, first, end, at);
        const SCANRUN* r = std::lower_bound(first, end, s, [](const SCANRUN& a, int v) { return a.x2 < v; });
        for (; r != end && r->x1 <= e; ++r)
        {
          const std::size_t id = at + static_cast<std::size_t>(r - first);
          if (!seen[id])
          {
            seen[id] = 1;
            todo.push_back(id);
          }
        }
      };
      visitTouching(y, x, x);
      // Band and place of a run from its number.
      const auto runOf = [&](std::size_t id) {
        const std::size_t b = static_cast<std::size_t>(std::upper_bound(base.begin(), base.end(), id) - base.begin()) - 1;
        return found[b].runs[id - base[b]];
      };
      while (!todo.empty())
      {
        const SCANRUN r = runOf(todo.back());
        todo.pop_back();
        if (m_runs.size() >= static_cast<std::size_t>(m_nCap))
        {
          m_runs.resize(before); // the plain fill stops at the cap where it does
          return false;
        }
        m_runs.push_back(r);
        if (r.y > 0)
          visitTouching(r.y - 1, r.x1, r.x2);
        if (r.y + 1 < m_nHeight)
          visitTouching(r.y + 1, r.x1, r.x2);
      }
      return true;
    }
    catch (...)
    {
      m_runs.resize(before);
      return false;
    }
  }

  // A 4-connected scanline fill within the image. From each run it searches
  // the next line under the run, and turns back to the previous line only
  // under the part that overhangs the run it came from by two or more pixels
  // (the pixel just beyond that run is known to be outside).
  template <bool Columns>
  void Fill(CScanner<Test, Columns>& scan, int line, int pos)
  {
    const int lines = Columns ? m_nWidth : m_nHeight;
    int s = scan.ScanStart(line, pos), e = scan.ScanEnd(line, pos);
    if (Record(Columns, line, s, e) < 0)
      return;
    m_spans.clear();
    auto push = [&](int l, int lo, int hi, int plo, int phi, int dir) {
      if (l >= 0 && l < lines)
        m_spans.push_back({l, lo, hi, plo, phi, dir});
    };
    push(line - 1, s, e, s, e, -1);
    push(line + 1, s, e, s, e, 1);
    while (!m_spans.empty())
    {
      PENDINGSPAN sp = m_spans.back();
      m_spans.pop_back();
      for (int p = sp.lo; p <= sp.hi;)
      {
        p = scan.Find(sp.line, p, sp.hi);
        if (p < 0)
          break;
        // Only a run found at the span's first position can reach back before it.
        int rs = p == sp.lo ? scan.ScanStart(sp.line, p) : p;
        int re = scan.ScanEnd(sp.line, p);
        int recorded = Record(Columns, sp.line, rs, re);
        if (recorded < 0)
          return;
        if (recorded > 0)
        {
          push(sp.line + sp.dir, rs, re, rs, re, sp.dir);
          if (rs <= sp.plo - 2)
            push(sp.line - sp.dir, rs, sp.plo - 2, rs, re, -sp.dir);
          if (re >= sp.phi + 2)
            push(sp.line - sp.dir, sp.phi + 2, re, rs, re, -sp.dir);
        }
        p = re + 2; // re + 1 is outside
      }
    }
  }

  // 1 recorded, 0 already recorded (a run reached from two sides), -1 the
  // cap is reached and the fill must stop.
  int Record(bool columns, int line, int s, int e)
  {
    if (!(columns ? m_colStarts : m_rowStarts).Insert(line, s))
      return 0;
    if (m_nPixelBudget >= 0 && (m_nTracedPixels += e - s + 1) > m_nPixelBudget)
    {
      m_bOverBudget = true;
      return -1;
    }
    if (m_runs.size() >= static_cast<std::size_t>(m_nCap))
    {
      m_bFull = true;
      return -1;
    }
    m_runs.push_back({line, s, e});
    if (m_bAcross)
      BorderWalk(columns, line, s, e);
    return 1;
  }

  bool InsideAt(int x, int y)
  {
    DWORD raw;
    m_image->GetPixelRaw(&raw, x, y);
    BYTE px[3] = {static_cast<BYTE>(raw), static_cast<BYTE>(raw >> 8), static_cast<BYTE>(raw >> 16)};
    return m_test(px);
  }

  // A fill covers the whole 4-connected area of its seed within the image, so
  // an inside pixel belongs to a traced area exactly when the run through it
  // was recorded. Keeps every image pixel to one copy.
  bool AlreadyTraced(int x, int y)
  {
    if (m_rowStarts.IsReady() && m_rowStarts.Contains(y, m_rowScan.ScanStart(y, x)))
      return true;
    if (m_colStarts.IsReady() && m_colStarts.Contains(x, m_colScan.ScanStart(x, y)))
      return true;
    return false;
  }

  // A new run touching the image's border: walk the inside run along that
  // border and look across it. A run along the top or bottom row (left or
  // right column for column fills) is itself the border run.
  void BorderWalk(bool columns, int line, int s, int e)
  {
    if (!columns)
    {
      if (line == 0)
        BorderRun(SIDE_TOP, s, e);
      if (line == m_nHeight - 1)
        BorderRun(SIDE_BOTTOM, s, e);
      if (s == 0)
        BorderRunAt(SIDE_LEFT, line);
      if (e == m_nWidth - 1)
        BorderRunAt(SIDE_RIGHT, line);
    }
    else
    {
      if (line == 0)
        BorderRun(SIDE_LEFT, s, e);
      if (line == m_nWidth - 1)
        BorderRun(SIDE_RIGHT, s, e);
      if (s == 0)
        BorderRunAt(SIDE_TOP, line);
      if (e == m_nHeight - 1)
        BorderRunAt(SIDE_BOTTOM, line);
    }
  }

  void BorderRunAt(int side, int pos)
  {
    if (m_borderDone[side][pos])
      return;
    int a, b;
    if (side == SIDE_LEFT || side == SIDE_RIGHT)
    {
      int x = side == SIDE_LEFT ? 0 : m_nWidth - 1;
      a = m_colScan.ScanStart(x, pos);
      b = m_colScan.ScanEnd(x, pos);
    }
    else
    {
      int y = side == SIDE_TOP ? 0 : m_nHeight - 1;
      a = m_rowScan.ScanStart(y, pos);
      b = m_rowScan.ScanEnd(y, pos);
    }
    BorderRun(side, a, b);
  }

  // Each border run is looked across once: the pixels just outside it are
  // carried into repeat space through the copy being filled, and every inside
  // run they show in the neighbouring copy gives a seed at its first pixel.
  void BorderRun(int side, int a, int b)
  {
    std::vector<BYTE>& done = m_borderDone[side];
    if (done[a])
      return;
    std::fill(done.begin() + a, done.begin() + b + 1, BYTE(1));
    CRepeatMapper across;
    bool inRun = false;
    int lastTransform = 0, lastDx = 0, lastDy = 0, lastX = 0, lastY = 0;
    for (int p = a; p <= b; ++p)
    {
      POINT o = side == SIDE_LEFT    ? POINT{-1, p}
                : side == SIDE_RIGHT ? POINT{m_nWidth, p}
                : side == SIDE_TOP   ? POINT{p, -1}
                                     : POINT{p, m_nHeight};
      m_mapper.UnmapPoints(m_image, &o, 1);
      int x = o.x, y = o.y;
      int code = across.MapPoint(m_image, &x, &y);
      if (code == 4 || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || !InsideAt(x, y))
      {
        inRun = false;
        continue;
      }
      // A drop can split the edge between two copies: a run ends where the
      // copy changes or the image pixels stop being neighbours.
      bool continues = inRun && across.m_nTransform == lastTransform && across.m_dx == lastDx &&
                       across.m_dy == lastDy && std::abs(x - lastX) + std::abs(y - lastY) == 1;
      if (!continues)
        AddSeed(x, y, o);
      inRun = true;
      lastTransform = across.m_nTransform;
      lastDx = across.m_dx;
      lastDy = across.m_dy;
      lastX = x;
      lastY = y;
    }
  }

  void AddSeed(int x, int y, POINT start)
  {
    std::uint64_t key = (std::uint64_t(static_cast<std::uint32_t>(y)) << 32) | static_cast<std::uint32_t>(x);
    if (m_seedKeys.Insert(key))
      m_pending.push_back(start);
  }

  // The newest waiting seed inside the bounding box found so far (edges
  // included), else the oldest: the region grows near what it has before it
  // wanders into far copies.
  bool NextSeed(POINT* seed)
  {
    if (m_pending.empty())
      return false;
    std::size_t pick = 0;
    if (m_bHasBox)
      for (std::size_t i = m_pending.size(); i-- > 0;)
      {
        const POINT& p = m_pending[i];
        if (p.x >= m_box.left && p.x <= m_box.right && p.y >= m_box.top && p.y <= m_box.bottom)
        {
          pick = i;
          break;
        }
      }
    *seed = m_pending[pick];
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(pick));
    return true;
  }

  // Carries the runs of the last fill back into the copy it went through;
  // mirrored copies give their ends right to left, which is put right.
  void Unmap(std::size_t from)
  {
    if (m_runs.size() == from)
      return;
    SCANRUN* runs = m_runs.data() + from;
    int n = static_cast<int>(m_runs.size() - from);
    m_mapper.UnmapRuns(m_image, runs, n);
    for (int i = 0; i < n; ++i)
    {
      SCANRUN& r = runs[i];
      if (r.x1 > r.x2)
        std::swap(r.x1, r.x2);
      if (!m_bHasBox)
      {
        m_box = {r.x1, r.y, r.x2, r.y};
        m_bHasBox = true;
      }
      else
      {
        m_box.left = std::min<LONG>(m_box.left, r.x1);
        m_box.right = std::max<LONG>(m_box.right, r.x2);
        m_box.top = std::min<LONG>(m_box.top, r.y);
        m_box.bottom = std::max<LONG>(m_box.bottom, r.y);
      }
    }
  }

  CTiledImage* m_image;
  Test m_test;
  std::vector<SCANRUN>& m_runs;
  int m_nCap;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bFull = false;
  bool m_bOverBudget = false;      // the plain fill stopped at its budget
  std::int64_t m_nPixelBudget = -1; // the pixels the plain fill may find, or -1
  std::int64_t m_nTracedPixels = 0;
  bool m_bHasBox = false;
  bool m_bAcross = false;
  CLineWindow<false> m_rows;
  CLineWindow<true> m_cols;
  CScanner<Test, false> m_rowScan;
  CScanner<Test, true> m_colScan;
  CRepeatMapper m_mapper; // the copy of the current fill
  CRunStarts m_rowStarts; // the runs of row fills (image rows)
  CRunStarts m_colStarts; // the runs of column fills (image columns)
  CKeySet m_seedKeys;     // image positions of every seed ever queued
  std::vector<POINT> m_pending;
  std::vector<PENDINGSPAN> m_spans;
  std::vector<BYTE> m_borderDone[4]; // border pixels already looked across, per side
};

// Rows first by counting, then each row by start: far fewer comparisons than
// one sort of everything. rows is the number of rows from top on.
template <class Less>
void SortByCounting(std::vector<SCANRUN>& runs, std::int64_t top, std::int64_t rows, Less byStart)
{
  std::vector<std::size_t> first(static_cast<std::size_t>(rows) + 1, 0);
  for (const SCANRUN& r : runs)
    ++first[static_cast<std::size_t>(r.y - top) + 1];
  for (std::size_t i = 1; i < first.size(); ++i)
    first[i] += first[i - 1];
  std::vector<SCANRUN> sorted(runs.size());
  std::vector<std::size_t> next(first.begin(), first.end() - 1);
  for (const SCANRUN& r : runs)
    sorted[next[static_cast<std::size_t>(r.y - top)]++] = r;
  for (std::size_t i = 0; i + 1 < first.size(); ++i)
    if (first[i + 1] - first[i] > 1)
      std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(first[i]),
                sorted.begin() + static_cast<std::ptrdiff_t>(first[i + 1]), byStart);
  runs.swap(sorted);
}

// Sorts the runs by row, then by start, turns the inclusive ends exclusive and
// joins runs of a row that meet end to end. Overlapping runs stay apart.
void SortRuns(std::vector<SCANRUN>& runs)
{
  auto byStart = [](const SCANRUN& a, const SCANRUN& b) { return CompareScanRuns(&a, &b) < 0; };
  if (runs.size() > 1)
  {
    auto [lowest, highest] = std::minmax_element(runs.begin(), runs.end(),
                                                 [](const SCANRUN& a, const SCANRUN& b) { return a.y < b.y; });
    const std::int64_t top = lowest->y;
    const std::int64_t rows = static_cast<std::int64_t>(highest->y) - top + 1;
    bool sorted = false;
    if (rows <= static_cast<std::int64_t>(runs.size()) * 4 + 4096)
      try
      {
        SortByCounting(runs, top, rows, byStart);
        sorted = true;
      }
      catch (const std::bad_alloc&) // the plain sort below needs no memory
      {
      }
    if (!sorted)
      std::sort(runs.begin(), runs.end(), byStart);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs.size(); ++i)
  {
    SCANRUN r = runs[i];
    r.x2 += 1;
    if (kept > 0 && runs[kept - 1].y == r.y && runs[kept - 1].x2 == r.x1)
      runs[kept - 1].x2 = r.x2;
    else
      runs[kept++] = r;
  }
  runs.resize(kept);
}

template <class Test>
bool TraceWith(Test test, CTiledImage* image, int x, int y, std::vector<SCANRUN>& runs, int cap, RECT* box)
{
  CTrace<Test> trace(image, test, runs, cap);
  bool complete = trace.Run(x, y);
  *box = trace.m_box;
  return complete;
}

} // namespace

CRegionTracer::CRegionTracer(int runCap)
{
  if (runCap >= 0)
    m_nRunCap = runCap;
  else
  {
    int screen = AppState().m_nScreenBufSize;
    m_nRunCap = screen > 0 ? screen / static_cast<int>(sizeof(SCANRUN)) : kDefaultRunCap;
  }
}

CRegionTracer::~CRegionTracer() = default;

int CRegionTracer::TraceSameColor(RECT* out, CTiledImage* image, int x, int y)
{
  return Run(out, image, x, y, ENTRY_SAME, nullptr, 0, 0);
}

int CRegionTracer::TraceToBoundary(RECT* out, CTiledImage* image, int x, int y, const DWORD* colours, int count)
{
  return Run(out, image, x, y, ENTRY_BOUNDARY, colours, count, 0);
}

int CRegionTracer::TraceByTolerance(RECT* out, CTiledImage* image, int x, int y, double tolerance)
{
  return Run(out, image, x, y, ENTRY_TOLERANCE, nullptr, 0, tolerance);
}

int CRegionTracer::Finish(int result)
{
  if (result == TRACE_EMPTY || result == TRACE_FAILED)
    m_runs.clear();
  m_pRunStart = m_runs.data();
  m_pRunEnd = m_runs.data() + m_runs.size();
  m_nResult = result;
  return result;
}

int CRegionTracer::Run(RECT* out, CTiledImage* image, int x, int y, int entry, const DWORD* colours, int count,
                       double tolerance)
{
  RECT empty = {0, 0, 0, 0};
  RECT scratch;
  if (!out)
    out = &scratch;
  *out = empty;
  m_runs.clear();
  m_strError.clear();
  try
  {
    if (!image || !image->m_bTilesAllocated || image->m_nWidth <= 0 || image->m_nHeight <= 0)
      return Finish(TRACE_EMPTY);
    int mx = x, my = y;
    if (image->MapRepeat(&mx, &my) == 4 || mx < 0 || my < 0 || mx >= image->m_nWidth || my >= image->m_nHeight)
      return Finish(TRACE_EMPTY);
    DWORD seed;
    image->GetPixelRaw(&seed, mx, my);

    const int bits = image->m_nBits;
    BYTE stop[256] = {};
    std::vector<DWORD> boundary;
    RECT box;
    bool complete;
    if (entry == ENTRY_SAME || (bits == 1 && entry == ENTRY_TOLERANCE))
    {
      if (bits == 24)
        complete = TraceWith(SameColor24{BYTE(seed), BYTE(seed >> 8), BYTE(seed >> 16)}, image, x, y, m_runs,
                             m_nRunCap, &box);
      else
        complete = TraceWith(SameByte{BYTE(seed)}, image, x, y, m_runs, m_nRunCap, &box);
    }
    else if (entry == ENTRY_BOUNDARY)
    {
      if (count < 0 || (count > 0 && !colours))
        return Finish(TRACE_EMPTY);
      if (bits == 1)
      {
        // The only boundary a 1-bit region can have is the other value.
        if (count != 1 || colours[0] > 1 || colours[0] == seed)
          return Finish(TRACE_EMPTY);
        complete = TraceWith(SameByte{BYTE(seed)}, image, x, y, m_runs, m_nRunCap, &box);
      }
      else if (bits == 8)
      {
        for (int i = 0; i < count; ++i)
        {
          if (colours[i] > 255 || colours[i] == seed)
            return Finish(TRACE_EMPTY);
          stop[colours[i]] = 1;
        }
        complete = TraceWith(StopTable{stop}, image, x, y, m_runs, m_nRunCap, &box);
      }
      else
      {
        boundary.reserve(count);
        for (int i = 0; i < count; ++i)
        {
          DWORD c = colours[i] & 0xFFFFFF;
          if (c == seed)
            return Finish(TRACE_EMPTY);
          boundary.push_back(c);
        }
        std::sort(boundary.begin(), boundary.end());
        complete = TraceWith(BoundaryList24{boundary.data(), boundary.data() + boundary.size()}, image, x, y,
                             m_runs, m_nRunCap, &box);
      }
    }
    else
    {
      const int limit = ToleranceLimit(tolerance);
      if (bits == 8)
      {
        const RGBQUAD& own = image->m_pPalette[seed & 0xFF];
        for (int i = 0; i < 256; ++i)
          stop[i] = SquaredDistance(image->m_pPalette[i], own) >= limit;
        complete = TraceWith(StopTable{stop}, image, x, y, m_runs, m_nRunCap, &box);
      }
      else
        complete = TraceWith(Tolerance24{int(seed & 0xFF), int((seed >> 8) & 0xFF), int((seed >> 16) & 0xFF), limit},
                             image, x, y, m_runs, m_nRunCap, &box);
    }

    SortRuns(m_runs);
    if (!m_runs.empty())
      *out = {box.left, box.top, box.right + 1, box.bottom + 1};
    return Finish(!complete ? TRACE_INCOMPLETE : m_runs.empty() ? TRACE_EMPTY : TRACE_COMPLETE);
  }
  catch (const CException& e)
  {
    m_strError = e.GetErrorMessage();
  }
  catch (int id)
  {
    m_strError = LoadString(id);
  }
  catch (const std::bad_alloc&)
  {
    m_strError = CMemoryException().GetErrorMessage();
  }
  catch (...)
  {
  }
  *out = empty;
  return Finish(TRACE_FAILED);
}
