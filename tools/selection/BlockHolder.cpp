/*
 * Copies a rectangle of an image into one contiguous block, padding whatever lies outside the
 * image with 255. Load sets the origin, stride and pixel size that At computes with, so it must
 * run before At or Stride.
 */
#include "tools/selection/BlockHolder.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bytes after the last row for wide loads of the last pixels.
constexpr std::size_t kSpare = 16;
} // namespace

BYTE* CBlockHolder::Load(CTiledImage* image, int x0, int y0, int x1, int y1)
{
  m_nBpp = image->m_nBits == 24 ? 3 : 1;
  // An empty or reversed range becomes one pixel: x0 = x1 = 5 gives width 1.
  const int width = std::max(x1 - x0, 1), height = std::max(y1 - y0, 1);
  const std::size_t stride = static_cast<std::size_t>(width) * m_nBpp;
  const std::size_t bytes = stride * height + kSpare;
  if (!record)
    record = std::make_unique<PIXELCACHE>();
  if (!record->buffer || bytes > m_nCapacity)
  {
    // The old block goes first, so the two never exist together. If the allocation throws, the
    // null buffer makes the next Load allocate again, whatever m_nCapacity says.
    record->buffer.reset();
    record->pBits = nullptr;
    record->buffer = std::make_unique<BYTE[]>(bytes);
    m_nCapacity = bytes;
  }
  owned = TRUE;
  record->pBits = record->buffer.get();
  record->width = width;
  record->height = height;
  record->left = x0;
  record->top = y0;
  record->right = x0 + width;
  record->bottom = y0 + height;
  record->stride = static_cast<int>(stride);

  const int inLeft = std::max(x0, 0), inRight = std::min(x0 + width, image->m_nWidth);
  const int inTop = std::max(y0, 0), inBottom = std::min(y0 + height, image->m_nHeight);
  if (inLeft >= inRight || inTop >= inBottom)
  {
    std::memset(record->pBits, 255, bytes);
    return record->pBits;
  }
  // For x0 = -2, width 5 and 3 bytes per pixel, 6 bytes are padding and 9 come from the image.
  const std::size_t before = static_cast<std::size_t>(inLeft - x0) * m_nBpp;
  const std::size_t inside = static_cast<std::size_t>(inRight - inLeft) * m_nBpp;
  for (int y = y0; y < y0 + height; ++y)
  {
    BYTE* row = record->pBits + static_cast<std::size_t>(y - y0) * stride;
    if (y < inTop || y >= inBottom)
    {
      std::memset(row, 255, stride);
      continue;
    }
    std::memset(row, 255, before);
    image->ReadRowSpan(row + before, y, inLeft, inRight - inLeft);
    std::memset(row + before + inside, 255, stride - before - inside);
  }
  std::memset(record->pBits + stride * height, 255, kSpare);
  return record->pBits;
}

void CBlockHolder::Free()
{
  if (owned && record)
  {
    record->buffer.reset();
    record->pBits = nullptr;
  }
  owned = FALSE;
  record.reset();
  m_nCapacity = 0;
}
