#include "tools/selection/BlockHolder.h"

BYTE* CBlockHolder::Attach(CTiledImage* image, int width, int height)
{
  Free();
  record = std::make_unique<PIXELCACHE>();
  m_pImage = image;
  m_nBpp = image->m_nBits == 24 ? 3 : 1;
  owned = TRUE;
  return image->AttachPixelCache(width, height, record.get());
}

void CBlockHolder::Free()
{
  if (owned && record)
  {
    if (m_pImage && m_pImage->m_pPixelCache == record.get())
      m_pImage->m_pPixelCache = nullptr;
    record->buffer.reset();
    record->pBits = nullptr;
    record.reset();
  }
  owned = FALSE;
  record.reset();
  m_pImage = nullptr;
}
