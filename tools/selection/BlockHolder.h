#pragma once
// CBlockHolder: the owner of a pixel-cache record attached to an image, so
// that an operation leaving by an exception (Esc, memory, a file error while
// a bound layer reads its tiles) frees the window block and the record and
// the image forgets the window. The normal path frees them the same way
// (Free) or lets the holder go out of scope.
#include "imaging/TiledImage.h"

#include <memory>

class CBlockHolder
{
public:
  CBlockHolder() = default;
  ~CBlockHolder() { Free(); }
  CBlockHolder(const CBlockHolder&) = delete;
  CBlockHolder& operator=(const CBlockHolder&) = delete;

  // A window of width x height pixels on image; the record is owned from
  // here on. Returns the window block.
  BYTE* Attach(CTiledImage* image, int width, int height);
  // Frees the block the record points to, then the record, and detaches it
  // from the image; afterwards owned is 0 and record null in every case.
  void Free();

  // The bytes of pixel (x, y) of the image, moving the window there when it
  // does not hold it; null outside the image.
  const BYTE* At(int x, int y)
  {
    const PIXELCACHE* c = record.get();
    if (x < c->left || x >= c->right || y < c->top || y >= c->bottom)
    {
      if (x < 0 || y < 0 || x >= m_pImage->m_nWidth || y >= m_pImage->m_nHeight)
        return nullptr;
      DWORD unused;
      m_pImage->GetPixelCachedLoad(&unused, x, y);
      if (x < c->left || x >= c->right || y < c->top || y >= c->bottom)
        return nullptr;
    }
    return c->pBits + static_cast<std::size_t>(y - c->top) * c->stride +
           static_cast<std::size_t>(x - c->left) * m_nBpp;
  }

  BOOL owned = FALSE;
  std::unique_ptr<PIXELCACHE> record;

private:
  CTiledImage* m_pImage = nullptr;
  int m_nBpp = 1;
};
