// The pixel cache of CTiledImage: a window of rows that the caller keeps for
// many scattered reads in one neighbourhood (magic wand, colour pick, smudge),
// sparing a tile lookup per pixel. Writes do not refresh it.
#include "imaging/TiledImage.h"

#include <algorithm>

// The cache owns the buffer while the image keeps only a pointer to the cache, so it must outlive
// its use here. Sizes below 1 become 1.
BYTE* CTiledImage::AttachPixelCache(int width, int height, PIXELCACHE* cache)
{
  width = std::max(width, 1);
  height = std::max(height, 1);
  cache->width = width;
  cache->height = height;
  // Rows of 24-bit pixels round up to four bytes: width 5 needs 15 and gets 16.
  cache->stride = m_nBits == 24 ? (3 * width + 3) & ~3 : width;
  // An empty rectangle makes each lookup miss until a load fills it.
  cache->left = cache->right = cache->top = cache->bottom = 0;
  cache->buffer = std::make_unique<BYTE[]>(static_cast<std::size_t>(height) * cache->stride + 5);
  cache->pBits = cache->buffer.get();
  m_pPixelCache = cache;
  return cache->pBits;
}

void CTiledImage::LoadPixelCache(RECT rect)
{
  PIXELCACHE* c = m_pPixelCache;
  if (!c)
    return;
  if (rect.left > rect.right)
    std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom)
    std::swap(rect.top, rect.bottom);
  int left = std::max<int>(rect.left, 0);
  int top = std::max<int>(rect.top, 0);
  int right = std::min<int>(rect.right, m_nWidth);
  int bottom = std::min<int>(rect.bottom, m_nHeight);
  // Nothing of the image is covered, so the earlier window stays valid.
  if (right <= left || bottom <= top)
    return;
  c->left = left;
  c->top = top;
  // Clipping came first, so the window starts at the clipped edge: columns -10..50 with width 32
  // keep 0..32, right end exclusive.
  c->right = std::min(right, left + c->width);
  c->bottom = std::min(bottom, top + c->height);
  for (int y = c->top; y < c->bottom; ++y)
    ReadRowSpan(c->pBits + static_cast<std::size_t>(y - c->top) * c->stride, y, c->left, c->right - c->left);
}

// Returns 1 when the window answered, 0 when the pixel was read directly.
int CTiledImage::GetPixelCached(DWORD* out, int x, int y)
{
  const PIXELCACHE* c = m_pPixelCache;
  if (c && x >= c->left && x < c->right && y >= c->top && y < c->bottom)
  {
    const BYTE* row = c->pBits + static_cast<std::size_t>(y - c->top) * c->stride;
    if (m_nBits == 24)
    {
      const BYTE* p = row + static_cast<std::size_t>(x - c->left) * 3;
      *out = p[0] | (p[1] << 8) | (p[2] << 16);
    }
    else
      *out = row[x - c->left];
    return 1;
  }
  GetPixelRaw(out, x, y);
  return 0;
}

// Returns 3 outside the image, 1 on a hit, 2 after a reload, 0 for a direct read.
int CTiledImage::GetPixelCachedLoad(DWORD* out, int x, int y)
{
  if (x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight)
  {
    *out = static_cast<DWORD>(-1);
    return 3;
  }
  if (GetPixelCached(out, x, y) == 1)
    return 1;
  if (const PIXELCACHE* c = m_pPixelCache)
  {
    // Centres the window on the miss: width 64 at x = 100 asks for 68..132.
    LoadPixelCache({x - c->width / 2, y - c->height / 2, x + c->width / 2, y + c->height / 2});
    if (GetPixelCached(out, x, y) == 1)
      return 2;
  }
  GetPixelRaw(out, x, y);
  return 0;
}
