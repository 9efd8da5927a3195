#include "separation/SeparationCommon.h"

#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"

void PageHslOfBytes(const BYTE* p, int hsl[3])
{
  RgbToHsl(StoredPixelOf(p), hsl);
}

void PageHslOfColorRef(COLORREF colour, int hsl[3])
{
  const BYTE bytes[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  PageHslOfBytes(bytes, hsl);
}

void PageHslToBytes(int h, int s, int l, BYTE out[3])
{
  HslToRgb(h, s, l, out);
}

std::unique_ptr<CTiledImage> NewSeparatedLayer(const CTiledImage& src, WORD bits)
{
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(src.m_nWidth, src.m_nHeight, bits, bits == 24 ? 0xFFFFFF : 0xFF);
  CPaintContext::CopyImageSettings(layer.get(), &src);
  return layer;
}

void MarkGradedLayer(CTiledImage* layer, COLORREF colour)
{
  layer->m_crColor = colour;
  layer->m_nSepType = 2;
  layer->m_nSepColors = 1;
  layer->m_aSepRange[0] = {0, 256};
}
