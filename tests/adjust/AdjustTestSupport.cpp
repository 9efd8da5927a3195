#include "tests/adjust/AdjustTestSupport.h"

#include "adjust/AdjustPreview.h"

#include <cstring>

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
    for (int i = 0; i < 256; ++i)
      layer->m_pPalette[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3 + 20), 0};
  }
  return layer;
}

DWORD DISPLAY::ColourAt(int x, int y)
{
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  const int stride = AdjustDibStride(h.biWidth, h.biBitCount);
  const BYTE* row = bits.data() + size_t(h.biHeight - 1 - y) * stride;
  if (h.biBitCount == 24)
    return row[3 * x] | row[3 * x + 1] << 8 | DWORD(row[3 * x + 2]) << 16;
  const RGBQUAD& q = Info()->bmiColors[row[x]];
  return q.rgbBlue | q.rgbGreen << 8 | DWORD(q.rgbRed) << 16;
}

DISPLAY RenderDisplay(CToolHost& host, CTiledImage& layer, int cx, int cy)
{
  DISPLAY d;
  d.cx = cx;
  d.cy = cy;
  d.header.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  BITMAPINFOHEADER& h = d.Info()->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = cx;
  h.biHeight = cy;
  h.biPlanes = 1;
  h.biBitCount = layer.m_nBits;
  if (layer.m_nBits != 24)
    std::memcpy(d.Info()->bmiColors, layer.m_pPalette, 256 * sizeof(RGBQUAD));
  const int stride = AdjustDibStride(cx, layer.m_nBits);
  d.bits.assign(size_t(stride) * cy, 0);
  const int bpp = layer.m_nBits / 8;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
    {
      POINT pixel;
      host.ClientToImage(POINT{x, y}, &pixel);
      BYTE px[3];
      layer.GetRow(pixel.x, pixel.y, 1, px, 0);
      std::memcpy(d.bits.data() + size_t(cy - 1 - y) * stride + size_t(x) * bpp, px, size_t(bpp));
    }
  return d;
}
