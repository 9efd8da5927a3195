/*
 * Keeps an editable line as a point array with index segments over it, turns it into pixels,
 * derives a boundary from those pixels, and converts margin texts to pixels and back. Removing a
 * point lowers counts without shrinking the arrays, so PointCount, not the array size, tells which
 * points are in use. RasterizeMaskingLine reads the line through PointCount, which is 0 in state
 * -1, so a line must be given another state before it can be rasterized. Its pixels are what
 * SetBoundaryFromLine measures.
 */
#include "adjust/MaskingLine.h"

#include "imaging/PathRaster.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Exceptions.h"
#include "tools/common/CurveEntry.h"

#include <algorithm>
#include <charconv>
#include <new>

int MASKINGLINE::PointCount() const
{
  if (nState == -1 || nLastSegment < 0 || nLastSegment >= static_cast<int>(aSegments.size()))
    return 0;
  const LINESEGMENT& s = aSegments[nLastSegment];
  return std::clamp(s.nFirst + s.nCount, 0, static_cast<int>(aPoints.size()));
}

void MASKINGLINE::AddPoint(POINT p)
{
  if (nState == -1)
  {
    aPoints.assign(1, p);
    aSegments.assign(1, LINESEGMENT{0, 1});
    nLastSegment = 0;
    nState = 0;
    return;
  }
  LINESEGMENT& s = aSegments[nLastSegment];
  // This slot, index 3 for the segment {0, 3}, may still hold a removed point; that one is
  // overwritten, and the array grows only when the slot does not exist yet.
  const std::size_t at = static_cast<std::size_t>(s.nFirst + s.nCount);
  if (aPoints.size() <= at)
    aPoints.resize(at + 1);
  aPoints[at] = p;
  ++s.nCount;
  nState = 1;
}

BOOL MASKINGLINE::EndSegment()
{
  if (nState != 1)
    return FALSE;
  const LINESEGMENT& s = aSegments[nLastSegment];
  // {0, 3} is followed by {2, 1}: the joint point is stored once and belongs to both segments.
  const LINESEGMENT next{s.nFirst + s.nCount - 1, 1};
  ++nLastSegment;
  // Drops segments left behind by removals, so that the new one lands exactly at nLastSegment.
  aSegments.resize(static_cast<std::size_t>(nLastSegment));
  aSegments.push_back(next);
  nState = 2;
  return TRUE;
}

void MASKINGLINE::RemoveLastPoint()
{
  if (nState == -1)
    return;
  LINESEGMENT& s = aSegments[nLastSegment];
  if (s.nCount > 1)
    --s.nCount;
  else if (nLastSegment > 0)
  {
    // {0, 3}, {2, 1} becomes {0, 2}. Stepping back alone would keep the joint point, because the
    // earlier segment still ends with it.
    --nLastSegment;
    LINESEGMENT& prev = aSegments[nLastSegment];
    if (prev.nCount > 1)
      --prev.nCount;
  }
  else
    nState = -1;
}

std::vector<POINT> RasterizeMaskingLine(const MASKINGLINE& line, int direction, int width, int height)
{
  std::vector<POINT> pixels;
  const int n = line.PointCount();
  if (n < 1)
    return pixels;
  try
  {
    // The closing segment from the last point to the end point joins the
    // segments as one more of them.
    std::vector<POINT> points(line.aPoints.begin(), line.aPoints.begin() + n);
    POINT end = points[0];
    if (direction == MASKING_HORIZONTAL)
      end.x += width;
    else
      end.y += height;
    points.push_back(end);
    std::vector<LINESEGMENT> segments(line.aSegments.begin(), line.aSegments.begin() + line.nLastSegment + 1);
    // With n = 4 the end point sits at index 4 and this segment is {3, 2}. A line of one point
    // gets {0, 2}, a straight line across the whole repeat.
    segments.push_back({n - 1, 2});

    CPathRaster raster;
    std::vector<POINT> buf;
    std::vector<POINT> pts;
    for (const LINESEGMENT& s : segments)
    {
      if (s.nCount < 1 || s.nFirst < 0 || s.nFirst + s.nCount > static_cast<int>(points.size()))
        continue;
      int r = TR_SUCCESS;
      r = RasterIntoBuffer(buf, [&](POINT* out, int cap) {
        // Refilled on each call, because the rasterizer gets writable points and a writable count
        // and a further attempt must start from the original ones.
        pts.assign(points.begin() + s.nFirst, points.begin() + s.nFirst + s.nCount);
        int count = s.nCount;
        return raster.RasterizeThroughPoints(pts.data(), &count, FALSE, out, cap);
      });
      if (r == TR_BUFFER_FULL)
        throw CMemoryException();
      // A segment that fails for another reason is left out, and the others still give their
      // pixels.
      if (r != TR_SUCCESS)
        continue;
      const POINT* out = static_cast<const POINT*>(raster.m_pOut);
      pixels.insert(pixels.end(), out, out + raster.m_nOut);
    }
  }
  catch (const std::bad_alloc&)
  {
    throw CMemoryException();
  }
  return pixels;
}

void SetBoundaryFromLine(RECT& boundary, const std::vector<POINT>& pixels, int direction, int width, int height,
                         int margin)
{
  if (pixels.empty())
    return;
  // 64-bit sums, then clamped: a margin typed as a huge number must not wrap
  // the rectangle round.
  auto clampInt = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, -0x3FFFFFFF, 0x3FFFFFFF)); };
  if (direction == MASKING_HORIZONTAL)
  {
    // Pixels from y 10 to 30 with height 100 and margin 5 give top 5 and bottom 135. The clamp
    // limits are about half the int range, so bottom minus top fits an int too.
    auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end(), [](POINT a, POINT b) { return a.y < b.y; });
    boundary.top = clampInt(static_cast<long long>(lo->y) - margin);
    boundary.bottom = clampInt(static_cast<long long>(hi->y) + height + margin);
  }
  else
  {
    auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end(), [](POINT a, POINT b) { return a.x < b.x; });
    boundary.left = clampInt(static_cast<long long>(lo->x) - margin);
    boundary.right = clampInt(static_cast<long long>(hi->x) + width + margin);
  }
}

namespace
{
constexpr double kInchPerMm = 0.03937007874015748;
constexpr double kInchPerCm = 0.39370078740157477;

// from_chars skips neither blanks nor a plus sign, so both are stepped over first. Text after the
// number is ignored: "2.5 mm" gives 2.5. The decimal sign is a point in every locale.
double LeadingNumber(const std::string& text)
{
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t'))
    ++p;
  if (p < end && *p == '+')
    ++p;
  double v = 0;
  if (std::from_chars(p, end, v).ec != std::errc())
    return 0;
  return v;
}

// The integer part of x + 0.5, held inside int.
int RoundHalfUp(double x)
{
  x = std::clamp(x + 0.5, -2147483647.0, 2147483647.0);
  return static_cast<int>(x);
}
} // namespace

// 2.0 mm at 300 dpi is 2 * 300 * 0.03937 = 23.62, so 24 pixels.
int MarginToPixels(const std::string& text, int unit, int dpi)
{
  const double v = LeadingNumber(text);
  switch (unit)
  {
  case 1: return RoundHalfUp(v * dpi * kInchPerMm);
  case 2: return RoundHalfUp(v * dpi * kInchPerCm);
  case 3: return RoundHalfUp(v * dpi);
  default: return RoundHalfUp(v);
  }
}

std::string MarginText(int pixels, int unit, int dpi)
{
  // A dpi of zero or less counts as 1, which keeps the divisions below defined.
  const double d = dpi > 0 ? dpi : 1;
  switch (unit)
  {
  case 1: return CLocaleFormat("%0.3f", pixels / d * 25.4);
  case 2: return CLocaleFormat("%0.4f", pixels / d * 2.54);
  case 3: return CLocaleFormat("%0.5f", pixels / d);
  default: return CLocaleFormat("%0.2f", static_cast<double>(pixels));
  }
}
