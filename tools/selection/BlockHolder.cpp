#include "tools/selection/BlockHolder.h"

#include <algorithm>

BYTE* CBlockHolder::Attach(CTiledImage* image, int width, int height)
{
  Free();
  m_pImage = image;
  m_nBpp = image->m_nBits == 24 ? 3 : 1;
  m_nImageWidth = image->m_nWidth;
  m_nImageHeight = image->m_nHeight;
  m_nWidth = std::clamp(width, 4, std::max(m_nImageWidth, 4));
  std::size_t rows = 1;
  while (rows < static_cast<std::size_t>(std::clamp(height, 4, std::max(m_nImageHeight, 4))))
    rows *= 2;
  m_nMask = rows - 1;
  m_slots.assign(rows, SLOT{});
  record = std::make_unique<PIXELCACHE>();
  record->width = m_nWidth;
  record->height = static_cast<int>(rows);
  record->stride = m_nWidth * m_nBpp;
  record->buffer = std::make_unique<BYTE[]>(rows * static_cast<std::size_t>(record->stride) + 4);
  record->pBits = record->buffer.get();
  owned = TRUE;
  return record->pBits;
}

void CBlockHolder::Load(SLOT& s, int x, int y)
{
  // Centred on x, so that the neighbours a sample mixes lie in the piece.
  s.left = std::clamp(x - m_nWidth / 2, 0, std::max(m_nImageWidth - m_nWidth, 0));
  s.y = y;
  const int count = std::min(m_nWidth, m_nImageWidth - s.left);
  m_pImage->ReadRowSpan(record->pBits + (static_cast<std::size_t>(y) & m_nMask) * record->stride, y, s.left, count);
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
  m_slots.clear();
  m_pImage = nullptr;
}
