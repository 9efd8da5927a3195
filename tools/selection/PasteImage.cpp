// The floating paste image: resampling, colour keys, stamp and colour mapping.
#include "tools/selection/PasteImage.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// A pixel cache on an image for the lifetime of the object; the image forgets
// it on every way out.
class CCacheHold
{
public:
  CCacheHold(CTiledImage& image, int width, int height) : m_image(image)
  {
    image.AttachPixelCache(width, height, &m_cache);
  }
  ~CCacheHold() { m_image.m_pPixelCache = nullptr; }
  CCacheHold(const CCacheHold&) = delete;
  CCacheHold& operator=(const CCacheHold&) = delete;
  // The bytes of pixel (x, y) of the image, which must lie inside it: from
  // the window when it holds the pixel, else after the window moved there.
  const BYTE* At(int x, int y)
  {
    const PIXELCACHE& c = m_cache;
    if (x < c.left || x >= c.right || y < c.top || y >= c.bottom)
    {
      DWORD unused;
      m_image.GetPixelCachedLoad(&unused, x, y);
      if (x < c.left || x >= c.right || y < c.top || y >= c.bottom)
        return nullptr;
    }
    return c.pBits + static_cast<std::size_t>(y - c.top) * c.stride +
           static_cast<std::size_t>(x - c.left) * (m_image.m_nBits == 24 ? 3 : 1);
  }

private:
  CTiledImage& m_image;
  PIXELCACHE m_cache;
};

std::unique_ptr<CTiledImage> NewImage(int width, int height, int bits, const CTiledImage& settings)
{
  auto image = std::make_unique<CTiledImage>();
  image->Create(width, height, static_cast<WORD>(bits), 0xFFFFFF);
  CPaintContext::CopyImageSettings(image.get(), &settings);
  return image;
}

void ScaleOnly(CTiledImage* src, CTiledImage* mask, double sx, double sy, std::unique_ptr<CTiledImage>* outImage,
               std::unique_ptr<CTiledImage>* outMask)
{
  const int w = src->m_nWidth, h = src->m_nHeight, bpp = src->GetBytesPerPixel();
  // A scale the drag allows always keeps two pixels; one is the floor here.
  const int n = std::max(1, RoundHalfAway(w * sx)), m = std::max(1, RoundHalfAway(h * sy));
  auto image = NewImage(n, m, src->m_nBits, *src);
  auto newMask = std::make_unique<CTiledImage>();
  newMask->Create(n, m, 8, 0xFFFFFF);
  std::vector<int> column(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c)
    column[c] = std::min(RoundHalfAway(static_cast<double>(c) * w / n), w - 1);
  std::vector<BYTE> srcRow(static_cast<std::size_t>(w) * bpp), srcMask(static_cast<std::size_t>(w));
  std::vector<BYTE> outRow(static_cast<std::size_t>(n) * bpp), outMaskRow(static_cast<std::size_t>(n));
  for (int r = 0; r < m; ++r)
  {
    const int q = std::min(RoundHalfAway(static_cast<double>(r) * h / m), h - 1);
    src->ReadRowRepeat(0, q, w, srcRow.data());
    mask->ReadRowRepeat(0, q, w, srcMask.data());
    for (int c = 0; c < n; ++c)
    {
      const int p = column[c];
      std::copy_n(&srcRow[static_cast<std::size_t>(p) * bpp], bpp, &outRow[static_cast<std::size_t>(c) * bpp]);
      outMaskRow[c] = srcMask[p];
    }
    image->WriteRowRepeat(0, r, n, outRow.data());
    newMask->WriteRowRepeat(0, r, n, outMaskRow.data());
  }
  *outImage = std::move(image);
  *outMask = std::move(newMask);
}

// The source pixel an output pixel of the turned image samples.
struct TURNMAP
{
  double cosPhi, sinPhi, sx, sy;
  int cw, ch, cW, cH;
  void At(int j, int i, int* x, int* y) const
  {
    const double dx = j - cW, dy = i - cH;
    *x = static_cast<int>((dx * cosPhi - dy * sinPhi) / sx + cw);
    *y = static_cast<int>((dx * sinPhi + dy * cosPhi) / sy + ch);
  }
};

void Turned(CTiledImage* src, CTiledImage* mask, double sx, double sy, double angle,
            std::unique_ptr<CTiledImage>* outImage, std::unique_ptr<CTiledImage>* outMask)
{
  const int w = src->m_nWidth, h = src->m_nHeight, bpp = src->GetBytesPerPixel();
  int W = 0, H = 0;
  FloatingSize(w, h, sx, sy, angle, &W, &H);
  W = std::max(W, 1);
  H = std::max(H, 1);
  auto image = NewImage(W, H, src->m_nBits, *src);
  auto newMask = NewImage(W, H, 8, *mask);
  double phi = -angle;
  if (phi < -kPi)
    phi += 2 * kPi;
  else if (phi > kPi)
    phi -= 2 * kPi;
  const TURNMAP map = {std::cos(phi), std::sin(phi), sx, sy, w / 2, h / 2, W / 2, H / 2};
  CTimedProgressCtrl progress(image->m_nTilesX * image->m_nTileRows + newMask->m_nTilesX * newMask->m_nTileRows,
                              nullptr);
  int step = 0;
  // The output in vertical strips as wide as a tile of the image written,
  // each top to bottom; reads go through caches of 3 x 12 source tiles.
  auto pass = [&](CTiledImage& out, CTiledImage& from, auto&& sample) {
    CCacheHold cache(from, 3 * from.m_nTileWidth, 12 * from.m_nTileHeight);
    const int strip = std::max(out.m_nTileWidth, 1), tileRows = std::max(out.m_nTileHeight, 1);
    for (int x0 = 0; x0 < W; x0 += strip)
    {
      const int count = std::min(strip, W - x0);
      for (int i = 0; i < H; ++i)
      {
        if (i % tileRows == 0)
          StepOrBreak(progress, ++step);
        sample(cache, x0, count, i);
      }
    }
  };
  std::vector<BYTE> maskRow(static_cast<std::size_t>(std::max(newMask->m_nTileWidth, 1)));
  pass(*newMask, *mask, [&](CCacheHold& cache, int x0, int count, int i) {
    for (int k = 0; k < count; ++k)
    {
      int x, y;
      map.At(x0 + k, i, &x, &y);
      BYTE value = PASTE_OUTSIDE;
      if (x >= 0 && x < w && y >= 0 && y < h)
        if (const BYTE* p = cache.At(x, y))
          value = *p;
      maskRow[k] = value;
    }
    newMask->WriteRowSpan(maskRow.data(), i, x0, count);
  });
  std::vector<BYTE> pixels(static_cast<std::size_t>(std::max(image->m_nTileWidth, 1)) * bpp);
  std::vector<BYTE> shown(pixels.size());
  pass(*image, *src, [&](CCacheHold& cache, int x0, int count, int i) {
    newMask->ReadRowSpan(shown.data(), i, x0, count);
    image->ReadRowSpan(pixels.data(), i, x0, count);
    for (int k = 0; k < count; ++k)
    {
      if (shown[k] == PASTE_OUTSIDE)
        continue;
      int x, y;
      map.At(x0 + k, i, &x, &y);
      if (const BYTE* from = cache.At(x, y))
        std::copy_n(from, bpp, &pixels[static_cast<std::size_t>(k) * bpp]);
    }
    image->WriteRowSpan(pixels.data(), i, x0, count);
  });
  *outImage = std::move(image);
  *outMask = std::move(newMask);
}

DWORD EntryForm(const RGBQUAD& q)
{
  return q.rgbBlue | (q.rgbGreen << 8) | (static_cast<DWORD>(q.rgbRed) << 16);
}

int Distance2(const RGBQUAD& q, BYTE b, BYTE g, BYTE r)
{
  const int db = q.rgbBlue - b, dg = q.rgbGreen - g, dr = q.rgbRed - r;
  return db * db + dg * dg + dr * dr;
}

// The layer's pixels counted per index.
std::vector<std::int64_t> CountIndices(CTiledImage& image)
{
  std::vector<std::int64_t> counts(256, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth));
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    image.ReadRow(row.data(), y);
    for (BYTE v : row)
      ++counts[v];
  }
  return counts;
}
} // namespace

void FloatingSize(int w, int h, double sx, double sy, double angle, int* width, int* height)
{
  const double c = std::cos(angle), s = std::sin(angle);
  *width = static_cast<int>(std::fabs(w * sx * c) + std::fabs(h * sy * s) + 0.5);
  *height = static_cast<int>(std::fabs(w * sx * s) + std::fabs(h * sy * c) + 0.5);
}

void TransformPasteSource(CTiledImage* src, CTiledImage* mask, double sx, double sy, double angle,
                          std::unique_ptr<CTiledImage>* outImage, std::unique_ptr<CTiledImage>* outMask)
{
  outImage->reset();
  outMask->reset();
  if (!src || !mask || sx < PASTE_MIN_SCALE || sy < PASTE_MIN_SCALE)
    return;
  if (sx == 1.0 && sy == 1.0 && angle == 0)
  {
    auto image = std::make_unique<CTiledImage>(*src, FALSE);
    auto copy = std::make_unique<CTiledImage>(*mask, FALSE);
    *outImage = std::move(image);
    *outMask = std::move(copy);
  }
  else if (std::fabs(angle) <= 0.001)
    ScaleOnly(src, mask, sx, sy, outImage, outMask);
  else
    Turned(src, mask, sx, sy, angle, outImage, outMask);
}

DWORD PasteKeyForm(COLORREF colour)
{
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void BuildPasteMaskRows(CTiledImage* src, CTiledImage* mask, const COLORREF* keys, int count, int include,
                        BOOL selectColor)
{
  if (!src || !mask)
    return;
  count = std::clamp(count, 0, 32);
  std::vector<DWORD> forms(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    forms[i] = PasteKeyForm(keys[i]);
  // Palette colours compare equal to keys only with their reserved byte 0.
  if (src->m_pPalette)
    for (int i = 0; i < 256; ++i)
      src->m_pPalette[i].rgbReserved = 0;
  const bool keyed = selectColor && count > 0;
  const int w = std::min(src->m_nWidth, mask->m_nWidth), bpp = src->GetBytesPerPixel();
  std::vector<BYTE> pixels(static_cast<std::size_t>(w) * bpp), row(static_cast<std::size_t>(mask->m_nWidth));
  const int rows = std::min(src->m_nHeight, mask->m_nHeight);
  for (int y = 0; y < rows; ++y)
  {
    mask->ReadRow(row.data(), y);
    if (keyed)
      src->ReadRowSpan(pixels.data(), y, 0, w);
    for (int x = 0; x < w; ++x)
    {
      if (row[x] == PASTE_OUTSIDE)
        continue;
      row[x] = 0;
      if (!keyed)
        continue;
      const BYTE* p = &pixels[static_cast<std::size_t>(x) * bpp];
      const DWORD colour = bpp == 3 ? p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16)
                                    : EntryForm(src->m_pPalette[p[0]]);
      const bool isKey = std::find(forms.begin(), forms.end(), colour) != forms.end();
      if (isKey == (include != 0))
        row[x] = PASTE_KEYED;
    }
    mask->WriteRow(row.data(), y);
  }
}

PasteStamp ChoosePasteStamp(int layerBits, int floatBits)
{
  if (layerBits == floatBits && layerBits != 8)
    return PasteStamp::Copy;
  if (floatBits == 24)
    return PasteStamp::RgbIntoIndexed;
  if (layerBits == 8)
    return PasteStamp::IndexedInto8;
  if (layerBits == 24)
    return PasteStamp::IndexedIntoRgb;
  return PasteStamp::IndexedInto1;
}

BOOL PalettesEqual(const CTiledImage& floating, const CTiledImage& layer)
{
  if (floating.m_nBits != 8 || !floating.m_pPalette || !layer.m_pPalette)
    return FALSE;
  for (int i = 0; i < 256; ++i)
  {
    const RGBQUAD &a = floating.m_pPalette[i], &b = layer.m_pPalette[i];
    if (a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue)
      return FALSE;
  }
  return TRUE;
}

std::vector<PASTECANDIDATE> PasteCandidates(CTiledImage& floating)
{
  if (floating.m_nBits == 1)
    return {{0, 0}, {1, 0}};
  const std::vector<std::int64_t> counts = CountIndices(floating);
  std::vector<PASTECANDIDATE> order;
  for (int i = 0; i < 256; ++i)
    order.push_back({i, counts[i]});
  std::stable_sort(order.begin(), order.end(), [](const PASTECANDIDATE& a, const PASTECANDIDATE& b) {
    return a.count != b.count ? a.count > b.count : a.index > b.index;
  });
  return order;
}

int NearestPaletteIndex(const RGBQUAD* palette, int count, BYTE b, BYTE g, BYTE r)
{
  int best = PASTE_MAX_DISTANCE2, index = 0;
  for (int i = 0; i < count; ++i)
  {
    const int d = Distance2(palette[i], b, g, r);
    if (d < best)
    {
      best = d;
      index = i;
    }
  }
  return index;
}

void BuildExclusiveIndexMap(CTiledImage& floating, const CTiledImage& layer, BYTE map[256])
{
  std::fill_n(map, 256, BYTE{0});
  // The taken marks live beside the palette, so the layer's reserved bytes
  // stay as they are.
  std::vector<bool> taken(256, false);
  const double bound = std::sqrt(static_cast<double>(PASTE_MAX_DISTANCE2));
  for (const PASTECANDIDATE& c : PasteCandidates(floating))
  {
    const RGBQUAD& t = floating.m_pPalette[c.index];
    double best = bound;
    int found = -1;
    for (int j = 0; j < 256; ++j)
    {
      if (taken[j])
        continue;
      const double d = std::sqrt(static_cast<double>(Distance2(layer.m_pPalette[j], t.rgbBlue, t.rgbGreen, t.rgbRed)));
      if (d < best)
      {
        best = d;
        found = j;
      }
    }
    if (found < 0)
      found = 0;
    map[c.index] = static_cast<BYTE>(found);
    taken[found] = true;
  }
}

BOOL MergePastePalette(CTiledImage& floating, CTiledImage& layer)
{
  if (floating.m_nBits == 24 || layer.m_nBits != 8)
    return FALSE;
  if (PalettesEqual(floating, layer))
    return TRUE;
  const std::vector<std::int64_t> used = CountIndices(layer);
  const std::vector<PASTECANDIDATE> candidates = PasteCandidates(floating);
  auto usedColour = [&](const RGBQUAD& q) {
    for (int j = 0; j < 256; ++j)
      if (used[j] > 0 && layer.m_pPalette[j].rgbRed == q.rgbRed && layer.m_pPalette[j].rgbGreen == q.rgbGreen &&
          layer.m_pPalette[j].rgbBlue == q.rgbBlue)
        return true;
    return false;
  };
  std::size_t next = 0;
  for (int j = 0; j < layer.GetPaletteSize() && j < 256 && next < candidates.size(); ++j)
  {
    if (used[j] > 0)
      continue;
    while (next < candidates.size())
    {
      const RGBQUAD& q = floating.m_pPalette[candidates[next].index];
      const bool placed = !usedColour(q);
      if (placed)
      {
        layer.m_pPalette[j].rgbBlue = q.rgbBlue;
        layer.m_pPalette[j].rgbGreen = q.rgbGreen;
        layer.m_pPalette[j].rgbRed = q.rgbRed;
      }
      ++next;
      if (next < candidates.size() && candidates[next].count == 0)
        next = candidates.size();
      if (placed)
        break;
    }
  }
  return FALSE;
}

void StampPasteImage(CTiledImage& layer, CTiledImage& floating, CTiledImage& mask, int left, int top,
                     BOOL samePalette)
{
  CHostWaitCursor wait;
  const int W = floating.m_nWidth, H = floating.m_nHeight;
  const PasteStamp variant = ChoosePasteStamp(layer.m_nBits, floating.m_nBits);
  BYTE map[256];
  for (int i = 0; i < 256; ++i)
    map[i] = static_cast<BYTE>(i);
  if (variant == PasteStamp::IndexedInto8 && !samePalette)
    BuildExclusiveIndexMap(floating, layer, map);
  else if (variant == PasteStamp::IndexedInto1)
    for (int i = 0; i < floating.GetPaletteSize(); ++i)
    {
      const RGBQUAD& q = floating.m_pPalette[i];
      map[i] = static_cast<BYTE>(NearestPaletteIndex(layer.m_pPalette, 2, q.rgbBlue, q.rgbGreen, q.rgbRed));
    }
  std::unique_ptr<CTimedProgressCtrl> progress;
  if (variant == PasteStamp::RgbIntoIndexed || variant == PasteStamp::IndexedInto1)
    progress = std::make_unique<CTimedProgressCtrl>(H, "     ");
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  struct CEndStep
  {
    CUndoManager& undo;
    ~CEndStep() { undo.EndStep(); }
  } end{undo};
  if (undo.SaveRectLTRB(left, top, left + W, top + H) != 0)
    return;
  const int fb = floating.GetBytesPerPixel(), lb = layer.GetBytesPerPixel();
  CNearestIndexCache nearest(layer.m_pPalette, layer.GetPaletteSize());
  std::vector<BYTE> from(static_cast<std::size_t>(W) * fb), shown(static_cast<std::size_t>(W));
  std::vector<BYTE> row(static_cast<std::size_t>(W) * lb);
  for (int i = 0; i < H; ++i)
  {
    if (progress)
      progress->Step(i); // the stamp does not stop on Esc
    floating.ReadRow(from.data(), i);
    mask.ReadRow(shown.data(), i);
    layer.GetRow(left, top + i, W, row.data(), 0xFFFFFFFF);
    for (int x = 0; x < W; ++x)
    {
      if (shown[x] >= PASTE_OPAQUE_BELOW)
        continue;
      const BYTE* f = &from[static_cast<std::size_t>(x) * fb];
      BYTE* l = &row[static_cast<std::size_t>(x) * lb];
      switch (variant)
      {
      case PasteStamp::Copy:
        std::copy_n(f, fb, l);
        break;
      case PasteStamp::IndexedInto8:
      case PasteStamp::IndexedInto1:
        l[0] = map[f[0]];
        break;
      case PasteStamp::IndexedIntoRgb:
      {
        const RGBQUAD& q = floating.m_pPalette[f[0]];
        l[0] = q.rgbBlue;
        l[1] = q.rgbGreen;
        l[2] = q.rgbRed;
        break;
      }
      case PasteStamp::RgbIntoIndexed:
        l[0] = nearest.Find(f[0], f[1], f[2]);
        break;
      }
    }
    CPaintContext::PutSpanMasked(&layer, left, top + i, W, row.data());
  }
}
