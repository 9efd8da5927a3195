// Plain row spans of CTiledImage: the tile walk every pixel operation shares,
// and the bookkeeping of a write (modified flag, tile flags, preview).
#include "imaging/BitOps.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstring>

namespace {

// Clips a row span to the image. Returns false when nothing is left; skip is
// the number of pixels cut from the span's start, so the caller's buffer
// offset moves with it.
bool ClipSpan(const CTiledImage& img, int y, int& x, int& count, int& skip)
{
  skip = 0;
  if (y < 0 || y >= img.m_nHeight || count <= 0 || !img.m_bTilesAllocated)
    return false;
  if (x < 0)
  {
    skip = -x;
    if (static_cast<long long>(count) <= skip)
      return false;
    count -= skip;
    x = 0;
  }
  if (x >= img.m_nWidth)
    return false;
  count = std::min(count, img.m_nWidth - x);
  return true;
}

// Calls store(previewPixel, i) for every preview pixel that samples pixel i of
// the written span of row y (at most one preview row samples a row).
template <class Store>
void ForEachPreviewSample(const CTiledImage& img, int y, int x, int count, Store store)
{
  IMAGEPREVIEW* p = img.m_pPreview.get();
  if (!p || count <= 0)
    return;
  // The preview row j with j x H / ph == y, if there is one.
  std::int64_t j = (static_cast<std::int64_t>(y) * p->height + img.m_nHeight - 1) / img.m_nHeight;
  if (j >= p->height || j * img.m_nHeight / p->height != y)
    return;
  BYTE* row = p->pBits.data() + j * p->stride;
  int bpp = p->nBits / 8;
  for (std::int64_t i = (static_cast<std::int64_t>(x) * p->width + img.m_nWidth - 1) / img.m_nWidth; i < p->width; ++i)
  {
    std::int64_t sx = i * img.m_nWidth / p->width;
    if (sx >= x + count)
      break;
    store(row + i * bpp, sx - x);
  }
}

} // namespace

IMAGETILE* CTiledImage::TileAt(int x, int y)
{
  int tileRow = m_nInterleave * (y / m_nInterleave / m_nTileHeight) + (y % m_nInterleave);
  return &m_pTiles[static_cast<std::size_t>(tileRow) * m_nTilesX + x / m_nTileWidth];
}

void CTiledImage::MarkTileWritten(IMAGETILE* tile)
{
  m_bModified = TRUE;
  tile->nPackedLen = 0;
  tile->nFlags &= ~(TILE_IN_FILE | TILE_IN_SWAP);
}

void CTiledImage::UpdatePreview(int y, int x, int count, const BYTE* src)
{
  int bpp = m_nBits == 24 ? 3 : 1;
  ForEachPreviewSample(*this, y, x, count, [&](BYTE* px, std::int64_t i) { std::memcpy(px, src + i * bpp, bpp); });
}

void CTiledImage::ReadRowSpan(BYTE* dst, int y, int x, int count)
{
  int skip;
  if (!ClipSpan(*this, y, x, count, skip))
    return;
  int bpp = m_nBits == 24 ? 3 : 1;
  dst += static_cast<std::size_t>(skip) * bpp;
  while (count > 0)
  {
    IMAGETILE* t = TileAt(x, y);
    int n = std::min(count, t->x + t->width - x);
    const BYTE* row = GetTileData(t) + static_cast<std::size_t>((y - t->y) / m_nInterleave) * t->stride;
    if (m_nBits == 1)
      UnpackBitsToBytes(dst, row + (x - t->x) / 8, (x - t->x) % 8, n);
    else
      std::memcpy(dst, row + static_cast<std::size_t>(x - t->x) * bpp, static_cast<std::size_t>(n) * bpp);
    dst += static_cast<std::size_t>(n) * bpp;
    x += n;
    count -= n;
  }
}

void CTiledImage::WriteRowSpan(const BYTE* src, int y, int x, int count)
{
  int skip;
  if (!ClipSpan(*this, y, x, count, skip))
    return;
  int bpp = m_nBits == 24 ? 3 : 1;
  src += static_cast<std::size_t>(skip) * bpp;
  UpdatePreview(y, x, count, src);
  while (count > 0)
  {
    IMAGETILE* t = TileAt(x, y);
    int n = std::min(count, t->x + t->width - x);
    BYTE* row = GetTileData(t) + static_cast<std::size_t>((y - t->y) / m_nInterleave) * t->stride;
    if (m_nBits == 1)
      PackBytesToBits(row + (x - t->x) / 8, src, (x - t->x) % 8, n);
    else
      std::memcpy(row + static_cast<std::size_t>(x - t->x) * bpp, src, static_cast<std::size_t>(n) * bpp);
    MarkTileWritten(t);
    src += static_cast<std::size_t>(n) * bpp;
    x += n;
    count -= n;
  }
}

void CTiledImage::ReadRowSpanBits(BYTE* bits, int y, int x, int count)
{
  if (m_nBits != 1)
    return;
  int skip;
  if (!ClipSpan(*this, y, x, count, skip))
    return;
  int dstBit = skip;
  while (count > 0)
  {
    IMAGETILE* t = TileAt(x, y);
    int n = std::min(count, t->x + t->width - x);
    const BYTE* row = GetTileData(t) + static_cast<std::size_t>((y - t->y) / m_nInterleave) * t->stride;
    CopyBits(bits + dstBit / 8, row + (x - t->x) / 8, dstBit % 8, (x - t->x) % 8, n);
    dstBit += n;
    x += n;
    count -= n;
  }
}

void CTiledImage::WriteRowSpanBits(const BYTE* bits, int y, int x, int count)
{
  if (m_nBits != 1)
    return;
  int skip;
  if (!ClipSpan(*this, y, x, count, skip))
    return;
  int srcBit = skip;
  ForEachPreviewSample(*this, y, x, count, [&](BYTE* px, std::int64_t i) {
    std::int64_t k = srcBit + i;
    *px = (bits[k >> 3] >> (7 - (k & 7))) & 1;
  });
  while (count > 0)
  {
    IMAGETILE* t = TileAt(x, y);
    int n = std::min(count, t->x + t->width - x);
    BYTE* row = GetTileData(t) + static_cast<std::size_t>((y - t->y) / m_nInterleave) * t->stride;
    CopyBits(row + (x - t->x) / 8, bits + srcBit / 8, (x - t->x) % 8, srcBit % 8, n);
    MarkTileWritten(t);
    srcBit += n;
    x += n;
    count -= n;
  }
}
