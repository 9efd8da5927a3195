#include "adjust/PaletteMerge.h"

#include "adjust/IndexLookup.h"

#include "imaging/AppState.h"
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
// its old palette, and what it takes to put its old pixels back. A map that
// sends no two indices to one is undone by its inverse; any other keeps each
// row's old pixels in a scratch image before the row changes. Either way the
// row being written keeps its old pixels until it is done, so a failure in
// the middle of a row is undone too.
class CRemapLayer
{
public:
  explicit CRemapLayer(CTiledImage* image) : m_image(image), m_bModified(image->m_bModified)
  {
    std::memcpy(m_palette, image->m_pPalette, sizeof m_palette);
    std::array<bool, 256> taken{};
    for (int i = 0; i < 256; ++i)
    {
      m_map[i] = image->m_pPalette[i].rgbReserved;
      m_palette[i].rgbReserved = 0;
      m_bInvertible = m_bInvertible && !taken[m_map[i]];
      taken[m_map[i]] = true;
      m_inverse[m_map[i]] = static_cast<BYTE>(i);
    }
  }
  void Remap(CTimedProgressCtrl& progress, int offset)
  {
    const int W = m_image->m_nWidth, H = m_image->m_nHeight;
    if (!m_bInvertible)
    {
      m_scratch = std::make_unique<CTiledImage>();
      m_scratch->Create(W, H, 8, 0xFFFFFF);
    }
    m_old.resize(static_cast<std::size_t>(W));
    std::vector<BYTE> row(static_cast<std::size_t>(W));
    for (int y = 0; y < H; ++y)
    {
      StepOrBreak(progress, offset + y);
      m_image->GetRow(0, y, W, m_old.data(), 0xFF);
      if (m_scratch)
        m_scratch->WriteRowSpan(m_old.data(), y, 0, W);
      LookUpIndices(m_map.data(), m_old.data(), row.data(), W);
      m_nWriting = y;
      m_image->PutRow(0, y, W, row.data());
      m_nWriting = -1;
      m_rows = y + 1;
    }
  }
  // Never throws: it runs on the way out of a failure.
  void Restore() noexcept
  {
    try
    {
      const int W = m_image->m_nWidth;
      std::vector<BYTE> row(static_cast<std::size_t>(W));
      for (int y = 0; y < m_rows; ++y)
      {
        if (m_scratch)
          m_scratch->ReadRowSpan(row.data(), y, 0, W);
        else
        {
          m_image->ReadRowSpan(row.data(), y, 0, W);
          LookUpIndices(m_inverse.data(), row.data(), row.data(), W);
        }
        m_image->WriteRowSpan(row.data(), y, 0, W);
      }
      if (m_nWriting >= 0)
        m_image->WriteRowSpan(m_old.data(), m_nWriting, 0, W);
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
  std::array<BYTE, 256> m_inverse{};
  bool m_bInvertible = true;
  std::unique_ptr<CTiledImage> m_scratch;
  std::vector<BYTE> m_old; // the row being written, as it was
  int m_nWriting = -1;
  int m_rows = 0; // rows done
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
    // The merge keeps no undo step: the layer's older records would give
    // back indices of the old palette.
    AppState().m_undo.ForgetImage(image);
  }
}
