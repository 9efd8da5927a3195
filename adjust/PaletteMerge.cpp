#include "adjust/PaletteMerge.h"

#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

void ClearPaletteReserved(CTiledImage* image)
{
  if (!image || !image->m_pPalette)
    return;
  for (int i = 0; i < 256; ++i)
    image->m_pPalette[i].rgbReserved = 0;
}

namespace
{

// One layer being remapped: its index map taken from the reserved bytes,
// its old palette and, row by row before it changes, its old pixels in a
// scratch image.
class CRemapLayer
{
public:
  explicit CRemapLayer(CTiledImage* image) : m_image(image), m_bModified(image->m_bModified)
  {
    std::memcpy(m_palette, image->m_pPalette, sizeof m_palette);
    for (int i = 0; i < 256; ++i)
    {
      m_map[i] = image->m_pPalette[i].rgbReserved;
      m_palette[i].rgbReserved = 0;
    }
  }
  void Remap(CTimedProgressCtrl& progress, int offset)
  {
    const int W = m_image->m_nWidth, H = m_image->m_nHeight;
    m_scratch = std::make_unique<CTiledImage>();
    m_scratch->Create(W, H, 8, 0xFFFFFF);
    std::vector<BYTE> row(static_cast<std::size_t>(W));
    for (int y = 0; y < H; ++y)
    {
      StepOrBreak(progress, offset + y);
      m_image->GetRow(0, y, W, row.data(), 0xFF);
      m_scratch->WriteRowSpan(row.data(), y, 0, W);
      m_rows = y + 1;
      for (BYTE& p : row)
        p = m_map[p];
      m_image->PutRow(0, y, W, row.data());
    }
  }
  // Never throws: it runs on the way out of a failure.
  void Restore() noexcept
  {
    try
    {
      std::vector<BYTE> row(static_cast<std::size_t>(m_image->m_nWidth));
      for (int y = 0; y < m_rows; ++y)
      {
        m_scratch->ReadRowSpan(row.data(), y, 0, m_image->m_nWidth);
        m_image->WriteRowSpan(row.data(), y, 0, m_image->m_nWidth);
      }
    }
    catch (...)
    {
      // The rows stay as far as they came back; the palette still does.
    }
    std::memcpy(m_image->m_pPalette, m_palette, sizeof m_palette);
    m_image->m_bModified = m_bModified;
  }

private:
  CTiledImage* m_image;
  BOOL m_bModified;
  RGBQUAD m_palette[256];
  std::array<BYTE, 256> m_map{};
  std::unique_ptr<CTiledImage> m_scratch;
  int m_rows = 0;
};

} // namespace

void RemapMergedPalette(CTiledImage* first, CTiledImage* second, const RGBQUAD palette[256])
{
  if (!first || first->m_nBits != 8 || !palette)
    return;
  if (second == first || (second && second->m_nBits != 8))
    second = nullptr;
  std::unique_ptr<CRemapLayer> a, b;
  try
  {
    a = std::make_unique<CRemapLayer>(first);
    if (second)
      b = std::make_unique<CRemapLayer>(second);
  }
  catch (...)
  {
    ClearPaletteReserved(first);
    ClearPaletteReserved(second);
    throw;
  }
  ClearPaletteReserved(first);
  ClearPaletteReserved(second);
  try
  {
    CTimedProgressCtrl progress(first->m_nHeight + (second ? second->m_nHeight : 0), nullptr);
    a->Remap(progress, 0);
    if (b)
      b->Remap(progress, first->m_nHeight);
  }
  catch (...)
  {
    a->Restore();
    if (b)
      b->Restore();
    throw;
  }
  for (CTiledImage* image : {first, second})
  {
    if (!image)
      continue;
    std::memcpy(image->m_pPalette, palette, sizeof(RGBQUAD) * 256);
    ClearPaletteReserved(image);
    image->m_bModified = TRUE;
  }
}
