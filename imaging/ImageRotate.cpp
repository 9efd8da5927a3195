#include "imaging/ImageRotate.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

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

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Five three-byte pixels at a time with one byte shuffle: the 16 bytes that
// end with source pixel j hold pixels j - 4 .. j from their second byte on.
// Each store writes one byte of the next pixel too, which the next step or
// the caller's tail writes again; returns how many pixels were done.
__attribute__((target("ssse3"))) int ReverseThreeByteRuns(BYTE* dst, const BYTE* src, int n)
{
  const __m128i order = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -128);
  int i = 0;
  for (; i + 5 < n; i += 5)
  {
    const int j = n - 1 - i;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<std::size_t>(j - 4) * 3 - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<std::size_t>(i) * 3), _mm_shuffle_epi8(v, order));
  }
  return i;
}

bool HasByteShuffle()
{
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

} // namespace

void ReversePixelsInto(BYTE* dst, const BYTE* src, int n, int bpp)
{
  if (n <= 0)
    return;
  if (bpp == 1)
  {
    std::reverse_copy(src, src + n, dst);
    return;
  }
  int i = 0; // dst pixel i takes src pixel j
#if defined(__x86_64__) || defined(__i386__)
  if (HasByteShuffle())
    i = ReverseThreeByteRuns(dst, src, n);
#endif
  int j = n - 1 - i;
  if constexpr (std::endian::native == std::endian::little)
  {
    // Source pixels j - 1 and j as the low six bytes of a word, written back
    // as j then j - 1.
    for (; i + 1 < n; i += 2, j -= 2)
    {
      // Read and written as four and two bytes, combined in a register.
      const BYTE* s = src + static_cast<std::size_t>(j - 1) * 3;
      BYTE* d = dst + static_cast<std::size_t>(i) * 3;
      std::uint32_t lo;
      std::uint16_t hi;
      std::memcpy(&lo, s, 4);
      std::memcpy(&hi, s + 4, 2);
      std::uint64_t w = lo | (static_cast<std::uint64_t>(hi) << 32);
      w = ((w >> 24) & 0xFFFFFF) | ((w & 0xFFFFFF) << 24);
      lo = static_cast<std::uint32_t>(w);
      hi = static_cast<std::uint16_t>(w >> 32);
      std::memcpy(d, &lo, 4);
      std::memcpy(d + 4, &hi, 2);
    }
  }
  for (; i < n; ++i, --j)
    std::memcpy(dst + static_cast<std::size_t>(i) * 3, src + static_cast<std::size_t>(j) * 3, 3);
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
