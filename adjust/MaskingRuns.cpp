#include "adjust/MaskingRuns.h"

#include "imaging/AppState.h"
#include "imaging/DotShapes.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

namespace
{
// The largest working image a build makes, in pixels (1 bit each): beyond it
// the build fails as out of memory instead of asking the tile store for more
// than it can page.
constexpr std::int64_t kMaxWorkingPixels = std::int64_t{1} << 34;

// The pen's dot as spans {offset, width} from the dot's top-left corner; the
// pen tip's shape as the paint context stamps it.
struct DOTSHAPE
{
  int nSize = 0;
  std::vector<int> offsets, widths;
};

DOTSHAPE MakeDot(int size)
{
  DOTSHAPE dot;
  if (size <= 0)
    return dot;
  dot.nSize = size;
  dot.offsets.assign(static_cast<std::size_t>(size), 0);
  dot.widths.assign(static_cast<std::size_t>(size), size);
  if (!AppState().m_bSquareTip)
    GetRoundDotRows(size, dot.offsets.data(), dot.widths.data());
  return dot;
}

// A 1-bit working plane as large as the boundary: pixel x of row y is bit
// x mod 64 of word x / 64 of the row; the bits after the row's end stay 0,
// so no run reaches past it. Plain words rather than a tiled image: the
// build stamps, searches and fills it many times over, word by word.
class CBitPlane
{
public:
  CBitPlane(int width, int height)
    : m_nWidth(width), m_nHeight(height), m_nWords((static_cast<std::size_t>(width) + 63) / 64),
      m_bits(m_nWords * static_cast<std::size_t>(height), ~std::uint64_t{0})
  {
    if (const int tail = width % 64)
      for (int y = 0; y < height; ++y)
        Row(y)[m_nWords - 1] = (std::uint64_t{1} << tail) - 1;
  }

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  std::uint64_t* Row(int y) { return m_bits.data() + m_nWords * static_cast<std::size_t>(y); }
  bool Get(int x, int y) { return (Row(y)[x >> 6] >> (x & 63)) & 1; }

  // Sets or clears [x0, x1) of row y; 0 <= x0 <= x1 <= width.
  void Span(int y, int x0, int x1, bool value)
  {
    if (x0 >= x1)
      return;
    std::uint64_t* row = Row(y);
    const int k0 = x0 >> 6, k1 = (x1 - 1) >> 6;
    const std::uint64_t first = ~std::uint64_t{0} << (x0 & 63);
    const std::uint64_t last = ~std::uint64_t{0} >> (63 - ((x1 - 1) & 63));
    auto put = [&](int k, std::uint64_t m) { row[k] = value ? row[k] | m : row[k] & ~m; };
    if (k0 == k1)
    {
      put(k0, first & last);
      return;
    }
    put(k0, first);
    std::fill(row + k0 + 1, row + k1, value ? ~std::uint64_t{0} : 0);
    put(k1, last);
  }

  // Every pixel of the row flipped (the bits after its end stay 0).
  void Invert()
  {
    for (int y = 0; y < m_nHeight; ++y)
    {
      std::uint64_t* row = Row(y);
      for (std::size_t k = 0; k < m_nWords; ++k)
        row[k] = ~row[k];
      if (const int tail = m_nWidth % 64)
        row[m_nWords - 1] &= (std::uint64_t{1} << tail) - 1;
    }
  }

  // The first set pixel in [x, end) of row y, or -1.
  int FindSet(int y, int x, int end)
  {
    const std::uint64_t* row = Row(y);
    while (x < end)
    {
      const std::uint64_t w = row[x >> 6] >> (x & 63);
      if (w)
      {
        const int p = x + std::countr_zero(w);
        return p < end ? p : -1;
      }
      x = (x | 63) + 1;
    }
    return -1;
  }

  // From a set pixel x: the end (exclusive) of its run of set pixels.
  int RunEnd(int y, int x)
  {
    const std::uint64_t* row = Row(y);
    for (;;)
    {
      const std::uint64_t w = ~row[x >> 6] >> (x & 63);
      if (w)
        return x + std::countr_zero(w);
      x = (x | 63) + 1;
      if (x >= m_nWidth)
        return m_nWidth;
    }
  }

  // From a set pixel x: the first pixel of its run of set pixels.
  int RunStart(int y, int x)
  {
    const std::uint64_t* row = Row(y);
    for (;;)
    {
      const int b = x & 63;
      // The clear pixels at or before x in its word, top bit first.
      const std::uint64_t w = ~row[x >> 6] << (63 - b);
      if (w)
        return x - std::countl_zero(w) + 1;
      x -= b;
      if (x == 0)
        return 0;
      --x;
    }
  }

private:
  int m_nWidth, m_nHeight;
  std::size_t m_nWords;
  std::vector<std::uint64_t> m_bits;
};

// The 4-connected region of set pixels around the set pixel (x, y), cleared
// as it is found, as runs {y, x1, x2 exclusive} sorted by row and then by x,
// each run as long as it goes: the runs and order a trace of the same region
// gives. False when the region has more than cap runs (a trace's cap); the
// runs are then not complete.
bool FillRegion(CBitPlane& plane, int x, int y, int cap, std::vector<SCANRUN>& runs)
{
  struct PENDING
  {
    int y, lo, hi;
  };
  std::vector<PENDING> pending;
  // Records a run and queues the rows above and below it; false at the cap.
  auto take = [&](int row, int s, int e) {
    if (runs.size() >= static_cast<std::size_t>(std::max(cap, 0)))
      return false;
    plane.Span(row, s, e, false);
    runs.push_back({row, s, e});
    if (row > 0)
      pending.push_back({row - 1, s, e});
    if (row + 1 < plane.Height())
      pending.push_back({row + 1, s, e});
    return true;
  };
  runs.clear();
  if (!take(y, plane.RunStart(y, x), plane.RunEnd(y, x)))
    return false;
  while (!pending.empty())
  {
    const PENDING p = pending.back();
    pending.pop_back();
    // A run found at the span's first pixel may reach back before it; one
    // found later starts where it is found (the pixel before is clear).
    for (int at = plane.FindSet(p.y, p.lo, p.hi); at >= 0; at = plane.FindSet(p.y, at, p.hi))
    {
      const int e = plane.RunEnd(p.y, at);
      if (!take(p.y, at == p.lo ? plane.RunStart(p.y, at) : at, e))
        return false;
      at = e;
    }
  }
  std::sort(runs.begin(), runs.end(), [](const SCANRUN& a, const SCANRUN& b) {
    return a.y != b.y ? a.y < b.y : a.x1 < b.x1;
  });
  return true;
}

// Stamps the dot (value 0) centred on p of the plane when p lies inside r,
// cut to the plane. The working plane is not a layer, so the document's
// selection never clips it.
void Stamp(CBitPlane& work, const DOTSHAPE& dot, const RECT& r, long long px, long long py)
{
  if (px < r.left || px >= r.right || py < r.top || py >= r.bottom)
    return;
  const long long c = px - r.left - dot.nSize / 2;
  const long long d = py - r.top - dot.nSize / 2;
  for (int i = 0; i < dot.nSize; ++i)
  {
    const long long y = d + i;
    const long long x0 = std::max<long long>(c + dot.offsets[i], 0);
    const long long x1 = std::min<long long>(c + dot.offsets[i] + dot.widths[i], work.Width());
    if (y >= 0 && y < work.Height() && x0 < x1)
      work.Span(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), false);
  }
}

// Stamps p and its copies one repeat step apart along the line's direction
// (step = the layer's width for a horizontal line, height for a vertical one)
// wherever they fall inside r: a boundary reaching more than one repeat
// beyond the line's ends still meets a closed line.
void StampRepeated(CBitPlane& work, const DOTSHAPE& dot, const RECT& r, long long px, long long py, int direction,
                   int step)
{
  if (step <= 0)
  {
    Stamp(work, dot, r, px, py);
    return;
  }
  const long long at = direction == MASKING_HORIZONTAL ? px : py;
  const long long lo = direction == MASKING_HORIZONTAL ? r.left : r.top;
  const long long hi = direction == MASKING_HORIZONTAL ? r.right : r.bottom;
  // The first copy at or after lo, then every step up to hi.
  const long long diff = lo - at;
  const long long k = diff >= 0 ? (diff + step - 1) / step : -(-diff / step);
  for (long long v = at + k * step; v < hi; v += step)
  {
    if (direction == MASKING_HORIZONTAL)
      Stamp(work, dot, r, v, py);
    else
      Stamp(work, dot, r, px, v);
  }
}
} // namespace

std::vector<SCANRUN> BuildMaskRuns(const std::vector<POINT>& pixels, const MASKBUILD& b, BOOL* seedFound)
{
  *seedFound = FALSE;
  std::vector<SCANRUN> records;
  if (pixels.empty())
    return records;
  const RECT r{b.rcBoundary.left, b.rcBoundary.top, b.rcBoundary.right + 1, b.rcBoundary.bottom + 1};
  const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left;
  const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top;
  if (w <= 0 || h <= 0)
    return records;
  if (w > INT_MAX || h > INT_MAX || w * h > kMaxWorkingPixels)
    throw CMemoryException();
  const bool horizontal = b.nDirection == MASKING_HORIZONTAL;
  try
  {
    CBitPlane work(static_cast<int>(w), static_cast<int>(h));
    const DOTSHAPE dot = MakeDot(b.nPenWidth);
    const int step = horizontal ? b.nWidth : b.nHeight;
    long long drop = 0;
    POINT seed = pixels[0];
    {
      CTimedProgressCtrl progress(static_cast<int>(std::min<std::size_t>(pixels.size(), INT_MAX)), nullptr);
      if (horizontal && b.nRepeatType == 1 && b.nDropNum != b.nDropDen && b.nDropDen != 0)
        drop = static_cast<long long>(b.nDropNum) * b.nWidth / b.nDropDen;
      if (!horizontal && b.nRepeatType == 2 && b.nDropNum != b.nDropDen && b.nDropDen != 0)
        drop = static_cast<long long>(b.nDropNum) * b.nHeight / b.nDropDen;
      int position = 0;
      for (const POINT& p : pixels)
      {
        progress.Step(++position);
        StampRepeated(work, dot, r, p.x, p.y, b.nDirection, step);
        if (horizontal)
          StampRepeated(work, dot, r, p.x + drop, static_cast<long long>(p.y) + b.nHeight, b.nDirection, step);
        else
          StampRepeated(work, dot, r, static_cast<long long>(p.x) + b.nWidth, p.y + drop, b.nDirection, step);
        if (horizontal ? p.y > seed.y : p.x > seed.x)
          seed = p;
      }
    }

    // Down (right) from the line's lowest (rightmost) point to the first
    // pixel still 1: inside the band.
    long long sx = static_cast<long long>(seed.x) - r.left, sy = static_cast<long long>(seed.y) - r.top;
    bool found = false;
    while (sx >= 0 && sy >= 0 && sx < w && sy < h)
    {
      if (work.Get(static_cast<int>(sx), static_cast<int>(sy)))
      {
        found = true;
        break;
      }
      (horizontal ? sy : sx) += 1;
    }
    if (!found)
      return records;
    *seedFound = TRUE;

    // The band is the region of 1 around the seed. Finding it paints it 0;
    // the progress then goes over its runs in order, and Esc puts back the
    // runs not reached yet, so the band is painted only up to there.
    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    const int cap = CRegionTracer().m_nRunCap;
    std::vector<SCANRUN> runs;
    if (!FillRegion(work, x0, y0, cap, runs))
      throw CMemoryException();
    {
      CTimedProgressCtrl progress(static_cast<int>(runs.size()), nullptr);
      for (std::size_t i = 0; i < runs.size(); ++i)
        if (progress.Step(static_cast<int>(i) + 1) == VK_ESCAPE)
        {
          for (std::size_t j = i; j < runs.size(); ++j)
            work.Span(runs[j].y, runs[j].x1, runs[j].x2, true);
          break;
        }
    }
    // The painted band and the stamped lines that bound it are now one region
    // of 0 around the seed (of 1 when Esc came before the seed's run was
    // painted): the region of the seed's value is the result.
    if (!work.Get(x0, y0))
      work.Invert();
    if (!FillRegion(work, x0, y0, cap, runs))
      throw CMemoryException();
    records.reserve(runs.size());
    for (const SCANRUN& run : runs)
      records.push_back(MakeMaskRun(run.x1 + r.left, run.y + r.top, run.x2 - run.x1));
  }
  catch (const std::bad_alloc&)
  {
    throw CMemoryException();
  }
  return records;
}

void SetMaskRuns(CTiledImage* layer, int list, const std::vector<SCANRUN>& runs)
{
  std::unique_ptr<SCANRUN[]> copy;
  if (!runs.empty())
  {
    try
    {
      copy = std::make_unique<SCANRUN[]>(runs.size());
    }
    catch (const std::bad_alloc&)
    {
      throw CMemoryException();
    }
    std::copy(runs.begin(), runs.end(), copy.get());
  }
  layer->m_pMaskRuns[list] = std::move(copy);
  layer->m_nMaskRuns[list] = static_cast<int>(runs.size());
  layer->m_bModified = TRUE;
}

void DeleteMaskRuns(CTiledImage* layer, int list)
{
  if (layer->m_pMaskRuns[list])
    layer->m_bModified = TRUE;
  layer->m_pMaskRuns[list].reset();
  layer->m_nMaskRuns[list] = 0;
}

void CopyMaskRuns(CTiledImage* target, const CTiledImage* source, int list)
{
  target->m_pMaskRuns[list].reset();
  target->m_nMaskRuns[list] = 0;
  target->m_bModified = TRUE;
  const int n = source->m_pMaskRuns[list] ? source->m_nMaskRuns[list] : 0;
  if (n <= 0)
    return;
  try
  {
    target->m_pMaskRuns[list] = std::make_unique<SCANRUN[]>(static_cast<std::size_t>(n));
  }
  catch (const std::bad_alloc&)
  {
    throw CMemoryException();
  }
  std::copy(source->m_pMaskRuns[list].get(), source->m_pMaskRuns[list].get() + n, target->m_pMaskRuns[list].get());
  target->m_nMaskRuns[list] = n;
}

RECT BoundaryFromMaskRuns(const CTiledImage* layer)
{
  RECT rc{0, 0, layer->m_nWidth - 1, layer->m_nHeight - 1};
  const SCANRUN* hor = layer->m_pMaskRuns[0].get();
  const int nh = hor ? layer->m_nMaskRuns[0] : 0;
  if (nh > 0)
  {
    long long left = LLONG_MAX, right = LLONG_MIN;
    for (int i = 0; i < nh; ++i)
    {
      left = std::min<long long>(left, MaskRunX(hor[i]));
      right = std::max<long long>(right, static_cast<long long>(MaskRunX(hor[i])) + MaskRunLength(hor[i]));
    }
    rc.left = static_cast<LONG>(left);
    rc.right = static_cast<LONG>(std::clamp<long long>(right - 1, INT_MIN, INT_MAX));
  }
  const SCANRUN* ver = layer->m_pMaskRuns[1].get();
  const int nv = ver ? layer->m_nMaskRuns[1] : 0;
  if (nv > 0)
  {
    rc.top = MaskRunY(ver[0]);
    rc.bottom = MaskRunY(ver[nv - 1]);
  }
  return rc;
}
