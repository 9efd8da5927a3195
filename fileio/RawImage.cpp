// CRawImage and the .zut header (layout in RawImage.h).
#include "fileio/RawImage.h"

#include "fileio/detail/ImageFileDetail.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cstring>
#include <utility>

void EncodeRawHeader(const RAWHEADER& header, BYTE out[RAW_HEADER_SIZE])
{
  PutLE32(out + 0, static_cast<std::uint32_t>(header.nWidth));
  PutLE32(out + 4, static_cast<std::uint32_t>(header.nHeight));
  PutLE32(out + 8, static_cast<std::uint32_t>(header.nBytesPerPixel));
  std::memcpy(out + 12, header.aChannels, 16);
  PutLE32(out + 28, static_cast<std::uint32_t>(header.nHeaderSize));
  PutLE32(out + 32, static_cast<std::uint32_t>(header.nKind));
}

void DecodeRawHeader(const BYTE in[RAW_HEADER_SIZE], RAWHEADER& header)
{
  header.nWidth = GetLE32s(in + 0);
  header.nHeight = GetLE32s(in + 4);
  header.nBytesPerPixel = GetLE32s(in + 8);
  std::memcpy(header.aChannels, in + 12, 16);
  header.nHeaderSize = GetLE32s(in + 28);
  header.nKind = GetLE32s(in + 32);
  // Sizes come from the file: bound them before anyone multiplies them.
  if (header.nWidth <= 0 || header.nHeight <= 0 || header.nWidth > imagefile_detail::kMaxSide ||
      header.nHeight > imagefile_detail::kMaxSide || header.nBytesPerPixel <= 0 ||
      header.nBytesPerPixel > RAW_MAX_BYTES_PER_PIXEL)
    throw IDS_FILE_BAD_DATA;
}

CRawImage::CRawImage() = default;

CRawImage::~CRawImage()
{
  Reset();
}

void CRawImage::Attach(int width, int height, int bytesPerPixel, const DWORD* channels, int headerSize, int kind,
                       std::unique_ptr<BYTE[]> pixels)
{
  m_nWidth = width;
  m_nHeight = height;
  m_nBytesPerPixel = bytesPerPixel;
  std::memset(m_aChannels, 0, sizeof m_aChannels);
  if (channels)
    for (int i = 0; i < 4; ++i)
      PutLE32(m_aChannels + 4 * i, channels[i]);
  m_nHeaderSize = headerSize;
  m_nKind = kind;
  m_pBits = std::move(pixels);
}

void CRawImage::Reset()
{
  m_nWidth = 0;
  m_nHeight = 0;
  m_nBytesPerPixel = 4;
  std::memset(m_aChannels, 0, sizeof m_aChannels);
  m_pBits.reset();
}

std::unique_ptr<CRawImage> CRawImage::CopyRect(int x0, int y0, int x1, int y1) const
{
  auto copy = std::make_unique<CRawImage>();
  const std::int64_t w = std::max<std::int64_t>(0, std::int64_t(x1) - x0 + 1);
  const std::int64_t h = std::max<std::int64_t>(0, std::int64_t(y1) - y0 + 1);
  const std::int64_t bpp = m_nBytesPerPixel;
  // Cleared, with 10 spare bytes that consumers reading whole words past the
  // last pixel rely on.
  const std::size_t bytes = static_cast<std::size_t>(w * h * bpp) + 10;
  std::unique_ptr<BYTE[]> pixels(new BYTE[bytes]());
  // The caller asks for a rectangle inside the image; whatever lies outside
  // stays zero rather than reading past the buffer.
  const std::int64_t cx0 = std::max<std::int64_t>(x0, 0), cx1 = std::min<std::int64_t>(x1, m_nWidth - 1);
  if (m_pBits && cx0 <= cx1)
  {
    for (std::int64_t i = 0; i < h; ++i)
    {
      std::int64_t y = y0 + i;
      if (y < 0 || y >= m_nHeight)
        continue;
      std::memcpy(pixels.get() + (i * w + (cx0 - x0)) * bpp, m_pBits.get() + (y * m_nWidth + cx0) * bpp,
                  static_cast<std::size_t>((cx1 - cx0 + 1) * bpp));
    }
  }
  copy->m_nWidth = static_cast<int>(w);
  copy->m_nHeight = static_cast<int>(h);
  copy->m_nBytesPerPixel = m_nBytesPerPixel;
  std::memcpy(copy->m_aChannels, m_aChannels, std::min<std::size_t>(bpp, sizeof m_aChannels));
  copy->m_nHeaderSize = m_nHeaderSize;
  copy->m_nKind = m_nKind;
  copy->m_pBits = std::move(pixels);
  return copy;
}

void CRawImage::FlipHorizontal()
{
  if (!m_pBits)
    return;
  const std::size_t bpp = m_nBytesPerPixel;
  for (int y = 0; y < m_nHeight; ++y)
  {
    BYTE* row = m_pBits.get() + static_cast<std::size_t>(y) * m_nWidth * bpp;
    for (int l = 0, r = m_nWidth - 1; l < r; ++l, --r)
      std::swap_ranges(row + l * bpp, row + (l + 1) * bpp, row + r * bpp);
  }
}

int CRawImage::Rotate(int degrees)
{
  if (degrees != 90 && degrees != 180 && degrees != 270)
    return 1;
  if (!m_pBits)
    return 0;
  const std::size_t bpp = m_nBytesPerPixel;
  const std::int64_t W = m_nWidth, H = m_nHeight;
  auto at = [&](BYTE* base, std::int64_t x, std::int64_t y, std::int64_t width) {
    return base + (y * width + x) * static_cast<std::int64_t>(bpp);
  };
  if (degrees == 180)
  {
    // New (c, r) = old (W - 1 - c, H - 1 - r): each pixel of the top half
    // trades places with its partner in the mirrored row; an odd height
    // leaves a middle row that is reversed in itself.
    BYTE* base = m_pBits.get();
    for (std::int64_t r = 0; r < H / 2; ++r)
      for (std::int64_t c = 0; c < W; ++c)
        std::swap_ranges(at(base, c, r, W), at(base, c, r, W) + bpp, at(base, W - 1 - c, H - 1 - r, W));
    if (H % 2)
    {
      std::int64_t r = H / 2;
      for (std::int64_t l = 0, rr = W - 1; l < rr; ++l, --rr)
        std::swap_ranges(at(base, l, r, W), at(base, l, r, W) + bpp, at(base, rr, r, W));
    }
    return 0;
  }
  // A new H x W buffer; the old one is freed.
  std::unique_ptr<BYTE[]> out(new BYTE[static_cast<std::size_t>(W * H) * bpp + 10]());
  BYTE* src = m_pBits.get();
  for (std::int64_t r = 0; r < W; ++r)     // new rows
    for (std::int64_t c = 0; c < H; ++c)   // new columns
    {
      // 90: new (c, r) = old (r, H - 1 - c); 270: new (c, r) = old (W - 1 - r, c).
      const BYTE* from = degrees == 90 ? at(src, r, H - 1 - c, W) : at(src, W - 1 - r, c, W);
      std::memcpy(at(out.get(), c, r, H), from, bpp);
    }
  m_pBits = std::move(out);
  std::swap(m_nWidth, m_nHeight);
  return 0;
}
