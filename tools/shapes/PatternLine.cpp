#include "tools/shapes/PatternLine.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"
#include "platform/core/TimedProgress.h"
#include "tools/common/CurveEntry.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kEscKey = 27;
constexpr LONG kFarPoint = 16384;

struct COPY
{
  PATTERNPLACE place;
  std::vector<POINT> pixels; // drawn patterns: the pixels the pen stamps
  RECT box;                  // the pixels the copy may change, right and bottom exclusive
};

RECT Grow(RECT a, LONG x, LONG y, int reach)
{
  return {std::min<LONG>(a.left, x - reach), std::min<LONG>(a.top, y - reach), std::max<LONG>(a.right, x + reach + 1),
          std::max<LONG>(a.bottom, y + reach + 1)};
}

constexpr RECT kEmpty = {INT_MAX / 2, INT_MAX / 2, INT_MIN / 2, INT_MIN / 2};

// (x, y) of the pattern turned and scaled about the base point onto p.
DPOINT Place(double px, double py, const PATTERNSOURCE& pattern, const PATTERNPLACE& at, POINT p)
{
  const double u = (px - pattern.ptBase.x) * at.dScale, v = (py - pattern.ptBase.y) * at.dScale;
  return {std::cos(at.dAngle) * u - std::sin(at.dAngle) * v + p.x, std::sin(at.dAngle) * u + std::cos(at.dAngle) * v + p.y};
}

// The pen's pixels of one drawn copy.
std::vector<POINT> DrawnCopy(const PATTERNSOURCE& pattern, const PATTERNPLACE& at, POINT p)
{
  std::vector<POINT> out;
  const int strokes = CountValidStrokes(pattern.pStrokes, std::clamp(pattern.nStrokes, 0, kPatternMaxStrokes) + 1,
                                        pattern.nPoints);
  std::vector<DPOINT> pts;
  std::vector<POINT> buf;
  for (int k = 0; k < strokes; ++k)
  {
    const PATTERNSTROKE& s = pattern.pStrokes[k];
    if (s.nCount == 0)
      continue; // an empty stroke (or the open one at the end) draws nothing
    // A point far outside any editor (only a damaged pattern file holds one)
    // would make a line of millions of pixels in every copy: the stroke is
    // skipped as one that cannot be rasterised.
    if (std::any_of(pattern.pPoints + s.nStart, pattern.pPoints + s.nStart + s.nCount, [](const POINT& q) {
          return q.x < -kFarPoint || q.x > kFarPoint || q.y < -kFarPoint || q.y > kFarPoint;
        }))
      continue;
    pts.clear();
    for (int i = s.nStart; i < s.nStart + s.nCount; ++i)
      pts.push_back(Place(pattern.pPoints[i].x, pattern.pPoints[i].y, pattern, at, p));
    CPathRaster raster;
    int n = static_cast<int>(pts.size());
    const std::vector<DPOINT> in = pts;
    const int r = RasterIntoBuffer(buf, [&](POINT* o, int cap) {
      pts = in;
      n = static_cast<int>(in.size());
      return pattern.nKind == 1 ? raster.RasterizePolylineF(pts.data(), n, o, cap)
                                : raster.RasterizeThroughPointsF(pts.data(), &n, FALSE, o, cap);
    });
    if (r != TR_SUCCESS || raster.m_nOut <= 0)
      continue; // a stroke that cannot be rasterised is skipped
    const POINT* q = static_cast<const POINT*>(raster.m_pOut);
    out.insert(out.end(), q, q + raster.m_nOut);
  }
  return out;
}

// The colour a source pixel paints with on the layer: its own value on a
// layer of its depth and palette, else its colour (the nearest palette entry
// on an indexed layer).
class CSourceColour
{
public:
  CSourceColour(CTiledImage& source, const CTiledImage& layer) : m_source(source), m_layer(layer)
  {
    m_bSame = source.m_nBits == layer.m_nBits &&
              (layer.m_nBits == 24 || std::equal(source.m_pPalette, source.m_pPalette + 256, layer.m_pPalette,
                                                 [](const RGBQUAD& a, const RGBQUAD& b) {
                                                   return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen &&
                                                          a.rgbBlue == b.rgbBlue;
                                                 }));
  }
  int Of(DWORD value)
  {
    if (m_bSame)
      return static_cast<int>(value);
    DWORD rgb = value; // COLORREF
    if (m_source.m_nBits != 24)
    {
      const RGBQUAD& q = m_source.m_pPalette[value & 0xFF];
      rgb = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (m_layer.m_nBits == 24)
      return static_cast<int>(rgb);
    const int entries = m_layer.m_nBits == 1 ? 2 : 256;
    int best = 0;
    long bestD = LONG_MAX;
    for (int i = 0; i < entries; ++i)
    {
      const RGBQUAD& q = m_layer.m_pPalette[i];
      const long dr = static_cast<long>(GetRValue(rgb)) - q.rgbRed, dg = static_cast<long>(GetGValue(rgb)) - q.rgbGreen,
                 db = static_cast<long>(GetBValue(rgb)) - q.rgbBlue;
      const long d = dr * dr + dg * dg + db * db;
      if (d < bestD)
        bestD = d, best = i;
    }
    return best;
  }

private:
  CTiledImage& m_source;
  const CTiledImage& m_layer;
  BOOL m_bSame = FALSE;
};

// The colour rule: TRUE where the source pixel is copied.
std::vector<BYTE> ColourMask(const PATTERNIMAGE& image, int w, int h)
{
  const BOOL include = image.bSelectColor && image.nInclude == 0;
  std::vector<BYTE> mask(static_cast<std::size_t>(w) * h, include ? 0 : 1);
  if (!image.bSelectColor)
    return mask;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      DWORD v = 0;
      if (image.pSource->GetPixel(x, y, &v) != 0)
        continue;
      if (std::find(image.colors.begin(), image.colors.end(), v) != image.colors.end())
        mask[static_cast<std::size_t>(y) * w + x] = include ? 1 : 0;
    }
  return mask;
}
} // namespace

std::vector<PATTERNPLACE> PlanPatternLine(const POINT* pixels, int n, const PATTERNLINE& line)
{
  std::vector<PATTERNPLACE> out;
  if (n <= 0)
    return out;
  const int steps = std::max(1, 2 * n / std::max(1, line.nStep1 + line.nStep2));
  const double ds = static_cast<double>(line.nStep2 - line.nStep1) / steps;
  const double dp = static_cast<double>(line.nSize2 - line.nSize1) / steps;
  const double da = static_cast<double>(line.nAngle2 - line.nAngle1) / steps;
  for (int k = 0; k <= steps; ++k)
  {
    const double at = static_cast<double>(k) * line.nStep1 + std::trunc(static_cast<double>(k) * (k - 1) / 2 * ds);
    if (at >= n || at < 0)
      break;
    const int i = static_cast<int>(at);
    const int b = k == 0 ? 0 : std::max(i - 3, 0);
    const int c = std::min(k == 0 ? 3 : k == steps ? i : i + 3, n - 1);
    const double d = std::atan2(pixels[c].y - pixels[b].y, pixels[c].x - pixels[b].x);
    const int j = static_cast<int>(out.size());
    out.push_back({i, (line.nSize1 + j * dp) * 0.01, (line.nAngle1 + j * da) * kPi / 180 + d});
  }
  return out;
}

BOOL StampPatternAlongCurve(CTiledImage& layer, const POINT* points, int count, const PATTERNLINE& line,
                            const PATTERNSOURCE& pattern, int penWidth, CLiveStep* step)
{
  if (count < 2)
    return FALSE;
  const PATTERNIMAGE* image = pattern.nKind == 0 ? pattern.pImage : nullptr;
  if (pattern.nKind == 0 ? !image || !image->pSource : pattern.nPoints <= 0 || !pattern.pPoints || !pattern.pStrokes)
    return FALSE;
  std::vector<POINT> ctrl(points, points + count), buf;
  CPathRaster raster;
  int n = count;
  const int r = RasterIntoBuffer(buf, [&](POINT* o, int cap) {
    std::copy(points, points + count, ctrl.begin());
    n = count;
    return raster.RasterizeThroughPoints(ctrl.data(), &n, FALSE, o, cap);
  });
  if (r != TR_SUCCESS || raster.m_nOut <= 0)
    return FALSE;
  const std::vector<POINT> pixels(static_cast<const POINT*>(raster.m_pOut),
                                  static_cast<const POINT*>(raster.m_pOut) + raster.m_nOut);
  const int np = static_cast<int>(pixels.size());

  // Every copy is laid out before the save, so the area holds all of them.
  const int pen = std::max(1, penWidth);
  const int penReach = pen / 2 + 2;
  const int w = image ? image->pSource->m_nWidth : 0, h = image ? image->pSource->m_nHeight : 0;
  std::vector<COPY> copies;
  RECT all = kEmpty;
  for (const PATTERNPLACE& at : PlanPatternLine(pixels.data(), np, line))
  {
    COPY c{at, {}, kEmpty};
    const POINT p = pixels[static_cast<std::size_t>(at.nIndex)];
    if (image)
    {
      for (const DPOINT corner : {DPOINT{0, 0}, DPOINT{static_cast<double>(w), 0}, DPOINT{static_cast<double>(w), static_cast<double>(h)},
                                  DPOINT{0, static_cast<double>(h)}})
      {
        const DPOINT q = Place(corner.x, corner.y, pattern, at, p);
        c.box = Grow(c.box, static_cast<LONG>(std::floor(q.x)), static_cast<LONG>(std::floor(q.y)), 1);
      }
    }
    else
    {
      c.pixels = DrawnCopy(pattern, at, p);
      for (const POINT& q : c.pixels)
        c.box = Grow(c.box, q.x, q.y, penReach);
    }
    if (c.box.left < c.box.right)
      all = {std::min(all.left, c.box.left), std::min(all.top, c.box.top), std::max(all.right, c.box.right),
             std::max(all.bottom, c.box.bottom)};
    copies.push_back(std::move(c));
  }
  if (line.bBasicLine)
    for (const POINT& q : pixels)
      all = Grow(all, q.x, q.y, penReach);
  if (all.left >= all.right)
    return FALSE;

  CLiveStep own;
  CLiveStep& live = step ? *step : own;
  live.Begin();
  AppState().m_undo.SaveRectLTRB(all.left, all.top, all.right, all.bottom);
  if (!live.End())
    return FALSE;

  if (line.bBasicLine)
  {
    const int back = BackgroundOf(layer);
    for (const POINT& q : pixels)
      g_paintContext.DrawDotAt(&layer, back, q.x, q.y, pen);
  }
  const int fore = ForegroundOf(layer);
  // The source in the layer's depth, read once, and which of its pixels the
  // colour rule lets through.
  const int bpp = layer.m_nBits == 24 ? 3 : 1;
  std::vector<BYTE> take, converted;
  if (image)
  {
    take = ColourMask(*image, w, h);
    converted.resize(static_cast<std::size_t>(w) * h * bpp + 1); // a spare byte for four-byte reads
    CSourceColour colour(*image->pSource, layer);
    const int sbpp = image->pSource->m_nBits == 24 ? 3 : 1;
    std::vector<BYTE> src(static_cast<std::size_t>(w) * sbpp);
    for (int y = 0; y < h; ++y)
    {
      image->pSource->GetRow(0, y, w, src.data(), -1);
      for (int x = 0; x < w; ++x)
      {
        const BYTE* q = src.data() + static_cast<std::size_t>(x) * sbpp;
        const int value = colour.Of(sbpp == 3 ? RGB(q[2], q[1], q[0]) : q[0]);
        BYTE* out = converted.data() + (static_cast<std::size_t>(y) * w + x) * bpp;
        if (bpp == 3)
          out[0] = GetBValue(value), out[1] = GetGValue(value), out[2] = GetRValue(value);
        else
          out[0] = static_cast<BYTE>(value);
      }
    }
  }
  CTimedProgressCtrl progress(static_cast<int>(copies.size()), "     ");
  for (std::size_t j = 0; j < copies.size(); ++j)
  {
    const COPY& c = copies[j];
    const POINT p = pixels[static_cast<std::size_t>(c.place.nIndex)];
    if (!image)
      for (const POINT& q : c.pixels)
        g_paintContext.DrawDotAt(&layer, fore, q.x, q.y, pen);
    else if (c.place.dScale != 0 && c.box.left < c.box.right)
    {
      // The copy's pixels map back into the source through the inverse turn,
      // truncated; the selection is off while a copy is painted.
      const BOOL region = g_paintContext.SetRegionValid(FALSE);
      const double ca = std::cos(-c.place.dAngle), sa = std::sin(-c.place.dAngle);
      const double stepX = ca / c.place.dScale, stepY = sa / c.place.dScale;
      const std::size_t boxWidth = static_cast<std::size_t>(c.box.right - c.box.left);
      std::vector<BYTE> row(boxWidth * bpp + 1);
      std::vector<int> sxs(boxWidth), sys(boxWidth);
      const bool every = !image->bSelectColor;
      for (LONG y = c.box.top; y < c.box.bottom; ++y)
      {
        // Runs of copied pixels go to the layer as spans.
        LONG runStart = -1;
        const auto flush = [&](LONG end) {
          if (runStart >= 0)
            g_paintContext.PutSpanMasked(&layer, runStart, y, end - runStart,
                                         row.data() + static_cast<std::size_t>(runStart - c.box.left) * bpp);
          runStart = -1;
        };
        // The inverse map is linear along the row.
        const double dx0 = c.box.left - p.x, dy = y - p.y;
        const double sx0 = (ca * dx0 - sa * dy) / c.place.dScale + pattern.ptBase.x;
        const double sy0 = (sa * dx0 + ca * dy) / c.place.dScale + pattern.ptBase.y;
        // The pixels whose source lies inside form one stretch of the row
        // (the map is linear and rounding keeps it monotonic): found from
        // the line's crossings, widened, then trimmed with the exact test.
        const long width = c.box.right - c.box.left;
        const auto inside = [&](long k) {
          const double sx = sx0 + static_cast<double>(k) * stepX, sy = sy0 + static_cast<double>(k) * stepY;
          return sx > -1 && sx < w && sy > -1 && sy < h;
        };
        double lo = 0, hi = static_cast<double>(width);
        const auto clip = [&](double start, double delta, double high) {
          if (delta == 0)
          {
            if (!(start > -1 && start < high))
              hi = lo - 1;
            return;
          }
          const double a = (-1 - start) / delta, b = (high - start) / delta;
          lo = std::max(lo, std::min(a, b));
          hi = std::min(hi, std::max(a, b));
        };
        clip(sx0, stepX, w);
        clip(sy0, stepY, h);
        if (!(hi >= lo))
          continue;
        long k0 = std::clamp(static_cast<long>(std::floor(lo)) - 2, 0L, width);
        long k1 = std::clamp(static_cast<long>(std::ceil(hi)) + 3, 0L, width);
        while (k0 < k1 && !inside(k0))
          ++k0;
        while (k1 > k0 && !inside(k1 - 1))
          --k1;
        const int first = static_cast<int>(k0), span = static_cast<int>(k1 - k0);
        BYTE* const out = row.data() + static_cast<std::size_t>(k0) * bpp;
        if (every && stepY == 0 && stepX == 1 && sx0 == std::floor(sx0))
        {
          // An unturned copy at full size: sy is the same for the whole row
          // and sx0 + k is exact, so the source pixels are one stretch.
          const std::size_t at = static_cast<std::size_t>(static_cast<int>(sy0)) * w +
                                 static_cast<std::size_t>(static_cast<int>(sx0) + first);
          g_paintContext.PutSpanMasked(&layer, c.box.left + k0, y, span, converted.data() + at * bpp);
          continue;
        }
        // The truncated source positions first, in a loop of plain arithmetic
        // that runs in vectors (the same products and sums as one pixel at a
        // time, so the same positions), then the pixels.
        for (int i = 0; i < span; ++i)
        {
          const double kd = static_cast<double>(first + i);
          sxs[static_cast<std::size_t>(i)] = static_cast<int>(sx0 + kd * stepX);
          sys[static_cast<std::size_t>(i)] = static_cast<int>(sy0 + kd * stepY);
        }
        const auto source = [&](int i) {
          return static_cast<std::size_t>(sys[static_cast<std::size_t>(i)]) * w +
                 static_cast<std::size_t>(sxs[static_cast<std::size_t>(i)]);
        };
        if (every)
        {
          // Four bytes a pixel: the fourth is the next pixel's first (both
          // buffers have a byte to spare at the end) and is written over next.
          if (bpp == 3)
            for (int i = 0; i < span; ++i)
              std::memcpy(out + static_cast<std::size_t>(i) * 3, converted.data() + source(i) * 3, 4);
          else
            for (int i = 0; i < span; ++i)
              out[i] = converted[source(i)];
          g_paintContext.PutSpanMasked(&layer, c.box.left + k0, y, span, out);
          continue;
        }
        for (int i = 0; i < span; ++i)
        {
          const std::size_t at = source(i);
          const LONG x = c.box.left + first + i;
          if (!take[at])
          {
            flush(x);
            continue;
          }
          BYTE* o = out + static_cast<std::size_t>(i) * bpp;
          const BYTE* in = converted.data() + at * bpp;
          o[0] = in[0];
          if (bpp == 3)
            o[1] = in[1], o[2] = in[2];
          if (runStart < 0)
            runStart = x;
        }
        flush(c.box.left + k1);
      }
      g_paintContext.SetRegionValid(region);
    }
    if (progress.Step(static_cast<int>(j) + 1) == kEscKey)
      break;
  }
  return TRUE;
}
