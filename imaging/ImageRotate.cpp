#include "imaging/ImageRotate.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int IDS_GENERATING = 4; // "Generating  "

// A white image of the given size and depth (1-bit white is index 0).
std::unique_ptr<CTiledImage> NewWhiteImage(int width, int height, WORD bits)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(width, height, bits, bits == 1 ? 0 : 0xFFFFFF);
  return img;
}

bool Usable(const CTiledImage* src)
{
  return src && src->m_nWidth > 0 && src->m_nHeight > 0;
}

} // namespace

// Reverses the order of n pixels of bpp bytes each, keeping the bytes of a
// pixel in their order.
void ReversePixels(BYTE* buf, int n, int bpp)
{
  if (bpp == 1)
  {
    std::reverse(buf, buf + n);
    return;
  }
  for (int a = 0, b = n - 1; a < b; ++a, --b)
    std::swap_ranges(buf + static_cast<std::size_t>(a) * bpp, buf + static_cast<std::size_t>(a + 1) * bpp,
                     buf + static_cast<std::size_t>(b) * bpp);
}

std::unique_ptr<CTiledImage> RotateImage180(CTiledImage* src)
{
  if (!Usable(src))
    return nullptr;
  const int w = src->m_nWidth, h = src->m_nHeight, bpp = src->GetBytesPerPixel();
  auto dst = NewWhiteImage(w, h, src->m_nBits);
  CPaintContext::CopyImageSettings(dst.get(), src);
  std::vector<BYTE> row(static_cast<std::size_t>(w) * bpp);
  CTimedProgressCtrl progress(h, " ");
  for (int i = 0; i < h; ++i)
  {
    StepOrBreak(progress, i);
    src->ReadRow(row.data(), h - 1 - i);
    ReversePixels(row.data(), w, bpp);
    dst->WriteRow(row.data(), i);
  }
  return dst;
}

std::unique_ptr<CTiledImage> RotateImage90(CTiledImage* src, BOOL clockwise)
{
  if (!Usable(src))
    return nullptr;
  const int w = src->m_nWidth, h = src->m_nHeight, bpp = src->GetBytesPerPixel();
  auto dst = NewWhiteImage(h, w, src->m_nBits);
  CPaintContext::CopyImageSettings(dst.get(), src);
  // The repeat direction turns with the image.
  if (dst->m_nRepeatType == 1)
    dst->m_nRepeatType = 2;
  else if (dst->m_nRepeatType == 2)
    dst->m_nRepeatType = 1;
  std::vector<BYTE> column(static_cast<std::size_t>(h) * bpp);
  CTimedProgressCtrl progress(w, " ");
  for (int i = 0; i < w; ++i)
  {
    StepOrBreak(progress, i);
    src->ReadColumn(column.data(), clockwise ? i : w - 1 - i);
    if (clockwise)
      ReversePixels(column.data(), h, bpp);
    dst->WriteRow(column.data(), i);
  }
  return dst;
}

std::unique_ptr<CTiledImage> RotateImage45Smooth(CTiledImage* src)
{
  if (!Usable(src) || src->m_nBits != 8)
    return nullptr;
  const int w = src->m_nWidth, h = src->m_nHeight;
  const int size = (w + h) / 2, pairs = h / 2, half = w / 2;
  auto dst = NewWhiteImage(size, size, 8);
  // Pixel (x, y) of the result comes from row pair i = d / 2 with
  // d = H/2 + y - x: from (2k, 2i) with k = y - i when d is even, from
  // (2k + 1, 2i + 1) with k = y - 1 - i when d is odd; nothing (white) when
  // k lies outside 0 .. W/2 - 1. So a band of n row pairs fills, in each
  // result row it reaches, one run of 2n pixels, written at once instead of
  // pixel by pixel. The result has no repeat, so plain writes are the writes
  // through the repeat.
  constexpr int kBand = 64;
  std::vector<BYTE> band(static_cast<std::size_t>(2 * kBand) * w), run(2 * kBand);
  CTimedProgressCtrl progress(pairs, " ");
  for (int first = 0; first < pairs; first += kBand)
  {
    const int n = std::min(kBand, pairs - first);
    for (int j = 0; j < n; ++j)
    {
      StepOrBreak(progress, first + j);
      src->ReadRow(&band[static_cast<std::size_t>(2 * j) * w], 2 * (first + j));
      src->ReadRow(&band[static_cast<std::size_t>(2 * j + 1) * w], 2 * (first + j) + 1);
    }
    for (int y = first; y < first + n + half; ++y)
    {
      const int left = h / 2 + y - 1 - 2 * (first + n - 1);
      for (int t = 0; t < 2 * n; ++t)
      {
        const int d = h / 2 + y - (left + t);
        const int i = d / 2, odd = d & 1;
        const int k = y - odd - i;
        run[t] = k >= 0 && k < half ? band[static_cast<std::size_t>(2 * (i - first) + odd) * w + 2 * k + odd] : 255;
      }
      dst->WriteRowSpan(run.data(), y, left, 2 * n);
    }
  }
  CPaintContext::CopyImageSettings(dst.get(), src);
  return dst;
}

std::unique_ptr<CTiledImage> ExpandIndexedTo24Bit(CTiledImage* src)
{
  if (!Usable(src) || src->m_nBits != 8)
    return nullptr;
  const int w = src->m_nWidth, h = src->m_nHeight;
  auto dst = NewWhiteImage(w, h, 24);
  CPaintContext::CopyImageSettings(dst.get(), src);
  // Colour sets describe palette indices, which a 24-bit image has not.
  ValidateSeparation(dst.get());
  const RGBQUAD* palette = src->m_pPalette;
  std::vector<BYTE> in(static_cast<std::size_t>(w)), out(static_cast<std::size_t>(w) * 3);
  const std::string caption = LoadString(IDS_GENERATING);
  CTimedProgressCtrl progress(h, caption.c_str());
  for (int y = 0; y < h; ++y)
  {
    StepOrBreak(progress, y);
    src->ReadRow(in.data(), y);
    for (int x = 0; x < w; ++x)
    {
      BYTE* px = &out[static_cast<std::size_t>(x) * 3];
      if (palette)
      {
        const RGBQUAD& q = palette[in[x]];
        px[0] = q.rgbBlue;
        px[1] = q.rgbGreen;
        px[2] = q.rgbRed;
      }
      else
        px[0] = px[1] = px[2] = in[x];
    }
    dst->WriteRow(out.data(), y);
  }
  return dst;
}
