/*
 * Gets a layer from MakeFixture, 24-bit for Rgb and 8-bit otherwise, then sets m_nSepType and all
 * 256 palette entries of the 8-bit kinds.
 */
#include "tests/adjust/AdjustTestSupport.h"

std::unique_ptr<CTiledImage> MakeKindFixture(LayerKind kind, int width, int height)
{
  auto layer = MakeFixture(kind == LayerKind::Rgb ? 24 : 8, width, height);
  if (kind == LayerKind::GreyRamp)
  {
    layer->m_nSepType = 2;
    layer->m_aSepRange[0] = {0, 256};
    for (int i = 0; i < 256; ++i)
      layer->m_pPalette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  else if (kind == LayerKind::Indexed)
  {
    layer->m_nSepType = 0; // a new 8-bit layer starts as a grey ramp
    // BYTE() wraps the products: entry 37 gets blue 259 - 256 = 3.
    for (int i = 0; i < 256; ++i)
      layer->m_pPalette[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3 + 20), 0};
  }
  return layer;
}
