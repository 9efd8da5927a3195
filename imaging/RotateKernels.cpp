// Turning a whole image by an arbitrary angle. Angles within 0.005 degrees of
// a quarter turn take exact whole-line paths (columns in bands of 64); every other angle walks the
// destination tile by tile in fixed point (nearest: eighths, bilinear:
// sixteenths) through a read window over the source sized for one tile.
#include "imaging/ImageRotate.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
  if (bpp == 1)
  {
    std::fill(buf, buf + n, static_cast<BYTE>(background));
    return;
  }
  for (int j = 0; j < n; ++j)
  {
    buf[3 * j] = static_cast<BYTE>(background);
    buf[3 * j + 1] = static_cast<BYTE>(background >> 8);
    buf[3 * j + 2] = static_cast<BYTE>(background >> 16);
  }
}

// Detaches the kernel's window from the source on every way out.
struct CacheAttachment
{
  CTiledImage* image;
  PIXELCACHE cache;
  ~CacheAttachment() { image->m_pPixelCache = nullptr; }
};

// One source pixel through the window: inline when inside it, else from the
// image itself.
template <int Bpp>
inline DWORD Sample(CTiledImage* src, const PIXELCACHE& c, int x, int y)
{
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom)
  {
    const BYTE* p = c.pBits + static_cast<std::size_t>(y - c.top) * c.stride + static_cast<std::size_t>(x - c.left) * Bpp;
    return Bpp == 1 ? p[0] : (p[0] | (p[1] << 8) | (p[2] << 16));
  }
  DWORD v = 0;
  src->GetPixelCached(&v, x, y);
  return v;
}

template <int Bpp>
void Rotate(double angle, int left, int top, int right, int bottom, int cx, int cy, CTiledImage* src,
            CTiledImage* dst, BOOL antiAlias, int background)
{
  RECT bounds;
  CPaintContext::GetRotatedBounds(&bounds, angle, left, top, right, bottom, cx, cy);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  const double sine = std::sin(angle), cosine = std::cos(angle);
  const std::string caption = LoadString(IDS_ROTATE);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * Bpp);
  BYTE* buf = row.data();

  const bool copy = Near(angle, 0) || Near(angle, kTwoPi);
  const bool quarter = Near(angle, kHalfPi), half = Near(angle, 2 * kHalfPi), threeQuarter = Near(angle, 3 * kHalfPi);
  if (copy || half)
  {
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
    // Each destination row is a source column. Reading whole columns one by
    // one walks the tiles across; instead a band of kBand columns is read
    // row by row as short spans and turned in memory.
    constexpr int kBand = 64;
    const int firstRow = quarter ? cx + cy - width - bounds.left + 1 : bounds.left + cy - cx;
    std::vector<BYTE> block(static_cast<std::size_t>(width) * kBand * Bpp);
    CTimedProgressCtrl progress(height, caption.c_str());
    for (int k0 = 0; k0 < height; k0 += kBand)
    {
      const int rows = std::min(kBand, height - k0);
      // Source column of destination row k: rising with k a quarter turn
      // clockwise, falling three quarters.
      const int firstColumn = quarter ? cx + (bounds.top + k0 - cy) : cx + cy - (bounds.top + k0 + rows - 1);
      FillBackground(block.data(), width * rows, Bpp, background);
      for (int r = 0; r < width; ++r)
        src->ReadRowSpan(block.data() + static_cast<std::size_t>(r) * rows * Bpp, firstRow + r, firstColumn, rows);
      for (int k = k0; k < k0 + rows; ++k)
      {
        StepOrBreak(progress, k);
        const int column = quarter ? k - k0 : k0 + rows - 1 - k;
        for (int j = 0; j < width; ++j)
        {
          const int r = quarter ? width - 1 - j : j; // a quarter turn reads the column upwards
          const BYTE* from = block.data() + (static_cast<std::size_t>(r) * rows + column) * Bpp;
          std::copy(from, from + Bpp, buf + static_cast<std::size_t>(j) * Bpp);
        }
        dst->WriteRow(buf, k);
      }
    }
    return;
  }

  const int tileW = std::max(dst->m_nTileWidth, 1), tileH = std::max(dst->m_nTileHeight, 1);
  CTimedProgressCtrl progress(dst->m_nTileRows * dst->m_nTilesX, caption.c_str());
  CacheAttachment window{src, {}};
  {
    RECT tile;
    CPaintContext::GetRotatedBounds(&tile, -angle, 0, 0, tileW, tileH, cx, cy);
    src->AttachPixelCache(tile.right - tile.left + 2, tile.bottom - tile.top + 2, &window.cache);
  }
  const PIXELCACHE& cache = window.cache;

  const int shift = antiAlias ? 4 : 3;
  const double factor = antiAlias ? 16 : 8;
  std::vector<int> colA(static_cast<std::size_t>(width)), colB(static_cast<std::size_t>(width));
  for (int j = 0; j < width; ++j)
  {
    const double x = bounds.left - cx + j;
    colA[j] = static_cast<int>(x * cosine * factor);
    colB[j] = static_cast<int>(-x * sine * factor);
  }

  int step = 0;
  for (int band = 0; band < width; band += tileW)
  {
    const int bandEnd = std::min(band + tileW, width);
    for (int i = 0; i < height; ++i)
    {
      if (i % tileH == 0)
      {
        StepOrBreak(progress, step++);
        RECT src_rect;
        CPaintContext::GetRotatedBounds(&src_rect, -angle, bounds.left + band, bounds.top + i, bounds.left + bandEnd - 1,
                                        bounds.top + std::min(i + tileH, height) - 1, cx, cy);
        // One more pixel each way for the bilinear neighbours and rounding.
        src->LoadPixelCache({src_rect.left - 1, src_rect.top - 1, src_rect.right + 1, src_rect.bottom + 1});
      }
      const double y = bounds.top - cy + i;
      const int rowS = static_cast<int>(y * sine * factor);
      const int rowC = static_cast<int>(y * cosine * factor);
      BYTE* out = buf + static_cast<std::size_t>(band) * Bpp;
      for (int j = band; j < bandEnd; ++j, out += Bpp)
      {
        if (!antiAlias)
        {
          const int sx = cx + ((colA[j] + rowS + 4) >> 3);
          const int sy = cy + ((colB[j] + rowC + 4) >> 3);
          if (sx >= left && sx <= right && sy >= top && sy <= bottom)
          {
            const DWORD v = Sample<Bpp>(src, cache, sx, sy);
            out[0] = static_cast<BYTE>(v);
            if (Bpp == 3)
            {
              out[1] = static_cast<BYTE>(v >> 8);
              out[2] = static_cast<BYTE>(v >> 16);
            }
          }
          else
            FillBackground(out, 1, Bpp, background);
          continue;
        }
        const int u = colA[j] + rowS, v = colB[j] + rowC;
        const int sx = cx + (u >> shift), fx = u & 15;
        const int sy = cy + (v >> shift), fy = v & 15;
        if (sy < top || sy + 1 > bottom || sx < left || sx + 1 > right)
        {
          FillBackground(out, 1, Bpp, background);
          continue;
        }
        const DWORD p00 = Sample<Bpp>(src, cache, sx, sy), p10 = Sample<Bpp>(src, cache, sx + 1, sy);
        const DWORD p01 = Sample<Bpp>(src, cache, sx, sy + 1), p11 = Sample<Bpp>(src, cache, sx + 1, sy + 1);
        // Indices are interpolated as numbers too; the caller only offers it
        // where they are grey levels.
        const int round = Bpp == 3 ? 128 : 16;
        for (int c = 0; c < Bpp; ++c)
        {
          const int s = 8 * c;
          const int upper = fx * static_cast<int>((p10 >> s) & 255) + (16 - fx) * static_cast<int>((p00 >> s) & 255);
          const int lower = fx * static_cast<int>((p11 >> s) & 255) + (16 - fx) * static_cast<int>((p01 >> s) & 255);
          out[c] = static_cast<BYTE>((lower * fy + upper * (16 - fy) + round) >> 8);
        }
      }
      dst->WriteRowSpan(buf + static_cast<std::size_t>(band) * Bpp, i, band, bandEnd - band);
    }
  }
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
