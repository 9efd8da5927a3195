// The RIP preview's use of a screening: made from the profile, its matrix
// made and freed as the preview goes on and off, and display rows screened.
#include "halftone/Screening.h"

#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstring>

CScreening* CreateRipPreviewScreening()
{
  auto* screening = new CScreening;
  screening->LoadSettings();
  return screening;
}

BOOL PrepareRipPreviewMatrix(CScreening* screening)
{
  if (!screening->m_bMatrixReady)
    screening->Generate(0);
  return screening->m_bMatrixReady ? TRUE : FALSE;
}

void ReleaseRipPreviewMatrix(CScreening* screening)
{
  // A pattern's matrix comes from a file: it stays for the next preview.
  if (screening->m_nMethod != CScreening::METHOD_PATTERN)
    screening->FreeMatrix();
}

void DestroyScreening(CScreening* screening)
{
  delete screening;
}

BOOL ScreenRipPreviewRows(void* screening, const CTiledImage* layer, const BYTE transfer[256], BYTE* bits, int width,
                          int height, int stride, int zoom)
{
  auto* s = static_cast<CScreening*>(screening);
  if (!s || !s->m_bMatrixReady || !layer || width <= 0 || height <= 0)
    return FALSE;
  s->m_nDpiIn = layer->m_nDpi;
  std::memcpy(s->m_abLevel, transfer, 256);
  const SEPRANGE everything{0, 256};
  const bool ownSets = layer->m_nSepColors > 0;
  const SEPRANGE* sets = ownSets ? layer->m_aSepRange : &everything;
  const int setCount = ownSets ? std::min(layer->m_nSepColors, 50) : 1;
  s->SetupRowMapping(width, height, 0, 0, zoom);
  const bool rotated = s->HasRotatedTile();
  // Bottom-up: the top display row is the last in memory.
  for (int r = 0; r < height; ++r)
  {
    BYTE* row = bits + static_cast<size_t>(height - 1 - r) * stride;
    rotated ? s->ScreenPreviewRowRotated(row, sets, setCount) : s->ScreenPreviewRow(row, sets, setCount);
  }
  return TRUE;
}
