#include "color/LayerBackup.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <exception>
#include <new>

CLayerBackup::CLayerBackup(CTiledImage* layer) : m_pLayer(layer)
{
  if (layer->m_pPalette && layer->m_nBits != 24)
    m_palette.assign(layer->m_pPalette, layer->m_pPalette + 256);
}

void CLayerBackup::AllocateOnce()
{
  if (m_saved.m_bTilesAllocated)
    return;
  m_saved.AllocateTiles(m_pLayer->m_nWidth, m_pLayer->m_nHeight, m_pLayer->m_nBits, 4, 0, 0);
  m_rows.assign(static_cast<std::size_t>(m_pLayer->m_nHeight), INTERVAL{});
}

void CLayerBackup::SaveRect(int x, int y, int w, int h)
{
  CTiledImage& L = *m_pLayer;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, L.m_nWidth), y1 = std::min(y + h, L.m_nHeight);
  if (x1 <= x0 || y1 <= y0)
    return;
  AllocateOnce();
  for (int r = y0; r < y1; ++r)
  {
    INTERVAL& s = m_rows[static_cast<std::size_t>(r)];
    if (s.x0 == s.x1)
    {
      SaveSpan(r, x0, x1);
      s = {x0, x1};
      continue;
    }
    // Only what lies outside the interval is new; a gap between the two is
    // still unchanged, so it is saved with them and the interval stays whole.
    if (x0 < s.x0)
      SaveSpan(r, x0, s.x0);
    if (x1 > s.x1)
      SaveSpan(r, s.x1, x1);
    s = {std::min(s.x0, x0), std::max(s.x1, x1)};
  }
}

void CLayerBackup::SaveRow(int y, const BYTE* pixels)
{
  const int W = m_pLayer->m_nWidth;
  if (y < 0 || y >= m_pLayer->m_nHeight || W <= 0)
    return;
  AllocateOnce();
  INTERVAL& s = m_rows[static_cast<std::size_t>(y)];
  // Pixels saved earlier may have changed since: keep them.
  if (s.x0 != s.x1)
  {
    SaveRect(0, y, W, 1);
    return;
  }
  m_saved.WriteRowSpan(pixels, y, 0, W);
  s = {0, W};
}

void CLayerBackup::SaveSpan(int y, int x0, int x1)
{
  m_row.resize(static_cast<std::size_t>(x1 - x0) * m_pLayer->GetBytesPerPixel());
  m_pLayer->ReadRowSpan(m_row.data(), y, x0, x1 - x0);
  m_saved.WriteRowSpan(m_row.data(), y, x0, x1 - x0);
}

void CLayerBackup::Restore()
{
  // A span that cannot be put back (its tile lost with the swap file) does
  // not keep the others from being put back: as much of the layer as can be
  // is as it was, and then the first failure is passed on.
  std::exception_ptr failure;
  CTiledImage& L = *m_pLayer;
  for (std::size_t r = 0; r < m_rows.size(); ++r)
  {
    const INTERVAL& s = m_rows[r];
    if (s.x0 == s.x1)
      continue;
    try
    {
      m_row.resize(static_cast<std::size_t>(s.x1 - s.x0) * L.GetBytesPerPixel());
      m_saved.ReadRowSpan(m_row.data(), static_cast<int>(r), s.x0, s.x1 - s.x0);
      L.WriteRowSpan(m_row.data(), static_cast<int>(r), s.x0, s.x1 - s.x0);
    }
    catch (...)
    {
      if (!failure)
        failure = std::current_exception();
    }
  }
  if (!m_palette.empty() && L.m_pPalette)
    std::copy(m_palette.begin(), m_palette.end(), L.m_pPalette);
  if (failure)
    std::rethrow_exception(failure);
}

void CLayerBackup::RestoreAfterFailure() noexcept
{
  try
  {
    Restore();
  }
  catch (...)
  {
    // What could be put back is; the palette always is.
  }
}

void RethrowAsSystemFailure()
{
  try
  {
    throw;
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
}
