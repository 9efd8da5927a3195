#include "adjust/MaskingRuns.h"

#include "imaging/AppState.h"
#include "imaging/DotShapes.h"
#include "imaging/RegionTracer.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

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

// Stamps the dot (value 0) centred on p of the plane when p lies inside r.
// The working image is not a layer: it is written directly, so the
// document's selection never clips it.
void Stamp(CTiledImage& work, const DOTSHAPE& dot, const RECT& r, long long px, long long py)
{
  if (px < r.left || px >= r.right || py < r.top || py >= r.bottom)
    return;
  const int c = static_cast<int>(px - r.left) - dot.nSize / 2;
  const int d = static_cast<int>(py - r.top) - dot.nSize / 2;
  for (int i = 0; i < dot.nSize; ++i)
    work.FillRowSpan(0, d + i, c + dot.offsets[i], dot.widths[i]);
}

// Stamps p and its copies one repeat step apart along the line's direction
// (step = the layer's width for a horizontal line, height for a vertical one)
// wherever they fall inside r: a boundary reaching more than one repeat
// beyond the line's ends still meets a closed line.
void StampRepeated(CTiledImage& work, const DOTSHAPE& dot, const RECT& r, long long px, long long py, int direction,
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
    CTiledImage work;
    work.Create(static_cast<int>(w), static_cast<int>(h), 1, 1);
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
      DWORD v = 0;
      work.GetPixelRaw(&v, static_cast<int>(sx), static_cast<int>(sy));
      if (v == 1)
      {
        found = true;
        break;
      }
      (horizontal ? sy : sx) += 1;
    }
    if (!found)
      return records;
    *seedFound = TRUE;

    RECT box;
    CRegionTracer first;
    const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    int result = first.TraceSameColor(&box, &work, x0, y0);
    if (result == TRACE_INCOMPLETE || result == TRACE_FAILED)
      throw CMemoryException();
    {
      CTimedProgressCtrl progress(first.GetRunCount(), nullptr);
      int position = 0;
      for (const SCANRUN* run = first.m_pRunStart; run < first.m_pRunEnd; ++run)
      {
        if (progress.Step(++position) == VK_ESCAPE)
          break;
        work.FillRowSpan(0, run->y, run->x1, run->x2 - run->x1);
      }
    }
    // The painted band and the stamped lines that bound it are now one region
    // of 0.
    CRegionTracer second;
    result = second.TraceSameColor(&box, &work, x0, y0);
    if (result == TRACE_INCOMPLETE || result == TRACE_FAILED)
      throw CMemoryException();
    records.reserve(static_cast<std::size_t>(second.GetRunCount()));
    for (const SCANRUN* run = second.m_pRunStart; run < second.m_pRunEnd; ++run)
      records.push_back(MakeMaskRun(std::min(run->x1, run->x2) + r.left, run->y + r.top, std::abs(run->x2 - run->x1)));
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
